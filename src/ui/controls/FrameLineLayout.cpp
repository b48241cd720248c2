/*
 * Works out where the frame and effect cells of a scrolling grid lie, how far it scrolls and how a
 * picture fits a cell, by arithmetic alone. Cell rectangles and scroll range rest on the same
 * column count and row height, so they must be given the same client width to agree. Scroll
 * positions count steps of kScrollUnit pixels, not pixels.
 */
#include "ui/controls/FrameLineLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/window/core/Messages.h"

namespace qc::ui {

int FrameLineLayout::Columns(int clientWidth) const {
    const int pitch = std::max(1, CellPitch());
    // At least one column, however narrow the window, because callers divide by this result.
    return std::max(1, (clientWidth - kScrollBarWidth) / pitch);
}

int FrameLineLayout::RowHeight() const {
    const int frameRow = topMargin + captionHeight + frameHeight;
    // The taller kind of cell sets the row height; effects count as 0 when only frames are shown.
    return std::max(frameRow, framesOnly ? 0 : topMargin + captionHeight + effectHeight);
}

RECT FrameLineLayout::ItemRect(int clientWidth, int index, bool effect, int scrollPosition) const {
    const int columns = Columns(clientWidth);
    const int rowHeight = RowHeight();
    // With 4 columns, index 6 lands in column 2 of row 1, both counted from 0.
    const int column = CellPitch() * (index % columns);
    const int rowTop = (index / columns) * rowHeight;
    RECT r{};
    if (effect) {
        const int used = framesOnly ? 0 : topMargin + captionHeight + effectHeight;
        r.left = column + FramePitch() + effectMargin;
        r.right = r.left + effectWidth;
        // Centres the effect in its row: a row of 100 with 60 used moves it down by 20.
        r.top = rowTop + topMargin + (rowHeight - used) / 2;
        r.bottom = r.top + effectHeight;
    } else {
        r.left = frameMargin + column;
        r.right = r.left + frameWidth;
        r.top = rowTop + topMargin;
        r.bottom = r.top + frameHeight;
    }
    r.top -= kScrollUnit * scrollPosition;
    r.bottom -= kScrollUnit * scrollPosition;
    return r;
}

int FrameLineLayout::ScrollRange(int clientWidth, int clientHeight, int count) const {
    // Counts full rows, and the next line adds one more: 10 items in 4 columns give 2 + 1 = 3
    // rows.
    const int rows = std::max(0, count) / Columns(clientWidth);
    // Widened before multiplying, so a long list does not overflow an int.
    const long long content = topMargin + static_cast<long long>(RowHeight()) * (rows + 1);
    if (content <= clientHeight)
        return 0;
    return int((content - clientHeight) / kScrollUnit);
}

int ScrollPositionFor(int code, int position, int thumbPosition, int range) {
    int p = position;
    switch (UINT(code)) {
    case wk::SB_LINEUP:
        p -= 6;
        break;
    case wk::SB_LINEDOWN:
        p += 6;
        break;
    case wk::SB_PAGEUP:
        p -= 30;
        break;
    case wk::SB_PAGEDOWN:
        p += 30;
        break;
    case wk::SB_TOP:
        p = 0;
        break;
    case wk::SB_BOTTOM:
        p = range;
        break;
    case wk::SB_THUMBPOSITION:
    case wk::SB_THUMBTRACK:
        p = thumbPosition;
        break;
    default:
        break;
    }
    // Unknown codes keep the position but are still clamped: a line up from 4 gives -2 and so 0.
    // The inner max keeps the bounds in order for a negative range.
    return std::clamp(p, 0, std::max(0, range));
}

RECT FitRectKeepAspect(int width, int height, const RECT& cell, int inset) {
    const double fw = (cell.right - cell.left) - 2.0 * inset;
    const double fh = (cell.bottom - cell.top) - 2.0 * inset;
    // The tiny addend avoids a division by zero for a picture of height 0.
    const double a = width / (height + 1e-7);
    double x = cell.left + inset, y = cell.top + inset, w = fw, h = fh;
    // A picture wider in shape than the cell takes the full width: 200x100 in a 100x100 cell
    // without inset becomes 100x50, placed 25 down. Otherwise it takes the full height and is
    // centred sideways.
    if (a >= fw / (fh + 1e-7)) {
        h = fw / a;
        y += (fh - h) / 2;
    } else {
        w = fh * a;
        x += (fw - w) / 2;
    }
    // Position and size each rounded to the nearest.
    const LONG left = LONG(std::lround(x));
    const LONG top = LONG(std::lround(y));
    return RECT{left, top, left + LONG(std::lround(w)), top + LONG(std::lround(h))};
}

} // namespace qc::ui
