/*
 * Tests the equalizer view in headless windows: geometry, mouse handling and painted colours. The
 * fixture holds a view of 300 by 150 pixels, and Shot renders it, which also makes the view
 * measure its margins. Tests that need positions therefore call Shot before BandPoint,
 * GetResetRect or the hit tests. Mouse input goes in through the harness, and the results are read
 * from m_dValues, from the hot and drag bands and from the changes collected in Sink.
 */
#include "ui/controls/SplineView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/gfx/Canvas.h"
#include "platform/window/headless/Harness.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using test::At;

// Keeps the gain events in the order they arrive, so tests can check single steps of a drag.
struct Sink : CSplineViewEvents {
    struct Change {
        int band;
        double gain;
    };
    std::vector<Change> changes;
    void OnBandGainChanged(int band, double gain) override { changes.push_back({band, gain}); }
};

class SplineViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Recorder", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 400, 200}, nullptr, 0));
        // The size matters: the expected geometry below is worked out from 300, 150 and the middle
        // row 75.
        ASSERT_TRUE(view.Create("CSplineView", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                RECT{0, 0, 300, 150}, &parent, 2315));
        view.m_pEvents = &sink;
        view.m_clrText = RGB(0, 0, 0);
    }
    gfx::Image Shot() { return h.Render(view); }
    // The label column and margins as the view measures them.
    void Margins(int& a, int& v) {
        gfx::Image scratch(10, 10);
        gfx::Canvas c(scratch);
        c.SelectFont(view.m_font);
        RECT r{0, 0, 10, 10};
        c.DrawText("+12 dB", r, gfx::DT_CALCRECT | gfx::DT_SINGLELINE);
        // Integer arithmetic must round as OnPaint does: a width of 31 gives 46 both as 31 * 3 / 2
        // and as 31 + 31 / 2.
        a = (r.right - r.left) * 3 / 2;
        v = (r.bottom - r.top) + (r.bottom - r.top) / 3;
    }
    // Truncates the half pixel, so 72.5 becomes pixel 72, the one that the line covers. Needs a
    // prior Shot, since the left margin is −1 before it.
    POINT BandPoint(int band) {
        double x = 0, y = 0;
        view.GetBandPoint(band, view.GetLeftMargin(), x, y);
        return POINT{int(x), int(y)};
    }
    wk::test::Harness h;
    wk::test::Recorder parent;
    CSplineView view;
    Sink sink;
};

TEST_F(SplineViewTest, GeometryFollowsTheMargins) {
    view.m_dValues[1] = 6.0;
    view.m_dValues[10] = -12.0;
    view.m_dValues[5] = 40.0; // drawn clamped, kept as given
    Shot();
    int a = 0, v = 0;
    Margins(a, v);
    ASSERT_GT(a, 0);
    EXPECT_EQ(view.GetLeftMargin(), a);
    EXPECT_EQ(view.GetVertMargin(), v);
    EXPECT_EQ(view.GetDash(), double(a / 12));
    const double span = 150 - 2.0 * v;
    struct Row {
        int band;
        double gain;
    };
    // Row bands count from 0 and m_dValues from 1, so band 4 reads the stored 40.0 and expects
    // 12.0, while band 5 was not set and gives 0.0.
    for (const Row& r : {Row{0, 6.0}, Row{4, 12.0}, Row{5, 0.0}, Row{9, -12.0}}) {
        double x = 0, y = 0;
        EXPECT_EQ(view.GetBandPoint(r.band, a, x, y), r.gain);
        EXPECT_EQ(x, a + std::round((300 - 2.0 * a + 2.0 * a / 3.0) * r.band / 9) + 0.5) << r.band;
        EXPECT_EQ(y, std::round(75 - span * r.gain / 24) + 0.5) << r.band;
    }
    EXPECT_EQ(view.m_dValues[5], 40.0);
    double x = 0, yTop = 0, yZero = 0, yBottom = 0;
    view.GetBandPoint(-1, a, x, yTop);
    view.GetBandPoint(-2, a, x, yZero);
    view.GetBandPoint(-3, a, x, yBottom);
    EXPECT_EQ(yTop, std::round(75 - span / 2) + 0.5);
    EXPECT_EQ(yZero, 75.5);
    EXPECT_EQ(yBottom, std::round(75 + span / 2) + 0.5);
    const RECT reset = view.GetResetRect();
    EXPECT_EQ(reset.left, 0);
    EXPECT_EQ(reset.right, a);
    EXPECT_EQ(reset.top, int(std::round(yZero - v / 2)));
    EXPECT_EQ(reset.bottom, int(std::round(yZero + v / 2)));

    // Columns: band 0 reaches back by the dash; each one ends at x + half + 1 (excluded).
    double x0 = 0, x1 = 0, y = 0;
    view.GetBandPoint(0, a, x0, y);
    view.GetBandPoint(1, a, x1, y);
    const int half = int(std::round((x1 - x0) / 2));
    EXPECT_EQ(view.HitTestBand(150, POINT{int(std::round(x0 - view.GetDash())), 5}), 0);
    EXPECT_EQ(view.HitTestBand(150, POINT{int(std::round(x0 - view.GetDash())) - 1, 5}), -1);
    EXPECT_EQ(view.HitTestBand(150, POINT{int(std::round(x0 + half + 1)) - 1, 149}), 0);
    // The columns overlap, so the first pixel past band 0 is already in band 1.
    EXPECT_EQ(view.HitTestBand(150, POINT{int(std::round(x0 + half + 1)), 0}), 1);
    EXPECT_EQ(view.HitTestBand(150, POINT{int(x1), 150}), -1);
    double x9 = 0;
    view.GetBandPoint(9, a, x9, y);
    EXPECT_EQ(view.HitTestBand(150, POINT{int(std::round(x9 + half + 1)), 5}), -1);
}

// Without a paint the left margin is −1, so neither the move nor the press may touch a band; a
// move onto a band works after Shot.
TEST_F(SplineViewTest, MovesBeforeTheFirstPaintAreIgnored) {
    h.Move(view.m_hWnd, POINT{150, 75});
    EXPECT_EQ(view.GetHotBand(), -1);
    h.Press(view.m_hWnd, POINT{150, 75});
    h.Release(view.m_hWnd, POINT{150, 75});
    EXPECT_TRUE(sink.changes.empty());
    Shot();
    h.Move(view.m_hWnd, BandPoint(4));
    EXPECT_EQ(view.GetHotBand(), 4);
}

TEST_F(SplineViewTest, DragsClampToTwelveDecibelsInTenthSteps) {
    Shot();
    const POINT p = BandPoint(3);
    h.Move(view.m_hWnd, p);
    ASSERT_EQ(view.GetHotBand(), 3);
    h.Press(view.m_hWnd, p);
    EXPECT_EQ(view.GetDragBand(), 3);
    // This height and the 400 below lie outside the window and are held at the outer rows.
    h.Move(view.m_hWnd, POINT{p.x, -40});
    EXPECT_EQ(view.m_dValues[4], 12.0);
    h.Move(view.m_hWnd, POINT{p.x, 400});
    EXPECT_EQ(view.m_dValues[4], -12.0);
    h.Move(view.m_hWnd, POINT{p.x, 60});
    const double g = view.m_dValues[4];
    // Holds only for a whole number of tenths. Height 60 is above the zero row at 75.5, so the
    // gain is positive.
    EXPECT_EQ(std::round(g * 10) / 10, g);
    EXPECT_GT(g, 0.0);
    h.Release(view.m_hWnd, POINT{p.x, 60});
    EXPECT_EQ(view.GetDragBand(), -1);
    ASSERT_GE(sink.changes.size(), 4u);
    for (const auto& c : sink.changes) {
        EXPECT_EQ(c.band, 3);
    }
    // Entry 0 comes from the press itself, so the first move is entry 1.
    EXPECT_EQ(sink.changes[1].gain, 12.0);
    EXPECT_EQ(sink.changes[2].gain, -12.0);
    EXPECT_EQ(sink.changes.back().gain, g);
}

TEST_F(SplineViewTest, DoubleClickOnTheResetLabelResetsOnlyWithoutAHotBand) {
    for (int i = 1; i <= 10; ++i) {
        view.m_dValues[i] = i - 5.0;
    }
    view.m_dValues[0] = 3.0;
    Shot();
    const RECT reset = view.GetResetRect();
    const POINT in{reset.right / 2, (reset.top + reset.bottom) / 2};
    h.Move(view.m_hWnd, BandPoint(2));
    ASSERT_NE(view.GetHotBand(), -1);
    h.DoubleClick(view.m_hWnd, BandPoint(2));
    // The presses of a double-click may drag band 2 and report it, but the reset event with band
    // −1 must not appear.
    EXPECT_TRUE(sink.changes.empty() || sink.changes.back().band != -1);
    sink.changes.clear();
    view.m_dValues[3] = -3.0;
    // The label's centre is left of band 0's column, so the move clears the hot band and makes the
    // reset possible.
    h.Move(view.m_hWnd, in);
    ASSERT_EQ(view.GetHotBand(), -1);
    h.DoubleClick(view.m_hWnd, in);
    ASSERT_FALSE(sink.changes.empty());
    EXPECT_EQ(sink.changes.back().band, -1);
    EXPECT_EQ(sink.changes.back().gain, 0.0);
    for (int i = 1; i <= 10; ++i) {
        EXPECT_EQ(view.m_dValues[i], 0.0) << i;
    }
    EXPECT_EQ(view.m_dValues[0], 3.0);
}

TEST_F(SplineViewTest, CurveRunsFromRedAtTheTopThroughYellowToGreen) {
    struct Row {
        double gain;
        COLORREF colour;
    };
    for (const Row& r : {Row{12.0, RGB(255, 0, 0)}, Row{0.0, RGB(255, 255, 0)},
                         Row{-12.0, RGB(0, 255, 0)}, Row{std::nan(""), RGB(255, 255, 0)}}) {
        for (int i = 1; i <= 10; ++i) {
            view.m_dValues[i] = r.gain;
        }
        // Writing m_dValues directly triggers no repaint, so the test asks for one.
        view.Invalidate(FALSE);
        const gfx::Image shot = Shot();
        const POINT p = BandPoint(5);
        // With all gains equal the curve is flat, so the point halfway to the next band still lies
        // on it.
        const POINT q{(BandPoint(5).x + BandPoint(6).x) / 2, p.y}; // between two grid columns
        const COLORREF c = At(shot, q.x, q.y);
        EXPECT_NEAR(GetRValue(c), GetRValue(r.colour), 3) << r.gain;
        EXPECT_NEAR(GetGValue(c), GetGValue(r.colour), 3) << r.gain;
        EXPECT_NEAR(GetBValue(c), GetBValue(r.colour), 3) << r.gain;
    }
    EXPECT_TRUE(std::isnan(view.m_dValues[1])); // drawn as 0, not written back
}

// A band under the pointer shows its gain in the label column, and the row labels go.
TEST_F(SplineViewTest, HotBandReplacesTheRowLabels) {
    // Index 4 is band 3; −3.5 dB puts its label below the zero row, away from the top one.
    view.m_dValues[4] = -3.5;
    const gfx::Image idle = Shot();
    int a = view.GetLeftMargin();
    double x = 0, yTop = 0;
    view.GetBandPoint(-1, a, x, yTop);
    // Counts text pixels. With black text the grid is dark as well, at 40 per channel, so the scan
    // stops short of the dashes; starting at 1 skips the frame.
    auto darkIn = [&](const gfx::Image& img, int y0, int y1) {
        int n = 0;
        for (int y = std::max(1, y0); y < y1; ++y)
            for (int xx = 1; xx < a - int(view.GetDash()) - 1; ++xx) // left of the grid
                n += GetRValue(At(img, xx, y)) < 100;
        return n;
    };
    const int v = view.GetVertMargin();
    const int topRow = int(yTop);
    EXPECT_GT(darkIn(idle, topRow - v / 2, topRow + v / 2), 5);
    h.Move(view.m_hWnd, BandPoint(3));
    ASSERT_EQ(view.GetHotBand(), 3);
    const gfx::Image hot = Shot();
    EXPECT_EQ(darkIn(hot, topRow - v / 2, topRow + v / 2), 0);
    const int gainRow = BandPoint(3).y;
    EXPECT_GT(darkIn(hot, gainRow - v / 2, gainRow + v / 2), 5);
    // Leaving drops the hot band and brings the row labels back.
    view.SendMessage(wk::WM_MOUSELEAVE);
    EXPECT_EQ(view.GetHotBand(), -1);
    EXPECT_GT(darkIn(Shot(), topRow - v / 2, topRow + v / 2), 5);
}

// OnPaint returns before measuring when a side is zero, so the margins stay −1 and the move is
// ignored. Passing means getting to the end.
TEST_F(SplineViewTest, EmptyWindowPaintsWithoutFault) {
    view.MoveWindow(0, 0, 0, 0);
    Shot();
    h.Move(view.m_hWnd, POINT{0, 0});
    SUCCEED();
}

} // namespace
} // namespace qc::ui
