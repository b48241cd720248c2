#pragma once
// Test helpers of the GL device: a started device on the first adapter EGL offers (llvmpipe when
// there is no GPU) and small image fixtures.
//
// Without EGL or a software renderer the GL tests skip with a notice; under CI (CI=true) they fail
// instead, since CI always has Mesa's llvmpipe.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gl/device/OpenGL.h"
#include "pixel/image/BufferedImage.h"

namespace qc::opengl::test {

inline bool RunningUnderCI() {
    const char* ci = std::getenv("CI");
    return ci && std::strcmp(ci, "true") == 0;
}

// A device on the first adapter, started with 12 framebuffers.
struct StartedDevice {
    AdapterList adapters;
    std::unique_ptr<COpenGL> device;
    int32_t startResult = -1;

    // budgetPercent as the application passes it; the software device counts its configured memory.
    explicit StartedDevice(int32_t budgetPercent = 50) {
        // Each test has its own cache folder, removed after it; Mesa's shader cache is not wanted.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        GetDevicesNames(adapters);
        const int32_t index = adapters.empty() ? 0 : adapters.front().adapterIndex;
        device = std::make_unique<COpenGL>(&adapters, index, budgetPercent);
        if (!adapters.empty())
            startResult = device->StartThread(index, 12);
    }
    bool Ok() const { return startResult == 0; }
    COpenGL& operator*() { return *device; }
    COpenGL* operator->() { return device.get(); }
};

// A job that runs `body` on the GL thread with a 1 x 1 working framebuffer. The answer is what the
// body returns; a non-zero answer ends the pass before it touches its framebuffer again.
inline int32_t OnGLThread(COpenGL& device, std::function<int32_t(openglFrameBuffer*)> body) {
    static const uint32_t pixel = 0;
    QueueItem job;
    job.operation = kOpEffectInplace;
    job.pixels = reinterpret_cast<const uint8_t*>(&pixel);
    job.stride = 4;
    job.sizeAWidth = job.sizeAHeight = job.sizeBWidth = job.sizeBHeight = 1;
    job.callback = [body](QueueItem*, openglFrameBuffer* framebuffer) { return body(framebuffer); };
    return device.RunJob(job);
}

inline uint32_t& Pixel(qc::pixel::CBufferedImage& image, int32_t x, int32_t y) {
    return *reinterpret_cast<uint32_t*>(image.Pixels() + int64_t(y) * image.Stride() + x * 4);
}

// A 32-bit image whose pixels are a function of their position and a seed.
inline void MakeImage(qc::pixel::CBufferedImage& image, int32_t width, int32_t height,
                      uint32_t seed) {
    ASSERT_TRUE(image.Create(width, height, 32, false));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            Pixel(image, x, y) = (seed * 2654435761u) ^ uint32_t(x * 131 + y * 7919) ^ 0xFF000000u;
}

// Operation 8: the image's pixels (bottom row first) into a new registered texture.
inline int32_t Upload(COpenGL& device, qc::pixel::CBufferedImage& image) {
    QueueItem job;
    job.operation = kOpUploadImage;
    job.sourceImage = &image;
    job.sizeAWidth = job.sizeBWidth = image.Width();
    job.sizeAHeight = job.sizeBHeight = image.Height();
    int32_t stride = image.Stride();
    job.pixels = qc::pixel::GetLowestRow(image.Pixels(), image.Height(), stride);
    job.stride = stride;
    return device.RunJob(job);
}

} // namespace qc::opengl::test

// Starts a device into `name`; skips the test (fails under CI) when no GL device can start here.
#define QC_START_GL_DEVICE(name, ...)                                                              \
    ::qc::opengl::test::StartedDevice name{__VA_ARGS__};                                           \
    do {                                                                                           \
        if (!name.Ok()) {                                                                          \
            if (::qc::opengl::test::RunningUnderCI())                                              \
                FAIL() << "no OpenGL device over EGL (Mesa llvmpipe is required in CI)";           \
            GTEST_SKIP() << "no OpenGL device over EGL here (install Mesa's EGL and llvmpipe)";    \
        }                                                                                          \
    } while (0)
