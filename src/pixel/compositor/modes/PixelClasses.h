#pragma once
// The five pixel classes of the modes that compose each colour channel by its own rule with the
// source-over alpha (overlay, hard light, soft light, difference, exclusion, divide, colour dodge,
// colour burn), and the operators built from them. A mode is one rule K:
//
//   K::Pixel(src, i, D, Y)        edge, one-by-one and opaque pixels, channel i: D is the stored
//                                 channel at row edges and on opaque targets, the premultiplied
//                                 m(d, da) in one-by-one pixels; Y the target alpha (255 on
//                                 opaque targets)
//   K::Block(sc, a, D, da, opaque) pixels composed four at a time: raw source channel sc, block
//                                 source alpha a, D = m(d, da) (or the stored d on opaque
//                                 targets, opaque = true), the stored target alpha da
//   K::PixelAlpha(da, J), K::BlockAlpha(da, a)   alpha on targets with alpha
//   K::Inner7Block(s, d), K::Inner7Tail(s, d)    the pixels between of the second operator of
//                                 variant 7, which read the raw source
//   K::kPixelSkips                an edge, one-by-one or opaque pixel whose Sa is 0 is not
//                                 composed (one-by-one pixels are still premultiplied and
//                                 divided back)
//   K::kBlockKeeps                a block pixel whose a is 0 keeps m(d, da) (divided back) and
//                                 an opaque block pixel stays as it is
//   K::kPlainAlphaWeighted        the plain operators of targets with alpha still weigh the
//                                 alpha (not the colour) of their edge and one-by-one pixels
//   K::kV3AlphaIsWeight           variant 3 takes Sa = w also at a weight of 255
//   K::kBlock4                    K::Block4 and K::Inner7Block4 compose four block pixels at once
//
// Source values: weighted variants 0, 1, 2: Sa = m(sa, w), Sca = m(m(s, sa), w), blocks a =
// m(sa, w); variant 3: Sa = w below 255 (sa at 255), Sca = m(m(s, sa), w), blocks a = w (the
// source alpha not read); variants 4 to 7: Sa = sa, Sca = m(s, sa), blocks a = sa.
//
// Every byte goes out saturated: where a formula leaves 0..255 (edge pixels whose stored colour
// lies above the stored alpha, opaque targets whose alpha byte is not 255) the byte is clamped.

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::cls {

using pd::M;
using pd::W8;

inline uint8_t Sat(int64_t v) {
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}
// q() of a signed value, both shifts arithmetic.
inline int64_t Q(int64_t x) {
    return (x + (x >> 7)) >> 16;
}
// Nearest integer, ties to even, of a single-precision quotient a / b (both exact in float).
inline int32_t RoundDiv(uint32_t a, uint32_t b) {
    return int32_t(std::lrint(float(a) / float(b)));
}

enum class Weigh : uint8_t { Weighted, Plain, Opacity3 };

// What one per-pixel class pixel takes from its source pixel.
struct PixSrc {
    Weigh kind;
    uint32_t sa, w; // stored source alpha, the pixel's weight
    uint32_t Sa;    // effective source alpha
    uint32_t J;     // alpha the result alpha is formed with
    uint32_t pc[3]; // m(s, sa)
    uint32_t Sca[3];
};

template <class K>
inline PixSrc MakeSrc(const uint8_t* s, uint32_t w, Weigh kind, uint32_t alphaWeight = 255) {
    PixSrc r;
    r.kind = kind;
    r.sa = s[3];
    r.w = w;
    switch (kind) {
    case Weigh::Weighted:
        r.Sa = M(r.sa, w);
        break;
    case Weigh::Plain:
        r.Sa = r.sa;
        break;
    case Weigh::Opacity3:
        r.Sa = (w == 255 && !K::kV3AlphaIsWeight) ? r.sa : w;
        break;
    }
    r.J = (kind == Weigh::Plain && K::kPlainAlphaWeighted) ? M(r.sa, alphaWeight) : r.Sa;
    for (int i = 0; i < 3; ++i) {
        r.pc[i] = M(s[i], r.sa);
        r.Sca[i] = kind == Weigh::Plain ? r.pc[i] : M(r.pc[i], w);
    }
    return r;
}

template <class K> struct Classes {
    // First and last pixel of targets with alpha: the stored channel, nothing divided back.
    static void Edge(uint8_t* d, const PixSrc& src) {
        if (K::kPixelSkips && src.Sa == 0)
            return;
        const uint32_t da = d[3];
        for (int i = 0; i < 3; ++i)
            d[i] = Sat(K::Pixel(src, i, d[i], da));
        d[3] = Sat(K::PixelAlpha(da, src.J));
    }
    // One-by-one pixels of targets with alpha: premultiplied, composed, divided back (integer).
    static void Scalar(uint8_t* d, const PixSrc& src) {
        const uint32_t da = d[3];
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M(d[i], da);
        if (K::kPixelSkips && src.Sa == 0)
            return pd::StoreDivInt(d, c, da);
        for (int i = 0; i < 3; ++i)
            c[i] = Sat(K::Pixel(src, i, c[i], da));
        pd::StoreDivInt(d, c, K::PixelAlpha(da, src.J));
    }
    // Blocks of targets with alpha: premultiplied, composed, divided back (single precision).
    static void Block(const uint8_t* s, uint8_t* d, uint32_t a) {
        const uint32_t da = d[3];
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M(d[i], da);
        if (K::kBlockKeeps && a == 0)
            return pd::StoreDivRne(d, c, da);
        for (int i = 0; i < 3; ++i)
            c[i] = Sat(K::Block(s[i], a, c[i], da, false));
        pd::StoreDivRne(d, c, K::BlockAlpha(da, a));
    }
    // Opaque targets, per pixel: the stored channel with a target alpha of 255; alpha 255.
    static void Opaque(uint8_t* d, const PixSrc& src) {
        if (K::kPixelSkips && src.Sa == 0)
            return;
        for (int i = 0; i < 3; ++i)
            d[i] = Sat(K::Pixel(src, i, d[i], 255));
        d[3] = 255;
    }
    // Opaque targets, blocks: the stored channel and alpha; alpha 255.
    static void OpaqueBlock(const uint8_t* s, uint8_t* d, uint32_t a) {
        if (K::kBlockKeeps && a == 0)
            return;
        for (int i = 0; i < 3; ++i)
            d[i] = Sat(K::Block(s[i], a, d[i], d[3], true));
        d[3] = 255;
    }
};

// How a block takes its source alpha a: m(sa, w), sa itself, or the interior weight w alone.
enum class BlockAlpha : uint8_t { Weighted, Plain, Weight };

inline uint32_t BlockAlphaOf(BlockAlpha rule, uint32_t sa, uint32_t w) {
    return rule == BlockAlpha::Weighted ? M(sa, w) : (rule == BlockAlpha::Plain ? sa : w);
}

// Four block pixels: through the rule's own four-pixel form where it has one (K::kBlock4),
// otherwise one pixel after the other.
template <class K, BlockAlpha R, bool Opaque>
inline void Block4(const uint8_t* s, uint8_t* d, uint32_t w) {
    if constexpr (K::kBlock4) {
        K::template Block4<R, Opaque>(s, d, w);
    } else {
        for (int i = 0; i < 4; ++i) {
            const uint8_t* sp = s + 4 * i;
            uint8_t* dp = d + 4 * i;
            const uint32_t a = BlockAlphaOf(R, sp[3], w);
            if constexpr (Opaque)
                Classes<K>::OpaqueBlock(sp, dp, a);
            else
                Classes<K>::Block(sp, dp, a);
        }
    }
}

// Operator shapes by variant class (the row walkers call Edge, Tail and Block).
template <class K> struct V02 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Edge(d, MakeSrc<K>(s, W8(w), Weigh::Weighted));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Scalar(d, MakeSrc<K>(s, W8(w), Weigh::Weighted));
    }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        Block4<K, BlockAlpha::Weighted, false>(s, d, W8(w));
    }
};
template <class K> struct V46 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Edge(d, MakeSrc<K>(s, 255, Weigh::Plain, W8(w)));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Scalar(d, MakeSrc<K>(s, 255, Weigh::Plain, W8(w)));
    }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        Block4<K, BlockAlpha::Plain, false>(s, d, 255);
    }
};
template <class K> struct V1 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Opaque(d, MakeSrc<K>(s, W8(w), Weigh::Weighted));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        Block4<K, BlockAlpha::Weighted, true>(s, d, W8(w));
    }
};
template <class K> struct V57 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) {
        Classes<K>::Opaque(d, MakeSrc<K>(s, 255, Weigh::Plain));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { Edge(s, d, 255); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        Block4<K, BlockAlpha::Plain, true>(s, d, 255);
    }
};
template <class K> struct V3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Opaque(d, MakeSrc<K>(s, W8(w), Weigh::Opacity3));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        Block4<K, BlockAlpha::Weight, true>(s, d, W8(w));
    }
};
// Second operator of variant 7: edges as variant 5, the pixels between by the mode's own rules.
template <class K> struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { V57<K>::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { K::Inner7Tail(s, d); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        if constexpr (K::kBlock4) {
            K::Inner7Block4(s, d);
        } else {
            for (int i = 0; i < 4; ++i)
                K::Inner7Block(s + 4 * i, d + 4 * i);
        }
    }
};

// The operators of every variant (index = LayerVariant). The second operator of variant 6, where
// the mode has one, composes as vector {4, 6} does; without it the vector operator serves every
// row, with the same pixels.
template <class K, bool HasSecond6> struct Operators {
    static constexpr RowOp vector02 = &RowVector<V02<K>>;
    static constexpr RowOp scalar0 = &RowNarrow<V02<K>>;
    static constexpr RowOp vector46 = &RowVector<V46<K>>;
    static constexpr RowOp scalar4 = &RowNarrow<V46<K>>;
    static constexpr RowOp vector1 = &RowVector<V1<K>>;
    static constexpr RowOp scalar1 = &RowNarrow<V1<K>>;
    static constexpr RowOp vector57 = &RowVector<V57<K>>;
    static constexpr RowOp scalar5 = &RowNarrow<V57<K>>;
    static constexpr RowOp vector3 = &RowVector<V3<K>>;
    static constexpr RowOp second6 = HasSecond6 ? vector46 : nullptr;
    static constexpr RowOp second7 = &RowVector<Second7<K>>;

    static constexpr LayerOps ops[8] = {
        {vector02, scalar0, nullptr, nullptr}, {vector1, scalar1, nullptr, nullptr},
        {vector02, nullptr, nullptr, nullptr}, {vector3, nullptr, nullptr, nullptr},
        {vector46, scalar4, nullptr, nullptr}, {vector57, scalar5, nullptr, nullptr},
        {vector46, nullptr, second6, nullptr}, {vector57, nullptr, second7, nullptr},
    };
    static constexpr LayerOps scalarOps = {scalar0, scalar0, scalar0, nullptr};
};

// The source-over alpha as most of these modes write it: A1 per pixel, A2 in blocks.
struct UnionAlpha {
    static uint32_t PixelAlpha(uint32_t da, uint32_t J) { return J + da - M(da, J); }
    static uint32_t BlockAlpha(uint32_t da, uint32_t a) { return da + M(a, 255 - da); }
};

} // namespace qc::pixel::layer::cls
