#include "platform/window/core/CommandBars.h"

#include <gtest/gtest.h>

namespace wk {
namespace {

TEST(CommandBars, LayoutAndOptionsRoundTripThroughBytes) {
    CommandBars a;
    a.Add(1, "Menu", BarDock::Top, 24);
    a.Add(2, "Tools", BarDock::Left, 30)->SetVisible(false);
    a.GetCommandBarsOptions().largeIcons = true;
    const auto state = a.SaveBarState();
    const auto options = a.SaveOptions();

    CommandBars b;
    b.Add(1, "Menu");
    b.Add(2, "Tools");
    ASSERT_TRUE(b.LoadBarState(state));
    ASSERT_TRUE(b.LoadOptions(options));
    EXPECT_EQ(b.GetAt(0)->GetThickness(), 24);
    EXPECT_FALSE(b.GetAt(1)->IsVisible());
    EXPECT_EQ(b.GetAt(1)->GetDock(), BarDock::Left);
    EXPECT_TRUE(b.GetCommandBarsOptions().largeIcons);

    // Truncated or foreign bytes change nothing.
    CommandBars c;
    c.Add(2, "Tools", BarDock::Bottom, 5);
    for (size_t cut : {size_t(0), size_t(3), state.size() - 1}) {
        EXPECT_FALSE(c.LoadBarState({state.begin(), state.begin() + long(cut)})) << cut;
        EXPECT_TRUE(c.GetAt(0)->IsVisible());
    }
    EXPECT_FALSE(c.LoadOptions(state));
    EXPECT_FALSE(c.LoadBarState(options));

    RECT left = a.RepositionBars(RECT{0, 0, 200, 100});
    EXPECT_EQ(left, (RECT{0, 24, 200, 100})); // the hidden bar takes no room
}

} // namespace
} // namespace wk
