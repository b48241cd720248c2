/*
 * Drives the three gradient sliders and the tracking tip with simulated mouse, key and timer
 * input, then checks values, thumb geometry, pixels, the cursor and the messages sent to the
 * parent. The fixture puts a slider in place of a static control on a page that records those
 * messages, and tests clear the record before the step they count. A drag hides the cursor and
 * pins it to the anchor, so successive moves add up instead of naming positions. Expected values
 * follow from the pixel-to-unit scale of the chosen window size, which is why sizes and ranges
 * must be changed together with the numbers.
 */
#include "ui/controls/GradientSlider.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

// A slider of the given size at (10, 10) of a page.
template <class Slider> class SliderFixture : public ::testing::Test {
protected:
    // The static control is the placeholder whose id, rectangle and z-order the slider takes over.
    // Messages recorded during the set-up are dropped at the end, so a test starts counting from
    // zero.
    void Make(int width, int height) {
        ASSERT_TRUE(page.Create());
        wk::Static placeholder;
        ASSERT_TRUE(placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE,
                                       RECT{10, 10, 10 + width, 10 + height}, &page, 300));
        ASSERT_TRUE(slider.SubclassWindow(placeholder.m_hWnd));
        h.Pump();
        page.entries.clear();
    }
    int Count(UINT msg) const { return page.Count(msg); }
    // The owner invalidates after painting the picture or changing the look.
    gfx::Image Shot() {
        // Several setters of the band and range sliders do not repaint, so without this the render
        // could show the look from before the last change.
        slider.Invalidate(TRUE);
        return h.Render(slider);
    }
    // The display counter behind ShowCursor: below 0 the cursor is hidden. Tests expect exactly 0
    // after a drag, because one unmatched hide would leave the user without a cursor.
    int CursorCount() { return h.GetApp().m_ShowCursorCount; }
    POINT Screen(POINT pt) {
        slider.ClientToScreen(&pt);
        return pt;
    }
    POINT CursorPos() {
        POINT p{};
        wk::GetCursorPos(&p);
        return p;
    }
    // A relative drag as the pinned cursor gives it: every move is measured from the anchor.
    void MoveBy(POINT anchor, int dx, int dy = 0) {
        h.Move(slider, POINT{anchor.x + dx, anchor.y + dy});
    }

    // Members are destroyed in reverse order, so the slider goes first, then its parent page, and
    // the harness last. Keep the harness on top.
    Harness h;
    test::TestPage page;
    Slider slider;
};

using BaseSlider = SliderFixture<CSliderBackgroundCtrl>;
using BandSlider = SliderFixture<CSliderBackgroundCtrlVertTop>;

// 200 x 20: the track runs from x = 4 to 196 (192 px) and the thumb is 6 x 6.
TEST_F(BaseSlider, AClickBesideTheThumbJumpsInImmediateModeAndOnlyReportsInDeferredMode) {
    Make(200, 20);
    // At value 0 the thumb's centre is at x = 4, so x = 100 is a click on the bare track.
    // Immediate mode takes the value found there; deferred mode keeps 0 but still sends its one
    // change message.
    struct Case {
        bool deferred;
        int expectPos;
    } cases[] = {{false, 50}, {true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deferred);
        slider.SetPos(0);
        slider.SetDeferredDrag(c.deferred);
        page.entries.clear();
        h.Press(slider, POINT{100, 10}); // (100 - 4) x 100 / 192 = 50
        EXPECT_EQ(slider.GetPos(), c.expectPos);
        EXPECT_EQ(Count(WM_SLIDER_CHANGED), 1);
        EXPECT_EQ(wk::GetCapture(), slider.m_hWnd);
        h.Release(slider, POINT{100, 10});
        EXPECT_EQ(Count(WM_SLIDER_DRAGEND), 1);
        EXPECT_EQ(wk::GetCapture(), 0u);
    }
    // A press on the thumb itself changes nothing.
    slider.SetPos(50);
    page.entries.clear();
    // Value 50 lies at 4 + 50 x 192 / 100 = 100, with 3 px of thumb on either side. Treated as a
    // track click, the press at x = 98 would give 48, so a count of 0 shows that the thumb is
    // tested first.
    const RECT thumb = slider.GetThumbRect();
    EXPECT_EQ(thumb, (RECT{97, 7, 103, 13}));
    h.Press(slider, POINT{thumb.left + 1, 10});
    EXPECT_EQ(Count(WM_SLIDER_CHANGED), 0);
    h.Release(slider, POINT{thumb.left + 1, 10});
}

TEST_F(BaseSlider, TheAutomaticFactorMakesTenPixelsOneUnitAndTheCursorStaysPinned) {
    Make(200, 20);
    slider.SetDeferredDrag(false);
    // The ends may come in either order; this gives 0..3600. Value 1000 puts the thumb's centre at
    // about 4 + 1000 x 192 / 3600 = 57, and pressing there starts a drag without a jump.
    slider.SetRange(3600, 0);
    slider.SetPos(1000);
    const RECT t = slider.GetThumbRect();
    const POINT anchor{(t.left + t.right) / 2, 10};
    h.Press(slider, anchor);
    // The press alone leaves the cursor visible; it disappears with the first movement.
    EXPECT_EQ(CursorCount(), 0);
    // The cursor returns to the anchor after a move, so the next one starts there again and ten
    // moves of 10 px make 100 px.
    for (int i = 0; i < 10; ++i) {
        MoveBy(anchor, 10);
        EXPECT_LT(CursorCount(), 0);
        EXPECT_EQ(CursorPos(), Screen(anchor)) << "move " << i;
    }
    // 100 x 3600 / 192 x (200 x 0.1 / 3600) = 10.4
    EXPECT_EQ(slider.GetPos(), 1010);
    EXPECT_EQ(slider.GetDragMoveCount(), 10);
    h.Release(slider, anchor);
    EXPECT_EQ(CursorCount(), 0);
    // On release the cursor reappears at the thumb's present centre, not at the anchor, so the
    // expected point is worked out after the drag.
    const RECT after = slider.GetThumbRect();
    EXPECT_EQ(CursorPos(),
              Screen(POINT{(after.left + after.right) / 2, (after.top + after.bottom) / 2}));
    EXPECT_EQ(slider.GetDragMoveCount(), 0);
}

TEST_F(BaseSlider, ADragPastAnEndStopsThereAndFollowsBackAtOnce) {
    Make(200, 20);
    slider.SetDeferredDrag(false);
    slider.SetAutoDragFactor(false);
    slider.SetDragFactor(1.0);
    slider.SetPos(95);
    // Value 95 lies at 4 + 95 x 192 / 100 = 186.4, so x = 185 grabs the thumb and the drag starts
    // from 95.
    const POINT anchor{185, 10};
    h.Press(slider, anchor);
    MoveBy(anchor, 40); // +20.8 units: stops at 100
    EXPECT_EQ(slider.GetPos(), 100);
    // The excess of the last move is dropped at the end of the range, so the way back counts from
    // 100. Had it been kept, 95 + 20.8 - 2.08 = 113.7 would still show as 100 and the thumb would
    // seem stuck.
    MoveBy(anchor, -4); // -2.08 units from the end
    EXPECT_EQ(slider.GetPos(), 98);
    h.Release(slider, anchor);
}

TEST_F(BaseSlider, DeferredModeReportsItsFirstMoveThenTheDeltaAndEndsWithDragEnd) {
    Make(200, 20);
    slider.SetPos(50);
    const POINT anchor{100, 10};
    h.Press(slider, anchor);
    page.entries.clear();
    // The automatic factor is 200 x 0.1 / 100 = 0.2, so a pixel is 100 / 192 x 0.2 = 0.1 unit and
    // the whole-unit delta is still 0 after both moves.
    MoveBy(anchor, 1); // less than a unit: still reported, being the first move
    EXPECT_EQ(Count(WM_SLIDER_CHANGED), 1);
    EXPECT_TRUE(slider.IsDeferredDragging());
    MoveBy(anchor, 1); // still under one unit: nothing
    EXPECT_EQ(Count(WM_SLIDER_CHANGED), 1);
    slider.SetAutoDragFactor(false); // 10 px = 5.2 units
    for (int i = 0; i < 30; ++i)
        MoveBy(anchor, 10);
    // Thirty moves of 5.2 units add up to about 156, far more than the 50 left above the value.
    // The clamped delta stops at 100, not at those remaining 50.
    EXPECT_EQ(slider.GetPos(), 50);             // the value stays
    EXPECT_GT(slider.GetDragDelta(), 100 - 50); // unclamped in deferred mode
    EXPECT_EQ(slider.GetClampedDragDelta(), 100);
    h.Release(slider, anchor);
    // The order matters to a parent that commits its change on the drag end: it must have been
    // told of the movement before that.
    ASSERT_GE(page.entries.size(), 2u);
    EXPECT_EQ(page.entries[page.entries.size() - 2].msg, WM_SLIDER_CHANGED);
    EXPECT_EQ(page.entries.back().msg, WM_SLIDER_DRAGEND);
    EXPECT_EQ(wk::HWND(page.entries.back().wParam), slider.m_hWnd);
}

TEST_F(BaseSlider, LosingTheCaptureEndsTheDragLikeARelease) {
    Make(200, 20);
    const POINT anchor{100, 10};
    h.Press(slider, anchor);
    MoveBy(anchor, 10);
    EXPECT_LT(CursorCount(), 0);
    // Releasing the capture from outside stands for something else taking the mouse. No button
    // release comes through the slider then, so the capture change has to end the drag, show the
    // cursor and send the single drag end.
    wk::ReleaseCapture();
    h.Pump();
    EXPECT_FALSE(slider.IsDragging());
    EXPECT_EQ(Count(WM_SLIDER_DRAGEND), 1);
    EXPECT_EQ(CursorCount(), 0);
}

TEST_F(BaseSlider, GreyingAndEnabling) {
    Make(200, 20);
    gfx::Image& picture = slider.GetBackgroundImage();
    ASSERT_TRUE(picture.Create(200, 20));
    // The lower rows get another colour, so equal greys in rows 0 and 19 prove that row 0 was
    // copied down and not that each row was converted by itself.
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 20; ++y)
            picture.SetPixel(x, y, y == 0 ? 0xFF00FF80u : 0xFF123456u);
    // Starts at a value that is neither answer, so the 0 below shows that the call wrote it.
    int rebuild = -1;
    slider.EnableSlider(false, rebuild);
    EXPECT_EQ(rebuild, 0);
    EXPECT_TRUE(slider.IsBackgroundGreyed());
    // 0x00 -> 32, 0xFF -> 159, 0x80 -> 96, taken from the first row for every row.
    EXPECT_EQ(picture.GetPixel(7, 0), 0xFF209F60u);
    EXPECT_EQ(picture.GetPixel(7, 19), 0xFF209F60u);
    EXPECT_EQ(slider.EnableSlider(false, rebuild), 1); // already so

    slider.EnableSlider(true, rebuild);
    // Greying overwrote the picture's pixels, so enabling cannot bring the colours back; the 1
    // passes that job to the owner.
    EXPECT_EQ(rebuild, 1);
    EXPECT_TRUE(slider.IsWindowEnabled());
    EXPECT_EQ(picture.GetPixel(7, 0), 0xFF209F60u); // until the owner repaints it
}

TEST_F(BaseSlider, RangesFactorsAndOddSizes) {
    Make(200, 20);
    slider.SetPos(70);
    // The ends are swapped to 10..60 first, and 70 is then clamped to 60.
    slider.SetRange(60, 10);
    int lo = 0, hi = 0;
    slider.GetRange(lo, hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 60);
    EXPECT_EQ(slider.GetPos(), 60);
    slider.SetPos(-1000000);
    EXPECT_EQ(slider.GetPos(), 10);
    slider.SetRange(5, 5); // one unit wide in the mapping
    EXPECT_EQ(slider.Range(), 1);
    EXPECT_EQ(slider.GetPos(), 5);

    // With the automatic factor off, GetDragFactor returns the factor that was set, which the
    // cases below rely on.
    slider.SetAutoDragFactor(false);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double in, expect;
    } cases[] = {{0.5, 0.5}, {0.0, 1.0}, {-2.0, 1.0}, {nan, 1.0}, {INFINITY, 1.0}};
    // The cases run in order on one slider: 0 sets 1.0, and the refused inputs after it leave that
    // 1.0 in place. NaN needs its own case because it compares false with everything, so a plain
    // test for f < 0 would let it into the accumulator.
    for (const Case& c : cases) {
        slider.SetDragFactor(c.in);
        EXPECT_EQ(slider.GetDragFactor(), c.expect) << c.in;
    }

    // Tiny windows paint and take a drag without leaving their range.
    for (int size : {0, 16}) {
        // The track loses 4 px at both ends, so 16 px leave a track of 8 px and 0 px leave none.
        // The mapping from pixels to values must cope with both.
        SCOPED_TRACE(size);
        slider.MoveWindow(RECT{10, 10, 10 + size, 10 + size});
        slider.SetRange(0, 100);
        slider.SetDeferredDrag(false);
        (void)Shot();
        h.Press(slider, POINT{size / 2, size / 2});
        MoveBy(POINT{size / 2, size / 2}, 50);
        h.Release(slider, POINT{size / 2, size / 2});
        EXPECT_GE(slider.GetPos(), 0);
        EXPECT_LE(slider.GetPos(), 100);
    }
}

TEST_F(BaseSlider, APictureOfAnotherSizeIsDrawnWithoutReadingPastItsEnd) {
    Make(200, 20);
    gfx::Image& picture = slider.GetBackgroundImage();
    ASSERT_TRUE(picture.Create(50, 5));
    picture.Fill(0xFFFF0000u);
    const gfx::Image shot = Shot();
    // The first point is inside the 50 x 5 picture and the second beyond it, so the picture is not
    // stretched. Value 0 keeps the thumb at x = 1 to 7, clear of both points.
    EXPECT_EQ(test::At(shot, 20, 2), RGB(255, 0, 0));
    EXPECT_NE(test::At(shot, 150, 15), RGB(255, 0, 0));
}

// ---- the band slider: 30 x 110 vertical, the track from y = 4 to 106 (102 px) ----

TEST_F(BandSlider, ThumbGeometryCoveringAndCentreMark) {
    Make(30, 110);
    slider.SetVertical(true);
    slider.SetRange(0, 100);
    slider.SetPos(50);
    EXPECT_EQ(slider.GetBandTrackRect(), (RECT{0, 4, 30, 106}));
    EXPECT_EQ(slider.GetBandThumbRect(), (RECT{0, 52, 29, 58})); // 106 - 51 - 3
    gfx::Image& picture = slider.GetBackgroundImage();
    ASSERT_TRUE(picture.Create(1, 110)); // one pixel wide: stretched across
    picture.Fill(0xFF00C000u);
    const gfx::Image shot = Shot();
    EXPECT_EQ(test::At(shot, 15, 90), RGB(0, 0xC0, 0)); // below the value: the picture
    EXPECT_EQ(test::At(shot, 15, 20), wk::GetSysColor(wk::COLOR_BACKGROUND)); // above: covered
    // At value 50 the thumb (52 to 58) hides the middle of the track, (4 + 106) / 2 = 55. At 10
    // the value line is at 106 - 10.2 = 95.8, so row 55 is free to show the mark over the cover.
    slider.SetPos(10);
    const gfx::Image low = Shot();
    EXPECT_EQ(test::At(low, 15, 55), wk::GetSysColor(wk::COLOR_INACTIVEBORDER)); // the centre mark
    EXPECT_EQ(test::At(low, 3, 55), wk::GetSysColor(wk::COLOR_BACKGROUND));      // outside its half
    slider.ShowCenterMark(false);
    EXPECT_EQ(test::At(Shot(), 15, 55), wk::GetSysColor(wk::COLOR_BACKGROUND));

    // Horizontal: the thumb is 4 px wide and centred on the value.
    slider.SetVertical(false);
    // A width of 110 px gives the same 102 px track as before, and the value is still 10.
    slider.MoveWindow(RECT{10, 10, 120, 30});
    EXPECT_EQ(slider.GetBandThumbRect(), (RECT{12, 0, 16, 19})); // 4 + 10 x 102 / 100 - 2
}

TEST_F(BandSlider, TheDragWaitsForThreePixelsGoesUpAndClampsWithoutLag) {
    Make(30, 110);
    slider.SetVertical(true);
    slider.SetRange(0, 100);
    slider.SetPos(95);
    slider.SetAutoDragFactor(false);
    const RECT t = slider.GetBandThumbRect();
    const POINT anchor{15, (t.top + t.bottom) / 2};
    EXPECT_EQ(slider.HitTest(POINT{15, t.top - 1}), 1); // the thumb, grown by a pixel
    // One pixel further out misses the grown thumb. Unlike the one-value slider, this one does not
    // jump to such a press.
    h.Press(slider, POINT{15, t.top - 2});
    EXPECT_EQ(slider.GetDragPart(), -1);
    h.Release(slider, POINT{15, t.top - 2});
    h.Press(slider, anchor);
    EXPECT_EQ(slider.GetDragPart(), 1);
    EXPECT_EQ(Count(WM_SLIDER_DRAGBEGIN), 1);
    EXPECT_EQ(wk::HWND(page.Of(WM_SLIDER_DRAGBEGIN)[0].lParam), slider.m_hWnd);
    // Movement under the threshold is not added later: the next 3 px alone give 3 x 100 / 102 =
    // 2.94, and 97.94 is cut to 97. With these 2 px included the value would be 99.
    MoveBy(anchor, 0, -2); // under the threshold
    EXPECT_EQ(slider.GetPos(), 95);
    EXPECT_EQ(CursorCount(), 0);
    MoveBy(anchor, 0, -3); // upward: +2.9
    EXPECT_LT(CursorCount(), 0);
    EXPECT_EQ(slider.GetPos(), 97);
    MoveBy(anchor, 0, -40); // far past the end
    EXPECT_EQ(slider.GetPos(), 100);
    // Counted from the end, not from the overshoot: 100 - 2.94 = 97.06, cut to 97.
    MoveBy(anchor, 0, 3); // back at once
    EXPECT_EQ(slider.GetPos(), 97);
    h.SetKeyState(wk::VK_CONTROL, true);
    // The key state is read when the factor is asked for, so Ctrl overrides the 0.1 while it is
    // held and leaves the setting untouched.
    slider.SetDragFactor(0.1);
    EXPECT_EQ(slider.GetDragFactor(), 1.0);
    h.SetKeyState(wk::VK_CONTROL, false);
    EXPECT_EQ(slider.GetDragFactor(), 0.1);
    h.Release(slider, anchor);
    EXPECT_EQ(Count(WM_SLIDER_DRAGEND), 1);
    EXPECT_EQ(CursorCount(), 0);

    // A click beside the thumb does nothing.
    page.entries.clear();
    h.Click(slider, POINT{15, 100});
    EXPECT_EQ(Count(WM_SLIDER_DRAGBEGIN) + Count(WM_SLIDER_CHANGED), 0);
    EXPECT_EQ(slider.GetPos(), 97);
}

TEST_F(BandSlider, RangeChangesLeaveTheValueAndSetPosClamps) {
    Make(30, 110);
    slider.SetPos(80);
    slider.SetRange(50, 0);
    // The value may lie outside the range after SetRange, here 80 in 0..50, until the owner calls
    // SetPos.
    EXPECT_EQ(slider.GetPos(), 80);
    slider.SetPos(80);
    EXPECT_EQ(slider.GetPos(), 50);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

using RangeSlider = SliderFixture<CSliderBackgroundCtrlVert>;

// Horizontal, 200 x 20 over 0..196 with the factor 1: the drag track is 196 px (2 .. 198), so a
// pixel of movement is one unit; value v lies at x = v x 200 / 196.
class HorizontalRange : public RangeSlider {
protected:
    // One pixel per unit holds for movement, while the thumbs are placed over the full 200 px.
    // With the automatic factor a pixel would be about a tenth of a unit, and the distances in
    // these tests would no longer fit.
    void SetUp() override {
        Make(200, 20);
        slider.SetVertical(false);
        slider.SetRange(0, 196);
        slider.SetAutoDragFactor(false);
        slider.SetDragFactor(1.0);
    }
    int Low() const {
        int l = 0, hgh = 0;
        slider.GetValues(l, hgh);
        return l;
    }
    int High() const {
        int l = 0, hgh = 0;
        slider.GetValues(l, hgh);
        return hgh;
    }
    POINT Centre(const RECT& r) const { return POINT{(r.left + r.right) / 2, 10}; }
};

TEST_F(HorizontalRange, ValuesAreClampedOrWrapped) {
    // Wrapping uses the range's width as its period: 206 - 196 = 10, -10 + 196 = 186 and -397 + 3
    // x 196 = 191. In straight mode a low value above the high one gives way, so 70 and 30 become
    // 30 and 30.
    struct Case {
        bool cyclic;
        int low, high, expectLow, expectHigh;
    } cases[] = {
        {false, 70, 30, 30, 30},  {false, -50, 500, 0, 196},
        {false, 10, 20, 10, 20},  {true, -10, 206, 186, 10},
        {true, 150, 50, 150, 50}, {true, 196 * 3 + 5, -196 * 2 - 5, 5, 191},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << " " << c.high << " cyclic " << c.cyclic);
        slider.SetCyclic(c.cyclic);
        slider.SetValues(c.low, c.high);
        EXPECT_EQ(Low(), c.expectLow);
        EXPECT_EQ(High(), c.expectHigh);
    }
    EXPECT_EQ(slider.WrapValue(200), 4);
    EXPECT_EQ(slider.WrapValue(-4), 192);
    EXPECT_EQ(slider.WrapValue(100), 100);
}

TEST_F(HorizontalRange, HitTestInStraightAndWrappedStates) {
    // Both thumbs lie on the inner side of their value lines: 50 is at x = 51 and its thumb
    // reaches right to 55, 150 is at x = 153 and its thumb reaches left to 149.
    slider.SetValues(50, 150); // low thumb [51, 55], high thumb [149, 153]
    EXPECT_EQ(slider.GetLowThumbRect(), (RECT{51, 0, 55, 19}));
    EXPECT_EQ(slider.GetHighThumbRect(), (RECT{149, 0, 153, 19}));
    // In the wrapped cases the band runs from 150 up through the end and on from 0 to 50. So 20
    // and 180 lie in it, and 100 falls in the gap.
    struct Case {
        bool cyclic;
        int low, high, x, part;
    } cases[] = {
        {false, 50, 150, 53, 0},  {false, 50, 150, 151, 1},  {false, 50, 150, 100, 3},
        {false, 50, 150, 20, -1}, {false, 50, 150, 180, -1}, {true, 150, 50, 20, 3},
        {true, 150, 50, 180, 3},  {true, 150, 50, 100, -1},  {true, 150, 50, 155, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << " cyclic " << c.cyclic);
        // The mode has to be set before the values: in straight mode 150 and 50 would be stored as
        // 50 and 50, and the wrapped state would be lost.
        slider.SetCyclic(c.cyclic);
        slider.SetValues(c.low, c.high);
        EXPECT_EQ(slider.IsWrapped(), c.low > c.high);
        EXPECT_EQ(slider.HitTest(POINT{c.x, 10}), c.part);
    }
}

TEST_F(HorizontalRange, StraightLimitsKeepTheWedgesInsideAndTheThumbFollowsBack) {
    slider.SetSoftness(0.1, 0.1); // 20 units each
    slider.SetValues(50, 100);
    POINT a = Centre(slider.GetHighThumbRect());
    h.Press(slider, a);
    EXPECT_EQ(slider.GetDragPart(), 1);
    MoveBy(a, 150);
    // The wedge above the high value needs 0.1 x 196 = 19.6, rounded to 20, so 100 + 150 stops at
    // 196 - 20 = 176.
    EXPECT_EQ(High(), 176);
    MoveBy(a, -10); // back at once
    EXPECT_EQ(High(), 166);
    MoveBy(a, -200); // the high thumb cannot pass the low value
    EXPECT_EQ(High(), 50);
    h.Release(slider, a);

    slider.SetValues(50, 100);
    a = Centre(slider.GetLowThumbRect());
    h.Press(slider, a);
    EXPECT_EQ(slider.GetDragPart(), 0);
    // The lower wedge limits the low value in the same way: 50 - 100 stops at 20, and the next 5
    // px count from there.
    MoveBy(a, -100);
    EXPECT_EQ(Low(), 20);
    MoveBy(a, 5);
    EXPECT_EQ(Low(), 25);
    h.Release(slider, a);
}

TEST_F(HorizontalRange, ABandStoppedAtAnEndFollowsOnlyAfterTheOvershoot) {
    slider.SetSoftness(0.1, 0.1);
    slider.SetValues(50, 100);
    const POINT a{76, 10};
    ASSERT_EQ(slider.HitTest(a), 3);
    h.Press(slider, a);
    EXPECT_EQ(slider.GetDragPart(), 3);
    // The high value has 76 units of room, so both values move by 76 and the other 74 are kept,
    // unlike with a single thumb. Going back 10 leaves 64 of them; 70 more use those up and move
    // the band by 6. Its width of 50 is preserved.
    MoveBy(a, 150); // 74 past the limit
    EXPECT_EQ(Low(), 126);
    EXPECT_EQ(High(), 176);
    MoveBy(a, -10);
    EXPECT_EQ(High(), 176);
    MoveBy(a, -70);
    EXPECT_EQ(High(), 170);
    EXPECT_EQ(Low(), 120);
    h.Release(slider, a);
}

TEST_F(HorizontalRange, ThumbsSqueezedAtAnEndArePulledApart) {
    slider.SetValues(0, 0);
    // With both values at the minimum only the high one can move, so the press must pick it;
    // choosing the low thumb would leave the pair stuck.
    h.Press(slider, POINT{2, 10});
    EXPECT_EQ(slider.GetDragPart(), 1);
    MoveBy(POINT{2, 10}, 20);
    EXPECT_EQ(High(), 20);
    EXPECT_EQ(Low(), 0);
    h.Release(slider, POINT{2, 10});

    slider.SetValues(196, 196);
    // The mirror case at the maximum: only the low value has room, so it is the one picked.
    h.Press(slider, POINT{198, 10});
    EXPECT_EQ(slider.GetDragPart(), 0);
    MoveBy(POINT{198, 10}, -20);
    EXPECT_EQ(Low(), 176);
    EXPECT_EQ(High(), 196);
    h.Release(slider, POINT{198, 10});
}

TEST_F(HorizontalRange, CyclicThumbsKeepTheSoftGapAndWrap) {
    slider.SetCyclic(true);
    slider.SetSoftness(0.1, 0.5); // s = 20
    slider.SetValues(150, 50);
    POINT a = Centre(slider.GetHighThumbRect());
    h.Press(slider, a);
    ASSERT_EQ(slider.GetDragPart(), 1);
    // Both wedges share the gap from the high value up to the low one, so the full 20 units are
    // kept free there, whatever the 0.5 share says: 150 - 20 = 130.
    MoveBy(a, 100); // towards the low value: stops 20 short of it
    EXPECT_EQ(High(), 130);
    h.Release(slider, a);

    slider.SetSoftness(0, 0);
    slider.SetValues(10, 60);
    a = Centre(slider.GetLowThumbRect());
    h.Press(slider, a);
    ASSERT_EQ(slider.GetDragPart(), 0);
    // 10 - 30 = -20 wraps to 176. The low value now lies above the high one, which stays at 60, so
    // the selection runs through the end of the range.
    MoveBy(a, -30); // through the minimum
    EXPECT_EQ(Low(), 176);
    EXPECT_EQ(High(), 60);
    h.Release(slider, a);
}

TEST_F(HorizontalRange, DoubleClickSelectsAllOnceAndCtrlDragsAtTrackScale) {
    slider.SetCyclic(true);
    slider.SetSoftness(0.3, 0.2);
    slider.SetValues(150, 50);
    h.DoubleClick(slider, POINT{100, 10});
    EXPECT_EQ(Count(WM_SLIDER_RANGERESET), 1);
    EXPECT_EQ(wk::HWND(page.Of(WM_SLIDER_RANGERESET)[0].lParam), slider.m_hWnd);
    double a = -1, b = -1;
    slider.GetSoftness(a, b);
    EXPECT_EQ(a, 0.0);
    EXPECT_EQ(b, 0.5);
    EXPECT_EQ(Low(), 0);
    EXPECT_EQ(High(), 196);
    // The whole range is already selected, so the second double click must send no message and
    // leave this softness alone; a reset would turn the 0.3 back into 0.
    slider.SetSoftness(0.3, 0.2);
    h.DoubleClick(slider, POINT{100, 10});
    EXPECT_EQ(Count(WM_SLIDER_RANGERESET), 1);
    slider.GetSoftness(a, b);
    EXPECT_EQ(a, 0.3);

    // By the automatic rule the factor is 200 x 0.1 / 196, about 0.1; Ctrl replaces it with 1 just
    // as it does a set factor.
    slider.SetAutoDragFactor(true);
    EXPECT_LT(slider.GetDragFactor(), 1.0);
    h.SetKeyState(wk::VK_CONTROL, true);
    EXPECT_EQ(slider.GetDragFactor(), 1.0);
    h.SetKeyState(wk::VK_CONTROL, false);
}

// Vertical, 20 x 200 over 0..1000 with a tip.
TEST_F(RangeSlider, TheValueTipShowsTheValueBesideTheThumbAndTheTimerHidesIt) {
    Make(20, 200);
    slider.SetRange(0, 1000);
    slider.SetValueSuffix("%");
    ASSERT_TRUE(slider.CreateValueTip());
    slider.SetTipCaption("Hue");
    // Values are tenths of the shown unit, so 425 reads 42.5; the suffix follows directly and the
    // caption goes on a second line.
    slider.SetValues(425, 800);
    wk::Edit other;
    ASSERT_TRUE(other.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{100, 10, 200, 30}, &page, 301));
    // The focus is parked in another control to show that the tip appears without taking it.
    other.SetFocus();
    const RECT lo = slider.GetLowThumbRect(); // low value line at 200 - 85 = 115
    EXPECT_EQ(lo, (RECT{0, 109, 19, 115}));
    const POINT over{10, 112};
    h.Move(slider, over);
    EXPECT_EQ(slider.GetHotPart(), 0);
    ASSERT_TRUE(slider.IsTipShown());
    EXPECT_EQ(slider.GetValueTip().GetText(), "42.5%\nHue");
    EXPECT_EQ(wk::GetFocus(), other.m_hWnd);
    const RECT tip = slider.GetValueTip().GetScreenRect();
    POINT thumbLeft{lo.left, (lo.top + lo.bottom) / 2};
    slider.ClientToScreen(&thumbLeft);
    // The tip stands left of the thumb with a gap of 1 px. Its vertical centre may be 1 px off
    // because halving odd heights rounds.
    EXPECT_EQ(tip.right, thumbLeft.x - 1);
    EXPECT_LE(std::abs((tip.top + tip.bottom) / 2 - thumbLeft.y), 1);

    // The pointer still over the thumb: the tip stays; gone from the slider: the timer hides it.
    wk::SetCursorPos(Screen(over).x, Screen(over).y);
    // The timer runs every 250 ms, so 300 ms let a tick pass with the cursor where it was just
    // placed.
    h.Advance(300);
    EXPECT_TRUE(slider.IsTipShown());
    // This point is still inside the window, but above the high value's line at 200 - 160 = 40, so
    // it hits no part.
    const POINT away = Screen(POINT{10, 5});
    wk::SetCursorPos(away.x, away.y);
    h.Advance(300);
    EXPECT_FALSE(slider.IsTipShown());
    EXPECT_EQ(slider.GetHotPart(), -1);

    // Over the band or nothing there is no tip.
    h.Move(slider, over);
    ASSERT_TRUE(slider.IsTipShown());
    h.Move(slider, POINT{10, 60}); // between the thumbs: the band
    EXPECT_EQ(slider.GetHotPart(), 3);
    EXPECT_FALSE(slider.IsTipShown());
}

TEST(TrackingTip, ShownMovedAndHiddenWithoutTakingTheFocus) {
    Harness h;
    test::TestPage page;
    ASSERT_TRUE(page.Create());
    wk::Edit edit;
    ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 100, 30}, &page, 1));
    edit.SetFocus();
    wk::TrackingTip tip;
    ASSERT_TRUE(tip.Create(&page));
    tip.SetText("42.5%\nSaturation");
    // The tip must be wider than its longer line, which leaves room for a margin around the text.
    const SIZE size = tip.GetSize();
    EXPECT_GT(size.cx, tip.MeasureText("Saturation"));
    EXPECT_GT(size.cy, 0);
    tip.ShowAt(POINT{300, 200});
    EXPECT_TRUE(tip.IsShown());
    EXPECT_EQ(tip.GetScreenRect(), (RECT{300, 200, 300 + size.cx, 200 + size.cy}));
    EXPECT_EQ(wk::GetFocus(), edit.m_hWnd);
    // A second ShowAt moves the tip that is already showing; it need not be hidden first.
    tip.ShowAt(POINT{320, 210});
    EXPECT_EQ(tip.GetScreenRect().left, 320);
    tip.Hide();
    EXPECT_FALSE(tip.IsShown());
    EXPECT_EQ(wk::GetFocus(), edit.m_hWnd);
}

} // namespace
} // namespace qc::ui
