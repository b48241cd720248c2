/*
 * Computes where the gallery's tiles and their clickable zones go, and how many pictures to cache,
 * from sizes passed in by the caller. No state is kept, so the functions can be called in any
 * order. The grid functions share one model: a cell is a tile plus its spacing, and a column count
 * below one is treated as one. Divisions drop the remainder, which decides the edge cases.
 */
#include "ui/templates/GalleryLayout.h"

#include <algorithm>

namespace qc::ui::gallery {

int Scale(int pixels, int dpi) {
    // Multiplies in 64 bits so a large size cannot overflow before the division. Fractions are
    // cut: 2 pixels at 120 dpi give 2, not 2.5.
    return int((long long)pixels * dpi / 96);
}

int ColumnCount(int tileWidth, int spacingX, int width) {
    const int cell = tileWidth + spacingX;
    if (cell <= 0)
        return 1;
    // With tiles of 100 and spacing 10, a width of 320 gives (20 + 320 - 10) / 110 = 3 columns,
    // although the third tile ends at 330; a width of 319 gives 2.
    return std::max(1, (tileWidth / 5 + width - spacingX) / cell);
}

SingleItemSizes ComputeSingleItemSizes(int width, Size2 tile, Size2 preview, Size2 spacing,
                                       int dpiX, int dpiY) {
    SingleItemSizes s;
    // Narrow galleries (fewer than three columns) give the picture the whole width.
    if (ColumnCount(tile.cx, spacing.cx, width) < 3) {
        const int w = std::max(1, width - 3 * spacing.cx - Scale(4, dpiX));
        // For example, width 500 with spacing 10 at 96 dpi gives a picture of 466 x 262.
        s.preview = {w, 9 * w / 16};
    } else {
        s.preview = {2 * preview.cx, 2 * preview.cy};
    }
    // Pictures are decoded at this size: never more than 4096 a side.
    s.preview.cx = std::min(s.preview.cx, 4096);
    // The lower bound matters for a picture 1 pixel wide, whose 9:16 height comes out as 0.
    s.preview.cy = std::max(1, std::min(s.preview.cy, 4096));
    s.tile = {s.preview.cx + Scale(4, dpiX), s.preview.cy + Scale(24, dpiY)};
    return s;
}

int WantedCacheSlots(int columns, int height, int rowHeight) {
    if (rowHeight <= 0)
        return 1;
    // Four columns, height 600 and rows of 150 give 5 rows, 20 tiles and so 30 slots; the extra
    // row covers one that is partly scrolled in.
    return std::max(1, columns * (height / rowHeight + 1) * 3 / 2);
}

bool CacheNeedsRebuild(int slots, int wanted) {
    // The quarter is slack against rebuilding on small resizes: 30 slots stay for a wanted 37 and
    // are rebuilt for 38.
    return std::abs(slots - wanted) > slots / 4;
}

RECT TileRectFromIndex(Size2 tile, Size2 spacing, int columns, int index) {
    columns = std::max(1, columns);
    const int cellW = tile.cx + spacing.cx, cellH = tile.cy + spacing.cy;
    const int col = index % columns, row = index / columns;
    return RECT{spacing.cx + cellW * col, spacing.cy + cellH * row, cellW * (col + 1),
                cellH * (row + 1)};
}

int TileIndexAt(Size2 tile, Size2 spacing, int columns, POINT p) {
    const int cellW = std::max(1, tile.cx + spacing.cx), cellH = std::max(1, tile.cy + spacing.cy);
    if (p.x < 0 || p.y < 0)
        return -1;
    return p.x / cellW + p.y / cellH * std::max(1, columns);
}

int GridHeight(Size2 tile, Size2 spacing, int columns, int count) {
    columns = std::max(1, columns);
    // Rounds up to whole rows: 7 tiles in 3 columns take 3 rows, and no tiles give height 0.
    return (tile.cy + spacing.cy) * ((count + columns - 1) / columns);
}

RECT TileZoneRect(const RECT& r, int zone, Size2 cornerIcon, int dpiX, int dpiY) {
    // A zone number other than the two known ones leaves this rectangle empty.
    RECT z{};
    if (zone == kZoneMenu) {
        z.right = r.right - Scale(2, dpiX);
        z.left = z.right - Scale(20, dpiX);
        z.bottom = r.bottom - Scale(26, dpiY);
        z.top = z.bottom - Scale(12, dpiY);
    } else if (zone == kZoneFavourite) {
        z.left = r.right - cornerIcon.cx;
        z.right = r.right - Scale(4, dpiX);
        z.top = r.top + Scale(2, dpiY);
        z.bottom = z.top + cornerIcon.cy;
    }
    return z;
}

bool RectsOverlap(const RECT& a, const RECT& b) {
    return std::min(a.right, b.right) - std::max(a.left, b.left) > 0 &&
           std::min(a.bottom, b.bottom) - std::max(a.top, b.top) > 0;
}

int CornerIconSide(int previewHeight) {
    return previewHeight * 3 / 10;
}

} // namespace qc::ui::gallery
