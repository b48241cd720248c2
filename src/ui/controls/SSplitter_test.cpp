/*
 * Exercises the two-pane splitter through real windows: layout, dragging, cancelling, resizing,
 * maximised panes and empty areas. The fixture owns one page, an edit for focus, two coloured
 * panes and a splitter, and Make rebuilds the splitter and panes for each layout under test. Flags
 * such as m_bLive or m_bKeepTop are set on the splitter before Make. Positions follow one pattern:
 * the split lies one pixel beyond the first pane's width, and the second pane starts two pixels
 * after the split.
 */
#include "ui/controls/SSplitter.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/registry/Profile.h"
#include "platform/registry/Registry.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/uihelpers/RegistryProfile.h"

namespace qc::ui {
namespace {

using wk::test::Harness;

// Counts callbacks, which lets the tests tell a finished drag from a cancelled one.
class Owner : public CSplitterEventer {
public:
    int moved = 0;
    void OnSplitterMoved() override { ++moved; }
};

// Also the number at the end of the registry keys init_v300 and init_h300 used below.
constexpr UINT kId = 300;

// Members are destroyed in reverse order, so the harness, declared first, outlives the windows
// that depend on it. The splitter likewise goes before its panes.
class SplitterTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseRegistryProfile(h.GetApp());
        ASSERT_TRUE(page.Create(RECT{0, 0, 500, 400}));
        // Lies below the splitter, which ends at y 320 at the tallest, and serves as the control
        // that holds the focus before a drag.
        ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 360, 100, 384}, &page, 5));
    }
    // A splitter over (20, 20) in the page with two new panes (an old splitter goes with its
    // panes).
    void Make(DWORD mode, int width, int height, int min1, int min2) {
        // The same splitter object is created again, so its former window has to go first.
        if (splitter.IsWindow())
            splitter.DestroyWindow();
        for (test::Pane* p : {&first, &second})
            ASSERT_TRUE(
                p->Create("Pane", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{0, 0, 10, 10}, &page, 0));
        // min1 belongs to the left or top pane and min2 to the right or bottom one.
        ASSERT_TRUE(splitter.Create(wk::WS_CHILD | wk::WS_VISIBLE | mode, &page, &first, &second,
                                    kId, RECT{20, 20, 20 + width, 20 + height}, min1, min2));
        // Connected after Create, so nothing that happens during creation can be counted as a
        // move.
        splitter.m_pCallback = &owner;
        h.Pump();
    }
    // Keeps the corner at (20, 20), so page coordinates in the tests stay the splitter's plus 20.
    void Resize(int width, int height) {
        splitter.MoveWindow(RECT{20, 20, 20 + width, 20 + height});
    }
    // The split x in the splitter's coordinates (the middle of the bar rectangle).
    int SplitX() const { return splitter.GetVertBarRect().left + splitter.GetBarWidth(); }
    int SplitY() const { return splitter.GetHorzBarRect().top + splitter.GetBarWidth(); }
    // A complete drag in splitter coordinates. Tests that need to look at the state in the middle
    // call Press and Move themselves.
    void Drag(POINT from, POINT to) {
        h.Press(splitter, from);
        h.Move(splitter, to);
        h.Release(splitter, to);
    }

    Harness h;
    test::TestPage page;
    wk::Edit edit;
    test::Pane first{RGB(200, 40, 40)};
    test::Pane second{RGB(40, 40, 200)};
    CSSplitter splitter;
    Owner owner;
};

// Vertical mode doubles the left minimum, 2 * 80 = 160, while horizontal mode doubles the bottom
// one, 2 * 60 = 120. The bottom pane then starts at 300 - 120 = 180, and the 3 pixels above it
// belong to the bar.
TEST_F(SplitterTest, WithoutProfileValuesTheFirstSplitIsTwiceTheMinimum) {
    Make(CSSplitter::kVertical, 400, 200, 80, 50);
    EXPECT_EQ(splitter.GetLeftWidth(), 160);
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 160, 200}));
    EXPECT_EQ(second.GetRectInParent(), (RECT{163, 0, 400, 200}));
    EXPECT_EQ(splitter.GetVertBarRect(), (RECT{158, 0, 164, 200}));
    EXPECT_EQ(first.GetParent(), &splitter);
    EXPECT_EQ(wk::NotifyTargetOf(first.m_hWnd), page.m_hWnd); // still notifying the dialog

    Make(CSSplitter::kHorizontal, 400, 300, 40, 60);
    EXPECT_EQ(splitter.GetBottomHeight(), 120);
    EXPECT_EQ(second.GetRectInParent(), (RECT{0, 180, 400, 300}));
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 400, 177}));
}

// Compares the hive byte for byte around a drag, so a write of an unrelated value would fail the
// test as well.
TEST_F(SplitterTest, TheStoredSplitIsReadAndNeverWritten) {
    ASSERT_TRUE(regstore::WriteProfileInt("splt\\init_v300", "VertSplitPos", 120));
    ASSERT_TRUE(regstore::WriteProfileInt("splt\\init_h300", "HorizSplitPos", 70));
    const std::string hive = qc::test::ReadFileBytes(regstore::HivePath(HKEY_CURRENT_USER));
    Make(CSSplitter::kVertical, 400, 200, 50, 50);
    EXPECT_EQ(splitter.GetLeftWidth(), 120);
    // The stored width 120 puts the split at 121. Moving it 79 pixels to 200 leaves a width of
    // 199.
    Drag(POINT{121, 50}, POINT{200, 50});
    EXPECT_EQ(splitter.GetLeftWidth(), 199);
    EXPECT_EQ(qc::test::ReadFileBytes(regstore::HivePath(HKEY_CURRENT_USER)), hive);

    Make(CSSplitter::kHorizontal, 400, 300, 50, 50);
    EXPECT_EQ(splitter.GetBottomHeight(), 70);
    EXPECT_EQ(second.GetRectInParent(), (RECT{0, 230, 400, 300}));
}

TEST_F(SplitterTest, DragsStopAtTheMinimumsTheLeftOneWinning) {
    // The two minimums need 200 pixels but only 150 exist. The right one would put the split at 50
    // at most, the left one at 100 at least, and the left one decides.
    Make(CSSplitter::kVertical, 150, 100, 100, 100);
    for (int to : {140, 10, 75, 100}) {
        splitter.SetSplitPosition(60);
        // Read back rather than assumed, because the minimums may already have moved the split
        // away from what was asked for.
        const int x = SplitX();
        Drag(POINT{x, 50}, POINT{to, 50});
        EXPECT_EQ(SplitX(), 100) << to;
        EXPECT_EQ(splitter.GetLeftWidth(), 99);
    }
    EXPECT_EQ(owner.moved, 4); // once per finished drag
    EXPECT_EQ(wk::GetCapture(), 0u);

    Make(CSSplitter::kVertical, 400, 200, 50, 120);
    // The right minimum limits the split to 400 - 120 = 280, well short of the 390 asked for.
    Drag(POINT{SplitX(), 50}, POINT{390, 50});
    EXPECT_EQ(SplitX(), 280);
    EXPECT_EQ(second.GetRectInParent(), (RECT{282, 0, 400, 200}));
    // A negative x occurs because the captured mouse can leave the window. The split stops at the
    // left minimum.
    Drag(POINT{SplitX(), 50}, POINT{-20, 50});
    EXPECT_EQ(SplitX(), 50);
}

TEST_F(SplitterTest, TheTrackingLineFollowsAndEscapePutsEverythingBack) {
    Make(CSSplitter::kVertical, 400, 200, 50, 50);
    edit.SetFocus();
    // Taken before the press, so it gives the untouched colours that the line has to restore.
    const gfx::Image before = h.Render(page);
    const RECT leftBefore = first.GetRectInParent();
    const std::uint32_t blue = before.GetPixel(20 + 270, 100);
    h.Press(splitter, POINT{101, 50});
    h.Move(splitter, POINT{250, 50});
    EXPECT_EQ(wk::GetCursor(), wk::IDC_SIZEWE);
    // Shifted by the 149 pixels moved: 20 + 98 + 3 + 149 in the page, 3 pixels wide.
    const gfx::Image during = h.Render(page);
    // The line is drawn by XOR with the button face colour, so its pixel is predictable from the
    // pane's blue. The mask limits the comparison to the three colour bytes.
    EXPECT_EQ(during.GetPixel(270, 100), blue ^ (wk::GetSysColor(wk::COLOR_BTNFACE) & 0xFFFFFF));
    EXPECT_EQ(during.GetPixel(269, 100), blue);
    EXPECT_EQ(during.GetPixel(273, 100), blue);
    EXPECT_EQ(during.GetPixel(121, 100), before.GetPixel(121, 100)); // the start is gone
    EXPECT_EQ(first.GetRectInParent(), leftBefore); // the panes wait for the release

    h.Key(wk::VK_ESCAPE);
    EXPECT_FALSE(splitter.IsDragging());
    EXPECT_EQ(wk::GetCapture(), 0u);
    // The drag took the focus, as Escape arrived at the splitter, and cancelling gives it back to
    // the edit.
    EXPECT_EQ(wk::GetFocus(), edit.m_hWnd);
    const gfx::Image after = h.Render(page);
    EXPECT_EQ(after.GetPixel(270, 100), blue);
    EXPECT_EQ(first.GetRectInParent(), leftBefore);
    // The mouse button is still down after Escape. Its later release must not be taken for the end
    // of a drag.
    h.Release(splitter, POINT{250, 50});
    EXPECT_EQ(first.GetRectInParent(), leftBefore);
    EXPECT_EQ(owner.moved, 0);
    EXPECT_EQ(page.Count(wk::WM_KEYDOWN), 0); // the dialog does not see that Escape
}

TEST_F(SplitterTest, LivePanesFollowTheMouse) {
    splitter.m_bLive = 1;
    Make(CSSplitter::kHorizontal, 400, 300, 50, 50);
    const gfx::Image before = h.Render(page);
    // A bottom height of 2 * 50 = 100 puts the split at 300 - 100 - 1 = 199, where the press has
    // to land.
    h.Press(splitter, POINT{50, 199});
    h.Move(splitter, POINT{50, 150});
    EXPECT_EQ(splitter.GetBottomHeight(), 149);
    EXPECT_EQ(second.GetRectInParent().top, 151);
    h.Key(wk::VK_ESCAPE); // live: the panes keep what they reached
    EXPECT_EQ(splitter.GetBottomHeight(), 149);
    EXPECT_EQ(owner.moved, 0);
    EXPECT_EQ(SplitY(), 150);
    Drag(POINT{50, 150}, POINT{50, 280});
    EXPECT_EQ(SplitY(), 250); // the bottom minimum holds the split, the bar taking its half
    EXPECT_EQ(splitter.GetBottomHeight(), 49);
    EXPECT_EQ(owner.moved, 1);
}

TEST_F(SplitterTest, ResizingKeepsTheLeftWidthOrTheBottomOrTopHeight) {
    Make(CSSplitter::kVertical, 400, 200, 100, 100);
    // Sets the width itself, not the split: the left pane becomes 150 wide and the split lies at
    // 151.
    splitter.SetSplitPosition(150);
    Resize(300, 200);
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 150, 200}));
    EXPECT_EQ(second.GetRectInParent(), (RECT{153, 0, 300, 200}));
    // Both minimums of 100 just fit into 200, so the split sits at 100 and the left pane is 99
    // wide. The wanted 150 is remembered, not overwritten.
    Resize(200, 150); // the minimums hold for now
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 99, 150}));
    Resize(500, 150); // and the width comes back
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 150, 150}));

    struct Case {
        int keepTop;
        RECT top, bottom;
    };
    // The height drops from 300 to 250. With keepTop 0 the bottom pane keeps its 100 pixels, and
    // with 1 the top pane keeps its 197 and the bottom one shrinks to 50.
    const Case cases[] = {{0, RECT{0, 0, 400, 147}, RECT{0, 150, 400, 250}},
                          {1, RECT{0, 0, 400, 197}, RECT{0, 200, 400, 250}}};
    for (const Case& c : cases) {
        splitter.m_bKeepTop = c.keepTop;
        Make(CSSplitter::kHorizontal, 400, 300, 50, 50);
        Resize(400, 250);
        EXPECT_EQ(first.GetRectInParent(), c.top) << c.keepTop;
        EXPECT_EQ(second.GetRectInParent(), c.bottom) << c.keepTop;
    }
}

// The other pane is hidden rather than squeezed, and must stay hidden when a resize lays the area
// out again.
TEST_F(SplitterTest, AMaximisedPaneFillsTheAreaAlone) {
    splitter.m_bLeftMaximized = 1;
    Make(CSSplitter::kVertical, 400, 200, 50, 50);
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 400, 200}));
    EXPECT_FALSE(second.IsWindowVisible());
    Resize(300, 120);
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 300, 120}));
    EXPECT_FALSE(second.IsWindowVisible());

    splitter.m_bLeftMaximized = 0;
    splitter.m_bTopMaximized = 1;
    Make(CSSplitter::kHorizontal, 400, 200, 50, 50);
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 400, 200}));
    EXPECT_FALSE(second.IsWindowVisible());
    Resize(250, 100);
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 250, 100}));
}

TEST_F(SplitterTest, CaptureLostEndsTheDragLikeARelease) {
    Make(CSSplitter::kVertical, 400, 200, 50, 50);
    h.Press(splitter, POINT{101, 50});
    h.Move(splitter, POINT{180, 50});
    // Another window taking the capture stands in for an interruption. Unlike Escape, it keeps the
    // position reached and tells the owner.
    page.SetCapture();
    EXPECT_FALSE(splitter.IsDragging());
    EXPECT_EQ(SplitX(), 180);
    EXPECT_EQ(owner.moved, 1);
    wk::ReleaseCapture();
    // No tracking line is left behind.
    const gfx::Image shot = h.Render(page);
    EXPECT_EQ(shot.GetPixel(20 + 180 + 3, 100), shot.GetPixel(20 + 250, 100));
}

TEST_F(SplitterTest, ZeroSizeAreasAndBarsOutsideDoNothingHarmful) {
    Make(CSSplitter::kVertical, 0, 0, 10, 10);
    // Twice the minimum of 10, although the area has no width at all.
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 20, 0})); // no clamping at the start
    h.Click(page, POINT{20, 20});
    Resize(100, 50);
    EXPECT_EQ(first.GetRectInParent(), (RECT{0, 0, 20, 50}));
    h.Click(splitter, POINT{80, 25}); // not on the bar
    EXPECT_FALSE(splitter.IsDragging());
    EXPECT_EQ(owner.moved, 0);
}

} // namespace
} // namespace qc::ui
