#pragma once
// Soft light (code 22), the one mode computed in floating point, with two definitions:
//   edge, one-by-one and opaque pixels: double precision on fractions of 1,
//     e = dC / dA, t = 2 sC - sA;
//     sA > 2 sC:       g = ((1 - e) t + sA) dC
//     dA >= 8 dC:      g = ((3 - 8 dC / dA)((1 - e) t) + sA) dC
//     otherwise:       g = (sqrt(e) dA - dC) t + dC sA
//     x = (g + (1 - dA) sC) + (1 - sA) dC, byte = trunc(x 255 + 0.5)
//   blocks: single precision factor in an integer frame, x = D / (da or 255);
//     2 sc > 255:  k = (2 sc - 255) a da, K = sqrt(x) - x where 4 D > da, else ((x x 16 - x 12) +
//     3) x otherwise:   k = -((255 - 2 sc) a D), K = 1 - x X = nearest(K k) + 65025 D (+ sc a (255
//     - da) on targets with alpha), channel q(X)
// sA, sC: weighted variants (sa w) / 65025 and (m(s, sa) w) / 65025; variant 3 w / 255 (also at
// 255) and (m(s, sa) w) / 65025; variants 4 to 7 sa / 255 and m(s, sa) / 255. The plain operators
// of targets with alpha weigh only the result alpha of their edge and one-by-one pixels
// (m(sa, w)). The second operator of variant 7 composes the pixels between as opaque.
//
// The pixel library is compiled with -ffp-contract=off: no product and sum here may fuse.

#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::softlight {

inline int32_t Soft(double sA, double sC, double dC, double dA) {
    const double e = dC / dA;
    const double t = (sC + sC) - sA;
    double g;
    if (sA > sC + sC)
        g = ((1.0 - e) * t + sA) * dC;
    else if (dA >= dC * 8.0)
        g = ((3.0 - (dC * 8.0) / dA) * ((1.0 - e) * t) + sA) * dC;
    else
        g = (std::sqrt(e) * dA - dC) * t + dC * sA;
    const double x = (g + (1.0 - dA) * sC) + (1.0 - sA) * dC;
    const double v = x * 255.0 + 0.5;
    return v <= 0.0 ? 0 : (v >= 255.0 ? 255 : int32_t(v));
}

// The block channel and the pixels between of the second operator of variant 7, four pixels at
// once (modes/ChannelLanes.h), with the bytes of the one-pixel forms above.
namespace lanes {

using namespace cls::lanes;

template <bool Opaque> inline __m128i BlockChannel(__m128i sc, __m128i a, __m128i D, __m128i da) {
    const __m128 x = _mm_div_ps(F(D), F(NonZeroOr255(da)));
    const __m128i high = _mm_cmpgt_epi32(sc, Set(127)); // 2 sc > 255
    const __m128i sc2 = _mm_add_epi32(sc, sc);
    const __m128 fa = F(a);
    const __m128 kHigh = _mm_mul_ps(_mm_mul_ps(F(_mm_sub_epi32(sc2, Set(255))), fa), F(da));
    const __m128 kLow = _mm_sub_ps(
        _mm_setzero_ps(), _mm_mul_ps(_mm_mul_ps(F(_mm_sub_epi32(Set(255), sc2)), fa), F(D)));
    const __m128i root = _mm_cmpgt_epi32(_mm_slli_epi32(D, 2), da); // 4 D > da
    const __m128 kSqrt = _mm_sub_ps(_mm_sqrt_ps(x), x);
    const __m128 poly =
        _mm_mul_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(x, x), _mm_set1_ps(16.0f)),
                                         _mm_mul_ps(x, _mm_set1_ps(12.0f))),
                              _mm_set1_ps(3.0f)),
                   x);
    const __m128 K = SelectPs(high, SelectPs(root, kSqrt, poly), _mm_sub_ps(_mm_set1_ps(1.0f), x));
    const __m128 k = SelectPs(high, kHigh, kLow);
    __m128i X = _mm_add_epi32(_mm_cvtps_epi32(_mm_mul_ps(K, k)), Times65025(D));
    if constexpr (!Opaque)
        X = _mm_add_epi32(X, Mul(Product8(sc, a), _mm_sub_epi32(Set(255), da)));
    return Q(X);
}

inline __m128i Inner7(__m128i sc, __m128i dc) {
    const __m128 h = F(_mm_sub_epi32(_mm_add_epi32(sc, sc), Set(255)));
    const __m128 l = _mm_div_ps(F(dc), _mm_set1_ps(255.0f));
    const __m128i up = _mm_castps_si128(_mm_cmpgt_ps(h, _mm_setzero_ps()));
    const __m128i root = _mm_castps_si128(_mm_cmpgt_ps(l, _mm_set1_ps(0.25f)));
    const __m128 lh = _mm_mul_ps(l, h);
    const __m128 dSqrt = _mm_mul_ps(_mm_sub_ps(_mm_sqrt_ps(l), l), h);
    const __m128 dPoly =
        _mm_mul_ps(_mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(l, l), _mm_set1_ps(16.0f)),
                                         _mm_mul_ps(_mm_set1_ps(12.0f), l)),
                              _mm_set1_ps(3.0f)),
                   lh);
    const __m128 dLow = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), l), lh);
    const __m128 delta = SelectPs(up, SelectPs(root, dSqrt, dPoly), dLow);
    return _mm_add_epi32(dc, _mm_cvtps_epi32(delta));
}

} // namespace lanes

struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = true;
    static constexpr bool kPlainAlphaWeighted = true;
    static constexpr bool kV3AlphaIsWeight = true;
    static constexpr bool kOverAlpha = false;

    template <bool Opaque> static __m128i BlockLanes(__m128i sc, __m128i a, __m128i D, __m128i da) {
        return lanes::BlockChannel<Opaque>(sc, a, D, da);
    }
    static __m128i Inner7Lanes(__m128i sc, __m128i dc) { return lanes::Inner7(sc, dc); }

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t D, uint32_t Y) {
        double sA, sC;
        switch (s.kind) {
        case cls::Weigh::Plain:
            sA = double(s.sa) / 255.0;
            sC = double(s.pc[i]) / 255.0;
            break;
        case cls::Weigh::Weighted:
            sA = double(s.sa * s.w) / 65025.0;
            sC = double(s.pc[i] * s.w) / 65025.0;
            break;
        default:
            sA = double(s.w) / 255.0;
            sC = double(s.pc[i] * s.w) / 65025.0;
            break;
        }
        const double dA = Y == 255 ? 1.0 : double(Y ? Y : 1u) / 255.0;
        return Soft(sA, sC, double(D) / 255.0, dA);
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(Soft(1.0, double(s[i]) / 255.0, double(d[i]) / 255.0, 1.0));
        d[3] = 255;
    }
};

using Ops = cls::Operators<Rule, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::softlight
