/*
 * Checks the resample effect by drawing small patterned pictures and comparing pixels with the
 * source, with other pixels of the same result or with a second run. Sizes are odd, such as 41, so
 * that a column lies in the middle and sample positions can be worked out by hand. Other tests
 * load an older project section, drag the centre handle and compare the device with the processor.
 */
#include "effects/geometry/ResampleEffect.h"

#include <gtest/gtest.h>

#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

// Runs on the processor path. The rectangle is set to the picture's size, and Times gets the same
// start and end, so the frame drawn does not matter.
struct Resample : qc::geomtest::Run<CResampleEffect> {
    Resample(int width, int height, int times, int strength = 100) : Run(1, strength) {
        effect->SetRect(0, 0, width, height);
        qc::effects::SetStartEndValues(effect->FindParameter("Times"), times, times);
    }
};

} // namespace

TEST(ResampleEffect, OneTimeAtFullValuesIsTheInput) {
    CBufferedImage image;
    FillPattern(image, 23, 17);
    Resample run(23, 17, 1);
    const PreparedPicture out = run.At(image);
    // Even with nothing to change, the effect must hand back a picture of its own and not the
    // input.
    ASSERT_NE(out.Image, &image);
    EXPECT_EQ(out.X, 0);
    // Sizes carry 4096 units to a pixel, so 23 pixels are 94208.
    EXPECT_EQ(out.Width, 23 * 4096);
    EXPECT_TRUE(out.Image->IsOpaque());
    EXPECT_EQ(qc::geomtest::WorstDifference(*out.Image, image), 0);
}

TEST(ResampleEffect, DefaultsTileFourCopiesAboutTheMiddle) {
    // A 41-pixel row: the copies repeat with the period of 40 / 4 = 10 pixels, one of them
    // centred on the middle column 20.5 - 0.5, so every row holds three whole copies and a
    // half at each side.
    CBufferedImage image;
    FillPattern(image, 41, 41);
    Resample run(41, 41, 4);
    CBufferedImage& out = *run.At(image).Image;
    // Ten output columns at scale 4 step over 40 source columns, one full repeat, so a pixel and
    // the one ten further on must match.
    for (int x = 0; x + 10 < 41; ++x)
        ASSERT_EQ(Px(out, x, 20)[0], Px(out, x + 10, 20)[0]) << x;
    for (int y = 0; y + 10 < 41; ++y)
        ASSERT_EQ(Px(out, 20, y)[1], Px(out, 20, y + 10)[1]) << y;
    // The fixed point is the middle 20.5: column 20 samples (20 - 20.5) * 4 + 20.5 = 18.5.
    EXPECT_EQ(Px(out, 20, 20)[0], Px(image, 18, 18)[0]);
    EXPECT_EQ(Px(out, 20, 20)[1], Px(image, 18, 18)[1]);
    // One pixel to the other side of the centre: (21 - 20.5) * 4 + 20.5 = 22.5, which lies in
    // column 22. With column 20 falling in 18, neighbouring outputs are four source pixels apart.
    EXPECT_EQ(Px(out, 21, 21)[0], Px(image, 22, 22)[0]);
}

TEST(ResampleEffect, MirroredCopiesMeetAtMirroredEdges) {
    CBufferedImage image;
    FillPattern(image, 41, 41);
    Resample plain(41, 41, 4), both(41, 41, 4);
    both.SetFirst("Direction", 2);
    CBufferedImage& p = *plain.At(image).Image;
    CBufferedImage& m = *both.At(image).Image;
    // Mirrored copies: the row is symmetric about the edges between copies, so it repeats
    // every two copies and not every one.
    int unlike = 0;
    // Counts columns that differ from the one ten further on. Unmirrored copies would give 0, so
    // more than 10 of the 31 shows that the neighbouring copy is turned round.
    for (int x = 0; x + 10 < 41; ++x) {
        // Two copies are 20 columns. From x = 21 on, the partner would lie past column 40 and the
        // pixel is compared with itself, so columns 0 to 20 carry the check.
        ASSERT_EQ(Px(m, x, 20)[0], x + 20 < 41 ? Px(m, x + 20, 20)[0] : Px(m, x, 20)[0]);
        unlike += Px(m, x, 20)[0] != Px(m, x + 10, 20)[0];
    }
    EXPECT_GT(unlike, 10);
    EXPECT_GT(qc::geomtest::WorstDifference(p, m), 0);
}

TEST(ResampleEffect, HalfStrengthMixesWithTheInput) {
    CBufferedImage image;
    FillPattern(image, 41, 41);
    Resample full(41, 41, 4), half(41, 41, 4, 50);
    CBufferedImage& f = *full.At(image).Image;
    CBufferedImage& h = *half.At(image).Image;
    int worst = 0;
    for (int y = 0; y < 41; ++y)
        for (int x = 0; x < 41; ++x)
            for (int c = 0; c < 3; ++c) {
                // Strength 50 should give the average of the full effect and the input. The
                // integer division drops a half, for example (201 + 100) / 2 = 150, and the limit
                // of 1 below allows for either rounding.
                const int mean = (int(Px(f, x, y)[c]) + Px(image, x, y)[c]) / 2;
                worst = std::max(worst, std::abs(int(Px(h, x, y)[c]) - mean));
            }
    EXPECT_LE(worst, 1);
}

TEST(ResampleEffect, OlderTimesLoadAsLinearChange) {
    CResampleEffect e;
    // With 11 frames the last is frame 10, so the change from 2 to 8 is 0.6 a frame and frame 5
    // gives 2 + 3 = 5.
    e.SetStartAndDuration(0, 11);
    // Must equal the section id the effect declares for older files, or nothing would be read.
    static const FMTID kSection = {
        0x0E9F18D4, 0x6A3F, 0x4BD1, {0x87, 0xFE, 0xAF, 0xF8, 0xFC, 0xE2, 0x61, 0x1B}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(e, kSection, [](CPropertiesWriter& w) {
        w.WriteInt("BegAngle", 2);
        w.WriteInt("EndAngle", 8);
    }));
    EXPECT_NEAR(GetLongParamValueAt(e.FindParameter("Times"), 0, 11), 2, 1e-9);
    EXPECT_NEAR(GetLongParamValueAt(e.FindParameter("Times"), 5, 11), 5, 1e-9);
    EXPECT_NEAR(GetLongParamValueAt(e.FindParameter("Times"), 10, 11), 8, 1e-9);
}

TEST(ResampleEffect, CentreHandleDragsTheFixedPoint) {
    Resample run(200, 100, 4);
    CResampleEffect& e = *run.effect;
    const CRectD rect{0, 0, 200, 100};
    // The centre starts at 50 percent both ways, which in a 200 x 100 rectangle is (100, 50).
    EXPECT_EQ(e.GetHandleHitCode({100, 50}, rect), 1);
    e.BeginHandleDrag(1);
    e.DragHandleTo(1, 50, 100);
    // The new centre is the drop position in percent of the rectangle: 50 of 200 is 25, and 100 of
    // 100 is 100.
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("CenterX"), 0, e.GetDuration()), 25, 1e-9);
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("CenterY"), 0, e.GetDuration()), 100, 1e-9);
}

TEST(ResampleEffect, ShaderAgreesWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int direction : {0, 1, 2, 3}) {
        for (int strength : {100, 50}) {
            CBufferedImage a, b;
            qc::geomtest::FillPattern(a, 41, 23);
            qc::geomtest::FillPattern(b, 41, 23);
            // Mode 1 is the processor and 2 the device. Built on Run directly, these keep the
            // default of 4 times, so the rectangle has to be set by hand below.
            qc::geomtest::Run<CResampleEffect> cpu(1, strength), gpu(2, strength);
            for (auto* run : {&cpu, &gpu}) {
                run->effect->SetRect(0, 0, 41, 23);
                run->SetFirst("Direction", direction);
            }
            CBufferedImage* x = cpu.At(a).Image;
            CBufferedImage* y = gpu.At(b).Image;
            ASSERT_NE(y->GetBits(), nullptr);
            // The two paths round on their own, so one level of difference is allowed.
            EXPECT_LE(qc::geomtest::WorstDifference(*x, *y), 1) << direction << " " << strength;
        }
    }
    // A failed job draws the CPU picture.
    CBufferedImage a, b;
    qc::geomtest::FillPattern(a, 41, 23);
    qc::geomtest::FillPattern(b, 41, 23);
    qc::geomtest::Run<CResampleEffect> cpu(1), gpu(2);
    cpu.effect->SetRect(0, 0, 41, 23);
    gpu.effect->SetRect(0, 0, 41, 23);
    // Set before the device run draws, so its job is the one that fails. The limit is then 0 and
    // not 1, since both pictures must come from the same processor kernel.
    device.device->TestHooks().failedJobs = 1;
    CBufferedImage* y = gpu.At(b).Image;
    EXPECT_EQ(qc::geomtest::WorstDifference(*cpu.At(a).Image, *y), 0);
}
