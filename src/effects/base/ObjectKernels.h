#pragma once
// The kernels the object base's drawing stage hands its work to without linking them: the
// inpainting of a masked area and the shift of a picture by a fraction of a pixel.

namespace qc::effects {

// Installs the CPU kernels into the object base (qc::objectbase::SetMaskInpainter,
// SetSubpixelShifter). The program and the tools that draw scenes call it once at start-up.
void InstallObjectKernels();

} // namespace qc::effects
