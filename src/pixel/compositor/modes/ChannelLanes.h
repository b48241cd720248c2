#pragma once
// Four pixels in SSE2 lanes, one pixel per 32-bit lane and one colour channel at a time: the
// vocabulary of the four-pixel block forms of the modes in PixelClasses.h. Products of bytes that
// go through single precision stay below 2^24 and so are exact.

#include <emmintrin.h>

#include <cstdint>

namespace qc::pixel::layer::cls::lanes {

inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline __m128i Set(int32_t v) {
    return _mm_set1_epi32(v);
}
// Byte `shift / 8` of each pixel.
inline __m128i Channel(__m128i px, int shift) {
    return _mm_and_si128(_mm_srli_epi32(px, shift), Set(255));
}
// m(a, b) of bytes held in 32-bit lanes.
inline __m128i M8(__m128i a, __m128i b) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(a, b), Set(255)), 8);
}
inline __m128 F(__m128i v) {
    return _mm_cvtepi32_ps(v);
}
// An exact product of two integers whose product lies below 2^24 in magnitude.
inline __m128i Mul(__m128i a, __m128i b) {
    return _mm_cvttps_epi32(_mm_mul_ps(F(a), F(b)));
}
// An exact product for a in 0..32767 and b in -32768..32767 (one multiply-add of 16-bit halves;
// the high half of a is 0).
inline __m128i MulSmall(__m128i a, __m128i b) {
    return _mm_madd_epi16(a, b);
}
// The exact product of two bytes held in 32-bit lanes (at most 65025: the low 16 bits of the
// 16-bit product, whose high half is 0).
inline __m128i Product8(__m128i a, __m128i b) {
    return _mm_mullo_epi16(a, b);
}
// 255 x and 65280 x for x in 0..65535.
inline __m128i Times255(__m128i x) {
    return _mm_sub_epi32(_mm_slli_epi32(x, 8), x);
}
inline __m128i Times65280(__m128i x) {
    return _mm_sub_epi32(_mm_slli_epi32(x, 16), _mm_slli_epi32(x, 8));
}
// 65025 x for x in 0..255 (65025 = 65536 - 512 + 1).
inline __m128i Times65025(__m128i x) {
    return _mm_add_epi32(_mm_sub_epi32(_mm_slli_epi32(x, 16), _mm_slli_epi32(x, 9)), x);
}
// Bytes of four packed pixels widened to 16-bit lanes (pixels 0, 1 and pixels 2, 3) and back.
inline void Widen(__m128i v, __m128i& lo, __m128i& hi) {
    lo = _mm_unpacklo_epi8(v, _mm_setzero_si128());
    hi = _mm_unpackhi_epi8(v, _mm_setzero_si128());
}
inline __m128i OpaqueNarrow(__m128i lo, __m128i hi) {
    return _mm_or_si128(_mm_packus_epi16(lo, hi), Set(int32_t(0xFF000000u)));
}
// A 16-bit constant in every lane that the compiler cannot see through: a product by it stays
// one multiply in place of a chain of shifts and adds.
inline __m128i HiddenSet16(int16_t v) {
    __m128i k = _mm_set1_epi16(v);
    asm("" : "+x"(k));
    return k;
}
// m(a, b) of bytes held in 16-bit lanes.
inline __m128i M16(__m128i a, __m128i b) {
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(255)), 8);
}

// q() with arithmetic shifts, and the floor of x / 256.
inline __m128i Q(__m128i x) {
    return _mm_srai_epi32(_mm_add_epi32(x, _mm_srai_epi32(x, 7)), 16);
}
inline __m128i Shr8(__m128i x) {
    return _mm_srai_epi32(x, 8);
}
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128 SelectPs(__m128i mask, __m128 a, __m128 b) {
    const __m128 m = _mm_castsi128_ps(mask);
    return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
}
inline __m128i Min(__m128i a, __m128i b) {
    return Select(_mm_cmpgt_epi32(a, b), b, a);
}
inline __m128i Clamp8(__m128i v) {
    v = _mm_and_si128(v, _mm_cmpgt_epi32(v, _mm_setzero_si128()));
    return Select(_mm_cmpgt_epi32(v, Set(255)), Set(255), v);
}
inline __m128i Eq(__m128i a, int32_t v) {
    return _mm_cmpeq_epi32(a, Set(v));
}
inline __m128i NonZeroOr255(__m128i v) {
    return _mm_or_si128(v, _mm_and_si128(Eq(v, 0), Set(255)));
}
// Nearest-even single-precision quotient num / den (den 0 taken as 255), capped at 255.
inline __m128i RoundDiv255(__m128i num, __m128i den) {
    return Clamp8(_mm_cvtps_epi32(_mm_div_ps(F(num), F(NonZeroOr255(den)))));
}

// Nearest-even single-precision quotients num / den of eight 16-bit lanes (num 0..65535, den
// 1..65535), saturated to signed 16 bits: the quotients of RoundDiv255 before the cap, eight at a
// time.
inline __m128i RoundDiv16(__m128i num, __m128i den) {
    const __m128i z = _mm_setzero_si128();
    auto half = [](__m128i n, __m128i d) { return _mm_cvtps_epi32(_mm_div_ps(F(n), F(d))); };
    return _mm_packs_epi32(half(_mm_unpacklo_epi16(num, z), _mm_unpacklo_epi16(den, z)),
                           half(_mm_unpackhi_epi16(num, z), _mm_unpackhi_epi16(den, z)));
}
// Bytes of four pixels from per-channel quotients: f(sc16, dc16) gives num and den of two pixels
// in 16-bit lanes; the quotients capped at 255 (alpha bytes to be set by the caller).
template <class Fn> inline __m128i RoundDivPixels(__m128i S, __m128i D, Fn f) {
    __m128i s0, s1, d0, d1;
    Widen(S, s0, s1);
    Widen(D, d0, d1);
    __m128i n0, e0, n1, e1;
    f(s0, d0, n0, e0);
    f(s1, d1, n1, e1);
    return _mm_packus_epi16(RoundDiv16(n0, e0), RoundDiv16(n1, e1));
}

} // namespace qc::pixel::layer::cls::lanes
