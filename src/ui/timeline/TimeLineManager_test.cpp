// The timeline manager on the headless backend over real scenes built through the model, with
// recording fakes for the scene window, the main window and a key-editor page, on the harness's
// virtual clock.
#include "ui/timeline/TimeLineManager.h"
#include "ui/timeline/TimelineManagerPair.h"

#include <gtest/gtest.h>

#include <functional>

#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "SceneFixture.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/MarkerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "platform/registry/Profile.h"
#include "platform/win/Log.h"
#include "platform/window/core/ReportColumn.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timeline/TrackControlPaintManager.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackMarker.h"

namespace {

using namespace qc::timeline;
using wk::test::Harness;
using namespace wk;

// The level is kept as a plain int, so Count can compare it with the int it is given.
struct LogLine {
    int level;
    std::string function, text;
};

// Collects log output in memory so tests can count lines. The mutex guards lines inside Write and
// Count; tests that call lines.clear() do so directly, between steps.
class CaptureSink : public qc::log::ISink {
public:
    void Write(qc::log::Level level, const char*, int, std::string_view function,
               std::string_view message) override {
        std::lock_guard lock(m);
        lines.push_back({int(level), std::string(function), std::string(message)});
    }
    // Matching is by prefix: rfind with start position 0 can only succeed at the start of the
    // text. A negative level, the default, accepts lines of every level.
    int Count(const std::string& prefix, int level = -1) {
        std::lock_guard lock(m);
        int n = 0;
        for (const auto& l : lines)
            n += l.text.rfind(prefix, 0) == 0 && (level < 0 || l.level == level);
        return n;
    }
    std::mutex m;
    std::vector<LogLine> lines;
};

class SceneFake : public ISceneWindowPort {
public:
    bool playing = false;
    std::vector<CBaseObject*> selected;
    bool IsPlaying() const override { return playing; }
    // Records the object and then runs the port's own implementation too, so the selection still
    // takes its default course while the test can check what was asked for.
    void SelectObject(CObjectsContainer* c, CBaseObject* o) override {
        selected.push_back(o);
        ISceneWindowPort::SelectObject(c, o);
    }
    // The number of channels is set by the size of levels: returning false for the first channel
    // past its end tells the caller that no such channel exists, and *level is then left
    // untouched.
    bool GetChannelLevel(int channel, std::uint32_t* level) override {
        if (channel >= int(levels.size()))
            return false;
        *level = levels[std::size_t(channel)];
        return true;
    }
    std::vector<std::uint32_t> levels;
};

class MainFake : public IMainWindowPort {
public:
    std::map<int, std::string> panes;
    void SetStatusPaneText(int pane, const std::string& text) override { panes[pane] = text; }
};

// A key-editor page that counts its SetCursor calls in sets. A test can thus tell a cursor that
// was not sent back from one that was sent back with the same value.
class PageFake : public IKeyEditorPage {
public:
    int cursor = 0, origin = 0, sets = 0;
    int GetCursor() const override { return cursor; }
    void SetCursor(int f) override { cursor = f, ++sets; }
    int GetTimeOrigin() const override { return origin; }
};

// Layer 1's clip fills all 100 frames; layer 2's runs from 20 to 80. The tests below take their
// offsets from these numbers, for example scene frame 40 is frame 20 inside b.
constexpr const char* kTwoClips = R"({"frameRate": 25, "width": 320, "height": 240,
    "frames": 100, "layers": [
    {"title": "Layer 1", "objects": [{"id": "a", "title": "a", "start": 0, "duration": 100}]},
    {"title": "Layer 2", "objects": [{"id": "b", "title": "b", "start": 20, "duration": 60}]}]})";

// A dB pair as the player reports it: low and high 16-bit halves.
std::uint32_t Level(int low, int high) {
    // Each half passes through a 16-bit unsigned type before it is widened. -96 becomes 0xFFA0;
    // widened directly from the signed value it would fill the upper half with ones and spoil the
    // other half.
    return std::uint32_t(std::uint16_t(std::int16_t(low))) |
           std::uint32_t(std::uint16_t(std::int16_t(high))) << 16;
}

class TimeLineManagerTest : public ::testing::Test {
protected:
    // The DPI, fixture kinds and log sink are in place before any manager is made, so its start-up
    // lines are captured. The parameters are shared by the whole process and changed by some
    // tests, hence the values are set again here.
    void SetUp() override {
        h.SetDpi(96);
        qc::timeline::RegisterFixtureKinds();
        sink = std::make_shared<CaptureSink>();
        qc::log::SetSink(sink);
        auto& p = qc::settings::GetAppParams();
        p.TimelineLayerOrder = 1;
        p.TimelineScaleMode = 0;
        // A fatal failure in SetUp makes the test framework skip the test body, so the tests can
        // rely on the parent window.
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 500},
                                    nullptr, 0));
    }
    // The window is destroyed before its manager, and the sink is detached last so that lines
    // logged on the way down still have somewhere to go. tl may be null: some tests reset it
    // themselves.
    void TearDown() override {
        if (tl && tl->GetSafeHwnd())
            tl->DestroyWindow();
        tl.reset();
        qc::log::SetSink(nullptr);
        qc::settings::GetAppParams().TimelineScaleMode = 0;
    }
    // Replaces the fixture with a new scene. The fatal check leaves only this helper, not the
    // calling test, so after a failed build the test goes on with the old fixture.
    void Load(const std::string& json) {
        std::string error;
        auto built = BuildSceneFixture(json, {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
    }
    // Makes the timeline and key-editor managers as a pair, but creates a window for the timeline
    // alone; a test that needs the key editor's window calls ke->CreateManager itself.
    void Make(bool withScene = true) {
        // The source reads the fixture each time it is called and keeps no copy of the scene, so
        // it must not be called after the test object is gone. With withScene false it hands out
        // an empty model.
        auto source = [this, withScene] {
            TimelineModel m;
            if (withScene) {
                m.project = fixture.project.Get();
                m.scene = fixture.scene;
            }
            return m;
        };
        timeline_test::MakeManagerPair(tl, ke, source);
        // The ports are set before the window is created, so that whatever creation asks of them
        // reaches the fakes. They are plain members of the test and must outlive the manager.
        tl->SetScenePort(&scene);
        tl->SetMainPort(&main);
        ASSERT_TRUE(tl->CreateManager(&parent));
        tl->MoveWindow(RECT{0, 0, 1100, 400}, TRUE);
        h.Pump();
    }
    CObjectsContainer* Container() { return fixture.scene->GetContainer(); }
    CMyTrackControl& Track() { return tl->GetTrackControl(); }
    // Gives null when the record at i is of another type. Rows count from the top of the control,
    // so which layer is row 0 depends on TimelineLayerOrder.
    CMyReportRecord* Row(int i) {
        return dynamic_cast<CMyReportRecord*>(Track().GetRecords()->GetAt(i));
    }
    // Looks up the block for an object of the fixture by its id in the JSON; an unknown id throws
    // from at(). The result is null when the object has no block in the level now shown.
    CMyTrackBlock* Block(const std::string& id) {
        return dynamic_cast<CMyTrackBlock*>(tl->FindTrackBlock(fixture.objects.at(id)));
    }
    // A child video object of parent (null: the scene) on a new layer.
    CBaseObject* AddChild(CBaseObject* parentObject, int start, int duration,
                          const std::string& title) {
        // The new object goes into whichever level is open, so the parent is opened first. The
        // scene level is opened again at the end, whatever was open before the call.
        Container()->SetActiveObject(parentObject, false, false);
        CBaseObject* o = CObjectFactory::Instance().Create(33);
        o->SetTitle(title);
        Container()->Add(o, -1);
        o->SetStartAndDuration(start, duration, false);
        // Drops the reference from creation. The container keeps the object from here on, and the
        // returned pointer is good only as long as it does.
        o->Release();
        Container()->SetActiveObject(nullptr, false, false);
        return o;
    }
    // Delivers a notification as the track control would, by WM_NOTIFY to the manager. SendMessage
    // returns after the handler has run, so its direct effects can be checked at once; deferred
    // ones need the clock moved.
    void Notify(UINT code, UINT id = kTrackControlId) {
        wk::NMTrackControl nm;
        nm.hdr.code = code;
        nm.hdr.idFrom = id;
        tl->SendMessage(WM_NOTIFY, id, reinterpret_cast<LPARAM>(&nm.hdr));
    }

    // Members are destroyed in reverse order: the managers go first, while the fakes, scene and
    // parent window they point to still exist, and the harness goes last.
    Harness h;
    wk::Wnd parent;
    std::shared_ptr<CaptureSink> sink;
    SceneFixture fixture;
    SceneFake scene;
    MainFake main;
    std::unique_ptr<CTimeLineManager> tl, ke;
};

// Load is not called, so the model source hands out the empty fixture and the control shows its
// state without a scene.
TEST_F(TimeLineManagerTest, InitLogsToolTipContextAndBuildsTheSevenColumns) {
    Make();
    // The opening bracket in the prefix tells the starting line from the one ending in ": done",
    // so each of the two is counted on its own.
    EXPECT_EQ(sink->Count("Init timeline manager ToolTip context ("), 1);
    EXPECT_EQ(sink->Count("Init timeline manager ToolTip context: done"), 1);
    // The track control's cards: markup tooltips up to 800 px wide.
    EXPECT_EQ(sink->Count("Init timeline ToolTip context: done"), 1);
    EXPECT_EQ(Track().GetToolTipContext()->GetStyle(), 7);
    EXPECT_EQ(Track().GetToolTipContext()->GetMaxTipWidth(), 800);
    EXPECT_EQ(Track().GetToolTipContext()->GetInitialDelay(), 900);
    struct Expected {
        const char* caption;
        int width, icon;
        bool resizable;
    };
    const Expected cols[] = {{"Show / hide object", 20, 104, false},
                             {"Lock / unlock object", 20, 105, false},
                             {"Composition mode", 60, 113, true},
                             {"Show / hide waveform", 20, 108, false},
                             {"Show menu", 20, 107, false},
                             {"Layers", 100, -1, true},
                             {"", 80, -1, true}};
    auto* columns = Track().GetColumns();
    ASSERT_EQ(columns->GetCount(), 7);
    for (int i = 0; i < 7; ++i) {
        wk::ReportColumn* c = columns->GetAt(i);
        // Captions are compared by their beginning only, so a caption may go on after the listed
        // text.
        EXPECT_EQ(c->GetCaption().rfind(cols[i].caption, 0), 0u) << i;
        EXPECT_EQ(c->GetIconID(), cols[i].icon) << i;
        EXPECT_EQ(bool(c->IsResizable()), cols[i].resizable) << i;
        EXPECT_FALSE(c->IsSortable()) << i;
    }
    ASSERT_EQ(tl->GetLevelTabs().GetItemCount(), 1);
    EXPECT_EQ(tl->GetLevelTabs().GetItem(0)->GetCaption(), "Scene");
    // A level tab carries the id of the object it opens as its data; -1 stands for the scene
    // itself.
    EXPECT_EQ(int(std::intptr_t(tl->GetLevelTabs().GetItem(0)->GetData())), -1);
    // Without a scene: an empty control over 0..1000.
    EXPECT_EQ(Track().GetTimeLineMin(), 0);
    EXPECT_EQ(Track().GetTimeLineMax(), 1000);
}

// The ids cover both the two states of the switch cells and the column headers. An id without a 16
// px image gives null, and the fatal check stops before it is used.
TEST_F(TimeLineManagerTest, EverySwitchCellAndHeaderHasItsPicture) {
    Make();
    wk::ImageManager* images = Track().GetImageManager();
    for (int id : {kIconVisible, kIconHidden, kIconUnlocked, kIconLocked, kIconMenu,
                   kIconWaveformOn, kIconComposition, kIconWaveformOff, kHeaderIconVisibility,
                   kHeaderIconLock, kHeaderIconMenu, kHeaderIconWaveform, kHeaderIconComposition}) {
        const wk::Icon* icon = images->GetImage(UINT(id), 16);
        ASSERT_NE(icon, nullptr) << id;
        EXPECT_TRUE(icon->IsVectorIcon()) << id;
    }
}

TEST_F(TimeLineManagerTest, DoneSavesTheKeyEditorLayoutFirstAndNothingWithoutInit) {
    std::vector<BYTE> bytes;
    // Writes an empty value over anything an earlier run or test left there, so that data found
    // later can only come from this test.
    regstore::WriteProfileBinary("KeyEditorCommandBars_0", "State", nullptr, 0);
    // This manager has no window, as CreateManager is not called on it, so Done must leave the
    // stored layout as it was. The check accepts both a missing and an empty value.
    CTimeLineManager never(false);
    never.Done();
    EXPECT_FALSE(regstore::GetProfileBinary("KeyEditorCommandBars_0", "State", &bytes) &&
                 !bytes.empty());
    Load(kTwoClips);
    Make();
    ASSERT_TRUE(ke->CreateManager(&parent));
    // Cleared after both windows exist, so that the count below covers nothing but what the one
    // call of Done logs.
    sink->lines.clear();
    tl->Done();
    // The key editor's Done ran first: its lines come before the timeline's.
    ASSERT_EQ(sink->Count("CTimeLineManager::Done: start"), 2);
    EXPECT_TRUE(regstore::GetProfileBinary("KeyEditorCommandBars_0", "State", &bytes));
    EXPECT_TRUE(regstore::GetProfileBinary("TimeLineCommandBars_0", "State", &bytes));
    EXPECT_EQ(Track().GetRecords()->GetCount(), 0);
    // Done also leaves no timer armed, so no deferred action can run on the emptied control
    // afterwards.
    EXPECT_FALSE(tl->HasPendingTimer());
}

TEST_F(TimeLineManagerTest, RebuildShowsLayersLastFirstWithMarkersAndEndMarker) {
    Load(kTwoClips);
    auto marker = MakeSharedMarker();
    marker->m_StartTime = 30;
    marker->m_Name = "M1";
    // The marker goes into the layers collection, the model's list. The control's own list is
    // filled from it by the rebuild, after the scene's end marker: the end is entry 0 and M1 entry
    // 1.
    Container()->GetLayersCollection()->GetMarkers().push_back(marker);
    Make();
    tl->RebuildTimeline();
    ASSERT_EQ(Track().GetRecords()->GetCount(), 2);
    EXPECT_EQ(Row(0)->GetLayer()->GetTitle(), "Layer 2");
    EXPECT_EQ(Row(1)->GetLayer()->GetTitle(), "Layer 1");
    EXPECT_EQ(Block("b")->GetPosition(), 20);
    EXPECT_EQ(Block("b")->GetLength(), 60);
    EXPECT_EQ(Block("a")->GetPosition(), 0);
    EXPECT_EQ(Block("a")->GetLength(), 100);
    auto* markers = Track().GetMarkers();
    ASSERT_EQ(markers->GetCount(), 2);
    CMyTrackMarker* end = tl->GetSceneEndMarker();
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->GetPosition(), 100);
    EXPECT_TRUE(end->IsVisibleMarker());
    EXPECT_EQ(markers->GetAt(1)->GetPosition(), 30);
    EXPECT_EQ(markers->GetAt(1)->GetCaption(), "M1");
    EXPECT_EQ(Track().GetTimeLinePosition(), 0);
    // 100 frames at 25 fps: 2 + 110.
    EXPECT_EQ(Track().GetTimeLineMax(), 112);

    // The order is read at the rebuild, not when the parameter changes. With 1 the last layer is
    // on top, with 0 the first.
    qc::settings::GetAppParams().TimelineLayerOrder = 0;
    tl->RebuildTimeline();
    EXPECT_EQ(Row(0)->GetLayer()->GetTitle(), "Layer 1");

    // An automatic scene keeps its end marker but hides it, so GetSceneEndMarker still gives a
    // marker in this state.
    fixture.scene->SetAutomatic(1);
    tl->RebuildTimeline();
    EXPECT_FALSE(tl->GetSceneEndMarker()->IsVisibleMarker());
}

// Ids 9001 and 9002 name no object of the scene. The shared prefix ending in 900 matches both
// lines, hence the count of 2, and the good object on the same layer must keep its block.
TEST_F(TimeLineManagerTest, UnknownIdsOfALayerAreLoggedAndLeftOut) {
    Load(kTwoClips);
    CLayerObject* layer = Container()->GetLayerOfObject(fixture.objects.at("a"));
    layer->GetObjectIds().push_back(9001);
    layer->GetObjectIds().push_back(9002);
    Make();
    // Making the window may already log the same lines, so the sink is emptied to count one
    // rebuild alone.
    sink->lines.clear();
    tl->RebuildTimeline();
    EXPECT_EQ(sink->Count("RebuildEffects: layer has invalid object ID: Layer 1, 900", 5), 2);
    EXPECT_NE(Block("a"), nullptr);
}

// With b open, everything drawn is in b's own frames. b starts at 20 and lasts 60: the end marker
// stands at 60, the inner block at its own start of 5, and scene frame 40 shows as 20.
TEST_F(TimeLineManagerTest, OpenedObjectShowsItsContentsRelativeToItsStart) {
    Load(kTwoClips);
    CBaseObject* b = fixture.objects.at("b");
    CBaseObject* inner = AddChild(b, 5, 30, "inner");
    Make();
    tl->RebuildTimeline();
    // Set while the scene level is open, so 10 to 90 are scene frames. Inside b they become 10 -
    // 20 = -10 and 90 - 20 = 70; the lower end may lie before the object's start.
    tl->SetWorkArea(10, 90, false);
    Container()->SetCurrentTime(40, false);
    Container()->SetActiveObject(b, false, false);
    // The container's time stays in scene frames with an object open. It is set again after
    // opening b so the cursor check does not depend on what the opening does to the time.
    Container()->SetCurrentTime(40, false);
    tl->RebuildTimeline();
    auto* block = dynamic_cast<CMyTrackBlock*>(tl->FindTrackBlock(inner));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->GetPosition(), 5);
    EXPECT_EQ(tl->GetSceneEndMarker()->GetPosition(), 60);
    EXPECT_EQ(Track().GetTimeLinePosition(), 20);
    // The saved area shifted by the object's start (20) and clamped to the range end.
    EXPECT_EQ(Track().GetWorkAreaMin(), -10);
    EXPECT_EQ(Track().GetWorkAreaMax(), std::min(70, Track().GetTimeLineMax()));
}

// The range's end follows 2 + 1.1 times the duration: 100 frames give 112, 200 give 222 and 50
// give 57.
TEST_F(TimeLineManagerTest, UpdateTimeRangeKeepsTheViewSensible) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    struct Case {
        int v0, v1, duration, expect0, expect1;
    };
    // Range before: 0..112. Whole view follows; inside stays; partly outside moves in.
    const Case cases[] = {{0, 112, 200, 0, 222}, {10, 50, 200, 10, 50}, {40, 112, 50, 0, 57}};
    for (const Case& c : cases) {
        // Brings the range back to 0..112 before each case, as the case before has changed it.
        fixture.scene->SetDuration(100, false, nullptr);
        tl->UpdateTimeRange();
        tl->SetViewPort(c.v0, c.v1, true, false);
        fixture.scene->SetDuration(c.duration, false, nullptr);
        // The result tells whether the range changed. The call after the loop finds the same
        // duration again and so gives false.
        EXPECT_TRUE(tl->UpdateTimeRange());
        EXPECT_EQ(int(Track().GetViewPortMin()), c.expect0) << c.v0 << ".." << c.v1;
        EXPECT_EQ(int(Track().GetViewPortMax()), c.expect1) << c.v0 << ".." << c.v1;
    }
    EXPECT_FALSE(tl->UpdateTimeRange());
}

// Mode 0 ignores remembered views and shows the whole range, mode 1 takes the window's one view,
// and mode 2 takes the view kept for the open level. A view whose first member is false counts as
// not remembered and also gives the whole range.
TEST_F(TimeLineManagerTest, ApplyTimeRangeRestoresRememberedViews) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    auto& p = qc::settings::GetAppParams();
    struct Case {
        int mode;
        RememberedView view;
        int lo, hi;
    };
    // The view 200..230 lies past the end at 112. Its width of 30 is kept and it is moved back to
    // 112 - 30 = 82.
    const Case cases[] = {
        {0, {true, 10, 40}, 0, 112},    {1, {true, 10, 40}, 10, 40}, {2, {true, 10, 40}, 10, 40},
        {2, {true, 200, 230}, 82, 112}, // both clamp to the end: the width kept at the end
        {2, {false, 10, 40}, 0, 112},
    };
    for (const Case& c : cases) {
        p.TimelineScaleMode = c.mode;
        tl->SetViewPort(c.view.start, c.view.end, true, false);
        // Views are kept by the id of the open object, with -1 for the scene, as on the level
        // tabs.
        tl->LevelView(-1) = c.view;
        if (c.mode == 1)
            const_cast<RememberedView&>(tl->GetWindowView()) = c.view;
        // The returned value is the end of the range, the same in each mode; the mode decides only
        // the view.
        EXPECT_EQ(tl->ApplyTimeRange(false), 112);
        EXPECT_EQ(int(Track().GetViewPortMin()), c.lo) << c.mode << " " << c.view.start;
        EXPECT_EQ(int(Track().GetViewPortMax()), c.hi) << c.mode << " " << c.view.start;
    }
}

TEST_F(TimeLineManagerTest, CursorDragsSeekOnceAfterThePause) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    // Each change restarts the pause. At the third check 300 ms have passed since the first change
    // but only 100 since the last, and the scene has not moved; a timer that was not restarted
    // would have run by then.
    for (int f : {10, 20, 30}) {
        Track().SetTimeLinePosition(f);
        Notify(wk::TRVN_TIMELINECHANGED);
        h.Advance(100);
        h.Pump();
        EXPECT_EQ(Container()->GetCurrentTime(), 0) << f;
    }
    EXPECT_TRUE(tl->IsTimerArmed(kTimerSeek));
    // Now 300 ms after the last change, the seek goes straight to 30; the positions 10 and 20 are
    // not visited.
    h.Advance(200);
    h.Pump();
    EXPECT_EQ(Container()->GetCurrentTime(), 30);
    EXPECT_FALSE(tl->HasPendingTimer());
    EXPECT_EQ(main.panes[2], qc::FormatTimeCode(tl->GetTimeCodeFormat(), 30, true));
}

// One current time: whatever moves it, the scene's time, the drawn cursor, the ruler's time code
// and the status bar's position agree, and what acts at the cursor takes that time.
TEST_F(TimeLineManagerTest, EveryMoveKeepsTheSceneTimeCursorTimeCodeAndStatusTogether) {
    Load(R"({"frameRate": 25, "width": 320, "height": 240, "frames": 300, "layers": [
        {"title": "Layer 1", "objects": [{"id": "a", "title": "a", "start": 0, "duration": 300}]}]})");
    Make();
    tl->RebuildTimeline();
    // Moves the drawn cursor and reports it, which arms the deferred seek. The scene's time
    // follows only when the clock runs or something makes the waiting seek run.
    auto click = [&](int frame) {
        Track().SetTimeLinePosition(frame);
        Notify(wk::TRVN_TIMELINECHANGED);
    };
    // The moves run in this order on one manager, and each starts from the state the one before
    // left. The key step needs the 180 of the drag to reach 181, and the block drag expects the
    // cursor to stay at the earlier 123.
    struct Move {
        const char* what;
        std::function<void()> run;
        int frame;
    } moves[] = {
        {"a ruler click, the pause run out",
         [&] {
             click(150);
             h.Advance(300);
             h.Pump();
         },
         150},
        {"a cursor drag",
         [&] {
             for (int f : {160, 170, 180})
                 click(f);
             h.Advance(300);
             h.Pump();
         },
         180},
        {"a key step", [&] { tl->OnCursorKeyCommand(34986); }, 181},
        {"the scene moved by another window", [&] { Container()->SetCurrentTime(269, true); }, 269},
        {"the key editor's manager seeking", [&] { ke->SetCursorPosition(ke.get(), 2, 77); }, 77},
        {"a rebuild while the seek waits",
         [&] {
             // The clock is not advanced here, so the time of 99 shows that the rebuild carries
             // out the waiting seek and does not set the cursor back to the old time.
             click(99);
             tl->RebuildTimeline();
         },
         99},
        {"a click read at once by what acts at the cursor",
         [&] {
             click(130);
             tl->OnMarkerCommand(35008); // a marker at the cursor
             const auto& markers = Container()->GetLayersCollection()->GetMarkers();
             // The fatal check leaves this lambda only; the comparisons after run() still take
             // place.
             ASSERT_FALSE(markers.empty());
             EXPECT_EQ(markers.back()->m_StartTime, 130);
             // Asking for the cursor time also settles the waiting seek: the container must read
             // 123 below although the clock has not moved.
             click(123);
             EXPECT_EQ(tl->GetCursorTime(), 123);
         },
         123},
        {"a block dragged, its change written back",
         [&] {
             // The drag starts on frame 100 of block a, in the middle of its row's height, and
             // goes 30 px to the right. The long advance lets the deferred write-back finish; the
             // object must have moved and the cursor must not.
             const RECT r = Track().GetRows()->GetAt(0)->GetRect();
             const POINT from{Track().PositionToTrack(100), (r.top + r.bottom) / 2};
             h.Drag(Track().m_hWnd, from, POINT{from.x + 30, from.y}, 5);
             h.Advance(6000);
             h.Pump();
             EXPECT_GT(fixture.objects.at("a")->GetStartTime(), 0);
         },
         123},
        {"a dropped object placed at its start", [&] { tl->SetCursorTime(240, true); }, 240},
        {"playback's last frame", [&] { Container()->SetCurrentTimeInActive(211, false); }, 211},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.what);
        m.run();
        const std::string code = qc::FormatTimeCode(tl->GetTimeCodeFormat(), m.frame, true);
        EXPECT_EQ(Container()->GetCurrentTime(), m.frame);
        EXPECT_EQ(Track().GetTimeLinePosition(), m.frame);
        ASSERT_NE(Track().GetMyHeader(), nullptr);
        EXPECT_EQ(Track().GetMyHeader()->GetTimeCodeText(), code);
        EXPECT_EQ(main.panes[2], code);
        EXPECT_EQ(tl->GetCursorTime(), m.frame);
    }
    // Playback and export move the time on threads of their own: the window is left alone.
    std::thread([&] { Container()->SetCurrentTime(40, false); }).join();
    // join has waited for the other thread, so its change to 40 is complete; the cursor still
    // stands where the last move left it.
    EXPECT_EQ(Track().GetTimeLinePosition(), 211);
    // A window made again for the same scene follows it as the first did.
    tl->DestroyWindow();
    // Both managers go before Make builds a new pair, so what follows the scene from here on is
    // the new window alone.
    tl.reset();
    ke.reset();
    Make();
    tl->RebuildTimeline();
    Container()->SetCurrentTime(66, true);
    EXPECT_EQ(Track().GetTimeLinePosition(), 66);
}

// A new object's row comes into view after the rebuild that shows it, though its new layer lies on
// top of the stack and the rows were scrolled to the bottom; a rebuild without one keeps the rows.
TEST_F(TimeLineManagerTest, ARebuildScrollsANewObjectsRowIntoView) {
    std::string layers;
    // Each raw string ends at the first bracket followed by a quote, so the quote that closes a
    // title or an id in the JSON is the first character of the next raw string.
    for (int i = 1; i <= 14; ++i)
        layers += std::string(i > 1 ? "," : "") + R"({"title": "Layer )" + std::to_string(i) +
                  R"(", "objects": [{"id": "o)" + std::to_string(i) +
                  R"(", "start": 0, "duration": 300}]})";
    Load(R"({"frameRate": 25, "width": 320, "height": 240, "frames": 400, "layers": [)" + layers +
         "]}");
    Make();
    tl->RebuildTimeline();
    // Fourteen layers are more than the window can show. The check that the lowest scroll position
    // is above 0 guards this, as without scrolling the test would prove nothing.
    const int bottom = Track().GetMaxTopRow();
    ASSERT_GT(bottom, 0);
    Track().SetTopRow(bottom);
    tl->RebuildEffects(true);
    EXPECT_EQ(Track().GetTopRowIndex(), bottom);
    CBaseObject* chart = AddChild(nullptr, 300, 100, "chart");
    tl->RebuildEffects(true);
    // the new layer is the last one, drawn on top, and its row is the first
    const auto& all = Container()->GetLayersCollection()->GetLayers();
    ASSERT_EQ(all.size(), 15u);
    // The new object's layer is the last in the model, and with layer order 1 the last layer is
    // row 0, so bringing it into view means scrolling from the bottom to the top.
    EXPECT_EQ(Container()->GetLayerOfObject(chart), all.back());
    ASSERT_NE(tl->FindTrackBlock(chart), nullptr);
    EXPECT_EQ(tl->FindTrackBlock(chart)->GetItem(), Row(0)->GetTrackItem());
    EXPECT_EQ(Track().GetTopRowIndex(), 0);
}

TEST_F(TimeLineManagerTest, KeyEditorPageMovesTheCursorWithoutEcho) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    PageFake page;
    ke->GetKeyEditorPages().push_back(&page);
    ke->SetSelectedKeyEditorPage(&page);
    // The page passes itself as the sender. The manager leaves the sender out when it passes the
    // position on, so sets stays 0.
    tl->OnCursorPositionChanging(&page, 33);
    EXPECT_EQ(Track().GetTimeLinePosition(), 33);
    EXPECT_EQ(page.sets, 0);
    // The finished move seeks the scene at once: the container reads 35 with no advance of the
    // clock.
    tl->OnCursorPositionChanged(&page, 35);
    EXPECT_EQ(Container()->GetCurrentTime(), 35);
    EXPECT_EQ(page.sets, 0);
    // The timeline's own move reaches the page.
    tl->SetCursorPosition(tl.get(), 0, 12);
    EXPECT_EQ(page.cursor, 12);
    ke->SetSelectedKeyEditorPage(nullptr);
}

TEST_F(TimeLineManagerTest, FrameRateChangeRebuildsOnlyBeyondAThousandth) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    Track().SetWorkArea(10, 20);
    Notify(wk::TRVN_WORKAREACHANGED);
    Container()->SetCurrentTime(40, false);
    // The sentinel exists only in the control's list, not in the model, so a rebuild drops it.
    // Whether it is still found tells whether a rebuild took place.
    auto* sentinel = Track().GetMarkers()->Add(55, "sentinel");
    fixture.project->SetFrameRate(25.0005);
    tl->OnSceneChanged(0);
    EXPECT_GE(Track().GetMarkers()->IndexOf(sentinel), 0);
    // A real change of rate also resets the saved work area to 0, 0 and the scene's time to 0,
    // which is why both were set to other values above.
    fixture.project->SetFrameRate(30);
    tl->OnSceneChanged(0);
    EXPECT_LT(Track().GetMarkers()->IndexOf(sentinel), 0);
    EXPECT_EQ(tl->GetSavedWorkArea(), std::make_pair(0, 0));
    EXPECT_EQ(Container()->GetCurrentTime(), 0);
    EXPECT_DOUBLE_EQ(tl->GetFormat().frameRate, 30.0);
    // A rate that is not a number neither rebuilds nor loops.
    fixture.project->SetFrameRate(std::numeric_limits<double>::quiet_NaN());
    auto* again = Track().GetMarkers()->Add(56, "again");
    tl->OnSceneChanged(0);
    EXPECT_GE(Track().GetMarkers()->IndexOf(again), 0);
}

// The ruler counts at the project's rate: two seconds of a 25 fps scene are "00:02.00", not the
// "00:01.20" of 30 fps; a changed rate relabels it, and frame numbers stay without time scale.
TEST_F(TimeLineManagerTest, RulerLabelsCountAtTheProjectsFrameRate) {
    auto& p = qc::settings::GetAppParams();
    p.ShowTimeScale = 1;
    p.TimeFormat = 1;
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    auto* painter = dynamic_cast<CTrackControlPaintManager*>(Track().GetTrackPaintManager());
    ASSERT_NE(painter, nullptr);
    // 50 / 25 is 2 seconds and no frames over. At 30 fps the same 50 frames are 1 second and 20
    // frames, as the part after the dot counts frames, not hundredths.
    EXPECT_EQ(painter->FormatTime(50), "00:02.00");
    EXPECT_EQ(painter->FormatTime(250), "00:10.00");
    fixture.project->SetFrameRate(30);
    tl->OnSceneChanged(0);
    EXPECT_EQ(painter->FormatTime(50), "00:01.20");
    // A new look (the style applied again) keeps the format.
    Track().ApplyTimelineStyle();
    // Fetched again because applying the style may put another paint manager in place of the old
    // one, and the old pointer must not be used then.
    painter = dynamic_cast<CTrackControlPaintManager*>(Track().GetTrackPaintManager());
    EXPECT_EQ(painter->FormatTime(50), "00:01.20");
    p.ShowTimeScale = 0;
    // The window is made anew so that the changed setting is taken up; with the time scale off,
    // frame 50 is labelled by its number.
    tl->DestroyWindow();
    Make();
    tl->RebuildTimeline();
    painter = dynamic_cast<CTrackControlPaintManager*>(Track().GetTrackPaintManager());
    EXPECT_EQ(painter->FormatTime(50), "50");
    p.ShowTimeScale = 1;
}

TEST(TimelineSnapDistance, ScalesUpOnDenserScreensOnly) {
    // The size is multiplied by dpi / 96 and cut, not rounded: 5 at 144 gives 7.5 and so 7, 3 at
    // 120 gives 3.75 and so 3. Below 96 DPI the size is left as it is.
    struct Case {
        int size, dpi, want;
    } cases[] = {{5, 144, 7}, {5, 96, 5}, {5, 72, 5}, {32, 192, 64}, {0, 144, 0}, {3, 120, 3}};
    for (const Case& c : cases)
        EXPECT_EQ(TimelineSnapDistance(c.size, c.dpi), c.want) << c.size << " at " << c.dpi;
}

// The options' timeline settings reach the running timeline: a new look only when asked, the
// layer-rename gesture, snapping and the drag mode.
TEST_F(TimeLineManagerTest, OptionsReachTheRunningTimeline) {
    auto& p = qc::settings::GetAppParams();
    // A full copy, put back at the end, because the parameters are shared with the tests that
    // follow.
    const qc::settings::AppParams saved = p;
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    wk::TrackPaint* before = Track().GetTrackPaintManager();
    p.LayerNameEditOnClick = 1;
    p.TimelineSnapping = 0;
    p.TimelineSnapSize = 9;
    p.TimeLineBlockDragMode = 0;
    p.TimelineStyle = 35611;
    // Without the request for a new look the paint manager must stay the same object, although
    // TimelineStyle has changed; the other options take effect all the same.
    tl->ApplyTimelineOptions(false);
    EXPECT_EQ(Track().GetTrackPaintManager(), before);
    EXPECT_TRUE(Track().IsEditOnClick());
    EXPECT_FALSE(Track().GetTrackModel().IsSnapToBlocks());
    EXPECT_EQ(Track().GetTrackModel().GetSnapMargin(), 9); // 96 DPI
    h.SetDpi(144);
    // The margin is worked out anew for the current DPI at each call: 9 * 144 / 96 is 13.5, cut to
    // 13.
    tl->ApplyTimelineOptions(false);
    EXPECT_EQ(Track().GetTrackModel().GetSnapMargin(), 13);
    h.SetDpi(96);
    EXPECT_EQ(Track().GetTrackModel().GetBlockDragMode(), 0);
    // Asked for a new look, the timeline takes up the style stored above, and the painter has to
    // be fetched again for the checks.
    tl->ApplyTimelineOptions(true);
    auto* painter = dynamic_cast<CTrackControlPaintManager*>(Track().GetTrackPaintManager());
    ASSERT_NE(painter, nullptr);
    EXPECT_EQ(painter->GetStyle(), 35611);
    EXPECT_FALSE(painter->IsThemed());
    p = saved;
}

TEST_F(TimeLineManagerTest, TypedTimesMoveTheCursorAfterALongerPause) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    struct Case {
        int mode;
        const char* text;
        int frame;
    };
    // 0.05 s at 25 fps is 1.25 frames: rounded up to 2.
    const Case cases[] = {{0, "10", 10}, {1, "00:00:00.050", 2}, {1, "00:00:01.000", 25}};
    for (const Case& c : cases) {
        // Sets how the typed text is read: mode 0 takes a frame number, mode 1 hours, minutes,
        // seconds and milliseconds.
        const_cast<qc::TimeCodeFormat&>(tl->GetFormat()).mode = c.mode;
        Track().GetMyHeader()->SetTimeCodeText(c.text, false);
        Notify(wk::TRVN_TIMECODESET);
        EXPECT_EQ(Track().GetTimeLinePosition(), c.frame) << c.text;
        // The drawn cursor has jumped at once, but the seek still waits after 400 ms and has run
        // after 500. A ruler click has already been carried out after 250.
        h.Advance(400);
        h.Pump();
        EXPECT_TRUE(tl->IsTimerArmed(kTimerSeek)) << c.text;
        h.Advance(100);
        h.Pump();
        EXPECT_EQ(Container()->GetCurrentTime(), c.frame) << c.text;
    }
}

TEST_F(TimeLineManagerTest, WorkAreaEndDragMovesTheCursorAndBandClickEmptiesIt) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    // The first notification gives the manager an area to compare with. In the second only the end
    // differs, 20 to 50, and the cursor goes to the end that moved.
    Track().SetWorkArea(10, 20);
    Notify(wk::TRVN_WORKAREACHANGED);
    Track().SetTimeLinePosition(5);
    Track().SetWorkArea(10, 50);
    Notify(wk::TRVN_WORKAREACHANGED);
    EXPECT_EQ(Track().GetTimeLinePosition(), 50);
    h.Advance(250);
    h.Pump();
    EXPECT_EQ(Container()->GetCurrentTime(), 50);
    // Emptying the area keeps its start, giving 10..10 both on screen and in the saved area, and
    // leaves the cursor where it is.
    Notify(wk::TRVN_WORKAREADBLCLICK);
    EXPECT_EQ(Track().GetWorkAreaMin(), 10);
    EXPECT_EQ(Track().GetWorkAreaMax(), 10);
    EXPECT_EQ(Track().GetTimeLinePosition(), 50);
    EXPECT_EQ(tl->GetSavedWorkArea(), std::make_pair(10, 10));
}

TEST_F(TimeLineManagerTest, ShiftClicksAnchorAtTheContainerTime) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    Container()->SetCurrentTime(40, false);
    h.SetKeyState(VK_SHIFT, true);
    // The clock stands still here, so the container's time stays 40 for both clicks. The second
    // click turns to the other side of that anchor, giving 20..40, and does not start from the 60
    // clicked before.
    for (auto [frame, lo, hi] : {std::tuple{60, 40, 60}, {20, 20, 40}}) {
        Track().SetTimeLinePosition(frame);
        Notify(wk::TRVN_TIMELINECHANGED);
        EXPECT_EQ(Track().GetWorkAreaMin(), lo) << frame;
        EXPECT_EQ(Track().GetWorkAreaMax(), hi) << frame;
    }
    h.SetKeyState(VK_SHIFT, false);
    Track().SetTimeLinePosition(70);
    Notify(wk::TRVN_TIMELINECHANGED); // a plain click drops the anchor
    // The plain click's seek must run before the next Shift click, since the new anchor is the
    // container's time, now 70.
    h.Advance(250);
    h.Pump();
    h.SetKeyState(VK_SHIFT, true);
    Track().SetTimeLinePosition(90);
    Notify(wk::TRVN_TIMELINECHANGED);
    h.SetKeyState(VK_SHIFT, false);
    EXPECT_EQ(Track().GetWorkAreaMin(), 70);
    EXPECT_EQ(Track().GetWorkAreaMax(), 90);
}

TEST_F(TimeLineManagerTest, FlushRunsSeekThenBlocksThenDuration) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    std::vector<std::string> calls;
    // The hooks take the place of the real write-backs, so the test sees their order. This one
    // also notes the container's time: 17 proves that the seek was done first.
    tl->OnApplyBlockChanges = [&](bool full) {
        calls.push_back(full ? "blocks" : "quick");
        // The write-back reads the container: the seek ran before.
        calls.push_back("time " + std::to_string(Container()->GetCurrentTime()));
    };
    tl->OnApplyDurationEdit = [&] { calls.push_back("duration"); };
    // The 1 asks for a deferred seek, so the scene has not moved yet and the seek is the first of
    // three waiting actions.
    tl->SetCursorPosition(tl.get(), 1, 17);
    tl->SendMessage(WM_TIMER, 99, 0); // an unknown timer does nothing
    // Timers 1 and 2 armed as the block and end-marker drags arm them.
    calls.clear();
    tl->StartTimer(kTimerBlocks, 250);
    tl->StartTimer(kTimerDuration, 500);
    // Runs all waiting actions now and disarms their timers. The later advance past both delays
    // must add no further call.
    tl->FlushDeferredActions();
    EXPECT_EQ(calls, (std::vector<std::string>{"blocks", "time 17", "duration"}));
    EXPECT_FALSE(tl->HasPendingTimer());
    h.Advance(1000);
    h.Pump();
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(TimeLineManagerTest, TimerAfterTheWindowIsGoneDoesNothing) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    tl->SetCursorPosition(tl.get(), 1, 44);
    // A seek still waiting is dropped with the window, not carried out: the scene stays at 0 after
    // its delay is over.
    tl->DestroyWindow();
    h.Advance(500);
    h.Pump();
    EXPECT_EQ(Container()->GetCurrentTime(), 0);
}

// A level is 1 + dB / 96: -96 gives 0, 0 gives 1, 48 gives 1.5 and -192 gives -1. Levels may leave
// the range 0 to 1, while peaks are held within it, so 1.5 and -1 become 1 and 0.
TEST_F(TimeLineManagerTest, LevelMeterScalesDecibelsAndClampsOnlyPeaks) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    scene.playing = true;
    scene.levels = {Level(-96, -96), Level(0, 0)};
    tl->UpdatePlaybackPosition(true, 5, false);
    EXPECT_EQ(tl->GetMeterLevels(), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(tl->GetMeterPeaks(), (std::vector<double>{0.0, 1.0}));
    scene.levels = {Level(48, 48), Level(-192, -192)};
    tl->UpdatePlaybackPosition(true, 5, false);
    EXPECT_EQ(tl->GetMeterLevels(), (std::vector<double>{1.5, -1.0}));
    EXPECT_EQ(tl->GetMeterPeaks(), (std::vector<double>{1.0, 0.0}));
    // Once playback stops, the levels drop to 0 for both channels, whatever the scene window would
    // still report.
    scene.playing = false;
    tl->UpdatePlaybackPosition(true, 5, false);
    EXPECT_EQ(tl->GetMeterLevels(), (std::vector<double>{0.0, 0.0}));
}

TEST_F(TimeLineManagerTest, LevelTabsFollowOpenedLevelsAndSelection) {
    Load(kTwoClips);
    CBaseObject* b = fixture.objects.at("b");
    CBaseObject* mid = AddChild(b, 2, 40, "mid");
    CBaseObject* deep = AddChild(mid, 1, 20, "deep");
    // The leaf gives deep contents of its own, so that there is something to show when deep is
    // opened.
    AddChild(deep, 0, 10, "leaf");
    Make();
    tl->RebuildTimeline();
    // Open three levels deep from outside the window.
    Container()->SetActiveObject(deep, false, false);
    tl->UpdateLevelTabs();
    tl->RebuildTimeline();
    auto& tabs = tl->GetLevelTabs();
    ASSERT_EQ(tabs.GetItemCount(), 4);
    EXPECT_EQ(tabs.GetCurSel(), 3);
    EXPECT_EQ(tabs.GetItem(1)->GetCaption(), b->GetTypeAndName());
    EXPECT_EQ(tabs.GetItem(3)->GetCaption(), deep->GetTypeAndName());
    // Tab 1: b's contents; the canvas selects the child of b that holds the level left.
    scene.selected.clear();
    tabs.SetCurSel(1);
    EXPECT_EQ(Container()->GetActiveObject(), b);
    ASSERT_EQ(scene.selected.size(), 1u);
    EXPECT_EQ(scene.selected[0], mid);
    // mid is selected and openable: a next tab for it.
    EXPECT_EQ(tabs.GetItemCount(), 3);
    EXPECT_EQ(tabs.GetItem(2)->GetCaption(), mid->GetTypeAndName());
    EXPECT_EQ(int(std::intptr_t(tabs.GetItem(2)->GetData())), mid->GetObjectId());
    // Back to the scene: b is selected.
    scene.selected.clear();
    tabs.SetCurSel(0);
    EXPECT_EQ(Container()->GetActiveObject(), nullptr);
    ASSERT_EQ(scene.selected.size(), 1u);
    EXPECT_EQ(scene.selected[0], b);
    EXPECT_EQ(tabs.GetItemCount(), 2);
    EXPECT_EQ(tabs.GetItem(1)->GetCaption(), b->GetTypeAndName());
}

TEST_F(TimeLineManagerTest, TheLastSelectedObjectDecidesTheNextTab) {
    Load(kTwoClips);
    CBaseObject* a = fixture.objects.at("a");
    CBaseObject* b = fixture.objects.at("b");
    Make();
    tl->RebuildTimeline();
    auto& tabs = tl->GetLevelTabs();
    struct Case {
        bool aOpenable, bOpenable;
        int tabs;
    };
    // The container lists a before b: b decides.
    const Case cases[] = {{true, false, 1}, {false, true, 2}, {false, false, 1}};
    for (const Case& c : cases) {
        // The second argument is a mask: only bit 4 is changed, set by 4 and cleared by 0. This
        // bit decides whether the object can be opened and so whether it gets a tab.
        a->SetKindFlags(c.aOpenable ? 4 : 0, 4);
        b->SetKindFlags(c.bOpenable ? 4 : 0, 4);
        Container()->UnselectAll();
        // Both objects are selected in every case. With only a openable there is no next tab, as b
        // comes last and cannot be opened.
        Container()->Select(a, 1);
        Container()->Select(b, 1);
        tl->SelectBlocksOfSelectedObjects(false);
        EXPECT_EQ(Track().GetSelectedBlocks()->GetCount(), 2);
        EXPECT_EQ(tabs.GetItemCount(), c.tabs) << c.aOpenable << c.bOpenable;
    }
    a->SetKindFlags(4, 4);
    b->SetKindFlags(4, 4);
}

TEST_F(TimeLineManagerTest, WithoutProjectTheControlIsEmptyAndCursorTimesAreClamped) {
    // The model source hands out neither project nor scene, so the rebuild must cope with null for
    // both and fall back to the range of 0 to 1000.
    Make(false);
    tl->RebuildTimeline();
    EXPECT_EQ(Track().GetRecords()->GetCount(), 0);
    EXPECT_EQ(tl->ApplyTimeRange(false), 1000);
    EXPECT_EQ(Track().GetTimeLineMax(), 1000);
    EXPECT_FALSE(tl->SynchPositionWithObjectTime());
    tl->SetCursorTime(5, true); // no scene: nothing
    EXPECT_EQ(Track().GetTimeLinePosition(), 0);

    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    // The extreme values check that the time is brought into the range before it is used; the
    // cursor ends exactly on the upper or lower limit.
    tl->SetCursorTime(std::numeric_limits<int>::max(), false);
    EXPECT_EQ(Track().GetTimeLinePosition(), Track().GetTimeLineMax());
    tl->SetCursorTime(std::numeric_limits<int>::min() + 1, false);
    EXPECT_EQ(Track().GetTimeLinePosition(), Track().GetTimeLineMin());
}

TEST_F(TimeLineManagerTest, ResyncMovesBlocksToTheirObjects) {
    Load(kTwoClips);
    Make();
    tl->RebuildTimeline();
    fixture.objects.at("b")->SetStartAndDuration(30, 40, false);
    // The result tells whether any block had to be moved. The second call finds every block in
    // place and gives false.
    EXPECT_TRUE(tl->SynchPositionWithObjectTime());
    EXPECT_EQ(Block("b")->GetPosition(), 30);
    EXPECT_EQ(Block("b")->GetLength(), 40);
    EXPECT_FALSE(tl->SynchPositionWithObjectTime());
}

TEST_F(TimeLineManagerTest, CanvasFindsTheTimelineSelectionThroughTheContext) {
    Load(kTwoClips);
    CBaseObject* a = fixture.objects.at("a");
    CBaseObject* b = fixture.objects.at("b");
    Make();
    tl->RebuildTimeline();
    qc::editor::IEditorTimeline* timeline = qc::editor::GetEditorContext().GetTimeline();
    ASSERT_EQ(timeline, static_cast<qc::editor::IEditorTimeline*>(tl.get()));
    // Selected blocks first, then the canvas selection, each object once.
    Track().GetSelectedBlocks()->Add(Block("b"));
    Container()->Select(a, 1);
    Container()->Select(b, 1);
    std::vector<CBaseObject*> objects;
    timeline->CollectSelection(objects, false);
    EXPECT_EQ(objects, (std::vector<CBaseObject*>{b, a}));
    EXPECT_EQ(timeline->GetSelectionCount(), 1);
    EXPECT_TRUE(timeline->HasTrackBlock(a));
    tl->DestroyWindow();
    // Destroying the manager takes it out of the editor context, so other code gets null there and
    // not a dangling pointer.
    tl.reset();
    EXPECT_EQ(qc::editor::GetEditorContext().GetTimeline(), nullptr);
}

} // namespace

namespace {

TEST_F(TimeLineManagerTest, AnswersTheModelAboutBlocksAreaAndTimers) {
    Load(kTwoClips);
    CBaseObject* b = fixture.objects.at("b");
    CBaseObject* inner = AddChild(b, 5, 30, "inner");
    Make();
    tl->RebuildTimeline();
    // The containers reach the timeline's blocks.
    ASSERT_EQ(GetTimelineBlocksHost(), tl.get());
    // The answer has three states: true or false for a block that is shown, and nullopt for an
    // object without a block, such as inner while the scene level is open.
    EXPECT_EQ(Container()->GetTimelineBlockSelection(b), std::optional<bool>(false));
    Track().GetSelectedBlocks()->Add(Block("b"));
    EXPECT_EQ(Container()->GetTimelineBlockSelection(b), std::optional<bool>(true));
    EXPECT_EQ(Container()->GetTimelineBlockSelection(inner), std::nullopt);
    EXPECT_FALSE(Container()->IsMixDetachedDrag(b));
    // A movement point's grid change gives its block a colour and style; no block, no change.
    GetTimelineBlocksHost()->SetObjectBlockLook(b, RGB(1, 2, 3), 8);
    EXPECT_EQ(Block("b")->GetColor(), RGB(1, 2, 3));
    EXPECT_EQ(Block("b")->GetVerticalAlignment(), 8);
    // inner has no block at this level, so the call must simply do nothing.
    GetTimelineBlocksHost()->SetObjectBlockLook(inner, RGB(4, 5, 6), 0);
    // The work area relative to the opened object.
    tl->SetWorkArea(30, 70, false);
    EXPECT_EQ(tl->GetSelectedArea(), std::make_pair(30, 70));
    // Opening b turns the same area into b's frames: 30 - 20 = 10 and 70 - 20 = 50.
    Container()->SetActiveObject(b, false, false);
    EXPECT_EQ(tl->GetSelectedArea(), std::make_pair(10, 50));
    Container()->SetActiveObject(nullptr, false, false);
    // A waiter hears once the deferred seek ran, or the time ran out.
    std::vector<bool> heard;
    // With no timer armed the waiter is called before WhenTimersIdle returns, with true. The
    // waiters refer to the local heard, so they must have run or be gone before the test ends.
    tl->WhenTimersIdle(5000, [&](bool idle) { heard.push_back(idle); });
    EXPECT_EQ(heard, std::vector<bool>{true});
    tl->SetCursorPosition(tl.get(), 1, 12);
    tl->WhenTimersIdle(5000, [&](bool idle) { heard.push_back(idle); });
    h.Advance(100);
    h.Pump();
    EXPECT_EQ(heard.size(), 1u);
    h.Advance(200);
    h.Pump();
    EXPECT_EQ(heard, (std::vector<bool>{true, true}));
    EXPECT_EQ(Container()->GetCurrentTime(), 12);
    // This timer runs far longer than the waiter's limit of 300 ms, so the waiter hears false
    // while the timer is still armed.
    tl->StartTimer(kTimerDuration, 10000);
    tl->WhenTimersIdle(300, [&](bool idle) { heard.push_back(idle); });
    h.Advance(400);
    h.Pump();
    EXPECT_EQ(heard, (std::vector<bool>{true, true, false}));
    tl->DestroyWindow();
    EXPECT_EQ(GetTimelineBlocksHost(), tl.get()); // kept until the manager goes
    tl.reset();
    EXPECT_EQ(GetTimelineBlocksHost(), nullptr);
}

} // namespace

namespace {

TEST_F(TimeLineManagerTest, ScalesColumnsRoundedAndSnapTruncatedAt144Dpi) {
    // Set before the window is made, because the column widths are scaled when the columns are
    // built.
    h.SetDpi(144);
    auto& p = qc::settings::GetAppParams();
    const int snap = p.TimelineSnapSize;
    p.TimelineSnapSize = 5;
    Make(false);
    // 20 px rounds to 30, 5 px of snapping truncates to 7 (7.5).
    EXPECT_EQ(Track().GetColumns()->GetAt(0)->GetWidth(), 30);
    EXPECT_EQ(Track().GetTrackModel().GetSnapMargin(), 7);
    p.TimelineSnapSize = snap;
    h.SetDpi(96);
}

TEST_F(TimeLineManagerTest, NarrowClientLeavesTheTabsNoWidth) {
    Make(false); // the manager's template is registered
    // Kept as a copy by value, since registering the narrow template under the same id replaces
    // the one that was found.
    const wk::DialogTemplate saved = *wk::FindDialogTemplate(kTimelineTemplateId);
    wk::DialogTemplate narrow = saved;
    narrow.size = SIZE{20, 60}; // well below 68 px
    wk::RegisterDialogTemplate(narrow);
    CTimeLineManager small(true);
    // This manager is made by hand, outside Make, and so needs a model source of its own; an empty
    // model is enough to lay out the window.
    small.SetModelSource([] { return TimelineModel{}; });
    ASSERT_TRUE(small.CreateManager(&parent));
    RECT r{};
    small.GetLevelTabs().GetWindowRect(&r);
    // The space left beside the other controls would be negative here; the width has to stop at 0.
    EXPECT_EQ(r.right - r.left, 0);
    small.DestroyWindow();
    // The registered templates outlast the test, so the full-size one is put back for windows made
    // later.
    wk::RegisterDialogTemplate(saved);
}

} // namespace
