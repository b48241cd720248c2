// Hue, lightness and saturation on the 0..240 scale: the primaries and greys against values worked
// out by hand, and the way back.
#include "platform/gfx/ColorHLS.h"

#include <gtest/gtest.h>

namespace gfx {
namespace {

TEST(ColorHLS, PrimariesAndGreysConvertAndComeBack) {
    struct Case {
        COLORREF rgb;
        WORD h, l, s;
    };
    // Pure colours: L = (255 * 240 + 255) / 510 = 120, S = (255 * 240 + 127) / 255 = 240; the hue
    // steps by a sixth of 240. Greys: S = 0, hue undefined (160), L = (2v * 240 + 255) / 510.
    // clang-format off
    const Case cases[] = {
        {RGB(255, 0, 0),     0,   120, 240},
        {RGB(255, 255, 0),   40,  120, 240},
        {RGB(0, 255, 0),     80,  120, 240},
        {RGB(0, 255, 255),   120, 120, 240},
        {RGB(0, 0, 255),     160, 120, 240},
        {RGB(255, 0, 255),   200, 120, 240},
        {RGB(0, 0, 0),       160, 0,   0},
        {RGB(255, 255, 255), 160, 240, 0},
        {RGB(128, 128, 128), 160, 120, 0},
        {RGB(64, 64, 64),    160, 60,  0},
        {RGB(128, 0, 0),     0,   60,  240},
    };
    // clang-format on
    for (const Case& c : cases) {
        WORD h = 999, l = 999, s = 999;
        ColorRGBToHLS(c.rgb, &h, &l, &s);
        EXPECT_EQ(h, c.h) << std::hex << c.rgb;
        EXPECT_EQ(l, c.l) << std::hex << c.rgb;
        EXPECT_EQ(s, c.s) << std::hex << c.rgb;
        if (c.s == 240 && c.l == 120) {
            EXPECT_EQ(HLSToRGB(h, l, s), c.rgb) << std::hex << c.rgb;
        }
    }
    // Every grey of the scale comes back to its lightness.
    for (int l = 0; l <= kHLSMax; ++l) {
        const COLORREF grey = HLSToRGB(160, WORD(l), 0);
        ASSERT_EQ(GetRValue(grey), GetGValue(grey));
        ASSERT_EQ(GetGValue(grey), GetBValue(grey));
        WORD h = 0, back = 0, s = 1;
        ColorRGBToHLS(grey, &h, &back, &s);
        EXPECT_EQ(back, l);
        EXPECT_EQ(s, 0);
    }
    // Out-of-scale values are taken as the scale's end.
    EXPECT_EQ(HLSToRGB(0, 1000, 0), RGB(255, 255, 255));
}

} // namespace
} // namespace gfx

TEST(ColorHLS, RealHslTurnsHuesAndComesBack) {
    struct Case {
        double r, g, b, hue, saturation, lightness;
    };
    const Case cases[] = {{1, 0, 0, 0, 1, 0.5},
                          {0, 1, 0, 1.0 / 3, 1, 0.5},
                          {0, 0, 1, 2.0 / 3, 1, 0.5},
                          {1, 0, 1, 5.0 / 6, 1, 0.5},
                          {0.5, 0.5, 0.5, 0, 0, 0.5},
                          {0.2, 0.1, 0.1, 0, 1.0 / 3, 0.15},
                          {0.9, 0.8, 0.7, 1.0 / 12, 0.5, 0.8}};
    for (const Case& c : cases) {
        double h = -1, s = -1, l = -1;
        gfx::RgbToHsl(c.r, c.g, c.b, h, s, l);
        EXPECT_NEAR(h, c.hue, 1e-12) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(s, c.saturation, 1e-12);
        EXPECT_NEAR(l, c.lightness, 1e-12);
        double r = -1, g = -1, b = -1;
        gfx::HslToRgb(h, s, l, r, g, b);
        EXPECT_NEAR(r, c.r, 1e-12);
        EXPECT_NEAR(g, c.g, 1e-12);
        EXPECT_NEAR(b, c.b, 1e-12);
    }
}
