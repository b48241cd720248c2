// The track control on the headless backend: the view port's notification, block drags with the
// order of their notifications and of the placement hooks, snapping, trimming against the media,
// rows that refuse blocks, markers and the work area in the header, the time cursor's own mouse
// loop, rubber bands, update brackets and a capture lost in the middle of a drag.
#include "platform/window/core/TrackControl.h"

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/window/core/DpiScale.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;

// Both the fixture's control and the rulers made inside single tests use this id, and Owner's
// message map names it too, so the map entry and the recorded notices cover whichever control is
// sending.
constexpr UINT kTrackId = 100;

// What the owner saw of one track notification.
struct Notice {
    // A copy made while the notification is being sent. The block list is copied by value because
    // the tests compare it after the drag, when the control's own drag list is already empty; the
    // block and marker pointers are borrowed.
    UINT code = 0;
    TrackBlock* block = nullptr;
    TrackMarker* marker = nullptr;
    std::vector<TrackBlock*> blocks;
};

// Tells the track codes from whatever else arrives by WM_NOTIFY. The first test is a range over
// unsigned values, so it depends on TRVN_HEADERRCLICK being the lowest and TRVN_VIEWPORTCHANGED
// the highest of the run; the wheel and the two click codes are named one by one.
bool IsTrackCode(UINT code) {
    return (code >= TRVN_HEADERRCLICK && code <= TRVN_VIEWPORTCHANGED) || code == TRVN_MOUSEWHEEL ||
           code == NM_CLICK || code == NM_DBLCLK;
}

// Parent window of the controls under test. It learns of a notification by two routes: WindowProc
// writes each track code into notices, and the message map calls OnMappedBlockChanged, so a test
// can check the raw order and the map dispatch separately.
class Owner : public test::Recorder {
    WK_DECLARE_MESSAGE_MAP()
public:
    std::vector<Notice> notices;
    // Runs inside the control's send, so a test can read state that exists only during a drag, or
    // change the model before the control goes on. Clear leaves it in place; a test that captures
    // short-lived locals has to reset it itself.
    std::function<void(const Notice&)> onNotify;
    int mappedBlockChanges = 0;

    // The codes in order of arrival, for comparing a whole gesture with one expected list; a
    // missing, extra or swapped notification then fails the test.
    std::vector<UINT> Codes() const {
        std::vector<UINT> out;
        for (const Notice& n : notices)
            out.push_back(n.code);
        return out;
    }
    int Count(UINT code) const {
        int n = 0;
        for (const Notice& x : notices)
            n += x.code == code;
        return n;
    }
    // Reached only through the message map, never from the recording in WindowProc, so its count
    // shows that the map matched the code.
    void OnMappedBlockChanged(NMHDR*, LRESULT*) { ++mappedBlockChanges; }
    void Clear() {
        notices.clear();
        entries.clear();
        mappedBlockChanges = 0;
    }
    // Records first and forwards afterwards, so the notice is stored and onNotify has run before
    // the base class dispatches to the message map. The filter looks at the code and not at the
    // sender, which is why a second control with this owner is recorded as well.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            if (IsTrackCode(hdr->code)) {
                Notice n;
                n.code = hdr->code;
                // The two click codes are recorded by code alone: their header is not read as an
                // NMTrackControl, so block, marker and blocks stay empty for them.
                if (hdr->code != NM_CLICK && hdr->code != NM_DBLCLK) {
                    auto* t = reinterpret_cast<NMTrackControl*>(hdr);
                    n.block = t->pBlock;
                    n.marker = t->pMarker;
                    if (t->pBlocks)
                        n.blocks = *t->pBlocks;
                }
                notices.push_back(n);
                // The callback gets the local copy, not a reference into notices, so it stays
                // valid even if the callback clears or grows the vector.
                if (onNotify)
                    onNotify(n);
            }
        }
        return test::Recorder::WindowProc(msg, w, l);
    }
};

WK_BEGIN_MESSAGE_MAP(Owner, test::Recorder)
WK_ON_NOTIFY(65333, kTrackId, OnMappedBlockChanged)
WK_END_MESSAGE_MAP()

// A row that may refuse dragged blocks.
class Row : public ReportRecord {
public:
    // Puts the name in column 0 and the track item in column 1, matching the order in which the
    // fixture adds its columns. The cast back to TrackItem holds because the item passed in is one
    // by type.
    explicit Row(const std::string& name, TrackItem* item = nullptr) {
        AddItem(new ReportItemText(name));
        track = static_cast<TrackItem*>(AddItem(item ? item : new TrackItem));
    }
    BOOL CanReceiveBlocks() const override { return receives; }
    TrackItem* track = nullptr;
    BOOL receives = TRUE;
};

// A block that can be kept in its row, and one with media behind it.
class Clip : public TrackBlock {
public:
    BOOL CanDragThroughRows() const override { return throughRows; }
    // The default of kTrackMediaNone turns trimming off, so a Clip resizes freely until a test
    // sets a direction.
    int GetMediaDirection() const override { return direction; }
    // 25 frames a second: 40 ms a frame.
    int SourceTimeToFrames(double ms) const override { return int(ms / 40.0); }
    // Turns a shift in frames into a shift in milliseconds: a base of 1000 moved by -10 frames
    // gives 1000 - 400 = 600. The counter lets a test see that the control trims through this
    // hook; it is mutable because the method is const.
    double OffsetSourceTime(double base, int frames) const override {
        ++offsetCalls;
        return base + frames * 40.0;
    }
    BOOL throughRows = TRUE;
    int direction = kTrackMediaNone;
    mutable int offsetCalls = 0;
};

// A track item that logs the placement hooks; blocks of its own class (Clip) are left where the
// drag puts them, others get the kit's placement.
class LoggingItem : public TrackItem {
public:
    // The log is borrowed from the fixture, so entries from this item and the test's own clearing
    // act on the same vector.
    explicit LoggingItem(std::vector<std::string>* log) : m_Log(log) {}
    // A null block stands for the item as a whole and is logged as "item". The dynamic_cast of
    // null gives null, so that call always goes on to the kit's placement; only a Clip is left
    // alone.
    void AdjustBlockPosition(TrackBlock* block, int mode) override {
        m_Log->push_back(block ? "block" : "item");
        if (!dynamic_cast<Clip*>(block))
            TrackItem::AdjustBlockPosition(block, mode);
    }
    // The decision rests on the block passed in, not on the list: if that block is a Clip, the
    // kit's placement is skipped for the whole call.
    void AdjustDraggedBlocks(TrackBlock* block, TrackDragList* list, int mode, BOOL flag) override {
        m_Log->push_back("dragged");
        if (!dynamic_cast<Clip*>(block))
            TrackItem::AdjustDraggedBlocks(block, list, mode, flag);
    }

private:
    std::vector<std::string>* m_Log;
};

class Control : public TrackControl {
public:
    // As the resize test uses it, 1 means that a resize trims only while Shift is down, and 0 that
    // it trims without Shift.
    int GetTrimWithShift() const override { return trimWithShift; }
    void DrawControl(gfx::Canvas& dc, const RECT& client) override {
        // Counted per call, so the update bracket test can tell one repaint from several.
        ++paints;
        TrackControl::DrawControl(dc, client);
    }
    int trimWithShift = 0;
    int paints = 0;
};

// Builds an owner window with one track control of three rows, scaled so that one pixel is one
// frame. The tests rely on this scale: a pointer moved by 30 pixels is expected to move a block by
// 30 frames.
class TrackControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        h.SetDpi(96);
        ASSERT_TRUE(owner.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 500},
                                   nullptr, 0));
        ASSERT_TRUE(track.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 1100, 400}, &owner,
                                 kTrackId));
        // Automatic sizing would change the widths given below. With it off, the second column
        // keeps its 1000 pixels, which the view port of 1000 frames turns into one pixel per
        // frame.
        track.GetReportHeader()->SetAutoColumnSizing(FALSE);
        track.AddColumn(new ReportColumn(0, "Name", 100, FALSE, -1, FALSE));
        track.AddColumn(new ReportColumn(1, "", 1000, FALSE, -1, FALSE));
        for (int i = 0; i < 3; ++i) {
            // Only row 0 logs the placement hooks. Rows 1 and 2 have a plain TrackItem, so blocks
            // there, Clips included, get the kit's placement.
            rows[i] = new Row("Layer " + std::to_string(i + 1),
                              i == 0 ? new LoggingItem(&hooks) : nullptr);
            track.AddRecord(rows[i]);
        }
        track.Populate();
        // The range comes before the view port, because the view port is kept inside the range.
        track.SetTimeLineRange(0, 1000);
        track.SetViewPort(0, 1000);
        h.Pump();
        // Drops what the setup itself caused, so that the tests can compare notices from an empty
        // start.
        owner.Clear();
    }

    // Adds a Clip unless the caller hands over a block of another class. The position and length
    // are set once the block is in its row, and the pump lets pending work run before a test asks
    // for rectangles or sends the mouse.
    TrackBlock* AddBlock(int row, int position, int length, TrackBlock* block = nullptr) {
        TrackBlock* b = rows[row]->track->Add(block ? block : new Clip);
        b->SetPosition(position);
        b->SetLength(length);
        h.Pump();
        return b;
    }
    // The vertical middle of a row, well away from its borders. The index counts displayed rows,
    // so it is valid only after Populate.
    int RowY(int row) {
        const RECT r = track.GetRows()->GetAt(row)->GetRect();
        return (r.top + r.bottom) / 2;
    }
    // Converts through the current view port, so a point must be computed again once the view has
    // changed.
    POINT At(int frame, int row) { return POINT{track.PositionToTrack(frame), RowY(row)}; }
    int HeaderY(const RECT& band) { return (band.top + band.bottom) / 2; }
    void RightClick(POINT pt) { RightClickOn(track, pt); }
    // Takes the control as a parameter because some tests make a ruler of their own beside the
    // fixture's track. The move comes first so that the pointer is already at the point when the
    // button goes down.
    void RightClickOn(TrackControl& control, POINT pt) {
        h.Move(control.m_hWnd, pt);
        h.Press(control.m_hWnd, pt, WM_RBUTTONDOWN);
        h.Release(control.m_hWnd, pt, WM_RBUTTONUP);
    }

    // Declaration order matters here: the harness is built before the windows and destroyed after
    // them, and the track, declared after its owner, goes before the owner does.
    Harness h;
    Owner owner;
    Control track;
    Row* rows[3] = {};
    std::vector<std::string> hooks;
};

// A view port that starts below the range is moved, not cut: -50..150 keeps its width of 200 and
// becomes 0..200. Frame 100 is then half way along the 1000 pixels, hence the offset of 500.
TEST_F(TrackControlTest, ViewPortIsShiftedIntoTheRangeAndNotifiedOnce) {
    EXPECT_EQ(track.GetTrackArea().Width(), 1000);
    EXPECT_EQ(track.PositionToTrack(0), track.GetTrackArea().left);
    EXPECT_TRUE(track.SetViewPort(-50, 150));
    EXPECT_DOUBLE_EQ(track.GetViewPortMin(), 0);
    EXPECT_DOUBLE_EQ(track.GetViewPortMax(), 200);
    EXPECT_EQ(owner.Count(TRVN_VIEWPORTCHANGED), 1);
    EXPECT_EQ(track.PositionToTrack(100), track.GetTrackArea().left + 500);
    // A NaN bound is refused as a whole: the call returns FALSE, the old view port stays and no
    // second notification goes out.
    EXPECT_FALSE(track.SetViewPort(std::nan(""), 10));
    EXPECT_EQ(owner.Count(TRVN_VIEWPORTCHANGED), 1);
    EXPECT_DOUBLE_EQ(track.GetViewPortMax(), 200);
}

// The block is held 25 frames inside its left edge, clear of the resize edges, so this is a move.
// The pointer goes from 125 to 155, and the block follows by the same 30 frames, from 100 to 130.
TEST_F(TrackControlTest, MoveDragSendsBeginStepsDropAndDoneInOrder) {
    TrackBlock* b = AddBlock(1, 100, 50);
    track.GetSelectedBlocks()->Add(b);
    h.Drag(track.m_hWnd, At(125, 1), At(155, 1), 3);
    EXPECT_EQ(b->GetPosition(), 130);
    EXPECT_EQ(b->GetItem(), rows[1]->track);
    // One mouse step sends these three in this order, and the drag below makes three steps. The
    // begin codes come before NM_CLICK, and the two end codes come once, after the last step.
    const std::vector<UINT> step = {TRVN_BLOCKSCHANGING, TRVN_BLOCKCHANGED, TRVN_BLOCKSMOVED};
    std::vector<UINT> want = {TRVN_ACTIONBEGIN, TRVN_BEGINDRAGBLOCKS, NM_CLICK};
    for (int i = 0; i < 3; ++i)
        want.insert(want.end(), step.begin(), step.end());
    want.push_back(TRVN_ENDDRAGBLOCKS);
    want.push_back(TRVN_DRAGDONE);
    EXPECT_EQ(owner.Codes(), want);
    for (const Notice& n : owner.notices) {
        if (n.code == TRVN_BLOCKCHANGED) {
            EXPECT_EQ(n.block, b);
        } else if (n.code == TRVN_BLOCKSCHANGING || n.code == TRVN_BEGINDRAGBLOCKS ||
                   n.code == TRVN_ENDDRAGBLOCKS) {
            EXPECT_EQ(n.blocks, std::vector<TrackBlock*>{b});
        }
    }
    // A map entry with the 16-bit form of -203 gets every one of them.
    EXPECT_EQ(owner.mappedBlockChanges, 3);
    // The drop position outlives the drag, while the dragging flags and the drag list are cleared
    // by the time the release returns.
    EXPECT_EQ(b->GetDropPosition(), 130);
    EXPECT_FALSE(b->IsDragging());
    EXPECT_FALSE(track.IsDraggingBlocks());
    EXPECT_EQ(track.GetDragList()->GetCount(), 0);
}

TEST_F(TrackControlTest, PlacementHooksRunInOrderAndForeignBlocksGetTheKitPlacement) {
    AddBlock(0, 200, 100, new TrackBlock); // an obstacle of the kit's class
    TrackBlock* own = AddBlock(0, 0, 50);
    track.GetSelectedBlocks()->Add(own);
    // Adding and moving blocks may have run the hooks already; only the calls made by the drag are
    // wanted.
    hooks.clear();
    h.Drag(track.m_hWnd, At(25, 0), At(245, 0), 1);
    // One step (placement of the block under the pointer, then of the item), then the drop.
    EXPECT_EQ(hooks, (std::vector<std::string>{"dragged", "item", "block"}));
    // A block of the item's own class overlaps where it was put...
    EXPECT_EQ(own->GetPosition(), 220);

    // ...while a block of another class goes to the nearest gap, here and at the drop.
    track.GetSelectedBlocks()->RemoveAll();
    // Frees the place around 220..270 where the Clip was dropped, so that the obstacle at 200..300
    // alone decides where the next block goes.
    own->SetPosition(400);
    TrackBlock* foreign = AddBlock(0, 0, 50, new TrackBlock);
    track.GetSelectedBlocks()->Add(foreign);
    // The pointer moves by 210, which would put the block at 210..260, over the obstacle. The gap
    // before it is 60 frames away (start 150) and the one after it 90 (start 300), so the nearer
    // one wins.
    h.Drag(track.m_hWnd, At(25, 0), At(235, 0), 2);
    EXPECT_EQ(foreign->GetPosition(), 150); // ends where the obstacle starts
}

// The block is 100..150 and its neighbour starts at 200. Moved by 47, its right edge is at 197, 3
// from the neighbour and inside the margin of 5, so it lands at 150. Moved by 44, the edge is at
// 194, 6 away, and nothing pulls it. Moved by -120, it would start at -20 and is held at 0.
TEST_F(TrackControlTest, SnappingPullsAnEdgeWithinTheDistanceOntoANeighbour) {
    struct Case {
        BOOL snap;
        int dx;
        int want;
    };
    for (const Case c :
         {Case{TRUE, 47, 150}, Case{TRUE, 44, 144}, Case{FALSE, 47, 147}, Case{TRUE, -120, 0}}) {
        track.GetTrackModel().SetSnapToBlocks(c.snap);
        track.GetTrackModel().SetSnapMargin(5);
        rows[1]->track->RemoveAll();
        // Parks the time cursor far from the edges being tested, so that it cannot influence where
        // the block ends up.
        track.SetTimeLinePosition(900);
        TrackBlock* b = AddBlock(1, 100, 50);
        AddBlock(1, 200, 50);
        track.GetSelectedBlocks()->RemoveAll();
        track.GetSelectedBlocks()->Add(b);
        h.Drag(track.m_hWnd, At(125, 1), At(125 + c.dx, 1), 1);
        EXPECT_EQ(b->GetPosition(), c.want) << c.snap << " " << c.dx;
    }
}

// Each case drags one edge and checks position, length and both cut offsets. Growing an edge uses
// up the media cut off there and stops when it is gone; shrinking adds to it. With 25 frames cut
// at the left, a pull of -40 stops at 100 - 25 = 75 and leaves an offset of 0. Without trimming
// the same pull reaches 60 and the offset stays at 1000. Reverse media swaps the sides: 5 frames
// off the right edge add 200 ms to the left offset.
TEST_F(TrackControlTest, ResizeTrimsAgainstTheMediaOnlyWhenAsked) {
    struct Case {
        int trimWithShift;
        bool shift;
        int direction;
        bool leftEdge;
        int dx;
        int wantPosition, wantLength;
        double wantL, wantR;
        int wantState;
    };
    // The block: frames 100..150, 1000 ms cut at its left (25 frames), 400 ms at its right (10).
    const Case cases[] = {
        {1, true, kTrackMediaForward, true, -10, 90, 60, 600, 400, kTrackTrimLeft},
        {1, true, kTrackMediaForward, true, -40, 75, 75, 0, 400, kTrackTrimLeft}, // media ends
        {1, true, kTrackMediaForward, true, 20, 120, 30, 1800, 400, kTrackTrimLeft},
        {1, false, kTrackMediaForward, true, -40, 60, 90, 1000, 400, kTrackTrimNone},
        {0, false, kTrackMediaForward, false, 30, 100, 60, 1000, 0, kTrackTrimRight},
        {1, true, kTrackMediaReverse, false, -5, 100, 45, 1200, 400, kTrackTrimRightReverse},
        {1, true, kTrackMediaNone, true, -10, 90, 60, 1000, 400, kTrackTrimNone},
    };
    for (const Case& c : cases) {
        rows[1]->track->RemoveAll();
        auto* clip = new Clip;
        clip->direction = c.direction;
        TrackBlock* b = AddBlock(1, 100, 50, clip);
        b->SetCuttedLOffset(1000);
        b->SetCuttedROffset(400);
        track.GetSelectedBlocks()->RemoveAll();
        track.GetSelectedBlocks()->Add(b);
        track.trimWithShift = c.trimWithShift;
        h.SetKeyState(VK_SHIFT, c.shift);
        int seenState = -1;
        double seenEntryL = -1, seenEntryR = -1;
        // The trim state and the drag list entry exist only while the drag runs, so they are read
        // from inside the notification; after the release the state is back to kTrackTrimNone.
        owner.onNotify = [&](const Notice& n) {
            if (n.code != TRVN_BLOCKCHANGED)
                return;
            seenState = track.GetTrackModel().GetTrimState();
            seenEntryL = track.GetDragList()->GetAt(0)->dCuttedLOffset;
            seenEntryR = track.GetDragList()->GetAt(0)->dCuttedROffset;
        };
        // One or two pixels inside the block, within the edge zone of 4 pixels at 96 DPI. The edge
        // moves by the pointer's travel and does not jump to the pointer, so the small offset does
        // not show in the results.
        const POINT from = c.leftEdge ? POINT{b->GetRect().left + 1, RowY(1)}
                                      : POINT{b->GetRect().right - 2, RowY(1)};
        h.Drag(track.m_hWnd, from, POINT{from.x + c.dx, from.y}, 2);
        // The callback holds references to locals of this pass of the loop, so it has to go before
        // they do.
        owner.onNotify = nullptr;
        h.SetKeyState(VK_SHIFT, false);
        // The loop variable is a reference into the array, so the subtraction gives the index of
        // the case for the failure text.
        const std::string at = std::to_string(&c - cases);
        EXPECT_EQ(b->GetPosition(), c.wantPosition) << at;
        EXPECT_EQ(b->GetLength(), c.wantLength) << at;
        EXPECT_DOUBLE_EQ(b->GetCuttedLOffset(), c.wantL) << at;
        EXPECT_DOUBLE_EQ(b->GetCuttedROffset(), c.wantR) << at;
        EXPECT_EQ(seenState, c.wantState) << at;
        if (c.wantState != kTrackTrimNone) {
            EXPECT_DOUBLE_EQ(seenEntryL, c.wantL) << at;
            EXPECT_DOUBLE_EQ(seenEntryR, c.wantR) << at;
            EXPECT_GT(clip->offsetCalls, 0) << at;
        }
        EXPECT_EQ(track.GetTrackModel().GetTrimState(), kTrackTrimNone);
    }
    // Shift pressed and let go during one resize: each step trims, or not, as Shift is then.
    rows[1]->track->RemoveAll();
    auto* clip = new Clip;
    clip->direction = kTrackMediaForward;
    TrackBlock* b = AddBlock(1, 100, 50, clip);
    b->SetCuttedLOffset(1000);
    track.GetSelectedBlocks()->RemoveAll();
    track.GetSelectedBlocks()->Add(b);
    track.trimWithShift = 1;
    struct Step {
        bool shift;
        int dx;
        double wantL;
        int wantState;
    };
    // Taken once, before the press: the block's rectangle changes with each step, while the steps
    // below are measured from where the drag began.
    const POINT from{b->GetRect().left + 1, RowY(1)};
    h.Move(track.m_hWnd, from);
    h.Press(track.m_hWnd, from);
    // Each step is worked out from the state at the press, not from the step before. At -20 with
    // Shift the offset is 1000 - 20 * 40 = 200, counting the 10 frames moved before Shift went
    // down too; at -30 without Shift it is back at the full 1000.
    for (const Step& s :
         {Step{false, -10, 1000, kTrackTrimNone}, Step{true, -20, 200, kTrackTrimLeft},
          Step{false, -30, 1000, kTrackTrimNone}}) {
        h.SetKeyState(VK_SHIFT, s.shift);
        h.Move(track.m_hWnd, POINT{from.x + s.dx, from.y});
        EXPECT_DOUBLE_EQ(b->GetCuttedLOffset(), s.wantL) << s.dx;
        EXPECT_DOUBLE_EQ(track.GetDragList()->GetAt(0)->dCuttedLOffset, s.wantL) << s.dx;
        EXPECT_EQ(track.GetTrackModel().GetTrimState(), s.wantState) << s.dx;
    }
    // Released where the last move ended, so the release adds no travel of its own: the left edge
    // ends at 100 - 30 = 70 and the length at 50 + 30 = 80.
    h.Release(track.m_hWnd, POINT{from.x - 30, from.y});
    h.SetKeyState(VK_SHIFT, false);
    EXPECT_EQ(b->GetPosition(), 70);
    EXPECT_EQ(b->GetLength(), 80);
    EXPECT_DOUBLE_EQ(b->GetCuttedLOffset(), 1000);
}

TEST_F(TrackControlTest, RowsThatRefuseBlocksAndBlocksKeptInTheirRowStayPut) {
    rows[1]->receives = FALSE;
    auto* clip = new Clip;
    TrackBlock* b = AddBlock(0, 100, 50, clip);
    track.GetSelectedBlocks()->Add(b);
    h.Drag(track.m_hWnd, At(125, 0), At(125, 1), 2);
    EXPECT_EQ(b->GetItem(), rows[0]->track); // the row refused it
    // Refusal concerns only the row under the pointer: the same block may pass over row 1 and land
    // in row 2, with the 20 frames of sideways travel applied.
    h.Drag(track.m_hWnd, At(125, 0), At(145, 2), 2);
    EXPECT_EQ(b->GetItem(), rows[2]->track);
    EXPECT_EQ(b->GetPosition(), 120);
    clip->throughRows = FALSE;
    h.Drag(track.m_hWnd, At(125, 2), At(125, 0), 2);
    EXPECT_EQ(b->GetItem(), rows[2]->track);
}

TEST_F(TrackControlTest, MarkersDragAndAnswerClicks) {
    TrackMarker* first = track.GetMarkers()->Add(300, "Intro");
    TrackMarker* second = track.GetMarkers()->Add(600, "");
    h.Pump();
    const RECT r = first->GetRect();
    // Confirms that the marker has been given a place in the header before its rectangle is used
    // to aim the mouse.
    ASSERT_GE(r.left, 0);
    const POINT press{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    h.Drag(track.m_hWnd, press, POINT{press.x + 20, press.y}, 2);
    EXPECT_EQ(first->GetPosition(), 320);
    EXPECT_EQ(owner.Codes(), (std::vector<UINT>{TRVN_BEGINDRAGMARKER, TRVN_MARKERCHANGED,
                                                TRVN_MARKERCHANGED, TRVN_ENDDRAGMARKER}));
    for (const Notice& n : owner.notices)
        EXPECT_EQ(n.marker, first);
    owner.Clear();
    // A capture taken away in the middle of a marker drag ends it as the release does.
    const RECT moved = first->GetRect();
    const POINT again{(moved.left + moved.right) / 2, (moved.top + moved.bottom) / 2};
    h.Move(track.m_hWnd, again);
    h.Press(track.m_hWnd, again);
    h.Move(track.m_hWnd, POINT{again.x - 10, again.y});
    // Taking the capture ends the drag at once, after one step of -10 from 320. The later move to
    // -40 must find no drag, so the marker stays at 310 and exactly one end notification is in the
    // list.
    owner.SetCapture();
    ReleaseCapture();
    h.Move(track.m_hWnd, POINT{again.x - 40, again.y});
    EXPECT_EQ(first->GetPosition(), 310);
    EXPECT_EQ(owner.Codes(),
              (std::vector<UINT>{TRVN_BEGINDRAGMARKER, TRVN_MARKERCHANGED, TRVN_ENDDRAGMARKER}));
    owner.Clear();
    const RECT r2 = second->GetRect();
    const POINT on2{(r2.left + r2.right) / 2, (r2.top + r2.bottom) / 2};
    // Sent directly, without a press before it, so that no marker drag is started by the double
    // click.
    SendMessage(track.m_hWnd, WM_LBUTTONDBLCLK, 0, MAKELPARAM(on2.x, on2.y));
    RightClick(on2);
    ASSERT_EQ(owner.Count(TRVN_MARKERDBLCLICK), 1);
    ASSERT_EQ(owner.Count(TRVN_MARKERRCLICK), 1);
    for (const Notice& n : owner.notices) {
        if (n.code == TRVN_MARKERDBLCLICK || n.code == TRVN_MARKERRCLICK) {
            EXPECT_EQ(n.marker, second);
        }
    }
}

TEST_F(TrackControlTest, WorkAreaBandDragsAndHeaderRightClicks) {
    track.SetWorkArea(100, 400);
    h.Pump();
    const RECT strip = track.GetWorkAreaStripRect();
    const int y = HeaderY(strip);
    // The end edge follows the pointer.
    h.Drag(track.m_hWnd, POINT{track.PositionToTrack(400), y}, POINT{track.PositionToTrack(450), y},
           2);
    EXPECT_EQ(track.GetWorkAreaMin(), 100);
    EXPECT_EQ(track.GetWorkAreaMax(), 450);
    EXPECT_EQ(owner.Count(TRVN_WORKAREACHANGED), 2);
    // Inside, the whole area moves; it stays inside the time range.
    h.Drag(track.m_hWnd, POINT{track.PositionToTrack(200), y}, POINT{track.PositionToTrack(900), y},
           1);
    EXPECT_EQ(track.GetWorkAreaMin(), 650);
    EXPECT_EQ(track.GetWorkAreaMax(), 1000);
    owner.Clear();
    // Right clicks: on the band, on the track band outside it, below the bands with the work area
    // locked.
    const RECT lower = track.GetTrackHeader()->GetLowerPartRect();
    RightClick(POINT{track.PositionToTrack(800), HeaderY(lower)});
    RightClick(POINT{track.PositionToTrack(100), HeaderY(lower)});
    track.GetTrackModel().LockWorkArea(TRUE);
    RightClick(POINT{track.PositionToTrack(800), HeaderY(lower)});
    // While the work area is locked, a double click on it sends nothing, which is why the list
    // below has three codes for four gestures.
    SendMessage(track.m_hWnd, WM_LBUTTONDBLCLK, 0,
                MAKELPARAM(track.PositionToTrack(800), HeaderY(lower)));
    EXPECT_EQ(owner.Codes(),
              (std::vector<UINT>{TRVN_WORKAREARCLICK, TRVN_TRACKAREARCLICK, TRVN_HEADERRCLICK}));
    track.GetTrackModel().LockWorkArea(FALSE);
    SendMessage(track.m_hWnd, WM_LBUTTONDBLCLK, 0,
                MAKELPARAM(track.PositionToTrack(800), HeaderY(lower)));
    EXPECT_EQ(owner.Count(TRVN_WORKAREADBLCLICK), 1);
}

TEST_F(TrackControlTest, TimeCursorFollowsItsOwnMouseLoopAndShiftSetsTheWorkArea) {
    const RECT ruler = track.GetRulerRect();
    const int y = ruler.bottom - 3;
    const POINT press{track.PositionToTrack(200), y};
    // The press below enters the control's own mouse loop and returns only when that loop ends, so
    // what happens during it has to be queued beforehand, in order, with the release last. The
    // lambdas run inside that call, so the locals they refer to are still alive.
    h.DuringLoop([&] { h.Move(track.m_hWnd, POINT{track.PositionToTrack(230), y}); });
    h.DuringLoop([&] {
        h.SetKeyState(VK_SHIFT, true);
        h.Move(track.m_hWnd, POINT{track.PositionToTrack(260), y});
    });
    h.DuringLoop([&] {
        h.SetKeyState(VK_SHIFT, false);
        h.Release(track.m_hWnd, POINT{track.PositionToTrack(260), y});
    });
    h.Move(track.m_hWnd, press);
    h.Press(track.m_hWnd, press);
    EXPECT_EQ(track.GetTimeLinePosition(), 260);
    // The work area is anchored at the frame of the press, 200, and not at 230, where the cursor
    // was when Shift went down.
    EXPECT_EQ(track.GetWorkAreaMin(), 200);
    EXPECT_EQ(track.GetWorkAreaMax(), 260);
    // One time cursor change each for 200, 230 and 260, then the work area change of the step made
    // with Shift down. The release happens at the frame already reached and adds nothing.
    EXPECT_EQ(owner.Codes(), (std::vector<UINT>{TRVN_TIMELINECHANGED, TRVN_TIMELINECHANGED,
                                                TRVN_TIMELINECHANGED, TRVN_WORKAREACHANGED}));
    EXPECT_EQ(h.Unanswered(), 0);
    EXPECT_EQ(track.GetTrackModel().GetMouseAction(), kTrackActionNone);
    // The rows have the pointer again: a block under it shows the drag cursor.
    AddBlock(0, 100, 50);
    h.Move(track.m_hWnd, At(125, 0));
    EXPECT_EQ(GetCursor(), LoadCursor(IDC_SIZEALL));
}

TEST_F(TrackControlTest, ClicksSelectAndRubberBandsCollectBlocks) {
    TrackBlock* a = AddBlock(0, 100, 50);
    TrackBlock* b = AddBlock(1, 300, 50);
    h.Click(track.m_hWnd, At(120, 0));
    EXPECT_EQ(track.GetSelectedBlocks()->Blocks(), TrackBlockArray{a});
    h.SetKeyState(VK_SHIFT, true);
    h.Click(track.m_hWnd, At(320, 1));
    h.SetKeyState(VK_SHIFT, false);
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(track.GetSelectedBlocks()->Blocks(), (TrackBlockArray{a, b}));
    h.SetKeyState(VK_CONTROL, true);
    // Ctrl toggles: the block is already selected, so this click takes it out and leaves the other
    // one.
    h.Click(track.m_hWnd, At(120, 0));
    h.SetKeyState(VK_CONTROL, false);
    EXPECT_EQ(track.GetSelectedBlocks()->Blocks(), TrackBlockArray{b});
    owner.Clear();
    // Empty space: the selection goes, and a band from there selects what it touches.
    h.Drag(track.m_hWnd, At(50, 0), At(110, 1), 3);
    EXPECT_EQ(track.GetSelectedBlocks()->Blocks(), TrackBlockArray{a});
    EXPECT_GE(owner.Count(TRVN_SELECTEDBLOCKSCHANGED), 2);
    EXPECT_EQ(owner.Count(TRVN_ACTIONBEGIN), 0);
}

TEST_F(TrackControlTest, EscapeCaptureLossAndEmptyDragLists) {
    TrackBlock* b = AddBlock(1, 100, 50);
    track.GetSelectedBlocks()->Add(b);
    // Escape puts the block back and ends without a drop.
    h.Move(track.m_hWnd, At(125, 1));
    h.Press(track.m_hWnd, At(125, 1));
    h.Move(track.m_hWnd, At(185, 2));
    EXPECT_EQ(b->GetItem(), rows[2]->track);
    h.Key(VK_ESCAPE, {}, track.m_hWnd);
    // The button is still down after Escape; its release must not be taken for a drop. That is why
    // no TRVN_ENDDRAGBLOCKS is expected, only the closing TRVN_DRAGDONE.
    h.Release(track.m_hWnd, At(185, 2));
    EXPECT_EQ(b->GetPosition(), 100);
    EXPECT_EQ(b->GetItem(), rows[1]->track);
    EXPECT_EQ(owner.Count(TRVN_ENDDRAGBLOCKS), 0);
    EXPECT_EQ(owner.Count(TRVN_DRAGDONE), 1);
    owner.Clear();
    // A capture taken away in the middle ends the drag as a release does.
    h.Move(track.m_hWnd, At(125, 1));
    h.Press(track.m_hWnd, At(125, 1));
    h.Move(track.m_hWnd, At(140, 1));
    owner.SetCapture();
    // Checked before the capture is released: losing it is enough to finish the drag, with the
    // block where the last move left it, at 100 + 15 = 115.
    EXPECT_FALSE(track.IsDraggingBlocks());
    EXPECT_EQ(b->GetPosition(), 115);
    EXPECT_EQ(owner.Count(TRVN_ENDDRAGBLOCKS), 1);
    EXPECT_EQ(owner.Count(TRVN_DRAGDONE), 1);
    ReleaseCapture();
    h.Release(track.m_hWnd, At(150, 1));
    EXPECT_EQ(b->GetPosition(), 115);
    owner.Clear();
    // Nothing selected: the action begins and ends at once.
    track.GetSelectedBlocks()->RemoveAll();
    // The drag takes its blocks from the selection, so the block passed in does not count by
    // itself. The call fails, yet the begin notification is still matched by a done one, so an
    // owner that pairs them stays balanced.
    EXPECT_FALSE(track.StartBlockDrag(b, kTrackDragMove, At(125, 1)));
    EXPECT_EQ(owner.Codes(), (std::vector<UINT>{TRVN_ACTIONBEGIN, TRVN_DRAGDONE}));
    // A locked block is selected by a click but not dragged.
    owner.Clear();
    b->SetLocked(TRUE);
    h.Drag(track.m_hWnd, At(125, 1), At(160, 1), 2);
    EXPECT_EQ(b->GetPosition(), 115);
    EXPECT_EQ(owner.Count(TRVN_ACTIONBEGIN), 0);
}

TEST_F(TrackControlTest, TheOwnerMayLetBlocksOverlapForOneAction) {
    AddBlock(1, 200, 100);
    TrackBlock* b = AddBlock(1, 0, 50);
    track.GetSelectedBlocks()->Add(b);
    // The mode set at TRVN_ACTIONBEGIN already governs this drag, and TRVN_DRAGDONE comes after
    // the drop has been placed, so restoring it there does not push the block away again.
    owner.onNotify = [&](const Notice& n) {
        if (n.code == TRVN_ACTIONBEGIN)
            track.GetTrackModel().SetBlockDragMode(kTrackBlockDragFree);
        if (n.code == TRVN_DRAGDONE)
            track.GetTrackModel().SetBlockDragMode(kTrackBlockDragPlace);
    };
    h.Drag(track.m_hWnd, At(25, 1), At(245, 1), 2);
    EXPECT_EQ(b->GetPosition(), 220); // over the other block
    owner.onNotify = nullptr;
    // Back in placing mode, 10 frames to the left would give 210..260, still over the block at
    // 200..300. The nearest gap is the one before it, so the block goes to 150, although the
    // pointer hardly moved.
    h.Drag(track.m_hWnd, At(245, 1), At(235, 1), 2);
    EXPECT_EQ(b->GetPosition(), 150); // placed again: before the other block
}

TEST_F(TrackControlTest, CursorsTooltipsAndDoubleClicksOverBlocks) {
    TrackBlock* b = AddBlock(1, 100, 50);
    b->SetTooltip("Clip one");
    const HCURSOR own = LoadCursor(IDC_HAND);
    struct Case {
        HCURSOR dragCursor;
        int frame;
        HCURSOR want;
    };
    // The owner's drag cursor replaces only the default one over the middle of a block. On the
    // edge pixels, 100 and 149, the resize cursor is shown regardless.
    for (const Case& c :
         {Case{0, 125, LoadCursor(IDC_SIZEALL)}, Case{own, 125, own},
          Case{own, 100, LoadCursor(IDC_SIZEWE)}, Case{own, 149, LoadCursor(IDC_SIZEWE)}}) {
        track.SetDragCursor(c.dragCursor);
        // Leaves the block first, so that each case enters it anew and the cursor is set with the
        // case's drag cursor.
        h.Move(track.m_hWnd, At(300, 1));
        h.Move(track.m_hWnd, At(c.frame, 1));
        EXPECT_EQ(GetCursor(), c.want) << c.frame;
    }
    ToolInfo ti;
    // A result of 0 or more is a hit and fills the text and the rectangle; -1 means that nothing
    // with a tooltip is under the point.
    EXPECT_GE(track.OnToolHitTest(At(125, 1), &ti), 0);
    EXPECT_EQ(ti.text, "Clip one");
    EXPECT_EQ(ti.rect.left, track.PositionToTrack(100));
    EXPECT_EQ(track.OnToolHitTest(At(300, 1), &ti), -1);
    TrackMarker* m = track.GetMarkers()->Add(400, "Chapter");
    h.Pump();
    const RECT mr = m->GetRect();
    EXPECT_GE(track.OnToolHitTest(POINT{(mr.left + mr.right) / 2, mr.bottom - 2}, &ti), 0);
    EXPECT_EQ(ti.text, "Chapter");
    owner.Clear();
    h.DoubleClick(track.m_hWnd, At(125, 1));
    EXPECT_EQ(owner.Count(NM_DBLCLK), 1);
}

// The view is 200 frames wide, from 100 to 300, and keeps that width. A block at 380..420 pulls
// the view's end to 420, so it starts at 220. A block at 950..1050 would ask for 850..1050, which
// the range cuts back to 800..1000.
TEST_F(TrackControlTest, EnsureVisibleShiftsTheViewToABlock) {
    struct Case {
        int position, length;
        double wantMin, wantMax;
    };
    // clang-format off
    const Case cases[] = {
        {150, 50,  100, 300}, // inside: nothing moves
        {20,  30,  20,  220}, // left of the view: its start at the left
        {380, 40,  220, 420}, // past the right: its end at the right
        {500, 300, 500, 700}, // wider than the view: its start at the left
        {950, 100, 800, 1000} // past the time range: the view stays inside it
    };
    // clang-format on
    for (const Case& c : cases) {
        rows[2]->track->RemoveAll();
        TrackBlock* b = AddBlock(2, c.position, c.length);
        track.SetViewPort(100, 300);
        // Setting the view port may itself notify, so the list is emptied here to count only what
        // EnsureVisible sends: one notification if the view moves, none if it stays.
        owner.Clear();
        EXPECT_TRUE(track.EnsureVisible(b));
        EXPECT_DOUBLE_EQ(track.GetViewPortMin(), c.wantMin) << c.position;
        EXPECT_DOUBLE_EQ(track.GetViewPortMax(), c.wantMax) << c.position;
        EXPECT_EQ(owner.Count(TRVN_VIEWPORTCHANGED), c.wantMin == 100 ? 0 : 1) << c.position;
    }
    // No row holds this block, so the reference here keeps it alive for the call, which has
    // nothing to scroll to and returns FALSE.
    const auto loose = qc::TRef<TrackBlock>::Adopt(new TrackBlock); // in no row
    EXPECT_FALSE(track.EnsureVisible(loose.Get()));
}

TEST_F(TrackControlTest, UpdateBracketsNestAndPaintOnce) {
    // Lets earlier painting finish before the counter is zeroed.
    h.Pump();
    track.paints = 0;
    track.BeginUpdate();
    track.BeginUpdate();
    track.SetTimeLinePosition(10);
    // The helper pumps messages inside the open bracket, so this also checks that a pump in
    // between does not paint.
    AddBlock(0, 10, 10);
    track.SetWorkArea(5, 50);
    // Closes only the inner bracket; the changes stay unpainted until the outer one is closed too,
    // and then come out as a single paint.
    track.EndUpdate();
    h.Pump();
    EXPECT_EQ(track.paints, 0);
    track.EndUpdate();
    h.Pump();
    EXPECT_EQ(track.paints, 1);
}

TEST_F(TrackControlTest, HeaderBandsAndEdgesScaleWithTheDpi) {
    struct Case {
        int dpi, strip, ruler, markerLine, edge;
    };
    for (const Case& c : {Case{96, 10, 32, 24, 4}, Case{192, 20, 64, 48, 8}}) {
        h.SetDpi(c.dpi);
        // Set after the DPI, so the heights checked below come from a paint manager created at
        // that DPI.
        track.SetPaintManager(new TrackPaint);
        h.Pump();
        EXPECT_EQ(track.GetWorkAreaStripRect().Height(), c.strip) << c.dpi;
        EXPECT_EQ(track.GetRulerRect().Height(), c.ruler) << c.dpi;
        EXPECT_EQ(track.GetTimeHeaderRect().Height(), c.markerLine) << c.dpi;
        // Together with the next check this fixes the stacking: ruler, marker line and rows follow
        // each other with no gap and no overlap.
        EXPECT_EQ(track.GetRulerRect().bottom, track.GetTimeHeaderRect().top) << c.dpi;
        EXPECT_EQ(track.GetTimeHeaderRect().bottom, track.GetRowsRect().top) << c.dpi;
        EXPECT_EQ(track.GetTrackModel().GetEdgeTolerance(), c.edge) << c.dpi;
    }
}

// A ruler without rows (one column, as the key editor shows it): the header alone drives the time
// cursor, the work area and the markers, and paints.
TEST_F(TrackControlTest, ARulerWithoutRowsKeepsItsHeader) {
    TrackControl ruler;
    ASSERT_TRUE(ruler.Create(WS_CHILD | WS_VISIBLE, RECT{0, 420, 600, 480}, &owner, kTrackId));
    ruler.AddColumn(new ReportColumn(0, "", 80, FALSE, -1, FALSE));
    ruler.Populate();
    ruler.SetTimeLineRange(0, 300);
    ruler.SetViewPort(0, 300);
    ruler.SetWorkArea(50, 100);
    TrackMarker* m = ruler.GetMarkers()->Add(200, "Cue");
    h.Pump();
    // The owner is shared with the fixture's track, so everything up to here is dropped before the
    // ruler's own codes are collected.
    owner.Clear();
    const RECT area = ruler.GetTrackArea();
    ASSERT_GT(area.Width(), 0);
    EXPECT_EQ(ruler.GetRows()->GetCount(), 0);
    const gfx::Image shot = h.Render(ruler.m_hWnd);
    EXPECT_GT(shot.Width(), 0);
    // The work area's end dragged in its band.
    const int bandY = HeaderY(ruler.GetWorkAreaStripRect());
    h.Drag(ruler.m_hWnd, POINT{ruler.PositionToTrack(100), bandY},
           POINT{ruler.PositionToTrack(150), bandY}, 1);
    EXPECT_EQ(ruler.GetWorkAreaMax(), 150);
    // The time cursor follows a press in the ruler.
    const int rulerY = ruler.GetRulerRect().bottom - 3;
    // The release is queued before the press, because the press does not return until the time
    // cursor's loop has ended.
    h.DuringLoop([&] { h.Release(ruler.m_hWnd, POINT{ruler.PositionToTrack(30), rulerY}); });
    h.Move(ruler.m_hWnd, POINT{ruler.PositionToTrack(30), rulerY});
    h.Press(ruler.m_hWnd, POINT{ruler.PositionToTrack(30), rulerY});
    EXPECT_EQ(ruler.GetTimeLinePosition(), 30);
    // Right clicks on the marker and below the bands.
    const RECT mr = m->GetRect();
    RightClickOn(ruler, POINT{(mr.left + mr.right) / 2, (mr.top + mr.bottom) / 2});
    // With the work area unlocked, a right click outside it is reported as TRVN_TRACKAREARCLICK;
    // the lock is what makes this one a header click.
    ruler.GetTrackModel().LockWorkArea(TRUE);
    RightClickOn(ruler, POINT{ruler.PositionToTrack(250),
                              HeaderY(ruler.GetTrackHeader()->GetLowerPartRect())});
    EXPECT_EQ(owner.Codes(), (std::vector<UINT>{TRVN_WORKAREACHANGED, TRVN_TIMELINECHANGED,
                                                TRVN_MARKERRCLICK, TRVN_HEADERRCLICK}));
}

// Ruler labels wider than the room a tick gives them at the ends: the first one starts at the
// ruler's left edge and the last ends at its right edge, whole, and no two touch.
class WideLabels : public TrackPaint {
public:
    // Adding 1000 keeps the number at four digits over the whole range 0..300, so the labels have
    // the same number of characters throughout.
    std::string FormatTime(int time) override { return "00:00:" + std::to_string(1000 + time); }
};

TEST_F(TrackControlTest, RulerLabelsShowWholeAndApart) {
    TrackControl ruler;
    ASSERT_TRUE(ruler.Create(WS_CHILD | WS_VISIBLE, RECT{0, 420, 600, 480}, &owner, kTrackId));
    ruler.SetPaintManager(new WideLabels);
    ruler.AddColumn(new ReportColumn(0, "", 580, FALSE, -1, FALSE));
    ruler.Populate();
    ruler.SetTimeLineRange(0, 300);
    ruler.SetViewPort(0, 300);
    h.Pump();
    (void)h.Render(ruler.m_hWnd);
    const RECT area = ruler.GetRulerRect();
    const auto& labels = ruler.GetTrackPaintManager()->GetRulerLabels();
    // At least three labels, so that there is one between the two ends and the calls to front and
    // back have something to return.
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(labels.front().text, "00:00:1000");
    EXPECT_EQ(labels.front().rect.left, area.left);
    EXPECT_LE(labels.back().rect.right, area.right);
    // A strict comparison: a label's right bound lies just past its last pixel, so at least one
    // empty pixel column must separate two neighbours.
    for (size_t i = 1; i < labels.size(); ++i)
        EXPECT_GT(labels[i].rect.left, labels[i - 1].rect.right) << labels[i].text;
}

// The left key goes down before the right one comes up, so the general Ctrl state must follow both
// keys together and not just the last change. 0x8000 is the bit GetKeyState sets while a key is
// down.
TEST_F(TrackControlTest, EitherCtrlKeyHoldsCtrl) {
    h.SetKeyState(VK_RCONTROL, true);
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    h.SetKeyState(VK_LCONTROL, true);
    h.SetKeyState(VK_RCONTROL, false);
    EXPECT_TRUE(GetKeyState(VK_CONTROL) & 0x8000);
    h.SetKeyState(VK_LCONTROL, false);
    EXPECT_FALSE(GetKeyState(VK_CONTROL) & 0x8000);
}

} // namespace
} // namespace wk
