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
    static constexpr bool kReadsSourceAlpha = true;
    static int32_t Colour(uint32_t x, uint32_t da, uint32_t Sca, uint32_t Sa) {
        return int32_t(((Sca - Sa + 255) * x + (255 - da) * Sca + 255) >> 8);
    }
    static int32_t Block(uint32_t x, uint32_t da, const sep::BlockSrc& b) {
        return int32_t(Q65025(x * (65025 - b.sa * b.w) + b.s * b.Sa * (x + 255 - da)));
    }
    static uint32_t OpaqueBlockAlpha(uint32_t da, uint32_t Sa, bool v1) {
        return v1 ? 255u : sep::A2(da, Sa);
    }
    static constexpr bool OpaqueAlphaIs255(bool v1) { return v1; }
    static int32_t Inner7(uint32_t d, uint32_t s) { return int32_t(sep::M(s, d)); }

    // The block sum is t = x T + (s Sa) (255 - da), T = 65025 - sa w + s Sa (below 65280, as
    // in opaque blocks), and q(t) = floor(129 t / 2^23). 129 t = T (129 x) + (s Sa) (129 (255 -
    // da)) stays below 2^32 and both products have 16-bit factors: their high halves plus the
    // carry of their low halves, over 2^7.
    static __m128i Quotient(__m128i x, __m128i da, __m128i T, __m128i sS) {
        using namespace sep::v;
        // Multiplied, not shifted and added: the constant hidden from the compiler.
        const __m128i k129 = Hidden(129);
        const __m128i x129 = _mm_mullo_epi16(x, k129);
        const __m128i i129 = _mm_mullo_epi16(_mm_sub_epi16(sse2::Set255(), da), k129);
        const __m128i lo1 = _mm_mullo_epi16(T, x129), lo2 = _mm_mullo_epi16(sS, i129);
        // -1 where the low halves add without a carry, 0 where they carry.
        const __m128i whole = _mm_cmpeq_epi16(_mm_adds_epu16(lo1, lo2), _mm_add_epi16(lo1, lo2));
        const __m128i hi = _mm_add_epi16(_mm_mulhi_epu16(T, x129), _mm_mulhi_epu16(sS, i129));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(hi, whole), Set(1)), 7);
    }
    static __m128i BlockV(__m128i x, __m128i da, __m128i s, __m128i sa, __m128i w, __m128i Sa,
                          __m128i) {
        const __m128i sS = _mm_mullo_epi16(s, Sa);
        const __m128i T =
            _mm_add_epi16(_mm_sub_epi16(sep::v::Set(int16_t(65025)), _mm_mullo_epi16(sa, w)), sS);
        return Quotient(x, da, T, sS);
    }
    // Without weights (sa w = 255 a, Sa = a): T = 65025 - a (255 - s).
    static __m128i BlockSingleV(__m128i x, __m128i da, __m128i s, __m128i a) {
        const __m128i T = _mm_sub_epi16(sep::v::Set(int16_t(65025)),
                                        _mm_mullo_epi16(a, _mm_sub_epi16(sse2::Set255(), s)));
        return Quotient(x, da, T, _mm_mullo_epi16(s, a));
    }
    // With da = 255 the block is q(x T), T = 65025 - sa w + s Sa, and T stays below 65280.
    static __m128i OpaqueBlockV(__m128i x, __m128i s, __m128i sa, __m128i w, __m128i Sa) {
        const __m128i T =
            _mm_add_epi16(_mm_sub_epi16(sep::v::Set(int16_t(65025)), _mm_mullo_epi16(sa, w)),
                          _mm_mullo_epi16(s, Sa));
        return sep::v::QMul(T, x);
    }
    // Where sa w = 255 a (a the effective source alpha), T = 65025 - a (255 - s).
    static __m128i OpaqueBlockSingleV(__m128i x, __m128i s, __m128i a) {
        const __m128i T = _mm_sub_epi16(sep::v::Set(int16_t(65025)),
                                        _mm_mullo_epi16(a, _mm_sub_epi16(sse2::Set255(), s)));
        return sep::v::QMul(T, x);
    }
    static __m128i OpaqueBlockAlphaV(__m128i da, __m128i Sa, bool v1) {
        return v1 ? sse2::Set255() : sep::v::A2(da, Sa);
    }
    static __m128i Inner7V(__m128i d, __m128i s) { return sse2::M8(s, d); }
};

inline constexpr const LayerOps* kOps = sep::Standard<Rule>::ops;
inline constexpr LayerOps kScalarOps = sep::Standard<Rule>::scalarOps;

} // namespace qc::pixel::layer::multiply
