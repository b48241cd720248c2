#pragma once
// Plus's and source over's blocks on targets with alpha sixteen pixels at a time, compiled for
// AVX-512 (F and BW) in a unit of its own; called only where the processor has it
// (Avx512Available) and the feature word has the AVX2 bit. The bytes of the four-pixel blocks of
// the same formulas, pixel for pixel.

#include <cstdint>

namespace qc::pixel::layer::avx512 {

// Whether the processor and the system run AVX-512 F and BW.
bool Avx512Available();

// `groups` groups of sixteen pixels: per colour c = min(m(d, da) + m(s, Sa), 255), alpha
// a = min(da + Sa, 255), the colours divided back (nearest even of float(255c) / float(a));
// Sa = m(sa, w) (weighted) or sa; with opaqueSource, a group of opaque source pixels takes
// Sa = m(255, w) = w without reading its alphas, and with no weight either composes without its
// source products.
void PlusAlphaTargetRun16(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                          bool opaqueSource);

// The pixels between the first and the last of a row of plus on a target with alpha: the blocks of
// PlusAlphaTargetRun16 over `blockPixels` pixels (a multiple of four), then `tailPixels` (at most
// three) composed one at a time: c = min(m(d, da) + m(m(s, sa), w), 255), a = min(da + Sa, 255),
// the colours divided back by the integer rule (255c / a truncated). The bytes of plus's
// four-pixel blocks and tail pixels.
void PlusAlphaTargetBody16(const uint8_t* s, uint8_t* d, uint32_t blockPixels, uint32_t tailPixels,
                           uint32_t w, bool weighted, bool opaqueSource);

// Plus's first and last pixel of a row on a target with alpha (two pixels apart), each with its
// own weight: c = min(d + m(m(s, sa), w), 255) of the stored colour, a = min(da + Sa, 255),
// Sa = m(sa, w) (w = 255 where the variant reads no weight). The bytes of plus's edge pixels.
void PlusAlphaTargetEdges16(const uint8_t* sFirst, uint8_t* dFirst, const uint8_t* sLast,
                            uint8_t* dLast, uint32_t wFirst, uint32_t wLast);

// Source over's alpha-target blocks over `groups` groups of sixteen pixels:
// c = V(((255-g) m(d,da) + g s + 255) >> 8, a), a = da + m(g, 255-da), g = m(sa, w) (weighted) or
// sa; with opaqueSource and no weight, a group of opaque source pixels is copied (the bytes the
// formula gives there).
void SrcOverAlphaTargetRun16(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w,
                             bool weighted, bool opaqueSource);

} // namespace qc::pixel::layer::avx512
