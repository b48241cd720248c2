#pragma once
// The up-down control beside a dialog's numeric edit: two arrow buttons drawn by us in whatever
// narrow room the dialog gives them. GTK's spin button carries an entry of its own and needs far
// more room than such a place has; squeezed into it, it draws its buttons broken and complains.
// A press steps once, and again and again while the button is held, as wxEVT_SPIN_UP and
// wxEVT_SPIN_DOWN events of this window.

#include <wx/timer.h>
#include <wx/window.h>

namespace wk::wxb {

class UpDownArrows : public wxWindow {
public:
    UpDownArrows(wxWindow* parent, const wxPoint& pos, const wxSize& size, bool horizontal);

    bool IsHorizontal() const { return m_bHorizontal; }
    // Sends one step as the arrow would: up (or right) when up is true.
    void Step(bool up);
    // The arrow held down: 1 up (right), -1 down (left), 0 none.
    int GetPressed() const { return m_nPressed; }
    // The half of the window that is the up (right) arrow.
    wxRect UpRect() const;
    wxRect DownRect() const;

private:
    void OnPaint(wxPaintEvent&);
    void OnLeftDown(wxMouseEvent& e);
    void OnLeftUp(wxMouseEvent&);
    void OnCaptureLost(wxMouseCaptureLostEvent&);
    void OnTimer(wxTimerEvent&);
    void Release();

    bool m_bHorizontal;
    int m_nPressed = 0;
    wxTimer m_Repeat;
};

} // namespace wk::wxb
