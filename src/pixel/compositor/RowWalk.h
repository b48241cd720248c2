#pragma once
// Row walkers: which pixel of a row gets which formula. A pixel policy Px gives
//   Edge(s, d, w)   first and last pixel (w: first-pixel or last-pixel weight)
//   Tail(s, d, w)   pixels composed one at a time (w: interior weight)
//   Block(s, d, w)  four pixels at once (w: interior weight)
// A blend mode is one header of such policies per variant class; the walkers turn them into the
// vector, narrow and wide row operators with the groupings fixed per operator.

#include <cstdint>

#include "pixel/compositor/LayerTypes.h"

namespace qc::pixel::layer {

// Vector row operator: first pixel, (n - 2) / 4 blocks, (n - 2) % 4 tail pixels, last pixel.
template <class Px, uint32_t Group = 4>
inline void WalkGrouped(uint8_t* d, const uint8_t* s, uint32_t n, const RowWeights& w) {
    if (n <= 1) {
        Px::Edge(s, d, w.last);
        return;
    }
    Px::Edge(s, d, w.first);
    uint32_t i = 1;
    const uint32_t blocks = (n - 2) / Group;
    for (uint32_t b = 0; b < blocks; ++b, i += Group) {
        if constexpr (Group == 4)
            Px::Block(s + 4 * i, d + 4 * i, w.inner);
        else
            Px::Block8(s + 4 * i, d + 4 * i, w.inner);
    }
    for (; i < n - 1; ++i)
        Px::Tail(s + 4 * i, d + 4 * i, w.inner);
    Px::Edge(s + 4 * (n - 1), d + 4 * (n - 1), w.last);
}

// Narrow (scalar) row operator: first pixel, n - 2 tail pixels, last pixel; no blocks.
template <class Px>
inline void WalkSingles(uint8_t* d, const uint8_t* s, uint32_t n, const RowWeights& w) {
    if (n <= 1) {
        Px::Edge(s, d, w.last);
        return;
    }
    Px::Edge(s, d, w.first);
    for (uint32_t i = 1; i < n - 1; ++i)
        Px::Tail(s + 4 * i, d + 4 * i, w.inner);
    Px::Edge(s + 4 * (n - 1), d + 4 * (n - 1), w.last);
}

// The operator of members whose blend leaves the target as it is (destination, and destination
// over on opaque targets): the frame calls it for every row but builds no source row for it
// at fractional positions. A null operator in LayerOps means something else: the loop writes
// transparent black itself.
inline void NoBlendRow(const TargetView&, int32_t, int32_t, uint32_t, const uint8_t*,
                       const RowWeights&) {}

// The weights are walked in a local copy: through the reference, every store to the row could
// change them, so the blocks would read and spread the interior weight again each time.
template <class Px>
void RowVector(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
               const RowWeights& w) {
    const RowWeights held = w;
    WalkGrouped<Px>(t.Pixel(x, y), src, n, held);
}

template <class Px>
void RowNarrow(const TargetView& t, int32_t x, int32_t y, uint32_t n, const uint8_t* src,
               const RowWeights& w) {
    WalkSingles<Px>(t.Pixel(x, y), src, n, w);
}

} // namespace qc::pixel::layer
