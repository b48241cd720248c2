/*
 * Draws the four effects on small generated pictures and checks which pixels stay visible. Run
 * holds an effect at a given level and optional strength, Set changes its parameters, and Draw
 * returns the effect's own image, so a result needed after another draw is copied with Keep first.
 * Expected values come from cell geometry with rows counted from the bottom, from tile ranks, or
 * from a second draw. One test loads an older settings section instead of drawing.
 */
#include "effects/transitions/AlphaTransitionEffects.h"

#include <gtest/gtest.h>

#include <cstring>

#include "effects/transitions/TransitionTestSupport.h"
#include "pixel/kernels/TickClock.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;
using qc::transtest::Alpha;
using qc::transtest::Hidden;
using Chess = qc::transtest::Run<CChessEffect>;
using Diffuse = qc::transtest::Run<CDiffuseFXEffect>;
using Fade = qc::transtest::Run<CFadeFXEffect>;
using Mosaic = qc::transtest::Run<CMosaicEffect>;

namespace {

// A copy of the picture an effect handed on (the next draw reuses the effect's image).
void Keep(CBufferedImage& from, CBufferedImage& to) {
    // A failed assertion leaves only this helper, not the test that called it. The copy goes row
    // by row through Px, so it assumes nothing about the spacing between rows.
    ASSERT_TRUE(to.Create(from.Width(), from.Height(), 32, false));
    for (int y = 0; y < from.Height(); ++y)
        std::memcpy(Px(to, 0, y), Px(from, 0, y), std::size_t(from.Width()) * 4);
}

} // namespace

TEST(ChessEffect, OddCellsGoFirstThenEvenOnes) {
    CBufferedImage image;
    FillPattern(image, 64, 32, false);
    // Level 100 hides nothing, level 50 hides the odd cells for either value of Directly, and
    // level 0 hides both sets.
    struct Case {
        int directly, level;
        bool oddHidden, evenKept;
    } cases[] = {
        {1, 100, false, true}, {1, 50, true, true}, {0, 50, true, true}, {1, 0, true, false}};
    for (const Case& c : cases) {
        Chess run(c.level);
        run.Set("Directly", c.directly).Set("CellWidth", 8).Set("CellHeight", 8);
        CBufferedImage& out = run.Draw(image);
        // The top left pixel gives 0 / 8 + 31 / 8 = 3, an odd cell; the bottom left one gives 0,
        // an even cell.
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                // The kernels count rows from the bottom of the picture.
                const bool odd = ((x / 8 + (31 - y) / 8) & 1) != 0;
                const int a = Alpha(out, x, y), s = Alpha(image, x, y);
                if (odd && c.oddHidden)
                    ASSERT_EQ(a, 0) << c.level << " " << x << "," << y;
                else if (odd || c.evenKept)
                    ASSERT_EQ(a, s) << c.level << " " << x << "," << y;
                else
                    ASSERT_EQ(a, 0) << c.level << " " << x << "," << y;
            }
    }
}

TEST(ChessEffect, HalfStrengthMixesWithTheSource) {
    CBufferedImage image;
    FillPattern(image, 32, 16, true);
    // Level 0 at strength 50: half of 255 is 127.5, so a tolerance of 1 accepts rounding either
    // way. The row tested below crosses four cells and so meets both sets.
    Chess run(0, 50);
    run.Set("CellWidth", 8).Set("CellHeight", 8);
    CBufferedImage& out = run.Draw(image);
    // Everything hidden by the board, half of it given back by the strength.
    for (int x = 0; x < 32; ++x)
        EXPECT_NEAR(Alpha(out, x, 3), 128, 1) << x;
}

TEST(DiffuseFXEffect, FullLevelKeepsTheSourceAndTheClockDrivesThePattern) {
    CBufferedImage image;
    FillPattern(image, 64, 32, true);
    Diffuse whole(100);
    EXPECT_EQ(qc::geomtest::WorstDifference(whole.Draw(image), image), 0);

    // Static, so that the lambda can read it without a capture and the test can move the time
    // later.
    static std::uint32_t now = 1000;
    qc::pixel::ScopedTickClock clock([] { return now; });
    Diffuse run(40);
    CBufferedImage first, second, third;
    Keep(run.Draw(image), first);
    // Released before each redraw, so that the compared picture cannot be left over from the draw
    // before.
    run.effect->GetBufferedImage().Release();
    Keep(run.Draw(image), second);
    EXPECT_EQ(qc::geomtest::WorstDifference(first, second), 0);
    // Both times lie below 4194304, where the clock term of the shader pass is 0, so the changed
    // picture cannot come from that term.
    now = 987654;
    run.effect->GetBufferedImage().Release();
    Keep(run.Draw(image), third);
    EXPECT_GT(qc::geomtest::WorstDifference(first, third), 0);
    EXPECT_GT(Hidden(third), 0);
    EXPECT_LT(Hidden(third), 64 * 32);
}

TEST(DiffuseFXEffect, KindsOneAndTwoRemoveFromOppositeSides) {
    CBufferedImage image;
    FillPattern(image, 64, 64, true);
    // Indexed directly by kind, so entry 0 stays unused.
    int leftHidden[3] = {}, rightHidden[3] = {};
    for (int kind : {1, 2}) {
        Diffuse run(50);
        run.Set("ModeType", kind);
        CBufferedImage& out = run.Draw(image);
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 16; ++x) {
                leftHidden[kind] += Alpha(out, x, y) == 0;
                rightHidden[kind] += Alpha(out, 63 - x, y) == 0;
            }
    }
    // Compares two yes or no answers: exactly one of the kinds may hide more on the left. A tie
    // counts as not more.
    EXPECT_NE(leftHidden[1] > rightHidden[1], leftHidden[2] > rightHidden[2]);
}

TEST(FadeFXEffect, UnmarkedBandsComeFirstThenMarkedOnes) {
    CBufferedImage image;
    FillPattern(image, 32, 32, true);
    Fade none(0), all(100), half(50);
    EXPECT_EQ(Hidden(none.Draw(image)), 32 * 32);
    EXPECT_EQ(qc::geomtest::WorstDifference(all.Draw(image), image), 0);
    half.Set("ModeType", 10).Set("CellWidth", 16).Set("CellHeight", 16);
    CBufferedImage& out = half.Draw(image);
    // Chess: 2 x 2 squares of 8 in each cell (rows from the bottom), the marked ones hidden at
    // the half.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The bottom left pixel, x 0 and y 31, is in the lower half both ways and so marked;
            // the top left one, with 31 % 16 = 15, is not.
            const bool marked = ((x % 16) < 8) == (((31 - y) % 16) < 8);
            EXPECT_EQ(Alpha(out, x, y), marked ? 0 : 255) << x << "," << y;
        }
}

TEST(FadeFXEffect, UnknownKindsDrawTheDots) {
    CBufferedImage image;
    FillPattern(image, 32, 32, true);
    // A partial level is needed here, because at 0 and 100 the pattern makes no difference to the
    // picture.
    Fade dots(25);
    dots.Set("ModeType", 2);
    CBufferedImage reference;
    Keep(dots.Draw(image), reference);
    // The values just outside the listed range of 2 to 13.
    for (int kind : {1, 14}) {
        Fade run(25);
        run.Set("ModeType", kind);
        EXPECT_EQ(qc::geomtest::WorstDifference(run.Draw(image), reference), 0) << kind;
    }
}

TEST(FadeFXEffect, OlderSectionWithOnlyTheDirectionUsesZoomedSixteenPixelCells) {
    const FMTID section = {
        0xB53FA528, 0x5FD5, 0x4A6C, {0xB0, 0x51, 0x51, 0x30, 0xA6, 0xB5, 0x9C, 0x35}};
    auto* e = new CFadeFXEffect();
    // Writes nothing but Directly, so the kind, dividers and cell sizes checked below have to come
    // from the fade's legacy values.
    ASSERT_TRUE(qc::effecttest::LoadWithSection(
        *e, section, [](CPropertiesWriter& w) { w.WriteInt("Directly", 1); }));
    qc::objtest::CTestContainer container;
    qc::effecttest::AttachShown(container, e);
    // The zoom reaches only the evaluated frame: its cells measure 32 while the CellWidth
    // parameter still reads 16.
    e->SetZoom(2);
    const auto f = e->EvaluateFrame();
    EXPECT_EQ(f.cellWidth, 32);
    EXPECT_EQ(f.cellHeight, 32);
    // Starts at a value no check expects, and neighbouring checks expect different numbers, so a
    // read that leaves v untouched fails.
    std::int32_t v = -1;
    e->FindParameter("CellWidthDivider")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 0);
    e->FindParameter("CellWidth")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 16);
    e->FindParameter("ModeType")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 13);
}

TEST(MosaicEffect, TilesVanishByRankWithASoftFront) {
    CBufferedImage image;
    FillPattern(image, 8, 8, true);
    // Wall top to bottom, no soft edge, half way out: the ranks below 32 are gone.
    Mosaic hard(50);
    hard.Set("Directly", 0).Set("ModeType", 3113).Set("GradientLength", 0);
    CBufferedImage& out = hard.Draw(image);
    EXPECT_EQ(Hidden(out), 32);
    for (int y = 0; y < 8; ++y)
        for (int x = 1; x < 8; ++x)
            EXPECT_EQ(Alpha(out, x, y), Alpha(out, 0, y)) << x << "," << y;

    Mosaic soft(50);
    // By the arithmetic of MosaicFactors, e is 32, f is 48 and lo is 16. Ranks 17 to 47 are
    // partial, from 1/32 to 31/32, and ranks 48 to 63 are whole, which makes 31 and 16 pixels.
    soft.Set("Directly", 0).Set("ModeType", 3113).Set("GradientLength", 50);
    CBufferedImage& ramp = soft.Draw(image);
    int hidden = 0, partial = 0, whole = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            const int a = Alpha(ramp, x, y);
            hidden += a == 0;
            whole += a == 255;
            partial += a > 0 && a < 255;
        }
    EXPECT_EQ(hidden, 17); // ranks 0..16 (16 itself at factor 0)
    EXPECT_EQ(whole, 64 - 17 - 31);
    EXPECT_EQ(partial, 31);
}

TEST(MosaicEffect, EndsDamagedKindsAndZeroWidthCells) {
    CBufferedImage image;
    FillPattern(image, 16, 16, true);
    Mosaic start(0), end(100);
    EXPECT_EQ(Hidden(start.Draw(image)), 16 * 16);
    EXPECT_EQ(qc::geomtest::WorstDifference(end.Draw(image), image), 0);

    Mosaic spiral(30);
    CBufferedImage reference;
    Keep(spiral.Draw(image), reference);
    // One below and one above the range 3100 to 3118; both must match the picture drawn without
    // setting a kind.
    for (int kind : {3099, 3119}) {
        Mosaic run(30);
        run.Set("ModeType", kind);
        EXPECT_EQ(qc::geomtest::WorstDifference(run.Draw(image), reference), 0) << kind;
    }
    Mosaic tiny(30);
    // At this zoom an 8-pixel cell shrinks to 0.08, which is 0 as a whole number. The draw has to
    // finish without dividing by that width and keep the picture's size.
    tiny.effect->SetZoom(0.01);
    CBufferedImage& out = tiny.Draw(image);
    EXPECT_EQ(out.Width(), 16);
}
