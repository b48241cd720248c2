/*
 * Drives the multicam settings dialog in a headless window harness and checks what it does to the
 * clip it edits. The fixture supplies a library, an owner window, a recorder for message boxes and
 * clips whose cameras start at a marker offset. A test opens the dialog on a clip, edits through
 * the controls or the dialog's own methods, then ends with OK or Cancel and looks at the clip, the
 * recorded messages or the player. Settings the dialog reads are shared by the whole process, so
 * they are saved before a test and put back after it.
 */
#include "ui/multicam/MulticamSettingsDlg.h"

#include <gtest/gtest.h>

#include <functional>

#include "TestEnvironment.h"
#include "base/langstrings/LanguageManager.h"
#include "base/langstrings/ProgramStringSource.h"
#include "base/messages/Message.h"
#include "formats/multicam/MulticamTestSupport.h"
#include "model/library/LibraryTestSupport.h"
#include "platform/media/player/PlayerObjects.h"
#include "platform/media/player/PlayerTestDoubles.h"
#include "platform/registry/Profile.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commandbars/ReportControlState.h"
#include "ui/controls/DrawnControl.h"
#include "ui/player/EmbeddedPlayer.h"
#include "ui/player/PlayerWindowTestDoubles.h"
#include "ui/resourcespane/ResourceRows.h"

namespace qc::ui {
namespace {

using formats::CResourceMulticam;
using formats::MulticamRef;

// An audio search that connects no camera.
class CNoMatchSearch : public formats::IMulticamAudioSearch {
public:
    // Accepting each camera and giving it a length lets the synchronisation get as far as asking
    // for offsets, so the failure comes from the matching and not from opening a file.
    bool Open(std::size_t, const CResourceVideo&, std::int32_t) override { return true; }
    double Length(std::size_t) override { return 2000; }
    std::optional<double> FindOffset(std::size_t, std::size_t, bool thorough) override {
        // The two kinds of search are counted apart, so a test can tell whether the thorough one
        // ran after the user was asked.
        ++(thorough ? thoroughCalls : fastCalls);
        return std::nullopt;
    }
    int fastCalls = 0, thoroughCalls = 0;
};

// Holds what the tests share. The dialog is declared after the owner, project and library it
// depends on, so it is also destroyed before them.
class MulticamSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        libtest::UseTestDataFolder();
        h.SetDpi(96);
        // The pane mode is a process-wide setting, so the old value is kept for TearDown. Mode 1
        // goes with the "ResourcesPane1" profile section, whose saved state is emptied so that a
        // layout stored by another test can't change the list.
        savedMode = settings::GetAppParams().ResourcePaneMode;
        settings::GetAppParams().ResourcePaneMode = 1;
        regstore::WriteProfileBinary("ResourcesPane1", "State", nullptr, 0);
        base::CLanguageManager::Instance().SetStringSource(&strings);
        // Message boxes would wait for a user. Here each one is recorded as "headline|content" and
        // answered at once with the current value of answer, which a test may change before it
        // triggers the message.
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& content,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            base::MessageSettings*) -> INT_PTR {
            messages.push_back(headline + "|" + content);
            return answer;
        });
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 1000, 700}, nullptr, 0));
    }
    void TearDown() override {
        // A test may already have destroyed the window, so the handle is checked first. The dialog
        // has to go before its owner window.
        if (dialog && dialog->m_hWnd)
            dialog->DestroyWindow();
        dialog.reset();
        owner.DestroyWindow();
        // The presenter captures this fixture and the language manager points at its strings
        // member. Both are detached here because they would otherwise refer to a destroyed
        // fixture.
        msg::SetTaskMessagePresenter(nullptr);
        base::CLanguageManager::Instance().SetStringSource(nullptr);
        settings::GetAppParams().ResourcePaneMode = savedMode;
    }
    // A clip of three cameras placed at 777 ms each, so that a synchronisation shows (it puts
    // cameras that start together at 0).
    MulticamRef MakeClip(bool inLibrary) {
        // A clip outside the library gets no library pointer at all, yet its cameras are still
        // made in the fixture's library. The cameras have ids 1 to 3 in clip order, which lets the
        // order be checked by id.
        auto clip = MulticamRef::Adopt(new CResourceMulticam(inLibrary ? library : nullptr));
        clip->m_strFileName = "Show";
        for (int id = 1; id <= 3; ++id)
            clip->AddCamera(ResourceObjectRef(multicamtest::AddTestVideo(library, id, 2000).Get()),
                            777);
        if (inLibrary)
            library->AddResource(ResourceObjectRef(clip.Get()), false);
        return clip;
    }
    CMulticamSettingsDlg& Open(const MulticamRef& clip) {
        // The clip is set before Create because the dialog fills its controls from it and takes
        // its backup while opening. The returned reference lasts until the next Open or TearDown,
        // since both replace or delete the dialog.
        dialog = std::make_unique<CMulticamSettingsDlg>(&owner);
        dialog->SetClip(clip);
        EXPECT_TRUE(dialog->Create(IDD_MULTICAM_SETTINGS, &owner));
        h.Pump();
        return *dialog;
    }
    static bool Synced(const CResourceMulticam& clip) {
        // Only the first camera is looked at, so the clip needs at least one. An offset still at
        // 777 means that no synchronisation has placed the cameras.
        return clip.GetCameras().front().syncOffset != 777;
    }

    wk::test::Harness h;
    base::CProgramStringSource strings;
    wk::Wnd owner;
    libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library =
        CResourceLibrary::Create(nullptr, &project, nullptr);
    std::unique_ptr<CMulticamSettingsDlg> dialog;
    std::vector<std::string> messages;
    INT_PTR answer = msg::kAnswerOk;
    int savedMode = 0;
};

// Each row makes one edit, presses OK and states whether the cameras were placed anew and whether
// the dialog counts as modified. The two are independent: a new title modifies without
// synchronising, while a clip not yet in a library is synchronised although nothing was edited.
TEST_F(MulticamSettingsTest, OkSynchronisesOnlyWhenThePlacementMayHaveChanged) {
    const struct {
        const char* edit;
        bool inLibrary;
        std::function<void(CMulticamSettingsDlg&)> apply;
        bool synced, modified;
    } cases[] = {
        {"nothing", true, [](CMulticamSettingsDlg&) {}, false, false},
        {"title", true,
         [](CMulticamSettingsDlg& d) {
             // The handler is called directly after the text is set, in place of the edit
             // control's change notification.
             d.GetTitleEdit().SetWindowText("Concert");
             d.OnTitleChanged();
         },
         false, true},
        {"sync mode", true, [](CMulticamSettingsDlg& d) { d.GetSyncBox().SetCurSel(1); }, true,
         true},
        {"order", true, [](CMulticamSettingsDlg& d) { d.MoveCamera(2, 0); }, true, true},
        {"new clip", false, [](CMulticamSettingsDlg&) {}, true, false},
        {"new clip of a library", true, [](CMulticamSettingsDlg&) {}, true, false},
    };
    for (const auto& c : cases) {
        // For this row the clip from MakeClip is replaced by one built by hand below. It has two
        // cameras with ids 4 and 5, clear of the ids 1 to 3 that MakeClip uses.
        const bool made = std::string(c.edit) == "new clip of a library";
        MulticamRef clip = made ? MakeClip(false) : MakeClip(c.inLibrary);
        if (made) { // made with its library as the resources pane does, not added yet
            // The clip knows its library but is never passed to AddResource. The row expects a
            // synchronisation all the same, so holding a library pointer must not count as being
            // in the library.
            clip = MulticamRef::Adopt(new CResourceMulticam(library));
            clip->m_strFileName = "Show";
            for (int id = 4; id <= 5; ++id)
                clip->AddCamera(
                    ResourceObjectRef(multicamtest::AddTestVideo(library, id, 2000).Get()), 777);
        }
        CMulticamSettingsDlg& d = Open(clip);
        EXPECT_EQ(d.GetTitleEdit().GetWindowText(), "Show") << c.edit;
        EXPECT_EQ(d.GetRowCount(), made ? 2 : 3) << c.edit;
        c.apply(d);
        d.OnOK();
        // The list is not cleared between rows, so a message raised by any row fails this check
        // from then on.
        EXPECT_TRUE(messages.empty()) << c.edit;
        EXPECT_EQ(Synced(*clip), c.synced) << c.edit;
        // The dialog object outlives OnOK because the fixture owns it, so its state can still be
        // read here.
        EXPECT_EQ(d.IsModified(), c.modified) << c.edit;
        d.DestroyWindow();
    }
}

// A title of blanks counts as empty, and one with a slash is refused with the file name message.
// Both must be caught before the cameras are synchronised, which the untouched 777 offset shows.
TEST_F(MulticamSettingsTest, RefusedTitlesKeepTheDialogOpen) {
    MulticamRef clip = MakeClip(true);
    CMulticamSettingsDlg& d = Open(clip);
    const struct {
        const char* title;
        const char* message;
    } cases[] = {{"   ", "Title can't be empty!"}, {"a/b", "File with the same name"}};
    for (const auto& c : cases) {
        messages.clear();
        d.GetTitleEdit().SetWindowText(c.title);
        d.OnOK();
        // Exactly one message is required, and the assertion also protects the access to
        // messages[0] below.
        ASSERT_EQ(messages.size(), 1u) << c.title;
        EXPECT_NE(messages[0].find(c.message), std::string::npos) << messages[0];
        EXPECT_TRUE(d.IsWindow()) << c.title;
        EXPECT_FALSE(Synced(*clip));
    }
}

// Follows a failing audio synchronisation: the fast search finds no offset, the dialog asks
// whether to try the thorough one, the answer is No, and the error follows. That makes two
// messages in this order, with no thorough search and the dialog still open.
TEST_F(MulticamSettingsTest, AnAudioSyncThatConnectsNothingAsksThenFails) {
    MulticamRef clip = MakeClip(true);
    // The test keeps its own share of the search so that it can read the counters after OK.
    auto search = std::make_shared<CNoMatchSearch>();
    clip->SetAudioSearch(search);
    CMulticamSettingsDlg& d = Open(clip);
    d.GetSyncBox().SetCurSel(3);
    answer = msg::kAnswerNo;
    d.OnOK();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(
        messages[0].find(base::CLanguageManager::Instance().GetStringByKey("Errors.TrySynchAudio")),
        std::string::npos)
        << messages[0];
    EXPECT_NE(
        messages[1].find(base::CLanguageManager::Instance().GetStringByKey("Errors.SynchAudio")),
        std::string::npos)
        << messages[1];
    EXPECT_EQ(search->thoroughCalls, 0);
    EXPECT_TRUE(d.IsWindow());
}

TEST_F(MulticamSettingsTest, ProgressAndCancelRestoringTheClip) {
    MulticamRef clip = MakeClip(true);
    CMulticamSettingsDlg& d = Open(clip);
    // The callback is called directly, with no synchronisation running. 3 of 8 in steps of 1000 is
    // 3 * 1000 / 8 = 375, and false tells the synchronisation to go on.
    EXPECT_FALSE(d.OnSyncProgress(0, 3, 8));
    EXPECT_EQ(d.GetProgressValue(), 375);

    // This reference allows a comparison by identity: after Cancel the clip must hold the very
    // same camera object at index 0, not merely an equal one.
    const ResourceRef first = clip->GetCameraResource(0);
    // Turns the camera order 1, 2, 3 into 2, 3, 1. The order, title and naming mode are all
    // changed so that Cancel has to restore each of them.
    d.MoveCamera(0, 2);
    d.GetTitleEdit().SetWindowText("Other");
    d.OnTitleChanged();
    d.GetNamingBox().SetCurSel(3);
    d.OnNamingChanged();
    EXPECT_EQ(clip->GetCameraResource(2).Get(), first.Get());
    d.OnCancel();
    EXPECT_EQ(clip->GetCameraResource(0).Get(), first.Get());
    EXPECT_EQ(clip->m_strFileName, "Show");
    EXPECT_EQ(clip->GetNamingMode(), 0);
    EXPECT_FALSE(d.IsModified());
}

// The camera's video plays in the dialog: Play, another camera pauses and cues it, the slider
// seeks on release only, mute silences and disables the volume, closing lets the player go.
TEST_F(MulticamSettingsTest, TheSelectedCameraPlaysInThePreview) {
    // Pressing mute changes the application settings, so they are copied here and written back at
    // the end. Starting with Mute at 0 makes the later press switch the sound off rather than on.
    const settings::AppParams saved = settings::GetAppParams();
    settings::GetAppParams().Mute = 0;
    MulticamRef clip = MakeClip(true);
    // Each camera gets its own path, so the path opened tells which camera is being shown.
    for (std::size_t i = 0; i < clip->GetCameras().size(); ++i)
        clip->GetCameras()[i].resource->m_strSourceFile = "/cams/" + std::to_string(i) + ".mp4";
    auto player = ::media::MakeRef<test::FakePlayer>();
    std::vector<std::string> opened;
    dialog = std::make_unique<CMulticamSettingsDlg>(&owner);
    dialog->SetClip(clip);
    // The player and the file opener have to be in place before Create, because the first camera
    // is opened as the dialog comes up.
    dialog->m_pPlayerToUse = player.Get();
    dialog->m_OpenFile = [&](const std::string& path) {
        opened.push_back(path);
        auto file = ::media::MakeRef<test::FakeMediaFile>();
        file->video = {::media::VideoFormatInfo{
            .codecName = "h264", .width = 64, .height = 48, .frameRate = 25}};
        // A length of 2000 ms is what the time display later shows as 00:02.
        file->durationMs = 2000;
        return ::media::Ref<::media::IMediaFile>(file.Get());
    };
    ASSERT_TRUE(dialog->Create(IDD_MULTICAM_SETTINGS, &owner));
    h.Pump();
    CEmbeddedPlayer* p = dialog->GetPlayer();
    ASSERT_NE(p, nullptr);
    // Comparing the whole list proves that the first camera was opened exactly once and no other
    // camera was touched.
    EXPECT_EQ(opened, std::vector<std::string>{"/cams/0.mp4"});
    EXPECT_EQ(p->GetDlgCtrlID(), int(IDC_MULTICAM_PREVIEW));
    p->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CEmbeddedPlayer::IDC_PLAY, 0), 0);
    EXPECT_TRUE(p->IsPlaying());
    // The second camera while the first plays: paused, and the second cued.
    player->calls.clear();
    dialog->SelectCameraRow(1);
    EXPECT_EQ(p->GetPath(), "/cams/1.mp4");
    EXPECT_FALSE(p->IsPlaying());
    // The calls were cleared before the switch, so the first entry is the first thing the switch
    // did: the running video must be paused before the next one is cued.
    EXPECT_EQ(player->calls.front(), "pause");
    EXPECT_NE(std::find(player->calls.begin(), player->calls.end(), "start -1"),
              player->calls.end());
    // A drag shows the time without seeking; the release seeks to position x 100 ms.
    player->calls.clear();
    // Slider units are 100 ms, so 15 stands for 1500 ms. The display drops the fraction and shows
    // 00:01, and the release must cause a single seek to 1500.
    p->m_Position.SetValue(15);
    p->SendMessage(WM_CONTROL_CHANGING, WPARAM(p->m_Position.m_hWnd), 0);
    EXPECT_TRUE(player->calls.empty());
    EXPECT_EQ(p->m_Time.GetText(), "00:01 / 00:02");
    p->SendMessage(WM_CONTROL_FINAL, WPARAM(p->m_Position.m_hWnd), 0);
    EXPECT_EQ(player->calls, std::vector<std::string>{"seek 1500"});
    // Mute: the volume control goes inactive and the sound to -10000.
    p->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(CEmbeddedPlayer::IDC_MUTE, 0), 0);
    EXPECT_FALSE(p->m_Volume.IsWindowEnabled());
    EXPECT_EQ(player->volume, ::media::kVolumeSilent);
    dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDCANCEL, 0), 0);
    // The test's own reference keeps the fake player alive after the dialog has let go of it, so
    // the flag can still be read.
    EXPECT_TRUE(player->closed);
    settings::GetAppParams() = saved;
}

// A camera recording whose media information lists two audio tracks.
class CTwoTrackVideo : public multicamtest::CTestVideo {
public:
    using CTestVideo::CTestVideo;
    // Fills the media information with two streams, which gives the default track box its two
    // entries. Their order matches the audio tracks of the recorded file, Low for 440 Hz and High
    // for 880 Hz.
    void ListTracks() {
        m_MediaInfoHolder.Info.AudioStreams.resize(2);
        m_MediaInfoHolder.Info.AudioStreams[0].Name = "Low";
        m_MediaInfoHolder.Info.AudioStreams[1].Name = "High";
    }
};

// The main frequency of the first channel of what the player sent to the device, from its
// upward zero crossings (0 when nothing sounded).
double ToneOf(const std::vector<std::int16_t>& samples, int channels, int rate) {
    int crossings = 0;
    std::size_t first = 0, last = 0;
    // Samples are interleaved, so stepping by the channel count stays on the first channel. The
    // loop starts at the second frame because each step compares with the frame before.
    for (std::size_t i = std::size_t(channels); i < samples.size(); i += std::size_t(channels))
        if (samples[i - std::size_t(channels)] < 0 && samples[i] >= 0) {
            if (crossings++ == 0)
                first = i;
            last = i;
        }
    // One crossing or none spans no full period, and the division below would be by zero.
    if (crossings < 2)
        return 0;
    // n crossings enclose n - 1 periods, and the distance is in interleaved samples, hence the
    // factor channels. With stereo at 48000 Hz and crossings at indices 200 and 600, this gives 1
    // * 48000 * 2 / 400 = 240 Hz.
    return double(crossings - 1) * rate * channels / double(last - first);
}

// The default track chosen plays in the preview: a camera recorded with a 440 Hz and an 880 Hz
// track sounds at 440 Hz on its first track and, once the second is chosen, is cued again at 0
// and sounds at 880 Hz; the clip keeps the choice.
TEST_F(MulticamSettingsTest, TheChosenDefaultTrackPlaysInThePreview) {
    QC_REQUIRE_TOOL("ffmpeg");
    const std::string file = (::qc::test::TestRoot() / "two_tracks.mkv").string();
    // The order of the -map options makes 440 Hz the first audio track and 880 Hz the second. The
    // sound is stored as plain PCM, so no lossy coding alters the tones to be measured.
    const auto made = ::qc::test::RunCommand({::qc::test::FindTool("ffmpeg"),
                                              "-v",
                                              "error",
                                              "-y",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "testsrc=size=64x48:rate=25:duration=2",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=frequency=440:sample_rate=48000:duration=2",
                                              "-f",
                                              "lavfi",
                                              "-i",
                                              "sine=frequency=880:sample_rate=48000:duration=2",
                                              "-map",
                                              "0:v",
                                              "-map",
                                              "1:a",
                                              "-map",
                                              "2:a",
                                              "-c:v",
                                              "ffv1",
                                              "-c:a",
                                              "pcm_s16le",
                                              file});
    ASSERT_EQ(made.exitCode, 0) << made.err;
    const settings::AppParams saved = settings::GetAppParams();
    // The test measures real output samples, so sound must be on and at full volume whatever the
    // settings were.
    settings::GetAppParams().Mute = 0;
    settings::GetAppParams().Volume = 100;
    // Kept under its own type because ListTracks is not part of the base class. The tracks are
    // listed before the dialog opens, as the track box is filled from them.
    auto camera = MyMem::TRefPtr<CTwoTrackVideo>::Adopt(new CTwoTrackVideo(library, 1, 2000));
    camera->ListTracks();
    camera->m_strSourceFile = file;
    library->AddResource(ResourceObjectRef(camera.Get()), false);
    auto clip = MulticamRef::Adopt(new CResourceMulticam(library));
    clip->m_strFileName = "Show";
    clip->AddCamera(ResourceObjectRef(camera.Get()), 0);
    library->AddResource(ResourceObjectRef(clip.Get()), false);
    // The media layer's player, with the test as its sound device.
    auto sink = std::make_shared<::media::playertest::SinkLog>();
    ::media::PlayerEnvironment env;
    // Every sink the player asks for writes to the same log, so the test still sees the sound if
    // the player makes a new device.
    env.makeSink = [sink] { return std::make_unique<::media::playertest::CTestSink>(sink); };
    ::media::Ref<::media::IPlayer> player =
        ::media::Query<::media::IPlayer>(::media::CreatePlayer(env));
    ASSERT_TRUE(player);
    dialog = std::make_unique<CMulticamSettingsDlg>(&owner);
    dialog->SetClip(clip);
    dialog->m_pPlayerToUse = player.Get();
    ASSERT_TRUE(dialog->Create(IDD_MULTICAM_SETTINGS, &owner));
    h.Pump();
    CEmbeddedPlayer* p = dialog->GetPlayer();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->GetPath(), file);
    EXPECT_EQ(dialog->GetTrackBox().GetCount(), 2);
    EXPECT_EQ(dialog->GetTrackBox().GetCurSel(), 0);
    EXPECT_EQ(p->GetAudioTrack(), 0);
    // A quarter of a second of what the player plays, pulled as the device would.
    const auto heard = [&] {
        {
            // The log is shared with the player, so it is touched only under its lock. Emptying it
            // keeps sound from an earlier measurement out of this one.
            std::lock_guard l(sink->lock);
            sink->pulled.clear();
        }
        p->Play();
        const auto stopped = [&] { return !p->IsPlaying(); };
        while (true) {
            {
                std::lock_guard l(sink->lock);
                // A quarter of a second is rate / 4 frames, for example 12000 frames or 24000
                // samples in stereo at 48000 Hz. The rate is tested as well because a rate of 0
                // makes the threshold 0, which an empty log would already meet.
                if (sink->pulled.size() >= std::size_t(sink->rate / 4 * sink->channels) &&
                    sink->rate > 0)
                    break;
            }
            // Runs without holding the lock taken above. The loop also ends when playback stops or
            // nothing can be pulled, so a player that fails gives a wrong tone instead of an
            // endless wait.
            if (!sink->WaitQueued(480, stopped) || !sink->Pull(480))
                break;
        }
        std::lock_guard l(sink->lock);
        return ToneOf(sink->pulled, sink->channels, sink->rate);
    };
    // The tolerance of 15 Hz is far smaller than the distance between the two tones, so the wrong
    // track can't pass. The player is left playing, which makes the track change below happen
    // during playback.
    EXPECT_NEAR(heard(), 440, 15);
    dialog->GetTrackBox().SetCurSel(1);
    // Setting the selection from code sends no notification, so the message a user's choice would
    // cause is sent by hand.
    dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(IDC_MULTICAM_TRACK, wk::CBN_SELCHANGE), 0);
    EXPECT_EQ(clip->GetCameraAudioTrack(camera.Get(), true), 1);
    EXPECT_TRUE(dialog->IsModified());
    EXPECT_EQ(p->GetAudioTrack(), 1);
    EXPECT_FALSE(p->IsPlaying());
    EXPECT_EQ(p->GetPosition(), 0);
    EXPECT_NEAR(heard(), 880, 15);
    dialog->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(wk::IDCANCEL, 0), 0);
    settings::GetAppParams() = saved;
}

// The cameras' ids in the clip's order.
std::vector<int> CameraIds(const CResourceMulticam& clip) {
    // Plain ids make the camera order easy to compare and to read in a failed check.
    std::vector<int> ids;
    for (const auto& c : clip.GetCameras())
        ids.push_back(c.resource->m_nObjectID);
    return ids;
}

// The camera list is the resources pane's list: its saved layout, one row per camera titled with
// the clip's and the camera's name; rows dragged put the clip's
// cameras into the new order, the titles follow, and a locked list refuses the drag.
TEST_F(MulticamSettingsTest, CameraRowsDragIntoANewOrder) {
    MulticamRef clip = MakeClip(true);
    {
        // The first dialog only stores a title column width of 150 under the section that SetUp
        // emptied. It is closed again before the second Open, which must then find that width.
        CMulticamSettingsDlg& d = Open(clip);
        ASSERT_NE(d.GetList(), nullptr);
        wk::ReportColumn* title =
            d.GetList()->GetColumns()->GetAt(kResourceColumnItem[kColumnTitle]);
        title->SetWidth(150);
        SaveReportControlState(d.GetList(), "ResourcesPane1");
        d.OnCancel();
        d.DestroyWindow();
    }
    CMulticamSettingsDlg& d = Open(clip);
    wk::ReportControl& list = *d.GetList();
    EXPECT_EQ(list.GetColumns()->GetAt(kResourceColumnItem[kColumnTitle])->GetWidth(), 150);
    EXPECT_EQ(d.GetRowTitles(),
              (std::vector<std::string>{"Show - Angle 0", "Show - Angle 1", "Show - Angle 2"}));
    // The list's camera rows in display order (under their kind's group row).
    const auto rowOf = [&](int index) {
        // The index is counted down only on camera rows, since the group row fails the earlier
        // conditions and && stops there. With too few camera rows the result is null.
        for (int i = 0; i < list.GetRows()->GetCount(); ++i) {
            wk::ReportRow* row = list.GetRows()->GetAt(i);
            if (dynamic_cast<CResourceRow*>(row->GetRecord()) && !row->IsGroupRow() && index-- == 0)
                return row;
        }
        return static_cast<wk::ReportRow*>(nullptr);
    };
    const auto middle = [](wk::ReportRow* row, int dy) {
        // Gives a point at the row's horizontal centre, dy pixels below its top edge. A small dy
        // stays in the upper part of the row, which is where a drop meant to land above it is
        // aimed.
        const RECT r = row->GetRect();
        return POINT{(r.left + r.right) / 2, r.top + dy};
    };
    // The third camera dragged above the first.
    wk::ReportRow* first = rowOf(0);
    wk::ReportRow* third = rowOf(2);
    ASSERT_TRUE(first && third);
    // The drop path crosses the second row and ends near the top of the first, so camera 3 lands
    // in front and 1, 2, 3 becomes 3, 1, 2.
    h.PlanDropPath(list, {middle(rowOf(1), 3), middle(first, 2)});
    h.Drag(list, middle(third, 5), middle(rowOf(1), 5));
    EXPECT_EQ(CameraIds(*clip), (std::vector<int>{3, 1, 2}));
    // Row and record counts stay at three because a drop moves the camera; a copy left behind
    // would show here.
    EXPECT_EQ(d.GetRowCount(), 3);
    EXPECT_EQ(list.GetRecords()->GetCount(), 3);
    EXPECT_TRUE(d.IsModified());
    // Titles are numbered by position, so the list reads the same as before although the cameras
    // behind the rows have changed.
    EXPECT_EQ(d.GetRowTitles(),
              (std::vector<std::string>{"Show - Angle 0", "Show - Angle 1", "Show - Angle 2"}));

    // While the timeline plays the rows stay.
    d.m_IsListLocked = [] { return true; };
    // The rows are looked up again because the drop has changed their order. Without the lock this
    // drag would move the last camera to the front.
    h.PlanDropPath(list, {middle(rowOf(0), 2)});
    h.Drag(list, middle(rowOf(2), 5), middle(rowOf(1), 5));
    EXPECT_EQ(CameraIds(*clip), (std::vector<int>{3, 1, 2}));
    d.m_IsListLocked = nullptr;
    // OK synchronises the new order; Cancel of another run restores it.
    d.OnOK();
    EXPECT_TRUE(Synced(*clip));
    d.DestroyWindow();
    CMulticamSettingsDlg& again = Open(clip);
    // Moves 3, 1, 2 back to 1, 2, 3. Cancel must return to 3, 1, 2, because the reference is the
    // clip as this dialog found it and not the order it had when the test began.
    again.MoveCamera(0, 2);
    again.OnCancel();
    EXPECT_EQ(CameraIds(*clip), (std::vector<int>{3, 1, 2}));
}

} // namespace
} // namespace qc::ui
