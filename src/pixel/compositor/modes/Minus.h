#pragma once
// Minus (code 13): the premultiplied source taken from the premultiplied target, limited at 0;
// union alpha. Pixels whose weighted source alpha is 0 are not composed.

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::minus {

struct Rule : sep::UnionAlpha {
    static constexpr bool kSkipsTransparent = true;
    static constexpr bool kInner7Skips = true;
    static int32_t Colour(uint32_t x, uint32_t, uint32_t Sca, uint32_t) {
        return sep::Clamp8(int32_t(x) - int32_t(Sca));
    }
    static int32_t Block(uint32_t x, uint32_t, const sep::BlockSrc& b) {
        return sep::Clamp8(int32_t(x) - int32_t(b.Sb));
    }
    static int32_t Inner7(uint32_t d, uint32_t s) { return sep::Clamp8(int32_t(d) - int32_t(s)); }

    static __m128i BlockV(__m128i x, __m128i, __m128i, __m128i, __m128i, __m128i, __m128i Sb) {
        return _mm_max_epi16(_mm_sub_epi16(x, Sb), _mm_setzero_si128());
    }
    static __m128i Inner7V(__m128i d, __m128i s) {
        return _mm_max_epi16(_mm_sub_epi16(d, s), _mm_setzero_si128());
    }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::minus
