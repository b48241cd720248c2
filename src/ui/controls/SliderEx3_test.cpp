/*
 * Drives a real slider with simulated mouse input, advanced time and rendered pixels, and checks
 * the values it holds and the messages its parent page records. SetUp puts the slider in place of
 * a static control and empties the record, so counts start at zero and add up through a test
 * unless it clears them. The expected numbers follow from the fixture's 300 x 30 size and the
 * default range 0..100.
 */
#include "ui/controls/SliderEx3.h"

#include <gtest/gtest.h>

#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ColorShades.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

// Spelled out as offsets from WM_USER, so a changed message number in the control makes the counts
// fail.
constexpr UINT kFinal = wk::WM_USER + 8;
constexpr UINT kChanging = wk::WM_USER + 9;
constexpr UINT kMarkersDone = wk::WM_USER + 10;
constexpr UINT kSelStart = wk::WM_USER + 11;
constexpr UINT kSelEnd = wk::WM_USER + 12;

// A 300 x 30 slider with markers: the channel runs from x = 20 to 280 (rows 12 to 17) and value v
// lies at x = trunc(2.6 v + 12) + 8 on the default range 0..100.
class SliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.Create());
        wk::Static placeholder;
        ASSERT_TRUE(placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 310, 40},
                                       &page, 200));
        // The slider takes over the existing window, which keeps its control id and its place in
        // the page.
        ASSERT_TRUE(slider.SubclassWindow(placeholder.m_hWnd));
        h.Pump();
        // Drops whatever creation and the first paint sent, so that later counts cover only the
        // test's own actions.
        page.entries.clear();
    }
    int Count(UINT msg) const { return page.Count(msg); }
    // A point of the channel that gives a value (the pixel after the value's own, which may still
    // belong to the value below).
    POINT At(int value) const { return POINT{slider.ValueToPixel(value) + 1, 14}; }
    // Renders the slider anew on each call, so it shows the state at that moment.
    std::uint32_t Pixel(int x, int y) { return h.Render(slider).GetPixel(x, y); }

    Harness h;
    test::TestPage page;
    CSliderEx3 slider;
};

TEST_F(SliderTest, ThePlaceholderIsReplacedInPlace) {
    EXPECT_EQ(slider.GetDlgCtrlID(), 200u);
    EXPECT_EQ(page.GetDlgItemHwnd(200), slider.m_hWnd);
    EXPECT_EQ(slider.GetRectInParent(), (RECT{10, 10, 310, 40}));
    EXPECT_EQ(slider.GetChannelRect(), (RECT{20, 12, 280, 18}));
    EXPECT_EQ(slider.ValueToPixel(50), 150);
    EXPECT_EQ(slider.ValueFromPixel(150), 50);
    slider.SetPos(50);
    // Left is 260 * 50 / 100 + 8 = 138. The height is 10, the set 8 plus one row above and one
    // below.
    EXPECT_EQ(slider.GetThumbRect(), (RECT{138, 10, 162, 20}));
}

TEST_F(SliderTest, AClickJumpsThereAndTheReleaseMakesItFinal) {
    // x = 150 gives (150 - 20) * 100 / 260 = 50. The press alone already moves the thumb, and the
    // parent hears of a change but of nothing final.
    h.Press(slider, POINT{150, 14});
    EXPECT_EQ(slider.m_nPos, 50);
    EXPECT_EQ(Count(kChanging), 1);
    EXPECT_EQ(Count(kFinal), 0);
    EXPECT_EQ(wk::HWND(page.Of(kChanging)[0].wParam), slider.m_hWnd);
    EXPECT_EQ(wk::GetCapture(), slider.m_hWnd);
    h.Release(slider, POINT{150, 14});
    EXPECT_EQ(Count(kFinal), 1);
    EXPECT_EQ(wk::GetCapture(), 0u);
    EXPECT_EQ(wk::GetCursor(), wk::IDC_HAND);

    // Outside the selection the thumb stops at its end.
    slider.SetSelection(30, 60);
    h.Click(slider, At(90));
    EXPECT_EQ(slider.m_nPos, 60);
}

TEST_F(SliderTest, RestingDuringADragMakesThePositionFinalOnce) {
    h.Press(slider, At(40));
    // 600 ms are 30 ticks, one short of the 31 that count as a rest.
    h.Advance(600);
    EXPECT_EQ(Count(kFinal), 0);
    h.Advance(20); // 31 quiet ticks of 20 ms
    EXPECT_EQ(Count(kFinal), 1);
    // A rest is reported once; staying still for longer adds nothing until the value changes
    // again.
    h.Advance(2000);
    EXPECT_EQ(Count(kFinal), 1);
    h.Move(slider, At(70)); // moving again and resting gives another
    EXPECT_EQ(Count(kChanging), 2);
    h.Advance(300);
    h.Move(slider, At(71)); // a change starts the count again
    h.Advance(600);
    EXPECT_EQ(Count(kFinal), 1);
    h.Advance(40);
    EXPECT_EQ(Count(kFinal), 2);
    // The release sends its own final message even though the rest at 71 has already sent one.
    h.Release(slider, At(71));
    EXPECT_EQ(Count(kFinal), 3);

    // Without the settle notification only the release makes it final.
    slider.SetSettleNotify(FALSE);
    h.Press(slider, At(20));
    h.Advance(2000);
    EXPECT_EQ(Count(kFinal), 3);
    h.Release(slider, At(20));
    EXPECT_EQ(Count(kFinal), 4);
}

TEST_F(SliderTest, MarkersMoveTheSelectionAndPushThePosition) {
    slider.SetPos(50);
    const RECT start = slider.GetStartMarkerRect();
    EXPECT_EQ(start, (RECT{13, 5, 27, 12}));
    // y = 8 lies above both the channel (from row 12) and the thumb (from row 10), so the press
    // reaches the start marker.
    h.Press(slider, POINT{20, 8});
    h.Move(slider, At(70));
    int s = 0, e = 0;
    slider.GetSelection(s, e);
    EXPECT_EQ(s, 70);
    EXPECT_EQ(Count(kSelStart), 1);
    EXPECT_EQ(slider.m_nPos, 70); // pushed along with the start
    // The pushed position arrives as a final message in the middle of the marker drag; no changing
    // message is sent, as the last check confirms.
    EXPECT_EQ(Count(kFinal), 1);
    h.Move(slider, At(99));
    slider.GetSelection(s, e);
    EXPECT_EQ(s, 99);
    h.Move(slider, POINT{2000, 8}); // never past the end
    slider.GetSelection(s, e);
    EXPECT_EQ(s, 100);
    h.Release(slider, At(100));
    EXPECT_EQ(Count(kMarkersDone), 1);
    EXPECT_EQ(Count(kChanging), 0);
}

TEST_F(SliderTest, CloseMarkersLetTheFirstMoveChooseWhichOneIsDragged) {
    struct Case {
        int to;
        int start, end;
        UINT message;
    };
    const Case cases[] = {{38, 38, 52, kSelStart}, {69, 50, 69, kSelEnd}};
    for (const Case& c : cases) {
        slider.SetSelection(50, 52);
        slider.SetPos(51);
        page.entries.clear();
        // The start marker at x = 150 is hit from 143 to 156 and the end marker at 155 from 148 to
        // 161, so 152 sets both drag flags.
        const POINT both{152, 8}; // inside both hit rectangles
        h.Press(slider, both);
        // Moving to 38 passes the start and moves only that marker; moving to 69 passes the end
        // and moves only that one. The other end keeps its value in both cases.
        h.Move(slider, POINT{slider.ValueToPixel(c.to) + 1, 8});
        int s = 0, e = 0;
        slider.GetSelection(s, e);
        EXPECT_EQ(s, c.start);
        EXPECT_EQ(e, c.end);
        EXPECT_EQ(Count(c.message), 1);
        EXPECT_EQ(Count(kSelStart) + Count(kSelEnd), 1);
        h.Release(slider, both);
    }
}

TEST_F(SliderTest, RangesAndSelectionsKeepTheirRules) {
    CSliderEx3 other;
    ASSERT_TRUE(other.CreateEx(0, "CSliderEx3", "", wk::WS_CHILD, RECT{0, 50, 300, 80}, &page, 1));
    slider.SetRange(300, 200);
    other.SetRange(200, 300);
    int a = 0, b = 0, c = 0, d = 0;
    slider.GetRange(a, b);
    other.GetRange(c, d);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(b, 300);
    EXPECT_EQ(c, 200);
    EXPECT_EQ(d, 300);
    // A range outside the selection leaves it reversed; limited, the position is its start.
    slider.GetSelection(a, b);
    EXPECT_EQ(a, 200);
    EXPECT_EQ(b, 100);
    EXPECT_EQ(slider.m_nPos, 200);

    // The selection is never widened by a range.
    CSliderEx3 fresh;
    ASSERT_TRUE(fresh.CreateEx(0, "CSliderEx3", "", wk::WS_CHILD, RECT{0, 90, 300, 120}, &page, 2));
    fresh.SetRange(0, 1000);
    fresh.SetPos(500);
    // The selection is still 0..100 under the range 0..1000, so the limit stops 500 at 100.
    // Switching the limit back on further down clamps the position again at once.
    EXPECT_EQ(fresh.m_nPos, 100);
    fresh.SetLimitToSelection(FALSE);
    fresh.SetPos(500);
    EXPECT_EQ(fresh.m_nPos, 500);
    fresh.SetLimitToSelection(TRUE);
    EXPECT_EQ(fresh.m_nPos, 100);
    fresh.SetSelection(800, 400);
    fresh.GetSelection(a, b);
    EXPECT_EQ(a, 400);
    EXPECT_EQ(b, 800);
    // The reversed pair is sorted to 400..800, and the position 100 is raised to the new start.
    EXPECT_EQ(fresh.m_nPos, 400);
}

TEST_F(SliderTest, AnEmptyRangeCountsAsOneAndEveryClickGivesItsValue) {
    slider.SetRange(0, 0);
    EXPECT_EQ(slider.m_nPos, 0);
    // With a span counted as 1, even x = 279 gives 259 * 1 / 260 = 0. As the position never
    // changes, no changing message is sent.
    for (int x : {20, 100, 279}) {
        h.Click(slider, POINT{x, 14});
        EXPECT_EQ(slider.m_nPos, 0);
    }
    EXPECT_EQ(Count(kChanging), 0);
    EXPECT_EQ(slider.ValueToPixel(0), 20);
}

TEST_F(SliderTest, DisabledTheChannelIgnoresClicksButTheMarkersStillMove) {
    slider.SetEnabled(FALSE);
    h.Click(slider, At(50));
    EXPECT_EQ(slider.m_nPos, 0);
    EXPECT_EQ(Count(kChanging), 0);
    // The end marker sits at x = 280 and is still caught, because the enabled flag guards only the
    // thumb and the channel.
    h.Press(slider, POINT{slider.ValueToPixel(100), 8});
    h.Move(slider, POINT{slider.ValueToPixel(80), 8});
    int s = 0, e = 0;
    slider.GetSelection(s, e);
    EXPECT_EQ(e, 80);
    EXPECT_EQ(Count(kSelEnd), 1);
    h.Release(slider, At(80));
    EXPECT_EQ(Count(kMarkersDone), 1);

    // Markers that are not movable do not react.
    slider.m_bMarkersMovable = 0;
    h.Press(slider, POINT{slider.ValueToPixel(80), 8});
    h.Move(slider, POINT{slider.ValueToPixel(60), 8});
    slider.GetSelection(s, e);
    EXPECT_EQ(e, 80);
    h.Release(slider, At(60));
}

TEST_F(SliderTest, CaptureLostEndsTheDragLikeARelease) {
    h.Press(slider, At(30));
    // Taking the capture away sends the slider WM_CAPTURECHANGED, which ends the drag with a
    // single final message and no button release.
    page.SetCapture();
    EXPECT_EQ(Count(kFinal), 1);
    h.Advance(1000); // the settle timer stopped with the drag
    EXPECT_EQ(Count(kFinal), 1);
    wk::ReleaseCapture();
}

TEST_F(SliderTest, PaintingPutsSpanMarkersAndThumbWhereTheGeometrySays) {
    slider.SetSelection(20, 80);
    slider.SetPos(50);
    // Ten fade steps of 12 ms.
    h.Advance(120); // the thumb fades in when first shown
    EXPECT_EQ(slider.GetThumbFadeLevel(), 10);
    const gfx::Image img = h.Render(slider);
    const RECT span = slider.GetSpanRect();
    const RECT thumb = slider.GetThumbRect();
    EXPECT_EQ(img.GetPixel(span.left + 1, span.top + 2), test::Argb(RGB(127, 201, 250)));
    EXPECT_EQ(img.GetPixel(span.left + 1, span.top + 3), test::Argb(RGB(1, 76, 182)));
    // Left of the span, inside the channel, the page's background shows through because the
    // channel is only an outline.
    EXPECT_EQ(img.GetPixel(span.left - 3, span.top + 3),
              test::Argb(wk::GetSysColor(wk::COLOR_BTNFACE)));
    EXPECT_EQ(img.GetPixel(thumb.left, thumb.top + 4), test::Argb(RGB(1, 76, 182))); // the frame
    // 12 pixels in is the plain middle third of the 24 pixel thumb, free of gradient and frame.
    EXPECT_EQ(img.GetPixel(thumb.left + 12, thumb.top + 4), test::Argb(RGB(127, 201, 250)));
    // The markers' tips touch the channel at the span's ends, their tops 8 rows up.
    const COLORREF marker = Darken(80, wk::GetSysColor(wk::COLOR_BTNSHADOW));
    EXPECT_EQ(img.GetPixel(span.left, 11), test::Argb(marker));
    EXPECT_EQ(img.GetPixel(span.right - 1, 11), test::Argb(marker));
    EXPECT_EQ(img.GetPixel(span.left - 7, 4), test::Argb(marker));
    EXPECT_EQ(img.GetPixel(span.left - 7, 3), test::Argb(wk::GetSysColor(wk::COLOR_BTNFACE)));

    // Disabled, the colours are mixed with grey.
    slider.SetEnabled(FALSE);
    EXPECT_EQ(Pixel(span.left + 1, span.top + 2),
              test::Argb(Blend(RGB(127, 201, 250), kDisabledGrey, 0.7)));
}

TEST_F(SliderTest, FilledToThePositionTheThumbShowsOnlyWhileTheMouseIsOver) {
    slider.SetFillToPos(TRUE);
    slider.SetPos(50);
    // The first paint in SetUp had the thumb visible and started its fade in; this leaves time for
    // it to fade back to 0.
    h.Advance(500);
    EXPECT_EQ(slider.GetThumbFadeLevel(), 0);
    const RECT span = slider.GetSpanRect();
    EXPECT_EQ(span.left, slider.GetChannelRect().left);
    EXPECT_EQ(span.right, slider.ValueToPixel(50));
    const RECT thumb = slider.GetThumbRect();
    EXPECT_NE(Pixel(thumb.left, thumb.top), test::Argb(RGB(1, 76, 182)));

    // Row 25 is below the thumb and the channel: hovering anywhere in the client area is enough to
    // show the thumb.
    h.Move(slider, POINT{20, 25});
    h.Advance(60);
    EXPECT_EQ(slider.GetThumbFadeLevel(), 5); // halfway through the fade
    h.Advance(60);
    EXPECT_EQ(slider.GetThumbFadeLevel(), 10);
    EXPECT_EQ(Pixel(thumb.left, thumb.top + 4), test::Argb(RGB(1, 76, 182)));

    h.Move(page, POINT{5, 200}); // the mouse leaves
    // Nine steps end at 108 ms and leave level 1; the tenth falls on 120 ms.
    h.Advance(119);
    EXPECT_GT(slider.GetThumbFadeLevel(), 0);
    h.Advance(1);
    EXPECT_EQ(slider.GetThumbFadeLevel(), 0);
    EXPECT_NE(Pixel(thumb.left, thumb.top + 4), test::Argb(RGB(1, 76, 182)));
}

TEST_F(SliderTest, ZeroSizeAndExtremeRangesAreHandled) {
    CSliderEx3 tiny;
    ASSERT_TRUE(tiny.CreateEx(0, "CSliderEx3", "", wk::WS_CHILD | wk::WS_VISIBLE,
                              RECT{0, 200, 0, 200}, &page, 3));
    tiny.SetRange(INT_MIN, INT_MAX);
    tiny.SetSelection(INT_MIN, INT_MAX);
    tiny.SetPos(INT_MAX);
    EXPECT_EQ(tiny.m_nPos, INT_MAX);
    // At zero width the channel would run from 20 to -20, so every x gives the minimum.
    EXPECT_EQ(tiny.ValueFromPixel(5), INT_MIN);
    h.Render(page);
    slider.SetRange(INT_MIN, INT_MAX);
    slider.SetSelection(INT_MIN, INT_MAX);
    h.Press(slider, POINT{20, 14});
    EXPECT_EQ(slider.m_nPos, INT_MIN);
    // The pixel lies far beyond the channel, and its value, too large for int, is held at INT_MAX
    // instead of wrapping.
    h.Move(slider, POINT{5000, 14});
    EXPECT_EQ(slider.m_nPos, INT_MAX);
    h.Release(slider, POINT{5000, 14});
}

} // namespace
} // namespace qc::ui
