#pragma once
// The editor page's twelve docking panes (ids 110 to 121) around the scene window: their sizes
// for the screen, the default arrangement, panes added to an older saved arrangement, floating
// frames kept on their work area, the order they are destroyed in, and what the page does with
// the docking notifications. The page supplies titles, hosted windows, the saved arrangement and
// the screen through `Host`.

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/window/core/DockingPane.h"

namespace qc::ui {

enum EditorPaneId : UINT {
    PaneProjects = 110,
    PaneObjects = 111,
    PaneProperties = 112,
    PaneResources = 113,
    PaneTimeline = 114,
    PaneBasicEffects = 115,
    PaneTemplates = 116,
    PaneScopes = 117,
    PaneGrading = 118,
    PaneSources = 119,
    PaneKeyEditor = 120,
    PaneTemplatePreview = 121,
};
constexpr UINT kFirstEditorPane = 110;
constexpr UINT kLastEditorPane = 121;
constexpr UINT WM_EDITOR_PANES_CHANGED = 1208; // posted to the main window after a close

// Pane sizes in 96-DPI units for a screen of w × h pixels at the given DPI and a page client
// height (pixels).
struct EditorPaneSizes {
    int side = 0, properties = 0, sources = 0, grading = 0, preview = 0, bottom = 0, sideHeight = 0,
        scopes = 0;
    bool narrow = false;
};
EditorPaneSizes ComputeEditorPaneSizes(int screenW, int screenH, int dpiX, int dpiY,
                                       int clientHeight);

// The pane's title from its string ("tooltip\ntitle"): the second line, or the fallback.
std::string EditorPaneTitle(UINT id, const std::optional<std::string>& text);
const char* EditorPaneFallbackTitle(UINT id);
// The command (string) id behind a pane.
UINT EditorPaneCommand(UINT id);

// The pane behind a pane command (22093, 22094, ...) or a caption command (22115, 22116, ...);
// 0 for other ids.
UINT EditorPaneOfCommand(UINT command);
UINT EditorPaneOfCaptionCommand(UINT command);

// A frame moved onto its work area: shifted left/up when past the right/bottom edge, then onto
// the left/top edge when past those (the left and top edges win for frames larger than the area).
RECT KeepFrameOnWorkArea(RECT frame, RECT workArea);

class EditorPanes {
public:
    struct Host {
        std::function<std::optional<std::string>(UINT stringId)> loadString;
        // The saved arrangement "ProjectLayout" (none when absent or unreadable) and its saving.
        std::function<std::optional<std::string>()> loadSaved;
        std::function<void(const std::string&)> save;
        std::function<void(const std::string&)> log;
        int screenW = 1920, screenH = 1080, dpiX = 96, dpiY = 96;
        // The work area of the display a frame lies on.
        std::function<RECT(RECT frame)> workArea;
        bool templatesPaneExists = true;
        // The window each pane hosts (null: nothing to attach yet).
        std::function<wk::Wnd*(UINT id)> paneWindow;
        // Reactions to pane activation: timeline (114) and key editor (120) activated, properties
        // (112) deactivated, basic effects (115) slid out.
        std::function<void(UINT id, int action)> onAction;
        std::function<void()> postPanesChanged;
    };

    explicit EditorPanes(wk::DockingPaneManager& manager) : m_Manager(manager) {}
    Host& GetHost() { return m_Host; }

    bool Exist() const { return m_Manager.FindPane(PaneProjects) != nullptr; }
    // Creates the panes from the in-memory arrangement, the saved one or the default; nothing
    // when they exist. `client` is the page's client rectangle.
    void CreatePanes(RECT client);
    // Keeps the arrangement (saved under "ProjectLayout" when `save`, else in memory) and
    // destroys the panes; 114 only with `timelineToo`, 119 never.
    void DestroyPanes(bool timelineToo, bool save);
    // The answer to the docking notification.
    LRESULT OnDockingPaneNotify(WPARAM code, LPARAM l);
    // Whether the pane sat in an auto-hide panel when it was last closed.
    int GetClosedAutoHidden(UINT id) const;
    RECT RecalcLayout(RECT client) { return m_Manager.RecalcLayout(client); }

    // The view commands: a pane command opens a closed pane or closes an open one (the sources
    // and template preview panes, which may be merely hidden, are shown again when hidden); a
    // caption command flips the pane's caption. False for other ids and missing panes.
    bool OnPaneCommand(UINT command);
    struct CommandState {
        bool enabled = false, checked = false;
    };
    // Enabled when not busy, a project is open and the pane exists; checked when the pane is
    // open (pane commands) or shows its caption (caption commands).
    CommandState UpdatePaneCommand(UINT command, bool projectOpen, bool busy) const;
    // Opens a closed pane with focus, or remembers whether an open one is auto-hidden and closes
    // it; the second form shows a hidden (auto-hidden, not slid out) pane instead of closing it.
    void ShowOrHidePane(wk::DockingPane* pane);
    void ToggleEditorPane(wk::DockingPane* pane);
    void TogglePaneCaption(wk::DockingPane* pane);

    // The in-memory arrangement (null before the first CreatePanes), replaced by the layout
    // commands before CreatePanes runs again.
    wk::DockingLayout* GetLayout() const { return m_pLayout.get(); }
    void SetLayout(std::unique_ptr<wk::DockingLayout> layout) { m_pLayout = std::move(layout); }
    void DeleteLayout() { m_pLayout.reset(); }
    std::unique_ptr<wk::DockingLayout> TakeLayout() { return std::move(m_pLayout); }
    const EditorPaneSizes& GetSizes() const { return m_Sizes; }

private:
    wk::DockingPane* Pane(UINT id) const { return m_Manager.FindPane(id); }
    void KeepFloatingOnScreen();

    wk::DockingPaneManager& m_Manager;
    Host m_Host;
    std::unique_ptr<wk::DockingLayout> m_pLayout;
    EditorPaneSizes m_Sizes;
    std::array<int, 12> m_ClosedAutoHidden{};
};

} // namespace qc::ui
