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
        const __m128i sum =
            _mm_setr_epi16(int16_t(s), int16_t(s + 1), int16_t(s + 2), int16_t(s + 3),
                           int16_t(s + 4), int16_t(s + 5), int16_t(s + 6), int16_t(s + 7));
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
        _mm_store_si128(
            reinterpret_cast<__m128i*>(r),
            _mm_avg_epu16(_mm_packs_epi32(_mm_srli_epi32(lo, 14), _mm_srli_epi32(hi, 14)), zero));
        for (int32_t i = 0; i < 8; ++i)
            bad += r[i] != uint32_t((s + i + 0x4000) >> 15);
    }
    EXPECT_EQ(bad, 0u);
}

// Two taps (one axis integral): ((o - c) w + 0x4000) >> 15 for every difference o - c of bytes
// and every tap w below 2^15, as pmulhrsw(o - c, w) (SSSE3, AVX2) and as
// (pmulhw(4 (o - c), w) + 1) >> 1 (SSE2).
template <class Form> uint32_t TwoTapMismatchesOf(Form form) {
    uint32_t bad = 0;
    for (int32_t w = 0; w < 0x8000; ++w) {
        const __m128i wv = _mm_set1_epi16(int16_t(w));
        for (int32_t d = -255; d <= 255; d += 8) {
            const __m128i dv =
                _mm_setr_epi16(int16_t(d), int16_t(d + 1), int16_t(d + 2), int16_t(d + 3),
                               int16_t(d + 4), int16_t(d + 5), int16_t(d + 6), int16_t(d + 7));
            alignas(16) int16_t out[8];
            _mm_store_si128(reinterpret_cast<__m128i*>(out), form(dv, wv));
            for (int32_t i = 0; i < 8 && d + i <= 255; ++i)
                bad += out[i] != ((d + i) * w + 0x4000) >> 15;
        }
    }
    return bad;
}

uint32_t TwoTapMismatchesSse2() {
    return TwoTapMismatchesOf([](__m128i d, __m128i w) {
        const __m128i q = _mm_mulhi_epi16(_mm_slli_epi16(d, 2), w);
        return _mm_srai_epi16(_mm_add_epi16(q, _mm_set1_epi16(1)), 1);
    });
}

__attribute__((target("ssse3"))) uint32_t TwoTapMismatchesSsse3() {
    return TwoTapMismatchesOf([](__m128i d, __m128i w) __attribute__((target("ssse3"))) {
        return _mm_mulhrs_epi16(d, w);
    });
}

__attribute__((target("avx2"))) uint32_t TwoTapMismatchesAvx2() {
    uint32_t bad = 0;
    const __m256i step = _mm256_setr_epi16(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    for (int32_t w = 0; w < 0x8000; ++w) {
        const __m256i wv = _mm256_set1_epi16(int16_t(w));
        for (int32_t d = -255; d <= 255; d += 16) {
            alignas(32) int16_t out[16];
            _mm256_store_si256(
                reinterpret_cast<__m256i*>(out),
                _mm256_mulhrs_epi16(_mm256_add_epi16(_mm256_set1_epi16(int16_t(d)), step), wv));
            for (int32_t i = 0; i < 16 && d + i <= 255; ++i)
                bad += out[i] != ((d + i) * w + 0x4000) >> 15;
        }
    }
    return bad;
}

TEST(RowBuilderForms, TwoTapHighProductsEqualTheRoundedShift) {
    EXPECT_EQ(TwoTapMismatchesSse2(), 0u);
    const uint32_t features = uint32_t(GetPixelEngineContext()->features);
    if (features & CPU_SSSE3) {
        EXPECT_EQ(TwoTapMismatchesSsse3(), 0u);
    }
    if (features & CPU_AVX2) {
        EXPECT_EQ(TwoTapMismatchesAvx2(), 0u);
    }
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
