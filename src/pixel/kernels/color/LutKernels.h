#pragma once
// Colour look-up tables applied to 32-bit B, G, R, A pixels: three 1D curves or a 3D table, each
// with its interpolation. Alpha is copied unchanged; source and target may be the same image.

#include <cstdint>

#include "pixel/core/StripeExecutor.h"

namespace qc {
struct LUT1DContext;
struct LUT3DContext;
} // namespace qc

namespace qc::pixel {

// 0 nearest (also any value other than 1..4), 1 linear, 2 cosine, 3 cubic, 4 Catmull-Rom.
enum LUT1DInterpolation : int32_t {
    kLut1DNearest = 0,
    kLut1DLinear = 1,
    kLut1DCosine = 2,
    kLut1DCubic = 3,
    kLut1DCatmullRom = 4
};
// 0 nearest (also any value other than 1 and 2), 1 trilinear, 2 tetrahedral.
enum LUT3DInterpolation : int32_t { kLut3DNearest = 0, kLut3DTrilinear = 1, kLut3DTetrahedral = 2 };

// Rows are visited with each image's own stride. Without options the whole image runs on the
// calling thread, else in stripes. Nothing is written for an empty size or a missing table or one
// of size below 2. Always 0.
int32_t ApplyLUT1D(uint8_t* target, int32_t targetStride, const uint8_t* source,
                   int32_t sourceStride, int32_t width, int32_t height, const LUT1DContext* curves,
                   int32_t interpolation, const StripeOptions* stripeOptions);
int32_t ApplyLUT3D(uint8_t* target, int32_t targetStride, const uint8_t* source,
                   int32_t sourceStride, int32_t width, int32_t height, const LUT3DContext* table,
                   int32_t interpolation, const StripeOptions* stripeOptions);

// Hands the stripe kernel to the executor (the process-wide one when null) and returns its status.
int32_t RunStripedKernel(CStripeExecutor* executor, const uint8_t* source, int32_t sourceWidth,
                         int32_t sourceHeight, int32_t sourceStride, uint8_t* target,
                         int32_t targetWidth, int32_t targetHeight, int32_t targetStride,
                         StripeKernel stripeKernel, const StripeOptions* stripeOptions);

// The variants, on `rows` rows from the given pointers. Each returns 0.
using LUT1DVariant = int32_t (*)(const LUT1DContext*, uint8_t*, int32_t, const uint8_t*, int32_t,
                                 int32_t, int32_t);
using LUT3DVariant = int32_t (*)(const LUT3DContext*, uint8_t*, int32_t, const uint8_t*, int32_t,
                                 int32_t, int32_t);
int32_t ApplyLUT1DNearest(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows);
int32_t ApplyLUT1DLinear(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                         const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows);
int32_t ApplyLUT1DCosine(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                         const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows);
int32_t ApplyLUT1DCubic(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                        const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows);
int32_t ApplyLUT1DCatmullRom(const LUT1DContext* curves, uint8_t* target, int32_t targetStride,
                             const uint8_t* source, int32_t sourceStride, int32_t width,
                             int32_t rows);
int32_t ApplyLUT3DNearest(const LUT3DContext* table, uint8_t* target, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, int32_t width, int32_t rows);
int32_t ApplyLUT3DTrilinear(const LUT3DContext* table, uint8_t* target, int32_t targetStride,
                            const uint8_t* source, int32_t sourceStride, int32_t width,
                            int32_t rows);
int32_t ApplyLUT3DTetrahedral(const LUT3DContext* table, uint8_t* target, int32_t targetStride,
                              const uint8_t* source, int32_t sourceStride, int32_t width,
                              int32_t rows);

} // namespace qc::pixel
