/*
 * Checks how a polyline's points and pen turn into a stroke job: first the colour conversions,
 * then the preparation of the points, then the full build down to vertices and bounds. The
 * preparation tests write raw points into a fresh job, set the few input fields they depend on and
 * read the style and context that come back. A full build resets the context, so the tests that
 * run it look at the style, the output batches and the returned box instead. The stop and width
 * functions for per-point styles are also called directly, without a path, because they need just
 * the records and the segment lengths.
 */
#include "objects/polyline/StrokeMesh.h"

#include <gtest/gtest.h>

namespace qc::polyline {
namespace {

using qc::pixel::agg_ext::MergedGradientStop;

// Replaces the contents of the vector the context refers to and leaves context.count alone; the
// preparation sets the count from the final number of points.
void SetPoints(stroke::StrokeJob& job, const std::vector<stroke::StrokePoint>& points) {
    *job.context.points = points;
}

TEST(StrokeMesh, ColourWordsAndDoubles) {
    // The lowest byte is red, so 0x80FF0000 reads as red 0, green 0, blue 255 and alpha 128.
    const stroke::StrokeColor c = ColorWordToStrokeColor(0x80FF0000u);
    EXPECT_EQ(c.r, 0.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 1.0f);
    EXPECT_EQ(c.a, 128.0f / 255.0f);
    const stroke::StrokeColor d = ColorDoublesToStrokeColor(255, 51, 0, 127.5);
    EXPECT_EQ(d.r, 1.0f);
    EXPECT_EQ(d.g, 0.2f);
    EXPECT_EQ(d.a, 0.5f);
}

TEST(StrokeMesh, ClosedPathsEndExplicitlyOnce) {
    struct Case {
        std::vector<stroke::StrokePoint> points;
        std::size_t want;
    };
    const Case cases[] = {
        // The last vertex repeats the first: the closing segment is there already.
        {{{0, 0, 1}, {10, 0, 2}, {10, 10, 2}, {0, 0, 2}, {0, 0, kStrokeEndPolygon}}, 4},
        // It differs: the first vertex is appended as a line-to.
        {{{0, 0, 1}, {10, 0, 2}, {10, 10, 2}, {0, 0, kStrokeEndPolygon}}, 4},
        // Open paths stay as they are; vertices closer than 1e-7 count as one.
        {{{0, 0, 1}, {10, 0, 2}, {10 + 5e-8, 5e-8, 2}, {10, 10, 2}}, 3},
    };
    for (const Case& c : cases) {
        stroke::StrokeJob job;
        SetPoints(job, c.points);
        StrokeMeshInput input;
        ASSERT_TRUE(PrepareStrokePoints(job, input, 1.0));
        EXPECT_EQ(job.context.points->size(), c.want);
        EXPECT_EQ(job.context.count, std::int32_t(c.want));
        // There is one length per point, not per segment: the first entry is 0, so that the index
        // of a point is also the index of the way leading to it.
        EXPECT_EQ(job.context.segmentLengths.size(), c.want);
        EXPECT_EQ(job.context.segmentLengths[0], 0.0);
    }
    stroke::StrokeJob job;
    // The end-of-polygon record gives way to a line back to the first vertex, which differs from
    // the last one (0, 10). The square then has four sides of 10, hence the total of 40.
    SetPoints(job, {{0, 0, 1}, {10, 0, 2}, {10, 10, 2}, {0, 10, 2}, {0, 0, kStrokeEndPolygon}});
    PrepareStrokePoints(job, {}, 1.0);
    EXPECT_EQ(job.context.points->back().x, 0.0);
    EXPECT_EQ(job.context.points->back().y, 0.0);
    EXPECT_EQ(job.context.points->back().kind, kStrokeLineTo);
    EXPECT_DOUBLE_EQ(job.context.totalLength, 40.0);
}

TEST(StrokeMesh, GradientStopsSplitTheSegments) {
    // Three straight segments of 100, 4 and 100 px; visible length 204.
    const std::vector<stroke::StrokePoint> path{{0, 0, 1}, {100, 0, 2}, {104, 0, 2}, {204, 0, 2}};
    struct Case {
        std::vector<double> offsets;
        std::size_t vertices;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 1},                          4}, // two entries never split
        {{0, 0.25, 1},                    5}, // 51 px: inside the first segment
        {{0, 0.5, 1},                     4}, // 102 px: the last stop of a 4-px segment
        {{0, 0.25, 0.49, 0.5, 0.75, 1},   7}, // 51, 99.96 and 153; not 102 (4-px segment)
        {{0, 100 / 204.0, 1},             4}, // on a vertex: nothing to add
    };
    // clang-format on
    for (const Case& c : cases) {
        std::vector<MergedGradientStop> table;
        for (double o : c.offsets) {
            // The stops share one colour, since just their offsets decide where the path is split.
            table.push_back({255, 0, 0, 255, o});
        }
        stroke::StrokeJob job;
        SetPoints(job, path);
        StrokeMeshInput input;
        input.penMode = 2;
        // Offsets are fractions of this length: 0.25 falls at 51 px and 0.75 at 153 px.
        input.pathLength = 204;
        input.gradient = &table;
        ASSERT_TRUE(PrepareStrokePoints(job, input, 1.0));
        EXPECT_EQ(job.context.points->size(), c.vertices) << c.offsets.size();
        // A stop that adds no vertex must still reach the style, so this count follows the offsets
        // and not the points.
        EXPECT_EQ(job.style.stops.size(), c.offsets.size());
        double sum = 0;
        for (double d : job.context.segmentLengths) {
            sum += d;
        }
        // Splitting puts new vertices on the existing line, so the lengths must still add up to
        // 100 + 4 + 100.
        EXPECT_NEAR(sum, 204.0, 1e-9);
    }
}

TEST(StrokeMesh, SolidPenGivesOneStopAndOneWidthPoint) {
    stroke::StrokeJob job;
    SetPoints(job, {{0, 0, 1}, {50, 0, 2}});
    StrokeMeshInput input;
    input.penColour = 0xFF0000FFu;
    input.penWidth = 8;
    const StrokeBounds b = BuildStrokeMesh(job, input, 2.0, true);
    ASSERT_EQ(job.style.stops.size(), 1u);
    EXPECT_EQ(job.style.stops[0].position, 0.0);
    EXPECT_EQ(job.style.stops[0].color.r, 1.0f);
    ASSERT_EQ(job.style.widths.size(), 1u);
    // Widths are stored in pixels of the image: 8 at zoom 1 becomes 16 at zoom 2.
    EXPECT_EQ(job.style.widths[0].width, 16.0);
    EXPECT_FALSE(job.output.empty());
    EXPECT_EQ(job.context.count, 0); // the context is reset after the build
    // A pen of 16 px: t = 7.5, fade 1.08.
    EXPECT_NEAR(b.y0, -8.58, 1e-4);
    // The line runs along y = 0, so the box reaches 7.5 + 1.08 = 8.58 to both sides.
    EXPECT_NEAR(b.y1, 8.58, 1e-4);
    stroke::StrokeJob empty;
    // A lone point is too short for a stroke. The box must come back as zeros although bounds are
    // wanted, not as a box around (3, 4).
    SetPoints(empty, {{3, 4, 1}});
    const StrokeBounds none = BuildStrokeMesh(empty, input, 1.0, true);
    EXPECT_TRUE(empty.output.empty());
    EXPECT_EQ(none.x1, 0.0);
}

TEST(StrokeMesh, HugePathsAreBounded) {
    stroke::StrokeJob job;
    std::vector<stroke::StrokePoint> zigzag;
    // This makes 65536 + 1000 points, more than a mesh takes, with a sharp turn at the inner
    // points to provoke many join vertices.
    for (std::size_t i = 0; i < kMaxStrokePathPoints + 1000; ++i) {
        zigzag.push_back({double(i), double((i % 2) * 40), 2});
    }
    SetPoints(job, zigzag);
    StrokeMeshInput input;
    input.penWidth = 30;
    BuildStrokeMesh(job, input, 1.0, false);
    std::size_t vertices = 0;
    for (const stroke::StrokeBatch& b : job.output) {
        vertices += b.vertices.size();
    }
    // Both ends matter: a path over the limit must still draw something, and the sum over the
    // batches must stay within 2^24.
    EXPECT_GT(vertices, 0u);
    EXPECT_LE(vertices, kMaxStrokeVertices);
}

} // namespace
} // namespace qc::polyline

namespace qc::polyline {
namespace {

// Only red varies, and both colour weights are 1, which puts the middle stop of a segment halfway
// along it.
PolylineSegmentStyle Segment(double r0, double r1, double w0, double w1) {
    PolylineSegmentStyle s;
    s.start = {{r0, 0, 0, 255}, 1};
    s.end = {{r1, 0, 0, 255}, 1};
    s.startWidth = w0;
    s.endWidth = w1;
    return s;
}

TEST(StrokeMesh, PointStylesPlaceStopsAndWidthsAlongTheVisibleLength) {
    const std::vector<PolylineSegmentStyle> records{Segment(255, 0, 1, 3), Segment(0, 0, 3, 3)};
    const std::vector<double> lengths{100, 50};
    StrokePointStyles in{&records, &lengths, 0, 100};
    stroke::StrokeStyle style;
    // At zoom 2 the lengths 100 and 50 become 200 and 100, so the stops belong at 0, 100, 200 and
    // 300 before the nudge.
    AddPointColorStops(style, in, 2.0);
    // Segment 0: its start, the middle at equal weights, segment 1's start, then the end.
    ASSERT_EQ(style.stops.size(), 4u);
    EXPECT_NEAR(style.stops[0].position, 0.0, 1e-12);
    EXPECT_NEAR(style.stops[1].position, 100.001, 1e-9); // nudged: min(p + 0.001, p * 1.001)
    EXPECT_NEAR(style.stops[1].color.r, 0.5f, 1e-6);
    EXPECT_NEAR(style.stops[2].position, 200.001, 1e-9);
    EXPECT_NEAR(style.stops[3].position, 300.001, 1e-9);
    AddPointWidthPoints(style, in, 2.0);
    ASSERT_EQ(style.widths.size(), 4u);
    // The widths 1 and 3 give t = 0.25, so the factor is 1 + 0.25 * 2 = 1.5 and the place is 0.25
    // * 200 = 50, plus the nudge.
    EXPECT_DOUBLE_EQ(style.widths[1].width, 1.5); // at t = 1 / (1 + 3)
    EXPECT_NEAR(style.widths[1].position, 50.001, 1e-9);
    EXPECT_EQ(style.widths[3].width, 3.0);

    // Records that do not match the lengths add nothing; the mesh takes the pen's values.
    const std::vector<double> wrong{100};
    stroke::StrokeStyle none;
    AddPointColorStops(none, {&records, &wrong, 0, 100}, 1.0);
    AddPointWidthPoints(none, {&records, &wrong, 0, 100}, 1.0);
    EXPECT_TRUE(none.stops.empty());
    EXPECT_TRUE(none.widths.empty());
}

TEST(StrokeMesh, WidthFactorsOfOneTakeThePenWidth) {
    const std::vector<PolylineSegmentStyle> ones{Segment(0, 0, 1, 1)};
    const std::vector<PolylineSegmentStyle> varying{Segment(0, 0, 0.5, 2)};
    const std::vector<double> lengths{60};
    for (const auto* records : {&ones, &varying}) {
        stroke::StrokeJob job;
        *job.context.points = {{0, 0, 1}, {60, 0, 2}};
        StrokeMeshInput input;
        input.penWidth = 8;
        input.pathLength = 60;
        input.pointStyles = {records, &lengths, 0, 100};
        ASSERT_TRUE(PrepareStrokePoints(job, input, 1.0));
        // When the factors are all 1 the records say nothing about width, and a single point with
        // the pen's 8 px is expected.
        if (records == &ones) {
            ASSERT_EQ(job.style.widths.size(), 1u);
            EXPECT_EQ(job.style.widths[0].width, 8.0);
        } else {
            ASSERT_GT(job.style.widths.size(), 1u);
            // The factors multiply the pen width: 0.5 * 8 = 4 at the start and 2 * 8 = 16 at the
            // end.
            EXPECT_EQ(job.style.widths[0].width, 4.0);
            EXPECT_EQ(job.style.widths.back().width, 16.0);
        }
    }
}

} // namespace
} // namespace qc::polyline
