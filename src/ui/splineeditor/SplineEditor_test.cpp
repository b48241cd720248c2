// Ranges, mapping, curve points and hit tests of the spline editor.
#include <cmath>

#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui::splinetest {
namespace {

using Editor = SplineFixture;

TEST_F(Editor, RangesByKind) {
    col->SetRange(0x100000u, 0x800000u);
    // With divider 10 the stored range 0 to 10 reads as 0 to 1; the colour's bounds are divided by
    // its own divider in the same way.
    lng->SetDivider(10);
    const double cd = col->GetDivider();
    struct Case {
        CBaseParameter* p;
        double min, max;
    } cases[] = {{dbl, 0, 100},
                 {lng, 0, 1},
                 {col, double(0x100000) / cd, double(0x800000) / cd},
                 {bln, 0, 1}};
    for (const auto& c : cases) {
        // Starting at -1 exposes an output that was not written, since no expected bound is
        // negative.
        double lo = -1, hi = -1;
        editor.GetParameterMinMaxValues(c.p, lo, hi);
        EXPECT_DOUBLE_EQ(lo, c.min) << c.p->GetKeyName();
        EXPECT_DOUBLE_EQ(hi, c.max) << c.p->GetKeyName();
    }
}

TEST_F(Editor, TurnBasedRangeGrowsByWholeTurnsAndKeepsItsSize) {
    dbl->SetFlags(kParamFlagAngle);
    SetKeys(*dbl, {{0, 10}, {0.5, 200}, {1, 150}}, 2);
    double lo = 0, hi = 0;
    editor.GetParameterMinMaxValues(dbl, lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0.0, 360.0));
    // A key at 400 passes the 360 of one turn, so the range grows to two turns. Putting the key
    // back to 200 must not shrink it again.
    dbl->GetKeyPoint(1)->m_Value = 400;
    editor.GetParameterMinMaxValues(dbl, lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0.0, 720.0));
    dbl->GetKeyPoint(1)->m_Value = 200;
    editor.GetParameterMinMaxValues(dbl, lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0.0, 720.0));
    // Negative keys round down to the turn below; integer keys count the divider.
    lng->SetFlags(kParamFlagAngle);
    lng->SetDivider(10);
    // Divided by 10 the keys are -10 and 370, so the range runs from the turn below, -360, to the
    // turn above, 720.
    SetKeys(*lng, {{0, -100}, {1, 3700}}, 1);
    editor.GetParameterMinMaxValues(lng, lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(-360.0, 720.0));
}

TEST_F(Editor, ValueRangeUnitesShownParametersOrTakesTheLastShownAlone) {
    SetKeys(*lng, {{0, 0}, {1, 5}}, 1);
    // United with the active parameter's 0 to 100, -50 to 20 gives -50 to 100.
    lng->SetRange(-50, 20);
    editor.SetParameterShown(lng, true);
    double lo = 0, hi = 0;
    editor.GetValueRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(-50.0, 100.0));
    // With no active parameter the last one shown decides alone: the bool, with 0 to 1. With none
    // shown either, both bounds are set to 0.
    editor.m_pActiveParameter = nullptr;
    editor.SetParameterShown(dbl, true);
    editor.SetParameterShown(bln, true);
    editor.SetParameterShown(bln, true); // once only
    EXPECT_EQ(editor.m_ShownParameters.size(), 3u);
    editor.GetValueRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0.0, 1.0));
    editor.m_ShownParameters.clear();
    editor.GetValueRange(lo, hi);
    EXPECT_EQ(std::pair(lo, hi), std::pair(0.0, 0.0));
}

TEST_F(Editor, ConstantAndLinearModesShowTheEndsOnly) {
    for (int mode : {0, 1}) {
        SetKeys(*dbl, {{0, 10}, {0.25, 20}, {0.5, 30}, {0.75, 40}, {1, 50}}, mode);
        SplinePoints points;
        EXPECT_EQ(editor.BuildCurvePoints(editor.GetDrawArea(), dbl, points, nullptr, true, true),
                  2);
        // In these modes SelectPoint takes an index into the two drawn points: 3 is cut to 1, and
        // drawn point 1 stands for the last of the five keys, index 4.
        editor.SelectPoint(3);
        EXPECT_EQ(editor.m_InternalSelectedPoint, 1);
        EXPECT_EQ(editor.m_SelectedPoint, 4);
        editor.SelectPoint(0);
        EXPECT_EQ(editor.m_SelectedPoint, 0);
    }
    dbl->SetChangingModeQuiet(2);
    editor.SelectPoint(9); // past the list: the drawn index is kept, the key is the last
    EXPECT_EQ(editor.m_InternalSelectedPoint, 9);
    EXPECT_EQ(editor.m_SelectedPoint, 4);
    editor.SelectPoint(-1);
    EXPECT_EQ(editor.m_SelectedPoint, -1);
}

TEST_F(Editor, SetObjectFollowsParameterPathsOrChangesNothing) {
    // A selection made beforehand tells the two outcomes apart: a refused SetObject leaves it at
    // 1, a successful one clears it to -1.
    editor.SelectPoint(1);
    auto* other = objtest::MakeDrawable(8, 0, 51);
    container.AddTop(other);
    editor.SetObject(other); // no "Level" there
    EXPECT_EQ(editor.GetObject(), object);
    EXPECT_EQ(editor.m_pActiveParameter, dbl);
    EXPECT_EQ(editor.m_SelectedPoint, 1);
    EXPECT_EQ(editor.m_nSteps, 100);
    other->GetParameters().push_back(
        std::make_unique<CParameterComplexDouble>(nullptr, std::pair{1.0, 2.0}, "Level"));
    CBaseParameter* level = other->GetParameters().back().get();
    editor.SetObject(other);
    EXPECT_EQ(editor.GetObject(), other);
    EXPECT_EQ(editor.m_pActiveParameter, level);
    EXPECT_EQ(editor.m_Parameters[0], level);
    EXPECT_EQ(editor.m_Parameters[1], lng); // not in the new object: kept
    EXPECT_EQ(editor.m_nSteps, 50);
    EXPECT_EQ(editor.m_SelectedPoint, -1);
}

TEST_F(Editor, MappingFitsTheRangeAndRoundTrips) {
    const SplineDrawArea a = editor.GetDrawArea();
    EXPECT_EQ(a.width, 400);
    EXPECT_EQ(a.height, 200);
    EXPECT_EQ(a.virtualHeight, 200);
    EXPECT_EQ(editor.ValueToPoint(a, 0, 0).y, a.plot.bottom);
    EXPECT_EQ(editor.ValueToPoint(a, 1, 100).y, a.plot.top);
    EXPECT_EQ(editor.ValueToPoint(a, 1, 100).x, a.plot.right - 1); // less the half-pixel scroll
    for (double p : {0.0, 0.25, 0.5, 1.0})
        for (double v : {0.0, 50.0, 100.0}) {
            const auto [rp, rv] = editor.PointToValue(a, editor.ValueToPoint(a, p, v), false);
            // Pixels are whole numbers, so a round trip may lose up to one of them: 1/400 of the
            // width in position, 100/200 = 0.5 in value.
            EXPECT_NEAR(rp, p, 1.0 / 400) << p << " " << v;
            EXPECT_NEAR(rv, v, 100.0 / 200) << p << " " << v;
        }
    // Clamped to the active parameter's own range, not the shown union.
    lng->SetRange(-1000, 1000);
    editor.SetParameterShown(lng, true);
    const SplineDrawArea b = editor.GetDrawArea();
    EXPECT_DOUBLE_EQ(editor.PointToValue(b, POINT{b.plot.left, b.plot.bottom}, true).second, 0.0);
    EXPECT_DOUBLE_EQ(editor.PointToValue(b, POINT{b.plot.left, b.plot.bottom}, false).second,
                     -1000.0);
}

TEST_F(Editor, KeyBoxesLeaveOutTheirRightAndBottomEdges) {
    SetKeys(*dbl, {{0, 0}, {0.5, 50}, {1, 100}}, 2);
    const SplineDrawArea a = editor.GetDrawArea();
    const POINT k = editor.ValueToPoint(a, 0.5, 50);
    // A box covers offsets -4 to 3 on both axes, eight pixels, so 4 is already outside.
    struct Case {
        int dx, dy, hit;
    } cases[] = {{0, 0, 1}, {-4, -4, 1}, {3, 3, 1}, {4, 0, -1}, {0, 4, -1}, {-5, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(editor.HitPoint(a, dbl, POINT{k.x + c.dx, k.y + c.dy}), c.hit) << c.dx << c.dy;
    // A point equal to the one before it is skipped.
    SetKeys(*dbl, {{0, 0}, {0.5, 50}, {0.5, 50}, {1, 100}}, 2);
    // Keys 1 and 2 share one spot; the hit must name the first of them.
    EXPECT_EQ(editor.HitPoint(a, dbl, k), 1);
}

TEST_F(Editor, EmptyRangesAndNoStepsGiveNumbers) {
    // A range from 5 to 5 has no width to divide by, so the draw area must supply a positive one;
    // the clamp then brings the value back to exactly 5.
    dbl->SetRange(5.0, 5.0);
    SetKeys(*dbl, {{0, 5}, {1, 5}}, 1);
    editor.m_nSteps = 0;
    const SplineDrawArea a = editor.GetDrawArea();
    EXPECT_GT(a.range, 0);
    const POINT p = editor.ValueToPoint(a, 0.5, 5);
    const auto [pos, v] = editor.PointToValue(a, p, true);
    EXPECT_TRUE(std::isfinite(pos) && std::isfinite(v));
    EXPECT_DOUBLE_EQ(v, 5.0);
    editor.m_pActiveParameter = nullptr; // no parameter at all
    const SplineDrawArea none = editor.GetDrawArea();
    EXPECT_TRUE(std::isfinite(none.range) && none.range > 0);
    EXPECT_EQ(editor.PointToValue(none, p, true), std::pair(0.0, 0.0));
    // Huge zoom keeps the mapping finite.
    editor.m_pActiveParameter = dbl;
    editor.m_ZoomY = 1e6;
    EXPECT_GT(editor.GetDrawArea().virtualHeight, 0);
}

TEST_F(Editor, CurveHitsAlongSegmentsAlsoWhenZoomedFarIn) {
    SetKeys(*dbl, {{0, 0}, {1, 100}}, 2);
    const SplineDrawArea a = editor.GetDrawArea();
    const POINT mid = editor.ValueToPoint(a, 0.5, 50);
    EXPECT_TRUE(editor.HitCurve(a, dbl, mid));
    // The line has a slope of 200 pixels over 400, so 2 pixels sideways is about 0.9 from it and 6
    // down about 5.4.
    EXPECT_TRUE(editor.HitCurve(a, dbl, POINT{mid.x + 2, mid.y}));
    EXPECT_FALSE(editor.HitCurve(a, dbl, POINT{mid.x, mid.y + 6}));
    editor.m_ZoomX = 1e6;
    // At this zoom the curve is 1e6 windows wide; its middle is 0.5 * 1e6 windows in, and half a
    // window less puts that at the centre of the view.
    editor.m_ScrollX = 0.5 * 1e6 - 0.5; // the middle of the curve in view
    const SplineDrawArea z = editor.GetDrawArea();
    SplinePoints points;
    editor.BuildCurvePoints(z, dbl, points, nullptr, true, true);
    ASSERT_EQ(points.size(), 2u);
    // The segment runs far outside the window; only its visible part is walked.
    const double t = (double(z.plot.left + 200) - points[0].x) / (points[1].x - points[0].x);
    const POINT on{z.plot.left + 200,
                   int(std::lround(points[0].y + t * (points[1].y - points[0].y)))};
    EXPECT_TRUE(editor.HitCurve(z, dbl, on));
    EXPECT_FALSE(editor.HitCurve(z, dbl, POINT{on.x, on.y + 30}));
}

TEST_F(Editor, ColourLevelsKeepHueAndSaturation) {
    const std::uint32_t red = 0x0000C0; // red in the low byte
    const std::uint32_t level = KeyColorLevel(red);
    EXPECT_EQ(KeyLevelColor(level), red);
    std::uint32_t c = red;
    CKeyView::SetColorLevel(c, 0xC00000u); // lighter
    EXPECT_GT(c & 0xFF, red & 0xFF);
    // The level passed in has zeros in its low 16 bits, yet those of the colour's level stay as
    // they were: only the part above them changes.
    EXPECT_EQ(KeyColorLevel(c) & 0xFFFF, level & 0xFFFF);
}

} // namespace
} // namespace qc::ui::splinetest
