// The parameters' grid on the real toolkit: a fixture set of rows in a frame, captured from the
// screen and read back with ImageMagick; a toggle clicked through window messages; the native entry
// of an in-place edit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "TestEnvironment.h"
#include "model/params/GridButtons.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterDuration.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "model/params/ParameterText.h"
#include "platform/window/wx/WxBackend.h"
#include "ui/propertygrid/GridRow.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace qc::ui {
namespace {

// A PNG file's pixels as ImageMagick reads them.
struct Picture {
    int width = 0, height = 0;
    std::string rgb; // three bytes a pixel, rows top-down
    COLORREF At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return 0xFFFFFFFFu;
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return RGB(BYTE(rgb[i]), BYTE(rgb[i + 1]), BYTE(rgb[i + 2]));
    }
};

Picture ReadPng(const std::string& path) {
    Picture p;
    const auto size = qc::test::RunCommand({"identify", "-format", "%w %h", path});
    if (size.exitCode != 0 || std::sscanf(size.out.c_str(), "%d %d", &p.width, &p.height) != 2)
        return {};
    const auto pixels = qc::test::RunCommand({"convert", path, "-depth", "8", "rgb:-"});
    if (pixels.exitCode != 0 || pixels.out.size() != size_t(p.width) * size_t(p.height) * 3)
        return {};
    p.rgb = pixels.out;
    return p;
}

bool Near(COLORREF a, COLORREF b, int tolerance) {
    return std::abs(int(GetRValue(a)) - int(GetRValue(b))) <= tolerance &&
           std::abs(int(GetGValue(a)) - int(GetGValue(b))) <= tolerance &&
           std::abs(int(GetBValue(a)) - int(GetBValue(b))) <= tolerance;
}

// The rows (top, bottom) of the picture inside a rectangle that hold a colour.
std::pair<int, int> RowsWith(const Picture& shot, const RECT& r, COLORREF c, int tolerance) {
    int first = -1, last = -1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (Near(shot.At(x, y), c, tolerance)) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

wk::PGItem* RowOf(const CBaseParameter& p) {
    return dynamic_cast<wk::PGItem*>(p.GetGridItem());
}

class PropertyGridX11 : public ::testing::Test {
protected:
    void SetUp() override {
        // The theme's state transitions are timed: without them a capture shows the final look.
        const auto gtk = qc::test::TestRoot() / "config" / "gtk-3.0";
        std::filesystem::create_directories(gtk);
        std::ofstream(gtk / "settings.ini") << "[Settings]\ngtk-enable-animations=0\n";
        ASSERT_TRUE(wk::wxb::Initialize());
    }
    void TearDown() override { wk::wxb::Shutdown(); }
};

TEST_F(PropertyGridX11, ParameterRowsShowWhereTheLayoutSaysAndTakeClicks) {
    QC_REQUIRE_TOOL("convert");
    QC_REQUIRE_TOOL("identify");
    const COLORREF marked = RGB(255, 0, 255);
    SetGridHighlightColor(marked);

    test::GridOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, "Frame", "Grid", wk::WS_OVERLAPPEDWINDOW | wk::WS_VISIBLE,
                               RECT{40, 40, 520, 520}, nullptr, 0));
    CPropertyGridEx grid;
    ASSERT_TRUE(grid.Create(RECT{0, 0, 460, 440}, &owner, 5));
    grid.ShowHelp(false);
    owner.grid = &grid;
    GridRefreshContext ctx;
    ctx.grid = &grid;
    ctx.time = 0;
    ctx.duration = 100;

    CParameterCat cat(nullptr, 1, "Cat", "Settings");
    CParameterBool check(&cat, 1, "Check", "Check box");
    CParameterColor colour(&cat, 0x00C08040, "Colour", "Colour");
    CParameterComplexLong keyedLong(&cat, 10, "Long", "Key-framed long");
    keyedLong.SetRange(0, 100);
    keyedLong.SetEditFlags(1 | 2); // a spin and the changing-mode button
    CParameterComplexDouble keyedDouble(&cat, 0.5, "Double", "Key-framed double");
    CParameterDuration duration(&cat, 1500, "Duration", "Duration");
    CParameterEnum choice(&cat, 1, "Choice", "Choice");
    choice.AddItem("One", 1)->AddItem("Two", 2);
    LOGFONTW font{};
    font.lfHeight = -16;
    const wchar_t sans[] = L"Sans";
    std::copy(std::begin(sans), std::end(sans), font.lfFaceName);
    CParameterFont face(&cat, font, "Font", "Font");
    CParameterText text(&cat, "Hello", "Text", "Text");
    CParameterButton button(&cat, 1, "Button", "Button row");
    cat.CreateGridItem(ctx);
    check.CreateGridItem(ctx);
    colour.CreateGridItem(ctx);
    GridRefreshContext differs = ctx;
    differs.differs = 1; // the edit group's objects differ here: the row is marked
    keyedLong.CreateGridItem(differs);
    keyedDouble.CreateGridItem(ctx);
    duration.CreateGridItem(ctx);
    choice.CreateGridItem(ctx);
    face.CreateGridItem(ctx);
    text.CreateGridItem(ctx);
    button.CreateGridItem(ctx);
    wk::wxb::ProcessPending();

    wk::PGView& view = grid.GetGridView();
    POINT origin{0, 0}, frame{0, 0};
    view.ClientToScreen(&origin);
    owner.ClientToScreen(&frame);
    auto InFrame = [&](RECT r) {
        OffsetRect(&r, origin.x - frame.x, origin.y - frame.y);
        return r;
    };

    const std::string png = (qc::test::TestRoot() / "grid.png").string();
    ASSERT_TRUE(wk::wxb::CaptureWindowPng(owner, png));
    const Picture shot = ReadPng(png);
    ASSERT_GT(shot.width, 0) << "ImageMagick could not read " << png;

    // The toggle of the check box (not selected, on: the pale picture of "on") lies in its button
    // on the check box's row, and nowhere else in the grid.
    wk::PGItem* checkRow = RowOf(check);
    wk::PGInplaceButton* toggle = checkRow->FindInplaceButton(kButtonToggle);
    ASSERT_NE(toggle, nullptr);
    const RECT toggleRect = InFrame(toggle->GetRect());
    ASSERT_GT(toggleRect.right - toggleRect.left, 0);
    const COLORREF paleOn = RGB(114, 208, 114);
    const RECT whole = InFrame(RECT{0, 0, 460, 440});
    const auto [toggleTop, toggleBottom] = RowsWith(shot, whole, paleOn, 12);
    ASSERT_GE(toggleTop, 0) << "no toggle picture in " << png;
    EXPECT_GE(toggleTop, toggleRect.top);
    EXPECT_LE(toggleBottom, toggleRect.bottom);
    const auto [inButton, inButtonEnd] = RowsWith(shot, toggleRect, paleOn, 12);
    EXPECT_EQ(inButton, toggleTop);
    (void)inButtonEnd;

    // The marked row draws its caption and value in the highlight colour; no other row does.
    const RECT longRow = InFrame(RowOf(keyedLong)->GetItemRect());
    const auto [markTop, markBottom] = RowsWith(shot, whole, marked, 40);
    ASSERT_GE(markTop, 0) << "no highlighted text in " << png;
    EXPECT_GE(markTop, longRow.top);
    EXPECT_LE(markBottom, longRow.bottom);

    // A click on the toggle through the window layer's messages flips the value the grid shows.
    const RECT b = toggle->GetRect();
    const LPARAM at = wk::MAKELPARAM((b.left + b.right) / 2, (b.top + b.bottom) / 2);
    checkRow->Select();
    wk::wxb::ProcessPending();
    wk::SendMessage(view.GetSafeHwnd(), wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, at);
    wk::SendMessage(view.GetSafeHwnd(), wk::WM_LBUTTONUP, 0, at);
    wk::wxb::ProcessPending();
    EXPECT_EQ(checkRow->GetValue(), "0");
    ASSERT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 1);

    // Selecting the text row starts its in-place edit: a native entry over the value rectangle.
    RowOf(text)->Select();
    wk::wxb::ProcessPending();
    wk::Edit* edit = view.GetInplaceEdit();
    ASSERT_NE(edit, nullptr);
    RECT entry{};
    bool isEntry = false;
    ASSERT_TRUE(wk::wxb::WidgetScreenRect(edit->GetSafeHwnd(), &entry, &isEntry));
    EXPECT_TRUE(isEntry);
    RECT value = RowOf(text)->GetValueRect();
    OffsetRect(&value, origin.x, origin.y);
    EXPECT_GE(entry.left, value.left - 2);
    EXPECT_LE(entry.right, value.right + 2);
    EXPECT_GE(entry.top, value.top - 2);
    EXPECT_LE(entry.bottom, value.bottom + 2);
    EXPECT_GT(entry.right - entry.left, (value.right - value.left) / 2);
    EXPECT_EQ(wk::wxb::WidgetText(edit->GetSafeHwnd()), "Hello");

    // The spin of the key-framed long is drawn in its row at the right end of the value area; a
    // press on its upper arrow through the window layer's messages steps the value.
    wk::PGItem* longItem = RowOf(keyedLong);
    longItem->Select();
    wk::wxb::ProcessPending();
    wk::PGInplaceSpin* spin = longItem->GetInplaceSpin();
    ASSERT_NE(spin, nullptr);
    const RECT arrows = spin->GetRect();
    const RECT longValue = longItem->GetValueRect();
    EXPECT_EQ(arrows.left, longValue.right);
    EXPECT_EQ(arrows.top, longItem->GetItemRect().top);
    const LPARAM upper = wk::MAKELPARAM((arrows.left + arrows.right) / 2, arrows.top + 2);
    wk::SendMessage(view.GetSafeHwnd(), wk::WM_LBUTTONDOWN, wk::MK_LBUTTON, upper);
    wk::SendMessage(view.GetSafeHwnd(), wk::WM_LBUTTONUP, 0, upper);
    wk::wxb::ProcessPending();
    EXPECT_EQ(longItem->GetValue(), "11");
    const std::string selected = (qc::test::TestRoot() / "grid-spin.png").string();
    ASSERT_TRUE(wk::wxb::CaptureWindowPng(owner, selected));
    const Picture spinShot = ReadPng(selected);
    ASSERT_GT(spinShot.width, 0);
    // Both arrows show: dark pixels in the upper and in the lower half of the spin.
    const RECT spinInFrame = InFrame(arrows);
    const int mid = (spinInFrame.top + spinInFrame.bottom) / 2;
    const COLORREF arrow = RGB(60, 60, 60);
    const auto [upTop, upBottom] = RowsWith(
        spinShot, RECT{spinInFrame.left, spinInFrame.top, spinInFrame.right, mid}, arrow, 30);
    const auto [downTop, downBottom] =
        RowsWith(spinShot, RECT{spinInFrame.left, mid + 1, spinInFrame.right, spinInFrame.bottom},
                 arrow, 30);
    EXPECT_GE(upTop, 0) << selected;
    EXPECT_GE(downTop, 0) << selected;
    (void)upBottom;
    (void)downBottom;

    // A choice row's native list box fits its row: the text shows whole (dark pixels over at
    // least 7 rows of the value area) instead of being cut off by the toolkit's theme height.
    wk::PGItem* choiceItem = RowOf(choice);
    choiceItem->Select();
    wk::wxb::ProcessPending();
    ASSERT_NE(view.GetInplaceCombo(), nullptr);
    const std::string combo = (qc::test::TestRoot() / "grid-choice.png").string();
    ASSERT_TRUE(wk::wxb::CaptureWindowPng(owner, combo));
    const Picture comboShot = ReadPng(combo);
    ASSERT_GT(comboShot.width, 0);
    const RECT choiceValue = InFrame(choiceItem->GetValueRect());
    int textRows = 0;
    for (int y = choiceValue.top; y < choiceValue.bottom; ++y) {
        bool dark = false;
        for (int x = choiceValue.left + 2; x < choiceValue.left + 60 && !dark; ++x) {
            const COLORREF c = comboShot.At(x, y);
            dark = GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 110;
        }
        textRows += dark;
    }
    EXPECT_GE(textRows, 7) << combo;

    // A colour row's edit box leaves the swatch in sight.
    wk::PGItem* colourItem = RowOf(colour);
    colourItem->Select();
    wk::wxb::ProcessPending();
    ASSERT_NE(view.GetInplaceEdit(), nullptr);
    RECT colourEntry{};
    ASSERT_TRUE(wk::wxb::WidgetScreenRect(view.GetInplaceEdit()->GetSafeHwnd(), &colourEntry));
    RECT colourValue = colourItem->GetValueRect();
    OffsetRect(&colourValue, origin.x, origin.y);
    EXPECT_GE(colourEntry.left, colourValue.left + 18);

    grid.DestroyWindow();
    owner.DestroyWindow();
    SetGridHighlightColor(RGB(0, 102, 204));
}

} // namespace
} // namespace qc::ui
