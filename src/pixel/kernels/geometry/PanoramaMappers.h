#pragma once
// Flat perspective views out of 360-degree pictures, one destination row at a time: from a 3 × 2
// equi-angular cube map (rows stored bottom-up or top-down) and from an equirectangular picture.
// Pictures are 32-bit, addressed from their lowest row with a positive row distance in bytes.
// The scratch rows are the caller's, each at least as long as the destination width.

#include <cstdint>

namespace qc::pixel {

// The view rotation, row order: (x, y, z) becomes (m0 x + m1 y + m2 z, m3 x + ..., m6 x + ...).
using ViewRotation = float[9];

void RemapCubeViewRowsBottomUp(const std::uint8_t* src, std::int32_t w, std::int32_t h,
                               std::int32_t srcStep, std::uint8_t* dst, std::int32_t n,
                               std::int32_t rows, std::int32_t dstStep, float fov,
                               float verticalAngle, const float* m, float* a, float* b, float* c,
                               float* d, float* e, float* f, float* g, float* hRow,
                               std::int32_t interpolation);
void RemapCubeViewRows(const std::uint8_t* src, std::int32_t w, std::int32_t h,
                       std::int32_t srcStep, std::uint8_t* dst, std::int32_t n, std::int32_t rows,
                       std::int32_t dstStep, float fov, float verticalAngle, const float* m,
                       float* a, float* b, float* c, float* d, float* e, float* f, float* g,
                       float* hRow, std::int32_t interpolation);
void RemapEquirectViewRows(const std::uint8_t* src, std::int32_t w, std::int32_t h,
                           std::int32_t srcStep, std::uint8_t* dst, std::int32_t n,
                           std::int32_t rows, std::int32_t dstStep, float cx, float cy,
                           std::int32_t wp, std::int32_t hp, float focal, float sx, float sy,
                           const float* m, float* a, float* b, float* c, float* d,
                           std::int32_t interpolation);

// The source position the cube mappers take for a view ray (top-down rows), and its face.
struct CubeSample {
    int face;
    float x, y;
};
CubeSample CubeSourcePoint(float u, float v, float wv, std::int32_t w, std::int32_t h);

} // namespace qc::pixel
