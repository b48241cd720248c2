#pragma once
// List (report) control conveniences and the style setters: each setter asks whether the chosen UI
// style (the "RibbonStyle" parameter) is one of the Office 2016 styles (35618 to 35620) and gives
// a control kind the look of that family. The drawn controls take their colours from wk::Theme; a
// setter sets what its control keeps of its own (grid lines) and returns the kit theme number the
// kind takes in that family.

#include <string>

#include "platform/window/core/ReportControl.h"

namespace qc::ui {

// Expands a row after its ancestors, the outermost first. False for no row; true when this row had
// to be expanded; otherwise what the call for its parent gave. The rows are built again when any
// was expanded (the control's when given, else the model's): row pointers taken before are stale.
bool ExpandRowAndParents(wk::ReportRow* row, wk::ReportControl* control = nullptr);
// Makes a row the first one shown: 0 for a negative row, else the smaller of the row and
// rows - page (page: the vertical scroll bar's page, rows - 1 when it cannot be read).
void ScrollReportToRow(wk::ReportControl* report, int row);
// A rectangle of the list's client area in screen pixels; empty for an empty one (a row out of
// view) or without a list.
RECT ReportRectToScreen(const wk::ReportControl* report, RECT r);
// A list pane's search step: the text becomes the list's filter and the rows are built again; the
// selected rows whose records are still shown stay selected (no selection-changed notification).
void ApplyReportFilterKeepingSelection(wk::ReportControl* report, const std::string& text);
// The in-place edits of a pane's list: on a delayed second click when editOnClick, else on a
// double click, never on a single click; the header does not fit the columns to the width (the
// list scrolls sideways) and the text font is one pixel smaller.
void ApplyPaneListEditing(wk::ReportControl* report, bool editOnClick);

bool IsOffice2016Style();

enum class StyledKind {
    DockingPane,
    PropertyGrid,
    TreeCtrl,
    TaskPanel,
    Button,
    DatePicker,
    Progress,
    ReportControl,
    TabControl,
};
// The kit theme number of a kind in the chosen style's family.
int GetKitTheme(StyledKind kind);

// The setters of the other kinds: the drawn controls take their colours from wk::Theme, which is
// made to follow the chosen style; a control that has a window is repainted. Each returns the kit
// theme number of its kind.
int ApplyDockingPaneStyle(wk::Wnd* pane = nullptr);
int ApplyPropertyGridStyle(wk::Wnd* grid = nullptr);
int ApplyTreeCtrlStyle(wk::Wnd* tree = nullptr);
int ApplyTaskPanelStyle(wk::Wnd* panel = nullptr);
int ApplyButtonStyle(wk::Wnd* button = nullptr);
int ApplyDatePickerStyle(wk::Wnd* picker = nullptr);
int ApplyProgressStyle(wk::Wnd* progress = nullptr);
int ApplyTabControlStyle(wk::Wnd* tabs = nullptr);

// The report control's look: no vertical or horizontal grid lines. Returns its theme number.
int ApplyReportControlStyle(wk::ReportControl* report);
// A report view's look by mode: nothing without a report or below mode 1; mode 1 horizontal grid
// lines, mode 2 none. Returns its theme number (0 without a report).
int ApplyReportViewStyle(wk::ReportControl* report, int mode);

} // namespace qc::ui
