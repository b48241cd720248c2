/*
 * Checks command bars, the ribbon and the window that shows it, mostly by building a small bar and
 * reading back what its controls, saved state or tool tips report. Controls are tracked by numeric
 * id, so one id can be followed from a menu item or ribbon group to a search result or a command.
 * The ribbon tests share a fixture that refills its ribbon before each test with one usable, one
 * hidden and one disabled tab. The window test adds a parent window that records what reaches it
 * and steers the state of one control.
 */
#include "platform/window/core/RibbonBar.h"

#include <gtest/gtest.h>

#include "platform/window/core/Menu.h"
#include "platform/window/core/WindowData.h"
#include "platform/window/headless/Harness.h"

namespace wk {
namespace {

// A menu whose first sub-menu is "New", a separator, "Open" (disabled) and a nested "Recent".
std::unique_ptr<Menu> FileMenu() {
    // The sub-menus are built from the inside out: each is filled before it is appended to the
    // menu above it.
    Menu recent;
    recent.AppendMenu(MF_STRING, 501, "One");
    Menu first;
    first.AppendMenu(MF_STRING, 100, "New");
    first.AppendMenu(MF_SEPARATOR);
    first.AppendMenu(MF_GRAYED, 101, "Open");
    first.AppendPopup("Recent", recent);
    auto m = std::make_unique<Menu>();
    m->AppendPopup("File", first);
    return m;
}

TEST(CommandBarKit, PopupsComeFromTheMenuOfTheSameIdAndTheHookMaySwapThem) {
    CommandBars bars;
    // Only id 7 has a menu, so the pop-up added with id 8 shows what happens when the loader
    // returns null.
    bars.SetMenuLoader([](UINT id) { return id == 7 ? FileMenu() : nullptr; });
    // The hook sees the request while Add is running and can change it in two ways: a new id (40
    // becomes 41) or a finished control of its own. For id 50 the caller asks for a button and
    // gets the gallery made here.
    bars.SetCreateControlHook([](CreateControlRequest& r) {
        if (r.id == 40)
            r.id = 41; // swapped id
        if (r.id == 50)
            r.control = std::make_unique<BarControl>(r.bar, ControlGallery, 50, "Own");
    });
    CommandBar* bar = bars.Add(1, "Bar");
    BarControl* popup = bar->Add(ControlSplitButtonPopup, 7, "File");
    BarControl* noMenu = bar->Add(ControlPopup, 8, "None"); // missing menu: no drop-down
    EXPECT_EQ(bar->Add(ControlButton, 40)->GetID(), 41u);
    EXPECT_EQ(bar->Add(ControlButton, 50)->GetType(), ControlGallery);
    ASSERT_NE(popup->GetCommandBar(), nullptr);
    EXPECT_EQ(noMenu->GetCommandBar(), nullptr);

    const CommandBar* drop = popup->GetCommandBar();
    // Four menu items give three controls. The separator has no control of its own; it becomes the
    // begin-group mark of the item after it, so "Open" at index 1 carries the mark and "New" does
    // not.
    ASSERT_EQ(drop->GetControlCount(), 3);
    EXPECT_FALSE(drop->GetControl(0)->GetBeginGroup());
    EXPECT_TRUE(drop->GetControl(1)->GetBeginGroup());
    EXPECT_FALSE(drop->GetControl(1)->GetEnabled());
    EXPECT_EQ(drop->GetControl(2)->GetType(), ControlPopup);

    // Found anywhere, hidden ones too unless asked for visible ones only.
    drop->GetControl(2)->SetHideFlag(true);
    // Item 501 lies two levels down, in the drop-down of "Recent" inside the drop-down of "File".
    // Hiding "Recent" therefore hides the way to 501, although 501 itself was not touched.
    EXPECT_NE(bars.FindControl(501), nullptr);
    EXPECT_EQ(bar->FindControl(501, true), nullptr);

    // Back to a plain menu: the hidden pop-up is left out, the separator kept.
    Menu back = drop->ToMenu();
    // The three items are "New", the separator made again from the group mark of "Open", and
    // "Open" itself, still grayed.
    ASSERT_EQ(back.GetMenuItemCount(), 3);
    EXPECT_TRUE(back.Items()[1].flags & MF_SEPARATOR);
    EXPECT_TRUE(back.Items()[2].flags & MF_GRAYED);
}

TEST(CommandBarKit, ControlValuesStayInRange) {
    CommandBars bars;
    CommandBar* bar = bars.Add(1, "Bar");
    BarControl* combo = bar->Add(ControlComboBox, 5);
    combo->AddString("a");
    combo->AddString("b");
    EXPECT_TRUE(combo->SetCurSel(1));
    EXPECT_EQ(combo->GetEditText(), "b");
    // Two strings allow the indexes 0 and 1. An index past the end is refused and the former
    // selection stays, rather than being clamped as the slider position is below.
    EXPECT_FALSE(combo->SetCurSel(2));
    EXPECT_EQ(combo->GetCurSel(), 1);
    BarControl* slider = bar->Add(ControlSlider, 6);
    slider->SetRange(0, 10);
    // Positions outside the range 0 to 10 move to the nearer end: 42 gives 10 and -3 gives 0.
    slider->SetPos(42);
    EXPECT_EQ(slider->GetPos(), 10);
    slider->SetPos(-3);
    EXPECT_EQ(slider->GetPos(), 0);
}

struct RibbonFixture : ::testing::Test {
    // This must stay declared before ribbon, whose initialiser calls it; members are initialised
    // in declaration order.
    CommandBars bars;
    RibbonBar* ribbon = bars.AddRibbonBar("The Ribbon");
    void SetUp() override {
        ribbon->AddTab(1, "One");
        ribbon->AddTab(2, "Two")->SetVisible(false);
        RibbonTab* three = ribbon->AddTab(3, "Three");
        three->SetEnabled(false);
        RibbonGroup* g = ribbon->GetTab(0)->AddGroup(10, "Group");
        // Controls 11 and 21 are out of sight for different reasons: 11 carries the hide flag in a
        // visible tab, while 21 has no flag but sits in the hidden tab.
        g->Add(ControlButton, 11, "Hidden")->SetHideFlag(true);
        ribbon->GetTab(1)->AddGroup(20)->Add(ControlButton, 21);
        for (UINT id : {100u, 101u, 102u})
            ribbon->AddQuickAccessControl(id);
        // Called after the three ids are in place, so that a later reset has all of them to return
        // to.
        ribbon->SetQuickAccessResetState();
    }
};

TEST_F(RibbonFixture, SelectionSkipsHiddenAndDisabledTabsAndHonoursTheVeto) {
    bool veto = false;
    int asked = 0;
    // The hook holds veto and asked by reference, so changing veto further down changes its answer
    // without installing it again.
    ribbon->SetSelChangingHook([&](RibbonTab*) {
        ++asked;
        return !veto;
    });
    EXPECT_TRUE(ribbon->SelectTab(0));
    EXPECT_FALSE(ribbon->SelectTab(1)); // hidden
    EXPECT_FALSE(ribbon->SelectTab(2)); // disabled
    EXPECT_FALSE(ribbon->SelectTab(7));
    ribbon->GetTab(1)->SetVisible(true);
    veto = true;
    EXPECT_FALSE(ribbon->SelectTab(1));
    EXPECT_EQ(ribbon->GetSelectedIndex(), 0);
    veto = false;
    EXPECT_TRUE(ribbon->SelectTab(1));
    // The hook is asked only about tabs that could be selected: once for tab 0, once for the
    // vetoed try at tab 1 and once for the accepted one. The hidden, disabled and out-of-range
    // tries are refused before it runs.
    EXPECT_EQ(asked, 3);
}

TEST_F(RibbonFixture, FindsControlsInTabsGroupsAndTheQuickAccessBar) {
    EXPECT_NE(bars.FindControl(11), nullptr);          // hidden, in a group
    EXPECT_NE(bars.FindControl(21), nullptr);          // in a hidden tab
    EXPECT_EQ(ribbon->FindControl(21, true), nullptr); // not when only visible ones count
    EXPECT_NE(bars.FindControl(101), nullptr);
    EXPECT_EQ(bars.FindControl(999), nullptr);
}

TEST_F(RibbonFixture, QuickAccessAndMinimisedStateSurviveTheBarState) {
    // Index 1 is id 101, which leaves 100 and 102 to be saved.
    ribbon->GetQuickAccessControls().Remove(1);
    ribbon->SetRibbonMinimized(true);
    const auto bytes = bars.SaveBarState();

    CommandBars again;
    RibbonBar* r = again.AddRibbonBar("The Ribbon");
    for (UINT id : {100u, 101u, 102u})
        r->AddQuickAccessControl(id);
    // The reset state is recorded before loading, while all three ids are present. That is why the
    // reset further down brings 101 back although the loaded list lacks it.
    r->SetQuickAccessResetState();
    ASSERT_TRUE(again.LoadBarState(bytes));
    EXPECT_EQ(r->GetQuickAccessIds(), (std::vector<UINT>{100, 102}));
    EXPECT_TRUE(r->IsRibbonMinimized());
    r->ResetQuickAccessControls();
    EXPECT_EQ(r->GetQuickAccessIds(), (std::vector<UINT>{100, 101, 102}));
    EXPECT_TRUE(r->GetQuickAccessControls().GetControl(0)->GetControlFlags() & BarFlagNoMovable);

    // A broken ribbon part leaves the ribbon alone.
    auto broken = bytes;
    broken.resize(broken.size() - 2);
    CommandBars third;
    RibbonBar* t = third.AddRibbonBar("The Ribbon");
    t->AddQuickAccessControl(5);
    // Loading still reports success when the last two bytes are cut off, so the return value does
    // not reveal the loss. The untouched id 5 and the ribbon staying open do.
    EXPECT_TRUE(third.LoadBarState(broken));
    EXPECT_EQ(t->GetQuickAccessIds(), (std::vector<UINT>{5}));
    EXPECT_FALSE(t->IsRibbonMinimized());
}

TEST_F(RibbonFixture, MinimisingGivesTheWorkingAreaTheRibbonsHeight) {
    const RECT client{0, 0, 800, 600};
    const RECT open = bars.RepositionBars(client);
    ribbon->SetRibbonMinimized(true);
    const RECT shut = bars.RepositionBars(client);
    // The client area starts at 0, so the top of the remaining area equals the height the ribbon
    // takes. Minimised, that is just the tab row.
    EXPECT_EQ(shut.top, ribbon->GetTabRowHeight());
    EXPECT_EQ(open.top - shut.top, ribbon->GetExpandedHeight() - ribbon->GetTabRowHeight());
}

} // namespace
} // namespace wk

namespace wk {
namespace {

// A window holding a ribbon window: it records the commands that reach it and answers the
// update of control 11 (hidden while hideEleven).
class RibbonSite : public Wnd {
public:
    std::vector<UINT> commands;
    std::vector<UINT> notified; // the controls that reported their run
    bool hideEleven = false;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnAny(UINT id) { commands.push_back(id); }
    // Control 13 is taken by its notification; the others go on to their command.
    void OnExecute(UINT id, NMHDR* hdr, LRESULT* result) {
        // The cast relies on this notification code carrying an NMBARCONTROL whose header comes
        // first. A non-zero result marks the notification as handled, which keeps the command from
        // following.
        auto* nm = reinterpret_cast<NMBARCONTROL*>(hdr);
        notified.push_back(nm->control ? nm->control->GetID() : 0);
        *result = id == 13 ? 1 : 0;
    }
    // Disabling is unconditional, so a disabled control 11 proves that the update pass reached
    // this handler, whatever its visibility.
    void OnUpdateEleven(CmdUI* ui) {
        ui->Show(!hideEleven);
        ui->Enable(FALSE);
    }
};

WK_BEGIN_MESSAGE_MAP(RibbonSite, Wnd)
WK_ON_NOTIFY_RANGE(CBN_EXECUTE, 1, 0xFFFF, OnExecute)
WK_ON_COMMAND_RANGE(1, 0xFFFF, OnAny)
WK_ON_UPDATE_COMMAND_UI(11, OnUpdateEleven)
WK_END_MESSAGE_MAP()

TEST_F(RibbonFixture, RibbonWindowSendsCommandsSelectsTabsAndUpdatesControls) {
    // Declared ahead of the windows so that it is destroyed after them.
    test::Harness harness;
    RibbonSite site;
    ASSERT_TRUE(site.Create("RibbonSite", "", WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                            RECT{0, 0, 800, 600}, nullptr, 0));
    RibbonWindow window;
    ASSERT_TRUE(window.Create(ribbon, &site));
    RECT r{};
    window.GetWindowRect(&r);
    EXPECT_EQ(r.bottom - r.top, ribbon->GetThickness());
    EXPECT_EQ(window.GetRibbon(), ribbon);
    EXPECT_FALSE(FindWindowData(window.m_hWnd)->exStyle & WS_EX_LAYOUTRTL);

    BarControl* check = ribbon->GetTab(0)->GetGroup(0)->Add(ControlCheckBox, 12, "Check");
    user::RibbonCommand(window.m_hWnd, check);
    harness.Pump();
    EXPECT_EQ(site.commands, (std::vector<UINT>{12}));
    // Nothing in the test sets the check mark; running the control through the window turned it
    // on.
    EXPECT_TRUE(check->GetChecked());
    check->SetEnabled(false);
    user::RibbonCommand(window.m_hWnd, check); // a disabled control sends nothing
    harness.Pump();
    EXPECT_EQ(site.commands.size(), 1u);
    // Every run is notified first; a handler that takes it stops the command.
    BarControl* slider = ribbon->GetTab(0)->GetGroup(0)->Add(ControlSlider, 13, "Slider");
    user::RibbonCommand(window.m_hWnd, slider);
    harness.Pump();
    // Both lists collect over the whole test. A single 12 here also shows that the press on the
    // disabled check box was not even notified.
    EXPECT_EQ(site.notified, (std::vector<UINT>{12, 13}));
    EXPECT_EQ(site.commands, (std::vector<UINT>{12}));

    EXPECT_TRUE(ribbon->SelectTab(0));
    int asked = 0;
    // Refuses the first question and accepts from the second on. If the hidden tab reached the
    // hook, it would use up the refusal and the next call would succeed. Tab 0 is selected before
    // this line so that it does not count.
    ribbon->SetSelChangingHook([&](RibbonTab*) { return ++asked > 1; });
    EXPECT_FALSE(user::RibbonSelectTab(window.m_hWnd, 1)); // hidden
    ribbon->GetTab(1)->SetVisible(true);
    EXPECT_FALSE(user::RibbonSelectTab(window.m_hWnd, 1)); // refused by the hook
    EXPECT_TRUE(user::RibbonSelectTab(window.m_hWnd, 1));
    EXPECT_EQ(ribbon->GetSelectedIndex(), 1);

    // The update pass reaches the selected tab's controls, hidden ones included.
    ribbon->SelectTab(0);
    site.hideEleven = true;
    harness.GetApp().UpdateCmdUI();
    const BarControl* eleven = ribbon->FindControl(11);
    EXPECT_FALSE(eleven->IsVisible());
    EXPECT_FALSE(eleven->GetEnabled());
    // The fixture had already hidden control 11, so only this second pass shows that the handler's
    // Show changes visibility: it clears the hide flag set during SetUp.
    site.hideEleven = false;
    harness.GetApp().UpdateCmdUI();
    EXPECT_TRUE(eleven->IsVisible());

    // A right-to-left ribbon mirrors its window.
    CommandBars rtlBars;
    RibbonBar* rtl = rtlBars.AddRibbonBar("The Ribbon");
    // The direction is set before the window is created, and the window is then checked for the
    // mirrored style.
    rtl->SetRightToLeft(true);
    RibbonWindow mirrored;
    ASSERT_TRUE(mirrored.Create(rtl, &site, 0xE807));
    EXPECT_TRUE(FindWindowData(mirrored.m_hWnd)->exStyle & WS_EX_LAYOUTRTL);
    // The ribbon windows go before the site they were created under, and all of them before the
    // bars they show leave scope.
    mirrored.DestroyWindow();
    window.DestroyWindow();
    site.DestroyWindow();
}

} // namespace
} // namespace wk

namespace wk {
namespace {

TEST(CommandBarKit, ToolTipsNameTheShortcutAndTheDescriptionWhenAsked) {
    CommandBars bars;
    bars.GetShortcutManager().AddShortcut(7, "Ctrl+O");
    CommandBar* bar = bars.Add(1, "Bar");
    // The ampersand marks the access key and must not appear in the tip. This control has no
    // tooltip, so its caption is used; the other one has its own text, but neither shortcut nor
    // description, and reads the same in every row.
    BarControl* open = bar->Add(ControlButton, 7, "&Open");
    BarControl* plain = bar->Add(ControlButton, 8, "Plain");
    plain->SetTooltip("Plain tip");
    open->SetDescription("Opens a project.");
    struct Row {
        bool shortcuts, descriptions;
        const char *open, *plain;
    };
    const Row rows[] = {
        {false, false, "Open", "Plain tip"},
        {true, false, "Open (Ctrl+O)", "Plain tip"},
        {true, true, "Open (Ctrl+O)\nOpens a project.", "Plain tip"},
    };
    for (const Row& r : rows) {
        bars.GetCommandBarsOptions().shortcutsInTips = r.shortcuts;
        bars.GetToolTipContext().titleAndDescription = r.descriptions;
        EXPECT_EQ(bars.ToolTipText(*open), r.open);
        EXPECT_EQ(bars.ToolTipText(*plain), r.plain);
    }
    // Loading saved options keeps the tip settings.
    const auto saved = bars.SaveOptions();
    EXPECT_TRUE(bars.LoadOptions(saved));
    // The last row left this option on, so true is the value that loading has to preserve.
    EXPECT_TRUE(bars.GetCommandBarsOptions().shortcutsInTips);
}

} // namespace
} // namespace wk
