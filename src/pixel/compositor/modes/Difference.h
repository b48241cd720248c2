#pragma once
// Difference (code 23): Sca + Dca - 2 min(Sca Da, Dca Sa), alpha Sa + Da - Sa Da.
//   per pixel     Sca + D - ((2 min(Sca Y, D Sa) + 255) >> 8)
//   block         (255 Dca + a (sc - 2 min(Dca, m(sc, da))) + 255) >> 8      (signed shift)
//   opaque block  dc + ((a (sc - 2 min(sc, dc)) + 255) >> 8)
//   second 7      |dc - sc| between the edges, alpha 255
// Blocks compose whatever the source alpha.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::difference {

struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = false;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kOverAlpha = false;
    static constexpr bool kSpreadWeightedAlpha = true;
    static constexpr bool kPlainBlocksWhole = true;

    template <bool Opaque> static __m128i BlockLanes(__m128i sc, __m128i a, __m128i D, __m128i da) {
        using namespace cls::lanes;
        if constexpr (Opaque) {
            const __m128i t = _mm_sub_epi32(sc, _mm_slli_epi32(Min(sc, D), 1));
            return _mm_add_epi32(D, Shr8(_mm_add_epi32(MulSmall(a, t), Set(255))));
        } else {
            const __m128i t = _mm_sub_epi32(sc, _mm_slli_epi32(Min(D, M8(sc, da)), 1));
            return Shr8(
                _mm_add_epi32(_mm_add_epi32(MulSmall(D, Set(255)), MulSmall(a, t)), Set(255)));
        }
    }
    // Opaque blocks of two pixels in 16-bit lanes. With t = sc - 2 min(sc, dc),
    // (a t + 255) >> 8 is -floor(-a t / 256), the signed high half of (128 a)(-2 t)
    // (|128 a| <= 32640, |2 t| <= 510: no lane overflows).
    static __m128i OpaquePacked16(__m128i sc, __m128i a, __m128i dc) {
        const __m128i u =
            _mm_sub_epi16(_mm_slli_epi16(_mm_min_epi16(sc, dc), 2), _mm_add_epi16(sc, sc));
        return _mm_sub_epi16(dc, _mm_mulhi_epi16(_mm_slli_epi16(a, 7), u));
    }
    // Blocks of targets with alpha in 16-bit lanes: with t = sc - 2 min(D, m(sc, da)) and
    // p = a |t|, (255 D + a t + 255) >> 8 is D + ((p + 255 - D) >> 8) for t >= 0 and
    // D - ((p + D) >> 8) for t < 0 (both sums at most 65280).
    [[gnu::always_inline]] static __m128i AlphaPacked16(__m128i sc, __m128i a, __m128i D,
                                                        __m128i da) {
        const __m128i t =
            _mm_sub_epi16(sc, _mm_slli_epi16(_mm_min_epi16(D, cls::lanes::M16(sc, da)), 1));
        const __m128i neg = _mm_cmpgt_epi16(_mm_setzero_si128(), t);
        const __m128i p = _mm_mullo_epi16(a, _mm_sub_epi16(_mm_xor_si128(t, neg), neg));
        const __m128i y = _mm_srli_epi16(
            _mm_add_epi16(p, _mm_xor_si128(D, _mm_andnot_si128(neg, _mm_set1_epi16(255)))), 8);
        return _mm_add_epi16(D, _mm_sub_epi16(_mm_xor_si128(y, neg), neg));
    }
    static constexpr bool kInner7Packed = true;
    static __m128i Inner7Packed(__m128i S, __m128i D) {
        const __m128i diff = _mm_or_si128(_mm_subs_epu8(D, S), _mm_subs_epu8(S, D));
        return _mm_or_si128(diff, cls::lanes::Set(int32_t(0xFF000000u)));
    }

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t D, uint32_t Y) {
        const uint32_t Sca = s.Sca[i];
        const uint32_t lo = Sca * Y < D * s.Sa ? Sca * Y : D * s.Sa;
        return int32_t(Sca + D) - int32_t((2 * lo + 255) >> 8);
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(d[i] > s[i] ? d[i] - s[i] : s[i] - d[i]);
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::difference
