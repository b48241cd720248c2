#include <gtest/gtest.h>

#include <vector>

#include "pixel/kernels/KernelTestImages.h"
#include "pixel/kernels/transition/Transitions.h"

namespace qc::pixel {
namespace {

using namespace kernel_images;

Images Picture(int w, int h) {
    Images im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            im.src(x, y) = Pixel(x & 255, y & 255, 40, 255);
    return im;
}

// Row 0 is the row at the pointer: y of the test images.
void Draw(Images& im, double e, uint32_t cw, uint32_t ch, uint32_t type, double gradient,
          double overlap = 0, int o = 255) {
    TransitionSettings s;
    s.reverse = true;
    s.progress = e;
    s.cellWidth = int32_t(cw);
    s.cellHeight = int32_t(ch);
    s.type = int32_t(type);
    s.gradient = gradient;
    s.overlap = overlap;
    s.opacity = o;
    PushTransitionRows32(im.TargetImage(), im.SourceImage(), s);
}

TEST(PushTransition, FullShareShowsEveryBandInPlace) {
    for (uint32_t type : {2100u, 2101u, 2102u, 2103u, 2200u, 2201u, 2202u, 2203u, 2300u, 2301u})
        for (double overlap : {0.0, 0.6}) {
            Images im = Picture(23, 17);
            Draw(im, 1.0, 5, 4, type, 0.5, overlap);
            EXPECT_EQ(im.target, im.source) << type << " " << overlap;
        }
}

TEST(PushTransition, NothingShownClearsEveryPixel) {
    for (uint32_t type : {2100u, 2103u, 2201u, 2300u, 2301u, 7u}) {
        Images im = Picture(20, 9);
        Draw(im, 0.0, 6, 3, type, 0.5, 0.3);
        EXPECT_EQ(im.target, std::vector<uint32_t>(180, 0u)) << type;
    }
}

TEST(PushTransition, SideBandsAreCentredAndShift) {
    // Cell width 99 on 100 pixels: two columns 100 wide from x = -50. e = 0.75, u = 25: band 1
    // shows x + 25 for x in 0..24, band 2 (from x = 50) shows x + 25 for x in 50..74.
    Images im = Picture(100, 2);
    Draw(im, 0.75, 99, 1, 2200, 0.0);
    for (int x = 0; x < 100; ++x) {
        const bool content = x < 25 || (x >= 50 && x < 75);
        EXPECT_EQ(im.dst(x, 1), content ? im.src(x + 25, 1) : 0u) << x;
    }
}

TEST(PushTransition, VerticalSideBandsShiftTowardTheirEdge) {
    // Cell height 99 on 100 rows: two rows of bands 100 high from y = -50. e = 0.75, u = 25.
    // Bottom to top (2202): rows 0..24 and 50..74 show row y + 25; top to bottom (2203): rows
    // 25..49 and 75..99 show row y - 25; the rest is uncovered.
    for (uint32_t type : {2202u, 2203u}) {
        Images im = Picture(2, 100);
        Draw(im, 0.75, 1, 99, type, 0.0);
        for (int y = 0; y < 100; ++y) {
            const bool up = type == 2202;
            const bool content = up ? (y < 25 || (y >= 50 && y < 75)) : (y % 50 >= 25);
            EXPECT_EQ(im.dst(1, y), content ? im.src(1, up ? y + 25 : y - 25) : 0u)
                << type << " " << y;
        }
    }
}

TEST(PushTransition, GradientFadesTheEdgeNextToTheUncoveredPart) {
    // Side, cw = 31 on 31 pixels: one band of 32 from x = 0. e = 0.5: u = 16, content 0..14
    // (v = 15), Wg = 32, L = 32 - trunc(16) = 16: weights (15 - x) / 16.
    Images im = Picture(31, 1);
    Draw(im, 0.5, 31, 1, 2200, 1.0);
    for (int x = 0; x < 31; ++x) {
        uint32_t want = 0;
        if (x < 15)
            want = (im.src(x + 16, 0) & 0xFFFFFFu) | uint32_t(255.0f * (float(15 - x) / 16.0f))
                                                         << 24;
        EXPECT_EQ(im.dst(x, 0), want) << x;
    }
    // Gradient 0: hard edges.
    Images hard = Picture(31, 1);
    Draw(hard, 0.5, 31, 1, 2200, 0.0);
    for (int x = 0; x < 15; ++x)
        EXPECT_EQ(hard.dst(x, 0), hard.src(x + 16, 0));
}

TEST(PushTransition, DownBandsUncoverTheirFirstRowsAndClipAtTheImage) {
    // 2101 with chh = 8 on 8 rows: k = 2 row bands of height 4 centred at 0; the first moves down
    // (away from row 0), the second up. e = 0.5: u = 2.
    Images im = Picture(3, 8);
    Draw(im, 0.5, 3, 8, 2101, 0.0);
    for (int x = 0; x < 3; ++x) {
        EXPECT_EQ(im.dst(x, 0), 0u);
        EXPECT_EQ(im.dst(x, 1), 0u);
        EXPECT_EQ(im.dst(x, 2), im.src(x, 0));
        EXPECT_EQ(im.dst(x, 3), im.src(x, 1));
        EXPECT_EQ(im.dst(x, 4), im.src(x, 6));
        EXPECT_EQ(im.dst(x, 5), im.src(x, 7));
        EXPECT_EQ(im.dst(x, 6), 0u);
        EXPECT_EQ(im.dst(x, 7), 0u);
    }
}

TEST(PushTransition, BandReachingPastTheImageWithALargeShiftIsTransparent) {
    // Side 2200, cw = 7 on 10 pixels: two bands of 8 from x = -3: 5..12, visible 5..9. e = 0.25:
    // u = 6 > 5 visible columns: v = max(0, 10 - 6) = 4 < 5, so the band is wholly uncovered.
    Images im = Picture(10, 1);
    Draw(im, 0.25, 7, 1, 2200, 0.0);
    for (int x = 5; x < 10; ++x)
        EXPECT_EQ(im.dst(x, 0), 0u) << x;
}

TEST(PushTransition, OverlapBlendsWithTheOppositePixel) {
    // Door 2102, cw = 8 on 8 pixels: k = 4 columns of width 4 centred at 0 (bands 0..3, 4..7, ...
    // total 16: start -4). Band 1 (x0 = 0, Left): e = 0.5, u = 2, half = trunc(0.5 x 4 x 1) = 2,
    // G = -2, F = 2; x = 2 blends src(4) with src(0) at t = 1; x = 1 has x - u < 0: unblended.
    Images im(8, 1);
    for (int x = 0; x < 8; ++x)
        im.src(x, 0) = Pixel(10 * x, 0, 0, 255);
    Draw(im, 0.5, 8, 1, 2102, 0.0, 1.0);
    EXPECT_EQ(im.dst(0, 0), im.src(2, 0));
    EXPECT_EQ(im.dst(1, 0), im.src(3, 0));
    EXPECT_EQ(im.dst(2, 0), 0u); // uncovered
}

TEST(PushTransition, OpacityMixesTheSourceBack) {
    Images im = Picture(9, 4);
    Draw(im, 0.3, 4, 4, 2300, 0.5, 0, 0);
    EXPECT_EQ(im.target, im.source);
}

} // namespace
} // namespace qc::pixel
