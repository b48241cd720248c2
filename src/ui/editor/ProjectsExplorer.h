#pragma once
// The projects explorer's tree: one root item per open project (its title, the project as item
// data, bold while current) and one child per scene (its display name, the scene as data, bold
// while current, grey while disabled). The editor page reacts to its notifications; the main
// window's project commands insert and remove items through these operations.

#include <functional>

#include "model/project/Project.h"
#include "platform/window/core/Controls.h"

namespace qc::ui {

using wk::HTREEITEM;

constexpr UINT IDC_PROJECTS_TREE = 110;

class CProjectsExplorer : public wk::TreeCtrl {
public:
    BOOL CreateTree(wk::Wnd* parent);

    // Adding an opened project: its item at the end of the root level (before the project joins
    // the projects manager), then, once it is current, its data, boldness and selection, one
    // child per scene, the scene items' looks and the expansion.
    HTREEITEM InsertProjectItem(project::CProject* project);
    void FillProjectItem(project::CProject* project, HTREEITEM item);
    // The scene items' data, texts, colours and boldness (replaceable by the main window's own).
    void RefreshSceneItems(project::CProject* project);
    std::function<void(project::CProject*)> refreshSceneItems;

    HTREEITEM FindProjectItem(const project::CProject* project) const;
    project::CProject* ProjectOf(HTREEITEM item) const;
    project::CSceneSettings* SceneOf(HTREEITEM item) const;
    // The colour of a disabled scene's item.
    static COLORREF GreyText();
};

} // namespace qc::ui
