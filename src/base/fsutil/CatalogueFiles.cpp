#include "base/fsutil/CatalogueFiles.h"

#include "platform/win/SaveFile.h"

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
    CSaveFile save;
    if (!save.Open(path) || !save.Write(bytes))
        return false;
    const std::string& file = save.Target().file;
    // Saves before the shared save helper wrote "<file>.new"; one a killed save left goes now.
    (void)RemoveIfUnheld(file + ".new");
    // The previous list becomes the ".old" file through a second name, so that the list itself
    // never goes missing: the new one then replaces it in one step. Where links are refused it is
    // moved aside as before.
    const std::string old = file + ".old";
    ::unlink(old.c_str());
    if (save.Target().exists && ::link(file.c_str(), old.c_str()) != 0)
        (void)::rename(file.c_str(), old.c_str());
    return bool(save.Commit());
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace qc::fsutil
