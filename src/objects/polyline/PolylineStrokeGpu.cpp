#include "objects/polyline/PolylineStrokeGpu.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>

#include "gl/device/OpenGL.h"
#include "gl/shaders/ShaderText.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/stroke/StrokeRaster.h"

namespace qc::polyline {

namespace stroke = qc::pixel::stroke;
namespace gl = qc::opengl;
using qc::pixel::CBufferedImage;

namespace {

std::atomic<void (*)()> g_drawHook{nullptr};

// One batch from the bound array buffer: 24-byte vertices, position at 0, colour at 8.
void DrawStrokeBatch(const stroke::StrokeBatch& batch) {
    const std::int32_t count =
        std::min<std::int32_t>(batch.count, std::int32_t(batch.vertices.size()));
    if (count <= 0) {
        return;
    }
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(count) * GLsizeiptr(sizeof(stroke::StrokeVertex)),
                 batch.vertices.data(), GL_STREAM_DRAW);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(0));
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const void*>(8));
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glDrawArrays(batch.mode == stroke::kStrokeStrip ? GL_TRIANGLE_STRIP : GL_TRIANGLES, 0, count);
}

// The GL blend leaves premultiplied colour where the alpha blend ran: back to straight colour.
void Unpremultiply(CBufferedImage& image) {
    // The download runs on the GL thread, which takes the image's lock itself.
    std::uint8_t* bits = image.GetBits();
    if (bits == nullptr) {
        return;
    }
    std::lock_guard lock(image.Lock());
    for (std::int32_t y = 0; y < image.Height(); ++y) {
        std::uint8_t* p = bits + std::int64_t(y) * image.Stride();
        for (std::int32_t x = 0; x < image.Width(); ++x, p += 4) {
            const std::uint32_t a = p[3];
            if (a == 0) {
                p[0] = p[1] = p[2] = 0;
            } else if (a < 255) {
                for (int c = 0; c < 3; ++c) {
                    p[c] = std::uint8_t(std::min<std::uint32_t>(255, (p[c] * 255u + a / 2) / a));
                }
            }
        }
    }
}

std::int32_t RunOnGpu(gl::COpenGL& device, const StrokeImageRequest& r) {
    CBufferedImage& image = *r.image;
    if (r.shaderText->empty()) {
        *r.shaderText = gl::LoadShaderText("GL_SHADER_VERTEX");
    }
    gl::ShaderDescription shader;
    shader.id = kStrokeMeshProgram;
    shader.text = *r.shaderText;
    shader.useColor = true;
    // A vertex at (x, y) in image pixels lands at ((x + ox) 2/W - 1, 1 - (y + oy) 2/H).
    const std::vector<gl::VectorUniform> vectors = {
        {"aScale", 2.0f / float(r.width), 2.0f / float(r.height), 1.0f, 3},
        {"aOffset", r.offset ? float(r.ox) : 0.0f, r.offset ? float(r.oy) : 0.0f, 1.0f, 3}};
    gl::QueueItem job;
    job.operation = gl::kOpEffectInplace;
    job.sourceImage = &image;
    job.targetImage = &image;
    job.sizeAWidth = job.sizeBWidth = r.width;
    job.sizeAHeight = job.sizeBHeight = r.height;
    job.shader = &shader;
    job.vectorUniforms = &vectors;
    job.userData = r.job;
    job.callback = &DrawStrokeBatchesOnGpu;
    image.SetTextureDirtyFlags(1);
    return device.RunJob(job);
}

} // namespace

void SetStrokeGpuDrawHook(void (*hook)()) {
    g_drawHook = hook;
}

std::int32_t DrawStrokeBatchesOnGpu(gl::QueueItem* item, gl::openglFrameBuffer*) {
    if (void (*hook)() = g_drawHook.load()) {
        hook();
    }
    auto* job = item != nullptr ? static_cast<stroke::StrokeJob*>(item->userData) : nullptr;
    if (job == nullptr || job->options.output == nullptr) {
        return 20;
    }
    glPushAttrib(GL_COLOR_BUFFER_BIT);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    // A buffer of the job's own for the streamed vertices; the device's quad stays as it is.
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glEnable(GL_BLEND);
    glBlendEquation(job->useMax ? GL_MAX : GL_FUNC_ADD);
    // Colour over by source alpha, alpha as a proper union: straight alpha after the division.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    for (const stroke::StrokeBatch& batch : *job->options.output) {
        DrawStrokeBatch(batch);
    }
    glDisable(GL_BLEND);
    glDisableVertexAttribArray(1);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    glPopAttrib();
    return 0;
}

StrokeDrawResult DrawStrokeMesh(const StrokeImageRequest& r, std::int32_t mode) {
    CBufferedImage& image = *r.image;
    if (mode == 2) {
        if (gl::COpenGL* device = gl::GetRunningDevice()) {
            if (image.Create(r.width, r.height, 32, true) == 0) {
                return StrokeDrawResult::kGpuImageFailed;
            }
            if (RunOnGpu(*device, r) == 0) {
                // The texture holds the newer pixels.
                image.SetTextureDirtyFlags(1);
                if (!r.job->useMax) {
                    Unpremultiply(image);
                }
                return StrokeDrawResult::kDrawn;
            }
        }
        // The device is missing or the job failed: the CPU draws the same mesh anew.
        image.Release();
    }
    if (image.CreateIfNeeded(r.width, r.height, 32, true) == 0) {
        return StrokeDrawResult::kCpuImageFailed;
    }
    if (r.offset) {
        for (stroke::StrokeBatch& b : r.job->output) {
            for (stroke::StrokeVertex& v : b.vertices) {
                v.x = float(v.x + r.ox);
                v.y = float(v.y + r.oy);
            }
        }
    }
    std::uint8_t* bits = image.GetBits();
    if (bits == nullptr) {
        return StrokeDrawResult::kDrawn; // no pixels to be had: the image stays empty
    }
    std::lock_guard lock(image.Lock());
    stroke::RasterizeStrokeBatches(*r.job, {bits, image.Width(), image.Height(), image.Stride()});
    return StrokeDrawResult::kDrawn;
}

} // namespace qc::polyline
