/*
 * Pins the canvas geometry down with exact numbers, most of them small enough to redo by hand.
 * Table tests run one function over rows of input and expected output and print the failing row;
 * the others build a single case step by step. The scroll tests share the Axis helper, and the
 * wheel test feeds one update's margin, origin and range into the next, since those values carry
 * over between updates. The outline resize tests pass in their own rectangle conversion and size
 * check. No state is shared between tests.
 */
#include "ui/canvas/CanvasGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qc::ui::canvas {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// A locked zoom returns the current value even for a valid request (2.5 gives 1), and infinities
// keep the current zoom too instead of running to a limit.
TEST(CanvasZoom, ClampsToLimitsAndIgnoresLockAndNonFinite) {
    struct Case {
        double requested, current, minZ, maxZ;
        bool locked;
        double expected;
    } cases[] = {
        {0.05, 1, 0.1, 10, false, 0.1}, {0.1, 1, 0.1, 10, false, 0.1}, {11, 1, 0.1, 10, false, 10},
        {2.5, 1, 0.1, 10, false, 2.5},  {2.5, 1, 0.1, 10, true, 1},    {kNaN, 3, 0.1, 10, false, 3},
        {kInf, 3, 0.1, 10, false, 3},   {-kInf, 3, 0.1, 10, false, 3}, {0, 1, 0, 10, false, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClampZoom(c.requested, c.current, c.minZ, c.maxZ, c.locked), c.expected)
            << c.requested;
}

// Fields not set here keep their defaults: no objects, previous margin 0, old position 0 and no
// zooming, which is the reset state.
ScrollAxisInput Axis(int client, double virtualSize, double zoom) {
    ScrollAxisInput in;
    in.client = client;
    in.virtualSize = virtualSize;
    in.zoom = zoom;
    return in;
}

// A first update from the reset state (previous margin 0) moves the position by the margin, which
// puts the paper's left edge at the client's edge.
TEST(CanvasScroll, RangesOriginsAndEnabling) {
    struct Case {
        const char* name;
        ScrollAxisInput in;
        ScrollAxisResult expected;
    };
    // 2% of 1000 is 20 on each side, so the range is 1000 + 2 × 20 = 1040 and the position moves
    // from 0 to 20.
    ScrollAxisInput empty = Axis(500, 1000, 1);
    // The object reaches 50 past the left edge: 50 + 20 makes a margin of 70, applied on both
    // sides, so the range is 1140.
    ScrollAxisInput left = empty;
    left.hasExtent = true, left.extentMin = -50, left.extentMax = 300;
    // Here the overhang is 1030 − 1000 = 30, giving a margin of 50. The gap of 10 on the left adds
    // nothing.
    ScrollAxisInput right = empty;
    right.hasExtent = true, right.extentMin = 10, right.extentMax = 1030;
    // Nothing to scroll: the paper is centred by an origin of (800 − 320) / 2 = 240, while the
    // margin, 2% of 320 rounded to 6, is still reported for the next update.
    ScrollAxisInput small = Axis(800, 320, 1);
    // The margin is taken from the zoomed paper: 320 × 5 = 1600, 2% of that is 32, and the range
    // is 1664.
    ScrollAxisInput zoomed = Axis(1000, 320, 5);
    ScrollAxisInput halves = Axis(10, 25, 1); // 0.5 rounds up
    ScrollAxisInput noClient = Axis(0, 100, 1);
    ScrollAxisInput huge = empty;
    huge.hasExtent = true, huge.extentMin = -1e300, huge.extentMax = 1e300;
    const Case cases[] = {
        {"empty: paper plus 2% each side", empty, {{0, 1040, 500, 20}, 20, 20, true}},
        {"object left of the paper", left, {{0, 1140, 500, 70}, 70, 70, true}},
        {"object right of the paper", right, {{0, 1100, 500, 50}, 50, 50, true}},
        {"paper smaller than the client", small, {{}, 240, 6, false}},
        {"zoomed", zoomed, {{0, 1664, 1000, 32}, 32, 32, true}},
        {"halves away from zero", halves, {{0, 27, 10, 1}, 1, 1, true}},
        {"no client area", noClient, {{0, 104, 0, 2}, 2, 2, true}},
        {"huge extent stays representable", huge, {{}, 0, 0, true}},
    };
    for (const Case& c : cases) {
        const ScrollAxisResult r = ComputeScrollAxis(c.in);
        // This row's expected result is only a placeholder. What matters is that paper plus two
        // clamped margins does not overflow int into a negative range, so bounds are checked
        // instead of exact values.
        if (std::string(c.name) == "huge extent stays representable") {
            EXPECT_GT(r.info.max, 0) << c.name;
            EXPECT_GE(r.margin, 20) << c.name;
            continue;
        }
        EXPECT_EQ(r, c.expected) << c.name;
    }
}

// The margin grows from 20 to 50 + 20 = 70, and the position follows by the same 50, from 100 to
// 150, so the paper stays still on screen.
TEST(CanvasScroll, MarginChangeMovesThePositionWhenNotZooming) {
    ScrollAxisInput in = Axis(500, 1000, 1);
    in.hasExtent = true, in.extentMin = -50, in.extentMax = 100, in.prevMargin = 20;
    in.old = {0, 1040, 500, 100};
    EXPECT_EQ(ComputeScrollAxis(in).info.pos, 150);
}

// The old span is 1040 − 500 = 540, so 270 is half of it. At zoom 2 the range is 2000 + 2 × 40 =
// 2080 and half of the new span is 790. The margin change is not added on top while zooming.
TEST(CanvasScroll, ZoomKeepsTheRelativePosition) {
    ScrollAxisInput in = Axis(500, 1000, 2);
    in.zooming = true;
    in.old = {0, 1040, 500, 270}; // half-way
    const ScrollAxisResult r = ComputeScrollAxis(in);
    EXPECT_EQ(r.info.max, 2080);
    EXPECT_EQ(r.info.pos, (2080 - 500) / 2);
    // Range equals page, so the old span is 0 and a relative position would divide by zero.
    in.old = {0, 500, 500, 0}; // no span: the middle
    EXPECT_EQ(ComputeScrollAxis(in).info.pos, 790);
}

TEST(CanvasScroll, WheelZoomKeepsTheCanvasPointUnderTheMouse) {
    // Zoom 1 → 2 with the mouse at client x 130 over canvas x 200.
    const double canvasX = 200;
    ScrollAxisInput before = Axis(500, 1000, 1);
    const ScrollAxisResult r1 = ComputeScrollAxis(before);
    const int oldPos = 90; // client = z·cx − (pos − origin) = 200 − 70 = 130
    const int mouse = RoundToInt(canvasX * 1 - (oldPos - r1.origin));
    ASSERT_EQ(mouse, 130);
    ScrollAxisInput in = Axis(500, 1000, 2);
    in.prevMargin = r1.margin, in.zooming = true, in.atAnchor = true;
    in.old = {0, r1.info.max, 500, oldPos};
    in.anchorOld = mouse;
    // The new zoom with the old scroll state: 400 − 70 = 330. The point has drifted 200 pixels
    // from the mouse at 130, and the update has to scroll that back. The new position minus the
    // new origin must come to 270.
    in.anchorNew = RoundToInt(canvasX * 2 - (oldPos - r1.origin));
    in.oldOrigin = r1.origin;
    const ScrollAxisResult r2 = ComputeScrollAxis(in);
    EXPECT_EQ(RoundToInt(canvasX * 2 - (r2.info.pos - r2.origin)), mouse);
}

TEST(CanvasExtent, SkipsNonFiniteAndHugePoints) {
    Extent e;
    e.Add(kNaN, 5);
    e.Add(1e300, 5);
    e.Add(5, -1e300);
    e.Add(kInf, kInf);
    EXPECT_FALSE(e.counted);
    e.Add(-50, 10);
    e.Add(300, 40);
    EXPECT_TRUE(e.counted);
    EXPECT_EQ(e.minX, -50);
    EXPECT_EQ(e.maxX, 300);
    // A point with one bad coordinate is dropped whole: had the y of 5 from the first two points
    // been counted, the minimum would be 5.
    EXPECT_EQ(e.minY, 10);
    EXPECT_EQ(e.maxY, 40);
}

// The grid cases divide and round: 23.9 / 16 is 1.49 and gives 1 × 16, while −24 / 16 is −1.5 and
// gives −2 × 16.
TEST(CanvasSnap, GuidesAndGrid) {
    EXPECT_EQ(SnapToGuide(105, 100, 12), 100);
    EXPECT_EQ(SnapToGuide(112, 100, 12), 112); // the distance must stay below the snap size
    EXPECT_EQ(SnapToGuide(89, 100, 12), 100);
    EXPECT_EQ(SnapToGrid(23.9, 16), 16);
    EXPECT_EQ(SnapToGrid(24, 16), 32); // halves away from zero
    EXPECT_EQ(SnapToGrid(-24, 16), -32);
    EXPECT_EQ(SnapIntToGrid(24, 16), 32);
    EXPECT_EQ(SnapIntToGrid(-7, 16), 0);
    for (int grid : {0, -4}) { // a spacing below 1 disables grid snapping
        EXPECT_EQ(SnapToGrid(23.5, grid), 23.5);
        EXPECT_EQ(SnapIntToGrid(23, grid), 23);
    }
}

// The margins leave an area of 10 to 990 by 10 to 490. A rectangle is shifted into it with its
// size kept: 100 wide at −30 moves to 10..110, and 50 high at 480 moves to 440..490. A point is
// simply clamped.
TEST(CanvasRestraints, RectPointAndMoveDelta) {
    const Margins m{10, 10, 10, 10};
    const RestraintArea inMargins = GetRestraintArea(2, 1000, 500, m);
    const RestraintArea onPaper = GetRestraintArea(1, 1000, 500, m);
    const RestraintArea free = GetRestraintArea(0, 1000, 500, m);

    double l = -30, t = 480, r = 70, b = 530;
    RestrainRect(inMargins, l, t, r, b);
    EXPECT_EQ((CRectD{l, t, r, b}), (CRectD{10, 440, 110, 490}));
    l = -30, t = -5, r = 70, b = 45;
    RestrainRect(onPaper, l, t, r, b);
    EXPECT_EQ((CRectD{l, t, r, b}), (CRectD{0, 0, 100, 50}));
    l = -30, r = 70;
    RestrainRect(free, l, t, r, b);
    EXPECT_EQ(l, -30);

    double x = -5, y = 900;
    RestrainPoint(inMargins, x, y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 490);

    // A selection dragged past the left margin stops with its leftmost edge at 10.
    const std::vector<CRectD> sel{{100, 100, 200, 150}, {150, 200, 300, 260}};
    // The requested move would put the leftmost edge at 100 − 120 = −20. One shared delta is
    // corrected for the whole selection, so the objects keep their distances.
    double dx = -120, dy = 0;
    RestrainMoveDelta(inMargins, sel, dx, dy);
    EXPECT_EQ(dx, -90);
    // A selection wider than the allowed area ends aligned to the right margin.
    const std::vector<CRectD> wide{{0, 100, 1000, 150}};
    // The object is 1000 wide and the area 980, so both sides cannot fit. The right edge has the
    // last word: dx ends at −10 and the left edge lies at −10, outside the margin.
    dx = -5, dy = 0;
    RestrainMoveDelta(inMargins, wide, dx, dy);
    EXPECT_EQ(1000 + dx, 990);
    dx = -5;
    RestrainMoveDelta(free, wide, dx, dy);
    EXPECT_EQ(dx, -5);
}

// Reaching the threshold is enough, on either axis and in either direction. The distance is
// measured after zooming, so 6 units at zoom 2 count as 12.
TEST(CanvasDrag, ThresholdScalesWithZoomAndDpi) {
    EXPECT_FALSE(DragThresholdReached(1, 11, 0, 12, 96, 96));
    EXPECT_TRUE(DragThresholdReached(1, 12, 0, 12, 96, 96));
    EXPECT_TRUE(DragThresholdReached(1, 0, -12, 12, 96, 96));
    EXPECT_FALSE(DragThresholdReached(1, 17, 0, 12, 144, 96)); // 12 × 1.5 = 18
    EXPECT_TRUE(DragThresholdReached(2, 6, 0, 12, 96, 96));
}

// For corners the side with the larger scale factor leads. At (360, 210) the width grows to 260
// (1.3) and the height to 110 (1.1), so the height becomes 130. For middle markers the other side
// follows: top at 60 gives height 140, hence width 280 centred on x 200.
TEST(CanvasResize, ProportionalRules) {
    const CRectD start{100, 100, 300, 200}; // 200 × 100
    const SizeLimits none;
    struct Case {
        const char* name;
        int marker;
        double x, y;
        CRectD expected;
    } cases[] = {
        {"bottom-right, x wins", HitBottomRight, 360, 210, {100, 100, 360, 230}},
        {"bottom-right, y wins", HitBottomRight, 310, 250, {100, 100, 400, 250}},
        {"top-left, x wins", HitTopLeft, 40, 95, {40, 70, 300, 200}},
        {"top-right, y wins", HitTopRight, 310, 50, {100, 50, 400, 200}},
        {"top keeps centred", HitTop, 0, 60, {60, 60, 340, 200}},
        {"bottom keeps centred", HitBottom, 0, 150, {150, 100, 250, 150}},
        {"right keeps centred", HitRight, 400, 0, {100, 75, 400, 225}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProportionalResize(start, c.marker, c.x, c.y, none), c.expected) << c.name;

    // Height 140 asks for width 280, which the limit cuts to 250. The height is not reduced in
    // turn, so the limit takes precedence over the ratio.
    SizeLimits lim;
    lim.maxW = 250;
    EXPECT_EQ(ProportionalResize(start, HitTop, 0, 60, lim), (CRectD{75, 60, 325, 200}));
    // Degenerate start heights keep the start's left and right; a flat corner keeps the mouse.
    const CRectD flat{100, 100, 300, 100};
    EXPECT_EQ(ProportionalResize(flat, HitBottom, 0, 150, none), (CRectD{100, 100, 300, 150}));
    const CRectD dot{100, 100, 100, 100};
    EXPECT_EQ(ProportionalResize(dot, HitBottomRight, 150, 170, none),
              (CRectD{100, 100, 150, 170}));
}

// Lines count as endless: the meeting point at y 80 lies beyond the side's end at y 100.
TEST(CanvasResize, IntersectLines) {
    // The right side (300,200)→(300,100) against a line through (50,80) parallel to the top side.
    auto p = IntersectLines({300, 200}, {300, 100}, {100, 100}, {50, 80});
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 300, 1e-9);
    EXPECT_NEAR(p->y, 80, 1e-9);
    EXPECT_FALSE(IntersectLines({0, 0}, {10, 0}, {-5, 0}, {3, 7})); // parallel
}

TEST(CanvasResize, OutlineRuleMovesTheDraggedSidesAndStepsBack) {
    const std::vector<CPointD> box{{100, 100}, {300, 100}, {300, 200}, {100, 200}};
    // Corners 0 and 2 describe the rectangle only because this outline is not rotated.
    const auto toRect = [](const std::vector<CPointD>& o) {
        return CRectD{o[0].x, o[0].y, o[2].x, o[2].y};
    };
    const auto any = [](const CRectD&) { return true; };
    EXPECT_EQ(OutlineResize(box, HitBottomRight, {350, 260}, toRect, any),
              (CRectD{100, 100, 350, 260}));
    EXPECT_EQ(OutlineResize(box, HitTop, {200, 40}, toRect, any), (CRectD{100, 40, 300, 200}));
    EXPECT_EQ(OutlineResize(box, HitLeft, {150, 999}, toRect, any), (CRectD{150, 100, 300, 200}));
    // A maximum width of 230 is met by stepping the target back towards the marker.
    const auto maxW = [](const CRectD& r) { return r.right - r.left <= 230; };
    // Width 300 is refused at the mouse's x of 400; the target then goes back one unit at a time
    // until x 330 gives exactly 230.
    const auto r = OutlineResize(box, HitRight, {400, 150}, toRect, maxW);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->right, 330);
    // A limit that no step can meet leaves the object unchanged.
    const auto never = [](const CRectD&) { return false; };
    EXPECT_FALSE(OutlineResize(box, HitRight, {400, 150}, toRect, never));
    // A degenerate outline makes every intersection fail.
    const std::vector<CPointD> line{{100, 100}, {300, 100}, {300, 100}, {100, 100}};
    EXPECT_FALSE(OutlineResize(line, HitTopLeft, {90, 90}, toRect, any));
}

// The edges change by −10, 0, +60 and +30. They are added as they are, not scaled to the other
// object's size.
TEST(CanvasResize, OtherSelectedObjectsFollowEachEdge) {
    const CRectD before{100, 100, 300, 200}, after{90, 100, 360, 230};
    EXPECT_EQ(FollowEdges(before, after, {0, 0, 50, 50}), (CRectD{-10, 0, 110, 80}));
    EXPECT_EQ(FollowEdges(before, after, {400, 10, 420, 40}), (CRectD{390, 10, 480, 70}));
}

// With y growing downwards, the mouse moves from the right of the centre to below it, a quarter
// turn: 30 + 90 = 120, or 30 − 90 = −60 for a mirrored outline. An empty outline counts as
// clockwise.
TEST(CanvasRotate, FullTurnAndMirroredOutline) {
    const CPointD c{200, 150};
    const std::vector<CPointD> outline{{100, 100}, {300, 100}, {300, 200}, {100, 200}};
    const std::vector<CPointD> mirrored{{300, 100}, {100, 100}, {100, 200}, {300, 200}};
    EXPECT_TRUE(RotationClockwise(outline, c));
    EXPECT_FALSE(RotationClockwise(mirrored, c));
    EXPECT_TRUE(RotationClockwise({}, c));

    const double start = PointAngle(300, 150, c.x, c.y);
    EXPECT_NEAR(RotatedAngle(30, start, PointAngle(200, 250, c.x, c.y), true), 120, 1e-5);
    EXPECT_NEAR(RotatedAngle(30, start, PointAngle(200, 250, c.x, c.y), false), -60, 1e-5);
    // Around the full turn back to the start.
    double angle = 0;
    for (double a = 0; a <= 360; a += 45) {
        const double rad = a * 3.14159265358979323846 / 180;
        angle = RotatedAngle(
            30, start, PointAngle(c.x + 100 * std::cos(rad), c.y + 100 * std::sin(rad), c.x, c.y),
            true);
    }
    EXPECT_NEAR(angle, 30, 1e-4);
    // Tolerance 0 demands this exact value: π/2 in single precision, which differs from the double
    // from the eighth decimal on.
    EXPECT_NEAR(PointAngle(200, 250, c.x, c.y), 1.5707963705062866, 0);
    EXPECT_NEAR(PointAngle(200, 50, c.x, c.y), -1.5707963705062866, 0);
}

// An offset of up to 16 does not count as a deviation: dy 16 is still Left, −17 is UpLeft. When
// both offsets are that small, the sign of dy picks Up or Down.
TEST(CanvasAutoScroll, DirectionsAroundTheAnchor) {
    struct Case {
        int dx, dy;
        ScrollDirection expected;
    } cases[] = {
        {10, -30, ScrollDirection::Up},   {20, -30, ScrollDirection::UpRight},
        {20, 0, ScrollDirection::Right},  {20, 30, ScrollDirection::DownRight},
        {0, 5, ScrollDirection::Down},    {-20, 30, ScrollDirection::DownLeft},
        {-20, 16, ScrollDirection::Left}, {-20, -17, ScrollDirection::UpLeft},
        {-16, -1, ScrollDirection::Up},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoScrollDirection(100 + c.dx, 100 + c.dy, 100, 100), c.expected)
            << c.dx << "," << c.dy;
}

// Distances run 5, 5, 2. A negative kind updates distance and margin but leaves the earlier kind
// standing, and a NaN distance never compares as smaller.
TEST(CanvasAlignment, FirstComparisonWinsThenOnlyStrictlyCloser) {
    AxisBest best;
    best.Test(105, 1, 100);
    best.Test(95, 0, 100); // the same distance does not replace
    EXPECT_EQ(best.kind, 1);
    best.Test(98, -1, 100, true); // closer; no kind written
    EXPECT_EQ(best.kind, 1);
    EXPECT_EQ(best.distance, 2);
    EXPECT_TRUE(best.margin);
    best.Test(kNaN, 2, 100);
    EXPECT_EQ(best.distance, 2);
}

} // namespace
} // namespace qc::ui::canvas
