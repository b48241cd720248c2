// The search edit and a popup message on the real toolkit: captured from the screen and read back
// with ImageMagick.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "platform/window/core/Controls.h"
#include "platform/window/core/PaintCanvas.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/controls/ControlsTestSupport.h"
#include "ui/controls/PopupHandler.h"
#include "ui/controls/XTPEditEx.h"

namespace qc::ui {
namespace {

// A decoded picture, three bytes per pixel, row after row from the top. In a picture 100 wide,
// pixel (2, 1) starts at byte (100 + 2) * 3 = 306. Points outside give 0xFFFFFFFF, which no RGB
// value equals.
struct Shot {
    int width = 0, height = 0;
    std::string rgb;
    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFFu;
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return RGB(BYTE(rgb[i]), BYTE(rgb[i + 1]), BYTE(rgb[i + 2]));
    }
};

// Asks ImageMagick for the size first and then for the raw pixels. A failure to get the size gives
// an empty Shot, which the caller notices by its zero width.
Shot Read(const std::string& path) {
    Shot s;
    const auto size = qc::test::RunCommand({"identify", "-format", "%w %h", path});
    if (size.exitCode != 0 || std::sscanf(size.out.c_str(), "%d %d", &s.width, &s.height) != 2)
        return {};
    const auto pixels = qc::test::RunCommand({"convert", path, "-depth", "8", "rgb:-"});
    // Output of any other length would make At index wrongly, so the bytes are taken only when
    // they fill the picture exactly.
    if (pixels.exitCode == 0 && pixels.out.size() == size_t(s.width) * size_t(s.height) * 3)
        s.rgb = pixels.out;
    return s;
}

// Compares channel by channel. With a tolerance of 60, each of the three may be off by 60 at the
// same time.
bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
           std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
           std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

// Pixels of a rectangle close to a colour.
int CountNear(const Shot& s, const RECT& r, COLORREF color, int tolerance) {
    // The right and bottom edges are exclusive. Points beyond the picture read as 255 in each
    // channel, so a light colour would count them too.
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            n += Near(s.At(x, y), color, tolerance) ? 1 : 0;
    return n;
}

// Passes the popup's notifications on to the handler that is installed at the time. The test makes
// this frame the application's main window for that purpose.
struct MainFrame : wk::Wnd {
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == wk::WM_POPUPCONTROL_NOTIFY)
            return OnPopupControlNotify(w, l);
        return Wnd::WindowProc(msg, w, l);
    }
};

class SearchEditPopupX11Test : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(wk::wxb::Initialize()); }
    void TearDown() override { wk::wxb::Shutdown(); }
};

TEST_F(SearchEditPopupX11Test, CueTextAndAPopupInTheCorner) {
    QC_REQUIRE_TOOL("convert");
    QC_REQUIRE_TOOL("identify");
    // Supplies the pictures under the names that SetIcon and SetClearButtonIcon ask for below.
    test::ResourceFolder res;
    res.Put("SVG", "FIND", test::SvgOfSize(16, 16, "#3060c0"));
    res.Put("SVG", "CLOSE", test::SvgOfSize(16, 16, "#c03030"));

    MainFrame frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Search", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                               RECT{30, 30, 430, 230}, nullptr, 0));
    wk::Edit other;
    ASSERT_TRUE(other.Create(wk::WS_CHILD | wk::WS_VISIBLE, RECT{10, 100, 200, 126}, &frame, 8));
    CXTPEditEx edit;
    ASSERT_TRUE(edit.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, RECT{10, 10, 330, 38},
                            &frame, 300));
    ASSERT_TRUE(edit.SetIcon("FIND"));
    ASSERT_TRUE(edit.SetClearButtonIcon("CLOSE"));
    edit.SetIconPadding(6, true);
    edit.SetCueText("Search objects by name");
    // Moves the focus away from the search edit, so the cue is checked in a field that is not
    // being used.
    other.SetFocus();
    // Lets the toolkit handle its waiting events, or the capture could show a window not yet
    // painted.
    wk::wxb::ProcessPending();

    const std::string path = (qc::test::TestRoot() / "edit.png").string();
    // The cue's area, right of where one typed character would end, inside the native edit's own
    // frame lines.
    RECT cue = edit.GetEditRect();
    // GetEditRect is relative to the search edit, which sits at (10, 10) in the frame. The capture
    // is of the frame.
    OffsetRect(&cue, 10, 10);
    cue.left += 40;
    InflateRect(&cue, -6, -6);
    ASSERT_TRUE(wk::wxb::CaptureWindowPng(frame.m_hWnd, path));
    Shot before = Read(path);
    ASSERT_GT(before.width, 0);
    const COLORREF grey = wk::GetSysColor(wk::COLOR_GRAYTEXT);
    // Some grey is enough here, as the glyph shapes depend on the font. The same area must hold
    // none of it after typing.
    EXPECT_GT(CountNear(before, cue, grey, 60), 0);
    EXPECT_TRUE(edit.IsCueShown());

    wk::user::TypeText(edit.GetEdit().m_hWnd, "a");
    EXPECT_EQ(edit.GetWindowText(), "a");
    wk::wxb::ProcessPending();
    ASSERT_TRUE(wk::wxb::CaptureWindowPng(frame.m_hWnd, path));
    Shot after = Read(path);
    EXPECT_EQ(CountNear(after, cue, grey, 60), 0);
    EXPECT_FALSE(edit.IsCueShown());

    // A popup in the corner of the work area.
    CPopupHandler handler;
    // The handler and the frame are locals registered in global places, so both are taken out
    // again at the end of the test.
    SetPopupHandler(&handler);
    wk::AfxGetApp()->m_pMainWnd = &frame;
    ShowPopupMessage("Export finished", "The video was written to the folder.", 30000);
    ASSERT_EQ(handler.GetPopups().size(), 1u);
    const wk::PopupControl& popup = *handler.GetPopups().front().popup;
    wk::wxb::ProcessPending();
    const RECT work = wk::GetPrimaryWorkArea();
    const SIZE size = popup.GetPopupSize();
    // The card keeps 8 pixels from the right and bottom of the work area. With a right edge of
    // 1920 and a width of 300 it spans 1612 to 1912.
    const RECT expected{work.right - 8 - size.cx, work.bottom - 8 - size.cy, work.right - 8,
                        work.bottom - 8};
    RECT actual;
    wk::GetWindowRect(popup.m_hWnd, &actual);
    EXPECT_EQ(actual, expected);
    const std::string screen = (qc::test::TestRoot() / "screen.png").string();
    // The check on the whole screen is an extra: without the import tool, or when the grab fails,
    // it is left out and the test goes on.
    if (!qc::test::FindTool("import").empty() &&
        qc::test::RunCommand({"import", "-window", "root", screen}).exitCode == 0) {
        const Shot s = Read(screen);
        // The card's teal edge at the computed left, the page's grey just inside it.
        EXPECT_TRUE(
            Near(s.At(expected.left + 1, expected.top + size.cy / 2), RGB(0x29, 0xb1, 0xb0), 8));
        EXPECT_TRUE(Near(s.At(expected.left + 10, expected.bottom - 3), RGB(0x2f, 0x2f, 0x2f), 8));
    }
    const std::string card = (qc::test::TestRoot() / "popup.png").string();
    ASSERT_TRUE(wk::wxb::CaptureWindowPng(popup.m_hWnd, card));
    // A card of one flat colour has a deviation of 0. Anything above 0.01 shows that text or edges
    // were really painted.
    const auto deviation = qc::test::RunCommand(
        {"convert", card, "-colorspace", "Gray", "-format", "%[fx:standard_deviation]", "info:"});
    ASSERT_EQ(deviation.exitCode, 0);
    EXPECT_GT(std::atof(deviation.out.c_str()), 0.01);
    SetPopupHandler(nullptr);
    wk::AfxGetApp()->m_pMainWnd = nullptr;
}

} // namespace
} // namespace qc::ui
