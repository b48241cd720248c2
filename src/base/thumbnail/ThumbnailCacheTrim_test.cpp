/*
 * Checks trimming and listing against real files in the test folder. A helper writes files with
 * chosen sizes and access times, so the deletion order is known beforehand. One test lowers the
 * limit step by step on the same tree; the other places links that lead outside the tree and
 * checks that the files behind them stay.
 */
#include "base/thumbnail/ThumbnailCacheTrim.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace qc::thumbnail {
namespace {

namespace fs = std::filesystem;

// A thumbnail file of `bytes` bytes last accessed at `atime` seconds.
void MakeFile(const fs::path& path, std::size_t bytes, long atime) {
    fs::create_directories(path.parent_path());
    test::WriteFileBytes(path, std::string(bytes, 'x'));
    timespec times[2] = {{atime, 0}, {atime, 0}};
    // The times are set after the write, so these are the ones left on the file. The first entry
    // is the access time, which the trim sorts by.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST(TrimThumbnailCache, DeletesOldestPngFilesUntilUnderTheLimit) {
    const fs::path data = test::TestRoot() / "data";
    const fs::path thumbs = data / "FileCache" / "Thumbnails";
    const std::size_t mb = 1 << 20;
    MakeFile(thumbs / "a_0" / "x0000000001.png", mb, 100);     // oldest
    MakeFile(thumbs / "b_0" / "x0000000002.png", mb, 300);     // newest
    MakeFile(thumbs / "a_0" / "x0000000003.png", mb / 2, 200); // middle
    MakeFile(thumbs / "a_0" / "notes.txt", 4 * mb, 50);        // not a thumbnail

    // 2.5 MB against 3: nothing goes; exactly at the limit counts as under it.
    TrimThumbnailCache(data.string() + "/", 3);
    EXPECT_TRUE(fs::exists(thumbs / "a_0" / "x0000000001.png"));

    // 2.5 MB is over 2: deleting the oldest file leaves 1.5 MB and the loop stops. The text file
    // has the earliest access time and 4 MB, so it would go first if it were counted.
    TrimThumbnailCache(data.string() + "/", 2);
    EXPECT_FALSE(fs::exists(thumbs / "a_0" / "x0000000001.png"));
    EXPECT_TRUE(fs::exists(thumbs / "a_0" / "x0000000003.png"));
    EXPECT_TRUE(fs::exists(thumbs / "b_0" / "x0000000002.png"));

    // The half-megabyte file goes first, then the last one brings the total to 0, which meets the
    // limit.
    TrimThumbnailCache(data.string() + "/", 0);
    EXPECT_FALSE(fs::exists(thumbs / "a_0" / "x0000000003.png"));
    EXPECT_FALSE(fs::exists(thumbs / "b_0" / "x0000000002.png"));
    EXPECT_TRUE(fs::exists(thumbs / "a_0" / "notes.txt"));
    EXPECT_TRUE(fs::is_directory(thumbs / "b_0")); // folders stay

    TrimThumbnailCache((test::TestRoot() / "missing").string() + "/", 0); // no folder: nothing
}

TEST(TrimThumbnailCache, ListsPngFilesDepthFirstWithoutFollowingLinks) {
    const fs::path root = test::TestRoot() / "tree";
    const fs::path outside = test::TestRoot() / "outside";
    // The upper-case ending checks that the extension is compared without regard to case.
    MakeFile(root / "top.PNG", 3, 10);
    MakeFile(root / "a" / "one.png", 5, 20);
    MakeFile(root / "a" / "deeper" / "two.png", 7, 30);
    MakeFile(root / "a" / "skip.jpg", 9, 40);
    MakeFile(outside / "kept.png", 11, 1);
    fs::create_directories(root / "b");
    // Both links lead to a PNG file, one directly and one through a folder, so following either
    // would add a fourth entry.
    fs::create_symlink(outside / "kept.png", root / "b" / "link.png");
    fs::create_directory_symlink(outside, root / "linked");

    std::vector<ThumbnailFileEntry> files;
    ListFilesRecursive(root.string() + "/", ".png", files);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].path, root.string() + "/top.PNG") << "the folder's own files come first";
    EXPECT_EQ(files[0].size, 3);
    EXPECT_EQ(files[0].lastAccessTime, 10);
    // The sub-folder and its own sub-folder, in that order.
    EXPECT_EQ(files[1].path, root.string() + "/a/one.png");
    // The order is certain although directory order is not: folder b holds just a link and adds
    // nothing, and each other folder has a single match.
    EXPECT_EQ(files[2].path, root.string() + "/a/deeper/two.png");

    // Trimming the cache never reaches through a link.
    const fs::path data = test::TestRoot() / "data2";
    fs::create_directories(data / "FileCache" / "Thumbnails");
    // The link stands where a cache sub-folder would be, and limit 0 deletes whatever the walk
    // lists.
    fs::create_symlink(outside, data / "FileCache" / "Thumbnails" / "x_0");
    TrimThumbnailCache(data.string() + "/", 0);
    EXPECT_TRUE(fs::exists(outside / "kept.png"));
}

} // namespace
} // namespace qc::thumbnail
