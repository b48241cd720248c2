#include "pixel/kernels/KernelInstaller.h"

#include "pixel/kernels/EffectKernels.h"
#include "pixel/kernels/blur/BlurKernels.h"
#include "pixel/kernels/blur/GaussianBlur.h"
#include "pixel/kernels/color/LutKernels.h"
#include "pixel/kernels/geometry/DepthWarps.h"
#include "pixel/kernels/transition/Transitions.h"

namespace qc::pixel {

void InstallCpuEffectKernels() {
    EffectKernelSet kernels = GetEffectKernels();
    kernels.applyLut = &ApplyLUT1D;
    kernels.applyLutObject = &ApplyLUT3D;
    kernels.gaussianBlur = &GaussianBlurKernel;
    kernels.linearMotionBlur = &LinearMotionBlurKernel;
    kernels.zoomBlur = &ZoomMotionBlurKernel;
    kernels.radialBlur = &RadialMotionBlurKernel;
    kernels.perspective = &kernels::PerspectiveWarp;
    kernels.skew = &kernels::SkewWarp;
    InstallEffectKernels(kernels);
    InstallTransitionKernels();
}

} // namespace qc::pixel
