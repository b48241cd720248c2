/*
 * Tests the tab control against a parent that records each notification code and can refuse a
 * selection change. One test follows selection made in code, one uses a derived control to check
 * the overridable hooks, and one checks how a narrow row shares its width. The controls are driven
 * by direct calls, not by mouse messages.
 */
#include "platform/window/core/TabControl.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

// Stands in for the owner of the tabs. It keeps the codes in order of arrival, so a test can check
// that the question comes before the notice.
class Parent : public Wnd {
public:
    std::vector<UINT> codes;
    bool refuse = false;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg != WM_NOTIFY)
            return Wnd::WindowProc(msg, w, l);
        auto* n = reinterpret_cast<NMHDR*>(l);
        // WM_NOTIFY carries the control's id in its first parameter; the tests here create their
        // tabs with 2015.
        EXPECT_EQ(w, 2015u);
        codes.push_back(n->code);
        // Only the question can be refused; the answer to TCN_SELCHANGE is ignored by the control.
        return n->code == TCN_SELCHANGING && refuse ? 1 : 0;
    }
};

// A control that closes closable items, refuses clicks on item data 99, keeps its own order and
// words its own tooltips.
class Levels : public TabControl {
public:
    std::vector<DWORD_PTR> order;
    std::vector<std::pair<int, int>> swaps;

protected:
    bool OnBeforeItemClick(TabItem* item) override { return item->GetData() != 99; }
    void OnNavigateButtonClick(UINT button, TabItem* item) override {
        // Left, right and a close on a tab that is not closable go to the base class, which does
        // nothing for a close.
        if (button == TabNavigateClose && item && item->IsClosable())
            DeleteItem(item->GetIndex());
        else
            TabControl::OnNavigateButtonClick(button, item);
    }
    void OnItemsSwapped(TabItem* a, TabItem* b) override {
        swaps.push_back({int(a->GetData()), int(b->GetData())});
    }
    std::string GetItemTooltip(const TabItem* item) const override {
        return "Level " + item->GetCaption();
    }
};

TEST(TabControl, SelectionAsksAndTellsTheParent) {
    test::Harness h;
    Parent parent;
    ASSERT_TRUE(
        parent.CreateEx(0, "Parent", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 100}, nullptr, 0));
    // Declared after the parent, so it is destroyed first.
    TabControl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 24}, &parent, 2015));
    tabs.InsertItem(0, "Scene", DWORD_PTR(-1));
    tabs.InsertItem(1, "Group", 7, true);
    tabs.InsertItem(1, "First", 5, true); // before "Group"
    EXPECT_EQ(tabs.GetItem(1)->GetCaption(), "First");
    // "Group" was inserted at 1 and pushed to 2 by "First".
    EXPECT_EQ(tabs.FindItemByData(7)->GetIndex(), 2);
    EXPECT_EQ(tabs.GetSelectedItem(), nullptr);

    EXPECT_TRUE(tabs.SetCurSel(2));
    EXPECT_EQ(parent.codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    EXPECT_TRUE(tabs.SetCurSel(2)); // already selected: no notice
    EXPECT_EQ(parent.codes.size(), 2u);
    parent.refuse = true;
    EXPECT_FALSE(tabs.SetCurSel(0));
    // The refused change leaves the old selection in place.
    EXPECT_EQ(tabs.GetCurSel(), 2);
    parent.refuse = false;
    tabs.ClickNavigateButton(TabNavigateLeft, nullptr); // walks from the selected item
    EXPECT_EQ(tabs.GetCurSel(), 1);
    // GetItem gives null for 9, so the call fails before the parent is asked.
    EXPECT_FALSE(tabs.SetCurSel(9));
    // Tab 1 is the selected one after the step left, so deleting it leaves no selection.
    tabs.DeleteItem(1);
    EXPECT_EQ(tabs.GetSelectedItem(), nullptr);
    EXPECT_EQ(tabs.TooltipOf(tabs.GetItem(0)), "Scene");
}

TEST(TabControl, DerivedControlsVetoClicksCloseItemsAndFollowSwaps) {
    test::Harness h;
    Parent parent;
    ASSERT_TRUE(
        parent.CreateEx(0, "Parent", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 100}, nullptr, 0));
    Levels tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 24}, &parent, 2015));
    tabs.InsertItem(0, "Scene", 1);
    tabs.InsertItem(1, "Locked", 99, true);
    tabs.InsertItem(2, "Open", 3, true);
    // The tab holds data 99, so the override vetoes the click.
    tabs.ClickItem(1);
    EXPECT_EQ(tabs.GetSelectedItem(), nullptr);
    tabs.ClickItem(2);
    EXPECT_EQ(tabs.GetCurSel(), 2);
    tabs.ClickNavigateButton(TabNavigateClose, tabs.GetItem(0)); // not closable
    EXPECT_EQ(tabs.GetItemCount(), 3);
    // The base class replaces null with the selected tab, "Open", before it calls the override,
    // which then deletes it.
    tabs.ClickNavigateButton(TabNavigateClose, nullptr); // the selected one
    EXPECT_EQ(tabs.GetItemCount(), 2);
    tabs.MoveItem(0, 1);
    EXPECT_EQ(tabs.GetItem(0)->GetData(), 99u);
    // "Scene" (1) stood at the first index given and "Locked" (99) at the second, and the hook
    // receives them in that order.
    EXPECT_EQ(tabs.swaps, (std::vector<std::pair<int, int>>{{1, 99}}));
    EXPECT_EQ(tabs.TooltipOf(tabs.GetItem(1)), "Level Scene");
}

// A row too narrow for its captions: the selected tab keeps its whole caption, the others are
// shortened, and the tooltip over a shortened tab gives the whole caption.
TEST(TabControl, NarrowRowKeepsTheSelectedCaptionAndTipsTheOthers) {
    test::Harness h;
    Parent parent;
    ASSERT_TRUE(
        parent.CreateEx(0, "Parent", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 100}, nullptr, 0));
    TabControl tabs;
    // 220 pixels leave a room of 218 for the three captions, less than they need together but
    // enough for the selected one alone.
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 220, 24}, &parent, 2015));
    tabs.InsertItem(0, "Projects Explorer");
    tabs.InsertItem(1, "Objects Explorer");
    tabs.InsertItem(2, "Templates window");
    ASSERT_TRUE(tabs.SetCurSel(2));
    EXPECT_FALSE(tabs.IsCaptionShortened(2));
    EXPECT_TRUE(tabs.IsCaptionShortened(0));
    EXPECT_TRUE(tabs.IsCaptionShortened(1));
    EXPECT_LE(tabs.GetItemRect(2).right, 220);
    ToolInfo ti;
    const RECT first = tabs.GetItemRect(0);
    EXPECT_EQ(tabs.OnToolHitTest(POINT{first.left + 3, 10}, &ti), 0);
    EXPECT_EQ(ti.text, "Projects Explorer");
    EXPECT_EQ(ti.rect, first);
    // The row is 24 pixels high, so y = 30 is below every tab.
    EXPECT_EQ(tabs.OnToolHitTest(POINT{219, 30}, &ti), -1);
    // Wide enough: nothing is shortened.
    tabs.MoveWindow(RECT{0, 0, 600, 24});
    // No layout call is needed after the resize, because the tab rectangles are worked out from
    // the current client width at each call.
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(tabs.IsCaptionShortened(i)) << i;
}

} // namespace
} // namespace wk
