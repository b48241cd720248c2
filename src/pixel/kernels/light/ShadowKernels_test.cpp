#include "pixel/kernels/light/ShadowKernels.h"

#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <vector>

#include "LogCapture.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

TEST(ShadowMask, BlurKeepsAConstantAndSpreadsADot) {
    for (int radius : {1, 3, 10, 40})
        for (int value : {0, 1, 128, 255}) {
            std::vector<uint8_t> mask(37 * 23, uint8_t(value));
            ASSERT_TRUE(BlurShadowMask(mask.data(), 37, 23, 37, radius));
            for (uint8_t b : mask)
                ASSERT_EQ(b, value) << "radius " << radius;
        }
    // A dot spreads symmetrically and keeps (about) its weight; radius 0 and lines of two bytes
    // are left alone.
    std::vector<uint8_t> dot(41 * 41, 0);
    dot[20 * 41 + 20] = 255;
    auto copy = dot;
    ASSERT_TRUE(BlurShadowMask(copy.data(), 41, 41, 41, 0));
    EXPECT_EQ(copy, dot);
    std::vector<uint8_t> narrow = {200, 0, 0, 200};
    ASSERT_TRUE(BlurShadowMask(narrow.data(), 2, 2, 2, 5));
    EXPECT_EQ(narrow, (std::vector<uint8_t>{200, 0, 0, 200}));
    for (uint8_t& b : dot)
        b = b ? 255 : 0;
    std::vector<uint8_t> big(41 * 41, 0);
    for (int y = 15; y < 26; ++y)
        for (int x = 15; x < 26; ++x)
            big[y * 41 + x] = 255;
    ASSERT_TRUE(BlurShadowMask(big.data(), 41, 41, 41, 6));
    const int sum = std::accumulate(big.begin(), big.end(), 0);
    EXPECT_NEAR(sum, 121 * 255, 121 * 255 / 50);
    EXPECT_LT(big[20 * 41 + 15], 255);
    EXPECT_GT(big[20 * 41 + 13], 0);
    for (int k = 0; k < 41; ++k)
        EXPECT_NEAR(big[20 * 41 + k], big[20 * 41 + 40 - k], 1) << k;
}

TEST(ShadowMask, OneSidedHalvesWithClampedEndsGiveTheBlurUpToTheLinesEnds) {
    // A line whose step reaches its right end: the forwards half summed over the earlier samples
    // (the first one repeated before the line) and the backwards half over the later ones (the
    // last forwards value repeated after it) give the mask's blur, also at the ends.
    for (int radius : {2, 6, 20, 40}) {
        constexpr int n = 90, taps = 128;
        std::vector<float> h(taps);
        ShadowBlurForwardResponse(radius, h.data(), taps);
        std::vector<uint8_t> line(n * 3, 0);
        for (int k = 55; k < n; ++k)
            line[k] = 255;
        for (int k = 0; k < n; ++k)
            line[n + k] = uint8_t(k * 7 % 256), line[2 * n + k] = line[n - 1 - k];
        for (int row = 0; row < 3; ++row) {
            const uint8_t* x = line.data() + row * n;
            std::vector<float> y(n), z(n);
            for (int k = 0; k < n; ++k)
                for (int i = 0; i < taps; ++i)
                    y[size_t(k)] += h[size_t(i)] * float(x[std::max(0, k - i)]);
            for (int k = 0; k < n; ++k)
                for (int i = 0; i < taps; ++i)
                    z[size_t(k)] += h[size_t(i)] * y[size_t(std::min(n - 1, k + i))];
            std::vector<uint8_t> blurred(x, x + n);
            ASSERT_TRUE(BlurShadowMask(blurred.data(), n, 1, n, radius));
            for (int k = 0; k < n; ++k)
                ASSERT_NEAR(z[size_t(k)], blurred[size_t(k)], radius > 20 ? 1.5 : 0.75)
                    << "radius " << radius << " row " << row << " at " << k;
        }
        // The two halves together are the symmetric response.
        std::vector<float> w(taps);
        ShadowBlurResponse(radius, w.data(), taps);
        for (int d = 0; d < 8; ++d) {
            double sum = 0;
            for (int i = d; i < taps; ++i)
                sum += double(h[size_t(i)]) * h[size_t(i - d)];
            EXPECT_NEAR(sum, w[size_t(d)], radius > 20 ? 2e-3 : 1e-5) << radius << " " << d;
        }
    }
    std::vector<float> impulse(4, 9);
    ShadowBlurForwardResponse(0, impulse.data(), 4);
    EXPECT_EQ(impulse, (std::vector<float>{1, 0, 0, 0}));
}

TEST(ShadowMask, Dithering) {
    std::vector<uint8_t> mask(10000, 7);
    DitherShadowMask(mask.data(), mask.size(), 0, 5);
    EXPECT_EQ(mask, std::vector<uint8_t>(10000, 7)) << "0 % clears nothing";
    DitherShadowMask(mask.data(), mask.size(), 50, 5);
    const auto cleared = std::count(mask.begin(), mask.end(), 0);
    EXPECT_NEAR(double(cleared), 10000.0 * 127 / 256, 250);
    // The first byte follows the generator: s = NOT(1664525 s + 1013904223) from the seed.
    std::vector<uint8_t> one(1, 9);
    const uint32_t s1 = ~(1664525u * 5u + 1013904223u);
    DitherShadowMask(one.data(), 1, 50, 5);
    EXPECT_EQ(one[0], s1 < (127u << 24) ? 0 : 9);
    DitherShadowMask(mask.data(), mask.size(), 100, 5);
    EXPECT_EQ(mask, std::vector<uint8_t>(10000, 0)) << "100 % clears all";
}

// An opaque 4 x 4 object whose picture is blended over its shadow (memory order, from the lowest
// rows): source w x h, target tw x th.
ShadowKernelParams DropShadow(int32_t objectLeft, int32_t objectTop, int32_t shadowLeft,
                              int32_t shadowTop, int32_t ow, int32_t oh, int32_t sw, int32_t sh) {
    ShadowKernelParams p;
    p.blurRadius = 2;
    p.colour = 0x00102030; // B 0x10, G 0x20, R 0x30
    p.objectLeft = objectLeft, p.objectTop = objectTop;
    p.objectRight = objectLeft + ow, p.objectBottom = objectTop + oh;
    p.shadowLeft = shadowLeft, p.shadowTop = shadowTop;
    p.shadowRight = shadowLeft + sw, p.shadowBottom = shadowTop + sh;
    p.sourceCpuFeatures = 0x8;
    return p;
}

TEST(DropShadow, ShadowUnderThePicture) {
    SizedImages im(4, 4, 16, 16, 1.0);
    std::fill(im.source.begin(), im.source.end(), Pixel(200, 100, 50, 255));
    std::fill(im.target.begin(), im.target.end(), 0u);
    const auto p = DropShadow(2, 2, 6, 6, 4, 4, 8, 8);
    EXPECT_EQ(H::EffectDropShadow(im.params, p, nullptr), 1);
    auto mem = [&](int x, int r) { return im.target[size_t(r) * 16 + x]; };
    // The picture (alpha 255 over transparent: each non-zero colour one lower).
    EXPECT_EQ(mem(3, 3), Pixel(199, 99, 49, 255));
    // The shadow: its colour, alpha from the blurred mask, strongest in the middle.
    EXPECT_EQ(mem(10, 10) & 0xFFFFFF, 0x302010u);
    EXPECT_GT(A(mem(10, 10)), 150);
    EXPECT_LT(A(mem(6, 6)), A(mem(10, 10)));
    EXPECT_EQ(mem(15, 15), 0u) << "outside the shadow rectangle";

    // Transparency 100: no shadow at all; blur radius 0: only the picture.
    for (int variant = 0; variant < 2; ++variant) {
        SizedImages clear(4, 4, 16, 16, 1.0);
        std::fill(clear.source.begin(), clear.source.end(), Pixel(200, 100, 50, 255));
        std::fill(clear.target.begin(), clear.target.end(), 0u);
        auto q = p;
        if (variant == 0)
            q.transparency = 100;
        else
            q.blurRadius = 0;
        H::EffectDropShadow(clear.params, q, nullptr);
        for (int r = 0; r < 16; ++r)
            for (int x = 0; x < 16; ++x) {
                const bool picture = x >= 2 && x < 6 && r >= 2 && r < 6;
                if (!picture) {
                    ASSERT_EQ(A(clear.target[size_t(r) * 16 + x]), 0) << variant;
                }
            }
    }
}

// The opacity scales the object's alpha in the mask; spread lifts the shadow's alpha.
TEST(DropShadow, OpacityAndSpread) {
    auto alphaAt = [](double opacity, int32_t spread) {
        SizedImages im(4, 4, 16, 16, opacity);
        std::fill(im.source.begin(), im.source.end(), Pixel(0, 0, 0, 255));
        std::fill(im.target.begin(), im.target.end(), 0u);
        auto p = DropShadow(0, 0, 6, 6, 4, 4, 8, 8);
        p.blurRadius = 1;
        p.spread = spread;
        H::EffectDropShadow(im.params, p, nullptr);
        return A(im.target[size_t(10) * 16 + 10]);
    };
    const int full = alphaAt(1.0, 0), half = alphaAt(0.5, 0), spread = alphaAt(0.5, 100);
    EXPECT_NEAR(half, full / 2, 2);
    EXPECT_GT(spread, half);
}

// An object larger than its shadow rectangle, and a shadow rectangle reaching out of the target,
// write only inside the mask and the target.
TEST(DropShadow, LargeObjectsAndRectanglesAreCut) {
    SizedImages im(12, 12, 10, 10, 0.7);
    std::fill(im.source.begin(), im.source.end(), Pixel(9, 9, 9, 255));
    std::fill(im.target.begin(), im.target.end(), 0u);
    const auto p = DropShadow(-2, 3, 5, -3, 12, 12, 4, 20);
    EXPECT_EQ(H::EffectDropShadow(im.params, p, nullptr), 1);
    EXPECT_EQ(A(im.target[size_t(3) * 10 + 6]), 255) << "picture over the shadow";
    EXPECT_GT(A(im.target[size_t(0) * 10 + 6]), 0) << "the shadow from row 0 on";
    EXPECT_EQ(A(im.target[size_t(0) * 10 + 4]), 0) << "left of the shadow";
}

ShadowKernelParams LongShadow(int32_t n, int32_t m, int32_t ow, int32_t oh, float angle,
                              float length, float dx, float dy) {
    ShadowKernelParams p;
    p.angle = angle;
    p.length = length;
    p.colour = 0x000000FF; // red
    p.objectRight = ow << 12;
    p.objectBottom = oh << 12;
    p.areaRight = n;
    p.areaBottom = m;
    p.directionX = dx;
    p.directionY = dy;
    return p;
}

TEST(LongShadow, LengthZeroOnlyBlendsThePicture) {
    SizedImages im(3, 3, 12, 10, 1.0);
    std::fill(im.source.begin(), im.source.end(), Pixel(0, 255, 0, 255));
    const auto before = im.target;
    EXPECT_EQ(H::EffectLongShadow(im.params, LongShadow(12, 10, 3, 3, 45, 0, -2, 2)), 1);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool object = x >= 9 && y < 3; // angle 45: the area's top-right
            if (object)
                EXPECT_EQ(im.dst(x, y), Pixel(0, 254, 0, 255)) << x << "," << y;
            else
                EXPECT_EQ(im.dst(x, y), before[size_t(9 - y) * 12 + x]) << x << "," << y;
        }
}

// Asked for, length 0 draws the silhouette in the shadow colour under the picture, and blur 0 a
// hard drop shadow: what the device draws in those cases.
TEST(ShadowKernels, SilhouetteAndUnblurredShadowWhenAsked) {
    SizedImages im(3, 3, 12, 10, 1.0);
    std::fill(im.source.begin(), im.source.end(), Pixel(0, 255, 0, 128));
    auto p = LongShadow(12, 10, 3, 3, 45, 0, -2, 2);
    p.keepSilhouette = 1;
    EXPECT_EQ(H::EffectLongShadow(im.params, p), 1);
    EXPECT_GT(A(im.dst(10, 1)), 128) << "the silhouette under the translucent picture";
    EXPECT_EQ(A(im.dst(3, 8)), 0) << "no extrusion";

    SizedImages drop(4, 4, 16, 16, 1.0);
    std::fill(drop.source.begin(), drop.source.end(), Pixel(200, 100, 50, 255));
    std::fill(drop.target.begin(), drop.target.end(), 0u);
    auto q = DropShadow(2, 2, 6, 6, 4, 4, 8, 8);
    q.blurRadius = 0;
    q.drawUnblurred = 1;
    H::EffectDropShadow(drop.params, q, nullptr);
    auto mem = [&](int x, int r) { return drop.target[size_t(r) * 16 + x]; };
    EXPECT_EQ(mem(9, 9), 0xFF302010u) << "hard edge: full alpha inside";
    EXPECT_EQ(A(mem(7, 7)), 0) << "outside the centred object";
}

TEST(LongShadow, SmearsTowardsTheOppositeCorner) {
    SizedImages im(3, 3, 12, 10, 1.0);
    std::fill(im.source.begin(), im.source.end(), Pixel(0, 255, 0, 255));
    EXPECT_EQ(H::EffectLongShadow(im.params, LongShadow(12, 10, 3, 3, 45, 20, -1, 1)), 1);
    // Object at the top-right; the shadow reaches the bottom-left along the diagonal.
    EXPECT_EQ(im.dst(10, 1), Pixel(0, 254, 0, 255));
    EXPECT_EQ(im.dst(3, 8), Pixel(0, 0, 255, 255));
    EXPECT_EQ(im.dst(0, 0), Pixel(0, 0, 255, 0)) << "filled with the colour, off the shadow";
    // Angle -135: object at the bottom-left, shadow towards the top-right.
    SizedImages other(3, 3, 12, 10, 0.5);
    std::fill(other.source.begin(), other.source.end(), Pixel(0, 255, 0, 255));
    H::EffectLongShadow(other.params, LongShadow(12, 10, 3, 3, -135, 20, 1, -1));
    EXPECT_EQ(G(other.dst(1, 8)), 254);
    EXPECT_EQ(A(other.dst(8, 1)), 128) << "alpha 255 scaled by the opacity";
}

TEST(LongShadow, EmptyAreaAndAllocationFailure) {
    SizedImages im(3, 3, 12, 10, 1.0);
    const auto before = im.target;
    EXPECT_EQ(H::EffectLongShadow(im.params, LongShadow(0, 10, 3, 3, 45, 5, -1, 1)),
              im.params.target.stride);
    qc::test::LogCapture capture;
    {
        ipp::ScopedAllocationFailure fail;
        EXPECT_EQ(H::EffectLongShadow(im.params, LongShadow(12, 10, 3, 3, 45, 5, -1, 1)), 0);
    }
    EXPECT_EQ(im.target, before);
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].message, "Buffer allocation fail");
    // An object larger than the area is cut to the mask.
    SizedImages big(20, 20, 12, 10, 1.0);
    EXPECT_EQ(H::EffectLongShadow(big.params, LongShadow(12, 10, 20, 20, 30, 5, -1, 1)), 1);
}

} // namespace
} // namespace qc::pixel
