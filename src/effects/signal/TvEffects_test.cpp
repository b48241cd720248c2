/*
 * Checks four television-style effects, ids 1603 to 1606, from their parameters to the pictures
 * they draw, and borrows CGlitchEffect for the allocation test. Most tests hand an effect to an
 * EffectRun and call On with an image and often a frame number. The returned pointer tells the
 * outcome: the address of the input means the picture passed through, another address means the
 * effect drew. Pure calculations such as RollAt and StrideAt are called directly, without a
 * render.
 */
#include "effects/signal/TvEffects.h"

#include <gtest/gtest.h>

#include <thread>

#include "LogCapture.h"
#include "effects/base/FilterTestSupport.h"
#include "effects/signal/GlitchEffect.h"
#include "effects/signal/SignalRegistration.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParameterComplexBool.h"
#include "pixel/kernels/tv/TvRoutines.h"

using namespace qc::filtertest;

namespace {

// Rows counted from the lowest address, as the routines count them.
const std::uint8_t* MemoryRow(CBufferedImage& image, int r) {
    // A negative stride stores the picture bottom-up, so its lowest address holds the last picture
    // row: with 12 rows, r = 0 gives row 11, and r = 11 gives row 0.
    const int top = image.Stride() < 0 ? image.Height() - 1 - r : r;
    return At(image, 0, top);
}

TEST(TvEffects, ClassesAndSettings) {
    struct Case {
        int id;
        const char* name;
        const char* category;
    } cases[] = {
        {1603, "CAgingTVEffect", "AgingTVSettings"},
        {1604, "CBrokenTVEffect", "BrokenTVSettings"},
        {1605, "CRandomDotStereoTVEffect", "RandomDotStereoTV"},
        {1606, "CRndmTVEffect", "NoiseTV"},
    };
    CObjectFactory factory;
    RegisterSignalEffectClasses(factory);
    for (const Case& c : cases) {
        CBaseObject* o = factory.Create(c.id);
        ASSERT_NE(o, nullptr) << c.id;
        EXPECT_TRUE(o->IsKindOf(c.name));
        EXPECT_EQ(o->GetClassId(), c.id);
        EXPECT_NE(o->FindParameter(c.category), nullptr);
        EXPECT_EQ(o->FindParameter("ObjectPreset"), nullptr);
        EXPECT_EQ(o->FindParameter("EffectHWModes"), nullptr);
        // The factory hands out a raw pointer, so each pass gives its object back by hand.
        o->Release();
    }
    CAgingTVEffect aging;
    // The scratch count is a constant; the switches are key-framed.
    EXPECT_EQ(aging.FindParameter("ScratchesNumber")->GetFlags() & 4, 4);
    for (const char* key : {"UseColorAging", "UsePits", "UseDust"})
        EXPECT_NE(dynamic_cast<CParameterComplexBool*>(aging.FindParameter(key)), nullptr) << key;
}

// The offset is step times frame times zoom: 30 * 3 * 0.5 = 45. Its sign follows the step, and
// frame 0 gives 0 for the step of 7.
TEST(TvEffects, BrokenTvRollsByTheStepAndHoldsAtZero) {
    struct Case {
        int step, frame;
        double zoom;
        std::int64_t offset;
    } cases[] = {
        {30, 3, 1, 90}, {-30, 3, 1, -90}, {30, 3, 0.5, 45}, {0, 50, 1, 0}, {7, 0, 1, 0},
    };
    for (const Case& c : cases) {
        CBrokenTVEffect e;
        Set(e, "ScrollingStep", c.step);
        EXPECT_EQ(e.RollAt(c.frame, c.zoom).offset, c.offset) << c.step << " " << c.zoom;
    }
    CBrokenTVEffect e;
    Set(e, "NoiseHeight", 10);
    // The band's height scales with the zoom as well: 10 * 0.5 = 5 rows.
    EXPECT_EQ(e.RollAt(0, 0.5).noiseRows, 5);

    // Step 0: the picture holds at every frame; the band stays on the first rows of the buffer.
    auto* still = new CBrokenTVEffect();
    Set(*still, "ScrollingStep", 0);
    Set(*still, "NoiseHeight", 3);
    EffectRun run(still);
    for (int frame : {4, 40}) {
        CBufferedImage image;
        Pattern(image, 20, 12, true);
        // The reference is a second image with the same pattern, so the comparison does not depend
        // on what the run does to its input.
        CBufferedImage source;
        Pattern(source, 20, 12, true);
        CBufferedImage* out = run.On(image, frame);
        ASSERT_NE(out, &image);
        // Rows 0 to 2 belong to the noise band of height 3 and are left out, as their content is
        // not predictable.
        for (int r = 3; r < 12; ++r)
            EXPECT_EQ(std::memcmp(MemoryRow(*out, r), MemoryRow(source, r), 20 * 4), 0) << r;
    }
    // No band: the whole picture equals the source.
    auto* plain = new CBrokenTVEffect();
    Set(*plain, "ScrollingStep", 0);
    Set(*plain, "NoiseHeight", 0);
    EffectRun quiet(plain);
    CBufferedImage image, source;
    Pattern(image, 20, 12, true);
    Pattern(source, 20, 12, true);
    CBufferedImage* out = quiet.On(image, 9);
    EXPECT_TRUE(SamePixels(*out, source));
    EXPECT_TRUE(out->IsOpaque()) << "the source's flag";
}

TEST(TvEffects, StrideHeldAboveZeroAndStereogramOpaque) {
    CRandomDotStereoTVEffect e;
    Set(e, "Stride", 1);
    // 1 * 0.001 falls below one pixel, and the result is held at 1.
    EXPECT_EQ(e.StrideAt(0, 0.001), 1) << "0 after the zoom";
    Set(e, "Stride", 80);
    EXPECT_EQ(e.StrideAt(0, 0.5), 40);
    EffectRun run(new CRandomDotStereoTVEffect());
    CBufferedImage image;
    Pattern(image, 40, 16, false);
    CBufferedImage* out = run.On(image, 2);
    ASSERT_NE(out, &image);
    EXPECT_TRUE(out->IsOpaque());
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(At(*out, x, y)[3], 255);
}

TEST(TvEffects, VisibleEffectsRedrawEveryFrameAndAgingStartsAfresh) {
    EffectRun run(new CAgingTVEffect());
    auto* aging = static_cast<CAgingTVEffect*>(run.effect);
    EXPECT_TRUE(aging->IsAnimatedAt(5));
    CBufferedImage image;
    Pattern(image, 24, 16, true);
    ASSERT_NE(run.On(image, 1), &image);
    EXPECT_NE(aging->KernelContext().privateSettings, nullptr) << "the scratches carry over";
    (void)aging->IsAnimatedAt(0);
    // The query at time 0 has a side effect: it drops the settings that the first run left behind.
    EXPECT_EQ(aging->KernelContext().privateSettings, nullptr);
    // Another render comes before ResetRuntimeState, so that the null checked last is not merely
    // the one left by the query above.
    ASSERT_NE(run.On(image, 2), &image);
    aging->ResetRuntimeState();
    EXPECT_EQ(aging->KernelContext().privateSettings, nullptr);
}

TEST(TvEffects, TwoThreadsRenderAtOnce) {
    // The routines share one generator: two effects prepared on two threads at once.
    auto work = [](CAdjustmentsEffect* e) {
        EffectRun run(e);
        CBufferedImage image;
        Pattern(image, 64, 48, true);
        // Only the fact that a picture was drawn is checked. Each thread has its own effect and
        // images.
        for (int f = 0; f < 40; ++f)
            EXPECT_NE(run.On(image, f), &image);
    };
    std::thread a(work, new CRndmTVEffect()), b(work, new CBrokenTVEffect());
    // Both threads must be joined before their objects go out of scope, since destroying a
    // joinable std::thread ends the process.
    a.join();
    b.join();
}

TEST(TvEffects, ZeroSizePicturesPassThrough) {
    for (CAdjustmentsEffect* e : std::initializer_list<CAdjustmentsEffect*>{
             new CAgingTVEffect(), new CBrokenTVEffect(), new CRandomDotStereoTVEffect(),
             new CRndmTVEffect()}) {
        EffectRun run(e);
        CBufferedImage empty;
        EXPECT_EQ(run.On(empty), &empty) << e->GetRuntimeClassName();
    }
}

TEST(TvEffects, AllocationFailuresAreLoggedAndThePicturePasses) {
    struct Case {
        CAdjustmentsEffect* effect;
        const char* line;
    } cases[] = {
        {new CAgingTVEffect(), "CAgingTVEffect Image allocation fail"},
        {new CBrokenTVEffect(), "CBrokenTVEffect Image allocation fail"},
        {new CRandomDotStereoTVEffect(), "CRandomDotStereoTVEffect Image allocation fail"},
        {new CRndmTVEffect(), "CRndmTVEffect Image allocation fail"},
        {new CGlitchEffect(), "CGlitchEffect Image allocation fail"},
    };
    for (const Case& c : cases) {
        EffectRun run(c.effect);
        CBufferedImage image;
        Pattern(image, 16, 8, true);
        qc::test::LogCapture log;
        // The failure is armed after Pattern has created the input, so it strikes the effect's own
        // image. The log capture is also new in each pass, so a line from an earlier effect cannot
        // satisfy the check.
        qc::pixel::ScopedImageCreationFailure fail(1);
        EXPECT_EQ(run.On(image), &image) << c.line;
        EXPECT_TRUE(log.Contains(c.line)) << c.line;
    }
}

} // namespace
