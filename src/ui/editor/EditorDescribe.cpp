// What the editor page tells the automation channel about its panes, its projects explorer and
// its properties grid.

#include "ui/automation/JsonWriter.h"
#include "ui/automation/WindowDescribe.h"
#include "ui/editor/QuillcutDlg.h"

namespace qc::ui {

// Writes one object for each pane the manager knows. "tabbed" is a docked pane behind another tab
// of its group; "autohide" is an auto-hide pane that is slid out now, "hidden" one that is not.
void CQuillcutDlg::DescribeDocking(CJsonWriter& w) const {
    w.BeginArray();
    for (wk::DockingPane* pane : m_PaneManager.GetPanes()) {
        const char* state = "closed";
        // The closed flag is asked first and wins over whatever docking state the pane still
        // reports.
        if (!pane->IsClosed()) {
            switch (pane->GetState()) {
            case wk::DockingState::Docked:
                state = pane->IsFront() ? "docked" : "tabbed";
                break;
            case wk::DockingState::Floating:
                state = "floating";
                break;
            case wk::DockingState::AutoHide:
                state = m_PaneManager.GetSlidOutPane() == pane ? "autohide" : "hidden";
                break;
            case wk::DockingState::Closed:
                break;
            }
        }
        // The rectangle on screen of the pane's frame while it shows there.
        RECT rect{};
        // Only the front pane of a group gets its frame's rectangle; for the others it stays all
        // zeros.
        if (!pane->IsClosed() && pane->IsFront())
            if (wk::Wnd* frame = m_Frames.GetGroupFrame(pane->GetGroupId());
                frame && frame->GetSafeHwnd())
                frame->GetWindowRect(&rect);
        // The options are "No..." bits, so caption and autohideable are written negated: a pane
        // with DockingPaneNoCaption set gives caption false.
        w.BeginObject()
            .Int("id", pane->GetID())
            .String("title", pane->GetTitle())
            .String("state", state)
            .Int("group", pane->GetGroupId())
            .Bool("front", pane->IsFront())
            .Bool("caption", !(pane->GetOptions() & wk::DockingPaneNoCaption))
            .Bool("autohideable", !(pane->GetOptions() & wk::DockingPaneNoAutoHide))
            .Array("min",
                   [&] { w.Int(pane->GetMinTrackSize().cx).Int(pane->GetMinTrackSize().cy); })
            .Rect("rect", rect)
            .EndObject();
    }
    w.EndArray();
}

// Writes the tree as a flat list, each root (level 0) followed by its children (level 1); deeper
// items are not written.
void CQuillcutDlg::DescribeExplorer(CJsonWriter& w) const {
    const CProjectsExplorer& tree = m_wndProjectsTree;
    auto add = [&](HTREEITEM item, int level) {
        // "grey" is true for a text colour other than the default, and "data" tells only whether
        // the item carries a value, not which one.
        w.BeginObject()
            .String("text", tree.GetItemText(item))
            .Int("level", level)
            .Bool("bold", tree.GetItemBold(item))
            .Bool("grey", tree.GetItemTextColor(item) != CLR_DEFAULT)
            .Bool("data", tree.GetItemData(item) != 0)
            .EndObject();
    };
    w.BeginArray();
    // Without a window the result is an empty array, whereas DescribeGrid writes null in that
    // case.
    if (tree.GetSafeHwnd())
        for (HTREEITEM root = tree.GetRootItem(); root; root = tree.GetNextSiblingItem(root)) {
            add(root, 0);
            for (HTREEITEM c = tree.GetChildItem(root); c; c = tree.GetNextSiblingItem(c))
                add(c, 1);
        }
    w.EndArray();
}

void CQuillcutDlg::DescribeGrid(CJsonWriter& w) const {
    if (m_wndPropertyGrid.GetSafeHwnd())
        DescribePropertyGrid(w, m_wndPropertyGrid);
    else
        w.Null();
}

} // namespace qc::ui
