/*
 * Checks project builds against test doubles that stand in for the emulator, player, recorder,
 * windows and canvas. The fixture installs them through the global setters and a parameter table
 * backed by its own members, so a test steers a build by assigning to those members. The doubles
 * record what they are given in places that outlive the build, because BuildProject destroys its
 * player, emulator and recorder before it returns. Tests of exports and scene previews call
 * ReloadChangedResources themselves to end play mode.
 */
#include "model/project/ProjectBuild.h"

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "base/appparams/AppParameters.h"
#include "base/messages/Message.h"
#include "base/streams/MemoryStream.h"
#include "model/project/Project.h"
#include "model/project/ProjectTestDoubles.h"
#include "platform/media/core/ClassRegistry.h"
#include "platform/media/core/Ids.h"
#include "platform/media/sequence/SequenceObjects.h"

namespace qc::project {
namespace {

// Also shows that names and values are adapted on the way: the title loses its outer spaces and
// the author arrives as "Artist".
TEST(FillMetaTagsDocument, HoldsTheRecordsTagsWithTheThumbnailBytes) {
    xmp::ProjectMetaTags tags;
    tags.title = "  Holiday ";
    tags.author = "Ann";
    tags.isrc = "GB-XYZ-26-00001";
    tags.thumbnailWidth = 2;
    tags.thumbnailHeight = 1;
    // The explicit length of 4 fixes the byte count that the size check below expects.
    tags.thumbnailStream = std::make_shared<MemoryStream>(std::string("\x89PNG", 4));
    // A stream already read to its end still gives all its bytes.
    char sink[8];
    // The buffer is larger than the stream's four bytes, so this read leaves the position at the
    // end; the fill has to seek back to find anything.
    tags.thumbnailStream->Read(sink, sizeof sink, nullptr);

    media::Ref<media::IPropertyBag> document = media::CreatePropertyBag();
    FillMetaTagsDocument(tags, *document);
    EXPECT_EQ(document->GetString("Title", 0, ""), "Holiday");
    EXPECT_EQ(document->GetString("Artist", 0, ""), "Ann");
    EXPECT_EQ(document->GetString("ISRC", 0, ""), "GB-XYZ-26-00001");
    EXPECT_EQ(document->GetInt("ThumbnailWidth", 0, 0), 2);
    media::Value thumbnail;
    ASSERT_EQ(document->Get("Thumbnail", 0, thumbnail), S_OK);
    ASSERT_NE(thumbnail.AsBytes(), nullptr);
    EXPECT_EQ(thumbnail.AsBytes()->size(), 4u);
    // A tag that was not set leaves no entry at all, rather than an empty one.
    EXPECT_FALSE(document->Exists("Date"));
}

} // namespace

namespace testing {
namespace {

// Writes what it is told into a log owned by the factory, since the emulator itself is gone by the
// time a test can look.
class CFakeEmulator : public IProjectFileEmulator {
public:
    struct Log {
        CProject* project = nullptr;
        CScene* scene = nullptr;
        // The -1 values mark setters that were not called: a player window build sets the quality
        // but neither the background mode nor the drop-frames value.
        int background = -1, quality = -1, drop = -1, created = 0;
        int formatWidth = 0;
        std::uint32_t colour = 0;
        // One object for the life of the log, so tests can compare identity to see whether the
        // player got the emulator's source or something built around it.
        media::Ref<media::Object> source = media::CreatePropertyBag();
    };
    explicit CFakeEmulator(Log& log) : m_Log(log) { ++log.created; }
    void SetProject(CProject* p) override { m_Log.project = p; }
    void SetScene(CScene* s) override { m_Log.scene = s; }
    void SetBackgroundDrawingMode(int mode) override { m_Log.background = mode; }
    void SetPreviewQuality(int q) override { m_Log.quality = q; }
    void SetDropFrames(int v) override { m_Log.drop = v; }
    // Keeps the width and the colour, which is enough to tell that the canvas and the colour
    // setting reached the emulator.
    void SetFormat(int w, int, int, int, double, std::uint32_t colour) override {
        m_Log.formatWidth = w;
        m_Log.colour = colour;
    }
    media::Ref<media::Object> GetMediaSource() override { return m_Log.source; }

private:
    Log& m_Log;
};

class CFakeEmulatorFactory : public IFileEmulatorFactory {
public:
    // Shared by the emulators this factory makes: settings show the latest call, while created
    // goes on counting.
    CFakeEmulator::Log log;
    // Makes the factory return null, which a build reports as kBuildNoPlayer.
    bool fail = false;
    std::unique_ptr<IProjectFileEmulator> CreateFileEmulator() override {
        if (fail)
            return nullptr;
        return std::make_unique<CFakeEmulator>(log);
    }
};

class CFakePlayer : public IPlaybackPlayer {
public:
    // The player holds the source it plays.
    explicit CFakePlayer(media::Ref<media::Object>* source) : m_Source(source) {}
    // Stores into a slot outside the player, so the source can still be examined after the build
    // has destroyed the player.
    void SetSource(media::Object* source) override {
        *m_Source = media::Ref<media::Object>(source);
    }

private:
    media::Ref<media::Object>* m_Source;
};

// Its cancel state is fixed at construction, so a cancelled build is cancelled from the first
// query on; positions and ranges are ignored.
class CFakeProgress : public IProjectProgress {
public:
    explicit CFakeProgress(bool cancel) : m_Cancel(cancel) {}
    void SetPos(int) override {}
    void SetRange(int) override {}
    void SetBase(int) override {}
    void SetStep(double) override {}
    bool IsCancelled() const override { return m_Cancel; }

private:
    bool m_Cancel;
};

// Returns a prepared list of items instead of recording; works decides whether BuildProject
// accepts it or asks its second question.
class CFakeRecorder : public IVoiceRecorder {
public:
    bool works = true;
    std::vector<RecordedItem> items;
    bool InitRecorder() override { return works; }
    std::vector<RecordedItem> GetRecordedItems() const override { return items; }
};

// Hands out the other doubles and counts the calls. The flags are read when an object is made, so
// a test has to set them before it starts the build.
class CFakeServices : public IPlaybackServices {
public:
    std::vector<std::string> progressTexts;
    bool cancelProgress = false, playerFails = false, settingsOk = false;
    int settingsShown = 0, recordersMade = 0, closeAllCalls = 0;
    bool recorderWorks = true;
    std::vector<RecordedItem> recorded;
    std::vector<PlayerWindowSetup> windows;
    std::vector<int> playModeDuringWindow; // container mode of the played scene
    media::Ref<media::Object> playerSource;

    // Reached only when the build has a parent window, so the list of texts also shows which
    // builds displayed progress.
    std::unique_ptr<IProjectProgress> ShowProgress(std::intptr_t,
                                                   const std::string& text) override {
        progressTexts.push_back(text);
        return std::make_unique<CFakeProgress>(cancelProgress);
    }
    std::unique_ptr<IVoiceRecorder> CreateRecorder() override {
        ++recordersMade;
        auto r = std::make_unique<CFakeRecorder>();
        r->works = recorderWorks;
        r->items = recorded;
        return r;
    }
    // Changes no setting, so returning true while the question is answered Yes and no recorder
    // works would make the build ask again without end.
    bool ShowRecorderSettings() override {
        ++settingsShown;
        return settingsOk;
    }
    std::unique_ptr<IPlaybackPlayer> CreatePlayer() override {
        if (playerFails)
            return nullptr;
        return std::make_unique<CFakePlayer>(&playerSource);
    }
    // Returns at once, as if the window had been closed straight away. The copied setup keeps the
    // descriptor alive for later checks, but its player and recorder pointers outlive their
    // objects: compare them with null and do not follow them.
    void RunPlayerWindow(const PlayerWindowSetup& setup) override {
        windows.push_back(setup);
        // Samples the first scene during the window, because the build ends play mode before it
        // returns. When scene 1 is the one played, this reads the mode of an idle scene.
        if (setup.project && !setup.project->GetScenes().empty())
            playModeDuringWindow.push_back(
                dynamic_cast<CScene*>(setup.project->GetScenes()[0].Get())
                    ->GetContainer()
                    ->GetContainerMode());
    }
    IFileDescProfileManager* engine = nullptr;
    IFileDescProfileManager* GetConverterEngine() override { return engine; }
    void CloseAllConverterFiles() override { ++closeAllCalls; }
};

// Keeps the history of paint modes, whose last entry shows whether the canvas is still in a build
// or back at 0.
class CFakeCanvas : public IPlaybackCanvas {
public:
    std::vector<int> paintModes;
    double GetZoom() const override { return 1.0; }
    // The width of 800 is what the emulator log should show as formatWidth.
    SIZE GetClientSize() const override { return {800, 600}; }
    POINT GetScrollPosition() const override { return {0, 0}; }
    void SetPaintMode(int mode) override { paintModes.push_back(mode); }
};

// Stands for the scene window: its player writes into source, and start begins at -1 so that a
// start position set by the build can be told from none.
class CFakeSceneWindow : public IScenePlayerWindow {
public:
    int start = -1;
    qc::TRef<CFileDesc> file;
    media::Ref<media::Object> source;
    CFakePlayer player{&source};
    int GetPlaybackStart() const override { return start; }
    void SetPlaybackStart(int frame) override { start = frame; }
    IPlaybackPlayer* GetPlayer() override { return &player; }
    void SetFileDesc(qc::TRef<CFileDesc> f) override { file = std::move(f); }
};

// An area with equal ends, as in the initial value, means no selection.
class CFakeTimeline : public ITimelineSelection {
public:
    std::pair<int, int> area{0, 0};
    std::pair<int, int> GetSelectedArea() const override { return area; }
};

// Each test starts with two enabled scenes, of which the second is current, so tests can tell the
// current scene from the first one.
class ProjectBuildTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        InstallSceneFactory();
        base::SetAppParameterTable(table);
        SetFileEmulatorFactory(&emulators);
        SetPlaybackServices(&services);
        // Answers questions without a dialog and keeps their texts, so tests can count them. It
        // captures the fixture and therefore has to be removed in TearDown.
        msg::SetTaskMessagePresenter([this](const std::string& headline, const std::string& content,
                                            DWORD, wk::Wnd*, int, const std::vector<std::int32_t>&,
                                            base::MessageSettings*) {
            questions.push_back(headline + "\n" + content);
            return answer;
        });
        p = CProject::CreateNew(nullptr, false);
        // At 30 frames per second a frame count turns into round times, 30 frames being one
        // second.
        p->GetMetaTagsBlock().frameRate = 30.0;
        p->SetTitle("Trip");
        p->AddNewScene();
        p->AddNewScene();
        p->SetCurrentScene(p->GetScene(1).Get());
    }
    // The globals point into this fixture, so they are cleared before it is destroyed. The
    // sequence class is unregistered here too, so that the test that registers it does not affect
    // others.
    void TearDown() override {
        msg::SetTaskMessagePresenter(nullptr);
        SetFileEmulatorFactory(nullptr);
        SetPlaybackServices(nullptr);
        base::SetAppParameterTable(nullptr);
        media::RegisterClass(media::CLSID_Sequence, nullptr);
        ProjectTest::TearDown();
    }
    // For valid indices of scenes made by the installed factory; the cast is not checked.
    CScene& SceneAt(int i) { return *dynamic_cast<CScene*>(p->GetScene(i).Get()); }

    std::int32_t preview = 1, exporting = 1, areaPlay = 0, clipMode = 0, dropFrames = 1;
    std::int32_t sceneEndToStart = 0;
    std::uint32_t nonClient = 0xFF505050;
    std::string device, line, videoFolder = "/videos/";
    // The entries hold the addresses of the members above, so assigning to a member changes the
    // setting, and a setting written by the build shows up in the member.
    base::AppParameterEntry table[12] = {
        {base::kAppParamBool, "PrepareForPreview", &preview, 1},
        {base::kAppParamBool, "PrepareForExport", &exporting, 1},
        {base::kAppParamBool, "SceneAreaPlay", &areaPlay, 0},
        {base::kAppParamBool, "PlaybackClipMode", &clipMode, 0},
        {base::kAppParamInt, "DropFramesInPlayer", &dropFrames, 1},
        {base::kAppParamColor, "NonClientColor", &nonClient, std::int32_t(0xFF505050)},
        {base::kAppParamText, "AudioRecorderDevice", &device},
        {base::kAppParamText, "AudioRecorderLine", &line},
        {base::kAppParamText, "VideoFolder", &videoFolder},
        {base::kAppParamBool, "SceneEndToStart", &sceneEndToStart, 0},
        {}};
    CFakeEmulatorFactory emulators;
    CFakeServices services;
    std::vector<std::string> questions;
    // No is the default, so an unexpected question cancels the build instead of opening the
    // settings.
    INT_PTR answer = msg::kAnswerNo;
    ProjectRef p;
};

// Goes through the modes in turn on one project. The counters add up over the whole test, so the
// order of the builds matters for the expected totals.
TEST_F(ProjectBuildTest, ResultsOfTheModes) {
    CFakeCanvas canvas;
    PlaybackViewContext withCanvas, bare;
    withCanvas.canvas = &canvas;

    SceneAt(0).SetEnabled(0);
    SceneAt(1).SetEnabled(0);
    EXPECT_EQ(p->BuildProject(CProject::kBuildWholeProject, nullptr, 1), CProject::kBuildNoScene);
    EXPECT_EQ(p->BuildProject(CProject::kBuildExport, nullptr, 1), CProject::kBuildNoScene);
    // Both calls passed a parent window, so an empty list shows that the scene check comes before
    // the progress display.
    EXPECT_TRUE(services.progressTexts.empty());
    SceneAt(0).SetEnabled(1);

    // An export build leaves the attaching of the built project to the caller.
    EXPECT_EQ(p->BuildProject(CProject::kBuildExport, &bare, 0), CProject::kBuildDone);
    // An export build leaves its scenes in play mode, so it is ended here before the next build
    // begins.
    p->ReloadChangedResources(CProject::kBuildExport, nullptr);
    EXPECT_EQ(p->BuildProject(CProject::kBuildExport, nullptr, 0), CProject::kBuildDone);
    EXPECT_TRUE(SceneAt(0).IsInPlayMode());
    EXPECT_FALSE(SceneAt(1).IsInPlayMode()); // disabled
    p->ReloadChangedResources(CProject::kBuildExport, nullptr);

    EXPECT_EQ(p->BuildProject(CProject::kBuildExport, &withCanvas, 1), CProject::kBuildDone);
    // The builds with the bare and the canvas view count; the one without a view closes no
    // converter files.
    EXPECT_EQ(services.closeAllCalls, 2);
    EXPECT_EQ(canvas.paintModes.back(), 1);
    p->ReloadChangedResources(CProject::kBuildExport, &withCanvas);
    // The canvas goes back to 0 through ReloadChangedResources, not at the end of the build.
    EXPECT_EQ(canvas.paintModes.back(), 0);

    // Mode 7 exports the current scene, prepared as an export, with the preview's text.
    EXPECT_EQ(p->BuildProject(CProject::kBuildExportScene, &withCanvas, 1), CProject::kBuildDone);
    // Scene 1 is still disabled here, which shows that a single-scene export ignores the enabled
    // flag.
    EXPECT_EQ(p->GetCurrentScene(false).Get(), &SceneAt(1));
    EXPECT_EQ(SceneAt(1).GetContainer()->GetContainerMode(), 2);
    EXPECT_FALSE(SceneAt(0).IsInPlayMode());
    p->ReloadChangedResources(CProject::kBuildExportScene, &withCanvas);
    EXPECT_FALSE(SceneAt(1).IsInPlayMode());
    // Two texts for the two successful builds that had a parent window: the export on the canvas,
    // then the scene export.
    EXPECT_EQ(services.progressTexts,
              (std::vector<std::string>{"Initializing exporting. Please wait.",
                                        "Initializing preview. Please wait."}));

    // Without a player object or an emulator: 5, and play mode is left again.
    services.playerFails = true;
    EXPECT_EQ(p->BuildProject(CProject::kBuildCurrentScene, nullptr, 0), CProject::kBuildNoPlayer);
    EXPECT_FALSE(SceneAt(1).IsInPlayMode());
    services.playerFails = false;
    emulators.fail = true;
    EXPECT_EQ(p->BuildProject(CProject::kBuildCurrentScene, nullptr, 0), CProject::kBuildNoPlayer);
    EXPECT_FALSE(SceneAt(1).IsInPlayMode());
    // Neither failure gets as far as running a player window.
    EXPECT_TRUE(services.windows.empty());
}

// The converter engine the descriptors of a build are made with.
class CFakeEngine final : public IFileDescProfileManager {
public:
    // Matches the constant that the build gives its sequence as default colour space.
    std::uint64_t GetDefaultColorSpace() const override { return 0x8000001C; }
};

// Follows one source from the emulator to the player, and checks the window setup for a single
// scene and then for the whole project.
TEST_F(ProjectBuildTest, PlayerWindowPlaysTheSceneThroughTheEmulator) {
    CFakeEngine engine;
    services.engine = &engine;
    SceneAt(1).SetTitle("Beach");
    p->SetPreviewQuality(3);
    ASSERT_EQ(p->BuildProject(CProject::kBuildCurrentScene, nullptr, 0), CProject::kBuildDone);
    ASSERT_EQ(services.windows.size(), 1u);
    const PlayerWindowSetup& setup = services.windows[0];
    EXPECT_EQ(setup.scene, &SceneAt(1));
    EXPECT_TRUE(setup.followTimeline);
    EXPECT_FALSE(setup.recording);
    // The caption joins project and scene title and ends up as the descriptor's file name.
    EXPECT_EQ(setup.file->m_FileName, "Trip: Beach");
    // The default output name is made of the folder setting and the project title; the scene's
    // title has no part in it.
    EXPECT_EQ(setup.file->m_DefaultOutputFileName, "/videos/Trip");
    EXPECT_EQ(setup.file->GetProfileManager(), &engine);
    EXPECT_EQ(emulators.log.scene, &SceneAt(1));
    EXPECT_EQ(emulators.log.quality, 3);
    // The same object, so nothing was put between the emulator and the player.
    EXPECT_EQ(services.playerSource.Get(), emulators.log.source.Get());
    EXPECT_EQ(services.playModeDuringWindow, (std::vector<int>{0})); // scene 0 was not played
    EXPECT_FALSE(SceneAt(1).IsInPlayMode());

    ASSERT_EQ(p->BuildProject(CProject::kBuildWholeProject, nullptr, 0), CProject::kBuildDone);
    EXPECT_EQ(services.windows[1].scene, nullptr);
    // With a null scene the caption is the project title alone.
    EXPECT_EQ(services.windows[1].file->m_FileName, "Trip");
    // Scene 0 is played this time, so its container is in a play mode while the window runs.
    EXPECT_EQ(services.playModeDuringWindow[1], 1);
}

TEST_F(ProjectBuildTest, BuildDocumentsHoldTheMetadataAndTheSphericalAndStereoKeys) {
    p->SetAuthor("Ann");
    ASSERT_EQ(p->BuildProject(CProject::kBuildCurrentScene, nullptr, 0), CProject::kBuildDone);
    // A current-scene build keeps this document after it returns; an export or whole-project build
    // would have released it in ReloadChangedResources.
    ASSERT_TRUE(p->PlaybackDocument(0));
    EXPECT_EQ(p->PlaybackDocument(0)->GetString("Title", 0, ""), "Trip");
    EXPECT_EQ(p->PlaybackDocument(0)->GetString("Artist", 0, ""), "Ann");
    EXPECT_TRUE(p->PlaybackDocument(1)->Exists("SM_Projection"));
    EXPECT_TRUE(p->PlaybackDocument(1)->Exists("SM_Padding"));
    EXPECT_TRUE(p->PlaybackDocument(2)->Exists("S3D_Type"));
    const media::IPropertyBag* spherical = p->PlaybackDocument(1).Get();
    // The metadata document is made anew by every build; the other two only once.
    const media::IPropertyBag* metadata = p->PlaybackDocument(0).Get();
    p->BuildProject(CProject::kBuildCurrentScene, nullptr, 0);
    // The comparison of addresses is sound because a build creates the new document before the
    // assignment lets go of the old one, so the two cannot share an address.
    EXPECT_NE(p->PlaybackDocument(0).Get(), metadata);
    EXPECT_EQ(p->PlaybackDocument(1).Get(), spherical);
}

// The build's result is left unchecked, since the point is the two settings.
TEST_F(ProjectBuildTest, CancelledPreparationLeavesThePreparationSettingsAsTheyWere) {
    auto* object = new CBaseObject();
    ObjectRef hold = ObjectRef::Attach(object);
    ASSERT_TRUE(SceneAt(1).GetContainer()->Add(object));
    // Takes effect through the parent window passed below; without one there would be no progress
    // object to report the cancel.
    services.cancelProgress = true;
    // Different from preview, so swapping the two or resetting both to 1 would be noticed.
    exporting = 0;
    p->BuildProject(CProject::kBuildCurrentScene, nullptr, 1);
    EXPECT_EQ(preview, 1);
    EXPECT_EQ(exporting, 0);
}

// Walks through the recorder loop: no device, settings not confirmed, a device that fails, and
// finally one that works. Question and recorder counts run on from step to step.
TEST_F(ProjectBuildTest, VoiceOverNeedsADeviceAndKeepsTheTakesThatExist) {
    // No device configured: the question, answered No, ends the build.
    answer = msg::kAnswerNo;
    EXPECT_EQ(p->BuildProject(CProject::kBuildVoiceOver, nullptr, 0),
              CProject::kBuildRecordingCancelled);
    EXPECT_EQ(questions.size(), 1u);
    // A declined question ends the build before the settings dialog is reached.
    EXPECT_EQ(services.settingsShown, 0);
    // Yes, then the settings dialog closed without OK.
    answer = msg::kAnswerYes;
    EXPECT_EQ(p->BuildProject(CProject::kBuildVoiceOver, nullptr, 0),
              CProject::kBuildRecordingCancelled);
    // Returning false from the dialog ends the loop, so there is no second round of questions.
    EXPECT_EQ(services.settingsShown, 1);
    // A configured device that is not found asks the second question.
    device = "mic";
    // Device and line both have to be filled before a recorder is made at all.
    line = "in";
    services.recorderWorks = false;
    answer = msg::kAnswerNo;
    EXPECT_EQ(p->BuildProject(CProject::kBuildVoiceOver, nullptr, 0),
              CProject::kBuildRecordingCancelled);
    // The first two builds stopped before making a recorder, so the failing one is the first.
    EXPECT_EQ(services.recordersMade, 1);
    EXPECT_EQ(questions.size(), 3u);
    EXPECT_TRUE(services.windows.empty());

    services.recorderWorks = true;
    const std::string kept = PathOf("take1.wav");
    // The temporary stream is closed at the end of the statement, so the file exists before the
    // build looks for it.
    std::ofstream(kept) << "RIFF";
    // The values are path, startMs, endMs, time, firstTime and secondTime. The second item names a
    // file that is never created, so the build should drop it.
    services.recorded = {{kept, 1000, 3000, 100, 2600.5, 250.25},
                         {PathOf("deleted.wav"), 0, 0, 0, 0, 0}};
    ASSERT_EQ(p->BuildProject(CProject::kBuildVoiceOver, nullptr, 0), CProject::kBuildDone);
    ASSERT_EQ(services.windows.size(), 1u);
    EXPECT_TRUE(services.windows[0].recording);
    EXPECT_NE(services.windows[0].recorder, nullptr);
    ASSERT_EQ(p->GetRecordedTakes().size(), 1u);
    const CProject::RecordedTake& take = p->GetRecordedTakes()[0];
    EXPECT_EQ(take.path, kept);
    // 250.25 minus 100 is 150.25: the distance from time to secondTime.
    EXPECT_DOUBLE_EQ(take.cutStartMs, 250.25 - 100);
    // 2600.5 minus 250.25 is 2350.25: the distance from secondTime to firstTime.
    EXPECT_DOUBLE_EQ(take.cutEndMs, 2600.5 - 250.25);
    // The next build starts without the takes of the last one.
    p->BuildProject(CProject::kBuildCurrentScene, nullptr, 0);
    EXPECT_TRUE(p->GetRecordedTakes().empty());
}

// Plays the same scene first without and then with a selection, and compares what the window's
// player received.
TEST_F(ProjectBuildTest, SceneWindowPlaysTheSelectedAreaOnlyWhenThereIsOne) {
    // Without this registration the sequence could not be created and the player would be given
    // the emulator's source in both cases.
    media::RegisterClass(media::CLSID_Sequence, [] { return media::CreateSequence(); });
    CFakeSceneWindow window;
    CFakeTimeline timeline;
    CFakeCanvas canvas;
    PlaybackViewContext view;
    view.sceneWindow = &window;
    view.timeline = &timeline;
    view.canvas = &canvas;
    CFakeEngine engine;
    services.engine = &engine;
    areaPlay = 1;
    // This becomes the scene's saved editing time, from which the playback start is taken.
    SceneAt(1).GetContainer()->SetCurrentTime(40, false);

    timeline.area = {90, 90}; // no selection: the whole scene through the emulator
    ASSERT_EQ(p->BuildProject(CProject::kBuildScenePreview, &view, 0), CProject::kBuildDone);
    EXPECT_EQ(window.source.Get(), emulators.log.source.Get());
    EXPECT_EQ(window.start, 40);
    ASSERT_TRUE(window.file);
    EXPECT_EQ(window.file->GetProfileManager(), &engine);
    EXPECT_EQ(canvas.paintModes.back(), 2);
    EXPECT_EQ(emulators.log.background, 3);
    EXPECT_EQ(emulators.log.drop, 1);
    EXPECT_EQ(emulators.log.formatWidth, 800);
    EXPECT_EQ(emulators.log.colour, 0xFF505050u);
    // The build returns while the scene window is still to play, so play mode stays on until the
    // call below.
    EXPECT_TRUE(SceneAt(1).IsInPlayMode());
    p->ReloadChangedResources(CProject::kBuildScenePreview, &view);
    EXPECT_FALSE(SceneAt(1).IsInPlayMode());

    // Frames 30 to 120 are 1000 to 4000 ms at this frame rate.
    timeline.area = {30, 120};
    clipMode = 1;
    SceneAt(1).GetContainer()->SetCurrentTime(40, false); // the preview left the time at 0
    ASSERT_EQ(p->BuildProject(CProject::kBuildScenePreview, &view, 0), CProject::kBuildDone);
    // The player now holds a sequence built around the emulator's source instead of the source
    // itself.
    EXPECT_NE(window.source.Get(), emulators.log.source.Get());
    EXPECT_TRUE(media::Query<media::ISequence>(window.source.Get()));
    EXPECT_EQ(SceneAt(1).GetPlayAreaStart(), 30);
    // The start is counted from the beginning of the area, so editing frame 40 becomes 10.
    EXPECT_EQ(window.start, 40 - 30);
    EXPECT_EQ(emulators.log.background, 4);
    p->ReloadChangedResources(CProject::kBuildScenePreview, &view);

    // Without a file emulator the scene window gets nothing to play.
    emulators.fail = true;
    EXPECT_EQ(p->BuildProject(CProject::kBuildScenePreview, &view, 0), CProject::kBuildNoPlayer);
    // Needed after the failure too, because the scene entered play mode before the emulator was
    // asked for.
    p->ReloadChangedResources(CProject::kBuildScenePreview, &view);
}

} // namespace
} // namespace testing
} // namespace qc::project
