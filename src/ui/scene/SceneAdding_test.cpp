// Adding objects, media files, drops and effects through the scene window, on a fake canvas that
// adds to the real container, with spies in place of the timeline and the dialogs.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "audio/effects/AudioEffectRegistration.h"
#include "base/objectkinds/ObjectKinds.h"
#include "effects/color/ColorRegistration.h"
#include "effects/geometry/GeometryRegistration.h"
#include "effects/transparency/TransparencyRegistration.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/params/ParameterFont.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "objects/chart/ChartInterfaces.h"
#include "objects/chart/ChartObject.h"
#include "objects/chart/DiagramProperties.h"
#include "objects/chart/SeriesProperties.h"
#include "objects/text/AdvTextObject.h"
#include "platform/window/core/App.h"
#include "platform/window/headless/Harness.h"
#include "settings/catalogue/TemplateDrag.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"
#include "ui/scene/SceneDlg.h"
#include "ui/scene/SceneTestDoubles.h"

namespace qc::ui {
namespace {

using namespace wk;

// A canvas that adds to the container and records the drawing calls.
struct AddingCanvas : test::FakeCanvas {
    ObjectRef drawing; // the canvas keeps a reference, as the editor does
    int drawTarget = 0;
    // When set, AddObject answers 0 without touching the container, which stands for a parent that
    // does not take the object.
    bool refuse = false;
    // The call is recorded before the outcome is known, so a refused add still shows in calls. The
    // answer is 1 only if refuse is off, a container is set and the container itself accepts the
    // object; the short circuit leaves the container untouched when refuse is on.
    int AddObject(CBaseObject* object, int layer) override {
        calls.push_back("add " + std::to_string(layer));
        return !refuse && container && container->Add(object, layer) ? 1 : 0;
    }
    // ObjectRef(p) takes a reference of its own, so the object stays alive after the caller's
    // reference goes and a test can inspect it later through drawing.
    void StartDrawingObject(CBaseObject* p, int target) override {
        drawing = ObjectRef(p), drawTarget = target;
        calls.push_back("draw");
    }
    void ClearDrawingObject() override { drawing = {}; }
    CBaseObject* GetDrawnObject() const override { return drawing.Get(); }
    // Being drawn and holding a reference are the same state here, so assigning an empty ref to
    // drawing is enough to end a drawing.
    bool IsDrawingObject() const override { return bool(drawing); }
};

// Answers the scene window from plain fields that a test sets beforehand. The calls that would
// change the timeline are written to calls, so a test can check both that they came and in what
// order.
struct SpyTimeline : ISceneTimeline {
    std::vector<CBaseObject*> blocks;
    int cursor = 0, sceneEnd = 0, markStart = 0, markEnd = 0;
    bool overBlocks = false;
    std::vector<std::string> calls;
    // Appends to the caller's vector and keeps the order of blocks, so a test can hand over a
    // selection in an order that differs from time order.
    void GetSelectedBlockObjects(std::vector<CBaseObject*>& out) override {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    int GetSceneEnd() const override { return sceneEnd; }
    int GetCursorFrame() const override { return cursor; }
    std::pair<int, int> GetMarkedRange() const override { return {markStart, markEnd}; }
    bool IsDropOverBlocks() const override { return overBlocks; }
    // The answer of DropTemplates. The window turns it into the drop effect: copy when true, none
    // when false.
    bool dropAdds = false;
    // Row and frame are recorded as text, so a drop without a position of its own reads "drop
    // templates -1 -1". The data pointer is ignored.
    bool DropTemplates(void*, int row, int frame) override {
        calls.push_back("drop templates " + std::to_string(row) + " " + std::to_string(frame));
        return dropAdds;
    }
    void UpdateLevelTabs() override { calls.push_back("level tabs"); }
    void RebuildTimeline() override { calls.push_back("rebuild"); }
    CLayerObject* selectedLayer = nullptr;
    bool layerMode = false;
    // Derived from selectedLayer, so the row count and the selected layer cannot disagree: one row
    // with a layer set, none without.
    int GetSelectedRowCount() const override { return selectedLayer ? 1 : 0; }
    CLayerObject* GetSelectedLayer() const override { return selectedLayer; }
    bool IsLayerMode() const override { return layerMode; }
    void GetSelectedLayers(std::vector<CLayerObject*>& out) override {
        if (selectedLayer)
            out.push_back(selectedLayer);
    }
};

// Dialogs answered by the test.
struct SpyDialogs : ISceneAddDialogs {
    std::vector<std::string> calls;
    bool wizardOk = true;
    std::vector<std::string> files;
    SubtitleFileChoice subtitle;
    // Answers by message key, or by message id written as decimal text such as "24067". The values
    // are the Windows button codes: 1 OK, 2 Cancel, 6 Yes, 7 No.
    std::map<std::string, INT_PTR> answers;
    bool enabled = true;
    NormalizeChoice normalize;
    bool normalizeOk = true;
    int transitions = 0;
    // Lets the base class work out the span and then replaces only ok. A cancelled wizard
    // therefore still carries a start and duration, which the caller has to ignore.
    PositionWizardResult RunPositionWizard(const PositionWizardArgs& args) override {
        calls.push_back("position wizard");
        PositionWizardResult r = ISceneAddDialogs::RunPositionWizard(args);
        r.ok = wizardOk;
        return r;
    }
    SubtitleFileChoice AskSubtitleFile() override { return subtitle; }
    // Filter and flags are ignored, so the same list comes back whichever add command opened the
    // dialog.
    std::vector<std::string> AskOpenFiles(const std::string&, DWORD) override { return files; }
    // A key without an answer counts as OK (1). The count check comes first because operator[] on
    // the map would otherwise insert the key with 0, which is no button at all.
    INT_PTR MessageKey(const char* key, DWORD) override {
        calls.push_back(key);
        return answers.count(key) ? answers[key] : 1;
    }
    // The log joins id and argument, as in "24005 noise.xyz", and leaves the space out when the
    // argument is empty. The answer is looked up by the id alone, so it holds for every argument.
    INT_PTR MessageId(UINT id, DWORD, const std::string& argument) override {
        calls.push_back(std::to_string(id) + (argument.empty() ? "" : " " + argument));
        return answers.count(std::to_string(id)) ? answers[std::to_string(id)] : 1;
    }
    bool IsMessageEnabled(const char*) override { return enabled; }
    void ShowFileWizard(const std::vector<std::string>& paths, CBaseObject*, int mode) override {
        calls.push_back("wizard " + std::to_string(paths.size()) + " " + std::to_string(mode));
    }
    // Copies the level and the volume-effect choice; withFilters and hasAudioEffect stay as the
    // caller filled them. The copy happens even when the dialog is then reported as cancelled.
    bool RunNormalizeSettings(NormalizeChoice& c) override {
        c.level = normalize.level, c.volumeEffect = normalize.volumeEffect;
        return normalizeOk;
    }
    // The comma expression counts the call and then yields true, so each transition offered counts
    // as applied.
    bool ApplyTransition(CBaseObject*, CBaseObject*, int mode) override {
        calls.push_back("transition " + std::to_string(mode));
        return ++transitions, true;
    }
};

// A resource of a kind with a duration.
struct FakeResource : CResourceObject {
    double ms;
    // The base constructor gets no owner; kind and source path are then set directly. The kind is
    // the code the adding code branches on, and the duration is in milliseconds, returned
    // unchanged by GetDuration.
    FakeResource(int kind, double duration, const std::string& path)
        : CResourceObject(nullptr), ms(duration) {
        m_nObjectType = kind;
        m_strSourceFile = path;
    }
    double GetDuration() const override { return ms; }
};
// Adopt takes over the reference the new object is born with, so the returned ref is the sole
// owner and the resource goes when the last copy of the ref does.
ResourceObjectRef Resource(int kind, double ms, const std::string& path = {}) {
    return ResourceObjectRef::Adopt(new FakeResource(kind, ms, path));
}

// Files by name: which kinds each gives (the rest fail), every lookup recorded.
struct FakeMedia : ISceneMediaSource {
    std::map<std::string, std::map<std::string, double>> files; // path -> kind name -> ms
    std::vector<std::string> lookups;
    // An object missing here has no waveform, which is a different case from an entry of 0, a
    // waveform that is silent.
    std::map<CBaseObject*, int> peaks;
    std::map<CBaseObject*, double> volumes;
    // Just the values are kept: the effect is created inside the command, so a test has no pointer
    // to look it up by.
    std::vector<double> effectVolumes;
    // Records the lookup first, so failed attempts show too and a test can read the whole order in
    // which kinds were tried. Both the path and the kind must be listed for a hit. Each hit makes
    // a new resource, so two lookups of one path give two different objects.
    ResourceObjectRef Get(const char* kind, int code, const std::string& path) {
        lookups.push_back(std::string(kind) + " " + path);
        auto f = files.find(path);
        if (f == files.end() || !f->second.count(kind))
            return {};
        return Resource(code, f->second[kind], path);
    }
    ResourceObjectRef GetOrAddVideo(CResourceLibrary*, const std::string& p) override {
        return Get("video", 2, p);
    }
    ResourceObjectRef GetOrAddImage(CResourceLibrary*, const std::string& p) override {
        return Get("image", 0, p);
    }
    ResourceObjectRef GetOrAddAudio(CResourceLibrary*, const std::string& p) override {
        return Get("audio", 1, p);
    }
    ResourceObjectRef GetOrAddLUT(CResourceLibrary*, const std::string& p) override {
        return Get("lut", 5, p);
    }
    ResourceObjectRef FindTelemetry(CResourceLibrary*, const std::string& p) override {
        return Get("telemetry", 7, p);
    }
    std::optional<int> MeasurePeak(CBaseObject* o, bool) override {
        if (!peaks.count(o))
            return std::nullopt;
        return peaks[o];
    }
    // The last value per object wins, so a count of 1 for an object says that it was set, not how
    // often.
    void SetVolumeDb(CBaseObject* o, double db) override { volumes[o] = db; }
    void SetEffectVolumeDb(CBaseObject*, double db) override { effectVolumes.push_back(db); }
};

// Media stand-ins that take any resource.
struct MediaStandIn : objtest::CTestClass<CBaseObject> {
    ResourceRef resource;
    // The class id and kind flags come from the registration, so one class can stand for several
    // media kinds in the factory.
    MediaStandIn(int id, std::uint64_t kinds) : CTestClass(id, "CTestMedia", kinds, 0) {}
    // Accepts every index but stores just the one at 0, so code that also sets further resources
    // is not turned away.
    bool SetResource(int index, const ResourceRef& r) override {
        if (index == 0)
            resource = r;
        return true;
    }
    ResourceRef GetResource(int) const override { return resource; }
    bool HasPlayableAudio() const override { return GetClassId() != 31; }
};

struct SpyMain : ISceneMainWindow {
    int selectionUpdates = 0;
    // Adds 1 for mode 2 and 0 for any other mode, so other refreshes of the properties window do
    // not pass for a selection change.
    void UpdatePropertiesWindow(int mode) override { selectionUpdates += mode == 2; }
};

// Builds a real project, scene and scene window, and replaces the window's surroundings (canvas,
// timeline, dialogs, media) with the spies above. Tests set the spies' fields, run a command on
// dlg and then read the container and the recorded calls. The editor context, the settings and the
// class factory are shared with other tests, so what SetUp or a test changes there must be put
// back.
struct AddingFixture : ::testing::Test {
    wk::test::Harness h;
    SpyMain main;
    Wnd parent;
    AddingCanvas canvas;
    SpyTimeline timeline;
    SpyDialogs dialogs;
    FakeMedia media;
    project::ProjectRef project;
    project::CSceneSettings* scene = nullptr;
    std::unique_ptr<CSceneDlg> dlg;
    // Copied when the fixture is constructed, before SetUp changes any setting, so TearDown can
    // restore the values that were there before the test.
    settings::AppParams saved = settings::GetAppParams();

    void SetUp() override {
        // The effects the commands add are the registered classes (their kinds name the commands);
        // the objects are doubles.
        RegisterAudioEffectClasses(CObjectFactory::Instance());
        RegisterColorEffectClasses(CObjectFactory::Instance());
        RegisterGeometryEffectClasses(CObjectFactory::Instance());
        RegisterTransparencyEffectClasses(CObjectFactory::Instance());
        objtest::RegisterTestObjectClasses();
        for (auto [id, kinds] :
             {std::pair<int, std::uint64_t>{31, 0x41}, {32, 0x8000025}, {33, 0x8020065}})
            CObjectFactory::Instance().RegisterAny(
                id, [id, kinds] { return new MediaStandIn(id, kinds); });
        // Stand-ins for the shape, text and telemetry classes.
        for (int id : {1, 10, 11, 12, 21, 31, 34, 36, 38, 43, 44, 102, 1126, 2004})
            if (!CObjectFactory::Instance().IsRegistered(id))
                CObjectFactory::Instance().RegisterAny(id, [id] {
                    return new objtest::CTestClass<CBaseObject>(id, "CTestShape", 0x41, 0);
                });
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600},
                                    nullptr, 0));
        // Installed before the project makes its first scene, which the cast below expects to be a
        // CSceneSettings.
        project::InstallSceneFactory();
        project = project::CProject::CreateNew(nullptr, false);
        // A small frame with round numbers: the expected rectangles in the tests follow from 320
        // by 240, for example 336 as the width plus a gap of 16.
        project->SetResolution(320, 240);
        scene = dynamic_cast<project::CSceneSettings*>(project->AddNewScene().Get());
        ASSERT_NE(scene, nullptr);
        dlg = std::make_unique<CSceneDlg>(&main, &timeline);
        ASSERT_TRUE(dlg->Create(IDD_SCENE_WINDOW, &parent));
        dlg->UseCanvas(&canvas);
        dlg->SetAddDialogs(&dialogs);
        dlg->SetMediaSource(&media);
        // The fake canvas must add to the same container that the scene owns, or Objects() would
        // not see what the commands added.
        canvas.container = scene->GetContainer();
        // The commands find the project and scene through this shared context rather than through
        // the window, so a test can take the scene away by clearing the pointer.
        auto& context = editor::GetEditorContext();
        context.CurrentProject = project.Get();
        context.CurrentScene = scene;
        // Both settings are fixed because they pick the path taken: with the first off, videos
        // cover the frame at once instead of being drawn; with the second off, a batch goes to the
        // timeline and not to the file wizard.
        settings::GetAppParams().SetCustomRectForVideos = 0;
        settings::GetAppParams().UseWizardForSeveralObjects = 0;
    }
    // Clears the shared pointers while the things they point to still exist, then destroys the
    // window before the spies it was given, which are members and go later. The settings are
    // restored last, so nothing run during the window's end can change them again.
    void TearDown() override {
        auto& context = editor::GetEditorContext();
        context.CurrentProject = nullptr;
        context.CurrentScene = nullptr;
        // Points at the drags member after DragTemplate and would outlive the fixture if it were
        // left set.
        SceneTemplateDrags() = nullptr;
        DraggedResources().clear();
        dlg.reset();
        settings::GetAppParams() = saved;
    }
    CObjectsContainer& Container() { return *scene->GetContainer(); }
    // A drag of one catalogue template of the class and type, as the drag service names it.
    void DragTemplate(int classId, int type) {
        // The template needs the uid by which the dragged id is matched, and the class and type by
        // which the window decides what a drop may do.
        catalogue::TemplateRef t = catalogue::CEffectTemplate::Create();
        t->m_NodeUid = "T1";
        t->m_ClassId = classId;
        t->m_Type = type;
        // The root is kept in a member so that the catalogue lasts as long as the drag service
        // that looks ids up in it.
        catalog = catalogue::CEffectTemplate::Create();
        catalog->AddChild(t);
        drags.SetCatalogue(catalog);
        // The drag carries ids, one to a line, not the templates themselves; "T1" leads back to
        // the template through its m_NodeUid.
        drags.SetDragBytes("T1\n");
        SceneTemplateDrags() = &drags;
    }
    catalogue::TemplateRef catalog;
    catalogue::TemplateDragService drags;
    // A snapshot of plain pointers in container order. It owns nothing and does not follow later
    // changes, so take it again after an add or a removal.
    std::vector<CBaseObject*> Objects() {
        std::vector<CBaseObject*> out;
        for (int i = 0; i < Container().GetSize(); ++i)
            out.push_back(Container().GetObjectAt(i));
        return out;
    }
    // Compares whole strings, trailing space included, so a step recorded with any text after that
    // space is not counted.
    int Undos() const {
        return int(std::count(canvas.calls.begin(), canvas.calls.end(), "undo step "));
    }
    // The selection-changed event reached the window (posted, handled when messages run).
    bool SelectionEventHandled() {
        // Reset first, so updates from earlier commands do not count and just the messages handled
        // by this pump decide the answer.
        main.selectionUpdates = 0;
        PumpMessages(dlg->m_hWnd);
        return main.selectionUpdates > 0;
    }
};

TEST_F(AddingFixture, AddObjectPaths) {
    // No scene: nothing.
    editor::GetEditorContext().CurrentScene = nullptr;
    // Without a current scene the result is an empty ref, which tests false; callers have to check
    // it before use.
    EXPECT_FALSE(dlg->AddObject(11, false));
    editor::GetEditorContext().CurrentScene = scene;

    // A shape is drawn by the user; the tool shows while drawing.
    dlg->OnAddObjectTool(ID_TOOLS_RECTANGLE_CREATE);
    ASSERT_TRUE(canvas.drawing);
    EXPECT_EQ(dlg->GetCurrentTool(), int(ID_TOOLS_RECTANGLE_CREATE));
    EXPECT_TRUE(Objects().empty());

    // An image with the custom rectangle off covers the frame at once, selected, event 3 posted.
    ObjectRef image = dlg->AddObject(objtest::kTestDrawableClass, false, {}, -1);
    // The rectangle is still held as being drawn, since nothing ends a drawing on the fake canvas
    // by itself. It is cleared before the video, which is placed and not drawn.
    canvas.drawing = {};
    ObjectRef video = dlg->AddObject(kClassVideo, false, Resource(2, 3000));
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetRectF(), CRectD(0, 0, 320, 240));
    // The duration comes from the resource, in whole frames: 3000 ms would be 75 frames at a rate
    // of 25.
    EXPECT_EQ(video->GetDuration(), MsToFrames(3000, project->GetFrameRate()));
    EXPECT_TRUE(video->IsSelected());
    EXPECT_TRUE(SelectionEventHandled());

    // Sounds stand beside the paper, one under the other.
    ObjectRef a1 = dlg->AddObject(kClassAudio, false, Resource(1, 1000));
    ObjectRef a2 = dlg->AddObject(kClassAudio, false, Resource(1, 1000));
    ASSERT_TRUE(a1 && a2);
    // The frame is 320 wide and the gap is 16, so the 32 by 32 block starts at 336. The next one
    // keeps the column and starts at 32 + 16 = 48.
    EXPECT_EQ(a1->GetRectF(), CRectD(336, 0, 368, 32));
    EXPECT_EQ(a2->GetRectF(), CRectD(336, 48, 368, 80));

    // A cancelled wizard adds nothing and records no undo step.
    const int undos = Undos();
    // Counted before and compared after, because the adds above have left objects and undo steps
    // of their own.
    const std::size_t count = Objects().size();
    dialogs.wizardOk = false;
    EXPECT_FALSE(dlg->AddObject(kClassVideo, true, Resource(2, 1000)));
    EXPECT_EQ(Undos(), undos);
    EXPECT_EQ(Objects().size(), count);
    dialogs.wizardOk = true;

    // A refusing container: message 24052, no object.
    canvas.refuse = true;
    // The wizard accepts this time, so the failure comes from the canvas answering 0, after the
    // object was created and its span chosen.
    EXPECT_FALSE(dlg->AddObject(kClassVideo, true, Resource(2, 1000)));
    EXPECT_EQ(dialogs.calls.back(), "24052");
}

// The wizard's parent is the opened object (its own duration, not its contents'), else the
// scene: an effect added at frame 60 of an opened 100-frame clip lasts to the clip's end.
TEST_F(AddingFixture, AnEffectInAnOpenedObjectLastsToItsEnd) {
    ObjectRef clip = ObjectRef::Adopt(CreateObjectByClassID(33));
    ASSERT_TRUE(clip);
    Container().Add(clip.Get(), -1);
    clip->SetStartAndDuration(0, 100, false);
    // Opens the clip, which makes it the parent that the position rules measure against.
    Container().SetActiveObject(clip.Get(), false, false);
    ObjectRef effect =
        ObjectRef::Adopt(new objtest::CTestClass<CBaseObject>(1307, "CTestEffect", 0, 0));
    effect->AddKindFlags(kObjEffect);
    PositionWizardArgs args;
    args.project = project.Get();
    args.scene = scene;
    args.object = effect.Get();
    args.cursor = 60;
    const ObjectPositionInputs in = PositionInputsOf(args);
    // The clip's own length, although its contents are empty and the scene may have a different
    // duration.
    EXPECT_EQ(in.parentDuration, 100);
    EXPECT_FALSE(in.sceneLevel);
    // The qualified call goes past the spy's override to the base class. The suggested span in
    // args is still 0 and 0, so the result must come from the cursor and the parent.
    const PositionWizardResult placed = dialogs.ISceneAddDialogs::RunPositionWizard(args);
    EXPECT_EQ(placed.start, 60);
    // From the cursor at 60 to the clip's end at 100 leaves 40 frames.
    EXPECT_EQ(placed.duration, 40);
    Container().SetActiveObject(nullptr, false, false);
    // The same arguments give another parent now: the opened object is read from the container at
    // each call, not stored in args.
    EXPECT_EQ(PositionInputsOf(args).parentDuration, scene->GetDuration());
}

// The selected row takes a new object unless another object of it covers part of the new one's
// span: then it goes in a row beside (a wipe joined the row of an effect that covered it and its
// block had no width).
TEST_F(AddingFixture, AnObjectGoesBesideARowThatIsBusyOverItsSpan) {
    constexpr int kEffect = 1307;
    // The factory must know the class, since AddObject creates the effect from its id alone.
    CObjectFactory::Instance().RegisterAny(kEffect, [] {
        auto* e = new objtest::CTestClass<CBaseEffect>(kEffect, "CTestEffect", 0, 0);
        e->AddKindFlags(kObjEffect);
        return e;
    });
    ObjectRef clip = ObjectRef::Adopt(CreateObjectByClassID(33));
    ASSERT_TRUE(clip);
    Container().Add(clip.Get(), -1);
    clip->SetStartAndDuration(0, 100, false);
    Container().SetActiveObject(clip.Get(), false, false);
    timeline.cursor = 60;
    // With the cursor at 60 in the opened 100-frame clip this effect starts at 60, and the row it
    // lands in is the one the cases below compete for.
    ObjectRef first = dlg->AddObject(kEffect, true);
    ASSERT_TRUE(first);
    CLayerObject* row = Container().GetLayerOfObject(first.Get());
    ASSERT_NE(row, nullptr);
    timeline.selectedLayer = row;
    // The first effect runs from 60 to firstEnd and the new one from cursor. Added at 70 or at 20
    // with the first ending at 100, the spans overlap and a row beside is needed. With the first
    // ending at 70, an effect added at 80 is clear of it, and one added at 70 merely touches it:
    // an end frame is exclusive, so the row is shared.
    struct Case {
        int firstEnd, cursor;
        bool beside;
    } cases[] = {{100, 70, true}, {100, 20, true}, {70, 80, false}, {70, 70, false}};
    // The target row reaches the add in two ways, as a selected row or as a layer selected in
    // layer mode, and both must follow the same rule.
    for (bool layerMode : {false, true})
        for (const Case& c : cases) {
            timeline.layerMode = layerMode;
            // Set again in each round because the cases differ in where the first effect ends; the
            // second argument is a duration, hence firstEnd - 60.
            first->SetStartAndDuration(60, c.firstEnd - 60, false);
            timeline.cursor = c.cursor;
            ObjectRef added = dlg->AddObject(kEffect, true);
            ASSERT_TRUE(added) << c.cursor;
            EXPECT_EQ(added->GetStartTime(), c.cursor);
            EXPECT_EQ(Container().GetLayerOfObject(added.Get()) != row, c.beside)
                << (layerMode ? "layer mode, " : "") << "first ends at " << c.firstEnd
                << ", added at " << c.cursor;
            // Removed so the next case meets the first effect alone in the row; a leftover would
            // make the row busy for the wrong reason.
            Container().Remove(added.Get());
        }
    timeline.layerMode = false;
    timeline.selectedLayer = nullptr;
    Container().SetActiveObject(nullptr, false, false);
    CObjectFactory::Instance().Unregister(kEffect);
}

TEST_F(AddingFixture, FreeShapeFromTheToolDrawsThroughAServicePoint) {
    // Asks for a free shape but gets a service point: the point is what the user places on the
    // canvas, and the shape itself waits in m_ShapePrototype.
    ObjectRef point = dlg->AddObject(kClassFreeShape, false);
    ASSERT_TRUE(point);
    auto* service = dynamic_cast<CServicePoint*>(point.Get());
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->m_Mode, 4);
    EXPECT_EQ(canvas.drawing.Get(), point.Get());
    // No point or shape is added as a child before the user draws.
    EXPECT_TRUE(point->GetChildren().GetObjects().empty());
    ASSERT_TRUE(service->m_ShapePrototype);
    EXPECT_TRUE(service->m_ShapePrototype->IsClassId(kClassFreeShape));
    // Copies of the drawing prototype share the shape it starts.
    ObjectRef copy = ObjectRef::Adopt(point->Clone(0));
    // Compares pointers, not contents: a deep copy of the prototype would make every placed point
    // start a shape of its own.
    EXPECT_EQ(dynamic_cast<CServicePoint*>(copy.Get())->m_ShapePrototype.Get(),
              service->m_ShapePrototype.Get());

    // A gallery index without a gallery falls back to a plain shape, drawn point by point.
    canvas.drawing = {};
    // The last argument picks a gallery item. No gallery provider is set in this test, so the add
    // has to manage without a template.
    ObjectRef plain = dlg->AddObject(kClassPolyline, false, {}, 2);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->IsClassId(kClassControlPoint));
}

TEST_F(AddingFixture, CurrentToolFollowsASuccessfulAdd) {
    // clang-format off
    struct { UINT id; int tool; } cases[] = {
        {ID_TOOLS_SPRITE_CREATE, 22152}, {ID_TOOLS_RECTANGLE_CREATE, 22155}, {ID_TOOLS_ELLIPSE_CREATE, 22156},
        {ID_FREESHAPE_ADD_FREE_SHAPE, 22171}, {ID_TOOLS_SPLINE_CREATE, 22180}, {ID_TOOLS_SERVICEPOINT_CREATE, 22178},
        {ID_TELEMETRY_OBJECT_CREATE, 22151}, // stays with the custom rectangle off
    };
    // clang-format on
    for (const auto& c : cases) {
        // Dropped between cases so that a tool which places its object at once does not find the
        // previous case's drawing.
        canvas.drawing = {};
        dlg->OnAddObjectTool(c.id);
        EXPECT_EQ(dlg->GetCurrentTool(), c.tool) << c.id;
        CmdUIState ui;
        ui.m_nID = c.id;
        dlg->OnUpdateObjectTools(&ui);
        EXPECT_TRUE(ui.enabled) << c.id;
        // A button is checked only when the current tool is its own command. The telemetry command
        // is available but leaves the tool as it was, so it expects 0.
        EXPECT_EQ(ui.checked, c.tool == int(c.id) ? 1 : 0) << c.id;
        // Back to the selection tool, or the next case could pass with the tool left over from
        // this one.
        dlg->OnSelectionTool();
        EXPECT_EQ(dlg->GetCurrentTool(), int(kSelectionTool));
    }
    // While the preview plays everything is off.
    dlg->SetPlaying(true);
    CmdUIState ui;
    ui.m_nID = ID_TOOLS_RECTANGLE_CREATE;
    // A fresh CmdUIState is used because the handler writes its answer into it.
    dlg->OnUpdateObjectTools(&ui);
    EXPECT_FALSE(ui.enabled);
}

TEST_F(AddingFixture, SubtitleFilesInEveryEncodingReadAlike) {
    const auto dir = std::filesystem::temp_directory_path() / "qc_subtitles_test";
    std::filesystem::create_directories(dir);
    // Mixes lone LF with a final CR LF on purpose: the lone ones must become CR LF and the
    // existing pair must not be doubled.
    const std::string text = "1\n00:00:01,000 --> 00:00:02,000\nHällo\r\n";
    {
        // The temporary stream closes at the end of this statement and the named one below at the
        // end of the block, so both files are complete before they are read.
        std::ofstream(dir / "utf8.srt", std::ios::binary) << text;
        std::ofstream out(dir / "utf16.srt", std::ios::binary);
        // The byte order mark for little-endian UTF-16. It must not appear in the text read back,
        // which the comparison with the UTF-8 result checks.
        out << "\xFF\xFE";
        const std::u16string wide = u"1\n00:00:01,000 --> 00:00:02,000\nHällo\r\n";
        // Writes the low byte of each unit first, matching the mark above and code page 1200.
        for (char16_t c : wide)
            out.put(char(c & 0xFF)), out.put(char(c >> 8));
    }
    std::string utf8, utf16;
    ASSERT_TRUE(ReadSubtitleText((dir / "utf8.srt").string(), 65001, utf8));
    ASSERT_TRUE(ReadSubtitleText((dir / "utf16.srt").string(), 1200, utf16));
    EXPECT_EQ(utf8, "1\r\n00:00:01,000 --> 00:00:02,000\r\nHällo\r\n");
    EXPECT_EQ(utf16, utf8);

    // Too large or unreadable: refused.
    std::string none;
    EXPECT_FALSE(ReadSubtitleText((dir / "missing.srt").string(), 0, none));
    // Grows the file to one byte over the limit (67108865 bytes) without writing that much from
    // the test.
    std::filesystem::resize_file(dir / "utf8.srt", kMaxAddedSubtitleBytes + 1);
    EXPECT_FALSE(ReadSubtitleText((dir / "utf8.srt").string(), 0, none));

    // The subtitle object is added without text after 24091.
    CObjectFactory::Instance().RegisterAny(kClassSubtitle,
                                           [] { return new objtest::CTestDrawable(); });
    // The dialog is answered with OK for a path that does not exist, so the failure happens while
    // reading and not by a cancel.
    dialogs.subtitle = {0, (dir / "missing.srt").string(), IDOK};
    // The add succeeds all the same: an unreadable file costs the object its text, not its place
    // in the scene.
    EXPECT_TRUE(dlg->AddObject(kClassSubtitle, true));
    EXPECT_NE(std::find(dialogs.calls.begin(), dialogs.calls.end(), "24091"), dialogs.calls.end());
    CObjectFactory::Instance().Unregister(kClassSubtitle);
    // Removes the oversized file along with the others.
    std::filesystem::remove_all(dir);
}

TEST_F(AddingFixture, MovementPoints) {
    ObjectRef host = ObjectRef::Adopt(new objtest::CTestDrawable());
    // The centre of this rectangle, (50, 25), is where the first movement point is expected.
    host->SetRect(0, 0, 100, 50);
    host->SetStartAndDurationQuiet(0, 100);
    ASSERT_TRUE(Container().Add(host.Get(), -1));
    Container().SetActiveObject(host.Get(), false, false);

    // One call yields two points: the first is put into the movement at once, the second is only
    // returned and belongs to the movement once the canvas adds it. That is why one point is
    // counted below.
    ObjectRef second = dlg->AddMovementPoint();
    ASSERT_TRUE(second);
    CBaseObject* movement = host->GetChildren().FindObjectOfClass(kClassMoveEffectEx).Get();
    ASSERT_NE(movement, nullptr);
    // Reads the children anew at each call, so it stays right after points are added. Children of
    // other classes are skipped.
    auto points = [&] {
        std::vector<CBaseObject*> out;
        for (CBaseObject* c : movement->GetChildren().GetObjects())
            if (c->IsClassId(kClassMovePointEffect))
                out.push_back(c);
        return out;
    };
    ASSERT_EQ(points().size(), 1u);
    EXPECT_EQ(points()[0]->GetStartTime(), 0);
    EXPECT_EQ(points()[0]->GetRectF().left, 50);
    EXPECT_EQ(points()[0]->GetRectF().top, 25);
    EXPECT_EQ(second->GetStartTime(), 100) << "the second point goes to the object's end";

    // With the last point at the end, it moves to the middle and the new one takes its place.
    ASSERT_TRUE(canvas.AddObject(second.Get(), -1));
    // The points stand at 0 and 100. The last one goes to (0 + 100) / 2 = 50, which frees frame
    // 100 for the new point.
    ObjectRef third = dlg->AddMovementPoint();
    ASSERT_TRUE(third);
    EXPECT_EQ(second->GetStartTime(), 50);
    EXPECT_EQ(third->GetStartTime(), 100);

    // The middle equal to a neighbour: the new point 30 frames after the last.
    second->SetStartAndDurationQuiet(100, 0);
    // The third point was not added to the canvas, so these two are still the only ones.
    // Whole-number division gives (99 + 100) / 2 = 99, the neighbour's own frame, so nothing can
    // be moved between them and the new point goes to 100 + 30 = 130.
    points()[0]->SetStartAndDurationQuiet(99, 0);
    ObjectRef fourth = dlg->AddMovementPoint();
    ASSERT_TRUE(fourth);
    EXPECT_EQ(fourth->GetStartTime(), 130);
}

TEST_F(AddingFixture, MovementMapIsPushedBehindChildren) {
    ObjectRef host = ObjectRef::Adopt(new objtest::CTestDrawable());
    host->SetStartAndDurationQuiet(0, 500);
    ASSERT_TRUE(Container().Add(host.Get(), -1));
    Container().SetActiveObject(host.Get(), false, false);
    bool created = false;
    // Makes the movement when the object has none and says so through created; here the host is
    // new, so it must be true.
    CBaseObject* movement = dlg->GetOrCreateMovement(host.Get(), created);
    ASSERT_TRUE(movement && created);
    // The pairs are start and duration, so the maps cover 0 to 40 and 50 to 150. The gap between
    // them is 10 frames, too short for a map of 100.
    for (auto [s, d] : {std::pair{0, 40}, {50, 100}}) {
        ObjectRef child = ObjectRef::Adopt(CreateObjectByClassID(kClassMoveMapEffect));
        child->SetStartAndDurationQuiet(s, d);
        movement->AddChild(child.Get());
    }
    timeline.cursor = 10; // the wizard's start; 100 frames long by default
    ObjectRef map = dlg->AddMovementMap();
    ASSERT_TRUE(map);
    // 10 lies in the first child (to 40); 40 + 100 ends inside the second (to 150).
    EXPECT_EQ(map->GetStartTime(), 150);
}

TEST_F(AddingFixture, NewObjectTimeSpan) {
    // clang-format off
    struct { int markStart, markEnd, cursor, sceneEnd, start, duration; } cases[] = {
        {0, 0, 250, 250, 0, 250},   // no range, cursor at the scene end
        {10, 60, 0, 250, 10, 50},   // the marked range
        {0, 0, 100, 250, 100, 150}, // from the cursor to the scene end
        {0, 0, 0, 0, 0, 0},         // nothing at all
    };
    // clang-format on
    for (const auto& c : cases) {
        // The four inputs are set together because they rank: a marked range wins over the cursor,
        // and the cursor wins over the whole scene unless it stands at the scene's end. For a
        // cursor at 100 and an end at 250 the span is 100 and 250 - 100 = 150.
        timeline.markStart = c.markStart, timeline.markEnd = c.markEnd;
        timeline.cursor = c.cursor, timeline.sceneEnd = c.sceneEnd;
        // A new object for each case, because the call also writes the duration into the object.
        ObjectRef o = ObjectRef::Adopt(new objtest::CTestDrawable());
        // Started at -1 so that an output left unwritten shows up even in the case that expects 0
        // and 0.
        int start = -1, duration = -1;
        dlg->GetNewObjectTimeSpan(o.Get(), true, start, duration);
        EXPECT_EQ(start, c.start) << c.markStart << " " << c.cursor;
        EXPECT_EQ(duration, c.duration) << c.markStart << " " << c.cursor;
        EXPECT_EQ(o->GetDuration(), c.duration);
    }
    // Media at the cursor with their own duration.
    timeline.cursor = 40;
    // The scene end is still 0 from the last case, and the sound keeps its 77 frames regardless:
    // media with a length of its own is not cut or stretched to the scene.
    ObjectRef audio = ObjectRef::Adopt(CreateObjectByClassID(kClassAudio));
    audio->SetStartAndDurationQuiet(0, 77);
    int start = 0, duration = 0;
    dlg->GetNewObjectTimeSpan(audio.Get(), false, start, duration);
    EXPECT_EQ(std::pair(start, duration), std::pair(40, 77));
    // A sequence item after the children of the opened object.
    ObjectRef parent = ObjectRef::Adopt(new objtest::CTestDrawable());
    ASSERT_TRUE(Container().Add(parent.Get(), -1));
    ObjectRef item = ObjectRef::Adopt(new objtest::CTestDrawable());
    // Both the child already there and the new object carry this flag; the new one is placed after
    // the earlier ones because of it.
    item->AddKindFlags(0x4000);
    item->SetStartAndDurationQuiet(0, 30);
    parent->AddChild(item.Get());
    Container().SetActiveObject(parent.Get(), false, false);
    ObjectRef next = ObjectRef::Adopt(new objtest::CTestDrawable());
    next->AddKindFlags(0x4000);
    // The cursor at 10 lies inside the existing item, which ends at 30. The new item therefore
    // starts at 30 and fills up to the scene end, 100 - 30 = 70.
    timeline.cursor = 10, timeline.sceneEnd = 100, timeline.markStart = timeline.markEnd = 0;
    dlg->GetNewObjectTimeSpan(next.Get(), false, start, duration);
    EXPECT_EQ(std::pair(start, duration), std::pair(30, 70));
}

TEST_F(AddingFixture, FilesClassifiedByExtension) {
    media.files = {{"a.gif", {{"image", 0}}},    {"b.mp4", {{"video", 2000}}},
                   {"c.ogg", {{"video", 1000}}}, {"d.mp3", {{"audio", 1000}}},
                   {"e.jp", {{"image", 0}}},     {"noext", {{"telemetry", 0}}},
                   {"f.cube", {{"lut", 0}}},     {"g.xyz", {}}};
    // clang-format off
    struct { const char* path; bool audio; const char* lookups; } cases[] = {
        {"a.gif", true, "video a.gif|image a.gif"},
        {"b.mp4", true, "video b.mp4"},
        {"c.ogg", true, "video c.ogg"},
        {"d.mp3", true, "audio d.mp3|audio d.mp3"}, // a sound is looked up again to be added
        {"d.mp3", false, "video d.mp3|image d.mp3|lut d.mp3|telemetry d.mp3"},
        {"e.jp", true, "image e.jp"},
        {"noext", true, "audio noext|lut noext|telemetry noext"},
        {"g.xyz", true, "video g.xyz|image g.xyz|audio g.xyz|lut g.xyz|telemetry g.xyz"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Cleared for each case, since the order of attempts is what is compared.
        media.lookups.clear();
        // Lookups stop at the first kind that answers. A sound with audio not allowed skips the
        // audio attempt and fails through the others. An extension in no filter goes through every
        // kind, while "e.jp" is taken for an image because ".jp" is a prefix of a listed
        // extension.
        dlg->AddFilesToTimeline({c.path}, true, c.audio, false, -1);
        std::string seen;
        for (const auto& l : media.lookups)
            seen += (seen.empty() ? "" : "|") + l;
        EXPECT_EQ(seen, c.lookups) << c.path;
    }
    EXPECT_TRUE(ExtensionListed(".jp", ImageFilterText()));
    // 2000 x 25 / 1000 is exactly 50, so nothing is rounded up.
    EXPECT_EQ(MsToFrames(2000, 25), 50);
    // 25025 / 1000 is 25.025, and a part of a frame counts as a whole one, so 26.
    EXPECT_EQ(MsToFrames(1001, 25), 26);
    EXPECT_EQ(MsToFrames(1000, 29.97), 30);
}

TEST_F(AddingFixture, ImagesOfABatchFollowEachOther) {
    // In milliseconds, so the expected length in frames depends on the project's rate.
    settings::GetAppParams().DefObjectDuration = 2000;
    media.files = {{"1.png", {{"image", 0}}}, {"2.png", {{"image", 0}}}};
    timeline.sceneEnd = 300;
    ASSERT_TRUE(dlg->AddFilesToTimeline({"1.png", "2.png"}, true, false, false, -1));
    auto objects = Objects();
    ASSERT_EQ(objects.size(), 2u);
    const int d = int(MsToFrames(2000, project->GetFrameRate()));
    // The second image starts where the first ends, at d. The scene end of 300 plays no part in a
    // batch.
    EXPECT_EQ(std::pair(objects[0]->GetStartTime(), objects[0]->GetDuration()), std::pair(0, d));
    EXPECT_EQ(std::pair(objects[1]->GetStartTime(), objects[1]->GetDuration()), std::pair(d, d));
    EXPECT_EQ(Undos(), 1) << "one undo step for the batch";
    // A single image takes the time span.
    Container().RemoveAll();
    // With one image the default duration is not used: cursor at 0 and scene end at 300 give the
    // 300 frames checked below.
    ASSERT_TRUE(dlg->AddFilesToTimeline({"1.png"}, true, false, false, -1));
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_EQ(Objects()[0]->GetDuration(), 300);
}

TEST_F(AddingFixture, DragOfTemplates) {
    DragTemplate(kClassAudioFadeIn, catalogue::kTemplateTypeEffect);
    DropInfo info;
    // A value that is neither none nor copy, so the check below proves that the handler wrote an
    // answer.
    DWORD effect = 9;
    dlg->OnDragEnter(info, 0, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE) << "an effect over an empty scene";
    ObjectRef o = ObjectRef::Adopt(new objtest::CTestDrawable());
    ASSERT_TRUE(Container().Add(o.Get(), -1));
    // An object selected on the canvas gives the effect something to go on, which is what changes
    // the answer from none to copy.
    canvas.selected = {o.Get()};
    dlg->OnDragOver(info, 0, &effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // Files: always copy; none during move-map editing.
    drags.Clear();
    canvas.selected.clear();
    dlg->OnDragOver(info, 0, &effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
}

TEST_F(AddingFixture, TransitionBetweenOverlappingClips) {
    // Overlaps are given by hand here, so the test does not depend on the container working them
    // out.
    struct Mixed : objtest::CTestDrawable {
        int left = 0, right = 0;
        int GetLeftMix() const override { return left; }
        int GetRightMix() const override { return right; }
    };
    // Shared by both calls of clip: the first object goes in at -1 and the id of the row it lands
    // in is kept, so the second joins the same row. A transition needs its two clips side by side
    // in one row.
    int layer = -1;
    auto clip = [&](int s, int d, int l, int r) {
        auto* m = new Mixed();
        m->SetStartAndDurationQuiet(s, d);
        m->left = l, m->right = r;
        ObjectRef ref = ObjectRef::Adopt(m);
        EXPECT_TRUE(Container().Add(m, layer));
        if (CLayerObject* row = Container().GetLayerOfObject(m))
            layer = row->GetObjectId();
        return ref;
    };
    // The first clip runs from 0 to 100 and the second from 80 to 180. They share 20 frames, the
    // right mix of the first and the left mix of the second.
    ObjectRef a = clip(0, 100, 0, 20), b = clip(80, 100, 20, 0);
    DragTemplate(5000, catalogue::kTemplateTypeTransition);
    // Listed later clip first, so the pair has to be found from times and mixes and not from the
    // order of selection.
    timeline.blocks = {b.Get(), a.Get()};
    timeline.overBlocks = true;
    DWORD effect = 0;
    // No data object is passed, so the ids already held by the drag service are used.
    dlg->OnDropData(nullptr, 0, POINT{}, &effect);
    EXPECT_EQ(dialogs.transitions, 1);
    EXPECT_EQ(dialogs.calls.back(), "transition 1");
    EXPECT_TRUE(timeline.calls.empty()) << "nothing more happens";
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // No matching pair: the items go to the timeline, and the drop answers a copy only when
    // the timeline added something.
    timeline.blocks = {a.Get()};
    // One clip has no partner, so no transition applies and the drop is handed on to the timeline.
    dlg->OnDropData(nullptr, 0, POINT{}, &effect);
    ASSERT_FALSE(timeline.calls.empty());
    EXPECT_EQ(timeline.calls.back(), "drop templates -1 -1");
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    timeline.dropAdds = true;
    dlg->OnDropData(nullptr, 0, POINT{}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    // The drop's data names the templates: its ids, found in the catalogue, stand over what the
    // service held; an id the catalogue does not hold drops nothing.
    timeline.blocks = {b.Get(), a.Get()};
    drags.Clear(); // a drag from elsewhere: nothing held before the drop
    const int before = dialogs.transitions;
    const UINT format = RegisterClipboardFormat(catalogue::kTemplateIdsFormat);
    DataObject data;
    data.SetBytes(format, "gone\n");
    // The unknown id must also keep the earlier T1 from being used, although two matching clips
    // are selected.
    dlg->OnDropData(&data, 0, POINT{}, &effect);
    EXPECT_EQ(effect, DROPEFFECT_NONE);
    EXPECT_EQ(dialogs.transitions, before);
    data.SetBytes(format, "T1\n");
    dlg->OnDropData(&data, 0, POINT{}, &effect);
    EXPECT_EQ(dialogs.transitions, before + 1);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
    EXPECT_TRUE(drags.Ids().empty()) << "the drop's ids do not outlive it";
}

TEST_F(AddingFixture, DroppedFiles) {
    media.files = {{"/m/1.mp4", {{"video", 1000}}},
                   {"/m/2.mp4", {{"video", 1000}}},
                   {"/m/3.mp4", {{"video", 1000}}},
                   {"/m/t.gpx", {{"telemetry", 0}}}};
    DropInfo info;
    info.bValid = 1;
    DWORD effect = 0;
    // Three videos: the question first; Cancel ends the drop.
    info.files = {"/m/1.mp4", "/m/2.mp4", "/m/3.mp4"};
    // 2 is Cancel.
    dialogs.answers["Messages.OpenSeveralObjects"] = 2;
    dlg->OnDropFiles(info, 0, &effect);
    // Compares the whole list, so the wizard opening after the cancelled question would fail here
    // as well.
    EXPECT_EQ(dialogs.calls, std::vector<std::string>{"Messages.OpenSeveralObjects"});
    EXPECT_TRUE(Objects().empty());
    // Answered: with the wizard setting on, the wizard; off, on the timeline.
    dialogs.answers.clear();
    dialogs.calls.clear();
    settings::GetAppParams().UseWizardForSeveralObjects = 1;
    dlg->OnDropFiles(info, 0, &effect);
    // Three paths in mode 0, the slideshow.
    EXPECT_EQ(dialogs.calls.back(), "wizard 3 0");
    // A GPX among them: neither question nor wizard.
    dialogs.calls.clear();
    info.files = {"/m/1.mp4", "/m/t.gpx"};
    dlg->OnDropFiles(info, 0, &effect);
    EXPECT_TRUE(dialogs.calls.empty());
    // Two files but one object: the video is placed, while the GPX file adds no object to the
    // scene.
    EXPECT_EQ(Objects().size(), 1u);
    // One file never opens the wizard.
    dlg->OnDropFiles(info = DropInfo{0, 1, {}, {"/m/2.mp4"}}, 0, &effect);
    EXPECT_TRUE(dialogs.calls.empty());
    // One object from the drop before and one from this one.
    EXPECT_EQ(Objects().size(), 2u);
    EXPECT_EQ(effect, DROPEFFECT_COPY);
}

TEST_F(AddingFixture, EffectCommandTargets) {
    // An audio effect (Amplify) with a video selected on the timeline and nothing opened: the
    // video is opened without a question.
    ObjectRef video = ObjectRef::Adopt(CreateObjectByClassID(kClassVideo));
    video->SetStartAndDurationQuiet(0, 100);
    ASSERT_TRUE(Container().Add(video.Get(), -1));
    timeline.blocks = {video.Get()};
    dlg->OnObjectCommand(35500);
    // The command changed the opened object itself, so the effect goes into the video and not into
    // the scene.
    EXPECT_EQ(Container().GetActiveObject(), video.Get());
    EXPECT_TRUE(std::none_of(dialogs.calls.begin(), dialogs.calls.end(),
                             [](const std::string& c) { return c == "24067"; }));
    EXPECT_EQ(dlg->GetCurrentTool(), int(kSelectionTool));

    // Both targets: the question; Cancel, No and Yes.
    ObjectRef other = ObjectRef::Adopt(CreateObjectByClassID(kClassVideo));
    // Closes the opened video first, or the second one would be added inside it.
    Container().SetActiveObjectByID(-1);
    ASSERT_TRUE(Container().Add(other.Get(), -1));
    timeline.blocks = {other.Get()};
    // Only Yes moves the command to the object selected on the timeline; after Cancel or No the
    // opened video stays open.
    for (auto [answer, opened] : {std::pair{2, video.Get()}, {7, video.Get()}, {6, other.Get()}}) {
        // Reopened in each round, because a Yes leaves the other video open.
        Container().SetActiveObject(video.Get(), false, false);
        dialogs.answers["24067"] = answer;
        dlg->OnObjectCommand(35500);
        EXPECT_EQ(Container().GetActiveObject(), opened) << answer;
    }
    // Crop on an opened curve line does nothing.
    ObjectRef curve = ObjectRef::Adopt(CreateObjectByClassID(kClassPolyline));
    curve->AddKindFlags(64);
    Container().SetActiveObjectByID(-1);
    ASSERT_TRUE(Container().Add(curve.Get(), -1));
    Container().SetActiveObject(curve.Get(), false, false);
    timeline.blocks.clear();
    // Emptied so the check below also catches an undo step recorded for a command that then did
    // nothing.
    canvas.calls.clear();
    dlg->OnObjectCommand(35250);
    EXPECT_TRUE(canvas.calls.empty());
    // Rotate still works: added at once as a child of the curve line.
    const base::ObjectKindInfo* rotate = base::FindObjectKindByCommand(35064);
    ASSERT_NE(rotate, nullptr);
    const int rotateClass = rotate->ClassID;
    CObjectFactory::Instance().RegisterAny(rotateClass, [rotateClass] {
        return new objtest::CTestClass<CBaseEffect>(rotateClass, "CRotateEffect", 0, 0);
    });
    curve->AddKindFlags(2); // takes children
    dlg->OnObjectCommand(35064);
    // Unregistered before the assertions, since a failing ASSERT leaves the test at once and would
    // keep the class in the shared factory.
    CObjectFactory::Instance().Unregister(rotateClass);
    // The undo step has to be recorded before the change, or undoing would return to a state that
    // already holds the effect.
    EXPECT_EQ(canvas.calls.front(), "undo step ");
    ASSERT_EQ(curve->GetChildren().GetObjects().size(), 1u);
    EXPECT_TRUE(curve->GetChildren().GetObjects()[0]->IsClassId(rotateClass));
}

// The editor's timeline as the canvas reaches it through the context: the level changes told.
struct LevelTimeline : editor::IEditorWindow, editor::IEditorTimeline {
    std::vector<std::string> calls;
    void CollectSelection(std::vector<CBaseObject*>&, bool) override {}
    int GetSelectedLayers(std::vector<CLayerObject*>*) override { return 0; }
    void UpdateLevelTabs() override { calls.push_back("level tabs"); }
    void RebuildTimeline() override { calls.push_back("rebuild"); }
};

TEST_F(AddingFixture, APickOutsideTheOpenedObjectOpensItsLevelAndTakesTheEffect) {
    // The scene window's own canvas over the scene, where the automation's picks land.
    CSceneCanvasView& view = dlg->GetCanvasView();
    // Replaces the fake canvas, because the rule under test lives in the real view's SelectByIds.
    dlg->UseCanvas(&view);
    dlg->AttachCurrentScene();
    LevelTimeline levels;
    auto& context = editor::GetEditorContext();
    // A pointer to a local variable in the shared context; it has to be cleared before this test
    // ends.
    context.TimeLineManager = &levels;
    ObjectRef a = ObjectRef::Adopt(CreateObjectByClassID(kClassVideo));
    ObjectRef b = ObjectRef::Adopt(CreateObjectByClassID(kClassVideo));
    for (const ObjectRef& clip : {a, b}) {
        clip->SetStartAndDurationQuiet(0, 100);
        ASSERT_TRUE(Container().Add(clip.Get(), -1));
    }
    // Each clip with an effect of its own, added while it is open (as a wipe on b opens b).
    auto effectOf = [&](CBaseObject* clip) {
        // This constructor adds a reference to the one the object is born with, so one is released
        // to leave the ref as sole owner. Adopt would do both at once.
        ObjectRef effect(new objtest::CTestClass<CBaseEffect>(9101, "CTestWipe", 0, 0));
        effect->Release();
        // Opening the clip first is what makes the container put the effect inside it, as the
        // parent check confirms.
        Container().SetActiveObject(clip, false, false);
        EXPECT_TRUE(Container().Add(effect.Get(), -1));
        EXPECT_EQ(effect->GetParentObject(), clip);
        return effect;
    };
    const ObjectRef wipeA = effectOf(a.Get()), wipeB = effectOf(b.Get());
    struct Case {
        const char* what;
        CBaseObject* picked;
        CBaseObject* level; // the opened object after the pick (b before it)
    };
    for (const Case& c : {Case{"b's own effect", wipeB.Get(), b.Get()},
                          {"b itself", b.Get(), b.Get()},
                          {"a beside b", a.Get(), nullptr},
                          {"a's effect", wipeA.Get(), a.Get()}}) {
        // Each case starts from b opened, because the one before may have left another level open.
        Container().SetActiveObject(b.Get(), false, false);
        // Cleared after the level is set, so only what the pick itself causes is compared.
        levels.calls.clear();
        ASSERT_TRUE(view.SelectByIds({c.picked->GetObjectId()})) << c.what;
        EXPECT_EQ(Container().GetActiveObject(), c.level) << c.what;
        // A pick within the open level tells the timeline nothing. A change of level updates the
        // tabs first and then rebuilds, and the comparison fixes that order.
        const std::vector<std::string> told =
            c.level == b.Get() ? std::vector<std::string>{}
                               : std::vector<std::string>{"level tabs", "rebuild"};
        EXPECT_EQ(levels.calls, told) << c.what;
        EXPECT_EQ(view.GetSelectCount(), 1) << c.what;
        EXPECT_TRUE(c.picked->IsSelected()) << c.what;
    }

    // Sepia after a picked beside the opened b goes to a, the clip shown selected (its block
    // is the timeline's selection at scene level).
    Container().SetActiveObject(b.Get(), false, false);
    ASSERT_TRUE(view.SelectByIds({a->GetObjectId()}));
    timeline.blocks = {a.Get()};
    const base::ObjectKindInfo* sepia = base::FindObjectKindByCommand(ID_SEPIA);
    ASSERT_NE(sepia, nullptr);
    const int sepiaClass = sepia->ClassID;
    const bool standIn = !CObjectFactory::Instance().IsRegistered(sepiaClass);
    if (standIn)
        CObjectFactory::Instance().RegisterAny(sepiaClass, [sepiaClass] {
            return new objtest::CTestClass<CBaseEffect>(sepiaClass, "CSepiaEffect", 0, 0);
        });
    // The count on b is kept to prove that the effect did not go to the clip that was open before
    // the pick.
    const std::size_t onB = b->GetChildren().GetObjects().size();
    dlg->OnObjectCommand(ID_SEPIA);
    if (standIn)
        CObjectFactory::Instance().Unregister(sepiaClass);
    EXPECT_EQ(b->GetChildren().GetObjects().size(), onB);
    // The wipe added earlier and the new effect, in that order.
    ASSERT_EQ(a->GetChildren().GetObjects().size(), 2u);
    EXPECT_TRUE(a->GetChildren().GetObjects()[1]->IsClassId(sepiaClass));
    context.TimeLineManager = nullptr;
    // The view and the container point at each other; both links are undone so that neither is
    // used while the window and scene are torn down.
    view.SetContainer(nullptr);
    Container().SetCanvas(nullptr);
}

TEST_F(AddingFixture, AudioNormalisation) {
    ObjectRef loud = ObjectRef::Adopt(CreateObjectByClassID(kClassAudio));
    ObjectRef silent = ObjectRef::Adopt(CreateObjectByClassID(kClassAudio));
    loud->SetStartAndDurationQuiet(0, 100);
    // On the 16-bit scale: 16384 is half of full volume and 0 is silence.
    media.peaks = {{loud.Get(), 16384}, {silent.Get(), 0}};
    timeline.blocks = {loud.Get(), silent.Get()};
    dlg->OnObjectCommand(ID_STANDARD_GAIN_NORMALIZEAUDIO);
    ASSERT_EQ(media.volumes.count(loud.Get()), 1u);
    // The wanted gain is 80 % of 32767 over the peak of 16384, a factor of 1.6. That is 4.08 dB,
    // set as 4.1, so the value is rounded to one decimal.
    EXPECT_DOUBLE_EQ(media.volumes[loud.Get()], 4.1);
    EXPECT_NEAR(20 * std::log10(80 * 32767.0 / (16384 * 100.0)), 4.08, 0.005);
    EXPECT_TRUE(dialogs.calls.empty()) << "no message";
    // Only the silent one: nothing kept → 24069 (a missing waveform).
    media.peaks.erase(loud.Get());
    timeline.blocks = {silent.Get()};
    // With both entries gone MeasurePeak returns nothing at all, which is a missing waveform and
    // not a silent one.
    media.peaks.erase(silent.Get());
    dlg->OnObjectCommand(ID_STANDARD_GAIN_NORMALIZEAUDIO);
    EXPECT_EQ(dialogs.calls, std::vector<std::string>{"24069"});
    // The volume effect at 0.00 dB: no effect, the volume reset to 0 dB.
    dialogs.calls.clear();
    dialogs.normalize.volumeEffect = true;
    // 50 % of full scale is almost exactly the peak already there, so the gain rounds to zero.
    dialogs.normalize.level = 50;
    media.peaks = {{loud.Get(), 16384}}; // 50 * 32767 / 1638400 = 0.99997 → -0.0003 dB
    media.volumes.clear();
    timeline.blocks = {loud.Get()};
    dlg->OnObjectCommand(ID_STANDARD_GAIN_NORMALIZEAUDIO);
    EXPECT_TRUE(media.effectVolumes.empty());
    // The volume is still written, so a gain left from an earlier run would not remain in force.
    EXPECT_DOUBLE_EQ(media.volumes[loud.Get()], 0.0);
}

TEST(DropPaths, OnlyLocalFilesAreTaken) {
    // clang-format off
    struct { const char* item; const char* path; } cases[] = {
        {"file:///m/a%20b.mp4", "/m/a b.mp4"},
        {"file://localhost/m/c.mp4", "/m/c.mp4"},
        {"/m/plain.mp4", "/m/plain.mp4"},
        {"http://example.invalid/x.mp4", nullptr},
        {"ftp://host/x.mp4", nullptr},
        {"file://host/x.mp4", nullptr},
        {"file:///m/bad%2", nullptr},
        {"relative.mp4", nullptr},
        {"/m/\xFF\xFE.mp4", nullptr},   // not UTF-8
        {"file:///m/nul%00.mp4", nullptr},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A null path in the table means the item is refused. Escapes are decoded, so "%20"
        // becomes a space; a cut-off escape such as "%2" and an encoded zero byte, which would end
        // the path early as a C string, make the whole item invalid.
        const auto paths = DropPathsFromItems({c.item});
        if (c.path)
            EXPECT_EQ(paths, std::vector<std::string>{c.path}) << c.item;
        else
            EXPECT_TRUE(paths.empty()) << c.item;
    }
}

TEST_F(AddingFixture, DropsWithoutFilesAddNothing) {
    DropInfo info;
    DWORD effect = 0;
    // With an empty file list the drop ends before any question or lookup.
    dlg->OnDropFiles(info, 0, &effect);
    EXPECT_TRUE(Objects().empty());
    EXPECT_TRUE(dialogs.calls.empty());
}

TEST_F(AddingFixture, InsertTemplateOutOfRangeDoesNothing) {
    struct Wizard : SpyDialogs {
        // Category 5 with no template projects set up by the fixture, so the index lies past the
        // end of the list.
        std::optional<TemplateChoice> RunTemplateWizard() override { return TemplateChoice{5, 0}; }
    } wizard;
    dlg->SetAddDialogs(&wizard);
    const std::size_t scenes = project->GetScenes().size();
    dlg->OnInsertTemplate();
    EXPECT_EQ(project->GetScenes().size(), scenes);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// The chart's series as a test class: counts its data points.
struct TestSeries : objtest::CTestClass<CBaseObject>, IChartSeriesData {
    // Starts at -1 so that a table which was not initialised can be told from one that is empty.
    int points = -1;
    TestSeries() : CTestClass(3001, "CSeriesProperties", 0, 0) {}
    // Resets the count, so the expected 10 holds only if the table is initialised before the
    // points are appended.
    void InitDataTable() override { points = 0; }
    void AppendDataPoint() override { ++points; }
};

TEST_F(AddingFixture, ChartStartsWithOneSeriesOfTenPoints) {
    auto& factory = CObjectFactory::Instance();
    // Chart, diagram and series are each created by class id, so all three must be registered
    // before the command runs.
    factory.RegisterAny(35,
                        [] { return new objtest::CTestClass<CBaseObject>(35, "CChart", 0x43, 0); });
    factory.RegisterAny(
        3000, [] { return new objtest::CTestClass<CBaseObject>(3000, "CDiagram", 0, 0); });
    factory.RegisterAny(3001, [] { return new TestSeries(); });
    dlg->OnAddObjectTool(ID_CHART_CHART_CREATE);
    auto charts = [&] {
        std::vector<CBaseObject*> out;
        for (CBaseObject* o : Objects())
            if (o->IsClassId(35))
                out.push_back(o);
        return out;
    };
    ASSERT_EQ(charts().size(), 1u) << "the chart covers the frame at once";
    CBaseObject* chart = charts()[0];
    EXPECT_EQ(chart->GetRectF(), CRectD(0, 0, 320, 240));
    // The tree has fixed levels, chart, then diagram, then series, and each level is checked
    // before the next is read.
    const auto& diagrams = chart->GetChildren().GetObjects();
    ASSERT_EQ(diagrams.size(), 1u);
    EXPECT_TRUE(diagrams[0]->IsClassId(3000));
    const auto& series = diagrams[0]->GetChildren().GetObjects();
    ASSERT_EQ(series.size(), 1u);
    auto* s = dynamic_cast<TestSeries*>(series[0]);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->points, 10);
    // With the custom rectangle on, the user draws it.
    settings::GetAppParams().SetCustomRectForVideos = 1;
    dlg->OnAddObjectTool(ID_CHART_CHART_CREATE);
    EXPECT_TRUE(canvas.drawing);
    EXPECT_EQ(charts().size(), 1u);
    for (int id : {35, 3000, 3001})
        factory.Unregister(id);
}

TEST_F(AddingFixture, NewChartSizesFollowTheProjectHeight) {
    auto& factory = CObjectFactory::Instance();
    // The real classes this time, because sizes and fonts are scaled through their parameters,
    // which the doubles do not have.
    factory.RegisterAny(35, [] { return new qc::chart::CChartObject(); });
    factory.RegisterAny(3000, [] { return new qc::chart::CDiagramProperties(); });
    factory.RegisterAny(3001, [] { return new qc::chart::CSeriesProperties(); });
    dlg->OnAddObjectTool(ID_CHART_CHART_CREATE);
    qc::chart::CChartObject* chart = nullptr;
    for (CBaseObject* o : Objects())
        if (auto* c = dynamic_cast<qc::chart::CChartObject*>(o))
            chart = c;
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->GetRectF(), CRectD(0, 0, 320, 240));
    // Written for 480 lines, made for 240.
    std::int32_t width = 0;
    chart->FindParameter("LgndMarkerWidth")->GetKeyValue(0, &width);
    // The factor is 240 / 480, so a width written as 20 becomes 10.
    EXPECT_EQ(width, 10);
    const auto* font = dynamic_cast<CParameterFont*>(chart->FindParameter("LgndTextFont"));
    ASSERT_NE(font, nullptr);
    // Negative in the Windows font convention, where the sign means character height instead of
    // cell height. Scaling has to keep the sign.
    EXPECT_EQ(font->GetFont().lfHeight, -6);
    // Its diagram and series are scaled the same way; the series has ten points.
    const auto& diagrams = chart->GetChildren().GetObjects();
    ASSERT_EQ(diagrams.size(), 1u);
    auto* diagram = dynamic_cast<qc::chart::CDiagramProperties*>(diagrams[0]);
    ASSERT_NE(diagram, nullptr);
    EXPECT_EQ(
        dynamic_cast<CParameterFont*>(diagram->FindParameter("XAxsTitleFont"))->GetFont().lfHeight,
        -8);
    const auto& series = diagram->GetChildren().GetObjects();
    ASSERT_EQ(series.size(), 1u);
    auto* points = dynamic_cast<qc::chart::CSeriesProperties*>(series[0]);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(points->GetPointCount(), 10);
    for (int id : {35, 3000, 3001})
        factory.Unregister(id);
}

// The values menu's commands reach the scene window and act on the one selected series.
TEST_F(AddingFixture, ChartValuesCommandsActOnTheSelectedSeries) {
    auto& factory = CObjectFactory::Instance();
    factory.RegisterAny(35, [] { return new qc::chart::CChartObject(); });
    factory.RegisterAny(3000, [] { return new qc::chart::CDiagramProperties(); });
    factory.RegisterAny(3001, [] { return new qc::chart::CSeriesProperties(); });
    dlg->OnAddObjectTool(ID_CHART_CHART_CREATE);
    qc::chart::CSeriesProperties* series = nullptr;
    CBaseObject* chart = nullptr;
    for (CBaseObject* o : Objects())
        if (o->IsClassId(35)) {
            chart = o;
            // Follows the first child twice, from chart to diagram to series. The cast gives null
            // for another class, which the check after the loop catches.
            series = dynamic_cast<qc::chart::CSeriesProperties*>(
                o->GetChildren().GetObjects()[0]->GetChildren().GetObjects()[0]);
        }
    ASSERT_NE(series, nullptr);
    // Reads the current values at each call. Each one starts at -1, so a value that could not be
    // read does not pass for a reset 0.
    const auto values = [&] {
        std::vector<std::int32_t> v;
        for (const CBaseParameter* p : series->PointList(2)) {
            std::int32_t x = -1;
            p->GetKeyValue(0, &x);
            v.push_back(x);
        }
        return v;
    };
    const auto before = values();
    canvas.calls.clear();
    canvas.selected = {chart};
    // SendMessage returns after the command has been handled, so the values can be read at once
    // without pumping messages.
    SendMessage(dlg->m_hWnd, WM_COMMAND, ID_RESET_VALUES_1, 0);
    EXPECT_EQ(values(), before) << "a chart is not a series";
    canvas.selected = {series};
    SendMessage(dlg->m_hWnd, WM_COMMAND, ID_RESET_VALUES_1, 0);
    EXPECT_EQ(values(), std::vector<std::int32_t>(10, 0));
    // The record was cleared before the first command, so a single entry proves that the command
    // on the chart recorded no undo step.
    EXPECT_EQ(canvas.calls, std::vector<std::string>{"undo step "});
    for (int id : {35, 3000, 3001})
        factory.Unregister(id);
}

TEST_F(AddingFixture, ControlPoints) {
    // "Insert point" with two free shapes selected and none opened: only the command bars.
    ObjectRef a = ObjectRef::Adopt(CreateObjectByClassID(kClassFreeShape));
    ObjectRef b = ObjectRef::Adopt(CreateObjectByClassID(kClassFreeShape));
    ASSERT_TRUE(Container().Add(a.Get(), -1) && Container().Add(b.Get(), -1));
    // Two selected shapes leave the target open to doubt and none is opened, so no point is
    // started.
    canvas.selected = {a.Get(), b.Get()};
    dlg->OnControlPointCommand(28482);
    EXPECT_FALSE(canvas.drawing);
    EXPECT_EQ(dlg->GetCurrentTool(), int(kSelectionTool));

    // "Start new shape" on a shape whose last shape started clockwise: the opposite winding.
    a->SetStartAndDurationQuiet(0, 100);
    // Two start points in order, the second one clockwise. The last one decides, so the new shape
    // must get 0.
    for (int cw : {0, 1}) {
        ObjectRef p = ObjectRef::Adopt(CreateObjectByClassID(kClassControlPoint));
        auto* data = dynamic_cast<CServicePoint*>(p.Get());
        ASSERT_NE(data, nullptr);
        data->m_NewShapeStartPoint = 1;
        data->m_CWStartPoint = cw;
        data->m_Mode = 3;
        a->AddChild(p.Get());
    }
    canvas.selected.clear();
    Container().SetActiveObject(a.Get(), false, false);
    // The point lives from the cursor to the end of its shape: 30, and 100 - 30 = 70 frames.
    timeline.cursor = 30;
    dlg->OnControlPointCommand(28485);
    auto* point = dynamic_cast<CServicePoint*>(canvas.drawing.Get());
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->m_CWStartPoint, 0);
    EXPECT_EQ(point->m_Mode, 3);
    EXPECT_EQ(point->m_NewShapeStartPoint, 1);
    EXPECT_EQ(point->m_TrackStartPoint, 1);
    EXPECT_EQ(std::pair(canvas.drawing->GetStartTime(), canvas.drawing->GetDuration()),
              std::pair(30, 70));
    EXPECT_EQ(dlg->GetCurrentTool(), 28485);
}

TEST_F(AddingFixture, MediaFileCommands) {
    CObjectFactory::Instance().RegisterAny(
        42, [] { return new objtest::CTestClass<CBaseObject>(42, "CGPSPathObject", 0x41, 0); });
    // A sound that gives no audio: 24005 with the file's name.
    dialogs.files = {"/m/noise.xyz"};
    // The media source knows no files in this test yet, so each lookup fails and the error names
    // the file without its folder.
    dlg->OnAddMediaFiles(ID_TOOLS_SOUND_CREATE);
    EXPECT_EQ(dialogs.calls.back(), "24005 noise.xyz");
    // The GPX dialog cancelled: an empty GPS path all the same.
    dialogs.files.clear();
    dlg->OnAddMediaFiles(ID_GPX_PATH_CREATE);
    // The path object comes from the cancelled GPX dialog; the failed sound before it left nothing
    // behind.
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(Objects()[0]->IsClassId(42));
    // An audio visualisation with several files: nothing, no message.
    dialogs.calls.clear();
    dialogs.files = {"/m/a.mp3", "/m/b.mp3"};
    dlg->OnAddAudioVisualization(ID_TOOLS_AUDIOSPECTRUM_CREATE);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(Objects().size(), 1u);
    // A ".gif" through "Add image" is tried as an image first, through "Add video" as a video.
    media.files = {{"/m/x.gif", {{"image", 0}, {"video", 1000}}}};
    dialogs.files = {"/m/x.gif"};
    media.lookups.clear();
    dlg->OnAddMediaFiles(ID_TOOLS_IMAGE_CREATE);
    // The file is listed both as image and as video, so the first lookup shows which kind the
    // command prefers.
    EXPECT_EQ(media.lookups.front(), "image /m/x.gif");
    EXPECT_EQ(dlg->GetCurrentTool(), int(ID_TOOLS_IMAGE_CREATE));
    media.lookups.clear();
    dlg->OnAddMediaFiles(ID_TOOLS_VIDEO_CREATE);
    EXPECT_EQ(media.lookups.front(), "video /m/x.gif");
    EXPECT_EQ(dlg->GetCurrentTool(), int(ID_TOOLS_VIDEO_CREATE));
    CObjectFactory::Instance().Unregister(42);
}

TEST_F(AddingFixture, SeveralImagesAskFirst) {
    media.files = {{"/m/1.png", {{"image", 0}}}, {"/m/2.png", {{"image", 0}}}};
    dialogs.files = {"/m/1.png", "/m/2.png"};
    // This Cancel stays set for the rest of the test, so a question asked later by mistake would
    // stop the add.
    dialogs.answers["Messages.OpenSeveralObjects"] = 2;
    dlg->OnAddMediaFiles(ID_TOOLS_IMAGE_CREATE);
    EXPECT_TRUE(Objects().empty());
    // The message turned off: no question, straight to the timeline.
    dialogs.calls.clear();
    // IsMessageEnabled is asked before the message, so a message the user has turned off counts as
    // consent.
    dialogs.enabled = false;
    dlg->OnAddMediaFiles(ID_TOOLS_IMAGE_CREATE);
    EXPECT_TRUE(dialogs.calls.empty());
    EXPECT_EQ(Objects().size(), 2u);
    // With the wizard setting on, the file wizard gets them.
    settings::GetAppParams().UseWizardForSeveralObjects = 1;
    // The files are the same images; with several of them the wizard setting decides, not the
    // command that opened the dialog.
    dlg->OnAddMediaFiles(ID_TOOLS_VIDEO_CREATE);
    EXPECT_EQ(dialogs.calls.back(), "wizard 2 0");
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST_F(AddingFixture, GalleryShapeIsACloneOfItsTemplate) {
    project::ProjectRef gallery = project::CProject::CreateNew(nullptr, false);
    auto* shapes = dynamic_cast<project::CSceneSettings*>(gallery->AddNewScene().Get());
    ASSERT_NE(shapes, nullptr);
    ObjectRef shape = ObjectRef::Adopt(CreateObjectByClassID(kClassPolyline));
    shape->SetRect(1, 2, 30, 40);
    ASSERT_TRUE(shapes->GetContainer()->Add(shape.Get(), -1));
    // The lambda holds a reference to the project, so the gallery lives as long as the provider is
    // set.
    CurveLineGallery() = [gallery] { return gallery; };
    // Items count from 1, so this is the one shape in the gallery; 0 below stands for no choice.
    dlg->OnShapeGallery(22257, 1);
    // Taken away before the assertions, so that a failing one cannot leave the gallery to later
    // tests.
    CurveLineGallery() = nullptr;
    ASSERT_TRUE(canvas.drawing);
    EXPECT_TRUE(canvas.drawing->IsClassId(kClassPolyline)) << "a finished shape, no service point";
    // The gallery's own shape must stay in its project, so the drawn object has to be a different
    // one.
    EXPECT_NE(canvas.drawing.Get(), shape.Get());
    EXPECT_EQ(dlg->GetCurrentTool(), int(ID_TOOLS_SPLINE_CREATE));
    EXPECT_EQ(dialogs.calls.back(), "Messages.CtrlWithServicePoint");
    // No item chosen: nothing.
    dialogs.calls.clear();
    canvas.drawing = {};
    dlg->OnShapeGallery(22258, 0);
    EXPECT_FALSE(canvas.drawing);
    EXPECT_TRUE(dialogs.calls.empty());
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// Cameras of multicam clips, GoPro videos and audio channels by path.
struct MulticamMedia : FakeMedia {
    std::map<std::string, int> channels;
    std::vector<std::string> goPro;
    std::vector<Camera> cameras;
    std::vector<Camera> GetCameras(const CResourceObject*) override { return cameras; }
    // A path without an entry has 0 channels, that is, no sound. The count check also avoids
    // adding entries by looking.
    int AudioChannels(const CResourceObject* r) override {
        return channels.count(r->m_strSourceFile) ? channels[r->m_strSourceFile] : 0;
    }
    bool HasGoProTelemetry(const CResourceObject* r) override {
        return std::find(goPro.begin(), goPro.end(), r->m_strSourceFile) != goPro.end();
    }
};

struct GoProDialogs : SpyDialogs {
    std::size_t offered = 0;
    void OfferGoPro(const std::vector<ResourceObjectRef>& videos) override {
        offered = videos.size();
    }
    UINT menu = 35507;
    UINT PopupAddVideoMenu(POINT) override { return menu; }
};

TEST_F(AddingFixture, MulticamClipsGoProVideosAndDraggedResources) {
    MulticamMedia multicam;
    GoProDialogs offers;
    dlg->SetMediaSource(&multicam);
    dlg->SetAddDialogs(&offers);
    // A clip whose first camera has no audio: a video object only, in no group.
    multicam.cameras = {{Resource(2, 2000, "/m/cam1.mp4"), 0, "one"}};
    ResourceObjectRef clip = Resource(6, 2000, "/m/clip.mcam");
    PlacementState state;
    // The result is false although the clip is placed, as the object count below shows, so it must
    // not be read as a failed add.
    EXPECT_FALSE(dlg->AddResourceObject(clip, {}, 0, false, 1, false, state));
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(Objects()[0]->IsClassId(kClassVideo));
    EXPECT_EQ(Objects()[0]->GetGroup(), 0);
    // With sound: an audio and a video object tied by one group.
    multicam.channels["/m/cam1.mp4"] = 2;
    Container().RemoveAll();
    // A new state, so the next positions and targets of the first run do not carry over to the
    // second.
    PlacementState second;
    dlg->AddResourceObject(clip, {}, 0, false, 1, false, second);
    ASSERT_EQ(Objects().size(), 2u);
    // Group 0 means no group, so this is checked before the two are compared; two ungrouped
    // objects would otherwise look tied together.
    EXPECT_NE(Objects()[0]->GetGroup(), 0);
    EXPECT_EQ(Objects()[0]->GetGroup(), Objects()[1]->GetGroup());

    // GoPro videos of a batch go to the offer after the loop.
    multicam.files = {{"/m/g1.mp4", {{"video", 1000}}}, {"/m/g2.mp4", {{"video", 1000}}}};
    multicam.goPro = {"/m/g2.mp4"};
    dlg->AddFilesToTimeline({"/m/g1.mp4", "/m/g2.mp4"}, true, true, false, -1);
    // Just the video with telemetry is offered, not the whole batch.
    EXPECT_EQ(offers.offered, 1u);

    // One video dragged from the resources pane, "Add as audio": a sound of the same file.
    Container().RemoveAll();
    // The audio kind is added under the same path, because the dragged video is looked up again as
    // a sound by its source file.
    multicam.files["/m/g1.mp4"]["audio"] = 1000;
    DraggedResources() = {Resource(2, 1000, "/m/g1.mp4")};
    // The answer 35508 stands for "Add as audio".
    offers.menu = 35508;
    EXPECT_TRUE(dlg->AddDraggedResources(POINT{}, -1));
    ASSERT_EQ(Objects().size(), 1u);
    EXPECT_TRUE(Objects()[0]->IsClassId(kClassAudio));
    // Escape (no command): the video.
    offers.menu = 0;
    EXPECT_TRUE(dlg->AddDraggedResources(POINT{}, -1));
    // The sound from the first drag is still there, so the new object is read from the end.
    EXPECT_TRUE(Objects().back()->IsClassId(kClassVideo));
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

TEST(NewObjectSetUp, TextsTakeTheDefaultFontForTheFrameHeight) {
    // Heights 240 and 720 give a fifteenth of the height, but 1080 gives 80 and not 72, so the
    // size is not one fixed fraction. Without a project the size is the one for 720 lines.
    struct Case {
        int height; // 0: no project
        int pixels;
    } cases[] = {{240, 16}, {1080, 80}, {720, 48}, {0, 48}};
    for (const Case& c : cases) {
        // Left empty for height 0, so SetUpNewObject gets a null project and has to fall back to
        // its default size.
        project::ProjectRef p;
        if (c.height) {
            p = project::CProject::CreateNew(nullptr, false);
            // A 16:9 width in whole numbers, for example 1920 for 1080. For 240 it is cut down to
            // 426, which does not matter since the height sets the font.
            p->SetResolution(c.height * 16 / 9, c.height);
        }
        CAdvTextObject text;
        SetUpNewObject(&text, p.Get());
        bool mixed = false;
        // The size may come back negative in the Windows convention, so its absolute value is
        // compared.
        EXPECT_EQ(std::abs(text.GetSelectionFontSize(mixed)), c.pixels) << c.height;
    }
}

} // namespace
} // namespace qc::ui
