/*
 * Scales lengths by a given dpi, or by the screen's through Dpi().
 */
#include "platform/window/core/DpiScale.h"

#include <cmath>

#include "platform/window/core/Wnd.h"

namespace wk {

int ScaleRound(int n, int dpi) {
    if (dpi <= 96)
        return n;
    return int(std::lround(double(n) * dpi / 96.0));
}

int ScaleTrunc(int n, int dpi) {
    // Multiplying in long long keeps a large n from overflowing before the division.
    return int((long long)n * dpi / 96);
}

int ScaleX(int n) {
    return ScaleRound(n, Dpi().x);
}
int ScaleY(int n) {
    return ScaleRound(n, Dpi().y);
}
int ScaleXTrunc(int n) {
    return ScaleTrunc(n, Dpi().x);
}
int ScaleYTrunc(int n) {
    return ScaleTrunc(n, Dpi().y);
}

} // namespace wk
