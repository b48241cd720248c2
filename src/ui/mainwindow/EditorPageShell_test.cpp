/*
 * Drives a small project tree through CExplorerTree and checks that the explorer control and the
 * model agree after insertions, changes and a deletion.
 */
#include "ui/mainwindow/EditorPageShell.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace qc::ui {
namespace {

TEST(ExplorerTree, KeepsTheExplorerLevelWithTheModel) {
    wk::test::Harness h;
    wk::Wnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Parent", "", wk::WS_POPUP, RECT{0, 0, 300, 300}, nullptr, 0));
    CProjectsExplorer explorer;
    ASSERT_TRUE(explorer.CreateTree(&parent));
    CProjectsTreeModel model;
    // The explorer window exists before the first insertion; otherwise the items would go to the
    // model only.
    CExplorerTree tree(model, explorer);
    const int data = 0;
    const TreeItem project = tree.InsertItem(0, "bg", 0, 1);
    const TreeItem a = tree.InsertItem(project, "A", 2, 3);
    tree.InsertItem(project, "B", 2, 3);
    tree.SetItemData(project, &data);
    tree.SetItemBold(project, true);
    tree.SetItemColor(a, 0x808080);
    tree.SetItemText(a, "A2");
    tree.Expand(project);
    // The handles are read from the explorer itself, since the tree hands out only the model's
    // item numbers.
    const HTREEITEM shown = explorer.GetRootItem();
    ASSERT_NE(shown, 0u);
    EXPECT_EQ(explorer.GetItemText(shown), "bg");
    EXPECT_TRUE(explorer.GetItemBold(shown));
    EXPECT_EQ(explorer.GetItemData(shown), reinterpret_cast<LPARAM>(&data));
    const HTREEITEM first = explorer.GetChildItem(shown);
    EXPECT_EQ(explorer.GetItemText(first), "A2");
    EXPECT_EQ(explorer.GetItemTextColor(first), 0x808080u);
    int image = 0, selected = 0;
    ASSERT_TRUE(explorer.GetItemImage(first, image, selected));
    EXPECT_EQ(std::pair(image, selected), std::pair(2, 3));
    EXPECT_EQ(model.GetChildren(project).size(), 2u);
    // Deleting the project takes its scenes along in both.
    tree.DeleteItem(project);
    // Only the project was deleted, so an empty explorer shows that A2 and B went with it.
    EXPECT_EQ(explorer.GetCount(), 0);
    EXPECT_TRUE(model.GetChildren(0).empty());
    // The deletion also dropped the handle of this child, so the explorer is not touched for it.
    tree.SetItemText(a, "gone"); // nothing left to change
    EXPECT_EQ(explorer.GetCount(), 0);
}

} // namespace
} // namespace qc::ui
