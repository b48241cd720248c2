/*
 * Shifts a colour towards white or black by a share of 255, or mixes two colours by a fraction,
 * handling each channel on its own.
 */
#include "ui/controls/ColorShades.h"

#include <algorithm>
#include <cmath>

#include "platform/win/MulDiv.h"

namespace qc::ui {

namespace {

// Amounts beyond the full step act as the full step.
int ClampAmount(int amount) {
    return std::clamp(amount, 0, 255);
}

BYTE Channel(double v) {
    return BYTE(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

// An amount of 255 gives white; a channel of 100 at amount 51 becomes 100 + 31 = 131.
COLORREF Lighten(int amount, COLORREF color) {
    const int a = ClampAmount(amount);
    auto up = [a](BYTE v) { return BYTE(v + win::MulDiv(255 - v, a, 255)); };
    return RGB(up(GetRValue(color)), up(GetGValue(color)), up(GetBValue(color)));
}

COLORREF Darken(int amount, COLORREF color) {
    const int a = ClampAmount(amount);
    auto down = [a](BYTE v) { return BYTE(win::MulDiv(v, 255 - a, 255)); };
    return RGB(down(GetRValue(color)), down(GetGValue(color)), down(GetBValue(color)));
}

// A weight that is not finite counts as 1 and returns a unchanged.
COLORREF Blend(COLORREF a, COLORREF b, double amountOfA) {
    const double f = std::isfinite(amountOfA) ? std::clamp(amountOfA, 0.0, 1.0) : 1.0;
    auto mix = [f](BYTE x, BYTE y) { return Channel(x * f + y * (1.0 - f)); };
    return RGB(mix(GetRValue(a), GetRValue(b)), mix(GetGValue(a), GetGValue(b)),
               mix(GetBValue(a), GetBValue(b)));
}

} // namespace qc::ui
