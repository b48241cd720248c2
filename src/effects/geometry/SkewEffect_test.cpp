/*
 * Tests the skew effect from its geometry up to its drawn pixels. The corner positions and the
 * inverse map are checked as numbers, and the CPU drawing is then examined for its transparent
 * bands and its symmetry between opposite angles. Loading from the older section is tested without
 * drawing. The GL output is compared with the CPU output away from the edges, where the two smooth
 * differently, and once at half strength. Most drawings use a single solid colour, so that
 * differences come from the shape and not from resampling.
 */
#include "effects/geometry/SkewEffect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/params/ParameterComplexDouble.h"
#include "pixel/kernels/KernelInstaller.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;

namespace {

struct Skew : qc::geomtest::Run<CSkewEffect> {
    // Mode 1 draws on the CPU and 2 on the GPU; strength is a percentage. Start and end get the
    // same values, so the drawn frame does not affect the slant.
    explicit Skew(double angle, int mode = 1, int strength = 100, bool vertical = false)
        : Run(mode, strength) {
        // The kernels are installed in the constructor so that they are in place before At() can
        // draw on the CPU.
        qc::pixel::InstallCpuEffectKernels();
        auto* a = dynamic_cast<CParameterComplexDouble*>(effect->FindParameter("Angles"));
        a->SetStartEndValues(angle, angle);
        dynamic_cast<CParameterComplexBool*>(effect->FindParameter("Vertical"))
            ->SetStartEndValues(vertical, vertical);
    }
};

// Inside a solid area interpolation has nothing to change, so a pixel there must keep exactly
// these values. ASSERT_TRUE returns from this helper alone, which is why it has to return void.
void FillSolid(CBufferedImage& image, int w, int h) {
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = Px(image, x, y);
            p[0] = 200, p[1] = 100, p[2] = 50, p[3] = 255;
        }
    // Starting from an opaque source makes the later check meaningful: the slant itself has to
    // clear the flag.
    image.SetOpaque(true);
}

} // namespace

TEST(SkewEffect, NoSlantCopiesAndOnlyAngleZeroKeepsOpaque) {
    CBufferedImage image;
    FillPattern(image, 20, 12);
    // 0.0005 lies below the 0.001 threshold of Matrix, so it copies the picture like 0, but only
    // an exact 0 keeps the opaque flag.
    for (double angle : {0.0, 0.0005}) {
        Skew run(angle);
        CBufferedImage* out = run.At(image).Image;
        ASSERT_NE(out, &image);
        EXPECT_EQ(qc::geomtest::WorstDifference(*out, image), 0) << angle;
        EXPECT_EQ(out->IsOpaque(), angle == 0.0);
    }
    // A picture one pixel wide is not slanted.
    CBufferedImage thin;
    FillPattern(thin, 1, 12);
    Skew run(30);
    EXPECT_EQ(qc::geomtest::WorstDifference(*run.At(thin).Image, thin), 0);
    std::array<double, 6> m{};
    EXPECT_EQ(CSkewEffect::Matrix(1, 12, 30, false, &m), 1);
    EXPECT_EQ(CSkewEffect::Matrix(100, 100, NAN, false, &m), -1);
}

TEST(SkewEffect, ThirtyDegreesMakesTheParallelogram) {
    double q[4][2];
    // At 30 degrees the inset is 99.5 * (30 / 90) * 0.5 = 16.5833 on both axes.
    CSkewEffect::Quad(100, 100, 30, false, q);
    const double expected[4][2] = {
        {0, 83.4167}, {83.4167, 83.4167}, {100, 16.5833}, {16.5833, 16.5833}};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 2; ++k)
            EXPECT_NEAR(q[i][k], expected[i][k], 1e-3) << i;
    // The output-to-source mapping takes each corner back to its source corner.
    std::array<double, 6> m{};
    ASSERT_EQ(CSkewEffect::Matrix(100, 100, 30, false, &m), 0);
    // Corners of the source rectangle as its last pixels' positions.
    const double source[4][2] = {{0, 0}, {99, 0}, {99, 99}, {0, 99}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(m[0] * q[i][0] + m[1] * q[i][1] + m[2], source[i][0], 1e-6);
        EXPECT_NEAR(m[3] * q[i][0] + m[4] * q[i][1] + m[5], source[i][1], 1e-6);
    }

    CBufferedImage image;
    FillSolid(image, 100, 100);
    Skew run(30);
    CBufferedImage* out = run.At(image).Image;
    EXPECT_FALSE(out->IsOpaque());
    // The bands above and below the parallelogram are transparent, its middle is the picture.
    for (int x = 0; x < 100; x += 9) {
        // Rows 5 and 95 lie well outside the span from 16.58 to 83.42 that the parallelogram
        // covers.
        EXPECT_EQ(Px(*out, x, 5)[3], 0) << x;
        EXPECT_EQ(Px(*out, x, 95)[3], 0) << x;
    }
    EXPECT_EQ(Px(*out, 50, 50)[3], 255);
    EXPECT_EQ(Px(*out, 50, 50)[0], 200);

    // -30 slants the other way: the mirror image of 30 about the horizontal axis (to a row, as the
    // warp places pixel corners).
    Skew mirrored(-30);
    CBufferedImage* other = mirrored.At(image).Image;
    int worst = 0;
    for (int y = 1; y < 99; ++y)
        for (int x = 0; x < 100; ++x) {
            int best = 255;
            // The exact mirror row is 99 - y; the rows on either side are tried too, and the best
            // match counts. Starting y at 1 and ending at 98 keeps all three within 0 to 99.
            for (int my : {98 - y, 99 - y, 100 - y})
                best = std::min(best, std::abs(int(Px(*other, x, y)[3]) - int(Px(*out, x, my)[3])));
            worst = std::max(worst, best);
        }
    // Holds the largest of the best differences in alpha, so one bad pixel anywhere in the tested
    // area is enough to fail.
    EXPECT_LE(worst, 8);
}

TEST(SkewEffect, OlderSectionAnglesAndVertical) {
    CSkewEffect e;
    e.SetStartAndDuration(0, 11);
    static const FMTID kSection = {
        0x15E199D2, 0x4E16, 0x4DAA, {0x8A, 0x86, 0x2A, 0xA9, 0x57, 0xA0, 0xC3, 0x44}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(e, kSection, [](CPropertiesWriter& w) {
        w.WriteDouble("BegAngle", -20.5);
        w.WriteDouble("EndAngle", 40);
        // Any non-zero number must load as a plain 1, hence the 3.
        w.WriteInt("Vertical", 3);
    }));
    // With a duration of 11 the end value is reached at frame 10, the last one.
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("Angles"), 0, 11), -20.5, 1e-9);
    EXPECT_NEAR(GetDoubleParamValueAt(e.FindParameter("Angles"), 10, 11), 40, 1e-9);
    EXPECT_EQ(GetIntParamValueAt(e.FindParameter("Vertical"), 5, 11), 1);
}

TEST(SkewEffect, ShaderAgreesWithTheCpuAwayFromEdges) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // Two directions with one angle of each sign go through all four corner tables of Quad.
    for (bool vertical : {false, true})
        for (double angle : {30.0, -45.0}) {
            CBufferedImage a, b;
            FillSolid(a, 64, 48);
            FillSolid(b, 64, 48);
            Skew cpu(angle, 1, 100, vertical), gpu(angle, 2, 100, vertical);
            CBufferedImage* x = cpu.At(a).Image;
            CBufferedImage* y = gpu.At(b).Image;
            ASSERT_NE(y->GetBits(), nullptr);
            // Inside and well outside the parallelogram (its edges are smoothed differently).
            double q[4][2];
            CSkewEffect::Quad(64, 48, angle, vertical, q);
            int worst = 0, compared = 0;
            for (int row = 0; row < 48; ++row)
                for (int col = 0; col < 64; ++col) {
                    const int ya = Px(*x, col, row)[3];
                    // Partly transparent pixels belong to a smoothed edge and are left out.
                    if (ya != 0 && ya != 255)
                        continue;
                    bool nearEdge = false;
                    // A pixel counts only if the 5 x 5 block around it has the same alpha in the
                    // CPU picture. Clamping repeats the border pixels, so the frame's own edge is
                    // not taken for an edge of the shape.
                    for (int dy = -2; dy <= 2 && !nearEdge; ++dy)
                        for (int dx = -2; dx <= 2 && !nearEdge; ++dx) {
                            const int cx = std::clamp(col + dx, 0, 63),
                                      cy = std::clamp(row + dy, 0, 47);
                            nearEdge = Px(*x, cx, cy)[3] != ya;
                        }
                    if (nearEdge)
                        continue;
                    ++compared;
                    // Transparent pixels' colours are not compared (the shader keeps them).
                    for (int c = ya ? 0 : 3; c < 4; ++c)
                        worst = std::max(
                            worst, std::abs(int(Px(*x, col, row)[c]) - int(Px(*y, col, row)[c])));
                }
            // Guards against passing with nothing compared: of the 3072 pixels, more than 1000
            // must remain after the edges are left out.
            EXPECT_GT(compared, 1000);
            EXPECT_LE(worst, 2) << angle << (vertical ? " vertical" : "");
        }
    // Half strength on the GPU: halfway between the picture and the slanted one.
    CBufferedImage a, b;
    FillSolid(a, 64, 48);
    FillSolid(b, 64, 48);
    Skew full(30, 2, 100), half(30, 2, 50);
    CBufferedImage* x = full.At(a).Image;
    CBufferedImage* y = half.At(b).Image;
    ASSERT_NE(x->GetBits(), nullptr);
    ASSERT_NE(y->GetBits(), nullptr);
    // The inset is 47.5 / 6, about 7.9 rows, so row 1 is outside the shape and fully transparent
    // at full strength.
    EXPECT_EQ(Px(*x, 2, 1)[3], 0);
    // Halfway between the source's alpha of 255 and the slanted picture's 0 is 127.5.
    EXPECT_NEAR(Px(*y, 2, 1)[3], 128, 1);
    // The centre has the same colour in both pictures, so mixing them must not change it.
    EXPECT_NEAR(Px(*y, 32, 24)[0], 200, 1);
}
