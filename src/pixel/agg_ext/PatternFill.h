#pragma once
// Paints a shape's image-pattern brush: the pattern is tiled over the target, repeated (mode 1) or
// mirrored (any other mode) along each axis and shifted by the pattern offsets, either blended
// through the shape's outline or copied with alpha 0 into the whole target as a colour pre-fill.

#include <agg_pixfmt_rgba.h>

#include <cstdint>

#include "pixel/agg_ext/PixelFormat.h"

namespace qc::pixel::agg_ext {

enum PatternRepeatMode : int32_t {
    kPatternMirror = 0,
    kPatternRepeat = 1,
};

using PatternSource = agg::pixfmt_bgra32_plain;

void DrawPatternFill(ShapeRasterizer& rasterizer, ShapeRenderer& renderer, PatternSource& pattern,
                     int32_t modeX, int32_t modeY, int32_t offsetX, int32_t offsetY,
                     bool antiAliasing);

// The rasteriser holds a closed rectangle over the whole target; every pixel it covers gets the
// pattern's B, G, R and alpha 0.
void CopyPatternFill(CoverRasterizer& rasterizer, agg::rendering_buffer& target,
                     PatternSource& pattern, int32_t modeX, int32_t modeY, int32_t offsetX,
                     int32_t offsetY, bool antiAliasing);

} // namespace qc::pixel::agg_ext
