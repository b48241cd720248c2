#pragma once
// Source over (code 3, and every code without operators of its own): the pixel formulas of each
// variant class. s, sa: source channel and alpha from the row; d, da: target as stored; w: the
// pixel's weight; m(a, b) = (a*b + 255) >> 8.
//
//   alpha target   edge  c = m(m(s,sa),w) + m(d, 255-g),        a = da + g - m(da, g)
//   (g = m(sa,w))  tail  c = m(m(s,sa),w) + m(m(d,da), 255-g),  a = da + g - m(g, da), int divide
//                  block c = ((255-g) m(d,da) + g s + 255) >> 8, a = da + m(g, 255-da), float
//                  divide
//   opaque target  edge/tail c = m(m(s,sa),w) + m(d, 255-g); block ((255-g) d + g s + 255) >> 8
//   variant 3      edge/tail w = 255: m(s,sa) + m(d,255-sa), else m(m(s,sa),w) + m(d,255-w);
//                  block ((255-w) d + w s + 255) >> 8 (source alpha not read)
// Variants 4 to 7 compose with w = 255 (their operators read no weight).

#include <cstdint>
#include <cstring>

#include "pixel/compositor/Arith.h"
#include "pixel/compositor/Lanes.h"

namespace qc::pixel::layer::srcover {

inline uint32_t Weight(bool weighted, uint32_t w) {
    return weighted ? (w & 255) : 255u;
}

// Alpha-target variants: {0, 2} weighted, {4, 6} plain (and the second operator of variant 6).
template <bool Weighted> struct AlphaTarget {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = Weight(Weighted, wIn), sa = s[3], da = d[3];
        const uint32_t g = Mul8(sa, w);
        for (int c = 0; c < 3; ++c)
            d[c] = uint8_t(Mul8(Mul8(s[c], sa), w) + Mul8(d[c], 255 - g));
        d[3] = uint8_t(da + g - Mul8(da, g));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = Weight(Weighted, wIn), sa = s[3], da = d[3];
        const uint32_t g = Mul8(sa, w);
        const uint32_t a = da + g - Mul8(g, da);
        for (int c = 0; c < 3; ++c)
            d[c] = uint8_t(DivBackInt(Mul8(Mul8(s[c], sa), w) + Mul8(Mul8(d[c], da), 255 - g), a));
        d[3] = uint8_t(a);
    }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        Sse2SrcOverBlocks::AlphaTarget<Weighted>(s, d, w);
    }
};

// Opaque-target variants with a source alpha: {1} weighted, {5, 7} plain. Alpha 255.
template <bool Weighted> struct OpaqueTarget {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = Weight(Weighted, wIn), sa = s[3];
        const uint32_t g = Mul8(sa, w);
        for (int c = 0; c < 3; ++c)
            d[c] = uint8_t(Mul8(Mul8(s[c], sa), w) + Mul8(d[c], 255 - g));
        d[3] = 255;
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        Sse2SrcOverBlocks::OpaqueTarget<Weighted>(s, d, w);
    }
};

// Variant 3: opaque source and target below full opacity; blocks weight by w alone.
struct Variant3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = wIn & 255, sa = s[3];
        for (int c = 0; c < 3; ++c) {
            const uint32_t ps = Mul8(s[c], sa);
            d[c] =
                uint8_t(w == 255 ? ps + Mul8(d[c], 255 - sa) : Mul8(ps, w) + Mul8(d[c], 255 - w));
        }
        d[3] = 255;
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        Sse2SrcOverBlocks::Variant3(s, d, w);
    }
};

// Second operator of variant 7: edges composed, the pixels between copied.
struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) {
        OpaqueTarget<false>::Edge(s, d, 255);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) {
        std::memcpy(d, s, 3);
        d[3] = 255;
    }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) { std::memcpy(d, s, 16); }
};

// Second operator of variant 3 (rows between at a weight of 255).
struct Second3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { Variant3::Edge(s, d, w); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { Second7::Edge(s, d, 255); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        for (int i = 0; i < 4; ++i) {
            std::memcpy(d + 4 * i, s + 4 * i, 3);
            d[4 * i + 3] = 255;
        }
    }
};

// Second operator of variant 2: weighted edges, the pixels between as in variant 6.
struct Second2 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { AlphaTarget<true>::Edge(s, d, w); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) {
        AlphaTarget<false>::Tail(s, d, 255);
    }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        AlphaTarget<false>::Block(s, d, 255);
    }
};

} // namespace qc::pixel::layer::srcover

#include "pixel/compositor/RowWalk.h"

namespace qc::pixel::layer::srcover {

// The operators of every variant (index = LayerVariant) and of the path without SSE2.
inline constexpr LayerOps kOps[8] = {
    {&RowVector<AlphaTarget<true>>, &RowNarrow<AlphaTarget<true>>, nullptr, nullptr},
    {&RowVector<OpaqueTarget<true>>, &RowNarrow<OpaqueTarget<true>>, nullptr, nullptr},
    {&RowVector<AlphaTarget<true>>, nullptr, &RowVector<Second2>, nullptr},
    {&RowVector<Variant3>, nullptr, &RowVector<Second3>, nullptr},
    {&RowVector<AlphaTarget<false>>, &RowNarrow<AlphaTarget<false>>, nullptr, nullptr},
    {&RowVector<OpaqueTarget<false>>, &RowNarrow<OpaqueTarget<false>>, nullptr, nullptr},
    {&RowVector<AlphaTarget<false>>, nullptr, &RowVector<AlphaTarget<false>>, nullptr},
    {&RowVector<OpaqueTarget<false>>, nullptr, &RowVector<Second7>, nullptr},
};
inline constexpr LayerOps kScalarOps = {&RowNarrow<AlphaTarget<true>>,
                                        &RowNarrow<AlphaTarget<true>>,
                                        &RowNarrow<AlphaTarget<true>>, nullptr};

} // namespace qc::pixel::layer::srcover
