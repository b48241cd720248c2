/*
 * Checks how a three-point anchor is turned into triangles, and how triangles are cut along a
 * line. The anchor tests build an anchor of uniform weight, run BuildAnchor on it, then read the
 * join record at the middle vertex and the vertices left in the anchor's own batch. The knife
 * tests cut one triangle through a record first, then a whole batch in place, where results that
 * need more room go to the end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "pixel/stroke/StrokeGeometry.h"

namespace qc::pixel::stroke {
namespace {

StrokeAnchor MakeAnchor(StrokeVec p0, StrokeVec p1, StrokeVec p2, double w) {
    StrokeAnchor a;
    a.points[0] = p0;
    a.points[1] = p1;
    a.points[2] = p2;
    for (int i = 0; i < 3; ++i) {
        a.colors[i] = {0, 0, 1, 1};
        a.weights[i] = w;
    }
    return a;
}

// Feathering stays off, so the fade width comes straight from the pen weight. A cap kind passed
// without a placement decade applies to both ends.
StrokeOptions Options(uint8_t joint, uint8_t cap = kCapButt) {
    StrokeOptions o;
    o.joint = joint;
    o.cap = cap;
    return o;
}

TEST(StrokeAnchors, SharpMitersBecomeBevels) {
    struct Case {
        StrokeVec p2;
        uint8_t joint;
        uint8_t want;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 10},    kJointMiter, kJointBevel}, // about 5.7 degrees between the segments
        {{0, 25},    kJointMiter, kJointMiter}, // about 14 degrees
        {{100, 100}, kJointMiter, kJointMiter},
        {{100, 100}, kJointRound, kJointRound},
        {{200, 0},   kJointRound, kJointMiter}, // straight on: plain offsets and a miter
    };
    // clang-format on
    for (const Case& c : cases) {
        StrokeAnchor a = MakeAnchor({0, 0}, {100, 0}, c.p2, 8);
        const StrokeOptions o = Options(c.joint);
        BuildAnchor(a, o, false, false);
        EXPECT_EQ(a.records[1].jointKind, c.want) << c.p2.x << "," << c.p2.y;
        EXPECT_GT(a.batch.count, 0);
        EXPECT_EQ(a.batch.count % 3, 0);
    }
}

TEST(StrokeAnchors, StraightOnUsesThePlainOffsets) {
    StrokeAnchor a = MakeAnchor({0, 0}, {50, 0}, {100, 0}, 8);
    BuildAnchor(a, Options(kJointMiter), false, false);
    const StrokeJoinRecord& r = a.records[1];
    EXPECT_DOUBLE_EQ(r.miterOffset.x, r.coreOffset.x);
    EXPECT_DOUBLE_EQ(r.miterOffset.y, r.coreOffset.y);
    // A pen of 8 has a core half width of 2.5 + 0.5 * (8 - 6) = 3.5. The absolute value leaves
    // open which side of the line the offset points to.
    EXPECT_NEAR(std::fabs(r.coreOffset.y), 3.5, 1e-12);
    for (const StrokeVertex& v : a.batch.vertices) {
        EXPECT_LE(std::fabs(v.y), 3.5f + 1.08f + 1e-4f);
    }
}

TEST(StrokeAnchors, ATurnStraightBackIsOneSegment) {
    StrokeAnchor a = MakeAnchor({0, 0}, {50, 0}, {20, 0}, 8);
    BuildAnchor(a, Options(kJointMiter), false, false);
    // One segment (6 triangles) with a cap at its start (4 triangles).
    EXPECT_EQ(a.batch.count, 30);
    float maxX = -1;
    for (const StrokeVertex& v : a.batch.vertices) {
        maxX = std::max(maxX, v.x);
    }
    // The turn is at x = 50, so a vertex beyond it would mean that a join or a cap was drawn
    // there.
    EXPECT_LE(maxX, 50.0f + 1e-4f);
}

TEST(StrokeAnchors, ThinAnchorsAreTwoSegments) {
    StrokeAnchor a = MakeAnchor({0, 0}, {20, 0}, {20, 20}, 1.0);
    BuildAnchor(a, Options(kJointMiter), false, false);
    // Two segments of 6 triangles make 2 * 18 = 36 vertices, which leaves no room for cap or join
    // triangles.
    EXPECT_EQ(a.batch.count, 36);
    // With feathering the pen plus the factor decides.
    StrokeAnchor f = MakeAnchor({0, 0}, {20, 0}, {20, 20}, 1.0);
    StrokeOptions o = Options(kJointMiter);
    o.feather = true;
    o.feathering = 0.7;
    BuildAnchor(f, o, false, false);
    // Both anchors have the same points and weight, so a different count can come only from the
    // feathering options.
    EXPECT_NE(f.batch.count, 36);
}

TEST(StrokeAnchors, ShortSegmentsNextToWidePensDegenerate) {
    // A sharp turn with a pen of 40: the inner edges cross before they reach the vertex, on the
    // incoming side (keep previous) or on the outgoing one.
    StrokeAnchor a = MakeAnchor({0, 0}, {30, 0}, {0, 10}, 40);
    // A pen of 40 has a core half width of 2.5 + 0.5 * 34 = 19.5, large against an incoming
    // segment of 30 here and of 10 below.
    BuildAnchor(a, Options(kJointMiter), false, false);
    EXPECT_TRUE(a.records[1].coreDegenerate);
    EXPECT_TRUE(a.records[1].keepPrevious);
    EXPECT_EQ(a.batch.count % 3, 0);
    StrokeAnchor o = MakeAnchor({0, 0}, {10, 0}, {-40, 20}, 40);
    BuildAnchor(o, Options(kJointMiter), false, false);
    EXPECT_TRUE(o.records[1].coreDegenerate);
    EXPECT_FALSE(o.records[1].keepPrevious);
    StrokeAnchor b = MakeAnchor({0, 0}, {100, 0}, {100, 100}, 8);
    BuildAnchor(b, Options(kJointMiter), false, false);
    // Here core and fade reach 3.5 + 1.08 = 4.58 from the path, little against segments of 100, so
    // neither pair of inner edges crosses.
    EXPECT_FALSE(b.records[1].coreDegenerate);
    EXPECT_FALSE(b.records[1].fadeDegenerate);
}

TEST(StrokeAnchors, RoundJointsShrinkTheCapSteps) {
    StrokeAnchor a = MakeAnchor({0, 0}, {100, 0}, {100, 100}, 8);
    BuildAnchor(a, Options(kJointRound), true, true);
    EXPECT_NEAR(std::hypot(a.records[1].capStep.x, a.records[1].capStep.y), 0.01, 1e-12);
    StrokeAnchor m = MakeAnchor({0, 0}, {100, 0}, {100, 100}, 8);
    BuildAnchor(m, Options(kJointMiter), true, true);
    EXPECT_NEAR(std::hypot(m.records[1].capStep.x, m.records[1].capStep.y), 1.0, 1e-12);
}

TEST(StrokeKnife, CutsAwayZeroOneTwoOrThreeVertices) {
    struct Case {
        double lineX;
        double outX;
        int result;
        int kept;
    };
    // Triangle (0, 0), (10, 0), (0, 10) against the vertical line x = lineX.
    // clang-format off
    const Case cases[] = {
        {20, 100,  0, 3},
        { 5, 100,  1, 4},
        { 5, -100, 2, 3},
        {20, -100, 3, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        KnifeCutRecord r;
        r.points[0] = {0, 0};
        r.points[1] = {10, 0};
        r.points[2] = {0, 10};
        r.colors[0] = {0, 0, 0, 1};
        r.colors[1] = {1, 0, 0, 1};
        r.colors[2] = {0, 0, 0, 1};
        // The third argument is a point on the side to remove, and the result is the number of
        // vertices lost. Cutting at x = 5 with the right side removed loses (10, 0) and leaves a
        // quad through (5, 0) and (5, 5); removing the left side loses the other two and leaves a
        // triangle.
        EXPECT_EQ(KnifeCutTriangle({c.lineX, -100}, {c.lineX, 100}, {c.outX, 0}, r), c.result);
        EXPECT_EQ(r.keptCount, c.kept);
        // The bound of 5 fits the partial cuts alone: the uncut triangle reaches x = 10 and would
        // fail it.
        if (c.result == 1 || c.result == 2) {
            for (int k = 0; k < r.keptCount; ++k) {
                if (c.outX > 0) {
                    EXPECT_LE(r.keptPoints[k].x, 5.0 + 1e-12);
                } else {
                    EXPECT_GE(r.keptPoints[k].x, 5.0 - 1e-12);
                }
            }
            // The cut points take the edge blend: half way to the red vertex.
            EXPECT_NEAR(r.keptColors[c.result == 1 ? 2 : 1].r, 0.5f, 1e-6);
        }
    }
}

TEST(StrokeKnife, BatchCutsRewriteAndAppend) {
    StrokeBatch batch;
    const StrokeColor c{1, 1, 1, 1};
    PushStrokeVertex(batch, {0, 0}, c);
    PushStrokeVertex(batch, {10, 0}, c);
    PushStrokeVertex(batch, {0, 10}, c);
    PushStrokeVertex(batch, {20, 0}, c); // wholly on the cut side
    PushStrokeVertex(batch, {30, 0}, c);
    PushStrokeVertex(batch, {20, 10}, c);
    KnifeCutBatch(batch, {5, -100}, {5, 100}, {100, 0});
    // The first triangle becomes a quad, one triangle rewritten in place and one appended; the
    // second keeps its three slots although nothing of it is left: 3 + 3 + 3 = 9.
    ASSERT_EQ(batch.count, 9);
    EXPECT_EQ(batch.vertices[4].x, 20.0f); // collapsed onto its first vertex
    EXPECT_EQ(batch.vertices[5].y, 0.0f);
    for (const StrokeVertex& v : batch.vertices) {
        // Slots 3 to 5 hold the collapsed triangle, which still lies at x = 20 but has no area.
        if (&v < &batch.vertices[3] || &v >= &batch.vertices[6]) {
            EXPECT_LE(v.x, 5.0f);
        }
    }
    StrokeBatch untouched = batch;
    KnifeCutBatch(untouched, {500, -100}, {500, 100}, {1000, 0});
    EXPECT_EQ(untouched.count, 9);
}

} // namespace
} // namespace qc::pixel::stroke
