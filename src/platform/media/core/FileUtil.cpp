#include "platform/media/core/FileUtil.h"

#include <fcntl.h>
#include <unistd.h>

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

Result WriteFileAtomically(const std::filesystem::path& path, std::string_view data) {
    std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    std::random_device rd;
    std::filesystem::path tmp = folder / (path.filename().string() + ".tmp" + std::to_string(rd()));
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return STG_E_WRITEFAULT;
    size_t done = 0;
    bool ok = true;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(tmp.c_str());
        return STG_E_WRITEFAULT;
    }
    return CommitFile(tmp, path);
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
    int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return S_OK;
}

} // namespace media
