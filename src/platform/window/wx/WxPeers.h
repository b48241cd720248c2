#pragma once
// Internal to the wx backend (and its tests): the wx windows behind wk windows.

#include <wx/window.h>

#include "platform/window/core/Wnd.h"

namespace wk {
class DataObject;
}

namespace wk::wxb {

// While it lives, data is the drag this process runs: drop targets of this process take the data
// object as it is, at every step of the drag (the toolkit carries only files between programs).
class OwnDrag {
public:
    OwnDrag(DataObject& data, DWORD allowed);
    ~OwnDrag();
    OwnDrag(const OwnDrag&) = delete;
    OwnDrag& operator=(const OwnDrag&) = delete;

private:
    DataObject* m_pPrevious;
    DWORD m_dwPreviousAllowed;
};

// The wx window of a wk window (the client panel for top-level windows), or null.
wxWindow* PeerWindow(HWND h);
// The top-level wx window (frame or dialog) of a top-level wk window, or null.
wxWindow* PeerFrame(HWND h);

// The smallest size the toolkit can lay the widget out at (GTK's minimum preferred size); a
// smaller one makes it complain and draw parts of it squeezed.
wxSize ToolkitMinimumSize(wxWindow* widget);
// Gives a widget at least that size (its minimum size too, so sizers keep it).
void KeepToolkitMinimumSize(wxWindow* widget);

// The ribbon window's widget, and a request to show its model again (done when the toolkit is
// idle, never inside one of the ribbon's own events).
wxWindow* CreateRibbonWidget(HWND h, wxWindow* parent, const wxPoint& pos, const wxSize& size);
void SyncRibbonWidget(wxWindow* widget);
// The width the ribbon's widest tab needs, the ribbon built now if it was not yet.
int RibbonWidgetIdealWidth(wxWindow* widget);

} // namespace wk::wxb
