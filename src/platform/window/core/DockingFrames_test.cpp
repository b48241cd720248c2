#include "platform/window/core/DockingFrames.h"

#include <gtest/gtest.h>

#include "platform/window/core/TabControl.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

bool SameRectForTest(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A site that attaches a window to each pane that asks for one.
class Site : public Wnd {
public:
    std::map<UINT, Wnd*> windows;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnNotify(WPARAM code, LPARAM l) {
        if (code == DPN_SHOWWINDOW) {
            auto* pane = reinterpret_cast<DockingPane*>(l);
            if (!pane->GetChild() && windows.count(pane->GetID()))
                pane->Attach(windows[pane->GetID()]);
        }
        return code == DPN_CLOSEPANE ? 1 : 0;
    }
};
WK_BEGIN_MESSAGE_MAP(Site, Wnd)
WK_ON_MESSAGE(WM_DOCKINGPANE_NOTIFY, OnNotify)
WK_END_MESSAGE_MAP()

class DockingFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            site.CreateEx(0, "Site", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 700}, nullptr, 0));
        manager.InstallDockingPanes(&site);
        for (UINT id : {1u, 2u, 3u}) {
            auto& w = windows[id];
            ASSERT_TRUE(w.Create("Pane", "", WS_CHILD, RECT{0, 0, 10, 10}, &site, id));
            site.windows[id] = &w;
        }
        a = manager.CreatePane(1, RECT{0, 0, 200, 200}, DockSide::Left);
        b = manager.CreatePane(2, RECT{0, 0, 200, 200}, DockSide::Left);
        c = manager.CreatePane(3, RECT{0, 0, 300, 150}, DockSide::Bottom);
        manager.AttachPane(b, a);
        a->SetTitle("First");
        b->SetTitle("Second");
        manager.ShowPane(a, false);
        frames.Layout(RECT{0, 0, 1000, 700});
    }
    Wnd* Frame(DockingPane* p) { return frames.GetGroupFrame(p->GetGroupId()); }
    TabControl* Tabs(DockingPane* p) {
        Wnd* frame = Frame(p);
        return frame ? static_cast<TabControl*>(frame->GetDlgItem(100)) : nullptr;
    }

    test::Harness h;
    Site site;
    std::map<UINT, Wnd> windows;
    DockingPaneManager manager;
    DockingFrames frames{manager, &site};
    DockingPane *a = nullptr, *b = nullptr, *c = nullptr;
};

TEST_F(DockingFramesTest, GroupsGetFramesWithTheirFrontWindowAndTabs) {
    ASSERT_NE(Frame(a), nullptr);
    EXPECT_EQ(Frame(a), Frame(b));
    EXPECT_EQ(windows[1].GetParent(), Frame(a));
    EXPECT_TRUE(windows[1].IsWindowVisible());
    EXPECT_FALSE(windows[2].IsWindowVisible());
    // The window lies below the caption and above the tab row.
    RECT frame{}, hosted{};
    Frame(a)->GetWindowRect(&frame);
    windows[1].GetWindowRect(&hosted);
    EXPECT_EQ(hosted.top - frame.top, 1 + DockingFrames::kCaptionHeight);
    EXPECT_EQ(frame.bottom - hosted.bottom, 1 + DockingFrames::kTabHeight);
    // A single pane has no tab row; without its caption the window takes the whole frame but
    // its outline and the sizing edge facing the centre.
    c->SetOptions(DockingPaneNoCaption);
    frames.Layout(RECT{0, 0, 1000, 700});
    Frame(c)->GetWindowRect(&frame);
    windows[3].GetWindowRect(&hosted);
    EXPECT_EQ(hosted.top - frame.top, 4);
    EXPECT_EQ(frame.bottom - hosted.bottom, 1);
}

TEST_F(DockingFramesTest, ClicksOnTabsCaptionAndStrip) {
    TabControl* tabs = Tabs(a);
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->GetItemCount(), 2);
    EXPECT_EQ(tabs->GetItem(1)->GetCaption(), "Second");
    const RECT second = tabs->GetItemRect(1);
    h.Click(tabs->m_hWnd, POINT{second.left + 3, second.top + 3});
    EXPECT_TRUE(b->IsFront());
    EXPECT_TRUE(windows[2].IsWindowVisible());
    EXPECT_FALSE(windows[1].IsWindowVisible());

    // The pin hides the group against an edge: a strip with both panes' buttons, no frame.
    RECT frame{};
    Frame(a)->GetClientRect(&frame);
    h.Click(Frame(a)->m_hWnd, POINT{frame.right - 30, 10});
    ASSERT_EQ(a->GetState(), DockingState::AutoHide);
    const auto side = manager.GetAutoHideSide(a);
    ASSERT_TRUE(side);
    Wnd* strip = frames.GetStrip(*side);
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(Frame(a), nullptr);
    EXPECT_FALSE(windows[1].IsWindowVisible());
    EXPECT_EQ(windows[1].GetParent(), &site);
    // The free centre gave room to the strip.
    EXPECT_EQ(manager.GetLayoutRect().left,
              *side == DockSide::Left ? DockingFrames::kStripSize : 0);
    h.Click(strip->m_hWnd, POINT{10, 10});
    EXPECT_NE(manager.GetSlidOutPane(), nullptr);
    EXPECT_NE(Frame(a), nullptr);

    // The close button closes the front pane of the bottom group.
    Frame(c)->GetClientRect(&frame);
    h.Click(Frame(c)->m_hWnd, POINT{frame.right - 8, 10});
    EXPECT_TRUE(c->IsClosed());
    EXPECT_FALSE(windows[3].IsWindowVisible());
}

TEST_F(DockingFramesTest, DraggingTheInnerEdgeResizesAGroup) {
    frames.SetRelayout([this] { frames.Layout(RECT{0, 0, 1000, 700}); });
    ASSERT_EQ(manager.GetDockedSide(a), DockSide::Left);
    const LONG before = a->GetRect().Width();
    RECT c{};
    Frame(a)->GetClientRect(&c);
    const HWND frame = Frame(a)->m_hWnd;
    h.Press(frame, POINT{c.right - 2, 300});
    h.Move(frame, POINT{c.right + 48, 300});
    h.Release(frame, POINT{c.right + 48, 300});
    EXPECT_EQ(a->GetRect().Width(), before + 50);
    EXPECT_EQ(b->GetDockSize().cx, before + 50) << "the whole group keeps the size";
    // Never below a pane's minimum size.
    b->SetMinTrackSize(SIZE{150, 100});
    frames.ResizeGroup(a->GetGroupId(), 20);
    EXPECT_EQ(a->GetRect().Width(), 150);
    // A press away from the edge is no resize.
    h.Press(frame, POINT{50, 300});
    h.Move(frame, POINT{10, 300});
    h.Release(frame, POINT{10, 300});
    EXPECT_EQ(a->GetRect().Width(), 150);
}

TEST_F(DockingFramesTest, FloatingGroupsLiveInTopLevelFrames) {
    frames.FloatPane(a);
    frames.Layout(RECT{0, 0, 1000, 700});
    ASSERT_EQ(a->GetState(), DockingState::Floating);
    Wnd* frame = Frame(a);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetParent(), nullptr);
    EXPECT_TRUE(frame->GetStyle() & WS_POPUP);
    EXPECT_EQ(windows[1].GetParent(), frame);
    // Double-clicking the caption docks it back on the side it came from, tabs and all.
    h.DoubleClick(frame->m_hWnd, POINT{20, 10});
    EXPECT_EQ(a->GetState(), DockingState::Docked);
    EXPECT_EQ(b->GetGroupId(), a->GetGroupId());
    EXPECT_EQ(frames.SideOf(a), DockSide::Left);
    // Clearing parks every window on the site.
    frames.Clear();
    EXPECT_EQ(windows[1].GetParent(), &site);
    EXPECT_FALSE(windows[1].IsWindowVisible());
}

// Drags a group by its caption to a point of the site (screen and site coordinates agree here).
class DockingDragTest : public DockingFramesTest {
protected:
    void SetUp() override {
        DockingFramesTest::SetUp();
        frames.SetRelayout([this] { frames.Layout(RECT{0, 0, 1000, 700}); });
    }
    // Presses the caption, moves in steps to the point, and drops there unless asked to hold.
    void DragCaption(DockingPane* pane, POINT to, bool drop = true) {
        Wnd* frame = Frame(pane);
        ASSERT_NE(frame, nullptr);
        const POINT grab{30, 10};
        POINT target = to;
        frame->ScreenToClient(&target);
        h.Press(frame->m_hWnd, grab);
        for (int i = 1; i <= 4; ++i)
            h.Move(frame->m_hWnd, POINT{grab.x + (target.x - grab.x) * i / 4,
                                        grab.y + (target.y - grab.y) * i / 4});
        if (drop)
            h.Release(frame->m_hWnd, target);
    }
    void ReleaseAt(DockingPane* pane, POINT screen) {
        Wnd* frame = Frame(pane);
        frame->ScreenToClient(&screen);
        h.Release(frame->m_hWnd, screen);
    }
};

TEST_F(DockingDragTest, AGroupDraggedToAnEdgeDocksThereWithAHintFirst) {
    DragCaption(c, POINT{6, 350}, false);
    ASSERT_TRUE(frames.IsDragging());
    EXPECT_EQ(frames.GetDragTarget().kind, DockingFrames::DockTarget::Kind::Edge);
    EXPECT_EQ(frames.GetDragTarget().side, DockSide::Left);
    Wnd* hint = frames.GetDragHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->IsWindowVisible());
    RECT r{};
    hint->GetWindowRect(&r);
    // Along the left edge of the laid-out area, as wide as the group docks.
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.Width(), c->GetDockSize().cx);
    EXPECT_EQ(r.Height(), 700);
    ReleaseAt(c, POINT{6, 350});
    EXPECT_FALSE(frames.IsDragging());
    EXPECT_FALSE(hint->IsWindowVisible());
    EXPECT_EQ(c->GetState(), DockingState::Docked);
    EXPECT_EQ(manager.GetDockedSide(c), DockSide::Left);
    EXPECT_EQ(c->GetRect().left, 0);
    EXPECT_GE(a->GetRect().left, c->GetRect().right) << "the old left group moves inwards";
}

TEST_F(DockingDragTest, DroppedOnAnotherGroupItJoinsItsTabsOrDocksBesideIt) {
    // On the other group's caption: every pane of the dragged group becomes its tab.
    RECT other{};
    Frame(c)->GetWindowRect(&other);
    DragCaption(a, POINT{other.left + 200, other.top + 8});
    EXPECT_EQ(a->GetGroupId(), c->GetGroupId());
    EXPECT_EQ(b->GetGroupId(), c->GetGroupId());
    EXPECT_TRUE(a->IsFront());
    EXPECT_EQ(manager.GetGroupPanes(c->GetGroupId()).size(), 3u);
    // Near the right edge of a group (not the layout's): docked beside it on that side.
    manager.DockPane(a, DockSide::Left);
    manager.AttachPane(b, a);
    frames.Layout(RECT{0, 0, 1000, 700});
    Frame(a)->GetWindowRect(&other);
    DragCaption(c, POINT{other.right - 10, (other.top + other.bottom) / 2});
    EXPECT_EQ(c->GetState(), DockingState::Docked);
    EXPECT_NE(c->GetGroupId(), a->GetGroupId());
    EXPECT_GE(c->GetRect().left, a->GetRect().right);
    EXPECT_LT(c->GetRect().right, 1000) << "beside the group, not across the layout";
}

TEST_F(DockingDragTest, DroppedInTheOpenItFloatsAndEscapeChangesNothing) {
    // Escape half-way: no change, no hint.
    const RECT before = c->GetRect();
    DragCaption(c, POINT{500, 300}, false);
    ASSERT_TRUE(frames.IsDragging());
    EXPECT_EQ(frames.GetDragTarget().kind, DockingFrames::DockTarget::Kind::Float);
    Frame(c)->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    EXPECT_FALSE(frames.IsDragging());
    EXPECT_EQ(frames.GetDragHint(), nullptr);
    EXPECT_EQ(c->GetState(), DockingState::Docked);
    EXPECT_TRUE(SameRectForTest(c->GetRect(), before));
    ReleaseAt(c, POINT{500, 300});
    EXPECT_EQ(c->GetState(), DockingState::Docked);
    // Dropped in the free centre: a floating frame held where its caption was taken.
    DragCaption(c, POINT{500, 300});
    ASSERT_EQ(c->GetState(), DockingState::Floating);
    RECT frame{};
    Frame(c)->GetWindowRect(&frame);
    EXPECT_EQ(frame.left, 500 - 30 - 0);
    EXPECT_EQ(frame.top, 300 - 10);
    // A floating group dragged to an edge docks again.
    RECT client{};
    Frame(c)->GetClientRect(&client);
    DragCaption(c, POINT{500, 695});
    EXPECT_EQ(c->GetState(), DockingState::Docked);
    EXPECT_EQ(manager.GetDockedSide(c), DockSide::Bottom);
}

} // namespace
} // namespace wk
