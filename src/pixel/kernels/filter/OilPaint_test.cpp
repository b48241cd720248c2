#include <gtest/gtest.h>

#include <vector>

#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;
using H = CEffectsDrawHelper;

// Colours that vary pixel to pixel, alpha = 3 x + y.
Images Noisy(int w, int h) {
    Images im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.src(x, y) = Pixel((x * 37 + y * 11) % 256, (x * 5 + y * 71) % 256,
                                 (x * x + 3 * y) % 256, 3 * x + y);
    return im;
}

TEST(OilPaint, RadiusZeroAndOneColourKeepThePicture) {
    Images im = Noisy(13, 9);
    H::EffectOilPaint(im.params, 0, 20, 0);
    EXPECT_EQ(im.target, im.source);
    Images flat(8, 8);
    flat.fill(Pixel(9, 120, 240, 66));
    H::EffectOilPaint(flat.params, 3, 20, 0);
    EXPECT_EQ(flat.target, flat.source);
}

TEST(OilPaint, IntensityZeroIsABoxAverageWithEdgeLines) {
    Images im = Noisy(6, 5);
    H::EffectOilPaint(im.params, 1, 0, 0);
    auto mean = [&](std::initializer_list<std::pair<int, int>> window, int x, int y) {
        int s[3] = {0, 0, 0};
        for (auto [wx, wy] : window) {
            const uint32_t p = im.src(wx, wy);
            s[0] += B(p), s[1] += G(p), s[2] += R(p);
        }
        const int n = int(window.size());
        return Pixel(s[0] / n, s[1] / n, s[2] / n, A(im.src(x, y)));
    };
    // Interior: the 3 x 3 window.
    EXPECT_EQ(im.dst(2, 2),
              mean({{1, 1}, {2, 1}, {3, 1}, {1, 2}, {2, 2}, {3, 2}, {1, 3}, {2, 3}, {3, 3}}, 2, 2));
    // Top band: row 0 only, columns 2..4; left band: column 0 only.
    EXPECT_EQ(im.dst(3, 0), mean({{2, 0}, {3, 0}, {4, 0}}, 3, 0));
    EXPECT_EQ(im.dst(0, 2), mean({{0, 1}, {0, 2}, {0, 3}}, 0, 2));
    EXPECT_EQ(im.dst(5, 4), mean({{5, 4}}, 5, 4)) << "corner";

    // Every interior pixel of a wider picture: the 5 x 5 mean.
    Images wide = Noisy(23, 11);
    H::EffectOilPaint(wide.params, 2, 0, 0);
    for (int y = 2; y < 9; ++y)
        for (int x = 2; x < 21; ++x) {
            int s[3] = {0, 0, 0};
            for (int wy = y - 2; wy <= y + 2; ++wy)
                for (int wx = x - 2; wx <= x + 2; ++wx) {
                    const uint32_t p = wide.src(wx, wy);
                    s[0] += B(p), s[1] += G(p), s[2] += R(p);
                }
            ASSERT_EQ(wide.dst(x, y), Pixel(s[0] / 25, s[1] / 25, s[2] / 25, A(wide.src(x, y))))
                << x << "," << y;
        }
}

TEST(OilPaint, DefaultIntensityHasTwentyLevels) {
    // Grey sums 38 and 39 fall into bins 0 and 1 of L = 436907 (38 L >> 24 = 0, 39 L >> 24 = 1);
    // sums 0 and 38 share bin 0.
    const uint32_t s0 = Pixel(0, 0, 0, 255), s38 = Pixel(12, 13, 13, 255),
                   s39 = Pixel(13, 13, 13, 255), s765 = Pixel(255, 255, 255, 255);
    auto centre = [](std::vector<uint32_t> window) {
        Images im(3, 3);
        im.source = window;
        H::EffectOilPaint(im.params, 1, 20, 0);
        return im.dst(1, 1);
    };
    EXPECT_EQ(centre({s38, s38, s38, s38, s38, s39, s39, s39, s39}), s38);
    EXPECT_EQ(centre({s38, s38, s38, s38, s39, s39, s39, s39, s39}), s39);
    // Bin 0 holds 0 and 38 (5 samples) against four whites in bin 19: their mean (7, 7, 7).
    EXPECT_EQ(centre({s0, s0, s38, s38, s38, s765, s765, s765, s765}), Pixel(7, 7, 7, 255));
    // A tie goes to the lower bin.
    EXPECT_EQ(centre({s0, s0, s0, s0, s39, s765, s765, s765, s765}), s0);
}

TEST(OilPaint, CornerBlocksTakeTheCornerColourAndStripesAgree) {
    Images im = Noisy(9, 7);
    H::EffectOilPaint(im.params, 2, 20, 0);
    const int w = 9, h = 7;
    const std::pair<int, int> corners[] = {{0, 0}, {w - 1, 0}, {0, h - 1}, {w - 1, h - 1}};
    for (auto [cx, cy] : corners)
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx) {
                const int x = cx == 0 ? dx : cx - dx, y = cy == 0 ? dy : cy - dy;
                EXPECT_EQ(im.dst(x, y) & 0xFFFFFF, im.src(cx, cy) & 0xFFFFFF) << x << "," << y;
                EXPECT_EQ(A(im.dst(x, y)), A(im.src(x, y)));
            }
    // Narrower than 2r: the left band takes the first r columns, the right band the rest.
    Images narrow = Noisy(3, 4);
    H::EffectOilPaint(narrow.params, 2, 20, 0);
    EXPECT_EQ(narrow.dst(1, 0) & 0xFFFFFF, narrow.src(0, 0) & 0xFFFFFF);
    EXPECT_EQ(narrow.dst(2, 3) & 0xFFFFFF, narrow.src(2, 3) & 0xFFFFFF);

    CStripeExecutor::GetInstance()->StartWorkers(3);
    Images whole = Noisy(40, 90), striped = Noisy(40, 90);
    H::EffectOilPaint(whole.params, 4, 20, 0);
    H::EffectOilPaint(striped.params, 4, 20, 1);
    EXPECT_EQ(striped.target, whole.target);
    CStripeExecutor::GetInstance()->StopWorkers();
}

} // namespace
} // namespace qc::pixel
