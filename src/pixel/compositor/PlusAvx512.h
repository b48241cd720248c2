#pragma once
// Plus's blocks on targets with alpha sixteen pixels at a time, compiled for AVX-512 (F and BW) in
// a unit of its own; called only where the processor has it (PlusAvx512Available) and the feature
// word has the AVX2 bit. The bytes of plus's four-pixel blocks, pixel for pixel.

#include <cstdint>

namespace qc::pixel::layer::avx512 {

// Whether the processor and the system run AVX-512 F and BW.
bool PlusAvx512Available();

// `groups` groups of sixteen pixels: per colour c = min(m(d, da) + m(s, Sa), 255), alpha
// a = min(da + Sa, 255), the colours divided back (nearest even of float(255c) / float(a));
// Sa = m(sa, w) (weighted) or sa.
void PlusAlphaTargetRun16(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted);

} // namespace qc::pixel::layer::avx512
