#pragma once
// The blur kernels behind the canvas image's blur operations: linear, zoom and radial motion blurs.
// Views are row 0 pointers with signed strides (row 0 first); pixels B, G, R, A with straight
// alpha. The source may be the target itself: the kernels then read from a copy of it.

#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

// Smears the source along a line at the angle (degrees) with up to 255 samples per pixel; the
// source sits at the target's right (bottom) when the cosine (sine) is not negative. An opaque
// source takes the plain mean, otherwise colours are alpha-weighted. Ends with the opacity mix
// (16.16; the SSE2 form of it with the flag). Nothing for empty sizes or a sample count below 1.
void LinearMotionBlurKernel(const ImageView& target, const ImageView& source, double angle,
                            int32_t samples, bool opaque, int32_t opacity, bool sse2);
// Smears every pixel towards (positive strength) or away from (negative) the centre, in target
// coordinates; the source lies at the offset. Writes every target pixel; no opacity step.
void ZoomMotionBlurKernel(const ImageView& target, const ImageView& source, double strength,
                          double centreX, double centreY, int32_t offsetX, int32_t offsetY);
// Spins every pixel through the angle (degrees) around the centre. Writes every target pixel (an
// angle of almost 0 copies the source at the offset into a cleared target); no opacity step.
// Leaves the target unwritten when its work buffer cannot be had.
void RadialMotionBlurKernel(const ImageView& target, const ImageView& source, double angle,
                            double centreX, double centreY, int32_t offsetX, int32_t offsetY);

} // namespace qc::pixel
