/*
 * Checks the wheel and the gradient strip through simulated input and rendered images. Each
 * fixture puts its control on a test page in place of a static control. For the wheel, a listener
 * on the signal collects the event codes and adds up the deltas, which the tests compare with the
 * stripe offset and the drag state. For the strip, single pixels of the rendered image are
 * compared with the colours added.
 */
#include "ui/controls/JogWheel.h"

#include <vector>

#include <gtest/gtest.h>

#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

class JogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.Create());
        wk::Static placeholder;
        ASSERT_TRUE(placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 170, 30},
                                       &page, 500));
        ASSERT_TRUE(jog.SubclassWindow(placeholder.m_hWnd));
        signal.connect([this](double* arg, int code) {
            codes.push_back(code);
            // What the argument points at depends on the code: the start event passes the wheel
            // itself, so the cast is valid only for a delta.
            if (code == kJogWheelDelta) {
                auto* record = reinterpret_cast<JogWheelDelta*>(arg);
                EXPECT_EQ(record->control, static_cast<void*>(&jog));
                sum += record->delta;
            }
        });
        jog.SetEventHub(&signal);
    }
    // Members are destroyed in reverse order, so the harness, declared first, outlasts the page
    // and the wheel.
    Harness h;
    test::TestPage page;
    CWheelControl jog;
    ColorPageSignal signal;
    std::vector<int> codes;
    double sum = 0;
};

TEST_F(JogTest, AHundredPixelsInSmallMovesSumToAHundredthAndShiftTheStripesOnePixel) {
    const POINT start{80, 10};
    h.Press(jog, start);
    EXPECT_LT(h.GetApp().m_ShowCursorCount, 0);
    for (int i = 0; i < 100; ++i) {
        // Each move is one pixel from the same start, adding 0.01 to the stripe offset and 0.0001
        // to the sum.
        h.Move(jog, POINT{start.x + 1, start.y}); // the cursor is put back after each
        POINT at{};
        wk::GetCursorPos(&at);
        POINT s = start;
        jog.ClientToScreen(&s);
        ASSERT_EQ(at, s);
    }
    // Releasing at the start point leaves no distance to apply, so the sum stays as the moves left
    // it.
    h.Release(jog, start);
    EXPECT_NEAR(sum, 0.01, 1e-12);
    EXPECT_NEAR(jog.GetStripeOffset(), 1.0, 1e-12);
    EXPECT_EQ(codes.front(), kWheelChangeStarted);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), kWheelChangeStarted), 1);
    EXPECT_GE(h.GetApp().m_ShowCursorCount, 0);
    EXPECT_FALSE(jog.IsDragging());
    jog.ResetOffset();
    EXPECT_EQ(jog.GetStripeOffset(), 0.0);
}

TEST_F(JogTest, AClickReportsNothingAndLosingTheCaptureSendsNoEndEvent) {
    h.Click(jog, POINT{80, 10});
    EXPECT_TRUE(codes.empty());
    h.Press(jog, POINT{80, 10});
    h.Move(jog, POINT{90, 10});
    const size_t reported = codes.size();
    // The start event and one delta for the ten pixels.
    EXPECT_EQ(reported, 2u);
    // Ends the drag with the button still down. Pump then handles waiting messages, and any move
    // among them must report nothing.
    wk::ReleaseCapture();
    h.Pump();
    EXPECT_FALSE(jog.IsDragging());
    EXPECT_EQ(codes.size(), reported);
    EXPECT_GE(h.GetApp().m_ShowCursorCount, 0);
    jog.Invalidate(TRUE);
    (void)h.Render(jog);
}

class StripTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.Create());
        wk::Static placeholder;
        // The strip is 100 by 4 pixels, so six colours make segments of exactly 20 and y = 2 lies
        // inside it.
        ASSERT_TRUE(placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 110, 14},
                                       &page, 501));
        ASSERT_TRUE(strip.SubclassWindow(placeholder.m_hWnd));
    }
    gfx::Image Shot() {
        strip.Invalidate(TRUE);
        return h.Render(strip);
    }
    Harness h;
    test::TestPage page;
    CGradientLine strip;
};

TEST_F(StripTest, SixColoursMakeTwentyPixelSegmentsAndDisabledHalvesThem) {
    const COLORREF colours[6] = {RGB(255, 0, 0),   RGB(0, 255, 0),   RGB(0, 0, 255),
                                 RGB(255, 255, 0), RGB(0, 255, 255), RGB(255, 0, 255)};
    for (int i = 0; i < 6; ++i)
        strip.AddColor(GetRValue(colours[i]), GetGValue(colours[i]), GetBValue(colours[i]), i == 0);
    EXPECT_EQ(strip.GetColorCount(), 6);
    const gfx::Image shot = Shot();
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(test::At(shot, i * 20, 2), colours[i]); // each segment starts on its colour
    }
    const COLORREF mid = test::At(shot, 10, 2); // halfway from red to green
    // Column 10 is the middle of the first segment, where both channels are near half of 255; the
    // tolerance allows for rounding and for the point sampled within the pixel.
    EXPECT_NEAR(GetRValue(mid), 128, 8);
    EXPECT_NEAR(GetGValue(mid), 128, 8);

    strip.EnableWindow(FALSE);
    EXPECT_EQ(test::At(Shot(), 20, 2), RGB(0, 128, 0)); // 0xFF00 / 2 on the 16-bit channel
    strip.EnableWindow(TRUE);
    EXPECT_EQ(test::At(Shot(), 20, 2), RGB(0, 255, 0));
}

TEST_F(StripTest, OneColourIsAPlainWindowAndTwoSpanTheStrip) {
    strip.AddColor(255, 0, 0, true);
    EXPECT_EQ(test::At(Shot(), 50, 2), wk::GetSysColor(wk::COLOR_3DFACE));
    strip.AddColor(0, 0, 255, false);
    const gfx::Image shot = Shot();
    EXPECT_EQ(test::At(shot, 0, 2), RGB(255, 0, 0));
    // Column 99 is about 99 percent of the way to blue, near 252, so the pure stop colour is not
    // expected.
    EXPECT_GT(GetBValue(test::At(shot, 99, 2)), 240);
    // With clear set, the two earlier stops go first, which leaves one.
    strip.AddColor(1, 2, 3, true);
    EXPECT_EQ(strip.GetColorCount(), 1);
}

} // namespace
} // namespace qc::ui
