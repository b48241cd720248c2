/*
 * Drives project saving and opening against real files in a scratch folder, then against a cloud
 * store kept in memory. Results are read back by opening the written file in a fresh project or by
 * comparing bytes, so the checks see what reached the store and not what the saving object
 * remembers. Failures are provoked through a step hook, which can refuse a step, kill the process
 * at it or lock the file just written, and through a forked child with a small file size limit.
 * The cloud tests build on the file fixture and swap the client for a map of pseudo-paths.
 */
#include "model/project/Project.h"

#include <csignal>
#include <filesystem>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "OddFiles.h"
#include "base/appparams/AppParameters.h"
#include "base/fsutil/ShellFolders.h"
#include "model/project/ProjectTestDoubles.h"

namespace qc::project::testing {
namespace {

namespace fs = std::filesystem;

// Application parameters the save reads, registered for one test.
struct SaveParameters {
    // The table below holds this field's address, so a test switches the setting by assigning the
    // field, even after registration.
    std::int32_t createBackup = 1;
    std::int32_t unixMode = 0;
    // Registration passes a bare pointer without a length, so the empty last entry has to stay as
    // the end mark.
    base::AppParameterEntry table[3] = {
        {base::kAppParamBool, "CreateBackup", &createBackup, 1},
        {base::kAppParamBool, "SaveInUnixCompatibleMode", &unixMode, 0},
        {},
    };
    SaveParameters() { base::SetAppParameterTable(table); }
    // The table lives inside this object, so it must be unregistered here or the registered
    // pointer would outlive it.
    ~SaveParameters() { base::SetAppParameterTable(nullptr); }
};

// Gives each test a work folder and a project path X in it. A test may point X elsewhere, and
// SavedProject then follows, while Listing keeps looking at the work folder.
class ProjectSaveTest : public ProjectTest {
protected:
    void SetUp() override {
        ProjectTest::SetUp();
        folder = (test::TestRoot() / "work").string();
        fs::create_directories(folder);
        x = folder + "/movie.vproj";
    }
    // Leaves every other option at its default, which means a backup as the setting says, the path
    // adopted and the modified flag cleared on success.
    ProjectSaveContext Normal() {
        ProjectSaveContext c;
        c.withProjectData = true;
        return c;
    }
    // Saves a first version of X with the title given.
    ProjectRef SavedProject(const std::string& title) {
        ProjectRef p = NewProject(1);
        p->GetMetaTagsBlock().title = title;
        auto c = Normal();
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(p->SaveProject(x, c));
        return p;
    }
    // Opens the file in a new project, so nothing cached by the saving project can hide a bad
    // file. A failed or incomplete load yields a marker text instead of a title, which makes the
    // caller's comparison fail with a readable message.
    std::string TitleIn(const std::string& path) {
        ProjectRef p = CProject::CreateNew(nullptr, false);
        ProjectLoadContext ctx;
        int complete = 0;
        if (!p->OpenProject(path, &complete, ctx) || complete != 1)
            return "<not a complete project>";
        return p->GetTitle();
    }
    // Names whatever is in the work folder, so a side file left behind by a save shows up as an
    // extra entry.
    std::vector<std::string> Listing() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(folder))
            names.push_back(e.path().filename().string());
        // Directory iteration has no defined order, and the callers compare with a fixed list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // Built with the fixture before SetUp and destroyed after TearDown, so the parameters stay
    // registered for the whole test.
    SaveParameters params;
    std::string folder, x;
};

TEST_F(ProjectSaveTest, SavingOverAFileKeepsThePreviousOneAsBackup) {
    ProjectRef p = SavedProject("first");
    // Taken before the second save, which moves these bytes to the backup name.
    const std::string previous = test::ReadFileBytes(x);
    EXPECT_FALSE(p->IsModified());
    EXPECT_TRUE(p->HasFilePath());
    EXPECT_EQ(p->GetFilePath(), x);
    p->GetMetaTagsBlock().title = "second";
    p->SetModified(true);
    auto c = Normal();
    ASSERT_TRUE(p->SaveProject(x, c));
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole binary files.
    EXPECT_TRUE(test::ReadFileBytes(x + ".bak") == previous);
    EXPECT_EQ(TitleIn(x), "second");
    EXPECT_EQ(TitleIn(x + ".bak"), "first");
    EXPECT_TRUE(ReadProjectFileHeader(x, nullptr));
    EXPECT_FALSE(p->IsModified());
    EXPECT_EQ(Listing(), (std::vector<std::string>{"movie.vproj", "movie.vproj.bak"}));

    // The side file takes the project file's permission bits.
    ::chmod(x.c_str(), 0640);
    ASSERT_TRUE(p->SaveProject(x, c));
    struct stat st {};
    ASSERT_EQ(::stat(x.c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions with the setuid, setgid and
    // sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

// A "<file>.bak" that is not a regular file (a device as root, a link to one, a FIFO, a folder, a
// socket) is neither replaced nor removed: the save itself goes through and the node stays.
TEST_F(ProjectSaveTest, ABackupNameHeldByAnythingButAFileIsLeftAlone) {
    for (const test::SpecialFile& odd : test::MakeOddTargets(folder, "movie.vproj.bak")) {
        SCOPED_TRACE(odd.label);
        // X moves next to the odd node, so that the backup name of this X is exactly the path the
        // node occupies.
        x = fs::path(odd.path).parent_path().string() + "/movie.vproj";
        struct stat before {};
        // lstat looks at a link itself and not at its target, so replacing the link would be
        // noticed.
        ASSERT_EQ(::lstat(odd.path.c_str(), &before), 0);
        ProjectRef p = SavedProject("first");
        p->GetMetaTagsBlock().title = "second";
        p->SetModified(true);
        auto c = Normal();
        EXPECT_TRUE(p->SaveProject(x, c));
        EXPECT_EQ(TitleIn(x), "second");
        struct stat after {};
        ASSERT_EQ(::lstat(odd.path.c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT);
        // The type alone would not reveal a node deleted and made again with the same type; the
        // inode number ties it to the original one.
        EXPECT_EQ(after.st_ino, before.st_ino);
        std::vector<std::string> names;
        // Listing reads the work folder, whereas this case plays in the odd node's own parent
        // folder.
        for (const auto& e : fs::directory_iterator(fs::path(x).parent_path()))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"movie.vproj", "movie.vproj.bak"}));
    }
}

TEST_F(ProjectSaveTest, BackupChoicesOfCopiesAutosavesAndPacks) {
    ProjectRef p = SavedProject("first");
    p->SetModified(true);
    auto c = Normal();
    // The first save found no earlier file, so it is this second one that creates the backup
    // compared below.
    ASSERT_TRUE(p->SaveProject(x, c));
    const std::string goodBackup = test::ReadFileBytes(x + ".bak");

    // Opened from a copy: the backup stays as it was, and the flag clears.
    p->SetCopyOpened(true);
    ASSERT_TRUE(p->SaveProject(x, c));
    EXPECT_TRUE(test::ReadFileBytes(x + ".bak") == goodBackup);
    EXPECT_FALSE(p->IsCopyOpened());

    // Autosave to its own file: no backup, path, modified and copy flags unchanged.
    p->SetModified(true);
    p->SetCopyOpened(true);
    ProjectSaveContext autosave = Normal();
    // The three options are independent: no backup made, the project's path not changed to the
    // autosave path, and the modified flag not cleared.
    autosave.noBackup = autosave.keepPath = autosave.keepModified = true;
    const std::string autoPath = folder + "/movie.autosave.vproj";
    ASSERT_TRUE(p->SaveProject(autoPath, autosave));
    // Saved twice on purpose: a first save has no file to back up, so only the second could leave
    // a backup behind.
    ASSERT_TRUE(p->SaveProject(autoPath, autosave));
    EXPECT_FALSE(fs::exists(autoPath + ".bak"));
    EXPECT_EQ(p->GetFilePath(), x);
    EXPECT_TRUE(p->IsModified());
    EXPECT_TRUE(p->IsCopyOpened());

    // Pack elsewhere: path, copy flag and last save time unchanged, no backup.
    p->SetCopyOpened(true);
    // A recognisable value: a save that stamped its own time would overwrite 1000.
    p->SetLastSaveTime(1000);
    ProjectSaveContext pack = Normal();
    pack.pack = true;
    const std::string packed = folder + "/packed.vproj";
    ASSERT_TRUE(p->SaveProject(packed, pack));
    // Again the second save is the one that meets an existing file and could make a backup.
    ASSERT_TRUE(p->SaveProject(packed, pack));
    EXPECT_FALSE(fs::exists(packed + ".bak"));
    EXPECT_EQ(p->GetFilePath(), x);
    EXPECT_TRUE(p->IsCopyOpened());
    EXPECT_EQ(p->GetLastSaveTime(), 1000);

    // The setting off: no backup either.
    params.createBackup = 0;
    // The old backup goes first, so that finding none afterwards proves none was made.
    fs::remove(x + ".bak");
    // A set copy flag suppresses the backup by itself and would hide the effect of the setting.
    p->SetCopyOpened(false);
    ASSERT_TRUE(p->SaveProject(x, c));
    EXPECT_FALSE(fs::exists(x + ".bak"));
}

// A fault at one step of the save: X and X.bak stay as they were and the project stays modified.
TEST_F(ProjectSaveTest, FaultsLeaveTheFileAndBackupAsTheyWere) {
    // For each refused step: how often the save starts over from creating the storage, the log
    // text expected (null when the log is not checked), and whether the backup was already
    // replaced. Failing WriteComplete or Check is retried up to three attempts in all; the other
    // steps listed give up at once.
    const struct {
        SaveStep step;
        int attempts;
        const char* logged;
        bool backupMade = false;
    } cases[] = {
        {SaveStep::CreateStorage, 1, "Storage creating fail"},
        {SaveStep::WriteSettings, 1, nullptr},
        {SaveStep::WriteComplete, 3, "Fail to save project"},
        {SaveStep::Check, 3, "Storage opening after saving fail"},
        // Past the backup: the backup is the previous file.
        {SaveStep::Rename, 1, nullptr, true},
    };
    for (const auto& c : cases) {
        // A clean folder for each case, so files left by one case cannot satisfy or upset the
        // next.
        fs::remove_all(folder);
        fs::create_directories(folder);
        ProjectRef p = SavedProject("first");
        p->GetMetaTagsBlock().title = "second";
        auto ctx = Normal();
        ASSERT_TRUE(p->SaveProject(x, ctx));
        // At this point X holds "second" and its backup holds "first"; the failing save below
        // tries to write "third".
        const std::string before = test::ReadFileBytes(x), backup = test::ReadFileBytes(x + ".bak");

        const std::string other = folder + "/other.vproj";
        int attempts = 0;
        // Returning false makes the chosen step fail each time it is reached. Attempts are counted
        // at CreateStorage, including the one refused there, so that case expects 1.
        SetSaveStepHook([&](SaveStep step, const std::string&) {
            attempts += step == SaveStep::CreateStorage;
            return step != c.step;
        });
        CLogCapture log;
        p->GetMetaTagsBlock().title = "third";
        EXPECT_FALSE(p->SaveProject(x, ctx)) << int(c.step);
        EXPECT_TRUE(test::ReadFileBytes(x) == before) << int(c.step);
        // When Rename fails, the backup has already taken the previous X, so both files hold
        // "second". In the other cases the backup still holds "first".
        EXPECT_TRUE(test::ReadFileBytes(x + ".bak") == (c.backupMade ? before : backup))
            << int(c.step);
        EXPECT_TRUE(p->IsModified()) << int(c.step);
        EXPECT_EQ(attempts, c.attempts) << int(c.step);
        if (c.logged) {
            EXPECT_GT(log.Count(c.logged), 0) << int(c.step);
        }
        EXPECT_EQ(Listing(), (std::vector<std::string>{"movie.vproj", "movie.vproj.bak"}))
            << int(c.step);

        // Save as: the path is adopted only by a save that succeeded.
        EXPECT_FALSE(p->SaveProject(other, ctx));
        EXPECT_EQ(p->GetFilePath(), x);
        EXPECT_FALSE(fs::exists(other));
        // The hook refers to this round's local variables and would also fail the next round's
        // preparing saves, so it is removed before the round ends.
        SetSaveStepHook(nullptr);
    }
}

TEST_F(ProjectSaveTest, AMissingFolderOrAFullDiskFailsAndKeepsTheFile) {
    ProjectRef p = NewProject(1);
    CLogCapture log;
    auto ctx = Normal();
    EXPECT_FALSE(p->SaveProject(folder + "/no/such/folder/a.vproj", ctx));
    // Exactly one entry: a storage that cannot be created is not tried again.
    EXPECT_EQ(log.Count("Storage creating fail"), 1);
    EXPECT_TRUE(p->IsModified());

    // A child whose files may not grow past a few sectors: the engine reports a full medium.
    p = SavedProject("first");
    const std::string before = test::ReadFileBytes(x);
    // The extra scenes make the project larger, so the next save needs more room than the child is
    // allowed.
    for (int i = 0; i < 40; ++i)
        p->AddScene(SceneRef::Adopt(new CFakeScene));
    // The size limit holds for a whole process, so it is set in a child and the test runner stays
    // unrestricted.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // With SIGXFSZ ignored, a write past 16384 bytes returns an error instead of killing the
        // child, and the save can handle it like any failed write.
        rlimit limit{16384, 16384};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ProjectSaveContext c;
        c.withProjectData = true;
        // Assertions failing in the child would not reach the parent, so the outcome travels as
        // the exit code: 0 means the save failed and the project is still modified.
        const bool saved = p->SaveProject(x, c);
        ::_exit(!saved && p->IsModified() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // Tells a child that ended by itself from one killed by a signal, whose exit code would mean
    // nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The child worked on the same file system, so the parent sees the very file the failed save
    // left.
    EXPECT_TRUE(test::ReadFileBytes(x) == before);
}

// Another process holds the written file while the save opens it again.
class HeldSideFileTest : public ProjectSaveTest {
protected:
    // A child that locks the file, tells the parent and holds it for the time given.
    pid_t HoldFile(const std::string& path, int holdMs) {
        // The pipe orders the two processes: the parent blocks in read until the child has its
        // lock and writes one byte. Without it the save could reopen the file before it is locked.
        int ready[2];
        EXPECT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            const int fd = ::open(path.c_str(), O_RDONLY);
            ::flock(fd, LOCK_EX);
            char c = 1;
            (void)::write(ready[1], &c, 1);
            ::usleep(useconds_t(holdMs) * 1000);
            ::_exit(0);
        }
        char c = 0;
        (void)::read(ready[0], &c, 1);
        ::close(ready[0]);
        ::close(ready[1]);
        return child;
    }
};

TEST_F(HeldSideFileTest, ABriefHoldIsWaitedForAndALongOneFailsTheSave) {
    ProjectRef p = SavedProject("first");
    const std::string before = test::ReadFileBytes(x);
    // Also serves as the "not started yet" mark, so the hook starts one holder even if the step is
    // reached again.
    pid_t holder = -1;
    SetSaveStepHook([&](SaveStep step, const std::string& path) {
        // CloseWritten hands over the path of the file just written, before the save opens it
        // again, so the lock is in place for that opening.
        if (step == SaveStep::CloseWritten && holder < 0)
            holder = HoldFile(path, 500);
        return true;
    });
    {
        CLogCapture log;
        p->GetMetaTagsBlock().title = "second";
        auto ctx = Normal();
        EXPECT_TRUE(p->SaveProject(x, ctx));
        // An entry for count 0 proves the save really met the lock; the missing count 100 shows it
        // got through before giving up.
        EXPECT_GT(log.Count("Storage opening for saving fail, count = 0"), 0);
        EXPECT_EQ(log.Count("Storage opening for saving fail, count = 100"), 0);
        EXPECT_EQ(TitleIn(x), "second");
    }
    ::waitpid(holder, nullptr, 0);

    // Set back so that the second hook starts a holder of its own.
    holder = -1;
    SetSaveStepHook([&](SaveStep step, const std::string& path) {
        // A minute outlasts the save's waiting. The holder is killed once the save has returned,
        // so the test does not wait for it.
        if (step == SaveStep::CloseWritten && holder < 0)
            holder = HoldFile(path, 60000);
        return true;
    });
    const std::string second = test::ReadFileBytes(x);
    CLogCapture log;
    p->GetMetaTagsBlock().title = "third";
    auto ctx = Normal();
    EXPECT_FALSE(p->SaveProject(x, ctx));
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    // Counting starts at 0, so one entry for 99 and none for 100 mean a hundred tries in a single
    // round.
    EXPECT_EQ(log.Count("Storage opening for saving fail, count = 99"), 1);
    EXPECT_EQ(log.Count("Storage opening for saving fail, count = 100"), 0);
    // X must still be the result of the brief hold, titled "second", and not the "third" of the
    // failed save.
    EXPECT_TRUE(test::ReadFileBytes(x) == second);
    EXPECT_TRUE(p->IsModified());
    (void)before;
}

// A save killed at any step leaves X as the previous or the new complete project and X.bak as the
// previous X (or as it was); the next save cleans up after it.
TEST_F(ProjectSaveTest, ASaveKilledAtAnyStepLosesNothing) {
    // Each step gets its own folder and child, because a killed process cannot go on to the next
    // step.
    for (SaveStep kill :
         {SaveStep::CreateStorage, SaveStep::WriteSettings, SaveStep::CloseWritten,
          SaveStep::ReopenForUpdate, SaveStep::WriteComplete, SaveStep::ReopenForCheck,
          SaveStep::Check, SaveStep::Backup, SaveStep::Rename}) {
        fs::remove_all(folder);
        fs::create_directories(folder);
        ProjectRef p = SavedProject("first");
        p->GetMetaTagsBlock().title = "second";
        auto ctx = Normal();
        ASSERT_TRUE(p->SaveProject(x, ctx));
        const std::string previous = test::ReadFileBytes(x);
        const std::string oldBackup = test::ReadFileBytes(x + ".bak");

        // The child saves with its own copy of the project, so the parent's object is untouched by
        // the kill and can do the cleaning save below.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // SIGKILL cannot be caught, so no destructor or clean-up code runs and the files stay
            // as they were at that moment.
            SetSaveStepHook([kill](SaveStep step, const std::string&) {
                if (step == kill)
                    ::raise(SIGKILL);
                return true;
            });
            p->GetMetaTagsBlock().title = "third";
            ProjectSaveContext c;
            c.withProjectData = true;
            p->SaveProject(x, c);
            ::_exit(3);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // The child exits with 3 if the save returns, so a step that was never reached fails here
        // instead of passing unnoticed.
        ASSERT_TRUE(WIFSIGNALED(status)) << int(kill);

        const std::string title = TitleIn(x);
        EXPECT_TRUE(title == "second" || title == "third") << int(kill) << " " << title;
        const std::string backup = test::ReadFileBytes(x + ".bak");
        // The hook runs before the work of its step: killed at Backup, the old backup is still
        // there. Killed at Rename, the backup has already become the previous X, titled "second".
        EXPECT_TRUE(backup == (kill == SaveStep::Rename ? previous : oldBackup)) << int(kill);

        p->GetMetaTagsBlock().title = "fourth";
        ASSERT_TRUE(p->SaveProject(x, ctx)) << int(kill);
        EXPECT_EQ(TitleIn(x), "fourth");
        // No third name may remain, so the side file abandoned by the killed save has been reused
        // or removed.
        EXPECT_EQ(Listing(), (std::vector<std::string>{"movie.vproj", "movie.vproj.bak"}))
            << int(kill);
    }
}

TEST_F(ProjectSaveTest, UnixCompatibleModeWritesRecordStreams) {
    params.unixMode = 1;
    ProjectRef p = SavedProject("records");
    CStorageReader r = CStorageReader::OpenFileStorage(x, false);
    std::vector<STATSTG> elements;
    ASSERT_EQ(r.GetStorage()->EnumElements(&elements), S_OK);
    // Both flags gather over all elements, since the order of enumeration does not matter here.
    bool record = false, propertySet = false;
    for (const auto& e : elements) {
        record |= e.name == "59amn41b15d401iaea332g7m5i2d";
        // Names of OLE property set streams begin with the character 5, so one such name would
        // mean property sets were written. The empty name is tested first because it has no first
        // character.
        propertySet |= !e.name.empty() && e.name[0] == '\x05';
    }
    EXPECT_TRUE(record);
    EXPECT_FALSE(propertySet);
    // The reader is closed before the same file is opened again as a project.
    r.Close();
    EXPECT_EQ(TitleIn(x), "records");
    EXPECT_TRUE(ReadProjectFileHeader(x, nullptr));
}

TEST_F(ProjectSaveTest, OpeningSetsPathAndTouchesTheFile) {
    ProjectRef saved = SavedProject("first");
    ::utimensat(AT_FDCWD, x.c_str(), nullptr, 0);
    // Access and modification time both go back to second 1000, so any new stamp stands out
    // without waiting for the clock.
    timespec old[2] = {{1000, 0}, {1000, 0}};
    ::utimensat(AT_FDCWD, x.c_str(), old, 0);
    ProjectRef p = CProject::CreateNew(nullptr, false);
    ProjectLoadContext ctx;
    int complete = 0;
    ASSERT_TRUE(p->OpenProject(x, &complete, ctx));
    EXPECT_EQ(complete, 1);
    EXPECT_EQ(p->GetFilePath(), x);
    EXPECT_TRUE(p->HasFilePath());
    EXPECT_FALSE(p->IsCloudProject());
    struct stat st {};
    ::stat(x.c_str(), &st);
    EXPECT_GT(st.st_atim.tv_sec, 1000);
    // Opening may move the access time but must not make the file look edited.
    EXPECT_EQ(st.st_mtim.tv_sec, 1000);
}

// ---- Cloud

// A cloud store in memory: files by pseudo-path.
class CFakeCloud : public ICloudClient {
public:
    std::map<std::string, std::string> files;
    // In call order. A delete is recorded even when nothing was there to delete.
    std::vector<std::string> created, deleted;
    bool failUpload = false;
    std::int64_t nextId = 100;

    // The number is fixed at 7 and the name is what follows the last backslash, so a pseudo-path
    // ending in "\7\movie.vproj" gives 7 and "movie.vproj".
    std::optional<std::pair<std::int64_t, std::string>>
    ResolveCloudPath(const std::string& path) override {
        if (!IsCloudPath(path))
            return std::nullopt;
        const auto at = path.rfind('\\');
        return std::pair<std::int64_t, std::string>{7, path.substr(at + 1)};
    }
    CloudNodePtr FindCloudFileByPath(const std::string& path) override {
        return files.count(path) ? std::make_shared<CloudNode>(CloudNode{1, path}) : nullptr;
    }
    // Refuses a name in use. The new entry is empty until its upload, so an upload that fails
    // leaves an empty file for the caller to delete.
    CloudNodePtr CreateCloudFileByPath(const std::string& path) override {
        if (files.count(path))
            return nullptr;
        files[path];
        created.push_back(path);
        return std::make_shared<CloudNode>(CloudNode{nextId++, path});
    }
    bool DeleteCloudFileByPath(const std::string& path) override {
        deleted.push_back(path);
        return files.erase(path) != 0;
    }
    // Does not overwrite: a taken target name fails the move. A rotation therefore has to free
    // each name before moving the next file to it.
    bool MoveCloudFileByPath(const std::string& from, const std::string& to) override {
        if (!files.count(from) || files.count(to))
            return false;
        files[to] = files[from];
        files.erase(from);
        return true;
    }
    void SetCurrentNode(const CloudNodePtr&) override {}
    bool UploadContent(const std::string& local, const std::string&,
                       const CloudNodePtr& node) override {
        // Recorded before the failure is simulated, so the local file can be traced after a failed
        // upload too.
        uploadedFrom = local;
        if (failUpload)
            return false;
        files[node->name] = test::ReadFileBytes(local);
        return true;
    }
    bool DownloadCloudFile(const CloudNodePtr& node, const std::string& local) override {
        downloadedTo = local;
        test::WriteFileBytes(local, files[node->name]);
        return true;
    }
    bool DeleteCloudFile(const CloudNodePtr& node) override {
        deleted.push_back(node->name);
        return files.erase(node->name) != 0;
    }
    std::string uploadedFrom, downloadedTo;
};

class CloudSaveTest : public ProjectSaveTest {
protected:
    // Sets keepModified as well, so a successful cloud save leaves the modified flag alone.
    ProjectSaveContext Cloud() {
        ProjectSaveContext c = Normal();
        c.cloud = true;
        c.keepModified = true;
        c.cloudClient = cloud;
        return c;
    }
    // Projects are opened by path, so the bytes pass through a local file that is removed again
    // afterwards.
    std::string TitleOf(const std::string& bytes) {
        const std::string path = folder + "/from-cloud.vproj";
        test::WriteFileBytes(path, bytes);
        const std::string title = TitleIn(path);
        fs::remove(path);
        return title;
    }
    // Searches the shell's temporary folder for the marker in file names; a single hit means a
    // save or an open left its local copy behind.
    bool NoTemporaryFiles() {
        const std::string tmp = fsutil::GetShellFolder(fsutil::QC_FOLDER_TEMP, false);
        for (const auto& e : fs::directory_iterator(tmp))
            if (e.path().filename().string().find("zarnik") != std::string::npos)
                return false;
        return true;
    }

    std::shared_ptr<CFakeCloud> cloud = std::make_shared<CFakeCloud>();
    // Unescaped, this has two backslashes, a dot, the store name, the number 7 and the file name.
    // It is the form the refused paths below break in different places.
    const std::string c = "\\\\.\\zarnik_cloud\\7\\movie.vproj";
};

TEST_F(CloudSaveTest, UploadsUnderATemporaryNameThenRotatesTheBackups) {
    ProjectRef p = NewProject(1);
    // After "one" there is one file; after "two" the backup holds "one"; after "three" the files
    // hold "three", "two" and "one" from the newest to the oldest.
    for (const char* title : {"one", "two", "three"}) {
        p->GetMetaTagsBlock().title = title;
        auto ctx = Cloud();
        ASSERT_TRUE(p->SaveProject(c, ctx)) << title;
        // The node was created under another name, so the target name only appears through a move
        // once the content is uploaded.
        EXPECT_NE(cloud->created.back(), c);
        EXPECT_TRUE(NoTemporaryFiles());
        EXPECT_FALSE(fs::exists(cloud->uploadedFrom));
    }
    // Three entries exactly, so no temporary name stays in the store.
    EXPECT_EQ(cloud->files.size(), 3u);
    EXPECT_EQ(TitleOf(cloud->files[c]), "three");
    EXPECT_EQ(TitleOf(cloud->files[c + ".bak"]), "two");
    EXPECT_EQ(TitleOf(cloud->files[c + ".bak.bak"]), "one");
    EXPECT_TRUE(p->IsCloudProject());
    EXPECT_EQ(p->GetCloudPath(), c);

    // A failed upload removes its node and moves nothing.
    const auto before = cloud->files;
    cloud->failUpload = true;
    p->GetMetaTagsBlock().title = "four";
    auto ctx = Cloud();
    EXPECT_FALSE(p->SaveProject(c, ctx));
    // Compares names and contents, so neither a rotated backup nor a left-over empty node would
    // pass.
    EXPECT_EQ(cloud->files, before);
    EXPECT_EQ(cloud->deleted.back(), cloud->created.back());
    EXPECT_TRUE(NoTemporaryFiles());
    EXPECT_TRUE(p->IsModified());

    // Opening reads a temporary copy and keeps the pseudo-path.
    cloud->failUpload = false;
    ProjectRef q = CProject::CreateNew(nullptr, false);
    ProjectLoadContext load;
    load.cloud = true;
    load.cloudClient = cloud;
    // The completeness result is optional: null is passed for it here.
    ASSERT_TRUE(q->OpenProject(c, nullptr, load));
    EXPECT_EQ(q->GetTitle(), "three");
    EXPECT_EQ(q->GetCloudPath(), c);
    EXPECT_TRUE(q->IsCloudProject());
    EXPECT_FALSE(fs::exists(cloud->downloadedTo));
    EXPECT_TRUE(NoTemporaryFiles());
}

TEST_F(CloudSaveTest, RefusesPathsThatAreNotCloudPaths) {
    // In turn: a local path, a number part that is not a number, an empty file name, and no file
    // name part at all.
    for (const char* bad : {"/tmp/movie.vproj", "\\\\.\\zarnik_cloud\\x\\a.vproj",
                            "\\\\.\\zarnik_cloud\\7\\", "\\\\.\\zarnik_cloud\\7"}) {
        ProjectRef p = NewProject(1);
        auto ctx = Cloud();
        EXPECT_FALSE(p->SaveProject(bad, ctx)) << bad;
        ProjectLoadContext load;
        load.cloud = true;
        load.cloudClient = cloud;
        EXPECT_FALSE(p->OpenProject(bad, nullptr, load)) << bad;
    }
    ProjectRef p = NewProject(1);
    // Here the path is good but no client is given, which must be refused as well.
    ProjectSaveContext noClient = Normal();
    noClient.cloud = true;
    EXPECT_FALSE(p->SaveProject(c, noClient));
    EXPECT_TRUE(cloud->files.empty());
}

TEST(ProjectRates, FindRateRowTakesTheLastRowNotAbove) {
    // Row 0 is the catch-all for rates below 8000, and the row with the null name ends the table.
    const RateRow rates[] = {{"-", 0},         {"8000", 8000},   {"11025", 11025}, {"22050", 22050},
                             {"44100", 44100}, {"48000", 48000}, {nullptr, 0}};
    EXPECT_EQ(FindRateRow(rates, 7999), 0);
    EXPECT_EQ(FindRateRow(rates, 8000), 1);
    // One below 44100 still belongs to the 22050 row, which is index 3.
    EXPECT_EQ(FindRateRow(rates, 44099), 3);
    // A rate above the whole table gives the last real row, 48000 at index 5, and not the end
    // mark.
    EXPECT_EQ(FindRateRow(rates, 96000), 5);
}

} // namespace
} // namespace qc::project::testing
