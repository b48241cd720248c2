// The play list of voice-over takes.

#include "ui/player/PlayList.h"

#include <cstdio>

#include "base/langstrings/LanguageManager.h"
#include "base/valueformat/ValueFormat.h"
#include "platform/window/core/DataExchange.h"
#include "platform/window/core/Menu.h"
#include "settings/params/AppParams.h"
#include "ui/automation/JsonWriter.h"
#include "ui/player/PlayerWindow.h"
#include "ui/player/RecorderControl.h"
#include "ui/taskmessage/TaskMessage.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui {

namespace {

// Shows the recorded voice-over takes in a two-column list and seeks to, removes, selects or
// describes them on command. A list item stores a pointer to a Row owned by m_Rows, and the Row
// points to a take held by the collection; GetTake follows this path from a row number. Commands
// arrive in OnCommand, clicks and keys in OnListNotify, and both have the recorder update its take
// range where the selection may have changed. Rows only borrow their takes, so a row leaves the
// list before the collection is told to drop its take.
constexpr UINT kMenuPlayer = 542;
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);

std::string Str(UINT id, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringById(id, fallback);
}

std::string Key(const char* key, const char* fallback) {
    return base::CLanguageManager::Instance().GetStringByKey(key, fallback);
}

} // namespace

// A row's data: the look of the list's rows and the take it shows (the collection holds the
// reference).
struct CPlayList::Row : CSelection {
    CFileDesc2* take = nullptr;
};

const wk::DialogTemplate& CPlayList::Template() {
    static const wk::DialogTemplate t = [] {
        wk::DialogTemplate t;
        t.id = IDD;
        t.size = SIZE{146, 80};
        t.style = wk::WS_CHILD;
        t.items = {{IDC_LIST, wk::kListViewClass, "", RECT{0, 0, 146, 80},
                    wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::LVS_REPORT, 0}};
        return t;
    }();
    return t;
}

CPlayList::CPlayList() : wk::Page(Template()) {}
CPlayList::~CPlayList() = default;

WK_BEGIN_MESSAGE_MAP(CPlayList, wk::Page)
WK_ON_WM_SIZE()
WK_ON_NOTIFY(wk::NM_CLICK, IDC_LIST, OnListNotify)
WK_ON_NOTIFY(wk::NM_DBLCLK, IDC_LIST, OnListNotify)
WK_ON_NOTIFY(wk::NM_RCLICK, IDC_LIST, OnListNotify)
WK_ON_NOTIFY(wk::LVN_KEYDOWN, IDC_LIST, OnListNotify)
WK_ON_COMMAND_RANGE(32892, 32911, OnCommand)
WK_END_MESSAGE_MAP()

BOOL CPlayList::OnInitDialog() {
    wk::Page::OnInitDialog();
    m_List.SubclassWindow(GetDlgItem(IDC_LIST)->m_hWnd);
    // Nothing can be dropped on the take list.
    wk::DragAcceptFiles(m_List.m_hWnd, FALSE);
    m_List.InsertColumn(0, Key("PlayListFileName", "File name"), wk::LVCFMT_LEFT, 140);
    m_List.InsertColumn(1, Key("PlayListDuration", "Duration"), wk::LVCFMT_RIGHT, 50);
    SetResize(IDC_LIST, 0, 0, 1, 1);
    return TRUE;
}

void CPlayList::OnSize(UINT type, int cx, int cy) {
    wk::Page::OnSize(type, cx, cy);
    if (m_List.m_hWnd && IsWindowVisible()) {
        m_List.SetWindowPos(nullptr, 0, 0, cx, cy, wk::SWP_NOZORDER | wk::SWP_NOACTIVATE);
    }
}

// A negative index appends; other values insert at that row.
void CPlayList::AddTake(int index, CFileDesc2* take) {
    if (!m_List.m_hWnd || !take)
        return;
    auto row = std::make_unique<Row>();
    row->take = take;
    row->m_bTextColorSet = true;
    row->m_clrText = kGreen;
    row->m_clrSelectedText = kGreen;
    row->m_bBackgroundSet = true;
    row->m_clrBackground = kBlack;
    row->m_clrSelectedBackground = RGB(0, 64, 0);
    const int at = index < 0 ? m_List.GetItemCount() : index;
    const int inserted = m_List.InsertItem(at, "");
    // The address is stored as a CSelection pointer and GetTake casts it back the same way, from
    // CSelection to Row. Both casts have to change together, because the integer carries no type.
    m_List.SetItemData(inserted, reinterpret_cast<LPARAM>(static_cast<CSelection*>(row.get())));
    // Moving the unique_ptr leaves the Row itself where it is, so the address stored in the item
    // stays valid as m_Rows grows.
    m_Rows.push_back(std::move(row));
    // Comes after SetItemData because RefreshRow finds the take through the item's data.
    RefreshRow(inserted);
}

CFileDesc2* CPlayList::GetTake(int row) const {
    // Out-of-range rows give null, so the -1 that GetFirstSelected returns for no selection can be
    // passed in directly.
    if (!m_List.m_hWnd || row < 0 || row >= m_List.GetItemCount())
        return nullptr;
    auto* data = reinterpret_cast<CSelection*>(m_List.GetItemData(row));
    auto* r = static_cast<Row*>(data);
    return r ? r->take : nullptr;
}

void CPlayList::RefreshRow(int row) {
    CFileDesc2* take = GetTake(row);
    if (!take)
        return;
    // The artist is shown just for an opened take that has one; otherwise the title stands alone.
    // With numbering on, row 0 reads "1. Artist - Title".
    std::string text = take->m_Opened && !take->m_Artist.empty()
                           ? take->m_Artist + " - " + take->m_Title
                           : take->m_Title;
    if (settings::GetAppParams().ShowNumbersInPlayList)
        text = std::to_string(row + 1) + ". " + text;
    m_List.SetItemText(row, 0, text);
    m_List.SetItemText(row, 1, FormatDurationFromDouble(take->GetDuration()));
}

void CPlayList::RefreshTake(const CFileDesc2* take) {
    for (int i = 0; i < GetCount(); ++i)
        if (GetTake(i) == take)
            RefreshRow(i);
}

std::string CPlayList::GetRowText(int row, int column) const {
    return m_List.m_hWnd ? m_List.GetItemText(row, column) : std::string();
}

CFileDesc2* CPlayList::GetSingleSelectedTake() const {
    // Several selected rows give null here, unlike GetFirstSelected, which takes the topmost of
    // them.
    if (!m_List.m_hWnd || m_List.GetSelectedCount() != 1)
        return nullptr;
    return GetTake(m_List.GetNextSelected(-1));
}

int CPlayList::GetFirstSelected() const {
    return m_List.m_hWnd ? m_List.GetNextSelected(-1) : -1;
}

bool CPlayList::Recording() const {
    // Without a window or a recorder nothing can be recording, and the answer is false.
    CRecorderControl* recorder = m_pWindow ? m_pWindow->GetRecorder() : nullptr;
    return recorder && recorder->IsRecording();
}

void CPlayList::Seek(bool toEnd) {
    if (Recording() || !m_pCollection)
        return;
    CFileDesc2* take = GetTake(GetFirstSelected());
    if (!take)
        return;
    // The end is start plus length: a take starting at 2000 with a length of 500 seeks to 2500.
    m_pCollection->Seek(toEnd ? take->m_Start + double(take->m_Length) : take->m_Start);
}

void CPlayList::RemoveSelected() {
    // The search starts from the top after each removal, because DeleteItem moves the rows below
    // up and old row numbers no longer fit.
    for (int row = GetFirstSelected(); row >= 0; row = GetFirstSelected()) {
        CFileDesc2* take = GetTake(row);
        if (!take)
            break;
        // A take still being recorded ends the whole loop, so it and the selected rows after it
        // stay.
        if (take->m_BeingRecorded) {
            TaskMessageBoxSimple(nullptr, Str(24087, "You can't delete files during recording"),
                                 Str(20004, "Error"), 513, this);
            break;
        }
        std::string question = Str(24085, "Delete file '%s' from the hard drive?");
        // The path is put in by plain replacement, so percent signs in it have no effect. A
        // translated text without the placeholder is shown as it is.
        if (const auto at = question.find("%s"); at != std::string::npos)
            question.replace(at, 2, take->m_Path);
        const INT_PTR answer =
            TaskMessageBoxSimple(nullptr, question, Str(20002, "Confirmation"), 1286, this);
        // The row goes whatever the answer; the answer just decides the flag passed on below. The
        // item is deleted first, so the list no longer refers to the take when the collection lets
        // it go.
        m_List.DeleteItem(row);
        if (m_pCollection)
            m_pCollection->RemoveRecording(take, answer == wk::IDYES);
    }
    // Removing rows shifts the ones below, so the numbers in front of the names are written again.
    for (int i = 0; i < GetCount(); ++i)
        RefreshRow(i);
}

void CPlayList::RemoveTake(const CFileDesc2* take) {
    // Runs from the bottom up, so a deletion shifts just rows already checked.
    for (int row = GetCount() - 1; row >= 0; --row)
        if (GetTake(row) == take)
            m_List.DeleteItem(row);
    for (int i = 0; i < GetCount(); ++i)
        RefreshRow(i);
}

void CPlayList::RemoveAll() {
    if (Recording())
        return;
    const INT_PTR answer =
        TaskMessageBoxSimple(nullptr, Str(24086, "Delete all files from the hard drive?"),
                             Str(20002, "Confirmation"), 1286, this);
    // The items go before m_Rows is cleared, as their data points into those rows.
    m_List.DeleteAllItems();
    m_Rows.clear();
    if (m_pCollection)
        m_pCollection->ClearRecordings(answer == wk::IDYES);
}

void CPlayList::OnCommand(UINT id) {
    CRecorderControl* recorder = m_pWindow ? m_pWindow->GetRecorder() : nullptr;
    switch (id) {
    case kCmdMoveToBegin:
        Seek(false);
        break;
    case kCmdMoveToEnd:
        Seek(true);
        break;
    case kCmdRemoveItems:
        RemoveSelected();
        break;
    case kCmdRemoveAll:
        RemoveAll();
        break;
    case kCmdFileInfo:
        // With no take selected the command goes to the transport bar, which has the current file
        // to tell about.
        if (CFileDesc2* take = GetTake(GetFirstSelected()))
            RunFileInfoDialog(*take, this);
        else if (m_pWindow)
            m_pWindow->m_TransportBar.SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(id), 0), 0);
        break;
    case kCmdSelectAll:
        for (int i = 0; i < GetCount(); ++i)
            m_List.SetItemState(i, wk::LVIS_SELECTED, wk::LVIS_SELECTED);
        break;
    default:
        return;
    }
    // Reached after handled commands; an unknown id has returned above. The selection or the rows
    // may have changed, and the recorder's range follows them.
    if (recorder)
        recorder->UpdateTakeRange();
}

void CPlayList::ShowMenu() {
    std::optional<wk::Menu> menu = LoadMenuResource(kMenuPlayer);
    if (!menu || !menu->GetSubMenu(1))
        return;
    wk::Menu popup = *menu->GetSubMenu(1);
    popup.PrepareForOwner(this);
    POINT pt{};
    wk::GetCursorPos(&pt);
    // TPM_RETURNCMD makes the menu return the chosen id instead of sending it; 0 means it was
    // dismissed. The id is then sent as a normal command through the message map.
    const UINT chosen = UINT(popup.TrackPopupMenu(wk::TPM_RETURNCMD, pt.x, pt.y, this));
    if (chosen)
        SendMessage(wk::WM_COMMAND, wk::MAKEWPARAM(int(chosen), 0), 0);
}

void CPlayList::OnListNotify(wk::NMHDR* hdr, LRESULT* result) {
    *result = 0;
    CRecorderControl* recorder = m_pWindow ? m_pWindow->GetRecorder() : nullptr;
    if (hdr->code == wk::LVN_KEYDOWN) {
        if (reinterpret_cast<wk::NMLVKEYDOWN*>(hdr)->wVKey == 46) {
            RemoveSelected();
            if (recorder)
                recorder->UpdateTakeRange();
        }
        // Keys end here, and those other than the one tested leave the recorder's range alone.
        return;
    }
    // A click may have changed the selection, so the range is updated before the double click
    // seeks or the menu opens.
    if (recorder)
        recorder->UpdateTakeRange();
    if (hdr->code == wk::NM_DBLCLK)
        Seek(false);
    else if (hdr->code == wk::NM_RCLICK)
        ShowMenu();
}

BOOL CPlayList::PreTranslateMessage(wk::MSG* msg) {
    // Ctrl+A selects every row (table 543).
    if (msg->message == wk::WM_KEYDOWN && msg->wParam == 'A' &&
        wk::GetKeyState(wk::VK_CONTROL) < 0) {
        // Taken before the general page keys, so Ctrl+A does not reach them.
        OnCommand(kCmdSelectAll);
        return TRUE;
    }
    return TranslatePageKeys(*this, msg);
}

void CPlayList::Describe(CJsonWriter& w) const {
    w.Int("play_list_window", m_hWnd).Bool("play_list_shown", m_hWnd && IsWindowVisible());
    w.Int("play_list_list", m_List.m_hWnd)
        .Bool("play_list_focused", m_List.m_hWnd && wk::GetFocus() == m_List.m_hWnd);
    w.Array("play_list", [&] {
        for (int i = 0; i < GetCount(); ++i)
            w.Object([&] {
                w.String("name", GetRowText(i, 0))
                    .String("duration", GetRowText(i, 1))
                    .Bool("selected",
                          (m_List.GetItemState(i, wk::LVIS_SELECTED) & wk::LVIS_SELECTED) != 0);
            });
    });
}

} // namespace qc::ui
