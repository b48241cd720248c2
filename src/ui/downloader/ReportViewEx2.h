#pragma once
// The downloader's task list window: one 800-pixel column of markup rows (one per task, heights
// from the page), header hidden, several rows selectable; its 500 ms queue timer starts waiting
// tasks one at a time. Row pictures load only from inside the thumbnail folder.

#include <functional>
#include <map>
#include <memory>

#include "platform/window/core/Markup.h"
#include "platform/window/core/ReportControl.h"
#include "ui/commands/CommandIds.h"
#include "ui/downloader/TaskList.h"

namespace qc::ui::downloader {

class CReportViewEx2 : public wk::ReportControl {
public:
    static constexpr UINT kControlId = 100;
    static constexpr UINT kQueueTick = 1204;
    static constexpr UINT_PTR kQueueTimer = 0;
    static constexpr UINT kSelChange = 1203; // to the downloader: selection moved (0, key)
    static constexpr UINT kCmdPlay = ID_PLAY_FILE;
    static constexpr UINT kCmdDeleteTask = ID_CLOSE_FILES;
    static constexpr UINT kTaskMenu = 541; // "Downloader": move up/down, delete, start, stop/wait

    // The downloader panel: receives commands and selection messages; null: none.
    wk::Wnd* downloader = nullptr;

    BOOL CreateView(wk::Wnd* parent, const RECT& rect);
    CWebTaskList& List() { return m_List; }
    // Strings by id (the application's table when not set).
    StringSource strings;
    // Decodes a picture file; the view calls it only for files inside the thumbnail folder.
    std::function<std::shared_ptr<const gfx::Image>(const std::string& path)> imageLoader;

    int GetTaskCount() const { return int(m_List.tasks.size()); }
    CWebTask* GetTask(int index) const { return m_List.GetTask(index); }
    // Rebuilds every row from the list (after imports, moves and sorts).
    void Rebuild();
    void UpdateTaskRow(int index, bool error);
    void ImportLinks();
    void StopAllTasks();
    bool ExportLinks() const { return m_List.ExportLinks(); }
    // Stops the task's worker, lets go of the task and removes its row.
    void DeleteTask(int index);
    void DeleteAllTasks();
    void OnQueueTick();
    // The list's selection taken from the control's.
    void SyncSelection();
    void MoveSelectedUp();
    void MoveSelectedDown();
    void SortTasks(unsigned command, bool descending);
    const std::string& RowMarkup(int index) const;

    void DrawRow(gfx::Canvas& dc, wk::ReportRow* row, const RECT& r) override;
    // The task menu at a point of the view, its commands going to the downloader; every item is
    // greyed when the point is on no row. False without a downloader or the menu.
    bool ShowTaskMenu(POINT client);

protected:
    void OnTimer(UINT_PTR id) override;
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override;
    void OnRButtonUp(UINT flags, POINT pt) override;

private:
    wk::markup::Context MakeContext() const;
    int MeasureRow(const std::string& markup) const;
    CWebTaskList m_List;
    bool m_TimerRunning = false;
    std::vector<std::string> m_Markup;
};

} // namespace qc::ui::downloader
