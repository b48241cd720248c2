#pragma once
// Colour burn (code 20). Per pixel, for a target value X and alpha Y > 0 with K = m(Sa, Y):
//   Sca = 0:  ((X (255 - Sa) + 255) >> 8) + (K where X = Y)
//   else:     m = 255 where X > Y, else min(255, floor(255 Sa (Y - X) / (Y Sca)));
//             (X (255 - Sa) + (255 - m) K + Sca (255 - Y) + 255) >> 8
// and the weighted source itself (Sca) where Y = 0. X > Y happens only at row edges, where the
// stored straight channel stands for X. Blocks round the ratio of the straight colours:
//   block         q(a sc (255 - da) + 255 Dca (255 - a) + a da V), V = 255 where Dca = da, 0 where
//                 sc = 0, else 255 - min(255, rnd(65025 (da - Dca) / (sc da))), in planar lanes
//   opaque block  q(255 dc (255 - a) + 255 a V), V from 255 - dc and sc (da not read); V of
//                 the three channels in planar lanes, the mix in 16-bit lanes
//   second 7      blocks V of the opaque block with alpha 255; the tail the same with the
//                 truncated quotient, its alpha byte kept
// No second operator in variant 6. A block pixel whose a is 0 keeps its value.

#include "pixel/compositor/modes/PlanarQuotients.h"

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

struct Rule : cls::UnionAlpha, cls::planar::RatioStages<Rule> {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = true;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kOverAlpha = false;

    // Blocks of targets with alpha: T = V in planar lanes (modes/PlanarQuotients.h), each block
    // finished before the next is begun (begun ahead, the values a block keeps spill).
    static constexpr bool kStaged = false;
    static constexpr bool kWhite = false;
    template <int C>
    static __m128 Quotient(const cls::planar::AlphaMixBlock& b, __m128i sc, __m128 DcaF) {
        using namespace cls::lanes;
        return cls::planar::RatioOf(_mm_mul_ps(_mm_sub_ps(b.daF, DcaF), _mm_set1_ps(65025.0f)),
                                    F(Product8(sc, b.da)));
    }
    template <int C>
    static __m128 Term(const cls::planar::AlphaMixBlock& b, __m128i sc, __m128 DcaF, __m128 x) {
        using namespace cls::lanes;
        const __m128 V = _mm_andnot_ps(_mm_castsi128_ps(Eq(sc, 0)),
                                       _mm_sub_ps(_mm_set1_ps(255.0f), cls::planar::CappedF(x)));
        return _mm_max_ps(V, _mm_and_ps(_mm_cmpeq_ps(DcaF, b.daF), _mm_set1_ps(255.0f)));
    }
    // V = 255 where dc = 255, 0 where sc = 0, else 255 - min(255, rnd(255 (255 - dc) / sc)),
    // bytes of four pixels: 255 less the saturated quotients in planar lanes, issued in Begin;
    // alpha bytes 255. Both operands are taken times 2^(8c) (exact), which leaves the quotient
    // as it is. The divisor 0 is raised to 1 in the bytes: the quotient is then 255 (255 - dc),
    // saturated to 255 (V = 0) unless dc = 255, whose numerator 0 gives V = 255 under any sc.
    static constexpr auto kRatio = [](__m128i S, __m128i D, auto c) __attribute__((always_inline)) {
        using namespace cls::planar;
        constexpr int C = decltype(c)::value;
        return _mm_div_ps(
            _mm_mul_ps(ChanScaledF<C>(_mm_xor_si128(D, _mm_set1_epi8(-1))), _mm_set1_ps(255.0f)),
            ChanScaledF<C>(_mm_max_epu8(S, _mm_set1_epi8(1))));
    };
    [[gnu::always_inline]] static __m128i Values(const cls::planar::Quotients& p) {
        return _mm_xor_si128(cls::planar::PackQuotients(p, _mm_setzero_si128()), _mm_set1_epi8(-1));
    }
    // Opaque blocks: dc (255 - a) + a V mixed in 16-bit lanes.
    template <cls::BlockAlpha R>
    [[gnu::always_inline]] static void OpaqueFinish(uint8_t* d, const cls::planar::Quotients& p) {
        using namespace cls::lanes;
        Store(d, cls::planar::MixQuotients<R, true>(p, Load(p.s), Load(d)));
    }
    // Opaque blocks at the row's weight walk by index (measured faster for this rule).
    static constexpr bool kWeightBlocksByIndex = true;
    // Opaque blocks of the source's plain alpha walk two a turn (measured faster for this rule).
    static constexpr bool kPlainBlocksTwoATurn = true;
    // Second operator of variant 7, blocks: V, alpha 255.
    static constexpr bool kInner7Packed = true;
    [[gnu::always_inline]] static __m128i Inner7Finish(const cls::planar::Quotients& p) {
        return Values(p);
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

using Ops = cls::planar::Operators<Rule, false>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::colorburn
