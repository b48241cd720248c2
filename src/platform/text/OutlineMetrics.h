#pragma once
// The figures of GetOutlineTextMetricsW that the text engine reads, for a font at its resolved
// size, in pixels: the text metrics (from OS/2 usWinAscent, usWinDescent and xAvgCharWidth and
// hhea's line gap), the typographic ascent and descent, and the underline (post) and strike-out
// (OS/2) lines. Bitmap-only faces have none.

#include <optional>

namespace text {

class FreeTypeFace;
struct FontInstance;

struct OutlineMetrics {
    // Text metrics, rounded to whole pixels as GDI gives them.
    long tmHeight = 0;          // tmAscent + tmDescent
    long tmAscent = 0;          // usWinAscent
    long tmDescent = 0;         // usWinDescent
    long tmInternalLeading = 0; // tmHeight - em
    long tmExternalLeading = 0; // what hhea's line gap adds beyond the cell
    long tmAveCharWidth = 0;    // xAvgCharWidth (times the horizontal scale)
    // Outline metrics.
    long otmEMSquare = 0;            // units per em of the face
    long otmAscent = 0;              // sTypoAscender
    long otmDescent = 0;             // sTypoDescender (negative below the baseline)
    long otmsStrikeoutSize = 0;      // yStrikeoutSize
    long otmsStrikeoutPosition = 0;  // yStrikeoutPosition (above the baseline)
    long otmsUnderscoreSize = 0;     // post underlineThickness
    long otmsUnderscorePosition = 0; // post underlinePosition (negative below the baseline)
};

// None for a face without outlines or without an OS/2 table.
std::optional<OutlineMetrics> GetOutlineMetrics(const FreeTypeFace& face,
                                                const FontInstance& instance);

} // namespace text
