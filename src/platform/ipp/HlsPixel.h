#pragma once
// One pixel between red, green, blue and hue, lightness, saturation (all bytes; hue in 255ths of
// the circle): the conversion the image layer's colour-space routines apply to whole pictures.
// Header only, so that libraries that may not link the image layer convert single colours alike.

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace qc::ipp::pixel {

// To the nearest byte, NaN and below 0 as 0, 255 and above as 255.
inline std::uint8_t Round8(double v) {
    if (!(v > 0))
        return 0;
    if (v >= 255)
        return 255;
    // Halves away from zero as lround: the fraction above the truncated value is exact.
    const int whole = static_cast<int>(v);
    return static_cast<std::uint8_t>(whole + (v - whole >= 0.5 ? 1 : 0));
}

// Hue in degrees (0..360) of a colour whose channels differ.
inline double HueDegrees(int r, int g, int b, int mx, int mn) {
    const double d = mx - mn;
    double h;
    if (mx == r)
        h = 60.0 * (g - b) / d;
    else if (mx == g)
        h = 120.0 + 60.0 * (b - r) / d;
    else
        h = 240.0 + 60.0 * (r - g) / d;
    return h < 0 ? h + 360.0 : h;
}

inline void ToHLS(int r, int g, int b, std::uint8_t& h, std::uint8_t& l, std::uint8_t& s) {
    const int mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double lightness = (mx + mn) / 2.0;
    l = Round8(lightness);
    if (mx == mn) {
        h = s = 0;
        return;
    }
    s = Round8(lightness <= 127.5 ? 255.0 * (mx - mn) / (mx + mn)
                                  : 255.0 * (mx - mn) / (510 - mx - mn));
    h = Round8(HueDegrees(r, g, b, mx, mn) * 255.0 / 360.0);
}

// One channel of the HLS and HSV inverses: hue in sixths of the circle.
inline double HueChannel(double m1, double m2, double hue) {
    if (hue < 0)
        hue += 360;
    if (hue >= 360)
        hue -= 360;
    if (hue < 60)
        return m1 + (m2 - m1) * hue / 60;
    if (hue < 180)
        return m2;
    if (hue < 240)
        return m1 + (m2 - m1) * (240 - hue) / 60;
    return m1;
}

inline void FromHLS(int h, int l, int s, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
    const double L = l / 255.0, S = s / 255.0, H = h * 360.0 / 255.0;
    if (s == 0) {
        r = g = b = static_cast<std::uint8_t>(l);
        return;
    }
    const double m2 = L <= 0.5 ? L * (1 + S) : L + S - L * S;
    const double m1 = 2 * L - m2;
    r = Round8(255 * HueChannel(m1, m2, H + 120));
    g = Round8(255 * HueChannel(m1, m2, H));
    b = Round8(255 * HueChannel(m1, m2, H - 120));
}

} // namespace qc::ipp::pixel
