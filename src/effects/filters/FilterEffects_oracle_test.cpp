// The filter effects beside OpenCV's filters and Anti-Grain Geometry's stack blur, compared away
// from the picture's edges (whose handling the effects leave to their kernels).

#include <gtest/gtest.h>

#include <agg_pixfmt_rgba.h>
#include <agg_renderer_base.h>
#include <agg_rendering_buffer.h>
// After the renderer it names.
#include <agg_blur.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <random>

#include "effects/base/FilterTestSupport.h"
#include "effects/filters/BlurEffects.h"
#include "effects/filters/NeighbourFilters.h"

using namespace qc::filtertest;

namespace {

// Width and height differ, so a result with swapped axes could not pass for a match.
constexpr int kWidth = 96, kHeight = 64;

// Smooth waves with noise, opaque.
void Picture(CBufferedImage& image) {
    // A failed ASSERT leaves only Picture; the calling test runs on with the image as it is.
    ASSERT_TRUE(image.Create(kWidth, kHeight, 32, false));
    // The fixed seed gives the same noise on each run and platform, so the limits below are
    // compared with the same picture.
    std::mt19937 rng(7);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            std::uint8_t* p = At(image, x, y);
            // The wave spans 28 to 228 and the noise adds -10 to 10, so the sum stays within 18 to
            // 238 and the cast to a byte cannot wrap.
            p[0] = std::uint8_t(128 + 100 * std::sin(x / 9.0) + int(rng() % 21) - 10);
            p[1] = std::uint8_t(128 + 100 * std::cos(y / 7.0) + int(rng() % 21) - 10);
            // A sawtooth that falls from 255 to 0, which adds hard edges to the smooth waves of
            // the other two channels.
            p[2] = std::uint8_t((x * 5 + y * 3) & 255);
            p[3] = 255;
        }
    image.SetOpaque(true);
}

cv::Mat ToMat(CBufferedImage& image) {
    cv::Mat m(image.Height(), image.Width(), CV_8UC4);
    // Copied row by row, so the two images may differ in stride.
    for (int y = 0; y < image.Height(); ++y)
        std::memcpy(m.ptr(y), At(image, 0, y), std::size_t(image.Width()) * 4);
    return m;
}

struct Stats {
    int worst = 0;
    double mean = 0;
    double within2 = 0;
};
// Compares the three colour channels and leaves alpha out. A margin of 8 leaves 80 x 48 pixels, or
// 11520 samples. The margin must stay below half the height, or count is 0 and the divisions give
// NaN.
Stats Against(CBufferedImage& out, const cv::Mat& expected, int margin) {
    Stats s;
    long count = 0, near = 0;
    double sum = 0;
    for (int y = margin; y < kHeight - margin; ++y)
        for (int x = margin; x < kWidth - margin; ++x)
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(At(out, x, y)[c]) - int(expected.ptr(y)[x * 4 + c]));
                s.worst = std::max(s.worst, d);
                sum += d;
                near += d <= 2;
                ++count;
            }
    s.mean = sum / double(count);
    s.within2 = double(near) / double(count);
    return s;
}

// EXPECT is used because ASSERT cannot stand in a function that returns a value.
CBufferedImage* Filtered(EffectRun& run, CBufferedImage& image) {
    CBufferedImage* out = run.On(image);
    EXPECT_NE(out, &image);
    return out;
}

} // namespace

TEST(FilterEffectsOracle, BlursMatchOpenCvAndAgg) {
    CBufferedImage image;
    Picture(image);
    const cv::Mat source = ToMat(image);
    {
        EffectRun run(new CBoxBlurEffect());
        const Stats s = Against(
            *Filtered(run, image),
            [&] {
                cv::Mat m;
                // A 7 x 7 box reaches 3 pixels to each side, so the margin of 8 keeps the border
                // mode out of the comparison.
                cv::blur(source, m, cv::Size(7, 7), cv::Point(-1, -1), cv::BORDER_REPLICATE);
                return m;
            }(),
            8);
        EXPECT_LE(s.worst, 1) << "box";
    }
    {
        EffectRun run(new CStackBlurEffect());
        // The stack blur works in place, so it gets a clone and source stays intact for the
        // Gaussian comparison.
        cv::Mat expected = source.clone();
        agg::rendering_buffer buffer(expected.data, kWidth, kHeight, int(expected.step));
        agg::pixfmt_bgra32 pixels(buffer);
        agg::stack_blur_rgba32(pixels, 4, 4);
        const Stats s = Against(*Filtered(run, image), expected, 8);
        EXPECT_LE(s.worst, 1) << "stack";
    }
    {
        EffectRun run(new CGaussianBlurEffect());
        cv::Mat expected;
        // With a size of 0 x 0, OpenCV derives the kernel size from the sigma of 2.
        cv::GaussianBlur(source, expected, cv::Size(0, 0), 2, 2, cv::BORDER_REPLICATE);
        const Stats s = Against(*Filtered(run, image), expected, 10);
        EXPECT_LE(s.mean, 1.5) << "gaussian";
        // The recursive filter of the CPU kernel keeps 93.6 % of this noisy picture within 2.
        EXPECT_GE(s.within2, 0.93) << "gaussian worst " << s.worst;
    }
}

TEST(FilterEffectsOracle, RankFiltersMatchOpenCv) {
    CBufferedImage image;
    Picture(image);
    const cv::Mat source = ToMat(image);
    auto check = [&](CAdjustmentsEffect* effect, const cv::Mat& expected, const char* what) {
        EffectRun run(effect);
        CBufferedImage* out = run.On(image);
        ASSERT_NE(out, &image) << what;
        const Stats s = Against(*out, expected, 6);
        // Rank filters pick a value that is already in the window, so there is no rounding to
        // allow for and the match must be exact.
        EXPECT_EQ(s.worst, 0) << what;
    };
    cv::Mat dilated, eroded, median;
    cv::dilate(source, dilated, cv::Mat::ones(3, 3, CV_8U));
    cv::erode(source, eroded, cv::Mat::ones(3, 3, CV_8U));
    cv::medianBlur(source, median, 5);
    auto* maximal = new CMaximalEffect();
    Set(*maximal, "Levels", 2);
    check(maximal, dilated, "maximal 2");
    auto* minimal = new CMinimalEffect();
    Set(*minimal, "Levels", 2);
    check(minimal, eroded, "minimal 2");
    auto* med = new CMedianEffect();
    // A level L stands for a window of 2L - 1 pixels: 3 gives the 5 of cv::medianBlur, and 2 gives
    // the 3 x 3 of the dilation and erosion.
    Set(*med, "Levels", 3);
    check(med, median, "median 3");
}
