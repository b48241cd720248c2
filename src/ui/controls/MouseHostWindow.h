#pragma once
// A hidden window that holds the mouse while the user drags a text object's scroll thumb on the
// canvas: it passes the pointer's offset from where the drag began to the text object and ends the
// drag when the button is released or another window takes the mouse. The program makes one at
// start-up; text objects reach it as the model's scroll-drag host.

#include "model/objectbase/ScrollDrag.h"
#include "platform/window/core/Wnd.h"

namespace qc::ui {

class CMouseHostWindow : public wk::Wnd, public model::IScrollDragHost {
public:
    ~CMouseHostWindow() override;
    // Makes the window (no parent, no size, never shown) and registers it as the scroll-drag host.
    BOOL Create();
    bool BeginDrag(model::IScrollDragTarget* target, bool horizontal) override;
    bool IsDragging() const { return m_bDragging; }
    POINT GetStartPoint() const { return m_ptStart; }

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void OnDestroy();

private:
    model::IScrollDragTarget* m_pTarget = nullptr;
    POINT m_ptStart{-1, -1};
    bool m_bDragging = false;
    bool m_bHorizontal = false;
};

} // namespace qc::ui
