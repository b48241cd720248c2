/*
 * Checks the motion blur effect through whole frames: which settings leave the picture alone, how
 * far each blur type grows the result, how a bound centre and the drag handle behave, and whether
 * the GL and CPU routes agree. Tests build an effect with Make, wrap it in an EffectRun that draws
 * a generated pattern, then look at the returned image and at what the effect recorded about its
 * last frame. A returned pointer equal to the input image means nothing was drawn. The dragging
 * and loading tests skip EffectRun and work on the effect directly.
 */
#include "effects/filters/MotionBlurEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/base/FilterTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/params/ParameterComplexDouble.h"

using namespace qc::filtertest;

namespace {

// Applies the settings in list order to a new effect; parameters that aren't listed keep their
// defaults. The pointer is raw, and callers here hand it to an EffectRun instead of deleting it.
CMotionBlurEffect* Make(std::initializer_list<std::pair<const char*, int>> settings) {
    auto* e = new CMotionBlurEffect();
    for (auto [k, v] : settings)
        Set(*e, k, v);
    return e;
}

// The program's key operations for the drags at a frame.
struct KeyOpsScope {
    // Has to stay declared before previous, whose initializer takes its address. The destructor
    // body runs before members go, so the old operations are back in place while this object still
    // exists.
    CKeyPointOps ops;
    IKeyPointOps* previous = SetKeyPointOps(&ops);
    ~KeyOpsScope() { SetKeyPointOps(previous); }
};

} // namespace

// Each case must hand back the input image itself, not an equal copy. Zoom counts before the
// limits are tested: a distance of 1 at zoom 0.4 is 0.4 and rounds to 0, and a pull of 200, under
// 256 alone, becomes 400 at zoom 2.
TEST(MotionBlurEffect, NothingToSmearPassesThePictureOn) {
    struct Case {
        const char* what;
        CMotionBlurEffect* effect;
        int strength;
        double zoom;
    } cases[] = {
        {"levels 0", Make({{"Levels", 0}}), 100, 1},
        {"distance rounds to 0", Make({{"Levels", 1}}), 100, 0.4},
        {"strength 0", Make({}), 0, 1},
        {"radial angle 0", Make({{"MotionType", 1}}), 100, 1},
        {"zoom pull of 256 or more", Make({{"MotionType", 2}, {"ZoomDistance", -300}}), 100, 1},
        {"zoom pull at the zoom", Make({{"MotionType", 2}, {"ZoomDistance", -200}}), 100, 2},
    };
    for (const Case& c : cases) {
        EffectRun run(c.effect, c.strength, 1, c.zoom);
        CBufferedImage image;
        Pattern(image, 24, 16);
        EXPECT_EQ(run.On(image), &image) << c.what;
    }
}

// Angles run counterclockwise from the right, so 90 grows the top and 270 the bottom. Only the
// side the smear points to grows, by the full distance of 12. The result's X moves by 4096 for
// each margin pixel: a left margin of 12 gives -49152.
TEST(MotionBlurEffect, LinearMarginsFollowTheAngle) {
    struct Case {
        int angle;
        int left, top, right, bottom;
    } cases[] = {{0, 0, 0, 12, 0}, {90, 0, 12, 0, 0}, {270, 0, 0, 0, 12}, {180, 12, 0, 0, 0}};
    for (const Case& c : cases) {
        EffectRun run(Make({{"Levels", 12}, {"Angle", c.angle}, {"ExpendBounderies", 1}}));
        CBufferedImage image;
        Pattern(image, 30, 20, true);
        CBufferedImage* out = run.On(image);
        auto* blur = static_cast<CMotionBlurEffect*>(run.effect);
        const auto& m = blur->LastMargins();
        EXPECT_EQ(m.left, c.left) << c.angle;
        EXPECT_EQ(m.top, c.top) << c.angle;
        EXPECT_EQ(m.right, c.right) << c.angle;
        EXPECT_EQ(m.bottom, c.bottom) << c.angle;
        ASSERT_NE(out, &image);
        EXPECT_EQ(out->Width(), 30 + c.left + c.right);
        EXPECT_EQ(out->Height(), 20 + c.top + c.bottom);
        EXPECT_EQ(run.result.X, -c.left * 4096);
        EXPECT_FALSE(out->IsOpaque());
    }
    // A distance of 600 needs more samples than the blur takes, so the count stops at 255.
    EffectRun many(Make({{"Levels", 600}}));
    CBufferedImage image;
    Pattern(image, 8, 8);
    many.On(image);
    EXPECT_EQ(static_cast<CMotionBlurEffect*>(many.effect)->LastLinearSamples(), 255);
}

// SplitMargin overwrites the computed pair with shares of the user's total, here 40. The pair 10
// and 30 already adds up to 40 and stays, while 0 and 0 has no proportion and puts everything on
// the first side.
TEST(MotionBlurEffect, RadialAndZoomMargins) {
    int a = 10, b = 30;
    CMotionBlurEffect::SplitMargin(40, &a, &b);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 30);
    a = b = 0;
    CMotionBlurEffect::SplitMargin(40, &a, &b);
    EXPECT_EQ(a, 40);
    EXPECT_EQ(b, 0);
    // Scaling up keeps the 1 to 3 proportion: 40 * 5 / 20 = 10, and the rest, 30, goes to the
    // second side.
    a = 5, b = 15;
    CMotionBlurEffect::SplitMargin(40, &a, &b);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 30);
    {
        // A quarter turn about the middle of a 40 x 20 picture reaches 10 beyond each long side.
        EffectRun run(Make({{"MotionType", 1}, {"RadialAngle", 90}, {"ExpendBounderies", 1}}));
        CBufferedImage image;
        Pattern(image, 40, 20);
        run.On(image);
        const auto& m = static_cast<CMotionBlurEffect*>(run.effect)->LastMargins();
        // Turned by 90 degrees the 40 x 20 box becomes 20 x 40 about the same middle: (40 - 20) /
        // 2 = 10 extra above and below, and nothing at the sides because the box got narrower
        // there.
        EXPECT_EQ(m.top, 10);
        EXPECT_EQ(m.bottom, 10);
        EXPECT_EQ(m.left, 0);
    }
    {
        // Pulled outward: no margins, but the picture changes.
        EffectRun run(Make({{"MotionType", 2}, {"ZoomDistance", -40}, {"ExpendBounderies", 1}}));
        CBufferedImage image;
        Pattern(image, 40, 20);
        CBufferedImage* out = run.On(image);
        EXPECT_FALSE(static_cast<CMotionBlurEffect*>(run.effect)->LastMargins().Any());
        ASSERT_NE(out, &image);
        EXPECT_EQ(out->Width(), 40);
    }
}

// With -1 as the bound id there is no point to follow, so the frame draws without one and nothing
// counts as animated.
TEST(MotionBlurEffect, BoundCentreFallsBackToTheMiddleAndFollowsItsPoint) {
    EffectRun run(Make({{"MotionType", 2}, {"MBlur_CoordType", 10}, {"MBlur_BindTo", -1}}));
    CBufferedImage image;
    Pattern(image, 20, 20);
    run.On(image);
    auto* blur = static_cast<CMotionBlurEffect*>(run.effect);
    EXPECT_FALSE(blur->IsAnimatedAt(11));
    auto* point = new qc::objtest::CTestTrackingPoint();
    point->SetObjectId(77);
    point->SetStartAndDuration(0, 100);
    point->SetRect(5, 5, 6, 6);
    run.container.AddTop(point);
    Set(*blur, "MBlur_BindTo", 77);
    // No bound position has been recorded yet, so the first look at the point counts as movement.
    // After the frame at 11 the same position is no longer news, until SetRect shifts the point by
    // 3.
    EXPECT_TRUE(blur->IsAnimatedAt(11));
    run.On(image, 11);
    EXPECT_FALSE(blur->IsAnimatedAt(12));
    point->SetRect(8, 5, 9, 6);
    EXPECT_TRUE(blur->IsAnimatedAt(12));
}

// The effect spans 101 frames, so 0 and 100 are its ends. On the 200 x 100 object a drag to (150,
// 25) means 75 and 25 percent. A constant parameter changes at both ends and keeps two key points;
// a changing one gains a third at the cursor's frame, and its start value stays.
TEST(MotionBlurEffect, DraggingTheCentre) {
    KeyOpsScope keys;
    qc::objtest::CTestContainer container;
    auto* blur = new CMotionBlurEffect();
    qc::effecttest::AttachShown(container, blur, 0, 101, 101);
    blur->GetParentObject()->SetRect(0, 0, 200, 100);
    auto* cx = static_cast<CParameterComplexDouble*>(blur->FindParameter("CenterX"));
    auto* cy = static_cast<CParameterComplexDouble*>(blur->FindParameter("CenterY"));
    // Constant: the whole value moves.
    container.CurrentTime = 40;
    EXPECT_EQ(blur->GetHandleHitCode({100, 50}, {0, 0, 200, 100}), 1);
    EXPECT_EQ(blur->GetHandleHitCode({140, 50}, {0, 0, 200, 100}), -1);
    blur->BeginHandleDrag(1);
    blur->DragHandleTo(1, 150, 25);
    EXPECT_EQ(cx->GetKeyPointCount(), 2);
    EXPECT_DOUBLE_EQ(GetDoubleParamValueAt(cx, 0, 101), 75);
    EXPECT_DOUBLE_EQ(GetDoubleParamValueAt(cy, 100, 101), 25);
    // The handle's point for the canvas: the centre on the effect's rectangle.
    blur->SetRect(0, 0, 200, 100);
    // The handle's rectangle is empty, so left and right coincide, as do top and bottom; checking
    // one of each is enough.
    EXPECT_DOUBLE_EQ(blur->GetHandleFrame(1).left, 150);
    EXPECT_DOUBLE_EQ(blur->GetHandleFrame(1).bottom, 25);
    EXPECT_DOUBLE_EQ(blur->GetLeft(1), 150);
    EXPECT_DOUBLE_EQ(blur->GetTop(1), 25);
    EXPECT_DOUBLE_EQ(blur->GetLeft(2), 0);
    // Linear: a key point between the ends.
    cx->SetStartEndValues(20.0, 80.0);
    cx->SetChangingMode(1, false);
    container.CurrentTime = 50;
    blur->BeginHandleDrag(1);
    blur->DragHandleTo(1, 20, 25);
    EXPECT_EQ(cx->GetKeyPointCount(), 3);
    // 20 of 200 pixels is 10 percent, in place of the 50 that the line from 20 to 80 gave at this
    // frame.
    EXPECT_NEAR(GetDoubleParamValueAt(cx, 50, 101), 10, 0.6);
    EXPECT_NEAR(GetDoubleParamValueAt(cx, 0, 101), 20, 1e-9);
    // A bound centre has no handle.
    Set(*blur, "MBlur_CoordType", 10);
    EXPECT_EQ(blur->GetHandleHitCode({100, 50}, {0, 0, 200, 100}), -1);
}

// The old begin and end numbers must become the values at frames 0 and 100 of one key-framed
// parameter each.
TEST(MotionBlurEffect, OldProjectsLoadLevelsAndAngles) {
    CMotionBlurEffect blur;
    ASSERT_TRUE(qc::effecttest::LoadWithSection(
        blur, {0x6EC5115A, 0x939F, 0x4491, {0x89, 0x76, 0x78, 0xFF, 0x76, 0x56, 0xE0, 0xF3}},
        [](CPropertiesWriter& w) {
            w.WriteInt("BegLevel", 5);
            w.WriteInt("EndLevel", 20);
            w.WriteInt("BegAngle", 0);
            w.WriteInt("EndAngle", 90);
        }));
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(blur.FindParameter("Levels"), 0, 101), 5);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(blur.FindParameter("Levels"), 100, 101), 20);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(blur.FindParameter("Angle"), 100, 101), 90);
}

// The last EffectRun argument picks the route, 1 for the CPU and 2 for GL. Each run gets its own
// copy of the pattern. A texture id of 0 or more shows that the picture really came from GL;
// without that check two CPU results would pass as agreement.
TEST(MotionBlurEffect, ShaderAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    struct Case {
        const char* what;
        std::initializer_list<std::pair<const char*, int>> settings;
        int tolerance;
        double share;
    } cases[] = {
        // The CPU kernel's window sits half a pixel apart: hard edges differ by a sample.
        {"linear", {{"Levels", 6}, {"Angle", 0}}, 2, 0.05},
        {"linear extended", {{"Levels", 6}, {"Angle", 0}, {"ExpendBounderies", 1}}, 2, 0.05},
    };
    for (const Case& c : cases) {
        EffectRun cpu(Make(c.settings), 100, 1), gpu(Make(c.settings), 100, 2);
        CBufferedImage a, b;
        Pattern(a, 48, 32, true);
        Pattern(b, 48, 32, true);
        CBufferedImage* x = cpu.On(a);
        CBufferedImage* y = gpu.On(b);
        ASSERT_NE(y, &b) << c.what;
        EXPECT_GE(y->TextureId(), 0) << c.what;
        // Up to 5 percent of the compared samples may differ by more than 2.
        const Difference d = Compare(*x, *y, c.tolerance, 8);
        EXPECT_LE(double(d.over), double(d.count) * c.share) << c.what << " worst " << d.worst;
    }
    // A failed job gives the CPU picture.
    EffectRun cpu(Make({{"MotionType", 1}, {"RadialAngle", 20}}), 100, 1),
        gpu(Make({{"MotionType", 1}, {"RadialAngle", 20}}), 100, 2);
    CBufferedImage a, b;
    Pattern(a, 24, 16);
    Pattern(b, 24, 16);
    // Set just before the GL run, so that run's job is the one that fails. The fallback has to
    // match the CPU picture exactly, with no tolerance.
    device->TestHooks().failedJobs = 1;
    CBufferedImage* y = gpu.On(b);
    EXPECT_TRUE(SamePixels(*cpu.On(a), *y));
}
