#pragma once
// Grain extract (code 29): X = clamp(x - m(s, sa) + 128) per channel, multiplied by the new alpha
// A = m(da, sa). Its operators take no weights; the source enters unweighted everywhere.
//   targets with alpha  edge  m(A, X) on the stored channel, no divide back
//                       tail  m(A, X) on m(d, da), integer divide back by A
//                       block the same, single-precision divide back
//   opaque targets      per pixel X on the stored channel, alpha m(da, sa)
//                       blocks of variants 1, 5, 7: m(sa, X), alpha sa
//                       blocks of variant 3 and the pixels between of the second operator of
//                       variant 7: clamp(d - s + 128), alpha 255 (the source alpha is not read)
// Operators: vector {0, 2, 4, 6}, {1, 5, 7}, {3}; scalar {0, 4}, {1, 5}; second 7.

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::grainextract {

using pd::M;
using pd::Out8;

inline uint32_t Extract(uint32_t x, uint32_t Sca) {
    return uint32_t(sep::Clamp8(int32_t(x) - int32_t(Sca) + 128));
}

// Lanes: X = clamp(x - c + 128) of 16-bit lanes.
inline __m128i ExtractV(__m128i x, __m128i c) {
    return sep::v::Clamp(_mm_add_epi16(_mm_sub_epi16(x, c), sep::v::Set(128)));
}

struct Alpha {
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        using namespace sse2;
        const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
        Halves c, A;
        auto half = [](__m128i s16, __m128i d16, __m128i& colour, __m128i& alpha) {
            const __m128i sa = AlphaLanes(s16), da = AlphaLanes(d16);
            alpha = M8(da, sa);
            colour = M8(alpha, ExtractV(M8(d16, da), M8(s16, sa)));
        };
        half(S.lo, D.lo, c.lo, A.lo);
        half(S.hi, D.hi, c.hi, A.hi);
        Store4(d, DivideBack(c, A));
    }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) {
        const uint32_t A = M(d[3], s[3]);
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(M(A, Extract(d[i], M(s[i], s[3]))));
        d[3] = uint8_t(A);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) {
        const uint32_t A = M(d[3], s[3]);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M(A, Extract(M(d[i], d[3]), M(s[i], s[3])));
        pd::StoreDivInt(d, c, A);
    }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) {
        const uint32_t A = M(d[3], s[3]);
        uint32_t c[3];
        for (int i = 0; i < 3; ++i)
            c[i] = M(A, Extract(M(d[i], d[3]), M(s[i], s[3])));
        pd::StoreDivRne(d, c, A);
    }
};

// Per-pixel rule of opaque targets.
inline void OpaquePx(const uint8_t* s, uint8_t* d) {
    for (int i = 0; i < 3; ++i)
        d[i] = Out8(Extract(d[i], M(s[i], s[3])));
    d[3] = uint8_t(M(d[3], s[3]));
}
// The source at full weight: the rule of variant-3 blocks and of the second operator's inside.
inline void FullPx(const uint8_t* s, uint8_t* d) {
    for (int i = 0; i < 3; ++i)
        d[i] = Out8(Extract(d[i], s[i]));
    d[3] = 255;
}

// The source at full weight on four pixels.
inline void FullBlock(const uint8_t* s, uint8_t* d) {
    using namespace sse2;
    const Halves S = Widen(Load4(s)), D = Widen(Load4(d));
    Store4(d, OpaqueAlpha(Narrow({ExtractV(D.lo, S.lo), ExtractV(D.hi, S.hi)})));
}

struct Opaque157 {
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) {
        using namespace sse2;
        const __m128i Spx = Load4(s);
        const Halves S = Widen(Spx), D = Widen(Load4(d));
        auto half = [](__m128i s16, __m128i d16) {
            const __m128i sa = AlphaLanes(s16);
            return M8(sa, ExtractV(d16, M8(s16, sa)));
        };
        // The alpha bytes are the source's.
        Store4(d, sep::v::KeepAlphaBytes(Narrow({half(S.lo, D.lo), half(S.hi, D.hi)}), Spx));
    }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) {
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(M(s[3], Extract(d[i], M(s[i], s[3]))));
        d[3] = s[3];
    }
};
struct Opaque3 {
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) { FullBlock(s, d); }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) { FullPx(s, d); }
};
struct Second7 {
    static void Block(const uint8_t* s, uint8_t* d, uint32_t) { FullBlock(s, d); }
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { FullPx(s, d); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) { FullPx(s, d); }
};

// Simd = false composes every block pixel by pixel (the reference of the SSE2 blocks).
template <bool Simd> struct Build {
    template <class P> using B = std::conditional_t<Simd, P, pd::Quad<P>>;
    static constexpr RowOp vectorAlpha = &RowVector<B<Alpha>>;
    static constexpr RowOp scalarAlpha = &RowNarrow<B<Alpha>>;
    static constexpr RowOp vectorOpaque = &RowVector<B<Opaque157>>;
    static constexpr RowOp scalarOpaque = &RowNarrow<B<Opaque157>>;
    static constexpr RowOp vector3 = &RowVector<B<Opaque3>>;
    static constexpr RowOp second7 = &RowVector<B<Second7>>;
    // No operator reads a weight: the edge share stays in the row's alpha.
    static constexpr LayerOps ops[8] = {
        {vectorAlpha, scalarAlpha, nullptr, nullptr, true},
        {vectorOpaque, scalarOpaque, nullptr, nullptr, true},
        {vectorAlpha, nullptr, nullptr, nullptr, true},
        {vector3, nullptr, nullptr, nullptr, true},
        {vectorAlpha, scalarAlpha, nullptr, nullptr, true},
        {vectorOpaque, scalarOpaque, nullptr, nullptr, true},
        {vectorAlpha, nullptr, nullptr, nullptr, true},
        {vectorOpaque, nullptr, second7, nullptr, true},
    };
};
inline constexpr const LayerOps* kOps = Build<true>::ops;
inline constexpr LayerOps kScalarOps = {Build<true>::scalarAlpha, Build<true>::scalarAlpha,
                                        Build<true>::scalarAlpha, nullptr, true};

} // namespace qc::pixel::layer::grainextract
