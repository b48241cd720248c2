#pragma once
// The perspective warp (the picture turned in depth about its vertical or horizontal axis) and the
// skew warp (sheared into a parallelogram), with the forward pixel writers they fall back on.
// Target and source are views of row 0 with signed strides and share the target's size.

#include <cstdint>

#include "pixel/core/ImageView.h"
#include "pixel/core/StripeExecutor.h"

namespace qc::pixel::kernels {

// How a depth warp turns the picture.
struct WarpSettings {
    double angle = 0;          // degrees, clamped to magnitude 90; the sign picks the receding side
    int32_t axis = 0;          // "Vertical"
    int32_t interpolation = 0; // 1 nearest, 2 linear, 4–7 cubic; other codes use the row writer
    int32_t smoothEdge = 0;    // flag
    // 1: the source's own margin is written with a transparent frame and read.
    int32_t margin = 0;
};

// The source is read with the target's size (and written in its margin when the settings say
// so); the stripe record may be null. Non-finite angles draw nothing.
void PerspectiveWarp(const ImageView& target, const ImageView& source, const WarpSettings& settings,
                     const StripeOptions* options);
void SkewWarp(const ImageView& target, const ImageView& source, const WarpSettings& settings,
              const StripeOptions* options);

// Every source pixel written whole to its truncated integer position; target pixels not hit keep
// their values.
void PerspectiveRowWriter(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                          const uint8_t* source, int32_t sourceStride, double angle, int32_t axis);
void SkewRowWriter(uint8_t* target, int32_t width, int32_t height, int32_t targetStride,
                   const uint8_t* source, int32_t sourceStride, double angle, int32_t axis);

// Where the warps put the source corners (0, 0), (W-1, 0), (W-1, H-1), (0, H-1), in memory order.
void PerspectiveQuad(int32_t width, int32_t height, double angle, int32_t axis, double quad[4][2]);
void SkewQuad(int32_t width, int32_t height, double angle, int32_t axis, double quad[4][2]);

} // namespace qc::pixel::kernels
