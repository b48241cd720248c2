/*
 * Checks the zoom and scrolling arithmetic of the scene view with fixed inputs: slider codes, menu
 * ids and fit-to-view on one side, moving a time range on the other. The functions work on plain
 * values, so tables of cases are enough and no window is built.
 */
#include "ui/scene/SceneZoom.h"

#include <gtest/gtest.h>

namespace qc::ui {
namespace {

// Codes 0 and 1 go to the neighbouring multiple of 20, so 55 gives 40 or 60, and codes 2 and 3
// move by 10. Results stay within 10 to 500, which is why 15 with code 0 ends at 10. Code 5 takes
// the position: 250 gives 55 and 750 gives 300.
TEST(SceneZoom, SliderScrollCodes) {
    // clang-format off
    struct { int code, z, position, expected; } cases[] = {
        {0, 55, 0, 40}, {1, 55, 0, 60}, {0, 10, 0, 10}, {1, 500, 0, 500}, {0, 15, 0, 10},
        {2, 55, 0, 45}, {3, 55, 0, 65}, {2, 12, 0, 10}, {3, 495, 0, 500},
        {5, 100, 250, 55}, {5, 100, 750, 300}, {5, 100, 0, 10}, {5, 100, 1000, 500},
        {6, 200, 0, 10}, {7, 200, 0, 500}, {4, 77, 0, 77}, {8, 77, 0, 77}, {-1, 77, 0, 77},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(ZoomAfterSliderScroll(c.code, c.z, c.position), c.expected)
            << "code " << c.code << " from " << c.z;
}

TEST(SceneZoom, MenuItemsAndFit) {
    int zoom = 0;
    ASSERT_TRUE(ZoomOfMenuItem(34858, zoom));
    EXPECT_EQ(zoom, 100);
    ASSERT_TRUE(ZoomOfMenuItem(34852, zoom));
    EXPECT_EQ(zoom, 25);
    ASSERT_TRUE(ZoomOfMenuItem(34864, zoom));
    EXPECT_EQ(zoom, 200);
    ASSERT_TRUE(ZoomOfMenuItem(34865, zoom));
    EXPECT_EQ(zoom, 0);
    ASSERT_TRUE(ZoomOfMenuItem(34866, zoom));
    EXPECT_EQ(zoom, -1);
    EXPECT_FALSE(ZoomOfMenuItem(34867, zoom));
    EXPECT_FALSE(ZoomOfMenuItem(34851, zoom));
    // The result stays below the tighter ratio, 1000 / 1920 or about 52%. An empty size gives 0.
    EXPECT_EQ(FitZoomPercent(1000, 600, 1920, 1080), 49);
    EXPECT_EQ(FitZoomPercent(1000, 600, 0, 0), 0);
}

// A time outside the range centres it: 250 moves 100..200 to 200..300. The start is held at first,
// so 20 gives 0 and not -30, while the offset stays -50. An odd length halves downwards: 101 gives
// 300 - 50 = 250.
TEST(SceneZoom, EnsureTimeInRange) {
    // clang-format off
    struct { std::int64_t time, start, end, first, offset; bool scrolled; std::int64_t newStart; } cases[] = {
        {150, 100, 200, 0, -50, false, 100},
        {100, 100, 200, 0, 0, false, 100},
        {250, 100, 200, 0, -50, true, 200},
        {20, 100, 200, 0, -50, true, 0},
        {20, 100, 200, 10, -50, true, 10},
        {300, 100, 201, 0, -50, true, 250},
    };
    // clang-format on
    for (const auto& c : cases) {
        const EnsureVisibleResult r = EnsureTimeInRange(c.time, c.start, c.end, c.first);
        EXPECT_EQ(r.offset, c.offset) << c.time;
        EXPECT_EQ(r.scrolled, c.scrolled) << c.time;
        EXPECT_EQ(r.start, c.newStart) << c.time;
        EXPECT_EQ(r.end - r.start, c.end - c.start) << c.time;
    }
}

} // namespace
} // namespace qc::ui
