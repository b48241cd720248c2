// The Gaussian passes with 128-bit fused multiply-add (built with -mfma).

#include <immintrin.h>

#include <cstring>

#include "pixel/kernels/GaussianBlur.h"
#include "pixel/kernels/RecursiveGaussian.h"

namespace qc::pixel {

namespace {

struct Fma128Ops {
    struct V {
        __m128d lo, hi;
    };
    static V Splat(double v) { return {_mm_set1_pd(v), _mm_set1_pd(v)}; }
    // Copies exactly four bytes, so p needs no alignment and nothing past the pixel is read; the
    // shift by 8 bytes brings channels 2 and 3 down for hi.
    static V Load(const uint8_t* p) {
        int32_t bits;
        std::memcpy(&bits, p, 4);
        const __m128i i32 = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(bits));
        return {_mm_cvtepi32_pd(i32), _mm_cvtepi32_pd(_mm_srli_si128(i32, 8))};
    }
    // Each conversion leaves two rounded integers in its low half, which the unpack joins in
    // channel order. Both packs saturate, so a filter overshoot of 260 is stored as 255 and -3 as
    // 0 instead of wrapping.
    static void Store(uint8_t* p, const V& v) {
        const __m128i i32 = _mm_unpacklo_epi64(_mm_cvtpd_epi32(v.lo), _mm_cvtpd_epi32(v.hi));
        const __m128i i16 = _mm_packs_epi32(i32, i32);
        const int32_t bits = _mm_cvtsi128_si32(_mm_packus_epi16(i16, i16));
        std::memcpy(p, &bits, 4);
    }
    // Aligned stores: d must lie on a 16-byte boundary, as must the address Get reads.
    static void Put(double* d, const V& v) {
        _mm_store_pd(d, v.lo);
        _mm_store_pd(d + 2, v.hi);
    }
    static V Get(const double* d) { return {_mm_load_pd(d), _mm_load_pd(d + 2)}; }
    // Only b * x is rounded on its own; each fused step rounds once, so changing the nesting can
    // change the last bits.
    static __m128d Sum(__m128d b, __m128d x, __m128d b1, __m128d w1, __m128d b2, __m128d w2,
                       __m128d b3, __m128d w3) {
        return _mm_fmadd_pd(b3, w3, _mm_fmadd_pd(b2, w2, _mm_fmadd_pd(b1, w1, _mm_mul_pd(b, x))));
    }
    static V Step(const V& b, const V& x, const V& b1, const V& w1, const V& b2, const V& w2,
                  const V& b3, const V& w3) {
        return {Sum(b.lo, x.lo, b1.lo, w1.lo, b2.lo, w2.lo, b3.lo, w3.lo),
                Sum(b.hi, x.hi, b1.hi, w1.hi, b2.hi, w2.hi, b3.hi, w3.hi)};
    }
};

} // namespace

GaussianPasses GaussianPassesFma() {
    return {&gaussian::FilterRows<Fma128Ops>, &gaussian::FilterColumns<Fma128Ops>};
}

} // namespace qc::pixel
