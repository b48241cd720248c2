// The recursive Gaussian blur beside OpenCV's Gaussian filter (sigma = radius / 2, edges
// replicated) on a target of the source's size.

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>

#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/blur/GaussianBlur.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

TEST(GaussianBlurOracle, CloseToOpenCvGaussianBlur) {
    const int w = 480, h = 384;
    for (double radius : {4.0, 10.0, 40.0})
        for (uint32_t word : {0u, 0x8u}) {
            // Smooth waves with a little noise, like the tones of a photograph.
            Images im(w, h);
            std::mt19937 rng{uint32_t(radius)};
            cv::Mat source(h, w, CV_8UC4);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const uint32_t p =
                        Pixel(int(128 + 100 * std::sin(x / 23.0)),
                              int(128 + 100 * std::cos(y / 17.0 + x / 41.0)), (x + y) / 4,
                              int(200 + 50 * std::sin((x - y) / 31.0))) +
                        (rng() & 0x03030303u);
                    im.src(x, y) = p;
                    source.at<uint32_t>(y, x) = p;
                }
            const ImageView s{im.params.source.data, w, h, im.params.source.stride};
            const ImageView t{im.params.target.data, w, h, im.params.target.stride};
            GaussianBlurKernel(t, s, radius, radius, 0x10000, nullptr, word);
            cv::Mat expected;
            cv::GaussianBlur(source, expected, cv::Size(0, 0), radius / 2, radius / 2,
                             cv::BORDER_REPLICATE);
            double total = 0;
            int64_t within = 0, count = 0;
            // At radius 40 the recursive filter's start at the edges (it does not continue the
            // replicated border) shows within three sigmas of them; the rest is compared there.
            const int margin = radius > 20 ? int(3 * radius / 2) : 0;
            for (int y = margin; y < h - margin; ++y)
                for (int x = margin; x < w - margin; ++x) {
                    const uint32_t a = im.dst(x, y), b = expected.at<uint32_t>(y, x);
                    for (int sh = 0; sh < 32; sh += 8) {
                        const int d = std::abs(int((a >> sh) & 0xFF) - int((b >> sh) & 0xFF));
                        total += d;
                        within += d <= 2;
                        ++count;
                    }
                }
            EXPECT_LE(total / count, 1.5) << radius << " " << word;
            EXPECT_GE(double(within) / count, 0.97) << radius << " " << word;
        }
}

} // namespace
} // namespace qc::pixel
