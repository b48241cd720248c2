#pragma once
// Soft light (code 22), the one mode computed in floating point, with two definitions:
//   edge, one-by-one and opaque pixels: double precision on fractions of 1,
//     e = dC / dA, t = 2 sC - sA;
//     sA > 2 sC:       g = ((1 - e) t + sA) dC
//     dA >= 8 dC:      g = ((3 - 8 dC / dA)((1 - e) t) + sA) dC
//     otherwise:       g = (sqrt(e) dA - dC) t + dC sA
//     x = (g + (1 - dA) sC) + (1 - sA) dC, byte = trunc(x 255 + 0.5)
//   blocks: single precision factor in an integer frame, x = D / (da or 255);
//     2 sc > 255:  k = (2 sc - 255) a da, K = sqrt(x) - x where 4 D > da, else ((x x 16 - x 12) + 3) x
//     otherwise:   k = -((255 - 2 sc) a D), K = 1 - x
//     X = nearest(K k) + 65025 D (+ sc a (255 - da) on targets with alpha), channel q(X)
// sA, sC: weighted variants (sa w) / 65025 and (m(s, sa) w) / 65025; variant 3 w / 255 (also at
// 255) and (m(s, sa) w) / 65025; variants 4 to 7 sa / 255 and m(s, sa) / 255. The plain operators
// of targets with alpha weigh only the result alpha of their edge and one-by-one pixels
// (m(sa, w)). The second operator of variant 7 composes the pixels between as opaque.
//
// The pixel library is compiled with -ffp-contract=off: no product and sum here may fuse.

#include <emmintrin.h>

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

// The single-precision factor of blocks; k is an exact integer of magnitude below 2^24.
inline int64_t BlockDelta(uint32_t sc, uint32_t a, uint32_t D, uint32_t da) {
    const float x = float(D) / float(da ? da : 255u);
    float K;
    int32_t k;
    if (2 * sc > 255) {
        k = int32_t((2 * sc - 255) * a * da);
        K = 4 * D > da ? std::sqrt(x) - x : (((x * x) * 16.0f) - (x * 12.0f) + 3.0f) * x;
    } else {
        k = -int32_t((255 - 2 * sc) * a * D);
        K = 1.0f - x;
    }
    const float r = K * float(k);
    return std::llrint(r);
}


// Four pixels at once, one pixel per 32-bit lane, one colour channel at a time. Every product of
// bytes that enters a float is below 2^24 and so exact; the lanes give the bytes of the
// one-pixel formulas above.
namespace lanes {

inline __m128i Channel(__m128i px, int shift) {
    return _mm_and_si128(_mm_srli_epi32(px, shift), _mm_set1_epi32(255));
}
// m(a, b) of bytes held in 32-bit lanes.
inline __m128i M8(__m128i a, __m128i b) {
    return _mm_srli_epi32(_mm_add_epi32(_mm_mullo_epi16(a, b), _mm_set1_epi32(255)), 8);
}
inline __m128 F(__m128i v) {
    return _mm_cvtepi32_ps(v);
}
inline __m128i Q(__m128i x) {
    return _mm_srai_epi32(_mm_add_epi32(x, _mm_srai_epi32(x, 7)), 16);
}
inline __m128i Clamp8(__m128i v) {
    const __m128i z = _mm_setzero_si128(), ff = _mm_set1_epi32(255);
    v = _mm_and_si128(v, _mm_cmpgt_epi32(v, z));
    const __m128i big = _mm_cmpgt_epi32(v, ff);
    return _mm_or_si128(_mm_andnot_si128(big, v), _mm_and_si128(big, ff));
}
inline __m128i Select(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}
inline __m128 SelectPs(__m128i mask, __m128 a, __m128 b) {
    const __m128 m = _mm_castsi128_ps(mask);
    return _mm_or_ps(_mm_and_ps(m, a), _mm_andnot_ps(m, b));
}
inline __m128i NonZeroOr255(__m128i v) {
    return _mm_or_si128(v, _mm_and_si128(_mm_cmpeq_epi32(v, _mm_setzero_si128()),
                                         _mm_set1_epi32(255)));
}

// The block channel q(X) of four pixels: raw source channel sc, block alpha a, target value D,
// stored target alpha da.
template <bool Opaque> inline __m128i BlockChannel(__m128i sc, __m128i a, __m128i D, __m128i da) {
    const __m128 x = _mm_div_ps(F(D), F(NonZeroOr255(da)));
    const __m128i high = _mm_cmpgt_epi32(sc, _mm_set1_epi32(127)); // 2 sc > 255
    const __m128i sc2 = _mm_add_epi32(sc, sc);
    const __m128 fa = F(a);
    const __m128 kHigh = _mm_mul_ps(_mm_mul_ps(F(_mm_sub_epi32(sc2, _mm_set1_epi32(255))), fa), F(da));
    const __m128 kLow = _mm_sub_ps(_mm_setzero_ps(),
                                   _mm_mul_ps(_mm_mul_ps(F(_mm_sub_epi32(_mm_set1_epi32(255), sc2)), fa), F(D)));
    const __m128i root = _mm_cmpgt_epi32(_mm_slli_epi32(D, 2), da); // 4 D > da
    const __m128 kSqrt = _mm_sub_ps(_mm_sqrt_ps(x), x);
    const __m128 poly = _mm_mul_ps(
        _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(x, x), _mm_set1_ps(16.0f)),
                              _mm_mul_ps(x, _mm_set1_ps(12.0f))),
                   _mm_set1_ps(3.0f)),
        x);
    const __m128 K = SelectPs(high, SelectPs(root, kSqrt, poly), _mm_sub_ps(_mm_set1_ps(1.0f), x));
    const __m128 k = SelectPs(high, kHigh, kLow);
    __m128i X = _mm_add_epi32(_mm_cvtps_epi32(_mm_mul_ps(K, k)),
                              _mm_cvttps_epi32(_mm_mul_ps(F(D), _mm_set1_ps(65025.0f))));
    if constexpr (!Opaque)
        X = _mm_add_epi32(X, _mm_cvttps_epi32(_mm_mul_ps(
                                 _mm_mul_ps(F(sc), fa), F(_mm_sub_epi32(_mm_set1_epi32(255), da)))));
    return Clamp8(Q(X));
}

inline __m128i BlockAlphaLanes(cls::BlockAlpha rule, __m128i sa, uint32_t w) {
    const __m128i wv = _mm_set1_epi32(int32_t(w));
    return rule == cls::BlockAlpha::Weighted ? M8(sa, wv)
                                             : (rule == cls::BlockAlpha::Plain ? sa : wv);
}

template <cls::BlockAlpha R, bool Opaque>
inline void Block4(const uint8_t* s, uint8_t* d, uint32_t w) {
    const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i Dpx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128i da = _mm_srli_epi32(Dpx, 24);
    const __m128i a = BlockAlphaLanes(R, _mm_srli_epi32(S, 24), w);
    const __m128i keep = _mm_cmpeq_epi32(a, _mm_setzero_si128()); // blocks under a = 0
    __m128i out = _mm_setzero_si128();
    if constexpr (Opaque) {
        for (int c = 0; c < 3; ++c) {
            const __m128i v = BlockChannel<true>(Channel(S, 8 * c), a, Channel(Dpx, 8 * c), da);
            out = _mm_or_si128(out, _mm_slli_epi32(v, 8 * c));
        }
        out = _mm_or_si128(out, _mm_set1_epi32(int32_t(0xFF000000u)));
        out = Select(keep, Dpx, out);
    } else {
        const __m128i alpha = Select(
            keep, da, _mm_add_epi32(da, M8(a, _mm_sub_epi32(_mm_set1_epi32(255), da))));
        const __m128 den = F(NonZeroOr255(alpha));
        for (int c = 0; c < 3; ++c) {
            const __m128i Dca = M8(Channel(Dpx, 8 * c), da);
            const __m128i v =
                Select(keep, Dca, BlockChannel<false>(Channel(S, 8 * c), a, Dca, da));
            // Divide back: nearest even of float(255 v) / float(alpha or 255), capped at 255.
            const __m128i num = _mm_sub_epi32(_mm_slli_epi32(v, 8), v);
            const __m128i q = Clamp8(_mm_cvtps_epi32(_mm_div_ps(F(num), den)));
            out = _mm_or_si128(out, _mm_slli_epi32(q, 8 * c));
        }
        out = _mm_or_si128(out, _mm_slli_epi32(alpha, 24));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
}

// The pixels between of the second operator of variant 7, four at a time.
inline void Inner7Block4(const uint8_t* s, uint8_t* d) {
    const __m128i S = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i Dpx = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    __m128i out = _mm_set1_epi32(int32_t(0xFF000000u));
    for (int c = 0; c < 3; ++c) {
        const __m128i dc = Channel(Dpx, 8 * c), sc = Channel(S, 8 * c);
        const __m128 h = F(_mm_sub_epi32(_mm_add_epi32(sc, sc), _mm_set1_epi32(255)));
        const __m128 l = _mm_div_ps(F(dc), _mm_set1_ps(255.0f));
        const __m128i up = _mm_castps_si128(_mm_cmpgt_ps(h, _mm_setzero_ps()));
        const __m128i root = _mm_castps_si128(_mm_cmpgt_ps(l, _mm_set1_ps(0.25f)));
        const __m128 lh = _mm_mul_ps(l, h);
        const __m128 dSqrt = _mm_mul_ps(_mm_sub_ps(_mm_sqrt_ps(l), l), h);
        const __m128 dPoly = _mm_mul_ps(
            _mm_add_ps(_mm_sub_ps(_mm_mul_ps(_mm_mul_ps(l, l), _mm_set1_ps(16.0f)),
                                  _mm_mul_ps(_mm_set1_ps(12.0f), l)),
                       _mm_set1_ps(3.0f)),
            lh);
        const __m128 dLow = _mm_mul_ps(_mm_sub_ps(_mm_set1_ps(1.0f), l), lh);
        const __m128 delta = SelectPs(up, SelectPs(root, dSqrt, dPoly), dLow);
        const __m128i v = Clamp8(_mm_add_epi32(dc, _mm_cvtps_epi32(delta)));
        out = _mm_or_si128(out, _mm_slli_epi32(v, 8 * c));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
}

} // namespace lanes

struct Rule : cls::UnionAlpha {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = true;
    static constexpr bool kPlainAlphaWeighted = true;
    static constexpr bool kV3AlphaIsWeight = true;
    static constexpr bool kBlock4 = true;

    template <cls::BlockAlpha R, bool Opaque>
    static void Block4(const uint8_t* s, uint8_t* d, uint32_t w) {
        lanes::Block4<R, Opaque>(s, d, w);
    }
    static void Inner7Block4(const uint8_t* s, uint8_t* d) { lanes::Inner7Block4(s, d); }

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
    static int64_t Block(uint32_t sc, uint32_t a, uint32_t D, uint32_t da, bool opaque) {
        const int64_t X = BlockDelta(sc, a, D, da) + 65025 * int64_t(D);
        return cls::Q(opaque ? X : X + int64_t(sc) * a * (255 - da));
    }
    static void Inner7Block(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i) {
            const float h = float(2 * int32_t(s[i]) - 255), l = float(d[i]) / 255.0f;
            float delta;
            if (h > 0 && l > 0.25f)
                delta = (std::sqrt(l) - l) * h;
            else if (h > 0)
                delta = (((l * l) * 16.0f - 12.0f * l) + 3.0f) * (l * h);
            else
                delta = (1.0f - l) * (l * h);
            d[i] = cls::Sat(int64_t(d[i]) + std::llrint(delta));
        }
        d[3] = 255;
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
