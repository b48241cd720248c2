// Mouse and keyboard editing of the spline editor on the headless backend.
#include <cmath>

#include "LogCapture.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/Messages.h"
#include "ui/splineeditor/SplineEditorTestSupport.h"

namespace qc::ui::splinetest {
namespace {

// Every test starts from the same four keys and works in pixels. Key() and At() turn stored
// positions and values into client points, and because y grows downward, a negative dy raises a
// value. The expected results correspond to about 4 px per frame and 0.5 value units per pixel, so
// a tolerance of 0.6 is about one pixel.
class Input : public SplineFixture {
protected:
    void SetUp() override {
        SplineFixture::SetUp();
        // The keys lie on frames 0, 30, 50 and 100. Tests address them by index, with 1 and 2 as
        // the inner keys that can move sideways.
        SetKeys(*dbl, {{0, 0}, {0.3, 30}, {0.5, 50}, {1, 100}}, 2);
    }
    // The modifier state and TimelineSnapping are put back here rather than in the tests, so they
    // are also reset when an ASSERT leaves a test early.
    void TearDown() override {
        h.SetKeyState(wk::VK_SHIFT, false);
        h.SetKeyState(wk::VK_CONTROL, false);
        settings::GetAppParams().TimelineSnapping = 1;
    }
    // The point is worked out from the key's current data at each call. A POINT stored before a
    // drag therefore still marks the old place.
    POINT Key(int i) { return At(dbl->GetKeyPoint(i)->m_Position, dbl->GetKeyPoint(i)->m_Value); }
    static POINT Off(POINT p, int dx, int dy) { return POINT{p.x + dx, p.y + dy}; }
    // Positions in frames of the 100 steps.
    int FrameOf(int i) { return int(std::lround(dbl->GetKeyPoint(i)->m_Position * 100)); }
};

TEST_F(Input, DragStartsAfterTwoPixelsWithOneUndoRecord) {
    const POINT k = Key(1);
    h.Press(W(), k);
    EXPECT_EQ(editor.m_SelectedPoint, 1);
    // Two pixels on both axes are still within the threshold, so neither an undo record nor a
    // value change may appear.
    h.Move(W(), Off(k, 2, -2));
    EXPECT_TRUE(container.snapshots.empty());
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->m_Value, 30);
    // Offsets count from the press point, not from the previous move. Three pixels along one axis
    // are enough to start the drag.
    h.Move(W(), Off(k, 0, -3));
    // This has to be an ASSERT, since the next line reads element 0.
    ASSERT_EQ(container.snapshots.size(), 1u);
    EXPECT_EQ(container.snapshots[0], "Undo control point move");
    EXPECT_GT(dbl->GetKeyPoint(1)->m_Value, 30);
    h.Move(W(), Off(k, 0, -20));
    h.Release(W(), Off(k, 0, -20));
    EXPECT_EQ(container.snapshots.size(), 1u);
    EXPECT_EQ(container.modified, 1);
    // 20 px up at 0.5 per pixel adds 10 to the starting value of 30.
    EXPECT_NEAR(dbl->GetKeyPoint(1)->m_Value, 40, 0.6);
    EXPECT_GE(events.Count("points"), 2);
    EXPECT_EQ(events.Count("selected"), 1);
}

// Shift is held through both drags. Which axis is locked depends on the horizontal distance of the
// first move, even when the vertical distance is larger, as in 3 px across and 10 px down.
TEST_F(Input, ShiftLocksTheDirectionOfTheFirstMove) {
    const POINT k = Key(1);
    h.SetKeyState(wk::VK_SHIFT, true);
    h.Press(W(), k);
    h.Move(W(), Off(k, 3, 10)); // more than 2 px across: horizontal only
    h.Move(W(), Off(k, 20, 40));
    h.Release(W(), Off(k, 20, 40));
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->m_Value, 30);
    // 20 px across make 5 frames, from 30 to 35, while the 40 px down are ignored.
    EXPECT_EQ(FrameOf(1), 35);
    // A first move of at most 2 px across locks the position instead.
    const POINT k2 = Key(1);
    h.Press(W(), k2);
    h.Move(W(), Off(k2, 1, 10));
    h.Move(W(), Off(k2, 30, 20));
    h.Release(W(), Off(k2, 30, 20));
    EXPECT_EQ(FrameOf(1), 35);
    // 20 px down take 10 off the value of 30, and the 30 px across leave the frame at 35.
    EXPECT_NEAR(dbl->GetKeyPoint(1)->m_Value, 20, 0.6);
}

TEST_F(Input, InnerKeyStopsOnItsNeighboursFrame) {
    const POINT k = Key(1);
    // 300 px are about 75 frames, which would carry the key from frame 30 beyond the end. It stops
    // on frame 50, sharing that frame with key 2.
    h.Drag(W(), k, Off(k, 300, 0));
    EXPECT_EQ(FrameOf(1), 50);
    // Keys 1 and 2 now share a frame but still differ in value, 30 against 50, so the press can
    // pick key 1.
    h.Drag(W(), Key(1), Off(Key(1), -400, 0));
    EXPECT_EQ(FrameOf(1), 0);
    // The end keys move vertically only.
    h.Drag(W(), Key(3), Off(Key(3), -100, 40));
    EXPECT_EQ(FrameOf(3), 100);
    // 40 px down take 20 off the value of 100, and the 100 px to the left have no effect.
    EXPECT_NEAR(dbl->GetKeyPoint(3)->m_Value, 80, 0.6);
}

TEST_F(Input, MarkersWithinTheSnapDistanceTakeTheKey) {
    // The list is deliberately unsorted, and frame 11 lies one frame from both markers. The key is
    // expected on 10, the second entry.
    editor.m_Markers = {12, 10};
    const POINT target = At(0.11, 30);
    h.Drag(W(), Key(1), target);
    EXPECT_EQ(FrameOf(1), 10);
    // With snapping off the same target puts the key on frame 11 itself, although the marker on 10
    // is where it starts.
    settings::GetAppParams().TimelineSnapping = 0;
    h.Drag(W(), Key(1), target);
    EXPECT_EQ(FrameOf(1), 11);
}

TEST_F(Input, ConstantModeMovesBothEnds) {
    SetKeys(*dbl, {{0, 50}, {1, 50}}, 0);
    const POINT last = Key(1);
    h.Drag(W(), last, Off(last, 0, 40));
    // 40 px down lower the value from 50 to 30. Key 0 has to follow although key 1 was dragged,
    // and both must hold exactly the same number.
    EXPECT_NEAR(dbl->GetKeyPoint(0)->m_Value, 30, 0.6);
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(0)->m_Value, dbl->GetKeyPoint(1)->m_Value);
    EXPECT_EQ(FrameOf(1), 100);
}

// This adds a selected middle key with two Bezier handles in mode 4. Handle vectors are offsets
// from the key in position and value units, so (0.1, 20) on the key at (0.5, 50) ends at (0.6,
// 70).
class Handles : public Input {
protected:
    void SetUp() override {
        Input::SetUp();
        SetKeys(*dbl, {{0, 0}, {0.5, 50}, {1, 100}}, 4);
        for (int i = 0; i < 3; ++i)
            dbl->GetKeyPoint(i)->SetCurveBuilt(true);
        key = dbl->GetKeyPoint(1);
        key->SetSmooth(true);
        key->SetCurveFlags(kCurveHandle1Set | kCurveHandle2Set | kCurveBuilt);
        // The first handle lies flat and the second rises, so the tests can tell a turn of either
        // one from its starting state.
        key->SetHandle1(-0.1, 0);
        key->SetHandle2(0.1, 20);
        editor.SelectPoint(1);
        ::qc::settings::GetAppParams().FreeSplineControl = 0;
    }
    // Recomputed from the key at each call, so it has to be asked again after a drag has moved the
    // handle.
    POINT HandleEnd(int which) {
        const SplineDrawArea a = editor.GetDrawArea();
        return editor.HandlePoint(a, dbl, 1, which, 0, 100);
    }
    // dx is a position and dy a value, so this angle is not the one on screen. It serves to detect
    // a change of direction.
    double Angle2() { return std::atan2(key->GetHandle2().dy, key->GetHandle2().dx); }
    // Points into dbl's key list and is not owned. After SetKeys has replaced the keys it must be
    // fetched again.
    CParameterComplexDouble::KeyPoint* key = nullptr;
};

TEST_F(Handles, CoupledHandlesTurnTogetherAndCtrlFreesThem) {
    const double before = Angle2();
    const POINT h1 = HandleEnd(1);
    h.Drag(W(), h1, Off(h1, 0, -10)); // the first handle turns up
    EXPECT_EQ(editor.m_SelectedHandle, 1);
    EXPECT_NE(Angle2(), before);
    EXPECT_NE(key->GetHandle1().dy, 0);
    // With Ctrl held the second handle must keep exactly this vector while the first one is
    // dragged 15 px down.
    const CurveVector second = key->GetHandle2();
    h.SetKeyState(wk::VK_CONTROL, true);
    const POINT h1b = HandleEnd(1);
    h.Drag(W(), h1b, Off(h1b, 0, 15));
    EXPECT_EQ(key->GetHandle2(), second);
}

TEST_F(Handles, WithoutFreeControlTheOtherHandleStopsAtVertical) {
    const POINT h1 = HandleEnd(1);
    h.Drag(W(), h1, Off(h1, 0, 150), 8); // far down: the pair would turn past 90 degrees
    // A dx of exactly 0 shows that the handle was held at the vertical instead of crossing to the
    // other side, and the non-zero dy below shows that it still has a length.
    EXPECT_DOUBLE_EQ(key->GetHandle2().dx, 0.0);
    EXPECT_GT(std::fabs(key->GetHandle2().dy), 0.0);
}

// The double click event reports what was hit: -20 for the second handle here, the index for a key
// and -1 for empty space.
TEST_F(Handles, DoubleClickCodes) {
    // The second handle's end lies on the next key's point.
    SetKeys(*dbl, {{0, 0}, {0.5, 50}, {0.6, 60}, {1, 100}}, 4);
    for (int i = 0; i < 4; ++i)
        dbl->GetKeyPoint(i)->SetCurveBuilt(true);
    key = dbl->GetKeyPoint(1);
    key->SetSmooth(true);
    key->SetCurveFlags(kCurveHandle2Set | kCurveBuilt);
    key->SetHandle2(0.1, 10);
    editor.SelectPoint(1);
    const POINT over = Key(2);
    // The following checks mean something only if the handle end and key 2 really share this
    // point, so the test stops here otherwise.
    ASSERT_EQ(editor.HitHandle(editor.GetDrawArea(), 1, over), 2);
    // With Ctrl the press takes the handle and the selection stays.
    h.SetKeyState(wk::VK_CONTROL, true);
    h.DoubleClick(W(), over);
    EXPECT_EQ(events.lastIndex, -20);
    EXPECT_EQ(editor.m_SelectedPoint, 1);
    h.SetKeyState(wk::VK_CONTROL, false);
    h.DoubleClick(W(), over);
    EXPECT_EQ(events.lastIndex, 2);
    // The double click on key 2 may have moved the selection, and the handle cases below need key
    // 1 selected.
    editor.SelectPoint(1);
    h.SetKeyState(wk::VK_CONTROL, true);
    // A handle on the selected key's own point gives that key either way.
    key->SetHandle2(0, 0);
    h.DoubleClick(W(), Key(1));
    EXPECT_EQ(events.lastIndex, 1);
    h.SetKeyState(wk::VK_CONTROL, false);
    h.DoubleClick(W(), Key(1));
    EXPECT_EQ(events.lastIndex, 1);
    // Empty space: -1 with the position and the value in stored units.
    h.DoubleClick(W(), At(0.25, 80));
    EXPECT_EQ(events.lastIndex, -1);
    // The click is rounded to whole pixels, about 0.0025 in position and 0.5 in value, hence the
    // tolerances.
    EXPECT_NEAR(events.lastPosition, 0.25, 0.01);
    EXPECT_NEAR(events.lastValue, 80, 0.6);
}

TEST_F(Input, KeysTheEditorDoesNotUseReachTheEventor) {
    editor.SetFocus();
    editor.SelectPoint(1);
    h.Key(wk::VK_F1, {}, W());
    h.Key(wk::VK_RIGHT, {}, W()); // keyboard editing off: forwarded too
    EXPECT_EQ(events.Count("key"), 2);
    EXPECT_EQ(FrameOf(1), 30);
    editor.m_bKeyboard = true;
    // DLGC_WANTARROWS asks the dialog code to hand arrow keys to this control instead of moving
    // the focus with them.
    EXPECT_EQ(editor.SendMessage(wk::WM_GETDLGCODE, 0, 0), wk::DLGC_WANTARROWS);
    h.Key(wk::VK_RIGHT, {}, W());
    EXPECT_EQ(FrameOf(1), 31);
    h.Key(wk::VK_UP, {}, W());
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->m_Value, 30 + dbl->GetStepRatio());
    // The count stays at 2 because both arrow keys were used for editing and not forwarded.
    EXPECT_EQ(events.Count("key"), 2);
    editor.m_pActiveParameter = nullptr;
    h.Key(wk::VK_F1, {}, W());
    EXPECT_EQ(events.Count("key"), 2); // nothing without an active parameter
}

TEST_F(Input, CaptureLossKeepsTheAppliedValues) {
    const POINT k = Key(1);
    h.Press(W(), k);
    h.Move(W(), Off(k, 0, -20));
    const double moved = dbl->GetKeyPoint(1)->m_Value;
    EXPECT_GT(moved, 30);
    // WM_CAPTURECHANGED carries the window that gains the capture in its LPARAM. The drag must end
    // without rolling back the value already applied.
    editor.SendMessage(wk::WM_CAPTURECHANGED, 0, LPARAM(panel.m_hWnd));
    EXPECT_FALSE(editor.m_bDragging);
    // Later mouse moves must no longer reach the key, even though no button release was sent.
    h.Move(W(), Off(k, 0, -60));
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->m_Value, moved);
    EXPECT_EQ(container.snapshots.size(), 1u);
}

TEST_F(Input, ClickOnAShownCurveSwitchesAfterAQuarterSecond) {
    SetKeys(*lng, {{0, 2}, {1, 2}}, 1); // a flat line at 2 of 0..10 on the shown range 0..100
    // The range has to match the 0..100 that At() uses, or the value 2 would be drawn at another
    // height than the click.
    lng->SetRange(0, 100);
    editor.SetParameterShown(lng, true);
    editor.m_bSwitchOnClick = true;
    // The active curve has the value 70 at this position, so the click is well clear of it.
    const POINT on = At(0.7, 2);
    h.Click(W(), on);
    // Right after the click the old parameter is still active; the switch waits for the timer that
    // Advance runs out.
    EXPECT_EQ(editor.m_pActiveParameter, dbl);
    h.Advance(250);
    EXPECT_EQ(editor.m_pActiveParameter, lng);
    EXPECT_EQ(events.Count("active"), 1);
    // The second click of a double click arrives after the switch: swallowed once.
    editor.SendMessage(wk::WM_LBUTTONDBLCLK, 0, wk::MAKELPARAM(on.x, on.y));
    EXPECT_EQ(events.Count("dblclk"), 0);
    editor.SendMessage(wk::WM_LBUTTONDBLCLK, 0, wk::MAKELPARAM(on.x, on.y));
    EXPECT_EQ(events.Count("dblclk"), 1);
}

} // namespace
} // namespace qc::ui::splinetest

namespace qc::ui::splinetest {
namespace {

TEST_F(Input, SelectedIndexOutsideTheKeysIsLoggedAndRefused) {
    qc::test::LogCapture log;
    editor.m_bMovableEnds = true; // the position part runs for every index
    // Set directly, past SelectPoint, to get an index that the four keys do not have. The log
    // message gives the index and then the key count.
    editor.m_InternalSelectedPoint = 7;
    const double before = dbl->GetKeyPoint(1)->m_Value;
    editor.FixPointMoved(editor.GetDrawArea(), At(0.4, 60));
    EXPECT_TRUE(log.Has("Invalid index in m_InternalSelectedPoint: 7, 4"));
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(1)->m_Value, before);
}

TEST_F(Input, ShortKeyListsPaintAndTakeClicks) {
    // The inner steps have no checks of their own: they have to run through without failing in
    // each mode. n = 1 comes last, so the final count of 1 shows that the mouse and key input
    // neither added nor removed a key.
    for (int n : {0, 1}) {
        dbl->DeleteAllPoints();
        if (n)
            dbl->AppendKeyPoint(0.5, 40, 0, 3, 0, 0);
        for (int mode : {0, 2, 4}) {
            dbl->SetChangingModeQuiet(mode);
            editor.SelectPoint(n ? 0 : -1);
            Shot(nullptr);
            h.Drag(W(), At(0.5, 40), At(0.6, 70));
            h.DoubleClick(W(), At(0.2, 20));
            h.Key(wk::VK_LEFT, {}, W());
        }
    }
    EXPECT_EQ(dbl->GetKeyPointCount(), 1);
}

TEST_F(Input, StatusBarReadsOutTimeCodeFrameAndValue) {
    wk::StatusBar bar;
    ASSERT_TRUE(bar.Create(&panel));
    const UINT ids[] = {0};
    bar.SetIndicators(ids, 1);
    editor.m_pStatusBar = &bar;
    h.Move(W(), At(0.5, 25));
    EXPECT_EQ(bar.GetPaneText(0).substr(0, 3), "X: ");
    // Position 0.5 of 100 steps is frame 50. The time code before the slash is not compared.
    EXPECT_NE(bar.GetPaneText(0).find(" / 50,  Y: "), std::string::npos) << bar.GetPaneText(0);
    editor.m_nSteps = 0; // no steps: no frame
    h.Move(W(), At(0.5, 25));
    EXPECT_NE(bar.GetPaneText(0).find(" / 0,"), std::string::npos) << bar.GetPaneText(0);
}

} // namespace
} // namespace qc::ui::splinetest

namespace qc::ui::splinetest {
namespace {

TEST_F(Input, DraggingTheCurveShiftsEveryKey) {
    const POINT on = At(0.4, 40); // on the segment from (0.3, 30) to (0.5, 50), away from keys
    h.Drag(W(), on, Off(on, 0, -20));
    // 20 px up add 10 to each key, giving 10 and 40, but the last key already sits at the upper
    // limit of 100. The frames do not change.
    EXPECT_NEAR(dbl->GetKeyPoint(0)->m_Value, 10, 0.6);
    EXPECT_NEAR(dbl->GetKeyPoint(1)->m_Value, 40, 0.6);
    EXPECT_DOUBLE_EQ(dbl->GetKeyPoint(3)->m_Value, 100); // kept in the range
    EXPECT_EQ(container.snapshots.size(), 1u);
    EXPECT_GE(events.Count("shifted"), 1);
    EXPECT_EQ(FrameOf(1), 30);
}

TEST_F(Input, RightButtonSelectsAndAsksForTheMenu) {
    h.Press(W(), Key(2), wk::WM_RBUTTONDOWN);
    EXPECT_EQ(editor.m_SelectedPoint, 2);
    // The press selects and the menu request is checked after the release, each counted once.
    h.Release(W(), Key(2), wk::WM_RBUTTONUP);
    EXPECT_EQ(events.Count("selected"), 1);
    EXPECT_EQ(events.Count("menu"), 1);
}

TEST_F(Input, TooltipNamesTheKeyWithTimeFrameAndValue) {
    editor.UpdateToolTipText(Key(2));
    // A reference to the member, so it shows the text of the latest update and is valid for the
    // checks only until the next call.
    const std::string& t = editor.m_ToolTipText;
    EXPECT_EQ(t.substr(0, 7), "Level\n\n") << t;
    EXPECT_NE(t.find(" / 50\nY: 50"), std::string::npos) << t;
    editor.UpdateToolTipText(At(0.4, 40)); // on the curve between keys: the name alone
    EXPECT_EQ(editor.m_ToolTipText, "Level");
    // The curve is at 40 here, far from 95, so the earlier text must be cleared and not left
    // standing.
    editor.UpdateToolTipText(At(0.4, 95));
    EXPECT_EQ(editor.m_ToolTipText, "");
}

} // namespace
} // namespace qc::ui::splinetest
