#pragma once
// The templates pane: the template catalogue as a tree in a report list, a search box, the
// favourites filter, the search-mode button and, in the editor (mode 0), the add, delete and
// synchronise buttons. Modes: 0 the editor page (the shared catalogue), 1 the file wizard and 2
// text to movement (filtered copies), 3 the telemetry selection (an empty copy the host fills).
// The search text filters the list 600 ms after the last key; favourites carry a marker word in
// a hidden column that takes part in the filter while only favourites are shown.

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/core/Dialog.h"
#include "platform/window/core/Menu.h"
#include "platform/window/core/ReportControl.h"
#include "settings/catalogue/EffectTemplate.h"
#include "ui/controls/XTPButtonEx.h"
#include "ui/controls/XTPEditEx.h"
#include "ui/templates/TemplateGallery.h"
#include "ui/templates/TemplateRows.h"

class CObjectsContainer;
namespace wk {
class DataObject;
}
namespace qc::project {
class CProject;
}

namespace qc::ui {

class CJsonWriter;

constexpr UINT kTemplatesPaneTemplate = 556;
constexpr UINT kTemplatesFilterMenu = 271;
constexpr UINT kTemplatesPlaceholder = 1310, kTemplatesSearchBox = 2420, kTemplatesListId = 100;
constexpr UINT kTemplatesFavourites = 2255, kTemplatesSearchMode = 2257, kTemplatesAdd = 2254,
               kTemplatesDelete = 2253, kTemplatesSync = 2256, kTemplatesPreviewPane = 2588,
               kTemplatesFadeIn = 2616;
constexpr UINT ID_TEMPLATES_SHOW_FAVORITES = 35744, ID_TEMPLATES_FILTER_BY_NAME = 35741,
               ID_TEMPLATES_FILTER_BY_TYPE = 35742, ID_TEMPLATES_FILTER_CHILDREN = 35743;
// "Favorite template": the selected templates become favourites (all of them already are: no
// longer).
constexpr UINT ID_TEMPLATES_FAVORITE = 24619;
constexpr UINT kTemplatesFilterTimer = 1;
inline constexpr const char* kTemplateDragFormat = "ZarnikTemplatesPane";
// The dragged nodes' ids put into a drag's data (the catalogue's ids format), for the window the
// drag is dropped on.
void PutTemplateIds(wk::DataObject& data, const std::vector<catalogue::TemplateRef>& nodes);

// Icons of a row whose files are being downloaded (twelve frames).
constexpr int kTemplateBusyIconFirst = 1102, kTemplateBusyIconCount = 12;
// Removes, below the node, every leaf whose file name (with extension) is empty or one of the
// names (without case); a folder emptied so is then tested as a leaf.
void PruneTemplatesByFileName(catalogue::CEffectTemplate& node,
                              const std::vector<std::string>& names);
// Puts the source file in the target's place: the target is replaced in one rename after the
// source's data reached the disk, so a crash leaves either file whole.
bool ReplaceFileWithBackup(const std::string& source, const std::string& target);

// The values of the template settings dialog: a box without a value is indeterminate (left
// alone); paths and the file size only for one template.
struct TemplateSettingsValues {
    std::optional<bool> preset, useDefault, transition, duration, sync;
    bool durationSource = false; // checked: the templates' own durations are not the default
    std::optional<std::string> picture, video;
    std::optional<double> fileSizeMb;
    bool publisher = false;
};
// Puts a preview file in place: 2 nothing to do (no source, or the target itself), -2 the source
// is missing, 1 copied (the old file kept as target + "_"), 0 failed (the old file back).
int UpdatePreviewFile(const std::optional<std::string>& source, const std::string& target,
                      const std::function<void(const std::string&)>& show);

// Template previews for authors: each transition template (node ids with "~" next to last) put
// between the first and the last object of the container, every frame of the scene rendered at
// 672 x 384 into "video/<source uid>/<source uid>_NNNN.png" and, at the middle of the first
// object's outgoing transition, a 168 x 96 picture as "images/<source uid>.jpg" and ".png".
// The number of templates rendered; 0 without two different objects.
int MakeTemplatePreviews(CObjectsContainer& container, int duration,
                         const std::vector<catalogue::TemplateRef>& nodes,
                         const std::string& folder, project::CProject* cache,
                         const std::function<void(int)>& step = {});
bool IsPreviewVariantNode(const catalogue::CEffectTemplate& node);

// What the copy-to-folder tool copied.
struct TemplateCopyCounts {
    int templates = 0, images = 0, videos = 0;
    bool catalogue = false;
};
// The names the copy tool gives: a preview after its project's title ("-vN" for preview version
// N >= 1, the cached file's extension); a node's catalogue file after its source uid (templates)
// or "NODE-" and its node id. Plain file names only.
std::string TemplatePreviewCopyName(const catalogue::CEffectTemplate& node,
                                    const std::string& cached);
std::string TemplateCatalogueCopyName(const catalogue::CEffectTemplate& node);
// Copies the project files and cached previews of the nodes and their descendants; the node ids
// of copied files are appended to the list when one is given.
void CopyTemplateFiles(const std::vector<catalogue::TemplateRef>& children,
                       const std::string& projects, const std::string& previews,
                       TemplateCopyCounts& counts, std::string* list, int depth = 0);
// Appends the names of the folder's entries matching a mask ("*.vproj": by extension, otherwise the
// exact name), in the order the file system gives; nothing for a folder that does not exist.
void FindFileNamesByMask(const std::string& folder, const std::string& mask,
                         std::vector<std::string>& names);

// The layout section and top-row parameter of a mode.
const char* TemplatesPaneSection(int mode);
std::int32_t& TopRowParameter(int mode);

class CTemplatesPane : public wk::Dialog {
public:
    CTemplatesPane();
    ~CTemplatesPane() override;

    // The host sets these before CreatePane.
    int m_nMode = 0;
    bool m_bFadeInOnly = true;

    BOOL CreatePane(wk::Wnd* parent);
    BOOL OnInitDialog() override;
    // Before the window goes: the filter timer stops, the synchronisation is asked to stop, a
    // changed catalogue is saved (mode 0), the top row and the layout are stored.
    void Done();

    // The rows made again from the catalogue; top: the row to show first (-1: the one shown now).
    void RebuildList(int top);
    // Deferred filter (timer 1) after `ms`; unforced requests with an empty box and favourites
    // not shown start nothing.
    void ScheduleFilter(UINT ms, bool force);
    // Runs a deferred filter now (nothing when none is pending).
    void ApplyPendingFilter();
    bool IsFilterPending() const { return m_nFilterTimer != 0; }

    void ShowFavourites(bool on);
    bool IsShowingFavourites() const { return m_bShowFavorites; }
    void SetFilterByType(bool byType);
    void SetFilterChildren(bool allChildren);
    // Favourites of nodes; true when the list changed.
    bool AddToFavorites(const std::vector<catalogue::TemplateRef>& nodes);
    bool RemoveFromFavorites(const std::vector<catalogue::TemplateRef>& nodes);

    // Selects the rows of the nodes (opening their folders), the last focused; the selection
    // notification runs.
    void SelectTemplates(const std::vector<catalogue::TemplateRef>& nodes);
    const std::vector<catalogue::TemplateRef>& GetSelection() const { return m_Selection; }
    catalogue::TemplateRef FindTemplate(const std::string& nodeUid) const;

    // ---- the list's selection, keys, renames and moves
    // The nodes of the selected rows in selection order (with the rows below each when asked),
    // each once.
    std::vector<catalogue::TemplateRef> CollectSelectedTemplates(bool descendants) const;
    // {cannot move inside, cannot move outside} for the node with `selected` rows selected.
    std::pair<bool, bool> GetMoveLimits(const catalogue::TemplateRef& node, int selected) const;
    // Ctrl+Right: the node becomes the last child of the sibling before it. Ctrl+Left: the node
    // goes right after its parent. True when moved (the caller saves).
    bool MoveInside(const catalogue::TemplateRef& node, int selected);
    bool MoveOutside(const catalogue::TemplateRef& node, int selected);
    // A key of the list: Ctrl+A selects all, Ctrl+Left/Right move the selected user template.
    void OnListKey(UINT vk, bool ctrl, bool shift);
    // A rename of a node's row in place (the edited text); the caller's item is updated.
    void RenameTemplate(const catalogue::TemplateRef& node, wk::ReportItemText* item,
                        const std::string& text);
    // The rows dropped inside the list became the catalogue's order: a new root from the rows,
    // saved; false (the old root kept, the list rebuilt when the drag completes) when the save
    // failed.
    bool TakeDroppedOrder();

    // ---- user templates
    // The objects chosen on the timeline (else on the canvas) as a new user template (or a new
    // folder) right after the selected row, or as its last child; the new node (null when nothing
    // was made, with the message shown).
    catalogue::TemplateRef SaveTemplate(bool asChild, bool asFolder, bool asTransition,
                                        bool update = false);
    // Command 27: the selected template made again from the timeline's selection (its version one
    // higher, its file replaced); whether the selection's transition case holds decides the kind.
    bool UpdateSelectedTemplate();
    // Templates came in outside the pane (a dialog's downloads): the list is rebuilt and the
    // catalogue written.
    void OnTemplatesDownloaded() {
        RebuildList(-1);
        SaveAfterChange();
    }
    // Command 26: the template settings of the nodes (the dialog through SetSettingsDialog); the
    // flags that changed are set on the nodes, one template's previews replaced. True when
    // something changed (the caller saves).
    bool EditTemplateSettings(const std::vector<catalogue::TemplateRef>& nodes, bool noFocus,
                              bool preset, bool useDefault, bool transition, bool duration,
                              bool sync);
    // The dialog (installed by the host; tests give their own): true on OK.
    static void SetSettingsDialog(std::function<bool(TemplateSettingsValues&)> dialog);
    // Closes (false) or shows with the focus (true) the editor page's template preview pane while
    // the settings dialog runs (installed by the host).
    std::function<void(bool)> m_ShowPreviewPane;
    // Command 28: the nodes' files, previews, node list and catalogue files into a folder (the
    // picker's when none is given); the summary is shown.
    TemplateCopyCounts CopyTemplatesToFolder(const std::vector<catalogue::TemplateRef>& nodes,
                                             const std::string& folder = {});
    // Whether command 27 may update the node from the timeline's selection.
    bool CanUpdateFromTimeline(const catalogue::CEffectTemplate& node) const;
    // Asks a question by language key; the button pressed (tests answer them).
    std::function<INT_PTR(const std::string&)> m_AskQuestion;
    // Shows a plain message text (tests record them).
    std::function<void(const std::string&)> m_ShowText;
    catalogue::TemplateRef AddTemplate(bool asChild, bool asFolder, bool asTransition) {
        return SaveTemplate(asChild, asFolder, asTransition);
    }
    // The selected user templates and folders removed (their files too); false when none was.
    bool DeleteSelectedTemplates();

    // ---- the list's context menu (menu 325, with the developer menu for publishers)
    // The menu for the present mode and selection (nullopt when none is offered).
    std::optional<wk::Menu> BuildListMenu();
    // Shows it at the screen point and runs the chosen command.
    void ShowListMenu(POINT screen);
    // One of its commands; false when it is not one.
    bool RunListMenuCommand(UINT id);
    bool IsMenuOpen() const { return m_bMenuOpen; }
    // The gallery's tile menu over the given templates (gallery mode 0 or 3; null when none is
    // offered); mixed is set when their favourite states differ.
    std::optional<wk::Menu> BuildTileMenu(const std::vector<catalogue::TemplateRef>& nodes,
                                          int galleryMode, bool scenePlaying, bool* mixed);
    // One of the list's commands run over the given templates in place of the selected rows.
    bool RunCommandOn(UINT id, const std::vector<catalogue::TemplateRef>& nodes);
    // A template's information page: the "TemplateInfoURL" setting (a web address) with "%s"
    // replaced by the node id, percent-encoded, or the id appended; empty when there is none.
    static std::string TemplateInfoPage(const std::string& nodeUid);
    // Told when the quick-access list changed (the preview pane's toolbar follows).
    static void SetQuickAccessListener(std::function<void()> listener);
    // Told when button 2588 asks to show or hide the template preview.
    static void SetPreviewPaneToggle(std::function<void()> toggle);
    // The button's picture follows whether the preview is shown.
    void SetPreviewPaneButtonIcon(bool shown);
    void SetModified() { m_bModified = true; }

    // ---- drags
    // Begins a drag of the selected templates (the list's -70; false refuses it); ends it.
    bool BeginTemplateDrag(bool fromGallery = false);
    void EndTemplateDrag();
    const std::vector<catalogue::TemplateRef>& GetDraggedTemplates() const {
        return m_DraggedTemplates;
    }
    // The dragged templates replaced (the drag listener hears of them).
    void SetGalleryDrag(std::vector<catalogue::TemplateRef> templates);
    const std::vector<std::string>& GetPendingTemplates() const { return m_PendingTemplates; }
    bool IsDragFromGallery() const { return m_bDragFromGallery; }
    bool IsListSaved() const { return m_bListSaved; }
    // Shows a message by language key or string id (tests record them).
    std::function<void(const std::string&)> m_ShowMessage;

    // ---- the gallery
    // Modes 1 to 3: the host's gallery; mode 0 uses the editor page's.
    ITemplateGalleryFeed* m_pGallery = nullptr;
    ITemplateGalleryFeed* GetGallery() const;
    // The items for the selection (else for the whole list when the gallery is empty); nothing
    // while the gallery is hidden and onlyWhenVisible is set.
    std::vector<TGalleryItem> BuildGalleryItems(bool onlyWhenVisible);
    std::vector<TGalleryItem> BuildSelectionGalleryItems(wk::ReportRow* single, bool openGroups);
    std::vector<TGalleryItem> BuildCatalogueGalleryItems();
    // The items of one node's row (its group, or its folder's group); nothing without a row.
    std::vector<TGalleryItem> BuildNodeGalleryItems(const catalogue::TemplateRef& node);
    // The tiles and sub-groups of a folder whose row is closed (from its nodes).
    static void AppendFolderNodes(std::vector<TGalleryItem>& items,
                                  catalogue::CEffectTemplate& folder, bool top);

    // The sync indicator: picks up the downloads the worker began (busy rows) and notices the end
    // of its run; true shows the next downloading frame (at most one change per 200 ms), false
    // (or the run's end) rebuilds the list and shows the idle picture.
    void UpdateSyncButton(bool animate);
    int GetSyncFrame() const { return m_nSyncFrame; }
    // Starts the worker for m_PendingTemplates (nothing when empty).
    void StartSync();
    // A template whose files are wanted (an object preset's): queued for the worker, which starts.
    void QueueDownload(const std::string& nodeUid);
    // The synchronisation itself (the worker's run over ISyncHost, elsewhere): given the pane and
    // whether the user asked for it. It ends its run with SetSyncStopped().
    static void SetSyncStarter(std::function<void(CTemplatesPane&, bool manual)> starter);
    // Told the dragged templates when a drag of the list begins, and nothing when it ends (the
    // scene window reads what is dragged).
    static void
    SetDragListener(std::function<void(const std::vector<catalogue::TemplateRef>&)> listener);
    // Called on the window thread while a run goes on (every 100 ms) and once at its end.
    std::function<void()> m_SyncPoll;
    // The worker's stop flag: set when its run has finished or it was told to stop.
    void SetSyncStopped() { m_SyncStop.store(1); }
    bool IsSyncStopped() const { return m_SyncStop.load() != 0; }
    // Worker side: a template whose files it began to fetch (its row shows the busy icon).
    void AddNewDownload(const catalogue::TemplateRef& t);
    const std::vector<catalogue::TemplateRef>& GetDownloads() const { return m_Downloads; }
    // Whether every dragged template is present; else waits (at most 101 steps of 50 ms, the
    // window's messages handled between them, no re-entry) while the worker runs.
    bool WaitForTemplateFiles();
    // The same wait for the given templates.
    bool WaitForTemplateFiles(const std::vector<catalogue::TemplateRef>& templates);
    // Modes 1 to 3: the copy's favourite marks, sync updates and text switches go back into the
    // shared catalogue (and the editor pane's rows).
    void MergeIntoSharedCatalogue(catalogue::CEffectTemplate& shared, CTemplatesPane* target);
    // The clock (ns) and the wait's step (tests give their own).
    std::function<std::int64_t()> m_Now;
    std::function<void()> m_WaitStep;
    // Whether the automatic synchronisation is due at open.
    static bool IsAutoSyncDue(std::int32_t runningCounter, std::uint64_t lastUpdate,
                              std::int64_t checkInterval, std::uint64_t now);

    // This pane's own listener of selection changes (any mode; the host window of a dialog
    // mode follows its choice).
    std::function<void(const std::vector<catalogue::TemplateRef>&)> m_OnSelection;
    // Told the selected templates at each selection change (the source viewer previews one).
    static void
    SetSelectionListener(std::function<void(const std::vector<catalogue::TemplateRef>&)> listener);

    // "templates" {window, list, search_box, mode, syncFrame, filter, favourites, rows [...]}.
    void Describe(CJsonWriter& w) const;

    wk::ReportControl* GetList() const;
    CXTPEditEx& GetSearchBox() { return m_SearchEdit; }
    const catalogue::TemplateRef& GetTemplates() const { return m_Templates; }
    void SetTemplates(catalogue::TemplateRef root) { m_Templates = std::move(root); }
    bool IsModified() const { return m_bModified; }
    // The saver of mode 0's catalogue (tests replace it).
    std::function<bool(catalogue::CEffectTemplate&)> m_SaveCatalogue;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void DoDataExchange(wk::DDX* dx) override;

private:
    LRESULT OnListNotify(wk::NMHDR* hdr);
    bool OnCommand(UINT id);
    void OnSelectionChanged();
    // Raises the settings object's template-action signal with this pane as the sender.
    void SendTemplateAction(std::uint8_t action, bool selectionChanged, bool tileClick,
                            catalogue::TemplateRef node);
    void UpdateFilterColumns();
    void SetButtonIcon(CXTPButtonEx& b, const std::string& name, bool themed);
    bool SaveAfterChange();
    void ReselectNode(const catalogue::TemplateRef& node);
    bool CanEditNode(const catalogue::CEffectTemplate& node) const;
    // Starts the worker through the starter and the timer that follows its run.
    void RunSyncStarter(bool manual);

    catalogue::TemplateRef m_Templates;
    wk::ReportView* m_pReportView = nullptr;
    wk::ReportColumn* m_Columns[kTemplateColumnCount] = {};
    CXTPEditEx m_SearchEdit;
    CXTPButtonEx m_AddButton, m_DeleteButton, m_SyncButton, m_FilterModeButton, m_FavoritesButton,
        m_PreviewPaneButton, m_FadeInButton;
    UINT m_DragFormat = 0;
    bool m_bModified = false;
    bool m_bSelecting = false;
    UINT_PTR m_nFilterTimer = 0;
    std::string m_SyncTip, m_SyncBusyTip, m_FilterByNameTip, m_FilterByNameTypeTip;
    std::int64_t m_LastSyncFrameTime = 0;
    int m_nSyncFrame = -1;
    int m_nBusyLevel = 0;
    std::atomic<int> m_SyncStop{1};
    std::recursive_mutex m_DownloadsLock;
    std::vector<catalogue::TemplateRef> m_NewDownloads, m_Downloads;
    bool m_bDownloadsChanged = false;
    bool m_bWaiting = false;
    std::vector<catalogue::TemplateRef> m_Selection;
    std::vector<catalogue::TemplateRef> m_DraggedTemplates;
    std::vector<std::string> m_PendingTemplates;
    bool m_bDragFromGallery = false;
    bool m_bListSaved = true;
    bool m_bShowFavorites = false;
    bool m_bDone = false;
    bool m_bMenuOpen = false;
};

} // namespace qc::ui
