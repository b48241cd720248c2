#pragma once
// Interpolation weights shared by the resampler and the warps: the two-parameter (B, C) cubic and
// the three-lobe Lanczos window, by the distance x of a tap from the sample point.

#include <cmath>

namespace qc::ipp {

inline double CubicWeight(double x, double B, double C) {
    x = std::fabs(x);
    if (x < 1)
        return ((12 - 9 * B - 6 * C) * x * x * x + (-18 + 12 * B + 6 * C) * x * x + (6 - 2 * B)) /
               6;
    if (x < 2)
        return ((-B - 6 * C) * x * x * x + (6 * B + 30 * C) * x * x + (-12 * B - 48 * C) * x +
                (8 * B + 24 * C)) /
               6;
    return 0;
}

inline double Sinc(double x) {
    if (x == 0)
        return 1;
    x *= M_PI;
    return std::sin(x) / x;
}

inline double LanczosWeight(double x) {
    return std::fabs(x) < 3 ? Sinc(x) * Sinc(x / 3) : 0;
}

} // namespace qc::ipp
