/*
 * Tests the mirror effect through rendered pictures, the band size formula and the loading of the
 * older section. The Mirror run fixes type and level for a whole render, and FillRows makes
 * pictures whose grey value tells which row a pixel came from. The last test renders the same
 * input on the processor and on a GL device and compares the two.
 */
#include "effects/geometry/MirrorEffect.h"

#include <gtest/gtest.h>

#include "effects/base/ColorEffectHelpers.h"
#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

struct Mirror : qc::geomtest::Run<CMirrorEffect> {
    // Mode 1 renders on the processor and mode 2 on the device; the level is the same at both ends
    // of the duration.
    Mirror(int type, int level, int mode = 1, int strength = 100) : Run(mode, strength) {
        SetFirst("Type", type);
        qc::effects::SetStartEndValues(effect->FindParameter("Levels"), level, level);
    }
};

// Rows of one grey each (value 2·row), opaque.
void FillRows(CBufferedImage& image, int width, int height) {
    ASSERT_TRUE(image.Create(width, height, 32, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = Px(image, x, y);
            // The value has to fit a byte, so pictures up to 128 rows keep distinct greys; the
            // tests use at most 102 rows.
            p[0] = p[1] = p[2] = std::uint8_t(2 * y);
            p[3] = 255;
        }
    image.SetOpaque(true);
}

} // namespace

TEST(MirrorEffect, LevelZeroLeavesThePicture) {
    CBufferedImage image;
    FillPattern(image, 20, 12);
    for (int type : {8100, 8101, 8102, 8103}) {
        Mirror run(type, 0);
        CBufferedImage* out = run.At(image).Image;
        EXPECT_EQ(qc::geomtest::WorstDifference(*out, image), 0) << type;
        EXPECT_TRUE(out->IsOpaque());
    }
    EXPECT_EQ(CMirrorEffect::BandSize(102, 50), 50);
    // (3 - 2) * 100 / 100 = 1, the smallest band; with 2 lines nothing is left to mirror.
    EXPECT_EQ(CMirrorEffect::BandSize(3, 100), 1);
    EXPECT_EQ(CMirrorEffect::BandSize(2, 100), 0);
    EXPECT_EQ(CMirrorEffect::BandSize(100, NAN), 0);
}

TEST(MirrorEffect, BottomHalfReflectsTheUpperHalf) {
    CBufferedImage image;
    FillRows(image, 40, 102);
    // 50 percent of 102 rows is a band of 50 rows, 52 to 101, with the mirror line at row 51.
    Mirror run(8100, 50);
    CBufferedImage* out = run.At(image).Image;
    // Above the band the picture is unchanged; the mirror line keeps its own row.
    for (int y = 0; y <= 51; ++y)
        EXPECT_EQ(Px(*out, 20, y)[0], Px(image, 20, y)[0]) << y;
    // Further down, the rows come from further up: the bottom row shows the top.
    EXPECT_LT(Px(*out, 20, 101)[0], Px(*out, 20, 70)[0]);
    EXPECT_LE(Px(*out, 20, 101)[0], 2);
    const FMTID kSection = {
        0xF14E8EF1, 0x76B3, 0x4605, {0x8D, 0xA6, 0x7A, 0x4B, 0xB6, 0x83, 0xA2, 0x37}};
    CMirrorEffect loaded;
    loaded.SetStartAndDuration(0, 11);
    EXPECT_TRUE(qc::effecttest::LoadWithSection(loaded, kSection, [](CPropertiesWriter& w) {
        w.WriteInt("BegLevel", 10);
        w.WriteInt("EndLevel", 40);
        w.WriteInt("Type", 8103);
    }));
    // Frame 5 of 11 is halfway between the first and the last frame: 10 + 30 * 5 / 10 = 25.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(loaded.FindParameter("Levels"), 5, 11), 25);
    EXPECT_EQ(qc::effects::color::EnumAt(loaded, "Type"), 8103);
}

TEST(MirrorEffect, ShaderAgreesWithTheCpuInsideTheBand) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int type : {8100, 8101, 8102, 8103}) {
        CBufferedImage a, b;
        // Each run gets its own input, so neither can see changes the other makes to it.
        FillRows(a, 60, 50);
        FillRows(b, 60, 50);
        // At 40 percent the band is 19 of 50 rows or 23 of 60 columns.
        Mirror cpu(type, 40, 1), gpu(type, 40, 2);
        CBufferedImage* x = cpu.At(a).Image;
        CBufferedImage* y = gpu.At(b).Image;
        // The device result has to be readable in memory before it can be compared.
        ASSERT_NE(y->GetBits(), nullptr);
        // Away from the line ends, where the CPU shortens its window.
        EXPECT_LE(qc::geomtest::WorstDifference(*x, *y, 11), 2) << type;
    }
}
