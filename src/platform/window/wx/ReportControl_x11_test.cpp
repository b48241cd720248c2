// The list control on the real toolkit: a three-row list in a frame, the second row selected and
// an in-place edit open, captured from the screen and probed with ImageMagick where the layout put
// the selection, the header and the grid lines.
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <wx/dnd.h>
#include <wx/scrolbar.h>
#include <wx/window.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "TestEnvironment.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/ReportControl.h"
#include "platform/window/headless/Harness.h"
#include "platform/window/wx/PngProbe.h"
#include "platform/window/wx/WxBackend.h"
#include "platform/window/wx/WxPeers.h"

namespace wk {
namespace {

class ReportX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wxb::Initialize()); }
    void TearDown() override { wxb::Shutdown(); }
};

COLORREF Probe(const std::string& png, POINT at) {
    return test::ProbePng(png, at);
}

TEST_F(ReportX11Test, SelectedRowHeaderAndGridShowWhereTheLayoutPutThem) {
    QC_REQUIRE_TOOL("convert");
    test::Recorder frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "List", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 560, 300}, nullptr, 0));
    ReportControl list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 490, 230}, &frame, 100));
    list.GetReportHeader()->SetAutoColumnSizing(TRUE);
    const int widths[] = {20, 20, 60, 20, 20, 100, 80};
    for (int i = 0; i < 7; ++i) {
        ReportColumn* c = list.AddColumn(new ReportColumn(i, "", widths[i], i == 6, -1, FALSE));
        c->SetMinWidth(i >= 5 ? 80 : 20);
        c->EnableResize(i == 2 || i >= 5);
    }
    for (const char* name : {"Title", "Music", "Voice"}) {
        ReportRecord* r = list.AddRecord(new ReportRecord);
        for (int i = 0; i < 7; ++i) {
            ReportItem* item = r->AddItem(new ReportItemText(i == 5 ? name : ""));
            item->SetEditable(i == 5);
        }
    }
    list.Populate();
    list.SetFocusedRow(list.GetRows()->GetAt(1));
    ASSERT_TRUE(list.EditItem(list.GetRows()->GetAt(1), list.GetColumns()->GetAt(5)));
    ASSERT_TRUE(list.IsEditMode());
    wxb::ProcessPending();

    const std::string png = (qc::test::TestRoot() / "report.png").string();
    ASSERT_TRUE(wxb::CaptureWindowPng(frame, png));
    // Where the list's client area lies in the picture.
    GdkWindow* gdk = gtk_widget_get_window(wxb::PeerFrame(frame)->GetHandle());
    ASSERT_NE(gdk, nullptr);
    int originX = 0, originY = 0;
    gdk_window_get_origin(gdk, &originX, &originY);
    const wxPoint at = wxb::PeerWindow(list)->GetScreenPosition();
    auto image = [&](int x, int y) { return POINT{at.x - originX + x, at.y - originY + y}; };

    ReportPaint* paint = list.GetPaintManager();
    // The selection colour inside the second row, in the tail column (the edit covers the name).
    const RECT tail = list.GetItemRect(list.GetRows()->GetAt(1), list.GetColumns()->GetAt(6));
    EXPECT_EQ(Probe(png, image((tail.left + tail.right) / 2, (tail.top + tail.bottom) / 2)),
              paint->m_clrHighlight);
    // The header colour above the first row.
    const RECT first = list.GetRows()->GetAt(0)->GetRect();
    EXPECT_EQ(Probe(png, image((tail.left + tail.right) / 2, first.top - 5)),
              paint->m_clrHeaderFace);
    // A grid line at each column edge, in the third row.
    const RECT third = list.GetRows()->GetAt(2)->GetRect();
    for (int i = 0; i < 6; ++i) {
        const int x = list.GetColumnRect(list.GetColumns()->GetAt(i)).right - 1;
        EXPECT_EQ(Probe(png, image(x, (third.top + third.bottom) / 2)), paint->m_clrGridLine)
            << "column " << i;
    }
    // The edit sits over the name cell with the cell's text.
    EXPECT_EQ(list.GetInplaceEdit()->GetWindowText(), "Music");
    EXPECT_TRUE(wxb::PeerWindow(*list.GetInplaceEdit())->IsShown());

    // A tooltip shows over a cut caption and leaves the focus, and the edit, where they were.
    auto* lastName =
        static_cast<ReportItemText*>(list.GetRows()->GetAt(2)->GetRecord()->GetItem(5));
    lastName->SetValue("A caption far too long for the name column of this list");
    list.RedrawControl();
    ToolTips* tips = list.GetToolTipContext();
    tips->SetInitialDelay(1);
    const RECT cell = list.GetItemRect(list.GetRows()->GetAt(2), list.GetColumns()->GetAt(5));
    list.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cell.left + 5, cell.top + 5));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!tips->IsShown() && std::chrono::steady_clock::now() < deadline)
        wxb::ProcessPending();
    ASSERT_TRUE(tips->IsShown());
    wxb::ProcessPending();
    EXPECT_TRUE(wxb::PeerFrame(tips->GetTipWindow())->IsShown());
    EXPECT_EQ(GetFocus(), list.GetInplaceEdit()->m_hWnd);
    EXPECT_TRUE(list.IsEditMode());
}

TEST_F(ReportX11Test, RowsDraggedInsideTheProgramReachTheTargetAtEveryStep) {
    test::Recorder frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Lists", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 460, 300}, nullptr, 0));
    ReportControl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 400, 200}, &frame, 100));
    list.AddColumn(new ReportColumn(0, "Name", 200));
    for (const char* name : {"Title", "Music"})
        list.AddRecord(new ReportRecord)->AddItem(new ReportItemText(name));
    list.Populate();
    const UINT format =
        list.EnableDragDrop("ZarnikTrackControl", kReportAllowDrop | kReportAllowDrag);
    wxb::ProcessPending();
    wxDropTarget* target = wxb::PeerWindow(list)->GetDropTarget();
    ASSERT_NE(target, nullptr);

    // What a drag of one row of this process carries.
    PropExchange px;
    std::string token = ReportControl::ProcessDragToken();
    px.ExchangeBytes("Token", token);
    int count = 1;
    PX_Int(&px, "Count", count);
    ReportRecord row;
    row.AddItem(new ReportItemText("Voice"));
    row.StoreTo(px.GetSection("Record0"));
    DataObject data;
    data.SetBytes(format, px.GetBytes());

    const RECT second = list.GetRows()->GetAt(1)->GetRect();
    const int x = 20, y = second.bottom - 3;
    {
        const wxb::OwnDrag running(data, DROPEFFECT_COPY | DROPEFFECT_MOVE);
        EXPECT_EQ(target->OnEnter(x, y, wxDragMove), wxDragMove);
        EXPECT_EQ(target->OnDragOver(x, y, wxDragMove), wxDragMove);
        EXPECT_TRUE(target->OnDrop(x, y));
        EXPECT_EQ(target->OnData(x, y, wxDragMove), wxDragMove);
    }
    ASSERT_EQ(list.GetRows()->GetCount(), 3);
    EXPECT_EQ(GetReportItemText(list.GetRows()->GetAt(2)->GetRecord()->GetItem(0)), "Voice");
    EXPECT_EQ(frame.Count(WM_NOTIFY, RVN_DROP), 1);
    // Without a drag of this process the target waits for files at the drop.
    EXPECT_EQ(target->OnDragOver(x, y, wxDragCopy), wxDragCopy);
}

} // namespace
} // namespace wk

namespace wk {
namespace {

// More rows than the list shows: its own vertical scroll bar stands on screen at its right edge,
// beside the rows, and a page down brings the last row wholly into view.
TEST_F(ReportX11Test, RowsBeyondTheListShowItsVerticalScrollBar) {
    QC_REQUIRE_TOOL("convert");
    test::Recorder frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "List", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               RECT{40, 40, 560, 300}, nullptr, 0));
    ReportControl list;
    ASSERT_TRUE(
        list.Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP, RECT{10, 10, 300, 130}, &frame, 100));
    list.GetReportHeader()->SetAutoColumnSizing(TRUE);
    list.AddColumn(new ReportColumn(0, "Name", 200, TRUE, -1, FALSE));
    for (int i = 0; i < 20; ++i)
        list.AddRecord(new ReportRecord)->AddItem(new ReportItemText("Row " + std::to_string(i)));
    list.Populate();
    wxb::ProcessPending();
    ASSERT_TRUE(list.GetStyle() & WS_VSCROLL);
    wxWindow* rows = wxb::PeerWindow(list);
    ASSERT_NE(rows, nullptr);
    wxScrollBar* bar = nullptr;
    for (wxWindow* w : rows->GetParent()->GetChildren())
        if (auto* s = dynamic_cast<wxScrollBar*>(w); s && s->IsVertical())
            bar = s;
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsShownOnScreen());
    const wxRect outer = rows->GetParent()->GetScreenRect(), shown = bar->GetScreenRect();
    EXPECT_TRUE(outer.Contains(shown))
        << "bar " << shown.x << "," << shown.y << " " << shown.width << "x" << shown.height
        << " in " << outer.x << "," << outer.y << " " << outer.width << "x" << outer.height;
    EXPECT_EQ(shown.GetLeft(), rows->GetScreenRect().GetRight() + 1);
    EXPECT_GT(shown.height, 60);
    list.SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
    RECT client;
    list.GetClientRect(&client);
    const RECT last = list.GetRows()->GetAt(19)->GetRect();
    EXPECT_GT(last.bottom, last.top);
    EXPECT_LE(last.bottom, client.bottom);
}

} // namespace
} // namespace wk
