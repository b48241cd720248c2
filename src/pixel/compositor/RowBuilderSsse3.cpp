// The SSSE3 group builder: the (byte, left neighbour's byte) pairs are formed by interleaving the
// loaded bytes (fewer shuffles than widening each row first) and the results are gathered with
// byte shuffles instead of packs. Same bytes as the SSE2 builder. Compiled with -mssse3; reached
// only when the feature word has SSSE3.

#include <tmmintrin.h>

#include "pixel/compositor/RowBuilder.h"

namespace qc::pixel::layer {

namespace {

// Shuffle masks, built once: the low byte of each 32-bit lane to bytes 4q..4q+3.
struct Masks {
    __m128i gather[4];
    Masks() {
        for (int q = 0; q < 4; ++q) {
            alignas(16) char mg[16];
            for (int i = 0; i < 16; ++i)
                mg[i] = char(0x80);
            for (int j = 0; j < 4; ++j)
                mg[4 * q + j] = char(4 * j);
            gather[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(mg));
        }
    }
};

const Masks& ShuffleMasks() {
    static const Masks masks;
    return masks;
}

} // namespace

void BuildGroupsSsse3(const uint8_t* cur, const uint8_t* up, uint8_t* out, uint32_t groups,
                      bool dupFirst, const RowTaps& t) {
    const Masks& mk = ShuffleMasks();
    const __m128i wCur = _mm_set1_epi32(int32_t(t.Tc | (t.Tl << 16)));
    const __m128i wUp = _mm_set1_epi32(int32_t(t.Tu | (t.Td << 16)));
    const __m128i round = _mm_set1_epi32(0x4000);
    // Pixel 0 as its own left neighbour: bytes 0..3, 0..3, 4..7, 8..11.
    const __m128i dupMask = _mm_setr_epi8(0, 1, 2, 3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11);
    for (uint32_t g = 0; g < groups; ++g) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + 16 * g));
        const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + 16 * g));
        __m128i cl, ul;
        if (g == 0 && dupFirst) {
            cl = _mm_shuffle_epi8(c, dupMask);
            ul = _mm_shuffle_epi8(u, dupMask);
        } else {
            cl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cur + 16 * g - 4));
            ul = _mm_loadu_si128(reinterpret_cast<const __m128i*>(up + 16 * g - 4));
        }
        // (byte, left neighbour's byte) pairs as 16-bit words: interleave the bytes, then
        // widen; four 32-bit sums per quarter of the group.
        const __m128i z = _mm_setzero_si128();
        const __m128i cLo = _mm_unpacklo_epi8(c, cl), cHi = _mm_unpackhi_epi8(c, cl);
        const __m128i uLo = _mm_unpacklo_epi8(u, ul), uHi = _mm_unpackhi_epi8(u, ul);
        auto quarter = [&](__m128i cp, __m128i up) {
            const __m128i sum = _mm_add_epi32(
                _mm_add_epi32(_mm_madd_epi16(cp, wCur), _mm_madd_epi16(up, wUp)), round);
            return _mm_srli_epi32(sum, 15);
        };
        const __m128i r0 = quarter(_mm_unpacklo_epi8(cLo, z), _mm_unpacklo_epi8(uLo, z));
        const __m128i r1 = quarter(_mm_unpackhi_epi8(cLo, z), _mm_unpackhi_epi8(uLo, z));
        const __m128i r2 = quarter(_mm_unpacklo_epi8(cHi, z), _mm_unpacklo_epi8(uHi, z));
        const __m128i r3 = quarter(_mm_unpackhi_epi8(cHi, z), _mm_unpackhi_epi8(uHi, z));
        // Each sum is at most 255: gather the low bytes of the sixteen lanes.
        const __m128i result = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(r0, mk.gather[0]), _mm_shuffle_epi8(r1, mk.gather[1])),
            _mm_or_si128(_mm_shuffle_epi8(r2, mk.gather[2]), _mm_shuffle_epi8(r3, mk.gather[3])));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), result);
    }
}

} // namespace qc::pixel::layer
