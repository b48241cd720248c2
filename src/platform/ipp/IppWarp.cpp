#include "platform/ipp/IppWarp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/ipp/IppCheck.h"
#include "platform/ipp/IppWeights.h"
#include "platform/ipp/SimdPath.h"

namespace qc::ipp {

using detail::CheckImage;
using detail::FirstError;
using detail::Row;

struct WarpSpec {
    Size srcSize, dstSize;
    double inverse[3][3]; // target point -> source point (homogeneous)
    bool perspective;
    int32_t interpolation;
    WarpBorder border;
    uint8_t borderValue[4];
};

namespace {

struct Kernel {
    int32_t kind; // 1 nearest, 2 linear, 3 cubic
    double b, c;
    bool smooth;
};

bool DecodeInterpolation(int32_t code, Kernel& k) {
    k.smooth = (code & kSmoothEdge) != 0;
    switch (code & ~kSmoothEdge) {
    case kInterNearest:
        k.kind = 1;
        return true;
    case kInterLinear:
        k.kind = 2;
        return true;
    case 4:
    case 6:
        k = {3, 0.0, 0.5, k.smooth};
        return true;
    case 5:
    case 7:
        k = {3, 0.5, double(0.3f), k.smooth};
        return true;
    default:
        return false;
    }
}

bool Finite(const double* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

bool Invert3(const double m[3][3], double out[3][3]) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    if (!std::isfinite(det) || det == 0)
        return false;
    out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return true;
}

inline uint8_t RoundUp8(double v) {
    if (!(v > 0))
        return 0;
    return v >= 255 ? 255 : static_cast<uint8_t>(std::floor(v + 0.5));
}

// Samples the source at (x, y) into out[4]; taps beyond the region are clamped to its edge, or
// read from memory for in-memory borders.
struct Sampler {
    const uint8_t* src;
    int32_t step;
    Rect rect; // the readable region
    bool inMemory;
    Kernel k;

    const uint8_t* Pixel(int32_t x, int32_t y) const {
        // An in-memory border is one pixel wide: taps beyond it repeat it.
        const int32_t m = inMemory ? 1 : 0;
        x = std::clamp(x, rect.x - m, rect.x + rect.width - 1 + m);
        y = std::clamp(y, rect.y - m, rect.y + rect.height - 1 + m);
        return Row(src, step, y) + int64_t(x) * 4;
    }

    void Sample(double x, double y, uint8_t out[4]) const {
        if (k.kind == 1) {
            std::memcpy(out, Pixel(int32_t(std::floor(x + 0.5)), int32_t(std::floor(y + 0.5))), 4);
            return;
        }
        const double fx0 = std::floor(x), fy0 = std::floor(y);
        const int32_t x0 = int32_t(fx0), y0 = int32_t(fy0);
        const double fx = x - fx0, fy = y - fy0;
        double acc[4] = {};
        if (k.kind == 2 && x0 >= rect.x && y0 >= rect.y && x0 + 1 < rect.x + rect.width &&
            y0 + 1 < rect.y + rect.height) {
            // All four taps inside: the same sums in the same order, without the clamps.
            const uint8_t* p0 = Row(src, step, y0) + int64_t(x0) * 4;
            const uint8_t* p1 = Row(src, step, y0 + 1) + int64_t(x0) * 4;
            const double w00 = (1 - fx) * (1 - fy), w10 = fx * (1 - fy);
            const double w01 = (1 - fx) * fy, w11 = fx * fy;
            for (int c = 0; c < 4; ++c)
                out[c] =
                    RoundUp8(0.0 + w00 * p0[c] + w10 * p0[4 + c] + w01 * p1[c] + w11 * p1[4 + c]);
            return;
        }
        if (k.kind == 2) {
            const double wx[2] = {1 - fx, fx}, wy[2] = {1 - fy, fy};
            for (int j = 0; j < 2; ++j)
                for (int i = 0; i < 2; ++i) {
                    const double w = wx[i] * wy[j];
                    if (w == 0)
                        continue;
                    const uint8_t* p = Pixel(x0 + i, y0 + j);
                    for (int c = 0; c < 4; ++c)
                        acc[c] += w * p[c];
                }
        } else {
            double wx[4], wy[4];
            for (int i = 0; i < 4; ++i) {
                wx[i] = CubicWeight(fx - (i - 1), k.b, k.c);
                wy[i] = CubicWeight(fy - (i - 1), k.b, k.c);
            }
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i) {
                    const double w = wx[i] * wy[j];
                    if (w == 0)
                        continue;
                    const uint8_t* p = Pixel(x0 + i - 1, y0 + j - 1);
                    for (int c = 0; c < 4; ++c)
                        acc[c] += w * p[c];
                }
        }
        for (int c = 0; c < 4; ++c)
            out[c] = RoundUp8(acc[c]);
    }
};

// Coverage of a point with respect to the region: 1 inside [x0, x1] x [y0, y1], falling to 0 half
// a pixel outside (smooth edges), 0 beyond.
double Coverage(double x, double y, const Rect& r, bool smooth) {
    const double lx = r.x, hx = r.x + r.width - 1.0, ly = r.y, hy = r.y + r.height - 1.0;
    const double eps = 1e-9;
    if (x >= lx - eps && x <= hx + eps && y >= ly - eps && y <= hy + eps)
        return 1;
    if (!smooth)
        return 0;
    const double dx = std::max({lx - x, x - hx, 0.0}), dy = std::max({ly - y, y - hy, 0.0});
    return std::max(0.0, 1.0 - 2.0 * std::max(dx, dy));
}

// Writes one target pixel from its source point.
void Put(const Sampler& s, WarpBorder border, const uint8_t* borderValue, double x, double y,
         uint8_t* d) {
    if (border == WarpBorder::kInMemory) {
        // Points on the one-pixel border in memory are sampled; points beyond it are not written.
        const Rect framed{s.rect.x - 1, s.rect.y - 1, s.rect.width + 2, s.rect.height + 2};
        if (Coverage(x, y, framed, false) >= 1)
            s.Sample(x, y, d);
        return;
    }
    const double cover =
        border == WarpBorder::kReplicate ? 1.0 : Coverage(x, y, s.rect, s.k.smooth);
    if (border == WarpBorder::kReplicate || cover >= 1) {
        s.Sample(x, y, d);
        return;
    }
    if (cover <= 0) {
        if (border == WarpBorder::kConstant)
            std::memcpy(d, borderValue, 4);
        return;
    }
    uint8_t v[4];
    s.Sample(x, y, v);
    const uint8_t* under = border == WarpBorder::kConstant ? borderValue : d;
    uint8_t out[4];
    for (int c = 0; c < 4; ++c)
        out[c] = RoundUp8(cover * v[c] + (1 - cover) * under[c]);
    std::memcpy(d, out, 4);
}

// One row of target points (those marked in `use`): each through Put.
void PutRowScalar(const Sampler& s, WarpBorder border, const uint8_t* borderValue, const double* xs,
                  const double* ys, const uint8_t* use, int32_t n, uint8_t* d) {
    for (int32_t i = 0; i < n; ++i)
        if (use[i])
            Put(s, border, borderValue, xs[i], ys[i], d + int64_t(i) * 4);
}

#if defined(__x86_64__)
// The four bytes of a pixel as four doubles.
__attribute__((target("avx2"))) inline __m256d Taps(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, 4);
    return _mm256_cvtepi32_pd(_mm_cvtepu8_epi32(_mm_cvtsi32_si128(v)));
}

// One point for linear sampling: a point whose four taps lie inside the region (where Put samples
// it whatever the border) is weighed on four lanes, one per channel, with the scalar form's
// operations in its order, so with its bytes; replicated borders clamp the taps as Sample does;
// the others go through Put.
__attribute__((target("avx2"))) void PutLinearPointAvx2(const Sampler& s, WarpBorder border,
                                                        const uint8_t* borderValue, double x,
                                                        double y, uint8_t* out) {
    const Rect& r = s.rect;
    const double fx0 = std::floor(x), fy0 = std::floor(y);
    const int32_t x0 = _mm_cvttsd_si32(_mm_set_sd(fx0)), y0 = _mm_cvttsd_si32(_mm_set_sd(fy0));
    const uint8_t *p00, *p10, *p01, *p11;
    if (x0 >= r.x && y0 >= r.y && x0 < r.x + r.width - 1 && y0 < r.y + r.height - 1) {
        p00 = Row(s.src, s.step, y0) + int64_t(x0) * 4;
        p10 = p00 + 4;
        p01 = Row(s.src, s.step, y0 + 1) + int64_t(x0) * 4;
        p11 = p01 + 4;
    } else if (border == WarpBorder::kReplicate && !s.inMemory) {
        // Sample's clamped taps (a tap of weight 0 adds 0 there as here).
        const int32_t xa = std::clamp(x0, r.x, r.x + r.width - 1);
        const int32_t xb = std::clamp(x0 + 1, r.x, r.x + r.width - 1);
        const int32_t ya = std::clamp(y0, r.y, r.y + r.height - 1);
        const int32_t yb = std::clamp(y0 + 1, r.y, r.y + r.height - 1);
        p00 = Row(s.src, s.step, ya) + int64_t(xa) * 4;
        p10 = Row(s.src, s.step, ya) + int64_t(xb) * 4;
        p01 = Row(s.src, s.step, yb) + int64_t(xa) * 4;
        p11 = Row(s.src, s.step, yb) + int64_t(xb) * 4;
    } else {
        Put(s, border, borderValue, x, y, out);
        return;
    }
    const double fx = x - fx0, fy = y - fy0, gx = 1 - fx, gy = 1 - fy;
    const __m256d w00 = _mm256_set1_pd(gx * gy), w10 = _mm256_set1_pd(fx * gy);
    const __m256d w01 = _mm256_set1_pd(gx * fy), w11 = _mm256_set1_pd(fx * fy);
    __m256d acc = _mm256_add_pd(_mm256_setzero_pd(), _mm256_mul_pd(w00, Taps(p00)));
    acc = _mm256_add_pd(acc, _mm256_mul_pd(w10, Taps(p10)));
    acc = _mm256_add_pd(acc, _mm256_mul_pd(w01, Taps(p01)));
    acc = _mm256_add_pd(acc, _mm256_mul_pd(w11, Taps(p11)));
    // RoundUp8 per lane: not above 0 gives 0, 255 and above 255, else floor(v + 0.5).
    const __m256d top = _mm256_set1_pd(255);
    __m256d v = _mm256_floor_pd(_mm256_add_pd(acc, _mm256_set1_pd(0.5)));
    v = _mm256_blendv_pd(v, top, _mm256_cmp_pd(acc, top, _CMP_GE_OQ));
    v = _mm256_and_pd(v, _mm256_cmp_pd(acc, _mm256_setzero_pd(), _CMP_GT_OQ));
    const __m128i words = _mm256_cvttpd_epi32(v);
    const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(words, words), words);
    const int32_t packed = _mm_cvtsi128_si32(bytes);
    std::memcpy(out, &packed, 4);
}

// Floors as int32 lanes (cvtt: out of range or not a number gives INT32_MIN) and fractions as
// floats of eight points.
__attribute__((target("avx2,fma"))) inline void Split(const float* v, __m256i& whole,
                                                      __m256& fraction) {
    const __m256 p = _mm256_loadu_ps(v), f = _mm256_floor_ps(p);
    whole = _mm256_cvttps_epi32(f);
    fraction = _mm256_sub_ps(p, f);
}
__attribute__((target("avx2,fma"))) inline void Split(const double* v, __m256i& whole,
                                                      __m256& fraction) {
    const __m256d a = _mm256_loadu_pd(v), b = _mm256_loadu_pd(v + 4);
    const __m256d fa = _mm256_floor_pd(a), fb = _mm256_floor_pd(b);
    whole = _mm256_setr_m128i(_mm256_cvttpd_epi32(fa), _mm256_cvttpd_epi32(fb));
    fraction = _mm256_setr_m128(_mm256_cvtpd_ps(_mm256_sub_pd(a, fa)),
                                _mm256_cvtpd_ps(_mm256_sub_pd(b, fb)));
}

// Whether each of eight floats is finite.
__attribute__((target("avx2,fma"))) inline __m256 Finite8(const float* v) {
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    return _mm256_cmp_ps(_mm256_and_ps(_mm256_loadu_ps(v), magnitude), _mm256_set1_ps(INFINITY),
                         _CMP_LT_OQ);
}

// Channel C of eight points from their four taps, in single precision: the floor of the sum plus
// one half as int32 lanes; lanes whose sum plus one half lies within 2^-12 of a whole number are
// added to `near`.
template <int C>
__attribute__((target("avx2,fma"))) inline __m256i ChannelSum(__m256i t00, __m256i t10, __m256i t01,
                                                              __m256i t11, __m256 fx, __m256 gx,
                                                              __m256 fy, __m256 gy, __m256& near) {
    const __m256i low8 = _mm256_set1_epi32(0xFF);
    const auto channel = [low8](__m256i v) __attribute__((target("avx2"))) {
        return _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(v, 8 * C), low8));
    };
    const __m256 h0 = _mm256_fmadd_ps(fx, channel(t10), _mm256_mul_ps(gx, channel(t00)));
    const __m256 h1 = _mm256_fmadd_ps(fx, channel(t11), _mm256_mul_ps(gx, channel(t01)));
    const __m256 sum = _mm256_fmadd_ps(fy, h1, _mm256_mul_ps(gy, h0));
    const __m256 t = _mm256_add_ps(sum, _mm256_set1_ps(0.5f)), whole = _mm256_floor_ps(t);
    const __m256 f = _mm256_sub_ps(t, whole);
    near = _mm256_or_ps(near,
                        _mm256_or_ps(_mm256_cmp_ps(f, _mm256_set1_ps(0x1p-12f), _CMP_LT_OQ),
                                     _mm256_cmp_ps(f, _mm256_set1_ps(1 - 0x1p-12f), _CMP_GT_OQ)));
    return _mm256_cvttps_epi32(whole);
}

// The pixel pairs at byte offsets o[0..7] from src: `first` the left pixel of each pair, `second`
// the right one, in the offsets' order.
__attribute__((target("avx2"))) inline void Pairs(const uint8_t* src, const int32_t* o,
                                                  __m256i& first, __m256i& second) {
    auto pair = [ src, o ](int a, int b) __attribute__((target("avx2"))) {
        const __m128d v = _mm_castsi128_pd(
            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(src + int64_t(o[a]))));
        return _mm_castpd_si128(
            _mm_loadh_pd(v, reinterpret_cast<const double*>(src + int64_t(o[b]))));
    };
    // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, so the shuffles below give 0 .. 7 in order.
    const __m256 p0 = _mm256_castsi256_ps(
        _mm256_inserti128_si256(_mm256_castsi128_si256(pair(0, 1)), pair(4, 5), 1));
    const __m256 p1 = _mm256_castsi256_ps(
        _mm256_inserti128_si256(_mm256_castsi128_si256(pair(2, 3)), pair(6, 7), 1));
    first = _mm256_castps_si256(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)));
    second = _mm256_castps_si256(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Whether every tap offset y * step + x * 4 of the region fits an int32.
bool OffsetsFitInt32(const Sampler& s) {
    const Rect& r = s.rect;
    const int64_t rows =
        std::max(std::abs(int64_t(r.y) * s.step), std::abs(int64_t(r.y + r.height - 1) * s.step));
    return r.x >= 0 && r.y >= 0 && rows + int64_t(r.x + r.width) * 4 < (int64_t(1) << 31);
}

// A row of linear points eight at a time. The taps are gathered and weighed in single precision,
// which is within 2^-12 of the double sum of Sample and PutLinearPointAvx2 (the fractions and
// weights are within 2^-24 of the double ones, each of the nine roundings within 2^-24 of a value
// of at most 256: under 2,000 * 2^-24 in all, against the double sum's 2^-41). A channel whose
// single sum plus one half lies 2^-12 or more from a whole number rounds as the double sum does,
// to the same byte; a point with a channel nearer, or with taps beyond the region (but where the
// border replicates), goes through PutLinearPointAvx2 for its bytes. With `use` null a point is
// used when both its coordinates are finite.
template <class Coord>
__attribute__((target("avx2,fma"))) void
PutRowLinearAvx2(const Sampler& s, WarpBorder border, const uint8_t* borderValue, const Coord* xs,
                 const Coord* ys, const uint8_t* use, int32_t n, uint8_t* d) {
    auto used = [&](int32_t i) {
        return use ? use[i] != 0 : std::isfinite(double(xs[i])) && std::isfinite(double(ys[i]));
    };
    int32_t i = 0;
    if (s.rect.width >= 2 && OffsetsFitInt32(s)) {
        const Rect& r = s.rect;
        const bool clamp = border == WarpBorder::kReplicate && !s.inMemory;
        const bool transparent = border == WarpBorder::kTransparent && !s.inMemory;
        const __m256i left = _mm256_set1_epi32(r.x - 1),
                      right = _mm256_set1_epi32(r.x + r.width - 1);
        const __m256i lowX = _mm256_set1_epi32(r.x), highX = right;
        const __m256i top = _mm256_set1_epi32(r.y - 1),
                      bottom = _mm256_set1_epi32(r.y + r.height - 1);
        const __m256i lowY = _mm256_set1_epi32(r.y), highY = bottom;
        const __m256i step = _mm256_set1_epi32(s.step), one = _mm256_set1_epi32(1);
        const __m256i order =
            _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1,
                             5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15);
        const __m256 unit = _mm256_set1_ps(1);
        const __m256i pairX = _mm256_set1_epi32(r.x + r.width - 2);
        for (; i + 8 <= n; i += 8) {
            if constexpr (std::is_same_v<Coord, float>) {
                // Maps may point anywhere: the rows of the points 32 on are asked for ahead (a
                // prefetch of any address is harmless).
                if (i + 40 <= n) {
                    const __m256i ahead = _mm256_add_epi32(
                        _mm256_mullo_epi32(_mm256_cvttps_epi32(_mm256_loadu_ps(ys + i + 32)), step),
                        _mm256_slli_epi32(_mm256_cvttps_epi32(_mm256_loadu_ps(xs + i + 32)), 2));
                    alignas(32) int32_t o[8];
                    _mm256_store_si256(reinterpret_cast<__m256i*>(o), ahead);
                    for (int k = 0; k < 8; ++k) {
                        const char* p = reinterpret_cast<const char*>(s.src) + int64_t(o[k]);
                        _mm_prefetch(p, _MM_HINT_T0);
                        _mm_prefetch(p + s.step, _MM_HINT_T0);
                    }
                }
            }
            __m256i x0, y0;
            __m256 fx, fy;
            Split(xs + i, x0, fx);
            Split(ys + i, y0, fy);
            __m256i ok = _mm256_setzero_si256();
            if constexpr (std::is_same_v<Coord, float>) {
                if (!use) {
                    // Finite coordinates (a float widened to a double is finite just as it is).
                    ok = _mm256_castps_si256(_mm256_and_ps(Finite8(xs + i), Finite8(ys + i)));
                }
            }
            if (use)
                ok = _mm256_cmpgt_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(
                                            reinterpret_cast<const __m128i*>(use + i))),
                                        _mm256_setzero_si256());
            if (!clamp) {
                const __m256i inside = _mm256_and_si256(
                    _mm256_and_si256(_mm256_cmpgt_epi32(x0, left), _mm256_cmpgt_epi32(right, x0)),
                    _mm256_and_si256(_mm256_cmpgt_epi32(y0, top), _mm256_cmpgt_epi32(bottom, y0)));
                ok = _mm256_and_si256(ok, inside);
            }
            // Taps clamped to the region: the same taps inside it, readable ones anywhere.
            const __m256i xa = _mm256_min_epi32(_mm256_max_epi32(x0, lowX), highX);
            const __m256i xb =
                _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(x0, one), lowX), highX);
            const __m256i ya = _mm256_min_epi32(_mm256_max_epi32(y0, lowY), highY);
            const __m256i yb =
                _mm256_min_epi32(_mm256_max_epi32(_mm256_add_epi32(y0, one), lowY), highY);
            // Each row's two taps are read as one pair from column xp = min(xa, last - 1); a
            // tap clamped onto the pair's other column takes that one.
            const __m256i xp = _mm256_min_epi32(xa, pairX);
            const __m256i ca = _mm256_slli_epi32(xp, 2);
            alignas(32) int32_t oa[8], ob[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(oa),
                               _mm256_add_epi32(_mm256_mullo_epi32(ya, step), ca));
            _mm256_store_si256(reinterpret_cast<__m256i*>(ob),
                               _mm256_add_epi32(_mm256_mullo_epi32(yb, step), ca));
            __m256i a00, a10, a01, a11;
            Pairs(s.src, oa, a00, a10);
            Pairs(s.src, ob, a01, a11);
            const __m256i firstA = _mm256_cmpeq_epi32(xa, xp), firstB = _mm256_cmpeq_epi32(xb, xp);
            const __m256i t00 = _mm256_blendv_epi8(a10, a00, firstA);
            const __m256i t10 = _mm256_blendv_epi8(a10, a00, firstB);
            const __m256i t01 = _mm256_blendv_epi8(a11, a01, firstA);
            const __m256i t11 = _mm256_blendv_epi8(a11, a01, firstB);
            const __m256 gx = _mm256_sub_ps(unit, fx), gy = _mm256_sub_ps(unit, fy);
            __m256 nearMask = _mm256_setzero_ps();
            const __m256i bytes[4] = {ChannelSum<0>(t00, t10, t01, t11, fx, gx, fy, gy, nearMask),
                                      ChannelSum<1>(t00, t10, t01, t11, fx, gx, fy, gy, nearMask),
                                      ChannelSum<2>(t00, t10, t01, t11, fx, gx, fy, gy, nearMask),
                                      ChannelSum<3>(t00, t10, t01, t11, fx, gx, fy, gy, nearMask)};
            const __m256i packed =
                _mm256_shuffle_epi8(_mm256_packus_epi16(_mm256_packs_epi32(bytes[0], bytes[1]),
                                                        _mm256_packs_epi32(bytes[2], bytes[3])),
                                    order);
            const int good =
                _mm256_movemask_ps(_mm256_andnot_ps(nearMask, _mm256_castsi256_ps(ok)));
            uint8_t* out = d + int64_t(i) * 4;
            if (good == 0xFF) {
                _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), packed);
                continue;
            }
            alignas(32) uint8_t made[32];
            alignas(32) int32_t wholeX[8], wholeY[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(made), packed);
            _mm256_store_si256(reinterpret_cast<__m256i*>(wholeX), x0);
            _mm256_store_si256(reinterpret_cast<__m256i*>(wholeY), y0);
            for (int k = 0; k < 8; ++k) {
                if ((good >> k) & 1) {
                    std::memcpy(out + 4 * k, made + 4 * k, 4);
                    continue;
                }
                // A point a pixel or more beyond the region has no coverage, smooth edges or
                // not: a transparent border leaves its pixel as it is.
                if (transparent && (wholeX[k] < r.x - 1 || wholeX[k] > r.x + r.width ||
                                    wholeY[k] < r.y - 1 || wholeY[k] > r.y + r.height))
                    continue;
                if (used(i + k))
                    PutLinearPointAvx2(s, border, borderValue, double(xs[i + k]), double(ys[i + k]),
                                       out + 4 * k);
            }
        }
    }
    for (; i < n; ++i)
        if (used(i))
            PutLinearPointAvx2(s, border, borderValue, double(xs[i]), double(ys[i]),
                               d + int64_t(i) * 4);
}
#endif

#if defined(__x86_64__)
// The source points of target pixels offsetX + 0.. of row ty under an affine inverse, four at a
// time with Warp_C4's operations in its order; a point beyond 1e9 or not finite is not used.
// Returns how many were done.
__attribute__((target("avx2"))) int32_t AffinePointsAvx2(const double m[3][3], int32_t offsetX,
                                                         double ty, int32_t n, double* xs,
                                                         double* ys, uint8_t* use) {
    const __m256d m00 = _mm256_set1_pd(m[0][0]), m10 = _mm256_set1_pd(m[1][0]);
    const __m256d yx = _mm256_set1_pd(m[0][1] * ty), yy = _mm256_set1_pd(m[1][1] * ty);
    const __m256d cx = _mm256_set1_pd(m[0][2]), cy = _mm256_set1_pd(m[1][2]);
    const __m256d limit = _mm256_set1_pd(1e9);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7FFFFFFFFFFFFFFF));
    int32_t x = 0;
    for (; x + 4 <= n; x += 4) {
        const __m256d tx =
            _mm256_add_pd(_mm256_set1_pd(double(offsetX + x)), _mm256_setr_pd(0, 1, 2, 3));
        const __m256d sx = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m00, tx), yx), cx);
        const __m256d sy = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(m10, tx), yy), cy);
        _mm256_storeu_pd(xs + x, sx);
        _mm256_storeu_pd(ys + x, sy);
        const __m256d ok =
            _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(sx, magnitude), limit, _CMP_LE_OQ),
                          _mm256_cmp_pd(_mm256_and_pd(sy, magnitude), limit, _CMP_LE_OQ));
        const int bits = _mm256_movemask_pd(ok);
        for (int i = 0; i < 4; ++i)
            use[x + i] = uint8_t((bits >> i) & 1);
    }
    return x;
}
#endif

std::atomic<bool> g_vectorPaths{true};

// Whether the AVX2 (and FMA) paths run: the processor has them, the table of fastest paths takes
// them and no test has turned them off.
bool UseAvx2() {
#if defined(__x86_64__)
    return KernelSimdPath(SimdKernel::kWarpAffine) >= SimdPath::kAvx2 &&
           g_vectorPaths.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

void PutRow(const Sampler& s, WarpBorder border, const uint8_t* borderValue, const double* xs,
            const double* ys, const uint8_t* use, int32_t n, uint8_t* d) {
#if defined(__x86_64__)
    if (UseAvx2() && s.k.kind == 2) {
        PutRowLinearAvx2(s, border, borderValue, xs, ys, use, n, d);
        return;
    }
#endif
    PutRowScalar(s, border, borderValue, xs, ys, use, n, d);
}

Status InitSpec(Size srcSize, Size dstSize, const double m[3][3], bool perspective,
                WarpDirection direction, int32_t interpolation, WarpBorder border,
                const uint8_t borderValue[4], WarpSpec* spec) {
    if (!spec)
        return kStsNullPtrErr;
    if (Status s = FirstError({detail::CheckRoi(srcSize), detail::CheckRoi(dstSize)}))
        return s;
    Kernel k{};
    if (!DecodeInterpolation(interpolation, k))
        return kStsInterpolationErr;
    if (!Finite(&m[0][0], 9))
        return kStsBadArgErr;
    double inverse[3][3];
    if (direction == WarpDirection::kForward) {
        if (!Invert3(m, inverse))
            return kStsBadArgErr;
    } else {
        std::memcpy(inverse, m, sizeof inverse);
    }
    auto* made = new (spec) WarpSpec{};
    made->srcSize = srcSize;
    made->dstSize = dstSize;
    std::memcpy(made->inverse, inverse, sizeof inverse);
    made->perspective = perspective;
    made->interpolation = interpolation;
    made->border = border;
    if (borderValue)
        std::memcpy(made->borderValue, borderValue, 4);
    return kStsNoErr;
}

} // namespace

namespace detail {
void SetWarpVectorPaths(bool enabled) {
    g_vectorPaths.store(enabled, std::memory_order_relaxed);
}
} // namespace detail

void GetRotateCosSin(double angle, double* c, double* s) {
    double d = std::fmod(angle, 360.0);
    if (d < 0)
        d += 360;
    if (d == 0)
        *c = 1, *s = 0;
    else if (d == 90)
        *c = 0, *s = 1;
    else if (d == 180)
        *c = -1, *s = 0;
    else if (d == 270)
        *c = 0, *s = -1;
    else
        *c = std::cos(d * M_PI / 180), *s = std::sin(d * M_PI / 180);
}

Status GetRotateShift(double cx, double cy, double angle, double* xShift, double* yShift) {
    if (!xShift || !yShift)
        return kStsNullPtrErr;
    if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(angle))
        return kStsBadArgErr;
    double c, s;
    GetRotateCosSin(angle, &c, &s);
    *xShift = cx - cx * c - cy * s;
    *yShift = cy - cy * c + cx * s;
    return kStsNoErr;
}

namespace {

Status CheckQuad(Rect r, const double quad[4][2], const void* coeffs) {
    if (!quad || !coeffs)
        return kStsNullPtrErr;
    if (r.width <= 1 || r.height <= 1)
        return kStsSizeErr;
    return Finite(&quad[0][0], 8) ? kStsNoErr : kStsBadArgErr;
}

} // namespace

Status GetAffineTransform(Rect r, const double quad[4][2], double coeffs[2][3]) {
    if (Status s = CheckQuad(r, quad, coeffs))
        return s;
    const double w = r.width - 1.0, h = r.height - 1.0;
    for (int k = 0; k < 2; ++k) {
        // (x, y) -> q0 + (x - rx) / w * (q1 - q0) + (y - ry) / h * (q2 - q1)
        const double a = (quad[1][k] - quad[0][k]) / w, b = (quad[2][k] - quad[1][k]) / h;
        coeffs[k][0] = a;
        coeffs[k][1] = b;
        coeffs[k][2] = quad[0][k] - a * r.x - b * r.y;
    }
    return kStsNoErr;
}

Status GetPerspectiveTransform(Rect r, const double quad[4][2], double coeffs[3][3]) {
    if (Status s = CheckQuad(r, quad, coeffs))
        return s;
    // Solve the eight equations of the four corner pairs (h22 = 1) by Gaussian elimination.
    const double src[4][2] = {{double(r.x), double(r.y)},
                              {double(r.x + r.width - 1), double(r.y)},
                              {double(r.x + r.width - 1), double(r.y + r.height - 1)},
                              {double(r.x), double(r.y + r.height - 1)}};
    double a[8][9] = {};
    for (int i = 0; i < 4; ++i) {
        const double x = src[i][0], y = src[i][1], u = quad[i][0], v = quad[i][1];
        const double r0[9] = {x, y, 1, 0, 0, 0, -x * u, -y * u, u};
        const double r1[9] = {0, 0, 0, x, y, 1, -x * v, -y * v, v};
        std::memcpy(a[2 * i], r0, sizeof r0);
        std::memcpy(a[2 * i + 1], r1, sizeof r1);
    }
    for (int col = 0; col < 8; ++col) {
        int pivot = col;
        for (int row = col + 1; row < 8; ++row)
            if (std::fabs(a[row][col]) > std::fabs(a[pivot][col]))
                pivot = row;
        if (std::fabs(a[pivot][col]) < 1e-12)
            return kStsBadArgErr;
        std::swap(a[col], a[pivot]);
        for (int row = 0; row < 8; ++row) {
            if (row == col)
                continue;
            const double f = a[row][col] / a[col][col];
            for (int k = col; k < 9; ++k)
                a[row][k] -= f * a[col][k];
        }
    }
    double h[9];
    for (int i = 0; i < 8; ++i)
        h[i] = a[i][8] / a[i][i];
    h[8] = 1;
    for (int i = 0; i < 9; ++i)
        coeffs[i / 3][i % 3] = h[i];
    return kStsNoErr;
}

Status WarpGetSize(Size srcSize, Size dstSize, int32_t* specBytes, int32_t* initBytes) {
    if (!specBytes || !initBytes)
        return kStsNullPtrErr;
    if (Status s = FirstError({detail::CheckRoi(srcSize), detail::CheckRoi(dstSize)}))
        return s;
    *specBytes = int32_t(sizeof(WarpSpec));
    *initBytes = 0;
    return kStsNoErr;
}

Status WarpAffineInit(Size srcSize, Size dstSize, const double coeffs[2][3],
                      WarpDirection direction, int32_t interpolation, WarpBorder border,
                      const uint8_t borderValue[4], WarpSpec* spec) {
    if (!coeffs)
        return kStsNullPtrErr;
    const double m[3][3] = {{coeffs[0][0], coeffs[0][1], coeffs[0][2]},
                            {coeffs[1][0], coeffs[1][1], coeffs[1][2]},
                            {0, 0, 1}};
    return InitSpec(srcSize, dstSize, m, false, direction, interpolation, border, borderValue,
                    spec);
}

Status WarpPerspectiveInit(Size srcSize, Size dstSize, const double coeffs[3][3],
                           WarpDirection direction, int32_t interpolation, WarpBorder border,
                           const uint8_t borderValue[4], WarpSpec* spec) {
    if (!coeffs)
        return kStsNullPtrErr;
    return InitSpec(srcSize, dstSize, coeffs, true, direction, interpolation, border, borderValue,
                    spec);
}

Status WarpGetBufferSize(const WarpSpec* spec, Size dstBandSize, int32_t* bytes) {
    if (!spec || !bytes)
        return kStsNullPtrErr;
    if (Status s = detail::CheckRoi(dstBandSize))
        return s;
    *bytes = 0; // the warps sample directly
    return kStsNoErr;
}

Status Warp_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Point offset,
               Size band, const WarpSpec* spec, uint8_t* buffer) {
    (void)buffer;
    if (!spec)
        return kStsNullPtrErr;
    if (Status s = FirstError(
            {CheckImage(src, srcStep, spec->srcSize, 4), CheckImage(dst, dstStep, band, 4)}))
        return s;
    if (offset.x < 0 || offset.y < 0 || int64_t(offset.x) + band.width > spec->dstSize.width ||
        int64_t(offset.y) + band.height > spec->dstSize.height)
        return kStsSizeErr;
    Kernel k{};
    DecodeInterpolation(spec->interpolation, k);
    const Sampler sampler{src,
                          srcStep,
                          {0, 0, spec->srcSize.width, spec->srcSize.height},
                          spec->border == WarpBorder::kInMemory,
                          k};
    const auto& m = spec->inverse;
    std::vector<double> xs(size_t(band.width)), ys(xs.size());
    std::vector<uint8_t> use(xs.size());
    for (int32_t y = 0; y < band.height; ++y) {
        const double ty = offset.y + y;
        int32_t x = 0;
#if defined(__x86_64__)
        if (!spec->perspective && UseAvx2())
            x = AffinePointsAvx2(m, offset.x, ty, band.width, xs.data(), ys.data(), use.data());
#endif
        for (; x < band.width; ++x) {
            const double tx = offset.x + x;
            double sx = m[0][0] * tx + m[0][1] * ty + m[0][2];
            double sy = m[1][0] * tx + m[1][1] * ty + m[1][2];
            use[x] = 0;
            if (spec->perspective) {
                const double w = m[2][0] * tx + m[2][1] * ty + m[2][2];
                if (w == 0)
                    continue;
                sx /= w;
                sy /= w;
            }
            if (!std::isfinite(sx) || !std::isfinite(sy) || std::fabs(sx) > 1e9 ||
                std::fabs(sy) > 1e9)
                continue;
            xs[x] = sx, ys[x] = sy, use[x] = 1;
        }
        PutRow(sampler, spec->border, spec->borderValue, xs.data(), ys.data(), use.data(),
               band.width, Row(dst, dstStep, y));
    }
    return kStsNoErr;
}

Status RemapGetBufferSize(Size dstSize, int32_t* bytes) {
    if (!bytes)
        return kStsNullPtrErr;
    if (Status s = detail::CheckRoi(dstSize))
        return s;
    *bytes = 0;
    return kStsNoErr;
}

Status Remap_C4(const uint8_t* src, Size srcSize, int32_t srcStep, Rect srcRect, const float* xMap,
                int32_t xMapStep, const float* yMap, int32_t yMapStep, uint8_t* dst,
                int32_t dstStep, Size dstSize, int32_t interpolation, uint8_t* buffer) {
    (void)buffer;
    if (Status s = FirstError(
            {CheckImage(src, srcStep, srcSize, 4), CheckImage(xMap, xMapStep, dstSize, 4),
             CheckImage(yMap, yMapStep, dstSize, 4), CheckImage(dst, dstStep, dstSize, 4)}))
        return s;
    Kernel k{};
    if (!DecodeInterpolation(interpolation, k))
        return kStsInterpolationErr;
    Rect r = srcRect;
    r.width = std::min(r.x + r.width, srcSize.width) - std::max(r.x, 0);
    r.height = std::min(r.y + r.height, srcSize.height) - std::max(r.y, 0);
    r.x = std::max(r.x, 0);
    r.y = std::max(r.y, 0);
    if (r.width <= 0 || r.height <= 0)
        return kStsSizeErr;
    const Sampler sampler{src, srcStep, r, false, k};
#if defined(__x86_64__)
    if (k.kind == 2 && UseAvx2()) {
        // The maps' floats as they are; a point is used when both are finite.
        for (int32_t y = 0; y < dstSize.height; ++y)
            PutRowLinearAvx2<float>(sampler, WarpBorder::kTransparent, nullptr,
                                    Row(xMap, xMapStep, y), Row(yMap, yMapStep, y), nullptr,
                                    dstSize.width, Row(dst, dstStep, y));
        return kStsNoErr;
    }
#endif
    std::vector<double> xs(size_t(dstSize.width)), ys(xs.size());
    std::vector<uint8_t> use(xs.size());
    for (int32_t y = 0; y < dstSize.height; ++y) {
        const float* mx = Row(xMap, xMapStep, y);
        const float* my = Row(yMap, yMapStep, y);
        for (int32_t x = 0; x < dstSize.width; ++x) {
            xs[x] = mx[x], ys[x] = my[x];
            use[x] = std::isfinite(xs[x]) && std::isfinite(ys[x]) ? 1 : 0;
        }
        PutRow(sampler, WarpBorder::kTransparent, nullptr, xs.data(), ys.data(), use.data(),
               dstSize.width, Row(dst, dstStep, y));
    }
    return kStsNoErr;
}

} // namespace qc::ipp
