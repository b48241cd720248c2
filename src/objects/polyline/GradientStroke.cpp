/*
 * Strokes paths with AGG's anti-aliased outline rasterizer, colouring them from a computed
 * gradient or from a bitmap. For a gradient, BuildGradientSegments turns merged stops into segment
 * records and lengths, two parallel lists that must stay in step; DrawGradientOutline wraps them
 * in a LineGradientPattern, whose pixel method works out a colour from the position along and
 * across the stroke. For a bitmap, DrawImagePatternStroke picks the pattern type and optional
 * scaling, and StrokeWithPattern does the drawing. GradientColourAt stands apart and evaluates a
 * stop table at a single position.
 */
#include "objects/polyline/GradientStroke.h"

#include <agg_pattern_filters_rgba.h>
#include <agg_rasterizer_outline_aa.h>
#include <agg_renderer_outline_image.h>

#include "pixel/agg_ext/OutlineGradient.h"

#include <algorithm>
#include <cmath>

namespace qc::polyline {

namespace {

// Rounds and limits to 0..255, so 300 gives 255. NaN and both infinities are replaced by 0 first,
// because converting them to an integer would be undefined.
std::uint8_t Channel(double v) {
    return std::uint8_t(std::clamp(std::nearbyint(std::isfinite(v) ? v : 0.0), 0.0, 255.0));
}

// The pattern image's pixels as the outline pattern reads them.
class PatternPixels {
public:
    using color_type = agg::rgba8;
    // The bits are borrowed, not copied, and must stay valid while a pattern is created from them.
    PatternPixels(const std::uint8_t* bits, int width, int height, int stride)
        : m_Bits(bits), m_Width(width), m_Height(height), m_Stride(stride) {}
    unsigned width() const { return unsigned(m_Width); }
    unsigned height() const { return unsigned(m_Height); }
    agg::rgba8 pixel(int x, int y) const {
        // Coordinates outside the image repeat its border pixels: x = -1 reads column 0.
        x = std::clamp(x, 0, m_Width - 1);
        y = std::clamp(y, 0, m_Height - 1);
        const std::uint8_t* p = m_Bits + std::ptrdiff_t(y) * m_Stride + std::ptrdiff_t(x) * 4;
        // The bytes in memory run blue, green, red, alpha, while rgba8 takes red first.
        return agg::rgba8(p[2], p[1], p[0], p[3]);
    }

private:
    const std::uint8_t* m_Bits;
    int m_Width, m_Height, m_Stride;
};

template <class Pattern, class Source>
void StrokeWithPattern(ShapePath& path, const Source& source, double scaleX, double start,
                       ShapeRenderTarget& target) {
    // The declaration order matters: the pattern uses the filter, the renderer uses the pattern
    // and the rasterizer uses the renderer, so each must outlive the next.
    agg::pattern_filter_bilinear_rgba8 filter;
    Pattern pattern(filter);
    pattern.create(source);
    // The outline renderer reaches as far from the centre line as the pattern is high.
    qc::pixel::agg_ext::renderer_outline_gradient<ShapeRenderer, Pattern> renderer(
        target.renderer, pattern, OutlineMaxHalfWidth(double(source.height())));
    renderer.scale_x(scaleX);
    renderer.start_x(start);
    agg::rasterizer_outline_aa<decltype(renderer), agg::line_coord_sat> rasterizer(renderer);
    rasterizer.line_join(agg::outline_miter_accurate_join);
    rasterizer.round_cap(false);
    rasterizer.add_path(path);
}

} // namespace

double BuildGradientSegments(const std::vector<qc::pixel::agg_ext::MergedGradientStop>& table,
                             double zoom, double wholeLength, double visiblePercent,
                             double visibleStart, std::vector<PolylineSegmentStyle>& styles,
                             std::vector<double>& lengths, double& startOffset) {
    const auto colour = [](const qc::pixel::agg_ext::MergedGradientStop& s) {
        SegmentColour c;
        c.c[0] = s.red, c.c[1] = s.green, c.c[2] = s.blue, c.c[3] = s.alpha;
        // Equal weights at both ends make the blend in LineGradientPattern::pixel linear.
        c.weight = 100;
        return c;
    };
    const auto style = [](SegmentColour from, SegmentColour to, double end) {
        PolylineSegmentStyle r;
        r.start = from;
        r.end = to;
        r.endPosition = end;
        return r;
    };
    // A visible part that starts later gets a lead-in record in the first stop's colour. With zoom
    // 1, whole length 200, 50 percent visible, start 20 and stops at 0 and 1, the records end at
    // 20, 120 and 200, with lengths 20, 100 and 80.
    const double e = zoom * visibleStart;
    startOffset = 0;
    if (std::fabs(e) > 1e-7 && !table.empty()) {
        startOffset = e;
        lengths.push_back(visibleStart);
        styles.push_back(style(colour(table.front()), colour(table.front()), e));
    }
    const double total = zoom * wholeLength;
    const double visible = total * visiblePercent * 0.01;
    if (table.size() <= 1)
        return total;
    for (std::size_t k = 0; k + 1 < table.size(); ++k) {
        // The first segment starts at 0 even if the first stop's offset is larger, so no gap is
        // left before it.
        const double from = k == 0 ? 0.0 : visible * table[k].offset;
        const double to = visible * table[k + 1].offset;
        styles.push_back(style(colour(table[k]), colour(table[k + 1]), to + startOffset));
        lengths.push_back(to - from);
    }
    // The last colour holds to the end of the path. When the visible part fills the path this
    // length is 0, which pixel treats as a plain start colour.
    styles.push_back(style(colour(table.back()), colour(table.back()), total));
    lengths.push_back(total - (startOffset + visible));
    return total;
}

unsigned OutlineMaxHalfWidth(double width) {
    // Limiting the width first keeps the integer conversion in range. A width of 41 gives 7 * 42 /
    // 10 + 1 = 30, more than half the pen; NaN and infinity count as 0 and give 1.
    const double w = std::isfinite(width) ? std::clamp(width, 0.0, 65536.0) : 0.0;
    return (7u * unsigned(int(w + 1))) / 10u + 1u;
}

// Lengths are held in 1/256 pixel: a total of 300 becomes a pattern width of 76800, and a pen 6
// wide gets a line width of 896 and an offset of 640.
LineGradientPattern::LineGradientPattern(double penWidth, double totalLength,
                                         const std::vector<PolylineSegmentStyle>& records,
                                         const std::vector<double>& lengths,
                                         std::uint32_t penColour)
    : m_Height(int(std::ceil(penWidth))), m_PatternWidth(int(std::lround(totalLength * 256))),
      m_LineWidth(int(penWidth * 256 * 0.5 + 0.5) + 128),
      m_YOffset(int(penWidth * 256 * 0.5 + 0.5) - 128), m_Records(records), m_Lengths(lengths),
      m_Last(records.empty() ? 0 : records.size() - 1), m_Fallback(penColour) {}

void LineGradientPattern::pixel(agg::rgba8* out, int x, int y) const {
    // Across the stroke: the row and the fraction of it.
    const int v = y + m_YOffset;
    const int row = v >> 8, f = v & 255;
    // Along the path.
    const int u = (m_PatternWidth > 0 ? x % m_PatternWidth : x) + m_Dilation;
    const double p = double(u >> 8) + double(u & 255) / 255.0;
    std::uint8_t rgba[4];
    if (m_Records.empty()) {
        for (int k = 0; k < 4; ++k)
            rgba[k] = std::uint8_t(m_Fallback >> (8 * k));
    } else {
        std::size_t i = 0;
        double previous = 0;
        // Finds the first record ending at or after p and stays on the last one beyond that. With
        // ends 20, 120 and 200, p = 70 picks the second record with previous = 20, and over its
        // length of 100 t is 0.5.
        if (p > m_Records[0].endPosition) {
            while (i != m_Last) {
                previous = m_Records[i].endPosition;
                ++i;
                if (!(p > m_Records[i].endPosition))
                    break;
            }
        }
        const PolylineSegmentStyle& r = m_Records[i];
        const double length = i < m_Lengths.size() ? m_Lengths[i] : 0.0;
        // A segment without length takes its start colour.
        const double t = length > 0 ? (p - previous) / length : 0.0;
        // The weights pull the blend towards the heavier end: at t = 0.5 with weights 100 and 300,
        // the end colour's share is 150 / 200 = 0.75. A sum of 0 must not be divided by, so the
        // pen colour stands in.
        const double sS = (1 - t) * r.start.weight, sE = t * r.end.weight, sum = sS + sE;
        if (sum == 0) {
            for (int k = 0; k < 4; ++k)
                rgba[k] = std::uint8_t(m_Fallback >> (8 * k));
        } else {
            // Channels past the last record (the pattern width is rounded) are clamped.
            for (int k = 0; k < 4; ++k)
                rgba[k] = std::uint8_t(
                    std::clamp(std::nearbyint(r.end.c[k] * (sE / sum) + r.start.c[k] * (sS / sum)),
                               0.0, 255.0));
        }
    }
    // The edges fade over one pixel.
    const auto m = [](unsigned a, unsigned k) { return (a * k + ((a * k) >> 8) + 1) >> 8; };
    unsigned alpha = rgba[3];
    if (row < 0) {
        alpha = m(alpha, unsigned(f));
    } else {
        // Measures how far the row is past the lower edge. For pens 7 and 8 wide k is row - 5, so
        // row 5 is full, row 6 fades out and row 7 is transparent.
        const int k = row + 2 + (m_Height > 7 ? 1 : 0) - m_Height;
        if (k == 1)
            alpha = m(alpha, 255u - unsigned(f));
        else if (k >= 2)
            alpha = 0;
    }
    *out = agg::rgba8(rgba[0], rgba[1], rgba[2], std::uint8_t(alpha));
}

void DrawGradientOutline(ShapePath& path, double width,
                         const std::vector<PolylineSegmentStyle>& records,
                         const std::vector<double>& lengths, double total, double startOffset,
                         std::uint32_t penColour, ShapeRenderTarget& target) {
    // The negated comparisons also turn NaN away. Empty records are allowed and draw in the pen
    // colour.
    if (!(width > 0) || !std::isfinite(width) || !(total > 0) || !std::isfinite(total))
        return;
    LineGradientPattern pattern(width, total, records, lengths, penColour);
    qc::pixel::agg_ext::renderer_outline_gradient<ShapeRenderer, LineGradientPattern> renderer(
        target.renderer, pattern, OutlineMaxHalfWidth(width));
    renderer.scale_x(1.0);
    renderer.start_x(std::isfinite(startOffset) ? startOffset : 0.0);
    agg::rasterizer_outline_aa<decltype(renderer), agg::line_coord_sat> rasterizer(renderer);
    rasterizer.line_join(agg::outline_miter_accurate_join);
    rasterizer.round_cap(false);
    rasterizer.add_path(path);
}

void DrawImagePatternStroke(ShapePath& path, const std::uint8_t* bits, int width, int height,
                            int stride, double patternHeight, double scaleX, double start,
                            ShapeRenderTarget& target) {
    if (!bits || width < 1 || height < 1 || !std::isfinite(scaleX) || !(scaleX > 0) ||
        !std::isfinite(start))
        return;
    const PatternPixels pixels(bits, width, height, stride);
    // A power of two has a single bit set: 64 & 63 is 0, but 48 & 47 is 32. AGG's pow2 pattern
    // then wraps with a bit mask instead of a division. Scaling changes only the height, so the
    // choice also holds for the scaled source.
    const bool pow2 = (width & (width - 1)) == 0;
    using Plain = agg::line_image_pattern<agg::pattern_filter_bilinear_rgba8>;
    using Pow2 = agg::line_image_pattern_pow2<agg::pattern_filter_bilinear_rgba8>;
    if (patternHeight > 0 && std::isfinite(patternHeight)) {
        // Not below one row, nor beyond the outline renderer's reach.
        const agg::line_image_scale<PatternPixels> scaled(pixels,
                                                          std::clamp(patternHeight, 1.0, 4096.0));
        if (pow2)
            StrokeWithPattern<Pow2>(path, scaled, scaleX, start, target);
        else
            StrokeWithPattern<Plain>(path, scaled, scaleX, start, target);
    } else if (pow2) {
        // Without a usable pattern height the bitmap keeps its own height.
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
    // Positions up to the first stop, and NaN, take the first colour.
    if (!(position > table.front().offset)) {
        return colour(table.front());
    }
    for (std::size_t i = 1; i < table.size(); ++i) {
        const auto& a = table[i - 1];
        const auto& b = table[i];
        // The stops must be sorted by ascending offset for this search to work. Between red 0 at 0
        // and red 200 at 0.5, position 0.25 gives t = 0.5 and red 100.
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

} // namespace qc::polyline
