// The canvas window over scene objects: tracking points of a selected object and the guides a
// moving object takes from the others.
#include <gtest/gtest.h>

#include "effects/light/GodRaysEffect.h"
#include "effects/nature/NatureEffects.h"
#include "effects/text/ShiftPositionTextEffect.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/params/ParameterSimple.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/text/TextGridTestRows.h"
#include "platform/window/headless/Harness.h"
#include "ui/canvas/DiagramEditor.h"

namespace qc::ui {
namespace {

using namespace wk;
using namespace qc::objtest;

// An effect that tracks the points of its sub-selection.
class TrackingEffect : public CBaseObject {
public:
    std::vector<std::int32_t> ids;
    // Only the list asked for with kind true carries the ids; the other one is empty. A test binds
    // this effect to a point by putting the point's object id here.
    std::vector<std::int32_t> GetSubSelection(bool kind) const override {
        return kind ? ids : std::vector<std::int32_t>{};
    }
};

// The container with the notifications the canvas sends it recorded.
class NotifyingContainer : public CTestContainer {
public:
    // Codes are kept in order of arrival, so back() is the latest notification. The entity and the
    // extra value that come with a code are dropped.
    std::vector<int> codes;
    void Notify(int code, CDiagramEntity*, std::intptr_t) override { codes.push_back(code); }
};

// The order of the members matters: they are destroyed in reverse, so the editor goes before the
// container it shows and the parent window it sits in, and the harness goes last.
struct ObjectsFixture : ::testing::Test {
    wk::test::Harness h;
    Wnd parent;
    NotifyingContainer container;
    CDiagramEditor editor;

    // A failed ASSERT here keeps the test body from running, so the tests can use the windows
    // without checking them again. TearDown still runs in that case.
    void SetUp() override {
        RegisterTestObjectClasses();
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 900},
                                    nullptr, 0));
        CreateCursorSet();
        // The offset in C() agrees with these sizes: a 400 x 300 page in a 600 x 500 window leaves
        // (600 - 400) / 2 = 100 and (500 - 300) / 2 = 100 on the near sides. If either size
        // changes, C() has to change with it, or the presses in the tests land elsewhere.
        container.SetVirtualSize({400, 300});
        ASSERT_TRUE(
            editor.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 600, 500}, &parent, &container));
    }
    // The window goes first, because the editor picks its cursors from the set that is destroyed
    // after it.
    void TearDown() override {
        editor.DestroyWindow();
        DestroyCursorSet();
    }
    // Lists a top-level object among the window's entities too.
    CBaseObject* Show(CBaseObject* o, CRectD r, bool top = true) {
        // The object is placed and flagged before it is listed anywhere. Pass top = false for an
        // object that already has a parent: it then joins the entity list only and not the
        // top-level objects.
        o->SetRect(r.left, r.top, r.right, r.bottom);
        o->AddKindFlags(1);
        if (top)
            container.AddTop(o);
        // The entity list gets a reference of its own. A caller that passes top = false still
        // holds the one from creation, and either releases it, as AddShapePoint does, or leaves it
        // to an ObjectRef.
        o->AddRef();
        // The qualified name calls the base container's Add directly, so a version of Add in a
        // derived container does not run.
        container.CDiagramEntityContainer::Add(o);
        return o;
    }
    // Canvas (x, y) at zoom 1 is client (x + 100, y + 100).
    static POINT C(double x, double y) { return {LONG(x) + 100, LONG(y) + 100}; }
    // A service point at (50, 50) on a free shape over (0, 0, 200, 200), both listed.
    CServicePoint* AddShapePoint() {
        auto* shape = new CTestFreeShape;
        shape->SetStartAndDuration(0, 100);
        Show(shape, {0, 0, 200, 200});
        // The cast gives null when the factory makes nothing or makes another class. The function
        // then returns null, which is why its callers assert the result before using it.
        auto* point = dynamic_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
        if (!point)
            return nullptr;
        point->SetStartAndDuration(0, 100);
        shape->AddChild(point);
        Show(point, {50, 50, 50, 50}, false);
        // This drops the reference from creation. The pointer returned is not an owning one: the
        // reference that Show took for the entity list keeps the point alive, so callers must not
        // release it.
        point->Release();
        return point;
    }
};

TEST_F(ObjectsFixture, InInsertModeTheCursorShowsWhereAPointGoesIn) {
    auto* shape = new CFreeShapeObject;
    shape->SetStartAndDuration(0, 100);
    Show(shape, {0, 0, 200, 200});
    // The path as drawn over the canvas: along y 100 (canvas pixels).
    shape->SetServicePath({{0, 100}, {200, 100}});
    container.Select(shape, 1);
    const CursorSet* cursors = GetCursorSet();
    // The two cursors must differ, or the comparisons below could not tell a hit from a miss.
    ASSERT_TRUE(cursors && cursors->m_hAddPoint && cursors->m_hAddPoint != cursors->m_hArrow);
    EXPECT_NE(editor.GetCursorForPoint(C(100, 100)), cursors->m_hAddPoint) << "normal mode";
    editor.SetEditorMode(CDiagramEditor::EditorInsert);
    struct Case {
        POINT at;
        bool insert;
    };
    // The path runs from (0, 100) to (200, 100). Beside it, 4 pixels off (y 96 and 104) still
    // counts as on the path and 5 pixels off (y 105) does not. Past its end, 3 pixels (x 203)
    // counts and 5 (x 205) does not.
    for (const Case& c : {Case{C(100, 100), true}, Case{C(100, 104), true}, Case{C(100, 96), true},
                          Case{C(100, 105), false}, Case{C(100, 150), false},
                          Case{C(203, 100), true}, Case{C(205, 100), false}})
        EXPECT_EQ(editor.GetCursorForPoint(c.at),
                  c.insert ? cursors->m_hAddPoint : cursors->m_hArrow)
            << c.at.x << ", " << c.at.y;
    // The editor stays in insert mode here, so the arrow that follows comes from the lost
    // selection alone, at a position that gave the add cursor before.
    container.Select(shape, 0);
    EXPECT_EQ(editor.GetCursorForPoint(C(100, 100)), cursors->m_hArrow) << "not selected";
}

TEST_F(ObjectsFixture, APointOfATurnedShapeIsPickedAndDraggedWhereItIsShown) {
    container.SetUndoLimit(-1);
    auto* shape = new CFreeShapeObject;
    shape->SetStartAndDuration(0, 100);
    shape->SetObjectId(5);
    Show(shape, {0, 0, 200, 200});
    int id = 11;
    for (CPointD p : {CPointD{100, 20}, CPointD{180, 180}, CPointD{20, 180}}) {
        auto* point = new CServicePoint;
        // The base class's SetRect is named explicitly, so no override in CServicePoint runs while
        // the point has no parent yet. The rectangle is empty: a point is a position with equal
        // left and right, top and bottom.
        point->CDiagramEntity::SetRect(p.x, p.y, p.x, p.y);
        point->SetStartAndDuration(0, 100);
        point->SetObjectId(id++);
        // The id was already advanced on the line before, so the test for 12 is true for the point
        // that got id 11. That first point is the start of the track; points 12 and 13 get 0.
        point->m_TrackStartPoint = id == 12 ? 1 : 0;
        shape->AddChild(point);
        point->Release();
    }
    container.Bind(shape);
    shape->SetClipBorders(false);
    shape->GetShapeSettings().ShowRect = 0;
    shape->SetRotateAngle(90);
    container.Select(shape, 1);
    // Gives the place where a point is seen: it takes the stored, unturned position and passes it
    // through the shape's own transform at scale 1, so the result can be compared with the canvas
    // positions used for the mouse.
    const auto shown = [&](int pointId) {
        const CServicePoint* p = shape->FindPoint(pointId);
        std::vector<CPointD> at{{p->GetRight(), p->GetBottom()}};
        shape->TransformPoints(&at, 1.0);
        return at[0];
    };
    // The top point (100, 20) is shown turned about (100, 100) at (180, 100).
    const RECT rect = editor.CanvasRectToClientInt(shape->GetRectF());
    EXPECT_EQ(editor.HitTestEntity(shape, C(180, 100), rect), HitControlPoint);
    // The marker code of a point is 32 plus its object id, here 43. PointOwnerFixture builds its
    // hit code by the same rule.
    EXPECT_EQ(editor.GetEntityMarkerCode(shape, C(180, 100), rect), 32 + 11);

    const int undo = container.GetUndoCount();
    h.Move(editor, C(180, 100));
    h.Press(editor, C(180, 100));
    // The whole drag is (0, 30) on the screen. About an unmoved centre that is (30, 0) in the
    // shape's own axes: (100, 20) becomes (130, 20), an offset of (30, -80) from the centre, which
    // turned by 90 degrees is (80, 30) and so is shown at (180, 130).
    h.Move(editor, C(180, 115));
    h.Move(editor, C(180, 130));
    h.Release(editor, C(180, 130));
    EXPECT_EQ(container.GetUndoCount(), undo + 1) << "one undo step for the drag";
    // The point went down on the screen with the mouse, not along its own unturned axes.
    const CPointD at = shown(11);
    EXPECT_NEAR(at.x, 180, 1.0);
    EXPECT_NEAR(at.y, 130, 1.0);
    // Moving one point may change the shape's rectangle and with it the centre of the turn. The
    // other points must still be seen where they were, so this one is held to a far tighter
    // tolerance than the dragged one.
    EXPECT_NEAR(shown(12).x, 20, 1e-6) << "(180, 180) stays at (20, 180)";
    EXPECT_NEAR(shown(12).y, 180, 1e-6);
}

TEST_F(ObjectsFixture, TrackingPointOfTheSelectedEffectIsHitWithinHalfAMarker) {
    CBaseObject* point = CreateObjectByClassID(kClassTrackingPoint);
    point->SetObjectId(21);
    point->SetStartAndDuration(0, 100);
    // The point is a top-level object but is not put in the window's entity list, so it is reached
    // here through the effect that names its id.
    container.AddTop(point);
    point->SetRect(50, 50, 50, 50);
    auto* effect = new TrackingEffect;
    effect->SetObjectId(22);
    effect->SetStartAndDuration(0, 100);
    effect->AddKindFlags(kObjTracking | kObjEffect);
    effect->ids = {21};
    Show(effect, {0, 0, 100, 100});
    container.Select(effect, 1);
    const RECT rect = editor.CanvasRectToClientInt(effect->GetRectF());
    CDiagramEntity* child = nullptr;
    // (52, 51) is 2 and 1 units away from the point at (50, 50), so the hit goes to the point
    // although the position also lies inside the effect.
    EXPECT_EQ(editor.HitTestEntity(effect, C(52, 51), rect, &child), HitTrackingPoint);
    EXPECT_EQ(child, point);
    // Farther than half a marker: the effect's own code.
    EXPECT_EQ(editor.HitTestEntity(effect, C(70, 70), rect, &child), HitBody);
    // child still held the point from the call before, so a null here shows that a hit test
    // without a tracking point resets it.
    EXPECT_EQ(child, nullptr);
    // A press there drags the tracking point alone.
    h.Move(editor, C(50, 50));
    h.Press(editor, C(50, 50));
    EXPECT_EQ(editor.GetInteractSubMode(), HitTrackingPoint);
    h.Move(editor, C(70, 60));
    h.Release(editor, C(70, 60));
    EXPECT_EQ(point->GetRectF().left, 70);
    EXPECT_EQ(point->GetRectF().top, 60);
    // The effect is the selected object, yet the drag must not carry it along.
    EXPECT_EQ(effect->GetRectF(), (CRectD{0, 0, 100, 100}));
}

// Reads the parameter's value at key 0. The key must name a parameter the object has, since the
// lookup result is used directly.
std::int32_t FirstValue(CBaseObject& o, const char* key) {
    std::int32_t v = 0;
    o.FindParameter(key)->GetKeyValue(0, &v);
    return v;
}

// Writes the value at key 0 and then invalidates the object's cache, so that what is worked out
// from the parameter is not taken from the old value. As with FirstValue, the key has to exist on
// the object.
void SetFirstValue(CBaseObject& o, const char* key, std::int32_t v) {
    o.FindParameter(key)->SetKeyValue(0, v);
    o.InvalidateCache();
}

TEST_F(ObjectsFixture, EffectCentresAreDraggedByTheirHandleInOneUndoStep) {
    // A light's centre (at 80 %, 20 % of its rectangle) and a shifting text's static point (at
    // 50 %, 50 %) over (0, 0)-(200, 100): a press on the point and a drag write the point's two
    // parameters, one undo step for the whole drag; the effect's rectangle stays.
    container.SetUndoLimit(-1);
    struct Case {
        CBaseObject* effect;
        const char *x, *y;
        POINT from;
    };
    auto* rays = new CGLGodraysEffect;
    auto* shift = new CShiftPositionTextEffect;
    // The static point can be grabbed only in this mode; the end of the test switches to another
    // mode and expects the handle to be gone.
    SetFirstValue(*shift, "TextEffectMove_Offset", CShiftPositionTextEffect::kModeStaticPoint);
    // The start positions follow from the default parameters over a 200 x 100 rectangle: 80 % and
    // 20 % give (160, 20), 50 % and 50 % give (100, 50).
    const Case cases[] = {
        {rays, "GLGodray_X", "GLGodray_Y", C(160, 20)},
        {shift, "TextEffectMove_StaticPointX", "TextEffectMove_StaticPointY", C(100, 50)}};
    int id = 40;
    for (const Case& c : cases) {
        c.effect->SetObjectId(++id);
        c.effect->SetStartAndDuration(0, 100);
        Show(c.effect, {0, 0, 200, 100});
        // Both effects lie over the same rectangle, so the one from the round before is unselected
        // first and just the effect under test offers its handle.
        container.UnselectAll();
        container.Select(c.effect, 1);
        const RECT rect = editor.CanvasRectToClientInt(c.effect->GetRectF());
        EXPECT_EQ(editor.HitTestEntity(c.effect, c.from, rect), HitControlPoint) << c.x;
        const int undo = container.GetUndoCount();
        h.Move(editor, c.from);
        h.Press(editor, c.from);
        EXPECT_EQ(editor.GetInteractSubMode(), HitControlPoint) << c.x;
        // A move on the way to the final position: it must not leave an undo step of its own, nor
        // its position in the parameters.
        h.Move(editor, C(90, 60));
        h.Move(editor, C(50, 75));
        h.Release(editor, C(50, 75));
        EXPECT_EQ(container.GetUndoCount(), undo + 1) << c.x;
        // The parameters count hundredths of a percent of the rectangle. The drop at (50, 75) is
        // 50 / 200 = 25 %, stored as 2500, and 75 / 100 = 75 %, stored as 7500.
        EXPECT_EQ(FirstValue(*c.effect, c.x), 2500) << c.x;
        EXPECT_EQ(FirstValue(*c.effect, c.y), 7500) << c.y;
        EXPECT_EQ(c.effect->GetRectF(), (CRectD{0, 0, 200, 100})) << c.x;
    }
    // A hidden centre is not grabbed, nor a shifting text's point outside mode 2.
    rays->FindParameter("GLGodrayShowCenter")->SetChecked(0);
    container.UnselectAll();
    container.Select(rays, 1);
    // The drag left both points at (50, 75), so that is where a handle would be hit if it were
    // still offered. The same position is used for the text effect below.
    EXPECT_NE(editor.HitTestEntity(rays, C(50, 75), editor.CanvasRectToClientInt(rays->GetRectF())),
              HitControlPoint);
    SetFirstValue(*shift, "TextEffectMove_Offset", CShiftPositionTextEffect::kModeEdge);
    container.UnselectAll();
    container.Select(shift, 1);
    EXPECT_NE(
        editor.HitTestEntity(shift, C(50, 75), editor.CanvasRectToClientInt(shift->GetRectF())),
        HitControlPoint);
}

TEST_F(ObjectsFixture, APressOnTheBoundPointOfALightDragsTheTrackingPoint) {
    CBaseObject* point = CreateObjectByClassID(kClassTrackingPoint);
    point->SetObjectId(31);
    point->SetStartAndDuration(0, 100);
    container.AddTop(point);
    point->SetRect(60, 40, 60, 40);
    auto* rays = new CGLGodraysEffect;
    rays->SetObjectId(32);
    rays->SetStartAndDuration(0, 100);
    SetFirstValue(*rays, "GLGodray_Polar", 10);
    // The light is bound by object id, in the same list (kind true) that TrackingEffect fills by
    // hand.
    rays->SetSubSelection({31}, true);
    Show(rays, {0, 0, 200, 100});
    container.Select(rays, 1);
    const RECT rect = editor.CanvasRectToClientInt(rays->GetRectF());
    CDiagramEntity* child = nullptr;
    // (61, 41) is one unit off the tracking point at (60, 40), while the light's own centre at 80
    // % and 20 % would be far away at (160, 20). The hit can therefore come only from the bound
    // point.
    EXPECT_EQ(editor.HitTestEntity(rays, C(61, 41), rect, &child), HitTrackingPoint);
    EXPECT_EQ(child, point);
    h.Move(editor, C(60, 40));
    h.Press(editor, C(60, 40));
    EXPECT_EQ(editor.GetInteractSubMode(), HitTrackingPoint);
    h.Move(editor, C(90, 70));
    h.Release(editor, C(90, 70));
    EXPECT_EQ(point->GetRectF().left, 90);
    EXPECT_EQ(point->GetRectF().top, 70);
    EXPECT_EQ(rays->GetSubSelection(true), (std::vector<std::int32_t>{31})) << "still bound";
    // 8000 is the 80 % the light started with: the drag wrote to the tracking point and not to the
    // light's parameters.
    EXPECT_EQ(FirstValue(*rays, "GLGodray_X"), 8000) << "the own centre is untouched";
}

// The water effect's own tracking points are its bound points on the canvas: a press on the
// second one's marker drags that point alone, in one undo step.
TEST_F(ObjectsFixture, APressOnTheWatersSecondOwnPointDragsIt) {
    container.SetUndoLimit(-1);
    auto* water = new CWaterEffect;
    water->SetObjectId(60);
    water->SetStartAndDuration(0, 100);
    water->FindParameter("Water_BindTo")->SetKeyValue(0, std::int32_t(0));
    Show(water, {0, 0, 200, 100});
    std::vector<CBaseObject*> points;
    for (int id : {61, 62}) {
        CBaseObject* point = CreateObjectByClassID(kClassTrackingPoint);
        point->SetObjectId(id);
        point->SetStartAndDuration(0, 100);
        // These points are children of the effect and are not bound by id in this test. The effect
        // reports them itself in GetSubSelection(true).
        water->AddChild(point);
        Show(point, {id == 61 ? 40.0 : 120.0, 50, id == 61 ? 40.0 : 120.0, 50}, false);
        // The raw pointers kept in points stay valid after this, because Show took a reference for
        // the entity list.
        point->Release();
        points.push_back(point);
    }
    // The rest relies on this order: points[1] has to be the second point, the one at x 120.
    ASSERT_EQ(water->GetSubSelection(true), (std::vector<std::int32_t>{61, 62}));
    container.Select(water, 1);
    const RECT rect = editor.CanvasRectToClientInt(water->GetRectF());
    CDiagramEntity* child = nullptr;
    // One unit off the second point and 81 units right of the first, so the child that comes back
    // shows which of the two was picked.
    EXPECT_EQ(editor.HitTestEntity(water, C(121, 51), rect, &child), HitTrackingPoint);
    EXPECT_EQ(child, points[1]);
    const int undo = container.GetUndoCount();
    h.Move(editor, C(120, 50));
    h.Press(editor, C(120, 50));
    EXPECT_EQ(editor.GetInteractSubMode(), HitTrackingPoint);
    h.Move(editor, C(140, 60));
    h.Move(editor, C(150, 70));
    h.Release(editor, C(150, 70));
    EXPECT_EQ(container.GetUndoCount(), undo + 1);
    EXPECT_EQ(points[1]->GetRectF().left, 150);
    EXPECT_EQ(points[1]->GetRectF().top, 70);
    EXPECT_EQ(points[0]->GetRectF().left, 40) << "the other point stays";
    EXPECT_EQ(water->GetRectF(), (CRectD{0, 0, 200, 100}));
}

TEST_F(ObjectsFixture, AHandleOfTheSelectedShapePointIsDraggedWithOneUndoStep) {
    container.SetUndoLimit(-1);
    CServicePoint* point = AddShapePoint();
    ASSERT_TRUE(point);
    // The four numbers are offsets from the point, red x and y, then green x and y. With the point
    // at (50, 50) the red handle is at (70, 50) and the green one at (30, 50).
    point->m_CP = CPHandles{{20, 0, -20, 0}};
    point->m_CPSymmetrical = true;
    container.Select(point, 1);
    ASSERT_TRUE(point->IsEditable());
    const RECT rect = editor.CanvasRectToClientInt(point->GetRectF());
    CDiagramEntity* child = nullptr;
    // Over the red handle, over the green one, and over the point itself (the body wins).
    EXPECT_EQ(editor.HitTestEntity(point, C(70, 50), rect, &child), 20);
    EXPECT_EQ(editor.HitTestEntity(point, C(30, 51), rect, &child), 21);
    EXPECT_NE(editor.HitTestEntity(point, C(50, 50), rect, &child), 20);
    // Not selected: the handles are not offered.
    container.Select(point, 0);
    EXPECT_NE(editor.HitTestEntity(point, C(70, 50), rect, &child), 20);
    container.Select(point, 1);

    const int undo = container.GetUndoCount();
    h.Move(editor, C(70, 50));
    h.Press(editor, C(70, 50));
    // The sub-mode is not the hit code: a hit on the red handle returns 20, but the press on it
    // puts the editor in sub-mode 21, the number that a hit test gives for the green handle. The
    // two sets of numbers must not be mixed.
    EXPECT_EQ(editor.GetInteractSubMode(), 21);
    h.Move(editor, C(80, 60));
    h.Move(editor, C(90, 70));
    h.Release(editor, C(90, 70));
    EXPECT_EQ(container.GetUndoCount(), undo + 1) << "one undo step for the drag";
    // The mouse went from (70, 50) to (90, 70), so red grows by (20, 20) from (20, 0) to (40, 20).
    // Green is set to the opposite, (-40, -20), because the point is marked symmetrical.
    EXPECT_EQ(point->m_CP, (CPHandles{{40, 20, -40, -20}})) << "symmetrical handles follow";
    EXPECT_EQ(point->GetRectF(), (CRectD{50, 50, 50, 50})) << "the point stays";
    EXPECT_TRUE(point->HasPointFlag(CServicePointData::FlagPlacedByUser));
    EXPECT_TRUE(point->HasPointFlag(CServicePointData::FlagHandlesChanged));
    // These bits describe a drag in progress, so none of them may be left once the button is up.
    for (const auto bit : {CServicePointData::FlagRedActive, CServicePointData::FlagGreenActive,
                           CServicePointData::FlagPullingOut})
        EXPECT_FALSE(point->HasPointFlag(bit)) << int(bit);
}

TEST_F(ObjectsFixture, TheOneSelectedShapePointDrawsItsHandles) {
    CServicePoint* point = AddShapePoint();
    ASSERT_TRUE(point);
    // With the point at (50, 50) the red handle is drawn at (90, 70) and the green one at (20,
    // 50); the pixels read below are taken from these places.
    point->m_CP = CPHandles{{40, 20, -30, 0}};
    pixel::CBufferedImage image;
    ASSERT_TRUE(image.CreateDIB(200, 200, 32));
    image.Fill(0);
    // Reads a pixel as 0xRRGGBB. The bytes lie as blue, green, red and a fourth that is ignored,
    // so a picture filled with 0xFFFFFFFF reads as 0xFFFFFF.
    const auto at = [&](int x, int y) {
        const std::uint8_t* p = image.GetBits() + std::ptrdiff_t(y) * image.Stride() + x * 4;
        return std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    };
    point->PostDrawServiceInRect(&image, point->GetScaledRect(1.0));
    EXPECT_EQ(at(90, 70), 0u) << "not selected: nothing drawn";
    container.Select(point, 1);
    point->PostDrawServiceInRect(&image, point->GetScaledRect(1.0));
    EXPECT_EQ(at(90, 70), 0xCD4747u) << "red handle square";
    // (70, 60) is the middle of the line from (50, 50) to (90, 70).
    EXPECT_EQ(at(70, 60), 0xCD4747u) << "on the line from the point";
    // Drawing is by difference, so over black the plain colour appears. A second pass over the
    // same pixel would bring it back to 0.
    EXPECT_EQ(at(20, 50), 0x47CD47u) << "green handle square";
    EXPECT_EQ(at(150, 150), 0u);
    // Over a white picture the handles show by difference: 255 - colour.
    image.Fill(0xFFFFFFFFu);
    point->PostDrawServiceInRect(&image, point->GetScaledRect(1.0));
    // (92, 72) lies inside the square but off the line that ends in its centre. Each channel is
    // 0xFF less the colour: 0xFF - 0xCD = 0x32 and 0xFF - 0x47 = 0xB8.
    EXPECT_EQ(at(92, 72), 0x32B8B8u) << "red handle square over white";
    EXPECT_EQ(at(18, 52), 0xB832B8u) << "green handle square over white";
    EXPECT_EQ(at(20, 50), 0xB832B8u) << "where the line meets the square: once, not undone";
    EXPECT_EQ(at(70, 60), 0x32B8B8u) << "on the line";
    EXPECT_EQ(at(150, 150), 0xFFFFFFu);
}

TEST_F(ObjectsFixture, TheHandleRowsOfAShapePointSetItsHandles) {
    CServicePoint* point = AddShapePoint();
    ASSERT_TRUE(point);
    point->m_CP = CPHandles{{2.5, 0, -2.5, 0}};
    textobj::test::ScopedFactory factory;
    {
        // This grid and its context live only in this block; the rows checked later come from a
        // fresh grid, filled after the rows are switched on.
        textobj::test::Grid grid;
        GridRefreshContext context;
        context.grid = &grid;
        point->FillPropertyGrid(context);
        EXPECT_EQ(grid.Find("Red point X"), nullptr) << "not without the publisher's choice";
    }
    // The switch belongs to neither the point nor the grid, so it would outlast this test. It is
    // turned off again on the last line.
    SetControlPointRowsShown(true);
    textobj::test::Grid grid;
    GridRefreshContext context;
    context.grid = &grid;
    point->FillPropertyGrid(context);
    IGridItem* rows[4] = {grid.Find("Red point X"), grid.Find("Red point Y"),
                          grid.Find("Green point X"), grid.Find("Green point Y")};
    for (IGridItem* row : rows)
        ASSERT_NE(row, nullptr);
    EXPECT_EQ(rows[0]->GetValue(), "2.500");
    EXPECT_EQ(rows[2]->GetValue(), "-2.500");
    struct Case {
        const char* values[4];
        CPHandles expect;
        bool symmetrical;
    };
    // The handles count as symmetrical when green is the opposite of red in both coordinates: (1,
    // 2) with (-1, -2) is, (1, 2) with (3, -2) is not because of x, and four zeros are. A text
    // that is no number is read as 0, so the last case gives red (0, 4) against green (0, 0).
    const Case cases[] = {
        {{"1", "2", "-1", "-2"}, CPHandles{{1, 2, -1, -2}}, true},
        {{"1", "2", "3", "-2"}, CPHandles{{1, 2, 3, -2}}, false},
        {{"0", "0", "0", "0"}, CPHandles{}, true},
        {{"x", "4", "0", "0"}, CPHandles{{0, 4, 0, 0}}, false},
    };
    for (const Case& c : cases) {
        // All four rows are filled before a single notice that names only the first row. The point
        // must read the four values together, or the other three would keep their old numbers.
        for (int i = 0; i < 4; ++i)
            rows[i]->SetValue(c.values[i]);
        PropertyChange change;
        change.notice.item = rows[0];
        point->OnPropertyChanged(change);
        EXPECT_EQ(point->m_CP, c.expect) << c.values[0] << " " << c.values[2];
        EXPECT_EQ(point->m_CPSymmetrical, c.symmetrical) << c.values[0] << " " << c.values[2];
    }
    EXPECT_TRUE(point->HasPointFlag(CServicePointData::FlagPlacedByUser));

    // The settings button's menu, answered by a menu service that picks an item.
    struct Picker : IMenuService {
        // The answer counts the items from 1, so 5 picks shown[4] and 1 picks shown[0]; 0 means
        // the menu was closed without a choice.
        int pick = 0;
        // Keeps the last menu as it was offered, so its texts and enabled states can be checked
        // after the choice has been carried out.
        std::vector<MenuItem> shown;
        void TrackPopup(const std::vector<MenuItem>&, POINT, IHostWindow*) override {}
        int ChooseAtMouse(const std::vector<MenuItem>& items) override {
            shown = items;
            return pick;
        }
    };
    auto picker = std::make_shared<Picker>();
    SetMenuService(picker);
    // Only the red handle is set, which decides the items that the menu can offer.
    point->m_CP = CPHandles{{6, 0, 0, 0}};
    point->FillPropertyGrid(context);
    IGridItem* button = point->GetParamButton()->GetGridItem();
    ASSERT_NE(button, nullptr);
    // Plays a press of the settings button: it sets the answer the menu will give, puts the
    // button's check at 0 and sends the change notice, in which the point opens the menu and acts
    // on the answer.
    const auto press = [&](int pick) {
        picker->pick = pick;
        if (auto* b = dynamic_cast<IGridButtonItem*>(button))
            b->SetCheck(0);
        PropertyChange change;
        change.notice.item = button;
        point->OnPropertyChanged(change);
    };
    press(5); // make green symmetrical: green = -red
    ASSERT_EQ(picker->shown.size(), 5u);
    EXPECT_EQ(picker->shown[0].text, "Reset all control points");
    // The menu was built before the choice took effect. Green was still (0, 0) then, although the
    // point has a green handle by the time of this check.
    EXPECT_FALSE(picker->shown[2].enabled) << "no green handle to reset";
    EXPECT_FALSE(picker->shown[3].enabled) << "no green handle to mirror";
    EXPECT_TRUE(picker->shown[4].enabled);
    EXPECT_EQ(point->m_CP, (CPHandles{{6, 0, -6, 0}}));
    press(0); // nothing chosen
    EXPECT_EQ(point->m_CP, (CPHandles{{6, 0, -6, 0}}));
    press(1);
    EXPECT_EQ(point->m_CP, CPHandles{});
    // The menu service is set for the whole program and not for this point, so it is taken out
    // again before the test goes on.
    SetMenuService(nullptr);

    // Once the grid is emptied, rows it no longer shows reach neither the handles nor the button.
    textobj::test::Grid later;
    GridRefreshContext laterContext;
    laterContext.grid = &later;
    point->FillPropertyGrid(laterContext);
    IGridItem* redX = later.Find("Red point X");
    ASSERT_NE(redX, nullptr);
    // The point lets go of its rows here, while the grid they belong to still exists, so redX can
    // be written to below. The notice for it must find no row of the point, and the handles stay
    // at the zeros left by the reset.
    point->ReleaseGridItems();
    EXPECT_EQ(point->GetParamButton()->GetGridItem(), nullptr);
    redX->SetValue("7");
    PropertyChange change;
    change.notice.item = redX;
    point->OnPropertyChanged(change);
    EXPECT_EQ(point->m_CP, CPHandles{});
    SetControlPointRowsShown(false);
}

TEST_F(ObjectsFixture, DescendantsOfTheMovingObjectGiveNoGuides) {
    CBaseObject* mover = Show(MakeObject(1, 0, 100), {0, 0, 100, 100});
    // Attach takes over the reference from creation, so no Release is needed here, unlike in the
    // tests that hold raw pointers.
    ObjectRef child = ObjectRef::Attach(MakeObject(2, 0, 100));
    mover->AddChild(child.Get());
    // The child's left side at 105 is 5 units from the mover's right side at 100, close enough to
    // give a guide if the child were allowed to. The object added later with the same rectangle
    // proves that.
    Show(child.Get(), {105, 0, 150, 50}, false);
    container.Select(mover, 1);
    // The mode is set directly instead of by a mouse drag, so nothing moves between the two
    // searches. It is set back at the end, before the window is destroyed.
    editor.SetInteractMode(CDiagramEditor::InteractMoving);
    CDiagramEditor::Alignment a;
    EXPECT_FALSE(editor.FindAlignment(true, a, true, false));
    // The same rectangle on another object guides it.
    Show(MakeObject(3, 0, 100), {105, 0, 150, 50});
    EXPECT_TRUE(editor.FindAlignment(true, a, true, false));
    // The guide stands on the left side of the other object.
    EXPECT_EQ(a.guideX, 105);
    editor.SetInteractMode(CDiagramEditor::InteractNone);
}

TEST_F(ObjectsFixture, OpenedGroupStaysOutOfTheBandWithItsContents) {
    CBaseObject* group = Show(MakeObject(10, 0, 100), {0, 0, 320, 160});
    ObjectRef inner = ObjectRef::Attach(MakeObject(11, 0, 100));
    group->AddChild(inner.Get());
    Show(inner.Get(), {20, 20, 60, 60}, false);
    container.Active = group;
    // A band over a child: the child is selected, not the opened group.
    h.Move(editor, C(300, 200));
    // The press is at y 200, below the group's bottom side at 160, so it lands on empty canvas and
    // starts a band instead of a move of the group.
    h.Press(editor, C(300, 200));
    h.Move(editor, C(10, 10));
    h.Release(editor, C(10, 10));
    EXPECT_TRUE(inner->IsSelected());
    EXPECT_FALSE(group->IsSelected());
    // A band over the group alone selects it.
    container.UnselectAll();
    h.Move(editor, C(300, 200));
    h.Press(editor, C(300, 200));
    // This band covers (200, 100) to (300, 200): it meets the group, which reaches to (320, 160),
    // but stays clear of the child that ends at (60, 60).
    h.Move(editor, C(200, 100));
    h.Release(editor, C(200, 100));
    EXPECT_FALSE(inner->IsSelected());
    EXPECT_TRUE(group->IsSelected());
    // Ctrl and an arrow move by a sixteenth of the opened group.
    container.UnselectAll();
    container.Select(inner.Get(), 1);
    // The key goes to the window with the focus, so the editor has to have it first.
    editor.SetFocus();
    h.Key(VK_RIGHT, {VK_CONTROL});
    // The group is 320 wide, so a step is 320 / 16 = 20 and the child goes from 20 to 40.
    EXPECT_EQ(inner->GetRectF().left, 40);
    container.Active = nullptr;
}

// Reaches the resize step of the window directly.
class ResizingEditor : public CDiagramEditor {
public:
    using CDiagramEditor::BeginResize;
    using CDiagramEditor::ResizeStep;
};

TEST_F(ObjectsFixture, TurnedObjectResizesAlongItsSides) {
    CBaseObject* object = Show(MakeDrawable(1, 0, 100), {100, 100, 300, 200});
    object->SetRotateAngle(90);
    container.Select(object, 1);
    // A second window on the same container: it changes the very object that the fixture's editor
    // then works on.
    ResizingEditor resizer;
    ASSERT_TRUE(resizer.Create(WS_CHILD, RECT{0, 0, 600, 500}, &parent, &container));
    // The right side of the turned object stands horizontally through the centre's x; its
    // marker moved 20 units farther from the centre widens the object by 20.
    std::vector<CPointD> outline;
    object->GetOutline(1.0, object->GetRectF(), &outline, 0);
    ASSERT_EQ(outline.size(), 4u);
    // Corners 1 and 2 of the outline are the ends of the object's own right side. Unturned its
    // middle is (300, 150), which is (100, 0) from the centre (200, 150); turned by 90 degrees it
    // is at (200, 250).
    const CPointD right{(outline[1].x + outline[2].x) / 2, (outline[1].y + outline[2].y) / 2};
    // The middle of the side is 100 units from the centre, so dividing by 100 gives a direction of
    // length 1, and 20 times that is added. The target is (200, 270).
    const CPointD away{right.x + (right.x - 200) / 100 * 20, right.y + (right.y - 150) / 100 * 20};
    resizer.BeginResize(object, HitRight);
    resizer.ResizeStep(away, 0);
    const CRectD r = object->GetRectF();
    // 200 + 20 = 220 and not 240: only the dragged side moves and the opposite one keeps its
    // place.
    EXPECT_NEAR(r.right - r.left, 220, 1e-6);
    EXPECT_NEAR(r.bottom - r.top, 100, 1e-6);
    EXPECT_NEAR(object->GetRotateAngle(), 90, 1e-9);
    // The resize was begun without a mouse press, so no release will end it. The mode is reset
    // before the window is destroyed.
    resizer.SetInteractMode(CDiagramEditor::InteractNone);
    resizer.DestroyWindow();
    // Shift+Right widens it along its own bottom side by one unit.
    editor.SetFocus();
    h.Key(VK_RIGHT, {VK_SHIFT});
    // The keyboard step builds on the 220 that the other window left, so the width is now 221.
    EXPECT_NEAR(object->GetRectF().right - object->GetRectF().left, 221, 1e-6);
    EXPECT_NEAR(object->GetRectF().bottom - object->GetRectF().top, 100, 1e-6);
}

// An effect that keeps a centre of its own and notes what the window tells it.
class CentredEffect : public CBaseObject {
public:
    std::vector<CRectD> prepared;
    std::vector<CPointD> movedTo;
    CPointD movedBy{0, 0};
    int recentred = 0, resized = 0;
    // Notes the rectangle of the parent that the window hands over ahead of a move, so the first
    // entry shows where the drag began.
    void PrepareParentMove(const CRectD& parent) override { prepared.push_back(parent); }
    void ParentMovedTo(double left, double top) override { movedTo.push_back({left, top}); }
    void ParentMovedBy(double dx, double dy) override { movedBy.x += dx, movedBy.y += dy; }
    void RecenterOnParent() override { ++recentred; }
    void UpdateKeysAfterParentResize() override { ++resized; }
};

TEST_F(ObjectsFixture, CentredEffectsFollowMovesAndResizes) {
    CBaseObject* object = Show(MakeObject(1, 0, 100), {10, 10, 110, 60});
    ObjectRef ref = ObjectRef::Attach(new CentredEffect);
    auto* effect = static_cast<CentredEffect*>(ref.Get());
    object->AddChild(effect);
    // A small grid step and no snapping to objects: the drag must land where the mouse puts it,
    // for the exact rectangles compared below.
    editor.SetMouseSnapSize(2);
    editor.SetSnapToObjects(0);
    h.Drag(editor, C(50, 30), C(70, 40));
    // The mouse moves by (20, 10), so (10, 10, 110, 60) becomes (30, 20, 130, 70).
    EXPECT_EQ(object->GetRectF(), (CRectD{30, 20, 130, 70}));
    ASSERT_FALSE(effect->prepared.empty());
    EXPECT_EQ(effect->prepared.front(), (CRectD{10, 10, 110, 60}));
    ASSERT_FALSE(effect->movedTo.empty());
    EXPECT_EQ(effect->movedTo.back(), (CPointD{30, 20}));
    // A resize by the keyboard places the centre again; the effect then updates its keys.
    editor.SetFocus();
    h.Key(VK_RIGHT, {VK_SHIFT});
    // The count covers the whole test, so 1 also shows that the drag before it did not place the
    // centre again.
    EXPECT_EQ(effect->recentred, 1);
    // The drag left the right side at 130 and the key adds one unit.
    EXPECT_EQ(object->GetRectF().right, 131);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

using namespace wk;
using namespace qc::objtest;

// A free shape whose control points are hit by their marker code, with the point bookkeeping
// the canvas keeps on it recorded.
class PointShape : public CBaseObject {
public:
    // The object answers with the class id of a free shape, although it derives from CBaseObject
    // alone and overrides only the point functions the tests watch.
    PointShape() { SetClassId(kClassFreeShape); }
    int hitPoint = -1; // the point code a press gets
    // secondPending starts at 7 so that clearing it to -1 can be seen. For both pending fields -1
    // stands for no point.
    int state = 0, pending = -1, secondPending = 7;
    std::vector<int> statesSeen;
    std::vector<CBaseObject*> rebuilt;
    // The shape has to be selected for a press to count as one on a point; otherwise it is a press
    // on the body. The fixture selects it for this reason.
    int GetHitCodeInRect(POINT, const RECT&, const IDiagramEditor*) const override {
        return IsSelected() ? HitControlPoint : HitBody;
    }
    int GetPointHit(POINT, const RECT&, const IDiagramEditor*) const override { return hitPoint; }
    // Nothing is moved here. Each call notes the editing state at that moment, which shows whether
    // the window had switched it on before the drag step.
    void DragPoint(int, const CRectD&) override { statesSeen.push_back(state); }
    int GetPointEditingState() const override { return state; }
    void SetPointEditingState(int s) override { state = s; }
    int GetPendingPoint() const override { return pending; }
    void SetPendingPoint(int p) override { pending = p; }
    void ClearSecondPendingPoint() override { secondPending = -1; }
    void RebuildAroundPoint(CBaseObject* point) override { rebuilt.push_back(point); }
};

struct PointOwnerFixture : ObjectsFixture {
    PointShape* shape = nullptr;
    CServicePoint* point = nullptr;

    // The base SetUp comes first, since it registers the object classes and creates the window
    // that the lines below use.
    void SetUp() override {
        ObjectsFixture::SetUp();
        container.SetUndoLimit(-1);
        editor.SetMouseSnapSize(2);
        editor.SetSnapToObjects(0);
        shape = new PointShape;
        shape->SetObjectId(30);
        shape->SetStartAndDuration(0, 100);
        shape->SetRect(0, 0, 200, 200);
        shape->AddKindFlags(1);
        // The static cast relies on this class id giving a CServicePoint; AddShapePoint checks the
        // same creation with a dynamic cast.
        point = static_cast<CServicePoint*>(CreateObjectByClassID(kClassControlPoint));
        point->SetObjectId(31);
        point->SetStartAndDuration(0, 100);
        shape->AddChild(point);
        point->Release();
        point->SetRect(50, 50, 50, 50);
        container.AddTop(shape);
        shape->AddRef();
        container.CDiagramEntityContainer::Add(shape);
        // The press gets the code 31 + 32 = 63, wherever it lands on the selected shape, because
        // the hit functions of PointShape ignore the position.
        shape->hitPoint = point->GetObjectId() + 32;
        container.Select(shape, 1);
        shape->rebuilt.clear(); // placing the point rebuilt the shape once
    }
    void TearDown() override {
        // Ctrl is let go here as well, so a test that ends early does not leave it held for the
        // base TearDown.
        h.SetKeyState(VK_CONTROL, false);
        ObjectsFixture::TearDown();
    }
};

TEST_F(PointOwnerFixture, DraggedPointHoldsItsShapeInPointEditingAndRebuildsIt) {
    // Both flags must be gone after the drag; the check below compares the whole flag word, so a
    // leftover bit would fail it.
    point->m_PointFlags = CServicePointData::FlagNewShapeMode4 | CServicePointData::FlagPullingOut;
    h.Drag(editor, C(50, 50), C(80, 70));
    // While the point moved the shape was in point editing; after it, the state is back and the
    // shape rebuilt around the point.
    ASSERT_FALSE(shape->statesSeen.empty());
    // The state seen at the last drag step is 1, while the field itself is already back at 0 when
    // the drag is over.
    EXPECT_EQ(shape->statesSeen.back(), 1);
    EXPECT_EQ(shape->state, 0);
    EXPECT_EQ(shape->rebuilt, std::vector<CBaseObject*>{point});
    // A point of a new shape: its handles count as changed and placed by the user.
    EXPECT_EQ(point->m_PointFlags,
              CServicePointData::FlagHandlesChanged | CServicePointData::FlagPlacedByUser);
    // A shape whose state was not 0 gets that state back and is not rebuilt.
    shape->state = 5;
    // Emptied so that the check for no rebuild is not met by the entry from the first drag.
    shape->rebuilt.clear();
    h.Drag(editor, C(50, 50), C(80, 70));
    EXPECT_EQ(shape->statesSeen.back(), 1);
    EXPECT_EQ(shape->state, 5);
    EXPECT_TRUE(shape->rebuilt.empty());
}

TEST_F(PointOwnerFixture, CtrlClickOnAPointMakesItThePendingPoint) {
    // The key stays down in the harness until it is set back, so the clicks below count as Ctrl
    // clicks up to that point.
    h.SetKeyState(VK_CONTROL, true);
    h.Click(editor, C(50, 50));
    EXPECT_EQ(shape->pending, point->GetObjectId());
    EXPECT_EQ(container.codes.back(), CDiagramEditor::NotifyPendingPoint);
    EXPECT_EQ(shape->state, 0) << "no move, no point editing";
    // A point of a new shape is never pending.
    point->m_PointFlags = CServicePointData::FlagNewShapeMode4;
    // The notice from the first click is removed, or back() could still find it.
    container.codes.clear();
    h.Click(editor, C(50, 50));
    EXPECT_EQ(shape->pending, -1);
    // The list may be empty, and back() on an empty vector is not allowed, so that is tested
    // first.
    EXPECT_TRUE(container.codes.empty() ||
                container.codes.back() != CDiagramEditor::NotifyPendingPoint);
    // Without Ctrl a click takes the pending point away.
    point->m_PointFlags = 0;
    h.Click(editor, C(50, 50));
    h.SetKeyState(VK_CONTROL, false);
    // 40 is not the id of the clicked point, which is 31: a plain click takes the pending point
    // away whichever point it was.
    shape->pending = 40;
    h.Click(editor, C(50, 50));
    EXPECT_EQ(shape->pending, -1);
}

TEST_F(PointOwnerFixture, ClosingMarkerClearsTheSecondPendingField) {
    // The closing marker is the value -2. The press turns it into -3 and the release ends at -1,
    // and on this way the second field is cleared too.
    shape->pending = -2;
    h.Press(editor, C(50, 50));
    EXPECT_EQ(shape->pending, -3);
    h.Release(editor, C(50, 50));
    EXPECT_EQ(shape->pending, -1);
    EXPECT_EQ(shape->secondPending, -1);
    // A plain pending point leaves the second field alone.
    shape->secondPending = 7;
    // With an ordinary id pending, the same press and release must not clear the second field, so
    // the 7 put back just before has to survive.
    shape->pending = 40;
    h.Click(editor, C(50, 50));
    EXPECT_EQ(shape->secondPending, 7);
}

} // namespace
} // namespace qc::ui
