#pragma once
// Clear (code 0): the target goes to transparent black in proportion to the weight.
//   variants 4 to 7      every pixel (0, 0, 0, 0)
//   variants 1 and 3     every byte b -> m(b, 255 - w), edges with their weights
//   variants 0 and 2     edge: every byte m(b, 255 - w); tail: m(m(d, da), 255 - w) over
//                        alpha m(255 - w, da), integer divide back; block: the same over
//                        m(da, 255 - w), float divide back

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::clear {

using namespace pd;

struct Alpha02 {
    static void Edge(const uint8_t*, uint8_t* d, uint32_t w) { ScaleAll(d, 255 - W8(w)); }
    static void Tail(const uint8_t*, uint8_t* d, uint32_t w) {
        const uint32_t k = 255 - W8(w), da = d[3];
        const uint32_t c[3] = {M(M(d[0], da), k), M(M(d[1], da), k), M(M(d[2], da), k)};
        StoreDivInt(d, c, M(k, da));
    }
    [[gnu::always_inline]] static auto Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        const __m128i k = lanes::K16(255 - W8(w));
        return lanes::BlockDivided(s, d, [&](const lanes::Half& h, __m128i& c, __m128i& a) {
            c = lanes::M8(lanes::M8(h.d, h.da), k);
            a = lanes::M8(h.da, k);
        });
    }
};

struct Opaque13 {
    static void Edge(const uint8_t*, uint8_t* d, uint32_t w) { ScaleAll(d, 255 - W8(w)); }
    static void Tail(const uint8_t*, uint8_t* d, uint32_t w) { ScaleAll(d, 255 - W8(w)); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        const __m128i k = lanes::K16(255 - W8(w));
        lanes::BlockScaled(s, d, [&](const lanes::Half&) { return k; });
    }
};

inline constexpr RowOp kVector02 = &RowBlocks<Alpha02>;
inline constexpr RowOp kScalar0 = &RowNarrow<Alpha02>;
inline constexpr RowOp kVector13 = &RowBlocks<Opaque13>;
inline constexpr RowOp kScalar1 = &RowNarrow<Opaque13>;
// Every pixel of the row to zero: the operators of variants 4 to 7 and the second operators of
// variants 6 and 7 (the latter also serves source out).
inline constexpr RowOp kZeroRow = &RowBlocks<Zero>;

inline constexpr LayerOps kOps[8] = {
    {kVector02, kScalar0, nullptr, nullptr}, {kVector13, kScalar1, nullptr, nullptr},
    {kVector02, nullptr, nullptr, nullptr},  {kVector13, nullptr, nullptr, nullptr},
    {kZeroRow, kZeroRow, nullptr, nullptr},  {kZeroRow, kZeroRow, nullptr, nullptr},
    {kZeroRow, nullptr, kZeroRow, nullptr},  {kZeroRow, nullptr, kZeroRow, nullptr},
};
inline constexpr LayerOps kScalarOps = {kScalar0, kScalar0, kScalar0, nullptr};

} // namespace qc::pixel::layer::clear
