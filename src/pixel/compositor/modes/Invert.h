#pragma once
// Invert (code 26): the target colour against its own alpha, in proportion to the effective source
// alpha a; the source colour is never read. Alpha composes as source over: A + a - m(A, a).
//   per pixel   I(X, A, a) = ((a (A - X) + 255) >> 8) + (((255 - a) X + 255) >> 8); a = 0 leaves an
//               edge or opaque pixel as it is (a one-by-one pixel of a target with alpha still goes
//               through premultiply and divide back)
//   alpha-target blocks   X = m(d, da): (a da + (255 - 2a) X + 255) >> 8, alpha da + m(a, 255 -
//   da),
//                         single-precision divide back
//   opaque-target blocks  (255 d + (255 - 2d) a + 255) >> 8, alpha 255
//   a = m(sa, w) in variants 0 to 2, sa in 4 to 7, the weight itself in variant 3
//   second 7    edges as variant 5, 255 - d between with alpha 255
// At an edge whose stored colour lies above its alpha I leaves 0..255; the byte saturates.

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::invert {

using pd::M;
using sep::Cls;

inline int32_t I(int32_t X, int32_t A, int32_t a) {
    return ((a * (A - X) + 255) >> 8) + (((255 - a) * X + 255) >> 8);
}
inline uint32_t Over(uint32_t A, uint32_t a) {
    return A + a - M(A, a);
}

template <Cls C> struct Rule {
    static constexpr bool kAlpha = sep::TargetHasAlpha(C);
    static uint32_t Weight(const uint8_t* s, uint32_t w) {
        if constexpr (C == Cls::Opaque3)
            return pd::W8(w);
        else
            return sep::PerPixelSource<C>(s, w).a;
    }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        const int32_t a = int32_t(Weight(s, w));
        if (a == 0)
            return;
        // Variant 1 inverts against 255 and writes 255; the others read the stored alpha.
        const int32_t A = C == Cls::Opaque1 ? 255 : d[3];
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(sep::Clamp8(I(d[i], A, a)));
        d[3] = uint8_t(C == Cls::Opaque1 ? 255u : Over(uint32_t(A), uint32_t(a)));
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) {
        if constexpr (!kAlpha) {
            Edge(s, d, w);
        } else {
            const int32_t a = int32_t(Weight(s, w)), da = d[3];
            uint32_t c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = M(d[i], uint32_t(da));
            uint32_t A = uint32_t(da);
            if (a != 0) {
                for (int i = 0; i < 3; ++i)
                    c[i] = uint32_t(sep::Clamp8(I(int32_t(c[i]), da, a)));
                A = Over(uint32_t(da), uint32_t(a));
            }
            pd::StoreDivInt(d, c, A);
        }
    }
    // Always inlined into the row walk, whose loop then keeps its constants in registers.
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        using namespace sse2;
        const __m128i Spx = Load4(s);
        const Halves S = Widen(Spx), D = Widen(Load4(d));
        const Halves aH = sep::BlockAlphaHalves<C>(Spx, S, w);
        auto half = [&](__m128i d16, __m128i a, __m128i& c, __m128i& A) {
            if constexpr (kAlpha) {
                const __m128i da = AlphaLanes(d16);
                const __m128i X = M8(d16, da);
                const __m128i twoA = _mm_slli_epi16(a, 1);
                const __m128i sum = _mm_add_epi16(
                    _mm_mullo_epi16(a, da), _mm_mullo_epi16(_mm_sub_epi16(Set255(), twoA), X));
                c = _mm_srli_epi16(_mm_add_epi16(sum, Set255()), 8);
                A = _mm_add_epi16(da, M8(a, _mm_sub_epi16(Set255(), da)));
            } else {
                const __m128i twoD = _mm_slli_epi16(d16, 1);
                const __m128i sum =
                    _mm_add_epi16(_mm_mullo_epi16(Set255(), d16),
                                  _mm_mullo_epi16(_mm_sub_epi16(Set255(), twoD), a));
                c = _mm_srli_epi16(_mm_add_epi16(sum, Set255()), 8);
                A = Set255();
            }
        };
        Halves c, A;
        half(D.lo, aH.lo, c.lo, A.lo);
        half(D.hi, aH.hi, c.hi, A.hi);
        if constexpr (kAlpha)
            return sep::v::Divided(c, A);
        else
            Store4(d, OpaqueAlpha(Narrow(c)));
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) {
        const int32_t a = int32_t(C == Cls::Opaque3 ? pd::W8(w) : sep::BlockSourceOf<C>(s, w).a);
        if constexpr (kAlpha) {
            const int32_t da = d[3];
            uint32_t c[3];
            for (int i = 0; i < 3; ++i) {
                const int32_t X = int32_t(M(d[i], uint32_t(da)));
                c[i] = uint32_t((a * da + (255 - 2 * a) * X + 255) >> 8);
            }
            pd::StoreDivRne(d, c, uint32_t(da) + M(uint32_t(a), uint32_t(255 - da)));
        } else {
            for (int i = 0; i < 3; ++i) {
                const int32_t x = d[i];
                d[i] = uint8_t((255 * x + (255 - 2 * x) * a + 255) >> 8);
            }
            d[3] = 255;
        }
    }
};

struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) {
        Rule<Cls::Opaque57>::Edge(s, d, 255);
    }
    static void Tail(const uint8_t*, uint8_t* d, uint32_t) {
        for (int i = 0; i < 3; ++i)
            d[i] = uint8_t(255 - d[i]);
        d[3] = 255;
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t w) { Tail(s, d, w); }
    static void Block(const uint8_t*, uint8_t* d, uint32_t) {
        using namespace sse2;
        const __m128i x = Load4(d);
        Store4(d, OpaqueAlpha(_mm_subs_epu8(_mm_set1_epi8(-1), x)));
    }
};

// Simd = false composes every block pixel by pixel (the reference of the SSE2 blocks).
template <bool Simd> using Build = sep::ByClassOps<Rule, Second7, Simd>;
inline constexpr const LayerOps* kOps = Build<true>::ops;
inline constexpr LayerOps kScalarOps = Build<true>::scalarOps;

} // namespace qc::pixel::layer::invert
