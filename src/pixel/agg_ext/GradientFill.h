#pragma once
// Paints a shape's gradient brush: one of 3 processor levels × 6 gradient types × 3 modes, on the
// calling thread or in horizontal stripes on the image workers, or as a colour pre-fill that writes
// the gradient's colours with alpha 0 into the whole target.

#include <agg_trans_affine.h>

#include <cstdint>

#include "pixel/agg_ext/GradientSpans.h"
#include "pixel/agg_ext/PixelFormat.h"

namespace qc::pixel::agg_ext {

// d1 and d2 in 1/16 pixel from the gradient length (clamped to at least 1/16 pixel) and the
// offset percentage; rounded half away from zero.
void GradientDistances(double length, int32_t offsetPercent, int32_t& d1, int32_t& d2);

// The 54 routines, chosen by level, type and mode; any other type draws as linear X and any other
// mode as pad. Returns after all drawing has finished.
void DrawGradientFill(GradientCpuLevel level, ShapeRasterizer& rasterizer,
                      agg::rendering_buffer& target, ShapeRenderer& renderer,
                      const agg::trans_affine* matrix, GradientColorRamp ramp, int32_t type,
                      int32_t mode, int32_t offsetPercent, bool antiAliasing, bool preFill,
                      double length, PathRasterFiller filler);

} // namespace qc::pixel::agg_ext
