#pragma once
// The gradient pen: the gradient table laid along the path as an image pattern that AGG's outline
// image renderer draws, one column per pixel of path length.

#include <vector>

#include "objects/shapes/FreeShapeObject.h"
#include "pixel/agg_ext/GradientStops.h"

namespace qc::polyline {

// The colour of the table at a position 0 … 1 (channels clamped to 0 … 255); the first entry
// before its position, the last after it.
agg::rgba8 GradientColourAt(const std::vector<qc::pixel::agg_ext::MergedGradientStop>& table,
                            double position);

// Strokes the path (pixels) with the table stretched over length pixels of path, width wide.
void DrawGradientStroke(ShapePath& path, double width, double length,
                        const std::vector<qc::pixel::agg_ext::MergedGradientStop>& table,
                        ShapeRenderTarget& target);

} // namespace qc::polyline
