/*
 * Drives a property grid with simulated mouse, keyboard and dialog answers and checks what its
 * owner window hears. The fixture builds an Owner window with the grid inside it; Owner logs the
 * notifications and can refuse an edit. Tests fill the grid, pump messages so that layout and
 * painting catch up, act on the grid's view, and then compare the log with the state of the rows.
 * Counts in the log add up over a test unless it clears them, so the order of steps within a test
 * matters.
 */
#include "platform/window/core/PropertyGrid.h"

#include <gtest/gtest.h>

#include "platform/window/core/PropertyGridItems.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

using test::Harness;

// The grid's owner: records the notifications and answers them as told.
class Owner : public Wnd {
public:
    struct Note {
        int code;
        LPARAM l;
        // Copied out during the notification, because l then points to a structure of the sender
        // that need not outlive the call.
        std::string value; // of the edit notifications
    };
    std::vector<Note> notes;
    bool refuseAfterEdit = false;
    bool takeButtons = false;
    // Adds the comparison itself, which counts as 1 when the codes match and 0 otherwise.
    int Count(int code) const {
        int n = 0;
        for (const Note& e : notes)
            n += e.code == code;
        return n;
    }

protected:
    WK_DECLARE_MESSAGE_MAP()
    LRESULT OnGridNotify(WPARAM w, LPARAM l) {
        Note n{int(w), l, {}};
        // Only for these three codes is l read as a PGNotifyEdit; the tests compare it with a row
        // or button pointer for others.
        if (w == XTP_PGN_AFTEREDIT || w == XTP_PGN_REQUESTEDIT || w == XTP_PGN_CANCELEDIT) {
            auto* ne = reinterpret_cast<PGNotifyEdit*>(l);
            n.value = ne->value;
            // A refusal goes back through the structure's cancel field, not through the return
            // value, which answers button presses only.
            if (w == XTP_PGN_AFTEREDIT && refuseAfterEdit)
                ne->cancel = true;
        }
        notes.push_back(n);
        return w == XTP_PGN_INPLACEBUTTONDOWN && takeButtons ? 1 : 0;
    }
};

WK_BEGIN_MESSAGE_MAP(Owner, Wnd)
WK_ON_MESSAGE(XTPWM_PROPERTYGRID_NOTIFY, OnGridNotify)
WK_END_MESSAGE_MAP()

class PropertyGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Fixed at 96 dpi so that the pixel distances in the tests hold. It comes before the
        // windows are created, so they start out with it.
        h.SetDpi(96);
        ASSERT_TRUE(owner.CreateEx(0, "Owner", "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300},
                                   nullptr, 0));
        ASSERT_TRUE(grid.Create(RECT{0, 0, 400, 300}, &owner, 5));
        grid.ShowHelp(false);
        h.Pump();
    }
    // Takes over the reference that came with new and drops it on return. The raw pointer handed
    // back then lives only as long as the parent, or some other reference, keeps the item.
    PGItem* Add(PGItem* parent, PGItem* item) {
        PGItemRef ref = PGItemRef::Adopt(item);
        return parent->AddChildItem(item);
    }
    // A category "C<n>" with `rows` plain rows.
    PGItem* Fill(int categories, int rows) {
        // Stays null when no category is asked for; otherwise the last category is returned,
        // already expanded and laid out.
        PGItem* last = nullptr;
        for (int c = 0; c < categories; ++c) {
            last = grid.AddCategory("C" + std::to_string(c));
            for (int r = 0; r < rows; ++r)
                Add(last, new PGItem("R" + std::to_string(r), std::to_string(r)));
            last->Expand();
        }
        h.Pump();
        return last;
    }
    // Works from the current layout, so it needs a pumped grid with the row in view.
    POINT ValuePoint(PGItem* item) {
        const RECT r = item->GetValueRect();
        return POINT{r.left + 5, (r.top + r.bottom) / 2};
    }
    HWND View() { return grid.GetGridView().GetSafeHwnd(); }
    // Members are destroyed in reverse order: the grid goes first, then its owner, and the harness
    // last, once no window needs it.
    Harness h;
    Owner owner;
    PropertyGrid grid;
};

TEST_F(PropertyGridTest, SelectionAndExpansionReachTheOwner) {
    PGItem* cat = Fill(1, 3);
    // Filling expands the category, which is itself notified; clearing the log lets the counts
    // below start from zero.
    owner.notes.clear();
    PGItem* row = cat->GetChild(1);
    h.Click(View(), POINT{40, row->GetItemRect().top + 5});
    ASSERT_EQ(grid.GetSelectedItem(), row);
    ASSERT_EQ(owner.Count(XTP_PGN_SELECTION_CHANGED), 1);
    // Checked before the collapse, as back() is the selection note only while nothing has followed
    // it.
    EXPECT_EQ(owner.notes.back().l, reinterpret_cast<LPARAM>(row));
    cat->Collapse();
    EXPECT_EQ(owner.Count(XTP_PGN_ITEMEXPANDCHANGED), 1);
    EXPECT_EQ(grid.GetSelectedItem(), cat); // the hidden row gave up the selection
    // The category is the first row of the grid, so a point 5 pixels down lies on it.
    h.DoubleClick(View(), POINT{40, 5});
    EXPECT_TRUE(cat->IsExpanded());
    EXPECT_EQ(owner.Count(XTP_PGN_ITEMEXPANDCHANGED), 2);
}

TEST_F(PropertyGridTest, RefillUnderUpdateKeepsTopIndexAndExpansionAndPaintsOnce) {
    // Four categories of six rows make 28 rows, or 22 once the second category is collapsed;
    // enough to scroll.
    Fill(4, 6);
    grid.GetCategory(1)->Collapse();
    grid.SetTopIndex(9);
    h.Pump();
    // Read back instead of assuming 9, since the grid may limit the index. It must be above 0,
    // both to show that the position is restored and to leave room for the line-up step later.
    const int top = grid.GetTopIndex();
    ASSERT_GT(top, 0);
    PGUpdateContext ctx;
    const int paints = grid.GetGridView().GetPaintCount();
    grid.BeginUpdate(ctx);
    // Item pointers from before this call must not be used again, which is why categories are
    // looked up by index below.
    grid.ResetContent();
    Fill(4, 6); // every category comes back expanded
    h.Pump();
    // Pumping during the update must not paint; the single repaint comes after EndUpdate, which is
    // given the same context as BeginUpdate.
    EXPECT_EQ(grid.GetGridView().GetPaintCount(), paints);
    grid.EndUpdate(ctx);
    h.Pump();
    EXPECT_EQ(grid.GetGridView().GetPaintCount(), paints + 1);
    EXPECT_EQ(grid.GetTopIndex(), top);
    // Fill expanded this category again, so its collapsed state can only have come from the update
    // context.
    EXPECT_FALSE(grid.GetCategory(1)->IsExpanded());
    EXPECT_TRUE(grid.GetCategory(2)->IsExpanded());

    // Scrolling steps move the top row; only the end of a scroll reaches the listener.
    std::vector<UINT> ends;
    grid.GetGridView().SetScrollEndListener([&](UINT code, UINT, HWND) { ends.push_back(code); });
    SendMessage(View(), WM_VSCROLL, MAKEWPARAM(SB_LINEUP, 0), 0);
    EXPECT_EQ(grid.GetTopIndex(), top - 1);
    EXPECT_TRUE(ends.empty());
    SendMessage(View(), WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
    EXPECT_EQ(ends, std::vector<UINT>{SB_ENDSCROLL});
    EXPECT_EQ(grid.GetTopIndex(), top - 1);
}

TEST_F(PropertyGridTest, HostedWindowFollowsItsRowAndHidesWhenScrolledOut) {
    PGItem* cat = Fill(1, 20);
    Wnd pane;
    ASSERT_TRUE(pane.CreateEx(0, "Pane", "", WS_CHILD, RECT{0, 0, 10, 10}, &grid.GetGridView(), 9));
    // Child 3 is row 4 of the grid, counting the category as row 0.
    PGItem* row = cat->GetChild(3);
    row->AttachHostedWindow(pane.GetSafeHwnd(), true);
    h.Pump();
    ASSERT_TRUE(pane.IsWindowVisible());
    RECT r = pane.GetRectInParent();
    EXPECT_EQ(r.top, row->GetItemRect().top);
    EXPECT_EQ(r.left, 14); // the row's indent: one level of 14 pixels
    grid.SetTopIndex(2);
    h.Pump();
    r = pane.GetRectInParent();
    EXPECT_EQ(r.top, row->GetItemRect().top);
    // Row 4 with row 2 at the top sits two row heights down.
    EXPECT_EQ(r.top, 2 * grid.GetGridView().GetRowHeight());
    // Row 6 at the top puts row 4 above the view, so the hosted window has to hide.
    grid.SetTopIndex(6);
    h.Pump();
    EXPECT_FALSE(pane.IsWindowVisible());
    // Scrolls back first, so that the collapse, not the scroll position, is what hides the window
    // this time.
    grid.SetTopIndex(0);
    cat->Collapse();
    h.Pump();
    EXPECT_FALSE(pane.IsWindowVisible());
}

TEST_F(PropertyGridTest, ButtonsNotifyTheOwnerAndDisabledOnesCallTheirHook) {
    struct Row : PGItem {
        Row() : PGItem("Row", "v") {}
        int disabled = 0;
        void OnDisabledButtonClick(PGInplaceButton*) override { ++disabled; }
    };
    PGItem* cat = Fill(1, 0);
    auto* row = static_cast<Row*>(Add(cat, new Row));
    // The test keeps its own references to both buttons, so it can ask for their rectangles and
    // compare pointers after handing them to the row.
    PGButtonRef a = PGButtonRef::Adopt(new PGInplaceButton(1002));
    PGButtonRef b = PGButtonRef::Adopt(new PGInplaceButton(1003));
    row->AddInplaceButton(a.Get());
    row->AddInplaceButton(b.Get());
    a->SetShowAlways(true);
    b->SetEnabled(false);
    h.Pump();
    EXPECT_EQ(b->GetRect().Width(), 0); // not selected: only shown-always buttons
    const RECT rowRect = row->GetItemRect();
    // One click has to do two things: select the row, which brings b into the rightmost place, and
    // land on b. The hook count of 1 with no owner notification shows that it reached the disabled
    // button and not a.
    h.Click(View(), POINT{rowRect.right - 8, rowRect.top + 5}); // the rightmost: the last added
    EXPECT_EQ(row->disabled, 1);
    EXPECT_EQ(owner.Count(XTP_PGN_INPLACEBUTTONDOWN), 0);
    // 16 pixels further left lies a, the button added first.
    h.Click(View(), POINT{rowRect.right - 24, rowRect.top + 5});
    ASSERT_EQ(owner.Count(XTP_PGN_INPLACEBUTTONDOWN), 1);
    EXPECT_EQ(owner.notes.back().l, reinterpret_cast<LPARAM>(a.Get()));
    // A press released elsewhere is no click.
    h.Press(View(), POINT{rowRect.right - 24, rowRect.top + 5});
    h.Release(View(), POINT{20, rowRect.top + 5});
    EXPECT_EQ(owner.Count(XTP_PGN_INPLACEBUTTONDOWN), 1);
}

TEST_F(PropertyGridTest, DrawnSpinStepsWithinItsRangeBesideTheValue) {
    PGItem* cat = Fill(1, 0);
    auto* row = static_cast<PGItemNumber*>(Add(cat, new PGItemNumber("N", 4)));
    // This reference keeps the spin alive after its row is removed, so the last check can still
    // ask for its rectangle.
    auto spinRef = qc::TRef<PGInplaceSpin>::Adopt(new PGInplaceSpin);
    PGInplaceSpin* spin = spinRef.Get();
    spin->SetRange(0, 5);
    row->AddInplaceControl(spin);
    h.Pump();
    auto hidden = [&] {
        const RECT r = spin->GetRect();
        return IsRectEmpty(&r) != FALSE;
    };
    EXPECT_TRUE(hidden()); // shown on the selected row only
    row->Select();
    h.Pump();
    // Read after selection and pumping, because the spin has an empty rectangle before that. The
    // click points below are derived from it.
    const RECT r = spin->GetRect();
    const RECT value = row->GetValueRect();
    const RECT rowRect = row->GetItemRect();
    EXPECT_EQ(r.left, value.right);
    EXPECT_EQ(r.right - r.left, 15);
    EXPECT_EQ(r.top, rowRect.top);
    EXPECT_EQ(spin->GetControlWindow(), HWND(0));
    // Two pixels from the top lands on the up half, two from the bottom on the down half.
    const POINT up{(r.left + r.right) / 2, r.top + 2}, down{(r.left + r.right) / 2, r.bottom - 2};
    h.Click(View(), up);
    EXPECT_EQ(row->GetNumber(), 5);
    EXPECT_EQ(owner.Count(XTP_PGN_ITEMVALUE_CHANGED), 1);
    h.Click(View(), up); // clamped: the value stays
    EXPECT_EQ(row->GetNumber(), 5);
    // Starting from 5, the two presses of the double click take off one each and leave 3.
    h.DoubleClick(View(), down); // both presses step
    EXPECT_EQ(row->GetNumber(), 3);
    row->SetReadOnly(true);
    h.Click(View(), down);
    EXPECT_EQ(row->GetNumber(), 3);
    cat->GetChild(0)->Remove();
    h.Pump();
    EXPECT_TRUE(hidden());
}

TEST_F(PropertyGridTest, InplaceEditCommitsThroughAfterEditOrKeepsTheValue) {
    PGItem* cat = Fill(1, 2);
    PGItem* row = cat->GetChild(0);
    // Fill gave this row the value "0", which the refused edit below must bring back.
    h.Click(View(), ValuePoint(row));
    Edit* edit = grid.GetGridView().GetInplaceEdit();
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->IsWindowVisible());
    const RECT value = row->GetValueRect();
    const RECT er = edit->GetRectInParent();
    // The left edge may be indented, so it is only bounded, while top and right must match the
    // value cell.
    EXPECT_GE(er.left, value.left);
    EXPECT_EQ(er.top, value.top);
    EXPECT_EQ(er.right, value.right);
    EXPECT_EQ(GetFocus(), edit->GetSafeHwnd());
    EXPECT_EQ(owner.Count(XTP_PGN_REQUESTEDIT), 1);

    edit->SetWindowText("abc");
    // With the refusal on, Enter still asks the owner, but the row keeps its value, the edit box
    // goes back to it, and no change is announced.
    owner.refuseAfterEdit = true;
    h.Key(VK_RETURN);
    EXPECT_EQ(row->GetValue(), "0");
    EXPECT_EQ(edit->GetWindowText(), "0");
    EXPECT_EQ(owner.Count(XTP_PGN_ITEMVALUE_CHANGED), 0);

    owner.refuseAfterEdit = false;
    // The same edit window is used again without another click: Enter leaves it open, whether the
    // edit was refused or accepted.
    edit->SetWindowText("abc");
    h.Key(VK_RETURN);
    EXPECT_EQ(row->GetValue(), "abc");
    ASSERT_EQ(owner.Count(XTP_PGN_ITEMVALUE_CHANGED), 1);
    EXPECT_EQ(owner.notes.back().l, reinterpret_cast<LPARAM>(row));

    edit->SetWindowText("xyz");
    h.Key(VK_ESCAPE);
    // Escape goes back to the last committed text, "abc", not to the "0" from the start.
    EXPECT_EQ(edit->GetWindowText(), "abc");
    EXPECT_EQ(owner.Count(XTP_PGN_CANCELEDIT), 1);
}

TEST_F(PropertyGridTest, KitKindsParseTheirTextsAndOpenTheirDialogs) {
    PGItem* cat = Fill(1, 0);
    auto* color = static_cast<PGItemColor*>(Add(cat, new PGItemColor("Colour", RGB(1, 2, 3))));
    EXPECT_EQ(color->GetValue(), "1; 2; 3");
    color->SetValue("#FF8000");
    EXPECT_EQ(color->GetColor(), RGB(255, 128, 0));
    color->SetValue("not a colour");
    EXPECT_EQ(color->GetColor(), 0u);
    color->Select();
    // The answer must be lined up before the button is pressed, since the modal dialog runs inside
    // that call.
    h.AnswerColor(RGB(10, 20, 30));
    PGInplaceButton* expand = color->FindInplaceButton(PG_EXPANDBUTTON_ID);
    ASSERT_NE(expand, nullptr);
    color->OnInplaceButtonDown(expand);
    EXPECT_EQ(color->GetColor(), RGB(10, 20, 30));
    // The earlier SetValue calls sent no notification; only the change through the dialog counts.
    EXPECT_EQ(owner.Count(XTP_PGN_ITEMVALUE_CHANGED), 1);

    LOGFONTW lf;
    SetWideField(lf.lfFaceName, "DejaVu Sans");
    // 16 pixels at 72 points to 96 pixels make 12 points.
    lf.lfHeight = -16;
    auto* font = static_cast<PGItemFont*>(Add(cat, new PGItemFont("Font", lf)));
    EXPECT_EQ(font->GetValue(), "DejaVu Sans, 12 pt");
    LOGFONTW chosen = lf;
    // Only the weight differs, so the text stays "DejaVu Sans, 12 pt". Seeing 700 afterwards
    // proves that the font itself was taken over and not read back from the text.
    chosen.lfWeight = 700;
    h.AnswerFont(chosen);
    font->OnInplaceButtonDown(font->FindInplaceButton(PG_EXPANDBUTTON_ID));
    EXPECT_EQ(font->GetLogFont().lfWeight, 700);
    h.CancelFont();
    font->OnInplaceButtonDown(font->FindInplaceButton(PG_EXPANDBUTTON_ID));
    EXPECT_EQ(owner.Count(XTP_PGN_CANCELEDIT), 1);

    auto* choice = static_cast<PGItemEnum*>(Add(cat, new PGItemEnum("Choice", 7)));
    choice->AddConstraint("Seven", 7);
    choice->AddConstraint("Eight", 8);
    // The row joined the grid before it had choices, so its text was empty; setting the same value
    // again finds the label.
    choice->SetEnum(7);
    EXPECT_EQ(choice->GetValue(), "Seven");
    choice->Select();
    ComboBox* combo = grid.GetGridView().GetInplaceCombo();
    ASSERT_NE(combo, nullptr);
    // Index 1 is "Eight", and its data, 8, becomes the value rather than the index.
    user::Select(combo->GetSafeHwnd(), 1);
    EXPECT_EQ(choice->GetEnum(), 8);
    // The owner puts the row back (a refused change): the open drop-down shows it too.
    choice->SetEnum(7);
    EXPECT_EQ(combo->GetCurSel(), 0);

    auto* date = static_cast<PGItemDate*>(Add(cat, new PGItemDate("Date")));
    date->SetValue("2000-01-02");
    EXPECT_TRUE(date->GetDate().valid);
    EXPECT_EQ(date->GetValue(), "2000-01-02 00:00:00");
    date->SetValue("garbage");
    EXPECT_FALSE(date->GetDate().valid);
}

TEST_F(PropertyGridTest, RowsOutliveTheGridWithoutReachingBack) {
    // Declared outside the block so that this reference outlasts the grid and the owner. At the
    // closing brace the grid is destroyed before its owner, being declared later.
    PGItemRef kept;
    {
        Owner other;
        ASSERT_TRUE(other.CreateEx(0, "Owner", "", WS_POPUP, RECT{0, 0, 100, 100}, nullptr, 0));
        PropertyGrid g;
        ASSERT_TRUE(g.Create(RECT{0, 0, 100, 100}, &other, 1));
        PGItem* cat = g.AddCategory("C");
        kept = PGItemRef(Add(cat, new PGItem("R", "1")));
        EXPECT_EQ(kept->GetGrid(), &g);
    }
    EXPECT_EQ(kept->GetGrid(), nullptr);
    // Changing the value must still work on a row whose grid is gone.
    kept->OnValueChanged("2"); // no grid: no notification, no crash
    EXPECT_EQ(kept->GetValue(), "2");
}

} // namespace
} // namespace wk
