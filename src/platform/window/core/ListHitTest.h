#pragma once
// Where a list control's rows are: the row under a point, for controls that follow the mouse.

#include "platform/window/core/Wnd.h"

namespace wk {

// Without a toolkit, the rows of the details and list views: one under another, each this tall,
// in the details view below headers this tall.
constexpr int kListRowHeight = 20, kListHeaderHeight = 24;

// The row of a list control under a point of its client area (-1: none). The toolkit answers
// where it laid the rows out; without one, icon view rows are cells of the large pictures' size
// with a caption line below, left to right and then down, and the other views' rows as above.
int ListItemAtPoint(HWND list, POINT pt);

} // namespace wk
