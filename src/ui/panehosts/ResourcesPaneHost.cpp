#include "ui/panehosts/ResourcesPaneHost.h"

#include <memory>
#include <utility>

#include "model/editorcontext/EditorContext.h"
#include "model/library/ResourceObject.h"
#include "model/project/Project.h"
#include "model/project/ProjectsManager.h"
#include "ui/editor/QuillcutDlg.h"
#include "ui/multicam/MulticamSettingsDlg.h"
#include "ui/resourcespane/ResourceCommands.h"
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/uihelpers/ThemedWindows.h"
#include "ui/wizards/ObjectPositionWizard.h"

namespace qc::ui {
namespace {

std::unique_ptr<CThemedFrame<CResourcesPane>>& Pane() {
    static std::unique_ptr<CThemedFrame<CResourcesPane>> pane;
    return pane;
}

CResourceLibrary* CurrentLibrary() {
    auto* manager = project::GetProjectsManager();
    project::ProjectRef current = manager ? manager->GetProject() : project::ProjectRef();
    if (!current)
        return nullptr;
    auto library = current->GetResourceLibrary();
    return library ? library->GetResourceStore() : nullptr;
}

// The multicam clip's settings dialog over the current project: a new clip (from "Create a
// multicam clip") or one of the library.
ResourceDialogOutcome RunMulticamSettings(const ResourceObjectRef& resource) {
    ResourceDialogOutcome out;
    auto* clip = dynamic_cast<formats::CResourceMulticam*>(resource.Get());
    if (!clip)
        return out;
    auto* manager = project::GetProjectsManager();
    CThemedDialog<CMulticamSettingsDlg> dialog(nullptr);
    dialog.SetProject(manager ? manager->GetProject() : project::ProjectRef());
    dialog.SetClip(formats::MulticamRef(clip));
    // The cameras keep their order while the timeline plays.
    dialog.m_IsListLocked = [] {
        const editor::CEditorContext& context = editor::GetEditorContext();
        return context.SceneWindow && context.SceneWindow->IsPlaying();
    };
    out.result = dialog.DoModal();
    out.modified = dialog.IsModified();
    out.resource = resource;
    return out;
}

} // namespace

wk::Wnd* AttachResourcesPane(CQuillcutDlg& page, std::function<bool()> exportRuns) {
    if (!GetResourceDialogRunners().multicam)
        GetResourceDialogRunners().multicam = RunMulticamSettings;
    auto& pane = Pane();
    if (pane && pane->GetSafeHwnd())
        return pane.get();
    pane = std::make_unique<CThemedFrame<CResourcesPane>>();
    if (!pane->CreatePane(&page)) {
        pane.reset();
        return nullptr;
    }
    pane->SetLibrary(CurrentLibrary());
    // The scene window's added videos are offered their camera telemetry as the pane's imports
    // are; the find commands wait while a project export runs.
    CSceneAddDialogsUi::SetGoProOffer([](const std::vector<ResourceObjectRef>& videos) {
        if (CResourcesPane* shown = GetResourcesPane())
            shown->OfferGoProTelemetry(videos);
    });
    SetResourcesExportProbe(std::move(exportRuns));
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
