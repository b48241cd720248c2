#pragma once
// Copies of a picture into a larger one whose band around it repeats the nearest edge pixels with
// alpha 0 (the input of blurs that spread into extended bounds).

#include <cstdint>

namespace qc::pixel {

// Copies the source (row 0, w x h, signed stride) into the target (row 0, W x H, signed stride)
// at (x, y). When the target is wider or higher than the source, the band around the copy repeats
// the nearest edge pixels with alpha 0; a source that does not fit at (x, y) is refused (nothing
// written). Otherwise the common rows and columns are copied plainly. The two forms give the same
// bytes.
void PadImageWithClearBorder32(uint8_t* target, int32_t targetWidth, int32_t targetHeight,
                               int32_t targetStride, const uint8_t* source, int32_t sourceWidth,
                               int32_t sourceHeight, int32_t sourceStride, int32_t x, int32_t y);
void PadImageWithClearBorder32Sse2(uint8_t* target, int32_t targetWidth, int32_t targetHeight,
                                   int32_t targetStride, const uint8_t* source, int32_t sourceWidth,
                                   int32_t sourceHeight, int32_t sourceStride, int32_t x,
                                   int32_t y);

} // namespace qc::pixel
