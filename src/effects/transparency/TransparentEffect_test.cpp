/*
 * Runs the transparency effect and its fade presets on a tiny picture of 3 × 2 pixels and checks
 * alpha, colour, flags and which image carries the result. Most drawing tests put the effect into
 * a Scene, fill an image with one pixel value and call At, which applies the effect at a chosen
 * frame and returns what it prepared. Other tests read the level directly, apply an effect without
 * a container, move a parent's end or make image allocation fail. The last test compares the
 * device with the CPU.
 */
#include "effects/transparency/TransparentEffect.h"

#include <gtest/gtest.h>

#include <cstring>

#include "LogCapture.h"
#include "effects/base/EffectTestSupport.h"
#include "effects/transparency/MakeOpacity.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"

using namespace qc::objtest;

namespace {

// A parent on a container with the effect as its child over [start, start + duration).
struct Scene {
    CTestContainer container;
    CTransparentEffect* effect = nullptr;

    // The scenes below start at frame 0, so the absolute frame given to At equals the effect's
    // local frame.
    Scene(CTransparentEffect* e, int start, int duration) : effect(e) {
        qc::effecttest::AttachShown(container, effect, start, duration, 200);
    }
    // Runs the effect at an absolute frame.
    const PreparedPicture& At(int frame, CBufferedImage& image, std::uint32_t flags = 0) {
        container.CurrentTime = frame;
        // Width and height are in 1/4096 of a pixel, so the 3 × 2 picture is passed as 12288 ×
        // 8192. The flags stand for what the producer of the picture reports: 8 means that it
        // redraws the picture every frame.
        PreparedPicture input{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, flags};
        effect->ApplyFilter(nullptr, {}, input);
        // Refers to the effect's own prepared picture, so a later call of At changes what an
        // earlier result shows. Check one result before asking for the next.
        return effect->GetPreparedPicture();
    }
};

void Fill(CBufferedImage& image, std::uint32_t bgra, bool opaque) {
    ASSERT_TRUE(image.Create(3, 2, 32, false));
    // The value is copied in memory order, so 0xC8112233 puts blue 0x33 in the first byte and
    // alpha 0xC8 in the last. PixelAt reads it back the same way, which lets the tests compare
    // whole pixels as one number.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            std::memcpy(image.Pixels() + y * image.Stride() + x * 4, &bgra, 4);
    image.SetOpaque(opaque);
}

std::uint32_t PixelAt(const CBufferedImage& image, int x, int y) {
    std::uint32_t v = 0;
    std::memcpy(&v, image.Pixels() + y * image.Stride() + x * 4, 4);
    return v;
}

} // namespace

TEST(TransparentEffect, ClassesPresetsAndNames) {
    CFadeIn in;
    CFadeOut out;
    CTransparentEffect plain;
    EXPECT_EQ(in.GetClassId(), 1400);
    EXPECT_EQ(out.GetClassId(), 1401);
    EXPECT_EQ(plain.GetClassId(), 1402);
    // The fade-out alone sets creation links; the fade-in keeps the default pair of zeros.
    EXPECT_EQ(out.GetCreationLinks(), (std::pair{1, 1}));
    EXPECT_EQ(in.GetCreationLinks(), (std::pair{0, 0}));
    // A class answers to its own name, its alias and the names of its bases, but not to those of
    // its sibling: the fade-in is a "CTransparentEffect" and no "FadeOut".
    struct Case {
        const CBaseObject* effect;
        const char* name;
        bool expected;
    } cases[] = {
        {&in, "FadeIn", true},
        {&in, "CTransparentEffect", true},
        {&in, "CBaseVisualEffect", true},
        {&in, "FadeOut", false},
        {&out, "FadeOut", true},
        {&out, "FadeIn", false},
        {&plain, "CBaseEffect", true},
        {&plain, "CAdjustmentsEffect", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.effect->IsKindOf(c.name), c.expected) << c.name;
    // Cloning must keep the preset's class; a copy made as the common base would report 1402 and
    // lose the alias.
    ObjectRef clone = ObjectRef::Attach(out.Clone(0));
    EXPECT_EQ(clone->GetClassId(), 1401);
    EXPECT_TRUE(clone->IsKindOf("FadeOut"));
    // Keys: the category, the processing mode, the level.
    ASSERT_NE(plain.FindParameter("TransparentSettings"), nullptr);
    ASSERT_NE(plain.FindParameter("EffectHWModes"), nullptr);
    int first = 0, last = 0;
    // The presets share the "Levels" parameter of the base and differ in its two end values.
    GetStartEndIntValues(in.FindParameter("Levels"), &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 100);
    GetStartEndIntValues(out.FindParameter("Levels"), &first, &last);
    EXPECT_EQ(first, 100);
    EXPECT_EQ(last, 0);
}

TEST(TransparentEffect, LevelsOverTheSpan) {
    // A fade-in of 101 frames: 0, 50, 100; a fade-out of 11 frames: 100, 90, ..., 0; one frame: 0.
    CFadeIn in;
    // 101 frames have 100 steps between the first and the last, so the level grows by exactly 1
    // per frame.
    in.SetStartAndDuration(0, 101);
    EXPECT_DOUBLE_EQ(in.LevelAt(0), 0);
    EXPECT_DOUBLE_EQ(in.LevelAt(50), 50);
    EXPECT_DOUBLE_EQ(in.LevelAt(100), 100);
    CFadeOut out;
    out.SetStartAndDuration(0, 11);
    // Ten steps lead from 100 to 0. The tolerance allows for the rounding of the interpolation.
    for (int f = 0; f <= 10; ++f)
        EXPECT_NEAR(out.LevelAt(f), 100 - 10 * f, 1e-9) << f;
    CFadeIn single;
    // With one frame there is no step to take, so the start value 0 holds and the end value 100 is
    // not reached.
    single.SetStartAndDuration(0, 1);
    EXPECT_DOUBLE_EQ(single.LevelAt(0), 0);
    // Stored values out of range are clamped before use.
    CTransparentEffect plain;
    plain.SetStartAndDuration(0, 10);
    qc::effects::SetStartEndValues(plain.FindParameter("Levels"), 250, 250);
    EXPECT_DOUBLE_EQ(plain.LevelAt(3), 100);
    qc::effects::SetStartEndValues(plain.FindParameter("Levels"), -40, -40);
    EXPECT_DOUBLE_EQ(plain.LevelAt(3), 0);
}

TEST(TransparentEffect, ScalesAlphaAndKeepsColour) {
    // Alpha is the top byte, and the lower 24 bits are equal in the pixel and its expected value,
    // as the colour must not change. The opaque flag survives in one row, where the picture was
    // opaque and the level is full.
    struct Case {
        int level;
        std::uint32_t pixel;
        bool opaque;
        std::uint32_t expected;
        bool opaqueAfter;
    } cases[] = {
        {100, 0xC8112233u, false, 0xC8112233u, false}, // unchanged copy
        {100, 0xFF112233u, true, 0xFF112233u, true},   // full level keeps the flag
        {50, 0xC8112233u, false, 0x64112233u, false},  // (200 · 32768) >> 16 = 100
        {50, 0xFF112233u, true, 0x80112233u, false},   // opaque: int(0.5 · 255 + 0.5) = 128
        {0, 0xFF112233u, true, 0x00112233u, false},    {0, 0xC8112233u, false, 0x00112233u, false},
    };
    for (const Case& c : cases) {
        // Start and end level are equal, so frame 3 below could be any other frame of the span.
        auto* effect = new CTransparentEffect();
        qc::effects::SetStartEndValues(effect->FindParameter("Levels"), c.level, c.level);
        Scene scene(effect, 0, 10);
        CBufferedImage image;
        Fill(image, c.pixel, c.opaque);
        const PreparedPicture& out = scene.At(3, image);
        ASSERT_NE(out.Image, nullptr);
        // Holds for level 100 too: without flag 8 the effect draws a copy even when no byte would
        // differ.
        EXPECT_NE(out.Image, &image) << c.level; // its own copy
        EXPECT_EQ(PixelAt(*out.Image, 2, 1), c.expected) << c.level;
        EXPECT_EQ(out.Image->IsOpaque(), c.opaqueAfter) << c.level;
        EXPECT_EQ(PixelAt(image, 2, 1), c.pixel) << "the incoming picture is untouched";
        // The size is handed on in the same fixed-point unit, 3 · 4096 = 12288.
        EXPECT_EQ(out.Width, 3 * 4096);
    }
}

TEST(TransparentEffect, InPlaceOnlyWhenTheProducerRedraws) {
    auto* effect = new CFadeIn();
    Scene scene(effect, 0, 101);
    CBufferedImage image;
    Fill(image, 0xC8112233u, false);
    // Frame 50 of 101 gives level 50, so alpha 0xC8 = 200 becomes 100 = 0x64. Flag 8 allows the
    // effect to write this into the incoming picture.
    const PreparedPicture& out = scene.At(50, image, 8);
    EXPECT_EQ(out.Image, &image);
    EXPECT_EQ(PixelAt(image, 0, 0), 0x64112233u);
    EXPECT_TRUE(out.Flags & 0x10);
    // Drawing in place drops the own image; otherwise it would be chosen for output instead of the
    // changed source.
    EXPECT_FALSE(ImageHoldsPicture(effect->GetBufferedImage()));
    // Without the flag: a copy, cached while nothing changes.
    Fill(image, 0xC8112233u, false);
    // The picture was filled again because the call before had halved its alpha. Without flag 8
    // that value must now stay, and the result appears in the own image.
    const PreparedPicture& copy = scene.At(50, image, 0);
    EXPECT_EQ(copy.Image, &effect->GetBufferedImage());
    EXPECT_EQ(PixelAt(image, 0, 0), 0xC8112233u);
    EXPECT_EQ(PixelAt(*copy.Image, 0, 0), 0x64112233u);
}

TEST(TransparentEffect, FadeInOverTheFirstFramesOfAnOpaqueClip) {
    auto* effect = new CFadeIn();
    Scene scene(effect, 0, 101);
    CBufferedImage image;
    Fill(image, 0xFF405060u, true);
    // An opaque picture takes the constant alpha int(level / 100 · 255 + 0.5): 0 at frame 0,
    // int(128.0) = 128 at frame 50 and 255 at frame 100.
    struct Case {
        int frame;
        std::uint32_t alpha;
    } cases[] = {{0, 0}, {50, 128}, {100, 255}};
    // One picture serves the three frames, which works because the effect draws a copy and leaves
    // the source opaque with its old alpha.
    for (const Case& c : cases) {
        const PreparedPicture& out = scene.At(c.frame, image);
        EXPECT_EQ(PixelAt(*out.Image, 1, 1) >> 24, c.alpha) << c.frame;
        EXPECT_EQ(PixelAt(*out.Image, 1, 1) & 0xFFFFFF, 0x405060u);
    }
    // After its span the effect is hidden: the plain picture passes, the own image is dropped.
    effect->SetVisibilityState(2 | 4);
    const PreparedPicture& after = scene.At(101, image);
    EXPECT_EQ(after.Image, &image);
    EXPECT_FALSE(ImageHoldsPicture(effect->GetBufferedImage()));
    // Bit 4 is the one on which ApplyFilter decides whether to draw.
    EXPECT_TRUE(after.Flags & 4);
}

TEST(TransparentEffect, WithoutContainerOrPicturePassesThrough) {
    CTransparentEffect loose;
    // The effect counts as visible here, so the absent container is what stops it from drawing.
    loose.SetVisibilityState(1);
    CBufferedImage image;
    Fill(image, 0xFF000000u, true);
    loose.ApplyFilter(nullptr, {}, PreparedPicture{&image, 0, 0, 3 * 4096, 2 * 4096, 0});
    EXPECT_EQ(loose.GetPreparedPicture().Image, &image);

    auto* effect = new CFadeIn();
    Scene scene(effect, 0, 10);
    // An image that was never created has no size, so the input's width and height are 0 as well.
    // The effect still hands on the same image pointer rather than null.
    CBufferedImage empty;
    const PreparedPicture& out = scene.At(5, empty);
    EXPECT_EQ(out.Image, &empty);
}

TEST(TransparentEffect, FadeOutFollowsItsParentsEnd) {
    CTestContainer container;
    CTestDrawable* parent = MakeDrawable(1, 0, 100);
    auto* fade = new CFadeOut();
    // The layer refers to its objects by id, so this id and the one pushed to the layer must
    // agree.
    fade->SetObjectId(2);
    fade->SetStartAndDuration(80, 20);
    parent->AddChild(fade);
    // Drops the test's own reference. The parent holds the fade from here on, which keeps the
    // pointer usable in the checks at the end; the layer is handed over in the same way.
    fade->Release();
    auto* layer = new CLayerObject();
    layer->GetObjectIds().push_back(2);
    parent->AddLayer(layer);
    layer->Release();
    container.AddTop(parent);
    // The parent's end moves from 100 to 120. The fade keeps its length of 20 frames and moves
    // along, from 80 to 100, so that it still finishes with the parent.
    parent->SetDuration(120, true, false, false);
    EXPECT_EQ(fade->GetStartTime(), 100);
    EXPECT_EQ(fade->GetDuration(), 20);
}

TEST(TransparentEffect, AllocationFailurePassesTheSourceThrough) {
    for (bool makeOpaque : {false, true}) {
        qc::test::LogCapture log;
        // Both effects must react to a failed allocation in the same way. The casts give the two
        // branches a common type, and the level has a different key in each class.
        CBaseObject* e = makeOpaque ? static_cast<CBaseObject*>(new CMakeOpaque())
                                    : static_cast<CBaseObject*>(new CTransparentEffect());
        qc::effects::SetStartEndValues(
            e->FindParameter(makeOpaque ? "TransparencyLevels" : "Levels"), 50, 50);
        CTestContainer container;
        qc::effecttest::AttachShown(container, e);
        CBufferedImage image;
        Fill(image, 0xC8112233u, false);
        {
            // The failure is limited to this block. The test picture has to be created before it,
            // since its own allocation would fail too.
            qc::pixel::ScopedImageCreationFailure fail;
            e->ApplyFilter(nullptr, {}, PreparedPicture{&image, 0, 0, 3 * 4096, 2 * 4096, 0});
        }
        // The class name at the start of the line is the one that the effect gives to the shared
        // drawing code, so changing it there breaks this check.
        const char* line = makeOpaque ? "CMakeOpaque Image allocation fail"
                                      : "CTransparentEffect Image allocation fail";
        EXPECT_TRUE(log.Contains(line)) << line;
        // With nothing drawn, the incoming picture goes on unchanged instead of an empty or
        // outdated own image.
        EXPECT_EQ(e->GetPreparedPicture().Image, &image);
        EXPECT_EQ(PixelAt(image, 0, 0), 0xC8112233u);
    }
}

// On the device the level draws what the CPU draws, into the own image or into the incoming
// picture in place, and leaves the picture no longer opaque.
TEST(TransparentEffect, OpenGlDrawsWhatTheCpuDraws) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    struct Case {
        std::uint32_t pixel;
        bool opaque;
        std::uint32_t flags;
    } cases[] = {{0xC8112233u, false, 0},
                 {0xFF405060u, true, 0},
                 {0xC8112233u, false, 8},
                 {0xFF405060u, true, 8}};
    // Pairs an opaque and a translucent picture with both ways of drawing, into the own image and
    // in place, and runs each case once per processing mode.
    for (const Case& c : cases) {
        std::uint32_t drawn[2] = {};
        for (int mode : {1, 2}) {
            auto* effect = new CTransparentEffect();
            // Mode 1 draws on the CPU and mode 2 on the device; the results go to drawn[0] and
            // drawn[1].
            dynamic_cast<CParameterEnum*>(effect->FindParameter("EffectHWModes"))
                ->SetKeyValue(0, mode);
            qc::effects::SetStartEndValues(effect->FindParameter("Levels"), 50, 50);
            Scene scene(effect, 0, 10);
            CBufferedImage image;
            Fill(image, c.pixel, c.opaque);
            const PreparedPicture& out = scene.At(3, image, c.flags);
            ASSERT_NE(out.Image, nullptr);
            // Flag 8 decides where the result lies, whichever side draws it.
            EXPECT_EQ(out.Image == &image, c.flags == 8) << mode;
            EXPECT_EQ(ImageHoldsPicture(effect->GetBufferedImage()), c.flags == 0) << mode;
            EXPECT_FALSE(out.Image->IsOpaque()) << mode;
            if (mode == 2) {
                // A fallback to the CPU would give matching pixels as well, so the texture is what
                // proves that the device did the drawing.
                EXPECT_GE(out.Image->TextureId(), 0) << "drawn by the device";
            }
            ASSERT_NE(out.Image->GetBits(), nullptr);
            drawn[mode - 1] = PixelAt(*out.Image, 2, 1);
        }
        // Compares byte by byte, because a difference of 1 in alpha would count as 1 << 24 in the
        // whole number. One step is allowed for rounding: half of 255 is 127.5, which lies between
        // two byte values.
        for (int shift = 0; shift < 32; shift += 8)
            EXPECT_LE(std::abs(int((drawn[0] >> shift) & 0xFF) - int((drawn[1] >> shift) & 0xFF)),
                      1)
                << std::hex << c.pixel << " flags " << c.flags << " byte " << shift / 8;
    }
}
