// Painting of the spline editor, probed at computed pixels of the rendered editor.
#include <cmath>

#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui::splinetest {
namespace {

using Paint = SplineFixture;

std::uint32_t Rgb(std::uint32_t argb) {
    return argb & 0xFFFFFF;
}

// Pixels in a rectangle whose colour is within tolerance of rgb.
int Count(const gfx::Image& img, RECT r, std::uint32_t rgb, int tolerance = 24) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const std::uint32_t c = img.GetPixel(x, y);
            // All three channels must lie within the tolerance: with rgb 0xA00000 and 24, red may
            // be 136 to 184 and green and blue 0 to 24.
            bool near = true;
            for (int s : {0, 8, 16})
                near = near && std::abs(int((c >> s) & 0xFF) - int((rgb >> s) & 0xFF)) <= tolerance;
            n += near;
        }
    return n;
}

// Pixels much darker than the plot (text of the labels).
int Dark(const gfx::Image& img, RECT r) {
    // Reads only the green byte, so grey text counts by its lightness, but a pure red pixel (green
    // 0) counts as dark too; the label test therefore needs the red cursor line switched off.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += ((img.GetPixel(x, y) >> 8) & 0xFF) < 150;
    return n;
}

TEST_F(Paint, ThemeFollowsTheParentBackground) {
    SetKeys(*dbl, {{0, 20}, {0.5, 80}, {1, 20}}, 2);
    editor.m_CursorPos = 0.25;
    editor.SelectPoint(1);
    struct Case {
        // The dark colours are the light ones with every bit inverted: 0xA00000 becomes 0x5FFFFF
        // and 0x00FF00 becomes 0xFF00FF.
        COLORREF background;
        std::uint32_t curve, unselected, selected;
        const char* name;
    } cases[] = {
        {RGB(240, 240, 240), 0x000000, 0xA00000, 0x00FF00, "light"},
        {RGB(0x20, 0x20, 0x20), 0xFFFFFF, 0x5FFFFF, 0xFF00FF, "dark"},
    };
    for (const auto& c : cases) {
        panel.background = c.background;
        const gfx::Image img = Shot(c.name);
        const SplineDrawArea a = editor.GetDrawArea();
        // A point on the active curve between the first two keys, away from the dots.
        const POINT on = editor.ValueToPoint(a, 0.25, 50);
        // Position 0.25 lies halfway between the keys, so the value is (20 + 80) / 2 = 50. The red
        // cursor line passes through the same spot, but its 0xFF0000 is too far from black and
        // from white to count within 60.
        EXPECT_GT(Count(img, RECT{on.x - 1, on.y - 1, on.x + 2, on.y + 2}, c.curve, 60), 0)
            << c.name;
        const POINT first = editor.ValueToPoint(a, 0, 20), second = editor.ValueToPoint(a, 0.5, 80);
        EXPECT_EQ(Rgb(img.GetPixel(first.x + 1, first.y)), c.unselected) << c.name;
        EXPECT_EQ(Rgb(img.GetPixel(second.x, second.y)), c.selected) << c.name;
        // The cursor line is red in both themes.
        const int cx = a.plot.left + int(0.25 * (a.width - 1));
        EXPECT_EQ(Rgb(img.GetPixel(cx, a.plot.top + 5)), 0xFF0000u) << c.name;
    }
}

TEST_F(Paint, GridSpacingScalesWithTheDpi) {
    editor.m_pActiveParameter = nullptr;
    editor.m_bCentreLine = editor.m_bCursorLine = false;
    for (int dpi : {96, 192}) {
        h.SetDpi(dpi);
        const gfx::Image img = Shot(dpi == 96 ? "grid96" : "grid192");
        const SplineDrawArea a = editor.GetDrawArea();
        const int step = dpi == 96 ? 16 : 32;
        // On this row a column at a multiple of the step must differ from the plain ones: at 96
        // DPI offsets 16 and 32 hit grid lines, 8 and 24 fall between them.
        const int y = a.plot.top + a.height / 2 + step / 2; // between two grid rows
        const std::uint32_t plain = img.GetPixel(a.plot.left + step / 2, y);
        EXPECT_NE(img.GetPixel(a.plot.left + step, y), plain) << dpi;
        EXPECT_NE(img.GetPixel(a.plot.left + 2 * step, y), plain) << dpi;
        EXPECT_EQ(img.GetPixel(a.plot.left + step + step / 2, y), plain) << dpi;
    }
    h.SetDpi(96);
}

TEST_F(Paint, DenseCurvesAreThinnedToColumns) {
    dbl->SetChangingModeQuiet(3);
    SetKeys(*dbl, {{0, 0}, {1, 100}}, 3);
    auto* key = dbl->GetKeyPoint(0);
    key->ClearTrajectory();
    for (int i = 1; i < 5000; ++i) // a sine wave of 5,000 samples
        key->AddTrajectoryPoint(i / 5000.0, 50 + 40 * std::sin(i / 30.0));
    Shot("dense");
    EXPECT_GT(editor.m_LastPolylineSegments, 0);
    // Two segments for each of the 400 columns plus four spare make 804, where drawing each sample
    // would take about 5,000. The check above rules out a pass with nothing drawn.
    EXPECT_LE(editor.m_LastPolylineSegments, 2 * 400 + 4);
    editor.m_bFastDense = true;
    Shot(nullptr);
    EXPECT_LE(editor.m_LastPolylineSegments, 2 * 400 + 4);
}

TEST_F(Paint, SecondHandleAloneDrawsOneSquareAndOneLine) {
    SetKeys(*dbl, {{0, 20}, {0.5, 50}, {1, 80}}, 4);
    auto* key = dbl->GetKeyPoint(1);
    key->SetSmooth(true); // the key ends its trajectory: the first handle needs a curved segment
    key->SetCurveFlags(kCurveHandle2Set);
    key->SetHandle1(-0.1, -20);
    key->SetHandle2(0.1, 20);
    editor.SelectPoint(1);
    const gfx::Image img = Shot("handles");
    RECT client{0, 0, kWidth, kHeight};
    // Tolerance 8 accepts green 152 to 168, which leaves out the selected key's 0x00FF00. The
    // limit 49 is the area of a 7 by 7 square, so a square of that size without its line would
    // fail.
    EXPECT_GT(Count(img, client, 0x00A000, 8), 49); // the square and its line
    key->SetCurveFlags(kCurveHandle1Set | kCurveHandle2Set);
    dbl->GetKeyPoint(0)->SetCurveBuilt(true);
    const gfx::Image both = Shot("handles2");
    // Unselected keys are painted 0xA00000 as well, so the first picture serves as the baseline:
    // their pixels occur in both, and the extra 40 have to come from the added handle.
    EXPECT_GT(Count(both, client, 0xA00000, 8), Count(img, client, 0xA00000, 8) + 40);
}

TEST_F(Paint, ColourStripRunsFromTheFirstToTheLastKey) {
    col->DeleteAllPoints();
    col->AddKeyPoint(0.25, 0x0000FF);
    col->AddKeyPoint(0.75, 0xFF0000);
    col->SetChangingModeQuiet(2);
    Activate(col);
    const gfx::Image img = Shot("colour");
    const SplineDrawArea a = editor.GetDrawArea();
    // The row probed below is derived from the strip's height; with a height of 0 it would not lie
    // in a strip at all, so the test stops here.
    ASSERT_GT(a.stripHeight, 0);
    const int y = a.plot.bottom + a.stripHeight / 2;
    const int x0 = editor.ValueToPoint(a, 0.25, 0).x, x1 = editor.ValueToPoint(a, 0.75, 0).x;
    // Inside the key span the strip is saturated colour, outside it the plot's grey shows.
    auto saturated = [&](int x) {
        const std::uint32_t c = img.GetPixel(x, y);
        const int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // The spread between the strongest and the weakest channel is near 0 for grey and 255 for
        // pure red or blue, so 100 parts them without naming a colour.
        return std::max({r, g, b}) - std::min({r, g, b}) > 100;
    };
    EXPECT_TRUE(saturated(x0));
    EXPECT_TRUE(saturated(x0 + 4));
    EXPECT_TRUE(saturated(x1 - 4));
    EXPECT_TRUE(saturated(x1));
    EXPECT_FALSE(saturated(x0 - 1));
    EXPECT_FALSE(saturated(x1 + 1));
    EXPECT_FALSE(saturated(x0 - 40));
}

TEST_F(Paint, LabelsByKindAndMirroredInRightToLeftWindows) {
    editor.m_bCentreLine = editor.m_bCursorLine = false;
    SetKeys(*dbl, {{0, 0}, {1, 100}}, 1);
    const SplineDrawArea a = editor.GetDrawArea();
    const int mid = a.plot.top + a.height / 2;
    const RECT top{a.plot.left, a.plot.top, a.plot.left + 60, a.plot.top + 14};
    const RECT middle{a.plot.left, mid - 14, a.plot.left + 60, mid};
    const RECT bottom{a.plot.left, a.plot.bottom - 14, a.plot.left + 60, a.plot.bottom};
    gfx::Image img = Shot("labels-double");
    // The curve climbs from the bottom left corner, so dark pixels in the bottom rectangle would
    // prove nothing for the double parameter; its top and middle are counted instead.
    EXPECT_GT(Dark(img, top), 5);
    EXPECT_GT(Dark(img, middle), 5);
    bln->SetChangingModeQuiet(2);
    Activate(bln);
    img = Shot("labels-bool");
    EXPECT_GT(Dark(img, top), 5);
    EXPECT_EQ(Dark(img, middle), 0);
    EXPECT_GT(Dark(img, bottom), 5);
    // Right to left: the labels stand at the right edge.
    Activate(dbl);
    editor.ModifyStyleEx(0, wk::WS_EX_LAYOUTRTL);
    img = Shot("labels-rtl");
    const RECT rightTop{a.plot.right - 60, a.plot.top, a.plot.right, a.plot.top + 14};
    EXPECT_GT(Dark(img, rightTop), 5);
}

} // namespace
} // namespace qc::ui::splinetest

namespace qc::ui::splinetest {
namespace {

TEST_F(Paint, MovementBandsStepUpToEachPoint) {
    auto* move = new objtest::CTestClass<CBaseObject>(kClassMoveEffectEx, "CMoveEffectEx", 0, 0);
    move->SetObjectId(70);
    move->SetStartAndDuration(0, 101);
    // The points enter the list as 60, then 30, while the bands are expected in frame order: up to
    // 30 over frames 0 to 30, up to 60 over frames 30 to 60.
    for (int frame : {60, 30}) {
        auto* point = new objtest::CTestMovePoint();
        point->SetStartAndDuration(frame, 1);
        move->GetChildren().GetObjects().push_back(point);
    }
    container.AddTop(move);
    auto progress = std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0},
                                                              "Progress", "Progress");
    progress->SetRange(0.0, 100.0);
    progress->SetFlags(kParamFlagProgress);
    CBaseParameter* p = progress.get();
    move->GetParameters().push_back(std::move(progress));
    editor.m_Parameters = {p};
    // SetObject looks for the active parameter's path in the new object and changes nothing when
    // it is missing, so the Progress parameter has to be active before the call.
    editor.m_pActiveParameter = p;
    editor.SetObject(move);
    editor.m_bCursorLine = editor.m_bCentreLine = false;
    const gfx::Image img = Shot("bands");
    const SplineDrawArea a = editor.GetDrawArea();
    // Below the first step (frames 0..30 up to 30 %) the band colour, above it the plot's.
    const POINT inside = editor.ValueToPoint(a, 0.15, 10), above = editor.ValueToPoint(a, 0.15, 60);
    // Value 35 lies above the first step but below the second, so this probe shows the band colour
    // only if the band has risen by frame 45.
    const POINT second = editor.ValueToPoint(a, 0.45, 35);
    // Grey levels (grid lines tint a few pixels).
    auto grey = [&](POINT p) { return int((img.GetPixel(p.x + 3, p.y + 3) >> 8) & 0xFF); };
    EXPECT_LT(grey(inside), grey(above) - 20);
    EXPECT_NEAR(grey(inside), grey(second), 8);
    editor.SetObject(object); // back to the fixture's object (its own parameters)
}

} // namespace
} // namespace qc::ui::splinetest

namespace qc::ui::splinetest {
namespace {

TEST_F(Paint, ParameterColoursForCurves) {
    SetKeys(*dbl, {{0, 0}, {1, 100}}, 2);
    dbl->SetCurveColor(0xFF00C000);
    editor.m_bParameterColors = true;
    editor.m_bCursorLine = false;
    gfx::Image img = Shot("own-colour");
    const POINT on = At(0.5, 50);
    const std::uint32_t c = img.GetPixel(on.x, on.y);
    EXPECT_GT((c >> 8) & 0xFF, 0x80u) << std::hex << c; // green, a 1 px line
    // The light background has a high green value too, so low red is what proves the curve's own
    // colour.
    EXPECT_LT((c >> 16) & 0xFF, 0x40u) << std::hex << c;
    // Black turns white on a dark background.
    dbl->SetCurveColor(0xFF000000);
    panel.background = RGB(0x20, 0x20, 0x20);
    img = Shot(nullptr);
    EXPECT_GT((img.GetPixel(on.x, on.y) >> 8) & 0xFF, 0x80u);
}

} // namespace
} // namespace qc::ui::splinetest
