/*
 * Checks the meter's pixel layout, gradient, painting and input limits in a headless window, then
 * the resizing of the page around it. MeterTest places the bars at the origin of a larger frame,
 * so a pixel of the rendered frame has the same coordinates in the meter. Expected positions
 * follow from the client size: a height of 102 at 96 DPI leaves 100 rows for levels, which makes
 * one row one percent. The setters return true for "nothing changed", so EXPECT_FALSE marks a real
 * change.
 */
#include "ui/controls/VolumeBars.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/window/core/Theme.h"
#include "platform/window/headless/Harness.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using test::At;

// The harness is declared first, so it is built before the windows and outlives them.
struct MeterTest : ::testing::Test {
    wk::test::Harness h;
    wk::Wnd frame;
    CVolumeBars bars;
    void Make(int width, int height) {
        ASSERT_TRUE(frame.CreateEx(0, "Frame", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 300, 300}, nullptr, 0));
        ASSERT_TRUE(bars.CreateEx(0, "CVolumeBars", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                  RECT{0, 0, width, height}, &frame, 7));
    }
};

TEST_F(MeterTest, LayoutOfBarsGapsAndMargins) {
    struct Case {
        int width;
        int bars;
        std::optional<double> barWidth, gap;
        int margin, gapPx, barPx, step;
    };
    // clang-format off
    const Case cases[] = {
        {26,  2, {},   0.1,  1, 3,  10, 13},
        {26,  2, {},   {},   1, 1,  11, 12},   // the gap is the margin
        {100, 4, {},   0.05, 5, 5,  18, 23},
        {100, 3, 0.2,  {},   5, 15, 20, 35},   // the room left over between the bars
        {100, 1, 0.2,  {},   5, 70, 20, 90},
        {10,  10000, {}, 0.1, 0, 1, 1, 2},     // bars never narrower than a pixel
        {30,  2, {},   0.05, 2, 2,  12, 14},   // 1.5 rounds to 2, ties to even
    };
    // clang-format on
    Make(26, 100);
    // One window serves all the cases, so each sets width, bar width and gap anew, empty values
    // included. For the last case the margin and the gap are both 1.5, rounded to 2, and the bars
    // get (26 - 2) / 2 = 12 pixels.
    for (const Case& c : cases) {
        bars.MoveWindow(0, 0, c.width, 100);
        bars.SetBarWidth(c.barWidth);
        bars.SetGap(c.gap);
        bars.SetLevels(std::vector<double>(size_t(c.bars), 0.5), false);
        EXPECT_EQ(bars.GetMarginPx(), c.margin) << c.width << "/" << c.bars;
        EXPECT_EQ(bars.GetGapPx(), c.gapPx) << c.width << "/" << c.bars;
        EXPECT_EQ(bars.GetBarWidthPx(), c.barPx) << c.width << "/" << c.bars;
        EXPECT_EQ(bars.GetStepPx(), c.step) << c.width << "/" << c.bars;
    }
}

TEST_F(MeterTest, StripColoursChangeAtHalfThreeQuartersAndNinetyFivePercent) {
    // 37 puts the limits between rows: 18.5, 27.75 and 35.15 round to 18, 28 and 35. The top blend
    // then has just two rows, one yellow and one red.
    for (int H : {100, 37, 200}) {
        // Each height gets new windows, the child going before its parent; in the first pass there
        // is nothing to destroy yet.
        bars.DestroyWindow();
        frame.DestroyWindow();
        Make(26, H);
        const gfx::Image& strip = bars.GetStrip();
        ASSERT_EQ(strip.Height(), H);
        auto fromBottom = [&](int row) { return At(strip, 0, H - 1 - row); };
        const int a = int(std::nearbyint(0.5 * H)), b = int(std::nearbyint(0.75 * H)),
                  c = int(std::nearbyint(0.95 * H));
        EXPECT_EQ(fromBottom(0), CVolumeBars::kLow) << H;
        EXPECT_EQ(fromBottom(a - 1), CVolumeBars::kLow) << H;
        EXPECT_EQ(fromBottom(a), CVolumeBars::kLow) << H; // the blend starts with green
        // The second row of the blend has already left green, as even 10 rows at height 37 give a
        // step of 256 / 9 = 28.
        EXPECT_NE(fromBottom(a + 1), CVolumeBars::kLow) << H;
        EXPECT_EQ(fromBottom(b - 1), CVolumeBars::kMiddle) << H; // and ends with yellow
        EXPECT_EQ(fromBottom(c - 1), CVolumeBars::kMiddle) << H;
        EXPECT_EQ(fromBottom(c), CVolumeBars::kMiddle) << H;
        EXPECT_EQ(fromBottom(H - 1), CVolumeBars::kHigh) << H;
    }
}

TEST_F(MeterTest, LevelsPeaksAndRepaints) {
    Make(26, 102);
    bars.SetGap(0.1);
    bars.SetPeakHeight(2);
    EXPECT_FALSE(bars.SetLevels({1.0, 0.4}, true));
    const int x0 = bars.GetMarginPx(), x1 = x0 + bars.GetStepPx();
    const int mid0 = x0 + bars.GetBarWidthPx() / 2, mid1 = x1 + bars.GetBarWidthPx() / 2;
    gfx::Image shot = h.Render(frame.m_hWnd);
    // Inner height 100 from y 1 to 100: a full bar shows the red top, 0.4 green only.
    EXPECT_EQ(At(shot, mid0, 1), CVolumeBars::kHigh);
    EXPECT_EQ(At(shot, mid0, 100), CVolumeBars::kLow);
    EXPECT_EQ(At(shot, mid1, 100), CVolumeBars::kLow);
    // A level of 0.4 fills rows 61 to 100. Row 59 lies above the bar and is background, hence
    // neither green nor yellow below.
    EXPECT_EQ(At(shot, mid1, 61), CVolumeBars::kLow);
    EXPECT_NE(At(shot, mid1, 59), CVolumeBars::kLow);
    EXPECT_NE(At(shot, mid1, 59), CVolumeBars::kMiddle);

    EXPECT_FALSE(bars.SetPeaks({0.85, 0.5}, true));
    shot = h.Render(frame.m_hWnd);
    // The marker's first row is 101 less the peak in percent. 0.85 is over the default warning
    // level of 0.8 and turns red, while 0.5 stays yellow.
    EXPECT_EQ(At(shot, mid0, 101 - 85), RGB(255, 0, 0));
    EXPECT_EQ(At(shot, mid1, 101 - 50), RGB(255, 255, 0));
    // A peak is drawn whatever the level: the second bar is empty here and still shows its marker
    // at 0.7.
    bars.SetPeaks({0.0, 0.7}, true);
    bars.SetLevels({0.0, 0.0}, true);
    shot = h.Render(frame.m_hWnd);
    EXPECT_NE(At(shot, mid0, 101), RGB(255, 255, 0)); // peak 0: no marker
    EXPECT_EQ(At(shot, mid1, 101 - 70), RGB(255, 255, 0));
    // This setter does not repaint by itself; the new levels on the next line do.
    bars.SetPeakHeight(0);
    bars.SetLevels({0.1, 0.1}, true);
    shot = h.Render(frame.m_hWnd);
    EXPECT_NE(At(shot, mid1, 101 - 70), RGB(255, 255, 0));

    // The same values again: nothing changed, nothing painted.
    h.Pump();
    // Read after the pump, so that paints still pending from the steps above are not counted as
    // new.
    const int paints = bars.m_nPaints;
    EXPECT_TRUE(bars.SetLevels({0.1, 0.1}, true));
    EXPECT_TRUE(bars.SetPeaks({0.0, 0.7}, true));
    h.Pump();
    EXPECT_EQ(bars.m_nPaints, paints);
}

// The meter sits beside the tracks: between and above its bars it shows the theme's background,
// not the desktop's (a black strip once).
TEST_F(MeterTest, BackgroundIsTheThemes) {
    Make(26, 102);
    bars.SetGap(0.1);
    bars.SetLevels({0.2, 0.2}, true);
    const gfx::Image shot = h.Render(frame.m_hWnd);
    const COLORREF theme = wk::Theme::Get().GetColor(wk::ThemeColor::Window);
    // The middle of the space between the bars: margin 1, bar 10 and half of the gap of 3 give
    // column 12.
    const int gap =
        bars.GetMarginPx() + bars.GetBarWidthPx() + (bars.GetStepPx() - bars.GetBarWidthPx()) / 2;
    EXPECT_EQ(At(shot, 0, 50), theme);
    if (bars.GetStepPx() - bars.GetBarWidthPx() >= 2) {
        EXPECT_EQ(At(shot, gap, 50), theme);
    }
    // A level of 0.2 fills rows 81 to 100, so row 30 is well above it.
    EXPECT_EQ(At(shot, bars.GetMarginPx() + bars.GetBarWidthPx() / 2, 30), theme)
        << "above a bar's level";
}

// Levels outside 0 to 1 once made the strip copy read rows outside the strip.
TEST_F(MeterTest, OutOfRangeLevelsAreClamped) {
    Make(26, 60);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Stored as 0, 1 and 0. The count also grows from two to three, which alone makes this a
    // change.
    EXPECT_FALSE(bars.SetLevels({-0.5, 1.7, nan}, true));
    EXPECT_FALSE(bars.SetPeaks({nan, 3.0, -1.0}, true));
    EXPECT_EQ(bars.GetBarCount(), 3u);
    h.Render(frame.m_hWnd);
    EXPECT_TRUE(bars.SetLevels({0.0, 1.0, 0.0}, true)); // what they were clamped to
    EXPECT_TRUE(bars.SetLevels({-3.0, 9.0, nan}, true));
    // Far more bars than the 26 columns can hold: the layout falls back to one-pixel bars and
    // painting stops at the right edge.
    EXPECT_FALSE(bars.SetLevels(std::vector<double>(10000, 0.5), true));
    h.Render(frame.m_hWnd);
}

TEST(VolumeIndicator, MeterAndScaleFollowThePageHeight) {
    for (int dpi : {96, 192}) {
        wk::test::Harness h;
        h.SetDpi(dpi);
        wk::Wnd frame;
        ASSERT_TRUE(frame.CreateEx(0, "Frame", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 800, 1200}, nullptr, 0));
        CVolumeIndicator page;
        ASSERT_TRUE(page.CreatePage(&frame, RECT{0, 0, 130 * dpi / 96, 420 * dpi / 96}));
        ASSERT_TRUE(page.GetBars().m_hWnd);
        EXPECT_EQ(page.GetBars().GetDlgCtrlID(), 2580u);
        RECT pageRect = page.GetRectInParent();
        const RECT meter = page.GetBars().GetRectInParent();
        const RECT minus30 = page.GetDlgItem(2584)->GetRectInParent();
        const RECT zero = page.GetDlgItem(2581)->GetRectInParent();
        // The growth is split by the page's resize shares: the meter's left edge moves 20 and its
        // right edge 40, while the -30 label goes down 60 and its right edge moves 10. The
        // tolerance of 1 allows for rounding.
        const int dx = 40, dy = 120;
        page.MoveWindow(0, 0, pageRect.Width() + dx, pageRect.Height() + dy);
        const RECT meter2 = page.GetBars().GetRectInParent();
        EXPECT_NEAR(meter2.left, meter.left + dx / 2, 1) << dpi;
        EXPECT_NEAR(meter2.right, meter.right + dx, 1) << dpi;
        EXPECT_EQ(meter2.top, meter.top) << dpi;
        EXPECT_NEAR(meter2.bottom, meter.bottom + dy, 1) << dpi;
        const RECT minus30b = page.GetDlgItem(2584)->GetRectInParent();
        EXPECT_NEAR(minus30b.top, minus30.top + dy / 2, 1) << dpi;
        EXPECT_NEAR(minus30b.right, minus30.right + dx / 4, 1) << dpi;
        EXPECT_EQ(page.GetDlgItem(2581)->GetRectInParent().top, zero.top) << dpi;
        // Even without a redraw the first levels set the bar count and so trigger the layout that
        // the gap below is read from.
        EXPECT_FALSE(page.SetLevels({0.5, 0.5}, false));
        EXPECT_EQ(page.GetBars().GetGapPx(),
                  int(std::nearbyint(page.GetBars().GetRectInParent().Width() * 0.1)));
        page.Repaint();
    }
}

} // namespace
} // namespace qc::ui
