// The player's events moving the timeline cursor: the position's frame rounded up less the opened
// level's start, the range's end, and the events that change nothing.
#include "ui/timeline/TimelinePlayerEventor.h"

#include <gtest/gtest.h>

namespace {

using namespace qc::timeline;

// Records what the eventor sets and counts the moves, so a test can tell a skipped update from one
// that set the same value. The cursor starts at -1, which no case computes, so a move to frame 0
// still shows.
struct Cursor : ITimelineCursor {
    bool scene = true;
    int start = 0, end = 0, cursor = -1, moves = 0;
    bool HasScene() const override { return scene; }
    int GetLevelStart() const override { return start; }
    int GetLevelEnd() const override { return end; }
    int GetCursor() const override { return cursor; }
    void SetCursor(int c) override {
        cursor = c;
        ++moves;
    }
    std::optional<int> keyOrigin;
    int keyCursor = 0, keyMoves = 0;
    std::optional<int> GetKeyEditorOrigin() const override { return keyOrigin; }
    int GetKeyEditorCursor() const override { return keyCursor; }
    void SetKeyEditorCursor(int c) override {
        keyCursor = c;
        ++keyMoves;
    }
};

TEST(TimelinePlayerEventor, PositionsAndTheRangeEndMoveTheCursor) {
    struct Case {
        int code;
        std::optional<double> ms;
        double fps;
        int levelStart, levelEnd;
        int cursor; // -1: unchanged
    };
    // 1001 ms at 25 fps is 25025 thousandths, rounded up to 26; 1000 ms at 29.97 is 29970, giving
    // 30. The range end ignores the position: 260 less the level start 10 is 250. Codes 3 and 1
    // are ignored even with a valid position.
    const Case cases[] = {
        {0, 1000.0, 25, 0, 0, 25},
        {0, 1000.0, 25, 10, 0, 15},
        {0, 1001.0, 25, 0, 0, 26},
        {0, 0.0, 25, 0, 0, 0},
        {0, 40.0, 25, 0, 0, 1},
        {0, 1000.0, 29.97, 0, 0, 30},
        {5, std::nullopt, 25, 10, 260, 250},
        {0, std::nullopt, 25, 0, 0, -1},
        {3, 1000.0, 25, 0, 0, -1},
        {1, 1000.0, 25, 0, 0, -1},
    };
    for (const Case& k : cases) {
        // A fresh cursor for each case, so -1 means this case moved nothing.
        Cursor c;
        c.start = k.levelStart;
        c.end = k.levelEnd;
        CTimelinePlayerEventor e;
        e.SetCursor(&c);
        e.OnEvent(k.code, k.ms, k.fps);
        EXPECT_EQ(c.cursor, k.cursor) << k.code << " " << k.ms.value_or(-1);
    }
}

TEST(TimelinePlayerEventor, TheShownKeyEditorFollowsFromItsObjectsStart) {
    Cursor c;
    c.start = 10;
    c.keyOrigin = 5;
    CTimelinePlayerEventor e;
    e.SetCursor(&c);
    // Frame 25 is 20 from the object's start at 5 and 15 from the level's start at 10.
    e.OnEvent(0, 1000.0, 25);
    EXPECT_EQ(c.keyCursor, 20);
    EXPECT_EQ(c.cursor, 15);
    e.OnEvent(0, 1000.0, 25); // already there
    EXPECT_EQ(c.keyMoves, 1);
}

TEST(TimelinePlayerEventor, NothingMovesWithoutASceneOrWhenTheCursorIsThere) {
    Cursor c;
    CTimelinePlayerEventor e;
    // Neither a cursor nor a manager is set yet, so this must return without touching anything.
    e.OnEvent(0, 1000.0, 25); // no timeline at all
    e.SetCursor(&c);
    c.scene = false;
    e.OnEvent(0, 1000.0, 25);
    EXPECT_EQ(c.moves, 0);
    c.scene = true;
    // Already at the frame that 1000 ms gives, so the event must not count as a move.
    c.cursor = 25;
    e.OnEvent(0, 1000.0, 25);
    EXPECT_EQ(c.moves, 0);
    // A null window is rejected before its collection is read.
    e.OnPlayerEvent(nullptr, 0, 0);
    EXPECT_EQ(c.moves, 0);
}

} // namespace
