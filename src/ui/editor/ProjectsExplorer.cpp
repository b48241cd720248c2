#include "ui/editor/ProjectsExplorer.h"

#include "model/project/SceneSettings.h"
#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

BOOL CProjectsExplorer::CreateTree(wk::Wnd* parent) {
    return Create(wk::WS_CHILD | wk::WS_TABSTOP, RECT{0, 0, 200, 120}, parent, IDC_PROJECTS_TREE);
}

COLORREF CProjectsExplorer::GreyText() {
    return wk::GetSysColor(wk::COLOR_GRAYTEXT);
}

HTREEITEM CProjectsExplorer::InsertProjectItem(project::CProject* project) {
    if (!project || !GetSafeHwnd())
        return 0;
    return InsertItem(project->GetTitle(), wk::TVI_ROOT, wk::TVI_LAST);
}

void CProjectsExplorer::FillProjectItem(project::CProject* project, HTREEITEM item) {
    if (!project || !item)
        return;
    SetItemData(item, reinterpret_cast<LPARAM>(project));
    // Only the current project's item is bold.
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
        SetItemBold(root, root == item);
    SelectItem(item);
    for (const project::SceneRef& scene : project->GetScenes()) {
        if (!scene)
            continue;
        const HTREEITEM child = InsertItem(scene->GetTitle(), item, wk::TVI_LAST);
        scene->SetTreeItem(std::intptr_t(child));
    }
    if (refreshSceneItems)
        refreshSceneItems(project);
    else
        RefreshSceneItems(project);
    Expand(item, true);
}

void CProjectsExplorer::RefreshSceneItems(project::CProject* project) {
    if (!project)
        return;
    const project::IProjectScene* current = project->GetCurrentScene();
    for (const project::SceneRef& scene : project->GetScenes()) {
        const auto item = HTREEITEM(scene ? scene->GetTreeItem() : 0);
        if (!item)
            continue;
        auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get());
        SetItemData(item, reinterpret_cast<LPARAM>(scene.Get()));
        SetItemText(item, settings ? settings->GetDisplayName() : scene->GetTitle());
        SetItemTextColor(item, settings && !settings->IsEnabled() ? GreyText() : CLR_DEFAULT);
        SetItemBold(item, scene.Get() == current);
    }
}

HTREEITEM CProjectsExplorer::FindProjectItem(const project::CProject* project) const {
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
        if (GetItemData(root) == reinterpret_cast<LPARAM>(project))
            return root;
    return 0;
}

project::CProject* CProjectsExplorer::ProjectOf(HTREEITEM item) const {
    if (!item)
        return nullptr;
    const HTREEITEM parent = GetParentItem(item);
    return reinterpret_cast<project::CProject*>(GetItemData(parent ? parent : item));
}

project::CSceneSettings* CProjectsExplorer::SceneOf(HTREEITEM item) const {
    if (!item || !GetParentItem(item))
        return nullptr;
    auto* scene = reinterpret_cast<project::IProjectScene*>(GetItemData(item));
    return dynamic_cast<project::CSceneSettings*>(scene);
}

} // namespace qc::ui
