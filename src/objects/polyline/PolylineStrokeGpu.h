#pragma once
// Drawing a polyline's stroke mesh into its image: a job on the GL device (the batches streamed
// as coloured triangles, alpha blending or the per-channel maximum), else the software
// rasteriser. Both leave straight alpha in the image.

#include <cstdint>
#include <string>

#include "pixel/stroke/StrokeJob.h"

namespace qc::pixel {
class CBufferedImage;
}
namespace qc::opengl {
struct QueueItem;
struct openglFrameBuffer;
} // namespace qc::opengl

namespace qc::polyline {

// The program the device builds for stroke meshes.
constexpr std::int16_t kStrokeMeshProgram = 1102;

struct StrokeImageRequest {
    qc::pixel::stroke::StrokeJob* job = nullptr;
    qc::pixel::CBufferedImage* image = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    bool offset = false; // add (ox, oy) to every vertex
    double ox = 0;
    double oy = 0;
    std::string* shaderText = nullptr; // the object's cache of "GL_SHADER_VERTEX"
};

enum class StrokeDrawResult { kDrawn, kGpuImageFailed, kCpuImageFailed };
// Makes the image and draws the mesh: mode 2 on the running GL device, falling back to the CPU
// when the device is missing or the job fails; mode 1 on the CPU.
StrokeDrawResult DrawStrokeMesh(const StrokeImageRequest& request, std::int32_t mode);

// The draw callback of the GL job: streams every batch of the job's output list; 20 when there is
// nothing to draw with.
std::int32_t DrawStrokeBatchesOnGpu(qc::opengl::QueueItem* job, qc::opengl::openglFrameBuffer* fb);

// Tests only: called on the GL thread as each stroke job starts drawing (null: nothing).
void SetStrokeGpuDrawHook(void (*hook)());

} // namespace qc::polyline
