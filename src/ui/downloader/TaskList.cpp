/*
 * Builds the markup page that shows a download task as a list row, and runs the ordered task list
 * behind those rows. BuildTaskRowMarkup only reads a task; its numbers become texts, and Cell
 * escapes what it places in the grid. The list methods share `tasks`, whose order is the queue
 * order, and `selected`, which holds indices into it, so the moves and DeleteTask rewrite the
 * selection along with the rows. QueueTick is meant to be called again and again and starts at
 * most one task per call. The moves and a started download save the list through ExportLinks;
 * sorting, stopping and deleting do not write the file themselves.
 */
#include "ui/downloader/TaskList.h"

#include <algorithm>

#include "base/valueformat/ValueFormat.h"
#include "media/webtask/WebTaskList.h"
#include "ui/controls/MarkupStatic.h"

namespace qc::ui::downloader {
namespace {

// An unset source gives empty text; calling an empty std::function would throw.
std::string T(const StringSource& strings, unsigned id) {
    return strings ? strings(id) : std::string();
}

// The text is escaped here, so callers pass it raw. The colour goes into the attribute as it is
// and must be a plain literal.
std::string Cell(int row, int column, const std::string& text, bool bold,
                 const char* colour = nullptr) {
    std::string s = "<Border Grid.Row=\"" + std::to_string(row) + "\" Grid.Column=\"" +
                    std::to_string(column) + "\"><TextBlock Margin=\"10, 0, 0, 0\"";
    if (bold)
        s += " FontWeight=\"Bold\"";
    if (colour)
        s += std::string(" Foreground=\"") + colour + "\"";
    return s + ">" + EscapeMarkupText(text) + "</TextBlock></Border>";
}

} // namespace

std::string FormatSize(std::int64_t n, const StringSource& strings) {
    return FormatByteSize(n, false, [&](unsigned id) { return T(strings, id); });
}

std::string BuildTaskRowMarkup(const CWebTask& task, bool error, const std::string& thumbnailFolder,
                               const StringSource& strings) {
    // Read once, so that the percentage, the size text and the bar of one row agree even if the
    // count changes meanwhile.
    const std::int64_t downloaded = task.DownloadedSize.load();
    // An unknown size (0 or less) counts as no progress, and more bytes than announced still give
    // 1. With 1024 of 2048 bytes the fraction is 0.5, the percentage "50.00 %" and the bar below
    // 275 wide.
    const double fraction =
        task.FileSize > 0 ? std::clamp(double(downloaded) / double(task.FileSize), 0.0, 1.0) : 0.0;
    const std::string percent = FormatDoubleUpTo2(fraction * 100.0, 2, false) + " %";
    std::string resolution = "-";
    // One missing dimension is enough to show "-" in place of a size such as "0x720".
    if (task.Width != 0 && task.Height != 0)
        resolution = std::to_string(task.Width) + "x" + std::to_string(task.Height) + " " +
                     T(strings, 20038);
    // The cast comes before the multiplication by 1000, so the product is computed in 64 bits.
    const std::string duration =
        task.Duration != 0 ? FormatDuration(std::int64_t(task.Duration) * 1000, true, true) : "-";
    std::string downloadedText = FormatSize(downloaded, strings);
    if (task.FileSize != 0)
        downloadedText += " (" + percent + ")";
    std::string state;
    // Every mode other than 0, 1 and 2 takes the default text.
    switch (task.Mode) {
    case 0:
        state = T(strings, 21201);
        break;
    case 1:
        state = T(strings, 21200) + "...";
        break;
    case 2:
        state = T(strings, 21202);
        break;
    default:
        state = T(strings, 21203);
        break;
    }
    // Must follow the switch: an error replaces whatever text the mode gave.
    if (error)
        state = T(strings, 20004);
    std::string image;
    // Only the Source attribute depends on this check. The Image element is written either way
    // with its 120 by 70 size.
    if (qc::media::webtask::IsInsideFolder(task.DstThumbnailFileName, thumbnailFolder))
        image = " Source=\"" + EscapeMarkupText("file://" + task.DstThumbnailFileName) + "\"";
    std::string page =
        "<Page xmlns=\"http://schemas.microsoft.com/winfx/2006/xaml/presentation\" "
        "xmlns:x=\"http://schemas.microsoft.com/winfx/2006/xaml\" VerticalAlignment=\"Top\" "
        "HorizontalAlignment=\"Left\"><StackPanel Orientation=\"Horizontal\" Margin=\"2, 2, 2, 2\">"
        "<Image Width=\"120\" Height=\"70\"" +
        image +
        "/><StackPanel Orientation=\"Vertical\">"
        "<TextBlock Margin=\"20, 4, 0, 8\" FontSize=\"12pt\">" +
        EscapeMarkupText(T(strings, 21221)) + ": <Run FontWeight=\"Bold\" Foreground=\"Blue\">" +
        EscapeMarkupText(task.Title) + "</Run></TextBlock><Grid><Grid.ColumnDefinitions>";
    // Three pairs of columns: labels in 0, 2 and 4, values in 1, 3 and 5. Each may grow with its
    // text but not shrink below its minimum width.
    for (int w : {80, 110, 80, 130, 80, 110})
        page += "<ColumnDefinition Width=\"Auto\" MinWidth=\"" + std::to_string(w) + "\"/>";
    page += "</Grid.ColumnDefinitions><Grid.RowDefinitions><RowDefinition/><RowDefinition/>"
            "<RowDefinition/></Grid.RowDefinitions>";
    page += Cell(0, 0, T(strings, 21222) + ":", false) +
            Cell(0, 1, task.ServiceName + " " + T(strings, 21225), true, "Red") +
            Cell(0, 2, T(strings, 21226) + ":", false) + Cell(0, 3, duration, true) +
            Cell(0, 4, T(strings, 21229) + ":", false) + Cell(0, 5, task.DateText, true);
    page += Cell(1, 0, T(strings, 21223) + ":", false) + Cell(1, 1, resolution, true) +
            Cell(1, 2, T(strings, 21227) + ":", false) +
            Cell(1, 3, FormatSize(task.FileSize, strings), true) +
            Cell(1, 4, T(strings, 21230) + ":", false) + Cell(1, 5, task.TimeText, true);
    page += Cell(2, 0, T(strings, 21224) + ":", false) + Cell(2, 1, "-", true) +
            Cell(2, 2, T(strings, 21228) + ":", false) + Cell(2, 3, downloadedText, true) +
            Cell(2, 4, T(strings, 21231) + ":", false) + Cell(2, 5, state, true);
    page += "</Grid>";
    // The bar needs a known size, so a running download without one shows only its byte count. The
    // filled part lies over a frame 550 wide, and the width is cut to whole units: a fraction of
    // 0.3333 gives 183.
    if (task.Mode == 0 && task.FileSize != 0) {
        const int width = int(fraction * 550.0);
        page +=
            "<StackPanel Height=\"20\" Margin=\"10, 8, 2, 2\" HorizontalAlignment=\"Left\">"
            "<Grid Width=\"550\"><Border Width=\"550\" BorderBrush=\"#5E7293\" "
            "BorderThickness=\"1\"><Border.Background><LinearGradientBrush StartPoint=\"0,0\" "
            "EndPoint=\"0,1\"><GradientStop Color=\"#C0CBDF\" Offset=\"0\"/><GradientStop "
            "Color=\"#DCE9FA\" Offset=\"1\"/></LinearGradientBrush></Border.Background></Border>"
            "<Border HorizontalAlignment=\"Left\" Width=\"" +
            std::to_string(width) +
            "\" BorderBrush=\"#5E7293\" BorderThickness=\"1\"><Border.Background>"
            "<LinearGradientBrush StartPoint=\"0,0\" EndPoint=\"1,0\"><GradientStop "
            "Color=\"#658C4B\" Offset=\"0\"/><GradientStop Color=\"#A4DB64\" Offset=\"1\"/>"
            "</LinearGradientBrush></Border.Background></Border><TextBlock "
            "HorizontalAlignment=\"Center\" Foreground=\"White\" FontWeight=\"Bold\">" +
            EscapeMarkupText(percent) + "</TextBlock></Grid></StackPanel>";
    }
    page += "</StackPanel></StackPanel></Page>";
    return page;
}

bool CompareTasks(const CWebTask& a, const CWebTask& b, unsigned command) {
    switch (command) {
    case kSortByTitle:
        return a.Title < b.Title;
    case kSortByService:
        return a.ServiceName < b.ServiceName;
    case kSortByDate:
        return a.CreateTime < b.CreateTime;
    case kSortByFileSize:
        return a.FileSize < b.FileSize;
    case kSortByDuration:
        return a.Duration < b.Duration;
    case kSortByState:
        return a.Mode < b.Mode;
    // With an unknown command no task comes before another, which is still a valid ordering for
    // std::sort.
    default:
        return false;
    }
}

// The pointer is borrowed: the reference in `tasks` keeps the object, so a caller that needs it
// past a deletion must hold its own. Any index out of range, -1 included, gives null.
CWebTask* CWebTaskList::GetTask(int index) const {
    return index >= 0 && std::size_t(index) < tasks.size() ? tasks[std::size_t(index)].Get()
                                                           : nullptr;
}

int CWebTaskList::QueueTick() {
    int candidate = -1;
    // The scan goes on after a candidate is found, because a downloading task further down must
    // still block the start. Modes downloaded, waiting, waiting give candidate 1; at the next tick
    // row 1 is downloading and the result is -1.
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        if (tasks[i]->Mode == CWebTask::kDownloading)
            return -1;
        if (candidate < 0 && tasks[i]->Mode == CWebTask::kWaiting)
            candidate = int(i);
    }
    if (candidate < 0)
        return -1;
    CWebTask& task = *tasks[std::size_t(candidate)];
    if (task.StreamType > 0 && beforeStart)
        beforeStart(task);
    // Marked before the worker starts, so the next tick finds the queue busy.
    task.Mode = CWebTask::kDownloading;
    task.StopTask(); // a finished job's worker is joined before the next one
    // The second argument tells whether some bytes of this task have already arrived.
    task.StartDownload(owner, task.DownloadedSize.load() > 0);
    ExportLinks();
    return candidate;
}

bool CWebTaskList::MoveSelectedDown() {
    std::vector<int> rows;
    // The last row has nowhere to go and is left out, as are indices outside the list.
    for (int i : selected)
        if (i >= 0 && i + 1 < int(tasks.size()))
            rows.push_back(i);
    // Sorting through reverse iterators puts the highest index first, so no row is pushed along
    // twice. For a, b, c with rows 0 and 1 selected, b passes c, then a passes c: c, a, b.
    // Starting at row 0 would carry a down two places.
    std::sort(rows.rbegin(), rows.rend());
    if (rows.empty())
        return false;
    std::set<int> moved;
    for (int i : rows) {
        std::swap(tasks[std::size_t(i)], tasks[std::size_t(i) + 1]);
        moved.insert(i + 1);
    }
    selected = moved; // the moved rows alone stay selected
    ExportLinks();
    return true;
}

bool CWebTaskList::MoveSelectedUp() {
    std::vector<int> rows;
    for (int i : selected)
        if (i > 0 && i < int(tasks.size()))
            rows.push_back(i);
    // The mirror of moving down: the lowest index goes first, so each row swaps with a neighbour
    // that has already had its turn.
    std::sort(rows.begin(), rows.end());
    if (rows.empty())
        return false;
    std::set<int> moved;
    for (int i : rows) {
        std::swap(tasks[std::size_t(i)], tasks[std::size_t(i) - 1]);
        moved.insert(i - 1);
    }
    selected = moved;
    ExportLinks();
    return true;
}

void CWebTaskList::SortTasks(unsigned command, bool descending) {
    // Stores each task's place before the sort, which is lost once the references are rearranged.
    for (std::size_t i = 0; i < tasks.size(); ++i)
        tasks[i]->SortIndex = int(i);
    // Descending order swaps the arguments instead of negating the result. Negation would place
    // equal tasks before each other, which breaks the strict ordering std::sort requires. The
    // order among equal tasks is not specified.
    std::sort(tasks.begin(), tasks.end(), [&](const TaskRef& a, const TaskRef& b) {
        return descending ? CompareTasks(*b, *a, command) : CompareTasks(*a, *b, command);
    });
}

void CWebTaskList::StopAll() {
    // Clearing the waiting mode as well keeps QueueTick from starting the next task.
    for (auto& t : tasks)
        if (t->Mode == CWebTask::kDownloading || t->Mode == CWebTask::kWaiting)
            t->Mode = CWebTask::kStoppedMode;
}

void CWebTaskList::DeleteTask(int index) {
    if (!GetTask(index))
        return;
    // The task is stopped while the list still holds its reference, and only then erased.
    tasks[std::size_t(index)]->StopTask();
    tasks.erase(tasks.begin() + index);
    std::set<int> kept;
    // Rows below the deleted one move up, so their indices drop by one: deleting row 2 from a
    // selection of 1, 2 and 4 leaves 1 and 3.
    for (int i : selected)
        if (i != index)
            kept.insert(i > index ? i - 1 : i);
    selected = kept;
}

void CWebTaskList::DeleteAll() {
    for (auto& t : tasks)
        t->StopTask();
    tasks.clear();
    selected.clear();
}

bool CWebTaskList::ExportLinks() const {
    if (listFile.empty())
        return false;
    // Raw pointers are borrowed for the call only; `tasks` stays the owner. The moves and
    // QueueTick ignore the result, so a failed save does not undo them.
    std::vector<CWebTask*> raw;
    for (const auto& t : tasks)
        raw.push_back(t.Get());
    return qc::media::webtask::SaveWebTasks(listFile, raw);
}

void CWebTaskList::ImportLinks() {
    // Loaded tasks are appended, not substituted, so a second import adds the file's tasks again.
    for (auto& t : qc::media::webtask::LoadWebTasks(listFile, factory, thumbnailFolder))
        tasks.push_back(std::move(t));
}

} // namespace qc::ui::downloader
