/*
 * Checks that a bar layout and the shared options survive a trip through bytes, and that bytes
 * which cannot be read leave the target as it was. Each test fills one CommandBars, saves it,
 * loads the bytes into a second one holding bars with the same ids, and compares. The bars, and
 * the gallery in the second test, are added before loading, because the saved values are applied
 * to objects that already exist.
 */
#include "platform/window/core/CommandBars.h"

#include <gtest/gtest.h>

#include "platform/window/core/Gallery.h"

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
    // Bar b was added without thickness or dock, so these values can only have come from the
    // loaded bytes.
    EXPECT_EQ(b.GetAt(0)->GetThickness(), 24);
    EXPECT_FALSE(b.GetAt(1)->IsVisible());
    EXPECT_EQ(b.GetAt(1)->GetDock(), BarDock::Left);
    EXPECT_TRUE(b.GetCommandBarsOptions().largeIcons);

    // Truncated or foreign bytes change nothing.
    CommandBars c;
    c.Add(2, "Tools", BarDock::Bottom, 5);
    // The cuts are an empty input, a few bytes, and everything but the last byte.
    for (size_t cut : {size_t(0), size_t(3), state.size() - 1}) {
        EXPECT_FALSE(c.LoadBarState({state.begin(), state.begin() + long(cut)})) << cut;
        EXPECT_TRUE(c.GetAt(0)->IsVisible());
    }
    EXPECT_FALSE(c.LoadOptions(state));
    EXPECT_FALSE(c.LoadBarState(options));

    // Only the top bar counts: its 24 moves the top edge from 0 to 24, while the hidden left bar's
    // 30 leaves the left edge at 0.
    RECT left = a.RepositionBars(RECT{0, 0, 200, 100});
    EXPECT_EQ(left, (RECT{0, 24, 200, 100})); // the hidden bar takes no room
}

// A gallery's last clicked item, text format and margins are kept with the layout, by gallery id;
// a damaged galleries' part refuses the whole layout.
TEST(CommandBars, GalleryValuesTravelWithTheLayout) {
    auto galleries = [](CreateControlRequest& r) {
        if (r.id == 22260)
            r.control = std::make_unique<Gallery>(r.bar, r.id);
    };
    CommandBars a;
    a.SetCreateControlHook(galleries);
    CommandBar* bar = a.Add(1, "Styles");
    Gallery* g = AsGallery(bar->Add(ControlGallery, 22260));
    ASSERT_NE(g, nullptr);
    g->SetLastClicked(10003);
    g->SetDefaultTextFormat(0x25);
    g->SetTextMargins(RECT{0, 1, 0, 1});
    const auto state = a.SaveBarState();

    CommandBars b;
    b.SetCreateControlHook(galleries);
    CommandBar* other = b.Add(1, "Styles");
    Gallery* back = AsGallery(other->Add(ControlGallery, 22260));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(b.LoadBarState(state));
    EXPECT_EQ(back->GetLastClicked(), 10003);
    EXPECT_EQ(back->GetDefaultTextFormat(), 0x25u);
    EXPECT_EQ(back->GetTextMargins().top, 1);
    EXPECT_EQ(back->GetTextMargins().bottom, 1);

    auto broken = state;
    broken.pop_back(); // the bag is cut short
    // Both values now differ from the saved ones, so a load that applied the bars before it
    // noticed the damage would show here.
    back->SetLastClicked(-1);
    other->SetThickness(7);
    EXPECT_FALSE(b.LoadBarState(broken));
    EXPECT_EQ(back->GetLastClicked(), -1);
    EXPECT_EQ(other->GetThickness(), 7);
}

} // namespace
} // namespace wk
