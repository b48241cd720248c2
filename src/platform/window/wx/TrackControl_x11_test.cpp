// The track control on the real toolkit: three rows of blocks, two markers and a work area in a
// frame, captured from the screen and probed with ImageMagick where frame <-> pixel put the blocks,
// the work-area band and the time cursor's line.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/window.h>

#include <cstdio>
#include <string>

#include "TestEnvironment.h"
#include "platform/window/core/TrackControl.h"
#include "platform/window/headless/Harness.h"
#include "platform/window/wx/PngProbe.h"
#include "platform/window/wx/WxBackend.h"
#include "platform/window/wx/WxPeers.h"

namespace wk {
namespace {

class TrackX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wxb::Initialize()); }
    void TearDown() override { wxb::Shutdown(); }
};

COLORREF Probe(const std::string& png, POINT at) {
    return test::ProbePng(png, at);
}

TEST_F(TrackX11Test, BlocksWorkAreaAndCursorShowWhereFramesMapToPixels) {
    QC_REQUIRE_TOOL("convert");
    test::Recorder frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Track", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 760, 340}, nullptr, 0));
    TrackControl track;
    ASSERT_TRUE(
        track.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 690, 250}, &frame, 100));
    track.AddColumn(new ReportColumn(0, "Layer", 80, FALSE, -1, FALSE));
    track.AddColumn(new ReportColumn(1, "", 600, FALSE, -1, FALSE));
    const COLORREF colors[3] = {RGB(200, 40, 40), RGB(40, 160, 40), RGB(40, 40, 200)};
    const int starts[3][2] = {{20, 200}, {120, 240}, {60, 160}};
    std::vector<TrackBlock*> blocks;
    for (int row = 0; row < 3; ++row) {
        ReportRecord* r = track.AddRecord(new ReportRecord);
        r->AddItem(new ReportItemText("Layer " + std::to_string(row + 1)));
        auto* item = static_cast<TrackItem*>(r->AddItem(new TrackItem));
        r->SetRowHeight(40);
        for (int start : starts[row]) {
            TrackBlock* b = item->Add(new TrackBlock);
            b->SetPosition(start);
            b->SetLength(60);
            b->SetColor(colors[row]);
            blocks.push_back(b);
        }
    }
    // A selected block keeps its colour inside its frame; a key sits on the last row.
    track.GetSelectedBlocks()->Add(blocks[1]);
    TrackBlock* key =
        static_cast<TrackItem*>(track.GetRecords()->GetAt(2)->GetItem(1))->Add(new TrackKey);
    key->SetPosition(280);
    key->SetColor(RGB(250, 200, 0));
    track.Populate();
    track.SetTimeLineRange(0, 1200);
    track.SetViewPort(0, 300); // two pixels a frame
    track.SetWorkArea(100, 250);
    track.SetTimeLinePosition(130);
    track.GetMarkers()->Add(50, "Start");
    track.GetMarkers()->Add(270, "End");
    wxb::ProcessPending();

    const std::string png = (qc::test::TestRoot() / "track.png").string();
    ASSERT_TRUE(wxb::CaptureWindowPng(frame, png));
    GdkWindow* gdk = gtk_widget_get_window(wxb::PeerFrame(frame)->GetHandle());
    ASSERT_NE(gdk, nullptr);
    int originX = 0, originY = 0;
    gdk_window_get_origin(gdk, &originX, &originY);
    const wxPoint at = wxb::PeerWindow(track)->GetScreenPosition();
    auto image = [&](int x, int y) { return POINT{at.x - originX + x, at.y - originY + y}; };

    const RECT area = track.GetTrackArea();
    ASSERT_EQ(area.Width(), 600);
    TrackPaint* paint = track.GetTrackPaintManager();
    // Each block's colour lies inside the rectangle that frame <-> pixel gives it.
    for (int row = 0; row < 3; ++row) {
        const RECT r = track.GetRows()->GetAt(row)->GetRect();
        const int y = (r.top + r.bottom) / 2;
        for (int start : starts[row]) {
            const int x0 = track.PositionToTrack(start), x1 = track.PositionToTrack(start + 60);
            EXPECT_EQ(x1 - x0, 120);
            EXPECT_EQ(Probe(png, image(x0 + 9, y)), colors[row]) << row << " " << start;
            EXPECT_EQ(Probe(png, image(x1 - 9, y)), colors[row]) << row << " " << start;
            EXPECT_NE(Probe(png, image(x0 - 3, y)), colors[row]) << row << " " << start;
            if (x1 + 3 < area.right) {
                EXPECT_NE(Probe(png, image(x1 + 3, y)), colors[row]) << row << " " << start;
            }
        }
    }
    // The work-area band between its ends, and not outside them.
    const RECT strip = track.GetWorkAreaStripRect();
    const int bandY = (strip.top + strip.bottom) / 2;
    EXPECT_EQ(Probe(png, image(track.PositionToTrack(175), bandY)), paint->m_clrWorkArea);
    EXPECT_EQ(Probe(png, image(track.PositionToTrack(100) + 2, bandY)), paint->m_clrWorkArea);
    EXPECT_NE(Probe(png, image(track.PositionToTrack(100) - 3, bandY)), paint->m_clrWorkArea);
    EXPECT_NE(Probe(png, image(track.PositionToTrack(250) + 3, bandY)), paint->m_clrWorkArea);
    // The cursor line at its frame, through the rows where no block lies.
    const int cursorX = track.PositionToTrack(130);
    const RECT last = track.GetRows()->GetAt(2)->GetRect();
    EXPECT_EQ(Probe(png, image(cursorX, (last.top + last.bottom) / 2)), paint->m_clrCursorLine);
    EXPECT_NE(Probe(png, image(cursorX + 2, (last.top + last.bottom) / 2)), paint->m_clrCursorLine);
    // The key's symbol is centred on its frame.
    EXPECT_EQ(Probe(png, image(track.PositionToTrack(280), (last.top + last.bottom) / 2)),
              RGB(250, 200, 0));
    // Both markers got hit rectangles on the marker line.
    for (int i = 0; i < 2; ++i) {
        const RECT m = track.GetMarkers()->GetAt(i)->GetRect();
        EXPECT_GE(m.left, area.left);
        EXPECT_EQ((m.left + m.right - 1) / 2, track.PositionToTrack(i == 0 ? 50 : 270));
        EXPECT_EQ(Probe(png, image((m.left + m.right) / 2, m.bottom - 3)), paint->m_clrMarkerFill);
    }
}

// Clicks on the track control tell the right Ctrl key from the left one: the toolkit's key events
// say which, by their X11 key value, and either one holds Ctrl.
TEST_F(TrackX11Test, CtrlKeysTellLeftFromRight) {
    test::Recorder frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Keys", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 440, 240}, nullptr, 0));
    TrackControl track;
    ASSERT_TRUE(track.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 390, 190}, &frame, 100));
    wxb::ProcessPending();
    wxWindow* peer = wxb::PeerWindow(track);
    ASSERT_NE(peer, nullptr);
    // One key event as GTK delivers it: its modifier state does not yet count the key itself.
    auto send = [&](wxEventType type, unsigned raw, bool ctrlBefore) {
        wxKeyEvent e(type);
        e.m_keyCode = WXK_CONTROL;
        e.m_rawCode = raw;
        e.m_controlDown = ctrlBefore;
        e.SetEventObject(peer);
        peer->GetEventHandler()->ProcessEvent(e);
    };
    auto held = [](int vk) { return (GetKeyState(vk) & 0x8000) != 0; };
    struct Step {
        wxEventType type;
        unsigned raw;
        bool ctrlBefore;
        bool left, right, ctrl;
    };
    // clang-format off
    const Step steps[] = {
        {wxEVT_KEY_DOWN, GDK_KEY_Control_R, false, false, true,  true},
        {wxEVT_KEY_DOWN, GDK_KEY_Control_L, true,  true,  true,  true},
        {wxEVT_KEY_UP,   GDK_KEY_Control_R, true,  true,  false, true},
        {wxEVT_KEY_UP,   GDK_KEY_Control_L, true,  false, false, false},
    };
    // clang-format on
    for (const Step& s : steps) {
        send(s.type, s.raw, s.ctrlBefore);
        const auto at = &s - steps;
        EXPECT_EQ(held(VK_LCONTROL), s.left) << at;
        EXPECT_EQ(held(VK_RCONTROL), s.right) << at;
        EXPECT_EQ(held(VK_CONTROL), s.ctrl) << at;
    }
}

} // namespace
} // namespace wk
