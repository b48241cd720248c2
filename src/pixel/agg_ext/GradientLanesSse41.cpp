// Four-lane ramp indices with SSE4.1 and SSSE3: fixed-point index with 12 fraction bits, packed
// absolute value and maximum for the diamond. Reached only when the feature word says the
// processor has SSE4.1; only the functions below are compiled for it, never shared inline code.

#include <emmintrin.h>
#include <smmintrin.h>
#include <tmmintrin.h>

#include <cmath>
#include <cstdint>

#include "pixel/agg_ext/GradientSpans.h"

#pragma GCC push_options
#pragma GCC target("sse4.1,ssse3")

namespace qc::pixel::agg_ext {
namespace {

struct LaneContext {
    explicit LaneContext(const GradientLaneParams& p)
        : d2f(_mm_set1_ps(float(p.d2))), period2(2.0f * float(p.d2)),
          periodRepeat(float(p.d2) + 0.1f), d1(_mm_set1_epi32(p.d1)),
          last(_mm_set1_epi32(p.count - 1)) {
        const int64_t dd = p.d2 - int64_t(p.d1) > 1 ? p.d2 - int64_t(p.d1) : 1;
        const int64_t scaled = int64_t(p.count) * 4096;
        const int64_t k = scaled / dd;
        // Above cap every lane's index reaches the ramp's end; capping keeps the products inside
        // 32 bits, so the 64-bit lane products below are exact.
        const int64_t cap = k > 0 ? (scaled + k - 1) / k : 0;
        wide = scaled > INT32_MAX;
        k64 = k;
        kv = _mm_set1_epi32(int32_t(uint32_t(k)));
        capv = _mm_set1_epi32(int32_t(cap));
        count = p.count;
        firstDistance = p.d1;
    }
    __m128 d2f;
    float period2;
    float periodRepeat;
    __m128i d1;
    __m128i last;
    __m128i kv;
    __m128i capv;
    int64_t k64 = 0;
    int32_t count = 1;
    int32_t firstDistance = 0;
    bool wide = false;
};

inline __m128i LaneDiamond(__m128i x, __m128i y) {
    return _mm_max_epi32(_mm_abs_epi32(x), _mm_abs_epi32(y));
}

inline __m128i LaneIndexFromInt(__m128i n, const LaneContext& c) {
    if (c.wide) {
        // Ramps of half a million entries and more: the lanes one by one in 64 bits.
        alignas(16) int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), n);
        for (int32_t& lane : lanes) {
            const int64_t i = ((int64_t(lane) - c.firstDistance) * c.k64) >> 12;
            lane = i < 0 ? 0 : (i > c.count - 1 ? c.count - 1 : int32_t(i));
        }
        return _mm_load_si128(reinterpret_cast<const __m128i*>(lanes));
    }
    __m128i a = _mm_sub_epi32(n, c.d1);
    a = _mm_min_epi32(_mm_max_epi32(a, _mm_setzero_si128()), c.capv);
    const __m128i even = _mm_srli_epi64(_mm_mul_epu32(a, c.kv), 12);
    const __m128i odd = _mm_srli_epi64(_mm_mul_epu32(_mm_srli_epi64(a, 32), c.kv), 12);
    const __m128i i = _mm_blend_epi16(even, _mm_slli_epi64(odd, 32), 0xCC);
    return _mm_min_epi32(i, c.last);
}

inline __m128i LaneIndexFromFloat(__m128 m, const LaneContext& c) {
    return LaneIndexFromInt(_mm_cvtps_epi32(m), c);
}

} // namespace
} // namespace qc::pixel::agg_ext

#include "pixel/agg_ext/GradientLanes.inl"

namespace qc::pixel::agg_ext {

template <int Kind, int Mode>
void GradientLanesSse41(const int32_t* gx, const int32_t* gy, int32_t n,
                        const GradientLaneParams& params, int32_t* index) {
    LanesBody<Kind, Mode>(gx, gy, n, params, index);
}

QC_GRADIENT_LANES_INSTANCES(GradientLanesSse41)

} // namespace qc::pixel::agg_ext

#pragma GCC pop_options
