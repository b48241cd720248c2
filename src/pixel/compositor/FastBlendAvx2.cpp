// Compiled with -mavx2. The formulas are those of LaneMath.h, eight pixels at a time, with the
// instruction set of LanesAvx2.h.

#include "pixel/compositor/FastBlendAvx2.h"

#include "pixel/compositor/LanesAvx2.h"

namespace qc::pixel::layer::avx2 {

namespace {

using Blocks = SrcOverBlocks<Avx2Isa>;
using L = LaneMath<Avx2Isa>;

// Source over's alpha-target block with each 32-bit lane holding one pixel as two pairs of
// channels (B R, and G A, one per 16-bit half): the alpha arithmetic runs once per pixel and the
// divide back on the three colour channels only, no lanes widened or packed. The bytes of
// Blocks::AlphaTarget, pixel for pixel.

// m(a, b) per 16-bit lane.
inline __m256i M8(__m256i a, __m256i b) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(255)), 8);
}

// The pshufb control taking each pixel's alpha byte to both 16-bit halves of its lane.
inline __m256i AlphaSplat() {
    return _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3,
                            -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
}

// The divide back of eight pixels: colour = nearest-even of float(255c) / float(a), alpha = a, by
// the reciprocal and snap of LaneMath's DivideBackBy. cBR holds the blue and red colour values,
// cGA the green one (its alpha half is not read), a the pixel's alpha in both halves; colours at
// most the alpha (source over's are: LaneSrcOver test), so no quotient passes 255.
[[gnu::always_inline]] inline __m256i DividePairs(__m256i cBR, __m256i cGA, __m256i a) {
    // The lane a + 65536 a as a float is the exact 65537 a; dividing 255 * 65537 by it rounds the
    // quotient 255 / a, as 255 / float(a) does. Alpha 0 comes with colour 0 only: any divisor.
    const __m256 den = _mm256_cvtepi32_ps(_mm256_max_epi32(a, _mm256_set1_epi32(1)));
    const __m256 r = _mm256_div_ps(_mm256_set1_ps(255.0f * 65537.0f), den);
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    // The product snapped to 1/1024 by adding 12288 (Avx2Isa::MulSnapRne), then rounded to the
    // nearest even integer by adding 3 * 2^22 - 12288, whose unit there is 1: the float's low
    // bits are the quotient.
    auto q = [&](__m256i c32) {
        const __m256 p = _mm256_mul_ps(_mm256_cvtepi32_ps(c32), r);
        const __m256 snapped = _mm256_add_ps(p, _mm256_set1_ps(12288.0f));
        return _mm256_castps_si256(_mm256_add_ps(snapped, _mm256_set1_ps(12582912.0f - 12288.0f)));
    };
    const __m256i qB = q(_mm256_and_si256(cBR, low)), qR = q(_mm256_srli_epi32(cBR, 16));
    const __m256i qG = q(_mm256_and_si256(cGA, low));
    const __m256i br = _mm256_blend_epi16(qB, _mm256_slli_epi32(qR, 16), 0xAA);
    return _mm256_or_si256(br, _mm256_slli_epi16(_mm256_blend_epi16(qG, a, 0xAA), 8));
}

// c = V(((255-g) m(d,da) + g s + 255) >> 8, a), a = da + m(g, 255-da), g = m(sa, w) or sa.
template <bool Weighted>
[[gnu::always_inline]] inline void AlphaTargetPairs(const uint8_t* s, uint8_t* d, __m256i wv) {
    const __m256i sp = Avx2Isa::Load(s), dp = Avx2Isa::Load(d);
    const __m256i k255 = _mm256_set1_epi16(255);
    const __m256i splat = AlphaSplat();
    const __m256i sa = _mm256_shuffle_epi8(sp, splat), da = _mm256_shuffle_epi8(dp, splat);
    const __m256i g = Weighted ? M8(sa, wv) : sa;
    const __m256i ig = _mm256_sub_epi16(k255, g);
    auto mix = [&](__m256i s16, __m256i d16) {
        const __m256i sum =
            _mm256_add_epi16(_mm256_mullo_epi16(M8(d16, da), ig), _mm256_mullo_epi16(s16, g));
        return _mm256_srli_epi16(_mm256_add_epi16(sum, k255), 8);
    };
    const __m256i cBR = mix(_mm256_and_si256(sp, k255), _mm256_and_si256(dp, k255));
    const __m256i cGA = mix(_mm256_srli_epi16(sp, 8), _mm256_srli_epi16(dp, 8));
    const __m256i a = _mm256_add_epi16(da, M8(g, _mm256_sub_epi16(k255, da)));
    Avx2Isa::Store(d, DividePairs(cBR, cGA, a));
}

template <int Weighting> void PlusOpaque8(const uint8_t* s, uint8_t* d, __m256i wv) {
    const __m256i sp = Avx2Isa::Load(s), dp = Avx2Isa::Load(d);
    if constexpr (Weighting == 3) {
        Avx2Isa::Store(d, L::OpaqueAlpha(_mm256_adds_epu8(dp, sp)));
    } else {
        const L::Halves S = L::Widen(sp), D = L::Widen(dp);
        const __m256i alphaLane =
            _mm256_set_epi16(255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0);
        auto half = [&](__m256i s16, __m256i d16) {
            __m256i Sa = wv;
            if constexpr (Weighting == 0)
                Sa = L::AlphaLanes(s16);
            else if constexpr (Weighting == 1)
                Sa = L::M8(L::AlphaLanes(s16), wv);
            const __m256i sum = _mm256_add_epi16(d16, L::M8(_mm256_or_si256(s16, alphaLane), Sa));
            return _mm256_min_epi16(sum, Avx2Isa::Set16(255));
        };
        Avx2Isa::Store(d, L::Narrow({half(S.lo, D.lo), half(S.hi, D.hi)}));
    }
}

template <int Weighting>
void PlusOpaqueRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w) {
    const __m256i wv = Avx2Isa::Set16(int16_t(w & 255));
    for (uint32_t i = 0; i < groups; ++i)
        PlusOpaque8<Weighting>(s + 32 * size_t(i), d + 32 * size_t(i), wv);
}

} // namespace

void SrcOverAlphaTarget8(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted) {
    const __m256i wv = _mm256_set1_epi16(int16_t(w & 255));
    if (weighted)
        AlphaTargetPairs<true>(s, d, wv);
    else
        AlphaTargetPairs<false>(s, d, wv);
}

void SrcOverAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w,
                           bool weighted) {
    const __m256i wv = _mm256_set1_epi16(int16_t(w & 255));
    if (weighted)
        for (uint32_t i = 0; i < groups; ++i)
            AlphaTargetPairs<true>(s + 32 * size_t(i), d + 32 * size_t(i), wv);
    else
        for (uint32_t i = 0; i < groups; ++i)
            AlphaTargetPairs<false>(s + 32 * size_t(i), d + 32 * size_t(i), wv);
}

void DividePairs8(const uint8_t* colours, const uint8_t* alphas, uint8_t* out) {
    const __m256i c = Avx2Isa::Load(colours), k255 = _mm256_set1_epi16(255);
    Avx2Isa::Store(out, DividePairs(_mm256_and_si256(c, k255), _mm256_srli_epi16(c, 8),
                                    _mm256_shuffle_epi8(Avx2Isa::Load(alphas), AlphaSplat())));
}

void PlusOpaqueTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, int weighting) {
    switch (weighting) {
    case 0:
        return PlusOpaqueRun<0>(s, d, groups, w);
    case 1:
        return PlusOpaqueRun<1>(s, d, groups, w);
    case 2:
        return PlusOpaqueRun<2>(s, d, groups, w);
    default:
        return PlusOpaqueRun<3>(s, d, groups, w);
    }
}

void SrcOverOpaqueTarget8(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted) {
    if (weighted)
        Blocks::OpaqueTarget<true>(s, d, w);
    else
        Blocks::OpaqueTarget<false>(s, d, w);
}

void SrcOverVariant3x8(const uint8_t* s, uint8_t* d, uint32_t w) {
    Blocks::Variant3(s, d, w);
}

void DivideBackLanes8(const uint16_t* cLo, const uint16_t* cHi, const uint16_t* aLo,
                      const uint16_t* aHi, uint8_t* out) {
    auto load = [](const uint16_t* p) {
        return Avx2Isa::Load(reinterpret_cast<const uint8_t*>(p));
    };
    const LaneMath<Avx2Isa>::Halves c{load(cLo), load(cHi)}, a{load(aLo), load(aHi)};
    Avx2Isa::Store(out, LaneMath<Avx2Isa>::DivideBack(c, a));
}

} // namespace qc::pixel::layer::avx2
