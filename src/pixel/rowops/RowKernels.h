#pragma once
// Row kernels over 32-bit B, G, R, A pixels: fast blend, blend with destination alpha, alpha
// operations, the three-image mask blend, the amount mix and the row copies. Plain forms here, the
// SSE2 and AVX2 twins in RowKernelsSimd.h; strides are signed byte strides and every pointer
// addresses the first pixel of row 0 of its rectangle.

#include <cstdint>

namespace qc::pixel {

// Straight-alpha source over an opaque target; every written pixel gets alpha 255. Each colour
// moves towards the source by w/256 with w = (a*257 + 128) >> 8 (floor towards minus infinity).
void FastBlendRows32(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                     int32_t targetStride, int32_t sourceStride);
// As FastBlendRows32 with w = ((o*a)*257 + 128) >> 16, o in 0..256.
void FastBlendRowsOpacity32(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                            int32_t targetStride, int32_t sourceStride, uint32_t opacity);
// Straight-alpha source over onto a target with alpha, through the reciprocal table (512 entries,
// entry 0 = 65536, entry a = floor(65536 / a)).
void BlendExRows32(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                   int32_t targetStride, int32_t sourceStride, const int32_t* reciprocals);
// As BlendExRows32 with the source alpha scaled to (o*a) >> 8, o in 0..256.
void BlendExRowsOpacity32(uint8_t* target, const uint8_t* source, int32_t width, int32_t rows,
                          int32_t targetStride, int32_t sourceStride, uint32_t opacity,
                          const int32_t* reciprocals);
// Alpha 0 in place (null source or the target itself), or the source's colours with alpha 0.
void ClearAlphaRows32(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                      const uint8_t* source, int32_t sourceStride);
// B, G, R of the source (or the target's own) and the low byte of alpha.
void SetAlphaRows32(uint8_t* target, int32_t width, int32_t rows, int32_t targetStride,
                    const uint8_t* source, int32_t sourceStride, uint32_t alpha);
// The mask-mode blend: the target moves towards the second image by a weight read from the mask
// image. Sub-mode outside 0..4 does nothing.
void MaskBlendRows32(int32_t subMode, int32_t useAlpha, int32_t invert, int32_t opacity,
                     uint8_t* target, const uint8_t* second, const uint8_t* mask, int32_t width,
                     int32_t rows, int32_t targetStride, int32_t secondStride, int32_t maskStride);
// Plain row copy, or with R and B exchanged (16 pixels per vector step on rows of 16 or more that
// don't overlap).
void CopyPixelRows32(uint8_t* destination, int32_t width, int32_t height, int32_t destinationStride,
                     const uint8_t* source, int32_t sourceStride, bool swapRedBlue);
// Destination = source OR 0xFF000000, or alpha 255 in place for a null or identical source.
void CopyPixelRowsOpaque(uint8_t* destination, int32_t width, int32_t height,
                         int32_t destinationStride, const uint8_t* source, int32_t sourceStride);

// The row kernels a caller uses for a CPU feature word: AVX2 (0x2000) forms where they exist, else
// SSE2 (0x8) forms, else the plain ones. Callers choose once per call through this set.
struct RowKernelSet {
    void (*fastBlend)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t);
    void (*fastBlendOpacity)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t,
                             uint32_t);
    void (*blendEx)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, const int32_t*);
    void (*blendExOpacity)(uint8_t*, const uint8_t*, int32_t, int32_t, int32_t, int32_t, uint32_t,
                           const int32_t*);
    void (*makeOpaque)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t);
    void (*clearAlpha)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t);
    void (*setAlpha)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, uint32_t);
    void (*multiplyAlpha)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, uint32_t);
    void (*maskBlend)(int32_t, int32_t, int32_t, int32_t, uint8_t*, const uint8_t*, const uint8_t*,
                      int32_t, int32_t, int32_t, int32_t, int32_t);
    // The opacity passes (OpacityMix.h).
    int32_t (*amountMix)(uint8_t*, int32_t, int32_t, int32_t, const uint8_t*, int32_t, int32_t,
                         int32_t, uint32_t, int32_t, int32_t);
};
const RowKernelSet& SelectRowKernels(uint32_t cpuFeatures);

// Number of pixels CopyPixelRows32 handled with vector steps in its last call on this thread
// (tests).
int32_t LastSwapVectorPixels();

} // namespace qc::pixel
