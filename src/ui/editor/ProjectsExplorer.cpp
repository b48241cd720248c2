/*
 * Keeps the two-level tree of open projects and their scenes in step with the project model.
 * Adding a project takes two calls: InsertProjectItem makes a bare root, then FillProjectItem
 * attaches the project pointer and adds the scenes. A scene stores the handle of its item, and
 * RefreshSceneItems uses it to bring data, text, colour and boldness up to date. The lookups go
 * the other way, from the raw pointers kept as item data back to projects and scenes, so those
 * objects must outlive their items.
 */
#include "ui/editor/ProjectsExplorer.h"

#include "model/project/SceneSettings.h"
#include "platform/gfx/Canvas.h"
#include "platform/window/core/PaintCanvas.h"

namespace qc::ui {

namespace {
// The explorer's four 16 x 16 pictures: a project (closed folder, then open when selected) and a
// scene (a film frame, then highlighted when selected).
std::vector<gfx::Image> ExplorerPictures() {
    // The order matters: SetItemImage is given 0 and 1 for projects and 2 and 3 for scenes, the
    // odd index of each pair being the selected look.
    std::vector<gfx::Image> out;
    for (int i = 0; i < 4; ++i) {
        gfx::Image picture(16, 16);
        gfx::Canvas dc(picture);
        const bool selected = i % 2 == 1;
        if (i < 2) {
            const COLORREF body = selected ? RGB(250, 206, 98) : RGB(226, 170, 52);
            dc.FillSolidRect(RECT{1, 3, 7, 5}, RGB(196, 140, 30));
            dc.FillSolidRect(RECT{1, 5, 15, 14}, body);
            if (selected)
                dc.FillSolidRect(RECT{3, 7, 15, 14}, RGB(255, 226, 140));
        } else {
            dc.FillSolidRect(RECT{1, 3, 15, 13}, selected ? RGB(40, 90, 170) : RGB(60, 60, 60));
            dc.FillSolidRect(RECT{4, 5, 12, 11},
                             selected ? RGB(150, 200, 255) : RGB(180, 180, 180));
            // One-pixel perforations at x = 2, 5, 8, 11 and 14 along the top and bottom edges of
            // the frame.
            for (int x = 2; x < 15; x += 3) {
                dc.FillSolidRect(RECT{x, 3, x + 1, 4}, RGB(255, 255, 255));
                dc.FillSolidRect(RECT{x, 12, x + 1, 13}, RGB(255, 255, 255));
            }
        }
        out.push_back(std::move(picture));
    }
    return out;
}
} // namespace

BOOL CProjectsExplorer::CreateTree(wk::Wnd* parent) {
    if (!Create(wk::WS_CHILD | wk::WS_TABSTOP, RECT{0, 0, 200, 120}, parent, IDC_PROJECTS_TREE))
        return FALSE;
    SetImageList(ExplorerPictures());
    return TRUE;
}

COLORREF CProjectsExplorer::GreyText() {
    return wk::GetSysColor(wk::COLOR_GRAYTEXT);
}

// The new root carries no project pointer yet, so FindProjectItem cannot match it until
// FillProjectItem has run.
HTREEITEM CProjectsExplorer::InsertProjectItem(project::CProject* project) {
    if (!project || !GetSafeHwnd())
        return 0;
    const HTREEITEM item = InsertItem(project->GetTitle(), wk::TVI_ROOT, wk::TVI_LAST);
    SetItemImage(item, 0, 1);
    return item;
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
        SetItemImage(child, 2, 3);
        scene->SetTreeItem(std::intptr_t(child));
    }
    // The handler replaces RefreshSceneItems entirely, so it also has to set the item data that
    // SceneOf reads.
    if (refreshSceneItems)
        refreshSceneItems(project);
    else
        RefreshSceneItems(project);
    Expand(item, true);
}

void CProjectsExplorer::RefreshSceneItems(project::CProject* project) {
    if (!project)
        return;
    // The scene the editor shows: the held current scene, or the first while none is held.
    const project::SceneRef current = project->GetCurrentScene(false);
    for (const project::SceneRef& scene : project->GetScenes()) {
        const auto item = HTREEITEM(scene ? scene->GetTreeItem() : 0);
        if (!item)
            continue;
        auto* settings = dynamic_cast<project::CSceneSettings*>(scene.Get());
        SetItemData(item, reinterpret_cast<LPARAM>(scene.Get()));
        SetItemText(item, settings ? settings->GetDisplayName() : scene->GetTitle());
        // CLR_DEFAULT takes the grey off again when a scene has been re-enabled.
        SetItemTextColor(item, settings && !settings->IsEnabled() ? GreyText() : CLR_DEFAULT);
        SetItemBold(item, scene == current);
    }
}

HTREEITEM CProjectsExplorer::FindProjectItem(const project::CProject* project) const {
    for (HTREEITEM root = GetRootItem(); root; root = GetNextSiblingItem(root))
        if (GetItemData(root) == reinterpret_cast<LPARAM>(project))
            return root;
    return 0;
}

// A scene item's own data is a scene pointer, so for a child the parent's data is read instead.
project::CProject* CProjectsExplorer::ProjectOf(HTREEITEM item) const {
    if (!item)
        return nullptr;
    const HTREEITEM parent = GetParentItem(item);
    return reinterpret_cast<project::CProject*>(GetItemData(parent ? parent : item));
}

project::CSceneSettings* CProjectsExplorer::SceneOf(HTREEITEM item) const {
    if (!item || !GetParentItem(item))
        return nullptr;
    // Roots were turned away above because their data is a project pointer, which must not be read
    // as a scene.
    auto* scene = reinterpret_cast<project::IProjectScene*>(GetItemData(item));
    return dynamic_cast<project::CSceneSettings*>(scene);
}

} // namespace qc::ui
