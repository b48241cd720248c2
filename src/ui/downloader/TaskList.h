#pragma once
// The downloader's task list without its window: the tasks in queue order with their selection,
// the queue step (one download at a time), moves, sorting, sizes as text, the markup of a row, and
// the saved list. The report view shows it one row per task.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "media/webtask/WebTask.h"

namespace qc::ui::downloader {

using qc::media::webtask::CWebTask;
using TaskRef = MyMem::TRefPtr<CWebTask>;
// Language strings by id.
using StringSource = std::function<std::string(unsigned id)>;

// "999 Bytes", "0.98 Kb", "1.50 Kb", "2 Kb", "999 Kb", "0.98 Mb" (units from the strings).
std::string FormatSize(std::int64_t bytes, const StringSource& strings);

// The row's markup page; every interpolated text is escaped, and the picture is named only when
// the thumbnail lies inside `thumbnailFolder`.
std::string BuildTaskRowMarkup(const CWebTask& task, bool error, const std::string& thumbnailFolder,
                               const StringSource& strings);

// Sort commands.
enum SortCommand : unsigned {
    kSortByTitle = 33117,
    kSortByService = 33118,
    kSortByDate = 33119,
    kSortByFileSize = 33120,
    kSortByDuration = 33121,
    kSortByState = 33122,
};
// Whether a comes before b for the command (any other command: never).
bool CompareTasks(const CWebTask& a, const CWebTask& b, unsigned command);

class CWebTaskList {
public:
    std::vector<TaskRef> tasks;                         // queue order
    std::set<int> selected;                             // row indices
    qc::media::webtask::IWebTaskOwner* owner = nullptr; // receives the downloads' progress
    // Called before a waiting task that is not FLV starts (the preview player lets go of it).
    std::function<void(CWebTask&)> beforeStart;
    std::string listFile; // weblinks.xml
    std::string thumbnailFolder;
    CWebTask::ServicesFactory factory = qc::media::services::CreateVideoServices;

    CWebTask* GetTask(int index) const;
    // The queue step: when no task downloads, the first waiting one starts. Returns its index
    // (-1 when none started).
    int QueueTick();
    // Rows move one place; the moved rows stay selected. True when anything moved (the list is
    // then saved).
    bool MoveSelectedUp();
    bool MoveSelectedDown();
    void SortTasks(unsigned command, bool descending);
    // Every downloading or waiting task becomes stopped (workers are left alone).
    void StopAll();
    void DeleteTask(int index);
    void DeleteAll();
    bool ExportLinks() const;
    void ImportLinks();
};

} // namespace qc::ui::downloader
