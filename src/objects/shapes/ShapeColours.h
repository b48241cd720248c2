#pragma once

#include <cstdint>

namespace qc::shapes {

// A COLORREF (R in the low byte) as the image's B, G, R pixel with alpha 0.
inline std::uint32_t PixelAtAlphaZero(std::uint32_t colourRef) {
    return ((colourRef & 0xFF) << 16) | (colourRef & 0xFF00) | ((colourRef >> 16) & 0xFF);
}

} // namespace qc::shapes
