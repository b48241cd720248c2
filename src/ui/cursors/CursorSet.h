#pragma once
// The editor's cursors, made once at start-up and shared by the canvas, the timeline and the
// other editing windows. System and resource cursors are shared and never destroyed here; the four
// cursors drawn from mask bitmaps are destroyed with the set when the set made them.

#include <optional>
#include <string>

#include "platform/window/core/Cursor.h"
#include "ui/cursors/MaskBitmap.h"

namespace qc::ui {

using wk::HCURSOR;

struct CursorSet {
    HCURSOR m_hArrow = 0;
    HCURSOR m_hIBeam = 0;
    HCURSOR m_hHand = 0;
    HCURSOR m_hCursor558 = 0;
    HCURSOR m_hCursor559 = 0;
    HCURSOR m_hCursor561 = 0;
    HCURSOR m_hSizeNWSE = 0;
    HCURSOR m_hSizeNESW = 0;
    HCURSOR m_hSizeWE = 0;
    HCURSOR m_hSizeNS = 0;
    HCURSOR m_hSizeAll = 0;
    HCURSOR m_hResize[8] = {}; // N, NE, E, SE, S, SW, W, NW
    HCURSOR m_hCursor9111 = 0;
    HCURSOR m_hDirection[8] = {}; // resources 310 to 317
    HCURSOR m_hCross = 0;
    bool m_bOwnCross = false;
    HCURSOR m_hClosedCross = 0;
    bool m_bOwnClosedCross = false;
    HCURSOR m_hBlade = 0;
    bool m_bOwnBlade = false;
    HCURSOR m_hCursor330 = 0;
    HCURSOR m_hAddPoint = 0;
    bool m_bOwnAddPoint = false;
};

// Creates the process-wide set unless it exists.
void CreateCursorSet();
// The set, or null before creation and after destruction.
CursorSet* GetCursorSet();
// Destroys the drawn cursors the set made, then the set.
void DestroyCursorSet();

// A cursor from an AND mask and an XOR mask: square with the AND mask's width as side, rows taken
// in the order the bitmaps store them; the hot spot is the given one or the centre, with y taken
// as side - y for a bottom-up AND mask. 0 when the cursor cannot be made.
HCURSOR CreateMaskCursor(const MaskBitmap& andMask, const MaskBitmap& xorMask,
                         const POINT* hotSpot);
// The same at the system cursor size: masks of another height are stretched to it and the hot
// spot scaled with them. Sets owned and returns the made cursor, or clears owned and returns the
// fallback.
HCURSOR MakeSizedMaskCursor(HCURSOR fallback, const MaskBitmap* andMask, const MaskBitmap* xorMask,
                            bool& owned, const POINT* hotSpot);

// A cursor from the bytes of a cursor file (its first image; 1-bit images only); 0 when they are
// not one.
HCURSOR CreateCursorFromFile(const std::string& bytes);
// A cursor resource ("CURSOR", decimal id) in the cursor file format, made once and shared; 0
// when missing or unreadable.
HCURSOR LoadResourceCursor(unsigned id);
// A mask bitmap resource ("BITMAP", name); nullopt when missing or not a 1-bit bitmap.
std::optional<MaskBitmap> LoadMaskBitmapResource(const char* name);

} // namespace qc::ui
