#include "effects/transitions/PageTurnEffect.h"

#include <gtest/gtest.h>

#include "effects/transitions/TransitionTestSupport.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;
using qc::transtest::Alpha;
using qc::transtest::Hidden;
using PageTurn = qc::transtest::Run<CPageTurnEffect>;

TEST(PageTurnEffect, CurlStartsHiddenAndUnrollsFromTheTypesCorner) {
    CBufferedImage image;
    FillPattern(image, 80, 60, true);
    PageTurn none(0);
    none.Set("PTE_Mode", 1).Set("ModeType", 6);
    EXPECT_EQ(Hidden(none.Draw(image)), 80 * 60);

    struct Case {
        int type, x, y; // the corner shown first (rows from the top)
    } cases[] = {{6, 79, 0}, {5, 79, 59}, {7, 0, 0}, {8, 0, 59}};
    for (const Case& c : cases) {
        PageTurn run(35);
        run.Set("PTE_Mode", 1).Set("ModeType", c.type);
        CBufferedImage& out = run.Draw(image);
        EXPECT_GT(Alpha(out, c.x, c.y), 0) << c.type;
        EXPECT_EQ(Alpha(out, 79 - c.x, 59 - c.y), 0) << c.type;
    }
}

TEST(PageTurnEffect, SimpleModeCutsTheCornerTriangle) {
    CBufferedImage image;
    FillPattern(image, 100, 100, true);
    PageTurn run(50);
    run.OneCell().Set("ModeType", 8);
    CBufferedImage& out = run.Draw(image);
    // Rows from the top: type 8 folds the top-right corner of the cell away.
    EXPECT_EQ(Alpha(out, 99, 0), 0);
    EXPECT_EQ(Alpha(out, 1, 98), 255);
    EXPECT_NEAR(Hidden(out), 100 * 100 / 2, 250);
    // Inside the cell's far row and column (which the kernel's flap leaves) the hidden pixels
    // lie within the distance the fold has reached from the corner.
    for (int y = 1; y < 99; ++y)
        for (int x = 1; x < 99; ++x) {
            if (Alpha(out, x, y) == 0) {
                ASSERT_LT((99 - x) + y, 100) << x << "," << y;
            }
        }
}

TEST(PageTurnEffect, TypesOutsideTheCornersClearThePicture) {
    CBufferedImage image;
    FillPattern(image, 40, 40, true);
    for (int mode : {0, 1}) {
        PageTurn run(60);
        run.Set("PTE_Mode", mode).Set("ModeType", 3);
        EXPECT_EQ(Hidden(run.Draw(image)), 40 * 40) << mode;
    }
}

TEST(PageTurnEffect, WarnsAboutTheGpuRadiusOnTheProcessor) {
    CPageTurnEffect e;
    e.FindParameter("EffectHWModes")->SetKeyValue(0, 1);
    EXPECT_FALSE(e.WarningFor("PTE_PageSizeHW").empty());
    EXPECT_TRUE(e.WarningFor("PTE_AA").empty());
    EXPECT_TRUE(e.WarningFor("PTE_Angle").empty());
    // The curl settings sit in their own collapsed category.
    EXPECT_EQ(e.FindParameter("PTE_ShadowSzL")->GetParentKey(), "PageTurnAdvSettings");
    EXPECT_EQ(e.FindParameter("PTE_AA")->GetParentKey(), "PageTurnSettings");
}
