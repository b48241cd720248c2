#pragma once
// Arithmetic shared by every compositor row operator: the 8-bit product, the 65025 quotient and
// the two divide-back forms (per pixel: truncating integer; in blocks: single-precision quotient
// rounded to nearest even). The vector forms in the operators must give these bytes.

#include <cmath>
#include <cstdint>

#include "pixel/blend/BlendTypes.h"

namespace qc::pixel::layer {

using qc::pixel::Mul8;

// A three-byte product brought back to 8 bits; k * 65025 gives k - 1.
constexpr uint32_t Q65025(uint32_t x) {
    return (x + (x >> 7)) >> 16;
}

// Per-pixel divide back: alpha 0 leaves the channel, else 255 when c > a, else floor(255c / a).
constexpr uint32_t DivBackInt(uint32_t c, uint32_t a) {
    if (a == 0)
        return c;
    return c > a ? 255u : (c * 255u) / a;
}

// Block divide back: nearest-even of float(255c) / float(a or 255), capped at 255.
inline uint32_t DivBackRne(uint32_t c, uint32_t a) {
    const float q = float(c * 255u) / float(a ? a : 255u);
    const long r = std::lrint(q);
    return r > 255 ? 255u : uint32_t(r);
}

inline uint8_t Sat8(int32_t v) {
    return uint8_t(v < 0 ? 0 : (v > 255 ? 255 : v));
}

} // namespace qc::pixel::layer
