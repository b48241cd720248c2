/*
 * Empties the glyph cache for one font or for the whole pool, stores path vertices, and fits
 * decoration bars to the pixel grid by changing the caller's values in place.
 */
#include "objects/richtext/GlyphPathUtils.h"

namespace richtext {

void ResetCurrentFontCache(text::GlyphCache& cache) {
    cache.ResetCurrentFont();
}

void ResetAllFontCaches(text::GlyphCache& cache) {
    cache.ResetAllFonts();
}

void AddVertex(TextVertexList& list, double x, double y, unsigned command) {
    list.push_back({x, y, std::uint8_t(command & 255)});
}

double SnapDecorationBar(double& x, double& y, const agg::point_d* origin, double offsetX,
                         double offsetY, double& width, double& height) {
    const double x0 = x;
    const double w0 = width;
    x += offsetX;
    y += offsetY;
    // With y = 20.5 and height 2, f is 0.5: y becomes 20.375, the height stays 2 and the returned
    // top is 19.375.
    const double f = std::fabs(std::trunc(y) - y);
    double right = x0 + w0 + offsetX;
    if (w0 > 0) {
        y -= f * 0.25;
        right += 1;
    }
    if (origin) {
        x -= origin->x;
        y -= origin->y;
        right -= origin->x;
    }
    height += 0.25 - f * 0.5;
    width = right - x;
    y -= height * 0.5;
    return y;
}

} // namespace richtext
