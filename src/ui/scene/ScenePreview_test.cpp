// The scene preview on the headless backend: a fake player that records its calls, a timeline
// with visible ranges and a cursor, the virtual clock for the deferred seek.
#include <gtest/gtest.h>

#include "model/filedesc/FileDesc.h"

#include <cmath>
#include <thread>

#include "LogCapture.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/PlayerAudio.h"
#include "settings/params/AppParams.h"
#include "ui/scene/SceneDlg.h"
#include "ui/scene/SceneTestDoubles.h"

namespace qc::ui {
namespace {

using namespace wk;
using Calls = std::vector<std::string>;

// Formats as %g does, without trailing zeros, so 2000.0 reads "2000" in the call log. Only six
// significant digits are kept: 1234567 would read "1.23457e+06".
std::string Num(double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

// One object plays both the player and its audio output, so the calls to either land in one log in
// their true order. Its state follows the calls: applying code 202 or starting with mode 0 makes
// it 1, and halting makes it 0.
struct FakePlayer : IScenePlayer, settings::IPlayerAudioOutput {
    Calls* calls;
    explicit FakePlayer(Calls* c) : calls(c) {}
    // With document false the window has to use Start and Seek instead of the settings.
    bool document = true, outputControl = true;
    int state = 0;
    double position = 0;
    std::string failPut;  // a name whose storing runs out of memory
    int refuseAttach = 0; // renderer kinds refused: this many first attempts fail
    std::function<void(int)> sink;

    void Say(const std::string& s) { calls->push_back(s); }
    void Halt() override { Say("halt"), state = 0; }
    void Reset(int v) override { Say("reset " + std::to_string(v)); }
    void SetOutput(int v) override { Say("output " + std::to_string(v)); }
    // Counts the frames of each seek afresh, as the program's player does.
    bool countsPerSeek = false;
    void Seek(double ms) override {
        Say("seek " + Num(ms));
        if (countsPerSeek)
            shown = 0;
    }
    // Setting and clearing the sink is not logged, so the expected call lists do not mention it.
    void Advise(std::function<void(int)> s) override { sink = std::move(s); }
    void Unadvise() override { sink = {}; }
    bool HasDocument() const override { return document; }
    HRESULT PutInt(const std::string& name, std::int64_t v) override {
        // A refused value returns before it is logged, so the log holds only the values that were
        // stored.
        if (name == failPut)
            return E_OUTOFMEMORY;
        Say("put " + name + " " + std::to_string(v));
        return S_OK;
    }
    HRESULT PutDouble(const std::string& name, double v) override {
        if (name == failPut)
            return E_OUTOFMEMORY;
        Say("put " + name + " " + Num(v));
        return S_OK;
    }
    HRESULT ApplyDocument(int code) override {
        Say("apply " + std::to_string(code));
        // Code 202 is the apply that starts playback; the earlier apply with code 0 leaves the
        // state alone.
        if (code == 202)
            state = 1;
        return S_OK;
    }
    HRESULT SetVideoSource(media::Object* s) override {
        // The comma operator logs first and then yields S_OK as the result.
        return Say(s ? "video" : "video none"), S_OK;
    }
    HRESULT SetAudioSource(media::Object* s) override {
        return Say(s ? "audio" : "audio none"), S_OK;
    }
    settings::IPlayerAudioOutput* GetAudioOutput() override { return this; }
    bool HasOutputControl() const override { return outputControl; }
    void SetOutputWindow(void*) override { Say("output window"); }
    double GetPosition() override { return position; }
    int GetState() override { return state; }
    std::int64_t shown = -1; // the frames shown; -1: the player counts none
    // With shown at its default of -1 this returns false, like a player that cannot count. Setting
    // shown to 0 or more turns counting on.
    bool GetFrameCounts(std::int64_t& presented, std::int64_t& late,
                        std::int64_t& dropped) override {
        presented = shown, late = dropped = 0;
        return shown >= 0;
    }
    void Start(int mode) override {
        Say("state " + std::to_string(mode));
        // Only mode 0 starts the player; the "state -1" call that comes before it is logged
        // without effect.
        if (mode == 0)
            state = 1;
    }
    void DetachSource() override { Say("detach"); }
    void Close() override { Say("close"); }
    void DisplayNotice(int v) override { Say("display " + std::to_string(v)); }
    // ---- the audio output and window settings
    void SetInt32Property(const std::string&, std::int32_t) override {}
    // These setters leave no trace in the log, so tests of the call order do not depend on them.
    void SetAudioDevice(std::int32_t) override {}
    void SetBalance(std::int32_t) override {}
    void SetVolume(std::int32_t v) override { Say("volume " + std::to_string(v)); }
    void SetRendererKind(std::int32_t kind) override { Say("renderer " + std::to_string(kind)); }
    std::int32_t AttachToWindow(void*) override {
        // A refused attempt is not logged, so "attach" in the log means success. With a count of 2
        // the first two attempts fail and a third would pass.
        if (refuseAttach > 0)
            return --refuseAttach, E_FAIL;
        Say("attach");
        return S_OK;
    }
};

// Keeps the visible range and the cursor in plain fields, which the tests set beforehand and read
// after the window has scrolled or moved them.
struct FakeTimeline : ISceneTimeline {
    Calls* calls;
    explicit FakeTimeline(Calls* c) : calls(c) {}
    ViewRange view{0, 100, 0, 1000};
    std::int64_t cursor = 0;
    std::vector<std::pair<std::int64_t, std::int64_t>> scrolls;
    ViewRange GetViewRange(void*) const override { return view; }
    void SetVisibleRange(void*, std::int64_t s, std::int64_t e) override {
        view.start = s, view.end = e;
        scrolls.push_back({s, e});
    }
    std::int64_t GetFirstVisibleFrame(void*) override { return view.min; }
    int GetCursorFrame() const override { return int(cursor); }
    std::int64_t GetViewCursor(void*) const override { return cursor; }
    std::vector<std::int64_t> shownPositions; // the playing positions shown, in turn
    // Moves the cursor as SetCursorTime does, but also records the frame, so a test can tell a
    // playing position shown here from a plain cursor move.
    void UpdatePlaybackPosition(void*, std::int64_t f) override {
        cursor = f;
        shownPositions.push_back(f);
    }
    void SetCursorTime(std::int64_t f, bool) override { cursor = f; }
    void SetPlayingState(bool on) override {
        calls->push_back(on ? "timeline playing" : "timeline editing");
    }
    void SetPlayButtonsLook(bool on) override {
        calls->push_back(on ? "buttons pause" : "buttons play");
    }
};

struct FakeMain : ISceneMainWindow {
    Calls* calls;
    explicit FakeMain(Calls* c) : calls(c) {}
    void EnableEditor(bool on, bool) override {
        calls->push_back(on ? "controls on" : "controls off");
    }
    void SetPlayCommandLook(bool on) override {
        calls->push_back(on ? "22022 playing" : "22022 normal");
    }
};

struct FakeSystem : IScenePreviewSystem {
    Calls* calls;
    explicit FakeSystem(Calls* c) : calls(c) {}
    // 0x20 is 32, the class that the tests expect back as "priority 32" after a stop.
    int priority = 0x20;
    int GetPriorityClass() override { return priority; }
    void SetPriorityClass(int p) override {
        calls->push_back("priority " + std::to_string(p)), priority = p;
    }
    // Only counted and not logged, so the call lists do not depend on how often it is called.
    void KeepDisplayAwake() override { ++awake; }
    void PauseCaching() override { calls->push_back("caching paused"); }
    void ResumeCaching() override { calls->push_back("caching resumed"); }
    int awake = 0;
};

// The fakes for the player, main window, timeline and system write into the same list, which lets
// a test check the order of calls across them. They are declared before the window, so they
// outlive it.
struct PreviewFixture : ::testing::Test {
    wk::test::Harness h;
    Wnd parent;
    Calls calls;
    FakeMain main{&calls};
    FakeTimeline timeline{&calls};
    FakeSystem system{&calls};
    // Borrowed: the window owns the fake through the pointer the factory hands over, so this is
    // valid only while that window lives.
    FakePlayer* player = nullptr;
    test::FakeCanvas canvas;
    settings::AppParams saved = settings::GetAppParams();
    project::ProjectRef project;
    project::CSceneSettings* scene = nullptr;
    std::unique_ptr<CSceneDlg> dlg;
    // The fake only checks whether a source is null, so an empty property bag will do.
    media::Ref<media::IPropertyBag> source = media::CreatePropertyBag();

    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600},
                                    nullptr, 0));
        // Each creation points player at the newest fake. The lambda captures the fixture, so
        // TearDown has to remove the factory.
        SetScenePlayerFactory([this](std::unique_ptr<IScenePlayer>& p) {
            auto fake = std::make_unique<FakePlayer>(&calls);
            player = fake.get();
            p = std::move(fake);
            return S_OK;
        });
        SetScenePreviewSystem(&system);
        auto& params = settings::GetAppParams();
        // The low three bytes, 0x112233, are the 1122867 expected for BackgroundColor.
        params.NonClientColor = 0xFF112233;
        params.UseDblBuffering = 1;
        params.PlaybackBufferSize = 4;
        params.PlaybackBufferMinSize = 2;
        params.PlaybackPriority = 0x80;
        params.SceneLoopPlay = 0;
        params.SceneEndToStart = 0;
        params.TimelineScrollingByCursor = 1;
        params.SceneVolume = 100;
        params.SceneMutePlay = 0;
        params.EditorScrollMode = 0;
        project::InstallSceneFactory();
        project = project::CProject::CreateNew(nullptr, false);
        project->SetResolution(320, 240);
        // At 25 frames per second a frame lasts 40 ms; the frame and millisecond pairs in the
        // tests rest on this.
        project->SetFrameRate(25);
        project->SetChannels(2);
        scene = dynamic_cast<project::CSceneSettings*>(project->AddNewScene().Get());
        ASSERT_NE(scene, nullptr);
        dlg = std::make_unique<CSceneDlg>(&main, &timeline);
        ASSERT_TRUE(dlg->Create(IDD_SCENE_WINDOW, &parent));
        dlg->UseCanvas(&canvas);
        // The fake canvas has to show the same container as the scene, as the cursor tests read
        // the scene's time from it.
        canvas.container = scene->GetContainer();
        auto& context = editor::GetEditorContext();
        context.CurrentProject = project.Get();
        context.CurrentScene = scene;
        // Drops whatever creating the window has logged, so a test sees only its own calls.
        calls.clear();
    }
    void TearDown() override {
        auto& context = editor::GetEditorContext();
        context.CurrentProject = nullptr;
        context.CurrentScene = nullptr;
        // The window is destroyed while its factory and system are still installed; only then are
        // they removed.
        dlg.reset();
        SetScenePlayerFactory({});
        SetScenePreviewSystem(nullptr);
        settings::GetAppParams() = saved;
    }
    // What a build for preview leaves with the scene window: the source and the start frame.
    void Play(int startFrame = 0) {
        dlg->GetPlayer()->SetSource(source.Get());
        dlg->SetPlaybackStart(startFrame);
        dlg->PlayScene();
    }
    // SendMessage returns after the event was handled, so results can be checked at once. The
    // codes are one below the ids the sink takes: 0, 1 and 2 here are position, state and end,
    // which the sink gets as 1, 2 and 3.
    void Event(int code) { dlg->SendMessage(WM_SCENE_PLAYER_EVENT, WPARAM(code), 0); }
    // The player reports a position (ms) while running.
    void At(double ms) {
        // The state is set first because the window ignores positions of a player that is not
        // running.
        player->state = 1;
        player->position = ms;
        Event(0);
    }
    // Counts whole entries only: "seek 300" does not match "seek 3000".
    int Count(const std::string& s) const { return int(std::count(calls.begin(), calls.end(), s)); }
};

// The cases differ in audio, buffering, start frame and settings document. No channels means no
// audio source, and the start frame is turned into milliseconds: 50 × 1000 / 25 gives 2000.
TEST_F(PreviewFixture, PlayGivesThePlayerItsSettingsSourcesAndWindowInOrder) {
    // clang-format off
    struct { int channels; int dbl; int start; bool document; Calls expected; } cases[] = {
        {2, 1, 50, true, {"caching paused", "controls off", "timeline playing",
            "put BackgroundColor 1122867", "put UseDblBuffering 65535", "apply 0", "video", "audio",
            "renderer 11", "attach", "output window", "volume 0", "put SetMaxVideoBufferSize 4",
            "put SetCritVideoBufferSize 2", "put SetSeekPosition 2000", "apply 202",
            "22022 playing"}},
        {0, 0, 0, true, {"caching paused", "controls off", "timeline playing",
            "put BackgroundColor 1122867", "put UseDblBuffering 0", "apply 0", "video",
            "renderer 11", "attach", "output window", "volume 0", "put SetMaxVideoBufferSize 4",
            "put SetCritVideoBufferSize 2", "put SetSeekPosition 0", "apply 202",
            "22022 playing"}},
        // Without a property document the player is driven with state and position calls.
        {2, 1, 25, false, {"caching paused", "controls off", "timeline playing", "video", "audio",
            "renderer 11", "attach", "output window", "volume 0", "state -1", "seek 1000",
            "state 0", "22022 playing"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        project->SetChannels(c.channels);
        // Changed after the window was made, which works because the settings are read when
        // playback starts.
        settings::GetAppParams().UseDblBuffering = c.dbl;
        player->document = c.document;
        calls.clear();
        Play(c.start);
        // Raising the priority comes before the rest of the start; 0x80 is 128.
        Calls expected = {"priority 128"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(calls, expected);
        EXPECT_TRUE(dlg->IsPlaying());
        // Emptied again so that the front entry below is the first call of the stop.
        calls.clear();
        dlg->StopScene(false);
        EXPECT_FALSE(dlg->IsPlaying());
        EXPECT_EQ(Count("caching resumed"), 1);
        EXPECT_EQ(Count("controls on"), 1);
        EXPECT_EQ(Count("priority 32"), 1) << "the saved class comes back";
        EXPECT_EQ(calls.front(), "22022 normal");
        // Each case must start from a class other than the playback one, or no "priority 128"
        // would be logged.
        system.priority = 0x20;
    }
}

TEST_F(PreviewFixture, TheStoppedPreviewsMediaFileIsNotKept) {
    qc::TRef<CFileDesc> file = qc::TRef<CFileDesc>::Adopt(new CFileDesc(nullptr));
    dlg->SetFileDesc(file);
    // One reference is the test's own and one is the window's.
    EXPECT_EQ(file->GetRefCount(), 2u);
    Play();
    dlg->StopScene(false);
    EXPECT_EQ(file->GetRefCount(), 1u) << "the window let the preview's file go";
}

TEST_F(PreviewFixture, PriorityIsLeftAloneWhenItAlreadyMatchesOrIsUnknown) {
    // 0x80 equals the PlaybackPriority set in SetUp, and 0 stands for a class that could not be
    // read. In both cases nothing may be changed at the start or put back at the stop.
    for (int current : {0x80, 0}) {
        system.priority = current;
        calls.clear();
        Play();
        dlg->StopScene(false);
        // rfind with position 0 looks only at the beginning of the entry, so npos means that it
        // does not start with "priority".
        for (const auto& c : calls)
            EXPECT_EQ(c.rfind("priority", 0), std::string::npos) << c;
    }
}

// The start is made to fail at three points: in the first settings, in the last value before the
// start, and at the window attachment. Each time what was switched off before must come back
// exactly once.
TEST_F(PreviewFixture, FailuresToStartEndThePreviewAndEnableTheControls) {
    qc::test::LogCapture log;
    // clang-format off
    struct { std::string failPut; int refuse; } cases[] = {
        {"UseDblBuffering", 0}, {"SetSeekPosition", 0}, {"", 2},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failPut + std::to_string(c.refuse));
        player->failPut = c.failPut;
        // Set anew in each round, since the fake counts it down as attempts are refused.
        player->refuseAttach = c.refuse;
        calls.clear();
        Play();
        EXPECT_FALSE(dlg->IsPlaying());
        EXPECT_EQ(Count("controls on"), 1);
        EXPECT_EQ(Count("caching resumed"), 1);
        EXPECT_EQ(Count("22022 playing"), 0);
        EXPECT_EQ(Count("apply 202"), 0);
    }
    // The two renderer kinds were tried, 11 then 10.
    EXPECT_EQ(Count("renderer 11"), 1);
    // The log is emptied at the top of each round, so these counts belong to the last case, where
    // both attempts were refused.
    EXPECT_EQ(Count("renderer 10"), 1);
    // Without a player nothing happens.
    SetScenePlayerFactory({});
    // Made after the factory was removed, so this window gets no player; the fixture's own window
    // keeps the one it has.
    CSceneDlg alone(&main, &timeline);
    alone.PlayScene();
    EXPECT_FALSE(alone.IsPlaying());
    EXPECT_EQ(alone.TogglePlayback(), -1);
}

// The loop setting is read when the end arrives, not when playback starts, so it can change while
// the preview runs.
TEST_F(PreviewFixture, TheEndLoopsOrStops) {
    settings::GetAppParams().SceneLoopPlay = 1;
    Play();
    calls.clear();
    Event(2);
    // Looping only applies a new start position and never halts the player, so sources and window
    // attachment stay as they are.
    EXPECT_EQ(calls, (Calls{"put SetSeekPosition 0", "apply 202"}));
    EXPECT_TRUE(dlg->IsPlaying());
    settings::GetAppParams().SceneLoopPlay = 0;
    Event(2);
    EXPECT_FALSE(dlg->IsPlaying());
    EXPECT_EQ(Count("halt"), 1);
    // Events after the stop are ignored.
    calls.clear();
    // At even marks the fake as running again, so it is the window's own record of the stop that
    // keeps these events out.
    Event(2), Event(1), At(400);
    EXPECT_TRUE(calls.empty());
}

// A stop moves the cursor to the player's last position only if that is near. The cases show
// distances of 10 and 29 frames followed and 40 not.
TEST_F(PreviewFixture, StopMovesTheCursorOnlyASmallStep) {
    // 25 frames per second: 40 ms a frame.
    // clang-format off
    struct { std::int64_t cursor; double stopMs; int endToStart; std::int64_t after; } cases[] = {
        {100, 110 * 40, 0, 110},   // 10 frames on: the cursor follows
        {100, 140 * 40, 0, 100},   // 40 frames on: it stays
        {100, 71 * 40, 0, 71},     // 29 back: follows
        {100, 110 * 40, 1, 30},    // back to where playback started
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stopMs);
        settings::GetAppParams().SceneEndToStart = c.endToStart;
        // This is the range in view when playback starts; the window remembers it for the return
        // to the start.
        timeline.view = {0, 200, 0, 1000};
        Play(30);
        // Set after Play so that the distance is measured from this frame and not from the start
        // frame 30.
        timeline.cursor = c.cursor;
        // Stands for a view that has scrolled during playback, so the remembered range can be told
        // from the present one.
        timeline.view = {50, 250, 0, 1000};
        // No event is sent: the stop has to ask the player for its position. 4400 ms is frame 110.
        player->position = c.stopMs;
        dlg->StopScene(false);
        EXPECT_EQ(timeline.cursor, c.after);
        if (c.endToStart) {
            EXPECT_EQ(timeline.view.start, 0) << "the remembered range";
            EXPECT_EQ(timeline.view.end, 200);
        } else {
            // The scene's own time has to agree with the timeline cursor, whether the cursor moved
            // or stayed.
            EXPECT_EQ(scene->GetContainer()->GetCurrentTime(), c.after);
        }
    }
}

// In modes 1 and 5 the view moves only when the cursor leaves it: frame 50 lies within 0 to 100,
// while 150 gives a start of 150 in mode 1 and of 150 - 50 = 100 in mode 5. Modes 2 and 4 move
// with each position.
TEST_F(PreviewFixture, FollowingScrollsTheTimelineByItsMode) {
    // Frames 40 ms apart; the view shows 100 frames from 0; positions reported in turn.
    // clang-format off
    struct { int mode; std::vector<int> frames; std::vector<std::int64_t> starts; } cases[] = {
        {0, {50, 150, 320}, {0, 0, 0}},           // never scrolls
        {1, {50, 150, 320}, {0, 150, 320}},       // a page starting at the cursor
        {5, {50, 150, 320}, {0, 100, 270}},       // the cursor in the middle
        {2, {50, 150, 320}, {50, 150, 320}},      // the cursor keeps its place (offset 0)
        {4, {50, 150, 320}, {50, 150, 320}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        settings::GetAppParams().TimelineScrollingByCursor = c.mode;
        timeline.view = {0, 100, 0, 1000};
        // Playback starts at the left edge of the view, so the offset that modes 2 and 4 keep is
        // 0.
        timeline.cursor = 0;
        Play(0);
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            At(c.frames[i] * 40.0);
            EXPECT_EQ(timeline.view.start, c.starts[i]) << c.frames[i];
            // Scrolling must not zoom: the width of 100 frames stays whatever the start.
            EXPECT_EQ(timeline.view.end - timeline.view.start, 100);
            EXPECT_EQ(timeline.cursor, c.frames[i]);
        }
        dlg->StopScene(false);
    }
}

// The offset is the view's start minus the cursor, fixed when playback starts. Play(500) centres
// the view at 450 to 550, giving -50, and each later start is the frame plus the offset: 520 gives
// 470.
TEST_F(PreviewFixture, CentredFollowingKeepsTheOffsetAndHoldsInModeThree) {
    // A start outside the view re-centres it: offset -50 (half the width).
    // clang-format off
    struct { int mode; std::vector<int> frames; std::vector<std::int64_t> starts; } cases[] = {
        {2, {520, 540, 600}, {450, 470, 490, 550}},
        {3, {520, 540, 600}, {450, 470, 490, 550}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        settings::GetAppParams().TimelineScrollingByCursor = c.mode;
        timeline.view = {0, 100, 0, 1000};
        Play(500);
        EXPECT_EQ(timeline.view.start, c.starts[0]);
        EXPECT_EQ(dlg->GetPlayRange(false).offset, -50);
        // starts holds one entry more than frames: the first is the view right after Play, hence
        // the i + 1.
        for (std::size_t i = 0; i < c.frames.size(); ++i) {
            At(c.frames[i] * 40.0);
            EXPECT_EQ(timeline.view.start, c.starts[i + 1]);
        }
        dlg->StopScene(false);
    }
    // Mode 3 without centring holds the start while the cursor is closer than |offset|.
    settings::GetAppParams().TimelineScrollingByCursor = 3;
    timeline.view = {0, 100, 0, 1000};
    Play(40);
    EXPECT_EQ(dlg->GetPlayRange(false).offset, -40);
    // Frame 60 is 60 past the view's start, no less than the 40 of the offset, so the start moves
    // to 60 - 40 = 20.
    At(60 * 40.0);
    EXPECT_EQ(timeline.view.start, 20);
    dlg->StopScene(false);
    settings::GetAppParams().TimelineScrollingByCursor = 3;
    timeline.view = {100, 200, 0, 1000};
    Play(110); // offset -10
    // Frame 105 is only 5 past the start of 100, less than the offset's 10. Without the hold the
    // view would go back to 95.
    At(105 * 40.0);
    EXPECT_EQ(timeline.view.start, 100) << "F - S below |offset|: the start stays";
    dlg->StopScene(false);
}

TEST_F(PreviewFixture, NoScrollWhileASeekIsPending) {
    settings::GetAppParams().TimelineScrollingByCursor = 1;
    Play(0);
    // In mode 1 frame 400 would otherwise turn the page to 400, as it is far outside the view.
    dlg->SetPendingSeek(10);
    At(400 * 40.0);
    EXPECT_EQ(timeline.view.start, 0);
    EXPECT_EQ(timeline.cursor, 400) << "the cursor still follows";
    dlg->StopScene(false);
}

// Each pick starts the wait again. The picks come at 0, 100 and 200 ms, so the seek is due at 450
// ms; the checks look at 400 and 500 ms.
TEST_F(PreviewFixture, PickedBlocksSeekOnce250msLater) {
    timeline.cursor = 50;
    // The preview is not playing here: a picked block seeks a player that is not running too.
    dlg->SeekToBlock(nullptr);
    h.Advance(100);
    timeline.cursor = 60;
    dlg->SeekToBlock(nullptr);
    h.Advance(100);
    timeline.cursor = 75;
    dlg->SeekToBlock(nullptr);
    h.Advance(200);
    // The clock only makes the timer due; its message is handled when the window is pumped.
    h.Pump();
    EXPECT_EQ(Count("seek 3000"), 0) << "not yet: 250 ms from the last pick";
    EXPECT_TRUE(dlg->IsSeekPending());
    h.Advance(100);
    h.Pump();
    EXPECT_EQ(calls, (Calls{"seek 3000"})); // 75 × 1000 / 25
    EXPECT_FALSE(dlg->IsSeekPending());
}

// While one seek waits for its frame, later moves only replace the position to go to next, so a
// fast drag does not pile up seeks.
TEST_F(PreviewFixture, AScrubSeeksAtOnceThenTheLatestPositionOncePerFrameShown) {
    Play();
    // A count of 0 or more makes the fake a counting player. The first seek is made at a count of
    // 10, so its frame shows as 11.
    player->shown = 10;
    calls.clear();
    timeline.cursor = 50;
    dlg->ScrubToTimelineCursor();
    EXPECT_EQ(calls, (Calls{"seek 2000"})) << "the first move seeks at once";
    for (int c : {60, 70, 75}) {
        timeline.cursor = c;
        dlg->ScrubToTimelineCursor();
    }
    h.Advance(100);
    h.Pump();
    EXPECT_EQ(calls.size(), 1u) << "the frame of the first seek is not shown yet";
    // One more frame than at the seek frees the way for the waiting position, frame 75 at 3000 ms.
    player->shown = 11;
    h.Advance(100);
    h.Pump();
    EXPECT_EQ(calls, (Calls{"seek 2000", "seek 3000"})) << "the latest position, 60 and 70 not";
    // The player shows nothing more: the next position waits at most a second and a half.
    timeline.cursor = 100;
    dlg->ScrubToTimelineCursor();
    // 1200 ms after the last seek is still within the limit; the 400 ms added below make 1600 and
    // pass it.
    h.Advance(1200);
    h.Pump();
    EXPECT_EQ(calls.size(), 2u);
    h.Advance(400);
    h.Pump();
    EXPECT_EQ(calls.back(), "seek 4000");
    // Nothing waits: the timer ends, and the next move seeks at once again.
    h.Advance(1600);
    h.Pump();
    EXPECT_EQ(dlg->GetSeekTimer(), 0u);
    timeline.cursor = 110;
    dlg->ScrubToTimelineCursor();
    // The seek is logged without moving the clock or pumping, so it was made within the call
    // itself.
    EXPECT_EQ(calls.back(), "seek 4400");
    EXPECT_EQ(calls.size(), 4u);
    dlg->StopScene(false);
}

// The window must compare with the count after its seek, not before it. Here the seek sets the
// count from 10 to 0, so a wait for more than 10 would hold the next position until the time
// limit.
TEST_F(PreviewFixture, AScrubWaitsForTheFrameOfEachSeekOfAPlayerThatCountsPerSeek) {
    Play();
    player->shown = 10;
    player->countsPerSeek = true;
    calls.clear();
    timeline.cursor = 50;
    dlg->ScrubToTimelineCursor();
    timeline.cursor = 60;
    dlg->ScrubToTimelineCursor();
    h.Advance(100);
    h.Pump();
    EXPECT_EQ(calls, (Calls{"seek 2000"})) << "the count started again, no frame of 2000 yet";
    // A slow seek (a second to its frame) is not given up for the next position.
    h.Advance(900);
    h.Pump();
    EXPECT_EQ(calls, (Calls{"seek 2000"}));
    // The count of 1 is below the 10 seen before the seek but above the 0 after it, so it means a
    // new frame.
    player->shown = 1;
    h.Advance(100);
    h.Pump();
    EXPECT_EQ(calls, (Calls{"seek 2000", "seek 2400"}));
    // Long enough for the timer to find nothing waiting and end, so the paused part starts afresh.
    h.Advance(2000);
    h.Pump();
    ASSERT_EQ(dlg->GetSeekTimer(), 0u);
    // Paused: each seek has shown its frame when it returns, and none is counted; the player
    // tells no positions, and the timeline shows each frame's time.
    player->state = 2;
    calls.clear();
    // Emptied because only the frames shown while paused are compared below.
    timeline.shownPositions.clear();
    timeline.cursor = 100;
    // Frame 100 seeks at once at 4000 ms. The loop's moves each wait for one tick, and none waits
    // for a frame count although the fake's count stays at 0.
    dlg->ScrubToTimelineCursor();
    for (int c : {110, 120, 130}) {
        timeline.cursor = c;
        dlg->ScrubToTimelineCursor();
        h.Advance(100);
        h.Pump();
    }
    EXPECT_EQ(calls, (Calls{"seek 4000", "seek 4400", "seek 4800", "seek 5200"}))
        << "one seek a tick while the cursor moves";
    EXPECT_EQ(timeline.shownPositions, (std::vector<std::int64_t>{100, 110, 120, 130}));
    dlg->StopScene(false);
}

// The fake's count stays at -1 here, so there is no frame to wait for and the timer alone spaces
// the seeks: frame 25 goes at once and frame 30 at the next tick.
TEST_F(PreviewFixture, AScrubOfAPlayerThatCountsNoFramesSeeksOncePerPeriod) {
    Play();
    calls.clear();
    timeline.cursor = 25;
    dlg->ScrubToTimelineCursor();
    timeline.cursor = 30;
    dlg->ScrubToTimelineCursor();
    h.Advance(100);
    h.Pump();
    EXPECT_EQ(calls, (Calls{"seek 1000", "seek 1200"}));
    // A block picked meanwhile seeks as before: once, 250 ms after the pick.
    timeline.cursor = 75;
    dlg->SeekToBlock(nullptr);
    // 300 ms is past the 250 ms wait of a pick.
    h.Advance(300);
    h.Pump();
    EXPECT_EQ(calls.back(), "seek 3000");
    EXPECT_FALSE(dlg->IsSeekPending());
    // A position waiting when the preview stops is dropped; a stopped preview is not scrubbed.
    timeline.cursor = 100;
    dlg->ScrubToTimelineCursor();
    timeline.cursor = 110;
    // Frame 110 is the position left waiting, and would show as "seek 4400" if it outlived the
    // stop.
    dlg->ScrubToTimelineCursor();
    dlg->StopScene(false);
    calls.clear();
    // Several timer periods pass, so a timer still running would have made its seek by now.
    h.Advance(500);
    h.Pump();
    dlg->ScrubToTimelineCursor();
    EXPECT_EQ(Count("seek 4400"), 0);
    EXPECT_EQ(dlg->GetSeekTimer(), 0u);
}

// The sink may be called on a player thread, so it only queues the event; the window handles it on
// its own thread when messages are pumped.
TEST_F(PreviewFixture, EventsFromAnotherThreadArriveInOrderAndSetTheButtons) {
    Play();
    ASSERT_TRUE(player->sink);
    // 80 ms at 40 ms a frame is frame 2, read from the player when the position event is handled.
    player->position = 80;
    std::thread([this] {
        player->sink(2); // state
        player->sink(1); // position
        player->sink(3); // end
    }).join();
    // The thread has ended but nothing was pumped, so what is logged from here on comes from the
    // queued events.
    calls.clear();
    h.Pump();
    // State 1: the buttons in their playing look; position: cursor at frame 2; end: stopped.
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "buttons pause");
    EXPECT_EQ(timeline.cursor, 2);
    // The end event was queued last. Handled before the position, it would have stopped the
    // preview and left the cursor where it was.
    EXPECT_FALSE(dlg->IsPlaying());
    // State 2 (paused) gives the normal look.
    Play();
    player->state = 2;
    calls.clear();
    // The event itself carries no state: the window asks the player, which now answers 2.
    Event(1);
    EXPECT_EQ(calls, (Calls{"buttons play"}));
    // Position events of a player that is not running follow nothing.
    timeline.cursor = 7;
    player->position = 4000;
    // The player is still in state 2. Followed, 4000 ms would have moved the cursor to frame 100.
    Event(0);
    EXPECT_EQ(timeline.cursor, 7);
    dlg->StopScene(false);
}

TEST_F(PreviewFixture, ChangedSettingsContinueFromTheSamePosition) {
    Play();
    // Not a whole number of frames: 1234 ms lies between frames 30 and 31, so the position must
    // pass through unrounded.
    player->position = 1234;
    calls.clear();
    // The rebuild fails: the preview stops.
    dlg->ReplayAfterChange([] { return false; });
    EXPECT_FALSE(dlg->IsPlaying());
    // The player is halted and let go of its sources even though the rebuild then gives it nothing
    // new to play.
    EXPECT_EQ(calls[0], "halt");
    EXPECT_EQ(calls[1], "detach");
    Play();
    player->position = 1234;
    calls.clear();
    bool rebuilt = false;
    dlg->ReplayAfterChange([&] { return rebuilt = true; });
    EXPECT_TRUE(rebuilt);
    EXPECT_TRUE(dlg->IsPlaying());
    // Only the sources, the buffer sizes and the position are set again. The renderer, the window
    // attachment and the volume are kept, and the controls and priority are not touched.
    EXPECT_EQ(calls,
              (Calls{"halt", "detach", "video", "audio", "put SetMaxVideoBufferSize 4",
                     "put SetCritVideoBufferSize 2", "put SetSeekPosition 1234", "apply 202"}));
    dlg->StopScene(false);
    // Not playing: only the change runs.
    calls.clear();
    dlg->ReplayAfterChange([&] { return true; });
    // Without a running preview there is nothing to halt or detach, so the player gets no call at
    // all.
    EXPECT_TRUE(calls.empty());
}

TEST_F(PreviewFixture, DisplayChangesReachOnlyAPlayingPlayer) {
    dlg->OnDisplayChange();
    // A window that does not play passes nothing on, although its player already exists.
    EXPECT_TRUE(calls.empty());
    Play();
    calls.clear();
    dlg->OnDisplayChange();
    EXPECT_EQ(calls, (Calls{"display 1"}));
    dlg->StopScene(false);
}

// Milliseconds are rounded up to a frame: 1001 × 25 / 1000 is 25.025 and gives 26, while 1000
// gives exactly 25. NaN in either value gives 0, and a result too large stops at the greatest
// 32-bit number.
TEST_F(PreviewFixture, PositionsConvertSafely) {
    // clang-format off
    struct { double ms, rate; std::int64_t frame; } cases[] = {
        {1000, 25, 25}, {1001, 25, 26}, {1039.9, 25, 26}, {1040, 25, 26}, {0, 0, 0},
        {1000, std::nan(""), 0}, {std::nan(""), 25, 0}, {1e300, 25, 2147483647},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(CSceneDlg::MsToFrame(c.ms, c.rate), c.frame) << c.ms << " " << c.rate;
    EXPECT_EQ(CSceneDlg::FrameToMs(50, 25), 2000);
    // A rate of 0 must give 0 and not a division by zero; an unusable NaN rate is treated alike.
    EXPECT_EQ(CSceneDlg::FrameToMs(50, 0), 0);
    EXPECT_EQ(CSceneDlg::FrameToMs(50, std::nan("")), 0);
}

// Closing the window's work during playback has to go through the same clean-up as a stop, without
// StopScene being called first.
TEST_F(PreviewFixture, DoneWhilePlayingHaltsThePlayer) {
    Play();
    calls.clear();
    dlg->Done();
    EXPECT_FALSE(dlg->IsPlaying());
    EXPECT_EQ(Count("halt"), 1);
    EXPECT_EQ(Count("caching resumed"), 1) << "caching comes back on every path";
}

} // namespace
} // namespace qc::ui
