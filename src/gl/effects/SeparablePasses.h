#pragma once
// The second pass of a separable effect on the GL thread: the job's program is drawn once with the
// job's uniforms (the first pass), the framebuffer is copied into a texture that becomes the input
// on unit 0, the second pass's uniforms replace the first's, and the program is drawn again. The
// device then hands the framebuffer to the job's target as after any one-pass job.

#include <cstdint>
#include <vector>

#include "gl/device/OpenGL.h"

namespace qc::opengl {

struct SecondPassUniforms {
    std::vector<IntUniform> ints;
    std::vector<FloatUniform> floats;
    std::vector<VectorUniform> vectors;
};

// Draws the program once over the cleared framebuffer and makes the texture later passes copy
// the framebuffer into: bound on unit 0, clamped, nearest. 0 when none could be made.
uint32_t DrawFirstPassWithCopyTexture(COpenGL* device, const ShaderEntry* entry);

// The job's callback. 20 when the job has no program or the device is gone, else 0 or the code of
// a texture that could not be made.
int32_t RunSeparablePasses(COpenGL* device, const SecondPassUniforms& second, QueueItem* job,
                           openglFrameBuffer* framebuffer);

} // namespace qc::opengl
