#pragma once
// The screen eyedropper: a modal mouse loop that ends with the colour under the pointer where the
// user releases the left button, or with nothing on Escape, a quit request or a lost capture.

#include "platform/window/core/Wnd.h"

namespace qc::ui {

struct PickResult {
    bool picked = false;
    COLORREF color = 0; // 0x00BBGGRR; 0 when not picked
};

// Captures the mouse for the window and waits, dispatching other messages, until the user clicks
// somewhere on the screen. With swallowClicks the mouse-button messages of the loop are dropped
// (the wheel is not). The previous cursor is shown again at every exit.
PickResult PickScreenColor(wk::Wnd* capturingWindow, bool swallowClicks);

// The colour shown at a screen point, top byte cleared. X11 root coordinates are physical pixels,
// so one read serves every monitor whatever its scale.
COLORREF GetScreenPixel(POINT screen);

} // namespace qc::ui
