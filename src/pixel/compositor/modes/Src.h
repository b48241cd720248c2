#pragma once
// Source (code 1): the source replaces the target, mixed with it by the weight. S = m(m(s, sa), w).
//   variants 0, 2  edge  w = 255: (m(s, sa), sa); else S + m(d, 255 - w), m(sa, w) + m(da, 255 - w)
//                  tail  the same on m(d, da), integer divide back
//                  block k = m(sa, w): m(s, k) + m(m(d, da), 255 - w), k + m(da, 255 - w), float
//   variants 4, 6  edge (m(s, sa), sa); tail the same divided back; block m(s, sa) +
//                  m(m(d, da), 255 - w), sa + m(da, 255 - w), float divide back
//   variants 5, 7  edge and tail (m(s, sa), sa); block m(s, sa) + m(d, 255 - w), sa + m(da, 255 -
//   w) variant 3      edge and tail as variants 0, 2 on the stored target; block m(s, w) +
//                  m(d, 255 - w), w + m(da, 255 - w) (the source alpha not read)
//   variant 1      the weighted copy (BlendRowCopy), also used by the effect kernels
//   second 7       edges (m(s, sa), sa), the pixels between copied whole (also source in's)

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::src {

using namespace pd;

inline void Premul(const uint8_t* s, uint32_t* c) {
    for (int i = 0; i < 3; ++i)
        c[i] = M(s[i], s[3]);
}

// On the stored target (edges of 0/2, every per-pixel class of 3).
inline void EdgeWeighted(const uint8_t* s, uint8_t* d, uint32_t w) {
    uint32_t c[3];
    Premul(s, c);
    if (w == 255)
        return Store(d, c, s[3]);
    for (int i = 0; i < 3; ++i)
        c[i] = M(c[i], w) + M(d[i], 255 - w);
    Store(d, c, M(s[3], w) + M(d[3], 255 - w));
}

// The blocks of source (and the opaque blocks of source in): c = m(s, X) + m(D, 255 - w),
// a = X + m(da, 255 - w), with X the weighted source alpha and D the target premultiplied
// (divided back after) or as stored.
template <bool Premultiplied, class XF>
[[gnu::always_inline]] inline auto MixBlock(const uint8_t* s, uint8_t* d, uint32_t w,
                                            XF weightedAlpha) {
    using namespace lanes;
    const __m128i rest = K16(255 - w);
    if constexpr (Premultiplied) {
        return BlockDivided(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            const __m128i X = weightedAlpha(h);
            c = _mm_add_epi16(M8(h.s, X), M8(M8(h.d, h.da), rest));
            a = _mm_add_epi16(X, M8(h.da, rest));
        });
    } else if (w == 255) {
        // m(x, 0) = 0: the target does not enter.
        BlockStored(s, d, [&](const Half& h, __m128i& c, __m128i& a) {
            a = weightedAlpha(h);
            c = M8(h.s, a);
        });
    } else {
        // The alpha lane of m(d, 255 - w) is m(da, 255 - w): one product serves colour and
        // alpha, the source side giving m(s, X) in the colour lanes and X in the alpha lane
        // (the source alpha lane set to 255 first: m(255, X) = X for every X up to 255).
        const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
        auto half = [&](__m128i s16, __m128i d16) {
            const __m128i X = weightedAlpha(HalfOf(s16, d16));
            const __m128i src = M8(Alpha255(s16), X);
            return _mm_add_epi16(src, M8(d16, rest));
        };
        Store4(d, Narrow({half(S.lo, D.lo), half(S.hi, D.hi)}));
    }
}
struct SourceAlpha {
    __m128i operator()(const lanes::Half& h) const { return h.sa; }
};

struct Alpha02 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { EdgeWeighted(s, d, W8(w)); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn), da = d[3];
        uint32_t c[3];
        Premul(s, c);
        if (w == 255)
            return StoreDivInt(d, c, s[3]);
        for (int i = 0; i < 3; ++i)
            c[i] = M(c[i], w) + M(M(d[i], da), 255 - w);
        StoreDivInt(d, c, M(s[3], w) + M(da, 255 - w));
    }
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn);
        const __m128i wv = lanes::K16(w);
        return MixBlock<true>(s, d, w, [&](const lanes::Half& h) { return lanes::M8(h.sa, wv); });
    }
};

struct Alpha46 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) {
        uint32_t c[3];
        Premul(s, c);
        Store(d, c, s[3]);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) {
        uint32_t c[3];
        Premul(s, c);
        StoreDivInt(d, c, s[3]);
    }
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        return MixBlock<true>(s, d, W8(w), SourceAlpha{});
    }
};

struct Opaque57 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { Alpha46::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { Alpha46::Edge(s, d, 255); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        MixBlock<false>(s, d, W8(w), SourceAlpha{});
    }
};

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { EdgeWeighted(s, d, W8(w)); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { EdgeWeighted(s, d, W8(w)); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn);
        const __m128i wv = lanes::K16(w);
        MixBlock<false>(s, d, w, [&](const lanes::Half&) { return wv; });
    }
};

// Weighted copy: the premultiplied source over the target by the weight, nothing premultiplied
// on the target side and nothing divided back. Per pixel: w = 255 writes (m(s, sa), sa), else
// every byte mixes m(p, w) + m(d, 255 - w). Blocks weight the source alpha first:
// k = m(sa, w), colour m(s, k) + m(d, 255 - w), alpha k + m(da, 255 - w).
struct WeightedCopy {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { EdgeWeighted(s, d, W8(w)); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { EdgeWeighted(s, d, W8(w)); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn);
        const __m128i wv = lanes::K16(w);
        MixBlock<false>(s, d, w, [&](const lanes::Half& h) { return lanes::M8(h.sa, wv); });
    }
};

// Second operator of variant 7 (source and source in): edges premultiplied, the rest copied.
struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { Alpha46::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { std::memcpy(d, s, 4); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        std::memcpy(d, s, 16);
    }
};

inline constexpr RowOp kVector02 = &RowBlocks<Alpha02>;
inline constexpr RowOp kScalar0 = &RowNarrow<Alpha02>;
inline constexpr RowOp kVector46 = &RowBlocks<Alpha46>;
inline constexpr RowOp kScalar4 = &RowNarrow<Alpha46>;
inline constexpr RowOp kSecond6 = &RowBlocks<Plain<Alpha46>>;
inline constexpr RowOp kVector57 = &RowBlocks<Opaque57>;
// Also source in's scalar operator of variant 5.
inline constexpr RowOp kScalar5 = &RowNarrow<Opaque57>;
inline constexpr RowOp kVector3 = &RowBlocks<Opaque3>;
// Also source in's second operator of variant 7.
inline constexpr RowOp kSecond7 = &RowBlocks<Second7>;

} // namespace qc::pixel::layer::src

namespace qc::pixel::layer {

// The weighted-copy row operators: the vector form (first pixel, blocks of four, tail, last
// pixel) and the scalar twin (every pixel by the per-pixel rule). Source's operators of
// variant 1, source in's scalar operator of variant 1, and the copy blocks of the effect kernels.
inline void BlendRowCopy(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
                         const RowWeights& w) {
    pd::RowBlocks<src::WeightedCopy>(t, x, y, n, src, w);
}
inline void BlendRowCopyScalar(const TargetView& t, int32_t x, int32_t y, uint32_t n,
                               const uint8_t* src, const RowWeights& w) {
    RowNarrow<src::WeightedCopy>(t, x, y, n, src, w);
}

} // namespace qc::pixel::layer

namespace qc::pixel::layer::src {

inline constexpr LayerOps kOps[8] = {
    {kVector02, kScalar0, nullptr, nullptr}, {&BlendRowCopy, &BlendRowCopyScalar, nullptr, nullptr},
    {kVector02, nullptr, nullptr, nullptr},  {kVector3, nullptr, nullptr, nullptr},
    {kVector46, kScalar4, nullptr, nullptr}, {kVector57, kScalar5, nullptr, nullptr},
    {kVector46, nullptr, kSecond6, nullptr}, {kVector57, nullptr, kSecond7, nullptr},
};
inline constexpr LayerOps kScalarOps = {kScalar0, kScalar0, kScalar0, nullptr};

} // namespace qc::pixel::layer::src
