// The key-editor windows the key-editor manager keeps, one tab each after the "Scene" tab: opening,
// re-targeting, following the scene and closing them, and the commands the manager hands to the
// page of the selected tab.

#include <algorithm>

#include "model/container/ObjectsContainer.h"
#include "model/params/BaseParameter.h"
#include "ui/commands/CommandIds.h"
#include "ui/panes/KeyEditorWelcomePane.h"
#include "ui/timeline/TimeLineManager.h"
#include "ui/timelinecore/TimelineFinders.h"

namespace qc::timeline {

namespace {

// The static is built on first use and shared by all managers. It stays empty until
// SetKeyEditorWindowFactory fills it, which is why OpenKeyEditor tests it before making a window.
CTimeLineManager::KeyEditorWindowFactory& Factory() {
    static CTimeLineManager::KeyEditorWindowFactory factory;
    return factory;
}

// Key-editor tabs all carry this same value, so it can't tell one from another. The code matches a
// tab to its window by comparing the tab pointer in m_KeyEditorWindows.
constexpr wk::DWORD_PTR kKeyEditorTabData = wk::DWORD_PTR(-2);
constexpr UINT kParametersMenuCmd = ui::ID_CURVES_PARAMETERS;
constexpr UINT kToggleCaptionCmd = ui::ID_KEY_EDITOR_CAPTION;
constexpr UINT kKeyEditorTabsMenu = 267;

// Both ends of the range are included. OnKeyEditorCommand and OnUpdateKeyEditorCommand filter with
// the same two tests, so a change here affects handling and enabling together.
bool IsParametersCommand(UINT id) {
    return (id >= ui::ID_CURVES_PARAMETERS && id <= 35591) || id == kToggleCaptionCmd;
}
bool IsPathCommand(UINT id) {
    return id >= 7115 && id <= 7127;
}
// Parameters without a value-type name are of no common type (as the page's siblings).
bool SameValueType(const CBaseParameter* a, const CBaseParameter* b) {
    return a && b && !a->GetValueTypeName().empty() && a->HasSameValueType(b);
}

} // namespace

// A close click does not reach the base class, even without an owner, because the owner decides
// which tab goes and keeps its own lists in step with the control.
void CXTPTabControlEx::OnNavigateButtonClick(UINT button, wk::TabItem* item) {
    if (button == wk::TabNavigateClose) {
        if (m_pOwner)
            m_pOwner->OnTabNavigate(button, item);
        return;
    }
    wk::TabControl::OnNavigateButtonClick(button, item);
}

LRESULT CXTPTabControlEx::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    // A right click outside timeline mode becomes the parameters command, so the shown editor or
    // the tabs menu answers it. The tab under the pointer is not looked up, and returning 0 keeps
    // the message from the base class.
    if (msg == wk::WM_RBUTTONUP && m_pOwner && !m_pOwner->IsTimelineMode()) {
        m_pOwner->OnKeyEditorCommand(kParametersMenuCmd);
        return 0;
    }
    return wk::TabControl::WindowProc(msg, w, l);
}

bool CXTPTabControlEx::OnBeforeItemClick(wk::TabItem* item) {
    return !m_pOwner || m_pOwner->CanClickTab(item);
}

std::string CXTPTabControlEx::GetItemTooltip(const wk::TabItem* item) const {
    if (m_pOwner)
        if (std::optional<std::string> own = m_pOwner->GetTabTooltip(item))
            return *own;
    return wk::TabControl::GetItemTooltip(item);
}

bool CTimeLineManager::CanClickTab(const wk::TabItem* item) const {
    (void)item; // every item of the row is enabled
    return !m_pScene->IsBusy() && !m_pScene->IsPlaying() && !m_pScene->IsBuilding();
}

// Answers only when the object's title differs from the one the window remembered, for example
// "Door" now renamed "Gate". In the other cases nullopt lets the control use the tooltip stored by
// SetKeyEditorTabCaption.
std::optional<std::string> CTimeLineManager::GetTabTooltip(const wk::TabItem* item) const {
    if (!m_bTimelineMode && item)
        for (const auto& e : m_KeyEditorWindows) {
            if (e.tab != item)
                continue;
            CBaseObject* object = e.window->GetObject();
            const std::optional<std::string> remembered = e.window->GetRememberedObjectTitle();
            if (object && remembered && *remembered != object->GetTitle())
                return FormatKeyEditorTabTooltip(object, e.window->GetParameter());
            break;
        }
    return std::nullopt;
}

// Gives the selected page only when its window currently edits exactly this parameter. A parameter
// open in a tab that is not selected yields null.
IKeyEditorPage* CTimeLineManager::GetKeyEditorPageFor(const CBaseParameter* parameter) {
    CTimeLineManager& owner = KeyEditorOwner();
    IKeyEditorPage* page = owner.GetKeyEditorPage();
    if (!page || !parameter)
        return nullptr;
    for (const auto& e : owner.m_KeyEditorWindows)
        if (e.window->GetPage() == page)
            return e.window->GetParameter() == parameter ? page : nullptr;
    return nullptr;
}

void CXTPTabControlEx::OnItemsSwapped(wk::TabItem* first, wk::TabItem* second) {
    if (m_pOwner)
        m_pOwner->OnTabsSwapped(first, second);
}

// Windows already open are kept; the new factory serves later calls of OpenKeyEditor on any
// manager.
void CTimeLineManager::SetKeyEditorWindowFactory(KeyEditorWindowFactory factory) {
    Factory() = std::move(factory);
}

// Follows the links from timeline-mode managers to the one holding the key-editor tabs. A missing
// link or a link to itself ends the walk, so the result can still be in timeline mode and
// GetShownKeyEditorWindow checks for that.
CTimeLineManager& CTimeLineManager::KeyEditorOwner() {
    CTimeLineManager* m = this;
    while (m->m_bTimelineMode && m->m_pKeyEditorManager && m->m_pKeyEditorManager != m)
        m = m->m_pKeyEditorManager;
    return *m;
}

// The pointers are borrowed: the entries own the windows, and a pointer dangles once
// RemoveKeyEditorTab has dropped its entry.
std::vector<IKeyEditorWindow*> CTimeLineManager::GetKeyEditorWindows() {
    std::vector<IKeyEditorWindow*> out;
    for (const auto& e : KeyEditorOwner().m_KeyEditorWindows)
        out.push_back(e.window.get());
    return out;
}

wk::TabItem* CTimeLineManager::GetKeyEditorTab(const IKeyEditorWindow* window) {
    for (const auto& e : KeyEditorOwner().m_KeyEditorWindows)
        if (e.window.get() == window)
            return e.tab;
    return nullptr;
}

// Null means that the selected tab has no key-editor window, as with the "Scene" tab, or that no
// manager outside timeline mode was found.
IKeyEditorWindow* CTimeLineManager::GetShownKeyEditorWindow() {
    CTimeLineManager& owner = KeyEditorOwner();
    if (owner.m_bTimelineMode)
        return nullptr;
    wk::TabItem* selected = owner.m_LevelTabs.GetSelectedItem();
    for (const auto& e : owner.m_KeyEditorWindows)
        if (selected && e.tab == selected)
            return e.window.get();
    return nullptr;
}

// Brings m_pSelectedPage and the visible window in line with the tab control, so callers change
// the selection or remove tabs first and call this last.
void CTimeLineManager::ShowSelectedKeyEditorWindow() {
    IKeyEditorWindow* shown = GetShownKeyEditorWindow();
    m_pSelectedPage = shown ? shown->GetPage() : nullptr;
    for (const auto& e : m_KeyEditorWindows)
        if (wk::Wnd* w = e.window->GetWindow(); w && w->GetSafeHwnd())
            w->ShowWindow(e.window.get() == shown ? wk::SW_SHOW : wk::SW_HIDE);
    // The welcome page stands for the first tab.
    if (wk::Wnd* welcome = WelcomeWindow())
        welcome->ShowWindow(m_LevelTabs.GetCurSel() == 0 ? wk::SW_SHOW : wk::SW_HIDE);
}

wk::Wnd* CTimeLineManager::WelcomeWindow() const {
    return m_pWelcomePane && m_pWelcomePane->GetSafeHwnd() ? m_pWelcomePane.get() : nullptr;
}

// Hidden windows get the same rectangle as the shown one, so changing tabs needs only showing and
// hiding.
void CTimeLineManager::LayoutKeyEditorWindows() {
    if (m_bTimelineMode || !GetSafeHwnd())
        return;
    RECT c{}, tabs{};
    GetClientRect(&c);
    if (m_LevelTabs.GetSafeHwnd())
        m_LevelTabs.GetClientRect(&tabs);
    const int top = c.top + (tabs.bottom - tabs.top);
    // With a client height of 400, a tab row of 24 and a scroll bar of 17, the pages span 24 to
    // 383. At a height of 30 the difference would be 13, above the top edge, so the maximum gives
    // an empty page at 24 and not an inverted rectangle.
    const int bottom = std::max(top, int(c.bottom) - wk::GetSystemMetrics(wk::SM_CYHSCROLL));
    for (const auto& e : m_KeyEditorWindows)
        if (wk::Wnd* w = e.window->GetWindow(); w && w->GetSafeHwnd())
            w->MoveWindow(RECT{c.left, top, c.right, bottom});
    if (wk::Wnd* welcome = WelcomeWindow())
        welcome->MoveWindow(RECT{c.left, top, c.right, bottom});
}

// The caption changes only when forced and different, while the tooltip is rewritten on each call
// because it also depends on the object.
void CTimeLineManager::SetKeyEditorTabCaption(bool force, CBaseObject* object,
                                              CBaseParameter* parameter, wk::TabItem* tab) {
    if (!tab)
        return;
    if (force && parameter && tab->GetCaption() != parameter->GetDisplayName())
        tab->SetCaption(parameter->GetDisplayName());
    tab->SetTooltip(FormatKeyEditorTabTooltip(object, parameter));
    if (m_LevelTabs.GetSafeHwnd())
        m_LevelTabs.Invalidate();
}

// Tries three ways in order: select the tab that already edits the parameter, re-target a tab that
// lists it, and only then create a window. Returns null for null arguments or when no window can
// be made.
IKeyEditorWindow* CTimeLineManager::OpenKeyEditor(CBaseObject* object, CBaseParameter* parameter) {
    if (!object || !parameter)
        return nullptr;
    if (m_bTimelineMode) {
        if (!m_pKeyEditorManager || m_pKeyEditorManager == this)
            return nullptr;
        IKeyEditorWindow* window = m_pKeyEditorManager->OpenKeyEditor(object, parameter);
        // The pane is brought up only after the other manager has really opened or found a window.
        if (window && OnShowKeyEditorPane)
            OnShowKeyEditorPane();
        return window;
    }
    // This exact match must come before the re-targeting loop, otherwise another tab could be
    // switched to a parameter that already has its own.
    for (const auto& e : m_KeyEditorWindows)
        if (e.window->GetParameter() == parameter) {
            m_LevelTabs.SetSelectedItem(e.tab);
            ShowSelectedKeyEditorWindow();
            return e.window.get();
        }
    for (const auto& e : m_KeyEditorWindows) {
        IKeyEditorWindow* w = e.window.get();
        CBaseParameter* current = w->GetParameter();
        // A tab whose current parameter has no keys is not re-used. The others qualify only if
        // they list the parameter, show it and edit the same value type.
        if (!current || current->GetKeyPointCount() <= 0)
            continue;
        const auto listed = w->GetParameters();
        if (std::find(listed.begin(), listed.end(), parameter) == listed.end() ||
            !w->IsParameterShown(parameter) || !SameValueType(parameter, current))
            continue;
        w->SwitchToParameter(parameter);
        m_LevelTabs.SetSelectedItem(e.tab);
        ShowSelectedKeyEditorWindow();
        SetKeyEditorTabCaption(true, object, parameter, e.tab);
        return w;
    }
    if (!Factory())
        return nullptr;
    KeyEditorWindowInit init;
    init.object = object;
    init.parameter = parameter;
    init.parent = this;
    // Times handed to the window are relative to the object's start. With a start of 500, a
    // current time of 620 gives cursor 120, and a work area of 400 to 900 becomes -100 to 400, so
    // negative values are normal.
    init.origin = int(object->GetAbsoluteStartTime());
    if (CObjectsContainer* c = GetContainer())
        init.cursor = int(c->GetCurrentTime()) - init.origin;
    CTimeLineManager* timeline = m_pTimeLineManager ? m_pTimeLineManager : this;
    const auto [ws, we] = timeline->GetSavedWorkArea();
    init.workStart = ws - init.origin;
    init.workEnd = we - init.origin;
    init.events = timeline;
    std::unique_ptr<IKeyEditorWindow> window = Factory()(*this, init);
    if (!window)
        return nullptr;
    wk::TabItem* tab = m_LevelTabs.InsertItem(m_LevelTabs.GetItemCount(),
                                              parameter->GetDisplayName(), kKeyEditorTabData, true);
    // The raw pointer is taken before the move into the entry, which leaves the local unique_ptr
    // empty.
    IKeyEditorWindow* made = window.get();
    m_KeyEditorWindows.push_back({std::move(window), tab});
    if (IKeyEditorPage* page = made->GetPage())
        m_KeyEditorPages.push_back(page);
    SetKeyEditorTabCaption(true, object, parameter, tab);
    tab->SetData(kKeyEditorTabData);
    m_LevelTabItems.push_back(tab);
    // The window gets its place before it is shown for the first time.
    LayoutKeyEditorWindows();
    m_LevelTabs.SetSelectedItem(tab);
    ShowSelectedKeyEditorWindow();
    // Its ruler shows the markers of the object and of the levels above it.
    (m_pTimeLineManager ? m_pTimeLineManager : this)->RebuildPageMarkers();
    return made;
}

// Takes the window out of the lists first and then its tab. A tab without a window entry is still
// removed if m_LevelTabItems holds it; a null or unknown tab changes nothing there.
void CTimeLineManager::RemoveKeyEditorTab(wk::TabItem* tab, bool selectNext) {
    auto it = std::find_if(m_KeyEditorWindows.begin(), m_KeyEditorWindows.end(),
                           [tab](const KeyEditorEntry& e) { return e.tab == tab; });
    if (it != m_KeyEditorWindows.end()) {
        std::erase(m_KeyEditorPages, it->window->GetPage());
        if (m_pSelectedPage == it->window->GetPage())
            m_pSelectedPage = nullptr;
        // Holding the window here delays its destruction until the function returns, after the
        // selection has moved and the tab is gone, while lookups in m_KeyEditorWindows already
        // miss it.
        std::unique_ptr<IKeyEditorWindow> gone = std::move(it->window);
        m_KeyEditorWindows.erase(it);
    }
    const auto at = std::find(m_LevelTabItems.begin(), m_LevelTabItems.end(), tab);
    if (!tab || at == m_LevelTabItems.end())
        return;
    // The close button selects the tab after (the one before for the last); a removal the
    // nearest tab before it.
    const std::size_t i = std::size_t(at - m_LevelTabItems.begin());
    // With tabs Scene, A, B, C, closing B by its button selects C, while removing it from code
    // selects A. If another tab is selected, the selection stays.
    if (tab->IsSelected()) {
        if (selectNext && i + 1 < m_LevelTabItems.size())
            m_LevelTabs.SetSelectedItem(m_LevelTabItems[i + 1]);
        else if (i > 0)
            m_LevelTabs.SetSelectedItem(m_LevelTabItems[i - 1]);
    }
    // The index comes from the control and not from i, so the right item goes even if the two
    // orders differ. The iterator is used again below, so m_LevelTabItems must not change during
    // these calls.
    m_LevelTabs.DeleteItem(m_LevelTabs.IndexOf(tab));
    m_LevelTabItems.erase(at);
}

// Callers pass a separate list because each removal erases from m_KeyEditorWindows. Visibility is
// brought up to date once, after the last removal.
void CTimeLineManager::CloseKeyEditorWindows(const std::vector<IKeyEditorWindow*>& windows) {
    for (IKeyEditorWindow* w : windows)
        RemoveKeyEditorTab(GetKeyEditorTab(w), false);
    ShowSelectedKeyEditorWindow();
}

void CTimeLineManager::DestroyKeyEditorWindows() {
    std::vector<IKeyEditorWindow*> all;
    for (const auto& e : m_KeyEditorWindows)
        all.push_back(e.window.get());
    CloseKeyEditorWindows(all);
}

// Closes windows whose object the container no longer finds, or all of them when there is no
// container. With refresh set, the remaining ones also follow their object's new start, cursor and
// caption.
void CTimeLineManager::UpdateKeyEditorWindows(bool refresh) {
    if (m_bTimelineMode) {
        if (m_pKeyEditorManager && m_pKeyEditorManager != this)
            m_pKeyEditorManager->UpdateKeyEditorWindows(refresh);
        return;
    }
    CObjectsContainer* c = GetContainer();
    std::vector<IKeyEditorWindow*> gone;
    for (const auto& e : m_KeyEditorWindows) {
        IKeyEditorWindow* w = e.window.get();
        CBaseObject* old = w->GetObject();
        // The lookup goes by id, so a window can pass to a different object instance carrying the
        // same id. The old pointer is read for this and must still be valid here.
        CBaseObject* now = c && old ? c->FindObjectByID(old->GetObjectId()) : nullptr;
        if (!now) {
            gone.push_back(w);
            continue;
        }
        if (!refresh)
            continue;
        const int origin = int(now->GetAbsoluteStartTime());
        int cursor = 0;
        // The cursor is first put on the scene's time scale. A level opened at 200 with position
        // 50 gives 250, and for an object starting at 180 the window receives 70.
        if (m_pTimeLineManager && m_pTimeLineManager != this)
            cursor = m_pTimeLineManager->GetOpenedLevelStart() +
                     m_pTimeLineManager->m_TrackControl.GetTimeLinePosition();
        else
            cursor = int(c->GetCurrentTime());
        w->FollowObject(now, origin, cursor - origin);
        SetKeyEditorTabCaption(true, now, w->GetParameter(), e.tab);
    }
    // Closing waits until the loop is over, since erasing entries would invalidate its iterators,
    // and comes before the markers are rebuilt so that pages of closed windows are already
    // unlisted.
    CloseKeyEditorWindows(gone);
    if (refresh)
        RebuildPageMarkers();
}

// Windows that did not hold the parameter are left alone. One that loses its last parameter is
// closed, and the others are repainted.
void CTimeLineManager::RemoveObjectFromKeyEditors(CBaseParameter* parameter) {
    if (m_bTimelineMode) {
        if (m_pKeyEditorManager && m_pKeyEditorManager != this)
            m_pKeyEditorManager->RemoveObjectFromKeyEditors(parameter);
        return;
    }
    std::vector<IKeyEditorWindow*> empty;
    for (const auto& e : m_KeyEditorWindows) {
        IKeyEditorWindow* w = e.window.get();
        if (!w->RemoveParameter(parameter))
            continue;
        if (w->GetParameters().empty())
            empty.push_back(w);
        else
            w->Repaint();
    }
    CloseKeyEditorWindows(empty);
}

// Repaints only windows on this very object that edit or show one of the parameters. Null entries
// in the list are skipped.
void CTimeLineManager::OnParametersChanged(CBaseObject* object,
                                           const std::vector<CBaseParameter*>& parameters) {
    if (m_bTimelineMode) {
        if (m_pKeyEditorManager && m_pKeyEditorManager != this)
            m_pKeyEditorManager->OnParametersChanged(object, parameters);
        return;
    }
    for (const auto& e : m_KeyEditorWindows) {
        IKeyEditorWindow* w = e.window.get();
        if (!object || w->GetObject() != object)
            continue;
        const bool mine = std::any_of(parameters.begin(), parameters.end(), [w](CBaseParameter* p) {
            return p && (p == w->GetParameter() || w->IsParameterShown(p));
        });
        if (mine)
            w->Repaint();
    }
}

void CTimeLineManager::OnTabNavigate(UINT button, wk::TabItem* item) {
    if (button != wk::TabNavigateClose || !item || !item->IsClosable())
        return;
    if (m_pScene->IsPlaying() || m_pScene->IsBusy() || m_pScene->IsBuilding())
        return;
    if (m_bTimelineMode) {
        // In timeline mode the close button removes no tab here; it steps to level tab 0.
        StepLevelTab(0);
        return;
    }
    RemoveKeyEditorTab(item, true);
    ShowSelectedKeyEditorWindow();
}

// m_LevelTabItems must keep the control's order because RemoveKeyEditorTab picks the neighbour to
// select from it. If either tab is not in the list, the whole list is read again from the control.
void CTimeLineManager::OnTabsSwapped(wk::TabItem* first, wk::TabItem* second) {
    auto a = std::find(m_LevelTabItems.begin(), m_LevelTabItems.end(), first);
    auto b = std::find(m_LevelTabItems.begin(), m_LevelTabItems.end(), second);
    if (a != m_LevelTabItems.end() && b != m_LevelTabItems.end()) {
        std::iter_swap(a, b);
        return;
    }
    m_LevelTabItems.clear();
    for (int i = 0; i < m_LevelTabs.GetItemCount(); ++i)
        m_LevelTabItems.push_back(m_LevelTabs.GetItem(i));
}

// Returning true means the command is consumed, even where nothing happens, as for a path command
// while no key-editor window is shown.
bool CTimeLineManager::OnKeyEditorCommand(UINT id) {
    if (!IsParametersCommand(id) && !IsPathCommand(id))
        return false;
    if (IKeyEditorWindow* w = GetShownKeyEditorWindow()) {
        w->RunCommand(id);
        return true;
    }
    if (id == kParametersMenuCmd) {
        if (OnTrackKeyEditorMenu) {
            // A zero result means nothing was chosen. Any other id is sent back to this window as
            // an ordinary command.
            if (const UINT chosen = OnTrackKeyEditorMenu(kKeyEditorTabsMenu))
                SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(chosen), 0), 0);
        } else {
            TrackSwitchMenu(kKeyEditorTabsMenu);
        }
    } else if (id == kToggleCaptionCmd && OnTogglePaneCaption) {
        OnTogglePaneCaption();
    }
    return true;
}

bool CTimeLineManager::OnUpdateKeyEditorCommand(wk::CmdUI* ui) {
    const UINT id = ui->m_nID;
    if (!IsParametersCommand(id) && !IsPathCommand(id))
        return false;
    if (m_pScene->IsPlaying() || m_pScene->IsBusy() || m_pScene->IsBuilding()) {
        ui->Enable(FALSE);
        return true;
    }
    if (IKeyEditorWindow* w = GetShownKeyEditorWindow()) {
        // The window has the first say on the state; if it returns false, the command is enabled.
        if (!w->UpdateCommand(ui))
            ui->Enable(TRUE);
        return true;
    }
    // Without a shown window only these two commands have an effect in OnKeyEditorCommand, so the
    // rest are greyed.
    ui->Enable(id == kParametersMenuCmd || id == kToggleCaptionCmd);
    return true;
}

} // namespace qc::timeline
