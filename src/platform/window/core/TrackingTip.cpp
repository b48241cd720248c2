/*
 * Shows a small popup with text at screen points chosen by the caller. TrackingTip holds the text,
 * font and shown state, while its nested window class reads text and font from it when painting.
 * Create has to succeed before ShowAt has any effect; text may be set earlier and is measured when
 * the tip is shown.
 */
#include "platform/window/core/TrackingTip.h"

#include <algorithm>

#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/Theme.h"

namespace wk {

namespace {
constexpr int kMargin = 3;
}

class TrackingTip::TipWnd : public Wnd {
public:
    explicit TipWnd(TrackingTip* owner) : m_pOwner(owner) {}
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        // Refusing activation here keeps a click on the tip from taking activation away from the
        // user's window.
        if (msg == WM_MOUSEACTIVATE)
            return 3; // MA_NOACTIVATE
        if (msg != WM_PAINT)
            return Wnd::WindowProc(msg, w, l);
        PaintCanvas dc(this);
        RECT r;
        GetClientRect(&r);
        const Theme& theme = Theme::Get();
        dc.FillSolidRect(r, theme.GetColor(ThemeColor::ToolTipBack));
        dc.FrameRect(r, gfx::Brush::Solid(theme.GetColor(ThemeColor::ToolTipBorder)));
        dc.SelectFont(m_pOwner->m_Font);
        dc.SetTextColor(theme.GetColor(ThemeColor::ToolTipText));
        dc.SetBkMode(gfx::TRANSPARENT);
        // One pixel of frame plus the margin on each side, matching what GetSize adds.
        RECT text{r.left + 1 + kMargin, r.top + 1 + kMargin, r.right - 1 - kMargin,
                  r.bottom - 1 - kMargin};
        dc.DrawText(m_pOwner->m_strText, text, gfx::DT_NOPREFIX);
        return 0;
    }

private:
    TrackingTip* m_pOwner;
};

TrackingTip::TrackingTip() = default;

TrackingTip::~TrackingTip() {
    Destroy();
}

// Calling it again keeps the existing window, whatever owner is passed. After a failure the
// pointer is null again, so a later call can retry.
bool TrackingTip::Create(Wnd* owner) {
    if (m_pWnd)
        return true;
    if (!owner)
        return false;
    m_pWnd = new TipWnd(this);
    Wnd* top = owner->GetTopLevelParent();
    if (!m_pWnd->CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, "wkTrackingTip", "",
                          WS_POPUP, RECT{0, 0, 1, 1}, top ? top : owner, 0)) {
        delete m_pWnd;
        m_pWnd = nullptr;
        return false;
    }
    return true;
}

// The text and minimum width survive, so the tip can be created again.
void TrackingTip::Destroy() {
    if (!m_pWnd)
        return;
    if (m_pWnd->m_hWnd)
        m_pWnd->DestroyWindow();
    delete m_pWnd;
    m_pWnd = nullptr;
    m_bShown = false;
}

HWND TrackingTip::GetHwnd() const {
    return m_pWnd ? m_pWnd->m_hWnd : 0;
}

// DT_CALCRECT only measures; the 1x1 image merely provides a canvas to select the font into.
int TrackingTip::MeasureText(const std::string& text) const {
    gfx::Image scratch(1, 1);
    gfx::Canvas dc(scratch);
    dc.SelectFont(m_Font);
    RECT calc{0, 0, 0, 0};
    dc.DrawText(text, calc, gfx::DT_CALCRECT | gfx::DT_NOPREFIX);
    return calc.Width();
}

SIZE TrackingTip::GetSize() const {
    gfx::Image scratch(1, 1);
    gfx::Canvas dc(scratch);
    dc.SelectFont(m_Font);
    RECT calc{0, 0, 0, 0};
    dc.DrawText(m_strText, calc, gfx::DT_CALCRECT | gfx::DT_NOPREFIX);
    // Text of 40 by 15 gives a tip of 48 by 23.
    return SIZE{std::max<int>(calc.Width(), m_nMinTextWidth) + 2 * kMargin + 2,
                calc.Height() + 2 * kMargin + 2};
}

void TrackingTip::SetText(const std::string& text) {
    m_strText = text;
    if (m_pWnd && m_bShown) {
        // Showing it again at the same corner refits the window to the new text.
        RECT r = GetScreenRect();
        ShowAt(POINT{r.left, r.top});
    }
}

void TrackingTip::ShowAt(POINT screen) {
    if (!m_pWnd)
        return;
    const SIZE size = GetSize();
    m_pWnd->SetWindowPos(nullptr, screen.x, screen.y, size.cx, size.cy,
                         SWP_NOZORDER | SWP_NOACTIVATE);
    // Needed when only the text changed and the size did not; painting fills the whole area, so no
    // erase is requested.
    m_pWnd->Invalidate(FALSE);
    if (!m_bShown)
        m_pWnd->ShowWindow(SW_SHOWNA);
    m_bShown = true;
}

void TrackingTip::Hide() {
    if (m_pWnd && m_bShown)
        m_pWnd->ShowWindow(SW_HIDE);
    m_bShown = false;
}

RECT TrackingTip::GetScreenRect() const {
    if (!m_pWnd || !m_bShown)
        return RECT{};
    RECT r{};
    m_pWnd->GetWindowRect(&r);
    return r;
}

} // namespace wk
