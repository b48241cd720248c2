// The Gaussian passes with one pixel a 256-bit register, eight lines side by side, with and
// without fused multiply-add (built with -mavx -mfma; the unfused form keeps separate multiplies
// and adds).

#include <immintrin.h>

#include <cstring>

#include "pixel/kernels/blur/GaussianBlur.h"
#include "pixel/kernels/blur/RecursiveGaussian.h"

namespace qc::pixel {

namespace {

template <bool Fused> struct AvxOps {
    static constexpr int kGroup = 8;
    static constexpr bool kReload = true;
    // Neighbouring columns read their forward sums back from w when fused (measured: about 6 %
    // faster there; the unfused columns lose by it).
    static constexpr bool kReloadAdjacent = Fused;
    using V = __m256d;
    static V Splat(double v) { return _mm256_set1_pd(v); }
    static V Load(const uint8_t* p) {
        int32_t bits;
        std::memcpy(&bits, p, 4);
        return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(bits)));
    }
    static void Store(uint8_t* p, V v) {
        const __m128i i32 = _mm256_cvtpd_epi32(v);
        const __m128i i16 = _mm_packs_epi32(i32, i32);
        const int32_t bits = _mm_cvtsi128_si32(_mm_packus_epi16(i16, i16));
        std::memcpy(p, &bits, 4);
    }
    static void Put(double* d, V v) { _mm256_store_pd(d, v); }
    static V Get(const double* d) { return _mm256_load_pd(d); }
    static V Step(V b, V x, V b1, V w1, V b2, V w2, V b3, V w3) {
        if constexpr (Fused)
            return _mm256_fmadd_pd(
                b3, w3, _mm256_fmadd_pd(b2, w2, _mm256_fmadd_pd(b1, w1, _mm256_mul_pd(b, x))));
        else
            return _mm256_add_pd(
                _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(b, x), _mm256_mul_pd(b1, w1)),
                              _mm256_mul_pd(b2, w2)),
                _mm256_mul_pd(b3, w3));
    }
    // Four pixels packed as Store packs each (the packs saturate lane by lane), and stored side
    // by side or `step` bytes apart.
    static __m128i Pack(const V* v) {
        const __m128i i01 = _mm_packs_epi32(_mm256_cvtpd_epi32(v[0]), _mm256_cvtpd_epi32(v[1]));
        const __m128i i23 = _mm_packs_epi32(_mm256_cvtpd_epi32(v[2]), _mm256_cvtpd_epi32(v[3]));
        return _mm_packus_epi16(i01, i23);
    }
    // Both halves written out rather than looped over, so that the sums go straight from their
    // registers (a loop makes the compiler store them to the stack first and convert from there).
    static void StoreAdjacent(uint8_t* p, const V* v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), Pack(v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16), Pack(v + 4));
    }
    static void StoreFour(uint8_t* q, int64_t step, __m128i u) {
        const int32_t p0 = _mm_cvtsi128_si32(u), p1 = _mm_extract_epi32(u, 1),
                      p2 = _mm_extract_epi32(u, 2), p3 = _mm_extract_epi32(u, 3);
        std::memcpy(q, &p0, 4);
        std::memcpy(q + step, &p1, 4);
        std::memcpy(q + 2 * step, &p2, 4);
        std::memcpy(q + 3 * step, &p3, 4);
    }
    static void StoreSpread(uint8_t* p, int64_t step, const V* v) {
        StoreFour(p, step, Pack(v));
        StoreFour(p + 4 * step, step, Pack(v + 4));
    }
};

} // namespace

GaussianPasses GaussianPassesAvx() {
    return {&gaussian::FilterRows<AvxOps<false>>, &gaussian::FilterColumns<AvxOps<false>>};
}
GaussianPasses GaussianPassesAvxFma() {
    return {&gaussian::FilterRows<AvxOps<true>>, &gaussian::FilterColumns<AvxOps<true>>};
}

} // namespace qc::pixel
