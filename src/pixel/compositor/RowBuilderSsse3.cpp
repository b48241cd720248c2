// The SSSE3 group builder: the (byte, left neighbour's byte) pairs are formed straight from the
// loaded bytes with byte shuffles and the results gathered with shuffles instead of packs. Same
// bytes as the SSE2 builder. Compiled with -mssse3; reached only when the feature word has SSSE3.

#include <tmmintrin.h>

#include "pixel/compositor/RowBuilder.h"

namespace qc::pixel::layer {

namespace {

// Shuffle masks, built once: pairs for output bytes 4q..4q+3 (lane j holds (a byte, 0, b byte,
// 0)) and the gather of each lane's low byte to bytes 4q..4q+3.
struct Masks {
    __m128i pairA[4], pairB[4], gather[4];
    Masks() {
        for (int q = 0; q < 4; ++q) {
            alignas(16) char ma[16], mb[16], mg[16];
            for (int i = 0; i < 16; ++i)
                ma[i] = mb[i] = mg[i] = char(0x80);
            for (int j = 0; j < 4; ++j) {
                ma[4 * j] = char(4 * q + j);
                mb[4 * j + 2] = char(4 * q + j);
                mg[4 * q + j] = char(4 * j);
            }
            pairA[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(ma));
            pairB[q] = _mm_load_si128(reinterpret_cast<const __m128i*>(mb));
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
        __m128i result = _mm_setzero_si128();
        for (int q = 0; q < 4; ++q) {
            const __m128i pc = _mm_or_si128(_mm_shuffle_epi8(c, mk.pairA[q]),
                                            _mm_shuffle_epi8(cl, mk.pairB[q]));
            const __m128i pu = _mm_or_si128(_mm_shuffle_epi8(u, mk.pairA[q]),
                                            _mm_shuffle_epi8(ul, mk.pairB[q]));
            const __m128i sum = _mm_add_epi32(
                _mm_add_epi32(_mm_madd_epi16(pc, wCur), _mm_madd_epi16(pu, wUp)), round);
            result = _mm_or_si128(result, _mm_shuffle_epi8(_mm_srli_epi32(sum, 15), mk.gather[q]));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16 * g), result);
    }
}

} // namespace qc::pixel::layer
