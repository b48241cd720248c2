/*
 * Pins down the hue and HSL conversions on values worked out by hand, above all where similar
 * functions part ways: HueToChannel clamps its last case and HueToChannelF does not, and HslToRgbD
 * treats a tiny saturation as grey while HslDegreesToRgb does not.
 */
#include "base/colour/HueFunctions.h"

#include <gtest/gtest.h>

namespace qc::colour {
namespace {

TEST(HueFunctions, RgbToHueTable) {
    // Red sits in the lowest byte, so 0x0000FF is red and 0xFF0000 is blue.
    struct Case {
        std::uint32_t colour;
        int hue;
    } cases[] = {
        {0x0000FF, 0},
        {0x00FFFF, 60},
        {0x00FF00, 120},
        {0xFFFF00, 180},
        {0xFF0000, 240},
        {0xFF00FF, 300},
        {0x808080, 0},
        {0x000000, 0},
        // Red with a trace of blue: just below 360, rounding to 360.
        {0x0100FF, 360},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RgbToHue(c.colour), c.hue) << std::hex << c.colour;
}

TEST(HueFunctions, ChannelClampsOnlyItsLastCase) {
    // Below zero p passes through the first case unclamped and is returned as it is in the last.
    EXPECT_DOUBLE_EQ(HueToChannelF(-0.2, 1.0, 0.05), -0.2 + 1.2 * 0.3);
    // 3 * 0.9 is above 2, so this is the last case, while 0.4 in the next check falls in the flat
    // part and returns the second argument.
    EXPECT_DOUBLE_EQ(HueToChannelF(-0.2, 1.0, 0.9), -0.2);
    EXPECT_DOUBLE_EQ(HueToChannelF(0.1, 0.9, 0.4), 0.9);
}

TEST(HueFunctions, ChannelClampsItsLastCaseOnly) {
    EXPECT_DOUBLE_EQ(HueToChannel(-0.2, 1.0, 0.9), 0.0);
    // The clamp works at the upper end too: 1.3 becomes 1.
    EXPECT_DOUBLE_EQ(HueToChannel(1.3, 1.0, 0.9), 1.0);
    EXPECT_DOUBLE_EQ(HueToChannel(-0.2, 1.0, 0.05), -0.2 + 1.2 * 0.3);
}

TEST(HueFunctions, HslRoundTripsAndTinySaturationIsGrey) {
    for (double r : {0.0, 0.2, 0.9})
        for (double g : {0.1, 0.5, 1.0})
            for (double b : {0.0, 0.7}) {
                double h = 0, s = 0, l = 0, r2 = 0, g2 = 0, b2 = 0;
                RgbToHslD(r, g, b, h, s, l);
                EXPECT_GE(h, 0);
                // Hue 1 is the same colour as hue 0 and must be given as 0.
                EXPECT_LT(h, 1);
                HslToRgbD(h, s, l, r2, g2, b2);
                EXPECT_NEAR(r2, r, 1e-12);
                EXPECT_NEAR(g2, g, 1e-12);
                EXPECT_NEAR(b2, b, 1e-12);
            }
    double r = 0, g = 0, b = 0;
    HslToRgbD(0.3, 0.5e-6, 0.4, r, g, b);
    EXPECT_EQ(r, 0.4);
    EXPECT_EQ(g, 0.4);
    HslToRgbD(0.3, -0.5e-6, 0.4, r, g, b); // |s| counts
    EXPECT_EQ(b, 0.4);
    // Starts from values that differ from the expected ones, so outputs left unwritten would be
    // noticed.
    double h = 1, s = 1, l = 0;
    RgbToHslD(0.6, 0.6, 0.6, h, s, l);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(l, 0.6);
}

TEST(HueFunctions, TinySaturationIsNotGrey) {
    const RgbaD grey = HslDegreesToRgb(0, 0, 0.5);
    EXPECT_EQ(grey.r, 0.5);
    EXPECT_EQ(grey.a, 1.0);
    const RgbaD c = HslDegreesToRgb(0, 0.5e-6, 0.5);
    // With saturation 0.5e-6 red is about 0.50000025 and green 0.49999975, so only an exact zero
    // counts as grey here.
    EXPECT_NE(c.r, c.g);
}

} // namespace
} // namespace qc::colour
