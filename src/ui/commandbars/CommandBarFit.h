#pragma once
// Resizable dialogs and panes that host command bars grow or shrink when the room their bars take
// changes (a ribbon collapsing, a tool bar shown). The host's resize layout (where it keeps its
// controls' anchors and its minimum and maximum sizes) is reached through an interface, so dialogs
// and panes share one fitting routine.

#include "platform/window/core/CommandBars.h"

namespace qc::ui {

class IResizeLayout {
public:
    virtual ~IResizeLayout() = default;
    // Every control of the layout moves by (dx, dy).
    virtual void MoveControls(int dx, int dy) = 0;
    virtual void GrowMaxSize(int dx, int dy) = 0;
    virtual void GrowMinSize(int dx, int dy) = 0;
};

struct CommandBarFit {
    wk::Wnd* host = nullptr;
    wk::CommandBars* bars = nullptr;
    IResizeLayout* layout = nullptr;
    RECT margins{}; // the room the bars took at the last fit, per side
    bool enabled = false;
    bool busy = false; // set while the fit moves the window
};

// Lays the bars out in the host's client area and, when the room they take changed, moves the
// layout's controls and grows its maximum size by the change (with move also its minimum size and
// the window, at the right and bottom). Does nothing unless enabled and not busy.
void FitCommandBars(CommandBarFit& fit, bool move);

} // namespace qc::ui
