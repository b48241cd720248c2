/*
 * Recolours blocks by converting RGB to hue, lightness and saturation, changing only the lightness
 * and converting back, with the shared helper holding the result within 0 to 240.
 */
#include "ui/timeline/TrackBlockColors.h"

#include <algorithm>

#include "platform/gfx/ColorHLS.h"

namespace timeline {

namespace {

COLORREF WithLightness(COLORREF c, int lightness) {
    WORD h = 0, l = 0, s = 0;
    gfx::ColorRGBToHLS(c, &h, &l, &s);
    (void)l;
    return gfx::HLSToRGB(h, WORD(std::clamp(lightness, 0, 240)), s);
}

int LightnessOf(COLORREF c) {
    WORD h = 0, l = 0, s = 0;
    gfx::ColorRGBToHLS(c, &h, &l, &s);
    return l;
}

} // namespace

COLORREF LighterColor(COLORREF c) {
    return WithLightness(c, (LightnessOf(c) + 240) / 2);
}

COLORREF DarkerColor(COLORREF c) {
    const COLORREF d = WithLightness(c, LightnessOf(c) * 2 / 3);
    return RGB(GetRValue(d) / 2, GetGValue(d) / 2, GetBValue(d) / 2);
}

COLORREF MarkerOutlineColor(COLORREF c) {
    return WithLightness(c, (LightnessOf(c) + 255) / 2);
}

// A lightness of 200 moved by 50 gives 250, which passes the clamp here and is then cut to 240 in
// WithLightness.
COLORREF AddLightness(COLORREF c, int delta) {
    return WithLightness(c, std::clamp(LightnessOf(c) + delta, 0, 255));
}

} // namespace timeline
