// The key editor page's window-free rules: mode cycles, zoom, the ruler's ranges, the work area,
// key targets and the object's moves.
#include "ui/timelinecore/KeyEditorRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qc::ui {
namespace {

TEST(KeyEditorRules, ChangingModeCyclesByKind) {
    struct Case {
        int kind;
        std::vector<int> cycle;
    };
    for (const Case& c : {Case{7, {0, 1, 2, 3, 4, 0}}, Case{6, {0, 1, 2, 3, 4, 0}},
                          Case{15, {0, 1, 2, 4, 0}}, Case{16, {0, 1, 2, 0}}}) {
        for (size_t i = 0; i + 1 < c.cycle.size(); ++i) {
            EXPECT_EQ(NextChangingMode(c.kind, c.cycle[i]), c.cycle[i + 1]) << c.kind;
            EXPECT_TRUE(KindAllowsMode(c.kind, c.cycle[i]));
        }
    }
    EXPECT_FALSE(KindAllowsMode(15, 3));
    EXPECT_FALSE(KindAllowsMode(16, 4));
    EXPECT_EQ(ChangingModeOfCommand(7247), 4);
    EXPECT_EQ(ChangingModeCommand(ChangingModeOfCommand(7225)), 7225);
    EXPECT_EQ(ChangingModeOfCommand(7227), -1);
    EXPECT_EQ(NextAlignment(2), 0);
    EXPECT_EQ(AlignmentOfCommand(7228), 1);
}

TEST(KeyEditorRules, VerticalZoom) {
    EXPECT_DOUBLE_EQ(ZoomInSlider(ZoomFromSlider(90)), 100);
    EXPECT_DOUBLE_EQ(ZoomOutSlider(ZoomFromSlider(10)), 0);
    EXPECT_DOUBLE_EQ(ZoomInSlider(ZoomFromSlider(40)), 60);
    EXPECT_DOUBLE_EQ(ZoomFromSlider(SliderFromZoom(12.5)), 12.5);
    // Spans up to 360 open unzoomed.
    const TInitialZoom small = InitialVerticalZoom(0, 360, 200, 100);
    EXPECT_EQ(small.zoom, 0);
    EXPECT_TRUE(small.keepRatio);
    // A span of 1000 on a 200-pixel curve: about 400 units a curve height, centred on 700.
    const int h = 200;
    const TInitialZoom z = InitialVerticalZoom(-500, 500, h, 200);
    EXPECT_FALSE(z.keepRatio);
    const int x = int(1000 * 10 * z.zoom / 100 + h);
    EXPECT_NEAR(1000.0 * h / x, 400, 1);
    EXPECT_NEAR((500 - 200) * double(x) / 1000 - z.offset, h / 2.0, 1e-9);
    EXPECT_NEAR(z.slider * z.slider * z.slider / 10000, z.zoom, 1e-9);
    // Near the top the offset stops at 0.
    EXPECT_EQ(InitialVerticalZoom(-500, 500, h, 500).offset, 0);
    EXPECT_EQ(InitialVerticalZoom(-500, 500, 0, 0).zoom, 0);
    // Scroll bar codes within 0..50.
    for (auto [code, expected] : std::vector<std::pair<int, int>>{
             {0, 19}, {1, 21}, {2, 15}, {3, 25}, {5, 33}, {6, 0}, {7, 50}, {100, 19}, {101, 21}})
        EXPECT_EQ(VerticalScrollPosition(code, 20, 33, 0, 50), expected) << code;
    EXPECT_EQ(VerticalScrollPosition(3, 48, 0, 0, 50), 50);
}

TEST(KeyEditorRules, RulerRanges) {
    // One notch moves a tenth of the width; at the end the range stops without shrinking.
    EXPECT_EQ(WheelScrollRange({100, 700}, 0, 1000, -120), (TViewRange{160, 760}));
    EXPECT_EQ(WheelScrollRange({100, 700}, 0, 1000, 120), (TViewRange{40, 640}));
    EXPECT_EQ(WheelScrollRange({380, 980}, 0, 1000, -120), (TViewRange{400, 1000}));
    EXPECT_EQ(WheelScrollRange({400, 1000}, 0, 1000, -120), (TViewRange{400, 1000}));
    EXPECT_EQ(WheelScrollRange({20, 620}, 0, 1000, 240), (TViewRange{0, 600}));
    EXPECT_EQ(WheelScrollRange({0, 5}, 0, 1000, -120), (TViewRange{0, 5})); // 0.5 frame: none
    // The host scroll bar keeps the width.
    EXPECT_EQ(HorizontalScrollRange(2, {300, 500}, 0, 800), (TViewRange{100, 300}));
    EXPECT_EQ(HorizontalScrollRange(3, {700, 900}, 0, 800), (TViewRange{800, 1000}));
    EXPECT_EQ(HorizontalScrollRange(5, {0, 200}, 444, 800), (TViewRange{444, 644}));
    EXPECT_EQ(HorizontalScrollRange(0, {0, 200}, 0, 800), (TViewRange{0, 200}));
    // Zoom steps about the cursor, clamped to the time line.
    EXPECT_EQ(ComputeZoomRange(0, 1000, 0, 300, 150, true, true), (TViewRange{50, 250}));
    EXPECT_EQ(ComputeZoomRange(0, 1000, 0, 300, 150, false, false), (TViewRange{0, 450}));
    EXPECT_EQ(ComputeZoomRange(0, 1000, 600, 1000, 900, false, true), (TViewRange{400, 1000}));
    // Stored ranges: an object shortened below the stored range shows its last frames.
    EXPECT_EQ(StoredViewRange(100, 200, 300), (TViewRange{0, 100}));
    EXPECT_EQ(StoredViewRange(250, 260, 300), (TViewRange{210, 250}));
    EXPECT_EQ(StoredViewRange(500, 100, 300), (TViewRange{100, 300}));
    EXPECT_EQ(StoredViewRange(250, 100, 300), (TViewRange{100, 250}));
    // Duration changes: a whole view stays whole, others are clamped.
    EXPECT_EQ(RangeAfterDurationChange({0, 99}, 99, 59), (TViewRange{0, 59}));
    EXPECT_EQ(RangeAfterDurationChange({10, 80}, 99, 59), (TViewRange{10, 59}));
    EXPECT_EQ(RangeAfterDurationChange({10, 80}, 99, 149), (TViewRange{10, 80}));
    EXPECT_EQ(ScaleControlValue({0, 250}, 0, 1000, 1000), 750);
    EXPECT_EQ(ScaleControlValue({0, 250}, 0, 0, 1000), 0);
}

TEST(KeyEditorRules, WorkArea) {
    EXPECT_EQ(WorkAreaCommand(kCmdMoveWorkArea, {100, 200}, 950, 1000), (TViewRange{950, 1000}));
    EXPECT_EQ(WorkAreaCommand(kCmdAlignWorkArea, {200, 300}, 60, 1000), (TViewRange{0, 60}));
    EXPECT_EQ(WorkAreaCommand(kCmdStartWorkArea, {200, 300}, 400, 1000), (TViewRange{400, 400}));
    EXPECT_EQ(WorkAreaCommand(kCmdEndWorkArea, {200, 300}, 100, 1000), (TViewRange{100, 100}));
    EXPECT_EQ(WorkAreaCommand(kCmdScaleByWorkArea, {200, 300}, 100, 1000), (TViewRange{200, 300}));
    EXPECT_EQ(WorkAreaReactionCursor({10, 50}, {10, 70}), 70);
    EXPECT_EQ(WorkAreaReactionCursor({10, 50}, {5, 50}), 5);
    EXPECT_EQ(WorkAreaReactionCursor({10, 50}, {20, 60}), std::nullopt);
    EXPECT_EQ(WorkAreaReactionCursor({10, 50}, {10, 50}), std::nullopt);
    std::optional<int> anchor;
    EXPECT_EQ(ShiftClickRange(anchor, 10, 40), (TViewRange{10, 40}));
    EXPECT_EQ(ShiftClickRange(anchor, 33, 5), (TViewRange{5, 10}));
}

TEST(KeyEditorRules, KeyTargetsAndSelection) {
    EXPECT_EQ(SelectionAfterRemoveAll(4, 5), 1);
    EXPECT_EQ(SelectionAfterRemoveAll(0, 5), 0);
    EXPECT_EQ(SelectionAfterRemoveAll(2, 5), -1);
    EXPECT_EQ(SelectionAfterRemoveAll(-1, 5), -1);
    EXPECT_EQ(SelectionAfterRemoveAll(1, 2), 1);
    EXPECT_EQ(SelectionAfterRemoveAll(7, 2), -1);
    const std::vector<double> keys = {0, 0.25, 0.5, 1}; // frames 0, 25, 50, 100
    struct Case {
        int mode, cursor, next, previous;
    };
    for (Case c : {Case{2, 0, 1, 0}, Case{2, 25, 2, 0}, Case{3, 30, 2, 1}, Case{4, 100, 3, 2},
                   Case{2, 120, 3, 3}, Case{1, 30, 3, 0}, Case{0, 0, 3, 0}}) {
        EXPECT_EQ(NextKeyTarget(keys, c.mode, c.cursor, 100).index, c.next) << c.cursor;
        EXPECT_EQ(PreviousKeyTarget(keys, c.mode, c.cursor, 100).index, c.previous) << c.cursor;
    }
    EXPECT_EQ(NextKeyTarget(keys, 2, 30, 100).frame, 50);
    EXPECT_EQ(NextKeyTarget({}, 2, 30, 100).index, -1);
    // Stops strictly nearer than the key win; stops behind the cursor do not count.
    EXPECT_EQ(CursorTargetWithStops(30, 50, {10, 40, 45}, true), 40);
    EXPECT_EQ(CursorTargetWithStops(30, 50, {10, 70}, true), 50);
    EXPECT_EQ(CursorTargetWithStops(30, 25, {27, 40}, false), 27);
    EXPECT_EQ(CursorTargetWithStops(30, 25, {25}, false), 25);
    // The object moved 25 frames later: the cursor keeps its scene time.
    EXPECT_EQ(CursorAfterStartChange(60, 100, 125), 35);
}

} // namespace
} // namespace qc::ui
