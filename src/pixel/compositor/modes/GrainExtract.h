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

struct Alpha {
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

struct Opaque157 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) {
        for (int i = 0; i < 3; ++i)
            d[i] = Out8(M(s[3], Extract(d[i], M(s[i], s[3]))));
        d[3] = s[3];
    }
};
struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) { FullPx(s, d); }
};
struct Second7 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t) { OpaquePx(s, d); }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t) { FullPx(s, d); }
    static void BlockPx(const uint8_t* s, uint8_t* d, uint32_t) { FullPx(s, d); }
};

inline constexpr RowOp kVectorAlpha = &RowVector<pd::Quad<Alpha>>;
inline constexpr RowOp kScalarAlpha = &RowNarrow<pd::Quad<Alpha>>;
inline constexpr RowOp kVectorOpaque = &RowVector<pd::Quad<Opaque157>>;
inline constexpr RowOp kScalarOpaque = &RowNarrow<pd::Quad<Opaque157>>;
inline constexpr RowOp kVector3 = &RowVector<pd::Quad<Opaque3>>;
inline constexpr RowOp kSecond7 = &RowVector<pd::Quad<Second7>>;

inline constexpr LayerOps kOps[8] = {
    {kVectorAlpha, kScalarAlpha, nullptr, nullptr},   {kVectorOpaque, kScalarOpaque, nullptr, nullptr},
    {kVectorAlpha, nullptr, nullptr, nullptr},        {kVector3, nullptr, nullptr, nullptr},
    {kVectorAlpha, kScalarAlpha, nullptr, nullptr},   {kVectorOpaque, kScalarOpaque, nullptr, nullptr},
    {kVectorAlpha, nullptr, nullptr, nullptr},        {kVectorOpaque, nullptr, kSecond7, nullptr},
};
inline constexpr LayerOps kScalarOps = {kScalarAlpha, kScalarAlpha, kScalarAlpha, nullptr};

} // namespace qc::pixel::layer::grainextract
