/*
 * Holds the mouse capture for a scroll drag and reports the movement to a target. Create makes an
 * empty popup window and registers it as the drag host; BeginDrag then takes the capture and
 * stores the start point. Moves send offsets until a release or a loss of capture ends the drag.
 * The target is not owned and must outlive the drag.
 */
#include "ui/controls/MouseHostWindow.h"

namespace qc::ui {

WK_BEGIN_MESSAGE_MAP(CMouseHostWindow, wk::Wnd)
WK_ON_WM_MOUSEMOVE()
WK_ON_WM_LBUTTONUP()
WK_ON_WM_CAPTURECHANGED()
WK_ON_WM_DESTROY()
WK_END_MESSAGE_MAP()

CMouseHostWindow::~CMouseHostWindow() {
    if (m_hWnd)
        DestroyWindow();
    // Another host may have been registered since, and that one must stay.
    if (model::GetScrollDragHost() == this)
        model::SetScrollDragHost(nullptr);
}

BOOL CMouseHostWindow::Create() {
    if (!CreateEx(0, "CMouseHostWindow", "CMouseHostWindowForTextScroller", wk::WS_POPUP,
                  RECT{0, 0, 0, 0}, nullptr, 0))
        return FALSE;
    model::SetScrollDragHost(this);
    return TRUE;
}

bool CMouseHostWindow::BeginDrag(model::IScrollDragTarget* target, bool horizontal) {
    m_pTarget = target;
    m_bDragging = false;
    if (!m_hWnd || !target)
        return false;
    SetCapture();
    if (GetCapture() != this)
        return false;
    m_bDragging = true;
    m_bHorizontal = horizontal;
    POINT pt{};
    wk::GetCursorPos(&pt);
    // Client coordinates, to match the points OnMouseMove receives.
    ScreenToClient(&pt);
    m_ptStart = pt;
    return true;
}

void CMouseHostWindow::OnMouseMove(UINT flags, POINT pt) {
    (void)flags;
    if (!m_bDragging || !m_pTarget)
        return;
    // The offset counts from the start of the drag, not from the last move.
    const int offset = m_bHorizontal ? pt.x - m_ptStart.x : pt.y - m_ptStart.y;
    if (offset != 0)
        m_pTarget->OnScrollDrag(offset);
}

void CMouseHostWindow::OnLButtonUp(UINT flags, POINT pt) {
    (void)flags, (void)pt;
    if (!m_bDragging)
        return;
    // Cleared before the capture is released, so OnCaptureChanged sees no drag and the target is
    // told of the end once.
    m_bDragging = false;
    if (GetCapture() == this)
        wk::ReleaseCapture();
    if (m_pTarget)
        m_pTarget->OnScrollDragEnd();
}

void CMouseHostWindow::OnCaptureChanged(wk::Wnd* other) {
    if (!m_bDragging || other == this)
        return;
    m_bDragging = false; // another window took the mouse: the drag ends as a release would
    if (m_pTarget)
        m_pTarget->OnScrollDragEnd();
}

void CMouseHostWindow::OnDestroy() {
    if (GetCapture() == this)
        wk::ReleaseCapture();
    m_bDragging = false;
}

} // namespace qc::ui
