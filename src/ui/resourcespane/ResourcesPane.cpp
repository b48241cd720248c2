/*
 * Builds the resources pane's window and sixteen-column list, keeps the rows in step with a
 * resource library, and turns notifications, menu commands and buttons into sorting, renaming,
 * dragging and importing. SetLibrary registers the pane's proxy as the library's event sink; the
 * proxy then keeps the rows while the pane tracks the order of selection. Pane and proxy share one
 * column table, which CreateResourcesListView fills. The list exists from OnInitDialog on, and
 * Done cuts the ties to library, proxy and icon store before the pane goes. The import functions
 * take an optional pane and work without one.
 */
#include "ui/resourcespane/ResourcesPane.h"
#include "ui/resourcespane/ResourceFileFilters.h"
#include "ui/resourcespane/ResourceListModel.h"

#include "ui/resdialogs/ResourceSettingsDlg.h"
#include "ui/resourcespane/ResourceCommands.h"

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "base/appbase/ApplicationBase.h"
#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "base/resources/ResourceStore.h"
#include "effects/color/LutEffects.h"
#include "model/editorcontext/EditorContext.h"
#include "model/project/ProjectsManager.h"
#include "platform/win/Log.h"
#include "platform/window/core/DialogBuilder.h"
#include "platform/window/core/DpiScale.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/commandbars/ReportControlState.h"
#include "ui/controls/DragDrop.h"
#include "ui/dialogs/FileDialogEx.h"
#include "ui/dialogs/ProgressDialog.h"
#include "ui/icons/IconLoader.h"
#include "ui/scene/SceneAdding.h"
#include "ui/uihelpers/MenuResource.h"
#include "ui/uihelpers/ReportHelpers.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {
namespace {

// One column's fixed properties. menuId serves twice: it finds the localized caption in the menu
// resource, and it is the popup command that shows or hides the column. The width is in unscaled
// units and goes through ScaleX when the column is made.
struct ColumnSpec {
    UINT menuId;
    const char* caption;
    int width;
    bool sortable;
    bool shown;
    int align;
};
// By column table index.
constexpr ColumnSpec kColumnSpecs[kResourceColumnCount] = {
    {1, "ID", 30, true, false, wk::kReportAlignCenter},
    {2, "Type", 19, true, false, wk::kReportAlignLeft},
    {16, "Thumbnail", 54, false, true, wk::kReportAlignLeft},
    {3, "Title", 200, true, true, wk::kReportAlignLeft},
    {7, "File name", 200, true, true, wk::kReportAlignLeft},
    {4, "Duration", 100, true, true, wk::kReportAlignCenter},
    {5, "Transparency", 30, true, true, wk::kReportAlignCenter},
    {6, "File size", 100, true, true, wk::kReportAlignCenter},
    {8, "Video codec", 100, true, true, wk::kReportAlignLeft},
    {9, "Resolution", 80, true, true, wk::kReportAlignCenter},
    {10, "Framerate", 60, true, true, wk::kReportAlignCenter},
    {11, "Video bitrate", 80, true, true, wk::kReportAlignCenter},
    {12, "Audio codec", 100, true, true, wk::kReportAlignLeft},
    {13, "Frequency", 80, true, true, wk::kReportAlignCenter},
    {14, "Channels", 20, true, true, wk::kReportAlignCenter},
    {15, "Audio bitrate", 80, true, true, wk::kReportAlignCenter},
};
// "Arrange by" item ids by column table index (0: none).
constexpr UINT kArrangeIds[kResourceColumnCount] = {20, 21, 0,  22, 26, 23, 24, 25,
                                                    27, 28, 29, 30, 31, 32, 33, 34};
// The position of the column popup among the submenus of kResourcesMenu, not a command id.
constexpr UINT kColumnMenuPopup = 9;
// OnColumnCommand sorts ids by range: 1 to 19 toggle a column, 20 to 39 arrange by one, 50 to 52
// and 55 to 57 set alignment. kShowInGroups lies inside the arrange range but is no column's id in
// kArrangeIds, so it needs its own test there. New ids must respect these ranges.
constexpr UINT kShowInGroups = 39, kSortAscending = 40, kSortDescending = 41, kClearSort = 42,
               kGroupByField = 43, kGroupByBox = 44, kRemoveColumn = 45, kAlignLeft = 50,
               kAlignRight = 51, kAlignCenter = 52, kIconLeft = 55, kIconRight = 56,
               kIconCenter = 57, kBestFit = 60;

// The listener is a function-local static, so it is constructed on first use and can be set before
// a pane exists. It is shared by whatever panes there are.
std::function<void(const std::vector<ResourceObjectRef>&)>& SelectionListener() {
    static std::function<void(const std::vector<ResourceObjectRef>&)> listener;
    return listener;
}

// Registers the dialog layout the pane is created from. The pane's constructor calls it, so the
// template is known before CreatePane asks for it by id; call_once makes later panes reuse the
// same registration.
void RegisterPaneTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = kResourcesPaneTemplate;
        t.size = SIZE{184, 291};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        wk::AddChildItem(t, kResourcesSearchBox, "Edit", "", RECT{4, 7, 180, 21},
                         wk::WS_VISIBLE | wk::WS_TABSTOP);
        wk::AddChildItem(t, kResourcesPlaceholder, "Static", "", RECT{0, 24, 184, 272}, 0);
        // The two view buttons sit at the left and the four action buttons at the right. Each is
        // 16 units wide from its x, so "Add media" at 112 ends at 128, where "Export media"
        // starts.
        const struct {
            UINT id;
            int x;
            const char* caption;
        } buttons[] = {{kResourcesViewThumbnails, 4, "View thumbnails"},
                       {kResourcesViewList, 20, "Hide thumbnails"},
                       {kResourcesAddMedia, 112, "Add media"},
                       {kResourcesExport, 128, "Export media"},
                       {kResourcesSettings, 144, "Show resource settings"},
                       {kResourcesDelete, 160, "Delete selected resources"}};
        for (const auto& b : buttons)
            wk::AddChildItem(t, b.id, "Button", b.caption, RECT{b.x, 275, b.x + 16, 289},
                             wk::WS_VISIBLE | wk::WS_TABSTOP);
        wk::RegisterDialogTemplate(t);
    });
}

std::string Key(const std::string& key) {
    return base::CLanguageManager::Instance().GetStringByKey(key);
}

// Looks in the resource store first and asks the application for its localized string when the
// store gives nothing. With no application object either, the result is an empty string.
std::string LoadString(UINT id) {
    std::string text = resources::ResourceStore::Current().LoadString(id);
    if (text.empty())
        if (auto* app = base::CApplicationBase::GetInstance())
            text = app->LoadLocalizedString(id);
    return text;
}

// The first line of a message text with its "%s" filled.
std::string Format(const std::string& pattern, const std::string& arg) {
    // Replaces the first "%s" and leaves the rest of the pattern alone. A pattern without one
    // comes back unchanged, so a missing translation does no harm beyond losing the argument.
    std::string out = pattern;
    if (const size_t at = out.find("%s"); at != std::string::npos)
        out.replace(at, 2, arg);
    return out;
}

// Shows a message by id through the main window and returns the button chosen. With no main window
// it logs the message and answers No, which makes the import loops stop at the first file that
// fails before the last instead of going on unattended.
int AskMessage(UINT id, unsigned flags, const std::string& arg) {
    if (auto* main = editor::GetEditorContext().GetMainWindow())
        return main->MessageBoxId(id, flags, arg);
    QC_LOG_WARNING("Message %u without a main window: %s", id, arg.c_str());
    return 7; // IDNO
}

// Gives exactly two strings, name and extension, so callers may index 0 and 1 without a check.
// Both slash kinds separate folders, and the last dot of the name splits it with the dot kept in
// the extension: "/clips/a.b.mp4" gives "a.b" and ".mp4". A dot in a folder name does not count,
// because the folder is cut off first.
std::vector<std::string> SplitPath(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return {name, ""};
    return {name.substr(0, dot), name.substr(dot)};
}

} // namespace

// Sends a path to the library call for its kind. A kind with no case here gives a null reference,
// which ImportResourcePaths handles like a file that could not be loaded. The library is used
// without a check, so it must not be null.
ResourceObjectRef AddResourceOfKind(CResourceLibrary* library, int kind, const std::string& path) {
    switch (kind) {
    case kResourceImage:
        return library->GetOrAddImage(path);
    case kResourceAudio:
        return library->GetOrAddAudio(path);
    case kResourceVideo:
        return library->GetOrAddVideo(path);
    case kResourceLUT:
        return library->GetOrAddLUT(path);
    case kResourceTelemetry:
        return library->GetOrAddTelemetry(path);
    default:
        return {};
    }
}

// ---- path pieces ------------------------------------------------------------------------------

std::string GetFileBaseName(const std::string& path) {
    return SplitPath(path)[0];
}

std::string GetFileExtension(const std::string& path) {
    return SplitPath(path)[1];
}

// The extension carries its own dot, so joining the two parts gives back the full name: "intro"
// and ".mp4" become "intro.mp4".
std::string GetFileNameAndExtension(const std::string& path) {
    const auto parts = SplitPath(path);
    return parts[0] + parts[1];
}

// The settings section of a view mode, "ResourcesPane0" for mode 0. A section per mode lets the
// thumbnail view and the list view keep separate column layouts.
std::string ResourcesPaneSection(int mode) {
    return "ResourcesPane" + std::to_string(mode);
}

// ---- the list view ----------------------------------------------------------------------------

wk::ReportView* CreateResourcesListView(wk::Wnd* parent, ResourceColumnTable& columns,
                                        CResourcesLibraryProxy* proxy) {
    // Creates the list in place of the template's placeholder and fills `columns`. On success the
    // caller owns the returned view, which the pane deletes in its destructor; without a parent or
    // a window the result is null.
    if (!parent)
        return nullptr;
    // This rectangle is used when the template has no placeholder. Otherwise the placeholder lends
    // its position, turned from screen into parent coordinates, and is destroyed so that it does
    // not lie under the list.
    RECT r{0, 0, 100, 100};
    if (wk::Wnd* placeholder = parent->GetDlgItem(kResourcesPlaceholder)) {
        placeholder->GetWindowRect(&r);
        parent->ScreenToClient(&r);
        placeholder->DestroyWindow();
    }
    // The unique_ptr owns the view until creation has succeeded, so the early return below frees
    // it. The proxy is given the view before Create and must be reset to null on that failure, or
    // it would keep a pointer to a deleted view.
    auto view = std::make_unique<wk::ReportView>();
    if (proxy)
        proxy->SetListView(view.get());
    if (!view->Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, r, parent,
                      kResourcesListId)) {
        if (proxy)
            proxy->SetListView(nullptr);
        return nullptr;
    }
    wk::ReportControl& list = view->GetReportCtrl();
    ApplyReportViewStyle(&list, 2);
    std::optional<wk::Menu> menu = LoadMenuResource(kResourcesMenu);
    // In item order: the item index is the column's place in the list's collection.
    std::array<int, kResourceColumnCount> byItem{};
    // Inverts kResourceColumnItem, which maps a column to its item. File name is column 4 and
    // shows item 7, so byItem[7] becomes 4 and that column is added eighth. The inversion relies
    // on the table naming each item from 0 to 15 once.
    for (int c = 0; c < kResourceColumnCount; ++c)
        byItem[size_t(kResourceColumnItem[c])] = c;
    for (int item = 0; item < kResourceColumnCount; ++item) {
        const int c = byItem[size_t(item)];
        const ColumnSpec& spec = kColumnSpecs[c];
        const std::string caption = GetMenuItemCaption(menu ? &*menu : nullptr, spec.menuId,
                                                       wk::MF_BYCOMMAND, spec.caption);
        // The item index passed here says which cell of a row the column shows, while `columns` is
        // filled by table index further down. Keep the two numberings apart:
        // columns[kColumnFileName] shows item 7, not item 4.
        auto* column = new wk::ReportColumn(item, caption, wk::ScaleX(spec.width), FALSE, -1,
                                            spec.sortable, spec.shown);
        // The thumbnail column gets a larger minimum so that narrowing it still leaves room for a
        // picture; its starting width of 54 is just above that 52.
        column->SetMinWidth(wk::ScaleX(c == kColumnThumbnail ? 52 : 17));
        column->SetAlignment((spec.align & wk::kReportAlignTextMask) | wk::kReportAlignVCenter);
        // Titles are the one editable column. OnListNotify makes the same test in RVN_BEGINEDIT
        // and RVN_VALUECHANGED, so opening another column to editing means changing all three
        // places.
        column->SetEditable(c == kColumnTitle);
        // The search looks in the names and kinds, not in the numbers and paths.
        column->SetFiltrable(c == kColumnTitle || c == kColumnType || c == kColumnVideoCodec ||
                             c == kColumnAudioCodec);
        columns[size_t(c)] = list.AddColumn(column);
    }
    // Rows are grouped by kind even while the Type column itself is hidden, as it is in thumbnail
    // mode.
    list.GetColumns()->AddGroupColumn(columns[kColumnType]);
    // Title edits: on a delayed second click with "edit on click", else on a double click.
    ApplyPaneListEditing(&list, settings::GetAppParams().LayerNameEditOnClick != 0);
    // Rows high enough for the two-line titles and the thumbnails.
    return view.release();
}

// ---- the pane ---------------------------------------------------------------------------------

CResourcesPane::CResourcesPane() : wk::Dialog(kResourcesPaneTemplate) {
    RegisterPaneTemplate();
    // The proxy keeps the address of m_Columns, not a copy. The entries are set later, when
    // OnInitDialog creates the list.
    m_LibraryProxy.SetColumns(&m_Columns);
    // The leading spaces let the suffixes be appended straight to a number. The order must match
    // SetSuffixes: frame rate, bit rate, frequency, file size.
    m_LibraryProxy.SetSuffixes(" " + LoadString(20036), " " + LoadString(20035),
                               " " + LoadString(20037), " " + LoadString(20032));
}

// Repeats the detaching that Done performs, for a pane destroyed without it. The library must drop
// the proxy first because the proxy dies with the pane, and the proxy must drop the view before
// the window and the view go.
CResourcesPane::~CResourcesPane() {
    if (m_nFilterTimer && GetSafeHwnd())
        KillTimer(kResourcesFilterTimer);
    // The sink is cleared only if it is still this pane's proxy; another sink may have been
    // registered with the library since.
    if (m_pLibrary && m_pLibrary->GetEventor() == &m_LibraryProxy)
        m_pLibrary->SetEventor(nullptr);
    m_LibraryProxy.SetListView(nullptr);
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_pListView;
}

// Replaces the previous listener. An empty function switches the reports off, since OnListNotify
// tests it before the call.
void SetResourcesSelectionListener(
    std::function<void(const std::vector<ResourceObjectRef>&)> listener) {
    SelectionListener() = std::move(listener);
}

BOOL CResourcesPane::CreatePane(wk::Wnd* parent) {
    return Create(kResourcesPaneTemplate, parent);
}

// Ties the button members to the template's controls. Code that uses the buttons still tests
// GetSafeHwnd, because a button without a window must be skipped.
void CResourcesPane::DoDataExchange(wk::DDX* dx) {
    wk::DDX_Control(dx, kResourcesAddMedia, m_btnAddMedia);
    wk::DDX_Control(dx, kResourcesDelete, m_btnDelete);
    wk::DDX_Control(dx, kResourcesSettings, m_btnSettings);
    wk::DDX_Control(dx, kResourcesExport, m_btnExport);
    wk::DDX_Control(dx, kResourcesViewThumbnails, m_btnViewThumbnails);
    wk::DDX_Control(dx, kResourcesViewList, m_btnViewList);
}

// Sets up the controls in a fixed order: buttons and search box, then the list, then its icons and
// layout, and last the resize rules. Loading the layout or setting column visibility needs the
// columns that CreateResourcesListView makes, so that part is skipped when the list could not be
// created.
BOOL CResourcesPane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    if (wk::Wnd* edit = GetDlgItem(kResourcesSearchBox))
        m_SearchBox.ReplaceEdit(edit->m_hWnd);
    const struct {
        CXTPButtonEx* button;
        const char* icon;
    } buttons[] = {{&m_btnAddMedia, "IDR_SVG_ADD_RESOURCE"},
                   {&m_btnDelete, "IDR_SVG_DELETE_RESOURCE"},
                   {&m_btnSettings, "IDR_SVG_SETTINGS_RESOURCE"},
                   {&m_btnExport, "IDR_SVG_PACK_RESOURCE"},
                   {&m_btnViewThumbnails, "IDR_SVG_VIEW_RES_DETAILS"},
                   {&m_btnViewList, "IDR_SVG_VIEW_RES_LIST"}};
    for (const auto& b : buttons) {
        if (!b.button->GetSafeHwnd())
            continue;
        // The caption moves to the tooltip, leaving room for the icon alone. The icon name takes
        // the theme's suffix, so a picture has to exist under the suffixed name.
        MoveCaptionToTooltip(b.button);
        b.button->SetSvgIcon(SIZE{0, 0}, std::string(b.icon) + GetIconThemeSuffix());
    }
    // Nothing is selected at the start. UpdateSelectionOrder enables these three buttons again
    // according to the selection.
    for (CXTPButtonEx* b : {&m_btnExport, &m_btnSettings, &m_btnDelete})
        if (b->GetSafeHwnd())
            b->EnableWindow(FALSE);
    m_SearchBox.SetIcon("IDR_SVG_FIND_RESOURCE", "IDR_SVG_FIND_RESOURCE_FOCUSED");
    m_SearchBox.SetClearButtonIcon("IDR_SVG_CLOSE_RESOURCE");
    m_SearchBox.SetIconPadding(6, false);
    m_SearchBox.SetCueText(Key("PaneSettings.SearchedResources"));

    // The settings dialogs' Export buttons run the pane's exports.
    if (!GetResourceDialogServices().exportResource)
        GetResourceDialogServices().exportResource = [](CResourceObject* resource) {
            // The lambda captures nothing, so it stays valid after the pane that installed it is
            // gone. The test above keeps a service that was set earlier.
            ExportResourceOfKind(ResourceObjectRef(resource));
        };
    m_pListView = CreateResourcesListView(this, m_Columns, &m_LibraryProxy);
    if (m_pListView) {
        wk::ReportControl& list = m_pListView->GetReportCtrl();
        // The list accepts drops and offers drags as copies, so dragging a resource out does not
        // take it from the list.
        m_cfResourceDrag = list.EnableDragDrop(kResourceDragFormat,
                                               wk::kReportAllowDrop | wk::kReportAllowDragCopy);
        SetResize(kResourcesListId, 0, 0, 1, 1);
        LoadKindIcons();
        LoadLayout();
        const int mode = settings::GetAppParams().ResourcePaneMode;
        // Mode 0 shows thumbnails and hides ID and Type; other modes do the reverse. These are the
        // mode's defaults, and SetViewMode sets the same three columns, so change both together.
        m_Columns[kColumnID]->SetVisible(mode != 0);
        m_Columns[kColumnType]->SetVisible(mode != 0);
        m_Columns[kColumnThumbnail]->SetVisible(mode == 0);
        // The stored layout is loaded once more after the mode's defaults were set, so that what
        // it holds has the last word over them.
        LoadLayout();
        // The resources' own icons land in the list's images while the pane lives.
        m_pIconStore = std::make_shared<CPaneIconStore>(list.GetImageManager(), m_hWnd,
                                                        WM_RESOURCES_FLUSH_ICONS);
        // The store is registered program-wide and shared with the pane. Done has to detach it
        // from the list's images and withdraw it, because it works on the image manager of this
        // list.
        library::SetResourceIconStore(m_pIconStore);
    }
    // The four numbers say how far the left, top, right and bottom edges follow the pane's growth.
    // The search box stretches in width, the view buttons keep to the bottom left and the action
    // buttons to the bottom right.
    SetResize(kResourcesSearchBox, 0, 0, 1, 0);
    for (UINT id : {kResourcesViewThumbnails, kResourcesViewList})
        SetResize(id, 0, 1, 0, 1);
    for (UINT id : {kResourcesAddMedia, kResourcesExport, kResourcesSettings, kResourcesDelete})
        SetResize(id, 1, 1, 1, 1);
    return TRUE;
}

// Adds the pictures under the kind number itself, so ids 0 to 7 belong to kinds. Row thumbnails
// start at 1000 and the icon store at 100000, which keeps the three groups apart in one image
// manager. Kinds 0 and 2 have no name here and are skipped, as is a picture that fails to load.
// The list must already exist.
void CResourcesPane::LoadKindIcons() {
    // The kind icons of the Type and File name cells, where the program has a picture.
    static const char* const kNames[8] = {nullptr,   "AUDIO", nullptr,          "ANIMATION",
                                          "MOVEMAP", "LUTS",  "MULTICAM_WHITE", "GPX"};
    wk::ImageManager* images = GetList()->GetImageManager();
    for (int kind = 0; kind < 8; ++kind)
        if (kNames[kind])
            if (auto icon =
                    LoadSvgIcon(std::string("SVG_RES_THUMBNAIL_") + kNames[kind], wk::ScaleX(16)))
                images->SetRasterIcon(icon->Render(wk::ImageNormal), UINT(kind));
}

// Reads the section of the mode currently in the settings. When the mode changes, the setting must
// therefore be updated before this call.
void CResourcesPane::LoadLayout() {
    if (GetList())
        LoadReportControlState(
            GetList(), ResourcesPaneSection(settings::GetAppParams().ResourcePaneMode).c_str());
}

// Writes to the section of the mode currently in the settings, so it must run before that setting
// changes; otherwise one mode's columns would be stored as the other's.
void CResourcesPane::SaveLayout() {
    if (GetList())
        SaveReportControlState(
            GetList(), ResourcesPaneSection(settings::GetAppParams().ResourcePaneMode).c_str());
}

// Null until OnInitDialog has created the view, or when creation failed, so callers test it. It
// still gives the list after Done, which is why some methods test m_bDone as well.
wk::ReportControl* CResourcesPane::GetList() const {
    return m_pListView ? &m_pListView->GetReportCtrl() : nullptr;
}

// Shuts the pane down while its window still exists. The library and the proxy let go first, so
// that emptying the list brings no more events into it. Next the icon store is detached from the
// list's images, then the rows go and the layout is saved. From then on m_bDone makes SetLibrary
// and RefreshRows do nothing.
void CResourcesPane::Done() {
    QC_LOG_INFO("CResourcesPane::Done: start");
    if (m_nFilterTimer && GetSafeHwnd())
        KillTimer(kResourcesFilterTimer);
    m_nFilterTimer = 0;
    if (m_pLibrary && m_pLibrary->GetEventor() == &m_LibraryProxy)
        m_pLibrary->SetEventor(nullptr);
    m_pLibrary = nullptr;
    m_LibraryProxy.SetListView(nullptr);
    if (m_pIconStore) {
        m_pIconStore->Detach();
        // Withdraws the program-wide store only if it is still this one, so that a store installed
        // later by someone else stays in place.
        if (library::GetResourceIconStore() == m_pIconStore)
            library::SetResourceIconStore(nullptr);
        m_pIconStore.reset();
    }
    if (wk::ReportControl* list = GetList()) {
        list->ResetContent();
        SaveLayout();
    }
    m_bDone = true;
    QC_LOG_INFO("CResourcesPane::Done: done");
}

// Moves the pane to another library, or to none when null. The old library loses the proxy if it
// still has it, so its later events cannot add rows to a list that now shows another library.
// Setting the same library again skips that step and simply rebuilds the rows.
void CResourcesPane::SetLibrary(CResourceLibrary* library) {
    if (m_bDone)
        return;
    if (m_pLibrary && m_pLibrary != library && m_pLibrary->GetEventor() == &m_LibraryProxy)
        m_pLibrary->SetEventor(nullptr);
    m_pLibrary = library;
    m_SelectedRowsInOrder.clear();
    if (library)
        library->SetEventor(&m_LibraryProxy);
    RefreshRows();
}

// Throws away the rows and builds them anew from the library. The selection order is cleared first
// because it holds references to the old records, which no longer stand for rows of the list.
void CResourcesPane::RefreshRows() {
    if (!GetList() || m_bDone)
        return;
    m_SelectedRowsInOrder.clear();
    m_LibraryProxy.ResetRecords();
    if (m_pLibrary)
        m_LibraryProxy.AddAllRecords(m_pLibrary);
}

void CResourcesPane::SetViewMode(int mode) {
    wk::ReportControl* list = GetList();
    if (!list)
        return;
    // The layout is saved before the mode changes, because SaveLayout picks its section by the
    // current mode.
    SaveLayout();
    settings::GetAppParams().ResourcePaneMode = mode;
    base::SaveAppSetting(nullptr, &settings::GetAppParams().ResourcePaneMode,
                         sizeof settings::GetAppParams().ResourcePaneMode);
    m_Columns[kColumnID]->SetVisible(mode != 0);
    m_Columns[kColumnType]->SetVisible(mode != 0);
    m_Columns[kColumnThumbnail]->SetVisible(mode == 0);
    // The scroll position is remembered here and put back twice: after Populate rebuilds the rows,
    // and again after the records were updated.
    const int top = list->GetTopRowIndex();
    LoadLayout();
    list->Populate();
    list->SetTopRow(top);
    // Runs through the eight kinds and updates each resource's row, so the cells match the columns
    // the new mode shows.
    if (m_pLibrary)
        for (int kind = 0; kind < 8; ++kind)
            for (std::uint64_t i = 0; i < m_pLibrary->GetResourceCount(kind); ++i)
                if (ResourceObjectRef r = m_pLibrary->GetResourceAt(i, kind))
                    m_LibraryProxy.UpdateRecord(m_pLibrary, r.Get());
    list->SetTopRow(top);
    RedrawWindow(nullptr, nullptr, wk::RDW_INVALIDATE | wk::RDW_UPDATENOW | wk::RDW_ALLCHILDREN);
}

// Starts the search delay afresh. Each change of the text cancels the running timer, so the filter
// runs once typing has paused for the delay instead of at each keystroke.
void CResourcesPane::StartFilterTimer(UINT ms) {
    if (!GetSafeHwnd())
        return;
    if (m_nFilterTimer)
        KillTimer(kResourcesFilterTimer);
    m_nFilterTimer = SetTimer(kResourcesFilterTimer, ms);
}

void CResourcesPane::ApplySearchFilter() {
    wk::ReportControl* list = GetList();
    if (!list || !GetSafeHwnd())
        return;
    // Killing the timer makes it a one-shot: the filter runs once and not again until the text
    // changes. The member serves as the "running" flag, so it is set back to 0.
    if (m_nFilterTimer)
        KillTimer(kResourcesFilterTimer);
    m_nFilterTimer = 0;
    ApplyReportFilterKeepingSelection(list, m_SearchBox.GetWindowText());
    // Filtering can change which rows are present and selected, so the order and the buttons are
    // brought up to date at once.
    UpdateSelectionOrder();
}

// Replaces the selection with the rows of the given resources, in that order. The first row found
// gets the focus and is scrolled into view. A resource without a row, even after its group was
// opened, is left out.
void CResourcesPane::SelectResources(const std::vector<ResourceObjectRef>& resources) {
    wk::ReportControl* list = GetList();
    if (!list)
        return;
    list->GetSelectedRows()->Clear();
    wk::ReportRow* first = nullptr;
    for (const ResourceObjectRef& r : resources) {
        wk::ReportRow* row = FindResourceRow(list, r.Get());
        if (!row) {
            // Under a collapsed group: open it and look again.
            if (const auto* link = dynamic_cast<const CResourceRowLink*>(r->GetListRecord().Get()))
                for (int i = 0; i < list->GetRows()->GetCount(); ++i) {
                    // Searches the groups' records instead of their child rows, since a collapsed
                    // group has no visible row to find. The link kept by the resource names the
                    // record to look for.
                    wk::ReportRow* g = list->GetRows()->GetAt(i);
                    if (g->IsGroupRow())
                        for (const auto& rec : g->GetGroupRecord()->GetGroupedRecords())
                            if (rec.Get() == link->GetRow())
                                g->GetRecord()->SetExpanded(TRUE);
                }
            // The list must be repopulated before the second look, because expanding a group takes
            // effect in the rows only then. A row hidden by the search filter stays missing and is
            // skipped below.
            list->Populate();
            row = FindResourceRow(list, r.Get());
        }
        if (!row)
            continue;
        list->GetSelectedRows()->Add(row);
        if (!first)
            first = row;
    }
    if (first) {
        list->GetModel().SetFocusedRow(first);
        list->EnsureVisible(first);
    }
    // The change flag is cleared and the selection order updated by hand, instead of leaving this
    // to the list's selection notification.
    list->GetSelectedRows()->m_bChanged = false;
    list->RedrawControl();
    UpdateSelectionOrder();
}

// Turns the selected rows into resources in the order they were selected, with a group row
// standing for its whole group. The result is empty without a list or a library.
std::vector<ResourceObjectRef> CResourcesPane::GetSelectedResources() const {
    std::vector<ResourceObjectRef> out;
    wk::ReportControl* list = GetList();
    if (!list || !m_pLibrary)
        return out;
    auto take = [&](const ResourceObjectRef& r) {
        if (r)
            out.push_back(r);
    };
    // A group row's resources: its child rows first, then the ones the filter or a collapse hides.
    std::function<void(wk::ReportRow*)> collect = [&](wk::ReportRow* row) {
        if (!row->IsGroupRow()) {
            take(FindRowResource(m_pLibrary, row));
            return;
        }
        for (wk::ReportRow* child : row->GetChildRows())
            collect(child);
        // Visible children come up a second time here. In a group of A, B and C with B filtered
        // out, the children give A and C and the records add A, B and C; RemoveDuplicateResources
        // then leaves one of each. Records whose resource has let go of its link are skipped.
        for (const auto& record : row->GetGroupRecord()->GetGroupedRecords())
            if (const auto* r = dynamic_cast<const CResourceRow*>(record.Get()); r && r->GetLink())
                take(m_pLibrary->FindResourceByRecord(r->GetLink(), r->GetKind()));
    };
    // If none of the rows in the pane's own order can be found selected, the list's model supplies
    // the selection in its order.
    std::vector<wk::ReportRow*> rows = GetSelectedRowsInOrder();
    if (rows.empty())
        rows = list->GetModel().SelectedRowsInOrder();
    for (wk::ReportRow* row : rows)
        collect(row);
    RemoveDuplicateResources(out);
    return out;
}

// The order is kept as records because rows are rebuilt when the list is populated. Each record is
// looked up again here, and one that has no row at the moment or is no longer selected is passed
// over.
std::vector<wk::ReportRow*> CResourcesPane::GetSelectedRowsInOrder() const {
    std::vector<wk::ReportRow*> rows;
    if (wk::ReportControl* list = GetList())
        for (const auto& record : m_SelectedRowsInOrder)
            if (wk::ReportRow* row = list->GetRows()->Find(record.Get()); row && row->IsSelected())
                rows.push_back(row);
    return rows;
}

// Merges the list's selection into the order of selection and sets the buttons by it. With A, B, C
// remembered and A, C, D selected now, B is erased and D appended, giving A, C, D.
void CResourcesPane::UpdateSelectionOrder() {
    wk::ReportControl* list = GetList();
    // Rows no longer selected leave the order, the others keep their places, newly selected ones
    // follow.
    std::vector<qc::TRef<wk::ReportRecord>> selected;
    if (list)
        for (wk::ReportRow* row : list->GetModel().SelectedRowsInOrder())
            if (row->GetRecord())
                selected.emplace_back(row->GetRecord());
    std::erase_if(m_SelectedRowsInOrder, [&](const qc::TRef<wk::ReportRecord>& r) {
        return std::find(selected.begin(), selected.end(), r) == selected.end();
    });
    AppendUnique(m_SelectedRowsInOrder, selected);
    const bool any = !m_SelectedRowsInOrder.empty();
    for (CXTPButtonEx* b : {&m_btnExport, &m_btnDelete})
        if (b->GetSafeHwnd())
            b->EnableWindow(any);
    // The settings button: on for one row unless it is telemetry, off for none, kept otherwise.
    if (m_btnSettings.GetSafeHwnd() && m_SelectedRowsInOrder.size() <= 1) {
        // Stays off when the single row is a group, since FindRowResource gives null for it. Being
        // on thus needs a row, its resource and a kind other than telemetry.
        bool on = false;
        if (list && m_SelectedRowsInOrder.size() == 1)
            if (wk::ReportRow* row = list->GetRows()->Find(m_SelectedRowsInOrder.front().Get()))
                if (ResourceObjectRef r = FindRowResource(m_pLibrary, row))
                    on = !r->IsType(kResourceTelemetry);
        m_btnSettings.EnableWindow(on);
    }
}

// Shows a resource in the source viewer when one row is selected. The row may be a group: it
// previews if it holds a single resource and does nothing if it holds more, which the second size
// test decides.
void CResourcesPane::PreviewSelection(std::size_t count) {
    if (count != 1)
        return;
    auto* page = editor::GetEditorContext().GetEditorPage();
    if (!page)
        return;
    const std::vector<ResourceObjectRef> resources = GetSelectedResources();
    if (resources.size() == 1)
        page->ShowSourceResource(ResourceRef(resources.front().Get()));
}

// Runs a whole drag from start to end. The resources are placed in the shared DraggedResources()
// before the drag starts, so that a drop target can read them, and both lists are cleared
// afterwards so that no references linger. In move map mode, or with nothing selected, no drag
// starts.
void CResourcesPane::BeginResourceDrag() {
    auto* manager = project::GetProjectsManager();
    if (manager && manager->IsMoveMapMode())
        return;
    m_DraggedResources = GetSelectedResources();
    if (m_DraggedResources.empty())
        return;
    DraggedResources() = m_DraggedResources;
    CDragDropSource source;
    DWORD effect = wk::DROPEFFECT_NONE;
    if (source.SetHDropData())
        source.DoDragDrop(wk::DROPEFFECT_COPY, &effect);
    // Over, taken or refused.
    m_DraggedResources.clear();
    DraggedResources().clear();
}

// Dispatches the list's notifications. The return value goes back to the list and its meaning
// depends on the code: for RVN_BEGINEDIT, for instance, 1 refuses the edit and 0 lets it go on.
LRESULT CResourcesPane::OnListNotify(wk::NMHDR* hdr) {
    switch (hdr->code) {
    case wk::RVN_SELCHANGED:
        UpdateSelectionOrder();
        // One selected row previews in the source viewer.
        if (SelectionListener())
            SelectionListener()(GetSelectedResources());
        // Marks that the selection has just changed, and the next NM_CLICK reads and clears the
        // mark. Selecting a row by click therefore calls the listener once, and a second click on
        // it finds the mark cleared and runs PreviewSelection.
        m_bSelectionChangedByClick = true;
        return 0;
    case wk::NM_CLICK:
        // A click on the row already selected alone previews it again (a click that selected it
        // was previewed by the selection change).
        if (!std::exchange(m_bSelectionChangedByClick, false))
            PreviewSelection(GetList() ? GetList()->GetModel().SelectedRowsInOrder().size() : 0);
        return 0;
    case wk::RVN_HEADERRCLICK:
        OnHeaderRightClick(reinterpret_cast<const wk::NMReportRecordItem*>(hdr));
        return 1;
    case wk::RVN_BEGINDRAG:
        // The pane's own drag: the resources travel in DraggedResources(), the data carries an
        // empty file list; the list starts no row drag of its own.
        BeginResourceDrag();
        return -1;
    case wk::RVN_DRAGDROPCOMPLETED:
        // The drag is over, taken or refused.
        m_DraggedResources.clear();
        DraggedResources().clear();
        return 0;
    case wk::RVN_VALUECHANGED: {
        auto* nm = reinterpret_cast<const wk::NMReportRecordItem*>(hdr);
        // An edit in another column is ignored; a new title renames the resource itself through
        // RenameResource rather than just changing the cell.
        if (nm->pColumn != m_Columns[kColumnTitle])
            return 0;
        if (ResourceObjectRef r = FindRowResource(m_pLibrary, nm->pRow))
            RenameResource(r, nm->text);
        return 0;
    }
    case wk::NM_DBLCLK:
        return OnListDoubleClick(reinterpret_cast<const wk::NMReportRecordItem*>(hdr));
    case wk::NM_RCLICK: {
        POINT pt{};
        wk::GetCursorPos(&pt);
        ShowResourcesMenu(false, pt);
        return 0;
    }
    case wk::RVN_KEYDOWN:
        return OnListKeyDown(reinterpret_cast<const wk::NMReportKey*>(hdr)->nVKey);
    case wk::RVN_BEFOREDROP:
        // Both drop notifications go to one handler, and the flag tells it whether the drop is
        // still to come.
        return OnListDrop(hdr, true);
    case wk::RVN_DROP:
        return OnListDrop(hdr, false);
    case wk::RVN_DRAGOVER:
        // Files land on the list as a whole, not between rows.
        return 0;
    case wk::RVN_BEGINEDIT: {
        // The title is edited as the name alone.
        auto* nm = reinterpret_cast<const wk::NMReportRecordItem*>(hdr);
        // Editing is refused in move map mode, outside the title column, and for rows that have no
        // resource, such as group rows.
        auto* manager = project::GetProjectsManager();
        if ((manager && manager->IsMoveMapMode()) || nm->pColumn != m_Columns[kColumnTitle])
            return 1;
        if (ResourceObjectRef r = FindRowResource(m_pLibrary, nm->pRow))
            if (auto* cell = dynamic_cast<wk::ReportItemText*>(nm->pItem)) {
                // The first line, after a leading "#id, ", without folder and extension.
                std::string text = r->m_strFileName;
                // Without a line break, find gives npos and the whole text is kept.
                // GetFileBaseName then drops folder and extension, so "/clips/intro.mp4" is edited
                // as "intro".
                text = text.substr(0, text.find('\n'));
                cell->SetValue(GetFileBaseName(text));
                return 0;
            }
        return 1;
    }
    case wk::RVN_ENDEDIT: {
        auto* nm = reinterpret_cast<const wk::NMReportRecordItem*>(hdr);
        // Updating the record puts the full title back in place of the bare name that
        // RVN_BEGINEDIT wrote into the cell. It is done whatever the edit's outcome, so an
        // abandoned edit does not leave the short text behind.
        if (ResourceObjectRef r = FindRowResource(m_pLibrary, nm->pRow))
            m_LibraryProxy.UpdateRecord(m_pLibrary, r.Get());
        return 0;
    }
    default:
        return 0;
    }
}

// Sets the check marks and greys commands to match the list and the clicked column. A null column
// means the click hit none, so the commands that act on one column are greyed.
void CResourcesPane::PrepareColumnMenu(wk::Menu& popup, wk::ReportColumn* column) const {
    wk::ReportControl* list = GetList();
    if (!list)
        return;
    popup.CheckMenuItem(kGroupByBox, list->IsGroupBoxVisible() ? wk::MF_CHECKED : wk::MF_UNCHECKED);
    if (list->IsShowInGroups()) {
        popup.CheckMenuItem(kShowInGroups, wk::MF_CHECKED);
        popup.EnableMenuItem(kGroupByField, wk::MF_GRAYED);
    }
    for (int c = 0; c < kResourceColumnCount; ++c)
        if (m_Columns[size_t(c)])
            popup.CheckMenuItem(kColumnSpecs[c].menuId, m_Columns[size_t(c)]->IsVisible()
                                                            ? wk::MF_CHECKED
                                                            : wk::MF_UNCHECKED);
    if (column) {
        // The alignment value packs text and icon bits together, so each part is masked out before
        // comparing. Text that is neither right nor centred is marked as left.
        const int align = column->GetAlignment();
        const int text = align & wk::kReportAlignTextMask;
        popup.CheckMenuItem(text == wk::kReportAlignRight    ? kAlignRight
                            : text == wk::kReportAlignCenter ? kAlignCenter
                                                             : kAlignLeft,
                            wk::MF_CHECKED);
        // With no icon bits set, none of the three icon commands gets a mark; left is marked only
        // when some icon bit is present.
        const int icon = align & wk::kReportIconMask;
        if (icon)
            popup.CheckMenuItem(icon == wk::kReportIconRight    ? kIconRight
                                : icon == wk::kReportIconCenter ? kIconCenter
                                                                : kIconLeft,
                                wk::MF_CHECKED);
    } else {
        for (UINT id : {kSortAscending, kSortDescending, kGroupByField, kRemoveColumn, kAlignLeft,
                        kAlignRight, kAlignCenter, kIconLeft, kIconRight, kIconCenter, kBestFit})
            popup.EnableMenuItem(id, wk::MF_GRAYED);
    }
}

// Shows the column popup and hands the choice on. Nothing opens in move map mode or when the menu
// resource lacks the popup.
void CResourcesPane::OnHeaderRightClick(const wk::NMReportRecordItem* nm) {
    auto* manager = project::GetProjectsManager();
    if (!GetList() || (manager && manager->IsMoveMapMode()))
        return;
    std::optional<wk::Menu> menu = LoadMenuResource(kResourcesMenu);
    wk::Menu* popup = menu ? menu->GetSubMenu(int(kColumnMenuPopup)) : nullptr;
    if (!popup)
        return;
    PrepareColumnMenu(*popup, nm->pColumn);
    POINT pt = nm->pt;
    GetList()->ClientToScreen(&pt);
    const UINT id = UINT(popup->TrackPopupMenu(
        wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON | wk::TPM_RETURNCMD, pt.x, pt.y, this));
    // The choice is posted, not carried out here, so the list finishes its own notification before
    // columns change. A dismissed menu posts id 0, which matches no command and just causes a
    // redraw.
    PostMessage(WM_RESOURCES_COLUMN_COMMAND, WPARAM(nm->pColumn), LPARAM(id));
}

// Carries out a column popup command, after first translating "arrange by" ids into a sort. An id
// that no branch knows leaves the list as it was apart from the redraw.
void CResourcesPane::OnColumnCommand(wk::ReportColumn* column, UINT id) {
    wk::ReportControl* list = GetList();
    if (!list)
        return;
    // The column arrives as a bare pointer in a posted message and may have left the list
    // meanwhile. It is compared with the list's columns before being used, and dropped if it is
    // not among them.
    if (column && list->GetColumns()->IndexOf(column) < 0)
        column = nullptr;
    // Choosing "arrange by" rewrites the command. Id 26 is found at index 4 of kArrangeIds, so if
    // File name is visible the id becomes kSortAscending with that column, and the switch below
    // sorts by it. For a hidden column the id stays as it is and nothing is sorted.
    if (id >= 20 && id <= 39) {
        for (int c = 0; c < kResourceColumnCount; ++c)
            if (kArrangeIds[c] == id && m_Columns[size_t(c)]->IsVisible()) {
                id = kSortAscending;
                column = m_Columns[size_t(c)];
                break;
            }
        if (id == kShowInGroups)
            list->ShowInGroups(!list->IsShowInGroups());
    }
    if (id >= kAlignLeft && id <= kAlignCenter && column) {
        const int bits = id == kAlignLeft    ? wk::kReportAlignLeft
                         : id == kAlignRight ? wk::kReportAlignRight
                                             : wk::kReportAlignCenter;
        // Replaces the text bits alone, so the vertical centring and the icon alignment packed
        // into the same value survive. The icon branch below does the same with its own mask.
        column->SetAlignment((column->GetAlignment() & ~wk::kReportAlignTextMask) | bits);
        list->RedrawControl();
    }
    if (id >= kIconLeft && id <= kIconCenter && column) {
        const int bits = id == kIconLeft    ? wk::kReportIconLeft
                         : id == kIconRight ? wk::kReportIconRight
                                            : wk::kReportIconCenter;
        column->SetAlignment((column->GetAlignment() & ~wk::kReportIconMask) | bits);
    }
    // Shows or hides the column whose menuId was chosen; id 7, for example, toggles File name. The
    // menu ids do not follow the table order, so the column is found by search and not by
    // subtraction.
    if (id >= 1 && id <= 19)
        for (int c = 0; c < kResourceColumnCount; ++c)
            if (kColumnSpecs[c].menuId == id)
                m_Columns[size_t(c)]->SetVisible(!m_Columns[size_t(c)]->IsVisible());
    switch (id) {
    case kSortAscending:
    case kSortDescending:
        if (column)
            list->SortBy(column, id == kSortAscending);
        break;
    case kClearSort:
        list->ClearSort();
        break;
    case kGroupByField:
        if (column) {
            // If the column already groups the list and the group box is visible, there is nothing
            // to do. Otherwise the box is shown and the rows are rebuilt under the new grouping.
            const bool added = list->GetColumns()->AddGroupColumn(column) != FALSE;
            if (added || !list->IsGroupBoxVisible()) {
                list->ShowGroupBox(TRUE);
                list->Populate();
            }
        }
        break;
    case kGroupByBox:
        list->ShowGroupBox(!list->IsGroupBoxVisible());
        break;
    case kRemoveColumn:
        if (column) {
            column->SetVisible(FALSE);
            list->Populate();
        }
        break;
    case kBestFit:
        if (column)
            list->BestFit(column);
        break;
    default:
        break;
    }
    list->RedrawControl();
}

namespace {
// Empty until SetCloudResourceChooser is called; ImportCloudResources returns no resources while
// it is.
CloudResourceChooser g_CloudChooser;
} // namespace

void SetCloudResourceChooser(CloudResourceChooser chooser) {
    g_CloudChooser = std::move(chooser);
}

// Returns true when the command was handled, which stops WindowProc from passing it to the base
// class. Import commands are matched by table, the pane's buttons by the switch, and the rest goes
// to OnPaneCommand.
bool CResourcesPane::OnCommand(UINT id) {
    // Ties an import command to its resource kind and to two failure messages: `last` for the
    // final file of the batch, after which there is nothing to continue with, and `other` for an
    // earlier one, where the user may stop.
    struct Import {
        UINT command;
        int kind;
        UINT last, other;
    };
    static const Import kImports[] = {{ID_ADD_IMAGES, kResourceImage, 24003, 24004},
                                      {ID_ADD_SOUNDS, kResourceAudio, 24005, 24006},
                                      {ID_ADD_VIDEOS, kResourceVideo, 24001, 24002},
                                      {ID_ADD_LUT, kResourceLUT, 24120, 24121}};
    static const Import kCloudImports[] = {{ID_ADD_IMAGES_CLOUD, kResourceImage, 24003, 24004},
                                           {ID_ADD_SOUNDS_CLOUD, kResourceAudio, 24005, 24006},
                                           {ID_ADD_VIDEOS_CLOUD, kResourceVideo, 24001, 24002},
                                           {ID_ADD_LUT_CLOUD, kResourceLUT, 24120, 24121}};
    for (const Import& i : kCloudImports)
        if (i.command == id) {
            if (!m_pLibrary)
                return true;
            const std::string& filter = ImportFilterOfKind(i.kind);
            wk::Wnd* parent = GetTopLevelParent();
            // The dialog lives on this stack frame, and the import uses it by pointer until it
            // returns. ImportCloudResources destroys its window, while the object goes at the end
            // of this block.
            CProgressDialog progress(this, true);
            ImportCloudResources(m_pLibrary, parent ? parent : this, &progress, filter, i.last,
                                 i.other, i.kind);
            return true;
        }
    for (const Import& i : kImports)
        if (i.command == id) {
            const std::string& filter = ImportFilterOfKind(i.kind);
            wk::Wnd* parent = GetTopLevelParent();
            // The pane passes itself so that its list is repainted as files arrive. The message
            // ids go in the order last, then other.
            const std::vector<ResourceObjectRef> added = ImportResourceFiles(
                m_pLibrary, parent ? parent : this, filter, i.last, i.other, i.kind, this);
            // New videos may carry a camera's telemetry.
            OfferGoProTelemetry(added);
            return true;
        }
    switch (id) {
    case kResourcesViewThumbnails:
        SetViewMode(0);
        return true;
    case kResourcesViewList:
        SetViewMode(1);
        return true;
    case kResourcesDelete:
        OnResourceCommand(ID_RES_DELETE);
        return true;
    case kResourcesExport:
        OnResourceCommand(ID_RES_EXPORT);
        return true;
    case kResourcesSettings:
        OnResourceCommand(ID_RES_SETTINGS);
        return true;
    case kResourcesAddMedia: {
        POINT pt{};
        wk::GetCursorPos(&pt);
        ShowResourcesMenu(true, pt);
        return true;
    }
    default:
        return OnPaneCommand(id);
    }
}

// Takes the messages the pane handles itself and leaves the rest to the dialog base class. The
// timer message goes on to the base as well, while the pane's two private messages end here.
LRESULT CResourcesPane::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_TIMER:
        if (w == kResourcesFilterTimer)
            ApplySearchFilter();
        break;
    case WM_RESOURCES_COLUMN_COMMAND:
        OnColumnCommand(reinterpret_cast<wk::ReportColumn*>(w), UINT(l));
        return 0;
    case WM_RESOURCES_FLUSH_ICONS:
        // The message is posted, so it can arrive after Done has released the store.
        if (m_pIconStore)
            m_pIconStore->Flush();
        return 0;
    case wk::WM_NOTIFY: {
        auto* hdr = reinterpret_cast<wk::NMHDR*>(l);
        // Both the control id and the window handle must match, so a notification from another
        // control, even one with the same id, goes to the base class.
        if (hdr && hdr->idFrom == kResourcesListId && GetList() &&
            hdr->hwndFrom == GetList()->m_hWnd)
            return OnListNotify(hdr);
        break;
    }
    case wk::WM_COMMAND: {
        const UINT id = LOWORD(w), code = HIWORD(w);
        // Typing only restarts the delay; the filter itself runs from WM_TIMER.
        if (id == kResourcesSearchBox && code == wk::EN_CHANGE) {
            StartFilterTimer(kResourcesFilterDelayMs);
            return 0;
        }
        // Menu commands arrive with code 0 and buttons with BN_CLICKED. Other codes from the same
        // controls are not commands and go to the base class.
        if ((code == 0 || code == wk::BN_CLICKED) && OnCommand(id))
            return 0;
        break;
    }
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

// ---- automation -------------------------------------------------------------------------------

void CResourcesPane::Describe(CJsonWriter& w) const {
    // Writes the pane's state as JSON for automation, with rectangles in screen coordinates.
    // Without a list, the column and group arrays are still written, but empty.
    wk::ReportControl* list = GetList();
    auto screen = [&](RECT r) { return ReportRectToScreen(list, r); };
    w.Object("resources_pane", [&] {
        w.Int("window", m_hWnd)
            .Int("list", list ? list->m_hWnd : 0)
            .Int("mode", settings::GetAppParams().ResourcePaneMode);
        w.String("search", m_SearchBox.GetSafeHwnd() ? m_SearchBox.GetWindowText() : "");
        w.Int("search_box", m_SearchBox.m_hWnd);
        w.Array("columns", [&] {
            if (!list)
                return;
            for (wk::ReportColumn* c : list->GetColumns()->GetVisibleColumns())
                w.Object([&] {
                    w.String("caption", c->GetHeaderText())
                        .Rect("rect", screen([&] {
                                  // Left and right come from the column, top and bottom from the
                                  // header strip; together they give the rectangle of the column's
                                  // header cell.
                                  RECT r = list->GetColumnRect(c);
                                  const RECT h = list->GetHeaderRect();
                                  return RECT{r.left, h.top, r.right, h.bottom};
                              }()));
                });
        });
        w.Array("groups", [&] {
            if (!list)
                return;
            wk::ReportRows* rows = list->GetRows();
            auto describeRow = [&](wk::ReportRow* row) {
                // A row that is not a resource row, or whose resource is not found in the library,
                // is described with -1 as its kind or id instead of being left out.
                const auto* record = dynamic_cast<const CResourceRow*>(row->GetRecord());
                ResourceObjectRef r = FindRowResource(m_pLibrary, row);
                w.Object([&] {
                    w.Int("id", r ? r->m_nObjectID : -1)
                        .Int("kind", record ? record->GetKind() : -1);
                    w.Object("cells", [&] {
                        // The cells cover the visible columns and are keyed by header text, so
                        // both keys and contents follow the language and the view mode.
                        for (wk::ReportColumn* c : list->GetColumns()->GetVisibleColumns()) {
                            const wk::ReportItem* item =
                                row->GetRecord()->GetItem(c->GetItemIndex());
                            w.String(c->GetHeaderText(), item ? item->GetCaption(c) : "");
                        }
                    });
                    w.Rect("rect", screen(row->GetRect()));
                    // Stays an empty rectangle while the thumbnail column is hidden.
                    // "has_thumbnail" reads the cell's icon index instead, so it does not depend
                    // on the column being visible.
                    RECT thumb{};
                    if (m_Columns[kColumnThumbnail] && m_Columns[kColumnThumbnail]->IsVisible())
                        thumb = screen(list->GetItemRect(row, m_Columns[kColumnThumbnail]));
                    w.Rect("thumbnail", thumb);
                    const wk::ReportItem* t =
                        row->GetRecord()->GetItem(kResourceColumnItem[kColumnThumbnail]);
                    w.Bool("has_thumbnail", t && t->GetIconIndex() >= 0);
                    w.Bool("selected", row->IsSelected() != FALSE);
                });
            };
            for (int i = 0; i < rows->GetCount(); ++i) {
                wk::ReportRow* row = rows->GetAt(i);
                // The list's rows are a flat sequence that also contains the children, so rows
                // under a parent are passed over here; they are written through their group.
                if (!row->IsGroupRow() || row->GetParentRow())
                    continue;
                w.Object([&] {
                    w.String("caption", row->GetGroupRecord()->GetCaption())
                        .Rect("rect", screen(row->GetRect()))
                        .Bool("selected", row->IsSelected() != FALSE);
                    w.Array("rows", [&] {
                        for (wk::ReportRow* child : row->GetChildRows())
                            if (!child->IsGroupRow())
                                describeRow(child);
                    });
                });
            }
            // Rows outside any group (no grouping).
            bool loose = false;
            // Looks for rows with neither group nor parent before writing anything, so the extra
            // entry with an empty caption appears only when such rows exist.
            for (int i = 0; i < rows->GetCount(); ++i)
                loose |= !rows->GetAt(i)->IsGroupRow() && !rows->GetAt(i)->GetParentRow();
            if (loose)
                w.Object([&] {
                    w.String("caption", "").Array("rows", [&] {
                        for (int i = 0; i < rows->GetCount(); ++i)
                            if (!rows->GetAt(i)->IsGroupRow() && !rows->GetAt(i)->GetParentRow())
                                describeRow(rows->GetAt(i));
                    });
                });
        });
    });
}

// ---- imports ----------------------------------------------------------------------------------

std::vector<ResourceObjectRef> ImportResourcePaths(CResourceLibrary* library, wk::Wnd* parent,
                                                   const std::vector<std::string>& paths,
                                                   UINT lastMessage, UINT otherMessage, int kind,
                                                   CResourcesPane* pane) {
    // Adds the files one by one and returns those that were taken. Stopping early, by Cancel or by
    // a No after a failure, keeps what was already added: the files stay in the library and in the
    // result.
    std::vector<ResourceObjectRef> taken;
    if (!library || paths.empty())
        return taken;
    taken.reserve(paths.size());
    const int n = int(paths.size());
    std::unique_ptr<CProgressDialog> progress;
    const std::string pattern = Key("ProgressDialog.FilesImported");
    // A single file gets no dialog. The pointer is then null, and the static CProgressDialog
    // helpers below are called with that null.
    if (n >= 2) {
        progress = std::make_unique<CProgressDialog>(parent, true);
        progress->BeginStep(Format(pattern, ""));
    }
    CProgressDialog::SetRange(progress.get(), 0, n, false);
    CProgressDialog::SetPosRedraw(progress.get(), 0, false);
    for (int i = 0; i < n; ++i) {
        const std::string& path = paths[size_t(i)];
        if (ResourceObjectRef r = AddResourceOfKind(library, kind, path)) {
            taken.push_back(r);
        } else {
            const std::string name = GetFileNameAndExtension(path);
            // For the last file the answer does not matter, so the message is just shown. For an
            // earlier file a No ends the loop, and another answer goes on with the next. With five
            // files and the second one failing, the question appears at i = 1 with three files
            // still to come.
            if (i == n - 1) {
                AskMessage(lastMessage, 0x201, name);
                break;
            }
            if (AskMessage(otherMessage, 0x206, name) == 7)
                break;
        }
        if (progress)
            CProgressDialog::SetTextThrottled(progress.get(), Format(pattern, path));
        // The loop keeps the thread busy, so the list is repainted by hand to show the new rows
        // while the import runs.
        if (pane && pane->GetList() && pane->GetSafeHwnd()) {
            pane->GetList()->RedrawControl();
            pane->UpdateWindow();
        }
        CProgressDialog::SetPosRedraw(progress.get(), i + 1, true);
        // Cancel is looked at after a file is done, so the current file is finished and kept.
        if (CProgressDialog::IsCanceled(progress.get()))
            break;
    }
    if (progress && progress->GetSafeHwnd())
        progress->DestroyWindow();
    progress.reset();
    // The command bars are refreshed once, after the batch, and not at all if nothing was added.
    if (!taken.empty())
        if (auto* main = editor::GetEditorContext().GetMainWindow())
            main->UpdateCommandBars();
    return taken;
}

// Asks for files and passes the chosen paths to ImportResourcePaths. A cancelled dialog gives an
// empty result, the same as having no library.
std::vector<ResourceObjectRef> ImportResourceFiles(CResourceLibrary* library, wk::Wnd* parent,
                                                   const std::string& filter, UINT lastMessage,
                                                   UINT otherMessage, int kind,
                                                   CResourcesPane* pane) {
    if (!library)
        return {};
    COpenFileDialog dialog("", "", 0x1204, filter, parent);
    if (dialog.DoModal() != wk::IDOK)
        return {};
    std::vector<std::string> paths;
    // GetNextPathNameFixed moves the position on with each path, and the loop ends when it becomes
    // null.
    for (auto pos = dialog.GetStartPosition(); pos;)
        paths.push_back(GetNextPathNameFixed(dialog, pos));
    return ImportResourcePaths(library, parent, paths, lastMessage, otherMessage, kind, pane);
}

namespace {

// A progress dialog as the library's downloads report into it: the bytes in its details line,
// its Cancel stopping the transfer.
class DialogTransferProgress final : public library::IResourceProgress {
public:
    // The dialog may be null: WantsText then answers false, and the other two methods hand the
    // null to the static helpers.
    explicit DialogTransferProgress(CProgressDialog* dialog) : m_Dialog(dialog) {}
    bool WantsText() const override { return m_Dialog && m_Dialog->IsDetailsEnabled(); }
    void SetTextThrottled(const std::string& text) override {
        CProgressDialog::SetTextThrottled(m_Dialog, text);
    }
    bool IsCancelled() const override { return CProgressDialog::IsCanceled(m_Dialog); }

private:
    // Borrowed, not owned; the dialog must outlive the transfer.
    CProgressDialog* m_Dialog;
};

} // namespace

// Lets the registered chooser pick cloud files, then downloads and adds them one by one. The
// result is empty without a library or a chooser, or when the chooser does not call back.
std::vector<ResourceObjectRef> ImportCloudResources(CResourceLibrary* library, wk::Wnd* parent,
                                                    CProgressDialog* progress,
                                                    const std::string& filter, UINT lastMessage,
                                                    UINT otherMessage, int kind) {
    std::vector<ResourceObjectRef> taken;
    if (!library || !g_CloudChooser)
        return taken;
    // The callback captures locals by reference, and `taken` is returned right after this call. A
    // chooser must therefore call it before returning and must not keep it for later.
    g_CloudChooser(
        parent, filter,
        [&](const std::vector<std::string>& paths, library::IResourceCloudClient& client) {
            if (progress) {
                progress->EnableDetails(true);
                progress->BeginStepByKey("ProgressDialog.ResourceDownloading");
            }
            const int n = int(paths.size());
            CProgressDialog::SetRange(progress, 0, n, false);
            DialogTransferProgress transfer(progress);
            // The options hold pointers to the client and to `transfer`, which lives in the
            // callback, so they are good for this loop only.
            library::ResourceLoadOptions context;
            context.cloud = true;
            context.cloudClient = &client;
            context.progress = &transfer;
            for (int i = 0; i < n; ++i) {
                const std::string& path = paths[size_t(i)];
                // The library downloads into the file cache and remembers the file's cell.
                if (ResourceObjectRef r = library->AddResourceFromCloud(context, path, kind)) {
                    taken.push_back(r);
                    // Refreshed after each file here, unlike the local import, so commands that
                    // depend on the library's contents are up to date during a long series of
                    // downloads.
                    if (auto* main = editor::GetEditorContext().GetMainWindow())
                        main->UpdateCommandBars();
                } else {
                    const std::string name = GetFileNameAndExtension(path);
                    // The same rule as for local files: the last failure is only reported, an
                    // earlier one asks whether to go on, and resources already taken are kept.
                    if (i == n - 1) {
                        AskMessage(lastMessage, 0x201, name);
                        break;
                    }
                    if (AskMessage(otherMessage, 0x206, name) == 7)
                        break;
                }
                CProgressDialog::StepIt(progress, false);
            }
        });
    // The caller owns the dialog; its window goes with the import.
    if (progress && progress->GetSafeHwnd())
        progress->DestroyWindow();
    return taken;
}

} // namespace qc::ui
