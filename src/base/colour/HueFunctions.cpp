/*
 * Converts colours between RGB, hue and HSL with pure functions that share no state. Both ways
 * back from HSL derive two levels, p and q, from saturation and lightness, then evaluate one
 * channel curve at the hue and a third of a turn to either side. HslToRgbD and HslDegreesToRgb
 * differ in their grey test, in clamping and in the precision of the thirds, so one cannot replace
 * the other without changing results.
 */
#include "base/colour/HueFunctions.h"

#include <algorithm>
#include <cmath>

namespace qc::colour {

int RgbToHue(std::uint32_t colour) {
    const int r = int(colour & 0xFF), g = int((colour >> 8) & 0xFF), b = int((colour >> 16) & 0xFF);
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double d = (mx - mn) / 255.0;
    // Equal channels have no hue, and the divisions below would be by zero.
    if (d == 0)
        return 0;
    const double rf = r / 255.0, gf = g / 255.0, bf = b / 255.0;
    double h = 0;
    if (mx == r) {
        h = (gf - bf) / d;
        // Reds leaning to blue come out negative. For 0x0100FF, -1/255 becomes about 5.996, which
        // is 359.76 degrees and rounds to 360.
        if (h < 0)
            h += 6;
    } else if (mx == g) {
        h = (bf - rf) / d + 2;
    } else {
        h = (rf - gf) / d + 4;
    }
    return int(std::lround(60 * h));
}

double HueToChannel(double p, double q, double t) {
    // A single turn is enough, since a hue within 0..1 moved by a third stays between -1/3 and
    // 4/3.
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return p + (q - p) * 6 * t;
    if (2 * t < 1)
        return q;
    if (3 * t < 2)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return std::clamp(p, 0.0, 1.0);
}

void HslToRgbD(double h, double s, double l, double& r, double& g, double& b) {
    if (std::abs(s) < 1e-6) {
        r = g = b = l;
        return;
    }
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    r = HueToChannel(p, q, h + 1.0 / 3);
    g = HueToChannel(p, q, h);
    b = HueToChannel(p, q, h - 1.0 / 3);
}

void RgbToHslD(double r, double g, double b, double& h, double& s, double& l) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    if (mx == mn) {
        h = s = 0;
        l = mx;
        return;
    }
    const double d = mx - mn;
    l = (mx + mn) / 2;
    // With channels in 0..1 neither divisor can be 0 here, as equal channels have already
    // returned.
    s = l < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    if (r == mx)
        h = (g - b) / (6 * d);
    else if (g == mx)
        h = (b - r) / (6 * d) + 1.0 / 3;
    else
        h = (r - g) / (6 * d) + 2.0 / 3;
    // Brings a negative hue back into 0..1: magenta gives -1/6, which becomes 5/6.
    h -= std::floor(h);
}

double HueToChannelF(double p, double q, double t) {
    // The float quotient lies about 2e-8 above 2/3; without the f suffixes the falling part would
    // give slightly different channels.
    constexpr double kTwoThirds = double(2.0f / 3.0f);
    if (t < 0)
        t += 1;
    else if (t > 1)
        t -= 1;
    if (6 * t < 1)
        return p + (q - p) * 6 * t;
    if (2 * t < 1)
        return q;
    if (3 * t < 2)
        return p + (q - p) * (kTwoThirds - t) * 6;
    return p;
}

RgbaD HslDegreesToRgb(double hue, double s, double l) {
    RgbaD out;
    if (s == 0) {
        out.r = out.g = out.b = l;
        return out;
    }
    constexpr double kThird = double(1.0f / 3.0f);
    const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
    const double p = 2 * l - q;
    const double h = hue / 360;
    out.r = HueToChannelF(p, q, h + kThird);
    out.g = HueToChannelF(p, q, h);
    out.b = HueToChannelF(p, q, h - kThird);
    return out;
}

} // namespace qc::colour
