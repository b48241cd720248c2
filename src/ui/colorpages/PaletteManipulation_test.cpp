#include "ui/colorpages/PaletteManipulation.h"

#include <gtest/gtest.h>

namespace qc::ui {
namespace {

TEST(PaletteManipulation, NarrowSliderHasOnlyBordersInTheStartColour) {
    gfx::Image picture;
    CPaletteManipulation::FillHSLGradient(&picture, 10, 4, 8, -1, 1.0, 0.5);
    ASSERT_EQ(picture.Width(), 10);
    for (int x = 0; x < 10; ++x)
        EXPECT_EQ(picture.GetPixel(x, 3), 0xFFFF0000u) << x; // hue 0: red
}

TEST(PaletteManipulation, HueGradientRunsOverTheInnerPixels) {
    for (bool bottomUp : {false, true}) {
        gfx::Image picture;
        CPaletteManipulation::FillHSLGradient(&picture, 364, 3, 2, -1, 1.0, 0.5, bottomUp);
        // Borders: red; pixel 2 + 120 is hue 120 (green); the last inner pixel is hue 359.
        EXPECT_EQ(picture.GetPixel(0, 0), 0xFFFF0000u);
        EXPECT_EQ(picture.GetPixel(2 + 120, 2), 0xFF00FF00u);
        const std::uint32_t last = picture.GetPixel(2 + 359, 1);
        EXPECT_EQ(picture.GetPixel(363, 0), last);
        EXPECT_EQ((last >> 16) & 0xFF, 255u); // hue 359: red with a little blue
        EXPECT_GT(last & 0xFF, 0u);
        EXPECT_EQ(picture.GetPixel(200, 0), picture.GetPixel(200, 2)) << bottomUp;
    }
}

TEST(PaletteManipulation, RangePaintersRampGreyHueAndSaturationAtTheRangesMiddle) {
    gfx::Image grey, sat, hue;
    CPaletteManipulation::FillGrayRamp(&grey, 104, 2, 2);
    EXPECT_EQ(grey.GetPixel(0, 0), 0xFF000000u);
    EXPECT_EQ(grey.GetPixel(2 + 50, 1), 0xFF7F7F7Fu);
    EXPECT_GT(grey.GetPixel(103, 0) & 0xFF, 0xF0u);
    CPaletteManipulation::FillHueSaturationGradient(&hue, 364, 1, 2, -1, 1.0);
    EXPECT_EQ(hue.GetPixel(2 + 240, 0), 0xFF0000FFu); // hue 240: blue
    // Middle hues: a plain range, the whole turn, and one that wraps through 0.
    struct Case {
        int low, high;
        double middle;
    } cases[] = {{0, 3600, 0.5},
                 {600, 1800, 1.0 / 3},
                 {3000, 600, 0.0},
                 {3400, 200, 0.0},
                 {2400, 0, 5.0 / 6}};
    for (const Case& c : cases)
        EXPECT_NEAR(CPaletteManipulation::MiddleHueOfRange(c.low, c.high), c.middle, 1e-12)
            << c.low << ".." << c.high;
    // The saturation ramp of the range 600..1800 (middle 120 degrees): grey to full green.
    CPaletteManipulation::FillSaturationForHueRange(&sat, 104, 1, 2, 600, 1800);
    EXPECT_EQ(sat.GetPixel(0, 0), 0xFF7F7F7Fu); // grey at lightness 0.5, truncated
    const std::uint32_t end = sat.GetPixel(103, 0);
    EXPECT_GT((end >> 8) & 0xFF, 0xF0u);
    EXPECT_LT((end >> 16) & 0xFF, 0x10u);
}

TEST(PaletteManipulation, VerticalStripsHaveTheirHighEndAtTheTop) {
    // 3 wide, 104 high, margins 2: white over black, the grey falling by 1/100 per pixel.
    gfx::Image grey, hue;
    CPaletteManipulation::FillGrayRamp(&grey, 3, 104, 2, true);
    ASSERT_EQ(grey.Height(), 104);
    EXPECT_EQ(grey.GetPixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(grey.GetPixel(2, 2), 0xFFFFFFFFu); // the first inner pixel: lightness 1
    EXPECT_EQ(grey.GetPixel(1, 2 + 50), 0xFF7F7F7Fu);
    EXPECT_EQ(grey.GetPixel(0, 103), grey.GetPixel(0, 101)); // the margin continues the ramp
    EXPECT_LT(grey.GetPixel(0, 103) & 0xFF, 0x08u);
    // Hue from 1 (red) downward: 240 degrees (blue) a third of the way down.
    CPaletteManipulation::FillHueSaturationGradient(&hue, 1, 364, 2, -1, 1.0, true);
    EXPECT_EQ(hue.GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(hue.GetPixel(0, 2 + 120), 0xFF0000FFu);
    // Too short for inner pixels: every pixel the first colour.
    CPaletteManipulation::FillGrayRamp(&grey, 2, 4, 8, true);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(grey.GetPixel(1, y), 0xFFFFFFFFu) << y;
}

} // namespace
} // namespace qc::ui
