#pragma once
// Grain merge (code 28): target + source - 128 on the premultiplied channels, limited to 0..255;
// union alpha. The 128 is taken away whatever the source alpha: every pixel is composed.

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::grainmerge {

struct Rule : sep::UnionAlpha {
    static constexpr bool kSkipsTransparent = false;
    static constexpr bool kInner7Skips = false;
    static int32_t Colour(uint32_t x, uint32_t, uint32_t Sca, uint32_t) {
        return sep::Clamp8(int32_t(x + Sca) - 128);
    }
    static int32_t Block(uint32_t x, uint32_t, const sep::BlockSrc& b) {
        return sep::Clamp8(int32_t(x + b.Sb) - 128);
    }
    static int32_t Inner7(uint32_t d, uint32_t s) { return sep::Clamp8(int32_t(d + s) - 128); }

    static __m128i BlockV(__m128i x, __m128i, __m128i, __m128i, __m128i, __m128i, __m128i Sb) {
        return sep::v::Clamp(_mm_sub_epi16(_mm_add_epi16(x, Sb), sep::v::Set(128)));
    }
    static __m128i Inner7V(__m128i d, __m128i s) {
        return sep::v::Clamp(_mm_sub_epi16(_mm_add_epi16(d, s), sep::v::Set(128)));
    }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::grainmerge
