/*
 * Gives dragged controls their common behaviour and drawing steps. A new drag value is stored,
 * reported to the parent at once and restarts the countdown, whose timer ticks then tell when the
 * value has come to rest. The timer belongs to the control's window, so it is stopped before the
 * window goes. The background helpers ask the parent for its colours first.
 */
#include "ui/controls/DrawnControl.h"

#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

void CSettleCountdown::OnChange(wk::Wnd& control, bool allowed) {
    m_nCountdown = kTicks;
    // A running timer is kept and just the count is refilled, so a quick drag does not set the
    // timer again on each change.
    if (!m_bRunning && allowed) {
        control.SetTimer(kTimerId, kTickMs);
        m_bRunning = true;
    }
}

bool CSettleCountdown::OnTick(wk::Wnd& control) {
    // Without a window there is no timer left to kill, so clearing the flag is enough.
    if (!control.IsWindow()) {
        m_bRunning = false;
        return false;
    }
    // From 30, the first tick leaves 29, the 30th leaves 0 and the 31st gives -1, which ends the
    // wait.
    if (--m_nCountdown >= 0)
        return false;
    m_nCountdown = kTicks;
    Stop(control);
    return true;
}

void CSettleCountdown::Stop(wk::Wnd& control) {
    if (m_bRunning && control.IsWindow())
        control.KillTimer(kTimerId);
    m_bRunning = false;
}

void CSettleCountdown::Reset(wk::Wnd& control) {
    m_nCountdown = kTicks;
    Stop(control);
}

void NotifyControlParent(wk::Wnd& control, UINT message) {
    if (wk::Wnd* parent = control.GetParent())
        parent->SendMessage(message, WPARAM(control.m_hWnd), 0);
}

WK_BEGIN_MESSAGE_MAP(CDragControl, wk::Wnd)
WK_ON_WM_CREATE()
WK_ON_WM_DESTROY()
WK_END_MESSAGE_MAP()

CDragControl::~CDragControl() {
    if (m_hWnd)
        m_Settle.Stop(*this);
}

BOOL CDragControl::SubclassWindow(wk::HWND placeholder) {
    if (!ReplaceWindow(placeholder, m_pszClassName))
        return FALSE;
    m_hCursor = wk::LoadCursor(wk::IDC_HAND);
    return TRUE;
}

int CDragControl::OnCreate(wk::CREATESTRUCT*) {
    // Covers a control created directly, without SubclassWindow.
    if (!m_hCursor)
        m_hCursor = wk::LoadCursor(wk::IDC_HAND);
    return 0;
}

void CDragControl::OnDestroy() {
    // Has to come before the default handling, while the window can still kill its timer.
    m_Settle.Stop(*this);
    Default();
}

void CDragControl::TakeDraggedValue(int value) {
    // An unchanged value neither notifies the parent nor prolongs the countdown.
    if (value == m_nPos)
        return;
    // Stored before the message goes out, because SendMessage runs the parent's handler at once
    // and it may read m_nPos.
    m_nPos = value;
    m_bChanged = 1;
    NotifyControlParent(*this, WM_CONTROL_CHANGING);
    m_Settle.OnChange(*this, m_bSettleNotify != 0);
}

wk::CtlColor GetParentStaticColors(wk::Wnd& control) {
    wk::CtlColor colors;
    // These colours stand when there is no parent or it changes nothing; the parent writes its own
    // through the pointer in wParam.
    colors.text = wk::GetSysColor(wk::COLOR_BTNTEXT);
    colors.background = colors.brush = wk::GetSysColor(wk::COLOR_BTNFACE);
    if (wk::Wnd* parent = control.GetParent())
        parent->SendMessage(wk::WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(&colors),
                            LPARAM(control.m_hWnd));
    return colors;
}

COLORREF FillParentBackground(wk::Wnd& control, gfx::Canvas& dc, const RECT& client) {
    const wk::CtlColor colors = GetParentStaticColors(control);
    // A transparent answer paints nothing, yet the brush colour is still returned.
    if (!colors.transparent)
        dc.FillSolidRect(client, colors.brush);
    return colors.brush;
}

void DrawLineBy(gfx::Canvas& dc, int x, int y, int dx, int dy, COLORREF color) {
    dc.SelectPen(gfx::Pen::Solid(color));
    dc.MoveTo(x, y);
    dc.LineTo(x + dx, y + dy);
}

void FillHorizontalGradient(gfx::Canvas& dc, const RECT& r, COLORREF from, COLORREF to) {
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    auto vertex = [](LONG x, LONG y, COLORREF c) {
        // Vertex channels are 16 bits wide with the colour in the high byte: 0x80 becomes 0x8000.
        return gfx::TRIVERTEX{
            x,     y, WORD(GetRValue(c) << 8), WORD(GetGValue(c) << 8), WORD(GetBValue(c) << 8),
            0xFF00};
    };
    const gfx::TRIVERTEX v[2] = {vertex(r.left, r.top, from), vertex(r.right, r.bottom, to)};
    // Not a rectangle in pixels: left and top hold the indices of the two corner vertices, 0 and
    // 1.
    const RECT mesh{0, 1, 0, 0};
    dc.GradientFill(v, 2, &mesh, 1, gfx::GRADIENT_FILL_RECT_H);
}

} // namespace qc::ui
