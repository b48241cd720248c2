/*
 * Builds, restores and removes the editor's twelve docking panes (ids 110 to 121) and carries out
 * the commands that show, hide and caption them. CreatePanes takes the arrangement kept in
 * m_pLayout or the one the host has saved, adds the panes it lacks, and docks everything afresh
 * when there is none. DestroyPanes records the arrangement again, for the host or for the next
 * CreatePanes. The tables and m_ClosedAutoHidden are indexed by pane id minus kFirstEditorPane, so
 * their order must follow the ids. Settings, strings and pane windows come through the m_Host
 * callbacks, which are checked before they are called.
 */
#include "ui/editor/EditorPanes.h"
#include "ui/commands/CommandIds.h"

#include <algorithm>

namespace qc::ui {

namespace {

// Device pixels to 96-dpi units, rounded down: 1920 at 144 dpi gives 1280. At 96 dpi or less the
// value is unchanged.
int L(int x, int dpi) {
    return dpi > 96 ? x * 96 / dpi : x;
}
// The way back to device pixels, also rounded down, so a round trip can lose a unit: 101 at 120
// dpi gives 126, which L turns into 100.
LONG Px(int x, int dpi) {
    return dpi > 96 ? x * dpi / 96 : x;
}

// Guards each table lookup by id; an id outside the range would index past the arrays.
bool InRange(UINT id) {
    return id >= kFirstEditorPane && id <= kLastEditorPane;
}

// Creation order.
constexpr UINT kCreateOrder[] = {110, 111, 116, 121, 119, 114, 118, 120, 112, 113, 115, 117};
// Destruction order (114 only with the timeline, 119 never).
constexpr UINT kDestroyOrder[] = {110, 111, 112, 113, 117, 118, 120, 114, 115, 116, 121};

} // namespace

// Results are in 96-dpi units; CreatePanes scales them with Px. Widths grow with the screen from a
// 1920 wide base and never go below their minimum: at 96 dpi a 2560 wide screen gives side = 2560
// * 200 / 1920 = 266, a 1280 wide one stays at 200.
EditorPaneSizes ComputeEditorPaneSizes(int w, int h, int dpiX, int dpiY, int clientHeight) {
    EditorPaneSizes s;
    s.side = w == 0 ? 200 : std::max(200, L(w * 200 / 1920, dpiX));
    s.properties = std::max(250, L(w * 250 / 1920, dpiX));
    s.sources = std::max(400, L(w * 400 / 1920, dpiX));
    s.grading = std::max(1212, L(w * 1196 / 1920, dpiX) + 16);
    const int lw = L(w, dpiX);
    // Steps instead of scaling: 1400 units give 151, 1920 give 381 and 1921 give 427.
    s.preview = lw < 1401 ? 151 : lw < 1921 ? 381 : 427;
    // At 96 dpi a height of 768 would scale to 187 and is raised to 240; 1080 gives 264 and 1440
    // gives 352.
    s.bottom = std::max(L(h, dpiY) < 800 ? 240 : 264, L(h * 264 / 1080, dpiY));
    s.sideHeight = L(clientHeight, dpiY) - s.bottom;
    // Compared in device pixels, not in units as the preview width is.
    s.narrow = w < 1600;
    // The scopes lie below the properties and resources panes, so they take both widths (250 is
    // the width of pane 115). On a narrow screen those two share one tab group and the properties
    // width is enough.
    s.scopes = s.properties + (s.narrow ? 0 : 250);
    return s;
}

// Entries follow the pane ids from 110 on; 0 means that the id is not an editor pane.
UINT EditorPaneCommand(UINT id) {
    static constexpr UINT commands[] = {
        ID_VIEW_VIEWPROJECTS, ID_VIEW_OBJECTS_EXPLORER, ID_VIEW_VIEWPROPERTIES,
        ID_VIEW_RESOURCES,    ID_VIEW_TIMELINE,         ID_VIEW_BASIC_EFFECTS,
        ID_VIEW_TEMPLATES,    ID_VIEW_VIEWSCOPES,       ID_VIEW_VIEWADJUSTMENTS,
        ID_VIEW_SOURCES,      ID_VIEW_VIEWPARAMETERS,   ID_VIEW_TEMPLATE_PREVIEW};
    return InRange(id) ? commands[id - kFirstEditorPane] : 0;
}

const char* EditorPaneFallbackTitle(UINT id) {
    static constexpr const char* titles[] = {
        "Projects Explorer", "Objects Explorer",  "Properties window",
        "Resources window",  "Timeline window",   "Basic effects window",
        "Templates window",  "Histograms window", "Color grading",
        "Sources",           "Key editor window", "Template preview window"};
    return InRange(id) ? titles[id - kFirstEditorPane] : "";
}

// Command strings have the form "prompt\ntitle" and the part after the first line break is the
// title. A string without a break, or with nothing after it, gives the built-in title.
std::string EditorPaneTitle(UINT id, const std::optional<std::string>& text) {
    if (text) {
        const auto nl = text->find('\n');
        if (nl != std::string::npos && nl + 1 < text->size())
            return text->substr(nl + 1);
    }
    return EditorPaneFallbackTitle(id);
}

// Searches the command table backwards; 0 stands for a command that shows no pane, which
// OnPaneCommand uses to try the caption commands next.
UINT EditorPaneOfCommand(UINT command) {
    for (UINT id = kFirstEditorPane; id <= kLastEditorPane; ++id)
        if (EditorPaneCommand(id) == command)
            return id;
    return 0;
}

UINT EditorPaneOfCaptionCommand(UINT command) {
    static constexpr UINT captions[] = {
        ID_PROJECTS_CAPTION,  ID_OBJECTS_CAPTION,    ID_PROPERTIES_CAPTION,
        ID_RESOURCES_CAPTION, ID_TIMELINE_CAPTION,   ID_BASIC_EFFECTS_CAPTION,
        ID_TEMPLATES_CAPTION, ID_SCOPES_CAPTION,     ID_COLOR_GRADING_CAPTION,
        ID_SOURCES_CAPTION,   ID_KEY_EDITOR_CAPTION, ID_TEMPLATE_PREVIEW_CAPTION};
    for (UINT i = 0; i < 12; ++i)
        if (captions[i] == command)
            return kFirstEditorPane + i;
    return 0;
}

// Moves a frame without resizing it. On an area from 0 to 1920 a frame from 1800 to 2200 goes to
// 1520 to 1920.
RECT KeepFrameOnWorkArea(RECT f, RECT area) {
    if (f.left >= area.left && f.top >= area.top && f.right <= area.right &&
        f.bottom <= area.bottom)
        return f;
    const LONG w = f.Width(), h = f.Height();
    if (f.right > area.right)
        f.left = area.right - w;
    if (f.bottom > area.bottom)
        f.top = area.bottom - h;
    // Left and top are corrected last, so a frame larger than the area keeps its top left corner
    // inside and sticks out at the right or bottom.
    if (f.left < area.left)
        f.left = area.left;
    if (f.top < area.top)
        f.top = area.top;
    return RECT{f.left, f.top, f.left + w, f.top + h};
}

void EditorPanes::KeepFloatingOnScreen() {
    if (!m_Host.workArea)
        return;
    for (wk::DockingPane* pane : m_Manager.GetPanes()) {
        // Panes tabbed in one floating frame share it, so only the front one moves it.
        if (pane->GetState() != wk::DockingState::Floating || !pane->IsFront())
            continue;
        const RECT frame = m_Manager.GetFloatingFrame(pane);
        m_Manager.MoveFloatingFrame(pane, KeepFrameOnWorkArea(frame, m_Host.workArea(frame)));
    }
}

void EditorPanes::CreatePanes(RECT client) {
    if (Exist())
        return;
    bool restored = false;
    // The host's saved text is read only while no arrangement is held in memory; later calls reuse
    // m_pLayout, which DestroyPanes refreshes when it does not save. Text that fails to load
    // leaves restored false and leads to the default docking.
    if (!m_pLayout) {
        m_pLayout = std::make_unique<wk::DockingLayout>();
        const auto saved = m_Host.loadSaved ? m_Host.loadSaved() : std::nullopt;
        if (saved) {
            restored = m_pLayout->FromXml(*saved);
            if (!restored && m_Host.log)
                m_Host.log("CQuillcutDlg::CreatePanes: the saved pane arrangement does not load");
        }
    } else {
        restored = true;
    }
    if (restored) {
        m_Manager.SetLayout(*m_pLayout);
        // Panes that are not the editor's have no place here.
        for (wk::DockingPane* pane : m_Manager.GetPanes())
            if (!InRange(pane->GetID()))
                m_Manager.DestroyPane(pane);
    }
    // Taken after the restore and before the creation loop: once the loop has run, the new panes
    // can no longer be told from the restored ones.
    std::array<bool, 12> missing{};
    for (UINT id = kFirstEditorPane; id <= kLastEditorPane; ++id)
        missing[id - kFirstEditorPane] = !Pane(id);
    auto wasMissing = [&](UINT id) { return missing[id - kFirstEditorPane]; };

    m_Sizes = ComputeEditorPaneSizes(m_Host.screenW, m_Host.screenH, m_Host.dpiX, m_Host.dpiY,
                                     client.Height());
    const EditorPaneSizes& s = m_Sizes;
    struct Spec {
        UINT id;
        int w, h;
        wk::DockSide side;
        SIZE min;
    };
    // In 96-dpi units and looked up by id, so the rows must stay in id order even though creation
    // follows kCreateOrder.
    const Spec specs[] = {
        {110, s.side, s.sideHeight, wk::DockSide::Left, {100, 100}},
        {111, s.side, s.sideHeight, wk::DockSide::Left, {100, 100}},
        {112, s.properties, s.sideHeight, wk::DockSide::Right, {100, 100}},
        {113, s.properties, s.sideHeight, wk::DockSide::Right, {100, 100}},
        {114, 720, s.bottom, wk::DockSide::Bottom, {100, 100}},
        {115, 250, s.sideHeight, wk::DockSide::Right, {100, 100}},
        {116, s.side, s.sideHeight, wk::DockSide::Left, {100, 100}},
        {117, s.scopes, s.bottom, wk::DockSide::Right, {200, 100}},
        {118, s.grading, s.bottom, wk::DockSide::Bottom, {720, 158}},
        {119, s.sources, s.sideHeight, wk::DockSide::Left, {100, 100}},
        {120, 720, s.bottom, wk::DockSide::Bottom, {100, 100}},
        {121, s.preview, s.sideHeight, wk::DockSide::Left, {151, 151}},
    };
    const int dx = m_Host.dpiX, dy = m_Host.dpiY;
    for (UINT id : kCreateOrder) {
        const Spec& sp = specs[id - kFirstEditorPane];
        wk::DockingPane* pane = Pane(id);
        // A restored pane keeps its place, size and options; only a new one gets the default size
        // and these option bits. A caption the user turned on for the timeline or grading pane
        // therefore survives a restore.
        if (!pane) {
            pane = m_Manager.CreatePane(id, RECT{0, 0, Px(sp.w, dx), Px(sp.h, dy)}, sp.side);
            if (pane && (id == PaneTimeline || id == PaneGrading))
                pane->SetOptions(pane->GetOptions() | wk::DockingPaneNoCaption);
            if (pane && id == PaneScopes)
                pane->SetOptions(pane->GetOptions() | wk::DockingPaneNoAutoHide);
        }
        if (!pane)
            continue;
        // Title and minimum size are set on restored panes too, so they follow the current strings
        // and dpi.
        pane->SetTitle(EditorPaneTitle(
            id, m_Host.loadString ? m_Host.loadString(EditorPaneCommand(id)) : std::nullopt));
        pane->SetMinTrackSize(SIZE{Px(sp.min.cx, dx), Px(sp.min.cy, dy)});
        // Unlike the two panes above, the key editor loses its caption on each creation, restored
        // or not.
        if (id == PaneKeyEditor)
            pane->SetOptions(pane->GetOptions() | wk::DockingPaneNoCaption);
    }

    // Panes the restored arrangement lacks were just created at their default side and are now
    // placed next to their usual neighbours. 117 comes before 120, which is attached to it.
    if (restored) {
        if (wasMissing(118))
            m_Manager.AttachPane(Pane(118), Pane(114));
        if (wasMissing(117))
            m_Manager.DockPane(Pane(117), wk::DockSide::Bottom, Pane(115));
        if (wasMissing(120))
            m_Manager.AttachPane(Pane(120), Pane(117));
        if (wasMissing(119))
            m_Manager.DockPane(Pane(119), wk::DockSide::Right, Pane(110));
        if (wasMissing(121))
            m_Manager.DockPane(Pane(121), wk::DockSide::Right, Pane(110));
    } else {
        // Default arrangement: resources above the scopes, properties to the left of resources,
        // then the tab groups 110/111/116, 112/113, 114/118 and 117/120.
        m_Manager.DockPane(Pane(115), wk::DockSide::Top, Pane(117));
        m_Manager.DockPane(Pane(112), wk::DockSide::Left, Pane(115));
        m_Manager.DockPane(Pane(119), wk::DockSide::Right, Pane(110));
        m_Manager.DockPane(Pane(121), wk::DockSide::Right, Pane(110));
        m_Manager.AttachPane(Pane(111), Pane(110));
        m_Manager.AttachPane(Pane(116), Pane(110));
        m_Manager.AttachPane(Pane(113), Pane(112));
        m_Manager.AttachPane(Pane(118), Pane(114));
        m_Manager.AttachPane(Pane(120), Pane(117));
        if (s.narrow)
            m_Manager.AttachPane(Pane(115), Pane(112));
    }

    KeepFloatingOnScreen();

    // The template preview starts closed when it is new, and also when the host has no templates
    // pane for it to serve.
    if (wasMissing(121) || !m_Host.templatesPaneExists)
        m_Manager.ClosePane(Pane(121));
    if (!restored || wasMissing(119))
        m_Manager.ClosePane(Pane(119));

    m_Manager.RecalcLayout(client);

    if (!restored) {
        // Brings the timeline, properties and scopes to the front of the tab groups formed above.
        for (UINT id : {114u, 112u, 117u})
            m_Manager.ShowPane(Pane(id));
    } else if (wasMissing(120)) {
        // 120 was just attached to the group of 117; this makes 117 the tab in front.
        m_Manager.ShowPane(Pane(117));
    }
}

void EditorPanes::DestroyPanes(bool timelineToo, bool save) {
    if (!Exist())
        return;
    // The arrangement has to be read before the loop below removes the panes. With save it goes to
    // the host as XML, otherwise it stays in m_pLayout for the next CreatePanes.
    if (save) {
        wk::DockingLayout current;
        m_Manager.GetLayout(current);
        if (m_Host.save)
            m_Host.save(current.ToXml());
    } else {
        if (!m_pLayout)
            m_pLayout = std::make_unique<wk::DockingLayout>();
        m_Manager.GetLayout(*m_pLayout);
    }
    for (UINT id : kDestroyOrder) {
        if (id == PaneTimeline && !timelineToo)
            continue;
        m_Manager.DestroyPane(Pane(id));
    }
}

LRESULT EditorPanes::OnDockingPaneNotify(WPARAM code, LPARAM l) {
    // A pane gets its window when it is first shown; one that already has a child is left alone.
    if (code == wk::DPN_SHOWWINDOW) {
        auto* pane = reinterpret_cast<wk::DockingPane*>(l);
        if (!pane || pane->GetChild() || !InRange(pane->GetID()))
            return 0;
        if (m_Host.paneWindow)
            if (wk::Wnd* w = m_Host.paneWindow(pane->GetID()))
                pane->Attach(w);
        return 0;
    }
    if (code == wk::DPN_CLOSEPANE) {
        auto* pane = reinterpret_cast<wk::DockingPane*>(l);
        // Remembers whether the pane was auto-hidden as it closes, which GetClosedAutoHidden
        // reports later.
        if (pane && InRange(pane->GetID()))
            m_ClosedAutoHidden[pane->GetID() - kFirstEditorPane] =
                pane->GetState() == wk::DockingState::AutoHide;
        if (m_Host.postPanesChanged)
            m_Host.postPanesChanged();
        return 1;
    }
    if (code == wk::DPN_ACTION) {
        auto* a = reinterpret_cast<wk::DockingPaneAction*>(l);
        if (a && a->pane && InRange(a->pane->GetID()) && m_Host.onAction)
            m_Host.onAction(a->pane->GetID(), a->action);
        return 0;
    }
    return 0;
}

void EditorPanes::ShowOrHidePane(wk::DockingPane* pane) {
    if (!pane)
        return;
    if (pane->IsClosed()) {
        m_Manager.ShowPane(pane, true);
        return;
    }
    // Noted before ClosePane, while the pane still reports its old state.
    if (InRange(pane->GetID()))
        m_ClosedAutoHidden[pane->GetID() - kFirstEditorPane] =
            pane->GetState() == wk::DockingState::AutoHide;
    m_Manager.ClosePane(pane);
}

// An auto-hide pane resting at its edge slides out instead of closing; once it is out, the next
// call closes it through ShowOrHidePane.
void EditorPanes::ToggleEditorPane(wk::DockingPane* pane) {
    if (pane && pane->GetState() == wk::DockingState::AutoHide &&
        m_Manager.GetSlidOutPane() != pane) {
        if (InRange(pane->GetID()))
            m_ClosedAutoHidden[pane->GetID() - kFirstEditorPane] = 0;
        m_Manager.ShowPane(pane, true);
        return;
    }
    ShowOrHidePane(pane);
}

void EditorPanes::TogglePaneCaption(wk::DockingPane* pane) {
    if (!pane)
        return;
    // Flips only the caption bit; the layout is then computed again in the same rectangle, since
    // the caption changes the room left for the content.
    pane->SetOptions(pane->GetOptions() ^ wk::DockingPaneNoCaption);
    m_Manager.RecalcLayout(m_Manager.GetLayoutRect());
}

// True only when the command belongs to an existing pane; the change message is posted in that
// case alone. Sources and template preview use the toggle that slides an auto-hidden pane out
// first.
bool EditorPanes::OnPaneCommand(UINT command) {
    if (const UINT id = EditorPaneOfCommand(command)) {
        wk::DockingPane* pane = Pane(id);
        if (!pane)
            return false;
        if (id == PaneSources || id == PaneTemplatePreview)
            ToggleEditorPane(pane);
        else
            ShowOrHidePane(pane);
    } else if (const UINT cid = EditorPaneOfCaptionCommand(command)) {
        wk::DockingPane* pane = Pane(cid);
        if (!pane)
            return false;
        TogglePaneCaption(pane);
    } else {
        return false;
    }
    if (m_Host.postPanesChanged)
        m_Host.postPanesChanged();
    return true;
}

// While busy, without a project or without the pane, the default state is returned. Otherwise
// checked means "not closed" for a view command and "caption shown" for a caption command.
EditorPanes::CommandState EditorPanes::UpdatePaneCommand(UINT command, bool projectOpen,
                                                         bool busy) const {
    CommandState state;
    const UINT id = EditorPaneOfCommand(command);
    const UINT cid = id ? 0 : EditorPaneOfCaptionCommand(command);
    wk::DockingPane* pane = Pane(id ? id : cid);
    if (busy || !projectOpen || !pane)
        return state;
    state.enabled = true;
    state.checked = id ? !pane->IsClosed() : !(pane->GetOptions() & wk::DockingPaneNoCaption);
    return state;
}

// An id outside the editor's range gives 0, the same as a pane that was not auto-hidden when it
// closed.
int EditorPanes::GetClosedAutoHidden(UINT id) const {
    return InRange(id) ? m_ClosedAutoHidden[id - kFirstEditorPane] : 0;
}

} // namespace qc::ui
