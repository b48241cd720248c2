/*
 * Tests how the canvas editor answers mouse, wheel, keyboard, timer and menu input, run against a
 * headless window system. A fixture builds a parent window, a container that records notifications
 * and the editor; each test opens the editor, adds objects straight to the container, and sends
 * input through the harness. Results are then read back from the container, the objects and the
 * editor's state. Paper size has to be set before the editor is opened where a test needs
 * scrolling, and key presses sent without a target window need the editor to have the focus.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/DiagramEditor.h"
#include "ui/canvas/WindowKeyboardLayout.h"

namespace qc::ui {
namespace {

using namespace wk;

// Stands in for the real container to make the editor's notifications visible. Codes are kept in
// order of arrival, so comparing the whole vector also proves that nothing else was sent. With
// refuse set, Add fails before the base class sees the entity, which plays a container that
// rejects a drawn object.
class RecordingContainer : public CDiagramEntityContainer {
public:
    std::vector<int> codes;
    int tracking = 0;
    bool refuse = false;
    void Notify(int code, CDiagramEntity*, std::intptr_t) override { codes.push_back(code); }
    int GetTrackingMode() const override { return tracking; }
    bool Add(CDiagramEntity* e, int hint) override {
        return !refuse && CDiagramEntityContainer::Add(e, hint);
    }
};

// An object that takes part in the alignment guides.
class ObjectEntity : public CDiagramEntity {
public:
    // Holds for a query of bit 0 alone, or of no bits, and fails as soon as another bit is asked
    // for. A query of 3, for example, leaves 2 after the mask and gives false.
    bool HasKindFlags(std::uint64_t flags) const override { return (flags & ~1ull) == 0; }
};

// A rectangle object, the click target of the viewer mode.
class RectangleEntity : public CDiagramEntity {
public:
    int GetClassId() const override { return 11; }
};

// The rectangle is set before the container takes the entity, directly and not through the editor,
// so the set-up leaves the undo count at 0. Tests that count undo steps depend on this.
CDiagramEntity* Add(CDiagramEntityContainer& c, CRectD r, CDiagramEntity* e = nullptr) {
    if (!e)
        e = new CDiagramEntity;
    e->SetRect(r.left, r.top, r.right, r.bottom);
    c.Add(e);
    return e;
}

// The paper (400 x 300) is centred in the 600 x 500 client at zoom 1: canvas (x, y) is client
// (x + 100, y + 100).
struct InputFixture : ::testing::Test {
    // Members are destroyed in reverse order: the editor goes before the container and the parent
    // it points to, and the harness goes last. Keep this order when adding members.
    wk::test::Harness h;
    Wnd parent;
    RecordingContainer container;
    CDiagramEditor editor;
    // Copied when the fixture is constructed, before a test can change the shared settings, and
    // written back in TearDown so that a change can't reach the next test.
    settings::AppParams saved = settings::GetAppParams();

    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 900},
                                    nullptr, 0));
        CreateCursorSet();
        // At 96 DPI the mouse snap size counts in plain pixels, which the drag distances in the
        // tests assume.
        h.SetDpi(96);
        container.SetVirtualSize({400, 300});
        container.SetUndoLimit(-1);
    }
    void TearDown() override {
        settings::GetAppParams() = saved;
        // The window goes first, while the cursor set created in SetUp still exists.
        editor.DestroyWindow();
        DestroyCursorSet();
    }
    // Kept apart from SetUp so that a test can change the paper size first. A mouse snap of 2 lets
    // short drags start a move, and with object snapping off the objects land exactly where the
    // mouse puts them. A failed assertion here leaves only this helper, not the test that called
    // it.
    void Open(RECT rect = RECT{0, 0, 600, 500}) {
        ASSERT_TRUE(editor.Create(WS_CHILD | WS_VISIBLE, rect, &parent, &container));
        editor.SetMouseSnapSize(2);
        editor.SetSnapToObjects(0);
    }
    // The offsets are (600 - 400) / 2 and (500 - 300) / 2. They hold only for the default paper,
    // client and zoom, so tests with a larger paper pass client points directly. Fractions are cut
    // off.
    static POINT C(double x, double y) { return {LONG(x) + 100, LONG(y) + 100}; }
    // Adds to the selection instead of replacing it, and sends no notification, so the recorded
    // codes come from the input alone.
    void Select(CDiagramEntity* e) { container.Select(e, 1); }
};

TEST_F(InputFixture, CtrlPressTogglesWithoutDragging) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    CDiagramEntity* b = Add(container, {100, 10, 150, 60});
    Select(a), Select(b);
    h.SetKeyState(VK_CONTROL, true);
    // The press takes the selected object out of the selection. The 50 pixels of movement are far
    // above the snap size of 2, so unchanged rectangles show that a Ctrl press starts no drag,
    // even for the object that stays selected.
    h.Drag(editor, C(30, 30), C(80, 80));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(a->GetRectF(), (CRectD{10, 10, 60, 60}));
    EXPECT_EQ(b->GetRectF(), (CRectD{100, 10, 150, 60}));
    h.Click(editor, C(30, 30));
    h.SetKeyState(VK_CONTROL, false);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractNone);
}

TEST_F(InputFixture, PressOnOneOfSeveralSelectedMovesAll) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    CDiagramEntity* b = Add(container, {100, 10, 150, 60});
    CDiagramEntity* c = Add(container, {200, 10, 250, 60});
    Select(a);
    Select(b);
    // The mouse goes by (+20, +30) and both selected objects shift by that amount, while the third
    // stays. The pair counts as one undo step.
    h.Drag(editor, C(30, 30), C(50, 60));
    EXPECT_EQ(a->GetRectF(), (CRectD{30, 40, 80, 90}));
    EXPECT_EQ(b->GetRectF(), (CRectD{120, 40, 170, 90}));
    EXPECT_EQ(c->GetRectF(), (CRectD{200, 10, 250, 60}));
    EXPECT_TRUE(a->IsSelected() && b->IsSelected() && !c->IsSelected());
    EXPECT_EQ(container.GetUndoCount(), 1);
}

TEST_F(InputFixture, AltMovesTheSelectedObjectUnderAnother) {
    Open();
    CDiagramEntity* below = Add(container, {10, 10, 110, 110});
    CDiagramEntity* above = Add(container, {20, 20, 100, 100});
    Select(below);
    h.SetKeyState(VK_MENU, true);
    // The point (50, 50) lies in both objects and the later one is on top. With Alt held the press
    // goes to the selected one beneath, which moves by 10 to the right.
    h.Drag(editor, C(50, 50), C(60, 50));
    h.SetKeyState(VK_MENU, false);
    EXPECT_EQ(below->GetRectF(), (CRectD{20, 10, 120, 110}));
    EXPECT_EQ(above->GetRectF(), (CRectD{20, 20, 100, 100}));
    EXPECT_TRUE(below->IsSelected());
    EXPECT_FALSE(above->IsSelected());
}

TEST_F(InputFixture, EmptyClickClearsAndLeavesAOnePointBand) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    Select(a);
    h.Move(editor, C(150, 120));
    h.Press(editor, C(150, 120));
    // Checked between press and release, because the notification belongs to the press. The band
    // starts with no width or height and grows only with mouse movement.
    EXPECT_EQ(container.codes, std::vector<int>{CDiagramEditor::NotifyNothingHit});
    EXPECT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractRubberBand);
    const RECT band = editor.GetRubberBand();
    EXPECT_EQ(band.left, band.right);
    EXPECT_EQ(band.top, band.bottom);
    h.Release(editor, C(150, 120));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractNone);
}

TEST_F(InputFixture, ClickOnAnObjectSelectsItAndNotifies) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    h.Click(editor, C(30, 30));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(container.codes, std::vector<int>{CDiagramEditor::NotifyObjectHit});
    EXPECT_EQ(container.GetUndoCount(), 0); // a click without a move records nothing
}

TEST_F(InputFixture, ViewerModeOnlyNotifies) {
    Open();
    CDiagramEntity* r = Add(container, {10, 10, 60, 60}, new RectangleEntity);
    editor.SetViewerMode(true);
    h.Drag(editor, C(30, 30), C(80, 80));
    // The exact comparison shows that one code comes from the press and none from the movement or
    // the release.
    EXPECT_EQ(container.codes, std::vector<int>{CDiagramEditor::NotifyViewerPress});
    EXPECT_FALSE(r->IsSelected());
    EXPECT_EQ(r->GetRectF(), (CRectD{10, 10, 60, 60}));
    // The key is sent to the editor directly, since this test never gives it the focus. Viewer
    // mode has to block deleting as well as dragging.
    h.Key(VK_DELETE, {}, editor);
    EXPECT_EQ(container.GetSize(), 1);
}

TEST_F(InputFixture, DragRecordsOneStepAndUndoRestores) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    h.Drag(editor, C(30, 30), C(70, 50), 6);
    EXPECT_EQ(a->GetRectF(), (CRectD{50, 30, 100, 80}));
    EXPECT_EQ(container.GetUndoCount(), 1);
    editor.Undo();
    ASSERT_EQ(container.GetSize(), 1);
    // Read from the container again and not through the earlier pointer, so the check doesn't rely
    // on undo keeping the same instance.
    EXPECT_EQ(container.GetAt(0)->GetRectF(), (CRectD{10, 10, 60, 60}));
}

TEST_F(InputFixture, DragThresholdScalesWithDpi) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    // The snap size is given for 96 DPI and scales with the screen: 12 * 192 / 96 = 24 pixels.
    // Back at 96 DPI the same 20 pixel drag passes the limit of 12, and the object then moves by
    // the full 20, not just by the part beyond the limit.
    editor.SetMouseSnapSize(12);
    h.SetDpi(192);
    h.Drag(editor, C(30, 30), C(50, 30)); // 20 px < 24 px
    EXPECT_EQ(a->GetRectF(), (CRectD{10, 10, 60, 60}));
    EXPECT_EQ(container.GetUndoCount(), 0);
    h.SetDpi(96);
    h.Drag(editor, C(30, 30), C(50, 30));
    EXPECT_EQ(a->GetRectF(), (CRectD{30, 10, 80, 60}));
}

TEST_F(InputFixture, CaptureLossEndsTheDragWhereItWas) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    Wnd other;
    ASSERT_TRUE(
        other.CreateEx(0, "Panel", "", WS_CHILD | WS_VISIBLE, RECT{700, 0, 800, 100}, &parent, 0));
    h.Move(editor, C(30, 30));
    h.Press(editor, C(30, 30));
    h.Move(editor, C(60, 40));
    // Another window takes the capture in the middle of the drag, so no button release reaches the
    // editor. The object keeps the (+30, +10) it had moved, and the later mouse move must not pick
    // the drag up again.
    other.SetCapture();
    EXPECT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractNone);
    EXPECT_EQ(a->GetRectF(), (CRectD{40, 20, 90, 70}));
    ReleaseCapture();
    h.Move(editor, C(100, 100));
    EXPECT_EQ(a->GetRectF(), (CRectD{40, 20, 90, 70}));
    other.DestroyWindow();
}

TEST_F(InputFixture, SnapsEdgeToEdgeWhileMoving) {
    Open();
    // Open switched object snapping off, so it has to be turned on afterwards. Both objects are of
    // the kind that takes part in the guides.
    editor.SetSnapToObjects(1);
    editor.SetSnapSize(12);
    Add(container, {10, 10, 100, 100}, new ObjectEntity);
    CDiagramEntity* b = Add(container, {110, 10, 200, 100}, new ObjectEntity);
    // The drag of -5 would put the left edge at 105. That is 5 from the other object's right edge
    // at 100, within the snap size of 12, so the edge lands on 100 and the width of 90 gives 190
    // on the right.
    h.Drag(editor, C(150, 50), C(145, 50));
    EXPECT_EQ(b->GetRectF().left, 100);
    EXPECT_EQ(b->GetRectF().right, 190);
}

TEST_F(InputFixture, ResizeByMarkersWithShiftAndFollowers) {
    Open();
    CDiagramEntity* a = Add(container, {50, 50, 250, 150});
    h.Click(editor, C(100, 100));
    // Shift on the bottom-right marker by (+60, +10): the ratio holds, the larger size wins.
    h.SetKeyState(VK_SHIFT, true);
    // The object is 200 x 100, and the drag alone would give 260 x 110. Keeping 2:1, a width of
    // 260 asks for a height of 130 while a height of 110 asks for a width of only 220. The width
    // wins, so the bottom is 50 + 130 = 180.
    h.Drag(editor, C(250, 150), C(310, 160));
    h.SetKeyState(VK_SHIFT, false);
    EXPECT_EQ(a->GetRectF(), (CRectD{50, 50, 310, 180}));
    EXPECT_EQ(container.GetUndoCount(), 1);
}

TEST_F(InputFixture, ResizingOneOfThreeMovesTheOthersEdges) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    CDiagramEntity* b = Add(container, {100, 10, 150, 60});
    CDiagramEntity* c = Add(container, {200, 10, 250, 60});
    Select(a), Select(b), Select(c);
    // Several selected: a press on a marker starts no move, a plain click selects one; resize
    // through the editor's own steps instead.
    editor.SetInteractMode(CDiagramEditor::InteractNone);
    container.UnselectAll();
    Select(b);
    h.Move(editor, C(150, 60));
    h.Press(editor, C(150, 60));
    // The press lands on the bottom-right corner of the only selected object. If it did not start
    // a resize, the checks below would measure a move instead, so the test stops here.
    ASSERT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractResizing);
    // The other two join the selection while the resize is already running. They then take over
    // the change of (+10, +10) on their right and bottom edges and keep their own left and top.
    Select(a), Select(c);
    h.Move(editor, C(160, 70));
    h.Release(editor, C(160, 70));
    EXPECT_EQ(b->GetRectF(), (CRectD{100, 10, 160, 70}));
    EXPECT_EQ(a->GetRectF(), (CRectD{10, 10, 70, 70}));
    EXPECT_EQ(c->GetRectF(), (CRectD{200, 10, 260, 70}));
}

// An entity that turns.
class TurningEntity : public CDiagramEntity {
public:
    double angle = 30;
    bool mirrored = false;
    bool CanRotate() const override { return true; }
    double GetRotateAngle() const override { return angle; }
    void SetRotateAngle(double a) override { angle = a; }
    // Leaves the list as the caller passed it unless the entity is mirrored. Listing the corners
    // the other way round is what makes the editor turn the angle against the mouse.
    void GetOutline(double, const CRectD& r, std::vector<CPointD>* points, int) const override {
        if (mirrored) // the corners counter-clockwise
            *points = {{r.left, r.top}, {r.left, r.bottom}, {r.right, r.bottom}, {r.right, r.top}};
    }
};

TEST_F(InputFixture, RotationByDragFollowsTheMouseAroundTheCentre) {
    Open();
    for (bool mirrored : {false, true}) {
        // Empties the container but not the undo history, which is why the second pass ends with a
        // count of 2.
        container.RemoveAll();
        auto* e = new TurningEntity;
        e->mirrored = mirrored;
        Add(container, {100, 100, 200, 200}, e);
        Select(e);
        // Find a rotation zone near the top-left corner.
        const RECT rect = editor.CanvasRectToClientInt(e->GetRectF());
        POINT zone{-1, -1};
        // Walks outwards along the diagonal from the corner, up to 29 pixels, and keeps the first
        // point whose hit code lies in the range of rotation codes. The test thus doesn't depend
        // on how far out the zone begins.
        for (int d = 1; d < 30 && zone.x < 0; ++d)
            if (const int code = editor.HitTestEntity(e, {rect.left - d, rect.top - d}, rect);
                code >= HitRotateTopLeft && code <= HitRotateRight)
                zone = {rect.left - d, rect.top - d};
        ASSERT_GE(zone.x, 0);
        h.Move(editor, zone);
        h.Press(editor, zone);
        ASSERT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractRotating);
        // A quarter turn clockwise on screen (y down): from up-left to up-right of the centre.
        const POINT centre = C(150, 150);
        // The start point reflected across the vertical line through the centre. The object is
        // square, so the start lies on its diagonal, and equal distances across and up make this
        // exactly 90 degrees.
        const POINT upRight{centre.x + (centre.x - zone.x), zone.y};
        h.Move(editor, upRight);
        EXPECT_NEAR(e->angle, mirrored ? 30 - 90 : 30 + 90, 1e-3) << mirrored;
        // On round the full turn, back where it started.
        h.Move(editor, {upRight.x, centre.y + (centre.y - zone.y)});
        h.Move(editor, {zone.x, centre.y + (centre.y - zone.y)});
        h.Move(editor, zone);
        h.Release(editor, zone);
        // After a full turn the angle may have run on to 390 or -330 instead of returning to 30.
        // Adding 720 keeps the value positive for fmod: 390 and 1110 both leave 30.
        EXPECT_NEAR(std::fmod(e->angle + 720, 360), 30, 1e-3) << mirrored;
        EXPECT_EQ(container.GetUndoCount(), mirrored ? 2 : 1);
    }
}

TEST_F(InputFixture, RestraintsKeepADraggedSelectionInsideTheMargins) {
    Open();
    editor.SetRestraints(2);
    editor.SetMargins(10, 10, 10, 10);
    CDiagramEntity* a = Add(container, {40, 40, 90, 90});
    CDiagramEntity* b = Add(container, {100, 40, 150, 90});
    Select(a), Select(b);
    // The drag of -100 would carry the first object to -60. The selection is held as a whole at
    // the margin of 10, so both objects move by -30 and keep their distance: 40 becomes 10 and 100
    // becomes 70.
    h.Drag(editor, C(60, 60), C(-40, 60));
    EXPECT_EQ(a->GetRectF().left, 10);
    EXPECT_EQ(b->GetRectF().left, 70);
    // A selection wider than the allowed area ends at the right margin.
    CDiagramEntity* wide = Add(container, {20, 150, 420, 200});
    container.UnselectAll();
    Select(wide), Select(a);
    // Grabs the small object, with the wide one selected too. A width of 400 can't fit between 10
    // and 390, so the right edge is held at 390 and the left one falls at -10, outside its margin.
    h.Drag(editor, C(30, 60), C(20, 60));
    EXPECT_EQ(wide->GetRectF().right, 390);
}

TEST_F(InputFixture, RubberBandAnchorFollowsScrolling) {
    container.SetVirtualSize({2000, 300});
    Open();
    h.Move(editor, {300, 200});
    h.Press(editor, {300, 200});
    // Taken before the scroll. The band is kept in client pixels, so when the canvas shifts by 10
    // its anchor has to go from 300 to 290 to stay on the same canvas point.
    const POINT anchorCanvas = editor.ClientToCanvas({300, 200});
    h.Move(editor, {650, 200}); // right of the client: scrolls by 10
    const RECT band = editor.GetRubberBand();
    EXPECT_EQ(band.left, 290);
    EXPECT_EQ(editor.ClientToCanvas({band.left, band.top}).x, anchorCanvas.x);
    h.Release(editor, {650, 200});
}

TEST_F(InputFixture, MiddleButtonAutoScrollsAndMarksItsAnchor) {
    container.SetVirtualSize({2000, 2000});
    Open();
    h.Move(editor, {300, 250});
    h.Press(editor, {300, 250}, WM_MBUTTONDOWN);
    h.Release(editor, {300, 250}, WM_MBUTTONUP);
    // Auto-scrolling outlasts the button: a click switches it on and the next middle press
    // switches it off.
    ASSERT_TRUE(editor.GetAutoScroll());
    const gfx::Image shot = h.Render(editor);
    // The picture has four bytes per pixel. This sample is the anchor itself, and the second one
    // lies 10 pixels to its right.
    const std::uint8_t* centre = shot.Row(250) + 300 * 4;
    EXPECT_EQ(centre[0], 0xC0); // the inner disc
    const std::uint8_t* ring = shot.Row(250) + 310 * 4;
    EXPECT_EQ(ring[0], 0xFF); // the white disc around it
    const int before = editor.GetScrollPos(SB_HORZ);
    h.Move(editor, {460, 250}); // 160 px right of the anchor: 10 px per tick
    // One period of the 10 ms timer. The mouse stays still, so further movement can only come from
    // ticks.
    h.Advance(10);
    EXPECT_EQ(editor.GetScrollPos(SB_HORZ), before + 10);
    h.Advance(10);
    EXPECT_EQ(editor.GetScrollPos(SB_HORZ), before + 20);
    h.Press(editor, {460, 250}, WM_MBUTTONDOWN);
    EXPECT_FALSE(editor.GetAutoScroll());
    // Time for five more ticks, which would add 50 pixels if the timer still had an effect.
    h.Advance(50);
    EXPECT_EQ(editor.GetScrollPos(SB_HORZ), before + 20);
}

TEST_F(InputFixture, PlaybackSeesTheScrollStateAndPaintMode) {
    container.SetVirtualSize({2000, 300});
    Open();
    editor.SetHScrollPos(300);
    // Read through the interface that playback uses, to show that position minus offset gives the
    // same scroll offset as the editor's own method.
    const qc::project::IPlaybackCanvas& canvas = editor;
    const POINT pos = canvas.GetScrollPosition(), offset = canvas.GetCanvasOffset();
    EXPECT_EQ(pos.x - offset.x, editor.GetScrollOffset().x);
    EXPECT_EQ(pos.y - offset.y, editor.GetScrollOffset().y);
    // The client height is asked for and not written as 500, because the bar for the wide paper
    // can take part of it.
    EXPECT_EQ(offset.y, (editor.GetClientSize().cy - 300) / 2); // the height fits: centred
    EXPECT_EQ(canvas.GetClientSize(), editor.GetClientSize());
}

TEST_F(InputFixture, ZeroSizeClientPaintsNothing) {
    Open(RECT{0, 0, 0, 0});
    Add(container, {10, 10, 60, 60});
    (void)h.Render(editor);
    h.Click(editor, {0, 0});
    // Fitting to an empty client would work out a factor of 0 / 400. A zoom of 0 must not be taken
    // over, so the old value stays.
    editor.ZoomToFit();
    EXPECT_EQ(editor.GetZoom(), 1.0);
}

TEST_F(InputFixture, WheelBurstsAccelerateAndStayInRange) {
    Open();
    editor.SetWheelMode(1);
    // The editor's last wheel time starts at the clock's epoch. Starting an hour later makes the
    // first turn the beginning of a new burst.
    auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
    // Captures the variable by reference, so the editor sees the time that each turn sets. No real
    // time passes.
    editor.SetClock([&] { return now; });
    const auto turn = [&](int delta, int ms) {
        now += std::chrono::milliseconds(ms);
        h.Wheel(editor, {300, 250}, delta);
    };
    // Eleven turns at speed 1 add 0.01 each and give 1.11. The twelfth already counts at speed 5,
    // adding 0.05 for 1.16, and ten more bring the speed to 10.
    for (int i = 0; i < 11; ++i)
        turn(120, 100);
    EXPECT_NEAR(editor.GetZoom(), 1.11, 1e-9);
    EXPECT_EQ(editor.GetWheelZoomSpeed(), 1);
    turn(120, 100);
    EXPECT_EQ(editor.GetWheelZoomSpeed(), 5);
    EXPECT_NEAR(editor.GetZoom(), 1.16, 1e-9);
    for (int i = 0; i < 10; ++i)
        turn(120, 100);
    EXPECT_EQ(editor.GetWheelZoomSpeed(), 10);
    // A pause of 301 ms ends the burst and the speed falls back to 1, where gaps of 100 ms kept it
    // going.
    turn(120, 301);
    EXPECT_EQ(editor.GetWheelZoomSpeed(), 1);
    // More turns than are needed to reach the limit. The wheel stops at 5 and at 0.1, a narrower
    // range than the editor's own maximum of 10.
    for (int i = 0; i < 200; ++i)
        turn(120, 10);
    EXPECT_NEAR(editor.GetZoom(), 5.0, 1e-9);
    for (int i = 0; i < 200; ++i)
        turn(-120, 10);
    EXPECT_NEAR(editor.GetZoom(), 0.1, 1e-9);
    const double before = editor.GetZoom();
    // The pause of 400 ms ends the burst first, so the half notch is tried at speed 1.
    turn(60, 400); // half a notch rounds to nothing
    EXPECT_EQ(editor.GetZoom(), before);
}

TEST_F(InputFixture, WheelModeScrollsAndCtrlInverts) {
    container.SetVirtualSize({400, 3000});
    Open();
    editor.SetVScrollPos(100);
    // Two notches towards the user scroll down by one pixel each, from 100 to 102. With Ctrl held,
    // the same wheel mode zooms instead, by 0.01 for a notch.
    h.Wheel(editor, {300, 250}, -240);
    EXPECT_EQ(editor.GetScrollPos(SB_VERT), 102);
    EXPECT_EQ(editor.GetZoom(), 1.0);
    h.SetKeyState(VK_CONTROL, true);
    h.Wheel(editor, {300, 250}, 120);
    h.SetKeyState(VK_CONTROL, false);
    EXPECT_NEAR(editor.GetZoom(), 1.01, 1e-9);
}

TEST_F(InputFixture, WheelZoomKeepsThePointUnderTheMouse) {
    // The paper is larger than the client both ways, so the scroll position has room to move and
    // hold the point in place.
    container.SetVirtualSize({2000, 2000});
    Open();
    const POINT mouse{250, 200};
    const POINT before = editor.ClientToCanvas(mouse);
    h.SetKeyState(VK_CONTROL, true);
    h.Wheel(editor, mouse, 120);
    EXPECT_GT(editor.GetZoom(), 1.0);
    POINT after = editor.ClientToCanvas(mouse);
    EXPECT_NEAR(after.x, before.x, 1);
    EXPECT_NEAR(after.y, before.y, 1);
    // Each turn rounds the scroll position to a whole pixel.
    for (int i = 0; i < 4; ++i)
        h.Wheel(editor, mouse, 120);
    h.SetKeyState(VK_CONTROL, false);
    after = editor.ClientToCanvas(mouse);
    EXPECT_NEAR(after.x, before.x, 3);
    EXPECT_NEAR(after.y, before.y, 3);
}

TEST_F(InputFixture, ArrowKeysMoveByScreenPixelsPaperOrGrid) {
    Open();
    CDiagramEntity* a = Add(container, {16, 16, 66, 66});
    Select(a);
    editor.SetFocus();
    editor.SetZoom(2);
    // At zoom 2 one screen pixel is half a canvas unit, yet the object moves by a whole one, from
    // 16 to 17.
    h.Key(VK_RIGHT);
    EXPECT_EQ(a->GetRectF(), (CRectD{17, 16, 67, 66}));
    // With Ctrl the step is a sixteenth of the paper: 400 / 16 = 25, so 17 becomes 42.
    h.Key(VK_RIGHT, {VK_CONTROL});
    EXPECT_EQ(a->GetRectF().left, 17 + 400 / 16);
    editor.SetSnapToGrid(1);
    editor.SetGridSize(16, 16);
    h.Key(VK_DOWN);
    // Grid 16 / zoom 2 = 8 down to 24, then onto the grid (halves away from zero).
    EXPECT_EQ(a->GetRectF().top, 32);
    // The key moves the object down only, but the snap works on both axes: 42 / 16 = 2.625 rounds
    // to 3, giving 48.
    EXPECT_EQ(a->GetRectF().left, 48);
    editor.SetSnapToGrid(0);
    h.Key(VK_RIGHT, {VK_SHIFT});
    EXPECT_EQ(a->GetRectF().left, 48);
    EXPECT_EQ(a->GetRectF().right, 99); // widened by one, left edge kept
    // One step for each of the four key presses, the widening included.
    EXPECT_EQ(container.GetUndoCount(), 4);
}

TEST_F(InputFixture, KeypadZoomStopsAtTheMaximum) {
    Open();
    editor.SetFocus();
    // 10 is the editor's default maximum, so the first key has nowhere to go and the second takes
    // off one step of 0.01.
    editor.SetZoom(10);
    h.Key(VK_ADD);
    EXPECT_EQ(editor.GetZoom(), 10);
    h.Key(VK_SUBTRACT);
    EXPECT_NEAR(editor.GetZoom(), 9.99, 1e-9);
}

TEST_F(InputFixture, TrackingModeLimitsKeys) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    CDiagramEntity* b = Add(container, {100, 10, 150, 60});
    Select(a), Select(b);
    container.tracking = 1;
    editor.SetFocus();
    // The size check below catches a duplicate or a paste that got through, and the check on the
    // first entry catches a change of order by the page keys.
    h.Key(VK_INSERT);
    h.Key('V', {VK_CONTROL});
    h.Key(VK_NEXT);
    h.Key(VK_PRIOR);
    EXPECT_EQ(container.GetSize(), 2);
    EXPECT_EQ(container.GetAt(0), a);
    // Two objects are selected, but in tracking mode the arrow moves just the first of them.
    h.Key(VK_RIGHT);
    EXPECT_EQ(a->GetRectF().left, 11);
    EXPECT_EQ(b->GetRectF().left, 100);
}

TEST_F(InputFixture, ShortcutsAndPageScrolling) {
    container.SetVirtualSize({400, 3000});
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    Select(a);
    editor.SetFocus();
    h.Key(VK_INSERT); // duplicate, the copy selected alone
    ASSERT_EQ(container.GetSize(), 2);
    EXPECT_FALSE(a->IsSelected());
    h.Key('Z', {VK_CONTROL});
    EXPECT_EQ(container.GetSize(), 1);
    h.Key('Y', {VK_CONTROL});
    EXPECT_EQ(container.GetSize(), 2);
    // Page down near the end stops at the bar's maximum.
    SCROLLINFO si{};
    editor.GetScrollInfo(SB_VERT, &si, SIF_ALL);
    editor.SetVScrollPos(si.nMax - 10);
    editor.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), 0);
    // The highest position a bar with a page can reach is nMax - nPage + 1. A range up to 2999
    // with a page of 500, for example, ends at 2500. A full page down from near the end has to
    // stop there.
    EXPECT_EQ(editor.GetScrollPos(SB_VERT), si.nMax - int(si.nPage) + 1); // the range end
    editor.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_TOP, 0), 0);
    EXPECT_EQ(editor.GetScrollPos(SB_VERT), si.nMin);
}

TEST_F(InputFixture, DrawingPlacesSizesAndStops) {
    Open();
    auto* prototype = new CDiagramEntity;
    editor.StartDrawingObject(prototype, 1);
    // The test gives up its own reference once the editor has the prototype. Drawing goes on with
    // what the editor holds, so the pointer isn't used after this.
    prototype->Release();
    editor.SetRestraints(1);
    // A press outside the paper places nothing.
    h.Click(editor, {20, 20});
    EXPECT_EQ(container.GetSize(), 0);
    // A refused object is dropped.
    editor.StartDrawingObject(editor.GetDrawingObject() ? editor.GetDrawingObject() : nullptr);
    auto* p2 = new CDiagramEntity;
    editor.StartDrawingObject(p2, 1);
    p2->Release();
    container.refuse = true;
    h.Click(editor, C(10, 10));
    EXPECT_EQ(container.GetSize(), 0);
    container.refuse = false;
    auto* p3 = new CDiagramEntity;
    editor.StartDrawingObject(p3, 1);
    p3->Release();
    // The press sets the top-left corner and the release the bottom-right one. One placed object
    // ends the drawing and the mode returns to none.
    h.Drag(editor, C(20, 30), C(120, 90));
    ASSERT_EQ(container.GetSize(), 1);
    EXPECT_EQ(container.GetAt(0)->GetRectF(), (CRectD{20, 30, 120, 90}));
    EXPECT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractNone);
    // Esc ends drawing.
    auto* p4 = new CDiagramEntity;
    editor.StartDrawingObject(p4, 1);
    p4->Release();
    editor.SetFocus();
    h.Key(VK_ESCAPE);
    EXPECT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractNone);
    EXPECT_FALSE(editor.IsDrawingObject());
}

TEST_F(InputFixture, ZoomToTheContentAndFit) {
    container.SetVirtualSize({2000, 1000});
    Open();
    Add(container, {100, 200, 280, 290});
    // Content 180 x 90 plus a marker's border (8 + 1) on each side: 198 x 108.
    SIZE client = editor.GetClientSize();
    editor.ZoomToSelection();
    EXPECT_NEAR(editor.GetZoom(), std::min(client.cx / 198.0, client.cy / 108.0), 1e-9);
    // The view begins at the content's left edge less the border, 100 - 9 = 91 canvas units,
    // scaled by the new zoom.
    EXPECT_EQ(editor.GetScrollPos(SB_HORZ), canvas::RoundToInt(editor.GetZoom() * 91));
    // The client before the zoom (scroll bars may come and go with it).
    client = editor.GetClientSize();
    editor.ZoomToFit();
    const double fit = std::min(client.cx / 2000.0, client.cy / 1000.0);
    EXPECT_NEAR(editor.GetZoom(), fit, 1e-9);
    client = editor.GetClientSize();
    editor.ZoomToFit(0.5);
    EXPECT_NEAR(editor.GetZoom(), std::min(client.cx / 2000.0, client.cy / 1000.0) * 0.5, 1e-9);
    editor.SetZoom(0.15);
    // 100 * 0.15 is 15, and 21 * 0.15 = 3.15 rounds to 3.
    EXPECT_EQ(editor.ScalePointByZoom({100, 21}), (POINT{15, 3}));
    std::vector<std::string> lines;
    editor.ExportStrings(lines);
    // One line for the container's header and one for its single object.
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_FALSE(container.IsModified());
    container.RemoveAll();
    EXPECT_FALSE(editor.ZoomToContentSize({600, 500}));
}

TEST_F(InputFixture, RightClickSelectsAndItsMenuCuts) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    CDiagramEntity* b = Add(container, {100, 10, 150, 60});
    Select(b);
    // The answer is set up before the menu opens. The menu comes with the release of the button,
    // and its command has been carried out once the messages are pumped.
    h.AnswerMenu(57635); // Cut
    h.Move(editor, C(30, 30));
    h.Press(editor, C(30, 30), WM_RBUTTONDOWN);
    // A right press on an unselected object replaces the selection, so the Cut that follows
    // removes this object and leaves the one selected before.
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    h.Release(editor, C(30, 30), WM_RBUTTONUP);
    h.Pump();
    ASSERT_FALSE(h.ShownMenus().empty());
    EXPECT_EQ(h.ShownMenus().back().front(), "Cut");
    ASSERT_EQ(container.GetSize(), 1);
    EXPECT_EQ(container.GetAt(0), b);
    // The popup point is kept in canvas units: 30, where the client point was 130.
    EXPECT_EQ(editor.GetPopupPoint().x, 30);
}

// Catches what an update handler decides. It starts as disabled, so a handler that never calls
// Enable reads as disabled too.
struct EnableProbe : CmdUI {
    bool enabled = false;
    void Enable(BOOL on) override { enabled = on != FALSE; }
};

TEST_F(InputFixture, EditCommandsEnableByState) {
    Open();
    CDiagramEntity* a = Add(container, {10, 10, 60, 60});
    EnableProbe cut, undo, redo;
    editor.OnUpdateCutCopy(&cut);
    editor.OnUpdateUndo(&undo);
    EXPECT_FALSE(cut.enabled);
    EXPECT_FALSE(undo.enabled);
    Select(a);
    editor.OnUpdateCutCopy(&cut);
    EXPECT_TRUE(cut.enabled);
    // Deleting records an undo step but leaves nothing to redo. Redo becomes available only after
    // the undo below.
    editor.DeleteSelected();
    editor.OnUpdateUndo(&undo);
    editor.OnUpdateRedo(&redo);
    EXPECT_TRUE(undo.enabled);
    EXPECT_FALSE(redo.enabled);
    editor.Undo();
    editor.OnUpdateRedo(&redo);
    EXPECT_TRUE(redo.enabled);
}

TEST_F(InputFixture, NoContainerHandlersDoNothing) {
    Open();
    // The container is taken away after the window exists, so each handler below runs with a null
    // container and has to return without touching it.
    editor.SetContainer(nullptr);
    h.Drag(editor, {100, 100}, {200, 200});
    h.Key(VK_DELETE, {}, editor);
    h.Wheel(editor, {100, 100}, 120);
    editor.OnObjectCommand(150);
    editor.Paste();
    editor.Undo();
    EXPECT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractNone);
}

} // namespace
} // namespace qc::ui

namespace qc::ui {
namespace {

// A control point that belongs to a polyline once the container takes it in.
class TestPolyline : public CDiagramEntity {
public:
    int GetClassId() const override { return 41; }
    int active = -1;
    std::vector<std::pair<int, CRectD>> drags;
    void SetActivePoint(int point) override { active = point; }
    int GetActivePoint() const override { return active; }
    // Only records the call and moves nothing, so the test can see which point was dragged and
    // where to.
    void DragPoint(int point, const CRectD& rect) override { drags.emplace_back(point, rect); }
};
class TestPoint : public CDiagramEntity {
public:
    CDiagramEntity* owner = nullptr;
    int id = 7;
    // Holds whenever this bit is part of the query, whatever other bits come with it.
    bool HasKindFlags(std::uint64_t flags) const override { return (flags & 0x20000000) != 0; }
    CDiagramEntity* GetParentEntity() const override { return owner; }
    int GetObjectId() const override { return id; }
    // The copy keeps the owner, so a point placed from the prototype still leads to the same
    // polyline. Its id is the default 7, which the test counts on.
    CDiagramEntity* Clone(int) override {
        auto* copy = new TestPoint;
        copy->owner = owner;
        return copy;
    }
};

class TestText : public richtext::CEditContainer {
public:
    int GetClassId() const override { return 36; }
    int begun = 0;
    // Counts the calls and marks the text as being edited, without the base class's own work.
    bool BeginTextEditing() override {
        ++begun;
        m_editing = 1;
        return true;
    }
    // A copy starts with a count of 0, so each placed text shows just its own calls.
    TestText* Clone(int) override { return new TestText; }
};

TEST_F(InputFixture, DrawnControlPointIsDraggedByItsPolyline) {
    Open();
    auto* line = new TestPolyline;
    Add(container, {0, 0, 300, 200}, line);
    auto* prototype = new TestPoint;
    prototype->owner = line;
    editor.StartDrawingObject(prototype, 1);
    prototype->Release();
    h.Move(editor, C(50, 60));
    h.Press(editor, C(50, 60));
    // Pressing with a drawn control point selects the polyline that owns it, not the point. The
    // point is named by code 32 + id, here 39, and the move stays pending until the mouse moves.
    EXPECT_TRUE(line->IsSelected());
    EXPECT_EQ(editor.GetSelectCount(), 1);
    EXPECT_EQ(line->active, 7 + 32);
    EXPECT_EQ(editor.GetMarkerIndex(), 7 + 32);
    EXPECT_EQ(editor.GetInteractMode(), CDiagramEditor::InteractMovePending);
    EXPECT_EQ(editor.GetInteractSubMode(), HitControlPoint);
    h.Move(editor, C(70, 90));
    ASSERT_FALSE(line->drags.empty());
    EXPECT_EQ(line->drags.back().first, 7 + 32);
    // The polyline is handed the point's new position, (70, 90), while its own rectangle stays as
    // it was.
    EXPECT_EQ(line->drags.back().second.left, 70);
    EXPECT_EQ(line->drags.back().second.top, 90);
    h.Release(editor, C(70, 90));
    EXPECT_EQ(line->GetRectF(), (CRectD{0, 0, 300, 200}));
}

TEST_F(InputFixture, TextDrawnByAClickSizesItselfAndEdits) {
    Open();
    auto* prototype = new TestText;
    editor.StartDrawingObject(prototype, 1);
    prototype->Release();
    h.Click(editor, C(40, 40));
    ASSERT_EQ(container.GetSize(), 1);
    auto* text = dynamic_cast<TestText*>(container.GetAt(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->begun, 1);
    // A click gives no size, so the text is set to size itself. The drag below turns that off, and
    // editing begins in both cases.
    EXPECT_EQ(text->m_autoSize, 1);
    // A text drawn by a drag keeps the size it was given.
    auto* p2 = new TestText;
    editor.StartDrawingObject(p2, 1);
    p2->Release();
    h.Drag(editor, C(100, 100), C(200, 150));
    auto* sized = dynamic_cast<TestText*>(container.GetAt(1));
    ASSERT_TRUE(sized);
    EXPECT_EQ(sized->m_autoSize, 0);
    EXPECT_EQ(sized->begun, 1);
}

TEST_F(InputFixture, TypingOnASelectedTextStartsEditing) {
    // Kept before the keyboard layout is installed and put back in the last line. An assertion
    // that ends the test early in between would skip that and leave the services changed for later
    // tests.
    const richtext::RichTextServices services = richtext::GetRichTextServices();
    InstallWindowKeyboardLayout();
    Open();
    auto* text = new TestText;
    Add(container, {10, 10, 200, 60}, text);
    text->InsertPlainText(u"abc", false);
    Select(text);
    editor.SetFocus();
    // A key code, not a character: the installed layout turns it into a lower-case x, as Shift
    // isn't held. The first key on a selected text both starts editing and types.
    h.Key('X', {}, editor);
    EXPECT_EQ(text->begun, 1);
    std::string typed(text->GetSourceText().begin(), text->GetSourceText().end());
    EXPECT_EQ(typed, "x") << "the whole text is replaced";
    EXPECT_EQ(text->GetRectF(), (CRectD{10, 10, 200, 60})); // not moved by the key
    // Keys then go to the text: arrows no longer move the object.
    h.Key(VK_RIGHT, {}, editor);
    EXPECT_EQ(text->GetRectF(), (CRectD{10, 10, 200, 60}));
    // The caret blinks on the refresh timer.
    const int caret = text->m_caretVisible;
    h.Advance(500);
    EXPECT_NE(text->m_caretVisible, caret);
    richtext::SetRichTextServices(services);
}

} // namespace
} // namespace qc::ui
