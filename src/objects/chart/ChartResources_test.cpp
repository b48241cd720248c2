/*
 * Checks the palettes and appearances that the two load functions read from the program's
 * resources against fixed entry counts and colours, so a lost or altered resource shows up as a
 * failed expectation.
 */
#include "objects/chart/ChartResources.h"

#include <gtest/gtest.h>

#include "base/resources/ResourceStore.h"

namespace chartkit {
namespace {

TEST(ChartResources, TheProgramsPalettesHaveTheirEntryCounts) {
    // An unknown name gives an empty palette instead of an error, so a missing palette would show
    // up in the loop below as a size of 0.
    EXPECT_TRUE(LoadPaletteResource("NOSUCH").empty());
    const std::pair<const char*, std::size_t> palettes[] = {
        {"BLUE", 7},        {"BLUEGRAY", 10},     {"CAPPUCCINO", 6},    {"CARIBBEAN", 6},
        {"DANVILLE", 7},    {"EARTHTONE", 8},     {"FIRE", 6},          {"FOURCOLOR", 4},
        {"GRAY", 7},        {"GREEN", 6},         {"GREENBLUE", 7},     {"GREENBROWN", 8},
        {"HARVEST", 12},    {"ILLUSTRATION", 12}, {"IMPRESIONISM", 9},  {"NATURAL", 10},
        {"NATURE", 12},     {"OFFICE", 6},        {"ORANGEGREEN", 7},   {"PASTEL", 8},
        {"PHOTODESIGN", 6}, {"POSTMODERN", 7},    {"PRIMARYCOLORS", 7}, {"PURPLE", 7},
        {"RAINBOW", 7},     {"SPRINGTIME", 9},    {"SUMMER", 7},        {"TROPICAL", 5},
        {"VIBRANT", 8},     {"VIBRANTPASTEL", 5}, {"VICTORIAN", 11}};
    // The name is streamed into the failure message because the loop shares one expectation
    // between the palettes.
    for (const auto& [name, count] : palettes)
        EXPECT_EQ(LoadPaletteResource(name).size(), count) << name;
    const auto four = LoadPaletteResource("FOURCOLOR");
    // ASSERT rather than EXPECT: a shorter palette must end the test here, before the lines below
    // index entry 3.
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[3].color, Argb(0xFF102755));
    EXPECT_EQ(four[3].color2, Argb(0xFF1A3D85));
    EXPECT_EQ(LoadPaletteResource("BLUE")[0].color, Argb(0xFFB4BFC1));
    // Appearances are stored as HTML resources under a prefixed name; this checks that they exist,
    // and the next test checks their content.
    for (const char* appearance : {"NATURE", "GRAY", "BLACK"})
        EXPECT_TRUE(qc::resources::ResourceStore::Program().Exists(
            "HTML", std::string("CHART_APPEARANCE_") + appearance));
}

TEST(ChartResources, TheProgramsAppearances) {
    const Appearance nature = LoadAppearanceResource("NATURE");
    EXPECT_EQ(nature.contentBorder, Argb(0xFF849463));
    EXPECT_EQ(nature.strip2, Argb(0xFFFFFFFF));
    const Appearance gray = LoadAppearanceResource("GRAY");
    EXPECT_EQ(gray.gridLinesMinor, Argb(0xFFF3F3F3));
    EXPECT_EQ(gray.interlacedFill.mode, 2);
    const Appearance black = LoadAppearanceResource("BLACK");
    EXPECT_EQ(black.legendText, Argb(0xFFF8F8F8));
    // The top byte is alpha, so this label background is fully transparent, unlike the opaque
    // colours around it.
    EXPECT_EQ(black.labelBackground, Argb(0x00FFFFFF));
    EXPECT_EQ(black.financeDown, Argb(0xFFC80000));
}

} // namespace
} // namespace chartkit
