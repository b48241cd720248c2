#pragma once
// Darken (code 17): Dca2 = min(Sca Da, Dca Sa) + Sca (1 - Da) + Dca (1 - Sa), union alpha.
// Per pixel one rounding at the end; blocks round every product: x + Sb - max(m(Sb, da), m(x, Sa)).
// The second operator of variant 7 takes min(s, d) between its edges.

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::darken {

struct Rule : sep::UnionAlpha {
    static constexpr bool kSkipsTransparent = true;
    static constexpr bool kInner7Skips = false;
    static int32_t Colour(uint32_t x, uint32_t da, uint32_t Sca, uint32_t Sa) {
        const uint32_t a = da * Sca, b = x * Sa;
        return int32_t(((a < b ? a : b) + x * (255 - Sa) + (255 - da) * Sca + 255) >> 8);
    }
    static int32_t Block(uint32_t x, uint32_t da, const sep::BlockSrc& b) {
        const uint32_t p = sep::M(b.Sb, da), q = sep::M(x, b.Sa);
        return int32_t(x + b.Sb) - int32_t(p > q ? p : q);
    }
    static int32_t Inner7(uint32_t d, uint32_t s) { return int32_t(s < d ? s : d); }

    static __m128i BlockV(__m128i x, __m128i da, __m128i, __m128i, __m128i, __m128i Sa,
                          __m128i Sb) {
        // m() rises with its product, so the larger of m(Sb, da) and m(x, Sa) is m() of the
        // larger product (unsigned 16-bit lanes, up to 65025).
        const __m128i p = _mm_mullo_epi16(Sb, da), q = _mm_mullo_epi16(x, Sa);
        const __m128i pick = _mm_add_epi16(_mm_subs_epu16(p, q), q);
        return _mm_sub_epi16(_mm_add_epi16(x, Sb),
                             _mm_srli_epi16(_mm_add_epi16(pick, sse2::Set255()), 8));
    }
    // Target alpha 255: m(Sb, 255) is Sb itself.
    static __m128i OpaqueBlockV(__m128i x, __m128i s, __m128i, __m128i, __m128i Sa) {
        const __m128i Sb = sse2::M8(s, Sa);
        return _mm_sub_epi16(_mm_add_epi16(x, Sb), _mm_max_epi16(Sb, sse2::M8(x, Sa)));
    }
    static __m128i Inner7V(__m128i d, __m128i s) { return _mm_min_epi16(d, s); }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::darken
