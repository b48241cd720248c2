// Placement of dragged and resized timeline blocks over scenes built through the model: gaps,
// overlaps turned into mixes, chains moved as one, and what a drag takes along.
#include <gtest/gtest.h>

#include <map>

#include "SceneFixture.h"
#include "model/objectbase/BaseObject.h"
#include "ui/timelinecore/MixZones.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"

namespace {

using qc::timeline::BuildSceneFixture;
using qc::timeline::SceneFixture;
using qc::timeline::TrackSession;

// Keys held in the current test.
std::vector<int> g_held;
short HeldKeys(int vk) {
    return std::find(g_held.begin(), g_held.end(), vk) != g_held.end() ? short(0x8000) : 0;
}

class TrackPlacement : public ::testing::Test {
protected:
    void SetUp() override {
        g_held.clear();
        timeline::SetKeyStateReader(&HeldKeys);
    }
    void TearDown() override {
        timeline::SetKeyStateReader(nullptr);
        timeline::SetMaxMixDurationReader(nullptr);
        g_held.clear();
    }
    // One layer of video objects: (id, start, duration, mix-in, mix-out[, link]).
    void Scene(const std::string& objects) {
        std::string error;
        auto built = BuildSceneFixture(
            R"({"frameRate": 25, "layers": [{"objects": [)" + objects + "]}]}", {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
        session = std::make_unique<TrackSession>(fixture);
    }
    CBaseObject* Object(const std::string& id) { return fixture.objects.at(id); }
    std::pair<int, int> Mixes(const std::string& id) {
        return {Object(id)->GetLeftMix(), Object(id)->GetRightMix()};
    }

    SceneFixture fixture;
    std::unique_ptr<TrackSession> session;
};

std::string Clip(const char* id, int start, int duration, int mixIn = 0, int mixOut = 0,
                 int link = 0) {
    return std::string(R"({"id": ")") + id + R"(", "start": )" + std::to_string(start) +
           R"(, "duration": )" + std::to_string(duration) + R"(, "mixIn": )" +
           std::to_string(mixIn) + R"(, "mixOut": )" + std::to_string(mixOut) + R"(, "link": )" +
           std::to_string(link) + "}";
}

std::string Join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts)
        out += (out.empty() ? "" : ",") + p;
    return out;
}

// A block that may not overlap goes to the nearest gap; on a tie the earlier place wins.
TEST_F(TrackPlacement, DraggedBlocksGoToTheNearestGap) {
    struct Case {
        const char* name;
        std::string scene;
        int proposed, placed;
    };
    const Case cases[] = {
        {"between two clips", Join({Clip("A", 0, 100), Clip("C", 150, 150), Clip("B", 400, 40)}),
         120, 110},
        {"tie goes earlier", Join({Clip("A", 100, 100), Clip("B", 300, 20)}), 140, 80},
        {"free space keeps it", Join({Clip("A", 0, 100), Clip("B", 300, 20)}), 150, 150},
        {"never before frame 0", Join({Clip("A", 0, 100), Clip("B", 300, 150)}), 10, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene(c.scene);
        session->Select({"B"});
        session->BeginDrag("B", wk::kTrackDragMove, false);
        session->Step(c.proposed);
        EXPECT_EQ(session->Block("B")->GetPosition(), c.placed);
    }
}

// After a drag step the overlaps of the row's objects are their mixes; a clip's own opening and
// closing transitions that no clip overlaps (the row's first mix-in, its last mix-out) stay.
TEST_F(TrackPlacement, OverlapsBecomeMixes) {
    Scene(Join({Clip("A", 0, 100, 7, 0), Clip("B", 88, 100, 0, 0), Clip("C", 300, 50, 0, 9)}));
    session->Row(0)->AdjustBlockPosition(nullptr, wk::kTrackDragMove);
    EXPECT_EQ(Mixes("A"), std::make_pair(7, 12));
    EXPECT_EQ(Mixes("B"), std::make_pair(12, 0));
    EXPECT_EQ(Mixes("C"), std::make_pair(0, 9));
}

// A clip raised to mix by overlap that lands inside a clip with mixes, dragged from its left, is
// put one frame before that clip's start.
TEST_F(TrackPlacement, OverlapClipInsideAnotherGoesBeforeIt) {
    Scene(Join({Clip("B", 0, 50), Clip("A", 100, 200)}));
    session->Block("B")->MixByOverlap = TRUE;
    session->Select({"B"});
    session->BeginDrag("B", wk::kTrackDragMove, true);
    session->Step(150);
    EXPECT_EQ(session->Block("B")->GetPosition(), 150);
    session->Drop();
    EXPECT_EQ(session->Block("B")->GetPosition(), 99);
}

// Resized without Alt towards a previous clip it does not overlap, a mixed clip stops at that
// clip's end and keeps its own end.
TEST_F(TrackPlacement, ResizeWithoutAltStopsAtThePreviousEnd) {
    Scene(Join({Clip("P", 0, 100), Clip("C", 150, 100, 0, 10), Clip("N", 240, 160, 10, 0)}));
    session->Select({"C"});
    session->BeginDrag("C", wk::kTrackDragResizeLeft, false);
    session->Step(80);
    session->Drop();
    EXPECT_EQ(session->Block("C")->GetPosition(), 100);
    EXPECT_EQ(session->Block("C")->GetLength(), 150);
    EXPECT_EQ(Mixes("C"), std::make_pair(0, 10));
    EXPECT_EQ(session->CountSent(wk::TRVN_BLOCKCHANGED), 0);
}

// An Alt resize into a long previous clip makes the overlap both mixes and reports the clip
// changed once.
TEST_F(TrackPlacement, AltResizeIntoThePreviousClipMixesIt) {
    Scene(Join({Clip("P", 0, 200), Clip("C", 250, 100)}));
    g_held = {timeline::kKeyAlt};
    session->Select({"C"});
    session->BeginDrag("C", wk::kTrackDragResizeLeft, true);
    session->Step(192);
    session->Drop();
    EXPECT_EQ(session->Block("C")->GetPosition(), 192);
    EXPECT_EQ(session->Block("C")->GetLength(), 158);
    EXPECT_EQ(Mixes("C").first, 8);
    EXPECT_EQ(Mixes("P").second, 8);
    EXPECT_EQ(session->CountSent(wk::TRVN_BLOCKCHANGED), 1);
}

// With a maximum mix duration in force, the previous clip keeps at least its duration minus the
// maximum clear of the resized clip.
TEST_F(TrackPlacement, AltResizeRespectsTheMaximumMix) {
    Scene(Join({Clip("P", 0, 200), Clip("C", 250, 100)}));
    g_held = {timeline::kKeyAlt};
    timeline::SetMaxMixDurationReader([] { return 30; });
    session->Select({"C"});
    session->BeginDrag("C", wk::kTrackDragResizeLeft, true);
    session->Step(120);
    session->Drop();
    EXPECT_EQ(session->Block("C")->GetPosition(), 170);
    EXPECT_EQ(Mixes("C").first, 30);
}

// In an Alt drag of a whole selected chain by its first clip, the clip cannot start before the
// previous neighbour's drawn position + its mix-in + 1.
TEST_F(TrackPlacement, AltChainDragStopsAtTheNeighboursMixIn) {
    Scene(Join({Clip("Q", 0, 100, 30, 0), Clip("A", 200, 100, 0, 10), Clip("B", 290, 100, 10, 0)}));
    g_held = {timeline::kKeyAlt};
    session->Select({"A", "B"});
    session->BeginDrag("A", wk::kTrackDragMove, true);
    ASSERT_EQ(session->Model().GetDragList()->GetCount(), 2);
    auto* a = session->Block("A");
    a->SetPosition(5);
    session->Row(0)->AdjustDraggedBlocks(a, session->Model().GetDragList(), wk::kTrackDragMove,
                                         FALSE);
    EXPECT_EQ(a->GetPosition(), 31);
    a->SetPosition(150);
    session->Row(0)->AdjustDraggedBlocks(a, session->Model().GetDragList(), wk::kTrackDragMove,
                                         FALSE);
    EXPECT_EQ(a->GetPosition(), 150);
}

// Moving a clip that mixes into its neighbours (drop positions where they lay) carries the chain
// past a clip it would overlap.
TEST_F(TrackPlacement, MovedChainIsPushedPastOtherClipsAsOne) {
    Scene(Join({Clip("A", 0, 100, 0, 10), Clip("B", 90, 100, 10, 0), Clip("X", 300, 50)}));
    auto* a = session->Block("A");
    auto* b = session->Block("B");
    // Both were dragged by 280 and dropped there.
    a->SetPosition(280);
    b->SetPosition(370);
    for (auto* block : {a, b, session->Block("X")})
        block->SetDropPosition(block->GetPosition());
    session->Row(0)->AdjustBlockPosition(a, wk::kTrackDragMove);
    // B follows A's mix: the chain [280, 470) is pushed to start at X's end.
    EXPECT_EQ(a->GetPosition(), 350);
    EXPECT_EQ(b->GetPosition(), 440);
}

TEST_F(TrackPlacement, DragsTakeChainsAndLinkedBlocksAlong) {
    struct Case {
        const char* name;
        std::string scene;
        bool alt;
        int dragged;
    };
    const Case cases[] = {
        {"equal mixes chain",
         Join({Clip("A", 0, 100, 0, 10), Clip("B", 90, 100, 10, 10), Clip("C", 180, 100, 10, 0)}),
         false, 3},
        {"Alt drags the selection only",
         Join({Clip("A", 0, 100, 0, 10), Clip("B", 90, 100, 10, 10), Clip("C", 180, 100, 10, 0)}),
         true, 1},
        {"unequal mixes do not chain", Join({Clip("A", 0, 100, 0, 10), Clip("B", 90, 100, 12, 0)}),
         false, 1},
        {"link 3 drags link 3",
         Join(
             {Clip("A", 0, 50, 0, 0, 3), Clip("B", 200, 50, 0, 0, 3), Clip("C", 400, 50, 0, 0, 4)}),
         false, 2},
        {"link 0 links nothing", Join({Clip("A", 0, 50, 0, 0, 0), Clip("B", 200, 50, 0, 0, 0)}),
         false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene(c.scene);
        session->Select({c.dragged == 2 ? "A" : "B"});
        int hooks = 0;
        timeline::SetDragBeginHook([&hooks] { ++hooks; });
        session->BeginDrag(c.dragged == 2 ? "A" : "B", wk::kTrackDragMove, c.alt);
        EXPECT_EQ(session->Model().GetDragList()->GetCount(), c.dragged);
        EXPECT_EQ(hooks, 1);
        timeline::SetDragBeginHook(nullptr);
    }
}

// Links reach blocks of other rows too.
TEST_F(TrackPlacement, LinkedBlocksOfOtherRowsAreDragged) {
    std::string error;
    auto built = BuildSceneFixture(R"({"layers": [
        {"objects": [{"id": "A", "start": 0, "duration": 50, "link": 3}]},
        {"objects": [{"id": "B", "start": 0, "duration": 50, "link": 3}]}]})",
                                   {}, &error);
    ASSERT_TRUE(built) << error;
    fixture = std::move(*built);
    session = std::make_unique<TrackSession>(fixture);
    session->Select({"A"});
    session->BeginDrag("A", wk::kTrackDragMove, false);
    EXPECT_TRUE(session->Model().GetDragList()->Contains(session->Block("B")));
}

// Rows 20 px high at 2 px a frame: a block [0,100) is x 0..200.
TEST_F(TrackPlacement, MixZonesUnderThePointer) {
    Scene(Join({Clip("A", 0, 100, 0, 10), Clip("B", 90, 100, 10, 0), Clip("S", 300, 4, 3, 3)}));
    const auto& model = session->Model();
    auto find = [&](int x, int y) {
        return timeline::FindMixZonesAt(*session->Row(0), model, x, y, 20, 2, 3);
    };
    // The joint of A's mix-out [182, 198] and B's mix-in [182, 198].
    auto joint = find(190, 10);
    ASSERT_EQ(joint.Blocks.size(), 2u);
    EXPECT_EQ(joint.Blocks[0], session->Block("A"));
    EXPECT_EQ(joint.Sides[0], 0);
    EXPECT_EQ(joint.Sides[1], 1);
    // Closer than the vertical tolerance to the block's top or the row's bottom.
    EXPECT_TRUE(find(190, 1).Blocks.empty());
    EXPECT_TRUE(find(190, 19).Blocks.empty());
    // A short block: the pointer is in both zones, the mix-in wins.
    auto shortHit = find(604, 10);
    ASSERT_EQ(shortHit.Blocks.size(), 1u);
    EXPECT_EQ(shortHit.Sides[0], 1);
    EXPECT_TRUE(find(100, 10).Blocks.empty());

    timeline::CMixZoneState state;
    EXPECT_TRUE(state.SetHoveredJoint(joint));
    EXPECT_TRUE(session->Block("A")->TransitionCardShown);
    EXPECT_FALSE(state.SetHoveredJoint(joint));
    EXPECT_EQ(state.GetJointSide(session->Block("A")), std::make_pair(true, 0));
    EXPECT_EQ(state.GetJointSide(session->Block("B")), std::make_pair(true, 1));
    EXPECT_TRUE(state.SetHoveredJoint({}));
    EXPECT_FALSE(state.HasHoveredJoint());
}

TEST_F(TrackPlacement, ExcludedMixZonesOfTheSelection) {
    struct Case {
        const char* name;
        std::vector<std::string> selected;
        std::vector<std::string> in, out;
    };
    const Case cases[] = {
        {"one selected", {"B"}, {}, {}},
        {"joined pair", {"A", "B"}, {"A"}, {"B"}},
        {"run ends at the last block", {"B", "C"}, {"B"}, {"C"}},
        {"run broken by an unselected block", {"A", "C"}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene(Join(
            {Clip("A", 0, 100, 0, 10), Clip("B", 90, 100, 10, 10), Clip("C", 180, 100, 10, 5)}));
        session->Select(c.selected);
        timeline::CMixZoneState state;
        state.UpdateMixZoneExclusions(*session->Model().GetSelectedBlocks());
        std::vector<CBaseObject*> in, out;
        for (const auto& id : c.in)
            in.push_back(Object(id));
        for (const auto& id : c.out)
            out.push_back(Object(id));
        EXPECT_EQ(state.GetMixInExclusions(), in);
        EXPECT_EQ(state.GetMixOutExclusions(), out);
        state.SetMixZoneDisplay(0x0101, 0x0001);
        EXPECT_TRUE(state.IsShowingMixZones());
        state.SetMixZoneDisplay(0x0001, 0x0101);
        EXPECT_EQ(state.IsOnlySelectedMixZones(), !in.empty() || !out.empty());
        state.SetMixZoneDisplay(0x0001, 0x0001);
        EXPECT_TRUE(state.GetMixInExclusions().empty());
    }
}

// Bad inputs: an empty drag list, blocks without objects, blocks of the kit's own class and
// extreme positions leave the placement to the kit or change nothing.
TEST_F(TrackPlacement, OddBlocksAreLeftToTheKit) {
    Scene(Join({Clip("A", 0, 100)}));
    CMyTrackControlItem* row = session->Row(0);
    wk::TrackDragList empty;
    auto* bare = new CMyTrackBlock();
    bare->SetLength(10);
    bare->SetPosition(2147483600);
    row->Add(bare);
    row->AdjustDraggedBlocks(bare, &empty, wk::kTrackDragMove, FALSE);
    row->AdjustBlockPosition(bare, wk::kTrackDragMove);
    row->AdjustBlockPosition(nullptr, wk::kTrackDragResizeLeft);
    auto* kit = new wk::TrackBlock();
    kit->SetLength(40);
    kit->SetPosition(50);
    row->Add(kit);
    row->AdjustBlockPosition(kit, wk::kTrackDragMove);
    EXPECT_EQ(kit->GetPosition(), 100);
    session->Block("A")->SetPosition(60);
    row->AdjustDraggedBlocks(session->Block("A"), &empty, wk::kTrackDragMove, FALSE);
    // With a block of the kit's own class in the row, the kit's nearest gap.
    EXPECT_EQ(session->Block("A")->GetPosition(), 0);
}

wk::ReportClickArgs ClickAt(int x, int y) {
    wk::ReportClickArgs args;
    args.ptClient = POINT{x, y};
    return args;
}

// A [0,100) at x 0..200, B [100,104) at x 200..208, rows 20 px high.
TEST_F(TrackPlacement, ClicksSelectAndStartTheirDrags) {
    struct Case {
        const char* name;
        std::vector<int> keys;
        std::vector<std::string> selectedBefore;
        int x;
        std::vector<std::string> selectedAfter;
        int dragMode; // -1: none started
        bool rubberBand;
    };
    const Case cases[] = {
        {"left 4 px resize", {}, {}, 3, {"A"}, wk::kTrackDragResizeLeft, false},
        {"right edge resize", {}, {}, 197, {"A"}, wk::kTrackDragResizeRight, false},
        {"right Ctrl moves",
         {timeline::kKeyRightControl, timeline::kKeyControl},
         {},
         3,
         {"A"},
         wk::kTrackDragMove,
         false},
        {"middle moves", {}, {}, 100, {"A"}, wk::kTrackDragMove, false},
        {"narrow block of several moves",
         {timeline::kKeyShift},
         {"A"},
         202,
         {"A", "B"},
         wk::kTrackDragMove,
         false},
        {"Ctrl unselects",
         {timeline::kKeyControl, timeline::kKeyLeftControl},
         {"A", "B"},
         100,
         {"B"},
         -1,
         false},
        {"Shift adds", {timeline::kKeyShift}, {"B"}, 100, {"B", "A"}, wk::kTrackDragMove, false},
        {"empty space clears", {}, {"A"}, 400, {}, -1, true},
        {"empty space with Shift keeps", {timeline::kKeyShift}, {"A"}, 400, {"A"}, -1, true},
        {"empty space with left Ctrl keeps",
         {timeline::kKeyLeftControl, timeline::kKeyControl},
         {"A"},
         400,
         {"A"},
         -1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene(Join({Clip("A", 0, 100), Clip("B", 100, 4)}));
        session->Select(c.selectedBefore);
        g_held = c.keys;
        auto args = ClickAt(c.x, 10);
        session->Row(0)->OnClick(&args);
        std::vector<wk::TrackBlock*> want;
        for (const auto& id : c.selectedAfter)
            want.push_back(session->Block(id));
        EXPECT_EQ(session->Model().GetSelectedBlocks()->Blocks(), want);
        EXPECT_EQ(session->StartedDragMode, c.dragMode);
        EXPECT_EQ(session->RubberBand, c.rubberBand);
        ASSERT_FALSE(session->Sent.empty());
        EXPECT_EQ(session->Sent.back(), UINT(-2)); // NM_CLICK follows every click
        const bool selectionChanged = c.selectedBefore != c.selectedAfter;
        EXPECT_EQ(session->CountSent(wk::TRVN_SELECTEDBLOCKSCHANGED) > 0, selectionChanged);
    }
}

TEST_F(TrackPlacement, CursorShowsResizeOnlyOverAnEdge) {
    Scene(Join({Clip("A", 0, 100), Clip("B", 100, 4)}));
    CMyTrackControlItem* row = session->Row(0);
    EXPECT_EQ(row->CursorAt(POINT{2, 10}), wk::kTrackCursorResize);
    EXPECT_EQ(row->CursorAt(POINT{100, 10}), wk::kTrackCursorDrag);
    EXPECT_EQ(row->CursorAt(POINT{500, 10}), wk::kTrackCursorNone);
    g_held = {timeline::kKeyRightControl};
    EXPECT_EQ(row->CursorAt(POINT{2, 10}), wk::kTrackCursorDrag);
    g_held.clear();
    session->Select({"A", "B"});
    EXPECT_EQ(row->CursorAt(POINT{204, 10}), wk::kTrackCursorDrag);
    row->OnMouseMove(POINT{2, 10}, nullptr);
    EXPECT_EQ(session->Cursor, wk::kTrackCursorResize);
}

TEST_F(TrackPlacement, HitTestPrefersTheSelectedOrEarlierBlock) {
    Scene(Join({Clip("A", 0, 100, 0, 20), Clip("B", 80, 100, 20, 0)}));
    CMyTrackControlItem* row = session->Row(0);
    auto* a = session->Block("A");
    auto* b = session->Block("B");
    EXPECT_EQ(row->HitTestBlocks(POINT{170, 10}, nullptr), (wk::TrackBlockArray{a, b}));
    EXPECT_EQ(row->HitTestBlocks(POINT{170, 10}, b), (wk::TrackBlockArray{b}));
    session->Select({"B"});
    EXPECT_EQ(row->HitTestBlocks(POINT{170, 10}, nullptr), (wk::TrackBlockArray{b, a}));
    EXPECT_TRUE(row->HitTestBlocks(POINT{170, 30}, nullptr).empty());
    EXPECT_EQ(CMyTrackControlItem::HitTestEdge(a, 3, 4).LeftEdge, true);
    EXPECT_EQ(CMyTrackControlItem::HitTestEdge(a, 197, 4).OnEdge, true);
    EXPECT_EQ(CMyTrackControlItem::HitTestEdge(a, 100, 4).OnEdge, false);
}

TEST_F(TrackPlacement, PaintOrderLetsASelectedClipCoverItsNeighbour) {
    Scene(Join({Clip("A", 0, 100, 0, 20), Clip("B", 80, 100, 20, 0), Clip("C", 300, 50)}));
    session->Select({"A"});
    std::vector<CMyTrackBlock*> clips, keys;
    session->Row(0)->SplitForPaint(0, 0, 1000, 20, &clips, &keys);
    ASSERT_EQ(clips.size(), 3u);
    std::map<CMyTrackBlock*, int> depths = {
        {session->Block("A"), 6}, {session->Block("B"), -1}, {session->Block("C"), 4}};
    int asked = 0;
    auto plan = timeline::PlanClipPaint(clips, [&](CMyTrackBlock* b) {
        ++asked;
        return depths[b];
    });
    ASSERT_EQ(plan.size(), 3u);
    EXPECT_EQ(plan[0].Block, session->Block("B"));
    EXPECT_EQ(plan[1].Block, session->Block("A"));
    EXPECT_TRUE(plan[1].Context.Selected);
    EXPECT_TRUE(plan[1].Context.RightZoneShared);
    // B has no waveform next to A's: it shows the negative of A's strip.
    EXPECT_EQ(plan[0].Context.WaveformDepth, -6);
    EXPECT_EQ(plan[2].Block, session->Block("C"));
    EXPECT_EQ(asked, 3);
    // A block wholly left of the cell is not painted but gets its rectangle.
    clips.clear();
    keys.clear();
    session->Row(0)->SplitForPaint(400, 0, 1000, 20, &clips, &keys);
    EXPECT_EQ(clips.size(), 1u);
    EXPECT_EQ(session->Block("A")->GetRect().right, 200);
}

} // namespace
