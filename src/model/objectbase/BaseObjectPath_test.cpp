/*
 * Checks positions along a trajectory, using a two-point path from x = 0 at frame 10 to x = 100 at
 * frame 20. The tests vary the mode and delay of the first point, then add a parameter or a
 * movement map to see which rule takes over.
 */
#include <gtest/gtest.h>

#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/ParameterSimple.h"

using namespace qc::objtest;

namespace {

CTestMovePoint* AddPoint(CBaseObject* trajectory, int frame, double x, double y, int mode,
                         int delay, bool trackStart) {
    auto* p = new CTestMovePoint();
    p->SetStartAndDuration(frame, 1);
    p->SetLeft(x);
    p->SetRight(x);
    p->SetTop(y);
    p->SetBottom(y);
    p->Data.TrackStartPoint = trackStart ? 1 : 0;
    p->Data.Mode = mode;
    p->Data.DelayDuration = delay;
    trajectory->AddChild(p);
    // The trajectory holds its own reference, so the returned pointer stays valid while the
    // trajectory lives.
    p->Release();
    return p;
}

struct Path {
    ObjectRef trajectory = ObjectRef::Attach(new CTestMoveEffectEx());
    CBaseObject object;
    CTestMovePoint* first;
    Path(int mode, int delay) {
        trajectory->SetDurationSimple(30);
        first = AddPoint(trajectory.Get(), 10, 0, 0, mode, delay, true);
        // This point starts no track, so its mode 4 is not taken up.
        AddPoint(trajectory.Get(), 20, 100, 0, 4, 0, false);
    }
    double X(double time) {
        double x = -1, y = -1;
        EXPECT_TRUE(object.GetPathPositionAtTime(trajectory.Get(), time, &x, &y));
        return x;
    }
};

} // namespace

TEST(ObjectPath, LinearTrackWithDelay) {
    Path p(0, 2);
    struct Case {
        double time, x;
    };
    // The delay holds x at 0 until 12, then 8 frames cover 100 units: time 14 gives 2 / 8 of the
    // way, 25.
    for (Case c : {Case{5, 0}, Case{11, 0}, Case{12, 0}, Case{14, 25}, Case{18, 75}, Case{20, 100},
                   Case{40, 100}})
        EXPECT_DOUBLE_EQ(p.X(c.time), c.x) << c.time;
    double x = 0, y = 0;
    EXPECT_TRUE(p.object.GetPathPositionAtFrame(p.trajectory.Get(), 14, &x, &y));
    EXPECT_DOUBLE_EQ(x, 25);
}

TEST(ObjectPath, JumpAfterTheDelay) {
    Path p(2, 2);
    EXPECT_DOUBLE_EQ(p.X(11), 0);
    EXPECT_DOUBLE_EQ(p.X(12), 100);
    Path hold(1, 0);
    EXPECT_DOUBLE_EQ(hold.X(19), 0);
}

TEST(ObjectPath, UniformSpeedNeedsCurvedTracks) {
    Path p(0, 0);
    p.trajectory->InsertParameter(0, std::make_unique<CParameterBool>(nullptr, 1, "CalcMode"));
    p.first->Data.TrackLength = 100;
    p.first->Data.TrackFrames = 10;
    p.first->Data.SegmentLength = 100;
    p.first->Data.Samples = {{100, 0, 0}};
    // A mode-0 track start falls back to the segment walk.
    EXPECT_DOUBLE_EQ(p.X(14), 40);
    p.first->Data.Mode = 3;
    // Ten track frames count as nine steps, hence 4 / 9 rather than the 4 / 10 above.
    EXPECT_NEAR(p.X(14), 100.0 * 4 / 9, 1e-9);
}

TEST(ObjectPath, MovementMapsComeFirst) {
    Path p(0, 0);
    auto* map = new CTestMoveMap();
    map->SetStartAndDuration(12, 5);
    map->Map.Points = {{0, 0}, {5, 5}};
    map->Base = {-50, -50};
    p.trajectory->AddChild(map);
    map->Release();
    double x = 0, y = 0;
    EXPECT_TRUE(p.object.GetPathPositionAtFrame(p.trajectory.Get(), 13, &x, &y));
    // Frame 13 is index 1 of the map: -50 + (5 - 0) = -45.
    EXPECT_DOUBLE_EQ(x, -45);
    EXPECT_DOUBLE_EQ(p.X(18), 80) << "outside the map's span the points decide";
}
