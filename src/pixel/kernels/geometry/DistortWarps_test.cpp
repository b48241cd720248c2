#include "pixel/kernels/geometry/DistortWarps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pixel/core/PixelEngineContext.h"
#include "platform/ipp/IppCore.h"
#include "platform/ipp/IppWarp.h"

namespace qc::pixel {
namespace {

constexpr uint32_t kClear = 0x5A5A5A5Au;

// A source whose pixel names its own column and row (from the lowest address), and a target.
struct Pair {
    int W, H;
    std::vector<uint32_t> source, target;
    Pair(int w, int h) : W(w), H(h), source(size_t(w) * h), target(source.size(), kClear) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                source[size_t(y) * w + x] = 0xFF000000u | uint32_t(y) << 8 | uint32_t(x);
    }
    DistortImages Images() {
        return {reinterpret_cast<const uint8_t*>(source.data()),
                reinterpret_cast<uint8_t*>(target.data()),
                W,
                H,
                W * 4,
                W * 4,
                W,
                H};
    }
    int32_t Warp(const DistortParameters& p, int kind, int interpolation = 1) {
        DistortMapper mapper;
        return mapper.Warp(Images(), p, kind, interpolation);
    }
    uint32_t At(int x, int y) const { return target[size_t(y) * W + x]; }
};

int Col(uint32_t p) {
    return int(p & 0xFF);
}
int Row(uint32_t p) {
    return int((p >> 8) & 0xFF);
}

TEST(Distort, NeutralSettingsMapEveryPixelToItself) {
    DistortParameters p;
    p.polar.maxRadius = 0; // the farthest corner: every pixel turns, by nothing
    p.polar.oneAngle = true;
    p.polar.random = false;
    p.explode.shift = 0;
    for (int kind : {3, 11, 4, 10}) {
        Pair pair(37, 23);
        EXPECT_EQ(pair.Warp(p, kind), 0) << kind;
        EXPECT_EQ(pair.target, pair.source) << kind;
    }
    // The lens over its copy of the source, at depth 0.
    Pair lens(37, 23);
    lens.target = lens.source;
    p.lens = {18, 11, 9, 0};
    EXPECT_EQ(lens.Warp(p, 6), 0);
    EXPECT_EQ(lens.target, lens.source);
}

TEST(Distort, TwirlLeavesPixelsBeyondItsRadius) {
    DistortParameters p;
    p.twirl.angle = 2; // radians; zoom 0 so |k| = 1
    Pair pair(40, 30);
    pair.Warp(p, 13);
    // r = max(cx, cy) = 20: the pixels next to the corners lie beyond it.
    for (auto [x, y] : {std::pair{1, 1}, {38, 1}, {1, 28}, {38, 28}})
        EXPECT_EQ(pair.At(x, y), pair.source[size_t(y) * 40 + x]);
    EXPECT_NE(pair.At(25, 15), pair.source[15 * 40 + 25]);
}

TEST(Distort, FishEyeWithoutRadiusDrawsNothing) {
    DistortParameters p;
    p.fishEye.radiusFraction = 0;
    Pair pair(20, 20);
    EXPECT_EQ(pair.Warp(p, 2), 0);
    EXPECT_EQ(pair.target, std::vector<uint32_t>(400, kClear));
    // A centre far outside is clamped to the corner: the picture is still drawn around it.
    p.fishEye = {1, 1, 1, -500, -500};
    pair.Warp(p, 2);
    EXPECT_NE(pair.At(0, 0), kClear);
    EXPECT_EQ(pair.At(19, 19), kClear); // beyond the radius from the corner
}

TEST(Distort, ZWaveMovesRowsByAtMostFivePercent) {
    DistortParameters p;
    p.zWave = {37, 250, 1};
    Pair pair(64, 100);
    pair.Warp(p, 7);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 64; ++x) {
            const uint32_t v = pair.At(x, y);
            if (v == kClear)
                continue;
            EXPECT_EQ(Col(v), x);
            EXPECT_LE(std::abs(Row(v) - y), 5) << x << "," << y;
        }
}

TEST(Distort, CellsTurnedUpsideDown) {
    // Code 2 turns every whole 4 x 4 cell by half a turn, counted from the picture's first row
    // (the highest address here: negative strides).
    DistortParameters p;
    p.cells = {2, 4, 0};
    Pair pair(8, 8);
    DistortImages im = pair.Images();
    im.source = reinterpret_cast<const uint8_t*>(pair.source.data() + 7 * 8);
    im.target = reinterpret_cast<uint8_t*>(pair.target.data() + 7 * 8);
    im.sourceStride = im.targetStride = -32;
    DistortMapper mapper;
    ASSERT_EQ(mapper.Warp(im, p, 1, 1), 0);
    // Picture row i is memory row 7 - i.
    auto pic = [&](int x, int i) { return pair.At(x, 7 - i); };
    for (int i = 0; i < 8; ++i)
        for (int m = 0; m < 8; ++m) {
            const int h = i / 4 * 4, c = m / 4 * 4;
            const int si = h + 3 - (i - h), sm = c + 3 - (m - c);
            EXPECT_EQ(Col(pic(m, i)), sm);
            EXPECT_EQ(Row(pic(m, i)), 7 - si);
        }
    p.cells.cellSize = 0;
    EXPECT_EQ(mapper.Warp(im, p, 1, 1), -10);
}

TEST(Distort, RandomKindsFollowTheirSeed) {
    for (int kind : {1, 4, 10}) {
        DistortParameters p;
        p.cells = {-1, 5, 3};
        p.explode = {4, 3};
        p.polar.random = true;
        p.polar.stepClockwise = 1;
        p.polar.stepCounterClockwise = 2;
        p.polar.seed = 3;
        Pair a(33, 21), b(33, 21), c(33, 21);
        a.Warp(p, kind);
        b.Warp(p, kind);
        p.cells.seed = p.explode.seed = p.polar.seed = 4;
        c.Warp(p, kind);
        EXPECT_EQ(a.target, b.target) << kind;
        EXPECT_NE(a.target, c.target) << kind;
        EXPECT_EQ(std::count(a.target.begin(), a.target.end(), kClear), 0) << kind;
    }
}

TEST(Distort, DropsWithoutRoomForARingAndUnknownKinds) {
    DistortParameters p;
    p.zDrop.maxRadius = 30;
    p.zDrop.minRadius = 25;
    p.zDrop.maxDistance = 6;
    Pair pair(20, 20);
    EXPECT_EQ(pair.Warp(p, 8), -2);
    EXPECT_EQ(pair.Warp(p, 9), 0);
    EXPECT_EQ(pair.Warp(p, 99), 0);
    EXPECT_EQ(pair.target, std::vector<uint32_t>(400, kClear));
    // With rings: the pixels outside them stay where they are.
    p.zDrop = {0, 2, 6, 3, 2, 1, 4, 9, 0, 0};
    EXPECT_EQ(pair.Warp(p, 8), 0);
    EXPECT_EQ(pair.At(0, 0), pair.source[0]);
}

TEST(Distort, WholeRingWithoutASectorLimit) {
    DistortParameters p;
    p.circle = {6, 4, 0, 1, 1, true};
    Pair pair(30, 30);
    pair.Warp(p, 14);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const float B = std::hypot(x - 15.0f, y - 15.0f) - 6;
            if (B > 0.1f && B < 3.9f) { // rows -1..0 and |T|..|T| + 1 fall outside the source
                EXPECT_NE(pair.At(x, y), kClear) << x << "," << y;
            }
            if (B < -1.1f || B > 5.1f) {
                EXPECT_EQ(pair.At(x, y), kClear) << x << "," << y;
            }
        }
}

// The swirl keeps its whole map between calls with the same settings: every call of one
// long-lived mapper, through changes of angle (zero, negative zero and negative among them), zoom,
// object zoom, target size, source orientation and kind, and the same settings again, draws the
// bytes of a mapper that maps and resamples row by row on the plain paths (without AVX2, refused
// the band of rows), and so does a mapper refused the kept map.
TEST(Distort, SwirlKeptMapDrawsTheRowByRowBytes) {
    std::mt19937 rng(3);
    auto noise = [&](size_t n) {
        std::vector<uint32_t> v(n);
        for (auto& p : v)
            p = uint32_t(rng());
        return v;
    };
    struct Case {
        int W, H;
        float angle, zoom, objectZoom;
        bool fromTop;
        int interpolation;
    };
    const Case cases[] = {{45, 31, 0.5f, 0, 1, false, 2},
                          {45, 31, 0.5f, 0, 1, false, 2},
                          {45, 31, -0.5f, 0, 1, false, 2},
                          {45, 31, 0.0f, 0, 1, false, 2},
                          {45, 31, -0.0f, 0, 1, false, 2},
                          {45, 31, 0.3f, 0.5f, 1, false, 2},
                          {45, 31, 0.3f, -0.7f, 1, false, 2},
                          {45, 31, 0.3f, -0.7f, 0, false, 2},
                          {45, 31, 0.3f, -0.7f, 2.5f, true, 2},
                          {45, 31, 0.3f, -0.7f, 2.5f, false, 4},
                          {31, 45, 0.3f, -0.7f, 2.5f, false, 2},
                          {31, 45, 0.3f, -0.7f, 2.5f, false, 1},
                          {1, 1, 2.0f, 0, 1, false, 2},
                          {300, 7, 0.05f, 0, 1, false, 2},
                          {300, 7, 0.05f, 0, 1, true, 2},
                          {150, 260, 0.02f, 0.1f, 1, true, 2},
                          {64, 3, 2.0f, 0, 1, false, 2 | int(0x80000000u)}};
    DistortMapper kept;
    DistortParameters p;
    for (int pass = 0; pass < 2; ++pass)
        for (const Case& c : cases) {
            // The source is larger than the target and differs on each call.
            const int Ws = c.W + 3, Hs = c.H + 2;
            const std::vector<uint32_t> source = noise(size_t(Ws) * Hs),
                                        before = noise(size_t(c.W) * c.H);
            p.swirl = {c.angle, c.zoom, c.objectZoom};
            auto draw = [&](DistortMapper& mapper, std::vector<uint32_t>& target) {
                const auto* s = reinterpret_cast<const uint8_t*>(source.data());
                auto* t = reinterpret_cast<uint8_t*>(target.data());
                DistortImages im{s, t, c.W, c.H, Ws * 4, c.W * 4, Ws, Hs};
                if (c.fromTop)
                    im = {s + size_t(Hs - 1) * Ws * 4,
                          t + size_t(c.H - 1) * c.W * 4,
                          c.W,
                          c.H,
                          -Ws * 4,
                          -c.W * 4,
                          Ws,
                          Hs};
                return mapper.Warp(im, p, 3, c.interpolation);
            };
            std::vector<uint32_t> rowByRow = before;
            {
                // Refused the band of maps, a mapper maps and resamples row by row; here on the
                // plain paths.
                DistortMapper fresh;
                ScopedCpuFeatureOverride plainMaps(0);
                ipp::detail::SetWarpVectorPaths(false);
                const int32_t failures = ipp::InjectedAllocationFailures();
                ipp::ScopedAllocationFailure fail(3); // the row buffers and work array only
                ASSERT_EQ(draw(fresh, rowByRow), 0);
                ipp::detail::SetWarpVectorPaths(true);
                ASSERT_EQ(ipp::InjectedAllocationFailures(), failures + 1);
            }
            // Three calls: in bands, into the kept map, from it; then the kept map refused.
            for (int call = 0; call < 4; ++call) {
                std::vector<uint32_t> fromKept = before;
                if (call == 3) {
                    DistortMapper refused;
                    ASSERT_EQ(draw(refused, fromKept), 0);
                    fromKept = before; // smooth edges blend over the target
                    const int32_t failures = ipp::InjectedAllocationFailures();
                    ipp::ScopedAllocationFailure fail(3);  // the row buffers and work array only
                    ASSERT_EQ(draw(refused, fromKept), 0); // in its band again
                    ASSERT_EQ(ipp::InjectedAllocationFailures(), failures + 1);
                } else {
                    ASSERT_EQ(draw(kept, fromKept), 0);
                }
                ASSERT_EQ(fromKept, rowByRow)
                    << c.W << "x" << c.H << " angle " << c.angle << " call " << call;
            }
            if (&c == &cases[8]) { // another kind between: the kept map is let go
                std::vector<uint32_t> other = before;
                ASSERT_EQ(kept.Warp({reinterpret_cast<const uint8_t*>(source.data()),
                                     reinterpret_cast<uint8_t*>(other.data()), c.W, c.H, Ws * 4,
                                     c.W * 4, Ws, Hs},
                                    p, 11, 2),
                          0);
            }
        }
}

TEST(Distort, MissingBuffersAndWorkArrays) {
    DistortParameters p;
    Pair pair(16, 16);
    {
        ipp::ScopedAllocationFailure fail(0);
        EXPECT_EQ(pair.Warp(p, 3), -9);
    }
    {
        ipp::ScopedAllocationFailure fail(2); // the two row buffers, not the work array
        EXPECT_EQ(pair.Warp(p, 3), -4);
        EXPECT_EQ(pair.Warp(p, 5), -9); // the next call finds no buffers either
    }
    EXPECT_EQ(pair.target, std::vector<uint32_t>(256, kClear));
}

} // namespace
} // namespace qc::pixel
