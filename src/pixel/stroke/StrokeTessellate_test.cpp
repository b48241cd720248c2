#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pixel/stroke/StrokeGeometry.h"

namespace qc::pixel::stroke {
namespace {

struct Built {
    StrokeBatchList output;
    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    int modes[6] = {0, 0, 0, 0, 0, 0};
    int vertices = 0;
};

// Tessellates a path with one colour and one weight per vertex (constant when one weight).
Built Tessellate(const std::vector<StrokeVec>& path, std::vector<double> weights, uint8_t cap,
                 uint8_t joint = kJointMiter, bool alwaysApproximate = false) {
    Built out;
    std::vector<StrokePoint> points;
    for (const StrokeVec& p : path) {
        points.push_back({p.x, p.y, 2});
    }
    const bool constant = weights.size() == 1;
    std::vector<StrokeColor> colors(path.size(), StrokeColor{1, 0, 0, 1});
    if (constant) {
        weights.resize(path.size(), weights[0]);
    }
    StrokeOptions options;
    options.output = &out.output;
    options.cap = cap;
    options.joint = joint;
    StrokeInnerOptions inner;
    inner.constantWidth = constant;
    inner.alwaysApproximate = alwaysApproximate;
    TessellatePolyline(points.data(), colors.data(), weights.data(), int32_t(points.size()),
                       options, inner);
    for (const StrokeBatch& b : out.output) {
        EXPECT_EQ(b.count, int32_t(b.vertices.size()));
        ++out.modes[b.mode];
        out.vertices += b.count;
        for (const StrokeVertex& v : b.vertices) {
            out.minX = std::min(out.minX, v.x);
            out.maxX = std::max(out.maxX, v.x);
            out.minY = std::min(out.minY, v.y);
            out.maxY = std::max(out.maxY, v.y);
        }
    }
    return out;
}

TEST(StrokeTessellation, CapCodesPickTheCappedEnds) {
    // Square caps lengthen a pen of 10 (t 4.5, r 1.08) by 5.58 at each capped end.
    struct Case {
        uint8_t code;
        float minX, maxX;
        int vertices;
    };
    // clang-format off
    const Case cases[] = {
        { 2, 4.42f, 35.58f, 42},
        {12, 4.42f, 30.0f,  30},
        {22, 10.0f, 35.58f, 30},
        {32, 10.0f, 30.0f,  18},
    };
    // clang-format on
    for (const Case& c : cases) {
        const Built b = Tessellate({{10, 10}, {30, 10}}, {10}, c.code);
        EXPECT_NEAR(b.minX, c.minX, 1e-4) << int(c.code);
        EXPECT_NEAR(b.maxX, c.maxX, 1e-4) << int(c.code);
        EXPECT_EQ(b.vertices, c.vertices) << int(c.code);
        EXPECT_EQ(b.output.size(), 1u);
    }
}

TEST(StrokeTessellation, ThinConstantPathsAreBuiltExactly) {
    const std::vector<StrokeVec> straight{{0, 0}, {10, 0}, {20, 0}, {30, 0}, {40, 0}};
    const Built thin = Tessellate(straight, {1.5}, 0);
    EXPECT_EQ(thin.modes[kStrokeStrip], 0);
    EXPECT_EQ(thin.output.size(), 1u);
    // A wider pen makes strips of the straight run: core, outer and inner fade, both ends.
    const Built wide = Tessellate(straight, {4}, 0);
    EXPECT_EQ(wide.modes[kStrokeStrip], 3);
    EXPECT_EQ(wide.modes[kStrokeTriangles], 2);
    // The strips run through every inner vertex and the middle of the last segment.
    EXPECT_EQ(wide.output[0].count, 2 * 4);
}

TEST(StrokeTessellation, SharpTurnsMakeOneExactRange) {
    const Built zigzag = Tessellate({{0, 0}, {20, 40}, {40, 0}, {60, 40}, {80, 0}}, {10}, 0);
    EXPECT_EQ(zigzag.output.size(), 1u);
    EXPECT_EQ(zigzag.modes[kStrokeTriangles], 1);
    // Straight run, sharp turn, straight run: strips, exact, strips.
    const Built mixed =
        Tessellate({{0, 0}, {20, 0}, {40, 0}, {60, 0}, {60, 20}, {60, 40}, {60, 60}}, {4}, 0);
    EXPECT_GE(mixed.modes[kStrokeStrip], 6);
    EXPECT_GE(mixed.modes[kStrokeTriangles], 1);
    EXPECT_NEAR(mixed.maxY, 60, 1e-4); // a butt cap: the fade ends at the last vertex
}

TEST(StrokeTessellation, VerticalOnePixelLineMovesToThePixelCentre) {
    const Built line = Tessellate({{10, 0}, {10, 20}}, {1}, 30);
    EXPECT_FLOAT_EQ(line.minX, 10.0f);
    EXPECT_FLOAT_EQ(line.maxX, 11.0f);
    const Built horizontal = Tessellate({{0, 7}, {20, 7}}, {0.5}, 30);
    EXPECT_FLOAT_EQ(horizontal.minY, 7.0f);
    EXPECT_FLOAT_EQ(horizontal.maxY, 8.0f);
    // Off whole coordinates nothing moves: core 0.05 and fade 0.768 each side.
    const Built off = Tessellate({{10.25, 0}, {10.25, 20}}, {1}, 30);
    EXPECT_NEAR(off.minX, 10.25 - 0.818, 1e-5);
}

TEST(StrokeTessellation, WeightsBelowOneLowerTheAlpha) {
    const Built b = Tessellate({{0, 0.3}, {20, 0.3}}, {0.5}, 30);
    float maxAlpha = 0;
    for (const StrokeVertex& v : b.output[0].vertices) {
        maxAlpha = std::max(maxAlpha, v.a);
    }
    EXPECT_FLOAT_EQ(maxAlpha, 0.5f);
}

TEST(StrokeTessellation, BadWeightsAndPointsStayBounded) {
    // Negative and NaN weights draw as the thinnest pen; 10,000 px gives a bounded mesh.
    for (double w : {-5.0, std::nan(""), 0.0}) {
        const Built b = Tessellate({{0, 0}, {20, 10}, {40, 0}}, {w, w, w}, 1);
        EXPECT_LT(b.maxX, 45.0f) << w;
    }
    const Built huge = Tessellate({{0, 0}, {20, 10}, {40, 0}}, {10000}, 1, kJointRound);
    EXPECT_GT(huge.vertices, 0);
    EXPECT_LT(huge.vertices, 5000);
    const Built nan =
        Tessellate({{0, 0}, {std::nan(""), 10}, {40, 0}, {1e12, 5}}, {8}, 1, kJointRound);
    EXPECT_LT(nan.vertices, 5000);
    EXPECT_TRUE(Tessellate({{0, 0}}, {8}, 0).output.empty());
}

TEST(StrokeGeometryHelpers, IntersectLinesResults) {
    struct Case {
        StrokeVec p1, p2, p3, p4;
        int result;
        StrokeVec point;
    };
    // clang-format off
    const Case cases[] = {
        {{0, 0}, {4, 0}, {0, 0}, {8, 0}, 2, {2, 0}},    // identical lines: midpoint of the first pair
        {{0, 0}, {4, 0}, {0, 1}, {4, 1}, 0, {0, 0}},    // parallel
        {{0, 0}, {4, 4}, {0, 4}, {4, 0}, 1, {2, 2}},    // crossing inside both
        {{0, 0}, {1, 1}, {0, 4}, {4, 0}, 3, {2, 2}},    // outside the first piece
        {{0, 0}, {4, 4}, {0, 4}, {1, 3}, 4, {2, 2}},    // outside the second piece
        {{0, 0}, {1, 1}, {0, 4}, {1, 3}, 5, {2, 2}},    // outside both
    };
    // clang-format on
    for (const Case& c : cases) {
        const LineIntersection li = IntersectLines(c.p1, c.p2, c.p3, c.p4);
        EXPECT_EQ(li.result, c.result);
        EXPECT_DOUBLE_EQ(li.point.x, c.point.x);
        EXPECT_DOUBLE_EQ(li.point.y, c.point.y);
    }
}

TEST(StrokeGeometryHelpers, ThicknessTableAndRoundSteps) {
    struct Case {
        double w, t, r;
    };
    // clang-format off
    const Case cases[] = {
        {0.5, 0.05, 0.768}, {1.5, 0.215, 0.924}, {2.5, 0.67, 1.08}, {3.5, 1.2, 1.08},
        {4.5, 1.67, 1.08},  {5.5, 2.2, 1.08},    {6.0, 2.5, 1.08},  {10, 4.5, 1.08},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_NEAR(StrokeThickness(c.w).t, c.t, 1e-12) << c.w;
        EXPECT_NEAR(StrokeThickness(c.w).r, c.r, 1e-12) << c.w;
    }
    EXPECT_DOUBLE_EQ(RoundJoinStep(1, 1), 0.3);
    EXPECT_DOUBLE_EQ(RoundJoinStep(2, 2), 0.7);
    EXPECT_DOUBLE_EQ(RoundJoinStep(40, 2), 0.1);
}

} // namespace
} // namespace qc::pixel::stroke
