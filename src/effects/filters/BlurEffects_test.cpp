/*
 * Checks the blurs at three levels: the numbers in a plan, the pixels and placement of a drawn
 * result, and the agreement between GPU and CPU. An EffectRun takes an effect with a strength, a
 * device choice or a zoom and runs it on a picture. Getting the input's own address back means
 * that the effect passed it through. The GPU tests need a running device in scope, since the blurs
 * look it up while drawing.
 */
#include "effects/filters/BlurEffects.h"

#include <gtest/gtest.h>

#include "effects/base/FilterTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/params/ParameterComplexLong.h"

using namespace qc::filtertest;

namespace {

// Settings that are not listed keep their defaults, so each case names only what it changes. The
// effect is a bare new, which the tests hand to an EffectRun.
template <class T> T* Make(std::initializer_list<std::pair<const char*, int>> settings) {
    auto* e = new T();
    for (auto [k, v] : settings)
        Set(*e, k, v);
    return e;
}

// A picture whose rows are constant (it changes only from row to row).
void Rows(CBufferedImage& image, int width, int height) {
    // A failed ASSERT in a helper leaves only the helper; the calling test carries on.
    ASSERT_TRUE(image.Create(width, height, 32, false));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = At(image, x, y);
            // Rows cycle through 0, 100 and 200, so neighbouring rows always differ and any mixing
            // between them shows up.
            p[0] = p[1] = p[2] = std::uint8_t((y % 3) * 100);
            p[3] = 255;
        }
    image.SetOpaque(true);
}

} // namespace

TEST(BlurEffects, PlansFollowLevelsZoomAndBorders) {
    // The expected plan is written in field order: draw, rx, ry, gx, gy, bx, by. The strength
    // field is not compared.
    struct Case {
        const char* what;
        std::function<CFilterEffect*()> make;
        double zoom;
        bool extend;
        BlurPlan want;
    } cases[] = {
        {"box defaults", [] { return Make<CBoxBlurEffect>({}); }, 1, false, {true, 4, 4}},
        {"box no radii",
         [] {
             return Make<CBoxBlurEffect>({{"XLevels", 0}, {"YLevels", 0}});
         },
         1,
         false,
         {false, 0, 0}},
        {"box y 0 takes one tap",
         [] {
             return Make<CBoxBlurEffect>({{"YLevels", 0}});
         },
         1,
         false,
         {true, 4, 1}},
        {"stack y 0 keeps 0",
         [] {
             return Make<CStackBlurEffect>({{"YLevels", 0}});
         },
         1,
         false,
         {true, 4, 0}},
        {"radius clamps at 254",
         [] {
             // The multiplier is 2540 / 10 = 254. X gives 254 * 254 = 64516 and the default Y
             // gives 4 * 254 = 1016, so both end at the limit.
             return Make<CBoxBlurEffect>({{"Levels", 2540}, {"XLevels", 254}});
         },
         1,
         false,
         {true, 254, 254}},
        {"zoom halves radii and borders",
         [] {
             // 9 * 0.5 = 4.5 rounds up to 5, and the default 4 becomes 2. The borders repeat these
             // radii and are not scaled by the zoom a second time.
             return Make<CStackBlurEffect>({{"XLevels", 9}});
         },
         0.5,
         true,
         {true, 5, 2, 0, 0, 5, 2}},
        {"box borders default to radii",
         [] {
             return Make<CBoxBlurEffect>({{"XLevels", 6}});
         },
         1,
         true,
         {true, 6, 4, 0, 0, 6, 4}},
        {"user borders at zoom",
         [] {
             // The user's sizes are scaled by the zoom, 10 to 20 and 3 to 6, and replace the
             // default border of 8 that the radii would give.
             return Make<CBoxBlurEffect>({{"ExtendBounderiesCX", 10}, {"ExtendBounderiesCY", 3}});
         },
         2,
         true,
         {true, 8, 8, 0, 0, 20, 6}},
        {"gaussian borders twice the radius",
         [] {
             // X is at its default of 100 %, so its radius is 3; Y at 50 % is 1.5. The borders are
             // twice that, 6 and 3.
             return Make<CGaussianBlurEffect>({{"Levels", 3}, {"YLevels", 5000}});
         },
         1,
         true,
         {true, 0, 0, 3, 1.5, 6, 3}},
        {"gaussian zero",
         [] {
             return Make<CGaussianBlurEffect>({{"Levels", 0}});
         },
         1,
         false,
         {false}},
    };
    for (const Case& c : cases) {
        EffectRun run(c.make(), 100, 1, c.zoom);
        Set(*run.effect, "ExpendBounderies", c.extend);
        CBufferedImage image;
        Pattern(image, 8, 8);
        // Plan() depends on the current frame, the zoom and the kernel context, so the effect is
        // run once before it is asked for its plan.
        run.On(image);
        BlurPlan plan;
        // Plan() is not virtual, so the concrete type has to be found first. The last branch casts
        // without a check and relies on the table holding just these three effects.
        if (auto* box = dynamic_cast<CBoxBlurEffect*>(run.effect))
            plan = box->Plan();
        else if (auto* stack = dynamic_cast<CStackBlurEffect*>(run.effect))
            plan = stack->Plan();
        else
            plan = static_cast<CGaussianBlurEffect*>(run.effect)->Plan();
        EXPECT_EQ(plan.draw, c.want.draw) << c.what;
        EXPECT_EQ(plan.rx, c.want.rx) << c.what;
        EXPECT_EQ(plan.ry, c.want.ry) << c.what;
        EXPECT_DOUBLE_EQ(plan.gx, c.want.gx) << c.what;
        EXPECT_DOUBLE_EQ(plan.gy, c.want.gy) << c.what;
        EXPECT_EQ(plan.bx, c.want.bx) << c.what;
        EXPECT_EQ(plan.by, c.want.by) << c.what;
    }
    // Only gx is set, so one pass is enough; giving gy a radius as well makes it two.
    BlurPlan oneAxis{true, 0, 0, 3, 0};
    EXPECT_EQ(CGaussianBlurEffect::GpuPasses(oneAxis), 1);
    oneAxis.gy = 1;
    EXPECT_EQ(CGaussianBlurEffect::GpuPasses(oneAxis), 2);
}

TEST(BlurEffects, NothingToBlurPassesThePictureOn) {
    // The first group has no radius: zero axis levels for the box, a zero strength level for the
    // others.
    for (auto* e : std::initializer_list<CAdjustmentsEffect*>{
             Make<CBoxBlurEffect>({{"XLevels", 0}, {"YLevels", 0}}),
             Make<CStackBlurEffect>({{"Levels", 0}}), Make<CGaussianBlurEffect>({{"Levels", 0}})}) {
        EffectRun run(e);
        CBufferedImage image;
        Pattern(image, 16, 8);
        EXPECT_EQ(run.On(image), &image) << e->GetRuntimeClassName();
    }
    // The second group has normal radii but runs at strength 0, which has to stop the blur just
    // the same.
    for (auto* e : std::initializer_list<CAdjustmentsEffect*>{
             new CBoxBlurEffect(), new CStackBlurEffect(), new CGaussianBlurEffect()}) {
        EffectRun run(e, 0);
        CBufferedImage image;
        Pattern(image, 16, 8);
        EXPECT_EQ(run.On(image), &image) << e->GetRuntimeClassName();
    }
}

TEST(BlurEffects, ExtendedBoundsGrowTheResultAndDropOpacity) {
    for (auto* e : std::initializer_list<CAdjustmentsEffect*>{
             new CBoxBlurEffect(), new CStackBlurEffect(), new CGaussianBlurEffect()}) {
        EffectRun run(e);
        Set(*e, "ExpendBounderies", 1);
        CBufferedImage image;
        Pattern(image, 20, 10, true);
        CBufferedImage* out = run.On(image);
        // All levels are at their defaults, so each radius is 4. The Gaussian's border is twice
        // that, the others' equals it.
        const int border = dynamic_cast<CGaussianBlurEffect*>(e) ? 8 : 4;
        ASSERT_NE(out, &image) << e->GetRuntimeClassName();
        EXPECT_EQ(out->Width(), 20 + 2 * border) << e->GetRuntimeClassName();
        EXPECT_EQ(out->Height(), 10 + 2 * border) << e->GetRuntimeClassName();
        // Placement is counted in 1/4096 of a pixel. A border of 4 moves the left edge to -16384
        // and makes the width 28 * 4096 = 114688.
        EXPECT_EQ(run.result.X, -border * 4096) << e->GetRuntimeClassName();
        EXPECT_EQ(run.result.Width, (20 + 2 * border) * 4096) << e->GetRuntimeClassName();
        EXPECT_FALSE(out->IsOpaque()) << e->GetRuntimeClassName();
        // The corner must stay fully transparent. For the box, the kernel reaches 3 pixels while
        // the corner lies 4 outside the picture on both axes.
        EXPECT_EQ(At(*out, 0, 0)[3], 0) << e->GetRuntimeClassName();
    }
}

TEST(BlurEffects, BoxWithoutVerticalRadiusBlursRowsOnly) {
    EffectRun run(Make<CBoxBlurEffect>({{"YLevels", 0}}));
    CBufferedImage rows, copy;
    Rows(rows, 24, 12);
    Rows(copy, 24, 12);
    CBufferedImage* out = run.On(rows);
    // Proves that the blur really drew. Without this, a pass-through would satisfy the pixel
    // comparison too.
    ASSERT_NE(out, &rows);
    // Averaging along a constant row changes nothing, so any difference here would come from
    // blurring between rows.
    EXPECT_TRUE(SamePixels(*out, copy));
}

TEST(BlurEffects, OldProjectsLoadLinearRadii) {
    CBoxBlurEffect box;
    // The id is spelled out instead of being shared with the effect, so an accidental change to
    // the effect's copy makes this test fail.
    ASSERT_TRUE(qc::effecttest::LoadWithSection(
        box, {0xF573CEDC, 0x225B, 0x4AE3, {0x87, 0x3D, 0x15, 0xB9, 0x08, 0xA6, 0xB6, 0x52}},
        [](CPropertiesWriter& w) {
            w.WriteInt("XBegLevel", 2);
            w.WriteInt("XEndLevel", 8);
        }));
    box.SetStartAndDuration(0, 101);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(box.FindParameter("XLevels"), 0, 101), 2);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(box.FindParameter("XLevels"), 100, 101), 8);
    // Frame 50 is halfway through frames 0 to 100, so the level is 2 + 6 * 0.5 = 5.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(box.FindParameter("XLevels"), 50, 101), 5);
    // The section has no Y keys, and an old project then loads 0, not the default of 4.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(box.FindParameter("YLevels"), 50, 101), 0);
    CGaussianBlurEffect gauss;
    ASSERT_TRUE(qc::effecttest::LoadWithSection(
        gauss, {0x579D5C71, 0x6E42, 0x43FC, {0xA9, 0xEB, 0x94, 0xC7, 0xE4, 0x6B, 0x00, 0xD4}},
        [](CPropertiesWriter& w) {
            w.WriteInt("BegLevel", 7);
            w.WriteInt("EndLevel", 7);
        }));
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(gauss.FindParameter("Levels"), 3, 10), 7);
}

TEST(BlurEffects, XYLevelsSetsBothRadii) {
    CBoxBlurEffect box;
    PropertyValue v = std::int32_t(9);
    box.SetProperty("XYLevels", v);
    // The value is emptied once it has been used.
    EXPECT_TRUE(std::holds_alternative<std::monostate>(v));
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(box.FindParameter("XLevels"), 0, 10), 9);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(box.FindParameter("YLevels"), 0, 10), 9);
    PropertyValue t = std::int32_t(20);
    box.SetProperty("EffectTransparent", t);
    // The box handles only XYLevels here, so this name must leave the strength at its default of
    // 100.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(box.StrengthParameter(), 0, 10), 100);
}

TEST(BlurEffects, ShadersAgreeWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // The stack blur has no row: its shader draws a Gaussian while its CPU kernel is a stack blur,
    // so the two pictures are not expected to match.
    struct Case {
        const char* what;
        std::function<CAdjustmentsEffect*()> make;
        bool extend;
        int strength;
        int tolerance;
        int margin;
        double share = 0.001; // of channel values beyond the tolerance
    } cases[] = {
        {"box", [] { return Make<CBoxBlurEffect>({}); }, false, 100, 2, 4},
        {"box rows only",
         [] {
             return Make<CBoxBlurEffect>({{"YLevels", 0}});
         },
         false, 100, 2, 4},
        {"box extended", [] { return Make<CBoxBlurEffect>({}); }, true, 100, 2, 0},
        // The GPU's sampled Gaussian (cut at three deviations) against the CPU's recursive one,
        // which is itself within 1.5 on average of a true Gaussian: hard edges differ by up to 9.
        {"gaussian", [] { return Make<CGaussianBlurEffect>({}); }, false, 100, 2, 8, 0.2},
        {"gaussian rows only",
         [] {
             return Make<CGaussianBlurEffect>({{"YLevels", 0}});
         },
         false, 100, 2, 8, 0.2},
        {"gaussian extended", [] { return Make<CGaussianBlurEffect>({}); }, true, 100, 2, 10, 0.2},

    };
    for (const Case& c : cases) {
        // Two separate effects with equal settings, the first run on the CPU (1) and the second on
        // the GPU (2).
        EffectRun cpu(c.make(), c.strength, 1), gpu(c.make(), c.strength, 2);
        Set(*cpu.effect, "ExpendBounderies", c.extend);
        Set(*gpu.effect, "ExpendBounderies", c.extend);
        CBufferedImage a, b;
        Pattern(a, 64, 48, true);
        Pattern(b, 64, 48, true);
        CBufferedImage* x = cpu.On(a);
        CBufferedImage* y = gpu.On(b);
        ASSERT_NE(x, &a) << c.what;
        ASSERT_NE(y, &b) << c.what;
        // A texture on the result shows that the shader drew it. Otherwise a silent fall back to
        // the CPU would compare the CPU with itself.
        EXPECT_GE(y->TextureId(), 0) << c.what;
        const Difference d = Compare(*x, *y, c.tolerance, c.margin);
        // The share limits how many channel values may exceed the tolerance: 0.001 is one in a
        // thousand, 0.2 one in five. The mean below still bounds the overall difference in the
        // looser cases.
        EXPECT_LE(double(d.over), double(d.count) * c.share) << c.what << " worst " << d.worst;
        EXPECT_LE(d.mean, 1.5) << c.what;
        EXPECT_EQ(cpu.result.Width, gpu.result.Width) << c.what;
    }
}

TEST(BlurEffects, FailedShaderJobDrawsTheCpuPictureInTheSameFrame) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (auto make : std::initializer_list<std::function<CAdjustmentsEffect*()>>{
             [] { return new CBoxBlurEffect(); }, [] { return new CStackBlurEffect(); },
             [] { return new CGaussianBlurEffect(); }}) {
        EffectRun cpu(make(), 100, 1), gpu(make(), 100, 2);
        CBufferedImage a, b;
        Pattern(a, 32, 16);
        Pattern(b, 32, 16);
        // Makes the next shader job fail. It is set just before the GPU run so that this run is
        // the one to use it up.
        device->TestHooks().failedJobs = 1;
        CBufferedImage* y = gpu.On(b);
        // Zero shows that a shader job was really attempted and failed; the missing texture then
        // shows that the CPU drew the frame.
        EXPECT_EQ(device->TestHooks().failedJobs.load(), 0);
        EXPECT_LT(y->TextureId(), 0);
        // Both pictures come from the CPU kernel, so they must match exactly, for the stack blur
        // as well.
        EXPECT_TRUE(SamePixels(*cpu.On(a), *y)) << cpu.effect->GetRuntimeClassName();
    }
}
