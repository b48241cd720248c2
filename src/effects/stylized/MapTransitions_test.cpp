// The flow transform and paper burn transitions: the values of a frame as the programs receive
// them (the pass spy), their maps and saved seeds, and their pictures on the software renderer.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "LogCapture.h"
#include "effects/stylized/FlowBurnEffects.h"
#include "effects/stylized/StylizedTestSupport.h"
#include "model/library/ResourceImage.h"

using qc::effects::light::PassSpy;
using qc::lighttest::Drawn;
using qc::lighttest::FillGradient;
using qc::lighttest::Px;

namespace {

// No GL device is started in this helper, so At must hand back the very image it was given,
// checked by address. The effect's own image must be empty and the spy must have seen no pass.
template <class Effect> void ReleasesWithoutDevice() {
    Drawn<Effect> run;
    CBufferedImage image;
    FillGradient(image, 16, 16);
    PassSpy spy;
    EXPECT_EQ(run.At(image).Image, &image) << Effect::kClassName;
    EXPECT_TRUE(ImageIsEmpty(run.effect->GetBufferedImage()));
    EXPECT_TRUE(spy.passes.empty());
}

// The number of octaves the burn's layered noise sums for a quality.
int Octaves(float quality) {
    int n = 0;
    // The first octave has frequency 1 and each further one multiplies it by 2.1121, as long as it
    // stays strictly below 2.1121^quality. Quality 1 counts just i = 1, because 2.1121 is no
    // longer below the limit; quality 0 counts none. The repeated float multiplication can land on
    // either side of the limit at higher qualities.
    for (float i = 1; i < std::pow(2.1121f, quality); i *= 2.1121f)
        ++n;
    return n;
}

} // namespace

TEST(MapTransitions, WithoutADeviceTheyReleaseTheirImage) {
    qc::test::LogCapture log;
    ReleasesWithoutDevice<CGLFlowTransformEffect>();
    ReleasesWithoutDevice<CGLPaperBurnEffect>();
    // Running without a device is an ordinary case for both transitions, so neither may write a
    // log entry.
    EXPECT_TRUE(log.Entries().empty());
}

TEST(FlowTransform, FadeOutCurveAndStripeSwitch) {
    struct Case {
        double e, l, h;
    };
    // Each case is the progress e, the limit l and the expected opacity. With l = 0 the fall is
    // linear: 0.3 leaves 0.7. With l above 0 the expected value stays 1 up to l and then follows a
    // smooth step over the rest: (0.5005 - 0.001) / (1 - 0.001) = 0.5, which gives 1 - 0.5. A
    // limit of 1 leaves no range to fade over, so 1 is expected even at e = 1.
    for (const Case c : {Case{0.3, 0.0, 0.7}, Case{0.9, 0.0, 0.1}, Case{0.0005, 0.001, 1.0},
                         Case{0.5005, 0.001, 1 - (3 - 2 * 0.5) * 0.5 * 0.5}, Case{0.99, 1.0, 1.0},
                         Case{1.0, 1.0, 1.0}})
        EXPECT_NEAR(CGLFlowTransformEffect::FadeOut(c.e, c.l), c.h, 1e-9) << c.e << " " << c.l;
    Drawn<CGLFlowTransformEffect> run;
    // ComputeFrame takes no frame argument, so the container's time is set to the same frame 40
    // that is drawn below.
    run.container.CurrentTime = 40;
    CBufferedImage image;
    FillGradient(image, 8, 8);
    run.At(image, 40); // the frame the values are taken at
    auto v = run.effect->ComputeFrame();
    EXPECT_EQ(v.omega, 0.0f) << "1 + 1 below 2.5";
    // Raising one path value to 2 makes the sum 2 + 1 = 3, which passes the 2.5 threshold and
    // switches omega from 0 to 1.
    run.Set("GLFGlowT_PathX", 2);
    run.At(image, 40);
    v = run.effect->ComputeFrame();
    EXPECT_EQ(v.omega, 1.0f);
    EXPECT_EQ(v.px, 2.0f);
}

TEST(FlowTransform, ProgramValuesAtTheLevelAndTimeInversion) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 32, 24);
    Drawn<CGLFlowTransformEffect> run;
    PassSpy spy;
    run.Set("Levels", 0);
    run.At(image, 10);
    // An ASSERT, because the checks below read the last recorded pass and need one to exist.
    ASSERT_EQ(spy.passes.size(), 1u);
    EXPECT_EQ(spy.Last().programId, 1046);
    EXPECT_FLOAT_EQ(spy.Vector("v3TimeInvTFade").x, 0.0f) << "no distortion at level 0";
    EXPECT_FLOAT_EQ(spy.Vector("v3TimeInvTFade").z, 1.0f);
    EXPECT_FLOAT_EQ(spy.Vector("v3Params").y, 1.0f) << "scale 100 %";
    // Time inversion at level 0: the full distortion (50 %), the picture faded out.
    run.Set("GLFGlowT_Inverse", 1);
    run.At(image, 11);
    EXPECT_FLOAT_EQ(spy.Vector("v3TimeInvTFade").x, 0.5f);
    EXPECT_FLOAT_EQ(spy.Vector("v3TimeInvTFade").y, 0.0f);
    EXPECT_FLOAT_EQ(spy.Vector("v3TimeInvTFade").z, 0.0f);
    // The fade-in curve on the distortion, the transparency switch.
    run.Set("GLFGlowT_StrengthFade", 1);
    // The strength is stored in thousandths: 250 is 0.25. The smooth step expected below is then
    // (3 - 0.5) * 0.0625 = 0.15625 in place of the plain 0.25.
    run.Set("GLFGlowT_Strength", 250);
    run.Set("GLFGlowT_UseDistanceAlpha", 1);
    run.At(image, 12);
    EXPECT_FLOAT_EQ(spy.Vector("v3TimeInvTFade").x, float((3 - 2 * 0.25) * 0.25 * 0.25));
    EXPECT_FLOAT_EQ(spy.Vector("v3Params").z, 1.0f);
    EXPECT_FALSE(ImageIsEmpty(run.effect->GetBufferedImage()));
    // "m_bDirectly" sets the inversion and turns the fade-out the other way.
    PropertyValue on = std::int32_t(1);
    run.effect->SetProperty("m_bDirectly", on);
    EXPECT_EQ(qc::lighttest::SwitchOf(*run.effect, "GLFGlowT_Inverse"), 1);
    EXPECT_EQ(qc::lighttest::SwitchOf(*run.effect, "GLFGlowT_UseFade"), 0);
    // SetProperty takes the value by reference and leaves it empty once the effect has handled it,
    // so the variable cannot be used again afterwards.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(on));
}

TEST(FlowTransform, AStoredObjectIdThatNamesNothingKeepsTheNoise) {
    qc::objtest::CTestContainer container;
    auto* effect = new CGLFlowTransformEffect();
    qc::effecttest::AttachShown(container, effect);
    const bool loaded = qc::effecttest::LoadWithSection(
        *effect,
        FMTID{0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}},
        [](CPropertiesWriter& w) {
            w.WriteDouble("RandValue", 0.25);
            // The container holds no resource with this id, so the load has to succeed and keep
            // the seed although the map cannot be found.
            w.WriteInt("ObjectID", 4711);
        });
    EXPECT_TRUE(loaded);
    EXPECT_FLOAT_EQ(effect->RandValue(), 0.25f);
    EXPECT_FALSE(effect->GetResource(0));
    // No frame is drawn in this test, so the rebuild is called directly. With nothing to take
    // over, the map stays empty and its id stays -1.
    effect->RebuildMapImage();
    EXPECT_TRUE(ImageIsEmpty(effect->MapImage()));
    EXPECT_EQ(effect->MapResourceId(), -1);
}

// Stored seeds beyond a float's range read as its largest; one that is not a number keeps the
// effect's own seed.
TEST(FlowTransform, ExtremeStoredSeedsReadWithinAFloat) {
    // The seed is written as a double but held as a float. Finite values out of range are expected
    // to be clamped to the largest float of the same sign, while infinity and NaN are expected to
    // be ignored.
    const float kMax = std::numeric_limits<float>::max();
    const struct {
        double stored;
        bool keeps; // the effect's own seed stays
        float want;
    } cases[] = {{0.25, false, 0.25f},
                 {1e300, false, kMax},
                 {-1e300, false, -kMax},
                 {std::nan(""), true, 0},
                 {HUGE_VAL, true, 0}};
    for (const auto& c : cases) {
        qc::objtest::CTestContainer container;
        auto* effect = new CGLFlowTransformEffect();
        qc::effecttest::AttachShown(container, effect);
        // Read before the section is loaded, since the load may replace it. Each case uses a new
        // effect, so one case's seed cannot carry over into the next.
        const float own = effect->RandValue();
        EXPECT_TRUE(qc::effecttest::LoadWithSection(
            *effect,
            FMTID{0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}},
            [&](CPropertiesWriter& w) { w.WriteDouble("RandValue", c.stored); }));
        EXPECT_FLOAT_EQ(effect->RandValue(), c.keeps ? own : c.want) << c.stored;
    }
}

TEST(PaperBurn, BurnParametersFollowTheSwitches) {
    Drawn<CGLPaperBurnEffect> run;
    CBufferedImage image;
    FillGradient(image, 8, 8);
    // Sets the level, draws a frame whose number depends on it, and returns the parameters for a
    // 40 by 20 picture. That size is where the ratio 20 / 40 = 0.5 checked below comes from.
    const auto at = [&](int level) {
        run.Set("Levels", level);
        run.At(image, 10 + level);
        return run.effect->ComputeBurnParams(40, 20);
    };
    // Direction 0: d = 1 everywhere.
    float vertical = 0;
    // Direction returns three weights and also writes the vertical flag through the pointer. With
    // the first two weights 0, the position in the picture has no influence.
    const auto none = CGLPaperBurnEffect::Direction(0, &vertical);
    EXPECT_EQ(none[0], 0);
    EXPECT_EQ(none[1], 0);
    EXPECT_EQ(none[2], 1);
    EXPECT_EQ(vertical, 1);
    const auto left = CGLPaperBurnEffect::Direction(1, &vertical);
    EXPECT_EQ(left[0], 1);
    EXPECT_EQ(left[2], 1) << "1 - u: the left side burns first";
    (void)CGLPaperBurnEffect::Direction(3, &vertical);
    EXPECT_EQ(vertical, 0);
    // Fade in: nothing burnt at level 0, the factor 1 from 10 %.
    auto P = at(0);
    // Without the clean start the factor is already 1 at level 0; the switch set next turns on the
    // ramp.
    EXPECT_FLOAT_EQ(P[14], 1.0f);
    run.Set("GLPBr_Clean", 1);
    P = at(0);
    EXPECT_FLOAT_EQ(P[14], 0.0f);
    // The ramp spans the first tenth of the level, so 5 % gives 0.05 / 0.1 = 0.5 and 10 % reaches
    // 1.
    P = at(5);
    EXPECT_FLOAT_EQ(P[14], 0.5f);
    P = at(10);
    EXPECT_FLOAT_EQ(P[14], 1.0f);
    EXPECT_FLOAT_EQ(P[1], 0.5f) << "H / W";
    // Plus and overlay, the opacity.
    EXPECT_FLOAT_EQ(P[16], 0.0f) << "overlay by default";
    run.Set("GLPBr_Blend", 0);
    EXPECT_FLOAT_EQ(at(10)[16], 1.0f);
    EXPECT_FLOAT_EQ(at(10)[17], 0.0f) << "opacity 100 % keeps the rim colours";
    // The opacity is in thousandths and the entry holds what is missing from it: 500 gives 1 - 0.5
    // = 0.5.
    run.Set("GLPBr_Mix", 500);
    EXPECT_FLOAT_EQ(at(10)[17], 0.5f);
    // Quality q: one octave per power of 2.1121 below 2.1121^q.
    run.Set("GLPBr_FireQuality", 1);
    EXPECT_EQ(Octaves(at(10)[5]), 1);
    run.Set("GLPBr_FireQuality", 10);
    // One octave of tolerance, because Octaves builds its powers by repeated float multiplication
    // and the last comparison is between nearly equal numbers.
    EXPECT_NEAR(Octaves(at(10)[5]), 10, 1);
    // Time inversion swaps the burnt share.
    EXPECT_FLOAT_EQ(P[12], 0.0f);
    // P is still the array taken at level 10 before the blend, opacity and quality were changed;
    // the calls in between read their own results.
    EXPECT_FLOAT_EQ(P[13], -1.0f);
    run.Set("GLPBr_Inverse", 1);
    P = at(10);
    EXPECT_FLOAT_EQ(P[12], 1.0f);
    EXPECT_FLOAT_EQ(P[13], 1.0f);
}

TEST(PaperBurn, FullLevelBurnsEverythingAndLevelZeroKeepsThePicture) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 48, 32);
    Drawn<CGLPaperBurnEffect> run;
    PassSpy spy;
    run.Set("Levels", 100);
    run.At(image, 10);
    ASSERT_EQ(spy.passes.size(), 1u);
    EXPECT_EQ(spy.Last().programId, 1045);
    CBufferedImage& own = run.effect->GetBufferedImage();
    // The pixel loops read the image directly, so the test stops here if it has no bits.
    ASSERT_TRUE(own.GetBits());
    int maxAlpha = 0;
    for (int y = 0; y < own.Height(); ++y)
        for (int x = 0; x < own.Width(); ++x)
            maxAlpha = std::max<int>(maxAlpha, Px(own, x, y)[3]);
    EXPECT_EQ(maxAlpha, 0) << "fully transparent at level 1";
    run.Set("Levels", 0);
    run.At(image, 11);
    ASSERT_TRUE(own.GetBits());
    int worst = 0;
    for (int y = 0; y < own.Height(); ++y)
        for (int x = 0; x < own.Width(); ++x)
            for (int c = 0; c < 4; ++c)
                worst = std::max(worst, std::abs(int(Px(own, x, y)[c]) - int(Px(image, x, y)[c])));
    // One step per channel is allowed for the rounding of a trip through the renderer.
    EXPECT_LE(worst, 1) << "unchanged at level 0";
}

TEST(FlowTransform, AChosenImageReplacesTheNoiseAsTheMap) {
    QC_START_GL_DEVICE(device);
    qc::lighttest::GpuScope gpu(device.device.get());
    CBufferedImage image;
    FillGradient(image, 48, 32);
    // The largest difference in a colour channel between the result and the source picture; alpha
    // is left out.
    const auto worst = [&](CBufferedImage& own) {
        int w = 0;
        if (!own.GetBits())
            return 999;
        for (int y = 0; y < own.Height(); ++y)
            for (int x = 0; x < own.Width(); ++x)
                for (int c = 0; c < 3; ++c)
                    w = std::max(w, std::abs(int(Px(own, x, y)[c]) - int(Px(image, x, y)[c])));
        return w;
    };
    Drawn<CGLFlowTransformEffect> run;
    run.Set("Levels", 100);
    // With the fade-out off, the measured difference comes from the displacement and not from a
    // change of opacity.
    run.Set("GLFGlowT_UseFade", 0);
    run.At(image, 10);
    EXPECT_GT(worst(run.effect->GetBufferedImage()), 40) << "pushed along the noise";
    // A flat mid-grey map flows nowhere.
    std::shared_ptr<CResourceLibrary> none;
    auto* map = new CResourceImage(none);
    // The id must equal the value given to the "Image" parameter below, as that is how the map is
    // chosen.
    map->m_nObjectID = 7;
    ASSERT_TRUE(map->GetImage().Create(16, 16, 32, false));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            for (int c = 0; c < 4; ++c)
                Px(map->GetImage(), x, y)[c] = 128;
    ASSERT_TRUE(run.effect->SetResource(0, ResourceRef(map)));
    // Drops the test's own reference. The map is still used by the next frame, so the effect has
    // to hold one itself.
    map->Release();
    run.Set("Image", 7);
    // Setting the resource and the parameter does not touch the map yet: its id changes from -1 to
    // 7 when frame 11 is drawn.
    EXPECT_EQ(run.effect->MapResourceId(), -1) << "rebuilt on the next frame";
    run.At(image, 11);
    EXPECT_EQ(run.effect->MapResourceId(), 7);
    EXPECT_FALSE(ImageIsEmpty(run.effect->MapImage()));
    EXPECT_LE(worst(run.effect->GetBufferedImage()), 3);
    // Back to none: the noise again.
    EXPECT_TRUE(run.effect->SetResource(0, {}));
    // Both halves of the choice are undone, the resource and its id, before the next frame goes
    // back to the noise.
    run.Set("Image", -1);
    run.At(image, 12);
    EXPECT_EQ(run.effect->MapResourceId(), -1);
    EXPECT_GT(worst(run.effect->GetBufferedImage()), 40);
}
