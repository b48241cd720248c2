#pragma once
// The runs of alpha-target blocks of source over and plus, eight pixels at a time, for the units
// compiled with -mavx2 (FastBlendAvx2.cpp, and FastBlendAvx2Fma.cpp with -mfma too). The formulas
// are those of LaneMath.h with the instruction set of LanesAvx2.h. Snap takes a product c r to the
// nearest 1/1024, in the 12288 offset of the divide back:
//   static __m256 Add(__m256 c, __m256 r); // c r + 12288
//   static __m256 Sub(__m256 u, __m256 r); // 12288 - u r
// either as a product and a sum, each rounded, or fused into one rounding; both give the bytes of
// the blocks (see DividePairs). Everything lives in an unnamed namespace, so each unit keeps its
// own copies, compiled with its own instruction set.

#include "pixel/compositor/LanesAvx2.h"
#include "pixel/compositor/TwoStepRun.h"

namespace qc::pixel::layer::avx2 {

namespace {

// How far ahead of its loads plus asks for both rows: a page ahead, since the processor's own
// fetching ahead stops at the end of a 4 KiB page, and on a frame just copied out to memory the
// loads otherwise wait on it (measured on 1080p rows: 4 KiB 19 % faster than 256 bytes on such
// a frame, and as fast on a frame in the caches).
constexpr size_t kPlusAhead = 4096;

// Source over's alpha-target block with each 32-bit lane holding one pixel as two pairs of
// channels (B R, and G A, one per 16-bit half): the alpha arithmetic runs once per pixel and the
// divide back on the three colour channels only, no lanes widened or packed. The bytes of
// Blocks::AlphaTarget, pixel for pixel.

// m(a, b) per 16-bit lane.
inline __m256i M8(__m256i a, __m256i b) {
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(255)), 8);
}

// Alpha byte of packed pixels set to 255.
inline __m256i OpaqueAlpha(__m256i packed) {
    return _mm256_or_si256(packed, _mm256_set1_epi32(int32_t(0xFF000000u)));
}

// The pshufb control taking each pixel's alpha byte to both 16-bit halves of its lane.
inline __m256i AlphaSplat() {
    return _mm256_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1, 3, -1, 3,
                            -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1);
}

// The divide back of eight pixels: colour = nearest-even of float(255c) / float(a), alpha = a, by
// the reciprocal and snap of LaneMath's DivideBackBy. The colours come as 256c + k, k < 256, in
// the 16-bit halves of a lane: cBR the blue and red ones, cGA the green one (its alpha half is not
// read); a holds the pixel's alpha in both halves. Colours at most the alpha (source over's are:
// LaneSrcOver test), so no quotient passes 255.
template <class Snap>
[[gnu::always_inline]] inline __m256i DividePairs(__m256i cBR, __m256i cGA, __m256i a) {
    // The lane a + 65536 a as a float is the exact 65537 a; dividing 255 * 65537 / 256 (a float
    // too) by it rounds the quotient 255 / a times 2^-8, as 255 / float(a) rounds 255 / a. Alpha 0
    // comes with colour 0 only: the product 0 times infinity is the default NaN, 0xFFC00000, whose
    // low 16 bits, all that are kept below, are 0.
    const __m256 rBy256 =
        _mm256_div_ps(_mm256_set1_ps(255.0f * 65537.0f / 256.0f), _mm256_cvtepi32_ps(a));
    const __m256i byte1 = _mm256_set1_epi32(0xFF00);
    // Each colour as 256c in its own lane (blue and green masked in place, red shifted down to
    // them), times r / 256: the product c times r, exactly. The product snapped to 1/1024 by
    // adding 12288 (Snap::Add), then rounded to the nearest even integer by adding
    // 3 * 2^22 - 12288, whose unit there is 1: the float's low bits are the quotient.
    auto q = [&](__m256i c32) {
        const __m256 snapped = Snap::Add(_mm256_cvtepi32_ps(_mm256_and_si256(c32, byte1)), rBy256);
        return _mm256_castps_si256(_mm256_add_ps(snapped, _mm256_set1_ps(12582912.0f - 12288.0f)));
    };
    const __m256i qB = q(cBR), qR = q(_mm256_srli_epi32(cBR, 16)), qG = q(cGA);
    const __m256i br = _mm256_blend_epi16(qB, _mm256_slli_epi32(qR, 16), 0xAA);
    return _mm256_or_si256(br, _mm256_slli_epi16(_mm256_blend_epi16(qG, a, 0xAA), 8));
}

// Source over's alpha-target block in two steps, which the runs keep a group apart: the mix
// (colours 256 c + k per 16-bit half, c = ((255-g) m(d,da) + g s + 255) >> 8, and the alphas
// a = da + m(g, 255-da), with da the target alphas in both halves of each lane), then
// c = V(c, a).
struct SrcOverMixed {
    __m256i cBR, cGA, a;
};
[[gnu::always_inline]] inline SrcOverMixed SrcOverMix(__m256i g, __m256i sp, __m256i dp,
                                                      __m256i da) {
    const __m256i k255 = _mm256_set1_epi16(255);
    const __m256i ig = _mm256_sub_epi16(k255, g);
    // -m(d, da) = floor(-128 d * 2 da / 65536): one signed high product of -128 d (maddubs of the
    // byte by -128 and its neighbour by 0) and 2 da. The sum stays below 65536 (at most
    // 255 (255 - g) + 255 g + 255), so its 16-bit wrap-around is exact.
    const __m256i d2 = _mm256_add_epi16(da, da);
    auto mix = [&](__m256i s16, __m256i select) {
        const __m256i negM = _mm256_mulhi_epi16(_mm256_maddubs_epi16(dp, select), d2);
        const __m256i sg = _mm256_add_epi16(_mm256_mullo_epi16(s16, g), k255);
        return _mm256_sub_epi16(sg, _mm256_mullo_epi16(negM, ig));
    };
    return {mix(_mm256_and_si256(sp, k255), _mm256_set1_epi16(0x0080)),
            mix(_mm256_srli_epi16(sp, 8), _mm256_set1_epi16(-0x8000)),
            _mm256_add_epi16(da, M8(g, _mm256_sub_epi16(k255, da)))};
}
template <class Snap> [[gnu::always_inline]] inline __m256i SrcOverDivide(const SrcOverMixed& m) {
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(m.a, _mm256_set1_epi16(255))) == -1) {
        // Every alpha 255 (a target alpha of 255 whatever its flag): the division would give the
        // colours themselves, the high bytes of the halves.
        const __m256i green = _mm256_and_si256(m.cGA, _mm256_set1_epi32(0xFF00));
        return OpaqueAlpha(_mm256_or_si256(_mm256_srli_epi16(m.cBR, 8), green));
    }
    return DividePairs<Snap>(m.cBR, m.cGA, m.a);
}
template <class Snap>
[[gnu::always_inline]] inline __m256i AlphaTargetPairsWith(__m256i g, __m256i sp, __m256i dp,
                                                           __m256i da) {
    return SrcOverDivide<Snap>(SrcOverMix(g, sp, dp, da));
}

// The mix of a group, g = m(sa, w) or sa.
template <bool Weighted>
[[gnu::always_inline]] inline SrcOverMixed SrcOverMixGroup(__m256i sp, __m256i dp, __m256i wv) {
    const __m256i splat = AlphaSplat();
    const __m256i da = _mm256_shuffle_epi8(dp, splat);
    const __m256i sa = _mm256_shuffle_epi8(sp, splat);
    return SrcOverMix(Weighted ? M8(sa, wv) : sa, sp, dp, da);
}

// The block with g = m(sa, w) or sa. Where no weight is read and the source is opaque
// (CheckOpaque: the sources of the variants that declare it; the check is left out elsewhere), a
// group of opaque source pixels gives the source pixels (g = 255: c = s, a = 255). (A weighted
// group of opaque pixels has g = w, but taking it apart measured slower than the whole formula.)
template <class Snap, bool Weighted, bool CheckOpaque>
[[gnu::always_inline]] inline void AlphaTargetPairs(const uint8_t* s, uint8_t* d, __m256i wv) {
    const __m256i sp = Avx2Isa::Load(s), dp = Avx2Isa::Load(d);
    if (CheckOpaque && !Weighted &&
        _mm256_testc_si256(sp, _mm256_set1_epi32(int32_t(0xFF000000u)))) {
        Avx2Isa::Store(d, sp);
        return;
    }
    Avx2Isa::Store(d, SrcOverDivide<Snap>(SrcOverMixGroup<Weighted>(sp, dp, wv)));
}

// Both rows asked for `ahead` bytes past offset o.
[[gnu::always_inline]] inline void PrefetchBoth(const uint8_t* s, const uint8_t* d, size_t o,
                                                size_t ahead) {
    _mm_prefetch(reinterpret_cast<const char*>(s + o + ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(d + o + ahead), _MM_HINT_T0);
}

// `groups` groups of eight pixels in two steps (RunInTwoSteps), both rows asked for `ahead` bytes
// past each group's loads.
template <class First, class Last>
[[gnu::always_inline]] inline void TwoStepRun(const uint8_t* s, uint8_t* d, uint32_t groups,
                                              size_t ahead, First first, Last last) {
    RunInTwoSteps(
        groups,
        [&](uint32_t i) {
            PrefetchBoth(s, d, 32 * size_t(i), ahead);
            return first(i);
        },
        last, [&](uint32_t i, __m256i v) { Avx2Isa::Store(d + 32 * size_t(i), v); });
}

// Plus on targets with alpha, eight pixels, in three steps (TwoStepRun runs the first two beside
// the last): the loads, the alphas a = min(da + Sa, 255) and their reciprocal; the colours,
// negated; the division and the packing. Every colour is at most its alpha (m(d, da) <= da and m(s,
// Sa) <= Sa, the sum capped at 255 as the alpha is).
struct PlusLoaded {
    __m256i sp, dp, da, Sa, a;
    __m256 r;
};
struct PlusSummed {
    __m256i uBR, uGA, a;
    __m256 r;
};

// Whether every source alpha byte of the group is 255.
inline bool SourceOpaque(__m256i sp) {
    return _mm256_testc_si256(sp, _mm256_set1_epi32(int32_t(0xFF000000u)));
}

// The reciprocal of the alphas a (in both halves of each lane): the lane a + 65536 a is the exact
// float 65537 a, and 255 * 65537 over it rounds as 255 / float(a) does; the numerator carries a
// further 2^-16 (exact), which the colours of PlusFinish carry 2^16 of. Alpha 0 comes with colour
// 0 only: 0 times the infinite reciprocal is the default NaN, whose low byte is 0.
[[gnu::always_inline]] inline __m256 PlusReciprocal(__m256i a) {
    return _mm256_div_ps(_mm256_set1_ps(255.0f * 65537.0f / 65536.0f), _mm256_cvtepi32_ps(a));
}

// With CheckOpaque (the variant's source opaque), a group of opaque source pixels has
// Sa = m(255, w) = w: its alphas are not read.
template <bool Weighted, bool CheckOpaque>
[[gnu::always_inline]] inline PlusLoaded PlusLoad(__m256i sp, __m256i dp, __m256i wv) {
    const __m256i splat = AlphaSplat();
    PlusLoaded g;
    g.sp = sp;
    g.dp = dp;
    g.da = _mm256_shuffle_epi8(dp, splat);
    if (CheckOpaque && Weighted && SourceOpaque(sp))
        g.Sa = wv;
    else
        g.Sa = Weighted ? M8(_mm256_shuffle_epi8(sp, splat), wv) : _mm256_shuffle_epi8(sp, splat);
    g.a = _mm256_adds_epu8(g.da, g.Sa); // min(da + Sa, 255): the high bytes are 0
    g.r = PlusReciprocal(g.a);
    return g;
}

// The products are negated: -m(x, k) = -ceil(x k / 256) is floor(-128 x * 2 k / 65536), one
// signed high product of -128 x (maddubs of the byte by -128 and its neighbour by 0) and 2 k; the
// sums -(m(d, da) + m(s, Sa)) of the blue-red and green-alpha pairs, capped at -255, are the
// colours negated in the 16-bit halves of each lane.
[[gnu::always_inline]] inline PlusSummed PlusSum(const PlusLoaded& g) {
    const __m256i d2 = _mm256_add_epi16(g.da, g.da), s2 = _mm256_add_epi16(g.Sa, g.Sa);
    // Bytes (-128, 0) and (0, -128) of each 16-bit half: the low and the high byte times -128.
    const __m256i lowByte = _mm256_set1_epi16(0x0080), highByte = _mm256_set1_epi16(-0x8000);
    auto negated = [&](__m256i px, __m256i select, __m256i k2) {
        return _mm256_mulhi_epi16(_mm256_maddubs_epi16(px, select), k2);
    };
    const __m256i m255 = _mm256_set1_epi16(-255);
    return {_mm256_max_epi16(
                _mm256_add_epi16(negated(g.dp, lowByte, d2), negated(g.sp, lowByte, s2)), m255),
            _mm256_max_epi16(
                _mm256_add_epi16(negated(g.dp, highByte, d2), negated(g.sp, highByte, s2)), m255),
            g.a, g.r};
}

// The colours divided back: each is moved to the upper half of its lane (blue and green by a
// shift, red by clearing the lower half), where the lane is the negated colour times 65536, which
// the 2^-16 of the reciprocal takes back exactly; the product c r, snapped to 1/1024 by its
// difference from 12288 (Snap::Sub), is rounded to the nearest even integer by adding 3 * 2^22 -
// 12288, whose unit there is 1: the quotient is the float's low byte.
template <class Snap> [[gnu::always_inline]] inline __m256i PlusFinish(const PlusSummed& g) {
    auto q = [&](__m256i u) {
        const __m256 snapped = Snap::Sub(_mm256_cvtepi32_ps(u), g.r);
        return _mm256_castps_si256(_mm256_add_ps(snapped, _mm256_set1_ps(12582912.0f - 12288.0f)));
    };
    const __m256i qB = q(_mm256_slli_epi32(g.uBR, 16));
    const __m256i qR = q(_mm256_and_si256(g.uBR, _mm256_set1_epi32(int32_t(0xFFFF0000u))));
    const __m256i qG = q(_mm256_slli_epi32(g.uGA, 16));
    const __m256i br = _mm256_blend_epi16(qB, _mm256_slli_epi32(qR, 16), 0xAA);
    return _mm256_or_si256(br, _mm256_slli_epi16(_mm256_blend_epi16(qG, g.a, 0xAA), 8));
}

// m(x, k) of the four bytes of each lane, packed back in place (k per 16-bit half).
inline __m256i Products(__m256i packed, __m256i k) {
    const __m256i k255 = _mm256_set1_epi16(255);
    const __m256i lo = M8(_mm256_and_si256(packed, k255), k);
    const __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(packed, 8), k), k255);
    return _mm256_or_si256(lo, _mm256_and_si256(hi, _mm256_set1_epi16(int16_t(0xFF00))));
}

// One group whole. With CheckOpaque and no weight, a group of opaque source pixels has Sa = 255:
// every alpha 255 and m(s, 255) = s, so the colours are min(m(d, da) + s, 255), undivided.
template <class Snap, bool Weighted, bool CheckOpaque>
[[gnu::always_inline]] inline __m256i PlusAlpha8(__m256i sp, __m256i dp, __m256i wv) {
    if (CheckOpaque && !Weighted && SourceOpaque(sp))
        return OpaqueAlpha(
            _mm256_adds_epu8(Products(dp, _mm256_shuffle_epi8(dp, AlphaSplat())), sp));
    return PlusFinish<Snap>(PlusSum(PlusLoad<Weighted, CheckOpaque>(sp, dp, wv)));
}

template <class Snap, bool Weighted, bool CheckOpaque>
void PlusAlphaRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w) {
    const __m256i wv = Avx2Isa::Set16(int16_t(w & 255));
    if (!Weighted && CheckOpaque) {
        for (uint32_t i = 0; i < groups; ++i) {
            const size_t o = 32 * size_t(i);
            PrefetchBoth(s, d, o, kPlusAhead);
            Avx2Isa::Store(d + o, PlusAlpha8<Snap, Weighted, CheckOpaque>(
                                      Avx2Isa::Load(s + o), Avx2Isa::Load(d + o), wv));
        }
        return;
    }
    TwoStepRun(
        s, d, groups, kPlusAhead,
        [&](uint32_t i) {
            const size_t o = 32 * size_t(i);
            return PlusSum(
                PlusLoad<Weighted, CheckOpaque>(Avx2Isa::Load(s + o), Avx2Isa::Load(d + o), wv));
        },
        [](const PlusSummed& g) { return PlusFinish<Snap>(g); });
}

template <class Snap, bool Weighted, bool CheckOpaque>
void AlphaTargetRun(const uint8_t* s, uint8_t* d, uint32_t groups, __m256i wv) {
    // Both images are read some way ahead: the rows are read once, from memory.
    constexpr size_t kAhead = 768;
    if (CheckOpaque && !Weighted) {
#pragma GCC unroll 2
        for (uint32_t i = 0; i < groups; ++i) {
            PrefetchBoth(s, d, 32 * size_t(i), kAhead);
            AlphaTargetPairs<Snap, Weighted, CheckOpaque>(s + 32 * size_t(i), d + 32 * size_t(i),
                                                          wv);
        }
        return;
    }
    TwoStepRun(
        s, d, groups, kAhead,
        [&](uint32_t i) {
            const size_t o = 32 * size_t(i);
            return SrcOverMixGroup<Weighted>(Avx2Isa::Load(s + o), Avx2Isa::Load(d + o), wv);
        },
        [](const SrcOverMixed& m) { return SrcOverDivide<Snap>(m); });
}

// The public runs, by their flags.
template <class Snap>
void SrcOverAlphaTargetRuns(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w,
                            bool weighted, bool opaqueSource) {
    const __m256i wv = _mm256_set1_epi16(int16_t(w & 255));
    if (weighted)
        opaqueSource ? AlphaTargetRun<Snap, true, true>(s, d, groups, wv)
                     : AlphaTargetRun<Snap, true, false>(s, d, groups, wv);
    else
        opaqueSource ? AlphaTargetRun<Snap, false, true>(s, d, groups, wv)
                     : AlphaTargetRun<Snap, false, false>(s, d, groups, wv);
}

template <class Snap>
void PlusAlphaTargetRuns(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                         bool opaqueSource) {
    if (weighted)
        opaqueSource ? PlusAlphaRun<Snap, true, true>(s, d, groups, w)
                     : PlusAlphaRun<Snap, true, false>(s, d, groups, w);
    else if (opaqueSource)
        PlusAlphaRun<Snap, false, true>(s, d, groups, w);
    else
        PlusAlphaRun<Snap, false, false>(s, d, groups, w);
}

// DividePairs of eight packed pixels (FastBlendAvx2.h's DividePairs8).
template <class Snap>
void DividePairsOf8(const uint8_t* colours, const uint8_t* alphas, uint8_t* out) {
    // Each colour c as 256 c + 0x5A (the low byte is not read).
    const __m256i c = Avx2Isa::Load(colours), low = _mm256_set1_epi16(0x5A);
    const __m256i cBR = _mm256_or_si256(_mm256_slli_epi16(c, 8), low);
    const __m256i cGA =
        _mm256_or_si256(_mm256_and_si256(c, _mm256_set1_epi16(int16_t(0xFF00))), low);
    Avx2Isa::Store(
        out, DividePairs<Snap>(cBR, cGA, _mm256_shuffle_epi8(Avx2Isa::Load(alphas), AlphaSplat())));
}

} // namespace

} // namespace qc::pixel::layer::avx2
