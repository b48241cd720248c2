// The layer's own operations beside the OpenCV functions that compute the same bytes.

#include <opencv2/core.hpp>

#include <gtest/gtest.h>

#include <random>

#include "platform/ipp/IppImage.h"

namespace qc::ipp {
namespace {

cv::Mat RandomImage(int width, int height, uint32_t seed) {
    cv::Mat m(height, width, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

TEST(IppImageOracle, PlusCompositionEqualsAddWeighted) {
    cv::setNumThreads(0);
    const cv::Mat s = RandomImage(257, 64, 1), t = RandomImage(257, 64, 2);
    for (int k = 0; k < 256; ++k) {
        cv::Mat expected, ours(t.size(), CV_8UC4);
        cv::addWeighted(s, (255 - k) / 255.0, t, k / 255.0, 0, expected);
        ASSERT_EQ(AlphaCompPlusC4(s.data, int32_t(s.step), uint8_t(255 - k), t.data,
                                  int32_t(t.step), uint8_t(k), ours.data, int32_t(ours.step),
                                  {s.cols, s.rows}),
                  0);
        ASSERT_EQ(cv::norm(expected, ours, cv::NORM_INF), 0) << "k " << k;
    }
}

TEST(IppImageOracle, PaletteLookUpEqualsLut) {
    const cv::Mat s = RandomImage(131, 17, 3);
    cv::Mat table(1, 256, CV_8UC4);
    std::mt19937 rng(4);
    for (int i = 0; i < 256 * 4; ++i)
        table.data[i] = uint8_t(rng());
    uint8_t planes[4][256];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 4; ++c)
            planes[c][i] = table.data[i * 4 + c];
    const uint8_t* tables[4] = {planes[0], planes[1], planes[2], planes[3]};
    cv::Mat expected, ours(s.size(), CV_8UC4);
    cv::LUT(s, table, expected);
    ASSERT_EQ(LookUpPaletteC4(s.data, int32_t(s.step), ours.data, int32_t(ours.step),
                              {s.cols, s.rows}, tables),
              0);
    EXPECT_EQ(cv::norm(expected, ours, cv::NORM_INF), 0);
}

} // namespace
} // namespace qc::ipp
