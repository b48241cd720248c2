/*
 * Runs the cutting panel's state against a real ruler model, with no window or player. Most cases
 * build a Panel, call Load, set a selection and then check the model, the stored lists or the
 * recorded seeks. Load has to come before Select, because it puts the cursor back to its start.
 * Selections are given in displayed seconds, while lists and seeks are checked in milliseconds.
 */
#include "ui/converter/EditorCuts.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace qc::ui {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One clip of ms milliseconds on an 800 wide ruler at 25 frames per second, so a frame step is
// 0.04 s. Calls to the seek callback are collected in seeks, in order.
struct Panel {
    CEditorCuts cuts;
    std::vector<double> seeks;
    explicit Panel(double ms = 10000) {
        cuts.AddClip(ms);
        cuts.Model().SetVisibleWidth(800);
        // The callback holds this, so a Panel has to stay where it was built; a copy would still
        // write to the first one's seeks.
        cuts.seek = [this](double t) { seeks.push_back(t); };
        cuts.SetFrameRate(25);
    }
    void Select(double s, double e) { cuts.Model().SetSelection(s, e); }
    std::pair<double, double> Sel() const {
        return {cuts.Model().GetSelectionMin(), cuts.Model().GetSelectionMax()};
    }
};

TEST(EditorCuts, TimeTextTruncatesToWholeMillisecondsWithoutRoundingNoise) {
    // Thirteen frame steps of 1/25 s in seconds, as the cursor moves.
    double seconds = 0;
    // 0.04 has no exact binary form, so the sum can fall just short of 0.52 and plain truncation
    // would then show 519.
    for (int i = 0; i < 13; ++i)
        seconds += 1.0 / 25.0;
    EXPECT_EQ(EditorTimeText(seconds * 1000.0), "00:00:00.520");
    // The small allowance must not turn into rounding: 1519.6 stays at 1519.
    EXPECT_EQ(EditorTimeText(1519.6), "00:00:01.519");
    EXPECT_EQ(EditorTimeText(3723004), "01:02:03.004");
    EXPECT_EQ(EditorTimeText(-5), "00:00:00.000");
}

// Load turns the trims into areas 0-2 s and 8-10 s, leaving 6 s of output, and TakeTrims has to
// undo this.
TEST(EditorCuts, TrimsOpenAsCutAreasAndComeBackExactly) {
    Panel p;
    p.cuts.Load({}, {true, 2000}, {true, 8000}, 10000);
    const auto zones = p.cuts.CollapsedZones();
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_DOUBLE_EQ(zones[0].Start, 0);
    EXPECT_DOUBLE_EQ(zones[0].Length, 2000);
    EXPECT_DOUBLE_EQ(zones[1].Start, 8000);
    EXPECT_DOUBLE_EQ(zones[1].Length, 2000);
    // With the 2 s head cut, source second 8 shows at 6, the point where the tail area begins.
    EXPECT_DOUBLE_EQ(p.cuts.Model().SourceToDisplay(8.0), 6.0);
    EXPECT_DOUBLE_EQ(p.cuts.GetOutputDuration(), 6000);

    EditorTrim head, tail;
    p.cuts.TakeTrims(10000, &head, &tail);
    EXPECT_TRUE(head.set);
    EXPECT_TRUE(tail.set);
    // Compared exactly, not nearly: a trim that was not edited returns as its opening value, free
    // of conversion noise.
    EXPECT_EQ(head.ms, 2000);
    EXPECT_EQ(tail.ms, 8000);
    TEditLists stored;
    p.cuts.Store(stored);
    // Both areas left the ruler as trims, so Store must not write them a second time as cuts.
    EXPECT_TRUE(stored.cutAreas.empty());
}

TEST(EditorCuts, RestoredTailLeavesTheTailFlagClear) {
    Panel p;
    p.cuts.Load({}, {true, 2000}, {true, 8000}, 10000);
    // Index 1 is the tail area, since Load adds the head first. Once it is restored no area
    // reaches 10000, so TakeTrims finds no tail.
    p.cuts.Model().SelectDelZone(p.cuts.Model().GetDelZoneId(1));
    ASSERT_TRUE(p.cuts.RestoreSelectedZone());
    EditorTrim head, tail;
    p.cuts.TakeTrims(10000, &head, &tail);
    EXPECT_TRUE(head.set);
    EXPECT_EQ(head.ms, 2000);
    EXPECT_FALSE(tail.set);
}

TEST(EditorCuts, MarkerAfterACutIsStoredAtTheLaterSourceTime) {
    Panel p;
    p.cuts.Load({}, {}, {}, 10000);
    p.Select(1, 3);
    ASSERT_GE(p.cuts.CutSelection(), 0);
    EXPECT_EQ(p.Sel(), std::make_pair(1.0, 1.0));
    // Displayed second 4 lies after the 2 s cut, so it is source second 6: the marker is stored as
    // 6000 in the source and 4000 in the output.
    p.Select(4, 4);
    EXPECT_EQ(p.cuts.AddMarkers(), 1);
    TEditLists lists;
    p.cuts.Store(lists);
    ASSERT_EQ(lists.sourceMarkers.size(), 1u);
    EXPECT_DOUBLE_EQ(lists.sourceMarkers[0], 6000);
    ASSERT_EQ(lists.outputMarkers.size(), 1u);
    EXPECT_DOUBLE_EQ(lists.outputMarkers[0], 4000);
    ASSERT_EQ(lists.appliedZones.size(), 1u);
    EXPECT_DOUBLE_EQ(lists.appliedZones[0].Start, 1000);
    EXPECT_DOUBLE_EQ(lists.appliedZones[0].Length, 2000);
    EXPECT_EQ(lists.cutAreas.size(), 1u);
    EXPECT_DOUBLE_EQ(p.cuts.GetOutputDuration(), 8000);
}

TEST(EditorCuts, ListsFromAFileAreCleanedBeforeTheRulerSeesThem) {
    Panel p;
    TEditLists lists;
    // NaN and -5 are dropped by Load; 20000 passes its check but lies past the 10 s clip and does
    // not reach the stored list.
    lists.sourceMarkers = {kNaN, -5, 500, 20000};
    // The first three areas fail on start or length. 1000-3000 and 2000-4000 overlap, and the last
    // one runs 4 s past the end.
    lists.cutAreas = {{kNaN, 100, 0},  {-10, 100, 0},   {1000, -1, 0},
                      {1000, 2000, 0}, {2000, 2000, 0}, {9000, 5000, 0}};
    p.cuts.Load(lists, {}, {}, 10000);
    TEditLists out;
    p.cuts.Store(out);
    EXPECT_EQ(out.sourceMarkers, std::vector<double>{500});
    // The overlapping pair collapses as one, the area over the end only up to the end.
    ASSERT_EQ(out.appliedZones.size(), 2u);
    EXPECT_DOUBLE_EQ(out.appliedZones[0].Start, 1000);
    EXPECT_DOUBLE_EQ(out.appliedZones[1].Start, 9000);
    // The joined pair takes 1000-4000 and the last area 9000-10000.
    EXPECT_DOUBLE_EQ(p.cuts.GetOutputDuration(), 10000 - 3000 - 1000);
}

// The ruler shows the lead-in before the source; the lists stay in the source's time, so a cut
// loaded from them lies the lead-in later on the ruler and comes back where it was, and an area
// drawn over the lead-in comes back before the source's 0.
TEST(EditorCuts, LeadInMovesTheRulerNotTheLists) {
    // The clip holds the 400 ms lead-in plus 4000 ms of source, so the area at 3600 ends exactly
    // with the ruler.
    Panel p(400 + 4000);
    p.cuts.SetLeadIn(400);
    TEditLists lists;
    lists.cutAreas = {{3600, 400, 0}};
    lists.sourceMarkers = {1000};
    // No trims are set, so the object length of -1 plays no part here.
    p.cuts.Load(lists, {}, {}, -1);
    ASSERT_EQ(p.cuts.Model().GetDelZones().size(), 1u);
    EXPECT_NEAR(p.cuts.Model().GetDelZones()[0].m_dStart, 4.0, 1e-9);
    p.Select(0.1, 0.3);
    ASSERT_GE(p.cuts.CutSelection(), 0);
    TEditLists out;
    p.cuts.Store(out);
    ASSERT_EQ(out.appliedZones.size(), 2u);
    // Sorted by start, so the checks don't depend on the order in which the ruler lists its marks.
    std::sort(out.appliedZones.begin(), out.appliedZones.end(),
              [](const TDeleteZone& a, const TDeleteZone& b) { return a.Start < b.Start; });
    // 0.1 s on the ruler is 100 ms, less the lead-in of 400.
    EXPECT_NEAR(out.appliedZones[0].Start, -300, 1e-6);
    EXPECT_NEAR(out.appliedZones[0].Length, 200, 1e-6);
    EXPECT_NEAR(out.appliedZones[1].Start, 3600, 1e-6);
    EXPECT_NEAR(out.appliedZones[1].Length, 400, 1e-6);
    EXPECT_EQ(out.sourceMarkers, std::vector<double>{1000});
}

TEST(EditorCuts, JoinedClipsLieEndToEnd) {
    CEditorCuts cuts;
    cuts.AddClip(500 + 4000 + 250); // lead-in, stream, lead-out
    cuts.AddClip(500 + 3000 + 250);
    cuts.Load({}, {}, {}, 0);
    // 4750 for the first clip plus 3750 for the second.
    EXPECT_DOUBLE_EQ(cuts.GetOutputDuration(), 8500);
}

// s and e are the selection before the command, s2 and e2 after it, in seconds; seek is the
// expected player position in milliseconds.
struct MoveCase {
    const char* name;
    double s, e;
    unsigned command;
    double s2, e2, seek;
};

TEST(EditorCuts, NavigationTable) {
    const MoveCase cases[] = {
        {"frame forward at the end stays", 10, 10, kEdFrameForward, 10, 10, 10000},
        {"frame forward", 2, 2, kEdFrameForward, 2.04, 2.04, 2040},
        {"second forward moves the selection", 1, 2, kEdSecondForward, 2, 3, 3000},
        {"second forward stops at the end", 8, 9.5, kEdSecondForward, 8.5, 10, 10000},
        {"second back from (0.5, 3.5)", 0.5, 3.5, kEdSecondBack, 0, 3, 0},
        {"frame back at 0 stays", 0, 0, kEdFrameBack, 0, 0, 0},
        {"home keeps the length", 4, 6, kEdToBeginning, 0, 2, 0},
        {"end keeps the length", 4, 6, kEdToEnd, 8, 10, 10000},
        {"shift end", 2, 2, kEdEndToEnd, 2, 10, 2000},
        {"shift home", 3, 5, kEdStartToBeginning, 0, 5, 5000},
        {"ctrl shift right", 1, 1, kEdEndSecondLater, 1, 2, 2000},
        {"ctrl shift left clamps", 0.5, 2, kEdStartSecondEarlier, 0, 2, 0},
        {"shift right frame", 1, 1, kEdEndFrameLater, 1, 1.04, 1040},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Panel p;
        p.cuts.Load({}, {}, {}, 10000);
        p.Select(c.s, c.e);
        // MoveCursor returns false for an edge command without touching anything, so just one of
        // the two acts and a single seek is expected, even where the cursor can't move.
        const bool done = p.cuts.MoveCursor(c.command) || p.cuts.MoveSelectionEdge(c.command);
        EXPECT_TRUE(done);
        EXPECT_NEAR(p.Sel().first, c.s2, 1e-9);
        EXPECT_NEAR(p.Sel().second, c.e2, 1e-9);
        ASSERT_EQ(p.seeks.size(), 1u);
        EXPECT_NEAR(p.seeks[0], c.seek, 1e-6);
    }
}

TEST(EditorCuts, KeysDoNothingWhileTheSliderIsHeldOrPlaying) {
    // Pass 0 sets the playing flag and pass 1 the slider flag, so each is shown to block the moves
    // by itself.
    for (int held = 0; held < 2; ++held) {
        Panel p;
        p.cuts.Load({}, {}, {}, 10000);
        p.Select(2, 2);
        (held ? p.cuts.m_bSliderDragging : p.cuts.m_bPlaying) = true;
        EXPECT_FALSE(p.cuts.MoveCursor(kEdSecondForward));
        EXPECT_FALSE(p.cuts.MoveSelectionEdge(kEdEndToEnd));
        EXPECT_EQ(p.Sel(), std::make_pair(2.0, 2.0));
        EXPECT_TRUE(p.seeks.empty());
    }
}

TEST(EditorCuts, EdgeDragSeeksOnce250msAfterTheLastMove) {
    Panel p;
    p.cuts.Load({}, {}, {}, 10000);
    p.cuts.OnSelectionEdgeChanged(1.0, 0);
    p.cuts.Tick(100);
    // Moves the due time from 250 to 450: the tick at 400 must stay silent, the one at 450 seeks,
    // and the one at 900 finds nothing left.
    p.cuts.OnSelectionEdgeChanged(1.5, 200);
    p.cuts.Tick(400);
    EXPECT_TRUE(p.seeks.empty());
    p.cuts.Tick(450);
    p.cuts.Tick(900);
    EXPECT_EQ(p.seeks, std::vector<double>{1500});
    // A click in between forgets the pending seek.
    p.cuts.OnSelectionEdgeChanged(3.0, 1000);
    // The click seeks to 4000 at once and drops the seek due at 1250, so the tick at 2000 adds
    // nothing.
    p.cuts.OnPositionChanged(4.0);
    p.cuts.Tick(2000);
    EXPECT_EQ(p.seeks, (std::vector<double>{1500, 4000}));
}

TEST(EditorCuts, ZoomLevels) {
    Panel p;
    p.cuts.Load({}, {}, {}, 10000);
    const auto max = p.cuts.MaxZoom();
    ASSERT_GT(max, 200);
    p.cuts.Zoom(kEdZoomOut);
    EXPECT_EQ(p.cuts.GetZoomLevel(), 0);
    // Six presses for four steps, to show that the level stops at 4, where the table's factor of
    // 1.0 gives max itself.
    for (int i = 0; i < 6; ++i)
        p.cuts.Zoom(kEdZoomIn);
    EXPECT_EQ(p.cuts.GetZoomLevel(), 4);
    EXPECT_EQ(p.cuts.Model().GetZoom(), max);
    p.cuts.Zoom(kEdZoomReset);
    EXPECT_EQ(p.cuts.GetZoomLevel(), 0);
    // The table's first entry asks for a zoom of 0, which the ruler reads back as 100, the value
    // Load sets as well.
    EXPECT_EQ(p.cuts.Model().GetZoom(), 100);
    // A selection the ruler fits at some zoom: the level is the first quarter above it.
    p.Select(4, 6);
    p.cuts.Zoom(kEdZoomIn);
    const auto reached = p.cuts.Model().GetZoom();
    int expected = 4;
    // Works the level out anew from the zoom the ruler reached, since that depends on the fit and
    // is not a fixed number.
    for (int k = 0; k <= 4; ++k)
        if (max * k / 4 > reached) {
            expected = k;
            break;
        }
    EXPECT_EQ(p.cuts.GetZoomLevel(), expected);
}

TEST(EditorCuts, StartAndEndSelection) {
    Panel p;
    p.cuts.Load({}, {}, {}, 10000);
    EXPECT_FALSE(p.cuts.EndSelection()); // no pending start: nothing
    EXPECT_EQ(p.Sel(), std::make_pair(0.0, 0.0));
    p.Select(5, 5);
    EXPECT_TRUE(p.cuts.StartSelection());
    // The cursor goes back before the pending start at 5, so the ends have to be put in order:
    // 2-5.
    p.Select(2, 2);
    p.cuts.EndSelection();
    EXPECT_EQ(p.Sel(), std::make_pair(2.0, 5.0));
    EXPECT_FALSE(p.cuts.HasPendingStart());
    // The 2-5 selection made above is still there, so no new start is taken.
    EXPECT_FALSE(p.cuts.StartSelection()); // with a selection: forgets
}

TEST(EditorCuts, PageLines) {
    Panel p(30000);
    p.cuts.Load({}, {}, {}, 30000);
    EXPECT_EQ(p.cuts.CutSelection(), -1); // no selection: nothing
    p.Select(0, 0);
    p.cuts.AddMarkers();
    p.Select(1.5, 3.75);
    p.cuts.CutSelection();
    auto zones = p.cuts.ZoneLines();
    ASSERT_EQ(zones.size(), 1u);
    EXPECT_EQ(zones[0].first, "00:00:01.500 - 00:00:03.750");
    // Picked after the 2.25 s cut, in displayed time. The marker lines show 10 and 20 unchanged,
    // not the source times 12.25 and 22.25.
    p.Select(10, 20);
    EXPECT_EQ(p.cuts.AddMarkers(), 2);
    auto markers = p.cuts.MarkerLines();
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].first, "Marker at - 00:00:00.000");
    EXPECT_EQ(markers[1].first, "Marker at - 00:00:10.000");
    EXPECT_EQ(markers[2].first, "Marker at - 00:00:20.000");
}

} // namespace
} // namespace qc::ui
