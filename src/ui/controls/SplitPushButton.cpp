/*
 * Adds a drop-down strip to a themed button and splits mouse presses between the two parts.
 * WindowProc asks IsOnDropDown where a press fell: on the strip it answers by itself with a
 * WM_COMMAND to the parent, elsewhere the base button carries on as usual.
 */
#include "ui/controls/SplitPushButton.h"

#include "platform/window/core/DpiScale.h"
#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

bool CSplitPushButton::IsOnDropDown(POINT client) const {
    // In a button 100 pixels wide at 96 dpi the strip covers x 84 to 99; the right and bottom
    // edges are exclusive.
    RECT r{};
    GetClientRect(&r);
    return client.x >= r.right - wk::ScaleX(kDropWidth) && client.x < r.right && client.y >= 0 &&
           client.y < r.bottom;
}

POINT CSplitPushButton::DropDownPoint() const {
    RECT r{};
    GetWindowRect(&r);
    return POINT{r.left, r.bottom};
}

void CSplitPushButton::DrawButton(gfx::Canvas& dc) {
    wk::ThemedButton::DrawButton(dc);
    RECT r{};
    GetClientRect(&r);
    const int drop = wk::ScaleX(kDropWidth);
    const COLORREF ink = IsWindowEnabled() ? wk::GetSysColor(wk::COLOR_BTNTEXT)
                                           : wk::GetSysColor(wk::COLOR_GRAYTEXT);
    dc.SelectPen(gfx::Pen::Solid(wk::GetSysColor(wk::COLOR_BTNSHADOW)));
    dc.MoveTo(r.right - drop, r.top + 3);
    dc.LineTo(r.right - drop, r.bottom - 3);
    const int cx = r.right - drop / 2, cy = (r.top + r.bottom) / 2, s = wk::ScaleX(3);
    const POINT arrow[3] = {{cx - s, cy - s / 2}, {cx + s + 1, cy - s / 2}, {cx, cy + s / 2 + 1}};
    dc.SelectPen(gfx::Pen::Solid(ink));
    dc.SelectBrush(gfx::Brush::Solid(ink));
    dc.Polygon(arrow, 3);
}

LRESULT CSplitPushButton::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // The second press of a fast pair arrives as a double-click message, so both count. The casts
    // to short keep the sign of negative coordinates.
    if ((msg == wk::WM_LBUTTONDOWN || msg == wk::WM_LBUTTONDBLCLK) &&
        IsOnDropDown(POINT{short(l & 0xFFFF), short((l >> 16) & 0xFFFF)})) {
        if (wk::Wnd* parent = GetParent())
            parent->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(GetDlgCtrlID(), kDropDown),
                                LPARAM(m_hWnd));
        return 0;
    }
    return wk::ThemedButton::WindowProc(msg, w, l);
}

} // namespace qc::ui
