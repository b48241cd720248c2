#pragma once
// Invert RGB (code 27): like invert, in proportion to each premultiplied source channel c.
//   per pixel   J(X, A) = ((c (A - X) + 255) >> 8) + (((255 - a) X + 255) >> 8), alpha A + a - m(A,
//   a);
//               a = 0 leaves an edge or opaque pixel as it is; opaque targets: J(d, 255), alpha 255
//   blocks      X + q(u), u = (s a) (A - X) - 255 a X (signed, arithmetic shifts), s the raw
//               channel; alpha targets X = m(d, da), A = da, alpha da + m(a, 255 - da), divided
//               back in single precision; opaque targets X = d, A = 255, alpha 255
//   second 7    edges as variant 5, m(255 - d, s) between with alpha 255
// At an edge whose stored colour lies above its alpha J leaves 0..255; the byte saturates.

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::invertrgb {

using pd::M;
using sep::Cls;

inline int32_t J(int32_t X, int32_t A, int32_t c, int32_t a) {
    return ((c * (A - X) + 255) >> 8) + (((255 - a) * X + 255) >> 8);
}
inline int32_t QSigned(int32_t u) {
    return (u + (u >> 7)) >> 16;
}

// q(u) of u = a P, P = s Y - 255 X (Y = A - X), in 16-bit lanes: q(u) is floor(129 a P / 2^23).
// P lies in -65025..65025, so it is its low 16 bits Plo less 2^16 where P < 0 (s Y < 255 X), and
// floor(129 a P / 2^16) = mulhi(129 a, Plo) - (129 a where P < 0), which fits 16 bits. a129
// holds 129 a.
inline __m128i QLanes(__m128i s, __m128i a129, __m128i Y, __m128i X) {
    const __m128i sY = _mm_mullo_epi16(s, Y), X255 = _mm_mullo_epi16(X, sep::v::Hidden(255));
    const __m128i nonNegative = _mm_cmpeq_epi16(_mm_subs_epu16(X255, sY), _mm_setzero_si128());
    const __m128i hi = _mm_sub_epi16(_mm_mulhi_epu16(a129, _mm_sub_epi16(sY, X255)),
                                     _mm_andnot_si128(nonNegative, a129));
    return _mm_srai_epi16(hi, 7);
}

template <Cls C> struct Rule {
    static constexpr bool kAlpha = sep::TargetHasAlpha(C);
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const sep::Source v = sep::PerPixelSource<C>(s, w);
        if (v.a == 0)
            return;
        const int32_t A = kAlpha ? d[3] : 255;
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(sep::Clamp8(J(d[i], A, int32_t(v.c[i]), int32_t(v.a))));
        d[3] = uint8_t(kAlpha ? uint32_t(A) + v.a - M(uint32_t(A), v.a) : 255u);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) {
        if constexpr (!kAlpha) {
            Edge(s, d, w);
        } else {
            const sep::Source v = sep::PerPixelSource<C>(s, w);
            const uint32_t da = d[3];
            uint32_t c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = M(d[i], da);
            uint32_t A = da;
            if (v.a != 0) {
                for (int i = 0; i < 3; ++i)
                    c[i] = uint32_t(
                        sep::Clamp8(J(int32_t(c[i]), int32_t(da), int32_t(v.c[i]), int32_t(v.a))));
                A = da + v.a - M(da, v.a);
            }
            pd::StoreDivInt(d, c, A);
        }
    }
    // Always inlined into the row walk, whose loop then keeps its constants in registers.
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace sse2;
        const __m128i Spx = Load4(s);
        const Halves S = Widen(Spx), D = Widen(Load4(d));
        // Opaque targets read only 129 a: taken once a pixel before the spread.
        Halves aH;
        if constexpr (kAlpha || C == Cls::Opaque3) {
            aH = sep::BlockAlphaHalves<C>(Spx, S, w);
        } else {
            const __m128i a = sep::Weighted(C) ? sep::v::WeightedAlphaPixels(Spx, pd::W8(w))
                                               : _mm_srli_epi16(Spx, 8);
            aH = sep::v::SpreadPixels(_mm_mullo_epi16(a, sep::v::Hidden(129)));
        }
        auto half = [&](__m128i s16, __m128i d16, __m128i a, __m128i& c, __m128i& A) {
            if constexpr (kAlpha) {
                const __m128i da = AlphaLanes(d16);
                const __m128i X = M8(d16, da);
                // X lies in 0..da, so da - X is a byte. X + q(u) stays at 0 or above (129 a P is at
                // least -129 255 255 X, above -2^23 X), and above 255 the divide back caps the
                // quotient as a limit would.
                const __m128i a129 = _mm_mullo_epi16(a, sep::v::Hidden(129));
                c = _mm_add_epi16(X, QLanes(s16, a129, _mm_sub_epi16(da, X), X));
                A = _mm_add_epi16(da, M8(a, _mm_sub_epi16(Set255(), da)));
            } else {
                // The limit to 0..255 is the saturation of the narrowing.
                const __m128i a129 = C == Cls::Opaque3 ? _mm_mullo_epi16(a, sep::v::Set(129)) : a;
                c = _mm_add_epi16(d16, QLanes(s16, a129, _mm_sub_epi16(Set255(), d16), d16));
            }
        };
        Halves c, A;
        half(S.lo, D.lo, aH.lo, c.lo, A.lo);
        half(S.hi, D.hi, aH.hi, c.hi, A.hi);
        if constexpr (kAlpha)
            return sep::v::Divided(c, A);
        else
            Store4(d, OpaqueAlpha(Narrow(c)));
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) {
        const int32_t a = int32_t(sep::BlockSourceOf<C>(s, w).a);
        const int32_t A = kAlpha ? d[3] : 255;
        uint32_t c[3];
        for (int i = 0; i < 3; ++i) {
            const int32_t X = int32_t(kAlpha ? M(d[i], uint32_t(A)) : d[i]);
            const int32_t u = (int32_t(s[i]) * a) * (A - X) - 255 * a * X;
            c[i] = uint32_t(sep::Clamp8(X + QSigned(u)));
        }
        if constexpr (kAlpha)
            pd::StoreDivRne(d, c, uint32_t(A) + M(uint32_t(a), uint32_t(255 - A)));
        else
            pd::Store(d, c, 255);
    }
};

struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) {
        Rule<Cls::Opaque57>::Edge(s, d, 255);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(M(255u - d[i], s[i]));
        d[3] = 255;
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) { Tail(s, d, w); }
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        using namespace sse2;
        const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
        auto half = [](__m128i s16, __m128i d16) { return M8(_mm_sub_epi16(Set255(), d16), s16); };
        Store4(d, OpaqueAlpha(Narrow({half(S.lo, D.lo), half(S.hi, D.hi)})));
    }
};

// Simd = false composes every block pixel by pixel (the reference of the SSE2 blocks).
template <bool Simd> using Build = sep::ByClassOps<Rule, Second7, Simd>;
inline constexpr const LayerOps* kOps = Build<true>::ops;
inline constexpr LayerOps kScalarOps = Build<true>::scalarOps;

} // namespace qc::pixel::layer::invertrgb
