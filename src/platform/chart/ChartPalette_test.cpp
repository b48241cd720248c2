/*
 * Checks both colour forms, a range of malformed colour texts, and how a palette treats unreadable
 * items and wrong documents.
 */
#include "platform/chart/ChartPalette.h"

#include <gtest/gtest.h>

namespace chartkit {
namespace {

TEST(ChartPalette, ColoursWithAndWithoutAlpha) {
    // 70, 86 and 15 are 0x46, 0x56 and 0x0F, under the implied alpha 0xFF.
    EXPECT_EQ(ParseColor("70, 86, 15"), Argb(0xFF46560F));
    EXPECT_EQ(ParseColor("130, 255, 255, 255"), Argb(0x82FFFFFF));
    for (const char* bad :
         {"", "1, 2", "1, 2, 3, 4, 5", "256, 0, 0", "-1, 0, 0", "a, b, c", "1; 2; 3"})
        EXPECT_EQ(ParseColor(bad), std::nullopt) << bad;
}

TEST(ChartPalette, ItemsAndBadTexts) {
    auto items = ReadPalette(R"(<Palette CompactMode="1"><Items>
        <Item Color="1, 2, 3" Color2="4, 5, 6"/><Item Color="oops"/></Items></Palette>)");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].color, Argb(0xFF010203));
    EXPECT_EQ((*items)[0].color2, Argb(0xFF040506));
    EXPECT_EQ((*items)[1].color, PaletteItem{}.color) << "unreadable: a new item's value";
    // The first text is not well-formed XML; the second parses but has another root.
    EXPECT_FALSE(ReadPalette("<Palette"));
    EXPECT_FALSE(ReadPalette("<Appearance/>"));
}

} // namespace
} // namespace chartkit
