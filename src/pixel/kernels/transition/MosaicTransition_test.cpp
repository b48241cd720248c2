#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/transition/Transitions.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

Images Opaque(int w, int h) {
    Images im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.src(x, y) = Pixel(x & 255, y & 255, 77, 255);
    return im;
}

void Draw(Images& im, int reverse, double p, int cw, int ch, uint32_t type, double gradient,
          int32_t g16 = 65536) {
    TransitionSettings s;
    s.reverse = reverse != 0;
    s.progress = p;
    s.cellWidth = cw;
    s.cellHeight = ch;
    s.type = int32_t(type);
    s.gradient = gradient;
    s.opacity = g16;
    MosaicTransitionRows32(im.TargetImage(), im.SourceImage(), s);
}

TEST(MosaicTransition, OrderTablesAsPrinted) {
    // Every table but the four with a repeated value is a permutation of 0..63.
    for (uint32_t type = 3100; type <= 3118; ++type) {
        std::set<int> values;
        for (auto& row : MosaicOrderTable(type))
            for (uint8_t v : row)
                values.insert(v);
        const bool repeats = type == 3100 || type == 3103 || type == 3102 || type == 3107 ||
                             type == 3108 || type == 3109 || type == 3110 || type == 3115 ||
                             type == 3116;
        if (!repeats) {
            EXPECT_EQ(values.size(), 64u) << type;
        }
    }
    EXPECT_EQ(MosaicOrderTable(3100)[3][1], 45);
    EXPECT_EQ(MosaicOrderTable(3100)[4][1], 45);
    EXPECT_EQ(MosaicOrderTable(3115)[5][6], 59);
    EXPECT_EQ(MosaicOrderTable(3115)[7][6], 59);
    EXPECT_EQ(MosaicOrderTable(3116)[5][1], 59);
    EXPECT_EQ(MosaicOrderTable(3116)[7][1], 59);
    EXPECT_EQ(MosaicOrderTable(3106)[0][1], 54);
    EXPECT_EQ(MosaicOrderTable(3118)[7][7], 31);
    // Types outside 3101..3118 take 3100's table.
    for (uint32_t other : {0u, 3099u, 3119u, 0xFFFFFFFFu})
        EXPECT_EQ(&MosaicOrderTable(other), &MosaicOrderTable(3100));
}

TEST(MosaicTransition, EndsOfTheTransition) {
    // p = 0 keeps the source, except that gradients 41, 47, 55, 61 (of 64) leave the order-0
    // sub-cell (row 0, column 0 of 3100's table) just below whole: alpha 254.
    for (int m = 0; m <= 64; ++m) {
        Images im = Opaque(16, 16);
        Draw(im, 0, 0.0, 16, 16, 3100, m / 64.0);
        const bool dip = m == 41 || m == 47 || m == 55 || m == 61;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool order0 = y < 2 && x < 2; // row 0 is the row at the pointer
                const uint32_t want =
                    dip && order0 ? (im.src(x, y) & 0xFFFFFFu) | 254u << 24 : im.src(x, y);
                ASSERT_EQ(im.dst(x, y), want) << m << " " << x << " " << y;
            }
    }
    // p = 1 (or p = 0 reversed) clears everything; opacity 0 copies whatever the progress.
    for (auto [reverse, p] : {std::pair{0, 1.0}, std::pair{1, 0.0}}) {
        Images im = Opaque(10, 7);
        Draw(im, reverse, p, 4, 4, 3107, 0.5);
        EXPECT_EQ(im.target, std::vector<uint32_t>(70, 0u));
    }
    Images im = Opaque(10, 7);
    Draw(im, 0, 0.6, 4, 4, 3107, 0.5, 0);
    EXPECT_EQ(im.target, im.source);
}

TEST(MosaicTransition, HardEdgesWithoutGradient) {
    // Gradient 0: a sub-cell is whole while its order is at least R = trunc(64 p + 0.5), else gone.
    // Cell 8 x 8, sub-cells of one pixel: pixel (x, y) has order table[y][x].
    for (double p : {0.1, 0.5, 0.93}) {
        Images im = Opaque(8, 8);
        Draw(im, 0, p, 8, 8, 3114, 0.0);
        const int R = int(p * 64 + 0.5);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                EXPECT_EQ(im.dst(x, y), MosaicOrderTable(3114)[y][x] >= R ? im.src(x, y) : 0u)
                    << p << " " << x << " " << y;
    }
}

TEST(MosaicTransition, PartialWeightsScaleAlpha) {
    // m = 32 at p = 0.5: R = 32, O = 16, F = 48, T = 16; order 32 has weight 0.5.
    // Type 3114 row 4 is 32..39: pixel (0, 4) has order 32.
    Images im(8, 8);
    im.fill(Pixel(1, 2, 3, 100));
    im.src(1, 4) = Pixel(1, 2, 3, 0);
    Draw(im, 0, 0.5, 8, 8, 3114, 0.5);
    EXPECT_EQ(im.dst(0, 4), Pixel(1, 2, 3, 50));
    EXPECT_EQ(im.dst(1, 4), Pixel(1, 2, 3, 0));
    // Opacity one half: gone sub-cells keep half their alpha, whole ones keep all of it.
    Images half(8, 8);
    half.fill(Pixel(9, 8, 7, 200));
    Draw(half, 0, 0.5, 8, 8, 3114, 0.0, 32768);
    EXPECT_EQ(half.dst(0, 0), Pixel(9, 8, 7, 100)); // order 0: gone
    EXPECT_EQ(half.dst(0, 7), Pixel(9, 8, 7, 200)); // order 63: whole
}

TEST(MosaicTransition, CellSizes) {
    // Cell width 1 acts as 2 (sub-cells one pixel wide, table columns 0 and 1); width 9 gives
    // sub-cells two pixels wide over columns 0..4. At p = 2/64 without gradient only orders 0 and 1
    // are gone: in 3114 these are row 0, columns 0 and 1.
    for (int cell : {-5, 0, 1, 2}) {
        Images im = Opaque(6, 3);
        Draw(im, 0, 2.0 / 64, cell, 8, 3114, 0.0);
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(im.dst(x, 0), 0u) << cell << " " << x;
    }
    Images nine = Opaque(18, 1);
    Draw(nine, 0, 3.0 / 64, 9, 8, 3114, 0.0); // orders 0..2 gone: columns 0..2 of row 0
    for (int x = 0; x < 18; ++x) {
        const int column = (x % 9) / 2;
        EXPECT_EQ(nine.dst(x, 0), column <= 2 ? 0u : nine.src(x, 0)) << x;
    }
}

} // namespace
} // namespace qc::pixel
