#pragma once
// Finding, enabling and refreshing the controls of command bars wherever they sit (nested pop-ups
// included), and dropping a keyboard shortcut.
//
// The walk takes the bars from the last to the first, each bar's controls in order, and the
// pop-up bar of a control (depth first) right after the control itself, matched or not.

#include <vector>

#include "platform/window/core/CommandBars.h"

namespace qc::ui {

using CommandBarControls = std::vector<wk::BarControl*>;

// Appends every control matching id (0: any) and type (-1: any), in walking order.
void FindCommandBarControls(wk::CommandBars* bars, UINT id, int type, CommandBarControls& list);
// Sets or clears the disabled flag of every matching control; a control whose flags change is
// redrawn.
void EnableCommandBarControls(wk::CommandBars* bars, UINT id, int type, BOOL enable);
// Marks every visible bar with a window for a new layout; with full, lays out and redraws the
// whole set with its frame. Nothing for null.
void RefreshCommandBars(wk::CommandBars* bars, BOOL full);
// Removes the first one-stroke shortcut with these flags (FVIRTKEY added, FNOINVERT ignored) and
// key.
void RemoveAccelerator(wk::ShortcutManager* table, BYTE flags, WORD key);

} // namespace qc::ui
