#pragma once
// Cursors made by the program from two monochrome planes, as the platform's CreateCursor takes
// them: rows of the AND and XOR planes, each row a whole number of 16-bit words. Handles of made
// cursors lie above the standard ids and stay valid until DestroyCursor.
//
// Pixel meaning (AND, XOR): (1, 0) transparent, (0, 0) black, (0, 1) white, (1, 1) inverted. X11
// cursors cannot invert the screen, so inverted pixels are shown black.

#include <cstdint>
#include <vector>

#include "platform/gfx/Image.h"
#include "platform/window/core/Messages.h"

namespace wk {

constexpr int SM_CXCURSOR = 13;
constexpr int SM_CYCURSOR = 14;

// Largest side of a made cursor.
constexpr int kMaxCursorSide = 256;

struct CursorPlanes {
    int width = 0;
    int height = 0;
    POINT hotSpot{};
    int rowBytes = 0; // bytes per row of each plane (even)
    std::vector<std::uint8_t> andPlane;
    std::vector<std::uint8_t> xorPlane;

    // The bit of a plane at (x, y), y from the top.
    static bool Bit(const std::vector<std::uint8_t>& plane, int rowBytes, int x, int y) {
        return (plane[size_t(y) * size_t(rowBytes) + size_t(x / 8)] >> (7 - x % 8)) & 1;
    }
};

// Bytes per row of a plane of the given width: whole 16-bit words.
inline int CursorRowBytes(int width) {
    return ((width + 15) / 16) * 2;
}

// Makes a cursor from planes of CursorRowBytes(width) bytes per row, top row first. 0 when a side
// is out of range or a plane is missing.
HCURSOR CreateCursor(int hotX, int hotY, int width, int height, const void* andPlane,
                     const void* xorPlane);
// A made cursor stretched (nearest pixel) to cx by cy, hot spot scaled with it; 0 when c is not a
// made cursor.
HCURSOR CopyCursor(HCURSOR c, int cx, int cy);
// Frees a made cursor; FALSE for standard cursors and unknown handles.
BOOL DestroyCursor(HCURSOR c);
// The planes of a made cursor, or null.
const CursorPlanes* GetCursorPlanes(HCURSOR c);
// The picture of a made cursor as BGRA (transparent pixels have alpha 0).
gfx::Image CursorToImage(const CursorPlanes& planes);

// The system cursor size (SM_CXCURSOR): 32 scaled to the DPI unless the backend or a test set it.
int GetCursorSize();
void SetCursorSize(int side); // 0: back to the DPI-scaled default

} // namespace wk
