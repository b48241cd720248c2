#include "ui/timeruler/TimeLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"

namespace {

using wk::test::Harness;

TEST(FormatRulerTime, MinutesSecondsAndTenthsWithHoursFromOneHourOn) {
    // clang-format off
    const struct { std::int64_t ms; const char* text; } cases[] = {
        {83456,     "01:23.4"},
        {3723456,   "01:02:03.4"},
        {-5,        "00:00.0"},
        {59999,     "00:59.9"},
        {0,         "00:00.0"},
        {360000000, "100:00:00.0"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(FormatRulerTime(c.ms), c.text) << c.ms;
}

// Records what the window tells its owner, one line a call.
struct Sink : CTimeLineEvents {
    std::vector<std::string> calls;
    int strips = 0;
    double stripStart = -1, stripSecondsPerPixel = -1;
    void Add(const char* name, double value) {
        char text[64];
        std::snprintf(text, sizeof text, "%s %g", name, value);
        calls.push_back(text);
    }
    void OnHeaderButtonClick(int id) override { Add("button", id); }
    void OnPositionClick(double t) override { Add("position", t); }
    void OnSelectionStartChanged(double t) override { Add("start", t); }
    void OnSelectionEndChanged(double t) override { Add("end", t); }
    void OnLineDoubleClick(int line, int flags) override { Add("double", line * 1000 + flags); }
    void OnLineButtonDown(int line, int flags) override { Add("down", line * 1000 + flags); }
    void OnLineButtonUp(int line, int) override { Add("up", line); }
    void OnMarkerDropped(int index) override { Add("dropped", index); }
    BOOL DrawClipStrip(TimeLineClip*, gfx::Canvas&, const RECT&, double start,
                       double spp) override {
        ++strips, stripStart = start, stripSecondsPerPixel = spp;
        return TRUE;
    }
};

COLORREF At(const gfx::Image& image, int x, int y) {
    const std::uint32_t argb = image.GetPixel(x, y);
    return RGB(BYTE(argb >> 16), BYTE(argb >> 8), BYTE(argb));
}

// A time line over a placeholder of 614 x 250 pixels: the view is 500 pixels wide, offset 0 at
// x = 95 (frame 1, header 93, border 1).
class TimeLineTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Page", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 700, 300}, nullptr, 0));
        wk::Static placeholder;
        ASSERT_TRUE(placeholder.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 624, 260},
                                       &parent, 1100));
        ASSERT_TRUE(tl.Attach(placeholder.m_hWnd));
        tl.SetEvents(&sink, 100);
        h.Pump();
    }
    void AddClip(double seconds, int kind = 1, gfx::Image thumbnail = {},
                 const char* caption = "") {
        auto clip = std::make_unique<TimeLineClip>();
        clip->m_nKind = kind;
        clip->m_dDuration = seconds;
        clip->m_Thumbnail = std::move(thumbnail);
        clip->m_Caption.m_strText = caption;
        int id = -2;
        tl.AddClip(std::move(clip), &id);
        EXPECT_GE(id, 0);
    }
    gfx::Image Render() { return h.Render(tl.m_hWnd); }
    std::vector<std::string> Labels() {
        Render();
        std::vector<std::string> texts;
        for (const auto& l : tl.GetScaleLine()->GetDrawnLabels())
            texts.push_back(std::to_string(l.x) + " " + l.text);
        return texts;
    }

    Harness h;
    wk::test::Recorder parent;
    CTimeLine tl;
    Sink sink;
    static constexpr int kLeft = 95;
};

TEST_F(TimeLineTest, GeometryFollowsTheClientRectangle) {
    EXPECT_EQ(tl.GetDlgCtrlID(), 1100u);
    EXPECT_EQ(tl.GetVisibleWidth(), 500);
    EXPECT_EQ(tl.GetTimeAreaLeft(), kLeft);
    EXPECT_EQ(tl.GetHeaderWidth(), 93);
    RECT bar{};
    tl.GetHorzScrollBar()->GetWindowRect(&bar);
    EXPECT_EQ(bar.Height(), 16);
    EXPECT_FALSE(tl.GetHorzScrollBar()->IsWindowEnabled());
    // The scale line (30 px) and, one pixel below it, the preview line.
    // clang-format off
    const struct { POINT pt; int line; } hits[] = {
        {{50, 1}, 0}, {{300, 30}, 0}, {{300, 31}, -1}, {{300, 32}, 1}, {{300, 173}, 1},
        {{300, 174}, -1}, {{0, 10}, -1}, {{596, 10}, -1},
    };
    // clang-format on
    for (const auto& c : hits)
        EXPECT_EQ(tl.HitTestLine(c.pt), c.line) << c.pt.x << "," << c.pt.y;
}

TEST_F(TimeLineTest, LabelsShowTheTimeEveryFiftyPixels) {
    AddClip(10);
    EXPECT_EQ(tl.GetZoom(), 100);
    std::vector<std::string> labels = Labels();
    ASSERT_EQ(labels.size(), 11u);
    // The first labelled tick sits on the time area's left edge.
    EXPECT_EQ(labels[0], "95 00:00.0");
    EXPECT_EQ(labels[1], "145 00:01.0");
    EXPECT_EQ(labels[2], "195 00:02.0");
    EXPECT_EQ(labels[10], "595 00:10.0");
    tl.SetZoom(200);
    labels = Labels();
    EXPECT_EQ(labels[1], "145 00:00.5");
    EXPECT_EQ(labels[2], "195 00:01.0");
    EXPECT_EQ(labels[3], "245 00:01.5");
    // Scrolled by half a label step: the labels move with the view (a label whose centre lies
    // half a step or more left of the view is not drawn).
    tl.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_THUMBPOSITION, 25),
                   LPARAM(tl.GetHorzScrollBar()->m_hWnd));
    labels = Labels();
    EXPECT_EQ(labels[0], "120 00:00.5");
    EXPECT_EQ(labels[1], "170 00:01.0");
}

TEST_F(TimeLineTest, TheCursorIsBlueForAPositionAndRedForARange) {
    AddClip(10);
    gfx::Image shot = Render();
    const int y = 20, below = 100; // in the scale line, and in the preview line (dotted)
    EXPECT_EQ(At(shot, kLeft, y), RGB(0, 0, 255));
    EXPECT_EQ(At(shot, kLeft, 9), RGB(0, 0, 255));
    EXPECT_TRUE(At(shot, kLeft, below) == RGB(0, 0, 255) ||
                At(shot, kLeft, below + 1) == RGB(0, 0, 255));
    tl.SetSelection(2, 4);
    shot = Render();
    EXPECT_NE(At(shot, kLeft, y), RGB(0, 0, 255));
    EXPECT_EQ(At(shot, kLeft + 100, y), RGB(255, 0, 0));
    EXPECT_EQ(At(shot, kLeft + 200, y), RGB(255, 0, 0));
    EXPECT_NE(At(shot, kLeft + 150, y), RGB(255, 0, 0));
}

TEST_F(TimeLineTest, ClipBoxesLoseTheirFrameAndContentsWhenNarrow) {
    // 125 s over 500 px: 4 px a second.
    gfx::Image thumb(16, 9);
    thumb.Fill(0xFF00FF00u);
    AddClip(100, 1, thumb, "Intro"); // 400 px
    AddClip(0.25, 1, thumb, "A");    // box 2 px wide: no frame
    AddClip(1.75, 1, thumb, "B");    // box 8 px: 4 inner px, nothing inside
    AddClip(2, 1, thumb, "C");       // box 9 px: a thumbnail squeezed to 4 px
    AddClip(21, 1, {}, "Outro");
    Render();
    const auto& drawn = tl.GetPreviewLine()->GetDrawnClips();
    ASSERT_EQ(drawn.size(), 5u);
    // clang-format off
    const struct { int left, right; bool framed, thumbnail, caption; } expected[] = {
        {kLeft,       kLeft + 401, true,  true,  true},
        {kLeft + 400, kLeft + 402, false, false, false},
        {kLeft + 401, kLeft + 409, true,  false, false},
        {kLeft + 408, kLeft + 417, true,  true,  false},
        {kLeft + 416, kLeft + 501, true,  false, true},
    };
    // clang-format on
    for (size_t i = 0; i < drawn.size(); ++i) {
        EXPECT_EQ(drawn[i].box.left, expected[i].left) << i;
        EXPECT_EQ(drawn[i].box.right, expected[i].right) << i;
        EXPECT_EQ(drawn[i].framed, expected[i].framed) << i;
        EXPECT_EQ(drawn[i].thumbnail, expected[i].thumbnail) << i;
        EXPECT_EQ(drawn[i].caption, expected[i].caption) << i;
    }
    // The thumbnail keeps its aspect inside the first box, one pixel in from its frame.
    const gfx::Image shot = Render();
    EXPECT_EQ(At(shot, kLeft + 3, 36), RGB(0, 255, 0));
    EXPECT_EQ(At(shot, kLeft + 3 + 236, 100), RGB(0, 255, 0));
    EXPECT_NE(At(shot, kLeft + 3 + 240, 100), RGB(0, 255, 0));
}

TEST_F(TimeLineTest, OwnerDrawnStripGetsTheViewsStartAndScale) {
    AddClip(10, 0);
    tl.SetZoom(200);
    tl.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_THUMBPOSITION, 100),
                   LPARAM(tl.GetHorzScrollBar()->m_hWnd));
    Render();
    EXPECT_GE(sink.strips, 1);
    EXPECT_DOUBLE_EQ(sink.stripStart, 1.0);
    EXPECT_DOUBLE_EQ(sink.stripSecondsPerPixel, 0.01);
    EXPECT_TRUE(tl.GetPreviewLine()->GetDrawnClips().empty());
}

TEST_F(TimeLineTest, ClicksPlaceThePositionAndShiftClicksMoveTheNearerEnd) {
    AddClip(10);
    h.Click(tl, POINT{kLeft + 200, 20}); // 4 s, below the marker strip
    EXPECT_EQ(tl.GetSelectionMin(), 4);
    EXPECT_FALSE(tl.HasSelection());
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"position 4", "down 2", "up 0"}));
    EXPECT_EQ(wk::GetCapture(), 0u);

    tl.SetSelection(2, 6);
    sink.calls.clear();
    h.SetKeyState(wk::VK_SHIFT, true);
    h.Click(tl, POINT{kLeft + 200, 20}); // between the ends: nothing changes
    EXPECT_EQ(tl.GetSelectionMin(), 2);
    EXPECT_EQ(tl.GetSelectionMax(), 6);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"down 2"}));
    sink.calls.clear();
    h.Click(tl, POINT{kLeft + 400, 20});
    EXPECT_EQ(tl.GetSelectionMax(), 8);
    h.Click(tl, POINT{kLeft + 50, 20});
    EXPECT_EQ(tl.GetSelectionMin(), 1);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"end 8", "down 2", "start 1", "down 2"}));
    h.SetKeyState(wk::VK_SHIFT, false);

    // Dragging an end; the start may pass the end.
    sink.calls.clear();
    h.Drag(tl, POINT{kLeft + 400, 20}, POINT{kLeft + 25, 20}, 1);
    EXPECT_EQ(tl.GetSelectionMin(), 0.5);
    EXPECT_EQ(tl.GetSelectionMax(), 1);
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"down 130", "end 0.5", "up 0"}));

    // Without selection mode a click only places the position and starts no drag.
    tl.SetSelectionMode(0);
    sink.calls.clear();
    h.Press(tl, POINT{kLeft + 100, 20});
    EXPECT_EQ(wk::GetCapture(), 0u);
    h.Release(tl, POINT{kLeft + 100, 20});
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"position 2", "down 2"}));
}

TEST_F(TimeLineTest, TheCursorHandleDragsThePositionAndDoubleClicksPickMarkers) {
    AddClip(10);
    tl.SetSelection(2, 2);
    h.Press(tl, POINT{kLeft + 102, 3}); // within 3 px of the cursor, in the strip
    EXPECT_EQ(sink.calls.back(), "down 18");
    h.Move(tl, POINT{kLeft + 150, 12});
    EXPECT_EQ(tl.GetSelectionMin(), 3);
    EXPECT_FALSE(tl.HasSelection());
    // Right of the view the position goes to the view's right edge.
    h.Move(tl, POINT{kLeft + 560, 12});
    EXPECT_EQ(tl.GetSelectionMax(), 10);
    h.Release(tl, POINT{kLeft + 560, 12});
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"down 18", "start 3", "end 3", "start 10",
                                                    "end 10", "up 0"}));

    const int a = tl.AddMarker(4, 0), b = tl.AddMarker(6, 0);
    EXPECT_EQ(tl.GetSelectedMarker(), b);
    sink.calls.clear();
    h.DoubleClick(tl, POINT{kLeft + 201, 2});
    EXPECT_EQ(tl.GetSelectedMarker(), a);
    EXPECT_EQ(sink.calls.back(), "double 50");
    h.DoubleClick(tl, POINT{kLeft + 250, 2}); // nothing in the strip there
    EXPECT_EQ(sink.calls.back(), "double 18");
    h.DoubleClick(tl, POINT{20, 60}); // the preview line takes no clicks
    EXPECT_EQ(sink.calls.back(), "double 18");
    // A marker inside a new zone is neither drawn nor hit.
    tl.AddDelZone(3.5, 4.5);
    EXPECT_EQ(tl.GetMarkerPosition(a), -1);
    tl.SelectMarker(b);
    h.DoubleClick(
        tl,
        POINT{kLeft + tl.GetModel().TimeToOffset(tl.GetModel().GetMarkers()[0].m_dPosition), 2});
    EXPECT_EQ(sink.calls.back(), "double 18");
    tl.SelectMarker(a);
    // Where the zone collapsed its mark is hit.
    h.DoubleClick(tl, POINT{kLeft + tl.GetModel().TimeToOffset(3.5), 2});
    EXPECT_EQ(sink.calls.back(), "double 82");
    EXPECT_EQ(tl.GetSelectedMarker(), a);
}

TEST_F(TimeLineTest, TicksAndLabelsScaleWithTheScreensDpi) {
    h.SetDpi(192);
    tl.SendMessage(wk::WM_SIZE, 0, wk::MAKELPARAM(614, 250));
    AddClip(10);
    EXPECT_EQ(tl.GetMaxZoom(-1), 2001); // a frame spans 10 px
    const std::vector<std::string> labels = Labels();
    h.SetDpi(96);
    ASSERT_EQ(labels.size(), 6u);
    EXPECT_EQ(labels[1], "195 00:02.0");
}

TEST_F(TimeLineTest, DraggingAMarkerPastTheLeftEdgeScrollsSixPixelsPerMove) {
    AddClip(10);
    tl.SetZoom(400); // 2000 px, maximum offset 1500
    const int id = tl.AddMarker(5, 0);
    tl.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_THUMBPOSITION, 980),
                   LPARAM(tl.GetHorzScrollBar()->m_hWnd));
    const CTimeLineModel& m = tl.GetModel();
    ASSERT_EQ(m.GetHorzScroll().m_nOffset, 980);
    h.Press(tl, POINT{kLeft + 20, 3}); // the marker in the strip
    EXPECT_EQ(sink.calls.back(), "down 50");
    EXPECT_EQ(tl.GetScaleLine()->m_nDragMarker, 0);
    int offset = 980, moves = 0;
    while (offset > 0 && moves < 400) {
        h.Move(tl, POINT{40, 3}); // over the header column, left of the time area
        const int now = m.GetHorzScroll().m_nOffset;
        EXPECT_EQ(now, std::max(0, offset - 6)) << moves;
        offset = now, ++moves;
    }
    EXPECT_EQ(moves, 164);
    h.Move(tl, POINT{40, 3});
    EXPECT_EQ(m.GetHorzScroll().m_nOffset, 0);
    EXPECT_EQ(tl.GetMarkerPosition(id), 0);
    h.Release(tl, POINT{40, 3});
    EXPECT_EQ(sink.calls[sink.calls.size() - 2], "up 0");
    EXPECT_EQ(sink.calls.back(), "dropped 0");
    EXPECT_EQ(tl.GetMarkerSourcePosition(id), 0);
}

TEST_F(TimeLineTest, ZoneMarksArePickedInTheStripAndShownInTheirColour) {
    AddClip(10);
    const int first = tl.AddDelZone(2, 4);
    const int second = tl.AddDelZone(6, 7); // displayed 6: source 8 to 9
    EXPECT_EQ(tl.GetSelectedDelZone(), second);
    EXPECT_EQ(tl.GetDisplayedDuration(), 7);
    Render();
    h.Click(tl, POINT{kLeft + tl.GetModel().TimeToOffset(2), 2});
    EXPECT_EQ(tl.GetSelectedDelZone(), first);
    EXPECT_EQ(sink.calls.back(), "down 82"); // strip, time area and a zone mark
    const gfx::Image shot = Render();
    const int x = kLeft + tl.GetModel().TimeToOffset(6);
    EXPECT_EQ(At(shot, x, 2), RGB(192, 128, 64));
    EXPECT_EQ(At(shot, x - 2, 2), RGB(192, 128, 64)); // not selected: the light outer colour
    // Removing the zone selects what it covered and hands its selection on.
    tl.RemoveDelZone(first);
    EXPECT_EQ(tl.GetSelectedDelZone(), second);
    EXPECT_EQ(tl.GetSelectionMin(), 2);
    EXPECT_EQ(tl.GetSelectionMax(), 4);
}

TEST_F(TimeLineTest, HeaderButtonsPressAndReportTheirId) {
    AddClip(10);
    auto icon = std::make_unique<wk::Icon>(16);
    gfx::Image picture(16, 16);
    picture.Fill(0xFFFF0000u);
    ASSERT_TRUE(icon->SetRasterIcon(picture));
    int id = -1;
    tl.GetScaleLine()->AddHeaderButton(std::move(icon), &id);
    tl.GetScaleLine()->AddHeaderButton(nullptr, &id);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(tl.GetScaleLine()->GetHeaderButtonCount(), 1);
    const RECT frame = tl.GetScaleLine()->GetHeaderButtonRect(0);
    EXPECT_EQ(frame, (RECT{4, 3, 30, 29}));
    gfx::Image shot = Render();
    EXPECT_EQ(At(shot, 8, 7), RGB(255, 0, 0));
    EXPECT_EQ(At(shot, 23, 22), RGB(255, 0, 0));
    EXPECT_NE(At(shot, 25, 22), RGB(255, 0, 0));
    h.Press(tl, POINT{15, 15});
    EXPECT_EQ(tl.GetScaleLine()->m_nButtonState, 2);
    h.Release(tl, POINT{15, 15});
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"down 1", "up 0", "button 0"}));
    // Leaving the button before the release clicks nothing.
    sink.calls.clear();
    h.Press(tl, POINT{15, 15});
    h.Move(tl, POINT{60, 15});
    h.Release(tl, POINT{60, 15});
    EXPECT_EQ(sink.calls, (std::vector<std::string>{"down 1"}));
    EXPECT_EQ(wk::GetCapture(), 0u);
}

TEST_F(TimeLineTest, NothingTimeBoundIsDrawnOrHitWithoutDuration) {
    h.Click(tl, POINT{kLeft + 100, 20}); // no clip: the mouse does nothing
    EXPECT_TRUE(sink.calls.empty());
    AddClip(0);
    tl.SetSelection(0, 0);
    const gfx::Image shot = Render();
    EXPECT_TRUE(tl.GetScaleLine()->GetDrawnLabels().empty());
    EXPECT_NE(At(shot, kLeft, 20), RGB(0, 0, 255));
    EXPECT_EQ(tl.GetMaxZoom(-1), 100);
    h.Click(tl, POINT{kLeft + 100, 20});
    EXPECT_EQ(tl.GetSelectionMin(), 0);
}

TEST_F(TimeLineTest, TheScrollBarCountsInUnitsBeyond16Bits) {
    AddClip(10);
    tl.SetZoom(8100); // zoomed 40500 px: 40000 beyond the view
    int lo = -1, hi = -1;
    tl.GetHorzScrollBar()->GetScrollRange(&lo, &hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 20000);
    EXPECT_TRUE(tl.GetHorzScrollBar()->IsWindowEnabled());
    tl.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_THUMBPOSITION, 1000),
                   LPARAM(tl.GetHorzScrollBar()->m_hWnd));
    EXPECT_EQ(tl.GetModel().GetHorzScroll().m_nOffset, 2000);
    tl.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_LINERIGHT, 0), 0);
    EXPECT_EQ(tl.GetModel().GetHorzScroll().m_nOffset, 2002);
    EXPECT_EQ(tl.GetHorzScrollBar()->GetScrollPos(), 1001);
    tl.SendMessage(wk::WM_HSCROLL, wk::MAKEWPARAM(wk::SB_BOTTOM, 0), 0);
    EXPECT_EQ(tl.GetModel().GetHorzScroll().m_nOffset, 40000);
}

// A source of 2^40 ms at the highest zoom, and one of 1e300 s, paint without overflowing.
TEST_F(TimeLineTest, LongSourcesPaintAtAnyZoom) {
    AddClip(std::ldexp(1.0, 40) / 1000.0);
    tl.SetSelection(3600, 3600.5);
    tl.SetZoom(-1);
    EXPECT_EQ(tl.GetZoom(), tl.GetModel().GetZoomLimit());
    EXPECT_EQ(Labels().size(), 11u);
    // About one pixel a second: the view centres the hour mark.
    EXPECT_EQ(tl.GetScaleLine()->GetDrawnLabels()[5].text.substr(0, 4), "59:4");
    AddClip(1e300);
    tl.SetSelection(1e299, 1e299);
    EXPECT_FALSE(Labels().empty());
}

// Code of the project model uses the window's operations without a window.
TEST(TimeLineWithoutWindow, WorksAsACalculator) {
    CTimeLine calc;
    auto clip = std::make_unique<TimeLineClip>();
    clip->m_dDuration = 10;
    int id = -1;
    calc.AddClip(std::move(clip), &id);
    EXPECT_EQ(id, 0);
    calc.AddClip(nullptr, &id);
    EXPECT_EQ(id, -1);
    EXPECT_EQ(calc.AddDelZone(2, 4), 0);
    EXPECT_EQ(calc.FindClip(0)->m_dDeletedTime, 2);
    EXPECT_EQ(calc.AddMarker(1, 0), 0);
    calc.SetSelection(1, 3);
    calc.SetZoom(-1);
    calc.RemoveDelZone(0);
    EXPECT_EQ(calc.GetDisplayedDuration(), 10);
    EXPECT_EQ(calc.FindClip(0)->m_dDeletedTime, 0);
}

} // namespace
