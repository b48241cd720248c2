#include "platform/media/core/FileUtil.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>

#include "platform/win/BoundedFile.h"

namespace media {

Result ReadWholeFile(const std::filesystem::path& path, std::string& data) {
    // Only a regular file is read: a FIFO would block the reader, a device never end.
    static constexpr qc::fsutil::FileCap kCap{kMaxDocumentFileBytes, "property document"};
    const qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(path.string(), kCap, data);
    switch (read.refusal) {
    case qc::fsutil::FileRefusal::kNone:
        return S_OK;
    case qc::fsutil::FileRefusal::kCannotOpen:
        return read.error == ENOENT ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
    case qc::fsutil::FileRefusal::kNotRegular:
        return STG_E_ACCESSDENIED;
    case qc::fsutil::FileRefusal::kTooLarge:
        return E_OUTOFMEMORY;
    case qc::fsutil::FileRefusal::kReadFailed:
        break;
    }
    return STG_E_READFAULT;
}

namespace {

constexpr std::string_view kTemporaryMark = ".tmp";

// "<name>.tmp<digits>": a temporary file a save of <name> writes.
bool IsTemporaryOf(std::string_view entry, std::string_view name) {
    if (entry.size() <= name.size() + kTemporaryMark.size() ||
        entry.substr(0, name.size()) != name ||
        entry.substr(name.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    const std::string_view digits = entry.substr(name.size() + kTemporaryMark.size());
    return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the temporary files that earlier saves of the target left when they were stopped: a
// live save holds a lock on its own, so only those no writer holds go.
void RemoveStaleTemporaries(const std::filesystem::path& folder, const std::string& name) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsTemporaryOf(entry->d_name, name))
            continue;
        const std::filesystem::path stale = folder / entry->d_name;
        const int fd = ::open(stale.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(stale.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

void FlushFolder(const std::filesystem::path& folder) {
    const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

} // namespace

Result WriteFileAtomically(const std::filesystem::path& path, std::string_view data) {
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    const std::string name = path.filename().string();
    RemoveStaleTemporaries(folder, name);
    std::random_device rd;
    std::filesystem::path tmp =
        folder / (name + std::string(kTemporaryMark) + std::to_string(rd()));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return STG_E_WRITEFAULT;
    // Held until the file has its name, so that another save never takes it for a stale one.
    bool ok = ::flock(fd, LOCK_EX) == 0;
    size_t done = 0;
    while (ok && done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    ok = ok && ::fsync(fd) == 0 && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok)
        ::unlink(tmp.c_str());
    ok = (::close(fd) == 0) && ok;
    if (!ok)
        return STG_E_WRITEFAULT;
    FlushFolder(folder);
    return S_OK;
}

Result CommitFile(const std::filesystem::path& temporary, const std::filesystem::path& path) {
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return STG_E_WRITEFAULT;
    }
    FlushFolder(folder);
    return S_OK;
}

} // namespace media
