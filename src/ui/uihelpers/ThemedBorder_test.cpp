// The separator frame's colours.
#include <gtest/gtest.h>

#include "ui/uihelpers/ThemedWindows.h"

namespace qc::ui {
namespace {

int Sum(COLORREF c) {
    return GetRValue(c) + GetGValue(c) + GetBValue(c);
}

TEST(ThemedBorder, LightBasesDarkenAndDarkBasesLighten) {
    COLORREF tl = 0, br = 0;
    const COLORREF light = 0xF0F0F0, dark = 0x202020;
    ThemedBorderColours(&light, true, -20, -10, 0, tl, br);
    EXPECT_LT(Sum(tl), Sum(br)); // top left darker
    EXPECT_LT(Sum(br), Sum(light));
    EXPECT_EQ(GetRValue(tl), 0xF0 * 235 / 255); // Darken(20), rounded
    ThemedBorderColours(&dark, true, -20, -10, 0, tl, br);
    EXPECT_GT(Sum(tl), Sum(dark));
    EXPECT_GT(Sum(br), Sum(tl));  // bottom right lighter still
    EXPECT_EQ(GetRValue(br), 49); // Lighten(20): 32 + 223 * 20 / 255 = 49.49 -> 49
    // Without a base colour: the theme's second colour, darkened at the top left.
    ThemedBorderColours(nullptr, true, -20, -10, RGB(200, 100, 50), tl, br);
    EXPECT_EQ(br, RGB(200, 100, 50));
    EXPECT_EQ(tl, RGB(122, 61, 30));
}

} // namespace
} // namespace qc::ui
