/*
 * Drives the editor context's cutting commands against fake clips and a fake timeline, then checks
 * clip times, source points, transitions, markers, undo steps and messages. A test places clips
 * with AddMedia, lists them in timeline.blocks, sets the cursor or the range, and calls
 * RunCuttingCommand by number. Command 24609 trims the start and 24610 the end at the cursor;
 * 24604 cuts the range out and may split the clip; 24611 cuts it out but keeps one object with
 * delete zones. Cursor and range must be set before the call, since the command works from them.
 */
#include <climits>
#include <cmath>

#include "model/editorcontext/EditorContextTestSupport.h"

namespace qc::editortest {
namespace {

class CuttingTest : public ContextTest {
protected:
    // The object must already sit in a layer. Passing this id as the last argument of AddMedia
    // puts another clip on the same layer, which makes the two neighbours for transitions.
    int LayerIdOf(CBaseObject* o) { return o->GetLayerObject()->GetObjectId(); }
    void Range(int a, int b) {
        timeline.hasRange = true;
        timeline.s0 = a;
        timeline.s1 = b;
    }
};

// One selected clip [10, 110) at 25 fps (40 ms a frame), each command once.
TEST_F(CuttingTest, CommandsOnOneClip) {
    // The trims work from the cursor and 24604 from s0 and s1, so a row leaves the values its
    // command does not need at 0.
    struct Row {
        const char* name;
        int command;
        int cursor, s0, s1;
        int objects;       // afterwards, on the level
        int start, length; // of the first object
        double in, out;    // of the first object
        int undos;
    };
    // A cut that leaves the clip's end alone must leave the out point unset; only a cut at the end
    // writes a real one, such as (60 - 10) * 40 = 2000.
    const double none = kOutPointUnset;
    const Row rows[] = {
        {"trim start, cursor before the clip", 24609, 5, 0, 0, 1, 10, 100, 0, none, 0},
        {"trim start at 30", 24609, 30, 0, 0, 1, 30, 80, 800, none, 1},
        {"trim end at the clip's start", 24610, 10, 0, 0, 0, 0, 0, 0, 0, 1},
        {"trim end at 60", 24610, 60, 0, 0, 1, 10, 50, 0, 2000, 1},
        {"cut out a covering range", 24604, 0, 0, 200, 0, 0, 0, 0, 0, 1},
        {"cut out a range touching the end", 24604, 0, 60, 110, 1, 10, 50, 0, 2000, 1},
        {"cut out a range at the start", 24604, 0, 0, 30, 1, 10, 80, 800, none, 1},
        {"cut out an empty range", 24604, 0, 40, 40, 1, 10, 100, 0, none, 0},
        {"cut out a range far outside", 24604, 0, 2000000000, 2100000000, 1, 10, 100, 0, none, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // Clears the clip of the previous row, so that the object count below belongs to this row
        // alone.
        for (CBaseObject* o : Top())
            c->Remove(o);
        // The history grows over the rows, so a row is judged by the difference from here.
        const int undos = Undos();
        CFakeMedia* m = AddMedia(10, 100);
        timeline.blocks = {m};
        timeline.cursor = r.cursor;
        Range(r.s0, r.s1);
        ctx.RunCuttingCommand(r.command);
        ASSERT_EQ(int(Top().size()), r.objects);
        EXPECT_EQ(Undos() - undos, r.undos);
        // With the clip cut away there is nothing left to compare, and the zeros in such a row are
        // only fillers.
        if (r.objects == 0)
            continue;
        EXPECT_EQ(m->GetStartTime(), r.start);
        EXPECT_EQ(m->GetDuration(), r.length);
        EXPECT_DOUBLE_EQ(m->in, r.in);
        EXPECT_DOUBLE_EQ(m->out, r.out);
    }
}

TEST_F(CuttingTest, CuttingOutAnInnerRangeSplitsLinkedPartsIntoANewGroup) {
    // Both parts start with the same times and one group number; only the video is handed to the
    // command, so the audio can be cut only through the group.
    CFakeMedia* video = AddMedia(0, 100);
    CFakeMedia* audio = AddMedia(0, 100, 32);
    video->SetGroup(c->NextGroupNumber());
    audio->SetGroup(video->GetGroup());
    const int group = video->GetGroup();
    auto marker = MakeSharedMarker();
    marker->m_StartTime = 70;
    video->AddMarker(marker);
    timeline.blocks = {video}; // the audio part comes along
    timeline.cursor = 80;
    Range(40, 60);
    ctx.RunCuttingCommand(24604);
    EXPECT_EQ(Undos(), 1);
    // Fetched anew because the split adds objects: each original stays as the left part and a
    // clone becomes the right one.
    const auto videos = OfClass(33), audios = OfClass(32);
    ASSERT_EQ(videos.size(), 2u);
    ASSERT_EQ(audios.size(), 2u);
    for (const auto& parts : {videos, audios}) {
        EXPECT_EQ(parts[0]->GetDuration(), 40);
        EXPECT_EQ(parts[1]->GetStartTime(), 40); // the gap closes
        EXPECT_EQ(parts[1]->GetDuration(), 40);
        EXPECT_EQ(parts[0]->GetGroup(), group);
        // The left part ends at frame 40, 40 * 40 = 1600 ms; the right one resumes at frame 60, 60
        // * 40 = 2400 ms.
        EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[0])->out, 1600);
        EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[1])->in, 2400);
        // each right part on its left part's layer
        EXPECT_EQ(LayerIdOf(parts[1]), LayerIdOf(parts[0]));
    }
    // The right parts must be linked to each other but no longer to the left ones, or a later edit
    // of one side would drag the other along.
    EXPECT_NE(videos[1]->GetGroup(), group);
    EXPECT_GT(videos[1]->GetGroup(), 0);
    EXPECT_EQ(videos[1]->GetGroup(), audios[1]->GetGroup());
    // the marker went with the right part, 30 frames in... less the cut start
    ASSERT_EQ(videos[1]->GetChildren().GetMarkers().size(), 1u);
    // Marker times count from the start of their object: 70 less the range's end 60 gives 10 in
    // the right part.
    EXPECT_EQ(videos[1]->GetChildren().GetMarkers()[0]->m_StartTime, 10);
    EXPECT_TRUE(videos[0]->GetChildren().GetMarkers().empty());
    // the cursor behind the range stays on its content; the range becomes empty
    EXPECT_EQ(timeline.cursor, 60);
    EXPECT_EQ(timeline.s0, 40);
    EXPECT_EQ(timeline.s1, 40);
    EXPECT_EQ(main.commandBars, 1);
    EXPECT_GT(canvas.redraws, 0);
    ASSERT_FALSE(canvas.added.empty());
}

// For a reversed clip, object frame n stands for source frame D - n, so a cut at the end of the
// object moves the in point and a cut at its start moves the out point.
TEST_F(CuttingTest, ReversedClipsSwapInAndOutPoints) {
    CFakeMedia* m = AddMedia(0, 100);
    m->reversed = true;
    // 100 frames of 40 ms: the out point is the whole source length, which is where reversed
    // playback begins.
    m->out = 4000;
    timeline.blocks = {m};
    Range(40, 60);
    ctx.RunCuttingCommand(24604);
    const auto parts = OfClass(33);
    ASSERT_EQ(parts.size(), 2u);
    // left part plays frames 0..40 backwards: source from 2400 to the end
    EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[0])->in, 2400);
    EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[0])->out, 4000);
    // The right part plays frames 60..100 backwards, which are source frames 40 down to 0: 0 to
    // 1600 ms.
    EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[1])->in, 0);
    EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[1])->out, 1600);
}

// Skipping such objects is no conflict: neither an undo step nor a message may result, even though
// the range lies well inside both clips.
TEST_F(CuttingTest, StillObjectsAndObjectsWithoutSourceStayUntouched) {
    CFakeMedia* image = AddMedia(0, 100, 31);
    CFakeMedia* noSource = AddMedia(0, 100);
    noSource->source = false;
    timeline.blocks = {image, noSource};
    Range(40, 60);
    ctx.RunCuttingCommand(24604);
    ctx.RunCuttingCommand(24611);
    EXPECT_EQ(Top().size(), 2u);
    EXPECT_EQ(image->GetDuration(), 100);
    EXPECT_EQ(noSource->GetDuration(), 100);
    EXPECT_EQ(Undos(), 0);
    EXPECT_TRUE(main.messages.empty());
}

TEST_F(CuttingTest, TransitionConflictsAreReportedOnce) {
    CFakeMedia* a = AddMedia(0, 100);
    a->SetTitle("Clip A");
    a->SetMix(10, 0);
    timeline.blocks = {a};
    Range(5, 20); // inside the mix-in
    ctx.RunCuttingCommand(24604);
    EXPECT_EQ(a->GetDuration(), 100);
    ASSERT_EQ(main.messages.size(), 1u);
    EXPECT_EQ(main.messages[0],
              (std::pair<std::string, std::string>{"Errors.SplittingWithTransition", "Clip A"}));
    // Now each clip has a conflict of its own: 5 lies in the mix-in 0..10 of the first, 95 in the
    // mix-out 90..100 of the second. Two conflicts still give one message, under another key than
    // a single one.
    CFakeMedia* b = AddMedia(0, 100);
    b->SetMix(0, 10);
    timeline.blocks = {a, b};
    Range(5, 95);
    main.messages.clear();
    ctx.RunCuttingCommand(24611);
    ASSERT_EQ(main.messages.size(), 1u);
    EXPECT_EQ(main.messages[0].first, "Errors.SplittingHasTransition");
    // Checked before the trim below, which does succeed: the two refused commands must not have
    // recorded a step.
    EXPECT_EQ(Undos(), 0);
    // trimming the start does not look at the mix-in
    timeline.blocks = {b};
    // Frames 0..20 go and 80 remain; the mix-out in the last 10 frames is out of reach of this
    // trim.
    timeline.cursor = 20;
    main.messages.clear();
    ctx.RunCuttingCommand(24609);
    EXPECT_TRUE(main.messages.empty());
    EXPECT_EQ(b->GetDuration(), 80);
}

// The clips cover 0..100, 90..190 and 180..280 on one layer, so both overlaps are 10 frames.
TEST_F(CuttingTest, RelinkTransitionsSetsBothSidesToTheOverlaps) {
    CFakeMedia* a = AddMedia(0, 100);
    CFakeMedia* b = AddMedia(90, 100, 33, LayerIdOf(a));
    CFakeMedia* d = AddMedia(180, 100, 33, LayerIdOf(a));
    // Deliberately differs from the overlaps, to show that stale lengths are replaced and the
    // neighbours' facing sides are set as well.
    b->SetMix(3, 3);
    CEditorContext::RelinkTransitions(b, c);
    EXPECT_EQ(b->GetLeftMix(), 10);
    EXPECT_EQ(a->GetRightMix(), 10);
    EXPECT_EQ(b->GetRightMix(), 10);
    EXPECT_EQ(d->GetLeftMix(), 10);
    CEditorContext::RelinkTransitions(b, nullptr); // no container: nothing
    EXPECT_EQ(b->GetLeftMix(), 10);
}

// A clip's own opening and closing transitions (overlapping no neighbour) and the next clip's own
// opening stay through a trim of the end; a range cut out of the middle leaves the opening on the
// first part and the closing on the second.
TEST_F(CuttingTest, TrimsKeepTheTransitionsOfTheClipsOwn) {
    // The clip covers 10..110 and the next one starts at 130, so there is a gap between them:
    // these lengths cannot be derived again from an overlap and would be lost if relinking reset
    // them to 0.
    struct Row {
        const char* name;
        int command, cursor, s0, s1;
        const char* mixes; // "in out" of each part, then the next clip's "in"
    };
    const Row rows[] = {
        {"trim end at 60", 24610, 60, 0, 0, "25 15,15"},
        {"cut out 50 to 60", 24604, 0, 50, 60, "25 0,0 15,15"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (CBaseObject* o : Top())
            c->Remove(o);
        CFakeMedia* m = AddMedia(10, 100);
        // On the same layer on purpose, as relinking looks at the neighbours there.
        CFakeMedia* next = AddMedia(130, 50, 33, LayerIdOf(m));
        m->SetMix(25, 15);
        m->GetMixBlock().LeftName = m->GetMixBlock().RightName = "Dissolve";
        next->SetMix(15, 0);
        next->GetMixBlock().LeftName = "Cross fade";
        timeline.blocks = {m};
        timeline.cursor = r.cursor;
        Range(r.s0, r.s1);
        ctx.RunCuttingCommand(r.command);
        std::string mixes;
        // The next clip has the same class, so it is left out here and its own mix-in is appended
        // last. For the cut 50 to 60 this gives "25 0,0 15,15": the new joint has no transition on
        // either side.
        for (CBaseObject* o : OfClass(33))
            if (o != next)
                mixes +=
                    std::to_string(o->GetLeftMix()) + " " + std::to_string(o->GetRightMix()) + ",";
        EXPECT_EQ(mixes + std::to_string(next->GetLeftMix()), r.mixes);
        EXPECT_EQ(next->GetMixBlock().LeftName, "Cross fade");
    }
}

TEST_F(CuttingTest, CursorInsideTheCutRangeGoesToItsStart) {
    CFakeMedia* m = AddMedia(0, 100);
    timeline.blocks = {m};
    timeline.cursor = 50;
    Range(40, 60);
    ctx.RunCuttingCommand(24611);
    EXPECT_EQ(timeline.cursor, 40);
    timeline.cursor = 10; // before the range: stays
    // The first cut left 80 frames, so 40..60 still lies inside the clip and this second cut is a
    // real one.
    Range(40, 60);
    ctx.RunCuttingCommand(24611);
    EXPECT_EQ(timeline.cursor, 10);
}

// Follows one cut through each place that has to agree on it: the object's two zone lists, the
// file's destination descriptor, the out point, the markers and the timeline.
TEST_F(CuttingTest, CutOutContentKeepsOneObjectWithDeleteZones) {
    CFakeMedia* m = AddMedia(0, 100);
    m->WithFile();
    m->out = 3600;
    auto marker = MakeSharedMarker();
    marker->m_StartTime = 50;
    m->AddMarker(marker);
    timeline.blocks = {m};
    Range(20, 30);
    ctx.RunCuttingCommand(24611);
    EXPECT_EQ(Top().size(), 1u);
    EXPECT_EQ(m->GetDuration(), 90);
    EXPECT_EQ(m->GetChildren().GetMarkers()[0]->m_StartTime, 40);
    ASSERT_EQ(m->zones.size(), 1u);
    // Both lists get the zone: frames 20..30 are 800 ms with a length of 400 ms.
    ASSERT_EQ(m->all.size(), 1u);
    EXPECT_NEAR(m->zones[0].Start, 800, 1e-6);
    EXPECT_NEAR(m->zones[0].Length, 400, 1e-6);
    EXPECT_NEAR(m->all[0].Start, 800, 1e-6);
    // The descriptor carries the same zone as the object; if only one of them were updated, file
    // and clip would disagree on what is cut.
    const auto& dst = *m->file->m_pDstFileDesc;
    ASSERT_EQ(dst.GetAppliedZones().size(), 1u);
    EXPECT_NEAR(dst.GetAppliedZones()[0].Start, 800, 1e-6);
    EXPECT_NEAR(dst.GetCutAreas()[0].Length, 400, 1e-6);
    // The out point drops by the 400 ms taken out, 3600 to 3200.
    EXPECT_NEAR(m->out, 3200, 1e-6);
    EXPECT_EQ(m->rebuilds, 1);
    EXPECT_EQ(timeline.zoneMarks, std::vector<CBaseObject*>{m});
    EXPECT_EQ(timeline.sceneChanged, 1);
    EXPECT_EQ(Undos(), 1);

    // A second cut, 40..50 of the shortened clip, maps through the first.
    Range(40, 50);
    ctx.RunCuttingCommand(24611);
    EXPECT_EQ(m->GetDuration(), 80);
    ASSERT_EQ(m->all.size(), 2u);
    // Frame 40 of the shortened clip lies behind the 10 frames already cut, so it is frame 50 of
    // the source: 50 * 40 = 2000 ms, not 1600.
    EXPECT_NEAR(m->all[1].Start, 2000, 1e-6);
    EXPECT_NEAR(m->all[1].Length, 400, 1e-6);
    ASSERT_EQ(m->zones.size(), 2u);
    EXPECT_EQ(Undos(), 2);
}

TEST_F(CuttingTest, BrokenStoredZonesAndSpeedsAreTakenSafely) {
    CFakeMedia* m = AddMedia(0, 100);
    m->WithFile();
    m->speed = std::nan("");
    // A start that is not a number, a negative start and a negative length: none may survive the
    // next cut, so only the new zone is left.
    m->all = {{std::nan(""), 100, 0}, {-50, 100, 0}, {100, -5, 0}};
    timeline.blocks = {m};
    Range(20, 30);
    ctx.RunCuttingCommand(24611);
    ASSERT_EQ(m->all.size(), 1u);
    EXPECT_NEAR(m->all[0].Start, 800, 1e-6); // speed taken as 1
}

// A clip ending just below the int limit: trimming, cutting out and splitting keep exact times.
TEST_F(CuttingTest, TimesNearTheIntLimitStayExact) {
    // The clip ends at INT32_MAX - 50, so adding a little more to its times would overflow an int;
    // this is why the range maths works in 64 bits.
    const int start = INT32_MAX - 200;
    CFakeMedia* m = AddMedia(start, 150);
    timeline.blocks = {m};
    timeline.cursor = start + 120;
    ctx.RunCuttingCommand(24610); // trim end
    EXPECT_EQ(m->GetStartTime(), start);
    EXPECT_EQ(m->GetDuration(), 120);
    EXPECT_NEAR(m->out, 120 * 40.0, 1e-6);
    // The range ends at the int limit itself, 80 frames behind the clip's end at start + 120, and
    // has to be clipped to the clip.
    Range(start + 100, INT32_MAX);
    timeline.cursor = 0;
    ctx.RunCuttingCommand(24604); // the range touches the end: trimmed
    EXPECT_EQ(m->GetDuration(), 100);
    // Splitting works at the cursor: 40 frames go to the left part, 100 - 40 = 60 to the right.
    timeline.cursor = start + 40;
    ctx.SplitIntoParts();
    const auto parts = OfClass(33);
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parts[0]->GetDuration(), 40);
    EXPECT_EQ(parts[1]->GetStartTime(), start + 40);
    EXPECT_EQ(parts[1]->GetDuration(), 60);
}

TEST_F(CuttingTest, NothingHappensWithoutTimelineOrScene) {
    CFakeMedia* m = AddMedia(0, 100);
    timeline.blocks = {m};
    Range(20, 30);
    ctx.TimeLineManager = nullptr;
    ctx.RunCuttingCommand(24604);
    // The timeline comes back first, so that the detached scene is the only reason left for the
    // second command to do nothing.
    ctx.TimeLineManager = &timeline;
    ctx.Detach();
    ctx.RunCuttingCommand(24611);
    EXPECT_EQ(m->GetDuration(), 100);
    EXPECT_EQ(Undos(), 0);
    EXPECT_TRUE(main.messages.empty());
}

} // namespace
} // namespace qc::editortest
