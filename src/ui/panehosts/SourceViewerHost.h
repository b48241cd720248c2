#pragma once
// The editor page's source viewer as the program connects it: made as pane 119's window, shown
// a resource by "Preview in Sources" and by a single selected row of the resources pane, paused
// by the previews and project commands and resumed after them, refreshed at every project change
// and ended after the resources pane.

#include <vector>

#include "model/library/ResourceObject.h"
#include "model/objectbase/ModelInterfaces.h"

namespace wk {
class Wnd;
}

namespace qc::ui {

class CQuillcutDlg;
class CSourceViewerPane;

// Makes the viewer (once) as a child of the page; null when it cannot be made.
wk::Wnd* AttachSourceViewer(CQuillcutDlg& page);
// The viewer while it exists, else null.
CSourceViewerPane* GetSourceViewer();
void ShowSourceViewerResource(const ResourceRef& resource);
void ShowSourceViewerSelection(const std::vector<ResourceObjectRef>& resources);
void PauseSourceViewer(bool pause);
void RefreshSourceViewer();
// The multicam page rebuilds when the clip at the timeline cursor changed.
void RecheckSourceMulticam();
void EndSourceViewer();

} // namespace qc::ui
