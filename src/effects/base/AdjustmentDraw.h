#pragma once
// The two paths of a picture effect's frame as one function: the effect's GL pass when its
// processing mode resolves to OpenGL (a failed job is logged and the CPU path runs in the same
// frame), else the CPU routine from the source into the effect's own image, with the kernel
// context's views bound and the stripe switch of the application setting. The members' variations
// (a cleared target, a routine that reads the source itself or may draw nothing, the opaque flag
// the result takes) are options of the one function, not copies of it.

#include <cstdint>
#include <functional>

#include "effects/base/ShaderPass.h"
#include "effects/base/VisualEffect.h"

namespace qc::effects {

// The own image's opaque flag after a draw: the source's, left as the draw made it, or as given
// (0 or 1).
constexpr int kOpaqueOfSource = -1;
constexpr int kOpaqueKept = -2;

struct AdjustmentDraw {
    const char* className = nullptr;  // "<Class> Image allocation fail"
    const char* glName = nullptr;     // "<glName> opengl version fail: %i"
    const ShaderPass* pass = nullptr; // null: CPU only
    // Called with the kernel context's views bound to the source and the own image, and the stripe
    // switch.
    std::function<void(const int* threads, qc::pixel::EffectKernelParams&)> cpu = nullptr;
    // In place of pass: a GL job of the effect's own into the own image at the result's size; its
    // status as RunShaderPass answers it (0 drawn, kNoRunningDevice without a device).
    std::function<std::int32_t(CBufferedImage& own, std::int32_t width, std::int32_t height)> gl =
        nullptr;
    // In place of cpu: a routine that may draw nothing or fail (false: the own image is released).
    // With neither, the effect draws nothing on the CPU (its own image released, none allocated).
    std::function<bool(const int* threads, qc::pixel::EffectKernelParams&)> cpuOrNothing = nullptr;
    // The GL pass or job runs whatever the processing mode resolves to (an effect that draws on
    // the device only and finds the device itself).
    bool deviceOnly = false;
    bool clearTarget = false; // the own image is cleared before the CPU routine
    bool bindSource = true;   // false: only the target view is bound (the routine reads the source)
    bool sameSize = false;    // the CPU routine needs the source at the result's size
    int opaque = kOpaqueOfSource;
};

// What a frame's draw did: nothing (an empty result, a source without pixels, a routine that drew
// nothing), nothing for want of memory (logged), or drew on either path.
enum class Drawn { Nothing, NoMemory, OnGL, OnCPU };
inline bool DrewFrame(Drawn d) {
    return d == Drawn::OnGL || d == Drawn::OnCPU;
}

// Whether the effect's processing mode resolves to OpenGL (an effect that prepares something for
// its pass asks before it draws).
bool DrawsOnGL(CAdjustmentsEffect& effect);
// The same for an effect outside the adjustments base: its processing-mode value.
bool DrawsOnGL(std::int32_t requestedMode, const CBaseObject& effect);

// A pass of one of the effect's programs with the strength as "fAlpha".
ShaderPass EffectPass(CAdjustmentsEffect& effect, std::int16_t programId, const char* resourceName,
                      std::string* cachedText);

// Binds the kernel context's source view to the source's pixels in memory (a newer texture is
// read back first); false when the source has none.
bool BindSourceView(CAdjustmentsEffect& effect, CBufferedImage& source);

// What a draw of an effect outside the adjustments base draws into: its own image, its kernel
// context, the result's size in pixels and its processing-mode value.
struct DrawTarget {
    const CBaseObject& effect;
    CBufferedImage& own;
    qc::pixel::EffectKernelParams& kernel;
    std::int32_t width = 0, height = 0;
    std::int32_t requestedMode = 0;
};
// The one draw into such a target (see DrawAdjustment).
Drawn DrawInto(const DrawTarget& target, CBufferedImage& source, const AdjustmentDraw& draw);

// Draws the frame at the result's size; nothing drawn (and the own image released) for an empty
// result, a failed allocation (logged), a source without pixels or a routine that drew nothing.
Drawn DrawAdjustment(CAdjustmentsEffect& effect, CBufferedImage& source,
                     const AdjustmentDraw& draw);

} // namespace qc::effects
