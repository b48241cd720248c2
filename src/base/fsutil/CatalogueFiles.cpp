#include "base/fsutil/CatalogueFiles.h"

#include "platform/win/SaveFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/win/Log.h"

namespace qc::fsutil {

bool WriteFileDurably(const std::string& path, const std::string& bytes) {
    // Through the program's save: a device, FIFO or folder is refused before it is opened, and a
    // failed write leaves the previous file whole.
    const FileResult saved = SaveFileAtomically(path, bytes);
    if (!saved)
        QC_LOG_WARNING("%s", saved.message.c_str());
    return bool(saved);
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
    FileResult opened = save.Open(path);
    if (opened)
        opened = save.Write(bytes);
    if (!opened) {
        QC_LOG_WARNING("%s", opened.message.c_str());
        return false;
    }
    const std::string& file = save.Target().file;
    // Saves before the shared save helper wrote "<file>.new"; one a killed save left goes now.
    (void)RemoveIfUnheld(file + ".new");
    // The previous list becomes the ".old" file through a second name, so that the list itself
    // never goes missing: the new one then replaces it in one step. Where links are refused it is
    // moved aside as before.
    const std::string old = file + ".old";
    // Only a previous copy is dropped: whatever else has that name (a folder, a device, a FIFO
    // or a link the user put there) is left, and the list is then replaced without a copy.
    struct stat st {};
    const bool free = ::lstat(old.c_str(), &st) != 0 && errno == ENOENT;
    const bool copy = free || (S_ISREG(st.st_mode) && ::unlink(old.c_str()) == 0);
    if (copy && save.Target().exists && ::link(file.c_str(), old.c_str()) != 0)
        (void)::rename(file.c_str(), old.c_str());
    return bool(save.Commit());
}

bool IsPlainFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of("/\\") == std::string::npos && name.find('\0') == std::string::npos;
}

} // namespace qc::fsutil
