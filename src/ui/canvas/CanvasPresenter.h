#pragma once
// The canvas as the player's output: the player's thread hands each frame over, the presenter
// keeps the newest picture under its lock and posts a repaint; the window draws the picture at
// its client origin on the UI thread. No window is touched from the player's threads.

#include <cstdint>
#include <mutex>

#include "platform/gfx/Image.h"
#include "platform/media/core/Player.h"
#include "platform/win/WinTypes.h"
#include "platform/window/core/Messages.h"

namespace gfx {
class Canvas;
}

namespace qc::ui {

// Posted to the window when a new picture waits to be drawn.
constexpr UINT WM_CANVAS_PRESENTED = 1211;

class CCanvasPresenter final : public media::IVideoPresenter {
public:
    explicit CCanvasPresenter(wk::HWND window) : m_Window(window) {}
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IVideoPresenter);
        return Object::Query(iid);
    }

    // ---- the player's side (any thread)
    media::Result GetTargetSize(std::int32_t* width, std::int32_t* height) override;
    media::Result Clear(std::uint32_t rgb) override;
    media::Result Present(media::IVideoFrame* frame, double mediaMs, const RECT& dest) override;
    void OnWindowNotice(std::int32_t notice, std::int64_t wParam, std::int64_t lParam) override;

    // ---- the window's side (UI thread)
    // The client size the player composes for.
    void SetTargetSize(int width, int height);
    // Draws the newest picture at the client origin; false when there is none yet.
    bool Draw(gfx::Canvas& dc);
    // Forgets the picture (a new preview starts blank).
    void Reset();
    // The media time of the last presented frame, and whether there is one.
    bool GetPresentedTime(double* ms) const;
    // A copy of the picture (top-down BGRA), empty when there is none.
    gfx::Image Snapshot() const;
    void Detach();

private:
    void Post();

    mutable std::mutex m_Lock;
    wk::HWND m_Window;
    int m_Width = 0, m_Height = 0;
    gfx::Image m_Picture;
    bool m_HasPicture = false;
    double m_PresentedMs = 0;
    bool m_HasPresented = false;
};

} // namespace qc::ui
