/*
 * Distorts a picture by backward mapping: a kind's function computes, for target pixels, the
 * source point to read, and IPP's remap then makes the pixels from those points.
 * DistortMapper::Warp first has Prepare turn the images into memory order and allocate one row of
 * maps, then builds a Rows object and picks the function by kind number. Rows calls the function's
 * formula pixel by pixel or row by row and resamples a row as soon as its maps are filled. The
 * swirl takes another path, KeptSwirl, which maps bands or the whole frame and can reuse the map
 * in later calls; a warp of another kind frees it. Failures come back as a nonzero status.
 */
#include "pixel/kernels/geometry/DistortWarps.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "pixel/core/CpuFeatures.h"
#include "pixel/core/PixelEngineContext.h"
#include "pixel/kernels/RuntimeRandom.h"
#include "platform/ipp/IppVector.h"
#include "platform/ipp/IppWarp.h"

namespace qc::pixel {
namespace {

constexpr float kPi = 3.14159265358979f;
// Returned in place of an IPP status when a buffer cannot be had, the cell size is not positive,
// or not even one ring fits.
constexpr int32_t kNoBuffer = -9, kNoWorkArray = -4, kNoCells = -10, kNoRings = -2;

// The maps of one target row, resampled row by row.
struct Rows {
    // W and H are the target's size, Ws and Hs the source's. cx and cy are half the target's size,
    // so a width of 10 has its centre at 5.0, not between pixels 4 and 5.
    int32_t W, H, Ws, Hs;
    float cx, cy;
    float* xs;
    float* ys;
    // Resamples row y from its maps.
    std::function<int32_t(int64_t, const float*, const float*)> resample;
    // Floats from one row's maps to the next one's: 0 (one pair of row buffers) or those of a
    // whole-frame map kept for later calls.
    int64_t rowFloats = 0;
    // The row whose maps xs and ys point to (with rowFloats set).
    int64_t firstRow = 0;

    // pixel(x, y, X, Y) for every pixel of rows y0 .. y1 - 1, each row resampled after its maps.
    template <class Pixel> int32_t Map(int64_t y0, int64_t y1, Pixel pixel) {
        // Statuses are ORed and later rows still run after a failure, so the result tells that
        // some row failed but need not equal a single IPP code.
        int32_t status = 0;
        for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y1, H); ++y) {
            // With rowFloats 0 all rows share one pair of buffers, so a row has to be resampled
            // before the next is mapped. For a map of many rows the offset counts from firstRow:
            // with rowFloats 200 and firstRow 64, row 66 starts 400 floats in.
            float* rowX = xs + (y - firstRow) * rowFloats;
            float* rowY = ys + (y - firstRow) * rowFloats;
            for (int32_t x = 0; x < W; ++x)
                pixel(x, y, rowX[x], rowY[x]);
            status |= resample(y, rowX, rowY);
        }
        return status;
    }
    template <class Pixel> int32_t Map(Pixel pixel) { return Map(0, H, pixel); }
    // row(y, X, Y) fills the maps of rows y0 .. y1 - 1, each row resampled after its maps.
    template <class Row> int32_t MapRows(int64_t y0, int64_t y1, Row row) {
        // Same walk as Map, but the callback gets whole row pointers, which lets a vector routine
        // fill them.
        int32_t status = 0;
        for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y1, H); ++y) {
            float* rowX = xs + (y - firstRow) * rowFloats;
            float* rowY = ys + (y - firstRow) * rowFloats;
            row(y, rowX, rowY);
            status |= resample(y, rowX, rowY);
        }
        return status;
    }
};

// Takes the longer reach on each side of the point, so it also holds for a point outside the
// picture. For 100 x 80 and the point (30, 40) the reaches are 70 and 40, the distance about 80.6.
float FarthestCorner(float gx, float gy, int32_t W, int32_t H) {
    const float fx = std::max(gx, float(W) - gx), fy = std::max(gy, float(H) - gy);
    return std::sqrt(fx * fx + fy * fy);
}

// Pixels within radius e of the centre read from a remapped distance; the rest get a point outside
// the source.
int32_t FishEye(Rows& r, const DistortParameters::FishEye& p) {
    const float e = float(std::min(r.W, r.H)) * 0.5f * p.radiusFraction;
    // A zero radius would divide by zero in kx and ky. The negated test catches NaN as well, and
    // the target stays as it was.
    if (!(e != 0) || !std::isfinite(e))
        return 0;
    const float gx = std::clamp(p.centreX, 0.0f, float(r.W));
    const float gy = std::clamp(p.centreY, 0.0f, float(r.H));
    const float kx = float(r.W) / e * 0.5f * p.distortionX;
    const float ky = float(r.H) / e * 0.5f * p.distortionY;
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        const float ex = float(x) - gx, ey = float(y) - gy;
        const float R = std::sqrt(ex * ex + ey * ey);
        if (R > e) {
            // The early exit also keeps e * e - R * R below from going negative under the root.
            X = -100, Y = float(y);
            return;
        }
        const float phi = std::atan2(ey, ex);
        // Runs from 0 at the centre to e at the rim, and lies below R in between: R = 0.6e gives
        // (0.6 + 1 - 0.8) / 2 = 0.4e. At the rim kx * rho is half the width times distortionX.
        const float rho = (R + e - std::sqrt(e * e - R * R)) * 0.5f;
        X = std::clamp(gx + kx * rho * std::cos(phi), 0.0f, float(r.W - 1));
        Y = std::clamp(gy + ky * rho * std::sin(phi), 0.0f, float(r.H - 1));
    });
}

// Swirl and whirlpool: the point turned by an angle growing with its distance from the centre.
#if defined(__x86_64__)
// One swirl row with the scalar form's single-precision operations in its order, eight pixels at a
// time (sqrt is exact in both), and libm's sincosf for each pixel's angle, as the scalar form's
// sin and cos of one angle are compiled.
__attribute__((target("avx2"))) void SwirlRowAvx2(int32_t W, float cx, float cy, float v, float b,
                                                  float k, float* X, float* Y) {
    // A multiple of eight, so the vector loops stay on 32-byte boundaries in the aligned arrays;
    // working in chunks keeps those arrays small for wide pictures.
    constexpr int32_t kChunk = 256;
    alignas(32) float t[kChunk], sines[kChunk], cosines[kChunk];
    const __m256 vcx = _mm256_set1_ps(cx), vcy = _mm256_set1_ps(cy), vb = _mm256_set1_ps(b);
    const __m256 vk = _mm256_set1_ps(k), vv = _mm256_set1_ps(v);
    const __m256 vv2 = _mm256_mul_ps(vv, vv), V = _mm256_mul_ps(vk, vv);
    const float V1 = k * v;
    for (int32_t x0 = 0; x0 < W; x0 += kChunk) {
        const int32_t n = std::min(kChunk, W - x0);
        int32_t i = 0;
        for (; i + 8 <= n; i += 8) {
            // Each position is converted from its integer index, not summed up in floats, so it
            // equals the scalar float(x).
            const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(
                _mm256_set1_epi32(x0 + i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
            const __m256 u = _mm256_sub_ps(vcx, xf);
            _mm256_store_ps(
                t + i, _mm256_mul_ps(vb, _mm256_sqrt_ps(_mm256_add_ps(_mm256_mul_ps(u, u), vv2))));
        }
        // The last n % 8 pixels of a chunk. For W = 300 the second chunk has 44 pixels: 40 go
        // through the vector loop, 4 through this one.
        for (; i < n; ++i) {
            const float u = cx - float(x0 + i);
            t[i] = b * std::sqrt(u * u + v * v);
        }
        for (i = 0; i < n; ++i)
            sincosf(t[i], sines + i, cosines + i);
        for (i = 0; i + 8 <= n; i += 8) {
            const __m256 xf = _mm256_cvtepi32_ps(_mm256_add_epi32(
                _mm256_set1_epi32(x0 + i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
            const __m256 U = _mm256_mul_ps(vk, _mm256_sub_ps(vcx, xf));
            const __m256 sn = _mm256_load_ps(sines + i), cs = _mm256_load_ps(cosines + i);
            // X and Y point into map rows with no promised alignment, hence the unaligned stores;
            // the local arrays can use aligned loads.
            _mm256_storeu_ps(X + x0 + i, _mm256_add_ps(vcx, _mm256_sub_ps(_mm256_mul_ps(V, sn),
                                                                          _mm256_mul_ps(U, cs))));
            _mm256_storeu_ps(Y + x0 + i, _mm256_add_ps(vcy, _mm256_sub_ps(_mm256_mul_ps(V, cs),
                                                                          _mm256_mul_ps(U, sn))));
        }
        // Must give the same formula as the vector loop above and the scalar lambda in Swirl, or
        // the map would differ by pixel column or by processor.
        for (; i < n; ++i) {
            const float U = k * (cx - float(x0 + i));
            X[x0 + i] = cx + (V1 * sines[i] - U * cosines[i]);
            Y[x0 + i] = cy + (V1 * cosines[i] - U * sines[i]);
        }
    }
}
#endif

// Maps rows y0 to y1 - 1, so it serves both single row buffers and the bands of KeptSwirl. b is
// the angle per pixel of distance and k the scale of the offset from the centre; with angle 0, b
// is 0 and k is 1, and pixels map to themselves.
int32_t Swirl(Rows& r, const DistortParameters::Swirl& p, int64_t y0, int64_t y1) {
    const float Z = p.objectZoom == 0 ? 1 : p.objectZoom;
    const float b = p.angle / Z, sa = p.zoom * p.angle;
    // Both branches meet at 1 and stay positive: sa = 1 gives 0.5 and sa = -1 gives 2.
    const float k = sa > 0 ? 1 / (1 + sa) : 1 - sa;
#if defined(__x86_64__)
    if (CpuFeaturesForDispatch() & CPU_AVX2)
        return r.MapRows(y0, y1, [&](int64_t y, float* X, float* Y) {
            SwirlRowAvx2(r.W, r.cx, r.cy, float(y) - r.cy, b, k, X, Y);
        });
#endif
    return r.Map(y0, y1, [&](int32_t x, int64_t y, float& X, float& Y) {
        const float u = r.cx - float(x), v = float(y) - r.cy;
        const float t = b * std::sqrt(u * u + v * v);
        const float U = k * u, V = k * v;
        X = r.cx + (V * std::sin(t) - U * std::cos(t));
        Y = r.cy + (V * std::cos(t) - U * std::sin(t));
    });
}

int32_t Whirlpool(Rows& r, const DistortParameters::Whirlpool& p) {
    const float Z = p.objectZoom == 0 ? 1 : p.objectZoom;
    const float b = -p.angle / Z;
    // q takes the sign of b, so t * q is never negative and m is at least 1. The division is then
    // defined, and the source point is drawn towards the centre. With b = -0.01, distance 100 and
    // widthDelta 0.5: t = -1, q = -0.5, m = 1.5.
    float q = std::max(0.0f, p.widthDelta);
    if (b < 0)
        q = -q;
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        const float u = r.cx - float(x), v = float(y) - r.cy;
        const float t = b * std::sqrt(u * u + v * v);
        const float m = 1 + t * q;
        const float U = u / m, V = v / m;
        X = r.cx + (V * std::sin(t) - U * std::cos(t));
        Y = r.cy + (V * std::cos(t) + U * std::sin(t));
    });
}

// Turns points by an amount that is b * R at the centre and fades to nothing at distance R; beyond
// R only the scale k remains.
int32_t Twirl(Rows& r, const DistortParameters::Twirl& p, bool round) {
    const float Z = p.objectZoom == 0 ? 1 : p.objectZoom;
    const float b = p.angle / Z, C = -p.zoom * p.angle;
    const float k = std::fabs(C > 0 ? 1 / (C + 1) : 1 - C);
    const float R = std::max(r.cx, r.cy);
    // Linear up to 0.5, a smoothstep above it. The two meet at 0.5, where (3 - 1) * 0.25 = 0.5,
    // and end at 1.
    auto blend = [](float t) {
        t = std::clamp(t, 0.0f, 1.0f);
        return t <= 0.5f ? t : (3 - 2 * t) * t * t;
    };
    // Stretching: the row offset divided by my (wide pictures) or the column offset by mx.
    float mx = 1, my = 1;
    // Makes the turned area an ellipse that fits the picture. For 200 x 100, R = 100 and my = 0.5,
    // so a row offset of 50 counts as 100 and the top edge lies at the rim. The formula multiplies
    // mx and my back in at the end.
    if (!round) {
        if (r.H < r.W)
            my = std::min(1.0f, float(r.H) / float(r.W));
        else
            mx = std::min(1.0f, float(r.W) / float(r.H));
    }
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        const float dx = (float(x) - r.cx) / mx, dy = (float(y) - r.cy) / my;
        // The angle is measured from the y axis, with dx first, which is why X takes the sine and
        // Y the cosine.
        const float theta = std::atan2(dx, dy);
        const float d = std::sqrt(dx * dx + dy * dy);
        const float w = blend(std::min(1.0f, d / R));
        const float turned = theta - (1 - w) * b * (R - d);
        X = r.cx + d * k * mx * std::sin(turned);
        Y = r.cy + d * k * my * std::cos(turned);
    });
}

int32_t Lens(Rows& r, const DistortParameters::Lens& p) {
    const float gx = p.centreX, gy = p.centreY, zl = p.depth, c = 100;
    // A radius of practically zero means the lens covers the whole picture.
    const float R = p.radius < 1e-6f ? FarthestCorner(gx, gy, r.W, r.H) : p.radius;
    const float R2 = R * R;
    int32_t status = 0;
    for (int64_t y = 0; y < r.H; ++y) {
        // Rows wholly outside the lens are not resampled at all, so their target pixels keep their
        // values.
        if (std::fabs(float(y) - gy) > R)
            continue;
        status |= r.Map(y, y + 1, [&](int32_t x, int64_t, float& X, float& Y) {
            const float ex = float(x) - gx, ey = float(y) - gy, e2 = ex * ex + ey * ey;
            if (e2 > R2) {
                // (-1, -1) lies outside the source rectangle handed to the remap.
                X = Y = -1;
                return;
            }
            // rr is the height of a dome: |depth| at the centre, 0 at the rim. For depth 100 the
            // centre gets t = 100 / 200 = 0.5, a twofold enlargement, and the rim t = 1. For
            // negative depth t falls from |depth| / 100 at the centre to 0 at the rim.
            const float rr = std::sqrt(zl * zl - e2 * zl * zl / R2);
            const float t = zl >= 0 ? c / (rr + c) : rr / c;
            X = gx + t * ex;
            Y = gy + t * ey;
        });
    }
    return status;
}

// A transverse wave: R * sin(phi) is the pixel's offset at right angles to the direction, and the
// shift g goes along it. At direction 0 the wave runs with x and moves Y. The amplitude is a
// percentage of the height, so 10 at 200 rows shifts by up to 20 pixels.
int32_t Wave(Rows& r, const DistortParameters::Wave& p) {
    const float sa = std::sin(p.direction), ca = std::cos(p.direction);
    const float scale = p.frequency * 10 / float(r.W) / 6.2831855f;
    const float height = float(r.H) * p.amplitude * 0.01f;
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        const float dx = float(x) - r.cx, dy = float(y) - r.cy;
        const float phi = std::atan2(dx, dy) - p.direction;
        const float R = std::sqrt(dx * dx + dy * dy);
        const float g = std::sin(R * std::sin(phi) * scale + p.phase) * height;
        X = float(x) + g * sa;
        Y = float(y) + g * ca;
    });
}

int32_t ZWave(Rows& r, const DistortParameters::ZWave& p) {
    // The floor keeps the division by zoom defined for zero or negative values.
    const double zoom = std::max(1e-7, double(p.objectZoom));
    const float step = p.frequency * 170.902640355296f * 0.01f / float(r.W);
    float phase = 0;
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        // The phase restarts at x = 0 and then grows by one step per pixel, so this depends on Map
        // visiting a row from left to right without gaps. Only Y moves, by at most 5 percent of
        // the height.
        if (x == 0)
            phase = float(-double(y) * 3.14159265359 * double(p.phase) * 0.001 / zoom);
        else
            phase += step;
        X = float(x);
        Y = float(y) + 0.05f * float(r.H) * std::sin(phase);
    });
}

// Mirrors v into lo..hi at the edge it left.
int64_t Fold(int64_t v, int64_t lo, int64_t hi) {
    // An empty or one-pixel range has a single answer. Otherwise one mirroring at each edge is
    // tried and the clamp takes what is still outside: in 0..9, 12 becomes 6, 25 becomes -7 and
    // then 7, and 40 ends at 9.
    if (hi <= lo)
        return lo;
    if (v > hi)
        v = 2 * hi - v;
    if (v < lo)
        v = 2 * lo - v;
    return std::clamp(v, lo, hi);
}

// Cuts the picture into n x n cells and turns each by the quarter turns its code names. Cells are
// laid out in the picture's row order, so y is flipped on the way in and the source row on the way
// out when an image is stored the other way up.
int32_t Cells(Rows& r, const DistortParameters::Cells& p, bool targetFromTop, bool sourceFromTop) {
    const int64_t n = p.cellSize, W = r.W, H = r.H;
    if (n <= 0)
        return kNoCells;
    // The extra column and row of codes serve the partial cells at the right and bottom edges.
    const int64_t perRow = W / n + 1, wholeRows = H / n;
    // Codes for every row of cells and one more set for the rows below the last whole row.
    std::vector<uint8_t> codes(size_t(perRow) * size_t(wholeRows + 1), uint8_t(p.code & 3));
    // -1 asks for a random code per cell, which replaces the uniform fill; the seed fixes the
    // pattern.
    if (p.code == -1) {
        int32_t bytes = 0;
        if (ipp::RandUniformGetSize8u(&bytes) != ipp::kStsNoErr)
            return kNoBuffer;
        ipp::AlignedBuffer buffer{static_cast<size_t>(bytes)};
        if (!buffer)
            return kNoBuffer;
        ipp::RandUniState8u* state = nullptr;
        if (const ipp::Status s =
                ipp::RandUniformInit8u(&state, 0, 3, uint32_t(p.seed), buffer.get()))
            return s;
        ipp::RandUniform8u(codes.data(), int32_t(codes.size()), state);
    }
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        const int64_t row = targetFromTop ? H - 1 - y : y; // the picture's row
        const int64_t cellRow = std::min(row / n, wholeRows);
        const int64_t h = cellRow * n;
        // True for the rows left over below the whole cells. When n divides H no row gets here.
        const bool band = cellRow == wholeRows;
        const int64_t bandEnd = band ? H : h + n;
        int64_t cellColumn = x / n, c = cellColumn * n;
        // The leftover columns are treated as part of a full cell placed against the right edge.
        // For W = 100 and n = 30, columns 90 to 99 count from c = 69, so m runs from 21 to 30; the
        // folds below bring strays back inside.
        if (cellColumn >= W / n) {
            cellColumn = W / n;
            c = W - n - 1;
        }
        const int64_t i = row - h, m = x - c;
        int64_t sr = h + i, sc = c + m;
        // Codes 1 and 3 are quarter turns in opposite directions, 2 is the half turn and 0 leaves
        // the cell as it is. With n = 10, code 1 makes the pixel at m = 2, i = 0 read the cell's
        // column 9, row 2.
        switch (codes[size_t(cellRow * perRow + cellColumn)]) {
        case 1:
            sr = h + m, sc = c + n - 1 - i;
            break;
        case 2:
            sr = h + n - 1 - i, sc = c + n - 1 - m;
            break;
        case 3:
            sr = h + n - 1 - m, sc = c + i;
            break;
        default:
            break;
        }
        // Mirrors with the edge column repeated, so W reads W - 1, where Fold alone would give W -
        // 2.
        if (sc > W - 1)
            sc = 2 * W - 1 - sc;
        sc = Fold(sc, 0, W - 1);
        // In the bottom band a turned row can pass the picture's end; the lower limit h makes the
        // mirrored row stay in the band.
        sr = Fold(sr, band ? h : 0, std::min(bandEnd, H) - 1);
        X = float(sc);
        Y = float(sourceFromTop ? r.Hs - 1 - sr : sr);
    });
}

// Reads each pixel from a random point within shift pixels of it. The generator is seeded once per
// call, so equal seeds and sizes give equal pictures.
int32_t Explode(Rows& r, const DistortParameters::Explode& p) {
    int32_t bytes = 0;
    if (ipp::RandUniformGetSize32f(&bytes) != ipp::kStsNoErr)
        return kNoBuffer;
    ipp::AlignedBuffer buffer{static_cast<size_t>(bytes)};
    if (!buffer)
        return kNoBuffer;
    ipp::RandUniState32f* state = nullptr;
    if (const ipp::Status s =
            ipp::RandUniformInit32f(&state, 0, 32768, uint32_t(p.seed), buffer.get()))
        return s;
    const float s = p.shift;
    // One row's random numbers: the first W are for X, the next W for Y.
    std::vector<float> u(size_t(r.W) * 2);
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        // Refilled at the start of a row, which relies on Map going through rows in order from x =
        // 0.
        if (x == 0)
            ipp::RandUniform32f(u.data(), int32_t(u.size()), state);
        // The window is cut to the picture before the random pick, so no clamp is needed
        // afterwards. With x = 2, shift 5 and W = 100 it runs from 0 to 7; the factor 0x1p-15f
        // brings the draw from 0..32768 to 0..1.
        const float lo = std::max(0.0f, float(x) - s);
        const float span = std::min(float(r.W - 1), float(x) + s) - lo;
        const float top = std::max(0.0f, float(y) - s);
        X = lo + span * u[size_t(x)] * 0x1p-15f;
        Y = top + (std::min(float(r.H - 1), float(y) + s) - top) * u[size_t(r.W + x)] * 0x1p-15f;
    });
}

// Lays rings around the centre, one per maxDistance of radius, with random width and position, and
// distorts the pixels that fall on a ring.
int32_t ZDrop(Rows& r, const DistortParameters::ZDrop& p) {
    const float gx = r.cx + float(p.offsetX), gy = r.cy + float(p.offsetY);
    const float Rmax = p.maxRadius > 0 ? p.maxRadius : FarthestCorner(gx, gy, r.W, r.H);
    const float count = p.maxDistance > 0 ? std::trunc((Rmax - p.minRadius) / p.maxDistance) : 0;
    // Written as a negation so that NaN is refused too. Passing it also means maxDistance is
    // positive, which the divisions below need.
    if (!(count >= 1))
        return kNoRings;
    // Rings past the farthest corner are never reached: they are not made.
    const float reach = FarthestCorner(gx, gy, r.W, r.H);
    // Cutting the tail does not change the rings that remain, because the random numbers are drawn
    // ring by ring from the inside out.
    const int64_t k =
        int64_t(std::min(count, std::max(1.0f, (reach - p.minRadius) / p.maxDistance + 2)));
    struct Ring {
        float halfWidth, radius;
    };
    std::vector<Ring> rings(static_cast<size_t>(k));
    CRuntimeRandom random(uint32_t(p.seed));
    float b = p.minRadius;
    for (Ring& ring : rings) {
        // Two draws per ring, width first and distance second; swapping them would change the
        // picture for a given seed.
        ring.halfWidth =
            ((p.maxWidth - p.minWidth) / 32767 * float(random.Next()) + p.minWidth) * 0.5f;
        const float g = b + p.maxDistance;
        const float o = (p.maxDistance - p.minDistance) / 32767 * float(random.Next()) +
                        p.minDistance + b + 2 * ring.halfWidth;
        // The outer edge is held within the ring's slot, which ends at g. With b = 20, maxDistance
        // 30, a drawn distance of 10 and half width 4, o = 38 and g = 50, so the radius is 34 and
        // the ring covers 30 to 38.
        ring.radius = std::min(g, o) - ring.halfWidth;
        b = g;
    }
    const float q = 1000 * p.distortion;
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        const float ex = float(x) - gx, ey = float(y) - gy;
        const float d = std::sqrt(ex * ex + ey * ey);
        const float at = (d - p.minRadius) / p.maxDistance;
        // The cap at 1e9 keeps the float in range for the integer cast. Pixels inside minRadius
        // look at the first ring and those past the end at the last; the width test below decides
        // whether they are on it.
        const int64_t index = at > 0 ? std::min<int64_t>(int64_t(std::min(at, 1e9f)), k - 1) : 0;
        const Ring& ring = rings[size_t(index)];
        const float l = d - ring.radius;
        X = float(x), Y = float(y);
        if (std::fabs(l) <= ring.halfWidth) {
            const float theta = std::atan2(ex, ey);
            const float u = l / 1000 * l;
            // Stretches the offset l from the ring's middle. With l = 10 and distortion 0.5, u =
            // 0.1 and the roots are about 500 and 1000, so the point read lies about 15 from the
            // middle.
            const float d2 =
                l / 1000 * (std::sqrt(q * q - u * u) + std::sqrt(1e6f - u * u)) + ring.radius;
            X = gx + d2 * std::sin(theta);
            Y = gy + d2 * std::cos(theta);
        }
        X = std::clamp(X, 0.0f, float(r.W - 1));
        Y = std::clamp(Y, 0.0f, float(r.H - 1));
    });
}

// Turns pixels closer than Rmax around the centre by ring-dependent or random angles; the others
// map to themselves.
int32_t Polar(Rows& r, const DistortParameters::Polar& p) {
    const float gx = r.cx + float(p.offsetX), gy = r.cy + float(p.offsetY);
    const float Rmax = p.maxRadius > 0 ? p.maxRadius : FarthestCorner(gx, gy, r.W, r.H);
    CRuntimeRandom random(uint32_t(p.seed));
    // Mirrors at both edges without repeating the edge pixel: for size 10, -3 becomes 3 and 12
    // becomes 6.
    auto fold = [](float v, int32_t size) {
        v = std::fabs(v);
        return v > float(size - 1) ? float(2 * size - 2) - v : v;
    };
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        const float ex = float(x) - gx, ey = float(y) - gy;
        const float d = std::sqrt(ex * ex + ey * ey);
        X = float(x), Y = float(y);
        if (d < Rmax) {
            // For width 10 a distance of 25 is in ring 2, an even one, which takes
            // stepCounterClockwise. Without a width the whole disc is ring 0.
            const float ring = p.width > 0 ? std::trunc(d / p.width) : 0;
            const bool odd = std::fmod(ring, 2.0f) != 0;
            const float step = odd ? p.stepClockwise : p.stepCounterClockwise;
            float turned = std::atan2(ey, ex);
            // With oneAngle the turn grows by stepClockwise per ring, or is random within that
            // step; without it the turn is startAngle plus the ring's own step, or a random part
            // of that sum. Random numbers are drawn per pixel inside Rmax, so the result depends
            // on Map's scan order.
            if (p.oneAngle && !p.random)
                turned += ring * p.stepClockwise + p.startAngle;
            else if (p.oneAngle)
                turned += float(random.Next()) * p.stepClockwise / 32767 + p.startAngle;
            else if (!p.random)
                turned += p.startAngle + step;
            else
                turned += float(random.Next()) * (p.startAngle + step) / 32767;
            X = gx + d * std::cos(turned);
            Y = gy + d * std::sin(turned);
        }
        X = fold(X, r.W);
        Y = fold(Y, r.H);
    });
}

// Bends the source into a ring: its columns run around the centre and its rows from one rim to the
// other.
int32_t Circle(Rows& r, const DistortParameters::Circle& p) {
    const float twoPi = 2 * kPi;
    // Equal sector ends mean the full circle.
    const bool limited = std::fabs(p.sectorEnd - p.sectorStart) >= 1e-5f;
    const float o = twoPi - p.sectorEnd + p.startAngle, rr = twoPi - p.sectorStart + p.startAngle;
    const float T = p.thickness, depth = std::fabs(T);
    const float rho = float(r.Hs - 1) / depth;
    const float last = float(r.Ws - 1);
    return r.Map([&](int32_t x, int64_t y, float& X, float& Y) {
        const float ex = float(x) - r.cx, ey = float(y) - r.cy;
        const float theta = std::atan2(ey, ex) + kPi + p.startAngle;
        const float B = std::sqrt(ex * ex + ey * ey) - p.innerRadius;
        // The bounds let in a pixel of slack inside the inner radius, and beyond the outer one for
        // positive thickness.
        bool drawn = B > -1 && (T > 0 ? B <= depth + 1 : B <= depth);
        if (drawn && limited)
            drawn = p.sectorStart <= p.sectorEnd ? (o <= theta && theta <= rr)
                                                 : !(rr <= theta && theta <= o);
        // Undrawn pixels keep this point, far outside the source.
        X = 0;
        Y = -10000000.0f;
        if (!drawn)
            return;
        const float t = theta - twoPi * std::floor(theta / twoPi);
        // Reflecting fits the source's width into half a turn and runs it back over the other
        // half: at three quarters of a turn X is 1.5 * last, which folds to 0.5 * last.
        if (p.reflect) {
            X = t * last / kPi;
            if (X > last)
                X = 2 * last - X;
        } else {
            X = t * last / twoPi;
            if (X > last)
                X -= last;
        }
        // Positive thickness reads from the source's first row in memory at the inner rim towards
        // its last at the outer; negative thickness runs the other way.
        Y = T > 0 ? std::min(float(r.Hs), B * rho) : std::max(0.0f, float(r.Hs) - B * rho);
    });
}

} // namespace

DistortMapper::~DistortMapper() {
    Release();
    ReleaseKeptMap();
}

// Frees the buffers of a single call. The kept map and the band have to survive between calls, so
// ReleaseKeptMap handles them.
void DistortMapper::Release() {
    ipp::Free(m_map);
    ipp::Free(m_work);
    m_map = m_work = nullptr;
}

// Turns signed strides into the lowest row's address and a positive pitch, and records which
// images were flipped for Cells. With stride -400 and 10 rows the address moves back by 3600 bytes
// and the pitch is 400.
bool DistortMapper::Prepare(const DistortImages& im) {
    m_width = im.width;
    m_height = im.height;
    m_sourceWidth = im.sourceWidth;
    m_sourceHeight = im.sourceHeight;
    m_cx = float(im.width) * 0.5f;
    m_cy = float(im.height) * 0.5f;
    m_sourceFromTop = im.sourceStride < 0;
    m_targetFromTop = im.targetStride < 0;
    m_sourcePitch = std::abs(im.sourceStride);
    m_targetPitch = std::abs(im.targetStride);
    m_source = m_sourceFromTop && im.source
                   ? im.source + int64_t(im.sourceStride) * (im.sourceHeight - 1)
                   : im.source;
    m_target = m_targetFromTop && im.target ? im.target + int64_t(im.targetStride) * (im.height - 1)
                                            : im.target;
    Release();
    // Room for a row of X and a row of Y. The width is floored at 0 because Warp checks the sizes
    // only after this call.
    const size_t floats = 2 * size_t(std::max(0, im.width)) + 64;
    m_map = static_cast<float*>(ipp::Malloc(floats * 4));
    m_work = static_cast<float*>(ipp::Malloc(floats * 4));
    if (!m_map || !m_work) {
        Release();
        return false;
    }
    return true;
}

int32_t DistortMapper::Resample(int64_t y, int32_t interpolation, const float* xs,
                                const float* ys) {
    // The target is one row high, so the map steps have no further row to reach.
    return ipp::Remap_C4(m_source, {m_sourceWidth, m_sourceHeight}, m_sourcePitch,
                         {0, 0, m_sourceWidth, m_sourceHeight}, xs, m_width * 4, ys, m_width * 4,
                         m_target + y * m_targetPitch, m_targetPitch, {m_width, 1}, interpolation,
                         reinterpret_cast<uint8_t*>(m_work));
}

// The maps hold rows y0 to y1 - 1, each as W X values followed by W Y values. order carries the
// choice from band to band: 0 is undecided, 1 means tiles, 2 means row by row. A caller starts it
// at 0 with the band that holds row 0.
int32_t DistortMapper::ResampleFrom(const float* maps, int64_t y0, int64_t y1,
                                    int32_t interpolation, int32_t& order) {
    const int64_t W = m_width;
    auto row = [&](int64_t y) {
        const float* xs = maps + 2 * W * (y - y0);
        return Resample(y, interpolation, xs, xs + W);
    };
    int32_t status = 0;
    int64_t y = y0;
    if (order == 0 && y == 0) {
        // Every row's resampling fails alike or none does (the same sizes, steps and
        // interpolation): the first row tells. Tiles need a target apart from the source.
        status = row(y++);
        const auto s = reinterpret_cast<uintptr_t>(m_source);
        const auto t = reinterpret_cast<uintptr_t>(m_target);
        // True when the byte ranges of the two images do not overlap.
        const bool apart = s + uintptr_t(m_sourcePitch) * uintptr_t(m_sourceHeight) <= t ||
                           t + uintptr_t(m_targetPitch) * uintptr_t(m_height) <= s;
        order = status == 0 && apart ? 1 : 2;
    }
    if (order != 1) {
        for (; y < y1; ++y)
            status |= row(y);
        return status;
    }
    // Tiles, so that the points of one tile, which lie near each other in the source, are read
    // while they are cached (each target pixel is made from the source alone: the order does not
    // change its bytes).
    for (int64_t top = y; top < y1; top += kTile) {
        const int64_t rows = std::min(kTile, y1 - top);
        for (int64_t x0 = 0; x0 < W; x0 += kTile) {
            const int64_t columns = std::min(kTile, W - x0);
            // A map row holds 2 * W floats, hence the step of 8 * W bytes, and a pixel's Y value
            // lies W floats after its X.
            const float* xs = maps + 2 * W * (top - y0) + x0;
            status |= ipp::Remap_C4(m_source, {m_sourceWidth, m_sourceHeight}, m_sourcePitch,
                                    {0, 0, m_sourceWidth, m_sourceHeight}, xs, int32_t(8 * W),
                                    xs + W, int32_t(8 * W), m_target + top * m_targetPitch + x0 * 4,
                                    m_targetPitch, {int32_t(columns), int32_t(rows)}, interpolation,
                                    reinterpret_cast<uint8_t*>(m_work));
        }
    }
    return status;
}

// Also clears the remembered settings and sizes, so the next swirl counts as seen for the first
// time and allocates afresh.
void DistortMapper::ReleaseKeptMap() {
    ipp::Free(m_keptMap);
    ipp::Free(m_band);
    m_keptMap = m_band = nullptr;
    m_keptPixels = m_bandWidth = 0;
    m_keptValid = m_haveLast = false;
}

// The first call with some settings goes through bands, a second in a row builds the whole map,
// and later ones only resample from it. A change of settings or size marks the map invalid but
// keeps its memory.
int32_t DistortMapper::KeptSwirl(const DistortParameters::Swirl& p, int32_t interpolation,
                                 const MapInto& mapInto, const std::function<int32_t()>& rowByRow) {
    const size_t W = size_t(m_width), H = size_t(m_height);
    // A bytewise comparison: settings that are equal in value but differ in bits merely cause a
    // new map.
    const bool same = m_haveLast && m_lastWidth == m_width && m_lastHeight == m_height &&
                      std::memcmp(&m_lastSwirl, &p, sizeof p) == 0;
    int32_t order = 0;
    if (same && m_keptValid)
        return ResampleFrom(m_keptMap, 0, int64_t(H), interpolation, order);
    m_haveLast = true;
    m_lastWidth = m_width;
    m_lastHeight = m_height;
    m_lastSwirl = p;
    m_keptValid = false;
    // Settings seen the second time in a row are mapped into the kept map whole; settings seen
    // once (an animated swirl maps every frame anew) a band of rows at a time.
    if (same && W * H <= kKeptMapPixels) {
        // The buffer depends on the pixel count alone, so 200 x 100 and 100 x 200 share one. After
        // a failed allocation the count is 0, which makes a later call try again, while this one
        // goes on with bands.
        if (m_keptPixels != W * H) {
            ipp::Free(m_keptMap);
            m_keptMap = static_cast<float*>(ipp::Malloc(2 * W * H * sizeof(float)));
            m_keptPixels = m_keptMap ? W * H : 0;
        }
        if (m_keptMap) {
            m_keptValid = true;
            mapInto(m_keptMap, 0, int64_t(H));
            return ResampleFrom(m_keptMap, 0, int64_t(H), interpolation, order);
        }
    }
    if (m_bandWidth != W) {
        ipp::Free(m_band);
        m_band = static_cast<float*>(ipp::Malloc(2 * W * size_t(kTile) * sizeof(float)));
        m_bandWidth = m_band ? W : 0;
    }
    // Without even a band, the row buffers from Prepare still do the job.
    if (!m_band)
        return rowByRow();
    int32_t status = 0;
    for (int64_t y0 = 0; y0 < int64_t(H); y0 += kTile) {
        const int64_t y1 = std::min(int64_t(H), y0 + kTile);
        mapInto(m_band, y0, y1);
        status |= ResampleFrom(m_band, y0, y1, interpolation, order);
    }
    return status;
}

// Returns 0 without drawing for missing images, empty sizes and unknown kinds.
int32_t DistortMapper::Warp(const DistortImages& images, const DistortParameters& parameters,
                            int32_t kind, int32_t interpolation) {
    if (!Prepare(images))
        return kNoBuffer;
    if (!m_source || !m_target || m_width <= 0 || m_height <= 0 || m_sourceWidth <= 0 ||
        m_sourceHeight <= 0)
        return 0;
    // X and Y share one allocation, with Y starting W floats in. rowFloats stays 0, so the rows
    // take turns in it.
    Rows rows{m_width,
              m_height,
              m_sourceWidth,
              m_sourceHeight,
              m_cx,
              m_cy,
              m_map,
              m_map + m_width,
              [this, interpolation](int64_t y, const float* xs, const float* ys) {
                  return Resample(y, interpolation, xs, ys);
              }};
    // The kinds that keep a work array per call (the layer's vector rows of the original).
    auto withWork = [&](size_t floats, auto run) -> int32_t {
        // The array is not handed to run; its allocation only decides between running and
        // kNoWorkArray.
        const ipp::AlignedBuffer work(floats * sizeof(float));
        return work ? run() : kNoWorkArray;
    };
    const size_t W = size_t(m_width);
    if (kind != 3)
        ReleaseKeptMap();
    switch (kind) {
    case 1:
        return Cells(rows, parameters.cells, m_targetFromTop, m_sourceFromTop);
    case 2:
        return FishEye(rows, parameters.fishEye);
    case 3:
        // The swirl's map depends only on its parameters and the target size: it is made once
        // and kept for the calls that follow with the same ones.
        return withWork(2 * W, [&] {
            const auto mapInto = [&](float* maps, int64_t y0, int64_t y1) {
                // A copy of rows aimed at the caller's buffer in the layout ResampleFrom reads.
                // Its resample does nothing, so Swirl only fills maps here.
                Rows band = rows;
                band.xs = maps;
                band.ys = maps + W;
                band.rowFloats = int64_t(2 * W);
                band.firstRow = y0;
                band.resample = [](int64_t, const float*, const float*) { return 0; };
                Swirl(band, parameters.swirl, y0, y1);
            };
            return KeptSwirl(parameters.swirl, interpolation, mapInto,
                             [&] { return Swirl(rows, parameters.swirl, 0, rows.H); });
        });
    case 4:
        return Explode(rows, parameters.explode);
    case 5:
        return withWork(3 * W, [&] { return Wave(rows, parameters.wave); });
    case 6:
        return Lens(rows, parameters.lens);
    case 7:
        return ZWave(rows, parameters.zWave);
    case 8:
        return ZDrop(rows, parameters.zDrop);
    case 10:
        return Polar(rows, parameters.polar);
    case 11:
        return withWork(2 * W, [&] { return Whirlpool(rows, parameters.whirlpool); });
    case 12:
        return Twirl(rows, parameters.twirl, false);
    case 13:
        return Twirl(rows, parameters.twirl, true);
    case 14:
        return Circle(rows, parameters.circle);
    default:
        return 0;
    }
}

} // namespace qc::pixel
