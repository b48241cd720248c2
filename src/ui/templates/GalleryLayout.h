#pragma once
// The template gallery's geometry: tile grids of the group containers, the column count of a
// width, the one-template sizes, the size of the preview picture cache and the clickable zones of
// a tile. Plain arithmetic, in pixels.

#include <utility>

#include "platform/win/WinTypes.h"

namespace qc::ui::gallery {

struct Size2 {
    int cx = 0, cy = 0;
    friend bool operator==(const Size2&, const Size2&) = default;
};

// Pixels at 96 dpi scaled to the given dots per inch.
int Scale(int pixels, int dpi);

// Columns for a width: a last column cut by at most a fifth of a tile still counts; at least 1.
int ColumnCount(int tileWidth, int spacingX, int width);

// The sizes of a gallery that shows one template, for a client width (at the given DPI).
struct SingleItemSizes {
    Size2 preview, tile;
};
SingleItemSizes ComputeSingleItemSizes(int width, Size2 tile, Size2 preview, Size2 spacing,
                                       int dpiX, int dpiY);

// How many cached pictures make about one and a half screens of tiles, and whether a cache of
// `slots` is rebuilt for that number.
int WantedCacheSlots(int columns, int height, int rowHeight);
bool CacheNeedsRebuild(int slots, int wanted);

// A container's grid: the cell of a tile index (the spacing is each cell's left and top margin).
RECT TileRectFromIndex(Size2 tile, Size2 spacing, int columns, int index);
// The index whose cell holds the point (it may lie in the spacing or past the last tile).
int TileIndexAt(Size2 tile, Size2 spacing, int columns, POINT p);
// Height of a grid of `count` tiles.
int GridHeight(Size2 tile, Size2 spacing, int columns, int count);

// Zones of a tile rectangle: 0 the menu button, 2 the favourite corner icon (of the given size).
constexpr int kZoneMenu = 0, kZoneFavourite = 2;
RECT TileZoneRect(const RECT& tile, int zone, Size2 cornerIcon, int dpiX, int dpiY);

// Rectangles that only touch do not overlap.
bool RectsOverlap(const RECT& a, const RECT& b);

// The side of the favourite corner icon for a picture height.
int CornerIconSide(int previewHeight);

} // namespace qc::ui::gallery
