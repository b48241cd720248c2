#pragma once
// Puts the CPU effect kernels into the process-wide kernel set. Called once at start-up (tests call
// it as well); it keeps every entry it does not set, so each kernel family adds its entries here.

namespace qc::pixel {

void InstallCpuEffectKernels();

} // namespace qc::pixel
