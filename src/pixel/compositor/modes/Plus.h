#pragma once
// Plus (code 12): the sums of the premultiplied channels and of the alphas, saturated at 255.
// Pixels whose weighted source alpha is 0 are not composed (one-by-one pixels of targets with
// alpha still go through premultiply and divide back). Opaque blocks write min(da + Sa, 255).

#include "pixel/compositor/modes/SeparablePixel.h"

namespace qc::pixel::layer::plus {

struct Rule {
    static constexpr bool kSkipsTransparent = true;
    static constexpr bool kInner7Skips = true;
    static int32_t Colour(uint32_t x, uint32_t, uint32_t Sca, uint32_t) {
        return sep::Clamp8(int32_t(x + Sca));
    }
    static int32_t Block(uint32_t x, uint32_t, const sep::BlockSrc& b) {
        return sep::Clamp8(int32_t(x + b.Sb));
    }
    static uint32_t Alpha(uint32_t da, uint32_t Sa) { return da + Sa > 255 ? 255 : da + Sa; }
    static uint32_t BlockAlpha(uint32_t da, uint32_t Sa) { return Alpha(da, Sa); }
    static uint32_t OpaqueBlockAlpha(uint32_t da, uint32_t Sa, bool) { return Alpha(da, Sa); }
    static int32_t Inner7(uint32_t d, uint32_t s) { return sep::Clamp8(int32_t(d + s)); }

    static __m128i BlockV(__m128i x, __m128i, __m128i, __m128i, __m128i, __m128i, __m128i Sb) {
        return _mm_min_epi16(_mm_add_epi16(x, Sb), sse2::Set255());
    }
    static __m128i BlockAlphaV(__m128i da, __m128i Sa) {
        return _mm_min_epi16(_mm_add_epi16(da, Sa), sse2::Set255());
    }
    static __m128i OpaqueBlockAlphaV(__m128i da, __m128i Sa, bool) { return BlockAlphaV(da, Sa); }
    // Opaque targets, every lane in one sum: the source alpha lane stands as 255, whose product
    // m(255, Sa) is Sa, so the alpha lane gets min(da + Sa, 255) as the colour lanes get
    // min(d + m(s, Sa), 255).
    static __m128i OpaqueBlockWholeV(__m128i d, __m128i s, __m128i Sa) {
        const __m128i s255 = _mm_or_si128(s, _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0));
        return _mm_min_epi16(_mm_add_epi16(d, sse2::M8(s255, Sa)), sse2::Set255());
    }
    static __m128i Inner7V(__m128i d, __m128i s) {
        return _mm_min_epi16(_mm_add_epi16(d, s), sse2::Set255());
    }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::plus
