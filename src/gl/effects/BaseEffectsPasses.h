#pragma once
// The passes of an object's base adjustments on the GL thread: one colour pass, then sharpen, a
// two-way box blur and a flip, each reading the previous pass's result, and the hand-over of the
// result to the job's target or to the device's rotate pass.

#include <array>
#include <cstdint>

#include "gl/device/OpenGL.h"

namespace qc::opengl {

// What the producer decided for the passes; the job's uniforms carry the rest.
struct BaseEffectsPassPlan {
    std::array<float, 2> step{};     // "fStep": 1 / (K - 1), 2 / (K - 1) for K table rows
    bool colourMatrix = false;       // "vecColors" is set
    std::array<float, 12> colours{}; // three vec4
    bool qualifier = false;          // "v3Bounds" and "vecLGG" are set
    std::array<float, 15> bounds{};  // five vec3
    std::array<float, 14> grading{}; // "vecLGG"
    bool colourWork = false;         // a colour step runs on the GPU
    int32_t colourMode = 101;        // "iMode" of the colour pass
    bool sharpen = false;
    int32_t blurRadius = 0; // 0 without blur
    bool flip = false;
    bool rotation = false;           // the device's rotate pass follows (operation 7)
    bool deviceCopiesResult = false; // operation 20: the device copies the last pass out
    float mix = 1;
    CBufferedImage* target = nullptr; // receives the result (its texture)
    int32_t targetWidth = 0, targetHeight = 0;
};

// The job's callback: draws the passes into the job's framebuffer. Without rotation and unless the
// device copies the result itself, the result ends in the target's texture; with rotation it ends
// in a new texture of the target's size, registered for the target, which the rotate pass reads
// and overwrites. 0 or a device result code.
int32_t RunBaseEffectsPasses(COpenGL& device, const BaseEffectsPassPlan& plan, QueueItem* job,
                             openglFrameBuffer* framebuffer);

} // namespace qc::opengl
