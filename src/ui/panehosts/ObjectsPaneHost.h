#pragma once
// The editor page's objects pane as the program connects it: made as pane 111's window, reset
// when the edited project is swapped, rebuilt and synchronised by the scene window, the timeline,
// the properties window and the editor page, and ended first of the pane windows.

namespace wk {
class Wnd;
}

namespace qc::ui {

class CQuillcutDlg;
class CObjectsPane;

// Makes the pane (once) as a child of the page; null when it cannot be made.
wk::Wnd* AttachObjectsPane(CQuillcutDlg& page);
// The pane while it exists, else null.
CObjectsPane* GetObjectsPane();
void RebuildObjectsPane(bool syncSelection);
void SyncObjectsPane(bool ensureBlockVisible, bool revealRows);
void ResetObjectsPane();
void EndObjectsPane();

} // namespace qc::ui
