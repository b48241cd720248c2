#pragma once
// Hue and HSL conversions used by the colour pages, the hue wheel and the LUT side.

#include <cstdint>

namespace qc::colour {

// The HSV hue in whole degrees (0..360) of a colour given as red, green and blue bytes, red in the
// lowest byte.
int RgbToHue(std::uint32_t colour);

// One channel of the HSL-to-RGB conversion for t (in turns): single-precision 2/3, and p returned
// unclamped in the last case.
double HueToChannelF(double p, double q, double t);

struct RgbaD {
    double r = 0, g = 0, b = 0, a = 1;
};
// Hue in degrees, saturation and lightness 0..1; channels 0..1 and alpha 1.
RgbaD HslDegreesToRgb(double hue, double s, double l);

} // namespace qc::colour
