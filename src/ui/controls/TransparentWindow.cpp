/*
 * Creates a transparent-style child window of zero size and routes its erase, paint and hit-test
 * messages to handlers.
 */
#include "ui/controls/TransparentWindow.h"

namespace qc::ui {

WK_BEGIN_MESSAGE_MAP(CTransparentWindow, wk::Wnd)
WK_ON_WM_ERASEBKGND()
WK_ON_WM_PAINT()
WK_ON_MESSAGE(wk::WM_NCHITTEST, OnNcHitTest)
WK_END_MESSAGE_MAP()

BOOL CTransparentWindow::Create(wk::Wnd* parent, bool onTop) {
    if (!CreateEx(wk::WS_EX_TRANSPARENT, "CTransparentWindow", "",
                  wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_CLIPSIBLINGS, RECT{0, 0, 0, 0}, parent,
                  kControlId))
        return FALSE;
    // The null handle means HWND_TOP: the window rises above its siblings, unmoved.
    if (onTop)
        SetWindowPos(nullptr, 0, 0, 0, 0, wk::SWP_NOMOVE | wk::SWP_NOSIZE | wk::SWP_NOACTIVATE);
    return TRUE;
}

} // namespace qc::ui
