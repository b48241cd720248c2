#include "ui/timelinecore/BlockDrawRules.h"

#include <gtest/gtest.h>

#include <random>

using namespace timeline;

namespace {
// One pixel per frame from x = 0.
int X(long long frame) {
    return int(frame);
}
} // namespace

TEST(BlockDrawRules, WaveformSizesAndRowExtra) {
    const int expected[] = {0, 16, 32, 48, 64, 128};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(WaveformSizeHeight(i), expected[i]);
    // A size read from a project outside the table draws no strip.
    for (int bad : {-1, 6, 1000, -2147483647 - 1})
        EXPECT_EQ(WaveformSizeHeight(bad), 0) << bad;
    EXPECT_EQ(RowExtraHeight(true, true, true, 5), 144);
    EXPECT_EQ(RowExtraHeight(true, true, false, 5), 16);
    EXPECT_EQ(RowExtraHeight(false, true, true, 2), 32);
    EXPECT_EQ(RowExtraHeight(false, false, true, 2), 0);
    EXPECT_EQ(RowExtraHeight(true, true, true, 9), 16);
}

TEST(BlockDrawRules, KeyVisibilityTable) {
    struct Case {
        const char* name;
        int kind;
        bool onRow;
        int keyPos;
        bool hide;
        std::optional<int> width;
        int expected;
    };
    // The owner's block covers frames 100..150.
    const Case cases[] = {
        {"key inside", 0, true, 120, true, std::nullopt, 1},
        {"key outside", 0, true, 200, true, std::nullopt, 0},
        {"key outside, setting off", 0, true, 200, false, std::nullopt, 0},
        {"cut mark outside, setting off", 1, true, 90, false, std::nullopt, 0},
        {"marker outside", 2, true, 200, true, 50, 0},
        {"marker outside, setting off", 2, true, 200, false, 50, 1},
        {"marker, owner 7 px", 2, true, 120, true, 7, 2},
        {"marker, owner 8 px", 2, true, 120, true, 8, 1},
        {"marker outside, setting off, owner narrow", 2, true, 200, false, 3, 2},
        {"owner not on row", 0, false, 200, true, std::nullopt, 1},
        {"at the owner's end", 2, true, 150, true, 50, 1},
    };
    for (const Case& c : cases) {
        KeyVisibilityInput in;
        in.Kind = c.kind;
        in.HasOwner = true;
        in.OwnerBlockOnRow = c.onRow;
        in.OwnerPosition = 100;
        in.OwnerLength = 50;
        in.KeyPosition = c.keyPos;
        in.HideMarkersOutOfDuration = c.hide;
        in.OwnerDrawnWidth = c.width;
        EXPECT_EQ(DecideKeyVisibility(in), c.expected) << c.name;
    }
}

TEST(BlockDrawRules, KeyGeometry) {
    const RECT lane{0, 10, 100, 40};
    EXPECT_EQ(KeyCentreY(lane, 0, 4), 25);
    EXPECT_EQ(KeyCentreY(lane, 20, 4), 20);
    EXPECT_EQ(KeyCentreY(lane, 0, 0), 14);
    EXPECT_EQ(KeyCentreY(lane, 0, 8), 34);
    EXPECT_EQ(KeyCentreY(lane, 20, 8), 24);
    const auto p = KeyPentagon(50, 20);
    const std::vector<POINT> expected{{46, 20}, {50, 16}, {54, 20}, {54, 24}, {46, 24}};
    ASSERT_EQ(p.size(), expected.size());
    for (size_t i = 0; i < p.size(); ++i) {
        EXPECT_EQ(p[i].x, expected[i].x);
        EXPECT_EQ(p[i].y, expected[i].y);
    }
}

TEST(BlockDrawRules, MixInCutsAlongTheDiagonal) {
    // A 40-frame clip at 100 with a 10-frame mix-in, 30 px high.
    MixClipInput in;
    in.Rect = {100, 0, 140, 30};
    in.Position = 100;
    in.Length = 40;
    in.MixIn = 10;
    const ClipRegion region = BuildMixClipRegion(in, X);
    // The diagonal runs from (100, 30) to (110, 0): below it belongs to the clip.
    EXPECT_TRUE(region.Contains(108, 25));
    EXPECT_FALSE(region.Contains(102, 5));
    EXPECT_TRUE(region.Contains(105, 28));
    EXPECT_FALSE(region.Contains(105, 2));
    // The core is whole.
    EXPECT_TRUE(region.Contains(111, 0));
    EXPECT_TRUE(region.Contains(139, 29));
    EXPECT_FALSE(region.Contains(140, 10));
}

TEST(BlockDrawRules, MixOutSharedAndWaveformStrips) {
    MixClipInput in;
    in.Rect = {0, 0, 40, 40};
    in.Length = 40;
    in.MixOut = 10;
    // Not shared: the whole zone.
    EXPECT_TRUE(BuildMixClipRegion(in, X).Contains(38, 38));
    in.RightZoneShared = true;
    // Shared: the triangle (30, 0), (40, 0), (30, 40).
    auto r = BuildMixClipRegion(in, X);
    EXPECT_TRUE(r.Contains(32, 2));
    EXPECT_FALSE(r.Contains(38, 38));
    // The joint ends 10 px above the bottom and the strip below stays the clip's.
    in.WaveformDepth = 10;
    in.RightJointAboveWaveform = true;
    r = BuildMixClipRegion(in, X);
    EXPECT_TRUE(r.Contains(38, 35));
    EXPECT_FALSE(r.Contains(38, 25));
    // A neighbour's strip (negative depth): the strip is not the clip's.
    in.WaveformDepth = -10;
    r = BuildMixClipRegion(in, X);
    EXPECT_FALSE(r.Contains(38, 35));
    // Mix-in with the strip covered by the previous clip.
    MixClipInput m;
    m.Rect = {0, 0, 40, 40};
    m.Length = 40;
    m.MixIn = 10;
    m.WaveformDepth = 10;
    m.LeftJointAboveWaveform = true;
    EXPECT_TRUE(BuildMixClipRegion(m, X).Contains(2, 35));
    m.LeftStripCovered = true;
    EXPECT_FALSE(BuildMixClipRegion(m, X).Contains(2, 35));
}

TEST(BlockDrawRules, MediaLimits) {
    MediaLimitInput in;
    in.Block = {0, 0, 100, 30};
    in.Position = 0;
    in.Duration = 100;
    in.SourceDuration = 4000; // 120 frames at 30 fps
    in.EndOffset = 4000;
    in.RowHeight = 30;
    // Untrimmed and fully covered: nothing.
    EXPECT_TRUE(PlanMediaLimits(in, X).Triangles.empty());
    // Media shorter than the clip: a right triangle where it ends.
    in.SourceDuration = in.EndOffset = 2000; // 60 frames
    auto m = PlanMediaLimits(in, X);
    EXPECT_EQ(m.MediaFrames, 60);
    ASSERT_EQ(m.Triangles.size(), 1u);
    EXPECT_EQ(m.Triangles[0][0].x, 60);
    EXPECT_EQ(m.Triangles[0][1].x, 54);
    EXPECT_EQ(m.Triangles[0][2].y, 24);
    // Start trim: a left triangle at the block's left as well.
    in.StartTrim = 500;
    m = PlanMediaLimits(in, X);
    ASSERT_EQ(m.Triangles.size(), 2u);
    EXPECT_EQ(m.Triangles[0][0].x, 0);
    EXPECT_EQ(m.Triangles[1][0].x, 45);
    // Reversed: the end mark on the left, the trim on the right.
    in.Direction = -1;
    m = PlanMediaLimits(in, X);
    ASSERT_EQ(m.Triangles.size(), 2u);
    EXPECT_EQ(m.Triangles[0][0].x, 55);
    EXPECT_EQ(m.Triangles[1][0].x, 100);
    // A block too small, zero speed, no direction.
    in.Block = {0, 0, 1, 30};
    EXPECT_TRUE(PlanMediaLimits(in, X).Triangles.empty());
    in.Block = {0, 0, 100, 30};
    in.Speed = 0;
    EXPECT_EQ(PlanMediaLimits(in, X).MediaFrames, 45);
    in.Direction = 0;
    EXPECT_TRUE(PlanMediaLimits(in, X).Triangles.empty());
    // Row height grows the triangles up to 10 px.
    in.Direction = 1;
    in.Block = {0, 0, 100, 200};
    in.RowHeight = 200;
    EXPECT_EQ(PlanMediaLimits(in, X).Size, 10);
}

TEST(BlockDrawRules, WaveformPlanGuardsAndDecimation) {
    // 1 s of stereo at 100 sample frames per second over a 30-frame clip, 300 px wide.
    auto plan = PlanWaveform(2, 200, 1000.0, 30, 30.0, 300, 40);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->Needed, 200);
    EXPECT_DOUBLE_EQ(plan->PixelsPerFrame, 3.0);
    EXPECT_EQ(plan->Step, 2);
    EXPECT_EQ(plan->BandHeight, 20);
    // Narrow strip: every k-th frame.
    plan = PlanWaveform(2, 200, 1000.0, 30, 30.0, 10, 40);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->Step, 5 * 2); // p = 0.1: every fifth frame
    // Nothing to divide by.
    EXPECT_FALSE(PlanWaveform(0, 200, 1000.0, 30, 30.0, 300, 40));
    EXPECT_FALSE(PlanWaveform(-1, 200, 1000.0, 30, 30.0, 300, 40));
    EXPECT_FALSE(PlanWaveform(2, 0, 1000.0, 30, 30.0, 300, 40));
    EXPECT_FALSE(PlanWaveform(2, 200, 0.0, 30, 30.0, 300, 40));
    EXPECT_FALSE(PlanWaveform(2, 200, 1000.0, 0, 30.0, 300, 40));
    EXPECT_FALSE(PlanWaveform(2, 200, 1000.0, 30, 30.0, 300, 0));
    EXPECT_FALSE(PlanWaveform(2, 1, 1000.0, 30, 30.0, 300, 40));
}

TEST(BlockDrawRules, FadeFactorGrowsAcrossTheMixIn) {
    EXPECT_DOUBLE_EQ(FadeFactor(0, 0, 100, 10, std::nullopt), 0.0);
    EXPECT_DOUBLE_EQ(FadeFactor(5, 0, 100, 10, std::nullopt), 0.5);
    EXPECT_DOUBLE_EQ(FadeFactor(10, 0, 100, 10, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(FadeFactor(95, 0, 100, std::nullopt, 90), 0.5);
    EXPECT_DOUBLE_EQ(FadeFactor(50, 0, 100, 10, 90), 1.0);
    EXPECT_DOUBLE_EQ(FadeFactor(0, 0, 100, 0, std::nullopt), 1.0);
}

// Thumbnail cells of a 100-frame clip at 1 px per frame and 25 fps, 40-px cells (30-px row, 4:3).
TEST(BlockDrawRules, ThumbnailCellsFollowTrimZonesAndTheMediaEnd) {
    auto plan = [](auto change) {
        ThumbnailStripInput in;
        in.RowHeight = 30;
        in.SourceWidth = 320;
        in.SourceHeight = 240;
        in.Length = 100;
        in.FrameRate = 25;
        in.SourceFrameRate = 25;
        in.SourceDuration = 10000;
        in.VisibleRight = 1000;
        change(in);
        return PlanThumbnailStrip(
            in, [](long long f) { return int(f); }, [](int x) { return double(x); },
            [](double a, double, double) { return a; });
    };
    struct Cell {
        int left, right;
        double time, tolerance;
    };
    auto cells = [](const ThumbnailStripPlan& p) {
        std::vector<Cell> out;
        for (const auto& c : p.Cells)
            out.push_back({int(c.Rect.left), int(c.Rect.right), c.SourceTime, c.Tolerance});
        return out;
    };
    // Cell times are the middle of each cell; the last, past the object's 4000 ms, halves the
    // way to the end with a quarter of that as tolerance.
    auto basic = cells(plan([](ThumbnailStripInput&) {}));
    ASSERT_EQ(basic.size(), 3u);
    EXPECT_EQ(basic[0].right, 40);
    EXPECT_EQ(basic[2].right, 100); // cut at the strip's end
    EXPECT_DOUBLE_EQ(basic[0].time, 800);
    EXPECT_DOUBLE_EQ(basic[0].tolerance, 800);
    EXPECT_DOUBLE_EQ(basic[1].time, 2400);
    EXPECT_DOUBLE_EQ(basic[2].time, 3600);
    EXPECT_DOUBLE_EQ(basic[2].tolerance, 100);
    // The start trim shifts every time; a delete zone at or before a time pushes it past the
    // zone, and the tolerance shrinks to the nearest zone edge.
    auto trimmed = cells(plan([](ThumbnailStripInput& in) {
        in.StartTrim = 500;
        in.DeleteZones = {{1200, 500}};
    }));
    ASSERT_EQ(trimmed.size(), 3u);
    EXPECT_DOUBLE_EQ(trimmed[0].time, 1800); // 800 + 500 lies past the zone's start
    EXPECT_DOUBLE_EQ(trimmed[0].tolerance, 100);
    EXPECT_DOUBLE_EQ(trimmed[1].time, 3400);
    // Loop mode 1 with 2000 ms of media: the strip ends at frame 50.
    auto once = plan([](ThumbnailStripInput& in) {
        in.LoopMode = 1;
        in.SourceDuration = 2000;
    });
    EXPECT_EQ(once.StripRight, 50);
    ASSERT_EQ(once.Cells.size(), 2u);
    EXPECT_EQ(once.Cells[1].Rect.right, 50);
    // Cells left of the visible track area are skipped; a low row is hidden; bad sizes give
    // square cells; no frame rate or no length, no cells.
    EXPECT_EQ(cells(plan([](ThumbnailStripInput& in) { in.VisibleLeft = 50; })).front().left, 40);
    EXPECT_TRUE(plan([](ThumbnailStripInput& in) { in.RowHeight = 27; }).Hidden);
    EXPECT_EQ(plan([](ThumbnailStripInput& in) { in.SourceHeight = 0; }).CellWidth, 30);
    EXPECT_TRUE(plan([](ThumbnailStripInput& in) { in.FrameRate = 0; }).Cells.empty());
    EXPECT_TRUE(plan([](ThumbnailStripInput& in) { in.Length = 0; }).Cells.empty());
}

TEST(BlockDrawRules, PlaceholderNumbersStayWithinTwelve) {
    int phase = 10;
    EXPECT_EQ(NextPlaceholderPhase(phase), 10);
    EXPECT_EQ(NextPlaceholderPhase(phase), 11);
    EXPECT_EQ(NextPlaceholderPhase(phase), 0);
    phase = -5;
    EXPECT_EQ(NextPlaceholderPhase(phase), 7);
    std::minstd_rand random(3);
    for (int i = 0; i < 1000; ++i) {
        const int n = RandomPlaceholder(random);
        ASSERT_GE(n, 0);
        ASSERT_LE(n, 11);
    }
}

TEST(BlockDrawRules, MoveMapMissesCoverLostPointsAndTheFramesPastTheMap) {
    using Runs = std::vector<std::pair<int, int>>;
    const std::vector<bool> found{true, true, false, false, true};
    // A point per frame: points 2 and 3 lost, frames 5 to 10 past the map.
    EXPECT_EQ(PlanMoveMapMisses(10, 25, 25, found), (Runs{{2, 4}, {5, 10}}));
    // A point every second frame covers the ten frames with five points.
    EXPECT_EQ(PlanMoveMapMisses(10, 25, 12.5, found), (Runs{{4, 8}}));
    EXPECT_TRUE(PlanMoveMapMisses(10, 25, 0, found).empty());
    EXPECT_TRUE(PlanMoveMapMisses(0, 25, 25, found).empty());
    EXPECT_EQ(PlanMoveMapMisses(4, 25, 25, {}), (Runs{{0, 4}}));
}

TEST(BlockDrawRules, TrackingMissesCoverLostRecordsAndTheFramesPastThem) {
    using Runs = std::vector<std::pair<int, int>>;
    // clang-format off
    struct Case { int duration; std::vector<std::uint8_t> states; Runs runs; };
    const Case cases[] = {
        {6, {1, 0, 0, 1, 2, 1},    {{1, 3}, {4, 5}}},
        {8, {1, 1, 0},             {{2, 8}}},          // the lost run joins the frames past the records
        {3, {1, 1, 1, 0, 0},       {}},                // records past the end do not count
        {4, {},                    {{0, 4}}},
        {0, {0},                   {}},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(PlanTrackingMisses(c.duration, c.states), c.runs) << c.duration;
}
