/*
 * Fills the process-wide effect table with the CPU routines. It takes the current set into a
 * local, overwrites the entries named here and hands the whole set back.
 */
#include "pixel/kernels/KernelInstaller.h"

#include "pixel/kernels/EffectKernels.h"
#include "pixel/kernels/blur/BlurKernels.h"
#include "pixel/kernels/blur/GaussianBlur.h"
#include "pixel/kernels/color/LutKernels.h"
#include "pixel/kernels/geometry/DepthWarps.h"
#include "pixel/kernels/transition/Transitions.h"
#include "pixel/kernels/wipe/WipeKernels.h"

namespace qc::pixel {

void InstallCpuEffectKernels() {
    // Starting from the current set, not an empty one, is what preserves entries installed
    // elsewhere.
    EffectKernelSet kernels = GetEffectKernels();
    kernels.applyLut = &ApplyLUT1D;
    kernels.applyLutObject = &ApplyLUT3D;
    kernels.gaussianBlur = &GaussianBlurKernel;
    kernels.linearMotionBlur = &LinearMotionBlurKernel;
    kernels.zoomBlur = &ZoomMotionBlurKernel;
    kernels.radialBlur = &RadialMotionBlurKernel;
    kernels.perspective = &kernels::PerspectiveWarp;
    kernels.skew = &kernels::SkewWarp;
    kernels.diffuse = &DiffuseTransitionRows32;
    kernels.diffuseSse2 = &DiffuseTransitionRowsSSE2;
    kernels.mosaic = &MosaicTransitionRows32;
    kernels.push = &PushTransitionRows32;
    kernels.swing = &SwingTransitionRows32;
    kernels.wipe = &WipeTransitionKernel;
    // The assignments above touch only the local set; this call publishes them together.
    InstallEffectKernels(kernels);
}

} // namespace qc::pixel
