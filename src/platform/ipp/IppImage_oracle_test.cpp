// The layer's own operations beside the OpenCV functions that compute the same bytes.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include <gtest/gtest.h>

#include <random>

#include "platform/ipp/IppColor.h"
#include "platform/ipp/IppImage.h"
#include "platform/ipp/IppInpaint.h"
#include "platform/ipp/IppWarp.h"

namespace qc::ipp {
namespace {

// Fixed seed, so a failing comparison repeats with the same picture. The fill's upper bound is
// exclusive: 256 gives bytes 0..255.
cv::Mat RandomImage(int width, int height, uint32_t seed) {
    cv::Mat m(height, width, CV_8UC4);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

TEST(IppImageOracle, PlusCompositionEqualsAddWeighted) {
    // Global to the process and not restored, so OpenCV also runs unthreaded in tests that follow
    // this one.
    cv::setNumThreads(0);
    const cv::Mat s = RandomImage(257, 64, 1), t = RandomImage(257, 64, 2);
    for (int k = 0; k < 256; ++k) {
        cv::Mat expected, ours(t.size(), CV_8UC4);
        // The weights sum to 1: k 0 gives s alone, k 255 gives t alone, and k 51 mixes 0.8 of s
        // with 0.2 of t. The layer takes the same weights as the bytes 255 - k and k.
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
    // cv::LUT reads one table with interleaved channels, the layer a separate table per channel,
    // so entry i of channel c moves from byte i * 4 + c to planes[c][i]. Value 10 of channel 2,
    // for example, is byte 42.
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
    // One pixel for each of the 2^24 colours: the row is red, the column's low byte blue and its
    // high byte green. Row 7, column 0x1234 is B 0x34, G 0x12, R 7.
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
            // Hue wraps at 256, so the shorter way round counts: 255 against 0 gives min(255, 1) =
            // 1.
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
    // Mirroring about the horizontal axis turns the picture upside down (flip code 0), about the
    // vertical axis it swaps left and right (1), and -1 does both.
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
    // Thickness -1 fills the disc. It spans columns 23..37 and rows 13..27, so a radius of 5
    // around it stays inside the picture.
    cv::circle(mask, {30, 20}, 7, cv::Scalar(255), -1);
    const Size roi{64, 48};
    int32_t stateBytes = 0, workBytes = 0, marchBytes = 0;
    // The buffer size has to be known before the march, and the march must fill the distance map
    // before InpaintInit reads it for either method. Steps are in bytes: 64 for the mask, 64
    // floats = 256 for the map.
    ASSERT_EQ(FastMarchingGetBufferSize(roi, &marchBytes), 0);
    cv::Mat distance(48, 64, CV_32FC1);
    AlignedBuffer march{size_t(marchBytes)};
    ASSERT_EQ(FastMarching_8u32f_C1(mask.data, 64, distance.ptr<float>(), 256, roi, 5, march.get()),
              0);
    for (auto [flags, method] : {std::pair{kInpaintTelea, int(cv::INPAINT_TELEA)},
                                 {kInpaintNavierStokes, int(cv::INPAINT_NS)}}) {
        // Sizes are asked for with the method's own flags, so the buffers are allocated anew in
        // each pass. They stay in scope until Inpaint_8u_C3 has returned.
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

// Runs the layer's sequence: ask for the sizes, allocate, initialise the spec, warp. m maps target
// coordinates to source coordinates. The checks use EXPECT because gtest's ASSERT macros return
// without a value and don't compile in a function that returns a Mat.
cv::Mat WarpBackward(const cv::Mat& src, cv::Size size, const double m[2][3], int32_t interpolation,
                     WarpBorder border) {
    cv::Mat out(size, CV_8UC4, cv::Scalar::all(0));
    int32_t specBytes = 0, initBytes = 0;
    EXPECT_EQ(WarpGetSize({src.cols, src.rows}, {size.width, size.height}, &specBytes, &initBytes),
              0);
    AlignedBuffer specBuffer{size_t(specBytes)};
    auto* spec = reinterpret_cast<WarpSpec*>(specBuffer.get());
    EXPECT_EQ(WarpAffineInit({src.cols, src.rows}, {size.width, size.height}, m,
                             WarpDirection::kBackward, interpolation, border, nullptr, spec),
              0);
    EXPECT_EQ(Warp_C4(src.data, int32_t(src.step), out.data, int32_t(out.step), {0, 0},
                      {size.width, size.height}, spec, nullptr),
              0);
    return out;
}

TEST(IppWarpOracle, TurnsShiftsAndTransforms) {
    const cv::Mat s = RandomImage(23, 14, 7);
    // Quarter and half turns with integral matrices equal cv::rotate.
    const double quarter[2][3] = {{0, -1, 22}, {1, 0, 0}}; // target (x, y) <- source (22 - y, x)
    cv::Mat expected;
    cv::rotate(s, expected, cv::ROTATE_90_COUNTERCLOCKWISE);
    EXPECT_EQ(cv::norm(WarpBackward(s, {14, 23}, quarter, kInterLinear, WarpBorder::kReplicate),
                       expected, cv::NORM_INF),
              0);
    // Target (0, 0) reads source (22, 13), the opposite corner. The positions sampled are whole
    // numbers, where the cubic weights are 0, 1, 0, 0, so code 6 must reproduce the bytes exactly.
    const double half[2][3] = {{-1, 0, 22}, {0, -1, 13}};
    cv::rotate(s, expected, cv::ROTATE_180);
    EXPECT_EQ(cv::norm(WarpBackward(s, {23, 14}, half, 6, WarpBorder::kReplicate), expected,
                       cv::NORM_INF),
              0);
    // A (0.3, 0.7) shift is within 5 levels of OpenCV's 1/32-pixel bilinear in the interior.
    const double shift[2][3] = {{1, 0, 0.3}, {0, 1, 0.7}};
    const cv::Mat m = (cv::Mat_<double>(2, 3) << 1, 0, 0.3, 0, 1, 0.7);
    // WARP_INVERSE_MAP says that m already maps target to source, like the layer's backward
    // matrix; without it OpenCV would invert m and shift the other way.
    cv::warpAffine(s, expected, m, s.size(), cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    const cv::Mat ours = WarpBackward(s, s.size(), shift, kInterLinear, WarpBorder::kReplicate);
    // Leaves out two pixels on each side, where the border could matter. OpenCV rounds 0.3 to
    // 10/32 = 0.3125 and 0.7 to 22/32 = 0.6875; being 0.0125 off is worth up to about 3 levels per
    // axis.
    const cv::Rect inner(2, 2, s.cols - 4, s.rows - 4);
    EXPECT_LE(cv::norm(ours(inner), expected(inner), cv::NORM_INF), 5);
    // OpenCV's cubic (a = -0.75) is not (B, C) = (0, 1/2): 119 where code 6 gives 113.
    cv::Mat impulse(1, 9, CV_8UC4, cv::Scalar::all(0));
    // Target pixel 4 samples at 4.5, half a pixel from the impulse. The weight there is 0.59375
    // for a = -0.75, giving 118.75, and 0.5625 for the (0, 1/2) kernel, giving 112.5.
    impulse.at<cv::Vec4b>(0, 4)[0] = 200;
    const double halfPixel[2][3] = {{1, 0, 0.5}, {0, 1, 0}};
    const cv::Mat m2 = (cv::Mat_<double>(2, 3) << 1, 0, 0.5, 0, 1, 0);
    cv::warpAffine(impulse, expected, m2, impulse.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                   cv::BORDER_REPLICATE);
    EXPECT_EQ(expected.at<cv::Vec4b>(0, 4)[0], 119);
    EXPECT_EQ(WarpBackward(impulse, impulse.size(), halfPixel, 6, WarpBorder::kReplicate)
                  .at<cv::Vec4b>(0, 4)[0],
              113);

    const double quad[4][2] = {{3, 2}, {40.5, 7}, {35, 30.25}, {1, 26}};
    double a[2][3], p[3][3];
    ASSERT_EQ(GetAffineTransform({0, 0, 20, 10}, quad, a), 0);
    ASSERT_EQ(GetPerspectiveTransform({0, 0, 20, 10}, quad, p), 0);
    const cv::Point2f rect[4] = {{0, 0}, {19, 0}, {19, 9}, {0, 9}};
    const cv::Point2f to[4] = {{3, 2}, {40.5f, 7}, {35, 30.25f}, {1, 26}};
    // cv::getAffineTransform reads three points and ignores the fourth. The quad is no
    // parallelogram (its first three corners would put the fourth at (-2.5, 25.25)), so a fit over
    // four corners would not match.
    const cv::Mat ea = cv::getAffineTransform(rect, to), ep = cv::getPerspectiveTransform(rect, to);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(a[r][c], ea.at<double>(r, c), 1e-9);
    // A perspective matrix is defined up to a factor. Comparing entries works because both sides
    // use the same scale, with the last entry 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[r][c], ep.at<double>(r, c), 1e-9);
}

// Remap beside cv::remap with a transparent border: points outside leave the target alone.
TEST(IppWarpOracle, RemapBesideOpenCv) {
    const cv::Mat s = RandomImage(40, 30, 8);
    cv::Mat xs(20, 50, CV_32FC1), ys(20, 50, CV_32FC1);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) {
            // x runs from -3.3 to 40.8 and y from 0.45 to 32.75, so points leave the 40 x 30
            // source on the left, right and bottom.
            xs.at<float>(y, x) = x * 0.9f - 3.3f;
            ys.at<float>(y, x) = y * 1.7f + 0.45f;
        }
    // The 9s mark unwritten pixels. A pixel OpenCV writes as 9 in its four channels counts as
    // unwritten too, and inside the source it is then not compared.
    cv::Mat theirs(20, 50, CV_8UC4, cv::Scalar::all(9)), ours = theirs.clone();
    cv::remap(s, theirs, xs, ys, cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    ASSERT_EQ(Remap_C4(s.data, {40, 30}, int32_t(s.step), {0, 0, 40, 30}, xs.ptr<float>(),
                       int32_t(xs.step), ys.ptr<float>(), int32_t(ys.step), ours.data,
                       int32_t(ours.step), {50, 20}, kInterLinear, nullptr),
              0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 50; ++x) {
            const float sx = xs.at<float>(y, x), sy = ys.at<float>(y, x);
            const bool inside = sx >= 0 && sy >= 0 && sx <= 39 && sy <= 29;
            // OpenCV also skips the last half pixel inside the edge, where a tap would lie outside.
            const bool theyWrote = theirs.at<cv::Vec4b>(y, x) != cv::Vec4b(9, 9, 9, 9);
            for (int c = 0; c < 4; ++c) {
                // Outside, both must leave the 9. Inside, the values are compared where OpenCV
                // wrote; where it skipped the point, nothing is checked.
                if (!inside) {
                    ASSERT_EQ(ours.at<cv::Vec4b>(y, x)[c], 9);
                    ASSERT_FALSE(theyWrote);
                } else if (theyWrote) {
                    ASSERT_NEAR(ours.at<cv::Vec4b>(y, x)[c], theirs.at<cv::Vec4b>(y, x)[c], 5);
                }
            }
        }
}

} // namespace
} // namespace qc::ipp
