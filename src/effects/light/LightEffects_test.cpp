// The GPU-only light effects: what they hand to the device (the pass spy) and what the device
// draws with it on the software renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "LogCapture.h"
#include "effects/light/BokehGlareEffect.h"
#include "effects/light/GodRaysEffect.h"
#include "effects/light/LightRegistration.h"
#include "effects/light/LightTestSupport.h"
#include "effects/light/MainLightEffect.h"
#include "effects/light/RaindropsEffect.h"
#include "pixel/kernels/TickClock.h"

using qc::effects::light::PassSpy;
using qc::lighttest::Drawn;
using qc::lighttest::FillGradient;
using qc::lighttest::Px;

namespace {

// TestClock takes no arguments, so its value has to live here. It carries over from one test to
// the next, which is why a test that depends on it sets it first.
std::uint32_t g_clock = 1000;
std::uint32_t TestClock() {
    return g_clock;
}

// No GPU scope is opened here, so the effect has no device to draw on. Comparing addresses shows
// that the very same picture comes back, not an equal copy.
template <class Effect> void PassesThroughWithoutDevice() {
    // Opened before the effect is built, so that messages from its construction count as well.
    qc::test::LogCapture log;
    Drawn<Effect> run;
    CBufferedImage image;
    FillGradient(image, 32, 24);
    PassSpy spy;
    const PreparedPicture out = run.At(image);
    EXPECT_EQ(out.Image, &image) << Effect::kClassName;
    EXPECT_TRUE(ImageIsEmpty(run.effect->GetBufferedImage())) << Effect::kClassName;
    EXPECT_TRUE(spy.passes.empty()) << Effect::kClassName;
    EXPECT_TRUE(log.Entries().empty()) << Effect::kClassName;
}

} // namespace

TEST(LightEffects, WithoutADeviceTheFramePassesUnchangedAndNothingIsLogged) {
    PassesThroughWithoutDevice<CGLGodraysEffect>();
    PassesThroughWithoutDevice<CGLFlareEffect>();
    PassesThroughWithoutDevice<CGLFlareRadialEffect>();
    PassesThroughWithoutDevice<CGLWaterDropEffect>();
}

TEST(LightEffects, ClassesAnswerTheirNamesAndIds) {
    // The table holds raw pointers made with new, and the loop releases each one at its end. The
    // checks in between are EXPECT, so a failing one does not jump past the Release.
    struct Case {
        CBaseObject* object;
        const char* name;
        int id;
    };
    const Case cases[] = {{new CGLGodraysEffect, "CGGodraysEffect", 1703},
                          {new CGLFlareEffect, "CGLFlareEffect", 1700},
                          {new CGLFlareRadialEffect, "CGLFlareRadialEffect", 1701},
                          {new CGLWaterDropEffect, "CGLWaterDropEffect", 1702}};
    for (const Case& c : cases) {
        // IsKindOf answers to a text that need not match the C++ class name: CGLGodraysEffect
        // answers to "CGGodraysEffect".
        EXPECT_TRUE(c.object->IsKindOf(c.name));
        EXPECT_TRUE(c.object->IsKindOf("CAdjustmentsEffect"));
        EXPECT_TRUE(c.object->IsKindOf("CBaseVisualEffect"));
        EXPECT_EQ(c.object->GetClassId(), c.id);
        c.object->Release();
    }
    CGLFlareEffect light;
    EXPECT_EQ(light.GetKindFlags() & 0x10000000u, 0x10000000u);
    EXPECT_NE(light.GetKindFlags() & 0x40000000u, 0u) << "presets";
    // 1 + 1 bool before the light's own table, then 52 flare parameters.
    EXPECT_NE(light.FindParameter("GLFlare_Size_3b"), nullptr);
    EXPECT_NE(light.FindParameter("GLFlareSettings_0r"), nullptr);
}

// ---- god rays -----------------------------------------------------------------------------------

TEST(GodRays, StepsCentreAndWindowsReachTheProgram) {
    // The device is declared before the scope that uses it. Locals go in reverse order, so the
    // scope closes while the device still exists.
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 40, 30);
    struct Case {
        int strength, mode, steps;
    };
    // Steps do not grow in proportion to strength: 500 already gives 51, while 2000 gives 100.
    // Strength 0 still takes one step, and mode 1 doubles the 100 steps at 2000 to 200.
    for (const Case c : {Case{0, 0, 1}, Case{2000, 0, 100}, Case{2000, 1, 200}, Case{500, 0, 51}}) {
        // A new effect and a new spy for each case: settings do not leak into the next one, and
        // the pass count covers this draw alone.
        Drawn<CGLGodraysEffect> run;
        run.Set("GLGodray_BeamsStrength", c.strength);
        run.Set("GLGodray_SmoothMode", c.mode);
        PassSpy spy;
        const PreparedPicture out = run.At(image);
        ASSERT_EQ(spy.passes.size(), 1u);
        EXPECT_EQ(spy.Int("iSteps"), c.steps) << c.strength << " " << c.mode;
        EXPECT_EQ(spy.Last().programId, c.mode ? 1078 : 1077);
        EXPECT_NE(out.Image, &image) << "the rays' own picture";
    }
    // The default centre (80 %, 20 %) is 20 % below the top edge.
    Drawn<CGLGodraysEffect> run;
    PassSpy spy;
    run.At(image);
    EXPECT_FLOAT_EQ(spy.Vector("v3PosStr").x, 0.8f);
    // The program counts y from the bottom edge: 20 % below the top becomes 1 - 0.2 = 0.8. Without
    // the flip this would read 0.2.
    EXPECT_FLOAT_EQ(spy.Vector("v3PosStr").y, 0.8f);
    // Bound without a tracking point: the middle for this frame, the type kept.
    run.Set("GLGodray_Polar", 10);
    run.Set("GodR_BindTo", 77);
    // The later draws use other frame numbers, so these checks do not depend on whether an
    // unchanged frame is drawn again.
    run.At(image, 11);
    EXPECT_FLOAT_EQ(spy.Vector("v3PosStr").x, 0.5f);
    EXPECT_FLOAT_EQ(spy.Vector("v3PosStr").y, 0.5f);
    EXPECT_EQ(qc::lighttest::SwitchOf(*run.effect, "GLGodray_Polar"), 10);
    // A chromatic shift beyond 100 % extrapolates: the mix factor leaves 0..1.
    run.Set("GLGodray_Chromatic", -2000);
    run.At(image, 12);
    // The stored shift is divided by 1000 and not clamped: -2000 arrives as -2.0.
    EXPECT_FLOAT_EQ(spy.Vector("v3MulA").x, -2.0f);
}

// ChannelWindows is a static calculation, so this test needs no device.
TEST(GodRays, ChannelWindowsFollowTheOrder) {
    // N = 10: A = 2, B = 5, C = 11.
    const auto rgb = CGLGodraysEffect::ChannelWindows(10, 0);
    // The end is exclusive and each window starts where the one before it ends: 0-2, 2-5 and 5-11
    // hold 2 + 3 + 6 = 11 windows, which is N + 1.
    EXPECT_EQ(rgb.start[0], 0);
    EXPECT_EQ(rgb.end[0], 2);
    EXPECT_EQ(rgb.start[1], 2);
    EXPECT_EQ(rgb.end[1], 5);
    EXPECT_EQ(rgb.start[2], 5);
    EXPECT_EQ(rgb.end[2], 11);
    const auto r = CGLGodraysEffect::ChannelWindows(10, 12);
    EXPECT_EQ(r.start[0], 0);
    EXPECT_EQ(r.end[0], 11) << "red collects all N + 1 windows";
    // A start and end of -1 mark a channel that this order leaves out.
    for (int c : {1, 2}) {
        EXPECT_EQ(r.start[c], -1);
        EXPECT_EQ(r.end[c], -1);
    }
    // The smallest useful N with red left out: green ends at 1 and blue at 2, which is again N +
    // 1.
    const auto gb = CGLGodraysEffect::ChannelWindows(1, 9);
    EXPECT_EQ(gb.start[0], -1);
    EXPECT_EQ(gb.end[1], 1) << "A at least 1";
    EXPECT_EQ(gb.end[2], 2);
}

TEST(GodRays, ChromaticShiftSplitsTheChannelsOnlyWhenNotZero) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage a, b, c;
    FillGradient(a, 40, 30);
    FillGradient(b, 40, 30);
    FillGradient(c, 40, 30);
    // Each call gets its own source with the same gradient, so differences in the bytes can come
    // only from the order and the shift. The bytes are copied out while the effect that made the
    // picture is still alive.
    auto draw = [](CBufferedImage& image, int order, int shift) {
        Drawn<CGLGodraysEffect> run;
        run.Set("GLGodray_ChromaticMode", order);
        run.Set("GLGodray_Chromatic", shift);
        return qc::lighttest::Bytes(*run.At(image).Image);
    };
    const auto plain = draw(a, 0, 0), redOnly0 = draw(b, 12, 0), redOnly = draw(c, 12, 1000);
    EXPECT_EQ(plain, redOnly0) << "shift 0: the windows have no effect";
    EXPECT_NE(plain, redOnly);
}

TEST(GodRays, ExtendedOutputCoversTheProjectFrameWithTheSourceInPlace) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    Drawn<CGLGodraysEffect> run;
    run.effect->SetZoom(0.1); // the test project's 1920 × 1080 frame at 192 × 108
    run.Set("ExpendBounderies", 1);
    // Strength 0 means a single step, so the source should come through almost unchanged and can
    // be compared pixel by pixel.
    run.Set("GLGodray_BeamsStrength", 0);
    CBufferedImage image;
    FillGradient(image, 40, 30);
    // Frame 10, with the source placed at (50, 20): it covers x 50 to 89 and y 20 to 49 of the
    // large picture.
    const PreparedPicture out = run.At(image, 10, 50, 20);
    EXPECT_EQ(out.X, 0);
    EXPECT_EQ(out.Y, 0);
    // The prepared picture's size is in fixed point with 4096 units to a pixel, so 192 pixels are
    // 786432.
    EXPECT_EQ(out.Width, 192 * 4096);
    EXPECT_EQ(out.Height, 108 * 4096);
    ASSERT_NE(out.Image, &image);
    // The width must be certain before px below is used, since its index is built on rows of 192
    // pixels.
    ASSERT_EQ(out.Image->Width(), 192);
    const auto bytes = qc::lighttest::Bytes(*out.Image);
    ASSERT_FALSE(bytes.empty());
    // Rows are packed at four bytes a pixel: (50, 20) starts at byte (20 * 192 + 50) * 4 = 15560.
    auto px = [&](int x, int y) { return &bytes[(std::size_t(y) * 192 + x) * 4]; };
    EXPECT_EQ(px(10, 10)[3], 0) << "outside the object";
    // Two opposite corners and the middle of the source are enough to catch a shift, a flip or a
    // scaling. The tolerance of 2 leaves room for rounding on the device.
    for (auto [x, y] : {std::pair{0, 0}, std::pair{39, 29}, std::pair{20, 15}})
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(px(50 + x, 20 + y)[c], Px(image, x, y)[c], 2) << x << "," << y;
    // The area around the source is transparent, so the result must not be marked opaque even if
    // the source was.
    EXPECT_FALSE(out.Image->IsOpaque());
}

TEST(GodRays, KeyedStrengthGivesOneStepAtTheStartAndAHundredAtTheEnd) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    // A length of 101 makes frame 100 the last one, where the key pair has reached its end value
    // of 2000 in full. At frame 0 the strength is 0, which gives the single step.
    Drawn<CGLGodraysEffect> run(101);
    run.Keys("GLGodray_BeamsStrength", 0, 2000);
    CBufferedImage image;
    FillGradient(image, 16, 12);
    PassSpy spy;
    run.At(image, 0);
    EXPECT_EQ(spy.Int("iSteps"), 1);
    run.At(image, 100);
    EXPECT_EQ(spy.Int("iSteps"), 100);
}

// ---- main light ---------------------------------------------------------------------------------

TEST(MainLight, SwitchesZeroTheirVectors) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 40, 30);
    Drawn<CGLFlareEffect> run;
    PassSpy spy;
    run.At(image);
    // The first draw proves that these vectors are above zero by default. Without it the zero
    // checks further down would say nothing about the switches.
    EXPECT_GT(spy.Vector("v3Size").y, 0);
    EXPECT_GT(spy.Vector("v3Red1").x, 0);
    EXPECT_NEAR(spy.Vector("v3Color").x, 255 / 182.0, 0.01) << "red 255 divided by 182";
    EXPECT_EQ(spy.Vector("v3Transparency").y, 0) << "source alpha kept";
    run.Set("GLFlare_EnableLight", 0);
    run.Set("GLFlare_Enabled_1", 0);
    run.At(image, 11);
    // Flare parameters count from 0 and the program's vectors from 1, so GLFlare_Enabled_1 clears
    // v3Red2, v3Green2 and v3Blue2. The other two vectors belong to the light's own switch.
    for (const char* name : {"v3DensityAndStrength", "v3Size", "v3Red2", "v3Green2", "v3Blue2"}) {
        const auto v = spy.Vector(name);
        EXPECT_EQ(v.x, 0) << name;
        EXPECT_EQ(v.y, 0) << name;
        EXPECT_EQ(v.z, 0) << name;
    }
    EXPECT_GT(spy.Vector("v3Red1").x, 0) << "the other ghosts stay";
    // The common switch overrides the single ones: ghosts 1 and 4 go dark although their own
    // switches were not touched.
    run.Set("GLFlare_EnableAllFlares", 0);
    run.At(image, 12);
    EXPECT_EQ(spy.Vector("v3Red1").x, 0);
    EXPECT_EQ(spy.Vector("v3Blue4").z, 0);
}

TEST(MainLight, ACopyDrawsWithItsOwnFlareRows) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 40, 30);
    CBaseObject* clone = nullptr;
    {
        // The source lives only in this block and is gone before the copy draws, so the copy has
        // to hold its own rows.
        CGLFlareEffect source;
        qc::effects::SetStartEndValues(source.FindParameter("GLFlare_Strength_2g"), 5000, 5000);
        qc::effects::light::SetFirstKey(source.FindParameter("GLFlare_Enabled_3"), 0);
        clone = source.Clone(0);
        // Changed after cloning on purpose: if the rows were shared, the copy would show 100 *
        // 0.0001 = 0.01 instead of 0.5.
        qc::effects::SetStartEndValues(source.FindParameter("GLFlare_Strength_2g"), 100, 100);
    }
    Drawn<CGLFlareEffect> copy(static_cast<CGLFlareEffect*>(clone));
    copy.Set("GLFlare_Strength_0b", 300);
    PassSpy spy;
    copy.At(image);
    // The scale differs between these two strengths: 2g is multiplied by 0.0001 and gives 0.5,
    // while 0b is multiplied by 0.01 and gives 3. The row number again goes up by one on the way
    // to the vector's name.
    EXPECT_FLOAT_EQ(spy.Vector("v3Green3").x, 5000 * 0.0001f) << "the copied power";
    EXPECT_FLOAT_EQ(spy.Vector("v3Blue1").x, 300 * 0.01f) << "the copy's own edit";
    EXPECT_EQ(spy.Vector("v3Red4").x, 0) << "the copied switch";
    // Ghost 3 is still lit, so the copied switch of row 3 reached ghost 4 and not its neighbour.
    EXPECT_GT(spy.Vector("v3Red3").x, 0);
}

TEST(MainLight, DynamicBeamsTurnWithTheClockOnAStillFrame) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    // Installed before the effect is built, so that every clock reading it makes comes from
    // g_clock.
    qc::pixel::ScopedTickClock clock(TestClock);
    CBufferedImage image;
    FillGradient(image, 40, 30);
    Drawn<CGLFlareEffect> run;
    // By default the light counts as still. The switch alone makes it animated, before anything
    // has been drawn.
    EXPECT_FALSE(run.effect->IsAnimatedAt(10));
    run.Set("GLFlare_DynBeams", 1);
    EXPECT_TRUE(run.effect->IsAnimatedAt(10));
    PassSpy spy;
    g_clock = 1250;
    run.At(image, 10);
    // A thousand clock units make 1.0: going from 1250 to 1700 moves the value from 0.25 to 0.7,
    // while the frame number stays at 10.
    EXPECT_FLOAT_EQ(spy.Float("fDynamic"), 0.25f);
    g_clock = 1700;
    run.At(image, 10);
    EXPECT_NEAR(spy.Float("fDynamic"), 0.7f, 1e-5);
    // Two passes for one frame number show that an animated light is not answered with the picture
    // from the draw before.
    EXPECT_EQ(spy.passes.size(), 2u) << "redrawn on the same frame";
}

TEST(MainLight, VisibleAreaNoiseAndSourceAlpha) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    // A picture half transparent: with "Use source alpha" off the light shows over it.
    auto draw = [](auto setup) {
        CBufferedImage image;
        FillGradient(image, 40, 30);
        for (int y = 0; y < 30; ++y)
            for (int x = 20; x < 40; ++x)
                Px(image, x, y)[3] = 0;
        image.SetOpaque(false);
        Drawn<CGLFlareEffect> run;
        setup(run);
        return std::pair{qc::lighttest::Bytes(*run.At(image).Image), 40 * 4};
    };
    CBufferedImage ref;
    FillGradient(ref, 40, 30);
    const auto [plain, stride] = draw([](auto&) {});
    // Area 100 %: nothing gets darker than the source.
    int darker = 0;
    // Only the opaque left half is compared. One level of rounding is allowed: for a source value
    // of 100, a result of 99 passes and 98 counts as darker.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            for (int c = 0; c < 3; ++c)
                darker += plain[std::size_t(y) * stride + x * 4 + c] + 1 < Px(ref, x, y)[c];
    EXPECT_EQ(darker, 0);
    // Pixel (30, 5) lies in the transparent half; its alpha is byte 5 * 160 + 30 * 4 + 3 = 923.
    const auto alphaKept = plain[std::size_t(5) * stride + 30 * 4 + 3];
    EXPECT_EQ(alphaKept, 0) << "source alpha kept";
    const auto [over, s2] = draw([](auto& run) { run.Set("GLFlare_ParentAlpha", 0); });
    int shown = 0;
    // The light need not cover the whole transparent half, so a single pixel with some alpha is
    // enough.
    for (int y = 0; y < 30; ++y)
        for (int x = 20; x < 40; ++x)
            shown += over[std::size_t(y) * s2 + x * 4 + 3] > 0;
    EXPECT_GT(shown, 0) << "the light over transparency";
    // Noise above 990 leaves no light: the source only.
    const auto [noisy, s3] = draw([](auto& run) { run.Set("GLFlare_NoiseLevel", 1000); });
    int lit = 0;
    // Unlike the check for darker pixels above, this one counts differences of more than 1 in both
    // directions.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x)
            for (int c = 0; c < 3; ++c)
                lit += std::abs(int(noisy[std::size_t(y) * s3 + x * 4 + c]) - Px(ref, x, y)[c]) > 1;
    EXPECT_EQ(lit, 0);
}

TEST(MainLight, SetToBoundPointBindsAndDropsTheSourceAlpha) {
    CGLFlareEffect e;
    PropertyValue v = std::int32_t(42);
    // One property writes three parameters: the type becomes 10 (bound), the binding takes the id
    // 42, and the source alpha is switched off. The value is passed by reference and comes back
    // empty.
    e.SetProperty("SetToBoundPoint", v);
    EXPECT_EQ(qc::lighttest::SwitchOf(e, "GLFlare_Polar"), 10);
    EXPECT_EQ(qc::lighttest::SwitchOf(e, "Flare_BindTo"), 42);
    EXPECT_EQ(qc::lighttest::SwitchOf(e, "GLFlare_ParentAlpha"), 0);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    // Other names, the base's included, are ignored.
    PropertyValue t = std::int32_t(0);
    e.SetProperty("EffectTransparent", t);
    std::int32_t level = 0;
    // The level starts at 0, so the 100 expected below can only have come from the parameter.
    e.StrengthParameter()->GetKeyValue(0, &level);
    EXPECT_EQ(level, 100);
    EXPECT_EQ(e.GetSubSelection(true), std::vector<std::int32_t>{42});
    // An empty selection removes the binding, which is stored as -1.
    e.SetSubSelection({}, true);
    EXPECT_EQ(qc::lighttest::SwitchOf(e, "Flare_BindTo"), -1);
}

// ---- raindrops ----------------------------------------------------------------------------------

TEST(Raindrops, PhaseCopySpeedsAndFrozen) {
    // The first two arguments add up to 108000, where the phase is back at 0. In the next check
    // they add up to 100, which gives 0.3 * 4000 * 0.0015 = 1.8.
    EXPECT_FLOAT_EQ(CGLWaterDropEffect::AnimationTime(5, 107995, 25, 1), 0.0f);
    EXPECT_FLOAT_EQ(CGLWaterDropEffect::AnimationTime(0, 100, 25, 1),
                    float(0.3 * 100 * 1000 / 25 * 0.0015));
    CGLWaterDropEffect a;
    a.SetRandomValue(321);
    // The deleter calls Release, the same way the other effects made on the heap here are given
    // up, instead of delete.
    std::unique_ptr<CBaseObject, void (*)(CBaseObject*)> copy(a.Clone(0),
                                                              [](CBaseObject* o) { o->Release(); });
    EXPECT_EQ(static_cast<CGLWaterDropEffect*>(copy.get())->RandomValue(), 321);
    Drawn<CGLWaterDropEffect> run;
    EXPECT_TRUE(run.effect->IsAnimatedAt(10));
    run.Set("GLWDR_Time1", 0);
    run.Set("GLWDR_Time3", 0);
    EXPECT_FALSE(run.effect->IsAnimatedAt(10)) << "both speeds 0: still";
}

TEST(Raindrops, BothHeadersCompileAndTheSourceComesBackAtLevelZero) {
    for (const char* version : {"2.1", "4.5"}) {
        // Set before the device exists, so that Mesa compiles the shaders instead of taking them
        // from its disk cache. The last argument, 0, keeps a value already set in the environment.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        qc::opengl::AdapterList adapters;
        qc::opengl::GetDevicesNames(adapters);
        if (adapters.empty()) {
            // A missing device is an error under CI, where the test must run, but only a skip on
            // other machines.
            if (qc::opengl::test::RunningUnderCI())
                FAIL() << "no OpenGL device";
            GTEST_SKIP() << "no OpenGL device here";
        }
        // The device is built by hand because the version override must be in place before
        // StartThread.
        auto device =
            std::make_unique<qc::opengl::COpenGL>(&adapters, adapters.front().adapterIndex, 50);
        device->TestHooks().versionOverride = version;
        ASSERT_EQ(device->StartThread(adapters.front().adapterIndex, 12), 0) << version;
        // Confirms that the override took hold: 2.1 becomes 21 and 4.5 becomes 45. Otherwise both
        // rounds could test the same header.
        ASSERT_EQ(device->MajorVersion() * 10 + device->MinorVersion(),
                  version[0] == '2' ? 21 : 45);
        qc::lighttest::GpuScope gpu(device.get());
        CBufferedImage image;
        FillGradient(image, 40, 30);
        Drawn<CGLWaterDropEffect> run;
        run.Set("GLWDR_Type", 1);
        PassSpy spy;
        const PreparedPicture out = run.At(image);
        ASSERT_EQ(spy.passes.size(), 1u);
        // The text that was compiled shows which header was chosen: SS is a function for 2.1 and a
        // macro for 4.5.
        EXPECT_NE(spy.Last().cachedText->find(version[0] == '2' ? "float SS(" : "#define SS"),
                  std::string::npos);
        EXPECT_FLOAT_EQ(spy.Vector("v3TI_TL_EG").z, 0.01f) << "frozen 0 still mixes at 0.01";
        ASSERT_NE(out.Image, &image) << version << ": the program compiled and ran";
        // Level 0 (blur off so that the source comes through unfiltered): the source.
        Drawn<CGLWaterDropEffect> faded;
        faded.Set("GLWDR_BlurType", 0);
        // The strength set here is 1, not 0, so a trace of the drops remains. That is why the
        // comparison below allows a difference of up to 12 instead of asking for equal bytes.
        qc::effects::SetStartEndValues(faded.effect->StrengthParameter(), 1, 1);
        CBufferedImage again;
        FillGradient(again, 40, 30);
        const auto bits = qc::lighttest::Bytes(*faded.At(again).Image);
        ASSERT_EQ(bits.size(), 40u * 30 * 4);
        // The largest difference over all four channels, alpha included. The comparison reads
        // image, which was filled with the same gradient as again.
        int worst = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(int(bits[(std::size_t(y) * 40 + x) * 4 + c]) -
                                                     int(Px(image, x, y)[c])));
        EXPECT_LE(worst, 12) << version << ": at 1 % the drops barely move the picture";
        device->StopThread();
    }
}

// ---- bokeh glare --------------------------------------------------------------------------------

TEST(BokehGlare, TheSameSeedGivesTheSameFlaresAndANewMapOthers) {
    Drawn<CGLFlareRadialEffect> run;
    run.effect->SetSeed(12345);
    const FlareParams p = run.effect->MakeFrameBlock(320, 180);
    // The flares are computed without a device. Both calls get the same arguments, so a difference
    // would mean that something carries over from one call to the next.
    run.effect->GenerateFlares(400, p, 32);
    // Kept as a copy, because the next GenerateFlares replaces the effect's list.
    const auto first = run.effect->Flares();
    ASSERT_FALSE(first.empty());
    run.effect->GenerateFlares(400, p, 32);
    const auto second = run.effect->Flares();
    // Must stop the test on a mismatch, since memcmp reads first.size() records from both lists.
    ASSERT_EQ(first.size(), second.size());
    EXPECT_EQ(std::memcmp(first.data(), second.data(), first.size() * sizeof(FlareRecord)), 0);
    run.effect->SetSeed(999);
    run.effect->GenerateFlares(400, p, 32);
    const auto other = run.effect->Flares();
    // A different count is already enough. The bytes are compared only when the sizes agree, which
    // keeps memcmp inside both lists.
    EXPECT_TRUE(other.size() != first.size() ||
                std::memcmp(first.data(), other.data(), first.size() * sizeof(FlareRecord)) != 0);
}

TEST(BokehGlare, PowerRangesAndStartInvisible) {
    Drawn<CGLFlareRadialEffect> run;
    run.effect->SetSeed(7);
    run.Set("GLFlareR_MinPower", 60);
    run.Set("GLFlareR_MaxPower", 20);
    FlareParams p = run.effect->MakeFrameBlock(320, 180);
    p.level = 1; // the strength the base hands to a render
    // With the minimum of 60 above the maximum of 20 the range becomes 0 rather than -40, so each
    // flare gets 0.6.
    EXPECT_EQ(p.powerRange, 0);
    run.effect->GenerateFlares(1000, p, 40);
    // Without flares the loop below would pass without checking anything.
    ASSERT_FALSE(run.effect->Flares().empty());
    for (const FlareRecord& f : run.effect->Flares())
        EXPECT_FLOAT_EQ(f.power, 0.6f) << "every flare at the minimum";
    // Start invisible: a life starts and ends at power 0 (phase 0 of each flare's lifetime).
    run.Set("GLFlareR_MinPower", 0);
    run.Set("GLFlareR_MaxPower", 100);
    run.Set("GLFlareR_ZeroStart", 1);
    // The block is a snapshot of the parameters, so it is made again after each change, and its
    // level has to be set again too.
    p = run.effect->MakeFrameBlock(320, 180);
    p.level = 1;
    run.effect->GenerateFlares(0, p, 40);
    for (const FlareRecord& f : run.effect->Flares())
        EXPECT_NEAR(f.power, 0, 1e-6);
    run.Set("GLFlareR_ZeroStart", 0);
    p = run.effect->MakeFrameBlock(320, 180);
    p.level = 1;
    run.effect->GenerateFlares(0, p, 40);
    // Random phases may leave single flares dark even now, so one flare above 0.01 is enough.
    int lit = 0;
    for (const FlareRecord& f : run.effect->Flares())
        lit += f.power > 0.01f;
    EXPECT_GT(lit, 0) << "otherwise lives start at a random phase";
}

TEST(BokehGlare, DrawsTheAuraAloneWithoutFlaresAndIsAlwaysAnimated) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 64, 36);
    Drawn<CGLFlareRadialEffect> run;
    EXPECT_TRUE(run.effect->IsAnimatedAt(3));
    run.Set("GLFlareR_MinAmount", 0);
    PassSpy spy;
    const PreparedPicture out = run.At(image);
    EXPECT_EQ(run.effect->LastQuads(), 1) << "only the aura pass";
    EXPECT_EQ(run.effect->LastAuraPass(), 3) << "the default blur aura";
    run.Set("GLFlareR_FXStrength", 0);
    run.At(image, 12);
    EXPECT_EQ(run.effect->LastAuraPass(), 1) << "strength 0: only the darkening";
    // A bound centre without its tracking point: the middle of the picture.
    run.Set("GLFlareR_Polar", 10);
    run.Set("FlareR_BindTo", 55);
    run.At(image, 13);
    // This centre is in pixels, half of 64 and half of 36, unlike the god rays' centre, which goes
    // from 0 to 1.
    EXPECT_FLOAT_EQ(run.effect->FrameBlock().centerX, 32);
    EXPECT_FLOAT_EQ(run.effect->FrameBlock().centerY, 18);
    // Back to the unbound centre, so that the draws below do not use the fallback.
    run.Set("GLFlareR_Polar", 0);
    EXPECT_EQ(spy.Last().programId, 1072);
    ASSERT_NE(out.Image, &image);
    run.Set("GLFlareR_MinAmount", 32);
    run.effect->SetSeed(5);
    run.At(image, 20);
    // Read after the draw, so the list is the one that was drawn: one quad for each flare and one
    // for the aura.
    EXPECT_EQ(run.effect->LastQuads(), 1 + int(run.effect->Flares().size()));
    // Star shape data from the clamped point count.
    run.Set("GLFlareR_Shape", 3);
    run.Set("GLFlareR_StarN", 40);
    run.At(image, 21);
    // The 40 points are held at 16, so the angle between two points is 2π / 16, about 0.3927, and
    // not 2π / 40.
    EXPECT_FLOAT_EQ(spy.Vector("v3ShapeData").x, float(6.2831855 / 16));
    EXPECT_FLOAT_EQ(spy.Vector("v3ShapeData").z, float(1000 * 0.001 * 0.51));
}

TEST(BokehGlare, SeedIsCopiedAndGenerateMapChangesIt) {
    // The clock must be in place before the effect is built, because a new effect takes its first
    // seed from it.
    qc::pixel::ScopedTickClock clock(TestClock);
    g_clock = 4242;
    CGLFlareRadialEffect e;
    EXPECT_EQ(e.Seed(), 4242u);
    // 17 differs from the clock's 4242, so a copy that drew a new seed instead of taking over the
    // old one would be noticed.
    e.SetSeed(17);
    std::unique_ptr<CBaseObject, void (*)(CBaseObject*)> copy(e.Clone(0),
                                                              [](CBaseObject* o) { o->Release(); });
    EXPECT_EQ(static_cast<CGLFlareRadialEffect*>(copy.get())->Seed(), 17u);
    g_clock = 9000;
    CBaseParameter* button = e.FindParameter("GLFlareR_GenerateMap");
    // Reporting the button as changed is what triggers the new map: the seed becomes the current
    // clock value, 9000, and the 17 is gone.
    e.OnPropertyChanged(button);
    EXPECT_EQ(e.Seed(), 9000u);
    PropertyValue v = std::int32_t(3);
    e.SetProperty("SetToBoundPoint", v);
    EXPECT_EQ(qc::lighttest::SwitchOf(e, "GLFlareR_Blend"), 1);
}

// ---- the centre handle --------------------------------------------------------------------------

TEST(LightCenter, DragsWritePolarAndCartesianPointsAndHiddenOrBoundCentresAreNotHit) {
    struct Case {
        // Type 1 stores an angle and a distance, type 0 stores x and y.
        int type;
        double x, y;                // where the handle is dropped (canvas)
        const char *first, *second; // the parameters written
        int a, b;                   // their values
    };
    // The rectangle (100, 50)-(300, 150): centre (200, 100), size 200 × 100.
    const Case cases[] = {
        {1, 200, 40, "GLGodray_Angle", "GLGodray_Distance", 27000, 6000}, // straight up
        {1, 260, 100, "GLGodray_Angle", "GLGodray_Distance", 0, 6000},    // to the right
        {1, 200, 130, "GLGodray_Angle", "GLGodray_Distance", 9000, 3000}, // down (clockwise)
        {0, 150, 75, "GLGodray_X", "GLGodray_Y", 2500, 2500},
        {0, 400, 50, "GLGodray_X", "GLGodray_Y", 15000, 0},
    };
    // Angles are hundredths of a degree, clockwise from the right, so straight up is 270° or
    // 27000. A drag of 60 gives 6000 both upwards and sideways, although the rectangle is 200 wide
    // and 100 high: one length of 100 serves both directions.
    for (const Case& c : cases) {
        CGLGodraysEffect e;
        e.SetRect(100, 50, 300, 150);
        e.SetStartAndDuration(0, 1);
        qc::effects::light::SetFirstKey(e.FindParameter("GLGodray_Polar"), c.type);
        e.BeginHandleDrag(1);
        e.DragHandleTo(1, c.x, c.y);
        std::int32_t a = 0, b = 0;
        // Cartesian values are hundredths of a percent of the rectangle: x 150 is (150 - 100) /
        // 200 = 25 %, stored as 2500. Dropping at x 400 gives 150 % or 15000, so the centre may
        // leave the rectangle.
        e.FindParameter(c.first)->GetKeyValue(0, &a);
        e.FindParameter(c.second)->GetKeyValue(0, &b);
        EXPECT_NEAR(a, c.a, 1) << c.x << "," << c.y;
        EXPECT_NEAR(b, c.b, 1) << c.x << "," << c.y;
        // The handle sits where it was dropped.
        const CRectD frame = e.GetHandleFrame(1);
        // One stored unit is 0.01 % of the width, 200 / 10000 = 0.02, and the tolerance allows for
        // that rounding. The frame's left and top are the point itself.
        EXPECT_NEAR(frame.left, c.x, 0.02);
        EXPECT_NEAR(frame.top, c.y, 0.02);
        EXPECT_EQ(e.GetHandleHitCode({c.x, c.y}, e.GetRectF()), 1);
    }
    CGLGodraysEffect e;
    e.SetRect(0, 0, 100, 100);
    const CPointD centre = {80, 20}; // the default point
    EXPECT_EQ(e.GetHandleHitCode(centre, e.GetRectF()), 1);
    EXPECT_EQ(e.GetHandleHitCode({40, 60}, e.GetRectF()), -1);
    e.FindParameter("GLGodrayShowCenter")->SetChecked(0);
    EXPECT_EQ(e.GetHandleHitCode(centre, e.GetRectF()), -1) << "a hidden centre";
    // Shown again, so that the miss below can only come from the binding.
    e.FindParameter("GLGodrayShowCenter")->SetChecked(1);
    qc::effects::light::SetFirstKey(e.FindParameter("GLGodray_Polar"), 10);
    EXPECT_EQ(e.GetHandleHitCode(centre, e.GetRectF()), -1) << "a bound centre";
}

TEST(LightCenter, StoredNaNsAndEmptyObjectsDrawNothingAndStayQuiet) {
    qc::test::LogCapture log;
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage empty;
    Drawn<CGLGodraysEffect> rays;
    PreparedPicture zero{&empty, 0, 0, 0, 0, 0};
    // Called directly with an empty picture of size zero. The effect must hand the same picture on
    // instead of trying to draw.
    rays.effect->ApplyFilter(nullptr, {}, zero);
    EXPECT_EQ(rays.effect->GetPreparedPicture().Image, &empty);
    // A centre whose stored values are out of every range is clamped, never NaN on the device.
    Drawn<CGLGodraysEffect> odd;
    odd.Set("GLGodray_X", 2000000000);
    CBufferedImage image;
    FillGradient(image, 16, 12);
    PassSpy spy;
    odd.At(image);
    ASSERT_EQ(spy.passes.size(), 1u);
    EXPECT_FLOAT_EQ(spy.Vector("v3PosStr").x, 10.0f) << "X held at its upper end, 1000 %";
    EXPECT_FALSE(log.Has("fail"));
}

TEST(LightCenter, BoundLightsFollowTheirTrackingPointAndReportItsMoves) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 40, 30);
    Drawn<CGLFlareEffect> light;
    Drawn<CGLGodraysEffect> rays;
    // Each light looks for the point in its own container, so both containers get one. The id 77
    // must match the value written to the two binding parameters below.
    auto addPoint = [](qc::objtest::CTestContainer& c) {
        auto* point = new qc::objtest::CTestTrackingPoint();
        point->SetObjectId(77);
        point->SetStartAndDuration(0, 101);
        point->SetRect(30, 12, 31, 13);
        c.AddTop(point);
        return point;
    };
    auto* p1 = addPoint(light.container);
    auto* p2 = addPoint(rays.container);
    light.Set("GLFlare_Polar", 10);
    light.Set("Flare_BindTo", 77);
    rays.Set("GLGodray_Polar", 10);
    rays.Set("GodR_BindTo", 77);
    PassSpy spy;
    light.At(image);
    const float k = 40.0f / 30.0f;
    // The main light counts from the middle, with x stretched by the aspect ratio and y pointing
    // up: the point (30, 12) becomes 1.333 * 0.25 = 0.333 and 0.5 - 0.4 = 0.1. The rays get the
    // same point as 0.75 and 0.6.
    EXPECT_NEAR(spy.Vector("v2Pos").x, k * (30.0f / 40 - 0.5f), 1e-4);
    EXPECT_NEAR(spy.Vector("v2Pos").y, 0.5f - 12.0f / 30, 1e-4);
    rays.At(image);
    EXPECT_NEAR(spy.Vector("v3PosStr").x, 30.0f / 40, 1e-4);
    EXPECT_NEAR(spy.Vector("v3PosStr").y, 1 - 12.0f / 30, 1e-4);
    // The draw above comes first on purpose: the point has not moved since then, so the lights
    // count as still. Moving it to (20, 10) makes both report a change without another draw.
    EXPECT_FALSE(light.effect->IsAnimatedAt(11));
    EXPECT_FALSE(rays.effect->IsAnimatedAt(11));
    p1->SetRect(20, 10, 21, 11);
    p2->SetRect(20, 10, 21, 11);
    EXPECT_TRUE(light.effect->IsAnimatedAt(11));
    EXPECT_TRUE(rays.effect->IsAnimatedAt(11));
}

TEST(LightCenter, MarkersOfShownHiddenAndBoundCentres) {
    // The marker is expected at the centre in pixels: 80 % of 64 is 51.2 and 20 % is 12.8, hence
    // 51 and 13. A missing point falls back to the middle at 32, 32, while a binding of -1 draws
    // no marker.
    struct Case {
        const char* name;
        int type, bind, show;
        bool selected;
        int markedX, markedY; // -1: nothing drawn
    };
    // The rectangle (0, 0)-(64, 64); the default centre lies at 80 %, 20 %.
    const Case cases[] = {
        {"shown", 0, -1, 1, true, 51, 13},
        {"not selected", 0, -1, 1, false, -1, -1},
        {"hidden", 0, -1, 0, true, -1, -1},
        {"bound to a missing point", 10, 99, 1, true, 32, 32},
        {"bound to none", 10, -1, 1, true, -1, -1},
    };
    for (const Case& c : cases) {
        CGLGodraysEffect e;
        e.SetRect(0, 0, 64, 64);
        e.Select(c.selected ? 1 : 0);
        qc::effects::light::SetFirstKey(e.FindParameter("GLGodray_Polar"), c.type);
        qc::effects::light::SetFirstKey(e.FindParameter("GodR_BindTo"), c.bind);
        e.FindParameter("GLGodrayShowCenter")->SetChecked(c.show);
        CBufferedImage image;
        image.Create(64, 64, 32, true);
        // The picture is cleared to zero, so whatever is bright afterwards was drawn by the
        // marker.
        for (int y = 0; y < 64; ++y)
            std::fill_n(image.GetBits() + y * image.Stride(), 64 * 4, std::uint8_t(0));
        e.PostDrawServiceInRect(&image, {0, 0, 64, 64});
        // The sums give the average position of the lit pixels, so the check does not depend on
        // the marker's exact shape.
        int lit = 0, sx = 0, sy = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
                if (image.GetBits()[y * image.Stride() + x * 4 + 1] > 60) {
                    ++lit;
                    sx += x;
                    sy += y;
                }
        if (c.markedX < 0) {
            EXPECT_EQ(lit, 0) << c.name;
            continue;
        }
        // Must stop the test here, since the averages below divide by lit.
        ASSERT_GT(lit, 0) << c.name;
        EXPECT_NEAR(double(sx) / lit, c.markedX, 1.5) << c.name;
        EXPECT_NEAR(double(sy) / lit, c.markedY, 1.5) << c.name;
    }
}
