#pragma once
// The particles' drawing on the GL thread: the frame copied into the target, then one blended
// quad per particle, each placed by its own matrix and reading one half of its sprite's texture.
// Sprite textures are uploaded on first use and registered with the device's images in video
// memory.

#include <cstdint>
#include <vector>

#include "gl/device/OpenGL.h"

namespace qc::opengl {

struct ParticleQuad {
    float matrix[16]; // row after row, passed to "matTransform" without transposition
    std::int32_t sprite = 0;
};
struct ParticleQuadLayer {
    float halfOffset = 0; // the sprite half: 0 the blurred (left), 0.5 the sharp (right)
    std::vector<ParticleQuad> quads;
};
struct ParticleDrawing {
    std::vector<CBufferedImage*> sprites;
    std::vector<ParticleQuadLayer> layers;
    float alpha = 1;
};

// The job's callback. 20 without a device, program or sprites; an upload's code when a sprite's
// texture could not be made; else 0.
int32_t DrawParticleQuads(COpenGL* device, const ParticleDrawing& drawing, QueueItem* job,
                          openglFrameBuffer* framebuffer);

} // namespace qc::opengl
