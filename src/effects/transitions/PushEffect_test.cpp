/*
 * Checks the push by the pixels it leaves: where a half-finished slide puts the source columns,
 * that doors hide everything at the start and nothing at the end, and that strips without a
 * gradient have no half-transparent pixels. The last test loads settings from the older section
 * and reads them back through the parameters.
 */
#include "effects/transitions/PushEffect.h"

#include <gtest/gtest.h>

#include "effects/transitions/TransitionTestSupport.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;
using qc::transtest::Alpha;
using qc::transtest::Hidden;
using Push = qc::transtest::Run<CPushEffect>;

TEST(PushEffect, SideSlidesTheCellsLeftHalfIntoItsRightHalf) {
    CBufferedImage image;
    FillPattern(image, 100, 6, true);
    Push run(50);
    // Without a gradient the boundary at column 50 is hard; a soft edge would change the values
    // compared next to it.
    run.OneCell().Set("ModeType", 1).Set("ModeSide", 2201).Set("GradientLength", 0);
    CBufferedImage& out = run.Draw(image);
    for (int x = 0; x < 100; ++x) {
        if (x < 50) {
            EXPECT_EQ(Alpha(out, x, 2), 0) << x;
            continue;
        }
        // Halfway through, a cell 100 wide has moved by 50: output column 50 shows source column
        // 0, and column 99 shows source column 49.
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(Px(out, x, 2)[c], Px(image, x - 50, 2)[c]) << x;
    }
}

TEST(PushEffect, DoorAtItsEndsAndStripsWithHardEdges) {
    CBufferedImage image;
    FillPattern(image, 48, 40, true);
    // ModeType is not set on these two, so the door kind comes from its default of 0.
    Push closed(0), open(100);
    closed.OneCell().Set("ModeDoor", 2101);
    open.OneCell().Set("ModeDoor", 2101);
    EXPECT_EQ(Hidden(closed.Draw(image)), 48 * 40);
    CBufferedImage& whole = open.Draw(image);
    EXPECT_EQ(Hidden(whole), 0);
    EXPECT_EQ(qc::geomtest::WorstDifference(whole, image), 0);

    for (int mode : {2300, 2301}) {
        Push strips(40);
        strips.Set("ModeType", 2).Set("ModeStrips", mode).Set("GradientLength", 0);
        CBufferedImage& out = strips.Draw(image);
        int hidden = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                const int a = Alpha(out, x, y);
                EXPECT_TRUE(a == 0 || a == 255) << mode << " " << x << "," << y;
                hidden += a == 0;
            }
        // At 40 the strips must be partly in: neither a blank frame nor a finished one may pass.
        EXPECT_GT(hidden, 0) << mode;
        EXPECT_LT(hidden, 48 * 40) << mode;
    }
}

TEST(PushEffect, OlderSectionLoadsModesAndDropsLengthsNotInTheFile) {
    // Must stay equal to kLegacySection in PushEffect.cpp, otherwise the load finds no matching
    // section.
    const FMTID section = {
        0xFAA37886, 0xCE75, 0x4B65, {0x93, 0x0B, 0xAB, 0x6C, 0x7C, 0x0B, 0x41, 0x53}};
    CPushEffect e;
    ASSERT_TRUE(qc::effecttest::LoadWithSection(e, section, [](CPropertiesWriter& w) {
        w.WriteInt("Directly", 1);
        w.WriteInt("PushType", 1);
        w.WriteInt("PushTypeSide", 2203);
    }));
    std::int32_t v = 0;
    e.FindParameter("ModeSide")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 2203);
    e.FindParameter("CellWidthDivider")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 1);
    int first = -1, last = -1;
    GetStartEndIntValues(e.FindParameter("OverlapLength"), &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);
    EXPECT_EQ(e.FindParameter("Levels")->GetUnit(), "");
}
