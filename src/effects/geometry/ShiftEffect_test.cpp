/*
 * Runs the shift effect on small patterned pictures and checks where the pixels or the placement
 * end up. The mode that moves the placement is checked by the result's coordinates, the clipping
 * mode pixel by pixel against a plain model of a shift. Further tests cover the vertical direction
 * for different creating versions, the keys of the older file section, and the equality of GL and
 * CPU output. Start and end values are set alike in the drawing tests, so the frame at which the
 * effect is drawn does not matter.
 */
#include "effects/geometry/ShiftEffect.h"

#include <gtest/gtest.h>

#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;
using Shift = qc::geomtest::Run<CShiftEffect>;

namespace {

// The output pixel at (x, y) equals the source pixel at (x - dx, y - dy) (rows from the top, dy
// positive downwards) and is transparent black where none arrives.
void ExpectShifted(CBufferedImage& out, CBufferedImage& source, int dx, int dy) {
    for (int y = 0; y < out.Height(); ++y)
        for (int x = 0; x < out.Width(); ++x) {
            const int sx = x - dx, sy = y - dy;
            // Checking against the source's bounds first keeps Px from being asked for a pixel
            // outside the picture.
            const bool inside = sx >= 0 && sy >= 0 && sx < source.Width() && sy < source.Height();
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(Px(out, x, y)[c], inside ? Px(source, sx, sy)[c] : 0)
                    << dx << "," << dy << " at " << x << "," << y;
        }
}

} // namespace

TEST(ShiftEffect, MovingModeMovesThePlacementOnly) {
    CBufferedImage image;
    FillPattern(image, 30, 10);
    Shift run;
    run.SetFirst("Clipping mode", 0);
    qc::effects::SetStartEndValues(run.effect->FindParameter("XLevels"), 100, 100);
    qc::effects::SetStartEndValues(run.effect->FindParameter("YLevels"), -7, -7);
    const PreparedPicture out = run.At(image);
    // The same image pointer shows that no copy was drawn. Only the placement may differ.
    EXPECT_EQ(out.Image, &image);
    EXPECT_EQ(out.X, 100 * 4096);
    // The sign is kept: the version-dependent turn of the vertical direction does not apply in
    // this mode.
    EXPECT_EQ(out.Y, -7 * 4096);
    EXPECT_EQ(out.Width, 30 * 4096);

    // Relative coordinates: hundredths of a percent of the effect's rectangle, times the zoom.
    Shift relative;
    relative.SetFirst("Clipping mode", 0);
    relative.SetFirst("CoordinatesType", 0);
    relative.effect->SetRect(0, 0, 400, 100);
    relative.effect->SetZoom(0.5);
    qc::effects::SetStartEndValues(relative.effect->FindParameter("RLevelsX"), 5000, 5000);
    qc::effects::SetStartEndValues(relative.effect->FindParameter("RLevelsY"), -1000, -1000);
    const PreparedPicture moved = relative.At(image);
    // 5000 / 10000 * 400 * 0.5 is 100 pixels across, and -1000 / 10000 * 100 * 0.5 is -5 pixels
    // vertically.
    EXPECT_EQ(moved.X, 100 * 4096);
    EXPECT_EQ(moved.Y, -5 * 4096);
}

TEST(ShiftEffect, ClippingModeSlidesInsideTheFrame) {
    CBufferedImage image;
    FillPattern(image, 300, 6);
    Shift run;
    // "Clipping mode" is left alone here, so its default of 1 is in force.
    qc::effects::SetStartEndValues(run.effect->FindParameter("XLevels"), 100, 100);
    qc::effects::SetStartEndValues(run.effect->FindParameter("YLevels"), 0, 0);
    const PreparedPicture out = run.At(image);
    ASSERT_NE(out.Image, &image);
    // The frame stays where it was; the pixels move inside it, leaving the first 100 columns
    // transparent.
    EXPECT_EQ(out.X, 0);
    EXPECT_FALSE(out.Image->IsOpaque());
    ExpectShifted(*out.Image, image, 100, 0);

    // Zero shift: a copy that keeps the opaque flag.
    Shift zero;
    qc::effects::SetStartEndValues(zero.effect->FindParameter("XLevels"), 0, 0);
    qc::effects::SetStartEndValues(zero.effect->FindParameter("YLevels"), 0, 0);
    CBufferedImage* copy = zero.At(image).Image;
    // Even without a shift this mode draws into a buffer of its own, unlike mode 0, which passes
    // the source on.
    ASSERT_NE(copy, &image);
    EXPECT_TRUE(copy->IsOpaque());
    EXPECT_EQ(qc::geomtest::WorstDifference(*copy, image), 0);
}

TEST(ShiftEffect, VerticalDirectionFollowsTheCreatingVersion) {
    CBufferedImage image;
    FillPattern(image, 8, 40);
    struct Case {
        const char* version;
        int dy; // rows down
    } cases[] = {{"10,2,3,680", 10}, {"9,3,5,0", 10}, {"9,3,4,999", -10}, {"", -10}, {"x", -10}};
    // The list brackets the threshold: 9,3,5,0 is the lowest version that shifts down and
    // 9,3,4,999 lies just below it. Strings that cannot be read behave like old versions.
    for (const Case& c : cases) {
        Shift run;
        run.container.Scene.Project.InitedAppVersion = c.version;
        qc::effects::SetStartEndValues(run.effect->FindParameter("XLevels"), 0, 0);
        qc::effects::SetStartEndValues(run.effect->FindParameter("YLevels"), 10, 10);
        ExpectShifted(*run.At(image).Image, image, 0, c.dy);
    }
    // Dots separate the parts as well as commas do. Two parts are not enough, whatever their
    // values.
    EXPECT_TRUE(CShiftEffect::ShiftsDownwards("9.3.5.0"));
    EXPECT_FALSE(CShiftEffect::ShiftsDownwards("9,3"));
}

TEST(ShiftEffect, OlderSectionPairs) {
    CShiftEffect e;
    e.SetStartAndDuration(0, 11);
    static const FMTID kSection = {
        0x6B4F80C4, 0x09E4, 0x4782, {0x9F, 0x9E, 0x28, 0x18, 0x1F, 0x4D, 0x33, 0x98}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(e, kSection, [](CPropertiesWriter& w) {
        // "EndYLevel" is left out on purpose, to show that a missing end value is read as 0.
        w.WriteInt("BegXLevel", 10);
        w.WriteInt("EndXLevel", 30);
        w.WriteInt("BegYLevel", 4);
    }));
    // Frame 5 is midway between the keys at frames 0 and 10, so 10 and 30 give 20.
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(e.FindParameter("XLevels"), 5, 11), 20);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(e.FindParameter("YLevels"), 0, 11), 4);
    EXPECT_DOUBLE_EQ(GetLongParamValueAt(e.FindParameter("YLevels"), 10, 11), 0);
    // The flag comes from the declaration and must survive the loading of the older keys.
    EXPECT_EQ(e.FindParameter("XLevels")->GetFlags() & 1024, 1024);
}

TEST(ShiftEffect, ShaderEqualsTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // The pairs cover a horizontal shift, both mixtures of signs, and no shift, where the opaque
    // flag must stay.
    const int shifts[][2] = {{100, 0}, {-7, 3}, {0, 0}, {5, -12}};
    for (const auto& s : shifts) {
        // Each run gets a source of its own with the same pattern, so image state changed by one
        // draw cannot affect the other.
        CBufferedImage a, b;
        FillPattern(a, 64, 32);
        FillPattern(b, 64, 32);
        Shift cpu(1), gpu(2);
        for (Shift* run : {&cpu, &gpu}) {
            run->container.Scene.Project.InitedAppVersion = "10,2,3,680";
            qc::effects::SetStartEndValues(run->effect->FindParameter("XLevels"), s[0], s[0]);
            qc::effects::SetStartEndValues(run->effect->FindParameter("YLevels"), s[1], s[1]);
        }
        CBufferedImage* x = cpu.At(a).Image;
        CBufferedImage* y = gpu.At(b).Image;
        // A texture on the output shows that the GL route drew it, so the comparison is not CPU
        // against CPU.
        EXPECT_GE(y->TextureId(), 0);
        ASSERT_NE(y->GetBits(), nullptr);
        // No tolerance is needed, because a shift by whole pixels copies values without blending
        // neighbours.
        EXPECT_EQ(qc::geomtest::WorstDifference(*x, *y), 0) << s[0] << "," << s[1];
        EXPECT_EQ(y->IsOpaque(), s[0] == 0 && s[1] == 0);
    }
}
