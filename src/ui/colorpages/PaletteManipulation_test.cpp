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

} // namespace
} // namespace qc::ui
