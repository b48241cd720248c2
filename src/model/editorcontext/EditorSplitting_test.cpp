/*
 * Runs the split and restore commands of the editor context against fake media objects, a fake
 * timeline and a fake main window, and compares frame numbers, source times, groups, mixes,
 * selection and undo steps. A test adds clips to the container, puts them in the timeline's block
 * list as the selection, sets the cursor and calls the command. The expected values assume 25
 * frames per second, so one frame is 40 ms of source at normal speed. The restore tests build on
 * the splitting fixture and start from a clip that already has a cut zone.
 */
#include "model/editorcontext/EditorContextTestSupport.h"

namespace qc::editortest {
namespace {

// Notes the context's scroll flag while the split works.
struct ScrollWatchingTimeline : FakeTimeline {
    // Has to be set before the first split, since UpdateTrackBlock reads the flag through it.
    CEditorContext* context = nullptr;
    std::vector<bool> seen;
    void UpdateTrackBlock(CBaseObject* o) override {
        // SplitAtCursor calls this right after shortening an original, so the value is sampled in
        // the middle of the work and not after the guard has ended.
        seen.push_back(context->m_ScrollTimelineToSelection);
        FakeTimeline::UpdateTrackBlock(o);
    }
};

class SplittingTest : public ContextTest {
protected:
    int LayerIdOf(CBaseObject* o) { return o->GetLayerObject()->GetObjectId(); }
};

// Tries the cursor on both edges of the clip, one frame inside each edge, and far away on both
// sides, where the offset has to be computed without overflow.
TEST_F(SplittingTest, SplitPositionsTable) {
    struct Row {
        int cursor;
        int parts;
        int leftLength;
    };
    // a clip [10, 110)
    for (const Row& r : {Row{10, 1, 100}, Row{11, 2, 1}, Row{109, 2, 99}, Row{110, 1, 100},
                         Row{-2000000000, 1, 100}, Row{2000000000, 1, 100}}) {
        SCOPED_TRACE(r.cursor);
        // Clips left by the previous row would be counted among the parts, so the container is
        // emptied first.
        for (CBaseObject* o : Top())
            c->Remove(o);
        CFakeMedia* m = AddMedia(10, 100);
        timeline.blocks = {m};
        timeline.cursor = r.cursor;
        main.messages.clear();
        ctx.SplitIntoParts();
        const auto parts = OfClass(33);
        ASSERT_EQ(int(parts.size()), r.parts);
        // A cursor outside the clip cuts nothing and says why.
        EXPECT_EQ(main.messages.size(), r.parts == 1 ? 1u : 0u);
        if (r.parts == 1 && !main.messages.empty()) {
            EXPECT_EQ(main.messages[0].first, "Errors.SplittingOutsideObjects");
        }
        EXPECT_EQ(parts[0]->GetDuration(), r.leftLength);
        if (r.parts == 2) {
            EXPECT_EQ(parts[1]->GetStartTime(), r.cursor);
            // The right part ends where the clip ended: at cursor 11 it is 99 frames long, at 109
            // a single frame.
            EXPECT_EQ(parts[1]->GetDuration(), 110 - r.cursor);
        }
    }
}

TEST_F(SplittingTest, SplitIntoPartsCutsLinkedPartsAndSelectsTheRightOnes) {
    CFakeMedia* video = AddMedia(0, 100);
    CFakeMedia* audio = AddMedia(0, 100, 32);
    // 100 frames at 40 ms cover 4000 ms of source, hence 1000 to 5000. The cut at frame 40 lies
    // 1600 ms in, at 2600.
    video->in = 1000;
    video->out = 5000;
    video->SetGroup(c->NextGroupNumber());
    audio->SetGroup(video->GetGroup());
    const int group = video->GetGroup();
    auto marker = MakeSharedMarker();
    marker->m_StartTime = 60;
    video->AddMarker(marker);
    auto early = MakeSharedMarker();
    early->m_StartTime = 5;
    video->AddMarker(early);
    // Only the audio is selected; the video must be cut because it shares the group.
    timeline.blocks = {audio};
    timeline.cursor = 40;
    ctx.SplitIntoParts();
    EXPECT_EQ(Undos(), 1);
    const auto videos = OfClass(33), audios = OfClass(32);
    ASSERT_EQ(videos.size(), 2u);
    ASSERT_EQ(audios.size(), 2u);
    // The left parts keep the old number, and the right parts must share one new, non-zero number.
    EXPECT_EQ(videos[0]->GetGroup(), group);
    EXPECT_EQ(audios[0]->GetGroup(), group);
    EXPECT_NE(videos[1]->GetGroup(), group);
    EXPECT_GT(videos[1]->GetGroup(), 0);
    EXPECT_EQ(videos[1]->GetGroup(), audios[1]->GetGroup());
    EXPECT_EQ(LayerIdOf(videos[1]), LayerIdOf(videos[0]));
    // the cut offsets meet at the cut
    auto* left = static_cast<CFakeMedia*>(videos[0]);
    auto* right = static_cast<CFakeMedia*>(videos[1]);
    EXPECT_DOUBLE_EQ(left->in, 1000);
    EXPECT_DOUBLE_EQ(left->out, 2600);
    EXPECT_DOUBLE_EQ(right->in, 2600);
    EXPECT_DOUBLE_EQ(right->out, 5000);
    // markers split at the cut
    ASSERT_EQ(left->GetChildren().GetMarkers().size(), 1u);
    EXPECT_EQ(left->GetChildren().GetMarkers()[0]->m_StartTime, 5);
    ASSERT_EQ(right->GetChildren().GetMarkers().size(), 1u);
    // Marker 60 lies 20 frames behind the cut, and marker times count from the start of their own
    // object.
    EXPECT_EQ(right->GetChildren().GetMarkers()[0]->m_StartTime, 20);
    // right blocks selected, left ones not
    for (CBaseObject* o : timeline.selected)
        EXPECT_TRUE(o == videos[1] || o == audios[1]);
    // Besides the right parts being selected, the left ones must have been unselected explicitly,
    // once for each.
    EXPECT_EQ(timeline.selected.size(), 2u);
    EXPECT_EQ(timeline.unselected.size(), 2u);
    for (CBaseObject* o : timeline.unselected)
        EXPECT_TRUE(o == videos[0] || o == audios[0]);
    EXPECT_EQ(timeline.refreshes, 1);
    EXPECT_EQ(main.commandBars, 1);
}

// The cut at frame 25 leaves 75 frames, 3000 ms, for the right part. Since playback runs
// backwards, that is the beginning of the source.
TEST_F(SplittingTest, ReversedClipsMeetAtTheMirroredOffset) {
    CFakeMedia* m = AddMedia(0, 100);
    m->reversed = true;
    m->out = 4000;
    timeline.blocks = {m};
    timeline.cursor = 25;
    ctx.SplitIntoParts();
    const auto parts = OfClass(33);
    ASSERT_EQ(parts.size(), 2u);
    // frames 0..25 play source 3000..4000 backwards; the right part 0..3000
    EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[0])->in, 3000);
    EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[0])->out, 4000);
    EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[1])->in, 0);
    EXPECT_DOUBLE_EQ(static_cast<CFakeMedia*>(parts[1])->out, 3000);
}

TEST_F(SplittingTest, EachSplitIsOneUndoStepAndScrollingIsOffMeanwhile) {
    ScrollWatchingTimeline watching;
    watching.context = &ctx;
    ctx.TimeLineManager = &watching;
    CFakeMedia* a = AddMedia(0, 100);
    CFakeMedia* b = AddMedia(0, 100);
    auto* plain = new CBaseObject(); // not a media object: split all the same
    ObjectRef hold = ObjectRef::Attach(plain);
    plain->SetStartAndDuration(0, 100, false);
    c->Add(plain);
    // Two clips and a plain object are cut by one command, which must still give a single undo
    // step and two parts for each of them.
    watching.blocks = {a, b, plain};
    watching.cursor = 30;
    ctx.SplitIntoParts();
    EXPECT_EQ(Undos(), 1);
    EXPECT_EQ(Top().size(), 6u);
    // Without a recorded value the loop below would pass without having checked the flag.
    ASSERT_FALSE(watching.seen.empty());
    for (bool s : watching.seen)
        EXPECT_FALSE(s);
    EXPECT_TRUE(ctx.m_ScrollTimelineToSelection);
    // The originals now cover [0, 30), so a cursor at 10 cuts the same blocks again and must add a
    // second step.
    watching.cursor = 10;
    ctx.SplitIntoParts();
    EXPECT_EQ(Undos(), 2);
    // refused by a transition: flag restored, nothing recorded, one message
    a->SetMix(5, 0);
    a->SetTitle("A");
    watching.blocks = {a};
    watching.cursor = 3;
    ctx.m_ScrollTimelineToSelection = true;
    ctx.SplitIntoParts();
    EXPECT_TRUE(ctx.m_ScrollTimelineToSelection);
    EXPECT_EQ(Undos(), 2);
    ASSERT_EQ(main.messages.size(), 1u);
    EXPECT_EQ(main.messages[0].second, "A");
    // The watching timeline ends with this test body while the context belongs to the fixture, so
    // the pointer is put back first.
    ctx.TimeLineManager = &timeline;
}

// Splitting A must leave its opening mix on the left part and its closing mix on the right part,
// without touching B, and this must hold after the layer is rearranged and through undo and redo.
TEST_F(SplittingTest, SplitKeepsEveryMixThroughTheLayersRelinkAndUndo) {
    struct Case {
        const char* what;
        int bStart;    // B after A [0, 100)
        int aIn, aOut; // A's mixes (A's mix-out with B where they overlap)
        int bIn;       // B's mix-in
    } cases[] = {
        {"B opens by itself right after A", 100, 0, 0, 25},
        {"A opens and closes by itself, a gap to B", 120, 10, 15, 25},
        {"A and B mixed over an overlap", 80, 10, 20, 20},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Cases share the fixture, so objects and undo history of the previous case are removed
        // before new clips are added.
        c->RemoveAll();
        c->ClearUndo();
        CFakeMedia* a = AddMedia(0, 100);
        // B is put on A's layer, so that rearranging the layer deals with both clips.
        CFakeMedia* b = AddMedia(k.bStart, 100, 33, a->GetLayerObject()->GetObjectId());
        a->SetMix(k.aIn, k.aOut);
        a->SetTitle("A");
        // Both fade bits are set; the checks below expect bit 1 on the left part and bit 2 on the
        // right.
        a->GetMixBlock().FlagsMix = 3;
        b->SetMix(k.bIn, 0);
        b->SetTitle("B");
        timeline.blocks = {a};
        // Frame 50 lies outside A's mixes in all the cases, the earliest closing mix starting at
        // 80, so the cut is not refused.
        timeline.cursor = 50;
        ctx.SplitIntoParts();
        // as the scene window does when told of the inserted parts
        c->ArrangeLayerObjects(a->GetLayerObject().Get());
        // One string per clip, as start:left mix,right mix, so that a failure shows the whole
        // layer at once.
        auto mixes = [&] {
            std::vector<std::string> out;
            for (CBaseObject* o : OfClass(33))
                out.push_back(std::to_string(o->GetStartTime()) + ":" +
                              std::to_string(o->GetLeftMix()) + "," +
                              std::to_string(o->GetRightMix()));
            return out;
        };
        // For the overlap case this gives 0:10,0 then 50:0,20 then 80:20,0.
        const std::vector<std::string> split = {
            "0:" + std::to_string(k.aIn) + ",0", "50:0," + std::to_string(k.aOut),
            std::to_string(k.bStart) + ":" + std::to_string(k.bIn) + ",0"};
        EXPECT_EQ(mixes(), split);
        const auto parts = OfClass(33);
        ASSERT_EQ(parts.size(), 3u);
        // the audio fades go with their sides
        EXPECT_EQ(static_cast<CFakeMedia*>(parts[0])->GetMixBlock().FlagsMix, 1u);
        EXPECT_EQ(static_cast<CFakeMedia*>(parts[1])->GetMixBlock().FlagsMix, 2u);
        c->Undo();
        // Undo has to bring back the unsplit pair, in the overlap case 0:10,20 and 80:20,0.
        EXPECT_EQ(mixes(), (std::vector<std::string>{
                               "0:" + std::to_string(k.aIn) + "," + std::to_string(k.aOut),
                               std::to_string(k.bStart) + ":" + std::to_string(k.bIn) + ",0"}));
        c->Redo();
        EXPECT_EQ(mixes(), split);
    }
}

TEST_F(SplittingTest, SplitAtCursorWithAReplacementNeedsNoSource) {
    CFakeMedia* m = AddMedia(0, 100);
    m->source = false;
    timeline.cursor = 50;
    // With neither a source nor a replacement there is nothing to cut: the result is null and the
    // object stays whole.
    ObjectRef none = ctx.SplitAtCursor(m, {}, false);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(Top().size(), 1u);
    ctx.Detach();
    // After Detach the call must return null as well.
    EXPECT_EQ(ctx.SplitAtCursor(m, {}, false), nullptr);
}

class RestoreTest : public SplittingTest {
protected:
    // A clip of 4 s cut by [800, 1200) ms: 90 frames left.
    CFakeMedia* CutClip(int start = 0) {
        // 4000 ms less the 400 ms zone leaves 3600 ms, which is 90 frames.
        CFakeMedia* m = AddMedia(start, 90);
        m->WithFile();
        m->zones = {{800, 400, 0}};
        // The clip carries its zones in two lists, and a restore is expected to update both.
        m->all = {{800, 400, 0}};
        return m;
    }
};

// The zone covers frames 20 to 30, so ten frames or 400 ms come back: the duration goes from 90 to
// 100, the marker from 25 to 35, the out-point from 3000 to 3400 and the cursor from 50 to 60.
TEST_F(RestoreTest, RestoringTheOnlyZoneEmptiesBothListsAndLengthens) {
    CFakeMedia* m = CutClip();
    m->out = 3000;
    auto marker = MakeSharedMarker();
    marker->m_StartTime = 25;
    m->AddMarker(marker);
    timeline.cursor = 50;
    ctx.RestoreCutZone(m, 0);
    EXPECT_TRUE(m->zones.empty());
    EXPECT_TRUE(m->all.empty());
    EXPECT_TRUE(m->file->m_pDstFileDesc->GetAppliedZones().empty());
    EXPECT_EQ(m->GetDuration(), 100);
    EXPECT_EQ(m->GetChildren().GetMarkers()[0]->m_StartTime, 35);
    EXPECT_NEAR(m->out, 3400, 1e-6);
    EXPECT_EQ(timeline.cursor, 60);
    EXPECT_EQ(timeline.s0, 20);
    EXPECT_EQ(timeline.s1, 30);
    EXPECT_EQ(m->rebuilds, 1);
    EXPECT_EQ(Undos(), 1);
    EXPECT_EQ(timeline.sceneDurations, 0); // nothing followed
}

TEST_F(RestoreTest, CursorBeforeTheZoneStays) {
    CFakeMedia* m = CutClip();
    // Frame 10 is before the zone's start at 20, so the restored frames appear behind the cursor's
    // place.
    timeline.cursor = 10;
    ctx.RestoreCutZone(m, 0);
    EXPECT_EQ(timeline.cursor, 10);
    EXPECT_EQ(m->out, kOutPointUnset); // an unset out-point stays unset
}

TEST_F(RestoreTest, ReversedClipsSelectTheMirroredPart) {
    CFakeMedia* m = CutClip();
    m->reversed = true;
    ctx.RestoreCutZone(m, 0);
    // Frames 20 to 30 of the new 100 are counted from the end: 100 - 30 and 100 - 20.
    EXPECT_EQ(timeline.s0, 70);
    EXPECT_EQ(timeline.s1, 80);
}

TEST_F(RestoreTest, FollowingObjectsArePushedBack) {
    CFakeMedia* m = CutClip();
    // Placed on the same layer exactly at the clip's end, so the ten restored frames must push it
    // from 90 to 100.
    CFakeMedia* next = AddMedia(90, 50, 33, LayerIdOf(m));
    ctx.RestoreCutZone(m, 0);
    EXPECT_EQ(next->GetStartTime(), 100);
    EXPECT_EQ(timeline.sceneDurations, 1);
}

TEST_F(RestoreTest, OneOfTwoZonesKeepsTheOther) {
    CFakeMedia* m = CutClip();
    // Two zones of 400 ms leave 3200 ms, or 80 frames.
    m->SetDurationSimple(80, false);
    m->zones = {{800, 400, 0}, {2000, 400, 0}};
    m->all = m->zones;
    ctx.RestoreCutZone(m, 1); // shown at joined 1600 ms: frames 40..50
    EXPECT_EQ(timeline.s0, 40);
    EXPECT_EQ(timeline.s1, 50);
    ASSERT_EQ(m->zones.size(), 1u);
    EXPECT_NEAR(m->zones[0].Start, 800, 1e-6);
    EXPECT_EQ(m->GetDuration(), 90);
}

TEST_F(RestoreTest, NoSourceRecordsAStepButRestoresNothing) {
    CFakeMedia* m = CutClip();
    m->source = false;
    ctx.RestoreCutZone(m, 0);
    // The undo step is recorded before the source is checked, while an object that is not media is
    // turned away earlier and adds none.
    EXPECT_EQ(Undos(), 1);
    EXPECT_EQ(m->zones.size(), 1u);
    auto* plain = new CBaseObject();
    ObjectRef hold = ObjectRef::Attach(plain);
    ctx.RestoreCutZone(plain, 0);
    EXPECT_EQ(Undos(), 1);
}

} // namespace
} // namespace qc::editortest
