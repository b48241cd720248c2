#pragma once
// The editor page's scopes pane as the program connects it: made as pane 117's window over the
// program's histogram service, told each object the properties window switches to, told when the
// scene window's scene goes, enabled with the editor, and started by the page's idle step.

namespace wk {
class Wnd;
}

namespace qc::ui {

class CQuillcutDlg;
class CColorHistogramPane;

// Makes the pane (once) as a child of the page; null when it cannot be made.
wk::Wnd* AttachScopesPane(CQuillcutDlg& page);
// The pane while it exists, else null.
CColorHistogramPane* GetScopesPane();
// The pane windows are done: the pane leaves the histogram service, which the program's settings
// own and destroy before the pane's object goes at program end.
void EndScopesPane();

} // namespace qc::ui
