/*
 * Checks the path measuring with hand-computed lengths, first through the free functions and then
 * through CPolylineObject. The free-function tests use right-angled corners, whose 3-4-5 sides
 * make the expected sums exact, and compare smoothed with plain results. The object tests build
 * control points, let the polyline measure them and read back the lengths, the closing segment and
 * the length of a text path bound to part of the line.
 */
#include "objects/polyline/PolylinePath.h"

#include <gtest/gtest.h>

#include <cmath>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/TrackingPoint.h"
#include "objects/polyline/PolylineObject.h"

namespace {

using namespace qc::polyline;

// Both handles lie on the point, which makes the segments straight and also marks the corner as
// one that smoothing may change.
MeasureNode Corner(double x, double y) {
    return {{x, y}, {x, y}, {x, y}};
}

TEST(PolylinePath, TwoPointsAndTriangles) {
    MeasuredPath two = MeasureSegments({Corner(1, 2), Corner(4, 6)}, {});
    // The end point comes twice, once from AGG's subdivision and once as the curve's last vertex;
    // the repeat adds no length.
    ASSERT_EQ(two.flattened[0].size(), 3u); // p0, p1, p1
    EXPECT_DOUBLE_EQ(two.flattened[0][0].x, 1);
    EXPECT_DOUBLE_EQ(two.flattened[0][1].x, 4);
    EXPECT_DOUBLE_EQ(two.flattened[0][2].y, 6);
    EXPECT_DOUBLE_EQ(two.lengths[0], 5);
    EXPECT_DOUBLE_EQ(two.total, 5);
    EXPECT_TRUE(two.flattened[1].empty());

    const std::vector<MeasureNode> triangle = {Corner(0, 0), Corner(3, 0), Corner(3, 4)};
    MeasuredPath open = MeasureSegments(triangle, {});
    // The last node of an open path has no segment leaving it, so its length stays 0; closing the
    // path below fills that entry with the hypotenuse, 5.
    EXPECT_EQ(open.lengths, (std::vector<double>{3, 4, 0}));
    MeasureOptions closed;
    closed.closed = true;
    MeasuredPath shut = MeasureSegments(triangle, closed);
    EXPECT_EQ(shut.lengths, (std::vector<double>{3, 4, 5}));
    EXPECT_DOUBLE_EQ(shut.total, 12);
    // Fewer than two points: no segments, no length.
    EXPECT_EQ(MeasureSegments({Corner(1, 1)}, {}).total, 0);
    EXPECT_TRUE(MeasureSegments({}, {}).lengths.empty());
    // A segment whose points and handles coincide.
    EXPECT_EQ(MeasureSegments({Corner(2, 2), Corner(2, 2)}, {}).lengths[0], 0);
}

TEST(PolylinePath, SmoothCorners) {
    MeasureOptions smooth;
    smooth.smoothCorners = true;
    // A right angle without handles: the corner gets a short curve; end points stay as they are.
    const std::vector<MeasureNode> corner = {Corner(0, 0), Corner(100, 0), Corner(100, 100)};
    MeasuredPath sharp = MeasureSegments(corner, {});
    MeasuredPath soft = MeasureSegments(corner, smooth);
    EXPECT_GT(soft.flattened[0].size(), sharp.flattened[0].size());
    // The tangent moves the handles by just 2 in x and y, so a path 200 long hardly changes its
    // length.
    EXPECT_NEAR(soft.total, sharp.total, 0.5);
    EXPECT_DOUBLE_EQ(soft.flattened[0].front().x, 0);
    EXPECT_DOUBLE_EQ(soft.flattened[1].back().y, 100);
    // A point that already has a handle is left alone.
    std::vector<MeasureNode> handled = corner;
    // The in-handle no longer lies on the point, so no tangent is made and the segment flattens to
    // the same number of points as without smoothing.
    handled[1].in = {90, 0};
    MeasureOptions plain;
    EXPECT_EQ(MeasureSegments(handled, smooth).flattened[0].size(),
              MeasureSegments(handled, plain).flattened[0].size());
}

TEST(PolylinePath, FixedRectAndBlends) {
    RECT out{};
    // The values sit on both sides of a whole pixel: 4095 is still pixel 0, 4096 is pixel 1, and
    // -4097 falls to -2 because the rounding goes down.
    FixedRectToIntRect(out, RECT{-1, 4095, 4096, -4097});
    EXPECT_EQ(out.left, -1);
    EXPECT_EQ(out.top, 0);
    EXPECT_EQ(out.right, 1);
    EXPECT_EQ(out.bottom, -2);

    const SegmentColour red{{255, 0, 0, 255}, 1};
    const SegmentColour blue{{0, 0, 255, 255}, 0};
    // Blue weighs 0 and adds nothing to the colour, so red stays at 255 while the blended weight
    // falls to 1 - t. At t = 1 both shares would be 0 and the colour with them, so the values stop
    // short of it.
    for (double t : {0.0, 0.3, 0.99}) {
        const SegmentColour c = BlendSegmentColors(red, blue, t);
        EXPECT_DOUBLE_EQ(c.c[0], 255) << t;
        EXPECT_DOUBLE_EQ(c.weight, 1 - t) << t;
    }
    const SegmentColour none = BlendSegmentColors({{9, 9, 9, 9}, 0}, {{7, 7, 7, 7}, 0}, 0.5);
    EXPECT_EQ(none.c[0], 0);
    EXPECT_EQ(BlendSegmentColorsAt(red, blue, 5, 0).c[0], 255); // zero length counts as 0
    EXPECT_DOUBLE_EQ(LerpValueAt(2, 4, 1, 0), 2);
    EXPECT_DOUBLE_EQ(LerpValueAt(2, 4, 1, 2), 3);
}

TEST(PolylinePath, ObjectMeasuresItsControlPoints) {
    CPolylineObject o;
    // The polyline is given plain pointers; this list keeps the points alive until the checks are
    // done.
    std::vector<std::unique_ptr<CServicePoint>> owned;
    std::vector<CServicePoint*> points;
    for (auto [x, y] : {std::pair{0.0, 0.0}, {30.0, 0.0}, {30.0, 40.0}}) {
        owned.push_back(std::make_unique<CServicePoint>());
        owned.back()->SetRect(x, y, x, y);
        for (int h = 0; h < 2; ++h) {
            owned.back()->m_CP.X(h) = 0;
            owned.back()->m_CP.Y(h) = 0;
        }
        points.push_back(owned.back().get());
    }
    // The flag on the first point closes the path, which adds the side from (30, 40) back to (0,
    // 0), 50 long.
    points.front()->SetClosedPolygon(true);
    o.MeasureControlPointSegments(points);
    EXPECT_EQ(o.GetSegmentLengths(), (std::vector<double>{30, 40, 50}));
    EXPECT_DOUBLE_EQ(o.GetPathLength(), 120);
    EXPECT_TRUE(o.IsClosedPath());
    EXPECT_EQ(points[2]->m_PathPoints.size(), 3u); // the closing segment
}

} // namespace

namespace {

TEST(PolylinePath, BoundTextFollowsTheVisiblePath) {
    qc::objtest::CTestContainer container;
    auto* polyline = new CPolylineObject;
    polyline->SetRect(0, 0, 100, 50);
    polyline->SetStartAndDurationQuiet(0, 100);
    container.AddTop(polyline);
    for (auto [x, y] : {std::pair{0.0, 0.0}, {60.0, 0.0}, {60.0, 80.0}}) {
        auto* p = new CServicePoint;
        p->CDiagramEntity::SetRect(x, y, x, y);
        p->SetStartAndDurationQuiet(0, 100);
        p->m_CP = {};
        polyline->AddChild(p);
        p->Release();
    }
    container.Bind(polyline);
    CBaseParameter* length = polyline->FindParameter("PolylineLength");
    for (int i = 0; i < length->GetKeyPointCount(); ++i) {
        // The value counts in thousandths of the path: the sides 60 and 80 make 140, and 500
        // leaves 70 for the text.
        length->SetKeyValue(i, std::int32_t(500)); // half of 140
    }
    richtext::CTextPathTransformer transformer;
    transformer.BindSinglePathCallbacks();
    polyline->AddTextPath(transformer, 1);
    EXPECT_NEAR(transformer.TotalLength(), 70, 1e-6);
    // A value that is not a number ends as 20, and one above the range is held at 1000.
    polyline->SetPathApproximation(std::nan(""));
    EXPECT_EQ(polyline->GetPathApproximation(), 20);
    polyline->SetPathApproximation(5000);
    EXPECT_EQ(polyline->GetPathApproximation(), 1000);
}

} // namespace
