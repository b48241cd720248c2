#include "model/params/ParameterPoints.h"

#include <gtest/gtest.h>

#include <cmath>

#include "base/appparams/AppParameters.h"
#include "model/params/BaseParameter.h"
#include "model/params/ParamSettings.h"

namespace {

void ExpectVec(CurveVector v, double dx, double dy) {
    EXPECT_NEAR(v.dx, dx, 1e-12);
    EXPECT_NEAR(v.dy, dy, 1e-12);
}

// Installs free handles for one test.
struct FreeHandles {
    CParamSettingsValues values;
    FreeHandles() {
        values.FreeSplineControl = 1;
        SetParamSettings(&values);
    }
    ~FreeHandles() { SetParamSettings(nullptr); }
};

TEST(ParameterPoints, AutomaticHandlesFollowTheSegment) {
    CParameterCPPoint k;
    k.AutoHandle1({0.2, 10}, 0.05);
    ExpectVec(k.GetHandle1(), -0.05, -2.5);
    EXPECT_TRUE(k.IsHandle1Set());
    k.AutoHandle1({0.04, 10}, 0.05);
    ExpectVec(k.GetHandle1(), -0.02, -5);

    CParameterCPPoint m;
    m.SetHandle1(-0.01, -1);
    m.SetFlag(kCurveHandle1Set, true);
    m.AutoHandle2({0.2, 10}, 0.05);
    ExpectVec(m.GetHandle2(), 0.01, 1);
    ExpectVec(m.GetHandle1(), -0.01, -1);
    EXPECT_TRUE(m.IsHandle2Set());

    CParameterCPPoint free;
    free.AutoHandle2({0.2, 10}, 0.05);
    ExpectVec(free.GetHandle2(), 0.05, 2.5);
    ExpectVec(free.GetHandle1(), -0.05, -2.5); // linked: mirrored

    CParameterCPPoint independent;
    independent.SetHandlesLinked(false);
    independent.AutoHandle2({0.2, 10}, 0.05);
    ExpectVec(independent.GetHandle1(), 0, 0);

    // A segment of no length uses 1e-7: handles stay finite.
    CParameterCPPoint zero;
    zero.AutoHandle1({0, 10}, 0.05);
    zero.AutoHandle2({0, 10}, 0.05);
    EXPECT_TRUE(std::isfinite(zero.GetHandle1().dy));
    EXPECT_TRUE(std::isfinite(zero.GetHandle2().dy));
}

TEST(ParameterPoints, ClippingAndRangeClamping) {
    ExpectVec(ClampHandleToRange(90, {0.1, 20}, 0, 100, 1), 0.05, 10);
    ExpectVec(ClampHandleToRange(10, {-0.1, -20}, 0, 100, 1), -0.05, -10);
    ExpectVec(ClampHandleToRange(50, {0.1, 20}, 0, 100, 1), 0.1, 20);
    ExpectVec(ClampHandleToRange(90, {0.1, 0}, 0, 1, 100), 0.1, 0); // divider scales the range

    CParameterCPPoint k;
    k.SetHandle2(0.4, 8);
    ExpectVec(k.ClipHandle2(0.5, 0.7), 0.2, 4); // shortened to end on the next key
    k.SetHandle1(-0.4, -8);
    ExpectVec(k.ClipHandle1(0.5, 0.3), -0.2, -4);
    // Wrong-way handles count as dx 0 unless free handles are allowed.
    k.SetHandle2(-0.1, 3);
    k.SetHandle1(0.1, 3);
    ExpectVec(k.ClipHandle2(0.5, 0.7), 0, 3);
    ExpectVec(k.ClipHandle1(0.5, 0.3), 0, 3);
    FreeHandles free;
    ExpectVec(k.ClipHandle2(0.5, 0.7), -0.1, 3);
    ExpectVec(k.ClipHandle1(0.5, 0.3), 0.1, 3);
}

TEST(ParameterPoints, DraggedHandlesAreClippedAndClamped) {
    CParameterCPPoint k;
    k.SetHandle1(-0.1, -1);
    k.SetHandle1FromDrag(0.5, 50, 0.1, 7, 0, 100, 0.0, 1); // forward: dx 0, dy kept
    ExpectVec(k.GetHandle1(), 0, 7);
    k.SetHandle1(-0.1, -1);
    k.SetHandle1FromDrag(0.05, 50, -0.2, -4, 0, 100, 0.0, 1); // past the start: slope kept
    ExpectVec(k.GetHandle1(), -0.05, -0.5);
    k.SetHandle2(0.1, 2);
    k.SetHandle2FromDrag(0.9, 50, 0.3, 9, 0, 100, 1.0, 1);
    ExpectVec(k.GetHandle2(), 0.1, 2);
    k.SetHandle2FromDrag(0.5, 95, 0.2, 10, 0, 100, 1.0, 1); // clamped into the range
    ExpectVec(k.GetHandle2(), 0.1, 5);
    ExpectVec(k.GetHandle2End(0.5, 95, 0, 100, 1.0, 1), 0.6, 100);
    ExpectVec(k.GetHandle1End(0.5, 95, 0, 1, 0.0, 100), 0.45, 0.945);
}

TEST(ParameterPoints, RunSettingsKeepTheirNibbles) {
    CParameterSplinePoints s(5, 7, 17, 3);
    EXPECT_TRUE(s.GetSmooth());
    EXPECT_EQ(s.GetCurveType(), 7);
    EXPECT_EQ(s.GetLowCount(), 1);
    EXPECT_EQ(s.GetHighCount(), 3);
    s.SetHighCount(15);
    EXPECT_EQ(s.GetLowCount(), 1);
    s.SetLowCount(0);
    EXPECT_EQ(s.GetHighCount(), 15);
    CParameterSplinePoints d;
    EXPECT_FALSE(d.GetSmooth());
    EXPECT_EQ(d.GetCurveType(), 3);
}

} // namespace

namespace {

TEST(ParamSettings, FreeHandlesFromTheProgramTableUnlessASourceIsInstalled) {
    EXPECT_EQ(GetParamSettings().GetFreeSplineControl(), 0);
    std::int32_t freeSpline = 1;
    const qc::base::AppParameterEntry table[] = {
        {qc::base::kAppParamBool, "FreeSplineControl", &freeSpline, 0},
        {},
    };
    qc::base::SetAppParameterTable(table);
    EXPECT_EQ(GetParamSettings().GetFreeSplineControl(), 1);
    {
        CParamSettingsValues own;
        SetParamSettings(&own);
        EXPECT_EQ(GetParamSettings().GetFreeSplineControl(), 0);
        SetParamSettings(nullptr);
    }
    qc::base::SetAppParameterTable(nullptr);
    EXPECT_EQ(GetParamSettings().GetFreeSplineControl(), 0);
}

} // namespace

namespace {

TEST(ParamRounding, HalvesAwayFromZeroAndOddValuesAtTheEnds) {
    const struct {
        double x;
        std::int32_t expected;
    } cases[] = {{2.5, 3},          {-2.5, -3},         {2.4999, 2},         {-0.4, 0},
                 {std::nan(""), 0}, {1e300, INT32_MAX}, {-1e300, INT32_MIN}, {HUGE_VAL, INT32_MAX}};
    for (const auto& c : cases)
        EXPECT_EQ(RoundHalfAway(c.x), c.expected) << c.x;
}

} // namespace
