// The key editor page on the real toolkit: a page over a double parameter of five keys in a frame;
// a key inserted at the cursor and the changing mode cycled twice by commands, the ruler captured
// with its cursor line and the curve captured with its third key.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "TestEnvironment.h"
#include "model/objectbase/ObjectTestDoubles.h"
#include "model/params/KeyView.h"
#include "platform/window/wx/PngProbe.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/keyeditor/ParameterSettings.h"

namespace {

using namespace qc::ui;
namespace wxb = wk::wxb;

// Drives one key editor page by command messages, then judges it twice: by the parameter and the
// undo count, and by pixels of a captured picture. The fixture brings the wx backend up before the
// test body and shuts it down afterwards. The frame is captured once, and the ruler and curve are
// cut out of that picture with ImageMagick. The two helpers bring picture pixels and toolkit
// colours to one number format so that they compare directly.
class KeyEditorPageX11Test : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, though TearDown still runs.
    void SetUp() override { ASSERT_TRUE(wxb::Initialize()); }
    void TearDown() override { wxb::Shutdown(); }
};

// The colours of one row of a PNG (ImageMagick's text dump), as 0xRRGGBB.
std::vector<std::uint32_t> PngRow(const std::string& png, int y, int width) {
    auto r = qc::test::RunCommand({qc::test::FindTool("convert"), png, "-crop",
                                   std::to_string(width) + "x1+0+" + std::to_string(y), "+repage",
                                   "-depth", "8", "txt:-"});
    // The filler has its top byte set, so a pixel missing from the dump can never equal a 24-bit
    // colour.
    std::vector<std::uint32_t> row(size_t(width), 0xFFFFFFFFu);
    std::istringstream lines(r.out);
    std::string line;
    while (std::getline(lines, line)) {
        int x = -1;
        const size_t hash = line.find('#');
        // Skips the dump's '#' header and anything without a colour or with a column outside the
        // row, which keeps the index below in range.
        if (line.empty() || line[0] == '#' || hash == std::string::npos ||
            std::sscanf(line.c_str(), "%d,", &x) != 1 || x < 0 || x >= width)
            continue;
        // Takes six hex digits only, so alpha digits after them are ignored.
        row[size_t(x)] = std::uint32_t(std::stoul(line.substr(hash + 1, 6), nullptr, 16));
    }
    return row;
}

// COLORREF holds red in its low byte, so 0x0000FF becomes 0xFF0000 here.
std::uint32_t Rgb(COLORREF c) {
    return (std::uint32_t(GetRValue(c)) << 16) | (std::uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

TEST_F(KeyEditorPageX11Test, InsertedKeyModeCycleRulerAndCurve) {
    QC_REQUIRE_TOOL("convert");
    qc::objtest::CTestContainer container;
    container.SetUndoLimit(10);
    auto* object = qc::objtest::MakeDrawable(7, 0, 101); // key-frame span 100
    container.AddTop(object);
    auto owned =
        std::make_unique<CParameterComplexDouble>(nullptr, std::pair{0.0, 100.0}, "Level", "Level");
    // The raw pointer stays usable after ownership moves into the object's parameter list below.
    CParameterComplexDouble* level = owned.get();
    level->SetRange(0.0, 100.0);
    level->DeleteAllPoints();
    for (auto [p, v] :
         std::vector<std::pair<double, double>>{{0, 10}, {0.2, 80}, {0.4, 30}, {0.6, 70}, {1, 20}})
        level->AppendKeyPoint(p, v, 0, 3, 0, 0);
    level->SetChangingModeQuiet(2);
    object->GetParameters().push_back(std::move(owned));

    wk::Wnd frame;
    ASSERT_TRUE(frame.CreateEx(0, "Frame", "Key editor", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                               RECT{40, 40, 900, 300}, nullptr, 0));
    CParameterSettings page;
    page.SetObject(object, level);
    page.SetInitialCursor(70);
    ASSERT_TRUE(page.Create(&frame, POINT{0, 0}, 500));
    wxb::ProcessPending();

    // The keys bar's commands reach the page as command messages.
    page.SendMessage(wk::WM_COMMAND, kCmdInsertPoint, 0);
    page.SendMessage(wk::WM_COMMAND, kCmdNextChangingMode, 0);
    page.SendMessage(wk::WM_COMMAND, kCmdNextChangingMode, 0);
    wxb::ProcessPending();
    bool exact = false;
    // Frame 70 falls between the keys at frames 60 and 100, so the new key takes index 4 and the
    // old last key moves to 5.
    EXPECT_EQ(FindKeyPointAtFrame(70, 100, level, &exact), 4);
    EXPECT_TRUE(exact);
    EXPECT_EQ(level->GetKeyPointCount(), 6);
    // Two steps from mode 2: 2 to 3, then 3 to 4.
    EXPECT_EQ(level->GetChangingMode(), 4);
    // One undo step for the insert and one for each mode change; the quiet setup adds none.
    EXPECT_EQ(container.GetUndoCount(), 3);

    // The ruler: not blank, the cursor line where the ruler puts frame 70.
    page.GetRuler().RedrawControl();
    page.GetCurve().Redraw();
    wxb::ProcessPending();
    const std::string dir = qc::test::TestRoot().string();
    const std::string whole = dir + "/keyeditor-page.png";
    ASSERT_TRUE(wxb::CaptureWindowPng(frame.m_hWnd, whole));
    // The ruler's and the curve's parts of the frame's capture.
    RECT frameScreen{}, rulerScreen{}, curveScreen{};
    ASSERT_TRUE(wxb::WidgetScreenRect(frame.m_hWnd, &frameScreen));
    ASSERT_TRUE(wxb::WidgetScreenRect(page.GetRuler().m_hWnd, &rulerScreen));
    ASSERT_TRUE(wxb::WidgetScreenRect(page.GetCurve().m_hWnd, &curveScreen));
    // Screen rectangles are absolute but the picture starts at the frame's corner, so a ruler at x
    // 50 in a frame at x 40 is cut from x 10.
    const auto crop = [&](const RECT& r, const std::string& name) {
        const std::string out = dir + "/" + name;
        auto c = qc::test::RunCommand({qc::test::FindTool("convert"), whole, "-crop",
                                       std::to_string(r.right - r.left) + "x" +
                                           std::to_string(r.bottom - r.top) + "+" +
                                           std::to_string(r.left - frameScreen.left) + "+" +
                                           std::to_string(r.top - frameScreen.top),
                                       "+repage", out});
        // Not an ASSERT, because gtest's fatal checks cannot be used in a function that returns a
        // value.
        EXPECT_EQ(c.exitCode, 0) << c.err;
        return out;
    };
    const std::string ruler = crop(rulerScreen, "keyeditor-ruler.png");
    const std::string curve = crop(curveScreen, "keyeditor-curve.png");
    // Copied before the pixel checks, so the pictures are kept even when those fail.
    if (const char* keep = std::getenv("QC_KEEP_SHOTS"))
        for (const std::string& png : {ruler, curve, whole})
            qc::test::RunCommand({"cp", png, keep});
    auto colours =
        qc::test::RunCommand({qc::test::FindTool("convert"), ruler, "-format", "%k", "info:"});
    ASSERT_EQ(colours.exitCode, 0) << colours.err;
    EXPECT_GT(std::stoi(colours.out), 8) << "a blank capture";
    RECT client{};
    page.GetRuler().GetClientRect(&client);
    const RECT band = page.GetRuler().GetTimeHeaderRect();
    const int expectedX = page.GetRuler().PositionToTrack(70);
    const auto row = PngRow(ruler, (band.top + band.bottom) / 2, int(client.right));
    const std::uint32_t line = Rgb(page.GetRuler().GetTrackPaintManager()->m_clrCursorLine);
    // Other pixels may share the line's colour, so the match nearest the expected column wins:
    // with 200 and 305 found and 304 expected, 305 is kept.
    int found = -1;
    for (int x = 0; x < int(row.size()); ++x)
        if (row[size_t(x)] == line &&
            (found < 0 || std::abs(x - expectedX) < std::abs(found - expectedX)))
            found = x;
    EXPECT_NEAR(found, expectedX, 1) << "cursor line colour " << std::hex << line;

    // The curve: the third key is drawn in the active curve's colour (dark on the light theme).
    const SplineDrawArea a = page.GetCurve().GetDrawArea();
    const POINT third = page.GetCurve().ValueToPoint(a, 0.4, 30);
    const COLORREF at = wk::test::ProbePng(curve, third);
    EXPECT_LT(GetRValue(at) + GetGValue(at) + GetBValue(at), 200) << std::hex << at;
    // Forty pixels above the key must be light, so an all-dark picture cannot pass.
    const COLORREF beside = wk::test::ProbePng(curve, POINT{third.x, third.y - 40});
    EXPECT_GT(GetRValue(beside) + GetGValue(beside) + GetBValue(beside), 400) << std::hex << beside;
    page.DestroyWindow();
    frame.DestroyWindow();
}

} // namespace
