/*
 * Checks how the converter's preview reacts to its slider, crop, volume and aspect controls and to
 * player events. The fixture builds a profile manager holding one selected file, puts a port over
 * it and attaches the preview to a fake player that logs its calls as strings. The tests act
 * through window messages or direct calls, pump the harness after raising a player event, then
 * read the results from the preview's JSON description, the call log and the player's state.
 * Volume settings are shared by the whole process, so the test that changes them must put them
 * back.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "media/profiles/ProfileManager.h"
#include "model/filedesc/FileDesc.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/controls/DrawnControl.h"
#include "ui/converter/ConverterPages.h"
#include "ui/converter/ManagerProfiles.h"
#include "ui/player/PlayerWindow.h"
#include "ui/player/PlayerWindowTestDoubles.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

// The preview over a recording player, with one source of 65.4 s in the manager's list.
class FilePreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The last argument 0 keeps a driver already set in the environment; otherwise SDL's dummy
        // driver is chosen, so no sound device is needed.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        // A failed ASSERT in SetUp skips the test body, but TearDown still runs, so the cleanup
        // has to cope with members that were never filled.
        ASSERT_EQ(media::create(media::CLSID_ProfileConfig, config), S_OK);
        profiles::SetProfileConfig(config.Get());
        profiles::ProfileManagerOptions options;
        options.installFolder = (qc::test::TestRoot() / "install").string() + "/";
        fs::create_directories(options.installFolder);
        manager = std::make_unique<profiles::CProfileManager>("Quillcut", "Profiles", 0, options);
        port = std::make_unique<CManagerProfiles>(*manager);
        port->RestoreChoices(0);
        CFileDesc* file = nullptr;
        CreateFileDesc(&file, manager.get());
        TVideoStreamInfo v;
        v.Width = 320;
        v.Height = 240;
        // Milliseconds: 65400 is 65.4 s, which the preview shows as 01:05. The same size and
        // length are given to the fake clip below; keep the two in step.
        v.Duration = 65400;
        file->m_MediaInfo.VideoStreams.push_back(v);
        file->m_nVideoStreams = 1;
        clip = media::MakeRef<test::FakeMediaFile>();
        clip->video = {media::VideoFormatInfo{
            .codecName = "ffv1", .width = 320, .height = 240, .frameRate = 25}};
        media::AudioFormatInfo a;
        a.sampleRate = 48000;
        a.channels = 2;
        // Two equal tracks, matching m_nAudioStreams below, so that the full screen test has a
        // track 1 to switch to.
        clip->audio = {a, a};
        clip->durationMs = 65400;
        file->m_pMediaFile = media::Ref<media::IMediaFile>(clip.Get());
        file->m_nAudioStreams = 2;
        file->m_FileName = (qc::test::TestRoot() / "clip.mkv").string();
        std::ofstream(file->m_FileName) << "data";
        manager->AddFile(file);
        manager->SelectFile(0);
        ASSERT_TRUE(
            owner.Create("QcPreviewOwner", "", wk::WS_POPUP, RECT{0, 0, 800, 500}, nullptr, 0));
        player = media::MakeRef<test::FakePlayer>();
        // The fixture keeps its own reference in player, which lets a test read the call log and
        // the sink even after the preview has released the player.
        preview.UsePlayer(media::Ref<media::IPlayer>(player.Get()));
        PageContext context;
        context.profiles = port.get();
        context.manager = manager.get();
        ASSERT_TRUE(preview.Attach(context, &owner));
    }
    // Users go before what they use: the preview's window before its owner, and the port before
    // the manager it was built on. The shared profile configuration is cleared last, once the
    // manager is gone.
    void TearDown() override {
        preview.ReleasePlayer();
        preview.DestroyWindow();
        owner.DestroyWindow();
        port.reset();
        manager.reset();
        profiles::SetProfileConfig(nullptr);
    }
    std::string Dump() {
        CJsonWriter w;
        preview.Describe(w);
        return w.Text();
    }
    // Matches a whole logged entry, arguments included: "seek 12300" is not found by "seek". The
    // log grows until a test clears it, so clear it before checking what a single step caused.
    bool Called(const std::string& call) const {
        return std::find(player->calls.begin(), player->calls.end(), call) != player->calls.end();
    }

    // Members are destroyed in reverse order, so the harness, declared first, outlives the windows
    // declared after it.
    wk::test::Harness h;
    media::Ref<media::IProfileConfig> config;
    std::unique_ptr<profiles::CProfileManager> manager;
    std::unique_ptr<CManagerProfiles> port;
    wk::Wnd owner;
    media::Ref<test::FakePlayer> player;
    media::Ref<test::FakeMediaFile> clip;
    CFilePreview preview;
};

TEST_F(FilePreviewTest, DraggingMovesTheTextAndTheReleaseSeeks) {
    preview.SetFile(0);
    EXPECT_TRUE(Called("source"));
    EXPECT_EQ(player->state, media::kPlayerPaused); // ready at the first frame
    EXPECT_NE(Dump().find("\"time\":\"00:00/01:05\""), std::string::npos) << Dump();
    player->calls.clear();
    // One slider step is 100 ms: position 123 gives 12.3 s, shown as 00:12 and later sought as
    // 12300. In the other direction, 20000 ms puts the slider at 200.
    preview.GetSlider().SetPos(123);
    preview.SendMessage(WM_CONTROL_CHANGING, WPARAM(preview.GetSlider().GetSafeHwnd()), 0);
    EXPECT_NE(Dump().find("\"time\":\"00:12/01:05\""), std::string::npos) << Dump();
    EXPECT_TRUE(player->calls.empty());
    // Positions reported meanwhile leave the dragged text.
    player->position = 5000;
    player->Raise(media::kPlayerEventPosition);
    h.Pump();
    EXPECT_NE(Dump().find("\"time\":\"00:12/01:05\""), std::string::npos);
    // The final message ends the drag: the seek is sent now, and position events move the text and
    // the slider again.
    preview.SendMessage(WM_CONTROL_FINAL, WPARAM(preview.GetSlider().GetSafeHwnd()), 0);
    EXPECT_TRUE(Called("seek 12300"));
    player->position = 20000;
    player->Raise(media::kPlayerEventPosition);
    h.Pump();
    EXPECT_NE(Dump().find("\"time\":\"00:20/01:05\""), std::string::npos) << Dump();
    EXPECT_EQ(preview.GetSlider().m_nPos, 200);
}

TEST_F(FilePreviewTest, ACropChangeRedrawsAPausedFrameAndLeavesAPlayingOne) {
    preview.SetFile(0);
    ASSERT_TRUE(preview.GetCrop().GetSafeHwnd());
    player->position = 3000;
    // Drops the calls made while loading, so the seek found below can only come from the crop
    // change.
    player->calls.clear();
    preview.GetCrop().SetWindowText("40");
    preview.OnCropChanged();
    EXPECT_TRUE(Called("seek 3000")); // paused: the frame is shown again at once
    preview.PlayPause();
    ASSERT_EQ(player->state, media::kPlayerPlaying);
    player->calls.clear();
    preview.GetCrop().SetWindowText("60");
    preview.OnCropChanged();
    EXPECT_FALSE(Called("seek 3000"));
    // Play/Pause shows the other picture; Stop readies the first frame.
    EXPECT_FALSE(preview.IsPlayIconShown());
    // Stop leaves the player paused with the file still loaded, whereas Reset, in the next test,
    // leaves it stopped with no file previewed.
    preview.Stop();
    EXPECT_TRUE(preview.IsPlayIconShown());
    EXPECT_EQ(player->state, media::kPlayerPaused);
}

TEST_F(FilePreviewTest, AfterResetAndReleaseEventsChangeNothing) {
    preview.SetFile(0);
    preview.PlayPause();
    preview.Reset();
    EXPECT_EQ(preview.GetPreviewedIndex(), -1);
    EXPECT_EQ(player->state, media::kPlayerStopped);
    // The player is still connected here, since ReleasePlayer comes later; the event must be
    // ignored because no file is previewed, and the time stays 00:00/00:00.
    player->position = 9000;
    player->Raise(media::kPlayerEventPosition);
    h.Pump();
    EXPECT_NE(Dump().find("\"time\":\"00:00/00:00\""), std::string::npos) << Dump();
    // TearDown calls ReleasePlayer again, so a second call must be harmless.
    preview.ReleasePlayer();
    EXPECT_TRUE(Called("unadvise"));
    EXPECT_TRUE(Called("close"));
    EXPECT_EQ(player->sink, nullptr);
    // Nothing to play any more.
    preview.PlayPause();
    preview.ShowFullScreen();
}

TEST_F(FilePreviewTest, TheVolumeBarUnmutesAndStoresTheVolume) {
    auto& p = settings::GetAppParams();
    p.Mute = 1;
    p.Volume = 100;
    // The bar's position is the volume itself: 35 is stored as 35. No file has been set, so the
    // bar has to work without one.
    preview.GetVolume().SetPos(35);
    preview.SendMessage(WM_CONTROL_CHANGING, WPARAM(preview.GetVolume().GetSafeHwnd()), 0);
    EXPECT_EQ(p.Mute, 0);
    EXPECT_EQ(p.Volume, 35);
    EXPECT_FALSE(player->calls.empty());
    // The settings outlive this test, so the volume goes back to 100. A failed EXPECT does not
    // return early, so this line is still reached.
    p.Volume = 100;
}

TEST_F(FilePreviewTest, OnlyTheFormatsAspectModesAreOfferedAndTheyShowTheirRatio) {
    preview.SetFile(0);
    const std::string mp4 = Dump();
    EXPECT_NE(mp4.find("\"aspect_items\":[\"No correction\",\"Reaspect image\"]"),
              std::string::npos)
        << mp4;
    EXPECT_NE(mp4.find("\"crop_enabled\":false"), std::string::npos) << mp4;
    // The DVD's corrections: 16:9 shows 16 and 9 and opens the crop.
    port->SetDevice(1);
    ASSERT_EQ(port->GetOutputFormat(), 1);
    preview.ApplyOutputFormat(false);
    wk::ComboBox& box = preview.GetAspectBox();
    // The entry is looked up by its item data, 3, because its place in the list depends on the
    // format. It stays -1 if the mode is not offered, and the ASSERT then stops the test before
    // the selection.
    int wide = -1;
    for (int i = 0; i < box.GetCount(); ++i)
        if (box.GetItemData(i) == 3)
            wide = i;
    ASSERT_GE(wide, 0) << Dump();
    wk::user::Select(box.GetSafeHwnd(), wide);
    const std::string dvd = Dump();
    EXPECT_NE(dvd.find("\"aspect_mode\":3"), std::string::npos) << dvd;
    EXPECT_NE(dvd.find("\"ratio_x\":\"16\",\"ratio_y\":\"9\""), std::string::npos) << dvd;
    EXPECT_NE(dvd.find("\"crop_enabled\":true"), std::string::npos) << dvd;
}

TEST_F(FilePreviewTest, FullScreenPlaysOnTheSamePlayerAndAChangedTrackAnsweredNoIsKept) {
    preview.SetFile(0);
    preview.PlayPause();
    ASSERT_EQ(player->state, media::kPlayerPlaying);
    // Remembered to prove that the preview takes the picture back after full screen, which uses
    // the same player.
    media::IVideoPresenter* own = player->presenter;
    ASSERT_NE(own, nullptr);
    bool shown = false;
    // The handler and the No answer are set up before ShowFullScreen, because the dialog is modal:
    // it must be closed from inside, here by IDCANCEL, for that call to return.
    h.OnModal<CMediaPlayerDlg>([&](CMediaPlayerDlg& d) {
        shown = d.m_bFullScreen;
        d.GetCollection().SelectAudioTrack(1);
        d.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDCANCEL, 0), 0);
    });
    h.AnswerTask(wk::IDNO);
    preview.ShowFullScreen();
    EXPECT_TRUE(shown);
    // The source keeps its track, the player is the preview's again and plays on.
    EXPECT_EQ(manager->GetFile(0)->m_nCurrentAudioStream, 0);
    EXPECT_FALSE(player->closed);
    EXPECT_EQ(player->presenter, own);
    EXPECT_EQ(player->state, media::kPlayerPlaying);
    EXPECT_FALSE(preview.IsPlayIconShown());
}

} // namespace
} // namespace qc::ui
