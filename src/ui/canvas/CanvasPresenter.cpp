/*
 * Composes the player's frames into one picture of the window's client size and hands it to the
 * window for painting. SetTargetSize must supply a positive size first; until then Clear and
 * Present succeed without doing anything. Both write the picture under m_Lock and then call Post,
 * whose message leads the window to Draw. After Detach no more messages go out, though the picture
 * stays.
 */
#include "ui/canvas/CanvasPresenter.h"

#include <algorithm>
#include <cstring>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

media::Result CCanvasPresenter::GetTargetSize(std::int32_t* width, std::int32_t* height) {
    if (!width || !height)
        return E_POINTER;
    std::lock_guard l(m_Lock);
    *width = m_Width;
    *height = m_Height;
    return S_OK;
}

media::Result CCanvasPresenter::Clear(std::uint32_t rgb) {
    {
        // The inner scope releases the lock before Post, which takes the same non-recursive mutex
        // and would otherwise deadlock.
        std::lock_guard l(m_Lock);
        if (m_Width <= 0 || m_Height <= 0)
            return S_OK;
        if (m_Picture.Width() != m_Width || m_Picture.Height() != m_Height)
            if (!m_Picture.Create(m_Width, m_Height))
                return E_OUTOFMEMORY;
        // 0x00RRGGBB as BGRA bytes, opaque.
        const std::uint32_t pixel = 0xFF000000u | (rgb & 0xFFFFFF);
        // The fill runs over all rows as one block, so it relies on rows without padding. An rgb
        // of 0x102030 is stored as 0xFF102030.
        auto* p = reinterpret_cast<std::uint32_t*>(m_Picture.Bits());
        std::fill(p, p + std::size_t(m_Width) * std::size_t(m_Height), pixel);
        m_HasPicture = true;
    }
    Post();
    return S_OK;
}

media::Result CCanvasPresenter::Present(media::IVideoFrame* frame, double mediaMs,
                                        const RECT& dest) {
    if (!frame)
        return E_POINTER;
    // The bottom-up flag is masked out and not looked at again: row order comes solely from the
    // plane pointer and pitch.
    if ((frame->GetPixelFormat() & ~media::kPixelFormatBottomUp) != media::kPixelFormatBGRA)
        return E_INVALIDARG;
    std::int32_t pitch = 0;
    const std::uint8_t* src = frame->GetPlane(0, &pitch);
    const std::int32_t fw = frame->GetWidth(), fh = frame->GetHeight();
    if (!src || fw <= 0 || fh <= 0)
        return E_INVALIDARG;
    {
        std::lock_guard l(m_Lock);
        if (m_Width <= 0 || m_Height <= 0)
            return S_OK;
        if (m_Picture.Width() != m_Width || m_Picture.Height() != m_Height) {
            if (!m_Picture.Create(m_Width, m_Height))
                return E_OUTOFMEMORY;
        }
        // Nearest-neighbour scaling into dest, clipped to the picture; opaque.
        const std::int32_t dw = dest.right - dest.left, dh = dest.bottom - dest.top;
        // Pixels outside dest are not written. An empty dest copies nothing, yet the frame still
        // counts as presented.
        if (dw > 0 && dh > 0)
            for (std::int32_t y = std::max(0, int(dest.top));
                 y < std::min(m_Height, int(dest.bottom)); ++y) {
                // The 64-bit product cannot overflow. With fh 1080 and dh 540, row 10 of dest
                // reads source row 20; as y − top stays below dh, sy stays below fh.
                const std::int32_t sy = std::int32_t(std::int64_t(y - dest.top) * fh / dh);
                const std::uint8_t* row = src + std::ptrdiff_t(sy) * pitch;
                auto* out = reinterpret_cast<std::uint32_t*>(m_Picture.Row(y));
                for (std::int32_t x = std::max(0, int(dest.left));
                     x < std::min(m_Width, int(dest.right)); ++x) {
                    const std::int32_t sx = std::int32_t(std::int64_t(x - dest.left) * fw / dw);
                    std::uint32_t v;
                    // memcpy reads the pixel without requiring the source to be aligned to 4
                    // bytes.
                    std::memcpy(&v, row + std::ptrdiff_t(sx) * 4, 4);
                    out[x] = v | 0xFF000000u;
                }
            }
        m_HasPicture = true;
        m_PresentedMs = mediaMs;
        m_HasPresented = true;
    }
    Post();
    return S_OK;
}

void CCanvasPresenter::OnWindowNotice(std::int32_t notice, std::int64_t, std::int64_t) {
    if (notice == media::kNoticeRepaint || notice == media::kNoticeDisplayChange)
        Post();
}

void CCanvasPresenter::Post() {
    wk::HWND window;
    {
        std::lock_guard l(m_Lock);
        // Only the handle is read under the lock; posting happens after its release.
        window = m_Window;
    }
    if (window)
        wk::PostMessage(window, WM_CANVAS_PRESENTED, 0, 0);
}

// The picture keeps its old size until the next Clear or Present recreates it.
void CCanvasPresenter::SetTargetSize(int width, int height) {
    std::lock_guard l(m_Lock);
    m_Width = std::max(0, width);
    m_Height = std::max(0, height);
}

bool CCanvasPresenter::Draw(gfx::Canvas& dc) {
    std::lock_guard l(m_Lock);
    if (!m_HasPicture || m_Picture.Width() <= 0)
        return false;
    dc.DrawImage(0, 0, m_Picture);
    return true;
}

void CCanvasPresenter::Reset() {
    std::lock_guard l(m_Lock);
    m_HasPicture = false;
    m_HasPresented = false;
    m_PresentedMs = 0;
}

bool CCanvasPresenter::GetPresentedTime(double* ms) const {
    std::lock_guard l(m_Lock);
    // The time is written even when the result is false; after Reset it is 0.
    if (ms)
        *ms = m_PresentedMs;
    return m_HasPresented;
}

gfx::Image CCanvasPresenter::Snapshot() const {
    std::lock_guard l(m_Lock);
    return m_HasPicture ? m_Picture : gfx::Image();
}

void CCanvasPresenter::Detach() {
    std::lock_guard l(m_Lock);
    m_Window = 0;
}

} // namespace qc::ui
