/*
 * Checks bit reduction by its properties rather than against stored pictures: output values lie on
 * the requested levels, the fourth byte stays as it was, repeated runs agree, and dithering holds
 * the mean. A helper does the size query and the run together, with a buffer of just the reported
 * size. Rejected arguments must leave the target untouched.
 */
#include "platform/ipp/IppReduceBits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace qc::ipp {
namespace {

std::vector<uint8_t> Reduce(const std::vector<uint8_t>& src, Size roi, int32_t noise,
                            int32_t dither, int32_t levels) {
    // The fill value shows whether the fourth byte was written.
    std::vector<uint8_t> dst(src.size(), 0xEE);
    int32_t bytes = 0;
    EXPECT_EQ(ReduceBitsGetBufferSize(roi, noise, dither, &bytes), 0);
    AlignedBuffer buffer{size_t(bytes)}; // exactly the size asked for
    EXPECT_EQ(ReduceBits_AC4(src.data(), roi.width * 4, dst.data(), roi.width * 4, roi, noise,
                             dither, levels, buffer.get()),
              0);
    return dst;
}

TEST(IppReduceBits, Properties) {
    const Size roi{53, 31};
    std::vector<uint8_t> src(size_t(roi.width) * roi.height * 4);
    std::mt19937 rng(4);
    for (auto& b : src)
        b = uint8_t(rng());
    for (int dither = 0; dither <= 4; ++dither) {
        // Noise is on in this run, so the repeat below also covers the generator starting afresh
        // in each call.
        const auto two = Reduce(src, roi, 30, dither, 2);
        const auto eight = Reduce(src, roi, 0, dither, 8);
        for (size_t i = 0; i < src.size(); ++i) {
            if (i % 4 == 3) {
                ASSERT_EQ(two[i], 0xEE) << "alpha is never written";
                continue;
            }
            ASSERT_TRUE(two[i] == 0 || two[i] == 255) << dither;
            // Recovers the level index from the byte and rebuilds the byte from it; for 109, k is
            // 3 and 3 x 255 / 7 rounds back to 109.
            const double k = std::nearbyint(eight[i] * 7 / 255.0);
            ASSERT_EQ(eight[i], std::nearbyint(k * 255 / 7)) << "one of the 8 levels 255 k / 7";
        }
        EXPECT_EQ(Reduce(src, roi, 30, dither, 2), two) << "the same every time";
    }
    // With 256 levels the step is exactly 1, so each colour byte maps to itself.
    auto same = Reduce(src, roi, 0, 0, 256);
    for (size_t i = 0; i < src.size(); ++i)
        ASSERT_EQ(same[i], i % 4 == 3 ? 0xEE : src[i]);
    // Dithering keeps the mean of a flat grey that no level matches.
    std::vector<uint8_t> grey(size_t(64) * 64 * 4, 100);
    // Without dithering a grey of 100 would turn black throughout at two levels.
    for (int dither : {1, 2, 3, 4}) {
        const auto out = Reduce(grey, {64, 64}, 0, dither, 2);
        double sum = 0;
        for (size_t i = 0; i < out.size(); i += 4)
            sum += out[i];
        // The Bayer pattern has only 16 thresholds: at grey 100, 6 of 16 pixels turn white and the
        // mean is 95.6, hence the tolerance of 6.
        EXPECT_NEAR(sum / (64 * 64), 100, 6) << dither;
    }
    int32_t bytes = 0;
    EXPECT_EQ(ReduceBitsGetBufferSize(roi, 0, 5, &bytes), kStsBadArgErr);
    std::vector<uint8_t> dst(src.size(), 1);
    // Larger than the 2052 bytes this width needs, so only the argument under test can cause the
    // refusal.
    AlignedBuffer buffer{4096};
    EXPECT_EQ(ReduceBits_AC4(src.data(), 212, dst.data(), 212, roi, 0, 0, 1, buffer.get()),
              kStsBadArgErr);
    EXPECT_EQ(ReduceBits_AC4(src.data(), 212, dst.data(), 212, roi, 0, 0, 8, nullptr),
              kStsNullPtrErr);
    EXPECT_EQ(dst, std::vector<uint8_t>(src.size(), 1));
}

} // namespace
} // namespace qc::ipp
