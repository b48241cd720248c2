/*
 * Replaces files by filling a temporary beside the target and renaming it into place, and clears
 * away temporaries that killed writers left. Open resolves the path, removes stale temporaries and
 * locks a new one; Write fills it; Commit resolves the path again and passes on to FlushAndRename,
 * which CommitTemporaryFile shares. The flock ties savers and sweepers together: RemoveIfUnheld
 * unlinks a file only after taking its lock. The start-up sweep picks files by name and, where
 * writers take no lock, also by modification time.
 */
#include "platform/win/SaveFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <vector>

#include "platform/win/Log.h"

namespace qc::fsutil {
namespace {

constexpr std::string_view kTemporaryMark = ".tmp";
constexpr int kMaxLinkHops = 40;

const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a plain file";
}

// Failures to write, flush or rename come back as kCannotOpen too; the errno in the result tells
// them apart.
FileResult SystemError(int error, const std::string& path, const char* verb) {
    return {FileRefusal::kCannotOpen, error, path + ": cannot " + verb + ": " + ErrorText(error)};
}

// The result can be joined with "/" and a name: "a.txt" gives ".", "/a.txt" gives "/" and
// "/x/a.txt" gives "/x".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Makes a finished rename durable, since the new name is stored in the folder and not in the file.
// Failures are ignored: by then the file is already in place.
void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Sets what of owner, group and mode the process may; the errno of a refused owner change, else 0.
int ApplyOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode) {
    int error = 0;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && (st.st_uid != owner || st.st_gid != group) &&
        ::fchown(fd, owner, group) != 0) {
        error = errno;
        // An owner of -1 leaves the owner alone, so a process that may not change owners can still
        // set a group it belongs to.
        if (st.st_gid != group)
            (void)::fchown(fd, uid_t(-1), group);
    }
    ::fchmod(fd, mode);
    return error;
}

} // namespace

bool KeepOwnerAndMode(int fd, uid_t owner, gid_t group, mode_t mode, const std::string& path) {
    const int error = ApplyOwnerAndMode(fd, owner, group, mode);
    struct stat st {};
    // Judged by what the file has now rather than by the errno, because the group may have been
    // set after the combined change was refused.
    if (::fstat(fd, &st) != 0 || (st.st_uid == owner && st.st_gid == group))
        return true;
    std::string lost = st.st_uid != owner ? "owner" : "";
    if (st.st_gid != group)
        lost += lost.empty() ? "group" : " and group";
    char text[512];
    std::snprintf(text, sizeof text, "%s: its %s could not be kept (%u:%u before, %u:%u now: %s)",
                  path.c_str(), lost.c_str(), unsigned(owner), unsigned(group), unsigned(st.st_uid),
                  unsigned(st.st_gid), std::strerror(error ? error : EPERM));
    if (log::HasSink())
        QC_LOG_WARNING("%s", text);
    else
        std::fprintf(stderr, "%s\n", text);
    return false;
}

FileResult ResolveSaveTarget(const std::string& path, SaveTarget& target) {
    // Cleared first, so that after a refusal only the given path is filled in and nothing from an
    // earlier call remains.
    target = SaveTarget{};
    target.named = path;
    if (path.empty())
        return {FileRefusal::kCannotOpen, ENOENT, "no output file named"};
    std::string file = path;
    // Each pass looks at one path without following it, then either stops there or moves on to
    // where the link points.
    for (int hop = 0;; ++hop) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) {
            // A missing file is accepted, and for a dangling link file already holds the link's
            // destination, which is what the save will create. Other errors, such as a folder that
            // may not be searched, refuse the save.
            if (errno != ENOENT)
                return SystemError(errno, path, "be written");
            break; // a new file (or a link to a file still to be made)
        }
        if (S_ISLNK(st.st_mode)) {
            // hop starts at 0, so 40 links are followed and the 41st gives ELOOP; without the
            // bound a loop of links would never end.
            if (hop >= kMaxLinkHops)
                return SystemError(ELOOP, path, "be written");
            // Some links, such as those under /proc, report a size of 0, so room for 255
            // characters is assumed for them.
            std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            const ssize_t n = ::readlink(file.c_str(), link.data(), link.size());
            if (n < 0)
                return SystemError(errno, path, "be written");
            // readlink adds no terminating zero; the count it returns is the only mark of where
            // the text ends.
            link.resize(std::size_t(n));
            // A relative link counts from the folder the link lies in, not from the working
            // directory: "/a/b" pointing to "../c" becomes "/a/../c".
            file = !link.empty() && link[0] == '/' ? link : FolderOf(file) + "/" + link;
            continue;
        }
        if (!S_ISREG(st.st_mode))
            return {FileRefusal::kNotRegular, 0,
                    path + ": not a regular file, not written (" + KindOf(st.st_mode) + ")"};
        target.exists = true;
        // Keeps the set-id and sticky bits along with the read, write and execute bits, and drops
        // the file type.
        target.mode = st.st_mode & 07777;
        target.owner = st.st_uid;
        target.group = st.st_gid;
        break;
    }
    target.file = file;
    target.folder = FolderOf(file);
    target.name = NameOf(file);
    return {};
}

FileResult CheckSaveTarget(const std::string& path) {
    SaveTarget target;
    return ResolveSaveTarget(path, target);
}

bool IsSaveTemporaryOf(std::string_view entry, std::string_view name) {
    // The "<=" demands at least one character after the mark, which all_of below would not, as it
    // accepts an empty range: for "a.txt", "a.txt.tmp7" matches and "a.txt.tmp" does not.
    if (entry.size() <= name.size() + kTemporaryMark.size() ||
        entry.substr(0, name.size()) != name ||
        entry.substr(name.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    const std::string_view digits = entry.substr(name.size() + kTemporaryMark.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool RemoveIfUnheld(const std::string& path) {
    // O_NOFOLLOW refuses a link under this name, and O_NONBLOCK keeps the open from waiting on a
    // FIFO before fstat can rule it out.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    // The lock is kept until after the unlink. A save that has just created this name but not yet
    // locked it then either fails to get the lock or finds its name gone, and tries another name.
    bool removed = false;
    // A live writer holds its temporary file locked until it has its name.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
}

namespace {

// Empty text fails, so a mark with no digits after it is not taken for a temporary name. The cast
// matters because the ctype functions are undefined for negative char values.
bool AllOf(std::string_view text, int (*is)(int)) {
    return !text.empty() && std::all_of(text.begin(), text.end(),
                                        [is](char c) { return is((unsigned char)c) != 0; });
}

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// When this process started, in the file system's clock (its start tick against the uptime).
struct timespec ProcessStart() {
    // Worked out once, on the first call, so that all files are compared with the same moment.
    static const struct timespec start = [] {
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME, &now);
        // Remains the result when the /proc values cannot be read; the first call then counts as
        // the start.
        struct timespec result = now;
        double uptime = -1;
        if (FILE* f = std::fopen("/proc/uptime", "r")) {
            if (std::fscanf(f, "%lf", &uptime) != 1)
                uptime = -1;
            std::fclose(f);
        }
        unsigned long long ticks = 0;
        bool found = false;
        if (FILE* f = std::fopen("/proc/self/stat", "r")) {
            char buf[1024];
            const std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
            std::fclose(f);
            buf[n] = '\0';
            // The fields after the command's closing parenthesis; the start tick is the 22nd.
            if (const char* p = std::strrchr(buf, ')')) {
                // The command name may itself contain spaces and parentheses, hence the search for
                // the last one. The next field is number 3, where the loop begins counting.
                ++p;
                for (int field = 3; field <= 22 && *p; ++field) {
                    while (*p == ' ')
                        ++p;
                    if (field == 22)
                        found = std::sscanf(p, "%llu", &ticks) == 1;
                    while (*p && *p != ' ')
                        ++p;
                }
            }
        }
        const long hz = ::sysconf(_SC_CLK_TCK);
        if (found && uptime >= 0 && hz > 0) {
            // With an uptime of 5000 s, a start tick of 480000 and 100 ticks a second, the process
            // is 5000 - 4800 = 200 s old.
            const double age = uptime - double(ticks) / double(hz); // seconds since the start
            const long long ns = (long long)(std::max(0.0, age) * 1e9);
            // Subtracting in whole nanoseconds avoids a borrow between the two fields: 10 s 200 ms
            // less 500 ms comes out as 9 s 700 ms.
            long long total = (long long)now.tv_sec * 1000000000LL + now.tv_nsec - ns;
            result.tv_sec = time_t(total / 1000000000LL);
            result.tv_nsec = long(total % 1000000000LL);
        }
        return result;
    }();
    return start;
}

bool Before(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

int Sweep(const std::string& folder, int depth) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    // Subfolders are visited only after this folder is closed, so the recursion holds one
    // directory open at a time.
    std::vector<std::string> below;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        const std::string path = folder + "/" + name;
        struct stat st {};
        // lstat reports a link as a link, so links to folders are not entered and links to files
        // fail the regular-file test below. An entry that has vanished since readdir is skipped.
        if (::lstat(path.c_str(), &st) != 0)
            continue;
        if (S_ISDIR(st.st_mode)) {
            // At depth 0 only the folder's own files are handled; depth 1 adds its direct
            // subfolders, which are then swept with depth 0.
            if (depth > 0)
                below.push_back(path);
            continue;
        }
        const LeftTemporary kind = KindOfLeftTemporary(name);
        if (kind == LeftTemporary::kNone || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid())
            continue;
        // No lock shows whether such a file is still being written, so one modified at or after
        // the process start is left alone: it may be this process's own work.
        if (kind == LeftTemporary::kUnlocked && !Before(st.st_mtim, ProcessStart()))
            continue;
        if (RemoveIfUnheld(path)) {
            ++removed;
            QC_LOG_INFO("Removed %s, left by a write that did not finish", path.c_str());
        }
    }
    ::closedir(dir);
    for (const std::string& sub : below)
        removed += Sweep(sub, depth - 1);
    return removed;
}

} // namespace

// The forms are tried in turn and the first match decides, locked kinds before unlocked ones.
// "film.mp4.tmp12" is kLocked, while a bare ".tmp12" is kNone because no name precedes the mark.
LeftTemporary KindOfLeftTemporary(std::string_view name) {
    // "<name>.tmp<digits>"
    if (const std::size_t at = name.rfind(kTemporaryMark);
        at != std::string_view::npos && at > 0 &&
        AllOf(name.substr(at + kTemporaryMark.size()), ::isdigit))
        return LeftTemporary::kLocked;
    // ".<name>.<8 hex digits>.tmp"
    if (name.size() > 14 && name[0] == '.' && EndsWith(name, ".tmp") &&
        name[name.size() - 13] == '.' && AllOf(name.substr(name.size() - 12, 8), ::isxdigit))
        return LeftTemporary::kLocked;
    // "quillcut_<16 hex digits>.tmp"
    if (name.size() == 29 && name.substr(0, 9) == "quillcut_" && EndsWith(name, ".tmp") &&
        AllOf(name.substr(9, 16), ::isxdigit))
        return LeftTemporary::kLocked;
    // The mark is five characters long, so "film.part" ends right after it and "film.part3" goes
    // on with digits; "film.party" does not match.
    if (const std::size_t at = name.rfind(".part");
        at != std::string_view::npos && at > 0 &&
        (at + 5 == name.size() || AllOf(name.substr(at + 5), ::isdigit)))
        return LeftTemporary::kUnlocked;
    // The lengths require at least one character between the leading dot and the suffix:
    // ".a.saving" has 9 and matches, "..saving" has 8 and does not.
    if (name.size() > 1 && name[0] == '.' &&
        ((name.size() > 8 && EndsWith(name, ".saving")) ||
         (name.size() > 9 && EndsWith(name, ".linking"))))
        return LeftTemporary::kUnlocked;
    if ((name.size() > 8 && EndsWith(name, ".xml.new")) || name == "templates_new.xml")
        return LeftTemporary::kUnlocked;
    // Five characters of mark and six of suffix make the 11: "hive.tmp-aB3x9Z" has the mark at 4
    // and a length of 15.
    if (const std::size_t at = name.rfind(".tmp-"); at != std::string_view::npos && at > 0 &&
                                                    at + 11 == name.size() &&
                                                    AllOf(name.substr(at + 5), ::isalnum))
        return LeftTemporary::kUnlocked;
    return LeftTemporary::kNone;
}

int SweepLeftTemporaries(const std::string& folder, int depth) {
    // Trailing slashes go so that joined paths hold no "//", but "/" itself stays. An empty name
    // sweeps nothing.
    std::string top = folder;
    while (top.size() > 1 && top.back() == '/')
        top.pop_back();
    return top.empty() ? 0 : Sweep(top, depth);
}

int RemoveStaleSaveTemporaries(const std::string& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return 0;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir))
        if (IsSaveTemporaryOf(entry->d_name, name) && RemoveIfUnheld(folder + "/" + entry->d_name))
            ++removed;
    ::closedir(dir);
    return removed;
}

FileResult CSaveFile::Open(const std::string& path) {
    // Opening again abandons a save still in progress; its temporary must go before m_target and
    // m_temporary are overwritten.
    Discard();
    if (FileResult resolved = ResolveSaveTarget(path, m_target); !resolved)
        return resolved;
    RemoveStaleSaveTemporaries(m_target.folder, m_target.name);
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The suffix is a plain decimal number because IsSaveTemporaryOf and KindOfLeftTemporary
        // accept only digits there; anything else would never be cleaned up.
        std::string temporary = m_target.folder + "/" + m_target.name +
                                std::string(kTemporaryMark) + std::to_string(rd());
        // O_EXCL makes a name already in use fail with EEXIST, which leads to another random
        // number. A new target keeps mode 0666 less the umask; an existing one passes on its own
        // bits below.
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return SystemError(errno, path, "be written");
        }
        CFileHandle handle(fd);
        // Held until the file has its name, so that another save never takes it for a stale one;
        // a save that removed it as stale in between leaves this copy to be given up.
        struct stat byName {
        }, byFd{};
        // Equal inode and device numbers show that the name still leads to the file just locked.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::stat(temporary.c_str(), &byName) != 0 ||
            ::fstat(fd, &byFd) != 0 || byName.st_ino != byFd.st_ino || byName.st_dev != byFd.st_dev)
            continue;
        // Said, when it cannot be kept, once the file is in place.
        if (m_target.exists)
            (void)ApplyOwnerAndMode(fd, m_target.owner, m_target.group, m_target.mode);
        // Set only once the file is locked and confirmed under its name, so Discard has nothing to
        // remove after a failed Open.
        m_temporary = std::move(temporary);
        m_fd = std::move(handle);
        return {};
    }
    return SystemError(EEXIST, path, "be written");
}

// write may take only part of the data: if 6 of 10 bytes go out, the next pass starts at offset 6
// with 4 left. A result of 0 becomes EIO, since repeating it could loop forever.
FileResult CSaveFile::Write(std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_fd.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return SystemError(n < 0 ? errno : EIO, m_target.named, "be written");
        done += std::size_t(n);
    }
    return {};
}

namespace {

// Flushes the temporary file, gives it the target's owner, group and permissions and renames it
// into place; an errno value, 0 when done.
int FlushAndRename(const std::string& temporary, const SaveTarget& target) {
    // A library that wrote the temporary file by name may have made a new file under it: the
    // flush goes to whatever the name holds now.
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    // Holds the first failure. Later steps are skipped once it is set, except that an open
    // descriptor is still closed.
    int error = 0;
    if (fd < 0 || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    // An owner or group that cannot be kept is reported but does not stop the save.
    if (fd >= 0 && !error && target.exists)
        (void)KeepOwnerAndMode(fd, target.owner, target.group, target.mode, target.named);
    if (fd >= 0 && ::close(fd) != 0 && !error)
        error = errno;
    // rename replaces the target in one step, but only within one file system, which is why the
    // temporary lies in the target's folder.
    if (!error && ::rename(temporary.c_str(), target.file.c_str()) != 0)
        error = errno;
    if (!error)
        FlushFolder(target.folder);
    return error;
}

} // namespace

FileResult CSaveFile::Commit() {
    // Nothing is open before Open, or after a Commit or Discard, as both clear the name.
    if (m_temporary.empty())
        return SystemError(EBADF, m_target.named, "be written");
    // The target may have changed while the content was made: it is checked again.
    SaveTarget now;
    // The fresh result goes on to FlushAndRename, so an owner or mode changed since Open is the
    // one that is kept.
    if (FileResult resolved = ResolveSaveTarget(m_target.named, now); !resolved) {
        Discard();
        return resolved;
    }
    // A link on the way was redirected since Open, so the temporary lies beside a file that is no
    // longer the target.
    if (now.file != m_target.file) {
        Discard();
        return SystemError(ESTALE, m_target.named, "be written");
    }
    if (const int error = FlushAndRename(m_temporary, now)) {
        Discard();
        return SystemError(error, m_target.named, "be written");
    }
    // The temporary name is gone after the rename; forgetting it keeps the destructor from
    // unlinking whatever might take that name later. The lock is let go only now, with the file in
    // place.
    m_temporary.clear();
    m_fd.Reset();
    return {};
}

FileResult CommitTemporaryFile(const std::string& temporary, const std::string& path) {
    SaveTarget target;
    FileResult result = ResolveSaveTarget(path, target);
    if (result) {
        if (const int error = FlushAndRename(temporary, target))
            result = SystemError(error, path, "be written");
    }
    // Covers a refused target as well as a failed flush or rename, so the caller has no file to
    // clean up.
    if (!result)
        ::unlink(temporary.c_str());
    return result;
}

// Unlinks before closing, so the lock is still held while the name exists. A second call does
// nothing.
void CSaveFile::Discard() {
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_fd.Reset();
}

FileResult SaveFileAtomically(const std::string& path, std::string_view bytes) {
    CSaveFile save;
    // On an early return the destructor of save removes the temporary, and the previous file stays
    // as it was.
    if (FileResult opened = save.Open(path); !opened)
        return opened;
    if (FileResult written = save.Write(bytes); !written)
        return written;
    return save.Commit();
}

FileResult CopyFileInto(const std::string& from, int out) {
    CFileHandle in;
    if (FileResult opened =
            OpenRegularFile(from, {std::numeric_limits<std::uint64_t>::max(), "file"}, in);
        !opened)
        return opened;
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {FileRefusal::kReadFailed, errno,
                    from + ": cannot be read: " + ErrorText(errno)};
        // End of file, the only way out of the loop that counts as success.
        if (n == 0)
            return {};
        // The whole block must be out before the next read overwrites the buffer, however many
        // writes that takes.
        for (ssize_t done = 0; done < n;) {
            const ssize_t w = ::write(out, buffer + done, std::size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0) {
                const int error = w < 0 ? errno : EIO;
                return {FileRefusal::kCannotOpen, error,
                        from + ": cannot be copied: " + ErrorText(error)};
            }
            done += w;
        }
    }
}

} // namespace qc::fsutil
