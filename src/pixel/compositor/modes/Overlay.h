#pragma once
// Overlay (code 16), and the formulas it shares with hard light (code 21). Both compose
//   first branch   (2 Sca D + Sca (255 - Y) + D (255 - Sa)) >> 8
//   second branch  (Sa Y - 2 (Y - D)(Sa - Sca) + Sca (255 - Y) + D (255 - Sa) + 255) >> 8
// per pixel; overlay takes the first when 2 D < Y, hard light when 2 Sca < Sa. Blocks keep the
// source product exact (S3 = sc a, Sa3 = 255 a) and bring the sum back with q():
//   first   X = 2 S3 D + S3 (255 - da) + D (65025 - Sa3)
//   second  X = Sa3 da - 2 (da - D)(Sa3 - S3) + S3 (255 - da) + D (65025 - Sa3)
// overlay takes the second when 2 D > da, hard light when 2 sc > 255. Opaque blocks use the
// stored target alpha. Overlay blocks compose whatever the source alpha; hard light keeps blocks
// whose a is 0.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::overlay {

template <bool HardLight> struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = HardLight;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kOverAlpha = false;

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t Du, uint32_t Yu) {
        const int32_t D = int32_t(Du), Y = int32_t(Yu), Sa = int32_t(s.Sa),
                      Sca = int32_t(s.Sca[i]);
        const bool first = HardLight ? 2 * Sca < Sa : 2 * D < Y;
        const int32_t common = Sca * (255 - Y) + D * (255 - Sa);
        if (first)
            return (2 * Sca * D + common) >> 8;
        return (Sa * Y - 2 * (Y - D) * (Sa - Sca) + common + 255) >> 8;
    }
    // Block channel of four pixels (one pixel per lane).
    template <bool Opaque>
    static __m128i BlockLanes(__m128i sc, __m128i a, __m128i D, __m128i da) {
        using namespace cls::lanes;
        const __m128i S3 = Product8(sc, a), Sa3 = Times255(a);
        // D (65025 - Sa3) = 65025 D - 255 a D
        const __m128i common = _mm_add_epi32(Mul(S3, _mm_sub_epi32(Set(255), da)),
                                             _mm_sub_epi32(Times65025(D), Times255(Product8(a, D))));
        const __m128i first = _mm_add_epi32(common, _mm_slli_epi32(Mul(S3, D), 1));
        const __m128i second = _mm_add_epi32(
            common, _mm_sub_epi32(Times255(Product8(a, da)),
                                  _mm_slli_epi32(Mul(_mm_sub_epi32(da, D), _mm_sub_epi32(Sa3, S3)), 1)));
        const __m128i takeSecond = HardLight ? _mm_cmpgt_epi32(sc, Set(127))
                                             : _mm_cmpgt_epi32(_mm_slli_epi32(D, 1), da);
        return Q(Select(takeSecond, second, first));
    }
    // Opaque blocks whose stored alphas are 255, two pixels in 16-bit lanes (hard light's below).
    // With t = 2 sc - 255 both branches are X = 65025 D + E a t, E = D in the first, 255 - D in
    // the second; overlay's E stays below 128, so E a is a signed 16-bit value. The pairs (E a, D)
    // read as one 32-bit lane are E a + 65536 D; their multiply-add by (t - 1, -511) adds the
    // rest, E a (t - 1) - 511 D.
    [[gnu::always_inline]] static __m128i FullAlphaPacked16(__m128i sc, __m128i a, __m128i D) {
        if constexpr (HardLight)
            return HardFullAlphaPacked16(sc, a, D);
        const __m128i second = _mm_cmpgt_epi16(D, _mm_set1_epi16(127));
        const __m128i Ea = _mm_mullo_epi16(_mm_xor_si128(D, _mm_and_si128(second, _mm_set1_epi16(255))), a);
        const __m128i t1 = _mm_sub_epi16(_mm_add_epi16(sc, sc), _mm_set1_epi16(256)), c = _mm_set1_epi16(-511);
        auto q = [](__m128i pairs, __m128i factors) [[gnu::always_inline]] {
            const __m128i X = _mm_add_epi32(pairs, _mm_madd_epi16(pairs, factors));
            return _mm_srai_epi32(_mm_add_epi32(X, _mm_srai_epi32(X, 7)), 16);
        };
        return _mm_packs_epi32(q(_mm_unpacklo_epi16(Ea, D), _mm_unpacklo_epi16(t1, c)),
                               q(_mm_unpackhi_epi16(Ea, D), _mm_unpackhi_epi16(t1, c)));
    }
    // Hard light's: with K = 65025 - a |2 sc - 255| (0..65025) the first branch is X = D K, the
    // second 16581375 - (255 - D) K. For the product Z = 129 E K (E = D or 255 - D) formed from
    // the high half H and low half L of (129 E) K, q(X) = floor(129 X / 2^23) is H >> 7 in the
    // first branch and (32638 - H - (L > 33407)) >> 7 in the second (129 16581375 =
    // 32638 2^16 + 33407).
    [[gnu::always_inline]] static __m128i HardFullAlphaPacked16(__m128i sc, __m128i a, __m128i D) {
        const __m128i k255 = _mm_set1_epi16(255);
        const __m128i second = _mm_cmpgt_epi16(sc, _mm_set1_epi16(127));
        const __m128i E129 = _mm_mullo_epi16(_mm_xor_si128(D, _mm_and_si128(second, k255)), _mm_set1_epi16(129));
        const __m128i t = _mm_sub_epi16(_mm_add_epi16(sc, sc), k255);
        const __m128i absT = _mm_max_epi16(t, _mm_sub_epi16(_mm_setzero_si128(), t));
        const __m128i K = _mm_sub_epi16(_mm_set1_epi16(-511), _mm_mullo_epi16(a, absT)); // 65025 - a |t|
        const __m128i H = _mm_mulhi_epu16(E129, K), L = _mm_mullo_epi16(E129, K);
        const __m128i above = _mm_cmpgt_epi16(_mm_xor_si128(L, _mm_set1_epi16(-32768)), _mm_set1_epi16(33407 - 32768));
        const __m128i H2 = _mm_add_epi16(_mm_sub_epi16(_mm_set1_epi16(32638), H), above);
        return _mm_srli_epi16(_mm_xor_si128(H, _mm_and_si128(second, _mm_xor_si128(H, H2))), 7);
    }
    // Blocks of targets with alpha, two pixels in 16-bit lanes. With g = da - 2 D both branches
    // are X = 255 N + a J, N = D (255 - a), J = 255 sc - g m with m = sc in the first branch and
    // 255 - sc in the second (hard light's m is min(sc, 255 - sc)); for D up to da, J lies in
    // 0..65025 and so is formed modulo 2^16. q(X) = floor(129 X / 2^23) (129 X < 2^31) is the
    // high half of (129 a) J + 32895 N, each product taken whole from the high and low halves of
    // a 16-bit product, the low halves' carry added to the high ones.
    [[gnu::always_inline]] static __m128i AlphaPacked16(__m128i sc, __m128i a, __m128i D, __m128i da) {
        const __m128i k255 = _mm_set1_epi16(255), sign = _mm_set1_epi16(-32768);
        const __m128i g = _mm_sub_epi16(da, _mm_add_epi16(D, D));
        const __m128i m = HardLight ? _mm_min_epi16(sc, _mm_sub_epi16(k255, sc))
                                    : _mm_xor_si128(sc, _mm_and_si128(_mm_srai_epi16(g, 15), k255));
        const __m128i J = _mm_sub_epi16(_mm_sub_epi16(_mm_slli_epi16(sc, 8), sc), _mm_mullo_epi16(g, m));
        const __m128i N = _mm_mullo_epi16(D, _mm_sub_epi16(k255, a));
        const __m128i k32895 = cls::lanes::HiddenSet16(-32641);
        const __m128i a129 = _mm_mullo_epi16(a, cls::lanes::HiddenSet16(129));
        // The carry of the low halves: their sum below the first of them (unsigned, compared
        // with the sign bits flipped; the sum is formed on the flipped first).
        const __m128i lo1 = _mm_xor_si128(_mm_mullo_epi16(a129, J), sign);
        const __m128i carry = _mm_cmpgt_epi16(lo1, _mm_add_epi16(lo1, _mm_mullo_epi16(N, k32895)));
        const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(a129, J), _mm_mulhi_epu16(N, k32895));
        return _mm_srli_epi16(_mm_sub_epi16(hi, carry), 7);
    }
    // Blocks of the second operator of variant 7, in 16-bit lanes: with M = 2 m(sc, dc),
    // 2 (sc + dc) - M - 255 where the branch test (dc >= 128 for overlay, sc >= 128 for hard
    // light) holds, else M.
    static constexpr bool kInner7Packed = true;
    static __m128i Inner7Packed(__m128i S, __m128i D) {
        using namespace cls::lanes;
        __m128i s0, s1, d0, d1;
        Widen(S, s0, s1);
        Widen(D, d0, d1);
        auto mix = [](__m128i s16, __m128i d16) {
            const __m128i m2 = _mm_slli_epi16(M16(s16, d16), 1);
            const __m128i hi = _mm_sub_epi16(
                _mm_sub_epi16(_mm_slli_epi16(_mm_add_epi16(s16, d16), 1), m2), _mm_set1_epi16(255));
            const __m128i take = _mm_cmpgt_epi16(HardLight ? s16 : d16, _mm_set1_epi16(127));
            return _mm_or_si128(_mm_and_si128(take, hi), _mm_andnot_si128(take, m2));
        };
        return OpaqueNarrow(mix(s0, d0), mix(s1, d1));
    }
};

// Overlay's second operator of variant 7 (pixels between, alpha 255): blocks in 16-bit terms,
// the tail reads the source alpha.
struct Rule16 : Rule<false> {
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        const int32_t sa = s[3];
        for (int i = 0; i < 3; ++i) {
            const int32_t sc = s[i], dc = d[i];
            d[i] = cls::Sat(dc >= 128 ? ((sa - sc) * (2 * dc - 510) + 65280) >> 8
                                      : (dc * sc) >> 7);
        }
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule16, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::overlay
