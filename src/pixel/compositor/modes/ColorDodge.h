#pragma once
// Colour dodge (code 19). Per pixel, with T = Sca (255 - Y) + X (255 - Sa):
//   X Sa + Sca Y < Sa Y:  floor(X Sa / (255 - floor(256 Sca / Sa))) + ((T + 255) >> 8)
//   otherwise:            (Sa Y + T + 255) >> 8
// Blocks take the ratio of the straight colours, rounded and limited to 255:
//   block         255 where sc = 255, else q(a sc (255 - da) + 255 Dca (255 - a) + a da B),
//                 B = min(255, rnd(65025 Dca / ((255 - sc) da))), the last term 0 where da = 0,
//                 in planar lanes
//   opaque block  255 where sc = 255, 0 where the stored da is 0, else
//                 q(255 dc (255 - a) + 255 a B) with B from dc and the stored da; where the four
//                 stored alphas are 255, B is the ratio of the second operator of variant 7
//                 (the same quotient: 65025 dc / ((255 - sc) 255) = 255 dc / (255 - sc))
//   second 7      255 where sc = 255, else min(255, 255 dc / (255 - sc)) rounded to nearest
//                 even in blocks, truncated in the tail; alpha 255
// A block pixel whose a is 0 keeps its value.

#include "pixel/compositor/modes/PlanarQuotients.h"

namespace qc::pixel::layer::colordodge {

struct Rule : cls::UnionAlpha, cls::planar::RatioStages<Rule> {
    static constexpr bool kPixelSkips = true;
    static constexpr bool kBlockKeeps = true;
    static constexpr bool kPlainAlphaWeighted = false;
    static constexpr bool kV3AlphaIsWeight = false;
    static constexpr bool kOverAlpha = false;

    // The lane form of opaque blocks, which the opaque blocks of other stored alphas are built
    // from (through OpaquePacked16).
    template <bool Opaque> static __m128i BlockLanes(__m128i sc, __m128i a, __m128i D, __m128i da) {
        using namespace cls::lanes;
        static_assert(Opaque,
                      "blocks of targets with alpha are composed by AlphaBegin and AlphaFinish");
        const __m128i white = Eq(sc, 255), noAlpha = Eq(da, 0);
        // B = min(255, rnd(65025 D / ((255 - sc) da))); a divisor of 0 is never used.
        const __m128i B = RoundDiv255(Times65025(D), Product8(_mm_sub_epi32(Set(255), sc), da));
        const __m128i aInv = _mm_sub_epi32(Set(255), a);
        __m128i v = Q(_mm_add_epi32(Times255(Product8(D, aInv)), Times255(Product8(a, B))));
        v = _mm_andnot_si128(noAlpha, v);
        return Select(white, Set(255), v);
    }
    // Opaque blocks of two pixels in 16-bit lanes (the stored target alpha from the alpha lanes
    // of dc): dc (255 - a) + a B stays below 65536 as B and dc are bytes; the quotient is taken
    // in 32-bit lanes, a divisor of 0 taken as 1 and its value replaced.
    static __m128i OpaquePacked16(__m128i sc, __m128i a, __m128i dc) {
        using namespace cls::lanes;
        const __m128i z = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
        const __m128i da = _mm_shufflehi_epi16(_mm_shufflelo_epi16(dc, 0xFF), 0xFF);
        __m128i den = _mm_mullo_epi16(_mm_sub_epi16(k255, sc), da);
        den = _mm_or_si128(den, _mm_and_si128(_mm_cmpeq_epi16(den, z), _mm_set1_epi16(1)));
        auto ratio = [](__m128i d32, __m128i e32) {
            return _mm_cvtps_epi32(_mm_div_ps(F(Times65025(d32)), F(e32)));
        };
        const __m128i B = _mm_min_epi16(
            _mm_packs_epi32(ratio(_mm_unpacklo_epi16(dc, z), _mm_unpacklo_epi16(den, z)),
                            ratio(_mm_unpackhi_epi16(dc, z), _mm_unpackhi_epi16(den, z))),
            k255);
        const __m128i Y =
            _mm_add_epi16(_mm_mullo_epi16(dc, _mm_sub_epi16(k255, a)), _mm_mullo_epi16(a, B));
        __m128i v = _mm_packs_epi32(Q(Times255(_mm_unpacklo_epi16(Y, z))),
                                    Q(Times255(_mm_unpackhi_epi16(Y, z))));
        v = _mm_andnot_si128(_mm_cmpeq_epi16(da, z), v);
        const __m128i white = _mm_cmpeq_epi16(sc, k255);
        return _mm_or_si128(_mm_andnot_si128(white, v), _mm_and_si128(white, k255));
    }
    // Blocks of targets with alpha: T = B in planar lanes (modes/PlanarQuotients.h), each block
    // finished before the next is begun (begun ahead, the values a block keeps spill).
    static constexpr bool kStaged = false;
    static constexpr bool kWhite = true;
    template <int C>
    static __m128 Quotient(const cls::planar::AlphaMixBlock& b, __m128i, __m128 DcaF) {
        using namespace cls::lanes;
        const __m128i inv = cls::planar::Chan<C>(_mm_xor_si128(b.S, _mm_set1_epi8(-1)));
        return cls::planar::RatioOf(_mm_mul_ps(DcaF, _mm_set1_ps(65025.0f)),
                                    F(Product8(inv, b.da)));
    }
    template <int C>
    static __m128 Term(const cls::planar::AlphaMixBlock&, __m128i, __m128, __m128 x) {
        return cls::planar::CappedF(x);
    }
    // min(255, rnd(255 dc / (255 - sc))) of four pixels in planar lanes, a divisor of 0 taken
    // as 1 (its value replaced by the caller; the bytes raised to 1 at once), issued in Begin;
    // alpha bytes 255. Both operands are taken times 2^(8c) (255 dc 2^(8c) has 16 significant
    // bits: exact), which leaves the quotient as it is.
    static constexpr auto kRatio = [](__m128i S, __m128i D, auto c) __attribute__((always_inline)) {
        using namespace cls::planar;
        constexpr int C = decltype(c)::value;
        return _mm_div_ps(
            _mm_mul_ps(ChanScaledF<C>(D), _mm_set1_ps(255.0f)),
            ChanScaledF<C>(_mm_max_epu8(_mm_xor_si128(S, _mm_set1_epi8(-1)), _mm_set1_epi8(1))));
    };
    // Where the four stored alphas are not 255, the block takes the lane form.
    template <cls::BlockAlpha R>
    [[gnu::always_inline]] static void OpaqueFinish(uint8_t* d, const cls::planar::Quotients& p) {
        using namespace cls::lanes;
        const __m128i S = Load(p.s), D = Load(d);
        if (!cls::planar::FullAlpha(D))
            return cls::LaneBlock4<Rule, R, true>(p.s, d, p.w);
        Store(d,
              cls::planar::MixQuotients<R, false>(p, S, D, _mm_cmpeq_epi8(S, _mm_set1_epi8(-1))));
    }
    // Opaque blocks at the row's weight walk by index (measured faster for this rule).
    static constexpr bool kWeightBlocksByIndex = true;
    // Second operator of variant 7, blocks.
    static constexpr bool kInner7Packed = true;
    [[gnu::always_inline]] static __m128i Inner7Finish(const cls::planar::Quotients& p) {
        return _mm_or_si128(cls::planar::PackQuotients(p), _mm_cmpeq_epi8(p.S, _mm_set1_epi8(-1)));
    }

    static int32_t Pixel(const cls::PixSrc& s, int i, uint32_t X, uint32_t Y) {
        const uint32_t Sa = s.Sa, Sca = s.Sca[i];
        const uint32_t T = Sca * (255 - Y) + X * (255 - Sa);
        if (X * Sa + Sca * Y < Sa * Y)
            return int32_t(X * Sa / (255 - 256 * Sca / Sa) + ((T + 255) >> 8));
        return int32_t((Sa * Y + T + 255) >> 8);
    }
    static void Inner7Tail(const uint8_t* s, uint8_t* d) {
        for (int i = 0; i < 3; ++i) {
            const uint32_t q = s[i] == 255 ? 255 : 255u * d[i] / (255u - s[i]);
            d[i] = uint8_t(q > 255 ? 255 : q);
        }
        d[3] = 255;
    }
};

using Ops = cls::planar::Operators<Rule, true>;
inline constexpr const LayerOps* kOps = Ops::ops;
inline constexpr LayerOps kScalarOps = Ops::scalarOps;

} // namespace qc::pixel::layer::colordodge
