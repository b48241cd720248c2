#pragma once
// One character of the text as the renderer meets it: a plain glyph, or, for a private-use
// character that stands for a cluster of the shaped text, a composite of the cluster's glyphs
// (a base with marks placed around it, or a run of shaped glyphs). The renderer loads the run for
// every character while it measures and draws, and places each part through the glyph cache's
// embedded adaptors.
//
// Glyphs come from the glyph cache without copying: a run stays valid until the cache's font is
// reset.

#include <cstdint>
#include <vector>

#include "objects/richtext/ShapedText.h"
#include "platform/text/GlyphCache.h"
#include "platform/win/WinTypes.h"

namespace richtext {

struct GlyphRunPart {
    const text::GlyphRecord* glyph = nullptr;
    double x = 0;
    double y = 0;
    PlacementClass type = 0;
};

struct GlyphRun {
    CShapedText* container = nullptr;
    const text::GlyphRecord* mainGlyph = nullptr;
    std::vector<GlyphRunPart> parts;
    double left = 0, top = 0, right = 0, bottom = 0;
    int leftRounded = 0, topRounded = 0, rightRounded = 0, bottomRounded = 0;
    // Filled and read by the renderer only; cleared on every load.
    double extra1 = 0, extra2 = 0;
    double advanceX = 0, advanceY = 0;
    agg::rect_i bounds{0, 0, 0, 0};

    // A plain character of the given code.
    void Reset(text::GlyphCache& cache, std::uint32_t code);
    void AddPart(text::GlyphCache& cache, const ClusterGlyph& entry);
    double Width() const { return right - left + advanceX; }
    double Height() const { return bottom - top + advanceY; }
    // The main glyph's bounds grown by the rounded extents.
    void Bounds(RECT& out) const;
};

// Loads the character `code` found at textIndex of the run's container.
void LoadGlyphRun(GlyphRun& run, text::GlyphCache& cache, std::uint32_t code, size_t textIndex);

// The x at which part `type` with `xValue` is drawn over a run of `advanceX` whose left extent is
// `left`, for the base x `baseX`.
double GlyphRunPartX(PlacementClass type, double baseX, double advanceX, double left,
                     double xValue);

// Points the cache's embedded adaptors at glyph `part` of the run (0 the main glyph) placed for
// (x, y); returns the extra advance the part adds (a shaped glyph's advance, else 0).
double PlaceGlyphRunPart(GlyphRun& run, text::GlyphCache& cache, double x, double y, size_t part);

} // namespace richtext
