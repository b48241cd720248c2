/*
 * Builds the glyphs that stand for one character code and positions them for drawing. LoadGlyphRun
 * resets the run to a main glyph and, for a private-use code with a shaped cluster at that text
 * index, appends the cluster's glyphs as parts. Adding parts widens the run's extents, which
 * Bounds adds to the main glyph's box. PlaceGlyphRunPart relies on those extents and the main
 * advance, so the run must be fully loaded before it is placed.
 */
#include "objects/richtext/GlyphRun.h"

#include <algorithm>
#include <cmath>

namespace richtext {
namespace {

constexpr char16_t kPrivateUseFirst = 0xE000;
constexpr char16_t kPrivateUseLast = 0xF8FF;

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundExtent(double v) {
    return int(std::lround(v));
}

} // namespace

void GlyphRun::Reset(text::GlyphCache& cache, std::uint32_t code) {
    parts.clear();
    mainGlyph = cache.Glyph(code);
    left = top = right = bottom = 0;
    leftRounded = topRounded = rightRounded = bottomRounded = 0;
    // A code the font lacks draws nothing and adds no advance.
    advanceX = advanceY = 0;
    bounds = agg::rect_i(0, 0, 0, 0);
    if (mainGlyph) {
        advanceX = mainGlyph->advance_x;
        advanceY = mainGlyph->advance_y;
        bounds = mainGlyph->bounds;
    }
}

void GlyphRun::AddPart(text::GlyphCache& cache, const ClusterGlyph& entry) {
    if (entry.code == kEmptyGlyph) {
        // An empty or unavailable glyph still takes a slot, so part numbers keep matching the
        // cluster's entries.
        parts.push_back({});
        return;
    }
    const text::GlyphRecord* glyph = cache.Glyph(entry.code);
    if (!glyph) {
        parts.push_back({});
        return;
    }
    const double width = glyph->bounds.x2 - glyph->bounds.x1;
    GlyphRunPart part{glyph, 0, 0, entry.placement};
    bool extents = true;
    switch (entry.placement) {
    case kPlaceAdvance:
        // Parts of this kind follow one another, so the right extent grows by each advance instead
        // of taking a maximum.
        right += glyph->advance_x;
        extents = false;
        break;
    case kPlaceLeft:
        // The sign matters later: GlyphRunPartX tells left from right by whether this value is
        // above zero.
        part.x = -glyph->advance_x;
        break;
    case kPlaceRight:
        part.x = glyph->advance_x;
        break;
    default:
        part.x = width;
        if (entry.placement > kPlaceRight) {
            part.y = glyph->advance_y;
            extents = false;
        }
        break;
    }
    if (extents) {
        // Both extents start at 0, so left stays zero or negative however many parts are added.
        left = std::min(left, part.x);
        right = std::max(right, part.x);
    }
    leftRounded = RoundExtent(left);
    rightRounded = RoundExtent(right);
    parts.push_back(part);
}

void GlyphRun::Bounds(RECT& out) const {
    out.left = bounds.x1 + leftRounded;
    out.top = bounds.y1 + topRounded;
    out.right = bounds.x2 + rightRounded;
    out.bottom = bounds.y2 + bottomRounded;
}

void LoadGlyphRun(GlyphRun& run, text::GlyphCache& cache, std::uint32_t code, size_t textIndex) {
    run.extra1 = run.extra2 = 0;
    run.advanceX = run.advanceY = 0;
    if (code >= kPrivateUseFirst && code <= kPrivateUseLast && run.container) {
        if (const ShapedCluster* cluster = run.container->FindCluster(textIndex)) {
            // A shaped cluster follows the font that is selected now.
            if (cluster->count > 0 && cluster->glyphs.front().placement == kPlaceAdvance)
                run.container->ShapeCluster(textIndex, textIndex + cluster->count - 1, true);
            run.Reset(cache, cluster->glyphs.front().code);
            for (const ClusterGlyph& entry : cluster->glyphs)
                run.AddPart(cache, entry);
            return;
        }
    }
    run.Reset(cache, code);
}

// With base 100, advance 20 and xValue 8, a centred part lands at 106, a trailing one at 112, a
// leading one at 108 and an absolute one at 8.
double GlyphRunPartX(PlacementClass type, double baseX, double advanceX, double left,
                     double xValue) {
    if (type == kPlaceAdvance)
        return baseX + advanceX;
    if (type <= kPlaceRight)
        return xValue > 0 ? baseX + advanceX - left : baseX;
    switch (type) {
    case kPlaceAbove:
    case kPlaceBelow:
        return baseX + advanceX;
    case kPlaceCentred:
    case kPlaceCentredLow:
        return baseX + (advanceX - xValue) * 0.5;
    case kPlaceTrailing:
        return baseX + advanceX - xValue;
    case kPlaceLeading:
        return baseX + xValue;
    case kPlaceAbsolute:
        return xValue;
    default:
        return 0;
    }
}

// Part 0 is the main glyph and part n is entry n - 1 of the list. The result is the distance to
// move on, non-zero only for parts placed by advance.
double PlaceGlyphRunPart(GlyphRun& run, text::GlyphCache& cache, double x, double y, size_t part) {
    if (run.parts.empty()) {
        cache.InitEmbeddedAdaptors(run.mainGlyph, x, y, 1.0);
        return 0;
    }
    if (part == 0) {
        // With left = -5 the main glyph moves 5 to the right, which frees room for a left part
        // drawn at x itself.
        cache.InitEmbeddedAdaptors(run.mainGlyph, x - run.left, y - run.top, 1.0);
        return 0;
    }
    if (part - 1 >= run.parts.size())
        return 0;
    const GlyphRunPart& p = run.parts[part - 1];
    if (!p.glyph)
        return 0;
    cache.InitEmbeddedAdaptors(p.glyph, GlyphRunPartX(p.type, x, run.advanceX, run.left, p.x), 0,
                               1.0);
    return p.type == kPlaceAdvance ? p.glyph->advance_x : 0;
}

} // namespace richtext
