#include "ui/controls/StaticText.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using test::At;

TEST(StaticTextTest, PaintsItsColoursAndRoundedBorder) {
    wk::test::Harness h;
    wk::Wnd parent;
    ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 200, 80},
                                nullptr, 0));
    CStaticText text;
    ASSERT_TRUE(text.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 170, 50}, &parent, 9));
    // The defaults: white on black, a one-pixel grey border with square corners.
    EXPECT_EQ(text.m_Font.face, "Tahoma");
    EXPECT_EQ(text.m_Font.height, 13);
    EXPECT_EQ(text.m_nTextFormat, 0x8025u);
    gfx::Image shot = h.Render(parent);
    EXPECT_EQ(At(shot, 90, 10), RGB(128, 128, 128));
    EXPECT_EQ(At(shot, 10, 10), RGB(128, 128, 128));
    EXPECT_EQ(At(shot, 90, 30), RGB(0, 0, 0));

    text.SetColors(RGB(255, 255, 0), RGB(0, 0, 160), RGB(1, 2, 3));
    text.SetBorder(3, 20);
    shot = h.Render(parent);
    EXPECT_EQ(At(shot, 90, 11),
              RGB(128, 128, 128)); // the border, in grey whatever the third colour
    EXPECT_EQ(At(shot, 90, 30), RGB(0, 0, 160));
    EXPECT_NE(At(shot, 10, 10), RGB(0, 0, 160)); // the rounded corner leaves this out

    // No border: the whole area takes the background.
    text.SetBorder(0, 20);
    shot = h.Render(parent);
    EXPECT_EQ(At(shot, 10, 10), RGB(0, 0, 160));
    EXPECT_EQ(At(shot, 169, 49), RGB(0, 0, 160));

    // Text is drawn in the text colour, clipped to the control.
    text.SetText("Artist - Title");
    shot = h.Render(parent);
    int lit = 0;
    for (int y = 10; y < 50; ++y)
        for (int x = 10; x < 170; ++x)
            lit += GetRValue(At(shot, x, y)) > 128 && GetBValue(At(shot, x, y)) < 100;
    EXPECT_GT(lit, 10);
    EXPECT_EQ(At(shot, 5, 30), At(shot, 190, 30)); // nothing outside
}

TEST(StaticTextTest, FontFacesKeepThirtyOneCharacters) {
    const gfx::Font font = MakeFont(std::string(40, 'x'), -16, 700);
    EXPECT_EQ(font.face, std::string(31, 'x'));
    EXPECT_EQ(font.height, -16);
    EXPECT_EQ(font.weight, 700);
    EXPECT_FALSE(font.italic);
    // A character outside the basic plane is not cut in half.
    const std::string emoji = "\xF0\x9F\x8E\xAC";
    EXPECT_EQ(MakeFont(std::string(30, 'a') + emoji, 12, 400).face, std::string(30, 'a'));
    EXPECT_EQ(MakeFont(std::string(29, 'a') + emoji, 12, 400).face, std::string(29, 'a') + emoji);
}

} // namespace
} // namespace qc::ui
