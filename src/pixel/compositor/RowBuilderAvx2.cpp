// The AVX2 group builder of every fractional loop on processors with AVX2: two groups of four
// pixels per step in 256-bit registers, the (byte, left neighbour's byte) pairs formed by
// interleaving, one multiply-add per row and tap pair, as the SSE2 and SSSE3 builders do four
// pixels at a time. Same bytes. Compiled with -mavx2; reached only when the feature word has AVX2.
// Nothing inline is shared with the other units.

#include <immintrin.h>

#include "pixel/compositor/RowBuilder.h"

namespace qc::pixel::layer {

namespace {

// Four-tap sums of the 32 bytes of c/u against their left neighbours cl/ul, packed back to bytes.
inline __m256i Taps8(__m256i c, __m256i cl, __m256i u, __m256i ul, __m256i wCur, __m256i wUp) {
    const __m256i z = _mm256_setzero_si256();
    const __m256i round = _mm256_set1_epi32(0x4000);
    const __m256i cLo = _mm256_unpacklo_epi8(c, cl), cHi = _mm256_unpackhi_epi8(c, cl);
    const __m256i uLo = _mm256_unpacklo_epi8(u, ul), uHi = _mm256_unpackhi_epi8(u, ul);
    auto quarter = [&](__m256i cp, __m256i up) {
        const __m256i sum = _mm256_add_epi32(
            _mm256_add_epi32(_mm256_madd_epi16(cp, wCur), _mm256_madd_epi16(up, wUp)), round);
        return _mm256_srli_epi32(sum, 15);
    };
    const __m256i r0 = quarter(_mm256_unpacklo_epi8(cLo, z), _mm256_unpacklo_epi8(uLo, z));
    const __m256i r1 = quarter(_mm256_unpackhi_epi8(cLo, z), _mm256_unpackhi_epi8(uLo, z));
    const __m256i r2 = quarter(_mm256_unpacklo_epi8(cHi, z), _mm256_unpacklo_epi8(uHi, z));
    const __m256i r3 = quarter(_mm256_unpackhi_epi8(cHi, z), _mm256_unpackhi_epi8(uHi, z));
    return _mm256_packus_epi16(_mm256_packs_epi32(r0, r1), _mm256_packs_epi32(r2, r3));
}

inline __m256i Load8(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
// Four pixels in the low half; the high half is never stored.
inline __m256i Load4(const uint8_t* p) {
    return _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
}

} // namespace

void BuildGroupsAvx2(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                     bool dupFirst, const RowTaps& t) {
    const __m256i wCur = _mm256_set1_epi32(int32_t(t.Tc | (t.Tl << 16)));
    const __m256i wUp = _mm256_set1_epi32(int32_t(t.Tu | (t.Td << 16)));
    // Pixel 0 as its own left neighbour: pixels 0, 0, 1, 2, ..., 6.
    const __m256i dup = _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6);
    uint32_t g = 0;
    for (; g + 2 <= groups; g += 2) {
        const uint8_t* c = cur + 16 * g;
        const uint8_t* u = up + 16 * g;
        const __m256i cv = Load8(c), uv = Load8(u);
        const bool self = g == 0 && dupFirst;
        const __m256i cl = self ? _mm256_permutevar8x32_epi32(cv, dup) : Load8(c - 4);
        const __m256i ul = self ? _mm256_permutevar8x32_epi32(uv, dup) : Load8(u - 4);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * g),
                            Taps8(cv, cl, uv, ul, wCur, wUp));
    }
    if (g < groups) { // one group of four left
        const uint8_t* c = cur + 16 * g;
        const uint8_t* u = up + 16 * g;
        const __m256i cv = Load4(c), uv = Load4(u);
        const bool self = g == 0 && dupFirst;
        const __m256i cl = self ? _mm256_permutevar8x32_epi32(cv, dup) : Load4(c - 4);
        const __m256i ul = self ? _mm256_permutevar8x32_epi32(uv, dup) : Load4(u - 4);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g),
                         _mm256_castsi256_si128(Taps8(cv, cl, uv, ul, wCur, wUp)));
    }
}

} // namespace qc::pixel::layer
