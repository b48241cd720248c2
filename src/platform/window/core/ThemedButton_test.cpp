/*
 * Drives a button inside a recording parent through the headless harness, then checks rendered
 * pixels and the messages the parent received. The fixture makes a 40 by 40 button at (10, 10) in
 * a 300 by 200 parent at 96 DPI, so in parent coordinates (30, 30) is the button's middle and (10,
 * 10) the corner of its frame. Input goes in through the parent, and colours are read from a fresh
 * render afterwards.
 */
#include "platform/window/core/ThemedButton.h"

#include <gtest/gtest.h>

#include "platform/window/core/PaintCanvas.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;
using test::Recorder;

// Image pixels keep red in bits 16 to 23 while COLORREF keeps it in the lowest byte; the channels
// are reordered and alpha dropped so both can be compared.
COLORREF At(const gfx::Image& image, int x, int y) {
    const std::uint32_t argb = image.GetPixel(x, y);
    return RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb));
}

// A raster icon whose pictures are solid squares, one colour per state.
std::shared_ptr<Icon> SquareIcon(int side, std::initializer_list<std::pair<int, COLORREF>> states) {
    auto icon = std::make_shared<Icon>(side);
    for (const auto& [state, color] : states) {
        gfx::Image picture(side, side);
        // Full alpha makes the squares opaque, so the rendered pixel equals the state's colour
        // exactly.
        picture.Fill(0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) |
                     GetBValue(color));
        EXPECT_TRUE(icon->SetRasterIcon(picture, state));
    }
    return icon;
}

class ThemedButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The DPI is fixed before the windows are created, and TearDown restores it because
        // ImageSizes raises it to 192.
        h.SetDpi(96);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200},
                                    nullptr, 0));
        ASSERT_TRUE(button.Create("", WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 50}, &parent, 7));
    }
    void TearDown() override { h.SetDpi(96); }
    // Members are destroyed in reverse order: the button, its parent, then the harness both depend
    // on.
    Harness h;
    Recorder parent;
    ThemedButton button;
};

TEST_F(ThemedButtonTest, IconFollowsTheStateAndClicksReachTheParent) {
    button.SetIcon(SIZE{0, 0}, SquareIcon(16, {{ImageNormal, RGB(0, 0, 200)},
                                               {ImageHot, RGB(0, 200, 0)},
                                               {ImagePressed, RGB(200, 0, 0)}}));
    EXPECT_EQ(button.GetImageSize().cx, 16); // a raster picture's own size
    // Renders anew at each call. The 16 pixel icon spans 22 to 37 in parent coordinates, so (30,
    // 30) lies on it.
    auto centre = [&] { return At(h.Render(parent), 30, 30); };
    EXPECT_EQ(centre(), RGB(0, 0, 200));
    h.Move(parent, POINT{30, 30});
    EXPECT_TRUE(button.IsHot());
    EXPECT_EQ(centre(), RGB(0, 200, 0));
    h.Press(parent, POINT{30, 30});
    EXPECT_EQ(centre(), RGB(200, 0, 0));
    h.Release(parent, POINT{30, 30});
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
    h.Move(parent, POINT{200, 150});
    EXPECT_FALSE(button.IsHot());
    EXPECT_EQ(centre(), RGB(0, 0, 200));
    // No disabled picture: the normal one greyed, so it reads as disabled.
    button.EnableWindow(FALSE);
    const COLORREF greyed = centre();
    // Equal channels prove the picture is grey without fixing which shade it has.
    EXPECT_EQ(GetRValue(greyed), GetBValue(greyed));
    EXPECT_EQ(GetGValue(greyed), GetBValue(greyed));
    // The count stays at 1, so the disabled button sent no second click.
    h.Click(parent, POINT{30, 30});
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
}

TEST_F(ThemedButtonTest, ImageSizes) {
    button.SetIcon(SIZE{0, 0}, SquareIcon(16, {{ImageNormal, RGB(1, 2, 3)}}));
    h.SetDpi(192);
    EXPECT_EQ(button.GetImageSize().cx, 16);
    button.SetImageDpiScaling(TRUE);
    EXPECT_EQ(button.GetImageSize().cx, 32);
    EXPECT_EQ(button.GetImageSize().cy, 32);
    // Scaling is still on at 192 DPI, yet a size set with the icon is used unscaled.
    button.SetIcon(SIZE{20, 12}, button.GetIcon());
    EXPECT_EQ(button.GetImageSize().cx, 20);
    EXPECT_EQ(button.GetImageSize().cy, 12);
    auto vector = std::make_shared<Icon>(24);
    ASSERT_TRUE(vector->SetVectorIcon(R"(<svg width="24" height="24"/>)"));
    button.SetIcon(SIZE{0, 0}, vector);
    EXPECT_EQ(button.GetImageSize().cx, 0); // a vector picture has no size of its own here
    // (3 * 192 + 48) / 96 is 6 in whole numbers.
    EXPECT_EQ(button.GetBorderGap(), 6);
}

TEST_F(ThemedButtonTest, FlatButtonShowsItsParentsBackgroundUntilHot) {
    button.SetFlatStyle(TRUE);
    // Two pixels inside the corner is past the one pixel frame, so this samples the bare face.
    const COLORREF face = At(h.Render(parent), 12, 12);
    button.SetFlatStyle(FALSE);
    EXPECT_EQ(At(h.Render(parent), 10, 10), GetSysColor(COLOR_BTNSHADOW)); // raised: framed
    button.SetFlatStyle(TRUE);
    EXPECT_EQ(At(h.Render(parent), 10, 10), face); // flat: no frame
    h.Move(parent, POINT{30, 30});
    EXPECT_EQ(At(h.Render(parent), 10, 10), GetSysColor(COLOR_HIGHLIGHT));
    button.SetChecked(TRUE);
    // With the pointer moved away, the accent frame can come from the checked flag alone.
    h.Move(parent, POINT{200, 150});
    EXPECT_EQ(At(h.Render(parent), 10, 10), GetSysColor(COLOR_HIGHLIGHT)); // checked: pushed in
}

} // namespace
} // namespace wk
