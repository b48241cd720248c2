#pragma once
// Multiply (code 14): Dca2 = Sca Dca + Sca (1 - Da) + Dca (1 - Sa), union alpha.
//   per pixel  ((Sca - Sa + 255) x + (255 - da) Sca + 255) >> 8   (one rounding)
//   blocks     q(x (65025 - sa w) + s Sa (x + 255 - da))            (exact product of sa and w)
//   opaque blocks of variants 3, 5 and 7 write A2 from the stored alpha, those of variant 1 255;
//   the second operator of variant 7 takes m(s, d) between its edges.

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::multiply {

struct Rule : sep::UnionAlpha {
    static constexpr bool kSkipsTransparent = true;
    static constexpr bool kInner7Skips = false;
    static int32_t Colour(uint32_t x, uint32_t da, uint32_t Sca, uint32_t Sa) {
        return int32_t(((Sca - Sa + 255) * x + (255 - da) * Sca + 255) >> 8);
    }
    static int32_t Block(uint32_t x, uint32_t da, const sep::BlockSrc& b) {
        return int32_t(Q65025(x * (65025 - b.sa * b.w) + b.s * b.Sa * (x + 255 - da)));
    }
    static uint32_t OpaqueBlockAlpha(uint32_t da, uint32_t Sa, bool v1) {
        return v1 ? 255u : sep::A2(da, Sa);
    }
    static int32_t Inner7(uint32_t d, uint32_t s) { return int32_t(sep::M(s, d)); }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::multiply
