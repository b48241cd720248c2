#pragma once
// The software stroke rasteriser: draws the batches of a stroke job into a B, G, R, A image with
// Gouraud-shaded triangles, without anti-aliasing of their edges (the tessellation fades the
// stroke's edges with transparent vertices): any pixel a triangle touches gets full cover.
//
// Two compositing rules: destination-atop, or the per-channel maximum when the job's UseMax is
// set. Both keep the image in straight alpha: destination-atop reads the stored colour
// premultiplied and divides its result back by the resulting alpha, as the maximum rule does, so
// red 200 at alpha 128 over a transparent pixel is stored as (199, alpha 128), not (100, 128).

#include <cstdint>

#include "pixel/core/ImageView.h"
#include "pixel/stroke/StrokeJob.h"

namespace qc::pixel::stroke {

// ⟨x⟩ = (x + 255) >> 8
inline uint32_t StrokeMul8(uint32_t x) {
    return (x + 255) >> 8;
}

// One source colour (straight, 0..255) with cover composited onto a B, G, R, A pixel.
void BlendStrokeDstAtop(uint8_t* bgra, uint32_t r, uint32_t g, uint32_t b, uint32_t a,
                        uint32_t cover);
void BlendStrokeMax(uint8_t* bgra, uint32_t r, uint32_t g, uint32_t b, uint32_t a, uint32_t cover);

// A colour 0..1 to 8 bits: × 255 in single precision, truncated towards zero.
uint8_t StrokeColorToByte(float value);

// Draws every batch of the job's output list, from the last to the first, into the target.
void RasterizeStrokeBatches(const StrokeJob& job, const ImageView& target);
// The same for a bare batch list.
void RasterizeStrokeBatches(const StrokeBatchList& batches, bool useMax, const ImageView& target);

} // namespace qc::pixel::stroke
