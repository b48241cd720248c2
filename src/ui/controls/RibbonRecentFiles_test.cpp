/*
 * Checks the recent list's order and captions, and the two ways its entries get disabled. The
 * first test runs one list through a table of additions, the second applies the id range to a
 * hand-made menu, and the third fills the list control twice.
 */
#include "ui/controls/RibbonRecentFiles.h"

#include <gtest/gtest.h>

#include "settings/appregistry/RecentFileList.h"

namespace qc::ui {
namespace {

TEST(RecentFiles, CloudPathsKeptOnTopWithoutDuplicatesAndCaptioned) {
    const std::string cloud = "\\\\.\\zarnik_cloud\\12\\My project.qcp";
    // The list holds four entries, so the last step, a fifth path, pushes out "/p/a.qcp".
    settings::CRecentFileListEx list("Recent File List", "File%d", 4, 30);
    struct Step {
        std::string add;
        std::vector<std::string> after;
    };
    // The prefix is 19 characters and the name 240, which makes 259; one more "x" gives the 260
    // that the table expects to be left out.
    const std::string longCloud = "\\\\.\\zarnik_cloud\\1\\" + std::string(240, 'n'); // 259
    // clang-format off
    const std::vector<Step> steps = {
        {"/p/a.qcp",            {"/p/a.qcp"}},
        {cloud,                 {cloud, "/p/a.qcp"}},
        {"/p/b.qcp",            {"/p/b.qcp", cloud, "/p/a.qcp"}},
        {cloud,                 {cloud, "/p/b.qcp", "/p/a.qcp"}},      // to the top, once
        {longCloud,             {longCloud, cloud, "/p/b.qcp", "/p/a.qcp"}},
        {longCloud + "x",       {longCloud, cloud, "/p/b.qcp", "/p/a.qcp"}}, // 260: left out
        {"",                    {longCloud, cloud, "/p/b.qcp", "/p/a.qcp"}},
        {"/p/c.qcp",            {"/p/c.qcp", longCloud, cloud, "/p/b.qcp"}},
    };
    // clang-format on
    for (const Step& s : steps) {
        // The steps share one list, so each expected result builds on the steps before it.
        list.Add(s.add);
        // A failure prints the length of the added path, which tells the long entries apart.
        EXPECT_EQ(list.Entries(), s.after) << s.add.size();
    }
    EXPECT_EQ(longCloud.size(), 259u);
    EXPECT_EQ(GetRecentFileCaption(cloud), "Cloud: My project.qcp");
    EXPECT_EQ(GetRecentFileCaption("/p/c.qcp"), "c.qcp");
}

TEST(RecentFiles, EntriesDisabledWhileProjectsMustNotOpen) {
    wk::CommandBar menu(nullptr, 1, "App menu");
    // Ids on both sides of the range from 57616 to 57620, with its two ends and the first id past
    // it.
    for (UINT id : {100u, 57616u, 57617u, 57620u, 57621u, 200u})
        menu.Add(wk::ControlButton, id, "x");
    // The calls that must change nothing come first, because ApplyRecentItemsEnabled only ever
    // disables and could not undo an earlier call.
    ApplyRecentItemsEnabled(&menu, 57616, 4, true, true);
    for (int i = 0; i < menu.GetControlCount(); ++i)
        EXPECT_TRUE(menu.GetControl(i)->GetEnabled());
    ApplyRecentItemsEnabled(&menu, 57616, 4, false, false); // no list: nothing
    EXPECT_TRUE(menu.GetControl(1)->GetEnabled());
    ApplyRecentItemsEnabled(&menu, 57616, 4, false, true);
    const bool expected[] = {true, false, false, false, true, true};
    for (int i = 0; i < menu.GetControlCount(); ++i)
        EXPECT_EQ(menu.GetControl(i)->GetEnabled(), expected[i]) << i;
}

TEST(RecentFiles, ApplicationMenuListCaptionsAndDisables) {
    RecentFileListControl list(nullptr, 34772, "Recent Documents");
    EXPECT_TRUE(list.SkipsHidingPass());
    list.Fill({"\\\\.\\zarnik_cloud\\12\\My project.qcp", "/p/a.qcp"}, true);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetListText(0), GetRecentFileCaption(list.Paths()[0]));
    // Searching backwards from position 0 can match only at the start, so 0 means the prefix is
    // there and npos that it is not.
    EXPECT_EQ(list.GetListText(0).rfind("Cloud: ", 0), 0u);
    EXPECT_EQ(list.GetListText(1).rfind("Cloud: ", 0), std::string::npos);
    EXPECT_TRUE(list.GetEnabled());
    // A second Fill replaces the entries: the count is 1, not 3.
    list.Fill({"/p/a.qcp"}, false);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.GetEnabled());
}

} // namespace
} // namespace qc::ui
