/*
 * Scales a face's design-unit figures to pixels with one factor, the instance's em size over the
 * face's units per em. An OS/2 table is required; without hhea or post the fields they feed stay
 * zero.
 */
#include "platform/text/OutlineMetrics.h"

#include <algorithm>
#include <cmath>

#include "platform/text/FontResolver.h"
#include "platform/text/FreeTypeFace.h"
#include FT_TRUETYPE_TABLES_H

namespace text {

std::optional<OutlineMetrics> GetOutlineMetrics(const FreeTypeFace& face,
                                                const FontInstance& instance) {
    if (!face.IsScalable())
        return std::nullopt;
    FT_Face f = face.Get();
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2));
    // FreeType can mark an absent OS/2 table with version 0xFFFF, so a non-null pointer is not
    // enough.
    if (!os2 || os2->version == 0xFFFF)
        return std::nullopt;
    auto* hhea = static_cast<TT_HoriHeader*>(FT_Get_Sfnt_Table(f, FT_SFNT_HHEA));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(f, FT_SFNT_POST));
    const double scale = instance.emPixels / double(face.UnitsPerEm());
    auto px = [scale](double units) { return long(std::lround(units * scale)); };

    OutlineMetrics m;
    m.tmAscent = px(os2->usWinAscent);
    m.tmDescent = px(os2->usWinDescent);
    // Adding the rounded parts keeps the sum exact: 1854 and 434 units at 48 pixels per 2048 give
    // 43 + 10 = 53, though their unrounded sum is 53.6.
    m.tmHeight = m.tmAscent + m.tmDescent;
    m.tmInternalLeading = m.tmHeight - long(std::lround(instance.emPixels));
    if (hhea) {
        // hhea's Descender is normally negative, so subtracting it adds to the line height.
        const double hheaLine = double(hhea->Ascender) - hhea->Descender + hhea->Line_Gap;
        const double cell = double(os2->usWinAscent) + os2->usWinDescent;
        m.tmExternalLeading = std::max(0L, px(hheaLine - cell));
    }
    m.tmAveCharWidth = long(std::lround(os2->xAvgCharWidth * scale * instance.scaleX));
    m.otmEMSquare = long(face.UnitsPerEm());
    m.otmAscent = px(os2->sTypoAscender);
    m.otmDescent = px(os2->sTypoDescender);
    m.otmsStrikeoutSize = px(os2->yStrikeoutSize);
    m.otmsStrikeoutPosition = px(os2->yStrikeoutPosition);
    if (post) {
        m.otmsUnderscoreSize = px(double(post->underlineThickness));
        m.otmsUnderscorePosition = px(double(post->underlinePosition));
    }
    return m;
}

} // namespace text
