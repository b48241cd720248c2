/*
 * Checks that a series keeps its point groups numbered, complete and indexed through adding,
 * removing, moving, copying and storing, and that its settings are built and scaled as declared.
 * The point tests share a fixture that replaces the random value source and the application
 * parameters, so drawn values and argument steps are known. After the changes they call one helper
 * that compares the parameter list, "PointsVar" and the point lists with each other. The settings
 * test runs without the fixture, as it adds no points.
 */
#include "objects/chart/SeriesProperties.h"

#include <gtest/gtest.h>

#include <random>

#include "TestEnvironment.h"
#include "base/appparams/AppParameters.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterText.h"
#include "objects/chart/ChartParameterGroups.h"
#include "objects/chart/ChartTestSupport.h"

namespace qc::chart {
namespace {

// The parameter must exist and hold an integer; a null pointer is not caught here, so a test
// looking up a wrong key would crash instead of failing.
std::int32_t IntOf(const CBaseParameter* p) {
    std::int32_t v = 0;
    p->GetKeyValue(0, &v);
    return v;
}

// Puts known values in place of the random draw and the application parameters, and restores the
// former state after each test. Both replacements refer to members of the fixture, so they must
// not outlive it.
class SeriesPoints : public ::testing::Test {
protected:
    void SetUp() override {
        SetChartValueGenerator([this] { return next; });
        previous = qc::base::GetAppParameterTable();
        // The entries hold the addresses of the members, so a test changes a parameter by plain
        // assignment, as with step = 150.
        table[0] = {qc::base::kAppParamInt, "PointArgumentInitial", &initial};
        table[1] = {qc::base::kAppParamInt, "PointArgumentStep", &step};
        qc::base::SetAppParameterTable(table);
    }
    void TearDown() override {
        SetChartValueGenerator(nullptr);
        qc::base::SetAppParameterTable(previous);
    }
    // With this draw a new point's "Value1" comes out as 10000, which is 100.00.
    int next = 32767;
    std::int32_t initial = 0, step = 0;
    qc::base::AppParameterEntry table[3]{};
    const qc::base::AppParameterEntry* previous = nullptr;
};

// Every point has its thirteen members, numbered 1..N, N = "MaxValue", lists of N, each point's
// members together and before "PointsVar".
void ExpectInvariants(const CSeriesProperties& s) {
    const int n = s.GetPointCount();
    const auto* var = dynamic_cast<const CParameterVar*>(s.FindParameter("PointsVar"));
    // A failed ASSERT leaves only this helper, not the calling test, so a caller that must stop
    // has to check for failures itself.
    ASSERT_NE(var, nullptr);
    EXPECT_EQ(var->GetMaxValue(), n);
    EXPECT_EQ(var->GetParametersCount(), n * 13);
    for (std::size_t m = 0; m < kPointListSuffixes.size(); ++m)
        EXPECT_EQ(int(s.PointList(m).size()), n);
    // Each point's members stand together, points in order, then "PointsVar".
    const auto& list = s.GetParameters();
    // Skips the settings in front of the points; with no points it stops at "PointsVar" directly.
    std::size_t i = 0;
    while (i < list.size() && GroupNumberOf(list[i]->GetKeyName(), kPointPrefix) == 0 &&
           list[i]->GetKeyName() != "PointsVar")
        ++i;
    // The index i runs on through both loops, so a foreign parameter inside a group shows as a
    // wrong number. The order within a group is not checked, only that thirteen neighbours share
    // the number.
    for (int p = 1; p <= n; ++p)
        for (std::size_t m = 0; m < kPointSuffixes.size(); ++m, ++i) {
            ASSERT_LT(i, list.size());
            EXPECT_EQ(GroupNumberOf(list[i]->GetKeyName(), kPointPrefix), p)
                << list[i]->GetKeyName();
        }
    ASSERT_LT(i, list.size());
    EXPECT_EQ(list[i]->GetKeyName(), "PointsVar");
    for (int p = 1; p <= n; ++p)
        for (std::string_view suffix : kPointSuffixes)
            EXPECT_NE(s.FindParameter(GroupKey(kPointPrefix, p, suffix)), nullptr);
}

TEST_F(SeriesPoints, AddRemoveAndMoveKeepTheNumbering) {
    CSeriesProperties s;
    EXPECT_TRUE(s.IsClassId(3001));
    EXPECT_EQ(IntOf(s.FindParameter("Style")), 0) << "Bar";
    EXPECT_EQ(s.GetPointCount(), 0);

    // In hundredths, so the arguments run 0.00, 1.50, 3.00.
    step = 150;
    for (int i = 0; i < 3; ++i)
        s.AddPoint();
    ExpectInvariants(s);
    EXPECT_EQ(IntOf(s.FindParameter("Point1Argument")), 0);
    EXPECT_EQ(IntOf(s.FindParameter("Point2Argument")), 150);
    EXPECT_EQ(IntOf(s.FindParameter("Point3Argument")), 300);
    EXPECT_EQ(IntOf(s.FindParameter("Point1Value1")), 10000);
    EXPECT_EQ(s.FindParameter("Point2Value1Name")->GetParentKey(), "Point2Value1");

    // The former point 3 takes number 2 and keeps its argument of 300; its caption follows the new
    // number.
    s.RemovePoint(2);
    ExpectInvariants(s);
    EXPECT_EQ(s.GetPointCount(), 2);
    EXPECT_EQ(IntOf(s.FindParameter("Point2Argument")), 300);
    EXPECT_EQ(s.FindParameter("Point2Settings")->GetCaption(), "Point 2");

    // Of two points, the first has no neighbour above and the second none below.
    EXPECT_FALSE(s.MovePointUp(1));
    EXPECT_FALSE(s.MovePointDown(2));
    // Swaps the arguments 0 and 300 while the keys stay in order.
    ASSERT_TRUE(s.MovePointDown(1));
    ExpectInvariants(s);
    EXPECT_EQ(IntOf(s.FindParameter("Point1Argument")), 300);
    EXPECT_EQ(IntOf(s.FindParameter("Point2Argument")), 0);

    // Point 7 does not exist in the series: the parameter is made from the name alone. Another
    // variable or an unknown suffix gives null.
    auto made = s.CreateDynamicParameter("PointsVar", "Point7Value1", "Point7Value1Name");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetKind(), kParamText);
    EXPECT_EQ(s.CreateDynamicParameter("LinesVar", "X", "Point7Value1"), nullptr);
    EXPECT_EQ(s.CreateDynamicParameter("PointsVar", "X", "Point7Unknown"), nullptr);

    s.RemoveAllPoints();
    ExpectInvariants(s);
    EXPECT_EQ(s.GetPointCount(), 0);
}

TEST_F(SeriesPoints, RandomStepsKeepTheInvariants) {
    CSeriesProperties s;
    // The fixed seed gives the same sequence in each run, so a failure can be repeated.
    std::mt19937 random(7);
    // This counter hides the fixture's step, which stays 0, so the points here share the argument
    // 0.
    for (int step = 0; step < 200; ++step) {
        next = int(random() % 32768);
        const int n = s.GetPointCount();
        // A number from 1 to n, or 1 when the series is empty, which also tries removing and
        // moving a point that is not there.
        const int point = n ? int(random() % unsigned(n)) + 1 : 1;
        // Two of four cases add and one removes, so the series tends to grow, by about one point
        // in four steps.
        switch (random() % 4) {
        case 0:
        case 1:
            s.AddPoint();
            break;
        case 2:
            s.RemovePoint(point);
            break;
        default:
            if (random() % 2)
                s.MovePointUp(point);
            else
                s.MovePointDown(point);
        }
        ExpectInvariants(s);
        if (HasFailure())
            return;
    }
}

TEST_F(SeriesPoints, StoredPointsComeBack) {
    CSeriesProperties saved;
    saved.AddPointWithValues(250, 1234, 0, 0, 0, true, "Q1", "", "first", 0xFF, 128, false);
    saved.AddPoint();
    CSeriesProperties loaded;
    test::RoundTrip(saved, loaded, "series.obj");
    // A fatal failure inside RoundTrip returns only from there; without this check the test would
    // go on with a series that was not loaded.
    if (HasFatalFailure())
        return;
    ExpectInvariants(loaded);
    ASSERT_EQ(loaded.GetPointCount(), 2);
    EXPECT_EQ(IntOf(loaded.FindParameter("Point1Value1")), 1234);
    EXPECT_EQ(IntOf(loaded.FindParameter("Point1Argument")), 250);
    EXPECT_EQ(IntOf(loaded.FindParameter("Point1Special")), 1);
    std::string name;
    loaded.FindParameter("Point1ArgumentName")->GetKeyValue(0, &name);
    EXPECT_EQ(name, "Q1");
    EXPECT_EQ(loaded.FindParameter("Point2Settings")->GetCaption(), "Point 2");
}

// A new point's value is drawn once and is the point's own from then on: a copy, a stored and
// loaded series and a later draw keep it (the generator gives a new value at every call, so a
// value drawn again anywhere shows).
TEST_F(SeriesPoints, DrawnValuesStayWithThePoints) {
    int calls = 0;
    // Gives 1000, 1997, 2994 and 3991 for the first four calls.
    SetChartValueGenerator([&calls] { return 1000 + 997 * calls++; });
    CSeriesProperties saved;
    for (int i = 0; i < 4; ++i)
        saved.AddPoint();
    std::vector<std::int32_t> values;
    for (int p = 1; p <= 4; ++p)
        values.push_back(IntOf(saved.FindParameter(GroupKey(kPointPrefix, p, "Value1"))));
    // Makes sure that the draws differ; with equal values the comparisons below would prove
    // nothing.
    EXPECT_NE(values[0], values[1]);
    auto valuesOf = [](const CSeriesProperties& s) {
        std::vector<std::int32_t> out;
        for (int p = 1; p <= s.GetPointCount(); ++p)
            out.push_back(IntOf(s.FindParameter(GroupKey(kPointPrefix, p, "Value1"))));
        return out;
    };
    CSeriesProperties* copy = saved.Clone(0);
    EXPECT_EQ(valuesOf(*copy), values) << "a copy";
    // Clone hands over ownership, so the test has to give the copy back.
    copy->Release();
    CSeriesProperties loaded;
    test::RoundTrip(saved, loaded, "drawn.obj");
    if (HasFatalFailure())
        return;
    EXPECT_EQ(valuesOf(loaded), values) << "stored and loaded";
    // Loading a second time draws nothing new into the points.
    CSeriesProperties again;
    test::RoundTrip(loaded, again, "drawn2.obj");
    EXPECT_EQ(valuesOf(again), values);
}

} // namespace
} // namespace qc::chart

namespace qc::chart {
namespace {

TEST(SeriesProperties, SettingsTreeAndSizes) {
    CSeriesProperties s;
    // key, kind, parent, default
    struct Row {
        const char* key;
        int kind;
        const char* parent;
        int value;
    };
    const Row rows[] = {
        {"Visible", kParamBool, "SeriesProperties", 1},
        {"Style", kParamEnum, "SeriesProperties", 0},
        {"StlMarkerSize", kParamComplexLong, "StlMarker", 8},
        {"StlBarWidth", kParamComplexLong, "Style", 60},
        {"AppBorderColorDefault", kParamBool, "LblBorderColor", 1},
        {"StlBorderColorColorDefault", kParamBool, "StlBorderColor", 1},
        {"LblFormatDecimalPlaces", kParamComplexLong, "LblFormat", -1},
        {"PointsRangeRange", kParamComplexLong, "PointsRange", 0},
        {"SetValuesButton", kParamButton, "SeriesProperties", 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        const CBaseParameter* p = s.FindParameter(r.key);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetKind(), r.kind);
        EXPECT_EQ(p->GetParentKey(), r.parent);
        // A button's value is not read; only its kind and parent are compared.
        if (r.kind != kParamButton) {
            EXPECT_EQ(IntOf(p), r.value);
        }
    }
    std::string pattern;
    s.FindParameter("LgndFormatPattern")->GetKeyValue(0, &pattern);
    EXPECT_EQ(pattern, "{A}: {V}");
    EXPECT_EQ(s.FindParameter("LblFormatLocale"), nullptr) << "no locale list";
    // Points are inserted in front of "PointsVar", so as the last row it puts them behind all the
    // settings.
    EXPECT_EQ(s.GetParameters().back()->GetKeyName(), "PointsVar");

    // 8 times 2.25 is 18, and the font height of -11 becomes -24.75, rounded to -25.
    s.ScaleSizesBy(2.25, true);
    EXPECT_EQ(IntOf(s.FindParameter("StlMarkerSize")), 18);
    EXPECT_EQ(dynamic_cast<CParameterFont*>(s.FindParameter("LblFont"))->GetFont().lfHeight, -25);
    EXPECT_EQ(IntOf(s.FindParameter("StlBarWidth")), 60) << "not a size";
    s.ScaleSizesBy(1000, true);
    EXPECT_EQ(IntOf(s.FindParameter("LblBorderThickness")), 128);
    // Three times 90000000 is 270000000, above the row's upper limit, so the result stops at
    // 100000000.
    s.FindParameter("StlMaxSize")->SetKeyValue(0, std::int32_t(90000000));
    s.ScaleSizesBy(3, true);
    EXPECT_EQ(IntOf(s.FindParameter("StlMaxSize")), 100000000);
}

} // namespace
} // namespace qc::chart
