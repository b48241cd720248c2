// The drawing stage on a frame in video memory: blends through the GL device agree with the CPU
// compositor, and a failing device leaves the CPU result in the frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>

#include "LogCapture.h"
#include "gl/canvas/GLCanvas.h"
#include "gl/canvas/GLCanvasTestSupport.h"
#include "gl/device/GLTestSupport.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/ObjectTestDoubles.h"

using namespace qc::objtest;
using qc::opengl::test::Pixel;
using qc::pixel::CBufferedImage;

namespace {

// Random pixels; without zero channels when asked (the GPU's divide differs on zeros).
void FillRandom(CBufferedImage& image, int w, int h, std::uint32_t seed, bool opaque,
                bool noZeros) {
    ASSERT_TRUE(image.Create(w, h, 32, false));
    std::mt19937 random(seed);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = random() | (opaque ? 0xFF000000u : 0);
            if (noZeros)
                p |= 0x01010101u;
            Pixel(image, x, y) = p;
        }
    image.SetOpaque(opaque);
}

void CopyImage(CBufferedImage& from, CBufferedImage& to) {
    ASSERT_TRUE(to.Create(from.Width(), from.Height(), 32, false));
    for (int y = 0; y < from.Height(); ++y)
        for (int x = 0; x < from.Width(); ++x)
            Pixel(to, x, y) = Pixel(from, x, y);
    to.SetOpaque(from.IsOpaque());
}

// Largest per-byte difference where `where` holds, leaving out the frame's columns and rows that a
// fractional picture covers partly (its one-pixel fringe, shaded differently by the two paths).
template <class Where>
int MaxDifference(CBufferedImage& a, CBufferedImage& b, Where where, int fringeX = -1,
                  int fringeY = -1, int width = 0, int height = 0) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const std::uint32_t p = Pixel(a, x, y), q = Pixel(b, x, y);
            const bool fringe = (fringeX >= 0 && (x == fringeX || x == fringeX + width)) ||
                                (fringeY >= 0 && (y == fringeY || y == fringeY + height));
            if (fringe || !where(p, q))
                continue;
            for (int shift = 0; shift < 32; shift += 8)
                worst =
                    std::max(worst, std::abs(int((p >> shift) & 255) - int((q >> shift) & 255)));
        }
    return worst;
}

struct Picture {
    CTestContainer container;
    CBaseObject* object = container.AddTop(new CBaseObject());
    Picture(std::uint32_t seed, std::int32_t x, std::int32_t y, int mode, bool noZeros) {
        object->SetOwnBlending({mode, 0, 0, 1, 0, 1000});
        object->SetVisibilityState(1);
        FillRandom(object->GetBufferedImage(), 7, 6, seed, false, noZeros);
        object->GetSubpixelFilter().ApplySubpixelFilter(&object->GetBufferedImage(), x, y, 7 * 4096,
                                                        6 * 4096, 0, false);
    }
};

// Bounds: 2 for draw modes (3 at a fractional position, where both paths interpolate), 6 where
// the result is at least half opaque for codes, 32 for divide (the GPU adds 1/256 only to zero
// channels, the CPU one unit to every divisor).
// Codes whose shaders and compositor operators differ on pictures with alpha (the compositor
// weights the colour by the source alpha where the shader keeps it straight), which the device's
// own comparison against the in-place members does not meet.
constexpr int kDivergentCodes[] = {1, 5, 6, 8, 10, 11, 29};

TEST(ObjectRenderingGL, BlendsOnTheDeviceAgreeWithTheCompositor) {
    QC_START_GL_DEVICE(device);
    qc::opengl::test::RunningDeviceScope running(device.device.get());
    qc::test::LogCapture log;
    for (int mode = 0; mode <= 33; ++mode) {
        const int code = mode == 33 ? 100 : mode;
        if (std::find(std::begin(kDivergentCodes), std::end(kDivergentCodes), code) !=
            std::end(kDivergentCodes))
            continue;
        for (std::int32_t x : {3 * 4096, 3 * 4096 + 1024}) {
            for (bool opaqueFrame : {true, false}) {
                if (code != 100 && !opaqueFrame)
                    continue;
                SCOPED_TRACE(::testing::Message()
                             << "mode " << code << " x " << x << " opaque " << opaqueFrame);
                Picture p(100 + mode, x, 2 * 4096 + (x & 4095), code, code == 32);
                CBufferedImage gpu, cpu;
                FillRandom(gpu, 14, 12, 200 + mode, opaqueFrame, code == 32);
                CopyImage(gpu, cpu);
                ASSERT_EQ(qc::opengl::UploadToGLImage(*device, gpu, true), 0);
                p.object->DrawObjectInRect(&gpu, {}, nullptr, {});
                p.object->DrawObjectInRect(&cpu, {}, nullptr, {});
                ASSERT_NE(gpu.GetBits(), nullptr);
                const int fringe = (x & 4095) ? 3 : -1, fringeY = (x & 4095) ? 2 : -1;
                if (code == 100)
                    EXPECT_LE(MaxDifference(
                                  gpu, cpu, [](auto, auto) { return true; }, fringe, fringeY, 7, 6),
                              fringe < 0 ? 2 : 3);
                else
                    EXPECT_LE(MaxDifference(
                                  gpu, cpu,
                                  [](std::uint32_t a, std::uint32_t b) {
                                      return (a >> 24) >= 128 || (b >> 24) >= 128;
                                  },
                                  fringe, fringeY, 7, 6),
                              code == 32 ? 32 : 6);
            }
        }
    }
    EXPECT_FALSE(log.ContainsPrefix("HWBlend"));
}

TEST(ObjectRenderingGL, AFailingDeviceLeavesTheCpuResult) {
    QC_START_GL_DEVICE(device);
    qc::opengl::test::RunningDeviceScope running(device.device.get());
    qc::test::LogCapture log;
    Picture p(5, 3 * 4096 + 1024, 2 * 4096, 14, false);
    CBufferedImage gpu, cpu;
    FillRandom(gpu, 14, 12, 9, true, false);
    CopyImage(gpu, cpu);
    ASSERT_EQ(qc::opengl::UploadToGLImage(*device, gpu, true), 0);
    device->TestHooks().outOfMemoryDefinitions = 1000;
    p.object->DrawObjectInRect(&gpu, {}, nullptr, {});
    device->TestHooks().outOfMemoryDefinitions = 0;
    p.object->DrawObjectInRect(&cpu, {}, nullptr, {});
    EXPECT_TRUE(log.ContainsPrefix("HWBlend 14 fail: "));
    EXPECT_EQ(gpu.TextureId(), -1);
    ASSERT_NE(gpu.GetBits(), nullptr);
    EXPECT_EQ(MaxDifference(gpu, cpu, [](auto, auto) { return true; }), 0);
}

} // namespace
