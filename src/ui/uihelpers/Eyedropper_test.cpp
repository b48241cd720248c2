/*
 * Drives the colour picker through a headless desktop of known colour. One test leaves the loop in
 * each possible way and checks the result, the cursor and the capture; the other clicks on a
 * window with and without swallowing. Input is queued through DuringLoop before the picker is
 * called, because the call does not return until its loop ends.
 */
#include "ui/uihelpers/Eyedropper.h"

#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "ui/cursors/CursorSet.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

// A window that counts the button messages it gets.
struct Counter : wk::Wnd {
    // WM_LBUTTONUP is not counted: the picker's filter consumes it whether or not clicks are
    // swallowed.
    int buttons = 0, wheels = 0;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == wk::WM_LBUTTONDOWN || msg == wk::WM_RBUTTONDOWN || msg == wk::WM_RBUTTONUP)
            ++buttons;
        if (msg == wk::WM_MOUSEWHEEL)
            ++wheels;
        return Wnd::WindowProc(msg, w, l);
    }
};

struct EyedropperTest : ::testing::Test {
    Harness h;
    Counter main;
    wk::Wnd other;
    void SetUp() override {
        h.SetDesktopColor(RGB(10, 20, 30));
        ASSERT_TRUE(main.CreateEx(0, "Frame", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                  RECT{100, 100, 300, 200}, nullptr, 0));
        ASSERT_TRUE(other.CreateEx(0, "Frame", "", wk::WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));
        // An I-beam differs from both the picker cursor and the arrow fallback, so seeing it again
        // proves the previous cursor was restored.
        wk::SetCursor(wk::LoadCursor(wk::IDC_IBEAM));
    }
};

TEST_F(EyedropperTest, EachWayOutOfTheLoop) {
    CreateCursorSet();
    const wk::HCURSOR picker = GetCursorSet()->m_hCursor9111;
    // Quit has to be the last case: its request stays pending, and a later pick would enter with
    // it already set and ignore it.
    enum class Way { Click, Escape, Capture, Quit };
    struct Case {
        Way way;
        bool picked;
    };
    // clang-format off
    const Case cases[] = {
        {Way::Click,   true},
        {Way::Escape,  false},
        {Way::Capture, false},
        {Way::Quit,    false},
    };
    // clang-format on
    for (const Case& c : cases) {
        wk::HCURSOR during = 0;
        h.DuringLoop([&] {
            // Sampled inside the loop, since the picker cursor is gone by the time the call
            // returns.
            during = wk::GetCursor();
            switch (c.way) {
            case Way::Click:
                h.Click(0, POINT{1500, 900}); // on the desktop, outside every window
                break;
            case Way::Escape:
                h.Key(wk::VK_ESCAPE, {}, main.m_hWnd);
                break;
            case Way::Capture:
                // Moving the capture to another window is enough to end the loop, without a click
                // or key.
                other.SetCapture();
                break;
            case Way::Quit:
                h.GetApp().PostQuitMessage(7);
                break;
            }
        });
        const PickResult r = PickScreenColor(&main, false);
        EXPECT_EQ(r.picked, c.picked) << int(c.way);
        EXPECT_EQ(r.color, c.picked ? RGB(10, 20, 30) : 0u) << int(c.way);
        EXPECT_EQ(during, picker) << int(c.way);
        EXPECT_EQ(wk::GetCursor(), wk::LoadCursor(wk::IDC_IBEAM)) << int(c.way);
        EXPECT_NE(wk::GetCapture(), main.m_hWnd) << int(c.way);
        EXPECT_EQ(h.Unanswered(), 0) << int(c.way);
        // The Capture case leaves the capture with the other window; drop it before the next
        // round.
        wk::ReleaseCapture();
    }
    // The quit request met inside was posted again, with its code.
    int code = 0;
    // The picker reposts the quit after its loop, so code 7 must still be readable here.
    EXPECT_TRUE(h.GetApp().QuitRequested(&code));
    EXPECT_EQ(code, 7);
    EXPECT_TRUE(h.GetApp().HasPending());
    DestroyCursorSet();
}

TEST_F(EyedropperTest, AClickOnAWindowReadsItsScreenPixelAndButtonsCanBeSwallowed) {
    for (bool swallow : {false, true}) {
        main.buttons = main.wheels = 0;
        h.DuringLoop([&] {
            h.Press(main.m_hWnd, POINT{5, 5}, wk::WM_RBUTTONDOWN);
            h.Release(main.m_hWnd, POINT{5, 5}, wk::WM_RBUTTONUP);
            h.Wheel(main.m_hWnd, POINT{5, 5}, 120);
            h.Click(main.m_hWnd, POINT{50, 40});
        });
        const PickResult r = PickScreenColor(&main, swallow);
        EXPECT_TRUE(r.picked);
        // The window's corner is at (100, 100), so the click at (50, 40) inside it falls on screen
        // point (150, 140).
        EXPECT_EQ(r.color, GetScreenPixel(POINT{150, 140}));
        // Unswallowed, the window counts three messages: right down, right up and left down. The
        // wheel arrives in both rounds.
        EXPECT_EQ(main.buttons, swallow ? 0 : 3) << swallow;
        EXPECT_EQ(main.wheels, 1) << swallow;
    }
}

} // namespace
} // namespace qc::ui
