#pragma once
// The passes of the background remover's HSL key after its key pass, on the GL thread: the job's
// program draws the key pass with the job's uniforms, then each post-filter stage reads the
// previous pass (the framebuffer copied into a texture on unit 0) while the job's source stays on
// unit 4 ("Src0"), and a final pass puts the mask into the source's alpha (or shows it as grey).
// The device then hands the framebuffer to the job's target as after any one-pass job.

#include <cstdint>
#include <vector>

#include "gl/device/OpenGL.h"

namespace qc::opengl {

struct HslPostStage {
    int32_t type = -1;  // 0 maximum, 1 minimum, 2 median, 3 box blur
    int32_t radius = 0; // the window is 2 radius - 1 texels wide; below 1 the stage is skipped
};

struct HslPostPlan {
    std::vector<HslPostStage> stages; // in their order
    bool greyMask = false;            // the final pass shows the mask
    int32_t width = 0, height = 0;    // the framebuffer
};

// The job's callback. 20 when the job has no program or the device is gone, else 0 or the code of
// a texture that could not be made.
int32_t RunHslPostPasses(COpenGL* device, const HslPostPlan& plan, QueueItem* job,
                         openglFrameBuffer* framebuffer);

} // namespace qc::opengl
