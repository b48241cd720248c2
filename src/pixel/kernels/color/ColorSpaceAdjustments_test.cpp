/*
 * Runs the hue, saturation and YUV kernels on ramp pictures and compares them with pictures built
 * from the same ipp conversions. The helpers HlsShifted and RoundTrip supply these, so the
 * rounding loss of a conversion counts as expected and not as an error. Where no exact picture is
 * at hand, the tests check a property instead: grey, black, brighter, or alpha kept. Failure cases
 * force the buffer allocation to fail and expect an untouched target with a single log entry. The
 * stripe workers are started and stopped inside the one test that compares striped with whole
 * runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "LogCapture.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"
#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppImage.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

// The source of `im` through BGR -> HLS, hue + shift, and back: what the HSL kernel must give at
// saturation and lightness 100.
std::vector<uint32_t> HlsShifted(Images& im, int shift) {
    // The picture is treated as one row of n pixels, which works because the vector holds its rows
    // without gaps.
    const int n = im.width * im.height;
    std::vector<uint8_t> planes(size_t(n) * 4);
    uint8_t* p[4] = {&planes[0], &planes[n], &planes[2 * n], &planes[3 * n]};
    std::vector<uint32_t> out(n);
    EXPECT_EQ(
        ipp::BGRToHLS_AC4P4(reinterpret_cast<uint8_t*>(im.source.data()), n * 4, p, n, {n, 1}), 0);
    // The cast wraps the hue as the kernel does: 250 + 63 = 313 becomes 57.
    for (int i = 0; i < n; ++i)
        p[0][i] = uint8_t(p[0][i] + shift);
    EXPECT_EQ(ipp::HLSToBGR_P4AC4(p, n, reinterpret_cast<uint8_t*>(out.data()), n * 4, {n, 1}), 0);
    return out;
}

// The HSV and YUV round trips alone (R and B swapped around the conversion).
std::vector<uint32_t> RoundTrip(Images& im, bool yuv, const uint8_t* addY = nullptr) {
    const int n = im.width * im.height;
    // Starts as a copy of the source, so the conversions can run in place and the alpha is already
    // there.
    std::vector<uint32_t> out(im.source);
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    const int32_t swap[4] = {2, 1, 0, 3};
    ipp::SwapChannelsC4(bytes, n * 4, bytes, n * 4, {n, 1}, swap);
    (yuv ? ipp::RGBToYUV_AC4 : ipp::RGBToHSV_AC4)(bytes, n * 4, bytes, n * 4, {n, 1});
    // Three amounts, the first for Y, added between the two conversions, where the kernel applies
    // its levels.
    if (addY)
        ipp::AddConstAC4(bytes, n * 4, addY, bytes, n * 4, {n, 1});
    (yuv ? ipp::YUVToRGB_AC4 : ipp::HSVToRGB_AC4)(bytes, n * 4, bytes, n * 4, {n, 1});
    ipp::SwapChannelsC4(bytes, n * 4, bytes, n * 4, {n, 1}, swap);
    return out;
}

TEST(HueSaturation, HueDegreesBecomeAByteShift) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The shift is the reduced angle * 255 / 360, cut to an integer: 359.9 gives 254.9 and so 254,
    // while 720.5 leaves 0.5 degrees, which is 0.35 and so 0. NaN counts as 0.
    const struct {
        double hue;
        int shift;
    } cases[] = {{0, 0}, {360, 0}, {-90, 191}, {720.5, 0}, {90, 63}, {359.9, 254}, {nan, 0}};
    Images im = BigRamp();
    for (const auto& c : cases) {
        Images hsl = im;
        H::AdjustHueSaturationLightness(&kOff, hsl.params, c.hue, 100, 100, nullptr, nullptr);
        EXPECT_EQ(hsl.target, HlsShifted(im, c.shift)) << c.hue;
    }
    // HSV at hue 0 and 100 % is the conversion's round trip.
    H::AdjustHueSaturationValue(&kOff, im.params, 0, 100, 100, nullptr, nullptr);
    EXPECT_EQ(im.target, RoundTrip(im, false));
}

// -50 / 50 + 1 = 0, so every entry of the saturation table becomes 0, whatever the percentage it
// is multiplied with.
double MinusFifty(void*, int32_t) {
    return -50;
}

TEST(HueSaturation, NoSaturationIsGreyAndNoLightnessBlack) {
    auto grey = [](const std::vector<uint32_t>& v) {
        for (uint32_t p : v)
            if (B(p) != G(p) || G(p) != R(p))
                return false;
        return true;
    };
    // Each case gets its own picture, since the later checks need all four targets together.
    Images hsl = BigRamp(), hsv = BigRamp(), curve = BigRamp(), dark = BigRamp();
    H::AdjustHueSaturationLightness(&kOff, hsl.params, 40, 0, 100, nullptr, nullptr);
    H::AdjustHueSaturationValue(&kOff, hsv.params, 40, 0, 100, nullptr, nullptr);
    // A curve of -50 everywhere removes the saturation even at 300 %.
    H::AdjustHueSaturationLightness(&kOff, curve.params, 0, 300, 100, nullptr, &MinusFifty);
    H::AdjustHueSaturationLightness(&kOff, dark.params, 0, 100, 0, nullptr, nullptr);
    EXPECT_TRUE(grey(hsl.target));
    EXPECT_TRUE(grey(hsv.target));
    EXPECT_TRUE(grey(curve.target));
    for (int i = 0; i < 256 * 256; ++i) {
        // The mask drops the alpha in the top byte; only the colours have to be black.
        ASSERT_EQ(dark.target[i] & 0xFFFFFF, 0u);
        ASSERT_EQ(A(hsl.target[i]), A(hsl.source[i])) << "alpha is the source's";
        ASSERT_EQ(A(hsv.target[i]), A(hsv.source[i]));
    }
}

TEST(HueSaturation, StripesWithFailedBuffersLeaveTheirRowsAndLogOnce) {
    CStripeExecutor::GetInstance()->StartWorkers(3);
    Images striped = BigRamp(), whole = BigRamp();
    // Uneven settings are used so that hue, saturation and lightness all change. Equal pictures
    // show that the result does not depend on where the rows are cut.
    H::AdjustHueSaturationLightness(&kOn, striped.params, 77, 150, 90, nullptr, nullptr);
    H::AdjustHueSaturationLightness(&kOff, whole.params, 77, 150, 90, nullptr, nullptr);
    EXPECT_EQ(striped.target, whole.target);

    for (bool hsv : {false, true}) {
        Images im = BigRamp();
        qc::test::LogCapture capture;
        {
            // The forced failure lasts for this block only, so it ends before the results are
            // compared.
            ipp::ScopedAllocationFailure fail;
            if (hsv)
                H::AdjustHueSaturationValue(&kOff, im.params, 10, 100, 100, nullptr, nullptr);
            else
                H::AdjustHueSaturationLightness(&kOff, im.params, 10, 100, 100, nullptr, nullptr);
        }
        // 0x5A5A5A5A is the fill a target has before any kernel writes to it.
        EXPECT_EQ(im.target, std::vector<uint32_t>(im.target.size(), 0x5A5A5A5Au));
        // One entry, because with the switch off the picture is not divided and the failing path
        // runs once.
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "Buffer allocation fail");
        EXPECT_EQ(capture.Entries()[0].function,
                  hsv ? "CEffectsDrawHelper::AdjustHueSaturationValue"
                      : "CEffectsDrawHelper::AdjustHueSaturationLightness");
    }
    CStripeExecutor::GetInstance()->StopWorkers();
}

TEST(HueSaturation, HugeRowsReportFailureWithoutThrowing) {
    // A width whose buffer size does not fit is refused before any allocation.
    EffectKernelParams params;
    uint32_t pixel = 0;
    // The views are first set up on a real 1 x 1 picture; only then is the width forced up. There
    // are just four bytes of storage behind it, so the kernel has to give up before it touches a
    // row.
    InitSourceImageView(params, reinterpret_cast<uint8_t*>(&pixel), 4, 1, 1, 0);
    InitTargetImageView(params, reinterpret_cast<uint8_t*>(&pixel), 4, 1, 1, 0);
    params.source.width = params.target.width = INT32_MAX;
    SetKernelOpacity(params, 1.0);
    qc::test::LogCapture capture;
    ipp::ScopedAllocationFailure fail; // nothing may be written even if a size slipped through
    EXPECT_NO_THROW(H::AdjustHueSaturationValue(&kOff, params, 0, 100, 100, nullptr, nullptr));
    // Source and target are the same pixel, so this one check covers both.
    EXPECT_EQ(pixel, 0u);
    EXPECT_EQ(capture.Entries().size(), 1u);
}

TEST(YuvAdjustment, TablesAndOffsets) {
    Images im = BigRamp(), half = BigRamp(0.5), mixed = BigRamp();
    // A multiplier of 1000 is a gain of 1 here, so only the conversion's own rounding remains.
    H::AdjustYUV(&kOff, im.params, 1000, 0, 1000, 0, 1000, 0, nullptr, nullptr);
    EXPECT_EQ(im.target, RoundTrip(im, true));
    // +255 on Y at A16 = 32768 adds 127 to Y.
    ASSERT_EQ(half.params.opacity16, 32768);
    H::AdjustYUV(&kOff, half.params, 1000, 255, 1000, 0, 1000, 0, nullptr, nullptr);
    const uint8_t add[3] = {127, 0, 0};
    EXPECT_EQ(half.target, RoundTrip(half, true, add));
    // Mixed signs go through tables; a gain of 2 on Y brightens; alpha is the source's.
    H::AdjustYUV(&kOff, mixed.params, 2000, 10, 1000, -20, 1000, 5, nullptr, nullptr);
    int brighter = 0;
    for (int i = 0; i < 256 * 256; ++i) {
        ASSERT_EQ(A(mixed.target[i]), A(mixed.source[i]));
        brighter += G(mixed.target[i]) > G(mixed.source[i]);
    }
    // 51,200 of 65,536 pixels, about 78 %. Not all can pass, as a green already at 255 has no room
    // to rise.
    EXPECT_GT(brighter, 256 * 200);
}

} // namespace
} // namespace qc::pixel
