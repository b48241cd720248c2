/*
 * Checks the order, limits and registry round trip of the recent-file list, then the result codes
 * for opening an entry. The first test expects no stored list when it starts.
 */
#include "settings/appregistry/RecentFileList.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "platform/registry/Profile.h"

using namespace qc::settings;

namespace {

TEST(RecentFileListTest, NewestFirstWithoutDuplicatesAndKeptInTheRegistry) {
    // Set before loading, to show that the number is read even when count 0 gives no list.
    regstore::WriteProfileInt("Settings", "PreviewPages", 2);
    RecentFiles none = LoadRecentFileList(0);
    EXPECT_EQ(none.list, nullptr);
    EXPECT_EQ(none.previewPages, 2);

    RecentFiles r = LoadRecentFileList(3);
    ASSERT_NE(r.list, nullptr);
    EXPECT_TRUE(r.list->Entries().empty());
    const std::string cloud = "\\\\.\\zarnik_cloud\\12\\My project.vproj";
    r.list->Add("/p/a.vproj");
    r.list->Add(cloud);
    r.list->Add("/p/b.vproj");
    r.list->Add("/p/./a.vproj"); // the same file moves to the front
    r.list->Add("/p/c.vproj");   // the oldest falls out
    // Adding "a" again gave a, b, cloud; "c" then pushed the cloud path past the limit of 3.
    EXPECT_EQ(r.list->Entries(),
              (std::vector<std::string>{"/p/c.vproj", "/p/a.vproj", "/p/b.vproj"}));
    r.list->Add(cloud + std::string(400, 'x')); // too long for a path: left out
    EXPECT_EQ(r.list->Entries()[0], "/p/c.vproj");
    r.list->WriteList();
    // The newest entry is File1, so the second one is File2.
    EXPECT_EQ(regstore::GetProfileString("Recent File List", "File2", ""), "/p/a.vproj");

    RecentFiles again = LoadRecentFileList(3);
    EXPECT_EQ(again.list->Entries(), r.list->Entries());
    EXPECT_EQ(again.list->GetDisplayName(1).size(), 10u); // "/p/a.vproj" fits
    again.list->Add("/a/very/long/folder/name/for/a/project/file.vproj");
    // Three dots and the last 27 characters.
    EXPECT_EQ(again.list->GetDisplayName(0), "...me/for/a/project/file.vproj"); // 30 characters
    EXPECT_TRUE(CRecentFileListEx::IsCloudPath(cloud));
    EXPECT_FALSE(CRecentFileListEx::IsCloudPath("/home/x"));
}

struct Opener : IProjectOpener {
    bool window = true, opens = true;
    bool HasMainWindow() const override { return window; }
    bool OpenProject(const std::string&) override { return opens; }
};

TEST(RecentFileListTest, OpeningAnEntry) {
    Opener o;
    EXPECT_EQ(OpenDocumentFile(&o, "/p/a.vproj"), 1);
    o.opens = false;
    EXPECT_EQ(OpenDocumentFile(&o, "/p/a.vproj"), 0);
    o.window = false;
    // opens is still false here, so the 1 shows that the window is checked first.
    EXPECT_EQ(OpenDocumentFile(&o, "/p/a.vproj"), 1);
    EXPECT_EQ(OpenDocumentFile(nullptr, "/p/a.vproj"), 1);
}

} // namespace
