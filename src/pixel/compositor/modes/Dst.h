#pragma once
// Destination (code 2): the target stays. On targets with alpha the pixels between the first
// and the last go through premultiply and divide back (m(d, da) over da: float divide back in
// blocks, integer in the tail and the scalar operator), so their colours move by rounding; the
// first and the last pixel and rows of 0 or 1 pixel are not written. Opaque targets call no
// operator.

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::dst {

using namespace pd;

struct RoundTrip {
    static void Edge(const uint8_t*, uint8_t*, uint32_t) {}
    static void Tail(const uint8_t*, uint8_t* d, uint32_t) {
        const uint32_t da = d[3];
        const uint32_t c[3] = {M(d[0], da), M(d[1], da), M(d[2], da)};
        StoreDivInt(d, c, da);
    }
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t) {
        return lanes::BlockDivided(s, d, [](const lanes::Half& h, __m128i& c, __m128i& a) {
            c = lanes::M8(h.d, h.da);
            a = h.da;
        });
    }
};

inline constexpr RowOp kVector = &RowBlocks<RoundTrip>;
inline constexpr RowOp kScalar = &RowNarrow<RoundTrip>;
// Opaque targets (also destination over's): the no-blend member.
inline constexpr LayerOps kNoBlend = {&NoBlendRow, &NoBlendRow, &NoBlendRow, nullptr};

inline constexpr LayerOps kOps[8] = {
    {kVector, kScalar, nullptr, nullptr}, kNoBlend, {kVector, nullptr, nullptr, nullptr}, kNoBlend,
    {kVector, kScalar, nullptr, nullptr}, kNoBlend, {kVector, nullptr, nullptr, nullptr}, kNoBlend,
};
// The path without SSE2 calls the scalar operator for opaque targets too.
inline constexpr LayerOps kScalarOps = {kScalar, kScalar, kScalar, nullptr};

} // namespace qc::pixel::layer::dst
