#pragma once
// One shader pass of a picture effect on the program's OpenGL device: the source image in, the
// effect's own image (or the source itself, in place) out, with the strength as the float uniform
// "fAlpha". The shader text is loaded by name on first use and kept by the caller.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qc::pixel {
class CBufferedImage;
}

namespace qc::opengl {
struct QueueItem;
struct openglFrameBuffer;
} // namespace qc::opengl

namespace qc::effects {

// What RunShaderPass answers when no device runs (the caller draws on the CPU).
constexpr std::int32_t kNoRunningDevice = -1;

struct ShaderVector {
    const char* name;
    float x, y, z;
    std::uint8_t count = 3; // 2 for a vec2
};

struct ShaderPass {
    std::int16_t programId = 0;
    const char* resourceName = nullptr; // "GL_SHADER_..."
    std::string* cachedText = nullptr;  // filled on first use
    float alpha = 1;
    std::vector<std::pair<const char*, float>> floats; // further float uniforms
    std::vector<std::pair<const char*, std::int32_t>> ints = {};
    std::vector<ShaderVector> vectors = {};
    // "vecParams": floats (tableRows 0 or 1) or triples (tableRows 3) as a uniform array; with
    // dataWidth set, a data texture of dataWidth x tableRows floats instead.
    const std::vector<float>* table = nullptr;
    std::int32_t tableRows = 0;
    std::int32_t dataWidth = 0;
    // A float RGB data texture of dataWidth x tableRows texels (operation 6, uploaded only when
    // dataName differs from what the device holds), or a LUT cube of edge dataWidth (operation 5).
    const float* data = nullptr;
    const std::string* dataName = nullptr;
    std::int32_t operation = 0; // 0: chosen by the table
    bool withAlpha = true;      // "fAlpha" is set
    bool rebindUniforms = false;
    // Drawn on the GL thread in place of the one quad (further passes).
    std::function<std::int32_t(qc::opengl::QueueItem*, qc::opengl::openglFrameBuffer*)> callback =
        nullptr;
    bool linearFilter = false; // the source sampled with linear filtering
    bool useTransform = false; // the vertex shader places the quad by "matTransform"
    // The source's size for a bordered job (operation 12) whose source may already be a texture.
    std::int32_t sourceWidth = 0, sourceHeight = 0;
};

// Runs the pass from source into target (the same image for in place). The target is given the
// source's pixel size without memory first, unless it is the source. 0 on success, else the job's
// result or kNoRunningDevice.
std::int32_t RunShaderPass(const ShaderPass& pass, qc::pixel::CBufferedImage& source,
                           qc::pixel::CBufferedImage& target, std::int32_t width,
                           std::int32_t height);

// RunShaderPass for an effect that draws on the CPU when the device does not: true when the pass
// drew; a failure of a running device is logged as "<effect> effect opengl version fail: <result>".
bool DrawShaderPass(const ShaderPass& pass, qc::pixel::CBufferedImage& source,
                    qc::pixel::CBufferedImage& target, std::int32_t width, std::int32_t height,
                    const char* effect);

} // namespace qc::effects
