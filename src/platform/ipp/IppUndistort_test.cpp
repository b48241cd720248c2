/*
 * Runs the undistortion on a small generated picture where the right answer is known without a
 * reference library. Zero coefficients must reproduce the source, bad arguments must give their
 * status codes, and a strong distortion must blacken a corner while the centre keeps its colour.
 */
#include "platform/ipp/IppUndistort.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

// The pattern differs between neighbours, so a shifted copy would show. The pixel at (20, 15)
// starts with 140 + 45 = 185, which cannot be mistaken for black.
std::vector<uint8_t> Picture(int w, int h) {
    std::vector<uint8_t> p(size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                p[(size_t(y) * w + x) * 3 + c] = uint8_t((x * 7 + y * 3 + c * 50) & 255);
    return p;
}

} // namespace

TEST(IppUndistort, NoDistortionCopiesAndBadArgumentsAreRefused) {
    using namespace qc::ipp;
    const int w = 40, h = 30;
    const auto src = Picture(w, h);
    std::vector<uint8_t> dst(src.size(), 1);
    int32_t bytes = 0;
    ASSERT_EQ(UndistortGetSize({w, h}, &bytes), kStsNoErr);
    EXPECT_GE(bytes, int32_t(2 * w * sizeof(float)));
    std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
    // With k1 = k2 = 0 the scale factor is 1 and each target pixel reads its own position.
    ASSERT_EQ(UndistortRadial_C3(src.data(), w * 3, dst.data(), w * 3, {w, h}, 40, 30, 20, 15, 0, 0,
                                 buffer.data()),
              kStsNoErr);
    EXPECT_EQ(dst, src);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // clang-format off
    struct Case { float fx, fy, k1; Status want; };
    for (const Case c : {Case{0, 30, 0, kStsBadArgErr}, Case{40, 0, 0, kStsBadArgErr},
                         Case{40, 30, nan, kStsBadArgErr}})
        EXPECT_EQ(UndistortRadial_C3(src.data(), w * 3, dst.data(), w * 3, {w, h}, c.fx, c.fy, 20,
                                     15, c.k1, 0, buffer.data()), c.want);
    // clang-format on
    EXPECT_EQ(UndistortGetSize({0, h}, &bytes), kStsSizeErr);
    EXPECT_EQ(UndistortGetSize({kMaxUndistortWidth + 1, 1}, &bytes), kStsSizeErr);
    // A row takes 120 bytes, so a step of 119 is one byte too short.
    EXPECT_EQ(UndistortRadial_C3(src.data(), w * 3 - 1, dst.data(), w * 3, {w, h}, 40, 30, 20, 15,
                                 0, 0, buffer.data()),
              kStsStepErr);
    // Pincushion: the corners draw from beyond the picture and go black; the centre stays.
    ASSERT_EQ(UndistortRadial_C3(src.data(), w * 3, dst.data(), w * 3, {w, h}, 20, 15, 20, 15, 1, 0,
                                 buffer.data()),
              kStsNoErr);
    // For pixel (0, 0), dx = dy = -1, r2 = 2 and s = 3, so it reads from (-40, -30).
    EXPECT_EQ(dst[0], 0);
    const size_t middle = (size_t(15) * w + 20) * 3;
    // At the centre r2 is 0, so the pixel maps to itself.
    EXPECT_EQ(dst[middle], src[middle]);
}
