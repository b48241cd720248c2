/*
 * Drives the wedge slider with simulated mouse input and a simulated clock, and checks its level,
 * its messages to the parent and its pixels. The parent is a test page that records what it
 * receives, so the tests count entries to tell a change from a final value. The fixture's control
 * is 100 pixels wide with range 0 to 100, which makes a column nearly equal to its value.
 */
#include "ui/controls/Volume.h"

#include <gtest/gtest.h>

#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ColorShades.h"
#include "ui/controls/ControlsTestSupport.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

// Written out as numbers instead of taken from the control's headers, so renumbering a message
// there makes these tests fail.
constexpr UINT kFinal = wk::WM_USER + 8;
constexpr UINT kChanging = wk::WM_USER + 9;

// A 100 x 20 wedge: the track runs over rows 7 to 12.
class VolumeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(page.Create());
        wk::Static placeholder;
        ASSERT_TRUE(placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 50, 110, 70},
                                       &page, 300));
        // The control takes over an existing static window, and with it the id 300 and the
        // rectangle.
        ASSERT_TRUE(volume.SubclassWindow(placeholder.m_hWnd));
        volume.SetRange(0, 100);
        h.Pump();
        // Forgets what arrived during the setup, so the counts start at zero.
        page.entries.clear();
    }
    int Count(UINT msg) const { return page.Count(msg); }

    Harness h;
    test::TestPage page;
    CVolume volume;
};

TEST_F(VolumeTest, ClicksInTheTrackSetTheLevelAndTheReleaseMakesItFinal) {
    EXPECT_EQ(volume.GetDlgCtrlID(), 300u);
    EXPECT_EQ(volume.GetTrackRect(), (RECT{0, 7, 100, 13}));
    h.Press(volume, POINT{99, 10}); // the right end
    // Column 99 is the last one: 99 * 100 / 99 = 100.
    EXPECT_EQ(volume.m_nPos, 100);
    EXPECT_EQ(Count(kChanging), 1);
    EXPECT_EQ(wk::HWND(page.Of(kChanging)[0].wParam), volume.m_hWnd);
    h.Release(volume, POINT{99, 10});
    EXPECT_EQ(Count(kFinal), 1);
    EXPECT_EQ(wk::GetCapture(), 0u);

    // Rows 7 and 12 are the first and last of the track; the clicks at 6 and 13 further down miss
    // it by one row.
    h.Click(volume, POINT{0, 7});
    EXPECT_EQ(volume.m_nPos, 0);
    h.Click(volume, POINT{33, 12});
    EXPECT_EQ(volume.m_nPos, 33);
    const int changes = Count(kChanging);
    for (POINT outside : {POINT{50, 6}, POINT{50, 13}, POINT{50, 0}, POINT{50, 19}})
        h.Click(volume, outside);
    EXPECT_EQ(volume.m_nPos, 33);
    EXPECT_EQ(Count(kChanging), changes);
    EXPECT_EQ(wk::GetCapture(), 0u);
}

TEST_F(VolumeTest, DragsAreClampedAndSettleOnce) {
    h.Press(volume, POINT{50, 10});
    EXPECT_EQ(volume.m_nPos, 50);
    h.Move(volume, POINT{-40, 30}); // beyond the left, off the track: still dragging
    EXPECT_EQ(volume.m_nPos, 0);
    h.Move(volume, POINT{400, 10});
    EXPECT_EQ(volume.m_nPos, 100);
    // One for the press and one for each move, as all three gave a new level.
    EXPECT_EQ(Count(kChanging), 3);
    // The rest is counted from the last change and ends at 620 ms, not a millisecond earlier. It
    // is reported once, however long the button stays down.
    h.Advance(619);
    EXPECT_EQ(Count(kFinal), 0);
    h.Advance(1);
    EXPECT_EQ(Count(kFinal), 1);
    h.Advance(3000);
    EXPECT_EQ(Count(kFinal), 1);
    h.Release(volume, POINT{400, 10});
    EXPECT_EQ(Count(kFinal), 2);

    // Another window taking the capture ends the drag as well.
    h.Press(volume, POINT{20, 10});
    page.SetCapture();
    EXPECT_EQ(Count(kFinal), 3);
    // The press at 20 had started a new countdown; losing the capture stops it, so no late message
    // follows.
    h.Advance(3000);
    EXPECT_EQ(Count(kFinal), 3);
    wk::ReleaseCapture();
}

TEST_F(VolumeTest, TheWedgeIsFilledUpToTheLevelAndCutIntoBars) {
    const COLORREF level = RGB(0, 102, 208);
    const COLORREF shadow = wk::GetSysColor(wk::COLOR_BTNSHADOW);
    const COLORREF face = wk::GetSysColor(wk::COLOR_BTNFACE);
    struct Case {
        int pos;
        bool enabled;
        int x, y;
        COLORREF color;
    };
    // clang-format off
    const Case cases[] = {
        {0,   true,  97, 12, shadow},  // the background wedge only
        {50,  true,  45, 12, level},   // left of the level edge
        {50,  true,  53, 12, shadow},  // right of it
        {50,  true,  48, 12, face},    // a gap between bars
        {50,  true,  97, 8,  shadow},  // the wedge rises to the right
        {50,  true,  10, 8,  face},    // above the low end of the wedge
        {100, true,  97, 12, level},   // the whole wedge
        {100, true,  2,  12, face},    // the first bar starts at x = 5
        {50,  false, 45, 12, Blend(level, kDisabledGrey, 0.7)},
        {50,  false, 53, 12, Blend(shadow, kDisabledGrey, 0.7)},
    };
    // clang-format on
    for (const Case& c : cases) {
        // Gaps lie at columns 4, 8, 12 and so on, so 45, 53 and 97 are the first columns of their
        // bars and 48 is a gap. At column 10 the wedge is less than one pixel high, which leaves
        // row 8 empty.
        volume.SetPos(c.pos);
        volume.SetEnabled(c.enabled);
        EXPECT_EQ(h.Render(volume).GetPixel(c.x, c.y), test::Argb(c.color))
            << c.pos << " " << c.enabled << " at " << c.x << "," << c.y;
    }
    volume.SetPos(50);
    EXPECT_EQ(volume.GetLevelX(), 50);

    // Disabled, clicks do nothing.
    h.Click(volume, POINT{80, 10});
    EXPECT_EQ(volume.m_nPos, 50);
    EXPECT_EQ(Count(kChanging), 0);
}

TEST_F(VolumeTest, RangesAreOrderedAndOddSizesAreSafe) {
    volume.SetPos(70);
    volume.SetRange(60, 10);
    int lo = 0, hi = 0;
    volume.GetRange(lo, hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 60);
    EXPECT_EQ(volume.m_nPos, 60);
    // With an empty range the divisor is held at 1, so the click computes 99 * 1 / 99 = 1, and the
    // clamp brings it back to 0.
    volume.SetRange(0, 0);
    h.Click(volume, POINT{99, 10});
    EXPECT_EQ(volume.m_nPos, 0);

    CVolume empty;
    ASSERT_TRUE(empty.CreateEx(0, "CVolume", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 0, 0},
                               &page, 1));
    // Without any width the conversion returns the minimum, and painting leaves out the level
    // wedge, which would divide by the width.
    EXPECT_EQ(empty.ValueFromPixel(0), 0);
    EXPECT_EQ(empty.GetLevelX(), 0);
    h.Render(page);
    // The span of 4294967295 needs 64-bit arithmetic; at column 99 it is added whole to INT_MIN
    // and gives exactly INT_MAX.
    volume.SetRange(INT_MIN, INT_MAX);
    h.Press(volume, POINT{99, 10});
    EXPECT_EQ(volume.m_nPos, INT_MAX);
    h.Move(volume, POINT{0, 10});
    EXPECT_EQ(volume.m_nPos, INT_MIN);
    h.Release(volume, POINT{0, 10});
    h.Render(volume);
}

} // namespace
} // namespace qc::ui
