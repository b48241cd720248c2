#pragma once
// Linear dodge (code 30): the colour of plus with the source-over alpha in every class; every
// pixel is composed whatever its source alpha.

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::lineardodge {

struct Rule : sep::OverAlpha {
    static constexpr bool kSkipsTransparent = false;
    static constexpr bool kInner7Skips = false;
    static int32_t Colour(uint32_t x, uint32_t, uint32_t Sca, uint32_t) {
        return sep::Clamp8(int32_t(x + Sca));
    }
    static int32_t Block(uint32_t x, uint32_t, const sep::BlockSrc& b) {
        return sep::Clamp8(int32_t(x + b.Sb));
    }
    static int32_t Inner7(uint32_t d, uint32_t s) { return sep::Clamp8(int32_t(d + s)); }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::lineardodge
