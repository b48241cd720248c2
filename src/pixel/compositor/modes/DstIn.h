#pragma once
// Destination in (code 6): the target weighed by the source alpha. Factors:
//   f(w) = 255 - m(255 - sa, w)   edge, scalar and opaque classes
//   g(w) = m(w, sa) + 255 - w     blocks of variants 0, 2 and 1
//   sa + 255 - w                  blocks of variants 4 to 7
// edge/opaque: every byte of the stored target times the factor; scalar: m(m(d, da), f) over
// m(da, f), integer divide back; blocks on m(d, da) with float divide back (opaque blocks on the
// stored target). Variant 3: first, last and tail pixels times sa at weight 255, else untouched;
// blocks untouched. Second 7: first and last pixel times sa, the rest untouched.

#include "pixel/compositor/modes/PorterDuffPixel.h"

namespace qc::pixel::layer::dstin {

using namespace pd;

// f(w) per pixel; g(w) per lane, and sa + 255 - w capped at 255 (the cap only acts on source
// alphas above the interior weight, which the loops never hand).
struct Factor {
    static uint32_t Pixel(uint32_t sa, uint32_t w) { return 255 - M(255 - sa, w); }
    static auto Block02(uint32_t w) {
        return [wv = lanes::K16(w), rest = lanes::K16(255 - w)](const lanes::Half& h) {
            return _mm_add_epi16(lanes::M8(wv, h.sa), rest);
        };
    }
    static auto Block46(uint32_t w) {
        return [rest = lanes::K16(255 - w)](const lanes::Half& h) {
            return lanes::Min255(_mm_add_epi16(h.sa, rest));
        };
    }
};
using Classes = TargetScaled<Factor>;

struct Opaque3 {
    static void Edge(const uint8_t* s, uint8_t* d, uint32_t w) {
        if (W8(w) == 255)
            ScaleAll(d, s[3]);
    }
    static void Tail(const uint8_t* s, uint8_t* d, uint32_t w) { Edge(s, d, w); }
    [[gnu::always_inline]] static void Block(const uint8_t*, uint8_t*, uint32_t) {}
};

struct EdgeRule7 {
    static void Edge(const uint8_t* s, uint8_t* d) { ScaleAll(d, s[3]); }
};

using Ops = Standard<Classes>;
inline constexpr RowOp kVector3 = &RowBlocks<Opaque3>;
inline constexpr RowOp kSecond7 = &RowBlocks<EdgesOnly<EdgeRule7>>;

inline constexpr auto kLayout = Ops::Layout(kVector3, Ops::second6, kSecond7);
inline constexpr const LayerOps* kOps = kLayout.data();
inline constexpr LayerOps kScalarOps = Ops::kScalarOps;

} // namespace qc::pixel::layer::dstin
