#include "pixel/kernels/geometry/DepthWarps.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"

namespace qc::pixel::kernels {
namespace {

constexpr uint32_t kMarker = 0x5A5A5A5Au;

// A top-down picture with a one-pixel margin all round, like a canvas image's own buffer.
struct Pic {
    int w, h;
    std::vector<uint32_t> px; // (w + 2) x (h + 2)
    Pic(int w, int h, uint32_t seed) : w(w), h(h), px(size_t(w + 2) * (h + 2), 0xC3C3C3C3u) {
        std::mt19937 rng(seed);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                at(x, y) = rng() | 0xFF000000u;
    }
    uint32_t& at(int x, int y) { return px[size_t(y + 1) * (w + 2) + x + 1]; }
    uint8_t* row0() { return reinterpret_cast<uint8_t*>(&at(0, 0)); }
    int stride() const { return (w + 2) * 4; }
};

struct Out {
    int w, h;
    std::vector<uint32_t> px;
    Out(int w, int h) : w(w), h(h), px(size_t(w) * h, kMarker) {}
    uint32_t at(int x, int y) const { return px[size_t(y) * w + x]; }
    uint8_t* row0() { return reinterpret_cast<uint8_t*>(px.data()); }
};

using Warp = decltype(&PerspectiveWarp);
using Writer = decltype(&PerspectiveRowWriter);
struct Kind {
    const char* name;
    Warp warp;
    Writer writer;
};
const Kind kKinds[] = {{"perspective", &PerspectiveWarp, &PerspectiveRowWriter},
                       {"skew", &SkewWarp, &SkewRowWriter}};

Out Warped(const Kind& k, Pic src, double angle, int axis, int mode, int margin,
           const StripeOptions* options = nullptr) {
    Out t(src.w, src.h);
    k.warp({t.row0(), t.w, t.h, t.w * 4}, {src.row0(), src.w, src.h, src.stride()},
           {angle, axis, mode, 0, margin}, options);
    return t;
}

std::vector<uint32_t> Picture(Pic p) {
    std::vector<uint32_t> v;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x)
            v.push_back(p.at(x, y));
    return v;
}

class DepthWarps : public ::testing::Test {
protected:
    static void SetUpTestSuite() { CStripeExecutor::GetInstance()->StartWorkers(3); }
};

TEST_F(DepthWarps, TinyAnglesAndNarrowPicturesAreCopies) {
    for (const Kind& k : kKinds)
        for (auto [w, h, angle] : {std::tuple{8, 6, 0.0005}, {1, 6, 30.0}, {7, 1, -45.0}}) {
            const Pic src(w, h, 3);
            EXPECT_EQ(Warped(k, src, angle, 1, 2, 1).px, Picture(src)) << k.name << " " << w;
        }
}

TEST_F(DepthWarps, AnglesAreClampedToAQuarterTurn) {
    const Pic src(24, 18, 5);
    for (const Kind& k : kKinds)
        for (int axis : {0, 1}) {
            EXPECT_EQ(Warped(k, src, 90, axis, 2, 0).px, Warped(k, src, 200, axis, 2, 0).px)
                << k.name;
            EXPECT_EQ(Warped(k, src, -90, axis, 2, 0).px, Warped(k, src, -1e9, axis, 2, 0).px)
                << k.name;
            // The sign picks the receding side.
            EXPECT_NE(Warped(k, src, 60, axis, 2, 0).px, Warped(k, src, -60, axis, 2, 0).px)
                << k.name;
        }
}

TEST_F(DepthWarps, QuadranglesOfTheVerticalAxisAt45Degrees) {
    // k = 0.5: both vertical edges move in by (W - 0.5) / 4; the shrinking edge loses H / 8 at
    // each end (the left one for positive angles).
    double q[4][2];
    PerspectiveQuad(64, 48, 45, 1, q);
    const double expected[4][2] = {{15.875, 6}, {48.125, 0}, {48.125, 48}, {15.875, 42}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(q[i][0], expected[i][0]) << i;
        EXPECT_DOUBLE_EQ(q[i][1], expected[i][1]) << i;
    }
    PerspectiveQuad(64, 48, -45, 1, q);
    EXPECT_DOUBLE_EQ(q[0][1], 0);
    EXPECT_DOUBLE_EQ(q[1][1], 6);
    SkewQuad(64, 48, -45, 0, q);
    const double skew[4][2] = {{15.875, 11.875}, {64, 11.875}, {48.125, 36.125}, {0, 36.125}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(q[i][0], skew[i][0]) << i;
        EXPECT_DOUBLE_EQ(q[i][1], skew[i][1]) << i;
    }
}

TEST_F(DepthWarps, WarpPutsTheCornerWhereTheQuadrangleSays) {
    Pic src(64, 48, 9);
    Out t(64, 48);
    PerspectiveWarp({t.row0(), 64, 48, 64 * 4}, {src.row0(), 64, 48, src.stride()},
                    {45, 1, 1, 0, 1}, nullptr);
    EXPECT_EQ(t.at(16, 6), src.at(0, 0));
    // With the border in memory nothing beyond the frame is written: columns well left of the
    // shrunk picture keep their marker, and the framed source's margin is transparent.
    for (int y = 0; y < 48; ++y)
        for (int x : {0, 13, 51, 63})
            EXPECT_EQ(t.at(x, y), kMarker) << x << "," << y;
    EXPECT_EQ(src.at(-1, 10) >> 24, 0u);
}

TEST_F(DepthWarps, CodesWithoutAWarpUseTheRowWriter) {
    const Pic src(21, 17, 13);
    for (const Kind& k : kKinds)
        for (double angle : {33.0, -60.0})
            for (int axis : {0, 1}) {
                Pic copy = src;
                Out expected(21, 17);
                k.writer(expected.row0(), 21, 17, 84, copy.row0(), copy.stride(), angle, axis);
                EXPECT_EQ(Warped(k, src, angle, axis, 3, 0).px, expected.px) << k.name << angle;
            }
}

TEST_F(DepthWarps, SkewWithoutMarginLeavesPixelsOutsideTheParallelogram) {
    const Out t = Warped(kKinds[1], Pic(32, 32, 17), 45, 1, 2, 0);
    // l = 31.5 / 4 = 7.875: the first seven columns lie outside.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(t.at(x, y), kMarker) << x << "," << y;
    EXPECT_NE(t.at(16, 16), kMarker);
}

TEST_F(DepthWarps, StripesGiveTheWholeWarp) {
    const int on = 1;
    const StripeOptions options = CEffectsDrawHelper::DefaultStripeOptions(&on);
    const Pic src(57, 41, 23);
    for (const Kind& k : kKinds)
        for (int margin : {0, 1})
            EXPECT_EQ(Warped(k, src, 27, margin, 4, margin, &options).px,
                      Warped(k, src, 27, margin, 4, margin).px)
                << k.name;
}

TEST_F(DepthWarps, RowWriterPositions) {
    // W = H = 10 at 90 degrees, vertical axis: m = 5, o = 5, t = 6, n = 2; the last column goes to
    // column 6 whole for positive angles and to rows 2..7 for negative ones.
    Pic src(10, 10, 29);
    for (double angle : {90.0, -90.0}) {
        Out t(10, 10);
        PerspectiveRowWriter(t.row0(), 10, 10, 40, src.row0(), src.stride(), angle, 1);
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                if (x != 5 && x != 6) {
                    ASSERT_EQ(t.at(x, y), kMarker);
                }
        if (angle > 0) {
            for (int y = 0; y < 10; ++y)
                EXPECT_EQ(t.at(6, y), src.at(9, y)) << y;
        } else {
            EXPECT_EQ(t.at(6, 0), kMarker);
            EXPECT_EQ(t.at(6, 2), src.at(9, 1)); // rows 0 and 1 both land on 2 + y * 5 / 9 = 2
            EXPECT_EQ(t.at(6, 7), src.at(9, 9));
        }
    }
    // Skew, horizontal axis, -90: f = g = 5, span 1: rows 0..8 go to row 5, row 9 alone to row 6,
    // where its columns start at v = 5 and end at 9 - u = 9 (later pixels overwrite earlier ones).
    Out t(10, 10);
    SkewRowWriter(t.row0(), 10, 10, 40, src.row0(), src.stride(), -90, 0);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(t.at(x, 6), kMarker) << x;
    EXPECT_EQ(t.at(5, 6), src.at(2, 9)); // columns 0..2 all land on 5 + x * 4 / 9 = 5
    EXPECT_EQ(t.at(9, 6), src.at(9, 9));
    EXPECT_EQ(t.at(9, 5), src.at(9, 8));
    for (int y : {0, 4, 7, 9})
        EXPECT_EQ(t.at(3, y), kMarker) << y;
}

TEST_F(DepthWarps, NonFiniteAnglesDrawNothing) {
    for (const Kind& k : kKinds)
        EXPECT_EQ(Warped(k, Pic(8, 8, 1), std::nan(""), 1, 2, 1).px,
                  std::vector<uint32_t>(64, kMarker));
}

} // namespace
} // namespace qc::pixel::kernels
