#pragma once
// Plus (code 12): the sums of the premultiplied channels and of the alphas, saturated at 255.
// Pixels whose weighted source alpha is 0 are not composed (one-by-one pixels of targets with
// alpha still go through premultiply and divide back). Opaque blocks write min(da + Sa, 255).

#include <type_traits>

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

// Blocks of four pixels over targets with alpha in SSE2, one pixel a 32-bit lane: per colour
// c = min(m(d, da) + m(s, Sa), 255), a = min(da + Sa, 255), Sa = m(sa, w) (Weighted) or sa, the
// colours divided back by the block rule (nearest even of float(255c) / float(a)): the bytes of
// the block formula. The products are negated: -m(x, k) = -ceil(x k / 256) is
// floor(128 x * (-2 k) / 65536), one signed high product of the byte x masked and shifted to 128 x
// in its 16-bit half and -2 k; the sums -(m(d, da) + m(s, Sa)) of the blue-red and green-alpha
// pairs, capped at -255, are the colours negated in the halves of each lane. Where the four alphas
// are 255 the division would give the colours themselves and is left out; elsewhere each colour
// is taken out of its half (the upper by an arithmetic shift, the lower by a multiply-add by 1),
// multiplied by the reciprocal 255 / float(a) (the lane a + 65536 a is the exact float 65537 a),
// snapped to 1/1024 by adding the product to 12288 and rounded to the nearest even integer by
// adding 3 * 2^22 - 12288, whose unit there is 1: the quotient is the float's low byte. (The
// product lies within 2^-15 of 255c / a, an integer or a half or at least 1/510 from a half.)
// Alpha 0 comes with colour 0 only: 0 times the infinite reciprocal is the default NaN, whose low
// 16 bits, all that are kept, are 0.
template <bool Weighted> inline void AlphaBlock4(const uint8_t* s, uint8_t* d, uint32_t w) {
    const __m128i sp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i dp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    // Each pixel's alpha in both 16-bit halves of its lane.
    auto alphas = [](__m128i px) {
        const __m128i t = _mm_srli_epi32(px, 24);
        return _mm_or_si128(t, _mm_slli_epi32(t, 16));
    };
    const __m128i da = alphas(dp);
    __m128i Sa = alphas(sp);
    if constexpr (Weighted)
        Sa = sse2::M8(Sa, _mm_set1_epi16(int16_t(w & 255)));
    const __m128i zero = _mm_setzero_si128(), mask = _mm_set1_epi16(0x7F80);
    const __m128i nd2 = _mm_sub_epi16(zero, _mm_add_epi16(da, da));
    const __m128i ns2 = _mm_sub_epi16(zero, _mm_add_epi16(Sa, Sa));
    auto low = [&](__m128i px) { return _mm_and_si128(_mm_slli_epi16(px, 7), mask); };
    auto high = [&](__m128i px) { return _mm_and_si128(_mm_srli_epi16(px, 1), mask); };
    const __m128i m255 = _mm_set1_epi16(-255);
    const __m128i uBR = _mm_max_epi16(
        _mm_add_epi16(_mm_mulhi_epi16(low(dp), nd2), _mm_mulhi_epi16(low(sp), ns2)), m255);
    const __m128i uGA = _mm_max_epi16(
        _mm_add_epi16(_mm_mulhi_epi16(high(dp), nd2), _mm_mulhi_epi16(high(sp), ns2)), m255);
    const __m128i a = _mm_adds_epu8(da, Sa); // min(da + Sa, 255): the high bytes are 0
    __m128i out;
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, sse2::Set255())) == 0xFFFF) {
        const __m128i cBR = _mm_sub_epi16(zero, uBR);
        const __m128i cG = _mm_slli_epi16(_mm_sub_epi16(zero, uGA), 8);
        out = _mm_or_si128(_mm_or_si128(cBR, cG), _mm_set1_epi32(int32_t(0xFF000000u)));
    } else {
        const __m128 r = _mm_div_ps(_mm_set1_ps(255.0f * 65537.0f), _mm_cvtepi32_ps(a));
        auto q = [&](__m128i u) {
            const __m128 snapped =
                _mm_sub_ps(_mm_set1_ps(12288.0f), _mm_mul_ps(_mm_cvtepi32_ps(u), r));
            return _mm_castps_si128(_mm_add_ps(snapped, _mm_set1_ps(12582912.0f - 12288.0f)));
        };
        const __m128i one = _mm_set1_epi32(1), lowWord = _mm_set1_epi32(0xFFFF);
        const __m128i qB = q(_mm_madd_epi16(uBR, one)), qR = q(_mm_srai_epi32(uBR, 16));
        const __m128i qG = q(_mm_madd_epi16(uGA, one));
        const __m128i br = _mm_or_si128(_mm_and_si128(qB, lowWord), _mm_slli_epi32(qR, 16));
        const __m128i ga = _mm_or_si128(_mm_and_si128(qG, lowWord), _mm_andnot_si128(lowWord, a));
        out = _mm_or_si128(br, _mm_slli_epi16(ga, 8));
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
}

// The alpha-target variants with these blocks, their other pixels as the shared operators have
// them.
template <bool Weighted>
struct AlphaTarget : std::conditional_t<Weighted, sep::V02<Rule>, sep::V46<Rule>> {
    static void Block(const uint8_t* s, uint8_t* d, uint32_t w) { AlphaBlock4<Weighted>(s, d, w); }
};

using Shared = sep::Standard<Rule>;
inline constexpr RowOp kVector02 = &RowVector<AlphaTarget<true>>;
inline constexpr RowOp kVector46 = &RowVector<AlphaTarget<false>>;
inline constexpr LayerOps kOpsTable[8] = {
    {kVector02, Shared::scalar0, nullptr, nullptr}, Shared::ops[1],
    {kVector02, nullptr, nullptr, nullptr},         Shared::ops[3],
    {kVector46, Shared::scalar4, nullptr, nullptr}, Shared::ops[5],
    {kVector46, nullptr, nullptr, nullptr},         Shared::ops[7],
};
inline constexpr const LayerOps* kOps = kOpsTable;
inline constexpr LayerOps kScalarOps = Shared::scalarOps;

} // namespace qc::pixel::layer::plus
