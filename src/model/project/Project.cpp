/*
 * Builds live projects, opens them from a local or cloud path, saves them, and trims their media
 * caches. A save goes from SaveProject to SaveLocal or SaveToCloud; both have WriteVerified
 * produce a checked side file, move it into place and end in AfterSave, which updates paths, times
 * and flags. Until that move the target keeps its old content, so the order of write, mark, check,
 * backup and rename must stay. A cloud project passes through a private temporary file in both
 * directions. The save steps share one process-wide hook that can fail them.
 */
#include "model/project/Project.h"

#include "model/project/ProjectsManager.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "base/appparams/AppParameters.h"
#include "base/fsutil/FileTimes.h"
#include "base/fsutil/ShellFolders.h"
#include "base/support/CloudPath.h"
#include "base/sysinfo/MemoryStatus.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"
#include "platform/win/Text.h"

namespace qc::project {
namespace {

// Function-local static, so the hook exists from its first use, whatever order other static
// objects are built in.
SaveStepHook& Hook() {
    static SaveStepHook hook;
    return hook;
}

// True when no hook is set, so normal saves pass. Some callers ignore the result: those steps are
// only points where a test can stop the process.
bool Step(SaveStep step, const std::string& path) {
    return !Hook() || Hook()(step, path);
}

// The save's log lines name the save, whichever helper writes them.
#define QC_SAVE_LOG_ERROR(...)                                                                     \
    ::qc::log::Write(::qc::log::Error, __FILE__, __LINE__, "bool CProject::SaveProject()",         \
                     __VA_ARGS__)

// Counts whole rounds of write, mark and check. Only a failed mark or check starts another round;
// a failed create or write ends the save at once.
constexpr int kSaveAttempts = 3;
// Counts opens, not pauses: 100 opens have 99 pauses of 20 ms, about 2 s. WriteVerified makes two
// such calls per attempt, so three attempts can block for about 12 s.
constexpr int kOpenRetries = 100;
constexpr auto kOpenRetryDelay = std::chrono::milliseconds(20);

// "/a/p" gives "/a". A bare "p" has no parent and gives ".", so that names built as folder + "/" +
// name stay relative instead of landing in the root.
std::string FolderOf(const std::string& path) {
    const std::filesystem::path p(path);
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// Flushes the directory entry itself. A rename or link is atomic but may be lost in a power cut
// until its folder is synced. Callers treat this as best effort and ignore the result.
int FsyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int rc = ::fsync(fd);
    ::close(fd);
    return rc;
}

// Removes a file that a killed save left, unless a live writer still holds it.
void RemoveUnlocked(const std::string& path) {
    // O_NOFOLLOW refuses a symbolic link under this name, and O_NONBLOCK keeps the open from
    // hanging on a FIFO without a writer.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return;
    struct stat st {};
    // The lock is tried without waiting; a file locked by another holder stays. The unlink comes
    // before the close, so the lock is still held while the name goes away.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(path.c_str());
    ::close(fd);
}

// Copies a file with its owner, group and permission bits and flushes the copy.
bool CopyFileSynced(const std::string& from, const std::string& to) {
    struct stat st {};
    if (::stat(from.c_str(), &st) != 0)
        return false;
    // O_EXCL makes the open fail if the name already exists. The copy starts as 0600, so nobody
    // else can read it before the source's owner and mode are applied.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    if (ok)
        (void)qc::fsutil::KeepOwnerAndMode(out, st.st_uid, st.st_gid, st.st_mode & 07777, to);
    ok = ok && qc::fsutil::CopyFileInto(from, out);
    ok = ok && ::fsync(out) == 0;
    if (out >= 0)
        ok = ::close(out) == 0 && ok;
    // close is called first in the expression, so the descriptor is released even when an earlier
    // step failed, and an error reported by close also fails the copy.
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

// "<file>.bak" becomes the file's previous version: a hard link made under a temporary name and
// renamed over the backup, so the file itself never disappears and a killed save leaves the
// backup whole.
bool MakeBackup(const std::string& path, const std::string& backup) {
    // For "/a/p.bak" this is "/a/.p.bak.linking". It lies in the same folder as the backup, so the
    // later rename stays within one file system.
    const std::string temporary =
        FolderOf(backup) + "/." + std::filesystem::path(backup).filename().string() + ".linking";
    // Only a regular file (or nothing) is replaced or removed under those names: a device, FIFO,
    // folder or link someone put there stays as it is, and the backup is not made.
    for (const std::string* name : {&backup, &temporary}) {
        struct stat st {};
        // lstat looks at the name itself, so a symbolic link is refused even when it points to a
        // regular file. A missing name passes.
        if (::lstat(name->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            QC_SAVE_LOG_ERROR("Not a regular file, left as it is: %s", name->c_str());
            return false;
        }
    }
    ::unlink(temporary.c_str());
    bool made = ::link(path.c_str(), temporary.c_str()) == 0;
    // These errors mean that a link can't be made here: refused or unsupported by the file system,
    // across devices, or too many links. Any other error, such as a missing source, fails the
    // backup without a copy.
    if (!made && (errno == EPERM || errno == EXDEV || errno == EMLINK || errno == EOPNOTSUPP))
        made = CopyFileSynced(path, temporary);
    if (made && ::rename(temporary.c_str(), backup.c_str()) != 0)
        made = false;
    // A rename between two links of one file does nothing: the backup already is the file.
    ::unlink(temporary.c_str());
    // After a successful rename the temporary name is already gone and the unlink above does
    // nothing.
    if (made)
        FsyncFolder(FolderOf(backup));
    return made;
}

// Opens the file again after a write, retrying while another holder shares it.
CStorageReader OpenWithRetries(const std::string& path, bool forWriting, const char* what) {
    // Returns the last reader even when it failed, so callers must check IsFailed. Only a sharing
    // violation is retried; other errors come back after the first try.
    for (int retry = 0;; ++retry) {
        CStorageReader storage = CStorageReader::OpenFileStorage(path, forWriting);
        if (!storage.IsFailed())
            return storage;
        QC_SAVE_LOG_ERROR("Storage opening for %s fail, count = %i", what, retry);
        if (storage.GetResult() != STG_E_SHAREVIOLATION || retry + 1 >= kOpenRetries)
            return storage;
        std::this_thread::sleep_for(kOpenRetryDelay);
    }
}

// A new private temporary file ("zarnik" + six characters) in the temporary folder, mode 0600.
std::string MakeTemporaryFile() {
    // The name is appended directly, so the folder string has to end with its separator. mkstemp
    // replaces the six X in place and creates the file, which reserves the name.
    std::string pattern = fsutil::GetShellFolder(fsutil::QC_FOLDER_TEMP, false) + "zarnikXXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

// Deletes the file when it goes out of scope, on every return path. Don't copy it: each copy would
// delete the same path.
struct TemporaryFile {
    std::string path;
    ~TemporaryFile() {
        if (!path.empty())
            ::unlink(path.c_str());
    }
};

} // namespace

// Replaces the one hook of the process; an empty function removes it.
void SetSaveStepHook(SaveStepHook hook) {
    Hook() = std::move(hook);
}

bool IsCloudPath(const std::string& path) {
    return cloud::IsCloudPath(path, true);
}

std::string MakeCloudPath(std::int64_t folderId, const std::string& name) {
    return cloud::FormatCloudPath({folderId, name});
}

// "/a/p" gives "/a/.p.saving". Being in the same folder is what lets a plain rename replace the
// project file.
std::string SavingSidePath(const std::string& path) {
    return FolderOf(path) + "/." + std::filesystem::path(path).filename().string() + ".saving";
}

// An unreadable memory status counts as not low, so ReleaseMediaCaches then spares the current
// scene.
bool IsMemoryStillLow() {
    const auto status = sysinfo::ReadMemoryStatus();
    return status &&
           sysinfo::IsLowMemory(sysinfo::GetMemoryThresholds(status->ullTotalVirtual).low);
}

// Row 0 is skipped without reading its label, so the table needs it plus the null-label end row.
// With values 10, 20 and 30 in rows 1 to 3, 25 gives 2 and 5 gives 0. The scan doesn't stop early:
// in an unsorted table the last matching row wins, not the nearest.
int FindRateRow(const RateRow* table, int value) {
    int found = 0;
    for (int i = 1; table[i].label; ++i)
        if (table[i].value <= value)
            found = i;
    return found;
}

// ---- CProject
// -------------------------------------------------------------------------------------------

CProject::CProject(std::shared_ptr<IProjectLibrary> library, CDiagramClipboardHandler* clipboard,
                   bool pickFileName)
    : CProjectSettings(clipboard) {
    if (!library) {
        // The factory receives this project while it is still being constructed: InitDefaults has
        // not run and no library is set, so it must not rely on either.
        LibraryFactory& factory = GetProjectServices().createLibrary;
        library = factory ? factory(this) : std::make_shared<CStoredLibrary>();
    }
    SetLibrary(std::move(library));
    m_LastSaveTime = std::time(nullptr);
    // Called from a constructor, so this runs CProject's own version even for a derived class.
    InitDefaults(pickFileName);
    // Reseeds the process-wide rand sequence, from which SaveToCloud takes its temporary upload
    // names.
    std::srand(unsigned(std::time(nullptr)));
}

ProjectRef CProject::Create(std::shared_ptr<IProjectLibrary> library,
                            CDiagramClipboardHandler* clipboard, bool pickFileName) {
    return ProjectRef::Adopt(new CProject(std::move(library), clipboard, pickFileName));
}

ProjectRef CProject::CreateNew(CDiagramClipboardHandler* clipboard, bool pickFileName) {
    return Create(nullptr, clipboard, pickFileName);
}

// The auxiliary flag also keeps TouchLastAccess from changing the time of a file opened into this
// project.
ProjectRef CreateAuxiliaryProject(CDiagramClipboardHandler* clipboard) {
    ProjectRef project = CProject::CreateNew(clipboard, false);
    project->SetAuxiliary(true);
    project->SetEditable(false);
    if (project->GetLibrary())
        project->GetLibrary()->DetachEventor();
    return project;
}

void CProject::InitDefaults(bool pickFileName) {
    CProjectSettings::InitDefaults(pickFileName);
}

void CProject::TouchLastAccess() {
    // A project opened from the cloud has no local file path, so it leaves here too.
    if (!m_HasFilePath || IsAuxiliary())
        return;
    m_LastSaveTime = std::time(nullptr);
    fsutil::SetFileTimeFromUnix(GetFilePath(), fsutil::kFileTimeAccess,
                                std::int64_t(m_LastSaveTime));
}

// ---- Opening
// --------------------------------------------------------------------------------------------

bool CProject::OpenProject(const std::string& path, int* isComplete, ProjectLoadContext& context) {
    InitDefaults(false);
    if (!path.empty())
        QC_LOG_INFO("Open project: %s", path.c_str());
    // Declared before the storage, so it is destroyed after it and the downloaded copy outlives
    // its reader.
    TemporaryFile temporary;
    std::string readPath = path;
    if (context.cloud) {
        if (!context.cloudClient || !IsCloudPath(path))
            return false;
        const auto resolved = context.cloudClient->ResolveCloudPath(path);
        if (!resolved)
            return false;
        temporary.path = MakeTemporaryFile();
        if (temporary.path.empty())
            return false;
        // The lookup path is built again from the resolved folder id and name, the same form
        // SaveToCloud uses for the project's node.
        const CloudNodePtr node = context.cloudClient->FindCloudFileByPath(
            MakeCloudPath(resolved->first, resolved->second));
        if (!node || !context.cloudClient->DownloadCloudFile(node, temporary.path))
            return false;
        readPath = temporary.path;
    }
    // Shared reading applies to local files only; the downloaded copy is private to this call.
    CStorageReader storage = context.sharedRead && !context.cloud
                                 ? CStorageReader::OpenSharedFileStorage(readPath)
                                 : CStorageReader::OpenFileStorage(readPath, false);
    if (storage.IsFailed())
        return false;
    // The path is set before the settings are read and stays set if that read fails. A failure
    // before this point leaves the path members unassigned by this function.
    if (context.cloud)
        MutableCloudPath() = path;
    else
        MutableFilePath() = path;
    const bool result = CProjectSettings::OpenProject(storage, isComplete, context);
    if (context.cloud)
        m_HasCloudPath = true;
    else
        m_HasFilePath = true;
    // Must follow the flags above, since TouchLastAccess does nothing until m_HasFilePath is set.
    if (result)
        TouchLastAccess();
    storage.Close();
    return result;
}

bool ReadProjectFileHeader(const std::string& path, std::string* uid) {
    CStorageReader storage = CStorageReader::OpenFileStorage(path, false);
    return !storage.IsFailed() && ReadProjectHeader(storage, uid);
}

bool ReadProjectUID(const std::string& path, std::string& uid) {
    uid.clear();
    CStorageReader storage = CStorageReader::OpenFileStorage(path, false);
    if (storage.IsFailed())
        return false;
    // The header's result is ignored: an incomplete file can still yield its UID, and only an
    // empty UID means failure.
    ReadProjectHeader(storage, &uid);
    return !uid.empty();
}

// ---- Saving
// ---------------------------------------------------------------------------------------------

bool CProject::SaveProject(const std::string& path, ProjectSaveContext& context) {
    // Worked out before the save because AfterSave clears the copy-opened flag. Packing, a project
    // opened as a copy, noBackup or "CreateBackup" 0 each suppress the backup.
    const bool backupDue = !context.pack && base::GetAppParameterInt("CreateBackup", 1) != 0 &&
                           !IsCopyOpened() && !context.noBackup;
    const bool result =
        context.cloud ? SaveToCloud(path, context, backupDue) : SaveLocal(path, context, backupDue);
    // The project counts as modified again, so the unsaved state isn't lost. The last save time
    // moves on failure as well, except when packing.
    if (!result) {
        SetModified(true);
        if (!context.pack)
            m_LastSaveTime = std::time(nullptr);
    }
    return result;
}

// Writes the project into the side file, marks it complete and checks it, up to three times.
// True when the side file holds the verified project.
bool CProject::WriteVerified(const std::string& side, const std::string& path,
                             ProjectSaveContext& context) {
    // Read once, so that every attempt writes the same storage format.
    const bool recordStreams = base::GetAppParameterInt("SaveInUnixCompatibleMode", 0) != 0;
    struct stat target {};
    const bool targetExists = ::stat(path.c_str(), &target) == 0;
    for (int attempt = 0; attempt < kSaveAttempts; ++attempt) {
        // The side file takes the project file's owner, group and permission bits.
        RemoveUnlocked(side);
        // The side file is created ahead of the writer, so it carries the right owner and mode
        // before any project data is in it. For a cloud save the target is the 0600 temporary
        // file. If this step fails, the save still goes on.
        if (targetExists) {
            const int fd = ::open(side.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) {
                (void)qc::fsutil::KeepOwnerAndMode(fd, target.st_uid, target.st_gid,
                                                   target.st_mode & 07777, path);
                ::close(fd);
            }
        }
        // A failed step gives a writer that already holds an error, so a test takes the same path
        // as a real creation failure.
        CStorageWriter writer = Step(SaveStep::CreateStorage, side)
                                    ? CStorageWriter::CreateFileStorage(side, true, recordStreams)
                                    : CStorageWriter(nullptr, STG_E_ACCESSDENIED, recordStreams);
        if (writer.IsFailed()) {
            QC_SAVE_LOG_ERROR("Storage creating fail");
            return false;
        }
        if (context.progress)
            context.progress->SetPos(0);
        bool result = Step(SaveStep::WriteSettings, side) &&
                      CProjectSettings::SaveProject(writer, path, context);
        // Commit stands first so that it runs even after a failed write; its own failure also
        // fails the save. The writer must be closed before the file is opened again below.
        result = writer.Commit() && result;
        writer.Close();
        if (!result)
            return false;
        Step(SaveStep::CloseWritten, side);

        Step(SaveStep::ReopenForUpdate, side);
        bool complete = false;
        {
            // The scope ends this reader before the check opens the file. "IsComplete" is set in a
            // separate pass, so a save killed while writing leaves a file that isn't marked
            // complete.
            CStorageReader storage = OpenWithRetries(side, true, "saving");
            if (!storage.IsFailed()) {
                auto section = storage.OpenPropertiesForUpdate(kProjectSettingsFmtid);
                if (!section.IsPropertiesFailed())
                    complete =
                        Step(SaveStep::WriteComplete, side) && section.WriteInt("IsComplete", 1);
                section.ReleaseProperties();
                // The mark counts only if it was both written and committed; commit runs in either
                // case.
                complete = storage.Commit() && complete;
                storage.Close();
            }
        }

        Step(SaveStep::ReopenForCheck, side);
        bool checked = false;
        {
            // Reads the file back through a fresh read-only storage, so the check sees what was
            // written and not the state of the earlier reader.
            CStorageReader storage = OpenWithRetries(side, false, "checking");
            if (!storage.IsFailed()) {
                checked = Step(SaveStep::Check, side) && ReadProjectHeader(storage, nullptr);
                if (!checked)
                    QC_SAVE_LOG_ERROR("Storage opening after saving fail");
                storage.Close();
            }
        }
        // Both passes must succeed in the same attempt. Otherwise the next attempt writes the
        // whole file again.
        if (complete && checked)
            return true;
        if (!complete)
            QC_SAVE_LOG_ERROR("Fail to save project");
    }
    return false;
}

bool CProject::SaveLocal(const std::string& named, ProjectSaveContext& context, bool backupDue) {
    // Saved through a link, the file it names is replaced (beside it, with its backup there) and
    // the link kept; a device, FIFO or folder is never written.
    qc::fsutil::SaveTarget target;
    // From here on the side file, backup and rename use the resolved file. With a link "l" to
    // "/b/p", they are "/b/.p.saving", "/b/p.bak" and "/b/p".
    if (const qc::fsutil::FileResult resolved = qc::fsutil::ResolveSaveTarget(named, target);
        !resolved) {
        QC_SAVE_LOG_ERROR("%s", resolved.message.c_str());
        return false;
    }
    const std::string& path = target.file;
    const std::string side = SavingSidePath(path);
    bool result = WriteVerified(side, path, context);
    if (result) {
        // The backup is made only once the new file is known good, so a failed save leaves it
        // as it was.
        if (backupDue && ::access(path.c_str(), F_OK) == 0 && Step(SaveStep::Backup, path) &&
            !MakeBackup(path, path + ".bak"))
            QC_SAVE_LOG_ERROR("Backup creating fail: %s", path.c_str());
        // rename replaces the target in one step, so a reader sees either the old or the new file.
        // A failed backup above is only logged and doesn't stop this.
        result = Step(SaveStep::Rename, path) && ::rename(side.c_str(), path.c_str()) == 0;
        if (result)
            FsyncFolder(FolderOf(path));
    }
    if (!result) {
        ::unlink(side.c_str());
        return false;
    }
    // Passes the name the caller used, not the resolved file, so the project keeps being saved
    // through its link.
    AfterSave(named, {}, context);
    return true;
}

bool CProject::SaveToCloud(const std::string& path, ProjectSaveContext& context, bool backupDue) {
    ICloudClient* client = context.cloudClient.get();
    if (!client || !IsCloudPath(path))
        return false;
    const auto resolved = client->ResolveCloudPath(path);
    if (!resolved)
        return false;
    // Lives until the function returns, so AfterSave can still read the local copy.
    TemporaryFile local;
    local.path = MakeTemporaryFile();
    if (local.path.empty())
        return false;
    const std::string side = SavingSidePath(local.path);
    // The verified side file replaces the empty temporary file, so the upload and the cleanup both
    // work on one name.
    bool written =
        WriteVerified(side, local.path, context) && ::rename(side.c_str(), local.path.c_str()) == 0;
    if (!written) {
        ::unlink(side.c_str());
        return false;
    }

    // The upload goes to a new node under a free temporary name; only a complete upload is
    // rotated into the project's name.
    const std::string cloudPath = MakeCloudPath(resolved->first, resolved->second);
    std::string uploading;
    // Tries up to 100 names like ".p.1a2b3c4d.uploading" and takes the first that isn't found in
    // the folder. The product with i is unsigned and wraps, which varies the bits between tries;
    // for i = 0 the random number is used as it is.
    for (int i = 0; i < 100 && uploading.empty(); ++i) {
        const std::string candidate = MakeCloudPath(
            resolved->first, text::Format(".%s.%08x.uploading", resolved->second.c_str(),
                                          unsigned(std::rand()) ^ unsigned(i * 0x9E3779B9u)));
        if (!client->FindCloudFileByPath(candidate))
            uploading = candidate;
    }
    if (uploading.empty())
        return false;
    const CloudNodePtr node = client->CreateCloudFileByPath(uploading);
    if (!node)
        return false;
    client->SetCurrentNode(node);
    if (!Step(SaveStep::Upload, uploading) ||
        !client->UploadContent(local.path, "application/octet-stream", node)) {
        // Removes the partial node. The project's own node hasn't been touched yet.
        client->DeleteCloudFile(node);
        return false;
    }

    // The result is ignored: this step can't be failed, only used as a stopping point.
    Step(SaveStep::Rotate, cloudPath);
    const bool exists = client->FindCloudFileByPath(cloudPath) != nullptr;
    const std::string backup = cloudPath + ".bak";
    const std::string backup2 = backup + ".bak";
    bool rotated = true;
    std::string aside;
    // Shifts names along: "p.bak" becomes "p.bak.bak", "p" becomes "p.bak", and the upload becomes
    // "p". Each move frees the name the next one needs, so the order matters.
    if (exists && backupDue) {
        const bool hadBackup = client->FindCloudFileByPath(backup) != nullptr;
        if (hadBackup) {
            // The older second backup is dropped to free its name. The result is ignored, since
            // there may be none; a name still in use shows up in the move below.
            client->DeleteCloudFileByPath(backup2);
            rotated = client->MoveCloudFileByPath(backup, backup2);
        }
        if (rotated && !client->MoveCloudFileByPath(cloudPath, backup)) {
            rotated = false;
            if (hadBackup)
                client->MoveCloudFileByPath(backup2, backup);
        }
        // On failure the moves are undone in reverse: "p.bak" goes back to "p" first, which frees
        // the name for the older backup.
        if (rotated && !client->MoveCloudFileByPath(uploading, cloudPath)) {
            rotated = false;
            client->MoveCloudFileByPath(backup, cloudPath);
            if (hadBackup)
                client->MoveCloudFileByPath(backup2, backup);
        }
    } else if (exists) {
        // No backup is wanted, but the old node is still moved aside and deleted only after the
        // upload has its name, so that it can be put back if that move fails.
        aside = uploading + ".old";
        rotated = client->MoveCloudFileByPath(cloudPath, aside);
        if (rotated && !client->MoveCloudFileByPath(uploading, cloudPath)) {
            rotated = false;
            client->MoveCloudFileByPath(aside, cloudPath);
        } else if (rotated) {
            client->DeleteCloudFileByPath(aside);
        }
    } else {
        rotated = client->MoveCloudFileByPath(uploading, cloudPath);
    }
    if (!rotated) {
        // After a failed rotation the upload still has its temporary name, so this deletes the new
        // node and not the old project.
        client->DeleteCloudFile(node);
        return false;
    }
    // Gives the temporary file as the local path and the caller's cloud path as the one to
    // remember.
    AfterSave(local.path, path, context);
    return true;
}

void CProject::AfterSave(const std::string& local, const std::string& cloudPath,
                         const ProjectSaveContext& context) {
    // Packing writes a copy elsewhere, so the project's path, last save time and copy-opened flag
    // stay as they are.
    if (!context.pack) {
        if (!context.keepPath) {
            if (context.cloud) {
                m_HasCloudPath = true;
                MutableCloudPath() = cloudPath;
            } else {
                m_HasFilePath = true;
                MutableFilePath() = local;
            }
        }
        // A save that keeps the path (autosave) leaves the project's own file, and with it the
        // copy-opened flag, as they were.
        if (!context.keepPath)
            SetCopyOpened(false);
        m_LastSaveTime = std::time(nullptr);
        fsutil::SetFileTimeFromUnix(local, fsutil::kFileTimeWrite, std::int64_t(m_LastSaveTime));
    }
    // Saving the project of a movement map rebuilds the map from the saved file.
    CProjectsManager* manager = GetProjectsManager();
    // Outside the block above, so it also applies to packing and autosaves. For a cloud save it
    // reads the temporary file, which still exists here.
    if (manager && manager->IsMoveMapMode())
        if (const auto resource = manager->GetMoveMapResource())
            resource->LoadFromFile(local);
}

// ---- Export and memory
// ----------------------------------------------------------------------------------

void CProject::GetMetaTags(xmp::ProjectMetaTags& tags) const {
    const xmp::ProjectMetaTags& own = GetMetaTagsBlock();
    tags = own;
    // Dates come from the current time unless the block asks for its stored creation time. Only
    // the caller's copy changes.
    if (!own.useProjectDate)
        tags.SetDatesFromTime(std::int64_t(std::time(nullptr)));
    else
        tags.SetDatesFromTime(own.creationTime);
    // A set flag with an empty code counts as off, so an export never gets the flag without a
    // code.
    const bool isrc = own.isrcFlag && !own.isrc.empty();
    tags.isrc = isrc ? own.isrc : std::string();
    tags.isrcFlag = isrc;
    if (!own.includeThumbnail) {
        tags.thumbnailStream.reset();
        tags.includeThumbnail = false;
    }
    // These fields are cleared whatever the project's block holds, so values of an earlier export
    // don't carry over.
    tags.aspectNumerator = tags.aspectDenominator = 0;
    tags.channelLayout = 0;
    tags.outputPath.clear();
    tags.markers.clear();
}

void CProject::ReleaseMediaCaches(bool byDistance) {
    IProjectScene* current = GetCurrentScene();
    bool processed = false;
    // The other scenes go first, so the current one keeps its caches if that brings memory back
    // above the threshold.
    for (const SceneRef& scene : GetScenes())
        if (scene.Get() != current) {
            scene->ReleaseMediaCaches(false, byDistance);
            processed = true;
        }
    // With no other scene nothing was processed, so the current scene is released without asking
    // about memory.
    if (processed && !IsMemoryStillLow())
        return;
    if (current)
        current->ReleaseMediaCaches(true, byDistance);
}

void CProject::ResetVideoSources() {
    for (const SceneRef& scene : GetScenes())
        scene->ResetVideoSources();
}

void CProject::ClearScenesChangedFlags() {
    for (const SceneRef& scene : GetScenes())
        scene->ClearChangedFlag();
}

} // namespace qc::project
