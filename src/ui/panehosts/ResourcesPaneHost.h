#pragma once
// The editor page's resources pane as the program connects it: made as pane 113's window, given
// the current project's library at every project change, asked to select rows by the "Find in
// resources pane" commands, to rebuild its rows by the project commands, and ended before the
// panes go.

#include <functional>
#include <vector>

#include "model/objectbase/ModelInterfaces.h"

namespace wk {
class Wnd;
}

namespace qc::ui {

class CQuillcutDlg;
class CResourcesPane;

// Makes the pane (once) as a child of the page; null when it cannot be made. exportRuns tells the
// pane's find commands that a project export runs (they wait meanwhile).
wk::Wnd* AttachResourcesPane(CQuillcutDlg& page, std::function<bool()> exportRuns);
// The pane while it exists, else null.
CResourcesPane* GetResourcesPane();
// The pane follows the current project's library.
void ResourcesPaneFollowProject();
void SelectResourcesPaneRows(const std::vector<ResourceRef>& resources);
void RefreshResourcesPane();
// Done, then the pane goes with the page's windows.
void EndResourcesPane();

} // namespace qc::ui
