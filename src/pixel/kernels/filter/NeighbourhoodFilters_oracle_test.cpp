// The neighbourhood filters beside OpenCV's median, erosion, dilation and box blur with the same
// (2r - 1)-pixel square mask, away from the picture's edges.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <random>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

// Each radius r gives a mask of 2r - 1 pixels, so 2, 3 and 5 become OpenCV sizes 3, 5 and 9. The
// radius also seeds the noise, which makes a failure repeatable.
TEST(NeighbourhoodFiltersOracle, RankAndBoxFiltersEqualOpenCv) {
    const int w = 64, h = 48;
    for (int r : {2, 3, 5}) {
        Images im(w, h);
        std::mt19937 rng(r);
        for (uint32_t& p : im.source)
            p = rng();
        cv::Mat source(h, w, CV_8UC4);
        // The picture is copied through src(x, y), the same coordinates by which dst(x, y) is
        // compared below, so the fixture's row order in memory does not matter.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                source.at<uint32_t>(y, x) = im.src(x, y);
        const int n = 2 * r - 1;
        const cv::Mat square = cv::getStructuringElement(cv::MORPH_RECT, {n, n});
        struct Case {
            const char* name;
            void (*run)(EffectKernelParams&, int32_t);
            cv::Mat expected = {};
            int tolerance = 0;
        } cases[] = {
            {"median", [](EffectKernelParams& p, int32_t r) { H::EffectMedian(&kOn, p, r, 0); }},
            {"minimal", [](EffectKernelParams& p, int32_t r) { H::EffectMinimal(&kOn, p, r); }},
            {"maximal", [](EffectKernelParams& p, int32_t r) { H::EffectMaximal(&kOn, p, r); }},
            {"box", [](EffectKernelParams& p, int32_t r) { H::EffectBoxBlur(&kOn, p, r, r); }},
        };
        // The expected pictures are tied to the table by index, so a new or moved case must be
        // matched here.
        cv::medianBlur(source, cases[0].expected, n);
        cv::erode(source, cases[1].expected, square);
        cv::dilate(source, cases[2].expected, square);
        cv::blur(source, cases[3].expected, {n, n});
        // The mean may be rounded differently, so the box filter alone may differ by one level per
        // channel.
        cases[3].tolerance = 1;
        for (auto& c : cases) {
            c.run(im.params, r);
            int worst = 0;
            // A mask reaches r - 1 pixels from its centre, so starting r pixels in keeps both
            // libraries' edge rules out of the comparison.
            for (int y = r; y < h - r; ++y)
                for (int x = r; x < w - r; ++x) {
                    const uint32_t ours = im.dst(x, y), theirs = c.expected.at<uint32_t>(y, x);
                    for (int k = 0; k < 4; ++k)
                        worst = std::max(worst, std::abs(int((ours >> (8 * k)) & 0xFF) -
                                                         int((theirs >> (8 * k)) & 0xFF)));
                }
            EXPECT_LE(worst, c.tolerance) << c.name << " radius " << r;
        }
    }
}

} // namespace
} // namespace qc::pixel
