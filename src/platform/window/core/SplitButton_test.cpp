/*
 * Tests a split button in a headless window, with mouse input going through the parent, whose
 * recorder counts the messages the button sends back. The button lies at (10, 10) and is 120 by 24
 * pixels, so its drop-down part at 96 DPI covers button x 106 to 120, or parent x 116 to 130. Each
 * test starts at 96 DPI with a new parent and button.
 */
#include "platform/window/core/SplitButton.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;
using test::Recorder;

class SplitButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200},
                                    nullptr, 0));
        ASSERT_TRUE(button.Create("Selected object", WS_CHILD | WS_VISIBLE, RECT{10, 10, 130, 34},
                                  &parent, 2489));
    }
    // This also runs after a failed assertion, so the 192 DPI of the scaling test does not outlast
    // it.
    void TearDown() override { h.SetDpi(96); }
    // Members are destroyed in reverse order, so the harness outlives both windows.
    Harness h;
    Recorder parent;
    SplitButton button;
};

TEST_F(SplitButtonTest, TheMainPartClicksAndTheDropDownPartNotifiesOnThePress) {
    EXPECT_EQ(button.GetDropDownWidth(), 14);
    EXPECT_EQ(button.GetDropDownRect().left, 120 - 14);
    // Main part: BN_CLICKED on release, no drop-down notification.
    h.Press(parent, POINT{40, 20});
    h.Release(parent, POINT{40, 20});
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
    EXPECT_EQ(parent.Count(WM_NOTIFY, kSplitButtonDropDown), 0);
    // Drop-down part: the notification on the press, no click.
    h.Press(parent, POINT{125, 20});
    EXPECT_EQ(parent.Count(WM_NOTIFY, kSplitButtonDropDown), 1);
    ASSERT_EQ(parent.Of(WM_NOTIFY).size(), 1u);
    EXPECT_EQ(parent.Of(WM_NOTIFY)[0].id, 2489u);
    h.Release(parent, POINT{125, 20});
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
    // Disabled: neither part reports.
    button.EnableWindow(FALSE);
    h.Press(parent, POINT{125, 20});
    h.Release(parent, POINT{125, 20});
    EXPECT_EQ(parent.Count(WM_NOTIFY, kSplitButtonDropDown), 1);
}

TEST_F(SplitButtonTest, TheDropDownPartScalesAndTheTextKeepsOutOfIt) {
    h.SetDpi(192);
    EXPECT_EQ(button.GetDropDownWidth(), 28);
    EXPECT_LE(button.GetContentRect().right, button.GetDropDownRect().left);
    // The arrow is drawn in the drop-down part: its pixels differ from the face.
    h.SetDpi(96);
    const gfx::Image image = h.Render(parent);
    const RECT drop = button.GetDropDownRect();
    // The middle of the part: 10 + (106 + 120) / 2 = 123 across and 22 down, half of the button's
    // 24-pixel height.
    const int cx = 10 + (drop.left + drop.right) / 2, cy = 10 + 12;
    EXPECT_NE(image.GetPixel(cx, cy), image.GetPixel(cx, 10 + 3));
}

} // namespace
} // namespace wk
