#pragma once
// Pieces shared by the pixel policies of the Porter-Duff modes (clear, source, destination,
// destination over, in, out, atop, xor). A policy gives Edge and Tail for one pixel and Block
// for four, in the lanes of PorterDuffLanes.h; Quad turns a per-pixel BlockPx into Block for
// policies written one pixel at a time.
//
// Every byte goes out through Out8: where a formula can exceed 255 (stored colours above the
// stored alpha at row edges, source alphas above the interior weight in the blocks of the
// full-opacity operators) the byte saturates instead of keeping its low 8 bits.

#include <array>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "pixel/compositor/Arith.h"
#include "pixel/compositor/RowWalk.h"
#include "pixel/compositor/modes/PorterDuffLanes.h"

namespace qc::pixel::layer::pd {

inline uint32_t M(uint32_t a, uint32_t b) {
    return uint32_t(Mul8(int32_t(a), int32_t(b)));
}
inline uint8_t Out8(uint32_t v) {
    return uint8_t(v > 255 ? 255 : v);
}
// A composed value r taken with weight w against the old value x.
inline uint32_t Cover(uint32_t r, uint32_t x, uint32_t w) {
    return M(r, w) + M(x, 255 - w);
}
inline uint32_t W8(uint32_t w) {
    return w & 255;
}

// Stores colour channels c[0..2] divided back by a (per pixel: truncating) and alpha a.
inline void StoreDivInt(uint8_t* d, const uint32_t* c, uint32_t a) {
    for (int i = 0; i < 3; ++i)
        d[i] = Out8(DivBackInt(c[i], a));
    d[3] = Out8(a);
}
// The same with the block divide back (nearest even of the single-precision quotient).
inline void StoreDivRne(uint8_t* d, const uint32_t* c, uint32_t a) {
    const uint32_t a8 = a > 255 ? 255 : a;
    for (int i = 0; i < 3; ++i)
        d[i] = Out8(DivBackRne(c[i] > 255 ? 255 : c[i], a8));
    d[3] = Out8(a);
}
inline void Store(uint8_t* d, const uint32_t* c, uint32_t a) {
    for (int i = 0; i < 3; ++i)
        d[i] = Out8(c[i]);
    d[3] = Out8(a);
}
// Each of the four bytes x becomes m(x, k).
inline void ScaleAll(uint8_t* d, uint32_t k) {
    for (int i = 0; i < 4; ++i)
        d[i] = Out8(M(d[i], k));
}

// The vector walk (first pixel, blocks of four, tail, last pixel) for policies whose blocks
// come back pending, to be finished and stored by pending.Finish(d): each block is finished
// after the next one is begun, so the division of the next block runs while this one is divided
// back (lanes::Divided: the block composed and waiting for its divide back, the walk dividing
// back one block behind). The blocks are the walker's; only the order of their loads and stores
// changes.
template <class Px>
[[gnu::always_inline]] inline void WalkDivided(uint8_t* d, const uint8_t* s, uint32_t n,
                                               const RowWeights& w) {
    if (n <= 1) {
        Px::Edge(s, d, w.last);
        return;
    }
    Px::Edge(s, d, w.first);
    uint32_t i = 1;
    if (const uint32_t blocks = (n - 2) / 4; blocks > 0) {
        auto pending = Px::Block(s + 4 * i, d + 4 * i, w.inner);
        for (uint32_t b = 1; b < blocks; ++b, i += 4) {
            const auto next = Px::Block(s + 4 * (i + 4), d + 4 * (i + 4), w.inner);
            pending.Finish(d + 4 * i);
            pending = next;
        }
        pending.Finish(d + 4 * i);
        i += 4;
    }
    for (; i < n - 1; ++i)
        Px::Tail(s + 4 * i, d + 4 * i, w.inner);
    Px::Edge(s + 4 * (n - 1), d + 4 * (n - 1), w.last);
}

// The vector row operator with its weights held in a local copy and the walk compiled in one
// piece: the blocks then keep the interior weight and the constants made from it in registers
// (through a reference, every store to the row could change them, so they would be read and
// spread again block after block). Blocks that come back pending walk with WalkDivided.
template <class Px>
[[gnu::flatten]] void RowBlocks(const TargetView& t, int32_t x, int32_t y, uint32_t n,
                                const uint8_t* src, const RowWeights& w) {
    const RowWeights held = w;
    using BlockResult = decltype(Px::Block(src, t.Pixel(x, y), 0u));
    if constexpr (!std::is_void_v<BlockResult>)
        WalkDivided<Px>(t.Pixel(x, y), src, n, held);
    else
        WalkGrouped<Px>(t.Pixel(x, y), src, n, held);
}

// The same walk of pending blocks with the edge and tail pixels compiled as the compiler
// chooses (measured faster for the per-channel modes, whose one-pixel classes are large).
template <class Px>
void RowHeld(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
             const RowWeights& w) {
    const RowWeights held = w;
    WalkDivided<Px>(t.Pixel(x, y), src, n, held);
}

// Four pixels of a block, each by the block formula.
template <class P> struct Quad : P {
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        for (int i = 0; i < 4; ++i)
            P::BlockPx(s + 4 * i, d + 4 * i, w);
    }
};

// Operators that read no weight at all (the second operator of variant 6 and its likes).
template <class P> struct Plain {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { P::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { P::Tail(s, d, 255); }
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t) {
        return P::Block(s, d, 255);
    }
};

// Every pixel handed becomes transparent black; the source is not read.
struct Zero {
    static void Edge(const uint8_t*, uint8_t* d, uint32_t) { std::memset(d, 0, 4); }
    static void Tail(const uint8_t*, uint8_t* d, uint32_t) { std::memset(d, 0, 4); }
    [[gnu::always_inline]] static void Block(const uint8_t*, uint8_t* d, uint32_t) {
        std::memset(d, 0, 16);
    }
};

// Second operators of variant 7 that leave the pixels between the first and the last as they are.
template <class EdgeRule> struct EdgesOnly {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { EdgeRule::Edge(s, d); }
    static void Tail(const uint8_t*, uint8_t*, uint32_t) {}
    [[gnu::always_inline]] static void Block(const uint8_t*, uint8_t*, uint32_t) {}
};
// ... and those that clear them.
template <class EdgeRule> struct EdgesThenZero {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { EdgeRule::Edge(s, d); }
    static void Tail(const uint8_t*, uint8_t* d, uint32_t) { std::memset(d, 0, 4); }
    [[gnu::always_inline]] static void Block(const uint8_t*, uint8_t* d, uint32_t) {
        std::memset(d, 0, 16);
    }
};

// The standard operator shapes of the in, out and atop modes, from a class set K giving
//   Edge, Scalar, Opaque (one pixel) and Block02, Block46, OpaqueBlock1, OpaqueBlock57 (a block
//   of four pixels), all (s, d, w).
// vector {0, 2} / scalar 0: edges, tail and blocks with their weights;
// vector {4, 6} / scalar 4: edges and tail at 255, blocks by their own rule (interior weight or
// none); vector {1} / scalar 1: the opaque class with weights, opaque blocks of variant 1; vector
// {5, 7} / scalar 5: the opaque class at 255, opaque blocks of variants 5 and 7.
template <class K> struct V02 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { K::Edge(s, d, W8(w)); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { K::Scalar(s, d, W8(w)); }
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        return K::Block02(s, d, W8(w));
    }
};
template <class K> struct V46 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { K::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { K::Scalar(s, d, 255); }
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        return K::Block46(s, d, W8(w));
    }
};
template <class K> struct V1 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { K::Opaque(s, d, W8(w)); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { K::Opaque(s, d, W8(w)); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        K::OpaqueBlock1(s, d, W8(w));
    }
};
template <class K> struct V57 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { K::Opaque(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { K::Opaque(s, d, 255); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        K::OpaqueBlock57(s, d, W8(w));
    }
};
// Destination in and destination out weigh every byte of the target by one factor of the source
// alpha: F::Pixel(sa, w) for the per-pixel classes, F::Block02(w) and F::Block46(w) the lane
// factors of the blocks of variants 0, 2 and 1 and of variants 4 to 7.
template <class F> struct TargetScaled {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { ScaleAll(d, F::Pixel(s[3], w)); }
    static void Opaque(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void Scalar(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t da = d[3], f = F::Pixel(s[3], w);
        const uint32_t c[3] = {M(M(d[0], da), f), M(M(d[1], da), f), M(M(d[2], da), f)};
        StoreDivInt(d, c, M(da, f));
    }
    template <class KF>
    [[gnu::always_inline]] static auto BlockBy(const uint8_t* s, uint8_t* d, KF factor) {
        return lanes::BlockDivided(s, d, [&](const lanes::Half& h, __m128i& c, __m128i& a) {
            const __m128i k = factor(h);
            c = lanes::M8(lanes::M8(h.d, h.da), k);
            a = lanes::M8(h.da, k);
        });
    }
    [[gnu::always_inline]] static auto Block02(const uint8_t* s, uint8_t* d, uint32_t w) {
        return BlockBy(s, d, F::Block02(w));
    }
    [[gnu::always_inline]] static auto Block46(const uint8_t* s, uint8_t* d, uint32_t w) {
        return BlockBy(s, d, F::Block46(w));
    }
    [[gnu::always_inline]] static void OpaqueBlock1(const uint8_t* s, uint8_t* d, uint32_t w) {
        lanes::BlockScaled(s, d, F::Block02(w));
    }
    [[gnu::always_inline]] static void OpaqueBlock57(const uint8_t* s, uint8_t* d, uint32_t w) {
        lanes::BlockScaled(s, d, F::Block46(w));
    }
};

// Source in (Out false) and source out (Out true), per pixel: with t = da or 255 - da, the
// composed r = m(m(s, sa), t), ra = m(t, sa), weighed against the stored target (edge) or the
// premultiplied one with integer divide back (scalar).
template <bool Out> struct SourceKept {
    static uint32_t T(uint32_t da) { return Out ? 255 - da : da; }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t da = d[3], t = T(da);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = Cover(M(M(s[i], s[3]), t), d[i], w);
        Store(d, c, Cover(M(t, s[3]), da, w));
    }
    static void Scalar(const uint8_t* s, uint8_t* d, uint32_t w) {
        const uint32_t da = d[3], t = T(da);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = Cover(M(M(s[i], s[3]), t), M(d[i], da), w);
        StoreDivInt(d, c, Cover(M(t, s[3]), da, w));
    }
};

template <class K> struct Standard {
    static constexpr RowOp vector02 = &RowBlocks<V02<K>>;
    static constexpr RowOp scalar0 = &RowNarrow<V02<K>>;
    static constexpr RowOp vector46 = &RowBlocks<V46<K>>;
    static constexpr RowOp scalar4 = &RowNarrow<V46<K>>;
    // Second operator of variant 6: vector {4, 6} with the interior weight fixed at 255.
    static constexpr RowOp second6 = &RowBlocks<Plain<V46<K>>>;
    static constexpr RowOp vector1 = &RowBlocks<V1<K>>;
    static constexpr RowOp scalar1 = &RowNarrow<V1<K>>;
    static constexpr RowOp vector57 = &RowBlocks<V57<K>>;
    static constexpr RowOp scalar5 = &RowNarrow<V57<K>>;
    // The standard layout by variant: vector and scalar operators of 0, 1, 4 and 5, the vector
    // operator of 2, variant 3's own, and the second operators of 6 and 7 (null: the vector
    // operator serves every row).
    static constexpr std::array<LayerOps, 8> Layout(RowOp vector3, RowOp second6, RowOp second7) {
        return {{{vector02, scalar0, nullptr, nullptr},
                 {vector1, scalar1, nullptr, nullptr},
                 {vector02, nullptr, nullptr, nullptr},
                 {vector3, nullptr, nullptr, nullptr},
                 {vector46, scalar4, nullptr, nullptr},
                 {vector57, scalar5, nullptr, nullptr},
                 {vector46, nullptr, second6, nullptr},
                 {vector57, nullptr, second7, nullptr}}};
    }
    static constexpr LayerOps kScalarOps = {scalar0, scalar0, scalar0, nullptr};
};

} // namespace qc::pixel::layer::pd
