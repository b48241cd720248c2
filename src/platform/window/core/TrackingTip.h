#pragma once
// A tip window placed at absolute screen points by its owner (the value tip beside a dragged
// thumb): a topmost popup that never takes the focus or activation, showing lines of text in the
// tip font, sized to them.

#include <string>

#include "platform/gfx/Font.h"
#include "platform/window/core/Wnd.h"

namespace wk {

class TrackingTip {
public:
    TrackingTip();
    ~TrackingTip();
    TrackingTip(const TrackingTip&) = delete;
    TrackingTip& operator=(const TrackingTip&) = delete;

    // Creates the popup, owned by the owner's top-level window; false when it cannot be made.
    bool Create(Wnd* owner);
    bool IsCreated() const { return m_pWnd != nullptr; }
    void Destroy();

    // Lines separated by '\n'. The size follows the text.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_strText; }
    // The tip is at least this wide (client pixels, text only).
    void SetMinTextWidth(int width) { m_nMinTextWidth = width; }
    // The size of the tip for its text, frame and margins included.
    SIZE GetSize() const;
    // The width of a text in the tip font.
    int MeasureText(const std::string& text) const;

    // Shows (without activation) or moves the tip with its top-left corner at a screen point.
    void ShowAt(POINT screen);
    void Hide();
    bool IsShown() const { return m_bShown; }
    // The tip's rectangle on the screen (empty when hidden).
    RECT GetScreenRect() const;
    HWND GetHwnd() const;

    const gfx::Font& GetFont() const { return m_Font; }

private:
    class TipWnd;
    TipWnd* m_pWnd = nullptr;
    std::string m_strText;
    gfx::Font m_Font;
    int m_nMinTextWidth = 0;
    bool m_bShown = false;
};

} // namespace wk
