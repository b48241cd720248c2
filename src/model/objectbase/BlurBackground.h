#pragma once
// The blurred-background block an image or video object keeps when it fills its rectangle with a
// blurred copy of its own picture ("FillBackground" 5), and how it fills the pixel engine's
// descriptor.

#include <array>
#include <cstdint>

#include "pixel/image/BufferedImage.h"
#include "storage/keyed/FieldTable.h"

struct BlurBackgroundBlock {
    std::int32_t Mode = 0;      // "BlurBGMode"
    std::int32_t Level = 8;     // "BlurBGLevel"
    std::int32_t Opacity = 255; // "BlurBGOpacity"
    double ShiftX = 0;          // "BlurBGShiftX"
    double ShiftY = 0;          // "BlurBGShiftY"
    double Distance = 10;       // "BlurBGDistance"
    double Angle = 0;           // "BlurBGAngle"
    double ZoomShiftX = 0;      // "BlurZoomBGShiftX"
    double ZoomShiftY = 0;      // "BlurZoomBGShiftY"
};

// Fills the descriptor from the block: blur amount = level x scale, colour opacity, shifts, mode,
// distance, angle, zoom shifts / 100, and the colour (a COLORREF, red in the low byte) as ARGB
// with alpha 255, or 255 minus the opacity's low byte when the descriptor asks for a see-through
// fill (its picture keeps transparency).
void FillBlurBackgroundDescriptor(qc::pixel::BlurBackgroundParams& params,
                                  const BlurBackgroundBlock& block, double scale,
                                  std::uint32_t colorRef);

// The block's stored keys ("BlurBGMode" .. "BlurZoomBGShiftY"), each left out at its default.
std::array<qc::keyed::Field, 9> BlurBackgroundFields(BlurBackgroundBlock& block);
