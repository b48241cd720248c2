// The AVX2 group builder of every fractional loop on processors with AVX2: eight pixels per step.
// Each pixel is paired byte by byte with the pixel above it; its own and upper taps take one
// multiply-add and its left and upper-left taps another, the left ones being the previous pixel's
// pairs. Where every tap is a multiple of 256 the pairs stay bytes (vpmaddubsw, 16-bit sums);
// otherwise they are widened to 16-bit words (vpmaddwd, 32-bit sums). The in-lane unpacks put
// pixels i and i + 4 side by side, so only the left neighbour of pixels 0 and 4 crosses lanes.
// A last group of four takes the SSSE3 or SSE2 builder. Same bytes as the SSE2 builder. Compiled
// with -mavx2; reached only when the feature word has AVX2. Nothing inline is shared with the other
// units.

#include <immintrin.h>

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

inline __m256i Load8(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Taps of multiples of 256: byte weights, 16-bit sums.
void ByteGroups(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups, bool dupFirst,
                const RowTaps& t) {
    const int16_t own = int16_t((t.Tc >> 8) | ((t.Tu >> 8) << 8));
    const int16_t left = int16_t((t.Tl >> 8) | ((t.Td >> 8) << 8));
    const __m256i wOwn = _mm256_set1_epi16(own), wLeft = _mm256_set1_epi16(left);
    // (sum + 0x40) >> 7 as the rounded high half of sum * 256 (exact for sums below 2^15).
    const __m256i scale = _mm256_set1_epi16(256);
    auto twoPixels = [&](__m256i pairs, __m256i leftPairs) {
        const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(pairs, wOwn),
                                             _mm256_maddubs_epi16(leftPairs, wLeft));
        return _mm256_mulhrs_epi16(sum, scale);
    };
    // High lane: the pairs of the two pixels left of the next step's pixel 0.
    __m256i prev = _mm256_inserti128_si256(
        _mm256_setzero_si256(),
        _mm_slli_si128(dupFirst ? PairOf(cur, up) : PairOf(cur - 4, up - 4), 8), 1);
    auto step = [&](size_t i) {
        const __m256i c = Load8(cur + i), u = Load8(up + i);
        // lo: pixels 0, 1 | 4, 5; hi: pixels 2, 3 | 6, 7.
        const __m256i lo = _mm256_unpacklo_epi8(c, u), hi = _mm256_unpackhi_epi8(c, u);
        // Pixels -2, -1 | 2, 3 in the high halves of the lanes.
        const __m256i before = _mm256_permute2x128_si256(prev, hi, 0x21);
        const __m256i r0 = twoPixels(lo, _mm256_alignr_epi8(lo, before, 8));
        const __m256i r1 = twoPixels(hi, _mm256_alignr_epi8(hi, lo, 8));
        prev = hi;
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(r0, r1));
    };
    // Two steps a turn on one index for the three rows.
    const size_t end = 16 * size_t(groups);
    size_t i = 0;
    for (; i + 64 <= end; i += 64) {
        step(i);
        step(i + 32);
    }
    if (i + 32 <= end) {
        step(i);
        i += 32;
    }
    if (i != end) // one group of four left
        BuildGroupsSsse3(cur + i, up + i, out + i, 1, dupFirst && i == 0, t);
}

// Any taps: 16-bit words, 32-bit sums s rounded as ((s >> 14) + 1) >> 1 = (s + 0x4000) >> 15,
// the last step a word average with 0 after packing.
void WordGroups(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups, bool dupFirst,
                const RowTaps& t) {
    const __m256i wOwn = _mm256_set1_epi32(int32_t(t.Tc | (t.Tu << 16)));
    const __m256i wLeft = _mm256_set1_epi32(int32_t(t.Tl | (t.Td << 16)));
    const __m256i zero = _mm256_setzero_si256();
    auto pixel = [&](__m256i p, __m256i leftSums) {
        return _mm256_srli_epi32(_mm256_add_epi32(_mm256_madd_epi16(p, wOwn), leftSums), 14);
    };
    // High lane: the left sums of the pixel left of the next step's pixel 0.
    const __m128i first = dupFirst ? PairOf(cur, up) : PairOf(cur - 4, up - 4);
    __m256i prev =
        _mm256_inserti128_si256(_mm256_setzero_si256(),
                                _mm_madd_epi16(_mm_unpacklo_epi8(first, _mm_setzero_si128()),
                                               _mm256_castsi256_si128(wLeft)),
                                1);
    uint32_t g = 0;
    for (; g + 2 <= groups; g += 2) {
        const __m256i c = Load8(cur + 16 * g), u = Load8(up + 16 * g);
        const __m256i lo = _mm256_unpacklo_epi8(c, u), hi = _mm256_unpackhi_epi8(c, u);
        // Pixels 0 | 4, 1 | 5, 2 | 6, 3 | 7.
        const __m256i p0 = _mm256_unpacklo_epi8(lo, zero), p1 = _mm256_unpackhi_epi8(lo, zero);
        const __m256i p2 = _mm256_unpacklo_epi8(hi, zero), p3 = _mm256_unpackhi_epi8(hi, zero);
        const __m256i l3 = _mm256_madd_epi16(p3, wLeft);
        // Left sums of pixels -1 | 3.
        const __m256i before = _mm256_permute2x128_si256(prev, l3, 0x21);
        const __m256i r0 = pixel(p0, before);
        const __m256i r1 = pixel(p1, _mm256_madd_epi16(p0, wLeft));
        const __m256i r2 = pixel(p2, _mm256_madd_epi16(p1, wLeft));
        const __m256i r3 = pixel(p3, _mm256_madd_epi16(p2, wLeft));
        prev = l3;
        const __m256i w01 = _mm256_avg_epu16(_mm256_packs_epi32(r0, r1), zero);
        const __m256i w23 = _mm256_avg_epu16(_mm256_packs_epi32(r2, r3), zero);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 16 * g),
                            _mm256_packus_epi16(w01, w23));
    }
    if (g < groups) // one group of four left
        BuildGroupsSse2(cur + 16 * g, up + 16 * g, out + 16 * g, 1, dupFirst && g == 0, t);
}

// Halfway on one axis and integral on the other: byte averages, eight pixels a step.
bool HalfwayGroups(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                   bool dupFirst, const RowTaps& t) {
    const bool xOnly = t.Tc == 0x4000 && t.Tl == 0x4000;
    const bool yOnly = t.Tc == 0x4000 && t.Tu == 0x4000;
    if (!xOnly && !yOnly)
        return false;
    size_t i = 0;
    const size_t end = 16 * size_t(groups);
    if (xOnly && dupFirst) { // pixel 0 is its own left neighbour
        BuildHalfwayGroups(cur, up, out, 1, true, t);
        i = 16;
    }
    const uint8_t* other = xOnly ? cur - 4 : up;
    for (; i + 32 <= end; i += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i),
                            _mm256_avg_epu8(Load8(cur + i), Load8(other + i)));
    if (i != end) // one group of four left
        BuildHalfwayGroups(cur + i, up + i, out + i, 1, false, t);
    return true;
}

// Two taps: c + ((o - c) w + 0x4000) >> 15, the rounded high product of o - c and w; in-lane
// unpacks and packs keep the pixel order.
void TwoTapGroups(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                  bool dupFirst, const RowTaps& t, TwoTaps two) {
    size_t i = 0;
    const size_t end = 16 * size_t(groups);
    if (two.left && dupFirst) { // pixel 0 is its own left neighbour
        BuildGroupsSsse3(cur, up, out, 1, true, t);
        i = 16;
    }
    const __m256i w = _mm256_set1_epi16(two.w);
    const __m256i zero = _mm256_setzero_si256();
    auto half = [&](__m256i c, __m256i o) {
        return _mm256_add_epi16(c, _mm256_mulhrs_epi16(_mm256_sub_epi16(o, c), w));
    };
    const uint8_t* other = two.left ? cur - 4 : up;
    for (; i + 32 <= end; i += 32) {
        const __m256i c = Load8(cur + i), o = Load8(other + i);
        const __m256i lo = half(_mm256_unpacklo_epi8(c, zero), _mm256_unpacklo_epi8(o, zero));
        const __m256i hi = half(_mm256_unpackhi_epi8(c, zero), _mm256_unpackhi_epi8(o, zero));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi16(lo, hi));
    }
    if (i != end) // one group of four left
        BuildGroupsSsse3(cur + i, up + i, out + i, 1, false, t);
}

} // namespace

void BuildGroupsAvx2(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                     bool dupFirst, const RowTaps& t) {
    if (groups == 0 || HalfwayGroups(cur, up, out, groups, dupFirst, t))
        return;
    if (TwoTaps two; TwoTapsOf(t, two))
        TwoTapGroups(cur, up, out, groups, dupFirst, t, two);
    else if (t.byteTaps)
        ByteGroups(cur, up, out, groups, dupFirst, t);
    else
        WordGroups(cur, up, out, groups, dupFirst, t);
}

} // namespace qc::pixel::layer
