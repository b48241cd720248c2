#pragma once
// Planar YUV 4:2:0 pictures of the limited range taken from the matrix they were decoded in to the
// one an encoder is tagged with, without a pass through RGB: the colour each pixel stands for stays
// (the same as converting to RGB with the first matrix and back with the second, less the rounding
// to 8-bit RGB between). Luma takes the chroma sample of its 2 x 2 block.

#include <cstdint>

namespace media {

struct PlanarView {
    const std::uint8_t* planes[3] = {};
    int pitches[3] = {};
};
struct PlanarTarget {
    std::uint8_t* planes[3] = {};
    int pitches[3] = {};
};

// Whether two matrices (H.273 code points) share their coefficients: 5 and 6 are both BT.601, 9
// and 10 both BT.2020; an unknown one counts as BT.601, as the scaler reads it.
bool SameMatrixCoefficients(std::int32_t a, std::int32_t b);

// Converts width x height from matrix `from` to matrix `to` (BT.601, BT.709, FCC, SMPTE 240M,
// BT.2020; others as BT.601).
void ConvertPlanarMatrix(const PlanarView& source, const PlanarTarget& target, int width,
                         int height, std::int32_t from, std::int32_t to);

// An opaque BGRA picture (rows top-down at `pitch`) of a planar picture in a matrix, for showing
// it (each pixel with its block's chroma, not an encoder's conversion).
void PlanarToBgra(const PlanarView& source, int width, int height, std::int32_t matrix,
                  std::uint8_t* bgra, int pitch);

} // namespace media
