#pragma once
// SSE2 and AVX2 twins of the row kernels (arguments as their plain forms in RowKernels.h). Rows
// narrower than a block, and the pixels after the last whole block of a row, are done with the
// plain arithmetic. Where a block computes otherwise than the plain form, it says so here.

#include <cstdint>

namespace qc::pixel {

// Fast blend, 4 (SSE2) or 8 (AVX2) pixels a block. In a block the opacity weight is
// t + (t >> 7) with t = (o * a) >> 8, and red comes out one higher than the plain form where the
// blue difference is negative and (S_R - D_R) * w is 255 modulo 256 (the blue borrow reaches red).
void FastBlendRows32Sse2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                         int32_t targetStride, int32_t sourceStride);
void FastBlendRows32Avx2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                         int32_t targetStride, int32_t sourceStride);
void FastBlendRowsOpacity32Sse2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                                int32_t targetStride, int32_t sourceStride, uint32_t opacity);
void FastBlendRowsOpacity32Avx2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                                int32_t targetStride, int32_t sourceStride, uint32_t opacity);

// Blend-ex, 4 (SSE2) or 8 (AVX2) pixels a block, with 16-bit reciprocals (the table's entry held
// to 65535): where the result alpha is 1 a block gives every non-zero colour one lower.
void BlendExRows32Sse2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                       int32_t targetStride, int32_t sourceStride, const int32_t* reciprocals);
void BlendExRowsOpacity32Sse2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                              int32_t targetStride, int32_t sourceStride, uint32_t opacity,
                              const int32_t* reciprocals);
void BlendExRowsOpacity32Avx2(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                              int32_t targetStride, int32_t sourceStride, uint32_t opacity,
                              const int32_t* reciprocals);

// The mask-mode blend, 4 pixels a block; same bytes as MaskBlendRows32.
void MaskBlendRows32Sse2(int32_t subMode, int32_t useAlpha, int32_t invert, int32_t opacity,
                         uint8_t* target, const uint8_t* second, const uint8_t* mask, int32_t width,
                         int32_t rows, int32_t targetStride, int32_t secondStride,
                         int32_t maskStride);

// Alpha 255, 0 or a given byte, 8 pixels a step; same bytes as the plain forms.
void CopyPixelRowsOpaqueSse2(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                             const uint8_t* source, int32_t sourceStride);
void ClearAlphaRows32Sse2(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride);
void SetAlphaRows32Sse2(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                        const uint8_t* source, int32_t sourceStride, uint32_t alpha);

} // namespace qc::pixel
