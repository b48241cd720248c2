#pragma once
// The editor page: the main window's child that holds the editing screen below the ribbon. Its
// centre is the scene window; around it twelve docking panes carry the projects explorer, the
// properties window, the basic-effects panel, the timeline and the other pane windows. The page
// creates its child windows once, creates and destroys the panes, keeps the arrangement, answers
// the docking notifications, keeps the scene window in the area the panes leave free, reacts to
// the projects explorer and shuts the panes down in order.
//
// Pane windows whose own code comes later are placeholders showing the pane's title; each is
// replaced by its window under the same pane id.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/editorcontext/EditorContext.h"
#include "platform/window/core/Dialog.h"
#include "platform/window/core/DockingFrames.h"
#include "platform/window/core/DockingPane.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/TaskPanel.h"
#include "ui/colorpages/EffectsBasicCorrections.h"
#include "ui/colorpages/HSLVEffectsCurves.h"
#include "ui/colorpages/RGBYUVEffectsCurves.h"
#include "ui/commands/CommandIds.h"
#include "ui/editor/EditorPanes.h"
#include "ui/editor/ProjectsExplorer.h"
#include "ui/editor/PropertiesWindow.h"
#include "ui/propertygrid/CustomPropertyGrid.h"

namespace qc::ui {

class CJsonWriter;

constexpr UINT IDD_EDITOR_PAGE = 104;
constexpr UINT WM_TREE_ITEM_CHOSEN = 1207;
constexpr UINT IDC_PROPERTY_GRID = 112;
constexpr UINT IDC_BASIC_EFFECTS = 115;
constexpr UINT IDS_BASIC_CORRECTION = 24556;

// A pane window that is not built yet: a themed frame showing its title.
class CPanePlaceholder : public wk::Wnd {
public:
    BOOL CreatePlaceholder(const std::string& title, wk::Wnd* parent, UINT id, bool visible);

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnPaint();
};

// The projects explorer's context menu (menu resource 174): sub-menu 0 "Projects", 1 "Scenes";
// none when the resource is missing.
constexpr UINT IDR_PROJECTS_EXPLORER_MENU = 174;
std::optional<wk::Menu> ProjectsExplorerMenu(int subMenu);

// A pane window that takes part in the page's idle step (the templates pane's synchronisation
// button, the scopes' refresh while they are visible).
class IPageIdle {
public:
    virtual ~IPageIdle() = default;
    virtual void OnPageIdle() = 0;
};

// A row of a property grid by its caption path (captions joined with /, a leading .../ for any
// ancestors), and the automation's edits of it; the error text, empty when done.
wk::PGItem* FindGridItemByCaptionPathIn(const wk::PropertyGrid& grid, const std::string& path);
std::string GridSetTextIn(wk::PropertyGrid& grid, const std::string& path, const std::string& text);
std::string GridPressButtonIn(wk::PropertyGrid& grid, const std::string& path, int id);

class CQuillcutDlg : public wk::Dialog,
                     public editor::IEditorWindow,
                     public editor::IContextEditorPage {
public:
    // What the page needs from the program around it.
    struct Services {
        std::function<std::optional<std::string>(UINT id)> loadString;
        // The saved arrangement ("DockingPaneLayouts"/"ProjectLayout") and its saving.
        std::function<std::optional<std::string>()> loadLayout;
        std::function<void(const std::string&)> saveLayout;
        std::function<void(const std::string&)> log;
        // The current project drops its pending property edits (the properties pane lost focus).
        std::function<void(project::CProject*)> clearPendingPropertyEdits;
        // The timeline refreshes its playback position; the key editor re-synchronises.
        std::function<void()> timelineActivated, keyEditorActivated;
        // The main window's command bars are refreshed.
        std::function<void()> updateCommandBars;
        // The windows that follow the current project and scene (scene window, objects pane,
        // source viewer) re-read them.
        std::function<void()> afterProjectChange;
        // The pane windows end their work (objects, templates, scene window, resources, source
        // viewer, template preview), before the panes go at the close.
        std::function<void()> paneWindowsDone;
        // The resources pane selects and reveals the rows of the resources.
        std::function<void(const std::vector<ResourceRef>&)> selectResourceRows;
        // The objects pane selects the rows of the selected objects (revealRows: opening their
        // parents and scrolling them into view).
        std::function<void(bool ensureVisible, bool revealRows)> syncObjectsSelection;
        // The source viewer previews the resource on its source page.
        std::function<void(const ResourceRef&)> showSourceResource;
        // The properties grid's help panel ("ShowPropertiesHelp") and its name/value divider
        // ("PropertiesViewDivider"), read at creation and kept at the close.
        std::function<bool()> showPropertiesHelp;
        std::function<double()> propertiesDivider;
        std::function<void(double)> savePropertiesDivider;
    };
    // The window in the free rectangle (the scene window), made once by CreateChildWindows.
    using SceneWindowFactory = std::function<wk::Wnd*(CQuillcutDlg& page)>;
    static void SetSceneWindowFactory(SceneWindowFactory factory);
    // A pane's own window in place of its placeholder (null: the placeholder stays).
    // The window of a pane the program builds (null: the page shows a placeholder with the
    // pane's title). Asked for every pane but the explorer, the properties and basic effects.
    using PaneWindowFactory = std::function<wk::Wnd*(CQuillcutDlg& page, UINT id)>;
    static void SetPaneWindowFactory(PaneWindowFactory factory);
    // The transitions page of the basic-effects panel, a child of the panel (null: a
    // placeholder with its title).
    using TransitionsPageFactory = std::function<wk::Wnd*(CQuillcutDlg& page, wk::Wnd* parent)>;
    static void SetTransitionsPageFactory(TransitionsPageFactory factory);

    CQuillcutDlg();
    ~CQuillcutDlg() override;
    Services& GetServices() { return m_Services; }

    void CreateChildWindows();
    void CreatePanes();
    void DestroyPanes(bool timelineToo, bool save);
    void RecalcLayout(RECT client);
    void RecalcLayout();
    // The arrangement as it stands: the panes' while they exist, else the one held in memory;
    // false when there is neither.
    bool CaptureArrangement(wk::DockingLayout& layout) const;
    int OnIdle();
    void Done();
    bool IsDone() const { return m_Done; }

    // The scene window hook: the window moved into the free rectangle at every layout.
    void SetSceneWindow(wk::Wnd* window);
    wk::Wnd* GetSceneWindow() const { return m_pSceneWindow; }

    // ---- The properties window (pane 112): the current project (mode 0), the current scene (1),
    // the selected object (2), nothing and the selection forgotten (3), nothing (-1); -2 keeps
    // the mode. The grid is filled again for the mode.
    void UpdatePropertiesWindow(int mode) override;
    int GetPropertiesMode() const { return m_PropertiesMode; }
    PropertiesServices& GetPropertiesServices() { return m_Properties; }
    CCustomPropertyGrid& GetPropertyGrid() { return m_wndPropertyGrid; }
    project::CProject* GetPropertiesProject() const { return m_ShownProject.Get(); }
    project::IProjectScene* GetPropertiesScene() const { return m_ShownScene.Get(); }
    CBaseObject* GetPropertiesObject() const override { return m_ShownObject.Get(); }
    // The panes as the editor context shows them.
    int GetPaneState(Pane pane) const override;
    void ShowPane(Pane pane) override;
    void ShowSourceResource(const ResourceRef& resource) override {
        if (m_Services.showSourceResource)
            m_Services.showSourceResource(resource);
    }
    void SelectResourceRows(const std::vector<ResourceRef>& resources) override {
        if (m_Services.selectResourceRows)
            m_Services.selectResourceRows(resources);
    }
    void SyncObjectsSelection(bool ensureVisible) override {
        if (m_Services.syncObjectsSelection)
            m_Services.syncObjectsSelection(ensureVisible, false);
    }
    void RevealObjectsRows() override {
        if (m_Services.syncObjectsSelection)
            m_Services.syncObjectsSelection(false, true);
    }
    void UpdateFlipBoxes(CBaseObject* object) override { ClearBasicCorrectionsObject(object); }
    void UpdateAngleBox(CBaseObject* object) override { SetBasicCorrectionsObject(object, false); }
    CEffectsBasicCorrections& GetBasicCorrectionsPage() { return m_wndBasicCorrections; }
    // The other selected objects: the shown object's linked objects.
    const std::vector<CBaseObject*>& GetPropertiesLinkedObjects() const { return m_LinkedObjects; }
    bool IsUpdatingProperties() const { return m_bUpdatingProperties; }
    // The key of the remembered item states of what is shown (0: nothing is kept).
    int GetPropertiesContentKey() const;
    // Keeps the item states of the content (codes 2 and 7, or the scroll position only).
    void SavePropertiesListItemsStates(int code, wk::PGItem* item, bool scrollOnly);
    // Restores them: the item to select (or null) and the kept top row (-1: nothing kept).
    std::pair<wk::PGItem*, int> UpdatePropertiesListItemsStates(bool select, bool expand);
    // Empties the grid; the project, the scene and the objects forget what pointed into it.
    void ResetPropertyGrid();
    // The shown object's parameter rows follow the cursor (not while playing or exporting).
    void RefreshObjectParameterItems();
    void SetBasicCorrectionsObject(CBaseObject* object, bool withoutGuard);
    // The canvas shows the object's change: modified, propagated, command bars updated.
    void RedrawObjectView(CBaseObject* object);
    void ClearBasicCorrectionsObject(CBaseObject* object);
    // The grid's notification (code, item or button): 1 when it was consumed.
    LRESULT OnGridNotify(WPARAM code, LPARAM l);
    // The heights of the curve panes hosted in the grid's view (RGB/YUV 0 and 1, HSLV 0 and 1).
    int GetCurvePaneHeight(int index) const { return m_CurveHeights[index & 3]; }
    // Automation: the grid's rows and buttons as a JSON object (null without the grid); a row
    // named by its caption path edited or one of its buttons pressed (empty: done, else the
    // reason).
    void DescribeGrid(CJsonWriter& w) const;
    std::string GridSetText(const std::string& path, const std::string& text);
    std::string GridPressButton(const std::string& path, int id);
    wk::PGItem* FindGridItemByCaptionPath(const std::string& path) const;

    // The main window's pane and caption commands (false: not one of them), their states, and
    // whether the editor is busy (then they are disabled).
    bool OnPaneCommand(UINT command);
    EditorPanes::CommandState UpdatePaneCommand(UINT command, bool projectOpen, bool busy) const;
    int GetClosedAutoHidden(UINT id) const { return m_Panes.GetClosedAutoHidden(id); }

    // A pane request as the user's drag or click would make it: "float", "dock", "hide", "show",
    // "autohide". False for unknown panes or actions.
    bool PaneRequest(UINT id, const std::string& action);
    // JSON arrays of the panes and of the explorer's items (EditorDescribe.cpp).
    void DescribeDocking(CJsonWriter& w) const;
    void DescribeExplorer(CJsonWriter& w) const;

    // The projects explorer's handlers (the tree's notifications route here).
    void OnProjectsTreeSelChanged(HTREEITEM item);
    void OnTreeItemChosen(HTREEITEM item);
    void OnProjectsTreeClick(HTREEITEM item);
    void OnProjectsTreeDblClk(HTREEITEM item);
    void OnProjectsTreeRClick(HTREEITEM item);
    void OnProjectsTreeKeyDown(int vk);
    // After the current project or scene changed (the scene window and panes follow later).
    void RefreshAfterProjectChange();

    wk::DockingPaneManager& GetDockingPaneManager() { return m_PaneManager; }
    wk::DockingFrames& GetDockingFrames() { return m_Frames; }
    EditorPanes& GetEditorPanes() { return m_Panes; }
    CProjectsExplorer& GetProjectsTree() { return m_wndProjectsTree; }
    wk::TaskPanel& GetBasicEffectsPanel() { return m_wndTaskPanel; }
    wk::DockingPane* GetPane(UINT id) const { return m_PaneManager.FindPane(id); }
    // The window a pane hosts (null for ids outside the editor's).
    wk::Wnd* GetPaneWindow(UINT id);

    // On while the editor is in use; while off the explorer ignores selection changes.
    bool m_bActive = true;

protected:
    WK_DECLARE_MESSAGE_MAP()
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnDockingPaneNotify(WPARAM w, LPARAM l);
    LRESULT OnTreeItemChosenMessage(WPARAM w, LPARAM l);
    LRESULT OnGridNotifyMessage(WPARAM w, LPARAM l) { return OnGridNotify(w, l); }
    void OnTreeSelChanged(wk::NMHDR* nm, LRESULT* result);
    void OnTreeClick(wk::NMHDR* nm, LRESULT* result);
    void OnTreeDblClk(wk::NMHDR* nm, LRESULT* result);
    void OnTreeRClick(wk::NMHDR* nm, LRESULT* result);
    void OnTreeKeyDown(wk::NMHDR* nm, LRESULT* result);
    void OnPaneAction(UINT id, int action);

private:
    bool MoveMapMode() const;
    void SetupPaneHost();
    void CreatePropertyGrid();
    // The shown object leaves (its linked objects pointer back to the empty list).
    void ReleaseShownObject();
    void ReleaseShown();
    void ShowObject(CBaseObject* object, bool reentry);
    void RefillObjectGrid(CBaseObject* object);
    void LogGridChange(int code, LPARAM l, bool valueChange, wk::PGItem* item);

    // A scroll of the grid's view keeps the top row of the content.
    struct TScrollEventorProxy {
        CQuillcutDlg* page = nullptr;
        void operator()(UINT, UINT, wk::HWND) const {
            if (page)
                page->SavePropertiesListItemsStates(0, nullptr, true);
        }
    };

    Services m_Services;
    wk::DockingPaneManager m_PaneManager;
    EditorPanes m_Panes{m_PaneManager};
    wk::DockingFrames m_Frames{m_PaneManager, this};
    CProjectsExplorer m_wndProjectsTree;
    wk::TaskPanel m_wndTaskPanel;
    // Placeholders by pane id, and the two windows of the basic-effects panel.
    std::vector<std::pair<UINT, std::unique_ptr<CPanePlaceholder>>> m_Placeholders;
    // Panes' own windows (not owned).
    std::vector<std::pair<UINT, wk::Wnd*>> m_PaneWindows;
    CPanePlaceholder m_wndTransitionsProperties;
    CEffectsBasicCorrections m_wndBasicCorrections;
    void CreateBasicCorrections();
    wk::Wnd* m_pSceneWindow = nullptr;
    int m_PropertiesMode = -1;
    PropertiesServices m_Properties;
    CCustomPropertyGrid m_wndPropertyGrid;
    // The RGB and YUV curves pages and the HSL and HSV colour-point pages the grid rows host.
    CRGBYUVEffectsCurves m_wndRgbCurves[2];
    CHSLVEffectsCurves m_wndHslvCurves[2];
    int m_CurveHeights[4] = {0, 0, 0, 0};
    project::ProjectRef m_ShownProject;
    project::SceneRef m_ShownScene;
    ObjectRef m_ShownObject;
    // The other selected objects (held) and the list the shown object's linked pointer names.
    std::vector<ObjectRef> m_SelectedObjects;
    std::vector<CBaseObject*> m_LinkedObjects;
    bool m_bUpdatingProperties = false;
    int m_nResetGuard = 0;
    bool m_Done = false;
    bool m_ChildrenCreated = false;
};

} // namespace qc::ui
