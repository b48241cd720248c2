/*
 * Tests the docking manager through the rectangles it lays out and the notifications it sends. The
 * fixture gives it a site window that records what it hears and can supply a hosted window or
 * refuse a close. The fixture's tests all start from the same six panes, then move, hide, float or
 * close some of them and call RecalcLayout, because docked rectangles and the free centre are
 * brought up to date there. The last test needs no manager: it checks that a DockingLayout refuses
 * unacceptable XML.
 */
#include "platform/window/core/DockingPane.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

// Plays the page the panes sit on; what OnNotify returns goes back to the manager as its answer.
class Site : public Wnd {
public:
    // The action is 0 for codes other than DPN_ACTION. The pane is kept by id, so a note stays
    // readable after its pane is destroyed.
    struct Note {
        WPARAM code;
        int action;
        UINT pane;
    };
    std::vector<Note> notes;
    Wnd* hosted = nullptr;
    bool refuseClose = false;
    std::vector<int> Actions(int action) const {
        std::vector<int> out;
        for (const Note& n : notes)
            if (n.code == DPN_ACTION && n.action == action)
                out.push_back(int(n.pane));
        return out;
    }

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnNotify(WPARAM w, LPARAM l) {
        // lParam is an action record for this code and a bare pane for the others, so the code has
        // to be tested before the cast.
        if (w == DPN_ACTION) {
            auto* a = reinterpret_cast<DockingPaneAction*>(l);
            notes.push_back({w, a->action, a->pane->GetID()});
            return 0;
        }
        auto* pane = reinterpret_cast<DockingPane*>(l);
        notes.push_back({w, 0, pane->GetID()});
        if (w == DPN_SHOWWINDOW && hosted)
            pane->Attach(hosted);
        // The answer kCancelClose, -1, stops the close; the 1 below lets it go on.
        if (w == DPN_CLOSEPANE && refuseClose)
            return DockingPaneManager::kCancelClose;
        return 1;
    }
};

WK_BEGIN_MESSAGE_MAP(Site, Wnd)
WK_ON_MESSAGE(WM_DOCKINGPANE_NOTIFY, OnNotify)
WK_END_MESSAGE_MAP()

class DockingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            site.CreateEx(0, "Site", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1000, 600}, nullptr, 0));
        m.InstallDockingPanes(&site);
    }
    // Left group {1 front, 2}, right of 1: 3; right edge: 4; bottom: 5 above which sits 6.
    void Arrange() {
        // Each pane starts in a group of its own against the frame; the last three calls then move
        // 6, 3 and 2. Order matters: a group docked later against the frame lies outside the
        // earlier ones, so 5 takes the full width and 4 gets just the height left above the bottom
        // groups.
        p1 = m.CreatePane(1, RECT{0, 0, 200, 300}, DockSide::Left);
        p2 = m.CreatePane(2, RECT{0, 0, 180, 300}, DockSide::Left);
        p3 = m.CreatePane(3, RECT{0, 0, 120, 300}, DockSide::Left);
        p4 = m.CreatePane(4, RECT{0, 0, 250, 300}, DockSide::Right);
        p5 = m.CreatePane(5, RECT{0, 0, 400, 150}, DockSide::Bottom);
        p6 = m.CreatePane(6, RECT{0, 0, 400, 100}, DockSide::Bottom);
        m.DockPane(p6, DockSide::Top, p5);
        m.DockPane(p3, DockSide::Right, p1);
        m.AttachPane(p2, p1);
    }
    // Declaration order counts: the harness is built first and destroyed last, and the manager
    // goes before the site it points to.
    test::Harness h;
    Site site;
    DockingPaneManager m;
    DockingPane *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *p4 = nullptr, *p5 = nullptr,
                *p6 = nullptr;
};

TEST_F(DockingTest, GroupsTakeTheirSidesAndLeaveTheCentreFree) {
    Arrange();
    EXPECT_EQ(m.CreatePane(1, RECT{}, DockSide::Left), nullptr); // the id is taken
    // Room is given out from the frame inward: 150 for 5 and 100 for 6 leave a height of 350; then
    // 250 for 4 on the right, and 200 for 1 and 120 for 3 on the left, leave 320 to 750.
    const RECT free = m.RecalcLayout(RECT{0, 0, 1000, 600});
    // The bottom group was docked last against the frame: it spans the whole width.
    EXPECT_EQ(p5->GetRect(), (RECT{0, 450, 1000, 600}));
    EXPECT_EQ(p6->GetRect(), (RECT{0, 350, 1000, 450}));
    EXPECT_EQ(p4->GetRect(), (RECT{750, 0, 1000, 350}));
    EXPECT_EQ(p1->GetRect(), (RECT{0, 0, 200, 350}));
    EXPECT_EQ(p2->GetRect(), p1->GetRect());
    EXPECT_EQ(p3->GetRect(), (RECT{200, 0, 320, 350}));
    EXPECT_EQ(free, (RECT{320, 0, 750, 350}));
    EXPECT_TRUE(p1->IsFront());
    EXPECT_FALSE(p2->IsFront());
    EXPECT_TRUE(p2->IsTabbed());
    EXPECT_EQ(p1->GetGroupId(), p2->GetGroupId());

    // A minimum size larger than the dock size wins; a room too small clamps.
    p4->SetMinTrackSize(SIZE{300, 10});
    m.RecalcLayout(RECT{0, 0, 1000, 600});
    EXPECT_EQ(p4->GetRect().left, 700);
    m.RecalcLayout(RECT{0, 0, 100, 100});
    // The side groups ask for far more than 100, so the free rectangle may shrink to nothing but
    // must not turn inside out.
    EXPECT_GE(m.GetClientRect().Width(), 0);
}

TEST_F(DockingTest, ShownPanesAskForTheirWindowAndActivationIsReported) {
    Arrange();
    Wnd child;
    site.hosted = &child;
    m.RecalcLayout(RECT{0, 0, 1000, 600});
    // Every front pane asked once for its window; the hidden tab 2 did not.
    std::vector<UINT> asked;
    for (const auto& n : site.notes)
        if (n.code == DPN_SHOWWINDOW)
            asked.push_back(n.pane);
    // The notes reach back to SetUp, so a request made while arranging the panes would be counted
    // too; six panes in five groups give five.
    EXPECT_EQ(asked.size(), 5u);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), 2u), 0);
    EXPECT_EQ(p1->GetChild(), &child);
    site.notes.clear();
    m.RecalcLayout(RECT{0, 0, 1000, 600});
    EXPECT_TRUE(site.notes.empty()); // windows attached: nothing more to ask

    m.ShowPane(p2);
    EXPECT_TRUE(p2->IsFront());
    EXPECT_EQ(p2->GetChild(), &child);
    m.ShowPane(p4);
    // Nothing is active before 2 is shown, so the first switch reports no loss and the second
    // reports one, for 2.
    EXPECT_EQ(site.Actions(DockingActionActivated), (std::vector<int>{2, 4}));
    EXPECT_EQ(site.Actions(DockingActionDeactivated), (std::vector<int>{2}));
    EXPECT_EQ(m.GetActivePane(), p4);
}

TEST_F(DockingTest, CloseAsksTheSiteAndShowReturnsThePaneToItsGroup) {
    Arrange();
    site.refuseClose = true;
    EXPECT_FALSE(m.ClosePane(p2));
    EXPECT_FALSE(p2->IsClosed());
    site.refuseClose = false;
    EXPECT_TRUE(m.ClosePane(p2));
    EXPECT_TRUE(p2->IsClosed());
    EXPECT_EQ(p2->GetState(), DockingState::Closed);
    EXPECT_FALSE(p1->IsTabbed());
    EXPECT_EQ(m.FindPane(2), p2); // still known
    m.ShowPane(p2);
    // Pane 1 kept the group alive, so 2 can return to the group it left.
    EXPECT_EQ(p2->GetGroupId(), p1->GetGroupId());
    EXPECT_TRUE(p2->IsFront());

    // The last pane of a group closes: the group leaves the arrangement and the centre grows;
    // showing it again docks it on its old side.
    m.ClosePane(p4);
    EXPECT_EQ(m.RecalcLayout(RECT{0, 0, 1000, 600}).right, 1000);
    m.ShowPane(p4);
    EXPECT_EQ(m.RecalcLayout(RECT{0, 0, 1000, 600}).right, 750);
    // The refused close of 2 is absent: the action is reported for closes that went through.
    EXPECT_EQ(site.Actions(DockingActionClosed), (std::vector<int>{2, 4}));
}

TEST_F(DockingTest, AutoHideRespectsTheOptionAndSlidesOut) {
    Arrange();
    p1->SetOptions(DockingPaneNoAutoHide);
    EXPECT_FALSE(m.SetAutoHide(p2, true)); // 1 shares the group
    EXPECT_EQ(p2->GetState(), DockingState::Docked);
    EXPECT_TRUE(m.SetAutoHide(p4, true));
    EXPECT_EQ(p4->GetState(), DockingState::AutoHide);
    EXPECT_EQ(m.GetAutoHideSide(p4), DockSide::Right);
    EXPECT_EQ(m.RecalcLayout(RECT{0, 0, 1000, 600}).right, 1000);
    EXPECT_EQ(p4->GetRect(), RECT{}); // in its strip
    m.ShowPane(p4);
    EXPECT_EQ(m.GetSlidOutPane(), p4);
    // The slid-out pane lies over the layout: it keeps its width of 250 but takes the full height
    // of the last layout rectangle, across the bottom groups as well.
    EXPECT_EQ(p4->GetRect(), (RECT{750, 0, 1000, 600}));
    EXPECT_EQ(site.Actions(DockingActionSlidOut), (std::vector<int>{4}));
    EXPECT_TRUE(m.SetAutoHide(p4, false));
    EXPECT_EQ(m.GetSlidOutPane(), nullptr);
    EXPECT_EQ(m.RecalcLayout(RECT{0, 0, 1000, 600}).right, 750);
    // A group hides against the edge it lay along, whatever it was docked against: 3 (right of
    // 1) on the left, 6 (above 5) at the bottom.
    m.RecalcLayout(RECT{0, 0, 1000, 600});
    // Both edges follow from the layout just made. Pane 3 is 120 wide and 350 high with its centre
    // at x 260 of 1000, hence left; 6 is wider than high with its centre at y 400 of 600, hence
    // bottom.
    EXPECT_TRUE(m.SetAutoHide(p3, true));
    EXPECT_EQ(m.GetAutoHideSide(p3), DockSide::Left);
    EXPECT_TRUE(m.SetAutoHide(p6, true));
    EXPECT_EQ(m.GetAutoHideSide(p6), DockSide::Bottom);
}

TEST_F(DockingTest, FloatingAndDockingBack) {
    Arrange();
    m.FloatPane(p3, RECT{100, 100, 300, 400});
    EXPECT_EQ(p3->GetState(), DockingState::Floating);
    EXPECT_EQ(m.RecalcLayout(RECT{0, 0, 1000, 600}).left, 200);
    m.MoveFloatingFrame(p3, RECT{10, 10, 210, 310});
    EXPECT_EQ(m.GetFloatingFrame(p3), (RECT{10, 10, 210, 310}));
    EXPECT_EQ(p3->GetRect(), (RECT{10, 10, 210, 310}));
    m.DockPane(p3, DockSide::Right, p1);
    EXPECT_EQ(p3->GetState(), DockingState::Docked);
    EXPECT_EQ(m.RecalcLayout(RECT{0, 0, 1000, 600}).left, 320);
    // Destroying a pane forgets it.
    m.DestroyPane(p3);
    EXPECT_EQ(m.FindPane(3), nullptr);
    EXPECT_EQ(m.RecalcLayout(RECT{0, 0, 1000, 600}).left, 200);
}

TEST_F(DockingTest, LayoutsRoundTripThroughXml) {
    Arrange();
    p1->SetTitle("Projects & <more>");
    p5->SetOptions(DockingPaneNoCaption);
    p6->SetMinTrackSize(SIZE{720, 158});
    m.FloatPane(p4, RECT{5, 6, 7, 8});
    m.ClosePane(p3);
    m.ShowPane(p2);
    const RECT before = m.RecalcLayout(RECT{0, 0, 1000, 600});
    DockingLayout saved;
    m.GetLayout(saved);
    DockingLayout loaded;
    ASSERT_TRUE(loaded.FromXml(saved.ToXml()));
    EXPECT_EQ(loaded.ToXml(), saved.ToXml());

    DockingPaneManager other;
    other.SetLayout(loaded);
    EXPECT_EQ(other.RecalcLayout(RECT{0, 0, 1000, 600}), before);
    EXPECT_EQ(other.FindPane(1)->GetTitle(), "Projects & <more>");
    EXPECT_EQ(other.FindPane(5)->GetOptions(), DockingPaneNoCaption);
    EXPECT_EQ(other.FindPane(6)->GetMinTrackSize(), (SIZE{720, 158}));
    EXPECT_EQ(other.FindPane(4)->GetState(), DockingState::Floating);
    EXPECT_TRUE(other.FindPane(3)->IsClosed());
    EXPECT_TRUE(other.FindPane(2)->IsFront());
    EXPECT_EQ(before.left, 180); // the group is as wide as its front pane, 2
    // 3's group went away with it: it comes back against the frame on the side it had.
    other.ShowPane(other.FindPane(3));
    // Pane 3 last stood to the right of 1, so Right is the side it remembers; with 4 floating it
    // has that edge to itself and takes its 120 from the centre.
    EXPECT_EQ(other.RecalcLayout(RECT{0, 0, 1000, 600}).Width(), before.Width() - 120);
    EXPECT_EQ(other.FindPane(3)->GetRect().right, 1000);

    // Windows survive a layout applied over the same panes.
    Wnd child;
    p1->Attach(&child);
    m.SetLayout(loaded);
    // SetLayout replaces the panes, so 1 is looked up afresh instead of through p1.
    EXPECT_EQ(m.FindPane(1)->GetChild(), &child);
}

TEST(DockingLayout, RefusesBrokenText) {
    const std::string good = R"(<DockingLayout>
  <Pane id="1" group="1"/><Group id="1" state="docked" front="1"><Tab id="1"/></Group>
  <Arrangement><Split side="left"><DockedGroup id="1"/><Client/></Split></Arrangement></DockingLayout>)";
    DockingLayout layout;
    ASSERT_TRUE(layout.FromXml(good));
    EXPECT_EQ(layout.panes.size(), 1u);

    std::string deep = "<DockingLayout><Arrangement>";
    for (int i = 0; i < 100; ++i)
        deep += "<Split side=\"left\"><Client/>";
    deep += "<Client/>";
    for (int i = 0; i < 100; ++i)
        deep += "</Split>";
    deep += "</Arrangement></DockingLayout>";

    // The cases about the tab list use a floating group, which needs no place in the tree, so its
    // absence there is not what gets them refused. In the last case the padding alone has
    // kMaxXmlBytes characters, and the tags push the text over the limit.
    const struct {
        const char* name;
        std::string xml;
    } cases[] = {
        {"not xml", "<DockingLayout><Pane"},
        {"other root", "<Layout/>"},
        {"no arrangement", "<DockingLayout/>"},
        {"two centres",
         R"(<DockingLayout><Arrangement><Split side="left"><Client/><Client/></Split></Arrangement></DockingLayout>)"},
        {"unknown group in tree",
         R"(<DockingLayout><Arrangement><Split side="left"><DockedGroup id="4"/><Client/></Split></Arrangement></DockingLayout>)"},
        {"docked group missing from tree",
         R"(<DockingLayout><Pane id="1" group="1"/><Group id="1" state="docked" front="1"><Tab id="1"/></Group><Arrangement><Client/></Arrangement></DockingLayout>)"},
        {"pane in a group that does not list it",
         R"(<DockingLayout><Pane id="1" group="1"/><Pane id="2" group="1"/><Group id="1" state="floating" front="1"><Tab id="1"/></Group><Arrangement><Client/></Arrangement></DockingLayout>)"},
        {"front not a tab",
         R"(<DockingLayout><Pane id="1" group="1"/><Group id="1" state="floating" front="2"><Tab id="1"/></Group><Arrangement><Client/></Arrangement></DockingLayout>)"},
        {"repeated pane",
         R"(<DockingLayout><Pane id="1"/><Pane id="1"/><Arrangement><Client/></Arrangement></DockingLayout>)"},
        {"bad side",
         R"(<DockingLayout><Arrangement><Split side="up"><Client/><Client/></Split></Arrangement></DockingLayout>)"},
        {"too deep", deep},
        {"too big",
         "<DockingLayout>" + std::string(DockingLayout::kMaxXmlBytes, ' ') + "</DockingLayout>"},
    };
    // The same object is reused and still holds the good layout; a reader that filled it before
    // finding the fault would change the pane count.
    for (const auto& c : cases) {
        EXPECT_FALSE(layout.FromXml(c.xml)) << c.name;
        EXPECT_EQ(layout.panes.size(), 1u) << c.name; // left as it was
    }
}

} // namespace
} // namespace wk
