#include "ui/controls/SizeLine.h"

#include <gtest/gtest.h>

#include "platform/window/core/PaintCanvas.h"
#include "platform/window/headless/Harness.h"
#include "ui/controls/ColorShades.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using test::At;

class SizeLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 500, 100}, nullptr, 0));
        Make(400);
    }
    void Make(int width) {
        if (gauge.m_hWnd)
            gauge.DestroyWindow();
        ASSERT_TRUE(gauge.Create("CSizeLine", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                 RECT{0, 0, width, 60}, &parent, 3));
        gauge.m_Font = font;
    }
    gfx::Image Shot() { return h.Render(gauge); }
    // The first column from x on that holds no tick line (a gauge of `total` units).
    int Free(int x, int total) {
        const int step = gauge.GetTickStep();
        RECT r{};
        gauge.GetClientRect(&r);
        auto onTick = [&](int c) {
            for (long long k = 0; k <= total; k += step)
                if (int(k * r.right / total) == c)
                    return true;
            return false;
        };
        while (step > 0 && onTick(x))
            ++x;
        return x;
    }
    wk::test::Harness h;
    wk::test::ColoursPanel parent;
    CSizeLine gauge;
    const gfx::Font font{"DejaVu Sans", -12};
};

TEST_F(SizeLineTest, TickStepIsTheSmallestTenThatFitsTheLabel) {
    gauge.AddSegment(1000, 0xFFFFFFFFu, RGB(255, 96, 96));
    gauge.SetShownSize(1000);
    Shot();
    const int label = gfx::MeasureText(font, "1000 Mb").cx;
    const int step = gauge.GetTickStep();
    EXPECT_EQ(step, (((label + 5) * 1000 / 400 + 9) / 10) * 10);
    EXPECT_EQ(step % 10, 0);
    EXPECT_GE(step * 400 / 1000 + 1, label + 5);    // the label fits (up to the truncation)
    EXPECT_LT((step - 10) * 400 / 1000, label + 5); // ten less would not
    EXPECT_EQ(gauge.m_nTail, step / 3);             // fixed at the first paint
    // A tick line in black from the top, one per step.
    const gfx::Image shot = Shot();
    const int x = step * 400 / 1000;
    EXPECT_EQ(At(shot, x, 2), RGB(0, 0, 0));
    EXPECT_EQ(At(shot, x, 60 / 2.5 - 1), RGB(0, 0, 0));
    EXPECT_NE(At(shot, x + 1, 2), RGB(0, 0, 0));

    // Adding (or clearing) segments makes the next paint work the step out again.
    gauge.AddSegment(4000, RGB(255, 96, 96), RGB(255, 96, 96), FALSE);
    EXPECT_EQ(gauge.GetTickStep(), 0);
    gauge.Invalidate();
    Shot();
    const int wide = gfx::MeasureText(font, "5000 Mb").cx;
    EXPECT_EQ(gauge.GetTickStep(), (((wide + 5) * 5000 / 400 + 9) / 10) * 10);
    EXPECT_EQ(gauge.m_nTail, step / 3); // the tail stays
    gauge.ClearSegments(FALSE);
    EXPECT_EQ(gauge.GetTickStep(), 0);
}

TEST_F(SizeLineTest, ShownSizeAndProgress) {
    gauge.AddSegment(1000, RGB(0, 0, 200), RGB(0, 0, 200));
    gauge.SetShownSize(1000);
    gauge.SetProgress(800);
    EXPECT_EQ(gauge.GetProgress(), 800);
    gauge.SetShownSize(500);
    EXPECT_EQ(gauge.GetProgress(), 500);
    gauge.SetProgress(900);
    EXPECT_EQ(gauge.GetProgress(), 500);
    const gfx::Image shot = Shot();
    const int barTop = 4, progressY = 10;
    const int a = Free(150, 1000), b = Free(a + 20, 1000), c = Free(250, 1000);
    EXPECT_EQ(At(shot, a, progressY), At(shot, b, progressY)); // the progress bar
    EXPECT_EQ(GetRValue(At(shot, a, progressY)), 224);
    EXPECT_EQ(At(shot, c, barTop), At(shot, Free(c + 60, 1000), barTop)); // background again
    EXPECT_NE(At(shot, c, barTop), RGB(0, 0, 200));
    // With the shown size at the end, the segment shows beyond the progress bar.
    gauge.SetShownSize(1000);
    const gfx::Image all = Shot();
    EXPECT_EQ(At(all, c, barTop), RGB(0, 0, 200));
    EXPECT_EQ(At(all, a, progressY), At(shot, a, progressY));
}

TEST_F(SizeLineTest, SegmentsEndInTheirTailGradient) {
    Make(430); // one unit per pixel
    gauge.m_nTail = 50;
    gauge.AddSegment(400, RGB(200, 0, 0), RGB(0, 0, 200));
    gauge.AddSegment(30, RGB(0, 200, 0), RGB(200, 200, 0));
    gauge.SetShownSize(430);
    const gfx::Image shot = Shot();
    ASSERT_GT(gauge.GetTickStep(), 0);
    const int y = 10;
    const int flat = Free(200, 430), tail = Free(375, 430);
    ASSERT_LT(tail, 395);
    EXPECT_EQ(At(shot, flat, y), RGB(200, 0, 0)); // the flat part
    const COLORREF mid = At(shot, tail, y);       // in the tail: from red toward blue
    EXPECT_NEAR(GetRValue(mid), 200 * (400 - tail) / 50, 3);
    EXPECT_NEAR(GetBValue(mid), 200 * (tail - 350) / 50, 3);
    // The second segment is shorter than the tail: one gradient from its start.
    for (int x = Free(403, 430); x < 427; x = Free(x + 4, 430)) {
        EXPECT_NEAR(GetRValue(At(shot, x, y)), 200 * (x - 400) / 30, 3) << x;
        EXPECT_EQ(GetGValue(At(shot, x, y)), 200) << x;
    }
    // The boundary: three red columns, two thirds of the height.
    for (int x : {399, 400, 401}) {
        EXPECT_EQ(At(shot, x, 2), RGB(255, 0, 0)) << x;
        EXPECT_EQ(At(shot, x, 39), RGB(255, 0, 0)) << x;
    }
    EXPECT_NE(At(shot, 400, 41), RGB(255, 0, 0));
}

TEST_F(SizeLineTest, ColoursFollowTheParentAndTheDefaults) {
    gauge.AddSegment(600, 0xFFFFFFFFu, RGB(255, 255, 255)); // both default
    gauge.AddSegment(400, RGB(255, 96, 96), RGB(255, 96, 96));
    gauge.SetShownSize(1000);
    gfx::Image shot = Shot();
    const int step = gauge.GetTickStep();
    const int x = Free(step * 400 / 1000 / 2, 1000);
    const COLORREF base =
        std::min(wk::GetSysColor(wk::COLOR_BTNSHADOW), wk::GetSysColor(wk::COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(At(shot, x, 10), Darken(20, base));
    EXPECT_EQ(At(shot, 0, 0), wk::GetSysColor(wk::COLOR_ACTIVEBORDER));
    EXPECT_EQ(At(shot, step * 400 / 1000, 2), RGB(0, 0, 0));

    // A dark parent: white ticks, an inverted frame, a lighter default colour.
    parent.background = RGB(20, 20, 20);
    gauge.Invalidate();
    shot = Shot();
    EXPECT_EQ(At(shot, step * 400 / 1000, 2), RGB(255, 255, 255));
    EXPECT_EQ(At(shot, 0, 0), wk::GetSysColor(wk::COLOR_ACTIVEBORDER) ^ 0xFFFFFFu);
    const COLORREF darkShadow = Darken(50, wk::GetSysColor(wk::COLOR_BTNSHADOW) ^ 0xFFFFFFu);
    const COLORREF darkBase =
        std::min(darkShadow, wk::GetSysColor(wk::COLOR_BTNHIGHLIGHT) ^ 0xFFFFFFu);
    EXPECT_EQ(At(shot, x, 10), Darken(20, darkBase));
}

TEST_F(SizeLineTest, EmptyAndOddScales) {
    // No segments and no progress: only the background and the frame.
    gfx::Image shot = Shot();
    EXPECT_EQ(At(shot, 100, 30), At(shot, 300, 30));
    EXPECT_EQ(At(shot, 100, 30), At(shot, 200, 30));
    EXPECT_LT(GetRValue(At(shot, 100, 1)), GetRValue(At(shot, 100, 58)));
    EXPECT_EQ(gauge.GetTickStep(), 0);

    // Segments of size 0 or below, a zero-sized gauge, a progress past every segment, a
    // huge scale: drawn without a fault.
    gauge.AddSegment(0, RGB(1, 1, 1), RGB(1, 1, 1));
    gauge.AddSegment(-50, RGB(1, 1, 1), RGB(1, 1, 1));
    shot = Shot();
    EXPECT_EQ(At(shot, 100, 30), At(shot, 300, 30));
    gauge.AddSegment(100, RGB(9, 9, 9), RGB(9, 9, 9));
    gauge.SetShownSize(1000);
    gauge.SetProgress(900);
    Shot();
    EXPECT_GT(gauge.GetTickStep(), 0);
    gauge.AddSegment(INT_MAX, RGB(9, 9, 9), RGB(9, 9, 9));
    gauge.AddSegment(INT_MAX, RGB(9, 9, 9), RGB(9, 9, 9));
    Shot();
    EXPECT_GT(gauge.GetTickStep(), 0);
    gauge.MoveWindow(0, 0, 0, 0);
    Shot();
    gauge.MoveWindow(0, 0, 1, 1);
    Shot();
}

} // namespace
} // namespace qc::ui
