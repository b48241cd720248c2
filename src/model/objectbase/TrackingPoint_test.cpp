/*
 * Checks curve points and the red and green handles they carry, alone or as children of a shape.
 * m_CP holds the red handle's offset from the point, then the green one's; m_CPRel holds the same
 * offsets divided by the owner's size. A hit test marks one handle active in the point's flags and
 * a drag then moves that handle, so the drag test clicks first. Other tests follow a moved point
 * into its owner's rebuild, and through cloning and storage.
 */
#include "model/objectbase/TrackingPoint.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterSimple.h"

namespace {

using ShapeDouble = qc::objtest::CTestClass<CBaseObject>;

// The relative handle values in the tests are offsets divided by this 200 by 100 size. The class
// id matters too: a point inside the class 11 shape used further down is not editable.
ObjectRef MakeShape() {
    ObjectRef shape = ObjectRef::Attach(new ShapeDouble(kClassFreeShape, "CFreeShapeObject", 0, 0));
    shape->SetRect(0, 0, 200, 100);
    return shape;
}

// A point at (x, y) with both handles a pixel away, so that a click on the point hits both.
CServicePoint* AddPoint(CBaseObject& shape, double x, double y, int trackStart, int clockwise) {
    // After AddChild the shape holds the point, so the creator's reference is released at once and
    // the returned pointer is good only while the shape keeps the child.
    auto* p = new CServicePoint;
    p->SetRect(x, y, x, y);
    p->m_TrackStartPoint = trackStart;
    p->m_CWStartPoint = clockwise;
    p->m_CP = CPHandles{{1, 0, -1, 0}};
    shape.AddChild(p);
    p->Release();
    return p;
}

} // namespace

TEST(ServicePoint, FactoryCreatesBothPointClasses) {
    RegisterModelObjectClasses();
    ObjectRef tracking = ObjectRef::Attach(CreateObjectByClassID(102));
    ObjectRef service = ObjectRef::Attach(CreateObjectByClassID(101));
    ASSERT_TRUE(tracking && service);
    EXPECT_STREQ(tracking->GetRuntimeClassName(), "CTrackingPoint");
    EXPECT_STREQ(service->GetRuntimeClassName(), "CServicePoint");
    EXPECT_TRUE(service->IsKindOf("CTrackingPoint"));
    EXPECT_FALSE(tracking->IsKindOf("CServicePoint"));
    auto* point = dynamic_cast<CServicePoint*>(service.Get());
    ASSERT_NE(point->GetParamButton(), nullptr);
    EXPECT_EQ(point->GetParameters()[1].get(), point->GetParamButton());
    EXPECT_FALSE(point->IsGridSnapping());
    // The bytes are packed from the lowest up, giving 0xFF4747CD. Clearing the track start changes
    // the colour to 0xFF9F9F5F, so a new point has that field non-zero.
    EXPECT_EQ(point->GetMarkerColor(), 205u | 71u << 8 | 71u << 16 | 255u << 24);
    point->m_TrackStartPoint = 0;
    EXPECT_EQ(point->GetMarkerColor(), 95u | 159u << 8 | 159u << 16 | 255u << 24);
}

TEST(ServicePoint, BothHandlesUnderTheMouseFollowTheNearestTrackStart) {
    struct Case {
        const char* name;
        int tested;                 // index of the point clicked
        std::vector<int> tracks;    // m_TrackStartPoint of points 0..3
        std::vector<int> clockwise; // m_CWStartPoint of points 0..3
        int expectedActive;
    };
    // The search runs from the clicked point back to index 1 and stops at the first track start,
    // whose clockwise value picks green for 1 and red for 0. In the second case point 3 finds
    // point 1, whose 0 gives red. In the third, point 0 is passed over although it is a track
    // start, so point 2 uses its own 1: green.
    const Case cases[] = {
        {"own track start decides", 2, {1, 0, 1, 0}, {1, 1, 0, 1}, CServicePointData::RedHandle},
        {"earlier track start decides",
         3,
         {0, 1, 0, 0},
         {1, 0, 1, 1},
         CServicePointData::RedHandle},
        {"first point never consulted",
         2,
         {1, 0, 0, 0},
         {0, 1, 1, 1},
         CServicePointData::GreenHandle},
        {"first point uses its own flag",
         0,
         {1, 0, 0, 0},
         {0, 1, 1, 1},
         CServicePointData::RedHandle},
        {"none found: own flag", 3, {0, 0, 0, 0}, {1, 1, 1, 0}, CServicePointData::RedHandle},
    };
    for (const Case& c : cases) {
        ObjectRef shape = MakeShape();
        std::vector<CServicePoint*> points;
        for (int i = 0; i < 4; ++i)
            points.push_back(AddPoint(*shape, 10.0 + 40 * i, 20, c.tracks[std::size_t(i)],
                                      c.clockwise[std::size_t(i)]));
        CServicePoint* p = points[std::size_t(c.tested)];
        // Stands for a mark left by an earlier click; the hit test has to replace it, so that
        // exactly one of the two flags is set afterwards.
        p->SetPointFlag(CServicePointData::FlagRedActive, true);
        EXPECT_EQ(p->HitTestControlHandles({LONG(p->GetLeft()), 20}), 1) << c.name;
        EXPECT_EQ(p->GetActiveHandle(), c.expectedActive) << c.name;
        EXPECT_NE(p->HasPointFlag(CServicePointData::FlagRedActive),
                  p->HasPointFlag(CServicePointData::FlagGreenActive))
            << c.name;
    }
}

TEST(ServicePoint, HitTestOfOneHandleOrNone) {
    CServicePoint p;
    p.SetRect(10, 10, 10, 10);
    p.m_CP = CPHandles{{-20, 0, 20, 0}};
    p.SetZoom(2);
    // Red at (-10)·2 … hit positions ((10 − 20)·2, 20) and ((10 + 20)·2, 20).
    EXPECT_EQ(p.HitTestControlHandles({-20, 22}), 1);
    EXPECT_EQ(p.GetActiveHandle(), CServicePointData::RedHandle);
    // Three pixels off the green handle's (60, 20) in both directions still hits. Four pixels off,
    // at x 64, misses, returns -1 and clears the active mark.
    EXPECT_EQ(p.HitTestControlHandles({63, 17}), 1);
    EXPECT_EQ(p.GetActiveHandle(), CServicePointData::GreenHandle);
    EXPECT_EQ(p.HitTestControlHandles({64, 20}), -1);
    EXPECT_FALSE(p.HasPointFlag(CServicePointData::FlagGreenActive));
    EXPECT_EQ(p.HitTestControlHandles({64, 20}, 2.0), 1) << "square grows with the screen scale";
    // Without a parent both handles under the mouse make green active.
    p.m_CP = CPHandles{{1, 0, -1, 0}};
    // With an owner this 0 would choose red. The handles now show at (22, 20) and (18, 20), so the
    // click lies two pixels from each.
    p.m_CWStartPoint = 0;
    EXPECT_EQ(p.HitTestControlHandles({20, 20}), 1);
    EXPECT_EQ(p.GetActiveHandle(), CServicePointData::GreenHandle);
}

TEST(ServicePoint, HandlesOfATurnedOwnerAreHitWhereTheOwnerShowsThem) {
    qc::objtest::CTestClass<CDrawableObject> shape(kClassFreeShape, "CFreeShapeObject", 0, 0);
    shape.SetRect(0, 0, 200, 100);
    auto* p = new CServicePoint;
    p->SetRect(100, 20, 100, 20);
    p->m_CP = CPHandles{{-20, 0, 20, 0}};
    shape.AddChild(p);
    p->Release();
    // Unturned: the green handle at (120, 20).
    EXPECT_EQ(p->HitTestControlHandles({120, 20}), 1);
    EXPECT_EQ(p->GetActiveHandle(), CServicePointData::GreenHandle);
    // Turned by 90 degrees about (100, 50): (120, 20) shows at (130, 70), (80, 20) at (130, 30).
    shape.SetRotateAngle(90);
    const CPointD shown = p->MapPointThroughMotion({120, 20}, {0, 0});
    EXPECT_NEAR(shown.x, 130, 1e-9);
    EXPECT_NEAR(shown.y, 70, 1e-9);
    EXPECT_EQ(p->HitTestControlHandles({120, 20}), -1);
    EXPECT_EQ(p->HitTestControlHandles({130, 70}), 1);
    EXPECT_EQ(p->GetActiveHandle(), CServicePointData::GreenHandle);
    EXPECT_EQ(p->HitTestControlHandles({131, 28}), 1);
    EXPECT_EQ(p->GetActiveHandle(), CServicePointData::RedHandle);
    // The origin is subtracted after the turn; a point without owner only loses the origin.
    const CPointD relative = p->MapPointThroughMotion({120, 20}, {30, 70});
    EXPECT_NEAR(relative.x, 100, 1e-9);
    EXPECT_NEAR(relative.y, 0, 1e-9);
    CServicePoint alone;
    EXPECT_EQ(alone.MapPointThroughMotionInt({5, 6}, {1, 1}), (POINT{4, 5}));
}

namespace {
// A shape that fits its rectangle to its points when one of them moves.
class FittingShape : public qc::objtest::CTestClass<CDrawableObject> {
public:
    int rebuilds = 0;
    // Reported as the point editing state; at 1, a moved point leaves the shape alone.
    int editing = 0;
    FittingShape() : CTestClass(kClassFreeShape, "CFreeShapeObject", 0, 0) {}
    int GetPointEditingState() const override { return editing; }
    // The points are rectangles of no size, so a child's right and bottom are its position. The
    // bounds of all children become the shape's rectangle; if none can be found, the old rectangle
    // stays.
    void RebuildAroundPoint(CBaseObject*) override {
        ++rebuilds;
        std::vector<CPointD> points;
        for (CBaseObject* c : GetChildren().GetObjects())
            points.push_back({c->GetRight(), c->GetBottom()});
        CRectD box;
        if (GetPolygonBounds(points, &box))
            CDiagramEntity::SetRect(box.left, box.top, box.right, box.bottom);
        UpdateMotionLinks(nullptr); // the points keep their place in the new rectangle
    }
};
} // namespace

TEST(ServicePoint, MovingAPointRebuildsItsShapeAndKeepsTheOtherEndInPlace) {
    FittingShape shape;
    shape.SetObjectId(20);
    shape.SetRect(0, 0, 100, 100);
    std::vector<CServicePoint*> points;
    int id = 21;
    for (CPointD p : {CPointD{0, 0}, CPointD{100, 0}, CPointD{100, 100}}) {
        auto* point = new CServicePoint;
        // The id is set before the point is placed, because a point whose id is -1 does not make
        // its owner rebuild.
        point->SetObjectId(id++);
        shape.AddChild(point);
        point->Release();
        point->SetRect(p.x, p.y, p.x, p.y);
        points.push_back(point);
    }
    shape.RebuildAroundPoint(nullptr);
    // Building the shape has already raised the count, so it is reset to let the checks below
    // count single moves.
    shape.rebuilds = 0;
    shape.SetRotateAngle(90);
    const auto shown = [&](const CServicePoint* p) {
        return p->MapPointThroughMotion({p->GetRight(), p->GetBottom()}, {0, 0});
    };
    // The first point, turned about (50, 50), stands at (100, 0).
    const CPointD first = shown(points[0]);
    EXPECT_NEAR(first.x, 100, 1e-9);
    EXPECT_NEAR(first.y, 0, 1e-9);
    // The third point moves out: the shape grows to (0, 0, 100, 160) and its turn's centre moves,
    // so the rectangle shifts until the first point is shown where it was.
    points[2]->SetRect(100, 160, 100, 160);
    EXPECT_EQ(shape.rebuilds, 1);
    // The centre moves from (50, 50) to (50, 80), which alone would show the first point at (130,
    // 30). Shifting the rectangle and its points by (-30, -30) brings it back to (100, 0).
    const CPointD kept = shown(points[0]);
    EXPECT_NEAR(kept.x, 100, 1e-6);
    EXPECT_NEAR(kept.y, 0, 1e-6);
    const CRectD r = shape.GetRectF();
    EXPECT_NEAR(r.right - r.left, 100, 1e-9);
    EXPECT_NEAR(r.bottom - r.top, 160, 1e-9);
    // Moving the first point keeps the second; a point without an id yet rebuilds nothing.
    points[0]->SetRect(-10, 0, -10, 0);
    EXPECT_EQ(shape.rebuilds, 2);
    points[0]->SetObjectId(-1);
    points[0]->SetRect(-20, 0, -20, 0);
    EXPECT_EQ(shape.rebuilds, 2);
    // While the canvas holds the shape in point editing, its drag's end rebuilds it.
    points[1]->SetRect(90, 0, 90, 0);
    EXPECT_EQ(shape.rebuilds, 3);
    shape.editing = 1;
    points[1]->SetRect(80, 0, 80, 0);
    EXPECT_EQ(shape.rebuilds, 3);
}

TEST(ServicePoint, GridEntriesSetHandlesAndSymmetry) {
    ObjectRef shape = MakeShape();
    CServicePoint* p = AddPoint(*shape, 50, 50, 1, 1);
    p->m_CPSymmetrical = false;
    // Symmetrical means that one handle is the exact negative of the other: (1, 2) and (-1, -2)
    // qualify, the (3, 2) entered later does not, and two zero handles do.
    p->SetHandlesFromGrid(CPHandles{{1, 2, -1, -2}});
    EXPECT_TRUE(p->m_CPSymmetrical);
    EXPECT_EQ(p->m_CP, (CPHandles{{1, 2, -1, -2}}));
    EXPECT_EQ(p->m_CPRel, (CPHandles{{1.0 / 200, 2.0 / 100, -1.0 / 200, -2.0 / 100}}));
    EXPECT_TRUE(p->HasPointFlag(CServicePointData::FlagHandlesChanged));
    EXPECT_TRUE(p->HasPointFlag(CServicePointData::FlagPlacedByUser));
    EXPECT_FALSE(p->HasPointFlag(CServicePointData::FlagNoHandles));

    p->SetHandlesFromGrid(CPHandles{{3, 2, -1, -2}});
    EXPECT_FALSE(p->m_CPSymmetrical);
    p->SetHandlesFromGrid(CPHandles{});
    EXPECT_TRUE(p->m_CPSymmetrical);
    EXPECT_EQ(p->m_CP, CPHandles{});
    EXPECT_EQ(p->m_CPRel, CPHandles{});
    EXPECT_TRUE(p->HasPointFlag(CServicePointData::FlagNoHandles));
}

TEST(ServicePoint, CurvePointMenuCommands) {
    struct Case {
        int id;
        CPHandles before;
        bool enabled;
        CPHandles after;
        bool symmetrical;
    };
    // Command 1 removes both handles, 2 the red one, 3 the green one; 4 makes red the mirror of
    // green and 5 the reverse. For 4, green (-3, 1) turns red into (3, -1). A command with nothing
    // to work on is refused, such as 2 without red or 4 without green, and so is the unknown id 6.
    const Case cases[] = {
        {1, {{4, 2, -3, 1}}, true, {}, true},
        {1, {}, false, {}, false},
        {2, {{4, 2, -3, 1}}, true, {{0, 0, -3, 1}}, false},
        {2, {{0, 0, -3, 1}}, false, {{0, 0, -3, 1}}, false},
        {3, {{4, 2, -3, 1}}, true, {{4, 2, 0, 0}}, false},
        {4, {{4, 2, -3, 1}}, true, {{3, -1, -3, 1}}, true},
        {4, {{4, 2, 0, 0}}, false, {{4, 2, 0, 0}}, false},
        {5, {{4, 2, -3, 1}}, true, {{4, 2, -4, -2}}, true},
        {6, {{4, 2, -3, 1}}, false, {{4, 2, -3, 1}}, false},
    };
    for (const Case& c : cases) {
        CServicePoint p;
        p.m_CP = c.before;
        p.m_CPSymmetrical = false;
        EXPECT_EQ(p.IsCurvePointCommandEnabled(c.id), c.enabled) << c.id;
        EXPECT_EQ(p.RunCurvePointCommand(c.id), c.enabled) << c.id;
        EXPECT_EQ(p.m_CP, c.after) << c.id;
        EXPECT_EQ(p.m_CPSymmetrical, c.symmetrical) << c.id;
    }
}

TEST(ServicePoint, HandleDragMovesTheActiveHandleAndTheReleaseSetsItsBits) {
    ObjectRef shape = MakeShape();
    CServicePoint* p = AddPoint(*shape, 50, 50, 1, 1);
    p->m_CP = CPHandles{{-10, 0, 10, 0}};
    ASSERT_TRUE(p->IsEditable());
    // The green handle stands at 50 + 10 = 60, so this click makes it active. The drag relies on
    // that choice, so the click has to come first.
    ASSERT_EQ(p->HitTestControlHandles({60, 50}), 1);
    p->SetPointFlag(CServicePointData::FlagPullingOut, true);
    p->BeginPointDrag(-1);
    // The rectangle says where the point itself would land, (55, 45) instead of (50, 50). That
    // shift is applied to the active handle, taking green from (10, 0) to (15, -5).
    p->DragPoint(-1, {55, 45, 55, 45}); // moved by (+5, −5)
    EXPECT_EQ(p->m_CP, (CPHandles{{-15, 5, 15, -5}})) << "the symmetrical red handle follows";
    EXPECT_DOUBLE_EQ(p->m_CPRel.X(1), 15.0 / 200);
    // The release sets the two lasting flags and drops the marks that belong to the drag alone.
    p->EndPointDrag(-1);
    EXPECT_TRUE(p->HasPointFlag(CServicePointData::FlagPlacedByUser));
    EXPECT_TRUE(p->HasPointFlag(CServicePointData::FlagHandlesChanged));
    for (auto bit : {CServicePointData::FlagRedActive, CServicePointData::FlagGreenActive,
                     CServicePointData::FlagPullingOut})
        EXPECT_FALSE(p->HasPointFlag(bit)) << int(bit);

    // Not among a shape's points: the drag does nothing.
    CServicePoint loose;
    loose.m_CP = CPHandles{{-10, 0, 10, 0}};
    EXPECT_FALSE(loose.IsEditable());
    loose.BeginPointDrag(-1);
    loose.DragPoint(-1, {5, 5, 5, 5});
    EXPECT_EQ(loose.m_CP, (CPHandles{{-10, 0, 10, 0}}));
}

TEST(ServicePoint, EditableRulesWhileDrawing) {
    ObjectRef shape = MakeShape();
    CServicePoint* p = AddPoint(*shape, 50, 50, 0, 1);
    EXPECT_TRUE(p->IsEditable(false));
    // With true passed, a point is refused until its handles have been changed, although the same
    // point is editable with false.
    EXPECT_FALSE(p->IsEditable(true));
    p->SetPointFlag(CServicePointData::FlagHandlesChanged, true);
    EXPECT_TRUE(p->IsEditable(true));
    ObjectRef other = ObjectRef::Attach(new ShapeDouble(11, "CRectangleObject", 0, 0));
    auto* q = new CServicePoint;
    other->AddChild(q);
    q->Release();
    EXPECT_FALSE(q->IsEditable());
}

TEST(ServicePoint, CloneKeepsOnlyTheCopiedFlagBitsAndThePath) {
    CServicePoint p;
    // With all eight low bits set, the result shows the mask itself: 0x91 keeps 0x80, 0x10 and
    // 0x01 and drops the other five.
    p.m_PointFlags = 0xFF;
    p.m_CP = CPHandles{{1, 2, 3, 4}};
    p.m_PathPoints = {{1, 1}, {2, 3}};
    ObjectRef copy = ObjectRef::Attach(p.Clone(0));
    auto* c = dynamic_cast<CServicePoint*>(copy.Get());
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_PointFlags, 0x91);
    EXPECT_EQ(c->m_CP, p.m_CP);
    EXPECT_EQ(c->m_PathPoints.size(), 2u);
    EXPECT_NE(c->GetParamButton(), nullptr);
    EXPECT_NE(c->GetParamButton(), p.GetParamButton());
}

namespace {

// Lists the keys in parameter order, so comparing two lists also catches a lost, doubled or moved
// entry.
std::vector<std::string> ParameterKeys(const CBaseObject& object) {
    std::vector<std::string> keys;
    for (const auto& p : object.GetParameters())
        keys.push_back(p->GetKeyName());
    return keys;
}

} // namespace

TEST(ServicePoint, SettingsButtonSurvivesSaveAndLoad) {
    CServicePoint point;
    point.SetRect(10, 20, 10, 20);
    const std::vector<std::string> keys = ParameterKeys(point);
    ASSERT_GE(keys.size(), 2u);
    EXPECT_EQ(keys[1], "CPParameters");
    const std::string path = (qc::test::TestRoot() / "point.stg").string();
    {
        // The sub-storage is committed before the root that contains it, and the end of the block
        // destroys both writers before the file is opened for reading.
        auto root = CStorageWriter::CreateFileStorage(path, false, false);
        auto sub = root.CreateStorage("Point");
        ASSERT_TRUE(point.Save(sub, nullptr));
        sub.Commit();
        root.Commit();
    }
    auto root = CStorageReader::OpenFileStorage(path, false);
    auto sub = root.OpenStorage("Point");
    CServicePoint loaded;
    loaded.Load(sub, nullptr);
    // A new point already has its button before loading, so equal lists show that loading neither
    // adds a second one nor loses it.
    EXPECT_EQ(ParameterKeys(loaded), keys);
    ASSERT_NE(loaded.GetParamButton(), nullptr);
    EXPECT_EQ(loaded.GetParamButton(), loaded.FindParameter("CPParameters"));
}
