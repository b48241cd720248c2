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
#include <type_traits>

#include "pixel/compositor/Lanes.h"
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

// Blocks of four pixels in SSE2 lanes: each half of a block holds two pixels as 16-bit lanes
// B G R A B G R A. A mode rule gives
//   K::BlockV(x, da, s, sa, w, Sa, Sb)   the colour lanes of its block formula (x, da, Sa, Sb as
//                                        in Block; s the raw channel, sa and w as in BlockSrc)
//   K::BlockAlphaV(da, Sa), K::OpaqueBlockAlphaV(da, Sa, v1)
//   K::Inner7V(d, s)                     the pixels between of the second operator of variant 7
//   K::OpaqueBlockWholeV(d, s, Sa)       optional: the four lanes (alpha included) of an opaque
//                                        target's block in one formula
//   K::OpaqueBlockV(x, s, sa, w, Sa)     optional: a shorter colour form for opaque targets
//   K::OpaqueBlockSingleV(x, s, a)       optional: the same where the source weighs in by one
//                                        factor (variants 3, 5 and 7: sa w = 255 a)
//   K::BlockSingleV(x, da, s, a)         optional: BlockV of the plain alpha-target blocks
//                                        (variants 4 and 6: w = 255, Sa = sa = a)
//   K::OpaqueAlphaIs255(v1)              optional: opaque blocks always write alpha 255
//   K::kReadsSourceAlpha                 present where the formulas read sa beside Sa
// and gives, lane for lane, the bytes of its per-pixel Block.
namespace v {
using namespace sse2;

inline __m128i Set(int16_t k) {
    return _mm_set1_epi16(k);
}
inline __m128i Clamp(__m128i x) {
    return _mm_min_epi16(_mm_max_epi16(x, _mm_setzero_si128()), Set(255));
}
// Two 16-bit lanes multiplied into 32-bit lanes (unsigned): lanes 0-3 and 4-7 of the half.
struct Wide {
    __m128i lo, hi;
};
inline Wide Mul32(__m128i a, __m128i b) {
    const __m128i l = _mm_mullo_epi16(a, b), h = _mm_mulhi_epu16(a, b);
    return {_mm_unpacklo_epi16(l, h), _mm_unpackhi_epi16(l, h)};
}
inline Wide Add(const Wide& a, const Wide& b) {
    return {_mm_add_epi32(a.lo, b.lo), _mm_add_epi32(a.hi, b.hi)};
}
// The 65025 quotient of non-negative 32-bit lanes, packed back to 16 bits.
inline __m128i Q(const Wide& x) {
    auto q = [](__m128i t) { return _mm_srli_epi32(_mm_add_epi32(t, _mm_srli_epi32(t, 7)), 16); };
    return _mm_packs_epi32(q(x.lo), q(x.hi));
}
// Q(Mul32(a, b)) for b up to 255 in one high product: t + (t >> 7) is floor(129 t / 128), so the
// quotient is floor(a (129 b) / 2^23), and 129 b fits 16 bits.
inline __m128i QMul(__m128i a, __m128i b) {
    return _mm_srli_epi16(_mm_mulhi_epu16(a, _mm_mullo_epi16(b, Set(129))), 7);
}
inline __m128i A1(__m128i da, __m128i Sa) {
    return _mm_sub_epi16(_mm_add_epi16(Sa, da), M8(da, Sa));
}
inline __m128i A2(__m128i da, __m128i Sa) {
    return _mm_add_epi16(da, M8(Sa, _mm_sub_epi16(Set255(), da)));
}
inline __m128i A3(__m128i da, __m128i Sa) {
    return _mm_add_epi16(Sa, M8(da, _mm_sub_epi16(Set255(), Sa)));
}
// Colour lanes with the alpha lane taken from a.
inline __m128i WithAlpha(__m128i c, __m128i a) {
    const __m128i mask = AlphaMask16();
    return _mm_or_si128(_mm_andnot_si128(mask, c), _mm_and_si128(mask, a));
}

// Whether the four stored alphas of packed pixels are all 255.
inline bool AllAlpha255(__m128i packed) {
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(packed, _mm_set1_epi8(-1))) & 0x8888) == 0x8888;
}
// Packed pixels with the alpha bytes of `alpha`.
inline __m128i KeepAlphaBytes(__m128i packed, __m128i alpha) {
    const __m128i mask = _mm_set1_epi32(int32_t(0xFF000000u));
    return _mm_or_si128(_mm_andnot_si128(mask, packed), _mm_and_si128(mask, alpha));
}

enum class Target { Alpha, Opaque, Opaque1, Opaque3 };

// A block of a target with alpha composed (colour lanes c, alpha lanes a), its division started:
// the row walk stores it after composing the next block (pd::WalkDivided). Where the four alphas
// are 255 (a target of alpha 255 whose opaque flag is cleared, or a covering source) no division
// is needed: dividing by 255 gives the colours, capped at 255.
[[gnu::always_inline]] inline pd::lanes::Divided Divided(const Halves& c, const Halves& a) {
    // The alphas capped at 255 as the divide back caps them: four bytes of 255 divide by 255.
    const __m128i alphaBytes = _mm_packus_epi16(a.lo, a.hi);
    pd::lanes::Divided out{c, {}};
    if (AllAlpha255(alphaBytes))
        out.whole = true;
    else
        out.div = Sse2Lanes::DivisorOfBytes(alphaBytes);
    return out;
}

// Whether the opaque blocks of K (variant 1 or the others) always write alpha 255; where they
// write an alpha from the stored one instead, four stored alphas of 255 still give 255.
template <class K> constexpr bool OpaqueAlphaIs255(bool v1) {
    if constexpr (requires { K::OpaqueAlphaIs255(true); })
        return K::OpaqueAlphaIs255(v1);
    else
        return false;
}

// Values of the four pixels of a block, one in the high half of each 32-bit lane, spread to the
// four lanes of their pixel in the halves: two shuffles a half.
inline Halves SpreadPixels(__m128i a) {
    const __m128i lo = _mm_shufflelo_epi16(a, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128i hi = _mm_shufflehi_epi16(a, _MM_SHUFFLE(3, 3, 1, 1));
    return {_mm_unpacklo_epi32(lo, lo), _mm_unpackhi_epi32(hi, hi)};
}
// m(sa, w) of the four pixels of a block, in the high half of each 32-bit lane: sa w is the
// high half of the product of 256 sa (the alpha byte masked in place) and 256 w.
inline __m128i WeightedAlphaPixels(__m128i packed, uint32_t w) {
    const __m128i p = _mm_mulhi_epu16(_mm_and_si128(packed, _mm_set1_epi32(int32_t(0xFF000000u))),
                                      _mm_set1_epi16(int16_t(w << 8)));
    return _mm_srli_epi16(_mm_add_epi16(p, Set255()), 8);
}
// ... each in the four lanes of its pixel in the halves.
inline Halves WeightedAlpha(__m128i packed, uint32_t w) {
    return SpreadPixels(WeightedAlphaPixels(packed, w));
}
// A 16-bit constant in every lane that the compiler cannot see through: a product by it stays
// one multiply in place of a chain of shifts and adds.
inline __m128i Hidden(int16_t k) {
    __m128i v = _mm_set1_epi16(k);
    asm("" : "+x"(v));
    return v;
}

// Always inlined into the row walk, whose loop then keeps its constants in registers. Blocks of
// targets with alpha come back composed, their division started (stored by the row walk).
template <class K, Target T, bool Weighted>
[[gnu::always_inline]] inline auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
    // Modes whose opaque blocks give all four lanes in one formula (alpha lane included).
    constexpr bool kWhole = T != Target::Alpha && requires(__m128i x) {
        K::OpaqueBlockWholeV(x, x, x);
    };
    constexpr bool kOne = T == Target::Opaque1;
    const __m128i Spx = Load4(s), Dpx = Load4(d);
    const Halves S = Widen(Spx), D = Widen(Dpx);
    const uint32_t w8 = Weighted ? W8(w) : 255u;
    const __m128i wv = _mm_set1_epi32(int32_t(w8 * 0x10001u));
    // Variant 3 reads no source alpha: sa stands as 255 and Sa = m(255, w) is the weight.
    auto sourceAlpha = [&](__m128i s16) {
        return T == Target::Opaque3 ? Set255() : AlphaLanes(s16);
    };
    Halves Sa;
    if constexpr (T == Target::Opaque3)
        Sa = {wv, wv};
    else if constexpr (Weighted && requires { K::kReadsSourceAlpha; })
        Sa = {M8(AlphaLanes(S.lo), wv), M8(AlphaLanes(S.hi), wv)}; // sa spread anyway
    else if constexpr (Weighted)
        Sa = WeightedAlpha(Spx, w8);
    else
        Sa = {AlphaLanes(S.lo), AlphaLanes(S.hi)};
    // The colour lanes of an opaque target's block (the formula's target alpha is 255).
    auto opaqueColour = [&](__m128i s16, __m128i d16, __m128i Sa) {
        const __m128i sa = sourceAlpha(s16);
        if constexpr (!kOne && requires { K::OpaqueBlockSingleV(d16, s16, Sa); })
            return K::OpaqueBlockSingleV(d16, s16, Sa);
        else if constexpr (requires { K::OpaqueBlockV(d16, s16, sa, wv, Sa); })
            return K::OpaqueBlockV(d16, s16, sa, wv, Sa); // a shorter form, the same bytes
        else
            return K::BlockV(d16, Set255(), s16, sa, wv, Sa, M8(s16, Sa));
    };
    if constexpr (kWhole) {
        return Store4(d, Narrow({K::OpaqueBlockWholeV(D.lo, S.lo, Sa.lo),
                                 K::OpaqueBlockWholeV(D.hi, S.hi, Sa.hi)}));
    } else if constexpr (T != Target::Alpha) {
        if (OpaqueAlphaIs255<K>(kOne) || AllAlpha255(Dpx))
            return Store4(d, OpaqueAlpha(Narrow({opaqueColour(S.lo, D.lo, Sa.lo),
                                                 opaqueColour(S.hi, D.hi, Sa.hi)})));
        auto half = [&](__m128i s16, __m128i d16, __m128i Sa) {
            return WithAlpha(opaqueColour(s16, d16, Sa),
                             K::OpaqueBlockAlphaV(AlphaLanes(d16), Sa, kOne));
        };
        return Store4(d, Narrow({half(S.lo, D.lo, Sa.lo), half(S.hi, D.hi, Sa.hi)}));
    } else {
        auto half = [&](__m128i s16, __m128i d16, __m128i Sa, __m128i& colour, __m128i& alpha) {
            const __m128i da = AlphaLanes(d16);
            if constexpr (!Weighted && requires { K::BlockSingleV(d16, da, s16, Sa); })
                colour = K::BlockSingleV(M8(d16, da), da, s16, Sa);
            else
                colour = K::BlockV(M8(d16, da), da, s16, sourceAlpha(s16), wv, Sa, M8(s16, Sa));
            alpha = K::BlockAlphaV(da, Sa);
        };
        Halves c, a;
        half(S.lo, D.lo, Sa.lo, c.lo, a.lo);
        half(S.hi, D.hi, Sa.hi, c.hi, a.hi);
        return Divided(c, a);
    }
}

template <class K> inline void Inner7(const uint8_t* s, uint8_t* d) {
    const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
    const __m128i out = Narrow({K::Inner7V(D.lo, S.lo), K::Inner7V(D.hi, S.hi)});
    Store4(d, OpaqueAlpha(out));
}
} // namespace v

// Operator shapes by variant class.
template <class K> struct V02 {
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        return v::Block<K, v::Target::Alpha, true>(s, d, w);
    }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { Px<K>::Edge(s, d, W8(w)); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Px<K>::Scalar(s, d, W8(w)); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) { Px<K>::Block(s, d, W8(w)); }
};
template <class K> struct V46 {
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        return v::Block<K, v::Target::Alpha, false>(s, d, w);
    }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { Px<K>::Edge(s, d, 255); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { Px<K>::Scalar(s, d, 255); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) { Px<K>::Block(s, d, 255); }
};
template <class K> struct V1 {
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        v::Block<K, v::Target::Opaque1, true>(s, d, w);
    }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        Px<K>::Opaque(s, d, W8(w), M(s[3], W8(w)));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) {
        Px<K>::OpaqueBlock(s, d, s[3], W8(w), true);
    }
};
template <class K> struct V57 {
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        v::Block<K, v::Target::Opaque, false>(s, d, w);
    }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { Px<K>::Opaque(s, d, 255, s[3]); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { Edge(s, d, 255); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) {
        Px<K>::OpaqueBlock(s, d, s[3], 255, false);
    }
};
template <class K> struct V3 {
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        v::Block<K, v::Target::Opaque3, true>(s, d, w);
    }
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
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) { v::Inner7<K>(s, d); }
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
template <class K, bool Simd = true> struct Standard {
    // Simd = false composes every block pixel by pixel: the reference the SSE2 blocks must equal.
    template <class P> using B = std::conditional_t<Simd, P, pd::Quad<P>>;
    static constexpr RowOp vector02 = &pd::RowBlocks<B<V02<K>>>;
    static constexpr RowOp scalar0 = &RowNarrow<B<V02<K>>>;
    static constexpr RowOp vector46 = &pd::RowBlocks<B<V46<K>>>;
    static constexpr RowOp scalar4 = &RowNarrow<B<V46<K>>>;
    static constexpr RowOp vector1 = &pd::RowBlocks<B<V1<K>>>;
    static constexpr RowOp scalar1 = &RowNarrow<B<V1<K>>>;
    static constexpr RowOp vector57 = &pd::RowBlocks<B<V57<K>>>;
    static constexpr RowOp scalar5 = &RowNarrow<B<V57<K>>>;
    static constexpr RowOp vector3 = &pd::RowBlocks<B<V3<K>>>;
    static constexpr RowOp second7 = &pd::RowBlocks<B<Second7<K>>>;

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

// The block form of the effective source alpha in the lanes of both halves: m(sa, w), sa without
// weights, and the weight itself in variant 3.
template <Cls C>
inline sse2::Halves BlockAlphaHalves(__m128i packed, const sse2::Halves& S, uint32_t w) {
    if constexpr (C == Cls::Opaque3) {
        const __m128i a = _mm_set1_epi32(int32_t(W8(w) * 0x10001u));
        return {a, a};
    } else if constexpr (Weighted(C)) {
        return v::WeightedAlpha(packed, W8(w));
    } else {
        return {sse2::AlphaLanes(S.lo), sse2::AlphaLanes(S.hi)};
    }
}

// Builds the operator set of a mode written per class: P<Cls> gives Edge and Tail for one
// pixel, Block for four in SSE2 lanes and BlockPx for one pixel of a block (Simd = false
// composes the blocks with BlockPx: the reference the lanes must equal).
template <template <Cls> class P, bool Simd = true> struct ByClass {
    template <class Q> using B = std::conditional_t<Simd, Q, pd::Quad<Q>>;
    static constexpr RowOp vector02 = &pd::RowBlocks<B<P<Cls::Alpha02>>>;
    static constexpr RowOp scalar0 = &RowNarrow<B<P<Cls::Alpha02>>>;
    static constexpr RowOp vector46 = &pd::RowBlocks<B<P<Cls::Alpha46>>>;
    static constexpr RowOp scalar4 = &RowNarrow<B<P<Cls::Alpha46>>>;
    static constexpr RowOp vector1 = &pd::RowBlocks<B<P<Cls::Opaque1>>>;
    static constexpr RowOp scalar1 = &RowNarrow<B<P<Cls::Opaque1>>>;
    static constexpr RowOp vector57 = &pd::RowBlocks<B<P<Cls::Opaque57>>>;
    static constexpr RowOp scalar5 = &RowNarrow<B<P<Cls::Opaque57>>>;
    static constexpr RowOp vector3 = &pd::RowBlocks<B<P<Cls::Opaque3>>>;
};

// The operator sets of a mode written per class, with its second operator of variant 7; the
// second operator of variant 6 is vector {4, 6} itself.
template <template <Cls> class P, class Second7, bool Simd = true> struct ByClassOps {
    using Ops = ByClass<P, Simd>;
    static constexpr RowOp second7 =
        &pd::RowBlocks<std::conditional_t<Simd, Second7, pd::Quad<Second7>>>;
    static constexpr LayerOps ops[8] = {
        {Ops::vector02, Ops::scalar0, nullptr, nullptr},
        {Ops::vector1, Ops::scalar1, nullptr, nullptr},
        {Ops::vector02, nullptr, nullptr, nullptr},
        {Ops::vector3, nullptr, nullptr, nullptr},
        {Ops::vector46, Ops::scalar4, nullptr, nullptr},
        {Ops::vector57, Ops::scalar5, nullptr, nullptr},
        {Ops::vector46, nullptr, Ops::vector46, nullptr},
        {Ops::vector57, nullptr, second7, nullptr},
    };
    static constexpr LayerOps scalarOps = {Ops::scalar0, Ops::scalar0, Ops::scalar0, nullptr};
};

// Alpha rules most modes share: union (A1 per pixel, A2 in blocks), alpha 255 on opaque targets.
struct UnionAlpha {
    static uint32_t Alpha(uint32_t da, uint32_t Sa) { return A1(da, Sa); }
    static uint32_t BlockAlpha(uint32_t da, uint32_t Sa) { return A2(da, Sa); }
    static uint32_t OpaqueBlockAlpha(uint32_t, uint32_t, bool) { return 255; }
    static constexpr bool OpaqueAlphaIs255(bool) { return true; }
    static __m128i BlockAlphaV(__m128i da, __m128i Sa) { return v::A2(da, Sa); }
    static __m128i OpaqueBlockAlphaV(__m128i, __m128i, bool) { return sse2::Set255(); }
};
// Linear dodge and burn: the source-over alpha A3 in every class.
struct OverAlpha {
    static uint32_t Alpha(uint32_t da, uint32_t Sa) { return A3(da, Sa); }
    static uint32_t BlockAlpha(uint32_t da, uint32_t Sa) { return A3(da, Sa); }
    static uint32_t OpaqueBlockAlpha(uint32_t, uint32_t, bool) { return 255; }
    static constexpr bool OpaqueAlphaIs255(bool) { return true; }
    static __m128i BlockAlphaV(__m128i da, __m128i Sa) { return v::A3(da, Sa); }
    static __m128i OpaqueBlockAlphaV(__m128i, __m128i, bool) { return sse2::Set255(); }
};

} // namespace qc::pixel::layer::sep
