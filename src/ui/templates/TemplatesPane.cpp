/*
 * Runs a dockable pane that shows a tree of effect templates in a report list and lets the user
 * search, pick, drag, save, rename, move and delete them. Window messages enter through
 * WindowProc, which hands them to OnCommand, OnListNotify or the two timers (delayed filter and
 * synchronisation progress). Changes usually go to the tree in m_Templates first, under the
 * catalogue mutex, and RebuildList then makes the rows anew and restores the selection from
 * m_Selection. Mode 0 works on the shared catalogue itself; the other modes work on a filtered
 * copy that Done merges back. The m_bSelecting flag separates selections made by the code from
 * those made by the user.
 */
#include "ui/templates/TemplatesPane.h"

#include <algorithm>
#include <cstdio>
#include <thread>

#include <cctype>
#include <fcntl.h>
#include <filesystem>
#include <mutex>
#include <unistd.h>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/project/ProjectsManager.h"
#include "platform/win/Log.h"
#include "platform/window/core/App.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/DialogBuilder.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/appsettings/AppSignals.h"
#include "settings/appsettings/CustomConfig.h"
#include "settings/catalogue/TemplateDrag.h"
#include "settings/catalogue/TemplateInstances.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/commandbars/ReportControlState.h"
#include "ui/icons/IconLoader.h"
#include "ui/taskmessage/MessageBoxes.h"
#include "ui/uihelpers/ReportHelpers.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {
namespace {

using catalogue::TemplateRef;

// A function-local static is built on first use, so it does not depend on the order in which
// static objects start. The returned reference is the slot itself: SetPreviewPaneToggle writes it,
// OnCommand calls it, and all panes of the process share it.
std::function<void()>& PreviewPaneToggle() {
    static std::function<void()> toggle;
    return toggle;
}

// Shared by all panes. An empty function means that synchronisation is not available:
// RunSyncStarter, StartSync, the sync button and the automatic start in OnInitDialog test for that
// before they go on.
std::function<void(CTemplatesPane&, bool)>& SyncStarter() {
    static std::function<void(CTemplatesPane&, bool)> starter;
    return starter;
}

// Receives the dragged nodes when a drag begins or the gallery supplies them, and an empty list
// when the drag ends, so the listener needs no separate end call.
std::function<void(const std::vector<TemplateRef>&)>& DragListener() {
    static std::function<void(const std::vector<TemplateRef>&)> listener;
    return listener;
}

// WindowProc tells the pane's timers apart by this number alone, so it must stay different from
// kTemplatesFilterTimer.
constexpr UINT_PTR kTemplatesSyncTimer = 3;

// Called by OnSelectionChanged for panes in mode 0; a selection made in another mode does not
// reach it.
std::function<void(const std::vector<TemplateRef>&)>& SelectionListener() {
    static std::function<void(const std::vector<TemplateRef>&)> listener;
    return listener;
}

// The template is registered once per process, however many panes are constructed; call_once also
// covers constructors running on different threads.
void RegisterPaneTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = kTemplatesPaneTemplate;
        t.size = SIZE{184, 291};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        // This control just marks the area of the list. OnInitDialog reads its rectangle, destroys
        // it and creates the report view there, so the list's place is changed here.
        wk::AddChildItem(t, kTemplatesPlaceholder, "Static", "", RECT{0, 24, 175, 272}, 0);
        wk::AddChildItem(t, kTemplatesSearchBox, "Edit", "", RECT{4, 7, 162, 21},
                         wk::WS_VISIBLE | wk::WS_TABSTOP);
        const DWORD shown = wk::WS_VISIBLE | wk::WS_TABSTOP;
        wk::AddChildItem(t, kTemplatesFavourites, "Button", "Show Favorites", RECT{164, 7, 180, 21},
                         shown);
        // The caption holds two tooltips with a newline between them. OnInitDialog splits them
        // with SplitTip and clears the caption, so a changed or translated text has to keep the
        // newline to give two different tips.
        wk::AddChildItem(t, kTemplatesSearchMode, "Button",
                         "Filter effects by name\nFilter effects by name and type",
                         RECT{9, 275, 41, 289}, shown);
        wk::AddChildItem(t, kTemplatesAdd, "Button", "Add template", RECT{124, 275, 140, 289},
                         shown);
        wk::AddChildItem(t, kTemplatesDelete, "Button", "Delete selected templates",
                         RECT{142, 275, 158, 289}, shown);
        wk::AddChildItem(
            t, kTemplatesSync, "Button",
            "Synchronize templates with the server\nSynchronizing templates with the server",
            RECT{160, 275, 176, 289}, shown);
        wk::AddChildItem(t, kTemplatesPreviewPane, "Button", "Show or hide the template preview",
                         RECT{176, 136, 183, 166}, shown);
        // Style 0 leaves the button hidden; OnInitDialog shows it in mode 2, the one mode whose
        // rows can be limited to fade-in templates.
        wk::AddChildItem(t, kTemplatesFadeIn, "Button", "Show templates only with Fade-in",
                         RECT{84, 275, 100, 289}, 0);
        wk::RegisterDialogTemplate(t);
    });
}

std::string Key(const std::string& key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

// Cuts at the first newline: "By name\nBy type" gives "By name" and "By type". A caption without a
// newline is returned twice, so both states of the button still have a tooltip.
std::pair<std::string, std::string> SplitTip(const std::string& caption) {
    const auto at = caption.find('\n');
    if (at == std::string::npos)
        return {caption, caption};
    return {caption.substr(0, at), caption.substr(at + 1)};
}

settings::AppParams& Params() {
    return settings::GetAppParams();
}

// Takes a reference because the address and the size go on to SaveAppSetting: callers pass the
// parameter field itself, not a local copy of its value.
void SaveParam(std::int32_t& value) {
    base::SaveAppSetting(nullptr, &value, sizeof value);
}

} // namespace

// Names the section under which the list's state is loaded in OnInitDialog and saved in Done. Both
// calls use m_nMode, so a pane finds its own state again; a mode outside 0 to 2 gets the last
// name.
const char* TemplatesPaneSection(int mode) {
    switch (mode) {
    case 0:
        return "TemplatesPane";
    case 1:
        return "TemplatesPaneWizard";
    case 2:
        return "TextConversion";
    default:
        return "TelemetrySelect";
    }
}

// Returns a reference so that Done can compare the stored row, overwrite it and pass the same
// field to SaveParam. Modes 2 and 3 share one parameter, because whatever is neither 0 nor 1 falls
// through to the last one.
std::int32_t& TopRowParameter(int mode) {
    auto& p = Params();
    return mode == 0   ? p.TopTemplateNodeIdx
           : mode == 1 ? p.TopTemplateNodeIdxWizardW
                       : p.TopTemplateNodeIdxWizardT;
}

// Registers the dialog template, which CreatePane needs, and fills the hooks for saving, time,
// waiting and messages with working defaults. The hooks are plain function members, so other
// behaviour can be put in their place after construction.
CTemplatesPane::CTemplatesPane() : wk::Dialog(kTemplatesPaneTemplate) {
    RegisterPaneTemplate();
    // The result tells whether the catalogue was written. Callers rely on false to take back a
    // change or to keep m_bModified set for a later try.
    m_SaveCatalogue = [](catalogue::CEffectTemplate& root) {
        return catalogue::SaveCatalogue(root);
    };
    // Nanoseconds of the steady clock: UpdateSyncButton compares differences of these values, and
    // a change of the system time must not stall or rush the animation.
    m_Now = [] {
        return std::int64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                                std::chrono::steady_clock::now().time_since_epoch())
                                .count());
    };
    // One step of WaitForTemplateFiles. The messages are handled so that the timers and the
    // painting go on while the caller is blocked.
    m_WaitStep = [] {
        // 50 ms with the windows' messages handled meanwhile (the pane's own re-entry is refused).
        for (int i = 0; i < 5; ++i) {
            wk::PumpMessages(0);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // A text that begins with a digit is taken as a numeric message id: "24045" is shown through
    // MessageBoxId(24045), while "Errors.InvalidArgument" goes through MessageBoxKey. Without a
    // main window the message is dropped.
    m_ShowMessage = [](const std::string& key) {
        auto* main = editor::GetEditorContext().GetMainWindow();
        if (!main)
            return;
        // The cast matters because std::isdigit is undefined for negative values, which a plain
        // char can have for bytes above 127.
        if (!key.empty() && std::isdigit(static_cast<unsigned char>(key[0])))
            main->MessageBoxId(std::uint32_t(std::stoul(key)), 513, "");
        else
            main->MessageBoxKey(key, 513, "");
    };
}

// Takes things down in the order of their use: the timer while its window exists, then the
// selection and the rows, then this pane's hold on the tree, and the window before the report view
// object that is its child. The pane owns m_pReportView since OnInitDialog released it from its
// unique_ptr.
CTemplatesPane::~CTemplatesPane() {
    if (m_nFilterTimer && GetSafeHwnd())
        KillTimer(kTemplatesFilterTimer);
    m_Selection.clear();
    if (wk::ReportControl* list = GetList())
        list->ResetContent();
    m_Templates = {};
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_pReportView;
}

// Writes the nodes into a drag's data object in the format registered under kTemplateIdsFormat. A
// drop target has to register the same name to get at the bytes.
void PutTemplateIds(wk::DataObject& data, const std::vector<TemplateRef>& nodes) {
    data.SetBytes(wk::RegisterClipboardFormat(catalogue::kTemplateIdsFormat),
                  catalogue::DragBytesOf(nodes));
}

void CTemplatesPane::SetDragListener(
    std::function<void(const std::vector<TemplateRef>&)> listener) {
    DragListener() = std::move(listener);
}

// Starts a synchronisation run; manual tells the starter whether the user asked for it. From then
// on a 100 ms timer in WindowProc polls the run and moves the button on until the run has stopped.
void CTemplatesPane::RunSyncStarter(bool manual) {
    if (!SyncStarter())
        return;
    // Cleared before the starter is called. Clearing it afterwards could wipe out the stop of a
    // run that ended at once, and the button would then go on waiting.
    m_SyncStop.store(0);
    SyncStarter()(*this, manual);
    if (GetSafeHwnd())
        SetTimer(kTemplatesSyncTimer, 100);
    // Shows the busy state at once instead of at the first timer tick, which also disables the
    // search box, the list and the edit buttons right away.
    UpdateSyncButton(true);
}

void CTemplatesPane::SetSyncStarter(std::function<void(CTemplatesPane&, bool)> starter) {
    SyncStarter() = std::move(starter);
}

void CTemplatesPane::SetSelectionListener(
    std::function<void(const std::vector<TemplateRef>&)> listener) {
    SelectionListener() = std::move(listener);
}

// Decides whether the automatic synchronisation should run. With a counter below 2 it is due
// whatever the times say. Otherwise the elapsed time has to exceed the interval: with a last
// update at 1000 and an interval of 600, it is not due at 1600 but is at 1601. A last update of
// 2000 seen at 1600 gives -400 and is not due, where unsigned arithmetic would wrap to a huge
// value.
bool CTemplatesPane::IsAutoSyncDue(std::int32_t runningCounter, std::uint64_t lastUpdate,
                                   std::int64_t checkInterval, std::uint64_t now) {
    if (runningCounter < 2)
        return true;
    // Signed: an update time in the future counts as none elapsed.
    const std::int64_t elapsed = std::int64_t(now) - std::int64_t(lastUpdate);
    return elapsed > checkInterval;
}

BOOL CTemplatesPane::CreatePane(wk::Wnd* parent) {
    return Create(kTemplatesPaneTemplate, parent);
}

// Ties the button members to the controls of the template. OnInitDialog uses them straight after
// the base class's OnInitDialog, so they must be bound by then.
void CTemplatesPane::DoDataExchange(wk::DDX* dx) {
    wk::DDX_Control(dx, kTemplatesAdd, m_AddButton);
    wk::DDX_Control(dx, kTemplatesDelete, m_DeleteButton);
    wk::DDX_Control(dx, kTemplatesSync, m_SyncButton);
    wk::DDX_Control(dx, kTemplatesFadeIn, m_FadeInButton);
    wk::DDX_Control(dx, kTemplatesSearchMode, m_FilterModeButton);
    wk::DDX_Control(dx, kTemplatesFavourites, m_FavoritesButton);
    wk::DDX_Control(dx, kTemplatesPreviewPane, m_PreviewPaneButton);
}

// With themed set, the suffix of the current icon theme is added to the name; otherwise the name
// is used as given. A button without a window is skipped, so callers need no check of their own.
void CTemplatesPane::SetButtonIcon(CXTPButtonEx& b, const std::string& name, bool themed) {
    if (b.GetSafeHwnd())
        b.SetSvgIcon(SIZE{0, 0}, themed ? name + GetIconThemeSuffix() : name);
}

// Sets the pane up in steps that build on each other: captions become tooltips, the report view
// takes the placeholder's area, the resize rules are given, the catalogue is taken or copied, and
// then the rows are built. An automatic synchronisation and a filter for favourites come last,
// because both need the rows.
BOOL CTemplatesPane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const bool editor = m_nMode == 0;
    const bool byType = Params().FilterTemplatesByType != 0;
    // Tooltips: the sync and search-mode buttons carry two texts.
    if (m_SyncButton.GetSafeHwnd()) {
        // The window text still holds the two-line caption at this point; it has to be read before
        // the next line clears it, as the tips exist nowhere else.
        std::tie(m_SyncTip, m_SyncBusyTip) = SplitTip(m_SyncButton.GetWindowText());
        m_SyncButton.SetWindowText("");
        m_SyncButton.SetTooltip(m_SyncTip);
    }
    if (m_FilterModeButton.GetSafeHwnd()) {
        std::tie(m_FilterByNameTip, m_FilterByNameTypeTip) =
            SplitTip(m_FilterModeButton.GetWindowText());
        m_FilterModeButton.SetWindowText("");
        m_FilterModeButton.SetTooltip(byType ? m_FilterByNameTypeTip : m_FilterByNameTip);
    }
    for (CXTPButtonEx* b :
         {&m_AddButton, &m_DeleteButton, &m_FadeInButton, &m_FavoritesButton, &m_PreviewPaneButton})
        MoveCaptionToTooltip(b);
    SetButtonIcon(m_AddButton, "IDR_SVG_ADD_RESOURCE", true);
    SetButtonIcon(m_DeleteButton, "IDR_SVG_DELETE_RESOURCE", true);
    SetButtonIcon(m_SyncButton, "IDR_SVG_SYNCH_TEMPLATES", true);
    SetButtonIcon(m_FavoritesButton, "IS_FAVORITES", false);
    SetButtonIcon(m_FilterModeButton,
                  byType ? "IDR_SEARCH_MODE2_TEMPLATES" : "IDR_SEARCH_MODE1_TEMPLATES", true);
    SetButtonIcon(m_PreviewPaneButton, "VOLUME_EXPAND", true);
    // The other modes work on a copy of the catalogue, so the buttons for adding, deleting and
    // synchronising templates and for the preview pane are hidden there.
    if (!editor)
        for (CXTPButtonEx* b : {&m_AddButton, &m_DeleteButton, &m_SyncButton, &m_PreviewPaneButton})
            if (b->GetSafeHwnd())
                b->ShowWindow(wk::SW_HIDE);
    if (m_nMode == 2 && m_FadeInButton.GetSafeHwnd()) {
        SetButtonIcon(m_FadeInButton, m_bFadeInOnly ? "IDR_SVG_FADE_IN_ON" : "IDR_SVG_FADE_IN_OFF",
                      false);
        m_FadeInButton.ShowWindow(wk::SW_SHOW);
    }
    // Nothing is selected yet; OnSelectionChanged enables the button once there are selected rows.
    if (m_DeleteButton.GetSafeHwnd())
        m_DeleteButton.EnableWindow(FALSE);

    if (wk::Wnd* edit = GetDlgItem(kTemplatesSearchBox))
        m_SearchEdit.ReplaceEdit(edit->m_hWnd);
    m_SearchEdit.SetIcon("IDR_SVG_FIND_RESOURCE", "IDR_SVG_FIND_RESOURCE_FOCUSED");
    m_SearchEdit.SetClearButtonIcon("IDR_SVG_CLOSE_RESOURCE");
    m_SearchEdit.SetIconPadding(6, false);
    m_SearchEdit.SetCueText(Key("PaneSettings.SearchedTemplates", "Search templates"));

    // Used as it stands when the template has no placeholder control.
    RECT r{0, 0, 100, 100};
    if (wk::Wnd* placeholder = GetDlgItem(kTemplatesPlaceholder)) {
        placeholder->GetWindowRect(&r);
        // Outside mode 0 the preview button at the right edge is hidden, so the list may take up
        // its strip. In template units the list ends at 175 and the favourites button at 180, so
        // the list grows by 5 and lines up with that button.
        if (!editor && m_FavoritesButton.GetSafeHwnd()) {
            RECT fav{};
            m_FavoritesButton.GetWindowRect(&fav);
            r.right = fav.right;
        }
        // Both rectangles come from GetWindowRect and are in screen coordinates; the view is a
        // child window and needs them relative to the pane.
        ScreenToClient(&r);
        placeholder->DestroyWindow();
    }
    // The unique_ptr frees the view if its window can't be created. m_pReportView then stays null,
    // GetList returns null, and the methods that test it do nothing.
    auto view = std::make_unique<wk::ReportView>();
    if (view->Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, r, this, kTemplatesListId)) {
        m_pReportView = view.release();
        wk::ReportControl& list = m_pReportView->GetReportCtrl();
        ApplyReportViewStyle(&list, 2);
        LoadTemplateRowIcons(list.GetImageManager());
        // The position in this table is the column's id and its index in m_Columns, so the order
        // must agree with the kTemplateColumn constants. The last column has no caption and stays
        // hidden: it is there to be searched when the favourites are shown.
        const struct {
            const char* key;
            const char* text;
            int width;
            bool shown;
        } columns[kTemplateColumnCount] = {{"Common.TemplateState", "Template state", 18, true},
                                           {"Common.TemplateName", "Template name", 250, true},
                                           {"Common.TemplateType", "Template type", 250, false},
                                           {nullptr, "", 250, false}};
        for (int c = 0; c < kTemplateColumnCount; ++c) {
            const std::string caption = columns[c].key ? Key(columns[c].key, columns[c].text) : "";
            auto* column = new wk::ReportColumn(c, caption, wk::ScaleX(columns[c].width), TRUE, -1,
                                                TRUE, columns[c].shown);
            column->SetMinWidth(wk::ScaleX(18));
            m_Columns[c] = list.AddColumn(column);
        }
        m_Columns[kTemplateColumnName]->SetEditable(TRUE);
        m_Columns[kTemplateColumnName]->SetTreeColumn(TRUE);
        list.SetMultipleSelection(TRUE);
        // The two ways to start editing a name exclude each other: a delayed click when the
        // parameter is set, a double click when it is not. A plain click does not start it in
        // either case.
        const bool onClick = Params().LayerNameEditOnClick != 0;
        list.EditOnClick(FALSE);
        list.EditOnDoubleClick(!onClick);
        list.EditOnDelayClick(onClick);
        list.GetModel().SetFilterWords(true);
        UpdateFilterColumns();
        m_DragFormat = list.EnableDragDrop(kTemplateDragFormat, 15);
        SetResize(kTemplatesListId, 0, 0, 1, 1);
        // Done after the columns have been added and configured, since the saved state applies to
        // them.
        LoadReportControlState(&list, TemplatesPaneSection(m_nMode));
    }
    if (editor)
        SetResize(kTemplatesPreviewPane, 1, 0.5, 1, 0.5);
    SetResize(kTemplatesSearchBox, 0, 0, 1, 0);
    SetResize(kTemplatesFavourites, 1, 0, 1, 0);
    if (editor)
        for (UINT id : {kTemplatesAdd, kTemplatesDelete, kTemplatesSync})
            SetResize(id, 1, 1, 1, 1);
    SetResize(kTemplatesSearchMode, 0, 1, 0, 1);
    // The fade-in filter (text conversion) stays on the bottom row beside it.
    if (m_nMode == 2)
        SetResize(kTemplatesFadeIn, 0, 1, 0, 1);

    // The catalogue: the shared root, or the mode's copy of it.
    if (!m_Templates)
        if (settings::CAppSettings* s = settings::GetAppSettingsPointer())
            m_Templates = s->m_TemplateCatalogue;
    // An empty root stands in when there are no application settings, so the code below and the
    // list need no special case.
    if (!m_Templates)
        m_Templates = catalogue::CEffectTemplate::Create();
    // Modes other than 0 get a tree of their own, so their changes do not show in the shared
    // catalogue before Done merges them. The lock is held through the whole copy because the
    // source is the shared root.
    if (!editor) {
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        // The clone keeps the root's own data, but its child list is emptied and its row record
        // dropped. CopyFilteredTree then puts in the nodes that the mode's test keeps; mode 3
        // starts with an empty tree.
        TemplateRef copy = m_Templates->Clone();
        copy->LockChildren()->clear();
        copy->m_pRecord = {};
        if (m_nMode != 3)
            CopyFilteredTree(*copy, *m_Templates, WizardCopyKeepTest(m_nMode));
        m_Templates = copy;
    }
    // Scrolls to the row that was on top when a pane of this mode was last closed; Done stores it.
    RebuildList(TopRowParameter(m_nMode));
    // The automatic synchronisation once the catalogue is due.
    if (editor && SyncStarter()) {
        // The system clock is used here because the last update is kept in the settings across
        // program runs, for which the steady clock has no common starting point.
        const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
        if (IsAutoSyncDue(Params().RunningCounter, Params().TemplatesLastUpdate,
                          settings::GetTemplateCheckInterval(), std::uint64_t(now))) {
            RunSyncStarter(false);
        }
    }
    if (m_bShowFavorites)
        ScheduleFilter(100, false);
    return TRUE;
}

// Chooses the columns that the filter text is compared with: the name in every case, the type when
// the user asked for it, and the hidden favourites column while favourites are shown. It has to
// run before SetFilterText and Populate, which is why ApplyPendingFilter calls it first.
void CTemplatesPane::UpdateFilterColumns() {
    // The columns are null until OnInitDialog has created the list, and stay null if that failed.
    if (!m_Columns[0])
        return;
    m_Columns[kTemplateColumnState]->SetFiltrable(FALSE);
    m_Columns[kTemplateColumnName]->SetFiltrable(TRUE);
    m_Columns[kTemplateColumnType]->SetFiltrable(Params().FilterTemplatesByType != 0);
    m_Columns[kTemplateColumnFavourite]->SetFiltrable(m_bShowFavorites);
    // The parameter has the opposite sense of the list's switch: 0 makes the filter keep the
    // children of a matching node.
    if (wk::ReportControl* list = GetList())
        list->GetModel().SetFilterKeepsChildren(Params().FilterAllChildsNodes == 0);
}

wk::ReportControl* CTemplatesPane::GetList() const {
    return m_pReportView ? &m_pReportView->GetReportCtrl() : nullptr;
}

// Throws the rows away and makes them again from m_Templates, then puts the scroll position and
// the selection back. A top of -1 means the row that is on top now. Rows and records held from
// before the call must not be used afterwards; nodes may be.
void CTemplatesPane::RebuildList(int top) {
    wk::ReportControl* list = GetList();
    if (!list || !m_Templates)
        return;
    if (top == -1)
        top = list->GetTopRowIndex();
    // Copied because m_Selection is cleared below and filled again by SelectTemplates through
    // OnSelectionChanged.
    std::vector<TemplateRef> selected = m_Selection;
    // While this is set, OnListNotify ignores changes of selection and of expanded rows. Without
    // it, emptying the list could clear m_Selection, and filling it could write expanded states
    // back into the nodes.
    m_bSelecting = true;
    list->BeginUpdate();
    list->ResetContent();
    // The two functions have the same signature, so the flag just picks which one gets the tree
    // and the records.
    if (m_nMode == 2)
        (m_bFadeInOnly ? AddFadeInTemplateRecords
                       : AddTransitionTemplateRecords)(*m_Templates, list->GetRecords());
    else
        AddTemplateRecords(*m_Templates, list->GetRecords());
    list->Populate();
    list->EndUpdate();
    // A negative row, as a stored parameter may hold, is raised to the first one.
    list->SetTopRow(std::max(top, 0));
    m_bSelecting = false;
    m_Selection.clear();
    if (!selected.empty())
        SelectTemplates(selected);
    // Receivers of the signal learn here that the records are new; no node goes with it.
    SendTemplateAction(settings::kTemplateActionRebuilt, false, false, nullptr);
}

// Starts or restarts the timer that leads to ApplyPendingFilter, so that a run of calls ends in
// one filtering. Typing at 0 ms and again at 400 ms with a delay of 600 filters once, at 1000 ms.
// Without force nothing happens when neither a search text nor the favourites view is active, as
// there is nothing to filter by; force is needed when one of them has just been switched off and
// the old filter must go.
void CTemplatesPane::ScheduleFilter(UINT ms, bool force) {
    if (!force && !m_bShowFavorites && m_SearchEdit.GetSafeHwnd() &&
        m_SearchEdit.GetWindowText().empty())
        return;
    if (!GetSafeHwnd())
        return;
    if (m_nFilterTimer)
        KillTimer(kTemplatesFilterTimer);
    m_nFilterTimer = SetTimer(kTemplatesFilterTimer, ms);
}

// Filters the list now if a filter is waiting, and does nothing otherwise. Methods that act on the
// rows or the selection call it first, so that they work on the rows that match what the user has
// typed.
void CTemplatesPane::ApplyPendingFilter() {
    wk::ReportControl* list = GetList();
    if (!list || !m_nFilterTimer || !GetSafeHwnd())
        return;
    KillTimer(kTemplatesFilterTimer);
    // Zero is the sign that no filter is pending, for this method and for ScheduleFilter.
    m_nFilterTimer = 0;
    std::string text = m_SearchEdit.GetSafeHwnd() ? m_SearchEdit.GetWindowText() : std::string();
    // The marker is matched in the hidden favourites column, which UpdateFilterColumns makes
    // searchable in this state. Adding it to the typed text narrows the search to favourites.
    if (m_bShowFavorites)
        text += kFavouriteMarker;
    // Populate makes the rows anew, so the selection is remembered by record, with references that
    // keep the records alive. Records that the new filter hides have no row afterwards and drop
    // out of the list's selection.
    std::vector<qc::TRef<wk::ReportRecord>> selected;
    for (wk::ReportRow* row : list->GetModel().SelectedRowsInOrder())
        selected.emplace_back(row->GetRecord());
    list->BeginUpdate();
    UpdateFilterColumns();
    list->SetFilterText(text);
    list->Populate();
    list->GetSelectedRows()->Clear();
    for (const auto& record : selected)
        if (wk::ReportRow* row = list->GetRows()->Find(record.Get()))
            list->GetSelectedRows()->Add(row);
    // Clears the mark that the selection has changed, so that putting the old rows back does not
    // count as a choice of the user.
    list->GetSelectedRows()->m_bChanged = false;
    list->EndUpdate();
    list->RedrawControl();
}

// A waiting filter is applied while the old view is still in force; only then does the flag
// change. The new filtering is forced, because after switching the favourites off with an empty
// search box ScheduleFilter would otherwise return and leave just the favourites in the list.
void CTemplatesPane::ShowFavourites(bool on) {
    ApplyPendingFilter();
    m_bShowFavorites = on;
    UpdateFilterColumns();
    SetButtonIcon(m_FavoritesButton, on ? "ISNOT_FAVORITES2" : "IS_FAVORITES", false);
    ScheduleFilter(0, true);
}

// Switches between searching the name alone and the name with the type, and stores the choice. The
// filtering is not forced: with an empty search box and no favourites view the choice makes no
// difference to the rows.
void CTemplatesPane::SetFilterByType(bool byType) {
    ApplyPendingFilter();
    Params().FilterTemplatesByType = byType ? 1 : 0;
    UpdateFilterColumns();
    if (m_FilterModeButton.GetSafeHwnd())
        m_FilterModeButton.SetTooltip(byType ? m_FilterByNameTypeTip : m_FilterByNameTip);
    SetButtonIcon(m_FilterModeButton,
                  byType ? "IDR_SEARCH_MODE2_TEMPLATES" : "IDR_SEARCH_MODE1_TEMPLATES", true);
    SaveParam(Params().FilterTemplatesByType);
    ScheduleFilter(0, false);
}

// The parameter is stored inverted, so true is kept as 0. OnCommand toggles by passing whether the
// value is not 0: a stored 0 gives false and becomes 1, a stored 1 gives true and becomes 0.
void CTemplatesPane::SetFilterChildren(bool allChildren) {
    ApplyPendingFilter();
    Params().FilterAllChildsNodes = allChildren ? 0 : 1;
    UpdateFilterColumns();
    SaveParam(Params().FilterAllChildsNodes);
    ScheduleFilter(0, false);
}

// Marks the nodes that the settings accept and returns true if there was at least one. If there
// was none, nothing is saved or redrawn, so a call with an empty list is without effect.
bool CTemplatesPane::AddToFavorites(const std::vector<TemplateRef>& nodes) {
    settings::CAppSettings* s = settings::GetAppSettingsPointer();
    bool added = false;
    for (const TemplateRef& n : nodes)
        if (n && s && s->AddFavorite(*n)) {
            MarkFavouriteRow(*n, true);
            added = true;
        }
    if (!added)
        return false;
    // The pointer can't be null here: added becomes true only after a call through it.
    s->SaveFavorites();
    ScheduleFilter(100, false);
    if (ITemplateGalleryFeed* gallery = GetGallery())
        gallery->UpdateFavoriteMarks(nodes);
    // Outside mode 0 the mark was set in the pane's copy of the tree; this makes Done carry it
    // over to the shared catalogue.
    if (m_nMode != 0)
        m_bModified = true;
    if (wk::ReportControl* list = GetList())
        list->RedrawControl();
    return true;
}

// The counterpart of AddToFavorites with the same steps: save once after the loop, filter again so
// that removed nodes leave the favourites view, and refresh the marks in the gallery.
bool CTemplatesPane::RemoveFromFavorites(const std::vector<TemplateRef>& nodes) {
    settings::CAppSettings* s = settings::GetAppSettingsPointer();
    bool removed = false;
    for (const TemplateRef& n : nodes)
        if (n && s && s->RemoveFavorite(*n)) {
            MarkFavouriteRow(*n, false);
            removed = true;
        }
    if (!removed)
        return false;
    s->SaveFavorites();
    ScheduleFilter(100, false);
    if (ITemplateGalleryFeed* gallery = GetGallery())
        gallery->UpdateFavoriteMarks(nodes);
    if (m_nMode != 0)
        m_bModified = true;
    if (wk::ReportControl* list = GetList())
        list->RedrawControl();
    return true;
}

TemplateRef CTemplatesPane::FindTemplate(const std::string& nodeUid) const {
    return m_Templates ? m_Templates->FindTemplate(nodeUid) : TemplateRef();
}

// Selects the rows of the given nodes, opening the folders above them where needed, and scrolls to
// the last one found. Nodes without a row, for example those hidden by the filter, are passed
// over.
void CTemplatesPane::SelectTemplates(const std::vector<TemplateRef>& nodes) {
    wk::ReportControl* list = GetList();
    if (!list || !m_Templates)
        return;
    m_bSelecting = true;
    // Open the folders above each node so that its row is shown.
    bool opened = false;
    // Climbs from the node's parent to the root, which has no row of its own. The walk also ends
    // at a null parent, so a node outside the tree does no harm here.
    for (const TemplateRef& n : nodes)
        for (TemplateRef p = n ? m_Templates->FindParent(n.Get()) : TemplateRef();
             p && p != m_Templates; p = m_Templates->FindParent(p.Get()))
            if (auto* link = dynamic_cast<CTemplateRowLink*>(p->m_pRecord.Get());
                link && link->GetRecord() && !link->GetRecord()->IsExpanded()) {
                link->GetRecord()->SetExpanded(TRUE);
                opened = true;
            }
    // One Populate after all folders are open is enough, and it has to come before Find below,
    // because a closed folder's children have no rows.
    if (opened)
        list->Populate();
    list->GetSelectedRows()->Clear();
    wk::ReportRow* last = nullptr;
    for (const TemplateRef& n : nodes) {
        // The way from a node to its row: the node's record link, the record behind it, then the
        // row that currently shows that record. Each of them can be missing.
        auto* link = n ? dynamic_cast<CTemplateRowLink*>(n->m_pRecord.Get()) : nullptr;
        if (wk::ReportRow* row =
                link && link->GetRecord() ? list->GetRows()->Find(link->GetRecord()) : nullptr) {
            list->GetSelectedRows()->Add(row);
            last = row;
        }
    }
    if (last) {
        list->GetModel().SetFocusedRow(last);
        list->EnsureVisible(last);
    }
    list->RedrawControl();
    // The notifications were ignored while the flag was set, so the handler is called by hand,
    // once for the whole selection.
    m_bSelecting = false;
    OnSelectionChanged();
}

// Brings m_Selection in line with the selected rows and then tells the listener, the pane's own
// callback, the gallery and the signal's receivers. They all see m_Selection already updated.
void CTemplatesPane::OnSelectionChanged() {
    wk::ReportControl* list = GetList();
    if (!list) {
        m_Selection.clear();
        return;
    }
    const std::vector<wk::ReportRow*> rows = list->GetModel().SelectedRowsInOrder();
    if (m_DeleteButton.GetSafeHwnd())
        m_DeleteButton.EnableWindow(!rows.empty());
    // A single row replaces the remembered selection outright; there is no order to preserve.
    if (rows.size() == 1) {
        m_Selection.clear();
        if (TemplateRef n = GetRowTemplate(m_Templates.Get(), rows[0]))
            m_Selection.push_back(n);
    } else {
        // The nodes in the order they were selected, the latest last.
        std::vector<TemplateRef> now;
        for (wk::ReportRow* row : rows)
            if (TemplateRef n = GetRowTemplate(m_Templates.Get(), row))
                now.push_back(n);
        // Nodes no longer selected go, the rest keep their places, and new ones are added at the
        // end. With {A, B} remembered and B and C selected now, A is dropped and C added: {B, C}.
        // Code that takes back() as the latest choice depends on this order.
        std::erase_if(m_Selection, [&](const TemplateRef& n) {
            return std::find(now.begin(), now.end(), n) == now.end();
        });
        for (const TemplateRef& n : now)
            if (std::find(m_Selection.begin(), m_Selection.end(), n) == m_Selection.end())
                m_Selection.push_back(n);
    }
    if (SelectionListener() && m_nMode == 0)
        SelectionListener()(m_Selection);
    if (m_OnSelection)
        m_OnSelection(m_Selection);
    // The gallery is filled for mode 0 alone. An empty result is passed on just when the gallery
    // is visible, so that it clears its old tiles.
    if (ITemplateGalleryFeed* gallery = m_nMode == 0 ? GetGallery() : nullptr) {
        std::vector<TGalleryItem> items = BuildGalleryItems(true);
        if (!items.empty() || gallery->IsVisible())
            gallery->FillList(items, gallery->GetWidth(), false);
    }
    SendTemplateAction(settings::kTemplateActionSelect, true, true,
                       m_Selection.empty() ? TemplateRef() : m_Selection.back());
}

// Builds the signal that other parts of the program receive about this pane. The mode goes with it
// so that a receiver can tell the panes apart, and node may be null for actions that concern no
// single template.
void CTemplatesPane::SendTemplateAction(std::uint8_t action, bool selectionChanged, bool tileClick,
                                        TemplateRef node) {
    settings::CAppSettings* s = settings::GetAppSettingsPointer();
    if (!s || s->Signals().m_TemplateAction.empty())
        return;
    settings::structSignalTemplateAction a;
    a.bFromGallery = false;
    a.nMode = m_nMode;
    a.nAction = action;
    a.bSelectionChanged = selectionChanged ? 1 : 0;
    a.bTileClick = tileClick ? 1 : 0;
    a.pTemplate = std::move(node);
    s->Signals().m_TemplateAction(this, a);
}

// Just queues the node under the lock and raises a flag; the rows are left alone. UpdateSyncButton
// takes the queue over on its next call and changes the cells there, so that this method touches
// no window.
void CTemplatesPane::AddNewDownload(const TemplateRef& t) {
    std::lock_guard lock(m_DownloadsLock);
    m_NewDownloads.push_back(t);
    m_bDownloadsChanged = true;
}

namespace {

// The row's state cell, when the node has a row.
wk::ReportItem* StateCell(const TemplateRef& t) {
    auto* link = t ? dynamic_cast<CTemplateRowLink*>(t->m_pRecord.Get()) : nullptr;
    CTemplateRecord* record = link ? link->GetRecord() : nullptr;
    return record ? record->GetItem(kTemplateColumnState) : nullptr;
}

// Puts the node's own icon and tooltip back in place of the busy ones. A node without a row needs
// nothing.
void ShowIdleState(const TemplateRef& t) {
    if (wk::ReportItem* cell = StateCell(t)) {
        cell->SetIconIndex(t->GetStateIcon());
        cell->SetTooltip(t->GetStateText());
    }
}

} // namespace

// Moves the pane between its idle and busy look. m_nSyncFrame is -1 when idle and otherwise the
// number of the next animation frame. A call first takes over the changed downloads, then either
// shows the next frame or, when the run has stopped or animate is false, returns the pane to idle.
// Call it on the thread that owns the windows.
void CTemplatesPane::UpdateSyncButton(bool animate) {
    const bool stopped = IsSyncStopped();
    wk::ReportControl* list = GetList();
    {
        // The lock covers the hand-over of the queue that AddNewDownload fills, and is released
        // before the animation and the rebuilding of the list.
        std::lock_guard lock(m_DownloadsLock);
        if (m_bDownloadsChanged || stopped) {
            // Nodes whose state bit 0x04 is no longer set leave the busy list and show their
            // normal icon again.
            std::erase_if(m_Downloads, [](const TemplateRef& t) {
                if (t->m_State & 0x04)
                    return false;
                ShowIdleState(t);
                return true;
            });
            for (const TemplateRef& t : m_NewDownloads) {
                wk::ReportItem* cell = StateCell(t);
                // Without a row there is no icon to animate, so the node is not taken into
                // m_Downloads.
                if (!cell)
                    continue;
                m_Downloads.push_back(t);
                // The counter runs on and the remainder wraps it into the busy icons: if there
                // were 4 of them, counter values 0 to 5 would give icons 0, 1, 2, 3, 0, 1.
                // Successive cells thus show different steps.
                cell->SetIconIndex(kTemplateBusyIconFirst +
                                   m_nBusyLevel++ % kTemplateBusyIconCount);
                cell->SetTooltip(Key("Common.DownloadingInProgress", "Downloading in progress"));
            }
            // A stopped run leaves nothing busy: the remaining nodes go back to their normal icons
            // even if their state bit is still set.
            if (stopped) {
                for (const TemplateRef& t : m_Downloads)
                    ShowIdleState(t);
                m_Downloads.clear();
            }
            m_NewDownloads.clear();
            m_bDownloadsChanged = false;
            if (list)
                list->RedrawControl();
        }
    }
    if (animate && !stopped) {
        const std::int64_t now = m_Now ? m_Now() : 0;
        // Shows a new frame at most every 200 ms, although the timer ticks every 100 ms and
        // WaitForTemplateFiles calls in as well. The first frame, at -1, is shown without waiting.
        if (m_nSyncFrame != -1 && now - m_LastSyncFrameTime < 200'000'000)
            return;
        m_LastSyncFrameTime = now;
        // The first frame of a run: the busy tooltip is set and the search box, the list and the
        // two edit buttons are locked until the run is over.
        if (m_nSyncFrame == -1) {
            if (m_SyncButton.GetSafeHwnd())
                m_SyncButton.SetTooltip(m_SyncBusyTip);
            for (wk::Wnd* w :
                 {static_cast<wk::Wnd*>(&m_SearchEdit), static_cast<wk::Wnd*>(&m_AddButton),
                  static_cast<wk::Wnd*>(&m_DeleteButton), static_cast<wk::Wnd*>(m_pReportView)})
                if (w && w->GetSafeHwnd())
                    w->EnableWindow(FALSE);
        }
        for (const TemplateRef& t : m_Downloads)
            if (wk::ReportItem* cell = StateCell(t))
                cell->SetIconIndex(kTemplateBusyIconFirst +
                                   m_nBusyLevel++ % kTemplateBusyIconCount);
        // The stored number is the next frame to show. From -1 the icons shown are 0, 1, 2 and
        // then 0 again: after frame 2 the number is 3, which is neither 1 nor 2 and so returns to
        // 0.
        if (m_nSyncFrame != 1 && m_nSyncFrame != 2)
            m_nSyncFrame = 0;
        SetButtonIcon(m_SyncButton, "IDR_SVG_DOWNLOADING_" + std::to_string(m_nSyncFrame), true);
        ++m_nSyncFrame;
        if (list && !m_Downloads.empty())
            list->RedrawControl();
        return;
    }
    // Already idle, so there is nothing to undo; calls after the end of a run stop here and do not
    // rebuild the list again.
    if (m_nSyncFrame == -1)
        return;
    // The run may have changed the tree, so the rows are made from it anew with the scroll
    // position and selection kept.
    RebuildList(-1);
    m_nSyncFrame = -1;
    SetButtonIcon(m_SyncButton, "IDR_SVG_SYNCH_TEMPLATES", true);
    if (m_SyncButton.GetSafeHwnd())
        m_SyncButton.SetTooltip(m_SyncTip);
    for (wk::Wnd* w :
         {static_cast<wk::Wnd*>(&m_SearchEdit), static_cast<wk::Wnd*>(&m_AddButton),
          static_cast<wk::Wnd*>(&m_DeleteButton), static_cast<wk::Wnd*>(m_pReportView)})
        if (w && w->GetSafeHwnd())
            w->EnableWindow(TRUE);
    // The loop above enabled the button along with the others; it may stay so only if something is
    // selected.
    if (m_DeleteButton.GetSafeHwnd())
        m_DeleteButton.EnableWindow(!m_Selection.empty());
    if (m_nMode == 2 || m_nMode == 3)
        SendTemplateAction(settings::kTemplateActionSyncFinished, false, false, nullptr);
}

// Asks for the file of one template. A node already waiting is not queued twice, but the call
// still makes sure that a run is going.
void CTemplatesPane::QueueDownload(const std::string& nodeUid) {
    if (std::find(m_PendingTemplates.begin(), m_PendingTemplates.end(), nodeUid) ==
        m_PendingTemplates.end())
        m_PendingTemplates.push_back(nodeUid);
    StartSync();
}

// Starts a run for the waiting templates unless one is already going; in that case just the button
// is brought up to date. Without waiting templates or a starter nothing happens.
void CTemplatesPane::StartSync() {
    if (m_PendingTemplates.empty() || !SyncStarter())
        return;
    if (IsSyncStopped())
        RunSyncStarter(false);
    else
        UpdateSyncButton(true);
}

bool CTemplatesPane::WaitForTemplateFiles() {
    return WaitForTemplateFiles(m_DraggedTemplates);
}

// Blocks until the files of all given templates are there, while messages are still handled in
// m_WaitStep. Returns true as soon as they are, and false when the synchronisation has stopped or
// the time is up. An empty list counts as present at once.
bool CTemplatesPane::WaitForTemplateFiles(const std::vector<TemplateRef>& templates) {
    auto present = [&templates] {
        return std::all_of(templates.begin(), templates.end(), [](const TemplateRef& t) {
            std::error_code ec;
            const std::string path = t->GetFullPath();
            // A template counts as present when both its state bit and a regular file on disk say
            // so. The error_code overload turns a failed file query into "not present" instead of
            // an exception.
            return (t->m_State & catalogue::kStatePresent) && !path.empty() &&
                   std::filesystem::is_regular_file(path, ec);
        });
    };
    // The messages handled during a wait can lead back here. The inner call then reports the state
    // as it is, rather than starting a second wait inside the first.
    if (m_bWaiting)
        return present();
    m_bWaiting = true;
    bool ok = false;
    // The step runs for counts 0 to 100 and the loop ends at 101. With the default step of 50 ms
    // that makes 101 waits, a little over five seconds.
    for (int count = 0;; ++count) {
        if (present()) {
            ok = true;
            break;
        }
        // Tested after present(), so files that arrive just as the run stops still count.
        if (IsSyncStopped() || count > 100)
            break;
        if (m_WaitStep)
            m_WaitStep();
        // Keeps a running animation going during the wait, but does not start one when the pane is
        // idle.
        if (m_nSyncFrame != -1)
            UpdateSyncButton(true);
    }
    m_bWaiting = false;
    return ok;
}

// Carries the changes made in this pane's copy over to the shared tree. Nodes are matched by
// m_NodeUid, and a node not found there is skipped together with everything below it. A pane that
// already works on the shared root has nothing to merge. The target, if given, is the pane whose
// list is redrawn for changed favourites.
void CTemplatesPane::MergeIntoSharedCatalogue(catalogue::CEffectTemplate& shared,
                                              CTemplatesPane* target) {
    if (!m_Templates || m_Templates.Get() == &shared)
        return;
    std::function<void(catalogue::CEffectTemplate&, catalogue::CEffectTemplate&)> merge =
        [&](catalogue::CEffectTemplate& into, catalogue::CEffectTemplate& copy) {
            // Walks a copy of the child list, so changes to that list during the recursion do not
            // disturb the loop.
            for (const TemplateRef& child : std::vector<TemplateRef>(*copy.LockChildren())) {
                TemplateRef node = into.FindTemplate(child->m_NodeUid);
                if (!node)
                    continue;
                // The favourite mark is carried over just when it was changed in the copy;
                // otherwise the shared node keeps its own.
                if (child->m_State & catalogue::kStateFavouriteChanged) {
                    MarkFavouriteRow(*node, IsTemplateFavourite(*child));
                    if (target && target->GetList())
                        target->GetList()->RedrawControl();
                }
                // A node marked by the synchronisation is taken over as an update. For the others
                // the text setting is the one field compared and copied, so other edits in the
                // copy do not reach the shared node.
                if (child->m_State & catalogue::kStateSyncMark)
                    node->Assign(*child, catalogue::kAssignUpdate);
                else if (child->m_TextOff != node->m_TextOff)
                    node->m_TextOff = child->m_TextOff;
                merge(*node, *child);
            }
        };
    catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
    merge(shared, *m_Templates);
}

// Removes the templates whose file name, without its folder and regardless of case, is in names:
// the path "fx/Blur.TPL" is compared as "blur.tpl". The children are handled first, so a folder
// that loses its last child is seen as childless afterwards and goes too if it has no path. A
// childless node without a file name is removed whatever names holds.
void PruneTemplatesByFileName(catalogue::CEffectTemplate& node,
                              const std::vector<std::string>& names) {
    auto lower = [](std::string s) {
        for (char& c : s)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    auto children = node.LockChildren();
    for (std::size_t i = 0; i < children->size();) {
        // This reference keeps the node alive while it is erased from the list.
        TemplateRef child = (*children)[i];
        if (!child->LockChildren()->empty())
            PruneTemplatesByFileName(*child, names);
        if (child->LockChildren()->empty()) {
            const std::string path = child->m_Path;
            const std::size_t slash = path.find_last_of("/\\");
            const std::string file =
                lower(slash == std::string::npos ? path : path.substr(slash + 1));
            if (file.empty() || std::any_of(names.begin(), names.end(), [&](const std::string& n) {
                    return lower(n) == file;
                })) {
                // The next child moves into this index, so the loop goes on without counting up.
                children->erase(children->begin() + std::ptrdiff_t(i));
                continue;
            }
        }
        ++i;
    }
}

// Puts source in the place of target in one step, so that a reader finds either the old file or
// the new one. The old target is overwritten and no copy of it is kept. On false the source is not
// moved, and SaveTemplate then deletes it. Both paths must lie on the same file system, as rename
// does not move files between two.
bool ReplaceFileWithBackup(const std::string& source, const std::string& target) {
    // The source's data first reaches the disk; one rename then replaces the target.
    if (std::FILE* f = std::fopen(source.c_str(), "rb+")) {
        std::fflush(f);
        ::fsync(::fileno(f));
        std::fclose(f);
    } else {
        return false;
    }
    if (std::rename(source.c_str(), target.c_str()) != 0)
        return false;
    const std::string folder = std::filesystem::path(target).parent_path().string();
    // The rename is an entry in the folder, so the folder is flushed as well. This is an extra: if
    // the folder can't be opened, the file has been replaced all the same and the result stays
    // true. A bare file name has no parent path, hence the ".".
    if (int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY); fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

// Closes the pane's work before its window goes: ends the timer and the synchronisation, stores
// the changes, then the scroll position and the list's state. The rows are gone afterwards, so it
// is meant as the last step in the pane's use.
void CTemplatesPane::Done() {
    QC_LOG_INFO("CTemplatesPane::Done: start");
    if (m_nFilterTimer && GetSafeHwnd())
        KillTimer(kTemplatesFilterTimer);
    m_nFilterTimer = 0;
    // The worker is asked to stop; its run ends at its next check.
    SetSyncStopped();
    // Mode 0 holds the shared tree and can write it directly; the other modes hand their changes
    // to the shared tree in the branch below.
    if (m_bModified && m_nMode == 0 && m_Templates && m_SaveCatalogue)
        m_SaveCatalogue(*m_Templates);
    if (m_bModified && m_nMode != 0 && m_Templates)
        if (settings::CAppSettings* s = settings::GetAppSettingsPointer();
            s && s->m_TemplateCatalogue)
            MergeIntoSharedCatalogue(*s->m_TemplateCatalogue, nullptr);
    if (wk::ReportControl* list = GetList()) {
        std::int32_t& param = TopRowParameter(m_nMode);
        // The top row has to be read before ResetContent empties the list, and it is written to
        // the settings just when it has moved.
        if (const int top = list->GetTopRowIndex(); top != param) {
            param = top;
            SaveParam(param);
        }
        list->ResetContent();
        SaveReportControlState(list, TemplatesPaneSection(m_nMode));
    }
    m_Selection.clear();
    m_bDone = true;
    QC_LOG_INFO("CTemplatesPane::Done: done");
}

// Handles the pane's buttons and the matching menu commands. True means the command is dealt with,
// even if the mode let nothing happen; false lets WindowProc try RunListMenuCommand and then the
// base class.
bool CTemplatesPane::OnCommand(UINT id) {
    switch (id) {
    case kTemplatesFavourites:
    case ID_TEMPLATES_SHOW_FAVORITES:
        ShowFavourites(!m_bShowFavorites);
        return true;
    case kTemplatesSearchMode:
        SetFilterByType(Params().FilterTemplatesByType == 0);
        return true;
    case ID_TEMPLATES_FILTER_BY_NAME:
    case ID_TEMPLATES_FILTER_BY_TYPE:
        SetFilterByType(id == ID_TEMPLATES_FILTER_BY_TYPE);
        return true;
    case ID_TEMPLATES_FILTER_CHILDREN:
        SetFilterChildren(Params().FilterAllChildsNodes != 0);
        return true;
    case kTemplatesFadeIn:
        // The button belongs to mode 2; elsewhere the command counts as not handled.
        if (m_nMode != 2)
            return false;
        m_bFadeInOnly = !m_bFadeInOnly;
        SetButtonIcon(m_FadeInButton, m_bFadeInOnly ? "IDR_SVG_FADE_IN_ON" : "IDR_SVG_FADE_IN_OFF",
                      false);
        RebuildList(-1);
        return true;
    case ID_TEMPLATES_FAVORITE: {
        ApplyPendingFilter();
        // A mixed selection is completed first: with A a favourite and B not, the command adds,
        // and the next one removes both. An empty selection gives false and ends in
        // AddToFavorites, which does nothing with an empty list.
        const bool all = !m_Selection.empty() &&
                         std::all_of(m_Selection.begin(), m_Selection.end(),
                                     [](const TemplateRef& n) { return IsTemplateFavourite(*n); });
        if (all)
            RemoveFromFavorites(m_Selection);
        else
            AddToFavorites(m_Selection);
        return true;
    }
    case kTemplatesAdd:
        SaveTemplate(false, false, false);
        return true;
    case kTemplatesDelete:
        DeleteSelectedTemplates();
        return true;
    case kTemplatesSync:
        if (m_nMode == 0 && SyncStarter())
            RunSyncStarter(true);
        return true;
    case kTemplatesPreviewPane:
        if (m_nMode == 0 && PreviewPaneToggle())
            PreviewPaneToggle()();
        return true;
    default:
        return false;
    }
}

void CTemplatesPane::SetPreviewPaneToggle(std::function<void()> toggle) {
    PreviewPaneToggle() = std::move(toggle);
}

void CTemplatesPane::SetPreviewPaneButtonIcon(bool shown) {
    SetButtonIcon(m_PreviewPaneButton, shown ? "VOLUME_WRAP" : "VOLUME_EXPAND", true);
}

// Saves the selected objects as a new template, adds a folder, or with update replaces the
// selected template's file and node. The new node enters the tree only after its file has been
// written. The return value is the new node; it is empty on failure and also after an update, so
// an update's caller can't read its success from it.
TemplateRef CTemplatesPane::SaveTemplate(bool asChild, bool asFolder, bool asTransition,
                                         bool update) {
    auto& context = editor::GetEditorContext();
    project::CProject* project = context.GetProject();
    CObjectsContainer* container = context.GetContainer();
    // Works on the shared catalogue in mode 0 alone and needs an open project with its container.
    if (!GetList() || !m_Templates || m_nMode != 0 || !project || !container)
        return {};
    ApplyPendingFilter();
    auto show = [this](const std::string& key) {
        if (m_ShowMessage)
            m_ShowMessage(key);
    };
    // The selected node decides where the new one goes or which one is replaced, so there can be
    // at most one.
    if (m_Selection.size() > 1) {
        show("Errors.SingleTemplateNode");
        return {};
    }
    std::vector<CBaseObject*> objects;
    if (!asFolder) {
        // The timeline's selection comes first; the canvas's selection is used when that is empty.
        // Objects inside another object are dropped below, leaving the top-level ones.
        if (editor::IEditorTimeline* timeline = context.GetTimeline())
            timeline->CollectSelection(objects, true);
        if (objects.empty())
            context.GetSelectedObjects(objects);
        std::erase_if(objects, [](CBaseObject* o) { return !o || o->GetParentObject(); });
        if (objects.empty()) {
            show("Errors.TemplateObjectsNotChoosen");
            return {};
        }
        // The position in the container, or its size for an object not found there, which sorts
        // such objects to the end.
        auto place = [container](CBaseObject* o) {
            for (int i = 0; i < container->GetSize(); ++i)
                if (container->GetObjectAt(i) == o)
                    return i;
            return container->GetSize();
        };
        // Orders the objects as they lie in the container, so the saved template does not depend
        // on the order in which they were clicked.
        std::stable_sort(objects.begin(), objects.end(),
                         [&](CBaseObject* a, CBaseObject* b) { return place(a) < place(b); });
    }
    const bool transition = asTransition && objects.size() == 2;
    const TemplateRef reference = m_Selection.empty() ? TemplateRef() : m_Selection.front();
    // An update needs a selected template and either a single object or a pair that is saved as a
    // transition; folders have no file to replace.
    if (update && (asFolder || !reference || !(objects.size() <= 1 || transition))) {
        show("Errors.SearchTemplateUID");
        return {};
    }
    // An update replaces the template's own file: only one below the user's or the program's
    // template folders.
    std::string target;
    if (update) {
        std::error_code ec;
        // The path is brought to its real form first, so links and ".." parts are resolved before
        // it is compared with the folders.
        const std::filesystem::path full =
            std::filesystem::weakly_canonical(reference->GetFullPath(), ec);
        auto inside = [&](const std::string& folder) {
            if (folder.empty())
                return false;
            const std::filesystem::path base = std::filesystem::weakly_canonical(folder, ec);
            // The path as seen from the folder tells whether it lies below: "/t/user/a.x" from
            // "/t/user" is "a.x" and inside, "/t/other/a.x" is "../other/a.x" and begins with
            // "..", so it is outside.
            const auto rel = full.lexically_relative(base);
            return !rel.empty() && *rel.begin() != ".." && rel.is_relative();
        };
        if (!ec && !full.empty() && std::filesystem::is_regular_file(full, ec) &&
            (inside(catalogue::Environment().userTemplateFolder) ||
             inside(catalogue::Environment().programFolder + "Templates/")))
            target = full.string();
        if (target.empty()) {
            show("Errors.SearchTemplateUID");
            return {};
        }
    }
    // Without a selection the new node goes under the root. With asChild it goes into the selected
    // node, otherwise beside it under the same parent.
    TemplateRef parent = m_Templates;
    if (reference && asChild)
        parent = reference;
    else if (reference)
        if (TemplateRef p = m_Templates->FindParent(reference.Get()))
            parent = p;
    TemplateRef node = catalogue::CEffectTemplate::Create();
    node->m_NodeUid = catalogue::NewTemplateNodeUid();
    node->m_User = true;
    node->m_State = catalogue::kStatePresent;
    node->m_PathType = 2;
    node->m_Duration = Params().UseAppTemplateDuration != 0;
    std::string written;
    if (asFolder) {
        node->m_Type = 0;
    } else {
        // With an object opened for editing, its rectangle and duration describe the template;
        // otherwise the project's size and the container's duration do.
        CBaseObject* opened = container->GetActiveObject();
        const CRectD frame =
            opened ? opened->GetRectF()
                   : CRectD{0, 0, double(project->GetWidth()), double(project->GetHeight())};
        const int duration = opened ? opened->GetDuration() : container->GetDuration();
        const auto& settings = settings::GetAppSettings();
        const std::string password =
            settings.m_CustomConfig ? settings.m_CustomConfig->password : std::string();
        catalogue::UserTemplateProject made = catalogue::WriteUserTemplateProject(
            *project, objects, transition, duration, frame,
            catalogue::Environment().userTemplateFolder, password);
        if (!made.ok) {
            show("Errors.TemplateProjectSaving");
            return {};
        }
        // Remembered separately from the node so that the file can be deleted if a later step
        // fails.
        written = made.path;
        node->m_Path = made.path;
        node->m_SourceUid = made.sceneUid;
        node->m_Type = made.type;
        node->m_FadeIn = std::uint16_t(made.fadeIn);
        node->m_FadeOut = std::uint16_t(made.fadeOut);
        if (objects.size() == 1) {
            node->m_ClassId = objects[0]->GetClassId();
            node->m_Transition = objects[0]->HasKindFlag(0x8000);
        } else if (transition) {
            node->m_Transition = true;
        }
    }
    if (update) {
        // The new file takes the old one's place; the node keeps its identity, one version more.
        if (!ReplaceFileWithBackup(written, target)) {
            std::error_code ec;
            std::filesystem::remove(written, ec);
            show("Errors.TemplateProjectSaving");
            return {};
        }
        TemplateRef old = reference;
        node->m_NodeUid = old->m_NodeUid;
        node->SetName(old->GetLocalizedName(true));
        node->m_Version = old->m_Version + 1;
        node->m_PreviewVersion = old->m_PreviewVersion;
        node->m_User = old->m_User;
        // The new file was renamed onto the old one, so the old path is the valid one. The source
        // id and the fade lengths are not copied from the old node: they stay those of the new
        // file.
        node->m_Path = old->m_Path;
        node->m_Type = old->m_Type;
        node->m_Duration = old->m_Duration;
        node->m_ClassId = old->m_ClassId;
        node->m_IconGroup = old->m_IconGroup;
        node->m_Transition = old->m_Transition;
        node->m_Default = old->m_Default;
        node->m_Preset = old->m_Preset;
        node->m_Sync = old->m_Sync;
        node->m_Expanded = old->m_Expanded;
        node->m_PreviewExpanded = old->m_PreviewExpanded;
        bool saved = false;
        {
            catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
            TemplateRef owner = m_Templates->FindParent(old.Get());
            // A node without a found parent is looked for among the root's children.
            auto& children = owner ? owner->m_Children : m_Templates->m_Children;
            auto at = std::find(children.begin(), children.end(), old);
            if (at == children.end()) {
                show("Errors.InvalidArgument");
                return {};
            }
            // The new node takes over the children and the old node's slot, so its place among its
            // neighbours stays. If the catalogue can't be saved, the old node is put back into the
            // same slot.
            node->m_Children = old->m_Children;
            *at = node;
            saved = m_SaveCatalogue && m_SaveCatalogue(*m_Templates);
            if (!saved)
                *at = old;
        }
        if (!saved) {
            show("Errors.TemplatesListSaving");
            return {};
        }
        m_bModified = false;
        // The cached previews follow the new source id.
        std::error_code ec;
        // A cached file is renamed from the old source id to the new one, if it exists. A failure
        // here goes into the error code and does not undo the update.
        for (auto path : {&catalogue::GetThumbnailCachePath, &catalogue::GetVideoCachePath})
            if (!old->m_SourceUid.empty() && std::filesystem::exists(path(old->m_SourceUid), ec))
                std::filesystem::rename(path(old->m_SourceUid), path(node->m_SourceUid), ec);
        // Points the selection at the new node, as the old one has left the tree; the RebuildList
        // that follows in UpdateSelectedTemplate restores the selection from it.
        m_Selection = {node};
        if (m_ShowText)
            m_ShowText("Template updated");
        else
            wk::MessageBox(nullptr, Key("Common.TemplateUpdated", "Template updated"), "",
                           wk::MB_OK);
        return {};
    }
    const std::string base =
        asFolder
            ? Key("Common.DefTemplateFolderName", "New folder")
            : catalogue::UserTemplateNameBase(objects, Key("Common.DefTemplateName", "Template"));
    node->SetName(catalogue::NumberedTemplateName(*m_Templates, base));
    {
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        auto& children = parent->m_Children;
        // The new node goes right after the selected one: in [A, B, C] with B selected the result
        // is [A, B, new, C]. With asChild or without a selection it goes to the end, and the test
        // against end() keeps the iterator from being moved past it.
        auto at = reference && !asChild ? std::find(children.begin(), children.end(), reference)
                                        : children.end();
        children.insert(at == children.end() ? children.end() : at + 1, node);
        if (!asChild || reference)
            parent->m_Expanded = true;
        const bool saved = m_SaveCatalogue && m_SaveCatalogue(*m_Templates);
        // On a failed save the node is taken out again and its file deleted, so the tree and the
        // disk stay as they were.
        if (!saved) {
            std::erase(children, node);
            std::error_code ec;
            if (!written.empty())
                std::filesystem::remove(written, ec);
            show("Errors.TemplatesListSaving");
            return {};
        }
        m_bModified = false;
    }
    // Runs after the block that holds the catalogue lock. The rows must exist before
    // SelectTemplates can find the new node's one.
    RebuildList(-1);
    SelectTemplates({node});
    return node;
}

// Replaces the selected template with the objects selected now. SaveTemplate reports its own
// errors, and the list is rebuilt whether it succeeded or not, so the result is true in either
// case.
bool CTemplatesPane::UpdateSelectedTemplate() {
    auto& context = editor::GetEditorContext();
    std::vector<CBaseObject*> chosen;
    if (editor::IEditorTimeline* timeline = context.GetTimeline())
        timeline->CollectSelection(chosen, true);
    if (chosen.empty()) // as the saving does: the canvas's selection then
        editor::GetEditorContext().GetSelectedObjects(chosen);
    // Two top-level objects can stand for a transition. They are saved as one just when the
    // selected template already is a transition; otherwise SaveTemplate refuses the pair.
    const bool pair = chosen.size() == 2 &&
                      std::none_of(chosen.begin(), chosen.end(),
                                   [](CBaseObject* o) { return !o || o->GetParentObject(); });
    const TemplateRef focused = m_Selection.size() == 1 ? m_Selection.front() : TemplateRef();
    SaveTemplate(false, false,
                 pair && focused && focused->m_Type == catalogue::kTemplateTypeTransition, true);
    RebuildList(-1);
    return true;
}

// Deletes the user's own templates among the selected ones and leaves the others where they are.
// Returns false when there is nothing to delete.
bool CTemplatesPane::DeleteSelectedTemplates() {
    // These references keep the nodes alive while they are taken out of the tree.
    std::vector<TemplateRef> chosen;
    for (const TemplateRef& n : m_Selection)
        if (n->m_User)
            chosen.push_back(n);
    if (chosen.empty() || !m_Templates)
        return false;
    {
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        for (const TemplateRef& n : chosen)
            if (TemplateRef parent = m_Templates->FindParent(n.Get())) {
                // Only the user's own files below the user folder go with their node.
                const std::string path = n->GetFullPath();
                const std::string users = catalogue::Environment().userTemplateFolder;
                std::error_code ec;
                // A folder node has no file of its own to delete. A file that can't be removed
                // goes unreported through ec, and its node is removed all the same.
                if (n->m_Type != catalogue::kTemplateTypeFolder && !users.empty() &&
                    path.rfind(users, 0) == 0 && path.find("/../") == std::string::npos)
                    std::filesystem::remove(path, ec);
                parent->RemoveChild(n.Get());
            }
        // The nodes stay removed even if the save fails; the modified flag makes Done write the
        // catalogue again.
        if (m_SaveCatalogue && !m_SaveCatalogue(*m_Templates)) {
            m_bModified = true;
            if (m_ShowMessage)
                m_ShowMessage("Errors.TemplatesListSaving");
        }
    }
    // Cleared before the rebuild, which would otherwise try to select the deleted nodes again.
    m_Selection.clear();
    RebuildList(-1);
    return true;
}

// Returns the nodes of the selected rows in selection order, with the rows below them if
// descendants is set. When a folder and its child are both selected, the child is met twice; the
// first occurrence counts, so F, T, T becomes F, T.
std::vector<TemplateRef> CTemplatesPane::CollectSelectedTemplates(bool descendants) const {
    std::vector<TemplateRef> out;
    wk::ReportControl* list = GetList();
    if (!list)
        return out;
    std::function<void(wk::ReportRow*)> below = [&](wk::ReportRow* row) {
        for (wk::ReportRow* child : row->GetChildRows()) {
            if (TemplateRef n = GetRowTemplate(m_Templates.Get(), child))
                out.push_back(n);
            below(child);
        }
    };
    for (wk::ReportRow* row : list->GetModel().SelectedRowsInOrder()) {
        if (TemplateRef n = GetRowTemplate(m_Templates.Get(), row))
            out.push_back(n);
        if (descendants)
            below(row);
    }
    std::vector<TemplateRef> unique;
    for (const TemplateRef& n : out)
        if (std::find(unique.begin(), unique.end(), n) == unique.end())
            unique.push_back(n);
    return unique;
}

// The user's own templates can be edited; the others just when the settings have a custom
// configuration.
bool CTemplatesPane::CanEditNode(const catalogue::CEffectTemplate& node) const {
    settings::CAppSettings* s = settings::GetAppSettingsPointer();
    return node.m_User || (s && s->HasCustomConfig());
}

// Returns two refusals: first, the node can't go into the sibling above it because it is the first
// child; second, it can't leave its parent because that is the root. The first child of a folder
// at the top level gives {true, false}. Both are true when the mode, the number of selected rows
// or the rights rule out a move.
std::pair<bool, bool> CTemplatesPane::GetMoveLimits(const TemplateRef& node, int selected) const {
    if (m_nMode != 0 || selected != 1 || !node || !CanEditNode(*node) || !m_Templates)
        return {true, true};
    catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
    TemplateRef parent = m_Templates->FindParent(node.Get());
    if (!parent)
        return {true, true};
    return {parent->IndexOfChild(node.Get()) == 0, parent == m_Templates};
}

// Rebuilds the rows after a move and leaves just this node selected and focused. The list must
// exist. The row is looked up after the rebuild, since the node's record is a new one by then.
void CTemplatesPane::ReselectNode(const TemplateRef& node) {
    wk::ReportControl* list = GetList();
    RebuildList(-1);
    list->GetSelectedRows()->Clear();
    m_Selection.clear();
    if (auto* link = dynamic_cast<CTemplateRowLink*>(node->m_pRecord.Get()))
        if (wk::ReportRow* row =
                link->GetRecord() ? list->GetRows()->Find(link->GetRecord()) : nullptr) {
            list->GetSelectedRows()->Add(row);
            list->GetModel().SetFocusedRow(row);
            list->GetSelectedRows()->m_bChanged = false;
            m_Selection.push_back(node);
        }
    list->RedrawControl();
}

// Makes the node a child of the sibling above it: in [A, B, C], moving C puts it into B. The
// caller saves the catalogue when the result is true.
bool CTemplatesPane::MoveInside(const TemplateRef& node, int selected) {
    if (GetMoveLimits(node, selected).first)
        return false;
    {
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        TemplateRef parent = m_Templates->FindParent(node.Get());
        const std::size_t at = parent->IndexOfChild(node.Get());
        // The index is at least 1 here, because GetMoveLimits has already refused a first child
        // and a node without a parent.
        TemplateRef before = (*parent->LockChildren())[at - 1];
        parent->RemoveChild(node.Get());
        before->AddChild(node);
        // Opens the new parent so that the moved node stays visible.
        before->m_Expanded = true;
    }
    // The rows are made again from the tree: the moved row and its children with their records.
    ReselectNode(node);
    return true;
}

// Moves the node out of its folder to the place right after it: in [F[X, Y], G], moving X gives
// [F[Y], X, G]. The caller saves the catalogue.
bool CTemplatesPane::MoveOutside(const TemplateRef& node, int selected) {
    if (GetMoveLimits(node, selected).second)
        return false;
    {
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        TemplateRef parent = m_Templates->FindParent(node.Get());
        TemplateRef grand = parent ? m_Templates->FindParent(parent.Get()) : TemplateRef();
        if (!grand)
            return false;
        const std::size_t at = grand->IndexOfChild(parent.Get());
        parent->RemoveChild(node.Get());
        auto children = grand->LockChildren();
        children->insert(children->begin() + std::ptrdiff_t(std::min(at + 1, children->size())),
                         node);
    }
    ReselectNode(node);
    return true;
}

// Saves the catalogue after an edit that is already in the tree. On failure it reports the error
// and leaves m_bModified set, so Done tries once more; taking the edit back is up to the caller.
bool CTemplatesPane::SaveAfterChange() {
    if (m_SaveCatalogue && m_Templates && m_SaveCatalogue(*m_Templates)) {
        m_bModified = false;
        return true;
    }
    m_bModified = true;
    if (m_ShowMessage)
        m_ShowMessage("Errors.TemplatesListSaving");
    return false;
}

// Handles Delete, Ctrl+A and Ctrl+Left or Right in the list. Each of them first applies a waiting
// filter, so the key acts on the rows that match the typed text. In the projects manager's
// move-map mode the keys are ignored.
void CTemplatesPane::OnListKey(UINT vk, bool ctrl, bool shift) {
    wk::ReportControl* list = GetList();
    if (!list)
        return;
    if (auto* m = project::GetProjectsManager(); m && m->IsMoveMapMode())
        return;
    if (vk == wk::VK_DELETE && !ctrl && !shift && m_nMode == 0) {
        // The Delete key asks first (unless the user turned the question off).
        ApplyPendingFilter();
        // Without one of the user's own templates in the selection there is nothing to delete, so
        // no question is asked either.
        if (std::none_of(m_Selection.begin(), m_Selection.end(),
                         [](const TemplateRef& n) { return n->m_User; }))
            return;
        if (base::CLanguageManager::Instance().IsMessageEnabled("Messages.RemoveTemplates")) {
            const INT_PTR answer = m_AskQuestion
                                       ? m_AskQuestion("Messages.RemoveTemplates")
                                       : MessageBoxKey("Messages.RemoveTemplates", 1286, this);
            if (answer != wk::IDYES)
                return;
        }
        DeleteSelectedTemplates();
        return;
    }
    if (vk == 'A' && ctrl && !shift) {
        ApplyPendingFilter();
        // Holds back the handling of notifications while the rows are added one by one;
        // OnSelectionChanged is then called once for all of them.
        m_bSelecting = true;
        list->GetSelectedRows()->Clear();
        wk::ReportRows* rows = list->GetRows();
        for (int i = 0; i < rows->GetCount(); ++i)
            list->GetSelectedRows()->Add(rows->GetAt(i));
        list->GetSelectedRows()->m_bChanged = false;
        m_bSelecting = false;
        OnSelectionChanged();
        list->RedrawControl();
        return;
    }
    if ((vk == wk::VK_LEFT || vk == wk::VK_RIGHT) && ctrl) {
        ApplyPendingFilter();
        const std::vector<wk::ReportRow*> rows = list->GetModel().SelectedRowsInOrder();
        if (rows.empty())
            return;
        TemplateRef node = GetRowTemplate(m_Templates.Get(), rows[0]);
        const int count = int(rows.size());
        // The number of rows goes along so that GetMoveLimits can refuse a move when more than one
        // is selected.
        const bool moved = vk == wk::VK_RIGHT ? MoveInside(node, count) : MoveOutside(node, count);
        if (moved)
            SaveAfterChange();
    }
}

// Gives a node the text typed into its cell, trimmed of spaces at both ends. If the catalogue
// can't be saved, the old name comes back in the node and in the cell. The item may be null when
// the rename does not come from a cell.
void CTemplatesPane::RenameTemplate(const TemplateRef& node, wk::ReportItemText* item,
                                    const std::string& text) {
    std::string name = text;
    // For a text of spaces alone the search returns npos, and erase then removes everything. On
    // the emptied string the next line gets npos + 1, which is 0, and has nothing left to erase.
    name.erase(0, name.find_first_not_of(' '));
    name.erase(name.find_last_not_of(' ') + 1);
    if (name.empty()) {
        if (m_ShowMessage)
            m_ShowMessage("24045");
        if (item)
            item->SetValue(node->GetLocalizedName(true));
        return;
    }
    const std::string old = node->GetLocalizedName(true);
    const bool changed = name != old;
    if (changed)
        node->SetName(name);
    // Done even when the name is unchanged, so that spaces typed around it disappear from the
    // cell.
    if (item)
        item->SetValue(node->GetName());
    if (!changed)
        return;
    if (SaveAfterChange()) {
        // The new name may no longer match the search text, or may match it now, so the rows are
        // filtered again.
        ScheduleFilter(100, false);
    } else if (!old.empty()) {
        node->SetName(old);
        if (item)
            item->SetValue(node->GetName());
    }
}

// Takes over the order the user made by dropping rows: the list has already moved its records, and
// the tree is now built from them. If the result is incomplete or can't be saved, the old child
// lists are put back and false is returned; EndTemplateDrag then rebuilds the rows.
bool CTemplatesPane::TakeDroppedOrder() {
    wk::ReportControl* list = GetList();
    if (m_nMode != 0 || !list || !m_Templates)
        return false;
    // A new root whose tree is the rows' (each row's node with the nodes of its child rows).
    TemplateRef root = m_Templates->Clone();
    root->m_pRecord = {};
    std::function<void(catalogue::CEffectTemplate&, wk::ReportRecords*)> fill =
        [&](catalogue::CEffectTemplate& into, wk::ReportRecords* records) {
            for (int i = 0; i < records->GetCount(); ++i) {
                auto* r = dynamic_cast<CTemplateRecord*>(records->GetAt(i));
                if (!r || !r->GetNode())
                    continue;
                const TemplateRef& n = r->GetNode();
                // The nodes themselves are reused, not copied, so this empties lists that the old
                // tree uses too. That is why they are saved before fill runs.
                n->LockChildren()->clear();
                if (r->HasChildren())
                    fill(*n, r->GetChilds());
                into.AddChild(n);
            }
        };
    catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
    std::vector<TemplateRef> before;
    m_Templates->CollectDescendants(before, true);
    // A copy of each node's child list. The references in it also keep the nodes alive while their
    // lists are empty.
    std::vector<std::pair<TemplateRef, std::vector<TemplateRef>>> saved;
    for (const TemplateRef& n : before)
        saved.emplace_back(n, *n->LockChildren());
    // Returns false so that the failing paths can end with "return restore()". The modified flag
    // makes Done save the tree later.
    auto restore = [&] {
        for (auto& [n, children] : saved)
            *n->LockChildren() = children;
        m_bModified = true;
        return false;
    };
    fill(*root, list->GetRecords());
    std::vector<TemplateRef> after;
    root->CollectDescendants(after, true);
    // Rows hidden by the filter would be lost: the old tree stays.
    if (after.size() != before.size())
        return restore();
    if (!m_SaveCatalogue || !m_SaveCatalogue(*root))
        return restore();
    m_Templates = root;
    // The settings must point to the same new root as the pane. Otherwise mode 0 would go on with
    // a tree that the rest of the program does not see.
    if (settings::CAppSettings* s = settings::GetAppSettingsPointer(); s && s->m_TemplateCatalogue)
        s->m_TemplateCatalogue = root;
    m_bModified = false;
    return true;
}

// Prepares a drag and returns false when there is nothing to drag. A drag from the gallery uses
// the nodes that SetGalleryDrag stored before; a drag from the list collects them here. Files
// still absent are requested at once, so that they can arrive while the user is dragging.
bool CTemplatesPane::BeginTemplateDrag(bool fromGallery) {
    if (!GetList())
        return false;
    // Stays true unless a drop within the list fails in TakeDroppedOrder; EndTemplateDrag reads
    // it.
    m_bListSaved = true;
    if (fromGallery) {
        m_bDragFromGallery = true;
    } else {
        m_bDragFromGallery = false;
        m_DraggedTemplates.clear();
        // Mode 1 lets transitions through and leaves out the other selected templates.
        if (m_nMode == 1) {
            for (const TemplateRef& n : m_Selection)
                if (n->m_Type == catalogue::kTemplateTypeTransition || n->m_Transition)
                    m_DraggedTemplates.push_back(n);
        } else {
            m_DraggedTemplates = CollectSelectedTemplates(false);
        }
    }
    if (m_DraggedTemplates.empty())
        return false;
    m_PendingTemplates.clear();
    for (const TemplateRef& n : m_DraggedTemplates) {
        // Folders have no file, so they are neither marked ready nor requested.
        n->m_DragReady = n->m_Type != catalogue::kTemplateTypeFolder;
        if (!n->m_DragReady)
            continue;
        std::error_code ec;
        const std::string path = n->GetFullPath();
        const bool file = !path.empty() && std::filesystem::is_regular_file(path, ec);
        // The same two conditions that WaitForTemplateFiles checks: the state bit and a regular
        // file. If one of them fails, the template is queued.
        if (!((n->m_State & catalogue::kStatePresent) && file))
            m_PendingTemplates.push_back(n->m_NodeUid);
    }
    StartSync();
    if (DragListener())
        DragListener()(m_DraggedTemplates);
    SendTemplateAction(settings::kTemplateActionDragStart, false, false,
                       m_DraggedTemplates.front());
    return true;
}

// Has to be called before BeginTemplateDrag(true), which takes the stored nodes as they are.
void CTemplatesPane::SetGalleryDrag(std::vector<TemplateRef> templates) {
    m_DraggedTemplates = std::move(templates);
    if (DragListener())
        DragListener()(m_DraggedTemplates);
}

// Clears what the drag left behind and tells the listener with an empty list. If the new order was
// not saved, the rows are rebuilt from the tree, which still has the old one.
void CTemplatesPane::EndTemplateDrag() {
    // Taken before the list is cleared, because the signal at the end still names the first
    // dragged template.
    const TemplateRef first =
        m_DraggedTemplates.empty() ? TemplateRef() : m_DraggedTemplates.front();
    m_DraggedTemplates.clear();
    if (DragListener())
        DragListener()({});
    if (!m_bListSaved) {
        RebuildList(-1);
        if (m_ShowMessage)
            m_ShowMessage("Errors.TemplatesListSaving");
    }
    SendTemplateAction(settings::kTemplateActionDragEnd, false, false, first);
    m_bListSaved = true;
    m_bDragFromGallery = false;
}

// Answers the list's notifications; the meaning of the result depends on the code. The header is
// viewed as two larger structures, and their extra fields may be read just in the cases whose
// notification really sends that structure.
LRESULT CTemplatesPane::OnListNotify(wk::NMHDR* hdr) {
    auto* item = reinterpret_cast<wk::NMReportRecordItem*>(hdr);
    auto* drag = reinterpret_cast<wk::NMReportDragDrop*>(hdr);
    // Gives the node and its text cell when the notification concerns the name column, and an
    // empty pair otherwise, so the editing cases can test the node alone.
    auto nameItem = [&]() -> std::pair<TemplateRef, wk::ReportItemText*> {
        if (!item->pRow || !item->pColumn || item->pColumn != m_Columns[kTemplateColumnName])
            return {};
        auto* text = dynamic_cast<wk::ReportItemText*>(item->pItem);
        TemplateRef n = GetRowTemplate(m_Templates.Get(), item->pRow);
        return text && n ? std::pair{n, text} : std::pair<TemplateRef, wk::ReportItemText*>{};
    };
    switch (hdr->code) {
    case wk::RVN_SELCHANGED:
        // Selections made by the pane itself call OnSelectionChanged on their own, once they are
        // complete.
        if (!m_bSelecting)
            OnSelectionChanged();
        return 0;
    case wk::NM_RCLICK: {
        POINT at{};
        wk::GetCursorPos(&at);
        ShowListMenu(at);
        return 0;
    }
    case wk::RVN_KEYDOWN: {
        auto* key = reinterpret_cast<wk::NMReportKey*>(hdr);
        OnListKey(key->nVKey, wk::GetKeyState(wk::VK_CONTROL) < 0,
                  wk::GetKeyState(wk::VK_SHIFT) < 0);
        return 0;
    }
    case wk::RVN_BEGINEDIT: {
        auto [n, text] = nameItem();
        // A result of 1 refuses the editing: outside mode 0, for a row without a template, and for
        // a node the user may not change.
        if (m_nMode != 0 || !n || !CanEditNode(*n))
            return 1;
        text->SetValue(n->GetLocalizedName(false));
        return 0;
    }
    case wk::RVN_ENDEDIT:
        // Shows the node's own name again after the editing, also when nothing was changed.
        if (auto [n, text] = nameItem(); n)
            text->SetValue(n->GetName());
        return 0;
    case wk::RVN_VALUECHANGED:
        // When the notification brings no text, the cell's current value is used.
        if (auto [n, text] = nameItem(); n)
            RenameTemplate(n, text, item->text.empty() ? text->GetValue() : item->text);
        return 0;
    case wk::RVN_ROWEXPANDED:
        if (!m_bSelecting && item->pRow)
            if (TemplateRef n = GetRowTemplate(m_Templates.Get(), item->pRow)) {
                const bool expanded = item->pRow->GetRecord()->IsExpanded() != FALSE;
                // The state is written just when it differs, so redundant notifications don't mark
                // the catalogue as modified. It is not saved at once; Done does that.
                if (n->m_Expanded != expanded) {
                    n->m_Expanded = expanded;
                    m_bModified = true;
                }
            }
        return 0;
    case wk::RVN_DRAGOVER:
        // Rows can be put into a new order in mode 0 and by a drag that began in the list; -1
        // refuses the others.
        return m_nMode != 0 || m_bDragFromGallery ? -1 : 0;
    case wk::RVN_BEFOREDROP:
        return m_nMode == 0 && !m_DraggedTemplates.empty() && !m_bDragFromGallery ? 1 : 0;
    case wk::RVN_DRAGFEEDBACK:
        if (!m_DraggedTemplates.empty())
            drag->dropEffect =
                m_nMode == 0 && !m_bDragFromGallery ? wk::DROPEFFECT_MOVE : wk::DROPEFFECT_NONE;
        return 0;
    case wk::RVN_DROP: {
        // Only rows of this catalogue (our own process's drag) are taken.
        if (m_nMode != 0 || m_bDragFromGallery || !drag->pRecords ||
            drag->pRecords->GetCount() == 0 ||
            drag->pRecords->GetCount() > m_Templates->CountDescendants())
            return -1;
        // Each record has to carry a node that is found in this tree; a single foreign one refuses
        // the whole drop.
        for (int i = 0; i < drag->pRecords->GetCount(); ++i) {
            auto* r = dynamic_cast<CTemplateRecord*>(drag->pRecords->GetAt(i));
            if (!r || !r->GetNode() || !m_Templates->FindByRecord(r->GetLink()))
                return -1;
        }
        return 0;
    }
    case wk::RVN_RECORDSDROPPED:
        // The list has moved the records by now. The result is kept until EndTemplateDrag, which
        // reports a failure after the drag is over.
        m_bListSaved = TakeDroppedOrder();
        return 0;
    case wk::RVN_BEGINDRAG:
        if (!BeginTemplateDrag(false))
            return -1;
        if (drag->pDataObject)
            PutTemplateIds(*drag->pDataObject, m_DraggedTemplates);
        return 0;
    case wk::RVN_DRAGDROPCOMPLETED:
        EndTemplateDrag();
        return 0;
    default:
        return 0;
    }
}

// The entry point for the pane's messages. Those it handles itself return at once; the rest,
// including the mouse activation, go on to the base class.
LRESULT CTemplatesPane::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_MOUSEACTIVATE:
        // A click that activates the pane sends its latest selected node again, with the flag for
        // a changed selection off, so receivers can tell it from a new choice.
        SendTemplateAction(settings::kTemplateActionSelect, false, false,
                           m_Selection.empty() ? TemplateRef() : m_Selection.back());
        break;
    case wk::WM_TIMER:
        if (w == kTemplatesFilterTimer) {
            ApplyPendingFilter();
            return 0;
        }
        if (w == kTemplatesSyncTimer) {
            // Polled first, so that a run ending in this tick is seen by the IsSyncStopped call
            // below and the pane returns to idle without waiting for another tick.
            if (m_SyncPoll)
                m_SyncPoll();
            const bool stopped = IsSyncStopped();
            UpdateSyncButton(!stopped);
            if (stopped)
                KillTimer(kTemplatesSyncTimer);
            return 0;
        }
        break;
    case wk::WM_NOTIFY: {
        auto* hdr = reinterpret_cast<wk::NMHDR*>(l);
        // Both the control's id and its window are compared, so a notification from another
        // control does not reach the casts in OnListNotify.
        if (hdr && hdr->idFrom == kTemplatesListId && GetList() &&
            hdr->hwndFrom == GetList()->m_hWnd)
            return OnListNotify(hdr);
        break;
    }
    case wk::WM_COMMAND: {
        const UINT id = LOWORD(w), code = HIWORD(w);
        if (id == kTemplatesSearchBox && code == wk::EN_CHANGE) {
            // Waits for a pause of 600 ms in the typing. It is forced because an emptied search
            // box must still remove the old filter.
            ScheduleFilter(600, true);
            return 0;
        }
        // The menu's small ids would meet the dialog's own (IDOK, IDCANCEL): only its large
        // ones come as commands.
        if ((code == 0 || code == wk::BN_CLICKED) &&
            (OnCommand(id) || (id >= 20000 && RunListMenuCommand(id))))
            return 0;
        break;
    }
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

// Writes the pane's visible state as JSON without changing it. The list's filter text and the
// search box's text are given separately, as they differ while a filter is waiting. The rows come
// from the list rather than the tree, so hidden and folded templates are absent.
void CTemplatesPane::Describe(CJsonWriter& w) const {
    wk::ReportControl* list = GetList();
    w.Object("templates", [&] {
        w.Int("window", m_hWnd)
            .Int("list", list ? list->m_hWnd : 0)
            .Int("search_box", m_SearchEdit.m_hWnd)
            .Int("mode", m_nMode)
            .Int("syncFrame", m_nSyncFrame);
        w.String("filter", list ? list->GetFilterText() : "");
        w.String("search", m_SearchEdit.GetSafeHwnd() ? m_SearchEdit.GetWindowText() : "");
        w.Bool("favourites", m_bShowFavorites);
        w.Array("rows", [&] {
            if (!list)
                return;
            wk::ReportRows* rows = list->GetRows();
            for (int i = 0; i < rows->GetCount(); ++i) {
                wk::ReportRow* row = rows->GetAt(i);
                TemplateRef n = GetRowTemplate(m_Templates.Get(), row);
                if (!n)
                    continue;
                RECT r = row->GetRect();
                // A row with a width is converted to screen coordinates by its two corners; an
                // empty rectangle is passed on as it is.
                if (r.right > r.left) {
                    POINT a{r.left, r.top}, b{r.right, r.bottom};
                    list->ClientToScreen(&a);
                    list->ClientToScreen(&b);
                    r = RECT{a.x, a.y, b.x, b.y};
                }
                w.Object([&] {
                    w.String("node", n->m_NodeUid)
                        .String("name", n->GetName())
                        .String("state", n->GetStateText())
                        .Int("icon", n->GetStateIcon())
                        .Int("depth", row->GetTreeDepth())
                        .Bool("expanded", row->GetRecord()->IsExpanded() != FALSE)
                        .Bool("selected", row->IsSelected() != FALSE)
                        .Bool("favourite", IsTemplateFavourite(*n))
                        .Bool("user", n->m_User)
                        .String("path", n->m_Path)
                        .Rect("rect", r);
                });
            }
        });
    });
}

} // namespace qc::ui
