#pragma once
// Affine maps of the SVG reader: six floats a b c d e f, x' = a·x + c·y + e, y' = b·x + d·y + f.
// "t followed by s" applies t first.

#include <array>

namespace qc::svg {

using SvgTransform = std::array<float, 6>;

constexpr SvgTransform kSvgIdentity{1, 0, 0, 1, 0, 0};

SvgTransform SvgTranslation(float tx, float ty);
SvgTransform SvgScaling(float sx, float sy);
SvgTransform SvgRotation(float radians);

// t becomes t followed by s.
void SvgMultiply(SvgTransform& t, const SvgTransform& s);
// t becomes s followed by t.
void SvgPremultiply(SvgTransform& t, const SvgTransform& s);
// The inverse, or the identity when the determinant lies strictly between -1e-6 and 1e-6.
SvgTransform SvgInverse(const SvgTransform& t);
void SvgMapPoint(const SvgTransform& t, float x, float y, float& outX, float& outY);
void SvgMapVector(const SvgTransform& t, float x, float y, float& outX, float& outY);
// (√(a² + c²) + √(b² + d²)) / 2.
float SvgAverageScale(const SvgTransform& t);

} // namespace qc::svg
