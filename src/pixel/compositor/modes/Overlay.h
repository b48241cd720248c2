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

    // Block channel of four pixels (one pixel per lane).
    template <bool Opaque>
    static __m128i BlockLanes(__m128i sc, __m128i a, __m128i D, __m128i da) {
        using namespace cls::lanes;
        const __m128i S3 = Mul(sc, a), Sa3 = Mul(a, Set(255));
        const __m128i common = _mm_add_epi32(Mul(S3, _mm_sub_epi32(Set(255), da)),
                                             Mul(D, _mm_sub_epi32(Set(65025), Sa3)));
        const __m128i first = _mm_add_epi32(common, _mm_slli_epi32(Mul(S3, D), 1));
        const __m128i second =
            _mm_add_epi32(common, _mm_sub_epi32(Mul(Sa3, da), _mm_slli_epi32(Mul(_mm_sub_epi32(da, D),
                                                                                  _mm_sub_epi32(Sa3, S3)),
                                                                              1)));
        const __m128i takeSecond = HardLight ? _mm_cmpgt_epi32(sc, Set(127))
                                             : _mm_cmpgt_epi32(_mm_slli_epi32(D, 1), da);
        return Q(Select(takeSecond, second, first));
    }
    // Blocks of the second operator of variant 7, in 16-bit terms: with M = 2 m(sc, dc),
    // 2 (sc + dc) - M - 255 where the branch test (dc >= 128 for overlay, sc >= 128 for hard
    // light) holds, else M.
    static __m128i Inner7Lanes(__m128i sc, __m128i dc) {
        using namespace cls::lanes;
        const __m128i m2 = _mm_slli_epi32(M8(sc, dc), 1);
        const __m128i hi = _mm_sub_epi32(_mm_sub_epi32(_mm_slli_epi32(_mm_add_epi32(sc, dc), 1), m2),
                                         Set(255));
        return Select(_mm_cmpgt_epi32(HardLight ? sc : dc, Set(127)), hi, m2);
    }

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t Du, uint32_t Yu) {
        const int32_t D = int32_t(Du), Y = int32_t(Yu), Sa = int32_t(s.Sa),
                      Sca = int32_t(s.Sca[i]);
        const bool first = HardLight ? 2 * Sca < Sa : 2 * D < Y;
        const int32_t common = Sca * (255 - Y) + D * (255 - Sa);
        if (first)
            return (2 * Sca * D + common) >> 8;
        return (Sa * Y - 2 * (Y - D) * (Sa - Sca) + common + 255) >> 8;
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
