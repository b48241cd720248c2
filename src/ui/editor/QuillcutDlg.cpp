/*
 * Ties the editor page together: child windows are made once, docking panes take them in, and each
 * relayout gives the scene window the rectangle the frames leave free. The three static factories
 * must be set before CreateChildWindows, which is the one place that calls them. CreatePanes
 * follows, and the panes reach their windows and report back through the host callbacks. A tree
 * selection changes the current project or scene at once, while the properties are refilled later
 * through a posted message. At the close, Done ends the pane windows' work before the panes are
 * saved and destroyed.
 */
#include "ui/editor/QuillcutDlg.h"

#include <cstdio>

#include "model/project/ProjectsManager.h"
#include "model/project/SceneSettings.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/PaintCanvas.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/ReportHelpers.h"

namespace qc::ui {

namespace {
// The factory sits in a function-local static, so it is constructed on first use and can be set
// before any page exists. All pages share it, and while it is empty no scene window is made.
CQuillcutDlg::SceneWindowFactory& Factory() {
    static CQuillcutDlg::SceneWindowFactory factory;
    return factory;
}

CQuillcutDlg::TransitionsPageFactory& TransitionsFactory() {
    static CQuillcutDlg::TransitionsPageFactory factory;
    return factory;
}

CQuillcutDlg::PaneWindowFactory& PaneFactory() {
    static CQuillcutDlg::PaneWindowFactory factory;
    return factory;
}

constexpr int VK_DELETE_KEY = 46;

// Pane windows in the order the page creates them, with the placeholders' ids.
constexpr UINT kPlaceholderOrder[] = {
    PaneScopes,     PaneGrading,   PaneObjects,  PaneTemplates, PaneTemplatePreview,
    PaneProperties, PaneResources, PaneTimeline, PaneKeyEditor, PaneSources};
} // namespace

// --- Placeholder -------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CPanePlaceholder, wk::Wnd)
WK_ON_WM_PAINT()
WK_END_MESSAGE_MAP()

BOOL CPanePlaceholder::CreatePlaceholder(const std::string& title, wk::Wnd* parent, UINT id,
                                         bool visible) {
    return Create("QcPanePlaceholder", title,
                  wk::WS_CHILD | wk::WS_CLIPSIBLINGS | (visible ? wk::WS_VISIBLE : 0),
                  RECT{0, 0, 200, 120}, parent, id);
}

// The title is read back from the window text given at creation, so no member holds it. The whole
// client area is filled on each paint before the centred text is drawn over it with a transparent
// background.
void CPanePlaceholder::OnPaint() {
    wk::PaintCanvas dc(this);
    RECT c{};
    GetClientRect(&c);
    dc.FillSolidRect(c, wk::GetSysColor(wk::COLOR_WINDOW));
    dc.SelectFont(GetFont());
    dc.SetBkMode(gfx::TRANSPARENT);
    dc.SetTextColor(wk::GetSysColor(wk::COLOR_GRAYTEXT));
    std::string title = GetWindowText();
    dc.DrawText(title, c, gfx::DT_CENTER | gfx::DT_VCENTER | gfx::DT_SINGLELINE);
}

// --- Context menu ------------------------------------------------------------------------------

std::optional<wk::Menu> ProjectsExplorerMenu(int subMenu) {
    // The loaded menu is a local that ends with this call, so the sub-menu is handed back as a
    // value and not as a pointer. A missing resource and a missing sub-menu both give nullopt.
    const std::optional<wk::Menu> menu = LoadMenuResource(IDR_PROJECTS_EXPLORER_MENU);
    const wk::Menu* sub = menu ? menu->GetSubMenu(subMenu) : nullptr;
    if (!sub)
        return std::nullopt;
    return *sub;
}

// --- The page ----------------------------------------------------------------------------------

WK_BEGIN_MESSAGE_MAP(CQuillcutDlg, wk::Dialog)
WK_ON_WM_SIZE()
WK_ON_MESSAGE(wk::WM_DOCKINGPANE_NOTIFY, OnDockingPaneNotify)
WK_ON_MESSAGE(WM_TREE_ITEM_CHOSEN, OnTreeItemChosenMessage)
WK_ON_MESSAGE(wk::XTPWM_PROPERTYGRID_NOTIFY, OnGridNotifyMessage)
WK_ON_NOTIFY(wk::TVN_SELCHANGED, IDC_PROJECTS_TREE, OnTreeSelChanged)
WK_ON_NOTIFY(wk::NM_CLICK, IDC_PROJECTS_TREE, OnTreeClick)
WK_ON_NOTIFY(wk::NM_DBLCLK, IDC_PROJECTS_TREE, OnTreeDblClk)
WK_ON_NOTIFY(wk::NM_RCLICK, IDC_PROJECTS_TREE, OnTreeRClick)
WK_ON_NOTIFY(wk::TVN_KEYDOWN, IDC_PROJECTS_TREE, OnTreeKeyDown)
WK_END_MESSAGE_MAP()

void CQuillcutDlg::SetSceneWindowFactory(SceneWindowFactory factory) {
    Factory() = std::move(factory);
}

void CQuillcutDlg::SetTransitionsPageFactory(TransitionsPageFactory factory) {
    TransitionsFactory() = std::move(factory);
}

void CQuillcutDlg::SetPaneWindowFactory(PaneWindowFactory factory) {
    PaneFactory() = std::move(factory);
}

// The frames can ask for a new layout whenever they change. The callback uses the overload without
// arguments, which does nothing while the page has no window.
CQuillcutDlg::CQuillcutDlg() : wk::Dialog(IDD_EDITOR_PAGE) {
    m_Frames.SetRelayout([this] { RecalcLayout(); });
}

// What the properties window shows is released first, while the grid and the pane objects still
// stand. The frames are cleared before the manager destroys the panes they refer to, the same
// order as in DestroyPanes.
CQuillcutDlg::~CQuillcutDlg() {
    ReleaseShown();
    m_Frames.Clear();
    m_PaneManager.DestroyAll();
}

// Fills the table of callbacks through which the panes reach the page. The string, load and save
// services are assigned as they stand now, so a service replaced later is seen only after another
// call; the log callback looks its service up for each line. The lambdas capture this, so they
// must not be called once the page is gone.
void CQuillcutDlg::SetupPaneHost() {
    EditorPanes::Host& host = m_Panes.GetHost();
    host.loadString = m_Services.loadString;
    host.loadSaved = m_Services.loadLayout;
    host.save = m_Services.saveLayout;
    host.log = [this](const std::string& line) {
        if (m_Services.log)
            m_Services.log(line);
        else
            QC_LOG_ERROR("%s", line.c_str());
    };
    host.screenW = wk::GetSystemMetrics(wk::SM_CXSCREEN);
    host.screenH = wk::GetSystemMetrics(wk::SM_CYSCREEN);
    host.dpiX = wk::Dpi().x;
    host.dpiY = wk::Dpi().y;
    // The work area is asked for at the frame's top-left corner, so a frame is measured against
    // the screen holding that corner. Without an app or backend, the full screen size from the
    // origin stands in.
    host.workArea = [](RECT frame) {
        wk::App* app = wk::App::Get();
        if (app && app->GetBackend())
            return app->GetBackend()->GetWorkArea(POINT{frame.left, frame.top});
        return RECT{0, 0, wk::GetSystemMetrics(wk::SM_CXSCREEN),
                    wk::GetSystemMetrics(wk::SM_CYSCREEN)};
    };
    host.paneWindow = [this](UINT id) { return GetPaneWindow(id); };
    host.onAction = [this](UINT id, int action) { OnPaneAction(id, action); };
    // The change is posted, not sent, so the parent reacts after the current pane operation has
    // returned and not in the middle of it. Without a parent nothing is told.
    host.postPanesChanged = [this] {
        if (wk::Wnd* main = GetParent())
            main->PostMessage(WM_EDITOR_PANES_CHANGED, 0, 0);
    };
}

void CQuillcutDlg::CreateChildWindows() {
    if (m_ChildrenCreated || !GetSafeHwnd())
        return;
    // Set before the work starts, so a second call returns at once. It also lets SetSceneWindow
    // and OnSize lay out the page while the rest of this method is still running.
    m_ChildrenCreated = true;
    SetupPaneHost();
    auto title = [this](UINT id) {
        return EditorPaneTitle(id, m_Services.loadString
                                       ? m_Services.loadString(EditorPaneCommand(id))
                                       : std::nullopt);
    };
    // A pane's window from the factory where the program has one, else a placeholder with the
    // pane's title; both start hidden.
    auto placeholder = [&](UINT id, bool visible) {
        // An empty factory and a factory that returns null both lead to the placeholder below. A
        // window from the factory is kept as a bare pointer and is never deleted here, so its
        // maker must keep it alive as long as the page uses it.
        if (wk::Wnd* w = PaneFactory() ? PaneFactory()(*this, id) : nullptr) {
            w->ShowWindow(wk::SW_HIDE);
            m_PaneWindows.emplace_back(id, w);
            return;
        }
        auto w = std::make_unique<CPanePlaceholder>();
        w->CreatePlaceholder(title(id), this, id, visible);
        m_Placeholders.emplace_back(id, std::move(w));
    };
    // Scopes and colour grading; the explorer; objects, templates and template preview; the
    // properties grid (hidden); resources.
    placeholder(PaneScopes, true);
    placeholder(PaneGrading, true);
    m_wndProjectsTree.CreateTree(this);
    placeholder(PaneObjects, true);
    placeholder(PaneTemplates, true);
    placeholder(PaneTemplatePreview, true);
    CreatePropertyGrid();
    placeholder(PaneResources, true);
    // The basic-effects panel: transitions properties, then the basic corrections.
    m_wndTaskPanel.Create(wk::WS_CHILD | wk::WS_CLIPSIBLINGS | wk::WS_CLIPCHILDREN | wk::WS_TABSTOP,
                          RECT{0, 0, 200, 120}, this, IDC_BASIC_EFFECTS);
    m_wndTaskPanel.SetTheme(ApplyTaskPanelStyle(&m_wndTaskPanel));
    m_wndTransitionsProperties.CreatePlaceholder("Transitions properties", &m_wndTaskPanel, 1,
                                                 true);
    m_wndTransitionsProperties.MoveWindow(RECT{0, 0, 200, 160});
    CreateBasicCorrections();
    // The transitions title is fixed, while the correction title comes from the string service. It
    // stays empty when the service is absent, finds nothing or gives an empty text, and AddGroup
    // below then gets "Basic correction".
    std::string transitions = "Transitions properties";
    std::string correction;
    if (m_Services.loadString)
        if (auto text = m_Services.loadString(IDS_BASIC_CORRECTION); text && !text->empty())
            correction = *text;
    wk::Wnd* transitionsPage =
        TransitionsFactory() ? TransitionsFactory()(*this, &m_wndTaskPanel) : nullptr;
    // The placeholder was already created as a child of the panel, so it is hidden when a real
    // page takes its group. Otherwise both would show in the same rectangle.
    if (transitionsPage) {
        m_wndTransitionsProperties.ShowWindow(wk::SW_HIDE);
        transitionsPage->MoveWindow(RECT{0, 0, 200, 160});
    }
    m_wndTaskPanel.AddGroup(0, transitions,
                            transitionsPage ? transitionsPage : &m_wndTransitionsProperties);
    m_wndTaskPanel.AddGroup(IDS_BASIC_CORRECTION,
                            correction.empty() ? "Basic correction" : correction,
                            &m_wndBasicCorrections);
    // Timeline and key editor (hidden), then the source viewer.
    placeholder(PaneTimeline, false);
    placeholder(PaneKeyEditor, false);
    placeholder(PaneSources, true);
    // Hides every placeholder, whatever visibility it was created with, so none shows at its
    // initial 200 by 120 rectangle before a pane takes it. The transitions placeholder is not in
    // this list and keeps its own state.
    for (auto& [id, w] : m_Placeholders)
        w->ShowWindow(wk::SW_HIDE);

    m_PaneManager.InstallDockingPanes(this);
    // The factory receives the page with its child windows made and the docking manager installed,
    // so it may already ask for them. SetSceneWindow lays the page out, then the window is hidden.
    if (Factory())
        SetSceneWindow(Factory()(*this));
    if (m_pSceneWindow && m_pSceneWindow->GetSafeHwnd())
        m_pSceneWindow->ShowWindow(wk::SW_HIDE);
    RecalcLayout();
}

// Three panes have fixed member windows. For the others the program's own windows are searched
// first, then the placeholders; an id is stored in just one of the two lists, because creation
// stops at the first kind that works. Unknown ids give null, and so do the listed ones before
// CreateChildWindows.
wk::Wnd* CQuillcutDlg::GetPaneWindow(UINT id) {
    switch (id) {
    case PaneProjects:
        return &m_wndProjectsTree;
    case PaneBasicEffects:
        return &m_wndTaskPanel;
    case PaneProperties:
        return &m_wndPropertyGrid;
    default:
        for (auto& [pid, w] : m_PaneWindows)
            if (pid == id)
                return w;
        for (auto& [pid, w] : m_Placeholders)
            if (pid == id)
                return w.get();
    }
    return nullptr;
}

void CQuillcutDlg::SetSceneWindow(wk::Wnd* window) {
    m_pSceneWindow = window;
    if (m_ChildrenCreated)
        RecalcLayout();
}

void CQuillcutDlg::CreatePanes() {
    if (!GetSafeHwnd())
        return;
    // The host is filled again because services may have been set since the child windows were
    // made, and the screen size and DPI may have changed.
    SetupPaneHost();
    RECT client{};
    GetClientRect(&client);
    m_Panes.CreatePanes(client);
    RecalcLayout(client);
}

// Does nothing when no panes exist, so a repeated call neither saves nor relayouts. Afterwards the
// scene window is fitted again to the area without panes.
void CQuillcutDlg::DestroyPanes(bool timelineToo, bool save) {
    if (!m_Panes.Exist())
        return;
    // The frames go first, so that every hosted window is back on the page.
    m_Frames.Clear();
    m_Panes.DestroyPanes(timelineToo, save);
    if (GetSafeHwnd())
        RecalcLayout();
}

// The frames are placed first, because only their layout tells which rectangle is left. The scene
// window is then moved there and repainted at once, without waiting for the next paint message.
void CQuillcutDlg::RecalcLayout(RECT client) {
    const RECT free = m_Frames.Layout(client);
    if (m_pSceneWindow && m_pSceneWindow->GetSafeHwnd()) {
        m_pSceneWindow->MoveWindow(free);
        m_pSceneWindow->Invalidate();
        m_pSceneWindow->UpdateWindow();
    }
}

bool CQuillcutDlg::CaptureArrangement(wk::DockingLayout& layout) const {
    if (m_Panes.Exist()) {
        m_PaneManager.GetLayout(layout);
        return true;
    }
    if (const wk::DockingLayout* held = m_Panes.GetLayout()) {
        layout = *held;
        return true;
    }
    return false;
}

void CQuillcutDlg::RecalcLayout() {
    if (!GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    RecalcLayout(client);
}

// The base handling runs first. Sizes that arrive before the child windows exist are ignored,
// since CreateChildWindows ends with its own layout.
void CQuillcutDlg::OnSize(UINT, int cx, int cy) {
    Default();
    if (m_ChildrenCreated)
        RecalcLayout(RECT{0, 0, cx, cy});
}

int CQuillcutDlg::OnIdle() {
    // The templates pane updates its synchronisation button; the scopes refresh while shown.
    for (UINT id : {UINT(PaneTemplates), UINT(PaneScopes)})
        if (auto* pane = dynamic_cast<IPageIdle*>(GetPaneWindow(id)))
            if (id != PaneScopes || GetPaneWindow(id)->IsWindowVisible())
                pane->OnPageIdle();
    // The pane holding the focus becomes the active one.
    if (wk::Wnd* focus = wk::Wnd::GetFocus()) {
        for (wk::DockingPane* pane : m_PaneManager.GetPanes()) {
            wk::Wnd* child = pane->GetChild();
            if (child && child->GetSafeHwnd() &&
                (child == focus || child->IsChild(focus) ||
                 child->GetSafeHwnd() == focus->GetSafeHwnd())) {
                // Idle runs often, so the active pane is set only when it differs; otherwise each
                // pass would activate the same pane again. The search ends at the first pane whose
                // window is, or contains, the focus.
                if (m_PaneManager.GetActivePane() != pane)
                    m_PaneManager.SetActivePane(pane);
                break;
            }
        }
    }
    return 0;
}

// The order matters: the divider is read while the grid still has its window, and the pane windows
// finish while their panes still exist. The panes are then saved and destroyed, and the layout
// held in memory is dropped last. IsDone turns true only after all of it.
void CQuillcutDlg::Done() {
    auto log = [this](const char* line) {
        if (m_Services.log)
            m_Services.log(line);
        QC_LOG_INFO("%s", line);
    };
    log("CQuillcutDlg::Done: start");
    if (m_Services.savePropertiesDivider && m_wndPropertyGrid.GetSafeHwnd())
        m_Services.savePropertiesDivider(m_wndPropertyGrid.GetViewDivider());
    if (m_Services.paneWindowsDone)
        m_Services.paneWindowsDone();
    DestroyPanes(true, true);
    m_Panes.DeleteLayout();
    log("CQuillcutDlg::Done: done");
    m_Done = true;
}

bool CQuillcutDlg::OnPaneCommand(UINT command) {
    if (!m_Panes.OnPaneCommand(command))
        return false;
    RecalcLayout();
    return true;
}

EditorPanes::CommandState CQuillcutDlg::UpdatePaneCommand(UINT command, bool projectOpen,
                                                          bool busy) const {
    return m_Panes.UpdatePaneCommand(command, projectOpen, busy);
}

// A closed pane is shown before it is floated, docked or auto-hidden. For example, "float" on a
// closed pane opens it, floats it, and returns true only if its state is then Floating. "dock",
// "hide" and "show" return true for any known pane. An unknown action returns before the relayout.
bool CQuillcutDlg::PaneRequest(UINT id, const std::string& action) {
    wk::DockingPane* pane = GetPane(id);
    if (!pane)
        return false;
    bool ok = true;
    if (action == "float") {
        if (pane->IsClosed())
            m_PaneManager.ShowPane(pane, false);
        m_Frames.FloatPane(pane);
        ok = pane->GetState() == wk::DockingState::Floating;
    } else if (action == "dock") {
        if (pane->IsClosed())
            m_PaneManager.ShowPane(pane, false);
        m_Frames.DockBack(pane);
    } else if (action == "hide") {
        m_PaneManager.ClosePane(pane);
    } else if (action == "show") {
        m_PaneManager.ShowPane(pane, true);
    } else if (action == "autohide") {
        if (pane->IsClosed())
            m_PaneManager.ShowPane(pane, false);
        ok = m_PaneManager.SetAutoHide(pane, true);
    } else {
        return false;
    }
    RecalcLayout();
    return ok;
}

LRESULT CQuillcutDlg::OnDockingPaneNotify(WPARAM w, LPARAM l) {
    return m_Panes.OnDockingPaneNotify(w, l);
}

// Timeline activation and properties deactivation count only with a current project, while the key
// editor is told even without one. When the basic-effects pane slides out, its contents are
// repainted here. Other actions are ignored.
void CQuillcutDlg::OnPaneAction(UINT id, int action) {
    project::CProjectsManager* manager = project::GetProjectsManager();
    project::CProject* current = manager ? manager->GetProject().Get() : nullptr;
    if (action == wk::DockingActionActivated && id == PaneTimeline && current) {
        if (m_Services.timelineActivated)
            m_Services.timelineActivated();
    } else if (action == wk::DockingActionActivated && id == PaneKeyEditor) {
        if (m_Services.keyEditorActivated)
            m_Services.keyEditorActivated();
    } else if (action == wk::DockingActionDeactivated && id == PaneProperties && current) {
        if (m_Services.clearPendingPropertyEdits)
            m_Services.clearPendingPropertyEdits(current);
    } else if (action == wk::DockingActionSlidOut && id == PaneBasicEffects) {
        m_wndTransitionsProperties.Invalidate();
        m_wndTaskPanel.RepaintChildren();
    }
}

// --- Projects explorer -------------------------------------------------------------------------

bool CQuillcutDlg::MoveMapMode() const {
    // Every explorer handler that acts on an item asks this first and returns while it is true, so
    // selection, clicks, menu and keys have no effect in that mode. Without a manager it is false.
    project::CProjectsManager* manager = project::GetProjectsManager();
    return manager && manager->IsMoveMapMode();
}

void CQuillcutDlg::OnTreeSelChanged(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    auto* tv = reinterpret_cast<wk::NMTREEVIEW*>(nm);
    OnProjectsTreeSelChanged(HTREEITEM(tv->itemNew));
}

void CQuillcutDlg::OnTreeClick(wk::NMHDR*, LRESULT* result) {
    *result = 0;
    // The item comes from the tree, not from the notification, whose header names no item. The
    // double and right clicks do the same, and a click on empty space gives a null item.
    OnProjectsTreeClick(m_wndProjectsTree.GetClickedItem());
}

void CQuillcutDlg::OnTreeDblClk(wk::NMHDR*, LRESULT* result) {
    *result = 0;
    OnProjectsTreeDblClk(m_wndProjectsTree.GetClickedItem());
}

void CQuillcutDlg::OnTreeRClick(wk::NMHDR*, LRESULT* result) {
    *result = 0;
    OnProjectsTreeRClick(m_wndProjectsTree.GetClickedItem());
}

void CQuillcutDlg::OnTreeKeyDown(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    OnProjectsTreeKeyDown(reinterpret_cast<wk::NMTVKEYDOWN*>(nm)->wVKey);
}

LRESULT CQuillcutDlg::OnTreeItemChosenMessage(WPARAM w, LPARAM) {
    OnTreeItemChosen(HTREEITEM(w));
    return 0;
}

// Choosing a project item makes that project current and leaves its current scene alone; choosing
// a scene item sets both. An item that belongs to no project changes neither, but the refresh, the
// layout and the posted message below still follow.
void CQuillcutDlg::OnProjectsTreeSelChanged(HTREEITEM item) {
    if (MoveMapMode() || !m_bActive)
        return;
    project::CProjectsManager* manager = project::GetProjectsManager();
    project::CProject* projectOf = m_wndProjectsTree.ProjectOf(item);
    project::CSceneSettings* scene = m_wndProjectsTree.SceneOf(item);
    if (projectOf && manager) {
        manager->SetCurrentProject(projectOf);
        // Walks all top-level items and sets bold to the result of the comparison, so the previous
        // project loses its bold in the same pass that marks the new one.
        for (HTREEITEM root = m_wndProjectsTree.GetRootItem(); root;
             root = m_wndProjectsTree.GetNextSiblingItem(root))
            m_wndProjectsTree.SetItemBold(root, m_wndProjectsTree.GetItemData(root) ==
                                                    reinterpret_cast<LPARAM>(projectOf));
        if (scene) {
            // The item of the scene that was current (the first while none was held) loses its
            // bold (found by its data).
            if (const project::SceneRef old = projectOf->GetCurrentScene(false)) {
                const HTREEITEM parent = m_wndProjectsTree.GetParentItem(item);
                for (HTREEITEM c = m_wndProjectsTree.GetChildItem(parent); c;
                     c = m_wndProjectsTree.GetNextSiblingItem(c))
                    if (m_wndProjectsTree.GetItemData(c) == reinterpret_cast<LPARAM>(old.Get()))
                        m_wndProjectsTree.SetItemBold(c, false);
            }
            projectOf->SetCurrentScene(scene);
            m_wndProjectsTree.SetItemBold(item, true);
        }
    }
    RefreshAfterProjectChange();
    if (m_Services.updateCommandBars)
        m_Services.updateCommandBars();
    RecalcLayout();
    // Posted so that the properties are refilled after the tree has finished its own selection
    // handling.
    PostMessage(WM_TREE_ITEM_CHOSEN, WPARAM(item), 0);
}

void CQuillcutDlg::RefreshAfterProjectChange() {
    if (m_Services.afterProjectChange)
        m_Services.afterProjectChange();
}

void CQuillcutDlg::OnTreeItemChosen(HTREEITEM item) {
    if (MoveMapMode())
        return;
    const CProjectsExplorer& tree = m_wndProjectsTree;
    // Mode by item data: a top-level item with data gives 0 and one without gives -1. Under a
    // parent with data, a child with data gives 1 and one without gives 0, the project. Under a
    // parent without data, and for no item, it stays -1.
    int mode = -1;
    if (const HTREEITEM parent = item ? tree.GetParentItem(item) : 0) {
        if (tree.GetItemData(parent))
            mode = tree.GetItemData(item) ? 1 : 0;
    } else if (item) {
        mode = tree.GetItemData(item) ? 0 : -1;
    }
    UpdatePropertiesWindow(mode);
}

// Clicking the item that is already selected changes no selection, so this message is what brings
// its properties back, for instance after an object was shown.
void CQuillcutDlg::OnProjectsTreeClick(HTREEITEM item) {
    if (MoveMapMode())
        return;
    if (item)
        PostMessage(WM_TREE_ITEM_CHOSEN, WPARAM(item), 0);
}

namespace {
// The current project has a scene the editor shows: the held current scene, or its first scene
// while none is held.
bool HasCurrentScene() {
    project::CProjectsManager* manager = project::GetProjectsManager();
    const project::ProjectRef project = manager ? manager->GetProject() : project::ProjectRef();
    return project && project->GetCurrentScene(false);
}
} // namespace

void CQuillcutDlg::OnProjectsTreeDblClk(HTREEITEM item) {
    if (MoveMapMode())
        return;
    OnProjectsTreeClick(item);
    // The objects pane is opened only when there is a scene to list; the click above has already
    // queued the properties for the item.
    if (item && HasCurrentScene())
        if (wk::DockingPane* objects = GetPane(PaneObjects)) {
            m_PaneManager.ShowPane(objects, true);
            RecalcLayout();
        }
}

void CQuillcutDlg::OnProjectsTreeRClick(HTREEITEM item) {
    if (MoveMapMode())
        return;
    OnProjectsTreeClick(item);
    // A scene item gets sub-menu 1 and a top-level item sub-menu 0. On empty space the choice
    // depends on the current project: 1 if it has a scene, otherwise 0.
    const bool sceneItem = item && m_wndProjectsTree.GetParentItem(item);
    const bool scenes = sceneItem || (!item && HasCurrentScene());
    std::optional<wk::Menu> menu = ProjectsExplorerMenu(scenes ? 1 : 0);
    if (!menu) {
        QC_LOG_WARNING("The projects explorer's menu is missing");
        return;
    }
    POINT pt{};
    wk::GetCursorPos(&pt);
    // The parent owns the menu, so the chosen command reaches the main window's handlers; the page
    // itself serves only when it has no parent.
    menu->TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON, pt.x, pt.y,
                         GetParent() ? GetParent() : this);
}

// Delete becomes the matching command for the selected item: a child item removes a scene, a
// top-level item closes a project. It is sent, not posted, so the command has run when this
// returns. The handler of that command decides what happens; nothing is removed here.
void CQuillcutDlg::OnProjectsTreeKeyDown(int vk) {
    if (MoveMapMode() || vk != VK_DELETE_KEY)
        return;
    const HTREEITEM item = m_wndProjectsTree.GetSelectedItem();
    if (!item)
        return;
    wk::Wnd* main = GetParent() ? GetParent() : this;
    const UINT command = m_wndProjectsTree.GetParentItem(item) ? ID_REMOVE_SCENE : ID_CLOSE_PROJECT;
    main->SendMessage(wk::WM_COMMAND, command, 0);
}

namespace {
// Translates the editor context's pane names into docking ids. A value outside the list gives 0,
// and the callers handle a pane that is not found.
UINT PaneIdOf(editor::IContextEditorPage::Pane pane) {
    switch (pane) {
    case editor::IContextEditorPage::kObjectsExplorerPane:
        return PaneObjects;
    case editor::IContextEditorPage::kTimelinePane:
        return PaneTimeline;
    case editor::IContextEditorPage::kPropertiesPane:
        return PaneProperties;
    case editor::IContextEditorPage::kSourceViewerPane:
        return PaneSources;
    case editor::IContextEditorPage::kResourcesPane:
        return PaneResources;
    }
    return 0;
}
} // namespace

int CQuillcutDlg::GetPaneState(Pane pane) const {
    const wk::DockingPane* p = GetPane(PaneIdOf(pane));
    // -1 means the pane does not exist, for example before CreatePanes; 0 means it is closed and 1
    // that it is not closed.
    return !p ? -1 : p->IsClosed() ? 0 : 1;
}

void CQuillcutDlg::ShowPane(Pane pane) {
    if (wk::DockingPane* p = GetPane(PaneIdOf(pane))) {
        m_PaneManager.ShowPane(p, true);
        // A tab brought to the front of its group is laid out (and shown) at once.
        if (GetSafeHwnd())
            RecalcLayout();
    }
}

} // namespace qc::ui
