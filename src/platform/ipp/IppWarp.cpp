#include "platform/ipp/IppWarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "platform/ipp/IppCheck.h"
#include "platform/ipp/IppWeights.h"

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

// The same row for linear sampling: a point whose four taps lie inside the region (where Put
// samples it whatever the border) is weighed on four lanes, one per channel, with the scalar
// form's operations in its order, so with its bytes; the others go through Put.
__attribute__((target("avx2"))) void PutRowLinearAvx2(const Sampler& s, WarpBorder border,
                                                      const uint8_t* borderValue, const double* xs,
                                                      const double* ys, const uint8_t* use,
                                                      int32_t n, uint8_t* d) {
    const Rect& r = s.rect;
    const __m256d half = _mm256_set1_pd(0.5), top = _mm256_set1_pd(255), one = _mm256_set1_pd(1);
    // Floors, fractions and the four weights of four points at a time, as the scalar form has them.
    alignas(32) double weights[4][4];
    alignas(16) int32_t corner[2][4];
    for (int32_t i = 0; i < n; ++i) {
        const int lane = i & 3;
        if (lane == 0) {
            const int32_t left = n - i;
            __m256d x, y;
            if (left >= 4) {
                x = _mm256_loadu_pd(xs + i), y = _mm256_loadu_pd(ys + i);
            } else {
                alignas(32) double bx[4] = {}, by[4] = {};
                for (int k = 0; k < left; ++k)
                    bx[k] = xs[i + k], by[k] = ys[i + k];
                x = _mm256_load_pd(bx), y = _mm256_load_pd(by);
            }
            const __m256d fx0 = _mm256_floor_pd(x), fy0 = _mm256_floor_pd(y);
            _mm_store_si128(reinterpret_cast<__m128i*>(corner[0]), _mm256_cvttpd_epi32(fx0));
            _mm_store_si128(reinterpret_cast<__m128i*>(corner[1]), _mm256_cvttpd_epi32(fy0));
            const __m256d fx = _mm256_sub_pd(x, fx0), fy = _mm256_sub_pd(y, fy0);
            const __m256d gx = _mm256_sub_pd(one, fx), gy = _mm256_sub_pd(one, fy);
            _mm256_store_pd(weights[0], _mm256_mul_pd(gx, gy));
            _mm256_store_pd(weights[1], _mm256_mul_pd(fx, gy));
            _mm256_store_pd(weights[2], _mm256_mul_pd(gx, fy));
            _mm256_store_pd(weights[3], _mm256_mul_pd(fx, fy));
        }
        if (!use[i])
            continue;
        const int32_t x0 = corner[0][lane], y0 = corner[1][lane];
        uint8_t* out = d + int64_t(i) * 4;
        const uint8_t *p00, *p10, *p01, *p11;
        if (x0 >= r.x && y0 >= r.y && x0 + 1 < r.x + r.width && y0 + 1 < r.y + r.height) {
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
            Put(s, border, borderValue, xs[i], ys[i], out);
            continue;
        }
        const __m256d w00 = _mm256_broadcast_sd(&weights[0][lane]);
        const __m256d w10 = _mm256_broadcast_sd(&weights[1][lane]);
        const __m256d w01 = _mm256_broadcast_sd(&weights[2][lane]);
        const __m256d w11 = _mm256_broadcast_sd(&weights[3][lane]);
        __m256d acc = _mm256_add_pd(_mm256_setzero_pd(), _mm256_mul_pd(w00, Taps(p00)));
        acc = _mm256_add_pd(acc, _mm256_mul_pd(w10, Taps(p10)));
        acc = _mm256_add_pd(acc, _mm256_mul_pd(w01, Taps(p01)));
        acc = _mm256_add_pd(acc, _mm256_mul_pd(w11, Taps(p11)));
        // RoundUp8 per lane: not above 0 gives 0, 255 and above 255, else floor(v + 0.5).
        __m256d v = _mm256_floor_pd(_mm256_add_pd(acc, half));
        v = _mm256_blendv_pd(v, top, _mm256_cmp_pd(acc, top, _CMP_GE_OQ));
        v = _mm256_and_pd(v, _mm256_cmp_pd(acc, _mm256_setzero_pd(), _CMP_GT_OQ));
        const __m128i words = _mm256_cvttpd_epi32(v);
        const __m128i bytes = _mm_packus_epi16(_mm_packus_epi32(words, words), words);
        const int32_t packed = _mm_cvtsi128_si32(bytes);
        std::memcpy(out, &packed, 4);
    }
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

void PutRow(const Sampler& s, WarpBorder border, const uint8_t* borderValue, const double* xs,
            const double* ys, const uint8_t* use, int32_t n, uint8_t* d) {
#if defined(__x86_64__)
    static const bool avx2 = __builtin_cpu_supports("avx2");
    if (avx2 && s.k.kind == 2) {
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
        static const bool avx2 = __builtin_cpu_supports("avx2");
        if (avx2 && !spec->perspective)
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
