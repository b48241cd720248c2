/*
 * Checks the panel's layout and caption colours in headless windows. The first test compares
 * rectangles with computed positions while a group is collapsed and then reopened by a click; the
 * second reads a rendered pixel under each theme.
 */
#include "platform/window/core/TaskPanel.h"

#include <gtest/gtest.h>

#include "platform/window/core/PaintCanvas.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

TEST(TaskPanel, GroupsStackWithTheirWindows) {
    test::Harness h;
    TaskPanel panel;
    ASSERT_TRUE(panel.Create(WS_POPUP | WS_VISIBLE, RECT{0, 0, 250, 600}, nullptr, 115));
    Wnd transitions, corrections;
    ASSERT_TRUE(
        transitions.Create("Pane", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 120}, &panel, 1));
    ASSERT_TRUE(
        corrections.Create("Pane", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, &panel, 2));
    panel.AddGroup(0, "Transitions properties", &transitions);
    panel.AddGroup(24556, "Basic correction", &corrections);
    // A reference to the panel's own groups, so the later checks see the updated rectangles.
    const auto& g = panel.GetGroups();
    ASSERT_EQ(g.size(), 2u);
    // The width 250 less a gap of 6 on each side gives 6 to 244. The caption spans 6 to 31, its
    // window adds 120 to reach 151, and the next caption starts a gap later at 157.
    EXPECT_EQ(g[0].captionRect, (RECT{6, 6, 244, 31}));
    EXPECT_EQ(g[0].itemRect, (RECT{6, 31, 244, 151}));
    EXPECT_EQ(g[1].captionRect.top, 157);
    EXPECT_EQ(g[1].itemRect.Height(), 200);
    RECT rc;
    corrections.GetWindowRect(&rc);
    EXPECT_EQ(rc.Height(), 200);

    panel.SetExpanded(0, false);
    EXPECT_FALSE(transitions.IsWindowVisible());
    // Without the first window the next caption moves up to 31 + 6 = 37.
    EXPECT_EQ(g[1].captionRect.top, 37);
    panel.RepaintChildren();
    // A click on a caption flips its group.
    h.Click(panel.m_hWnd, POINT{20, 15});
    EXPECT_TRUE(transitions.IsWindowVisible());
    EXPECT_EQ(g[1].captionRect.top, 157);
}

TEST(TaskPanel, TheModernThemeFillsCaptionsWithTheAccent) {
    test::Harness h;
    TaskPanel panel;
    ASSERT_TRUE(panel.Create(WS_POPUP | WS_VISIBLE, RECT{0, 0, 250, 300}, nullptr, 115));
    Wnd item;
    ASSERT_TRUE(item.Create("Pane", "", WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 100}, &panel, 1));
    panel.AddGroup(0, "Transitions properties", &item);
    auto caption = [&] {
        h.Pump();
        const gfx::Image shot = h.Render(panel.m_hWnd);
        // Four bytes per pixel, blue first. Pixel (230, 8) is near the top of the caption, right
        // of the text and above the centred sign, so it shows the fill.
        const std::uint8_t* px = shot.Row(8) + 4 * 230;
        return RGB(px[2], px[1], px[0]);
    };
    EXPECT_EQ(panel.GetTheme(), TaskPanel::kThemeClassic);
    EXPECT_EQ(caption(), GetSysColor(COLOR_3DFACE));
    panel.SetTheme(TaskPanel::kThemeModern);
    EXPECT_EQ(caption(), GetSysColor(COLOR_ACTIVECAPTION));
    panel.SetTheme(99); // an unknown look is the classic one
    EXPECT_EQ(panel.GetTheme(), TaskPanel::kThemeClassic);
}

} // namespace
} // namespace wk
