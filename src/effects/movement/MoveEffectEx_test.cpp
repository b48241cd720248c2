/*
 * Exercises how a trajectory times and shapes its path, and how its points edit handles, store
 * settings and convert delays. The path tests add points to a Track, call Build, and then read the
 * results either from the points' own fields or, through the object base, as a position at a
 * frame. Start times, segment frames and vertex lists are derived by the rebuild, so they are only
 * meaningful once Build has followed the last Add. The handle and storage tests work on points
 * directly, and the storage ones write a file under the test root and load it into a second point.
 */
#include "effects/movement/MoveEffectEx.h"

#include <cmath>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "model/objectbase/BaseObject.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::effects::CMoveEffectEx;
using qc::effects::CMovePointEffect;

namespace {

// The tests fill this by position, so the order of the fields is part of every call. Mode defaults
// to 0 here, whereas a newly constructed point has mode 4, and acceleration 100 means constant
// speed.
struct PointSpec {
    double x, y;
    int start;
    bool key = true;
    int mode = 0;
    int delay = 0;
    double acceleration = 100;
};

// An object (frames 0..duration) moved by a trajectory over its whole span.
struct Track {
    CBaseObject* object = new CBaseObject();
    CMoveEffectEx* trajectory = new CMoveEffectEx();
    // Kept in the order of the Add calls, which need not be the path order: a leading non-key
    // point still takes an index here.
    std::vector<CMovePointEffect*> points;
    explicit Track(int duration = 100) {
        object->SetStartAndDuration(0, duration);
        // Both spans start at 0 and have the same length, so a frame means the same to the object
        // and to the trajectory.
        trajectory->SetStartAndDuration(0, duration);
        object->AddChild(trajectory);
        // Gives up the creating reference after AddChild; from here the parent keeps the
        // trajectory alive, and the raw pointer is good for as long as the object is.
        trajectory->Release();
    }
    ~Track() { object->Release(); }
    CMovePointEffect* Add(const PointSpec& s) {
        auto* p = new CMovePointEffect();
        p->SetPosition(s.x, s.y);
        p->SetStartAndDuration(s.start, 1);
        p->SetKeyPoint(s.key);
        p->SetMode(s.mode);
        p->SetDelay(s.delay);
        p->SetAcceleration(s.acceleration);
        // The tests collect points with visibleOnly set, so a point without this state would be
        // left out of the path.
        p->SetVisibilityState(1);
        trajectory->AddChild(p);
        p->Release();
        points.push_back(p);
        return p;
    }
    bool Build() {
        // Ownership has to be settled first, because the rebuild times each key point's span
        // together with the points that key point owns.
        trajectory->RelinkPathPoints();
        // The result tells whether a start time moved, not whether the build succeeded.
        return trajectory->RebuildPath(1);
    }
    CPointD At(double frame) const {
        // NaN fails each later comparison, so a position that was never filled in cannot pass for
        // a real coordinate.
        double x = NAN, y = NAN;
        EXPECT_TRUE(object->GetPathPositionAtTime(trajectory, frame, &x, &y));
        return {x, y};
    }
};

} // namespace

TEST(MoveEffectEx, IdentityAndParameters) {
    CMoveEffectEx e;
    EXPECT_EQ(e.GetClassId(), 1002);
    EXPECT_TRUE(e.HasKindFlag(0x10000));
    EXPECT_TRUE(e.IsKindOf("CMoveEffectEx"));
    for (const char* key : {"MovementSettings", "TimeRemapping", "ScaleDuration", "NumberOfPoints",
                            "RotateObject", "Angles", "Mode", "CalcMode"})
        EXPECT_NE(e.FindParameter(key), nullptr) << key;
    EXPECT_EQ(e.NumberOfPoints(), 16);
    CMovePointEffect p;
    EXPECT_EQ(p.GetClassId(), 1003);
    // The settings test leans on these defaults: a plain point writes no keys for them and must
    // still come back as a key point in mode 4.
    EXPECT_TRUE(p.IsKeyPoint());
    EXPECT_EQ(p.GetMode(), 4);
    EXPECT_TRUE(p.IsSymmetric());
}

TEST(MoveEffectEx, LinearTrackAndDelayThroughTheObjectBase) {
    Track linear;
    linear.Add({0, 0, 0});
    linear.Add({100, 0, 20});
    linear.Build();
    EXPECT_NEAR(linear.At(10).x, 50, 1e-9);

    Track delayed;
    delayed.Add({0, 0, 10, true, 0, 2});
    delayed.Add({100, 0, 20});
    delayed.Build();
    // The span runs from 10 to 20 and its first 2 frames are delay, leaving 8 to move in. At 14
    // the object has moved for 4 - 2 = 2 of them, so it is at 2 / 8 of 100 = 25; at 11 it is still
    // waiting.
    EXPECT_NEAR(delayed.At(14).x, 25, 1e-9);
    EXPECT_NEAR(delayed.At(11).x, 0, 1e-9);
}

TEST(MoveEffectEx, ThreeEqualSegmentsShareTheSpansFrames) {
    Track t;
    t.Add({0, 0, 0});
    // The start times 3 and 7 are deliberately uneven: those of non-key points are results, and
    // the rebuild overwrites them.
    auto* b = t.Add({10, 0, 3, false});
    auto* c = t.Add({20, 0, 7, false});
    t.Add({30, 0, 30});
    // Equal lengths of 10 share 30 frames as 10 each, which moves the inner points to 10 and 20
    // and makes the result true.
    EXPECT_TRUE(t.Build());
    EXPECT_EQ(b->GetStartTime(), 10);
    EXPECT_EQ(c->GetStartTime(), 20);
    EXPECT_EQ(t.points[0]->m_SpanSegments, 3);
    EXPECT_EQ(t.points[0]->m_SpanFrames, 30);
    for (auto* p : {t.points[0], b, c})
        EXPECT_EQ(p->m_SegmentFrames, 10);
    // Frame 15 is 5 of 10 frames into the second segment: 10 + 10 * 5 / 10 = 15.
    EXPECT_NEAR(t.At(15).x, 15, 1e-9);
}

TEST(MoveEffectEx, OrderAndOwnership) {
    Track t;
    auto* leading = t.Add({5, 5, 0, false});
    auto* key = t.Add({0, 0, 2});
    auto* tie = t.Add({50, 0, 10, false});
    auto* key2 = t.Add({100, 0, 10});
    t.Build();
    // Non-key points before the first key take no part; on equal start times the non-key first.
    EXPECT_EQ(leading->m_Owner, nullptr);
    // The tie rule decides ownership too: sorted ahead of the key point at the same frame, this
    // point closes the first span instead of opening the second.
    EXPECT_EQ(tie->m_Owner, key);
    const auto sorted = t.trajectory->SortPathPoints(true, true);
    ASSERT_EQ(sorted.size(), 3u);
    EXPECT_EQ(sorted[0], key);
    EXPECT_EQ(sorted[1], tie);
    EXPECT_EQ(sorted[2], key2);
    const auto path = t.trajectory->CollectPathPoints(true);
    ASSERT_EQ(path.size(), 3u);
    EXPECT_EQ(path[1], tie);
}

TEST(MoveEffectEx, LongDelaysAreShortenedFromTheLastPointAndStay) {
    Track t;
    auto* a = t.Add({0, 0, 0, true, 0, 6});
    auto* b = t.Add({10, 0, 1, false, 0, 8});
    t.Add({20, 0, 10});
    t.Build();
    // Span time 10, delays 14: the last point's delay gives up 4 first.
    EXPECT_EQ(a->GetDelay(), 6);
    EXPECT_EQ(b->GetDelay(), 4);
    EXPECT_EQ(a->m_SpanFrames, 0);
    EXPECT_EQ(a->m_SpanDelay, 10);
    t.Build();
    // The delays now add up to 6 + 4 = 10, exactly the span time, so a second rebuild has nothing
    // left to cut.
    EXPECT_EQ(b->GetDelay(), 4);
}

TEST(MoveEffectEx, AccelerationWindowAndSingleSegmentFrames) {
    // clang-format off
    struct Case { double acceleration; bool accelerated; };
    // Values very close to 100 count as constant speed: 100.00005 is still inside the window and
    // 100.001 is outside it.
    const Case cases[] = {{99.9999, false}, {100.0001, false}, {100.00005, false},
                          {100.001, true}, {50, true}, {250, true} /* clamped to 200 */};
    // clang-format on
    for (const Case& c : cases) {
        CMovePointEffect p;
        p.SetAcceleration(c.acceleration);
        EXPECT_EQ(p.IsAccelerated(), c.accelerated) << c.acceleration;
    }
    CMovePointEffect clamped;
    clamped.SetAcceleration(250);
    EXPECT_EQ(clamped.GetAcceleration(), 200);
    // NaN falls back to the neutral 100 instead of being clamped to a limit.
    clamped.SetAcceleration(NAN);
    EXPECT_EQ(clamped.GetAcceleration(), 100);

    Track t;
    auto* a = t.Add({0, 0, 4, true, 0, 3});
    t.Add({1000, 0, 20});
    t.Build();
    // Of the 16 frames between the starts at 4 and 20, the delay takes 3 and leaves 13 for the
    // only segment.
    EXPECT_EQ(a->m_SegmentFrames, 20 - 3 - 4);
}

TEST(MoveEffectEx, AcceleratedSpanStartsSlowAndCoversItsLength) {
    Track t;
    t.Add({0, 0, 0, true, 0, 0, 50});
    t.Add({100, 0, 20});
    t.Build();
    const auto* k = t.points[0];
    EXPECT_GT(k->m_AccelerationStep, 0);
    // The mean speed is 100 / 20 = 5 per frame, and acceleration 50 starts at half of it, 2.5. The
    // positive step makes up the difference, so the object lags behind constant speed at frames 5
    // and 10 yet arrives at 100 on frame 20.
    EXPECT_NEAR(k->m_StartSpeed, 0.5 * 100 / 20, 1e-9);
    const double quarter = t.At(5).x, half = t.At(10).x;
    EXPECT_LT(quarter, 25);
    EXPECT_LT(half, 50);
    EXPECT_NEAR(t.At(20).x, 100, 1e-9);
}

TEST(MoveEffectEx, LockToParentDurationRescalesStartTimes) {
    Track t;
    t.Add({0, 0, 0});
    auto* b = t.Add({10, 0, 10});
    auto* c = t.Add({20, 0, 40});
    t.trajectory->SetLockToParentDuration(true);
    t.Build();
    // The factor is 80 / 40 = 2, which takes 10 to 20 and 40 to 80.
    t.trajectory->RescalePathTiming(40, 80);
    EXPECT_EQ(b->GetStartTime(), 20);
    EXPECT_EQ(c->GetStartTime(), 80);
    // An old duration of 0 gives no usable ratio; the start times collapse to 0.
    t.trajectory->RescalePathTiming(0, 80);
    EXPECT_EQ(b->GetStartTime(), 0);
    EXPECT_EQ(c->GetStartTime(), 0);

    Track off;
    off.Add({0, 0, 0});
    auto* d = off.Add({10, 0, 10});
    // The lock is off unless set, so the tenfold duration leaves the point at 10.
    off.trajectory->RescalePathTiming(10, 100);
    EXPECT_EQ(d->GetStartTime(), 10);
}

TEST(MoveEffectEx, AppendingPastTheEndClamps) {
    Track t(30);
    t.Add({0, 0, 0});
    auto* b = t.Add({10, 0, 5, false});
    auto* c = t.Add({20, 0, 6, false});
    // This key point lies far past the trajectory's end at 30 but still sets the span's length,
    // which gives 90 / 3 = 30 frames per segment.
    t.Add({30, 0, 90});
    t.trajectory->SetAppending(true);
    t.Build();
    // The span's frames (90) put the inner points at 30 and 60: both past the end (30).
    EXPECT_EQ(b->GetStartTime(), 30);
    EXPECT_EQ(c->GetStartTime(), 30);
    EXPECT_EQ(c->GetDuration(), 0);
    EXPECT_EQ(c->m_SegmentFrames, 0);
}

TEST(MoveEffectEx, BezierAndSplineSpansFollowTheirCurves) {
    Track bezier;
    auto* a = bezier.Add({0, 0, 0, true, 4});
    auto* b = bezier.Add({100, 0, 20, true, 4});
    // Handles are offsets from their own point, so the control points are (0, 60) and (100, 60).
    // Halfway along the cubic, y is (3 * 60 + 3 * 60) / 8 = 45 and x is (300 + 100) / 8 = 50.
    a->SetHandles({0, 0}, {0, 60});
    b->SetHandles({0, 60}, {0, 0});
    bezier.Build();
    ASSERT_GE(a->m_Path.size(), 3u);
    EXPECT_GT(a->m_PathLength, 100);
    EXPECT_GT(bezier.At(10).y, 30); // bulges towards +y
    EXPECT_NEAR(bezier.At(10).x, 50, 1);

    Track spline;
    spline.Add({0, 0, 0, true, 3});
    spline.Add({50, 50, 10, false});
    // No key point closes this span, so it ends at its last non-key point. The two segments mirror
    // each other and take 10 frames each, which puts the middle point at frame 10.
    spline.Add({100, 0, 20, false});
    spline.Build();
    const CPointD mid = spline.At(10);
    EXPECT_NEAR(mid.x, 50, 1);
    EXPECT_NEAR(mid.y, 50, 1);
    EXPECT_GT(spline.At(5).y, 25); // above the chord of the first segment
}

TEST(MoveEffectEx, SplineNeighboursBeforeTheFirstPointWrapTheRing) {
    Track t;
    auto* first = t.Add({0, 0, 0, true, 3});
    t.Add({50, 0, 10, false});
    t.Add({100, 0, 20, false});
    auto* last = t.Add({100, 100, 30, true, 0});
    first->SetSplineNeighbours(2, 0);
    t.Build();
    // Two ring entries before P0 are the last two points: the curve leaving P0 bends.
    bool bends = false;
    // The span's own points all have y = 0, so a vertex off that line can only come from the last
    // point at y = 100 being used as a neighbour.
    for (const auto& s : first->m_Path)
        bends = bends || std::fabs(s.Y) > 0.5;
    EXPECT_TRUE(bends);
    (void)last;
}

TEST(MoveEffectEx, DegenerateTrajectories) {
    Track none;
    none.Build();
    double x = 0, y = 0;
    EXPECT_FALSE(none.object->GetPathPositionAtTime(none.trajectory, 5, &x, &y));
    Track one;
    one.Add({7, 8, 0});
    one.Build();
    EXPECT_EQ(one.At(5).x, 7);
    Track zero;
    zero.Add({0, 0, 10});
    zero.Add({100, 0, 10});
    zero.Build();
    // Both key points start at 10, so the segment has length but no frames.
    EXPECT_EQ(zero.points[0]->m_SegmentFrames, 0);
    Track bad;
    bad.Add({0, 0, 0});
    bad.Add({NAN, 0, 10});
    bad.Add({100, 0, 20});
    bad.Build();
    // The point with the NaN coordinate is passed over, and the first segment reaches straight to
    // the third point, 100 away.
    EXPECT_NEAR(bad.points[0]->m_SegmentLength, 100, 1e-9);
}

TEST(MoveEffectEx, DirectionOfMotion) {
    Track linear;
    linear.Add({0, 0, 0});
    linear.Add({0, 100, 20});
    linear.Build();
    EXPECT_NEAR(*linear.trajectory->GetDirectionAngle(5), 90, 1e-9);
    Track hold;
    hold.Add({0, 0, 0, true, 1});
    hold.Add({100, 0, 20});
    hold.Build();
    EXPECT_FALSE(hold.trajectory->GetDirectionAngle(5));
    Track lone;
    lone.Add({0, 0, 0});
    lone.Build();
    EXPECT_FALSE(lone.trajectory->GetDirectionAngle(5));
    Track left;
    left.Add({100, 0, 0});
    left.Add({0, 0, 20});
    left.Build();
    // Motion to the left is reported as 180, not -180.
    EXPECT_NEAR(*left.trajectory->GetDirectionAngle(5), 180, 1e-9);
}

TEST(MovePointEffect, HandlesFollowTheSymmetryRules) {
    using qc::effects::kHitFirstHandle;
    using qc::effects::kHitSecondHandle;
    CMovePointEffect p;
    EXPECT_TRUE(p.HasNoHandles());
    EXPECT_EQ(p.GetControlPointHit({0, 0}, 1, 3, 3, false), 0);
    // Both handles sit on the point itself, so only a press with Ctrl may pick one there; a plain
    // press has to leave the point free to be picked.
    EXPECT_EQ(p.GetControlPointHit({0, 0}, 1, 3, 3, true), kHitSecondHandle);
    // Ctrl-drag from two empty handles pulls both out symmetrically.
    p.BeginHandleDrag(kHitSecondHandle, true);
    EXPECT_TRUE(p.SetControlPoint(kHitSecondHandle, 10, 0, true));
    EXPECT_EQ(p.FirstHandle().x, -10);
    EXPECT_TRUE(p.IsSymmetric());
    p.ClearPullOutFlag();
    // A plain drag of a symmetric pair mirrors the other handle.
    p.SetControlPoint(kHitSecondHandle, 0, 10, false);
    EXPECT_EQ(p.FirstHandle().y, -10);
    // Without symmetry the other turns by the same angle, keeping its length.
    p.SetHandles({10, 0}, {-5, 0});
    p.SetSymmetric(false);
    // Dragging (10, 0) to (0, 10) is a quarter turn, and the same turn takes (-5, 0) to (0, -5)
    // with its length of 5 kept.
    p.SetControlPoint(kHitFirstHandle, 0, 10, false);
    EXPECT_NEAR(p.SecondHandle().x, 0, 1e-9);
    EXPECT_NEAR(p.SecondHandle().y, -5, 1e-9);
    // Ctrl-drag of one handle of a symmetric pair moves it alone and ends the symmetry.
    p.SetHandles({-10, 0}, {10, 0});
    p.SetSymmetric(true);
    p.SetControlPoint(kHitSecondHandle, 20, 5, true);
    EXPECT_EQ(p.FirstHandle().x, -10);
    EXPECT_EQ(p.FirstHandle().y, 0);
    EXPECT_FALSE(p.IsSymmetric());
    p.MirrorOtherHandle(kHitSecondHandle); // no trajectory parent: not in Bezier mode
    EXPECT_FALSE(p.IsSymmetric());
    p.ResetHandles();
    EXPECT_TRUE(p.HasNoHandles());
}

namespace {

template <class T> void RoundTrip(T& from, T& into, const char* name) {
    const std::string path = (qc::test::TestRoot() / name).string();
    {
        // The inner scope destroys the writer before the file is opened again for reading. The
        // file is left in place so that HasKey can look into it afterwards.
        CStorageWriter root = CStorageWriter::CreateFileStorage(path, false, false);
        ASSERT_TRUE(from.Save(root, nullptr));
        ASSERT_TRUE(root.Commit());
    }
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    EXPECT_TRUE(into.Load(root, nullptr));
}

bool HasKey(const char* file, const char* key) {
    const std::string path = (qc::test::TestRoot() / file).string();
    CStorageReader root = CStorageReader::OpenFileStorage(path, false);
    CPropertiesReader s = root.OpenProperties(qc::effects::FMTID_MovePoint);
    std::vector<double> values;
    std::int32_t v = 0;
    // Tries the two value types in turn, since the keys asked for hold either an integer or an
    // array of doubles.
    return s.ReadInt(key, &v) || s.ReadDoubleArray(key, &values);
}

} // namespace

TEST(MovePointEffect, SettingsRoundTripAndDefaultsStayUnwritten) {
    CMovePointEffect plain, back;
    RoundTrip(plain, back, "point-plain.stg");
    for (const char* key : {"TrackStartPoint", "Mode", "DelayDuration", "CP", "CPSym", "CP_rel"})
        EXPECT_FALSE(HasKey("point-plain.stg", key)) << key;
    EXPECT_TRUE(back.IsKeyPoint());
    EXPECT_EQ(back.GetMode(), 4);

    CMovePointEffect p, q;
    p.SetKeyPoint(false);
    p.SetMode(3);
    p.SetDelay(7);
    p.SetAcceleration(150);
    // The two counts differ so that swapping them on save or load would show.
    p.SetSplineNeighbours(1, 2);
    p.SetHandles({1, 2}, {-1, -2});
    p.SetSymmetric(false);
    RoundTrip(p, q, "point-full.stg");
    // Also proves that HasKey finds a key that was written, which gives the absent keys of the
    // plain point their meaning.
    EXPECT_TRUE(HasKey("point-full.stg", "CP"));
    EXPECT_FALSE(q.IsKeyPoint());
    EXPECT_EQ(q.GetMode(), 3);
    EXPECT_EQ(q.GetDelay(), 7);
    EXPECT_EQ(q.GetAcceleration(), 150);
    EXPECT_TRUE(q.IsAccelerated());
    EXPECT_EQ(q.GetPrevPathPoints(), 1);
    EXPECT_EQ(q.GetNextPathPoints(), 2);
    EXPECT_EQ(q.SecondHandle().y, -2);
    EXPECT_FALSE(q.IsSymmetric());
}

TEST(MovePointEffect, OldFilesWithoutRelativeHandlesDeriveThem) {
    Track t;
    t.object->SetRect(0, 0, 200, 100);
    t.trajectory->SetRect(0, 0, 200, 100);
    CMovePointEffect source;
    source.SetHandles({20, 10}, {-20, -10});
    // The point must already hang under the trajectory when it is loaded, as the fractions are
    // taken from a rectangle of 200 x 100: 20 / 200 = 0.1 and 10 / 100 = 0.1.
    auto* loaded = t.Add({0, 0, 0});
    RoundTrip(source, *loaded, "point-old.stg");
    const OwnOffsets* o = loaded->GetOwnOffsets();
    EXPECT_NEAR(o->Fractions[0], 0.1, 1e-12);
    EXPECT_NEAR(o->Fractions[1], 0.1, 1e-12);
}

TEST(MovePointEffect, DelayFromMillisecondsAndEditableSettings) {
    // clang-format off
    struct Case { double ms, fps; int frames; };
    // Part frames round up: 1001 ms at 30 fps is 30.03 frames and gives 31, and 39.99 ms at 25 fps
    // gives 1, while an exact 40 ms stays at 1. Negative and NaN times give 0.
    const Case cases[] = {{1000, 30, 30}, {1001, 30, 31}, {0, 30, 0}, {-5, 30, 0},
                          {40, 25, 1}, {39.99, 25, 1}, {NAN, 25, 0}};
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(CMovePointEffect::DelayFramesFromMs(c.ms, c.fps), c.frames) << c.ms;
    CMovePointEffect p;
    p.SetMode(3);
    EXPECT_TRUE(p.ArePointsNumbersEditable());
    p.SetMode(4);
    EXPECT_FALSE(p.ArePointsNumbersEditable());
    p.SetMode(3);
    p.SetKeyPoint(false);
    EXPECT_FALSE(p.ArePointsNumbersEditable());
    // Being a key point matters as well as the mode: the mode is still 3 here, yet a non-key point
    // offers neither the neighbour counts nor the span settings.
    EXPECT_FALSE(p.AreSpanSettingsEditable());
}
