/*
 * Paints slider backgrounds by turning a pixel's position into hue, saturation or lightness and
 * that into an opaque colour. A negative component is the signal to vary it; two painters do the
 * work, one along the width and one down the height, and the grey, hue and saturation helpers only
 * choose their arguments. No state is kept between calls, and each painter replaces the picture it
 * is given.
 */
#include "ui/colorpages/PaletteManipulation.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/colour/HueFunctions.h"

namespace qc::ui {

namespace {

// Truncates instead of rounding, so 0.5 gives 127 (0x7F). Clamping comes first because converting
// an out-of-range double to a byte is undefined.
std::uint8_t Channel(double c) {
    return std::uint8_t(std::trunc(std::clamp(c * 255, 0.0, 255.0)));
}

// Packs as 0xAARRGGBB with full alpha; pure red is 0xFFFF0000.
std::uint32_t Colour(double h, double s, double l) {
    const colour::RgbaD c = colour::HslDegreesToRgb(h, s, l);
    return 0xFF000000u | std::uint32_t(Channel(c.r)) << 16 | std::uint32_t(Channel(c.g)) << 8 |
           Channel(c.b);
}

} // namespace

void CPaletteManipulation::FillHSLGradient(gfx::Image* picture, wk::Wnd& window, int n, double a,
                                           double b, double c) {
    RECT client{};
    window.GetClientRect(&client);
    FillHSLGradient(picture, client.right - client.left, client.bottom - client.top, n, a, b, c);
}

void CPaletteManipulation::FillHSLGradient(gfx::Image* picture, int width, int height, int n,
                                           double a, double b, double c, bool bottomUp) {
    if (!picture)
        return;
    *picture = gfx::Image();
    // On failure the caller is left with the fresh empty image, not the old picture.
    if (!picture->Create(width, height, bottomUp))
        return;
    // Borders never overlap: width 10 with n = 8 gives m = 5 and d = 0, all border. A negative n
    // counts as 0.
    const int m = std::max(0, std::min(width / 2, n));
    const int d = width - 2 * m;
    // Keeps the divisions below defined when no inner pixel is left.
    const int t = d > 0 ? d : 1;
    auto at = [&](int k) {
        // The varying value stops one step short of its full range: width 364 with n = 2 gives d =
        // 360, and the last inner pixel has hue 359.
        const double h = a < 0 ? k * 360.0 / t : a;
        const double s = b < 0 ? k * 1.0 / t : b;
        const double l = c < 0 ? k * 1.0 / t : c;
        return Colour(h, s, l);
    };
    const std::uint32_t start = at(0);
    // The far border repeats the last inner colour, so the gradient does not jump back at the end.
    const std::uint32_t last = d >= 1 ? at(d - 1) : start;
    for (int x = 0; x < width; ++x) {
        const std::uint32_t px = x < m ? start : x < m + d ? at(x - m) : last;
        picture->SetPixel(x, 0, px);
    }
    // All rows are equal, so only row 0 is computed and the others are copied.
    for (int y = 1; y < height; ++y)
        std::memcpy(picture->Row(y), picture->Row(0), std::size_t(picture->Stride()));
}

void CPaletteManipulation::FillHSLGradientVertical(gfx::Image* picture, int width, int height,
                                                   int n, double a, double b, double c) {
    if (!picture)
        return;
    *picture = gfx::Image();
    if (!picture->Create(width, height, false))
        return;
    const int m = std::max(0, std::min(height / 2, n));
    const int d = height - 2 * m;
    const int t = d > 0 ? d : 1;
    auto at = [&](int k) {
        // Runs from 1 at the top towards 0 without reaching it: with 100 inner rows, k = 50 gives
        // 0.5 and k = 99 gives 0.01.
        const double f = 1.0 - double(k) / t;
        return Colour(a < 0 ? f * 360.0 : a, b < 0 ? f : b, c < 0 ? f : c);
    };
    const std::uint32_t first = at(0);
    const std::uint32_t last = d >= 1 ? at(d - 1) : first;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t px = y < m ? first : y < m + d ? at(y - m) : last;
        for (int x = 0; x < width; ++x)
            picture->SetPixel(x, y, px);
    }
}

// Saturation 0 makes the hue irrelevant, and the -1 lets lightness vary.
void CPaletteManipulation::FillGrayRamp(gfx::Image* picture, int width, int height, int n,
                                        bool vertical) {
    if (vertical)
        FillHSLGradientVertical(picture, width, height, n, 0, 0, -1);
    else
        FillHSLGradient(picture, width, height, n, 0, 0, -1);
}

void CPaletteManipulation::FillHueSaturationGradient(gfx::Image* picture, int width, int height,
                                                     int n, double hue, double saturation,
                                                     bool vertical) {
    // A turn becomes degrees, 1/3 giving 120, while a negative input stays negative and so still
    // means "vary".
    const double a = hue < 0 ? -1 : hue * 360.0, b = saturation < 0 ? -1 : saturation;
    if (vertical)
        FillHSLGradientVertical(picture, width, height, n, a, b, 0.5);
    else
        FillHSLGradient(picture, width, height, n, a, b, 0.5);
}

double CPaletteManipulation::MiddleHueOfRange(int low, int high) {
    if (low <= high)
        return (low + high) / 7200.0;
    // Adding a full turn places the upper end after the lower one. 2400..0 gives 6000 / 7200 =
    // 5/6; 3000..600 gives exactly 1, which the floor brings back to 0.
    const double x = (low + high + 3600) / 7200.0;
    return x - std::floor(x);
}

void CPaletteManipulation::FillSaturationForHueRange(gfx::Image* picture, int width, int height,
                                                     int n, int low, int high, bool vertical) {
    // For limits within 0..3600 the middle hue is never negative, so it stays fixed and only
    // saturation varies.
    FillHueSaturationGradient(picture, width, height, n, MiddleHueOfRange(low, high), -1, vertical);
}

} // namespace qc::ui
