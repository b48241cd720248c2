// The conversion of a movement map into a light trajectory: the simplification over (x, y, index),
// the Bezier fit and its refinement, the cache, the export lists and the hidden intervals.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "effects/movement/MoveMapConversion.h"
#include "effects/movement/MoveMapEffect.h"
#include "model/library/ResourceMoveMap.h"

namespace {

using namespace qc::effects::movemap;
using qc::effects::CMoveMapEffect;

// Even steps along a straight line, so the points are also in line once the index is the third
// coordinate, and simplification can drop all but the ends.
std::vector<MapSample> Line(int n, double step = 1.0) {
    std::vector<MapSample> map;
    for (int i = 0; i < n; ++i)
        map.push_back({i * step, i * step * 0.5, 1});
    return map;
}

// Distance of (x, y, index) from the chord between two kept points.
double ChordDistance(const MapSample& p, int i, const SimplePoint& a, const SimplePoint& b) {
    // Computed here independently of the conversion's own helper. The indexes of two kept points
    // differ, so the squared length is never zero.
    const double ab[3] = {b.x - a.x, b.y - a.y, double(b.index - a.index)};
    const double ap[3] = {p.x - a.x, p.y - a.y, double(i - a.index)};
    const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    const double t = std::clamp((ap[0] * ab[0] + ap[1] * ab[1] + ap[2] * ab[2]) / len2, 0.0, 1.0);
    double d2 = 0;
    for (int k = 0; k < 3; ++k)
        d2 += (ap[k] - t * ab[k]) * (ap[k] - t * ab[k]);
    return std::sqrt(d2);
}

// Records the reported values, so a test can see whether the refinement reported at all.
struct Bar : IConversionProgress {
    std::vector<int> values;
    void SetProgress(int value) override { values.push_back(value); }
};

TEST(MoveMapConversion, StraightEvenMapBecomesItsEndsAndOneThirdsSegment) {
    const auto map = Line(31);
    const auto simple = Simplify(map, 5.0);
    ASSERT_EQ(simple.size(), 2u);
    EXPECT_EQ(simple[0], (SimplePoint{0, 0, 0}));
    EXPECT_EQ(simple[1], (SimplePoint{30, 15, 30}));
    ConversionSettings settings;
    settings.curveControl = 1.0;
    auto working = simple;
    std::vector<CPointD> controls;
    std::vector<std::int64_t> sections;
    Bar bar;
    RefineBezier(map, &working, &controls, &sections, settings, &bar);
    EXPECT_EQ(working.size(), 2u) << "nothing to split on a straight line";
    // The refinement fits with its own fixed bound, so the refined points are fitted again with
    // the setting.
    controls = FitCurve(working, settings.curveControl);
    ASSERT_EQ(controls.size(), 4u);
    // The only chord goes from (0, 0) to (30, 15), which puts the controls at one and two thirds:
    // (10, 5) and (20, 10).
    EXPECT_DOUBLE_EQ(controls[1].x, 10);
    EXPECT_DOUBLE_EQ(controls[1].y, 5);
    EXPECT_DOUBLE_EQ(controls[2].x, 20);
    EXPECT_DOUBLE_EQ(controls[2].y, 10);
    EXPECT_EQ(BuildSections(working, controls), (std::vector<std::int64_t>{0, 30}));
}

TEST(MoveMapConversion, SpeedChangesKeepPointsAndDroppedOnesStayWithinTheTolerance) {
    // Along one straight line: slow for 20 frames, then three times as fast.
    std::vector<MapSample> map;
    // In the plane this is one straight line, and only the index reveals the change of speed. The
    // chord ends at (77, 0, 39), and the point at index 20 lies about 760 / 86.3 = 8.8 from it, so
    // even a tolerance of 5 must keep a third point.
    for (int i = 0; i < 40; ++i)
        map.push_back({i < 20 ? double(i) : 20 + 3.0 * (i - 20), 0, 1});
    for (double tolerance : {0.5, 2.0, 5.0}) {
        const auto simple = Simplify(map, tolerance);
        ASSERT_GE(simple.size(), 3u) << tolerance;
        for (std::size_t k = 1; k < simple.size(); ++k)
            for (int i = simple[k - 1].index + 1; i < simple[k].index; ++i)
                EXPECT_LE(ChordDistance(map[std::size_t(i)], i, simple[k - 1], simple[k]),
                          tolerance)
                    << i;
    }
    // The same map in x alone (no speed change) needs only its ends.
    EXPECT_EQ(Simplify(Line(40), 0.5).size(), 2u);
}

TEST(MoveMapConversion, RunsOfEqualPointsMergeIntoTheirLastIndex) {
    // The object stops for a while: the kept points of the stop become one, at its last frame.
    std::vector<MapSample> map;
    // The object reaches x = 100 at index 10, rests there up to index 40, then moves along y until
    // index 50.
    for (int i = 0; i <= 10; ++i)
        map.push_back({double(i * 10), 0, 1});
    for (int i = 0; i < 30; ++i)
        map.push_back({100, 0, 1});
    for (int i = 1; i <= 10; ++i)
        map.push_back({100, double(i * 10), 1});
    const auto simple = Simplify(map, 1.0);
    for (std::size_t k = 1; k < simple.size(); ++k) {
        // The last pair is exempt from the check for equal positions, but indexes must rise
        // throughout.
        EXPECT_FALSE(simple[k].x == simple[k - 1].x && simple[k].y == simple[k - 1].y &&
                     k + 1 < simple.size())
            << k;
        EXPECT_GT(simple[k].index, simple[k - 1].index);
    }
    EXPECT_EQ(simple.back().index, std::int32_t(map.size() - 1));
}

TEST(MoveMapConversion, FitsACurvedMapWithinTheCurveDelta) {
    // A quarter circle of radius 100 over 60 frames.
    std::vector<MapSample> map;
    for (int i = 0; i < 60; ++i) {
        const double a = i / 59.0 * 1.5707963267948966;
        map.push_back({100 * std::cos(a), 100 * std::sin(a), 1});
    }
    ConversionSettings settings;
    settings.curveDelta = 1.0;
    // Makes every section answer to the largest deviation, whatever its length.
    settings.areaCheckOff = true;
    auto simple = Simplify(map, 2.0);
    std::vector<CPointD> controls;
    std::vector<std::int64_t> sections;
    Bar bar;
    RefineBezier(map, &simple, &controls, &sections, settings, &bar);
    ASSERT_GE(controls.size(), 4u);
    // One entry for the start and one for the end of each segment.
    ASSERT_EQ(sections.size(), controls.size() / 4 + 1);
    EXPECT_EQ(sections.front(), 0);
    EXPECT_EQ(sections.back(), 59);
    // Every map point lies near the fitted path.
    for (const MapSample& p : map) {
        // Takes the nearest of 201 samples on each segment, so this check does not depend on how
        // the refinement matches points by length.
        double best = std::numeric_limits<double>::max();
        for (std::size_t s = 0; s + 3 < controls.size(); s += 4)
            for (int k = 0; k <= 200; ++k) {
                const double u = k / 200.0, v = 1 - u;
                const double x = v * v * v * controls[s].x + 3 * u * v * v * controls[s + 1].x +
                                 3 * u * u * v * controls[s + 2].x + u * u * u * controls[s + 3].x;
                const double y = v * v * v * controls[s].y + 3 * u * v * v * controls[s + 1].y +
                                 3 * u * u * v * controls[s + 2].y + u * u * u * controls[s + 3].y;
                best = std::min(best, std::hypot(x - p.x, y - p.y));
            }
        EXPECT_LT(best, 1.5);
    }
    EXPECT_FALSE(bar.values.empty());
}

TEST(MoveMapConversion, DamagedMapsEndTheRefinement) {
    // Points that are not numbers: every section fails, and the loop still ends.
    std::vector<MapSample> map = Line(50);
    // Fourteen points from index 5 to 44 lose their x, and the distance summed along the map is
    // not a number from index 5 on. Both ends stay valid.
    for (std::size_t i = 5; i < 45; i += 3)
        map[i].x = std::numeric_limits<double>::quiet_NaN();
    auto simple = Simplify(map, 1.0);
    // The refinement needs two points to start from, so the ends are supplied if the
    // simplification gave fewer.
    if (simple.size() < 2)
        simple = {{0, 0, 0}, {49, 24.5, 49}};
    std::vector<CPointD> controls;
    std::vector<std::int64_t> sections;
    ConversionSettings settings;
    // No progress receiver is passed, which the refinement must accept.
    RefineBezier(map, &simple, &controls, &sections, settings, nullptr);
    // Each split adds an index not yet in the list, so the list cannot outgrow the map.
    EXPECT_LE(simple.size(), map.size());
}

TEST(MoveMapConversion, HiddenIntervalsOfUntrackedRunsAndZones) {
    // Only the flags matter for the intervals, so all points share one position.
    auto flags = [](std::vector<int> f) {
        std::vector<MapSample> map;
        for (int v : f)
            map.push_back({0, 0, v});
        return map;
    };
    using Intervals = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // 30 points a second in a 30 fps project, the effect starting at frame 10.
    EXPECT_EQ(HiddenIntervals(flags({1, 1, 2, 2, 1}), 1.0, 10, {}, 30), (Intervals{{12, 2}}));
    // Untracked to the end: the interval ends at the last point.
    EXPECT_EQ(HiddenIntervals(flags({1, 2, 2, 2}), 1.0, 0, {}, 30), (Intervals{{1, 2}}));
    // Two points a frame: frames are half the indexes.
    EXPECT_EQ(HiddenIntervals(flags({1, 0, 0, 1, 1, 1, 0, 0, 1}), 0.5, 0, {}, 30),
              (Intervals{{1, 1}, {3, 1}}));
    // A deleted zone of 100 ms from 0 (3 frames) joins the run it overlaps.
    EXPECT_EQ(HiddenIntervals(flags({1, 1, 2, 1, 1, 1}), 1.0, 0, {{0, 100}}, 30),
              (Intervals{{0, 3}}));
    // From 100 to 200 ms at 30 fps is frames 3 to 6, so the length is 3. The zone reaches past the
    // four map points and is not cut to them.
    EXPECT_EQ(HiddenIntervals(flags({1, 1, 1, 1}), 1.0, 0, {{100, 200}}, 30), (Intervals{{3, 3}}));
    EXPECT_TRUE(HiddenIntervals(flags({1, 1, 1}), 1.0, 0, {}, 30).empty());
}

// Gives each test a map at 25 points a second and an effect that starts at frame 10 and stands at
// (100, 100). A test fills the map through Points before it asks for a conversion.
class MapEffectConversion : public ::testing::Test {
protected:
    void SetUp() override {
        map = MyMem::TRefPtr<CResourceMoveMap>::Adopt(new CResourceMoveMap(nullptr));
        map->SetSrcFrameRate(25);
        effect = new CMoveMapEffect();
        effect->SetStartAndDuration(10, 100);
        // The qualified name calls the base class's version directly. This position is the offset
        // that the exported points carry.
        effect->CDiagramEntity::SetRect(100, 100, 100, 100);
    }
    // Gives back the reference the fixture has held since SetUp created the effect.
    void TearDown() override { effect->Release(); }
    void Points(const std::vector<MapSample>& points) {
        map->ClearPoints();
        for (const auto& p : points)
            map->AddPoint(p.flag, {p.x, p.y});
        // Attaches the map again after each change of its points. A failed assertion here leaves
        // only this helper, not the test that called it.
        ASSERT_TRUE(effect->SetResource(0, ResourceRef(map.Get())));
    }
    MyMem::TRefPtr<CResourceMoveMap> map;
    CMoveMapEffect* effect = nullptr;
    Bar bar;
};

TEST_F(MapEffectConversion, CountsForBothModesAndTheirExports) {
    Points(Line(31));
    ConversionSettings polyline;
    polyline.curveControl = -1;
    // The first number counts the map's points and the second those of the result; a straight line
    // keeps just its two ends.
    EXPECT_EQ(effect->ComputeConversion(polyline, &bar), std::make_pair(31, 2));
    std::vector<CPointD> points;
    std::vector<std::int64_t> times;
    std::vector<std::pair<std::int64_t, std::int64_t>> hidden;
    effect->ExportConversion(&points, &times, &hidden, true, true);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[0].x, 100);
    // The map's last point is (30, 15), and the effect's position of (100, 100) is added to it.
    EXPECT_DOUBLE_EQ(points[1].x, 130);
    EXPECT_DOUBLE_EQ(points[1].y, 115);
    EXPECT_EQ(times, (std::vector<std::int64_t>{10, 40})); // no project: 25 fps as the map
    EXPECT_TRUE(hidden.empty());

    ConversionSettings bezier;
    bezier.curveControl = 0; // Bezier with the least error bound
    EXPECT_EQ(effect->ComputeConversion(bezier, &bar), std::make_pair(31, 2));
    EXPECT_TRUE(effect->GetSimplified().empty()) << "only the curve remains";
    EXPECT_EQ(effect->GetSections(), (std::vector<std::int64_t>{0, 30}));
    // The same vectors are passed again and must be replaced rather than extended: six points are
    // expected, not eight.
    effect->ExportConversion(&points, &times, &hidden, false, false);
    ASSERT_EQ(points.size(), 6u); // in, point, out for each section entry
    // The controls at x = 10 and x = 20 appear shifted by 100, as the out point of the first entry
    // and the in point of the second. The last entry has no segment after it, so its out point
    // equals the point itself.
    EXPECT_DOUBLE_EQ(points[2].x, 110);
    EXPECT_DOUBLE_EQ(points[3].x, 120);
    EXPECT_DOUBLE_EQ(points[4].x, 130);
    EXPECT_DOUBLE_EQ(points[5].x, 130);
    EXPECT_EQ(times, (std::vector<std::int64_t>{10, 40}));
    // Without a dialog the Bezier request gives the polyline's counts.
    effect->ResetConversionCache();
    // The cache was cleared just before, so this is a new computation and not the earlier answer.
    EXPECT_EQ(effect->ComputeConversion(bezier, nullptr), std::make_pair(31, 2));
    EXPECT_EQ(effect->GetSimplified().size(), 2u);
    EXPECT_TRUE(effect->GetControlPoints().empty());
}

TEST_F(MapEffectConversion, SmallSettingsActAsTheirLeastAndRepeatsAreCached) {
    std::vector<MapSample> wavy;
    // A wave of amplitude 3 does not collapse to its two ends at such a small tolerance, so
    // comparing the results means something.
    for (int i = 0; i < 80; ++i)
        wavy.push_back({double(i), 3 * std::sin(i * 0.3), 1});
    Points(wavy);
    ConversionSettings a;
    a.tolerance = 0.05;
    a.curveControl = -1;
    ConversionSettings b = a;
    b.tolerance = 0.1;
    const auto first = effect->ComputeConversion(a, &bar);
    const auto simpleA = effect->GetSimplified();
    // Counts the computations actually carried out, which is how the test tells a cached answer
    // from a repeated one.
    const int runs = effect->GetConversionRuns();
    EXPECT_EQ(effect->ComputeConversion(b, &bar), first);
    EXPECT_EQ(effect->GetConversionRuns(), runs) << "0.05 is 0.1: cached";
    EXPECT_EQ(effect->GetSimplified(), simpleA);
    // The area delta does not count while the area check is off.
    b.areaCheckOff = true;
    effect->ComputeConversion(b, &bar);
    // Taken after the switch was set, so it is the baseline for the two changes that follow.
    const int afterCheck = effect->GetConversionRuns();
    b.areaDelta = 12345;
    effect->ComputeConversion(b, &bar);
    EXPECT_EQ(effect->GetConversionRuns(), afterCheck);
    b.curveDelta = 2;
    effect->ComputeConversion(b, &bar);
    // The curve delta counts even in polyline mode, which these settings still use, and exactly
    // one more computation is expected.
    EXPECT_EQ(effect->GetConversionRuns(), afterCheck + 1);
    // Curve control 0.05 behaves as 0.1.
    ConversionSettings c1 = a, c2 = a;
    c1.curveControl = 0.05;
    c2.curveControl = 0.1;
    const auto bezier1 = effect->ComputeConversion(c1, &bar);
    const auto controls1 = effect->GetControlPoints();
    // Without this the second request could be answered from the first one's result, and the
    // comparison would prove nothing.
    effect->ResetConversionCache();
    EXPECT_EQ(effect->ComputeConversion(c2, &bar), bezier1);
    EXPECT_EQ(effect->GetControlPoints().size(), controls1.size());
}

TEST_F(MapEffectConversion, TooFewPointsGiveNothing) {
    // A movement needs two points, so an empty map and a single point are both below the least.
    for (int n : {0, 1}) {
        Points(Line(n));
        effect->ResetConversionCache();
        // Default settings ask for a Bezier result, so that path has to cope with too few points
        // as well.
        EXPECT_EQ(effect->ComputeConversion({}, &bar), std::make_pair(0, 0)) << n;
        std::vector<CPointD> points;
        std::vector<std::int64_t> times;
        std::vector<std::pair<std::int64_t, std::int64_t>> hidden;
        effect->ExportConversion(&points, &times, &hidden, true, true);
        EXPECT_TRUE(points.empty() && times.empty() && hidden.empty()) << n;
    }
    // A negative tolerance skips the simplification.
    Points(Line(10));
    ConversionSettings none;
    none.tolerance = -1;
    none.curveControl = -1;
    // The map's points are still counted, but with the simplification skipped there are none in
    // the result.
    EXPECT_EQ(effect->ComputeConversion(none, &bar), std::make_pair(10, 0));
}

} // namespace
