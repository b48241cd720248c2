/*
 * Runs both bit-reduction entry points over ramp images and checks the written pixels against the
 * source. The cases cover full and minimum level counts, levels below the range, alpha through the
 * opacity mix, and a work buffer that cannot be had. Each case builds its own images, so nothing
 * carries over between them.
 */
#include <gtest/gtest.h>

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

TEST(ReduceBits, LevelsKeepAlphaAndTheSourceAtFullLevels) {
    for (double opacity : {1.0, 0.4}) {
        // With 256 levels and no noise each channel keeps its value, so mixing the result with the
        // source at 0.4 must give the source again.
        Images full = BigRamp(opacity);
        H::AdjustReduceBits(&kOff, full.params, 0, 0, 256);
        EXPECT_EQ(full.target, full.source) << opacity;
    }
    for (auto kernel : {&H::AdjustReduceBits, &H::AdjustColorQuantization})
        for (int dither = 0; dither <= 4; ++dither) {
            Images two = BigRamp();
            kernel(&kOff, two.params, dither, 30, 2);
            for (size_t i = 0; i < two.target.size(); ++i) {
                const uint32_t p = two.target[i];
                ASSERT_EQ(A(p), A(two.source[i])) << "alpha is the source's";
                for (int c : {B(p), G(p), R(p)})
                    ASSERT_TRUE(c == 0 || c == 255) << dither;
            }
        }
    // Levels outside 2..256 are taken as the nearest end.
    Images below = BigRamp(), two = BigRamp();
    // The kernel clamps -7 to 2, so both calls must write the same pixels.
    H::AdjustReduceBits(&kOff, below.params, 0, 0, -7);
    H::AdjustReduceBits(&kOff, two.params, 0, 0, 2);
    EXPECT_EQ(below.target, two.target);
}

TEST(ReduceBits, AlphaStaysTheSourcesThroughTheMix) {
    Images im = BigRamp(0.5);
    H::AdjustReduceBits(&kOff, im.params, 1, 0, 2);
    for (size_t i = 0; i < im.target.size(); ++i)
        ASSERT_EQ(A(im.target[i]), A(im.source[i]));
}

TEST(ReduceBits, FailedWorkBufferLeavesTheTarget) {
    Images im = BigRamp(0.5);
    qc::test::LogCapture capture;
    {
        // The failure ends with this block, so the checks below allocate normally.
        ipp::ScopedAllocationFailure fail;
        H::AdjustReduceBits(&kOff, im.params, 1, 0, 4);
    }
    // The kernel returns before the filter, the alpha copy and the opacity mix, so the fill value
    // must survive in every pixel.
    EXPECT_EQ(im.target, std::vector<uint32_t>(im.target.size(), 0x5A5A5A5Au)) << "and no mix";
    ASSERT_EQ(capture.Entries().size(), 1u);
    EXPECT_EQ(capture.Entries()[0].function, "CEffectsDrawHelper::AdjustReduceBits");
    EXPECT_EQ(capture.Entries()[0].message, "Buffer allocation fail");
}

} // namespace
} // namespace qc::pixel
