#pragma once
// Lighten (code 18): darken with every minimum and maximum exchanged. The edge formula exceeds
// 255 where a stored colour lies above its stored alpha; that byte saturates.

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::lighten {

struct Rule : sep::UnionAlpha {
    static constexpr bool kSkipsTransparent = true;
    static constexpr bool kInner7Skips = false;
    static int32_t Colour(uint32_t x, uint32_t da, uint32_t Sca, uint32_t Sa) {
        const uint32_t a = da * Sca, b = x * Sa;
        return int32_t(((a > b ? a : b) + x * (255 - Sa) + (255 - da) * Sca + 255) >> 8);
    }
    static int32_t Block(uint32_t x, uint32_t da, const sep::BlockSrc& b) {
        const uint32_t p = sep::M(b.Sb, da), q = sep::M(x, b.Sa);
        return int32_t(x + b.Sb) - int32_t(p < q ? p : q);
    }
    static int32_t Inner7(uint32_t d, uint32_t s) { return int32_t(s > d ? s : d); }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::lighten
