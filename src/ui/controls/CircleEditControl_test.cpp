/*
 * Drives the wheel through simulated mouse input and checks its values, its event codes and its
 * rendered pixels. The fixture puts the control on a test page in place of a static placeholder
 * and records each code the signal delivers, so a test can compare both the order and the number
 * of events. Sizes are picked to reach the different layouts: 200 shows the arcs, 40 is too small
 * for them, and 16 leaves no puck radius at all. The worked numbers assume 96 DPI.
 */
#include "ui/controls/CircleEditControl.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

class WheelTest : public ::testing::Test {
protected:
    // An ASSERT in here returns only from Make, not from the calling test. The signal is connected
    // before the wheel gets its pointer, so no event is missed.
    void Make(int side) {
        ASSERT_TRUE(page.Create(RECT{0, 0, 600, 600}));
        wk::Static placeholder;
        ASSERT_TRUE(placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE,
                                       RECT{10, 10, 10 + side, 10 + side}, &page, 400));
        ASSERT_TRUE(wheel.SubclassWindow(placeholder.m_hWnd));
        signal.connect([this](double* arg, int code) {
            // The signal's double pointer is really the control's address, so it is compared as a
            // plain address and never read through.
            EXPECT_EQ(reinterpret_cast<void*>(arg), static_cast<void*>(&wheel));
            codes.push_back(code);
        });
        wheel.SetEventHub(&signal);
        h.Pump();
    }
    // A mouse move that lands the given distance from the screen centre, where a puck drag keeps
    // the cursor.
    void MoveFromCentre(int dx, int dy) {
        // Built in screen coordinates, because that is how a puck drag measures, then converted to
        // the client coordinates a mouse message carries.
        POINT p{wk::GetSystemMetrics(wk::SM_CXSCREEN) / 2 + dx,
                wk::GetSystemMetrics(wk::SM_CYSCREEN) / 2 + dy};
        wheel.ScreenToClient(&p);
        h.Move(wheel, p);
    }
    int CountOf(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }

    // Members are destroyed in reverse order, so the harness outlives the page and the wheel.
    Harness h;
    test::TestPage page;
    CCircleEditControl wheel;
    ColorPageSignal signal;
    std::vector<int> codes;
};

TEST(WheelMapping, ColourOffsetsAndPuckMovementsKeepLuma) {
    double x = 0, y = 0;
    CCircleEditControl::RgbToWheel(0, 0, 1, x, y);
    EXPECT_DOUBLE_EQ(x, 1);
    EXPECT_DOUBLE_EQ(y, 0);
    CCircleEditControl::RgbToWheel(1, 0, 0, x, y); // red: up and to the left
    EXPECT_DOUBLE_EQ(x, -0.5);
    EXPECT_NEAR(y, -0.866025, 1e-6);

    // The puck moved by (u, v) from where the drag began.
    struct Case {
        double u, v;
    } cases[] = {{0.1, 0}, {0, -0.2}, {-0.15, 0.1}, {0.05, 0.05}};
    // No window is needed here: the mapping uses only the puck and the drag start, and redraw is
    // off.
    for (const Case& c : cases) {
        CCircleEditControl wheel;
        wheel.SetPuckPosition(c.u, c.v, false); // drag start stays at (0, 0)
        double r = 0, g = 0, b = 0;
        wheel.WheelDeltaToRgb(r, g, b);
        EXPECT_DOUBLE_EQ(r, -c.v);
        EXPECT_DOUBLE_EQ(b, c.u);
        EXPECT_NEAR(0.2126 * (1 + r) + 0.7152 * (1 + g) + 0.0722 * (1 + b), 1.0, 1e-6)
            << c.u << " " << c.v;
    }
    // Far outside the range red and blue stop at 1, and green, which works out near -1.99, stops
    // at -1.
    CCircleEditControl far;
    far.SetPuckPosition(5, -5, false);
    double r = 0, g = 0, b = 0;
    far.WheelDeltaToRgb(r, g, b);
    EXPECT_EQ(r, 1.0);
    EXPECT_EQ(b, 1.0);
    EXPECT_GE(g, -1.0);
}

// A 40 pixel client leaves a side of 38, below the limit for arcs. The outer points lie 19 to 20
// pixels from the centre, beyond the disc's 15.5, so they hit nothing.
TEST_F(WheelTest, ASmallWheelHasNoArcsToHit) {
    Make(40);
    EXPECT_FALSE(wheel.AreArcsShown());
    const RECT w = wheel.GetWheelRect();
    EXPECT_EQ(w.right - w.left, 38);
    EXPECT_EQ(wheel.HitTest(POINT{0, 20}), -1);
    EXPECT_EQ(wheel.HitTest(POINT{39, 20}), -1);
    EXPECT_EQ(wheel.HitTest(POINT{20, 20}), 2);
}

TEST_F(WheelTest, PuckDragsReportBeginChangeAndMovesAndShiftSlowsThem) {
    Make(200);
    EXPECT_TRUE(wheel.AreArcsShown());
    const double r = wheel.GetPuckRadius();
    ASSERT_GT(r, 0);
    // Each round starts again from a centred puck and an empty code list, so the counts hold for
    // one drag.
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift);
        wheel.SetPuckPosition(0, 0, true);
        codes.clear();
        h.SetKeyState(wk::VK_SHIFT, shift);
        const POINT c = wheel.GetPuckPoint();
        h.Press(wheel, c);
        // Shift is let go before any move, which shows that the speed is fixed at the press.
        h.SetKeyState(wk::VK_SHIFT, false);
        EXPECT_EQ(codes, (std::vector<int>{5005}));
        EXPECT_LT(h.GetApp().m_ShowCursorCount, 0);
        MoveFromCentre(0, 0); // the move the re-centring causes: nothing
        EXPECT_EQ(codes.size(), 1u);
        MoveFromCentre(10, 0);
        MoveFromCentre(10, -5);
        double x = 0, y = 0;
        wheel.GetPuckPosition(x, y);
        const double speed = shift ? 0.1 : 1.0;
        // Both moves start from the screen centre, so they add up: 10 + 10 = 20 across and 0 - 5 =
        // -5 down. With r = 76 and scale 0.3, x comes to about 0.079, or a tenth of that with
        // Shift.
        EXPECT_NEAR(x, 20 * 0.3 / r * speed, 1e-12);
        EXPECT_NEAR(y, -5 * 0.3 / r * speed, 1e-12);
        EXPECT_EQ(CountOf(5004), 1);
        EXPECT_EQ(CountOf(5001), 2);
        h.Release(wheel, c);
        // The cursor is back on the puck where it is drawn, and shown.
        POINT at{};
        wk::GetCursorPos(&at);
        POINT puck = wheel.GetPuckPoint();
        wheel.ClientToScreen(&puck);
        EXPECT_EQ(at, puck);
        EXPECT_GE(h.GetApp().m_ShowCursorCount, 0);
        EXPECT_EQ(wheel.GetHotPart(), 2);
    }
}

TEST_F(WheelTest, ArcsMoveOneUnitPerHalfTheirLengthAndLinkedOnesStopAtEachOther) {
    Make(200);
    // The same rounding as in OnMouseMove, so a move of this many pixels, 60 here, is exactly one
    // unit.
    const double quarter = std::lround(wheel.GetPuckRadius() * 3.1415927 / 4);
    // The arcs are linked by default, so 0.5 on the right is the upper limit for the left arc.
    wheel.SetArcValues(-1.0, 0.5);
    POINT k = wheel.GetArcKnobPoint(0);
    ASSERT_EQ(wheel.HitTest(k), 0);
    h.Press(wheel, k);
    // Up by half the arc's length: +1, but the right arc (0.5) stops it.
    h.Move(wheel, POINT{k.x, k.y - int(quarter)});
    double left = 0, right = 0;
    wheel.GetArcValues(left, right);
    EXPECT_EQ(left, 0.0);
    h.Move(wheel, POINT{k.x, k.y - 2 * int(quarter)}); // +2 in all: held at the right arc
    wheel.GetArcValues(left, right);
    // 120 pixels would give -1 + 2 = 1, which is cut to the right arc's 0.5. The value still
    // changed from 0, so this move is reported too.
    EXPECT_NEAR(left, 0.5, 1e-12);
    h.Release(wheel, k);
    EXPECT_EQ(CountOf(5004), 1);
    EXPECT_EQ(CountOf(5002), 2);

    // Unlinked, the right arc reaches +1 and further movement is dropped without reports.
    wheel.SetArcs(false, true, true);
    // The empty left value keeps the 0.5 reached above.
    wheel.SetArcValues(std::nullopt, 0.0);
    k = wheel.GetArcKnobPoint(1);
    ASSERT_EQ(wheel.HitTest(k), 1);
    codes.clear();
    h.Press(wheel, k);
    h.Move(wheel, POINT{k.x, k.y - int(quarter)});
    wheel.GetArcValues(left, right);
    EXPECT_NEAR(right, 1.0, 1e-12);
    // The arc already stands at +1, so 20 pixels further up are ignored and the count stays at
    // one.
    h.Move(wheel, POINT{k.x, k.y - int(quarter) - 20});
    EXPECT_EQ(CountOf(5002), 1);
    h.Release(wheel, k);
}

// The arcs are first set to their neutral ends, as they start at 0, which would count as off
// neutral by itself.
TEST_F(WheelTest, DoubleClickAsksForAResetOnlyOffNeutral) {
    Make(200);
    wheel.SetArcValues(-1.0, 1.0);
    h.DoubleClick(wheel, POINT{100, 100});
    EXPECT_EQ(CountOf(5008), 0);
    wheel.SetPuckPosition(0.01, 0, false);
    h.DoubleClick(wheel, POINT{100, 100});
    EXPECT_EQ(CountOf(5008), 1);
}

// A side of 14 gives a radius of 3.5 - 1 - 3.5 = -1. The press still hits the puck and starts a
// drag, but moves must not divide by that radius, and the final render has to cope with it as
// well.
TEST_F(WheelTest, ATinyWheelDoesNotMoveItsPuck) {
    Make(16);
    EXPECT_LE(wheel.GetPuckRadius(), 0);
    h.Press(wheel, POINT{8, 8});
    MoveFromCentre(30, 30);
    h.Release(wheel, POINT{8, 8});
    double x = 1, y = 1;
    wheel.GetPuckPosition(x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    (void)h.Render(wheel);
}

TEST_F(WheelTest, TheHueRingRunsThroughTheColoursInOrderAndGreysWhenDisabled) {
    Make(200);
    wheel.Invalidate(TRUE);
    const gfx::Image shot = h.Render(wheel);
    const RECT w = wheel.GetWheelRect();
    const double cx = (w.left + w.right) / 2.0, cy = (w.top + w.bottom) / 2.0;
    const double r = wheel.GetPuckRadius();
    // Clockwise from the top, every 45 degrees: the dominant channel.
    const char* expect[8] = {"r", "b", "b", "b", "g", "g", "y", "r"};
    for (int i = 0; i < 8; ++i) {
        const double a = i * 3.14159265358979 / 4;
        // The samples lie on the centre line of the hue ring. The crosshair ends short of it and
        // the value ring runs outside it, so neither covers a sample.
        const int x = int(cx + r * std::sin(a)), y = int(cy - r * std::cos(a));
        const COLORREF c = test::At(shot, x, y);
        const int R = GetRValue(c), G = GetGValue(c), B = GetBValue(c);
        const char* dominant =
            R > 150 && G > 150 && B < 100 ? "y" : (R >= G && R >= B ? "r" : (G >= B ? "g" : "b"));
        EXPECT_STREQ(dominant, expect[i]) << i * 45 << " deg: " << R << " " << G << " " << B;
    }
    const POINT puck = wheel.GetPuckPoint();
    EXPECT_EQ(test::At(shot, puck.x, puck.y), RGB(224, 224, 224));
    wheel.EnableWindow(FALSE);
    wheel.Invalidate(TRUE);
    const gfx::Image grey = h.Render(wheel);
    // The puck is at the centre and no mouse has touched it, so it shows the plain knob colour
    // rather than the hot yellow, first enabled and then disabled.
    EXPECT_EQ(test::At(grey, puck.x, puck.y), RGB(112, 112, 112));
    const COLORREF ring = test::At(grey, int(cx), int(cy - r));
    EXPECT_LT(GetRValue(ring), 200); // the hue at alpha 0x50 over the background
}

} // namespace
} // namespace qc::ui
