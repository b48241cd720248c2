/*
 * Drives EffectStackBlur through its stages: the size check, the padded copy, the blur over three
 * or four channels and the final mix by opacity. Tests set sizes and opacity through SizedImages,
 * pass its params and compare the target with the padded source, with the source itself or with a
 * second run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "LogCapture.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

// The radius -4 is clamped to 0, so the function returns right after padding. Were the mix still
// run, the opacity of 0.3 would be applied. The 14 x 11 target puts the source at (3, 2), the
// halved slack rounded down.
TEST(StackBlur, ZeroRadiiGiveThePaddedCopyWithoutMix) {
    for (auto [tw, th] : {std::pair{7, 6}, std::pair{14, 11}}) {
        SizedImages im(7, 6, tw, th, 0.3);
        H::EffectStackBlur(&kOff, im.params, 0, -4, 1);
        for (int y = 0; y < th; ++y)
            for (int x = 0; x < tw; ++x)
                EXPECT_EQ(im.dst(x, y), im.padded(x, y)) << x << "," << y;
    }
}

// Both runs must agree on colour, which shows that the alpha has no influence on it.
TEST(StackBlur, ThreeChannelsNeverChangeAlpha) {
    SizedImages three(9, 8, 19, 14, 1.0), four(9, 8, 19, 14, 1.0);
    H::EffectStackBlur(&kOff, three.params, 5, 3, 0);
    H::EffectStackBlur(&kOff, four.params, 5, 3, 1);
    int changedAlpha = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 19; ++x) {
            EXPECT_EQ(A(three.dst(x, y)), A(three.padded(x, y)));
            EXPECT_EQ(three.dst(x, y) & 0xFFFFFF, four.dst(x, y) & 0xFFFFFF);
            changedAlpha += A(four.dst(x, y)) != A(four.padded(x, y));
        }
    EXPECT_GT(changedAlpha, 100);
}

TEST(StackBlur, FlatPictureStaysAndOpacityZeroRestoresTheSource) {
    // Equal sizes leave no transparent band, which would otherwise bleed into the edges.
    SizedImages flat(12, 10, 12, 10, 1.0);
    flat.source.assign(flat.source.size(), Pixel(10, 120, 240, 200));
    H::EffectStackBlur(&kOff, flat.params, 6, 6, 1);
    EXPECT_EQ(flat.target, flat.source);

    SizedImages clear(8, 6, 16, 12, 0.0);
    H::EffectStackBlur(&kOff, clear.params, 3, 3, 1);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) {
            // The offsets are half the slack: (16 - 8) / 2 = 4 and (12 - 6) / 2 = 3.
            const int sx = x - 4, sy = y - 3;
            if (sx >= 0 && sx < 8 && sy >= 0 && sy < 6)
                EXPECT_EQ(clear.dst(x, y), clear.src(sx, sy));
            else
                EXPECT_EQ(A(clear.dst(x, y)), 0);
        }
}

TEST(StackBlur, TargetWiderButLowerIsRefused) {
    qc::test::LogCapture capture;
    SizedImages im(8, 8, 12, 6, 1.0);
    H::EffectStackBlur(&kOff, im.params, 3, 3, 1);
    EXPECT_EQ(im.target, std::vector<uint32_t>(im.target.size(), 0x5A5A5A5A));
    // ASSERT stops the test here on a wrong count, since the next line indexes the first entry.
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].function, "CEffectsDrawHelper::EffectStackBlur");
}

} // namespace
} // namespace qc::pixel
