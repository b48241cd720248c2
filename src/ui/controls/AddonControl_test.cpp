/*
 * Drives a real CAddonControl with simulated mouse clicks against a fake player and checks the
 * flags, the recorded calls, the pictures and the rendered pixels. Each picture resource is a
 * solid square in its own colour, so one pixel tells which picture a button holds. The fixture
 * prepares the resources and the player window in SetUp, but the bar is made by a separate Create
 * call, so that a test can set the starting flag beforehand. PlayerOnTopFlag is global and is put
 * back to 0 around each test.
 */
#include "ui/controls/AddonControl.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using test::At;

// The player window as far as the bar sees it: it records what the bar asks of it, and shows the
// page of tags its counter stands for on the bar's text.
class FakePlayer : public wk::Wnd, public IAddonControlOwner {
public:
    // Null until SetUp links the two; SetInfoPageCounter tests it before touching the bar's text.
    CAddonControl* bar = nullptr;
    bool playListShown = false;
    int counter = 0;
    bool hasItem = true;
    std::vector<std::string> calls;

    bool GetPlayListShown() const override { return playListShown; }
    void SetPlayListShown(bool shown) override { playListShown = shown; }
    int GetInfoPageCounter() const override { return counter; }
    // Text changes just on exact multiples of the page step, cycling through three pages: 0 shows
    // the first, 70 the second, 140 the third and 210 the first again. A value such as 35 is
    // stored but leaves the text alone.
    void SetInfoPageCounter(int c) override {
        counter = c;
        static const char* const pages[] = {"Artist - Title", "Album", "Genre, 1999"};
        if (bar && c % CAddonControl::kInfoPageStep == 0)
            bar->m_Text.SetText(pages[(c / CAddonControl::kInfoPageStep) % 3]);
    }
    bool HasCurrentMediaItem() const override { return hasItem; }
    // Records the flag as it stands during the call, so the log also proves that the bar changed
    // the flag before calling. TogglePlayList does the same with the play-list flag.
    void ApplyTopmost() override { calls.push_back(PlayerOnTopFlag ? "topmost" : "not topmost"); }
    void TogglePlayList() override { calls.push_back(playListShown ? "show list" : "hide list"); }
};

// Every picture of the bar in a colour of its own.
const char* const kPictures[] = {"ontop_normal",
                                 "ontop_highlighted",
                                 "ontop_pressed",
                                 "ontop_disabled",
                                 "ontop_active_normal",
                                 "ontop_active_highlighted",
                                 "ontop_active_pressed",
                                 "ontop_active_disabled",
                                 "playlist_normal",
                                 "playlist_highlighted",
                                 "playlist_pressed",
                                 "playlist_disabled",
                                 "playlist_active_normal",
                                 "playlist_active_highlighted",
                                 "playlist_active_pressed",
                                 "playlist_active_disabled"};

// The place in kPictures sets the colour: "ontop_normal" at 0 gives (20, 200, 100) and
// "ontop_active_normal" at 4 gives (60, 160, 100). An unknown name gives black, which no listed
// picture uses, so a misspelt name cannot match one of them.
COLORREF ColourOf(const std::string& name) {
    for (int i = 0; i < 16; ++i)
        if (name == kPictures[i])
            return RGB(20 + i * 10, 200 - i * 10, 100);
    return 0;
}

class AddonControlTest : public ::testing::Test {
protected:
    // The pictures have to be in place before Create, because the bar loads them while its page is
    // being initialised.
    void SetUp() override {
        h.SetDpi(96);
        PlayerOnTopFlag = 0;
        for (const char* name : kPictures)
            res.PutPng(name, test::Solid(12, 12, ColourOf(name)));
        ASSERT_TRUE(player.CreateEx(0, "Player", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 800, 100}, nullptr, 0));
        player.bar = &bar;
    }
    void TearDown() override { PlayerOnTopFlag = 0; }
    void Create() {
        // The page is made at the template's own size, converted from dialog units to pixels with
        // the template's font, so the controls are not stretched at the start.
        bar.m_pOwner = &player;
        const wk::DialogTemplate& t = CAddonControl::Template();
        const RECT page =
            wk::MapDialogRect(RECT{0, 0, t.size.cx, t.size.cy}, gfx::GetDialogBaseUnits(t.font));
        ASSERT_TRUE(bar.CreatePage(&player, page));
    }
    // Which picture a button shows when idle.
    static COLORREF Showing(const CBitmapButtonEx& b) {
        // Reads the stored picture and not the screen, so hovering and fading do not affect the
        // answer. The value for a missing picture has a non-zero top byte, which RGB never
        // produces, so it equals no expected colour.
        const gfx::Image* p = b.GetImage(CBitmapButtonEx::StateNormal);
        return p ? At(*p, 0, 0) : COLORREF(0xFFFFFFFF);
    }
    void ClickOn(wk::Wnd& control) {
        // Aims at the middle of the control in the bar's coordinates; the click goes to the bar's
        // window and reaches the control from there.
        const RECT r = control.GetRectInParent();
        h.Click(bar, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    }
    // Members are destroyed in reverse order, so the bar goes before the player it points to, and
    // both go before the resources and the harness.
    wk::test::Harness h;
    test::ResourceFolder res;
    FakePlayer player;
    CAddonControl bar;
};

TEST_F(AddonControlTest, OnTopButtonSwitchesTheFlagAndItsPictures) {
    // Set before Create to show that the bar opens with the pictures of the current flag, not with
    // a fixed set.
    PlayerOnTopFlag = 1;
    Create();
    EXPECT_EQ(Showing(bar.m_btnOnTop), ColourOf("ontop_active_normal"));
    EXPECT_EQ(Showing(bar.m_btnPlayList), ColourOf("playlist_normal"));
    ClickOn(bar.m_btnOnTop);
    EXPECT_EQ(PlayerOnTopFlag, 0);
    EXPECT_EQ(Showing(bar.m_btnOnTop), ColourOf("ontop_normal"));
    ClickOn(bar.m_btnOnTop);
    EXPECT_EQ(PlayerOnTopFlag, 1);
    EXPECT_EQ(Showing(bar.m_btnOnTop), ColourOf("ontop_active_normal"));
    // Starting from 1, the first click clears the flag and the second sets it, and the player is
    // told once for each click.
    EXPECT_EQ(player.calls, (std::vector<std::string>{"not topmost", "topmost"}));
    // The idle picture alone would not show that the whole set was swapped, so the highlighted one
    // is checked as well.
    const gfx::Image* hot = bar.m_btnOnTop.GetImage(CBitmapButtonEx::StateHighlighted);
    ASSERT_NE(hot, nullptr);
    EXPECT_EQ(At(*hot, 0, 0), ColourOf("ontop_active_highlighted"));
}

TEST_F(AddonControlTest, PlayListButtonInvertsTheFlagAndAsksThePlayer) {
    Create();
    ClickOn(bar.m_btnPlayList);
    EXPECT_TRUE(player.playListShown);
    EXPECT_EQ(Showing(bar.m_btnPlayList), ColourOf("playlist_active_normal"));
    ClickOn(bar.m_btnPlayList);
    EXPECT_FALSE(player.playListShown);
    EXPECT_EQ(Showing(bar.m_btnPlayList), ColourOf("playlist_normal"));
    EXPECT_EQ(player.calls, (std::vector<std::string>{"show list", "hide list"}));
    // The two buttons must stay independent: play-list clicks leave the on-top flag as it was.
    EXPECT_EQ(PlayerOnTopFlag, 0);
}

TEST_F(AddonControlTest, ClickingTheTextTurnsToTheNextPageOfTags) {
    Create();
    // The bar never writes the tags itself, so the first page has to be put up through the player.
    player.SetInfoPageCounter(0);
    EXPECT_EQ(bar.m_Text.GetText(), "Artist - Title");
    ClickOn(bar.m_Text);
    EXPECT_EQ(player.counter, 70);
    EXPECT_EQ(bar.m_Text.GetText(), "Album");
    ClickOn(bar.m_Text);
    EXPECT_EQ(player.counter, 140);
    EXPECT_EQ(bar.m_Text.GetText(), "Genre, 1999");
    // Written straight to the field, which leaves the text on the third page. The click then has
    // to round up to the next page start, 70, and not add a full step to reach 105.
    player.counter = 35; // the timer is in the middle of the first page
    ClickOn(bar.m_Text);
    EXPECT_EQ(player.counter, 70);
    // Without a current item nothing changes.
    player.hasItem = false;
    // With an item loaded this click would have moved the counter from 70 to 140.
    ClickOn(bar.m_Text);
    EXPECT_EQ(player.counter, 70);
    EXPECT_EQ(bar.m_Text.GetText(), "Album");
}

TEST_F(AddonControlTest, BarIsBlackAndFollowsTheWidth) {
    Create();
    RECT client{};
    bar.GetClientRect(&client);
    const RECT onTop = bar.m_btnOnTop.GetRectInParent();
    const RECT list = bar.m_btnPlayList.GetRectInParent();
    const RECT text = bar.m_Text.GetRectInParent();
    // Black behind the buttons' pictures, white text font scaled as the display.
    const gfx::Image shot = h.Render(bar);
    EXPECT_EQ(At(shot, 1, 1), RGB(0, 0, 0));
    // The 12 x 12 picture is drawn from the button's top left corner and does not reach the far
    // corner, so that pixel shows the background copied from the bar, while the pixel 2 in from
    // the top left shows the picture.
    EXPECT_EQ(At(shot, onTop.right - 1, onTop.bottom - 1), RGB(0, 0, 0));
    EXPECT_EQ(At(shot, onTop.left + 2, onTop.top + 2), ColourOf("ontop_normal"));
    EXPECT_EQ(At(shot, list.right - 1, list.bottom - 1), RGB(0, 0, 0));
    EXPECT_EQ(bar.m_Text.m_Font.face, "Tahoma");
    EXPECT_EQ(bar.m_Text.m_Font.height, 12);
    EXPECT_EQ(bar.m_Text.m_nBorderWidth, 0);

    // Just the width grows, by 200 pixels; the rectangles measured above are the reference for
    // what should move, stretch or stay.
    bar.MoveWindow(0, 0, client.right + 200, client.bottom);
    const RECT list2 = bar.m_btnPlayList.GetRectInParent();
    const RECT text2 = bar.m_Text.GetRectInParent();
    const RECT onTop2 = bar.m_btnOnTop.GetRectInParent();
    EXPECT_EQ(list2.left, list.left + 200);
    EXPECT_EQ(list2.Width(), list.Width());
    EXPECT_EQ(text2.left, text.left);
    EXPECT_EQ(text2.Width(), text.Width() + 200);
    EXPECT_EQ(onTop2.left, onTop.left);
    EXPECT_EQ(onTop2.right, onTop.right);
    const gfx::Image wide = h.Render(bar);
    // The background copy was taken at the button's old place and is not taken again after the
    // move. It still fits because the bar is one even black.
    EXPECT_EQ(At(wide, list2.right - 1, list2.bottom - 1), RGB(0, 0, 0));
    EXPECT_EQ(At(wide, list2.left + 2, list2.top + 2), ColourOf("playlist_normal"));
}

} // namespace
} // namespace qc::ui
