#pragma once
// Divide (code 32): the target channel divided by the source, 256 D / (S + 1), limited to 255;
// alpha A3 = Sa + m(da, 255 - Sa) in every class of targets with alpha. No class tests the
// source alpha.
//   per pixel   min(255, floor(256 X / (Sca + 1)))
//   blocks      min(255, nearest-even of float(65280 X) / float(sc a + 255))
//   second 7    blocks min(255, nearest-even of float(256 dc) / float(sc + 1)); tail per pixel
//               with sc; alpha 255

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::divide {

inline int32_t Quotient(uint32_t X, uint32_t S) {
    const uint32_t q = 256 * X / (S + 1);
    return int32_t(q > 255 ? 255 : q);
}

struct Rule {
    static constexpr bool kPixelSkips = false;
    static constexpr bool kBlockKeeps = false;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kOverAlpha = true;
    // Opaque blocks of two pixels in 16-bit lanes: the divisor sc a + 255 fits 16 bits, the
    // dividend 65280 dc is formed in 32-bit lanes.
    static __m128i OpaquePacked16(__m128i sc, __m128i a, __m128i dc) {
        using namespace cls::lanes;
        const __m128i z = _mm_setzero_si128();
        const __m128i den = _mm_add_epi16(_mm_mullo_epi16(sc, a), _mm_set1_epi16(255));
        auto half = [](__m128i d32, __m128i e32) {
            return _mm_cvtps_epi32(_mm_div_ps(F(Times65280(d32)), F(e32)));
        };
        return _mm_packs_epi32(half(_mm_unpacklo_epi16(dc, z), _mm_unpacklo_epi16(den, z)),
                               half(_mm_unpackhi_epi16(dc, z), _mm_unpackhi_epi16(den, z)));
    }
    // Second operator of variant 7, blocks: min(255, rnd(256 dc / (sc + 1))), eight channels a
    // division pair.
    static constexpr bool kInner7Packed = true;
    static __m128i Inner7Packed(__m128i S, __m128i D) {
        using namespace cls::lanes;
        const __m128i q = RoundDivPixels(S, D, [](__m128i sc, __m128i dc, __m128i& num, __m128i& den) {
            num = _mm_slli_epi16(dc, 8);
            den = _mm_add_epi16(sc, _mm_set1_epi16(1));
        });
        return _mm_or_si128(q, Set(int32_t(0xFF000000u)));
    }

    template <bool Opaque>
    static __m128i BlockLanes(__m128i sc, __m128i a, __m128i D, __m128i) {
        using namespace cls::lanes;
        return RoundDiv255(Times65280(D), _mm_add_epi32(Product8(sc, a), Set(255)));
    }
    static __m128i Inner7Lanes(__m128i sc, __m128i dc) {
        using namespace cls::lanes;
        return RoundDiv255(_mm_slli_epi32(dc, 8), _mm_add_epi32(sc, Set(1)));
    }

    static uint32_t PixelAlpha(uint32_t da, uint32_t Sa) { return Sa + cls::M(da, 255 - Sa); }
    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t D, uint32_t) {
        return Quotient(D, s.Sca[i]);
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(Quotient(d[i], s[i]));
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule, false>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::divide
