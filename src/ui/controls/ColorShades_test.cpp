/*
 * Checks Lighten, Darken and Blend against fixed expected colours, including amounts and shares
 * outside their normal range.
 */
#include "ui/controls/ColorShades.h"

#include <gtest/gtest.h>

namespace qc::ui {
namespace {

TEST(ColorShades, ChannelsMoveTowardWhiteOrBlackByAmountsOutOf255) {
    // With amount 50, channel 10 lightens to 10 + 245 * 50 / 255 = 58.04, so 58, and 160 darkens
    // to 160 * 205 / 255 = 128.6, so 129.
    struct Case {
        int amount;
        COLORREF color, lighter, darker;
    };
    // clang-format off
    const Case cases[] = {
        {0,   RGB(160, 10, 255), RGB(160, 10, 255),   RGB(160, 10, 255)},
        {50,  RGB(160, 10, 255), RGB(179, 58, 255),   RGB(129, 8, 205)},
        {80,  RGB(160, 160, 160), RGB(190, 190, 190), RGB(110, 110, 110)},
        {255, RGB(160, 10, 255), RGB(255, 255, 255),  RGB(0, 0, 0)},
        {400, RGB(1, 2, 3),      RGB(255, 255, 255),  RGB(0, 0, 0)},   // beyond the full step
        {-30, RGB(1, 2, 3),      RGB(1, 2, 3),        RGB(1, 2, 3)},
    };
    // clang-format on
    for (const Case& c : cases) {
        EXPECT_EQ(Lighten(c.amount, c.color), c.lighter) << c.amount;
        EXPECT_EQ(Darken(c.amount, c.color), c.darker) << c.amount;
    }
}

TEST(ColorShades, BlendTakesTheShareOfTheFirstColour) {
    // Green mixes as 201 * 0.7 + 168 * 0.3 = 191.1, so 191.
    EXPECT_EQ(Blend(RGB(127, 201, 250), kDisabledGrey, 0.7), RGB(139, 191, 225));
    EXPECT_EQ(Blend(RGB(10, 20, 30), RGB(200, 100, 0), 1.0), RGB(10, 20, 30));
    EXPECT_EQ(Blend(RGB(10, 20, 30), RGB(200, 100, 0), 0.0), RGB(200, 100, 0));
    // A share above 1 counts as 1.
    EXPECT_EQ(Blend(RGB(10, 20, 30), RGB(200, 100, 0), 7.0), RGB(10, 20, 30));
}

} // namespace
} // namespace qc::ui
