/*
 * Checks the editor's pane arrangement in two ways: the size, title and frame functions are called
 * directly with tables of numbers, and the pane life cycle runs on a docking manager over headless
 * windows. The fixture joins the parts: the manager sends its notifications to a page window,
 * which passes them to the panes object, and that object reports back through host callbacks that
 * count, log or store in fixture members. The tests then read group membership, pane states and
 * rectangles from the manager. A string in the fixture plays the saved arrangement, so a test can
 * fill, damage or inspect it.
 */
#include "ui/editor/EditorPanes.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {
namespace {

using wk::DockingState;

// The 2560 × 1440 row shows the growth with the screen: side 266 is 200 × 2560 / 1920 cut to a
// whole number, and bottom 264 × 1440 / 1080 is 352. A screen of 0 × 0 gives the same sizes as
// 1366 × 768, narrow included, so an unknown screen still gets usable panes.
TEST(EditorPaneSizes, FollowTheScreen) {
    const struct {
        int w, h, dpi;
        EditorPaneSizes want;
    } cases[] = {
        {1920, 1080, 96, {200, 250, 400, 1212, 381, 264, 0, 500, false}},
        {2560, 1440, 96, {266, 333, 533, 1610, 427, 352, 0, 583, false}},
        {1366, 768, 96, {200, 250, 400, 1212, 151, 240, 0, 250, true}},
        {0, 0, 96, {200, 250, 400, 1212, 151, 240, 0, 250, true}},
        // 3840 × 2160 at 192 DPI is 1920 × 1080 in 96-DPI units.
        {3840, 2160, 192, {200, 250, 400, 1212, 381, 264, 0, 500, false}},
    };
    for (const auto& c : cases) {
        // The client height goes in as pixels and is scaled with the DPI, so every row means 1000
        // units: 1000 pixels at 96 DPI, 2000 at 192.
        const EditorPaneSizes s = ComputeEditorPaneSizes(c.w, c.h, c.dpi, c.dpi, 1000 * c.dpi / 96);
        SCOPED_TRACE(c.w);
        EXPECT_EQ(s.side, c.want.side);
        EXPECT_EQ(s.properties, c.want.properties);
        EXPECT_EQ(s.sources, c.want.sources);
        EXPECT_EQ(s.grading, c.want.grading);
        EXPECT_EQ(s.preview, c.want.preview);
        EXPECT_EQ(s.bottom, c.want.bottom);
        // The side height is what the bottom row leaves of the page, 1000 - 264 = 736 in the first
        // row. The table's 0 in that column is a filler and is not compared.
        EXPECT_EQ(s.sideHeight, 1000 - c.want.bottom);
        EXPECT_EQ(s.scopes, c.want.scopes);
        EXPECT_EQ(s.narrow, c.want.narrow);
    }
}

// The fallback title is used in three situations: no string at all, a string without a line break,
// and a line break with nothing after it. Id 109 lies just below the first pane and has no
// command, which is reported as 0.
TEST(EditorPaneTitles, SecondLineOrFallback) {
    EXPECT_EQ(EditorPaneTitle(110, "View / hide projects explorer window\nProjects"), "Projects");
    EXPECT_EQ(EditorPaneTitle(117, std::nullopt), "Histograms window");
    EXPECT_EQ(EditorPaneTitle(112, "no second line"), "Properties window");
    EXPECT_EQ(EditorPaneTitle(121, "trailing\n"), "Template preview window");
    EXPECT_EQ(EditorPaneCommand(117), 22134u);
    EXPECT_EQ(EditorPaneCommand(109), 0u);
}

// The second frame is 400 × 300 and passes the right edge by 280 and the bottom by 160, so it
// moves to 1520, 740. The last one is 2200 wide: the right edge first pulls its left to -280, then
// the left edge wins and puts it at 0, with 280 still hanging over on the right. The size is the
// same before and after in each row.
TEST(KeepFrameOnWorkArea, ShiftsBackInside) {
    const RECT area{0, 0, 1920, 1040};
    const struct {
        RECT in, want;
    } cases[] = {
        {{100, 100, 500, 400}, {100, 100, 500, 400}},       // inside
        {{1800, 900, 2200, 1200}, {1520, 740, 1920, 1040}}, // past right and bottom
        {{-50, -20, 250, 280}, {0, 0, 300, 300}},           // past left and top
        {{-100, 10, 2100, 210}, {0, 10, 2200, 210}},        // wider: left edges meet
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeepFrameOnWorkArea(c.in, area), c.want);
}

class Page : public wk::Wnd {
public:
    // Must be set before the page starts to get docking notifications, since the handler uses it
    // unchecked.
    EditorPanes* panes = nullptr;

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnNotify(WPARAM w, LPARAM l) { return panes->OnDockingPaneNotify(w, l); }
};
WK_BEGIN_MESSAGE_MAP(Page, wk::Wnd)
WK_ON_MESSAGE(wk::WM_DOCKINGPANE_NOTIFY, OnNotify)
WK_END_MESSAGE_MAP()

class EditorPanesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.CreateEx(0, "Page", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 1920, 900}, nullptr, 0));
        page.panes = &panes;
        manager.InstallDockingPanes(&page);
        auto& host = panes.GetHost();
        // Only the projects pane has a string here; the others get no text and so show their
        // fallback titles.
        host.loadString = [](UINT id) -> std::optional<std::string> {
            if (id == ID_VIEW_VIEWPROJECTS)
                return "View / hide projects explorer window\nProjects explorer";
            return std::nullopt;
        };
        // Counting the reads lets a test tell an arrangement taken from memory from one taken from
        // the saved text.
        host.loadSaved = [this]() -> std::optional<std::string> {
            ++reads;
            return saved;
        };
        host.save = [this](const std::string& xml) { saved = xml; };
        host.log = [this](const std::string& line) { logs.push_back(line); };
        host.workArea = [](RECT) { return RECT{0, 0, 1920, 1040}; };
        // One pane is enough to see the attaching; null for the others means there is nothing to
        // attach yet.
        host.paneWindow = [this](UINT id) { return id == 110 ? &tree : nullptr; };
        host.onAction = [this](UINT id, int action) { actions.push_back({id, action}); };
        host.postPanesChanged = [this] { ++posted; };
    }
    // The pane must exist, as the result of the lookup is used unchecked. The ids come back in the
    // manager's group order, which the tests compare too.
    std::vector<UINT> Group(UINT id) {
        std::vector<UINT> out;
        for (auto* p : manager.GetGroupPanes(manager.FindPane(id)->GetGroupId()))
            out.push_back(p->GetID());
        return out;
    }
    DockingState State(UINT id) { return manager.FindPane(id)->GetState(); }
    RECT Rect(UINT id) { return manager.FindPane(id)->GetRect(); }

    // Declaration order matters: the harness is built first and goes last, around the windows, and
    // the panes object follows the manager whose reference it holds.
    wk::test::Harness h;
    Page page;
    wk::Wnd tree;
    wk::DockingPaneManager manager;
    EditorPanes panes{manager};
    std::optional<std::string> saved;
    int reads = 0, posted = 0;
    std::vector<std::string> logs;
    std::vector<std::pair<UINT, int>> actions;
};

// With nothing saved and no arrangement in memory, creation falls through to the default, sized
// for the host's preset 1920 × 1080 screen at 96 DPI.
TEST_F(EditorPanesTest, DefaultArrangementOnAFullHdScreen) {
    panes.CreatePanes(RECT{0, 0, 1920, 900});
    EXPECT_EQ(Group(110), (std::vector<UINT>{110, 111, 116}));
    EXPECT_TRUE(manager.FindPane(110)->IsFront());
    EXPECT_EQ(Group(112), (std::vector<UINT>{112, 113}));
    EXPECT_EQ(Group(117), (std::vector<UINT>{117, 120}));
    EXPECT_EQ(Group(114), (std::vector<UINT>{114, 118}));
    EXPECT_TRUE(manager.FindPane(112)->IsFront());
    EXPECT_TRUE(manager.FindPane(117)->IsFront());
    EXPECT_TRUE(manager.FindPane(114)->IsFront());
    EXPECT_TRUE(manager.FindPane(119)->IsClosed());
    EXPECT_TRUE(manager.FindPane(121)->IsClosed());
    EXPECT_EQ(manager.FindPane(110)->GetTitle(), "Projects explorer");
    EXPECT_EQ(manager.FindPane(117)->GetTitle(), "Histograms window");
    EXPECT_EQ(manager.FindPane(110)->GetChild(), &tree);
    for (UINT id : {114u, 118u, 120u})
        EXPECT_TRUE(manager.FindPane(id)->GetOptions() & wk::DockingPaneNoCaption) << id;
    EXPECT_FALSE(manager.FindPane(117)->GetOptions() & wk::DockingPaneNoCaption);
    // The scopes pane refuses auto-hide, so its column stays in place.
    EXPECT_FALSE(manager.SetAutoHide(manager.FindPane(117), true));
    EXPECT_EQ(manager.FindPane(118)->GetMinTrackSize(), (SIZE{720, 158}));
    EXPECT_EQ(manager.FindPane(121)->GetMinTrackSize(), (SIZE{151, 151}));
    EXPECT_EQ(manager.GetActivePane(), manager.FindPane(117));

    // The left column is 200 wide; the right column (scopes, 500 wide) runs the page's full
    // height with the properties group and 115 side by side above 117; the bottom row (264
    // high) ends at the right column.
    const RECT free = manager.GetClientRect();
    EXPECT_EQ(Rect(110).right, 200);
    EXPECT_EQ(Rect(117).left, 1920 - 500);
    EXPECT_EQ(Rect(117).bottom, 900);
    // In numbers: 900 - 264 = 636 for the top and 1920 - 500 = 1420 for the right edge. The scene
    // area checked last is bounded by the same two values.
    EXPECT_EQ(Rect(114), (RECT{0, 900 - 264, 1920 - 500, 900}));
    EXPECT_EQ(Rect(115).bottom, Rect(117).top);
    EXPECT_EQ(Rect(112).right, Rect(115).left);
    EXPECT_EQ(Rect(112).left, Rect(117).left);
    EXPECT_EQ(free, (RECT{200, 0, 1920 - 500, 900 - 264}));
}

// On a narrow screen pane 115 becomes a tab behind 112 and 113 instead of taking a place beside
// them. The sizes are those of the 1366 row in the size table.
TEST_F(EditorPanesTest, NarrowScreenPutsBasicEffectsWithTheProperties) {
    panes.GetHost().screenW = 1366;
    panes.GetHost().screenH = 768;
    panes.CreatePanes(RECT{0, 0, 1366, 600});
    EXPECT_EQ(Group(112), (std::vector<UINT>{112, 113, 115}));
    EXPECT_EQ(panes.GetSizes().bottom, 240);
    EXPECT_EQ(panes.GetSizes().scopes, 250);
}

TEST_F(EditorPanesTest, ArrangementSurvivesInMemoryAndThroughTheSavedText) {
    panes.CreatePanes(RECT{0, 0, 1920, 900});
    EXPECT_EQ(reads, 1);
    manager.ShowPane(manager.FindPane(111));
    // Placed past the work area on purpose. The frame is 400 × 300 and ends at 2200, 1250, so the
    // next creation moves it 280 left and 210 up.
    manager.FloatPane(manager.FindPane(113), RECT{1800, 950, 2200, 1250});
    panes.DestroyPanes(true, false);
    EXPECT_FALSE(panes.Exist());
    EXPECT_NE(manager.FindPane(119), nullptr); // the sources pane stays
    panes.CreatePanes(RECT{0, 0, 1920, 900});
    EXPECT_EQ(reads, 1); // from memory
    EXPECT_TRUE(manager.FindPane(111)->IsFront());
    EXPECT_EQ(State(113), DockingState::Floating);
    // Brought back onto the work area, size kept.
    EXPECT_EQ(manager.GetFloatingFrame(manager.FindPane(113)), (RECT{1520, 740, 1920, 1040}));
    EXPECT_TRUE(manager.FindPane(119)->IsClosed());

    panes.DestroyPanes(true, true);
    ASSERT_TRUE(saved);
    wk::DockingLayout check;
    EXPECT_TRUE(check.FromXml(*saved));
    panes.DeleteLayout();

    wk::DockingPaneManager second;
    EditorPanes again(second);
    // The copied callbacks still point at this fixture, so the second manager's panes read the
    // same saved text and raise the same read counter. Having no arrangement in memory, they must
    // read it.
    again.GetHost() = panes.GetHost();
    again.CreatePanes(RECT{0, 0, 1920, 900});
    EXPECT_EQ(reads, 2);
    EXPECT_TRUE(second.FindPane(111)->IsFront());
    EXPECT_EQ(second.FindPane(113)->GetState(), DockingState::Floating);
}

// Panes that an older arrangement does not hold are added on creation: 120 behind 117, and 121
// closed. Ids that are not the editor's are dropped.
TEST_F(EditorPanesTest, SavedArrangementWithoutTheKeyEditorGainsIt) {
    panes.CreatePanes(RECT{0, 0, 1920, 900});
    // If 120 were not in front here, the check further down that 117 leads the group could pass
    // without creation having to settle which tab is in front.
    manager.ShowPane(manager.FindPane(120)); // 120 in front before it goes
    manager.DestroyPane(manager.FindPane(120));
    manager.DestroyPane(manager.FindPane(121));
    wk::DockingLayout older;
    manager.GetLayout(older);
    // A pane that is not the editor's, from a damaged file.
    older.panes.push_back({});
    older.panes.back().id = 4711;
    saved = older.ToXml();
    // Both steps are needed to reach the saved text: creation does nothing while the panes exist,
    // and an arrangement in memory would be used before the saved one.
    manager.DestroyAll();
    panes.DeleteLayout();

    panes.CreatePanes(RECT{0, 0, 1920, 900});
    EXPECT_EQ(Group(117), (std::vector<UINT>{117, 120}));
    EXPECT_TRUE(manager.FindPane(117)->IsFront());
    EXPECT_TRUE(manager.FindPane(121)->IsClosed());
    EXPECT_EQ(manager.FindPane(4711), nullptr);
}

TEST_F(EditorPanesTest, UnreadableSavedArrangementGivesTheDefault) {
    saved = "<DockingLayout><Pane";
    panes.CreatePanes(RECT{0, 0, 1920, 900});
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(Group(110), (std::vector<UINT>{110, 111, 116}));
    // After the failed read the in-memory arrangement exists but is empty, which is different from
    // the null before the first creation.
    EXPECT_TRUE(panes.GetLayout() && panes.GetLayout()->IsEmpty());
}

TEST_F(EditorPanesTest, Notifications) {
    panes.CreatePanes(RECT{0, 0, 1920, 900});
    // A pane outside the editor's ids gets nothing.
    wk::DockingPane* other = manager.CreatePane(125, RECT{0, 0, 10, 10}, wk::DockSide::Left);
    // The notification is passed in directly, as the manager would send it. The answer 0 and the
    // missing child show that the id is checked before any window is attached.
    EXPECT_EQ(panes.OnDockingPaneNotify(wk::DPN_SHOWWINDOW, reinterpret_cast<LPARAM>(other)), 0);
    EXPECT_EQ(other->GetChild(), nullptr);

    wk::DockingPane* props = manager.FindPane(112);
    ASSERT_TRUE(manager.SetAutoHide(props, true));
    // Reset so that the count covers just the close that follows.
    posted = 0;
    EXPECT_TRUE(manager.ClosePane(props));
    EXPECT_EQ(panes.GetClosedAutoHidden(112), 1);
    EXPECT_EQ(posted, 1);
    manager.ShowPane(props);
    ASSERT_TRUE(manager.SetAutoHide(props, false));
    EXPECT_TRUE(manager.ClosePane(props));
    EXPECT_EQ(panes.GetClosedAutoHidden(112), 0);
    // The close notification is answered with 1, also for a pane that is closed already.
    EXPECT_EQ(panes.OnDockingPaneNotify(wk::DPN_CLOSEPANE, reinterpret_cast<LPARAM>(props)), 1);

    actions.clear();
    manager.ShowPane(props);
    manager.ShowPane(manager.FindPane(114));
    // Order matters as well as content: showing 114 first takes the activation from 112, then
    // gives it to 114.
    EXPECT_EQ(actions, (std::vector<std::pair<UINT, int>>{{112, wk::DockingActionActivated},
                                                          {112, wk::DockingActionDeactivated},
                                                          {114, wk::DockingActionActivated}}));
}

TEST_F(EditorPanesTest, PaneAndCaptionCommands) {
    // A known command still returns false while its pane does not exist, and its state is
    // disabled.
    EXPECT_FALSE(panes.OnPaneCommand(22095)); // no panes yet
    EXPECT_FALSE(panes.UpdatePaneCommand(22095, true, false).enabled);
    panes.CreatePanes(RECT{0, 0, 1920, 900});
    posted = 0;
    EXPECT_TRUE(panes.UpdatePaneCommand(22095, true, false).checked);
    EXPECT_TRUE(panes.OnPaneCommand(22095));
    EXPECT_TRUE(manager.FindPane(112)->IsClosed());
    EXPECT_FALSE(panes.UpdatePaneCommand(22095, true, false).checked);
    EXPECT_TRUE(panes.OnPaneCommand(22095));
    EXPECT_FALSE(manager.FindPane(112)->IsClosed());
    EXPECT_EQ(manager.GetActivePane(), manager.FindPane(112));
    EXPECT_EQ(posted, 3); // after each command, and once more for the close

    // Captions: the timeline starts without one.
    EXPECT_FALSE(panes.UpdatePaneCommand(22119, true, false).checked);
    EXPECT_TRUE(panes.OnPaneCommand(22119));
    EXPECT_TRUE(panes.UpdatePaneCommand(22119, true, false).checked);
    EXPECT_TRUE(panes.UpdatePaneCommand(22118, true, false).checked); // properties
    // Caption ids do not run parallel to pane ids: 22119 belongs to 114, but 22117 changes 113, so
    // the pane has to be looked up and not computed with a fixed offset.
    EXPECT_TRUE(panes.OnPaneCommand(22117));                          // resources
    EXPECT_TRUE(manager.FindPane(113)->GetOptions() & wk::DockingPaneNoCaption);

    // The sources pane starts closed; auto-hidden and slid in, it is shown rather than closed.
    EXPECT_TRUE(panes.OnPaneCommand(22138));
    wk::DockingPane* sources = manager.FindPane(119);
    EXPECT_FALSE(sources->IsClosed());
    ASSERT_TRUE(manager.SetAutoHide(sources, true));
    // Sliding in leaves the pane open but out of view. The same command therefore has three
    // results in a row here: it opens the closed pane, slides out the hidden one and closes the
    // visible one.
    manager.SlideIn();
    EXPECT_TRUE(panes.OnPaneCommand(22138));
    EXPECT_EQ(manager.GetSlidOutPane(), sources);
    EXPECT_TRUE(panes.OnPaneCommand(22138)); // slid out: closed, remembered as auto-hidden
    EXPECT_TRUE(sources->IsClosed());
    EXPECT_EQ(panes.GetClosedAutoHidden(119), 1);

    for (UINT id : {ID_VIEW_VIEWPROJECTS, ID_PROJECTS_CAPTION})
        EXPECT_FALSE(panes.UpdatePaneCommand(id, true, true).enabled) << id; // busy
    EXPECT_FALSE(panes.UpdatePaneCommand(22093, false, false).enabled);      // no project
    // All twelve panes exist by now, so this refusal comes from the id itself, unlike the one at
    // the start of the test.
    EXPECT_FALSE(panes.OnPaneCommand(22097));
}

} // namespace
} // namespace qc::ui
