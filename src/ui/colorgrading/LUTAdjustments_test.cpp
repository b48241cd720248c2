// The LUT page of the grading pane and its colour web on the headless backend: the web's undo
// history, mouse gestures, painting, bad web records, and the page inside the pane baking the
// object's LUT 250 ms after a drag.
#include "ui/colorgrading/LUTAdjustments.h"

#include <gtest/gtest.h>

#include <array>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/colour/HueFunctions.h"
#include "formats/lut/ResourceLUT.h"
#include "model/container/ObjectsContainer.h"
#include "model/entities/UndoItem.h"
#include "model/library/LibraryTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/colorgrading/ColorGradingPane.h"
#include "ui/colorpages/EffectsBasicCorrections.h"

namespace qc::ui {
namespace {

using colorweb::CColorWebData;

class UndoContainer : public CObjectsContainer {
public:
    using CObjectsContainer::CObjectsContainer;
    std::vector<std::string> steps;
    std::vector<int> kinds;
    void Snapshot(std::optional<CUndoInfo> d) override {
        steps.push_back(d ? d->m_Text : std::string());
        kinds.push_back(d ? d->m_Kind : 0);
    }
};

class SpiderwebTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        ASSERT_TRUE(host.CreateEx(0, "Host", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 400, 400}, nullptr, 0));
        ASSERT_TRUE(web.Create("CSpiderwebControl", "", wk::WS_CHILD | wk::WS_VISIBLE,
                               RECT{0, 0, 300, 300}, &host, 2436));
        web.SetNotifySignal(&bus);
        conn = bus.connect([this](double*, int code) { codes.push_back(code); });
        h.Pump();
    }
    // Hue of the innermost point of ray 0, as a marker of which state the web shows.
    void MarkState(double saturation) {
        web.Web().Point(0, 0).saturation = saturation;
        web.Web().Point(0, 0).UpdatePosition();
    }
    double Marked() { return web.Web().Point(0, 0).saturation; }
    int Count(int code) const { return int(std::count(codes.begin(), codes.end(), code)); }

    wk::test::Harness h;
    wk::Wnd host;
    CSpiderwebControl web;
    ColorPageSignal bus;
    boost::signals2::scoped_connection conn;
    std::vector<int> codes;
};

TEST_F(SpiderwebTest, UndoWalksBackAndForthAndANewEditCutsTheRedoBranch) {
    MarkState(0.1); // S0
    ASSERT_TRUE(web.PushUndoState(false));
    MarkState(0.2); // S1
    ASSERT_TRUE(web.PushUndoState(false));
    MarkState(0.3); // live S2
    EXPECT_FALSE(web.CanRedo());
    web.Undo(true);
    EXPECT_DOUBLE_EQ(Marked(), 0.2);
    web.Undo(true);
    EXPECT_DOUBLE_EQ(Marked(), 0.1);
    EXPECT_FALSE(web.CanUndo());
    web.Redo();
    EXPECT_DOUBLE_EQ(Marked(), 0.2);
    web.Redo();
    EXPECT_DOUBLE_EQ(Marked(), 0.3);
    EXPECT_FALSE(web.CanRedo());
    // A new edit after one Undo: S2 is gone.
    web.Undo(true);
    ASSERT_TRUE(web.PushUndoState(false));
    MarkState(0.4);
    EXPECT_FALSE(web.CanRedo());
    web.Undo(true);
    EXPECT_DOUBLE_EQ(Marked(), 0.2);
    web.Redo();
    EXPECT_DOUBLE_EQ(Marked(), 0.4);
    EXPECT_FALSE(web.CanRedo());
}

TEST_F(SpiderwebTest, TheHistoryKeepsTenStatesAndSkipsAnUnchangedOne) {
    for (int i = 0; i < 11; ++i) {
        MarkState(0.01 * (i + 1));
        ASSERT_TRUE(web.PushUndoState(true));
    }
    EXPECT_EQ(web.UndoSize(), kSpiderwebUndoDepth);
    EXPECT_FALSE(web.PushUndoState(true)); // nothing changed since the last push
    int steps = 0;
    while (web.CanUndo()) {
        web.Undo(true);
        ++steps;
    }
    EXPECT_DOUBLE_EQ(Marked(), 0.02); // the first state fell out
    EXPECT_EQ(steps, 9);
}

TEST_F(SpiderwebTest, MouseGesturesSelectDragAndChangeLightness) {
    web.SetPaneOwned(true);
    const colorweb::CColorWebPoint& red = web.Web().Point(0, 2); // ray 0 is hue 0 (red), up
    const POINT at = web.WebToClient(red.x, red.y);
    const double startSaturation = red.saturation;
    // A click without moving selects and takes no undo step.
    h.Click(web.m_hWnd, at);
    EXPECT_TRUE(red.selected);
    EXPECT_EQ(Count(10010), 0);
    // Ctrl-click toggles without a drag.
    h.SetKeyState(wk::VK_CONTROL, true);
    h.Click(web.m_hWnd, at);
    h.SetKeyState(wk::VK_CONTROL, false);
    EXPECT_FALSE(red.selected);
    // A drag outward (up) makes the red point more saturated: one undo step, the bake after
    // 250 ms of rest.
    h.Drag(web.m_hWnd, at, POINT{at.x, at.y - 20});
    EXPECT_TRUE(red.selected);
    EXPECT_GT(red.saturation, startSaturation + 0.1);
    EXPECT_NEAR(red.hue, 0.0, 1e-6);
    EXPECT_EQ(Count(10010), 1);
    EXPECT_EQ(Count(10009), 0);
    h.Advance(260);
    EXPECT_EQ(Count(10009), 1);
    EXPECT_FALSE(web.IsLutTimerRunning());
    EXPECT_FALSE(web.GetData().m_Stages[0].m_ChangedPoints.empty());
    // One wheel notch lightens by 0.01, -240 darkens by 0.02; each gesture is its own step.
    const double l0 = red.lightness;
    h.Wheel(web.m_hWnd, at, 120);
    EXPECT_NEAR(red.lightness, l0 + 0.01, 1e-9);
    h.Wheel(web.m_hWnd, at, -240);
    EXPECT_NEAR(red.lightness, l0 - 0.01, 1e-9);
    EXPECT_EQ(Count(10010), 3);
    // The centre wins over nothing else at the centre.
    web.Web().ClearSelection();
    h.Click(web.m_hWnd, web.WebToClient(0, 0));
    EXPECT_TRUE(web.Web().Centre().selected);
}

TEST_F(SpiderwebTest, ARubberBandAddsWithShiftAndRemovesWithCtrl) {
    web.SelectAll();
    const int all = web.SelectedCount();
    ASSERT_EQ(all, web.GetPointCount());
    // Ctrl band over the whole control from an empty corner removes everything.
    h.SetKeyState(wk::VK_CONTROL, true);
    h.Drag(web.m_hWnd, POINT{1, 1}, POINT{299, 299});
    h.SetKeyState(wk::VK_CONTROL, false);
    EXPECT_EQ(web.SelectedCount(), 0);
    // Shift band over the upper half adds the points there.
    h.SetKeyState(wk::VK_SHIFT, true);
    h.Drag(web.m_hWnd, POINT{1, 1}, POINT{299, 140});
    h.SetKeyState(wk::VK_SHIFT, false);
    EXPECT_GT(web.SelectedCount(), 0);
    EXPECT_LT(web.SelectedCount(), all);
    EXPECT_TRUE(web.Web().Point(0, 0).selected); // straight up
}

TEST_F(SpiderwebTest, IncreaseAndDecreaseGrowAndShrinkTheSelection) {
    // 6 x 6 web: rays 0..5, rings 0..5 (5 the outermost).
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> selected; // (ray, ring); ray -1 is the centre
        bool increase;
        int count;
    } cases[] = {
        {"one inner point grows by its ray neighbours, the centre and the next ring",
         {{2, 0}},
         true,
         5},
        {"the centre grows to every innermost point", {{-1, 0}}, true, 7},
        {"an outermost point grows only along its ring and inward", {{0, 5}}, true, 4},
        {"a lone point shrinks away", {{3, 2}}, false, 0},
        {"whole outer ring shrinks away",
         {{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}},
         false,
         0},
        {"rings 1..3 keep ring 2 only",
         {{0, 1},
          {1, 1},
          {2, 1},
          {3, 1},
          {4, 1},
          {5, 1},
          {0, 2},
          {1, 2},
          {2, 2},
          {3, 2},
          {4, 2},
          {5, 2},
          {0, 3},
          {1, 3},
          {2, 3},
          {3, 3},
          {4, 3},
          {5, 3}},
         false,
         6},
    };
    for (const Case& c : cases) {
        web.Web().ClearSelection();
        for (auto [ray, ring] : c.selected)
            (ray < 0 ? web.Web().Centre() : web.Web().Point(std::size_t(ray), std::size_t(ring)))
                .selected = true;
        if (c.increase)
            web.IncreaseSelection();
        else
            web.DecreaseSelection();
        EXPECT_EQ(web.SelectedCount(), c.count) << c.what;
    }
}

TEST_F(SpiderwebTest, APickedColourSelectsTheNearestPoint) {
    struct Case {
        double r, g, b;
        int ray, ring; // ray -1: the centre
    } cases[] = {
        {1, 0, 0, 0, 4},        // pure red: hue 0, saturation 1 -> ray 0, ring at 1.0
        {0, 1, 1, 3, 4},        // cyan: hue 0.5
        {0.5, 0.5, 0.5, -1, 0}, // grey: the centre
        {0.6, 0.4, 0.4, 0, 0},  // a pale red: saturation 0.2 -> the innermost ring
    };
    for (const Case& c : cases) {
        colorweb::CColorWebPoint* p = web.SelectNearestToColor(c.r, c.g, c.b);
        colorweb::CColorWebPoint* want =
            c.ray < 0 ? &web.Web().Centre()
                      : &web.Web().Point(std::size_t(c.ray), std::size_t(c.ring));
        EXPECT_EQ(p, want) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(web.SelectedCount(), 1);
    }
}

// Picking on the web: the ray nearer in hue (past the last ray hue 0 counts as a whole turn),
// then the nearer ring; the pointer's colour moves the markers, a click selects and ends.
TEST_F(SpiderwebTest, PickingLocatesTheColourByRayThenRingAndAClickSelectsIt) {
    double r = 0, g = 0, b = 0;
    colour::HslToRgbD(0.95, 1.0, 0.5, r, g, b); // between ray 5 (0.833) and a whole turn
    struct Case {
        double r, g, b;
        int ray, ring; // ray -1: the centre
    } cases[] = {
        {1, 0, 0, 0, 4},          {r, g, b, 0, 4}, // nearer to ray 0 by the whole-turn rule
        {0.5, 0.5, 0.5, -1, 0},                    // grey: the centre
        {0.4, 0.6, 0.4, 2, 0},    // a pale green: saturation 0.2, the innermost ring of ray 2
        {0.25, 0.75, 0.75, 3, 2}, // cyan at saturation 0.5: ring 2 (0.6) is nearer than ring 1
    };
    for (const Case& c : cases) {
        colorweb::CColorWebPoint* p = web.PickColor(c.r, c.g, c.b);
        colorweb::CColorWebPoint* want =
            c.ray < 0 ? &web.Web().Centre()
                      : &web.Web().Point(std::size_t(c.ray), std::size_t(c.ring));
        EXPECT_EQ(p, want) << c.r << " " << c.g << " " << c.b;
        EXPECT_EQ(web.NearestPickPoint(), want);
    }
    // The gesture: on from idle only, markers while the pointer moves, a click selects.
    web.m_ReadPixel = [&](POINT) {
        return RGB(int(r * 255 + 0.5), int(g * 255 + 0.5), int(b * 255 + 0.5));
    };
    codes.clear();
    ASSERT_TRUE(web.SetColorPicking(true));
    EXPECT_FALSE(web.SetColorPicking(true)); // already picking
    EXPECT_TRUE(web.IsPickingColor());
    h.Move(web.m_hWnd, POINT{20, 20});
    EXPECT_TRUE(web.PickMarkersShown());
    ASSERT_EQ(web.NearestPickPoint(), &web.Web().Point(0, 4));
    gfx::Image image;
    web.RenderToImage(image);
    const int hx = std::max(2, wk::ScaleX(3) * 3 / 2);
    const POINT at = web.PickMarkerPosition();
    EXPECT_EQ(image.GetPixel(at.x - hx, at.y), 0xFFFF00FFu); // magenta at the colour's place
    const colorweb::CColorWebPoint& nearest = web.Web().Point(0, 4);
    const POINT n = web.WebToClient(nearest.x, nearest.y);
    EXPECT_EQ(image.GetPixel(n.x - hx, n.y), 0xFF64FF64u); // light green round the point
    h.Press(web.m_hWnd, POINT{20, 20});
    h.Release(web.m_hWnd, POINT{20, 20});
    EXPECT_FALSE(web.IsPickingColor());
    EXPECT_FALSE(web.PickMarkersShown());
    EXPECT_EQ(web.SelectedCount(), 1);
    EXPECT_TRUE(web.Web().Point(0, 4).selected);
    EXPECT_GE(Count(10007), 1);
    EXPECT_EQ(Count(10008), 1);
    // Not while dragging: picking starts only from idle.
    const colorweb::CColorWebPoint& p = web.Web().Point(1, 2);
    const POINT q = web.WebToClient(p.x, p.y);
    h.Press(web.m_hWnd, q);
    EXPECT_FALSE(web.SetColorPicking(true));
    h.Release(web.m_hWnd, q);
}

TEST_F(SpiderwebTest, PaintingShowsTheDarkWheelAndTheSelection) {
    gfx::Image image;
    web.RenderToImage(image);
    ASSERT_EQ(image.Width(), 300);
    // A background pixel between the web lines: HSL with lightness 0.3.
    const double R = web.Radius();
    const int px = 150 + int(R * 0.15), py = 150 - int(R * 0.26);
    const double hue = std::atan2(px - 150.0, 150.0 - py) / 3.1415927410125732 * 180.0;
    const double s = std::hypot(px - 150.0, 150.0 - py) / R;
    const colour::RgbaD c = colour::HslDegreesToRgb(hue, s, 0.3);
    const std::uint8_t* p = image.Row(py) + 4 * px;
    EXPECT_NEAR(p[2], std::clamp(c.r * 255, 0.0, 255.0), 1.0);
    EXPECT_NEAR(p[1], std::clamp(c.g * 255, 0.0, 255.0), 1.0);
    EXPECT_NEAR(p[0], std::clamp(c.b * 255, 0.0, 255.0), 1.0);
    // A selected point's marker is red.
    colorweb::CColorWebPoint& pt = web.Web().Point(1, 3);
    pt.selected = true;
    web.RenderToImage(image);
    const POINT q = web.WebToClient(pt.x, pt.y);
    const std::uint8_t* m = image.Row(q.y) + 4 * q.x;
    EXPECT_EQ(m[2], 255);
    EXPECT_EQ(m[1], 0);
    EXPECT_EQ(m[0], 0);
    // A hovered point: grey 200 with a white rim; a pinned one (the rim's) a black rim; a plain
    // one none.
    colorweb::CColorWeb& w = web.Web();
    w.Point(2, 2).hover = true;
    web.RenderToImage(image);
    auto pixel = [&](const colorweb::CColorWebPoint& pt, int dx) {
        const POINT c = web.WebToClient(pt.x, pt.y);
        const std::uint8_t* px = image.Row(c.y) + 4 * (c.x + dx);
        return std::array<int, 3>{px[2], px[1], px[0]};
    };
    EXPECT_EQ(pixel(w.Point(2, 2), 0), (std::array<int, 3>{200, 200, 200}));
    for (int c : pixel(w.Point(2, 2), 3))
        EXPECT_GT(c, 230);
    const colorweb::CColorWebPoint& pinned = w.Point(3, w.PointsPerRay() - 1);
    ASSERT_TRUE(pinned.pinned);
    for (int c : pixel(pinned, 3))
        EXPECT_LT(c, 40);
    ASSERT_FALSE(w.Point(3, 2).pinned);
    for (int c : pixel(w.Point(3, 2), 3))
        EXPECT_GT(c, 100);
}

// While a range is dragged the web shows only the wheel, shaded a quarter black outside the
// sector of the hue and saturation ranges.
TEST_F(SpiderwebTest, TheRangeOverlayShadesTheWheelOutsideTheRangesSector) {
    const double R = web.Radius();
    // The pixel at a hue (degrees, 0 up, clockwise) and saturation; its wheel colour.
    auto at = [&](double hue, double s) {
        const double a = hue * 3.14159265358979 / 180;
        return POINT{150 + int(std::lround(std::sin(a) * s * R)),
                     150 - int(std::lround(std::cos(a) * s * R))};
    };
    auto wheel = [&](POINT p) {
        const double hue = std::atan2(p.x - 150.0, 150.0 - p.y) / 3.1415927410125732 * 180.0;
        const double s = std::hypot(p.x - 150.0, 150.0 - p.y) / R;
        const colour::RgbaD c = colour::HslDegreesToRgb(hue, s, 0.3);
        return std::array<double, 3>{std::clamp(c.b * 255, 0.0, 255.0),
                                     std::clamp(c.g * 255, 0.0, 255.0),
                                     std::clamp(c.r * 255, 0.0, 255.0)};
    };
    // shade: 1 clear, 0.75 shaded (alpha 0x40 of black).
    auto expect = [&](const gfx::Image& image, POINT p, double shade, const char* what) {
        const std::array<double, 3> c = wheel(p);
        const std::uint8_t* px = image.Row(p.y) + 4 * p.x;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(px[i], std::trunc(c[std::size_t(i)]) * (shade < 1 ? 1 - 0x40 / 255.0 : 1),
                        1.5)
                << what << " channel " << i;
    };
    colorweb::CColorWeb& w = web.Web();
    w.Point(1, 3).selected = true;
    web.ShowRangeOverlay(true);
    EXPECT_TRUE(web.IsRangeOverlayShown());
    gfx::Image image;
    // The full hue range with saturation 0.5..1: the ring between the circles clear, the inside
    // shaded; no marker drawn over a point's place.
    w.m_Ranges = {0, 1, 0.5, 1, 0, 1};
    web.RenderToImage(image);
    expect(image, at(100, 0.75), 1, "ring");
    expect(image, at(200, 0.25), 0.75, "inside the low circle");
    const colorweb::CColorWebPoint& p = w.Point(1, 3);
    const POINT q = web.WebToClient(p.x, p.y);
    const std::uint8_t* m = image.Row(q.y) + 4 * q.x;
    EXPECT_FALSE(m[2] == 255 && m[1] == 0 && m[0] == 0); // not the selected point's red marker
    // A hue range of 0..90 degrees from the centre (a pie slice).
    w.m_Ranges = {0, 0.25, 0, 1, 0, 1};
    web.RenderToImage(image);
    expect(image, at(45, 0.6), 1, "in the slice");
    expect(image, at(45, 0.1), 1, "in the slice near the centre");
    expect(image, at(180, 0.6), 0.75, "opposite the slice");
    // A range that wraps through 0: 315..45 degrees.
    w.m_Ranges = {0.875, 0.125, 0, 1, 0, 1};
    web.RenderToImage(image);
    expect(image, at(0, 0.6), 1, "across 0");
    expect(image, at(90, 0.6), 0.75, "beside the wrapped range");
    // Outside the rim nothing is shaded; without the overlay the web is back.
    const std::uint8_t* corner = image.Row(2) + 8;
    const std::array<double, 3> cw = wheel(POINT{2, 2});
    EXPECT_NEAR(corner[2], std::trunc(cw[2]), 1.0);
    // The pointer over the web ends the shading.
    h.Move(web.m_hWnd, POINT{40, 40});
    EXPECT_FALSE(web.IsRangeOverlayShown());
    web.RenderToImage(image);
    m = image.Row(q.y) + 4 * q.x;
    EXPECT_EQ(m[2], 255);
    EXPECT_EQ(m[1], 0);
}

// The range and softness setters: a negative argument keeps that value; the hue fades follow
// the arguments themselves.
TEST_F(SpiderwebTest, RangeAndSoftnessSettersKeepNegativeArguments) {
    const colorweb::CColorWeb& w = web.Web();
    web.SetHueRange(0.2, 0.4);
    web.SetHueRange(-1, 0.5);
    EXPECT_EQ(w.m_Ranges[0], 0.2);
    EXPECT_EQ(w.m_Ranges[1], 0.5);
    web.SetSaturationRange(0.3, -1);
    web.SetLightnessRange(-1, 0.7);
    EXPECT_EQ(w.m_Ranges, (std::vector<double>{0.2, 0.5, 0.3, 1, 0, 0.7}));
    web.SetSaturationSoftness(0.1, 0.05);
    web.SetLightnessSoftness(-1, 0.2);
    EXPECT_EQ(w.m_Fades[2], 0.1);
    EXPECT_EQ(w.m_Fades[3], 0.05);
    EXPECT_EQ(w.m_Fades[4], 0);
    EXPECT_EQ(w.m_Fades[5], 0.2);
    web.SetHueSoftness(0.4, 0.25);
    EXPECT_EQ(w.m_HueFadeWidth, 0.4);
    EXPECT_DOUBLE_EQ(w.m_Fades[0], 0.3);
    EXPECT_DOUBLE_EQ(w.m_Fades[1], 0.1);
    web.SetHueSoftness(-1, 0.5);
    EXPECT_EQ(w.m_HueFadeWidth, 0.4); // kept
    EXPECT_EQ(w.m_HueFadeBalance, 0.5);
    EXPECT_DOUBLE_EQ(w.m_Fades[0], -0.5); // from the arguments as given
    EXPECT_DOUBLE_EQ(w.m_Fades[1], -0.5);
}

TEST_F(SpiderwebTest, BadRecordsGiveTheDefaultWebAndTinySizesARadiusOfOne) {
    struct Case {
        int rays, circles;
        int expectedRays;
    } cases[] = {{0, 6, 6}, {37, 6, 6}, {8, 0, 6}, {8, 8, 8}, {24, 24, 24}};
    for (const Case& c : cases) {
        CColorWebData data;
        data.m_Stages[0].m_Rays = c.rays;
        data.m_Stages[0].m_Circles = c.circles;
        data.m_Stages[0].m_ChangedPoints = {colorweb::MakePointId(40, 3)}; // outside any web
        data.m_Stages[0].m_ChangedHue = {0.5};
        data.m_Stages[0].m_ChangedSaturation = {0.5};
        data.m_Stages[0].m_ChangedLightness = {0.0};
        web.LoadFromData(data);
        int rays = 0, rings = 0;
        web.GetWebSize(&rays, &rings);
        EXPECT_EQ(rays, c.expectedRays) << c.rays << "x" << c.circles;
        EXPECT_EQ(web.GetPointCount(), rays * rings + 1);
    }
    web.Resize(5, 5);
    EXPECT_DOUBLE_EQ(web.Radius(), 1.0);
    // 24 x 24 -> 577 points.
    web.SetWebSize(24, 24);
    EXPECT_EQ(web.GetPointCount(), 577);
}

// Selection moves on a 6 x 6 web: a ring in and out, a ray round, and the cases that do nothing.
TEST_F(SpiderwebTest, TheSelectionMovesRingsInwardAndOutwardAndTurnsRoundTheRays) {
    colorweb::CColorWeb& w = web.Web();
    auto only = [&](std::initializer_list<std::pair<int, int>> points, bool centre) {
        w.ClearSelection();
        w.Centre().selected = centre;
        for (auto [ray, ring] : points)
            w.Point(std::size_t(ray), std::size_t(ring)).selected = true;
    };
    auto selected = [&] {
        std::vector<std::pair<int, int>> out;
        for (std::size_t j = 0; j < w.RayCount(); ++j)
            for (std::size_t k = 0; k < w.PointsPerRay(); ++k)
                if (w.Point(j, k).selected)
                    out.emplace_back(int(j), int(k));
        return out;
    };
    using Sel = std::vector<std::pair<int, int>>;
    // Inward: ring 3 of ray 2 moves to ring 2.
    only({{2, 3}}, false);
    EXPECT_TRUE(web.MoveSelectionInward());
    EXPECT_EQ(selected(), (Sel{{2, 2}}));
    // A partly selected innermost ring stays; a full one goes into the centre.
    only({{1, 0}}, false);
    EXPECT_FALSE(web.MoveSelectionInward());
    EXPECT_EQ(selected(), (Sel{{1, 0}}));
    only({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, false);
    EXPECT_TRUE(web.MoveSelectionInward());
    EXPECT_TRUE(w.Centre().selected);
    EXPECT_TRUE(selected().empty());
    // With the centre selected inward does nothing; outward spreads it onto the innermost ring.
    EXPECT_FALSE(web.MoveSelectionInward());
    EXPECT_TRUE(web.MoveSelectionOutward());
    EXPECT_FALSE(w.Centre().selected);
    EXPECT_EQ(selected().size(), 6u);
    // Outward stops at the rim.
    only({{3, 5}}, false);
    EXPECT_FALSE(web.MoveSelectionOutward());
    EXPECT_EQ(selected(), (Sel{{3, 5}}));
    // Rotation: +1 clockwise to the next ray, -1 back, ray 5 wraps to ray 0.
    only({{5, 2}, {1, 4}}, false);
    EXPECT_TRUE(web.RotateSelection(1));
    EXPECT_EQ(selected(), (Sel{{0, 2}, {2, 4}}));
    EXPECT_TRUE(web.RotateSelection(-7));
    EXPECT_EQ(selected(), (Sel{{1, 4}, {5, 2}}));
}

// ---- the page in the pane -----------------------------------------------------------------------

// A scene whose project holds the resource library.
struct LibraryProject : objtest::CTestProject {
    std::shared_ptr<IResourceLibrary> library;
    std::shared_ptr<IResourceLibrary> GetResourceLibrary() const override { return library; }
};
struct LibraryScene : objtest::CTestScene {
    LibraryProject project;
    IProject* GetProject() const override { return const_cast<LibraryProject*>(&project); }
};

class LutPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        settings::GetAppParams().LGGTabAndWheel = 0;
        qc::libtest::UseTestDataFolder();
        library = CResourceLibrary::Create(nullptr, &project, nullptr);
        scene.project.library = library;
        ASSERT_TRUE(host.CreateEx(0, "Host", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{0, 0, 1000, 500}, nullptr, 0));
        auto* o = new objtest::CTestDrawable();
        o->SetObjectId(1);
        o->SetStartAndDuration(0, 100);
        o->SetRect(0, 0, 10, 10);
        o->AddKindFlags(kObjAcceptsEffects);
        ObjectRef hold = ObjectRef::Attach(o);
        ASSERT_TRUE(container.Add(o, -1));
        object = o;
        formats::RegisterLutResourceKind();
        lut = library->CreateEmptyLUT();
        ASSERT_TRUE(lut);
        object->GetBaseEffectsParams()->SetLut(ResourceRef(lut.Get()));
        pane = std::make_unique<CColorGradingPane>();
        pane->GetServices().wheelHeight = [] { return 0; };
        ASSERT_TRUE(pane->CreatePane(&host));
        pane->MoveWindow(RECT{0, 0, 1000, 400});
        pane->ShowWindow(wk::SW_SHOW);
        h.Pump();
    }
    void TearDown() override {
        pane.reset();
        settings::GetAppParams().LGGTabAndWheel = 0;
    }
    formats::CResourceLUT& Lut() { return *dynamic_cast<formats::CResourceLUT*>(lut.Get()); }
    double MaxOffIdentity() {
        std::shared_ptr<LUT3DContext> t3;
        std::shared_ptr<LUT1DContext> t1;
        if (!Lut().GetTables(t3, t1) || !t3)
            return -1;
        std::vector<float> axis;
        formats::CResourceLUT::FillLUTGrid(axis);
        const int n = t3->size;
        double worst = 0;
        for (int r = 0; r < n; ++r)
            for (int g = 0; g < n; ++g)
                for (int b = 0; b < n; ++b) {
                    const LUT3DEntry& e = t3->table[b + n * (g + n * r)];
                    worst = std::max({worst, double(std::abs(e.x - axis[std::size_t(r)])),
                                      double(std::abs(e.y - axis[std::size_t(g)])),
                                      double(std::abs(e.z - axis[std::size_t(b)]))});
                }
        return worst;
    }

    wk::test::Harness h;
    qc::libtest::CTestProject project;
    std::shared_ptr<CResourceLibrary> library;
    wk::Wnd host;
    LibraryScene scene;
    UndoContainer container{&scene};
    CBaseObject* object = nullptr;
    ResourceObjectRef lut;
    std::unique_ptr<CColorGradingPane> pane;
};

TEST_F(LutPageTest, APointDraggedOnTheWebIsBakedIntoTheObjectsLut) {
    pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2567, wk::BN_CLICKED), 0);
    EXPECT_EQ(pane->GetLeftPage(), 6);
    EXPECT_TRUE(pane->IsPageShown(6));
    // Without an object the web is off.
    CLUTAdjustments& page = *pane->LutPage();
    EXPECT_FALSE(page.GetWeb().IsWindowEnabled());
    pane->SetObject(object);
    h.Pump();
    ASSERT_TRUE(page.GetWeb().IsWindowEnabled());
    // The combo lists "Don't use LUT" and the library's LUT, which is chosen.
    ASSERT_EQ(page.GetLutCombo().GetCount(), 2);
    EXPECT_EQ(page.GetLutCombo().GetLBText(0), "Don't use LUT");
    EXPECT_EQ(page.GetLutCombo().GetCurSel(), 1);
    EXPECT_LT(MaxOffIdentity(), 1e-6);
    CSpiderwebControl& web = page.GetWeb();
    const colorweb::CColorWebPoint& red = web.Web().Point(0, 4);
    const POINT at = web.WebToClient(red.x, red.y);
    h.Drag(web.m_hWnd, at, POINT{at.x, at.y + 30});
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo change web points"}));
    EXPECT_EQ(container.kinds, (std::vector<int>{19}));
    EXPECT_FALSE(Lut().HasColorWebPoints());
    h.Advance(260);
    EXPECT_TRUE(Lut().HasColorWebPoints());
    EXPECT_GT(MaxOffIdentity(), 0.01);
    {
        // Pure red now maps to the saturation the red point was dragged to.
        std::shared_ptr<LUT3DContext> t3;
        std::shared_ptr<LUT1DContext> t1;
        ASSERT_TRUE(Lut().GetTables(t3, t1));
        const int n = t3->size;
        const LUT3DEntry& e = t3->table[0 + n * (0 + n * (n - 1))];
        double hh = 0, ss = 0, ll = 0;
        colour::RgbToHslD(e.x, e.y, e.z, hh, ss, ll);
        EXPECT_LT(red.saturation, 0.9);
        EXPECT_NEAR(ss, red.saturation, 0.02);
        EXPECT_NEAR(ll, 0.5, 0.01);
    }
    EXPECT_TRUE(pane->GetMarker(6));
    // The selection shows in the fields: one point, its saturation.
    EXPECT_EQ(page.GetEdit(1).GetPos(), int(std::trunc(red.saturation * 10000)));
    // Typing a lightness for the selection: one undo step, baked after 250 ms.
    page.GetEdit(2).SetWindowText("20");
    EXPECT_EQ(container.steps.size(), 2u);
    h.Advance(260);
    EXPECT_NEAR(red.lightness, 0.2, 1e-9);
}

// With "Don't use LUT" the web is off: a drag, a click or a key delivered to it (as the automation
// channel posts them, past the toolkit's own refusal) moves and selects nothing, records no undo
// step and bakes nothing; each press says what to choose first.
TEST_F(LutPageTest, TheWebWithoutALutTakesNoInputAndSaysToChooseALutFirst) {
    object->GetBaseEffectsParams()->SetLut(ResourceRef());
    pane->SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2567, wk::BN_CLICKED), 0);
    pane->SetObject(object);
    h.Pump();
    CLUTAdjustments& page = *pane->LutPage();
    ASSERT_EQ(page.GetLutCombo().GetCurSel(), 0);
    CSpiderwebControl& web = page.GetWeb();
    ASSERT_FALSE(web.IsWindowEnabled());
    std::vector<std::string> hints;
    page.SetHintSink([&](const PopupInfo& info) {
        hints.push_back(info.text);
        EXPECT_EQ(info.placement, 1); // by the pointer on the web
    });
    const colorweb::CColorWebPoint& red = web.Web().Point(0, 4);
    const double x = red.x, y = red.y, saturation = red.saturation;
    const POINT at = web.WebToClient(red.x, red.y);
    const auto post = [&](UINT message, WPARAM w, POINT pt) {
        wk::MSG m;
        m.hwnd = web.m_hWnd, m.message = message, m.wParam = w;
        m.lParam = wk::MAKELPARAM(pt.x, pt.y);
        h.GetApp().PostInput(m);
        h.Pump();
    };
    post(wk::WM_MOUSEMOVE, 0, at);
    post(wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, at);
    for (int dy = 10; dy <= 30; dy += 10)
        post(wk::WM_MOUSEMOVE, wk::MK_LBUTTON, POINT{at.x, at.y + dy});
    post(wk::WM_LBUTTONUP, 0, POINT{at.x, at.y + 30});
    post(wk::WM_RBUTTONDOWN, wk::MK_RBUTTON, at);
    post(wk::WM_RBUTTONUP, 0, at);
    h.SetKeyState(wk::VK_CONTROL, true);
    post(wk::WM_KEYDOWN, 'A', POINT{});
    h.SetKeyState(wk::VK_CONTROL, false);
    h.Advance(300);
    EXPECT_EQ(web.SelectedCount(), 0);
    EXPECT_DOUBLE_EQ(red.x, x);
    EXPECT_DOUBLE_EQ(red.y, y);
    EXPECT_DOUBLE_EQ(red.saturation, saturation);
    EXPECT_TRUE(container.steps.empty());
    EXPECT_FALSE(object->GetBaseEffectsParams()->GetLut());
    ASSERT_EQ(hints.size(), 2u);
    EXPECT_NE(hints[0].find("Create LUT..."), std::string::npos) << hints[0];
    // With a LUT chosen the same drag edits the web and says nothing.
    page.GetLutCombo().SetCurSel(1);
    page.OnLutSelChange();
    ASSERT_TRUE(web.IsWindowEnabled());
    h.Drag(web.m_hWnd, at, POINT{at.x, at.y + 30});
    EXPECT_EQ(web.SelectedCount(), 1);
    EXPECT_NE(red.saturation, saturation);
    EXPECT_EQ(hints.size(), 2u);
}

TEST_F(LutPageTest, DontUseLutRemovesTheLutWithAnUndoStepAndChoosingItAgainRestoresIt) {
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    page.GetLutCombo().SetCurSel(0);
    page.OnLutSelChange();
    EXPECT_FALSE(object->GetBaseEffectsParams()->GetLut());
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo Lut"}));
    EXPECT_FALSE(page.GetWeb().IsWindowEnabled());
    // Again without a LUT: nothing recorded.
    page.OnLutSelChange();
    EXPECT_EQ(container.steps.size(), 1u);
    page.GetLutCombo().SetCurSel(1);
    page.OnLutSelChange();
    EXPECT_EQ(object->GetBaseEffectsParams()->GetLut().Get(), static_cast<IResource*>(lut.Get()));
    EXPECT_TRUE(page.GetWeb().IsWindowEnabled());
    EXPECT_EQ(container.steps.size(), 2u);
}

TEST_F(LutPageTest, TheInterpolationMenuSetsOverridesDefaultsAndCreatesALut) {
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    CBaseEffectsParams& params = *object->GetBaseEffectsParams();
    auto& app = settings::GetAppParams();
    app.LUTInterop3D = 1;
    // A 3-D LUT: the three-dimensional items, "Use default" checked, the default's item checked
    // in the submenu, "Edit LUT..." greyed without the dialog port.
    wk::Menu menu = page.BuildInterpolationMenu();
    EXPECT_EQ(menu.GetMenuString(100, 0), "3D LUT interpolation");
    EXPECT_TRUE(menu.GetMenuState(19, 0) & wk::MF_CHECKED);
    EXPECT_EQ(menu.GetMenuString(3, 0), "Tetrahedral");
    EXPECT_TRUE(menu.GetMenuState(101, 0) & wk::MF_GRAYED);
    EXPECT_FALSE(menu.GetMenuState(102, 0) & wk::MF_GRAYED);
    wk::Menu* defaults = menu.GetSubMenu(6);
    ASSERT_TRUE(defaults);
    EXPECT_TRUE(defaults->GetMenuState(11, 0) & wk::MF_CHECKED);
    // Each choice: the object's interpolation, the program's default, the undo steps so far.
    struct Case {
        UINT id;
        int interop3D, defaultInterop3D;
        std::size_t steps;
    } cases[] = {
        {3, 2, 1, 1},  // tetrahedral for the object, one undo step
        {19, 1, 1, 2}, // "Use default": the override goes, the default applies
        {12, 2, 2, 2}, // the program's default, no undo step; the object follows it
        {10, 0, 0, 2},
    };
    for (const Case& c : cases) {
        page.RunMenuChoice(c.id);
        EXPECT_EQ(params.HasLUTInterop3D(), c.id == 3) << c.id;
        EXPECT_EQ(params.GetLUTInterop3D(), c.interop3D) << c.id;
        EXPECT_EQ(app.LUTInterop3D, c.defaultInterop3D) << c.id;
        EXPECT_EQ(container.steps.size(), c.steps) << c.id;
    }
    EXPECT_TRUE(page.BuildInterpolationMenu().GetMenuState(19, 0) & wk::MF_CHECKED);
    page.RunMenuChoice(2); // trilinear, not the default (nearest) now
    EXPECT_TRUE(page.BuildInterpolationMenu().GetMenuState(2, 0) & wk::MF_CHECKED);
    EXPECT_FALSE(page.BuildInterpolationMenu().GetMenuState(19, 0) & wk::MF_CHECKED);
    app.LUTInterop3D = 1;
    // "Edit LUT..." reaches the dialog port with the object's LUT.
    ResourceObjectRef edited;
    page.m_EditLut = [&](CBaseObject*, const ResourceObjectRef& r) { edited = r; };
    EXPECT_FALSE(page.BuildInterpolationMenu().GetMenuState(101, 0) & wk::MF_GRAYED);
    page.RunMenuChoice(101);
    EXPECT_EQ(edited.Get(), lut.Get());
    // "Create LUT..." gives the object a new empty LUT of the library, listed and chosen.
    const std::size_t before = container.steps.size();
    page.RunMenuChoice(102);
    EXPECT_EQ(container.steps.size(), before + 1);
    auto* created = dynamic_cast<formats::CResourceLUT*>(params.GetLut().Get());
    ASSERT_TRUE(created);
    EXPECT_NE(static_cast<CResourceObject*>(created), lut.Get());
    EXPECT_TRUE(created->IsEmptyLUT());
    EXPECT_EQ(page.GetLutCombo().GetCount(), 3);
    EXPECT_EQ(page.GetLutCombo().GetCurSel(), 2);
    EXPECT_EQ(container.steps.back(), "Undo Lut");
}

TEST_F(LutPageTest, TheRangeStripsRestrictTheWebWithOneUndoStepAndResetWithAnother) {
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    std::vector<double> codes;
    auto watch = pane->GetPageBus().connect([&](double* p, int code) {
        if (code == 10003 && p)
            codes.push_back(*p);
    });
    CSliderBackgroundCtrlVert& sat = page.GetRange(1);
    RECT r{};
    sat.GetClientRect(&r);
    // The low end dragged to the middle: saturation from about 0.5, one undo step for the drag.
    const int margin = sat.GetTrackMarginX();
    h.Drag(sat.m_hWnd, POINT{margin, r.bottom / 2}, POINT{r.right / 2, r.bottom / 2}, 6);
    const std::vector<double>& ranges = page.GetWeb().Web().m_Ranges;
    EXPECT_GT(ranges[2], 0.3);
    EXPECT_NEAR(ranges[3], 1.0, 1e-9);
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo change web point parameters"}));
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.back(), 100);
    h.Advance(260);
    colorweb::CColorWebData record;
    Lut().GetAdjustments(record);
    EXPECT_NEAR(record.m_Stages[0].m_Ranges[2], ranges[2], 1e-9);
    // A double click resets the strip: back to 0..1, 10003 with -1, its own step.
    h.DoubleClick(sat.m_hWnd, POINT{r.right / 2, r.bottom / 2});
    EXPECT_NEAR(ranges[2], 0.0, 1e-9);
    EXPECT_EQ(codes.back(), -1);
    EXPECT_EQ(container.steps.back(), "Undo reset threshold");
    int lo = 0, hi = 0;
    sat.GetValues(lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 1000);
    watch.disconnect();
}

// While the preview plays the web's timer fires without a bake; the next change bakes.
TEST_F(LutPageTest, APlayingPreviewDropsTheWebsBake) {
    pane->SetObject(object);
    CSpiderwebControl& web = pane->LutPage()->GetWeb();
    bool playing = true;
    pane->GetServices().previewPlaying = [&] { return playing; };
    const int before = web.RebuildCount();
    web.StartLutTimer();
    h.Advance(300);
    EXPECT_FALSE(web.IsLutTimerRunning());
    EXPECT_EQ(web.RebuildCount(), before);
    playing = false;
    web.StartLutTimer();
    h.Advance(300);
    EXPECT_EQ(web.RebuildCount(), before + 1);
    pane->GetServices().previewPlaying = nullptr;
}

// Pin: pinning shows the button pushed and starts no bake; releasing the pins shows it raised and
// starts the web's timer; one step each.
TEST_F(LutPageTest, PinTogglesTheSelectionsPinsAndBakesOnlyAfterARelease) {
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    CSpiderwebControl& web = page.GetWeb();
    web.StopLutTimer();
    web.Web().ClearSelection();
    web.Web().Point(1, 2).selected = true;
    page.UpdateFromSelection();
    auto* pin = static_cast<CXTPButtonEx*>(page.GetDlgItem(2451));
    ASSERT_TRUE(pin);
    struct Step {
        bool pinned, pushed, timer;
    } steps[] = {{true, true, false}, {false, false, true}};
    for (const Step& s : steps) {
        web.StopLutTimer();
        page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2451, wk::BN_CLICKED), 0);
        EXPECT_EQ(web.Web().Point(1, 2).pinned, s.pinned);
        EXPECT_EQ(pin->GetChecked() != FALSE, s.pushed);
        EXPECT_EQ(web.IsLutTimerRunning(), s.timer);
    }
    EXPECT_EQ(container.steps,
              (std::vector<std::string>{"Undo pin web point", "Undo pin web point"}));
}

// Reset web: every point at rest, the ranges whole, nothing selected, one step and a bake.
TEST_F(LutPageTest, ResetWebRestoresPointsAndRangesAndClearsTheSelection) {
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    CSpiderwebControl& web = page.GetWeb();
    colorweb::CColorWeb& w = web.Web();
    w.ClearSelection();
    w.Point(2, 2).selected = true;
    w.Point(2, 2).hue += 0.05;
    web.SetSaturationRange(0.2, 0.9);
    page.UpdateFromSelection();
    ASSERT_TRUE(page.GetDlgItem(2454)->IsWindowEnabled());
    const int rebuilds = web.RebuildCount();
    page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2454, wk::BN_CLICKED), 0);
    EXPECT_TRUE(w.Point(2, 2).IsAtRestPosition());
    EXPECT_EQ(web.SelectedCount(), 0);
    EXPECT_EQ(w.m_Ranges, (std::vector<double>{0, 1, 0, 1, 0, 1}));
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo reset web points"}));
    EXPECT_EQ(web.RebuildCount(), rebuilds + 1);
    EXPECT_FALSE(page.GetDlgItem(2454)->IsWindowEnabled()); // nothing left to reset
}

TEST_F(LutPageTest, PinNearestPinsTheNeighboursOfTheSelectionWithAnUndoStep) {
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    CSpiderwebControl& web = page.GetWeb();
    web.Web().ClearSelection();
    web.Web().Point(1, 2).selected = true;
    page.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2462, wk::BN_CLICKED), 0);
    EXPECT_TRUE(web.Web().Point(1, 1).pinned);
    EXPECT_TRUE(web.Web().Point(1, 3).pinned);
    EXPECT_FALSE(web.Web().Point(1, 2).pinned);
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo pin nearest web point"}));
    EXPECT_TRUE(web.IsLutTimerRunning());
}

// The basic corrections page's hidden LUT row chooses through the LUT page's chooser: the same
// list, the choice on the object and its edit group with one undo step, the pane following.
TEST_F(LutPageTest, TheBasicCorrectionsPageChoosesTheLutAsTheLutPageDoes) {
    ResourceObjectRef second = library->CreateEmptyLUT();
    ASSERT_TRUE(second);
    auto* member = new objtest::CTestDrawable();
    member->SetObjectId(2);
    member->SetStartAndDuration(0, 100);
    member->AddKindFlags(kObjAcceptsEffects);
    ObjectRef holdMember = ObjectRef::Attach(member);
    ASSERT_TRUE(container.Add(member, -1));
    std::vector<CBaseObject*> group{object, member};
    object->SetEditGroup(&group);
    CEffectsBasicCorrections basic;
    ASSERT_TRUE(basic.Create(IDD_BASIC_CORRECTIONS, &host));
    basic.m_GradingPaneLutChanged = [&](CBaseObject* o) { pane->ReloadLut(o); };
    ResourceObjectRef edited;
    basic.SetEditLut([&](CBaseObject*, const ResourceObjectRef& r) { edited = r; });
    pane->SetObject(object);
    basic.SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    wk::ComboBox& combo = basic.GetLutCombo();
    ASSERT_EQ(combo.GetCount(), 3);
    EXPECT_EQ(combo.GetLBText(0), "Don't use LUT");
    EXPECT_EQ(basic.GetChooser().Keys(), page.LutKeys());
    EXPECT_EQ(combo.GetCurSel(), 1);
    // The second LUT for the object and its group: one step of kind 14, the LUT page follows.
    combo.SetCurSel(2);
    basic.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2249, wk::CBN_SELCHANGE),
                      LPARAM(combo.m_hWnd));
    EXPECT_EQ(object->GetBaseEffectsParams()->GetLut().Get(),
              static_cast<IResource*>(second.Get()));
    EXPECT_EQ(member->GetBaseEffectsParams()->GetLut().Get(),
              static_cast<IResource*>(second.Get()));
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo Lut"}));
    EXPECT_EQ(container.kinds, (std::vector<int>{14}));
    EXPECT_EQ(page.GetLutCombo().GetCurSel(), 2);
    // The unchanged list is not rebuilt.
    const int rebuilds = basic.GetChooser().Rebuilds();
    basic.SetObject(nullptr);
    basic.SetObject(object);
    EXPECT_EQ(basic.GetChooser().Rebuilds(), rebuilds);
    // "Don't use LUT" clears the group's LUT; again without a LUT it records nothing.
    combo.SetCurSel(0);
    basic.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2249, wk::CBN_SELCHANGE),
                      LPARAM(combo.m_hWnd));
    EXPECT_FALSE(object->GetBaseEffectsParams()->GetLut());
    EXPECT_FALSE(member->GetBaseEffectsParams()->GetLut());
    EXPECT_FALSE(page.GetWeb().IsWindowEnabled());
    basic.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(2249, wk::CBN_SELCHANGE),
                      LPARAM(combo.m_hWnd));
    EXPECT_EQ(container.steps.size(), 2u);
    // "Create LUT..." chooses a new LUT and opens it in the LUT settings dialog.
    basic.GetChooser().RunMenuChoice(CLutChooser::kMenuCreateLut);
    auto* created =
        dynamic_cast<formats::CResourceLUT*>(object->GetBaseEffectsParams()->GetLut().Get());
    ASSERT_TRUE(created);
    EXPECT_EQ(edited.Get(), static_cast<CResourceObject*>(created));
    EXPECT_EQ(combo.GetCount(), 4);
    EXPECT_EQ(combo.GetCurSel(), 3);
    EXPECT_TRUE(page.GetWeb().IsWindowEnabled());
    // A right click on the LUT combo opens the interpolation menu: tetrahedral for the group.
    wk::ModalAnswers::Get().QueueMenu(3);
    h.Release(combo.m_hWnd, POINT{2, 2}, wk::WM_RBUTTONUP);
    EXPECT_FALSE(wk::ModalAnswers::Get().HasMenu());
    EXPECT_EQ(object->GetBaseEffectsParams()->GetLUTInterop3D(), 2);
    EXPECT_EQ(member->GetBaseEffectsParams()->GetLUTInterop3D(), 2);
    EXPECT_EQ(container.steps.back(), "Undo change interop");
    EXPECT_EQ(container.kinds.back(), 14);
    // A LUT chosen on the LUT page: the basic page, shown the same object again, follows.
    pane->GetServices().refreshProperties = [&](CBaseObject* o) { basic.SetObject(o); };
    page.GetLutCombo().SetCurSel(1);
    page.OnLutSelChange();
    EXPECT_EQ(combo.GetCurSel(), 1);
    pane->GetServices().refreshProperties = nullptr;
    object->SetEditGroup(nullptr);
}

// A file LUT: the pane keeps a working copy without the web, over which the web is baked; an
// empty LUT needs none; no LUT leaves the web unlinked and nothing baked.
TEST_F(LutPageTest, TheWebIsBakedOverTheWorkingCopyOfAFileLut) {
    const std::filesystem::path file = qc::test::TestRoot() / "web_over.cube";
    {
        std::ofstream out(file);
        out << "LUT_3D_SIZE 5\n";
        for (int b = 0; b < 5; ++b)
            for (int g = 0; g < 5; ++g)
                for (int r = 0; r < 5; ++r)
                    out << (r / 4.0) * (r / 4.0) << ' ' << g / 4.0 << ' ' << 0.5 + b / 8.0 << '\n';
    }
    auto fileLut = MyMem::TRefPtr<formats::CResourceLUT>::Adopt(new formats::CResourceLUT(library));
    ASSERT_TRUE(fileLut->LoadFromFile(file.string()));
    ResourceObjectRef added = library->AddResource(ResourceObjectRef(fileLut.Get()), false);
    ASSERT_TRUE(added);
    object->GetBaseEffectsParams()->SetLut(ResourceRef(added.Get()));
    pane->SetObject(object);
    CSpiderwebControl& web = pane->LutPage()->GetWeb();
    EXPECT_TRUE(web.IsPaneLinked());
    EXPECT_FALSE(pane->GetLutClone());
    // The outer point of ray 0 (red) pulled in; the bake asks for the working copy.
    colorweb::CColorWebPoint& p = web.Web().Point(0, 4);
    p.saturation = 0.4;
    p.UpdatePosition();
    web.RebuildLut(true);
    ASSERT_TRUE(pane->GetLutClone());
    EXPECT_FALSE(pane->GetLutClone()->HasColorWebPoints());
    auto* target = dynamic_cast<formats::CResourceLUT*>(added.Get());
    ASSERT_TRUE(target->HasColorWebPoints());
    // The same LUT prepared from its file with the same web gives the same table.
    auto fresh = MyMem::TRefPtr<formats::CResourceLUT>::Adopt(new formats::CResourceLUT(library));
    ASSERT_TRUE(fresh->LoadFromFile(file.string()));
    colorweb::CColorWebData record;
    target->GetAdjustments(record);
    fresh->SetAdjustments(std::move(record));
    ASSERT_TRUE(fresh->AssignLUT(false, true));
    std::shared_ptr<LUT3DContext> a, b;
    std::shared_ptr<LUT1DContext> a1, b1;
    ASSERT_TRUE(target->GetTables(a, a1));
    ASSERT_TRUE(fresh->GetTables(b, b1));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->size, b->size);
    double worst = 0, moved = 0;
    for (int i = 0; i < a->size * a->size * a->size; ++i) {
        worst = std::max({worst, double(std::abs(a->table[i].x - b->table[i].x)),
                          double(std::abs(a->table[i].y - b->table[i].y)),
                          double(std::abs(a->table[i].z - b->table[i].z))});
    }
    // Pure red (cell r = 4, g = 0, b = 0) is no longer the file's red.
    const LUT3DEntry& red = a->table[(4 * a->size + 0) * a->size + 0];
    moved = std::abs(red.y - 0.0) + std::abs(red.z - 0.5);
    EXPECT_LT(worst, 1e-6);
    EXPECT_GT(moved, 0.05);
    // Another object with an empty LUT: no working copy, the bake goes on.
    object->GetBaseEffectsParams()->SetLut(ResourceRef(lut.Get()));
    pane->OnLUTChanged(object, true);
    EXPECT_FALSE(pane->GetLutClone());
    const int before = web.RebuildCount();
    web.RebuildLut(true);
    EXPECT_EQ(web.RebuildCount(), before + 1);
    // Without a LUT the web is unlinked.
    object->GetBaseEffectsParams()->SetLut(ResourceRef());
    pane->OnLUTChanged(object, true);
    EXPECT_FALSE(web.IsPaneLinked());
    std::filesystem::remove(file);
}

// The qualifier is one: the LUT page's strips write the working values and the object's
// lift/gamma/gain record; a range reported by the colour ranges page reaches the web's first
// stage after the apply timer.
TEST_F(LutPageTest, TheWebAndTheWorkingValuesShareTheQualifier) {
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    CSpiderwebControl& web = page.GetWeb();
    std::vector<double>& ranges = web.Web().m_Ranges;
    ranges[2] = 0.25; // saturation from 0.25
    double code = 100;
    pane->GetPageBus()(&code, 10003);
    EXPECT_NEAR(pane->WorkingValues().at(LiftGammaGainValues::kRanges + 2), 0.25, 1e-12);
    EXPECT_NEAR(ValuesOf(object->GetBaseEffectsParams()->GetLiftGammaGain())
                    .at(LiftGammaGainValues::kRanges + 2),
                0.25, 1e-12);
    // Hue 0.1..0.3 from the ranges page: the web follows 100 ms later and is baked after 250 ms.
    double hue[2] = {0.1, 0.3};
    pane->GetPageBus()(hue, 1);
    EXPECT_NEAR(ranges[0], 0.0, 1e-12);
    h.Advance(110);
    EXPECT_NEAR(ranges[0], 0.1, 1e-12);
    EXPECT_NEAR(ranges[1], 0.3, 1e-12);
    EXPECT_NEAR(ranges[2], 0.25, 1e-12);
    EXPECT_TRUE(web.IsLutTimerRunning());
    h.Advance(260);
    colorweb::CColorWebData record;
    Lut().GetAdjustments(record);
    EXPECT_NEAR(record.m_Stages[0].m_Ranges[0], 0.1, 1e-12);
}

// The page's keys while no field has the focus: Ctrl+A selects the web, Shift+arrows move the
// selection; in a field Ctrl+A is the field's.
TEST_F(LutPageTest, KeysSelectAndMoveTheSelectionOutsideTheFields) {
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    CSpiderwebControl& web = page.GetWeb();
    web.SetFocus();
    h.Key('A', {wk::VK_CONTROL}, web.m_hWnd);
    EXPECT_EQ(web.SelectedCount(), web.GetPointCount());
    auto* selectAll = dynamic_cast<CXTPButtonEx*>(page.GetDlgItem(2453));
    ASSERT_TRUE(selectAll);
    EXPECT_TRUE(selectAll->GetChecked()); // 37 of 37
    web.Web().Point(2, 2).selected = false;
    page.UpdateFromSelection();
    EXPECT_FALSE(selectAll->GetChecked()); // 36
    web.Web().ClearSelection();
    web.Web().Point(0, 2).selected = true;
    h.Key(wk::VK_RIGHT, {wk::VK_SHIFT}, web.m_hWnd);
    EXPECT_TRUE(web.Web().Point(1, 2).selected);
    h.Key(wk::VK_DOWN, {wk::VK_SHIFT}, web.m_hWnd);
    EXPECT_TRUE(web.Web().Point(1, 1).selected);
    EXPECT_EQ(web.SelectedCount(), 1);
    h.Key(wk::VK_UP, {wk::VK_SHIFT}, web.m_hWnd);
    EXPECT_TRUE(web.Web().Point(1, 2).selected);
    // The fields show the moved selection.
    EXPECT_EQ(page.GetEdit(1).GetPos(), int(std::trunc(web.Web().Point(1, 2).saturation * 10000)));
    page.GetEdit(0).SetFocus();
    h.Key('A', {wk::VK_CONTROL}, page.GetEdit(0).m_hWnd);
    EXPECT_EQ(web.SelectedCount(), 1);
    EXPECT_TRUE(container.steps.empty());
}

// The hue, saturation and lightness sliders: a mixed hue selection puts the hue slider at 180 in
// deferred mode and a drag turns every selected point by the drag, one undo step per drag; a
// known hue moves with the edit; the saturation picture is painted again only for a new hue.
TEST_F(LutPageTest, TheParameterSlidersMoveTheSelection) {
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    CSpiderwebControl& web = page.GetWeb();
    colorweb::CColorWeb& w = web.Web();
    // The untouched web offers no reset; moved points do.
    wk::Wnd* resetWeb = page.GetDlgItem(2454);
    EXPECT_FALSE(resetWeb->IsWindowEnabled());
    w.ClearSelection();
    colorweb::CColorWebPoint& a = w.Point(0, 2);
    colorweb::CColorWebPoint& b = w.Point(1, 2);
    a.hue = 10 / 360.0;
    b.hue = 20 / 360.0;
    a.selected = b.selected = true;
    page.UpdateFromSelection();
    CSliderBackgroundCtrl& hue = page.GetSlider(0);
    EXPECT_FALSE(page.GetEdit(0).GetStyle() & wk::WS_VISIBLE);
    EXPECT_EQ(page.GetDlgItem(2441)->GetWindowText(), "+0");
    EXPECT_EQ(hue.GetPos(), 180);
    RECT r{};
    hue.GetClientRect(&r);
    const POINT thumb{(r.right * 180) / 360, r.bottom / 2};
    h.Drag(hue.m_hWnd, thumb, POINT{thumb.x + 20, thumb.y}, 5);
    const int delta = hue.GetDragDelta();
    ASSERT_GT(delta, 0);
    EXPECT_NEAR(a.hue * 360, 10 + delta, 1e-6);
    EXPECT_NEAR(b.hue * 360, 20 + delta, 1e-6);
    char text[16];
    std::snprintf(text, sizeof text, "+%d\xC2\xB0", delta);
    EXPECT_EQ(page.GetDlgItem(2441)->GetWindowText(), text);
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo change web point parameters"}));
    EXPECT_TRUE(web.IsLutTimerRunning());
    page.UpdateFromSelection();
    EXPECT_TRUE(resetWeb->IsWindowEnabled());
    // One point: the slider follows the point; typing a hue moves the slider and paints the
    // saturation picture for it once, however often the same hue is shown.
    w.ClearSelection();
    a.selected = true;
    page.UpdateFromSelection();
    EXPECT_TRUE(page.GetEdit(0).GetStyle() & wk::WS_VISIBLE);
    EXPECT_EQ(hue.GetPos(), int(std::lround(a.hue * 360)));
    page.GetEdit(0).SetWindowText("90");
    EXPECT_EQ(hue.GetPos(), 90);
    EXPECT_NEAR(a.hue, 0.25, 1e-9);
    EXPECT_EQ(page.GetSaturationGradientHue(), 9000);
    const int paints = page.SaturationGradientPaints();
    page.UpdateFromSelection();
    page.UpdateFromSelection();
    EXPECT_EQ(page.SaturationGradientPaints(), paints);
    // The saturation slider sets the point's saturation and the field, without a step of its own
    // beyond the drag's.
    CSliderBackgroundCtrl& sat = page.GetSlider(1);
    const std::size_t steps = container.steps.size();
    sat.SetPos(50);
    page.SendMessage(WM_SLIDER_CHANGED, WPARAM(sat.m_hWnd), 0);
    page.SendMessage(WM_SLIDER_DRAGEND, WPARAM(sat.m_hWnd), 0);
    EXPECT_NEAR(a.saturation, 0.5, 1e-9);
    EXPECT_EQ(page.GetEdit(1).GetPos(), 5000);
    EXPECT_EQ(container.steps.size(), steps + 1);
}

// The user's LUT files head the list, each path once; choosing one adds it to the library and
// gives it to the object; a file that vanished changes nothing.
TEST_F(LutPageTest, UserLutFilesAreListedOnceAndAddedToTheLibraryWhenChosen) {
    const std::filesystem::path file = qc::test::TestRoot() / "user_look.cube";
    {
        std::ofstream out(file);
        out << "LUT_3D_SIZE 2\n0 0 0\n1 0 0\n0 1 0\n1 1 0\n0 0 1\n1 0 1\n0 1 1\n0.9 0.9 0.9\n";
    }
    const std::string gone = (qc::test::TestRoot() / "gone.cube").string();
    CLUTAdjustments& page = *pane->LutPage();
    page.GetChooser().GetHost().userLuts = [&] {
        return std::vector<std::pair<std::string, std::string>>{
            {file.string(), "Look"}, {gone, "Gone"}, {file.string(), "Look again"}};
    };
    pane->SetObject(object);
    wk::ComboBox& combo = page.GetLutCombo();
    ASSERT_EQ(combo.GetCount(), 4); // "Don't use LUT", two files, the library's empty LUT
    EXPECT_EQ(combo.GetLBText(1), "1. Look");
    EXPECT_EQ(combo.GetLBText(2), "2. Gone");
    EXPECT_EQ(combo.GetCurSel(), 3);
    combo.SetCurSel(2);
    page.OnLutSelChange();
    EXPECT_EQ(object->GetBaseEffectsParams()->GetLut().Get(), static_cast<IResource*>(lut.Get()));
    EXPECT_TRUE(container.steps.empty());
    combo.SetCurSel(1);
    page.OnLutSelChange();
    auto* chosen =
        dynamic_cast<formats::CResourceLUT*>(object->GetBaseEffectsParams()->GetLut().Get());
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(chosen->IsEmptyLUT());
    EXPECT_EQ(library->GetResourceCount(IResource::kLut), 2u);
    EXPECT_EQ(container.steps, (std::vector<std::string>{"Undo Lut"}));
    // The library now lists the file too; the object's entry is the library's.
    EXPECT_EQ(combo.GetCount(), 5);
    EXPECT_EQ(combo.GetCurSel(), 4);
    page.GetChooser().GetHost().userLuts = nullptr;
    std::filesystem::remove(file);
}

// Switching to a LUT whose web has another qualifier asks whether to keep the current one: yes
// copies it into the new LUT, no makes the new LUT's the working one; equal qualifiers ask nothing.
TEST_F(LutPageTest, ChangingBetweenLutsWithOtherQualifiersAsksToKeepTheCurrentOne) {
    ResourceObjectRef second = library->CreateEmptyLUT();
    auto* first = dynamic_cast<formats::CResourceLUT*>(lut.Get());
    auto* other = dynamic_cast<formats::CResourceLUT*>(second.Get());
    colorweb::CColorWebData record;
    first->GetAdjustments(record);
    record.m_Stages[0].m_Ranges[2] = 0.3; // saturation from 0.3
    first->SetAdjustments(colorweb::CColorWebData(record));
    pane->SetObject(object);
    CLUTAdjustments& page = *pane->LutPage();
    std::vector<std::string> asked;
    INT_PTR answer = 6;
    page.GetChooser().GetHost().ask = [&](const char* key, DWORD flags) {
        asked.push_back(key);
        EXPECT_EQ(flags, 0x506u);
        return answer;
    };
    auto choose = [&](int entry) {
        page.GetLutCombo().SetCurSel(entry);
        page.OnLutSelChange();
    };
    auto saturationLow = [](formats::CResourceLUT* l) {
        colorweb::CColorWebData d;
        l->GetAdjustments(d);
        return d.m_Stages[0].m_Ranges[2];
    };
    choose(2); // yes: the second LUT takes saturation from 0.3
    EXPECT_EQ(asked, (std::vector<std::string>{"Messages.KeepCurrentLUTCoeffs"}));
    EXPECT_NEAR(saturationLow(other), 0.3, 1e-12);
    choose(1); // the same qualifier now: no question
    EXPECT_EQ(asked.size(), 1u);
    // No: back on a LUT with the default qualifier, which becomes the working one.
    record.m_Stages[0].m_Ranges[2] = 0.0;
    other->SetAdjustments(colorweb::CColorWebData(record));
    pane->WorkingValues().at(LiftGammaGainValues::kRanges + 2) = 0.3;
    answer = 7;
    choose(2);
    EXPECT_EQ(asked.size(), 2u);
    EXPECT_NEAR(saturationLow(other), 0.0, 1e-12);
    EXPECT_NEAR(pane->WorkingValues().at(LiftGammaGainValues::kRanges + 2), 0.0, 1e-12);
    page.GetChooser().GetHost().ask = nullptr;
}

} // namespace
} // namespace qc::ui
