// The shared controls on the real toolkit: shown in a frame, captured from the screen and read back
// with ImageMagick; a file drop handed to the toolkit's drop target.

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/window/wx/WxBackend.h"
#include "ui/controls/BitmapButtonEx.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/DragDrop.h"
#include "ui/controls/ListViewSel.h"
#include "ui/controls/SizeLine.h"
#include "ui/controls/TimeEdit.h"
#include "ui/controls/XTPButtonEx.h"

namespace qc::ui {
namespace {

// The toolkit is started before each test and shut down after it; the windows are locals of the
// test body, so they are destroyed before the shutdown.
class ControlsX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wk::wxb::Initialize()); }
    void TearDown() override { wk::wxb::Shutdown(); }
};

// A PNG file's pixels as ImageMagick reads them.
struct Picture {
    int width = 0, height = 0;
    std::string rgb; // three bytes a pixel, rows top-down
    COLORREF At(int x, int y) const {
        // Outside the picture the result is a value RGB cannot produce, because RGB leaves the top
        // byte zero, so it equals no real colour.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFFu;
        // In a picture 540 wide, pixel (10, 2) starts at byte (2 * 540 + 10) * 3 = 3270.
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return RGB(BYTE(rgb[i]), BYTE(rgb[i + 1]), BYTE(rgb[i + 2]));
    }
};

// Asks identify for the size first, since the raw rgb output of convert carries no header. A
// failed tool or an unreadable size gives an empty Picture, whose width of 0 the caller tests.
Picture ReadPng(const std::string& path) {
    Picture p;
    const auto size = qc::test::RunCommand({"identify", "-format", "%w %h", path});
    if (size.exitCode != 0 || std::sscanf(size.out.c_str(), "%d %d", &p.width, &p.height) != 2)
        return {};
    const auto pixels = qc::test::RunCommand({"convert", path, "-depth", "8", "rgb:-"});
    // Exactly three bytes for each pixel must arrive, which is what lets At index without a
    // further check.
    if (pixels.exitCode != 0 || pixels.out.size() != size_t(p.width) * size_t(p.height) * 3)
        return {};
    p.rgb = pixels.out;
    return p;
}

struct Files : CDragDropEventor {
    std::vector<std::string> dropped;
    POINT pt{};
    void OnDropFiles(DropInfo& info, DWORD, DWORD*) override {
        dropped = info.files;
        pt = info.pt;
    }
};

// Lays out four controls in one frame, takes a single screenshot and checks pixels at positions
// worked out from the layout, then registers a drop target on the gauge and drops files on it.
TEST_F(ControlsX11Test, ControlsShowWhereTheirGeometrySaysAndTakeDrops) {
    QC_REQUIRE_TOOL("convert");
    QC_REQUIRE_TOOL("identify");
    test::ResourceFolder res;
    res.Put("SVG", "ICON", test::SvgOfSize(24, 24, "#ff0000"));
    res.PutPng("picture", test::Solid(20, 20, RGB(0, 0, 255)));

    wk::Wnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Controls", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                               RECT{30, 30, 530, 330}, nullptr, 0));
    CXTPButtonEx icon;
    ASSERT_TRUE(icon.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 118, 58}, &frame, 11));
    ASSERT_TRUE(icon.SetSvgIcon(SIZE{0, 0}, "ICON"));
    CBitmapButtonEx bitmap;
    ASSERT_TRUE(
        bitmap.Create("", wk::WS_CHILD | wk::WS_VISIBLE, RECT{130, 10, 160, 40}, &frame, 12));
    bitmap.m_bAnimate = 0;
    bitmap.SetBackground(RGB(255, 255, 0));
    ASSERT_TRUE(bitmap.SetBitmaps("picture"));
    CSizeLine gauge;
    ASSERT_TRUE(gauge.Create("CSizeLine", "", wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 70, 410, 130},
                             &frame, 13));
    gauge.AddSegment(700, 0xFFFFFFFFu, RGB(255, 96, 96), FALSE);
    gauge.AddSegment(300, RGB(255, 96, 96), RGB(255, 96, 96), FALSE);
    // The segments add up to 700 + 300 = 1000, so they fill the gauge's 400 pixels at 0.4 pixel a
    // unit.
    gauge.SetShownSize(1000);
    CListViewSel list;
    ASSERT_TRUE(list.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 140, 410, 280}, &frame, 14));
    list.InsertColumn(0, "File", wk::LVCFMT_LEFT, 380);
    CSelection coloured;
    coloured.m_bBackgroundSet = true;
    coloured.m_clrBackground = coloured.m_clrSelectedBackground = RGB(0, 160, 0);
    list.InsertItem(0, "movie.mp4");
    // The row's colours travel as a pointer in the item data, so coloured has to exist while the
    // list draws the row.
    list.SetItemData(0, reinterpret_cast<LPARAM>(&coloured));
    list.Invalidate();
    wk::wxb::ProcessPending();

    const std::string png = (qc::test::TestRoot() / "controls.png").string();
    ASSERT_TRUE(wk::wxb::CaptureWindowPng(frame, png));
    const Picture shot = ReadPng(png);
    ASSERT_GT(shot.width, 0) << "ImageMagick could not read " << png;

    // The icon fills the computed rectangle, centred in the button.
    const SIZE size = icon.GetImageSize();
    ASSERT_EQ(size.cx, 40);
    const RECT content = icon.GetContentRect();
    const int left = 10 + content.left + (content.Width() - size.cx) / 2;
    const int top = 10 + content.top + (content.Height() - size.cy) / 2;
    EXPECT_EQ(shot.At(left + 1, top + 1), RGB(255, 0, 0));
    EXPECT_EQ(shot.At(left + size.cx - 2, top + size.cy - 2), RGB(255, 0, 0));
    // Just outside both edges the red must be gone; together with the two inner corners this
    // bounds the icon's place and width.
    EXPECT_NE(shot.At(left - 2, top + 20), RGB(255, 0, 0));
    EXPECT_NE(shot.At(left + size.cx + 1, top + 20), RGB(255, 0, 0));

    // The bitmap button: its picture at the top-left, its background around it.
    EXPECT_EQ(shot.At(131, 11), RGB(0, 0, 255));
    // The picture is 20 by 20 in a button of 30 by 30, so it covers 130 to 149 across; x = 158
    // lies beyond it and shows the background.
    EXPECT_EQ(shot.At(158, 38), RGB(255, 255, 0));

    // The gauge: the boundary of the two segments at 700 of 1000 units on 400 pixels.
    const int boundary = 10 + 700 * 400 / 1000;
    // The boundary falls at 10 + 280 = 290; row 72 is 2 pixels below the gauge's top, and the red
    // mark there covers x = 289 to 291 but not 293.
    for (int dx = -1; dx <= 1; ++dx)
        EXPECT_EQ(shot.At(boundary + dx, 72), RGB(255, 0, 0)) << dx;
    EXPECT_NE(shot.At(boundary + 3, 72), RGB(255, 0, 0));

    // The coloured row: a band of its background below the list's header.
    int first = -1, last = -1;
    // Looks down one column, x = 320, and keeps the first and last rows in the row colour. The
    // checks after it accept a band of 10 to 50 pixels, not one exact height.
    for (int y = 141; y < 280; ++y) {
        if (shot.At(20 + 300, y) == RGB(0, 160, 0)) {
            if (first < 0)
                first = y;
            last = y;
        }
    }
    ASSERT_GT(first, 141) << "no row in the row colour";
    EXPECT_GE(last - first + 1, 10);
    EXPECT_LE(last - first + 1, 50);
    EXPECT_LT(first, 141 + 60);

    // A file drop through the toolkit's drop target reaches the handler in client points.
    Files handler;
    CDragDropTarget target;
    ASSERT_TRUE(target.Register(gauge, &handler));
    wk::wxb::ProcessPending();
    ASSERT_TRUE(wk::wxb::DropFilesOnPeer(gauge, POINT{40, 20}, {"/tmp/a b.mp4", "/tmp/c.wav"}));
    EXPECT_EQ(handler.dropped, (std::vector<std::string>{"/tmp/a b.mp4", "/tmp/c.wav"}));
    EXPECT_EQ(handler.pt.x, 40);
    EXPECT_EQ(handler.pt.y, 20);
    target.Revoke();
    wk::wxb::ProcessPending();
    // After Revoke the same kind of drop finds no target and must be refused.
    EXPECT_FALSE(wk::wxb::DropFilesOnPeer(gauge, POINT{40, 20}, {"/tmp/a.mp4"}));
}

TEST_F(ControlsX11Test, TimeEditTypesThroughTheMaskAndStepsByTheWheel) {
    test::TestPage page;
    ASSERT_TRUE(page.Create(RECT{50, 50, 350, 200}));
    wk::MaskEdit masked;
    ASSERT_TRUE(masked.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 10, 150, 34}, &page, 5));
    const std::string def = "00:00:00.00";
    masked.SetEditMask("00:00:00.00", "__:__:__.__", def);
    CTimeEdit edit;
    ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 50, 150, 74}, &page, 6));
    edit.SetFormat({2, 25.0}, 0, 2147483647, 0);
    wk::wxb::ProcessPending();
    for (wk::Edit* w : {static_cast<wk::Edit*>(&masked), static_cast<wk::Edit*>(&edit)}) {
        w->SetFocus();
        w->SetSel(0, 0);
        wk::wxb::ProcessPending();
        ASSERT_TRUE(wk::wxb::TypeIntoWidget(*w, U"12"));
        wk::wxb::ProcessPending();
        // The typed digits replace the first two zeros instead of pushing them along, so the text
        // keeps its 11 characters.
        EXPECT_EQ(wk::wxb::WidgetText(*w), "12:00:00.00");
        EXPECT_EQ(wk::wxb::WidgetCaret(*w), 3); // after the colon
    }
    // Places 6 and 7 of 12:00:00.00 hold the seconds, so a caret at 7 makes the wheel step that
    // field.
    edit.SetSel(7, 7); // in the seconds
    wk::wxb::ProcessPending();
    // 120 is one wheel notch, worth one second here.
    ASSERT_TRUE(wk::wxb::WheelOnWidget(edit, 120));
    wk::wxb::ProcessPending();
    EXPECT_EQ(wk::wxb::WidgetText(edit), "12:00:01.00");
}

} // namespace
} // namespace qc::ui
