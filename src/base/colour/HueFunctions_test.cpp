#include "base/colour/HueFunctions.h"

#include <gtest/gtest.h>

namespace qc::colour {
namespace {

TEST(HueFunctions, RgbToHueTable) {
    struct Case {
        std::uint32_t colour;
        int hue;
    } cases[] = {
        {0x0000FF, 0},   {0x00FFFF, 60},  {0x00FF00, 120}, {0xFFFF00, 180},
        {0xFF0000, 240}, {0xFF00FF, 300}, {0x808080, 0},   {0x000000, 0},
        // Red with a trace of blue: just below 360, rounding to 360.
        {0x0100FF, 360},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RgbToHue(c.colour), c.hue) << std::hex << c.colour;
}

TEST(HueFunctions, ChannelClampsOnlyItsLastCase) {
    // Below zero p passes through the first case unclamped and is returned as it is in the last.
    EXPECT_DOUBLE_EQ(HueToChannelF(-0.2, 1.0, 0.05), -0.2 + 1.2 * 0.3);
    EXPECT_DOUBLE_EQ(HueToChannelF(-0.2, 1.0, 0.9), -0.2);
    EXPECT_DOUBLE_EQ(HueToChannelF(0.1, 0.9, 0.4), 0.9);
}

TEST(HueFunctions, TinySaturationIsNotGrey) {
    const RgbaD grey = HslDegreesToRgb(0, 0, 0.5);
    EXPECT_EQ(grey.r, 0.5);
    EXPECT_EQ(grey.a, 1.0);
    const RgbaD c = HslDegreesToRgb(0, 0.5e-6, 0.5);
    EXPECT_NE(c.r, c.g);
}

} // namespace
} // namespace qc::colour
