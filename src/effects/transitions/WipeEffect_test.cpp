/*
 * Checks the wipe transition by drawing small pattern images and reading back alpha, and checks
 * the cell size rule, the order of the parameters and the loading of an older settings section.
 * Drawing tests go through a Run helper aliased as Wipe, built with a level and sometimes a
 * strength. Further parameters are set by key before Draw, whose result is judged by its count of
 * hidden pixels, by the alpha of chosen pixels or by the difference from the source. The loading
 * test writes a section through a callback and compares the parameters with a plain effect's
 * defaults.
 */
#include "effects/transitions/WipeEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/transitions/TransitionTestSupport.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/ParameterComplexLong.h"
#include "storage/keyed/StorageWriter.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;
using qc::transtest::Alpha;
using qc::transtest::Hidden;
using Wipe = qc::transtest::Run<CWipeEffect>;
using qc::effects::transitions::CellInputs;
using qc::effects::transitions::CellSize;

TEST(TransitionBlock, DirectionAndLevelsBringTheObjectInOrTakeItOut) {
    CBufferedImage image;
    FillPattern(image, 40, 30, false);
    // With Directly on, the level is the shown share; with it off, the share is reversed. So level
    // 0 hides all 1200 pixels in the first case and none in the third.
    struct Case {
        int directly, level, hidden;
    } cases[] = {{1, 0, 40 * 30}, {1, 100, 0}, {0, 0, 0}, {0, 100, 40 * 30}};
    for (const Case& c : cases) {
        Wipe run(c.level);
        run.Set("Directly", c.directly);
        CBufferedImage& out = run.Draw(image);
        EXPECT_EQ(Hidden(out), c.hidden) << c.directly << " " << c.level;
        // The result must stay marked as having alpha even where nothing is hidden, as at level
        // 100 with Directly on.
        EXPECT_FALSE(out.IsOpaque());
    }
}

TEST(TransitionBlock, FullyShownCopiesTheSourcePixelForPixel) {
    CBufferedImage image;
    FillPattern(image, 33, 17, false);
    Wipe run(100);
    CBufferedImage& out = run.Draw(image);
    EXPECT_EQ(qc::geomtest::WorstDifference(out, image), 0);
}

// The inputs start with the type, the zoom and the absolute size, and end with the percentages and
// the dividers. Type 0 rounds the zoomed size: 9 * 0.5 = 4.5 gives 5. Type 2 cuts the fraction
// off: 1080 / 16 = 67.5 gives 67. Types 1 and 2 raise a result below 4 to 4, so a height of 1 at
// zoom 2 with divider 0 becomes 4 and not 2.
TEST(TransitionBlock, CellSizeFollowsTheTypeZoomAndLowerBounds) {
    struct Case {
        const char* what;
        CellInputs in;
        int w, h, cw, ch;
    } cases[] = {
        {"absolute times zoom", {0, 0.5, 16, 9, 0, 0, 1, 1}, 100, 100, 8, 5},
        {"absolute has no lower bound", {0, 0.1, 8, 8, 0, 0, 1, 1}, 100, 100, 1, 1},
        {"old divider 0 keeps the zoomed size", {2, 2, 16, 1, 0, 0, 0, 0}, 100, 100, 32, 4},
        {"divided frame", {2, 1, 8, 8, 0, 0, 16, 16}, 1920, 1080, 120, 67},
        {"0.01 % raised to 4", {1, 1, 8, 8, 0.01, 0.01, 1, 1}, 100, 100, 4, 4},
        {"percent of the frame", {1, 1, 8, 8, 25, 50, 1, 1}, 200, 100, 50, 50},
        {"zoom making zero", {1, 1, 8, 8, 0, 0, 1, 1}, 0, 0, 4, 4},
    };
    for (const Case& c : cases) {
        const auto [cw, ch] = CellSize(c.in, c.w, c.h);
        EXPECT_EQ(cw, c.cw) << c.what;
        EXPECT_EQ(ch, c.ch) << c.what;
    }
}

// The second constructor argument is the strength in percent: 0 returns the source untouched, and
// 100 gives the pure transition, which at level 0 hides all 20 * 10 pixels.
TEST(TransitionBlock, StrengthMixesTheTransitionWithTheSource) {
    CBufferedImage image;
    FillPattern(image, 20, 10, true);
    Wipe none(0, 0);
    EXPECT_EQ(qc::geomtest::WorstDifference(none.Draw(image), image), 0);
    Wipe full(0, 100);
    EXPECT_EQ(Hidden(full.Draw(image)), 200);
    Wipe half(0, 50);
    CBufferedImage& mixed = half.Draw(image);
    // Nothing of the transition shows at level 0: half the source's alpha is left.
    EXPECT_NEAR(Alpha(mixed, 3, 3), 128, 1);
}

TEST(TransitionBlock, NamedDirectionPropertyIsCaseSensitive) {
    CWipeEffect e;
    PropertyValue off = std::int32_t(0);
    e.SetProperty("M_BDIRECTLY", off);
    // A name in the wrong case still empties the passed value, but the parameter keeps its default
    // of 1.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(off));
    std::int32_t v = -1;
    e.FindParameter("Directly")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 1);
    off = std::int32_t(0);
    e.SetProperty("m_bDirectly", off);
    e.FindParameter("Directly")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 0);
    // A number other than 0 or 1 is taken as a switch: 2.5 reads back as 1, not as 2.
    PropertyValue on = 2.5;
    e.SetProperty("m_bDirectly", on);
    e.FindParameter("Directly")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 1);
}

TEST(TransitionBlock, ParametersComeInTheirOrder) {
    CWipeEffect e;
    std::vector<std::string> keys;
    for (const auto& p : e.GetParameters())
        keys.push_back(p->GetKeyName());
    // Gives the index of a key in the list. An absent key gives keys.size(), one past the last
    // index, so the check on CellHeightDivider below also fails if that key is gone.
    auto at = [&](const char* key) {
        return std::find(keys.begin(), keys.end(), key) - keys.begin();
    };
    EXPECT_LT(at("WipeSettings"), at("EffectHWModes"));
    EXPECT_LT(at("EffectHWModes"), at("ModeType"));
    EXPECT_LT(at("ModeClock"), at("Directly"));
    EXPECT_LT(at("Directly"), at("Levels"));
    EXPECT_LT(at("Levels"), at("GradientLength"));
    EXPECT_LT(at("GradientLength"), at("CellSizeType"));
    EXPECT_LT(at("CellSizeType"), at("CellWidth"));
    EXPECT_EQ(at("CellHeightDivider"), std::ptrdiff_t(keys.size()) - 1);
    EXPECT_EQ(e.FindParameter("Directly")->GetLevel(), 0);
    EXPECT_EQ(e.FindParameter("CellWidth")->GetParentKey(), "CellSizeType");
    EXPECT_TRUE(e.HasKindFlag(0x8000));
    EXPECT_TRUE(e.IsKindOf("CWipeEffect"));
    EXPECT_TRUE(e.IsKindOf("CAdjustmentsEffect"));
}

namespace {

// The id the test section is written under. It has to equal the one the effect opens on loading,
// or the written values would not reach the parameters.
const FMTID kWipeSection = {
    0xF7F6EF84, 0xD768, 0x493F, {0x82, 0x02, 0xA0, 0x18, 0x5D, 0xF8, 0x5B, 0x64}};

// Reads the integer at key 0 of a parameter; the result is 0 if the call leaves v alone.
std::int32_t First(CBaseObject& e, const char* key) {
    std::int32_t v = 0;
    e.FindParameter(key)->GetKeyValue(0, &v);
    return v;
}

} // namespace

TEST(TransitionBlock, OlderSectionLoadsIntoTheParameters) {
    CWipeEffect e;
    // The section uses other names than the parameters: WipeType arrives in ModeType and
    // WipeTypeCenter in ModeCenter. Only four values are written, so the later checks also show
    // what stands in for an absent one.
    ASSERT_TRUE(qc::effecttest::LoadWithSection(e, kWipeSection, [](CPropertiesWriter& w) {
        w.WriteInt("Directly", 0);
        w.WriteInt("WipeType", 2);
        w.WriteInt("WipeTypeCenter", 1305);
        w.WriteInt("CellWidth", 24);
    }));
    EXPECT_EQ(First(e, "Directly"), 0);
    EXPECT_EQ(First(e, "ModeType"), 2);
    EXPECT_EQ(First(e, "ModeCenter"), 1305);
    EXPECT_EQ(First(e, "ModeDoor"), 1100);
    EXPECT_EQ(First(e, "CellWidth"), 24);
    EXPECT_EQ(First(e, "CellHeight"), 16);
    // A section without a divider gives 0, which in CellSize keeps the zoomed size, while a new
    // effect starts with 1, as the plain effect below shows.
    EXPECT_EQ(First(e, "CellWidthDivider"), 0);
    int first = -1, last = -1;
    GetStartEndIntValues(e.FindParameter("Levels"), &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 100);
    // The soft edge was not in the file: none.
    GetStartEndIntValues(e.FindParameter("GradientLength"), &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 0);

    // An absent section leaves the defaults.
    CWipeEffect plain;
    ASSERT_TRUE(qc::effecttest::LoadWithSection(plain, kWipeSection, nullptr, "plain.stg"));
    EXPECT_EQ(First(plain, "CellWidthDivider"), 1);
    GetStartEndIntValues(plain.FindParameter("GradientLength"), &first, &last);
    EXPECT_EQ(first, 50);
}

// Level 50 on 100 columns puts the edge at x = 50. A hard edge shows columns 0 to 49 and hides the
// rest. A soft length of 20 spreads the change around that column, so 38 and 62 lie just outside
// the ramp and 50 is partly shown.
TEST(WipeEffect, SideWipeShowsHalfTheColumnsWithAHardOrSoftEdge) {
    CBufferedImage image;
    FillPattern(image, 100, 4, true);
    Wipe hard(50);
    hard.OneCell().Set("ModeType", 1).Set("ModeSide", 1200).Set("GradientLength", 0);
    CBufferedImage& out = hard.Draw(image);
    for (int x = 0; x < 100; ++x)
        EXPECT_EQ(Alpha(out, x, 1), x < 50 ? 255 : 0) << x;

    Wipe soft(50);
    soft.OneCell().Set("ModeType", 1).Set("ModeSide", 1200).Set("GradientLength", 20);
    CBufferedImage& ramp = soft.Draw(image);
    EXPECT_EQ(Alpha(ramp, 38, 1), 255);
    EXPECT_EQ(Alpha(ramp, 62, 1), 0);
    EXPECT_GT(Alpha(ramp, 45, 1), Alpha(ramp, 55, 1));
    EXPECT_GT(Alpha(ramp, 50, 1), 0);
    EXPECT_LT(Alpha(ramp, 50, 1), 255);
}

TEST(WipeEffect, DoorAndCircleShapesAtTheirEnds) {
    CBufferedImage image;
    FillPattern(image, 64, 64, true);
    // GradientLength is not set for the doors here: level 0 must hide all 4096 pixels and level
    // 100 must hide none, with no remainder of a soft edge at either end.
    Wipe closed(0);
    closed.OneCell().Set("ModeDoor", 1101);
    EXPECT_EQ(Hidden(closed.Draw(image)), 64 * 64);
    Wipe open(100);
    open.OneCell().Set("ModeDoor", 1101);
    EXPECT_EQ(Hidden(open.Draw(image)), 0);

    // A disc grows from the centre (1305); a hole shrinks towards it (1304).
    Wipe grow(30), shrink(30);
    grow.OneCell().Set("ModeType", 2).Set("ModeCenter", 1305).Set("GradientLength", 0);
    shrink.OneCell().Set("ModeType", 2).Set("ModeCenter", 1304).Set("GradientLength", 0);
    CBufferedImage& disc = grow.Draw(image);
    EXPECT_EQ(Alpha(disc, 32, 32), 255);
    EXPECT_EQ(Alpha(disc, 1, 1), 0);
    CBufferedImage& hole = shrink.Draw(image);
    EXPECT_EQ(Alpha(hole, 32, 32), 0);
    EXPECT_EQ(Alpha(hole, 1, 1), 255);
}

TEST(WipeEffect, CheckerHasTwoColumnsAndClockModesSweepOpposite) {
    CBufferedImage image;
    FillPattern(image, 64, 32, true);
    Wipe checker(50);
    // A cell width of 8 would give eight columns on this 64 pixel frame. Comparing every pixel
    // with the first of its 32 pixel half fails if the width has any effect.
    checker.Set("ModeType", 5).Set("ModeChecker", 3).Set("GradientLength", 0).Set("CellWidth", 8);
    CBufferedImage& out = checker.Draw(image);
    // Rows agree in each frame half: two columns whatever the cell width.
    for (int y = 0; y < 32; ++y)
        for (int x = 1; x < 32; ++x) {
            EXPECT_EQ(Alpha(out, x, y), Alpha(out, 0, y)) << x << "," << y;
            EXPECT_EQ(Alpha(out, 32 + x, y), Alpha(out, 32, y)) << x << "," << y;
        }

    Wipe one(25), two(25);
    one.OneCell().Set("ModeType", 6).Set("ModeClock", 1).Set("GradientLength", 0);
    two.OneCell().Set("ModeType", 6).Set("ModeClock", 2).Set("GradientLength", 0);
    CBufferedImage& a = one.Draw(image);
    CBufferedImage b;
    ASSERT_TRUE(b.Create(64, 32, 32, false));
    // The copy goes row by row, 64 * 4 bytes each, so the two images need not have the same
    // stride.
    for (int y = 0; y < 32; ++y)
        std::copy_n(Px(a, 0, y), 64 * 4, Px(b, 0, y));
    CBufferedImage& c = two.Draw(image);
    // Opposite sweeps from one start: the shown quarter mirrors left to right.
    int agree = 0, total = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            total += Alpha(b, x, y) != 0;
            // Column x of the first sweep is compared with 63 - x of the second. Only pixels shown
            // in the first count, and a tenth of them may differ, which leaves room for pixels
            // along the edges of the hands.
            agree += Alpha(b, x, y) != 0 && Alpha(c, 63 - x, y) != 0;
        }
    EXPECT_GT(total, 0);
    EXPECT_GT(agree, total * 9 / 10);
    EXPECT_NE(Hidden(b), 64 * 32);
}
