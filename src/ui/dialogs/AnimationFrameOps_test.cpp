// The frames editor's reordering and time arithmetic.

#include <string>

#include <gtest/gtest.h>

#include "ui/dialogs/AnimationFrameOps.h"

namespace qc::ui {
namespace {

std::string Join(const std::vector<char>& v) {
    return std::string(v.begin(), v.end());
}

TEST(AnimationFrameOps, RunsMoveUpDownAndToTheEdges) {
    const std::vector<char> f{'A', 'B', 'C', 'D'};
    struct Case {
        std::set<char> selected;
        const char *up, *down, *top, *bottom;
    };
    // With A and C selected, each letter is a run of its own. Down works from the back: C passes
    // D, giving ABDC, then A passes B, giving BADC. Adjacent B and C form one run and move
    // together.
    for (const Case& c :
         {Case{{'B', 'C'}, "BCAD", "ADBC", "BCAD", "ADBC"},
          Case{{'A'}, "ABCD", "BACD", "ABCD", "BCDA"}, Case{{'D'}, "ABDC", "ABCD", "DABC", "ABCD"},
          Case{{'A', 'C'}, "ACBD", "BADC", "ACBD", "BDAC"},
          Case{{}, "ABCD", "ABCD", "ABCD", "ABCD"},
          Case{{'A', 'B', 'C', 'D'}, "ABCD", "ABCD", "ABCD", "ABCD"}}) {
        EXPECT_EQ(Join(MoveFramesUp(f, c.selected)), c.up);
        EXPECT_EQ(Join(MoveFramesDown(f, c.selected)), c.down);
        EXPECT_EQ(Join(MoveFramesToEdge(f, c.selected, true)), c.top);
        EXPECT_EQ(Join(MoveFramesToEdge(f, c.selected, false)), c.bottom);
    }
    EXPECT_TRUE(MoveFramesUp(std::vector<char>{}, {}).empty());
}

TEST(AnimationFrameOps, DropsBeforeARow) {
    const std::vector<char> f{'A', 'B', 'C', 'D'};
    EXPECT_EQ(Join(DropFrames(f, {'C', 'D'}, 0)), "CDAB"); // row 0: the front
    EXPECT_EQ(Join(DropFrames(f, {'A'}, 4)), "BCDA");      // the last row: the end
    // Row 2 splits the list into A, B and C, D. Both dragged items leave their halves, so B stays
    // in front and C behind.
    EXPECT_EQ(Join(DropFrames(f, {'D', 'A'}, 2)), "BDAC"); // drag order kept
    // Row 99 is clamped to 4, the number of items.
    EXPECT_EQ(Join(DropFrames(f, {'B'}, 99)), "ACDB");     // past the end
    EXPECT_EQ(Join(DropFrames(f, {}, 2)), "ABCD");
}

TEST(AnimationFrameOps, FrameTimes) {
    const std::vector<int> d{3, 5, 2};
    EXPECT_EQ(FrameStart(d, 1), 3); // a 5-frame frame after a 3-frame one starts at 3
    EXPECT_EQ(FrameStart(d, 2), 8);
    EXPECT_EQ(FrameStart(d, 0), 0);
    EXPECT_EQ(FrameAtTime(d, 0), 0);
    EXPECT_EQ(FrameAtTime(d, 2), 0);
    // A time on a boundary belongs to the later frame: 3 - 3 leaves 0, which is below 5.
    EXPECT_EQ(FrameAtTime(d, 3), 1);
    // 9 - 3 - 5 leaves 1, inside the last frame's 2.
    EXPECT_EQ(FrameAtTime(d, 9), 2);
    EXPECT_EQ(FrameAtTime(d, 50), 2);
    EXPECT_EQ(FrameAtTime({}, 4), -1); // an animation with no frames
}

} // namespace
} // namespace qc::ui
