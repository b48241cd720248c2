// Four-lane gradient distances and wraps shared by the SSE2 and SSE4.1 units. Included by exactly
// those two files, after each has defined its own LaneContext (per-span constants), LaneDiamond
// and LaneIndex; every function here has internal linkage so that the two units' copies, compiled
// for different instruction sets, never merge.

#include <emmintrin.h>

#include <cmath>
#include <cstdint>

namespace qc::pixel::agg_ext {
namespace {

inline __m128 LaneAbs(__m128 v) {
    // Four copies of the sign bit, cleared.
    return _mm_andnot_ps(_mm_castsi128_ps(_mm_set1_epi32(INT32_MIN)), v);
}

inline __m128 LaneAtan2(__m128 y, __m128 x) {
    alignas(16) float ly[4];
    alignas(16) float lx[4];
    _mm_store_ps(ly, y);
    _mm_store_ps(lx, x);
    for (int i = 0; i < 4; ++i) {
        ly[i] = atan2f(ly[i], lx[i]);
    }
    return _mm_load_ps(ly);
}

inline __m128 LaneFmod(__m128 v, float period) {
    alignas(16) float lv[4];
    _mm_store_ps(lv, v);
    for (float& f : lv) {
        f = fmodf(f, period);
    }
    return _mm_load_ps(lv);
}

// Distance of four lanes as floats (the integer kinds are converted).
template <int Kind> inline __m128 LaneDistance(__m128i ix, __m128i iy, const LaneContext& c) {
    const __m128 fx = _mm_cvtepi32_ps(ix);
    const __m128 fy = _mm_cvtepi32_ps(iy);
    if constexpr (Kind == kGradientLinearXY) {
        return _mm_div_ps(LaneAbs(_mm_mul_ps(fx, fy)), c.d2f);
    } else if constexpr (Kind == kGradientRadial) {
        return _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(fx, fx), _mm_mul_ps(fy, fy)));
    } else if constexpr (Kind == kGradientConic) {
        const __m128 a = LaneAbs(LaneAtan2(fy, fx));
        return _mm_mul_ps(_mm_mul_ps(a, c.d2f), _mm_set1_ps(0.31830987f));
    } else if constexpr (Kind == kGradientSqrtXY) {
        return _mm_sqrt_ps(LaneAbs(_mm_mul_ps(fx, fy)));
    } else if constexpr (Kind == kGradientDiamond) {
        return _mm_cvtepi32_ps(LaneDiamond(ix, iy));
    } else {
        return fx;
    }
}

template <int Mode> inline __m128 LaneWrap(__m128 v, const LaneContext& c) {
    if constexpr (Mode == kGradientReflect) {
        __m128 m = LaneFmod(v, c.period2);
        const __m128 period = _mm_set1_ps(c.period2);
        m = _mm_add_ps(m, _mm_and_ps(_mm_cmplt_ps(m, _mm_setzero_ps()), period));
        const __m128 upper = _mm_cmpge_ps(m, c.d2f);
        return _mm_or_ps(_mm_andnot_ps(upper, m), _mm_and_ps(upper, _mm_sub_ps(period, m)));
    } else {
        __m128 m = LaneFmod(v, c.periodRepeat);
        return _mm_add_ps(m, _mm_and_ps(_mm_cmplt_ps(m, _mm_setzero_ps()), c.d2f));
    }
}

template <int Kind, int Mode>
void LanesBody(const int32_t* gx, const int32_t* gy, int32_t n, const GradientLaneParams& params,
               int32_t* index) {
    const LaneContext c(params);
    for (int32_t i = 0; i < n; i += 4) {
        const __m128i ix = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gx + i));
        const __m128i iy = _mm_loadu_si128(reinterpret_cast<const __m128i*>(gy + i));
        __m128i out;
        if constexpr (Mode == kGradientPad &&
                      (Kind == kGradientLinearX || Kind == kGradientDiamond)) {
            const __m128i v = Kind == kGradientLinearX ? ix : LaneDiamond(ix, iy);
            out = LaneIndexFromInt(v, c);
        } else if constexpr (Mode == kGradientPad) {
            out = LaneIndexFromFloat(LaneDistance<Kind>(ix, iy, c), c);
        } else {
            out = LaneIndexFromFloat(LaneWrap<Mode>(LaneDistance<Kind>(ix, iy, c), c), c);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(index + i), out);
    }
}

} // namespace

#define QC_GRADIENT_LANES_INSTANCE(Fn, Kind)                                                       \
    template void Fn<Kind, kGradientPad>(const int32_t*, const int32_t*, int32_t,                  \
                                         const GradientLaneParams&, int32_t*);                     \
    template void Fn<Kind, kGradientReflect>(const int32_t*, const int32_t*, int32_t,              \
                                             const GradientLaneParams&, int32_t*);                 \
    template void Fn<Kind, kGradientRepeat>(const int32_t*, const int32_t*, int32_t,               \
                                            const GradientLaneParams&, int32_t*);

#define QC_GRADIENT_LANES_INSTANCES(Fn)                                                            \
    QC_GRADIENT_LANES_INSTANCE(Fn, kGradientLinearX)                                               \
    QC_GRADIENT_LANES_INSTANCE(Fn, kGradientLinearXY)                                              \
    QC_GRADIENT_LANES_INSTANCE(Fn, kGradientRadial)                                                \
    QC_GRADIENT_LANES_INSTANCE(Fn, kGradientDiamond)                                               \
    QC_GRADIENT_LANES_INSTANCE(Fn, kGradientConic)                                                 \
    QC_GRADIENT_LANES_INSTANCE(Fn, kGradientSqrtXY)

} // namespace qc::pixel::agg_ext
