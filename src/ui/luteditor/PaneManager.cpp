/*
 * Runs the docking page of the LUT settings dialog. The host sets the four window pointers and
 * creates the page, then calls CreatePanes, which makes the windows and restores the stored
 * arrangement or builds the default one. A pane gets its window only when the docking manager
 * reports it shown, in OnDockingPaneNotify. Size changes, shows and relayouts end in
 * RepositionChildren, which gives the centre window what the docking frames leave. SaveLayout
 * stores the arrangement and then destroys the panes, so it has to run before they are gone.
 */
#include "ui/luteditor/PaneManager.h"

#include <mutex>

#include "base/langstrings/LanguageManager.h"
#include "platform/window/core/App.h"

namespace qc::ui {

namespace {
// Called inside the constructor's base initialiser, so the template exists before a page is
// created from its id. A template already registered under that id is kept.
void RegisterTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (wk::FindDialogTemplate(IDD_LUT_PANE_MANAGER))
            return;
        wk::DialogTemplate t;
        t.id = IDD_LUT_PANE_MANAGER;
        t.size = SIZE{400, 250};
        t.style = wk::WS_CHILD;
        wk::RegisterDialogTemplate(t);
    });
}

struct PaneSpec {
    UINT id;
    const char* key;
    const char* title;
};
// In the order the panes are made.
constexpr PaneSpec kPanes[] = {
    {kLutAdjustmentsPane, "Histogram.TabAdj", "Adjustments"},
    {kLutCoefficientsPane, "Histogram.TabCoeffs", "Coefficients"},
    {kLutControlPane, "Histogram.TabWeb", "Control"},
};

// Gives the index into m_Panes and into the window array of OnDockingPaneNotify, so the three must
// keep one order; it is not the order of kPanes. Pane 567 gives 1, and a foreign id gives -1.
int Slot(UINT id) {
    return id == kLutControlPane        ? 0
           : id == kLutCoefficientsPane ? 1
           : id == kLutAdjustmentsPane  ? 2
                                        : -1;
}
} // namespace

WK_BEGIN_MESSAGE_MAP(CPaneManager, wk::Dialog)
WK_ON_WM_SIZE()
WK_ON_MESSAGE(wk::WM_SHOWWINDOW, OnShowWindow)
WK_ON_MESSAGE(wk::WM_DOCKINGPANE_NOTIFY, OnDockingPaneNotify)
WK_END_MESSAGE_MAP()

CPaneManager::CPaneManager() : wk::Dialog((RegisterTemplate(), IDD_LUT_PANE_MANAGER)) {
    m_Frames.SetRelayout([this] {
        RECT client{};
        GetClientRect(&client);
        RepositionChildren(client);
    });
}

CPaneManager::~CPaneManager() {
    m_Frames.Clear();
    m_Manager.DestroyAll();
}

BOOL CPaneManager::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    // Keeps the page's own painting off its child windows, which could flicker otherwise.
    ModifyStyle(0, wk::WS_CLIPCHILDREN | wk::WS_CLIPSIBLINGS);
    return TRUE;
}

void CPaneManager::CreatePanes() {
    if (!GetSafeHwnd())
        return;
    const std::pair<wk::Dialog*, UINT> windows[] = {{m_pCentral, IDD_LUT_SCOPES},
                                                    {m_pControl, IDD_LUT_CONTROL},
                                                    {m_pCoefficients, IDD_LUT_COEFFICIENTS},
                                                    {m_pAdjustments, IDD_LUT_ADJUSTMENTS}};
    // A window that already exists is left as it is. The three pane windows stay hidden until a
    // docking pane takes them.
    for (const auto& [w, id] : windows)
        if (w && !w->GetSafeHwnd() && w->Create(id, this))
            w->ShowWindow(w == m_pCentral ? wk::SW_SHOW : wk::SW_HIDE);

    m_Manager.InstallDockingPanes(this);
    bool restored = false;
    if (wk::App* app = wk::App::Get()) {
        const std::string xml = app->GetProfileString(kLutLayoutSection, kLutLayoutEntry, "");
        wk::DockingLayout layout;
        if (!xml.empty() && layout.FromXml(xml)) {
            m_Manager.SetLayout(layout);
            // Only the three panes belong here.
            for (wk::DockingPane* pane : m_Manager.GetPanes())
                if (Slot(pane->GetID()) < 0)
                    m_Manager.DestroyPane(pane);
            restored = true;
        }
    }
    const wk::DpiValue dpi = wk::Dpi();
    // Scaled from 96 dpi: at 144 dpi 610 by 350 becomes 915 by 525. Multiplying before dividing
    // keeps the fraction.
    const LONG w = 610 * dpi.x / 96, h = 350 * dpi.y / 96;
    auto& language = base::CLanguageManager::Instance();
    // A restored layout may lack a pane, which is then made here; title and dock size are set on
    // restored panes too.
    for (const PaneSpec& spec : kPanes) {
        wk::DockingPane* pane = m_Manager.FindPane(spec.id);
        if (!pane) {
            pane = m_Manager.CreatePane(spec.id, RECT{0, 0, w, h}, wk::DockSide::Left);
            if (pane)
                pane->SetOptions(wk::DockingPaneNoCaption);
        }
        if (!pane)
            continue;
        pane->SetTitle(language.GetStringByKey(spec.key, spec.title));
        pane->SetDockSize(SIZE{w, h});
    }
    wk::DockingPane* control = m_Manager.FindPane(kLutControlPane);
    // Only the default arrangement is tabbed here; a restored one keeps its groups.
    if (!restored && control) {
        m_Manager.AttachPane(m_Manager.FindPane(kLutCoefficientsPane), control);
        m_Manager.AttachPane(m_Manager.FindPane(kLutAdjustmentsPane), control);
    }
    RECT client{};
    GetClientRect(&client);
    RepositionChildren(client);
    if (!restored && control) {
        m_Manager.ShowPane(control, false);
        RepositionChildren(client);
    }
    // Set last, so docking actions raised while the panes are built do not touch the captions.
    m_bReady = true;
}

void CPaneManager::RepositionChildren(RECT client) {
    const RECT free = m_Frames.Layout(client);
    if (m_pCentral && m_pCentral->GetSafeHwnd()) {
        m_pCentral->MoveWindow(free);
        m_pCentral->Invalidate();
        m_pCentral->UpdateWindow();
    }
}

void CPaneManager::Refresh() {
    if (!GetSafeHwnd())
        return;
    RECT client{};
    GetClientRect(&client);
    RepositionChildren(client);
}

void CPaneManager::OnSize(UINT, int cx, int cy) {
    Default();
    RepositionChildren(RECT{0, 0, cx, cy});
}

LRESULT CPaneManager::OnShowWindow(WPARAM show, LPARAM) {
    Default();
    if (show)
        Refresh();
    return 0;
}

LRESULT CPaneManager::OnDockingPaneNotify(WPARAM code, LPARAM l) {
    if (code == wk::DPN_SHOWWINDOW) {
        auto* pane = reinterpret_cast<wk::DockingPane*>(l);
        const int slot = pane ? Slot(pane->GetID()) : -1;
        // Attached once: a pane that already has a child is left alone at later shows.
        if (slot >= 0 && !pane->GetChild()) {
            wk::Wnd* windows[] = {m_pControl, m_pCoefficients, m_pAdjustments};
            if (windows[slot]) {
                pane->Attach(windows[slot]);
                m_Panes[size_t(slot)] = pane;
            }
        }
    } else if (code == wk::DPN_ACTION && m_bReady) {
        const auto* action = reinterpret_cast<const wk::DockingPaneAction*>(l);
        switch (action ? action->action : 0) {
        case wk::DockingActionDocked:
        case wk::DockingActionFloated:
        case wk::DockingActionAttached:
        case wk::DockingActionActivated:
            UpdateCaptions();
            break;
        default:
            break;
        }
    }
    return 1;
}

void CPaneManager::UpdateCaptions() {
    for (wk::DockingPane* pane : m_Manager.GetPanes()) {
        if (!pane->GetChild())
            continue;
        // Three panes in one group lose their captions, since the tabs name them. A closed or
        // auto-hidden pane gets its caption even in a group.
        const bool tabs =
            !pane->IsClosed() && pane->GetState() != wk::DockingState::AutoHide && pane->IsTabbed();
        pane->SetOptions(tabs ? wk::DockingPaneNoCaption : 0);
    }
}

void CPaneManager::ResetLayout() {
    wk::DockingPane* control = m_Manager.FindPane(kLutControlPane);
    if (!control)
        return;
    // Control is docked first because the other two attach to its group.
    m_Manager.DockPane(control, wk::DockSide::Left);
    if (wk::DockingPane* p = m_Manager.FindPane(kLutCoefficientsPane))
        m_Manager.AttachPane(p, control);
    if (wk::DockingPane* p = m_Manager.FindPane(kLutAdjustmentsPane))
        m_Manager.AttachPane(p, control);
    if (m_bReady)
        UpdateCaptions();
    if (control->GetChild())
        m_Manager.ShowPane(control, false);
    Refresh();
}

void CPaneManager::SaveLayout() {
    wk::DockingLayout layout;
    // Read before the panes are destroyed below. Without an app nothing is stored, but the panes
    // still go.
    m_Manager.GetLayout(layout);
    if (wk::App* app = wk::App::Get())
        app->WriteProfileString(kLutLayoutSection, kLutLayoutEntry, layout.ToXml());
    m_Frames.Clear();
    for (UINT id : {kLutControlPane, kLutCoefficientsPane, kLutAdjustmentsPane})
        if (wk::DockingPane* pane = m_Manager.FindPane(id))
            m_Manager.DestroyPane(pane);
    m_Panes = {};
    m_bReady = false;
    Refresh();
}

} // namespace qc::ui
