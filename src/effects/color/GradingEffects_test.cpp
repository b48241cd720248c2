/*
 * Checks the colour grading and duotone effects by drawing a ramp picture through them and
 * comparing bytes, and by calling their table, storage and property methods directly. The small
 * helpers prepare an effect's parameters, and Draw then runs it at a given strength and mode and
 * returns the resulting bytes. The expected pictures come from the untouched ramp, from the same
 * grading record applied by hand, or from the CPU drawing when the shader is tested. Editor and
 * dialog callbacks are static and capture locals of the test that installs them, so those tests
 * set them back to null at the end.
 */
#include "effects/color/GradingEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "LogCapture.h"
#include "effects/color/ColorAdjustments.h"
#include "effects/color/ColorEffectTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/BaseEffectsParams.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::colortest;

namespace {

// Each call makes its own EffectRun and a fresh ramp, so two results can be compared byte by byte.
// The shader test passes mode 2; the other callers keep mode 1.
Picture Draw(CAdjustmentsEffect* e, int strength = 100, int mode = 1) {
    EffectRun run(e, strength, mode);
    CBufferedImage image;
    Ramp(image);
    return Bytes(run.On(image));
}

// Reset comes first so that two records passed through here end up with the same three levels,
// whatever they held before. The grading test depends on that to compare an effect with its
// reference.
void Grade(CBaseEffectsParams& p) {
    p.Reset();
    p.SetLevel("BrightnessLevel", 30);
    p.SetLevel("ContrastLevel", 20);
    p.SetLevel("SaturationLevel", 140);
}

// Parameters not listed keep their constructor defaults, so an empty list gives the plain
// black-to-white effect.
CDuotoneEffect* Duotone(std::initializer_list<std::pair<const char*, int>> longs = {}) {
    auto* e = new CDuotoneEffect();
    for (auto [k, v] : longs)
        Set(*e, k, v);
    return e;
}

// Both keys get the same colour, which keeps it constant over time. The key-frame test below sets
// the two keys apart to get a moving colour. Colours are 0x00BBGGRR, so 0x0000FF is red.
void SetColour(CBaseObject& e, const char* key, std::uint32_t colour) {
    e.FindParameter(key)->SetKeyValue(0, colour);
    e.FindParameter(key)->SetKeyValue(1, colour);
}

// Written to both keys for the same reason as the colours: the flag must hold at whatever frame is
// drawn.
void SetFlag(CBaseObject& e, const char* key, bool on) {
    e.FindParameter(key)->SetKeyValue(0, on);
    e.FindParameter(key)->SetKeyValue(1, on);
}

// HLS lightness of an 8-bit pixel, rounded.
int Lightness(int r, int g, int b) {
    // The added 1 rounds a half upwards: a largest channel of 255 and a smallest of 0 give 256 / 2
    // = 128, where plain integer division would give 127.
    return (std::max({r, g, b}) + std::min({r, g, b}) + 1) / 2;
}

} // namespace

TEST(ColorGradingEffect, RunsTheRecordAndMixesByStrength) {
    qc::effects::color::InstallColorAdjustments();
    auto* effect = new CColorGradingEffect();
    ASSERT_NE(effect->GetBaseEffectsParams(), nullptr);
    Grade(*effect->GetBaseEffectsParams());
    // The test runs the same record over the same source.
    CColorGradingEffect reference;
    Grade(*reference.GetBaseEffectsParams());
    CBufferedImage source, graded;
    Ramp(source);
    bool gpu = false;
    ASSERT_TRUE(reference.GetBaseEffectsParams()->ApplyBaseEffectsSrcDst(nullptr, source, graded,
                                                                         1.f, &gpu));
    const Picture expected = Bytes(&graded);
    EXPECT_EQ(Draw(effect), expected);
    // Guards the comparison above: if grading did nothing, both pictures would equal the ramp and
    // the test would prove nothing.
    EXPECT_NE(expected, RampBytes());
    // At 50 the per-channel mean of source and graded picture.
    auto* half = new CColorGradingEffect();
    Grade(*half->GetBaseEffectsParams());
    const Picture mixed = Draw(half, 50);
    const Picture ramp = RampBytes();
    for (std::size_t i = 0; i < mixed.size(); ++i) {
        // Every fourth byte is alpha and is left out of the mean. The integer division here
        // truncates, so a mix that rounds may differ by 1.
        if (i % 4 != 3) {
            ASSERT_LE(std::abs(int(mixed[i]) - (int(ramp[i]) + int(expected[i])) / 2), 1) << i;
        }
    }
    // Strength 0 must give back the source exactly, even with a record that would change it.
    auto* none = new CColorGradingEffect();
    Grade(*none->GetBaseEffectsParams());
    EXPECT_EQ(Draw(none, 0), ramp);
}

TEST(ColorGradingEffect, EditSettingsAsksTheEditorOnlyInAContainer) {
    std::vector<std::tuple<unsigned, CBaseObject*, int>> posted;
    CColorGradingEffect::SetEditorPost(
        [&](unsigned m, CBaseObject* e, int f) { posted.emplace_back(m, e, f); });
    CColorGradingEffect loose;
    CBaseParameter* button = loose.FindParameter("ShowParameters");
    ASSERT_NE(button, nullptr);
    // OnPropertyChanged is called by hand here, so the button has to be marked as changed first,
    // as a press in the grid would do.
    button->SetChangedFlag(true);
    loose.OnPropertyChanged(button);
    // An effect outside a container has no editor window to address, so the press must post
    // nothing.
    EXPECT_TRUE(posted.empty());
    CTestContainer container;
    auto* e = new CColorGradingEffect();
    qc::effecttest::AttachShown(container, e);
    e->FindParameter("ShowParameters")->SetChangedFlag(true);
    e->OnPropertyChanged(e->FindParameter("ShowParameters"));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0], std::make_tuple(1208u, static_cast<CBaseObject*>(e), 128));
    // The callback holds a reference to the local list of posts and would dangle once the test
    // returns.
    CColorGradingEffect::SetEditorPost(nullptr);
    EXPECT_TRUE(e->IsKindOf("CColorGradingEffect"));
    EXPECT_TRUE(e->IsKindOf("CAdjustmentsEffect"));
    EXPECT_TRUE(e->IsKindOf("CBaseVisualEffect"));
}

TEST(DuotoneEffect, MiddlePositionRoundsHalvesToEvenAndClamps) {
    CDuotoneEffect e;
    // The middle point is off by default, and -1 says that there is no middle stop.
    EXPECT_EQ(e.GetMiddlePosition(0), -1);
    SetFlag(e, "DualtoneUseMidpoint", true);
    // Rounding happens before the multiplication. 50.5 goes to the even 50 and gives 5000, and
    // 51.5 goes to 52 and gives 5200. 0.01 rounds to 0 and is raised to 1, while 99.99 rounds to
    // 100, gives 10000 and is lowered to 9999, so the middle stop cannot land on either end.
    for (auto [value, expected] : {std::pair{0.01, 1}, {99.99, 9999}, {50.5, 5000}, {51.5, 5200}}) {
        e.FindParameter("DualtoneMPos")->SetKeyValue(0, value);
        e.FindParameter("DualtoneMPos")->SetKeyValue(1, value);
        EXPECT_EQ(e.GetMiddlePosition(0), expected) << value;
    }
}

TEST(DuotoneEffect, TablesFromColoursMiddleAndGradients) {
    CBufferedImage table;
    // Defaults: black to white, opaque: entry i is grey i.
    CDuotoneEffect plain;
    // The table is built straight from the parameters, so no picture or container is needed.
    plain.BuildLookupTable(0, table);
    ASSERT_EQ(table.Width(), 256);
    // (The ramp writer spreads the two stops over 256 entries: entry i is i × 255/256.)
    for (int i : {0, 1, 127, 128, 254, 255}) {
        const std::uint8_t* p = table.GetBits() + 4 * i;
        EXPECT_NEAR(p[0], i, 1);
        EXPECT_NEAR(p[2], i, 1);
        EXPECT_EQ(p[3], 255);
    }
    // Middle point off: the middle base colour is the mean, but there is no middle stop.
    CDuotoneEffect red;
    // Red, green and blue in turn. Halfway from red to green, entry 128 should hold about 128
    // green and 127 red, and any blue there could come only from the unused middle colour.
    SetColour(red, "DualtoneColorFrom", 0x0000FF);
    SetColour(red, "DualtoneColorTo", 0x00FF00);
    SetColour(red, "DualtoneColorBetween", 0xFF0000);
    red.BuildLookupTable(0, table);
    const std::uint8_t* mid = table.GetBits() + 4 * 128;
    EXPECT_EQ(mid[0], 0) << "no blue middle stop";
    EXPECT_NEAR(mid[1], 128, 1);
    EXPECT_NEAR(mid[2], 127, 1);
    SetFlag(red, "DualtoneUseMidpoint", true);
    red.BuildLookupTable(0, table);
    // The bound is 250 and not 255 because entry 128 need not fall exactly on the middle stop.
    EXPECT_GE(table.GetBits()[4 * 128], 250) << "blue middle stop";
    // Gradient mode with empty lists: the start and end colours at 0 and 10000.
    CDuotoneEffect gradient;
    SetColour(gradient, "DualtoneColorFrom", 0x102030);
    SetFlag(gradient, "UseGradient", true);
    gradient.BuildLookupTable(0, table);
    // Also checks the byte order: 0x102030 is blue 0x10, green 0x20, red 0x30, and blue comes
    // first in an entry.
    EXPECT_EQ(table.GetBits()[0], 0x10);
    EXPECT_EQ(table.GetBits()[2], 0x30);
    EXPECT_GE(table.GetBits()[4 * 255], 254);
}

TEST(DuotoneEffect, DrawsByLightnessKeepsAlphaAndPassesTransparentStops) {
    const Picture ramp = RampBytes();
    const Picture grey = Draw(new CDuotoneEffect());
    ASSERT_EQ(grey.size(), ramp.size());
    for (std::size_t i = 0; i < ramp.size(); i += 4) {
        // Picture bytes run B, G, R, A, so red is at i + 2.
        const int l = Lightness(ramp[i + 2], ramp[i + 1], ramp[i]);
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(grey[i + std::size_t(c)], l, 1) << i;
        ASSERT_EQ(grey[i + 3], ramp[i + 3]);
    }
    // An opacity-0 stop everywhere shows the untouched source.
    EXPECT_EQ(Draw(Duotone({{"DualtoneOpacityFrom", 0}, {"DualtoneOpacityTo", 0}})), ramp);
    EXPECT_EQ(Draw(new CDuotoneEffect(), 0), ramp);
    // Key-framed colours rebuild the table at each frame without an invalidation.
    auto* animated = new CDuotoneEffect();
    animated->FindParameter("DualtoneColorTo")->SetKeyValue(0, std::uint32_t(0xFFFFFF));
    animated->FindParameter("DualtoneColorTo")->SetKeyValue(1, std::uint32_t(0x0000FF));
    animated->FindParameter("DualtoneColorTo")->SetChangingMode(1, false);
    EffectRun run(animated);
    CBufferedImage a;
    Ramp(a);
    const Picture at10 = Bytes(run.On(a));
    run.container.CurrentTime = 90;
    CBufferedImage b;
    Ramp(b);
    // Sizes in a PreparedPicture are fixed point with 12 fraction bits, hence the factor 4096. The
    // effect is driven directly here, with no call to InvalidateCache between the two frames.
    animated->ApplyFilter(nullptr, {},
                          PreparedPicture{&b, 0, 0, b.Width() * 4096, b.Height() * 4096, 0});
    EXPECT_NE(Bytes(animated->GetPreparedPicture().Image), at10);
}

TEST(DuotoneEffect, GradientListsSaveLoadAndCopy) {
    CDuotoneEffect e;
    // The three stops use different positions, values and sources, so a field that is lost or
    // swapped in storage shows up in the comparison.
    e.GradientColors() = {{0, 0x112233, 1}, {4000, 0xA0B0C0, 0}, {10000, 0xFFFFFF, 2}};
    e.GradientAlphas() = {{0, 0xFFFFFFFFu, 1}, {10000, 0x80808080u, 2}};
    const std::string path = (qc::test::TestRoot() / "duotone.stg").string();
    {
        // The inner block closes the writer before the same file is opened for reading.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        EXPECT_TRUE(e.Save(root, nullptr));
        EXPECT_TRUE(root.Commit());
    }
    CDuotoneEffect loaded;
    // A stray stop is put in beforehand to prove that Load replaces the list and does not append
    // to it.
    loaded.GradientColors() = {{5, 5, 5}};
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(loaded.Load(root, nullptr));
    auto same = [](const std::vector<CDuotoneEffect::GradientStop>& a,
                   const std::vector<CDuotoneEffect::GradientStop>& b) {
        // This form of std::equal takes both ends, so lists of different lengths compare as
        // different.
        return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](auto& x, auto& y) {
            return x.position == y.position && x.value == y.value && x.source == y.source;
        });
    };
    EXPECT_TRUE(same(loaded.GradientColors(), e.GradientColors()));
    EXPECT_TRUE(same(loaded.GradientAlphas(), e.GradientAlphas()));
    std::unique_ptr<CBaseObject> clone(e.Clone(0));
    EXPECT_TRUE(
        same(static_cast<CDuotoneEffect*>(clone.get())->GradientColors(), e.GradientColors()));
}

TEST(DuotoneEffect, GradientDialogCancelRestoresAndOkSorts) {
    CTestContainer container;
    auto* e = new CDuotoneEffect();
    qc::effecttest::AttachShown(container, e);
    bool answer = false;
    CDuotoneEffect::SetGradientDialog([&](CDuotoneEffect& d, const auto&, const auto&) {
        EXPECT_EQ(d.GradientColors().size(), 2u) << "filled from the parameters";
        // The new stop goes in front although its position is 7000. After OK it must be at index
        // 1, between the stops at 0 and 10000, which shows that the list was sorted.
        d.GradientColors().insert(d.GradientColors().begin(), {7000, 0x00FF00, 0});
        return answer;
    });
    CBaseParameter* button = e->FindParameter("P2Gradient");
    button->SetChangedFlag(true);
    e->OnPropertyChanged(button);
    EXPECT_TRUE(e->GradientColors().empty()) << "cancelled";
    // Starts as true so that the check below passes only if the parameter really delivers false.
    bool gradient = true;
    e->FindParameter("UseGradient")->GetKeyValue(0, &gradient);
    EXPECT_FALSE(gradient);
    answer = true;
    e->OnPropertyChanged(button);
    ASSERT_EQ(e->GradientColors().size(), 3u);
    EXPECT_EQ(e->GradientColors()[1].position, 7000);
    e->FindParameter("UseGradient")->GetKeyValue(0, &gradient);
    EXPECT_TRUE(gradient);
    CDuotoneEffect::SetGradientDialog(nullptr);
}

TEST(GradingEffects, ShadersAgreeWithTheCpu) {
    qc::effects::color::InstallColorAdjustments();
    auto duotone = [] {
        auto* e = new CDuotoneEffect();
        SetColour(*e, "DualtoneColorFrom", 0x401000);
        SetColour(*e, "DualtoneColorTo", 0x20E0FF);
        SetFlag(*e, "DualtoneUseMidpoint", true);
        Set(*e, "DualtoneOpacityBetween", 90);
        return e;
    };
    // The CPU pictures are made before the GL device starts, so they cannot come from the shader.
    const Picture cpu = Draw(duotone()), cpuHalf = Draw(duotone(), 60);
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (auto [strength, expected] : {std::pair{100, &cpu}, {60, &cpuHalf}}) {
        const Picture gpu = Draw(duotone(), strength, 2);
        // Confirms that the shader really ran. A quiet fall back to the CPU would otherwise match
        // the expected picture and pass.
        EXPECT_EQ(device.device->TestHooks().lastProgramId.load(), 1103);
        ASSERT_EQ(gpu.size(), expected->size());
        int worst = 0;
        for (std::size_t i = 0; i < gpu.size(); ++i)
            worst = std::max(worst, std::abs(int(gpu[i]) - int((*expected)[i])));
        // Shader and CPU arithmetic round differently, so each byte, alpha included, may be off by
        // up to 2.
        EXPECT_LE(worst, 2) << strength;
    }
}

TEST(DuotoneEffect, AnimatedWhileTheStopsDifferFromTheLastFrame) {
    auto* e = new CDuotoneEffect();
    EffectRun run(e);
    CBufferedImage image;
    Ramp(image);
    // This draw records the stops of the last frame, which the checks below compare against.
    // Nothing is drawn after it.
    ASSERT_NE(run.On(image), nullptr);
    EXPECT_FALSE(e->IsAnimatedAt(10));
    e->GradientColors() = {{0, 0x0000FF, 0}, {10000, 0xFFFFFF, 2}};
    EXPECT_FALSE(e->IsAnimatedAt(10)) << "the gradient lists count only in gradient mode";
    SetFlag(*e, "UseGradient", true);
    EXPECT_TRUE(e->IsAnimatedAt(10));
}
