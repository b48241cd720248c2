// The scene canvas window on a real objects container: the start-up rule, alignment and sizing,
// the clipboard and deletion forms, layer order, select all, mouse notifications, the layout
// timer, the context menu, posted object actions and drawing the frame.
#include "ui/canvas/Editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/appbase/AppStarted.h"
#include "model/container/ContainerTestSupport.h"
#include "model/entities/DiagramClipboardHandler.h"
#include "model/objectbase/LayerObject.h"
#include "objects/shapes/FreeShapeObject.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/commands/CommandIds.h"

namespace qc::ui {
namespace {

using namespace wk;
using namespace qc::objtest;
using namespace qc::containertest;

// An object of a given class.
class ClassObject : public CBaseObject {
public:
    // Only the class id is set, which is enough for code that asks IsClassId; no real text or
    // subtitle object is needed.
    explicit ClassObject(int classId) { SetClassId(classId); }
};

// The editor's operations as the canvas calls them.
struct RecordingOps : editor::IEditorOperations {
    // Each call is logged as text in the order it came. Comparing the whole list therefore also
    // catches extra, missing or swapped calls.
    std::vector<std::string> calls;
    // The flag prints as 0 or 1, so "move 1 2" stands for canvasOnly true and mode 2.
    void MoveSelectedObjects(bool canvasOnly, int mode) override {
        calls.push_back("move " + std::to_string(canvasOnly) + " " + std::to_string(mode));
    }
    void MoveSelectedLayersUp() override { calls.push_back("layers up"); }
    void SetZoomPercent(int percent) override {
        calls.push_back("zoom " + std::to_string(percent));
    }
    void ShowFileWizard(CBaseObject*) override { calls.push_back("wizard"); }
    // The three flags are written as digits without spaces: true, false, true gives "split 101".
    void ApplyCutAndSplit(CBaseObject*, bool a, bool b, bool c) override {
        calls.push_back("split " + std::to_string(a) + std::to_string(b) + std::to_string(c));
    }
    void OnObjectCommand(unsigned id) override { calls.push_back("effect " + std::to_string(id)); }
};

// The timeline: selected blocks and layer rows.
struct FakeTimeline : editor::IEditorWindow, editor::IEditorTimeline {
    std::vector<CBaseObject*> blocks;
    std::vector<CLayerObject*> layers;
    std::vector<std::string> calls;
    void CollectSelection(std::vector<CBaseObject*>& out, bool) override {
        out.insert(out.end(), blocks.begin(), blocks.end());
    }
    // The output list may be null; the caller then gets just the count.
    int GetSelectedLayers(std::vector<CLayerObject*>* out) override {
        if (out)
            *out = layers;
        return int(layers.size());
    }
    bool ForgetTrackBlock(CBaseObject*) override {
        calls.push_back("forget");
        return true;
    }
    void RebuildReport() override { calls.push_back("rebuild"); }
};

// The canvas with the text engine and the shape operations watched.
class TestEditor : public CEditor {
public:
    std::vector<std::string> calls;
    // Stands in for the text engine's state: while it is set, rich text objects count as being
    // edited and objects of other classes do not.
    bool editing = false;
    bool IsInTextEditing(const CBaseObject* o) const override {
        return editing && o->IsClassId(kClassRichText);
    }
    void TextCopy(CBaseObject*) override { calls.push_back("text copy"); }
    void TextDelete(CBaseObject*) override { calls.push_back("text delete"); }
    void TextRelayout(CBaseObject*, int option) override {
        calls.push_back("relayout " + std::to_string(option));
    }
    void RebuildShape(CBaseObject*, bool notify) override {
        calls.push_back("rebuild " + std::to_string(notify));
    }
    void MirrorMovePointHandle(CBaseObject*, int handle) override {
        calls.push_back("mirror " + std::to_string(handle));
    }
    void ResetMovePointHandles(CBaseObject*) override { calls.push_back("reset handles"); }
    // The object id reported as the selected point of whatever shape is asked about; it stays -1
    // unless a test sets it.
    int selectedPoint = -1;
    int GetShapeSelectedPointId(const CBaseObject*) const override { return selectedPoint; }
    using CEditor::m_PointTarget;
};

// A player inside the canvas.
struct FakePlayer : ICanvasPlayer {
    bool playing = true;
    std::vector<std::string> layouts;
    bool IsPlaying() const override { return playing; }
    bool HasFileEmulator() const override { return true; }
    // Logged as width x height + x + y @ zoom, so a test can cut out the size up to the first plus
    // sign. The last argument is not recorded.
    void SetFormat(int w, int h, int x, int y, double zoom, std::uint32_t) override {
        layouts.push_back(std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x) +
                          "+" + std::to_string(y) + "@" + std::to_string(zoom));
    }
    void SetScrollX(int) override {}
    void SetScrollY(int) override {}
};

// Members are destroyed bottom up, so the windows go before the harness, and the editor goes
// before the container and the scene it works on.
struct SceneEditorFixture : ::testing::Test {
    Settings settings;
    CTestScene scene;
    CObjectsContainer c{&scene};
    Recorder rec;
    wk::test::Harness h;
    Wnd parent;
    TestEditor editor;
    editor::CEditorContext ctx;
    RecordingOps ops;
    FakeTimeline timeline;

    void SetUp() override {
        RegisterTestObjectClasses();
        c.SetEventor(&rec);
        c.SetNotify(true);
        // The alignment tests take their expected scene edges and centres from this size.
        c.SetVirtualSize({1920, 1080});
        c.SetUndoLimit(-1);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 900},
                                    nullptr, 0));
        // The cursors are made before the canvas window, and TearDown frees them after that window
        // is destroyed.
        CreateCursorSet();
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 800, 600}, &parent, &c));
        editor.SetEditorContext(&ctx);
        ctx.Operations = &ops;
        settings::GetAppParams().AlignMode = 0;
        // This flag is global, and the editor's commands do nothing until it is set. Tests of the
        // state before start-up switch it off again themselves.
        appbase::SetAppStarted(true);
    }
    // The start-up flag and AlignMode outlive the fixture, so they are put back here; otherwise
    // the next test would start with this one's values.
    void TearDown() override {
        appbase::SetAppStarted(false);
        settings::GetAppParams().AlignMode = 0;
        editor.DestroyWindow();
        DestroyCursorSet();
    }
    // The hold takes over the creation reference and drops it on return. From then on the
    // container keeps the object alive, so the returned pointer is good only until the object is
    // removed.
    CBaseObject* Add(CRectD r, std::uint64_t kinds = kObjCanvas | kObjDrawable) {
        CBaseObject* o = MakeDrawable(-1, 0, 100);
        o->AddKindFlags(kinds);
        ObjectRef hold = ObjectRef::Attach(o);
        EXPECT_TRUE(c.Add(o));
        o->SetRect(r.left, r.top, r.right, r.bottom);
        return o;
    }
    // Replaces the selection and adds the objects one by one in the order given. The order
    // matters: with two objects selected, alignment takes the first as the reference.
    void Select(std::initializer_list<CBaseObject*> list) {
        c.UnselectAll();
        for (CBaseObject* o : list)
            c.Select(o, 1);
    }
    static std::vector<double> R(const CBaseObject* o) {
        const CRectD r = o->GetRectF();
        return {r.left, r.top, r.right, r.bottom};
    }
    // The caption of the newest undo step, or an empty string when there is none, so a missing
    // step shows up as a plain mismatch.
    std::string TopUndo() const {
        return c.GetUndoStack().empty() ? "" : c.GetUndoStack().back()->m_Text;
    }
};

// After an object is drawn, the last selection notice comes with it selected in the container,
// so the properties window that follows the notices shows the new object.
TEST_F(SceneEditorFixture, TheLastSelectionNoticeOfADrawingHasTheNewObjectSelected) {
    // Notes how many objects are selected at the moment of each selection notice. Asking after the
    // drawing would not show a notice sent too early.
    struct Selections : CObjectsContainerEventor {
        CObjectsContainer* container = nullptr;
        std::vector<int> counts;
        void OnContainerEventEx(int code, CBaseObject*, const std::vector<CBaseObject*>*,
                                std::intptr_t) override {
            if (code == kEventSelection)
                counts.push_back(container->GetSelectedCount());
        }
    } notices;
    notices.container = &c;
    c.SetEventor(&notices);
    CBaseObject* prototype = MakeDrawable(-1, 0, 100);
    prototype->AddKindFlags(kObjCanvas | kObjDrawable);
    editor.StartDrawingObject(prototype, 1);
    // The test gives up its own reference before the drag, so the drawing cannot lean on it.
    prototype->Release();
    h.Drag(editor, POINT{100, 100}, POINT{300, 200});
    ASSERT_EQ(c.GetSize(), 1);
    ASSERT_FALSE(notices.counts.empty());
    // Earlier notices may carry other counts; the last one decides what a listener is left
    // showing.
    EXPECT_EQ(notices.counts.back(), 1);
    // The listener is a local object, so the container must be turned back to the recorder before
    // it goes out of scope.
    c.SetEventor(&rec);
}

// A paste makes the copies the selection and says so: the properties window, which follows the
// selection notices, showed nothing for a pasted clip.
TEST_F(SceneEditorFixture, APasteEndsWithASelectionNoticeOfTheCopies) {
    CDiagramClipboardHandler clipboard;
    // The handler keeps the copy to itself, so the result does not depend on what the desktop
    // clipboard holds.
    clipboard.SetUseSystemClipboard(false);
    clipboard.SetSelectPasted(true);
    c.SetClipboardHandler(&clipboard);
    struct Selections : CObjectsContainerEventor {
        CObjectsContainer* container = nullptr;
        std::vector<int> counts;
        void OnContainerEventEx(int code, CBaseObject*, const std::vector<CBaseObject*>*,
                                std::intptr_t) override {
            if (code == kEventSelection)
                counts.push_back(container->GetSelectedCount());
        }
    } notices;
    notices.container = &c;
    CBaseObject* a = Add({100, 100, 200, 200});
    Select({a});
    editor.Copy(true);
    // The listener is put in after the selection and the copy, so the counts come from the paste
    // alone.
    c.SetEventor(&notices);
    editor.Paste(true);
    // Both locals are unhooked before the assertions, because a failing ASSERT leaves the function
    // at once and would leave the container with dangling pointers.
    c.SetEventor(&rec);
    c.SetClipboardHandler(nullptr);
    ASSERT_EQ(c.GetSize(), 2);
    ASSERT_FALSE(notices.counts.empty());
    // One, not two: the original has to lose its selection when the copy gets it.
    EXPECT_EQ(notices.counts.back(), 1) << "the copy, selected";
    EXPECT_FALSE(a->IsSelected());
}

TEST_F(SceneEditorFixture, BeforeStartUpSelectAllThenLeftAlignChangeNothing) {
    // Switched off before the objects are added, so everything in this test happens in the state
    // before start-up.
    appbase::SetAppStarted(false);
    CBaseObject* a = Add({100, 100, 200, 200});
    CBaseObject* b = Add({300, 300, 350, 350});
    editor.SelectAll(true);
    // Had the two commands run, the second object would have moved from left edge 300 to 100.
    editor.AlignLeft(true);
    EXPECT_EQ(R(a), (std::vector<double>{100, 100, 200, 200}));
    EXPECT_EQ(R(b), (std::vector<double>{300, 300, 350, 350}));
    CEditor::ObjectList list;
    // The selection itself is reported as empty in this state, which is why commands built on it
    // find nothing to work on.
    EXPECT_EQ(editor.CollectSelection(list, true), 0);
    // Adding objects through the container leaves no undo step, so a step found here could only
    // come from the commands.
    EXPECT_FALSE(c.CanUndo());
}

// The first object is 100 x 100 at (100, 100), the second 50 x 50 at (300, 300), in a scene of
// 1920 x 1080. With AlignMode 0 and two objects selected, the first is the reference. With one
// object, or with AlignMode 1, the scene is.
TEST_F(SceneEditorFixture, AlignmentAndSameSizeTable) {
    struct Case {
        const char* what;
        int align; // AlignMode
        int count; // objects selected
        // A pointer to the member function, so that one loop can run all the commands; they share
        // the signature taking one bool.
        void (CEditor::*op)(bool);
        // Expected left, top, right and bottom. Bottom with one object: 1080 - 100 gives top 980.
        // Horizontal centre: (1920 - 100) / 2 gives left 910. Vertical centre in align mode: both
        // objects centre on 540, giving 490 to 590 and 515 to 565. Same size: the second grows to
        // 100 x 100 and keeps its top left corner.
        std::vector<double> first, second;
        const char* caption;
    } cases[] = {
        // Two selected: the second goes to the first's left edge, the first stays.
        {"left, two",
         0,
         2,
         &CEditor::AlignLeft,
         {100, 100, 200, 200},
         {100, 300, 150, 350},
         "Undo left align"},
        // One selected at scene level: the scene's left edge.
        {"left, one",
         0,
         1,
         &CEditor::AlignLeft,
         {0, 100, 100, 200},
         {300, 300, 350, 350},
         "Undo left align"},
        {"right, two",
         0,
         2,
         &CEditor::AlignRight,
         {100, 100, 200, 200},
         {150, 300, 200, 350},
         "Undo right align"},
        {"bottom, one",
         0,
         1,
         &CEditor::AlignBottom,
         {100, 980, 200, 1080},
         {300, 300, 350, 350},
         "Undo bottom align"},
        {"h centre, one",
         0,
         1,
         &CEditor::AlignHorizontalCenter,
         {910, 100, 1010, 200},
         {300, 300, 350, 350},
         "Undo Halign"},
        {"v centre, two, align mode",
         1,
         2,
         &CEditor::AlignVerticalCenter,
         {100, 490, 200, 590},
         {300, 515, 350, 565},
         "Undo Valign"},
        {"same size",
         0,
         2,
         &CEditor::MakeSameSize,
         {100, 100, 200, 200},
         {300, 300, 400, 400},
         "Undo make same size"},
        {"same size and position, align mode",
         1,
         1,
         &CEditor::MakeSameSizeAndPosition,
         {0, 0, 1920, 1080},
         {300, 300, 350, 350},
         "Undo make same size and position"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each row starts with an empty scene. The undo stack is cleared after the removal, so the
        // caption read below belongs to this row's command.
        c.RemoveAll();
        c.ClearUndo();
        settings::GetAppParams().AlignMode = k.align;
        CBaseObject* a = Add({100, 100, 200, 200});
        CBaseObject* b = Add({300, 300, 350, 350});
        if (k.count == 2)
            Select({a, b});
        else
            Select({a});
        // Drops the events of adding and selecting, so the count below covers the command alone.
        rec.events.clear();
        (editor.*k.op)(true);
        EXPECT_EQ(R(a), k.first);
        EXPECT_EQ(R(b), k.second);
        EXPECT_EQ(TopUndo(), k.caption);
        // One event for the whole command, also when two objects are selected.
        EXPECT_EQ(rec.Count(12), 1);
    }
}

TEST_F(SceneEditorFixture, FrozenObjectsAndPlainEffectsStayButAreListed) {
    CBaseObject* a = Add({100, 100, 200, 200});
    CBaseObject* frozen = Add({300, 300, 350, 350});
    frozen->SetPositionFrozen(1);
    CBaseObject* effect = MakeVideoEffect(1040);
    effect->AddKindFlags(kObjCanvas);
    effect->SetStartAndDuration(0, 100);
    {
        // The block ends the creation reference as soon as the effect is attached; afterwards its
        // new owner keeps it alive.
        ObjectRef hold = ObjectRef::Attach(effect);
        c.AttachEffect(a, effect, -1);
    }
    // Taken after attaching and before the command, so only a move made by the alignment would
    // show.
    const std::vector<double> effectBefore = R(effect);
    // Attached the same way as the plain effect, yet this kind does take part in alignment; the
    // pair shows that being an attached child is not what holds the plain effect back.
    CBaseObject* point = new CTestMovePoint();
    point->AddKindFlags(kObjCanvas);
    point->SetStartAndDuration(0, 100);
    {
        ObjectRef hold = ObjectRef::Attach(point);
        c.AttachEffect(a, point, -1);
    }
    ASSERT_EQ(point->GetParentObject(), a);
    // The rectangle is set after attaching, well away from the parent, so a move to the parent's
    // left edge cannot be mistaken for the starting place.
    point->SetRect(500, 500, 510, 510);
    // The object at left edge 100 comes first and is the reference for the other three.
    Select({a, frozen, effect, point});
    editor.AlignLeft(true);
    EXPECT_EQ(R(frozen), (std::vector<double>{300, 300, 350, 350}));
    EXPECT_EQ(R(effect), effectBefore);
    // Left goes from 500 to 100 while top stays at 500: a left alignment changes only the
    // horizontal place. The tolerance allows for floating point rounding.
    EXPECT_NEAR(R(point)[0], 100, 1e-6);
    EXPECT_NEAR(R(point)[1], 500, 1e-6);
    EXPECT_EQ(TopUndo(), "Undo left align");
}

TEST_F(SceneEditorFixture, CutInTextEditingCutsCharactersAndWithTwoObjectsTheObjects) {
    auto* text = new ClassObject(kClassRichText);
    text->SetStartAndDuration(0, 100);
    text->AddKindFlags(kObjCanvas);
    {
        ObjectRef hold = ObjectRef::Attach(text);
        c.Add(text);
    }
    CBaseObject* other = Add({0, 0, 10, 10});
    editor.editing = true;
    Select({text});
    // Sent as Ctrl+X to the window, so the keyboard route to the command is covered too; the
    // second half calls Cut directly.
    h.Key('X', {VK_CONTROL}, editor.m_hWnd);
    // The order counts: the characters have to be copied before they are deleted, and the text is
    // laid out again last.
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"text copy", "text delete", "relayout 0"}));
    // Both objects survive and the container gets no undo step, since only characters were cut.
    EXPECT_EQ(c.GetSize(), 2);
    EXPECT_FALSE(c.CanUndo());
    editor.calls.clear();
    // Text editing is still on here. The second selected object alone turns the command from
    // characters to whole objects.
    Select({text, other});
    editor.Cut(true);
    EXPECT_TRUE(editor.calls.empty());
    EXPECT_EQ(c.GetSize(), 0);
    EXPECT_EQ(TopUndo(), "Undo cut");
}

TEST_F(SceneEditorFixture, DeletingAFreeShapeWithASelectedPointDeletesThePoint) {
    auto* shape = new CTestFreeShape();
    shape->SetStartAndDuration(0, 100);
    auto* point = CreateObjectByClassID(kClassControlPoint);
    point->SetStartAndDuration(0, 100);
    shape->AddChild(point);
    // The shape holds its own reference after AddChild, so the one from creation is given back;
    // the pointer stays usable while the point is a child.
    point->Release();
    {
        ObjectRef hold = ObjectRef::Attach(shape);
        c.Add(shape);
    }
    // The shape code is not asked for a real selection: the editor simply reports this child's id
    // as the selected point.
    editor.selectedPoint = point->GetObjectId();
    Select({shape});
    editor.DeleteSelected(true);
    EXPECT_EQ(TopUndo(), "Undo delete custom point");
    EXPECT_TRUE(shape->GetChildren().GetObjects().empty());
    // The shape stays in the container as the same object, with only its child gone.
    EXPECT_EQ(c.GetObjectByID(shape->GetObjectId()), shape);
    // The outline is rebuilt once, with the notify flag set, because it lost a point.
    EXPECT_EQ(editor.calls, std::vector<std::string>{"rebuild 1"});
}

TEST_F(SceneEditorFixture, AClickInInsertModePutsAPointIntoTheSegmentUnderIt) {
    auto* shape = new CFreeShapeObject;
    shape->SetStartAndDuration(0, 100);
    std::vector<int> ids;
    // The corners of a triangle, added in path order; the child order is what the insertion has to
    // respect.
    for (const CPointD p : {CPointD{100, 100}, CPointD{300, 100}, CPointD{200, 250}}) {
        auto* point = dynamic_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
        ASSERT_TRUE(point);
        point->SetStartAndDuration(0, 100);
        // The qualified call runs CDiagramEntity's own version without virtual dispatch. A point
        // is a rectangle of zero size.
        point->CDiagramEntity::SetRect(p.x, p.y, p.x, p.y);
        // Only the first corner is marked as the start. The test for an empty child list works
        // because it comes before AddChild.
        point->m_TrackStartPoint = shape->GetChildren().GetObjects().empty() ? 1 : 0;
        shape->AddChild(point);
        point->Release();
    }
    {
        ObjectRef hold = ObjectRef::Attach(shape);
        ASSERT_TRUE(c.Add(shape));
    }
    shape->CDiagramEntity::SetRect(100, 100, 300, 250);
    // Ids rather than pointers are kept in child order, to check later where the old points ended
    // up.
    for (CBaseObject* o : shape->GetChildren().GetObjects())
        ids.push_back(o->GetObjectId());
    Select({shape});
    const POINT off = editor.GetScrollOffset();
    // Turns canvas coordinates into client ones by taking off the scroll offset, because mouse
    // positions are relative to the window.
    const auto client = [&](double x, double y) { return POINT{LONG(x) - off.x, LONG(y) - off.y}; };
    // The path drawn over the canvas (canvas pixels at zoom 1).
    shape->SetServicePath({{100, 100}, {300, 100}, {200, 250}, {100, 100}});
    // The path is in canvas pixels, so the coordinates used below hit the edges only at zoom 1.
    ASSERT_EQ(editor.GetZoom(), 1.0);
    // Normal mode and a click away from the path insert nothing.
    EXPECT_FALSE(editor.InsertShapePoint(client(200, 100)));
    editor.SetEditorMode(CDiagramEditor::EditorInsert);
    // Now the mode is right but (200, 160) is inside the triangle, about 50 pixels from the
    // nearest edge.
    EXPECT_FALSE(editor.InsertShapePoint(client(200, 160)));
    const std::size_t undo = c.GetUndoStack().size();
    // On the bottom-right edge: the new point goes between the second and the third.
    h.Press(editor, client(250, 176));
    h.Release(editor, client(250, 176));
    const auto& children = shape->GetChildren().GetObjects();
    // The new point takes index 2 and pushes the old third corner to index 3; the first two keep
    // their places.
    ASSERT_EQ(children.size(), 4u);
    EXPECT_EQ(children[0]->GetObjectId(), ids[0]);
    EXPECT_EQ(children[1]->GetObjectId(), ids[1]);
    EXPECT_EQ(children[3]->GetObjectId(), ids[2]);
    EXPECT_TRUE(children[2]->IsClassId(kClassControlPoint));
    EXPECT_NEAR(children[2]->GetRectF().left, 250, 1);
    // Press and release together make one undo step.
    EXPECT_EQ(c.GetUndoStack().size(), undo + 1);
    EXPECT_EQ(TopUndo(), "Undo add point");
    // Undo takes the shape back to its three points.
    const int shapeId = shape->GetObjectId();
    editor.Undo();
    // Looked up again by id, because undo may bring the shape back as another object and the old
    // pointer must not be used.
    CBaseObject* restored = c.GetObjectByID(shapeId);
    ASSERT_TRUE(restored);
    EXPECT_EQ(restored->GetChildren().GetObjects().size(), 3u);
}

TEST_F(SceneEditorFixture, DeletingAMixedObjectClearsTheNeighboursMix) {
    CBaseObject* left = Add({0, 0, 10, 10});
    CBaseObject* mixed = Add({0, 0, 10, 10});
    CBaseObject* later = Add({0, 0, 10, 10});
    left->SetStartAndDuration(0, 100);
    // The first clip runs from 0 to 100 and this one from 75 to 175. The 25 they share is the
    // right mix of the first and the left mix of the second.
    mixed->SetStartAndDuration(75, 100);
    // Starts at 300, long after the mixed clip ends at 175, so it is on the layer without being
    // part of a mix.
    later->SetStartAndDuration(300, 50);
    left->SetMix(0, 25);
    mixed->SetMix(25, 0);
    later->SetMix(0, 0);
    CLayerObject* layer = c.GetLayerOfObject(mixed);
    ASSERT_NE(layer, nullptr);
    // The clips are put on the mixed one's layer by hand, since a mix is between clips of the same
    // layer.
    layer->GetObjectIds().push_back(left->GetObjectId());
    layer->GetObjectIds().push_back(later->GetObjectId());
    // Kept because the object may be freed by the deletion; afterwards only its id may be used.
    const int mixedId = mixed->GetObjectId();
    Select({mixed});
    editor.DeleteSelected(true);
    // The mix of 25 has lost its partner, so the clip that stays must not go on blending into
    // nothing.
    EXPECT_EQ(left->GetRightMix(), 0);
    EXPECT_EQ(c.GetObjectByID(mixedId), nullptr);
    EXPECT_EQ(TopUndo(), "Undo delete selected");
}

TEST_F(SceneEditorFixture, DeleteRemovesObjectsFromTheCanvasAndLayersFromTheTimeline) {
    ctx.TimeLineManager = &timeline;
    CBaseObject* a = Add({0, 0, 10, 10});
    const int id = a->GetObjectId();
    CLayerObject* layer = c.GetLayerOfObject(a);
    ASSERT_NE(layer, nullptr);
    // A layer is selected in the timeline as well, so the command has a real choice between the
    // two selections.
    timeline.layers = {layer};
    // The timeline's click set the flags; a press on the canvas clears them.
    ctx.TimelineHasFocus = ctx.TimelineLayerRows = ctx.DeleteTimelineLayers = 1;
    Select({a});
    // The place is far from the object, which covers 0 to 10. The press is there for its effect on
    // the flags.
    h.Press(editor.m_hWnd, {700, 500}, WM_RBUTTONDOWN);
    h.Release(editor.m_hWnd, {700, 500}, WM_RBUTTONUP);
    EXPECT_EQ(ctx.DeleteTimelineLayers, 0);
    // Selected again because the press on an empty place may have dropped the selection.
    Select({a});
    editor.DeleteSelected(true);
    EXPECT_EQ(c.GetObjectByID(id), nullptr);
    EXPECT_TRUE(timeline.calls.empty());
    // From the timeline (flags set): the selected layers go.
    CBaseObject* b = Add({0, 0, 10, 10});
    const int bid = b->GetObjectId();
    timeline.layers = {c.GetLayerOfObject(b)};
    // The new object is not selected on the canvas, so it can only disappear together with its
    // layer.
    ctx.DeleteTimelineLayers = 1;
    rec.events.clear();
    editor.DeleteSelected(false);
    EXPECT_EQ(c.GetObjectByID(bid), nullptr);
    EXPECT_GE(rec.Count(2), 1);
}

TEST_F(SceneEditorFixture, LayerOrderModes) {
    ctx.TimeLineManager = &timeline;
    CBaseObject* a = Add({0, 0, 10, 10});
    Select({a});
    settings::GetAppParams().TimelineLayerOrder = 0;
    // Without timeline focus the move is asked for the canvas only, in mode 1.
    editor.Up(true);
    ctx.TimelineHasFocus = 1;
    // With timeline focus and layer order 0, Up asks for mode 0 and Front for mode 2, both with
    // the canvas flag off.
    editor.Up(false);
    editor.Front(false);
    settings::GetAppParams().TimelineLayerOrder = 1;
    // The same command under layer order 1 changes from mode 2 to mode 3.
    editor.Front(false);
    // Once layer rows are flagged, Up moves the selected layers instead of the selected objects.
    ctx.TimelineLayerRows = 1;
    editor.Up(false);
    EXPECT_EQ(ops.calls, (std::vector<std::string>{"move 1 1", "move 0 0", "move 0 2", "move 0 3",
                                                   "layers up"}));
}

TEST_F(SceneEditorFixture, SelectAllInsideAnOpenedGroupSelectsItsChildrenWithOneNotification) {
    auto* group = new CTestSprite();
    group->SetStartAndDuration(0, 100);
    CBaseObject* one = MakeDrawable(-1, 0, 50);
    CBaseObject* two = MakeDrawable(-1, 0, 50);
    group->AddChild(one);
    group->AddChild(two);
    // The group holds its own references to its children, so the ones from creation are given
    // back.
    one->Release();
    two->Release();
    {
        ObjectRef hold = ObjectRef::Attach(group);
        c.Add(group);
    }
    CBaseObject* outside = Add({0, 0, 10, 10});
    // Makes the group the active object. Select all then works on its children, and neither the
    // group nor the object beside it is taken.
    c.SetActiveObject(group, false, false);
    rec.events.clear();
    editor.SelectAll(true);
    EXPECT_TRUE(one->IsSelected());
    EXPECT_TRUE(two->IsSelected());
    EXPECT_FALSE(outside->IsSelected());
    EXPECT_FALSE(group->IsSelected());
    // One event for the whole command, although two children were selected.
    EXPECT_EQ(rec.Count(3), 1);
    EXPECT_EQ(rec.Count(17), 1);
}

TEST_F(SceneEditorFixture, MouseNotificationsAndTheZoomPercent) {
    Add({0, 0, 10, 10});
    rec.events.clear();
    ctx.TimelineHasFocus = 1;
    // The position is inside the 800 x 600 window but away from the object, so the notices do not
    // depend on hitting one.
    h.DoubleClick(editor.m_hWnd, {700, 550});
    EXPECT_EQ(ctx.TimelineHasFocus, 0);
    EXPECT_EQ(rec.Count(10), 1);
    EXPECT_GE(rec.CountWith(11, 2), 1);
    // In movement-map editing a double click sends nothing.
    c.SetTrackingMode(1);
    // Cleared so that the double click above cannot satisfy or spoil the count below.
    rec.events.clear();
    h.DoubleClick(editor.m_hWnd, {700, 550});
    EXPECT_EQ(rec.Count(10), 0);
    c.SetTrackingMode(0);
    editor.SetZoom(0.5);
    // The factor is passed on as a percentage, 0.5 becoming 50. Only the last call is checked, as
    // earlier ones do not matter here.
    EXPECT_EQ(ops.calls.back(), "zoom 50");
}

TEST_F(SceneEditorFixture, ResizeBurstLaysThePlayerSurfaceOutOnce) {
    FakePlayer player;
    editor.SetPlayer(&player);
    // Five sizes, 20 ms apart. By the end of the loop 100 ms have passed since the first, so a
    // timer that was not started again by each resize would already have fired.
    for (int i = 0; i < 5; ++i) {
        editor.MoveWindow(0, 0, 700 + i, 500);
        h.Advance(20);
    }
    EXPECT_TRUE(player.layouts.empty());
    // 20 ms have passed since the last resize; 79 more make 99, one short of the delay of 100 ms,
    // and the next single step reaches it.
    h.Advance(79);
    EXPECT_TRUE(player.layouts.empty());
    h.Advance(1);
    ASSERT_EQ(player.layouts.size(), 1u);
    const SIZE client = editor.GetClientSize();
    // Compares only the part before the first plus sign, the size; offset and zoom are left out.
    EXPECT_EQ(player.layouts[0].substr(0, player.layouts[0].find('+')),
              std::to_string(client.cx) + "x" + std::to_string(client.cy));
    // A long wait brings no second layout: the timer stops after it has fired.
    h.Advance(500);
    EXPECT_EQ(player.layouts.size(), 1u);
    EXPECT_FALSE(editor.IsLayoutTimerActive());
    // Not playing: no timer.
    player.playing = false;
    editor.MoveWindow(0, 0, 600, 500);
    EXPECT_FALSE(editor.IsLayoutTimerActive());
    // The player is a local object, so the editor must let go of it before the test ends.
    editor.SetPlayer(nullptr);
}

TEST_F(SceneEditorFixture, ContextMenuRows) {
    auto* text = new ClassObject(kClassRichText);
    text->SetStartAndDuration(0, 100);
    auto* subtitle = new ClassObject(kClassSubtitle);
    subtitle->SetStartAndDuration(0, 100);
    for (CBaseObject* o : {text, subtitle}) {
        ObjectRef hold = ObjectRef::Attach(o);
        c.Add(o);
    }
    struct {
        std::vector<CBaseObject*> selected;
        // Expected rows for editing text, converting text and turning a subtitle into text, in
        // that order. Editing needs a single text that is not being edited already; a mixed
        // selection offers both conversions but no editing.
        bool editing, editText, convertText, toText;
    } cases[] = {
        {{text}, false, true, true, false},
        {{text}, true, false, false, false},
        {{subtitle}, false, false, false, true},
        {{text, subtitle}, false, false, true, true},
    };
    for (const auto& k : cases) {
        c.UnselectAll();
        for (CBaseObject* o : k.selected)
            c.Select(o, 1);
        editor.editing = k.editing;
        // Built again for each row, since the offer depends on the selection and on the editing
        // state set just before.
        const CommandRegistry rows = editor.ContextMenuRows();
        const auto offers = [&](UINT id) { return rows.Offers(id, CommandWindow::Canvas); };
        EXPECT_FALSE(offers(22001) || offers(35694));
        EXPECT_TRUE(offers(22062) && offers(22107));
        EXPECT_EQ(offers(24600), k.editText);
        EXPECT_EQ(offers(35704), k.convertText);
        EXPECT_EQ(offers(35697), k.toText);
    }
}

TEST_F(SceneEditorFixture, PostedObjectActionRunsLaterAndNeverOnARemovedObject) {
    ctx.TimeLineManager = &timeline;
    CBaseObject* a = Add({0, 0, 10, 10});
    // The message carries the id and not a pointer, which is what lets a late message find out
    // that its object is gone.
    const int id = a->GetObjectId();
    // Bit 15: once more, a message later.
    editor.PostMessage(WM_OBJECT_ACTION, WPARAM(id), 0x8030);
    // Handles just the first message. It only posts the action again, so the object is still
    // there.
    h.GetApp().PumpOne();
    EXPECT_NE(c.GetObjectByID(id), nullptr);
    // The second round removes the object, and the timeline is told to forget its block.
    h.Pump();
    EXPECT_EQ(c.GetObjectByID(id), nullptr);
    EXPECT_EQ(timeline.calls, std::vector<std::string>{"forget"});
    // An object removed before its message is handled: nothing happens.
    CBaseObject* b = Add({0, 0, 10, 10});
    const int gone = b->GetObjectId();
    // The message is already waiting when the object is removed, so its id matches nothing when it
    // is handled.
    editor.PostMessage(WM_OBJECT_ACTION, WPARAM(gone), 16);
    c.RemoveObjects({b});
    h.Pump();
    // Also shows that the first action did not open the wizard, although its value contains the
    // bit 16 that does so when sent alone.
    EXPECT_TRUE(ops.calls.empty());
    // Unknown bits do nothing; cut and split carries its three bits.
    CBaseObject* d = Add({0, 0, 10, 10});
    editor.PostMessage(WM_OBJECT_ACTION, WPARAM(d->GetObjectId()), 0x200);
    // 0x5 is binary 101: the outer two flags are true and the middle one is false.
    editor.PostMessage(WM_OBJECT_ACTION, WPARAM(d->GetObjectId()), 0x5);
    // 64 on an object that is not a colour twist effect is ignored.
    editor.PostMessage(WM_OBJECT_ACTION, WPARAM(d->GetObjectId()), 64);
    h.Pump();
    // Three messages were handled and only one of them led to a call.
    EXPECT_EQ(ops.calls, std::vector<std::string>{"split 101"});
}

TEST_F(SceneEditorFixture, ObjectsReachTheirCanvasAndItsEditorFrame) {
    CBaseObject* a = Add({0, 0, 10, 10});
    // Before the container knows its canvas the object has no editor.
    EXPECT_EQ(a->GetEditor(), nullptr);
    EXPECT_EQ(a->GetEditorFrame(), nullptr);
    c.SetCanvas(&editor);
    // The casts pick the interface part of each object, so that pointers of the same type are
    // compared.
    EXPECT_EQ(a->GetEditor(), static_cast<IObjectEditor*>(&editor));
    EXPECT_EQ(a->GetEditorFrame(), static_cast<IEditorFrame*>(&ctx));
    // The frame answers for its timeline.
    EXPECT_FALSE(a->GetEditorFrame()->HasTimelineManager());
    // The timeline is set after the frame was first asked, and the answer changes with it: the
    // frame looks it up at each call.
    ctx.TimeLineManager = &timeline;
    EXPECT_TRUE(a->GetEditorFrame()->HasTimelineManager());
    // An action posted through the object's editor runs when the message is handled.
    EXPECT_TRUE(a->GetEditor()->PostObjectAction(a->GetObjectId(), 16));
    EXPECT_TRUE(ops.calls.empty());
    h.Pump();
    EXPECT_EQ(ops.calls, std::vector<std::string>{"wizard"});
    EXPECT_FALSE(a->GetEditor()->PostObjectAction(0, 16)) << "no object id";
    // A free object has neither.
    ObjectRef loose = ObjectRef::Attach(MakeDrawable(-1, 0, 100));
    EXPECT_EQ(loose->GetEditor(), nullptr);
    EXPECT_EQ(loose->GetEditorFrame(), nullptr);
    // The editor is destroyed before the container, so the container must not keep its address.
    c.SetCanvas(nullptr);
}

TEST_F(SceneEditorFixture, CommandsWithoutContextOrContainerDoNothing) {
    // A plain editor with a window but neither container nor context, as it is before its host
    // connects it.
    CEditor bare;
    ASSERT_TRUE(bare.Create(WS_CHILD, RECT{0, 0, 100, 100}, &parent));
    // The commands still report themselves as handled, so they are not passed on to some other
    // window just because there is nothing to act on.
    for (UINT id :
         {ID_LAYOUT_LEFT_ALIGN, ID_STANDARD_CUT, ID_STANDARD_DELETE, ID_STANDARD_SELECTALL,
          ID_LAYOUT_UP, ID_DUPLICATE, ID_LAYOUT_MAKE_SAME_POS_SIZE})
        EXPECT_TRUE(bare.RunCommand(id));
    CmdUIState ui;
    ui.m_nID = ID_DUPLICATE;
    bare.UpdateCommand(&ui, true);
    // The command's button or menu row is disabled in the same state in which running it does
    // nothing.
    EXPECT_FALSE(ui.enabled);
    bare.DestroyWindow();
}

} // namespace
} // namespace qc::ui
