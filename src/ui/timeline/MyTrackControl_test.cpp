// The timeline's track control, header and time-code edit on the headless backend, over rows
// built from scene descriptions through the model.
#include "ui/timeline/MyTrackControl.h"

#include <gtest/gtest.h>

#include <map>

#include "SceneFixture.h"
#include "TimelineTestOwner.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/headless/Harness.h"
#include "settings/params/AppParams.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timeline/TimeCodeMaskEdit.h"
#include "ui/timelinecore/MyReportRecord.h"
#include "ui/timelinecore/MyTrackBlock.h"
#include "ui/timelinecore/MyTrackControlItem.h"

namespace {

using wk::test::Harness;
using namespace wk;
using timeline_test::Notice;
using timeline_test::Owner;

constexpr UINT kTrackId = 100;

// Each test gets its own owner window and track control, empty until Load fills them. Input goes
// through the harness, and what the control tells its owner is read from owner.notices.
class MyTrackControlTest : public ::testing::Test {
protected:
    // The work-area setting is switched on because the time cursor test depends on Shift setting
    // the area. The owner window must exist before the track, which is created as its child.
    void SetUp() override {
        h.SetDpi(96);
        qc::settings::GetAppParams().UseShiftForSetWorkArea = 1;
        ASSERT_TRUE(owner.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 1200, 500},
                                   nullptr, 0));
        ASSERT_TRUE(track.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{0, 0, 1180, 400}, &owner,
                                 kTrackId));
        owner.track = &track;
        // With automatic sizing the widths below would not hold. They put the track area at 5 x 20
        // + 80 = 180 px and fill the control's 1180 px with the 1000 px track column.
        track.GetReportHeader()->SetAutoColumnSizing(FALSE);
        const int widths[kColumnCount] = {20, 20, 20, 20, 20, 80, 1000};
        for (int i = 0; i < kColumnCount; ++i)
            track.AddColumn(new ReportColumn(i, "", widths[i], FALSE, -1, FALSE));
    }
    // The control's constructor installed its key reader for the whole timeline module; it is
    // taken out so that it does not stay behind after the test.
    void TearDown() override { timeline::SetKeyStateReader(nullptr); }
    // Rows of a description at 2 px a frame from frame 0.
    void Load(const std::string& json) {
        // A failed ASSERT in here leaves only Load, not the test that called it, so the test goes
        // on with whatever rows there are.
        std::string error;
        auto built = qc::timeline::BuildSceneFixture(json, {}, &error);
        ASSERT_TRUE(built) << error;
        fixture = std::move(*built);
        // Detach gives the record up to the control, which holds the rows from here on.
        for (auto& row : qc::timeline::BuildFixtureRows(fixture, nullptr, 0))
            track.AddRecord(row.Detach());
        track.Populate();
        track.SetTimeLineRange(0, 5000);
        // 500 frames over the 1000 px track column make the 2 px a frame that the tests' pixel
        // distances count on.
        track.SetViewPort(0, 500);
        h.Pump();
        // Notices sent while loading are dropped, so the tests count only what their own input
        // causes.
        owner.notices.clear();
    }
    // The block that stands for the object itself: the kind is checked as well, because blocks of
    // other kinds, such as markers, lie in the same cells. The pointer holds only until the rows
    // are built again, so look it up after each Load.
    CMyTrackBlock* Block(const std::string& id) {
        for (wk::TrackItem* cell : track.GetTrackCells())
            for (int i = 0; i < cell->GetBlockCount(); ++i)
                if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                    b && b->MarkerType == kBlockKindObject &&
                    b->LinkedObject.Get() == fixture.objects.at(id))
                    return b;
        return nullptr;
    }
    // The middle of the row, well away from its upper and lower edges.
    int RowY(int row) {
        const RECT r = track.GetRows()->GetAt(row)->GetRect();
        return (r.top + r.bottom) / 2;
    }
    // A point in the track's client coordinates. It depends on the present rows and view, so take
    // it after Load: frame 50 lies 100 px into the track area, which begins at 180.
    POINT At(int frame, int row = 0) { return POINT{track.PositionToTrack(frame), RowY(row)}; }
    CMyTrackHeader* Header() { return track.GetMyHeader(); }
    POINT TextPoint() {
        const RECT r = Header()->GetTextBox();
        return POINT{r.left + 20, (r.top + r.bottom) / 2};
    }

    Harness h;
    // Members are destroyed in reverse order, so the track goes before the owner it reports to,
    // and both before the harness.
    Owner owner;
    CMyTrackControl track;
    qc::timeline::SceneFixture fixture;
};

// B starts on the frame where A ends and neither has a mix, so any overlap or mix found later
// comes from the test's own input.
const char kTwoClips[] = R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 100},
                                                    {"id": "B", "start": 100, "duration": 100}]}]})";

// Checks the modifier routing of OnMouseWheel: with Ctrl alone the kit keeps the message and the
// owner hears nothing, with any other combination the owner gets one notice.
TEST_F(MyTrackControlTest, WheelGoesToTheTimelineUnlessCtrlAlone) {
    Load(kTwoClips);
    struct Case {
        std::vector<int> keys;
        bool routed;
    };
    const Case cases[] = {
        {{VK_SHIFT}, true}, {{VK_CONTROL, VK_SHIFT}, true}, {{}, true}, {{VK_CONTROL}, false}};
    for (const Case& c : cases) {
        owner.notices.clear();
        // The mouse flags carry Ctrl (8) and Shift (4).
        UINT flags = 0;
        for (int k : c.keys)
            flags |= k == VK_CONTROL ? MK_CONTROL : MK_SHIFT;
        // The message is sent directly so that its low word holds exactly the flags of the case;
        // the high word is the wheel delta, one notch down.
        track.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(int(flags), -120), 0);
        ASSERT_EQ(owner.Count(TRVN_MOUSEWHEEL), c.routed ? 1 : 0) << c.keys.size();
        if (c.routed) {
            EXPECT_EQ(owner.notices.back().delta, -120);
        }
    }
}

// B dragged 24 px (12 frames) to the left: without mixing it goes back to the gap at 100; raised
// to mix by overlap it stays at 88 and the overlap becomes both mixes.
TEST_F(MyTrackControlTest, DraggingAClipIntoItsNeighbour) {
    for (bool overlap : {false, true}) {
        SCOPED_TRACE(overlap);
        // The second pass must start from the unmixed clips again, so the old rows go before Load
        // replaces the fixture they were built from.
        track.ResetContent();
        Load(kTwoClips);
        // Load made new blocks, so B is looked up in each pass and its flag set before the drag
        // begins.
        CMyTrackBlock* b = Block("B");
        b->MixByOverlap = overlap;
        // Frame 150 is the middle of B, which spans 100 to 200, so the press takes the whole clip
        // and not an edge. 24 px at 2 px a frame is 12 frames: 100 - 12 = 88, and A's end at 100
        // leaves 12 frames of overlap.
        h.Drag(track.m_hWnd, At(150), POINT{At(150).x - 24, At(150).y});
        h.Pump();
        EXPECT_EQ(b->GetPosition(), overlap ? 88 : 100);
        EXPECT_EQ(fixture.objects.at("A")->GetRightMix(), overlap ? 12 : 0);
        EXPECT_EQ(fixture.objects.at("B")->GetLeftMix(), overlap ? 12 : 0);
    }
}

// The timeline builds its rows again from the model when a click selects a block: the click's
// notice then names the row now under the pointer, not one the rebuild deleted.
TEST_F(MyTrackControlTest, AClickThatRebuildsTheRowsNamesARowOfTheRebuild) {
    Load(R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 100}]},
                        {"objects": [{"id": "B", "start": 0, "duration": 100}]}]})");
    int rebuilds = 0;
    owner.onNotify = [&](UINT code) {
        // Other notices leave the counter alone. The first selection change finds it at 0 and
        // rebuilds; a later one would only count up, so the check for 1 below also proves that the
        // selection changed just once.
        if (code != TRVN_SELECTEDBLOCKSCHANGED || rebuilds++)
            return;
        // The rows again, in the other order and under a third one.
        track.ResetContent();
        auto rows = qc::timeline::BuildFixtureRows(fixture, nullptr, 1);
        rows.insert(rows.begin(), qc::timeline::BuildFixtureRows(fixture, nullptr, 0).front());
        for (auto& row : rows)
            track.AddRecord(row.Detach());
        track.Populate();
    };
    // Taken before the click, because At reads the rows that the click replaces. The same point is
    // used again for the hit test afterwards.
    const POINT at = At(50, 1);
    h.Click(track.m_hWnd, at);
    h.Pump();
    // The handler refers to local variables of this test, so it is removed before the test can
    // end.
    owner.onNotify = nullptr;
    ASSERT_EQ(rebuilds, 1);
    ReportHitTestInfo hit;
    // Asks for the row at the same point after the rebuild; the click's notice has to carry this
    // very pointer.
    track.HitTest(at, &hit);
    ASSERT_TRUE(hit.pRow);
    ASSERT_EQ(owner.Count(NM_CLICK), 1);
    for (const Notice& n : owner.notices) {
        if (n.code == NM_CLICK) {
            EXPECT_EQ(n.row, hit.pRow);
        }
    }
}

// The joint of two mixed clips under the pointer becomes the hovered joint, their tooltips the
// transition cards; leaving it clears the joint.
TEST_F(MyTrackControlTest, HoveredJointShowsTheTransitionCards) {
    // A runs to 100 and B starts at 90, so both mixes cover frames 90 to 100 and frame 95 is the
    // middle of the joint.
    Load(R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 100, "mixOut": 10},
                                     {"id": "B", "start": 90, "duration": 100, "mixIn": 10}]}]})");
    const POINT joint = At(95);
    // The null row makes FindMixZonesAt look up the row under the point itself.
    auto hit = track.FindMixZonesAt(joint.x, joint.y, nullptr, 2, 3);
    ASSERT_EQ(hit.Blocks.size(), 2u);
    track.SetHoveredJoint(hit);
    EXPECT_TRUE(track.HasHoveredJoint());
    EXPECT_TRUE(Block("A")->TransitionCardShown);
    // B was loaded with a mix-in only, yet its text must name the fade out as well.
    EXPECT_NE(Block("B")->GetTooltipText().find("Fade out"), std::string::npos);
    EXPECT_EQ(track.GetJointSide(Block("A")).first, true);
    // Frame 50 lies in A but outside the overlap. The hit then does not have two blocks, and
    // SetHoveredJoint clears the joint instead of setting one.
    track.SetHoveredJoint(track.FindMixZonesAt(At(50).x, At(50).y, nullptr, 2, 3));
    EXPECT_FALSE(track.HasHoveredJoint());
    // 2000 px is far below the 400 px high control: no row is found, and the result is an empty
    // hit.
    EXPECT_TRUE(track.FindMixZonesAt(joint.x, 2000, nullptr, 2, 3).Blocks.empty());
}

// No time code has been set, and editing is allowed, so the empty text is the only reason left for
// the double click to open nothing.
TEST_F(MyTrackControlTest, EmptyTimeCodeOpensNoEdit) {
    Load(kTwoClips);
    Header()->SetTimeCodeEditable(true);
    h.DoubleClick(track.m_hWnd, TextPoint());
    EXPECT_EQ(Header()->GetEdit(), nullptr);
    EXPECT_EQ(owner.Count(kTrackNotifyTimeCodeEdit), 0);
}

// The owner answers the notice by setting the text again with a notice of its own. That inner call
// must change nothing and send nothing, or the two would call each other without end.
TEST_F(MyTrackControlTest, SetTimeCodeTextDuringItsOwnNotificationIsIgnored) {
    Load(kTwoClips);
    owner.onNotify = [&](UINT code) {
        if (code == kTrackNotifyTimeCodeText)
            Header()->SetTimeCodeText("nested", true);
    };
    Header()->SetTimeCodeText("00:00:01.000", true);
    EXPECT_EQ(Header()->GetTimeCodeText(), "00:00:01.000");
    EXPECT_EQ(owner.Count(kTrackNotifyTimeCodeText), 1);
}

// The text and edit boxes at the header's left end: 8 px in, as wide as the columns left of the
// track area less 16 px (220 px without a track area), 20 px high (the edit 1 px wider on each
// side and 1 px taller), centred in the header, at 96, 144 and 192 DPI. The list's columns end at
// 180 px.
TEST_F(MyTrackControlTest, TimeCodeBoxesFollowTheTrackAreaAndTheDpi) {
    Load(kTwoClips);
    struct Case {
        int dpi;
        bool trackArea;
        int textLeft, textRight, editLeft, editRight, height;
    };
    // At 144 DPI the 8 px margin becomes 12, so the text runs from 12 to 180 - 12 = 168. The edit
    // starts at 7 x 1.5 = 10.5, rounded to 11, and ends 1.5 px further right, rounded to 2, at
    // 170. Without a track area the text ends at 12 + 220 x 1.5 = 342.
    const Case cases[] = {
        {96, true, 8, 172, 7, 173, 20},     {144, true, 12, 168, 11, 170, 30},
        {192, true, 16, 164, 14, 166, 40},  {96, false, 8, 228, 7, 229, 20},
        {144, false, 12, 342, 11, 344, 30}, {192, false, 16, 456, 14, 458, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, track area " << c.trackArea);
        h.SetDpi(c.dpi);
        // An item index no column has: no track column, so no track area.
        track.SetTrackColumnIndex(c.trackArea ? kColumnTrack : 99);
        // The boxes are read from the layout, so it has to be worked out again after the DPI and
        // the column index have changed.
        track.AdjustLayout();
        // The columns keep their pixel widths at every DPI, so the track area starts at 180 in all
        // three cases that have one.
        ASSERT_EQ(track.GetTrackArea().left, c.trackArea ? 180 : 0);
        const RECT head = track.GetHeaderRect();
        const RECT text = Header()->GetTextBox(), edit = Header()->GetEditBox();
        EXPECT_EQ(text.left, head.left + c.textLeft);
        EXPECT_EQ(text.right, head.left + c.textRight);
        EXPECT_EQ(edit.left, head.left + c.editLeft);
        EXPECT_EQ(edit.right, head.left + c.editRight);
        const int top = head.top + (head.Height() - c.height) / 2;
        EXPECT_EQ(text.top, top);
        EXPECT_EQ(text.bottom, top + c.height);
        EXPECT_EQ(edit.top, top);
        // The edit shares the text's top and is 21 px high before scaling. That is 31.5 px at 144
        // DPI, hence the rounding helper in place of a number in the table.
        EXPECT_EQ(edit.bottom, top + wk::ScaleRound(21, c.dpi));
    }
    h.SetDpi(96);
    track.SetTrackColumnIndex(kColumnTrack);
}

// While the time code shows, the list's columns draw no captions under it (they stay the columns'
// tooltips) and one edge marks where the ruler begins; without a time code the captions show.
TEST_F(MyTrackControlTest, TimeCodeTakesTheHeaderOverTheListColumns) {
    Load(kTwoClips);
    ReportColumn* layers = track.GetColumns()->GetAt(5);
    const RECT head = track.GetHeaderRect();
    const RECT a = track.GetTrackArea();
    // Draws the header with a caption and returns the pixels left of the track area. Two calls
    // that give equal pixels show that the caption made no difference to the picture.
    auto header = [&](const std::string& caption) {
        layers->SetCaption(caption);
        track.RedrawControl();
        const gfx::Image shot = h.Render(owner.m_hWnd);
        std::vector<std::uint32_t> px;
        for (int y = head.top; y < head.bottom; ++y)
            for (int x = head.left; x < a.left; ++x)
                px.push_back(shot.GetPixel(x, y));
        return px;
    };
    Header()->SetTimeCodeText("00:00:01.000", false);
    const auto shownCaption = header("Layers\nThe rows' layers");
    const auto shownNone = header("");
    EXPECT_TRUE(shownCaption == shownNone) << "a caption drawn under the time code";
    // The last call of the lambda left the caption empty; the tooltip check needs the text back.
    layers->SetCaption("Layers\nThe rows' layers");
    ToolInfo ti;
    // The middle of the column across and of the header down, a point the time code covers.
    const POINT over{(track.GetColumnRect(layers).left + track.GetColumnRect(layers).right) / 2,
                     (head.top + head.bottom) / 2};
    EXPECT_EQ(Header()->OnToolHitTest(over, &ti), layers->GetIndex());
    EXPECT_EQ(ti.text, "Layers\nThe rows' layers");
    {
        track.RedrawControl();
        const gfx::Image shot = h.Render(owner.m_hWnd);
        // The last pixel column before the track area, halfway down the header, where the edge has
        // to be.
        const std::uint32_t edge = shot.GetPixel(a.left - 1, (head.top + head.bottom) / 2);
        const COLORREF border = track.GetPaintManager()->m_clrHeaderBorder;
        // The image keeps red in bits 16 to 23 while a COLORREF keeps it in the lowest byte, so
        // the pixel is taken apart and put together again before comparing.
        EXPECT_EQ(RGB(BYTE(edge >> 16), BYTE(edge >> 8), BYTE(edge)), border);
    }
    Header()->SetTimeCodeText("", false);
    EXPECT_FALSE(header("Layers") == header("")) << "no caption without a time code";
    // Guards the first comparison: had the time code never been drawn, the two pictures there
    // would be equal for the wrong reason.
    EXPECT_FALSE(header("") == shownNone) << "the time code's text not drawn";
    // A time code that is set but hidden must leave the header to the captions, just as an empty
    // one does.
    Header()->ShowTimeCodeText(false);
    Header()->SetTimeCodeText("00:00:01.000", false);
    EXPECT_FALSE(header("Layers") == header("")) << "no caption while the time code is hidden";
}

// The first half presses and releases without moving, the second drags without Shift and then with
// it. Pressing starts a loop that runs until the drag ends, so the steps inside it are queued with
// DuringLoop before the press.
TEST_F(MyTrackControlTest, TimeCursorDragSetsTheWorkAreaOnlyWithShift) {
    Load(kTwoClips);
    // 3 px above the ruler's lower edge, still inside the ruler, where a press moves the time
    // cursor.
    const int y = track.GetRulerRect().bottom - 3;
    // A press and release without moving.
    h.DuringLoop([&] { h.Release(track.m_hWnd, POINT{track.PositionToTrack(40), y}); });
    const int before[2] = {track.GetWorkAreaMin(), track.GetWorkAreaMax()};
    h.Move(track.m_hWnd, POINT{track.PositionToTrack(40), y});
    h.Press(track.m_hWnd, POINT{track.PositionToTrack(40), y});
    // The press alone takes the cursor to frame 40 and must leave the work area as it was.
    EXPECT_EQ(track.GetTimeLinePosition(), 40);
    EXPECT_EQ(track.GetWorkAreaMin(), before[0]);
    EXPECT_EQ(track.GetWorkAreaMax(), before[1]);
    EXPECT_FALSE(Header()->WasCursorDragged());

    // Without Shift only the cursor moves; with Shift the area follows, one -205 a move.
    bool draggedDuring = false;
    // The drag flag is read while the loop runs, since it is down again once the drag has ended,
    // as the last check shows.
    h.DuringLoop([&] {
        h.Move(track.m_hWnd, POINT{track.PositionToTrack(60), y});
        draggedDuring = Header()->WasCursorDragged();
    });
    // The area begins at the pressed frame and not where Shift went down: pressed at 50, it
    // reaches to 70 here and to 80 after the next move.
    h.DuringLoop([&] {
        h.SetKeyState(VK_SHIFT, true);
        h.Move(track.m_hWnd, POINT{track.PositionToTrack(70), y});
    });
    h.DuringLoop([&] { h.Move(track.m_hWnd, POINT{track.PositionToTrack(80), y}); });
    // Shift goes up before Escape, so no key is left held when the loop ends.
    h.DuringLoop([&] {
        h.SetKeyState(VK_SHIFT, false);
        h.Key(VK_ESCAPE);
    });
    // Cleared after the steps are queued and before the press that runs them, so the count covers
    // this drag alone.
    owner.notices.clear();
    h.Move(track.m_hWnd, POINT{track.PositionToTrack(50), y});
    h.Press(track.m_hWnd, POINT{track.PositionToTrack(50), y});
    // Escape has already ended the drag; this lets go of the button the harness still holds down.
    h.Release(track.m_hWnd, POINT{track.PositionToTrack(80), y});
    EXPECT_TRUE(draggedDuring);
    // One for the move to 70 and one for the move to 80; the move to 60 came before Shift and
    // sends none.
    EXPECT_EQ(owner.Count(TRVN_WORKAREACHANGED), 2);
    // Escape ends the drag keeping the area so far.
    EXPECT_EQ(track.GetWorkAreaMin(), 50);
    EXPECT_EQ(track.GetWorkAreaMax(), 80);
    EXPECT_FALSE(Header()->WasCursorDragged());
}

// Adds an opened time-code edit to the rows of the base fixture. Each test calls Open first, as
// the edit pointer is null until then.
class TimeCodeEditTest : public MyTrackControlTest {
protected:
    // The text must be set and editing allowed before the double click, because an empty time code
    // opens no edit. The notices are cleared last, so the tests do not count those of the opening.
    void Open(const std::string& text = "00:00:01.000") {
        Load(kTwoClips);
        qc::TimeCodeFormat format{1, 25.0};
        // The range goes from frame 0 to 25 x 3600 = 90000, which is one hour at 25 frames a
        // second.
        Header()->SetTimeCodeFormat(format, 0, 25 * 3600);
        Header()->SetTimeCodeEditable(true);
        Header()->SetTimeCodeText(text, false);
        h.DoubleClick(track.m_hWnd, TextPoint());
        h.Pump();
        edit = Header()->GetEdit();
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(edit->IsWindowVisible());
        owner.notices.clear();
    }
    // Closing hides the edit without destroying it, which is why tests may still read its text
    // afterwards.
    bool IsOpen() { return edit->IsWindowVisible() != FALSE; }
    CTimeCodeMaskEdit* edit = nullptr;
};

TEST_F(TimeCodeEditTest, OpensOverTheTextWithTheCaptureAndReportsEveryChange) {
    Open();
    EXPECT_TRUE(edit->IsMouseCaptured());
    EXPECT_EQ(edit->GetWindowText(), "00:00:01.000");
    // Position 7 is just before the last digit of the seconds in "00:00:01.000".
    edit->SetSel(7, 7);
    h.Type("5", edit->m_hWnd);
    // At least one, because the number of notices for a single typed character is not fixed here.
    EXPECT_GE(owner.Count(kTrackNotifyTimeCodeText), 1);
    EXPECT_EQ(Header()->GetTimeCodeText(), edit->GetWindowText());
}

TEST_F(TimeCodeEditTest, EscapeRestoresTheTextShownOrLastStepped) {
    Open();
    edit->SetSel(7, 7);
    h.Type("5", edit->m_hWnd);
    // Noted before Escape: putting the old text back must not send another notice.
    const int reported = owner.Count(kTrackNotifyTimeCodeText);
    h.Key(VK_ESCAPE, {}, edit->m_hWnd);
    EXPECT_EQ(edit->GetWindowText(), "00:00:01.000");
    EXPECT_EQ(owner.Count(kTrackNotifyTimeCodeText), reported);
    EXPECT_FALSE(IsOpen());

    // A wheel step becomes the text Escape keeps.
    h.DoubleClick(track.m_hWnd, TextPoint());
    // The same edit object is used after reopening, so the pointer taken in Open still serves.
    edit->SetSel(7, 7);
    h.Wheel(edit->m_hWnd, POINT{5, 5}, 120);
    const std::string stepped = edit->GetWindowText();
    EXPECT_NE(stepped, "00:00:01.000");
    h.Key(VK_ESCAPE, {}, edit->m_hWnd);
    EXPECT_EQ(edit->GetWindowText(), stepped);
    // The stepped text has also reached the header, so closing with Escape does not take the step
    // back there either.
    EXPECT_EQ(Header()->GetTimeCodeText(), stepped);
}

// Compares the arrow key with the wheel twice, with and without Ctrl. Each step starts from the
// same text with the caret at the same place, since the caret decides what is stepped.
TEST_F(TimeCodeEditTest, CtrlUpStepsLikeACtrlWheelNotch) {
    Open();
    edit->SetSel(7, 7);
    h.Wheel(edit->m_hWnd, POINT{5, 5}, 120);
    const std::string wheel = edit->GetWindowText();
    // A notch back returns to the starting text, so the Ctrl step below begins where the plain one
    // did.
    h.Wheel(edit->m_hWnd, POINT{5, 5}, -120);
    edit->SetSel(7, 7);
    // Sent as a raw message because Ctrl has to be in the message's own flags.
    edit->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(int(MK_CONTROL), 120), 0);
    const std::string coarseWheel = edit->GetWindowText();
    edit->SetTextSilently("00:00:01.000");
    edit->SetSel(7, 7);
    h.Key(VK_UP, {VK_CONTROL}, edit->m_hWnd);
    EXPECT_EQ(edit->GetWindowText(), coarseWheel);
    edit->SetTextSilently("00:00:01.000");
    edit->SetSel(7, 7);
    h.Key(VK_UP, {}, edit->m_hWnd);
    EXPECT_EQ(edit->GetWindowText(), wheel);
    EXPECT_TRUE(IsOpen());
}

// The edit holds the mouse capture while open, so clicks beyond its border reach it too, in its
// own client coordinates. One pixel outside still counts as near; 40 px does not.
TEST_F(TimeCodeEditTest, ClicksNearTheTextKeepItOpenOthersCloseIt) {
    Open();
    RECT r{};
    edit->GetClientRect(&r);
    h.Click(edit->m_hWnd, POINT{r.right + 1, r.bottom / 2});
    EXPECT_TRUE(IsOpen());
    h.Click(edit->m_hWnd, POINT{r.right + 40, r.bottom / 2});
    EXPECT_FALSE(IsOpen());
}

// Steps of texts the time parser cannot read start from zero; steps stay inside the range.
TEST_F(TimeCodeEditTest, StepsOfOddTextsStayInTheRange) {
    Open();
    edit->SetTextSilently("ab:cd:ef.ghi");
    edit->SetSel(7, 7);
    // The unreadable text counts as zero, and a step down from there stops at the lower end of the
    // range.
    h.Wheel(edit->m_hWnd, POINT{5, 5}, -120);
    EXPECT_EQ(edit->GetWindowText(), "00:00:00.000");
    edit->SetTextSilently("99:59:59.999");
    // With the caret at the start the step is on the hours. The text is already far above the
    // range, so the result is its upper end, 90000 frames or one hour.
    edit->SetSel(0, 0);
    h.Wheel(edit->m_hWnd, POINT{5, 5}, 120);
    EXPECT_EQ(edit->GetWindowText(), "01:00:00.000");
}

} // namespace

namespace {

// Records the blocks the rows paint, in order, with their contexts.
class RecordingControl : public CMyTrackControl {
public:
    // Filled by each block draw until cleared, so clear it right before the paint to be checked.
    std::vector<std::pair<CMyTrackBlock*, timeline::TrackBlockDrawContext>> painted;
    std::map<const CBaseObject*, int> depths;
    void DrawTimelineBlock(gfx::Canvas& dc, const RECT& lane, CMyTrackBlock* block,
                           const timeline::TrackBlockDrawContext& context) override {
        painted.emplace_back(block, context);
        // The block is still really drawn, so the recorded order comes from a complete paint.
        CMyTrackControl::DrawTimelineBlock(dc, lane, block, context);
    }
    // Returns the strip heights the test chose, so no real waveform is needed. An object missing
    // from the map gets 0, not a negative number.
    int GetWaveformDepth(CMyTrackBlock* clip, const RECT&) override {
        return depths[clip->LinkedObject.Get()];
    }
};

} // namespace

// Two overlapping clips, the first selected: the second is painted first and the selected one
// over it; the clip without a waveform takes the negative of its neighbour's strip; the marker
// mark comes last.
TEST(MyTrackControlPaint, OverlappingClipsAndMarksInTheirOrder) {
    Harness h;
    h.SetDpi(96);
    test::Recorder owner;
    ASSERT_TRUE(
        owner.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 900, 300}, nullptr, 0));
    RecordingControl track;
    ASSERT_TRUE(track.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 880, 280}, &owner, kTrackId));
    track.GetReportHeader()->SetAutoColumnSizing(FALSE);
    // The list columns take 180 px and the track column the other 700 of the control's 880, so the
    // 350 frames shown below are 2 px each.
    const int widths[kColumnCount] = {20, 20, 20, 20, 20, 80, 700};
    for (int i = 0; i < kColumnCount; ++i)
        track.AddColumn(new ReportColumn(i, "", widths[i], FALSE, -1, FALSE));
    std::string error;
    // A ends at 100 and B starts at 80, which gives 20 frames of mix on both sides. A's marker
    // adds the third block that the paint has to draw.
    auto fixture = qc::timeline::BuildSceneFixture(
        R"({"layers": [{"objects": [
            {"id": "A", "start": 0, "duration": 100, "mixOut": 20,
             "markers": [{"time": 10, "colorIndex": 1}]},
            {"id": "B", "start": 80, "duration": 100, "mixIn": 20}]}]})",
        {}, &error);
    ASSERT_TRUE(fixture) << error;
    for (auto& row : qc::timeline::BuildFixtureRows(*fixture, nullptr, 0))
        track.AddRecord(row.Detach());
    track.Populate();
    track.SetTimeLineRange(0, 2000);
    track.SetViewPort(0, 350);
    // A has a strip of 6 px; the negative number for B means it has none of its own.
    track.depths = {{fixture->objects.at("A"), 6}, {fixture->objects.at("B"), -1}};
    wk::TrackItem* cell = track.GetTrackCells().at(0);
    CMyTrackBlock* a = nullptr;
    for (int i = 0; i < cell->GetBlockCount(); ++i)
        if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
            b && b->MarkerType == kBlockKindObject &&
            b->LinkedObject.Get() == fixture->objects.at("A"))
            a = b;
    ASSERT_NE(a, nullptr);
    // Selected directly and not by a click, so no pointer input affects the paint.
    track.GetSelectedBlocks()->Add(a);
    h.Pump();
    // The pump may already have painted the rows; only the paint asked for next is to be counted.
    track.painted.clear();
    track.RedrawControl();
    h.Render(owner.m_hWnd);
    // Two clips and one marker, each drawn once. Being an ASSERT, it also protects the indexing
    // below.
    ASSERT_EQ(track.painted.size(), 3u);
    EXPECT_EQ(track.painted[0].first->LinkedObject.Get(), fixture->objects.at("B"));
    // B takes its neighbour's 6 px with the sign turned round, so it can leave room for a strip
    // that is not its own.
    EXPECT_EQ(track.painted[0].second.WaveformDepth, -6);
    EXPECT_EQ(track.painted[1].first, a);
    EXPECT_TRUE(track.painted[1].second.Selected);
    EXPECT_EQ(track.painted[2].first->MarkerType, kBlockKindMarker);
    // Local variables are destroyed in reverse order, the fixture before the track, so the window
    // is closed here while the objects its rows show still exist.
    track.DestroyWindow();
}
