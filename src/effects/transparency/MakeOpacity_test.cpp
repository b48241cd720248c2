/*
 * Checks both alpha effects, and the related transparency effect, against a small arithmetic model
 * and against each other on the CPU and OpenGL paths. Each test fills a gradient picture, fixes
 * the strength with SetLevel, and draws one frame through EffectRun, which attaches the effect to
 * a container and returns the prepared picture. The later tests force a path through
 * "EffectHWModes" and cover a failing OpenGL job and a device that does not start.
 */
#include "effects/transparency/MakeOpacity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "LogCapture.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/EffectTestSupport.h"
#include "effects/transparency/TransparentEffect.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/AppOpenGLTestDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"

using namespace qc::objtest;

namespace {

// Runs an effect over a picture at a constant strength (the key given by levelKey) on a container.
struct EffectRun {
    CTestContainer container;
    CBaseObject* effect;
    explicit EffectRun(CBaseObject* e) : effect(e) {
        qc::effecttest::AttachShown(container, effect);
    }
    // Draws one frame and returns a reference to the picture held by the effect, so a later call
    // on the same effect can change what it refers to. Sizes are given with 12 fractional bits,
    // hence the factor 4096: 64 pixels become 262144.
    const PreparedPicture& At(CBufferedImage& image, std::uint32_t flags = 0) {
        container.CurrentTime = 10;
        effect->ApplyFilter(
            nullptr, {},
            PreparedPicture{&image, 0, 0, image.Width() * 4096, image.Height() * 4096, flags});
        return effect->GetPreparedPicture();
    }
};

// A picture whose alpha runs over 0..255 across x, colours from x and y.
void Gradient(CBufferedImage& image, int w = 64, int h = 3) {
    // A failed ASSERT here leaves only this helper, not the test that called it.
    ASSERT_TRUE(image.Create(w, h, 32, false));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = image.Pixels() + y * image.Stride() + x * 4;
            p[0] = std::uint8_t(x * 3 + y);
            p[1] = std::uint8_t(200 - x);
            p[2] = std::uint8_t(y * 50);
            // Needs a width above 1, or the division is by zero. Width 64 ends exactly on 255 at x
            // = 63; width 4 gives 0, 85, 170 and 255.
            p[3] = std::uint8_t(255 * x / (w - 1));
        }
    // Clears the flag so that the alpha bytes count. A test that wants an opaque picture must set
    // the flag after calling Gradient.
    image.SetOpaque(false);
}

// Equal start and end values hold the strength constant, so the frame time chosen in EffectRun has
// no influence on the result.
void SetLevel(CBaseObject* effect, const char* key, int level) {
    qc::effects::SetStartEndValues(effect->FindParameter(key), level, level);
}

// The composition model: min(255, round((S·(255 − a) + T·a) / 255)).
std::uint8_t Model(int s, int t, int a) {
    const long v = std::lround(double(s * (255 - a) + t * a) / 255.0);
    return std::uint8_t(std::min<long>(255, v));
}

} // namespace

TEST(MakeOpacity, AlphaPulledByTheStrengthColourKept) {
    struct Case {
        bool opaque;
        int level;
    } cases[] = {{true, 100}, {false, 100}, {true, 50}, {false, 50}, {true, 0}, {false, 0}};
    for (const Case& c : cases) {
        // The two branches have different pointer types, so both are cast to the common base for
        // the conditional expression to compile.
        CBaseObject* e = c.opaque ? static_cast<CBaseObject*>(new CMakeOpaque())
                                  : static_cast<CBaseObject*>(new CMakeTransparent());
        SetLevel(e, "TransparencyLevels", c.level);
        EffectRun run(e);
        CBufferedImage image;
        Gradient(image);
        const PreparedPicture& out = run.At(image);
        ASSERT_NE(out.Image, nullptr);
        // The same rounding as the effect's byte strength: level 50 gives 127.5 + 0.5, so 128, and
        // level 100 gives 255.
        const int a = int(c.level / 100.0 * 255 + 0.5);
        for (int x = 0; x < 64; ++x) {
            // Adding one stride selects the second of the three rows, so a mistake in row
            // addressing shows up too.
            const std::uint8_t* s = image.Pixels() + image.Stride() + x * 4;
            const std::uint8_t* t = out.Image->Pixels() + out.Image->Stride() + x * 4;
            ASSERT_EQ(std::memcmp(s, t, 3), 0) << "colour kept at " << x;
            ASSERT_EQ(t[3], Model(s[3], c.opaque ? 255 : 0, a))
                << (c.opaque ? "opaque " : "transparent ") << c.level << " at " << x;
        }
        // Only full strength settles the flag by itself. At 50 and 0 the gradient, which is not
        // opaque, must stay so in either direction.
        if (c.level == 100)
            EXPECT_EQ(out.Image->IsOpaque(), c.opaque);
        else
            EXPECT_FALSE(out.Image->IsOpaque());
    }
}

TEST(MakeOpacity, OpaquePictureAtHalfStrength) {
    CBufferedImage image;
    Gradient(image, 4, 1);
    // The first pixel's alpha byte is 0 here, so the expected 127 can only come from the flag
    // overriding the byte.
    image.SetOpaque(true);
    auto* e = new CMakeTransparent();
    SetLevel(e, "TransparencyLevels", 50);
    EffectRun run(e);
    const PreparedPicture& out = run.At(image);
    // An opaque picture counts as alpha 255 whatever its bytes hold: 255 − 128.
    EXPECT_EQ(out.Image->Pixels()[3], 127);
    EXPECT_FALSE(out.Image->IsOpaque());
    EXPECT_TRUE(e->IsKindOf("CMakeTransparent"));
    EXPECT_TRUE(e->IsKindOf("CAdjustmentsEffect"));
    EXPECT_FALSE(e->IsKindOf("CMakeOpaque"));
    EXPECT_EQ(e->GetClassId(), 1407);
    EXPECT_NE(e->FindParameter("MakeTransparentSettings"), nullptr);
}

// The GL programs agree with the CPU within 1 on pictures with alpha.
TEST(EffectShaders, AgreeWithTheCpu) {
    QC_START_GL_DEVICE(device);
    qc::effecttest::GpuEffectsScope gpuAccess;
    qc::opengl::test::RunningDeviceScope scope(device.device.get());
    struct Case {
        const char* name;
        std::function<CBaseObject*()> make;
        const char* levelKey;
    } cases[] = {
        {"transparent", [] { return new CTransparentEffect(); }, "Levels"},
        {"make opaque", [] { return new CMakeOpaque(); }, "TransparencyLevels"},
        {"make transparent", [] { return new CMakeTransparent(); }, "TransparencyLevels"},
    };
    for (const Case& c : cases)
        for (int level : {0, 30, 50, 100}) {
            // Each path gets its own source picture and its own effect, so nothing one draw leaves
            // behind can help the other.
            CBufferedImage cpuImage, gpuImage;
            Gradient(cpuImage);
            Gradient(gpuImage);
            CBaseObject* cpu = c.make();
            CBaseObject* gpu = c.make();
            SetLevel(cpu, c.levelKey, level);
            SetLevel(gpu, c.levelKey, level);
            // Key value 1 selects the CPU path and 2 the OpenGL path.
            dynamic_cast<CParameterEnum*>(cpu->FindParameter("EffectHWModes"))->SetKeyValue(0, 1);
            dynamic_cast<CParameterEnum*>(gpu->FindParameter("EffectHWModes"))->SetKeyValue(0, 2);
            EffectRun a(cpu), b(gpu);
            CBufferedImage* x = a.At(cpuImage).Image;
            CBufferedImage* y = b.At(gpuImage).Image;
            ASSERT_TRUE(x && y);
            // Without this check a silent fall back to the CPU would make the comparison below
            // pass trivially.
            EXPECT_GE(y->TextureId(), 0) << "drawn by the device";
            ASSERT_NE(y->GetBits(), nullptr);
            int worst = 0;
            for (int i = 0; i < 64 * 4; ++i)
                worst = std::max(worst, std::abs(int(x->GetBits()[i + x->Stride()]) -
                                                 int(y->GetBits()[i + y->Stride()])));
            // One step of tolerance is needed because the CPU mixes with a byte and the shader
            // with a fraction. At level 50 that is 128 / 255 = 0.502 against 0.5, up to half a
            // step of alpha before rounding.
            EXPECT_LE(worst, 1) << c.name << " " << level;
        }
    // A failed job: one log line per frame, the CPU picture in the same frame.
    for (bool fade : {false, true}) {
        qc::test::LogCapture log;
        // Exactly one job is made to fail, and its result 7 must come back at the end of the log
        // line.
        device->TestHooks().failedJobs = 1;
        device->TestHooks().failedJobResult = 7;
        CBufferedImage image, expected;
        Gradient(image);
        Gradient(expected);
        CBaseObject* failing = fade ? static_cast<CBaseObject*>(new CTransparentEffect())
                                    : static_cast<CBaseObject*>(new CMakeOpaque());
        CBaseObject* cpu = fade ? static_cast<CBaseObject*>(new CTransparentEffect())
                                : static_cast<CBaseObject*>(new CMakeOpaque());
        const char* key = fade ? "Levels" : "TransparencyLevels";
        SetLevel(failing, key, 40);
        SetLevel(cpu, key, 40);
        dynamic_cast<CParameterEnum*>(failing->FindParameter("EffectHWModes"))->SetKeyValue(0, 2);
        dynamic_cast<CParameterEnum*>(cpu->FindParameter("EffectHWModes"))->SetKeyValue(0, 1);
        EffectRun a(failing), b(cpu);
        // The failing effect draws first and so meets the single failed job. The other one runs on
        // the CPU and supplies the reference.
        CBufferedImage* x = a.At(image).Image;
        CBufferedImage* y = b.At(expected).Image;
        const char* line = fade ? "CTtansparent effect opengl version fail: 7"
                                : "Make opaque effect opengl version fail: 7";
        EXPECT_TRUE(log.Contains(line)) << line;
        EXPECT_EQ(log.Count(line), 1);
        // Here the bytes must match exactly, unlike in the comparison above, because both pictures
        // come from the CPU code.
        for (int row = 0; row < 3; ++row)
            EXPECT_EQ(std::memcmp(x->GetBits() + row * x->Stride(),
                                  y->GetBits() + row * y->Stride(), 64 * 4),
                      0);
    }
}

TEST(EffectShaders, DeviceDownFallsBackToTheCpu) {
    CFakeAppOpenGL gl;
    SetAppOpenGLAccess(&gl);
    qc::SetProcessingModeResolver(ResolveProcessingMode);
    CBufferedImage autoImage, glImage;
    Gradient(autoImage);
    Gradient(glImage);
    auto* automatic = new CMakeOpaque();
    auto* forced = new CMakeOpaque();
    SetLevel(automatic, "TransparencyLevels", 60);
    SetLevel(forced, "TransparencyLevels", 60);
    dynamic_cast<CParameterEnum*>(forced->FindParameter("EffectHWModes"))->SetKeyValue(0, 2);
    EffectRun a(automatic), b(forced);
    CBufferedImage* x = a.At(autoImage).Image;
    // In automatic mode the effect must not even try to start the device; only the forced one
    // below makes the single attempt.
    EXPECT_EQ(gl.starts, 0);
    CBufferedImage* y = b.At(glImage).Image;
    EXPECT_EQ(gl.starts, 1);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(
            std::memcmp(x->Pixels() + row * x->Stride(), y->Pixels() + row * y->Stride(), 64 * 4),
            0);
    // Both settings are global and the first points at the local gl, so they are reset before it
    // goes out of scope.
    SetAppOpenGLAccess(nullptr);
    qc::SetProcessingModeResolver(nullptr);
}
