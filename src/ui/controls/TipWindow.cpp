/*
 * Shows a delayed tip next to the pointer. ShowTipWindow records the request and starts a timer,
 * or goes straight to Appear when the delay is zero; Appear takes the size from Measure, places
 * the popup and shows it. m_bPending is set from the request until the tip appears or is hidden,
 * and HideTipWindow ends either state. The owner has to pass its pointer moves to RelayMouseMove,
 * as the tip does not follow the pointer by itself.
 */
#include "ui/controls/TipWindow.h"

#include <algorithm>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/Theme.h"

namespace qc::ui {

namespace {
constexpr int kMaxTextWidth = 300;
// Below the pointer, clear of its arrow.
constexpr int kBelowPointer = 20;
} // namespace

CTipWindow::CTipWindow() {
    m_TitleFont.weight = gfx::FW_BOLD;
}

CTipWindow::~CTipWindow() {
    // Destroying the window here lets its last messages still reach this class's WindowProc, which
    // is no longer possible once the base destructor runs.
    if (m_hWnd)
        DestroyWindow();
}

BOOL CTipWindow::Create(wk::Wnd* owner) {
    // Only the pointer is kept, so the owner object must outlive any waiting tip. Its top-level
    // parent owns the popup, while the owner itself remains the origin for client coordinates.
    m_pOwner = owner;
    wk::Wnd* top = owner ? owner->GetTopLevelParent() : nullptr;
    return CreateEx(wk::WS_EX_TOPMOST | wk::WS_EX_TOOLWINDOW | wk::WS_EX_NOACTIVATE, "CTipWindow",
                    "", wk::WS_POPUP, RECT{0, 0, 1, 1}, top ? top : owner, 0);
}

bool CTipWindow::IsShown() const {
    return m_hWnd && (GetStyle() & wk::WS_VISIBLE);
}

void CTipWindow::ShowTipWindow(const RECT& rect, POINT at, const std::string& title,
                               const std::string& text, UINT delayMs) {
    if (!m_hWnd || (title.empty() && text.empty()))
        return;
    // The same rectangle shown or waited for: nothing new.
    if ((m_bPending || IsShown()) && rect == m_rcTool && title == m_strTitle && text == m_strText)
        return;
    // Stops the old timer and hides the old tip. This has to come before the new values are
    // stored, because it clears m_rcTool.
    HideTipWindow();
    m_rcTool = rect;
    m_ptAt = at;
    m_strTitle = title;
    m_strText = text;
    m_nDelay = delayMs;
    m_bPending = true;
    if (delayMs == 0)
        Appear();
    else
        SetTimer(kDelayTimer, delayMs);
}

void CTipWindow::HideTipWindow() {
    if (!m_hWnd)
        return;
    KillTimer(kDelayTimer);
    m_bPending = false;
    if (IsShown())
        ShowWindow(wk::SW_HIDE);
    m_rcTool = RECT{};
}

void CTipWindow::RelayMouseMove(POINT client) {
    if ((m_bPending || IsShown()) && !PtInRect(&m_rcTool, client))
        HideTipWindow();
}

SIZE CTipWindow::Measure() const {
    // One pixel is enough: DT_CALCRECT only measures and draws nothing.
    gfx::Image scratch(1, 1);
    gfx::Canvas dc(scratch);
    RECT title{0, 0, kMaxTextWidth, 0}, text{0, 0, kMaxTextWidth, 0};
    if (!m_strTitle.empty()) {
        dc.SelectFont(m_TitleFont);
        dc.DrawText(m_strTitle, title, gfx::DT_CALCRECT | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
    }
    if (!m_strText.empty()) {
        dc.SelectFont(m_Font);
        dc.DrawText(m_strText, text, gfx::DT_CALCRECT | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
    }
    const int gap = !m_strTitle.empty() && !m_strText.empty() ? m_nLineSpacing : 0;
    // The extra 2 is the one-pixel border on both sides. With the default margins of 4, words 100
    // wide give a popup 110 wide.
    return SIZE{std::max(title.Width(), text.Width()) + 2 * m_szMargins.cx + 2,
                title.Height() + gap + text.Height() + 2 * m_szMargins.cy + 2};
}

void CTipWindow::Appear() {
    m_bPending = false;
    if (!m_hWnd || !m_pOwner || !m_pOwner->m_hWnd)
        return;
    POINT at = m_ptAt;
    m_pOwner->ClientToScreen(&at);
    const SIZE size = Measure();
    SetWindowPos(nullptr, at.x, at.y + kBelowPointer, size.cx, size.cy,
                 wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
    Invalidate(FALSE);
    // Shown without being activated, so the keyboard focus stays where it was.
    ShowWindow(wk::SW_SHOWNA);
}

LRESULT CTipWindow::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_TIMER:
        if (w == kDelayTimer) {
            // Window timers repeat until killed, and this one should fire once. A WM_TIMER already
            // queued when the tip was hidden can still arrive, and m_bPending then keeps it from
            // appearing.
            KillTimer(kDelayTimer);
            if (m_bPending)
                Appear();
            return 0;
        }
        break;
    case wk::WM_PAINT: {
        wk::PaintCanvas dc(this);
        RECT r{};
        GetClientRect(&r);
        const wk::Theme& theme = wk::Theme::Get();
        dc.FillSolidRect(r, theme.GetColor(wk::ThemeColor::ToolTipBack));
        dc.FrameRect(r, gfx::Brush::Solid(theme.GetColor(wk::ThemeColor::ToolTipBorder)));
        dc.SetTextColor(theme.GetColor(wk::ThemeColor::ToolTipText));
        dc.SetBkMode(gfx::TRANSPARENT);
        // Takes off the same border and margins that Measure added, so the words wrap here as they
        // were measured.
        RECT inner{r.left + 1 + m_szMargins.cx, r.top + 1 + m_szMargins.cy,
                   r.right - 1 - m_szMargins.cx, r.bottom - 1 - m_szMargins.cy};
        if (!m_strTitle.empty()) {
            dc.SelectFont(m_TitleFont);
            // The title's height is needed first, as the text starts below it.
            RECT calc{0, 0, inner.Width(), 0};
            dc.DrawText(m_strTitle, calc, gfx::DT_CALCRECT | gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
            RECT title = inner;
            title.bottom = title.top + calc.Height();
            dc.DrawText(m_strTitle, title, gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
            inner.top = title.bottom + m_nLineSpacing;
        }
        dc.SelectFont(m_Font);
        dc.DrawText(m_strText, inner, gfx::DT_WORDBREAK | gfx::DT_NOPREFIX);
        return 0;
    }
    default:
        break;
    }
    return wk::Wnd::WindowProc(msg, w, l);
}

} // namespace qc::ui
