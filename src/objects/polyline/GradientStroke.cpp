#include "objects/polyline/GradientStroke.h"

#include <agg_pattern_filters_rgba.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_renderer_outline_image.h>

#include <algorithm>
#include <cmath>

namespace qc::polyline {

namespace {

// Most pixels of path one pattern holds; longer paths repeat the last column.
constexpr int kMaxPatternLength = 1 << 16;

// One row of colours along the path, the same in every row of the stroke's width.
class GradientColumns {
public:
    GradientColumns(std::vector<agg::rgba8> columns, int height)
        : m_Columns(std::move(columns)), m_Height(height) {}
    unsigned width() const { return unsigned(m_Columns.size()); }
    unsigned height() const { return unsigned(m_Height); }
    agg::rgba8 pixel(int x, int /*y*/) const {
        return m_Columns[std::size_t(std::clamp(x, 0, int(m_Columns.size()) - 1))];
    }

private:
    std::vector<agg::rgba8> m_Columns;
    int m_Height;
};

std::uint8_t Channel(double v) {
    return std::uint8_t(std::clamp(std::nearbyint(std::isfinite(v) ? v : 0.0), 0.0, 255.0));
}

// The pattern image's pixels as the outline pattern reads them.
class PatternPixels {
public:
    using color_type = agg::rgba8;
    PatternPixels(const std::uint8_t* bits, int width, int height, int stride)
        : m_Bits(bits), m_Width(width), m_Height(height), m_Stride(stride) {}
    unsigned width() const { return unsigned(m_Width); }
    unsigned height() const { return unsigned(m_Height); }
    agg::rgba8 pixel(int x, int y) const {
        x = std::clamp(x, 0, m_Width - 1);
        y = std::clamp(y, 0, m_Height - 1);
        const std::uint8_t* p = m_Bits + std::ptrdiff_t(y) * m_Stride + std::ptrdiff_t(x) * 4;
        return agg::rgba8(p[2], p[1], p[0], p[3]);
    }

private:
    const std::uint8_t* m_Bits;
    int m_Width, m_Height, m_Stride;
};

template <class Pattern, class Source>
void StrokeWithPattern(ShapePath& path, const Source& source, double scaleX, double start,
                       ShapeRenderTarget& target) {
    agg::pattern_filter_bilinear_rgba8 filter;
    Pattern pattern(filter);
    pattern.create(source);
    agg::renderer_outline_image<ShapeRenderer, Pattern> renderer(target.renderer, pattern);
    renderer.scale_x(scaleX);
    renderer.start_x(start);
    agg::rasterizer_outline_aa<decltype(renderer), agg::line_coord_sat> rasterizer(renderer);
    rasterizer.line_join(agg::outline_miter_accurate_join);
    rasterizer.round_cap(false);
    rasterizer.add_path(path);
}

} // namespace

void DrawImagePatternStroke(ShapePath& path, const std::uint8_t* bits, int width, int height,
                            int stride, double patternHeight, double scaleX, double start,
                            ShapeRenderTarget& target) {
    if (!bits || width < 1 || height < 1 || !std::isfinite(scaleX) || !(scaleX > 0) ||
        !std::isfinite(start))
        return;
    const PatternPixels pixels(bits, width, height, stride);
    const bool pow2 = (width & (width - 1)) == 0;
    using Plain = agg::line_image_pattern<agg::pattern_filter_bilinear_rgba8>;
    using Pow2 = agg::line_image_pattern_pow2<agg::pattern_filter_bilinear_rgba8>;
    if (patternHeight > 0 && std::isfinite(patternHeight)) {
        // Not below one row, nor beyond the outline renderer's reach.
        const agg::line_image_scale<PatternPixels> scaled(pixels, std::clamp(patternHeight, 1.0, 4096.0));
        if (pow2)
            StrokeWithPattern<Pow2>(path, scaled, scaleX, start, target);
        else
            StrokeWithPattern<Plain>(path, scaled, scaleX, start, target);
    } else if (pow2) {
        StrokeWithPattern<Pow2>(path, pixels, scaleX, start, target);
    } else {
        StrokeWithPattern<Plain>(path, pixels, scaleX, start, target);
    }
}

agg::rgba8 GradientColourAt(const std::vector<qc::pixel::agg_ext::MergedGradientStop>& table,
                            double position) {
    if (table.empty()) {
        return agg::rgba8(0, 0, 0, 0);
    }
    auto colour = [](const qc::pixel::agg_ext::MergedGradientStop& s) {
        return agg::rgba8(Channel(s.red), Channel(s.green), Channel(s.blue), Channel(s.alpha));
    };
    if (!(position > table.front().offset)) {
        return colour(table.front());
    }
    for (std::size_t i = 1; i < table.size(); ++i) {
        const auto& a = table[i - 1];
        const auto& b = table[i];
        if (position <= b.offset) {
            const double span = b.offset - a.offset;
            // Two stops at one place: the later one holds from there on.
            const double t = span > 0 ? (position - a.offset) / span : 1.0;
            return agg::rgba8(Channel(a.red + (b.red - a.red) * t),
                              Channel(a.green + (b.green - a.green) * t),
                              Channel(a.blue + (b.blue - a.blue) * t),
                              Channel(a.alpha + (b.alpha - a.alpha) * t));
        }
    }
    return colour(table.back());
}

void DrawGradientStroke(ShapePath& path, double width, double length,
                        const std::vector<qc::pixel::agg_ext::MergedGradientStop>& table,
                        ShapeRenderTarget& target) {
    if (!(width > 0) || !(length > 0) || !std::isfinite(length) || table.empty()) {
        return;
    }
    const int columns = int(std::min(std::ceil(length), double(kMaxPatternLength)));
    // Two more columns of the end colour: the pattern repeats, and the filter at the path's
    // end must not reach back into its first column.
    std::vector<agg::rgba8> row(std::size_t(columns) + 2);
    for (int x = 0; x < columns + 2; ++x) {
        row[std::size_t(x)] = GradientColourAt(table, std::min((x + 0.5) / length, 1.0));
    }
    const int height = std::max(1, int(std::ceil(width)));
    GradientColumns source(std::move(row), height);
    agg::pattern_filter_bilinear_rgba8 filter;
    agg::line_image_pattern<agg::pattern_filter_bilinear_rgba8> pattern(filter);
    pattern.create(source);
    agg::renderer_outline_image<ShapeRenderer,
                                agg::line_image_pattern<agg::pattern_filter_bilinear_rgba8>>
        renderer(target.renderer, pattern);
    renderer.scale_x(1.0);
    agg::rasterizer_outline_aa<decltype(renderer), agg::line_coord_sat> rasterizer(renderer);
    rasterizer.line_join(agg::outline_miter_accurate_join);
    rasterizer.round_cap(false);
    rasterizer.add_path(path);
}

} // namespace qc::polyline
