#pragma once
// Transition kernels the canvas image runs between two images of one size: diffuse, mosaic, push
// and swing. Each takes the target's and the source's views (row 0 and signed strides; the source
// is read with the target's size) and the transition's settings, and ends with the mix back to
// the source by the opacity.

#include <cstdint>

#include "pixel/core/ConstImageView.h"
#include "pixel/core/ImageView.h"

namespace qc::pixel {

// How a transition is drawn: the reverse flag, the progress 0..1 (NaN counts as 0, values outside
// are clamped), the cell sizes, the kernel's type, then the values only some kernels read.
struct TransitionSettings {
    bool reverse = false;
    double progress = 0;
    int32_t cellWidth = 0;
    int32_t cellHeight = 0;
    int32_t type = 0;
    int32_t kind = 0;      // swing: the panel's kind
    double gradient = 0;   // mosaic, push: the soft edge's share
    double overlap = 0;    // push: the opposite edge's blend of the door types
    int32_t opacity = 255; // the mix back to the source, 0..255 (mosaic: 16.16, 0x10000 full)
};

// Every pixel copied or cleared by a random test whose chance of copying rises across each cell
// (types 1, 2 along x, 3, 4 along y). The random pattern is seeded from the tick clock. The scalar
// and the SSE2 variant give different pictures.
void DiffuseTransitionRows32(const ImageView& target, const ConstImageView& source,
                             const TransitionSettings& settings);
void DiffuseTransitionRowsSSE2(const ImageView& target, const ConstImageView& source,
                               const TransitionSettings& settings);

// Every cell split into 8 x 8 sub-cells that fade out in the order of the type's table (3100 ..
// 3118), over a gradient window; opacity 16.16.
void MosaicTransitionRows32(const ImageView& target, const ConstImageView& source,
                            const TransitionSettings& settings);
// The 8 x 8 order table of a mosaic type (3100's for types outside 3101..3118).
const uint8_t (&MosaicOrderTable(uint32_t type))[8][8];

// Bands of the picture (rows, columns or the half-cells of a grid; types 2100..2103 door, 2200,
// 2201 side, 2300, 2301 strips) shifted along themselves by (1 - shown share) of their length; the
// uncovered part is transparent, the edge next to it fades over the gradient and the door types
// blend the opposite edge over the overlap. Cell sizes below 1 count as 1; sizes and types are
// read as unsigned.
void PushTransitionRows32(const ImageView& target, const ConstImageView& source,
                          const TransitionSettings& settings);

// Every cell drawn as a panel turning about an edge (type 0, kinds 1..4), two half-panels (type
// 1, kinds 2 and 4), a corner fold (type 2, kinds 5..8) or two half-blinds (type 3, kinds 1400 and
// 1401), by the shown share; uncovered pixels are transparent. Other pairs draw nothing (a cleared
// target). Cell sizes below 2 count as 2.
void SwingTransitionRows32(const ImageView& target, const ConstImageView& source,
                           const TransitionSettings& settings);

} // namespace qc::pixel
