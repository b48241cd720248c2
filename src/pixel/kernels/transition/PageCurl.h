#pragma once
// The page curl: the picture turned away like a page from one corner along a straight fold at an
// angle, the uncovered part transparent with a soft shadow, the mirrored back of the turned part
// lying over the page with its outer edge bent by a spline, a bright zone and inner shadows on it
// and a shadow cast beyond it; optionally softened by a box filter.

#include <cstdint>

#include "pixel/core/ImageView.h"

namespace qc::pixel {

// Widths in pixels, intensities 0..255; the "at least 1" fields keep the intensity steps finite.
struct PageCurlSettings {
    int32_t curlOffset;            // per mille
    int32_t emptyShadowWidthMin1;  // max(1, emptyShadowWidth)
    int32_t emptyShadowWidth;      // sL
    int32_t curlDeformation;       // per mille
    int32_t brightWidthMin1;       // max(1, brightWidth)
    int32_t brightWidth;           // bz
    int32_t emptyShadowIntensity;  // IL
    int32_t innerLeftWidthMin1;    // max(1, innerLeftWidth)
    int32_t innerLeftWidth;        // il
    int32_t brightIntensity;       // IB
    int32_t innerRightWidthMin1;   // max(1, innerRightWidth)
    int32_t innerRightWidth;       // ir
    int32_t innerShadowIntensity;  // II
    int32_t turnedShadowWidthMin1; // max(1, turnedShadowWidth)
    int32_t turnedShadowWidth;     // sR
    int32_t turnedShadowIntensity; // IT
    int32_t antialiasing;          // 0 none, else the box filter's mask width (1 or 3)
};
static_assert(sizeof(PageCurlSettings) == 17 * 4);

// Renders the source of the kernel record into its target (the same size): reverse set turns
// 1 - progress of the page, else progress; angle in degrees; corner types 5 (row 0 at the highest
// address, left), 6 (lowest, left), 7 (lowest, right), 8 (highest, right). Other types clear the
// target. `options` is not read: the renderer runs on the calling thread.
void PageCurlTransition32(const int32_t* options, const EffectKernelParams& params, int32_t reverse,
                          double progress, const PageCurlSettings* settings, float angle,
                          int32_t type);

// The spline's points (v, u) of the curl edge for a turn, in the renderer's corner coordinates:
// what the renderer draws the edge through (for tests and tools).
void PageCurlEdgePoints(int32_t width, int32_t height, double turn, float angle,
                        const PageCurlSettings& settings, double points[3][2]);

} // namespace qc::pixel
