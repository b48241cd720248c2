/*
 * Exercises the path helpers with tables of literal paths and with real files under the test
 * folder. The pure text functions are compared with expected strings, while the folder search,
 * size and free space checks first create what they need. Several cases pin down behaviour callers
 * may lean on: appending to existing lists, shared output strings, and failure for missing paths.
 */
#include "base/fsutil/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "TestEnvironment.h"

namespace fs = std::filesystem;
using namespace qc::fsutil;

// Two nested creations in a row: the first must supply the missing "/", the second must not double
// the one the first left behind.
TEST(Paths, AppendSubfolderAddsSeparatorsAndCreates) {
    std::string folder = qc::test::TestRoot().string(); // no trailing "/"
    ASSERT_TRUE(AppendSubfolder(folder, "Tolvane", true));
    ASSERT_TRUE(AppendSubfolder(folder, "Quillcut", true));
    EXPECT_EQ(folder, qc::test::TestRoot().string() + "/Tolvane/Quillcut/");
    EXPECT_TRUE(fs::is_directory(folder));

    std::string plain = "a/";
    // With create false only the text is built, and success is reported without looking at the
    // disk.
    EXPECT_TRUE(AppendSubfolder(plain, "b", false));
    EXPECT_EQ(plain, "a/b/");
    EXPECT_FALSE(fs::exists(qc::test::TestRoot() / "a"));

    // A regular file in the way: the text is still appended, creating fails.
    qc::test::WriteFileBytes(qc::test::TestRoot() / "file", "x");
    std::string blocked = qc::test::TestRoot().string() + "/";
    EXPECT_FALSE(AppendSubfolder(blocked, "file", true));
    EXPECT_EQ(blocked, qc::test::TestRoot().string() + "/file/");
}

// A folder setting joins a name as a path whether or not it ends in its separator.
TEST(Paths, PathInFolderWithOrWithoutTheTrailingSeparator) {
    // The backslash row shows that a stored Windows folder counts as already ended, so no "/" is
    // mixed in. The empty row must stay relative and not turn into "/p.vproj".
    const struct {
        const char* folder;
        const char* name;
        const char* path;
    } cases[] = {
        {"/home/a/myprojects", "persist.vproj", "/home/a/myprojects/persist.vproj"},
        {"/home/a/myprojects/", "persist.vproj", "/home/a/myprojects/persist.vproj"},
        {"C:\\Projects\\", "p.vproj", "C:\\Projects\\p.vproj"},
        {"", "p.vproj", "p.vproj"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PathInFolder(c.folder, c.name), c.path) << c.folder;
    EXPECT_EQ(WithTrailingSeparator("/a"), "/a/");
    EXPECT_EQ(WithTrailingSeparator("/a/"), "/a/");
    EXPECT_EQ(WithTrailingSeparator(""), "");
}

TEST(Paths, FileExtension) {
    // The edge rows fix where an extension starts: a point in a folder name does not count, a
    // leading point makes the whole of ".hidden" the extension, and a final point is returned
    // alone.
    struct Case {
        const char* path;
        const char* ext;
    } cases[] = {
        {"a/b.png", ".png"},           {"a/b.tar.gz", ".gz"},      {"a.d/b", ""},  {"b", ""},
        {"C:\\x.y\\clip.MP4", ".MP4"}, {"dir/.hidden", ".hidden"}, {"name.", "."}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetFileExtension(c.path), c.ext) << c.path;
}

TEST(Paths, SplitPathTableAndSharedOutputs) {
    struct Case {
        const char* path;
        const char *drive, *folder, *name, *ext;
    } cases[] = {
        {"/home/u/clip.mp4", "", "/home/u/", "clip", ".mp4"},
        {"C:\\Prog\\a.b.png", "C:", "\\Prog\\", "a.b", ".png"},
        {"clip", "", "", "clip", ""},
        {"dir/", "", "dir/", "", ""},
        {"a:b/c.txt", "", "a:b/", "c", ".txt"}, // a Linux name with a colon is not a drive
    };
    for (const auto& c : cases) {
        // The outputs start with old text, so a part the path lacks must be emptied, not just left
        // unwritten.
        std::string d = "old", f = "old", n = "old", e = "old";
        SplitPath(c.path, &d, &f, &n, &e);
        EXPECT_EQ(d, c.drive) << c.path;
        EXPECT_EQ(f, c.folder) << c.path;
        EXPECT_EQ(n, c.name) << c.path;
        EXPECT_EQ(e, c.ext) << c.path;
    }
    // Null outputs are skipped; two outputs that are the same string receive both parts in order.
    std::string nameExt;
    // The name "clip" is appended first and ".mp4" after it, which rebuilds the file name.
    SplitPath("/x/clip.mp4", nullptr, nullptr, &nameExt, &nameExt);
    EXPECT_EQ(nameExt, "clip.mp4");
    std::string path = "/x/y/clip.mp4";
    // Clearing the outputs wipes the input's own storage here, so this holds only while SplitPath
    // works on its private copy. Folder and name then land in the same string, and the extension
    // is dropped.
    SplitPath(path, nullptr, &path, &path, nullptr); // the input itself as output
    EXPECT_EQ(path, "/x/y/clip");
}

TEST(Paths, FindFilesByMaskListsMatchingFilesOnly) {
    fs::path dir = qc::test::TestRoot() / "logs";
    fs::create_directories(dir / "sub.p7d"); // a folder that matches the mask is not a file
    // "A.P7D" checks that case is ignored, and "p7d" has no point, so "*.p7d" must pass it over.
    for (const char* n : {"b.p7d", "A.P7D", "c.txt", "p7d"})
        qc::test::WriteFileBytes(dir / n, "x");
    // The entry already present must survive in first place, as results are appended.
    std::vector<std::string> files{"kept"};
    FindFilesByMask(dir.string() + "/", "*.p7d", files);
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], "kept");
    EXPECT_EQ(files[1], dir.string() + "/A.P7D");
    // Sorted by bytes, the capital "A" comes before "b", whatever order the files were made in.
    EXPECT_EQ(files[2], dir.string() + "/b.p7d");

    files.clear();
    FindFilesByMask(dir.string(), "?.txt", files); // folder without "/" still joins with one
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], dir.string() + "/c.txt");

    files.clear();
    FindFilesByMask((dir / "missing").string(), "*", files);
    EXPECT_TRUE(files.empty());
}

TEST(Paths, MaskMatching) {
    EXPECT_TRUE(MatchMask("Theme.CJSTYLES", "*.cjstyles"));
    // Matches only through the special case for "*.*"; taken literally, the mask would demand a
    // point.
    EXPECT_TRUE(MatchMask("noext", "*.*"));
    EXPECT_TRUE(MatchMask("abc", "a*c"));
    // A star may stand for nothing at all.
    EXPECT_TRUE(MatchMask("ac", "a*c"));
    EXPECT_FALSE(MatchMask("ab", "a?c"));
    // The mask ends at "msstyles" while ".bak" is still left in the name, and no longer run for
    // the star helps.
    EXPECT_FALSE(MatchMask("x.msstyles.bak", "*.msstyles"));
}

TEST(Paths, FileExistsWithSizeAndDiskFree) {
    fs::path file = qc::test::TestRoot() / "f.bin";
    qc::test::WriteFileBytes(file, std::string(1234, 'x'));
    std::uint64_t size = 0;
    EXPECT_TRUE(FileExistsWithSize(file.string(), &size));
    EXPECT_EQ(size, 1234u);
    EXPECT_TRUE(FileExistsWithSize(file.string(), nullptr));
    EXPECT_FALSE(FileExistsWithSize(qc::test::TestRoot().string(), &size)); // a folder
    EXPECT_FALSE(FileExistsWithSize((qc::test::TestRoot() / "none").string(), &size));
    fs::path empty = qc::test::TestRoot() / "empty.bin";
    qc::test::WriteFileBytes(empty, "");
    // Existing, empty and missing files in turn: the last two both give 0, and only the existence
    // check at the end tells that the empty file is there.
    EXPECT_EQ(GetFileSizeByPath(file.string()), 1234u);
    EXPECT_EQ(GetFileSizeByPath(empty.string()), 0u);
    EXPECT_EQ(GetFileSizeByPath((qc::test::TestRoot() / "none").string()), 0u);
    EXPECT_TRUE(FileExistsWithSize(empty.string(), nullptr));

    std::uint64_t freeBytes = 0;
    EXPECT_TRUE(GetDiskFreeBytes(0, freeBytes));
    // Drive 3 is answered from the root folder, so the check needs no particular mount.
    EXPECT_TRUE(GetDiskFreeBytes(3, freeBytes));
    EXPECT_GT(freeBytes, 0u);
    // 27 is the first number past the drive letters, just outside the accepted range.
    EXPECT_FALSE(GetDiskFreeBytes(27, freeBytes));
    EXPECT_FALSE(GetDiskFreeBytesForPath("/no/such/folder", freeBytes));
}
