// The file wizards' preview page over a recording player and a fake file emulator: the range's
// cuts, how previews open, loop and repeat, slider and volume, navigation among the owner's
// objects, the template download wait, and the templates dialog's reduced twin.

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/controls/DrawnControl.h"
#include "ui/player/PlayerWindowTestDoubles.h"
#include "ui/sourceviewer/SourceViewer.h"
#include "ui/wizards/PreviewFileWizard.h"

namespace qc::ui {
namespace {

using Cuts = std::vector<std::pair<double, double>>;

// Stands in for the scene renderer. It records which project, scene and quality the page hands
// over, in call order, so a test can compare the whole sequence. Frame format, background and
// frame dropping leave no entry.
class FakeEmulator final : public project::IProjectFileEmulator {
public:
    explicit FakeEmulator(std::vector<std::string>& log) : m_Log(log) {}
    void SetProject(project::CProject*) override { m_Log.push_back("project"); }
    void SetScene(project::CScene* scene) override {
        // A null scene gets its own entry, so letting go of a scene can be told apart from setting
        // one.
        m_Log.push_back(scene ? "scene" : "no scene");
    }
    void SetBackgroundDrawingMode(int) override {}
    void SetPreviewQuality(int q) override { m_Log.push_back("quality " + std::to_string(q)); }
    void SetDropFrames(int) override {}
    void SetFormat(int, int, int, int, double, std::uint32_t) override {}
    media::Ref<media::Object> GetMediaSource() override {
        // Each call makes a new media file. The temporary reference lives until the end of the
        // full expression, so the returned reference takes hold of the file before the temporary
        // lets go.
        return media::Ref<media::Object>(
            static_cast<media::IMediaFile*>(media::MakeRef<test::FakeMediaFile>().Get()));
    }

private:
    std::vector<std::string>& m_Log;
};

// Every emulator writes into this one log, which therefore outlives the emulators and can be read
// after a preview is released. The factory must outlive them in turn, because they keep a
// reference to the vector.
class FakeFactory final : public project::IFileEmulatorFactory {
public:
    std::unique_ptr<project::IProjectFileEmulator> CreateFileEmulator() override {
        return std::make_unique<FakeEmulator>(log);
    }
    std::vector<std::string> log;
};

// A template source whose downloads start but never finish, which drives the page's wait to its
// limit.
class FakeTemplates final : public ISourceTemplates {
public:
    catalogue::TemplateRef FindTemplate(const std::string&) override { return {}; }
    void StartDownload(const std::string& name) override { started.push_back(name); }
    bool IsDownloadDone() override { return false; }
    std::vector<std::string> started;
};

// A wizard reduced to plain fields that a test sets before or during a preview. The frame line
// window is 0, so there is no window to hear the played frame.
class FakeOwner final : public IPreviewFileWizardOwner {
public:
    std::vector<Item> GetFrameLineObjects() override { return items; }
    bool HasSelectedBlocks() override { return selected; }
    int GetPreviewedItem() override { return previewed; }
    wk::HWND GetFrameLineWindow() override { return 0; }
    project::CProject* GetWizardProject() override { return nullptr; }
    project::CScene* GetWizardScene() override { return nullptr; }
    ISourceTemplates* GetTemplateSource() override { return &templates; }
    void StartPreview() override { ++previews; }
    void PrepareTemplatePreview(project::CProject&, project::CScene&) override {}
    std::vector<Item> items;
    bool selected = false;
    int previewed = 0;
    int previews = 0;
    FakeTemplates templates;
};

class PreviewPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings are process-wide and the volume test writes to them, so a copy is kept here
        // and put back in TearDown.
        saved = settings::GetAppParams();
        project::InstallSceneFactory();
        project::SetFileEmulatorFactory(&factory);
        // The page gets its player from this static factory, so it must be set before a page is
        // constructed. The lambda keeps the new player in the fixture, where tests set its state
        // and position directly. It captures this, so TearDown has to clear it before the fixture
        // goes.
        CPreviewFileWizard::PlayerFactory() = [this] {
            player = media::MakeRef<test::FakePlayer>();
            return media::Ref<media::IPlayer>(player.Get());
        };
        project = project::CProject::CreateNew(nullptr, false);
        project->SetFrameRate(25);
        // Only a raw pointer is kept, so the scene lives as long as the project holds it. The
        // fixture's project reference must stay in place while scene is used.
        scene = dynamic_cast<project::CScene*>(project->AddNewScene().Get());
        ASSERT_NE(scene, nullptr);
        // At 25 fps a frame lasts 40 ms, so 250 frames make 10000 ms. The times expected in the
        // tests follow from this.
        scene->SetDuration(250, false, nullptr); // 10 s
        ASSERT_TRUE(
            window.Create("QcPreviewPageHost", "", wk::WS_POPUP, RECT{0, 0, 800, 500}, nullptr, 0));
    }
    void TearDown() override {
        window.DestroyWindow();
        CPreviewFileWizard::PlayerFactory() = nullptr;
        project::SetFileEmulatorFactory(nullptr);
        settings::GetAppParams() = saved;
    }
    void Open(CPreviewFileWizard& page, IPreviewFileWizardOwner* owner = nullptr) {
        // The owner is set before Create so that it is already known when the dialog initialises
        // and chooses which buttons to show.
        page.SetOwner(owner);
        // A failed ASSERT in a helper returns from the helper only; the calling test is marked as
        // failed but runs on.
        ASSERT_TRUE(page.Create(IDD_PREVIEW_FILE_WIZARD, &window));
        page.MoveWindow(0, 0, 400, 300, FALSE);
    }
    bool Shown(CPreviewFileWizard& page, UINT id) {
        const wk::Wnd* item = page.GetDlgItem(id);
        // Reads the control's own style bit rather than its effective visibility. The host window
        // is created without WS_VISIBLE, so a check that included the parents would report every
        // control as hidden.
        return item && (item->GetStyle() & wk::WS_VISIBLE);
    }
    bool Enabled(CPreviewFileWizard& page, UINT id) {
        const wk::Wnd* item = page.GetDlgItem(id);
        return item && item->IsWindowEnabled();
    }
    // The player reaching the range's end (paused there) and raising its end event.
    void End(CPreviewFileWizard& page) {
        // The state comes first, because the page must find the player already paused when it
        // handles the end event.
        player->state = media::kPlayerPaused;
        // The handler is called directly, so the tests need no message loop to deliver the posted
        // event.
        page.OnPlayerEvent(2, 0);
    }
    wk::test::Harness h;
    wk::Wnd window;
    settings::AppParams saved;
    FakeFactory factory;
    media::Ref<test::FakePlayer> player;
    project::ProjectRef project;
    project::CScene* scene = nullptr;
};

TEST_F(PreviewPageTest, WithoutAnOwnerThePageIsAPlainPlayer) {
    CPreviewFileWizard page;
    Open(page);
    for (UINT id :
         {CPreviewFileWizard::kLoop, CPreviewFileWizard::kPlayAll, CPreviewFileWizard::kPrevious,
          CPreviewFileWizard::kNext, CPreviewFileWizard::kRepeat, CPreviewFileWizard::kMute})
        EXPECT_FALSE(Shown(page, id)) << id;
    for (UINT id :
         {CPreviewFileWizard::kPlay, CPreviewFileWizard::kStop, CPreviewFileWizard::kSlider,
          CPreviewFileWizard::kTime, CPreviewFileWizard::kVolume})
        EXPECT_TRUE(Shown(page, id)) << id;
    // The last argument, -1, means no end frame; only values from 1 up count, and only in play-all
    // mode.
    ASSERT_TRUE(page.PlayScene(project.Get(), scene, 0, 250, false, false, -1));
    EXPECT_TRUE(page.IsPlayModeEntered());
    page.StopPreview();
    EXPECT_FALSE(page.IsPlayModeEntered());
    // Nothing to show: no scene, or a project of 0 fps.
    EXPECT_FALSE(page.PlayScene(project.Get(), nullptr, 0, 10, false, false, -1));
    // A rate of 0 gives frames no length in time, so the page has to refuse the preview and keep
    // no composition.
    project->SetFrameRate(0);
    EXPECT_FALSE(page.PlayScene(project.Get(), scene, 0, 10, false, false, -1));
    EXPECT_FALSE(page.HasComposition());
    project->SetFrameRate(25);
    // The download offer needs an owner.
    page.ShowTemplateDownload(true);
    EXPECT_FALSE(Shown(page, CPreviewFileWizard::kMessage));
}

// The range's cuts: none before a range from frame 0 or after one that reaches the end; play-all
// has none and opens paused at its start.
TEST_F(PreviewPageTest, TheRangeIsCutOutOfTheScene) {
    FakeOwner owner;
    // Neighbours overlap by the transition: the first object covers frames 0 to 100 and its
    // 25-frame transition puts the next start at 75. The last one ends at 250, the scene's length.
    owner.items = {{0, 100, 25}, {75, 100, 25}, {150, 100, 0}};
    CPreviewFileWizard page;
    Open(page, &owner);
    struct Case {
        int start, length, end;
        bool playAll;
        Cuts cuts;
        double duration;
    };
    // Cuts are position and length in ms. For start 50 and length 100, the leading cut is 0 to
    // 2000 and the trailing one starts at 150 * 40 = 6000 and lasts 4000, which leaves 4000 of the
    // 10000 to play.
    const Case cases[] = {
        {0, 250, -1, false, {}, 10000},
        {0, 100, -1, false, {{4000, 6000}}, 4000},
        {50, 200, -1, false, {{0, 2000}}, 8000},
        {50, 100, -1, false, {{0, 2000}, {6000, 4000}}, 4000},
        {50, 100, 250, true, {}, 10000},
    };
    for (const Case& c : cases) {
        // The command switches the mode, so it is sent only when the page differs from the case.
        // The first four cases run with play-all off and the last turns it on.
        if (page.IsPlayAll() != c.playAll) {
            page.GetDlgItem(CPreviewFileWizard::kPlayAll)->EnableWindow(TRUE);
            page.OnPlayAll();
        }
        // One page serves all the cases, so each also shows that the cuts of the preview before it
        // are replaced.
        ASSERT_TRUE(page.PlayScene(project.Get(), scene, c.start, c.length, false, false, c.end));
        EXPECT_EQ(page.GetCuts(), c.cuts) << c.start << "+" << c.length;
        EXPECT_DOUBLE_EQ(page.GetDuration(), c.duration);
        EXPECT_EQ(player->state, media::kPlayerPaused) << "an object preview opens paused";
    }
    // Frame 50 * 40 ms = 2000. Nothing is cut in play-all mode, so the time text counts from the
    // scene's start.
    EXPECT_DOUBLE_EQ(player->position, 2000) << "play-all starts at the object's start";
    EXPECT_EQ(page.GetDlgItemText(CPreviewFileWizard::kTime), "00:02/00:10");
    EXPECT_EQ(factory.log.front(), "project");
    // A transition plays at once, at full quality unless scaled.
    factory.log.clear();
    ASSERT_TRUE(page.PlayScene(project.Get(), scene, 75, 25, true, false, -1));
    EXPECT_EQ(player->state, media::kPlayerPlaying);
    EXPECT_DOUBLE_EQ(player->position, 3000);
    // With the log emptied beforehand, the missing quality entry is the proof that an unscaled
    // preview leaves the quality alone.
    EXPECT_EQ(factory.log, (std::vector<std::string>{"project", "scene"}));
    EXPECT_FALSE(page.IsPlayIconShown());
    EXPECT_FALSE(Enabled(page, CPreviewFileWizard::kRepeat));
}

TEST_F(PreviewPageTest, LoopRestartsAtTheRangesEndAndTheSliderSeeksOnRelease) {
    FakeOwner owner;
    owner.items = {{0, 250, 0}};
    CPreviewFileWizard page;
    Open(page, &owner);
    // Frames 50 to 150 give a range from 2000 to 6000 ms of the scene, 4 s long.
    ASSERT_TRUE(page.PlayScene(project.Get(), scene, 50, 100, false, false, -1));
    page.OnPlayPause();
    EXPECT_EQ(player->state, media::kPlayerPlaying);
    // The range ends at 6 s: the page pauses there, as a composition would end.
    player->position = 6000;
    page.OnPlayerEvent(0, 0);
    EXPECT_EQ(player->state, media::kPlayerPaused);
    End(page);
    EXPECT_TRUE(page.IsPlayIconShown()) << "loop off: nothing restarts";
    EXPECT_EQ(player->state, media::kPlayerPaused);
    page.OnLoop();
    EXPECT_TRUE(page.IsLoop());
    EXPECT_TRUE(page.IsRepeatArmed());
    End(page);
    EXPECT_EQ(player->state, media::kPlayerPlaying) << "loop on: playing again";
    EXPECT_DOUBLE_EQ(player->position, 2000) << "from the range's start";
    // Stop clears the armed repeat; a new preview does too.
    page.OnStopButton();
    EXPECT_FALSE(page.IsRepeatArmed());
    // Dragging changes only the text; the release seeks.
    page.OnPlayPause();
    // Emptied so that the later check proves the drag made no call on the player at all.
    player->calls.clear();
    // Position 15 stands for 1.5 s here; the text shows whole seconds, hence 00:01.
    page.GetSlider().SetPos(15);
    page.OnControlChanging(WPARAM(page.GetSlider().GetSafeHwnd()), 0);
    EXPECT_EQ(page.GetDlgItemText(CPreviewFileWizard::kTime), "00:01/00:04");
    // 2500 is 0.5 s into the range and would show as 00:00, so an unchanged text proves that
    // player events do not move it during a drag.
    player->position = 2500;
    page.OnPlayerEvent(0, 0);
    EXPECT_EQ(page.GetDlgItemText(CPreviewFileWizard::kTime), "00:01/00:04") << "still dragging";
    EXPECT_TRUE(player->calls.empty());
    page.OnControlFinal(WPARAM(page.GetSlider().GetSafeHwnd()), 0);
    // The slider counts from the range's start, so the seek adds it: 2000 + 1500 = 3500.
    EXPECT_DOUBLE_EQ(player->position, 3500) << "1.5 s into the range";
}

TEST_F(PreviewPageTest, VolumeAndMute) {
    FakeOwner owner;
    settings::GetAppParams().Volume = 70;
    settings::GetAppParams().Mute = 0;
    CPreviewFileWizard page;
    Open(page, &owner);
    EXPECT_TRUE(Shown(page, CPreviewFileWizard::kMute));
    page.GetVolume().SetPos(0);
    // The window handle in WPARAM tells the page which control moved, the volume here and the
    // position slider in the loop test.
    page.OnControlChanging(WPARAM(page.GetVolume().GetSafeHwnd()), 0);
    EXPECT_TRUE(page.IsMuteIconShown());
    EXPECT_EQ(settings::GetAppParams().Mute, 0) << "volume 0 is not mute";
    page.GetVolume().SetPos(40);
    page.OnControlChanging(WPARAM(page.GetVolume().GetSafeHwnd()), 0);
    EXPECT_FALSE(page.IsMuteIconShown());
    page.OnMute();
    EXPECT_NE(settings::GetAppParams().Mute, 0);
    EXPECT_TRUE(page.IsMuteIconShown());
    page.OnMute();
    EXPECT_EQ(settings::GetAppParams().Volume, 40) << "un-muting keeps the volume";
    EXPECT_FALSE(page.IsMuteIconShown());
}

TEST_F(PreviewPageTest, PreviousNextAndRepeatFollowTheOwnersObjects) {
    FakeOwner owner;
    // The last object has an outgoing transition too, which gives navigation one more stop after
    // its start, at 150 + 100 - 25 = 225.
    owner.items = {{0, 100, 25}, {75, 100, 25}, {150, 100, 25}};
    CPreviewFileWizard page;
    Open(page, &owner);
    page.GetDlgItem(CPreviewFileWizard::kPlayAll)->EnableWindow(TRUE);
    page.OnPlayAll();
    EXPECT_TRUE(page.IsPlayAll());
    ASSERT_TRUE(page.PlayScene(project.Get(), scene, 0, 250, false, false, 250));
    const auto frame = [&] { return CPreviewFileWizard::TimeFrame(player->position, 25); };
    page.OnPrevious();
    EXPECT_EQ(frame(), 0) << "previous at the first object stays there";
    page.OnNext();
    EXPECT_EQ(frame(), 75);
    page.OnNext();
    EXPECT_EQ(frame(), 150);
    page.OnNext();
    EXPECT_EQ(frame(), 225) << "after the last start: its outgoing transition";
    EXPECT_FALSE(Enabled(page, CPreviewFileWizard::kNext));
    page.OnPrevious();
    // From 225 the step back goes to 150, the start of the object being left, and not to 75.
    EXPECT_EQ(frame(), 150) << "inside the last transition: the last object's start";
    page.OnPrevious();
    EXPECT_EQ(frame(), 75);
    // Frame 120 lies in the second object and before the third one's start at 150, so repeat
    // returns to 75 and plays.
    player->position = CPreviewFileWizard::FrameTime(120, 25);
    page.OnRepeat();
    EXPECT_EQ(frame(), 75);
    EXPECT_EQ(player->state, media::kPlayerPlaying);
    // Selected blocks take navigation away.
    owner.selected = true;
    page.UpdateNavigationButtons(-1);
    EXPECT_FALSE(Enabled(page, CPreviewFileWizard::kPrevious));
    EXPECT_FALSE(Enabled(page, CPreviewFileWizard::kRepeat));
    EXPECT_EQ(CPreviewFileWizard::TimeFrame(40.0, 25), 1);
    // A time past a frame boundary counts as the next frame: 40 ms is exactly frame 1, while 41 ms
    // already gives 2.
    EXPECT_EQ(CPreviewFileWizard::TimeFrame(41.0, 25), 2);
}

TEST_F(PreviewPageTest, AnUnfinishedDownloadLeavesItsControlsAtZero) {
    FakeOwner owner;
    CPreviewFileWizard page;
    int waits = 0;
    // Counting replaces the default 50 ms sleep, so the test runs through the whole wait without
    // delay.
    page.downloadWait = [&] { ++waits; };
    Open(page, &owner);
    catalogue::TemplateRef missing = catalogue::CEffectTemplate::Create();
    missing->m_Type = 2;
    missing->m_NodeUid = "fade_missing";
    // The file does not exist, and that turns the preview into a download offer in place of the
    // video.
    missing->m_Path = "/nonexistent/fade.vproj";
    page.PreviewTemplate(missing);
    EXPECT_FALSE(page.GetMissingTemplate().empty());
    EXPECT_TRUE(Shown(page, CPreviewFileWizard::kMessage));
    EXPECT_TRUE(Shown(page, CPreviewFileWizard::kDownloadLink));
    EXPECT_FALSE(Shown(page, CPreviewFileWizard::kVideo));
    page.OnDownload();
    EXPECT_EQ(owner.templates.started, std::vector<std::string>{page.GetMissingTemplate()});
    // The wait runs inside OnDownload and gives up after 101 rounds, about 5 s with the default
    // sleep.
    EXPECT_EQ(waits, 101);
    EXPECT_TRUE(Shown(page, CPreviewFileWizard::kProgress));
    auto* progress = static_cast<wk::Progress*>(page.GetDlgItem(CPreviewFileWizard::kProgress));
    EXPECT_EQ(progress->GetPos(), 0);
    // Not a transition: the preview stops and forgets the missing name.
    page.PreviewTemplate(catalogue::CEffectTemplate::Create());
    EXPECT_TRUE(page.GetMissingTemplate().empty());
}

// The templates dialog's twin opens paused, restarts at every end while its loop flag holds and
// stops looping after stop; it enters no play mode.
TEST_F(PreviewPageTest, TheTemplatesTwinLoopsUntilStop) {
    CPreviewFileWizardBG page;
    Open(page);
    EXPECT_FALSE(Shown(page, CPreviewFileWizard::kMute));
    project->ChangeResolution(nullptr, SIZE{1920, 1080}, 0, 0, true);
    ASSERT_TRUE(page.PlayScene(project.Get(), scene, 0, 250, false, true));
    // The reduced frame is a third of the project's height: 1080 / 3 = 360.
    EXPECT_EQ(page.GetPreviewSize().cy, 360) << "not full size: the reduced quality's frame";
    EXPECT_FALSE(page.IsPlayModeEntered());
    EXPECT_EQ(player->state, media::kPlayerPaused);
    EXPECT_EQ(page.GetDlgItemText(CPreviewFileWizard::kTime), "00:00/00:10");
    page.OnPlayPause();
    End(page);
    EXPECT_EQ(player->state, media::kPlayerPlaying) << "looping";
    // Stop clears the loop flag, so the next end leaves the player paused until a new preview sets
    // the flag again.
    page.OnStopButton();
    page.OnPlayPause();
    End(page);
    EXPECT_EQ(player->state, media::kPlayerPaused) << "after stop it no longer loops";
    EXPECT_TRUE(page.IsPlayIconShown());
    ASSERT_TRUE(page.PlayScene(project.Get(), scene, 0, 250, true, true));
    EXPECT_EQ(page.GetPreviewSize().cy, 1080);
    EXPECT_EQ(page.GetPlays(), 2);
    page.Done();
    // Done releases the source, and the scene is reported only while there is one.
    EXPECT_EQ(page.GetPreviewScene(), nullptr);
}

} // namespace
} // namespace qc::ui
