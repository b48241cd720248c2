/*
 * Converts colours between RGB and hue, lightness and saturation, once in integers on a 0..240
 * scale and once in doubles on 0..1. Both ways back work alike: lightness and saturation give a
 * low and a high level, and one helper reads each channel off the hue circle, with red and blue
 * shifted a third of a turn to either side of green. The integer versions add half the divisor
 * before dividing, so that they round to nearest.
 */
#include "platform/gfx/ColorHLS.h"

#include <algorithm>

namespace gfx {
namespace {

constexpr int kRGBMax = 255;
constexpr int kUndefinedHue = kHLSMax * 2 / 3;

// Rises from n1 to n2 over hues 0 to 40, stays at n2 up to 120, falls back by 160 and then rests
// at n1. With levels 0 and 240, hue 20 gives (240 * 20 + 20) / 40 = 120. One wrap is enough,
// because callers pass a hue of 0..240 shifted by at most 80.
int HueToChannel(int n1, int n2, int hue) {
    if (hue < 0)
        hue += kHLSMax;
    if (hue > kHLSMax)
        hue -= kHLSMax;
    if (hue < kHLSMax / 6)
        return n1 + ((n2 - n1) * hue + kHLSMax / 12) / (kHLSMax / 6);
    if (hue < kHLSMax / 2)
        return n2;
    if (hue < kHLSMax * 2 / 3)
        return n1 + ((n2 - n1) * (kHLSMax * 2 / 3 - hue) + kHLSMax / 12) / (kHLSMax / 6);
    return n1;
}

int ToByte(int v) {
    return std::clamp((v * kRGBMax + kHLSMax / 2) / kHLSMax, 0, kRGBMax);
}

} // namespace

void ColorRGBToHLS(COLORREF rgb, WORD* hue, WORD* luminance, WORD* saturation) {
    const int r = GetRValue(rgb), g = GetGValue(rgb), b = GetBValue(rgb);
    const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
    const int l = ((cMax + cMin) * kHLSMax + kRGBMax) / (2 * kRGBMax);
    int h = kUndefinedHue, s = 0;
    if (cMax != cMin) {
        const int span = cMax - cMin;
        // Neither divisor can be zero: the channels differ, so their sum lies between 1 and 509.
        if (l <= kHLSMax / 2)
            s = (span * kHLSMax + (cMax + cMin) / 2) / (cMax + cMin);
        else
            s = (span * kHLSMax + (2 * kRGBMax - cMax - cMin) / 2) / (2 * kRGBMax - cMax - cMin);
        // Distance of each channel from the largest, scaled so that the largest gets 0 and the
        // smallest 40.
        const int rd = ((cMax - r) * (kHLSMax / 6) + span / 2) / span;
        const int gd = ((cMax - g) * (kHLSMax / 6) + span / 2) / span;
        const int bd = ((cMax - b) * (kHLSMax / 6) + span / 2) / span;
        if (r == cMax)
            h = bd - gd;
        else if (g == cMax)
            h = kHLSMax / 3 + rd - bd;
        else
            h = 2 * kHLSMax / 3 + gd - rd;
        // Magenta has r and b equal, so the red branch wins with 0 - 40 = -40, which wraps to 200.
        if (h < 0)
            h += kHLSMax;
        if (h > kHLSMax)
            h -= kHLSMax;
    }
    if (hue)
        *hue = WORD(h);
    if (luminance)
        *luminance = WORD(l);
    if (saturation)
        *saturation = WORD(s);
}

COLORREF HLSToRGB(WORD hue, WORD luminance, WORD saturation) {
    const int h = std::min<int>(hue, kHLSMax), l = std::min<int>(luminance, kHLSMax),
              s = std::min<int>(saturation, kHLSMax);
    if (s == 0) {
        const int v = ToByte(l);
        return RGB(v, v, v);
    }
    // m2 is the high level and m1 the low one, placed evenly about the lightness. For l = 60 and s
    // = 240 they are 120 and 0, and hue 0 then gives RGB(128, 0, 0).
    const int m2 = l <= kHLSMax / 2 ? (l * (kHLSMax + s) + kHLSMax / 2) / kHLSMax
                                    : l + s - (l * s + kHLSMax / 2) / kHLSMax;
    const int m1 = 2 * l - m2;
    return RGB(ToByte(HueToChannel(m1, m2, h + kHLSMax / 3)), ToByte(HueToChannel(m1, m2, h)),
               ToByte(HueToChannel(m1, m2, h - kHLSMax / 3)));
}

void RgbToHsl(double r, double g, double b, double& hue, double& saturation, double& lightness) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    lightness = (mx + mn) / 2;
    // Greys must leave here, since the spread d divides both the saturation and the hue below.
    if (mx == mn) {
        hue = 0;
        saturation = 0;
        return;
    }
    const double d = mx - mn;
    saturation = lightness < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double h;
    // Hue is counted in sixths of a turn. Adding 6 when green is below blue keeps it from going
    // negative: magenta gives -1 + 6 = 5, so 5/6.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    hue = h / 6;
}

namespace {
double TurnToChannel(double p, double q, double t) {
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 0.5)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}
} // namespace

void HslToRgb(double hue, double saturation, double lightness, double& r, double& g, double& b) {
    if (saturation < 1e-6) {
        r = g = b = lightness;
        return;
    }
    // For lightness 0.8 and saturation 0.5, q is 0.8 + 0.5 - 0.4 = 0.9 and p is 0.7.
    const double q = lightness < 0.5 ? lightness * (1 + saturation)
                                     : lightness + saturation - lightness * saturation;
    const double p = 2 * lightness - q;
    r = TurnToChannel(p, q, hue + 1.0 / 3);
    g = TurnToChannel(p, q, hue);
    b = TurnToChannel(p, q, hue - 1.0 / 3);
}

} // namespace gfx
