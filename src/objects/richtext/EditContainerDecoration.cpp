// Decoration lines, dashed outlines, the caret and bar glyphs of the text engine.

#include <agg_conv_stroke.h>
#include <agg_conv_transform.h>
#include <agg_path_storage.h>
#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>

#include "objects/richtext/EditContainer.h"
#include "objects/richtext/EditContainerRaster.h"
#include "objects/richtext/TextDecoration.h"
#include "platform/text/GlyphCache.h"

namespace richtext {

// Works out dash patterns and draws the straight lines and filled cells that go with text. The
// three line methods differ in the transform and warp they pass to StrokeSegment, which mirrors,
// strokes and fills. StrokeSegment and FillCellRect use whole pixels while editing or without
// outline rendering, and otherwise coordinates moved by m_offsetX and m_offsetY. Both do nothing
// without a raster target, and restore the raster's shared fill colour after changing it.
// MakeBarGlyph takes its measurements from font metrics, then from a cached glyph, then from
// fractions of the height.
agg::line_cap_e OutlineCapKind(std::uint32_t capKind) {
    if (capKind == 2)
        return agg::square_cap;
    if (capKind == 3)
        return agg::round_cap;
    return agg::butt_cap;
}

// Kind 1 is a long dash and kind 2 a short one; kinds 3 to 5 put one to three short dashes after
// the long. Kind 4 with butt caps and h 2 gives 16 on and 4 off, then twice 4 on and 4 off. Other
// caps get shorter dashes and wider gaps, because a cap lengthens its dash at both ends.
OutlineDashPattern MakeOutlineDashPattern(std::uint32_t style, double h) {
    OutlineDashPattern p;
    p.cap = OutlineCapKind(OutlineCapBits(style));
    const bool capped = p.cap != agg::butt_cap;
    const double longDash = capped ? 6 * h : 8 * h;
    const double shortDash = capped ? 0.5 : 2 * h;
    const double gap = capped ? 4 * h : 2 * h;
    const std::uint32_t kind = OutlineDashKind(style);
    if (kind < 1 || kind > 5) {
        p.dashes = {{2 * h, 2.0}};
        return p;
    }
    if (kind == 2) {
        p.dashes = {{shortDash, gap}};
        return p;
    }
    p.dashes = {{longDash, gap}};
    for (std::uint32_t i = 2; i < kind; ++i)
        p.dashes.emplace_back(shortDash, gap);
    return p;
}

// --- mirroring ---

std::int32_t CEditContainer::MirrorX(const typeParagraph& direction, std::int32_t x,
                                     const text::GlyphRecord* glyph) const {
    if (!direction.rightToLeft)
        return x;
    double v = double(m_rcEdit.right) - x;
    // A glyph is placed by its left edge, so its advance comes off as well: right 500, x 100 and
    // advance 12.5 give 387 after truncation.
    if (glyph && glyph->data)
        v -= glyph->advance_x;
    return std::int32_t(v);
}

std::int32_t CEditContainer::MirrorXScrolled(const typeParagraph& direction, std::int32_t x,
                                             const text::GlyphRecord* glyph) const {
    const std::int32_t v = MirrorX(direction, x, glyph);
    // Scrolling is applied after mirroring, with its sign reversed because mirrored x runs the
    // other way.
    return direction.rightToLeft ? v + m_scrollX : v - m_scrollX;
}

// --- bar glyphs ---

void CEditContainer::MakeBarGlyph(text::GlyphRecord& bar, std::int32_t fontHeight, bool lowLine) {
    bar = text::GlyphRecord{};
    bar.data_size = 10;
    bar.data_type = text::GlyphDataType::Invalid;
    const auto metrics =
        m_fontEngine ? m_fontEngine->GetOutlineMetrics() : std::optional<text::OutlineMetrics>{};
    if (metrics) {
        const auto& m = *metrics;
        // glyph_index carries a distance here, not the number of a glyph; the fallback below
        // stores a third of the height in it.
        bar.glyph_index = unsigned(m.tmDescent + m.otmsStrikeoutPosition);
        if (lowLine) {
            bar.bounds = agg::rect_i(0, 0, int(m.tmAveCharWidth), int(m.otmsUnderscoreSize));
            bar.advance_x = double(m.tmAveCharWidth);
        } else {
            // Y runs downwards, so the top is negative: ascent 40, internal leading 8, external
            // leading 2 and descent 10 give -30 to 10.
            bar.bounds = agg::rect_i(0, int(m.tmInternalLeading - m.tmAscent + m.tmExternalLeading),
                                     int(m.otmsUnderscoreSize), int(m.tmDescent));
            bar.advance_x = double(m.otmsUnderscoreSize);
        }
        bar.advance_y = double(m.tmDescent + m.otmsUnderscorePosition);
        return;
    }
    const std::int32_t h = fontHeight;
    bar.glyph_index = unsigned(h / 3);
    const text::GlyphRecord* glyph =
        m_glyphCache && m_fontEngine && m_fontEngine->HasFont()
            ? m_glyphCache->Glyph(lowLine ? unsigned('_') : unsigned('|'))
            : nullptr;
    if (glyph && std::abs(glyph->bounds.y2) <= 10'000'000) {
        bar.bounds = glyph->bounds;
        bar.advance_x = glyph->advance_x;
        bar.advance_y = glyph->advance_y;
        return;
    }
    if (lowLine) {
        bar.bounds = agg::rect_i(0, 0, h / 3, h / 25);
        bar.advance_x = h / 3;
    } else {
        bar.bounds = agg::rect_i(0, -h, h / 25, 0);
        bar.advance_x = h / 25;
    }
    bar.advance_y = 0;
}

// --- segments ---

void CEditContainer::StrokeSegment(const typeParagraph& direction, double x, double y,
                                   double thickness, double length, ColorBytes color,
                                   const double* origin, bool italic,
                                   const TextCharTransform* transform, bool warp) {
    if (!m_raster || !m_raster->HasTarget())
        return;
    DecorationSegment s;
    // The sign of length picks the direction: zero or more runs along x, a negative length runs
    // upwards.
    s.horizontal = length >= 0;
    s.x1 = x;
    s.y1 = y;
    s.x2 = s.horizontal ? x + length : x;
    s.y2 = s.horizontal ? y : y + length;
    // The end first, then the start, as whole layout pixels.
    s.x2 = MirrorX(direction, std::int32_t(std::floor(s.x2)));
    s.x1 = MirrorX(direction, std::int32_t(std::floor(s.x1)));
    // An italic bar leans by a fifth of its length in whole pixels: length -42 moves the upper end
    // by 8.
    if (italic && !s.horizontal) {
        const double lean = double(std::int64_t(std::fabs(length)) / 5);
        s.x2 += direction.rightToLeft ? -lean : lean;
    }
    s.width = std::max(1.0, thickness) + 0.25;

    agg::path_storage path;
    const bool outline = m_glyphRendering == text::kGlyphOutline && !m_editing;
    if (!outline) {
        path.move_to(s.x1, s.y1);
        path.line_to(s.horizontal ? s.x2 + 1 : s.x2, s.horizontal ? s.y2 : s.y2 + 1);
    } else {
        // f is the fraction of a pixel in the line's y. For a horizontal line, raising it by f / 4
        // and thinning it by f / 2 keeps the top edge in place and lifts the bottom edge by f / 2.
        const double f = (y + m_offsetY) - std::floor(y + m_offsetY);
        double xs = s.x1 + m_offsetX, ys = s.y1 + m_offsetY;
        double xe = s.x2 + m_offsetX, ye = s.y2 + m_offsetY;
        // A zero length takes the second branch and becomes a stroke one pixel tall.
        if (s.horizontal && length > 0) {
            ys -= f / 4;
            ye -= f / 4;
            xe += 1;
        } else {
            ye = y + length + m_offsetY + 1;
        }
        s.width -= f / 2;
        if (origin) {
            xs -= origin[0];
            xe -= origin[0];
            ys -= origin[1];
            ye -= origin[1];
        }
        if (transform) {
            // The path starts at x 0 because the matrix brings its own translation.
            path.move_to(0, ys);
            path.line_to(xe - xs, ys);
        } else {
            path.move_to(xs, ys);
            path.line_to(xe, ye);
        }
    }
    agg::conv_stroke<agg::path_storage> stroke(path);
    stroke.width(s.width);
    const agg::rgba8 saved = m_raster->fill;
    m_raster->fill = ToAgg(color);
    // The converters work while Fill reads them, so path, stroke and matrix must live until that
    // call ends. The stroke is widened first, so the matrix scales its thickness too, and the warp
    // bends points already placed.
    if (transform && outline) {
        agg::trans_affine m(transform->sx, transform->shy, transform->shx, transform->sy,
                            transform->tx, transform->ty);
        agg::conv_transform<decltype(stroke)> placed(stroke, m);
        if (warp && m_pathMode > 0) {
            TextPathWarp bend{&m_pathTransformer};
            agg::conv_transform<decltype(placed), TextPathWarp> bent(placed, bend);
            m_raster->Fill(bent);
        } else {
            m_raster->Fill(placed);
        }
    } else {
        m_raster->Fill(stroke);
    }
    m_raster->fill = saved;
}

void CEditContainer::DrawSolidLine(const typeParagraph& direction, double x, double y,
                                   double thickness, double length, ColorBytes color,
                                   const double* origin, bool italic) {
    StrokeSegment(direction, x, y, thickness, length, color, origin, italic, nullptr, false);
}

void CEditContainer::DrawTransformedLine(const typeParagraph& direction, double x, double y,
                                         double thickness, double length, ColorBytes color,
                                         const double* origin, bool italic,
                                         const TextCharTransform& transform) {
    StrokeSegment(direction, x, y, thickness, length, color, origin, italic, &transform, false);
}

void CEditContainer::DrawWarpedLine(const typeParagraph& direction, double x, double y,
                                    double thickness, double length, ColorBytes color,
                                    const double* origin, bool italic,
                                    const TextCharTransform& transform) {
    StrokeSegment(direction, x, y, thickness, length, color, origin, italic, &transform, true);
}

// --- bars ---

void CEditContainer::FillCellRect(double left, double bottom, double right, double top,
                                  ColorBytes color, unsigned cover, const double* offset) {
    if (!m_raster || !m_raster->HasTarget())
        return;
    if (m_editing || m_glyphRendering != text::kGlyphOutline) {
        const int x1 = int(std::floor(std::min(left, right)));
        const int x2 = int(std::floor(std::max(left, right)));
        const int y1 = int(std::floor(std::min(top, bottom)));
        const int y2 = int(std::floor(std::max(top, bottom)));
        m_raster->base.blend_bar(x1, y1, x2, y2, ToAgg(color), agg::cover_type(cover));
        return;
    }
    // blend_bar includes its last pixel, so the rectangle needs 1 more at the right and bottom to
    // cover the same cell: 10.4 to 14.9 fills pixels 10 to 14 there and spans 10 to 15 here.
    double x1 = std::floor(std::min(left, right)) + m_offsetX;
    double x2 = std::floor(std::max(left, right)) + m_offsetX + 1;
    double y1 = std::floor(top) + m_offsetY;
    double y2 = std::floor(bottom) + m_offsetY + 1;
    if (offset) {
        x1 += offset[0];
        x2 += offset[0];
        y1 += offset[1];
        y2 += offset[1];
    }
    agg::path_storage rect;
    rect.move_to(x1, y1);
    rect.line_to(x2, y1);
    rect.line_to(x2, y2);
    rect.line_to(x1, y2);
    rect.close_polygon();
    const agg::rgba8 saved = m_raster->fill;
    m_raster->fill = ToAgg(color);
    m_raster->Fill(rect);
    m_raster->fill = saved;
}

} // namespace richtext
