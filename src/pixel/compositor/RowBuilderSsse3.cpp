// The SSSE3 group builder. Each pixel is paired byte by byte with the pixel above it; its own and
// upper taps take one multiply-add and its left and upper-left taps another, the left ones being
// the previous pixel's pairs. Where every tap is a multiple of 256 the pairs stay bytes and one
// pmaddubsw covers two pixels; other taps take the SSE2 builder (16-bit words, one pixel a
// register). Same bytes as the SSE2 builder. Compiled with -mssse3; reached only when the feature word has
// SSSE3.

#include <tmmintrin.h>

#include "pixel/compositor/RowBuilder.h"

namespace qc::pixel::layer {

namespace {

inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Taps of multiples of 256: byte weights, 16-bit sums. The left pairs are unpacked from the rows
// read one pixel earlier.
void ByteGroups(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                bool dupFirst, const RowTaps& t) {
    const __m128i wOwn = _mm_set1_epi16(int16_t((t.Tc >> 8) | ((t.Tu >> 8) << 8)));
    const __m128i wLeft = _mm_set1_epi16(int16_t((t.Tl >> 8) | ((t.Td >> 8) << 8)));
    // (sum + 0x40) >> 7 as the rounded high half of sum * 256 (exact for sums below 2^15).
    const __m128i scale = _mm_set1_epi16(256);
    auto group = [&](__m128i c, __m128i u, __m128i cl, __m128i ul, uint8_t* to) {
        const __m128i lo = _mm_add_epi16(
            _mm_maddubs_epi16(_mm_unpacklo_epi8(c, u), wOwn),
            _mm_maddubs_epi16(_mm_unpacklo_epi8(cl, ul), wLeft));
        const __m128i hi = _mm_add_epi16(
            _mm_maddubs_epi16(_mm_unpackhi_epi8(c, u), wOwn),
            _mm_maddubs_epi16(_mm_unpackhi_epi8(cl, ul), wLeft));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                         _mm_packus_epi16(_mm_mulhrs_epi16(lo, scale), _mm_mulhrs_epi16(hi, scale)));
    };
    const uint8_t* const end = cur + 16 * size_t(groups);
    if (dupFirst) {
        // Pixel 0 stands in for its own left neighbour.
        const __m128i c = Load(cur), u = Load(up);
        group(c, u, _mm_shuffle_epi32(c, 0x90), _mm_shuffle_epi32(u, 0x90), out);
        cur += 16, up += 16, out += 16;
    }
    for (; cur != end; cur += 16, up += 16, out += 16)
        group(Load(cur), Load(up), Load(cur - 4), Load(up - 4), out);
}

} // namespace

void BuildGroupsSsse3(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                      bool dupFirst, const RowTaps& t) {
    if (groups == 0)
        return;
    if (t.byteTaps)
        ByteGroups(cur, up, out, groups, dupFirst, t);
    else
        BuildGroupsSse2(cur, up, out, groups, dupFirst, t);
}

} // namespace qc::pixel::layer
