#pragma once
// Destination out (code 8): the target weighed by k(w) = 255 - m(sa, w) (255 - sa at 255).
//   edge/opaque  every byte of the stored target times k(w)
//   scalar       m(m(d, da), k) over m(k, da), integer divide back
//   block 0/2    m(m(d, da), k(w)) over m(da, k(w)); 4/6 with 255 - sa; float divide back
//   opaque block 1: every byte times k(w); 5/7: times 255 - sa
//   variant 3    first, last and tail: 255 - sa at weight 255, else 255 - w; blocks 255 - w
//   second 7     first and last pixel times 255 - sa, the pixels between to zero
// The source colour never enters.

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::dstout {

using namespace pd;

// k(w) per pixel and per lane; 255 - sa in the blocks of variants 4 to 7.
struct Factor {
    static uint32_t Pixel(uint32_t sa, uint32_t w) { return 255 - M(sa, w); }
    static auto Block02(uint32_t w) {
        return [wv = lanes::K16(w)](const lanes::Half& h) {
            return lanes::Not255(lanes::M8(h.sa, wv));
        };
    }
    static auto Block46(uint32_t) { return Block02(255); }
};
using Classes = TargetScaled<Factor>;

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t wIn) {
        const uint32_t w = W8(wIn);
        ScaleAll(d, w == 255 ? 255 - s[3] : 255 - w);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    [[gnu::always_inline]] static void Block(const uint8_t* s, uint8_t* d, uint32_t w) {
        lanes::BlockScaled(s, d, [k = lanes::K16(255 - W8(w))](const lanes::Half&) { return k; });
    }
};

struct EdgeRule7 {
    static void Edge(const uint8_t* s, uint8_t* d) { ScaleAll(d, 255 - s[3]); }
};

using Ops = Standard<Classes>;
inline constexpr RowOp kVector3 = &RowBlocks<Opaque3>;
inline constexpr RowOp kSecond7 = &RowBlocks<EdgesThenZero<EdgeRule7>>;

inline constexpr auto kLayout = Ops::Layout(kVector3, nullptr, kSecond7);
inline constexpr const LayerOps* kOps = kLayout.data();
inline constexpr LayerOps kScalarOps = Ops::kScalarOps;

} // namespace qc::pixel::layer::dstout
