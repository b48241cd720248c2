#pragma once
// Small routines of the text engine's layout, render pass and conversion: the two ways of
// emptying the glyph cache and the guard that empties it around a conversion layout, the vertex
// list of decoration paths, the length of an outline's first contour, and the sub-pixel snapping
// of an underline or strike-out bar.

#include <cmath>
#include <cstdint>
#include <vector>

#include <agg_basics.h>

#include "platform/text/GlyphCache.h"

namespace richtext {

// Empties the glyphs of the engine's current font; the pool's other fonts stay.
void ResetCurrentFontCache(text::GlyphCache& cache);
// Drops every cached font, then as ResetCurrentFontCache.
void ResetAllFontCaches(text::GlyphCache& cache);

// Held for one layout run. A run that lays the text out for a conversion job whose job converts
// glyph outlines leaves the glyph cache empty behind it: the conversion made its glyphs at the
// conversion's size.
class ConversionCacheGuard {
public:
    ConversionCacheGuard(text::GlyphCache& cache, bool forConversion, bool convertsOutlines)
        : m_cache(cache), m_forConversion(forConversion), m_convertsOutlines(convertsOutlines) {}
    ~ConversionCacheGuard() { (*this)(); }
    ConversionCacheGuard(const ConversionCacheGuard&) = delete;
    ConversionCacheGuard& operator=(const ConversionCacheGuard&) = delete;
    void operator()() const {
        if (m_forConversion && m_convertsOutlines)
            ResetAllFontCaches(m_cache);
    }

private:
    text::GlyphCache& m_cache;
    bool m_forConversion;
    bool m_convertsOutlines;
};

struct TextVertex {
    double x = 0;
    double y = 0;
    std::uint8_t command = 0; // AGG path command
};
using TextVertexList = std::vector<TextVertex>;

void AddVertex(TextVertexList& list, double x, double y, unsigned command);

// The summed length of the first contour's line segments: from its move-to over the line-tos that
// follow; 0 when the second vertex is not a line-to.
template <class VertexSource> double FirstContourLength(VertexSource& source) {
    source.rewind(0);
    double x0 = 0, y0 = 0;
    if (!agg::is_move_to(source.vertex(&x0, &y0)))
        return 0;
    double length = 0;
    double x = 0, y = 0;
    while (agg::is_line_to(source.vertex(&x, &y))) {
        length += std::hypot(x - x0, y - y0);
        x0 = x;
        y0 = y;
    }
    return length;
}

// Adjusts a bar given by its centre line (x, y), width and height, moved by the engine's sub-pixel
// offset and, when an origin is given, made relative to it: the bar is widened by a pixel, moved
// up by a quarter of y's fraction and thickened by a quarter pixel less half the fraction, so that
// it covers whole pixels evenly. Returns the new y, the bar's top.
double SnapDecorationBar(double& x, double& y, const agg::point_d* origin, double offsetX,
                         double offsetY, double& width, double& height);

} // namespace richtext
