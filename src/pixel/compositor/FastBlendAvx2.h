#pragma once
// Eight-pixel source-over blocks of the default blend, compiled for AVX2 in a unit of their own;
// called only when the feature word has the AVX2 bit. Each gives, pixel for pixel, the bytes of
// the four-pixel block of the same formula.

#include <cstdint>

namespace qc::pixel::layer::avx2 {

// Alpha target: c = V(((255-g) m(d,da) + g s + 255) >> 8, a), a = da + m(g, 255-da), g = m(sa,w).
void SrcOverAlphaTarget8(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted);
// The same alpha-target blocks over `groups` consecutive groups of eight pixels, in one call;
// with opaqueSource (the variants whose source is opaque) and no weight read, a group of opaque
// source pixels is copied (the bytes the formula gives there).
void SrcOverAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                           bool opaqueSource);
// The same alpha-target block on four pixels (a row's lone four-pixel block).
void SrcOverAlphaTarget4(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted);
// Source over's tail pixels on targets with alpha, n of them (at most 8): the bytes of
// srcover::AlphaTarget<weighted>::Tail, pixel for pixel.
void SrcOverAlphaTargetTail(const uint8_t* s, uint8_t* d, uint32_t n, uint32_t w, bool weighted);
// Plus on opaque targets over `groups` groups of eight pixels: every lane min(d + m(s, Sa), 255),
// the source's alpha lane standing as 255, with Sa = sa (weighting 0), m(sa, w) (1) or w (2);
// weighting 3: the saturated sums of the stored bytes, alpha 255 (the rows between of variant 7).
void PlusOpaqueTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, int weighting);
// Plus on targets with alpha over `groups` groups of eight pixels: per colour
// c = min(m(d, da) + m(s, Sa), 255), alpha a = min(da + Sa, 255), the colours divided back by the
// block rule (nearest even of float(255c) / float(a)); Sa = m(sa, w) (weighted) or sa; with
// opaqueSource, a group of opaque source pixels takes Sa = m(255, w) = w without reading its
// alphas, and with no weight either composes without its source products. The bytes of plus's
// four-pixel blocks, pixel for pixel.
void PlusAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                        bool opaqueSource);
// Opaque target: c = ((255-g) d + g s + 255) >> 8, alpha 255.
void SrcOverOpaqueTarget8(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted);
// Variant 3: c = ((255-w) d + w s + 255) >> 8, alpha 255.
void SrcOverVariant3x8(const uint8_t* s, uint8_t* d, uint32_t w);
// The block divide back of eight pixels held as two halves of 16 lanes each (pixels 0, 1, 4, 5 in
// lo and 2, 3, 6, 7 in hi, B G R A per pixel); writes the 32 packed bytes.
void DivideBackLanes8(const uint16_t* cLo, const uint16_t* cHi, const uint16_t* aLo,
                      const uint16_t* aHi, uint8_t* out);
// The divide back of the alpha-target blocks, on eight packed pixels: out = V(c, a) per colour
// byte of `colours` (nearest-even of float(255c) / float(a)), with a the alpha byte of the same
// pixel of `alphas`, which is out's alpha. Every colour at most its pixel's alpha.
void DividePairs8(const uint8_t* colours, const uint8_t* alphas, uint8_t* out);

// The same runs and divide back with the product and the snap of the divide back in one fused
// multiply-add (FastBlendAvx2Fma.cpp), the same bytes; called only where Available().
namespace fma {
// Whether the processor has AVX2 and FMA.
bool Available();
void SrcOverAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                           bool opaqueSource);
void PlusAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                        bool opaqueSource);
void DividePairs8(const uint8_t* colours, const uint8_t* alphas, uint8_t* out);
} // namespace fma

} // namespace qc::pixel::layer::avx2
