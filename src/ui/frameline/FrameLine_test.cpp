/*
 * Drives a strip of five frames in a headless window and checks its events, selections, scrolling,
 * tooltips and painted pixels. The fixture builds a parent window and the strip, puts its objects
 * straight into the strip's item list and registers a recorder as the event sink. Harness gestures
 * reach the strip as window messages, the strip calls the recorder, and a test compares the
 * recorded words with an expected sequence, clearing them between steps. Click points are computed
 * from fixed pixel arithmetic and not asked of the strip, so they also check its layout. The strip
 * holds raw pointers, so each test must keep its objects alive for as long as the strip may use
 * them.
 */
#include "ui/frameline/FrameLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/project/Project.h"
#include "model/project/Scene.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/headless/Harness.h"
#include "ui/icons/ProgramImages.h"

namespace qc::ui {
namespace {

// Turns callbacks into short words in order of arrival, so one comparison checks both which events
// came and their sequence. OnDataDropped is not overridden and keeps its default answer of false.
struct Log : CFrameLineEvents {
    std::vector<std::string> events;
    // Clearing the events leaves moveTarget and dropped alone, so both keep the value of an
    // earlier step until the next move or drop overwrites them.
    CBaseObject* moveTarget = nullptr;
    std::vector<std::string> dropped;
    void OnFramesSelectionChanged() override { events.push_back("frames"); }
    void OnEffectsSelectionChanged() override { events.push_back("effects"); }
    void OnFrameClicked() override { events.push_back("frame"); }
    void OnEffectClicked() override { events.push_back("effect"); }
    void OnFrameDoubleClicked() override { events.push_back("frame2"); }
    void OnEffectDoubleClicked() override { events.push_back("effect2"); }
    void OnFrameRightClicked() override { events.push_back("frameR"); }
    void OnEffectRightClicked() override { events.push_back("effectR"); }
    void OnRemoveFrame() override { events.push_back("removeFrame"); }
    void OnRemoveEffect() override { events.push_back("removeEffect"); }
    void OnSelectAll() override { events.push_back("all"); }
    void OnDeleteFrames() override { events.push_back("deleteFrames"); }
    void OnDeleteEffects() override { events.push_back("deleteEffects"); }
    void OnInsert() override { events.push_back("insert"); }
    void OnInsertFrames() override { events.push_back("insertFrames"); }
    void OnInsertEffects() override { events.push_back("insertEffects"); }
    void OnAddClicked() override { events.push_back("add"); }
    void OnFilesDropped(const std::vector<std::string>& f) override {
        events.push_back("dropped");
        dropped = f;
    }
    void OnDropFilesAtIndex(const std::vector<std::string>& f) override {
        events.push_back("droppedAt");
        dropped = f;
    }
    void OnMoveFrames(CBaseObject* target) override {
        events.push_back("move");
        moveTarget = target;
    }
    using List = std::vector<std::string>;
};

// 96 dpi. Width 500: W = 484, cell pitch 132 + 44 = 176, two columns; row height 104.
// Frame i: left 8 + 176 × (i % 2), top 8 + 104 × (i / 2), 116 × 72; remove button
// (right − 18 .. right − 2, bottom + 6 .. bottom + 22); effect: left 138 + 176 × (i % 2),
// top 28 + 104 × (i / 2) (centred in the row), 32 × 32.
class FrameLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        InstallProgramSvgRasterizer();
        line.LoadPictures("", true);
        ASSERT_TRUE(parent.CreateEx(0, "wkDrawn", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 800, 600}, nullptr, 0));
        // The point helpers below hold only for this width: the 16 px scroll bar leaves 484 px,
        // room for two columns of 176. Another width or DPI moves the cells away from under them.
        ASSERT_TRUE(line.CreateControl(RECT{0, 0, 500, 300}, &parent, 7));
        for (int i = 0; i < 5; ++i) {
            // Held through unique_ptr so that the addresses in the strip's list stay valid when
            // this vector grows; two tests add many more objects later.
            objects.push_back(std::make_unique<CBaseObject>());
            objects.back()->SetTitle("item " + std::to_string(i));
            line.m_Items.push_back(objects.back().get());
        }
        line.m_pEvents = &log;
        // Pushing into the public item list tells the strip nothing, so the layout has to be
        // refreshed by hand after the items change.
        line.UpdateLayout();
    }
    // Indexes the objects in creation order, not the strip's items: after RemoveItem(O(3)) the
    // object O(3) is still alive and can be passed again.
    CBaseObject* O(int i) { return objects[std::size_t(i)].get(); }
    // A point 50 right of and 30 below the cell's corner, for example Frame(3) = (234, 142). The
    // index may lie past the last item, which is how tests reach the add cell and the empty cells.
    // It ignores scrolling and assumes two columns.
    static POINT Frame(int i) { return POINT{8 + 176 * (i % 2) + 50, 8 + 104 * (i / 2) + 30}; }
    static POINT Effect(int i) { return POINT{138 + 176 * (i % 2) + 10, 28 + 104 * (i / 2) + 10}; }
    // The middle of the 16 × 16 button: for frame 2, x = 8 + 116 − 10 = 114 and y = 112 + 72 + 14
    // = 198.
    static POINT Remove(int i) {
        return POINT{8 + 176 * (i % 2) + 116 - 10, 8 + 104 * (i / 2) + 72 + 14};
    }
    wk::HWND H() const { return line.m_hWnd; }
    // Keeps the given order, because selections are compared as ordered lists in which the last
    // element is the most recently selected one.
    CFrameLine::Items Sel(std::initializer_list<int> indexes) {
        CFrameLine::Items out;
        for (int i : indexes)
            out.push_back(O(i));
        return out;
    }

    // Members are destroyed in reverse order, so the harness outlives both windows. The objects go
    // before the strip, whose destructor therefore must not look into its items.
    wk::test::Harness h;
    wk::Wnd parent;
    CFrameLine line;
    Log log;
    std::vector<std::unique_ptr<CBaseObject>> objects;
};

TEST_F(FrameLineTest, HitTestFindsFramesEffectsRemoveButtonsAndTheAddCell) {
    EXPECT_EQ(line.HitTest(Frame(3)).frame, O(3));
    EXPECT_EQ(line.HitTest(Effect(1)).effect, O(1));
    const FrameLineHit remove = line.HitTest(Remove(2));
    EXPECT_EQ(remove.frame, O(2));
    EXPECT_TRUE(remove.remove);
    // Five items fill indexes 0 to 4, so index 5 is the add cell, reported by the remove flag with
    // both pointers null.
    const FrameLineHit add = line.HitTest(Frame(5)); // the cell after the last item
    EXPECT_TRUE(add.remove);
    EXPECT_EQ(add.frame, nullptr);
    EXPECT_EQ(add.effect, nullptr);
    const FrameLineHit none = line.HitTest(Frame(6));
    EXPECT_FALSE(none.remove || none.frame || none.effect);

    // Hit testing follows the switch at once, with no UpdateLayout in between.
    line.SetFramesOnly(true); // pitch 132: three columns, no effects, no add cell
    EXPECT_EQ(line.HitTest(POINT{8 + 132 + 50, 38}).frame, O(1));
    EXPECT_FALSE(line.HitTest(POINT{8 + 132 * 5 + 50, 8 + 88 + 30}).remove);
    // A step of 3 px is far finer than a 32 px effect cell, so a cell left active in this mode
    // could not slip through the grid.
    for (int x = 0; x < 484; x += 3)
        for (int y = 0; y < 300; y += 3)
            ASSERT_EQ(line.HitTest(POINT{x, y}).effect, nullptr);
    line.SetFramesOnly(false);
    // A strip that is not editable loses both its remove buttons and its add cell, though the
    // items stay.
    line.m_bEditable = false;
    EXPECT_FALSE(line.HitTest(Remove(2)).remove);
    EXPECT_FALSE(line.HitTest(Frame(5)).remove);
}

TEST_F(FrameLineTest, UpdateSelectionTable) {
    // Positions stand for objects; −1 in clicked or returned stands for a null pointer.
    struct Case {
        const char* name;
        bool multi, reorder;
        std::vector<int> before;
        int clicked;
        UINT flags;
        std::vector<int> after;
        int returned;
    };
    // A Shift range starts at the first selected element and replaces the rest: {1, 4} with a
    // click on 3 gives {1, 2, 3}. It runs towards the clicked object, so going from 3 back to 0
    // gives {3, 2, 1, 0} and the clicked one is again last. Ctrl on a selected object removes it
    // unless it is the only one, and then the new last element is returned.
    const Case cases[] = {
        {"single mode replaces", false, true, {0, 1}, 3, wk::MK_CONTROL, {3}, 3},
        {"shift forward", true, true, {1, 4}, 3, wk::MK_SHIFT, {1, 2, 3}, 3},
        {"shift backward", true, true, {3}, 0, wk::MK_SHIFT, {3, 2, 1, 0}, 0},
        {"shift on empty", true, true, {}, 2, wk::MK_SHIFT, {2}, 2},
        {"ctrl adds", true, true, {1}, 3, wk::MK_CONTROL, {1, 3}, 3},
        {"ctrl keeps the only one", true, true, {2}, 2, wk::MK_CONTROL, {2}, 2},
        {"ctrl removes one of two", true, true, {2, 4}, 2, wk::MK_CONTROL, {4}, 4},
        {"plain click on selected keeps (reorder)", true, true, {1, 2, 3}, 2, 0, {1, 2, 3}, 2},
        {"plain click on selected without reorder", true, false, {1, 2, 3}, 2, 0, {2}, 2},
        {"plain click elsewhere", true, true, {1, 2}, 4, 0, {4}, 4},
        {"null empties", true, true, {1, 2}, -1, wk::MK_CONTROL, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        line.m_bMultiSelection = c.multi;
        line.m_bDragToReorder = c.reorder;
        CFrameLine::Items list;
        for (int i : c.before)
            list.push_back(O(i));
        // The list is a local one, so the rules are checked apart from the strip's own selections
        // and without any event.
        CBaseObject* r =
            line.UpdateSelection(list, c.clicked < 0 ? nullptr : O(c.clicked), c.flags);
        CFrameLine::Items want;
        for (int i : c.after)
            want.push_back(O(i));
        EXPECT_EQ(list, want);
        EXPECT_EQ(r, c.returned < 0 ? nullptr : O(c.returned));
    }
}

// An unchanged list of one is quiet, but an unchanged {1, 2} counts as a change. Callers therefore
// cannot read a true result as proof that the content differs.
TEST_F(FrameLineTest, ChangeRuleReportsUnchangedListsOfTwoOrMore) {
    EXPECT_FALSE(CFrameLine::SelectionChanged({}, {}));
    EXPECT_FALSE(CFrameLine::SelectionChanged(Sel({1}), Sel({1})));
    EXPECT_TRUE(CFrameLine::SelectionChanged(Sel({1}), Sel({2})));
    EXPECT_TRUE(CFrameLine::SelectionChanged(Sel({1}), Sel({1, 2})));
    EXPECT_TRUE(CFrameLine::SelectionChanged(Sel({1, 2}), Sel({1, 2})));
}

TEST_F(FrameLineTest, ClickEventsAndSelection) {
    // The press selects and reports the click; the release on the same frame makes it the only
    // selected one and reports the click again.
    h.Click(H(), Frame(1));
    EXPECT_EQ(log.events, (Log::List{"frames", "frame", "frame"}));
    EXPECT_EQ(line.m_SelectedFrames, Sel({1}));
    log.events.clear();
    h.Click(H(), Frame(1)); // the same single frame: no change reported
    EXPECT_EQ(log.events, (Log::List{"frame", "frame"}));
    log.events.clear();
    // Selecting an effect empties the frame selection, so both selection events come before the
    // click. Unlike a frame, an effect reports its click once.
    h.Click(H(), Effect(2));
    EXPECT_EQ(log.events, (Log::List{"frames", "effects", "effect"}));
    EXPECT_TRUE(line.m_SelectedFrames.empty());
    EXPECT_EQ(line.GetLastSelectedEffect(), O(2));
    log.events.clear();
    h.DoubleClick(H(), Frame(0));
    // The double click also brings ordinary press and release events, so the word is looked for
    // anywhere in the log.
    EXPECT_NE(std::find(log.events.begin(), log.events.end(), "frame2"), log.events.end());
    log.events.clear();
    h.Press(H(), Frame(3), wk::WM_RBUTTONDOWN);
    h.Release(H(), Frame(3), wk::WM_RBUTTONUP);
    EXPECT_EQ(log.events, (Log::List{"frames", "frame", "frameR"}));
    log.events.clear();
    // The press alone selects and reports the click; the right-click event needs the release on
    // the same cell. Here the release lands on a frame, so no "effectR" follows.
    h.Press(H(), Effect(3), wk::WM_RBUTTONDOWN);
    h.Release(H(), Frame(3), wk::WM_RBUTTONUP); // released elsewhere
    EXPECT_EQ(log.events, (Log::List{"frames", "effect"}));
    log.events.clear();
    // The effect is still selected from the step before, so no selection event comes first.
    h.Press(H(), Effect(3), wk::WM_RBUTTONDOWN);
    h.Release(H(), Effect(3), wk::WM_RBUTTONUP);
    EXPECT_EQ(log.events, (Log::List{"effect", "effectR"}));
    log.events.clear();
    h.DoubleClick(H(), Effect(0));
    EXPECT_EQ(log.events.back(), "effect2");
    EXPECT_EQ(line.GetLastSelectedEffect(), O(0));
}

TEST_F(FrameLineTest, RemoveButtonAndAddCell) {
    // The strip only asks its owner to remove the frame. Nothing here acts on the request, so item
    // 2 stays and the later points still fit. A press on the button does not select the frame
    // either.
    h.Click(H(), Remove(2));
    EXPECT_EQ(log.events, (Log::List{"removeFrame"}));
    EXPECT_TRUE(line.m_SelectedFrames.empty());
    log.events.clear();
    // Press and release must meet on the same button; sliding to another one cancels the request
    // without any event.
    h.Press(H(), Remove(2));
    h.Release(H(), Remove(3)); // another frame's button
    EXPECT_TRUE(log.events.empty());
    h.Click(H(), Frame(5));
    EXPECT_EQ(log.events, (Log::List{"add"}));
    log.events.clear();
    h.Press(H(), Frame(1));
    h.Release(H(), Frame(5)); // pressed on a frame: not an add click
    // The press on frame 1 logs selection and click events of its own, so only the absence of
    // "add" is checked.
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "add"), 0);
}

TEST_F(FrameLineTest, DragToReorderKeepsTheSelectionUntilRelease) {
    line.m_bMultiSelection = true;
    line.m_SelectedFrames = Sel({1, 2, 3});
    // The press must not reduce the selection yet, since it may be the start of dragging the whole
    // group. Only a release without a drag narrows it to the clicked frame.
    h.Press(H(), Frame(2));
    EXPECT_EQ(line.m_SelectedFrames, Sel({1, 2, 3}));
    h.Release(H(), Frame(2));
    EXPECT_EQ(line.m_SelectedFrames, Sel({2}));
    log.events.clear();

    line.m_SelectedFrames = Sel({1, 2});
    // The target is the frame under the release point. The strip reports it and keeps its
    // selection, leaving the reordering to the owner.
    h.Drag(H(), Frame(1), Frame(4));
    EXPECT_EQ(log.events.back(), "move");
    EXPECT_EQ(log.moveTarget, O(4));
    EXPECT_EQ(line.m_SelectedFrames, Sel({1, 2}));
}

TEST_F(FrameLineTest, HoverAndDragCursors) {
    // The hovered frame is the one whose remove button is under the pointer; over the picture of
    // that same frame it is null again.
    h.Move(H(), Remove(1));
    EXPECT_EQ(line.m_pHoveredFrame, O(1));
    h.Move(H(), Frame(1));
    EXPECT_EQ(line.m_pHoveredFrame, nullptr);
    const wk::HCURSOR hand = line.m_hLastCursor;
    // Dragging the only selected frame over itself or over no frame is forbidden; over another
    // frame it is the drag cursor.
    h.Press(H(), Frame(1));
    // A movement of 2 px stays a click and leaves the cursor alone, while 5 px starts the drag.
    // The cursors are told apart by comparing them with each other, as their handles are private
    // to the strip.
    h.Move(H(), POINT{Frame(1).x + 2, Frame(1).y}); // not yet a drag
    EXPECT_EQ(line.m_hLastCursor, hand);
    h.Move(H(), POINT{Frame(1).x + 5, Frame(1).y});
    const wk::HCURSOR forbidden = line.m_hLastCursor;
    EXPECT_NE(forbidden, hand);
    h.Move(H(), Frame(2));
    EXPECT_NE(line.m_hLastCursor, forbidden);
    EXPECT_NE(line.m_hLastCursor, hand);
    h.Move(H(), Frame(7)); // empty space
    EXPECT_EQ(line.m_hLastCursor, forbidden);
    h.Release(H(), Frame(7));
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "move"), 0);
}

TEST_F(FrameLineTest, RubberBandSelectsWhatItCoversAndNothingWhenSmall) {
    line.m_bMultiSelection = true;
    // The band starts in the margin, since the first cell begins at (8, 8). A band of 4 × 4 px
    // counts as no band at all and leaves no event.
    h.Press(H(), POINT{2, 2});
    h.Move(H(), POINT{6, 6});
    h.Release(H(), POINT{6, 6});
    EXPECT_TRUE(line.m_SelectedFrames.empty());
    EXPECT_TRUE(log.events.empty());
    h.Press(H(), POINT{2, 2});
    // Touching a frame is enough: the second row spans y 112 to 184 and the band ends at 150, yet
    // frames 2 and 3 are selected. The whole gesture reports one change.
    h.Move(H(), POINT{300, 150});
    h.Release(H(), POINT{300, 150});
    EXPECT_EQ(line.m_SelectedFrames, Sel({0, 1, 2, 3}));
    EXPECT_EQ(log.events, (Log::List{"frames"}));
    // With effects selected the band selects effects.
    log.events.clear();
    line.SelectEffect(O(4));
    h.Press(H(), POINT{2, 2});
    // The second column's effects span x 314 to 346, so the earlier band, which ended at 300,
    // would have missed them.
    h.Move(H(), POINT{350, 150}); // past the second column's effect cells
    h.Release(H(), POINT{350, 150});
    EXPECT_EQ(line.m_SelectedEffects, Sel({0, 1, 2, 3}));
    EXPECT_EQ(log.events, (Log::List{"effects"}));
}

TEST_F(FrameLineTest, KeysSendTheirEvents) {
    h.Key(wk::VK_INSERT, {}, H());
    EXPECT_EQ(log.events, (Log::List{"insert"}));
    log.events.clear();
    line.m_SelectedFrames = Sel({1});
    h.Key(wk::VK_DELETE, {}, H());
    // With a frame selected, Insert sends the specific event first and the general one after it;
    // with nothing selected only the general one comes.
    h.Key(wk::VK_INSERT, {}, H());
    h.Key('A', {wk::VK_CONTROL}, H());
    EXPECT_EQ(log.events, (Log::List{"deleteFrames", "insertFrames", "insert", "all"}));
    log.events.clear();
    line.m_bKeyboard = false;
    h.Key(wk::VK_DELETE, {}, H());
    EXPECT_TRUE(log.events.empty());
}

TEST_F(FrameLineTest, DropsGoToTheIndexOrTheEditableStripAndOnlyWithLocalFiles) {
    // Packs the paths as a standard file-drop list and delivers it at client point (20, 20),
    // converted because drops arrive in screen coordinates.
    auto drop = [&](std::vector<std::string> paths) {
        wk::DataObject data;
        data.SetBytes(wk::CF_HDROP, wk::BuildDropFiles(paths));
        POINT at{20, 20};
        wk::ClientToScreen(H(), &at);
        wk::DeliverDrop(line, data, 0, at);
    };
    // The relative path is filtered out and the rest is still delivered, as a single event.
    drop({"/media/a.png", "relative/b.png"});
    EXPECT_EQ(log.events, (Log::List{"dropped"}));
    EXPECT_EQ(log.dropped, (std::vector<std::string>{"/media/a.png"}));
    log.events.clear();
    // A waiting drop index redirects the drop to the indexed event and is used up by it, going
    // back to −1, so the next drop is an ordinary one.
    line.m_nDropIndex = 2;
    drop({"/media/c.mp4"});
    EXPECT_EQ(log.events, (Log::List{"droppedAt"}));
    EXPECT_EQ(line.m_nDropIndex, -1);
    log.events.clear();
    // With no absolute path left no event is sent at all; the log is checked only after the next
    // drop, so it covers both.
    drop({"relative/only.png"});
    line.m_bEditable = false;
    drop({"/media/a.png"});
    EXPECT_TRUE(log.events.empty());
    // A set index takes files even while the strip is not editable.
    line.m_nDropIndex = 0;
    drop({"/media/a.png"});
    EXPECT_EQ(log.events, (Log::List{"droppedAt"}));
}

TEST_F(FrameLineTest, ScrollingMovesByLinesAndPagesInsideTheRange) {
    for (int i = 0; i < 35; ++i) {
        objects.push_back(std::make_unique<CBaseObject>());
        line.m_Items.push_back(objects.back().get());
    }
    line.UpdateLayout(); // 40 items, 20 rows: 8 + 104 × 21 = 2192 px, range (2192 − 300) / 4
    // One scroll position is 4 px, and the add cell takes a row of its own after the 20 rows of
    // items, so the range is 1892 / 4 = 473.
    const int range = (2192 - 300) / 4;
    // A line is 6 positions, or 24 px; a page is 30, giving 36; one wheel notch up takes 6 off
    // again, giving 30.
    line.SendMessage(wk::WM_VSCROLL, wk::SB_LINEDOWN, 0);
    EXPECT_EQ(line.m_nScrollPos, 6);
    EXPECT_EQ(line.GetItemRect(0, false, true).top, 8 - 24);
    line.SendMessage(wk::WM_VSCROLL, wk::SB_PAGEDOWN, 0);
    EXPECT_EQ(line.m_nScrollPos, 36);
    h.Wheel(H(), POINT{50, 50}, 120);
    EXPECT_EQ(line.m_nScrollPos, 30);
    line.SendMessage(wk::WM_VSCROLL, wk::SB_BOTTOM, 0);
    EXPECT_EQ(line.m_nScrollPos, range);
    line.SendMessage(wk::WM_VSCROLL, wk::SB_LINEDOWN, 0);
    EXPECT_EQ(line.m_nScrollPos, range);
    // Item 38 opens row 19. Scrolled to the end, the point lies at y = 8 + 1976 − 1892 + 30 = 122,
    // so hit testing has to add the scroll offset back.
    EXPECT_EQ(line.HitTest(POINT{58, 8 + 104 * 19 - 4 * range + 30}).frame, line.GetItem(38));
    line.SendMessage(wk::WM_VSCROLL, wk::SB_PAGEUP, 0);
    // Once at the top, a further line up must stay at 0 and not go negative.
    line.SendMessage(wk::WM_VSCROLL, wk::SB_TOP, 0);
    line.SendMessage(wk::WM_VSCROLL, wk::SB_LINEUP, 0);
    EXPECT_EQ(line.m_nScrollPos, 0);
}

TEST_F(FrameLineTest, SelectionOperationsSendNothing) {
    // Calls made by the owner stay silent; events report only what the user did. Otherwise an
    // owner that sets the selection inside a handler would hear itself.
    line.SelectAllEffects();
    EXPECT_EQ(line.m_SelectedEffects.size(), 5u);
    EXPECT_EQ(line.m_pPressedEffect, O(4));
    line.SelectFrameAt(2);
    EXPECT_TRUE(line.m_SelectedEffects.empty());
    line.InvertFrameSelection();
    EXPECT_EQ(line.m_SelectedFrames, Sel({0, 1, 3, 4}));
    // Index 9 has no item, so GetItem gives null, and selecting null empties the selection.
    EXPECT_EQ(line.SelectFrameAt(9), nullptr);
    EXPECT_TRUE(line.m_SelectedFrames.empty());
    EXPECT_TRUE(log.events.empty());
}

// The message carries a time and the handle of the window it is meant for. The items cover 0 to
// 500 in spans of 100, so time 250 falls into item 2; another window's handle is ignored, and −1
// takes the marker away.
TEST_F(FrameLineTest, InsertionMarkerTakesOnlyItsOwnWindow) {
    for (int i = 0; i < 5; ++i)
        O(i)->SetStartAndDurationQuiet(i * 100, 100);
    line.SendMessage(wk::WM_USER, 250, LPARAM(parent.m_hWnd));
    EXPECT_EQ(line.m_nInsertionMarker, -1);
    line.SendMessage(wk::WM_USER, 250, LPARAM(line.m_hWnd));
    EXPECT_EQ(line.m_nInsertionMarker, 2);
    line.SendMessage(wk::WM_USER, WPARAM(-1), LPARAM(line.m_hWnd));
    EXPECT_EQ(line.m_nInsertionMarker, -1);
}

TEST_F(FrameLineTest, ItemOperationsKeepSelectionsAndThumbnailsInStep) {
    line.m_SelectedFrames = Sel({1, 3});
    line.m_SelectedEffects = Sel({3});
    // Returns the index the object had and takes it out of both selections, or returns −1 when it
    // is not in the list.
    EXPECT_EQ(line.RemoveItem(O(3), true), 3);
    EXPECT_EQ(line.m_SelectedFrames, Sel({1}));
    EXPECT_TRUE(line.m_SelectedEffects.empty());
    EXPECT_EQ(line.RemoveItem(O(3), true), -1);
    CBaseObject other;
    // The new object takes over the old one's place in the selection too, so no pointer to the
    // replaced object stays there.
    line.ReplaceItem(O(1), &other);
    EXPECT_EQ(line.GetItem(1), &other);
    EXPECT_EQ(line.GetLastSelectedFrame(), &other);
    // The strip must let go of the local object before it goes out of scope, because the strip
    // outlives this test body.
    line.RemoveAll();
    EXPECT_EQ(line.GetItem(0), nullptr);
    EXPECT_EQ(line.IndexOf(O(0)), -1);
}

TEST_F(FrameLineTest, TooltipsNameTheCell) {
    // Title and description are always joined by a line break, so an empty description leaves the
    // break at the end.
    EXPECT_EQ(line.TipText(Frame(1)), "Type: item 1\n");
    EXPECT_EQ(line.TipText(Effect(1)), "Type: Effect\nEmpty effect");
    EXPECT_EQ(line.TipText(Remove(1)), "");
    EXPECT_EQ(line.TipText(Frame(6)), "");
    wk::ToolInfo ti;
    EXPECT_EQ(line.OnToolHitTest(Frame(6), &ti), -1);
    EXPECT_GE(line.OnToolHitTest(Frame(1), &ti), 0);
    // The tool's rectangle reaches the right edge of the client area, not that of frame 1, which
    // ends at 300.
    EXPECT_EQ(ti.rect.right, 500);
    // Shown after the initial delay of 900 ms.
    h.Move(H(), Frame(1));
    h.Advance(800);
    EXPECT_EQ(line.GetToolTips().GetShownText(), "");
    h.Advance(200);
    EXPECT_EQ(line.GetToolTips().GetShownText(), "Type: item 1\n");
    // Without effects there is nothing to tell apart, so the "Type: " prefix goes away.
    line.SetFramesOnly(true);
    EXPECT_EQ(line.TipText(POINT{8 + 50, 38}), "item 0\n");
}

TEST_F(FrameLineTest, PaintsTheAddCellAndEmptyCellsToTheBottom) {
    // Two columns, three rows visible: items 0..4, the add cell at 5, empty cells after it.
    line.RemoveItem(O(4), true);
    // With item 4 gone four items remain, so the add cell is index 4, at the left of the third
    // row, and index 5 beside it is empty.
    const gfx::Image picture = line.Render();
    ASSERT_EQ(picture.Width(), 500);
    ASSERT_EQ(picture.Height(), 300);
    // Reads the first rendering only, with alpha masked off; the later images are sampled through
    // their own GetPixel.
    auto at = [&](POINT p) { return picture.GetPixel(p.x, p.y) & 0xFFFFFFu; };
    const std::uint32_t full = at(Frame(0));
    const std::uint32_t empty = at(POINT{Frame(5).x, Frame(5).y - 20});
    EXPECT_NE(full, empty);
    EXPECT_EQ(at(Frame(3)), full);
    EXPECT_NE(at(POINT{9, Frame(4).y}), full); // the add cell's border
    EXPECT_EQ(at(POINT{Frame(5).x, Frame(5).y - 20}), empty);
    line.SetFramesOnly(true); // no add cell, no empty cells
    const gfx::Image framesOnly = line.Render();
    EXPECT_NE(framesOnly.GetPixel(Frame(5).x, Frame(5).y - 20) & 0xFFFFFFu, empty);
    line.SetFramesOnly(false);
    // An empty editable strip: the add cell first, then empty cells to the bottom.
    const std::uint32_t addBorder = at(POINT{9, Frame(4).y});
    line.RemoveAll();
    const gfx::Image none = line.Render();
    // With no items the add cell moves to index 0, so its border colour must now appear one pixel
    // inside the first cell's left edge.
    EXPECT_EQ(none.GetPixel(9, Frame(0).y) & 0xFFFFFFu, addBorder);
    EXPECT_EQ(none.GetPixel(Frame(1).x, Frame(1).y - 20) & 0xFFFFFFu, empty);
    EXPECT_EQ(none.GetPixel(Frame(5).x, Frame(5).y - 20) & 0xFFFFFFu, empty);
}

TEST_F(FrameLineTest, TheAddCellsWordsStandOutInDarkAndLightLooks) {
    struct Look {
        const char* name;
        COLORREF text, background;
        std::vector<std::string> suffixes; // the pictures a line may hold in that look
    };
    const Look looks[] = {{"dark", RGB(220, 220, 220), RGB(43, 43, 43), {"", "_LIGHT", "_BLACK"}},
                          {"light", RGB(0, 0, 0), RGB(240, 240, 240), {"", "_LIGHT", "_WHITE"}}};
    // Brightness from 0 to 255 in integer arithmetic; the weights add up to 1000. Red sits in bits
    // 16 to 23 here, unlike in a COLORREF, where it is the lowest byte.
    auto luma = [](std::uint32_t px) {
        return (299 * int((px >> 16) & 255) + 587 * int((px >> 8) & 255) + 114 * int(px & 255)) /
               1000;
    };
    for (const Look& look : looks)
        for (const std::string& suffix : look.suffixes) {
            // The strip takes its parent's colours by default, so the panel decides the look while
            // the suffix independently picks the pictures. Every pairing must stay readable.
            wk::test::ColoursPanel panel;
            panel.text = look.text;
            panel.background = look.background;
            ASSERT_TRUE(panel.CreateEx(0, "ColoursPanel", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                       RECT{0, 0, 800, 600}, nullptr, 0));
            CFrameLine strip;
            strip.LoadPictures(suffix, false);
            ASSERT_TRUE(strip.CreateControl(RECT{0, 0, 500, 300}, &panel, 8));
            // Copies only the pointers; the fixture still owns the five objects, which put the add
            // cell at index 5.
            strip.m_Items = line.m_Items;
            strip.UpdateLayout();
            const gfx::Image picture = strip.Render();
            ASSERT_FALSE(picture.IsNull());
            // Inside the add cell (index 5), clear of its border: the words against the fill.
            const RECT cell = strip.GetItemRect(5, false, true);
            // Starting from the opposite ends makes an empty cell rectangle fail the check, as the
            // difference would then be −255.
            int lowest = 255, highest = 0;
            for (int y = cell.top + 6; y < cell.bottom - 6; ++y)
                for (int x = cell.left + 6; x < cell.right - 6; ++x) {
                    const int l = luma(picture.GetPixel(x, y));
                    lowest = std::min(lowest, l);
                    highest = std::max(highest, l);
                }
            EXPECT_GE(highest - lowest, 120) << look.name << " look, pictures '" << suffix << "'";
            strip.DestroyWindow();
            panel.DestroyWindow();
        }
}

// A solid picture that counts its copies (each thumbnail renders one copy).
struct CountedSolid : objtest::CTestSolidDrawable {
    // Points to a counter owned by the test; null means that copies are not counted.
    int* clones = nullptr;
    CTestSolidDrawable* Clone(int flags) override {
        if (clones != nullptr)
            ++*clones;
        return CTestSolidDrawable::Clone(flags);
    }
};

TEST_F(FrameLineTest, ThumbnailsRenderOnceAndAreForgottenWithTheirObjects) {
    line.RemoveAll();
    line.m_bMakeThumbnails = true;
    int clones = 0;
    // Raw storage lets two objects live one after the other at exactly the same address, which the
    // heap would not promise. Both need placement new and an explicit destructor call.
    alignas(CountedSolid) unsigned char storage[sizeof(CountedSolid)];
    auto* red = new (storage) CountedSolid();
    red->clones = &clones;
    red->Colour = 0xFFFF0000;
    red->SetStartAndDuration(0, 100);
    line.m_Items.push_back(red);
    const POINT centre = Frame(0);
    gfx::Image picture = line.Render();
    EXPECT_EQ(picture.GetPixel(centre.x, centre.y) & 0xFFFFFFu, 0xFF0000u);
    // The second rendering must reuse the stored picture, so there is still one copy and one
    // render.
    line.Render();
    EXPECT_EQ(clones, 1);
    EXPECT_EQ(line.GetRenderCount(), 1);
    EXPECT_TRUE(line.HasThumbnail(red));

    // Another object at the freed object's address shows its own picture.
    line.RemoveItem(red, true);
    EXPECT_FALSE(line.HasThumbnail(red));
    red->~CountedSolid();
    auto* blue = new (storage) CountedSolid();
    blue->Colour = 0xFF0000FF;
    blue->SetStartAndDuration(0, 100);
    line.m_Items.push_back(blue);
    picture = line.Render();
    EXPECT_EQ(picture.GetPixel(centre.x, centre.y) & 0xFFFFFFu, 0x0000FFu);
    EXPECT_EQ(line.GetRenderCount(), 2);
    line.RemoveAll();
    EXPECT_FALSE(line.HasThumbnail(blue));
    blue->~CountedSolid();

    // Off: no thumbnails are made; a plain object's own cached picture is drawn inset.
    line.m_bMakeThumbnails = false;
    CountedSolid plain;
    CBufferedImage& own = plain.GetOwnImage();
    ASSERT_TRUE(own.Create(4, 4, 32, true));
    for (int i = 0; i < 16; ++i) {
        // Rows are Stride() bytes apart and pixels four bytes, stored blue, green, red, alpha; i =
        // 6 is row 1, column 2, so Stride() + 8.
        std::uint8_t* p = own.Pixels() + (i / 4) * own.Stride() + (i % 4) * 4;
        p[0] = 0, p[1] = 0xFF, p[2] = 0, p[3] = 0xFF; // green
    }
    line.m_Items.push_back(&plain);
    picture = line.Render();
    EXPECT_FALSE(line.HasThumbnail(&plain));
    EXPECT_EQ(picture.GetPixel(centre.x, centre.y) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ(picture.GetPixel(8 + 2, 8 + 2) & 0xFFFFFFu, 0xFFFFFFu); // inside the inset
    // Half-transparent: copied as it is, or blended over the checkerboard.
    for (int i = 0; i < 16; ++i)
        own.Pixels()[(i / 4) * own.Stride() + (i % 4) * 4 + 3] = 0;
    // Only the alpha bytes were set to 0 and the colour bytes are still green. A plain copy
    // ignores alpha and shows green, while blending lets the board through.
    picture = line.Render();
    EXPECT_EQ(picture.GetPixel(centre.x, centre.y) & 0xFFFFFFu, 0x00FF00u);
    line.m_bBlendThumbnails = true;
    picture = line.Render();
    EXPECT_NE(picture.GetPixel(centre.x, centre.y) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_EQ((picture.GetPixel(centre.x, centre.y) >> 8) & 0xFF,
              picture.GetPixel(centre.x, centre.y) & 0xFF); // a grey of the board
    // The drawable is local and dies before the strip, so it has to be taken out first.
    line.RemoveAll();
}

TEST_F(FrameLineTest, ObjectsOfAProjectShowTheirDurationAsTimeCode) {
    auto project = qc::project::CProject::CreateNew(nullptr, false);
    project->SetFrameRate(25);
    auto scene = qc::project::CScene::CreateEmpty(project.Get(), 0);
    auto* solid = new objtest::CTestSolidDrawable();
    ObjectRef hold = ObjectRef::Attach(solid);
    solid->SetTitle("solid");
    solid->SetStartAndDuration(0, 50);
    // Being in the scene's container is what links the solid to the project; an object outside a
    // project, like item 1, gets no duration in its tip.
    ASSERT_TRUE(scene->GetContainer()->Add(solid));
    ASSERT_NE(solid->GetProject(), nullptr);
    line.ReplaceItem(O(0), solid);
    const std::string tip = line.TipText(Frame(0));
    // A search limited to position 0 tests the prefix. The time code itself is not pinned down,
    // only that some text follows.
    EXPECT_EQ(tip.rfind("Type: solid\n\nDuration: ", 0), 0u) << tip;
    EXPECT_GT(tip.size(), std::string("Type: solid\n\nDuration: ").size());
    EXPECT_EQ(line.TipText(Frame(1)).find("Duration"), std::string::npos);
    line.Render(); // two caption lines
    scene->GetContainer()->RemoveAll();
}

TEST_F(FrameLineTest, BadSizesAndManyItems) {
    // 10,005 items and the add cell make 5,003 rows, or 8 + 104 × 5003 = 520,320 px of content,
    // yet the rendered image stays at the client size.
    for (int i = 0; i < 10000; ++i) {
        objects.push_back(std::make_unique<CBaseObject>());
        line.m_Items.push_back(objects.back().get());
    }
    line.UpdateLayout();
    EXPECT_EQ(line.Render().Width(), 500);
    line.SendMessage(wk::WM_VSCROLL, wk::SB_BOTTOM, 0);
    EXPECT_GT(line.m_nScrollPos, 0);
    EXPECT_EQ(line.Render().Height(), 300);
    line.MoveWindow(RECT{0, 0, 0, 0});
    // An empty client area gives a null image and hits nothing, so callers of Render have to
    // expect a null result.
    EXPECT_TRUE(line.Render().IsNull());
    EXPECT_EQ(line.HitTest(POINT{0, 0}).frame, nullptr);
    // Narrower than one cell: one column.
    line.MoveWindow(RECT{0, 0, 60, 300});
    // The column count must not drop below one, so item 1 goes under item 0 at the same left edge
    // of 8.
    EXPECT_EQ(line.GetItemRect(1, false, false).left, 8);
}

TEST_F(FrameLineTest, AttachTakesThePlaceholdersPlaceWithItsScrollBar) {
    wk::Wnd placeholder;
    ASSERT_TRUE(placeholder.Create("wkDrawn", "", wk::WS_CHILD | wk::WS_VISIBLE,
                                   RECT{10, 20, 310, 220}, &parent, 1234));
    CFrameLine attached;
    // The control takes over the placeholder's rectangle of 300 × 200 and its identifier, so code
    // that looks up the dialog item by number finds the strip.
    ASSERT_TRUE(attached.Attach(placeholder.m_hWnd));
    EXPECT_EQ(attached.GetDlgCtrlID(), 1234);
    wk::Wnd* bar = attached.GetDlgItem(CFrameLine::kScrollBarId);
    ASSERT_NE(bar, nullptr);
    RECT r{};
    bar->GetWindowRect(&r);
    attached.ScreenToClient(&r);
    // The bar stops 1 px short of the right edge; its rectangle comes in screen coordinates and is
    // converted first.
    EXPECT_EQ(r.right, 300 - 1);
    EXPECT_EQ(r.right - r.left, 16);
    EXPECT_FALSE(bar->IsWindowEnabled()); // nothing to scroll
}

TEST_F(FrameLineTest, ThemeChangeTakesTheLightPicturesAndSelectionColour) {
    // A colour unlike the default shows whether the message touches it: value 11 leaves the
    // owner's colour, 12 puts the default constant back over it.
    line.m_clrSelection = RGB(1, 2, 3);
    line.SendMessage(10059, 11, 0);
    EXPECT_EQ(line.m_clrSelection, RGB(1, 2, 3));
    line.SendMessage(10059, 12, 0);
    EXPECT_EQ(line.m_clrSelection, CFrameLine::kSelectionColor);
}

} // namespace
} // namespace qc::ui
