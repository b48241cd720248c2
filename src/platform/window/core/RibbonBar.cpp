/*
 * Keeps the ribbon model (tabs holding groups holding controls, plus an application button and a
 * quick-access bar) and connects it to the window that shows it. RibbonBar owns the model and
 * derives its bar thickness from the minimized state; RibbonWindow keeps only a raw pointer to it
 * in the window's state, so the ribbon must outlive its use there. Model changes reach the screen
 * through Refresh, which syncs the window's peer. User actions come back through the functions in
 * namespace user, which change the model and then run the command or sync the peer again.
 */
#include "platform/window/core/RibbonBar.h"

#include <mutex>

#include "platform/window/core/App.h"
#include "platform/window/core/Controls.h"
#include "platform/window/core/PopupBar.h"

namespace wk {

RibbonGroup* RibbonTab::AddGroup(UINT id, std::string caption) {
    // Groups are held by unique_ptr, so the returned pointer stays valid when a later AddGroup
    // makes the vector reallocate.
    m_Groups.push_back(std::make_unique<RibbonGroup>(m_Owner, id, std::move(caption)));
    return m_Groups.back().get();
}

RibbonGroup* RibbonTab::GetGroup(int index) const {
    return index >= 0 && index < int(m_Groups.size()) ? m_Groups[size_t(index)].get() : nullptr;
}

RibbonGroup* RibbonTab::FindGroup(UINT id) const {
    for (const auto& g : m_Groups)
        if (g->GetID() == id)
            return g.get();
    return nullptr;
}

// With visibleOnly set, a hidden tab yields null at once and hidden groups are skipped, so a
// visible control inside a hidden container is not found.
BarControl* RibbonTab::FindControl(UINT id, bool visibleOnly) const {
    if (visibleOnly && !m_Visible)
        return nullptr;
    for (const auto& g : m_Groups) {
        if (visibleOnly && !g->IsVisible())
            continue;
        if (BarControl* c = g->FindControl(id, visibleOnly))
            return c;
    }
    return nullptr;
}

RibbonBar::RibbonBar(CommandBars* owner, std::string title)
    : CommandBar(owner, 0xE806, std::move(title)), m_QuickAccess(owner, kQuickAccessBarId, {}),
      m_SystemMenuButtons(owner, 0, {}) {
    SetDock(BarDock::Top);
    UpdateThickness();
}

RibbonTab* RibbonBar::AddTab(UINT id, std::string caption) {
    m_Tabs.push_back(std::make_unique<RibbonTab>(GetCommandBars(), id, std::move(caption)));
    return m_Tabs.back().get();
}

RibbonTab* RibbonBar::GetTab(int index) const {
    // The lower bound matters: m_Selected starts at -1, so GetSelectedTab passes -1 here and gets
    // null until a tab is selected.
    return index >= 0 && index < int(m_Tabs.size()) ? m_Tabs[size_t(index)].get() : nullptr;
}

RibbonTab* RibbonBar::FindTab(UINT id) const {
    // The first match wins. Several tabs may share id 0, in which case looking up 0 returns the
    // earliest one added.
    for (const auto& t : m_Tabs)
        if (t->GetID() == id)
            return t.get();
    return nullptr;
}

int RibbonBar::IndexOfTab(const RibbonTab* tab) const {
    for (size_t i = 0; i < m_Tabs.size(); ++i)
        if (m_Tabs[i].get() == tab)
            return int(i);
    return -1;
}

// Visibility and enabled state are checked before the same-index shortcut, so reselecting the
// current tab fails once it has been hidden. The shortcut returns true without asking the hook or
// raising the change count.
bool RibbonBar::SelectTab(int index) {
    RibbonTab* next = GetTab(index);
    if (!next || !next->IsVisible() || !next->GetEnabled())
        return false;
    if (index == m_Selected)
        return true;
    // The hook runs while m_Selected still holds the old index, so it can compare the old and next
    // tabs, and a veto leaves nothing to undo.
    if (m_SelChanging && !m_SelChanging(next))
        return false;
    m_Selected = index;
    ++m_SelChanges;
    Redraw();
    return true;
}

BarControl* RibbonBar::AddSystemButton(UINT id) {
    // A second call destroys the earlier button, so pointers obtained from a previous call must
    // not be kept.
    m_SystemButton = std::make_unique<BarControl>(this, ControlPopup, id, std::string());
    return m_SystemButton.get();
}

BarControl* RibbonBar::AddQuickAccessControl(UINT id, int style) {
    BarControl* c = m_QuickAccess.Add(ControlButton, id);
    if (c) {
        c->SetStyle(style);
        c->SetControlFlags(c->GetControlFlags() | BarFlagNoMovable);
    }
    return c;
}

// Stores id, style and caption by value, so the snapshot does not depend on the controls that a
// reset removes. Calling it again replaces the earlier snapshot.
void RibbonBar::SetQuickAccessResetState() {
    m_QuickAccessReset.clear();
    for (int i = 0; i < m_QuickAccess.GetControlCount(); ++i) {
        const BarControl* c = m_QuickAccess.GetControl(i);
        m_QuickAccessReset.push_back({c->GetID(), c->GetStyle(), c->GetCaption()});
    }
}

// Rebuilds the bar from the snapshot in its saved order. If no snapshot was taken, the bar ends up
// empty.
void RibbonBar::ResetQuickAccessControls() {
    m_QuickAccess.RemoveAll();
    for (const auto& e : m_QuickAccessReset)
        if (BarControl* c = AddQuickAccessControl(e.id, e.style))
            c->SetCaption(e.caption);
}

std::vector<UINT> RibbonBar::GetQuickAccessIds() const {
    std::vector<UINT> ids;
    for (int i = 0; i < m_QuickAccess.GetControlCount(); ++i)
        ids.push_back(m_QuickAccess.GetControl(i)->GetID());
    return ids;
}

// Rebuilds the bar in the order of ids, taking style and caption from the reset snapshot. With a
// snapshot of 10 and 20, the list {20, 30} gives 20 its saved look and 30 a plain ButtonIcon with
// no caption set here.
void RibbonBar::SetQuickAccessIds(const std::vector<UINT>& ids) {
    m_QuickAccess.RemoveAll();
    for (UINT id : ids) {
        const QuickAccessEntry* known = nullptr;
        // There is no break, so if the snapshot holds an id twice the later entry is used.
        for (const auto& e : m_QuickAccessReset)
            if (e.id == id)
                known = &e;
        BarControl* c = AddQuickAccessControl(id, known ? known->style : ButtonIcon);
        if (c && known)
            c->SetCaption(known->caption);
    }
}

void RibbonBar::SetRibbonMinimized(bool on) {
    if (m_Minimized == on)
        return;
    m_Minimized = on;
    // The thickness must change before the layout is requested, since the layout should see the
    // new height. With the default sizes, minimizing takes it from 148 to 52.
    UpdateThickness();
    DelayLayout();
    if (CommandBars* bars = GetCommandBars())
        bars->RecalcFrameLayout();
}

void RibbonBar::UpdateThickness() {
    SetThickness(m_Minimized ? m_TabRowHeight : m_ExpandedHeight);
}

// The search order decides which control wins when an id occurs twice: the tab row's own controls,
// then the tabs in order, the application button, its menu, the menu's bottom buttons and last the
// quick-access bar. The bottom buttons are searched only when an application button exists.
BarControl* RibbonBar::FindControl(UINT id, bool visibleOnly) const {
    if (BarControl* c = CommandBar::FindControl(id, visibleOnly))
        return c;
    for (const auto& t : m_Tabs)
        if (BarControl* c = t->FindControl(id, visibleOnly))
            return c;
    if (m_SystemButton) {
        if (m_SystemButton->GetID() == id)
            return m_SystemButton.get();
        if (CommandBar* menu = m_SystemButton->GetCommandBar())
            if (BarControl* c = menu->FindControl(id, visibleOnly))
                return c;
        if (BarControl* c = m_SystemMenuButtons.FindControl(id, visibleOnly))
            return c;
    }
    return m_QuickAccess.FindControl(id, visibleOnly);
}

LRESULT GenericDefWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l);

namespace {

LRESULT RibbonWindowProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    return GenericDefWindowProc(h, msg, w, l);
}

} // namespace

BOOL RibbonWindow::Create(RibbonBar* ribbon, Wnd* parent, UINT id) {
    static std::once_flag once;
    // The window class is registered once per process, however many ribbon windows are created.
    std::call_once(once, [] {
        WindowRegistry::RegisterClassProc(kRibbonWindowClass, RibbonWindowProc, true);
    });
    if (!ribbon || !parent)
        return FALSE;
    RECT client{};
    parent->GetClientRect(&client);
    const RECT r{0, 0, client.right, ribbon->GetThickness()};
    if (!Wnd::Create(kRibbonWindowClass, ribbon->GetTitle(),
                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, r, parent, id))
        return FALSE;
    // The state must be attached before Refresh below, because GetRibbon reads the ribbon from it.
    if (WindowData* d = FindWindowData(m_hWnd)) {
        auto state = std::make_unique<RibbonWindowState>();
        state->ribbon = ribbon;
        d->control = std::move(state);
    }
    if (App* app = App::Get())
        app->AddCmdUIProvider(this);
    Refresh();
    return TRUE;
}

RibbonWindow::~RibbonWindow() {
    if (App* app = App::Get())
        app->RemoveCmdUIProvider(this);
}

void RibbonWindow::UpdateCommandUI() {
    RibbonBar* ribbon = GetRibbon();
    Wnd* owner = GetOwner();
    if (!ribbon || !owner)
        return;
    bool changed = false;
    // Writes back only values that the owner set and that differ from the control's current ones.
    // If a handler disables an enabled control, the first pass marks a change; the next pass finds
    // them equal, so repeated updates cause no needless refresh. Controls with id 0 have no
    // command to ask about.
    auto update = [&](BarControl* c) {
        if (!c || c->GetID() == 0 || (c->GetControlFlags() & BarFlagManualUpdate))
            return;
        CmdUIState ui;
        ui.m_nID = c->GetID();
        ui.m_pControl = c;
        ui.DoUpdate(owner, FALSE);
        if (ui.m_bEnableChanged && c->GetEnabled() != ui.enabled)
            c->SetEnabled(ui.enabled), changed = true;
        if (ui.checkSet && c->GetCheckState() != ui.checked)
            c->SetCheckState(ui.checked), changed = true;
        if (ui.textSet && c->GetCaption() != ui.text)
            c->SetCaption(ui.text), changed = true;
        if (ui.visibleSet && c->IsVisible() != ui.visible)
            c->SetVisible(ui.visible), changed = true;
    };
    auto updateBar = [&](const CommandBar& bar) {
        for (int i = 0; i < bar.GetControlCount(); ++i)
            update(bar.GetControl(i));
    };
    updateBar(*ribbon);
    updateBar(ribbon->GetQuickAccessControls());
    // Only the selected tab is updated, so controls on other tabs keep their last state until
    // their tab is selected and another update runs.
    if (RibbonTab* tab = ribbon->GetSelectedTab())
        for (int g = 0; g < tab->GetGroupCount(); ++g)
            updateBar(*tab->GetGroup(g));
    if (changed)
        Refresh();
}

bool RibbonWindow::ShowDropDown(BarControl* control) {
    if (!m_hWnd || !control || !control->GetEnabled() || !control->GetCommandBar())
        return false;
    auto* s = GetControlState<RibbonWindowState>(m_hWnd);
    // A false result from the backend hook is not final; the drawn popup is tried next.
    if (s && s->showDropDown && s->showDropDown(control))
        return true;
    if (!PopupBar::NeedsDrawnPopup(*control->GetCommandBar()))
        return false;
    RECT r{};
    GetWindowRect(&r);
    return PopupBar::Open(*control, POINT{r.left, r.bottom}, NotifyTargetOf(m_hWnd)) != nullptr;
}

RibbonBar* RibbonWindow::GetRibbon() const {
    auto* s = GetControlState<RibbonWindowState>(m_hWnd);
    return s ? s->ribbon : nullptr;
}

int RibbonWindow::GetIdealWidth() const {
    WindowData* d = m_hWnd ? FindWindowData(m_hWnd) : nullptr;
    return d && d->peer ? d->peer->GetIdealWidth() : 0;
}

void RibbonWindow::Refresh() {
    if (m_hWnd) {
        // The mirrored style is pushed before the state and only when the bit is not yet set, so
        // later calls sync the state alone.
        if (WindowData* d = FindWindowData(m_hWnd); d && (d->exStyle & WS_EX_LAYOUTRTL) == 0 &&
                                                    GetRibbon() && GetRibbon()->IsRightToLeft()) {
            d->exStyle |= WS_EX_LAYOUTRTL;
            SyncPeer(m_hWnd, SyncStyle);
        }
        SyncPeer(m_hWnd, SyncState);
    }
}

namespace user {

void RibbonCommand(HWND h, BarControl* control) {
    WindowData* d = FindWindowData(h);
    if (!d || !control || !control->GetEnabled() || (d->style & WS_DISABLED))
        return;
    // The check box is toggled before the command runs, so a handler that reads the control sees
    // the new value.
    if (control->GetType() == ControlCheckBox)
        control->SetChecked(!control->GetChecked());
    ExecuteControl(NotifyTargetOf(h), control, h);
}

bool RibbonSelectTab(HWND h, int index) {
    auto* s = GetControlState<RibbonWindowState>(h);
    if (!s || !s->ribbon)
        return false;
    const bool ok = s->ribbon->SelectTab(index);
    // The peer is synced even after a refusal, so it receives the selection the model still holds.
    SyncPeer(h, SyncState);
    return ok;
}

} // namespace user

} // namespace wk
