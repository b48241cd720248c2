// Compiled with -mavx2. Self-contained: no inline function shared with the SSE2 units is
// instantiated here, so the linker can never hand an AVX2 copy to an SSE2 caller.

#include "pixel/compositor/FastBlendAvx2.h"

#include <immintrin.h>

namespace qc::pixel::layer::avx2 {

namespace {

struct Halves {
    __m256i lo, hi;
};
inline Halves Widen(__m256i v) {
    const __m256i z = _mm256_setzero_si256();
    return {_mm256_unpacklo_epi8(v, z), _mm256_unpackhi_epi8(v, z)};
}
inline __m256i Set255() {
    return _mm256_set1_epi16(255);
}
inline __m256i AlphaMask16() {
    return _mm256_set_epi16(-1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0, -1, 0, 0, 0);
}
inline __m256i AlphaLanes(__m256i v16) {
    const __m256i a = _mm256_srli_epi64(v16, 48);
    const __m256i aa = _mm256_or_si256(a, _mm256_slli_epi64(a, 16));
    return _mm256_or_si256(aa, _mm256_slli_epi64(aa, 32));
}
inline __m256i M8(__m256i a, __m256i b) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), Set255()), 8);
}
inline __m256i Mix(__m256i x, __m256i y, __m256i g) {
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(x, _mm256_sub_epi16(Set255(), g)),
                                         _mm256_mullo_epi16(y, g));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, Set255()), 8);
}
// The block divide back of Lanes.h, eight pixels (two quads, one per 128-bit lane).
inline __m256i DivideBack(const Halves& c, const Halves& a) {
    const __m256i z = _mm256_setzero_si256();
    auto planar = [](const Halves& h, __m256i& bg, __m256i& ra) {
        const __m256i t0 = _mm256_unpacklo_epi16(h.lo, h.hi);
        const __m256i t1 = _mm256_unpackhi_epi16(h.lo, h.hi);
        bg = _mm256_unpacklo_epi16(t0, t1);
        ra = _mm256_unpackhi_epi16(t0, t1);
    };
    __m256i cBG, cRA;
    planar(c, cBG, cRA);
    const __m256i alpha =
        _mm256_packs_epi32(_mm256_srli_epi64(a.lo, 48), _mm256_srli_epi64(a.hi, 48));
    const __m256i safe = _mm256_or_si256(
        alpha, _mm256_and_si256(_mm256_cmpeq_epi32(alpha, z), _mm256_set1_epi32(255)));
    const __m256 den = _mm256_cvtepi32_ps(safe);
    auto quotient = [&](__m256i c32) {
        const __m256i num = _mm256_sub_epi32(_mm256_slli_epi32(c32, 8), c32);
        return _mm256_cvtps_epi32(_mm256_div_ps(_mm256_cvtepi32_ps(num), den));
    };
    const __m256i bg = _mm256_packs_epi32(quotient(_mm256_unpacklo_epi16(cBG, z)),
                                          quotient(_mm256_unpackhi_epi16(cBG, z)));
    const __m256i ra = _mm256_packs_epi32(quotient(_mm256_unpacklo_epi16(cRA, z)), alpha);
    const __m256i t0 = _mm256_unpacklo_epi16(bg, ra);
    const __m256i t1 = _mm256_unpackhi_epi16(bg, ra);
    return _mm256_packus_epi16(_mm256_unpacklo_epi16(t0, t1), _mm256_unpackhi_epi16(t0, t1));
}
inline __m256i Load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

} // namespace

void SrcOverAlphaTarget8(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted) {
    const __m256i wv = _mm256_set1_epi16(int16_t(weighted ? (w & 255) : 255));
    const Halves S = Widen(Load(s)), D = Widen(Load(d));
    Halves P, A;
    auto half = [&](__m256i s16, __m256i d16, __m256i& p, __m256i& a) {
        const __m256i sa = AlphaLanes(s16), da = AlphaLanes(d16);
        const __m256i g = weighted ? M8(sa, wv) : sa;
        p = Mix(M8(d16, da), s16, g);
        a = _mm256_add_epi16(da, M8(g, _mm256_sub_epi16(Set255(), da)));
    };
    half(S.lo, D.lo, P.lo, A.lo);
    half(S.hi, D.hi, P.hi, A.hi);
    Store(d, DivideBack(P, A));
}

void SrcOverOpaqueTarget8(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted) {
    const __m256i wv = _mm256_set1_epi16(int16_t(weighted ? (w & 255) : 255));
    const Halves S = Widen(Load(s)), D = Widen(Load(d));
    auto half = [&](__m256i s16, __m256i d16) {
        const __m256i sa = AlphaLanes(s16);
        const __m256i g = weighted ? M8(sa, wv) : sa;
        return Mix(d16, s16, g);
    };
    const __m256i out = _mm256_packus_epi16(half(S.lo, D.lo), half(S.hi, D.hi));
    Store(d, _mm256_or_si256(out, _mm256_set1_epi32(int32_t(0xFF000000))));
}

void SrcOverVariant3x8(const uint8_t* s, uint8_t* d, uint32_t w) {
    const __m256i g = _mm256_set1_epi16(int16_t(w & 255));
    const Halves S = Widen(Load(s)), D = Widen(Load(d));
    const __m256i out = _mm256_packus_epi16(Mix(D.lo, S.lo, g), Mix(D.hi, S.hi, g));
    Store(d, _mm256_or_si256(out, _mm256_set1_epi32(int32_t(0xFF000000))));
}

} // namespace qc::pixel::layer::avx2
