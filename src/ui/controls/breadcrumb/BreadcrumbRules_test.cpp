// The output-path bar's window-free rules: path splitting, name and typed-path checks, segments,
// mount points, the recent-folders file (read back with jq) and the drop-down lists.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "TestEnvironment.h"
#include "base/fsutil/Mounts.h"
#include "ui/controls/BreadcrumbMenus.h"
#include "ui/controls/BreadcrumbPaths.h"
#include "ui/controls/RecentFolders.h"

namespace qc::ui {
namespace {

namespace fs = std::filesystem;

std::string T() {
    return qc::test::TestRoot().string();
}

// The split is made at the last dot, unless that dot is the first character of the name. So
// "/v/.profile.mp4" still has an extension, while ".hidden" has none.
TEST(BreadcrumbRules, FolderPathsAndNameSplitting) {
    struct Case {
        const char* text;
        bool folderMode;
        const char* name;
        const char* extension;
    } cases[] = {
        {"/v/Holiday.mp4", false, "Holiday", ".mp4"},
        {"clip.tar.gz", false, "clip.tar", ".gz"},
        {".hidden", false, ".hidden", ""}, // a leading dot starts no extension
        {"/v/.profile.mp4", false, ".profile", ".mp4"},
        {"noext", false, "noext", ""},
        {"/v/Out.d", true, "Out.d", ""},     // folder mode: no extension
        {"a\\b.mp4", false, "a\\b", ".mp4"}, // a backslash is part of the name
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string name, extension;
        SplitFileName(c.text, c.folderMode, name, extension);
        EXPECT_EQ(name, c.name) << c.text;
        EXPECT_EQ(extension, c.extension) << c.text;
    }
    EXPECT_TRUE(IsFolderPath("/"));
    EXPECT_TRUE(IsFolderPath("/a/"));
    EXPECT_FALSE(IsFolderPath("/a"));
    EXPECT_FALSE(IsFolderPath(""));
    EXPECT_FALSE(IsFolderPath("//srv")); // no server roots: an ordinary path
    EXPECT_EQ(StripTrailingSlashes("/a///"), "/a");
    // The root keeps its one slash; stripping it as well would turn an absolute path into an empty
    // one.
    EXPECT_EQ(StripTrailingSlashes("///"), "/");
    EXPECT_EQ(AddTrailingSlash("/a"), "/a/");
    EXPECT_EQ(AddTrailingSlash(""), "");
}

// Besides the forbidden characters, a trailing dot or space and the reserved device names are
// refused, in any letter case. Only whole names count: "com1" to "com9" style names are reserved,
// but "COM0", "com10" and "console" pass. A leading space doesn't rescue " lpt1".
TEST(BreadcrumbRules, ValidFileNames) {
    struct Case {
        const char* name;
        bool valid;
    } cases[] = {
        {"Holiday", true}, {"a b", true},  {"", false},     {"name.", false}, {"name ", false},
        {"a:b", false},    {"a?b", false}, {"a*b", false},  {"a<b", false},   {"a|b", false},
        {"a\"b", false},   {"a/b", false}, {"a\\b", false}, {"com1 ", false}, {"CoM9", false},
        {" lpt1", false},  {"nul", false}, {"com10", true}, {"COM0", true},   {"console", true},
        {"Видео", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidFileName(c.name), c.valid) << '"' << c.name << '"';
}

TEST(BreadcrumbRules, TypedPathsAreCheckedAgainstTheTree) {
    // Only Videos is made on disk. The accepted rows below it depend on this folder, and the
    // "missing" and "Sub" rows depend on theirs not being there.
    fs::create_directories(T() + "/Videos");
    IFolderView& view = SystemFolderView();
    const std::string v = T() + "/Videos";
    // For a file, and for a folder typed with its name, the parent must exist but the last part
    // need not: "/clip" and "/New" pass inside Videos. With folderOnly alone the path itself must
    // exist, so "/Sub" is refused. A pair of quotes around nothing is reported as a path that
    // isn't absolute, not as an empty one.
    struct Case {
        std::string text;
        bool folderOnly, folderWithName;
        const char* error; // null: accepted
    } cases[] = {
        {"   ", false, false, "Errors.BreadcrumbPathEmpty"},
        {"Videos/clip.mp4", false, false, "Errors.BreadcrumbNeedAbsPath"},
        {"\"\"", false, false, "Errors.BreadcrumbNeedAbsPath"},
        {v + "/a?b/clip.mp4", false, false, "Errors.BreadcrumbPathHasInvalidChars"},
        {v + "/a|b", false, false, "Errors.BreadcrumbPathHasInvalidChars"},
        {v + "/a:b", false, false, nullptr}, // a colon is an ordinary character here
        {T() + "/missing/clip.mp4", false, false, "Errors.BreadcrumbPathNotExist"},
        {v + "/clip", false, false, nullptr},
        {"  \"" + v + "/clip.mp4\"  ", false, false, nullptr},
        {"/clip.mp4", false, false, nullptr},
        {v + "/New", true, true, nullptr}, // the folder to be made inside Videos
        {v + "/New/Deeper", true, true, "Errors.BreadcrumbPathNotExist"},
        {v + "/", true, false, nullptr},
        {v + "/Sub", true, false, "Errors.BreadcrumbPathNotExist"},
        {"/", true, false, nullptr},
    };
    for (const Case& c : cases) {
        const auto error = ValidateTypedPath(c.text, c.folderOnly, c.folderWithName, view);
        // The streamed *error is evaluated only when the expectation fails, so an accepted path
        // never dereferences an empty optional. In the other branch value_or makes a wrongly
        // accepted path readable in the failure text.
        if (c.error)
            EXPECT_EQ(error.value_or("accepted"), c.error) << c.text;
        else
            EXPECT_FALSE(error) << c.text << ": " << *error;
    }
    // Outer spaces go first, then the quotes, and the run of slashes shrinks to one. That last
    // slash stays, because it marks the path as a folder.
    EXPECT_EQ(NormalizeTypedPath("  \"/a/b///\" "), "/a/b/");
}

// Offsets count from the start of the full path. The name covers 10 to 17 and the extension ends
// at 21, so a selection of 11 to 13 becomes 1 to 3. An end of 21 is cut to 7, while 22 lies
// outside the path and gives no mapping.
TEST(BreadcrumbRules, SelectionMapsIntoTheName) {
    struct Case {
        int start, end;
        bool mapped;
        int nameStart, nameEnd;
    } cases[] = {
        {11, 13, true, 1, 3},  // "/v/videos/" is 10 long; "Holiday" follows
        {10, 21, true, 0, 7},  // over the extension: cut at the name's end
        {9, 12, false, 0, 0},  // starts in the folder
        {10, 22, false, 0, 0}, // past the extension
        {17, 17, true, 7, 7},
    };
    for (const Case& c : cases) {
        const auto m = MapSelectionToName("/v/videos/Holiday.mp4", c.start, c.end, false);
        ASSERT_EQ(m.has_value(), c.mapped) << c.start << "-" << c.end;
        if (m) {
            EXPECT_EQ(*m, std::make_pair(c.nameStart, c.nameEnd)) << c.start << "-" << c.end;
        }
    }
}

TEST(BreadcrumbRules, SegmentsOfAFolder) {
    // Joins the segments as "text=path " so that one string comparison covers their order,
    // captions and targets.
    auto texts = [](const std::string& folder) {
        std::string out;
        for (const auto& s : BuildSegments(folder, "This PC"))
            out += s.text + "=" + s.path + " ";
        return out;
    };
    EXPECT_EQ(texts("/home/u/out"),
              "This PC=::MYCOMPUTER:: /=/ home=/home u=/home/u out=/home/u/out ");
    EXPECT_EQ(texts("/"), "This PC=::MYCOMPUTER:: /=/ ");
    // A relative path yields no folder segments, only the leading one with its pseudo path.
    EXPECT_EQ(texts("clips"), "This PC=::MYCOMPUTER:: ");
    EXPECT_EQ(texts(""), "This PC=::MYCOMPUTER:: ");
    // Repeated slashes don't make empty segments, and a leading double slash is just the root.
    EXPECT_EQ(texts("//srv//share"), "This PC=::MYCOMPUTER:: /=/ srv=/srv share=/srv/share ");
    EXPECT_EQ(texts("/a\\b"), "This PC=::MYCOMPUTER:: /=/ a\\b=/a\\b ");
}

TEST(BreadcrumbRules, NamesThatAreNotUtf8ShowReplacementCharacters) {
    EXPECT_EQ(DisplayText("ok"), "ok");
    EXPECT_EQ(DisplayText("Видео"), "Видео");
    // The literal is split because a hex escape takes every hex digit that follows: "\xFFb" would
    // be read as one escape that is too large for a char.
    EXPECT_EQ(DisplayText("a\xFF"
                          "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(DisplayText("\xC3"), "\xEF\xBF\xBD");                 // cut short
    // Neither byte can be part of a valid sequence, so each one gets its own replacement
    // character.
    EXPECT_EQ(DisplayText("\xC0\xAF"), "\xEF\xBF\xBD\xEF\xBF\xBD"); // overlong
    // Control characters are replaced as well, so a name with a line break stays on one line of
    // the bar.
    EXPECT_EQ(DisplayText("line\nbreak"), "line\xEF\xBF\xBD"
                                          "break");
}

TEST(BreadcrumbRules, MountPointsThatStandForDrives) {
    const auto entries = fsutil::ParseMountTable(
        "/dev/sda1 / ext4 rw 0 0\nproc /proc proc rw 0 0\n"
        "/dev/sdb1 /media/My\\040Disk vfat rw 0 0\n/dev/sdc1 /run/media/u/USB vfat rw 0 0\n"
        "/dev/sdd1 /mnt/data ext4 rw 0 0\n/dev/sde1 /mnt/a/b ext4 rw 0 0\nbroken\n");
    // Seven lines go in and six entries come out: "broken" has too few fields and is dropped. The
    // entries are indexed next, so a wrong count has to stop the test.
    ASSERT_EQ(entries.size(), 6u);
    // Mount tables write a space in a path as the octal escape \040, which is 32.
    EXPECT_EQ(entries[2].point, "/media/My Disk");
    std::vector<std::string> points;
    for (const auto& e : entries)
        points.push_back(e.point);
    // Picking drives is a second step after parsing. "/proc" is left out, and so is "/mnt/a/b",
    // which lies two levels below "/mnt". The home folder is added right after the root, without
    // its trailing slash, although it is no mount point in this table.
    const auto drives = SelectDriveMounts(points, "/home/u/");
    EXPECT_EQ(drives, (std::vector<std::string>{"/", "/home/u", "/media/My Disk",
                                                "/run/media/u/USB", "/mnt/data"}));
    // Hex and octal escapes are both decoded: \x20 is a space and \011 a tab. In \089 the 8 is no
    // octal digit, so the text stays as it is.
    EXPECT_EQ(fsutil::UnescapeMountField("a\\x20b\\011c\\089"), "a b\tc\\089");
}

// ---- recent folders ----

std::vector<std::string> Jq(const std::string& file) {
    // A separate program reads the file, so a mistake shared by the store's own writer and reader
    // can't hide. Without jq the result is a text that matches no expected list, so the tests fail
    // instead of passing unchecked.
    const std::string jq = qc::test::FindTool("jq");
    if (jq.empty())
        return {"(no jq)"};
    // With -r each folder comes out unescaped on a line of its own, so this helper can't be used
    // for folder names that contain a line break.
    const auto r = qc::test::RunCommand({jq, "-r", ".recent_folders[]", file});
    std::vector<std::string> out;
    std::string line;
    std::istringstream in(r.out);
    while (std::getline(in, line))
        out.push_back(line);
    return out;
}

// The key becomes part of the file name, so stores with different keys share a folder without
// sharing a list.
struct RecentFoldersTest : ::testing::Test {
    std::string folder = T() + "/data/Tolvane/Quillcut/BreadcrumbCtrl/";
    CRecentFolders store;
    void SetUp() override {
        store.SetFolder(folder);
        store.SetKey("vc");
    }
    std::string File() const { return folder + "recent_folders_vc.json"; }
};

// Adding strips trailing slashes, moves a folder that is already listed to the front instead of
// listing it twice, and drops the oldest beyond ten. Each change is written to the file at once.
TEST_F(RecentFoldersTest, AddingKeepsTenNewestFirst) {
    EXPECT_EQ(store.GetFilePath(), File());
    store.Add("/v/a/");
    EXPECT_EQ(Jq(File()), (std::vector<std::string>{"/v/a"}));
    store.Add("/v/b");
    store.Add("/v/a"); // moves to the front
    EXPECT_EQ(store.Get(), (std::vector<std::string>{"/v/a", "/v/b"}));
    // "/v/a//" equals the newest entry once its slashes are gone, so the write count must stay at
    // this value.
    const int writes = store.GetWriteCount();
    store.Add("/v/a//"); // already the newest: nothing written
    EXPECT_EQ(store.GetWriteCount(), writes);
    store.Add("/v/A"); // letter case counts on this system
    EXPECT_EQ(store.Get(), (std::vector<std::string>{"/v/A", "/v/a", "/v/b"}));
    store.Add("/");
    EXPECT_EQ(store.Get().front(), "/");
    // Ten new folders push out all four older ones, so the list runs from "/f9" down to "/f0".
    for (int i = 0; i < 10; ++i)
        store.Add("/f" + std::to_string(i));
    EXPECT_EQ(store.Get().size(), 10u);
    EXPECT_EQ(store.Get().front(), "/f9");
    EXPECT_EQ(store.Get().back(), "/f0");
    const auto inFile = Jq(File());
    // The file holds the same order as memory, newest first.
    EXPECT_EQ(inFile, store.Get());
    store.Add("");
    EXPECT_EQ(store.Get().size(), 10u);
    // A second store of the same key reads it back; another key starts empty.
    CRecentFolders again;
    again.SetFolder(folder);
    again.SetKey("vc");
    again.Load();
    EXPECT_EQ(again.Get(), store.Get());
    // With no key set, the file name has no suffix, so the list stored under "vc" isn't seen.
    CRecentFolders other;
    other.SetFolder(folder);
    other.Load();
    EXPECT_TRUE(other.Get().empty());
    EXPECT_EQ(other.GetFilePath(), folder + "recent_folders.json");
}

TEST_F(RecentFoldersTest, FilesOfEveryShape) {
    // In the first row empty strings are skipped before the limit of ten applies. "/1", "/2", "/2"
    // and "/3" to "/9" make ten, and "/10" onwards is cut. Duplicates in a file are kept, unlike
    // those passed to Add. The row of 100000 open brackets would exhaust the stack of a parser
    // that recurses without a limit, while brackets inside a string are plain text and must not
    // count towards such a limit.
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> expected;
    } cases[] = {
        {"fifteen strings, empty ones skipped, duplicates kept",
         R"({"recent_folders":["/1","","/2","/2","/3","/4","/5","/6","/7","/8","/9","/10","/11","/12","/13"]})",
         {"/1", "/2", "/2", "/3", "/4", "/5", "/6", "/7", "/8", "/9"}},
        {"not JSON", "recent_folders = /a", {}},
        {"no member", R"({"other":["/a"]})", {}},
        {"deep nesting", std::string(100000, '['), {}},
        {"brackets inside strings do not count",
         R"({"recent_folders":["/)" + std::string(100, '[') + R"("]})",
         {"/" + std::string(100, '[')}},
        {"a non-ASCII folder", R"({"recent_folders":["/home/ü/Видео"]})", {"/home/ü/Видео"}},
    };
    for (const Case& c : cases) {
        fs::create_directories(folder);
        qc::test::WriteFileBytes(File(), c.bytes);
        // The same store loads each file in turn, so a file that can't be used must also empty the
        // list left by the row before it.
        store.Load();
        EXPECT_EQ(store.Get(), c.expected) << c.what;
    }
    // A list written by the store reads back through jq unchanged, non-ASCII and quotes included.
    store.Add("/home/ü/Видео \"q\" \\b");
    // The quote and the backslash are escaped in the file and jq undoes that, so the bytes must
    // match exactly. The folder comes first because it was added last.
    EXPECT_EQ(Jq(File()).front(), "/home/ü/Видео \"q\" \\b");
}

TEST_F(RecentFoldersTest, OversizedDirectoriesAndFifosAreNotRead) {
    fs::create_directories(folder);
    std::string big = R"({"recent_folders":["/a"]})";
    // The JSON itself is valid and spaces may follow it, so only the size can be the reason why
    // nothing is loaded.
    big += std::string(CRecentFolders::kMaxFileBytes, ' ');
    qc::test::WriteFileBytes(File(), big);
    store.Load();
    EXPECT_TRUE(store.Get().empty());
    fs::remove(File());
    fs::create_directory(File());
    store.Load();
    EXPECT_TRUE(store.Get().empty());
    store.Add("/x"); // the folder in the file's place is left alone
    EXPECT_TRUE(fs::is_directory(File()));
    fs::remove(File());
    // Opening a FIFO for reading normally blocks until somebody opens it for writing. If Load
    // opened it, the test would hang here, so the kind of file has to be checked beforehand.
    ASSERT_EQ(::mkfifo(File().c_str(), 0600), 0);
    store.Load(); // returns at once: a FIFO is not opened
    EXPECT_TRUE(store.Get().empty());
    EXPECT_TRUE(fs::is_fifo(File()));
}

// The store writes a new file and then renames it over the old one, so a process that dies while
// writing leaves the old list whole. A child process is made to die at that point, and the parent
// looks at what is left on disk.
TEST_F(RecentFoldersTest, AWriteKilledBeforeTheRenameKeepsThePreviousList) {
    store.Add("/kept");
    const std::string before = qc::test::ReadFileBytes(File());
    // An empty file would make the comparison at the end pass without proving anything.
    ASSERT_FALSE(before.empty());
    // The child works on its own copy of the store, so the long folder never reaches the parent's
    // list, only possibly the shared file.
    const pid_t child = ::fork();
    if (child == 0) {
        // The new file may not grow past 100 bytes: the write dies on SIGXFSZ before the rename.
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{100, 100};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // The name alone takes 401 bytes, well above the limit of 100. If the child survived this
        // call it would leave through _exit, which skips the test runner's own shutdown, and the
        // parent would see a normal exit.
        store.Add("/" + std::string(400, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Proves that the write was really cut off; a child that ended normally would say nothing
    // about the rename.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(qc::test::ReadFileBytes(File()), before);
    // A fresh store has to take the list from the file, since the first one still holds it in
    // memory.
    CRecentFolders again;
    again.SetFolder(folder);
    again.SetKey("vc");
    again.Load();
    EXPECT_EQ(again.Get(), (std::vector<std::string>{"/kept"}));
}

TEST(BreadcrumbRules, WithoutADataFolderTheListStaysInMemory) {
    CRecentFolders store;
    store.SetFolder("");
    store.Add("/a");
    EXPECT_EQ(store.Get(), (std::vector<std::string>{"/a"}));
    // Adding still works on the list in memory, but no write is attempted.
    EXPECT_EQ(store.GetWriteCount(), 0);
    EXPECT_FALSE(fs::exists("recent_folders.json"));
}

// ---- drop-down lists ----

class FakeView : public IFolderView {
public:
    // The keys are the folders that exist, so IsDirectory and Exists both just look up the path.
    // The values are listed in the order given here.
    std::map<std::string, std::vector<FolderItem>> folders;
    std::vector<KnownPlace> known;
    std::vector<std::string> mounts{"/", "/home/u"};
    bool IsDirectory(const std::string& p) override { return folders.count(p) != 0; }
    bool Exists(const std::string& p) override { return folders.count(p) != 0; }
    // Behaves like a folder listing with a limit: it returns up to limit + 1 items, which lets the
    // caller see that there were more. Names starting with a dot are skipped, but files are
    // returned along with folders, so choosing between them is left to the menu builder. An
    // unknown folder gives false and an empty list.
    bool List(const std::string& p, std::vector<FolderItem>& items, std::size_t limit) override {
        items.clear();
        auto it = folders.find(p);
        if (it == folders.end())
            return false;
        for (const auto& i : it->second)
            if (items.size() <= limit && i.name[0] != '.')
                items.push_back(i);
        return true;
    }
    std::vector<KnownPlace> KnownFolders() override { return known; }
    std::vector<std::string> Mounts() override { return mounts; }
};

// Turns a menu into one line, sub-menus included: "|" stands before an entry that begins a group
// and "(off)" after a disabled one.
std::string Captions(const BreadcrumbMenu& menu) {
    std::string out;
    for (const BreadcrumbEntry* e : menu.Flatten())
        out += (e->beginGroup ? "|" : "") + e->caption + (e->enabled ? "" : "(off)") + " ";
    return out;
}

TEST(BreadcrumbMenus, TagsRoundTrip) {
    // The positions include both ends of the int range. The smallest is written as -2147483647 - 1
    // because 2147483648 doesn't fit an int, and the minus sign would only be applied afterwards.
    struct Case {
        int kind, sub, position;
    } cases[] = {{1, 0, 0},  {2, 5, 999},        {3, 0xFF, 19},
                 {4, 1, -1}, {8, 0, 2147483647}, {7, 0, -2147483647 - 1}};
    for (const Case& c : cases) {
        const std::int64_t tag = MakeEntryTag(c.kind, c.sub, c.position);
        const EntryTag t = ReadEntryTag(tag);
        EXPECT_EQ(t.kind, c.kind);
        EXPECT_EQ(t.subKind, c.sub);
        EXPECT_EQ(t.position, c.position);
        // The sign of the position is the sign of the whole tag, so it must survive the packing.
        EXPECT_EQ(tag < 0, c.position < 0);
    }
}

TEST(BreadcrumbMenus, SegmentAndThisPcDropDowns) {
    FakeView view;
    view.folders["/v"] = {{"b", true}, {".hidden", true}, {"a.mp4", false}, {"a", true}};
    view.folders["/empty"] = {};
    view.known = {{"Videos", "/home/u/Videos"}};
    BreadcrumbMenuTexts texts;
    SegmentMenuInput in;
    in.segments = BuildSegments("/v", "This PC");
    in.hidden.assign(in.segments.size(), false);
    // Index 2 is "v", after "This PC" and "/".
    in.index = 2;
    const BreadcrumbMenu v = BuildSegmentMenu(in, view, texts);
    // The view drops ".hidden" and the builder drops the file "a.mp4". What remains keeps the
    // view's order and isn't sorted.
    EXPECT_EQ(Captions(v), "b a ");
    // Entries show the short name, while the full path sits in texts and is found through the
    // position in the tag.
    EXPECT_EQ(v.texts, (std::vector<std::string>{"/v/b", "/v/a"}));
    // For a folder entry subKind is the index of the segment whose menu was opened.
    EXPECT_EQ(ReadEntryTag(v.entries[1].tag).subKind, 2);
    EXPECT_EQ(ReadEntryTag(v.entries[1].tag).kind, kEntryFolder);
    in.segments = BuildSegments("/empty", "This PC");
    in.index = 2;
    EXPECT_EQ(Captions(BuildSegmentMenu(in, view, texts)), "|No items to show(off) ");
    in.segments = BuildSegments("/missing", "This PC");
    // A folder that can't be listed looks the same as an empty one: a single disabled entry.
    EXPECT_EQ(Captions(BuildSegmentMenu(in, view, texts)), "|No items to show(off) ");
    // "This PC": places, recent folders, drives; hidden segments only when compact.
    in.segments = BuildSegments("/v/w", "This PC");
    // One flag for each of the four segments; only "/" is marked hidden. The first menu ignores
    // that because the bar isn't compact, and the second one lists it.
    in.hidden = {false, true, false, false};
    in.index = 0;
    EXPECT_EQ(Captions(BuildSegmentMenu(in, view, texts)),
              "|Videos Recent folders No items to show(off) |/ /home/u ");
    in.compact = true;
    in.recentFolders = {"/r1", "/r2"};
    const BreadcrumbMenu pc = BuildSegmentMenu(in, view, texts);
    EXPECT_EQ(Captions(pc),
              "|Videos Recent folders /r1 /r2 |/ /home/u |Hidden path segments(off) / ");
    EXPECT_EQ(ReadEntryTag(pc.entries[1].children[1].tag).kind, kEntryRecentFolder);
    // Entries of the sub-menu index the same texts as those of the outer menu.
    EXPECT_EQ(pc.texts[ReadEntryTag(pc.entries[1].children[1].tag).position], "/r2");
}

TEST(BreadcrumbMenus, ManySubFoldersAreCapped) {
    FakeView view;
    for (int i = 0; i < 1500; ++i)
        view.folders["/big"].push_back({"d" + std::to_string(i), true});
    SegmentMenuInput in;
    in.segments = BuildSegments("/big", "This PC");
    in.hidden.assign(in.segments.size(), false);
    in.index = 2;
    const BreadcrumbMenu m = BuildSegmentMenu(in, view, BreadcrumbMenuTexts());
    // The extra entry is the disabled "..." that stands for the folders left out.
    ASSERT_EQ(m.entries.size(), kMaxFolderEntries + 1);
    EXPECT_EQ(m.entries.back().caption, "...");
    EXPECT_FALSE(m.entries.back().enabled);
}

TEST(BreadcrumbMenus, NameListMatchesByTextAndExtension) {
    FakeView view;
    view.folders["/v"] = {{"Holiday.mp4", false}, {"holiday.avi", false},
                          {"hol", true},          {"OLD_HOLIDAY.MP4", false},
                          {"other.mp4", false},   {"HOLIDAY.mp4", false}};
    BreadcrumbMenuTexts texts;
    // "hol" may stand anywhere in the name and letter case is ignored, also in the extension.
    // "holiday.avi" has another extension, "hol" is a folder and "other.mp4" lacks the text.
    EXPECT_EQ(Captions(BuildNameList("/v", false, ".mp4", "hol", view, texts)),
              "Holiday.mp4 OLD_HOLIDAY.MP4 "); // HOLIDAY.mp4 is the same name in another case
    // In folder mode the roles swap: only folders are offered, and no extension is compared.
    EXPECT_EQ(Captions(BuildNameList("/v", true, "", "hol", view, texts)), "hol ");
    EXPECT_EQ(Captions(BuildNameList("/v", false, ".mp4", "zzz", view, texts)),
              "|No items to show(off) ");
    for (int i = 0; i < 30; ++i)
        view.folders["/v"].push_back({"hol" + std::to_string(i) + ".mp4", false});
    EXPECT_EQ(BuildNameList("/v", false, ".mp4", "hol", view, texts).entries.size(),
              kMaxNameEntries);
    const BreadcrumbMenu button = BuildButtonMenu(true, {"a", "b"}, ".mp4", texts);
    EXPECT_EQ(Captions(button), "|Show in folder Edit full path |Recent file names(off) a b ");
    // A fixed command needs no text, so its position is -1.
    EXPECT_EQ(ReadEntryTag(button.entries[0].tag).position, -1);
    EXPECT_EQ(Captions(BuildButtonMenu(false, {"a"}, ".mp4", texts)),
              "|Show in folder Edit full path ");
}

TEST(BreadcrumbMenus, IconsByExtensionNotByContent) {
    // Each line is weight, media type and pattern. The "*.MKV" line has weight 55 and beats the 50
    // of "*.mkv", which also shows that the patterns match without regard to case.
    SetMimeGlobs("50:video/mp4:*.mp4\n50:video/x-matroska:*.mkv\n10:text/plain:*.txt\n"
                 "55:video/x-special:*.MKV\n");
    EXPECT_EQ(MimeIconForName("a.mp4"), "video-mp4");
    EXPECT_EQ(MimeIconForName("A.MP4"), "video-mp4");
    EXPECT_EQ(MimeIconForName("x.mkv"), "video-x-special"); // the heavier pattern wins
    EXPECT_EQ(MimeIconForName("noext"), "text-x-generic");
    // An empty "x.mp4" is named a video, whatever its bytes.
    qc::test::WriteFileBytes(T() + "/x.mp4", "");
    EXPECT_EQ(MimeIconForName(T() + "/x.mp4"), "video-mp4");
}

TEST(BreadcrumbMenus, TheRealFolderViewSkipsHiddenItemsAndBrokenLinks) {
    const std::string root = T() + "/tree";
    fs::create_directories(root + "/sub");
    fs::create_directories(root + "/.hidden");
    qc::test::WriteFileBytes(root + "/file.mp4", "");
    fs::create_symlink(root + "/sub", root + "/link");
    // Following this link never reaches a target, so it is left out below. "link" does lead to a
    // folder and is listed as one.
    fs::create_symlink(root + "/loop", root + "/loop"); // a link round in a loop
    // Without any rights the folder still shows up in its parent's list; only listing its own
    // contents fails. The rights are put back near the end, since an ordinary user couldn't read
    // the folder otherwise.
    fs::create_directories(root + "/locked");
    ::chmod((root + "/locked").c_str(), 0);
    std::vector<FolderItem> items;
    ASSERT_TRUE(SystemFolderView().List(root, items, 100));
    // A set, because the file system returns entries in no fixed order.
    std::set<std::string> seen;
    for (const auto& i : items)
        seen.insert(i.name + (i.directory ? "/" : ""));
    EXPECT_EQ(seen, (std::set<std::string>{"sub/", "link/", "file.mp4", "locked/"}));
    // Root may read the folder whatever its rights are, so the check would fail there.
    if (::geteuid() != 0) {
        EXPECT_FALSE(SystemFolderView().List(root + "/locked", items, 100));
    }
    ::chmod((root + "/locked").c_str(), 0700);
    EXPECT_FALSE(SystemFolderView().List(root + "/missing", items, 100));
}

} // namespace
} // namespace qc::ui
