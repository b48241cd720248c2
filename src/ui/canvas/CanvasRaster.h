// Raster primitives of the canvas window's image: one-pixel aliased lines, dashed columns and
// anti-aliased fills and strokes, each blended by one of four rules: normal alpha blending;
// difference (source + destination - 2 min(source x destination alpha, destination x source
// alpha)); invert ((destination alpha - destination) x source alpha + destination x (1 - source
// alpha)); and invert-rgb (source x (destination alpha - destination) + destination x (1 - source
// alpha)). Pixels are BGRA bytes; coordinates are pixels of the view.
#pragma once

#include <cstdint>
#include <vector>

#include "model/entities/DiagramEntity.h"

namespace qc::ui::canvas {

enum class Blend { Normal, Difference, Invert, InvertRgb };

// Red, green, blue and alpha, 0..255.
struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    // A colour field of the canvas window: red in the low byte, alpha in the high byte.
    static Rgba FromColorRef(std::uint32_t c) {
        return {std::uint8_t(c), std::uint8_t(c >> 8), std::uint8_t(c >> 16),
                std::uint8_t(c >> 24)};
    }
    friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct PixelView {
    std::uint8_t* row0 = nullptr; // the top row
    int width = 0, height = 0;
    std::int64_t stride = 0; // bytes from a row to the next, may be negative
    std::uint8_t* At(int x, int y) const { return row0 + y * stride + std::int64_t(x) * 4; }
};

// One pixel blended with coverage 0..255.
void BlendPixel(std::uint8_t* bgra, Rgba c, unsigned cover, Blend rule);

// A one-pixel line with both end points, clipped to the view.
void DrawAliasedLine(const PixelView& v, int x1, int y1, int x2, int y2, Rgba c, Blend rule);

// A vertical line from y1 to y2 cut into one-pixel dashes every `period` pixels (dash 1, gap
// period - 1), the first dash at y1.
void DrawDottedColumn(const PixelView& v, int x, int y1, int y2, double period, Rgba c, Blend rule);

// Anti-aliased filled polygon and stroked polyline (butt caps, miter joins).
void FillPolygon(const PixelView& v, const std::vector<CPointD>& points, Rgba c, Blend rule);
void StrokePolyline(const PixelView& v, const std::vector<CPointD>& points, bool closed,
                    double width, Rgba c, Blend rule);

// The polygon approximating an ellipse: n = round(2 pi / (2 acos(r / (r + 0.125)))) points, r the
// mean radius, point i at angle 2 pi i / n from the positive x axis, y downward.
std::vector<CPointD> EllipsePoints(double cx, double cy, double rx, double ry);

} // namespace qc::ui::canvas
