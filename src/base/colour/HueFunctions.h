#pragma once
// Hue and HSL conversions used by the colour pages, the hue wheel and the LUT side.

#include <cstdint>

namespace qc::colour {

// The HSV hue in whole degrees (0..360) of a colour given as red, green and blue bytes, red in the
// lowest byte.
int RgbToHue(std::uint32_t colour);

// One channel of the HSL-to-RGB conversion for t (in turns): t brought into 0..1 by one turn, then
// the three rising, flat and falling parts; the last case gives p clamped to 0..1.
double HueToChannel(double p, double q, double t);
// The same with single-precision 2/3, and p returned unclamped in the last case.
double HueToChannelF(double p, double q, double t);

// HSL with every component 0..1 (hue in turns). Grey when |s| < 1e-6.
void HslToRgbD(double h, double s, double l, double& r, double& g, double& b);
// Achromatic colours have hue and saturation 0 and the lightness of their channels.
void RgbToHslD(double r, double g, double b, double& h, double& s, double& l);

struct RgbaD {
    double r = 0, g = 0, b = 0, a = 1;
};
// Hue in degrees, saturation and lightness 0..1; channels 0..1 and alpha 1.
RgbaD HslDegreesToRgb(double hue, double s, double l);

} // namespace qc::colour
