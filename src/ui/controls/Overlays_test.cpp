/*
 * Exercises two helper windows in a headless harness. The transparent overlay has to take its
 * place in the z order and still leave clicks to the canvas under it; the mouse host has to report
 * drag offsets and end the drag on release, on loss of the capture and on its own destruction. A
 * window that counts presses and a drag target that records its calls show the outcome.
 */
#include <gtest/gtest.h>

#include "platform/window/headless/Harness.h"
#include "ui/controls/MouseHostWindow.h"
#include "ui/controls/TransparentWindow.h"

namespace qc::ui {
namespace {

struct Clicks : wk::Wnd {
    int downs = 0;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        // Counted on arrival, then passed on so that the normal handling still runs.
        if (msg == wk::WM_LBUTTONDOWN)
            ++downs;
        return Wnd::WindowProc(msg, w, l);
    }
};

TEST(TransparentWindow, LiesOnTopWithItsIdAndLetsClicksThrough) {
    wk::test::Harness h;
    wk::Wnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 300, 200},
                               nullptr, 0));
    Clicks canvas;
    ASSERT_TRUE(canvas.CreateEx(0, "Canvas", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                RECT{0, 0, 300, 200}, &frame, 5));
    CTransparentWindow overlay;
    ASSERT_TRUE(overlay.Create(&frame, true));
    EXPECT_EQ(overlay.GetDlgCtrlID(), CTransparentWindow::kControlId);
    EXPECT_EQ(frame.GetChildren().front(), overlay.m_hWnd);
    EXPECT_TRUE(overlay.GetRectInParent().Width() == 0);
    // The overlay starts with no width, so it has to cover the canvas first, or the click below
    // would miss it and prove nothing.
    overlay.MoveWindow(0, 0, 300, 200);
    EXPECT_EQ(h.HitTest(frame.m_hWnd, POINT{50, 50}), canvas.m_hWnd);
    h.Click(frame.m_hWnd, POINT{50, 50});
    EXPECT_EQ(canvas.downs, 1);

    CTransparentWindow below;
    ASSERT_TRUE(below.Create(&frame, false));
    EXPECT_EQ(frame.GetChildren().back(), below.m_hWnd);
    h.Render(frame.m_hWnd); // paints nothing, erases nothing
}

struct TextObject : model::IScrollDragTarget {
    std::vector<int> offsets;
    int ends = 0;
    void OnScrollDrag(int offset) override { offsets.push_back(offset); }
    void OnScrollDragEnd() override { ++ends; }
};

TEST(MouseHostWindow, PassesOffsetsAndEndsOnReleaseOrCaptureLoss) {
    wk::test::Harness h;
    {
        CMouseHostWindow host;
        ASSERT_TRUE(host.Create());
        EXPECT_EQ(host.GetWindowText(), "CMouseHostWindowForTextScroller");
        EXPECT_EQ(model::GetScrollDragHost(), &host);
        EXPECT_FALSE(host.IsWindowVisible());
        wk::Wnd other;
        ASSERT_TRUE(other.CreateEx(0, "Other", "", wk::WS_POPUP, RECT{0, 0, 10, 10}, nullptr, 0));

        for (bool horizontal : {false, true}) {
            TextObject text;
            // The drag starts at (100, 100), so the vertical offsets are 90 - 100 = -10 and 140 -
            // 100 = 40, the horizontal ones 130 - 100 = 30 and 95 - 100 = -5.
            wk::SetCursorPos(100, 100);
            ASSERT_TRUE(model::GetScrollDragHost()->BeginDrag(&text, horizontal));
            EXPECT_TRUE(host.IsDragging());
            h.Move(0, POINT{130, 90});
            h.Move(0, horizontal ? POINT{100, 120} : POINT{120, 100}); // 0 along the bar: skipped
            h.Move(0, POINT{95, 140});
            h.Release(0, POINT{95, 140});
            EXPECT_EQ(text.offsets,
                      horizontal ? (std::vector<int>{30, -5}) : (std::vector<int>{-10, 40}));
            // One end per drag, although the release also gives up the capture.
            EXPECT_EQ(text.ends, 1);
            EXPECT_FALSE(host.IsDragging());
            EXPECT_EQ(wk::GetCapture(), 0u);
        }
        TextObject text;
        ASSERT_TRUE(host.BeginDrag(&text, false));
        other.SetCapture(); // another window takes the mouse
        EXPECT_EQ(text.ends, 1);
        EXPECT_FALSE(host.IsDragging());
        EXPECT_EQ(wk::GetCapture(), other.m_hWnd);
        wk::ReleaseCapture();
        // Left running so that the host is destroyed while it still holds the mouse; the checks
        // after the scope depend on it.
        ASSERT_TRUE(host.BeginDrag(&text, false));
    }
    EXPECT_EQ(wk::GetCapture(), 0u); // destroying the host released the mouse
    EXPECT_EQ(model::GetScrollDragHost(), nullptr);
}

} // namespace
} // namespace qc::ui
