/*
 * Checks the button by the pixels it leaves on a rendered parent window, with solid pictures so
 * that a colour names a state. Two sample points are enough: one inside the picture and one on the
 * part of the button that the picture leaves free. Tests that are not about the fade turn
 * animation off, so a new state shows in the next render. The fade test moves a simulated clock
 * instead of waiting.
 */
#include "ui/controls/BitmapButtonEx.h"

#include <gtest/gtest.h>

#include "platform/window/core/PaintCanvas.h"
#include "platform/window/headless/Harness.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using test::At;

// Normal is pure blue and highlighted pure green, so the half-way point of a fade between them can
// be read from two separate channels. The parent's colour differs from each picture, which tells
// copied background from picture.
constexpr COLORREF kNormal = RGB(0, 0, 240), kHot = RGB(0, 240, 0), kPressed = RGB(240, 0, 0),
                   kDisabled = RGB(90, 90, 90), kParent = RGB(10, 20, 30);

// A parent that paints itself in one colour, as the player's black bar does.
class Panel : public wk::Wnd {
protected:
    // This parent never calls CaptureBackground, so the button has to fetch the pixels under it by
    // itself.
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint() {
        wk::PaintCanvas dc(this);
        RECT r{};
        GetClientRect(&r);
        dc.FillSolidRect(r, kParent);
    }
};

WK_BEGIN_MESSAGE_MAP(Panel, wk::Wnd)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

class BitmapButtonExTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 200, 100}, nullptr, 0));
        h.Render(parent); // the parent has painted before the button comes
        ASSERT_TRUE(
            button.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{20, 20, 52, 52}, &parent, 5));
        res.PutPng("n", test::Solid(24, 24, kNormal));
        res.PutPng("h", test::Solid(24, 24, kHot));
        res.PutPng("p", test::Solid(24, 24, kPressed));
        res.PutPng("d", test::Solid(24, 24, kDisabled));
    }
    // The picture's middle, and a corner the picture does not cover.
    COLORREF Middle() { return At(h.Render(parent), 30, 30); }
    // The button covers 20 to 51 on both axes and its 24 x 24 picture 20 to 43, so (50, 50) shows
    // background and (30, 30) shows the picture.
    COLORREF Corner() { return At(h.Render(parent), 50, 50); }
    wk::test::Harness h;
    test::ResourceFolder res;
    Panel parent;
    CBitmapButtonEx button;
};

TEST_F(BitmapButtonExTest, StateTable) {
    button.m_bAnimate = 0;
    struct Case {
        const char* names[4]; // normal, highlighted, pressed, disabled
        COLORREF idle, hover, pressed, disabled;
    };
    // clang-format off
    const Case cases[] = {
        {{"n", "h", "p", "d"},             kNormal, kHot,    kPressed, kDisabled},
        {{"n", "h", nullptr, "d"},         kNormal, kHot,    kHot,     kDisabled}, // no pressed picture
        {{"n", nullptr, nullptr, nullptr}, kNormal, kNormal, kNormal,  kNormal},
        {{"n", nullptr, "p", nullptr},     kNormal, kNormal, kPressed, kNormal},
    };
    // clang-format on
    for (const Case& c : cases) {
        // One button goes through the rows in turn. Loading clears the previous set, so a row with
        // null names does not inherit pictures from the row before.
        ASSERT_TRUE(button.SetBitmaps(c.names[0], c.names[1], c.names[2], c.names[3]));
        EXPECT_EQ(Middle(), c.idle);
        h.Move(parent, POINT{30, 30});
        EXPECT_EQ(Middle(), c.hover);
        h.Press(parent, POINT{30, 30});
        // The pointer is still over the button while it is pressed. That is why the second row,
        // without a pressed picture, expects the highlighted colour, and the third, with neither,
        // the normal one.
        EXPECT_EQ(Middle(), c.pressed);
        h.Release(parent, POINT{30, 30});
        // Leaving the button clears the hover flag, so the idle and disabled checks below are not
        // mixed with highlighting.
        h.Move(parent, POINT{150, 80});
        EXPECT_EQ(Middle(), c.idle);
        button.EnableWindow(FALSE);
        EXPECT_EQ(Middle(), c.disabled);
        // Enabled again so that the next row starts from the idle state.
        button.EnableWindow(TRUE);
    }
}

TEST_F(BitmapButtonExTest, StateChangesCrossFadeOnTheClock) {
    ASSERT_TRUE(button.SetBitmaps("n", "h", "p", "d"));
    EXPECT_EQ(Middle(), kNormal);
    h.Move(parent, POINT{30, 30});
    // The move repaints at once, so the fade is already running when the call returns, still at
    // step 0.
    EXPECT_TRUE(button.IsFading());
    EXPECT_EQ(Middle(), kNormal); // the fade has only begun
    // Five of ten steps give the new picture an opacity of 127 of 255, so blue falls from 240 to
    // about 120 while green rises to about 120. The tolerance of 2 allows for rounding.
    h.Advance(CBitmapButtonEx::kFadeStepMs * 5);
    const COLORREF half = Middle();
    EXPECT_NEAR(GetGValue(half), 120, 2);
    EXPECT_NEAR(GetBValue(half), 120, 2);
    h.Advance(CBitmapButtonEx::kFadeStepMs * 5);
    // Five more ticks make ten, which ends the fade and leaves the pure highlighted colour.
    EXPECT_FALSE(button.IsFading());
    EXPECT_EQ(Middle(), kHot);
    EXPECT_EQ(button.GetLastState(), CBitmapButtonEx::StateHighlighted);
    // Without animation the change shows at once.
    button.m_bAnimate = 0;
    h.Move(parent, POINT{150, 80});
    EXPECT_FALSE(button.IsFading());
    EXPECT_EQ(Middle(), kNormal);
}

TEST_F(BitmapButtonExTest, BackgroundIsAColourOrTheParentsPixels) {
    button.m_bAnimate = 0;
    ASSERT_TRUE(button.SetBitmaps("n"));
    button.SetBackground(RGB(0, 128, 0));
    EXPECT_EQ(Corner(), RGB(0, 128, 0));
    // A solid colour needs no copy; the pixels are fetched once the parent background is asked for
    // and drawn.
    EXPECT_FALSE(button.HasBackgroundCopy());
    button.SetBackground(CBitmapButtonEx::kParentBackground);
    EXPECT_EQ(Corner(), kParent);
    EXPECT_TRUE(button.HasBackgroundCopy());
    EXPECT_EQ(Middle(), kNormal);
}

TEST_F(BitmapButtonExTest, PicturesThatDoNotLoad) {
    ASSERT_TRUE(button.SetBitmaps("n", "h", "p", "d"));
    // The full set loaded just before must be gone as well, which shows that a failed normal
    // picture empties each slot.
    EXPECT_FALSE(button.SetBitmaps("missing", "h"));
    for (int s = 0; s < 4; ++s)
        EXPECT_EQ(button.GetImage(s), nullptr) << s;
    // Loading stops at the first optional picture that fails; the earlier ones stay.
    EXPECT_FALSE(button.SetBitmaps("n", "h", "missing", "d"));
    EXPECT_NE(button.GetImage(CBitmapButtonEx::StateNormal), nullptr);
    EXPECT_NE(button.GetImage(CBitmapButtonEx::StateHighlighted), nullptr);
    EXPECT_EQ(button.GetImage(CBitmapButtonEx::StatePressed), nullptr);
    // "d" exists, but it comes after the name that failed and so is never tried.
    EXPECT_EQ(button.GetImage(CBitmapButtonEx::StateDisabled), nullptr);
    EXPECT_FALSE(button.SetBitmaps(nullptr));
    // An index outside the four states gives null instead of reading past the array.
    EXPECT_EQ(button.GetImage(5), nullptr);
    // Stretched to the display when asked.
    h.SetDpi(192);
    // Scaling happens while loading, so the switch must be set before SetBitmaps. At 192 DPI the
    // picture doubles from 24 to 48 pixels.
    button.m_bDpiScaling = 1;
    ASSERT_TRUE(button.SetBitmaps("n"));
    EXPECT_EQ(button.GetImage(CBitmapButtonEx::StateNormal)->Width(), 48);
    h.SetDpi(96);
}

} // namespace
} // namespace qc::ui
