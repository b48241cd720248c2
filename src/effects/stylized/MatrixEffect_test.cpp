// The matrix rain: what it hands to the program (the pass spy and its per-layer arrays), the glyph
// atlas, its rows in the grid and its drawing on the software renderer.
#include <gtest/gtest.h>

#include <algorithm>

#include "LogCapture.h"
#include "effects/stylized/MatrixEffect.h"
#include "effects/stylized/StylizedTestSupport.h"

using qc::effects::light::PassSpy;
using qc::lighttest::Drawn;
using qc::lighttest::FillGradient;
using qc::lighttest::Px;

// ResetWaveformState is called here while the handle is still -1, and the log is read last so that
// it covers that call as well as the draw. The returned picture must be the very object passed in.
TEST(Matrix, WithoutADeviceThePicturePassesAndNoTextureIsDeleted) {
    qc::test::LogCapture log;
    Drawn<CMatrixEffect> run;
    CBufferedImage image;
    FillGradient(image, 32, 24);
    PassSpy spy;
    EXPECT_EQ(run.At(image).Image, &image);
    EXPECT_TRUE(spy.passes.empty());
    EXPECT_TRUE(ImageIsEmpty(run.effect->GetBufferedImage()));
    run.effect->ResetWaveformState();
    EXPECT_EQ(run.effect->GlyphTexture(), -1);
    EXPECT_TRUE(log.Entries().empty());
}

// Each mode gets a new effect, so neither the program nor the atlas texture of one round can carry
// over to the next. Modes 0 to 2 share program 1079 and differ by a switch vector, while mode 3
// has 1080 to itself.
TEST(Matrix, ModesPickTheProgramAndSendOneModeSwitch) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 48, 32);
    for (int mode = 0; mode < 4; ++mode) {
        Drawn<CMatrixEffect> run;
        run.Set("MatrixMode", mode);
        PassSpy spy;
        const PreparedPicture out = run.At(image);
        ASSERT_EQ(spy.passes.size(), 1u);
        EXPECT_EQ(spy.Last().programId, mode == 3 ? 1080 : 1079);
        const auto modes = spy.Vector("v3Modes");
        if (mode == 3) {
            // The spy answers NaN for a vector that the pass doesn't carry.
            EXPECT_TRUE(std::isnan(modes.x)) << "the luma program has no mode switch";
        } else {
            EXPECT_FLOAT_EQ(modes.x + modes.y + modes.z, 1.0f);
            // The components are read by index from x on: for mode 1 this is y, and with a sum of
            // 1 the other two add up to 0.
            EXPECT_FLOAT_EQ((&modes.x)[mode], 1.0f);
        }
        // 59 glyphs in 8 rows of 8 columns leave 5 of the 64 cells unused.
        EXPECT_FLOAT_EQ(spy.Vector("v3LenRowCol").x, 59);
        EXPECT_FLOAT_EQ(spy.Vector("v3LenRowCol").y, 8);
        EXPECT_FLOAT_EQ(spy.Vector("v3LenRowCol").z, 8);
        ASSERT_EQ(out.Image, &run.effect->GetBufferedImage()) << "mode " << mode << " drew";
        EXPECT_NE(run.effect->GlyphTexture(), -1);
        // Here the reset has a real texture to drop, unlike in the test without a device.
        run.effect->ResetWaveformState();
        EXPECT_EQ(run.effect->GlyphTexture(), -1);
    }
}

TEST(Matrix, DefaultLayersAreGreenAtFullThirtyAndTenPercent) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 64, 32);
    Drawn<CMatrixEffect> run;
    run.At(image, 0);
    // A reference into the effect, so u shows the new values after each later At without another
    // call.
    const auto& u = run.effect->LastUniforms();
    const float opacity[3] = {1.0f, 0.3f, 0.1f};
    // Layer i owns the elements i * 3 to i * 3 + 2 of the nine-value arrays; in spChOp they are
    // speed, symbol rate and opacity. For i = 1 the opacity is element 5, and the first cellsTime
    // value is 64 / 96.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FLOAT_EQ(u.color[i * 3], 0) << i;
        EXPECT_FLOAT_EQ(u.color[i * 3 + 1], 1) << i;
        EXPECT_FLOAT_EQ(u.color[i * 3 + 2], 0) << i;
        EXPECT_FLOAT_EQ(u.spChOp[i * 3 + 2], opacity[i]) << i;
        // (L + 1) × 32 columns of W / C pixels.
        EXPECT_FLOAT_EQ(u.cellsTime[i * 3], 64.0f / float((i + 2) * 32)) << i;
        EXPECT_FLOAT_EQ(u.start[i], 1.0f) << "an empty screen at t = 0";
    }
    // Layer 2 off still fills its values, with no opacity.
    run.Set("MatrixStage1", 0);
    // Frame 25 is one second, so the fixture runs at 25 frames per second.
    run.At(image, 25);
    EXPECT_FLOAT_EQ(u.spChOp[5], 0.0f);
    EXPECT_FLOAT_EQ(u.spChOp[3], 1.5f);
    // One second in: 1 - speed/100 × t × 0.6.
    EXPECT_NEAR(u.start[0], 1 - 1.0f * 1 * 0.6f, 1e-6);
    // The third layer falls at 200 %: 1 - 1.2 = -0.2, so the value isn't held at 0.
    EXPECT_NEAR(u.start[2], 1 - 2.0f * 1 * 0.6f, 1e-6);
    run.Set("MatrixStart0", 0);
    run.At(image, 26);
    // With the empty start off the value is fixed at -100, so far below zero that a random offset
    // below 1 can't hold a column back.
    EXPECT_FLOAT_EQ(u.start[0], -100.0f);
}

TEST(Matrix, ACopyDrawsWithItsOwnLayerRows) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 64, 32);
    CBaseObject* clone = nullptr;
    {
        CMatrixEffect source;
        qc::effects::SetStartEndValues(source.FindParameter("MatrixSpeed1"), 400, 400);
        qc::effects::light::SetFirstKey(source.FindParameter("MatrixStage2"), 0);
        source.SetStartAndDuration(0, 101);
        clone = source.Clone(0);
        // Changed after cloning: if the copy still read the source's rows, its speed would come
        // out as 0.1 and not 4. The source is also gone by the time the copy draws.
        qc::effects::SetStartEndValues(source.FindParameter("MatrixSpeed1"), 10, 10);
    }
    Drawn<CMatrixEffect> copy(static_cast<CMatrixEffect*>(clone));
    copy.Set("MatrixSymbolRate0", 40);
    copy.At(image, 0);
    const auto& u = copy.effect->LastUniforms();
    EXPECT_FLOAT_EQ(u.spChOp[3], 4.0f) << "the copied speed";
    EXPECT_FLOAT_EQ(u.spChOp[1], 40 * 0.005f) << "the copy's own edit";
    EXPECT_FLOAT_EQ(u.spChOp[8], 0.0f) << "the copied switch";
}

TEST(Matrix, EmptyScreenAtTheStartAndFullColumnsOnceTheStartValuePasses) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage black;
    ASSERT_TRUE(black.Create(64, 48, 32, true));
    // Black with full alpha, so that the green sum counts glyph light and nothing of the picture.
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            Px(black, x, y)[3] = 255;
    black.SetOpaque(true);
    // The -1 for an image without bits fails the check for 0 as well as the one for more than 0.
    const auto green = [](CBufferedImage& img) {
        long sum = 0;
        if (!img.GetBits())
            return -1L;
        for (int y = 0; y < img.Height(); ++y)
            for (int x = 0; x < img.Width(); ++x)
                sum += Px(img, x, y)[1];
        return sum;
    };
    Drawn<CMatrixEffect> run;
    // This leaves one layer at 100 % speed; the others fall at 150 and 200 % and would fill their
    // columns earlier.
    run.Set("MatrixStage1", 0);
    run.Set("MatrixStage2", 0);
    run.At(black, 0);
    EXPECT_EQ(green(run.effect->GetBufferedImage()), 0) << "no glyph at t = 0";
    // At 100 % speed, 0.6 × t exceeds 1 + any random value (below 1) after 3.4 s: at 3.6 s every
    // column shows fully, as without the empty start.
    run.Set("MatrixTrailL0", 40);
    run.At(black, 90);
    const std::vector<std::uint8_t> late = qc::lighttest::Bytes(run.effect->GetBufferedImage());
    EXPECT_GT(green(run.effect->GetBufferedImage()), 0);
    // The frame stays the same, so the trails stand at the same place and a byte-for-byte match
    // shows that no column was still held back (0.6 × 3.6 = 2.16, above 2).
    run.Set("MatrixStart0", 0);
    run.At(black, 90);
    EXPECT_TRUE(late == qc::lighttest::Bytes(run.effect->GetBufferedImage()));
    // Halfway (1.2 s: 0.72 < 1 + r) some columns are still cut.
    run.Set("MatrixStart0", 1);
    run.At(black, 30);
    const std::vector<std::uint8_t> cut = qc::lighttest::Bytes(run.effect->GetBufferedImage());
    run.Set("MatrixStart0", 0);
    run.At(black, 30);
    EXPECT_FALSE(cut == qc::lighttest::Bytes(run.effect->GetBufferedImage()));
}

TEST(Matrix, GlyphAtlasHoldsTheSetInEightByEightCells) {
    int rows = 0, columns = 0;
    EXPECT_EQ(CMatrixEffect::GlyphSet().size(), 59u);
    EXPECT_EQ(CMatrixEffect::GetGlyphGrid(CMatrixEffect::GlyphSet(), &rows, &columns), 59);
    EXPECT_EQ(rows, 8);
    EXPECT_EQ(columns, 8);
    EXPECT_EQ(CMatrixEffect::GetGlyphGrid(u"ABC", &rows, &columns), 3);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(columns, 3);
    const auto atlas = CMatrixEffect::BuildGlyphAtlas(CMatrixEffect::GlyphSet(), &rows, &columns);
    // The grid checks above need no font and have run by now; the pixels do need one.
    if (atlas.empty())
        GTEST_SKIP() << "no font for the glyph set";
    ASSERT_EQ(atlas.size(), 512u * 512u);
    // Every glyph leaves ink in its cell; the unused cells of the last row stay empty.
    for (int k = 0; k < 64; ++k) {
        // The brightest byte of cell k, with cells counted row by row: k = 58 is row 7, column 2,
        // so its pixels start at x = 128, y = 448.
        int ink = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                ink = std::max<int>(
                    ink,
                    atlas[std::size_t((k / 8) * 64 + y) * 512 + std::size_t((k % 8) * 64 + x)]);
        if (k < 59)
            EXPECT_GT(ink, 100) << k;
        else
            EXPECT_EQ(ink, 0) << k;
    }
}

TEST(Matrix, SourceInAndDestinationInLockTheColours) {
    qc::stylizedtest::Filled<CMatrixEffect> run;
    for (int mode : {0, 1, 2, 3}) {
        // The modes run in order on one effect, so the step from 2 to 3 also checks that the
        // colours are unlocked again.
        run.Change("MatrixMode", mode);
        for (const char* key : {"MatrixColor0", "MatrixColor1", "MatrixColor2"})
            EXPECT_EQ(run.ReadOnly(key), mode == 1 || mode == 2) << mode << " " << key;
    }
}
