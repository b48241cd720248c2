/*
 * Checks the frame strip's arithmetic without opening a window: how many cells fit in a row, where
 * an item's frame and effect rectangles fall, how far the strip scrolls and how a picture is
 * fitted into a cell. The expected values are mostly sums of the default sizes, so a changed
 * default fails here until the sums are reworked with it.
 */
#include "ui/controls/FrameLineLayout.h"

#include <gtest/gtest.h>

#include "platform/window/core/Messages.h"

namespace qc::ui {
namespace {

// Defaults: frame pitch 132, cell pitch 176, row height 104.
TEST(FrameLineLayout, CellsWrapIntoRowsAndNarrowWindowsKeepOneColumn) {
    const FrameLineLayout l;
    // The 16 matches kScrollBarWidth: with one pixel less, 527 remain for cells and a third pitch
    // of 176 no longer fits.
    EXPECT_EQ(l.Columns(16 + 3 * 176), 3);
    EXPECT_EQ(l.Columns(16 + 3 * 176 - 1), 2);
    EXPECT_EQ(l.Columns(50), 1);
    EXPECT_EQ(l.Columns(0), 1);
    const RECT f = l.ItemRect(16 + 2 * 176, 3, false, 0); // second row, second column
    EXPECT_EQ(f.left, 8 + 176);
    EXPECT_EQ(f.right, 8 + 176 + 116);
    EXPECT_EQ(f.top, 104 + 8);
    EXPECT_EQ(f.bottom, 104 + 8 + 72);
    const RECT e = l.ItemRect(16 + 2 * 176, 3, true, 0);
    EXPECT_EQ(e.left, 176 + 132 + 6);
    EXPECT_EQ(e.right, 176 + 132 + 6 + 32);
    // The effect cell is centred on the frame beside it: it runs from 132 to 164, so its middle is
    // at 148, as is that of the frame (112 to 184).
    EXPECT_EQ(e.top, 104 + 8 + (104 - 64) / 2);
    EXPECT_EQ(e.bottom, e.top + 32);
    const RECT scrolled = l.ItemRect(16 + 2 * 176, 3, false, 5);
    EXPECT_EQ(scrolled.top, f.top - 20);
    EXPECT_EQ(scrolled.bottom, f.bottom - 20);
}

TEST(FrameLineLayout, FramesOnlyDropsEffectCellsFromPitchAndRowHeight) {
    FrameLineLayout l;
    l.effectHeight = 200; // taller than a frame row: counts only with effect cells
    EXPECT_EQ(l.RowHeight(), 8 + 24 + 200);
    l.framesOnly = true;
    EXPECT_EQ(l.RowHeight(), 104);
    EXPECT_EQ(l.CellPitch(), 132);
    EXPECT_EQ(l.Columns(16 + 3 * 132), 3);
    EXPECT_EQ(l.ItemRect(16 + 3 * 132, 2, false, 0).left, 8 + 2 * 132);
}

TEST(FrameLineLayout, ScrollRangeAndStepsAreClamped) {
    const FrameLineLayout l;
    // One column, 10 items: content 8 + 104 × 11 = 1152 over a 400-pixel window → 188 units.
    EXPECT_EQ(l.ScrollRange(100, 400, 10), (1152 - 400) / 4);
    EXPECT_EQ(l.ScrollRange(100, 2000, 10), 0);
    EXPECT_EQ(l.ScrollRange(100, 400, 0), 0);
    // The range here is 259928 units, which would turn negative if it were cut to a signed 16-bit
    // value.
    EXPECT_GT(l.ScrollRange(100, 400, 10000), 0);
    struct Row {
        UINT code;
        int position, thumb, range, expected;
    };
    // Line up from 3 gives -3 and is raised to 0; page down from 80 gives 110 and is cut to 100.
    // The thumb rows ignore the old position but are still clamped.
    const Row rows[] = {
        {wk::SB_LINEDOWN, 0, 0, 100, 6},      {wk::SB_LINEUP, 3, 0, 100, 0},
        {wk::SB_PAGEDOWN, 80, 0, 100, 100},   {wk::SB_PAGEUP, 80, 0, 100, 50},
        {wk::SB_TOP, 40, 0, 100, 0},          {wk::SB_BOTTOM, 40, 0, 100, 100},
        {wk::SB_THUMBTRACK, 40, 77, 100, 77}, {wk::SB_THUMBPOSITION, 40, 500, 100, 100},
        {wk::SB_LINEDOWN, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(ScrollPositionFor(int(r.code), r.position, r.thumb, r.range), r.expected)
            << r.code << ' ' << r.position;
    }
    // A line is 24 pixels, a page 120.
    EXPECT_EQ(ScrollPositionFor(int(wk::SB_LINEDOWN), 0, 0, 100) * FrameLineLayout::kScrollUnit,
              24);
    EXPECT_EQ(ScrollPositionFor(int(wk::SB_PAGEDOWN), 0, 0, 100) * FrameLineLayout::kScrollUnit,
              120);
}

TEST(FrameLineLayout, FittingKeepsTheAspectCentred) {
    // Inset 5 leaves an inner box of 106 × 62. The smaller of the two ratios decides the scale:
    // width for 300 × 100, height for 50 × 100.
    const RECT cell{0, 0, 116, 72};
    // Wide picture: full inner width 106, height 106 / 3 = 35.3 → 35, top 5 + 13.3 → 18.
    const RECT wide = FitRectKeepAspect(300, 100, cell, 5);
    EXPECT_EQ(wide.left, 5);
    EXPECT_EQ(wide.right, 111);
    EXPECT_EQ(wide.top, 18);
    EXPECT_EQ(wide.bottom, 18 + 35);
    // Tall picture: full inner height 62, width 31, centred in 106.
    const RECT tall = FitRectKeepAspect(50, 100, cell, 5);
    EXPECT_EQ(tall.top, 5);
    EXPECT_EQ(tall.bottom, 67);
    EXPECT_EQ(tall.right - tall.left, 31);
    EXPECT_EQ(tall.left, 43); // 5 + (106 − 31) / 2 = 42.5 → 43
    // A 0 × 0 picture stays inside the cell.
    const RECT none = FitRectKeepAspect(0, 0, cell, 5);
    EXPECT_GE(none.left, 5);
    EXPECT_LE(none.right, 111);
}

} // namespace
} // namespace qc::ui
