/*
 * Checks the viewer from its plain arithmetic up to whole windows, with doubles in place of the
 * player, the file emulator and the template services. The fixture installs the doubles before a
 * viewer is made, because the source page gets its player and emulator from process-wide
 * factories. What the page asks of the player ends up in a log owned by the fixture, and time
 * passes only as the harness advances it. Settings, factories and the sources project path outlive
 * a test, so what a test changes there must be put back or set anew by the next.
 */
#include "ui/sourceviewer/SourceViewer.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <map>

#include "TestEnvironment.h"
#include "formats/multicam/ResourceMulticam.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceVideo.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/project/PlaybackHosts.h"
#include "model/project/Scene.h"
#include "model/project/SceneSettings.h"
#include "platform/media/core/Player.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "storage/keyed/StorageReader.h"

namespace qc::ui {
namespace {

using namespace sourceview;

// ---- arithmetic ----------------------------------------------------------------------------

TEST(SourceViewMathTest, FollowRulesMoveTheViewByMode) {
    // The view is 100 frames wide in a range of 1000, and the remembered offset is -20. Modes 1
    // and 6 start the view at a cursor beyond it: 250 gives 250 to 350, and 950 is cut at the
    // range's end. Mode 5 centres instead: 250 gives 200 to 300, 30 gives 0 to 80. Modes 2 and 4
    // hold the offset: 150 gives 130 to 230, while 10 shifts to 0 to 100 and keeps its width.
    // Modes 0, -3 and 9 move nothing.
    const FrameRange range{0, 1000};
    const FrameRange view{100, 200};
    const FollowState plain{100, -20, false};
    const struct {
        int mode;
        int e;
        FrameRange expected;
    } cases[] = {
        {0, 500, view},        {-3, 500, view},      {1, 150, view},       {1, 250, {250, 350}},
        {1, 950, {950, 1000}}, {5, 150, view},       {5, 250, {200, 300}}, {5, 30, {0, 80}},
        {2, 150, {130, 230}},  {4, 150, {130, 230}}, {2, 10, {0, 100}},    {3, 110, {100, 200}},
        {3, 150, {130, 230}},  {6, 250, {250, 350}}, {9, 150, view},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FollowView(c.mode, c.e, view, range, plain), c.expected)
            << "mode " << c.mode << " at " << c.e;

    // A cursor outside the view at the start re-centres it on the cursor.
    FrameRange v{100, 200};
    // 500 lies outside 100 to 200, so the view of 100 is centred on it, 450 to 550, and the offset
    // becomes 450 - 500 = -50.
    const FollowState outside = RememberFollowOffset(v, 500, 0);
    EXPECT_EQ(outside.offset, -50);
    EXPECT_TRUE(outside.centred);
    EXPECT_EQ(v, (FrameRange{450, 550}));
    FrameRange w{100, 200};
    // 130 lies inside the view: the offset is 100 - 130 = -30 and the view stays.
    EXPECT_EQ(RememberFollowOffset(w, 130, 0).offset, -30);
    EXPECT_EQ(w, (FrameRange{100, 200}));
}

TEST(SourceViewMathTest, StepsVolumeAndFrames) {
    // At 25 frames a second 1000 ms are 25 frames. 10 - 25 stops at 0, 10 + 25 is 35, and with a
    // range of 20 the target stops at 20. With true the step counts frames directly.
    EXPECT_EQ(StepTarget(10, -1000, false, 25, 100), 0);
    EXPECT_EQ(StepTarget(10, 1000, false, 25, 100), 35);
    EXPECT_EQ(StepTarget(10, 1000, false, 25, 20), 20);
    EXPECT_EQ(StepTarget(10, -1, true, 25, 100), 9);
    EXPECT_EQ(StepTarget(100, 1, true, 25, 100), 100);
    // A frame lasts 40 ms here. 400 ms is exactly 10, and the one millisecond more rounds up to
    // 11. A rate of 0 gives 0 instead of dividing by it.
    EXPECT_EQ(MsToFrame(400, 25), 10);
    EXPECT_EQ(MsToFrame(401, 25), 11);
    EXPECT_EQ(MsToFrame(1000, 0), 0);
    // The scale is not linear: half the level gives -1504. Level 1, level 0 and mute all end at
    // -9997, whatever the level was.
    EXPECT_EQ(VolumeCentibels(100, false), 0);
    EXPECT_EQ(VolumeCentibels(50, false), -1504);
    EXPECT_EQ(VolumeCentibels(1, false), -9997);
    EXPECT_EQ(VolumeCentibels(80, true), -9997);
    EXPECT_EQ(VolumeCentibels(0, false), -9997);
}

TEST(SourceViewMathTest, MulticamGridsAndWaveBlocks) {
    // The cells divide 640 by 480. Two cameras get 320 by 240 each and are centred in height, (480
    // - 240) / 2 = 120. Five make three columns of 213, with the third of a pixel dropped, in two
    // rows. Beyond 25 cameras no cells are added, so 30 gives five by five cells of 128 by 96.
    const struct {
        int cameras;
        std::size_t cells;
        RECT first, last;
    } cases[] = {
        {0, 0, {}, {}},
        {1, 1, {0, 0, 640, 480}, {0, 0, 640, 480}},
        {2, 2, {0, 120, 320, 360}, {320, 120, 640, 360}},
        {3, 3, {0, 0, 320, 240}, {0, 240, 320, 480}},
        {4, 4, {0, 0, 320, 240}, {320, 240, 640, 480}},
        {5, 5, {0, 0, 213, 240}, {213, 240, 426, 480}},
        {30, 25, {0, 0, 128, 96}, {512, 384, 640, 480}},
    };
    for (const auto& c : cases) {
        const std::vector<RECT> cells = MulticamCells(c.cameras);
        ASSERT_EQ(cells.size(), c.cells) << c.cameras;
        // front and back must not be called on an empty vector, and there is nothing more to
        // compare.
        if (cells.empty())
            continue;
        const auto same = [](RECT a, RECT b) {
            return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
        };
        EXPECT_TRUE(same(cells.front(), c.first)) << c.cameras;
        EXPECT_TRUE(same(cells.back(), c.last)) << c.cameras;
    }
    // At 100 the results fit one block per 5 pixels: 640 gives 128 and 320 gives 64. 128 pixels
    // would give 25 but the result is held at 50, and 640 at 20 is held at 300.
    EXPECT_EQ(MulticamWaveBlocks(640, 100), 128);
    EXPECT_EQ(MulticamWaveBlocks(320, 100), 64);
    EXPECT_EQ(MulticamWaveBlocks(128, 100), 50);
    EXPECT_EQ(MulticamWaveBlocks(640, 20), 300);
    EXPECT_EQ(MulticamWaveBlocks(640, 5), 300);   // below 20 acts as 20
    EXPECT_EQ(MulticamWaveBlocks(640, 500), 128); // above 100 acts as 100
}

TEST(SourceViewMathTest, MessageSitsAboveTheMiddle) {
    // Canvas area 0..400: the middle is 200.
    EXPECT_EQ(PlaceMessage(415, 0, 400, false).top, 180);
    // Below a width of 416 the message is 40 high and so starts 20 above the middle; from 416 on
    // it is 20 high and starts 10 above. A dialog's message is 80 high.
    EXPECT_EQ(PlaceMessage(415, 0, 400, false).height, 40);
    EXPECT_EQ(PlaceMessage(416, 0, 400, false).top, 190);
    EXPECT_EQ(PlaceMessage(416, 0, 400, false).height, 20);
    EXPECT_EQ(PlaceMessage(500, 0, 400, true).height, 80);
    // The middle of 20 is 10, and 10 - 20 would lie above the area, so the top stops at 0.
    EXPECT_EQ(PlaceMessage(415, 0, 20, false).top, 0);
}

// ---- the pane ------------------------------------------------------------------------------

// An event source the double hands out, raising to the advised sinks.
class FakeSource final : public media::Object, public media::IEventSource {
public:
    // Holds a reference on each sink until Unadvise gives it back. Cookies count up from 1 and are
    // not used twice, so an old cookie cannot remove a newer sink.
    media::Result Advise(const GUID&, media::IEventSink* sink, std::uint32_t* cookie) override {
        sink->AddRef();
        *cookie = ++last;
        sinks[*cookie] = sink;
        return S_OK;
    }
    // An unknown cookie is accepted and changes nothing, so a second Unadvise does not release the
    // sink again.
    media::Result Unadvise(std::uint32_t cookie) override {
        if (auto it = sinks.find(cookie); it != sinks.end()) {
            it->second->Release();
            sinks.erase(it);
        }
        return S_OK;
    }
    // Calls the sinks directly on the caller's thread. A sink must not unadvise from inside
    // Invoke, as that would erase the entry the loop stands on.
    media::Result Raise(std::int32_t id, std::span<media::Value> args,
                        std::span<const bool> byRef) override {
        for (auto& [c, s] : sinks)
            s->Invoke(id, args, byRef);
        return S_OK;
    }
    std::map<std::uint32_t, media::IEventSink*> sinks;
    std::uint32_t last = 0;
};

// Lives in the fixture, not in the player, so a test can still read it when the player is closed
// or gone. The volume starts at 1, a value the tests never expect, which makes a missing SetVolume
// show up.
struct PlayerLog {
    std::vector<std::string> calls;
    std::vector<double> seeks;
    int volume = 1;
    int state = 0;
    double position = 0;
    bool source = false;
    bool closed = false;
};

// Changes state at once, with no thread or clock behind it: the position is what the test writes
// into the log, and events come only when a test raises them.
class FakePlayer final : public ISourcePlayer {
public:
    explicit FakePlayer(PlayerLog& log) : m_Log(log) {}
    bool HasDocument() const override { return true; }
    // The setters record the property's name and drop its value. Tests use the number of calls to
    // see whether a preview was built again.
    HRESULT PutBool(const std::string& n, bool) override { return Put(n); }
    HRESULT PutInt(const std::string& n, std::int32_t) override { return Put(n); }
    HRESULT PutDouble(const std::string& n, double) override { return Put(n); }
    HRESULT ApplyDocument(std::int32_t c) override {
        m_Log.calls.push_back("apply " + std::to_string(c));
        // Applying the document this way starts the preview without a Start call, so the state has
        // to follow here too.
        if (c == media::kPlayerSeekAndRun)
            m_Log.state = media::kPlayerPlaying;
        return S_OK;
    }
    void SetVideoSource(media::Object* s) override { m_Log.source = s != nullptr; }
    void SetAudioSource(media::Object*) override {}
    bool HasSource() const override { return m_Log.source; }
    void ClearSource() override { m_Log.source = false; }
    int GetState() override { return m_Log.state; }
    double GetPosition() override { return m_Log.position; }
    void Start(int mode) override {
        m_Log.calls.push_back("start " + std::to_string(mode));
        // Any mode other than play leaves the player paused.
        m_Log.state = mode == media::kStartPlay ? media::kPlayerPlaying : media::kPlayerPaused;
    }
    void Pause() override {
        m_Log.calls.push_back("pause");
        m_Log.state = media::kPlayerPaused;
    }
    void Stop() override { m_Log.state = media::kPlayerStopped; }
    void Seek(double ms) override { m_Log.seeks.push_back(ms); }
    bool AttachWindow(void*) override { return true; }
    bool HasAudioOutput() const override { return true; }
    void AttachAudioOutput(void*) override {}
    void SetVolume(std::int32_t cb) override { m_Log.volume = cb; }
    media::Object* GetEventSource() override { return m_Source.Get(); }
    void Close() override { m_Log.closed = true; }
    // Public so that a test can raise events itself, even after the page has closed the player.
    media::Ref<FakeSource> m_Source = media::MakeRef<FakeSource>();

private:
    HRESULT Put(const std::string& n) {
        m_Log.calls.push_back("put " + n);
        return S_OK;
    }
    PlayerLog& m_Log;
};

// An object that is nothing but its class id, which is what the page goes by when it looks for its
// placeholders.
class StandIn : public CBaseObject {
public:
    explicit StandIn(int classId) { SetClassId(classId); }
};

// Accepts every setting and hands out a property bag as its media source. The source only has to
// be a real object, so that the player double reports having one.
class FakeEmulator final : public project::IProjectFileEmulator {
public:
    void SetProject(project::CProject*) override {}
    void SetScene(project::CScene*) override {}
    void SetBackgroundDrawingMode(int) override {}
    void SetPreviewQuality(int) override {}
    void SetDropFrames(int) override {}
    void SetFormat(int, int, int, int, double, std::uint32_t) override {}
    media::Ref<media::Object> GetMediaSource() override { return media::CreatePropertyBag(); }
};
class FakeEmulators final : public project::IFileEmulatorFactory {
public:
    std::unique_ptr<project::IProjectFileEmulator> CreateFileEmulator() override {
        return std::make_unique<FakeEmulator>();
    }
};

// Finds no template, so StartTemplateDownload goes straight to the download. The test decides
// through done when that finishes.
class FakeTemplates final : public ISourceTemplates {
public:
    catalogue::TemplateRef FindTemplate(const std::string&) override { return {}; }
    void StartDownload(const std::string& name) override { started.push_back(name); }
    bool IsDownloadDone() override { return done; }
    std::vector<std::string> started;
    bool done = false;
};

class SourceViewerTest : public ::testing::Test {
protected:
    // Runs before any viewer exists. 96 dpi makes scaled lengths equal the numbers in the code,
    // and the four class ids are those the small fallback project is built from.
    void SetUp() override {
        h.SetDpi(96);
        for (int id : {31, 32, 33, 39})
            CObjectFactory::Instance().RegisterAny(id, [id] { return new StandIn(id); });
        // The factory keeps a pointer to this fixture, so TearDown has to take it out again.
        SetSourcePlayerFactory([this] { return std::make_unique<FakePlayer>(log); });
        project::SetFileEmulatorFactory(&emulators);
        // The settings belong to the process; without this a muted level from an earlier test
        // would carry over.
        settings::GetAppParams().SourceViewVolumeMute = 0;
        settings::GetAppParams().SourceViewVolumeLevel = 100;
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 800, 600}, nullptr, 0));
    }
    void TearDown() override {
        // The viewer may be missing if SetUp stopped early. It goes first, while its parent, the
        // factories and the log are still there, and Done comes before its window is destroyed.
        if (viewer) {
            viewer->Done();
            viewer->DestroyWindow();
            viewer.reset();
        }
        parent.DestroyWindow();
        project::SetFileEmulatorFactory(nullptr);
        SetSourcePlayerFactory({});
        for (int id : {31, 32, 33, 39})
            CObjectFactory::Instance().Unregister(id);
    }
    // Makes a viewer of the given mode as a child of the test's window and shows it. A test that
    // wants a second one calls Done and DestroyWindow on the first before coming here again, as
    // the assignment deletes the old object.
    CSourceViewerPane& Make(int mode = 0, RECT r = RECT{0, 0, 640, 500}) {
        viewer = std::make_unique<CSourceViewerPane>();
        EXPECT_TRUE(viewer->CreatePane(&parent, mode));
        viewer->MoveWindow(r);
        viewer->ShowWindow(wk::SW_SHOW);
        h.Pump();
        return *viewer;
    }
    // Starts the preview of the page's current scene as a scene preview would.
    void StartPlaying(CSourcePane& page) {
        page.SelectScene(kSceneVideo);
        page.ShowScene(page.GetPreviewProject()->GetScene(kSceneVideo), false);
        page.SetRange(100, 10);
        // A toggle, so it starts the preview only because nothing plays yet.
        page.TogglePlay();
    }

    wk::test::Harness h;
    PlayerLog log;
    FakeEmulators emulators;
    wk::Wnd parent;
    std::unique_ptr<CSourceViewerPane> viewer;
};

// No sources project path is set, so the page builds its own small project and counts as limited.
// At least the image, video and audio scenes carry the placeholder objects a resource is put into;
// the fourth is empty.
TEST_F(SourceViewerTest, WithoutTheSourcesProjectTheSmallProjectHasFourScenes) {
    CSourcePane& page = Make().GetSourcePage();
    ASSERT_TRUE(page.IsOpened());
    EXPECT_TRUE(page.IsLimited());
    project::CProject* preview = page.GetPreviewProject();
    ASSERT_EQ(preview->GetScenes().size(), 4u);
    EXPECT_EQ(preview->GetWidth(), 640);
    EXPECT_DOUBLE_EQ(preview->GetFrameRate(), 25.0);
    // Class ids expected per scene: image, video, audio with its second object, and the empty
    // multicam scene.
    const std::vector<std::vector<int>> classes = {{31}, {33}, {32, 39}, {}};
    for (int i = 0; i < 4; ++i) {
        auto* s = dynamic_cast<project::CSceneSettings*>(preview->GetScene(i).Get());
        ASSERT_NE(s, nullptr);
        std::vector<int> seen;
        for (int k = 0; k < s->GetContainer()->GetSize(); ++k)
            seen.push_back(s->GetContainer()->GetObjectAt(k)->GetClassId());
        EXPECT_EQ(seen, classes[i]) << "scene " << i;
    }
    // A scene index beyond the project is no scene.
    EXPECT_EQ(page.SelectScene(5), nullptr);
    // Templates and LUTs need the sources project: error 2, no download offer.
    catalogue::TemplateRef t = catalogue::CEffectTemplate::Create();
    t->m_Type = 1;
    t->m_Path = "/nowhere/t.vproj";
    page.ShowTemplate(t);
    EXPECT_EQ(page.GetMessageState(), 1);
    EXPECT_FALSE(viewer->GetMessage().GetWindowText().empty());
    EXPECT_FALSE(page.GetTemplate());
}

// A preview project of `scenes` scenes at path, each with an image object "0"; named: the scenes
// have the names of the program's sources project (their first letters count).
void WritePreviewProject(const std::string& path, int scenes, bool named = false) {
    const char* names[] = {"Images",  "Videos",           "Audio",     "Multicam",
                           "Effects", "Video animations", "Subtitles", "Audio effects"};
    // Writes a real file, so the page reads it back the way it reads an installed one.
    auto project = project::CreateAuxiliaryProject(nullptr);
    project->SetResolution(640, 480);
    project->SetFrameRate(25);
    for (int i = 0; i < scenes; ++i) {
        project::SceneRef scene = project->AddNewScene();
        // The index test keeps a project of more than eight scenes from reading past the names.
        if (named && i < 8)
            dynamic_cast<project::CSceneSettings*>(scene.Get())->SetTitle(names[i]);
        // Adopt takes over the reference the new object comes with, where an ordinary reference
        // would add one and leak it.
        ObjectRef o = ObjectRef::Adopt(CreateObjectByClassID(31));
        o->SetTitle("0");
        o->SetRect(0, 0, 640, 480);
        dynamic_cast<project::CSceneSettings*>(scene.Get())->GetContainer()->Add(o.Get(), -1);
    }
    project::ProjectSaveContext context;
    context.noBackup = true;
    // A failed assertion here leaves only this function, so the calling test still goes on.
    ASSERT_TRUE(project->SaveProject(path, context));
}

TEST_F(SourceViewerTest, ASourcesProjectWithoutItsEightScenesFallsBack) {
    const auto dir = std::filesystem::temp_directory_path() / "qc_sources_preview_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "sources.vproj").string();
    // Three scenes are too few, so the page drops the file and builds the four-scene project
    // instead.
    WritePreviewProject(path, 3);
    CSourcePane::SetTemplateProjectPath(path);
    CSourcePane& page = Make().GetSourcePage();
    EXPECT_TRUE(page.IsOpened());
    EXPECT_TRUE(page.IsLimited());
    EXPECT_EQ(page.GetPreviewProject()->GetScenes().size(), 4u);
    // The first viewer is closed before the file is written again for the second.
    viewer->Done();
    viewer->DestroyWindow();

    // Eight scenes without the placeholders: opened; a template whose file is missing offers its
    // download.
    WritePreviewProject(path, 8);
    CSourceViewerPane& v = Make();
    CSourcePane& full = v.GetSourcePage();
    EXPECT_TRUE(full.IsOpened());
    EXPECT_FALSE(full.IsLimited());
    catalogue::TemplateRef t = catalogue::CEffectTemplate::Create();
    t->SetName("Intro");
    t->m_Type = 1;
    // The template's file does not exist, so the page raises message state 1 and keeps the
    // template's name for the download.
    t->m_PathType = 2;
    t->m_Path = (dir / "missing.vproj").string();
    full.ShowTemplate(t);
    EXPECT_EQ(full.GetMessageState(), 1);
    EXPECT_EQ(v.GetDownloadName(), "Intro");
    // A template of type 0 clears instead.
    catalogue::TemplateRef none = catalogue::CEffectTemplate::Create();
    none->m_Type = 0;
    full.ShowTemplate(none);
    EXPECT_FALSE(full.GetTemplate());
    // The path is shared by all viewers of the process. Left set, it would send the next test to a
    // file that the next line removes.
    CSourcePane::SetTemplateProjectPath({});
    std::filesystem::remove_all(dir);
}

// Every running instance reads the installed sources project: one that is reading it leaves it
// to the next.
TEST_F(SourceViewerTest, TheSourcesProjectOpensWhileAnotherInstanceReadsIt) {
    const auto dir = qc::test::TestRoot() / "installed";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "sources.vproj").string();
    WritePreviewProject(path, 8);
    CSourcePane::SetTemplateProjectPath(path);
    // Stays open until both expectations are checked; closed earlier, it would leave nothing to
    // share the file with.
    CStorageReader other = CStorageReader::OpenSharedFileStorage(path);
    ASSERT_FALSE(other.IsFailed());
    CSourcePane& page = Make().GetSourcePage();
    EXPECT_TRUE(page.IsOpened());
    EXPECT_FALSE(page.IsLimited());
    other.Close();
    viewer->Done();
    viewer->DestroyWindow();
    CSourcePane::SetTemplateProjectPath({});
}

// Template services over a scene built in code: the template's scene holds one object of the
// first class (an effect of class 1501 under it), the applied result is a copy of that object.
class FakeTemplateServices final : public ISourceTemplateServices {
public:
    // With fail set the result goes back as it was made, without a scene, which is the case of a
    // template that cannot be opened.
    catalogue::TemplateScene LoadTemplateScene(const catalogue::CEffectTemplate&) override {
        catalogue::TemplateScene out;
        if (fail)
            return out;
        out.project = project::CreateAuxiliaryProject(nullptr);
        out.project->SetResolution(320, 240);
        out.project->SetFrameRate(25);
        project::SceneRef scene = out.project->AddNewScene();
        out.scene = project::SceneHandle(dynamic_cast<project::CScene*>(scene.Get()));
        ObjectRef o = ObjectRef::Adopt(new StandIn(firstClass));
        o->SetRect(10, 10, 110, 60);
        // The 40 frames set here are the length the test later expects on the track.
        o->SetStartAndDurationQuiet(0, 40);
        out.scene->GetContainer()->Add(o.Get(), -1);
        out.scene->SetDuration(40, false, nullptr);
        // AddChild gets a bare pointer, and kept holds a reference to each effect for as long as
        // the services live.
        o->AddChild(kept.emplace_back(ObjectRef::Adopt(new StandIn(1501))).Get());
        out.ok = true;
        return out;
    }
    catalogue::TemplateResult ApplyTemplate(const catalogue::CEffectTemplate&,
                                            const catalogue::TemplateScene& opened,
                                            const catalogue::ApplyRequest& request) override {
        // Recorded so that the test can see whether the page named a target object, meaning the
        // placeholder, or left the result to stand by itself.
        requests.push_back(request);
        catalogue::TemplateResult made;
        made.ok = true;
        made.project = opened.project;
        made.scene = opened.scene;
        CBaseObject* first = catalogue::TopLevelObjects(*opened.scene).front();
        // A new object rather than the loaded one, with an effect of its own, so the scene that
        // was opened stays as it was.
        made.object = ObjectRef::Adopt(new StandIn(first->GetClassId()));
        made.object->SetStartAndDurationQuiet(0, 40);
        made.object->SetRect(0, 0, 640, 480); // fitted to the preview
        made.object->AddChild(kept.emplace_back(ObjectRef::Adopt(new StandIn(1501))).Get());
        return made;
    }
    int firstClass = 11;
    bool fail = false;
    std::vector<ObjectRef> kept;
    std::vector<catalogue::ApplyRequest> requests;
};

// A template goes into the scene its kind asks for: an effect template's effects become layers
// of the placeholder object "0" and the preview plays; a group-first template's objects fill the
// multicam scene (an image-first one fills it, or keeps its size centred in a dialog's viewer); the
// next item takes the effects off again; a scene that does not open is error 1.
TEST_F(SourceViewerTest, TemplatesPreviewInTheSceneOfTheirKind) {
    project::InstallSceneFactory(); // the scenes open as scenes, not as stored data
    const auto dir = std::filesystem::temp_directory_path() / "qc_sources_template_test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "sources.vproj").string();
    // The names matter here, as the page finds some scenes by the first letters of their titles.
    WritePreviewProject(path, 8, true);
    const std::string file = (dir / "t.vproj").string();
    // The template's file only has to exist; its content does not count, because the services
    // build the scene in code.
    WritePreviewProject(file, 1);
    CSourcePane::SetTemplateProjectPath(path);
    for (int id : {11, 99, 1501})
        CObjectFactory::Instance().RegisterAny(id, [id] { return new StandIn(id); });
    FakeTemplateServices services;
    CSourceViewerPane& v = Make();
    CSourcePane& page = v.GetSourcePage();
    page.SetTemplateServices(&services);
    ASSERT_FALSE(page.IsLimited());
    const auto make = [&](int classId, const char* name) {
        catalogue::TemplateRef t = catalogue::CEffectTemplate::Create();
        t->SetName(name);
        t->m_Type = 3;
        t->m_ClassId = classId;
        t->m_PathType = 2;
        t->m_Path = file;
        return t;
    };
    // Finds the current scene by identity and returns its index, or -1 if the project does not
    // hold it.
    const auto current = [&] {
        project::CProject* p = page.GetPreviewProject();
        project::SceneRef scene = p->GetCurrentScene(false);
        for (std::size_t i = 0; i < p->GetScenes().size(); ++i)
            if (p->GetScenes()[i].Get() == scene.Get())
                return int(i);
        return -1;
    };
    const auto container = [&](int index) {
        return dynamic_cast<project::CSceneSettings*>(
                   page.GetPreviewProject()->GetScene(index).Get())
            ->GetContainer();
    };
    // The scene's objects without a parent object.
    const auto top = [&](int index) {
        std::vector<CBaseObject*> out;
        CObjectsContainer* c = container(index);
        for (int i = 0; i < c->GetSize(); ++i)
            if (CBaseObject* o = c->GetObjectAt(i); o && !o->GetParentObject())
                out.push_back(o);
        return out;
    };
    // The placeholder is the first object without a parent. Null stands for an empty scene, so
    // callers check before they use it.
    const auto zero = [&](int index) {
        const std::vector<CBaseObject*> objects = top(index);
        return objects.empty() ? nullptr : objects.front();
    };

    // The first three cases load the same first object, so the template's own class id picks the
    // scene. In the last one the group, class 99, sends it to the multicam scene.
    const struct {
        int classId, firstClass, scene;
        bool intoZero;
    } cases[] = {
        {1501, 11, kSceneLut, true},  // an effect template on the placeholder picture
        {4000, 11, kSceneText, true}, // a text effect
        {2100, 11, kSceneAudioEffect, true},
        {500, 99, kSceneMulticam, false}, // a group first: its objects are copied
    };
    for (const auto& c : cases) {
        services.firstClass = c.firstClass;
        log.calls.clear();
        page.ShowTemplate(make(c.classId, "T"));
        EXPECT_EQ(page.GetMessageState(), 0) << c.classId;
        EXPECT_EQ(current(), c.scene) << c.classId;
        EXPECT_TRUE(page.IsReady()) << c.classId;
        EXPECT_EQ(page.GetTrack().GetTimeLineMax(), 40) << c.classId;
        EXPECT_TRUE(page.IsPlaying()) << c.classId; // templates start playing
        ASSERT_FALSE(services.requests.empty());
        EXPECT_EQ(services.requests.back().targetObject != nullptr, c.intoZero) << c.classId;
        ASSERT_NE(zero(c.scene), nullptr) << c.classId;
        if (c.intoZero) {
            // The effect hangs under the placeholder, and no second object has come in beside it.
            EXPECT_EQ(zero(c.scene)->GetChildren().GetObjects().size(), 1u) << c.classId;
            EXPECT_EQ(top(c.scene).size(), 1u) << c.classId;
        } else {
            ASSERT_EQ(top(c.scene).size(), 2u); // the scene's own object and the copy
            // The copy is added last, so it is at the back.
            const RECT r = top(c.scene).back()->GetRect();
            EXPECT_EQ(r.right - r.left, 640);
            EXPECT_EQ(top(c.scene).back()->GetClassId(), 99);
        }
    }
    // The group's copies go with the next item; the placeholder's effects too.
    page.ShowTemplate(make(1501, "U"));
    // The multicam scene ends up wholly empty: the object it had in the file is gone along with
    // the copy.
    EXPECT_EQ(container(kSceneMulticam)->GetSize(), 0);
    ASSERT_NE(zero(kSceneLut), nullptr);
    EXPECT_EQ(zero(kSceneLut)->GetChildren().GetObjects().size(), 1u);
    // A template for another scene also has to clean the scene it leaves, so the placeholder there
    // has no children any more.
    page.ShowTemplate(make(4000, "V"));
    EXPECT_TRUE(zero(kSceneLut)->GetChildren().GetObjects().empty());
    // A template whose scene does not open: error 1 with its download.
    services.fail = true;
    page.ShowTemplate(make(1501, "W"));
    EXPECT_EQ(page.GetMessageState(), 1);
    EXPECT_EQ(v.GetDownloadName(), "W");
    // An image-first template fills the preview; in a dialog's viewer it keeps its size, centred.
    services.fail = false;
    services.firstClass = 31;
    page.ShowTemplate(make(100, "X"));
    ASSERT_EQ(current(), kSceneMulticam);
    RECT r = top(kSceneMulticam).back()->GetRect();
    EXPECT_EQ(r.right - r.left, 640);
    viewer->Done();
    viewer->DestroyWindow();
    // Mode 2 is a dialog's viewer. The loaded object runs from 10 to 110, so it keeps its width of
    // 100 and stands at (640 - 100) / 2 = 270.
    CSourcePane& dialogPage = Make(2).GetSourcePage();
    dialogPage.SetTemplateServices(&services);
    dialogPage.ShowTemplate(make(100, "Y"));
    CObjectsContainer* c = dynamic_cast<project::CSceneSettings*>(
                               dialogPage.GetPreviewProject()->GetScene(kSceneMulticam).Get())
                               ->GetContainer();
    ASSERT_GT(c->GetSize(), 0);
    // The last object of the container is the one the template brought in.
    r = c->GetObjectAt(c->GetSize() - 1)->GetRect();
    EXPECT_EQ(r.right - r.left, 100);
    EXPECT_EQ(r.left, 270);
    // The fixture takes out only its own four ids, so the three added here are removed by the
    // test.
    for (int id : {11, 99, 1501})
        CObjectFactory::Instance().Unregister(id);
    CSourcePane::SetTemplateProjectPath({});
    std::filesystem::remove_all(dir);
}

// Without class 39 the audio scene cannot be completed. The build then fails as a whole and leaves
// the project empty instead of with the scenes made before it.
TEST_F(SourceViewerTest, FailingObjectsLeaveNoFallbackScenes) {
    CObjectFactory::Instance().Unregister(39);
    auto project = project::CreateAuxiliaryProject(nullptr);
    EXPECT_FALSE(CSourcePane::BuildFallbackProject(*project));
    EXPECT_TRUE(project->GetScenes().empty());
}

TEST_F(SourceViewerTest, MuteVolumeAndLevel) {
    // Set before the viewer is made, since the control takes its first position from the settings:
    // 0 while muted, although the stored level is 100.
    settings::GetAppParams().SourceViewVolumeMute = 1;
    CSourcePane& page = Make().GetSourcePage();
    EXPECT_EQ(page.GetVolumeControl().m_nPos, 0);
    page.UpdateVolume();
    EXPECT_EQ(log.volume, -9997);
    // Moving the control unmutes at the new level.
    page.OnVolumeMoved(50);
    EXPECT_EQ(settings::GetAppParams().SourceViewVolumeMute, 0);
    EXPECT_EQ(log.volume, -1504);
    EXPECT_EQ(page.GetVolumeControl().m_nPos, 50);
    // Muting brings the control back to 0 and the player to -9997.
    page.ToggleMute();
    EXPECT_EQ(log.volume, -9997);
    EXPECT_EQ(page.GetVolumeControl().m_nPos, 0);
}

TEST_F(SourceViewerTest, PlayLoopsAtTheEndAndEscOnlyPausesAPlayingPreview) {
    CSourceViewerPane& v = Make();
    CSourcePane& page = v.GetSourcePage();
    // Esc with nothing playing does nothing.
    EXPECT_FALSE(v.OnNavigationCommand(22022));
    StartPlaying(page);
    ASSERT_TRUE(page.IsPlaying());
    EXPECT_EQ(log.state, media::kPlayerPlaying);
    // Progress moves the cursor; the end starts again from 0.
    log.position = 800;
    page.SendMessage(WM_SOURCE_PLAYER_NOTIFY, 0, 0);
    EXPECT_EQ(page.GetTrack().GetTimeLinePosition(), 20);
    log.seeks.clear();
    // A first parameter of 2 reports the end of the preview, 0 its progress.
    page.SendMessage(WM_SOURCE_PLAYER_NOTIFY, 2, 0);
    EXPECT_TRUE(page.IsPlaying());
    // The preview plays on (it was playing, so ResumePreview took the paused path or replayed).
    EXPECT_EQ(log.state, media::kPlayerPlaying);
    // Esc on the viewer (the preview toggle 22022 of its shortcuts) pauses.
    h.Key(27, {}, v.m_hWnd);
    EXPECT_FALSE(page.IsPlaying());
    EXPECT_EQ(log.state, media::kPlayerPaused);
    // Events of the player after Done reach nobody.
    v.Done();
    EXPECT_TRUE(log.closed);
    // The event source outlives Done because the player double holds it. The event must find no
    // sink that would wake the page again.
    static_cast<FakePlayer*>(page.GetPlayer())->m_Source->Raise(1, {}, {});
    EXPECT_FALSE(page.IsPlaying());
}

TEST_F(SourceViewerTest, CursorCommandsAndDeferredSeeks) {
    CSourceViewerPane& v = Make();
    CSourcePane& page = v.GetSourcePage();
    StartPlaying(page);
    // Needed before the cursor commands, because a playing preview refuses all but this one. The
    // track must be visible as well, or they answer -1.
    v.OnNavigationCommand(22022); // pause
    page.ShowTrack(true);
    log.seeks.clear();
    // 7020 goes to the end and 7015 to the beginning, and each leaves the cursor at that end of
    // the range.
    EXPECT_TRUE(v.OnNavigationCommand(7020));
    EXPECT_EQ(page.GetTrack().GetTimeLinePosition(), page.GetTrack().GetTimeLineMax());
    EXPECT_TRUE(v.OnNavigationCommand(7015));
    EXPECT_EQ(page.GetTrack().GetTimeLinePosition(), 0);
    EXPECT_TRUE(v.OnNavigationCommand(7019)); // +1 s at 25 fps
    EXPECT_EQ(page.GetTrack().GetTimeLinePosition(), 25);
    EXPECT_FALSE(v.OnNavigationCommand(7003)); // not one of the navigation commands
    // Cursor drags within 250 ms end in one seek.
    log.seeks.clear();
    // The three changes are 100 ms apart, so 300 ms have passed since the first and still no seek
    // has come: each change starts the wait anew. The one seek is for the last position, frame 8
    // at 40 ms a frame, 320 ms.
    for (int f : {3, 5, 8}) {
        page.GetTrack().SetTimeLinePosition(f);
        page.OnTrackNotify(wk::TRVN_TIMELINECHANGED);
        h.Advance(100);
    }
    EXPECT_TRUE(log.seeks.empty());
    h.Advance(250);
    ASSERT_EQ(log.seeks.size(), 1u);
    EXPECT_DOUBLE_EQ(log.seeks[0], 8 * 40.0);
    // Hidden track: the commands answer -1 and nothing moves.
    page.ShowTrack(false);
    EXPECT_EQ(page.MoveCursor(INT_MAX, true), -1);
    EXPECT_EQ(page.StepCursor(5, true, true), -1);
}

TEST_F(SourceViewerTest, ResourceSignalsOnlyReachTheEditorsSourcePage) {
    // Mode 2 is a dialog's viewer, and signals are meant for mode 0 only.
    CSourceViewerPane& v = Make(2);
    ResourceObjectRef none;
    v.OnResourceSignal(none, 33333);
    EXPECT_FALSE(v.GetSourcePage().GetResource());
    // Mode 0 on the multicam page ignores them too.
    viewer->Done();
    viewer->DestroyWindow();
    CSourceViewerPane& editor = Make(0);
    // Leaves the source page, which is the second condition for a signal to be taken.
    editor.SetActivePage(0);
    EXPECT_FALSE(editor.IsSourcePageActive());
    editor.OnResourceSignal(none, 33333);
    EXPECT_FALSE(editor.GetSourcePage().GetResource());
    // The multicam band's page button leads back to the source page through the page menu.
    wk::Wnd* back = editor.GetDlgItem(kMulticamPageButton);
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsWindowVisible());
    // The answer has to be waiting before the button is pressed, because the menu opens and
    // returns inside SendMessage.
    h.AnswerMenu(ID_SOURCE_PAGE_SOURCES);
    editor.SendMessage(wk::WM_COMMAND, kMulticamPageButton, 0);
    EXPECT_TRUE(editor.IsSourcePageActive());
    // The button is for the multicam page alone and goes once the source page is back.
    EXPECT_FALSE(back->IsWindowVisible());
}

TEST_F(SourceViewerTest, NarrowAndWideMessages) {
    // 440 less the 40 of the band leaves 400, with its middle at 200. At 380 wide, below 416, the
    // message is 40 high and starts at 180; at 700 it is 20 high and starts at 190.
    CSourceViewerPane& narrow = Make(0, RECT{0, 0, 380, 440});
    RECT r{};
    narrow.GetMessage().GetWindowRect(&r);
    RECT client{};
    narrow.GetClientRect(&client);
    const int mid = (client.bottom - 40) / 2;
    POINT p{r.left, r.top};
    // GetWindowRect answers in screen coordinates, while the expected top counts from the viewer's
    // client area.
    narrow.ScreenToClient(&p);
    EXPECT_EQ(r.bottom - r.top, 40);
    EXPECT_EQ(p.y, mid - 20);
    viewer->Done();
    viewer->DestroyWindow();
    CSourceViewerPane& wide = Make(0, RECT{0, 0, 700, 440});
    wide.GetMessage().GetWindowRect(&r);
    p = {r.left, r.top};
    wide.ScreenToClient(&p);
    EXPECT_EQ(r.bottom - r.top, 20);
    EXPECT_EQ(p.y, mid - 10);
}

// The template double never reports being done in the first part, so only the count ends the wait.
// 100 rounds of 50 ms leave it running, and the next one stops it.
TEST_F(SourceViewerTest, TheDownloadWaitEndsAfter101Rounds) {
    CSourceViewerPane& v = Make();
    FakeTemplates templates;
    v.SetTemplates(&templates);
    v.StartTemplateDownload();
    ASSERT_EQ(templates.started.size(), 1u);
    EXPECT_TRUE(v.IsDownloadWaiting());
    h.Advance(50 * 100);
    EXPECT_TRUE(v.IsDownloadWaiting());
    EXPECT_EQ(v.GetDownloadRounds(), 100);
    h.Advance(50);
    EXPECT_FALSE(v.IsDownloadWaiting());
    // A synchronisation that finishes ends the wait at the next round.
    v.StartTemplateDownload();
    h.Advance(50);
    templates.done = true;
    h.Advance(50);
    EXPECT_FALSE(v.IsDownloadWaiting());
}

// A two-second video resource of no library.
class TestVideo final : public CMediaResource {
public:
    TestVideo() : CMediaResource(nullptr) {
        m_nObjectType = 2;
        m_dSrcDuration = 2000;
        m_strSourceFile = "/nowhere/clip.mp4";
    }
};

TEST_F(SourceViewerTest, AShownResourceIsKeptUnlessForcedAndItsWorkAreaFollowsTheSelection) {
    CSourceViewerPane& v = Make();
    CSourcePane& page = v.GetSourcePage();
    ResourceObjectRef clip = ResourceObjectRef::Adopt(new TestVideo);
    // The same clip twice is still two rows, and only a selection of one is shown.
    v.ShowSelectedResource({clip, clip}); // two rows: nothing shown
    EXPECT_FALSE(page.GetResource());
    v.ShowSelectedResource({clip});
    ASSERT_EQ(page.GetResource().Get(), clip.Get());
    EXPECT_TRUE(page.IsReady());
    EXPECT_EQ(page.GetTrack().GetTimeLineMax(), 50);
    EXPECT_EQ(page.GetTrackHeight(), kSourceTrackTall);
    EXPECT_EQ(page.GetTrackBlockCount(), 1);
    EXPECT_TRUE(log.source);
    // The count of player calls shows whether the preview was built: unchanged for the same
    // resource, higher when the showing is forced.
    const std::size_t calls = log.calls.size();
    page.ShowResource(clip, false);
    EXPECT_EQ(log.calls.size(), calls); // the running preview stays
    page.ShowResource(clip, true);
    EXPECT_GT(log.calls.size(), calls);      // built again
    EXPECT_EQ(page.GetTrackBlockCount(), 1); // the old block went

    // The selection over the whole range is no work area; a part of it is.
    page.SetSelection(50);
    EXPECT_FALSE(clip->GetWorkArea());
    page.GetTrack().SetWorkArea(10, 20);
    // Setting the area in code does not stand for the user's drag; the page takes it over from
    // this notification.
    page.OnTrackNotify(wk::TRVN_WORKAREACHANGED);
    ASSERT_TRUE(clip->GetWorkArea());
    EXPECT_EQ(*clip->GetWorkArea(), (std::pair<int, int>{10, 20}));
}

TEST_F(SourceViewerTest, MulticamClipsBecomeGridsOfTheirCameras) {
    // The wave setting is fixed here because the expected rectangles are measured with it on.
    settings::GetAppParams().ShowMulticamWave = 1;
    CSourcePane& page = Make().GetSourcePage();
    const auto videos = [&] {
        std::vector<RECT> out;
        auto* s = dynamic_cast<project::CSceneSettings*>(page.GetCurrentScene());
        // The scene is tested inside the loop's condition, so a missing scene simply gives no
        // videos.
        for (int k = 0; s && k < s->GetContainer()->GetSize(); ++k)
            if (CBaseObject* o = s->GetContainer()->GetObjectAt(k); o->GetClassId() == 33)
                out.push_back(RECT{LONG(o->GetLeft()), LONG(o->GetTop()), LONG(o->GetRight()),
                                   LONG(o->GetBottom())});
        return out;
    };
    // No cameras: an empty scene, nothing breaks.
    auto none =
        MyMem::TRefPtr<formats::CResourceMulticam>::Adopt(new formats::CResourceMulticam(nullptr));
    page.ShowResource(ResourceObjectRef(none.Get()), false);
    EXPECT_EQ(page.GetCurrentScene(), page.GetPreviewProject()->GetScene(kSceneMulticam).Get());
    EXPECT_TRUE(videos().empty());
    // Three cameras: a 2 x 2 grid of 320 x 240 cells, each video under a 40-pixel label band.
    auto clip =
        MyMem::TRefPtr<formats::CResourceMulticam>::Adopt(new formats::CResourceMulticam(nullptr));
    // An offset of 0 for every camera; only their number matters to the grid.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(clip->AddCamera(ResourceObjectRef::Adopt(new CResourceVideo(nullptr)), 0));
    page.ShowResource(ResourceObjectRef(clip.Get()), false);
    const std::vector<RECT> cells = videos();
    ASSERT_EQ(cells.size(), 3u);
    // The first cell is 320 by 240. The video lies one pixel inside it at the left and right,
    // starts at 40 + 1 and ends at 240 - 40 - 1 = 199. The third cell begins at y 240, so its
    // video starts at 281.
    EXPECT_EQ(cells[0].left, 1);
    EXPECT_EQ(cells[0].top, 41);
    EXPECT_EQ(cells[0].right, 319);
    EXPECT_EQ(cells[0].bottom, 199);
    EXPECT_EQ(cells[2].left, 1);
    EXPECT_EQ(cells[2].top, 281);
}

// The preview project takes the source's frame rate and the given size plus 2 each way, so 320 by
// 200 becomes 322 by 202. After that the page no longer counts as opened, and StartPreview refuses
// even a scene that exists.
TEST_F(SourceViewerTest, ApplyProjectFormatClosesThePreviewToResources) {
    CSourcePane& page = Make().GetSourcePage();
    auto source = project::CreateAuxiliaryProject(nullptr);
    source->SetFrameRate(30);
    page.ApplyProjectFormat(*source, SIZE{320, 200});
    EXPECT_FALSE(page.IsOpened());
    EXPECT_EQ(page.GetPreviewProject()->GetWidth(), 322);
    EXPECT_EQ(page.GetPreviewProject()->GetHeight(), 202);
    EXPECT_NEAR(page.GetFrameRate(), 30.0, 0.01);
    EXPECT_FALSE(page.StartPreview(page.GetPreviewProject()->GetScene(1).Get(), true));
}

} // namespace
} // namespace qc::ui
