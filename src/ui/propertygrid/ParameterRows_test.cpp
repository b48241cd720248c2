// The parameters' rows in the grid: buttons, values, spins, icons, the changing-mode menu and what
// reaches the owner.

#include <climits>

#include "base/langstrings/LanguageManager.h"
#include "model/params/GridButtons.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterDuration.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/gfx/Canvas.h"
#include "ui/propertygrid/CustomItemButton.h"
#include "ui/propertygrid/PropertyGridItemBool.h"
#include "ui/propertygrid/PropertyGridItemVar.h"
#include "ui/propertygrid/PropertyGridTestSupport.h"

namespace qc::ui {
namespace {

using test::GridFixture;

// Keeps the order in which the row holds its buttons, so comparing the result with a list checks
// order as well as content.
std::vector<int> ButtonIds(wk::PGItem* row) {
    std::vector<int> ids;
    for (int i = 0; i < row->GetInplaceButtonCount(); ++i)
        ids.push_back(row->GetInplaceButton(i)->GetID());
    return ids;
}

// Parameters hand out their row as an interface, so this casts across to the kit's item class. A
// parameter without a row gives null.
wk::PGItem* RowOf(const CBaseParameter& p) {
    return dynamic_cast<wk::PGItem*>(p.GetGridItem());
}

// The icon a button draws on a row that is (or is not) selected.
int DrawnIcon(wk::PGInplaceButton* b, bool selected) {
    // The image is only there to give the draw context a canvas. The pixels are not looked at,
    // just the index the button picks for the given selection state.
    gfx::Image image(4, 4);
    gfx::Canvas dc(image);
    wk::PGDrawContext ctx{dc, selected, true, 0, 0};
    return b->GetDrawIconIndex(ctx);
}

// Fixture with one category row already in the grid. The parameters under test name that category
// as their parent, so its row has to exist before theirs are created.
class ParameterRows : public GridFixture {
protected:
    void SetUp() override {
        GridFixture::SetUp();
        cat.CreateGridItem(Context());
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with a missing parent row.
        ASSERT_NE(cat.GetGridItem(), nullptr);
    }
    CParameterCat cat{nullptr, 1, "Cat", "Settings"};
    // Declared after cat and therefore destroyed before it: the parameters stored here point to
    // cat as their parent.
    std::vector<std::unique_ptr<CBaseParameter>> extras;
};

TEST_F(ParameterRows, CheckBoxRowsBuildTheirButtonRows) {
    CParameterBool plain(&cat, 1, "Plain", "Plain");
    CParameterComplexBool keyed(&cat, true, "Keyed", "Keyed");
    plain.CreateGridItem(Context());
    keyed.CreateGridItem(Context());
    wk::PGItem* a = RowOf(plain);
    wk::PGItem* b = RowOf(keyed);
    EXPECT_EQ(ButtonIds(a), (std::vector<int>{8, 7}));
    // Button 8 is part of the row from the start but hidden, so code that looks for it must test
    // visibility, not mere presence.
    EXPECT_FALSE(a->FindInplaceButton(8)->IsVisible());
    EXPECT_EQ(a->FindInplaceButton(7)->GetAlignment(), wk::PG_ALIGN_RIGHT);
    // The same two buttons frame the longer row: 8 stays first and 7 last, with the four others
    // between them.
    EXPECT_EQ(ButtonIds(b), (std::vector<int>{8, 4, 6, 5, 2, 7}));
    EXPECT_EQ(b->FindInplaceButton(2)->GetCaption(), "...");
    EXPECT_EQ(b->FindInplaceButton(7)->GetAlignment(), wk::PG_ALIGN_LEFT);
    EXPECT_EQ(b->GetParentItem(), RowOf(cat));
}

TEST_F(ParameterRows, ToggleReachesTheOwnerAsAValueChangeAndCanBeRefused) {
    CParameterBool p(&cat, 0, "On", "On");
    p.CreateGridItem(Context());
    wk::PGItem* row = RowOf(p);
    // The toggle is not announced as a button. Its click runs through the edit path, so the owner
    // gets a value change with the new text and no button notice.
    ClickButton(row, kButtonToggle);
    EXPECT_EQ(owner.Count(wk::XTP_PGN_INPLACEBUTTONDOWN), 0);
    ASSERT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 1);
    EXPECT_EQ(owner.Last(wk::XTP_PGN_ITEMVALUE_CHANGED)->value, "1");
    EXPECT_EQ(owner.Last(wk::XTP_PGN_ITEMVALUE_CHANGED)->notice.item, p.GetGridItem());
    EXPECT_EQ(ReadBoolItemState(&p), true);
    ClickButton(row, kButtonToggle);
    EXPECT_EQ(owner.Last(wk::XTP_PGN_ITEMVALUE_CHANGED)->value, "0");

    owner.refuseAfterEdit = true;
    ClickButton(row, kButtonToggle);
    // Still 2, from the two accepted clicks. The refused one got as far as the after-edit notice,
    // which carried the proposed "1", and the row then stayed at "0".
    EXPECT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 2);
    EXPECT_EQ(row->GetValue(), "0");
    EXPECT_EQ(owner.Last(wk::XTP_PGN_AFTEREDIT)->value, "1");

    // Other buttons go to the owner as buttons; the key buttons stop there.
    owner.refuseAfterEdit = false;
    CParameterComplexBool keyed(&cat, false, "K", "K");
    keyed.CreateGridItem(Context(50, 100));
    ClickButton(RowOf(keyed), kButtonSetKey);
    ASSERT_EQ(owner.Count(wk::XTP_PGN_INPLACEBUTTONDOWN), 1);
    EXPECT_EQ(owner.Last(wk::XTP_PGN_INPLACEBUTTONDOWN)->notice.kind, kButtonSetKey);
    // Pressing the key button alone changes no value, so the count stays where the plain row left
    // it.
    EXPECT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 2);
}

TEST_F(ParameterRows, IconsFollowSelectionAndReadOnlyState) {
    CParameterComplexBool keyed(&cat, true, "K", "K");
    keyed.CreateGridItem(Context(0, 100));
    wk::PGItem* row = RowOf(keyed);
    const int keys[] = {4, 5, 6, 8};
    for (int id : keys) {
        wk::PGInplaceButton* b = row->FindInplaceButton(id);
        const int icon = b->GetIconIndex();
        EXPECT_EQ(DrawnIcon(b, true), icon);
        // Unselected rows use the picture five places further on, for example 125 when selected
        // and 130 when not. The two bounds below follow from base icons 123 to 127.
        EXPECT_EQ(DrawnIcon(b, false), icon + 5) << id;
        EXPECT_GE(DrawnIcon(b, false), 128);
        EXPECT_LE(DrawnIcon(b, false), 132);
    }
    auto* toggle = dynamic_cast<CPropertyGridInplaceBoolButton*>(row->FindInplaceButton(7));
    ASSERT_NE(toggle, nullptr);
    // clang-format off
    struct { bool check, alternate, selected; int icon; } cases[] = {
        {true,  false, true,  240}, {false, false, true,  241},
        {false, true,  true,  242}, {true,  true,  true,  243},
        {true,  false, false, 245}, {false, false, false, 246},
        {false, true,  false, 247}, {true,  true,  false, 248},
    };
    // clang-format on
    for (const auto& c : cases) {
        toggle->SetCheck(c.check);
        // The alternate pair runs the other way round: 240 is on and 241 off, but 242 is off and
        // 243 on. Unselected adds 5 in all four cases, so 243 becomes 248.
        toggle->SetAlternateIcons(c.alternate);
        EXPECT_EQ(DrawnIcon(toggle, c.selected), c.icon);
    }
    // Read-only: 250 to 253, whatever the selection, and clicks change nothing.
    CParameterBool plain(&cat, 1, "P", "P");
    plain.CreateGridItem(Context());
    wk::PGItem* prow = RowOf(plain);
    SetParameterItemReadOnly(&plain, true);
    auto* ptoggle = dynamic_cast<CPropertyGridInplaceBoolButton*>(prow->FindInplaceButton(7));
    // Read-only adds 10 to the base icon and ignores selection: 240 gives 250 here for a selected
    // row, and 241 gives 251 below for an unselected one.
    EXPECT_EQ(DrawnIcon(ptoggle, true), 250);
    ptoggle->SetCheck(false);
    EXPECT_EQ(DrawnIcon(ptoggle, false), 251);
    prow->Select();
    h.Pump();
    EXPECT_EQ(ptoggle->GetRect().right - ptoggle->GetRect().left, 0); // not shown to click
    // With no width there is nothing to hit with the mouse, so the handler is called directly.
    // This shows that the handler itself ignores a read-only row, not just the layout.
    prow->OnInplaceButtonDown(ptoggle);
    EXPECT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 0);
}

TEST_F(ParameterRows, KeyFramedBoolRefreshShowsKeysAtTheCursor) {
    CParameterComplexBool p(&cat, true, "K", "K");
    // Emptied first so that the three keys added below are the only ones and have the indexes 0, 1
    // and 2.
    p.GetPoints().clear();
    p.AddKeyPoint(0.0, true);
    p.AddKeyPoint(0.5, false);
    p.AddKeyPoint(1.0, true);
    p.SetChangingMode(2, false);
    p.CreateGridItem(Context(50, 101)); // frame 50 is key 1 (0.5 x 100)
    const GridKeyButtons k = GetItemKeyButtons(p.GetGridItem());
    EXPECT_EQ(k.set->GetIconIndex(), kIconRemoveKey);
    EXPECT_TRUE(k.toggle->GetEnabled());
    EXPECT_TRUE(k.prev->IsMarkerShown());
    EXPECT_EQ(k.prev->GetMarkerColor(), BoolToMarkerColor(true)); // key 0
    EXPECT_EQ(k.next->GetMarkerColor(), BoolToMarkerColor(true)); // key 2
    // With 101 frames the last is 100, so frame 30 is position 0.3, between the keys at 0.0 and
    // 0.5. Off a key the button offers to set one and the toggle is disabled.
    p.RefreshItemAtTime(Context(30, 101));
    EXPECT_EQ(k.set->GetIconIndex(), kIconSetKey);
    EXPECT_FALSE(k.toggle->GetEnabled());
    EXPECT_EQ(k.next->GetMarkerColor(), BoolToMarkerColor(false)); // the key ahead
    // Mode 1 on the last frame stands on a key.
    p.SetChangingMode(1, false);
    // Frame 100 of 101 is position 1.0, the end of the range.
    p.RefreshItemAtTime(Context(100, 101));
    EXPECT_EQ(k.set->GetIconIndex(), kIconRemoveKey);
    EXPECT_TRUE(k.toggle->GetEnabled());
    // The synchronise button shows only while the edit group differs.
    p.RefreshItemAtTime(Context(10, 101, true));
    EXPECT_TRUE(k.sync->IsVisible());
    // The differing edit group also switches the toggle to its second pair of icons, so the row
    // shows the state in two places.
    EXPECT_TRUE(k.toggle->GetAlternateIcons());
}

TEST_F(ParameterRows, KeyFramedColourRefreshShowsKeysAtTheCursor) {
    CParameterComplexColor p(&cat, 0x0000FF, "C", "C");
    p.GetPoints().clear();
    p.AddKeyPoint(0.0, 0x0000FF);
    p.AddKeyPoint(0.5, 0x00FF00);
    p.AddKeyPoint(1.0, 0xFF0000);
    p.SetChangingMode(2, false);
    p.CreateGridItem(Context(50, 101));
    const GridKeyButtons k = GetColorItemKeyButtons(p.GetGridItem());
    ASSERT_NE(k.rgbItem, nullptr);
    EXPECT_EQ(k.set->GetIconIndex(), kIconRemoveKey);
    EXPECT_TRUE(k.toggle->GetEnabled());
    // Standing on key 1, the markers show its neighbours, keys 0 and 2, and not the colour of the
    // key under the cursor.
    EXPECT_EQ(k.prev->GetMarkerColor(), 0x0000FFu);
    EXPECT_EQ(k.next->GetMarkerColor(), 0xFF0000u);
    EXPECT_FALSE(k.rgbItem->IsFixedColor());
    p.RefreshItemAtTime(Context(20, 101));
    EXPECT_EQ(k.set->GetIconIndex(), kIconSetKey);
    EXPECT_FALSE(k.toggle->GetEnabled());
    // Off a key the colour sub-row is fixed in step with the disabled toggle. On a key, as checked
    // above, it is open for editing.
    EXPECT_TRUE(k.rgbItem->IsFixedColor());
    EXPECT_FALSE(k.keyTemplate->IsVisible());
    p.SetChangingMode(1, false);
    p.RefreshItemAtTime(Context(100, 101));
    EXPECT_EQ(k.set->GetIconIndex(), kIconRemoveKey);
    EXPECT_TRUE(k.toggle->GetEnabled());
    // Ownership covers the sub-row as well as the main row, so a notice that names either one can
    // be traced back to this parameter.
    EXPECT_TRUE(p.OwnsGridItem(k.rgbItem));
    // The sub-row's text edits the main row's colour.
    k.rgbItem->SetValue("#00FF00");
    EXPECT_EQ(ReadColorItemValue(&p), 0x00FF00u);
}

TEST_F(ParameterRows, SpinStepsBothValuesWithinTheRange) {
    CParameterComplexLong p(&cat, CParameterComplexLong::Pair{10, 20}, "L", "L");
    // The divider of 1 shows the stored numbers unscaled, and one spin click moves them by 2.
    p.SetEditFlags(1)->SetDividerAndStep(1, 2);
    p.SetRange(0, 21);
    p.CreateGridItem(Context());
    wk::PGItem* row = RowOf(p);
    EXPECT_EQ(row->GetValue(), "10; 20");
    row->Select();
    h.Pump();
    wk::PGInplaceSpin* spin = row->GetInplaceSpin();
    ASSERT_NE(spin, nullptr);
    ClickSpin(spin, +1);
    // Each value is limited by itself: 10 + 2 gives 12, while 20 + 2 would give 22 and stops at
    // the range end of 21. The distance between the two is not kept.
    EXPECT_EQ(row->GetValue(), "12; 21");
    // One click on the spin is one notice, even though it moved two values.
    ASSERT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 1);
    EXPECT_EQ(ReadVarItemTextValues(&p), (std::pair<int, int>{12, 21}));
    // The sub-rows have to follow the main row's text. Reading both ways catches an update that
    // reaches only one of them.
    EXPECT_EQ(ReadVarItemChildValues(&p), (std::pair<int, int>{12, 21}));

    // A double range is kept in thousandths; the values stop at its end.
    CParameterComplexDouble d(&cat, 1.5, "D", "D");
    d.SetEditFlags(1)->SetDividerAndStepRatio(10, 0.5);
    d.CreateGridItem(Context());
    // The range is set after the row exists, so it has to reach the spin button already built: 0.5
    // x 1000 is 500 and 2.0 x 1000 is 2000.
    d.SetRange(0.5, 2.0);
    ASSERT_NE(d.GetItemSpinButton(), nullptr);
    EXPECT_EQ(d.GetItemSpinButton()->GetMin(), 500);
    EXPECT_EQ(d.GetItemSpinButton()->GetMax(), 2000);
    auto* dspin = dynamic_cast<CPropertyGridInplaceSpinButton*>(RowOf(d)->GetInplaceSpin());
    ASSERT_NE(dspin, nullptr);
    dspin->Step(+1);
    EXPECT_EQ(RowOf(d)->GetValue(), "2");
    // A second step from the upper end leaves the value at 2: it neither passes the end nor wraps
    // round to 0.5.
    dspin->Step(+1);
    EXPECT_EQ(RowOf(d)->GetValue(), "2");
}

TEST_F(ParameterRows, TypedTextSwitchesBetweenOneAndTwoValues) {
    CParameterComplexLong p(&cat, 5, "L", "L");
    // The stored number is ten times the shown one: 5 appears as 0.5, and typing 3 stores 30.
    p.SetDivider(10);
    p.SetUnit("s");
    p.CreateGridItem(Context());
    auto* row = dynamic_cast<CPropertyGridItemVar*>(RowOf(p));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetValue(), "0.5 s");
    ASSERT_EQ(row->GetChildCount(), 2); // "Initial value" and "Final value"
    // A semicolon in the typed text turns on two-value mode. The unit may be left out when typing
    // and is shown once, after the second value.
    row->OnValueChanged("1.5; 2");
    EXPECT_EQ(row->IsTwoValueMode(), 1);
    EXPECT_EQ(row->GetValue(), "1.5; 2 s");
    row->OnValueChanged("3");
    EXPECT_EQ(row->IsTwoValueMode(), 0);
    EXPECT_EQ(row->GetValue(), "3 s");
    // In one-value mode both sub-rows hold the same number, 3 x 10 = 30, so going back to two
    // values starts from equal ends.
    EXPECT_EQ(ReadVarItemChildValues(&p), (std::pair<int, int>{30, 30}));
    // Text that is no number reads as 0.
    row->OnValueChanged("abc");
    EXPECT_EQ(row->GetValue(), "0 s");

    // A sub-row's edit becomes the parent's: two values, reported for the parent row.
    auto* final = dynamic_cast<CPropertyGridItemVarNumber*>(row->GetChild(1));
    ASSERT_NE(final, nullptr);
    // Drops the notices of the edits above, so that the count and the last entry below belong to
    // the sub-row's edit alone.
    owner.notes.clear();
    final->OnValueChanged("4");
    // The initial value is the 0 left by "abc" and the final one is the new 4. Editing a single
    // sub-row is enough to put the parent back into two-value mode.
    EXPECT_EQ(row->GetValue(), "0; 4 s");
    ASSERT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 1);
    EXPECT_EQ(owner.notes.back().notice.item, p.GetGridItem());

    CParameterComplexLong constant(&cat, 5, "C", "C");
    // Set before the row is created, because the flag decides whether the row gets sub-rows at
    // all. Of a typed pair such a row keeps the first number.
    constant.SetFlags(kParamFlagConstantOnly);
    constant.CreateGridItem(Context());
    wk::PGItem* crow = RowOf(constant);
    EXPECT_EQ(crow->GetChildCount(), 0);
    crow->SetValue("7; 9");
    EXPECT_EQ(crow->GetValue(), "7");
    EXPECT_EQ(ReadVarItemTwoValueMode(&constant), 0);
}

TEST_F(ParameterRows, DraggingChangesTheDraggedPart) {
    CParameterComplexLong p(&cat, CParameterComplexLong::Pair{10, 20}, "L", "L");
    p.CreateGridItem(Context());
    wk::PGItem* row = RowOf(p);
    EXPECT_TRUE(row->CanDragValue());
    // The first argument picks the part: 1 is the first value, 2 the second and 0 both. Ten pixels
    // at half a step make 5, so 10 becomes 15.
    row->DragValue(1, 10, 0); // half a step per pixel
    EXPECT_EQ(row->GetValue(), "15; 20");
    row->DragValue(2, 3, 0); // 1.5 rounds to 2
    EXPECT_EQ(row->GetValue(), "15; 22");
    // Together with the 1.5 above this shows halves going to the even number: 1.5 to 2, but 0.5 to
    // 0.
    row->DragValue(0, 1, 0); // 0.5 rounds to 0: nothing
    EXPECT_EQ(row->GetValue(), "15; 22");
    EXPECT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 0); // committed by the view later
    row->DragValue(-1, 0, 0);
    h.SetDpi(192);
    // At 192 DPI ten pixels count as five at 96. Half a step each makes 2.5, which rounds to the
    // even 2, and both values move: 15 to 17 and 22 to 24.
    row->DragValue(0, 10, 0);
    EXPECT_EQ(row->GetValue(), "17; 24");
    // Put back so that the doubled scale does not outlast this check.
    h.SetDpi(96);
}

TEST_F(ParameterRows, ChangingModeMenuOffersModesAndTemplates) {
    CParameterComplexLong a(&cat, 1, "A", "A");
    a.SetEditFlags(2); // the mode button, no "..."
    a.CreateGridItem(Context());
    CParameterComplexLong b(&cat, 1, "B", "B");
    b.SetEditFlags(6)->SetValueTypeName("Compound");
    b.CreateGridItem(Context());
    // Only the second source is filled, with a single template. That is enough for the menu of row
    // A to gain its "Templates" entry.
    SetChangingModeGallerySources({}, [] { return std::vector<GalleryEntry>{{105, "Invert"}}; });
    auto rightClick = [&](CBaseParameter& p) {
        wk::PGItem* row = RowOf(p);
        row->Select();
        h.Pump();
        // Read after selecting and pumping, when the row has been laid out. Before that the button
        // need not have a place that can be clicked.
        const RECT r = row->FindInplaceButton(kButtonChangingMode)->GetRect();
        h.Press(View().GetSafeHwnd(), POINT{(r.left + r.right) / 2, r.top + 3}, wk::WM_RBUTTONDOWN);
        h.Release(View().GetSafeHwnd(), POINT{(r.left + r.right) / 2, r.top + 3}, wk::WM_RBUTTONUP);
    };
    rightClick(a);
    ASSERT_EQ(h.ShownMenus().size(), 1u);
    const std::vector<std::string> modes = {"Constant parameter value", "Linear parameter change",
                                            "Linear parameter change along a trajectory",
                                            "Parameter change along a curve",
                                            "Parameter change along a Bezier curve"};
    // Row A has no "..." button, so its menu starts with the modes. The "-" stands for a
    // separator.
    std::vector<std::string> expected = modes;
    expected.push_back("-");
    expected.push_back("Templates");
    EXPECT_EQ(h.ShownMenus()[0], expected);

    // Set before the click, because the menu is opened and answered while the click is being
    // handled.
    h.AnswerMenu(103);
    rightClick(b); // compound: no templates; with "...": the edit entry first
    ASSERT_EQ(h.ShownMenus().size(), 2u);
    expected = {"Edit parameter", "-"};
    expected.insert(expected.end(), modes.begin(), modes.end());
    EXPECT_EQ(h.ShownMenus()[1], expected);
    const auto* note = owner.Last(wk::XTP_PGN_INPLACEBUTTONDOWN);
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->notice.kind, kButtonChangingMode);
    // The command rode on button 1 during the notification, then went back to -1.
    EXPECT_EQ(note->command, 103);
    // The line above checks the value recorded when the notice came. This one asks the live
    // button, so a handler that wants the command must read it during the notice.
    EXPECT_EQ(note->notice.button->GetCommand(), -1);
    // The sources are set through a free function and not through the fixture, so they are emptied
    // here to keep the template out of other menus.
    SetChangingModeGallerySources({}, {});
}

TEST_F(ParameterRows, ButtonRowLatchesClicksAndSitsAtItsIndent) {
    CParameterCat group(&cat, 1, "Group", "Group");
    group.CreateGridItem(Context());
    CParameterButton go(&group, 1, "Go", "Go");
    go.CreateGridItem(Context());
    h.Pump();
    auto* row = dynamic_cast<CCustomItemButton*>(RowOf(go));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->GetButton().GetSafeHwnd());
    // The row lies under cat and then group, two levels deep, and the button window starts to the
    // right of that indent instead of at the view's edge.
    EXPECT_EQ(row->GetIndent(), 2);
    EXPECT_EQ(row->GetButton().GetRectInParent().left, 28);
    wk::user::Click(row->GetButton().GetSafeHwnd());
    wk::user::Click(row->GetButton().GetSafeHwnd());
    // A click sets the check and leaves it set. A plain toggle could not be on after the second
    // click and again after the third. Each click is reported all the same.
    EXPECT_EQ(row->GetCheck(), 1);
    EXPECT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 2);
    wk::user::Click(row->GetButton().GetSafeHwnd());
    EXPECT_EQ(ReadButtonItemState(&go), true);
    PropertyChangeNotice other;
    other.item = RowOf(cat) ? cat.GetGridItem() : nullptr;
    // A notice that names another row does not count as a click on this one, and asking with it
    // does not use up the pending report: the next call, which passes no notice, still gets true.
    EXPECT_FALSE(ReadChangedButtonItem(go.GetGridItem(), &other));
    EXPECT_TRUE(ReadChangedButtonItem(go.GetGridItem(), nullptr));
    EXPECT_FALSE(ReadChangedButtonItem(go.GetGridItem(), nullptr)); // reported once
    // Scrolled out of the list, the button window goes.
    for (int i = 0; i < 40; ++i) {
        auto extra = std::make_unique<CParameterLong>(&cat, i, "X");
        extra->CreateGridItem(Context());
        // Kept in the fixture so that the parameters, and with them their rows, live past the loop
        // and make the list long enough to scroll.
        extras.push_back(std::move(extra));
    }
    // The button's row is the third in the list, after cat and group, so a top index of 40 puts it
    // well above the visible part.
    grid.SetTopIndex(40);
    h.Pump();
    EXPECT_FALSE(row->GetButton().GetSafeHwnd());
    grid.SetTopIndex(0);
    h.Pump();
    // The window is created anew on scrolling back, so a handle taken earlier must not be kept.
    // The new one has to line up with its row again.
    ASSERT_TRUE(row->GetButton().GetSafeHwnd());
    EXPECT_EQ(row->GetButton().GetRectInParent().top, row->GetItemRect().top);
}

TEST_F(ParameterRows, DurationRowShowsATimeCode) {
    // Minimal project that supplies only the frame rate. It is declared before the context and the
    // parameters that use it, and so outlives them.
    struct Project : ITimeCodeProject {
        double GetProjectFrameRate() const override { return 30.0; }
    } project;
    GridRefreshContext ctx = Context();
    ctx.project = &project;
    CParameterDuration d(&cat, 1500, "Delay", "Delay");
    d.CreateGridItem(ctx);
    // The value is in milliseconds: 1500 ms at 30 frames a second is 45 frames, the number passed
    // to the formatter.
    EXPECT_EQ(d.GetGridItem()->GetValue(), FormatTimeCode(GetTimeCodeFormat(&project), 45, true));
    EXPECT_NE(d.GetItemSpinButton(), nullptr);
    // The fallback of -1 turns a missing value into a failed comparison instead of an access to an
    // empty optional.
    EXPECT_EQ(ReadDurationItemValue(&d).value_or(-1), 1500.0);

    CParameterDuration s(&cat, 1500, "Offset", "Offset");
    // A range that reaches below zero makes the row an offset, which shows its sign for positive
    // values too.
    s.SetRange(-2147483648.0, 2147483647.0);
    s.CreateGridItem(ctx);
    EXPECT_EQ(s.GetGridItem()->GetValue()[0], '+');
    s.ShowValue(-1000);
    EXPECT_EQ(s.GetGridItem()->GetValue()[0], '-');

    CParameterDuration fixed(&cat, 1500, "Fixed", "Fixed");
    // With equal ends there is nothing to step through, so the row gets no spin button, and as the
    // range is not negative it shows no plus sign.
    fixed.SetRange(1000, 1000);
    fixed.CreateGridItem(ctx);
    EXPECT_EQ(fixed.GetItemSpinButton(), nullptr);
    EXPECT_NE(fixed.GetGridItem()->GetValue()[0], '+');
}

TEST_F(ParameterRows, KindsShowAndReadTheirValues) {
    CParameterEnum e(&cat, 2, "E", "E");
    e.AddItem("One", 1)->AddItem("Two", 2);
    e.CreateGridItem(Context());
    EXPECT_EQ(e.GetGridItem()->GetValue(), "Two");
    // Goes through the value and not the position in the list: 1 is the number given to "One".
    SetParamItemEnumValue(&e, 1);
    EXPECT_EQ(GetParamItemEnumValue(&e), 1);

    CParameterColor c(&cat, 0x0000FF, "Fill", "Fill");
    c.CreateGridItem(Context());
    EXPECT_EQ(ButtonIds(RowOf(c)), (std::vector<int>{100, 3})); // the kit's "..." and the picker
    SetColorItemValue(&c, 0x00FF00);
    EXPECT_EQ(ReadColorItemValue(&c), 0x00FF00u);
    // Text that is not a colour is not refused. It reads as 0, which is black.
    c.GetGridItem()->SetValue("no colour");
    EXPECT_EQ(ReadColorItemValue(&c), 0u);

    CParameterCatBool part(&cat, 1, 1, "Part", "Part");
    part.CreateGridItem(Context());
    EXPECT_EQ(ReadCatBoolItemState(&part), true);
    EXPECT_EQ(part.GetGridItem()->GetValue(), "{Part}");
    // The row already exists here, and the new state has to show up in it without the row being
    // created again.
    part.SetChecked(0, true);
    EXPECT_EQ(ReadCatBoolItemState(&part), false);

    // A parameter without a row answers nothing.
    CParameterLong loose(nullptr, 3, "Loose");
    EXPECT_FALSE(GetParamItemEnumValue(&loose).has_value());
    EXPECT_FALSE(ReadBoolItemStateByte(&loose).has_value());
    PressButtonItem(&loose);
}

// A constant-only parameter asked for an animated mode keeps mode 0, and its mode button says so.
TEST_F(ParameterRows, ConstantOnlyModeButtonShowsTheConstantCaption) {
    // The captions are looked up by key with the mode number at the end, so different texts for
    // modes 0 and 3 show which mode the button took its tooltip from.
    qc::base::CLanguageManager::Instance().SetStringByKey("ChangingMode0", "Constant");
    qc::base::CLanguageManager::Instance().SetStringByKey("ChangingMode3", "Keys");
    CParameterComplexLong p(&cat, 5, "M", "M");
    p.SetEditFlags(2);
    p.SetChangingMode(3, false);
    p.CreateGridItem(Context());
    wk::PGInplaceButton* mode = RowOf(p)->FindInplaceButton(1);
    ASSERT_NE(mode, nullptr);
    // The mode icon is 100 plus the mode number: 103 for mode 3, and 100 once the mode has fallen
    // back to 0.
    EXPECT_EQ(mode->GetIconIndex(), 103);
    // The flag comes after the row was built with mode 3, so the next mode change has to correct
    // the existing button as well as the stored mode.
    p.SetFlags(kParamFlagConstantOnly);
    p.SetChangingMode(3, true);
    EXPECT_EQ(p.GetChangingMode(), 0);
    EXPECT_EQ(mode->GetIconIndex(), 100);
    EXPECT_EQ(mode->GetTooltip(), "Constant");
}

TEST_F(ParameterRows, RowsOutliveTheirGridAndParameter) {
    auto p = std::make_unique<CParameterBool>(&cat, 1, "B", "B");
    p->CreateGridItem(Context());
    // A counted reference of the test's own. It keeps the row alive after the parameter and the
    // grid have both let go of it.
    GridItemRef kept(p->GetGridItem());
    p.reset(); // the row's release waits in the list (or happens at once without one)
    grid.ResetContent();
    h.Pump();
    EXPECT_EQ(kept->GetGrid(), nullptr);
    kept->OnValueChanged("0"); // out of the grid: nobody is told
    EXPECT_EQ(owner.Count(wk::XTP_PGN_ITEMVALUE_CHANGED), 0);
    // The detached row still takes the new value; it merely has no grid through which to report
    // it.
    EXPECT_EQ(kept->GetValue(), "0");
    // The grid was emptied before this, so the category lets go of a row that is no longer listed.
    // Its pointer must end up null, not dangling.
    cat.ReleaseGridItem();
    EXPECT_EQ(cat.GetGridItem(), nullptr);
}

} // namespace
} // namespace qc::ui
