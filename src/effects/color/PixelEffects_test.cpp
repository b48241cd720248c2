/*
 * Draws small pictures through the per-pixel colour effects and compares the resulting bytes, with
 * exact expected values on the CPU and with small tolerances between shaders and CPU. Effects come
 * from AllEffects or from factories inside a test, RunOn or an EffectRun draws them, and the
 * result is compared whole, by its worst colour difference or by alpha alone. Mode 1 asks for the
 * CPU and mode 2 for the shaders, which need a started device and the GPU scopes alive around the
 * draw. Other tests cover stored curves, levels of older projects, the opaque flag and frames that
 * cannot be processed.
 */
#include "effects/color/PixelEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "effects/color/ColorEffectTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "platform/ipp/IppCore.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::colortest;

namespace {

// Draws one frame and returns its bytes by value, so the result outlives the local image and run.
// The defaults are full strength on the CPU path (mode 1), and fill must create the picture as
// well as colour it.
Picture RunOn(CAdjustmentsEffect* effect, const std::function<void(CBufferedImage&)>& fill,
              int strength = 100, int mode = 1) {
    EffectRun run(effect, strength, mode);
    CBufferedImage image;
    fill(image);
    return Bytes(run.On(image));
}

// Largest channel difference over B, G, R (alpha separately checked).
int WorstColour(const Picture& a, const Picture& b) {
    // Only the common length is compared, so an empty picture gives 0. Callers that could get one
    // need a size check of their own, which AlphaKept or an explicit test for empty provides.
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (i % 4 != 3)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    return worst;
}

// Compares bytes 3, 7, 11 and so on, the alpha of each 4-byte pixel. Pictures of different size
// count as a failure, which also covers the length that WorstColour leaves open.
bool AlphaKept(const Picture& out, const Picture& in) {
    if (out.size() != in.size())
        return false;
    for (std::size_t i = 3; i < in.size(); i += 4)
        if (out[i] != in[i])
            return false;
    return true;
}

// One factory for each effect, with levels chosen so that a full-strength draw visibly changes the
// ramp; the neutral HSL, HSV and YUV settings would nearly return it. The order matters:
// ShadersAgreeWithTheCpu takes HSL at index 0, reduce bits at index 6 and YUV as the last entry.
std::vector<Factory> AllEffects() {
    return {Make<CHueSaturationLigthnessEffect>({{"SLevels", 150}, {"LLevels", 90}}),
            Make<CHueSaturationValueEffect>({{"SLevels", 70}, {"VLevels", 80}}),
            Make<CInverseEffect>(),
            Make<CNegativeEffect>(),
            Make<CParabolizeEffect>(),
            Make<CPosterizeEffect>({{"Levels", 5}}),
            Make<CReduceBitsEffect>({{"Levels", 4}}),
            Make<CSepiaEffect>(),
            Make<CSolarizeEffect>(),
            Make<CTemperatureEffect>(),
            Make<CThresholdEffect>(),
            Make<CBlackAndWhiteEffect>(),
            Make<CYUVEffect>({{"YLevels", 20}, {"UMultiplier", 1300}})};
}

} // namespace

// Pins exact CPU results at the values where a formula switches or saturates, one row of pixels
// per case.
TEST(PixelEffects, CpuEdgeCases) {
    struct Case {
        const char* what;
        Factory make;
        std::vector<std::array<int, 3>> in, out;
    };
    // Colours are listed in B, G, R order, so sepia with its default of 34 turns grey 128 into
    // 128, 128 + 34 = 162 and 128 + 68 = 196. Limits are tested on both sides: posterize sends 127
    // to 0 and 128 to 255, the threshold keeps 128 itself, and black and white needs more than 128
    // for white. Lightness 200 doubles 50 to 100 and saturates 200 at 255. Parabolize gives 0 at
    // 127 and its inverted form 254, so the two are not exact complements.
    const Case cases[] = {
        {"negative", Make<CNegativeEffect>(), {{0, 100, 255}}, {{255, 155, 0}}},
        {"posterize 2", Make<CPosterizeEffect>(), Grey({0, 127, 128, 255}), Grey({0, 0, 255, 255})},
        {"sepia 34 on mid grey", Make<CSepiaEffect>(), Grey({128}), {{128, 162, 196}}},
        {"sepia 0 is the grey", Make<CSepiaEffect>({{"Levels", 0}}), {{0, 0, 255}}, Grey({53})},
        {"solarize method 1", Make<CSolarizeEffect>(), Grey({0, 64, 128, 200}),
         Grey({255, 255, 0, 0})},
        {"solarize method 2 at 255", Make<CSolarizeEffect>({{"SolarizeMode", 1}, {"Levels", 255}}),
         Grey({0, 77, 255}), Grey({0, 77, 255})},
        {"parabolize forward", Make<CParabolizeEffect>(), Grey({0, 127, 255}), Grey({255, 0, 255})},
        {"parabolize inverted", Make<CParabolizeEffect>({{"ParabolizeMode", 1}}),
         Grey({0, 127, 255}), Grey({0, 254, 0})},
        {"temperature 255",
         Make<CTemperatureEffect>({{"Levels", 255}}),
         Grey({100}),
         {{49, 112, 176}}},
        {"temperature 0", Make<CTemperatureEffect>({{"Levels", 0}}), Grey({9, 200}),
         Grey({9, 200})},
        {"threshold defaults", Make<CThresholdEffect>(), Grey({0, 127, 128, 129, 255}),
         Grey({0, 0, 128, 255, 255})},
        {"black and white at 128", Make<CBlackAndWhiteEffect>(), Grey({128, 129}), Grey({0, 255})},
        {"inverse 128", Make<CInverseEffect>(), Grey({0, 128, 255}), Grey({255, 128, 1})},
        {"inverse 0", Make<CInverseEffect>({{"Levels", 0}}), Grey({0, 128, 255}), Grey({0, 0, 0})},
        {"lightness 200", Make<CHueSaturationLigthnessEffect>({{"LLevels", 200}}), Grey({50, 200}),
         Grey({100, 255})},
        {"value 200", Make<CHueSaturationValueEffect>({{"VLevels", 200}}), Grey({50, 200}),
         Grey({100, 255})},
    };
    for (const Case& c : cases) {
        const Picture out = RunOn(c.make(), [&](CBufferedImage& i) { Pixels(i, c.in); });
        // A wrong size must stop the test here, because the loop below indexes out by the expected
        // length.
        ASSERT_EQ(out.size(), c.out.size() * 4) << c.what;
        for (std::size_t x = 0; x < c.out.size(); ++x)
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_EQ(out[x * 4 + std::size_t(ch)], c.out[x][std::size_t(ch)])
                    << c.what << " channel " << ch << " at " << x;
    }
}

// Neutral settings must return the ramp within rounding, hue must wrap at a full turn, and
// saturation 0 must leave the three colour channels equal.
TEST(PixelEffects, HueSaturationAndYuvIdentitiesAndGreys) {
    const Picture ramp = RampBytes();
    for (Factory make : {Make<CHueSaturationLigthnessEffect>(), Make<CHueSaturationValueEffect>(),
                         Make<CYUVEffect>()}) {
        // The default levels are the identity for these three effects, yet the result is not
        // byte-exact because the pixels pass through another colour space and back.
        const Picture out = RunOn(make(), Ramp);
        EXPECT_LE(WorstColour(out, ramp), 4); // two 8-bit conversions
        EXPECT_TRUE(AlphaKept(out, ramp));
    }
    // A hue of 360 acts as 0.
    EXPECT_EQ(RunOn(Make<CHueSaturationLigthnessEffect>({{"HLevels", 360}})(), Ramp),
              RunOn(Make<CHueSaturationLigthnessEffect>()(), Ramp));
    // Compared for exact equality, unlike the identity above, since both draws make the same
    // conversions and any difference would come from the hue alone.
    EXPECT_EQ(RunOn(Make<CHueSaturationValueEffect>({{"HLevels", 360}})(), Ramp),
              RunOn(Make<CHueSaturationValueEffect>()(), Ramp));
    // Saturation 0 gives grey.
    for (Factory make : {Make<CHueSaturationLigthnessEffect>({{"SLevels", 0}}),
                         Make<CHueSaturationValueEffect>({{"SLevels", 0}})}) {
        const Picture out = RunOn(make(), Ramp);
        for (std::size_t i = 0; i < out.size(); i += 4) {
            EXPECT_EQ(out[i], out[i + 1]) << i;
            EXPECT_EQ(out[i + 1], out[i + 2]) << i;
        }
    }
}

// Follows the hue curve from its effect on the picture through cloning to saving and loading.
TEST(PixelEffects, HueCurveScalesSaturationPerHue) {
    // Places four points 90 degrees apart with the same y, so the saturation factor is equal at
    // every hue and can be compared with a plain saturation level.
    auto withCurve = [](double y) {
        auto* e = new CHueSaturationLigthnessEffect();
        for (double x : {0.0, 90.0, 180.0, 270.0})
            e->HueCurve().push_back({x, y, 0, 1, 1});
        return e;
    };
    // All y = 0 is no curve.
    EXPECT_EQ(RunOn(withCurve(0), Ramp), RunOn(new CHueSaturationLigthnessEffect(), Ramp));
    // All y = 50 triples the saturation: the same as saturation 300.
    const Picture tripled = RunOn(withCurve(50), Ramp);
    const Picture s300 = RunOn(Make<CHueSaturationLigthnessEffect>({{"SLevels", 300}})(), Ramp);
    // A flat curve at 50 gives the factor 3, which matches level 300 against the neutral 100. One
    // level of difference is left for rounding.
    EXPECT_LE(WorstColour(tripled, s300), 1);
    // Makes sure the tripled picture is far from the source, so the match above is not between two
    // unchanged ramps.
    EXPECT_GT(WorstColour(tripled, RampBytes()), 20);
    // Copies carry the curve; a loaded project gets it back.
    CHueSaturationLigthnessEffect* source = withCurve(-25);
    // Gives one point a value the others lack, so a copy or load that dropped this member or mixed
    // up the points would not compare equal.
    source->HueCurve()[1].C = 7;
    std::unique_ptr<CBaseObject> clone(source->Clone(0));
    EXPECT_EQ(static_cast<CHueSaturationLigthnessEffect*>(clone.get())->HueCurve(),
              source->HueCurve());
    const std::string path = (qc::test::TestRoot() / "hsl.stg").string();
    {
        // The writer lives in its own block and is committed there, so the file is complete and
        // closed before the reader opens the same path.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(source->Save(root, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    CHueSaturationLigthnessEffect loaded;
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(loaded.Load(root, nullptr));
    EXPECT_EQ(loaded.HueCurve(), source->HueCurve());
    // This effect was never handed to RunOn, unlike the others made with new in this test, so its
    // reference is given up here, after the last comparison.
    source->Release();
}

// Strength 0 must give back the source byte for byte, while full strength must change colours and
// leave alpha alone.
TEST(PixelEffects, StrengthZeroGivesTheSourceAndAlphaIsKept) {
    const Picture ramp = RampBytes();
    for (const Factory& make : AllEffects()) {
        // A separate instance serves only to read the class name for failure messages; each draw
        // below gets a fresh effect from the factory.
        std::unique_ptr<CBaseObject> probe(make());
        const char* name = probe->GetRuntimeClassName();
        EXPECT_EQ(RunOn(make(), Ramp, 0), ramp) << name;
        const Picture full = RunOn(make(), Ramp);
        EXPECT_TRUE(AlphaKept(full, ramp)) << name;
        EXPECT_NE(full, ramp) << name;
    }
    // Negative twice gives the input.
    EffectRun first(new CNegativeEffect()), second(new CNegativeEffect());
    CBufferedImage image;
    Ramp(image);
    CBufferedImage once;
    ASSERT_TRUE(once.Create(256, 2, 32, false));
    // The first result is copied into an image of its own to become the input of the second run.
    // Bytes packs a row of 256 pixels into 1024 bytes, while the image may pad its rows, so the
    // source steps by 1024 and the target by Stride(). Since 255 - (255 - v) = v, the second
    // negative must restore the ramp exactly.
    const Picture a = Bytes(first.On(image));
    for (int y = 0; y < 2; ++y)
        std::copy(a.begin() + y * 1024, a.begin() + (y + 1) * 1024,
                  once.GetBits() + y * once.Stride());
    EXPECT_EQ(Bytes(second.On(once)), RampBytes());
}

// When the work buffer cannot be allocated the effect must still deliver a picture, namely the
// unchanged source.
TEST(PixelEffects, ReduceBitsWithoutWorkBufferPassesTheSourceThrough) {
    EffectRun run(new CReduceBitsEffect());
    CBufferedImage image;
    Ramp(image);
    CBufferedImage* out = nullptr;
    {
        // The failure is limited to the draw itself; the scope ends before the bytes are read and
        // before another effect is constructed below.
        qc::ipp::ScopedAllocationFailure fail(0);
        out = run.On(image);
    }
    EXPECT_EQ(Bytes(out), RampBytes());
    // The effect has no shader, so it must not offer the parameter for choosing a processing mode.
    EXPECT_EQ(CReduceBitsEffect().FindParameter("EffectHWModes"), nullptr);
}

// Checks the opaque flag twice, once through a real draw and once through the static function with
// a table of settings.
TEST(PixelEffects, ThresholdOpaqueFlagFollowsTheAlphaSettings) {
    // Operation 4 with an alpha LT level of 100 marks the result not opaque.
    auto* e = new CThresholdEffect();
    Set(*e, "Mode", 4);
    Set(*e, "AlfaLevelLT", 100);
    EffectRun run(e);
    CBufferedImage image;
    Pixels(image, Grey({10, 200}));
    // The source has to be opaque, otherwise a false flag on the result would prove nothing about
    // the alpha settings.
    image.SetOpaque(true);
    CBufferedImage* out = run.On(image);
    ASSERT_NE(out, nullptr);
    EXPECT_FALSE(out->IsOpaque());
    struct Row {
        int mode, levelGT, valueGT, levelLT, valueLT;
        bool opaque;
    };
    // The result stays opaque when no alpha can be replaced, or when the replacement is 255. In
    // operation 1, an LT level of 9 with value 0 loses the flag and with value 255 keeps it. In
    // operation 2, a GT level of 255 keeps it and 254 already loses it.
    const Row rows[] = {
        {0, 255, 0, 0, 0, true},    {0, 255, 0, 100, 0, false}, {0, 200, 0, 0, 0, false},
        {1, 200, 200, 0, 0, false}, {1, 255, 200, 0, 0, true},  {1, 255, 0, 9, 0, false},
        {1, 255, 0, 9, 255, true},  {2, 255, 0, 0, 0, true},    {2, 254, 0, 0, 0, false},
        {3, 10, 255, 0, 0, true},   {3, 10, 10, 0, 0, false},   {4, 0, 0, 255, 0, true},
        {4, 0, 0, 1, 0, false},     {5, 0, 0, 0, 0, true},      {5, 0, 0, 7, 255, true},
        {5, 0, 0, 7, 3, false}};
    for (const Row& r : rows) {
        EXPECT_EQ(CThresholdEffect::ResultOpaque(r.mode, true, r.levelGT, r.valueGT, r.levelLT,
                                                 r.valueLT),
                  r.opaque)
            << r.mode << " " << r.levelGT << " " << r.valueGT << " " << r.levelLT << " "
            << r.valueLT;
        // A source that is not opaque must not become opaque under the same settings.
        EXPECT_FALSE(CThresholdEffect::ResultOpaque(r.mode, false, r.levelGT, r.valueGT, r.levelLT,
                                                    r.valueLT));
    }
}

// Loads sections holding only begin and end levels and checks that they become a linear animation
// over the effect's duration.
TEST(PixelEffects, OlderProjectsAnimateTheirLevels) {
    static const FMTID kHSL = {
        0xE7886BE1, 0x0416, 0x4C23, {0x9B, 0x95, 0x45, 0x9A, 0x64, 0x04, 0xE0, 0xC6}};
    CHueSaturationLigthnessEffect hsl;
    hsl.SetStartAndDuration(0, 101);
    EXPECT_TRUE(qc::effecttest::LoadWithSection(hsl, kHSL, [](CPropertiesWriter& w) {
        w.WriteInt("HBegLevel", 0);
        w.WriteInt("HEndLevel", 360);
    }));
    // A duration of 101 frames runs from 0 to 100, so frame 50 is exactly halfway: 360 × 50 / 100
    // = 180.
    for (auto [frame, hue] : {std::pair{0, 0.0}, {50, 180.0}, {100, 360.0}})
        EXPECT_DOUBLE_EQ(GetLongParamValueAt(hsl.FindParameter("HLevels"), frame, 101), hue);
    // The section holds no saturation keys, and the level then reads 0 rather than the neutral
    // 100.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(hsl.FindParameter("SLevels"), 50, 101), 0);

    static const FMTID kYUV = {
        0x4F1CDE3D, 0x2282, 0x43F1, {0x99, 0x59, 0xBE, 0x0B, 0x27, 0xE9, 0x9B, 0x5D}};
    CYUVEffect yuv;
    yuv.SetStartAndDuration(0, 11);
    EXPECT_TRUE(qc::effecttest::LoadWithSection(yuv, kYUV, [](CPropertiesWriter& w) {
        w.WriteInt("YBegLevel", 0);
        w.WriteInt("YEndLevel", 50);
    }));
    // With 11 frames the last is 10 and reaches the end level 50, and frame 5 gives half of it.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(yuv.FindParameter("YLevels"), 10, 11), 50);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(yuv.FindParameter("YLevels"), 5, 11), 25);

    static const FMTID kPosterize = {
        0x5D433214, 0xD83E, 0x4B54, {0x88, 0x3B, 0x25, 0x99, 0x08, 0xFE, 0xDD, 0xD0}};
    CPosterizeEffect posterize;
    posterize.SetStartAndDuration(0, 11);
    EXPECT_TRUE(qc::effecttest::LoadWithSection(posterize, kPosterize, [](CPropertiesWriter& w) {
        w.WriteInt("BegLevel", 4);
        w.WriteInt("EndLevel", 14);
    }));
    // Starts from a level other than 0: 4 + (14 - 4) × 5 / 10 = 9.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(posterize.FindParameter("Levels"), 5, 11), 9);

    // The temperature effect takes "Levels" from outside and nothing else.
    CTemperatureEffect temperature;
    // Named variables are needed because SetProperty takes the value by reference and clears it,
    // which is checked for the accepted and the ignored name.
    PropertyValue v = std::int32_t(-40), strength = std::int32_t(10);
    temperature.SetProperty("Levels", v);
    temperature.SetProperty("EffectTransparent", strength);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    EXPECT_TRUE(std::holds_alternative<std::monostate>(strength));
    // An arbitrary frame in the middle shows that both ends were set to -40, and the strength
    // keeps its 100 although 10 was offered.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(temperature.FindParameter("Levels"), 3, 10), -40);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(temperature.StrengthParameter(), 3, 10), 100);
}

// The shaders agree with the CPU within 2 levels on 99.9 % of the channel values, except where the
// CPU works on 8-bit planes: the HSL and HSV conversions quantize hue, saturation and lightness to
// bytes (a few levels on saturated colours), and the YUV tables mix the strength in before the
// conversion back and round with the imaging layer's coefficients.
TEST(PixelEffects, ShadersAgreeWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    struct Case {
        Factory make;
        int tolerance = 2;
        // False skips the case at strength 60, where CPU and shader mix in the strength at
        // different points.
        bool partialStrength = true;
    };
    std::vector<Case> cases;
    for (const Factory& make : AllEffects())
        cases.push_back({make});
    // These edits go by position in AllEffects and must come before the cases added below, because
    // back() is YUV only until then.
    cases.erase(cases.begin() + 6);               // reduce bits: CPU only
    cases[0].tolerance = 4;                       // HSL
    cases.back() = {cases.back().make, 3, false}; // YUV
    cases.push_back({Make<CThresholdEffect>({{"GrayscaleMode", 1}, {"Mode", 0}})});
    cases.push_back({Make<CSepiaEffect>({{"GrayscaleMode", 0}, {"Levels", 100}})});
    cases.push_back({Make<CSolarizeEffect>({{"SolarizeMode", 1}, {"Levels", 100}})});
    cases.push_back({Make<CParabolizeEffect>({{"ParabolizeMode", 1}})});
    cases.push_back({Make<CTemperatureEffect>({{"Levels", -200}})});
    cases.push_back({Make<CHueSaturationValueEffect>({{"SLevels", 40}})});
    cases.push_back({Make<CHueSaturationLigthnessEffect>({{"HLevels", 40}}), 6});
    cases.push_back({Make<CHueSaturationValueEffect>({{"HLevels", 300}}), 9});
    cases.push_back({[] {
                         auto* e = new CHueSaturationValueEffect();
                         e->HueCurve() = {{0, 30, 0, 1, 1}, {120, -20, 0, 1, 1}, {240, 0, 0, 1, 1}};
                         return e;
                     },
                     3});
    for (int strength : {100, 60}) {
        for (const Case& c : cases) {
            if (strength != 100 && !c.partialStrength)
                continue;
            CAdjustmentsEffect* probe = c.make();
            // The name is copied out before the effect is passed to RunOn, so later messages do
            // not touch the object.
            const std::string name = probe->GetRuntimeClassName();
            const Picture cpu = RunOn(probe, Ramp, strength, 1);
            CBufferedImage b;
            Ramp(b);
            EffectRun gpu(c.make(), strength, 2);
            CBufferedImage* y = gpu.On(b);
            ASSERT_NE(y, nullptr) << name;
            // A result with a texture shows that the shader path drew it; otherwise a fallback to
            // the CPU would compare the CPU with itself and pass.
            EXPECT_GE(y->TextureId(), 0) << name;
            const Picture g = Bytes(y);
            ASSERT_EQ(g.size(), cpu.size()) << name;
            int over = 0, worst = 0;
            for (std::size_t i = 0; i < g.size(); ++i) {
                const int d = std::abs(int(g[i]) - int(cpu[i]));
                worst = std::max(worst, d);
                over += d > 2;
            }
            if (c.tolerance == 2) {
                EXPECT_LE(over, int(g.size() / 1000))
                    << name << " at " << strength << " worst " << worst;
            }
            // Applies to each case, including those with a wider tolerance, for which the count
            // above is skipped.
            EXPECT_LE(worst, c.tolerance) << name << " at " << strength;
        }
    }
}

// Devices with fewer than 1024 fragment uniform components get the data-texture programs; both
// draw the same picture.
TEST(PixelEffects, DataTextureProgramsMatchTheUniformOnes) {
    auto hsl = [] {
        auto* e = new CHueSaturationLigthnessEffect();
        e->HueCurve() = {{0, 40, 0, 1, 1}, {180, -30, 0, 1, 1}};
        return e;
    };
    // The master curve from 10 to 240 puts the effect into the table mode, the one that needs the
    // lookup data.
    auto yuv = [] {
        auto* e = new CYUVEffect();
        auto master = CBaseCurve::CreateCurveParameter(0, 0);
        SetStartEndValuesRaw(master.get(), 10, 240);
        e->Curves().SetCurve(0, std::move(master));
        Set(*e, "VLevels", 12);
        return e;
    };
    qc::effecttest::GpuEffectsScope gpuAccess;
    for (const auto& make :
         {std::function<CAdjustmentsEffect*()>(hsl), std::function<CAdjustmentsEffect*()>(yuv)}) {
        Picture pictures[2];
        // With -1 the uniform program is expected, and 1023 is one below the 1024 components it
        // needs. Each limit gets its own device.
        for (int limit : {-1, 1023}) {
            QC_START_GL_DEVICE(device);
            // Set before the effect is made, because the choice of program is already fixed when
            // make returns, as the checks below show.
            device.device->TestHooks().maxFragmentUniformComponents = limit;
            qc::opengl::test::RunningDeviceScope scope(device.device.get());
            CAdjustmentsEffect* e = make();
            if (auto* h = dynamic_cast<CHueSaturationLigthnessEffect*>(e)) {
                EXPECT_EQ(h->UsesDataTexture(), limit > 0);
            }
            if (auto* y = dynamic_cast<CYUVEffect*>(e)) {
                EXPECT_EQ(y->UsesDataTexture(), limit > 0);
                EXPECT_EQ(y->ShaderMode(), 2);
            }
            EffectRun run(e, 100, 2);
            CBufferedImage b;
            Ramp(b);
            // Index 0 holds the uniform picture and index 1 the data-texture one.
            pictures[limit > 0] = Bytes(run.On(b));
        }
        // WorstColour would report 0 for an empty picture, so this check gives the next one its
        // meaning.
        EXPECT_FALSE(pictures[0].empty());
        EXPECT_LE(WorstColour(pictures[0], pictures[1]), 1);
        const Picture cpu = RunOn(make(), Ramp, 100, 1);
        EXPECT_LE(WorstColour(pictures[1], cpu), 5); // the CPU works on 8-bit planes
    }
}

// Stored levels beyond their ranges are clamped before the kernels; an empty frame draws nothing.
TEST(PixelEffects, StoredLevelsOutOfRangeAndEmptyFrames) {
    // Writes one value to both ends, so the level is the same at whichever frame is drawn.
    auto raw = [](CAdjustmentsEffect* e, const char* key, int value) {
        SetStartEndValuesRaw(e->FindParameter(key), value, value);
        return e;
    };
    // Pairs a level beyond the range with the nearest end, so a hue of -720 must draw like 0 and
    // not as two full turns back. Each effect is used for one run only.
    struct Case {
        const char* what;
        CAdjustmentsEffect* beyond;
        CAdjustmentsEffect* end;
    } cases[] = {
        {"posterize 1000", raw(new CPosterizeEffect(), "Levels", 1000),
         raw(new CPosterizeEffect(), "Levels", 255)},
        {"temperature 900", raw(new CTemperatureEffect(), "Levels", 900),
         raw(new CTemperatureEffect(), "Levels", 255)},
        {"solarize -50", raw(new CSolarizeEffect(), "Levels", -50),
         raw(new CSolarizeEffect(), "Levels", 0)},
        {"inverse 999", raw(new CInverseEffect(), "Levels", 999),
         raw(new CInverseEffect(), "Levels", 255)},
        {"hue -720", raw(new CHueSaturationValueEffect(), "HLevels", -720),
         raw(new CHueSaturationValueEffect(), "HLevels", 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunOn(c.beyond, Ramp), RunOn(c.end, Ramp)) << c.what;
    for (const Factory& make : AllEffects()) {
        EffectRun run(make());
        CBufferedImage empty;
        run.container.CurrentTime = 10;
        // Calls the filter directly with an image that was never created; afterwards the effect
        // must hold no picture.
        run.effect->ApplyFilter(nullptr, {}, PreparedPicture{&empty, 0, 0, 0, 0, 0});
        EXPECT_FALSE(ImageHoldsPicture(run.effect->GetBufferedImage()))
            << run.effect->GetRuntimeClassName();
    }
}
