#pragma once
// What the numeric rows share for dragging their values sideways: the amount of one movement, the
// hit test of the value text (one value, or two separated by ";"), the drawing of the value with
// the dragged part highlighted and the cursor of each part.

#include <cmath>
#include <string>
#include <type_traits>

#include "platform/window/core/PropertyGrid.h"

namespace qc::ui {

// Whether Ctrl is held (drags step coarser).
bool DragCtrlDown();

// Half a step per pixel at 96 DPI. Integer rows round half to even; rounded says so for double
// rows too (otherwise amounts below a ten-thousandth are dropped).
template <class TValue> TValue DragAmount(int dx, TValue step, bool rounded = false) {
    const double scale = double(wk::Dpi().x) / 96.0;
    const double amount = dx / (scale > 0 ? scale : 1.0) * 0.5 * double(step);
    if constexpr (std::is_same_v<TValue, double>) {
        if (rounded)
            return std::nearbyint(amount);
        return std::fabs(amount) <= 0.0001 ? 0.0 : amount;
    } else {
        const double r = std::nearbyint(amount);
        if (!(r > -2147483648.0 && r < 2147483647.0))
            return r > 0 ? TValue(2147483647) : TValue(-2147483647 - 1);
        return static_cast<TValue>(r);
    }
}

// The part of the value text under a point: -1 outside the text or while the row's edit is
// focused, 0 for the text, and with twoParts for a text with ";" after its first character 1 up to
// and including the ";" and 2 after it. A hit hides the row's edit.
int HitTestValueText(wk::PGItem* item, wk::PGView* view, POINT pt, bool twoParts);

// Draws the value with the dragged part (0 all, 1 or 2 around ";") in the grid's highlight
// colour; false when the row has no view (the grid draws it).
bool DrawValueWithDragPart(wk::PGDrawContext& ctx, const RECT& rcValue, wk::PGItem* item, int part);

// The cursor of a part (none for -1): the program's drag cursors, the system's sizing cursor when
// they are not there.
wk::HCURSOR DragCursorForPart(int part);

} // namespace qc::ui
