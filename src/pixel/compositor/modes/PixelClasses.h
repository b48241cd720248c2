#pragma once
// The five pixel classes of the modes that compose each colour channel by its own rule with the
// source-over alpha (overlay, hard light, soft light, difference, exclusion, divide, colour dodge,
// colour burn), and the operators built from them. A mode is one rule K:
//
//   K::Pixel(src, i, D, Y)        edge, one-by-one and opaque pixels, channel i: D is the stored
//                                 channel at row edges and on opaque targets, the premultiplied
//                                 m(d, da) in one-by-one pixels; Y the target alpha (255 on
//                                 opaque targets)
//   K::BlockLanes<Opaque>(sc, a, D, da)  pixels composed four at a time, one channel of the four
//                                 in 32-bit lanes (modes/ChannelLanes.h): raw source channel sc,
//                                 block source alpha a, D = m(d, da) (the stored d on opaque
//                                 targets), the stored target alpha da
//   K::PixelAlpha(da, J)          alpha of the one-pixel classes on targets with alpha
//   K::Inner7Lanes(sc, dc), K::Inner7Tail(s, d)  blocks and tail of the pixels between of the
//                                 second operator of variant 7, which read the raw source
//   K::kPixelSkips                an edge, one-by-one or opaque pixel whose Sa is 0 is not
//                                 composed (one-by-one pixels are still premultiplied and
//                                 divided back)
//   K::kBlockKeeps                a block pixel whose a is 0 keeps m(d, da) (divided back) and
//                                 an opaque block pixel stays as it is
//   K::kPlainAlphaWeighted        the plain operators of targets with alpha still weigh the
//                                 alpha (not the colour) of their edge and one-by-one pixels
//   K::kV3AlphaIsWeight           variant 3 takes Sa = w also at a weight of 255
//   K::kInner7Packed              those blocks come whole from K::Inner7Packed(S, D) (16 bytes of
//                                 each) in place of K::Inner7Lanes
//   K::kOverAlpha                 blocks write A3 = a + m(da, 255 - a) in place of the union
//                                 alpha A2 = da + m(a, 255 - da)
//
// Source values: weighted variants 0, 1, 2: Sa = m(sa, w), Sca = m(m(s, sa), w), blocks a =
// m(sa, w); variant 3: Sa = w below 255 (sa at 255), Sca = m(m(s, sa), w), blocks a = w (the
// source alpha not read); variants 4 to 7: Sa = sa, Sca = m(s, sa), blocks a = sa.
//
// Every byte goes out saturated: where a formula leaves 0..255 (edge pixels whose stored colour
// lies above the stored alpha, opaque targets whose alpha byte is not 255) the byte is clamped.

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "pixel/compositor/Lanes.h"
#include "pixel/compositor/modes/ChannelLanes.h"
#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::cls {

using pd::M;
using pd::W8;

inline uint8_t Sat(int64_t v) {
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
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
    // Opaque targets, per pixel: the stored channel with a target alpha of 255; alpha 255.
    static void Opaque(uint8_t* d, const PixSrc& src) {
        if (K::kPixelSkips && src.Sa == 0)
            return;
        for (int i = 0; i < 3; ++i)
            d[i] = Sat(K::Pixel(src, i, d[i], 255));
        d[3] = 255;
    }
};

// How a block takes its source alpha a: m(sa, w), sa itself, or the interior weight w alone.
enum class BlockAlpha : uint8_t { Weighted, Plain, Weight };

// A rule may give its opaque-target block form in 16-bit lanes, eight channels a register:
// K::OpaquePacked16(sc, a, dc) with the channels and the block source alpha of two pixels
// (the alpha lanes are ignored), the same bytes as BlockLanes<true> before the saturation.
template <class K>
concept HasOpaquePacked16 = requires(__m128i v) {
    K::OpaquePacked16(v, v, v);
};

// A rule may give its opaque-target block form for stored alphas of 255 in the same way:
// K::FullAlphaPacked16(sc, a, dc), the same bytes as BlockLanes<true> with da = 255.
template <class K>
concept HasFullAlphaPacked16 = requires(__m128i v) {
    K::FullAlphaPacked16(v, v, v);
};

// A rule may give whole opaque-target blocks (K::kFullAlphaBlock): K::FullAlphaBlock<R>(s, d,
// S, Dpx, w) composes the four pixels loaded in S and Dpx and stores them at d, taking the
// lane form (LaneBlock4<K, R, true, false>) for blocks whose stored alphas are not all 255.
template <class K>
concept HasFullAlphaBlock = requires {
    requires K::kFullAlphaBlock;
};

template <class K>
concept SpreadsWeightedAlpha = requires {
    requires K::kSpreadWeightedAlpha;
};

template <class K, BlockAlpha R, bool FullAlpha = false>
[[gnu::always_inline]] inline void PackedOpaqueLoaded(const __m128i S, const __m128i Dpx,
                                                      uint8_t* d, uint32_t w) {
    using namespace lanes;
    __m128i s0, s1, d0, d1;
    Widen(S, s0, s1);
    Widen(Dpx, d0, d1);
    if constexpr (R == BlockAlpha::Weighted && SpreadsWeightedAlpha<K>) {
        // Weighted source alphas formed once for the four pixels in 32-bit lanes and spread to
        // the four lanes of each pixel (K::kSpreadWeightedAlpha: measured faster for some rules,
        // slower for others).
        auto form = [&](__m128i sc, __m128i a, __m128i dc) [[gnu::always_inline]] {
            if constexpr (FullAlpha)
                return K::FullAlphaPacked16(sc, a, dc);
            else
                return K::OpaquePacked16(sc, a, dc);
        };
        const __m128i a32 = M8(_mm_srli_epi32(S, 24), Set(int32_t(w)));
        const __m128i both = _mm_or_si128(a32, _mm_slli_epi32(a32, 16));
        __m128i out = OpaqueNarrow(form(s0, _mm_unpacklo_epi32(both, both), d0),
                                   form(s1, _mm_unpackhi_epi32(both, both), d1));
        if constexpr (K::kBlockKeeps)
            out = Select(Eq(a32, 0), Dpx, out);
        return Store(d, out);
    }
    const __m128i w16 = _mm_set1_epi16(int16_t(w));
    auto alpha = [&](__m128i s16) [[gnu::always_inline]] {
        if constexpr (R == BlockAlpha::Weight)
            return w16;
        const __m128i sa16 = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s16, 0xFF), 0xFF);
        if constexpr (R == BlockAlpha::Weighted)
            return M16(sa16, w16);
        return sa16;
    };
    auto form = [&](__m128i sc, __m128i dc) [[gnu::always_inline]] {
        if constexpr (FullAlpha)
            return K::FullAlphaPacked16(sc, alpha(sc), dc);
        else
            return K::OpaquePacked16(sc, alpha(sc), dc);
    };
    __m128i out = OpaqueNarrow(form(s0, d0), form(s1, d1));
    if constexpr (K::kBlockKeeps) {
        const __m128i sa = _mm_srli_epi32(S, 24);
        const __m128i a = R == BlockAlpha::Weighted
                              ? M8(sa, Set(int32_t(w)))
                              : (R == BlockAlpha::Plain ? sa : Set(int32_t(w)));
        out = Select(Eq(a, 0), Dpx, out);
    }
    Store(d, out);
}

template <class K, BlockAlpha R>
[[gnu::always_inline]] inline void PackedOpaqueBlock4(const uint8_t* s, uint8_t* d, uint32_t w) {
    PackedOpaqueLoaded<K, R>(lanes::Load(s), lanes::Load(d), d, w);
}

// A rule may give its block form for targets with alpha in 16-bit lanes, eight channels a
// register: K::AlphaPacked16(sc, a, D, da) with the channels, the block source alpha and the
// stored target alpha of two pixels and D = m(d, da), the same values as BlockLanes<false> for
// every D up to da, never below 0 (above 255 read as 255).
template <class K>
concept HasAlphaPacked16 = requires(__m128i v) {
    K::AlphaPacked16(v, v, v, v);
};

// A rule that keeps block pixels whose a is 0 may form them so in K::AlphaPacked16 already
// (K::kAlphaPackedKeeps: D where a is 0).
template <class K>
concept AlphaPackedKeeps = requires {
    requires K::kAlphaPackedKeeps;
};

// A block over a target with alpha in two steps: the constructor loads the pixels and issues
// the division of the composed alpha (the divisor half of the block divide back); Finish forms
// the colours, divides them back and stores the block, Behind forms the colours and hands the
// block to the row walk, which divides it back after composing the next (pd::WalkDivided).
template <class K, BlockAlpha R> struct AlphaBlock {
    struct Half {
        __m128i s16, d16, a, da;
    };
    Half h0, h1;
    Sse2Lanes::Divisor back;

    [[gnu::always_inline]] static Half Split(__m128i s16, __m128i d16, uint32_t w) {
        Half h{s16, d16, _mm_set1_epi16(int16_t(w)), sse2::AlphaLanes(d16)};
        if constexpr (R != BlockAlpha::Weight) {
            const __m128i sa = sse2::AlphaLanes(s16);
            h.a = R == BlockAlpha::Weighted ? lanes::M16(sa, h.a) : sa;
        }
        return h;
    }
    // A pixel kept (a = 0) has the composed alpha da either way.
    [[gnu::always_inline]] static __m128i Composed(const Half& h) {
        const __m128i k255 = _mm_set1_epi16(255);
        return K::kOverAlpha ? _mm_add_epi16(h.a, lanes::M16(h.da, _mm_sub_epi16(k255, h.a)))
                             : _mm_add_epi16(h.da, lanes::M16(h.a, _mm_sub_epi16(k255, h.da)));
    }
    [[gnu::always_inline]] AlphaBlock(__m128i S, __m128i Dpx, uint32_t w)
        : h0(Split(_mm_unpacklo_epi8(S, _mm_setzero_si128()),
                   _mm_unpacklo_epi8(Dpx, _mm_setzero_si128()), w)),
          h1(Split(_mm_unpackhi_epi8(S, _mm_setzero_si128()),
                   _mm_unpackhi_epi8(Dpx, _mm_setzero_si128()), w)),
          back(Sse2Lanes::DivisorOf({Composed(h0), Composed(h1)})) {}
    [[gnu::always_inline]] static __m128i Colour(const Half& h) {
        const __m128i Dca = lanes::M16(h.d16, h.da);
        const __m128i v = K::AlphaPacked16(h.s16, h.a, Dca, h.da);
        if constexpr (K::kBlockKeeps && !AlphaPackedKeeps<K>) {
            const __m128i keep = _mm_cmpeq_epi16(h.a, _mm_setzero_si128());
            return _mm_or_si128(_mm_and_si128(keep, Dca), _mm_andnot_si128(keep, v));
        }
        return v;
    }
    // The block composed, waiting for its divide back (the row walk divides it back one block
    // behind).
    [[gnu::always_inline]] pd::lanes::Divided Behind() const {
        return {{Colour(h0), Colour(h1)}, back};
    }
    [[gnu::always_inline]] void Finish(uint8_t* d) const {
        lanes::Store(d, Sse2Lanes::DivideBackBy({Colour(h0), Colour(h1)}, back));
    }
};

template <class K, BlockAlpha R>
[[gnu::always_inline]] inline void PackedAlphaBlock4(const __m128i S, const __m128i Dpx, uint8_t* d,
                                                     uint32_t w) {
    AlphaBlock<K, R>(S, Dpx, w).Finish(d);
}

// Four block pixels in lanes, from the rule's channel form K::BlockLanes<Opaque>(sc, a, D, da);
// the alpha, the pixels under a = 0 and the divide back as the one-pixel block classes do them.
template <class K, BlockAlpha R, bool Opaque, bool Whole = true>
inline void LaneBlock4(const uint8_t* s, uint8_t* d, uint32_t w) {
    using namespace lanes;
    const __m128i S = Load(s), Dpx = Load(d);
    if constexpr (Opaque && Whole && HasFullAlphaBlock<K>)
        return K::template FullAlphaBlock<R>(s, d, S, Dpx, w);
    if constexpr (Opaque && HasOpaquePacked16<K>) {
        return PackedOpaqueLoaded<K, R>(S, Dpx, d, w);
    }
    if constexpr (!Opaque && HasAlphaPacked16<K>) {
        return PackedAlphaBlock4<K, R>(S, Dpx, d, w);
    }
    if constexpr (Opaque && HasFullAlphaPacked16<K>) {
        const __m128i ones = _mm_cmpeq_epi32(S, S);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_or_si128(Dpx, _mm_srli_epi32(ones, 8)), ones)) ==
            0xFFFF)
            return PackedOpaqueLoaded<K, R, true>(S, Dpx, d, w);
    }
    const __m128i da = _mm_srli_epi32(Dpx, 24), sa = _mm_srli_epi32(S, 24);
    const __m128i a = R == BlockAlpha::Weighted ? M8(sa, Set(int32_t(w)))
                                                : (R == BlockAlpha::Plain ? sa : Set(int32_t(w)));
    const __m128i keep = K::kBlockKeeps ? Eq(a, 0) : _mm_setzero_si128();
    __m128i out = _mm_setzero_si128();
    if constexpr (Opaque) {
        _Pragma("GCC unroll 3") // channels side by side: constant shifts, divisions overlapped
            for (int c = 0; c < 3; ++c) {
            const __m128i v =
                K::template BlockLanes<true>(Channel(S, 8 * c), a, Channel(Dpx, 8 * c), da);
            out = _mm_or_si128(out, _mm_slli_epi32(Clamp8(v), 8 * c));
        }
        out = Select(keep, Dpx, _mm_or_si128(out, Set(int32_t(0xFF000000u))));
    } else {
        const __m128i inv = _mm_sub_epi32(Set(255), da);
        const __m128i composed = K::kOverAlpha
                                     ? _mm_add_epi32(a, M8(da, _mm_sub_epi32(Set(255), a)))
                                     : _mm_add_epi32(da, M8(a, inv));
        const __m128i alpha = Select(keep, da, composed);
        _Pragma("GCC unroll 3") // channels side by side: constant shifts, divisions overlapped
            for (int c = 0; c < 3; ++c) {
            const __m128i Dca = M8(Channel(Dpx, 8 * c), da);
            const __m128i v = Select(
                keep, Dca, Clamp8(K::template BlockLanes<false>(Channel(S, 8 * c), a, Dca, da)));
            // Divide back: nearest even of float(255 v) / float(alpha or 255), capped at 255.
            const __m128i q = RoundDiv255(_mm_sub_epi32(_mm_slli_epi32(v, 8), v), alpha);
            out = _mm_or_si128(out, _mm_slli_epi32(q, 8 * c));
        }
        out = _mm_or_si128(out, _mm_slli_epi32(alpha, 24));
    }
    Store(d, out);
}

// Opaque-target blocks: whole (K::FullAlphaBlock, inline in the row walk) or in lanes.
template <class K, BlockAlpha R>
[[gnu::always_inline]] inline void OpaqueBlock4(const uint8_t* s, uint8_t* d, uint32_t w) {
    if constexpr (HasFullAlphaBlock<K>)
        K::template FullAlphaBlock<R>(s, d, lanes::Load(s), lanes::Load(d), w);
    else
        LaneBlock4<K, R, true>(s, d, w);
}

// A rule may keep the blocks of variants 4 to 7 over targets with alpha whole, each divided back
// as it is composed (difference: measured faster so).
template <class K>
concept PlainBlocksWhole = requires {
    requires K::kPlainBlocksWhole;
};

// Operator shapes by variant class (the row walkers call Edge, Tail and Block).
template <class K> struct V02 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Edge(d, MakeSrc<K>(s, W8(w), Weigh::Weighted));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Scalar(d, MakeSrc<K>(s, W8(w), Weigh::Weighted));
    }
    // Rules with packed blocks hand the block back composed, its division issued (the row walk
    // divides it back after composing the next one).
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        if constexpr (HasAlphaPacked16<K>)
            return AlphaBlock<K, BlockAlpha::Weighted>(lanes::Load(s), lanes::Load(d), W8(w))
                .Behind();
        else
            LaneBlock4<K, BlockAlpha::Weighted, false>(s, d, W8(w));
    }
};
template <class K> struct V46 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Edge(d, MakeSrc<K>(s, 255, Weigh::Plain, W8(w)));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Scalar(d, MakeSrc<K>(s, 255, Weigh::Plain, W8(w)));
    }
    // As V02 does, unless the rule keeps these blocks whole (K::kPlainBlocksWhole).
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t) {
        if constexpr (HasAlphaPacked16<K> && !PlainBlocksWhole<K>)
            return AlphaBlock<K, BlockAlpha::Plain>(lanes::Load(s), lanes::Load(d), 255).Behind();
        else
            LaneBlock4<K, BlockAlpha::Plain, false>(s, d, 255);
    }
};
template <class K> struct V1 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Opaque(d, MakeSrc<K>(s, W8(w), Weigh::Weighted));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        OpaqueBlock4<K, BlockAlpha::Weighted>(s, d, W8(w));
    }
};
template <class K> struct V57 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) {
        Classes<K>::Opaque(d, MakeSrc<K>(s, 255, Weigh::Plain));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { Edge(s, d, 255); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        OpaqueBlock4<K, BlockAlpha::Plain>(s, d, 255);
    }
};
template <class K> struct V3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Classes<K>::Opaque(d, MakeSrc<K>(s, W8(w), Weigh::Opacity3));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        OpaqueBlock4<K, BlockAlpha::Weight>(s, d, W8(w));
    }
};
// Second operator of variant 7: edges as variant 5, the pixels between by the mode's own rules.
template <class K> struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { V57<K>::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { K::Inner7Tail(s, d); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        if constexpr (K::kInner7Packed) {
            lanes::Store(d, K::Inner7Packed(lanes::Load(s), lanes::Load(d)));
        } else {
            const __m128i S = lanes::Load(s), D = lanes::Load(d);
            __m128i out = lanes::Set(int32_t(0xFF000000u));
            _Pragma("GCC unroll 3") // channels side by side: constant shifts, divisions overlapped
                for (int c = 0; c < 3; ++c) {
                const __m128i v =
                    K::Inner7Lanes(lanes::Channel(S, 8 * c), lanes::Channel(D, 8 * c));
                out = _mm_or_si128(out, _mm_slli_epi32(lanes::Clamp8(v), 8 * c));
            }
            lanes::Store(d, out);
        }
    }
};

// The vector operator of opaque targets; rules with whole blocks walk with everything inline
// (the held weights stay in registers).
template <class Px>
[[gnu::flatten]] void RowVectorInline(const TargetView& t, int32_t x, int32_t y, uint32_t n,
                                      const uint8_t* src, const RowWeights& w) {
    const RowWeights held = w;
    WalkGrouped<Px>(t.Pixel(x, y), src, n, held);
}
template <class K, class Px> constexpr RowOp OpaqueVectorOp() {
    if constexpr (HasFullAlphaBlock<K>)
        return &RowVectorInline<Px>;
    else
        return &RowVector<Px>;
}

// The vector operator of blocks over targets with alpha: the walk that finishes each block after
// beginning the next where the blocks come back pending.
template <class Px> constexpr RowOp AlphaVectorOp() {
    if constexpr (!std::is_void_v<decltype(Px::Block(nullptr, nullptr, 0u))>)
        return &pd::RowHeld<Px>;
    else
        return &RowVector<Px>;
}

// The operators of every variant (index = LayerVariant). The second operator of variant 6, where
// the mode has one, composes as vector {4, 6} does; without it the vector operator serves every
// row, with the same pixels.
template <class K, bool HasSecond6> struct Operators {
    static constexpr RowOp vector02 = AlphaVectorOp<V02<K>>();
    static constexpr RowOp scalar0 = &RowNarrow<V02<K>>;
    static constexpr RowOp vector46 = AlphaVectorOp<V46<K>>();
    static constexpr RowOp scalar4 = &RowNarrow<V46<K>>;
    static constexpr RowOp vector1 = OpaqueVectorOp<K, V1<K>>();
    static constexpr RowOp scalar1 = &RowNarrow<V1<K>>;
    static constexpr RowOp vector57 = OpaqueVectorOp<K, V57<K>>();
    static constexpr RowOp scalar5 = &RowNarrow<V57<K>>;
    static constexpr RowOp vector3 = OpaqueVectorOp<K, V3<K>>();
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

// The union alpha as most of these modes write it: A1 per pixel (A2 in blocks).
struct UnionAlpha {
    static constexpr bool kOverAlpha = false;
    static constexpr bool kInner7Packed = false;
    static uint32_t PixelAlpha(uint32_t da, uint32_t J) { return J + da - M(da, J); }
};

} // namespace qc::pixel::layer::cls
