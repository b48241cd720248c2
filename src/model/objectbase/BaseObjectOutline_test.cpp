/*
 * Checks object geometry on the canvas: scaled rectangles, point rotation, outlines, selection
 * handles, map positions and the mapping of points to the canvas and back. Small rectangles and
 * quarter turns keep the expected values easy to work out by hand. The last test gives a shape a
 * mirror and a point as children, because the order of the child list decides which steps reach
 * the point.
 */
#include <gtest/gtest.h>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectTestDoubles.h"

using namespace qc::objtest;

TEST(ObjectOutline, ScaledRectFixed) {
    CBaseObject o;
    o.SetRect(-0.5, 0, 10, 5);
    EXPECT_EQ(o.GetScaledRectFixed(1.0), (FixedRect{-2048, 0, 43008, 20480}));
    o.SetRect(0.25, 0.5, 2.25, 1.5);
    // Fixed values hold 4096 steps per zoomed unit: left 0.25 * 2 * 4096 = 2048, and right 2.25 *
    // 2 * 4096 = 18432.
    EXPECT_EQ(o.GetScaledRectFixed(2.0), (FixedRect{2048, 4096, 2048 + 4 * 4096, 4096 + 2 * 4096}));
}

TEST(ObjectOutline, RotatePoints) {
    // The comparison below is exact, so whole turns and tiny angles must leave the points
    // untouched; really turning (3, 4) by 1e-7 degrees would already shift it by about 9e-9.
    for (double angle : {360.0, 1e-7, -720.0}) {
        std::vector<CPointD> points{{1, 0}, {3, 4}};
        CBaseObject::RotatePoints(angle, 0, 0, &points);
        EXPECT_EQ(points, (std::vector<CPointD>{{1, 0}, {3, 4}})) << angle;
    }
    std::vector<CPointD> points{{1, 0}};
    CBaseObject::RotatePoints(90, 0, 0, &points);
    EXPECT_NEAR(points[0].x, 0, 1e-12);
    EXPECT_NEAR(points[0].y, 1, 1e-12); // clockwise on a y-down canvas
}

TEST(ObjectOutline, UntransformedObjectsLeaveThePointsEmpty) {
    CTestDrawable d;
    d.SetRect(0, 0, 10, 10);
    std::vector<CPointD> points;
    d.GetOutline(1.0, d.GetRectF(), &points, 1);
    EXPECT_TRUE(points.empty());
    d.SetRotateAngle(90);
    d.GetOutline(1.0, d.GetRectF(), &points, 1);
    // With 1 as the last argument the turned outline has eight points; the 0 used further down
    // yields just the four corners.
    EXPECT_EQ(points.size(), 8u);
    CRectD bounds;
    EXPECT_TRUE(CBaseObject::GetPolygonBounds(points, &bounds));
    // A square turned by 90 degrees about its own centre covers the same box, so the right edge
    // stays at 10.
    EXPECT_NEAR(bounds.right, 10, 1e-9);
    EXPECT_FALSE(CBaseObject::GetPolygonBounds({}, &bounds));
}

TEST(ObjectOutline, SmallObjectsGetSmallerHandles) {
    CTestDrawable d;
    d.AddKindFlags(kObjHoldsChildren | kObjRectangle);
    d.SetRect(0, 0, 10, 10);
    d.SetRotateAngle(90);
    const double zoom = 2.0;
    const RECT rect{0, 0, 10, 10};
    const SIZE size = d.GetSelectionMarkerSize();
    ASSERT_GT(2 * size.cx, 5) << "edges of 5 are below twice the handle size";
    // The top-left corner turned by 90 degrees around (5, 5) lies at (10, 0).
    const CRectD small = d.GetSelectionMarkerRect(HitTopLeft, rect, zoom);
    // The handle is 4 wide and centred on the turned corner: 10 - 2 = 8 and 10 + 2 = 12, with its
    // top at 0 - 2.
    EXPECT_NEAR(small.left, 8, 1e-9);
    EXPECT_NEAR(small.right, 12, 1e-9);
    EXPECT_NEAR(small.top, -2, 1e-9);
    const CRectD large = d.GetSelectionMarkerRect(HitRotateTopLeft, rect, zoom);
    EXPECT_NEAR(large.right - large.left, 2 * 2.5 * zoom, 1e-9);
    for (int code : {10, 11, 0, 20})
        EXPECT_EQ(d.GetSelectionMarkerRect(code, rect, zoom), CRectD{}) << code;
}

TEST(ObjectOutline, MapPositions) {
    CTestMoveMap map;
    double x = -1, y = -1;
    CBaseObject o;
    // Result 0 means no position, 1 a position, and 2 a position that the path code uses only when
    // no movement points decide.
    EXPECT_EQ(o.GetMapPosition(5, &map, &x, &y), 0) << "no points";
    map.HasMap = false;
    EXPECT_EQ(o.GetMapPosition(5, &map, &x, &y), 0);
    map.HasMap = true;
    map.Map.FrameRate = 25;
    map.Map.Points = {{10, 10}, {20, 15}, {40, 30, false}};
    map.Base = {100, 100};
    map.SetStartAndDuration(10, 50);
    EXPECT_EQ(o.GetMapPosition(0, &map, &x, &y), 1) << "before the start: point 0";
    EXPECT_EQ(x, 100);
    EXPECT_EQ(o.GetMapPosition(11, &map, &x, &y), 1);
    // Frame 11 is one after the start at 10, so point 1 counts, taken relative to point 0: 100 +
    // (20 - 10) = 110.
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 105);
    map.Invert = true;
    map.Map.Mode = 2;
    EXPECT_EQ(o.GetMapPosition(12, &map, &x, &y), 2) << "point not found in mode 2";
    // Inverting subtracts the offset from the base instead: 100 - (40 - 10) = 70.
    EXPECT_EQ(x, 70);
    EXPECT_EQ(o.GetMapPosition(11, &map, &x, &y), 1);
}

namespace {

// A geometric effect that mirrors points left to right within the box it is given.
class CMirrorEffect : public CTestClass<CBaseEffect> {
public:
    CMirrorEffect() : CTestClass(1300, "CTestMirror", kObjTransform, 0) {}
    // Only children that answer true here become steps when points are mapped.
    bool IsShownAtCursor() const override { return true; }
    bool UpdateShownAtCursor() override { return true; }
    void GetOutline(double, const CRectD& box, std::vector<CPointD>* points, int) const override {
        for (CPointD& p : *points)
            p.x = box.left + box.right - p.x;
    }
    bool GetTransformedOutline(double zoom, CRectD* box, std::vector<CPointD>* points,
                               int) override {
        // A mirror is its own inverse, so the way back can reuse the forward mapping, provided it
        // gets the same box.
        GetOutline(zoom, *box, points, 0);
        return true;
    }
};

void ExpectNear(const std::vector<CPointD>& a, const std::vector<CPointD>& b, const char* what) {
    // Unequal sizes leave this helper before the loop could index past the shorter list; the
    // calling test goes on.
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].x, b[i].x, 1e-9) << what << " " << i;
        EXPECT_NEAR(a[i].y, b[i].y, 1e-9) << what << " " << i;
    }
}

} // namespace

TEST(ObjectOutline, PointsFollowTheOutlineOntoTheCanvasAndBack) {
    // A free shape turned by 90 degrees and mirrored by an effect; a point object inside it.
    CTestClass<CDrawableObject> shape(kClassFreeShape, "CFreeShapeObject", 0x8000027, 0);
    shape.SetRect(0, 0, 40, 20);
    shape.SetRotateAngle(90);
    auto* mirror = new CMirrorEffect();
    shape.AddChild(mirror);
    // The shape keeps its own reference, so the pointer stays usable after this release.
    mirror->Release();
    auto* point = new CTestTrackingPoint();
    point->CDiagramEntity::SetRect(30, 5, 30, 5);
    shape.AddChild(point);
    point->Release();
    const double zoom = 2.0;
    const CRectD scaled = shape.GetScaledRect(zoom);

    // The rectangle's corners go where the outline goes.
    std::vector<CPointD> outline;
    shape.GetOutline(zoom, scaled, &outline, 0);
    std::vector<CPointD> corners{{scaled.left, scaled.top},
                                 {scaled.right, scaled.top},
                                 {scaled.right, scaled.bottom},
                                 {scaled.left, scaled.bottom}};
    shape.TransformPoints(&corners, zoom);
    ExpectNear(corners, outline, "corners");

    // Any point: turned about the centre (40, 20) of the scaled rectangle, then mirrored within
    // the turned box (20..60).
    std::vector<CPointD> inside{{60, 10}, {40, 20}};
    shape.TransformPoints(&inside, zoom);
    // (60, 10) lies (20, -10) from the centre; the turn makes that (10, 20), giving (50, 40), and
    // the mirror gives 20 + 60 - 50 = 30. The centre maps to itself.
    ExpectNear(inside, {{30, 40}, {40, 20}}, "shape points");
    // The way back runs in reverse order: the mirror first, 30 to 50, then the turn by -90
    // degrees.
    shape.UntransformPoints(&inside, zoom);
    ExpectNear(inside, {{60, 10}, {40, 20}}, "shape points back");

    // A child's points pass through what the parent adds after it: the mirror comes before the
    // point in the child list, so only the shape's turn applies.
    std::vector<CPointD> child{{60, 10}};
    point->TransformPoints(&child, zoom);
    ExpectNear(child, {{50, 40}}, "child point");
    point->UntransformPoints(&child, zoom);
    ExpectNear(child, {{60, 10}}, "child point back");

    // Nothing turned or transformed: the points stay.
    CTestDrawable plain;
    plain.SetRect(0, 0, 10, 10);
    std::vector<CPointD> same{{3, 4}};
    plain.TransformPoints(&same, 1.0);
    plain.UntransformPoints(&same, 1.0);
    EXPECT_EQ(same, (std::vector<CPointD>{{3, 4}}));
}
