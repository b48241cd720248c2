/*
 * Passes redraws and ribbon styles on to the timeline and scene windows, and mirrors the projects
 * tree in the explorer control. A tree change goes to the model and, where m_Shown has a handle
 * for the item, to the explorer as well. Items without a handle live in the model alone.
 */
#include "ui/mainwindow/EditorPageShell.h"

#include "settings/appsettings/AppSettings.h"
#include "ui/scene/SceneDlg.h"
#include "ui/timeline/TimeLineManager.h"

namespace qc::ui {

void CEditorPageShell::RedrawTimelineList() {
    // The cast gives null both when no manager is set and when it is of another type; either way
    // there is nothing to redraw.
    auto* manager = dynamic_cast<timeline::CTimeLineManager*>(settings::GetTimeLineManager());
    if (!manager || !manager->GetSafeHwnd())
        return;
    CMyTrackControl& track = manager->GetTrackControl();
    if (track.GetSafeHwnd()) {
        track.RedrawControl();
        track.Invalidate(FALSE);
    }
}

void CEditorPageShell::ApplyRibbonStyle(int which) {
    if (CSceneDlg* scene = GetSceneDlg(); scene && scene->GetSafeHwnd())
        scene->ApplyRibbonStyle(which);
}

// Returns 0 for an item the explorer does not show, which the callers take as a sign to change
// only the model.
HTREEITEM CExplorerTree::Shown(TreeItem item) const {
    auto it = m_Shown.find(item);
    return it == m_Shown.end() ? 0 : it->second;
}

TreeItem CExplorerTree::InsertItem(TreeItem parent, const std::string& text, int image,
                                   int selectedImage) {
    const TreeItem item = m_Model.InsertItem(parent, text, image, selectedImage);
    // An item is shown only under the root or under a parent that is shown itself. Children of a
    // parent added before the explorer had a window therefore stay in the model only.
    if (m_Explorer.GetSafeHwnd() && (parent == 0 || Shown(parent))) {
        const HTREEITEM shown =
            m_Explorer.InsertItem(text, parent ? Shown(parent) : wk::TVI_ROOT, wk::TVI_LAST);
        m_Explorer.SetItemImage(shown, image, selectedImage);
        m_Shown[item] = shown;
    }
    return item;
}

void CExplorerTree::DeleteItem(TreeItem item) {
    // The item's children go with it in both.
    std::vector<TreeItem> gone{item};
    // The list grows while it is walked, hence the index. For a project with scenes A and B it
    // becomes project, A, B. It must be gathered before the model deletes the item and its
    // children.
    for (size_t i = 0; i < gone.size(); ++i)
        for (TreeItem child : m_Model.GetChildren(gone[i]))
            gone.push_back(child);
    if (const HTREEITEM shown = Shown(item))
        m_Explorer.DeleteItem(shown);
    // Handles of deleted explorer items must not stay in the map, or a later change would reach
    // for an item that is gone.
    for (TreeItem g : gone)
        m_Shown.erase(g);
    m_Model.DeleteItem(item);
}

void CExplorerTree::SetItemText(TreeItem item, const std::string& text) {
    m_Model.SetItemText(item, text);
    if (const HTREEITEM shown = Shown(item))
        m_Explorer.SetItemText(shown, text);
}

void CExplorerTree::SetItemData(TreeItem item, const void* data) {
    m_Model.SetItemData(item, data);
    // The explorer gets the address itself, so the object must stay alive for as long as the data
    // is read back.
    if (const HTREEITEM shown = Shown(item))
        m_Explorer.SetItemData(shown, reinterpret_cast<LPARAM>(data));
}

void CExplorerTree::SetItemBold(TreeItem item, bool bold) {
    m_Model.SetItemBold(item, bold);
    if (const HTREEITEM shown = Shown(item))
        m_Explorer.SetItemBold(shown, bold);
}

void CExplorerTree::SetItemColor(TreeItem item, std::uint32_t color) {
    m_Model.SetItemColor(item, color);
    if (const HTREEITEM shown = Shown(item))
        m_Explorer.SetItemTextColor(shown, color);
}

void CExplorerTree::SelectItem(TreeItem item) {
    m_Model.SelectItem(item);
    if (const HTREEITEM shown = Shown(item))
        m_Explorer.SelectItem(shown);
}

void CExplorerTree::Expand(TreeItem item) {
    m_Model.Expand(item);
    if (const HTREEITEM shown = Shown(item))
        m_Explorer.Expand(shown, true);
}

} // namespace qc::ui
