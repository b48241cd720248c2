/*
 * Checks how tracking analysis picks its frames, feeds a tracker and writes the found boxes back
 * as records of a region's movement effect. TrackingTest installs a scripted FakeTracker through
 * the tracker factory and replaces the clock and the message pump, so a test decides when time
 * passes and when Escape is seen. The table tests call the range finders directly; the run tests
 * go through AnalyzeTracking and then read the records, the cursor and what the fake noted.
 * Scripts and hooks must be set before the run, which finishes inside that one call. Record i
 * belongs to the frame i after the region's start.
 */
#include "model/editorcontext/EditorTracking.h"

#include <deque>
#include <limits>
#include <stdexcept>

#include "model/container/ContainerHelpers.h"
#include "model/editorcontext/EditorContextTestSupport.h"
#include "model/objectbase/ObjectTestDoubles.h"

namespace qc::editortest {
namespace {

using objtest::CTestMoveEffectEx;

// A tracker that answers from a script: per TrackNext, the x of the found box (40 x 40 at y 100)
// or lost; it records what it was given.
class FakeTracker final : public media::IObjectTracker {
public:
    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(media::IObjectTracker);
        return Object::Query(iid);
    }
    // Used up from the front, one entry per TrackNext. Once it is empty the box counts as lost, so
    // a script that is too short shows up as lost frames, not as an error.
    std::deque<std::optional<double>> script;
    std::vector<double> region;
    std::int32_t regionCount = 0, type = -1, tracks = 0;
    media::Result startResult = S_OK;
    // Runs inside TrackNext after the count went up, so a hook that reads tracks sees the number
    // of the call in progress.
    std::function<void()> onTrack;
    // An answer other than the well-formed one.
    std::optional<media::RegionArray> answer;
    // Goes out only together with answer. The tests set it to 4, a number of points, for which a
    // well-formed array holds eight values.
    std::int32_t answerCount = 8;
    // The box of the latest TrackNext. GetRegion dereferences it when no answer is set, so that
    // call must follow a TrackNext that returned S_OK.
    std::optional<double> current;

    media::Result Reset() override { return S_OK; }
    media::Result SetFrameBuffer(std::int32_t, std::int32_t, std::int32_t,
                                 const std::uint8_t*) override {
        return S_OK;
    }
    media::Result SetRegion(const std::vector<double>& v, std::int32_t n) override {
        region = v;
        regionCount = n;
        return S_OK;
    }
    media::Result Start(std::int32_t, std::int32_t t) override {
        type = t;
        return startResult;
    }
    media::Result TrackNext() override {
        ++tracks;
        if (onTrack)
            onTrack();
        current = script.empty() ? std::optional<double>() : script.front();
        if (!script.empty())
            script.pop_front();
        // S_FALSE is a success code as well, so a caller has to compare with S_OK to notice the
        // loss; a test for failure would miss it.
        return current ? S_OK : S_FALSE;
    }
    media::Result GetRegion(std::int32_t* count, media::RegionArray* out) override {
        if (answer) {
            *out = *answer;
            *count = answerCount;
            return S_OK;
        }
        const double x = *current;
        // Corners run clockwise from the top left: x = 22 gives (22,100), (62,100), (62,140),
        // (22,140), eight values for a count of 4.
        out->values = {x, 100, x + 40, 100, x + 40, 140, x, 140};
        *count = 4;
        return S_OK;
    }
};

// Supplies a container 100 frames long in a 320 x 240 project, with the ports under the test's
// control. The factory and port lambdas capture this and read the fields when called, so a test
// can change them between runs or from onTrack.
class TrackingTest : public ContextTest {
protected:
    // Shared by all runs of one test, so its notes can still be read after a run, and its script
    // and track count carry over from run to run.
    media::Ref<FakeTracker> tracker = media::MakeRef<FakeTracker>();
    bool trackerMade = true;
    std::int64_t clock = 0;
    int pumps = 0;
    // What the message pump returns; true tells the run that Escape was pressed.
    bool escapeAt = false;

    void SetUp() override {
        ContextTest::SetUp();
        c->SetDuration(100);
        project->SetResolution(320, 240);
        SetTrackerFactory([this](media::Ref<media::IObjectTracker>& t) {
            if (!trackerMade)
                return media::Result(REGDB_E_CLASSNOTREG);
            t = media::Ref<media::IObjectTracker>(tracker.Get());
            return media::Result(S_OK);
        });
        // Time stands still unless a test moves clock, so by default a run never reaches its timed
        // check and pumps stays 0.
        ctx.Ports.tickCount = [this] { return clock; };
        ctx.Ports.pumpMessages = [this] {
            ++pumps;
            return escapeAt;
        };
        // A run stops at its first timed check when this flag is off, so it has to be on for the
        // tests that let time pass.
        ctx.TrackingRunning = true;
    }
    void TearDown() override {
        // The factory captured this fixture, so it must go before the fixture is destroyed.
        SetTrackerFactory(nullptr);
        ContextTest::TearDown();
    }

    // A region [start, start + duration) at (20, 100)-(60, 140) with its trajectory.
    CBaseObject* AddRegion(int start, int duration, bool withEffect = true) {
        auto* shape = new objtest::CTestFreeShape();
        // Takes over the reference the new object starts with. It is dropped on return, so the
        // returned pointer lives by the container's reference and is good only until the region is
        // removed.
        ObjectRef hold = ObjectRef::Attach(shape);
        shape->SetRect(20, 100, 60, 140);
        shape->SetStartAndDuration(start, duration, false);
        EXPECT_TRUE(c->Add(shape, -1));
        if (withEffect) {
            auto* e = new CTestMoveEffectEx();
            shape->AddChild(e);
            // The child list keeps the effect alive from here on, so the reference from new is
            // given back.
            e->Release();
        }
        return shape;
    }
    // Gives null for a region made without the effect; the tests dereference the result, so they
    // ask only for regions that have one.
    static CTestMoveEffectEx* Effect(CBaseObject* region) {
        return dynamic_cast<CTestMoveEffectEx*>(
            qc::container::FirstChildOfClass(region, kClassMoveEffectEx));
    }
    // Same 40 x 40 box at y 100 as the fake's answers, so records from a test and from a run
    // differ in x alone.
    static TrackingKey Key(std::uint8_t state, double x) {
        return {state, x, 100, x + 40, 140, {}};
    }
    // Puts list entry i at record i, so for a region starting at 10 the entry 3 describes frame
    // 13.
    static void SetKeys(CBaseObject* region, const std::vector<TrackingKey>& list) {
        TrackingKeys keys = TrackingKeys::Of(region);
        for (std::size_t i = 0; i < list.size(); ++i)
            keys.Put(int(i), list[i]);
    }
    // Counts from 1 because the frame a run starts on is known and not tracked: a region of 10
    // frames needs 9 entries. In a backward run i is the number of steps back. Entries are
    // appended, so anything left from an earlier run is used first.
    void Script(int frames, std::function<std::optional<double>(int)> xAt) {
        for (int i = 1; i <= frames; ++i)
            tracker->script.push_back(xAt(i));
    }
};

// ---- the range finders

struct RangeCase {
    const char* name;
    int command;
    // The cursor frame, seen against a region over [10, 30) and a following one over [30, 40).
    int current;
    std::vector<std::uint8_t> states; // the region's records (x = 20 + index)
    bool followingHasEffect;
    // The frames are compared only when the result is kRangeAnalyse, so the other rows leave them
    // at 0. The end is exclusive in both directions: 15 and 9 mean frames 15 down to 10.
    int result, first, end;
    int keyX; // the x1 of the chosen record (-1: the region's rectangle, 20)
};

class RangeTable : public TrackingTest, public testing::WithParamInterface<RangeCase> {};

TEST_P(RangeTable, ChoosesRecordAndFrames) {
    const RangeCase& k = GetParam();
    CBaseObject* region = AddRegion(10, 20);
    CBaseObject* next = AddRegion(30, 10, k.followingHasEffect);
    std::vector<TrackingKey> keys;
    for (std::size_t i = 0; i < k.states.size(); ++i)
        keys.push_back(Key(k.states[i], 20 + double(i)));
    SetKeys(region, keys);
    // An x1 that no record of the first region has, so a key taken from the following region is
    // recognised.
    SetKeys(next, {Key(1, 77)});
    TrackingKey key;
    // No row expects a first frame of -1, so a finder that leaves it unset fails the comparison.
    int first = -1, end = 30;
    const int r = k.command == kCmdStartAnalysis
                      ? FindAnalysisStartRange(region, next, key, first, end, k.command, k.current)
                      : FindAnalysisStepRange(region, next, key, first, end, k.command, k.current);
    EXPECT_EQ(r, k.result);
    if (r == kRangeAnalyse) {
        EXPECT_EQ(first, k.first);
        EXPECT_EQ(end, k.end);
        EXPECT_EQ(key.x1, k.keyX < 0 ? 20 : k.keyX);
    }
}

// With the cursor on 13 and records 0 to 3 tracked, a forward run starts from frame 12 and record
// 2, x1 = 20 + 2 = 22, and so tracks frame 13 anew. If record 2 is unanalysed but record 3 is a
// keyframe, it starts on 13 itself with 23; if neither is usable the answer is 255. Backward runs
// start from the cursor's own record. At frame 30, the first region's end, the key comes from the
// following region, and without an effect there the result is 8.
INSTANTIATE_TEST_SUITE_P(
    Commands, RangeTable,
    testing::Values(
        RangeCase{"StartFromFirstRecord", kCmdStartAnalysis, 17, {1, 0}, true, 0, 10, 30, 20},
        RangeCase{"StartWithoutRecords", kCmdStartAnalysis, 17, {}, true, 0, 10, 30, -1},
        RangeCase{"ForwardAtRegionStart", kCmdAnalyzeForward, 10, {}, true, 0, 10, 30, -1},
        RangeCase{"ForwardContinuesFromPrevious",
                  kCmdAnalyzeForward,
                  13,
                  {1, 1, 1, 1},
                  true,
                  0,
                  12,
                  30,
                  22},
        RangeCase{
            "ForwardAfterUnanalysed", kCmdContinueAnalysis, 13, {1, 1, 0, 0}, true, 255, 0, 0, 0},
        RangeCase{
            "ForwardFromNewKeyframe", kCmdAnalyzeForward, 13, {1, 0, 0, 1}, true, 0, 13, 30, 23},
        RangeCase{"StepForwardFromTracked", kCmdStepForward, 13, {1, 1, 1, 1}, true, 0, 12, 14, 22},
        RangeCase{"StepForwardOnStartingKey", kCmdStepForward, 10, {}, true, 255, 0, 0, 0},
        RangeCase{"BackwardFromKeyframe",
                  kCmdAnalyzeBackward,
                  15,
                  {1, 1, 1, 1, 1, 1},
                  true,
                  0,
                  15,
                  9,
                  25},
        RangeCase{"StepBackwardFromKeyframe",
                  kCmdStepBackward,
                  15,
                  {1, 1, 1, 1, 1, 1},
                  true,
                  0,
                  15,
                  13,
                  25},
        RangeCase{"BackwardFromUnanalysed",
                  kCmdAnalyzeBackward,
                  15,
                  {1, 0, 0, 0, 0, 0},
                  true,
                  255,
                  0,
                  0,
                  0},
        RangeCase{"BackwardAtEndIntoNext", kCmdStepBackward, 30, {}, true, 0, 30, 28, 77},
        RangeCase{
            "BackwardAtEndNextWithoutEffect", kCmdAnalyzeBackward, 30, {}, false, 8, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The result 255 means there is nothing to track, yet the call has a side effect: the region's
// rectangle is stored as record 0, which is why x is 20, its left edge.
TEST_F(TrackingTest, StepOnAStartingKeyframeStoresItAsKeyframe) {
    CBaseObject* region = AddRegion(10, 20);
    TrackingKey key;
    int first = 0, end = 30;
    EXPECT_EQ(FindAnalysisStepRange(region, region, key, first, end, kCmdStepForward, 10), 255);
    ASSERT_EQ(Effect(region)->States.size(), 1u);
    EXPECT_EQ(Effect(region)->States[0], kKeyTracked);
    EXPECT_EQ(Effect(region)->Records[0].First.x, 20);
}

// Indexes outside the table, negative ones included, fall back to 6, the code that index 0 has as
// well.
TEST(TrackingTypes, IndexesMapToTrackerCodes) {
    const std::pair<int, int> table[] = {{0, 6}, {1, 7}, {2, 4}, {3, 2},  {4, 3},
                                         {5, 6}, {7, 6}, {8, 6}, {-1, 6}, {1000, 6}};
    for (auto [index, code] : table)
        EXPECT_EQ(TrackerTypeCode(index), code) << index;
}

// Four points need eight values, so a count of 5 would read ten and is refused. A dispatch array
// passes only with its feature flag, and another element type is refused even though the values
// are the same.
TEST(TrackingAnswers, MalformedArraysAreInvalidArguments) {
    media::RegionArray ok{media::kArrayR8, 0, {1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_NO_THROW(CheckedRegionValues(ok, 4));
    EXPECT_THROW(CheckedRegionValues(ok, 5), std::invalid_argument);
    media::RegionArray dispatch{media::kArrayDispatch, media::kArrayHaveIid, ok.values};
    EXPECT_NO_THROW(CheckedRegionValues(dispatch, 4));
    dispatch.features = 0;
    EXPECT_THROW(CheckedRegionValues(dispatch, 4), std::invalid_argument);
    media::RegionArray ints{3, 0, ok.values};
    EXPECT_THROW(CheckedRegionValues(ints, 4), std::invalid_argument);
}

// ---- the run

TEST_F(TrackingTest, AnalyzeForwardFillsRecordsAsOneUndoStep) {
    CBaseObject* region = AddRegion(0, 10);
    // Nine answers for ten frames: record 0 comes from the rectangle and record i from answer i,
    // so record 9 has x = 20 + 18 = 38.
    Script(9, [](int i) { return 20.0 + 2 * i; });
    // Taken after AddRegion, so only the step made by the run itself is counted.
    const int undos = Undos();
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 0);
    EXPECT_EQ(Undos(), undos + 1);
    // No points: the rectangle goes as four corners.
    EXPECT_EQ(tracker->regionCount, 4);
    EXPECT_EQ(tracker->region, (std::vector<double>{20, 100, 60, 100, 60, 140, 20, 140}));
    EXPECT_EQ(tracker->type, 6);
    const auto* e = Effect(region);
    ASSERT_EQ(e->Records.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(e->States[i], kKeyTracked) << i;
        EXPECT_EQ(e->Records[i].First.x, 20 + 2 * i) << i;
        EXPECT_EQ(e->Records[i].Last.y, 140) << i;
    }
    EXPECT_EQ(timeline.cursor, 10); // the loop ran to the region's end
}

// With points in the record the rectangle shrinks to two opposite corners, so two corners and two
// points make the count of 4. The later records are expected to carry the points on unchanged.
TEST_F(TrackingTest, RecordWithPointsSendsCornersThenPoints) {
    CBaseObject* region = AddRegion(0, 5);
    TrackingKey k = Key(1, 20);
    k.points = {{30, 110}, {50, 130}};
    SetKeys(region, {k});
    Script(4, [](int i) { return 20.0 + i; });
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdStartAnalysis), 0);
    EXPECT_EQ(tracker->regionCount, 4);
    EXPECT_EQ(tracker->region, (std::vector<double>{20, 100, 60, 140, 30, 110, 50, 130}));
    EXPECT_EQ(Effect(region)->Records[3].Intermediate, k.points);
}

// Frames 1 to 3 are found at 22, 24 and 26. Frames 4 to 6 are lost, and the third loss in a row
// meets the limit of 3, so the run ends after 6 tracks with records 0 to 6. The lost ones repeat
// 26 from frame 3.
TEST_F(TrackingTest, LostForTheLimitStopsWithTheLastGoodRectangle) {
    CBaseObject* region = AddRegion(0, 20);
    Effect(region)->LostDuration = 3;
    Script(19, [](int i) { return i >= 4 ? std::optional<double>() : 20.0 + 2 * i; });
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 0);
    const auto* e = Effect(region);
    ASSERT_EQ(e->Records.size(), 7u);
    for (int i = 4; i < 7; ++i) {
        EXPECT_EQ(e->States[i], kKeyLost) << i;
        EXPECT_EQ(e->Records[i].First.x, 26) << i;
    }
    EXPECT_EQ(tracker->tracks, 6);
    EXPECT_EQ(timeline.cursor, 4); // the first lost frame
}

// Three lost frames stay below the limit of 5. When frame 7 is found at 34, the gap from 26 at
// frame 3 is filled in equal steps of 2: 28, 30, 32. The state stays kKeyLost, so filled records
// can still be told from tracked ones.
TEST_F(TrackingTest, ShortLossIsInterpolated) {
    CBaseObject* region = AddRegion(0, 12);
    Effect(region)->LostDuration = 5;
    Script(11, [](int i) { return i >= 4 && i <= 6 ? std::optional<double>() : 20.0 + 2 * i; });
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 0);
    const auto* e = Effect(region);
    ASSERT_EQ(e->Records.size(), 12u);
    for (int i = 4; i <= 6; ++i) {
        EXPECT_EQ(e->States[i], kKeyLost) << i;
        EXPECT_DOUBLE_EQ(e->Records[i].First.x, 20 + 2 * i) << i;
    }
    EXPECT_EQ(e->States[7], kKeyTracked);
}

// The tracker reports the box as found, but the NaN among its values makes the run treat the frame
// as lost and not store it as tracked.
TEST_F(TrackingTest, NonFiniteAnswerCountsAsLost) {
    CBaseObject* region = AddRegion(0, 4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    tracker->answer = media::RegionArray{media::kArrayR8, 0, {nan, 0, 0, 0, 0, 0, 0, 0}};
    tracker->answerCount = 4;
    Script(3, [](int) { return 1.0; });
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 0);
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(Effect(region)->States[i], kKeyLost);
}

// Four points need eight values and the array has four. The exception leaves AnalyzeTracking
// instead of becoming a result code.
TEST_F(TrackingTest, CountBeyondTheArrayThrows) {
    AddRegion(0, 4);
    tracker->answer = media::RegionArray{media::kArrayR8, 0, {1, 2, 3, 4}};
    tracker->answerCount = 4;
    Script(3, [](int) { return 1.0; });
    EXPECT_THROW(ctx.AnalyzeTracking(kCmdAnalyzeForward), std::invalid_argument);
}

TEST_F(TrackingTest, EscapeEndsTheRunAtTheNextCheckKeepingTheFramesDone) {
    CBaseObject* region = AddRegion(0, 40);
    Script(39, [](int i) { return 20.0 + i; });
    tracker->onTrack = [this] {
        clock += 100;
        // True from the eighth track on, but the run notices it only at its next check, after
        // frame 12, so records 0 to 12 remain.
        escapeAt = tracker->tracks >= 8;
    };
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 0);
    // Checks after 600 ms (frame 6, no Escape yet) and 1200 ms (frame 12).
    EXPECT_EQ(pumps, 2);
    EXPECT_EQ(Effect(region)->Records.size(), 13u);
}

// At 300 ms a frame the first check falls after frame 2, leaving records 0 to 2. The run neither
// sets the flag itself nor looks at it before that check, so switching it on is up to the caller.
TEST_F(TrackingTest, ClearedBusyFlagStopsAtTheNextCheck) {
    CBaseObject* region = AddRegion(0, 40);
    Script(39, [](int i) { return 20.0 + i; });
    tracker->onTrack = [this] { clock += 300; };
    ctx.TrackingRunning = false;
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 0);
    EXPECT_EQ(Effect(region)->Records.size(), 3u);
}

// No region covers frame 5. A step then still moves the cursor by one, while a forward run leaves
// it alone; both return 0 and track nothing.
TEST_F(TrackingTest, StepWithoutRegionOnlyMovesTheCursor) {
    AddRegion(20, 10);
    timeline.cursor = 5;
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdStepForward), 0);
    EXPECT_EQ(timeline.cursor, 6);
    EXPECT_EQ(tracker->tracks, 0);
    timeline.cursor = 5;
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 0);
    EXPECT_EQ(timeline.cursor, 5);
}

// From frame 10 the regions start 10, 30 and 40 frames away, so the one at 20 is analysed although
// it was added second: distance decides, not the order in the container.
TEST_F(TrackingTest, StartWithoutRegionTakesTheNearestTiesToTheEarlier) {
    CBaseObject* late = AddRegion(40, 5);
    CBaseObject* early = AddRegion(20, 5);
    AddRegion(50, 5);
    timeline.cursor = 10;
    Script(4, [](int i) { return 20.0 + i; });
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdStartAnalysis), 0);
    EXPECT_EQ(Effect(early)->Records.size(), 5u);
    EXPECT_TRUE(Effect(late)->Records.empty());
    // After every region: the one whose end is nearest.
    timeline.cursor = 70;
    Script(4, [](int i) { return 20.0 + i; });
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdStartAnalysis), 0);
}

// With this parameter on, the cursor goes back to frame 0, where without it the same run leaves it
// on 10.
TEST_F(TrackingTest, SceneEndToStartReturnsTheCursor) {
    std::int32_t endToStart = 1, undoSize = 100;
    base::AppParameterEntry table[3] = {{base::kAppParamBool, "SceneEndToStart", &endToStart, 0},
                                        {base::kAppParamInt, "UndoRedoSize", &undoSize, 0},
                                        {}};
    base::SetAppParameterTable(table);
    AddRegion(0, 10);
    timeline.cursor = 0;
    Script(9, [](int i) { return 20.0 + i; });
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 0);
    // The table points at this test's local variables, so it must be taken off before they go out
    // of scope.
    base::SetAppParameterTable(nullptr);
    EXPECT_EQ(timeline.cursor, 0);
}

// Tracking starts from record 6 at x = 40 and answer i lands on frame 6 - i, so frame 0 gets 40 -
// 6 = 34. The cursor ends on the region's first frame.
TEST_F(TrackingTest, BackwardRunFillsEarlierFrames) {
    CBaseObject* region = AddRegion(0, 10);
    std::vector<TrackingKey> keys(10, Key(1, 40));
    SetKeys(region, keys);
    timeline.cursor = 6;
    Script(6, [](int i) { return 40.0 - i; });
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeBackward), 0);
    const auto* e = Effect(region);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(e->Records[i].First.x, 40 - (6 - i)) << i;
    EXPECT_EQ(timeline.cursor, 0);
}

// The first call has neither a tracker nor a region and gives 9, so the missing tracker is
// reported ahead of the missing region. RemoveAll clears the region without an effect, so that the
// last 8 comes from the failing Start.
TEST_F(TrackingTest, FailuresGiveTheirCodes) {
    trackerMade = false;
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 9);
    trackerMade = true;
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 8); // no region
    AddRegion(0, 10, false);
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 8); // no movement effect
    c->RemoveAll();
    AddRegion(0, 10);
    tracker->startResult = E_FAIL;
    EXPECT_EQ(ctx.AnalyzeTracking(kCmdAnalyzeForward), 8);
}

} // namespace
} // namespace qc::editortest
