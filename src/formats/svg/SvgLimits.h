#pragma once
// Bounds on the work and memory one SVG text can ask for. The reader and the rasteriser treat a
// limit that is reached like a failed allocation: the element, point or piece being made is dropped
// and the rest goes on, so a hostile document costs at most these amounts.

#include <cstddef>
#include <cstdint>

namespace qc::svg {

// Largest SVG text parsed.
constexpr std::size_t kMaxSvgTextBytes = std::size_t(64) << 20;
// Path points held by one picture (drawn shapes, clip shapes and `use` copies together).
constexpr std::size_t kMaxSvgPoints = std::size_t(4) << 20;
// Shapes of one picture (drawn and clip shapes together), gradient definitions and clip paths:
// each is small, but a 64 MiB text could otherwise name millions of them.
constexpr std::size_t kMaxSvgShapes = std::size_t(1) << 18;
constexpr std::size_t kMaxSvgGradients = std::size_t(1) << 16;
constexpr std::size_t kMaxSvgClipPaths = std::size_t(1) << 16;
// Stops kept in one gradient definition (the colour table has 256 entries).
constexpr std::size_t kMaxSvgGradientStops = 1024;
// Pieces one dashed stroke is cut into (a tiny dash on a long path).
constexpr std::size_t kMaxSvgDashPieces = std::size_t(1) << 20;
// Divisions of a half circle in round joins and caps (a huge stroke width asks for millions).
constexpr int kMaxSvgRoundDivisions = 1024;
// Points made by flattening curves and strokes in one drawing call.
constexpr std::size_t kMaxSvgFlattenedPoints = std::size_t(32) << 20;
// Largest output side, and the most pixels one drawing has (8192 x 8192, or an 8K frame): a larger
// drawing is refused, since clearing, drawing and encoding 16,384 x 16,384 pixels took 34 s and
// 2.1 GB. A picture shown larger is drawn window by window.
constexpr std::int64_t kMaxSvgRasterSide = 16384;
constexpr std::int64_t kMaxSvgRasterPixels = std::int64_t(1) << 26;
// Pixel operations one drawing may take: clearing the target, the rows each shape's fill sweeps,
// clip masks and the last pass. A drawing that needs more stops there and is refused (the drawing
// of 2^18 clipped shapes over a full target would otherwise run for days).
constexpr std::uint64_t kMaxSvgDrawWork = std::uint64_t(1) << 31;
// Pixels of all embedded pictures of one picture together.
constexpr std::int64_t kMaxSvgEmbeddedPixels = std::int64_t(1) << 26;
// Characters of one text shape.
constexpr std::size_t kMaxSvgTextCharacters = std::size_t(1) << 20;

[[nodiscard]] constexpr bool SvgRasterSizeAllowed(std::int64_t width, std::int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxSvgRasterSide && height <= kMaxSvgRasterSide &&
           width * height <= kMaxSvgRasterPixels;
}

} // namespace qc::svg
