/*
 * Runs the task view in a headless window harness, with a small panel in the downloader's place
 * that records what the view posts to it. The first test takes one list through import, queue
 * ticks, moving, sorting, keys and deletion, so its later steps depend on the order left by
 * earlier ones. The second checks the task menu on and off a row. Time passes only through the
 * harness, and posted messages are pumped before their results are checked.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "TestEnvironment.h"
#include "media/webtask/WebTaskList.h"
#include "platform/window/core/Controls.h"
#include "platform/window/headless/Harness.h"
#include "ui/downloader/ReportViewEx2.h"

namespace qc::ui::downloader {
namespace {

using qc::test::TestRoot;

// The downloader panel's side: the messages it got.
class Panel : public wk::Wnd {
public:
    // Holds the message with its telling parameter: wParam for a command, lParam for a selection
    // change, where wParam is 0 in what the view posts.
    std::vector<std::pair<UINT, WPARAM>> got;

protected:
    LRESULT WindowProc(UINT msg, WPARAM w, LPARAM l) override {
        if (msg == wk::WM_COMMAND || msg == CReportViewEx2::kSelChange)
            got.emplace_back(msg, msg == wk::WM_COMMAND ? w : WPARAM(l));
        return wk::Wnd::WindowProc(msg, w, l);
    }
};

TEST(ReportViewEx2, ImportsRowsAndTheQueueTimerStartsOneTaskAtATime) {
    wk::test::Harness h;
    Panel owner;
    ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 900, 700},
                               nullptr, 0));
    // A saved list: one task saved while downloading, two waiting ones (with partial files).
    const std::string list = qc::media::webtask::WebLinksFilePath(true);
    std::vector<TaskRef> saved;
    for (int i = 0; i < 3; ++i) {
        saved.push_back(TaskRef::Attach(new CWebTask));
        // The title holds markup characters so that the later check can tell whether the row text
        // was escaped.
        saved[std::size_t(i)]->Title = "Clip " + std::to_string(i) + " <&>";
        saved[std::size_t(i)]->Mode = i == 0 ? CWebTask::kDownloading : CWebTask::kWaiting;
        saved[std::size_t(i)]->FileURL = "http://"; // fails at once, without the network
        saved[std::size_t(i)]->DstFileName = (TestRoot() / ("clip" + std::to_string(i))).string();
        qc::test::WriteFileBytes(saved[std::size_t(i)]->DstFileName, "x");
    }
    // These are borrowed pointers; the references in saved keep the tasks alive while the list is
    // written.
    std::vector<CWebTask*> raw;
    for (auto& t : saved)
        raw.push_back(t.Get());
    ASSERT_TRUE(qc::media::webtask::SaveWebTasks(list, raw));

    CReportViewEx2 view;
    // Turns a string id into text that can be searched for, so a row shows which strings it was
    // built from.
    view.strings = [](unsigned id) { return "T" + std::to_string(id); };
    // The path has to be set before ImportLinks, so that the list just saved is the one imported.
    view.List().listFile = list;
    ASSERT_TRUE(view.CreateView(&owner, RECT{0, 0, 880, 600}));
    EXPECT_FALSE(view.IsHeaderVisible());
    view.ImportLinks();
    ASSERT_EQ(view.GetTaskCount(), 3);
    ASSERT_EQ(view.GetRows()->GetCount(), 3);
    // Loaded stopped: nothing downloads, and the rows are as high as their pages.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.GetTask(i)->Mode, CWebTask::kStoppedMode);
        EXPECT_GE(view.GetRecords()->GetAt(i)->GetRowHeight(), 70);
        EXPECT_NE(view.RowMarkup(i).find("Clip " + std::to_string(i)), std::string::npos);
        EXPECT_EQ(view.RowMarkup(i).find("<&>"), std::string::npos); // escaped
    }
    // Advances by one timer period. The tick must be harmless when no task is waiting.
    h.Advance(500);
    h.Pump();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view.GetTask(i)->Mode, CWebTask::kStoppedMode);

    // Two waiting: the upper starts at the next tick, the other waits.
    view.GetTask(1)->Mode = CWebTask::kWaiting;
    view.GetTask(2)->Mode = CWebTask::kWaiting;
    // The timer only posts the tick, so the pump is needed for OnQueueTick to run.
    h.Advance(500);
    h.Pump();
    EXPECT_EQ(view.GetTask(1)->Mode, CWebTask::kDownloading);
    EXPECT_EQ(view.GetTask(2)->Mode, CWebTask::kWaiting);
    // Finding this string shows that the tick rebuilt the started row's markup, not just the
    // task's mode.
    EXPECT_NE(view.RowMarkup(1).find("T21201"), std::string::npos);
    // A second tick tells one at a time from one per tick: the last task must go on waiting.
    h.Advance(500);
    h.Pump();
    EXPECT_EQ(view.GetTask(2)->Mode, CWebTask::kWaiting);
    view.StopAllTasks();
    EXPECT_EQ(view.GetTask(2)->Mode, CWebTask::kStoppedMode);

    // The last two rows selected: "Move down" moves only the second-to-last.
    view.GetSelectedRows()->Clear();
    view.GetSelectedRows()->Add(view.GetRows()->GetAt(1));
    view.GetSelectedRows()->Add(view.GetRows()->GetAt(2));
    view.MoveSelectedDown();
    // The order goes from Clip 0, Clip 1, Clip 2 to Clip 0, Clip 2, Clip 1. The task already at
    // the bottom has nowhere to go.
    EXPECT_EQ(view.GetTask(2)->Title, "Clip 1 <&>");
    EXPECT_EQ(view.GetTask(1)->Title, "Clip 2 <&>");
    // Rebuild selects from the list's set, so this also checks what the move left there: index 2
    // alone.
    ASSERT_EQ(view.GetSelectedRows()->GetCount(), 1);
    EXPECT_EQ(view.GetSelectedRows()->GetAt(0)->GetIndex(), 2);
    // Ascending by title brings back Clip 0, Clip 1, Clip 2, and SortTasks leaves the list's
    // selection empty.
    view.SortTasks(kSortByTitle, false);
    EXPECT_EQ(view.GetTask(1)->Title, "Clip 1 <&>");

    // Keys go to the downloader as its commands.
    view.downloader = &owner;
    view.SetFocus();
    // The view only passes the key on as a command; the task itself stays, and the list still has
    // three when DeleteTask is called below.
    h.Key(wk::VK_DELETE);
    h.Key(wk::VK_SPACE);
    h.Pump();
    const std::vector<std::pair<UINT, WPARAM>> expected = {{wk::WM_COMMAND, ID_CLOSE_FILES},
                                                           {wk::WM_COMMAND, ID_PLAY_FILE}};
    EXPECT_EQ(owner.got, expected);
    // A click that selects another row, and Down, are told to the downloader.
    owner.got.clear();
    // Starting with nothing selected makes the click on row 0 a real change, which is what gets
    // reported.
    view.GetSelectedRows()->Clear();
    const RECT r0 = view.GetRows()->GetAt(0)->GetRect();
    h.Click(view.GetSafeHwnd(), POINT{r0.left + 300, (r0.top + r0.bottom) / 2});
    h.Key(wk::VK_DOWN);
    h.Pump();
    // The click changes the selection from none to row 0 and posts 0. Down posts its key code
    // first, then another 0 because the selection moved to row 1.
    const std::vector<std::pair<UINT, WPARAM>> moved = {{1203, 0}, {1203, wk::VK_DOWN}, {1203, 0}};
    EXPECT_EQ(owner.got, moved);
    // Called directly, since the panel records commands without acting on them.
    view.DeleteTask(0);
    EXPECT_EQ(view.GetTaskCount(), 2);
    EXPECT_EQ(view.GetRows()->GetCount(), 2);
    view.DeleteTask(5); // outside the list: nothing
    view.DeleteAllTasks();
    EXPECT_EQ(view.GetRows()->GetCount(), 0);
}

// A right click shows the "Downloader" menu with the downloader as its owner: the chosen command
// reaches the downloader; on no row every item is greyed.
TEST(ReportViewEx2, RightClickShowsTheTaskMenuToTheDownloader) {
    wk::test::Harness h;
    Panel owner;
    ASSERT_TRUE(owner.CreateEx(0, "Panel", "", wk::WS_POPUP | wk::WS_VISIBLE, RECT{0, 0, 900, 700},
                               nullptr, 0));
    CReportViewEx2 view;
    view.strings = [](unsigned id) { return "T" + std::to_string(id); };
    view.List().listFile = (TestRoot() / "menu-links.xml").string();
    ASSERT_TRUE(view.CreateView(&owner, RECT{0, 0, 880, 600}));
    auto task = TaskRef::Attach(new CWebTask);
    task->Title = "Clip";
    task->Mode = CWebTask::kStoppedMode;
    // Adding to the list does not touch the control, so Rebuild must run before the row can be
    // asked for its rectangle.
    view.List().tasks.push_back(task);
    view.Rebuild();
    const RECT r0 = view.GetRows()->GetAt(0)->GetRect();
    const auto rightClick = [&](POINT pt) {
        // Packs y into the high 16 bits and x into the low 16, as mouse messages carry them: x
        // 200, y 40 gives 2621640.
        const LPARAM l = LPARAM((pt.y << 16) | (pt.x & 0xFFFF));
        // The button goes down first, as in a real click, so the control can select the row before
        // the release opens the menu.
        view.SendMessage(wk::WM_RBUTTONDOWN, 0, l);
        view.SendMessage(wk::WM_RBUTTONUP, 0, l);
        h.Pump();
    };
    rightClick(POINT{r0.left + 200, (r0.top + r0.bottom) / 2}); // no downloader: no menu
    EXPECT_TRUE(h.ShownMenus().empty());

    view.downloader = &owner;
    // The answer is set before the click because the menu is shown and answered while the click is
    // handled.
    h.AnswerMenu(32852);
    rightClick(POINT{r0.left + 200, (r0.top + r0.bottom) / 2});
    ASSERT_EQ(h.ShownMenus().size(), 1u);
    // Entries without an "(off)" mark are enabled, and "-" stands for a separator.
    const std::vector<std::string> onRow = {"Move up",
                                            "Move down",
                                            "Delete task",
                                            "-",
                                            "Start downloading",
                                            "Stop/wait downloading",
                                            "-",
                                            "Play",
                                            "Pause",
                                            "Stop",
                                            "-",
                                            "Convert video",
                                            "Export audio",
                                            "-",
                                            "Go to site",
                                            "Information"};
    EXPECT_EQ(h.ShownMenus()[0], onRow);
    ASSERT_FALSE(owner.got.empty());
    // Only the last message is compared, as selection changes from the click may come before the
    // command.
    EXPECT_EQ(owner.got.back(), (std::pair<UINT, WPARAM>{wk::WM_COMMAND, 32852}));

    // The list has a single row, so a point 200 pixels below its bottom edge is on no row.
    rightClick(POINT{r0.left + 200, r0.bottom + 200});
    ASSERT_EQ(h.ShownMenus().size(), 2u);
    // Separators are skipped, as they carry no mark; a failure prints the entry that stayed
    // enabled.
    for (const std::string& line : h.ShownMenus()[1])
        if (line != "-") {
            EXPECT_NE(line.find("(off)"), std::string::npos) << line;
        }
}

} // namespace
} // namespace qc::ui::downloader
