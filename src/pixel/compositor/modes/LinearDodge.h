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

    static __m128i BlockV(__m128i x, __m128i, __m128i, __m128i, __m128i, __m128i, __m128i Sb) {
        return _mm_min_epi16(_mm_add_epi16(x, Sb), sse2::Set255());
    }
    static __m128i Inner7V(__m128i d, __m128i s) {
        return _mm_min_epi16(_mm_add_epi16(d, s), sse2::Set255());
    }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::lineardodge
