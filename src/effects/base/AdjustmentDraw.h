#pragma once
// The two paths of a picture effect's frame as one function: the effect's GL pass when its
// processing mode resolves to OpenGL (a failed job is logged and the CPU path runs in the same
// frame), else the CPU kernel from the source into the effect's own image. Either way the own
// image takes the source's opaque flag.

#include <functional>

#include "effects/base/ShaderPass.h"
#include "effects/base/VisualEffect.h"

namespace qc::effects {

struct AdjustmentDraw {
    const char* className = nullptr;  // "<Class> Image allocation fail"
    const char* glName = nullptr;     // "<glName> opengl version fail: %i"
    const ShaderPass* pass = nullptr; // null: CPU only
    // Called with the kernel context's source and target views bound to the source and the own
    // image, and the stripe switch of the application setting.
    std::function<void(const int* threads, qc::pixel::EffectKernelParams&)> cpu;
};

// Whether the effect's processing mode resolves to OpenGL (an effect that prepares something for
// its pass asks before it draws).
bool DrawsOnGL(CAdjustmentsEffect& effect);

// A pass of one of the effect's programs with the strength as "fAlpha".
ShaderPass EffectPass(CAdjustmentsEffect& effect, std::int16_t programId, const char* resourceName,
                      std::string* cachedText);

// Binds the kernel context's source view to the source's pixels in memory (a newer texture is
// read back first); false when the source has none.
bool BindSourceView(CAdjustmentsEffect& effect, CBufferedImage& source);

void DrawAdjustment(CAdjustmentsEffect& effect, CBufferedImage& source, const AdjustmentDraw& draw);

} // namespace qc::effects
