#include "platform/chart/ChartPalette.h"

#include <gtest/gtest.h>

#include "base/resources/ResourceStore.h"

namespace chartkit {
namespace {

TEST(ChartPalette, ColoursWithAndWithoutAlpha) {
    EXPECT_EQ(ParseColor("70, 86, 15"), Argb(0xFF46560F));
    EXPECT_EQ(ParseColor("130, 255, 255, 255"), Argb(0x82FFFFFF));
    for (const char* bad : {"", "1, 2", "1, 2, 3, 4, 5", "256, 0, 0", "-1, 0, 0", "a, b, c",
                            "1; 2; 3"})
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
    EXPECT_FALSE(ReadPalette("<Palette"));
    EXPECT_FALSE(ReadPalette("<Appearance/>"));
    EXPECT_TRUE(LoadPaletteResource("NOSUCH").empty());
}

TEST(ChartPalette, TheProgramsPalettesHaveTheirEntryCounts) {
    const std::pair<const char*, std::size_t> palettes[] = {
        {"BLUE", 7},          {"BLUEGRAY", 10},   {"CAPPUCCINO", 6},    {"CARIBBEAN", 6},
        {"DANVILLE", 7},      {"EARTHTONE", 8},   {"FIRE", 6},          {"FOURCOLOR", 4},
        {"GRAY", 7},          {"GREEN", 6},       {"GREENBLUE", 7},     {"GREENBROWN", 8},
        {"HARVEST", 12},      {"ILLUSTRATION", 12}, {"IMPRESIONISM", 9}, {"NATURAL", 10},
        {"NATURE", 12},       {"OFFICE", 6},      {"ORANGEGREEN", 7},   {"PASTEL", 8},
        {"PHOTODESIGN", 6},   {"POSTMODERN", 7},  {"PRIMARYCOLORS", 7}, {"PURPLE", 7},
        {"RAINBOW", 7},       {"SPRINGTIME", 9},  {"SUMMER", 7},        {"TROPICAL", 5},
        {"VIBRANT", 8},       {"VIBRANTPASTEL", 5}, {"VICTORIAN", 11}};
    for (const auto& [name, count] : palettes)
        EXPECT_EQ(LoadPaletteResource(name).size(), count) << name;
    const auto four = LoadPaletteResource("FOURCOLOR");
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[3].color, Argb(0xFF102755));
    EXPECT_EQ(four[3].color2, Argb(0xFF1A3D85));
    EXPECT_EQ(LoadPaletteResource("BLUE")[0].color, Argb(0xFFB4BFC1));
    for (const char* appearance : {"NATURE", "GRAY", "BLACK"})
        EXPECT_TRUE(qc::resources::ResourceStore::Program().Exists(
            "HTML", std::string("CHART_APPEARANCE_") + appearance));
}

} // namespace
} // namespace chartkit
