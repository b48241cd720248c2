// The perspective mappings of the points mode against OpenCV: the picture warped onto a bound
// quad equals cv::warpPerspective with getPerspectiveTransform of the same corners within 5 levels
// inside the quad.
#include <opencv2/imgproc.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "effects/geometry/GeometryTestSupport.h"
#include "effects/geometry/PerspEffect.h"
#include "model/params/ParameterComplexDouble.h"
#include "pixel/kernels/KernelInstaller.h"

using qc::geomtest::Px;

namespace {

// A picture with waves across both axes: a sampling position off by a tenth of a pixel shows.
void FillWaves(CBufferedImage& image, int w, int h) {
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = Px(image, x, y);
            p[0] = std::uint8_t(std::lround(128 + 90 * std::sin(x * 0.35)));
            p[1] = std::uint8_t(std::lround(128 + 90 * std::cos(y * 0.3)));
            p[2] = std::uint8_t((x + y) * 2);
            p[3] = 255;
        }
    image.SetOpaque(true);
}

} // namespace

TEST(PerspectiveOracle, PointsModePerspectiveEqualsWarpPerspective) {
    constexpr int W = 96, H = 72;
    const cv::Point2f quad[4] = {{10, 6}, {88, 14}, {80, 66}, {4, 58}};
    qc::geomtest::Run<CPerspectiveEffect> run;
    qc::pixel::InstallCpuEffectKernels();
    run.SetFirst("Vertical", 101);
    run.SetFirst("PerspBindMode", 1); // perspective, filling the quad
    run.SetFirst("Mode", 2);
    for (int i = 0; i < 4; ++i) {
        auto* point = new qc::objtest::CTestTrackingPoint();
        point->SetObjectId(70 + i);
        point->SetStartAndDuration(0, 100);
        point->SetRect(quad[i].x, quad[i].y, quad[i].x, quad[i].y);
        run.container.AddTop(point);
        run.SetFirst(("BindPoint" + std::to_string(i)).c_str(), 70 + i);
    }
    CBufferedImage image;
    FillWaves(image, W, H);
    CBufferedImage& ours = *run.At(image).Image;
    ASSERT_EQ(ours.Width(), W);
    // OpenCV counts pixel centres at whole numbers, the quad filling at halves.
    const float h = 0.5f;
    const cv::Point2f from[4] = {{-h, -h}, {W - h, -h}, {W - h, H - h}, {-h, H - h}};
    cv::Point2f to[4];
    for (int i = 0; i < 4; ++i)
        to[i] = quad[i] - cv::Point2f(h, h);
    cv::Mat source(H, W, CV_8UC4), theirs;
    for (int y = 0; y < H; ++y)
        std::copy_n(Px(image, 0, y), W * 4, source.ptr(y));
    cv::warpPerspective(source, theirs, cv::getPerspectiveTransform(from, to), {W, H},
                        cv::INTER_LINEAR, cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
    int worst = 0, compared = 0;
    for (int y = 2; y < H - 2; ++y)
        for (int x = 2; x < W - 2; ++x) {
            bool inside = true;
            for (int dy = -2; dy <= 2 && inside; ++dy)
                for (int dx = -2; dx <= 2 && inside; ++dx)
                    inside = Px(ours, x + dx, y + dy)[3] == 255 &&
                             theirs.ptr(y + dy)[(x + dx) * 4 + 3] == 255;
            if (!inside)
                continue;
            ++compared;
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst,
                                 std::abs(int(Px(ours, x, y)[c]) - int(theirs.ptr(y)[x * 4 + c])));
        }
    EXPECT_GT(compared, W * H * 2 / 5);
    EXPECT_LE(worst, 5);
}
