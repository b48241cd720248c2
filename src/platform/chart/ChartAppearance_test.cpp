/*
 * Checks the name lookups and that ReadAppearance changes just the fields whose values it can
 * read.
 */
#include "platform/chart/ChartAppearance.h"

#include <gtest/gtest.h>

namespace chartkit {
namespace {

TEST(ChartAppearance, NamesAndUnknownValuesKeepTheRecord) {
    EXPECT_EQ(FillModeByName("Hatch"), 3);
    EXPECT_EQ(GradientAngleByName("BottomRightToTopLeft"), 315);
    EXPECT_EQ(GradientAngleByName("Sideways"), std::nullopt);
    auto a = ReadAppearance(R"(<Appearance CompactMode="1">
        <Content BackgroundColor="1, 2, 3" BorderColor="bad"/>
        <Diagram2D><BackgroundFillStyle FillMode="Solid" GradientAngle="Nowhere"/></Diagram2D>
        <PieSeriesStyle BorderColor="0, 9, 9, 9"/></Appearance>)");
    ASSERT_TRUE(a);
    // An untouched record supplies the expected defaults, so the test still holds if they change.
    const Appearance fresh;
    EXPECT_EQ(a->contentBackground, Argb(0xFF010203));
    EXPECT_EQ(a->contentBorder, fresh.contentBorder);
    EXPECT_EQ(a->diagramFill.mode, 1);
    EXPECT_EQ(a->diagramFill.angle, fresh.diagramFill.angle);
    // Four numbers put alpha first, here 0; the three numbers above get an alpha of 255.
    EXPECT_EQ(a->pieBorder, Argb(0x00090909));
    EXPECT_FALSE(ReadAppearance("<Palette/>"));
}

} // namespace
} // namespace chartkit
