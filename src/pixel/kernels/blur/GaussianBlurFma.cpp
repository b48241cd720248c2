// The Gaussian passes with 128-bit fused multiply-add (built with -mfma).

#include <immintrin.h>

#include "pixel/kernels/blur/GaussianBlur.h"
#include "pixel/kernels/blur/RecursiveGaussian.h"

namespace qc::pixel {

namespace {

struct FmaSum {
    static __m128d Of(__m128d b, __m128d x, __m128d b1, __m128d w1, __m128d b2, __m128d w2,
                      __m128d b3, __m128d w3) {
        return _mm_fmadd_pd(b3, w3, _mm_fmadd_pd(b2, w2, _mm_fmadd_pd(b1, w1, _mm_mul_pd(b, x))));
    }
};
using Fma128Ops = gaussian::TwoRegisterOps<FmaSum, 3, true>;

} // namespace

GaussianPasses GaussianPassesFma() {
    return {&gaussian::FilterRows<Fma128Ops>, &gaussian::FilterColumns<Fma128Ops>};
}

} // namespace qc::pixel
