#pragma once
// Planar YUV 4:2:0 (BT.601 limited range) to 32-bit B, G, R, A pixels with 16-bit saturating
// arithmetic.

#include <cstdint>

namespace qc::pixel {

// Converts width x height pixels; chroma rows hold (width + 1) / 2 samples. With flip the first row
// is written at dst + (height - 1) * dstStride and the output goes upwards. Only the given width is
// written, an odd height included.
void ConvertYv12ToBgraMmx(uint8_t* dst, int32_t dstStride, const uint8_t* y, const uint8_t* u,
                          const uint8_t* v, int32_t yStride, int32_t uvStride, int32_t width,
                          int32_t height, int32_t flip);

// Leaves the MMX register state (nothing is left in it by the converter, which uses SSE2
// registers).
void EmptyMmxState();

} // namespace qc::pixel
