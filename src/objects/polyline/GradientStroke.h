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

// The image pen: a 32-bit BGRA pattern (straight alpha, rows in image order `stride` bytes apart)
// repeated along the path through AGG's outline image renderer. With patternHeight > 0 the
// pattern is resampled to that many rows; scaleX stretches it along the path and start (pattern
// pixels) is where the first vertex takes it from. A width that is a power of two wraps by a mask.
void DrawImagePatternStroke(ShapePath& path, const std::uint8_t* bits, int width, int height,
                            int stride, double patternHeight, double scaleX, double start,
                            ShapeRenderTarget& target);

} // namespace qc::polyline
