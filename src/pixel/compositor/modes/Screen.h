#pragma once
// Screen (code 15): Dca2 = Sca + Dca - Sca Dca, union alpha. Blocks add q(Sa s (255 - x)), so a
// transparent source leaves them as they are; per pixel x + Sca - m(x, Sca).

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::screen {

struct Rule : sep::UnionAlpha {
    static constexpr bool kSkipsTransparent = true;
    static constexpr bool kInner7Skips = true;
    static int32_t Colour(uint32_t x, uint32_t, uint32_t Sca, uint32_t) {
        return int32_t(x + Sca - sep::M(x, Sca));
    }
    static int32_t Block(uint32_t x, uint32_t, const sep::BlockSrc& b) {
        return int32_t(x + Q65025(b.Sa * b.s * (255 - x)));
    }
    static int32_t Inner7(uint32_t d, uint32_t s) { return int32_t(s + d - sep::M(s, d)); }

    static __m128i BlockV(__m128i x, __m128i, __m128i s, __m128i, __m128i, __m128i Sa, __m128i) {
        using namespace sep::v;
        const __m128i room = _mm_sub_epi16(sse2::Set255(), x);
        return _mm_add_epi16(x, QMul(_mm_mullo_epi16(Sa, s), room));
    }
    static __m128i Inner7V(__m128i d, __m128i s) {
        return _mm_sub_epi16(_mm_add_epi16(s, d), sse2::M8(s, d));
    }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::screen
