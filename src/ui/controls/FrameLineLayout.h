#pragma once
// The geometry of the frame strip: frame cells with their captions, each followed by an effect
// cell, wrapped into rows and scrolled vertically in steps of 4 pixels. Sizes are in pixels,
// already scaled to the screen.

#include "platform/win/WinTypes.h"

namespace qc::ui {

struct FrameLineLayout {
    int frameWidth = 116;
    int frameHeight = 72;
    int effectWidth = 32;
    int effectHeight = 32;
    int frameMargin = 8;
    int effectMargin = 6;
    int topMargin = 8;
    int captionHeight = 24;
    bool framesOnly = false;
    static constexpr int kScrollBarWidth = 16;
    static constexpr int kScrollUnit = 4;

    int FramePitch() const { return frameWidth + 2 * frameMargin; }
    int CellPitch() const {
        return framesOnly ? FramePitch() : FramePitch() + effectWidth + 2 * effectMargin;
    }
    // At least one column, whatever the width.
    int Columns(int clientWidth) const;
    int RowHeight() const;
    // The frame (or effect) cell of item i; scrollPosition in units of 4 pixels.
    RECT ItemRect(int clientWidth, int index, bool effect, int scrollPosition) const;
    // The largest scroll position for count items (0 when everything fits).
    int ScrollRange(int clientWidth, int clientHeight, int count) const;
};

// WM_VSCROLL: the new position for a scroll code (a line is 6 units, a page 30), clamped to
// 0..range; thumb codes take thumbPosition.
int ScrollPositionFor(int code, int position, int thumbPosition, int range);

// A width × height picture fitted into the cell less inset on every side, keeping its aspect.
RECT FitRectKeepAspect(int width, int height, const RECT& cell, int inset);

} // namespace qc::ui
