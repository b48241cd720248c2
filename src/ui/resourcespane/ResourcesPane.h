#pragma once
// The editor's resources pane: a search box over the list of the current project's resources
// (grouped by kind, with thumbnails, one saved layout per view mode) and a row of icon buttons. The
// pane's library proxy is the current library's event sink, so the library's additions, changes
// and removals show at once; the search text filters the list 600 ms after the last keystroke,
// keeping the selected rows that still match selected; the header's right-click menu arranges,
// groups, aligns and fits the columns; the add commands import files with a progress dialog.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/library/ResourceObject.h"
#include "platform/window/core/Dialog.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/controls/XTPEditEx.h"
#include "ui/resourcespane/ResourceRows.h"

class CResourceVideo;
namespace qc::project {
class CProject;
}

namespace qc::editor {
class CEditorContext;
}

namespace qc::library {
class IResourceCloudClient;
}

namespace qc::ui {

class CJsonWriter;
class CProgressDialog;

constexpr UINT kResourcesPaneTemplate = 554;
constexpr UINT kResourcesMenu = 225;
constexpr UINT kResourcesSearchBox = 2420;
constexpr UINT kResourcesPlaceholder = 1310;
constexpr UINT kResourcesListId = 100;
constexpr UINT kResourcesAddMedia = 2254, kResourcesDelete = 2253, kResourcesSettings = 2257,
               kResourcesExport = 2256, kResourcesViewThumbnails = 2255, kResourcesViewList = 2258;
constexpr UINT WM_RESOURCES_COLUMN_COMMAND = 1208;
// Posted by the icon store when pictures arrived off the user-interface thread.
constexpr UINT WM_RESOURCES_FLUSH_ICONS = 1209;
constexpr UINT kResourcesFilterTimer = 1;
constexpr UINT kResourcesFilterDelayMs = 600;
// The import commands of the four kinds.
constexpr UINT ID_ADD_IMAGES = 35010, ID_ADD_SOUNDS = 35015, ID_ADD_VIDEOS = 35020,
               ID_ADD_LUT = 35673;
constexpr UINT ID_ADD_VIDEOS_CLOUD = 35729, ID_ADD_IMAGES_CLOUD = 35730,
               ID_ADD_SOUNDS_CLOUD = 35731, ID_ADD_LUT_CLOUD = 35733;
// The registered format of drags out of the list.
inline constexpr const char* kResourceDragFormat = "ZarnikResourcesPane";

// Told the selected resources at every selection change of the list (the source viewer previews
// a single one); null: nobody.
void SetResourcesSelectionListener(
    std::function<void(const std::vector<ResourceObjectRef>&)> listener);

// The list view over the parent's placeholder 1310, with the sixteen columns in the table.
wk::ReportView* CreateResourcesListView(wk::Wnd* parent, ResourceColumnTable& columns,
                                        CResourcesLibraryProxy* proxy);
// How a command of the pane shows: enabled, checked, hidden (hidden ones are disabled as well).
struct PaneCommandState {
    bool enabled = false;
    bool checked = false;
    bool hidden = false;
};
// Whether a project export runs (the "Find resource in..." commands wait for it); set by the
// program.
void SetResourcesExportProbe(std::function<bool()> probe);
// The preview plays, a project export runs or a tracking analysis runs.
bool ResourcesPaneEditorBusy();

// The profile section of a view mode's saved layout ("ResourcesPane0", "ResourcesPane1").
std::string ResourcesPaneSection(int mode);

class CResourcesPane : public wk::Dialog {
public:
    CResourcesPane();
    ~CResourcesPane() override;

    BOOL CreatePane(wk::Wnd* parent);
    BOOL OnInitDialog() override;
    // Before the window goes: the timer stops, the proxy leaves the list, the list empties and its
    // layout is saved.
    void Done();

    // The library the list shows (the current project's): the proxy becomes its sink and leaves
    // the one before; the rows are made again. Null: no rows.
    void SetLibrary(CResourceLibrary* library);
    CResourceLibrary* GetLibrary() const { return m_pLibrary; }

    // 0 thumbnails (ID and Type hidden), 1 list (Thumbnail hidden); each mode's layout is saved.
    void SetViewMode(int mode);
    // The filter step of timer 1: the search text becomes the list's filter, still-matching
    // selected rows stay selected.
    void ApplySearchFilter();
    // Starts (restarts) timer 1.
    void StartFilterTimer(UINT ms);
    bool IsFilterTimerRunning() const { return m_nFilterTimer != 0; }

    // Selects and reveals the rows of the resources (the first focused); empty: none selected.
    void SelectResources(const std::vector<ResourceObjectRef>& resources);
    // The resources of the selected rows (a group row stands for every resource under it, its
    // children first), each once, in selection order.
    std::vector<ResourceObjectRef> GetSelectedResources() const;
    // Rebuilds every row from the library.
    void RefreshRows();

    // The header menu's command for a column (null beside the columns); see the .cpp.
    void OnColumnCommand(wk::ReportColumn* column, UINT id);
    // The header menu's states for a clicked column (null: beside the columns).
    void PrepareColumnMenu(wk::Menu& popup, wk::ReportColumn* column) const;

    // For the automation channel: "resources_pane" {window, list, mode, search, columns, groups
    // [{caption, rows [{id, kind, cells {caption: text}, rect, thumbnail, selected}]}]} (screen
    // pixels; rows outside the list's view have empty rectangles).
    void Describe(CJsonWriter& w) const;

    // ---- commands (ResourcePaneCommands.cpp) ----
    // A command of menu 225 or of the pane's buttons; false when it is not the pane's.
    bool OnPaneCommand(UINT id);
    // The "Resources" pop-up's clone, delete, delete all, export, settings and delete unused.
    void OnResourceCommand(UINT id);
    // 35687 makes the selected videos' proxies, 35688 relinks the one selected video's.
    void OnProxyCommand(UINT id);
    // The first selected row's resource when it is of the kind (-1: any).
    ResourceObjectRef FirstSelectedOfKind(int kind) const;
    std::vector<ResourceObjectRef> SelectedOfKind(int kind) const;
    void RunSettingsOf(const ResourceObjectRef& resource);
    void CloneResource(const ResourceObjectRef& resource);
    void CreateMulticamClip();
    void ShowInFolder();
    // 0 the timeline, 1 the objects explorer.
    void FindInWindow(int target);
    void AddTelemetryFile();
    // A movement map from a movement-map project (24007 when the file gives none).
    void AddMoveMapFromProject();
    // A movement-map project for the video object (or the video resource when none is given),
    // saved where the user chooses and opened in tracking mode; false when nothing was made.
    bool CreateMovementMap(project::CProject* project, CBaseObject* video,
                           CResourceVideo* resource);
    // The selected movement map's project opened in tracking mode.
    void EditMoveMap();
    // A new animation of one five-second frame at the project's frame rate.
    ResourceObjectRef AddAnimation();
    void ImportGoProTelemetry();
    // Asks for each new video that carries camera telemetry whether to add it
    // ("Messages.AddGoPro").
    void OfferGoProTelemetry(const std::vector<ResourceObjectRef>& added);
    // One resource: its kind's export; several: into a chosen folder with the overwrite prompt.
    void ExportSelectedResources();
    void ExportResourcesTo(const std::vector<ResourceObjectRef>& resources,
                           const std::string& folder);
    // Removal: the objects of the owner classes go with the resource, other objects lose the
    // reference; one undo step per scene.
    void RemoveSelectedResources();
    void RemoveAllResources();
    void RemoveAllOfKind(int kind, const char* confirmationKey);
    // kind -1: every kind.
    void RemoveUnusedOfKind(int kind);
    // Makes the proxies in order; returns how many were made.
    int MakeProxies(const std::vector<ResourceObjectRef>& videos, const std::string& proxyFolder);
    bool RelinkProxy(const ResourceObjectRef& video, const std::string& path);
    // Yes, or the message turned off.
    bool Confirm(const char* key);
    // Whether a command of the pane is available now (menus and bars); none: not the pane's.
    std::optional<bool> CommandEnabled(UINT id) const;
    std::optional<PaneCommandState> CommandState(UINT id) const;
    BOOL OnCmdMsg(UINT id, int code, wk::MsgCall* call) override;

    // ---- list events ----
    // One selected row: its resource goes to the editor page's source viewer.
    void PreviewSelection(std::size_t count);
    // The list's selection changed since the last click notification.
    bool m_bSelectionChangedByClick = false;
    // The "Resources" pop-up at the cursor (the add button: its add sub-menus).
    void ShowResourcesMenu(bool addMediaButton, POINT screen);
    // The title cell's new text: refused (messages 24009, 24033) or the resource renamed.
    bool RenameResource(const ResourceObjectRef& resource, const std::string& text);
    // Dropped files and folders imported into the library; the resources added.
    std::vector<ResourceObjectRef> ImportDroppedPaths(const std::vector<std::string>& paths);
    // The resource that now stands for a dropped file: the kinds tried in the order its
    // extension suggests (video, image, sound), then LUT and GPS track; null when none takes it.
    ResourceObjectRef ImportDroppedFile(const std::string& path);

    // ---- parts ----
    CResourcesLibraryProxy& GetProxy() { return m_LibraryProxy; }
    wk::ReportView* GetListView() const { return m_pListView; }
    wk::ReportControl* GetList() const;
    ResourceColumnTable& GetColumns() { return m_Columns; }
    CXTPEditEx& GetSearchBox() { return m_SearchBox; }
    // The selected rows in the order the user selected them (as of the last selection change),
    // those still shown.
    std::vector<wk::ReportRow*> GetSelectedRowsInOrder() const;
    const std::vector<ResourceObjectRef>& GetDraggedResources() const { return m_DraggedResources; }

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void DoDataExchange(wk::DDX* dx) override;

private:
    void UpdateSelectionOrder();
    LRESULT OnListNotify(wk::NMHDR* hdr);
    void OnHeaderRightClick(const wk::NMReportRecordItem* nm);
    bool OnCommand(UINT id);
    void BeginResourceDrag();
    LRESULT OnListDoubleClick(const wk::NMReportRecordItem* nm);
    LRESULT OnListKeyDown(UINT key);
    LRESULT OnListDrop(wk::NMHDR* hdr, bool query);
    void LoadLayout();
    void SaveLayout();
    void LoadKindIcons();

    // Kept by record: rows are made again at every rebuild.
    std::vector<qc::TRef<wk::ReportRecord>> m_SelectedRowsInOrder;
    CXTPEditEx m_SearchBox;
    CResourcesLibraryProxy m_LibraryProxy;
    wk::ReportView* m_pListView = nullptr;
    UINT m_cfResourceDrag = 0;
    ResourceColumnTable m_Columns{};
    CXTPButtonEx m_btnAddMedia, m_btnDelete, m_btnSettings, m_btnExport, m_btnViewThumbnails,
        m_btnViewList;
    std::vector<ResourceObjectRef> m_DraggedResources;
    UINT_PTR m_nFilterTimer = 0;
    CResourceLibrary* m_pLibrary = nullptr;
    std::shared_ptr<CPaneIconStore> m_pIconStore;
    bool m_bDone = false;
};

// Imports files of a kind (0 image, 1 sound, 2 video, 5 LUT) chosen in an open-file dialog into
// the library: a progress dialog for two or more files, a message for a file that cannot be read
// (otherMessage with Yes and No while files remain, lastMessage for the last one). The list the
// pane shows (when given) is redrawn after each file. Returns the resources taken, in order.
std::vector<ResourceObjectRef> ImportResourceFiles(CResourceLibrary* library, wk::Wnd* parent,
                                                   const std::string& filter, UINT lastMessage,
                                                   UINT otherMessage, int kind,
                                                   CResourcesPane* pane = nullptr);
// The cloud store as a cloud import reaches it: the explorer chooses the files (several, the
// kind's filter) and, while its signed-in client lives, hands their cloud paths and the library's
// interface to that client to `import`; nothing is handed when the explorer is cancelled. Set by
// the program.
using CloudImport = std::function<void(const std::vector<std::string>& cloudPaths,
                                       library::IResourceCloudClient& client)>;
using CloudResourceChooser =
    std::function<void(wk::Wnd* parent, const std::string& filter, const CloudImport& import)>;
void SetCloudResourceChooser(CloudResourceChooser chooser);
// "Add ... from the cloud": the chosen cloud files downloaded into the file cache and added as
// resources of the kind, the progress dialog (when given) showing
// "ProgressDialog.ResourceDownloading" with each download's progress in its details; a file that
// fails asks as the local imports do. Returns the resources taken, in order.
std::vector<ResourceObjectRef> ImportCloudResources(CResourceLibrary* library, wk::Wnd* parent,
                                                    CProgressDialog* progress,
                                                    const std::string& filter, UINT lastMessage,
                                                    UINT otherMessage, int kind);
// The same for paths already chosen (the dialog's part skipped).
std::vector<ResourceObjectRef> ImportResourcePaths(CResourceLibrary* library, wk::Wnd* parent,
                                                   const std::vector<std::string>& paths,
                                                   UINT lastMessage, UINT otherMessage, int kind,
                                                   CResourcesPane* pane = nullptr);

// The proxy encoder's report for one video of a proxy run: state 1 asks whether the user
// cancelled; otherwise the run's one progress window (made at the first report) names the video
// when its file starts and shows its progress in thousandths. Answers true when cancelled.
std::function<bool(int state, std::int64_t done, std::int64_t total)>
MakeProxyProgressCallback(bool& started, std::unique_ptr<CProgressDialog>& dialog,
                          std::uint64_t& lastPermille, const CResourceObject& resource);

// The library's resource of the file for a kind (0 image, 1 sound, 2 video, 5 LUT, 7 telemetry):
// the one it holds or a new one; null when the file does not load.
ResourceObjectRef AddResourceOfKind(CResourceLibrary* library, int kind, const std::string& path);

// After videos were added: asks for each one whose file carries camera telemetry whether to add
// that telemetry ("Messages.AddGoPro"; No skips one, "Yes to All" takes the rest unasked, Cancel
// ends, the last one is asked with Yes and No only).
void OfferCameraTelemetry(CResourceLibrary& library, const std::vector<ResourceObjectRef>& added,
                          wk::Wnd* parent);
// Whether a video resource's file holds a camera's telemetry stream.
bool CarriesCameraTelemetry(const CResourceObject& resource);

// Path pieces, split on "/" and "\": the file name without folder and extension, the extension
// with its dot ("" without one), the name with its extension.
std::string GetFileBaseName(const std::string& path);
std::string GetFileExtension(const std::string& path);
std::string GetFileNameAndExtension(const std::string& path);

} // namespace qc::ui
