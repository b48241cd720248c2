// The exact integer rows of the resize built with -mavx2; reached only when the feature word says
// the processor has AVX2. Each function gives the bytes of ResizeExactRows.h's.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "pixel/resize/ResizeExactParts.h"

#define QC_RESIZE_EXACT_NS resize_exact_avx2
#include "pixel/resize/ResizeExactRows.h"

namespace qc::pixel::resize_exact {

namespace {

// Rounds v / 2^shift to the nearest integer, halfway to even, and clamps it to [0, 255].
__attribute__((always_inline)) inline __m256i RoundShift(__m256i v, int32_t shift) {
    if (shift > 0) {
        const __m128i count = _mm_cvtsi32_si128(shift);
        const __m256i fraction = _mm256_set1_epi32((int32_t(1) << shift) - 1);
        const __m256i half = _mm256_set1_epi32(int32_t(1) << (shift - 1));
        const __m256i q = _mm256_sra_epi32(v, count);
        const __m256i r = _mm256_and_si256(v, fraction);
        const __m256i odd = _mm256_and_si256(q, _mm256_set1_epi32(1));
        // r > half, or r == half and q odd: r + (q & 1) > half.
        const __m256i up = _mm256_cmpgt_epi32(_mm256_add_epi32(r, odd), half);
        v = _mm256_sub_epi32(q, up);
    }
    v = _mm256_max_epi32(v, _mm256_setzero_si256());
    return _mm256_min_epi32(v, _mm256_set1_epi32(255));
}

// Source rows of one target row weighted into sums: two rows at a time through 16-bit
// multiply-adds of interleaved samples (weights below 2^15 in magnitude). Sum is int32_t, or
// int16_t where each sum (at most 255 times the weights' magnitudes) stays below 2^15.
template <class Sum>
void WeighRows(const uint8_t* base, int32_t srcStep, const int32_t* wy, int32_t count, size_t n,
               Sum* sums) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i lo = _mm256_setzero_si256(), hi = _mm256_setzero_si256();
        for (int32_t k = 0; k < count; k += 2) {
            const uint8_t* a = base + int64_t(k) * srcStep + i;
            const bool pair = k + 1 < count;
            const uint8_t* b = pair ? a + srcStep : a;
            const int32_t w0 = wy[k], w1 = pair ? wy[k + 1] : 0;
            const __m256i w = _mm256_set1_epi32(int32_t(uint32_t(w1) << 16 | uint16_t(w0)));
            const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
            const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
            const __m256i pl = _mm256_cvtepu8_epi16(_mm_unpacklo_epi8(va, vb));
            const __m256i ph = _mm256_cvtepu8_epi16(_mm_unpackhi_epi8(va, vb));
            lo = _mm256_add_epi32(lo, _mm256_madd_epi16(pl, w));
            hi = _mm256_add_epi32(hi, _mm256_madd_epi16(ph, w));
        }
        if constexpr (sizeof(Sum) == 2) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i),
                                _mm256_permute4x64_epi64(_mm256_packs_epi32(lo, hi), 0xD8));
        } else {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i), lo);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + i + 8), hi);
        }
    }
    for (; i < n; ++i) {
        int32_t acc = 0;
        for (int32_t k = 0; k < count; ++k)
            acc += wy[k] * int32_t(base[int64_t(k) * srcStep + i]);
        sums[i] = Sum(acc);
    }
}

inline __m128i WeighColumns(const int32_t* p, const int32_t* wx, int32_t taps) {
    __m128i v = _mm_setzero_si128();
    for (int32_t k = 0; k < taps; ++k)
        v = _mm_add_epi32(
            v, _mm_mullo_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k * 4)),
                               _mm_set1_epi32(wx[k])));
    return v;
}

// Two target pixels a and b from 16-bit sums (p: the sums at each one's first tap): each pair of
// taps as one multiply-add of its four channels.
// kPairs: the axis's pair count when known at compile time (0: read from the taps).
template <int32_t kPairs>
__attribute__((always_inline)) inline __m256i
WeighColumns16(const IntTaps& t, int32_t a, const int16_t* pa, int32_t b, const int16_t* pb) {
    const int32_t pairs = kPairs > 0 ? kPairs : t.pairs;
    // Taps k and k + 1 of one pixel, channel by channel side by side.
    const __m256i interleave =
        _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10,
                         11, 4, 5, 12, 13, 6, 7, 14, 15);
    __m256i v = _mm256_setzero_si256();
    const int32_t* oa = t.pairOffsets + size_t(a) * pairs;
    const int32_t* ob = t.pairOffsets + size_t(b) * pairs;
    const int32_t* wa = t.pairWeights4 + size_t(a) * pairs * 4;
    const int32_t* wb = t.pairWeights4 + size_t(b) * pairs * 4;
    for (int32_t j = 0; j < pairs; ++j) {
        const __m256i s = _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(pb + ob[j] * 4),
                                              reinterpret_cast<const __m128i*>(pa + oa[j] * 4));
        // One pair per pixel: the weights of neighbouring pixels lie side by side.
        const __m256i w = kPairs == 1 && b == a + 1
                              ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(wa))
                              : _mm256_loadu2_m128i(reinterpret_cast<const __m128i*>(wb + j * 4),
                                                    reinterpret_cast<const __m128i*>(wa + j * 4));
        v = _mm256_add_epi32(v, _mm256_madd_epi16(_mm256_shuffle_epi8(s, interleave), w));
    }
    return v;
}

// Every index o in [o0, o0 + n) reads source samples 2o and 2o + 1 with weight 1/2 each.
bool IsPairAverage(const IntTaps& t, int32_t shift, int32_t o0, int32_t n) {
    if (shift != 1)
        return false;
    for (int32_t o = o0; o < o0 + n; ++o) {
        const int32_t* w = t.weights + t.offset[o];
        if (t.first[o] != 2 * o || t.count[o] != 2 || w[0] != 1 || w[1] != 1)
            return false;
    }
    return true;
}

// The average of each 2 x 2 block, halfway to even: (s + 1 + ((s >> 2) & 1)) >> 2 for the sum s.
void PairAverageRows(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t x0,
                     int32_t cols, int32_t y0, int32_t rows) {
    // Within each 128-bit half: pixels 0 and 1, then 2 and 3, channel by channel side by side.
    const __m256i pairs = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0,
                                           4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i ones = _mm256_set1_epi8(1), one16 = _mm256_set1_epi16(1);
    for (int32_t y = y0; y < y0 + rows; ++y) {
        const uint8_t* a = src + int64_t(2 * y) * srcStep + size_t(x0) * 8;
        const uint8_t* b = a + srcStep;
        uint8_t* out = dst + int64_t(y) * dstStep + size_t(x0) * 4;
        int32_t x = 0;
        auto sum4 = [&](size_t at)
            __attribute__((always_inline)) { // four target pixels, sixteen 16-bit sums
            const __m256i va = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at));
            const __m256i vb = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at));
            const __m256i s =
                _mm256_add_epi16(_mm256_maddubs_epi16(_mm256_shuffle_epi8(va, pairs), ones),
                                 _mm256_maddubs_epi16(_mm256_shuffle_epi8(vb, pairs), ones));
            const __m256i odd = _mm256_and_si256(_mm256_srli_epi16(s, 2), one16);
            return _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(s, one16), odd), 2);
        };
        for (; x + 8 <= cols; x += 8) {
            const __m256i packed =
                _mm256_packus_epi16(sum4(size_t(x) * 8), sum4(size_t(x) * 8 + 32));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + size_t(x) * 4),
                                _mm256_permute4x64_epi64(packed, 0xD8));
        }
        for (; x < cols; ++x)
            for (int c = 0; c < 4; ++c) {
                const int s = a[x * 8 + c] + a[x * 8 + 4 + c] + b[x * 8 + c] + b[x * 8 + 4 + c];
                out[x * 4 + c] = uint8_t((s + 1 + ((s >> 2) & 1)) >> 2);
            }
    }
}

// RoundShift in 16-bit lanes, for sums v with |v| + 2^shift below 2^15.
__attribute__((always_inline)) inline __m256i RoundShiftWords(__m256i v, int32_t shift) {
    const __m128i count = _mm_cvtsi32_si128(shift);
    const __m256i odd = _mm256_and_si256(_mm256_sra_epi16(v, count), _mm256_set1_epi16(1));
    // (v + 2^(shift-1) - 1 + (q & 1)) >> shift: halfway values go to the even neighbour.
    const __m256i bias = _mm256_set1_epi16(int16_t((1 << (shift - 1)) - 1));
    v = _mm256_sra_epi16(_mm256_add_epi16(_mm256_add_epi16(v, bias), odd), count);
    v = _mm256_max_epi16(v, _mm256_setzero_si256());
    return _mm256_min_epi16(v, _mm256_set1_epi16(255));
}

// The rows of ExactRows4Avx2 through 16-bit sums; kWords: the target sums are rounded in
// 16-bit lanes too.
template <int32_t kPairs, bool kWords>
void ExactRows16(const IntTaps& tx, const IntTaps& ty, int32_t shift, const uint8_t* src,
                 int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t x0, int32_t cols,
                 int32_t y0, int32_t rows, int32_t sx0, size_t n, int32_t* sums) {
    int16_t* sums16 = reinterpret_cast<int16_t*>(sums);
    // A pixel's last pair may read one tap past the columns, with weight 0.
    std::fill(sums16 + n, sums16 + n + 8, int16_t(0));
    for (int32_t y = y0; y < y0 + rows; ++y) {
        WeighRows(src + int64_t(ty.first[y]) * srcStep + size_t(sx0) * 4, srcStep,
                  ty.weights + ty.offset[y], ty.count[y], n, sums16);
        uint8_t* out = dst + int64_t(y) * dstStep + size_t(x0) * 4;
        auto sum2 = [&](int32_t x, int32_t x1) __attribute__((always_inline)) {
            const int32_t a = x0 + x, b = x0 + x1;
            return WeighColumns16<kPairs>(tx, a, sums16 + size_t(tx.first[a] - sx0) * 4, b,
                                          sums16 + size_t(tx.first[b] - sx0) * 4);
        };
        auto two = [&](int32_t x, int32_t x1) __attribute__((always_inline)) {
            return RoundShift(sum2(x, x1), shift);
        };
        int32_t x = 0;
        for (; x + 4 <= cols; x += 4) {
            const __m256i words =
                kWords
                    ? RoundShiftWords(_mm256_packs_epi32(sum2(x, x + 1), sum2(x + 2, x + 3)), shift)
                    : _mm256_packus_epi32(two(x, x + 1), two(x + 2, x + 3));
            const __m128i bytes =
                _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4),
                             _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
        }
        for (; x < cols; ++x) {
            const __m256i v = two(x, x);
            const __m128i w =
                _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_castsi256_si128(v));
            const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
            std::memcpy(out + size_t(x) * 4, &bytes, 4);
        }
    }
}

} // namespace

void ExactRows4Avx2(const IntTaps& tx, const IntTaps& ty, int32_t shift, const uint8_t* src,
                    int32_t srcStep, uint8_t* dst, int32_t dstStep, int32_t x0, int32_t cols,
                    int32_t y0, int32_t rows, int32_t sx0, int32_t sx1, int32_t* sums) {
    const int32_t ys = shift / 2;
    if (shift == 2 && IsPairAverage(tx, 1, x0, cols) && IsPairAverage(ty, ys, y0, rows))
        return PairAverageRows(src, srcStep, dst, dstStep, x0, cols, y0, rows);
    for (int32_t y = y0; y < y0 + rows; ++y)
        for (int32_t k = 0; k < ty.count[y]; ++k)
            if (ty.weights[ty.offset[y] + k] < -32768 || ty.weights[ty.offset[y] + k] > 32767)
                return resize_exact_avx2::ExactRows4(tx, ty, shift, src, srcStep, dst, dstStep, x0,
                                                     cols, y0, rows, sx0, sx1, sums);
    const size_t n = size_t(sx1 - sx0) * 4;
    if (255 * ty.maxAbsSum <= 32767 && tx.pairs > 0) {
        const bool words =
            shift > 0 && 255 * tx.maxAbsSum * ty.maxAbsSum + (int64_t(1) << shift) < 32768;
        const auto rows16 = tx.pairs == 1 ? (words ? &ExactRows16<1, true> : &ExactRows16<1, false>)
                            : tx.pairs == 2
                                ? (words ? &ExactRows16<2, true> : &ExactRows16<2, false>)
                                : (words ? &ExactRows16<0, true> : &ExactRows16<0, false>);
        return rows16(tx, ty, shift, src, srcStep, dst, dstStep, x0, cols, y0, rows, sx0, n, sums);
    }
    for (int32_t y = y0; y < y0 + rows; ++y) {
        WeighRows(src + int64_t(ty.first[y]) * srcStep + size_t(sx0) * 4, srcStep,
                  ty.weights + ty.offset[y], ty.count[y], n, sums);
        uint8_t* out = dst + int64_t(y) * dstStep + size_t(x0) * 4;
        auto pixel = [&](int32_t x) __attribute__((always_inline)) {
            const int32_t ox = x0 + x;
            return WeighColumns(sums + size_t(tx.first[ox] - sx0) * 4, tx.weights + tx.offset[ox],
                                tx.count[ox]);
        };
        int32_t x = 0;
        for (; x + 4 <= cols; x += 4) {
            const __m256i a = RoundShift(_mm256_set_m128i(pixel(x + 1), pixel(x)), shift);
            const __m256i b = RoundShift(_mm256_set_m128i(pixel(x + 3), pixel(x + 2)), shift);
            // 32 -> 16 -> 8 bits within halves: a0 b0 | a1 b1, then the two halves' bytes.
            const __m256i words = _mm256_packus_epi32(a, b);
            const __m128i bytes =
                _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
            // bytes: a.lo (x), b.lo (x + 2), a.hi (x + 1), b.hi (x + 3) as 32-bit pixels.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + size_t(x) * 4),
                             _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 1, 2, 0)));
        }
        for (; x < cols; ++x) {
            const __m256i v = RoundShift(_mm256_castsi128_si256(pixel(x)), shift);
            const __m128i w =
                _mm_packus_epi32(_mm256_castsi256_si128(v), _mm256_castsi256_si128(v));
            const uint32_t bytes = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(w, w)));
            std::memcpy(out + size_t(x) * 4, &bytes, 4);
        }
    }
}

} // namespace qc::pixel::resize_exact
