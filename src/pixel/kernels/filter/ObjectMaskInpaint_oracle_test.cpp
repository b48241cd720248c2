// The object-mask inpainting beside OpenCV's inpainting of the same working area: method 1 is the
// Navier-Stokes method, any other the method of Telea.

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>

#include <vector>

#include "pixel/kernels/filter/ObjectMaskInpaint.h"

namespace qc::pixel {
namespace {

// Checks the SSE2 kernel against cv::inpaint for both methods. The planned area is cut out of the
// frame by hand, with a mask built from the object's white pixels, so the two sides share only the
// geometry from PlanInpaintArea.
TEST(ObjectMaskInpaintOracle, MethodsMatchOpenCv) {
    const int W = 48, H = 36, w = 10, h = 8;
    const double x = 20, y = 14;
    const float radius = 4;
    // Bottom-up buffers, positive strides.
    std::vector<uint32_t> frame(size_t(W) * H), object(size_t(w) * h, 0xFF000000u);
    // Blue peaks at 20 + 4 * 47 = 208 and green at 30 + 5 * 35 = 205, so neither carries into the
    // next byte.
    for (int r = 0; r < H; ++r)
        for (int c = 0; c < W; ++c)
            frame[size_t(r) * W + c] = 0xC0000000u | uint32_t(20 + 4 * c) |
                                       uint32_t(30 + 5 * r) << 8 |
                                       uint32_t((c * r * 7) % 256) << 16;
    for (int r = 2; r < 6; ++r)
        for (int c = 3; c < 8; ++c)
            object[size_t(r) * w + c] = 0xFFFFFFFFu;
    InpaintArea area;
    ASSERT_TRUE(PlanInpaintArea(W, H, w, h, x, y, radius, area));
    for (int32_t method : {1, 2}) {
        // The kernel rebuilds in place, so each method gets a fresh copy and frame stays the
        // untouched input for OpenCV.
        auto ours = frame;
        InpaintObjectMaskSSE2({reinterpret_cast<uint8_t*>(ours.data()), W, H, W * 4},
                              {reinterpret_cast<const uint8_t*>(object.data()), w, h, w * 4},
                              {x, y, 0, method, 0, radius});
        // The same area in memory order, handed to OpenCV.
        const int firstRow = H - area.height - area.top;
        cv::Mat bgr(area.height, area.width, CV_8UC3),
            mask(area.height, area.width, CV_8UC1, cv::Scalar(0));
        for (int r = 0; r < area.height; ++r)
            for (int c = 0; c < area.width; ++c) {
                const uint32_t p = frame[size_t(firstRow + r) * W + area.left + c];
                bgr.at<cv::Vec3b>(r, c) = {uint8_t(p), uint8_t(p >> 8), uint8_t(p >> 16)};
                // The area begins marginBottom rows and marginLeft columns before the object.
                // Indices outside the object are margin and stay 0 in the mask.
                const int orow = r - area.marginBottom, ocol = c - area.marginLeft;
                if (orow >= 0 && orow < h && ocol >= 0 && ocol < w &&
                    object[size_t(orow) * w + ocol] == 0xFFFFFFFFu)
                    mask.at<uint8_t>(r, c) = 255;
            }
        cv::Mat expected;
        cv::inpaint(bgr, mask, expected, radius, method == 1 ? cv::INPAINT_NS : cv::INPAINT_TELEA);
        int rebuilt = 0;
        for (int r = 0; r < area.height; ++r)
            for (int c = 0; c < area.width; ++c) {
                const uint32_t p = ours[size_t(firstRow + r) * W + area.left + c];
                const cv::Vec3b e = expected.at<cv::Vec3b>(r, c);
                // Equality is exact and covers the margins too, so a change to an unmarked pixel
                // also fails.
                ASSERT_EQ(p & 0xFFFFFFu,
                          uint32_t(e[0]) | uint32_t(e[1]) << 8 | uint32_t(e[2]) << 16)
                    << "method " << method << " at " << c << "," << r;
                ASSERT_EQ(p >> 24, 0xC0u);
                rebuilt += mask.at<uint8_t>(r, c) != 0;
            }
        // 4 rows of 5 white pixels. Without this count an empty mask would let two unchanged
        // pictures pass.
        EXPECT_EQ(rebuilt, 20);
    }
}

} // namespace
} // namespace qc::pixel
