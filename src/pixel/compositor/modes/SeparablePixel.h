#pragma once
// Pieces shared by the pixel policies of the separable modes that add, subtract, multiply, screen
// or take the darker or lighter channel (plus, minus, grain merge, linear dodge, linear burn,
// multiply, screen, darken, lighten). Each of them is one mode rule K:
//
//   K::Colour(x, da, Sca, Sa)   per-pixel classes. x is the stored channel at row edges and on
//                               opaque targets (with da = 255 there), the premultiplied channel
//                               m(d, da) in the one-by-one pixels of targets with alpha
//   K::Block(x, da, b)          pixels composed four at a time; opaque targets pass da = 255
//   K::Alpha(da, Sa), K::BlockAlpha(da, Sa), K::OpaqueBlockAlpha(da, Sa, v1)
//   K::Inner7(d, s)             the pixels between of the second operator of variant 7
//   K::kSkipsTransparent        an edge, one-by-one or opaque pixel with Sa = 0 is not composed
//   K::kInner7Skips             ... nor a one-by-one pixel of the second operator of variant 7
//
// The source values per variant: weighted variants 0, 1, 2: Sa = m(sa, w), Sca = m(m(s, sa), w)
// per pixel, Sb = m(s, Sa) in blocks; variant 3: per pixel Sa = w below 255 (sa at 255) and
// Sca = m(m(s, sa), w), in blocks the source alpha is not read (Sa = w, Sb = m(s, w));
// variants 4 to 7: Sa = sa, Sca = Sb = m(s, sa).
//
// Every byte goes out through Out8: the edge formulas of multiply and lighten exceed 255 where a
// stored colour lies above its stored alpha, and such a byte saturates.

#include <cstdint>

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::sep {

using pd::M;
using pd::Out8;
using pd::W8;

inline int32_t Clamp8(int32_t v) {
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}
// The three alpha forms of a composed pixel on a target with alpha.
inline uint32_t A1(uint32_t da, uint32_t Sa) {
    return Sa + da - M(da, Sa);
}
inline uint32_t A2(uint32_t da, uint32_t Sa) {
    return da + M(Sa, 255 - da);
}
inline uint32_t A3(uint32_t da, uint32_t Sa) {
    return Sa + M(da, 255 - Sa);
}

// What a block formula reads of the source: the raw channel s, the source alpha sa and weight w
// (multiply keeps their exact product), the weighted alpha Sa and the channel Sb = m(s, Sa).
struct BlockSrc {
    uint32_t s, sa, w, Sa, Sb;
};
inline BlockSrc BlockSource(uint32_t s, uint32_t sa, uint32_t w) {
    const uint32_t Sa = M(sa, w);
    return {s, sa, w, Sa, M(s, Sa)};
}

// Per-pixel classes.
template <class K> struct Px {
    // First and last pixel of targets with alpha: the stored channel, nothing divided back.
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t Sa = M(s[3], w), da = d[3];
        if (K::kSkipsTransparent && Sa == 0)
            return;
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(uint32_t(K::Colour(d[i], da, M(M(s[i], s[3]), w), Sa)));
        d[3] = Out8(K::Alpha(da, Sa));
    }
    // One-by-one pixels of targets with alpha: premultiplied, composed, divided back (integer).
    static void Scalar(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t Sa = M(s[3], w), da = d[3];
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M(d[i], da);
        if (K::kSkipsTransparent && Sa == 0)
            return pd::StoreDivInt(d, c, da);
        for (int i = 0; i < 3; ++i)
            c[i] = uint32_t(K::Colour(c[i], da, M(M(s[i], s[3]), w), Sa));
        pd::StoreDivInt(d, c, K::Alpha(da, Sa));
    }
    // Blocks of targets with alpha: premultiplied, composed, divided back (single precision).
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t da = d[3];
        uint32_t c[3], Sa = 0;
        for (int i = 0; i < 3; ++i) {
            const BlockSrc b = BlockSource(s[i], s[3], w);
            Sa = b.Sa;
            c[i] = uint32_t(K::Block(M(d[i], da), da, b));
        }
        pd::StoreDivRne(d, c, K::BlockAlpha(da, Sa));
    }
    // Opaque targets, per pixel: the stored channel, alpha 255. Sa is the tested weighted alpha.
    static void Opaque(const uint8_t* s, uint8_t* d, uint32_t w, uint32_t Sa) {
        if (K::kSkipsTransparent && Sa == 0)
            return;
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(uint32_t(K::Colour(d[i], 255, M(M(s[i], s[3]), w), Sa)));
        d[3] = 255;
    }
    // Opaque targets, blocks; sa = 255 stands for the source alpha that variant 3 does not read.
    static void OpaqueBlock(const uint8_t* s, uint8_t* d, uint32_t sa, uint32_t w, bool v1) {
        const BlockSrc b0 = BlockSource(0, sa, w);
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(uint32_t(K::Block(d[i], 255, BlockSource(s[i], sa, w))));
        d[3] = Out8(K::OpaqueBlockAlpha(d[3], b0.Sa, v1));
    }
};

// Operator shapes by variant class.
template <class K> struct V02 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { Px<K>::Edge(s, d, W8(w)); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Px<K>::Scalar(s, d, W8(w)); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) { Px<K>::Block(s, d, W8(w)); }
};
template <class K> struct V46 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { Px<K>::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { Px<K>::Scalar(s, d, 255); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) { Px<K>::Block(s, d, 255); }
};
template <class K> struct V1 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Px<K>::Opaque(s, d, W8(w), M(s[3], W8(w)));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) {
        Px<K>::OpaqueBlock(s, d, s[3], W8(w), true);
    }
};
template <class K> struct V57 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { Px<K>::Opaque(s, d, 255, s[3]); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { Edge(s, d, 255); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) {
        Px<K>::OpaqueBlock(s, d, s[3], 255, false);
    }
};
template <class K> struct V3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn);
        Px<K>::Opaque(s, d, w, w == 255 ? s[3] : w);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) {
        Px<K>::OpaqueBlock(s, d, 255, W8(w), false);
    }
};
// Second operator of variant 7: edges as variant 5, the pixels between from the raw source
// channel with alpha 255.
template <class K> struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { V57<K>::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) {
        if (K::kInner7Skips && s[3] == 0)
            return;
        BlockPx(s, d, 255);
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) {
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(uint32_t(K::Inner7(d[i], s[i])));
        d[3] = 255;
    }
};

// The operators of every variant (index = LayerVariant). Variant 6 reads no weight, so the
// rows between of its loops (second operator or none) compose as vector {4, 6} does.
template <class K> struct Standard {
    static constexpr RowOp vector02 = &RowVector<pd::Quad<V02<K>>>;
    static constexpr RowOp scalar0 = &RowNarrow<pd::Quad<V02<K>>>;
    static constexpr RowOp vector46 = &RowVector<pd::Quad<V46<K>>>;
    static constexpr RowOp scalar4 = &RowNarrow<pd::Quad<V46<K>>>;
    static constexpr RowOp vector1 = &RowVector<pd::Quad<V1<K>>>;
    static constexpr RowOp scalar1 = &RowNarrow<pd::Quad<V1<K>>>;
    static constexpr RowOp vector57 = &RowVector<pd::Quad<V57<K>>>;
    static constexpr RowOp scalar5 = &RowNarrow<pd::Quad<V57<K>>>;
    static constexpr RowOp vector3 = &RowVector<pd::Quad<V3<K>>>;
    static constexpr RowOp second7 = &RowVector<pd::Quad<Second7<K>>>;

    static constexpr LayerOps ops[8] = {
        {vector02, scalar0, nullptr, nullptr}, {vector1, scalar1, nullptr, nullptr},
        {vector02, nullptr, nullptr, nullptr}, {vector3, nullptr, nullptr, nullptr},
        {vector46, scalar4, nullptr, nullptr}, {vector57, scalar5, nullptr, nullptr},
        {vector46, nullptr, nullptr, nullptr}, {vector57, nullptr, second7, nullptr},
    };
    static constexpr LayerOps scalarOps = {scalar0, scalar0, scalar0, nullptr};
};

// Variant classes of the modes written per class (contrast, invert, invert RGB): weighted alpha
// targets {0, 2}, plain alpha targets {4, 6}, weighted opaque target {1}, plain opaque targets
// {5, 7}, and variant 3.
enum class Cls { Alpha02, Alpha46, Opaque1, Opaque57, Opaque3 };
constexpr bool TargetHasAlpha(Cls c) {
    return c == Cls::Alpha02 || c == Cls::Alpha46;
}
constexpr bool Weighted(Cls c) {
    return c == Cls::Alpha02 || c == Cls::Opaque1 || c == Cls::Opaque3;
}

// The effective source alpha a and channels c of a pixel.
struct Source {
    uint32_t a;
    uint32_t c[3];
};
// Per-pixel form: a = m(sa, w), c = m(m(s, sa), w); variant 3: a = w below 255, sa at 255.
template <Cls C> inline Source PerPixelSource(const uint8_t* s, uint32_t wIn) {
    const uint32_t w = Weighted(C) ? W8(wIn) : 255u;
    Source r{};
    r.a = C == Cls::Opaque3 ? (w == 255 ? s[3] : w) : M(s[3], w);
    for (int i = 0; i < 3; ++i)
        r.c[i] = M(M(s[i], s[3]), w);
    return r;
}
// Block form: a = m(sa, w), c = m(s, a); variant 3 reads no source alpha: a = w, c = m(s, w).
template <Cls C> inline Source BlockSourceOf(const uint8_t* s, uint32_t wIn) {
    const uint32_t w = Weighted(C) ? W8(wIn) : 255u;
    Source r{};
    r.a = C == Cls::Opaque3 ? w : M(s[3], w);
    for (int i = 0; i < 3; ++i)
        r.c[i] = M(s[i], r.a);
    return r;
}

// Builds the operator set of a mode written per class: P<Cls> gives Edge, Tail and BlockPx;
// Second6 and Second7 are the full-opacity operators (nullptr where the vector operator serves).
template <template <Cls> class P> struct ByClass {
    static constexpr RowOp vector02 = &RowVector<pd::Quad<P<Cls::Alpha02>>>;
    static constexpr RowOp scalar0 = &RowNarrow<pd::Quad<P<Cls::Alpha02>>>;
    static constexpr RowOp vector46 = &RowVector<pd::Quad<P<Cls::Alpha46>>>;
    static constexpr RowOp scalar4 = &RowNarrow<pd::Quad<P<Cls::Alpha46>>>;
    static constexpr RowOp vector1 = &RowVector<pd::Quad<P<Cls::Opaque1>>>;
    static constexpr RowOp scalar1 = &RowNarrow<pd::Quad<P<Cls::Opaque1>>>;
    static constexpr RowOp vector57 = &RowVector<pd::Quad<P<Cls::Opaque57>>>;
    static constexpr RowOp scalar5 = &RowNarrow<pd::Quad<P<Cls::Opaque57>>>;
    static constexpr RowOp vector3 = &RowVector<pd::Quad<P<Cls::Opaque3>>>;
};

// Alpha rules most modes share: union (A1 per pixel, A2 in blocks), alpha 255 on opaque targets.
struct UnionAlpha {
    static uint32_t Alpha(uint32_t da, uint32_t Sa) { return A1(da, Sa); }
    static uint32_t BlockAlpha(uint32_t da, uint32_t Sa) { return A2(da, Sa); }
    static uint32_t OpaqueBlockAlpha(uint32_t, uint32_t, bool) { return 255; }
};
// Linear dodge and burn: the source-over alpha A3 in every class.
struct OverAlpha {
    static uint32_t Alpha(uint32_t da, uint32_t Sa) { return A3(da, Sa); }
    static uint32_t BlockAlpha(uint32_t da, uint32_t Sa) { return A3(da, Sa); }
    static uint32_t OpaqueBlockAlpha(uint32_t, uint32_t, bool) { return 255; }
};

} // namespace qc::pixel::layer::sep
