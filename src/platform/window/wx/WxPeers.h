#pragma once
// Internal to the wx backend (and its tests): the wx windows behind wk windows.

#include <wx/window.h>

#include "platform/window/core/Wnd.h"

namespace wk::wxb {

// The wx window of a wk window (the client panel for top-level windows), or null.
wxWindow* PeerWindow(HWND h);
// The top-level wx window (frame or dialog) of a top-level wk window, or null.
wxWindow* PeerFrame(HWND h);

} // namespace wk::wxb
