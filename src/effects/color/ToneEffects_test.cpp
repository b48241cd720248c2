/*
 * Draws small pictures through the tone effects and compares the resulting bytes, with literal
 * tables for the CPU kernels and with the CPU picture for the shaders. Cases carry a factory
 * rather than an effect, so a run starts from a newly made one; EffectRun takes it with a strength
 * and a processing mode, and On hands back the drawn picture, which is asserted before its bytes
 * are read. The remaining checks read parameters, legacy sections and editor requests without
 * drawing. The colour-twist template list is shared by the whole program, so the test that fills
 * it also empties it.
 */
#include "effects/color/ToneEffects.h"

#include <gtest/gtest.h>

#include <cstring>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <tuple>

#include "base/processingmode/ProcessingMode.h"
#include "effects/base/EffectTestSupport.h"
#include "effects/color/ColorEffectTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/AppOpenGLTestDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"

using namespace qc::objtest;

using namespace qc::colortest;

TEST(ToneEffects, CpuResultsFollowTheirCurves) {
    // Pixels are given as blue, green, red, the byte order of the image, so index 0 of a triple is
    // compared with byte 0. Alpha is not part of a case and is checked separately.
    struct Case {
        const char* what;
        Factory make;
        std::vector<std::array<int, 3>> in, out;
    };
    // Forty pixels keep these pictures clear of the "under ten pixels" case, where auto contrast
    // leaves the picture as it is. A single grey of 100 has no range to stretch and is expected to
    // fall to 0, while pure white has to stay white.
    const std::vector<std::array<int, 3>> flat(40, {100, 100, 100}), white(40, {255, 255, 255});
    // Results saturate at both ends: RLevels 10 and BLevels -5 turn {3, 90, 250} into blue -2,
    // stored as 0, and red 260, stored as 255. Pure red becomes 85 by average (255 / 3), 127 by
    // lightness (255 / 2, rounded down) and 53 by luminance. Colorize weighs the channels 77, 151
    // and 28 out of 256, and a level of 512 doubles the grey: 19230 >> 8 is 75, so red is 150.
    // Twist coefficients are thousandths, so t03 = 255000 adds 255 to blue.
    const Case cases[] = {
        {"auto contrast, one grey", Make<CAutoContrastEffect>(), flat,
         std::vector<std::array<int, 3>>(40, {0, 0, 0})},
        {"auto levels, one grey", Make<CAutoLevelsEffect>(), flat,
         std::vector<std::array<int, 3>>(40, {0, 0, 0})},
        {"auto contrast, white", Make<CAutoContrastEffect>(), white, white},
        {"auto levels, white", Make<CAutoLevelsEffect>(), white, white},
        {"auto contrast, under ten pixels", Make<CAutoContrastEffect>(), Grey({0, 37, 255}),
         Grey({0, 37, 255})},
        {"auto gamma", Make<CAutoGammaEffect>(), Grey({0, 1, 2, 255}), Grey({0, 4, 9, 255})},
        {"gamma recovery", Make<CAutoGammaInvEffect>(), Grey({1, 2, 3}), Grey({0, 0, 1})},
        {"equalize", Make<CEqualizeEffect>(), Grey({0, 100, 128, 180, 181, 250}),
         Grey({0, 78, 128, 254, 255, 255})},
        {"grayscale average",
         Make<CGrayscaleEffect>({{"GrayscaleMode", 0}}),
         {{0, 0, 255}},
         {{85, 85, 85}}},
        {"grayscale lightness",
         Make<CGrayscaleEffect>({{"GrayscaleMode", 1}}),
         {{0, 0, 255}},
         {{127, 127, 127}}},
        {"grayscale luminance", Make<CGrayscaleEffect>(), {{0, 0, 255}}, {{53, 53, 53}}},
        {"bcg zero", Make<CBrightnessContrastGammaEffect>(), Grey({0, 17, 200}),
         Grey({0, 17, 200})},
        {"bcg brightness 255", Make<CBrightnessContrastGammaEffect>({{"BLevels", 255}}),
         Grey({0, 17, 200}), Grey({255, 255, 255})},
        {"bcg brightness -255", Make<CBrightnessContrastGammaEffect>({{"BLevels", -255}}),
         Grey({0, 17, 200}), Grey({0, 0, 0})},
        {"bcg contrast -100", Make<CBrightnessContrastGammaEffect>({{"CLevels", -100}}),
         Grey({0, 17, 200}), Grey({127, 127, 127})},
        {"bcg gamma -100", Make<CBrightnessContrastGammaEffect>({{"GLevels", -100}}),
         Grey({0, 17, 255}), Grey({0, 0, 0})},
        {"rgb identity", Make<CRGBCorrectionEffect>(), {{3, 90, 250}}, {{3, 90, 250}}},
        {"rgb offsets",
         Make<CRGBCorrectionEffect>({{"RLevels", 10}, {"BLevels", -5}}),
         {{3, 90, 250}},
         {{0, 90, 255}}},
        {"colorize grey",
         Make<CColorizeEffect>({{"RLevels", 255}, {"GLevels", 255}, {"BLevels", 255}}),
         {{10, 100, 200}},
         {{(77 * 200 + 151 * 100 + 28 * 10) >> 8, 134, 134}}},
        {"colorize red doubled",
         Make<CColorizeEffect>({{"RLevels", 512}, {"GLevels", 0}, {"BLevels", 0}}),
         {{10, 100, 50}},
         {{0, 0, 2 * ((77 * 50 + 151 * 100 + 28 * 10) >> 8)}}},
        {"twist identity",
         Make<CColorTwistEffect>({{"t00", 1000},
                                  {"t01", 0},
                                  {"t02", 0},
                                  {"t03", 0},
                                  {"t10", 0},
                                  {"t11", 1000},
                                  {"t12", 0},
                                  {"t13", 0},
                                  {"t20", 0},
                                  {"t21", 0},
                                  {"t22", 1000},
                                  {"t23", 0}}),
         {{3, 90, 250}},
         {{3, 90, 250}}},
        {"twist swap",
         Make<CColorTwistEffect>({{"t00", 0},
                                  {"t01", 0},
                                  {"t02", 1000},
                                  {"t03", 0},
                                  {"t10", 0},
                                  {"t11", 1000},
                                  {"t12", 0},
                                  {"t13", 0},
                                  {"t20", 1000},
                                  {"t21", 0},
                                  {"t22", 0},
                                  {"t23", 0}}),
         {{3, 90, 250}},
         {{250, 90, 3}}},
        {"twist constant saturates",
         Make<CColorTwistEffect>({{"t03", 255000}}),
         {{0, 0, 0}},
         {{255, 0, 0}}},
    };
    for (const Case& c : cases) {
        EffectRun run(c.make());
        CBufferedImage image;
        Pixels(image, c.in);
        CBufferedImage* out = run.On(image);
        ASSERT_NE(out, nullptr) << c.what;
        ASSERT_NE(out->GetBits(), nullptr) << c.what;
        // Pixels are addressed from the start of the bits without a stride, so a case has to fit
        // in one row.
        for (std::size_t x = 0; x < c.out.size(); ++x) {
            const std::uint8_t* p = out->GetBits() + x * 4;
            // Equal levels give a neutral grey, so all three channels are held against the first
            // expected value, 30780 >> 8 = 120; the other two numbers of that row are not read.
            if (std::string(c.what) == "colorize grey") {
                const int g = c.out[x][0];
                EXPECT_EQ(p[0], g) << c.what;
                EXPECT_EQ(p[1], g) << c.what;
                EXPECT_EQ(p[2], g) << c.what;
            } else {
                for (int ch = 0; ch < 3; ++ch)
                    EXPECT_EQ(p[ch], std::min(255, c.out[x][ch]))
                        << c.what << " channel " << ch << " at " << x;
            }
            // The picture's alpha of 200 has to come through unchanged, and because it is
            // translucent the result must not be marked opaque either.
            EXPECT_EQ(p[3], 200) << c.what;
        }
        EXPECT_FALSE(out->IsOpaque()) << c.what;
    }
}

// At strength 0 an effect must return the source byte for byte, alpha included. Brightness and RGB
// correction do nothing with their default values, so they get a setting that would visibly change
// the picture at full strength; otherwise the comparison would prove nothing for them.
TEST(ToneEffects, StrengthZeroGivesTheSourceAndQuantizationReachesTheEnds) {
    const Factory all[] = {Make<CAutoLevelsEffect>(),
                           Make<CAutoContrastEffect>(),
                           Make<CAutoGammaEffect>(),
                           Make<CAutoGammaInvEffect>(),
                           Make<CBrightnessContrastGammaEffect>({{"BLevels", 90}}),
                           Make<CRGBCorrectionEffect>({{"RMultiplier", 3000}}),
                           Make<CColorizeEffect>(),
                           Make<CColorTwistEffect>(),
                           Make<CEqualizeEffect>(),
                           Make<CEqualizeHistogramEffect>(),
                           Make<CGrayscaleEffect>(),
                           Make<CColorQuantizationEffect>()};
    for (const Factory& make : all) {
        EffectRun run(make(), 0);
        CBufferedImage image;
        Ramp(image);
        CBufferedImage* out = run.On(image);
        ASSERT_NE(out, nullptr);
        ASSERT_NE(out->GetBits(), nullptr) << run.effect->GetRuntimeClassName();
        // Rows are compared one at a time, 256 pixels of 4 bytes, because the result and the
        // source may have different strides.
        for (int y = 0; y < 2; ++y)
            ASSERT_EQ(0, std::memcmp(out->GetBits() + y * out->Stride(),
                                     image.Pixels() + y * image.Stride(), 256 * 4))
                << run.effect->GetRuntimeClassName();
    }
    // With two levels the only values left are the ends of the range, so a step computed from the
    // wrong divisor would show up as a value between 0 and 255. Alpha is left out of this check.
    EffectRun two(Make<CColorQuantizationEffect>({{"Levels", 2}})());
    CBufferedImage image;
    Ramp(image);
    CBufferedImage* out = two.On(image);
    ASSERT_NE(out, nullptr);
    for (int x = 0; x < 256; ++x)
        for (int ch = 0; ch < 3; ++ch) {
            const int v = out->GetBits()[x * 4 + ch];
            EXPECT_TRUE(v == 0 || v == 255) << x << " " << ch << " " << v;
        }
}

TEST(ToneEffects, IdentityNamesDefaultsAndOlderProjects) {
    CEqualizeHistogramEffect eq;
    // Starting from -1, which is none of the expected modes, makes a read that stores nothing fail
    // the comparison instead of passing by chance.
    std::int32_t mode = -1;
    eq.FindParameter("EffectHWModes")->GetKeyValue(0, &mode);
    EXPECT_EQ(mode, 1); // histogram equalization runs on the CPU unless asked
    EXPECT_EQ(CColorQuantizationEffect().FindParameter("EffectHWModes"), nullptr);
    CColorTwistEffect twist;
    EXPECT_TRUE(twist.IsKindOf("CColorTwistEffect"));
    EXPECT_TRUE(twist.IsKindOf("CAdjustmentsEffect"));
    EXPECT_FALSE(twist.IsKindOf("CColorizeEffect"));
    // The matrix is handed out in units, not in the stored thousandths: a default of -550 in row
    // 1, column 3 reads as -0.55.
    EXPECT_EQ(twist.MatrixAt(0)[1][3], -0.55f);
    ASSERT_NE(GetBuiltInTwistMatrix(1), nullptr);
    EXPECT_EQ(GetBuiltInTwistMatrix(2), nullptr);

    // Identifies the legacy section the values are written under. It has to be the id the class
    // itself looks for, or Load would not find "Desaturate" and the mode would keep its default.
    static const FMTID kGrey = {
        0x78584FB2, 0x4E9A, 0x42E1, {0xB1, 0xA0, 0x46, 0xB5, 0x62, 0xE1, 0xC2, 0xA4}};
    // Both stored values are tried because they map to different modes: 1 becomes lightness (mode
    // 1) and 0 becomes luminance (mode 2). A new effect per pass keeps the first result from
    // leaking into the second.
    for (auto [desaturate, expected] : {std::pair{1, 1}, {0, 2}}) {
        CGrayscaleEffect g;
        EXPECT_TRUE(qc::effecttest::LoadWithSection(
            g, kGrey, [d = desaturate](CPropertiesWriter& w) { w.WriteInt("Desaturate", d); }));
        std::int32_t v = -1;
        g.FindParameter("GrayscaleMode")->GetKeyValue(0, &v);
        EXPECT_EQ(v, expected);
    }
    CGrayscaleEffect g;
    PropertyValue value = std::int32_t(1);
    // The old name is also accepted as a property. SetProperty takes the value by reference and
    // empties it, so the caller sees a monostate afterwards.
    g.SetProperty("Desaturate", value);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(value));

    static const FMTID kRgb = {
        0xAB55A97F, 0xE42F, 0x4E58, {0xAB, 0xEE, 0x77, 0x1F, 0x98, 0xA1, 0xF2, 0x38}};
    CRGBCorrectionEffect rgb;
    rgb.SetStartAndDuration(0, 11);
    EXPECT_TRUE(qc::effecttest::LoadWithSection(rgb, kRgb, [](CPropertiesWriter& w) {
        w.WriteInt("RBegLevel", -100);
        w.WriteInt("REndLevel", 100);
    }));
    // A begin and an end level become one animated parameter. Eleven frames have 10 steps between
    // them, so frame 5 gives -100 + 200 * 5 / 10 = 0 and the last frame, 10, reaches 100 exactly.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(rgb.FindParameter("RLevels"), 5, 11), 0);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(rgb.FindParameter("RLevels"), 10, 11), 100);
    // Level offsets alone need neither multipliers nor a curve table, so the shader stays in its
    // plain mode.
    EXPECT_EQ(rgb.ShaderMode(), 0);
    // Named values of the brightness effect; unknown names are cleared and ignored.
    CBrightnessContrastGammaEffect bcg;
    // The values are named variables because SetProperty needs an lvalue it can clear.
    PropertyValue b = std::int32_t(40), x = std::int32_t(3);
    bcg.SetProperty("EffectBrightness", b);
    bcg.SetProperty("NoSuchName", x);
    std::int32_t level = 0;
    bcg.FindParameter("BLevels")->GetKeyValue(0, &level);
    EXPECT_EQ(level, 40);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(x));
}

// Destruction runs in reverse order of declaration, so the device scope and the GPU access end
// before the device itself goes away. Keep the device declared first.
TEST(ToneEffects, ShadersAgreeWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // The tolerance is the difference allowed per byte, since shader and CPU arithmetic round
    // differently. Colour quantization has no case because it has no shader.
    struct Case {
        Factory make;
        int tolerance;
    } cases[] = {
        {Make<CAutoLevelsEffect>(), 2},
        {Make<CAutoContrastEffect>(), 2},
        {Make<CAutoGammaEffect>(), 2},
        {Make<CAutoGammaInvEffect>(), 2},
        {Make<CBrightnessContrastGammaEffect>({{"BLevels", 30}, {"CLevels", 20}, {"GLevels", -10}}),
         2},
        {Make<CRGBCorrectionEffect>({{"RMultiplier", 1500}, {"GLevels", -20}}), 2},
        {Make<CColorizeEffect>({{"RLevels", 200}, {"GLevels", 50}, {"BLevels", 90}}), 2},
        {Make<CColorizeEffect>(
             {{"ColorizeMode", 1}, {"RLevels", 128}, {"GLevels", 128}, {"BLevels", 128}}),
         2},
        {Make<CColorTwistEffect>(), 2},
        {Make<CEqualizeEffect>(), 2},
        {Make<CEqualizeHistogramEffect>(), 2},
        {Make<CEqualizeHistogramEffect>({{"Levels", 120}}), 2},
        {Make<CGrayscaleEffect>(), 2},
        {Make<CGrayscaleEffect>({{"GrayscaleMode", 0}}), 2},
    };
    for (const Case& c : cases) {
        // The last argument is the processing mode: 1 draws on the CPU, 2 on the GPU. Each side
        // gets its own effect and its own image, so neither run can see what the other left
        // behind.
        EffectRun cpu(c.make(), 100, 1), gpu(c.make(), 100, 2);
        CBufferedImage a, b;
        Ramp(a);
        Ramp(b);
        CBufferedImage* x = cpu.On(a);
        CBufferedImage* y = gpu.On(b);
        const char* name = cpu.effect->GetRuntimeClassName();
        ASSERT_NE(x, nullptr) << name;
        ASSERT_NE(y, nullptr) << name;
        // A texture id of 0 or more shows that the picture really was drawn by the device. Without
        // this check an effect that quietly fell back to the CPU would agree with itself and pass.
        EXPECT_GE(y->TextureId(), 0) << name;
        ASSERT_NE(y->GetBits(), nullptr) << name;
        // Counts the bytes beyond the tolerance among the 2048 compared (2 rows of 256 pixels, 4
        // bytes each). Up to two are accepted, and the largest difference is kept for the failure
        // message.
        int worst = 0, over = 0;
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < 256 * 4; ++i) {
                const int d = std::abs(int(x->GetBits()[row * x->Stride() + i]) -
                                       int(y->GetBits()[row * y->Stride() + i]));
                worst = std::max(worst, d);
                over += d > c.tolerance;
            }
        EXPECT_LE(over, 2) << name << " worst " << worst;
        // A job the device cannot run (a program that does not compile, a lost context) gives
        // the CPU picture of the same frame.
        EffectRun failing(c.make(), 100, 2);
        CBufferedImage f;
        Ramp(f);
        // Arms exactly one failure. The device counts it down when a job is asked for, so 0 after
        // the draw means the job was attempted and failed, and 1 means no job was requested.
        device.device->TestHooks().failedJobs = 1;
        CBufferedImage* z = failing.On(f);
        ASSERT_NE(z, nullptr) << name;
        const bool ran = device.device->TestHooks().failedJobs.load() == 0;
        // Cleared in either case, so an unused failure cannot hit the first job of the next
        // effect.
        device.device->TestHooks().failedJobs = 0;
        if (!ran)
            continue; // CPU-only effect (no job was asked for)
        ASSERT_NE(z->GetBits(), nullptr) << name;
        // No tolerance here: the fallback runs the same CPU kernel as the first run, so the bytes
        // have to be identical.
        for (int row = 0; row < 2; ++row)
            ASSERT_EQ(std::memcmp(z->GetBits() + row * z->Stride(),
                                  x->GetBits() + row * x->Stride(), 256 * 4),
                      0)
                << name << " after a failed job";
    }
}

// The curve table reaches the shader as a uniform array, or as a data texture on a device that
// reports fewer than 1024 fragment uniform components; both draw the same picture as the CPU.
TEST(ToneEffects, RgbCurveTableAsUniformsOrDataTexture) {
    // Builds the same effect for all three runs, with a multiplier, an offset and two curves at
    // once, so the mode with the curve table has to apply the other settings as well. Curve 0 is
    // the master and 2 is green; the master is needed for the green curve to count.
    auto withCurves = [] {
        auto* e = new CRGBCorrectionEffect();
        Set(*e, "RMultiplier", 1200);
        Set(*e, "BLevels", -15);
        auto master = CBaseCurve::CreateCurveParameter(0, 0);
        SetStartEndValuesRaw(master.get(), 20, 230);
        auto green = CBaseCurve::CreateCurveParameter(2, 0);
        SetStartEndValuesRaw(green.get(), 0, 128);
        e->Curves().SetCurve(0, std::move(master));
        e->Curves().SetCurve(2, std::move(green));
        return e;
    };
    CBufferedImage source;
    Ramp(source);
    auto copy = [&](CBufferedImage& to) {
        Ramp(to);
        return &to;
    };
    // Slot 0 holds the CPU picture, 1 the uniform array and 2 the data texture.
    std::vector<std::uint8_t> pictures[3];
    // Copies the rows without their padding, so pictures with different strides compare equal. A
    // failed ASSERT leaves only this lambda, not the test; the size comparison further down stops
    // the test before bytes are paired when a picture is missing.
    auto keep = [&](std::vector<std::uint8_t>& into, CBufferedImage* out) {
        ASSERT_NE(out, nullptr);
        ASSERT_NE(out->GetBits(), nullptr);
        for (int row = 0; row < 2; ++row)
            into.insert(into.end(), out->GetBits() + row * out->Stride(),
                        out->GetBits() + row * out->Stride() + 256 * 4);
    };
    {
        EffectRun cpu(withCurves(), 100, 1);
        EXPECT_EQ(static_cast<CRGBCorrectionEffect*>(cpu.effect)->ShaderMode(), 2);
        CBufferedImage a;
        keep(pictures[0], cpu.On(*copy(a)));
    }
    qc::effecttest::GpuEffectsScope gpuAccess;
    // 1023 is one below the 1024 components the uniform array needs, so the second pass is the one
    // that takes the data texture.
    for (int limit : {-1, 1023}) {
        QC_START_GL_DEVICE(device); // a device of its own: programs are cached by id
        // The limit has to be in place before the first draw, because the program is then built
        // for it and kept. Both passes use program 1011, so on a shared device the second would
        // reuse the first one's program.
        device.device->TestHooks().maxFragmentUniformComponents = limit;
        qc::opengl::test::RunningDeviceScope scope(device.device.get());
        EffectRun gpu(withCurves(), 100, 2);
        CBufferedImage b;
        keep(pictures[limit < 0 ? 1 : 2], gpu.On(*copy(b)));
        EXPECT_GE(b.TextureId(), -1);
        EXPECT_EQ(device.device->TestHooks().lastProgramId.load(), 1011);
    }
    ASSERT_EQ(pictures[1].size(), pictures[0].size());
    // The two GPU routes must match exactly, as they read the same table and do the same
    // arithmetic; the CPU picture may differ from them by 1.
    EXPECT_EQ(pictures[1], pictures[2]) << "uniform array and data texture differ";
    int over = 0;
    for (std::size_t i = 0; i < pictures[0].size(); ++i)
        over += std::abs(int(pictures[0][i]) - int(pictures[1][i])) > 1;
    EXPECT_EQ(over, 0);
    // Pixel 0 (blue 0, green 255): blue 0 - 15 + (20 - 0); green 255 + (230 - 255) + (128 - 255).
    EXPECT_EQ(pictures[0][0], 5);
    // Offset and curves are added up before the result is clamped. If blue were cut to 0 after the
    // offset of -15, the master's +20 would give 20 instead of 5.
    EXPECT_EQ(pictures[0][1], 103);
}

// A curve set without its master curve is no curve set; stored levels beyond their ranges are
// clamped before the kernels.
TEST(ToneEffects, CurvesWithoutMasterAreIgnoredAndLevelsClamp) {
    struct Case {
        const char* what;
        std::function<CAdjustmentsEffect*()> make;
        std::vector<std::array<int, 3>> in, out;
    };
    const Case cases[] = {
        {"red curve alone",
         [] {
             // A falling red curve from 200 to 0 would change red 250 clearly if it were applied,
             // so the unchanged pixel shows it is ignored.
             auto* e = new CRGBCorrectionEffect();
             auto red = CBaseCurve::CreateCurveParameter(1, 0);
             SetStartEndValuesRaw(red.get(), 200, 0);
             e->Curves().SetCurve(1, std::move(red));
             return e;
         },
         {{3, 90, 250}},
         {{3, 90, 250}}},
        {"brightness 1000",
         [] {
             auto* e = new CBrightnessContrastGammaEffect();
             // Start and end get the same value, so the level holds at whichever frame is drawn.
             // 1000 has to act like the brightness of 255 in the first table, where every grey
             // turns white.
             SetStartEndValuesRaw(e->FindParameter("BLevels"), 1000, 1000);
             return e;
         },
         Grey({0, 17}), Grey({255, 255})},
        {"colorize levels -50",
         [] {
             auto* e = new CColorizeEffect();
             // Negative levels count as 0, which leaves black whatever the grey of the pixel is.
             for (const char* k : {"RLevels", "GLevels", "BLevels"})
                 SetStartEndValuesRaw(e->FindParameter(k), -50, -50);
             return e;
         },
         {{10, 100, 200}},
         {{0, 0, 0}}},
        {"twist beyond the ends",
         [] {
             // Both changed coefficients belong to the blue row, whose sum of -68 is stored as 0.
             // Green 75 and red 255 show that the other two rows are unaffected.
             auto* e = new CColorTwistEffect();
             SetStartEndValuesRaw(e->FindParameter("t03"), -900000, -900000);
             SetStartEndValuesRaw(e->FindParameter("t00"), 900000, 900000);
             return e;
         },
         {{1, 90, 250}},
         {{0, 75, 255}}}, // blue 255 - 18 - 50 - 255; green and red by the default rows
    };
    for (const Case& c : cases) {
        EffectRun run(c.make());
        CBufferedImage image;
        Pixels(image, c.in);
        CBufferedImage* out = run.On(image);
        ASSERT_NE(out, nullptr) << c.what;
        ASSERT_NE(out->GetBits(), nullptr) << c.what;
        for (std::size_t x = 0; x < c.out.size(); ++x)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(out->GetBits()[x * 4 + ch], c.out[x][ch])
                    << c.what << " channel " << ch << " at " << x;
    }
    CRGBCorrectionEffect rgb;
    rgb.Curves().SetCurve(2, CBaseCurve::CreateCurveParameter(2, 0));
    EXPECT_EQ(rgb.ShaderMode(), 0);
}

// The template list is a one-shot picker; the settings button asks the editor for its dialog.
TEST(ToneEffects, TwistTemplatesAndSettingsRequest) {
    // Filled before the effect is made, because the constructor builds the picker's items from
    // this list: "Custom" and "Warm" make the two items expected below.
    ColorTwistTemplates() = {{"Warm", {1100, 0, 0, 10, 0, 1000, 0, 0, 0, 0, 900, -10}}};
    CColorTwistEffect twist;
    auto* picker = dynamic_cast<CParameterEnum*>(twist.FindParameter("ColorTwistTemplate"));
    ASSERT_NE(picker, nullptr);
    ASSERT_EQ(picker->GetItemCount(), 2);
    EXPECT_EQ(picker->GetItemCaption(1), "Warm");
    // The order matters: the untouched default of 1.4 can only be seen before template 1
    // overwrites it with 1100 thousandths, 1.1. In both cases the picker has to return to item 0.
    for (std::int32_t v : {2, 1}) { // 2 is beyond the list: nothing applied
        picker->SetKeyValue(0, v);
        picker->SetChangedFlag(true);
        twist.OnPropertyChanged(picker);
        picker->SetChangedFlag(false);
        std::int32_t shown = -1;
        picker->GetKeyValue(0, &shown);
        EXPECT_EQ(shown, 0);
        EXPECT_EQ(twist.MatrixAt(0)[0][0], v == 1 ? 1.1f : 1.4f) << v;
    }
    // The last of the twelve values lands in row 2, column 3 (-10 becomes -0.01), which shows that
    // the whole template was copied row by row.
    EXPECT_EQ(twist.MatrixAt(0)[2][3], -0.01f);
    CBaseParameter* button = twist.FindParameter("SetParameters");
    ASSERT_NE(button, nullptr);
    button->SetChangedFlag(true);
    twist.OnPropertyChanged(button); // no editor: nothing happens
    std::vector<std::tuple<unsigned, CBaseObject*, int>> posted;
    twist.SetEditorPost([&](unsigned m, CBaseObject* e, int f) { posted.emplace_back(m, e, f); });
    twist.OnPropertyChanged(button);
    // Exactly one message also proves that the press made before an editor was connected was
    // dropped and not kept for later.
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], std::make_tuple(1208u, static_cast<CBaseObject*>(&twist), 64));
    // Leaves the shared list empty, so effects made by later tests offer only "Custom" again.
    ColorTwistTemplates().clear();
}
