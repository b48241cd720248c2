#include "base/fsutil/CatalogueFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qc::fsutil {

bool WriteFileDurably(const std::string& path, const std::string& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    for (std::size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += std::size_t(n);
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

void SyncFolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

bool ReplaceFileThroughNew(const std::string& path, const std::string& bytes) {
    const std::string fresh = path + ".new", old = path + ".old";
    if (!WriteFileDurably(fresh, bytes)) {
        ::unlink(fresh.c_str());
        return false;
    }
    // The previous list becomes the ".old" file through a second name, so that the list itself
    // never goes missing: the new one then replaces it in one step. (Moving it aside first left
    // only ".old" and ".new" when the process was stopped between the two moves.) Where links are
    // refused it is moved aside as before.
    ::unlink(old.c_str());
    if (::link(path.c_str(), old.c_str()) != 0)
        (void)::rename(path.c_str(), old.c_str());
    const bool ok = ::rename(fresh.c_str(), path.c_str()) == 0;
    SyncFolderOf(path);
    return ok;
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace qc::fsutil
