#pragma once
// A scroll bar drawn as a slider: a thin channel with a round thumb over the parent's static
// background. It keeps the ordinary scroll information (range, page, position) of its own bar and
// tells its parent of every user action with WM_HSCROLL (WM_VSCROLL for SBS_VERT): line and page
// steps, the thumb's track and final position, and SB_ENDSCROLL when the action ends. As with any
// scroll bar the owner moves the position itself in answer.

#include "platform/gfx/Canvas.h"
#include "platform/window/core/Controls.h"

namespace qc::ui {

class CSliderScrollBarCtrl : public wk::ScrollBar {
public:
    // Takes the place of a dialog's placeholder (same id, rectangle, style bits and z-order).
    BOOL SubclassWindow(wk::HWND placeholder);
    BOOL Create(DWORD style, const RECT& r, wk::Wnd* parent, UINT id);

    bool IsVertical() const { return (GetStyle() & wk::SBS_VERT) != 0; }
    // The thumb's rectangle in client coordinates.
    RECT GetThumbRect() const;
    void Paint(gfx::Canvas& dc, const RECT& client);

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnSetInfo(WPARAM redraw, LPARAM info);
    LRESULT OnGetInfo(WPARAM, LPARAM info);
    LRESULT OnSetPos(WPARAM pos, LPARAM redraw);
    LRESULT OnGetPos(WPARAM, LPARAM);
    BOOL OnEraseBkgnd() { return TRUE; }
    void OnPaint();
    void OnLButtonDown(UINT flags, POINT pt);
    void OnMouseMove(UINT flags, POINT pt);
    void OnLButtonUp(UINT flags, POINT pt);
    void OnCaptureChanged(wk::Wnd* other);
    void OnKeyDown(UINT key, UINT repeat, UINT flags);
    UINT OnGetDlgCode() { return wk::DLGC_WANTARROWS; }

private:
    void Notify(UINT code, int pos = 0);
    // The position under a client point along the channel.
    int PosAt(POINT pt) const;
    int MaxPos() const;
    void ClampPos();

    wk::SCROLLINFO m_Info{};
    bool m_bTracking = false;
    int m_nGrabOffset = 0;
};

// Sets the bar's position (SB_CTL, SIF_POS) and redraws it.
void SetScrollBarPos(wk::Wnd* bar, int pos);
// Sets the bar's range and page (SB_CTL, SIF_RANGE | SIF_PAGE) and redraws it; page -1 means a
// tenth of the range.
void SetScrollBarRange(wk::Wnd* bar, int min, int max, int page);
// A page's answer to WM_CTLCOLORSTATIC for the bars it holds, which paint over this brush: the
// page's parent's colours when it gives them, else the dialog face. Always answers (1).
LRESULT AnswerSliderGround(wk::Wnd& page, WPARAM w, LPARAM l);

} // namespace qc::ui
