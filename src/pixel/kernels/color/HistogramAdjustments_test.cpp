/*
 * Checks the curves and pictures of the histogram kernels against values worked out by hand for
 * small pictures, and against general properties for large ones. Pixel counts are picked around
 * the limits where the five percent clip rounds to 0 or 1. The curve path and the drawing path are
 * called on the same picture, since the first must leave the target alone. All kernels then run
 * striped, whole and at opacity 0 from one table of lambdas, with the workers started and stopped
 * in that test.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "LogCapture.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"
#include "platform/ipp/IppCore.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

// The alpha differs from pixel to pixel, so a lost or shifted alpha shows up. It starts at 10 and
// must stay within a byte, which limits the size to 246 pixels.
Images Uniform(int w, int h, int v, double opacity = 1.0) {
    Images im(w, h, opacity);
    for (int i = 0; i < w * h; ++i)
        im.source[i] = Pixel(v, v, v, 10 + i);
    return im;
}

TEST(HistogramKernels, AutoContrastClipsFivePercentFromEachEnd) {
    // 0 and 254 are the edge cases: for 0 the upper end becomes -1, and for 254 the lower end 255
    // is cut to 254.
    for (int v : {0, 77, 200, 254}) {
        // 10 pixels clip one sample: lo = v + 1, hi = v - 1, a step to black.
        Images im = Uniform(5, 2, v);
        float curve[256];
        H::AdjustAutoContrast(&kOff, im.params, curve);
        EXPECT_EQ(im.target, std::vector<uint32_t>(10, 0x5A5A5A5Au))
            << "the curve path draws nothing";
        const int d = std::min(v + 1, 254);
        // The range is 1, so the curve is simply i - d and runs far outside 0..1: for 77 it is -78
        // at level 0 and 177 at level 255.
        for (int i : {0, d, d + 1, 255})
            EXPECT_FLOAT_EQ(curve[i], float(i - d)) << v << " at " << i;
        H::AdjustAutoContrast(&kOff, im.params, nullptr);
        // Each v lies at or below d, so the stretch gives 0.
        for (int i = 0; i < 10; ++i)
            ASSERT_EQ(im.target[i], Pixel(0, 0, 0, 10 + i)) << v;
    }
    // Fewer than 10 pixels: the identity.
    Images small = Uniform(3, 3, 90);
    H::AdjustAutoContrast(&kOff, small.params, nullptr);
    EXPECT_EQ(small.target, small.source);
}

TEST(HistogramKernels, AutoLevelsStretchEachChannel) {
    // Fewer than 30 pixels: every low is 1 and every high 255.
    Images small(29, 1);
    // 28 * 9 = 252 is the largest blue, so the ramp stays within a byte.
    for (int i = 0; i < 29; ++i)
        small.source[i] = Pixel(i * 9, 1, 255, 255);
    float curves[256][3];
    H::AdjustAutoLevels(&kOff, small.params, curves);
    for (int c = 0; c < 3; ++c) {
        EXPECT_FLOAT_EQ(curves[1][c], 0.0f);
        EXPECT_FLOAT_EQ(curves[255][c], 1.0f);
    }
    H::AdjustAutoLevels(&kOff, small.params, nullptr);
    EXPECT_EQ(small.target[0], Pixel(0, 0, 255, 255));
    // 251 * 255 / 254 = 251.99 is cut to 251, the same integer division as in the kernel.
    EXPECT_EQ(small.target[28], Pixel((28 * 9 - 1) * 255 / 254, 0, 255, 255));

    // Red spans 100..199, green 0..255, blue a constant 40: 5 % of the third of the pixels is
    // clipped at each end of each channel.
    Images im(300, 1);
    // Every red level from 100 to 199 occurs three times, so two bins are needed to reach a clip
    // of 5.
    for (int i = 0; i < 300; ++i)
        im.source[i] = Pixel(40, i * 255 / 299, 100 + i / 3, 255);
    H::AdjustAutoLevels(&kOff, im.params, curves);
    // a = MulDiv(100, 5, 100) = 5: red low 102 (bins 100, 101 hold 6), high 197.
    EXPECT_FLOAT_EQ(curves[102][0], 0.0f);
    // Bins 199 and 198 hold 6 samples, which makes 197 the first level from the top with at least
    // 5 above it.
    EXPECT_FLOAT_EQ(curves[197][0], 1.0f);
    // Blue: low 41, high 39 -> range 1 around 41.
    EXPECT_FLOAT_EQ(curves[41][2], 0.0f);
    EXPECT_FLOAT_EQ(curves[42][2], 1.0f);
}

TEST(HistogramKernels, EqualizeSpreadsLightnessAndLevelZeroIsBlack) {
    Images im = BigRamp(), black = BigRamp();
    float curve[256];
    H::AdjustEqualizeHistogram(&kOff, im.params, 255, curve);
    EXPECT_EQ(im.target[0], 0x5A5A5A5Au);
    EXPECT_NEAR(curve[255], 1.0f, 1e-4) << "the cumulative share reaches the level";
    // A cumulative curve can never fall, whatever the picture.
    for (int k = 1; k < 256; ++k)
        ASSERT_GE(curve[k], curve[k - 1]);
    // Level 0 makes the scale 0, so every lightness maps to 0 while the alpha plane passes
    // through.
    H::AdjustEqualizeHistogram(&kOff, black.params, 0, nullptr);
    for (int i = 0; i < 256 * 256; ++i) {
        ASSERT_EQ(black.target[i] & 0xFFFFFF, 0u);
        ASSERT_EQ(A(black.target[i]), A(black.source[i]));
    }
}

TEST(HistogramKernels, StripedEqualsWholeAndOpacityZeroGivesTheSource) {
    using Kernel = std::function<void(const int*, EffectKernelParams&)>;
    const Kernel kernels[] = {
        [](auto s, auto& p) { H::AdjustAutoContrast(s, p, nullptr); },
        [](auto s, auto& p) { H::AdjustAutoLevels(s, p, nullptr); },
        [](auto s, auto& p) { H::AdjustEqualizeHistogram(s, p, 200, nullptr); },
        [](auto s, auto& p) { H::AdjustAutoGamma(s, p); },
        [](auto s, auto& p) { H::AdjustAutoGammaInv(s, p); },
    };
    CStripeExecutor::GetInstance()->StartWorkers(3);
    // A skewed picture, so the clipped ends lie inside the range.
    Images base = BigRamp();
    // Blue is squeezed into 60..187 and green is squared, which pulls it towards dark: 128 becomes
    // 64.
    for (uint32_t& p : base.source)
        p = Pixel(B(p) / 2 + 60, G(p) * G(p) / 255, R(p), A(p));
    for (size_t k = 0; k < std::size(kernels); ++k) {
        Images whole = base, striped = base, none = base;
        SetKernelOpacity(none.params, 0.0);
        kernels[k](&kOff, whole.params);
        kernels[k](&kOn, striped.params);
        kernels[k](&kOn, none.params);
        EXPECT_EQ(striped.target, whole.target) << k;
        // Without this, a kernel that only copied its source would pass the striped comparison.
        EXPECT_NE(whole.target, base.source) << k;
        // The alpha is masked out, so opacity 0 is checked for the colours only.
        for (size_t i = 0; i < none.target.size(); ++i)
            ASSERT_EQ(none.target[i] & 0xFFFFFF, none.source[i] & 0xFFFFFF) << k;
    }
    CStripeExecutor::GetInstance()->StopWorkers();
}

TEST(HistogramKernels, GammaBrightensAndRecoveryDarkens) {
    // One pixel for each level, so the index is also the grey value.
    Images fwd(256, 1), inv(256, 1);
    for (int i = 0; i < 256; ++i)
        fwd.source[i] = inv.source[i] = Pixel(i, i, i, 3);
    H::AdjustAutoGamma(&kOff, fwd.params);
    H::AdjustAutoGammaInv(&kOff, inv.params);
    // 0 and 255 are fixed points of the transfer.
    EXPECT_EQ(fwd.target[0], Pixel(0, 0, 0, 3));
    EXPECT_EQ(fwd.target[255], Pixel(255, 255, 255, 3));
    // 128 / 255 = 0.502: 1.099 * 0.502^0.45 - 0.099 = 0.7068 -> 180; the inverse 0.2615 -> 67.
    EXPECT_EQ(fwd.target[128], Pixel(180, 180, 180, 3));
    EXPECT_EQ(inv.target[128], Pixel(67, 67, 67, 3));
}

TEST(HistogramKernels, FailedPlanesLeaveTheTarget) {
    Images im = BigRamp();
    qc::test::LogCapture capture;
    {
        // The kernel gives up as a whole if any of its four planes is missing, so nothing is
        // drawn.
        ipp::ScopedAllocationFailure fail(2);
        H::AdjustEqualizeHistogram(&kOff, im.params, 255, nullptr);
    }
    EXPECT_EQ(im.target, std::vector<uint32_t>(im.target.size(), 0x5A5A5A5Au));
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].function, "CEffectsDrawHelper::AdjustEqualizeHistogram");
}

} // namespace
} // namespace qc::pixel
