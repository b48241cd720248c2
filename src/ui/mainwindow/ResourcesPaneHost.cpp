/*
 * Keeps a single resources pane in a function-local static and gives the rest of the UI free
 * functions to work on it. AttachResourcesPane has to succeed first, since selecting, refreshing
 * and following the project do nothing while the pane has no window. The library shown is looked
 * up from the current project, on creation and again when the project is followed.
 */
#include "ui/mainwindow/ResourcesPaneHost.h"

#include <memory>

#include "model/library/ResourceObject.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {

std::unique_ptr<CThemedFrame<CResourcesPane>>& Pane() {
    static std::unique_ptr<CThemedFrame<CResourcesPane>> pane;
    return pane;
}

// Null when there is no manager, no open project or no library in it; that null goes to SetLibrary
// as it is.
CResourceLibrary* CurrentLibrary() {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef current = manager ? manager->GetProject() : project::ProjectRef();
    if (!current)
        return nullptr;
    auto library = current->GetResourceLibrary();
    return library ? library->GetResourceStore() : nullptr;
}

} // namespace

wk::Wnd* AttachResourcesPane(CQuillcutDlg& page) {
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        return pane.get();
    // Also replaces a pane object whose window is already gone.
    pane = std::make_unique<CThemedFrame<CResourcesPane>>();
    if (!pane->CreatePane(&page)) {
        // Dropping the failed object lets the next call start afresh.
        pane.reset();
        return nullptr;
    }
    pane->SetLibrary(CurrentLibrary());
    return pane.get();
}

CResourcesPane* GetResourcesPane() {
    auto& pane = Pane();
    return pane && pane->GetSafeHwnd() ? pane.get() : nullptr;
}

void ResourcesPaneFollowProject() {
    if (CResourcesPane* pane = GetResourcesPane(); pane && pane->GetLibrary() != CurrentLibrary())
        pane->SetLibrary(CurrentLibrary());
}

void SelectResourcesPaneRows(const std::vector<ResourceRef>& resources) {
    CResourcesPane* pane = GetResourcesPane();
    if (!pane)
        return;
    std::vector<ResourceObjectRef> rows;
    // References that are null or of another resource type are skipped.
    for (const ResourceRef& r : resources)
        if (auto* resource = dynamic_cast<CResourceObject*>(r.Get()))
            rows.emplace_back(resource);
    pane->SelectResources(rows);
}

void RefreshResourcesPane() {
    if (CResourcesPane* pane = GetResourcesPane())
        pane->RefreshRows();
}

void EndResourcesPane() {
    auto& pane = Pane();
    if (!pane)
        return;
    if (pane->GetSafeHwnd())
        pane->Done();
    // The window goes with its parent page; the object is dropped at program end.
}

} // namespace qc::ui
