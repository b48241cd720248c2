#include "ui/converter/EditorStoryboard.h"

#include <gtest/gtest.h>

namespace qc::ui {
namespace {

// A video object with sound on a 10 s source at 25 fps, 1 s per 100 px, a 100 px row.
ClipDrawInput VideoRow() {
    ClipDrawInput in;
    in.row = RECT{0, 0, 1000, 100};
    in.secondsPerPixel = 0.01;
    in.hasVideoResource = in.hasVideoStream = in.hasWaveform = true;
    in.aspectX = 4;
    in.aspectY = 3;
    in.frameLength = 40;
    in.limit = 10000;
    return in;
}

TEST(EditorStoryboard, TheRowIsSplitByTheWaveformShare) {
    struct Case {
        const char* name;
        int height, share;
        bool audioOnly, hasWaveform;
        bool tooSmall;
        int boardBottom, waveTop; // -1: no such area
    } cases[] = {
        {"lower than 28 px", 20, 500, false, true, true, -1, -1},
        {"share 50: storyboard only", 100, 50, false, true, false, 100, -1},
        {"share 950: waveform only", 100, 950, false, true, false, -1, 0},
        {"share 500: the lower half", 100, 500, false, true, false, 50, 50},
        {"share 200", 100, 200, false, true, false, 80, 80},
        {"no sound: storyboard only", 100, 950, false, false, false, 100, -1},
        {"audio object: all waveform", 100, 50, true, true, false, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClipDrawInput in = VideoRow();
        in.row.bottom = c.height;
        in.waveformShare = c.share;
        in.audioOnly = c.audioOnly;
        in.hasWaveform = c.hasWaveform;
        if (c.audioOnly)
            in.hasVideoResource = in.hasVideoStream = false;
        const ClipDrawPlan plan = PlanClipDrawing(in);
        EXPECT_EQ(plan.tooSmall, c.tooSmall);
        if (c.boardBottom < 0) {
            EXPECT_EQ(plan.storyboard.bottom - plan.storyboard.top, 0);
            EXPECT_TRUE(plan.cells.empty());
        } else {
            EXPECT_EQ(plan.storyboard.bottom, c.boardBottom);
            ASSERT_FALSE(plan.cells.empty());
            EXPECT_EQ(plan.cells.front().cell.bottom, c.boardBottom);
        }
        if (c.waveTop < 0) {
            EXPECT_EQ(plan.wave.bottom - plan.wave.top, 0);
        } else {
            EXPECT_EQ(plan.wave.top, c.waveTop);
            EXPECT_EQ(plan.wave.bottom, c.height);
        }
    }
}

TEST(EditorStoryboard, CellsAskForTheirMiddleFrameAndNeverInsideACut) {
    ClipDrawInput in = VideoRow();
    in.waveformShare = 0;
    // 100 px high, 4:3 → cells 133 px = 1.33 s; the first asks for its middle, 0.665 s.
    ClipDrawPlan plan = PlanClipDrawing(in);
    ASSERT_EQ(plan.thumbWidth, 133);
    ASSERT_EQ(plan.cells.size(), 8u);
    EXPECT_EQ(plan.cells[0].time, 665);
    EXPECT_EQ(plan.cells[0].tolerance, 166);       // a quarter of half a cell
    EXPECT_EQ(plan.cells.back().cell.right, 1000); // cut at the row's edge
    EXPECT_EQ(plan.cells.back().fullWidth, 133);

    // A cut of 1 s at 2 s of source: the output is 9 s. The cell at 0.665 s ends just before
    // the zone's start; it may not accept a frame from inside the cut.
    in.zones = {{700, 1000}};
    in.limit = 9000;
    plan = PlanClipDrawing(in);
    ASSERT_FALSE(plan.cells.empty());
    EXPECT_EQ(plan.cells[0].time, 665);
    EXPECT_LE(plan.cells[0].time + plan.cells[0].tolerance, 700);
    // The second cell (1.995 s of output) lies behind the cut: source 2.995 s, and its
    // tolerance does not reach back into the cut either.
    EXPECT_EQ(plan.cells[1].time, 2995);
    EXPECT_GE(plan.cells[1].time - plan.cells[1].tolerance, 1700);

    // A cell whose middle falls after the last frame shows the last frame exactly.
    in.zones.clear();
    in.limit = 1000;
    plan = PlanClipDrawing(in);
    EXPECT_EQ(plan.cells[1].time, 960);
    EXPECT_EQ(plan.cells[1].tolerance, 0);
}

TEST(EditorStoryboard, StoryboardOffAsksForNoFrames) {
    ClipDrawInput in = VideoRow();
    in.waveformShare = 0;
    in.storyboardOn = false;
    const ClipDrawPlan plan = PlanClipDrawing(in);
    EXPECT_TRUE(plan.cells.empty());
    EXPECT_EQ(plan.storyboard.bottom, 100); // the still picture's area
}

TEST(EditorStoryboard, WaveformColumnsWalkTheInterleavedSamples) {
    // Two channels, 1001 sample frames over 1000 ms: K = 1000 frames a second.
    const auto idx = WaveformColumnIndices(7, 0.5, 0.1, 2002, 1000, 2);
    ASSERT_EQ(idx.size(), 7u);
    EXPECT_EQ(idx[0], 1000); // 0.5 s → frame 500, channel 0
    EXPECT_EQ(idx[1], 1200);
    EXPECT_EQ(idx[4], 1800);
    EXPECT_EQ(idx[6], 2000); // limited to the last complete frame
    EXPECT_TRUE(WaveformColumnIndices(5, 0, 0.1, 1, 1000, 2).empty());
    EXPECT_TRUE(WaveformColumnIndices(5, 0, 0.1, 100, 0, 2).empty());
    // The sample's place in its band: silence in the middle, a full peak at the edge.
    EXPECT_EQ(WaveformSampleY(10, 40, 0, 0, 0), 30);
    EXPECT_EQ(WaveformSampleY(10, 40, 1, 0, 0), 70);
    EXPECT_EQ(WaveformSampleY(10, 40, 0, 16384, 16384), 50);
}

TEST(EditorStoryboard, LuminanceRoundTrips) {
    EXPECT_EQ(LuminanceOf(RGB(0, 0, 0)), 0);
    EXPECT_EQ(LuminanceOf(RGB(255, 255, 255)), 240);
    const COLORREF c = WithLuminance(RGB(40, 80, 160), 150);
    EXPECT_NEAR(LuminanceOf(c), 150, 1);
}

} // namespace
} // namespace qc::ui
