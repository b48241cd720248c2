/*
 * Drives the player window through keys, mouse, commands and player events on a headless harness,
 * and checks what reaches the fake player, the settings, the bar's texts and the opener. The
 * fixture's Open builds a window over one FakePlayer; a test then writes the player's state and
 * position, clears its calls, acts, pumps the messages and compares. Harness time moves by
 * Advance, which also runs the window's tick. The settings are shared by the whole process, so the
 * fixture saves and restores them. The later tests need no window: they check the sliders, the
 * button, the meter and the frame and size arithmetic alone.
 */
#include "ui/player/PlayerWindow.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Ids.h"
#include "platform/window/core/ListHitTest.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/player/PlayerWindowTestDoubles.h"

namespace qc::ui {
namespace {

using test::At;
using test::FakeMediaFile;
using test::FakePlayer;

// A reference to the one shared settings object, not a copy: what a test writes here the window
// reads, and the other way round.
settings::AppParams& Params() {
    return settings::GetAppParams();
}

// One video stream of 320 x 180 at 25 frames a second and one stereo sound stream at 48000 Hz,
// without tags. Captions expected for it therefore come from the file name.
media::Ref<FakeMediaFile> Clip(double durationMs = 10000) {
    auto f = media::MakeRef<FakeMediaFile>();
    f->video = {
        media::VideoFormatInfo{.codecName = "h264", .width = 320, .height = 180, .frameRate = 25}};
    media::AudioFormatInfo a;
    a.sampleRate = 48000;
    a.channels = 2;
    f->audio = {a};
    f->durationMs = durationMs;
    return f;
}

// Records what the window tells its opener.
struct Listener : CPlayerEvents {
    // In the order of arrival, so front() is the first notice since the fixture was made and
    // back() the latest.
    std::vector<int> codes;
    void OnPlayerEvent(CMediaPlayerDlg*, int code, LPARAM) override { codes.push_back(code); }
};

// Each test gets a fresh harness, player and listener. Opening a second window within one test
// needs the first reset before, and the player, the listener's codes and the settings then carry
// over.
class PlayerWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        saved = Params();
        // Centring and fitting to the video are switched off so that the window's place does not
        // depend on the settings found at the start.
        Params().OnStartMoveWindowToCenter = 0;
        Params().OnLoadResizeToMovieBound = 0;
        Params().Repeat = 1;
        Params().Mute = 0;
        Params().Volume = 100;
        Params().WheelButton = 0;
        Params().PlaybackViewMode = 0;
        player = media::MakeRef<FakePlayer>();
    }
    void TearDown() override {
        // The window goes before the settings are put back, so nothing it writes while closing can
        // overwrite the restored values.
        window.reset();
        Params() = saved;
    }
    // A window over the fake player, opened modeless as an opener would set it up.
    void Open(bool fullScreenAtStart, bool closeOnLeaving, bool withFile = true,
              bool voiceOver = false) {
        // The window gets the fixture's player from outside, so each call it makes can be read in
        // player->calls. The fields below are set before CreateIndirect, since the window starts
        // up from them.
        window = std::make_unique<CMediaPlayerDlg>(player.Get());
        window->m_bVoiceOver = voiceOver;
        window->m_bFullScreenAtStart = fullScreenAtStart;
        window->m_bCloseOnLeavingFullScreen = closeOnLeaving;
        window->m_StartPosition = 0;
        window->m_TransportBar.m_pListener = &listener;
        if (withFile) {
            file = Clip(clipMs);
            FileRef d = FileRef::Adopt(new CFileDesc2());
            d->SetMediaFile(media::Ref<media::IMediaFile>(file.Get()));
            // The file on disk holds the word "data" and no media. Streams and length come from
            // the fake, which is why it is set before OpenFile; 0 means success.
            ASSERT_EQ(d->OpenFile(Touch("holiday_trip.mp4")), 0);
            window->m_StartFile = d;
        }
        // A failed ASSERT leaves Open but not the test that called it, as usual for fatal checks
        // in a helper function.
        ASSERT_TRUE(window->CreateIndirect(CMediaPlayerDlg::Template(), nullptr));
        window->ShowWindow(wk::SW_SHOW);
        // Start-up is finished by queued messages, so m_bStarted is checked after the pump and not
        // straight after creation.
        h.Pump();
        ASSERT_TRUE(window->m_bStarted);
    }
    // The folder carries the process id, so test processes running side by side do not write the
    // same file. The stream is a temporary that closes at the end of its statement, so the file is
    // complete before its path is returned.
    std::string Touch(const std::string& name) {
        const auto dir =
            std::filesystem::temp_directory_path() / ("qc_pw_" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / name) << "data";
        return (dir / name).string();
    }
    CPlayerControl& Bar() { return window->m_TransportBar; }
    // Keys go to the video page and not to the window itself, so these tests also cover the way a
    // key takes from the page up to the window's commands.
    void Key(int vk, std::initializer_list<int> modifiers = {}) {
        h.Key(vk, modifiers, window->m_VideoArea.m_View.m_hWnd);
        h.Pump();
    }

    // Declared before the window, so it is destroyed after it and the window can still use it
    // while closing.
    wk::test::Harness h;
    test::ResourceFolder res;
    settings::AppParams saved;
    media::Ref<FakePlayer> player;
    media::Ref<FakeMediaFile> file;
    // Read when Open makes the clip, so a test has to set it before calling Open. The fake
    // player's own duration does not follow it.
    double clipMs = 10000; // the length of the clip Open plays
    Listener listener;
    // Declared last and so destroyed first, because it uses the player, the file and the listener
    // above.
    std::unique_ptr<CMediaPlayerDlg> window;
};

// Follows one whole run: start, first tick, a position notice, the close command and an event
// after the close.
TEST_F(PlayerWindowTest, StartsWithTheFileAndClosesInOrder) {
    Open(false, false);
    EXPECT_EQ(window->GetWindowText(), "holiday_trip.mp4");
    // One tick fills the caption. The window title keeps the file name, while the caption shows it
    // as a title: no extension, a space for the underscore and a capital first letter.
    h.Advance(100);
    EXPECT_EQ(window->GetCaptionText(), "Holiday trip");
    EXPECT_EQ(Bar().m_Position.GetValue(), 0);
    int lo = 0, hi = 0;
    Bar().m_Position.GetRange(lo, hi);
    // The slider counts in milliseconds, so its upper end is the length of the clip.
    EXPECT_EQ(hi, 10000);
    EXPECT_TRUE(Bar().m_Position.IsWindowEnabled());
    EXPECT_EQ(player->source.Get(), static_cast<media::Object*>(file.Get()));
    EXPECT_EQ(listener.codes.front(), kNotifyFileCurrent);
    // The window's tick is timer 0 every 100 ms.
    player->state = media::kPlayerPlaying;
    // 6500 ms is expected as "00:06": the seconds are cut, not rounded.
    player->position = 6500;
    h.Advance(100);
    player->Raise(media::kPlayerEventPosition);
    h.Pump();
    EXPECT_EQ(Bar().m_LeftTime.GetText(), "00:06");
    // This command closes the window: the player is closed and the opener gets kNotifyClosing as
    // its last notice.
    window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(34829, 0), 0);
    h.Pump();
    EXPECT_TRUE(window->m_bClosing);
    EXPECT_TRUE(player->closed);
    EXPECT_EQ(listener.codes.back(), kNotifyClosing);
    // Late events after closing reach nothing.
    player->Raise(media::kPlayerEventPosition);
    // The fake gave up its sink in Close, so the Raise above calls nobody, and the pump shows that
    // no earlier message is left that would add a notice.
    h.Pump();
    EXPECT_EQ(listener.codes.back(), kNotifyClosing);
}

// A window ended from outside without its close sequence (the quit cancels the windows open in
// their own loops) still stops its player and tells its opener before it goes.
TEST_F(PlayerWindowTest, AWindowEndedFromOutsideClosesItsPlayerAsItGoes) {
    Open(false, false);
    player->state = media::kPlayerPlaying;
    // There is no pump after this call, so closing the player and telling the opener have to
    // happen inside DestroyWindow itself.
    window->DestroyWindow();
    EXPECT_TRUE(window->m_bClosing);
    EXPECT_TRUE(player->closed);
    EXPECT_EQ(listener.codes.back(), kNotifyClosing);
    EXPECT_EQ(CMediaPlayerDlg::GetOpen(), nullptr);
}

// A wait for a position is answered once the position is passed, also when no position notice
// came (the tick looks), and with false once its time is up.
TEST_F(PlayerWindowTest, PositionWaitsAnswerOnTheTickWithoutNotices) {
    Open(false, false);
    player->state = media::kPlayerPlaying;
    player->position = 500;
    // The callbacks hold this list by reference, and the window lives on until TearDown. A wait
    // left unanswered at the end of the test would keep a reference to a list that is gone.
    std::vector<std::pair<double, bool>> answers;
    window->WhenPositionPasses(2000, 60000, [&](bool ok) { answers.push_back({2000, ok}); });
    // The time allowed is 0, yet the wait is not answered inside the call: the position is still
    // 500, and the check for time run out comes with the tick.
    window->WhenPositionPasses(9000, 0, [&](bool ok) { answers.push_back({9000, ok}); });
    EXPECT_TRUE(answers.empty());
    player->position = 2500; // no notice
    h.Advance(100);
    // One tick answers both: 2500 is past 2000, so the first is true, while 9000 is not reached
    // and its time is up, so the second is false.
    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0], std::make_pair(2000.0, true));
    EXPECT_EQ(answers[1], std::make_pair(9000.0, false));
    window->WhenPositionPasses(1000, 0, [&](bool ok) { answers.push_back({1000, ok}); });
    ASSERT_EQ(answers.size(), 3u); // passed already: answered at once
    EXPECT_TRUE(answers[2].second);
}

TEST_F(PlayerWindowTest, WithoutFileOrPlayerTheWindowStaysUsable) {
    // The fake player is still there; what is missing is the file. Space must therefore send it
    // nothing, not even a start.
    Open(false, false, false);
    EXPECT_EQ(Bar().m_LeftTime.GetText(), "00:00");
    EXPECT_EQ(Bar().m_RightTime.GetText(), "00:00");
    EXPECT_FALSE(Bar().m_Position.IsWindowEnabled());
    player->calls.clear();
    Key(wk::VK_SPACE);
    EXPECT_TRUE(player->calls.empty());
    const wk::Menu menu = Bar().BuildContextMenu();
    EXPECT_EQ(menu.GetMenuString(0, wk::MF_BYPOSITION), "Play");
    // Each sub menu has to hold exactly one greyed "Empty" entry, so that a menu without tracks
    // still opens and cannot be chosen from.
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        if (wk::Menu* sub = menu.GetSubMenu(i)) {
            ASSERT_EQ(sub->GetMenuItemCount(), 1);
            EXPECT_EQ(sub->GetMenuString(0, wk::MF_BYPOSITION), "Empty");
            EXPECT_TRUE(sub->GetMenuState(0, wk::MF_BYPOSITION) & wk::MF_GRAYED);
        }
}

TEST_F(PlayerWindowTest, WithoutAPlayerObjectTheWindowOpensAndPlaysNothing) {
    // The factory yields a null object, which makes creating a player fail. The window is given no
    // player below, so it has to fall back on this factory.
    media::RegisterClass(media::CLSID_Player, [] { return media::Ref<media::Object>(); });
    window = std::make_unique<CMediaPlayerDlg>(nullptr);
    window->m_bFullScreenAtStart = false;
    // Asks for playback at start on purpose: start-up must get through that step without a player,
    // and the state must still read as stopped.
    window->m_bPlayAtStart = true;
    window->m_StartPosition = 0;
    file = Clip();
    FileRef d = FileRef::Adopt(new CFileDesc2());
    d->SetMediaFile(media::Ref<media::IMediaFile>(file.Get()));
    ASSERT_EQ(d->OpenFile(Touch("clip.mkv")), 0);
    window->m_StartFile = d;
    ASSERT_TRUE(window->CreateIndirect(CMediaPlayerDlg::Template(), nullptr));
    h.Pump();
    EXPECT_TRUE(window->m_bStarted);
    EXPECT_EQ(window->GetCollection().GetPlayer(), nullptr);
    EXPECT_EQ(window->GetCollection().GetState(), media::kPlayerStopped);
    // Both keys would normally reach the player. Here the point is that they pass without one.
    Key(wk::VK_SPACE);
    Key(wk::VK_RIGHT);
    EXPECT_FALSE(Bar().m_Volume.IsWindowEnabled());
    window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(34829, 0), 0);
    h.Pump();
    EXPECT_TRUE(window->m_bClosing);
    // The class registry is not part of the fixture, so TearDown does not touch it. The factory
    // from above is replaced here, or it would stay in force for later tests.
    media::RegisterClass(media::CLSID_Player, {});
}

// The menu is built from the state at the moment of the call, so the test builds it again after
// changing the file.
TEST_F(PlayerWindowTest, ContextMenuReadsThePlayStateAndTheTracks) {
    Open(false, false);
    player->state = media::kPlayerPlaying;
    const wk::Menu menu = Bar().BuildContextMenu();
    EXPECT_EQ(menu.GetMenuString(0, wk::MF_BYPOSITION), "Pause");
    // Without this flag the test would pass when no sub menu matches, since the checks inside the
    // loop would not run.
    bool sawVideo = false;
    // The sub menu is found by the id of its first entry and not by its place. The video tracks
    // and the title sets share that id, so the same search serves both menus.
    for (int i = 0; i < menu.GetMenuItemCount(); ++i)
        if (wk::Menu* sub = menu.GetSubMenu(i); sub && sub->GetMenuItemID(0) == 33030) {
            sawVideo = true;
            EXPECT_EQ(sub->GetMenuString(0, wk::MF_BYPOSITION), "Track 0");
            EXPECT_TRUE(sub->GetMenuState(0, wk::MF_BYPOSITION) & wk::MF_CHECKED);
        }
    EXPECT_TRUE(sawVideo);
    // A disc with three title sets lists them under "Title sets".
    FileRef f = window->GetCollection().GetCurrentFile();
    // The reference points to the window's own current file, so these fields act on the next menu.
    // Titles are named from 0: the third entry is "Title 2", and current title 1 ticks the second
    // entry.
    f->m_MediaType = kMediaTypeDvdTitleSets, f->m_TitleCount = 3, f->m_CurrentTitle = 1;
    const wk::Menu disc = Bar().BuildContextMenu();
    bool sawTitles = false;
    for (int i = 0; i < disc.GetMenuItemCount(); ++i)
        if (wk::Menu* sub = disc.GetSubMenu(i); sub && sub->GetMenuItemID(0) == 33030) {
            sawTitles = true;
            EXPECT_EQ(disc.GetMenuString(UINT(i), wk::MF_BYPOSITION), "Title sets");
            ASSERT_EQ(sub->GetMenuItemCount(), 3);
            EXPECT_EQ(sub->GetMenuString(2, wk::MF_BYPOSITION), "Title 2");
            EXPECT_TRUE(sub->GetMenuState(1, wk::MF_BYPOSITION) & wk::MF_CHECKED);
        }
    EXPECT_TRUE(sawTitles);
}

TEST_F(PlayerWindowTest, EndOfMediaRepeatsOrStaysPausedAtTheStart) {
    // Each round opens its own window because the fixture sets up once per test. The fake player
    // is the same in both rounds, so its state, position and calls are set anew after Open.
    for (const int repeat : {1, 0}) {
        SCOPED_TRACE(repeat);
        Params().Repeat = repeat;
        Open(false, false);
        player->state = media::kPlayerPlaying;
        player->position = 9990;
        player->calls.clear();
        // The fake changes nothing on this event by itself. The rewind to 0 and the state checked
        // below come from the calls the window makes in answer.
        player->Raise(media::kPlayerEventEnd);
        h.Pump();
        EXPECT_EQ(player->position, 0);
        EXPECT_EQ(player->state, repeat ? media::kPlayerPlaying : media::kPlayerPaused);
        window.reset();
    }
}

TEST_F(PlayerWindowTest, PositionDragFreezesTheTimesAndSeeksOnRelease) {
    Open(false, false);
    player->state = media::kPlayerPlaying;
    player->position = 1000;
    CFileposSlider& slider = Bar().m_Position;
    // The place to press is taken from the slider's real track, so the test does not depend on the
    // window's width.
    const RECT track = slider.GetTrackRect();
    const int y = (track.top + track.bottom) / 2;
    const int x = track.left + (track.right - track.left) / 2;
    player->calls.clear();
    h.Press(slider.m_hWnd, POINT{x, y});
    h.Move(slider.m_hWnd, POINT{x + 2, y});
    // Read once the drag has begun. The position notice that follows must leave this text as it is
    // until the button is released.
    const std::string frozen = Bar().m_LeftTime.GetText();
    EXPECT_TRUE(Bar().m_bDragging);
    player->position = 1200;
    player->Raise(media::kPlayerEventPosition);
    h.Pump();
    EXPECT_EQ(Bar().m_LeftTime.GetText(), frozen);
    h.Release(slider.m_hWnd, POINT{x + 2, y});
    h.Pump();
    EXPECT_FALSE(Bar().m_bDragging);
    // Exactly one call: moving the thumb sends no seek, the release sends one. The expected number
    // is read from the slider, as the step from pixels to milliseconds depends on its width.
    ASSERT_EQ(player->calls.size(), 1u);
    EXPECT_EQ(player->calls[0], "seek " + std::to_string(slider.GetValue()));
    // While stopped a release does not seek.
    player->state = media::kPlayerStopped;
    // The state was set to stopped just above, so the same press and release must now leave the
    // player alone.
    player->calls.clear();
    h.Press(slider.m_hWnd, POINT{x, y});
    h.Release(slider.m_hWnd, POINT{x, y});
    h.Pump();
    EXPECT_TRUE(player->calls.empty());
}

TEST_F(PlayerWindowTest, LeftTimeSwitchesBetweenElapsedAndRemaining) {
    Open(false, false);
    player->state = media::kPlayerPaused;
    player->position = 4000;
    const auto click = [&] {
        Bar().SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CPlayerControl::IDC_LEFT_TIME, 0), 0);
        return Bar().m_LeftTime.GetText();
    };
    // At 4000 of 10000 ms the remaining time is 6000 ms, so the first click gives "00:06" and the
    // second returns to the elapsed "00:04". The mode is kept in the settings, which is why it is
    // checked there too.
    EXPECT_EQ(click(), "00:06");
    EXPECT_EQ(Params().PlaybackViewMode, 1);
    EXPECT_EQ(click(), "00:04");
    EXPECT_EQ(Params().PlaybackViewMode, 0);
}

TEST_F(PlayerWindowTest, SeekKeysNeedPlaybackAndClampToTheMedia) {
    Open(false, false);
    // A null call means that the key must not reach the player at all. With a step of 30 s, 5000 +
    // 30000 is cut to the clip's 10000 and 5000 - 30000 to 0. With Alt the step is one second, so
    // 500 - 1000 also ends at 0.
    struct Case {
        std::int32_t state;
        double from;
        int vk;
        std::initializer_list<int> mods;
        const char* call;
    } cases[] = {
        {media::kPlayerStopped, 5000, wk::VK_RIGHT, {}, nullptr},
        {media::kPlayerPlaying, 5000, wk::VK_RIGHT, {}, "seek 10000"},
        {media::kPlayerPaused, 5000, wk::VK_LEFT, {}, "seek 0"},
        {media::kPlayerPlaying, 5000, wk::VK_RIGHT, {wk::VK_MENU}, "seek 6000"},
        {media::kPlayerPlaying, 500, wk::VK_LEFT, {wk::VK_MENU}, "seek 0"},
        {media::kPlayerStopped, 5000, wk::VK_RIGHT, {wk::VK_CONTROL}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vk) + " from " + std::to_string(c.from));
        player->state = c.state;
        player->position = c.from;
        player->calls.clear();
        Key(c.vk, c.mods);
        if (c.call) {
            ASSERT_FALSE(player->calls.empty());
            // Only the last call is compared, so calls made on the way to the seek do not matter
            // here.
            EXPECT_EQ(player->calls.back(), c.call);
        } else {
            EXPECT_TRUE(player->calls.empty());
        }
    }
    // A frame step while playing pauses first.
    player->state = media::kPlayerPlaying;
    player->calls.clear();
    Key(wk::VK_RIGHT, {wk::VK_CONTROL});
    // The whole list is compared, so the order counts: pause comes before the step, and nothing
    // else is sent.
    EXPECT_EQ(player->calls, (std::vector<std::string>{"pause", "step 1"}));
}

// Every key of the window's shortcut table, pressed on the video page of a minute-long clip that
// plays at 20 s, does its command; the voice-over keys do nothing outside voice-over mode.
TEST_F(PlayerWindowTest, EveryKeyOfTheTableDoesItsCommand) {
    using Calls = std::vector<std::string>;
    constexpr int kCtrl = wk::VK_CONTROL, kAlt = wk::VK_MENU, kShift = wk::VK_SHIFT;
    int infoDialogs = 0;
    h.OnModal<CFileInfo2>([&](CFileInfo2&) { ++infoDialogs; });
    struct Case {
        const char* what;
        int vk;
        std::vector<int> mods;
        bool voiceOver;
        double from;
        Calls calls;                   // the player's calls, when checked
        std::function<bool()> outcome; // what else the key did, when checked
    };
    // The inner function copies v, because the outer parameter is gone by the time the outcome is
    // checked.
    const auto volumeIs = [](int v) { return [v] { return Params().Volume == v; }; };
    // Numbers follow from the minute-long clip: Right from 45000 would reach 75000 and is cut to
    // 60000, Left from 20000 would reach -10000 and is cut to 0. The fake player's duration is
    // still 10000, so the upper limit has to come from the file.
    const Case cases[] = {
        {"Space plays or pauses", wk::VK_SPACE, {}, false, 20000, {"pause"}, {}},
        {"Play key", 250, {}, false, 20000, {"pause"}, {}},
        {"Ctrl+Pause", 19, {kCtrl}, false, 20000, {"pause"}, {}},
        {"Ctrl+P", 'P', {kCtrl}, false, 20000, {"pause"}, {}},
        {"Ctrl+S back to the start", 'S', {kCtrl}, false, 20000, {"pause", "seek 0"}, {}},
        {"Right 30 s on", wk::VK_RIGHT, {}, false, 20000, {"seek 50000"}, {}},
        {"Right stops at the end", wk::VK_RIGHT, {}, false, 45000, {"seek 60000"}, {}},
        {"Left 30 s back", wk::VK_LEFT, {}, false, 40000, {"seek 10000"}, {}},
        {"Left stops at 0", wk::VK_LEFT, {}, false, 20000, {"seek 0"}, {}},
        {"Ctrl+Right a frame on", wk::VK_RIGHT, {kCtrl}, false, 20000, {"pause", "step 1"}, {}},
        {"Alt+Right a second on", wk::VK_RIGHT, {kAlt}, false, 20000, {"seek 21000"}, {}},
        {"Ctrl+Left a frame back", wk::VK_LEFT, {kCtrl}, false, 20000, {"pause", "step -1"}, {}},
        {"Alt+Left a second back", wk::VK_LEFT, {kAlt}, false, 20000, {"seek 19000"}, {}},
        {"Backspace back to the start", wk::VK_BACK, {}, false, 20000, {"pause", "seek 0"}, {}},
        {"Up a volume step", wk::VK_UP, {}, false, 20000, {}, volumeIs(51)},
        {"Volume-up key", 175, {}, false, 20000, {}, volumeIs(51)},
        {"Down a volume step", wk::VK_DOWN, {}, false, 20000, {}, volumeIs(49)},
        {"Volume-down key", 174, {}, false, 20000, {}, volumeIs(49)},
        {"Ctrl+M mutes", 'M', {kCtrl}, false, 20000, {}, [] { return Params().Mute == 1; }},
        {"Ctrl+mute key", 173, {kCtrl}, false, 20000, {}, [] { return Params().Mute == 1; }},
        {"Ctrl+T on top", 'T', {kCtrl}, false, 20000, {}, [] { return Params().StayOnTop == 1; }},
        {"Ctrl+I file information",
         'I',
         {kCtrl},
         false,
         20000,
         {},
         [&] { return infoDialogs == 1; }},
        {"Alt+Enter full screen",
         wk::VK_RETURN,
         {kAlt},
         false,
         20000,
         {},
         [&] { return window->m_bFullScreen; }},
        {"Shift+Esc minimises",
         wk::VK_ESCAPE,
         {kShift},
         false,
         20000,
         {},
         [&] { return bool(window->IsIconic()); }},
        // The voice-over keys: nothing outside voice-over mode, their command in it.
        {"Ctrl+F outside voice-over", 'F', {kCtrl}, false, 20000, {}, {}},
        {"Ctrl+B outside voice-over", 'B', {kCtrl}, false, 20000, {}, {}},
        {"P outside voice-over",
         'P',
         {},
         false,
         20000,
         {},
         [&] { return !window->m_VideoArea.m_bPlayListShown; }},
        {"Ctrl+F a frame on", 'F', {kCtrl}, true, 20000, {"pause", "step 1"}, {}},
        {"Ctrl+. a frame on", 190, {kCtrl}, true, 20000, {"pause", "step 1"}, {}},
        {"Ctrl+B a frame back", 'B', {kCtrl}, true, 20000, {"pause", "step -1"}, {}},
        {"Ctrl+, a frame back", 188, {kCtrl}, true, 20000, {"pause", "step -1"}, {}},
        {"P shows the play list",
         'P',
         {},
         true,
         20000,
         {},
         [&] { return window->m_VideoArea.m_bPlayListShown; }},
    };
    // Set before the first Open, which reads it for every clip made in the loop.
    clipMs = 60000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Rows change these settings, as Ctrl+M leaves Mute at 1, so each round starts from the
        // same values and the order of the rows does not matter.
        Params().Volume = 50;
        Params().Mute = 0;
        Params().StayOnTop = 0;
        infoDialogs = 0;
        Open(false, false, true, c.voiceOver);
        // The slider is set along with the setting, so that one step up or down gives 51 or 49
        // from either of them.
        Bar().m_Volume.SetValue(50);
        player->state = media::kPlayerPlaying;
        player->position = c.from;
        player->calls.clear();
        // Key takes an initializer list, which cannot be made from the row's vector, so the
        // modifiers are held down by hand around the key.
        for (int mod : c.mods)
            h.SetKeyState(mod, true);
        Key(c.vk);
        // The harness serves all rows, so a modifier left down here would change the key of the
        // next row.
        for (int mod : c.mods)
            h.SetKeyState(mod, false);
        Calls calls;
        // Keeps the transport calls and drops the rest, such as volume calls, which rows with an
        // outcome of their own check through the settings.
        for (const std::string& call : player->calls)
            if (call.rfind("seek", 0) == 0 || call.rfind("step", 0) == 0 || call == "pause")
                calls.push_back(call);
        // A row with neither calls nor an outcome is compared with the empty list: the key must
        // not pause, seek or step. A row with an outcome alone skips this check.
        if (!c.outcome || !c.calls.empty()) {
            EXPECT_EQ(calls, c.calls);
        }
        if (c.outcome) {
            EXPECT_TRUE(c.outcome());
        }
        window.reset();
    }
}

// The converter's preview goes full screen over a player that stands at the end of its clip (a
// little past it, as players report the last frame's end): the bar shows the end at once, not
// 00:00, and a position notice there keeps it.
TEST_F(PlayerWindowTest, APreviewGoneFullScreenShowsWhereThePlayerStands) {
    clipMs = 4000;
    // State and position are set before the window exists, because it has to pick them up from a
    // player that is already standing somewhere.
    player->state = media::kPlayerPaused;
    player->position = 4017;
    window = std::make_unique<CMediaPlayerDlg>(player.Get());
    window->m_bFullScreenAtStart = true;
    window->m_bCloseOnLeavingFullScreen = true;
    // The player already has its clip, so the window must show the file without loading it into
    // the player again.
    window->m_bLoadStartFile = false;
    file = Clip(clipMs);
    FileRef d = FileRef::Adopt(new CFileDesc2());
    d->SetMediaFile(media::Ref<media::IMediaFile>(file.Get()));
    ASSERT_EQ(d->OpenFile(Touch("clip.mp4")), 0);
    window->m_StartFile = d;
    ASSERT_TRUE(window->CreateIndirect(CMediaPlayerDlg::Template(), nullptr));
    window->ShowWindow(wk::SW_SHOW);
    h.Pump();
    ASSERT_TRUE(window->m_bFullScreen);
    // Joins both times and the slider value into one text, so that one comparison covers all three
    // and a failure prints them together.
    const auto shown = [&] {
        return Bar().m_LeftTime.GetText() + " / " + Bar().m_RightTime.GetText() + " at " +
               std::to_string(Bar().m_Position.GetValue());
    };
    // Read before any position notice was raised. The position 4017 is past the clip's 4000 ms, so
    // the slider is held at 4000, and the right time comes from the file and not from the player's
    // 10000.
    EXPECT_EQ(shown(), "00:04 / 00:04 at 4000");
    player->Raise(media::kPlayerEventPosition);
    h.Pump();
    EXPECT_EQ(shown(), "00:04 / 00:04 at 4000");
    // Elsewhere in the clip it shows that place.
    player->position = 2500;
    player->Raise(media::kPlayerEventPosition);
    h.Pump();
    // 2500 ms is cut to "00:02" in the text, while the slider keeps the full 2500.
    EXPECT_EQ(shown(), "00:02 / 00:04 at 2500");
}

// Ctrl+I tells of the current file, or while the play list shows, of its selected take.
TEST_F(PlayerWindowTest, FileInformationTellsOfTheTakeWhileThePlayListShows) {
    std::vector<std::string> told;
    h.OnModal<CFileInfo2>([&](CFileInfo2& d) { told.push_back(d.m_Text); });
    Open(false, false, true, true);
    const std::string path = Touch("Record-000.wav");
    FileRef take = FileRef::Adopt(new CFileDesc2());
    take->m_Path = path;
    take->m_Title = "Record-000";
    window->GetCollection().AddRecording(take);
    window->m_VideoArea.m_PlayList.AddTake(-1, take.Get());
    // The take is selected before the first Ctrl+I. That press must still tell of the current
    // file, so it is the showing of the list that decides, not the selection.
    window->m_VideoArea.m_PlayList.m_List.SetItemState(0, wk::LVIS_SELECTED, wk::LVIS_SELECTED);
    const auto ctrlI = [&] {
        h.SetKeyState(wk::VK_CONTROL, true);
        Key('I');
        h.SetKeyState(wk::VK_CONTROL, false);
    };
    ctrlI();
    window->m_VideoArea.m_bPlayListShown = true;
    // The flag alone does not open the pane; ApplyPlayList brings the layout in line with it.
    window->m_VideoArea.ApplyPlayList();
    ASSERT_TRUE(window->m_VideoArea.IsPaneOpen());
    ctrlI();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_NE(told[0].find("holiday_trip.mp4"), std::string::npos) << told[0];
    EXPECT_NE(told[1].find(path), std::string::npos) << told[1];
}

// Esc pressed on the video page is the window's: full screen ends first, then the window closes;
// the page itself stays shown (a page taking Esc as its own dialog key would hide itself).
TEST_F(PlayerWindowTest, EscOnTheVideoPageLeavesFullScreenThenCloses) {
    // closeOnLeaving is false, so the first Esc may end full screen but not the window. With true
    // one Esc does both, as another test below shows.
    Open(true, false);
    ASSERT_TRUE(window->m_bFullScreen);
    Key(wk::VK_ESCAPE);
    EXPECT_FALSE(window->m_bFullScreen);
    EXPECT_FALSE(window->m_bClosing);
    EXPECT_TRUE(window->m_VideoArea.m_View.IsWindowVisible());
    Key(wk::VK_RETURN); // Enter is no command of the window: the page stays too
    EXPECT_TRUE(window->m_VideoArea.m_View.IsWindowVisible());
    Key(wk::VK_ESCAPE);
    EXPECT_TRUE(window->m_bClosing);
}

// A click on a take selects it and gives the list the keys: Home, End, Up and Down move the
// selection (the player's volume stays), and Ctrl+I tells of the take then selected.
TEST_F(PlayerWindowTest, AClickedTakeIsSelectedAndTakesTheListsKeys) {
    std::vector<std::string> told;
    h.OnModal<CFileInfo2>([&](CFileInfo2& d) { told.push_back(d.m_Text); });
    Open(false, false, true, true);
    CPlayList& list = window->m_VideoArea.m_PlayList;
    std::vector<std::string> paths;
    // Each take goes into the collection and into the list, in the same order, so a row number in
    // the list is also the index into paths.
    for (const char* name : {"Record-000", "Record-001", "Record-002"}) {
        paths.push_back(Touch(std::string(name) + ".wav"));
        FileRef take = FileRef::Adopt(new CFileDesc2());
        take->m_Path = paths.back();
        take->m_Title = name;
        window->GetCollection().AddRecording(take);
        list.AddTake(-1, take.Get());
    }
    window->m_VideoArea.m_bPlayListShown = true;
    window->m_VideoArea.ApplyPlayList();
    h.Pump();
    ASSERT_TRUE(list.IsWindowVisible());
    // The point lies one header and one full row down, plus 3 pixels, which is inside the second
    // row. Hence index 1 is expected.
    h.Click(list.m_List.m_hWnd, POINT{30, wk::kListHeaderHeight + wk::kListRowHeight + 3});
    h.Pump();
    EXPECT_EQ(list.GetFirstSelected(), 1);
    EXPECT_EQ(wk::GetFocus(), list.m_List.m_hWnd);
    const int volume = Bar().m_Volume.GetValue();
    // These keys go to the list and not to the video page as in the fixture's Key, because the
    // click has given the list the focus.
    const auto key = [&](int vk) {
        h.Key(vk, {}, list.m_List.m_hWnd);
        h.Pump();
    };
    key(wk::VK_DOWN);
    EXPECT_EQ(list.GetFirstSelected(), 2);
    key(wk::VK_HOME);
    EXPECT_EQ(list.GetFirstSelected(), 0);
    key(wk::VK_END);
    EXPECT_EQ(list.GetFirstSelected(), 2);
    key(wk::VK_UP);
    EXPECT_EQ(list.GetFirstSelected(), 1);
    // Up and Down are volume keys on the video page. The unchanged slider and setting show that
    // the list kept them for itself.
    EXPECT_EQ(Bar().m_Volume.GetValue(), volume);
    EXPECT_EQ(Params().Volume, 100);
    h.SetKeyState(wk::VK_CONTROL, true);
    h.Key('I', {}, list.m_List.m_hWnd);
    h.SetKeyState(wk::VK_CONTROL, false);
    h.Pump();
    ASSERT_EQ(told.size(), 1u);
    // The keys ended on row 1, so the dialog has to name the second take.
    EXPECT_NE(told[0].find(paths[1]), std::string::npos) << told[0];
}

TEST_F(PlayerWindowTest, WheelFollowsItsSetting) {
    Open(false, false);
    player->state = media::kPlayerPlaying;
    player->position = 3000;
    Params().Volume = 50;
    Bar().m_Volume.SetValue(50);
    // 120 is one wheel notch. With setting 0 it moves the volume from 50 to 55 and says so over
    // the video.
    window->OnWheel(120);
    EXPECT_EQ(Params().Volume, 55);
    EXPECT_EQ(window->m_VideoArea.m_View.m_Overlay.GetText(), "Volume: 55%");
    // The window is not opened again between the settings, so it has to read WheelButton at each
    // turn of the wheel. Setting 1 seeks a second per notch: 3000 back to 2000.
    Params().WheelButton = 1;
    player->calls.clear();
    window->OnWheel(-120);
    EXPECT_EQ(player->calls, (std::vector<std::string>{"seek 2000"}));
    // With setting 2 the wheel does nothing: no call, and the volume stays at the 55 from the
    // first turn.
    Params().WheelButton = 2;
    player->calls.clear();
    window->OnWheel(120);
    EXPECT_TRUE(player->calls.empty());
    EXPECT_EQ(Params().Volume, 55);
}

TEST_F(PlayerWindowTest, IdleFullScreenHidesTheBarsUntilTheMouseMoves) {
    Open(true, false);
    ASSERT_TRUE(window->m_bFullScreen);
    RECT r{};
    window->GetWindowRect(&r);
    EXPECT_EQ(r.right - r.left, wk::GetSystemMetrics(wk::SM_CXSCREEN));
    // The move gives the idle count a known start. From there 31 ticks leave the bars up and the
    // next one hides them.
    h.Move(window->m_VideoArea.m_View.m_hWnd, POINT{10, 10});
    for (int i = 0; i < 31; ++i)
        window->Tick();
    EXPECT_FALSE(window->m_bControlsHidden);
    window->Tick();
    EXPECT_TRUE(window->m_bControlsHidden);
    EXPECT_FALSE(Bar().IsWindowVisible());
    // The cursor is hidden while its count is below 0, following the system's ShowCursor counter,
    // and shown again from 0 on.
    EXPECT_LT(window->m_nCursorCount, 0);
    // The point differs from the first one, so this counts as real movement. The bars come back
    // with the tick after it, not with the move itself.
    h.Move(window->m_VideoArea.m_View.m_hWnd, POINT{20, 10});
    window->Tick();
    EXPECT_FALSE(window->m_bControlsHidden);
    EXPECT_TRUE(Bar().IsWindowVisible());
    EXPECT_GE(window->m_nCursorCount, 0);
}

TEST_F(PlayerWindowTest, EscapeLeavesFullScreenAndClosesOnlyAWizardPreview) {
    // The command is sent straight to the window here; the tests above reach it through the Esc
    // key. The two halves differ only in closeOnLeaving.
    Open(true, false);
    window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDCANCEL, 0), 0);
    h.Pump();
    EXPECT_FALSE(window->m_bFullScreen);
    EXPECT_FALSE(window->m_bClosing);
    // The first window has to go before Open builds the next one over the same player.
    window.reset();
    Open(true, true);
    window->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDCANCEL, 0), 0);
    h.Pump();
    EXPECT_TRUE(window->m_bClosing);
}

TEST_F(PlayerWindowTest, MaximiseGoesFullScreenAndRestoreComesBack) {
    Open(false, false);
    window->SetWindowPos(nullptr, 40, 30, 500, 400, wk::SWP_NOZORDER);
    RECT before{};
    // Read back instead of using the numbers above, so any limit the window puts on its size is
    // part of the comparison.
    window->GetWindowRect(&before);
    window->SendMessage(wk::WM_SYSCOMMAND, kSysMaximize, 0);
    EXPECT_TRUE(window->m_bFullScreen);
    // Full screen takes the caption off the style, and restoring must bring back both the caption
    // and the old rectangle.
    EXPECT_EQ(window->GetStyle() & wk::WS_CAPTION, 0u);
    window->SendMessage(wk::WM_SYSCOMMAND, kSysRestore, 0);
    EXPECT_FALSE(window->m_bFullScreen);
    RECT after{};
    window->GetWindowRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.bottom, before.bottom);
    EXPECT_NE(window->GetStyle() & wk::WS_CAPTION, 0u);
}

// The counter runs through four phases of 70 steps: title, album, year with genre and track,
// comment. A text shows for the first 50 steps of its phase and the last 20 are blank, so 210
// shows the comment and 260 nothing.
TEST_F(PlayerWindowTest, CaptionCycleWalksTheTags) {
    Open(false, false);
    FileRef f = window->GetCollection().GetCurrentFile();
    ASSERT_TRUE(f);
    struct Case {
        const char *artist, *album, *genre, *comment;
        int year, track;
        std::vector<std::pair<int, std::string>> at; // counter → text shown at it
    } cases[] = {
        {"Band",
         "Live",
         "Rock",
         "Nice",
         1999,
         3,
         {{0, "Band - Holiday trip"},
          {50, ""},
          {70, "Album: Live"},
          {140, "1999 - Rock, Track 3"},
          {210, "Comment: Nice"},
          {260, ""}}},
        {"",
         "",
         "Jazz",
         "",
         0,
         0,
         {{0, "Holiday trip"}, {70, ""}, {140, "Genre - Jazz"}, {210, ""}}},
        {"", "A", "", "", 0, 7, {{140, "Track 7"}}},
    };
    // Setting the counter directly and advancing once avoids running through the whole cycle for
    // each text. Empty texts and zeros count as missing: with the track alone, phase 140 shows
    // "Track 7".
    for (const Case& c : cases) {
        f->m_Artist = c.artist, f->m_Album = c.album, f->m_Genre = c.genre,
        f->m_Comment = c.comment, f->m_Year = c.year, f->m_Track = c.track;
        for (const auto& [at, text] : c.at) {
            window->SetInfoPageCounter(at);
            window->AdvanceCaption();
            EXPECT_EQ(window->GetCaptionText(), text) << "at " << at << " of " << c.genre;
        }
    }
    // The cycle wraps from 280 to 0.
    window->SetInfoPageCounter(279);
    window->AdvanceCaption();
    // Four phases of 70 make 280, so the step after 279 starts again.
    EXPECT_EQ(window->GetInfoPageCounter(), 0);
    // Nothing but the title: the first line stays.
    f->m_Artist = "", f->m_Album = "", f->m_Genre = "", f->m_Comment = "", f->m_Year = 0,
    f->m_Track = 0;
    window->SetInfoPageCounter(0);
    for (int i = 0; i < 400; ++i)
        window->AdvanceCaption();
    // With no other phase to show, the counter must not even reach the blank part at 50, or the
    // title would blink.
    EXPECT_LT(window->GetInfoPageCounter(), 50);
    EXPECT_EQ(window->GetCaptionText(), "Holiday trip");
    // Skipped phases move the counter on by 70.
    f->m_Artist = "", f->m_Album = "", f->m_Genre = "G", f->m_Comment = "";
    window->SetInfoPageCounter(50);
    window->AdvanceCaption();
    // At 50 the album phase is next but empty, so it is skipped: 50 + 1 + 70 = 121, which lies in
    // the blank before the genre phase at 140.
    EXPECT_EQ(window->GetInfoPageCounter(), 121);
}

TEST_F(PlayerWindowTest, MuteAndVolumeWithoutRendererChangeNoSound) {
    // Set before Open, because the window looks for the audio output while it starts.
    player->withOutput = false;
    Open(false, false);
    EXPECT_FALSE(Bar().m_Volume.IsWindowEnabled());
    Bar().ToggleMute();
    // The first toggle still changes the setting, the button's picture and the text over the
    // video, although there is no output to silence.
    EXPECT_EQ(Params().Mute, 1);
    EXPECT_EQ(Bar().m_btnMute.GetPrefix(), "mute_");
    EXPECT_EQ(window->m_VideoArea.m_View.m_Overlay.GetText(), "Mute");
    Bar().ToggleMute(); // no renderer: the volume is not applied, so it stays muted
    EXPECT_EQ(Params().Mute, 1);
}

TEST_F(PlayerWindowTest, ClicksOnTheVideoRunTheirActions) {
    Open(false, false);
    const wk::HWND view = window->m_VideoArea.m_View.m_hWnd;
    player->state = media::kPlayerPaused;
    // Starts from pause, so one click has to start playback. The double click then goes to the
    // same point and must end in full screen.
    h.Click(view, POINT{20, 20});
    h.Pump();
    EXPECT_EQ(player->state, media::kPlayerPlaying);
    h.DoubleClick(view, POINT{20, 20});
    h.Pump();
    EXPECT_TRUE(window->m_bFullScreen);
}

TEST_F(PlayerWindowTest, FullScreenPreviewOverAGivenPlayerReportsTheChoices) {
    file = Clip();
    // A second sound track, so that the choice of track 1 in the handler is a real one and differs
    // from the default.
    file->audio.push_back(file->audio[0]);
    player->state = media::kPlayerPaused;
    // Runs in place of the modal loop while RunFullScreenPreview is waiting. It must end the
    // dialog itself, which the cancel command does, since this preview closes on leaving full
    // screen.
    h.OnModal<CMediaPlayerDlg>([&](CMediaPlayerDlg& d) {
        EXPECT_TRUE(d.m_bFullScreen);
        EXPECT_EQ(player->state, media::kPlayerPlaying); // it was playing: it plays on
        EXPECT_TRUE(player->source == nullptr);          // the player keeps its own source
        d.GetCollection().SelectAudioTrack(1);
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDCANCEL, 0), 0); // leaves: closes
    });
    // The result is read after the handler has run, so the track selected there comes back to the
    // caller. The fixture's own window is not used in this test.
    const FullScreenPreviewResult r =
        RunFullScreenPreview(player.Get(), file.Get(), Touch("source.mkv"), true, nullptr);
    EXPECT_EQ(r.audioTrack, 1);
    EXPECT_EQ(r.title, 0);
    // The preview plays on with its player: the window leaves it open.
    EXPECT_FALSE(player->closed);
}

TEST(PlayerControls, ColoursRangesAndGeometry) {
    // The alpha byte FF is dropped, and EA, EF and F3 become red 234, green 239 and blue 243.
    EXPECT_EQ(ArgbToColorref(0xFFEAEFF3), RGB(234, 239, 243));
    wk::test::Harness h;
    wk::Wnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "P", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 400, 100},
                                nullptr, 0));
    CFileposSlider slider;
    ASSERT_TRUE(slider.CreateEx(0, "CFileposSlider", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                RECT{0, 0, 300, 20}, &parent, 1011));
    // The ends are given the wrong way round on purpose: the slider has to sort them, and a value
    // of 1500 is then held at 1000.
    slider.SetRange(1000, 0);
    int lo = 0, hi = 0;
    slider.GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1000);
    slider.SetValue(1500);
    EXPECT_EQ(slider.GetValue(), 1000);
    // Without pictures the thumb is half the height wide and the track spares half of it.
    EXPECT_EQ(slider.GetThumbSize().cx, 10);
    EXPECT_EQ(slider.GetTrackRect().left, 5);
    EXPECT_EQ(slider.GetThumbRect().left, 290);
}

// Counts the sliders' notifications.
class SliderParent : public wk::Wnd {
public:
    // The first counts notices while the value changes, the second those of a final value.
    int moving = 0, released = 0;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_CONTROL_CHANGING)
            ++moving;
        if (msg == WM_CONTROL_FINAL)
            ++released;
        // The messages are passed on after counting, so the parent otherwise behaves like a plain
        // window.
        return wk::Wnd::WindowProc(msg, w, l);
    }
};

TEST(PlayerControls, ARestingDragReportsARelease) {
    wk::test::Harness h;
    SliderParent parent;
    ASSERT_TRUE(parent.CreateEx(0, "P", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 400, 100},
                                nullptr, 0));
    CVolumeSlider slider;
    ASSERT_TRUE(slider.CreateEx(0, "CVolumeSlider", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                RECT{0, 0, 100, 10}, &parent, 1012));
    h.Press(slider.m_hWnd, POINT{10, 5});
    h.Move(slider.m_hWnd, POINT{40, 5});
    // The slider is 100 wide, so x = 40 gives a value of 40.
    EXPECT_EQ(slider.GetValue(), 40);
    EXPECT_GE(parent.moving, 1);
    // 600 ms of rest are not yet enough; the next 20 ms bring the notice.
    h.Advance(20 * 30);
    EXPECT_EQ(parent.released, 0);
    h.Advance(20);
    EXPECT_EQ(parent.released, 1);
    // The notice for resting does not end the drag. The real release is reported again, which
    // gives two in all.
    EXPECT_TRUE(slider.IsDragging());
    h.Release(slider.m_hWnd, POINT{40, 5});
    EXPECT_EQ(parent.released, 2);
}

TEST(PlayerControls, ButtonWithoutDisabledImageAndMeterFill) {
    wk::test::Harness h;
    test::ResourceFolder res;
    // Only the normal and the highlighted picture exist. The pressed and disabled ones named below
    // are missing on purpose.
    res.PutPng("t_normal", test::Solid(8, 8, RGB(200, 0, 0)));
    res.PutPng("t_highlighted", test::Solid(8, 8, RGB(0, 200, 0)));
    res.PutPng("m_back", test::Solid(4, 4, RGB(0, 0, 0)));
    res.PutPng("m_fill", test::Solid(4, 4, RGB(0, 255, 0)));
    wk::Wnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "P", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 400, 100},
                                nullptr, 0));
    CImageButtonEx button;
    ASSERT_TRUE(button.Create("", wk::WS_CHILD | wk::WS_VISIBLE | wk::BS_OWNERDRAW,
                              RECT{0, 0, 8, 8}, &parent, 1001));
    // The result is false because two pictures are missing, but the button stays usable: when
    // disabled it is drawn with its normal red picture.
    EXPECT_FALSE(button.SetImages("t_normal", "t_highlighted", "t_pressed", "t_disabled"));
    button.m_bAnimate = 0;
    button.EnableWindow(FALSE);
    EXPECT_EQ(At(h.Render(button.m_hWnd), 4, 4), RGB(200, 0, 0));

    CVolumePeaks meter;
    ASSERT_TRUE(meter.CreateEx(0, "CVolumePeaks", "", wk::WS_CHILD | wk::WS_VISIBLE,
                               RECT{0, 20, 200, 40}, &parent, 1050));
    meter.SetImages("m_back", "m_fill");
    // -30 is halfway between -60 and 0, so half of the 200 pixels is filled. Pixel 99 is still
    // green and pixel 101 already shows the background.
    meter.SetRange(-60, 0);
    meter.SetValue(-30);
    EXPECT_EQ(meter.GetFillWidth(), 100);
    const gfx::Image picture = h.Render(meter.m_hWnd);
    EXPECT_EQ(At(picture, 99, 1), RGB(0, 255, 0));
    EXPECT_EQ(At(picture, 101, 1), RGB(0, 0, 0));
    // The lowest value fills nothing, so even the left edge shows the background.
    meter.SetValue(-60);
    EXPECT_EQ(At(h.Render(meter.m_hWnd), 2, 1), RGB(0, 0, 0));
}

TEST(PlayerWindowGeometry, PositionsFallInFrames) {
    // At 25 frames a second a frame lasts 40 ms, and a started frame counts in full: 1000 / 40 is
    // exactly 25, while 1001 ms already gives 26. A position that is not a number gives 0.
    EXPECT_EQ(PlayerFrameOf(1000, 25), 25);
    EXPECT_EQ(PlayerFrameOf(1001, 25), 26);
    EXPECT_EQ(PlayerFrameOf(40, 25), 1);
    EXPECT_EQ(PlayerFrameOf(0, 25), 0);
    EXPECT_EQ(PlayerFrameOf(std::nan(""), 25), 0);
}

TEST(PlayerWindowGeometry, VideoSizeKeptInsideTheWorkArea) {
    const RECT work{0, 0, 1000, 700};
    // Each window becomes the video's width by its height plus 100 for the bars, with its top left
    // corner kept if it fits. In the third row 800 + 640 passes 1000, so the window moves left to
    // 360; in the last one the size is cut to the work area.
    struct Case {
        RECT window;
        int w, h;
        RECT expected;
    } cases[] = {
        {{100, 100, 500, 400}, 640, 360, {100, 100, 740, 560}},
        {{-50, 10, 100, 100}, 320, 240, {0, 10, 320, 350}},
        {{800, 500, 900, 600}, 640, 360, {360, 240, 1000, 700}},
        {{0, 0, 100, 100}, 2000, 900, {0, 0, 1000, 700}},
    };
    for (const Case& c : cases) {
        const RECT r = FitWindowToVideo(c.window, c.w, c.h, 100, work, 300);
        EXPECT_EQ(r.left, c.expected.left);
        EXPECT_EQ(r.top, c.expected.top);
        EXPECT_EQ(r.right, c.expected.right);
        EXPECT_EQ(r.bottom, c.expected.bottom);
    }
    // A video narrower than the bars' controls: the window keeps the controls' width.
    const RECT narrow = FitWindowToVideo({100, 100, 200, 200}, 320, 240, 150, work, 600);
    // The video's 320 is below the least width of 600, which therefore wins. The height is not
    // scaled along with it: 240 + 150 = 390.
    EXPECT_EQ(narrow.right - narrow.left, 600);
    EXPECT_EQ(narrow.bottom - narrow.top, 390);
}

} // namespace
} // namespace qc::ui
