// The radial undistortion beside OpenCV's undistort with the same camera matrix.
#include "platform/ipp/IppUndistort.h"

#include <gtest/gtest.h>

#include <opencv2/calib3d.hpp>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

// Undistorts one synthetic picture with both implementations under two lens settings and compares
// the pixels whose source lies well inside. Pixels near or beyond the border are left out.
TEST(IppUndistortOracle, MatchesOpenCvUndistortInTheInterior) {
    using namespace qc::ipp;
    const int w = 320, h = 180;
    cv::Mat src(h, w, CV_8UC3);
    // Each channel swings between 28 and 228, so the conversion to uchar cannot wrap, and the slow
    // waves keep neighbouring pixels close in value.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            src.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(128 + 100 * std::sin(x * 0.07)),
                                                uchar(128 + 100 * std::cos(y * 0.09)),
                                                uchar(128 + 100 * std::sin((x + 2 * y) * 0.05)));
    struct Case {
        float fx, fy, cx, cy, k1, k2;
    };
    const double diagonal = std::sqrt(double(w * w + h * h));
    for (const Case c : {Case{float(w), float(h), 160, 90, -0.2f, 0.05f},
                         Case{float(diagonal), float(diagonal), 120, 100, 0.3f, -0.1f}}) {
        cv::Mat camera = (cv::Mat_<double>(3, 3) << c.fx, 0, c.cx, 0, c.fy, c.cy, 0, 0, 1);
        // OpenCV reads these as k1, k2, p1, p2. The tangential pair is zero because
        // UndistortRadial_C3 has no such terms.
        cv::Mat coefficients = (cv::Mat_<double>(1, 4) << c.k1, c.k2, 0, 0);
        cv::Mat expected;
        cv::undistort(src, expected, camera, coefficients);
        cv::Mat ours(h, w, CV_8UC3);
        int32_t bytes = 0;
        ASSERT_EQ(UndistortGetSize({w, h}, &bytes), kStsNoErr);
        std::vector<uint8_t> buffer(static_cast<size_t>(bytes));
        ASSERT_EQ(UndistortRadial_C3(src.data, int32_t(src.step), ours.data, int32_t(ours.step),
                                     {w, h}, c.fx, c.fy, c.cx, c.cy, c.k1, c.k2, buffer.data()),
                  kStsNoErr);
        // Pixels whose source point lies inside the picture, away from its edge.
        auto inside = [&](int x, int y) {
            // Repeats the mapping of UndistortRadial_C3 to find where the target pixel reads from.
            const double dx = (x - c.cx) / c.fx, dy = (y - c.cy) / c.fy;
            const double r2 = dx * dx + dy * dy, s = 1 + c.k1 * r2 + c.k2 * r2 * r2;
            const double sx = c.cx + dx * c.fx * s, sy = c.cy + dy * c.fy * s;
            // The margin keeps all four bilinear neighbours inside: sx = 318 uses columns 318 and
            // 319 of 320.
            return sx >= 1 && sy >= 1 && sx <= w - 2 && sy <= h - 2;
        };
        int worst = 0, compared = 0;
        // The count is raised after ++ch, when ch reaches 3, so it counts whole pixels, not
        // channels.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int ch = 0; ch < 3 && inside(x, y); ++ch, compared += ch == 3)
                    worst = std::max(worst, std::abs(int(ours.at<cv::Vec3b>(y, x)[ch]) -
                                                     int(expected.at<cv::Vec3b>(y, x)[ch])));
        // More than 28800 of the 57600 pixels must take part; otherwise a small difference would
        // prove little.
        EXPECT_GT(compared, w * h / 2) << c.k1;
        EXPECT_LE(worst, 3) << c.k1;
    }
}
