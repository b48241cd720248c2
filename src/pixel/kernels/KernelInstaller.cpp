#include "pixel/kernels/KernelInstaller.h"

#include "pixel/kernels/BlurKernels.h"
#include "pixel/kernels/DepthWarps.h"
#include "pixel/kernels/EffectKernels.h"
#include "pixel/kernels/GaussianBlur.h"
#include "pixel/kernels/LutKernels.h"
#include "pixel/kernels/Transitions.h"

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
