// Exact forms the row builders rest on, checked over every input they can meet. The SSSE3 and
// AVX2 checks run only where the processor has the instructions.

#include <gtest/gtest.h>

#include <immintrin.h>

#include <cstdint>

#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"

namespace qc::pixel::layer {
namespace {

// The byte-tap builders round 16-bit sums below 2^15 (four byte weights of at most 128 in all
// times bytes) as pmulhrsw(sum, 256) in place of (sum + 0x40) >> 7.
__attribute__((target("ssse3"))) uint32_t MulhrsMismatchesSsse3() {
    uint32_t bad = 0;
    const __m128i scale = _mm_set1_epi16(256);
    for (int32_t s = 0; s < 0x8000; s += 8) {
        const __m128i sum = _mm_setr_epi16(int16_t(s), int16_t(s + 1), int16_t(s + 2),
                                           int16_t(s + 3), int16_t(s + 4), int16_t(s + 5),
                                           int16_t(s + 6), int16_t(s + 7));
        alignas(16) int16_t r[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(r), _mm_mulhrs_epi16(sum, scale));
        for (int32_t i = 0; i < 8; ++i)
            bad += r[i] != ((s + i + 0x40) >> 7);
    }
    return bad;
}

__attribute__((target("avx2"))) uint32_t MulhrsMismatchesAvx2() {
    uint32_t bad = 0;
    const __m256i scale = _mm256_set1_epi16(256);
    const __m256i step = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int32_t s = 0; s < 0x8000; s += 16) {
        const __m256i sum = _mm256_add_epi16(_mm256_set1_epi16(int16_t(s)), step);
        alignas(32) int16_t r[16];
        _mm256_store_si256(reinterpret_cast<__m256i*>(r), _mm256_mulhrs_epi16(sum, scale));
        for (int32_t i = 0; i < 16; ++i)
            bad += r[i] != ((s + i + 0x40) >> 7);
    }
    return bad;
}

// The word builders round four-tap sums s (below 2^23: taps adding up to at most 2^15 times
// bytes) as avg(packs(s >> 14), 0), a word average with 0 being (x + 1) >> 1, in place of
// (s + 0x4000) >> 15.
TEST(RowBuilderForms, AveragedHalfOfShiftedSumEqualsRoundedShiftBelow2To23) {
    uint32_t bad = 0;
    const __m128i zero = _mm_setzero_si128();
    for (int32_t s = 0; s < (1 << 23); s += 8) {
        const __m128i lo = _mm_setr_epi32(s, s + 1, s + 2, s + 3);
        const __m128i hi = _mm_setr_epi32(s + 4, s + 5, s + 6, s + 7);
        alignas(16) uint16_t r[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(r),
                        _mm_avg_epu16(_mm_packs_epi32(_mm_srli_epi32(lo, 14), _mm_srli_epi32(hi, 14)),
                                      zero));
        for (int32_t i = 0; i < 8; ++i)
            bad += r[i] != uint32_t((s + i + 0x4000) >> 15);
    }
    EXPECT_EQ(bad, 0u);
}

TEST(RowBuilderForms, RoundedHighHalfEqualsRoundedShiftBelow2To15) {
    const uint32_t features = uint32_t(GetPixelEngineContext()->features);
    if (features & CPU_SSSE3) {
        EXPECT_EQ(MulhrsMismatchesSsse3(), 0u);
    }
    if (features & CPU_AVX2) {
        EXPECT_EQ(MulhrsMismatchesAvx2(), 0u);
    }
}

} // namespace
} // namespace qc::pixel::layer
