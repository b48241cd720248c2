/*
 * Drives the toolkit's controls through simulated input and checks what they hold, what they draw
 * and which messages their parent window hears. A parent window is created first and records or
 * answers notifications; a control is then created under it, acted on by the program or by a
 * simulated user, and compared with the recorded messages. Much of the checking rests on that
 * split: some changes made by the program are silent while the same change by the user is told.
 * Recorded entries pile up in the parent, so counts are cumulative unless a test clears them
 * first. The harness has to exist before the windows do, and update-UI results appear after an
 * explicit idle call.
 */
#include "platform/window/core/Controls.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/gfx/Canvas.h"
#include "platform/window/core/ListHitTest.h"
#include "platform/window/core/ModalAnswers.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;
using test::Recorder;

// Members are built in declaration order and destroyed in reverse, so the harness is there before
// the parent window and outlives it. Keep `h` first. Controls are locals of the test bodies and
// are therefore gone before either member.
class ControlsTest : public ::testing::Test {
protected:
    // A failed ASSERT here keeps the test body from running, so tests can take the parent's window
    // for granted. Its 400 by 300 client area at the origin is what the coordinates given to Click
    // are measured in.
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300},
                                    nullptr, 0));
    }
    Harness h;
    Recorder parent;
};

// The two changes counted are the program's SetWindowText ("" to "1.000") and the first TypeText
// ("1.000" to "2"). TypeText replaces the whole text, so typing "2" again leaves it equal and
// sends no EN_CHANGE.
TEST_F(ControlsTest, EditNotifiesEveryTextChangeButNotAnUnchangedOne) {
    Edit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 30}, &parent, 5));
    edit.SetWindowText("1.000");
    user::TypeText(edit, "2");
    user::TypeText(edit, "2"); // the same text: nothing changes
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_CHANGE), 2);
    EXPECT_EQ(edit.GetWindowText(), "2");
    EXPECT_TRUE(edit.GetModify());

    // The limit cuts typed text to what fits: "12345" becomes "123". ReplaceSel then swaps the
    // half-open range 1 to 2, the character '2', for "x".
    edit.SetLimitText(3);
    user::TypeText(edit, "12345");
    EXPECT_EQ(edit.GetWindowText(), "123");
    edit.SetSel(1, 2);
    edit.ReplaceSel("x");
    EXPECT_EQ(edit.GetWindowText(), "1x3");

    // A press on an unfocused edit focuses it and puts the caret at the pressed character.
    Edit other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, RECT{10, 40, 200, 60}, &parent, 6));
    other.SetFont(gfx::Font{"DejaVu Sans", -12});
    other.SetWindowText("abcdef");
    // The text begins 2 pixels inside the edit, so 2 plus the width of "abc" is the boundary
    // between 'c' and 'd', caret position 3. The measuring font must equal the one set on the
    // edit, or the click lands on another character. The edit's own left edge, 10, is added for
    // the click.
    const int x = 2 + gfx::MeasureText(gfx::Font{"DejaVu Sans", -12}, "abc").cx;
    h.Click(parent, POINT{10 + x, 50});
    // Starting from -1 shows up a GetSel that writes nothing, since 0 would look like a valid
    // caret. Equal ends mean a caret without a selection.
    int a = -1, b = -1;
    other.GetSel(a, b);
    EXPECT_EQ(GetFocus(), other.m_hWnd);
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 3);
    // Losing the focus tells the parent.
    edit.SetFocus();
    // The press gave `other` the focus, so moving it to `edit` takes it away once.
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_KILLFOCUS), 1);
}

TEST_F(ControlsTest, TypingEditsTheTextAtTheCaret) {
    Edit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 30}, &parent, 5));
    edit.SetWindowText("ac");
    edit.SetFocus();
    edit.SetSel(1, 1);
    // SetWindowText has already sent an EN_CHANGE, so the record is emptied to count the typed
    // characters alone.
    parent.entries.clear();
    // Two characters but three UTF-8 bytes: the é takes two. The expected count of 2 shows that a
    // change is told per character, not per byte, and that the caret moves past each one, giving
    // "ab", then "abé", before the 'c'.
    h.Type("b\u00e9");
    EXPECT_EQ(edit.GetWindowText(), "ab\u00e9c");
    EXPECT_EQ(parent.Count(WM_COMMAND, EN_CHANGE), 2);
    h.Type("\b"); // the two-byte character goes as one
    EXPECT_EQ(edit.GetWindowText(), "abc");
    edit.SetSel(0, 2);
    h.Key(VK_DELETE);
    EXPECT_EQ(edit.GetWindowText(), "c");
    // With "c" in place and a limit of 2 there is room for one more character: 'x' goes in at the
    // caret and 'y' is dropped without disturbing the text.
    edit.SetLimitText(2);
    edit.SetSel(1, 1);
    h.Type("xy"); // the second does not fit
    EXPECT_EQ(edit.GetWindowText(), "cx");
}

// One edit is carried through the whole test, so every expected text depends on the steps before
// it. Positions count the literals too: in "+00:00.00" the sign is 0, ':' is 3 and '.' is 6.
TEST_F(ControlsTest, MaskedEditTypesOverItsPlacesAndSkipsLiterals) {
    MaskEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 30}, &parent, 5));
    // The arguments are the mask, the text shown for empty places, and the default text. The two
    // texts matter separately below: Backspace in overwrite mode brings back a default '0', while
    // places emptied by a deletion show '_'.
    edit.SetEditMask("s00:00.00", "___:__.__", "+00:00.00");
    EXPECT_EQ(edit.GetWindowText(), "+00:00.00");
    edit.SetOverwriteMode(true);
    edit.SetFocus();
    edit.SetSel(0, 0);
    // The sign goes to 0, '1' and '2' to 1 and 2, '3' and '4' to 4 and 5, and '5' to 7. Place 8
    // keeps its default '0', and the caret stops in front of it at 8.
    h.Type("-12345");
    EXPECT_EQ(edit.GetWindowText(), "-12:34.50"); // the caret jumped over ':' and '.'
    int a = 0, b = 0;
    edit.GetSel(a, b);
    EXPECT_EQ(a, 8);
    h.Type("x"); // refused: nothing changes
    EXPECT_EQ(edit.GetWindowText(), "-12:34.50");
    EXPECT_EQ(h.BeepCount(), 1);
    h.Key(VK_BACK);
    EXPECT_EQ(edit.GetWindowText(), "-12:34.00"); // the default text's character comes back
    h.Key(VK_BACK);
    EXPECT_EQ(edit.GetWindowText(), "-12:30.00"); // back over the '.'
    edit.GetSel(a, b);
    EXPECT_EQ(a, 5);
    // The places after the ':' hold 3, 0, 0, 0. Removing the 3 moves the rest back one place
    // across the '.', giving 0, 0, 0 and an empty last place, while the literals stay where they
    // are.
    edit.SetSel(3, 3);
    h.Key(VK_DELETE); // at the literal ':': the next place goes, later ones move back
    EXPECT_EQ(edit.GetWindowText(), "-12:00.0_");
    // The range covers places 1, 2, 4 and 5. Deleting them moves the remaining "0_" up to places 1
    // and 2, and since overwrite mode is still on, the 9 replaces that 0 instead of pushing it
    // along.
    edit.SetSel(1, 6);
    h.Type("9");
    EXPECT_EQ(edit.GetWindowText(), "-9_:__.__"); // the selection deleted, the digit typed over
    // Insert mode moves later entries on; Ctrl+Z undoes the typed run (9, then 8) as one step.
    h.Key(VK_INSERT);
    edit.SetSel(2, 2);
    h.Type("8");
    EXPECT_EQ(edit.GetWindowText(), "-98:__.__");
    // The undo goes back past the deletion of the selection as well, to the text before the 9 was
    // typed. Switching the mode and setting the caret between the two digits did not split the
    // run.
    h.Key('Z', {VK_CONTROL});
    EXPECT_EQ(edit.GetWindowText(), "-12:00.0_");
    // An empty place fits the mask, so a partly filled text is accepted. A different character
    // where the mask has a literal, here '-' for ':', is not.
    EXPECT_TRUE(MaskEdit::Fits("s00:00.00", "+99:__.__"));
    EXPECT_FALSE(MaskEdit::Fits("s00:00.00", "+99-00.00"));
    EXPECT_FALSE(edit.SetMaskedText("a0:00.00"));
}

TEST_F(ControlsTest, UpDownAsksTheParentAndWrapsOrStops) {
    // Each row is one step on a range of 0 to 10. At an end the position stays without UDS_WRAP
    // and jumps to the other end with it: 10 + 1 gives 0, and 0 - 1 gives 10. The last row is a
    // plain step inside the range.
    struct Case {
        DWORD style;
        int pos, delta, expected;
    } cases[] = {
        {0, 10, +1, 10}, {UDS_WRAP, 10, +1, 0}, {0, 0, -1, 0}, {UDS_WRAP, 0, -1, 10}, {0, 4, +1, 5},
    };
    for (const Case& c : cases) {
        SpinButton spin;
        ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | c.style, RECT{0, 0, 16, 20}, &parent, 9));
        spin.SetRange32(0, 10);
        spin.SetPos32(c.pos);
        // Cleared after the setup calls, so that what is counted below comes from this one step.
        parent.entries.clear();
        user::Spin(spin, c.delta);
        EXPECT_EQ(spin.GetPos32(), c.expected) << c.style << " " << c.pos << " " << c.delta;
        // The parent is asked once even when the step cannot move the position, as in the rows
        // that stop at 10 and at 0.
        ASSERT_EQ(parent.Count(WM_NOTIFY, UDN_DELTAPOS), 1);
        const auto scroll = parent.Of(WM_VSCROLL);
        ASSERT_FALSE(scroll.empty());
        // The high word of the scroll message carries the position after the step, so the parent
        // need not query the control.
        EXPECT_EQ(HIWORD(scroll[0].wParam), c.expected);
        spin.DestroyWindow();
    }
    // A non-zero answer to the notification keeps the position.
    SpinButton spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 16, 20}, &parent, 9));
    spin.SetRange32(0, 10);
    // The recorder returns this value for WM_NOTIFY, which covers UDN_DELTAPOS. The position stays
    // at 0 although 1 is within the range.
    parent.answers[WM_NOTIFY] = 1;
    user::Spin(spin, +1);
    EXPECT_EQ(spin.GetPos32(), 0);
}

TEST_F(ControlsTest, UpDownAlignsBesideItsBuddyAndWritesIt) {
    Edit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 30}, &parent, 5));
    SpinButton spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_SETBUDDYINT,
                            RECT{0, 0, 10, 10}, &parent, 6));
    // Attaching the buddy is what lays out both windows: the spin takes 16 pixels from the buddy's
    // right side, so 10..110 becomes 10..94 for the edit and 94..110 for the spin. The rectangle
    // given at creation is replaced, and the height comes from the buddy.
    spin.SetBuddy(buddy);
    EXPECT_EQ(buddy.GetRectInParent(), (RECT{10, 10, 94, 30}));
    EXPECT_EQ(spin.GetRectInParent(), (RECT{94, 10, 110, 30}));
    spin.SetRange32(0, 100);
    // UDS_SETBUDDYINT makes the step from 0 to 1 appear as text in the buddy.
    user::Spin(spin, 1);
    EXPECT_EQ(buddy.GetWindowText(), "1");
}

TEST_F(ControlsTest, ListsSelectAndNotify) {
    ComboBox combo;
    ASSERT_TRUE(
        combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, RECT{0, 0, 100, 20}, &parent, 3));
    combo.AddString("Low");
    combo.AddString("High");
    // Inserting at 0 moves the others down: Off 0, Low 1, High 2. The indexes below refer to this
    // order.
    combo.InsertString(0, "Off");
    EXPECT_EQ(combo.GetCount(), 3);
    // An index past the end is an error and leaves nothing selected, rather than being brought
    // into range.
    EXPECT_EQ(combo.SetCurSel(5), CB_ERR);
    EXPECT_EQ(combo.GetCurSel(), -1);
    combo.SetCurSel(2);
    EXPECT_EQ(combo.GetWindowText(), "High");
    EXPECT_EQ(parent.Count(WM_COMMAND, CBN_SELCHANGE), 0); // the program's own choice is silent
    user::Select(combo, 1);
    EXPECT_EQ(parent.Count(WM_COMMAND, CBN_SELCHANGE), 1);
    // Starting from -1 searches from the first entry. "Exact" means the whole text, while case is
    // ignored, so "high" finds "High".
    EXPECT_EQ(combo.FindStringExact(-1, "high"), 2);
    // "Low" was selected at 1. Removing the entry before it moves the selection index to 0, so the
    // same entry stays chosen.
    combo.DeleteString(0);
    EXPECT_EQ(combo.GetCurSel(), 0);

    ListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 30, 200, 150}, &parent, 4));
    list.InsertColumn(0, "Name");
    list.InsertColumn(1, "Size");
    list.InsertItem(0, "a.mp4");
    list.InsertItem(1, "b.mp4");
    list.SetItemText(1, 1, "12 MB");
    EXPECT_EQ(list.GetItemText(1, 1), "12 MB");
    user::Select(list, 1);
    EXPECT_EQ(list.GetNextSelected(), 1);
    // Inserting rows and setting their text sent no LVN_ITEMCHANGED; the one heard is the row
    // gaining the selection.
    EXPECT_EQ(parent.Count(WM_NOTIFY, LVN_ITEMCHANGED), 1);
    user::Select(list, 0);
    EXPECT_EQ(parent.Count(WM_NOTIFY, LVN_ITEMCHANGED), 3); // one loses, one gains

    TreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 160, 200, 290}, &parent, 8));
    const HTREEITEM root = tree.InsertItem("Scenes");
    const HTREEITEM one = tree.InsertItem("One", root);
    const HTREEITEM two = tree.InsertItem("Two", root);
    EXPECT_EQ(tree.GetChildItem(root), one);
    EXPECT_EQ(tree.GetNextSiblingItem(one), two);
    // Unlike the combo box above, the tree tells its parent when the program selects an item.
    tree.SelectItem(two);
    EXPECT_EQ(parent.Count(WM_NOTIFY, TVN_SELCHANGED), 1);
    // Deleting an item takes its descendants with it. The selected item was one of them, so the
    // selection becomes 0, the value for no item.
    tree.DeleteItem(root);
    EXPECT_EQ(tree.GetCount(), 0);
    EXPECT_EQ(tree.GetSelectedItem(), 0u);
}

TEST_F(ControlsTest, CheckBoxesRadiosAndSliders) {
    // WS_GROUP on the first radio button starts a group which the second, created after it without
    // the style, joins. Clicking the second therefore clears the first without any code in the
    // parent.
    Button a, b, check;
    ASSERT_TRUE(a.Create("A", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | WS_GROUP,
                         RECT{0, 0, 50, 20}, &parent, 1));
    ASSERT_TRUE(
        b.Create("B", WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON, RECT{0, 20, 50, 40}, &parent, 2));
    ASSERT_TRUE(check.Create("C", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{0, 40, 50, 60},
                             &parent, 3));
    h.Click(parent, POINT{5, 5});
    h.Click(parent, POINT{5, 25});
    EXPECT_EQ(a.GetCheck(), 0);
    EXPECT_EQ(b.GetCheck(), 1);
    h.Click(parent, POINT{5, 45});
    EXPECT_EQ(check.GetCheck(), 1);
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 3);
    check.EnableWindow(FALSE);
    h.Click(parent, POINT{5, 45});
    EXPECT_EQ(check.GetCheck(), 1); // a disabled control takes no input

    SliderCtrl slider;
    ASSERT_TRUE(slider.Create(WS_CHILD | WS_VISIBLE, RECT{0, 70, 200, 90}, &parent, 4));
    slider.SetRange(0, 50);
    // Positions set by the program are brought into the range, 80 becoming 50, and send no scroll
    // message: the single WM_HSCROLL counted below comes from the user's drag.
    slider.SetPos(80);
    EXPECT_EQ(slider.GetPos(), 50);
    user::Scroll(slider, TB_THUMBTRACK, 20);
    EXPECT_EQ(slider.GetPos(), 20);
    ASSERT_EQ(parent.Count(WM_HSCROLL), 1);
    // A parent can hear scrolls from several sliders, and the window handle in lParam tells which
    // one moved.
    EXPECT_EQ(HWND(parent.Of(WM_HSCROLL)[0].lParam), slider.m_hWnd);
}

// An owner-drawn button painting its state: green up, blue pressed, grey disabled.
class StateButton : public Button {
public:
    // Grows by one entry per paint, so the last entry is the state of the latest rendering.
    std::vector<UINT> states;
    // The item state is a set of bits, and several may be on together. Disabled is tested before
    // pressed, so grey wins if both are set. The fill covers the item's whole rectangle, so any
    // pixel inside the button shows the state.
    void DrawItem(DRAWITEMSTRUCT* dis) override {
        states.push_back(dis->itemState);
        const COLORREF c = (dis->itemState & ODS_DISABLED)   ? RGB(128, 128, 128)
                           : (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 255)
                                                             : RGB(0, 255, 0);
        dis->pCanvas->FillSolidRect(dis->rcItem, c);
    }
};

TEST_F(ControlsTest, OwnerDrawnButtonsDrawTheirStateAndClickOnlyWhenReleasedInside) {
    StateButton button;
    ASSERT_TRUE(
        button.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 50, 40}, &parent, 14));
    // Each call renders the parent again, so the button's DrawItem runs and the pixel reflects the
    // current state. The point (20, 20) lies inside the button at 10..50 by 10..40. The mask drops
    // the top byte, and pixels read as 0xRRGGBB, so blue is 0x0000FF.
    auto colour = [&] { return h.Render(parent).GetPixel(20, 20) & 0xFFFFFFu; };
    EXPECT_EQ(colour(), 0x00FF00u);
    h.Press(parent, POINT{20, 20});
    EXPECT_EQ(colour(), 0x0000FFu);
    EXPECT_TRUE(button.states.back() & ODS_FOCUS);
    // Sent to the button itself, which holds the mouse capture after the press and so keeps
    // hearing moves outside its rectangle.
    h.Move(button, POINT{100, 100}); // dragged off: up again, and no click on release
    EXPECT_EQ(colour(), 0x00FF00u);
    h.Release(button, POINT{100, 100});
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 0);
    h.Click(parent, POINT{20, 20});
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
    // A capture left behind would keep sending the mouse to this button.
    EXPECT_EQ(GetCapture(), 0u);
    button.EnableWindow(FALSE);
    EXPECT_EQ(colour(), 0x808080u);
    h.Click(parent, POINT{20, 20});
    // Still the one click from before: the disabled button sent nothing.
    EXPECT_EQ(parent.Count(WM_COMMAND, BN_CLICKED), 1);
}

// A panel that gives its statics a dark background and light text.
class DarkPanel : public Recorder {
public:
    // The message carries a pointer to the colours in wParam, to be filled in place before
    // returning. Other messages go on to the recorder, which the click counts below rely on.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_CTLCOLORSTATIC) {
            auto* c = reinterpret_cast<CtlColor*>(w);
            c->text = RGB(250, 250, 250);
            c->background = c->brush = RGB(10, 20, 30);
            return 0;
        }
        return Recorder::WindowProc(msg, w, l);
    }
};

TEST(StaticTest, ClickableStaticsAreDrawnInTheParentsColoursAndHoldChildren) {
    Harness h;
    DarkPanel panel;
    ASSERT_TRUE(
        panel.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0));
    Static area;
    ASSERT_TRUE(area.Create("Drop files here", WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_CENTER,
                            RECT{20, 20, 220, 120}, &panel, 1015));
    const gfx::Image shot = h.Render(panel);
    // A point near the lower left corner, away from the centred text, so it shows background.
    // RGB(10, 20, 30) reads back as 0x0A141E with red in the high position.
    EXPECT_EQ(shot.GetPixel(22, 118) & 0xFFFFFFu, 0x0A141Eu); // the parent's background
    auto clicksOf = [&](UINT id) {
        int n = 0;
        for (const auto& e : panel.Of(WM_COMMAND, STN_CLICKED)) // BN_CLICKED has the same code
            n += e.id == id ? 1 : 0;
        return n;
    };
    h.Click(panel, POINT{25, 110});
    EXPECT_EQ(clicksOf(1015), 1);
    // A pane moved into it gets the clicks over it; its notifications still go to the panel.
    Button pane;
    ASSERT_TRUE(pane.Create("Go", WS_CHILD | WS_VISIBLE, RECT{150, 20, 200, 50}, &panel, 21));
    // From here the pane's position is measured from the area's corner. At (10, 10) with a size of
    // 50 by 30 inside an area starting at (20, 20), it covers 30..80 by 30..60 of the panel, so
    // the click at (35, 35) lands on it and the area's count stays at 1.
    pane.SetParent(&area);
    pane.MoveWindow(10, 10, 50, 30);
    h.Click(panel, POINT{35, 35});
    EXPECT_EQ(clicksOf(21), 1);
    EXPECT_EQ(clicksOf(1015), 1);
}

// A list whose rows carry their own colours, answering the reflected custom-draw notification.
struct RowLook {
    COLORREF text, selectedText;
    // When false, neither background colour is handed over and the row keeps the one the list had
    // put in.
    bool backSet;
    COLORREF back, selectedBack;
};

class ColourList : public ListCtrl {
protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnCustomDraw(NMHDR* hdr, LRESULT* result) {
        auto* cd = reinterpret_cast<NMLVCUSTOMDRAW*>(hdr);
        *result = CDRF_DODEFAULT;
        // Custom draw goes in stages. The answer to the first decides whether the list asks about
        // single rows at all; with the default answer the branch below would not be reached. Rows
        // whose item data is zero fall through and keep the list's colours.
        if (cd->nmcd.dwDrawStage == CDDS_PREPAINT) {
            *result = CDRF_NOTIFYITEMDRAW;
        } else if (cd->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && cd->nmcd.lItemlParam) {
            // The row's data is an address, not a copy, so the RowLook must stay alive for as long
            // as the list may ask for its colours.
            const auto* look = reinterpret_cast<const RowLook*>(cd->nmcd.lItemlParam);
            // Selection is read from the list's item state by row index, and it picks between the
            // two colour pairs.
            const bool selected = GetItemState(int(cd->nmcd.dwItemSpec), LVIS_SELECTED) != 0;
            cd->clrText = selected ? look->selectedText : look->text;
            if (look->backSet)
                cd->clrTextBk = selected ? look->selectedBack : look->back;
            *result = CDRF_NEWFONT;
        }
    }
};

WK_BEGIN_MESSAGE_MAP(ColourList, ListCtrl)
WK_ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, OnCustomDraw)
WK_END_MESSAGE_MAP()

TEST_F(ControlsTest, RowsTakeTheColoursTheCustomDrawAnswerGives) {
    ColourList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 200, 100}, &parent, 4));
    list.InsertColumn(0, "File");
    list.InsertItem(0, "plain");
    list.InsertItem(1, "red");
    const RowLook red{RGB(255, 0, 0), RGB(255, 255, 0), true, RGB(1, 1, 1), RGB(2, 2, 2)};
    list.SetItemData(1, reinterpret_cast<LPARAM>(&red));
    // Gets the colours by asking through the custom-draw handler, one result per row, so they can
    // be checked without reading pixels. It is called again after the selection changes because
    // the earlier results are a snapshot.
    auto looks = ListCtrl::QueryItemLooks(list);
    ASSERT_EQ(looks.size(), 2u);
    EXPECT_EQ(looks[0].text, CLR_DEFAULT); // no data: the list's defaults
    EXPECT_EQ(looks[1].text, RGB(255, 0, 0));
    EXPECT_EQ(looks[1].back, RGB(1, 1, 1));
    user::Select(list, 1);
    looks = ListCtrl::QueryItemLooks(list);
    EXPECT_EQ(looks[1].text, RGB(255, 255, 0));
    EXPECT_EQ(looks[1].back, RGB(2, 2, 2));
}

// Stands in for a main window that owns a status bar. Its fields are the program's state; the
// update handlers copy that state to the panes, and the command and slider handlers record what
// the panes send back.
class Frame : public Wnd {
public:
    std::string status = "Ready";
    bool fit = true;
    bool busy = false;
    int toggles = 0;
    std::vector<std::pair<int, int>> scrolls; // code, position

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnUpdateStatus(CmdUI* ui) { ui->SetText(status); }
    void OnFit() { ++toggles, fit = !fit; }
    // Called to refresh the pane, not when it is clicked. Enabling and the check mark are set
    // together from the current state, so a change to `busy` or `fit` shows after the next update.
    void OnUpdateFit(CmdUI* ui) {
        ui->Enable(!busy);
        ui->SetCheck(fit ? 1 : 0);
    }
    // Copies the values out of the notification and keeps them in order of arrival. The slider's
    // position is not changed here.
    void OnSlider(NMHDR* hdr, LRESULT*) {
        const auto* n = reinterpret_cast<const NMSLIDERSCROLL*>(hdr);
        scrolls.emplace_back(n->nSBCode, n->nPos);
    }
};

// The ids tie the panes to these handlers: a pane created with 22113 uses both its command and its
// update entry, while 22112 is matched by the slider's notification code together with its id.
WK_BEGIN_MESSAGE_MAP(Frame, Wnd)
WK_ON_UPDATE_COMMAND_UI(0xE700, OnUpdateStatus)
WK_ON_COMMAND(22113, OnFit)
WK_ON_UPDATE_COMMAND_UI(22113, OnUpdateFit)
WK_ON_NOTIFY(NM_SLIDERSCROLL, 22112, OnSlider)
WK_END_MESSAGE_MAP()

TEST(StatusBarTest, PanesStretchAndFollowUpdateUiOnIdle) {
    Harness h;
    Frame frame;
    ASSERT_TRUE(
        frame.CreateEx(0, "Frame", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 500, 300}, nullptr, 0));
    StatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    // The separator pane takes the width the others leave. They are 80 wide each, so in a 500 wide
    // frame it gets 340 and the third pane starts at 340 + 80 = 420.
    const UINT ids[] = {ID_SEPARATOR, 0xE700, 0xE701};
    ASSERT_TRUE(bar.SetIndicators(ids, 3));
    EXPECT_EQ(bar.CommandToIndex(0xE701), 2);
    EXPECT_EQ(bar.GetItemRect(0).Width(), 500 - 160);
    EXPECT_EQ(bar.GetItemRect(2).left, 420);
    // Pane text is pulled from the frame during idle. Changing `status` alone alters nothing on
    // the bar until this runs again.
    h.GetApp().OnIdle(0);
    EXPECT_EQ(bar.GetPaneText(1), "Ready");
    frame.status = "Rendering";
    h.GetApp().OnIdle(0);
    EXPECT_EQ(bar.GetPaneText(1), "Rendering");
}

TEST(StatusBarTest, ButtonPanesSendCommandsAndSliderPanesNotify) {
    Harness h;
    // Set before the windows are created. Twice the 96 DPI base doubles pane widths, so the slider
    // asked for at 130 comes out 260 wide.
    h.SetDpi(192);
    Frame frame;
    ASSERT_TRUE(
        frame.CreateEx(0, "Frame", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 800, 300}, nullptr, 0));
    StatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    const UINT ids[] = {ID_SEPARATOR};
    ASSERT_TRUE(bar.SetIndicators(ids, 1));
    const int fit = bar.AddButtonPane(22113, "", "Zoom to screen");
    const int slider = bar.AddSliderPane(22112, 0, 1000, 500, 130, "Zoom");
    EXPECT_EQ(bar.GetItemRect(slider).Width(), 260); // scaled from 96 DPI

    h.GetApp().OnIdle(0);
    EXPECT_EQ(bar.GetPaneCheck(fit), 1);
    // The click runs the command at once and flips `fit`, but the pane's check mark still shows
    // the old value until the next idle call, hence the call before each check.
    user::StatusPaneClick(bar, fit);
    EXPECT_EQ(frame.toggles, 1);
    h.GetApp().OnIdle(0);
    EXPECT_EQ(bar.GetPaneCheck(fit), 0);
    // The pane learns that it is disabled from the update handler, so the idle call has to come
    // between setting the flag and the click.
    frame.busy = true;
    h.GetApp().OnIdle(0);
    user::StatusPaneClick(bar, fit); // disabled by update-UI: no command
    EXPECT_EQ(frame.toggles, 1);

    // The slider runs from 0 to 1000, so a drag to 1200 is reported as 1000. The line step that
    // follows reports the position where the slider stands, still 1000: the bar passes on the
    // request and leaves the new position to the frame.
    user::StatusSliderScroll(bar, slider, SB_THUMBTRACK, 1200);
    user::StatusSliderScroll(bar, slider, SB_LINEDOWN, 0);
    ASSERT_EQ(frame.scrolls.size(), 2u);
    EXPECT_EQ(frame.scrolls[0], std::make_pair(int(SB_THUMBTRACK), 1000)); // clamped
    EXPECT_EQ(frame.scrolls[1], std::make_pair(int(SB_LINEDOWN), 1000));   // the owner moves it
    bar.SetSliderPos(slider, -5);
    EXPECT_EQ(bar.GetSliderPos(slider), 0);
    h.SetDpi(96);
}

} // namespace
} // namespace wk

namespace wk {
namespace {

TEST_F(ControlsTest, LinkClickReachesTheParentAndOpensOnlyWhenTold) {
    std::vector<std::string> opened;
    // Takes the place of launching a program and keeps the last argument, which is the URL. It
    // refers to the local `opened`, so it is removed again before that vector goes away.
    SetShellOpenRunner([&](const std::vector<std::string>& argv) {
        opened.push_back(argv.back());
        return true;
    });
    HyperLink mail, web;
    ASSERT_TRUE(mail.Create("support@x", WS_CHILD | WS_VISIBLE, RECT{0, 0, 80, 20}, &parent, 7));
    ASSERT_TRUE(web.Create("site", WS_CHILD | WS_VISIBLE, RECT{0, 30, 80, 50}, &parent, 8));
    mail.SetURL("mailto:support@x");
    web.SetURL("https://example.org/");
    web.EnableShellOpen(true);
    // Both links have a URL and both tell the parent; the one without EnableShellOpen stops there.
    user::ClickLink(mail);
    user::ClickLink(web);
    SetShellOpenRunner(nullptr);
    ASSERT_EQ(parent.Count(WM_COMMAND, STN_CLICKED), 2);
    EXPECT_EQ(parent.Of(WM_COMMAND, STN_CLICKED)[0].id, 7u);
    EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/"});
}

TEST_F(ControlsTest, TreeCheckBoxesTellTheParentOnlyWhenTheUserTogglesThem) {
    TreeCtrl tree;
    ASSERT_TRUE(
        tree.Create(WS_CHILD | WS_VISIBLE | TVS_CHECKBOXES, RECT{0, 0, 100, 100}, &parent, 9));
    const HTREEITEM a = tree.InsertItem("a");
    tree.SetCheck(a, TRUE);
    EXPECT_TRUE(tree.GetCheck(a));
    EXPECT_EQ(parent.Count(WM_NOTIFY, TVN_ITEMCHECKED), 0);
    user::CheckTreeItem(tree, a, false);
    EXPECT_FALSE(tree.GetCheck(a));
    EXPECT_EQ(parent.Count(WM_NOTIFY, TVN_ITEMCHECKED), 1);
    EXPECT_FALSE(tree.GetCheck(12345)); // unknown item
}

// A tree's parent that records label edits and drags and answers as told.
class TreeParent : public Wnd {
public:
    // One record serves all the notifications. `text` is empty when an edit was cancelled and for
    // codes that carry none. For TVN_KEYDOWN, `item` holds the virtual key code instead of an
    // item.
    struct Heard {
        UINT code;
        HTREEITEM item;
        std::optional<std::string> text;
    };
    std::vector<Heard> heard;
    // Sent back as the answers: non-zero in the first stops an edit from starting, and non-zero in
    // the second lets the typed text become the item's text.
    LRESULT refuseBegin = 0, acceptEnd = 0;
    // Runs inside the end notification, before the answer is returned, so a test can call back
    // into the tree at that moment.
    std::function<void(TreeCtrl&)> onEnd;
    // Must be set before clicks arrive or `onEnd` is used, because both go through it.
    TreeCtrl* tree = nullptr;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            if (hdr->code == TVN_BEGINLABELEDIT || hdr->code == TVN_ENDLABELEDIT) {
                auto* info = reinterpret_cast<NMTVDISPINFO*>(hdr);
                // The label is copied into a string, so the record does not depend on the buffer
                // the notification points to. A null pointer is how a cancel arrives, and it is
                // kept distinct from an empty text.
                heard.push_back({hdr->code, info->item.hItem,
                                 info->item.pszText ? std::optional<std::string>(info->item.pszText)
                                                    : std::nullopt});
                if (hdr->code == TVN_BEGINLABELEDIT)
                    return refuseBegin;
                if (onEnd)
                    onEnd(*tree);
                return acceptEnd;
            }
            if (hdr->code == TVN_BEGINDRAG || hdr->code == TVN_SELCHANGED) {
                heard.push_back({hdr->code, reinterpret_cast<NMTREEVIEW*>(hdr)->itemNew, {}});
                return 0;
            }
            if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == NM_RCLICK) {
                // A click notification carries a plain header without an item, so the tree is
                // asked which item was hit. 0 means the click was beside one.
                heard.push_back({hdr->code, tree->GetClickedItem(), {}});
                return 0;
            }
            if (hdr->code == TVN_KEYDOWN) {
                heard.push_back({hdr->code, reinterpret_cast<NMTVKEYDOWN*>(hdr)->wVKey, {}});
                return 0;
            }
        }
        return Wnd::WindowProc(msg, w, l);
    }
};

// Gives each test a small tree: Disc holding beta and Alpha, with inner under Alpha. The two
// children go in out of alphabetical order so that sorting has something to change. The tree is
// declared after its parent and is therefore destroyed before it.
class TreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300},
                                    nullptr, 0));
        ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 200}, &parent, 9));
        parent.tree = &tree;
        root = tree.InsertItem("Disc");
        b = tree.InsertItem("beta", root);
        a = tree.InsertItem("Alpha", root);
        inner = tree.InsertItem("inner", a);
    }
    Harness h;
    TreeParent parent;
    TreeCtrl tree;
    HTREEITEM root = 0, a = 0, b = 0, inner = 0;
};

TEST_F(TreeTest, LabelEditsTellTheParentTheTypedTextOrTheCancel) {
    // Begin, then the typed text; the item keeps its text unless the parent accepts it.
    ASSERT_TRUE(tree.EditLabel(a));
    EXPECT_EQ(tree.GetEditItem(), a);
    user::EndTreeLabelEdit(tree, "Renamed", false);
    EXPECT_EQ(tree.GetEditItem(), 0u);
    ASSERT_EQ(parent.heard.size(), 2u);
    EXPECT_EQ(parent.heard[0].code, TVN_BEGINLABELEDIT);
    // The begin notification carries the current label, the end one the typed text.
    EXPECT_EQ(parent.heard[0].text, "Alpha");
    EXPECT_EQ(parent.heard[1].code, TVN_ENDLABELEDIT);
    EXPECT_EQ(parent.heard[1].item, a);
    EXPECT_EQ(parent.heard[1].text, "Renamed");
    EXPECT_EQ(tree.GetItemText(a), "Alpha");
    parent.acceptEnd = 1;
    tree.EditLabel(a);
    user::EndTreeLabelEdit(tree, "Taken", false);
    EXPECT_EQ(tree.GetItemText(a), "Taken");
    // A cancel brings no text and changes nothing, even when accepted.
    tree.EditLabel(a);
    user::EndTreeLabelEdit(tree, "ignored", true);
    EXPECT_FALSE(parent.heard.back().text.has_value());
    EXPECT_EQ(tree.GetItemText(a), "Taken");
    // No edit in progress: an end is not heard.
    const std::size_t before = parent.heard.size();
    user::EndTreeLabelEdit(tree, "late", false);
    EXPECT_EQ(parent.heard.size(), before);
    // A refused begin starts nothing; an unknown item is refused before the parent hears.
    parent.refuseBegin = 1;
    EXPECT_FALSE(tree.EditLabel(b));
    EXPECT_EQ(tree.GetEditItem(), 0u);
    // One more entry, the begin that was refused. No end follows, since no edit was started.
    EXPECT_EQ(parent.heard.size(), before + 1);
    EXPECT_FALSE(tree.EditLabel(4242));
    EXPECT_EQ(parent.heard.size(), before + 1);
}

TEST_F(TreeTest, AnEditReopenedByTheParentOrDeletedWithItsItem) {
    // The parent may start the edit again while it hears of the end (a refused name).
    int ends = 0;
    // Reopens the edit on the first end only; otherwise the end of each later edit of another item
    // would open this one again.
    parent.onEnd = [&](TreeCtrl& t) {
        if (++ends == 1)
            t.EditLabel(a);
    };
    tree.EditLabel(a);
    user::EndTreeLabelEdit(tree, "dup", false);
    // The edit opened inside the notification survives the return from it. A tree that cleared its
    // edit state after the parent answered would lose it.
    EXPECT_EQ(tree.GetEditItem(), a);
    // A second edit ends the first as cancelled.
    parent.onEnd = nullptr;
    tree.EditLabel(b);
    EXPECT_EQ(tree.GetEditItem(), b);
    // Starting on b left two entries: the end of a's edit, second from last, and then the begin
    // for b.
    EXPECT_EQ(parent.heard[parent.heard.size() - 2].code, TVN_ENDLABELEDIT);
    EXPECT_FALSE(parent.heard[parent.heard.size() - 2].text.has_value());
    // EndEditLabelNow commits; deleting the edited item ends the edit without a word.
    EXPECT_TRUE(tree.EndEditLabelNow(FALSE));
    // FALSE means do not cancel. Nothing was typed, so the text committed is the label as it
    // stood. A second call finds no edit and returns false.
    EXPECT_EQ(parent.heard.back().text, "beta");
    EXPECT_FALSE(tree.EndEditLabelNow(FALSE));
    tree.EditLabel(inner);
    // Counted after the begin was heard, so an equal size later shows that neither the deletion
    // nor the late end reached the parent. Deleting Alpha takes inner, the item being edited, with
    // it.
    const std::size_t before = parent.heard.size();
    tree.DeleteItem(a);
    EXPECT_EQ(tree.GetEditItem(), 0u);
    user::EndTreeLabelEdit(tree, "gone", false);
    EXPECT_EQ(parent.heard.size(), before);
}

TEST_F(TreeTest, ChildrenSortByTextIgnoringCaseAndKeepTies) {
    // Differs from beta only in case, so the two tie and the earlier one must stay in front. The
    // "_x" item tells lower-case comparison from upper-case, where 'A' (0x41) would come before
    // the underscore.
    const HTREEITEM b2 = tree.InsertItem("BETA", root);
    const HTREEITEM c = tree.InsertItem("_x", root);
    ASSERT_TRUE(tree.SortChildren(root));
    std::vector<HTREEITEM> order;
    for (HTREEITEM i = tree.GetChildItem(root); i; i = tree.GetNextSiblingItem(i))
        order.push_back(i);
    // Compared in lower case: '_' (0x5F) comes before 'a'.
    EXPECT_EQ(order, (std::vector<HTREEITEM>{c, a, b, b2}));
    EXPECT_EQ(tree.GetParentItem(inner), a); // items keep their handles and children
    // An unknown handle is refused, while TVI_ROOT names the top level and sorts even with a
    // single item there.
    EXPECT_FALSE(tree.SortChildren(999));
    EXPECT_TRUE(tree.SortChildren(TVI_ROOT));
}

TEST_F(TreeTest, HitTestFindsTheShownRowUnderAPoint) {
    // Without this the root is the only row, since children of a collapsed item take up no space.
    tree.Expand(root, true);
    // Rows: Disc, beta, Alpha (its child hidden while Alpha is collapsed).
    UINT flags = 0;
    struct Case {
        POINT pt;
        HTREEITEM item;
        UINT flags;
    };
    const int row = kTreeRowHeight;
    // Points are built from the row height and indent constants, so they follow if the layout
    // changes. A top-level label begins after one indent and a child's after two. The point at x
    // 190 is still inside the 200 wide tree but past the end of the text.
    for (const Case& c : std::vector<Case>{
             {{kTreeIndent + 3, row / 2}, root, TVHT_ONITEMLABEL},
             {{2, row + 3}, b, TVHT_ONITEMINDENT},
             {{2 * kTreeIndent + 5, 2 * row + 3}, a, TVHT_ONITEMLABEL},
             {{190, 2 * row + 3}, a, TVHT_ONITEMRIGHT},
             {{20, 3 * row + 3}, 0, TVHT_NOWHERE}, // below the rows
             {{-1, 3}, 0, TVHT_NOWHERE},
             {{20, 250}, 0, TVHT_NOWHERE}, // outside the window
         }) {
        EXPECT_EQ(tree.HitTest(c.pt, &flags), c.item) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(flags, c.flags) << c.pt.x << "," << c.pt.y;
    }
    RECT r{};
    // A hidden item has no rectangle. Expanding Alpha turns inner into the fourth row, from 3 to 4
    // row heights, where the hit test found nothing before.
    EXPECT_FALSE(tree.GetItemRect(inner, &r));
    tree.Expand(a, true);
    EXPECT_EQ(tree.HitTest(POINT{60, 3 * row + 2}), inner);
    ASSERT_TRUE(tree.GetItemRect(inner, &r));
    EXPECT_EQ(r.top, 3 * row);
    EXPECT_EQ(r.bottom, 4 * row);
    // With TRUE the rectangle covers the label alone, so its centre must hit the text and not the
    // space beside it.
    ASSERT_TRUE(tree.GetItemRect(inner, &r, TRUE));
    EXPECT_EQ(tree.HitTest(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, &flags), inner);
    EXPECT_EQ(flags, TVHT_ONITEMLABEL);
}

// Presses, releases and keys that the toolkit does not act on (the automation's) do what a tree
// does: a press on an item's text or picture selects it, the release tells a click on the item
// (0 beside it), a right click leaves the selection, and the arrows move it after the parent has
// heard the key.
TEST_F(TreeTest, ClicksAndKeysThatTheToolkitDoesNotTakeActOnTheTree) {
    tree.Expand(root, true); // rows: Disc, beta, Alpha
    const int text = 2 * kTreeIndent + 5;
    // Packs a point 3 pixels below the top of the given row into the form mouse messages carry.
    auto at = [](int x, int row) { return MAKELPARAM(x, row * kTreeRowHeight + 3); };
    struct Step {
        UINT msg;
        WPARAM w;
        LPARAM l;
        std::vector<std::pair<UINT, HTREEITEM>> heard;
        HTREEITEM selected;
    };
    // The steps run in order on one tree, each starting from the selection the last one left. A
    // key's code stands in the item slot of the expected pair. Down on the last row and Delete are
    // told to the parent but change nothing, while Up from Alpha selects beta.
    const std::vector<Step> steps = {
        {WM_LBUTTONDOWN, MK_LBUTTON, at(text, 2), {{TVN_SELCHANGED, a}}, a},
        {WM_LBUTTONUP, 0, at(text, 2), {{NM_CLICK, a}}, a},
        {WM_LBUTTONDOWN, MK_LBUTTON, at(text, 2), {}, a}, // already selected
        {WM_LBUTTONDBLCLK, MK_LBUTTON, at(text, 2), {{NM_DBLCLK, a}}, a},
        {WM_LBUTTONDOWN, MK_LBUTTON, at(2, 1), {}, a}, // the indent of beta: no item
        {WM_LBUTTONUP, 0, at(2, 1), {{NM_CLICK, 0}}, a},
        {WM_RBUTTONDOWN, MK_RBUTTON, at(text, 1), {}, a},
        {WM_RBUTTONUP, 0, at(text, 1), {{NM_RCLICK, b}}, a},
        {WM_KEYDOWN, VK_DOWN, 1, {{TVN_KEYDOWN, VK_DOWN}}, a}, // Alpha is the last row
        {WM_KEYDOWN, VK_UP, 1, {{TVN_KEYDOWN, VK_UP}, {TVN_SELCHANGED, b}}, b},
        {WM_KEYDOWN, VK_DELETE, 1, {{TVN_KEYDOWN, VK_DELETE}}, b},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.msg) + " at " + std::to_string(step.l));
        // Emptied per step, so the comparison below covers one message alone and also catches
        // notifications that should not have come.
        parent.heard.clear();
        SendMessage(tree, step.msg, step.w, step.l);
        std::vector<std::pair<UINT, HTREEITEM>> heard;
        for (const TreeParent::Heard& one : parent.heard)
            heard.emplace_back(one.code, one.item);
        EXPECT_EQ(heard, step.heard);
        EXPECT_EQ(tree.GetSelectedItem(), step.selected);
    }
    EXPECT_EQ(GetFocus(), tree.GetSafeHwnd());
    // A disabled tree takes none of it.
    tree.EnableWindow(FALSE);
    parent.heard.clear();
    // Row 0 is Disc, which would be selected if the press were taken; the selection stays on beta
    // from the steps above.
    SendMessage(tree, WM_LBUTTONDOWN, MK_LBUTTON, at(text, 0));
    SendMessage(tree, WM_LBUTTONUP, 0, at(text, 0));
    EXPECT_TRUE(parent.heard.empty());
    EXPECT_EQ(tree.GetSelectedItem(), b);
}

// A list control's parent that records the rows' notifications.
class ListParent : public Wnd {
public:
    std::vector<std::pair<UINT, int>> heard; // code, row (a key's code for LVN_KEYDOWN)
    // Records clicks and keys and answers 0 to every notification. Selection changes are not kept,
    // which is why the steps below check the selected rows separately.
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == WM_NOTIFY) {
            auto* hdr = reinterpret_cast<NMHDR*>(l);
            if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == NM_RCLICK)
                heard.emplace_back(hdr->code, reinterpret_cast<NMLISTVIEW*>(hdr)->iItem);
            else if (hdr->code == LVN_KEYDOWN)
                heard.emplace_back(hdr->code, reinterpret_cast<NMLVKEYDOWN*>(hdr)->wVKey);
            return 0;
        }
        return Wnd::WindowProc(msg, w, l);
    }
};

// Presses, releases and keys that the toolkit does not act on (the automation's) do what a list
// does: a press focuses the list and selects the row under it (Ctrl+press flips that row alone),
// the release, double and right clicks tell the parent with the row, and the arrows, Home and End
// move the selection after the parent has heard the key.
TEST(ListCtrlTest, ClicksAndKeysThatTheToolkitDoesNotTakeActOnTheList) {
    Harness h;
    ListParent parent;
    ASSERT_TRUE(
        parent.CreateEx(0, "Panel", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0));
    ListCtrl list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, RECT{0, 0, 200, 200}, &parent, 4));
    list.InsertColumn(0, "Take");
    for (const char* text : {"one", "two", "three", "four"})
        list.InsertItem(list.GetItemCount(), text);
    // Row positions start below the header, so its height is added first. Row 9 is beyond the four
    // rows and serves as a point with no row.
    auto at = [](int row) { return MAKELPARAM(30, kListHeaderHeight + row * kListRowHeight + 3); };
    // Collects the selection by starting before the first row and continuing from each hit until
    // -1 comes back, so the rows are in ascending order.
    const auto selected = [&] {
        std::vector<int> rows;
        for (int i = list.GetNextSelected(-1); i >= 0; i = list.GetNextSelected(i))
            rows.push_back(i);
        return rows;
    };
    struct Step {
        UINT msg;
        WPARAM w;
        LPARAM l;
        std::vector<std::pair<UINT, int>> heard;
        std::vector<int> selected;
    };
    // Each step builds on the selection before it. The Ctrl presses add row 3 to row 1 and then
    // take it out again. A double click does not select, and presses or clicks off the rows leave
    // row 1 chosen, so Down moves to 2. Home goes to 0, where Up has no effect, and End goes to 3,
    // the row still selected at the end.
    const std::vector<Step> steps = {
        {WM_LBUTTONDOWN, MK_LBUTTON, at(1), {}, {1}},
        {WM_LBUTTONUP, 0, at(1), {{NM_CLICK, 1}}, {1}},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at(3), {}, {1, 3}},
        {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, at(3), {}, {1}},
        {WM_LBUTTONDBLCLK, MK_LBUTTON, at(2), {{NM_DBLCLK, 2}}, {1}},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 3), {}, {1}}, // the headers: no row
        {WM_LBUTTONUP, 0, at(9), {{NM_CLICK, -1}}, {1}},          // below the rows
        {WM_RBUTTONDOWN, MK_RBUTTON, at(1), {}, {1}},             // a selected row stays
        {WM_RBUTTONUP, 0, at(1), {{NM_RCLICK, 1}}, {1}},
        {WM_KEYDOWN, VK_DOWN, 1, {{LVN_KEYDOWN, VK_DOWN}}, {2}},
        {WM_KEYDOWN, VK_HOME, 1, {{LVN_KEYDOWN, VK_HOME}}, {0}},
        {WM_KEYDOWN, VK_UP, 1, {{LVN_KEYDOWN, VK_UP}}, {0}}, // the first row
        {WM_KEYDOWN, VK_END, 1, {{LVN_KEYDOWN, VK_END}}, {3}},
        {WM_KEYDOWN, VK_DELETE, 1, {{LVN_KEYDOWN, VK_DELETE}}, {3}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::to_string(step.msg) + " at " + std::to_string(step.l));
        parent.heard.clear();
        SendMessage(list, step.msg, step.w, step.l);
        EXPECT_EQ(parent.heard, step.heard);
        EXPECT_EQ(selected(), step.selected);
    }
    EXPECT_EQ(GetFocus(), list.GetSafeHwnd());
    // A disabled list takes none of it.
    list.EnableWindow(FALSE);
    parent.heard.clear();
    SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at(0));
    SendMessage(list, WM_LBUTTONUP, 0, at(0));
    EXPECT_TRUE(parent.heard.empty());
    EXPECT_EQ(selected(), std::vector<int>{3});
}

TEST_F(TreeTest, ADragOfAnItemTellsTheParent) {
    // A single entry is expected, so starting a drag does not also report a selection change. The
    // unknown handle 777 further down starts no drag, and the count stays the same.
    user::BeginTreeDrag(tree, b, POINT{30, 25});
    ASSERT_EQ(parent.heard.size(), 1u);
    EXPECT_EQ(parent.heard[0].code, TVN_BEGINDRAG);
    EXPECT_EQ(parent.heard[0].item, b);
    user::BeginTreeDrag(tree, 777, POINT{});
    EXPECT_EQ(parent.heard.size(), 1u);
}

TEST(FileDialogCustomControls, AnswerSetsTheFirstCheckBoxAndChoice) {
    Harness h;
    FileDialog fd(true, "", "", 0, "A|*.a||");
    // The box starts unchecked and the list at entry 0, so the values read after the dialog can
    // only have come from the answer. Ids must be unique within the dialog.
    ASSERT_TRUE(fd.AddCheckBox(2020, "Remember", false));
    EXPECT_FALSE(fd.AddCheckBox(2020, "again", true)); // id taken
    ASSERT_TRUE(fd.AddChoice(2249, "Code page: ", {"Auto", "UTF-8", "Unicode"}, 0));
    // The answer is given before DoModal, which takes it instead of waiting for a user: the path,
    // the filter index, the check box state and the chosen entry, 2 being "Unicode".
    h.AnswerFile({"/x.a"}, 1, true, 2);
    ASSERT_EQ(fd.DoModal(), IDOK);
    bool checked = false;
    int choice = -1;
    EXPECT_TRUE(fd.GetCheckState(2020, checked));
    EXPECT_TRUE(checked);
    EXPECT_TRUE(fd.GetChoice(2249, choice));
    EXPECT_EQ(choice, 2);
    // The id belongs to the check box, so asking for a choice under it fails.
    EXPECT_FALSE(fd.GetChoice(2020, choice));
    // Queued answers (the automation channel's) carry the same.
    ModalAnswers::File answer;
    answer.paths = {"/y.a"};
    answer.filterIndex = 1;
    // The box was left checked by the first run, so finding it unchecked afterwards shows that the
    // second answer was applied to the same dialog object.
    answer.check = false;
    ModalAnswers::Get().QueueFileAnswer(answer);
    ASSERT_EQ(fd.DoModal(), IDOK);
    fd.GetCheckState(2020, checked);
    EXPECT_FALSE(checked);
    FileDialog plain(true);
    // Once the dialog is marked as not customizable, adding a control is refused.
    plain.m_bCustomizable = false;
    EXPECT_FALSE(plain.AddCheckBox(1, "x", true));
}

} // namespace
} // namespace wk
