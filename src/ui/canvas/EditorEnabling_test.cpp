// The shared enabling rules as one table, control-point editing on the canvas and the view that
// hosts the canvas with its bars and scroll-mode button.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "LogCapture.h"
#include "base/appbase/AppStarted.h"
#include "model/container/ContainerTestSupport.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/TrackingPoint.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Gallery.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/Editor.h"
#include "ui/canvas/EditorView.h"

namespace qc::ui {
namespace {

using namespace wk;
using namespace qc::objtest;
using namespace qc::containertest;

// An object of a given class.
class ClassObject : public CBaseObject {
public:
    // Sets just the class id. Kind flags come from Put, so a test can combine any class with any
    // flags and needs no real media behind it.
    explicit ClassObject(int classId) { SetClassId(classId); }
};

// Stands in for the timeline in both of its roles: it supplies the selected blocks and reports the
// number of selected layers.
struct Timeline : editor::IEditorWindow, editor::IEditorTimeline {
    std::vector<CBaseObject*> blocks;
    // Appends without clearing, so blocks add to what the caller has already collected.
    void CollectSelection(std::vector<CBaseObject*>& out, bool) override {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    // No layer is ever selected, so a rule that counts layers gives disabled with this timeline.
    // An enabled result in the table must come from the object rules.
    int GetSelectedLayers(std::vector<CLayerObject*>*) override { return 0; }
};

// A canvas whose text state is set by plain flags and whose point operations are written to calls
// instead of being carried out. Tests compare that list to see which operation was chosen, with
// what argument and how often.
class PointEditor : public CEditor {
public:
    bool editing = false;
    bool clipboardText = false;
    std::vector<std::string> calls;
    // The flag applies to rich text objects alone, so a selected video stays in object mode even
    // while editing is true.
    bool IsInTextEditing(const CBaseObject* o) const override {
        return editing && o->IsClassId(kClassRichText);
    }
    bool TextClipboardAvailable(CBaseObject*) const override { return clipboardText; }
    void RebuildShape(CBaseObject*, bool notify) override {
        // to_string turns the bool into a digit, hence the entry "rebuild 1" for a rebuild that
        // notifies.
        calls.push_back("rebuild " + std::to_string(notify));
    }
    void MirrorMovePointHandle(CBaseObject*, int handle) override {
        calls.push_back("mirror " + std::to_string(handle));
    }
    void ResetMovePointHandles(CBaseObject*) override { calls.push_back("reset"); }
    // Puts the canvas into the drawing state without mouse input. The two flags are set after
    // StartDrawingObject so that the values wanted by the test are the ones left in force.
    void Draw(CDiagramEntity* prototype, bool continuous) {
        StartDrawingObject(prototype);
        m_IsDrawing = true;
        m_ContinuousDrawing = continuous;
    }
};

// The order is red x, red y, green x, green y, each an offset from the point: H(10, 0, 0, 20) has
// red 10 to the right and green 20 below.
CPHandles H(double rx, double ry, double gx, double gy) {
    CPHandles h;
    h.v = {rx, ry, gx, gy};
    return h;
}

// A movement point whose markers answer a fixed hit code.
class HitMovePoint : public CTestMovePoint {
public:
    int code = 1;
    // Ignores the position, so the click location does not matter and the test picks the branch
    // through code.
    int GetHitCodeInRect(POINT, const RECT&, const IDiagramEditor*) const override { return code; }
};

// Provides a container shown by a canvas in a parent window, with a context that starts without a
// timeline or scene. The declaration order matters: scene comes before c, which takes its address,
// and c comes before editor, so the container outlives the canvas.
struct CanvasFixture : ::testing::Test {
    Settings settings;
    CTestScene scene;
    CObjectsContainer c{&scene};
    Recorder rec;
    wk::test::Harness h;
    Wnd parent;
    PointEditor editor;
    editor::CEditorContext ctx;
    editor::IEditorOperations ops;
    Timeline timeline;
    project::CProject* noProject = nullptr;

    void SetUp() override {
        // Has to run before the tests create objects by class id, which they do for the control
        // points.
        RegisterTestObjectClasses();
        c.SetEventor(&rec);
        c.SetNotify(true);
        c.SetVirtualSize({640, 480});
        c.SetUndoLimit(-1);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 900},
                                    nullptr, 0));
        CreateCursorSet();
        // The parent window and the cursors already exist at this point, and the canvas is bound
        // to the container c for its whole life.
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, &parent, &c));
        editor.SetEditorContext(&ctx);
        ctx.Operations = &ops;
        appbase::SetAppStarted(true);
    }
    // Goes back through the setup: the started flag first, then the canvas window, and the cursors
    // last because the window may use them until it is gone.
    void TearDown() override {
        appbase::SetAppStarted(false);
        editor.DestroyWindow();
        DestroyCursorSet();
    }
    // Adds a new object to the container. The flags and the time are set before Add so that the
    // container sees the finished object. The local reference takes over the one from new and
    // gives it up on return; from then on the container keeps the returned pointer valid.
    template <class T> T* Put(T* o, std::uint64_t kinds = kObjCanvas) {
        o->AddKindFlags(kinds);
        o->SetStartAndDuration(0, 100);
        ObjectRef hold = ObjectRef::Attach(o);
        EXPECT_TRUE(c.Add(o));
        return o;
    }
    CBaseObject* Plain(int classId, std::uint64_t kinds = kObjCanvas | kObjDrawable) {
        auto* o = new ClassObject(classId);
        return Put(o, kinds);
    }
    // Runs one command through the full routing. The expectation on the result makes an id that no
    // group claims fail the test, instead of passing with whatever state ui started in.
    bool Enabled(UINT id, bool canvasOnly = true) {
        CmdUIState ui;
        ui.m_nID = id;
        EXPECT_TRUE(editor.UpdateCommand(&ui, canvasOnly)) << id;
        return ui.enabled;
    }
    void Select(std::initializer_list<CBaseObject*> list) {
        // Select adds to the selection, so the old one is cleared first and the list given is the
        // exact result.
        c.UnselectAll();
        for (CBaseObject* o : list)
            c.Select(o, 1);
    }
    std::string TopUndo() const {
        // An empty stack gives an empty text, as calling back() on it would not be valid.
        return c.GetUndoStack().empty() ? "" : c.GetUndoStack().back()->m_Text;
    }
};

TEST_F(CanvasFixture, EnablingRules) {
    CBaseObject* video =
        Plain(kClassVideo, kObjCanvas | kObjDrawable | kObjVideo | kObjAcceptsTransforms);
    CBaseObject* polyline = Put(new CTestPolyline());
    CBaseObject* text = Plain(kClassRichText);
    CBaseObject* effect = MakeVideoEffect(1040);
    {
        // Once attached, the effect is held by the video, so the local reference can end with this
        // block.
        ObjectRef hold = ObjectRef::Attach(effect);
        c.AttachEffect(video, effect, -1);
    }
    ASSERT_EQ(effect->GetParentObject(), video);
    // Only its presence counts here.
    auto* someScene = reinterpret_cast<project::IProjectScene*>(&timeline);
    // One row is one situation: arrange sets it up on the fixture, then id is asked with
    // canvasOnly and the answer is compared with enabled. Arrangements run inside the loop, not
    // while the table is built.
    struct Case {
        const char* what;
        std::function<void()> arrange;
        UINT id;
        bool canvasOnly;
        bool enabled;
    } cases[] = {
        // The timeline holds the focus: its blocks count with nothing selected on the canvas.
        {"cut from timeline blocks",
         [&] {
             // Nothing is selected on the canvas here. With canvasOnly false the video arrives
             // through the timeline's blocks, which makes the collected list non-empty and enables
             // the command.
             ctx.TimeLineManager = &timeline, ctx.CurrentScene = someScene;
             timeline.blocks = {video};
         },
         22062, false, true},
        {"cut from canvas, nothing selected", [&] {}, 22062, true, false},
        // Movement-map editing: no layers, duplicates, order or effects; alignment still on.
        {"map mode: add layer", [&] { c.SetTrackingMode(1); }, 22001, true, false},
        {"map mode: duplicate",
         [&] {
             // Timeline and scene are both present, so the disabled answer comes from the tracking
             // mode and not from the earlier checks. The row without map mode has the same setup
             // and expects true.
             ctx.TimeLineManager = &timeline, ctx.CurrentScene = someScene;
             c.SetTrackingMode(1), Select({video});
         },
         24602, true, false},
        {"map mode: one layer up", [&] { c.SetTrackingMode(1), Select({video}); }, 22078, true,
         false},
        {"map mode: effect", [&] { c.SetTrackingMode(1), Select({video}); }, 35070, true, false},
        {"map mode: left align", [&] { c.SetTrackingMode(1), Select({video}); }, 22073, true, true},
        {"no map mode: duplicate",
         [&] { ctx.TimeLineManager = &timeline, ctx.CurrentScene = someScene, Select({video}); },
         24602, true, true},
        {"no map mode: effect", [&] { Select({video}); }, 35070, true, true},
        // Paste in text editing follows the text formats of the clipboard.
        {"text paste, no text on clipboard", [&] { editor.editing = true, Select({text}); }, 22064,
         true, false},
        {"text paste, text on clipboard",
         [&] { editor.editing = true, editor.clipboardText = true, Select({text}); }, 22064, true,
         true},
        // A snapshot of the scene: nothing selected, nothing opened.
        {"snapshot, nothing selected or opened", [&] {}, 22069, true, true},
        {"snapshot of an effect: its parent", [&] { Select({effect}); }, 22069, true, true},
        {"snapshot of an object without transforms", [&] { Select({text}); }, 22069, true, false},
        {"snapshot of a video", [&] { Select({video}); }, 22069, true, true},
        // A polyline among the selection disables Flip.
        {"flip with a polyline",
         [&] {
             Select({video, polyline});
         },
         35060, true, false},
        {"flip on the video", [&] { Select({video}); }, 35060, true, true},
        {"alignment mode is always on", [&] {}, 22105, true, true},
        {"group needs two", [&] { Select({video}); }, 22083, true, false},
        {"group with two",
         [&] {
             Select({video, text});
         },
         22083, true, true},
        {"object commands need a timeline", [&] { Select({video}); }, 26050, true, false},
        {"set size with a timeline and a scene",
         [&] {
             // The same id and selection as in the row before, plus a timeline and a scene. The
             // video is not frozen and has the video flag, so the answer changes from false to
             // true.
             ctx.TimeLineManager = &timeline;
             ctx.CurrentScene = someScene;
             Select({video});
         },
         26050, true, true},
        {"properties with a selection", [&] { Select({video}); }, 22082, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each row starts from the same neutral state. Without this reset, the tracking mode or
        // the timeline of one row would decide the answers of the next ones.
        c.SetTrackingMode(0);
        c.UnselectAll();
        editor.editing = editor.clipboardText = false;
        timeline.blocks.clear();
        ctx.TimeLineManager = nullptr;
        ctx.CurrentScene = nullptr;
        k.arrange();
        EXPECT_EQ(Enabled(k.id, k.canvasOnly), k.enabled);
    }
    ctx.TimeLineManager = nullptr;
    ctx.CurrentScene = nullptr;
}

TEST_F(CanvasFixture, CtrlDoubleClickResetsOrMirrorsASelectedControlPoint) {
    auto* shape = Put(new CTestFreeShape());
    auto* point = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
    point->SetStartAndDuration(0, 100);
    point->m_Mode = 4;
    // The shape holds the point from here on, so the creator's reference is released next.
    // AddChild works on the shape alone, and the container's flat list is rebuilt by hand to
    // include the point.
    shape->AddChild(point);
    point->Release();
    c.RebuildFlatList();
    point->SetRect(100, 100, 100, 100);
    // With the point at (100, 100) this puts the red handle at (110, 100) and the green one at
    // (100, 120), the places the clicks below refer to.
    point->m_CP = H(10, 0, 0, 20);
    point->m_CPSymmetrical = false;
    Select({point});
    // The canvas may show its zero point away from the window's corner. Measuring that offset lets
    // the clicks be written in the container's coordinates.
    const RECT origin = editor.CanvasRectToClientInt({0, 0, 0, 0});
    const auto at = [&](int x, int y) { return POINT{origin.left + x, origin.top + y}; };
    // On the red handle (offset (10, 0)), a Bezier sub-path: red becomes -green.
    h.SetKeyState(VK_CONTROL, true);
    editor.OnLButtonDblClk(MK_CONTROL, at(110, 100));
    // Green is (0, 20), so red becomes its negative (0, -20), and the point is then marked
    // symmetrical.
    EXPECT_EQ(point->m_CP, H(0, -20, 0, 20));
    EXPECT_TRUE(point->m_CPSymmetrical);
    EXPECT_EQ(TopUndo(), "CP Reseted");
    // On the body: both handles reset, one more step.
    const int steps = c.GetUndoCount();
    // (140, 140) lies on neither handle, so the click counts for the point as a whole and all four
    // offsets go to zero.
    editor.OnLButtonDblClk(MK_CONTROL, at(140, 140));
    EXPECT_EQ(point->m_CP, CPHandles{});
    EXPECT_EQ(c.GetUndoCount(), steps + 1);
    // A straight sub-path: the step is recorded, the handles stay.
    point->m_Mode = 0;
    // The handles are set again because the previous click cleared them; otherwise unchanged
    // handles would prove nothing.
    point->m_CP = H(10, 0, 0, 20);
    editor.OnLButtonDblClk(MK_CONTROL, at(110, 100));
    EXPECT_EQ(point->m_CP, H(10, 0, 0, 20));
    EXPECT_EQ(c.GetUndoCount(), steps + 2);
    // Two objects selected outside continuous drawing: nothing.
    CBaseObject* other = Plain(kTestDrawableClass);
    // Adds to the selection, which now holds the control point and this object. The count stays at
    // steps + 2, so not even an empty step is recorded.
    c.Select(other, 1);
    editor.OnLButtonDblClk(MK_CONTROL, at(110, 100));
    EXPECT_EQ(c.GetUndoCount(), steps + 2);
    h.SetKeyState(VK_CONTROL, false);
}

// Checks which operation a hit code leads to. The point reports the code itself, so the rows need
// no exact handle positions.
TEST_F(CanvasFixture, CtrlDoubleClickOnAMovementPointHandle) {
    CBaseObject* parentObject = Plain(kTestDrawableClass);
    parentObject->SetRect(0, 0, 200, 200);
    auto* mp = new HitMovePoint();
    mp->SetStartAndDuration(0, 100);
    {
        ObjectRef hold = ObjectRef::Attach(mp);
        c.AttachEffect(parentObject, mp, -1);
    }
    ASSERT_EQ(mp->GetParentObject(), parentObject);
    mp->SetRect(50, 50, 60, 60);
    Select({mp});
    const RECT r = editor.CanvasRectToClientInt(mp->GetRectF());
    // Code 21 mirrors handle 0 and code 20 mirrors handle 1, while 1 on the point itself resets
    // both. Code 5 stands for a hit that none of these actions handles.
    struct {
        int code;
        std::vector<std::string> calls;
    } cases[] = {{21, {"mirror 0"}}, {20, {"mirror 1"}}, {1, {"reset"}}, {5, {}}};
    for (const auto& k : cases) {
        editor.calls.clear();
        mp->code = k.code;
        const int before = c.GetUndoCount();
        editor.OnLButtonDblClk(MK_CONTROL, {r.left + 1, r.top + 1});
        EXPECT_EQ(editor.calls, k.calls) << k.code;
        // An undo step goes with an operation: one more for each of the first three rows, and none
        // for code 5, which records no call.
        EXPECT_EQ(c.GetUndoCount(), before + (k.calls.empty() ? 0 : 1)) << k.code;
    }
}

TEST_F(CanvasFixture, DrawingClickClosesASubShapeOrAddsAPoint) {
    auto* shape = Put(new CTestFreeShape());
    auto* start = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
    start->SetStartAndDuration(0, 100);
    // Marks the point as the start of a sub-shape, which is what a drawing click can pick up or
    // close.
    start->m_NewShapeStartPoint = 1;
    {
        ObjectRef hold = ObjectRef::Attach(start);
        c.AttachChild(shape, start, -1);
    }
    start->SetRect(100, 100, 100, 100);
    auto* prototype = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
    // The owner id ties the prototype to the shape, and the canvas looks for the clicked point
    // among the points of that owner.
    prototype->m_OwnerId = shape->GetObjectId();
    editor.Draw(prototype, true);
    // Drawing goes on after this release, as the later check on IsDrawingObject shows, so the
    // canvas holds a reference of its own.
    prototype->Release();
    const RECT r = editor.CanvasRectToClientInt(start->GetRectF());
    // The corner of the start point in client coordinates. Adding 200 in both directions gives a
    // click that misses it.
    const POINT on{r.left, r.top};
    // A click on no point of the owner: a point is added as usual.
    EXPECT_TRUE(editor.OnDrawingClick({on.x + 200, on.y + 200}));
    // Without Ctrl the start is picked up, the polygon stays open.
    EXPECT_FALSE(editor.OnDrawingClick(on));
    EXPECT_FALSE(start->IsClosedPolygon());
    EXPECT_TRUE(editor.IsDrawingObject());
    // With Ctrl: closed, rebuilt, drawing stops.
    h.SetKeyState(VK_CONTROL, true);
    // False tells the caller that no point is to be added, here because the click was used up by
    // closing the polygon.
    EXPECT_FALSE(editor.OnDrawingClick(on));
    h.SetKeyState(VK_CONTROL, false);
    EXPECT_TRUE(start->IsClosedPolygon());
    // Compares the whole list, so it also proves that the earlier click without Ctrl did not
    // rebuild the shape.
    EXPECT_EQ(editor.calls, std::vector<std::string>{"rebuild 1"});
    EXPECT_FALSE(editor.IsDrawingObject());
}

TEST_F(CanvasFixture, PointsDrawnContinuouslyGoIntoTheirShape) {
    auto* shape = Put(new CTestFreeShape());
    shape->SetStartAndDuration(10, 100);
    // The shape runs from 10 to 110 and the cursor stands at 30. A point added now should start at
    // 30 - 10 = 20 within the shape and last 110 - 30 = 80, up to the shape's end.
    c.SetCurrentTime(30, false);
    auto* prototype = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
    prototype->m_OwnerId = shape->GetObjectId();
    ObjectRef point = ObjectRef::Attach(prototype->Clone(0));
    auto* p = static_cast<CServicePoint*>(point.Get());
    int position = -1;
    // Starts as true so that the check below proves the call has written false. A null result
    // without refusal means that the point takes the normal path.
    bool refused = true;
    editor.Draw(prototype, false);
    EXPECT_EQ(editor.TakeDrawnPoint(&c, p, &position, &refused), nullptr);
    EXPECT_FALSE(refused);
    editor.Draw(prototype, true);
    EXPECT_EQ(editor.TakeDrawnPoint(&c, p, &position, &refused), shape);
    EXPECT_EQ(p->GetStartTime(), 20);
    EXPECT_EQ(p->GetDuration(), 80);
    // An owner id naming nothing: the active shape, or the normal path without one.
    p->m_OwnerId = 9999;
    EXPECT_EQ(editor.TakeDrawnPoint(&c, p, &position, &refused), nullptr);
    c.SetActiveObject(shape, false, false);
    EXPECT_EQ(editor.TakeDrawnPoint(&c, p, &position, &refused), shape);
    prototype->Release();
}

TEST_F(CanvasFixture, APointCarryingANewShapeAddsItsCopyFirst) {
    // With the canvas set, the container's own Add consults the drawing state, so this test goes
    // through Add where the one before called TakeDrawnPoint directly.
    c.SetCanvas(&editor);
    // The drawing prototype carries the shape that is not in the container yet.
    auto* carried = new CTestFreeShape();
    carried->SetStartAndDuration(0, 100);
    carried->SetRect(0, 0, 640, 480);
    auto* prototype = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
    prototype->SetStartAndDuration(0, 100);
    // This reference is an additional one, unlike those made with Attach, so the creator's own is
    // released separately a few lines below.
    prototype->m_ShapePrototype = ObjectRef(carried);
    // Both flags start at 0, so the ones found on the added point later must have been set while
    // it was added.
    prototype->m_NewShapeStartPoint = prototype->m_TrackStartPoint = 0;
    carried->Release();
    editor.Draw(prototype, true);
    // The count before anything is added at the top. The object closed raises it by one and the
    // copy of the shape by another, which gives the top + 2 expected below.
    const std::size_t top = c.GetLayersCollection()->GetObjects().size();

    // The container refuses the copy (the opened object holds no children): no point either.
    CBaseObject* closed = Plain(kTestDrawableClass, kObjCanvas);
    c.SetActiveObject(closed, false, false);
    {
        ObjectRef refusedPoint = ObjectRef::Attach(prototype->Clone(0));
        EXPECT_FALSE(c.Add(refusedPoint.Get()));
        EXPECT_TRUE(closed->GetChildren().GetObjects().empty());
        // The prototype is still bound to no shape, so the refusal left nothing behind and the
        // next attempt can start afresh.
        EXPECT_EQ(prototype->m_OwnerId, -1);
    }
    // With no object opened, the copy of the shape can go to the top level, where the container
    // accepts it.
    c.SetActiveObject(nullptr, false, false);

    ObjectRef first = ObjectRef::Attach(prototype->Clone(0));
    ASSERT_TRUE(c.Add(first.Get()));
    CBaseObject* shape = first->GetParentObject();
    ASSERT_NE(shape, nullptr);
    EXPECT_TRUE(shape->IsClassId(kClassFreeShape));
    // The container gets a copy and not the carried shape itself, which stays with the prototype.
    EXPECT_NE(shape, carried);
    EXPECT_EQ(c.GetLayersCollection()->GetObjects().size(), top + 2) << "the copy";
    // The point and the prototype are bound to the copy; the point holds no shape.
    auto* p1 = static_cast<CServicePoint*>(first.Get());
    EXPECT_EQ(p1->m_OwnerId, shape->GetObjectId());
    EXPECT_EQ(prototype->m_OwnerId, shape->GetObjectId());
    EXPECT_TRUE(p1->GetChildren().GetObjects().empty());
    EXPECT_FALSE(p1->m_ShapePrototype) << "the prototype is dropped from the added point";
    EXPECT_TRUE(prototype->m_ShapePrototype) << "and kept by the drawing prototype";
    EXPECT_EQ(
        std::vector<int>({p1->m_NewShapeStartPoint, p1->m_TrackStartPoint, p1->m_CWStartPoint}),
        std::vector<int>({1, 1, 1}))
        << "the point starts the shape";
    EXPECT_TRUE(editor.calls.empty()) << "a shape made from the point is not rebuilt";

    // The next point goes into the same shape, which rebuilds itself around it.
    ObjectRef second = ObjectRef::Attach(prototype->Clone(0));
    ASSERT_TRUE(c.Add(second.Get()));
    EXPECT_EQ(second->GetParentObject(), shape);
    EXPECT_EQ(shape->GetChildren().GetObjects().size(), 2u);
    EXPECT_EQ(editor.calls, std::vector<std::string>{"rebuild 1"});
    // Still the same count: the prototype now names the shape as its owner, so the second point
    // did not bring another copy.
    EXPECT_EQ(c.GetLayersCollection()->GetObjects().size(), top + 2);
    prototype->Release();
    // The container outlives the canvas in the fixture, so it must not keep this pointer.
    c.SetCanvas(nullptr);
}

// A shape that says after which of its points a new one goes.
class PositionedShape : public CTestFreeShape {
public:
    int after = -1;
    // Returns an object id and not an index; -1 stands for the end.
    int GetNewPointPosition() const override { return after; }
};

TEST_F(CanvasFixture, APointDrawnIntoAShapeGoesWhereTheShapeSays) {
    c.SetCanvas(&editor);
    auto* shape = Put(new PositionedShape());
    // Attaches through the container and not through the shape, so the point is known to both. The
    // position -1 appends, which fixes the order as first, then second.
    const auto addPoint = [&](int x) {
        auto* p = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
        p->SetStartAndDuration(0, 100);
        ObjectRef hold = ObjectRef::Attach(p);
        c.AttachChild(shape, p, -1);
        p->SetRect(x, 10, x, 10);
        return p;
    };
    CServicePoint* first = addPoint(10);
    CServicePoint* second = addPoint(50);
    auto* prototype = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
    prototype->m_OwnerId = shape->GetObjectId();
    editor.Draw(prototype, true);
    ObjectRef drawn = ObjectRef::Attach(prototype->Clone(0));
    auto* point = static_cast<CServicePoint*>(drawn.Get());
    bool refused = false;
    // With layers: a layer of its own next to the followed point's layer.
    shape->after = first->GetObjectId();
    int position = -1;
    EXPECT_EQ(editor.TakeDrawnPoint(&c, point, &position, &refused), shape);
    CLayerObject* layer = c.GetLayerOfObject(first);
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(position, layer->GetObjectId() | kPositionNewLayer);
    // The end, or a point the shape no longer has: the position stays.
    shape->after = -1;
    position = -1;
    editor.TakeDrawnPoint(&c, point, &position, &refused);
    EXPECT_EQ(position, -1);
    // An id that no child has. The position given by the caller is left alone, just as for -1.
    shape->after = 99999;
    editor.TakeDrawnPoint(&c, point, &position, &refused);
    EXPECT_EQ(position, -1);
    // Without layers the point goes between the followed point and the next one.
    SetLayersMode(false);
    shape->after = first->GetObjectId();
    EXPECT_TRUE(c.Add(point));
    SetLayersMode(true);
    const auto& children = shape->GetChildren().GetObjects();
    // The new point stands at index 1, between first and second, so it was inserted after the
    // followed point and not appended.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0], first);
    EXPECT_EQ(children[1], point);
    EXPECT_EQ(children[2], second);
    prototype->Release();
    c.SetCanvas(nullptr);
}

// The canvas with the quick styles of its pictures given.
class StyleEditor : public PointEditor {
public:
    // Reported for whatever object is asked about, so the number of selected objects alone decides
    // whether they reach the gallery.
    std::vector<int> styles;
    void CollectQuickStyles(CBaseObject*, std::vector<int>& out) const override {
        out.insert(out.end(), styles.begin(), styles.end());
    }
};

TEST_F(CanvasFixture, QuickStylesGalleryMarksTheStylesOfTheOnePicture) {
    StyleEditor styled;
    // A second canvas on the fixture's container, so Select changes the selection that this canvas
    // sees as well.
    ASSERT_TRUE(styled.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 300}, &parent, &c));
    styled.SetEditorContext(&ctx);
    // Style 3 is among the gallery's items below and 10002 is not. Both are expected in the
    // checked ids, so the list is passed on without being matched against the items.
    styled.styles = {3, 10002};
    CommandBars bars(&parent);
    CommandBar* bar = bars.Add(1, "Styles");
    Gallery own(bar, kQuickStylesGallery);
    Gallery* gallery = &own;
    GalleryItems* items = bars.GetGalleryItems().Create(kQuickStylesGallery);
    items->AddLabel("Quick styles");
    for (int id : {0, 1, 2, 3})
        items->AddItem(id, id, "style");
    gallery->SetItems(items);
    // Taken after the items are set, so that the later comparison counts just the redraws caused
    // by the update.
    const int redraws = bar->GetRedrawCount();
    const auto update = [&] {
        CmdUIState ui;
        ui.m_nID = kQuickStylesGallery;
        // Without the control the update would stop after enabling the command and leave the
        // gallery as it is.
        ui.m_pControl = gallery;
        styled.UpdateCommand(&ui, true);
        return ui.enabled;
    };
    // The flag 0x100 is the one that the quick-styles rule looks for, and the two objects differ
    // in nothing else that matters here.
    CBaseObject* a = Plain(kTestDrawableClass, kObjCanvas | 0x100);
    CBaseObject* b = Plain(kTestDrawableClass, kObjCanvas | 0x100);
    Select({a});
    EXPECT_TRUE(update());
    EXPECT_EQ(gallery->CheckedIds(), (std::vector<int>{3, 10002}));
    EXPECT_GT(bar->GetRedrawCount(), redraws) << "the gallery is drawn again";
    // Two pictures: the gallery marks nothing.
    Select({a, b});
    // The command stays enabled, since one object with the flag is enough, but styles are
    // collected for a single object only.
    EXPECT_TRUE(update());
    EXPECT_TRUE(gallery->CheckedIds().empty());
    // The style remembered by the canvas becomes the gallery's choice.
    styled.SetQuickStyle(2);
    update();
    EXPECT_EQ(gallery->GetSelectedItem(), items->FindItem(2));
    styled.SetQuickStyle(-1);
    update();
    EXPECT_EQ(gallery->GetSelectedItem(), -1);
    // Nothing of the picture kind selected: disabled.
    Select({Plain(kTestDrawableClass)});
    EXPECT_FALSE(update());
    styled.DestroyWindow();
}

TEST_F(CanvasFixture, QuickStylesNotificationGoesToTheMainWindow) {
    // Records the code of each notification it receives and then handles the message as usual.
    struct MainWnd : Wnd {
        std::vector<UINT> codes;
        LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
            if (msg == WM_NOTIFY)
                codes.push_back(reinterpret_cast<NMHDR*>(l)->code);
            return Wnd::WindowProc(msg, w, l);
        }
    } main;
    ASSERT_TRUE(main.CreateEx(0, "Panel", "", WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
    // The main window is a property of the one application object, so the old pointer is kept and
    // put back before the local window is destroyed.
    Wnd* before = App::Get()->m_pMainWnd;
    App::Get()->m_pMainWnd = &main;
    NMHDR chosen{0, kQuickStylesGallery, kQuickStylesNotify};
    editor.SendMessage(WM_NOTIFY, kQuickStylesGallery, reinterpret_cast<LPARAM>(&chosen));
    // Same sender but another code. It must not arrive, so the expected list holds a single entry.
    NMHDR other{0, kQuickStylesGallery, 5};
    editor.SendMessage(WM_NOTIFY, kQuickStylesGallery, reinterpret_cast<LPARAM>(&other));
    App::Get()->m_pMainWnd = before;
    EXPECT_EQ(main.codes, std::vector<UINT>{kQuickStylesNotify});
    main.DestroyWindow();
}

TEST_F(CanvasFixture, DrawingClickWithAnOwnerOfAnotherKindDragsNoHandle) {
    CBaseObject* owner = Plain(kTestDrawableClass);
    auto* prototype = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
    prototype->m_OwnerId = owner->GetObjectId();
    editor.Draw(prototype, true);
    prototype->Release();
    // True means that the click adds a point as usual. The owner is found but is not a shape, so
    // there is no point to pick up and no moving mode to enter.
    EXPECT_TRUE(editor.OnDrawingClick({10, 10}));
    EXPECT_NE(editor.GetInteractMode(), CDiagramEditor::InteractMoving);
}

TEST_F(CanvasFixture, GridLayerDecidesWhatLiesOnTop) {
    // A full-paper object in red; the grid in black every 8 units.
    auto* solid = new CTestSolidDrawable();
    solid->Colour = 0xFFFF0000;
    Put(solid, kObjCanvas | kObjDrawable);
    // Covers the whole 640 by 480 area, so any pixel that is not red belongs to the grid.
    solid->SetRect(0, 0, 640, 480);
    editor.SetZoom(1.0);
    editor.SetShowGrid(1);
    editor.SetGridColor(0xFF000000);
    auto& p = settings::GetAppParams();
    p.DetectGridColor = 1;
    p.GridInvColor = 0;
    p.GridAsDots = 0;
    // Paints the background once with the given grid layer and returns the colour at (8, 8), where
    // two grid lines cross. The stride is in bytes, so it is divided by 4 to step in 32-bit
    // pixels, and the mask drops the alpha byte.
    const auto pixelOnGrid = [&](int layer) {
        p.GridLayer = layer;
        pixel::CBufferedImage image;
        image.CreateDIB(640, 480, 32);
        image.SetOrigin(0, 0);
        editor.DrawBackground(image, RECT{0, 0, 640, 480});
        return reinterpret_cast<std::uint32_t*>(image.GetBits())[8 * image.Stride() / 4 + 8] &
               0xFFFFFF;
    };
    EXPECT_EQ(pixelOnGrid(1), 0u);        // grid over the frame
    EXPECT_EQ(pixelOnGrid(0), 0xFF0000u); // frame over the grid
    // GetAppParams returns a reference to shared settings, so the layer is set back for the tests
    // that follow.
    p.GridLayer = 1;
}

// A player thread draws frames of the container the canvas shows. A canvas paint that comes
// while such a frame is in progress leaves the frame's work alone: every object of the frame is
// still prepared and drawn, and no wait for an object nobody prepares is logged.
TEST_F(CanvasFixture, APaintDuringAnotherThreadsFrameLeavesThatFrameWhole) {
    auto* red = new CTestSolidDrawable();
    red->Colour = 0xFFFF0000;
    red->SetRect(0, 0, 32, 48);
    Put(red, kObjCanvas | kObjDrawable);
    auto* blue = new CTestSolidDrawable();
    blue->Colour = 0xFF0000FF;
    blue->SetRect(32, 0, 64, 48);
    Put(blue, kObjCanvas | kObjDrawable);
    // Two signals make the overlap certain: entered tells that the player is inside the frame, and
    // go lets it continue once the paint is done.
    std::promise<void> entered, go;
    std::shared_future<void> released = go.get_future().share();
    std::atomic<int> calls{0};
    red->OnFirstStage = [&](CTestSolidDrawable*) {
        // Just the first call blocks. The paint below may prepare the same object on the test's
        // thread, which would wait for itself if it stopped here too. The counter is atomic
        // because both threads can reach it.
        if (calls++ == 0) {
            entered.set_value();
            released.wait();
        }
    };
    // Waits for an object end at once, so a lost object shows without ten seconds of waiting.
    struct NoWait : IWaitClock {
        bool Wait(CAutoResetEvent&, std::uint32_t) override { return false; }
    } noWait;
    // Set before the player thread starts and removed after it has been joined, so the clock does
    // not change while a frame is being drawn.
    c.SetWaitClock(&noWait);
    qc::test::LogCapture log;
    c.SetCurrentTime(10, false);
    pixel::CBufferedImage frame;
    ASSERT_TRUE(frame.Create(64, 48, 32, true));
    std::thread player([&] { c.PrepareObjects(&frame, 1.0, 0, true, false, false, true, true); });
    // From here on the player is held in the first stage of the red object, with the blue one
    // still to be finished.
    entered.get_future().wait();
    pixel::CBufferedImage paint;
    paint.CreateDIB(640, 480, 32);
    paint.SetOrigin(0, 0);
    // The paint uses another scale and another image than the player's frame, so results mixed up
    // between the two would show in the pixels.
    editor.SetZoom(2.0);
    editor.DrawBackground(paint, RECT{0, 0, 640, 480});
    go.set_value();
    // The pixels and the log are read after the join, when the player no longer writes to them.
    player.join();
    c.SetWaitClock(nullptr);
    const auto at = [&](int x, int y) {
        return reinterpret_cast<std::uint32_t*>(frame.GetBits())[y * frame.Stride() / 4 + x];
    };
    // Red covers x from 0 to 32 and blue from 32 to 64, so (8, 8) and (48, 8) test one object
    // each.
    EXPECT_EQ(at(8, 8), 0xFFFF0000u);
    EXPECT_EQ(at(48, 8), 0xFF0000FFu);
    // The message is evaluated just when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
    editor.SetZoom(1.0);
}

TEST_F(CanvasFixture, ViewLaysOutBarsButtonAndCanvasAndTogglesTheScrollMode) {
    // The setting is shared, so the starting mode is fixed here before the view reads it.
    settings::GetAppParams().EditorScrollMode = 0;
    CEditorView view;
    ASSERT_TRUE(view.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 500, 400}, &parent, 7, &c));
    int b = GetSystemMetrics(SM_CXVSCROLL);
    // Rounds an odd width up to an even one: 17 becomes 18, while 16 stays 16. The view is
    // expected to use the same rounded size for both bars and the button.
    b += b % 2;
    RECT canvas{}, button{}, vert{}, horz{};
    view.GetEditor().GetClientRect(&canvas);
    view.GetScrollModeButton().GetWindowRect(&button);
    view.GetVertBar()->GetWindowRect(&vert);
    view.GetHorzBar()->GetWindowRect(&horz);
    // The canvas gives up one bar width on the right and one at the bottom, and the button fills
    // the square of side b where the two bars meet.
    EXPECT_EQ(canvas.right, 500 - b);
    EXPECT_EQ(canvas.bottom, 400 - b);
    EXPECT_EQ(button.right - button.left, b);
    EXPECT_EQ(vert.bottom - vert.top, 400 - b);
    EXPECT_EQ(horz.right - horz.left, 500 - b);
    EXPECT_EQ(view.GetScrollModeButton().GetIconName(), "DYNAMICSCROLLON");
    // The canvas's ranges show in the view's bars; twice toggled they come back.
    view.GetEditor().SetZoom(4.0);
    SCROLLINFO before{};
    view.GetHorzBar()->GetScrollInfo(&before);
    EXPECT_GT(before.nMax, 0);
    view.OnToggleScrollMode();
    EXPECT_EQ(settings::GetAppParams().EditorScrollMode, 1);
    EXPECT_EQ(view.GetScrollModeButton().GetIconName(), "DYNAMICSCROLLOFF");
    // The first toggle calls the handler directly and the second goes through a click on the
    // button, which also proves that the button is connected to it.
    h.Click(view.GetScrollModeButton().m_hWnd, {2, 2});
    EXPECT_EQ(settings::GetAppParams().EditorScrollMode, 0);
    EXPECT_EQ(view.GetScrollModeButton().GetIconName(), "DYNAMICSCROLLON");
    SCROLLINFO after{};
    view.GetHorzBar()->GetScrollInfo(&after);
    EXPECT_EQ(after.nMin, before.nMin);
    EXPECT_EQ(after.nMax, before.nMax);
    EXPECT_EQ(after.nPage, before.nPage);
    // Focus on the view clears the timeline's flags and goes on to the canvas.
    view.GetEditor().SetEditorContext(&ctx);
    ctx.TimelineHasFocus = 1;
    // The view does not keep the focus: it passes it on, so the focused window is the canvas
    // inside it.
    view.SetFocus();
    EXPECT_EQ(ctx.TimelineHasFocus, 0);
    EXPECT_EQ(GetFocus(), view.GetEditor().m_hWnd);
    // The context was last given to the view's canvas, which ends with this test, so it is handed
    // back to the fixture's own canvas.
    editor.SetEditorContext(&ctx);
}

} // namespace
} // namespace qc::ui
