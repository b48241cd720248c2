/*
 * Drives the slider bar through simulated input and checks what it stores, sends and paints. The
 * fixture puts the bar in place of a static control on a test page, which records the messages it
 * receives; Sent then turns the recorded WM_HSCROLL entries into code and position pairs. The page
 * does not move the bar in answer, so the tests also show that user input alone leaves the
 * position unchanged.
 */
#include "ui/controls/SliderScrollBar.h"

#include <gtest/gtest.h>

#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

// A parent that answers the static-colour question with a brush of its own.
class BrushPage : public test::TestPage {
protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == wk::WM_CTLCOLORSTATIC) {
            auto* c = reinterpret_cast<wk::CtlColor*>(w);
            c->background = c->brush = RGB(200, 30, 40);
            return 1;
        }
        return test::TestPage::WindowProc(msg, w, l);
    }
};

class SliderBar : public ::testing::Test {
protected:
    // Must run first in each test, as the bar has no window before. The placeholder is 200 x 20
    // pixels, which the client coordinates in the tests rely on.
    void Make(test::TestPage& parent) {
        ASSERT_TRUE(parent.Create());
        wk::Static placeholder;
        ASSERT_TRUE(placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 210, 30},
                                       &parent, 2316));
        ASSERT_TRUE(bar.SubclassWindow(placeholder.m_hWnd));
    }
    wk::SCROLLINFO Info() {
        wk::SCROLLINFO si;
        bar.GetScrollInfo(&si, wk::SIF_ALL);
        return si;
    }
    // The codes and signed positions the parent received.
    std::vector<std::pair<UINT, int>> Sent(test::TestPage& parent) {
        std::vector<std::pair<UINT, int>> out;
        for (const auto& e : parent.Of(wk::WM_HSCROLL)) {
            EXPECT_EQ(wk::HWND(e.lParam), bar.m_hWnd);
            // The cast through int16_t restores the sign of positions such as -255.
            out.emplace_back(LOWORD(e.wParam), int(std::int16_t(HIWORD(e.wParam))));
        }
        // Emptying the record lets each check see only the messages since the previous one.
        parent.entries.clear();
        return out;
    }
    Harness h;
    CSliderScrollBarCtrl bar;
};

TEST_F(SliderBar, RangePageAndPositionAreKept) {
    test::TestPage page;
    Make(page);
    SetScrollBarRange(&bar, 0, 200, -1);
    EXPECT_EQ(Info().nPage, 20u);
    EXPECT_EQ(Info().nMax, 200);
    // Page 1 takes nothing off the end, so the whole range up to 255 can be reached.
    SetScrollBarRange(&bar, -255, 255, 1);
    SetScrollBarPos(&bar, -40);
    EXPECT_EQ(Info().nPos, -40);
    EXPECT_EQ(bar.GetScrollPos(), -40);
    SetScrollBarPos(&bar, 900); // clamped to the range
    EXPECT_EQ(Info().nPos, 255);
}

TEST_F(SliderBar, UserActionsReachTheParentAsScrollCodes) {
    test::TestPage page;
    Make(page);
    SetScrollBarRange(&bar, -255, 255, 1);
    SetScrollBarPos(&bar, 0);
    using P = std::vector<std::pair<UINT, int>>;
    bar.SetFocus();
    h.Key(wk::VK_RIGHT, {}, bar.m_hWnd);
    EXPECT_EQ(Sent(page), (P{{wk::SB_LINERIGHT, 0}, {wk::SB_ENDSCROLL, 0}}));
    h.Key(wk::VK_LEFT, {}, bar.m_hWnd);
    EXPECT_EQ(Sent(page), (P{{wk::SB_LINELEFT, 0}, {wk::SB_ENDSCROLL, 0}}));
    h.Key(wk::VK_HOME, {}, bar.m_hWnd);
    EXPECT_EQ(Sent(page), (P{{wk::SB_TOP, 0}, {wk::SB_ENDSCROLL, 0}}));
    // A click beside the thumb pages; the bar itself stays until the owner moves it.
    h.Press(bar.m_hWnd, POINT{195, 10});
    h.Release(bar.m_hWnd, POINT{195, 10});
    EXPECT_EQ(Sent(page), (P{{wk::SB_PAGERIGHT, 0}, {wk::SB_ENDSCROLL, 0}}));
    EXPECT_EQ(bar.GetScrollPos(), 0);
    // Dragging the thumb to the left end tracks down to the minimum, with negative positions.
    const RECT t = bar.GetThumbRect();
    const POINT grab{(t.left + t.right) / 2, 10};
    h.Press(bar.m_hWnd, grab);
    // At a scale of 1 the thumb starts at 94, so 20 pixels left puts it at 74, which is position
    // -55: strictly between the minimum and 0, as checked below.
    h.Move(bar.m_hWnd, POINT{grab.x - 20, 10});
    // A point left of the window clamps to the minimum. The release at the same point adds no
    // further track message, which leaves four in all.
    h.Move(bar.m_hWnd, POINT{-50, 10});
    h.Release(bar.m_hWnd, POINT{-50, 10});
    const P sent = Sent(page);
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0].first, wk::SB_THUMBTRACK);
    EXPECT_LT(sent[0].second, 0);
    EXPECT_GT(sent[0].second, -255);
    EXPECT_EQ(sent[1], (std::pair<UINT, int>{wk::SB_THUMBTRACK, -255}));
    EXPECT_EQ(sent[2], (std::pair<UINT, int>{wk::SB_THUMBPOSITION, -255}));
    EXPECT_EQ(sent[3], (std::pair<UINT, int>{wk::SB_ENDSCROLL, 0}));
}

TEST_F(SliderBar, BackgroundComesFromTheParentsBrushOnly) {
    {
        BrushPage page;
        Make(page);
        SetScrollBarRange(&bar, 0, 100, 1);
        const gfx::Image shot = h.Render(bar.m_hWnd);
        // Both sample points lie near the top corners, clear of the groove and the thumb, so they
        // show the background alone.
        EXPECT_EQ(test::At(shot, 1, 1), RGB(200, 30, 40));
        EXPECT_EQ(test::At(shot, 198, 1), RGB(200, 30, 40));
        // The fixture's single bar is used again below, and this page goes out of scope first.
        bar.DestroyWindow();
    }
    // Without a brush nothing fills the area before the slider is drawn: a corner keeps what the
    // picture held.
    test::TestPage plain;
    Make(plain);
    // The same size as the bar's client area, because Paint places the thumb by the window and not
    // by the picture.
    gfx::Image picture(200, 20);
    picture.Fill(0xFF123456u);
    {
        gfx::Canvas dc(picture);
        RECT client{0, 0, 200, 20};
        bar.Paint(dc, client);
    }
    EXPECT_EQ(picture.GetPixel(1, 1), 0xFF123456u);
    // Five pixels in is the middle of an 11-pixel thumb.
    EXPECT_NE(picture.GetPixel(bar.GetThumbRect().left + 5, 10), 0xFF123456u);
}

} // namespace
} // namespace qc::ui
