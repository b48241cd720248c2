// Compiled with -mavx512f -mavx512bw. Each 32-bit lane holds one pixel; the products are formed on
// its blue-red and green-alpha pairs of 16-bit halves, the divide back on its three colour bytes.
// Where the sixteen alphas of a source-over group are all 255, the division would give the colours
// themselves and is left out. Plus divides every group: the same test and early store there
// measured 20 % slower on random alphas and no faster at alpha 255.

#include "pixel/compositor/BlendAvx512.h"
#include "pixel/compositor/TwoStepRun.h"

#include <immintrin.h>

#include <cstring>

// GCC 12's AVX-512 intrinsics pass _mm512_undefined_* values (self-initialised on purpose) to the
// builtins, which -Wmaybe-uninitialized (and -Wuninitialized, where a value is known) reports
// wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace qc::pixel::layer::avx512 {

namespace {

inline __m512i M8(__m512i a, __m512i b) {
    return _mm512_srli_epi16(_mm512_add_epi16(_mm512_mullo_epi16(a, b), _mm512_set1_epi16(255)), 8);
}

// A pshufb control repeated in every 128 bits: byte k of each pixel to the low byte of its lane,
// the others zero (k = 3 and both halves: the alpha in each 16-bit half).
inline __m512i ByteControl(int k) {
    const char z = -1, b = char(k);
    return _mm512_broadcast_i32x4(_mm_setr_epi8(b, z, z, z, char(b + 4), z, z, z, char(b + 8), z, z,
                                                z, char(b + 12), z, z, z));
}
inline __m512i AlphaSplat() {
    return _mm512_broadcast_i32x4(
        _mm_setr_epi8(3, -1, 3, -1, 7, -1, 7, -1, 11, -1, 11, -1, 15, -1, 15, -1));
}

// m(x, k) of the four bytes of each lane, packed back in place (k per 16-bit half).
inline __m512i Products(__m512i packed, __m512i k) {
    const __m512i k255 = _mm512_set1_epi16(255);
    const __m512i lo = M8(_mm512_and_si512(packed, k255), k);
    const __m512i hi = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_srli_epi16(packed, 8), k), k255);
    // lo | (hi & 0xFF00)
    return _mm512_ternarylogic_epi32(lo, hi, _mm512_set1_epi16(int16_t(0xFF00)), 0xF8);
}

// Nearest even of float(255c) / float(a) for a colour byte c (low byte of each lane) by the
// reciprocal r = 255 / float(a) and the snap of the block divide back: c r taken to the nearest
// 1/1024 (adding 12288, the product exact inside the fused multiply-add) and then to the nearest
// even integer (adding 3 * 2^22 - 12288, whose unit is 1 there), the quotient left in the float's
// low byte. r lies within a relative 2^-24 of 255 / a, so c r lies within 2^-16 of 255c / a (at
// most 255): an integer or a half stays on its point of the 1/1024 grid, any other quotient
// (at least 1/510 from a half) on its side of the half. Alpha 0 comes with colour 0 only: 0 times
// the infinite reciprocal is the default NaN, whose low byte is 0.
inline __m512i Quotient(__m512i c, __m512 r) {
    const __m512 snapped = _mm512_fmadd_ps(_mm512_cvtepi32_ps(c), r, _mm512_set1_ps(12288.0f));
    return _mm512_castps_si512(_mm512_add_ps(snapped, _mm512_set1_ps(12582912.0f - 12288.0f)));
}

// The same quotient of a colour given negated (u = -c, a signed 32-bit lane).
inline __m512i NegatedQuotient(__m512i u, __m512 r) {
    const __m512 snapped = _mm512_fnmadd_ps(_mm512_cvtepi32_ps(u), r, _mm512_set1_ps(12288.0f));
    return _mm512_castps_si512(_mm512_add_ps(snapped, _mm512_set1_ps(12582912.0f - 12288.0f)));
}

// pshufb controls repeated in every 128 bits: each byte of a lane from byte 0 (byte 2) of the
// same lane.
inline __m512i FromByte(int k) {
    alignas(16) int8_t c[16];
    for (int j = 0; j < 16; ++j)
        c[j] = int8_t(j - j % 4 + k);
    return _mm512_broadcast_i32x4(_mm_load_si128(reinterpret_cast<const __m128i*>(c)));
}

constexpr __mmask64 kAlphaBytes = 0x8888888888888888ull;
constexpr __mmask64 kByte1 = 0x2222222222222222ull, kByte2 = 0x4444444444444444ull;

// Whether a (alpha in both 16-bit halves of each lane) is 255 everywhere.
inline bool All255(__m512i a) {
    return _mm512_cmpneq_epi16_mask(a, _mm512_set1_epi16(255)) == 0;
}

// Whether every source alpha byte of the group is 255 (one compare of the alpha bytes).
inline bool SourceOpaque(__m512i sp) {
    return _mm512_mask_cmpneq_epu8_mask(kAlphaBytes, sp, _mm512_set1_epi32(-1)) == 0;
}

// Packed pixels from qB, qG, qR (each colour in the low byte of its lane) and a (the alpha in the
// upper 16-bit half of each lane).
[[gnu::always_inline]] inline __m512i Merge(__m512i qB, __m512i qG, __m512i qR, __m512i a) {
    const __m512i fromLow = FromByte(0);
    __m512i out = _mm512_mask_shuffle_epi8(qB, kByte1, qG, fromLow);
    out = _mm512_mask_shuffle_epi8(out, kByte2, qR, fromLow);
    return _mm512_mask_shuffle_epi8(out, kAlphaBytes, a, FromByte(2));
}

// The colours divided back: cB, cG, cR each colour in the low byte of its lane (the other bytes
// zero), a the alpha in both 16-bit halves of each lane (at most 255, each colour at most it). The
// lane a + 65536 a is the exact float 65537 a, and 255 * 65537 over it rounds as 255 / float(a)
// does.
[[gnu::always_inline]] inline __m512i Divided(__m512i cB, __m512i cG, __m512i cR, __m512i a) {
    const __m512 r = _mm512_div_ps(_mm512_set1_ps(255.0f * 65537.0f), _mm512_cvtepi32_ps(a));
    return Merge(Quotient(cB, r), Quotient(cG, r), Quotient(cR, r), a);
}
[[gnu::always_inline]] inline void StoreDivided(uint8_t* d, __m512i cB, __m512i cG, __m512i cR,
                                                __m512i a) {
    _mm512_storeu_si512(d, Divided(cB, cG, cR, a));
}

// The sixteen pixels sp over dp, da and Sa the target and the weighted source alphas in both 16-bit
// halves of each lane. The products are negated: -m(x, k) = -ceil(x k / 256) is
// floor(-128 x * 2 k / 65536), one signed high product of -128 x (the byte x times -128, summed
// with its neighbour times 0 by maddubs) and 2 k. The sums -(m(d, da) + m(s, Sa)) of the blue-red
// and the green-alpha pairs capped at -255 give the colours, negated, in the 16-bit halves of
// each lane.
struct PlusSums {
    __m512i uBR, uGA;
};
[[gnu::always_inline]] inline PlusSums PlusNegatedSums(__m512i sp, __m512i dp, __m512i da,
                                                       __m512i Sa) {
    const __m512i d2 = _mm512_add_epi16(da, da), s2 = _mm512_add_epi16(Sa, Sa);
    // Bytes (-128, 0) and (0, -128) of each 16-bit half: the low and the high byte times -128.
    const __m512i lowByte = _mm512_set1_epi16(0x0080), highByte = _mm512_set1_epi16(-0x8000);
    auto negated = [&](__m512i px, __m512i select, __m512i k2) {
        return _mm512_mulhi_epi16(_mm512_maddubs_epi16(px, select), k2);
    };
    const __m512i m255 = _mm512_set1_epi16(-255);
    return {_mm512_max_epi16(_mm512_add_epi16(negated(dp, lowByte, d2), negated(sp, lowByte, s2)),
                             m255),
            _mm512_max_epi16(_mm512_add_epi16(negated(dp, highByte, d2), negated(sp, highByte, s2)),
                             m255)};
}

// min(da + Sa, 255) in both halves of each lane: the saturated sum of their low bytes (the high
// bytes are 0).
[[gnu::always_inline]] inline __m512i PlusAlpha(__m512i da, __m512i Sa) {
    return _mm512_adds_epu8(da, Sa);
}

// The reciprocal of the alphas a (in both halves of each lane) for PlusDivided: the lane
// a + 65536 a is the exact float 65537 a, and 255 * 65537 over it rounds as 255 / float(a) does;
// the numerator carries a further 2^-16 (exact), which PlusDivided's colours carry 2^16 of.
[[gnu::always_inline]] inline __m512 PlusReciprocal(__m512i a) {
    return _mm512_div_ps(_mm512_set1_ps(255.0f * 65537.0f / 65536.0f), _mm512_cvtepi32_ps(a));
}

// The colours negated in the halves (uBR, uGA) divided back by the reciprocal r of PlusReciprocal:
// each colour is moved to the upper half of its lane (blue and green by a shift, red by clearing
// the lower half), where the lane is the colour times 65536, which the 2^-16 of r takes back
// exactly; the reciprocal multiplies it negated.
[[gnu::always_inline]] inline __m512i PlusDivided(const PlusSums& u, __m512i a, __m512 r) {
    const __m512i upper = _mm512_set1_epi32(int32_t(0xFFFF0000u));
    return Merge(NegatedQuotient(_mm512_slli_epi32(u.uBR, 16), r),
                 NegatedQuotient(_mm512_slli_epi32(u.uGA, 16), r),
                 NegatedQuotient(_mm512_and_si512(u.uBR, upper), r), a);
}

[[gnu::always_inline]] inline __m512i PlusAlphaWith(__m512i sp, __m512i dp, __m512i da,
                                                    __m512i Sa) {
    const __m512i a = PlusAlpha(da, Sa);
    return PlusDivided(PlusNegatedSums(sp, dp, da, Sa), a, PlusReciprocal(a));
}

// With CheckOpaque (the variant's source opaque), a group of opaque source pixels has
// Sa = m(255, w) = w: no weight is read there (w = 255: m(s, Sa) = s and every alpha 255).
template <bool Weighted, bool CheckOpaque>
[[gnu::always_inline]] inline __m512i PlusAlpha16(__m512i sp, __m512i dp, __m512i wv) {
    const __m512i splat = AlphaSplat();
    const __m512i da = _mm512_shuffle_epi8(dp, splat);
    if (CheckOpaque && SourceOpaque(sp)) {
        if constexpr (Weighted)
            return PlusAlphaWith(sp, dp, da, wv);
        const __m512i c = _mm512_adds_epu8(Products(dp, da), sp);
        return _mm512_mask_blend_epi8(kAlphaBytes, c, _mm512_set1_epi8(-1));
    }
    __m512i Sa = _mm512_shuffle_epi8(sp, splat);
    if constexpr (Weighted)
        Sa = M8(Sa, wv);
    return PlusAlphaWith(sp, dp, da, Sa);
}

// The three steps of a group of PlusAlpha16 where each one divides (every variant but the
// unweighted opaque-source one): the loads, alphas and reciprocal; the negated sums; the division
// and the packing. PlusAlphaRun runs the first two beside the last (RunInTwoSteps).
struct PlusLoaded {
    __m512i sp, dp, da, Sa, a;
    __m512 r;
};
struct PlusSummed {
    PlusSums u;
    __m512i a;
    __m512 r;
};
template <bool Weighted, bool CheckOpaque>
[[gnu::always_inline]] inline PlusLoaded PlusLoad(__m512i sp, __m512i dp, __m512i wv) {
    const __m512i splat = AlphaSplat();
    PlusLoaded g;
    g.sp = sp;
    g.dp = dp;
    g.da = _mm512_shuffle_epi8(dp, splat);
    if (CheckOpaque && SourceOpaque(sp))
        g.Sa = wv;
    else
        g.Sa = Weighted ? M8(_mm512_shuffle_epi8(sp, splat), wv) : _mm512_shuffle_epi8(sp, splat);
    g.a = PlusAlpha(g.da, g.Sa);
    g.r = PlusReciprocal(g.a);
    return g;
}
[[gnu::always_inline]] inline PlusSummed PlusSum(const PlusLoaded& g) {
    return {PlusNegatedSums(g.sp, g.dp, g.da, g.Sa), g.a, g.r};
}
[[gnu::always_inline]] inline __m512i PlusFinish(const PlusSummed& g) {
    return PlusDivided(g.u, g.a, g.r);
}

// Plus's pixels composed one at a time on targets with alpha, up to sixteen (the lanes of `mask`):
// c = min(m(d, da) + m(m(s, sa), w), 255), a = min(da + Sa, 255), Sa = m(sa, w), the colours
// divided back by the integer rule. No colour passes its alpha (m(d, da) <= da, m(m(s, sa), w) <=
// Sa), and alpha 0 comes with colour 0 only; the truncated quotient of float(255c) by float(a) is
// the integer one (below 256 it lies within 2^-16 of the exact quotient, an integer or at least
// 1/255 from one). A lane of alpha 0 divides 0 by 0: the conversion of that NaN has low byte 0.
template <bool Weighted>
[[gnu::always_inline]] inline __m512i PlusAlphaSingles16(__m512i sp, __m512i dp, __m512i wv) {
    const __m512i k255 = _mm512_set1_epi16(255), splat = AlphaSplat();
    const __m512i da = _mm512_shuffle_epi8(dp, splat);
    const __m512i sa = _mm512_shuffle_epi8(sp, splat);
    __m512i Sca = Products(sp, sa), Sa = sa;
    if constexpr (Weighted) {
        Sca = Products(Sca, wv);
        Sa = M8(sa, wv);
    }
    const __m512i c = _mm512_adds_epu8(Products(dp, da), Sca);
    const __m512i a = _mm512_min_epi16(_mm512_add_epi16(da, Sa), k255);
    const __m512 den = _mm512_cvtepi32_ps(_mm512_srli_epi32(a, 16));
    auto q = [&](int k) {
        const __m512 num = _mm512_cvtepi32_ps(
            _mm512_mullo_epi16(_mm512_shuffle_epi8(c, ByteControl(k)), _mm512_set1_epi32(255)));
        return _mm512_cvttps_epi32(_mm512_div_ps(num, den));
    };
    return Merge(q(0), q(1), q(2), a);
}

// Source over: with ig = 255 - g, 256 c + k = m(d, da) ig + s g + 255 per 16-bit half (k < 256),
// on the blue-red and green-alpha pairs.
template <bool Weighted, bool CheckOpaque>
[[gnu::always_inline]] inline void SrcOverAlpha16(const uint8_t* s, uint8_t* d, __m512i wv) {
    const __m512i sp = _mm512_loadu_si512(s), dp = _mm512_loadu_si512(d);
    if (CheckOpaque && !Weighted && SourceOpaque(sp)) {
        _mm512_storeu_si512(d, sp);
        return;
    }
    const __m512i k255 = _mm512_set1_epi16(255), splat = AlphaSplat();
    const __m512i da = _mm512_shuffle_epi8(dp, splat);
    __m512i g = _mm512_shuffle_epi8(sp, splat);
    if constexpr (Weighted)
        g = M8(g, wv);
    const __m512i ig = _mm512_sub_epi16(k255, g);
    auto mix = [&](__m512i s16, __m512i d16) {
        const __m512i sum =
            _mm512_add_epi16(_mm512_mullo_epi16(M8(d16, da), ig), _mm512_mullo_epi16(s16, g));
        return _mm512_add_epi16(sum, k255);
    };
    const __m512i cBR = mix(_mm512_and_si512(sp, k255), _mm512_and_si512(dp, k255));
    const __m512i cGA = mix(_mm512_srli_epi16(sp, 8), _mm512_srli_epi16(dp, 8));
    const __m512i a = _mm512_add_epi16(da, M8(g, _mm512_sub_epi16(k255, da)));
    if (All255(a)) {
        // c = the high byte of each half: blue and red from cBR, green from cGA.
        const __m512i c = _mm512_mask_blend_epi8(kByte1, _mm512_srli_epi16(cBR, 8), cGA);
        _mm512_storeu_si512(d, _mm512_mask_blend_epi8(kAlphaBytes, c, _mm512_set1_epi8(-1)));
        return;
    }
    StoreDivided(d, _mm512_shuffle_epi8(cBR, ByteControl(1)),
                 _mm512_shuffle_epi8(cGA, ByteControl(1)), _mm512_shuffle_epi8(cBR, ByteControl(3)),
                 a);
}

template <bool Weighted, bool CheckOpaque>
void SrcOverAlphaRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w) {
    const __m512i wv = _mm512_set1_epi16(int16_t(w & 255));
    for (uint32_t i = 0; i < groups; ++i)
        SrcOverAlpha16<Weighted, CheckOpaque>(s + 64 * size_t(i), d + 64 * size_t(i), wv);
}

template <bool Weighted, bool CheckOpaque>
void PlusAlphaRun(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w) {
    const __m512i wv = _mm512_set1_epi16(int16_t(w & 255));
    // Both rows are asked for 4 KiB (64 groups) ahead of their loads: the processor's own
    // fetching ahead stops at the end of a 4 KiB page, and on a frame just copied out to memory
    // the loads otherwise wait on it. Measured on 1080p rows: 4 KiB 20 % faster than 256 bytes
    // on such a frame and as fast on a frame in the caches; 8 KiB no faster.
    auto prefetch = [&](size_t o) {
        _mm_prefetch(reinterpret_cast<const char*>(s + o + 4096), _MM_HINT_T0);
        _mm_prefetch(reinterpret_cast<const char*>(d + o + 4096), _MM_HINT_T0);
    };
    if (!Weighted && CheckOpaque) {
        for (uint32_t i = 0; i < groups; ++i) {
            const size_t o = 64 * size_t(i);
            prefetch(o);
            _mm512_storeu_si512(d + o,
                                PlusAlpha16<Weighted, CheckOpaque>(_mm512_loadu_si512(s + o),
                                                                   _mm512_loadu_si512(d + o), wv));
        }
        return;
    }
    auto load = [&](uint32_t i) {
        const size_t o = 64 * size_t(i);
        prefetch(o);
        return PlusLoad<Weighted, CheckOpaque>(_mm512_loadu_si512(s + o), _mm512_loadu_si512(d + o),
                                               wv);
    };
    RunInTwoSteps(
        groups, load, [](const PlusLoaded& g) { return PlusFinish(PlusSum(g)); },
        [&](uint32_t i, __m512i v) { _mm512_storeu_si512(d + 64 * size_t(i), v); });
}

// Plus's first and last pixel of a row on a target with alpha, in lanes 0 and 1: the stored colour
// and alpha take c = min(d + m(m(s, sa), w), 255), a = min(da + Sa, 255), Sa = m(sa, w), each pixel
// with its own weight (a pixel whose Sa is 0 is left as it is: its m(m(s, sa), w) is 0 too).
void PlusAlphaEdges(const uint8_t* sFirst, uint8_t* dFirst, const uint8_t* sLast, uint8_t* dLast,
                    uint32_t wFirst, uint32_t wLast) {
    auto pair = [](const uint8_t* a, const uint8_t* b) {
        int32_t x, y;
        std::memcpy(&x, a, 4);
        std::memcpy(&y, b, 4);
        return _mm512_zextsi128_si512(_mm_setr_epi32(x, y, 0, 0));
    };
    const __m512i sp = pair(sFirst, sLast), dp = pair(dFirst, dLast);
    const __m512i wv = _mm512_zextsi128_si512(_mm_setr_epi32(
        int32_t((wFirst & 255) * 0x10001u), int32_t((wLast & 255) * 0x10001u), 0, 0));
    const __m512i sa = _mm512_shuffle_epi8(sp, AlphaSplat());
    const __m512i Sca = Products(Products(sp, sa), wv), Sa = M8(sa, wv);
    // The sums' alpha byte takes Sa.
    const __m512i add = _mm512_mask_shuffle_epi8(Sca, kAlphaBytes, Sa, FromByte(0));
    const __m128i out = _mm512_castsi512_si128(_mm512_adds_epu8(dp, add));
    const int32_t first = _mm_cvtsi128_si32(out), last = _mm_extract_epi32(out, 1);
    std::memcpy(dFirst, &first, 4);
    std::memcpy(dLast, &last, 4);
}

// The pixels between a row's first and last: blocks as in PlusAlphaRun, the last group of blocks
// (fewer than sixteen pixels) under a mask, then the tail pixels one at a time (a mask too).
template <bool Weighted, bool CheckOpaque>
void PlusAlphaBody(const uint8_t* s, uint8_t* d, uint32_t blockPixels, uint32_t tailPixels,
                   uint32_t w) {
    const __m512i wv = _mm512_set1_epi16(int16_t(w & 255));
    PlusAlphaRun<Weighted, CheckOpaque>(s, d, blockPixels / 16, w);
    const size_t done = 4 * size_t(blockPixels & ~15u);
    s += done;
    d += done;
    if (const uint32_t rest = blockPixels & 15) {
        const __mmask16 k = __mmask16((1u << rest) - 1);
        const __m512i sp = _mm512_maskz_loadu_epi32(k, s), dp = _mm512_maskz_loadu_epi32(k, d);
        _mm512_mask_storeu_epi32(d, k, PlusAlpha16<Weighted, CheckOpaque>(sp, dp, wv));
        s += 4 * size_t(rest);
        d += 4 * size_t(rest);
    }
    if (tailPixels) {
        const __mmask16 k = __mmask16((1u << tailPixels) - 1);
        const __m512i sp = _mm512_maskz_loadu_epi32(k, s), dp = _mm512_maskz_loadu_epi32(k, d);
        _mm512_mask_storeu_epi32(d, k, PlusAlphaSingles16<Weighted>(sp, dp, wv));
    }
}

} // namespace

bool Avx512Available() {
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
    return available;
}

void PlusAlphaTargetRun16(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w, bool weighted,
                          bool opaqueSource) {
    if (weighted)
        opaqueSource ? PlusAlphaRun<true, true>(s, d, groups, w)
                     : PlusAlphaRun<true, false>(s, d, groups, w);
    else if (opaqueSource)
        PlusAlphaRun<false, true>(s, d, groups, w);
    else
        PlusAlphaRun<false, false>(s, d, groups, w);
}

void PlusAlphaTargetEdges16(const uint8_t* sFirst, uint8_t* dFirst, const uint8_t* sLast,
                            uint8_t* dLast, uint32_t wFirst, uint32_t wLast) {
    PlusAlphaEdges(sFirst, dFirst, sLast, dLast, wFirst, wLast);
}

void PlusAlphaTargetBody16(const uint8_t* s, uint8_t* d, uint32_t blockPixels, uint32_t tailPixels,
                           uint32_t w, bool weighted, bool opaqueSource) {
    if (weighted)
        opaqueSource ? PlusAlphaBody<true, true>(s, d, blockPixels, tailPixels, w)
                     : PlusAlphaBody<true, false>(s, d, blockPixels, tailPixels, w);
    else if (opaqueSource)
        PlusAlphaBody<false, true>(s, d, blockPixels, tailPixels, w);
    else
        PlusAlphaBody<false, false>(s, d, blockPixels, tailPixels, w);
}

void SrcOverAlphaTargetRun16(const uint8_t* s, uint8_t* d, uint32_t groups, uint32_t w,
                             bool weighted, bool opaqueSource) {
    if (weighted)
        SrcOverAlphaRun<true, false>(s, d, groups, w);
    else if (opaqueSource)
        SrcOverAlphaRun<false, true>(s, d, groups, w);
    else
        SrcOverAlphaRun<false, false>(s, d, groups, w);
}

} // namespace qc::pixel::layer::avx512
