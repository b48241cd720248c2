/*
 * Runs the dialog that edits a working list of pane layouts and tries them out on the page behind
 * it. m_Entries is the master copy: handlers that change what is shown call Rebuild to remake the
 * rows and then set the selection, which ends in UpdateButtons. A row's index is taken as its
 * index in m_Entries. TryOut swaps a layout into the page and keeps the first one it replaced,
 * which OnCancel puts back. m_bNotify mutes selection notices while code, rather than the user,
 * changes the rows.
 */
#include "ui/editor/PanePositionEditorDlg.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <system_error>

#include "base/langstrings/LanguageManager.h"
#include "platform/window/core/CommonDialogs.h"
#include "platform/window/core/ReportColumn.h"
#include "platform/window/core/ReportRecord.h"
#include "ui/editor/QuillcutDlg.h"

namespace fs = std::filesystem;

namespace qc::ui {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// A blank text returns early, because substr from npos would throw. For "  Wide " the first
// character is at 2 and the last at 5, so 5 - 2 + 1 = 4 characters are kept.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The constructor calls this ahead of the base constructor, which receives the template's id, so
// the template is registered before a dialog uses it. call_once keeps a second dialog from
// registering it again.
void RegisterTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        wk::DialogTemplate t;
        t.id = IDD_PANE_POSITION_EDITOR;
        t.caption = "Panes position settings";
        t.size = SIZE{330, 190};
        using wk::WS_CHILD, wk::WS_VISIBLE, wk::WS_TABSTOP;
        const DWORD button = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
        // The list place lacks WS_VISIBLE: it is a hidden marker whose rectangle OnInitDialog
        // reads to create the real list, under another id, in the same spot.
        t.items = {
            {IDC_PANE_LIST_PLACE, wk::kListBoxClass, "", RECT{7, 7, 250, 183}, WS_CHILD},
            {IDC_NEW_CONFIG, wk::kButtonClass, "New config", RECT{257, 7, 323, 21}, button},
            {IDC_UPDATE_CONFIG, wk::kButtonClass, "Update", RECT{257, 25, 323, 39}, button},
            {IDC_RESTORE_CONFIG, wk::kButtonClass, "Restore", RECT{257, 43, 323, 57}, button},
            {IDC_REMOVE_CONFIG, wk::kButtonClass, "Remove", RECT{257, 61, 323, 75}, button},
            {IDC_MOVE_UP, wk::kButtonClass, "Move up", RECT{257, 83, 323, 97}, button},
            {IDC_MOVE_DOWN, wk::kButtonClass, "Move down", RECT{257, 101, 323, 115}, button},
            {IDC_ADD_DEFAULTS, wk::kButtonClass, "Add defaults", RECT{257, 123, 323, 137}, button},
            {wk::IDOK, wk::kButtonClass, "OK", RECT{257, 151, 323, 165},
             button | wk::BS_DEFPUSHBUTTON},
            {wk::IDCANCEL, wk::kButtonClass, "Cancel", RECT{257, 169, 323, 183}, button},
        };
        wk::RegisterDialogTemplate(t);
    });
}

std::string Key(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

} // namespace

WK_BEGIN_MESSAGE_MAP(CPanePositionEditorDlg, wk::Dialog)
WK_ON_COMMAND(IDC_NEW_CONFIG, OnNewConfig)
WK_ON_COMMAND(IDC_UPDATE_CONFIG, OnUpdateConfig)
WK_ON_COMMAND(IDC_REMOVE_CONFIG, OnRemove)
WK_ON_COMMAND(IDC_MOVE_UP, OnMoveUp)
WK_ON_COMMAND(IDC_MOVE_DOWN, OnMoveDown)
WK_ON_COMMAND(IDC_ADD_DEFAULTS, OnAddDefaults)
WK_ON_COMMAND(IDC_RESTORE_CONFIG, OnRestore)
WK_ON_NOTIFY(wk::RVN_SELCHANGED, IDC_PANE_LIST, OnListSelChanged)
WK_ON_NOTIFY(wk::RVN_VALUECHANGED, IDC_PANE_LIST, OnListValueChanged)
WK_ON_NOTIFY(wk::NM_DBLCLK, IDC_PANE_LIST, OnListDblClk)
WK_END_MESSAGE_MAP()

CPanePositionEditorDlg::CPanePositionEditorDlg(wk::Wnd* parent, CQuillcutDlg* page,
                                               fs::path userFolder, fs::path programFolder)
    : wk::Dialog((RegisterTemplate(), IDD_PANE_POSITION_EDITOR), parent), m_pPage(page),
      m_UserFolder(std::move(userFolder)), m_ProgramFolder(std::move(programFolder)) {}

CPanePositionEditorDlg::~CPanePositionEditorDlg() = default;

fs::path CPanePositionEditorDlg::UserLayoutFolder() const {
    const fs::path folder = m_UserFolder / "PanesLayout";
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

bool CPanePositionEditorDlg::Capture(const fs::path& path) const {
    wk::DockingLayout layout;
    if (m_pPage && m_pPage->CaptureArrangement(layout))
        return SavePaneLayoutFile(layout, path);
    return false;
}

BOOL CPanePositionEditorDlg::OnInitDialog() {
    wk::Dialog::OnInitDialog();
    RECT place{};
    if (wk::Wnd* marker = GetDlgItem(IDC_PANE_LIST_PLACE)) {
        marker->GetWindowRect(&place);
        ScreenToClient(&place);
    }
    m_List.Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::WS_BORDER, place, this,
                  IDC_PANE_LIST);
    m_List.SetMultipleSelection(TRUE);
    m_List.AllowEdit(TRUE);
    const int dpi = wk::Dpi().x;
    auto px = [dpi](int v) { return v * dpi / 96; };
    auto* number = new wk::ReportColumn(0, "#", px(20), FALSE);
    number->SetEditable(FALSE);
    m_List.AddColumn(number);
    // The name column takes what the 20 and 100 of its neighbours leave, but at least 40. It is
    // the one column left editable, as both others are switched off.
    m_List.AddColumn(new wk::ReportColumn(1, Key("PaneSettings.Name", "Name"),
                                          std::max(px(40), place.Width() - px(120)), FALSE));
    auto* hotkey = new wk::ReportColumn(2, Key("PaneSettings.Hotkey", "Hotkey"), px(100), FALSE);
    hotkey->SetEditable(FALSE);
    m_List.AddColumn(hotkey);
    // The rows must exist before the entry chosen earlier can be selected. It is searched by title
    // and path together, as its position may have changed.
    if (!m_Entries.empty()) {
        Rebuild();
        if (m_Current)
            for (size_t i = 0; i < m_Entries.size(); ++i)
                if (m_Entries[i] == *m_Current) {
                    SelectRow(int(i));
                    break;
                }
    }
    UpdateButtons();
    m_bNotify = true;
    return TRUE;
}

void CPanePositionEditorDlg::Rebuild() {
    // The old value is put back rather than true, so a call from OnInitDialog leaves the flag as
    // it was. Without the muting, emptying the list could reach UpdateButtons and clear m_Current.
    const bool notify = m_bNotify;
    m_bNotify = false;
    m_List.ResetContent();
    for (size_t i = 0; i < m_Entries.size(); ++i) {
        auto* record = new wk::ReportRecord();
        auto* number = record->AddItem(new wk::ReportItemText(std::to_string(i + 1) + "."));
        number->SetEditable(FALSE);
        record->AddItem(new wk::ReportItemText(m_Entries[i].title));
        // Nine rows get a shortcut, as many as PaneLayoutMenu gives command ids of their own:
        // index 8 shows Ctrl+Alt+9 and index 9 a dash. The text follows the position, so moving an
        // entry can change its shortcut.
        auto* hotkey = record->AddItem(
            new wk::ReportItemText(i < 9 ? "Ctrl+Alt+" + std::to_string(i + 1) : "-"));
        hotkey->SetEditable(FALSE);
        m_List.AddRecord(record);
    }
    m_List.Populate();
    m_bNotify = notify;
}

std::vector<int> CPanePositionEditorDlg::GetSelection() const {
    std::vector<int> out;
    auto* rows = const_cast<wk::ReportControl&>(m_List).GetSelectedRows();
    for (int i = 0; rows && i < rows->GetCount(); ++i)
        if (wk::ReportRow* row = rows->GetAt(i))
            out.push_back(row->GetIndex());
    std::sort(out.begin(), out.end());
    return out;
}

void CPanePositionEditorDlg::SetSelection(const std::vector<int>& indexes) {
    const bool notify = m_bNotify;
    m_bNotify = false;
    auto* rows = m_List.GetSelectedRows();
    rows->Clear();
    for (int i : indexes)
        if (wk::ReportRow* row = m_List.GetRows()->GetAt(i))
            rows->Add(row);
    m_List.RedrawControl();
    m_bNotify = notify;
    UpdateButtons();
}

void CPanePositionEditorDlg::SelectRow(int index) {
    SetSelection(index >= 0 ? std::vector<int>{index} : std::vector<int>{});
}

void CPanePositionEditorDlg::UpdateButtons() {
    const std::vector<int> selection = GetSelection();
    const bool one = selection.size() == 1;
    // m_Current is a copy, so it outlives changes to m_Entries, and it is empty unless exactly one
    // row is selected.
    m_Current = one && size_t(selection[0]) < m_Entries.size()
                    ? std::optional<PaneLayoutEntry>(m_Entries[size_t(selection[0])])
                    : std::nullopt;
    auto enable = [this](UINT id, bool on) {
        if (wk::Wnd* w = GetDlgItem(id))
            w->EnableWindow(on);
    };
    // Read-only blocks the two buttons that write layout files; the list itself can still be
    // edited. The move buttons stay on at the ends of the list, where their handlers do nothing.
    enable(IDC_NEW_CONFIG, !m_bReadOnly);
    enable(IDC_UPDATE_CONFIG, one && !m_bReadOnly);
    enable(IDC_MOVE_UP, one);
    enable(IDC_MOVE_DOWN, one);
    enable(IDC_RESTORE_CONFIG, one);
    enable(IDC_REMOVE_CONFIG, !selection.empty() && !m_Entries.empty());
}

void CPanePositionEditorDlg::OnListSelChanged(wk::NMHDR*, LRESULT* result) {
    *result = 0;
    if (m_bNotify)
        UpdateButtons();
}

void CPanePositionEditorDlg::OnListValueChanged(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    auto* n = reinterpret_cast<wk::NMReportRecordItem*>(nm);
    if (n->pRow && n->pColumn && n->pColumn->GetItemIndex() == 1)
        Rename(n->pRow->GetIndex(), n->text);
}

void CPanePositionEditorDlg::OnListDblClk(wk::NMHDR* nm, LRESULT* result) {
    *result = 0;
    auto* n = reinterpret_cast<wk::NMReportRecordItem*>(nm);
    // A double click on a name edits it; elsewhere on a row it tries the layout out.
    if (n->pRow && !(n->pColumn && n->pColumn->GetItemIndex() == 1))
        TryOut(n->pRow->GetIndex());
}

void CPanePositionEditorDlg::Rename(int index, const std::string& name) {
    if (index < 0 || size_t(index) >= m_Entries.size())
        return;
    // A blank name is stored as an empty title, which LoadPaneLayoutList replaces by the file's
    // stem if the list is saved and read again.
    m_Entries[size_t(index)].title = Trim(name);
    const std::vector<int> selection = GetSelection();
    Rebuild();
    SetSelection(selection);
}

std::vector<std::vector<std::string>> CPanePositionEditorDlg::RowTexts() const {
    std::vector<std::vector<std::string>> out;
    auto* rows = const_cast<wk::ReportControl&>(m_List).GetRows();
    for (int i = 0; rows && i < rows->GetCount(); ++i) {
        std::vector<std::string> texts;
        wk::ReportRecord* record = rows->GetAt(i)->GetRecord();
        for (int c = 0; record && c < 3; ++c)
            texts.push_back(record->GetItem(c) ? record->GetItem(c)->GetCaption(nullptr) : "");
        out.push_back(std::move(texts));
    }
    return out;
}

void CPanePositionEditorDlg::TryOut(int index) {
    if (index < 0 || size_t(index) >= m_Entries.size() || !m_pPage)
        return;
    auto layout = std::make_unique<wk::DockingLayout>();
    // Loaded before the page is touched, so an unreadable file leaves the panes as they are.
    if (!LoadPaneLayoutFile(m_Entries[size_t(index)].path, *layout))
        return;
    // In read-only mode the layout is swapped without tearing panes down or building them;
    // otherwise the panes go before the swap and are built again after it.
    if (!m_bReadOnly)
        m_pPage->DestroyPanes(true, false);
    std::unique_ptr<wk::DockingLayout> current = m_pPage->GetEditorPanes().TakeLayout();
    // The first try alone saves what it replaced. After trying A and then B, m_pPrevious still
    // holds the arrangement from before A, and A is discarded.
    if (!m_bTried) {
        m_pPrevious = std::move(current);
        m_bTried = true;
    }
    m_pPage->GetEditorPanes().SetLayout(std::move(layout));
    if (!m_bReadOnly)
        m_pPage->CreatePanes();
}

void CPanePositionEditorDlg::OnRestore() {
    const std::vector<int> selection = GetSelection();
    if (selection.size() == 1)
        TryOut(selection[0]);
}

void CPanePositionEditorDlg::OnNewConfig() {
    if (m_bReadOnly)
        return;
    const fs::path folder = UserLayoutFolder();
    // Joining an empty name adds a trailing separator, so the starting path reads as a folder and
    // not as a file called PanesLayout.
    wk::FileDialog dialog(false, "*.layout", (folder / "").string(),
                          wk::OFN_PATHMUSTEXIST | wk::OFN_OVERWRITEPROMPT,
                          "Panes layout files (*.layout)|*.layout||", this);
    dialog.m_strInitialDir = folder.string();
    if (dialog.DoModal() != wk::IDOK)
        return;
    fs::path path = dialog.GetPathName();
    // Mine becomes Mine.layout; without the extension LayoutFiles and Deletable would not
    // recognise the file.
    if (path.extension().empty())
        path += ".layout";
    Capture(path);
    // Paths are compared as they are kept: without case.
    const std::string key = Lower(path.string());
    for (size_t i = 0; i < m_Entries.size(); ++i)
        if (Lower(m_Entries[i].path.string()) == key) {
            SelectRow(int(i));
            return;
        }
    m_Entries.push_back({path.stem().string(), path});
    Rebuild();
    SelectRow(int(m_Entries.size()) - 1);
}

void CPanePositionEditorDlg::OnUpdateConfig() {
    const std::vector<int> selection = GetSelection();
    if (m_bReadOnly || selection.size() != 1)
        return;
    PaneLayoutEntry& entry = m_Entries[size_t(selection[0])];
    // An entry of the program's own layouts gets a copy of the user's.
    const fs::path target = UserLayoutFolder() / entry.path.filename();
    // The path changes after a successful write, so a failure leaves the entry on its old file.
    // The title stays, and the rows need no rebuild because they do not show paths.
    if (Capture(target))
        entry.path = target;
}

void CPanePositionEditorDlg::OnRemove() {
    std::vector<int> selection = GetSelection();
    if (selection.empty())
        return;
    // Highest first, so that erasing one entry does not shift those still to go. With rows 1 and 3
    // of five, 3 goes before 1, and the selection lands on row 1 of the remaining three. No file
    // is deleted here.
    std::sort(selection.rbegin(), selection.rend());
    for (int i : selection)
        if (size_t(i) < m_Entries.size())
            m_Entries.erase(m_Entries.begin() + i);
    Rebuild();
    const int first = selection.back();
    SelectRow(m_Entries.empty() ? -1 : std::min(first, int(m_Entries.size()) - 1));
}

void CPanePositionEditorDlg::OnMoveUp() {
    const std::vector<int> selection = GetSelection();
    if (selection.size() != 1 || selection[0] <= 0)
        return;
    const int i = selection[0];
    std::swap(m_Entries[size_t(i)], m_Entries[size_t(i - 1)]);
    Rebuild();
    SelectRow(i - 1);
}

void CPanePositionEditorDlg::OnMoveDown() {
    const std::vector<int> selection = GetSelection();
    if (selection.size() != 1 || size_t(selection[0]) + 1 >= m_Entries.size())
        return;
    const int i = selection[0];
    std::swap(m_Entries[size_t(i)], m_Entries[size_t(i + 1)]);
    Rebuild();
    SelectRow(i + 1);
}

void CPanePositionEditorDlg::OnAddDefaults() {
    // New entries are appended, so the indexes of the old selection still hold after the rebuild.
    const std::vector<int> selection = GetSelection();
    // The program's list alone: its folder's "layouts.xml" entries and "*.layout" files.
    const std::vector<PaneLayoutEntry> defaults =
        LoadPaneLayoutList(m_ProgramFolder / "Templates", m_ProgramFolder);
    for (const PaneLayoutEntry& d : defaults) {
        const std::string key = Lower(d.path.string());
        const bool listed = std::any_of(m_Entries.begin(), m_Entries.end(), [&](const auto& e) {
            return Lower(e.path.string()) == key;
        });
        if (!listed)
            m_Entries.push_back(d);
    }
    Rebuild();
    if (selection.empty())
        SelectRow(-1);
    else
        SelectRow(std::min(selection.front(), int(m_Entries.size()) - 1));
}

// A small scan, not a JSON parser: it collects the runs of digits between the first [ and the
// first ] after "remove". {"remove":[0,2]} gives rows 0 and 2.
void CPanePositionEditorDlg::OnAutomationAnswer(const std::string& json) {
    const auto at = json.find("\"remove\"");
    if (at == std::string::npos)
        return;
    std::vector<int> rows;
    const auto end = json.find(']', at);
    for (size_t i = json.find('[', at); i < end && i != std::string::npos; ++i)
        if (std::isdigit(static_cast<unsigned char>(json[i]))) {
            int v = 0;
            // The bound stops v before int can overflow: the last step gives at most 99999 * 10 +
            // 9 = 999999.
            while (i < end && std::isdigit(static_cast<unsigned char>(json[i])) && v < 100000)
                v = v * 10 + (json[i++] - '0');
            rows.push_back(v);
        }
    // Going through the selection makes this removal the same as with the button; an empty array
    // selects nothing and removes nothing.
    SetSelection(rows);
    OnRemove();
}

void CPanePositionEditorDlg::OnCancel() {
    // Follows the order of TryOut: panes down, layout in, panes up. m_bTried is cleared because
    // m_pPrevious has been moved out and must not be put back twice. m_Entries stays as edited.
    if (m_bTried && m_pPage) {
        if (!m_bReadOnly)
            m_pPage->DestroyPanes(true, false);
        m_pPage->GetEditorPanes().SetLayout(std::move(m_pPrevious));
        if (!m_bReadOnly)
            m_pPage->CreatePanes();
        m_bTried = false;
    }
    wk::Dialog::OnCancel();
}

} // namespace qc::ui
