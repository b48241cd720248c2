#pragma once
// The editor page's colour grading pane as the program connects it: made as pane 118's window,
// told each object the properties window shows (and when it stops showing one), brought forward
// by a grading effect's "Edit settings...", and enabled with the editor.

namespace wk {
class Wnd;
}

namespace qc::ui {

class CQuillcutDlg;
class CColorGradingPane;

// Makes the pane (once) as a child of the page; null when it cannot be made.
wk::Wnd* AttachGradingPane(CQuillcutDlg& page);
// The pane while it exists, else null.
CColorGradingPane* GetGradingPane();
// The pane windows are done: the pane lets its object go.
void EndGradingPane();

} // namespace qc::ui
