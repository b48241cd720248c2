#pragma once
// Quotients of the three colour channels of four pixels in planar 32-bit lanes (channel c of
// pixels 0..3 in one register): three divisions a block in place of the four of 16-bit lanes
// widened (which divide the alpha lanes too), the bytes packed back saturated. And the operator
// set of the modes (divide, colour dodge, colour burn) whose blocks are formed from them:
// K::OpaqueBegin<R>(s, d, w) and K::OpaqueFinish<R>(d, begun) compose the four pixels of an
// opaque-target block and K::AlphaBegin<R>(s, d, w) and K::AlphaFinish(d, pending), where the
// rule has them, those of a block over a target with alpha (divided back in the planar lanes by
// one reciprocal a pixel).

#include <emmintrin.h>

#include <cstdint>
#include <type_traits>

#include "pixel/compositor/Lanes.h"
#include "pixel/compositor/modes/PixelClasses.h"

namespace qc::pixel::layer::cls::planar {

// Channel c (0..2) of four pixels, in 32-bit lanes.
template <int C> inline __m128i Chan(__m128i px) {
    if constexpr (C == 0)
        return _mm_and_si128(px, _mm_set1_epi32(255));
    else
        return _mm_and_si128(_mm_srli_epi32(px, 8 * C), _mm_set1_epi32(255));
}
// 256 times channel c of four pixels, in 32-bit lanes.
template <int C> inline __m128i Chan256(__m128i px) {
    const __m128i m = _mm_set1_epi32(0xFF00);
    if constexpr (C == 0)
        return _mm_and_si128(_mm_slli_epi32(px, 8), m);
    else if constexpr (C == 1)
        return _mm_and_si128(px, m);
    else
        return _mm_and_si128(_mm_srli_epi32(px, 8), m);
}
// Channel c as single-precision values.
template <int C> inline __m128 ChanF(__m128i px) {
    return _mm_cvtepi32_ps(Chan<C>(px));
}
// Channel c times 2^(8c) as single-precision values (the byte masked in place, exact): a
// quotient of two of them of the same channel is the quotient of the channels, no shift.
template <int C> inline __m128 ChanScaledF(__m128i px) {
    return _mm_cvtepi32_ps(_mm_and_si128(px, _mm_set1_epi32(255 << (8 * C))));
}
// Nearest-even quotient of exact single-precision operands.
inline __m128i Quotient(__m128 num, __m128 den) {
    return _mm_cvtps_epi32(_mm_div_ps(num, den));
}
// Pixel bytes from the three channel registers and the alpha (signed 32-bit values, saturated
// to 0..255).
[[gnu::always_inline]] inline __m128i Pack(__m128i q0, __m128i q1, __m128i q2,
                                           __m128i alpha = _mm_set1_epi32(255)) {
    const __m128i b = _mm_packus_epi16(_mm_packs_epi32(q0, q1), _mm_packs_epi32(q2, alpha));
    // b: channel 0 of pixels 0..3, channel 1, channel 2, alpha; transposed to pixel order (the
    // upper halves brought down by a shuffle, which needs no copy).
    const __m128i u = _mm_unpacklo_epi8(b, _mm_shuffle_epi32(b, 0x0E));
    return _mm_unpacklo_epi8(u, _mm_shuffle_epi32(u, 0x0E));
}
// Pack of f(integral_constant<int, c>) for c = 0, 1, 2 (written once, the channels side by side).
template <class Fn>
[[gnu::always_inline]] inline __m128i PackChannels(Fn f, __m128i alpha = _mm_set1_epi32(255)) {
    return Pack(f(std::integral_constant<int, 0>()), f(std::integral_constant<int, 1>()),
                f(std::integral_constant<int, 2>()), alpha);
}

// The three channel quotients of a block, issued and waiting (with the block's pixels, the
// source's address and the interior weight, which the stages after them read).
struct Quotients {
    __m128 x[3];
    __m128i S, D;
    const uint8_t* s;
    uint32_t w;
};
// Quotients f(S, D, integral_constant<int, c>) for c = 0, 1, 2 of the pixels S, D (from s, d).
template <class Fn>
[[gnu::always_inline]] inline Quotients QuotientsOf(__m128i S, __m128i D, const uint8_t* s,
                                                    uint32_t w, Fn f) {
    return {{f(S, D, std::integral_constant<int, 0>()), f(S, D, std::integral_constant<int, 1>()),
             f(S, D, std::integral_constant<int, 2>())},
            S,
            D,
            s,
            w};
}
template <class Fn>
[[gnu::always_inline]] inline Quotients BeginQuotients(const uint8_t* s, const uint8_t* d,
                                                       uint32_t w, Fn f) {
    return QuotientsOf(_mm_loadu_si128(reinterpret_cast<const __m128i*>(s)),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(d)), s, w, f);
}
// Pixel bytes of the nearest-even quotients (saturated to 0..255), alpha 255 (or `alpha`).
[[gnu::always_inline]] inline __m128i PackQuotients(const Quotients& p,
                                                    __m128i alpha = _mm_set1_epi32(255)) {
    return Pack(_mm_cvtps_epi32(p.x[0]), _mm_cvtps_epi32(p.x[1]), _mm_cvtps_epi32(p.x[2]), alpha);
}

// The block divide back in planar lanes: nearest-even of 255 v / (alpha or 255), capped at 255
// by Pack, for v in 0..255; the reciprocal per pixel and the product snapped to 1/1024 of the
// shared divide back (Lanes.h), one division a block.
class DivideBack {
public:
    explicit DivideBack(__m128i alpha) : m_r(Sse2Isa::Recip255(lanes::NonZeroOr255(alpha))) {}
    __m128i operator()(__m128i v) const {
        return _mm_sub_epi32(Sse2Isa::MulSnapRne(v, m_r), _mm_set1_epi32(12288));
    }

private:
    __m128i m_r;
};
// Nearest-even of a non-negative single-precision quotient capped at 255.
inline __m128i Capped(__m128 q) {
    return _mm_cvtps_epi32(_mm_min_ps(q, _mm_set1_ps(255.0f)));
}

// Block source alpha a of four pixels S: m(sa, w), sa, or w.
template <BlockAlpha R> inline __m128i Alpha32(__m128i S, uint32_t w) {
    using namespace lanes;
    if constexpr (R == BlockAlpha::Weight)
        return Set(int32_t(w));
    const __m128i sa = _mm_srli_epi32(S, 24);
    if constexpr (R == BlockAlpha::Weighted)
        return M8(sa, Set(int32_t(w)));
    return sa;
}

// Opaque blocks of colour dodge and burn: q(255 (dc (255 - a) + a V)) of the stored channel dc
// and the channel's value V = min(255, rnd(x)) of the block's quotient x (255 less that where
// `Complement`, for quotients up to 65025), then 255 where the bytes of `force` are. Pixels
// whose a is 0 keep their value; alpha 255. The channels are mixed in the 16-bit halves of the
// pixels' lanes, channels 0 and 2 in one register (the even bytes), channel 1 in another (the odd
// bytes, beside the alpha, whose result is dropped): no widening, and V goes there from the planar
// quotients by one shift. The sum stays below 65536; q(255 Y) is the high product of Y and 32895
// shifted by 7 for every Y in 0..65025. The block's pixels S, D are read again from memory by the
// caller (the block is still unwritten): held from the block's beginning, they and the constants
// did not fit the registers beside the next block's quotients.
template <BlockAlpha R, bool Complement>
[[gnu::always_inline]] inline __m128i MixQuotients(const Quotients& p, __m128i S, __m128i D,
                                                   __m128i force = _mm_setzero_si128()) {
    using namespace lanes;
    __m128i Ve, Vo;
    if constexpr (Complement) {
        // 255 - min(255, rnd(x)) is the saturated 16-bit difference 255 - rnd(x) (x is at most
        // 65025, so its conversion fits the half): no cap, no complement.
        const __m128i k = _mm_set1_epi16(255);
        Ve = _mm_subs_epu16(
            k, _mm_or_si128(_mm_cvtps_epi32(p.x[0]), _mm_slli_epi32(_mm_cvtps_epi32(p.x[2]), 16)));
        Vo = _mm_subs_epu16(k, _mm_cvtps_epi32(p.x[1]));
    } else {
        Ve = _mm_or_si128(Capped(p.x[0]), _mm_slli_epi32(Capped(p.x[2]), 16));
        Vo = Capped(p.x[1]);
    }
    // The block source alpha in both halves of each pixel's lane; the weighted one negated,
    // -m(sa, w) = floor(128 sa (-2 w) / 65536), one signed high product of the alpha word masked
    // and halved (128 sa) and -2 w, and the mix takes it with the signs turned: 255 - a is
    // 255 + (-a), and Y = dc (255 - a) - (-a) V (the products modulo 2^16, Y below 65536).
    constexpr bool kNegated = R == BlockAlpha::Weighted;
    __m128i a;
    if constexpr (R == BlockAlpha::Weight) {
        a = _mm_set1_epi16(int16_t(p.w));
    } else {
        a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(S, 0xF5), 0xF5);
        if constexpr (kNegated)
            a = _mm_mulhi_epi16(
                _mm_srli_epi16(_mm_and_si128(a, _mm_set1_epi16(int16_t(0xFF00))), 1),
                _mm_set1_epi16(int16_t(-2 * int32_t(p.w))));
        else
            a = _mm_srli_epi16(a, 8);
    }
    const __m128i inv =
        kNegated ? _mm_add_epi16(a, _mm_set1_epi16(255)) : _mm_sub_epi16(_mm_set1_epi16(255), a);
    const __m128i k = _mm_set1_epi16(int16_t(32895));
    auto mix = [&](__m128i dc, __m128i v) __attribute__((always_inline)) {
        const __m128i Y = kNegated ? _mm_sub_epi16(_mm_mullo_epi16(dc, inv), _mm_mullo_epi16(a, v))
                                   : _mm_add_epi16(_mm_mullo_epi16(dc, inv), _mm_mullo_epi16(a, v));
        return _mm_srli_epi16(_mm_mulhi_epu16(Y, k), 7);
    };
    const __m128i even = mix(_mm_and_si128(D, Set(0x00FF00FF)), Ve);
    const __m128i odd = mix(_mm_srli_epi16(D, 8), Vo);
    const __m128i out = _mm_or_si128(_mm_or_si128(even, _mm_slli_epi16(odd, 8)),
                                     _mm_or_si128(force, Set(int32_t(0xFF000000u))));
    if constexpr (R == BlockAlpha::Weight)
        return p.w == 0 ? D : out;
    // Pixels kept are rare: blocks without them skip the selection.
    const __m128i keep = _mm_cmpeq_epi16(a, _mm_setzero_si128());
    if (_mm_movemask_epi8(keep) == 0)
        return out;
    return Select(keep, D, out);
}

// Blocks of colour dodge and burn over targets with alpha, in planar lanes: per channel
//   v = q(a sc (255 - da) + 255 Dca (255 - a) + a da T), T = K::Term(block, sc, Dca, x) in 0..255
// from the channel's quotient x = K::Quotient(block, sc, Dca), then 255 where K::kWhite and
// sc = 255; a pixel whose a is 0 keeps Dca (q(65025 (Dca + 1)) is Dca); divided back. Every
// product and sum is an integer below 2^24, exact in single precision. A block is begun (its
// divisions issued) before the block behind it is finished and stored (RowStaged).
struct AlphaMixBlock {
    __m128i S, D, a, da, alpha;
    __m128 daF, k0F, k1F, adaF, keepF;
    __m128i notKeep255;
};
struct AlphaMixPending {
    AlphaMixBlock b;
    __m128 x[3];
    DivideBack back;
    bool special;
};
template <class K, BlockAlpha R>
[[gnu::always_inline]] inline AlphaMixPending AlphaBegin(const uint8_t* s, const uint8_t* d,
                                                         uint32_t w) {
    using namespace lanes;
    AlphaMixBlock b;
    b.S = Load(s);
    b.D = Load(d);
    b.a = Alpha32<R>(b.S, w);
    b.da = _mm_srli_epi32(b.D, 24);
    b.alpha = _mm_add_epi32(b.da, M8(b.a, _mm_sub_epi32(Set(255), b.da)));
    const __m128i keep = Eq(b.a, 0);
    b.notKeep255 = _mm_andnot_si128(keep, Set(255));
    b.daF = F(b.da);
    b.k0F = F(Product8(b.a, _mm_sub_epi32(Set(255), b.da)));
    b.k1F = F(Times255(_mm_sub_epi32(Set(255), b.a)));
    b.adaF = F(Product8(b.a, b.da));
    b.keepF = _mm_and_ps(_mm_castsi128_ps(keep), _mm_set1_ps(65025.0f));
    auto quotient = [&](auto c) __attribute__((always_inline)) {
        constexpr int C = decltype(c)::value;
        return K::template Quotient<C>(b, Chan<C>(b.S), F(M8(Chan<C>(b.D), b.da)));
    };
    // Pixels kept and white sources are rare: blocks without them skip their selections.
    const bool special =
        _mm_movemask_epi8(keep) != 0 ||
        (K::kWhite && (_mm_movemask_epi8(_mm_cmpeq_epi8(b.S, _mm_set1_epi8(-1))) & 0x7777) != 0);
    return {b,
            {quotient(std::integral_constant<int, 0>()), quotient(std::integral_constant<int, 1>()),
             quotient(std::integral_constant<int, 2>())},
            DivideBack(b.alpha),
            special};
}
template <class K>
[[gnu::always_inline]] inline void AlphaFinish(uint8_t* d, const AlphaMixPending& p) {
    using namespace lanes;
    const AlphaMixBlock& b = p.b;
    auto compose = [&](auto special) __attribute__((always_inline)) {
        return PackChannels(
            [&](auto c) __attribute__((always_inline)) {
                constexpr int C = decltype(c)::value;
                const __m128i sc = Chan<C>(b.S), Dca = M8(Chan<C>(b.D), b.da);
                const __m128 DcaF = F(Dca);
                const __m128 T = K::template Term<C>(b, sc, DcaF, p.x[C]);
                __m128 x = _mm_add_ps(_mm_add_ps(_mm_mul_ps(F(sc), b.k0F), _mm_mul_ps(DcaF, b.k1F)),
                                      _mm_mul_ps(b.adaF, T));
                if constexpr (decltype(special)::value)
                    x = _mm_add_ps(x, b.keepF);
                __m128i v = Q(_mm_cvttps_epi32(x));
                if constexpr (K::kWhite && decltype(special)::value)
                    v = _mm_or_si128(v, _mm_and_si128(Eq(sc, 255), b.notKeep255));
                return p.back(v);
            },
            b.alpha);
    };
    Store(d, p.special ? compose(std::true_type()) : compose(std::false_type()));
}
// The nearest-even of a quotient x capped at 255, as a single-precision integer.
inline __m128 CappedF(__m128 x) {
    return _mm_cvtepi32_ps(Capped(x));
}
// num / max(den, 1) (the divisor 0 of a value the caller replaces taken as 1).
inline __m128 RatioOf(__m128 num, __m128 den) {
    return _mm_div_ps(num, _mm_max_ps(den, _mm_set1_ps(1.0f)));
}

// The vector walk (first pixel, blocks of four, tail, last pixel) of blocks begun (Px::Begin,
// divisions issued) before the block behind them is finished (Px::Finish): the divisions of the
// next block overlap the finish of this one. The blocks are those of pd::WalkDivided; they step
// by one offset from the row's start, which addresses the source, the target and the block
// behind.
template <class Px>
concept TwoATurn = requires {
    Px::kTwoATurn;
}
&&Px::kTwoATurn;
template <class Px>
[[gnu::always_inline]] inline void WalkStaged(uint8_t* d, const uint8_t* s, uint32_t n,
                                              const RowWeights& w) {
    if (n <= 1) {
        Px::Edge(s, d, w.last);
        return;
    }
    Px::Edge(s, d, w.first);
    uint32_t i = 1;
    if (const uint32_t blocks = (n - 2) / 4; blocks > 0) {
        const size_t end = 4 + 16 * size_t(blocks);
        auto pending = Px::Begin(s + 4, d + 4, w.inner);
        size_t o = 20;
        // Two blocks a turn where the operator asks for it (Px::kTwoATurn, measured faster there):
        // the pending block and the next alternate between two sets of registers.
        if constexpr (TwoATurn<Px>)
            for (; end - o >= 32; o += 32) {
                const auto next = Px::Begin(s + o, d + o, w.inner);
                Px::Finish(d + o - 16, pending);
                pending = Px::Begin(s + o + 16, d + o + 16, w.inner);
                Px::Finish(d + o, next);
            }
        for (; o != end; o += 16) {
            const auto next = Px::Begin(s + o, d + o, w.inner);
            Px::Finish(d + o - 16, pending);
            pending = next;
        }
        Px::Finish(d + o - 16, pending);
        i += 4 * blocks;
    }
    for (; i < n - 1; ++i)
        Px::Tail(s + 4 * i, d + 4 * i, w.inner);
    Px::Edge(s + 4 * (n - 1), d + 4 * (n - 1), w.last);
}
// The same blocks walked by pd::WalkDivided (the pixel index stepped, each block's addresses
// formed from it), for operators that set Px::kWalkByIndex (measured faster there).
template <class Px> struct ByIndex {
    using Begun = decltype(Px::Begin(nullptr, nullptr, 0u));
    struct Pending {
        Begun p;
        [[gnu::always_inline]] void Finish(uint8_t* d) const { Px::Finish(d, p); }
    };
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) { Px::Edge(s, d, w); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Px::Tail(s, d, w); }
    [[gnu::always_inline]] static Pending Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        return {Px::Begin(s, d, w)};
    }
};
template <class Px>
concept WalksByIndex = requires {
    Px::kWalkByIndex;
}
&&Px::kWalkByIndex;
template <class Px>
[[gnu::flatten]] void RowStaged(const TargetView& t, int32_t x, int32_t y, uint32_t n,
                                const uint8_t* s, const RowWeights& weights) {
    const RowWeights w = weights;
    if constexpr (WalksByIndex<Px>)
        pd::WalkDivided<ByIndex<Px>>(t.Pixel(x, y), s, n, w);
    else
        WalkStaged<Px>(t.Pixel(x, y), s, n, w);
}

// Whether the four stored target alphas are 255.
inline bool FullAlpha(__m128i Dpx) {
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(Dpx, _mm_set1_epi8(-1))) & 0x8888) == 0x8888;
}

// The stages of rules whose opaque blocks and second operator of variant 7 come from one ratio
// a channel (K::kRatio, finished by K::OpaqueFinish<R> and K::Inner7Finish) and whose blocks
// over targets with alpha are the planar mix of K::Quotient<C> and K::Term<C>; a rule derives
// from RatioStages<itself>.
template <class K> struct RatioStages {
    template <BlockAlpha R>
    [[gnu::always_inline]] static auto AlphaBegin(const uint8_t* s, const uint8_t* d, uint32_t w) {
        return planar::AlphaBegin<K, R>(s, d, w);
    }
    [[gnu::always_inline]] static void AlphaFinish(uint8_t* d, const AlphaMixPending& p) {
        planar::AlphaFinish<K>(d, p);
    }
    template <BlockAlpha R>
    [[gnu::always_inline]] static Quotients OpaqueBegin(const uint8_t* s, const uint8_t* d,
                                                        uint32_t w) {
        return BeginQuotients(s, d, w, K::kRatio);
    }
    [[gnu::always_inline]] static Quotients Inner7Begin(const uint8_t* s, const uint8_t* d) {
        return BeginQuotients(s, d, 255, K::kRatio);
    }
    static __m128i Inner7Packed(__m128i S, __m128i D) {
        return K::Inner7Finish(QuotientsOf(S, D, nullptr, 255, K::kRatio));
    }
};

// Operator set: the shared one with the blocks of variants 1, 3 and 5 from K::OpaqueBegin<R>/
// OpaqueFinish<R> and, where the rule has them, those of targets with alpha from
// K::AlphaBegin<R>/AlphaFinish.
template <class K> struct V02 : cls::V02<K> {
    [[gnu::always_inline]] static auto Begin(const uint8_t* s, const uint8_t* d, uint32_t w) {
        return K::template AlphaBegin<BlockAlpha::Weighted>(s, d, W8(w));
    }
    [[gnu::always_inline]] static void Finish(uint8_t* d, const auto& p) { K::AlphaFinish(d, p); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        Finish(d, Begin(s, d, w));
    }
};
template <class K> struct V46 : cls::V46<K> {
    [[gnu::always_inline]] static auto Begin(const uint8_t* s, const uint8_t* d, uint32_t) {
        return K::template AlphaBegin<BlockAlpha::Plain>(s, d, 255);
    }
    [[gnu::always_inline]] static void Finish(uint8_t* d, const auto& p) { K::AlphaFinish(d, p); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        Finish(d, Begin(s, d, w));
    }
};
// Opaque blocks, begun ahead (K::OpaqueBegin<R>, K::OpaqueFinish<R>).
template <class K, BlockAlpha R> struct OpaqueStages {
    [[gnu::always_inline]] static auto Begin(const uint8_t* s, const uint8_t* d, uint32_t w) {
        return K::template OpaqueBegin<R>(s, d, R == BlockAlpha::Plain ? 255u : W8(w));
    }
    [[gnu::always_inline]] static void Finish(uint8_t* d, const auto& p) {
        K::template OpaqueFinish<R>(d, p);
    }
};
template <class K> struct V1 : cls::V1<K>, OpaqueStages<K, BlockAlpha::Weighted> {};
// Blocks at the row's weight walk by index where the rule asks for it (K::kWeightBlocksByIndex).
template <class K> struct V3 : cls::V3<K>, OpaqueStages<K, BlockAlpha::Weight> {
    static constexpr bool kWalkByIndex = requires { K::kWeightBlocksByIndex; };
};
// Blocks of the source's plain alpha walk two a turn where the rule asks for it
// (K::kPlainBlocksTwoATurn).
template <class K> struct V57 : cls::V57<K>, OpaqueStages<K, BlockAlpha::Plain> {
    static constexpr bool kTwoATurn = requires { K::kPlainBlocksTwoATurn; };
};
// The second operator of variant 7 begun ahead (K::Inner7Begin, K::Inner7Finish) where the rule
// has them.
template <class K>
concept HasInner7Begin = requires(const uint8_t* s, uint8_t* d) {
    K::Inner7Begin(s, d);
};
template <class K> struct Second7 : cls::Second7<K> {
    [[gnu::always_inline]] static auto Begin(const uint8_t* s, const uint8_t* d, uint32_t) {
        return K::Inner7Begin(s, d);
    }
    [[gnu::always_inline]] static void Finish(uint8_t* d, const auto& p) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d), K::Inner7Finish(p));
    }
};
template <class K>
concept HasAlphaBlock = requires(const uint8_t* s, uint8_t* d) {
    K::template AlphaBegin<BlockAlpha::Plain>(s, d, 0u);
};

template <class K, bool HasSecond6> struct Operators {
    using Base = cls::Operators<K, HasSecond6>;
    // Blocks of targets with alpha begun one block ahead where the rule asks for it (K::kStaged).
    template <class Px> static constexpr RowOp AlphaWalk() {
        if constexpr (K::kStaged)
            return &RowStaged<Px>;
        else
            return &RowVector<Px>;
    }
    static constexpr RowOp vector02 = [] {
        if constexpr (HasAlphaBlock<K>)
            return AlphaWalk<V02<K>>();
        else
            return Base::vector02;
    }();
    static constexpr RowOp vector46 = [] {
        if constexpr (HasAlphaBlock<K>)
            return AlphaWalk<V46<K>>();
        else
            return Base::vector46;
    }();
    static constexpr RowOp second6 = HasSecond6 ? vector46 : nullptr;
    static constexpr RowOp vector1 = &RowStaged<V1<K>>;
    static constexpr RowOp vector3 = &RowStaged<V3<K>>;
    static constexpr RowOp vector57 = &RowStaged<V57<K>>;
    static constexpr RowOp second7 = [] {
        if constexpr (HasInner7Begin<K>)
            return &RowStaged<Second7<K>>;
        else
            return Base::second7;
    }();
    static constexpr LayerOps ops[8] = {
        {vector02, Base::scalar0, nullptr, nullptr}, {vector1, Base::scalar1, nullptr, nullptr},
        {vector02, nullptr, nullptr, nullptr},       {vector3, nullptr, nullptr, nullptr},
        {vector46, Base::scalar4, nullptr, nullptr}, {vector57, Base::scalar5, nullptr, nullptr},
        {vector46, nullptr, second6, nullptr},       {vector57, nullptr, second7, nullptr},
    };
    static constexpr LayerOps scalarOps = Base::scalarOps;
};

} // namespace qc::pixel::layer::cls::planar
