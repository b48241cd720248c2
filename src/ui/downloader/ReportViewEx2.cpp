/*
 * Draws a list of download tasks as markup rows, keeping the tasks, the control's records and the
 * cached markup strings matched by index. Changes of order or count end in Rebuild, while a change
 * within one task needs only UpdateTaskRow, which measures the new markup and stores it for
 * DrawRow to parse again. The queue timer posts a message that comes back through WindowProc and
 * may start a task. Mouse and keyboard input is passed on to the downloader by posted messages.
 */
#include "ui/downloader/ReportViewEx2.h"

#include "base/appbase/ApplicationBase.h"
#include "media/webtask/WebTaskList.h"
#include "platform/window/core/DpiScale.h"
#include "ui/uihelpers/MenuResource.h"

namespace qc::ui::downloader {
namespace {

// RowMarkup returns a reference, so its answer for a bad index must be an object that outlives the
// call.
const std::string kEmpty;

} // namespace

BOOL CReportViewEx2::CreateView(wk::Wnd* parent, const RECT& rect) {
    if (!Create(wk::WS_CHILD | wk::WS_VISIBLE | wk::WS_TABSTOP | wk::WS_VSCROLL, rect, parent,
                kControlId))
        return FALSE;
    // A source set before this call is kept. The default one looks up the application at the time
    // of the call, so it yields an empty string while there is none.
    if (!strings)
        strings = [](unsigned id) {
            auto* app = qc::base::CApplicationBase::GetInstance();
            return app ? app->LoadLocalizedString(id) : std::string();
        };
    AddColumn(new wk::ReportColumn(0, "", wk::ScaleX(800), FALSE, -1, TRUE));
    ShowHeader(FALSE);
    EnableMarkup(TRUE);
    GetToolTipContext()->SetStyle(wk::ToolTips::kMarkupStyle);
    GetToolTipContext()->SetMaxTipWidth(wk::ScaleX(650));
    GetToolTipContext()->SetInitialDelay(900);
    SetMultipleSelection(TRUE);
    m_TimerRunning = SetTimer(kQueueTimer, 500) != 0;
    return TRUE;
}

wk::markup::Context CReportViewEx2::MakeContext() const {
    wk::markup::Context context;
    // The loader gets its own copies of the folder and the decoder, so a context already made does
    // not change when the view's members do.
    const std::string folder = m_List.thumbnailFolder;
    auto loader = imageLoader;
    context.loadImage = [folder,
                         loader](const std::string& name) -> std::shared_ptr<const gfx::Image> {
        std::string path = name;
        if (path.rfind("file://", 0) == 0)
            path.erase(0, 7);
        // The folder check takes the path with the prefix already gone, the same string the
        // decoder gets.
        if (!loader || !qc::media::webtask::IsInsideFolder(path, folder))
            return nullptr;
        return loader(path);
    };
    return context;
}

// Gives -1 when the markup does not parse, which makes UpdateTaskRow leave the row's height alone.
int CReportViewEx2::MeasureRow(const std::string& markup) const {
    auto doc = wk::markup::Document::Parse(markup);
    if (!doc)
        return -1;
    doc->SetContext(MakeContext());
    return doc->Measure(SIZE{800, 10000}).cy;
}

// The reference points into m_Markup, so it must not be kept across Rebuild or an update of that
// row.
const std::string& CReportViewEx2::RowMarkup(int index) const {
    return index >= 0 && std::size_t(index) < m_Markup.size() ? m_Markup[std::size_t(index)]
                                                              : kEmpty;
}

// Works in two passes: records and empty markup entries for the whole list come first, because
// UpdateTaskRow needs both to exist at its index.
void CReportViewEx2::Rebuild() {
    BeginUpdate();
    ResetContent();
    m_Markup.clear();
    for (std::size_t i = 0; i < m_List.tasks.size(); ++i) {
        auto* record = new wk::ReportRecord;
        auto* item = new wk::ReportItemText("");
        item->SetItemData(wk::DWORD_PTR(m_List.tasks[i].Get()));
        record->AddItem(item);
        AddRecord(record);
        m_Markup.emplace_back();
    }
    Populate();
    for (std::size_t i = 0; i < m_List.tasks.size(); ++i)
        UpdateTaskRow(int(i), false);
    // Indexes past the last row are dropped. SyncSelection stores record indexes while this reads
    // row positions, so the two agree only while rows stand in record order.
    for (int i : m_List.selected)
        if (i >= 0 && i < GetRows()->GetCount())
            GetSelectedRows()->Add(GetRows()->GetAt(i));
    EndUpdate();
}

void CReportViewEx2::UpdateTaskRow(int index, bool error) {
    CWebTask* task = m_List.GetTask(index);
    // A caller can change the list through List() before Rebuild runs, leaving more tasks than
    // records. m_Markup grows together with the records, so this test also guards the write to it.
    if (!task || index >= GetRecords()->GetCount())
        return;
    const std::string markup = BuildTaskRowMarkup(*task, error, m_List.thumbnailFolder, strings);
    m_Markup[std::size_t(index)] = markup;
    wk::ReportRecord* record = GetRecords()->GetAt(index);
    const int height = MeasureRow(markup);
    // The layout is redone only for a real change of height; a failed or empty measurement keeps
    // the old one.
    if (height > 0 && record->GetRowHeight() != height) {
        record->SetRowHeight(height);
        AdjustLayout();
    }
    RedrawControl();
}

void CReportViewEx2::DrawRow(gfx::Canvas& dc, wk::ReportRow* row, const RECT& r) {
    // The background is painted before the early returns, so a row without usable markup is still
    // filled.
    GetPaintManager()->FillRow(dc, this, row, r);
    const int index = row->GetRecord() ? row->GetRecord()->GetIndex() : -1;
    const std::string& markup = RowMarkup(index);
    if (markup.empty())
        return;
    auto doc = wk::markup::Document::Parse(markup);
    if (!doc)
        return;
    doc->SetContext(MakeContext());
    doc->Layout(r);
    // Without the save and restore, this row's clip would stay on the canvas and cut off the rows
    // drawn after it.
    dc.SaveDC();
    dc.IntersectClipRect(r);
    doc->Render(dc);
    dc.RestoreDC();
}

void CReportViewEx2::ImportLinks() {
    m_List.ImportLinks();
    Rebuild();
}

// The timer goes first so that no new ticks are made while tasks stop. CreateView is the only
// place that sets it, so it does not run again after this.
void CReportViewEx2::StopAllTasks() {
    if (m_TimerRunning)
        KillTimer(kQueueTimer);
    m_TimerRunning = false;
    m_List.StopAll();
}

void CReportViewEx2::DeleteTask(int index) {
    if (!m_List.GetTask(index))
        return;
    // The list must know the current selection before its indexes shift, since Rebuild selects
    // rows from the list's set.
    SyncSelection();
    m_List.DeleteTask(index);
    Rebuild();
}

void CReportViewEx2::DeleteAllTasks() {
    m_List.DeleteAll();
    Rebuild();
}

void CReportViewEx2::OnQueueTick() {
    const int started = m_List.QueueTick();
    // A negative result means no task was started, so there is no row to refresh.
    if (started >= 0)
        UpdateTaskRow(started, false);
}

void CReportViewEx2::OnTimer(UINT_PTR id) {
    if (id != kQueueTimer) {
        ReportControl::OnTimer(id);
        return;
    }
    // The tick is posted instead of run here, so the queue work happens in WindowProc after this
    // handler has returned.
    if (IsWindow())
        PostMessage(kQueueTick);
}

void CReportViewEx2::SyncSelection() {
    m_List.selected.clear();
    for (int i = 0; i < GetSelectedRows()->GetCount(); ++i)
        if (wk::ReportRow* row = GetSelectedRows()->GetAt(i))
            if (row->GetRecord())
                m_List.selected.insert(row->GetRecord()->GetIndex());
}

void CReportViewEx2::MoveSelectedUp() {
    // The list moves the tasks in its own set, which may lag behind the control until synced. A
    // false result means the rows can stay as they are.
    SyncSelection();
    if (m_List.MoveSelectedUp())
        Rebuild();
}

void CReportViewEx2::MoveSelectedDown() {
    SyncSelection();
    if (m_List.MoveSelectedDown())
        Rebuild();
}

void CReportViewEx2::SortTasks(unsigned command, bool descending) {
    m_List.SortTasks(command, descending);
    // Selected indexes are positions, not tasks: after sorting, index 2 may be another task, and
    // Rebuild would select it.
    m_List.selected.clear();
    Rebuild();
}

bool CReportViewEx2::ShowTaskMenu(POINT client) {
    if (!downloader || !downloader->IsWindow())
        return false;
    std::optional<wk::Menu> loaded = qc::ui::LoadMenuResource(kTaskMenu);
    wk::Menu* popup = loaded ? loaded->GetSubMenu(0) : nullptr;
    if (!popup)
        return false;
    // Off a row, or with no row selected, the task commands have nothing to act on.
    SyncSelection();
    if (!HitTestRow(client) || List().selected.empty())
        for (int i = 0; i < popup->GetMenuItemCount(); ++i)
            popup->EnableMenuItem(UINT(i), wk::MF_BYPOSITION | wk::MF_GRAYED);
    // The hit test above needs client coordinates, while the popup is placed in screen
    // coordinates.
    POINT screen = client;
    ClientToScreen(&screen);
    popup->TrackPopupMenu(wk::TPM_LEFTALIGN | wk::TPM_RIGHTBUTTON, screen.x, screen.y, downloader);
    return true;
}

void CReportViewEx2::OnRButtonUp(UINT flags, POINT pt) {
    ReportControl::OnRButtonUp(flags, pt);
    ShowTaskMenu(pt);
}

LRESULT CReportViewEx2::WindowProc(UINT msg, WPARAM w, LPARAM l) {
    if (msg == kQueueTick) {
        OnQueueTick();
        return 0;
    }
    const bool forward = downloader && downloader->IsWindow() && !m_List.tasks.empty();
    // Delete and Space are left out here because they become commands further down and do not
    // reach the base control.
    if (forward &&
        (msg == wk::WM_LBUTTONDOWN || msg == wk::WM_LBUTTONUP || msg == wk::WM_RBUTTONDOWN ||
         (msg == wk::WM_KEYDOWN && w != wk::VK_DELETE && w != wk::VK_SPACE))) {
        // A changed selection is told to the downloader (wParam 0, lParam 0), after the key's own
        // message for Up and Down.
        SyncSelection();
        // The set is copied and compared by value, so clicking the one row already selected posts
        // no change, while going from {0} to {1} does.
        const std::set<int> before = m_List.selected;
        const LRESULT r = ReportControl::WindowProc(msg, w, l);
        SyncSelection();
        if (msg == wk::WM_KEYDOWN && (w == wk::VK_UP || w == wk::VK_DOWN))
            downloader->PostMessage(kSelChange, 0, LPARAM(w));
        if (m_List.selected != before)
            downloader->PostMessage(kSelChange, 0, 0);
        return r;
    }
    if (msg == wk::WM_KEYDOWN && forward) {
        if (w == wk::VK_DELETE) {
            downloader->PostMessage(wk::WM_COMMAND, kCmdDeleteTask);
            return 0;
        }
        if (w == wk::VK_SPACE) {
            downloader->PostMessage(wk::WM_COMMAND, kCmdPlay);
            return 0;
        }
    }
    if (msg == wk::WM_LBUTTONDBLCLK && forward) {
        const LRESULT r = ReportControl::WindowProc(msg, w, l);
        // The casts to short keep the sign of each half: 0xFFFF is read as -1, not 65535.
        POINT pt{short(l & 0xFFFF), short((l >> 16) & 0xFFFF)};
        if (HitTestRow(pt))
            downloader->PostMessage(wk::WM_COMMAND, kCmdPlay);
        return r;
    }
    return ReportControl::WindowProc(msg, w, l);
}

} // namespace qc::ui::downloader
