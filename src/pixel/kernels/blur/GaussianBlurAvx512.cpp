// The Gaussian passes with two pixels a 512-bit register (built with -mavx512f -mavx512vl -mfma):
// eight lines side by side in four registers (two neighbouring columns, or one column of two
// rows, a register), each lane with the operations, in the order, of the AVX passes
// (GaussianBlurAvx.cpp), so the same bytes. The recursion's chain of dependent sums is what bounds
// a pass: twice the lines in flight.

#include <immintrin.h>

#include <cstring>

#include "pixel/kernels/blur/GaussianBlur.h"
#include "pixel/kernels/blur/RecursiveGaussian.h"

// GCC 12's AVX-512 intrinsics pass _mm512_undefined_* values (self-initialised on purpose) to the
// builtins, which -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

namespace qc::pixel {

namespace {

template <bool Fused> struct PairOps {
    static constexpr int kGroup = 4;
    static constexpr int kPixels = 2;
    static constexpr bool kReload = true;
    using V = __m512d;
    static V Splat(double v) { return _mm512_set1_pd(v); }
    static V Load(const uint8_t* p) {
        int64_t bits;
        std::memcpy(&bits, p, 8);
        return _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(_mm_cvtsi64_si128(bits)));
    }
    // Rounded to nearest, saturated to 16 bits and then to 0..255, as the AVX packs do.
    static __m128i Bytes16(V lo, V hi) {
        const __m128i a = _mm256_cvtsepi32_epi16(_mm512_cvtpd_epi32(lo));
        const __m128i b = _mm256_cvtsepi32_epi16(_mm512_cvtpd_epi32(hi));
        return _mm_packus_epi16(a, b);
    }
    static void Store(uint8_t* p, V v) {
        const __m128i u =
            _mm_packus_epi16(_mm256_cvtsepi32_epi16(_mm512_cvtpd_epi32(v)), _mm_setzero_si128());
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), u);
    }
    static void Put(double* d, V v) { _mm512_storeu_pd(d, v); }
    static V Get(const double* d) { return _mm512_loadu_pd(d); }
    static V Step(V b, V x, V b1, V w1, V b2, V w2, V b3, V w3) {
        if constexpr (Fused)
            return _mm512_fmadd_pd(
                b3, w3, _mm512_fmadd_pd(b2, w2, _mm512_fmadd_pd(b1, w1, _mm512_mul_pd(b, x))));
        else
            return _mm512_add_pd(
                _mm512_add_pd(_mm512_add_pd(_mm512_mul_pd(b, x), _mm512_mul_pd(b1, w1)),
                              _mm512_mul_pd(b2, w2)),
                _mm512_mul_pd(b3, w3));
    }
    // Eight pixels side by side, or four pairs `step` bytes apart.
    static void StoreAdjacent(uint8_t* p, const V* v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Bytes16(v[0], v[1]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), Bytes16(v[2], v[3]));
    }
    static void StoreSpread(uint8_t* p, int64_t step, const V* v) {
        for (int i = 0; i < 4; ++i)
            Store(p + i * step, v[i]);
    }
};

// Two rows' pixels of one column a register: the lower four doubles from the first row, the
// upper four from the row `step` bytes on.
template <bool Fused> struct RowPairOps : PairOps<Fused> {
    using V = __m512d;
    static V LoadPair(const uint8_t* p, int64_t step) {
        int32_t first, second;
        std::memcpy(&first, p, 4);
        std::memcpy(&second, p + step, 4);
        const __m128i bytes =
            _mm_unpacklo_epi32(_mm_cvtsi32_si128(first), _mm_cvtsi32_si128(second));
        return _mm512_cvtepi32_pd(_mm256_cvtepu8_epi32(bytes));
    }
    static void StorePair(uint8_t* p, int64_t step, V v) {
        const __m128i u =
            _mm_packus_epi16(_mm256_cvtsepi32_epi16(_mm512_cvtpd_epi32(v)), _mm_setzero_si128());
        const int32_t first = _mm_cvtsi128_si32(u), second = _mm_extract_epi32(u, 1);
        std::memcpy(p, &first, 4);
        std::memcpy(p + step, &second, 4);
    }
};

// Rows in groups of eight (four pairs), the rest by the AVX pass.
template <bool Fused>
bool FilterRowsWide(uint8_t* lowestRow, int32_t width, int32_t height, int32_t pitch, double radius,
                    const uint8_t* from, int32_t fromPitch) {
    using Ops = RowPairOps<Fused>;
    const GaussianPasses avx = Fused ? GaussianPassesAvxFma() : GaussianPassesAvx();
    const int32_t rows8 = height / 8 * 8;
    if (!(radius >= 0.62) || width < 3 || rows8 == 0)
        return avx.rows(lowestRow, width, height, pitch, radius, from, fromPitch);
    double* w = static_cast<double*>(ipp::Malloc(size_t(width) * 8 * 4 * sizeof(double)));
    if (!w)
        return avx.rows(lowestRow, width, height, pitch, radius, from, fromPitch);
    const uint8_t* src = from ? from : lowestRow;
    const int64_t srcPitch = from ? fromPitch : pitch;
    const gaussian::Coefficients c = gaussian::CoefficientsFor(radius);
    const __m512d b = Ops::Splat(c.b), b1 = Ops::Splat(c.b1), b2 = Ops::Splat(c.b2),
                  b3 = Ops::Splat(c.b3);
    for (int32_t r = 0; r < rows8; r += 8)
        gaussian::FilterGroup<Ops, 4>(lowestRow + int64_t(r) * pitch, src + int64_t(r) * srcPitch,
                                      width, 2 * int64_t(pitch), 2 * srcPitch, 4, w, b, b1, b2, b3,
                                      pitch, srcPitch);
    ipp::Free(w);
    if (rows8 == height)
        return true;
    return avx.rows(lowestRow + int64_t(rows8) * pitch, width, height - rows8, pitch, radius,
                    from ? from + int64_t(rows8) * fromPitch : nullptr, fromPitch);
}

// Columns in groups of eight (four registers of two neighbouring columns) by the pairs, the rest
// by the AVX pass.
template <bool Fused>
bool FilterColumnsWide(uint8_t* lowestRow, int32_t width, int32_t height, int32_t pitch,
                       double radius, const uint8_t* from, int32_t fromPitch) {
    const int32_t wide = width / 8 * 8;
    bool ok = true;
    if (wide > 0)
        ok = gaussian::FilterLines<PairOps<Fused>>(lowestRow, wide / 2, height, 8, pitch, radius,
                                                   lowestRow, 8);
    if (wide < width) {
        const GaussianPasses rest = Fused ? GaussianPassesAvxFma() : GaussianPassesAvx();
        ok = rest.columns(lowestRow + int64_t(wide) * 4, width - wide, height, pitch, radius, from,
                          fromPitch) &&
             ok;
    }
    return ok;
}

} // namespace

bool GaussianPassesAvx512(bool fused, GaussianPasses& passes) {
    static const bool available =
        __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    if (!available)
        return false;
    passes = fused ? GaussianPasses{&FilterRowsWide<true>, &FilterColumnsWide<true>}
                   : GaussianPasses{&FilterRowsWide<false>, &FilterColumnsWide<false>};
    return true;
}

} // namespace qc::pixel
