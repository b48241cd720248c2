/*
 * Adds a drop-down part to a themed button by splitting its rectangle, handling presses on the
 * right-hand strip and painting both parts. Hit testing, text area and divider all derive from
 * GetDropDownRect, so they stay aligned when the width changes.
 */
#include "platform/window/core/SplitButton.h"

#include <algorithm>

#include "platform/window/core/PaintCanvas.h"
#include "platform/window/core/WindowData.h"

namespace wk {

namespace {
// Adding 48, half of 96, rounds to the nearest pixel: 14 at 120 DPI is 17.5 and gives 18.
int Scale96(int pixels) {
    return (pixels * Dpi().x + 48) / 96;
}
} // namespace

int SplitButton::GetDropDownWidth() const {
    return Scale96(14);
}

RECT SplitButton::GetDropDownRect() const {
    RECT r = GetButtonRect();
    // On a button narrower than the strip, the strip shrinks to the whole button instead of
    // starting left of it.
    r.left = std::max(r.left, r.right - GetDropDownWidth());
    return r;
}

RECT SplitButton::GetContentRect() const {
    RECT r = ThemedButton::GetContentRect();
    r.right = std::max(r.left, GetDropDownRect().left - 1);
    return r;
}

POINT SplitButton::GetMenuPoint() const {
    RECT r = GetButtonRect();
    POINT p{r.left, r.bottom};
    ClientToScreen(&p);
    return p;
}

LRESULT SplitButton::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // Double-clicks are included because the second of two quick presses can arrive as one and
    // should report as well.
    if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {
        const POINT pt{GET_X_LPARAM(l), GET_Y_LPARAM(l)};
        const RECT drop = GetDropDownRect();
        if (PtInRect(&drop, pt) && IsWindowEnabled()) {
            // As the platform's split buttons do: the drop-down part reports on the press.
            NMHDR hdr;
            hdr.hwndFrom = m_hWnd;
            hdr.idFrom = GetDlgCtrlID();
            hdr.code = kSplitButtonDropDown;
            // SendMessage returns only after the parent has handled the message, so the header can
            // live on the stack. Even without a parent the press ends here and the base class
            // never sees it.
            if (const HWND parent = NotifyTargetOf(m_hWnd))
                ::wk::SendMessage(parent, WM_NOTIFY, WPARAM(hdr.idFrom),
                                  reinterpret_cast<LPARAM>(&hdr));
            return 0;
        }
    }
    return ThemedButton::WindowProc(msg, w, l);
}

void SplitButton::DrawButton(gfx::Canvas& dc) {
    const RECT face = GetButtonRect();
    const bool enabled = IsWindowEnabled() != FALSE;
    COLORREF frame = 0;
    // Also fills in frame, which the divider needs, so the face has to be drawn first.
    const CtlColor colors = DrawFace(dc, &frame);

    // The divider and the arrow of the drop-down part.
    const RECT drop = GetDropDownRect();
    dc.FillSolidRect(RECT{drop.left, face.top + 2, drop.left + 1, face.bottom - 2}, frame);
    const COLORREF ink = enabled ? colors.text : GetSysColor(COLOR_GRAYTEXT);
    const int cx = (drop.left + drop.right) / 2, cy = (face.top + face.bottom) / 2;
    const int half = std::max(2, Scale96(3));
    // Each row is two pixels narrower than the one above. With half = 3 the widths are 5, 3 and 1,
    // a triangle pointing down.
    for (int i = 0; i < half; ++i)
        dc.FillSolidRect(
            RECT{cx - half + i + 1, cy - half / 2 + i, cx + half - i, cy - half / 2 + i + 1}, ink);

    // The text, left-aligned and vertically centred.
    const std::string text = GetWindowText();
    if (!text.empty()) {
        RECT tr = GetContentRect();
        tr.left += Scale96(3);
        dc.SelectFont(GetFont());
        dc.SetBkMode(gfx::TRANSPARENT);
        dc.SetTextColor(ink);
        dc.DrawText(text, tr,
                    gfx::DT_LEFT | gfx::DT_VCENTER | gfx::DT_SINGLELINE | gfx::DT_END_ELLIPSIS);
    }
}

} // namespace wk
