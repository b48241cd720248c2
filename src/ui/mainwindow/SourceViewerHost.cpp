/*
 * Keeps the program's one source viewer pane in a function-local static and passes requests from
 * the rest of the main window on to it. AttachSourceViewer makes the pane as a child of the editor
 * page; the show, pause and refresh functions then reach it through GetSourceViewer, which answers
 * null while the pane has no window, so they do nothing before it is made or after its window has
 * gone.
 */
#include "ui/mainwindow/SourceViewerHost.h"

#include <memory>

#include "ui/editor/QuillcutDlg.h"
#include "ui/scene/SceneServices.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {

std::unique_ptr<CThemedFrame<CSourceViewerPane>>& Viewer() {
    static std::unique_ptr<CThemedFrame<CSourceViewerPane>> viewer;
    return viewer;
}

} // namespace

wk::Wnd* AttachSourceViewer(CQuillcutDlg& page) {
    SetSourceDisplayAwake([] { GetScenePreviewSystem().KeepDisplayAwake(); });
    auto& viewer = Viewer();
    if (viewer && viewer->GetSafeHwnd())
        return viewer.get();
    viewer = std::make_unique<CThemedFrame<CSourceViewerPane>>();
    // A pane whose window cannot be made is dropped at once, so a later call starts afresh.
    if (!viewer->CreatePane(&page, 0)) {
        viewer.reset();
        return nullptr;
    }
    return viewer.get();
}

CSourceViewerPane* GetSourceViewer() {
    auto& viewer = Viewer();
    return viewer && viewer->GetSafeHwnd() ? viewer.get() : nullptr;
}

void ShowSourceViewerResource(const ResourceRef& resource) {
    CSourceViewerPane* viewer = GetSourceViewer();
    // An empty reference or an object of another class fails the cast and leaves the viewer
    // unchanged.
    auto* r = dynamic_cast<CResourceObject*>(resource.Get());
    if (!viewer || !r)
        return;
    if (!viewer->IsSourcePageActive())
        viewer->SetActivePage(1);
    viewer->ShowResource(ResourceObjectRef(r));
}

void ShowSourceViewerSelection(const std::vector<ResourceObjectRef>& resources) {
    if (CSourceViewerPane* viewer = GetSourceViewer())
        viewer->ShowSelectedResource(resources);
}

void PauseSourceViewer(bool pause) {
    if (CSourceViewerPane* viewer = GetSourceViewer())
        viewer->PauseOrResume(pause);
}

void RefreshSourceViewer() {
    if (CSourceViewerPane* viewer = GetSourceViewer())
        viewer->RefreshResource();
}

void EndSourceViewer() {
    auto& viewer = Viewer();
    if (viewer && viewer->GetSafeHwnd())
        viewer->Done();
    // The window goes with its parent page; the object is dropped at program end.
}

} // namespace qc::ui
