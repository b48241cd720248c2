#include "platform/win/SaveFile.h"

#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <filesystem>
#include <vector>

#include "OddFiles.h"
#include "TestEnvironment.h"
#include "Unprivileged.h"

using namespace qc::fsutil;
namespace fs = std::filesystem;

namespace {

fs::path Folder(const std::string& name) {
    const fs::path dir = qc::test::TestRoot() / name;
    fs::create_directories(dir);
    return dir;
}

int Entries(const fs::path& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir))
        ++n;
    return n;
}

} // namespace

// A save onto a device, FIFO, socket or folder used to replace the node with a regular file (a
// machine lost /dev/null that way): each is refused, named in the message, and left as it was.
TEST(SaveFile, RefusesTargetsThatAreNotRegularFiles) {
    const auto targets = qc::test::MakeOddTargets(Folder("odd").string(), "out.bin");
    ASSERT_GE(targets.size(), 3u);
    for (const auto& t : targets) {
        SCOPED_TRACE(t.label);
        const FileResult saved = SaveFileAtomically(t.path, "content");
        EXPECT_EQ(saved.refusal, FileRefusal::kNotRegular);
        EXPECT_EQ(saved.message.rfind(t.path + ": not a regular file, not written", 0), 0u)
            << saved.message;
        EXPECT_TRUE(qc::test::IsOddTargetIntact(t));
        EXPECT_EQ(CheckSaveTarget(t.path).refusal, FileRefusal::kNotRegular);
        // Through a link as well.
        const std::string link = t.path + "-link";
        ASSERT_EQ(::symlink(t.path.c_str(), link.c_str()), 0);
        EXPECT_EQ(SaveFileAtomically(link, "content").refusal, FileRefusal::kNotRegular);
        EXPECT_TRUE(fs::is_symlink(link));
        ::unlink(link.c_str());
        EXPECT_TRUE(qc::test::IsOddTargetIntact(t));
    }
    const FileResult empty = SaveFileAtomically("", "x");
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.message, "no output file named");
}

// A save through a link replaced the link by a file: now the file it names (in another folder,
// through a relative link and a chain of two) gets the content, and the links stay links.
TEST(SaveFile, FollowsLinksAndKeepsThem) {
    const fs::path here = Folder("links/here"), there = Folder("links/there");
    const fs::path file = there / "p.vproj";
    qc::test::WriteFileBytes(file, "old");
    const fs::path link = here / "p.vproj", chain = here / "chain.vproj";
    fs::create_symlink("../there/p.vproj", link);
    fs::create_symlink("p.vproj", chain);
    ASSERT_TRUE(SaveFileAtomically(link.string(), "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(qc::test::ReadFileBytes(file), "new");
    ASSERT_TRUE(SaveFileAtomically(chain.string(), "newer"));
    EXPECT_TRUE(fs::is_symlink(chain) && fs::is_symlink(link));
    EXPECT_EQ(qc::test::ReadFileBytes(file), "newer");
    EXPECT_EQ(Entries(here), 2);
    EXPECT_EQ(Entries(there), 1);

    // A dangling link makes the file it names.
    const fs::path dangling = here / "d.txt";
    fs::create_symlink(there / "made.txt", dangling);
    ASSERT_TRUE(SaveFileAtomically(dangling.string(), "made"));
    EXPECT_TRUE(fs::is_symlink(dangling));
    EXPECT_EQ(qc::test::ReadFileBytes(there / "made.txt"), "made");

    // A loop is refused.
    const fs::path loop = here / "loop";
    fs::create_symlink("loop", loop);
    EXPECT_EQ(SaveFileAtomically(loop.string(), "x").refusal, FileRefusal::kCannotOpen);
}

// The replaced file's permission bits are kept (a private 0600 file stays private); a new file
// takes the process's umask.
TEST(SaveFile, KeepsThePermissionsOfTheFileItReplaces) {
    const fs::path dir = Folder("modes");
    for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0755), mode_t(0444)}) {
        const fs::path path = dir / ("f" + std::to_string(mode));
        qc::test::WriteFileBytes(path, "old");
        ASSERT_EQ(::chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(SaveFileAtomically(path.string(), "new"));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(qc::test::ReadFileBytes(path), "new");
    }
    const mode_t old = ::umask(027);
    const fs::path made = dir / "new";
    const bool saved = bool(SaveFileAtomically(made.string(), "x"));
    ::umask(old);
    ASSERT_TRUE(saved);
    struct stat st {};
    ASSERT_EQ(::stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
}

// Run by root over another user's file, a save left it root's (the user could no longer read
// their own 0640 file). Both replace steps - the helper's own temporary file and one a library
// wrote by name - keep owner, group and mode; a user who may not give the file away saves it all
// the same and is told what was not kept.
TEST(SaveFile, KeepsTheOwnerAndGroupOfTheFileItReplaces) {
    const fs::path dir = Folder("owners");
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may save over another user's file and keep its owner";
    static constexpr uid_t kUser = 65534;
    static constexpr gid_t kGroup = 65534;
    auto owned = [&](const std::string& name, mode_t mode) {
        const fs::path path = dir / name;
        qc::test::WriteFileBytes(path, "old");
        EXPECT_EQ(::chown(path.c_str(), kUser, kGroup), 0);
        EXPECT_EQ(::chmod(path.c_str(), mode), 0);
        return path.string();
    };
    auto expectKept = [](const std::string& path, mode_t mode) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, kUser);
        EXPECT_EQ(st.st_gid, kGroup);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_NE(qc::test::ReadFileBytes(path), "old");
    };
    const std::string saved = owned("saved.vproj", 0640);
    ASSERT_TRUE(SaveFileAtomically(saved, "new"));
    expectKept(saved, 0640);
    const std::string byLibrary = owned("muxed.mp4", 02750);
    qc::test::WriteFileBytes(dir / "muxed.mp4.part", "muxed");
    ASSERT_TRUE(CommitTemporaryFile((dir / "muxed.mp4.part").string(), byLibrary));
    expectKept(byLibrary, 02750);
    EXPECT_EQ(Entries(dir), 2);

    // A user saving a root file in a folder open to all: saved, owned by the user, and said.
    const fs::path shared = Folder("owners-shared");
    ASSERT_EQ(::chmod(shared.c_str(), 0777), 0);
    const std::string rootFile = (shared / "r.txt").string();
    qc::test::WriteFileBytes(rootFile, "old");
    ASSERT_EQ(::chmod(rootFile.c_str(), 0666), 0);
    const std::string said = (shared / "said.txt").string();
    const int result = qc::test::RunUnprivileged([&] {
        const int fd = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0 || ::dup2(fd, 2) < 0)
            return 10;
        return SaveFileAtomically(rootFile, "by the user") ? 0 : 11;
    });
    ASSERT_EQ(result, 0);
    EXPECT_EQ(qc::test::ReadFileBytes(rootFile), "by the user");
    struct stat st {};
    ASSERT_EQ(::stat(rootFile.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_mode & 07777, mode_t(0666));
    const std::string message = qc::test::ReadFileBytes(said);
    EXPECT_NE(message.find(rootFile + ": its owner and group could not be kept (0:0 before, "
                                      "65534:65534 now: Operation not permitted)"),
              std::string::npos)
        << message;
}

// Temporaries a killed save left are removed by the next save of the same target; one that a live
// writer holds, and those of other targets, stay.
TEST(SaveFile, RemovesStaleTemporariesOfTheTargetOnly) {
    const fs::path dir = Folder("stale");
    const fs::path target = dir / "a.xml";
    qc::test::WriteFileBytes(dir / "a.xml.tmp123", "killed");
    qc::test::WriteFileBytes(dir / "a.xml.tmp456", "live");
    qc::test::WriteFileBytes(dir / "b.xml.tmp789", "other target");
    qc::test::WriteFileBytes(dir / "a.xml.tmpx", "not ours");
    const int held = ::open((dir / "a.xml.tmp456").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    ASSERT_TRUE(SaveFileAtomically(target.string(), "saved"));
    EXPECT_FALSE(fs::exists(dir / "a.xml.tmp123"));
    EXPECT_TRUE(fs::exists(dir / "a.xml.tmp456"));
    EXPECT_TRUE(fs::exists(dir / "b.xml.tmp789"));
    EXPECT_TRUE(fs::exists(dir / "a.xml.tmpx"));
    ::close(held);
    EXPECT_EQ(RemoveStaleSaveTemporaries(dir.string(), "a.xml"), 1);
    EXPECT_EQ(Entries(dir), 3);
}

// A save in progress holds its temporary file: another save of the same target leaves it alone,
// and an abandoned save removes it.
TEST(SaveFile, ASaveInProgressIsNotTakenForStale) {
    const fs::path dir = Folder("busy");
    const std::string target = (dir / "t.json").string();
    CSaveFile first;
    ASSERT_TRUE(first.Open(target));
    ASSERT_TRUE(first.Write("first"));
    ASSERT_TRUE(SaveFileAtomically(target, "second"));
    EXPECT_TRUE(fs::exists(first.TemporaryPath()));
    ASSERT_TRUE(first.Commit());
    EXPECT_EQ(qc::test::ReadFileBytes(target), "first");
    {
        CSaveFile dropped;
        ASSERT_TRUE(dropped.Open(target));
        ASSERT_TRUE(dropped.Write("dropped"));
    }
    EXPECT_EQ(Entries(dir), 1);
    EXPECT_EQ(qc::test::ReadFileBytes(target), "first");
}

// A target that became a device while its content was made is refused at the commit.
TEST(SaveFile, CommitChecksTheTargetAgain) {
    const fs::path dir = Folder("late");
    const std::string target = (dir / "late.bin").string();
    CSaveFile save;
    ASSERT_TRUE(save.Open(target));
    ASSERT_TRUE(save.Write("x"));
    ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    EXPECT_EQ(save.Commit().refusal, FileRefusal::kNotRegular);
    struct stat st {};
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(Entries(dir), 1);

    const std::string named = (dir / "named.bin").string();
    qc::test::WriteFileBytes(dir / "temp", "by a library");
    EXPECT_EQ(CommitTemporaryFile((dir / "temp").string(), target).refusal,
              FileRefusal::kNotRegular);
    EXPECT_FALSE(fs::exists(dir / "temp"));
    qc::test::WriteFileBytes(dir / "temp", "by a library");
    ASSERT_TRUE(CommitTemporaryFile((dir / "temp").string(), named));
    EXPECT_EQ(qc::test::ReadFileBytes(named), "by a library");
}

// The start-up sweep: in the folder and its subfolders down to the depth given, the leftovers of
// killed writes go (locked names however recent, unlocked ones when older than the process) while
// a live writer's file, a fresh unlocked name, the files of users and what lies deeper or behind a
// link stay.
TEST(SaveFile, TheStartUpSweepRemovesWhatKilledWritesLeft) {
    const fs::path top = Folder("sweep");
    const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
    const auto inAMinute = fs::file_time_type::clock::now() + std::chrono::minutes(1);
    struct Case {
        const char* path;
        LeftTemporary kind;
        bool old, held, removed;
    } const cases[] = {
        {"registry-user.json.tmp3141592653", LeftTemporary::kLocked, false, false, true},
        {"registry-user.json.tmp2718281828", LeftTemporary::kLocked, false, true, false},
        {"Templates/.p.vproj.9a966b68.tmp", LeftTemporary::kLocked, false, false, true},
        {"Templates/quillcut_0123456789abcdef.tmp", LeftTemporary::kLocked, false, false, true},
        {"Templates/LUTs/luts.xml.new", LeftTemporary::kUnlocked, true, false, true},
        {"Templates/LUTs/warm.cube.part4242", LeftTemporary::kUnlocked, true, false, true},
        {"Templates/templates_new.xml", LeftTemporary::kUnlocked, true, false, true},
        {"FileCache/Templates/glow.vproj.part", LeftTemporary::kUnlocked, true, false, true},
        {"FileCache/Templates/blur.vproj.part", LeftTemporary::kUnlocked, false, false, false},
        {"registry-user.json.tmp-a1B2c3", LeftTemporary::kUnlocked, true, false, true},
        {".p.vproj.saving", LeftTemporary::kUnlocked, true, false, true},
        {"a/b/c/deep.xml.tmp77", LeftTemporary::kLocked, false, false, true},
        {"a/b/c/d/deeper.xml.tmp77", LeftTemporary::kLocked, false, false, false},
        {"registry-user.json", LeftTemporary::kNone, true, false, false},
        {"notes.tmp", LeftTemporary::kNone, true, false, false},
        {"clip.tmp-1", LeftTemporary::kNone, true, false, false},
        {"quillcut_0123.tmp", LeftTemporary::kNone, true, false, false},
        {".tmp5", LeftTemporary::kNone, true, false, false},
        {"movie.partial", LeftTemporary::kNone, true, false, false},
    };
    std::vector<int> holds;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(KindOfLeftTemporary(fs::path(c.path).filename().string()), c.kind);
        fs::create_directories((top / c.path).parent_path());
        qc::test::WriteFileBytes(top / c.path, "left");
        // A new file is stamped ahead of the clock: the process's start time is known to the
        // second only, so a file written in that second must not pass for an older one.
        fs::last_write_time(top / c.path, c.old ? hourAgo : inAMinute);
        if (c.held) {
            holds.push_back(::open((top / c.path).c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(holds.back(), LOCK_EX | LOCK_NB), 0);
        }
    }
    // A link to a folder of leftovers is not followed.
    const fs::path elsewhere = Folder("elsewhere");
    qc::test::WriteFileBytes(elsewhere / "x.tmp1", "left");
    fs::create_directory_symlink(elsewhere, top / "linked");

    int removed = 0;
    for (const Case& c : cases)
        removed += c.removed;
    EXPECT_EQ(SweepLeftTemporaries(top.string() + "/", 3), removed);
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(top / c.path), !c.removed) << c.path;
    EXPECT_TRUE(fs::exists(elsewhere / "x.tmp1"));
    for (int fd : holds)
        ::close(fd);
    EXPECT_EQ(SweepLeftTemporaries((top / "missing").string(), 3), 0);
}

// The one copy the writers share: all of a file longer than one buffer arrives behind what out
// held; a missing source, a FIFO (which would wait for a writer) and a full disk are refused with
// the path in the message.
TEST(SaveFile, CopiesAFileIntoAnOpenFile) {
    const fs::path dir = Folder("copy-into");
    std::string bytes(200000, '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 7 + i / 251);
    const std::string from = (dir / "from.bin").string();
    ASSERT_TRUE(SaveFileAtomically(from, bytes));

    CSaveFile save;
    ASSERT_TRUE(save.Open((dir / "to.bin").string()));
    ASSERT_TRUE(save.Write("head"));
    ASSERT_TRUE(CopyFileInto(from, save.Fd()));
    ASSERT_TRUE(save.Commit());
    std::string copied;
    ASSERT_TRUE(ReadRegularFile((dir / "to.bin").string(), {1 << 20, "copy"}, copied));
    EXPECT_EQ(copied, "head" + bytes);

    const std::string fifo = (dir / "fifo").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(full, 0);
    struct Case {
        std::string from;
        int out;
        FileRefusal refusal;
    } cases[] = {
        {(dir / "missing.bin").string(), full, FileRefusal::kCannotOpen},
        {fifo, full, FileRefusal::kNotRegular},
        {from, full, FileRefusal::kCannotOpen}, // ENOSPC on the write
    };
    for (const Case& c : cases) {
        const FileResult result = CopyFileInto(c.from, c.out);
        EXPECT_EQ(result.refusal, c.refusal) << c.from;
        EXPECT_NE(result.message.find(c.from), std::string::npos) << result.message;
    }
    const FileResult onFull = CopyFileInto(from, full);
    EXPECT_EQ(onFull.error, ENOSPC);
    EXPECT_NE(onFull.message.find("no space left on the disk"), std::string::npos)
        << onFull.message;
    ::close(full);
}
