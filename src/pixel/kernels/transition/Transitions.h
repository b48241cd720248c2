#pragma once
// Transition kernels the canvas image runs between two images of one size: diffuse, mosaic, push
// and swing. Each takes the target's row 0, the size, the target stride, the source's row 0 and
// stride (signed strides in bytes), the reverse flag and the progress 0..1 (NaN counts as 0,
// values outside are clamped), then its own values, and ends with the mix back to the source by
// the opacity.

#include <cstdint>

namespace qc::pixel {

// Every pixel copied or cleared by a random test whose chance of copying rises across each cell
// (types 1, 2 along x, 3, 4 along y). The random pattern is seeded from the tick clock. The scalar
// and the SSE2 variant give different pictures.
void DiffuseTransitionRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                             const uint8_t* source, int32_t sourceStride, int32_t reverse,
                             double progress, int32_t cellWidth, int32_t cellHeight, int32_t type,
                             int32_t opacity);
void DiffuseTransitionRowsSSE2(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                               const uint8_t* source, int32_t sourceStride, int32_t reverse,
                               double progress, int32_t cellWidth, int32_t cellHeight, int32_t type,
                               int32_t opacity);

// Every cell split into 8 x 8 sub-cells that fade out in the order of the type's table (3100 ..
// 3118), over a gradient window; opacity 16.16.
void MosaicTransitionRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                            const uint8_t* source, int32_t sourceStride, int32_t reverse,
                            double progress, int32_t cellWidth, int32_t cellHeight, uint32_t type,
                            double gradient, int32_t opacity16);
// The 8 x 8 order table of a mosaic type (3100's for types outside 3101..3118).
const uint8_t (&MosaicOrderTable(uint32_t type))[8][8];

// Bands of the picture (rows, columns or the half-cells of a grid; types 2100..2103 door, 2200,
// 2201 side, 2300, 2301 strips) shifted along themselves by (1 - shown share) of their length; the
// uncovered part is transparent, the edge next to it fades over the gradient and the door types
// blend the opposite edge over the overlap. Cell sizes below 1 count as 1.
void PushTransitionRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, int32_t reverse,
                          double progress, uint32_t cellWidth, uint32_t cellHeight, uint32_t type,
                          double gradient, double overlap, int32_t opacity);

// Every cell drawn as a panel turning about an edge (type 0, kinds 1..4), two half-panels (type
// 1, kinds 2 and 4), a corner fold (type 2, kinds 5..8) or two half-blinds (type 3, kinds 1400 and
// 1401), by the shown share; uncovered pixels are transparent. Other pairs draw nothing (a cleared
// target). Cell sizes below 2 count as 2.
void SwingTransitionRows32(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                           const uint8_t* source, int32_t sourceStride, int32_t reverse,
                           double progress, int32_t cellWidth, int32_t cellHeight, int32_t type,
                           int32_t kind, int32_t opacity);

// Installs these kernels in the effect kernel set.
void InstallTransitionKernels();

} // namespace qc::pixel
