#pragma once
// SSE2 lane helpers of the compositor's block formulas: four pixels as two halves of 16-bit lanes
// (B G R A B G R A), the 8-bit product, the one-rounding mix and the block divide back. Every
// block formula of every blend mode is written with these; the scalar forms are in Arith.h.

#include <emmintrin.h>

namespace qc::pixel::layer::sse2 {

struct Halves {
    __m128i lo, hi; // pixels 0, 1 and pixels 2, 3
};
inline Halves Widen(__m128i v) {
    const __m128i z = _mm_setzero_si128();
    return {_mm_unpacklo_epi8(v, z), _mm_unpackhi_epi8(v, z)};
}
inline __m128i Narrow(const Halves& h) {
    return _mm_packus_epi16(h.lo, h.hi);
}
inline __m128i Load4(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store4(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
// Each pixel's alpha in its four lanes (shifts, keeping the shuffle unit free for the packs).
inline __m128i AlphaLanes(__m128i v16) {
    const __m128i a = _mm_srli_epi64(v16, 48);
    const __m128i aa = _mm_or_si128(a, _mm_slli_epi64(a, 16));
    return _mm_or_si128(aa, _mm_slli_epi64(aa, 32));
}
inline __m128i Set255() {
    return _mm_set1_epi16(255);
}
inline __m128i AlphaMask16() {
    return _mm_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0);
}
// Alpha byte of four packed pixels set to 255.
inline __m128i OpaqueAlpha(__m128i packed) {
    return _mm_or_si128(packed, _mm_set1_epi32(int32_t(0xFF000000u)));
}
// m(a, b) per 16-bit lane; a*b + 255 stays below 2^16.
inline __m128i M8(__m128i a, __m128i b) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, b), Set255()), 8);
}
// (x*(255-g) + y*g + 255) >> 8 per lane: one rounding over two products.
inline __m128i Mix(__m128i x, __m128i y, __m128i g) {
    const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(Set255(), g)),
                                      _mm_mullo_epi16(y, g));
    return _mm_srli_epi16(_mm_add_epi16(sum, Set255()), 8);
}

// Block divide back of four pixels: colour = nearest-even of float(255c) / float(a or 255),
// capped at 255; alpha = a. The lanes are turned planar (B, G, R, A of the four pixels) so three
// single-precision divisions serve the quad. Returns the packed pixels.
inline __m128i DivideBack(const Halves& c, const Halves& a) {
    const __m128i z = _mm_setzero_si128();
    auto planar = [](const Halves& h, __m128i& bg, __m128i& ra) {
        const __m128i t0 = _mm_unpacklo_epi16(h.lo, h.hi); // B0 B2 G0 G2 R0 R2 A0 A2
        const __m128i t1 = _mm_unpackhi_epi16(h.lo, h.hi); // B1 B3 G1 G3 R1 R3 A1 A3
        bg = _mm_unpacklo_epi16(t0, t1);                   // B0 B1 B2 B3 G0 G1 G2 G3
        ra = _mm_unpackhi_epi16(t0, t1);                   // R0 R1 R2 R3 A0 A1 A2 A3
    };
    __m128i cBG, cRA;
    planar(c, cBG, cRA);
    // The alpha of each pixel (equal in its four lanes) as one 32-bit lane per pixel.
    const __m128i alpha = _mm_packs_epi32(_mm_srli_epi64(a.lo, 48), _mm_srli_epi64(a.hi, 48));
    const __m128i safe = _mm_or_si128(alpha, _mm_and_si128(_mm_cmpeq_epi32(alpha, z),
                                                           _mm_set1_epi32(255)));
    const __m128 den = _mm_cvtepi32_ps(safe);
    auto quotient = [&](__m128i c32) {
        const __m128i num = _mm_sub_epi32(_mm_slli_epi32(c32, 8), c32);
        return _mm_cvtps_epi32(_mm_div_ps(_mm_cvtepi32_ps(num), den));
    };
    // Signed packs saturate large quotients; the unsigned pack below caps them at 255.
    const __m128i bg = _mm_packs_epi32(quotient(_mm_unpacklo_epi16(cBG, z)),
                                       quotient(_mm_unpackhi_epi16(cBG, z)));
    const __m128i ra = _mm_packs_epi32(quotient(_mm_unpacklo_epi16(cRA, z)), alpha);
    const __m128i t0 = _mm_unpacklo_epi16(bg, ra); // B0 R0 B1 R1 B2 R2 B3 R3
    const __m128i t1 = _mm_unpackhi_epi16(bg, ra); // G0 A0 G1 A1 G2 A2 G3 A3
    return _mm_packus_epi16(_mm_unpacklo_epi16(t0, t1), _mm_unpackhi_epi16(t0, t1));
}

} // namespace qc::pixel::layer::sse2
