#pragma once
// How the automation channel describes the window layer's own windows and controls: window trees,
// a control's state, the ribbon with its drop-downs, status panes, the property grid and markup
// pages. The program's windows describe what is theirs beside themselves (their Describe
// functions) through the same writer.

#include <string>

#include "platform/window/core/CommandBars.h"
#include "platform/window/core/Wnd.h"
#include "ui/automation/JsonWriter.h"

namespace wk {
class MarkupView;
class PopupBar;
class PropertyGrid;
class RibbonBar;
} // namespace wk

namespace qc::ui {

// The window and every ancestor have the visible style.
bool IsWindowShown(wk::HWND h);

// The window with this control id: searched in the main window first, then in every other
// top-level window, depth first, a visible one before a hidden one (0: none).
wk::HWND FindControl(wk::HWND main, UINT id);
// A status bar pane of this id under the main window: the bar and the pane's index.
bool FindStatusPane(wk::HWND main, UINT id, wk::HWND& bar, int& index);
// The main window's ribbon window (0: none).
wk::HWND RibbonWindowOf(wk::HWND main);

// The window tree of a window: {"id","class","ctrl","text","visible","enabled","rect",
// "children":[...]}, with "hscroll" and "vscroll" where the window shows a scroll bar of its own.
void DescribeWindowTree(CJsonWriter& w, wk::HWND h);
// The members of a window control's state: id, class, text, visible, enabled, rect and, by its
// class, check, sel or pos.
void DescribeWindowControl(CJsonWriter& w, wk::HWND h);
// A bar control (with the rows of its drop-down menu when withPopup).
void DescribeBarControl(CJsonWriter& w, const wk::BarControl& c, bool withPopup = false);
// The controls of a bar as an array (null bar: empty).
void DescribeBarControls(CJsonWriter& w, const wk::CommandBar* bar, bool withPopups);
// The drop-down open now and the ones it opened: the control each drops from, its rectangle on
// the screen and its rows (null when none is open).
void DescribeDropDown(CJsonWriter& w, const wk::PopupBar* popup);
// The ribbon: tabs, groups, controls, the tab row on the screen, the quick-access bar, the
// application menu and the open drop-down.
void DescribeRibbon(CJsonWriter& w, const wk::RibbonBar& ribbon, wk::HWND main);
// The members of a status bar pane: pane, text, checked, pos, visible.
void DescribeStatusPane(CJsonWriter& w, wk::HWND bar, int index);
// The property grid: topIndex, selected and its rows with their buttons and children.
void DescribePropertyGrid(CJsonWriter& w, const wk::PropertyGrid& grid);
// The boxes and dialogs open now, innermost last: kind, class, title, text and buttons (id, text).
void DescribeOpenModals(CJsonWriter& w);
// The output-path bars alive now: window, segments (text, path, rect, arrowRect, hidden,
// ellipsis; screen rectangles), name, extension, fullPath, compact, editingFullPath, buttons, the
// recent folders and, while one is open, the drop-down with its entries (text, tag, rect,
// enabled, children).
void DescribeBreadcrumbBars(CJsonWriter& w);
// The elements of a markup page laid out for the view: type, tag, text, rect, hover.
void DescribeMarkupElements(CJsonWriter& w, wk::MarkupView& view);

// The text that `describe` writes with a writer of its own (for tests and log lines).
template <class F> std::string JsonOf(F&& describe) {
    CJsonWriter w;
    describe(w);
    return w.Take();
}

} // namespace qc::ui
