#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

TEST(Emboss, FlatOrZeroDistanceIsGreyAndAStepShowsTheSlope) {
    Images flat(7, 5), ramp = BigRamp(), zero = BigRamp();
    flat.fill(Pixel(10, 200, 90, 33));
    H::EffectEmboss(&kOff, flat.params, 45, 6, 10);
    H::EffectEmboss(&kOff, zero.params, 30, 0, 7);
    for (uint32_t p : flat.target)
        ASSERT_EQ(p, Pixel(127, 127, 127, 33));
    for (size_t i = 0; i < zero.target.size(); ++i)
        ASSERT_EQ(zero.target[i], (zero.source[i] & 0xFF000000u) | 0x7F7F7Fu);
    // Angle 0, distance 2: P = x + 1, Q = x - 1 (clamped at the edges); blue = x rises by 2, so
    // k ((2 + 255) / 2 - 127) + 127 = 127 + k; green (= y) does not change along x; red
    // ((x + y) / 2) rises by 1, which the halving also turns into 1.
    H::EffectEmboss(&kOff, ramp.params, 0, 2, 10);
    EXPECT_EQ(ramp.dst(100, 40), Pixel(137, 127, 137, A(ramp.src(100, 40))));
    EXPECT_EQ(ramp.dst(0, 40) & 0xFFFF, Pixel(137, 127, 0, 0)) << "x - 1 clamps to 0";
}

TEST(Diffuse, RepeatsForASeedAndMovesByTheLevel) {
    Images a = BigRamp(), b = BigRamp(), c = BigRamp();
    H::EffectDiffuse(&kOff, a.params, 1, 1234);
    H::EffectDiffuse(&kOff, b.params, 1, 1234);
    H::EffectDiffuse(&kOff, c.params, 1, 1235);
    EXPECT_EQ(a.target, b.target);
    EXPECT_NE(a.target, c.target);
    EXPECT_NE(a.target, a.source);
    // Blue = x and green = y name each source pixel: none travels further than one step.
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const uint32_t p = a.dst(x, y);
            ASSERT_LE(std::abs(B(p) - x), 1);
            ASSERT_LE(std::abs(G(p) - y), 1);
        }
    // Level 0 is taken as 1; the alpha goes with its pixel.
    Images zero = BigRamp();
    H::EffectDiffuse(&kOff, zero.params, 0, 1234);
    EXPECT_EQ(zero.target, a.target);
}

TEST(Pixelize, CellsSimpleAndMean) {
    Images one = BigRamp();
    H::EffectPixelize(&kOff, one.params, 1, 1, 0);
    EXPECT_EQ(one.target, one.source);
    H::EffectPixelize(&kOff, one.params, 0, -3, 1); // sizes below 1 are 1
    EXPECT_EQ(one.target, one.source);

    Images im(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            im.src(x, y) = Pixel(x * 60, y * 80, 0, 255 - 10 * (x + 4 * y));
    Images simple = im;
    H::EffectPixelize(&kOff, simple.params, 3, 2, 1);
    H::EffectPixelize(&kOff, im.params, 3, 2, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const int cx = x < 3 ? 0 : 3, cy = y < 2 ? 0 : 2;
            EXPECT_EQ(simple.dst(x, y), simple.src(cx, cy)) << x << "," << y;
        }
    // Mean of the 3 x 2 cell: blue (0 + 60 + 120) / 3 = 60, green 40, alpha 255 - 10 * 18 / 6.
    EXPECT_EQ(im.dst(2, 1), Pixel(60, 40, 0, 255 - 30));
    // The partial cell: one column of full cell height, blue 180.
    EXPECT_EQ(im.dst(3, 3), Pixel(180, 200, 0, (255 - 110 + 255 - 150) / 2));
    // One black and one white pixel: 127.
    Images bw(2, 1);
    bw.source = {Pixel(0, 0, 0, 0), Pixel(255, 255, 255, 255)};
    H::EffectPixelize(&kOff, bw.params, 2, 1, 0);
    EXPECT_EQ(bw.target[0], Pixel(127, 127, 127, 127));
}

TEST(Noise, OffsetsAlphaModesAndSeeds) {
    // Seed 0: the first state is NOT(1013904223) = 3281063072, its offset of amplitude 1000 is
    // ((3281063072 >> 10) - 2097151) * 1000 >> 21 = 527; the second is 613.
    Images mono(1, 1), split(1, 1);
    mono.fill(Pixel(100, 100, 100, 100));
    split.fill(Pixel(100, 100, 100, 100));
    H::EffectNoise(&kOff, mono.params, 1000, 1, 0.5, 0.25, 1, 2, 1, 0);
    EXPECT_EQ(mono.target[0], Pixel(100 + (527 * 64 >> 8), 255, 255, 255)) << "clamped";
    // Without mono red takes the first offset, green the second.
    H::EffectNoise(&kOff, split.params, 1000, 0.1, 0.1, 0, 0, 0, 0, 0);
    EXPECT_EQ(split.target[0], Pixel(100, 100 + (613 * 26 >> 8), 100 + (527 * 26 >> 8), 100));

    // All levels 0 and mode 1: colours kept, opaque.
    Images none = BigRamp();
    H::EffectNoise(&kOff, none.params, 50, 0, 0, 0, 0, 1, 0, 9);
    for (size_t i = 0; i < none.target.size(); ++i)
        ASSERT_EQ(none.target[i], none.source[i] | 0xFF000000u);
    // Same seed, same picture; mono noise keeps grey grey.
    Images a(64, 64), b(64, 64);
    a.fill(Pixel(90, 90, 90, 200));
    b.fill(Pixel(90, 90, 90, 200));
    H::EffectNoise(&kOff, a.params, 80, 1, 1, 1, 1, 2, 1, 77);
    H::EffectNoise(&kOff, b.params, 80, 1, 1, 1, 1, 2, 1, 77);
    EXPECT_EQ(a.target, b.target);
    int changed = 0;
    for (uint32_t p : a.target) {
        ASSERT_TRUE(B(p) == G(p) && G(p) == R(p));
        changed += A(p) != 200;
    }
    EXPECT_GT(changed, 64 * 60) << "mode 2 makes the alpha noisy";
}

} // namespace
} // namespace qc::pixel
