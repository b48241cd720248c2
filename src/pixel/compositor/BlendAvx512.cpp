// Compiled with -mavx512f -mavx512bw. Each 32-bit lane holds one pixel; the products are formed on
// its blue-red and green-alpha pairs of 16-bit halves, the divide back on its three colour bytes.
// Where the sixteen alphas of a source-over group are all 255, the division would give the colours
// themselves and is left out. Plus divides every group: the same test and early store there
// measured 20 % slower on random alphas and no faster at alpha 255.

#include "pixel/compositor/BlendAvx512.h"

#include <immintrin.h>

// GCC 12's AVX-512 intrinsics pass _mm512_undefined_* values (self-initialised on purpose) to the
// builtins, which -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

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

// Whether every source alpha byte of the group is 255.
inline bool SourceOpaque(__m512i sp) {
    return _mm512_cmpneq_epi32_mask(_mm512_or_si512(sp, _mm512_set1_epi32(0x00FFFFFF)),
                                    _mm512_set1_epi32(-1)) == 0;
}

// Stores the colours divided back: cB, cG, cR each colour in the low byte of its lane (the other
// bytes zero), a the alpha in both 16-bit halves of each lane (at most 255, each colour at most
// it). The lane a + 65536 a is the exact float 65537 a, and 255 * 65537 over it rounds as
// 255 / float(a) does.
[[gnu::always_inline]] inline void StoreDivided(uint8_t* d, __m512i cB, __m512i cG, __m512i cR,
                                                __m512i a) {
    const __m512 r = _mm512_div_ps(_mm512_set1_ps(255.0f * 65537.0f), _mm512_cvtepi32_ps(a));
    const __m512i qB = Quotient(cB, r), qG = Quotient(cG, r), qR = Quotient(cR, r);
    // The quotients' low bytes to bytes 0, 1, 2, the upper half's a to byte 3.
    const __m512i fromLow = FromByte(0);
    __m512i out = _mm512_mask_shuffle_epi8(qB, kByte1, qG, fromLow);
    out = _mm512_mask_shuffle_epi8(out, kByte2, qR, fromLow);
    _mm512_storeu_si512(d, _mm512_mask_shuffle_epi8(out, kAlphaBytes, a, FromByte(2)));
}

// With CheckOpaque (no weight read, the variant's source opaque), a group of opaque source pixels
// has Sa = 255, so m(s, Sa) = s and every alpha 255.
template <bool Weighted, bool CheckOpaque>
[[gnu::always_inline]] inline void PlusAlpha16(const uint8_t* s, uint8_t* d, __m512i wv) {
    const __m512i sp = _mm512_loadu_si512(s), dp = _mm512_loadu_si512(d);
    const __m512i k255 = _mm512_set1_epi16(255), splat = AlphaSplat();
    const __m512i da = _mm512_shuffle_epi8(dp, splat);
    if (CheckOpaque && !Weighted && SourceOpaque(sp)) {
        const __m512i c = _mm512_adds_epu8(Products(dp, da), sp);
        _mm512_storeu_si512(d, _mm512_mask_blend_epi8(kAlphaBytes, c, _mm512_set1_epi8(-1)));
        return;
    }
    __m512i Sa = _mm512_shuffle_epi8(sp, splat);
    if constexpr (Weighted)
        Sa = M8(Sa, wv);
    const __m512i c = _mm512_adds_epu8(Products(dp, da), Products(sp, Sa));
    // min(da + Sa, 255) in both halves of each lane.
    const __m512i a = _mm512_min_epi16(_mm512_add_epi16(da, Sa), k255);
    StoreDivided(d, _mm512_shuffle_epi8(c, ByteControl(0)), _mm512_shuffle_epi8(c, ByteControl(1)),
                 _mm512_shuffle_epi8(c, ByteControl(2)), a);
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
    for (uint32_t i = 0; i < groups; ++i)
        PlusAlpha16<Weighted, CheckOpaque>(s + 64 * size_t(i), d + 64 * size_t(i), wv);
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
        PlusAlphaRun<true, false>(s, d, groups, w);
    else if (opaqueSource)
        PlusAlphaRun<false, true>(s, d, groups, w);
    else
        PlusAlphaRun<false, false>(s, d, groups, w);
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
