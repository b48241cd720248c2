// Compiled with -mavx2. The formulas are those of LaneMath.h, eight pixels at a time, with the
// instruction set of LanesAvx2.h; the runs of alpha-target blocks are FastBlendAvx2Runs.h's, with
// the product and the snap of the divide back rounded one after the other.

#include "pixel/compositor/FastBlendAvx2.h"

#include "pixel/compositor/FastBlendAvx2Runs.h"
#include "pixel/compositor/LanesAvx2.h"

namespace qc::pixel::layer::avx2 {

namespace {

using Blocks = SrcOverBlocks<Avx2Isa>;
using L = LaneMath<Avx2Isa>;

// The snap of FastBlendAvx2Runs.h as a product, rounded, then a sum (Avx2Isa::MulSnapRne): this
// unit has no FMA instructions, and the library is built with -ffp-contract=off.
struct RoundedSnap {
    static __m256 Add(__m256 c, __m256 r) {
        return _mm256_add_ps(_mm256_mul_ps(c, r), _mm256_set1_ps(12288.0f));
    }
    static __m256 Sub(__m256 u, __m256 r) {
        return _mm256_sub_ps(_mm256_set1_ps(12288.0f), _mm256_mul_ps(u, r));
    }
};

// The same block on four pixels (the lower half of the lanes).
template <bool Weighted>
[[gnu::always_inline]] inline void AlphaTargetPairs4(const uint8_t* s, uint8_t* d, __m256i wv) {
    auto load4 = [](const uint8_t* p) {
        return _mm256_zextsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    };
    const __m256i sp = load4(s), dp = load4(d);
    const __m256i splat = AlphaSplat();
    const __m256i da = _mm256_shuffle_epi8(dp, splat);
    const __m256i sa = _mm256_shuffle_epi8(sp, splat);
    const __m256i out = AlphaTargetPairsWith<RoundedSnap>(Weighted ? M8(sa, wv) : sa, sp, dp, da);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), _mm256_castsi256_si128(out));
}

// Source over's tail pixels on targets with alpha (those after a row's last block), up to eight:
// c = m(m(s,sa),w) + m(m(d,da),255-g) divided back by the integer rule (255c / a truncated,
// 255 where c passes a), a = da + g - m(g, da), g = m(sa, w) or sa (m(x, 255) = x where no weight
// is read). The quotient of float(255c) by float(a) truncates to the integer one: below 256 it
// lies within 2^-16 of the exact quotient, which is an integer or at least 1/255 from one.
// Alpha 0 comes with c = 0 only (a = 0 means da = 0 and g = 0): any divisor.
template <bool Weighted>
void AlphaTargetTailPairs(const uint8_t* s, uint8_t* d, uint32_t n, __m256i wv) {
    // The first n lanes, loaded and stored under a mask (the others read as 0, left unwritten).
    const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(int32_t(n)),
                                            _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    const __m256i sp = _mm256_maskload_epi32(reinterpret_cast<const int*>(s), mask);
    const __m256i dp = _mm256_maskload_epi32(reinterpret_cast<const int*>(d), mask);
    const __m256i k255 = _mm256_set1_epi16(255), splat = AlphaSplat();
    const __m256i sa = _mm256_shuffle_epi8(sp, splat), da = _mm256_shuffle_epi8(dp, splat);
    const __m256i g = Weighted ? M8(sa, wv) : sa;
    const __m256i a = _mm256_sub_epi16(_mm256_add_epi16(da, g), M8(g, da));
    const __m256i ig = _mm256_sub_epi16(k255, g);
    auto colour = [&](__m256i s16, __m256i d16) {
        const __m256i fromS = Weighted ? M8(M8(s16, sa), wv) : M8(s16, sa);
        return _mm256_add_epi16(fromS, M8(M8(d16, da), ig));
    };
    const __m256i cBR = colour(_mm256_and_si256(sp, k255), _mm256_and_si256(dp, k255));
    const __m256i cGA = colour(_mm256_srli_epi16(sp, 8), _mm256_srli_epi16(dp, 8));
    const __m256i low = _mm256_set1_epi32(0xFFFF);
    const __m256 den =
        _mm256_cvtepi32_ps(_mm256_max_epi32(_mm256_and_si256(a, low), _mm256_set1_epi32(1)));
    auto q = [&](__m256i c32) {
        const __m256 num = _mm256_mul_ps(_mm256_cvtepi32_ps(c32), _mm256_set1_ps(255.0f));
        return _mm256_min_epi32(_mm256_cvttps_epi32(_mm256_div_ps(num, den)),
                                _mm256_set1_epi32(255));
    };
    const __m256i qB = q(_mm256_and_si256(cBR, low)), qR = q(_mm256_srli_epi32(cBR, 16));
    const __m256i qG = q(_mm256_and_si256(cGA, low));
    const __m256i br = _mm256_blend_epi16(qB, _mm256_slli_epi32(qR, 16), 0xAA);
    _mm256_maskstore_epi32(
        reinterpret_cast<int*>(d), mask,
        _mm256_or_si256(br, _mm256_slli_epi16(_mm256_blend_epi16(qG, a, 0xAA), 8)));
}

// Plus on opaque targets: min(d + m(x, Sa), 255) per lane, x the source byte (255 at alpha), is
// the saturated byte sum of d and m(x, Sa); m(x, Sa) is formed on the blue-red and green-alpha
// pairs of each lane.
template <int Weighting> void PlusOpaque8(const uint8_t* s, uint8_t* d, __m256i wv) {
    const __m256i sp = Avx2Isa::Load(s), dp = Avx2Isa::Load(d);
    if constexpr (Weighting == 3) {
        Avx2Isa::Store(d, OpaqueAlpha(_mm256_adds_epu8(dp, sp)));
    } else {
        const __m256i k255 = _mm256_set1_epi16(255);
        __m256i Sa = wv;
        if constexpr (Weighting != 2)
            Sa = _mm256_shuffle_epi8(sp, AlphaSplat());
        if constexpr (Weighting == 1)
            Sa = M8(Sa, wv);
        const __m256i sBR = _mm256_and_si256(sp, k255);
        const __m256i sGA = _mm256_srli_epi16(OpaqueAlpha(sp), 8);
        const __m256i mBR = M8(sBR, Sa);
        // m(x, Sa) << 8 of the green-alpha pairs.
        const __m256i mGA = _mm256_and_si256(_mm256_add_epi16(_mm256_mullo_epi16(sGA, Sa), k255),
                                             _mm256_set1_epi16(int16_t(0xFF00)));
        Avx2Isa::Store(d, _mm256_adds_epu8(dp, _mm256_or_si256(mBR, mGA)));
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
        AlphaTargetPairs<RoundedSnap, true, false>(s, d, wv);
    else
        AlphaTargetPairs<RoundedSnap, false, false>(s, d, wv);
}

void SrcOverAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                           bool opaqueSource) {
    SrcOverAlphaTargetRuns<RoundedSnap>(s, d, groups, w, weighted, opaqueSource);
}

void SrcOverAlphaTarget4(const uint8_t* s, uint8_t* d, uint32_t w, bool weighted) {
    const __m256i wv = _mm256_set1_epi16(int16_t(w & 255));
    if (weighted)
        AlphaTargetPairs4<true>(s, d, wv);
    else
        AlphaTargetPairs4<false>(s, d, wv);
}

void SrcOverAlphaTargetTail(const uint8_t* s, uint8_t* d, uint32_t n, uint32_t w, bool weighted) {
    const __m256i wv = _mm256_set1_epi16(int16_t(w & 255));
    if (weighted)
        AlphaTargetTailPairs<true>(s, d, n, wv);
    else
        AlphaTargetTailPairs<false>(s, d, n, wv);
}

void DividePairs8(const uint8_t* colours, const uint8_t* alphas, uint8_t* out) {
    DividePairsOf8<RoundedSnap>(colours, alphas, out);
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

void PlusAlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                        bool opaqueSource) {
    PlusAlphaTargetRuns<RoundedSnap>(s, d, groups, w, weighted, opaqueSource);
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
