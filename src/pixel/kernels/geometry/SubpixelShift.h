#pragma once
// Shifting a picture right and down by a fraction of a pixel (sixteenths) before it is drawn at a
// whole position. The shifted picture is one pixel wider and taller: its first W x H pixels go to
// the target (which may be the source itself), its last column (rows 0 to H-1) to the column
// buffer and its last row (W + 1 pixels) to the row buffer. Pixels B, G, R, A with straight alpha;
// row-0 pointers with signed strides.

#include <cstdint>

namespace qc::pixel::kernels {

using SubpixelShiftFn = void (*)(const uint8_t* source, int32_t sourceStride, int32_t width,
                                 int32_t height, uint8_t* target, int32_t targetStride,
                                 uint8_t* rowBuffer, int32_t rowBufferStride, uint8_t* columnBuffer,
                                 int32_t columnBufferStride, int32_t fx, int32_t fy);

// The same bytes from each: the Alpha kernels read the source's alpha, the Opaque ones take 255.
void SubpixelShiftAlpha(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                        uint8_t* target, int32_t targetStride, uint8_t* rowBuffer,
                        int32_t rowBufferStride, uint8_t* columnBuffer, int32_t columnBufferStride,
                        int32_t fx, int32_t fy);
void SubpixelShiftOpaque(const uint8_t* source, int32_t sourceStride, int32_t width, int32_t height,
                         uint8_t* target, int32_t targetStride, uint8_t* rowBuffer,
                         int32_t rowBufferStride, uint8_t* columnBuffer, int32_t columnBufferStride,
                         int32_t fx, int32_t fy);
void SubpixelShiftAlphaSSE2(const uint8_t* source, int32_t sourceStride, int32_t width,
                            int32_t height, uint8_t* target, int32_t targetStride,
                            uint8_t* rowBuffer, int32_t rowBufferStride, uint8_t* columnBuffer,
                            int32_t columnBufferStride, int32_t fx, int32_t fy);
void SubpixelShiftOpaqueSSE2(const uint8_t* source, int32_t sourceStride, int32_t width,
                             int32_t height, uint8_t* target, int32_t targetStride,
                             uint8_t* rowBuffer, int32_t rowBufferStride, uint8_t* columnBuffer,
                             int32_t columnBufferStride, int32_t fx, int32_t fy);
void SubpixelShiftAlphaSSSE3(const uint8_t* source, int32_t sourceStride, int32_t width,
                             int32_t height, uint8_t* target, int32_t targetStride,
                             uint8_t* rowBuffer, int32_t rowBufferStride, uint8_t* columnBuffer,
                             int32_t columnBufferStride, int32_t fx, int32_t fy);
void SubpixelShiftOpaqueSSSE3(const uint8_t* source, int32_t sourceStride, int32_t width,
                              int32_t height, uint8_t* target, int32_t targetStride,
                              uint8_t* rowBuffer, int32_t rowBufferStride, uint8_t* columnBuffer,
                              int32_t columnBufferStride, int32_t fx, int32_t fy);

// The kernel for the CPU feature word (SSSE3 before SSE2 before plain) and the opaque mark.
SubpixelShiftFn SelectSubpixelShift(uint32_t cpuFeatures, bool opaque);

} // namespace qc::pixel::kernels
