// The SSSE3 group builder. Each pixel is paired byte by byte with the pixel above it; its own and
// upper taps take one multiply-add and its left and upper-left taps another, the left ones being
// the previous pixel's pairs. Where every tap is a multiple of 256 the pairs stay bytes and one
// pmaddubsw covers two pixels; other taps take the SSE2 builder (16-bit words, one pixel a
// register). Same bytes as the SSE2 builder. Compiled with -mssse3; reached only when the feature
// word has SSSE3.

#include <tmmintrin.h>

#include <cstring>

#include "pixel/compositor/RowBuilder.h"

namespace qc::pixel::layer {

namespace {

// (own, upper) byte pairs of the pixel at c/u in the low eight bytes.
inline __m128i PairOf(const uint8_t* c, const uint8_t* u) {
    int32_t cv, uv;
    std::memcpy(&cv, c, 4);
    std::memcpy(&uv, u, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(cv), _mm_cvtsi32_si128(uv));
}

inline __m128i Load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// Taps of multiples of 256: byte weights, 16-bit sums.
void ByteGroups(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups, bool dupFirst,
                const RowTaps& t) {
    const __m128i wOwn = _mm_set1_epi16(int16_t((t.Tc >> 8) | ((t.Tu >> 8) << 8)));
    const __m128i wLeft = _mm_set1_epi16(int16_t((t.Tl >> 8) | ((t.Td >> 8) << 8)));
    // (sum + 0x40) >> 7 as the rounded high half of sum * 256 (exact for sums below 2^15).
    const __m128i scale = _mm_set1_epi16(256);
    // The pairs of the pixel left of pixel 0 in the high eight bytes.
    __m128i prev = _mm_slli_si128(dupFirst ? PairOf(cur, up) : PairOf(cur - 4, up - 4), 8);
    auto group = [&](size_t i) {
        const __m128i c = Load(cur + i), u = Load(up + i);
        const __m128i lo = _mm_unpacklo_epi8(c, u), hi = _mm_unpackhi_epi8(c, u);
        auto twoPixels = [&](__m128i own, __m128i left) {
            const __m128i sum =
                _mm_add_epi16(_mm_maddubs_epi16(own, wOwn), _mm_maddubs_epi16(left, wLeft));
            return _mm_mulhrs_epi16(sum, scale);
        };
        const __m128i r0 = twoPixels(lo, _mm_alignr_epi8(lo, prev, 8));
        const __m128i r1 = twoPixels(hi, _mm_alignr_epi8(hi, lo, 8));
        prev = hi;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(r0, r1));
    };
    ForGroupsTwoAStep(groups, group);
}

// Two taps: c + ((o - c) w + 0x4000) >> 15, the rounded high product of o - c and w.
void TwoTapGroups(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                  bool dupFirst, TwoTaps two) {
    const __m128i w = _mm_set1_epi16(two.w);
    const __m128i zero = _mm_setzero_si128();
    auto half = [&](__m128i c, __m128i o) {
        return _mm_add_epi16(c, _mm_mulhrs_epi16(_mm_sub_epi16(o, c), w));
    };
    auto group = [&](size_t i, __m128i o) {
        const __m128i c = Load(cur + i);
        const __m128i lo = half(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(o, zero));
        const __m128i hi = half(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(o, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(lo, hi));
    };
    const uint8_t* other = two.left ? cur - 4 : up;
    size_t i = 0;
    const size_t end = 16 * size_t(groups);
    if (two.left && dupFirst) {
        // Pixel 0 stands in for its own left neighbour.
        group(0, _mm_shuffle_epi32(Load(cur), 0x90));
        i = 16;
    }
    for (; i != end; i += 16)
        group(i, Load(other + i));
}

} // namespace

void BuildGroupsSsse3(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                      bool dupFirst, const RowTaps& t) {
    if (groups == 0 || BuildHalfwayGroups(cur, up, out, groups, dupFirst, t))
        return;
    if (TwoTaps two; TwoTapsOf(t, two))
        TwoTapGroups(cur, up, out, groups, dupFirst, two);
    else if (t.byteTaps)
        ByteGroups(cur, up, out, groups, dupFirst, t);
    else
        BuildGroupsSse2(cur, up, out, groups, dupFirst, t);
}

} // namespace qc::pixel::layer
