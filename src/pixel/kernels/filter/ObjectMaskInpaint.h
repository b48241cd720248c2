#pragma once
// Rebuilding the pixels of a frame that an object marks, from their surroundings: the object's
// image gives a mask (one channel of each pixel), and the frame's colour inside a working area
// around the object is inpainted there (method 1 Navier-Stokes, any other the method of Telea).
// The frame's alpha never changes.

#include <cstdint>

#include "pixel/core/ConstImageView.h"
#include "pixel/core/ImageView.h"

namespace qc::pixel {

// Mask channel of each object pixel: 0 luminance (54 R + 183 G + 19 B) >> 8, 1 red, 2 green,
// 3 blue, 4 alpha; with the alpha flag the colour channels are premultiplied first.
// Both images are given by their lowest-address row (the bottom of the picture) and a positive
// stride. (x, y) is the object's top-left corner in the frame, rounded half away from zero; the
// radius is cut to the widest margin the frame leaves around the object. Nothing is written for
// a channel outside 0..4, a radius that is not positive, a position or radius that is not finite,
// or an object outside the frame; a failed step leaves the frame as it was. The SSE2 form builds
// the mask four pixels and writes back sixteen pixels at a time, with the same result.
struct InpaintSettings {
    double x = 0, y = 0;   // the object's top-left corner in the frame, rows from the bottom
    int32_t channel = 0;   // the mask channel
    int32_t method = 0;    // 1 Navier-Stokes, any other Telea
    uint8_t alphaFlag = 0; // premultiply the colour channels first
    float radius = 0;
};
void InpaintObjectMask(const ImageView& target, const ConstImageView& source,
                       const InpaintSettings& settings);
void InpaintObjectMaskSSE2(const ImageView& target, const ConstImageView& source,
                           const InpaintSettings& settings);

// The working area the kernels derive (frame columns and rows counted from the top of the
// picture), for tests and callers that want to know what may change.
struct InpaintArea {
    int32_t left = 0, top = 0;     // of the area in the frame
    int32_t width = 0, height = 0; // of the area
    int32_t marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    int32_t objectWidth = 0, objectHeight = 0;       // the visible part of the object
    int32_t sourceColumn = 0, sourceRowsSkipped = 0; // first object column, lowest rows cut
    float radius = 0;
};
// False when nothing is to be done.
bool PlanInpaintArea(int32_t targetWidth, int32_t targetHeight, int32_t sourceWidth,
                     int32_t sourceHeight, double x, double y, float radius, InpaintArea& area);

} // namespace qc::pixel
