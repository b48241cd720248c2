// The transparent-border kernels: width limit, border distance, fade, the three painted types,
// resizing into the inner rectangle, position codes and refused views.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pixel/chroma/TransparentBorder.h"
#include "pixel/kernels/KernelTestImages.h"

namespace qc::pixel {
namespace {

using kernel_images::A;
using kernel_images::Images;
using kernel_images::Pixel;

constexpr int32_t kAll = 0, kLeft = 1, kBottom = 2, kRight = 3, kTop = 4, kLeftRight = 5,
                  kTopBottom = 6;

Images Filled(int w, int h, uint32_t px) {
    Images im(w, h);
    im.fill(px);
    return im;
}

TEST(TransparentBorder, WidthLimitAndFade) {
    // 4 x 4: one pixel whatever the width; 3 x 3: none.
    for (int32_t width : {1, 2, 50}) {
        Images im = Filled(4, 4, Pixel(1, 2, 3, 255));
        TransparentBorderFadeKernel(&im.params, TransparentBorderPosition(1, kAll), width);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) {
                const bool inner = x >= 1 && x <= 2 && y >= 1 && y <= 2;
                EXPECT_EQ(A(im.dst(x, y)), inner ? 255 : 0) << width << " " << x << "," << y;
                EXPECT_EQ(im.dst(x, y) & 0xFFFFFF, Pixel(1, 2, 3, 0));
            }
    }
    for (int32_t width : {1, 5, 0, -3}) {
        Images im = Filled(3, 3, Pixel(1, 2, 3, 255));
        TransparentBorderFadeKernel(&im.params, TransparentBorderPosition(1, kAll), width);
        EXPECT_EQ(im.target, im.source) << width;
    }
    {
        // Left, w = 4, alpha 255: 0, 63, 127, 191, then 255.
        Images im = Filled(12, 10, Pixel(9, 8, 7, 255));
        TransparentBorderFadeKernel(&im.params, TransparentBorderPosition(1, kLeft), 4);
        for (int y = 0; y < 10; ++y) {
            const int want[] = {0, 63, 127, 191, 255, 255};
            for (int x = 0; x < 6; ++x)
                EXPECT_EQ(A(im.dst(x, y)), want[x]) << x;
            EXPECT_EQ(A(im.dst(11, y)), 255);
        }
    }
    {
        // All sides: the nearer chosen edge decides; (1, 3) has u = 1.
        Images im = Filled(12, 10, Pixel(9, 8, 7, 200));
        TransparentBorderFadeKernel(&im.params, TransparentBorderPosition(1, kAll), 4);
        EXPECT_EQ(A(im.dst(1, 3)), 50); // 200 x 1 / 4
        EXPECT_EQ(A(im.dst(3, 1)), 50);
        EXPECT_EQ(A(im.dst(10, 8)), 50); // right 1, bottom 1
        EXPECT_EQ(A(im.dst(9, 2)), 100); // right 2, top 2
        EXPECT_EQ(A(im.dst(5, 5)), 200);
        // Top and bottom only: the left columns keep their alpha outside those bands.
        Images tb = Filled(12, 10, Pixel(9, 8, 7, 200));
        TransparentBorderFadeKernel(&tb.params, TransparentBorderPosition(1, kTopBottom), 4);
        EXPECT_EQ(A(tb.dst(0, 5)), 200);
        EXPECT_EQ(A(tb.dst(0, 9)), 0);
        EXPECT_EQ(A(tb.dst(6, 7)), 100);
    }
    // Codes outside the table and sides beyond 6 copy the picture.
    for (int32_t code : {10107, 10199, 9999, 10500, 0, -10101}) {
        Images im = Filled(12, 10, Pixel(9, 8, 7, 200));
        TransparentBorderFadeKernel(&im.params, code, 3);
        EXPECT_EQ(im.target, im.source) << code;
        Images fill = Filled(12, 10, Pixel(9, 8, 7, 200));
        TransparentBorderFillKernel(nullptr, &fill.params, code, 0, 3, 0x808080, 1);
        EXPECT_EQ(fill.target, fill.source) << code;
    }
}

TEST(TransparentBorder, PaintedTypes) {
    const uint32_t picture = Pixel(11, 22, 33, 44);
    {
        Images im = Filled(10, 8, picture);
        TransparentBorderFillKernel(nullptr, &im.params, TransparentBorderPosition(0, kAll), 0, 2,
                                    0x808080, 0);
        EXPECT_EQ(im.dst(0, 0), Pixel(128, 128, 128, 255));
        EXPECT_EQ(im.dst(1, 5), Pixel(128, 128, 128, 255));
        EXPECT_EQ(im.dst(2, 2), picture);
        // The reference is 0x00BBGGRR: red in its low byte.
        TransparentBorderFillKernel(nullptr, &im.params, TransparentBorderPosition(0, kRight), 0, 2,
                                    0x0A141E, 0);
        EXPECT_EQ(im.dst(9, 4), Pixel(0x0A, 0x14, 0x1E, 255));
        EXPECT_EQ(im.dst(0, 0), picture);
    }
    {
        // Light gradient of 0x808080: 128 + 127 u / w, truncated.
        Images im = Filled(20, 20, picture);
        TransparentBorderFillKernel(nullptr, &im.params, TransparentBorderPosition(2, kTop), 0, 7,
                                    0x808080, 0);
        for (int u = 0; u < 7; ++u) {
            const int v = int(128 + 127.0 * u / 7);
            EXPECT_EQ(im.dst(5, u), Pixel(v, v, v, 255)) << u;
        }
        EXPECT_EQ(im.dst(5, 7), picture);
    }
    {
        // Dark gradient of channels 100, 200, 5 with w = 3: 100, 66, 33; 200, 157, 114; 5, 3, 1.
        Images im = Filled(10, 10, picture);
        TransparentBorderFillKernel(nullptr, &im.params, TransparentBorderPosition(3, kBottom), 0,
                                    3, 0x64C805, 0);
        EXPECT_EQ(im.dst(4, 9), Pixel(100, 200, 5, 255));
        EXPECT_EQ(im.dst(4, 8), Pixel(66, 157, 3, 255));
        EXPECT_EQ(im.dst(4, 7), Pixel(33, 114, 1, 255));
        EXPECT_EQ(im.dst(4, 6), picture);
        // Light end of a channel below 128 is c + 128.
        TransparentBorderFillKernel(nullptr, &im.params, TransparentBorderPosition(2, kLeft), 0, 3,
                                    0x000064, 0);
        EXPECT_EQ(im.dst(1, 4), Pixel(42, 42, 142, 255)); // 0 + 128 / 3, 100 + 128 / 3
    }
    {
        // A corner: the nearer edge decides.
        Images im = Filled(12, 12, picture);
        TransparentBorderFillKernel(nullptr, &im.params, TransparentBorderPosition(3, kAll), 0, 4,
                                    0xC8C8C8, 0);
        const int at1 = int(200 + (72.0 - 200.0) * 1 / 4);
        EXPECT_EQ(im.dst(1, 3), Pixel(at1, at1, at1, 255));
        EXPECT_EQ(im.dst(3, 1), Pixel(at1, at1, at1, 255));
    }
    // Type 1 is the fade kernel's: the fill kernel copies.
    Images im = Filled(10, 10, picture);
    TransparentBorderFillKernel(nullptr, &im.params, TransparentBorderPosition(1, kAll), 0, 3,
                                0x808080, 0);
    EXPECT_EQ(im.target, im.source);
}

TEST(TransparentBorder, ResizingSqueezesIntoTheInnerRectangle) {
    // Left and right border of 2 on 10 x 6: columns 2..7 hold the whole picture, every row.
    Images im(10, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x)
            im.src(x, y) = Pixel(x * 20, y * 40, 7, 255);
    TransparentBorderFillKernel(nullptr, &im.params, TransparentBorderPosition(0, kLeftRight), 0, 2,
                                0x000000, 1);
    for (int y = 0; y < 6; ++y)
        for (int x : {0, 1, 8, 9})
            EXPECT_EQ(im.dst(x, y), Pixel(0, 0, 0, 255)) << x << "," << y;
    // Column 2 row 0 samples (0, 0) itself; column 7 samples x = 9.999, between the last two
    // columns; the last row samples y = 5.999 between the last two rows.
    EXPECT_EQ(im.dst(2, 0), im.src(0, 0));
    EXPECT_EQ(int(im.dst(7, 0) & 0xFF), int(0.001 * 160 + 0.999 * 180));
    EXPECT_EQ(int((im.dst(2, 5) >> 8) & 0xFF), int(0.001 * 160 + 0.999 * 200));
    EXPECT_EQ(int((im.dst(4, 5) >> 16) & 0xFF), 7);
    // Row y samples y * 6 / 5: row 2 at 2.4 lies between rows 2 and 3.
    EXPECT_EQ(int((im.dst(3, 2) >> 8) & 0xFF), int(0.6 * 80 + 0.4 * 120));
}

TEST(TransparentBorder, RefusedViews) {
    // A target smaller than the source, or a missing image, is left alone.
    Images im = Filled(8, 8, Pixel(1, 2, 3, 4));
    InitTargetImageView(im.params, im.params.target.data, im.params.target.stride, 8, 7, 1);
    TransparentBorderFadeKernel(&im.params, TransparentBorderPosition(1, kAll), 2);
    TransparentBorderFillKernel(nullptr, &im.params, TransparentBorderPosition(0, kAll), 0, 2, 0,
                                1);
    EXPECT_EQ(im.target, std::vector<uint32_t>(64, 0x5A5A5A5Au));
    TransparentBorderFadeKernel(nullptr, TransparentBorderPosition(1, kAll), 2);
}

} // namespace
} // namespace qc::pixel
