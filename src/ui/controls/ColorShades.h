#pragma once
// The colour shades the drawn controls use: a colour moved toward white or black by an amount out
// of 255, and the mix of two colours.

#include "platform/win/WinTypes.h"

namespace qc::ui {

// The grey a disabled control's colours are mixed with.
constexpr COLORREF kDisabledGrey = RGB(168, 168, 168);

// Each channel v becomes v + (255 - v) * amount / 255, rounded to the nearest.
COLORREF Lighten(int amount, COLORREF color);
// Each channel v becomes v * (255 - amount) / 255, rounded to the nearest.
COLORREF Darken(int amount, COLORREF color);
// amountOfA of a and the rest of b, per channel, rounded to the nearest.
COLORREF Blend(COLORREF a, COLORREF b, double amountOfA);

} // namespace qc::ui
