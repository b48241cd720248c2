#pragma once
// Geometric transforms of four-channel 8-bit images: affine and perspective warps and remapping
// with float maps, all by inverse mapping with exact (unquantised) coordinates, and the transforms
// that set the warps up.
//
// Interpolation codes: 1 nearest, 2 linear, 4 and 6 cubic with B = 0, C = 1/2, 5 and 7 cubic with
// B = 1/2, C = 3/10 (the float 0.3 widened); kSmoothEdge may be added. Results are rounded halves
// up and saturated. Pixel centres lie at whole coordinates.

#include <cstdint>

#include "platform/ipp/IppCore.h"

namespace qc::ipp {

constexpr int32_t kInterNearest = 1;
constexpr int32_t kInterLinear = 2;
constexpr int32_t kSmoothEdge = int32_t(0x80000000u);

// What a target pixel whose source point lies outside the source gets.
enum class WarpBorder {
    kReplicate,   // the nearest source pixel (every target pixel written)
    kConstant,    // the border value
    kTransparent, // nothing: the target pixel is not written
    kInMemory,    // a one-pixel frame around the region is real and read; points beyond it are
                  // not written
};

enum class WarpDirection { kForward, kBackward };

// Rotation about (cx, cy) by `angle` degrees: the shift that goes with the turn, exact at multiples
// of 90 degrees: tx = cx - cx cos a - cy sin a, ty = cy - cy cos a + cx sin a.
Status GetRotateShift(double cx, double cy, double angle, double* xShift, double* yShift);
// cos and sin of `angle` degrees, exact at multiples of 90 degrees.
void GetRotateCosSin(double angle, double* c, double* s);
// The affine transform taking the corners (x, y), (x + w - 1, y), (x + w - 1, y + h - 1) of the
// rectangle to quad[0], quad[1], quad[2]; the perspective transform taking all four corners
// (the fourth (x, y + h - 1)) to quad[0..3].
Status GetAffineTransform(Rect srcRect, const double quad[4][2], double coeffs[2][3]);
Status GetPerspectiveTransform(Rect srcRect, const double quad[4][2], double coeffs[3][3]);

// A warp made once and used read-only by any number of bands.
struct WarpSpec;
Status WarpGetSize(Size srcSize, Size dstSize, int32_t* specBytes, int32_t* initBytes);
// Coefficients map source points to target points (forward) or target points to source points
// (backward): affine 2 x 3, perspective 3 x 3.
Status WarpAffineInit(Size srcSize, Size dstSize, const double coeffs[2][3],
                      WarpDirection direction, int32_t interpolation, WarpBorder border,
                      const uint8_t borderValue[4], WarpSpec* spec);
Status WarpPerspectiveInit(Size srcSize, Size dstSize, const double coeffs[3][3],
                           WarpDirection direction, int32_t interpolation, WarpBorder border,
                           const uint8_t borderValue[4], WarpSpec* spec);
Status WarpGetBufferSize(const WarpSpec* spec, Size dstBandSize, int32_t* bytes);
// Warps target rows offset.y .. offset.y + band.height - 1 (columns offset.x on) into dst, which
// points to the first of them.
Status Warp_C4(const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep, Point offset,
               Size band, const WarpSpec* spec, uint8_t* buffer);

// Target pixel (x, y) takes the source at (xMap[x], yMap[x]) of its row; pixels whose point lies
// outside srcRect are not written.
Status RemapGetBufferSize(Size dstSize, int32_t* bytes);
Status Remap_C4(const uint8_t* src, Size srcSize, int32_t srcStep, Rect srcRect, const float* xMap,
                int32_t xMapStep, const float* yMap, int32_t yMapStep, uint8_t* dst,
                int32_t dstStep, Size dstSize, int32_t interpolation, uint8_t* buffer);

namespace detail {
// Test hook: false keeps the warps and the remap on their plain paths (the vector paths give the
// same bytes); true (the default) lets them use AVX2 where the processor has it.
void SetWarpVectorPaths(bool enabled);
} // namespace detail

} // namespace qc::ipp
