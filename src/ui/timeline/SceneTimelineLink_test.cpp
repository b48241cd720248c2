// What the scene window learns from the program's timeline when it places a new object: the
// scene-end marker and the work area of a real manager over a real scene, and the audio
// visualisations the add tools make (the real classes, added to the real container) lasting the
// span those give.
#include "ui/timeline/SceneTimelineLink.h"

#include <gtest/gtest.h>

#include "SceneFixture.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/visualization/AudioVisualizationBaseObject.h"
#include "objects/visualization/VisualizationRegistration.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/window/headless/Harness.h"
#include "settings/appsettings/PlayerAudio.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/scene/SceneAdding.h"
#include "ui/scene/SceneDlg.h"
#include "ui/scene/SceneTestDoubles.h"
#include "ui/timeline/TimeLineManager.h"

namespace {

using namespace qc::timeline;
using namespace wk;
using qc::ui::CSceneDlg;
using qc::ui::IDD_SCENE_WINDOW;
namespace editor = qc::editor;

// A canvas that adds to the container; a drawn object is added when the drag ends.
struct AddingCanvas : qc::ui::test::FakeCanvas {
    // Set by StartDrawingObject and emptied by FinishDrawing or ClearDrawingObject; whether it is
    // set is the whole answer of IsDrawingObject.
    ObjectRef drawing;
    int drawTarget = 0;
    int AddObject(CBaseObject* object, int layer) override {
        // Reports 0 both when the container refuses the object and when no container is set, which
        // is the state until a test assigns one.
        return container && container->Add(object, layer) ? 1 : 0;
    }
    void StartDrawingObject(CBaseObject* p, int target) override {
        drawing = ObjectRef(p), drawTarget = target;
    }
    void ClearDrawingObject() override { drawing = {}; }
    CBaseObject* GetDrawnObject() const override { return drawing.Get(); }
    bool IsDrawingObject() const override { return bool(drawing); }
    // The user's drag: the drawn object enters the container.
    ObjectRef FinishDrawing() {
        // The reference is copied before the member is cleared, so the object can still be added
        // and returned. With nothing being drawn the result is empty, which tells the caller that
        // the tool added its object by itself.
        ObjectRef drawn = drawing;
        drawing = {};
        if (drawn)
            AddObject(drawn.Get(), drawTarget);
        return drawn;
    }
};

// The open-file dialog answers with no file: the tools add a visualisation without a sound.
struct NoFileDialogs : qc::ui::ISceneAddDialogs {
    std::vector<std::string> AskOpenFiles(const std::string&, DWORD) override { return {}; }
};

// The numbers are chosen to differ: "b" runs from 20 to 80 and lasts 60, so a test can tell its
// duration from its end and from the scene's 100 frames.
constexpr const char* kScene = R"({"frameRate": 25, "width": 320, "height": 240,
    "frames": 100, "layers": [
    {"title": "Layer 1", "objects": [{"id": "a", "title": "a", "start": 0, "duration": 100}]},
    {"title": "Layer 2", "objects": [{"id": "b", "title": "b", "start": 20, "duration": 60}]}]})";

class SceneTimelineLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        RegisterFixtureKinds();
        RegisterAudioVisualizationClasses();
        std::string error;
        auto built = BuildSceneFixture(kScene, {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 700},
                                    nullptr, 0));
        tl = std::make_unique<CTimeLineManager>(true);
        // The model is read from the fixture at every call instead of being copied here, so the
        // manager gets the scene as it is when it asks.
        tl->SetModelSource([this] {
            TimelineModel m;
            m.project = fixture.project.Get();
            m.scene = fixture.scene;
            return m;
        });
        // Both ports are plain instances of their interfaces, so the manager gets the default
        // answers and not those of the program's windows. They are set before CreateManager, so
        // they are in place when its window is made.
        tl->SetScenePort(&scenePort);
        tl->SetMainPort(&mainPort);
        ASSERT_TRUE(tl->CreateManager(&parent));
        tl->MoveWindow(RECT{0, 0, 1100, 400}, TRUE);
        h.Pump();
        tl->RebuildTimeline();
        link = std::make_unique<CSceneTimelineLink>(*tl);
    }
    void TearDown() override {
        // The editor context is global, so the pointers MakeSceneWindow or a test put there are
        // cleared before the fixture that owns the scene goes away.
        auto& context = editor::GetEditorContext();
        context.CurrentProject = nullptr;
        context.CurrentScene = nullptr;
        // The scene window holds a pointer to the link and the link a reference to the manager, so
        // the window is destroyed first.
        dlg.reset();
        // TearDown also runs after a failed assertion in SetUp, when the manager or its window may
        // not exist yet.
        if (tl && tl->GetSafeHwnd())
            tl->DestroyWindow();
        tl.reset();
        qc::settings::GetAppParams() = saved;
    }
    // A scene window over the link, adding to the scene's container.
    void MakeSceneWindow() {
        // Needs the link that SetUp makes last. The canvas and the dialogs are handed over by
        // address, so they are fixture members declared before dlg and outlive it.
        dlg = std::make_unique<CSceneDlg>(&sceneMain, link.get());
        ASSERT_TRUE(dlg->Create(IDD_SCENE_WINDOW, &parent));
        dlg->UseCanvas(&canvas);
        dlg->SetAddDialogs(&dialogs);
        canvas.container = Container();
        auto& context = editor::GetEditorContext();
        context.CurrentProject = fixture.project.Get();
        context.CurrentScene = fixture.scene;
        qc::settings::GetAppParams().SetCustomRectForVideos = 0;
    }
    CObjectsContainer* Container() { return fixture.scene->GetContainer(); }

    test::Harness h;
    Wnd parent;
    SceneFixture fixture;
    ISceneWindowPort scenePort;
    IMainWindowPort mainPort;
    std::unique_ptr<CTimeLineManager> tl;
    std::unique_ptr<CSceneTimelineLink> link;
    qc::ui::ISceneMainWindow sceneMain;
    AddingCanvas canvas;
    NoFileDialogs dialogs;
    std::unique_ptr<CSceneDlg> dlg;
    // Copied while the fixture is constructed, before MakeSceneWindow changes the global
    // parameters; TearDown writes it back so that later tests see the old values.
    qc::settings::AppParams saved = qc::settings::GetAppParams();
};

TEST_F(SceneTimelineLinkTest, SceneEndIsTheShownLevelsEndAndTheMarkedRangeTheWorkArea) {
    EXPECT_TRUE(link->HasSceneEnd());
    EXPECT_EQ(link->GetSceneEnd(), 100);
    // With no work area set the range is 0 to 0, not the whole scene.
    EXPECT_EQ(link->GetMarkedRange(), (std::pair<int, int>{0, 0}));
    tl->GetTrackControl().SetWorkArea(10, 70);
    EXPECT_EQ(link->GetMarkedRange(), (std::pair<int, int>{10, 70}));
    // Inside an opened object the end is the object's own duration.
    tl->GetTrackControl().SetWorkArea(0, 0);
    // "b" starts at 20 and lasts 60. The expected end is 60, not 80, because an opened object's
    // level counts from the object's own start. The rebuild makes the timeline show the new level
    // before it is asked.
    Container()->SetActiveObject(fixture.objects.at("b"), false, false);
    tl->RebuildTimeline();
    EXPECT_EQ(link->GetSceneEnd(), 60);
    // Back to the scene's own level, so that the answers after Done are not those of the opened
    // object.
    Container()->SetActiveObject(nullptr, false, false);
    tl->RebuildTimeline();
    // Without its marker the timeline shows no scene.
    tl->Done();
    EXPECT_FALSE(link->HasSceneEnd());
    EXPECT_EQ(link->GetSceneEnd(), 0);
}

// The spectrum is drawn by the user, the abstraction covers the frame at once; each lasts what
// the timeline gives a new object: the scene from the cursor, or the work area.
TEST_F(SceneTimelineLinkTest, AudioVisualisationsFromTheToolsLastTheNewObjectSpan) {
    MakeSceneWindow();
    struct Case {
        UINT command;
        int cursor, areaStart, areaEnd;
        int start, duration;
    };
    // With the cursor at 30 and no work area, the object fills the rest of the scene: 100 - 30 =
    // 70 frames. With the area 20 to 50 it starts at 20 and lasts 50 - 20 = 30, although the
    // cursor is at 0, so the area wins over the cursor.
    const Case cases[] = {
        {qc::ui::ID_TOOLS_AUDIOSPECTRUM_CREATE, 0, 0, 0, 0, 100},
        {qc::ui::ID_TOOLS_AUDIOABSTRACTION_CREATE, 0, 0, 0, 0, 100},
        {qc::ui::ID_TOOLS_AUDIOSPECTRUM_CREATE, 30, 0, 0, 30, 70},
        {qc::ui::ID_TOOLS_AUDIOABSTRACTION_CREATE, 0, 20, 50, 20, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " cursor " << c.cursor << " area "
                                        << c.areaStart << ".." << c.areaEnd);
        // One manager serves all the cases, so the area and the cursor are both set each time;
        // otherwise the last case's values would carry over. Objects added earlier stay in the
        // container too, hence the count taken before the command.
        tl->GetTrackControl().SetWorkArea(c.areaStart, c.areaEnd);
        tl->GetTrackControl().SetTimeLinePosition(c.cursor);
        const int before = Container()->GetSize();
        dlg->OnAddAudioVisualization(c.command);
        // A spectrum waits in the canvas until this call adds it. An abstraction is in the
        // container already, so the call returns nothing and the last object of the grown
        // container is taken instead.
        ObjectRef added = canvas.FinishDrawing();
        if (!added && Container()->GetSize() > before)
            added = ObjectRef(Container()->GetObjectAt(Container()->GetSize() - 1));
        ASSERT_TRUE(added);
        EXPECT_EQ(added->GetClassId(),
                  c.command == qc::ui::ID_TOOLS_AUDIOABSTRACTION_CREATE ? 40 : 39);
        EXPECT_NE(dynamic_cast<CAudioVisualizationBaseObject*>(added.Get()), nullptr);
        // Exactly one more object: neither the command nor the finished drag may add it twice.
        EXPECT_EQ(Container()->GetSize(), before + 1);
        EXPECT_EQ(added->GetStartTime(), c.start);
        EXPECT_EQ(added->GetDuration(), c.duration);
    }
}

// A player that records the positions it is sought to.
struct SeekRecorder : qc::ui::IScenePlayer, qc::settings::IPlayerAudioOutput {
    // Not owned. The scene window owns the player, so the positions go to a vector of the test,
    // which must outlive the player.
    std::vector<double>* seeks;
    explicit SeekRecorder(std::vector<double>* s) : seeks(s) {}
    void Halt() override {}
    void Reset(int) override {}
    void SetOutput(int) override {}
    void Seek(double ms) override { seeks->push_back(ms); }
    void Advise(std::function<void(int)>) override {}
    void Unadvise() override {}
    HRESULT SetVideoSource(media::Object*) override { return S_OK; }
    HRESULT SetAudioSource(media::Object*) override { return S_OK; }
    // The recorder is its own audio output, so volume, balance and device settings end in the
    // empty methods below.
    qc::settings::IPlayerAudioOutput* GetAudioOutput() override { return this; }
    void SetInt32Property(const std::string&, std::int32_t) override {}
    void SetAudioDevice(std::int32_t) override {}
    void SetBalance(std::int32_t) override {}
    void SetVolume(std::int32_t) override {}
    void SetRendererKind(std::int32_t) override {}
    std::int32_t AttachToWindow(void*) override { return S_OK; }
};

TEST_F(SceneTimelineLinkTest, TheCursorDraggedWhilePlayingSeeksTheProgramsScenePlayer) {
    std::vector<double> seeks;
    // Installed before the scene window is created, so whenever the window makes its player it
    // gets the recorder.
    qc::ui::SetScenePlayerFactory([&](std::unique_ptr<qc::ui::IScenePlayer>& p) {
        p = std::make_unique<SeekRecorder>(&seeks);
        return S_OK;
    });
    // The port under test is given no window, so the scene window is made through CreateSceneDlg,
    // as the program's own, and not with the fixture's MakeSceneWindow.
    CSceneDlg* scene = qc::ui::CreateSceneDlg(&sceneMain);
    ASSERT_TRUE(scene && scene->Create(IDD_SCENE_WINDOW, &parent));
    scene->UseCanvas(&canvas);
    canvas.container = Container();
    auto& context = editor::GetEditorContext();
    context.CurrentProject = fixture.project.Get();
    context.CurrentScene = fixture.scene;
    auto source = media::CreatePropertyBag();
    scene->GetPlayer()->SetSource(source.Get());
    scene->PlayScene();
    ASSERT_TRUE(scene->IsPlaying());
    // Starting playback may seek as well; clearing the list leaves only what the port causes.
    seeks.clear();
    CProgramScenePort program;
    ISceneWindowPort& port = program; // as the timeline calls it
    port.SeekToTimelineCursor();
    // Only the number of seeks is checked, not the position.
    EXPECT_EQ(seeks.size(), 1u) << "the drag seeks the scene's player";
    scene->StopScene(false);
    qc::ui::DestroySceneDlg();
    // The factory is global and refers to the local vector, so it is removed before the test
    // returns.
    qc::ui::SetScenePlayerFactory({});
}

} // namespace
