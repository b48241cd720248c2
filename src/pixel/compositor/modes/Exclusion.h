#pragma once
// Exclusion (code 24): Sca + Dca - 2 Sca Dca, alpha Sa + Da - Sa Da.
//   per pixel     ((255 - 2 Sca) D + 255 Sca + 255) >> 8
//   blocks        D + q(sc a (255 - 2 D))      (q signed), on m(d, da) or the stored d
//   second 7      blocks dc + sc - 2 m(dc, sc); tail ((255 - 2 sc) dc + 255 sc + 255) >> 8
// Blocks compose whatever the source alpha.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::exclusion {

inline int32_t Mix(int32_t S, int32_t D) {
    return ((255 - 2 * S) * D + 255 * S + 255) >> 8;
}

struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = false;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kOverAlpha = false;
    static constexpr bool kSpreadWeightedAlpha = true;

    template <bool Opaque> static __m128i BlockLanes(__m128i sc, __m128i a, __m128i D, __m128i) {
        using namespace cls::lanes;
        return _mm_add_epi32(
            D, Q(Mul(Product8(sc, a), _mm_sub_epi32(Set(255), _mm_slli_epi32(D, 1)))));
    }
    // Blocks of two pixels in 16-bit lanes. q(x) = floor(129 x / 2^23) for |x| < 2^24; with
    // P = sc a and m = 129 (255 - 2 dc) = 32895 - 258 dc, read modulo 2^16 (m - 65536 where
    // dc >= 128), the unsigned high half of P m less P where dc >= 128 is floor(P m / 2^16) (at
    // least -32639), and q is its arithmetic shift by 7.
    template <bool Opaque>
    [[gnu::always_inline]] static __m128i Packed16(__m128i sc, __m128i a, __m128i dc) {
        const __m128i neg = _mm_cmpgt_epi16(dc, _mm_set1_epi16(127));
        const __m128i m = _mm_sub_epi16(_mm_set1_epi16(-32641),
                                        _mm_mullo_epi16(dc, cls::lanes::HiddenSet16(258)));
        const __m128i P = _mm_mullo_epi16(sc, a);
        const __m128i H = _mm_sub_epi16(_mm_mulhi_epu16(P, m), _mm_and_si128(P, neg));
        return _mm_add_epi16(dc, _mm_srai_epi16(H, 7));
    }
    [[gnu::always_inline]] static __m128i OpaquePacked16(__m128i sc, __m128i a, __m128i dc) {
        return Packed16<true>(sc, a, dc);
    }
    // Blocks of targets with alpha: the same form on D = m(d, da).
    [[gnu::always_inline]] static __m128i AlphaPacked16(__m128i sc, __m128i a, __m128i D, __m128i) {
        return Packed16<false>(sc, a, D);
    }
    static constexpr bool kInner7Packed = true;
    static __m128i Inner7Packed(__m128i S, __m128i D) {
        using namespace cls::lanes;
        __m128i s0, s1, d0, d1;
        Widen(S, s0, s1);
        Widen(D, d0, d1);
        auto mix = [](__m128i s16, __m128i d16) {
            return _mm_sub_epi16(_mm_add_epi16(s16, d16), _mm_slli_epi16(M16(d16, s16), 1));
        };
        return OpaqueNarrow(mix(s0, d0), mix(s1, d1));
    }

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t D, uint32_t) {
        return Mix(int32_t(s.Sca[i]), int32_t(D));
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = cls::Sat(Mix(s[i], d[i]));
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::exclusion
