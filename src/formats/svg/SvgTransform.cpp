/*
 * Builds, chains, inverts and applies affine maps held as six floats. Points act as row vectors,
 * so SvgMultiply forms the matrix product t·s, and SvgPremultiply gets s·t from the same routine
 * by swapping the operands.
 */
#include "formats/svg/SvgTransform.h"

#include <cmath>

namespace qc::svg {

SvgTransform SvgTranslation(float tx, float ty) {
    return {1, 0, 0, 1, tx, ty};
}

SvgTransform SvgScaling(float sx, float sy) {
    return {sx, 0, 0, sy, 0, 0};
}

SvgTransform SvgRotation(float radians) {
    const float cs = std::cos(radians), sn = std::sin(radians);
    return {cs, sn, -sn, cs, 0, 0};
}

void SvgMultiply(SvgTransform& t, const SvgTransform& s) {
    // Elements 0, 2 and 4 wait in locals because the lines for 1, 3 and 5 still read their old
    // values. s must be another object than t, as t[1] is overwritten before s[1] is last read.
    const float t0 = t[0] * s[0] + t[1] * s[2];
    const float t2 = t[2] * s[0] + t[3] * s[2];
    const float t4 = t[4] * s[0] + t[5] * s[2] + s[4];
    t[1] = t[0] * s[1] + t[1] * s[3];
    t[3] = t[2] * s[1] + t[3] * s[3];
    t[5] = t[4] * s[1] + t[5] * s[3] + s[5];
    t[0] = t0;
    t[2] = t2;
    t[4] = t4;
}

void SvgPremultiply(SvgTransform& t, const SvgTransform& s) {
    SvgTransform result = s;
    SvgMultiply(result, t);
    t = result;
}

SvgTransform SvgInverse(const SvgTransform& t) {
    // Uniform scaling by 0.0005 has determinant 2.5e-7 and so yields the identity.
    const double det = double(t[0]) * t[3] - double(t[2]) * t[1];
    if (det > -1e-6 && det < 1e-6)
        return kSvgIdentity;
    const double inv = 1.0 / det;
    SvgTransform r;
    r[0] = float(t[3] * inv);
    r[2] = float(-t[2] * inv);
    r[4] = float((double(t[2]) * t[5] - double(t[3]) * t[4]) * inv);
    r[1] = float(-t[1] * inv);
    r[3] = float(t[0] * inv);
    r[5] = float((double(t[1]) * t[4] - double(t[0]) * t[5]) * inv);
    return r;
}

void SvgMapPoint(const SvgTransform& t, float x, float y, float& outX, float& outY) {
    outX = x * t[0] + y * t[2] + t[4];
    outY = x * t[1] + y * t[3] + t[5];
}

void SvgMapVector(const SvgTransform& t, float x, float y, float& outX, float& outY) {
    outX = x * t[0] + y * t[2];
    outY = x * t[1] + y * t[3];
}

float SvgAverageScale(const SvgTransform& t) {
    // Squaring drops the sign of mirrored axes: scales -2 and 4 average to 3.
    const float sx = std::sqrt(t[0] * t[0] + t[2] * t[2]);
    const float sy = std::sqrt(t[1] * t[1] + t[3] * t[3]);
    return (sx + sy) * 0.5f;
}

} // namespace qc::svg
