// Four-lane ramp indices with SSE2 only: single-precision index, compare-and-select diamond.

#include <emmintrin.h>

#include <cstdint>

#include "pixel/agg_ext/GradientSpans.h"

namespace qc::pixel::agg_ext {
namespace {

// Turns four gradient positions at a time into ramp indices with SSE2 alone. LaneContext spreads
// one span's parameters across the lanes, and the helpers use it to scale and clamp distances.
// GradientLanes.inl comes after them because it supplies LanesBody, to which GradientLanesSse2
// forwards.
struct LaneContext {
    explicit LaneContext(const GradientLaneParams& p)
        : d2f(_mm_set1_ps(float(p.d2))), period2(2.0f * float(p.d2)),
          periodRepeat(float(p.d2) + 0.1f), d1f(_mm_set1_ps(float(p.d1))),
          kf(_mm_set1_ps(float(p.count) / float(p.d2 - p.d1 > 1 ? p.d2 - p.d1 : 1))),
          last(_mm_set1_epi32(p.count - 1)), lastf(_mm_set1_ps(float(p.count - 1))) {}
    __m128 d2f;
    float period2;
    float periodRepeat;
    __m128 d1f;
    // Ramp entries per unit of distance, the divisor held at 1 or more: 256 entries over 320 units
    // give 0.8.
    __m128 kf;
    __m128i last;
    __m128 lastf;
};

// Each mask lane must be all ones or all zeros, as the compares produce.
inline __m128i LaneSelect(__m128i mask, __m128i a, __m128i b) {
    return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
}

inline __m128i LaneDiamond(__m128i x, __m128i y) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ax = LaneSelect(_mm_cmplt_epi32(x, zero), _mm_sub_epi32(zero, x), x);
    const __m128i ay = LaneSelect(_mm_cmplt_epi32(y, zero), _mm_sub_epi32(zero, y), y);
    return LaneSelect(_mm_cmpgt_epi32(ax, ay), ax, ay);
}

inline __m128i LaneIndexFromFloat(__m128 m, const LaneContext& c) {
    // Clamped as floats first so that far pixels never leave the 32-bit range on conversion.
    __m128 t = _mm_mul_ps(_mm_sub_ps(m, c.d1f), c.kf);
    t = _mm_min_ps(_mm_max_ps(t, _mm_setzero_ps()), c.lastf);
    // Rounds to nearest by default, so 5.7 becomes 6, where RampIndex truncates.
    __m128i i = _mm_cvtps_epi32(t);
    i = LaneSelect(_mm_cmpgt_epi32(i, _mm_setzero_si128()), i, _mm_setzero_si128());
    // Above 2^24 entries lastf may round up past the last index, so the integer clamp still
    // matters.
    return LaneSelect(_mm_cmpgt_epi32(i, c.last), c.last, i);
}

inline __m128i LaneIndexFromInt(__m128i v, const LaneContext& c) {
    return LaneIndexFromFloat(_mm_cvtepi32_ps(v), c);
}

} // namespace
} // namespace qc::pixel::agg_ext

#include "pixel/agg_ext/GradientLanes.inl"

namespace qc::pixel::agg_ext {

template <int Kind, int Mode>
void GradientLanesSse2(const int32_t* gx, const int32_t* gy, int32_t n,
                       const GradientLaneParams& params, int32_t* index) {
    LanesBody<Kind, Mode>(gx, gy, n, params, index);
}

QC_GRADIENT_LANES_INSTANCES(GradientLanesSse2)

} // namespace qc::pixel::agg_ext
