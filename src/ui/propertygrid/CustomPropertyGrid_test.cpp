#include "ui/propertygrid/CustomPropertyGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/App.h"
#include "ui/propertygrid/GridRow.h"
#include "ui/propertygrid/InplaceButtons.h"
#include "ui/propertygrid/PropertyGridItemNumber.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"
#include "ui/propertygrid/ValueDrag.h"

namespace qc::ui {
namespace {

class CustomGrid : public ::testing::Test {
protected:
    void SetUp() override { Build(); }
    // A fresh grid under a fresh owner with one number row of value 10.
    void Build(int dpi = 96) {
        h.SetDpi(dpi);
        row = {};
        grid = std::make_unique<CCustomPropertyGrid>();
        owner = std::make_unique<test::GridOwner>();
        ASSERT_TRUE(owner->CreateEx(0, "Owner", "", wk::WS_POPUP | wk::WS_VISIBLE,
                                    RECT{0, 0, 500, 600}, nullptr, 0));
        ASSERT_TRUE(grid->Create(RECT{0, 0, 500, 600}, owner.get(), 5));
        grid->ShowHelp(false);
        owner->grid = grid.get();
        cat = grid->AddCategory("Numbers");
        row = qc::TRef<CPropertyGridItemNumber>::Adopt(new CPropertyGridItemNumber("N", 10));
        cat->AddChildItem(row.Get());
        cat->Expand();
        h.Pump();
    }
    void TearDown() override { h.SetDpi(96); }
    void SetRange(int lo, int hi) {
        auto spin = qc::TRef<CKitInplaceSpin>::Adopt(new CKitInplaceSpin());
        spin->SetRange(lo, hi);
        row->AddInplaceControl(spin.Get());
    }
    wk::HWND View() { return grid->GetGridView().GetSafeHwnd(); }
    // A point on the value text.
    POINT OnValue() {
        const RECT r = row->GetValueRect();
        return POINT{r.left + 5 * wk::Dpi().x / 96, (r.top + r.bottom) / 2}; // clear of the divider
    }
    // Press on the value, move by each offset from the press point, release there.
    void Drag(std::initializer_list<int> offsets, bool release = true) {
        const POINT p = OnValue();
        h.Move(View(), p);
        h.Press(View(), p);
        POINT last = p;
        for (int dx : offsets) {
            last = POINT{p.x + dx, p.y};
            h.Move(View(), last);
        }
        if (release)
            h.Release(View(), p);
        h.Pump();
    }
    int CursorCount() { return h.GetApp().m_ShowCursorCount; }

    wk::test::Harness h;
    std::unique_ptr<test::GridOwner> owner;
    std::unique_ptr<CCustomPropertyGrid> grid;
    wk::PGItem* cat = nullptr;
    qc::TRef<CPropertyGridItemNumber> row;
};

TEST_F(CustomGrid, DraggingSidewaysStepsTheValue) {
    struct Case {
        const char* name;
        int dpi;
        bool ctrl;
        int lo, hi; // no spin when both are -1
        std::initializer_list<int> moves;
        long expected;
    };
    const Case cases[] = {
        {"10 px at 96 DPI", 96, false, -1, -1, {10}, 15},
        {"10 px at 192 DPI: 2.5 to even", 192, false, -1, -1, {10}, 12},
        {"3 px: 1.5 to 2", 96, false, -1, -1, {3}, 12},
        {"then 1 px: 0.5 to 0", 96, false, -1, -1, {3, 1}, 12},
        {"within the threshold", 96, false, -1, -1, {2, -2}, 10},
        {"Ctrl without a range", 96, true, -1, -1, {4}, 30},
        {"Ctrl with 0..1000", 96, true, 0, 1000, {4}, 30},
        {"Ctrl with 0..100: the step stays", 96, true, 0, 100, {4}, 12},
        {"stops at the maximum", 96, false, 0, 12, {10}, 12},
        {"stops at the minimum", 96, false, 5, 100, {-40}, 5},
        {"0..0 does not clamp", 96, false, 0, 0, {-40}, -10},
        {"minimum above maximum", 96, false, 20, 3, {-40}, 20},
    };
    for (const Case& c : cases) {
        Build(c.dpi);
        if (c.lo != -1)
            SetRange(c.lo, c.hi);
        h.SetKeyState(wk::VK_CONTROL, c.ctrl);
        Drag(c.moves);
        h.SetKeyState(wk::VK_CONTROL, false);
        EXPECT_EQ(row->GetNumber(), c.expected) << c.name;
        EXPECT_EQ(row->GetDragZone(), -1) << c.name;
        EXPECT_GE(CursorCount(), 0) << c.name;
    }
}

TEST_F(CustomGrid, ACommitFollowsAPauseAndTheRelease) {
    Drag({10}, false);
    EXPECT_EQ(row->GetNumber(), 15);
    EXPECT_TRUE(grid->GetCustomView().IsDragging());
    EXPECT_LT(CursorCount(), 0); // hidden while dragging
    EXPECT_EQ(owner->Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 0);
    h.Advance(250);
    h.Pump();
    EXPECT_EQ(owner->Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 1);
    h.Advance(1000);
    h.Pump();
    EXPECT_EQ(owner->Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 1); // once per pause
    const POINT anchor = h.GetApp().m_CursorPos;
    h.Release(View(), POINT{OnValue().x + 40, OnValue().y});
    h.Pump();
    EXPECT_EQ(owner->Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 2);
    EXPECT_EQ(CursorCount(), 0); // shown again, at the press point
    EXPECT_EQ(h.GetApp().m_CursorPos.x, anchor.x);
    EXPECT_EQ(h.GetApp().m_CursorPos.y, anchor.y);
}

TEST_F(CustomGrid, LosingTheCaptureEndsTheDrag) {
    Drag({10}, false);
    test::GridOwner other;
    ASSERT_TRUE(other.CreateEx(0, "Other", "", wk::WS_POPUP | wk::WS_VISIBLE,
                               RECT{600, 0, 700, 100}, nullptr, 0));
    other.SetCapture();
    h.Pump();
    EXPECT_EQ(grid->GetCustomView().GetPressedItem(), -1);
    EXPECT_EQ(CursorCount(), 0);
    EXPECT_EQ(owner->Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 1);
    wk::ReleaseCapture();
}

TEST_F(CustomGrid, AClickWithoutMovingEditsInPlace) {
    const POINT p = OnValue();
    h.Move(View(), p);
    h.Press(View(), p);
    h.Move(View(), POINT{p.x + 2, p.y + 1});
    h.Release(View(), POINT{p.x + 2, p.y + 1});
    h.Pump();
    EXPECT_EQ(row->GetNumber(), 10);
    EXPECT_TRUE(row->IsSelected());
    wk::Edit* edit = row->GetInplaceEdit();
    ASSERT_NE(edit, nullptr);
    EXPECT_TRUE(edit->IsWindowVisible());
    EXPECT_EQ(wk::Wnd::GetFocus(), edit);
    EXPECT_EQ(wk::GetCapture(), wk::HWND(0)); // the release completed the click
    // No drag while typing.
    EXPECT_EQ(row->HitTestDragPart(&grid->GetGridView(), p), -1);
    Drag({10});
    EXPECT_EQ(row->GetNumber(), 10);
}

TEST_F(CustomGrid, TwoValuesHaveTwoParts) {
    auto pair = qc::TRef<wk::PGItem>::Adopt(new wk::PGItem("Pair", "10;20"));
    cat->AddChildItem(pair.Get());
    h.Pump();
    wk::PGView& view = grid->GetGridView();
    const RECT r = pair->GetValueRect();
    const int y = (r.top + r.bottom) / 2;
    auto width = [&](const char* s) { return gfx::MeasureText(view.GetFont(), s).cx; };
    struct Case {
        int x;
        int part;
    };
    const Case cases[] = {
        {r.left + 1, 1},
        {r.left + width("10;") - 1, 1},
        {r.left + width("10;") + 1, 2},
        {r.left + width("10;20") + 2, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HitTestValueText(pair.Get(), &view, POINT{c.x, y}, true), c.part) << c.x;
    EXPECT_EQ(HitTestValueText(pair.Get(), &view, POINT{r.left + 1, y}, false), 0);
}

TEST_F(CustomGrid, ScrollEndsAndColoursDoNotRepaint) {
    std::vector<UINT> ends;
    grid->GetGridView().SetScrollEndListener(
        [&](UINT code, UINT, wk::HWND) { ends.push_back(code); });
    grid->GetGridView().SendMessage(wk::WM_VSCROLL, wk::SB_ENDSCROLL);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0], 8u);
    h.Pump();
    const int paints = grid->GetGridView().GetPaintCount();
    wk::PGPaintManager paint;
    paint.highlight = RGB(1, 2, 3);
    grid->SetPaintManager(paint);
    h.Pump();
    EXPECT_EQ(grid->GetGridView().GetPaintCount(), paints);
    EXPECT_EQ(grid->GetPaintManager().highlight, RGB(1, 2, 3));
}

// Bands of rows holding dark (text) pixels within a rectangle of a rendering.
int TextBands(const gfx::Image& image, const RECT& r) {
    int bands = 0;
    bool inBand = false;
    for (int y = std::max(0, int(r.top)); y < std::min(image.Height(), int(r.bottom)); ++y) {
        bool ink = false;
        const std::uint8_t* row = image.Row(y);
        for (int x = std::max(0, int(r.left)); x < std::min(image.Width(), int(r.right)) && !ink;
             ++x)
            ink = row[4 * x] < 128 && row[4 * x + 1] < 128 && row[4 * x + 2] < 128;
        if (ink && !inBand)
            ++bands;
        inBand = ink;
    }
    return bands;
}

// A caption wider than its place beside the divider wraps onto lines of a taller row; a short
// one keeps the row height; a wider pane gives the long one its single line back.
TEST_F(CustomGrid, LongCaptionsWrapInTallerRowsThatFollowTheWidth) {
    wk::PGView& view = grid->GetGridView();
    auto group = qc::TRef<CDrawItemValue<CGridPlainItem>>::Adopt(
        new CDrawItemValue<CGridPlainItem>("Times", ""));
    auto shortRow = qc::TRef<CDrawItemValue<CGridPlainItem>>::Adopt(
        new CDrawItemValue<CGridPlainItem>("Type", "Video"));
    auto longRow = qc::TRef<CDrawItemValue<CGridPlainItem>>::Adopt(
        new CDrawItemValue<CGridPlainItem>("Lock to parent duration", "No"));
    cat->AddChildItem(group.Get());
    cat->AddChildItem(shortRow.Get());
    group->AddChildItem(static_cast<wk::PGItem*>(longRow.Get()));
    group->Expand();
    grid->MoveWindow(RECT{0, 0, 250, 600});
    const auto settle = [&] {
        for (int i = 0; i < 3; ++i) {
            h.Render(View());
            h.Pump();
        }
    };
    settle();
    EXPECT_EQ(shortRow->GetHeight(), 0);
    EXPECT_GT(longRow->GetHeight(), view.GetRowHeight());
    const gfx::Image picture = h.Render(View());
    const auto caption = [&](const wk::PGItem* item) {
        RECT r = view.GetItemRect(item);
        r.left += item->GetIndent() * 14;
        r.right = view.GetDividerPos() - 1;
        r.bottom -= 1;
        return r;
    };
    EXPECT_EQ(TextBands(picture, caption(shortRow.Get())), 1);
    EXPECT_EQ(TextBands(picture, caption(longRow.Get())), 2);
    // The rows below move down by the taller row.
    EXPECT_EQ(view.GetItemRect(shortRow.Get()).top,
              view.GetItemRect(longRow.Get()).top + longRow->GetHeight());
    grid->MoveWindow(RECT{0, 0, 600, 600});
    settle();
    EXPECT_EQ(longRow->GetHeight(), 0);
    EXPECT_EQ(TextBands(h.Render(View()), caption(longRow.Get())), 1);
}

TEST_F(CustomGrid, TimeSpinStepsTheFieldUnderTheCaret) {
    auto time = qc::TRef<wk::PGItem>::Adopt(new wk::PGItem("Time", "00:00:01.05"));
    cat->AddChildItem(time.Get());
    auto spin = qc::TRef<CDummyInplaceSpinButton>::Adopt(new CDummyInplaceSpinButton());
    spin->SetRange(0, 2147483647);
    time->AddInplaceControl(spin.Get());
    spin->SetTimeCodeFormat({2, 25.0}, false);
    time->Select();
    h.Pump();
    EXPECT_EQ(time->GetEditMask(), "00:00:00.00");
    wk::Edit* edit = time->GetInplaceEdit();
    ASSERT_NE(edit, nullptr);
    edit->SetSel(11, 11); // the caret in the frames
    spin->OnEditStep(1);
    EXPECT_EQ(time->GetValue(), "00:00:01.06");
    h.SetKeyState(wk::VK_CONTROL, true);
    spin->OnDeltaPos(-1);
    h.SetKeyState(wk::VK_CONTROL, false);
    EXPECT_EQ(time->GetValue(), "00:00:00.06"); // Ctrl at the end: seconds
    int a = 0, b = 0;
    edit->GetSel(a, b);
    EXPECT_EQ(a, 11); // the selection stays
    EXPECT_EQ(owner->Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 2);
    // Signed spins show the plus sign.
    spin->SetRange(-100, 100);
    spin->SetTimeCodeFormat({2, 25.0}, true);
    // The wheel over the focused edit steps it too.
    edit->SetFocus();
    edit->SetSel(11, 11);
    h.Wheel(edit->GetSafeHwnd(), POINT{2, 2}, 120);
    EXPECT_EQ(time->GetValue(), "+00:00:00.07"); // signed by now
    edit->SetWindowText("+00:00:00.00");
    edit->SetSel(12, 12);
    spin->OnEditStep(1);
    EXPECT_EQ(time->GetValue(), "+00:00:00.01");
    spin->OnEditStep(-1);
    spin->OnEditStep(-1);
    EXPECT_EQ(time->GetValue(), "-00:00:00.01");
}

} // namespace
} // namespace qc::ui
