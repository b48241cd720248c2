// The canvas image on the GL thread, checked against the CPU paths: transfers, draw and blend
// modes, positions, fills, the checkerboard, and the fall-back when no device runs.

#include <epoxy/gl.h>

#include <cstdlib>
#include <random>

#include "gl/canvas/GLCanvas.h"
#include "gl/device/GLTestSupport.h"
#include "pixel/blend/InPlaceBlend.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::opengl {
namespace {

using qc::pixel::CBufferedImage;

// A started device that canvas images use for the test's lifetime.
struct ImageDeviceScope {
    // Canvas calls reach the device through a pointer to this member, so the scope has to stay
    // where it was made until its destructor clears the pointer.
    CGLImageDevice adapter;
    explicit ImageDeviceScope(COpenGL* device) : adapter(device) {
        qc::pixel::SetImageDevice(&adapter);
    }
    ~ImageDeviceScope() { qc::pixel::SetImageDevice(nullptr); }
};

// Row 0 is the top row for either sign of the stride; with a negative stride the later rows lie at
// lower addresses. The reference points into CPU memory, so after a GL draw GetBits has to run
// before this reads the result.
uint32_t& Pixel(CBufferedImage& image, int32_t x, int32_t y) {
    return *reinterpret_cast<uint32_t*>(image.Pixels() + int64_t(y) * image.Stride() + x * 4);
}

// The generator's sequence is fixed by the standard, so one seed gives one picture on every
// platform. With opaque set, the alpha byte is forced to 255 and the colour bytes stay random.
void FillRandom(CBufferedImage& image, uint32_t seed, bool opaque) {
    std::mt19937 random(seed);
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x)
            Pixel(image, x, y) = random() | (opaque ? 0xFF000000u : 0);
}

// Recreates the target at the source's size and copies the CPU pixels only. The ASSERT macros
// return from the function they stand in, which is why the helpers using them return void.
void CopyImage(CBufferedImage& from, CBufferedImage& to) {
    ASSERT_TRUE(to.Create(from.Width(), from.Height(), 32, false));
    for (int32_t y = 0; y < from.Height(); ++y)
        for (int32_t x = 0; x < from.Width(); ++x)
            Pixel(to, x, y) = Pixel(from, x, y);
}

// Largest per-byte difference over the pixels where `where` holds.
template <class Where> int MaxDifference(CBufferedImage& a, CBufferedImage& b, Where where) {
    // Stays 0 when no pixel passes the filter. The second image must be at least as large as the
    // first, whose size drives the loops. Example: 0x80FF0000 against 0x80FD0001 differs by 2 in
    // red and 1 in blue, so the answer is 2.
    int worst = 0;
    for (int32_t y = 0; y < a.Height(); ++y)
        for (int32_t x = 0; x < a.Width(); ++x) {
            const uint32_t p = Pixel(a, x, y), q = Pixel(b, x, y);
            if (!where(p, q))
                continue;
            for (int shift = 0; shift < 32; shift += 8)
                worst =
                    std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
        }
    return worst;
}
int MaxDifference(CBufferedImage& a, CBufferedImage& b) {
    return MaxDifference(a, b, [](uint32_t, uint32_t) { return true; });
}

// A target image whose picture is also in a texture (uploaded bottom row first).
void UploadTarget(COpenGL& device, CBufferedImage& image) {
    ASSERT_EQ(UploadToGLImage(device, image, true), 0);
    ASSERT_NE(image.TextureId(), -1);
}

TEST(GLCanvas, UploadAndDownloadKeepTheBytesAndTheBottomUpOrientation) {
    QC_START_GL_DEVICE(device);
    // Declared after the device and before the images, so destruction runs the other way round:
    // the images go while the device is still set, then the pointer is cleared, then the device
    // stops.
    ImageDeviceScope scope(device.device.get());
    CBufferedImage image, original;
    ASSERT_TRUE(image.Create(7, 5, 32, false));
    FillRandom(image, 11, false);
    CopyImage(image, original);
    UploadTarget(*device, image);
    // The texture's first row is the image's bottom row.
    uint32_t firstTexel = 0, pixel = 0;
    const GLuint texture = uint32_t(image.TextureId());
    // An in-place effect job over a 1 x 1 input serves only to get the callback run on the GL
    // thread, where the texture can be read.
    QueueItem read;
    read.operation = kOpEffectInplace;
    read.pixels = reinterpret_cast<const uint8_t*>(&pixel);
    read.stride = 4;
    read.sizeAWidth = read.sizeAHeight = 1;
    read.sizeBWidth = read.sizeBHeight = 1;
    read.callback = [&](QueueItem*, openglFrameBuffer*) {
        // glGetTexImage writes the whole level, so the buffer holds all 35 texels although only
        // the first is kept.
        std::vector<uint32_t> texels(7 * 5);
        glBindTexture(GL_TEXTURE_2D, texture);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        firstTexel = texels[0];
        return 0;
    };
    // RunJob waits for the answer, so the locals the callback holds by reference and the input
    // pixel outlive the job.
    ASSERT_EQ(device->RunJob(read), 0);
    EXPECT_EQ(firstTexel, Pixel(original, 0, 4));

    // Marked newer than its pixels, the next GetBits downloads and drops the texture.
    std::memset(image.Pixels() + (image.Stride() < 0 ? 4 * image.Stride() : 0), 0,
                size_t(std::abs(image.Stride())) * 5);
    // The CPU rows were zeroed just before, so the match with the original below can only come
    // from the texture.
    image.SetTextureDirtyFlags(1);
    ASSERT_NE(image.GetBits(), nullptr);
    EXPECT_EQ(image.TextureId(), -1);
    EXPECT_EQ(MaxDifference(image, original), 0);
    EXPECT_TRUE(device->RegisteredImages().empty());
}

TEST(GLCanvas, CreatedTexturesAreDownloadedIntoFreshMemory) {
    QC_START_GL_DEVICE(device);
    ImageDeviceScope scope(device.device.get());
    CBufferedImage image;
    ASSERT_TRUE(image.Create(6, 4, 32, false));
    Pixel(image, 0, 0) = 0x11223344;
    // Without reset the old pixels stay in use until a job draws into the texture.
    ASSERT_EQ(CreateGLImage(device.device.get(), image, 6, 4, false), 1);
    // The texture exists but nothing has been drawn into it, so GetBits must hand back the
    // existing memory and not download undefined texels over it.
    EXPECT_EQ(image.GetBits(), image.Pixels());
    EXPECT_EQ(Pixel(image, 0, 0), 0x11223344u);
    // The fill covers the whole texture and makes it the newer copy; the next GetBits therefore
    // downloads, checked at the far corner.
    FillRectOnGL(*device, image, 0, 0, 6, 4, 0x80FF0000);
    ASSERT_NE(image.GetBits(), nullptr);
    EXPECT_EQ(Pixel(image, 5, 3), 0x80FF0000u);

    CBufferedImage fresh;
    ASSERT_TRUE(fresh.Create(3, 3, 32, true));
    fresh.SetOrigin(5, 5);
    // CreateGLImage answers 1 for success, unlike the calls here that answer 0. With reset it
    // frees the old pixels, takes the new 9 x 2 size and zeroes the origin, so GetBits has to
    // allocate before it downloads.
    ASSERT_EQ(CreateGLImage(device.device.get(), fresh, 9, 2, true), 1);
    EXPECT_EQ(fresh.Pixels(), nullptr);
    EXPECT_EQ(fresh.Width(), 9);
    EXPECT_EQ(fresh.Origin().x, 0);
    ASSERT_NE(fresh.GetBits(), nullptr);
    EXPECT_EQ(fresh.TextureId(), -1);
}

struct DrawModeCase {
    int32_t mode;
    int32_t x, y; // position; the source is 9 x 8 at (0, 0) for a whole-target draw
    int32_t width, height;
    float opacity;
    int16_t program;
};

TEST(GLCanvas, DrawModesMatchTheCpuOperations) {
    QC_START_GL_DEVICE(device);
    ImageDeviceScope scope(device.device.get());
    // The expected program depends on whether the source covers the whole target: mode 300 uses
    // 105 at 9 x 8 and 104 when smaller. The last case hangs over two edges: columns -2 and -1 are
    // cut at the left, and row 8 (5 + 4 = 9 rows against 8) at the bottom.
    const DrawModeCase cases[] = {
        {100, 2, 3, 5, 4, 1.f, 101},  {100, 0, 0, 9, 8, 1.f, 100}, {100, 2, 1, 5, 4, 0.5f, 101},
        {200, 2, 3, 5, 4, 1.f, 102},  {200, 0, 0, 9, 8, 1.f, 103}, {300, 2, 3, 5, 4, 1.f, 104},
        {300, 0, 0, 9, 8, 1.f, 105},  {400, 2, 3, 5, 4, 1.f, 502}, {400, 0, 0, 9, 8, 1.f, 103},
        {300, -2, 5, 5, 4, 1.f, 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
        CBufferedImage source, gpu, cpu;
        ASSERT_TRUE(source.Create(c.width, c.height, 32, false));
        ASSERT_TRUE(gpu.Create(9, 8, 32, false));
        FillRandom(source, 1, false);
        // Fast blend leaves the target opaque, so compare it on an opaque target.
        FillRandom(gpu, 2, c.mode == 100);
        CopyImage(gpu, cpu);
        UploadTarget(*device, gpu);
        ASSERT_EQ(HWBlend(*device, source, gpu, float(c.x), float(c.y), c.opacity, c.mode, false,
                          false, false),
                  0);
        EXPECT_EQ(device->TestHooks().lastProgramId.load(), c.program);
        // Brings the drawn texture back into CPU memory; without it the comparison would read the
        // pixels from before the draw.
        ASSERT_NE(gpu.GetBits(), nullptr);
        switch (c.mode) {
        case 100:
            // The CPU path takes opacity in 256ths: 1.0 becomes 256 and 0.5 becomes 128.
            source.FastBlendWithOpacityCPU(cpu, c.x, c.y, int32_t(c.opacity * 256));
            break;
        case 200:
            source.BitBltToAt(cpu, c.x, c.y, nullptr);
            break;
        case 300:
            source.BlendExToCPU(cpu, c.x, c.y);
            break;
        case 400:
            // Mode 400 also clears the target outside the source, which BitBltToAt leaves alone,
            // so the CPU copy is cleared first. A 9 x 8 source overwrites every pixel and needs no
            // clearing.
            if (c.width != 9)
                cpu.FillRect(0, 0, 9, 8, 0, nullptr);
            source.BitBltToAt(cpu, c.x, c.y, nullptr);
            break;
        }
        EXPECT_LE(MaxDifference(gpu, cpu), 2);
    }
}

TEST(GLCanvas, BlendModesFollowTheScalarMembers) {
    QC_START_GL_DEVICE(device);
    ImageDeviceScope scope(device.device.get());
    // The GPU computes in floats, the CPU in 8-bit products: compared where the result is at least
    // half opaque, within 6 units per byte. Divide differs by design: the GPU adds 1/256 to a
    // source channel only where it is 0, the CPU adds one unit to every divisor, which moves dark
    // quotients by up to 32.
    for (int32_t opacity : {255, 128}) {
        // Each mode has its own seeds and its own program, numbered 200 + mode, so mode 32 must
        // report 232.
        for (int32_t mode = 0; mode < 33; ++mode) {
            SCOPED_TRACE(::testing::Message() << "blend mode " << mode << " opacity " << opacity);
            CBufferedImage source, gpu, cpu;
            ASSERT_TRUE(source.Create(6, 5, 32, false));
            ASSERT_TRUE(gpu.Create(10, 9, 32, false));
            FillRandom(source, 100 + mode, false);
            FillRandom(gpu, 200 + mode, false);
            CopyImage(gpu, cpu);
            UploadTarget(*device, gpu);
            ASSERT_EQ(HWBlend(*device, source, gpu, 3, 2, float(opacity) / 255.f, mode, false,
                              false, false),
                      0);
            EXPECT_EQ(device->TestHooks().lastProgramId.load(), 200 + mode);
            ASSERT_NE(gpu.GetBits(), nullptr);
            // The source covers columns 3 to 8 and rows 2 to 6 of the 10 x 9 target, so the clip
            // box cuts nothing off. Opacity is passed as the byte itself, where the GPU got it
            // divided by 255.
            if (auto member = qc::pixel::ScalarMember(mode, qc::pixel::InPlaceGroup::A))
                member(cpu.View(), qc::pixel::ClipBox{0, 0, 9, 8}, source.View(), nullptr, 3, 2,
                       uint8_t(opacity));
            EXPECT_LE(MaxDifference(gpu, cpu,
                                    [](uint32_t p, uint32_t q) {
                                        // Either side reaching 128 is enough, so a pixel whose
                                        // alpha is high on one path and low on the other is still
                                        // compared.
                                        return (p >> 24) >= 128 || (q >> 24) >= 128;
                                    }),
                      mode == 32 ? 32 : 6);
        }
    }
    CBufferedImage source, target;
    ASSERT_TRUE(source.Create(2, 2, 32, true));
    ASSERT_TRUE(target.Create(2, 2, 32, true));
    // 50 is neither one of the 33 blend modes nor a draw mode from 100 to 400, so the missing
    // shader must come back as an error code.
    EXPECT_EQ(HWBlend(*device, source, target, 0, 0, 1.f, 50, false, false, false),
              kGLShaderTextMissing);
}

TEST(GLCanvas, PositionsRoundHalvesAwayFromZeroAndFractionsDrawAnExtraColumn) {
    QC_START_GL_DEVICE(device);
    ImageDeviceScope scope(device.device.get());
    CBufferedImage source;
    ASSERT_TRUE(source.Create(4, 2, 32, false));
    source.FillRect(0, 0, 4, 2, 0xFFFF0000, nullptr);
    // Without the fractional flag 2.5 rounds to 3 and fills columns 3 to 6, while -2.5 rounds to
    // -3 and leaves only column 0 visible. With it, 10.25 spreads four columns over five: column
    // 10 is covered by 0.75 (191 of 255), 11 to 13 fully, and 14 by 0.25 (64).
    struct Case {
        float x;
        bool fractional;
        std::vector<uint32_t> alphas; // columns 0..15 of row 1
    } cases[] = {
        {2.5f, false, {0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {-2.5f, false, {255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {10.25f, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 191, 255, 255, 255, 64, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        CBufferedImage target;
        ASSERT_TRUE(target.Create(16, 4, 32, true));
        UploadTarget(*device, target);
        ASSERT_EQ(HWBlend(*device, source, target, c.x, 1, 1.f, 200, c.fractional, false, false),
                  0);
        ASSERT_NE(target.GetBits(), nullptr);
        for (int32_t x = 0; x < 16; ++x) {
            EXPECT_NEAR(double(Pixel(target, x, 1) >> 24), double(c.alphas[x]), 1) << x;
            EXPECT_EQ(Pixel(target, x, 0) >> 24, 0u) << x;
            if (c.alphas[x]) {
                // Partly covered columns keep full red: coverage lowers alpha only and does not
                // scale the colour.
                EXPECT_EQ(Pixel(target, x, 1) & 0xFFFFFF, 0xFF0000u) << x;
            }
        }
    }
    // A fractional y draws one more row: the source's first row moves half into the row below.
    {
        CBufferedImage target;
        ASSERT_TRUE(target.Create(6, 5, 32, true));
        UploadTarget(*device, target);
        ASSERT_EQ(HWBlend(*device, source, target, 1, 1.5f, 1.f, 200, false, true, false), 0);
        ASSERT_NE(target.GetBits(), nullptr);
        // Two source rows placed at 1.5 span 1.5 to 3.5, so row 1 and row 3 are half covered
        // (127.5, about 128) and row 2 fully.
        const double rows[5] = {0, 128, 255, 128, 0};
        for (int32_t y = 0; y < 5; ++y) {
            EXPECT_NEAR(double(Pixel(target, 2, y) >> 24), rows[y], 1) << y;
            EXPECT_EQ(Pixel(target, 0, y) >> 24, 0u) << y;
        }
    }
    // At or right of the target's width nothing is queued and the answer is 0.
    CBufferedImage target;
    ASSERT_TRUE(target.Create(16, 4, 32, true));
    // -1 is no shader id, so finding it unchanged after the call proves that no quad was drawn.
    device->TestHooks().lastProgramId = -1;
    EXPECT_EQ(HWBlend(*device, source, target, 16, 0, 1.f, 200, false, false, false), 0);
    EXPECT_EQ(device->TestHooks().lastProgramId.load(), -1);
}

TEST(GLCanvas, FillsAndCheckerboardEqualTheCpu) {
    QC_START_GL_DEVICE(device);
    ImageDeviceScope scope(device.device.get());
    // Only a fill of the whole 12 x 10 image may use glClear; one column less must go through
    // program 500. The third rectangle starts at -3, so just columns 0 to 4 of its 8 are drawn.
    struct Case {
        int32_t x, y, w, h;
        bool clears;
    } fills[] = {{0, 0, 12, 10, true}, {0, 0, 11, 10, false}, {-3, 2, 8, 5, false}};
    for (const auto& c : fills) {
        CBufferedImage gpu, cpu;
        ASSERT_TRUE(gpu.Create(12, 10, 32, false));
        FillRandom(gpu, 5, false);
        CopyImage(gpu, cpu);
        UploadTarget(*device, gpu);
        // The counter runs on over all cases of the loop, so each case looks at its increase.
        const int32_t clears = device->TestHooks().clearCount.load();
        device->TestHooks().lastProgramId = -1;
        gpu.FillRect(c.x, c.y, c.w, c.h, 0x80336699, nullptr);
        EXPECT_EQ(device->TestHooks().clearCount.load() - clears, c.clears ? 1 : 0);
        EXPECT_EQ(device->TestHooks().lastProgramId.load(), c.clears ? -1 : 500);
        EXPECT_NE(gpu.TextureId(), -1); // drawn on the GL thread
        // This copy was never uploaded and has no texture, so the same call gives the CPU result
        // to compare with.
        cpu.FillRect(c.x, c.y, c.w, c.h, 0x80336699, nullptr);
        ASSERT_NE(gpu.GetBits(), nullptr);
        EXPECT_EQ(MaxDifference(gpu, cpu), 0);
    }
    for (uint32_t tint : {0x00000000u, 0x40FF8000u}) {
        CBufferedImage gpu, cpu;
        ASSERT_TRUE(gpu.Create(30, 14, 32, true));
        ASSERT_TRUE(cpu.Create(30, 14, 32, true));
        // Both images get the same non-zero origin, so a path that treated the origin differently
        // would show up in the exact comparison.
        gpu.SetOrigin(1, 1);
        cpu.SetOrigin(1, 1);
        UploadTarget(*device, gpu);
        device->TestHooks().lastProgramId = -1;
        gpu.DrawCheckerboard(2, 3, 20, 10, tint, nullptr);
        EXPECT_EQ(device->TestHooks().lastProgramId.load(), 501);
        cpu.DrawCheckerboard(2, 3, 20, 10, tint, nullptr);
        ASSERT_NE(gpu.GetBits(), nullptr);
        EXPECT_EQ(MaxDifference(gpu, cpu), 0) << std::hex << tint;
    }
}

TEST(GLCanvas, WithoutARunningDeviceEverythingDrawsOnTheCpu) {
    // The probe device supplies the adapter list, and skips the test where GL cannot start at all.
    QC_START_GL_DEVICE(probe);
    COpenGL failed(&probe.adapters, probe.adapters.front().adapterIndex, 50);
    // Has to be set before StartThread, which creates the context on the new thread and reports
    // the failure.
    failed.TestHooks().failContextCreation = true;
    ASSERT_EQ(failed.StartThread(probe.adapters.front().adapterIndex, 12), kGLThreadFailed);
    ImageDeviceScope scope(&failed);
    CBufferedImage image, source;
    ASSERT_TRUE(image.Create(4, 4, 32, true));
    EXPECT_EQ(CreateGLImage(&failed, image, 4, 4, false), 0);
    EXPECT_EQ(CreateGLImage(nullptr, image, 4, 4, false), 0);
    EXPECT_EQ(image.TextureId(), -1);
    image.FillRect(0, 0, 4, 4, 0xFF00FF00, nullptr);
    // Read without GetBits, since the fill must have gone straight into CPU memory.
    EXPECT_EQ(Pixel(image, 3, 3), 0xFF00FF00u);
    ASSERT_TRUE(source.Create(2, 2, 32, true));
    EXPECT_NE(scope.adapter.HWBlend(source, image, 0, 0, 1, 100), 0);
}

TEST(GLCanvas, ExhaustedVideoMemoryLeavesTheImageOnTheCpu) {
    QC_START_GL_DEVICE(device);
    ImageDeviceScope scope(device.device.get());
    CBufferedImage image;
    ASSERT_TRUE(image.Create(5, 5, 32, true));
    // Far more failures than one creation should need, so attempts repeated after freeing memory
    // fail as well. The count is set back to 0 afterwards so that the later steps meet a normal
    // device.
    device->TestHooks().outOfMemoryDefinitions = 1000;
    EXPECT_EQ(CreateGLImage(device.device.get(), image, 5, 5, false), 0);
    device->TestHooks().outOfMemoryDefinitions = 0;
    EXPECT_EQ(image.TextureId(), -1);
    image.FillRect(1, 1, 2, 2, 0xFF0000FF, nullptr);
    // The 2 x 2 fill at (1, 1) ends at pixel (2, 2); (3, 3) is the first diagonal pixel outside it
    // and must stay empty.
    EXPECT_EQ(Pixel(image, 2, 2), 0xFF0000FFu);
    EXPECT_EQ(Pixel(image, 3, 3), 0u);
    EXPECT_EQ(ExportToSharedTexture(*device, image), nullptr);
}

} // namespace
} // namespace qc::opengl
