/*
 * Checks trim edits made from the property grid on clips of a 25 frames per second time line. The
 * tests set up a clip, hand a typed value or a button event to a trim function, then compare the
 * in and out points, kept in milliseconds, with the start and duration, kept in frames of 40 ms. A
 * recording grid takes the place of the real one, which shows the values written back. Where a
 * neighbour has to limit the edit, both clips are put on one layer by its id.
 */
#include "objects/trimedit/TrimEdits.h"

#include "model/editorcontext/EditorContextTestSupport.h"

namespace qc::editortest {
namespace {

using namespace qc::objects;

struct RecordingGrid : ITrimGridItems {
    std::vector<std::pair<std::string, int>> start, end;
    std::vector<int> startTimes, durations;
    int trimmedLength = 0;
    void SetStartItems(const std::string& t, int f) override { start.emplace_back(t, f); }
    void SetEndItems(const std::string& t, int f) override { end.emplace_back(t, f); }
    void SetStartTimeItems(int s) override { startTimes.push_back(s); }
    void SetDurationItems(int f) override { durations.push_back(f); }
    void RefreshTrimmedLength() override { ++trimmedLength; }
    // Start times and refreshes of the trimmed length are not looked at, so true says nothing
    // about those two.
    bool Empty() const { return start.empty() && end.empty() && durations.empty(); }
};

class TrimEditTest : public ContextTest {
protected:
    RecordingGrid grid;
    int LayerIdOf(CBaseObject* o) { return o->GetLayerObject()->GetObjectId(); }
    // A 4 s source clip at 200 (8 s), played from 2 s for 100 frames (4 s at speed 1... 2 s of
    // it past the source's end is fine for these sums).
    CFakeMedia* Clip(int start = 200, int duration = 50) {
        // With the defaults the clip covers frames [200, 250), and its in point of 2000 ms equals
        // 50 frames, so opening the whole start trim would take its start back to 150.
        CFakeMedia* m = AddMedia(start, duration);
        m->in = 2000;
        return m;
    }
    static TrimGridEvent Typed(int frames) {
        TrimGridEvent e;
        e.spinEdited = true;
        e.frames = frames;
        return e;
    }
    static TrimGridEvent Button(int id) {
        TrimGridEvent e;
        e.id = id;
        return e;
    }
};

TEST_F(TrimEditTest, TypingTheCurrentStartAgainChangesNothing) {
    CFakeMedia* m = Clip();
    TrimGridEvent e;
    e.text = "00:00:02.000";
    ApplyTrimEdit(m, e, false, &grid);
    EXPECT_DOUBLE_EQ(m->in, 2000);
    EXPECT_EQ(m->GetStartTime(), 200);
    EXPECT_TRUE(grid.Empty());
    ApplyTrimEdit(m, Typed(50), false, &grid); // 50 frames = 2000 ms
    EXPECT_TRUE(grid.Empty());
}

TEST_F(TrimEditTest, StartButtonUsesTheRoomBefore) {
    CFakeMedia* before = AddMedia(0, 75);
    CFakeMedia* m = Clip(200, 50);
    // The clip is made again with the layer id of the first one, so that the 125 free frames
    // between 75 and 200 lie on its own layer.
    c->Remove(m);
    m = AddMedia(200, 50, 33, LayerIdOf(before));
    m->in = 2000; // 5 s (125 frames) of room before it
    ApplyTrimEdit(m, Button(kTrimStartButton), false, &grid);
    EXPECT_DOUBLE_EQ(m->in, 0);
    // Opening 2000 ms takes 50 of the free frames: the start goes from 200 to 150 while the end
    // stays at 250.
    EXPECT_EQ(m->GetStartTime(), 150);
    EXPECT_EQ(m->GetDuration(), 100);
    ASSERT_EQ(grid.start.size(), 1u);
    EXPECT_EQ(grid.start[0].second, 0);
    EXPECT_EQ(grid.durations, std::vector<int>{100});
    EXPECT_EQ(grid.startTimes, std::vector<int>{150});
}

TEST_F(TrimEditTest, WithoutRoomTheStartTrimCanOnlyGrow) {
    CFakeMedia* before = AddMedia(0, 200);
    CFakeMedia* m = AddMedia(200, 50, 33, LayerIdOf(before));
    m->in = 2000;
    ApplyTrimEdit(m, Typed(25), false, &grid); // 1000 ms: raised to 2000
    EXPECT_DOUBLE_EQ(m->in, 2000);
    EXPECT_EQ(m->GetStartTime(), 200);
    ASSERT_EQ(grid.start.size(), 1u); // the typed value is put back
    EXPECT_EQ(grid.start[0].second, 50);
    ApplyTrimEdit(m, Typed(75), false, &grid); // 3000 ms: one second less at the start
    EXPECT_DOUBLE_EQ(m->in, 3000);
    // The extra 1000 ms of trim are 25 frames, which the start gains and the duration loses.
    EXPECT_EQ(m->GetStartTime(), 225);
    EXPECT_EQ(m->GetDuration(), 25);
}

TEST_F(TrimEditTest, NeverShorterThanOneFrame) {
    CFakeMedia* m = Clip(200, 50);
    ApplyTrimEdit(m, Typed(100000), false, &grid);
    EXPECT_EQ(m->GetDuration(), 1);
    EXPECT_EQ(m->GetStartTime(), 249); // the end stays
    // Of the 50 frames 49 are cut, so the in point stops at 2000 + 49 * 40 = 3960 ms.
    EXPECT_DOUBLE_EQ(m->in, 3960);
}

TEST_F(TrimEditTest, ReversedObjectsTakeTheStartCommandOnTheEnd) {
    CFakeMedia* m = AddMedia(200, 75);
    m->reversed = true;
    m->out = 3000;
    ApplyStartTrimCommand(m, Button(kTrimStartCommand), &grid);
    // A reversed clip shows the end of its source first, so its start edge belongs to the out
    // point. The 1000 ms still hidden up to the 4 s source end become 25 frames in front of the
    // clip, from 200 back to 175.
    EXPECT_DOUBLE_EQ(m->out, 4000);
    EXPECT_DOUBLE_EQ(m->in, 0);
    EXPECT_EQ(m->GetStartTime(), 175);
    EXPECT_EQ(m->GetDuration(), 100);
    EXPECT_EQ(grid.end.size(), 1u);
    EXPECT_TRUE(grid.start.empty());
}

TEST_F(TrimEditTest, EndTrimCommandLengthensAtTheEnd) {
    CFakeMedia* m = AddMedia(200, 75);
    m->out = 3000;
    ApplyEndTrimCommand(m, Button(kTrimEndCommand), &grid);
    EXPECT_DOUBLE_EQ(m->out, 4000);
    EXPECT_EQ(m->GetStartTime(), 200);
    EXPECT_EQ(m->GetDuration(), 100);
}

TEST_F(TrimEditTest, MixesBoundTheNewSpan) {
    // M1 [0, 110) overlaps the clip's start; the clip's start stays after 0 + 1 + 60.
    CFakeMedia* m1 = AddMedia(0, 110);
    CFakeMedia* a = AddMedia(100, 100, 33, LayerIdOf(m1));
    a->in = 4000;
    a->length = 10000;
    m1->SetMix(60, 10);
    a->SetMix(10, 0);
    ApplyTrimEdit(a, Typed(0), false, &grid);
    EXPECT_EQ(a->GetStartTime(), 61);
    EXPECT_GE(a->GetDuration(), 1);
    // M2 [190, 300) with a right mix of 20 overlaps the end: the span ends by 280.
    CFakeMedia* b = AddMedia(400, 100);
    CFakeMedia* m2 = AddMedia(490, 110, 33, LayerIdOf(b));
    b->reversed = true;
    b->out = 4000;
    b->length = 10000;
    b->SetMix(0, 10);
    m2->SetMix(10, 20);
    ApplyTrimEdit(b, Typed(0), false, &grid); // reversed: the start trim moves the end
    EXPECT_EQ(b->GetStartTime(), 400);
    // The 6000 ms hidden after the out point would add 150 frames and end the clip at 650. The
    // neighbour ends at 600 and keeps its last 20 frames for its own right mix.
    EXPECT_LE(b->GetEndTime(), 600 - 20);
}

TEST_F(TrimEditTest, EndPositionButtonUnsetsTheEndAndKeepsTheSpan) {
    CFakeMedia* m = Clip(200, 50);
    m->out = 3000;
    ApplyEndPositionEdit(m, Button(kTrimEndButton), &grid);
    EXPECT_EQ(m->out, kOutPointUnset);
    // Unlike the trim commands, this edit changes the out point and leaves the place on the time
    // line alone.
    EXPECT_EQ(m->GetStartTime(), 200);
    EXPECT_EQ(m->GetDuration(), 50);
    ASSERT_EQ(grid.end.size(), 1u);
    EXPECT_EQ(grid.end[0].second, 100); // the full 4 s source
    EXPECT_EQ(grid.trimmedLength, 1);
    grid.end.clear();
    RouteTrimGridEvent(m, Typed(50), true, &grid); // a typed end position
    EXPECT_DOUBLE_EQ(m->out, 2000);
    EXPECT_EQ(m->GetDuration(), 50);
}

TEST_F(TrimEditTest, BadInputsChangeNothing) {
    CFakeMedia* m = Clip(200, 50);
    m->speed = -3; // taken as 1
    ApplyTrimEdit(m, Typed(75), false, &grid);
    EXPECT_DOUBLE_EQ(m->in, 3000);
    EXPECT_EQ(m->GetDuration(), 25);
    auto* loose = new CFakeMedia();
    // Holds the reference from new, as no container owns this clip.
    ObjectRef hold = ObjectRef::Attach(loose);
    ApplyTrimEdit(loose, Button(kTrimStartButton), false, &grid); // no container
    ApplyEndPositionEdit(loose, Button(kTrimEndButton), &grid);
    EXPECT_EQ(loose->out, kOutPointUnset);
    EXPECT_DOUBLE_EQ(loose->in, 0);
}

} // namespace
} // namespace qc::editortest
