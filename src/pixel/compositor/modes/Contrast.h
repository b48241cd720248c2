#pragma once
// Contrast (code 25): each colour channel moves away from or towards half the target alpha by a
// factor from the premultiplied source channel; the target alpha is kept.
//   factor     per pixel k = 2 c - 2 (a >> 1) + 255; blocks k = 2 c - a + 255
//   step       h = A >> 1; r = h + (((X - h) k) >> 8), limited to 0..A
//   alpha targets: edges X = d, A = da, r stored; between X = m(d, da), r divided back by da
//   opaque targets: per pixel X = d, A = 255; blocks X = d, A = da as stored
//   second 7   edges as variant 5; between from the raw source channel: tail
//              ((((2d - 255) s) >> 7) + 255) >> 1 keeping the alpha; blocks
//              (((((2d - 255) >> 1) s) >> 6) + 255) >> 1 with alpha 255, both limited to 0..255

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::contrast {

using pd::M;
using sep::Cls;

inline uint32_t Step(int32_t X, int32_t A, int32_t k) {
    const int32_t h = A >> 1;
    const int32_t r = h + (((X - h) * k) >> 8);
    return uint32_t(r < 0 ? 0 : (r > A ? A : r));
}
inline int32_t PixelFactor(uint32_t c, uint32_t a) {
    return int32_t(2 * c) - int32_t(2 * (a >> 1)) + 255;
}
inline int32_t BlockFactor(uint32_t c, uint32_t a) {
    return int32_t(2 * c) - int32_t(a) + 255;
}

template <Cls C> struct Rule {
    static constexpr bool kAlpha = sep::TargetHasAlpha(C);
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const sep::Source v = sep::PerPixelSource<C>(s, w);
        const int32_t A = kAlpha ? d[3] : 255;
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(Step(d[i], A, PixelFactor(v.c[i], v.a)));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) {
        if constexpr (!kAlpha) {
            Edge(s, d, w);
        } else {
            const sep::Source v = sep::PerPixelSource<C>(s, w);
            const uint32_t da = d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = uint8_t(DivBackInt(
                    Step(int32_t(M(d[i], da)), int32_t(da), PixelFactor(v.c[i], v.a)), da));
        }
    }
    // The step in lanes: ((X - h) k) >> 8 is the high half of the product of (X - h) 128 (within
    // -16256..32640) and 2 k (k = 2 m(s, a) - a + 255 lies in 0..510, m(s, a) being at most a).
    // 4 m(s, a) is (s a + 255) >> 6 with its two low bits cleared: one shift a factor.
    static __m128i Factor2(__m128i s16, __m128i a) {
        using namespace sse2;
        const __m128i m4 = _mm_and_si128(
            _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(s16, a), Set255()), 6), sep::v::Set(-4));
        return _mm_add_epi16(m4, _mm_sub_epi16(_mm_sub_epi16(sep::v::Set(510), a), a));
    }
    // Always inlined into the row walk, whose loop then keeps its constants in registers.
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace sse2;
        const __m128i Spx = Load4(s), Dpx = Load4(d);
        const Halves S = Widen(Spx), D = Widen(Dpx);
        const Halves a = sep::BlockAlphaHalves<C>(Spx, S, w);
        if constexpr (!kAlpha) {
            if (sep::v::AllAlpha255(Dpx)) {
                // da = 255 in all four: h = 127, and the limit to 0..255 is the saturation of
                // the narrowing.
                auto half = [&](__m128i s16, __m128i d16, __m128i a16) {
                    const __m128i x128 = _mm_sub_epi16(_mm_slli_epi16(d16, 7), sep::v::Set(16256));
                    return _mm_add_epi16(sep::v::Set(127),
                                         _mm_mulhi_epi16(x128, Factor2(s16, a16)));
                };
                return Store4(
                    d, OpaqueAlpha(Narrow({half(S.lo, D.lo, a.lo), half(S.hi, D.hi, a.hi)})));
            }
        }
        auto half = [&](__m128i s16, __m128i d16, __m128i a16) {
            const __m128i da = AlphaLanes(d16);
            const __m128i X = kAlpha ? M8(d16, da) : d16;
            const __m128i h = _mm_srli_epi16(da, 1);
            const __m128i x128 = _mm_slli_epi16(_mm_sub_epi16(X, h), 7);
            const __m128i r = _mm_max_epi16(
                _mm_add_epi16(h, _mm_mulhi_epi16(x128, Factor2(s16, a16))), _mm_setzero_si128());
            // On targets with alpha the divide back caps a step above da at 255, as the limit
            // would (da = 0 gives X = h = 0, so r = 0).
            return kAlpha ? r : _mm_min_epi16(r, da);
        };
        const Halves r{half(S.lo, D.lo, a.lo), half(S.hi, D.hi, a.hi)};
        if constexpr (kAlpha)
            return sep::v::Divided(r, D);
        else
            Store4(d, sep::v::KeepAlphaBytes(Narrow(r), Dpx));
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) {
        const sep::Source v = sep::BlockSourceOf<C>(s, w);
        const uint32_t da = d[3];
        for (int i = 0; i < 3; ++i) {
            const int32_t X = int32_t(kAlpha ? M(d[i], da) : d[i]);
            const uint32_t r = Step(X, int32_t(da), BlockFactor(v.c[i], v.a));
            d[i] = uint8_t(kAlpha ? DivBackRne(r, da) : r);
        }
    }
};

struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) {
        Rule<Cls::Opaque57>::Edge(s, d, 255);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(sep::Clamp8(((((2 * int32_t(d[i]) - 255) * s[i]) >> 7) + 255) >> 1));
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) {
        for (int i = 0; i < 3; ++i)
            d[i] =
                uint8_t(sep::Clamp8((((((2 * int32_t(d[i]) - 255) >> 1) * s[i]) >> 6) + 255) >> 1));
        d[3] = 255;
    }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        using namespace sse2;
        const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
        auto half = [](__m128i s16, __m128i d16) {
            const __m128i t = _mm_srai_epi16(_mm_sub_epi16(_mm_slli_epi16(d16, 1), Set255()), 1);
            const __m128i u = _mm_srai_epi16(_mm_mullo_epi16(t, s16), 6);
            return sep::v::Clamp(_mm_srai_epi16(_mm_add_epi16(u, Set255()), 1));
        };
        Store4(d, OpaqueAlpha(Narrow({half(S.lo, D.lo), half(S.hi, D.hi)})));
    }
};

// Simd = false composes every block pixel by pixel (the reference of the SSE2 blocks).
template <bool Simd> using Build = sep::ByClassOps<Rule, Second7, Simd>;
inline constexpr const LayerOps* kOps = Build<true>::ops;
inline constexpr LayerOps kScalarOps = Build<true>::scalarOps;

} // namespace qc::pixel::layer::contrast
