/*
 * Draws lines, dashes, polygons and strokes into a BGRA buffer supplied by the caller. The drawing
 * functions work out which pixels are covered and how strongly, and BlendPixel alone writes them.
 * Aliased lines and dashes pass full coverage, while fills and strokes go through AGG, whose
 * scanlines Render turns into coverage per pixel. BlendPixel checks no bounds, so its callers must
 * keep coordinates inside the view.
 */
#include "ui/canvas/CanvasRaster.h"

#include <agg_conv_stroke.h>
#include <agg_path_storage.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qc::ui::canvas {

namespace {

// Channel arithmetic on 0..1 values, written back rounded.
std::uint8_t ToByte(double v) {
    return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0));
}

} // namespace

// Destination bytes count as already multiplied by their alpha; c does not and is multiplied here.
// Opaque white under Difference on opaque white gives 1 + 1 - 2 = 0, and a second pass gives 1
// again, so each pixel of a line must be blended only once.
void BlendPixel(std::uint8_t* p, Rgba c, unsigned cover, Blend rule) {
    if (cover == 0)
        return;
    const double sa = c.a / 255.0 * std::min(cover, 255u) / 255.0;
    const double da = p[3] / 255.0;
    // Premultiplied source channels in BGR order.
    const double s[3] = {c.b / 255.0 * sa, c.g / 255.0 * sa, c.r / 255.0 * sa};
    double out[3];
    for (int k = 0; k < 3; ++k) {
        const double d = p[k] / 255.0;
        switch (rule) {
        case Blend::Normal:
            out[k] = s[k] + d * (1 - sa);
            break;
        case Blend::Difference:
            out[k] = s[k] + d - 2 * std::min(s[k] * da, d * sa);
            break;
        case Blend::Invert:
            // Only the alpha of c matters here: at full alpha an opaque channel of 0.2 becomes
            // 0.8.
            out[k] = (da - d) * sa + d * (1 - sa);
            break;
        case Blend::InvertRgb:
            out[k] = s[k] * (da - d) + d * (1 - sa);
            break;
        }
    }
    for (int k = 0; k < 3; ++k)
        p[k] = ToByte(out[k]);
    p[3] = ToByte(sa + da - sa * da);
}

void DrawAliasedLine(const PixelView& v, int x1, int y1, int x2, int y2, Rgba c, Blend rule) {
    if (!v.row0 || v.width <= 0 || v.height <= 0)
        return;
    // Lines far outside the view are common (a grid over a large paper): vertical and horizontal
    // ones are clipped first, others walked with Bresenham in 64 bits.
    if (x1 == x2) {
        if (x1 < 0 || x1 >= v.width)
            return;
        // For a segment wholly outside the view a exceeds b and nothing is drawn. A line whose
        // ends coincide also lands here and draws one pixel.
        const int a = std::max(std::min(y1, y2), 0), b = std::min(std::max(y1, y2), v.height - 1);
        for (int y = a; y <= b; ++y)
            BlendPixel(v.At(x1, y), c, 255, rule);
        return;
    }
    if (y1 == y2) {
        if (y1 < 0 || y1 >= v.height)
            return;
        const int a = std::max(std::min(x1, x2), 0), b = std::min(std::max(x1, x2), v.width - 1);
        for (int x = a; x <= b; ++x)
            BlendPixel(v.At(x, y1), c, 255, rule);
        return;
    }
    std::int64_t x = x1, y = y1;
    const std::int64_t dx = std::abs(std::int64_t(x2) - x1), dy = -std::abs(std::int64_t(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    std::int64_t err = dx + dy;
    // dy is kept negative, and both tests must use the same e2, taken before err changes. From
    // (0,0) to (3,1) err starts at 2 and the four steps draw (0,0), (1,0), (2,1) and (3,1).
    for (std::int64_t steps = std::max(dx, -dy) + 1; steps > 0; --steps) {
        if (x >= 0 && y >= 0 && x < v.width && y < v.height)
            BlendPixel(v.At(int(x), int(y)), c, 255, rule);
        const std::int64_t e2 = 2 * err;
        if (e2 >= dy)
            err += dy, x += sx;
        if (e2 <= dx)
            err += dx, y += sy;
    }
}

void DrawDottedColumn(const PixelView& v, int x, int y1, int y2, double period, Rgba c,
                      Blend rule) {
    if (!v.row0 || x < 0 || x >= v.width || !(period >= 1))
        return;
    if (y2 < y1)
        std::swap(y1, y2);
    // Dash k covers [y1 + k period, y1 + k period + 1): the pixel it mostly covers is drawn.
    const double first = std::max(0.0, std::ceil((0 - y1 - 0.5) / period));
    // Starting at first skips the dashes above the view: y1 = -10 with period 4 gives ceil(2.375)
    // = 3, so the first dash is at y = 2.
    for (double k = first;; ++k) {
        // The tiny subtraction sends an exact half to the upper pixel: 2.5 gives 2, not 3. It can
        // also turn -0.5 into -1, hence the y >= 0 test below.
        const long y = std::lround(std::floor(y1 + k * period + 0.5 - 1e-9));
        if (y > y2 || y >= v.height)
            break;
        if (y >= 0)
            BlendPixel(v.At(x, int(y)), c, 255, rule);
    }
}

namespace {

// Renders the rasteriser's cells through BlendPixel.
template <class Rasterizer> void Render(const PixelView& v, Rasterizer& ras, Rgba c, Blend rule) {
    if (!v.row0 || v.width <= 0 || v.height <= 0)
        return;
    agg::scanline_u8 sl;
    if (!ras.rewind_scanlines())
        return;
    sl.reset(ras.min_x(), ras.max_x());
    while (ras.sweep_scanline(sl)) {
        const int y = sl.y();
        if (y < 0 || y >= v.height)
            continue;
        auto span = sl.begin();
        for (unsigned n = sl.num_spans(); n > 0; --n, ++span) {
            for (int i = 0; i < span->len; ++i) {
                const int x = span->x + i;
                // The clip box ends at width, one past the last column, so x is still tested
                // before memory is touched.
                if (x >= 0 && x < v.width)
                    BlendPixel(v.At(x, y), c, span->covers[i], rule);
            }
        }
    }
}

agg::path_storage MakePath(const std::vector<CPointD>& points, bool closed) {
    agg::path_storage path;
    for (size_t i = 0; i < points.size(); ++i) {
        if (i == 0)
            path.move_to(points[i].x, points[i].y);
        else
            path.line_to(points[i].x, points[i].y);
    }
    if (closed && !points.empty())
        path.close_polygon();
    return path;
}

// One bad coordinate rejects the whole shape. An empty list passes, so callers check the size
// themselves.
bool AllFinite(const std::vector<CPointD>& points) {
    return std::all_of(points.begin(), points.end(), [](const CPointD& p) {
        return std::isfinite(p.x) && std::isfinite(p.y) && std::fabs(p.x) < 1e7 &&
               std::fabs(p.y) < 1e7;
    });
}

} // namespace

void FillPolygon(const PixelView& v, const std::vector<CPointD>& points, Rgba c, Blend rule) {
    if (points.size() < 3 || !AllFinite(points))
        return;
    agg::path_storage path = MakePath(points, true);
    agg::rasterizer_scanline_aa<> ras;
    ras.clip_box(0, 0, v.width, v.height); // before the path: setting the box resets
    ras.add_path(path);
    Render(v, ras, c, rule);
}

void StrokePolyline(const PixelView& v, const std::vector<CPointD>& points, bool closed,
                    double width, Rgba c, Blend rule) {
    if (points.size() < 2 || !AllFinite(points) || !(width > 0))
        return;
    agg::path_storage path = MakePath(points, closed);
    // The stroke refers to path rather than copying it, so path must outlive the rasterising.
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(width);
    stroke.line_cap(agg::butt_cap);
    stroke.line_join(agg::miter_join);
    agg::rasterizer_scanline_aa<> ras;
    ras.clip_box(0, 0, v.width, v.height);
    ras.add_path(stroke);
    Render(v, ras, c, rule);
}

std::vector<CPointD> EllipsePoints(double cx, double cy, double rx, double ry) {
    const double r = (std::fabs(rx) + std::fabs(ry)) / 2;
    std::vector<CPointD> points;
    if (!(r > 0) || !std::isfinite(r))
        return points;
    const double step = 2 * std::acos(r / (r + 0.125));
    // A mean radius of 10 gives 20 points. A tiny radius would give 2, which encloses no area,
    // hence the minimum of 3.
    const int n = std::max(3, int(std::lround(2 * std::numbers::pi / step)));
    points.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const double a = 2 * std::numbers::pi * i / n;
        points.push_back({cx + rx * std::cos(a), cy + ry * std::sin(a)});
    }
    return points;
}

} // namespace qc::ui::canvas
