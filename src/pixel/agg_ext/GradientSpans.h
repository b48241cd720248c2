#pragma once
// The six gradient distance functions, the pad, reflect and repeat wraps, the colour ramp and the
// span generator that turns pixel positions into ramp entries one pixel (plain level) or four
// pixels (SSE2 and SSE4.1 levels) at a time.

#include <agg_basics.h>
#include <agg_color_rgba.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace qc::pixel::agg_ext {

enum GradientCpuLevel : int32_t {
    kGradientPlain = 0,
    kGradientSse2 = 1,
    kGradientSse41 = 2,
};

// Level from the pixel engine's feature word: SSE4.1 or AVX2 → 2, SSE2 → 1, else 0.
GradientCpuLevel GradientCpuLevelFromFeatures(uint32_t features);

enum GradientType : int32_t {
    kGradientLinearX = 0,
    kGradientLinearXY = 1,
    kGradientRadial = 2,
    kGradientDiamond = 3,
    kGradientConic = 4,
    kGradientSqrtXY = 5,
};

enum GradientMode : int32_t {
    kGradientPad = 0,
    kGradientReflect = 1,
    kGradientRepeat = 2,
};

// Ramp entries in AGG's rgba8 byte order (R in byte 0, alpha in byte 3); count at least 1.
struct GradientColorRamp {
    const uint32_t* entries = nullptr;
    int32_t count = 0;

    unsigned size() const { return unsigned(count); }
    agg::rgba8 operator[](unsigned i) const {
        agg::rgba8 c;
        const uint32_t e = entries[i];
        c.r = agg::int8u(e);
        c.g = agg::int8u(e >> 8);
        c.b = agg::int8u(e >> 16);
        c.a = agg::int8u(e >> 24);
        return c;
    }
};

// Float → int32 toward zero, saturating (distances of far pixels stay ordered).
inline int32_t TruncateToInt(double v) {
    if (!(v == v)) {
        return 0;
    }
    if (v >= 2147483647.0) {
        return INT32_MAX;
    }
    if (v <= -2147483648.0) {
        return INT32_MIN;
    }
    return int32_t(v);
}

struct gradient_x_sse {
    static constexpr int kKind = kGradientLinearX;
    static int calculate(int x, int, int) { return x; }
};

struct gradient_xy_sse {
    static constexpr int kKind = kGradientLinearXY;
    static int calculate(int x, int y, int d) {
        const float q = std::fabs(float(x) * float(y)) / float(d);
        return TruncateToInt(double(q) + 0.5);
    }
};

struct gradient_radial_sse {
    static constexpr int kKind = kGradientRadial;
    static int calculate(int x, int y, int) {
        const float fx = float(x);
        const float fy = float(y);
        const float s = std::sqrt(fx * fx + fy * fy);
        return TruncateToInt(double(s) + 0.5);
    }
};

struct gradient_diamond_sse {
    static constexpr int kKind = kGradientDiamond;
    static int calculate(int x, int y, int) {
        const int64_t ax = x < 0 ? -int64_t(x) : int64_t(x);
        const int64_t ay = y < 0 ? -int64_t(y) : int64_t(y);
        return int(std::min<int64_t>(std::max(ax, ay), INT32_MAX));
    }
};

struct gradient_conic_sse {
    static constexpr int kKind = kGradientConic;
    static int calculate(int x, int y, int d) {
        const float a = std::fabs(std::atan2(float(y), float(x)));
        const float q = a * float(d) / 3.1415927f;
        return TruncateToInt(double(q) + 0.5);
    }
};

struct gradient_sqrt_xy_sse {
    static constexpr int kKind = kGradientSqrtXY;
    static int calculate(int x, int y, int) {
        return TruncateToInt(double(std::sqrt(std::fabs(float(x) * float(y)))));
    }
};

// Per-pixel wrap of a distance v (d2 ≥ 1).
template <int Mode> inline int64_t WrapDistance(int64_t v, int64_t d2) {
    if constexpr (Mode == kGradientReflect) {
        int64_t r = v % (2 * d2);
        if (r < 0) {
            r += 2 * d2;
        }
        return r < d2 ? r : 2 * d2 - r;
    } else if constexpr (Mode == kGradientRepeat) {
        int64_t r = v % (d2 + 1);
        if (r < 0) {
            r += d2;
        }
        return r;
    } else {
        return v;
    }
}

// ((w − d1) × count) / dd with a 64-bit product, clamped into the ramp.
inline int32_t RampIndex(int64_t w, int64_t d1, int64_t dd, int32_t count) {
    const int64_t i = ((w - d1) * int64_t(count)) / dd;
    if (i < 0) {
        return 0;
    }
    return i > count - 1 ? count - 1 : int32_t(i);
}

template <class F, int Mode>
inline int32_t PixelRampIndex(int gx, int gy, int d1, int d2, int32_t count) {
    const int64_t dd = std::max<int64_t>(int64_t(d2) - d1, 1);
    const int64_t w = WrapDistance<Mode>(F::calculate(gx, gy, d2), d2);
    return RampIndex(w, d1, dd, count);
}

// What the four-lane kernels need of one span.
struct GradientLaneParams {
    int32_t d1 = 0;
    int32_t d2 = 1;
    int32_t count = 1;
};

// n (a multiple of 4) positions in 1/16 pixel → ramp indices, four lanes at a time.
template <int Kind, int Mode>
void GradientLanesSse2(const int32_t* gx, const int32_t* gy, int32_t n,
                       const GradientLaneParams& params, int32_t* index);
template <int Kind, int Mode>
void GradientLanesSse41(const int32_t* gx, const int32_t* gy, int32_t n,
                        const GradientLaneParams& params, int32_t* index);

// Span generator over (gradient function, wrap mode, processor level). Level 0 computes every pixel
// alone; levels 1 and 2 four pixels per step and the per-pixel forms for spans below 4 pixels.
template <class Interpolator, class F, int Mode, int Level> class span_gradient_sse {
public:
    using color_type = agg::rgba8;
    using interpolator_type = Interpolator;

    span_gradient_sse(Interpolator& interpolator, const F& function, const GradientColorRamp& ramp,
                      int d1, int d2)
        : m_interpolator(&interpolator), m_function(&function), m_ramp(&ramp), m_d1(d1), m_d2(d2) {}

    void prepare() {}

    void generate(color_type* span, int x, int y, unsigned len) {
        const int32_t count = m_ramp->count;
        m_interpolator->begin(x + 0.5, y + 0.5, len);
        if (Level == kGradientPlain || len < 4) {
            for (unsigned i = 0; i < len; ++i) {
                int px = 0;
                int py = 0;
                m_interpolator->coordinates(&px, &py);
                span[i] = (*m_ramp)[unsigned(
                    PixelRampIndex<F, Mode>(px >> 4, py >> 4, m_d1, m_d2, count))];
                ++(*m_interpolator);
            }
            return;
        }
        constexpr unsigned kChunk = 64;
        int32_t gx[kChunk];
        int32_t gy[kChunk];
        int32_t index[kChunk];
        const GradientLaneParams params{m_d1, m_d2, count};
        while (len > 0) {
            const unsigned n = len < kChunk ? len : kChunk;
            const unsigned n4 = (n + 3) & ~3u;
            for (unsigned i = 0; i < n4; ++i) {
                int px = 0;
                int py = 0;
                m_interpolator->coordinates(&px, &py);
                gx[i] = px >> 4;
                gy[i] = py >> 4;
                ++(*m_interpolator);
            }
            if constexpr (Level == kGradientSse41) {
                GradientLanesSse41<F::kKind, Mode>(gx, gy, int32_t(n4), params, index);
            } else {
                GradientLanesSse2<F::kKind, Mode>(gx, gy, int32_t(n4), params, index);
            }
            for (unsigned i = 0; i < n; ++i) {
                span[i] = (*m_ramp)[unsigned(index[i])];
            }
            span += n;
            len -= n;
        }
    }

private:
    Interpolator* m_interpolator;
    const F* m_function; // stateless; kept as AGG's generators keep theirs
    const GradientColorRamp* m_ramp;
    int m_d1;
    int m_d2;
};

} // namespace qc::pixel::agg_ext
