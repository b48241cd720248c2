/*
 * Drives a search box with a cue text, a picture and a clear button through the headless window
 * harness, and checks the case-insensitive text search next to it. The fixture builds an owner
 * window, a second focusable window and the box itself. The tests then move focus and pointer,
 * type or resize, and read back rectangles, visibility and the notifications recorded by the
 * owner. The clear button is a child of the owner, so its coordinates are the owner's, while the
 * inner edit is measured inside the box.
 */
#include "ui/controls/XTPEditEx.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

// Members are destroyed in reverse order, so the box goes before the owner it is a child of, and
// the harness goes last. A failed ASSERT in SetUp keeps the test body from running.
struct SearchEditTest : ::testing::Test {
    wk::test::Harness h;
    test::ResourceFolder res;
    wk::test::Recorder owner;
    wk::Wnd other;
    CXTPEditEx edit;
    void SetUp() override {
        res.Put("SVG", "FIND", test::SvgOfSize(16, 16, "#0000ff"));
        res.Put("SVG", "FIND_FOCUSED", test::SvgOfSize(16, 16, "#00ff00"));
        res.Put("SVG", "CLOSE", test::SvgOfSize(16, 16, "#ff0000"));
        res.Put("SVG", "CLOSE_FOCUSED", test::SvgOfSize(16, 16, "#ffff00"));
        res.PutPng("pic", test::Solid(16, 16, RGB(0, 0, 255)));
        ASSERT_TRUE(owner.CreateEx(0, "Frame", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                   RECT{0, 0, 400, 200}, nullptr, 0));
        // A second window that can take the focus, which is how the tests make the box lose it.
        ASSERT_TRUE(other.CreateEx(0, "Edit", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                   RECT{0, 100, 50, 120}, &owner, 9));
        ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP,
                                RECT{10, 10, 210, 34}, &owner, 300));
        ASSERT_TRUE(edit.SetIcon("FIND", "FIND_FOCUSED"));
        ASSERT_TRUE(edit.SetClearButtonIcon("CLOSE"));
        edit.SetPaddings(6, 4, true);
        edit.SetCueText("Search objects");
    }
    // Counts since the owner was created, so a test that wants the effect of one action must
    // compare with an earlier count.
    int Changes() const { return owner.Count(wk::WM_COMMAND, wk::EN_CHANGE); }
};

TEST_F(SearchEditTest, PictureAndButtonSquaresAndTheEditBetweenThem) {
    // The box is 24 high and the picture padding is 6 on both sides, so 24 - 2 * 6 = 12. The
    // button has padding 4, so 24 - 2 * 4 = 16.
    EXPECT_EQ(edit.GetIconRect().Width(), 12);
    EXPECT_EQ(edit.GetIconRect().Height(), 12);
    const RECT b = edit.GetButtonRect();
    EXPECT_EQ(b.Width(), 16);
    EXPECT_EQ(b.Height(), 16);
    EXPECT_EQ(b.right, 210 - 4);
    EXPECT_EQ(b.top, 10 + 4);
    CXTPClearTextButton& button = edit.GetClearButton();
    EXPECT_EQ(button.GetParent(), &owner); // a sibling of the box
    EXPECT_EQ(button.GetDlgCtrlID(), CXTPClearTextButton::kControlId);
    EXPECT_EQ(button.GetRectInParent(), b);
    EXPECT_EQ(button.GetWindowText(), ""); // the picture loaded
    const RECT e = edit.GetEditRect();
    EXPECT_EQ(e.left, 2 + 6 + 12 - 2);
    // In the box's own coordinates: the box is 200 wide and the text ends at 200 - 2 - 18 = 180,
    // left of the button.
    EXPECT_EQ(e.right, 200 - 2 - (16 - 2 + 4));
    // No padding with redraw: a wider text area and a bigger picture.
    edit.SetIconPadding(0, true);
    EXPECT_EQ(edit.GetIconRect().Width(), 24);
    EXPECT_EQ(edit.GetEditRect().left, 2 + 0 + 24 - 2);
}

TEST_F(SearchEditTest, CueOnlyWhileEmptyUnfocusedAndEnabled) {
    EXPECT_TRUE(edit.IsCueShown());
    // While the cue shows, the inner edit is hidden, so the box itself receives the click tested
    // below.
    EXPECT_FALSE(edit.GetEdit().IsWindowVisible());
    edit.SetFocus(); // focusing the empty box hides the cue
    EXPECT_EQ(wk::GetFocus(), edit.GetEdit().m_hWnd);
    EXPECT_FALSE(edit.IsCueShown());
    h.Type("a");
    EXPECT_EQ(edit.GetWindowText(), "a");
    EXPECT_GE(Changes(), 1);
    other.SetFocus();
    EXPECT_FALSE(edit.IsCueShown()); // not empty
    edit.SetWindowText("");
    EXPECT_TRUE(edit.IsCueShown());
    edit.EnableWindow(FALSE);
    EXPECT_FALSE(edit.IsCueShown());
    EXPECT_FALSE(edit.GetClearButton().IsWindowEnabled());
    EXPECT_FALSE(edit.GetEdit().IsWindowEnabled());
    edit.EnableWindow(TRUE);
    EXPECT_TRUE(edit.IsCueShown());
    EXPECT_TRUE(edit.GetClearButton().IsWindowEnabled());
    // A click on the cue brings the edit up, focused.
    h.Click(edit.m_hWnd, POINT{100, 12});
    EXPECT_EQ(wk::GetFocus(), edit.GetEdit().m_hWnd);
    EXPECT_TRUE(edit.GetEdit().IsWindowVisible());
}

TEST_F(SearchEditTest, EnterOrSpaceOnTheButtonClearsAndFocusesTheBox) {
    for (int key : {wk::VK_RETURN, wk::VK_SPACE}) {
        edit.SetWindowText("needle");
        EXPECT_EQ(edit.GetEdit().GetWindowText(), "needle");
        edit.GetClearButton().SetFocus();
        // Read after SetWindowText, so that only notifications caused by the key press count.
        const int before = Changes();
        h.Key(key);
        EXPECT_EQ(edit.GetWindowText(), "") << key;
        EXPECT_EQ(edit.GetEdit().GetWindowText(), "") << key;
        EXPECT_EQ(wk::GetFocus(), edit.GetEdit().m_hWnd) << key;
        EXPECT_GT(Changes(), before) << key;
        // The notification carries 300, the id given to the box in SetUp.
        EXPECT_EQ(owner.Of(wk::WM_COMMAND, wk::EN_CHANGE).back().id, 300u);
    }
    edit.SetWindowText("x");
    h.Click(edit.GetClearButton().m_hWnd, POINT{8, 8});
    EXPECT_EQ(edit.GetWindowText(), "");
}

TEST_F(SearchEditTest, ButtonFollowsHideShowMoveAndEnable) {
    CXTPClearTextButton& button = edit.GetClearButton();
    edit.ShowWindow(wk::SW_HIDE);
    EXPECT_FALSE(button.IsWindowVisible());
    edit.ShowWindow(wk::SW_SHOW);
    EXPECT_TRUE(button.IsWindowVisible());
    edit.MoveWindow(50, 60, 300, 24);
    EXPECT_EQ(button.GetRectInParent().right, 350 - 4);
    EXPECT_EQ(button.GetRectInParent().top, 60 + 4);
    edit.MoveWindow(50, 60, 300, 48);
    // The button stays a square that follows the height: 48 - 2 * 4 = 40.
    EXPECT_EQ(button.GetRectInParent().Width(), 40);
}

TEST_F(SearchEditTest, FocusedPictureWhileFocusedOrHot) {
    ASSERT_TRUE(edit.SetClearButtonIcon("CLOSE", "CLOSE_FOCUSED"));
    EXPECT_FALSE(edit.IsFocusedIconShown());
    edit.SetFocus();
    EXPECT_TRUE(edit.IsFocusedIconShown());
    other.SetFocus();
    EXPECT_FALSE(edit.IsFocusedIconShown());
    // The pointer alone makes the box hot; the focus is still on the other window.
    h.Move(edit.m_hWnd, POINT{5, 5});
    EXPECT_TRUE(edit.IsFocusedOrHot());
    EXPECT_TRUE(edit.IsFocusedIconShown());
    h.Move(owner.m_hWnd, POINT{300, 150});
    EXPECT_FALSE(edit.IsFocusedIconShown());
    h.Render(owner.m_hWnd);
}

TEST_F(SearchEditTest, ClearButtonPicturesAndRemoval) {
    CXTPClearTextButton& button = edit.GetClearButton();
    // A picture that can't be loaded is no failure here: the button falls back to the text "X".
    EXPECT_TRUE(edit.SetClearButtonIcon("NO_SUCH_PICTURE"));
    EXPECT_EQ(button.GetWindowText(), "X");
    EXPECT_TRUE(edit.SetClearButton("pic", nullptr, false, 0.5));
    EXPECT_EQ(button.GetWindowText(), "");
    EXPECT_DOUBLE_EQ(button.m_dIconScale, 0.5);
    const int right = edit.GetEditRect().right;
    // A null picture removes the button window, and the text area grows into the room it took.
    EXPECT_TRUE(edit.SetClearButton(nullptr, nullptr, true, 1.0));
    EXPECT_FALSE(button.m_hWnd);
    EXPECT_GT(edit.GetEditRect().right, right);
    EXPECT_FALSE(edit.SetIcon(nullptr));
    EXPECT_FALSE(edit.HasIcon());
    EXPECT_FALSE(edit.SetIcon("NO_SUCH_PICTURE"));
    EXPECT_FALSE(edit.HasIcon());
    // With no picture, neither its width nor its padding is counted, so the text starts at 2.
    EXPECT_EQ(edit.GetEditRect().left, 2);
    h.Render(owner.m_hWnd);
}

TEST(SearchText, FindNoCase) {
    struct Case {
        const char* text;
        const char* needle;
        int at;
    };
    // clang-format off
    const Case cases[] = {
        {"Video Blur effect", "BLUR",    6},
        {"Video Blur effect", "video",   0},
        {"Video Blur effect", "",        -1},
        {"abc",               "abcd",    -1},
        {"abc",               "x",       -1},
        {"",                  "",        -1},
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(FindNoCase(c.text, c.needle), c.at) << c.text << " / " << c.needle;
}

} // namespace
} // namespace qc::ui
