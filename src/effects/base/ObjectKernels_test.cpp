// The kernels the object base draws through once the effects layer installed them.
#include "effects/base/ObjectKernels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/objectbase/SubPixelEffect.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/filter/ObjectMaskInpaint.h"
#include "pixel/kernels/geometry/SubpixelShift.h"

using qc::pixel::CBufferedImage;

namespace {

void Fill(CBufferedImage& image, int w, int h, std::uint8_t alpha) {
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.Pixels() + std::int64_t(y) * image.Stride() + 4 * x;
            p[0] = std::uint8_t(17 * x + 3 * y);
            p[1] = std::uint8_t(200 - 11 * y);
            p[2] = std::uint8_t(40 + 7 * x * y);
            p[3] = alpha;
        }
    image.SetOpaque(alpha == 255);
}

std::vector<std::uint8_t> Rows(const std::uint8_t* p, std::int32_t stride, int w, int h) {
    std::vector<std::uint8_t> out;
    for (int y = 0; y < h; ++y)
        out.insert(out.end(), p + std::int64_t(y) * stride, p + std::int64_t(y) * stride + 4 * w);
    return out;
}

// Each test starts and ends without kernels in the object base.
class ObjectKernels : public ::testing::Test {
protected:
    void SetUp() override { Uninstall(); }
    void TearDown() override { Uninstall(); }
    static void Uninstall() {
        qc::objectbase::SetMaskInpainter({});
        qc::objectbase::SetSubpixelShifter({});
    }
};

// Catches a picture at a fraction of a pixel drawn unshifted, or shifted by another kernel than
// the one the CPU features pick, once the kernels are installed.
TEST_F(ObjectKernels, SubPixelShiftIsTheKernelsForTheCpu) {
    CBufferedImage picture;
    Fill(picture, 6, 4, 200);
    CSubPixelEffect unshifted;
    unshifted.ApplySubpixelFilter(&picture, 0x800, 0x400, 6 << 12, 4 << 12, 0, true);
    EXPECT_EQ(unshifted.Resampled, 0); // nothing installed yet
    EXPECT_EQ(unshifted.GetPicture(), &picture);

    qc::effects::InstallObjectKernels();
    CSubPixelEffect shifted;
    shifted.ApplySubpixelFilter(&picture, 0x800, 0x400, 6 << 12, 4 << 12, 0, true);
    ASSERT_EQ(shifted.Resampled, 1);
    CBufferedImage target, row, column;
    ASSERT_TRUE(target.Create(6, 4, 32, false));
    ASSERT_TRUE(row.Create(7, 1, 32, false));
    ASSERT_TRUE(column.Create(1, 4, 32, false));
    qc::pixel::kernels::SelectSubpixelShift(qc::pixel::CpuFeaturesForDispatch(), false)(
        picture.Pixels(), picture.Stride(), 6, 4, target.Pixels(), target.Stride(), row.Pixels(),
        row.Stride(), column.Pixels(), column.Stride(), 8, 4);
    EXPECT_EQ(Rows(shifted.Shifted().Pixels(), shifted.Shifted().Stride(), 6, 4),
              Rows(target.Pixels(), target.Stride(), 6, 4));
    EXPECT_EQ(Rows(shifted.BottomRow().Pixels(), shifted.BottomRow().Stride(), 7, 1),
              Rows(row.Pixels(), row.Stride(), 7, 1));
    EXPECT_EQ(Rows(shifted.RightColumn().Pixels(), shifted.RightColumn().Stride(), 1, 4),
              Rows(column.Pixels(), column.Stride(), 1, 4));
}

// Catches an inpainting mask mode that leaves the frame as it was once the kernels are in place.
TEST_F(ObjectKernels, MaskedInpaintingReachesTheFrame) {
    auto draw = [](CBufferedImage& frame) {
        qc::objtest::CTestContainer container;
        CBaseObject* object = container.AddTop(new CBaseObject());
        object->SetOwnBlending({101, 0, 1, 0, 0, 1000}); // mask, Telea inpaint, full strength
        object->SetVisibilityState(1);
        CBufferedImage& picture = object->GetBufferedImage();
        ASSERT_TRUE(picture.Create(6, 6, 32, false));
        for (int y = 0; y < 6; ++y)
            std::memset(picture.Pixels() + std::int64_t(y) * picture.Stride(), 255, 6 * 4);
        object->GetSubpixelFilter().ApplySubpixelFilter(&picture, 10 << 12, 8 << 12, 6 << 12,
                                                        6 << 12, 0, false);
        object->DrawObjectInRect(&frame, {}, nullptr, {});
    };
    CBufferedImage before, after;
    Fill(before, 30, 24, 255);
    Fill(after, 30, 24, 255);
    const auto original = Rows(before.Pixels(), before.Stride(), 30, 24);
    draw(before); // nothing installed yet
    EXPECT_EQ(Rows(before.Pixels(), before.Stride(), 30, 24), original);
    qc::effects::InstallObjectKernels();
    draw(after);
    EXPECT_NE(Rows(after.Pixels(), after.Stride(), 30, 24), original);
}

// The shift's fractions, its cache and its in-place and failure paths.
TEST_F(ObjectKernels, SubPixelShiftFractionsCacheAndFailures) {
    qc::effects::InstallObjectKernels();
    CBufferedImage picture;
    Fill(picture, 6, 4, 255);
    const auto source = Rows(picture.Pixels(), picture.Stride(), 6, 4);
    // 3.5 px: each pixel half its own and half its left neighbour; the column half covered.
    CSubPixelEffect half;
    half.ApplySubpixelFilter(&picture, 3 * 4096 + 2048, 0, 6 << 12, 4 << 12, 0, true);
    ASSERT_EQ(half.Resampled, 1);
    ASSERT_EQ(half.GetPicture(), &half.Shifted());
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(half.Shifted().Pixels()[4 + c], (source[c] * 8 + source[4 + c] * 8) / 16) << c;
    EXPECT_EQ(half.RightColumn().Pixels()[3], 127);
    // -0.5 px is the same fraction.
    CSubPixelEffect negative;
    negative.ApplySubpixelFilter(&picture, -2048, 0, 6 << 12, 4 << 12, 0, true);
    ASSERT_EQ(negative.Resampled, 1);
    EXPECT_EQ(Rows(negative.Shifted().Pixels(), negative.Shifted().Stride(), 6, 4),
              Rows(half.Shifted().Pixels(), half.Shifted().Stride(), 6, 4));
    // Below a sixteenth: unshifted, and leaving the shifted state is reported (bit 4).
    half.ApplySubpixelFilter(&picture, 255, 0, 6 << 12, 4 << 12, 0, true);
    EXPECT_EQ(half.Resampled, 0);
    EXPECT_EQ(half.GetPicture(), &picture);
    EXPECT_NE(half.Flags & 4, 0u);

    // An unchanged frame keeps the shift; a change of size or the caller's flag recomputes.
    CSubPixelEffect cached;
    cached.ApplySubpixelFilter(&picture, 2048, 0, 6 << 12, 4 << 12, 0, true);
    cached.ApplySubpixelFilter(&picture, 2048, 0, 6 << 12, 4 << 12, 0, true);
    EXPECT_EQ(cached.RecomputeCount(), 1);
    cached.ApplySubpixelFilter(&picture, 2048, 0, 6 << 12, 4 << 12, 4, true);
    EXPECT_EQ(cached.RecomputeCount(), 2);
    CBufferedImage wider;
    Fill(wider, 8, 4, 255);
    cached.ApplySubpixelFilter(&wider, 2048, 0, 8 << 12, 4 << 12, 0, true);
    EXPECT_EQ(cached.RecomputeCount(), 3);
    EXPECT_EQ(cached.Shifted().Width(), 8);

    // Bit 8 shifts the picture itself.
    CBufferedImage own;
    Fill(own, 6, 4, 255);
    CSubPixelEffect inPlace;
    inPlace.ApplySubpixelFilter(&own, 2048, 0, 6 << 12, 4 << 12, 8, true);
    EXPECT_EQ(inPlace.GetPicture(), &own);
    EXPECT_EQ(Rows(own.Pixels(), own.Stride(), 6, 4),
              Rows(negative.Shifted().Pixels(), negative.Shifted().Stride(), 6, 4));

    // An allocation failure draws the picture unshifted.
    CSubPixelEffect failing;
    {
        qc::pixel::ScopedImageCreationFailure fail;
        failing.ApplySubpixelFilter(&picture, 2048, 0, 6 << 12, 4 << 12, 0, true);
    }
    EXPECT_EQ(failing.Resampled, 0);
    EXPECT_EQ(failing.GetPicture(), &picture);
}

} // namespace
