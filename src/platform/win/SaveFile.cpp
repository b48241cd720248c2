#include "platform/win/SaveFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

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

FileResult SystemError(int error, const std::string& path, const char* verb) {
    return {FileRefusal::kCannotOpen, error,
            path + ": cannot " + verb + ": " + std::strerror(error)};
}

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

void FlushFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

FileResult ResolveSaveTarget(const std::string& path, SaveTarget& target) {
    target = SaveTarget{};
    target.named = path;
    if (path.empty())
        return {FileRefusal::kCannotOpen, ENOENT, "no output file named"};
    std::string file = path;
    for (int hop = 0;; ++hop) {
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) {
            if (errno != ENOENT)
                return SystemError(errno, path, "be written");
            break; // a new file (or a link to a file still to be made)
        }
        if (S_ISLNK(st.st_mode)) {
            if (hop >= kMaxLinkHops)
                return SystemError(ELOOP, path, "be written");
            std::string link(std::size_t(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
            const ssize_t n = ::readlink(file.c_str(), link.data(), link.size());
            if (n < 0)
                return SystemError(errno, path, "be written");
            link.resize(std::size_t(n));
            file = !link.empty() && link[0] == '/' ? link : FolderOf(file) + "/" + link;
            continue;
        }
        if (!S_ISREG(st.st_mode))
            return {FileRefusal::kNotRegular, 0,
                    path + ": not a regular file, not written (" + KindOf(st.st_mode) + ")"};
        target.exists = true;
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
    if (entry.size() <= name.size() + kTemporaryMark.size() ||
        entry.substr(0, name.size()) != name ||
        entry.substr(name.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    const std::string_view digits = entry.substr(name.size() + kTemporaryMark.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool RemoveIfUnheld(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    bool removed = false;
    // A live writer holds its temporary file locked until it has its name.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        removed = ::unlink(path.c_str()) == 0;
    ::close(fd);
    return removed;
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
    Discard();
    if (FileResult resolved = ResolveSaveTarget(path, m_target); !resolved)
        return resolved;
    RemoveStaleSaveTemporaries(m_target.folder, m_target.name);
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string temporary = m_target.folder + "/" + m_target.name + std::string(kTemporaryMark) +
                                std::to_string(rd());
        const int fd = ::open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return SystemError(errno, path, "be written");
        }
        CFileHandle handle(fd);
        // Held until the file has its name, so that another save never takes it for a stale one;
        // a save that removed it as stale in between leaves this copy to be given up.
        struct stat byName {}, byFd{};
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::stat(temporary.c_str(), &byName) != 0 ||
            ::fstat(fd, &byFd) != 0 || byName.st_ino != byFd.st_ino || byName.st_dev != byFd.st_dev)
            continue;
        if (m_target.exists) {
            if (byFd.st_uid != m_target.owner || byFd.st_gid != m_target.group)
                (void)::fchown(fd, m_target.owner, m_target.group);
            ::fchmod(fd, m_target.mode);
        }
        m_temporary = std::move(temporary);
        m_fd = std::move(handle);
        return {};
    }
    return SystemError(EEXIST, path, "be written");
}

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

// Flushes the temporary file, gives it the target's permissions and renames it into place; an
// errno value, 0 when done.
int FlushAndRename(const std::string& temporary, const SaveTarget& target) {
    // A library that wrote the temporary file by name may have made a new file under it: the
    // flush goes to whatever the name holds now.
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    int error = 0;
    if (fd < 0 || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (fd >= 0 && !error && target.exists)
        ::fchmod(fd, target.mode);
    if (fd >= 0 && ::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.c_str(), target.file.c_str()) != 0)
        error = errno;
    if (!error)
        FlushFolder(target.folder);
    return error;
}

} // namespace

FileResult CSaveFile::Commit() {
    if (m_temporary.empty())
        return SystemError(EBADF, m_target.named, "be written");
    // The target may have changed while the content was made: it is checked again.
    SaveTarget now;
    if (FileResult resolved = ResolveSaveTarget(m_target.named, now); !resolved) {
        Discard();
        return resolved;
    }
    if (now.file != m_target.file) {
        Discard();
        return SystemError(ESTALE, m_target.named, "be written");
    }
    if (const int error = FlushAndRename(m_temporary, now)) {
        Discard();
        return SystemError(error, m_target.named, "be written");
    }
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
    if (!result)
        ::unlink(temporary.c_str());
    return result;
}

void CSaveFile::Discard() {
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    m_temporary.clear();
    m_fd.Reset();
}

FileResult SaveFileAtomically(const std::string& path, std::string_view bytes) {
    CSaveFile save;
    if (FileResult opened = save.Open(path); !opened)
        return opened;
    if (FileResult written = save.Write(bytes); !written)
        return written;
    return save.Commit();
}

} // namespace qc::fsutil
