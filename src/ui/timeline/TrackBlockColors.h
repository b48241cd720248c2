#pragma once
// The colour rules of timeline blocks, on the hue-lightness-saturation scale of 0 to 240.

#include "platform/window/core/Messages.h"

namespace timeline {

// L' = (L + 240) / 2.
COLORREF LighterColor(COLORREF c);
// L' = L * 2 / 3, then every channel halved.
COLORREF DarkerColor(COLORREF c);
// The object marker's outline: L' = (L + 255) / 2 (held at 240).
COLORREF MarkerOutlineColor(COLORREF c);
// The lightness moved by delta and held within 0..255 before the 240 scale applies.
COLORREF AddLightness(COLORREF c, int delta);

} // namespace timeline
