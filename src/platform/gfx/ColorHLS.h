#pragma once
// Hue, lightness and saturation on the 0..240 scale that the drawn controls use for lighter and
// darker shades of a colour. Hue runs round the circle from red (0) over yellow (40), green (80),
// cyan (120) and blue (160) to magenta (200); greys have saturation 0 and hue 160.

#include "platform/win/WinTypes.h"

namespace gfx {

constexpr int kHLSMax = 240;

void ColorRGBToHLS(COLORREF rgb, WORD* hue, WORD* luminance, WORD* saturation);
// Values above 240 are taken as 240.
COLORREF HLSToRGB(WORD hue, WORD luminance, WORD saturation);

// The HSL model on real numbers: components, saturation and lightness in 0..1, hue in turns
// (0..1 from red over green at 1/3 and blue at 2/3). Greys have hue and saturation 0; a
// saturation below 1e-6 gives the grey of the lightness.
void RgbToHsl(double r, double g, double b, double& hue, double& saturation, double& lightness);
void HslToRgb(double hue, double saturation, double lightness, double& r, double& g, double& b);

} // namespace gfx
