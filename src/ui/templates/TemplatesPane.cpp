#include "ui/templates/TemplatesPane.h"

#include <algorithm>
#include <mutex>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "platform/win/Log.h"
#include "platform/window/core/DpiScale.h"
#include "settings/appsettings/AppSettings.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/commandbars/ReportControlState.h"
#include "ui/icons/IconLoader.h"
#include "ui/uihelpers/ReportHelpers.h"
#include "ui/uihelpers/UiDetails.h"

namespace qc::ui {
namespace {

using catalogue::TemplateRef;

std::function<void(CTemplatesPane&, bool)>& SyncStarter() {
    static std::function<void(CTemplatesPane&, bool)> starter;
    return starter;
}

std::function<void(const std::vector<TemplateRef>&)>& SelectionListener() {
    static std::function<void(const std::vector<TemplateRef>&)> listener;
    return listener;
}

void RegisterPaneTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = kTemplatesPaneTemplate;
        t.size = SIZE{184, 291};
        t.style = wk::WS_CHILD | wk::WS_CLIPCHILDREN;
        auto add = [&](UINT id, const char* cls, const char* text, RECT r, DWORD style) {
            wk::DialogItem item;
            item.id = id;
            item.className = cls;
            item.text = text;
            item.rect = r;
            item.style = wk::WS_CHILD | style;
            t.items.push_back(item);
        };
        add(kTemplatesPlaceholder, "Static", "", RECT{0, 24, 175, 272}, 0);
        add(kTemplatesSearchBox, "Edit", "", RECT{4, 7, 162, 21}, wk::WS_VISIBLE | wk::WS_TABSTOP);
        const DWORD shown = wk::WS_VISIBLE | wk::WS_TABSTOP;
        add(kTemplatesFavourites, "Button", "Show Favorites", RECT{164, 7, 180, 21}, shown);
        add(kTemplatesSearchMode, "Button",
            "Filter effects by name\nFilter effects by name and type", RECT{9, 275, 41, 289}, shown);
        add(kTemplatesAdd, "Button", "Add template", RECT{124, 275, 140, 289}, shown);
        add(kTemplatesDelete, "Button", "Delete selected templates", RECT{142, 275, 158, 289}, shown);
        add(kTemplatesSync, "Button",
            "Synchronize templates with the server\nSynchronizing templates with the server",
            RECT{160, 275, 176, 289}, shown);
        add(kTemplatesPreviewPane, "Button", "Show or hide the template preview",
            RECT{176, 136, 183, 166}, shown);
        add(kTemplatesFadeIn, "Button", "Show templates only with Fade-in", RECT{84, 275, 100, 289}, 0);
        wk::RegisterDialogTemplate(t);
    });
}

std::string Key(const std::string& key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

std::pair<std::string, std::string> SplitTip(const std::string& caption) {
    const auto at = caption.find('\n');
    if (at == std::string::npos)
        return {caption, caption};
    return {caption.substr(0, at), caption.substr(at + 1)};
}

settings::AppParams& Params() {
    return settings::GetAppParams();
}

void SaveParam(std::int32_t& value) {
    base::SaveAppSetting(nullptr, &value, sizeof value);
}

} // namespace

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

std::int32_t& TopRowParameter(int mode) {
    auto& p = Params();
    return mode == 0 ? p.TopTemplateNodeIdx
                     : mode == 1 ? p.TopTemplateNodeIdxWizardW : p.TopTemplateNodeIdxWizardT;
}

CTemplatesPane::CTemplatesPane() : wk::Dialog(kTemplatesPaneTemplate) {
    RegisterPaneTemplate();
    m_SaveCatalogue = [](catalogue::CEffectTemplate& root) {
        return catalogue::SaveCatalogue(root);
    };
}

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

void CTemplatesPane::SetSyncStarter(std::function<void(CTemplatesPane&, bool)> starter) {
    SyncStarter() = std::move(starter);
}

void CTemplatesPane::SetSelectionListener(
    std::function<void(const std::vector<TemplateRef>&)> listener) {
    SelectionListener() = std::move(listener);
}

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

void CTemplatesPane::DoDataExchange(wk::DDX* dx) {
    wk::DDX_Control(dx, kTemplatesAdd, m_AddButton);
    wk::DDX_Control(dx, kTemplatesDelete, m_DeleteButton);
    wk::DDX_Control(dx, kTemplatesSync, m_SyncButton);
    wk::DDX_Control(dx, kTemplatesFadeIn, m_FadeInButton);
    wk::DDX_Control(dx, kTemplatesSearchMode, m_FilterModeButton);
    wk::DDX_Control(dx, kTemplatesFavourites, m_FavoritesButton);
    wk::DDX_Control(dx, kTemplatesPreviewPane, m_PreviewPaneButton);
}

void CTemplatesPane::SetButtonIcon(CXTPButtonEx& b, const std::string& name, bool themed) {
    if (b.GetSafeHwnd())
        b.SetSvgIcon(SIZE{0, 0}, themed ? name + GetIconThemeSuffix() : name);
}

BOOL CTemplatesPane::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    const bool editor = m_nMode == 0;
    const bool byType = Params().FilterTemplatesByType != 0;
    // Tooltips: the sync and search-mode buttons carry two texts.
    if (m_SyncButton.GetSafeHwnd()) {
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
    for (CXTPButtonEx* b : {&m_AddButton, &m_DeleteButton, &m_FadeInButton, &m_FavoritesButton,
                            &m_PreviewPaneButton})
        MoveCaptionToTooltip(b);
    SetButtonIcon(m_AddButton, "IDR_SVG_ADD_RESOURCE", true);
    SetButtonIcon(m_DeleteButton, "IDR_SVG_DELETE_RESOURCE", true);
    SetButtonIcon(m_SyncButton, "IDR_SVG_SYNCH_TEMPLATES", true);
    SetButtonIcon(m_FavoritesButton, "IS_FAVORITES", false);
    SetButtonIcon(m_FilterModeButton,
                  byType ? "IDR_SEARCH_MODE2_TEMPLATES" : "IDR_SEARCH_MODE1_TEMPLATES", true);
    SetButtonIcon(m_PreviewPaneButton, "VOLUME_EXPAND", true);
    if (!editor)
        for (CXTPButtonEx* b : {&m_AddButton, &m_DeleteButton, &m_SyncButton, &m_PreviewPaneButton})
            if (b->GetSafeHwnd())
                b->ShowWindow(wk::SW_HIDE);
    if (m_nMode == 2 && m_FadeInButton.GetSafeHwnd()) {
        SetButtonIcon(m_FadeInButton, m_bFadeInOnly ? "IDR_SVG_FADE_IN_ON" : "IDR_SVG_FADE_IN_OFF",
                      false);
        m_FadeInButton.ShowWindow(wk::SW_SHOW);
    }
    if (m_DeleteButton.GetSafeHwnd())
        m_DeleteButton.EnableWindow(FALSE);

    if (wk::Wnd* edit = GetDlgItem(kTemplatesSearchBox))
        m_SearchEdit.ReplaceEdit(edit->m_hWnd);
    m_SearchEdit.SetIcon("IDR_SVG_FIND_RESOURCE", "IDR_SVG_FIND_RESOURCE_FOCUSED");
    m_SearchEdit.SetClearButtonIcon("IDR_SVG_CLOSE_RESOURCE");
    m_SearchEdit.SetIconPadding(6, false);
    m_SearchEdit.SetCueText(Key("PaneSettings.SearchedTemplates", "Search templates"));

    RECT r{0, 0, 100, 100};
    if (wk::Wnd* placeholder = GetDlgItem(kTemplatesPlaceholder)) {
        placeholder->GetWindowRect(&r);
        if (!editor && m_FavoritesButton.GetSafeHwnd()) {
            RECT fav{};
            m_FavoritesButton.GetWindowRect(&fav);
            r.right = fav.right;
        }
        ScreenToClient(&r);
        placeholder->DestroyWindow();
    }
    auto view = std::make_unique<wk::ReportView>();
    if (view->Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP, r, this, kTemplatesListId)) {
        m_pReportView = view.release();
        wk::ReportControl& list = m_pReportView->GetReportCtrl();
        ApplyReportViewStyle(&list, 2);
        const struct {
            const char* key;
            const char* text;
            int width;
            bool shown;
        } columns[kTemplateColumnCount] = {
            {"Common.TemplateState", "Template state", 18, true},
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
        const bool onClick = Params().LayerNameEditOnClick != 0;
        list.EditOnClick(FALSE);
        list.EditOnDoubleClick(!onClick);
        list.EditOnDelayClick(onClick);
        list.GetModel().SetFilterWords(true);
        UpdateFilterColumns();
        m_DragFormat = list.EnableDragDrop(kTemplateDragFormat, 15);
        SetResize(kTemplatesListId, 0, 0, 1, 1);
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

    // The catalogue: the shared root, or the mode's copy of it.
    if (!m_Templates)
        if (settings::CAppSettings* s = settings::GetAppSettingsPointer())
            m_Templates = s->m_TemplateCatalogue;
    if (!m_Templates)
        m_Templates = catalogue::CEffectTemplate::Create();
    if (!editor) {
        catalogue::CatalogueLock lock(catalogue::CatalogueMutex());
        TemplateRef copy = m_Templates->Clone();
        copy->LockChildren()->clear();
        copy->m_pRecord = {};
        if (m_nMode != 3)
            CopyFilteredTree(*copy, *m_Templates, WizardCopyKeepTest(m_nMode));
        m_Templates = copy;
    }
    RebuildList(TopRowParameter(m_nMode));
    if (m_bShowFavorites)
        ScheduleFilter(100, false);
    return TRUE;
}

void CTemplatesPane::UpdateFilterColumns() {
    if (!m_Columns[0])
        return;
    m_Columns[kTemplateColumnState]->SetFiltrable(FALSE);
    m_Columns[kTemplateColumnName]->SetFiltrable(TRUE);
    m_Columns[kTemplateColumnType]->SetFiltrable(Params().FilterTemplatesByType != 0);
    m_Columns[kTemplateColumnFavourite]->SetFiltrable(m_bShowFavorites);
    if (wk::ReportControl* list = GetList())
        list->GetModel().SetFilterKeepsChildren(Params().FilterAllChildsNodes == 0);
}

wk::ReportControl* CTemplatesPane::GetList() const {
    return m_pReportView ? &m_pReportView->GetReportCtrl() : nullptr;
}

void CTemplatesPane::RebuildList(int top) {
    wk::ReportControl* list = GetList();
    if (!list || !m_Templates)
        return;
    if (top == -1)
        top = list->GetTopRowIndex();
    std::vector<TemplateRef> selected = m_Selection;
    m_bSelecting = true;
    list->BeginUpdate();
    list->ResetContent();
    if (m_nMode == 2)
        (m_bFadeInOnly ? AddFadeInTemplateRecords : AddTransitionTemplateRecords)(
            *m_Templates, list->GetRecords());
    else
        AddTemplateRecords(*m_Templates, list->GetRecords());
    list->Populate();
    list->EndUpdate();
    list->SetTopRow(std::max(top, 0));
    m_bSelecting = false;
    m_Selection.clear();
    if (!selected.empty())
        SelectTemplates(selected);
}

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

void CTemplatesPane::ApplyPendingFilter() {
    wk::ReportControl* list = GetList();
    if (!list || !m_nFilterTimer || !GetSafeHwnd())
        return;
    KillTimer(kTemplatesFilterTimer);
    m_nFilterTimer = 0;
    std::string text = m_SearchEdit.GetSafeHwnd() ? m_SearchEdit.GetWindowText() : std::string();
    if (m_bShowFavorites)
        text += kFavouriteMarker;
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
    list->GetSelectedRows()->m_bChanged = false;
    list->EndUpdate();
    list->RedrawControl();
}

void CTemplatesPane::ShowFavourites(bool on) {
    ApplyPendingFilter();
    m_bShowFavorites = on;
    UpdateFilterColumns();
    SetButtonIcon(m_FavoritesButton, on ? "ISNOT_FAVORITES2" : "IS_FAVORITES", false);
    ScheduleFilter(0, true);
}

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

void CTemplatesPane::SetFilterChildren(bool allChildren) {
    ApplyPendingFilter();
    Params().FilterAllChildsNodes = allChildren ? 0 : 1;
    UpdateFilterColumns();
    SaveParam(Params().FilterAllChildsNodes);
    ScheduleFilter(0, false);
}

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
    s->SaveFavorites();
    ScheduleFilter(100, false);
    if (m_nMode != 0)
        m_bModified = true;
    if (wk::ReportControl* list = GetList())
        list->RedrawControl();
    return true;
}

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
    if (m_nMode != 0)
        m_bModified = true;
    if (wk::ReportControl* list = GetList())
        list->RedrawControl();
    return true;
}

TemplateRef CTemplatesPane::FindTemplate(const std::string& nodeUid) const {
    return m_Templates ? m_Templates->FindTemplate(nodeUid) : TemplateRef();
}

void CTemplatesPane::SelectTemplates(const std::vector<TemplateRef>& nodes) {
    wk::ReportControl* list = GetList();
    if (!list || !m_Templates)
        return;
    m_bSelecting = true;
    // Open the folders above each node so that its row is shown.
    bool opened = false;
    for (const TemplateRef& n : nodes)
        for (TemplateRef p = n ? m_Templates->FindParent(n.Get()) : TemplateRef();
             p && p != m_Templates; p = m_Templates->FindParent(p.Get()))
            if (auto* link = dynamic_cast<CTemplateRowLink*>(p->m_pRecord.Get());
                link && link->GetRecord() && !link->GetRecord()->IsExpanded()) {
                link->GetRecord()->SetExpanded(TRUE);
                opened = true;
            }
    if (opened)
        list->Populate();
    list->GetSelectedRows()->Clear();
    wk::ReportRow* last = nullptr;
    for (const TemplateRef& n : nodes) {
        auto* link = n ? dynamic_cast<CTemplateRowLink*>(n->m_pRecord.Get()) : nullptr;
        if (wk::ReportRow* row = link && link->GetRecord() ? list->GetRows()->Find(link->GetRecord())
                                                            : nullptr) {
            list->GetSelectedRows()->Add(row);
            last = row;
        }
    }
    if (last) {
        list->GetModel().SetFocusedRow(last);
        list->EnsureVisible(last);
    }
    list->RedrawControl();
    m_bSelecting = false;
    OnSelectionChanged();
}

void CTemplatesPane::OnSelectionChanged() {
    m_Selection.clear();
    wk::ReportControl* list = GetList();
    if (!list)
        return;
    wk::ReportRow* focused = list->GetModel().GetFocusedRow();
    TemplateRef focusedNode;
    for (wk::ReportRow* row : list->GetModel().SelectedRowsInOrder())
        if (TemplateRef n = GetRowTemplate(m_Templates.Get(), row)) {
            if (row == focused)
                focusedNode = n;
            else
                m_Selection.push_back(n);
        }
    if (focusedNode)
        m_Selection.push_back(focusedNode);
    if (m_DeleteButton.GetSafeHwnd())
        m_DeleteButton.EnableWindow(!m_Selection.empty());
    if (SelectionListener() && m_nMode == 0)
        SelectionListener()(m_Selection);
}

void CTemplatesPane::UpdateSyncButton(bool syncing) {
    if (!syncing) {
        if (m_nSyncFrame != -1) {
            m_nSyncFrame = -1;
            SetButtonIcon(m_SyncButton, "IDR_SVG_SYNCH_TEMPLATES", true);
            if (m_SyncButton.GetSafeHwnd())
                m_SyncButton.SetTooltip(m_SyncTip);
        }
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (m_nSyncFrame != -1 && now - m_LastSyncFrameTime < std::chrono::milliseconds(100))
        return;
    m_LastSyncFrameTime = now;
    m_nSyncFrame = m_nSyncFrame == -1 ? 2 : (m_nSyncFrame + 1) % 3;
    SetButtonIcon(m_SyncButton, "IDR_SVG_DOWNLOADING_" + std::to_string(m_nSyncFrame), false);
    if (m_SyncButton.GetSafeHwnd())
        m_SyncButton.SetTooltip(m_SyncBusyTip);
}

void CTemplatesPane::Done() {
    QC_LOG_INFO("CTemplatesPane::Done: start");
    if (m_nFilterTimer && GetSafeHwnd())
        KillTimer(kTemplatesFilterTimer);
    m_nFilterTimer = 0;
    if (m_bModified && m_nMode == 0 && m_Templates && m_SaveCatalogue)
        m_SaveCatalogue(*m_Templates);
    if (wk::ReportControl* list = GetList()) {
        std::int32_t& param = TopRowParameter(m_nMode);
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
        if (m_nMode != 2)
            return false;
        m_bFadeInOnly = !m_bFadeInOnly;
        SetButtonIcon(m_FadeInButton, m_bFadeInOnly ? "IDR_SVG_FADE_IN_ON" : "IDR_SVG_FADE_IN_OFF",
                      false);
        RebuildList(-1);
        return true;
    case ID_TEMPLATES_FAVORITE: {
        ApplyPendingFilter();
        const bool all = !m_Selection.empty() &&
                         std::all_of(m_Selection.begin(), m_Selection.end(),
                                     [](const TemplateRef& n) { return IsTemplateFavourite(*n); });
        if (all)
            RemoveFromFavorites(m_Selection);
        else
            AddToFavorites(m_Selection);
        return true;
    }
    case kTemplatesSync:
        if (m_nMode == 0 && SyncStarter())
            SyncStarter()(*this, true);
        return true;
    default:
        return false;
    }
}

LRESULT CTemplatesPane::OnListNotify(wk::NMHDR* hdr) {
    switch (hdr->code) {
    case wk::RVN_SELCHANGED:
        if (!m_bSelecting)
            OnSelectionChanged();
        return 0;
    default:
        return 0;
    }
}

LRESULT CTemplatesPane::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    switch (msg) {
    case wk::WM_TIMER:
        if (w == kTemplatesFilterTimer) {
            ApplyPendingFilter();
            return 0;
        }
        break;
    case wk::WM_NOTIFY: {
        auto* hdr = reinterpret_cast<wk::NMHDR*>(l);
        if (hdr && hdr->idFrom == kTemplatesListId && GetList() &&
            hdr->hwndFrom == GetList()->m_hWnd)
            return OnListNotify(hdr);
        break;
    }
    case wk::WM_COMMAND: {
        const UINT id = LOWORD(w), code = HIWORD(w);
        if (id == kTemplatesSearchBox && code == wk::EN_CHANGE) {
            ScheduleFilter(600, true);
            return 0;
        }
        if ((code == 0 || code == wk::BN_CLICKED) && OnCommand(id))
            return 0;
        break;
    }
    default:
        break;
    }
    return wk::Dialog::WindowProc(msg, w, l);
}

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
