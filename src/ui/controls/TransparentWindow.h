#pragma once
// An invisible child over another window (the canvas view): it paints nothing, erases nothing and
// lets the mouse through to what lies below.

#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CTransparentWindow : public wk::Wnd {
public:
    static constexpr UINT kControlId = 102;
    // A child of parent with an empty rectangle; onTop puts it above its siblings.
    BOOL Create(wk::Wnd* parent, bool onTop);

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnEraseBkgnd() { return TRUE; }
    void OnPaint() { ValidateRect(nullptr); }
    LRESULT OnNcHitTest(WPARAM, LPARAM) { return wk::HTTRANSPARENT; }
};

} // namespace qc::ui
