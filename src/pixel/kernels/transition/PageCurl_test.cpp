/*
 * Checks the page curl pixel by pixel against values worked out from the fold's geometry, and
 * checks that drawing stays inside the target. An image test fills a source, calls the transition
 * with a fraction turned, an angle and a corner type, then compares target pixels addressed by
 * memory row, not by view row. One set of settings removes the bands so that mirrored pixels must
 * match exactly; the other scales the band widths with the picture. Guard pixels around the target
 * reveal writes just past its edges.
 */
#include "pixel/kernels/transition/PageCurl.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/ipp/IppFilter.h"

namespace qc::pixel {
namespace {

constexpr uint32_t kGuard = 0xA5A5A5A5u;

// The settings the effect makes from its default parameters for a picture W pixels wide.
PageCurlSettings Defaults(int32_t W) {
    // The braces zero antialiasing, so no box filter runs unless a test asks for it. For W = 400
    // the widths come to 4 for the empty shadow, 2 for the bright zone, 39 and 81 for the inner
    // shadows and 8 for the turned shadow.
    PageCurlSettings s{};
    s.curlOffset = 500;
    s.emptyShadowWidth = 10 * W / 1000;
    s.curlDeformation = 200;
    s.brightWidth = 5 * W / 1000;
    s.emptyShadowIntensity = 128;
    const int32_t S = 300 * W / 100;
    s.innerLeftWidth = 330 * S / 10000;
    s.brightIntensity = 128;
    // Taking the remainder keeps the two inner widths adding up to S / 10 whatever the division
    // above cut off: 39 + 81 = 120 for W = 400.
    s.innerRightWidth = S / 10 - s.innerLeftWidth;
    s.innerShadowIntensity = 100;
    s.turnedShadowWidth = 20 * W / 1000;
    s.turnedShadowIntensity = 64;
    // Narrow pictures truncate a width to 0, as W = 60 does here, so these fields are derived
    // after the widths and are at least 1.
    s.emptyShadowWidthMin1 = std::max(1, s.emptyShadowWidth);
    s.brightWidthMin1 = std::max(1, s.brightWidth);
    s.innerLeftWidthMin1 = std::max(1, s.innerLeftWidth);
    s.innerRightWidthMin1 = std::max(1, s.innerRightWidth);
    s.turnedShadowWidthMin1 = std::max(1, s.turnedShadowWidth);
    return s;
}

// No bands but the empty-space shadow: the flap and the page show the source unchanged.
PageCurlSettings Plain(int32_t shadow = 0, int32_t intensity = 0) {
    PageCurlSettings s{};
    s.curlOffset = 500;
    s.curlDeformation = 200;
    s.emptyShadowWidth = shadow;
    s.emptyShadowIntensity = intensity;
    s.emptyShadowWidthMin1 = std::max(1, shadow);
    s.brightWidthMin1 = s.innerLeftWidthMin1 = s.innerRightWidthMin1 = 1;
    s.turnedShadowWidthMin1 = 1;
    return s;
}

// A bottom-up source and a target with a guard column and guard rows around it.
struct Pictures {
    int W, H;
    std::vector<uint32_t> source, target; // target: (W + 1) x (H + 2), row 0 and row H + 1 guards
    EffectKernelParams params;
    Pictures(int w, int h, uint32_t seed = 3)
        : W(w), H(h), source(size_t(w) * h), target(size_t(w + 1) * (h + 2), kGuard) {
        std::mt19937 rng(seed);
        for (uint32_t& p : source)
            p = rng();
        // The view starts at the last memory row and steps backwards, so view row 0 is memory row
        // h - 1.
        InitSourceImageView(params, reinterpret_cast<uint8_t*>(source.data() + size_t(h - 1) * w),
                            -4 * w, w, h, 1);
        // Row h of the target buffer is the picture's last row, because row 0 is a guard; the
        // stride of w + 1 pixels steps over the guard column.
        InitTargetImageView(params, reinterpret_cast<uint8_t*>(target.data() + size_t(h) * (w + 1)),
                            -4 * (w + 1), w, h, 1);
    }
    // The views in params are built on this object's vectors, so a copy would still refer to the
    // original's pixels.
    Pictures(const Pictures&) = delete;
    // Memory row i counted from the lowest address.
    uint32_t src(int x, int i) const { return source[size_t(i) * W + x]; }
    // Adding 1 skips the first guard row. x = W is allowed and reads the guard column.
    uint32_t dst(int x, int i) const { return target[size_t(i + 1) * (W + 1) + x]; }
    bool GuardsIntact() const {
        for (int x = 0; x <= W; ++x)
            if (target[size_t(x)] != kGuard || target[size_t(H + 1) * (W + 1) + x] != kGuard)
                return false;
        for (int i = 0; i < H; ++i)
            if (dst(W, i) != kGuard)
                return false;
        return true;
    }
    void Run(double turn, const PageCurlSettings& s, float angle, int type) {
        PageCurlTransition32(nullptr, params, 0, turn, &s, angle, type);
    }
};

TEST(PageCurl, NoTurnCopiesAndUnknownCornersClear) {
    Pictures p(13, 7);
    PageCurlSettings s = Defaults(13);
    PageCurlTransition32(nullptr, p.params, 1, 1.0, &s, 15, 6); // reverse at full progress
    for (int i = 0; i < 7; ++i)
        for (int x = 0; x < 13; ++x)
            ASSERT_EQ(p.dst(x, i), p.src(x, i));
    // The target still holds the copy from above, so zeros here prove that an unknown type clears
    // the pixels and does not merely skip them.
    for (int type : {4, 9}) {
        p.Run(0.5, s, 15, type);
        for (int i = 0; i < 7; ++i)
            for (int x = 0; x < 13; ++x)
                ASSERT_EQ(p.dst(x, i), 0u) << type;
    }
    EXPECT_TRUE(p.GuardsIntact());
}

TEST(PageCurl, VerticalFoldMirrorsTheColumnsFromEachCorner) {
    // theta 0, turn 0.5, W 40: D = 20; the flap [20, 40) shows column 2D - u; the uncovered part
    // [0, 10) is empty and [10, 20) the shadow ramp that ends at 127 with IL = 128.
    for (int type : {5, 6, 7, 8}) {
        Pictures p(40, 6);
        p.Run(0.5, Plain(10, 128), 0, type);
        const bool mirrored = type == 7 || type == 8;
        // u counts columns from the curling corner, which for types 7 and 8 is on the right, so
        // one set of expectations serves all four corners.
        auto col = [&](int u) { return mirrored ? 39 - u : u; };
        for (int i = 0; i < 6; ++i) {
            for (int u = 0; u < 10; ++u)
                ASSERT_EQ(p.dst(col(u), i), 0u) << type;
            // Both values fit a ramp of 128 / 10.01 per column that begins at one step: 12.79 and
            // 127.87 truncate to 12 and 127.
            EXPECT_EQ(p.dst(col(10), i), 12u << 24);
            EXPECT_EQ(p.dst(col(19), i), 127u << 24);
            for (int u = 20; u < 40; ++u)
                ASSERT_EQ(p.dst(col(u), i), p.src(col(40 - u), i)) << type << " u " << u;
        }
    }
}

TEST(PageCurl, TurnedPageShadowStartsAtTwiceTheFold) {
    Pictures p(30, 3);
    PageCurlSettings s = Plain();
    s.turnedShadowWidth = s.turnedShadowWidthMin1 = 4;
    s.turnedShadowIntensity = 64;
    p.Run(1.0 / 3, s, 0, 6); // D = 10
    for (int u = 20; u < 24; ++u) {
        const uint32_t in = p.src(u, 1), out = p.dst(u, 1);
        // k comes to 64, 48, 32 and 16 over the four columns. The expected byte has a floor of 0
        // because a random channel may be smaller than k.
        const int k = int(64 - (u - 20) * 64 / 4.01);
        EXPECT_EQ(out >> 24, in >> 24);
        EXPECT_EQ(int(out & 0xFF), std::max(0, int(in & 0xFF) - k)) << u;
    }
    for (int u = 24; u < 30; ++u)
        EXPECT_EQ(p.dst(u, 1), p.src(u, 1));
}

TEST(PageCurl, DefaultCurlEdgePoints) {
    // theta 15, offset 500, deformation 200: phi = 45 degrees, k = D x 0.5 x 0.5.
    const PageCurlSettings s = Defaults(400);
    double pts[3][2];
    PageCurlEdgePoints(400, 300, 0.5, 15, s, pts);
    const double D = pts[0][1];
    EXPECT_EQ(pts[0][0], 0);
    EXPECT_GT(D, 0);
    // k is D / 4 and the sine and cosine of 45 degrees are equal, so the middle point lies 0.25 x
    // 0.70711 = 0.17678 D from the fold's start on both axes.
    EXPECT_NEAR(pts[1][0], 0.17678 * D, 1e-3 * D);
    EXPECT_NEAR(pts[1][1], 1.17678 * D, 1e-3 * D);
    // The mirrored corner: P2 = trunc(M - M cos 30), P1 = trunc(M sin 30).
    const double M =
        std::max(1.0, std::trunc(std::trunc(float(400 / std::tan(M_PI / 12) + 300)) * 0.5));
    // Here 400 / tan 15 + 300 = 1792.8, cut to 1792, gives M = 896 and this coordinate trunc(896 -
    // 775.96) = 120. Exact equality holds only while both sides truncate at the same steps.
    EXPECT_EQ(pts[2][0], std::trunc(M - M * std::cos(M_PI / 6)));
    EXPECT_EQ(pts[2][1], std::trunc(M * std::sin(M_PI / 6)));
}

TEST(PageCurl, At45DegreesRowsFromTheFoldEndAreCopies) {
    // W 60, H 40, turn 0.25: M = trunc((60 + 40) x 0.25) = 25 = P2.
    Pictures p(60, 40);
    p.Run(0.25, Defaults(60), 45, 6);
    for (int i = 25; i < 40; ++i)
        for (int x = 0; x < 60; ++x)
            ASSERT_EQ(p.dst(x, i), p.src(x, i)) << i;
    // Without this, a renderer that only copied the source would pass the loop above.
    EXPECT_NE(p.dst(0, 0), p.src(0, 0));
}

TEST(PageCurl, HorizontalFoldMirrorsTheRows) {
    // theta 90, turn 0.5, H 100: the flap covers rows 50..99 showing source rows 50 down to 1.
    Pictures p(5, 100);
    p.Run(0.5, Plain(4, 128), 90, 6);
    for (int v = 50; v < 100; ++v)
        for (int x = 0; x < 5; ++x)
            ASSERT_EQ(p.dst(x, v), p.src(x, 100 - v)) << v;
    for (int v = 0; v < 46; ++v)
        ASSERT_EQ(p.dst(2, v), 0u) << v;
    EXPECT_EQ(p.dst(2, 46), 0u); // a = 0.5 truncates to 0
    // 0.5 + 95.76 = 96.26 is cut to 96. This ramp begins at zero steps, whereas the vertical
    // fold's has one step in its first column.
    EXPECT_EQ(p.dst(2, 49), uint32_t(0.5 + 3 * 128 / 4.01) << 24);
}

TEST(PageCurl, AntialiasingModesAreTheBoxFilter) {
    // A source of vertical stripes: the 1 x 3 mask leaves it, the 3 x 3 mean does not.
    for (int mode : {1, 3}) {
        Pictures p(16, 9);
        for (int i = 0; i < 9; ++i)
            for (int x = 0; x < 16; ++x)
                p.source[size_t(i) * 16 + x] = x % 2 ? 0xFF000000u : 0xFFFFFFFFu;
        PageCurlSettings s = Defaults(16);
        s.antialiasing = mode;
        // With no turn the page is a plain copy, so whatever differs from the source comes from
        // the filter alone.
        p.Run(0, s, 15, 5);
        std::vector<uint32_t> expected(p.source);
        if (mode == 3) {
            int32_t bytes = 0;
            ASSERT_EQ(ipp::FilterGetBufferSize(ipp::RankKind::kBox, {16, 9}, {3, 3}, 4, &bytes), 0);
            std::vector<uint8_t> buffer(size_t(bytes) + 64);
            ASSERT_EQ(ipp::FilterBorder_C4(ipp::RankKind::kBox,
                                           reinterpret_cast<const uint8_t*>(p.source.data()), 64,
                                           reinterpret_cast<uint8_t*>(expected.data()), 64, {16, 9},
                                           {3, 3}, ipp::kBorderMirror, nullptr, buffer.data()),
                      0);
            // An inner white pixel averages to 255 / 3 = 85 and a black one to 170, so this keeps
            // mode 3 from passing with an unfiltered copy.
            EXPECT_NE(expected, p.source);
        }
        for (int i = 0; i < 9; ++i)
            for (int x = 0; x < 16; ++x)
                ASSERT_EQ(p.dst(x, i), expected[size_t(i) * 16 + x]) << mode;
        EXPECT_TRUE(p.GuardsIntact());
    }
}

TEST(PageCurl, ExtremeSettingsStayInsideThePicture) {
    for (auto [w, h] : {std::pair{1, 1}, {2, 2}, {3, 1}, {1, 4}, {17, 11}, {64, 9}})
        for (float angle : {0.0f, 0.05f, 0.2f, 10.0f, 30.0f, 44.9f, 45.0f, 60.0f, 89.9f, 90.0f})
            for (double turn : {0.01, 0.3, 0.77, 1.0})
                for (int extreme = 0; extreme < 3; ++extreme) {
                    Pictures p(w, h, uint32_t(w * h));
                    PageCurlSettings s = Defaults(w);
                    if (extreme) {
                        s.curlOffset = extreme == 1 ? 1000 : 1;
                        s.curlDeformation = extreme == 1 ? 1000 : 0;
                        // A shadow three pictures wide, with bands as wide as the picture, reaches
                        // past the edges and so exercises the clipping.
                        s.turnedShadowWidth = s.turnedShadowWidthMin1 = 3 * w;
                        s.brightWidth = s.innerLeftWidth = s.innerRightWidth = w;
                        s.antialiasing = 3;
                    }
                    for (int type = 5; type <= 8; ++type) {
                        p.Run(turn, s, angle, type);
                        ASSERT_TRUE(p.GuardsIntact())
                            << w << "x" << h << " angle " << angle << " turn " << turn;
                    }
                }
}

} // namespace
} // namespace qc::pixel
