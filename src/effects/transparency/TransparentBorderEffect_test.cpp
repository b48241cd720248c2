/*
 * Runs the border effect on small computed pictures and compares the output bytes with values
 * worked out by hand or with a second run. The drawing tests build a Border, which attaches the
 * effect to a container and sets its keys, then fill an image with Picture, hand it to Run and
 * look up single pixels through At. The parameter and older-section tests use a bare effect and
 * read its keys back. The last test holds the OpenGL path against the CPU path.
 */
#include "effects/transparency/TransparentBorderEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "LogCapture.h"
#include "effects/base/EffectTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::objtest;

namespace {

// The effect is created with new and handed to the container by AttachShown; Border has no delete
// of its own. What Run returns belongs to the effect, so a Border must stay alive while a test
// still reads its output.
struct Border {
    CTestContainer container;
    CTransparentBorderEffect* effect = new CTransparentBorderEffect();
    // The type picks which of the four position keys is written; the other three keep their
    // defaults. Mode 1 draws on the CPU and mode 2 asks for the device.
    Border(int type, int side, int size, std::uint32_t colour = 0x808080, int mode = 1) {
        qc::effecttest::AttachShown(container, effect);
        Set("ModeType", type);
        const char* keys[] = {"ModeSolid", "ModeTransparent", "ModeLightGradient",
                              "ModeDarkGradient"};
        // Position values lie in blocks of 100 per type: type 3 with side 5 gives 10100 + 300 + 5
        // = 10405. A side outside 0 to 6 yields a position the effect has to ignore.
        Set(keys[type], 10100 + 100 * type + side);
        Set("EffectHWModes", mode);
        // Start and end get the same value, so the size does not depend on the frame that Run
        // picks.
        qc::effects::SetStartEndValues(effect->FindParameter("BorderSize"), size, size);
        static_cast<CParameterComplexColor*>(effect->FindParameter("BorderColor"))
            ->SetStartEndValues(colour, colour);
    }
    void Set(const char* key, int value) { effect->FindParameter(key)->SetKeyValue(0, value); }
    const PreparedPicture& Run(CBufferedImage& image) {
        container.CurrentTime = 10;
        // Picture sizes are passed in 1/4096 of a pixel: 100 pixels become 409600.
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, 0});
        return effect->GetPreparedPicture();
    }
};

// w × h, colours from the position, alpha 255, flagged opaque or not.
void Picture(CBufferedImage& image, int w = 100, int h = 50, bool opaque = false) {
    // The fatal assertion needs a function returning void, which is why the picture is filled
    // through a reference.
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.Pixels() + y * image.Stride() + x * 4;
            // Blue tells the column and green the row: at 100 × 50 they reach 198 and 196, so
            // neither wraps round in its byte. The resizing test relies on this to see which
            // source column landed where.
            p[0] = std::uint8_t(x * 2), p[1] = std::uint8_t(y * 4), p[2] = 90, p[3] = 255;
        }
    image.SetOpaque(opaque);
}

const std::uint8_t* At(const CBufferedImage& image, int x, int y) {
    return image.Pixels() + y * image.Stride() + x * 4;
}

} // namespace

TEST(TransparentBorderEffect, ParametersInGridOrder) {
    CTransparentBorderEffect e;
    EXPECT_EQ(e.GetClassId(), 1404);
    EXPECT_TRUE(e.HasKindFlag(0x800000));
    EXPECT_TRUE(e.IsKindOf("CTransparentBorderEffect"));
    EXPECT_TRUE(e.IsKindOf("CAdjustmentsEffect"));
    const char* keys[] = {"BorderSettings",  "EffectHWModes",     "ModeType",         "ModeSolid",
                          "ModeTransparent", "ModeLightGradient", "ModeDarkGradient", "BorderSize",
                          "BorderColor",     "UseResizing"};
    std::size_t at = 0;
    // Walks the parameters once and moves on at a match, so other parameters may stand between the
    // expected ones but their order must hold. If a key is missing or misplaced, the index stays
    // on it and the message below names it.
    for (const auto& p : e.GetParameters())
        if (at < std::size(keys) && p->GetKeyName() == keys[at])
            ++at;
    EXPECT_EQ(at, std::size(keys)) << "stopped before " << (at < 10 ? keys[at] : "");
    std::int32_t v = 0;
    e.FindParameter("ModeType")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 1);
    e.FindParameter("ModeDarkGradient")->GetKeyValue(0, &v);
    // 10400 is side 0 in the block of type 3.
    EXPECT_EQ(v, 10400);
    std::uint32_t colour = 0;
    e.FindParameter("BorderColor")->GetKeyValue(0, &colour);
    EXPECT_EQ(colour, 0x808080u);
    // For 100 × 50 the limit is min(50, 25) - 1 = 24, so 8 stays and 100 becomes 24. For 3 × 3 it
    // is 1 - 1 = 0, for 1 × 100 it is -1, and both give 0, as does a negative border.
    struct Case {
        int border, w, h, expected;
    } clamps[] = {
        {8, 100, 50, 8}, {100, 100, 50, 24}, {5, 3, 3, 0}, {5, 1, 100, 0}, {-3, 40, 40, 0}};
    for (const Case& c : clamps)
        EXPECT_EQ(CTransparentBorderEffect::ClampBorder(c.border, c.w, c.h), c.expected)
            << c.border << " " << c.w << "x" << c.h;
}

TEST(TransparentBorderEffect, TransparentBandFadesAlphaLinearly) {
    for (int size : {8, 100}) {
        Border border(1, 0, size);
        CBufferedImage image;
        Picture(image, 100, 50, true);
        const PreparedPicture& out = border.Run(image);
        ASSERT_EQ(out.Image, &border.effect->GetBufferedImage());
        EXPECT_FALSE(out.Image->IsOpaque());
        // The size 100 is cut to 24 by the picture's height of 50.
        const int b = size == 8 ? 8 : 24;
        // The division is in integers: with b = 8, u = 3 gives 765 / 8 = 95. The loop includes u =
        // b, the first pixel past the band, which must have full alpha. Row 25 is 24 pixels from
        // the bottom edge, just outside the widest band, so the left and right probes see one edge
        // alone.
        for (int u = 0; u <= b; ++u) {
            const int expected = u < b ? 255 * u / b : 255;
            EXPECT_EQ(At(*out.Image, u, 25)[3], expected) << "left " << u;
            EXPECT_EQ(At(*out.Image, 99 - u, 25)[3], expected) << "right " << u;
            EXPECT_EQ(At(*out.Image, 50, u)[3], expected) << "row " << u;
            EXPECT_EQ(At(*out.Image, 50, 49 - u)[3], expected) << "row " << 49 - u;
        }
        // Colours are kept; in a corner the smaller distance counts.
        EXPECT_EQ(At(*out.Image, 1, 3)[3], 255 * 1 / b);
        // Compares three bytes, the colour without the alpha.
        EXPECT_EQ(std::memcmp(At(*out.Image, 30, 25), At(image, 30, 25), 3), 0);
    }
}

TEST(TransparentBorderEffect, SolidAndGradientBands) {
    {
        // Side 1 is the left edge alone, unlike side 0, which covers all four.
        Border border(0, 1, 6);
        CBufferedImage image;
        Picture(image, 40, 20, true);
        const PreparedPicture& out = border.Run(image);
        EXPECT_TRUE(out.Image->IsOpaque()) << "the input's flag is kept";
        // Columns 0 to 5 are the band; 6 and 7 check that it ends sharply.
        for (int x = 0; x < 8; ++x) {
            const std::uint8_t* p = At(*out.Image, x, 7);
            if (x < 6)
                EXPECT_EQ((std::array{p[0], p[1], p[2], p[3]}),
                          (std::array<std::uint8_t, 4>{128, 128, 128, 255}))
                    << x;
            else
                EXPECT_EQ(std::memcmp(p, At(image, x, 7), 4), 0) << x;
        }
        EXPECT_EQ(std::memcmp(At(*out.Image, 39, 0), At(image, 39, 0), 4), 0) << "right untouched";
    }
    {
        // Light gradient on (200, 100, 0): from the colour at the outer edge towards
        // (255, 228, 128) at the inner one.
        const int b = 8;
        // The colour value holds red in its low byte, while pixels store blue first: 0xC8 = 200
        // must turn up in byte 2 and 0x64 = 100 in byte 1.
        Border border(2, 1, b, 0x000064C8);
        CBufferedImage image;
        Picture(image, 40, 20);
        const PreparedPicture& out = border.Run(image);
        const std::uint8_t* outer = At(*out.Image, 0, 5);
        EXPECT_EQ(outer[2], 200);
        EXPECT_EQ(outer[1], 100);
        EXPECT_EQ(outer[0], 0);
        EXPECT_EQ(outer[3], 255);
        const std::uint8_t* inner = At(*out.Image, b - 1, 5);
        // Column 7 of 8 is 7/8 of the way in: red 200 + 55 · 7/8 = 248.1, green 212, blue 112. The
        // tolerance of 1 leaves room for rounding.
        EXPECT_NEAR(inner[2], 200 + (255 - 200) * (b - 1) / double(b), 1);
        EXPECT_NEAR(inner[1], 100 + 128 * (b - 1) / double(b), 1);
        EXPECT_NEAR(inner[0], 128 * (b - 1) / double(b), 1);
    }
}

TEST(TransparentBorderEffect, ResizingShrinksThePictureInsideTheFrame) {
    const int b = 5;
    Border border(0, 0, b);
    border.Set("UseResizing", 1);
    CBufferedImage image;
    Picture(image, 40, 20, true);
    const PreparedPicture& out = border.Run(image);
    // The picture's left column (blue 0) now starts right inside the frame; its right column
    // ends right inside the far band.
    EXPECT_EQ(At(*out.Image, b - 1, 10)[0], 128);
    // Blue is twice the source column. Shrunk into 30 × 10, column 5 shows source column 0 and
    // column 34 shows source column 39 with blue 78; unshrunk they would read 10 and 68.
    EXPECT_LE(At(*out.Image, b, 10)[0], 2);
    EXPECT_GE(At(*out.Image, 39 - b, 10)[0], 76);
    // With the transparent type the switch changes nothing.
    Border plain(1, 0, b), resized(1, 0, b);
    resized.Set("UseResizing", 1);
    CBufferedImage a, c;
    Picture(a, 40, 20);
    Picture(c, 40, 20);
    const PreparedPicture& x = plain.Run(a);
    const PreparedPicture& y = resized.Run(c);
    // Goes row by row over 40 · 4 bytes, so bytes between the rows, if the stride is larger, do
    // not count.
    for (int row = 0; row < 20; ++row)
        EXPECT_EQ(std::memcmp(At(*x.Image, 0, row), At(*y.Image, 0, row), 40 * 4), 0);
}

TEST(TransparentBorderEffect, NothingDrawnAtLevelZeroOrForDamagedPositions) {
    struct Case {
        // The first two cases have valid positions at level 0. The others have full level but
        // positions 10209, 10099 and 10307, which lie outside the seven sides of their types.
        int type, side, level;
    } cases[] = {{1, 0, 0}, {0, 0, 0}, {1, 9, 100}, {0, -1, 100}, {2, 7, 100}};
    for (const Case& c : cases) {
        Border border(c.type, c.side, 6);
        qc::effects::SetStartEndValues(border.effect->FindParameter("TransparencyLevels"), c.level,
                                       c.level);
        CBufferedImage image;
        Picture(image, 30, 20);
        const PreparedPicture& out = border.Run(image);
        for (int row = 0; row < 20; ++row)
            EXPECT_EQ(std::memcmp(At(*out.Image, 0, row), At(image, 0, row), 30 * 4), 0)
                << c.type << " " << c.side << " " << c.level;
    }
}

TEST(TransparentBorderEffect, ZoomScalesTheBand) {
    Border border(1, 1, 8);
    border.effect->SetZoom(0.5);
    CBufferedImage image;
    Picture(image, 40, 20);
    const PreparedPicture& out = border.Run(image);
    // At zoom 0.5 the size 8 becomes a band of 4 pixels, so column 3 has alpha 765 / 4 = 191 and
    // column 4 is already past the band.
    EXPECT_EQ(At(*out.Image, 3, 10)[3], 255 * 3 / 4);
    EXPECT_EQ(At(*out.Image, 4, 10)[3], 255);
}

TEST(TransparentBorderEffect, OlderSectionSetsTypePositionSizeAndColour) {
    CTransparentBorderEffect e;
    const FMTID section = {
        0xDC9F9B06, 0x1470, 0x4CCC, {0x92, 0x29, 0xE0, 0xA0, 0xA7, 0x10, 0xA6, 0x38}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(e, section, [](CPropertiesWriter& w) {
        // The older section has one "Mode" for the position, and "ModeType" decides which position
        // key receives it: type 3 sends 10405 to "ModeDarkGradient".
        w.WriteInt("ModeType", 3);
        w.WriteInt("Mode", 10405);
        w.WriteInt("BorderSize", 17);
        w.WriteInt("BorderColor", 0x112233);
    }));
    std::int32_t v = 0;
    e.FindParameter("ModeType")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 3);
    e.FindParameter("ModeDarkGradient")->GetKeyValue(0, &v);
    EXPECT_EQ(v, 10405);
    auto* size = static_cast<CParameterComplexLong*>(e.FindParameter("BorderSize"));
    ASSERT_GE(size->GetKeyPointCount(), 1);
    // The size is keyed, so the value is read at its last key point; the assertion above keeps the
    // index from becoming -1.
    size->GetKeyValue(size->GetKeyPointCount() - 1, &v);
    EXPECT_EQ(v, 17);
    std::uint32_t colour = 0;
    e.FindParameter("BorderColor")->GetKeyValue(0, &colour);
    EXPECT_EQ(colour, 0x112233u);
}

TEST(TransparentBorderEffect, OpenGlAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int type = 0; type < 4; ++type)
        for (int side : {0, 1, 2, 3, 4, 5, 6})
            for (int level : {100, 40}) {
                // The two effects differ in the processing mode alone. The colour has three
                // different channels (200, 80, 32), so swapped channels would show.
                Border cpu(type, side, 7, 0x2050C8, 1), gpu(type, side, 7, 0x2050C8, 2);
                for (Border* b : {&cpu, &gpu})
                    qc::effects::SetStartEndValues(b->effect->FindParameter("TransparencyLevels"),
                                                   level, level);
                CBufferedImage a, c;
                Picture(a, 40, 24);
                Picture(c, 40, 24);
                const PreparedPicture& x = cpu.Run(a);
                const PreparedPicture& y = gpu.Run(c);
                // Without this check a fallback to the CPU would compare the CPU with itself and
                // pass.
                ASSERT_GE(y.Image->TextureId(), 0) << "drawn by the device";
                ASSERT_NE(y.Image->GetBits(), nullptr);
                int worst = 0;
                for (int row = 0; row < 24; ++row)
                    for (int i = 0; i < 40 * 4; ++i)
                        worst = std::max(worst, std::abs(int(At(*x.Image, 0, row)[i]) -
                                                         int(At(*y.Image, 0, row)[i])));
                EXPECT_LE(worst, 1) << "type " << type << " side " << side << " level " << level;
            }
}
