#pragma once
// The record the shadow effect fills for the drop and long shadow kernels of CEffectsDrawHelper,
// and the blur those kernels run over their 8-bit shadow mask.

#include <cstddef>
#include <cstdint>

namespace qc::pixel {

struct ShadowKernelParams {
    float angle = 0;        // degrees (long shadow)
    float length = 0;       // the long shadow is drawn only when not 0 (see keepSilhouette)
    int32_t blurRadius = 0; // the drop shadow is drawn only when at least 1 (see drawUnblurred)
    int32_t spread = 0;     // drop shadow alpha boost, 0 or less for none
    int32_t colour = 0;     // 0x00BBGGRR
    // The object's rectangle: pixels counted from the lowest-address row (drop shadow) or 1/4096
    // pixel in the images' row order (long shadow).
    int32_t objectLeft = 0, objectTop = 0, objectRight = 0, objectBottom = 0;
    // Drop shadow: the shadow's rectangle, pixels from the lowest-address row.
    int32_t shadowLeft = 0, shadowTop = 0, shadowRight = 0, shadowBottom = 0;
    // Long shadow: the area covered, pixels (the target's size).
    int32_t areaLeft = 0, areaTop = 0, areaRight = 0, areaBottom = 0;
    int32_t seed = 0;
    int32_t transparency = 0;             // percent of mask pixels cleared at random
    float directionX = 0, directionY = 0; // long shadow step
    // The source canvas image's feature word: bit 0x8 picks the final blend's SSE2 form. (The
    // kernels lie below the canvas image; its caller passes the image's copy of the word.)
    uint32_t sourceCpuFeatures = 0;
    // Drop shadow: below blur radius 1 the shadow is drawn unblurred instead of left out.
    int32_t drawUnblurred = 0;
    // Long shadow: at length 0 the silhouette is drawn in the shadow colour instead of left out.
    int32_t keepSilhouette = 0;
};

// The recursive Gaussian (Young and van Vliet) over an 8-bit mask of width x height bytes (rows
// `stride` bytes apart), rows first, then columns, in single precision; sigma = radius / 2. A pass
// runs only for a radius of at least 1 over lines longer than 2 bytes. Returns false when its line
// buffer cannot be allocated (the mask is then left as it was).
bool BlurShadowMask(uint8_t* mask, int32_t width, int32_t height, int32_t stride, int32_t radius);

// The response of BlurShadowMask's line filter (forwards and backwards, in single precision, no
// rounding) to a unit impulse far from the line's ends: weights[k] for the offsets 0..count-1 on
// either side. A radius below 1 gives the impulse itself.
void ShadowBlurResponse(int32_t radius, float* weights, int32_t count);

// The response of the forwards half of that line filter alone to a unit impulse with a quiet
// history: weights[k] for the k-th sample after the impulse. The backwards half has the same
// response mirrored. Each half extends its line with the value at its starting end (the first
// sample forwards, the forwards result at the last sample backwards), which is what a one-sided
// sum with these weights over a line clamped at its ends gives.
void ShadowBlurForwardResponse(int32_t radius, float* weights, int32_t count);

// Clears mask bytes at random: w = trunc(percent * 2.55); w >= 255 clears all, else byte i is
// cleared when the i-th value of s = NOT(1664525 s + 1013904223) (from the seed) is below w << 24.
void DitherShadowMask(uint8_t* mask, size_t bytes, int32_t percent, int32_t seed);

} // namespace qc::pixel
