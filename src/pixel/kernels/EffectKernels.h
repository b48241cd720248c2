#pragma once
// The effect kernels the canvas image hands two images to: blurs, colour look-up tables, warps and
// transitions. Callers reach them through one kernel set; the kernel library installs its kernels
// there, and an entry that nothing installed is null (the canvas image then reports failure).

#include <cstdint>

#include "pixel/core/ConstImageView.h"
#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"

namespace qc {
struct LUT1DContext;
struct LUT3DContext;
} // namespace qc

namespace qc::pixel {

struct TransitionSettings;
struct WipeSettings;
namespace kernels {
struct WarpSettings;
}

// Gaussian blur of the source into the target (the same image for an in-place blur); radii in
// pixels, amount 16.16 (0x10000 = full). The kernel picks its variant from the CPU feature word.
using GaussianBlurKernelFn = void (*)(const ImageView& target, const ImageView& source,
                                      double radiusX, double radiusY, int32_t amount,
                                      const StripeOptions* options, uint32_t cpuFeatures);
// Linear motion blur: angle in degrees, sample count, the source is known to be opaque, amount
// 16.16, SSE2 allowed.
using LinearMotionBlurKernelFn = void (*)(const ImageView& target, const ImageView& source,
                                          double angle, int32_t samples, bool opaque,
                                          int32_t amount, bool sse2);
// Zoom (strength) or rotational (angle in degrees) blur around a centre in target coordinates;
// the source lies at (offsetX, offsetY) in the target.
using CentredBlurKernelFn = void (*)(const ImageView& target, const ImageView& source,
                                     double strengthOrAngle, double centreX, double centreY,
                                     int32_t offsetX, int32_t offsetY);
// Colour look-up through three 1D curves or a 3D table with an interpolation; without options on
// the calling thread, else striped (LutKernels.h).
using LutKernelFn = int32_t (*)(uint8_t* target, int32_t targetStride, const uint8_t* source,
                                int32_t sourceStride, int32_t width, int32_t height,
                                const LUT1DContext* curves, int32_t interpolation,
                                const StripeOptions* options);
using LutObjectKernelFn = int32_t (*)(uint8_t* target, int32_t targetStride, const uint8_t* source,
                                      int32_t sourceStride, int32_t width, int32_t height,
                                      const LUT3DContext* table, int32_t interpolation,
                                      const StripeOptions* options);
// Perspective and skew warps: views (the source read with the target's size, its margin written
// when the settings say so), the warp's settings (geometry/DepthWarps.h), options.
using WarpKernelFn = void (*)(const ImageView& target, const ImageView& source,
                              const kernels::WarpSettings& settings, const StripeOptions* options);
// Transitions: views and the transition's settings (transition/Transitions.h).
using TransitionKernelFn = void (*)(const ImageView& target, const ConstImageView& source,
                                    const TransitionSettings& settings);
// The wipe: views and the wipe's settings (wipe/WipeKernels.h).
using WipeKernelFn = void (*)(const ImageView& target, const ConstImageView& source,
                              const WipeSettings& settings);

struct EffectKernelSet {
    GaussianBlurKernelFn gaussianBlur = nullptr;
    LinearMotionBlurKernelFn linearMotionBlur = nullptr;
    CentredBlurKernelFn zoomBlur = nullptr;
    CentredBlurKernelFn radialBlur = nullptr;
    LutKernelFn applyLut = nullptr;
    LutObjectKernelFn applyLutObject = nullptr;
    WarpKernelFn perspective = nullptr;
    WarpKernelFn skew = nullptr;
    TransitionKernelFn diffuse = nullptr;
    TransitionKernelFn diffuseSse2 = nullptr;
    TransitionKernelFn mosaic = nullptr;
    TransitionKernelFn push = nullptr;
    TransitionKernelFn swing = nullptr;
    WipeKernelFn wipe = nullptr;
};

// The installed kernels (every entry null until installed).
const EffectKernelSet& GetEffectKernels();
// Installs a whole set in place of the current one and returns the previous set.
EffectKernelSet InstallEffectKernels(const EffectKernelSet& kernels);

} // namespace qc::pixel
