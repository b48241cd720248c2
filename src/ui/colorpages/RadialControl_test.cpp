// The hue wheel's point model, curve construction and drawing, and its spline generator, on the
// headless backend.
#include "ui/colorpages/RadialControl.h"

#include <gtest/gtest.h>

#include <agg_basics.h>
#include <agg_path_storage.h>

#include <cmath>
#include <string>
#include <vector>

#include "LogCapture.h"
#include "platform/window/headless/Harness.h"

namespace qc::ui::nsRadialControl {
namespace {

struct Events : CRadialControlEventor {
    std::vector<std::string> calls;
    int lastSelected = -2;
    void OnPointsChanging() override { calls.push_back("changing"); }
    void OnPointsChanged() override { calls.push_back("changed"); }
    void OnPointSelected(int index) override {
        calls.push_back("selected");
        lastSelected = index;
    }
    void OnHover(double, double) override { calls.push_back("hover"); }
    void OnContextMenu(int, int, int, int) override { calls.push_back("menu"); }
    void OnKeyDown(UINT, UINT) override { calls.push_back("key"); }
    int Count(const std::string& c) const { return int(std::count(calls.begin(), calls.end(), c)); }
};

RadialPoint P(double a, double v) {
    RadialPoint p;
    p.angle = a;
    p.value = v;
    return p;
}

class Wheel : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(wheel.CreateEx(0, "CRadialControl", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 200, 200}, nullptr, 0));
        wheel.Resize(200, 200);
        wheel.SetEventor(&events);
    }
    POINT Screen(double a, double v) {
        double x = a, y = v;
        wheel.Mapping().PolarToScreen(x, y);
        return POINT{int(std::lround(x)), int(std::lround(y))};
    }
    wk::test::Harness h;
    CRadialControl wheel;
    Events events;
};

TEST_F(Wheel, PolarMappingRoundTripsAndPutsZeroAtTheTop) {
    // Defaults: the ring spans 0.1 m to 0.4 m, the middle circle at 0.25 m.
    EXPECT_DOUBLE_EQ(wheel.Mapping().middleRadius, 50);
    const POINT top = Screen(0, 0);
    EXPECT_EQ(top.x, 100);
    EXPECT_EQ(top.y, 50);
    const POINT left = Screen(90, 0);
    EXPECT_EQ(left.x, 50);
    EXPECT_EQ(left.y, 100);
    for (double a : {1.0, 45.0, 123.5, 270.0, 359.0})
        for (double v : {-50.0, 0.0, 33.0, 50.0}) {
            double x = a, y = v;
            wheel.Mapping().PolarToScreen(x, y);
            double a2 = 0, v2 = 0;
            wheel.Mapping().ScreenToPolar(x, y, a2, v2);
            EXPECT_NEAR(a2, a, 1e-9);
            EXPECT_NEAR(v2, v, 1e-9);
        }
}

TEST_F(Wheel, BuildCurveTables) {
    wheel.SetPoints({});
    wheel.BuildCurve();
    ASSERT_EQ(wheel.Mapping().curve.size(), 5u);
    for (const RadialPoint& p : wheel.Mapping().curve)
        EXPECT_EQ(p.value, 0);

    // One point at 90 with 30: 30 all round.
    wheel.SetPoints({P(90, 30)});
    wheel.BuildCurve();
    for (const RadialPoint& p : wheel.Mapping().curve)
        EXPECT_DOUBLE_EQ(p.value, 30) << p.angle;
    EXPECT_DOUBLE_EQ(wheel.Mapping().curve.front().angle, 0);

    // A 150-degree gap receives two vertices (k = 3), before the peaks are shaped.
    wheel.SetPoints({P(0, 0), P(150, 30), P(200, 0), P(250, 0), P(300, 0)});
    wheel.BuildCurve();
    int between = 0;
    for (const RadialPoint& p : wheel.Mapping().curve)
        if (!p.control && p.angle > 0 && p.angle < 150 && std::fmod(p.angle, 50) == 0)
            ++between;
    EXPECT_EQ(between, 2);

    // Peak shaping around an inner control vertex: P, 50 %, (10 %, 5 %), C, ...
    wheel.SetPoints({P(0, 0), P(40, 20), P(80, 0), P(140, 0), P(200, 0), P(260, 0), P(320, 0)});
    wheel.BuildCurve();
    const auto& c = wheel.Mapping().curve;
    std::size_t at = 0;
    while (at < c.size() && !(c[at].control && c[at].angle == 40))
        ++at;
    ASSERT_GE(at, 3u);
    EXPECT_DOUBLE_EQ(c[at - 2].angle, 20);
    EXPECT_DOUBLE_EQ(c[at - 2].value, 10);
    EXPECT_DOUBLE_EQ(c[at - 1].angle, 36);
    EXPECT_DOUBLE_EQ(c[at - 1].value, 19);
    EXPECT_DOUBLE_EQ(c[at + 1].angle, 44);
    EXPECT_DOUBLE_EQ(c[at + 1].value, 19);
}

TEST_F(Wheel, SetPointAndShiftSelected) {
    wheel.SetPoints({P(10, 5), P(100, 49.5)});
    EXPECT_FALSE(wheel.SetPoint(10, 5, &events));
    EXPECT_TRUE(events.calls.empty());
    EXPECT_TRUE(wheel.SetPoint(10, 80, &events)); // clamped to 50
    EXPECT_EQ(wheel.Points()[0].value, 50);
    events.calls.clear();
    wheel.Mapping().points[1].selected = 1;
    EXPECT_TRUE(wheel.ShiftSelected(1, true));
    EXPECT_EQ(wheel.Points()[1].value, 50);
    EXPECT_EQ(events.calls, (std::vector<std::string>{"changing", "changed"}));
    EXPECT_FALSE(wheel.ShiftSelected(1, true)); // nothing moves at 50
    EXPECT_EQ(events.calls.size(), 2u);
}

TEST_F(Wheel, SeamAndNeighbourConstraints) {
    // The last point pushed forward past 360 while the first sits at 10: it becomes the first,
    // at most just below 10.
    wheel.SetPoints({P(10, 0), P(200, 0), P(350, 0)});
    RadialPoint* p = &wheel.Mapping().points[2];
    double prev = 350;
    p->angle = 20;
    wheel.ConstrainMove(prev, p);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p, &wheel.Mapping().points[0]);
    EXPECT_NEAR(p->angle, 10 - 1e-8, 1e-12);

    // The first point pulled back across 0: it becomes the last, past the last point.
    wheel.SetPoints({P(5, 0), P(100, 0), P(300, 0)});
    p = &wheel.Mapping().points[0];
    prev = 5;
    p->angle = 355;
    wheel.ConstrainMove(prev, p);
    EXPECT_EQ(p, &wheel.Mapping().points[2]);
    EXPECT_DOUBLE_EQ(p->angle, 355);

    // A middle point stops 1e-8 short of its neighbour.
    wheel.SetPoints({P(10, 0), P(100, 0), P(200, 0)});
    p = &wheel.Mapping().points[1];
    prev = 100;
    p->angle = 250;
    EXPECT_FALSE(wheel.ConstrainMove(prev, p));
    EXPECT_NEAR(p->angle, 200 - 1e-8, 1e-12);
}

TEST_F(Wheel, MouseAddsOnTheCurveDragsAndDoubleClickDeletes) {
    wheel.SetPoints({});
    wheel.Recompose();
    // A press on the curve (value 0 all round) adds one point there; the double click that
    // follows adds nothing more.
    const POINT on = Screen(90, 0);
    h.DoubleClick(wheel.m_hWnd, on);
    EXPECT_EQ(wheel.Points().size(), 1u);
    // A double click on the point deletes it.
    h.DoubleClick(wheel.m_hWnd, on);
    EXPECT_TRUE(wheel.Points().empty());

    // A drag outward raises the value; one changing call for the drag.
    wheel.SetPoints({P(90, 0), P(200, 0)});
    wheel.Recompose();
    events.calls.clear();
    h.Press(wheel.m_hWnd, Screen(90, 0));
    h.Move(wheel.m_hWnd, Screen(90, 10));
    h.Move(wheel.m_hWnd, Screen(90, 20));
    h.Release(wheel.m_hWnd, Screen(90, 20));
    EXPECT_EQ(events.Count("changing"), 1);
    EXPECT_NEAR(wheel.Points()[0].value, 20, 1.5);
    EXPECT_EQ(wheel.Points()[0].selected, 1);
}

TEST_F(Wheel, CtrlDragPassesTheNeighbourAndCaptureLossDeselects) {
    wheel.SetPoints({P(90, 0), P(120, 0), P(250, 0)});
    wheel.Recompose();
    h.Press(wheel.m_hWnd, Screen(90, 0));
    // Without Ctrl the point stops short of its neighbour at 120.
    h.Move(wheel.m_hWnd, Screen(150, 0));
    EXPECT_LT(wheel.Points()[0].angle, 120);
    EXPECT_NEAR(wheel.Points()[0].angle, 120, 1e-6);
    h.Release(wheel.m_hWnd, Screen(150, 0));

    wheel.SetPoints({P(90, 0), P(120, 0), P(250, 0)});
    wheel.Recompose();
    h.Press(wheel.m_hWnd, Screen(90, 0));
    h.SetKeyState(wk::VK_CONTROL, true);
    h.Move(wheel.m_hWnd, Screen(150, 0));
    h.SetKeyState(wk::VK_CONTROL, false);
    // With Ctrl it passes and the list is sorted again.
    EXPECT_NEAR(wheel.Points()[1].angle, 150, 1.5);
    EXPECT_DOUBLE_EQ(wheel.Points()[0].angle, 120);
    // The capture lost to another window: nothing stays selected.
    wheel.Mapping().points[1].selected = 1;
    wheel.SendMessage(wk::WM_CAPTURECHANGED, 0, 0);
    for (const RadialPoint& p : wheel.Points())
        EXPECT_EQ(p.selected, 0);
    EXPECT_FALSE(wheel.m_bCaptured);
}

TEST_F(Wheel, HoverReportsThePointUnlessClickSelecting) {
    wheel.SetPoints({P(90, 0)});
    wheel.Recompose();
    h.Move(wheel.m_hWnd, Screen(90, 0));
    EXPECT_EQ(events.lastSelected, 0);
    h.Move(wheel.m_hWnd, Screen(270, 0));
    EXPECT_EQ(events.lastSelected, -1);
    wheel.SetClickSelect(true);
    events.lastSelected = -2;
    h.Move(wheel.m_hWnd, Screen(90, 0));
    EXPECT_EQ(events.lastSelected, -2);
    EXPECT_GE(events.Count("hover"), 1);
}

TEST_F(Wheel, RingColoursFollowHslAndHsv) {
    // Full colour at the outer edge: red at 0, green at 120 (HSL lightness 0.5).
    EXPECT_EQ(RingColor(0, 50, 0.5, false) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(RingColor(120, 50, 0.5, false) & 0xFFFFFF, 0x00FF00u);
    EXPECT_EQ(RingColor(360, 50, 1.0, true) & 0xFFFFFF, 0xFF0000u);
    // Grey at the inner edge.
    EXPECT_EQ(RingColor(200, -50, 0.5, false) & 0xFFFFFF, 0x808080u);
    // The drawn ring: the outer part of the band at 0 degrees is red.
    const POINT red = Screen(0, 40);
    const std::uint32_t px = wheel.Bitmap().GetPixel(red.x, red.y);
    EXPECT_GT((px >> 16) & 0xFF, 200u);
    EXPECT_LT((px >> 8) & 0xFF, 80u);
}

TEST_F(Wheel, TicksAreLongEveryThirtyDegreesAndMarkersTakeTheirColours) {
    wheel.Resize(400, 400); // band 120 px: value scale 100/120
    const double scale = wheel.Mapping().valueScale;
    const double gap = (wheel.m_dCurveWidth + 1) * scale;
    auto white = [&](double angle, double pixelsOut) {
        const POINT p = Screen(angle, gap + pixelsOut * scale);
        const std::uint32_t px = wheel.Bitmap().GetPixel(p.x, p.y);
        // The 1-px white line blends into the ring: its weakest channel stands well above the
        // ring's there.
        const std::uint32_t m = std::min({(px >> 16) & 0xFF, (px >> 8) & 0xFF, px & 0xFFu});
        return m > 120;
    };
    for (double a : {30.0, 60.0, 180.0}) {
        EXPECT_TRUE(white(a, 2)) << a;
        EXPECT_TRUE(white(a, 7)) << a; // long: 10 px
    }
    for (double a : {35.0, 95.0}) {
        EXPECT_TRUE(white(a, 1.5)) << a;
        EXPECT_FALSE(white(a, 7)) << a; // short: 3 px
    }
    // Markers: hot, normal, selected and disabled fills.
    wheel.SetPoints({P(60, 20), P(150, 20), P(240, 20), P(330, 20)});
    wheel.Mapping().points[2].selected = 1;
    wheel.Mapping().points[3].enabled = 0;
    wheel.m_pHotPoint = &wheel.Mapping().points[0];
    wheel.Recompose();
    auto fill = [&](int i) {
        const RadialPoint& p = wheel.Points()[std::size_t(i)];
        const POINT c = Screen(p.angle, p.value);
        return wheel.Bitmap().GetPixel(c.x, c.y) & 0xFFFFFF;
    };
    EXPECT_EQ(fill(0), 0x00FF00u); // hot: green
    EXPECT_EQ(fill(1), 0xFF0000u); // normal: red
    EXPECT_EQ(fill(2), 0xFFFF00u); // selected: yellow
    EXPECT_EQ(fill(3), 0x808080u); // disabled: grey
}

TEST_F(Wheel, AFailedBufferIsLoggedAndNothingIsDrawn) {
    qc::test::LogCapture log;
    const std::size_t saved = CRadialControl::s_MaxBufferBytes;
    CRadialControl::s_MaxBufferBytes = 1000;
    wheel.Resize(200, 200);
    CRadialControl::s_MaxBufferBytes = saved;
    EXPECT_TRUE(log.Has("Realloc failed"));
    EXPECT_TRUE(wheel.Bitmap().IsNull());
    wheel.Recompose(); // draws nothing, does not crash
    wheel.Resize(100, 100);
    EXPECT_FALSE(wheel.Bitmap().IsNull());
}

// ---- the spline generator ----

std::vector<std::pair<unsigned, std::pair<double, double>>> Vertices(AngularSplineGenerator& g) {
    std::vector<std::pair<unsigned, std::pair<double, double>>> out;
    g.rewind(0);
    double x = 0, y = 0;
    for (unsigned cmd = g.vertex(&x, &y); !agg::is_stop(cmd); cmd = g.vertex(&x, &y))
        out.push_back({cmd, {x, y}});
    return out;
}

TEST(AngularSpline, EdgeCases) {
    AngularSplineGenerator g;
    EXPECT_TRUE(Vertices(g).empty());
    g.add_vertex(10, 1, agg::path_cmd_move_to);
    EXPECT_TRUE(Vertices(g).empty());
    g.add_vertex(20, 2, agg::path_cmd_line_to);
    auto two = Vertices(g);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].first, unsigned(agg::path_cmd_move_to));
    EXPECT_EQ(two[1].first, unsigned(agg::path_cmd_line_to));
    EXPECT_EQ(two[1].second.first, 20);

    g.remove_all();
    g.interpolation_step(0.5);
    g.add_vertex(0, 0, agg::path_cmd_move_to);
    g.add_vertex(180, 10, agg::path_cmd_line_to);
    g.add_vertex(360, 0, agg::path_cmd_line_to);
    auto three = Vertices(g);
    std::vector<double> xs;
    for (const auto& v : three)
        if (agg::is_vertex(v.first))
            xs.push_back(v.second.first);
    EXPECT_EQ(xs, (std::vector<double>{0, 90, 180, 270, 360}));
    // Straight between the points: 5 at 90 and at 270.
    EXPECT_DOUBLE_EQ(three[1].second.second, 5);
    EXPECT_DOUBLE_EQ(three[3].second.second, 5);
}

TEST(AngularSpline, TenPointsGiveAboutMOverStepVertices) {
    for (bool closed : {false, true}) {
        AngularSplineGenerator g;
        g.interpolation_step(0.05);
        for (int i = 0; i < 10; ++i)
            g.add_vertex(i * 36.0, i, i ? agg::path_cmd_line_to : agg::path_cmd_move_to);
        if (closed)
            g.add_vertex(0, 0, unsigned(agg::path_cmd_end_poly) | unsigned(agg::path_flags_close));
        int vertices = 0;
        for (const auto& v : Vertices(g))
            if (agg::is_vertex(v.first))
                ++vertices;
        EXPECT_NEAR(vertices, closed ? 200 : 180, 2) << closed;
    }
}

} // namespace
} // namespace qc::ui::nsRadialControl
