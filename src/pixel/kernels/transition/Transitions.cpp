/*
 * Registers the diffuse, mosaic, push, swing and wipe routines by copying the current kernel set,
 * replacing those entries and installing the copy, so the set's other entries keep their values.
 */
#include "pixel/kernels/transition/Transitions.h"

#include "pixel/kernels/EffectKernels.h"
#include "pixel/kernels/wipe/WipeKernels.h"

namespace qc::pixel {

void InstallTransitionKernels() {
    EffectKernelSet kernels = GetEffectKernels();
    kernels.diffuse = &DiffuseTransitionRows32;
    kernels.diffuseSse2 = &DiffuseTransitionRowsSSE2;
    kernels.mosaic = &MosaicTransitionRows32;
    kernels.push = &PushTransitionRows32;
    kernels.swing = &SwingTransitionRows32;
    kernels.wipe = &WipeTransitionKernel;
    InstallEffectKernels(kernels);
}

} // namespace qc::pixel
