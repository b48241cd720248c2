/*
 * Drives drawn drop-down menus through a headless harness and checks their layout, hit testing,
 * commands and pixels. The fixture builds a bar whose popup holds a button, a label, a slider, a
 * gallery, a submenu and a last button. Its tests open that popup, send mouse or key input to its
 * window and pump the queue, then read the rows, the control state and the command ids gathered by
 * a recording window. Drawing tests compare single pixels of a rendered image. Two tests stand
 * apart from the fixture: one covers gallery pictures supplied as pixels, the other a control
 * class that draws its own caption.
 */
#include "platform/window/core/PopupBar.h"

#include <gtest/gtest.h>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/ImageManager.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PropExchange.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

// The window the drop-downs report to: every command it hears.
class Site : public Wnd {
public:
    // Kept in order of arrival and with repeats, so comparing the whole vector also catches a
    // command sent twice.
    std::vector<UINT> commands;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnAny(UINT id) { commands.push_back(id); }
};
WK_BEGIN_MESSAGE_MAP(Site, Wnd)
WK_ON_COMMAND_RANGE(1, 0xFFFF, OnAny)
WK_END_MESSAGE_MAP()

POINT Centre(const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Popup indexes used below: 0 button, 1 label, 2 slider, 3 gallery, 4 submenu, 5 last button.
class PopupBarTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            site.CreateEx(0, "Site", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
        CommandBar* bar = bars.Add(1, "Bar");
        picker = bar->Add(ControlPopup, 180, "Colour");
        CommandBar* popup = picker->CreatePopupBar();
        popup->Add(ControlButton, 34880, "Automatic Color");
        // Shares its id with the slider, so tests look rows up by control pointer and not by id.
        label = popup->Add(ControlLabel, 34961, "Opacity");
        label->SetDefaultItem(true);
        slider = popup->Add(ControlSlider, 34961, "Opacity");
        slider->SetRange(0, 255);
        // A colour grid: a caption row, one row of cells standing apart, a block of two rows.
        GalleryItems* set = bars.GetGalleryItems().Create(185);
        // A 171 pixel wide gallery fits ten such cells, 10 * 17 = 170, and an eleventh wraps to
        // the next row.
        set->SetItemSize({17, 17});
        // The caption takes index 0 in the set, so the colour cells have indexes 1 to 30.
        set->AddLabel("Office Colors Theme");
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 10; ++col) {
                GalleryItem item;
                item.kind = GalleryItemKind::Color;
                // Gives ids 1 to 30, equal to the item's index: row 1, column 2 is id 13 and also
                // index 13.
                item.id = row * 10 + col + 1;
                // Written as 0xRRGGBB, unlike a COLORREF: 0xC00000 is expected back from the
                // screen as RGB(0xC0, 0, 0).
                item.color = row == 0 ? 0xC00000u : 0x0070C0u;
                item.topGap = row <= 1;
                item.bottomGap = row == 0 || row == 2;
                // A side without a gap saves 2 pixels: row 0 has both gaps and is 17 high, row 1
                // lacks the bottom one and row 2 the top one, so both are 15.
                item.height = 17 - (item.topGap ? 0 : 2) - (item.bottomGap ? 0 : 2);
                set->AddItem(item);
            }
        // Galleries come from the create-control hook, as the program makes them.
        bars.SetCreateControlHook([set](CreateControlRequest& r) {
            // Requests for other controls leave r.control as it was.
            if (r.id != 34900)
                return;
            auto g = std::make_unique<Gallery>(r.bar, 34900);
            g->SetItems(set);
            g->SetControlSize({171, 110});
            r.control = std::move(g);
        });
        // The hook has to be installed before this call, since the gallery is made while the
        // control is being added.
        gallery = AsGallery(popup->Add(ControlGallery, 34900));
        ASSERT_NE(gallery, nullptr);
        gallery->SetBeginGroup(true);
        BarControl* sub = popup->Add(ControlPopup, 0, "Office Theme");
        sub->SetBeginGroup(true);
        sub->CreatePopupBar()->Add(ControlButton, 34930, "Use as default");
        popup->Add(ControlButton, 34883, "More Colors...")->SetBeginGroup(true);
    }
    // Closes whatever a test left open and pumps once more, while the site and the bars still
    // exist.
    void TearDown() override {
        PopupBar::CloseAll();
        h.Pump();
    }
    // Uses EXPECT because ASSERT cannot return from a function with a result; tests that must not
    // go on with a null popup assert it themselves.
    PopupBar* Open(POINT at = {100, 100}) {
        PopupBar* p = PopupBar::Open(*picker, at, site.m_hWnd);
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Gives -1 for a control without a row. Callers cast the result to size_t for indexing, so the
    // control has to be on show.
    int RowOf(PopupBar& p, const BarControl* c) {
        for (size_t i = 0; i < p.GetRows().size(); ++i)
            if (p.GetRows()[i].control == c)
                return int(i);
        return -1;
    }

    // Members are destroyed in reverse order: the bars go before the site they point to, and the
    // harness goes last.
    test::Harness h;
    Site site;
    CommandBars bars{&site};
    BarControl* picker = nullptr;
    BarControl* label = nullptr;
    BarControl* slider = nullptr;
    Gallery* gallery = nullptr;
};

// The answer depends on the whole tree of bars, so the same bar is asked again after each change
// to its submenu.
TEST_F(PopupBarTest, OnlyPopupsWithGalleriesSlidersOrLabelsAreDrawn) {
    EXPECT_TRUE(PopupBar::NeedsDrawnPopup(*picker->GetCommandBar()));
    CommandBar plain(&bars, 2, "Plain");
    plain.Add(ControlButton, 10, "One");
    plain.Add(ControlPopup, 11, "Sub")->CreatePopupBar()->Add(ControlButton, 12, "Two");
    EXPECT_FALSE(PopupBar::NeedsDrawnPopup(plain));
    // A drawn control deeper down counts; a hidden one does not.
    BarControl* deep = plain.GetControl(1)->GetCommandBar()->Add(ControlSlider, 13);
    EXPECT_TRUE(PopupBar::NeedsDrawnPopup(plain));
    // Hiding is enough to change the answer; the slider is still in the submenu.
    deep->SetVisible(false);
    EXPECT_FALSE(PopupBar::NeedsDrawnPopup(plain));
}

TEST_F(PopupBarTest, RowsFollowTheBarWithGroupLinesAndTheGalleryGrid) {
    PopupBar* p = Open();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(PopupBar::GetOpen(), p);
    const auto& rows = p->GetRows();
    ASSERT_EQ(rows.size(), 6u);
    using K = PopupBar::RowKind;
    const K kinds[] = {K::Button, K::Label, K::Slider, K::Gallery, K::Popup, K::Button};
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].kind, kinds[i]) << i;
        // The gallery, the submenu and the last button each begin a group, which puts lines at
        // rows 3, 4 and 5.
        EXPECT_EQ(rows[i].separator, i >= 3) << i;
        if (i > 0) {
            EXPECT_GE(rows[i].rect.top, rows[i - 1].rect.bottom) << i;
        }
    }
    // The grid: the caption across the width, ten cells a row, heights 17 / 15 / 15.
    const auto cells = LayoutGallery(*gallery, 171);
    // One caption plus 3 * 10 colour cells.
    ASSERT_EQ(cells.size(), 31u);
    EXPECT_EQ(cells[0].rect.right - cells[0].rect.left, 171);
    EXPECT_EQ(cells[1].rect.left, 0);
    // The tenth cell spans 153 to 170, still inside 171; the next one starts again at 0.
    EXPECT_EQ(cells[10].rect.left, 9 * 17);
    EXPECT_EQ(cells[11].rect.left, 0);
    EXPECT_EQ(cells[11].rect.top, cells[1].rect.bottom);
    EXPECT_EQ(cells[1].rect.bottom - cells[1].rect.top, 17);
    EXPECT_EQ(cells[11].rect.bottom - cells[11].rect.top, 15);
    // 20 is the height of the caption row, and the three rows of cells bring the total to 67.
    EXPECT_EQ(GalleryContentHeight(cells), 20 + 17 + 15 + 15);
    // The gallery row is its content's height (below its 110 limit) and at least its width.
    const RECT g = rows[3].rect;
    EXPECT_EQ(g.bottom - g.top, 67);
    EXPECT_GE(g.right - g.left, 171);
    // Without labels the grid starts at the top.
    gallery->SetShowLabels(false);
    // Leaving out the caption also shifts the layout's indexes: entry 0 is now the first colour
    // cell.
    EXPECT_EQ(LayoutGallery(*gallery, 171).size(), 30u);
    EXPECT_EQ(LayoutGallery(*gallery, 171)[0].rect.top, 0);
}

TEST_F(PopupBarTest, AGalleryItemBecomesTheSelectionAndRunsTheGallery) {
    PopupBar* p = Open();
    const RECT g = p->GetRows()[size_t(RowOf(*p, gallery))].rect;
    // The caption row is no choice: the drop-down stays.
    h.Click(p->m_hWnd, POINT{g.left + 50, g.top + 5});
    h.Pump();
    EXPECT_EQ(PopupBar::GetOpen(), p);
    EXPECT_EQ(gallery->GetSelectedItem(), -1);
    // The third cell of the second row.
    const POINT cell{g.left + 2 * 17 + 8, g.top + 20 + 17 + 7};
    // The point is 42 pixels in, column 42 / 17 = 2, and 44 down, past the caption (20) and the
    // first row (17). Its index is 1 for the caption + 10 + 2 = 13.
    EXPECT_EQ(p->GalleryItemAt(RowOf(*p, gallery), cell), 13);
    h.Click(p->m_hWnd, cell);
    h.Pump();
    EXPECT_EQ(gallery->GetSelectedItem(), 13);
    // The selection is an index into the set, while the last click is remembered by the item's id.
    EXPECT_EQ(gallery->GetLastClicked(), gallery->GetItems()->GetItem(13)->id);
    EXPECT_EQ(PopupBar::GetOpen(), nullptr);
    // The command carries the gallery's own id; the chosen cell has to be read from the gallery.
    EXPECT_EQ(site.commands, std::vector<UINT>{34900});
}

// A gallery's text margins move an item's caption in and its text format replaces the item's
// own; the three values go through the property exchange and come back.
TEST_F(PopupBarTest, GalleryTextMarginsFormatAndExchange) {
    GalleryItems items(4000);
    const GalleryItem& item = items.AddItem(1, -1, "Wide caption");
    Gallery g(nullptr, 4000);
    g.SetItems(&items);
    // The first and last columns with ink in a 200 x 24 cell.
    auto inkSpan = [&](const Gallery* with) {
        gfx::Image image(200, 24);
        {
            // The inner scope ends the canvas before the pixels are read.
            gfx::Canvas dc(image);
            dc.FillSolidRect(RECT{0, 0, 200, 24}, RGB(255, 255, 255));
            DrawGalleryItem(dc, items, item, RECT{0, 0, 200, 24}, false, false, false, with);
        }
        int first = -1, last = -1;
        // Going column by column makes first the leftmost dark column and last the rightmost. Both
        // stay -1 when nothing dark was drawn.
        for (int x = 0; x < 200; ++x)
            for (int y = 0; y < 24; ++y)
                if ((image.GetPixel(x, y) & 0xFFu) < 128) {
                    first = first < 0 ? x : first;
                    last = x;
                }
        return std::pair{first, last};
    };
    const auto plain = inkSpan(nullptr);
    // Without this check a blank cell would pass the next line, since -1 is less than 12.
    ASSERT_GE(plain.first, 0);
    EXPECT_LT(plain.first, 12);
    g.SetTextMargins(RECT{60, 0, 0, 0});
    EXPECT_GE(inkSpan(&g).first, 60);
    // Clears the margins so that the next measurement shows the effect of the text format alone.
    g.SetTextMargins(RECT{});
    g.SetDefaultTextFormat(gfx::DT_RIGHT | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
    EXPECT_GT(inkSpan(&g).second, 190);

    // Four different values, so that mixed-up sides would show after the round trip.
    g.SetTextMargins(RECT{1, 2, 3, 4});
    g.SetLastClicked(22203);
    PropExchange out;
    g.DoPropExchange(&out);
    std::string error;
    auto in = PropExchange::Parse(out.GetBytes(), &error);
    ASSERT_NE(in, nullptr) << error;
    Gallery back(nullptr, 4000);
    back.DoPropExchange(in.get());
    EXPECT_EQ(back.GetLastClicked(), 22203);
    EXPECT_EQ(back.GetDefaultTextFormat(), g.GetDefaultTextFormat());
    EXPECT_EQ(back.GetTextMargins().left, 1);
    EXPECT_EQ(back.GetTextMargins().bottom, 4);
    // An empty bag gives the defaults.
    PropExchange none;
    auto empty = PropExchange::Parse(none.GetBytes(), &error);
    ASSERT_NE(empty, nullptr);
    Gallery fresh(nullptr, 4000);
    // A value other than the default, so that the -1 below proves that loading overwrote it.
    fresh.SetLastClicked(5);
    fresh.DoPropExchange(empty.get());
    EXPECT_EQ(fresh.GetLastClicked(), -1);
}

TEST_F(PopupBarTest, TheSliderFollowsThePointerAndKeepsTheDropDownOpen) {
    PopupBar* p = Open();
    const RECT r = p->GetRows()[size_t(RowOf(*p, slider))].rect;
    const int mid = (r.top + r.bottom) / 2;
    // Pressing is enough to set the position: 2 pixels from the right end already counts as the
    // maximum.
    h.Press(p->m_hWnd, POINT{r.right - 2, mid});
    EXPECT_EQ(slider->GetPos(), 255);
    h.Move(p->m_hWnd, POINT{r.left - 40, mid}); // past the end: the lowest value
    EXPECT_EQ(slider->GetPos(), 0);
    h.Move(p->m_hWnd, POINT{(r.left + r.right) / 2, mid});
    // Half of 0 to 255 is 127.5; the tolerance allows for rounding and for the ends of the track.
    EXPECT_NEAR(slider->GetPos(), 128, 2);
    h.Release(p->m_hWnd, POINT{(r.left + r.right) / 2, mid});
    h.Pump();
    EXPECT_EQ(PopupBar::GetOpen(), p);
    // One command for the press and one for each of the two moves; the release at the same point
    // adds none.
    ASSERT_EQ(site.commands.size(), 3u);
    EXPECT_EQ(site.commands.back(), 34961u);
    // A label does nothing when clicked.
    site.commands.clear();
    // The label has the slider's id, so the list had to be emptied first to tell a command of its
    // own from the earlier ones.
    h.Click(p->m_hWnd, Centre(p->GetRows()[size_t(RowOf(*p, label))].rect));
    h.Pump();
    EXPECT_TRUE(site.commands.empty());
    EXPECT_EQ(PopupBar::GetOpen(), p);
}

TEST_F(PopupBarTest, SubMenusOpenBesideTheirRowAndTheirCommandsCloseEverything) {
    PopupBar* p = Open();
    const int row = RowOf(*p, picker->GetCommandBar()->GetControl(4));
    ASSERT_GE(row, 0);
    // Hovering is enough; the child is expected as soon as the move returns, with no pump between.
    h.Move(p->m_hWnd, Centre(p->GetRows()[size_t(row)].rect));
    PopupBar* child = p->GetChild();
    ASSERT_NE(child, nullptr);
    RECT parentRect{}, childRect{};
    p->GetWindowRect(&parentRect);
    child->GetWindowRect(&childRect);
    // Allows the child to overlap its parent's edge by up to 2 pixels.
    EXPECT_GE(childRect.left, parentRect.right - 2);
    // Clicking its item (through the parent's hold on the mouse) runs it and closes both.
    POINT at = Centre(child->GetRows()[0].rect);
    // The click goes to the parent's window, so the point is taken from the child's client area to
    // the screen and then into the parent's client area, where it lies outside the parent's own
    // rows.
    child->ClientToScreen(&at);
    p->ScreenToClient(&at);
    h.Click(p->m_hWnd, at);
    h.Pump();
    EXPECT_EQ(site.commands, std::vector<UINT>{34930});
    EXPECT_EQ(PopupBar::GetOpen(), nullptr);
}

TEST_F(PopupBarTest, ClickOutsideOrEscapeClosesWithoutACommand) {
    PopupBar* p = Open();
    // Negative client coordinates lie above and to the left of the popup.
    h.Click(p->m_hWnd, POINT{-30, -30});
    h.Pump();
    EXPECT_EQ(PopupBar::GetOpen(), nullptr);
    p = Open();
    p->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    h.Pump();
    EXPECT_EQ(PopupBar::GetOpen(), nullptr);
    EXPECT_TRUE(site.commands.empty());
    // A disabled item does not run.
    picker->GetCommandBar()->GetControl(0)->SetEnabled(false);
    // Opened again after the item was disabled; row 0 is that item. Only the absence of a command
    // is checked, and TearDown closes what is left.
    p = Open();
    h.Click(p->m_hWnd, Centre(p->GetRows()[0].rect));
    h.Pump();
    EXPECT_TRUE(site.commands.empty());
}

TEST_F(PopupBarTest, DropDownsStayOnTheWorkArea) {
    const RECT area = GetPrimaryWorkArea();
    // Leaves 10 pixels of room each way, too little for the popup, so it has to move left and up.
    PopupBar* p = Open(POINT{area.right - 10, area.bottom - 10});
    RECT r{};
    p->GetWindowRect(&r);
    EXPECT_EQ(r.right, area.right);
    EXPECT_EQ(r.bottom, area.bottom);
    // The popup is shifted and not cut: its width is still the one it asked for.
    EXPECT_EQ(r.right - r.left, p->GetSize().cx);
}

TEST_F(PopupBarTest, ColourCellsDrawTheirGridAndSelectionFrames) {
    // Index 12 is the second cell of the second row: the caption is 0, the first row 1 to 10, and
    // the second row starts at 11.
    gallery->SetSelectedItem(12);
    PopupBar* p = Open();
    h.Pump();
    const gfx::Image shot = h.Render(p->m_hWnd);
    const RECT g = p->GetRows()[size_t(RowOf(*p, gallery))].rect;
    // The image stores four bytes per pixel in the order blue, green, red, so they are swapped
    // into a COLORREF for comparing.
    auto pixel = [&](int x, int y) {
        const std::uint8_t* px = shot.Row(y) + 4 * x;
        return RGB(px[2], px[1], px[0]);
    };
    // First cell of the first row: 2 pixels in, a grey grid line, the colour inside.
    const int top = g.top + 20;
    EXPECT_EQ(pixel(g.left + 2, top + 8), RGB(0xC5, 0xC5, 0xC5));
    EXPECT_EQ(pixel(g.left + 8, top + 8), RGB(0xC0, 0x00, 0x00));
    EXPECT_EQ(pixel(g.left + 8, top + 2), RGB(0xC5, 0xC5, 0xC5)); // the top gap's edge
    EXPECT_NE(pixel(g.left + 8, top + 1), RGB(0xC0, 0x00, 0x00)); // the gap itself
    // The selected cell (second of the second row): orange, then a light frame inside.
    const int x = g.left + 17 + 2, y = top + 17 + 2;
    // The cell starts at column 17 and its frame 2 pixels further in. The orange is 1 pixel wide
    // here, the light frame follows at x + 1, and at x + 6 the cell's own colour shows.
    EXPECT_EQ(pixel(x, y + 4), RGB(0xF2, 0x94, 0x36));
    EXPECT_EQ(pixel(x + 1, y + 4), RGB(0xFF, 0xE2, 0x94));
    EXPECT_EQ(pixel(x + 6, y + 6), RGB(0x00, 0x70, 0xC0));
}

TEST_F(PopupBarTest, AComboBoxsGalleryChoosesTheComboText) {
    GalleryItems* styles = bars.GetGalleryItems().Create(23117);
    // With a width of 0 each style takes a line of its own, 17 pixels high.
    styles->SetItemSize({0, 17});
    styles->AddLabel("Styles");
    for (const char* name : {"Solid", "Dash", "Dot"}) {
        // The styles share id 0, so the id cannot tell which of them was chosen.
        styles->AddItem(0, -1, name);
    }
    BarControl* combo = bars.GetAt(0)->Add(ControlComboBox, 28051);
    for (const char* name : {"Solid", "Dash", "Dot"})
        combo->AddString(name);
    // The fixture's gallery has already been made, so a hook that knows just 23117 does not affect
    // it.
    bars.SetCreateControlHook([styles](CreateControlRequest& r) {
        if (r.id != 23117)
            return;
        auto g = std::make_unique<Gallery>(r.bar, 23117);
        g->SetItems(styles);
        g->SetControlSize({120, 17 * 6});
        r.control = std::move(g);
    });
    ASSERT_NE(combo->CreatePopupBar()->Add(ControlGallery, 23117), nullptr);
    PopupBar* p = PopupBar::Open(*combo, POINT{50, 50}, site.m_hWnd);
    ASSERT_NE(p, nullptr);
    // The third line is the second style (under the caption row): the combo's choice.
    const RECT g = p->GetRows()[0].rect;
    // 45 pixels down is past the caption (0 to 20) and the first style (20 to 37), 8 pixels into
    // the second.
    h.Click(p->m_hWnd, POINT{g.left + 30, g.top + 20 + 17 + 8});
    h.Pump();
    EXPECT_EQ(combo->GetEditText(), "Dash");
    EXPECT_EQ(combo->GetCurSel(), 1);
    // The combo's id arrives, not the gallery's 23117, unlike a gallery in a plain popup, which
    // reports its own.
    EXPECT_EQ(site.commands, std::vector<UINT>{28051});
}

TEST_F(PopupBarTest, ItemRowsShowTheirPictures) {
    gfx::Image red(16, 16);
    red.Fill(0xFFFF0000u);
    const UINT ids[] = {34883};
    // Registered before the popup opens, under the id of the last button.
    ASSERT_TRUE(ImageManager::Global().SetIcons(red, ids, 1));
    PopupBar* p = Open();
    h.Pump();
    const gfx::Image shot = h.Render(p->m_hWnd);
    auto pixel = [&](const RECT& r) {
        // 13 pixels from the row's left edge and halfway down falls inside the 16 pixel picture.
        const std::uint8_t* px = shot.Row((r.top + r.bottom) / 2) + 4 * (r.left + 13);
        return RGB(px[2], px[1], px[0]);
    };
    const auto& rows = p->GetRows();
    EXPECT_EQ(pixel(rows.back().rect), RGB(255, 0, 0));  // "More Colors..." has one
    EXPECT_NE(pixel(rows.front().rect), RGB(255, 0, 0)); // "Automatic Color" has none
    // A disabled row greys its picture.
    rows.back().control->SetEnabled(false);
    // Requests a repaint so that the second image shows the disabled state.
    p->Invalidate();
    h.Pump();
    const gfx::Image greyed = h.Render(p->m_hWnd);
    const RECT last = rows.back().rect;
    const std::uint8_t* px = greyed.Row((last.top + last.bottom) / 2) + 4 * (last.left + 13);
    // Equal red, green and blue mean a grey; the untouched picture would give 255, 0, 0.
    EXPECT_EQ(px[2], px[1]);
    EXPECT_EQ(px[1], px[0]);
    // The manager is shared by the whole process, so the picture is taken out again for the tests
    // that follow.
    ImageManager::Global().RemoveIcon(34883, 16);
}

// A picture made from pixels for an item (a template's preview) is drawn at its own size,
// centred in the item's room (a tall item shows its picture alone), in place of the picture
// source's; taken out again, the item shows
// the source's picture.
TEST(GalleryPixels, AnItemShowsThePictureMadeForIt) {
    GalleryItems items(4100);
    // Ties picture number 1 to a name; the item added next refers to that number, and the pixels
    // are stored under the name.
    items.Images()[1] = "template:4100:1";
    const GalleryItem& item = items.AddItem(7, 1, "Warm");
    gfx::Image blue;
    ASSERT_TRUE(blue.Create(51, 36));
    blue.Fill(0xFF0000FFu);
    SetGalleryPixels("template:4100:1", blue);
    // Answers any request in green at the size asked for, so green in the result means that the
    // source was used and blue that the stored pixels were.
    SetGalleryPictureSource([](const std::string&, SIZE size) {
        gfx::Image green(size.cx, size.cy);
        green.Fill(0xFF00FF00u);
        return green;
    });
    auto draw = [&] {
        gfx::Image image(72, 68);
        gfx::Canvas dc(image);
        dc.FillSolidRect(RECT{0, 0, 72, 68}, RGB(255, 255, 255));
        DrawGalleryItem(dc, items, item, RECT{0, 0, 72, 68}, false, false, false);
        return image;
    };
    const gfx::Image drawn = draw();
    // The room is 66 x 62 from (3, 3): the 51 x 36 picture from x 10, y 16.
    EXPECT_EQ(drawn.GetPixel(10, 16), 0xFF0000FFu);
    EXPECT_EQ(drawn.GetPixel(60, 51), 0xFF0000FFu);
    EXPECT_EQ(drawn.GetPixel(30, 15) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(drawn.GetPixel(9, 20) & 0xFFFFFFu, 0xFFFFFFu);
    EXPECT_EQ(drawn.GetPixel(61, 20) & 0xFFFFFFu, 0xFFFFFFu);
    // An empty image removes the entry instead of storing a blank picture.
    SetGalleryPixels("template:4100:1", {});
    EXPECT_EQ(FindGalleryPixels("template:4100:1"), nullptr);
    EXPECT_EQ(draw().GetPixel(36, 20), 0xFF00FF00u);
    // The source is process-wide too, so it is cleared for later tests.
    SetGalleryPictureSource({});
}

} // namespace
} // namespace wk

namespace wk {
namespace {

// A control that lays out its own caption: 200 by 40, a red box.
class OwnCaption : public BarControl {
public:
    using BarControl::BarControl;
    std::optional<SIZE> MeasureCaption(const gfx::Font&) override { return SIZE{200, 40}; }
    // Returning true reports the caption as drawn. The box is 20 by 10 pixels of pure red, a
    // colour the test can search for.
    bool DrawCaption(gfx::Canvas& dc, const RECT& r, const gfx::Font&, COLORREF) override {
        ++draws;
        dc.FillSolidRect(RECT{r.left, r.top + 2, r.left + 20, r.top + 12}, RGB(255, 0, 0));
        return true;
    }
    int draws = 0;
};

TEST(PopupBarOwnCaption, AControlSizesAndDrawsItsOwnCaption) {
    test::Harness h;
    Site site;
    ASSERT_TRUE(
        site.CreateEx(0, "Site", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 600}, nullptr, 0));
    CommandBars bars{&site};
    // Registration is process-wide; the static makes it happen once even when the test is repeated
    // in one run.
    static bool registered = [] {
        // The control is an ordinary button by type, so it is its own caption, not its type, that
        // calls for a drawn popup.
        RegisterBarControlClass("TestOwnCaption", [](CommandBar* p, UINT id, std::string c) {
            return std::make_unique<OwnCaption>(p, ControlButton, id, std::move(c));
        });
        return true;
    }();
    (void)registered;
    CommandBar* bar = bars.Add(1, "Bar");
    BarControl* menu = bar->Add(ControlPopup, 180, "Menu");
    CommandBar* popup = menu->CreatePopupBar();
    popup->Add(ControlButton, 10, "Plain");
    EXPECT_FALSE(PopupBar::NeedsDrawnPopup(*popup));
    // A successful cast proves that the registered factory made the control.
    auto* own = dynamic_cast<OwnCaption*>(popup->AddByClass("TestOwnCaption", 11, "<b>x</b>"));
    ASSERT_NE(own, nullptr);
    EXPECT_TRUE(PopupBar::NeedsDrawnPopup(*popup)); // a plain menu could not show it
    PopupBar* p = PopupBar::Open(*menu, POINT{100, 100}, site.m_hWnd);
    ASSERT_NE(p, nullptr);
    h.Pump();
    const auto& rows = p->GetRows();
    ASSERT_EQ(rows.size(), 2u);
    // The 40 pixels of the caption plus at least 4 of padding.
    EXPECT_GE(rows[1].rect.bottom - rows[1].rect.top, 44); // as high as the caption wants
    EXPECT_GE(rows[1].rect.right - rows[1].rect.left, 200);
    const gfx::Image shot = h.Render(p->m_hWnd);
    EXPECT_GT(own->draws, 0);
    bool red = false;
    // Looks for the box anywhere in the row, since its exact place depends on the row's padding,
    // and stops at the first hit.
    for (int y = rows[1].rect.top; y < rows[1].rect.bottom && !red; ++y)
        for (int x = rows[1].rect.left; x < rows[1].rect.right && !red; ++x) {
            const std::uint8_t* px = shot.Row(y) + 4 * x;
            red = px[2] == 255 && px[1] == 0 && px[0] == 0;
        }
    EXPECT_TRUE(red);
    // There is no fixture to do this here; the popup has to go while the site and the bars still
    // exist.
    PopupBar::CloseAll();
    h.Pump();
}

} // namespace
} // namespace wk
