/*
 * Owns the single source viewer and the multicam page it hosts, and forwards requests from the
 * rest of the program to them. Each request looks the viewer up through GetSourceViewer and does
 * nothing when there is no window, so callers need not know whether the viewer was attached. The
 * viewer is made on the first attach, or again when its window is gone, while the multicam page is
 * one static object handed to each new viewer before its window is created.
 */
#include "ui/panehosts/SourceViewerHost.h"

#include <memory>

#include "platform/window/core/App.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/multicam/MulticamPane.h"
#include "ui/scene/SceneServices.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {

std::unique_ptr<CThemedFrame<CSourceViewerPane>>& Viewer() {
    static std::unique_ptr<CThemedFrame<CSourceViewerPane>> viewer;
    return viewer;
}

CMulticamPane& MulticamPage() {
    static CMulticamPane page;
    return page;
}

} // namespace

wk::Wnd* AttachSourceViewer(CQuillcutDlg& page) {
    SetSourceDisplayAwake([] { GetScenePreviewSystem().KeepDisplayAwake(); });
    auto& viewer = Viewer();
    if (viewer && viewer->GetSafeHwnd())
        return viewer.get();
    viewer = std::make_unique<CThemedFrame<CSourceViewerPane>>();
    CMulticamPane& multicam = MulticamPage();
    multicam.Attach(viewer.get());
    // A tile click cuts through the main window's camera command.
    multicam.SetCameraCommand([](UINT id) {
        // The main window is looked up at each click, and a click without one is dropped.
        if (wk::Wnd* main = wk::AfxGetMainWnd())
            main->SendMessage(wk::WM_COMMAND, id, 0);
    });
    viewer->SetMulticamPage(&multicam);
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
    // A null pointer or an object of another class casts to null, and the viewer then keeps what
    // it shows.
    auto* r = dynamic_cast<CResourceObject*>(resource.Get());
    if (!viewer || !r)
        return;
    // The page is switched before the resource is shown, and only when the source page is not
    // already the active one.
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

void RecheckSourceMulticam() {
    if (CSourceViewerPane* viewer = GetSourceViewer())
        if (ISourceMulticamPage* page = viewer->GetMulticamPage())
            page->CheckMulticamChanged();
}

void EndSourceViewer() {
    auto& viewer = Viewer();
    if (viewer && viewer->GetSafeHwnd())
        viewer->Done();
    // The window goes with its parent page; the object is dropped at program end.
}

} // namespace qc::ui
