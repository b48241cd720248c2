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

} // namespace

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
