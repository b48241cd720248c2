/*
 * Tests the sampling of colours and widths along a path, the vertex batches, and the life of a
 * stroke job. The attribute tests write segment lengths into the job's context, sample the style
 * and compare the arrays that result. The batch tests count vertices after jumps and appends, and
 * the job tests check what a reset restores and which contexts produce output.
 */
#include <gtest/gtest.h>

#include "pixel/stroke/StrokeJob.h"

namespace qc::pixel::stroke {
namespace {

StrokeColor Grey(float v) {
    return {v, v, v, 1.0f};
}

// A context of vertices at the given arc-length steps (entry 0 is 0).
void FillContext(StrokeContext& ctx, const std::vector<double>& steps) {
    // The steps are distances from the previous vertex, so {0, 3, 30, 100} puts the vertices at
    // arc lengths 0, 3, 33 and 133. The points themselves stay at the origin, and a test that
    // needs real geometry has to move them.
    ctx.segmentLengths = steps;
    ctx.count = int32_t(steps.size());
    ctx.points->assign(steps.size(), StrokePoint{});
}

TEST(StrokeAttributes, OneStopAndOneWidthPointColourEveryVertex) {
    StrokeJob job;
    job.style.stops.push_back({5.0, {0.1f, 0.2f, 0.3f, 0.4f}});
    job.style.widths.push_back({50.0, 7.0});
    FillContext(job.context, {0, 3, 30, 100});
    SampleStrokeAttributes(&job.context, job.style);
    for (int k = 0; k < 4; ++k) {
        // The vertices lie on both sides of the stop at 5 and of the width point at 50, so a lone
        // entry must apply whatever its position.
        EXPECT_EQ(job.context.colors[k].g, 0.2f);
        EXPECT_EQ(job.context.widths[k], 7.0);
    }
}

TEST(StrokeAttributes, StopsBeforeBetweenAndBeyond) {
    StrokeJob job;
    job.style.stops.push_back({10.0, Grey(0.0f)});
    job.style.stops.push_back({20.0, Grey(1.0f)});
    job.style.widths.push_back({10.0, 2.0});
    job.style.widths.push_back({20.0, 4.0});
    // s = 0, 15, 20 - 5e-7, 25, 9.9999995 (a step back keeps the cursors ahead)
    FillContext(job.context, {0, 15, 5 - 5e-7, 5 + 5e-7, -15.0000005});
    SampleStrokeAttributes(&job.context, job.style);
    const auto& c = job.context.colors;
    const auto& w = job.context.widths;
    EXPECT_EQ(c[0].r, 0.0f); // before the first stop: the first stop
    EXPECT_EQ(w[0], 2.0);
    // Arc length 15 is half way between 10 and 20, which gives a grey of 0.5 and a width of 2 +
    // 0.5 * 2 = 3.
    EXPECT_NEAR(c[1].r, 0.5f, 1e-6);
    EXPECT_DOUBLE_EQ(w[1], 3.0);
    EXPECT_EQ(c[2].r, 1.0f); // within 1e-6 of a stop: exactly that stop
    EXPECT_EQ(w[2], 4.0);
    EXPECT_EQ(c[3].r, 1.0f); // beyond the last stop: the stop at the upper cursor
    EXPECT_EQ(w[3], 4.0);
    // 5e-7 before the first stop with the upper cursor ahead: the colour factor is clamped,
    // the width factor is not.
    EXPECT_EQ(c[4].r, 0.0f);
    // The factor is (9.9999995 - 10) / 10 = -5e-8, which takes the width about 1e-7 below 2.
    EXPECT_LT(w[4], 2.0);
}

TEST(StrokeAttributes, EmptyListsLeaveTheContext) {
    StrokeJob job;
    job.style.widths.push_back({0.0, 2.0});
    FillContext(job.context, {0, 1});
    SampleStrokeAttributes(&job.context, job.style);
    // With no colour stops the colours stay empty even though there is a width point.
    EXPECT_TRUE(job.context.colors.empty());
    // A null context must be accepted without a crash.
    SampleStrokeAttributes(nullptr, job.style);
}

TEST(StrokeBatches, JumpDoublesTheNextVertexOfAStripOnly) {
    StrokeBatch strip;
    strip.mode = kStrokeStrip;
    PushStrokeVertex(strip, {0, 0}, Grey(1));
    PushStrokeVertex(strip, {1, 0}, Grey(1));
    JumpStrokeBatch(strip);
    EXPECT_EQ(strip.count, 3);
    // The jump has already repeated vertex 1 in slot 2, so the new vertex goes to slot 3, and its
    // double to slot 4 brings the count to 5.
    EXPECT_EQ(PushStrokeVertex(strip, {5, 5}, Grey(1)), 3);
    EXPECT_EQ(strip.count, 5);
    EXPECT_EQ(strip.vertices[1].x, strip.vertices[2].x);
    EXPECT_EQ(strip.vertices[3].x, 5.0f);
    EXPECT_EQ(strip.vertices[4].x, 5.0f);
    EXPECT_EQ(int(strip.vertices.size()), strip.count);

    StrokeBatch triangles;
    PushStrokeVertex(triangles, {0, 0}, Grey(1));
    JumpStrokeBatch(triangles);
    PushStrokeVertex(triangles, {1, 1}, Grey(1), true);
    // On a triangle list the jump does nothing, so the second push is not doubled.
    EXPECT_EQ(triangles.count, 2);
    EXPECT_EQ(triangles.vertices[1].a, 0.0f);
}

TEST(StrokeBatches, AppendConvertsStripsOfThreeOrMore) {
    for (int n : {0, 1, 2, 3, 6}) {
        StrokeBatch strip;
        strip.mode = kStrokeStrip;
        for (int i = 0; i < n; ++i) {
            PushStrokeVertex(strip, {double(i), 0}, Grey(1));
        }
        StrokeBatch dst;
        AppendStrokeBatch(dst, strip);
        // A strip of n vertices holds n - 2 triangles, so 6 vertices become 12, and the last
        // triangle starts at index 9 with strip vertices 3, 4 and 5.
        const int want = n > 2 ? 3 * (n - 2) : 0;
        EXPECT_EQ(dst.count, want) << n;
        EXPECT_EQ(int(dst.vertices.size()), want);
        if (n == 6) {
            // triangle i - 2, i - 1, i for i = 2 .. 5
            EXPECT_EQ(dst.vertices[9].x, 3.0f);
            EXPECT_EQ(dst.vertices[11].x, 5.0f);
        }
        StrokeBatch strips;
        strips.mode = kStrokeStrip;
        AppendStrokeBatch(strips, dst); // triangles onto a strip: nothing
        EXPECT_EQ(strips.count, 0);
    }
}

TEST(StrokeJobs, ResetLeavesTheEmptyState) {
    StrokeJob job;
    job.options.cap = 23;
    job.options.feather = true;
    job.innerOptions.constantWidth = true;
    job.useMax = true;
    job.output.emplace_back();
    job.style.stops.push_back({0, Grey(1)});
    StrokeBatchList* before = job.options.output;
    ResetStrokeJob(job, true, true);
    // A reset job has bevel joints, unlike a default-constructed StrokeOptions, which has miters.
    EXPECT_EQ(job.options.joint, kJointBevel);
    EXPECT_EQ(job.options.cap, 0);
    EXPECT_FALSE(job.options.feather);
    EXPECT_FALSE(job.innerOptions.constantWidth);
    EXPECT_FALSE(job.useMax);
    EXPECT_TRUE(job.output.empty());
    EXPECT_TRUE(job.style.stops.empty());
    // The output pointer must survive the reset and still refer to the job's own list, or later
    // batches would be dropped or written elsewhere.
    EXPECT_EQ(job.options.output, &job.output);
    EXPECT_EQ(before, &job.output);
}

TEST(StrokeJobs, GeometryNeedsTheJobsOwnContextWithVertices) {
    StrokeJob job;
    job.style.stops.push_back({0, Grey(1)});
    job.style.widths.push_back({0, 4.0});
    StrokeContext foreign;
    InitStrokeContext(foreign);
    FillContext(foreign, {0, 10});
    (*foreign.points)[1].x = 10;
    // The foreign context has usable vertices, and the job has a colour and a width, so the empty
    // output comes from the context not being the job's own.
    BuildStrokeGeometry(foreign, &job);
    EXPECT_TRUE(job.output.empty());
    FillContext(job.context, {0, 10});
    (*job.context.points)[1].x = 10;
    BuildStrokeGeometry(job.context, nullptr);
    EXPECT_TRUE(job.output.empty());
    BuildStrokeGeometry(job.context, &job);
    EXPECT_FALSE(job.output.empty());
}

} // namespace
} // namespace qc::pixel::stroke
