/*
 * Checks the clipping effect with a nested effect that shifts its picture, copies it or hands it
 * on. Clip builds a container with the effect in it, Nest adds such a child, and Run draws one
 * frame and returns the prepared picture. Shape gives each column and row its own colour, so a
 * test can tell where an output pixel came from. The tests cover the cut itself, the reuse of a
 * result between frames, failed allocations, and the agreement of the CPU and the device.
 */
#include "effects/transparency/ClippingEffect.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "LogCapture.h"
#include "effects/base/EffectTestSupport.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"

using namespace qc::objtest;
using qc::pixel::ScopedImageCreationFailure;

namespace {

// A nested effect that moves its picture `shift` pixels to the right (transparent behind it), or
// hands it on unchanged with shift 0; it asks for a redraw every frame.
class CShiftRight : public CBaseEffect {
public:
    // Without this kind flag the clipping effect would not count the child as nested and would
    // pass its input through.
    explicit CShiftRight(int shift) : m_Shift(shift) { AddKindFlags(kObjFilterOnParent); }
    void ApplyFilter(CBufferedImage*, POINT, const PreparedPicture& input) override {
        ++Runs;
        SetPictureFlags(4);
        // Armed only once the nested effect is running, so the temporary copy already exists. With
        // a negative shift this effect creates no image, and the failure hits the clipping
        // effect's own image.
        if (FailNextCreation)
            m_Failure = std::make_unique<ScopedImageCreationFailure>(1);
        if (m_Shift < 0) { // hands its incoming picture on
            SetPreparedPicture(input);
            return;
        }
        CBufferedImage& own = GetBufferedImage();
        CBufferedImage& in = *input.Image;
        const std::uint8_t* src = in.GetBits();
        // Columns left of the shift are never written and have to be transparent from the creation
        // on.
        ASSERT_TRUE(own.Create(in.Width(), in.Height(), 32, true));
        // Column x takes column x - m_Shift: with a shift of 4, column 4 shows column 0, and the
        // last four columns of the input drop out.
        for (int y = 0; y < in.Height(); ++y)
            for (int x = m_Shift; x < in.Width(); ++x)
                std::memcpy(own.Pixels() + y * own.Stride() + x * 4,
                            src + y * in.Stride() + (x - m_Shift) * 4, 4);
        own.SetOpaque(false);
        PreparedPicture out = input;
        out.Image = &own;
        out.Flags |= 4;
        SetPreparedPicture(out);
    }
    int Runs = 0;
    bool FailNextCreation = false; // the next image creation after this effect ran fails

private:
    int m_Shift;
    // Kept as a member so the failure stays armed after ApplyFilter has returned.
    std::unique_ptr<ScopedImageCreationFailure> m_Failure;
};

// Holds the container and the effect for one test. The mode is 0 for automatic, 1 for the CPU and
// 2 for OpenGL; the CPU is the default, so most tests need no device.
struct Clip {
    CTestContainer container;
    CClippingEffect* effect = new CClippingEffect();
    explicit Clip(int mode = 1) {
        qc::effecttest::AttachShown(container, effect);
        dynamic_cast<CParameterEnum*>(effect->FindParameter("EffectHWModes"))->SetKeyValue(0, mode);
    }
    CShiftRight* Nest(int shift) {
        auto* child = new CShiftRight(shift);
        // The span from 0 to 100 covers frames 0 and 1, the ones the tests draw.
        child->SetStartAndDuration(0, 100);
        effect->AddChild(child);
        // Gives up the reference from new; the parent keeps the child alive, so the returned
        // pointer is good as long as the effect holds it.
        child->Release();
        // State 1 makes the child visible, and only then does its flag 4 reach the parent as a
        // request to redraw.
        child->SetVisibilityState(1);
        return child;
    }
    const PreparedPicture& Run(CBufferedImage& image, int frame = 0) {
        container.CurrentTime = frame;
        // The input's flags are 0, so the picture itself asks for no redraw.
        PreparedPicture input{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, 0};
        effect->ApplyFilter(nullptr, {}, input);
        return effect->GetPreparedPicture();
    }
};

// 40 × 20: opaque in columns [10, 30) of every row, transparent elsewhere; colours vary.
void Shape(CBufferedImage& image, std::uint8_t alpha = 255, bool whole = false) {
    // Pixels outside the shape are skipped below and rely on the new image being transparent.
    ASSERT_TRUE(image.Create(40, 20, 32, true));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            std::uint8_t* p = image.Pixels() + y * image.Stride() + x * 4;
            const bool inside = whole || (x >= 10 && x < 30);
            if (!inside)
                continue;
            // Blue grows with the column and green with the row. The largest values, 39 * 6 = 234
            // and 19 * 12 = 228, fit a byte, so no two columns or rows share a colour.
            p[0] = std::uint8_t(x * 6), p[1] = std::uint8_t(y * 12), p[2] = 200, p[3] = alpha;
        }
    image.SetOpaque(false);
}

const std::uint8_t* At(const CBufferedImage& image, int x, int y) {
    return image.Pixels() + y * image.Stride() + x * 4;
}

} // namespace

TEST(ClippingEffect, ClassAndParameters) {
    CClippingEffect e;
    EXPECT_EQ(e.GetClassId(), 1408);
    EXPECT_TRUE(e.HasKindFlag(0x800000));
    EXPECT_TRUE(e.IsKindOf("CClippingEffect"));
    EXPECT_TRUE(e.IsKindOf("CBaseVisualEffect"));
    EXPECT_FALSE(e.IsKindOf("CAdjustmentsEffect"));
    ASSERT_EQ(e.GetParameters().size(), 2u);
    EXPECT_EQ(e.GetParameters()[0]->GetKeyName(), "ClipSettings");
    EXPECT_EQ(e.GetParameters()[1]->GetKeyName(), "EffectHWModes");
    // Attach takes over the clone's reference, so the clone is released at the end of the test.
    ObjectRef clone = ObjectRef::Attach(e.Clone(0));
    EXPECT_EQ(clone->GetClassId(), 1408);
}

TEST(ClippingEffect, WithoutNestedEffectsPassesThePictureItself) {
    Clip clip;
    CBufferedImage image;
    Shape(image);
    const PreparedPicture& out = clip.Run(image);
    EXPECT_EQ(out.Image, &image);
    // The effect must not keep a copy when it only passes the picture on.
    EXPECT_FALSE(ImageHoldsPicture(clip.effect->GetBufferedImage()));
}

// The shape covers columns 10 to 29 and the shift moves it to 20 to 39. Only the overlap, 20 to
// 29, remains. Column 25 there shows input column 15, so its blue is 15 * 6 = 90.
TEST(ClippingEffect, NestedShiftIsCutToTheIncomingShape) {
    Clip clip;
    clip.Nest(10);
    CBufferedImage image;
    Shape(image);
    const PreparedPicture& out = clip.Run(image);
    ASSERT_EQ(out.Image, &clip.effect->GetBufferedImage());
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) {
            const std::uint8_t* p = At(*out.Image, x, y);
            if (x < 20) // outside the shape, or the columns the shift left empty
                EXPECT_EQ(p[3], 0) << x << "," << y;
            else if (x < 30) {
                EXPECT_EQ(p[3], 255) << x;
                EXPECT_EQ(p[0], std::uint8_t((x - 10) * 6)) << x;
            } else
                EXPECT_EQ(p[3], 0) << "shifted picture outside the shape at " << x;
        }
}

// A shift of 0 copies the picture, so each pixel meets itself: 128 · 128 + 255 = 16639, and >> 8
// gives an alpha of 64. The second half counts the runs of the nested effect to see when a result
// is reused.
TEST(ClippingEffect, HalfTransparentPictureSquaresItsAlphaAndCachesBetweenFrames) {
    Clip clip;
    CShiftRight* nested = clip.Nest(0);
    CBufferedImage image;
    Shape(image, 128, true);
    const PreparedPicture& out = clip.Run(image);
    for (int x = 0; x < 40; ++x) {
        const std::uint8_t* p = At(*out.Image, x, 5);
        const std::uint8_t* q = At(image, x, 5);
        EXPECT_EQ(p[3], (128 * 128 + 255) >> 8);
        for (int c = 0; c < 3; ++c)
            EXPECT_LE(std::abs(int(p[c]) - int(q[c])), 1) << x;
    }
    EXPECT_FALSE(out.Image->IsOpaque());
    EXPECT_EQ(nested->Runs, 1);
    // The child asks for a redraw every frame (its flag 4); a child that stops asking is reused.
    clip.Run(image, 1);
    EXPECT_EQ(nested->Runs, 2);
    // Both flags have to go: the child's would ask for a redraw, and the effect's own is handed to
    // StartFrame as the previous flags.
    nested->SetPictureFlags(0);
    clip.effect->SetPictureFlags(0);
    // Frame 1 again with nothing asking for a redraw, so the count stays at 2.
    clip.Run(image, 1);
    EXPECT_EQ(nested->Runs, 2);
}

TEST(ClippingEffect, AllocationFailuresHandOnTheIncomingPicture) {
    // Failing the temporary copy, or the own image after a pass-through nested effect ran (whose
    // result is the temporary copy, gone on return).
    for (bool afterNested : {false, true}) {
        Clip clip;
        // A shift of -1 makes the nested effect return the very picture it was given, the
        // temporary copy.
        CShiftRight* nested = clip.Nest(-1);
        nested->FailNextCreation = afterNested;
        CBufferedImage image;
        Shape(image);
        qc::test::LogCapture log;
        // Declared outside the condition so that the failure is still armed when Run is called.
        std::unique_ptr<ScopedImageCreationFailure> fail;
        if (!afterNested)
            fail = std::make_unique<ScopedImageCreationFailure>(1);
        const PreparedPicture& out = clip.Run(image);
        EXPECT_TRUE(log.Contains("CClippingEffect Image allocation fail")) << afterNested;
        EXPECT_EQ(out.Image, &image) << afterNested;
        // Failing the temporary copy stops the drawing before any nested effect; the other case
        // fails after it ran once.
        EXPECT_EQ(nested->Runs, afterNested ? 1 : 0);
        EXPECT_FALSE(ImageHoldsPicture(clip.effect->GetBufferedImage()));
    }
}

TEST(ClippingEffect, AutomaticModeOnACpuPictureDrawsOnTheCpuAndOpenGlAgrees) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    // Three equal pictures, one for each mode, so that drawing one cannot change the input of
    // another.
    CBufferedImage a, b, c;
    Shape(a, 200);
    Shape(b, 200);
    Shape(c, 200);
    Clip automatic(0), cpu(1), gl(2);
    automatic.Nest(4);
    cpu.Nest(4);
    gl.Nest(4);
    const PreparedPicture& x = automatic.Run(a);
    EXPECT_LT(x.Image->TextureId(), 0) << "a CPU picture stays on the CPU";
    const PreparedPicture& y = cpu.Run(b);
    const PreparedPicture& z = gl.Run(c);
    ASSERT_GE(z.Image->TextureId(), 0) << "forced GPU draw";
    ASSERT_NE(z.Image->GetBits(), nullptr);
    // The largest difference of any byte, alpha included, between the CPU and the device.
    // Automatic and CPU mode must match exactly, since both cut with the same CPU code. In the
    // overlap their alpha is (200 · 200 + 255) >> 8 = 157.
    int worst = 0;
    for (int row = 0; row < 20; ++row)
        for (int i = 0; i < 40 * 4; ++i) {
            EXPECT_EQ(x.Image->Pixels()[row * x.Image->Stride() + i],
                      y.Image->Pixels()[row * y.Image->Stride() + i]);
            worst = std::max(worst, std::abs(int(y.Image->Pixels()[row * y.Image->Stride() + i]) -
                                             int(z.Image->Pixels()[row * z.Image->Stride() + i])));
        }
    // The device blends premultiplied values and divides back.
    EXPECT_LE(worst, 2);
}
