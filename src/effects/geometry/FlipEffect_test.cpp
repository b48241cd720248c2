/*
 * Checks the flip on pixels, on outline points, on loading and on the GPU. The pixel tests set
 * "Direction" on a run helper, draw a pattern and compare the result with positions worked out in
 * the test. The CPU result, checked that way first, then serves as the reference for the shader.
 * The outline and loading tests call the effect directly, without drawing.
 */
#include "effects/geometry/FlipEffect.h"

#include <gtest/gtest.h>

#include "base/processingmode/ProcessingMode.h"
#include "effects/geometry/GeometryRegistration.h"
#include "effects/geometry/GeometryTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/ObjectFactory.h"
#include "storage/keyed/StorageWriter.h"

using qc::geomtest::FillPattern;
using qc::geomtest::Px;
using Flip = qc::geomtest::Run<CFlipEffect>;

TEST(FlipEffect, DirectionsMirrorRowsColumnsOrBoth) {
    CBufferedImage image;
    // Unequal sides expose swapped axes, and odd ones add a middle row and column that must stay
    // in place.
    FillPattern(image, 7, 5, false);
    for (int direction : {0, 1, 2}) {
        Flip run;
        run.SetFirst("Direction", direction);
        CBufferedImage* out = run.At(image).Image;
        // The loops below compare source with result, which would mean nothing if both were one
        // image.
        ASSERT_NE(out, &image);
        ASSERT_EQ(out->Width(), 7);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) {
                // Pixel (1, 0) is expected at (1, 4) for direction 0, at (5, 0) for 1 and at (5,
                // 4) for 2.
                const int fx = direction == 0 ? x : 6 - x, fy = direction == 1 ? y : 4 - y;
                for (int c = 0; c < 4; ++c)
                    ASSERT_EQ(Px(*out, fx, fy)[c], Px(image, x, y)[c])
                        << direction << " at " << x << "," << y;
            }
        EXPECT_FALSE(out->IsOpaque());
    }
}

TEST(FlipEffect, TwiceBothWaysGivesThePictureBackAndHalfStrengthMixes) {
    CBufferedImage image;
    FillPattern(image, 9, 4);
    Flip first, second;
    first.SetFirst("Direction", 2);
    second.SetFirst("Direction", 2);
    CBufferedImage* once = first.At(image).Image;
    CBufferedImage* twice = second.At(*once).Image;
    // Zero difference demands that pixels are moved whole, with no resampling.
    EXPECT_EQ(qc::geomtest::WorstDifference(*twice, image), 0);
    EXPECT_TRUE(twice->IsOpaque());

    Flip half(1, 50);
    half.SetFirst("Direction", 1);
    CBufferedImage* mixed = half.At(image).Image;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            for (int c = 0; c < 3; ++c) {
                // Half strength averages each pixel with its mirror partner: column 0 pairs with
                // 8, column 4 with itself. The integer division drops a half, hence the tolerance
                // of 1.
                const int mean = (Px(image, x, y)[c] + Px(image, 8 - x, y)[c]) / 2;
                EXPECT_NEAR(Px(*mixed, x, y)[c], mean, 1) << x << "," << y;
            }
}

TEST(FlipEffect, OutlineFollowsTheFlip) {
    CFlipEffect e;
    // Key 0 is the one that Direction() reads.
    e.FindParameter("Direction")->SetKeyValue(0, 1);
    EXPECT_TRUE(e.HasKindFlag(kObjTransform));
    EXPECT_TRUE(e.HasKindFlag(0x800000));
    // Within the points' own bounding box when the rectangle flag is clear.
    std::vector<CPointD> points{{10, 0}, {30, 0}, {30, 10}, {12, 10}};
    // The null rectangle is allowed as the flag is clear. The box spans x from 10 to 30, so 10
    // goes to 30 and 12 to 28, while y stays.
    EXPECT_TRUE(e.GetTransformedOutline(1.0, nullptr, &points, 0));
    EXPECT_DOUBLE_EQ(points[0].x, 30);
    EXPECT_DOUBLE_EQ(points[3].x, 28);
    EXPECT_DOUBLE_EQ(points[3].y, 10);
    // Within the given rectangle when it is set; both directions.
    e.FindParameter("Direction")->SetKeyValue(0, 2);
    CRectD r{0, 0, 100, 50};
    std::vector<CPointD> one{{10, 5}};
    // The bounding box of a single point would leave it where it is, so 100 - 10 = 90 and 50 - 5 =
    // 45 prove that the given rectangle was used.
    EXPECT_TRUE(e.GetTransformedOutline(1.0, &r, &one, 1));
    EXPECT_DOUBLE_EQ(one[0].x, 90);
    EXPECT_DOUBLE_EQ(one[0].y, 45);
    // Starts from (90, 45); direction 0 changes y alone, to 50 - 45 = 5.
    CFlipEffect::FlipPoint(0, r, one[0]);
    EXPECT_DOUBLE_EQ(one[0].x, 90);
    EXPECT_DOUBLE_EQ(one[0].y, 5);
}

TEST(FlipEffect, OlderSectionDirectionAndFactory) {
    CFlipEffect loaded;
    static const FMTID kSection = {
        0x89C12802, 0xA81A, 0x43A0, {0x91, 0x53, 0xF6, 0x64, 0x85, 0x5D, 0x73, 0x59}};
    EXPECT_TRUE(qc::effecttest::LoadWithSection(
        loaded, kSection, [](CPropertiesWriter& w) { w.WriteInt("Diraction", 1); }));
    // The written 1 differs from the default 0, so a key that was not read would fail here.
    EXPECT_EQ(loaded.Direction(), 1);
    EXPECT_TRUE(loaded.IsKindOf("CFlipEffect"));
    EXPECT_TRUE(loaded.IsKindOf("CAdjustmentsEffect"));
    EXPECT_NE(loaded.FindParameter("ObjectPreset"), nullptr);

    CObjectFactory factory;
    RegisterGeometryEffectClasses(factory);
    for (int id : {1300, 1301, 1302, 1303, 1307}) {
        CBaseObject* o = factory.Create(id);
        ASSERT_NE(o, nullptr) << id;
        EXPECT_EQ(o->GetClassId(), id);
        // Comparing class names catches a clone made as a base class. Copy and original are
        // released separately.
        CBaseObject* copy = o->Clone(0);
        EXPECT_STREQ(copy->GetRuntimeClassName(), o->GetRuntimeClassName());
        copy->Release();
        o->Release();
    }
}

TEST(FlipEffect, ShaderEqualsTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    for (int direction : {0, 1, 2})
        for (int strength : {100, 50}) {
            CBufferedImage a, b;
            // Each path draws from its own copy of the same pattern.
            FillPattern(a, 33, 17, false);
            FillPattern(b, 33, 17, false);
            Flip cpu(1, strength), gpu(2, strength);
            cpu.SetFirst("Direction", direction);
            gpu.SetFirst("Direction", direction);
            CBufferedImage* x = cpu.At(a).Image;
            CBufferedImage* y = gpu.At(b).Image;
            // A texture behind the result shows that the GPU drew it; otherwise the CPU could be
            // compared with itself.
            EXPECT_GE(y->TextureId(), 0);
            ASSERT_NE(y->GetBits(), nullptr);
            // Full strength only moves pixels and must match exactly; at half strength the two
            // paths may round the mix differently by 1.
            EXPECT_LE(qc::geomtest::WorstDifference(*x, *y), strength == 100 ? 0 : 1)
                << direction << "/" << strength;
        }
}
