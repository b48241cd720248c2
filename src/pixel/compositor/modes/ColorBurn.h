#pragma once
// Colour burn (code 20). Per pixel, for a target value X and alpha Y > 0 with K = m(Sa, Y):
//   Sca = 0:  ((X (255 - Sa) + 255) >> 8) + (K where X = Y)
//   else:     m = 255 where X > Y, else min(255, floor(255 Sa (Y - X) / (Y Sca)));
//             (X (255 - Sa) + (255 - m) K + Sca (255 - Y) + 255) >> 8
// and the weighted source itself (Sca) where Y = 0. X > Y happens only at row edges, where the
// stored straight channel stands for X. Blocks round the ratio of the straight colours:
//   block         q(a sc (255 - da) + 255 Dca (255 - a) + a da V), V = 255 where Dca = da, 0 where
//                 sc = 0, else 255 - min(255, rnd(65025 (da - Dca) / (sc da)))
//   opaque block  q(255 dc (255 - a) + 255 a V), V from 255 - dc and sc (da not read)
//   second 7      blocks V of the opaque block with alpha 255; the tail the same with the
//                 truncated quotient, its alpha byte kept
// No second operator in variant 6. A block pixel whose a is 0 keeps its value.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::colorburn {

inline uint32_t Limit(uint32_t v) {
    return v > 255 ? 255 : v;
}
// 255 - the burn ratio of an opaque channel dc under sc, truncated (the tail of the second
// operator of variant 7).
inline uint32_t OpaqueV(uint32_t sc, uint32_t dc) {
    if (dc == 255)
        return 255;
    if (sc == 0)
        return 0;
    const uint32_t num = 255 * (255 - dc);
    return 255 - Limit(num / sc);
}

struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = true;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kOverAlpha = false;

    template <bool Opaque>
    static __m128i BlockLanes(__m128i sc, __m128i a, __m128i D, __m128i da) {
        using namespace cls::lanes;
        const __m128i aInv = _mm_sub_epi32(Set(255), a);
        if constexpr (Opaque) {
            const __m128i V = Inner7Lanes(sc, D);
            return Q(_mm_add_epi32(Times255(Product8(D, aInv)), Times255(Product8(a, V))));
        } else {
            const __m128i ratio =
                RoundDiv255(Times65025(_mm_sub_epi32(da, D)), Product8(sc, da));
            __m128i V = _mm_sub_epi32(Set(255), ratio);
            V = _mm_andnot_si128(Eq(sc, 0), V);
            V = Select(_mm_cmpeq_epi32(D, da), Set(255), V);
            return Q(_mm_add_epi32(_mm_add_epi32(Mul(Product8(a, sc), _mm_sub_epi32(Set(255), da)),
                                                 Times255(Product8(D, aInv))),
                                   Mul(Product8(a, da), V)));
        }
    }
    // 255 where dc = 255, 0 where sc = 0, else 255 - min(255, rnd(255 (255 - dc) / sc)).
    // Opaque blocks of two pixels in 16-bit lanes: V as Inner7Lanes, then dc (255 - a) + a V
    // stays below 65536 as V and dc are bytes.
    static __m128i OpaquePacked16(__m128i sc, __m128i a, __m128i dc) {
        using namespace cls::lanes;
        const __m128i z = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
        const __m128i q = RoundDiv16(_mm_mullo_epi16(_mm_sub_epi16(k255, dc), k255),
                                     _mm_max_epi16(sc, _mm_set1_epi16(1)));
        __m128i V = _mm_andnot_si128(_mm_cmpeq_epi16(sc, z), _mm_sub_epi16(k255, _mm_min_epi16(q, k255)));
        const __m128i full = _mm_cmpeq_epi16(dc, k255);
        V = _mm_or_si128(_mm_andnot_si128(full, V), _mm_and_si128(full, k255));
        const __m128i Y = _mm_add_epi16(_mm_mullo_epi16(dc, _mm_sub_epi16(k255, a)), _mm_mullo_epi16(a, V));
        return _mm_packs_epi32(Q(Times255(_mm_unpacklo_epi16(Y, z))), Q(Times255(_mm_unpackhi_epi16(Y, z))));
    }
    // The same for the second operator of variant 7, eight channels a division pair (a divisor
    // of 0 taken as 1, its value replaced by 0).
    static constexpr bool kInner7Packed = true;
    static __m128i Inner7Packed(__m128i S, __m128i D) {
        using namespace cls::lanes;
        const __m128i q = RoundDivPixels(S, D, [](__m128i sc, __m128i dc, __m128i& num, __m128i& den) {
            num = _mm_mullo_epi16(_mm_sub_epi16(_mm_set1_epi16(255), dc), _mm_set1_epi16(255));
            den = _mm_max_epi16(sc, _mm_set1_epi16(1));
        });
        const __m128i V = _mm_andnot_si128(_mm_cmpeq_epi8(S, _mm_setzero_si128()),
                                           _mm_xor_si128(q, _mm_set1_epi8(-1)));
        return _mm_or_si128(_mm_or_si128(V, _mm_cmpeq_epi8(D, _mm_set1_epi8(-1))), Set(int32_t(0xFF000000u)));
    }
    static __m128i Inner7Lanes(__m128i sc, __m128i dc) {
        using namespace cls::lanes;
        __m128i V = _mm_sub_epi32(Set(255), RoundDiv255(Times255(_mm_sub_epi32(Set(255), dc)), sc));
        V = _mm_andnot_si128(Eq(sc, 0), V);
        return Select(Eq(dc, 255), Set(255), V);
    }

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t X, uint32_t Y) {
        const uint32_t Sa = s.Sa, Sca = s.Sca[i];
        if (Y == 0)
            return int32_t(Sca);
        const uint32_t K = cls::M(Sa, Y);
        if (Sca == 0)
            return int32_t(((X * (255 - Sa) + 255) >> 8) + (X == Y ? K : 0));
        // Only the stored straight channel of a row edge may lie above the alpha; the ratio is
        // then taken as 255 and never formed from a negative numerator.
        const uint32_t m = X > Y ? 255 : Limit(255 * Sa * (Y - X) / (Y * Sca));
        return int32_t((X * (255 - Sa) + (255 - m) * K + Sca * (255 - Y) + 255) >> 8);
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(OpaqueV(s[i], d[i]));
    }
};

using Ops = cls::Operators<Rule, false>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::colorburn
