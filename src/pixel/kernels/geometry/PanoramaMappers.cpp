/*
 * Renders a flat view into a cube or equirectangular panorama by working out, for the pixels of a
 * target row, which source position they show. A ray through the view plane is rotated by the 3 x
 * 3 matrix m and advanced by adding matrix columns, so no full product is needed per pixel. Its
 * direction becomes source x and y in two float rows, which RemapRow uses to sample that target
 * row. The float rows come from the caller, are reused from row to row and must hold n values
 * each.
 */
#include "pixel/kernels/geometry/PanoramaMappers.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/ipp/IppWarp.h"

namespace qc::pixel {

namespace {

// Turns face coordinates p, q in 0..1 into source pixels: x = p * sx + ox and y = q * sy + oy.
// With a = 1, b = 0 they stay as they are; with a = 0, b = 1 they change places, for faces stored
// a quarter turn round.
struct Face {
    float sx, ox, sy, oy, a, b;
};

// Faces lie three across and two down: 0 to 2 upright in the upper half, 3 to 5 turned in the
// lower. For 1200 x 800, face 1 covers x 399..798 and y 0..399, while face 4, after the swap,
// covers x 401..800 and y 400..799.
void BuildFaces(std::int32_t w, std::int32_t h, Face faces[6]) {
    const float fw = float(w) / 3, h2 = float(h) / 2, hf = float(h);
    faces[0] = {fw - 1, -1, h2 - 1, 0, 1, 0};
    faces[1] = {fw - 1, fw - 1, h2 - 1, 0, 1, 0};
    faces[2] = {fw - 1, 2 * fw - 1, h2 - 1, 0, 1, 0};
    faces[3] = {-(h2 - 1), hf - 1, fw - 1, 0, 0, 1};
    faces[4] = {h2 - 1, h2, -(fw - 1), 2 * fw, 0, 1};
    faces[5] = {-(h2 - 1), hf - 1, fw - 1, 2 * fw, 0, 1};
}

// Face and the two face coordinates (-1..1) of a ray.
int ChooseFace(float u, float v, float wv, float* p, float* q) {
    const float au = std::abs(u), av = std::abs(v), aw = std::abs(wv);
    // Dividing by the largest component keeps both coordinates within -1..1, so the ray needs no
    // unit length but must not be zero. Ray (2, -1, 1) gives face 1 with p = q = -0.5. On ties u
    // goes first, then wv.
    if (au >= av && au >= aw) {
        *p = (u < 0 ? -v : v) / au;
        *q = -wv / au;
        return u >= 0 ? 1 : 4;
    }
    if (aw >= av) {
        *p = v / aw;
        *q = (wv < 0 ? -u : u) / aw;
        return wv >= 0 ? 5 : 3;
    }
    *p = (v < 0 ? u : -u) / av;
    *q = -wv / av;
    return v >= 0 ? 2 : 0;
}

// Rows A, B hold p, q; C..H the face values. Leaves the source x in A and y in B.
void CubeRowToMaps(std::int32_t n, float* a, float* b, const float* c, const float* d,
                   const float* e, const float* f, const float* g, const float* hh) {
    // Maps -1..1 to 0..1 in equal steps of angle, as atan(1) * 2 / pi is 0.5. A value of -0.5
    // becomes about 0.205, not 0.25.
    constexpr float k = float(2 / std::numbers::pi);
    for (std::int32_t i = 0; i < n; ++i) {
        const float p = k * std::atan(a[i]) + 0.5f, q = k * std::atan(b[i]) + 0.5f;
        // Face 0 has offset -1, so x would start at -1 without the lower limit.
        const float x = std::max(p * c[i] + d[i], 0.f);
        const float y = q * e[i] + f[i];
        a[i] = g[i] * x + hh[i] * y;
        b[i] = hh[i] * x + g[i] * y;
    }
}

void RemapRow(const std::uint8_t* src, std::int32_t w, std::int32_t h, std::int32_t srcStep,
              const float* xs, const float* ys, std::uint8_t* dstRow, std::int32_t n,
              std::int32_t interpolation) {
    // The maps hold one row, with positions in pixels of the whole source image.
    const std::int32_t mapStep = n * std::int32_t(sizeof(float)); // one row of each map
    ipp::Remap_C4(src, {w, h}, srcStep, {0, 0, w, h}, xs, mapStep, ys, mapStep, dstRow, n * 4,
                  {n, 1}, interpolation, nullptr);
}

// Walks the view from its top row down, filling the maps and remapping row by row. fov is the
// horizontal angle in radians.
void RemapCube(bool bottomUp, const std::uint8_t* src, std::int32_t w, std::int32_t h,
               std::int32_t srcStep, std::uint8_t* dst, std::int32_t n, std::int32_t rows,
               std::int32_t dstStep, float fov, const float* m, float* a, float* b, float* c,
               float* d, float* e, float* f, float* g, float* hh, std::int32_t interpolation) {
    if (rows <= 0 || n <= 0)
        return;
    Face faces[6];
    BuildFaces(w, h, faces);
    // Distance to the view plane in pixels: 800 columns and a fov of pi / 2 give 400. The ray
    // starts at the top left corner of the plane.
    const float focal = float(n) / 2 / std::tan(fov / 2);
    const float x0 = focal, y0 = -float(n) / 2, z0 = float(rows) / 2;
    float rowU = m[0] * x0 + m[1] * y0 + m[2] * z0;
    float rowV = m[3] * x0 + m[4] * y0 + m[5] * z0;
    float rowW = m[6] * x0 + m[7] * y0 + m[8] * z0;
    for (std::int32_t r = 0; r < rows; ++r) {
        float u = rowU, v = rowV, wv = rowW;
        for (std::int32_t i = 0; i < n; ++i) {
            // Chosen per pixel, because one row can cross several faces; their constants are kept
            // in rows for CubeRowToMaps.
            const Face& fc = faces[ChooseFace(u, v, wv, &a[i], &b[i])];
            c[i] = fc.sx, d[i] = fc.ox, e[i] = fc.sy, f[i] = fc.oy, g[i] = fc.a, hh[i] = fc.b;
            u += m[1], v += m[4], wv += m[7];
        }
        CubeRowToMaps(n, a, b, c, d, e, f, g, hh);
        std::uint8_t* row;
        if (bottomUp) {
            // With rows stored bottom up, source y is counted from the other end (0 becomes 799
            // for h = 800) and the view's top row goes into the last target row.
            for (std::int32_t i = 0; i < n; ++i)
                b[i] = float(h - 1) - b[i];
            row = dst + std::ptrdiff_t(rows - 1 - r) * dstStep;
        } else {
            row = dst + std::ptrdiff_t(r) * dstStep;
        }
        RemapRow(src, w, h, srcStep, a, b, row, n, interpolation);
        rowU -= m[2], rowV -= m[5], rowW -= m[8];
    }
}

} // namespace

// Finds the source position of a single ray with the same steps as the row mappers, so both agree.
// y is counted as in the version without bottomUp.
CubeSample CubeSourcePoint(float u, float v, float wv, std::int32_t w, std::int32_t h) {
    Face faces[6];
    BuildFaces(w, h, faces);
    float p, q;
    const int face = ChooseFace(u, v, wv, &p, &q);
    const Face& fc = faces[face];
    CubeRowToMaps(1, &p, &q, &fc.sx, &fc.ox, &fc.sy, &fc.oy, &fc.a, &fc.b);
    return {face, p, q};
}

// verticalAngle has no effect: the height of the view follows from rows and the focal length.
void RemapCubeViewRowsBottomUp(const std::uint8_t* src, std::int32_t w, std::int32_t h,
                               std::int32_t srcStep, std::uint8_t* dst, std::int32_t n,
                               std::int32_t rows, std::int32_t dstStep, float fov,
                               float /*verticalAngle*/, const float* m, float* a, float* b,
                               float* c, float* d, float* e, float* f, float* g, float* hRow,
                               std::int32_t interpolation) {
    RemapCube(true, src, w, h, srcStep, dst, n, rows, dstStep, fov, m, a, b, c, d, e, f, g, hRow,
              interpolation);
}

void RemapCubeViewRows(const std::uint8_t* src, std::int32_t w, std::int32_t h,
                       std::int32_t srcStep, std::uint8_t* dst, std::int32_t n, std::int32_t rows,
                       std::int32_t dstStep, float fov, float /*verticalAngle*/, const float* m,
                       float* a, float* b, float* c, float* d, float* e, float* f, float* g,
                       float* hRow, std::int32_t interpolation) {
    RemapCube(false, src, w, h, srcStep, dst, n, rows, dstStep, fov, m, a, b, c, d, e, f, g, hRow,
              interpolation);
}

// The panorama's angles are spread over wp x hp, while w x h is the image handed to the remap. cx,
// cy is the target position the view axis passes through, and sx, sy are the steps per pixel.
void RemapEquirectViewRows(const std::uint8_t* src, std::int32_t w, std::int32_t h,
                           std::int32_t srcStep, std::uint8_t* dst, std::int32_t n,
                           std::int32_t rows, std::int32_t dstStep, float cx, float cy,
                           std::int32_t wp, std::int32_t hp, float focal, float sx, float sy,
                           const float* m, float* a, float* b, float* c, float* d,
                           std::int32_t interpolation) {
    if (rows <= 0 || n <= 0)
        return;
    constexpr float pi = std::numbers::pi_v<float>;
    const float lx = -cx * sx, lz = -cy * sy;
    float rowX = m[0] * focal + m[1] * lx + m[2] * lz;
    float rowY = m[3] * focal + m[4] * lx + m[5] * lz;
    // m[7] is not read, so the ray's third component is the same along a row; this fits matrices
    // where m[7] is 0.
    float rowZ = m[6] * focal + m[8] * lz; // no per-column term
    for (std::int32_t r = 0; r < rows; ++r) {
        float x = rowX, y = rowY;
        for (std::int32_t i = 0; i < n; ++i) {
            a[i] = x;
            b[i] = y;
            c[i] = x * x + y * y + rowZ * rowZ;
            x += m[1] * sx, y += m[4] * sx;
        }
        for (std::int32_t i = 0; i < n; ++i) {
            // A full turn spans wp - 1. For wp = 1000 an angle of -pi / 2 gives -249.75 and wraps
            // to 750.25; a value of -0.4 wraps to 999.6 and is then limited to 999.
            float xm = std::atan2(b[i], a[i]) * float(wp - 1) / (2 * pi);
            if (xm < 0)
                xm += float(wp);
            d[i] = std::min(xm, float(wp - 1));
            // Rounding can push the ratio just above 1, where asin would return NaN.
            const float s = std::min(rowZ / std::sqrt(c[i]), 1.f);
            // Row a is free for the y map now, as its x value went into atan2 above. Level rays
            // land in the middle: 249.5 for hp = 500.
            a[i] = (std::asin(s) + pi / 2) * float(hp - 1) / pi;
        }
        RemapRow(src, w, h, srcStep, d, a, dst + std::ptrdiff_t(r) * dstStep, n, interpolation);
        rowX += m[2] * sy, rowY += m[5] * sy, rowZ += m[8] * sy;
    }
}

} // namespace qc::pixel
