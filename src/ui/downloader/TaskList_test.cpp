/*
 * Checks the size texts, the list operations and the row markup against a small fixed set of
 * English strings. The list test makes its moves on four finished tasks, reads the saved file
 * back, sorts, and then drives a separate queue through two ticks. The markup test parses the
 * built page and looks at the resulting elements instead of comparing strings, so it sees whether
 * hostile-looking titles stay plain text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "TestEnvironment.h"
#include "media/webtask/WebTaskList.h"
#include "platform/window/core/Markup.h"
#include "ui/downloader/TaskList.h"

namespace qc::ui::downloader {
namespace {

using qc::test::TestRoot;

std::string English(unsigned id) {
    switch (id) {
    case 20032:
        return "Mb";
    case 20033:
        return "Kb";
    case 20034:
        return "Bytes";
    case 20038:
        return "pixels";
    case 21221:
        return "Title";
    case 21201:
        return "Downloading";
    case 21200:
        return "Wait";
    // An id without a word of its own stays recognisable: 21225 becomes "T21225", which the row
    // test looks for after the service name.
    default:
        return "T" + std::to_string(id);
    }
}

TaskRef NewTask(const std::string& title, int mode) {
    auto t = TaskRef::Attach(new CWebTask);
    t->Title = title;
    t->Mode = mode;
    return t;
}

TEST(TaskList, FormatSize) {
    // The cases sit on the unit borders. 1000 bytes already count as Kb (1000 / 1024 = 0.98),
    // 1022976 is exactly 999 * 1024 and stays in Kb, and one byte more moves to Mb. The last value
    // does not fit in 32 bits and shows that large sizes stay in Mb.
    const std::pair<std::int64_t, const char*> cases[] = {
        {999, "999 Bytes"},
        {1000, "0.98 Kb"},
        {1536, "1.50 Kb"},
        {2048, "2 Kb"},
        {1022976, "999 Kb"},
        {1022977, "0.98 Mb"},
        {5'000'000'000, "4768.37 Mb"},
    };
    for (const auto& [n, text] : cases)
        EXPECT_EQ(FormatSize(n, English), text) << n;
}

TEST(TaskList, MovesQueueAndSort) {
    CWebTaskList list;
    // The moves below save to this file, and it is loaded again to prove it.
    list.listFile = (TestRoot() / "weblinks.xml").string();
    for (const char* t : {"a", "b", "c", "d"})
        list.tasks.push_back(NewTask(t, CWebTask::kDownloaded));
    auto titles = [&] {
        std::string s;
        for (auto& t : list.tasks)
            s += t->Title;
        return s;
    };
    list.selected = {2, 3};
    ASSERT_TRUE(list.MoveSelectedDown());
    EXPECT_EQ(titles(), "abdc"); // only the second-to-last moved, past the last
    EXPECT_EQ(list.selected, (std::set<int>{3}));
    // Row 0 cannot rise, so only row 1 moves: a and b change places and "abdc" becomes "badc". The
    // selection is then row 0 alone, which cannot move at all.
    list.selected = {0, 1};
    ASSERT_TRUE(list.MoveSelectedUp());
    EXPECT_EQ(titles(), "badc");
    list.selected = {0};
    EXPECT_FALSE(list.MoveSelectedUp());
    // Each move saved the list.
    EXPECT_EQ(qc::media::webtask::LoadWebTasks(list.listFile, nullptr, "").size(), 4u);

    list.SortTasks(kSortByTitle, false);
    EXPECT_EQ(titles(), "abcd");
    list.SortTasks(kSortByTitle, true);
    EXPECT_EQ(titles(), "dcba");

    // Two waiting tasks and none downloading: the upper one starts at the tick, the other waits.
    CWebTaskList queue;
    // This list has no file name, so the save inside QueueTick writes nothing.
    queue.tasks = {NewTask("x", CWebTask::kDownloaded), NewTask("y", CWebTask::kWaiting),
                   NewTask("z", CWebTask::kWaiting)};
    for (auto& t : queue.tasks)
        t->FileURL = "http://"; // fails at once, without the network
    EXPECT_EQ(queue.QueueTick(), 1);
    EXPECT_EQ(queue.tasks[1]->Mode, CWebTask::kDownloading);
    EXPECT_EQ(queue.tasks[2]->Mode, CWebTask::kWaiting);
    // The mode stays at downloading although the address fails at once, so the second tick must
    // not start z.
    EXPECT_EQ(queue.QueueTick(), -1);
    EXPECT_EQ(queue.tasks[2]->Mode, CWebTask::kWaiting);
    queue.StopAll();
    EXPECT_EQ(queue.tasks[1]->Mode, CWebTask::kStoppedMode);
    EXPECT_EQ(queue.tasks[2]->Mode, CWebTask::kStoppedMode);
    // StopAll changed only the modes. DeleteAll also stops the worker that the tick started,
    // before the queue goes out of scope.
    queue.DeleteAll();
}

TEST(TaskList, RowMarkupShowsTextsAsTextAndOnlyThumbnailsInsideTheFolder) {
    const std::filesystem::path thumbs = TestRoot() / "thumbs";
    std::filesystem::create_directories(thumbs);
    struct Case {
        std::string thumbnail;
        bool imageShown;
    };
    // The second path begins with the folder's text but leaves it through "..", so comparing
    // prefixes alone would not pass. The third lies somewhere else entirely.
    const Case cases[] = {{(thumbs / "a.jpg").string(), true},
                          {(thumbs / ".." / "b.jpg").string(), false},
                          {"/etc/passwd", false}};
    for (const auto& c : cases) {
        // The title closes the Run element and opens an Image of its own. Unescaped, it would
        // break the parse or change the number of images counted below.
        auto task =
            NewTask("1 < 2 > 0 & \"q\" </Run><Image Source=\"x\"/>", CWebTask::kDownloading);
        task->ServiceName = "<b>Site</b>";
        task->FileSize = 2048;
        // Half of 2048 bytes, which must appear both in the bar ("50.00 %") and after the size ("1
        // Kb (50.00 %)").
        task->DownloadedSize = 1024;
        task->DstThumbnailFileName = c.thumbnail;
        const std::string page = BuildTaskRowMarkup(*task, false, thumbs.string(), English);
        std::string error;
        auto doc = wk::markup::Document::Parse(page, &error);
        ASSERT_TRUE(doc) << error;
        std::vector<std::string> texts;
        std::string imageSource;
        int images = 0;
        doc->ForEach([&](wk::markup::Element& e, int) {
            if (!e.Text().empty())
                texts.push_back(e.Text());
            if (e.Type() == "Image") {
                ++images;
                imageSource = e.Get("Source");
            }
        });
        auto shown = [&](const std::string& t) {
            return std::find(texts.begin(), texts.end(), t) != texts.end();
        };
        EXPECT_TRUE(shown(task->Title));
        EXPECT_TRUE(shown("<b>Site</b> T21225"));
        EXPECT_TRUE(shown("50.00 %"));
        EXPECT_TRUE(shown("1 Kb (50.00 %)"));
        // The element is there in every case; for a picture outside the folder only its source is
        // empty.
        EXPECT_EQ(images, 1);
        EXPECT_EQ(imageSource, c.imageShown ? "file://" + c.thumbnail : "");
    }
}

} // namespace
} // namespace qc::ui::downloader
