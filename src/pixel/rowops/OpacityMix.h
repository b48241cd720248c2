#pragma once
// The opacity passes that weaken a result written into a target: inside the rectangle the source
// covers, the result is mixed with the source; outside it, the result's alpha is scaled down.

#include <cstdint>

namespace qc::pixel {

// Mixes the target (row 0, W x H, signed stride) with the source (w x h) placed at (x, y), by the
// 16.16 opacity f (0..65536; the result's weight k8 = floor(f * 255 / 65536 + 0.5), the source's
// 255 - k8): each of the four bytes becomes the nearest integer to (S(255 - k8) + T k8) / 255.
// A source that covers the target mixes the whole target, rows paired upward from each image's
// lowest row; otherwise the rectangle is mixed (cut to the target) and the alpha of the target
// around it is scaled by f. Returns 0 when f is 65536 (nothing done), else the mix's status. The
// two forms differ only in the alpha pass they use.
int32_t MixWithSourceByOpacity32(uint8_t* target, int32_t targetWidth, int32_t targetHeight,
                                 int32_t targetStride, const uint8_t* source, int32_t sourceWidth,
                                 int32_t sourceHeight, int32_t sourceStride, uint32_t opacity,
                                 int32_t x, int32_t y);
int32_t MixWithSourceByOpacity32Sse2(uint8_t* target, int32_t targetWidth, int32_t targetHeight,
                                     int32_t targetStride, const uint8_t* source,
                                     int32_t sourceWidth, int32_t sourceHeight,
                                     int32_t sourceStride, uint32_t opacity, int32_t x, int32_t y);

// alpha = (f * alpha) >> 16 (f 16.16, 0..65536), colours kept; with a source (not null and not the
// target) the colours and alpha come from it.
void ScaleAlphaRows32(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                      const uint8_t* source, int32_t sourceStride, uint32_t opacity);
void ScaleAlphaRows32Sse2(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, uint32_t opacity);

} // namespace qc::pixel
