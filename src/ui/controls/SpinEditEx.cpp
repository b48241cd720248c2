/*
 * Joins an edit and its up-down control into one numeric field and adds value dragging with the
 * mouse. The edit's text is the source of the value: reading goes through the spin to the text,
 * and writing a position rewrites it. A press on the unfocused field is held back until it proves
 * to be a drag or a click. m_bCaptured covers the whole press, m_bDragging only the part after the
 * threshold is passed, and EndDrag closes both a normal release and a lost capture.
 */
#include "ui/controls/SpinEditEx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace qc::ui {

namespace {

// The smallest horizontal move that starts a drag, in pixels at 96 DPI.
constexpr int kDragThreshold96 = 2;

} // namespace

WK_BEGIN_MESSAGE_MAP(CSpinEditEx, wk::Edit)
WK_ON_CONTROL_REFLECT_EX(wk::EN_KILLFOCUS, OnReflectKillFocus)
WK_ON_CONTROL_REFLECT_EX(wk::EN_CHANGE, OnReflectChange)
WK_ON_WM_LBUTTONDOWN()
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_SETCURSOR()
WK_ON_WM_TIMER()
WK_END_MESSAGE_MAP()

CSpinEditEx::~CSpinEditEx() {
    if (m_nDeferTimer && m_hWnd)
        KillTimer(m_nDeferTimer);
}

BOOL CSpinEditEx::SubclassWithSpin(wk::HWND edit, DWORD spinStyle) {
    if (!SubclassWindow(edit))
        return FALSE;
    DWORD style = wk::WS_CHILD | wk::UDS_ARROWKEYS;
    // A spin that stays hidden gets none of the owner's style bits, such as its alignment.
    if (m_bSpinShown)
        style |= spinStyle;
    if (!m_Spin.Create(style, RECT{0, 0, 10, 10}, GetParent(), 0))
        return FALSE;
    m_Spin.SetBuddy(m_hWnd);
    m_Spin.ShowWindow(m_bSpinShown && (GetStyle() & wk::WS_VISIBLE) ? wk::SW_SHOW : wk::SW_HIDE);
    m_Spin.SetRange32(0, 100);
    m_Spin.SetPos(m_Spin.GetPos());
    m_Spin.SetPos(0);
    return TRUE;
}

// Moves the spin only, keeping its width and taking the edit's height. Both rectangles are
// converted to the parent's coordinates, which MoveWindow expects for a child.
void CSpinEditEx::PlaceSpin() {
    if (!m_Spin.GetSafeHwnd() || !GetSafeHwnd() || !GetParent())
        return;
    RECT spin{}, edit{};
    m_Spin.GetWindowRect(&spin);
    GetWindowRect(&edit);
    GetParent()->ScreenToClient(&spin);
    GetParent()->ScreenToClient(&edit);
    const int width = spin.right - spin.left;
    m_Spin.MoveWindow(RECT{edit.right, edit.top, edit.right + width, edit.bottom}, TRUE);
}

void CSpinEditEx::SetRange(int lo, int hi) {
    if (hi < lo)
        return;
    m_Spin.SetRange32(lo, hi);
    // Writing the position back brings the shown text into the new range.
    m_Spin.SetPos(m_Spin.GetPos());
}

// Positions are values times the scale: at scale 1000, 0..1.5 becomes 0..1500. Reversed limits are
// rejected by SetRange.
void CSpinEditEx::SetValueRange(double lo, double hi) {
    const double scale = m_Spin.GetScale();
    SetRange(CNumSpinCtrl::RoundToPos(scale * lo), CNumSpinCtrl::RoundToPos(scale * hi));
}

// Clamps only the result: with "500" typed into 0..100 this returns 100 while the text stays until
// the field loses the focus.
int CSpinEditEx::GetPos() const {
    int lo = 0, hi = 0;
    GetRange(lo, hi);
    int pos = m_Spin.GetPos();
    if (pos < lo)
        pos = lo;
    if (pos > hi)
        pos = hi;
    return pos;
}

double CSpinEditEx::GetValue() const {
    int lo = 0, hi = 0;
    GetRange(lo, hi);
    const double scale = m_Spin.GetScale();
    double v = m_Spin.GetBuddyValue();
    v = std::max(lo / scale, v);
    return std::min(hi / scale, v);
}

BOOL CSpinEditEx::EnableWindow(BOOL enable) {
    m_Spin.EnableWindow(enable);
    return wk::Edit::EnableWindow(enable);
}

// A spin configured as hidden stays hidden even when the edit is shown.
BOOL CSpinEditEx::ShowWindow(int cmd) {
    m_Spin.ShowWindow(m_bSpinShown ? cmd : wk::SW_HIDE);
    return wk::Edit::ShowWindow(cmd);
}

wk::HCURSOR CSpinEditEx::GetDragCursor(POINT) {
    return wk::LoadCursor(wk::IDC_SIZEWE);
}

void CSpinEditEx::OnDragValue(double) {}

// ---- focus and text ----

BOOL CSpinEditEx::OnReflectKillFocus() {
    // The typed number is snapped to the grid, clamped and printed in the field's own format;
    // that rewrite is no change for the parent.
    m_bReformatting = true;
    m_Spin.SetPos(m_Spin.GetPos());
    m_bReformatting = false;
    return FALSE;
}

// TRUE stops the notification here; FALSE lets it go on to the parent.
BOOL CSpinEditEx::OnReflectChange() {
    return m_bReformatting ? TRUE : FALSE;
}

// ---- dragging ----

bool CSpinEditEx::DragApplies() const {
    // With the focus the field is a plain edit, so the mouse can place the caret and select text.
    return m_bDragEnabled && wk::GetFocus() != m_hWnd;
}

BOOL CSpinEditEx::OnSetCursor(wk::Wnd*, UINT hitTest, UINT) {
    if (DragApplies() && hitTest == wk::HTCLIENT) {
        POINT pt{};
        wk::GetCursorPos(&pt);
        ScreenToClient(&pt);
        if (const wk::HCURSOR c = GetDragCursor(pt)) {
            wk::SetCursor(c);
            return TRUE;
        }
    }
    return BOOL(Default());
}

// The press is not passed on, so the field takes no focus yet. The point is kept in screen
// coordinates because the cursor is later put back there.
void CSpinEditEx::OnLButtonDown(UINT, POINT) {
    if (!DragApplies()) {
        Default();
        return;
    }
    wk::GetCursorPos(&m_ptPress);
    m_bDragging = false;
    m_bCaptured = true;
    SetCapture();
}

void CSpinEditEx::OnMouseMove(UINT, POINT pt) {
    if (!m_bCaptured) {
        if (DragApplies())
            if (const wk::HCURSOR c = GetDragCursor(pt))
                wk::SetCursor(c);
        Default();
        return;
    }
    POINT cursor{};
    wk::GetCursorPos(&cursor);
    const int dx = cursor.x - m_ptPress.x;
    const int dpi = std::max(1, wk::Dpi().x);
    if (!m_bDragging) {
        // At 96 DPI a drag starts at the third pixel, at 192 DPI at the fifth.
        if (std::abs(dx) <= kDragThreshold96 * dpi / 96)
            return;
        m_bDragging = true;
        // ShowCursor keeps a counter, and the cursor disappears only once it is below zero.
        while (wk::ShowCursor(FALSE) >= 0) {
        }
    } else if (dx == 0) {
        return;
    }
    int lo = 0, hi = 0;
    GetRange(lo, hi);
    double delta = dx * 0.5;
    if (dpi > 96)
        delta = delta * 96.0 / dpi;
    double step = m_Spin.GetStep();
    // Ctrl takes a hundredth of the range as the step if that is larger: for 0..1000 the step is
    // 10, so 4 pixels at 96 DPI add 20.
    if (wk::GetKeyState(wk::VK_CONTROL) & 0x8000) {
        if (lo == hi)
            step *= 10.0;
        else // a hundredth of the range, truncated toward zero
            step = std::max(step, double((std::int64_t(hi) - lo) / 100));
    }
    // Starts from the unsnapped text value: 7.4 moved by 4 pixels at step 1 gives 9.4, shown as 9.
    const double base = GetValue() * m_Spin.GetScale();
    int pos = CNumSpinCtrl::RoundToPos(step * delta + base);
    if (pos == CNumSpinCtrl::RoundToPos(base))
        return; // too small yet: the movement keeps adding up from the press point
    pos = std::max(lo, std::min(hi, pos));
    m_Spin.SetPos(pos);
    if (m_bDeferredDragNotify) {
        // Each change sets the same timer again, so the owner hears of the value only after 250 ms
        // without a change.
        m_nDeferTimer = SetTimer(kDeferTimerId, kDeferMs);
    } else {
        OnDragValue(pos / m_Spin.GetScale());
    }
    // Returning to the press point makes the next distance count from zero and keeps the screen
    // edge from stopping a long drag.
    wk::SetCursorPos(m_ptPress.x, m_ptPress.y);
    Invalidate(FALSE);
}

// Cancels a pending deferred report first, since the final value is reported here anyway. Without
// a drag it reports nothing and returns false, which OnLButtonUp takes as a click.
bool CSpinEditEx::EndDrag() {
    if (m_nDeferTimer) {
        KillTimer(m_nDeferTimer);
        m_nDeferTimer = 0;
    }
    if (!m_bDragging)
        return false;
    wk::SetCursorPos(m_ptPress.x, m_ptPress.y);
    while (wk::ShowCursor(TRUE) < 0) {
    }
    m_bDragging = false;
    OnDragValue(GetValue());
    return true;
}

void CSpinEditEx::OnLButtonUp(UINT, POINT pt) {
    if (!m_bCaptured) {
        Default();
        return;
    }
    // Must precede ReleaseCapture: OnCaptureChanged would otherwise end the drag itself, and
    // EndDrag below would then return false and turn the drag into a click.
    m_bCaptured = false;
    wk::ReleaseCapture();
    if (EndDrag()) {
        const wk::HWND focus = wk::GetFocus();
        // The field never had the focus, so it is told that it lost it: this reformats the text
        // and sends the parent EN_KILLFOCUS.
        if (focus && focus != m_hWnd)
            SendMessage(wk::WM_KILLFOCUS, WPARAM(focus));
        return;
    }
    // A plain click: what a press on the field does, at the release point.
    m_bDragEnabled = false;
    // With dragging switched off for the moment, OnLButtonDown passes this press to the default
    // handling instead of starting a new drag.
    SendMessage(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, wk::MAKELPARAM(pt.x, pt.y));
    m_bDragEnabled = true;
    if (wk::GetFocus() != m_hWnd) {
        // The toolkit's own widget got no press to act on: focus and caret as the press gives them.
        SetFocus();
        const int at = CharFromPos(pt);
        SetSel(at, at);
    }
    Default();
}

void CSpinEditEx::OnCaptureChanged(wk::Wnd* other) {
    if (m_bCaptured && (!other || other->m_hWnd != m_hWnd)) {
        m_bCaptured = false;
        EndDrag();
    }
    Default();
}

void CSpinEditEx::OnTimer(UINT_PTR) {
    if (m_bDragEnabled) {
        if (m_nDeferTimer) {
            // Timers repeat until killed, but a deferred report is due once per pause.
            KillTimer(m_nDeferTimer);
            m_nDeferTimer = 0;
        }
        if (m_bCaptured)
            OnDragValue(GetValue());
    }
    Default();
}

} // namespace qc::ui
