// The timeline manager's layout and view controls on the headless backend: the bar strips taking
// the top rows with the children moved below them, the zoom slider following and setting the
// view, the object whose views apply while the scene plays, and the "Multicam" tab.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "model/container/ObjectsContainer.h"
#include "platform/window/core/CommandBars.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/scene/SceneToolbars.h"
#include "ui/timeline/TimeLineManager.h"

namespace {

using namespace qc::timeline;
using wk::test::Harness;
using namespace wk;

class ScenePort : public ISceneWindowPort {
public:
    bool playing = false, building = false;
    bool IsPlaying() const override { return playing; }
    bool IsBuilding() const override { return building; }
};

class MainPort : public IMainWindowPort {
public:
    bool hasTab = true, tabVisible = false;
    std::vector<std::string> calls;
    int commandBarUpdates = 0;
    bool HasMulticamTab() const override { return hasTab; }
    bool IsMulticamTabVisible() const override { return tabVisible; }
    void ShowMulticamTab(bool show) override {
        tabVisible = show;
        calls.push_back(show ? "show" : "hide");
    }
    void SelectEditorTab() override { calls.push_back("editor"); }
    void RecheckMulticamPane() override { calls.push_back("pane"); }
    void UpdateCommandBars() override { ++commandBarUpdates; }
};

constexpr const char* kTwoClips = R"({"frameRate": 25, "width": 320, "height": 240,
    "frames": 100, "layers": [
    {"title": "Layer 1", "objects": [{"id": "a", "title": "a", "start": 0, "duration": 100}]},
    {"title": "Layer 2", "objects": [{"id": "b", "title": "b", "start": 20, "duration": 60}]}]})";

class TimeLineLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        RegisterFixtureKinds();
        qc::settings::GetAppParams().TimelineLayerOrder = 1;
        std::string error;
        auto built = BuildSceneFixture(kTwoClips, {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1400, 600},
                                    nullptr, 0));
        tl = std::make_unique<CTimeLineManager>(true);
        tl->SetModelSource([this] {
            TimelineModel m;
            m.project = fixture.project.Get();
            m.scene = fixture.scene;
            return m;
        });
        tl->SetScenePort(&scene);
        tl->SetMainPort(&main);
        ASSERT_TRUE(tl->CreateManager(&parent));
        Resize(1300, 400);
        tl->RebuildTimeline();
        h.Pump();
    }
    void TearDown() override {
        if (tl && tl->GetSafeHwnd())
            tl->DestroyWindow();
        tl.reset();
        ProgramMulticamState() = {};
    }
    void Resize(int width, int height) {
        tl->MoveWindow(RECT{0, 0, width, height}, TRUE);
        h.Pump();
    }
    RECT Child(UINT id) { return tl->GetDlgItem(id)->GetRectInParent(); }
    RECT Client() {
        RECT c{};
        tl->GetClientRect(&c);
        return c;
    }
    CObjectsContainer* Container() { return fixture.scene->GetContainer(); }
    CMyTrackControl& Track() { return tl->GetTrackControl(); }
    BarControl* Slider() { return tl->GetCommandBars()->FindControl(kZoomSliderId); }
    void MoveSlider(int pos) {
        Slider()->SetPos(pos);
        qc::ui::NMBARSCROLL scroll{{0, kZoomSliderId, qc::ui::kSliderScrollNotify}, 5};
        tl->SendMessage(WM_NOTIFY, kZoomSliderId, reinterpret_cast<LPARAM>(&scroll));
    }

    Harness h;
    Wnd parent;
    SceneFixture fixture;
    ScenePort scene;
    MainPort main;
    std::unique_ptr<CTimeLineManager> tl;
};

// The bars take as many rows as the width needs; the tabs start below them, the scroll bar stays
// at the bottom and the tracks fill what is between, however often the width changes.
TEST_F(TimeLineLayoutTest, BarRowsPushTheChildrenDownAndGiveTheRoomBack) {
    ASSERT_EQ(tl->GetTimelineBarsKind(), 0);
    const int row = qc::ui::CSceneToolBarWnd::Thickness();
    struct Case {
        int width;
        int minRows, maxRows;
    } cases[] = {{1300, 1, 1}, {260, 2, 6}, {1300, 1, 1}, {700, 1, 3}, {1300, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Resize(c.width, 400);
        const int top = tl->GetBarBorders().top;
        EXPECT_EQ(top % row, 0);
        EXPECT_GE(top / row, c.minRows);
        EXPECT_LE(top / row, c.maxRows);
        const RECT tabs = Child(kLevelTabsId), track = Child(kTrackControlId),
                   bar = Child(kScrollBarId), client = Client();
        EXPECT_EQ(tabs.top, top);
        EXPECT_EQ(track.top, tabs.bottom);
        EXPECT_EQ(track.bottom, bar.top);
        EXPECT_EQ(bar.bottom, client.bottom);
        // The right strip keeps its width: the level meter sits beside the tracks, the expand
        // button between them.
        EXPECT_EQ(tabs.right, track.right);
        EXPECT_GE(Child(kVolumeBarsId).top, top);
        EXPECT_EQ(Child(kVolumeExpandId).left, track.right);
    }
    auto* expand = dynamic_cast<qc::ui::CXTPButtonEx*>(tl->GetDlgItem(kVolumeExpandId));
    ASSERT_NE(expand, nullptr);
    EXPECT_TRUE(expand->GetIcon());
    // The narrow width really wraps: more than one row.
    Resize(260, 400);
    EXPECT_GT(tl->GetBarBorders().top, row);
}

// A hidden bar gives its room back; nothing moves while the window is empty.
TEST_F(TimeLineLayoutTest, HiddenBarsTakeNoRoomAndAnEmptyClientChangesNothing) {
    Resize(700, 400);
    const int before = tl->GetBarBorders().top;
    CommandBars* bars = tl->GetCommandBars();
    for (int i = 0; i < bars->GetCount(); ++i)
        bars->GetAt(i)->SetVisible(false);
    tl->RepositionControls();
    EXPECT_EQ(tl->GetBarBorders().top, 0);
    EXPECT_EQ(Child(kLevelTabsId).top, 0);
    for (int i = 0; i < bars->GetCount(); ++i)
        bars->GetAt(i)->SetVisible(true);
    tl->RepositionControls();
    EXPECT_EQ(tl->GetBarBorders().top, before);
    tl->MoveWindow(RECT{0, 0, 0, 0}, TRUE);
    h.Pump();
    EXPECT_EQ(tl->GetBarBorders().top, before);
}

TEST(ZoomSliderPositionTest, TellsHowMuchOfTheRangeTheViewLeavesOut) {
    struct Case {
        int lo, hi, start, end, pos;
    } cases[] = {
        {0, 1000, 0, 1000, 0}, {0, 1000, 0, 500, 500}, {0, 1000, 250, 500, 750},
        {-10, 90, 0, 50, 500}, {5, 5, 5, 5, 0},        {0, 3, 0, 1, 667},
        {0, 1000, 0, 0, 1000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ZoomSliderPosition(c.lo, c.hi, c.start, c.end), c.pos)
            << c.lo << ".." << c.hi << " [" << c.start << "," << c.end << "]";
}

// The slider follows every view change; moved, it zooms about a shown cursor and the view is
// remembered; while a project is built it does nothing.
TEST_F(TimeLineLayoutTest, ZoomSliderFollowsTheViewAndZoomsAboutTheCursor) {
    ASSERT_NE(Slider(), nullptr);
    const int lo = Track().GetTimeLineMin(), hi = Track().GetTimeLineMax();
    tl->SetViewPort(lo, hi, true, true);
    EXPECT_EQ(Slider()->GetPos(), 0);
    tl->SetViewPort(lo, lo + (hi - lo) / 2, true, true);
    EXPECT_EQ(Slider()->GetPos(), ZoomSliderPosition(lo, hi, lo, lo + (hi - lo) / 2));

    tl->SetViewPort(lo, hi, true, true);
    tl->SetCursorTime(40, false);
    const int before = Track().PositionToTrack(40);
    MoveSlider(750);
    const int width = int(Track().GetViewPortMax()) - int(Track().GetViewPortMin());
    EXPECT_EQ(width, (hi - lo) * 250 / 1000);
    // The cursor keeps its place on screen within a frame's width.
    const int frame = Track().PositionToTrack(41) - Track().PositionToTrack(40);
    EXPECT_NEAR(Track().PositionToTrack(40), before, frame + 1);
    EXPECT_TRUE(tl->GetWindowView().zoomed);
    EXPECT_EQ(tl->GetWindowView().end - tl->GetWindowView().start, width);
    // The slider shows the view it made.
    EXPECT_EQ(Slider()->GetPos(), ZoomSliderPosition(lo, hi, int(Track().GetViewPortMin()),
                                                     int(Track().GetViewPortMax())));

    scene.building = true;
    const double v0 = Track().GetViewPortMin(), v1 = Track().GetViewPortMax();
    MoveSlider(0);
    EXPECT_EQ(Track().GetViewPortMin(), v0);
    EXPECT_EQ(Track().GetViewPortMax(), v1);
}

// While the scene plays, the object that was open when playing began (the container keeps its
// id) is the one whose views apply; playback that keeps the object open goes on with it.
TEST_F(TimeLineLayoutTest, EditedObjectWhilePlayingIsTheRememberedOne) {
    CBaseObject* b = fixture.objects.at("b");
    CObjectsContainer* c = Container();
    c->SetActiveObject(b, false, false);
    EXPECT_EQ(tl->GetEditedObject(), b);
    // Play mode put the object away and remembered its id.
    c->SetRememberedObjectId(b->GetObjectId());
    c->SetActiveObject(nullptr, false, false);
    EXPECT_EQ(tl->GetEditedObject(), nullptr);
    scene.playing = true;
    EXPECT_EQ(tl->GetEditedObject(), b);
    // The view remembered while playing goes to that object.
    tl->SetViewPort(0, 30, true, true);
    EXPECT_EQ(tl->LevelView(b->GetObjectId()).end, 30);
    // An id of no object: none.
    c->SetRememberedObjectId(987654);
    EXPECT_EQ(tl->GetEditedObject(), nullptr);
    // Nothing remembered: the open object, if any.
    c->SetRememberedObjectId(-1);
    c->SetActiveObject(b, false, false);
    EXPECT_EQ(tl->GetEditedObject(), b);
    scene.playing = false;
    c->SetActiveObject(nullptr, false, false);
    EXPECT_EQ(tl->GetEditedObject(), nullptr);
}

// The "Multicam" tab follows the opened level; the program-wide state keeps the answer and the
// camera, and the pane looks again every time.
TEST_F(TimeLineLayoutTest, MulticamTabFollowsTheOpenedLevel) {
    bool uses = false;
    int camera = 2;
    tl->SetMulticamQueries([&] { return uses; }, [&](std::optional<int>) { return camera; });
    struct Case {
        bool hasTab, visible, uses;
        std::vector<std::string> calls;
        bool on;
        bool tabAfter;
    } cases[] = {
        {true, true, false, {"editor", "hide", "pane"}, false, false},
        {true, false, true, {"show", "pane"}, true, true},
        {true, true, true, {"show", "pane"}, true, true},
        {true, false, false, {"hide", "pane"}, false, false},
        {false, false, true, {"pane"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.hasTab) + std::to_string(c.visible) + std::to_string(c.uses));
        ProgramMulticamState() = {};
        main.hasTab = c.hasTab;
        main.tabVisible = c.visible;
        main.calls.clear();
        uses = c.uses;
        tl->UpdateMulticamTab();
        EXPECT_EQ(main.calls, c.calls);
        EXPECT_EQ(ProgramMulticamState().on, c.on);
        EXPECT_EQ(ProgramMulticamState().camera, c.on ? 2 : -1);
        EXPECT_EQ(main.tabVisible, c.tabAfter);
    }
}

// While multicam is on, the camera at each playback position is followed and the command bars
// refresh only when it changes.
TEST_F(TimeLineLayoutTest, PlaybackPositionFollowsTheMulticamCamera) {
    std::vector<std::optional<int>> asked;
    int camera = 1;
    tl->SetMulticamQueries([] { return true; },
                           [&](std::optional<int> t) {
                               asked.push_back(t);
                               return camera;
                           });
    tl->UpdateMulticamTab();
    ASSERT_TRUE(ProgramMulticamState().on);
    main.commandBarUpdates = 0;
    tl->UpdatePlaybackPosition(true, 30, false);
    EXPECT_EQ(main.commandBarUpdates, 0);
    camera = 3;
    tl->UpdatePlaybackPosition(true, 45, false);
    EXPECT_EQ(main.commandBarUpdates, 1);
    EXPECT_EQ(ProgramMulticamState().camera, 3);
    EXPECT_EQ(asked.back(), std::optional<int>(45));
    // Off: no look-up at all.
    ProgramMulticamState().on = false;
    const std::size_t n = asked.size();
    camera = 0;
    tl->UpdatePlaybackPosition(true, 50, false);
    EXPECT_EQ(asked.size(), n);
    EXPECT_EQ(main.commandBarUpdates, 1);
}

} // namespace
