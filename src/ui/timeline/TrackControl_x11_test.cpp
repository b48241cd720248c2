// The timeline's track control on the real toolkit: a row of two clips from a scene description
// in a frame, dragged through window messages, captured from the screen, and the time-code edit
// opened over the header's text.
#include <gtest/gtest.h>

#include <string>

#include "SceneFixture.h"
#include "TestEnvironment.h"
#include "TimelineTestOwner.h"
#include "platform/window/wx/PngProbe.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/timeline/MyTrackHeader.h"
#include "ui/timeline/TimeCodeMaskEdit.h"
#include "ui/timelinecore/MyReportRecord.h"

namespace {

using namespace wk;

// A failed assertion in SetUp makes gtest skip the test body, so no window is created without the
// toolkit. The tests destroy their windows before TearDown shuts the toolkit down.
class TimelineTrackX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wxb::Initialize()); }
    void TearDown() override { wxb::Shutdown(); }
};

// The clips touch: A covers frames 0 to 99 and B starts at 100, so a move of B to the left by even
// one frame runs into A.
const char kTwoClips[] = R"({"layers": [{"objects": [{"id": "A", "start": 0, "duration": 100},
                                                    {"id": "B", "start": 100, "duration": 100}]}]})";

// Members are destroyed in reverse order, so the track goes before the frame that is its parent.
struct Shown {
    timeline_test::Owner frame;
    CMyTrackControl track;
    qc::timeline::SceneFixture fixture;

    // Stops at the first step that fails and returns false, so a caller must check the result
    // before it uses the track.
    bool Make() {
        std::string error;
        auto built = qc::timeline::BuildSceneFixture(kTwoClips, {}, &error);
        if (!built)
            return false;
        fixture = std::move(*built);
        if (!frame.CreateEx(0, "Frame", "Timeline", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            RECT{40, 40, 820, 300}, nullptr, 0) ||
            !track.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 770, 240}, &frame, 100))
            return false;
        frame.track = &track;
        // With automatic sizing off the columns keep the widths below. They add up to 5 * 20 + 60
        // + 600 = 760, the width of the control (770 - 10).
        track.GetReportHeader()->SetAutoColumnSizing(FALSE);
        const int widths[kColumnCount] = {20, 20, 20, 20, 20, 60, 600};
        for (int i = 0; i < kColumnCount; ++i)
            track.AddColumn(new ReportColumn(i, "", widths[i], FALSE, -1, FALSE));
        // Detach gives up the row holder's reference, so the control takes the record over.
        for (auto& row : qc::timeline::BuildFixtureRows(fixture, nullptr, 0))
            track.AddRecord(row.Detach());
        track.Populate();
        track.SetTimeLineRange(0, 2000);
        // The last column is 600 pixels wide and shows 300 frames, which gives the scale that the
        // drag distances rely on.
        track.SetViewPort(0, 300); // two pixels a frame
        wxb::ProcessPending();
        return true;
    }
    // Finds the block through the scene object it is linked to, in the first track cell, and
    // returns null if none matches. Callers look it up again after a drag and don't keep the
    // pointer.
    CMyTrackBlock* Block(const char* id) {
        wk::TrackItem* cell = track.GetTrackCells().at(0);
        for (int i = 0; i < cell->GetBlockCount(); ++i)
            if (auto* b = dynamic_cast<CMyTrackBlock*>(cell->GetBlock(i));
                b && b->LinkedObject.Get() == fixture.objects.at(id))
                return b;
        return nullptr;
    }
    // A drag of the pointer in client coordinates, one message a step.
    void Drag(POINT from, int dx) {
        const auto at = [](POINT p) { return MAKELPARAM(p.x, p.y); };
        // A move without a button puts the pointer on the clip before the press.
        track.SendMessage(WM_MOUSEMOVE, 0, at(from));
        track.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at(from));
        // The steps grow evenly: for dx = -24 the offsets are -6, -12, -18 and -24, so the last
        // move already reaches the release point.
        for (int i = 1; i <= 4; ++i)
            track.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, at(POINT{from.x + dx * i / 4, from.y}));
        track.SendMessage(WM_LBUTTONUP, 0, at(POINT{from.x + dx, from.y}));
        wxb::ProcessPending();
    }
    // The clip must have a block in the first cell. B's middle is frame 100 + 100 / 2 = 150, which
    // is 300 pixels into the track at two pixels a frame.
    POINT Middle(const char* id) {
        const RECT row = track.GetRows()->GetAt(0)->GetRect();
        CMyTrackBlock* b = Block(id);
        return POINT{track.PositionToTrack(b->GetPosition() + b->GetLength() / 2),
                     (row.top + row.bottom) / 2};
    }
};

TEST_F(TimelineTrackX11Test, DraggedClipKeepsItsGapOrMixesWhenRaised) {
    for (bool overlap : {false, true}) {
        SCOPED_TRACE(overlap);
        Shown shown;
        ASSERT_TRUE(shown.Make());
        shown.Block("B")->MixByOverlap = overlap;
        // 24 pixels to the left are 12 frames. With MixByOverlap B lands on 88 and shares frames
        // 88 to 99 with A, hence a mix of 12 on both sides; without it B stays at 100 and no mix
        // appears.
        shown.Drag(shown.Middle("B"), -24);
        EXPECT_EQ(shown.Block("B")->GetPosition(), overlap ? 88 : 100);
        EXPECT_EQ(shown.fixture.objects.at("A")->GetRightMix(), overlap ? 12 : 0);
        EXPECT_EQ(shown.fixture.objects.at("B")->GetLeftMix(), overlap ? 12 : 0);
        // The child window goes first, then its parent, so that the next pass starts with windows
        // of its own.
        shown.track.DestroyWindow();
        shown.frame.DestroyWindow();
    }
}

TEST_F(TimelineTrackX11Test, ShownRowAndTheTimeCodeEditOverTheHeader) {
    QC_REQUIRE_TOOL("convert");
    Shown shown;
    ASSERT_TRUE(shown.Make());
    CMyTrackHeader* header = shown.track.GetMyHeader();
    header->SetTimeCodeEditable(true);
    header->SetTimeCodeFormat(qc::TimeCodeFormat{1, 25.0}, 0, 2000);
    header->SetTimeCodeText("00:00:01.000", false);
    // The new header text has to be painted, and the pending events handled, before the screen is
    // captured.
    shown.track.RedrawControl();
    wxb::ProcessPending();

    const std::string png = (qc::test::TestRoot() / "timeline-track.png").string();
    ASSERT_TRUE(wxb::CaptureWindowPng(shown.frame.m_hWnd, png));
    // QC_KEEP_SHOTS names a directory that receives a copy of the capture for looking at by eye.
    if (const char* keep = std::getenv("QC_KEEP_SHOTS"))
        qc::test::RunCommand({"cp", png, std::string(keep) + "/timeline-track.png"});
    // ImageMagick's %k prints the number of different colours in the picture, and an evenly filled
    // window has very few.
    auto colours =
        qc::test::RunCommand({qc::test::FindTool("convert"), png, "-format", "%k", "info:"});
    ASSERT_EQ(colours.exitCode, 0) << colours.err;
    EXPECT_GT(std::stoi(colours.out), 8) << "a blank capture";

    const RECT text = header->GetTextBox();
    // The point is 20 pixels inside the text's left edge and halfway down. It is sent to the track
    // control, which has to pass the double click on to its header.
    const POINT at{text.left + 20, (text.top + text.bottom) / 2};
    shown.track.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    wxb::ProcessPending();
    CTimeCodeMaskEdit* edit = header->GetEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->GetWindowText(), "00:00:01.000");
    // The edit's native peer: a text entry of the toolkit over the header's text, showing it.
    RECT screen{};
    bool entry = false;
    // Asks the toolkit's own widget, so the checks cover what is on the screen as well as the text
    // the edit object reports.
    ASSERT_TRUE(wxb::WidgetScreenRect(edit->m_hWnd, &screen, &entry));
    EXPECT_TRUE(entry);
    EXPECT_GT(screen.Width(), 100);
    EXPECT_EQ(wxb::WidgetText(edit->m_hWnd), "00:00:01.000");
    EXPECT_TRUE(edit->IsWindowVisible());
    // Escape has to hide the edit. The pointer is used again afterwards, so the edit object must
    // outlive the cancel.
    edit->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
    wxb::ProcessPending();
    EXPECT_FALSE(edit->IsWindowVisible());
    shown.track.DestroyWindow();
    shown.frame.DestroyWindow();
}

} // namespace
