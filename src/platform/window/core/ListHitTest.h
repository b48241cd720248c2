#pragma once
// Where a list control's rows are: the row under a point, for controls that follow the mouse.

#include "platform/window/core/Wnd.h"

namespace wk {

// The row of a list control under a point of its client area (-1: none). The toolkit answers
// where it laid the rows out; without one, icon view rows are cells of the large pictures' size
// with a caption line below, left to right and then down.
int ListItemAtPoint(HWND list, POINT pt);

} // namespace wk
