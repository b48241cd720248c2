/*
 * Draws a colour ramp through the tint effect and compares each channel byte with a separate
 * arithmetic model, then checks names, property handling and old-format levels, and last compares
 * GL output with CPU output. TintRun attaches an effect to a test container with fixed level,
 * strength and processing mode, and its At method sends one image through ApplyFilter. Model
 * repeats the truncations of the CPU path, so a changed rounding there fails the exact comparison.
 * The GL test needs a running device and allows one step of difference.
 */
#include "effects/color/TintEffect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/processingmode/ProcessingMode.h"
#include "effects/base/EffectTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/AppOpenGLTestDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"

using namespace qc::objtest;

namespace {

struct TintRun {
    CTestContainer container;
    CTintEffect* effect = new CTintEffect();
    TintRun(int level, int strength, int mode = 1) {
        qc::effecttest::AttachShown(container, effect);
        // Start and end get the same number, so level and strength hold still over time and the
        // expected pixels do not depend on the time set in At.
        qc::effects::SetStartEndValues(effect->FindParameter("Levels"), level, level);
        qc::effects::SetStartEndValues(effect->StrengthParameter(), strength, strength);
        dynamic_cast<CParameterEnum*>(effect->FindParameter("EffectHWModes"))->SetKeyValue(0, mode);
    }
    CBufferedImage* At(CBufferedImage& image) {
        container.CurrentTime = 10;
        // The extent is passed in pixels times 4096: a width of 256 goes in as 1048576.
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, 0});
        return effect->GetPreparedPicture().Image;
    }
};

void Ramp(CBufferedImage& image) {
    qc::effecttest::FillRamp(image);
}

// The three tables: gained = clamp(trunc(i · gain)), mixed (i·(65536 − a) + a·gained) >> 16.
std::uint8_t Model(int channel, int i, double level, int strength) {
    const double t = level / 10000;
    // The order follows the bytes of a pixel, so the channel index serves both here and in s[ch].
    const double gain[3] = {1 + 0.109375 * t, 1 - 0.0546875 * t, 1 + 0.140625 * t}; // B, G, R
    const int gained = std::clamp(int(std::trunc(i * gain[channel])), 0, 255);
    const int a = int(strength / 100.0 * 65536 + 0.5);
    // For red input 200 at level -7000 and strength 40, the gain 0.9015625 gives 180.3 and
    // truncates to 180, a is 26214, and the mix comes out as 192.
    return std::uint8_t((std::int64_t(i) * (65536 - a) + std::int64_t(a) * gained) >> 16);
}

} // namespace

TEST(TintEffect, ChannelsFollowTheTablesAlphaKept) {
    struct Case {
        // Covers both ends, a level between them, two cases that must leave the picture alone
        // (level 0, strength 0), a partial mix, and 25000, which must act like 10000.
        int level, strength;
    } cases[] = {{10000, 100}, {-10000, 100}, {2500, 100}, {0, 100},
                 {10000, 0},   {-7000, 40},   {25000, 100}};
    for (const Case& c : cases) {
        TintRun run(c.level, c.strength);
        CBufferedImage image;
        Ramp(image);
        CBufferedImage* out = run.At(image);
        ASSERT_NE(out, nullptr);
        const double level = std::clamp(double(c.level), -10000.0, 10000.0);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 256; ++x) {
                const std::uint8_t* s = image.Pixels() + y * image.Stride() + x * 4;
                const std::uint8_t* t = out->Pixels() + y * out->Stride() + x * 4;
                for (int ch = 0; ch < 3; ++ch)
                    ASSERT_EQ(t[ch], Model(ch, s[ch], level, c.strength))
                        << c.level << "/" << c.strength << " channel " << ch << " at " << x;
                ASSERT_EQ(t[3], s[3]);
            }
    }
}

TEST(TintEffect, NamesValuesAndLegacyLevels) {
    CTintEffect e;
    // Eleven frames put the last one at index 10, so frame 5 is the exact midpoint of a ramp: 0 to
    // 5000 gives 2500.
    e.SetStartAndDuration(0, 11);
    EXPECT_TRUE(e.IsKindOf("CTintEffect"));
    EXPECT_TRUE(e.IsKindOf("CAdjustmentsEffect"));
    EXPECT_FALSE(e.IsKindOf("CMakeOpaque"));
    EXPECT_EQ(e.GetClassId(), CTintEffect::kClass.id);
    EXPECT_EQ(e.GetType(), "Tint"); // its kind's name, registered or not
    EXPECT_TRUE(e.GetHiddenRows().extend);
    PropertyValue v = std::int32_t(300);
    e.SetProperty("Levels", v);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    EXPECT_DOUBLE_EQ(e.LevelAt(5), 300);

    CTintEffect loaded;
    loaded.SetStartAndDuration(0, 11);
    static const FMTID kSection = {
        0x94B096EE, 0x09B1, 0x456E, {0xAF, 0x4F, 0x71, 0xBF, 0x21, 0xF0, 0x2C, 0xAE}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(loaded, kSection, [](CPropertiesWriter& w) {
        w.WriteInt("BegLevel", 0);
        w.WriteInt("EndLevel", 5000);
    }));
    EXPECT_DOUBLE_EQ(loaded.LevelAt(0), 0);
    EXPECT_DOUBLE_EQ(loaded.LevelAt(5), 2500);
    EXPECT_DOUBLE_EQ(loaded.LevelAt(10), 5000);
    // Stored values beyond the range clamp.
    qc::effects::SetStartEndValues(loaded.FindParameter("Levels"), 40000, -40000);
    EXPECT_DOUBLE_EQ(loaded.LevelAt(0), 10000);
    EXPECT_DOUBLE_EQ(loaded.LevelAt(10), -10000);
}

TEST(TintEffect, ShaderAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // At full strength; a partial strength truncates twice on the CPU (the gain, then the mix)
    // and may differ by 2.
    for (int level : {-10000, 2500, 10000}) {
        TintRun cpu(level, 100, 1), gpu(level, 100, 2);
        CBufferedImage a, b;
        Ramp(a);
        Ramp(b);
        CBufferedImage* x = cpu.At(a);
        CBufferedImage* y = gpu.At(b);
        // A texture id shows that the second run really went through GL; without this check the
        // test could compare the CPU with itself.
        EXPECT_GE(y->TextureId(), 0);
        ASSERT_NE(y->GetBits(), nullptr);
        int worst = 0;
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 256 * 4; ++i)
                worst = std::max(worst, std::abs(int(x->GetBits()[row * x->Stride() + i]) -
                                                 int(y->GetBits()[row * y->Stride() + i])));
        EXPECT_LE(worst, 1) << level;
    }
}
