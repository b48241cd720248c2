// The layer's own operations beside the OpenCV functions that compute the same bytes.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <gtest/gtest.h>

#include <random>

#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppImage.h"
#include "platform/ipp/IppInpaint.h"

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

// Every colour: our HLS within 1 of OpenCV's full-range conversion (hue compared around the
// circle), and YUV within 1 of OpenCV's.
TEST(IppColorOracle, HlsAndYuvWithinOneOfOpenCv) {
    cv::Mat bgra(256, 65536, CV_8UC4);
    for (int r = 0; r < 256; ++r)
        for (int i = 0; i < 65536; ++i) {
            uint8_t* p = bgra.ptr<uint8_t>(r) + i * 4;
            p[0] = uint8_t(i), p[1] = uint8_t(i >> 8), p[2] = uint8_t(r), p[3] = 255;
        }
    cv::Mat bgr, hls, rgb, yuv;
    cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
    cv::cvtColor(bgr, hls, cv::COLOR_BGR2HLS_FULL);
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    cv::cvtColor(rgb, yuv, cv::COLOR_RGB2YUV);
    std::vector<uint8_t> h(65536), l(65536), s(65536), a(65536), rgba(65536 * 4), ours(65536 * 4);
    uint8_t* planes[4] = {h.data(), l.data(), s.data(), a.data()};
    int worstHue = 0, worst = 0;
    for (int r = 0; r < 256; ++r) {
        ASSERT_EQ(BGRToHLS_AC4P4(bgra.ptr<uint8_t>(r), 65536 * 4, planes, 65536, {65536, 1}), 0);
        for (int i = 0; i < 65536; ++i) {
            const uint8_t* p = bgra.ptr<uint8_t>(r) + i * 4;
            rgba[i * 4] = p[2], rgba[i * 4 + 1] = p[1], rgba[i * 4 + 2] = p[0];
        }
        ASSERT_EQ(RGBToYUV_AC4(rgba.data(), 65536 * 4, ours.data(), 65536 * 4, {65536, 1}), 0);
        const uint8_t* theirs = hls.ptr<uint8_t>(r);
        const uint8_t* theirYuv = yuv.ptr<uint8_t>(r);
        for (int i = 0; i < 65536; ++i) {
            const int dh = std::abs(int(h[i]) - theirs[i * 3]);
            worstHue = std::max(worstHue, std::min(dh, 256 - dh));
            worst = std::max({worst, std::abs(int(l[i]) - theirs[i * 3 + 1]),
                              std::abs(int(s[i]) - theirs[i * 3 + 2])});
            for (int c = 0; c < 3; ++c)
                worst = std::max(worst, std::abs(int(ours[i * 4 + c]) - theirYuv[i * 3 + c]));
        }
    }
    EXPECT_LE(worstHue, 1);
    EXPECT_LE(worst, 1);
}

TEST(IppColorOracle, MirrorEqualsFlip) {
    const cv::Mat s = RandomImage(33, 17, 5);
    for (auto [axis, code] :
         {std::pair{Axis::kHorizontal, 0}, {Axis::kVertical, 1}, {Axis::kBoth, -1}}) {
        cv::Mat expected, ours(s.size(), CV_8UC4);
        cv::flip(s, expected, code);
        ASSERT_EQ(MirrorC4(s.data, int32_t(s.step), ours.data, int32_t(ours.step), {s.cols, s.rows},
                           axis),
                  0);
        EXPECT_EQ(cv::norm(expected, ours, cv::NORM_INF), 0);
    }
}

// Flag 0 gives OpenCV's Telea bytes and flag 1 its Navier-Stokes bytes.
TEST(IppInpaintOracle, FlagsFollowTheMethods) {
    cv::Mat picture(48, 64, CV_8UC3), mask(48, 64, CV_8UC1, cv::Scalar(0));
    cv::RNG(3).fill(picture, cv::RNG::UNIFORM, 0, 256);
    cv::circle(mask, {30, 20}, 7, cv::Scalar(255), -1);
    const Size roi{64, 48};
    int32_t stateBytes = 0, workBytes = 0, marchBytes = 0;
    ASSERT_EQ(FastMarchingGetBufferSize(roi, &marchBytes), 0);
    cv::Mat distance(48, 64, CV_32FC1);
    AlignedBuffer march{size_t(marchBytes)};
    ASSERT_EQ(FastMarching_8u32f_C1(mask.data, 64, distance.ptr<float>(), 256, roi, 5, march.get()),
              0);
    for (auto [flags, method] : {std::pair{kInpaintTelea, int(cv::INPAINT_TELEA)},
                                 {kInpaintNavierStokes, int(cv::INPAINT_NS)}}) {
        ASSERT_EQ(InpaintGetSize(mask.data, 64, roi, 5, flags, 3, &stateBytes, &workBytes), 0);
        AlignedBuffer stateBuffer{size_t(stateBytes)}, work{size_t(workBytes)};
        InpaintState* state = nullptr;
        ASSERT_EQ(InpaintInit(&state, distance.ptr<float>(), 256, mask.data, 64, roi, 5, flags,
                              stateBuffer.get(), nullptr),
                  0);
        cv::Mat ours = picture.clone(), theirs;
        ASSERT_EQ(Inpaint_8u_C3(ours.data, int32_t(ours.step), ours.data, int32_t(ours.step), roi,
                                state, work.get()),
                  0);
        cv::inpaint(picture, mask, theirs, 5, method);
        EXPECT_EQ(cv::norm(ours, theirs, cv::NORM_INF), 0) << flags;
    }
}

} // namespace
} // namespace qc::ipp
