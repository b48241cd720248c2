/*
 * Picks the folder path from the environment, creates it if needed, then checks what really stands
 * there before returning it. The order matters: the type and the owner are settled before the mode
 * is changed.
 */
#include "platform/ipc/RuntimeFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace qc::ipc {

std::optional<std::string> GetRuntimeFolder(std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // An unset, empty or relative value selects /tmp.
    std::string folder = (runtime && runtime[0] == '/')
                             ? std::string(runtime) + "/Tolvane-Quillcut"
                             : "/tmp/Tolvane-Quillcut-" + std::to_string(::geteuid());
    // EEXIST is no failure yet: the checks below decide whether what exists is acceptable.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return fail("cannot create " + folder + ": " + std::strerror(errno));
    struct stat st {};
    // lstat describes a link itself; stat would follow it and the link test could never be true.
    if (::lstat(folder.c_str(), &st) != 0)
        return fail("cannot read " + folder + ": " + std::strerror(errno));
    if (S_ISLNK(st.st_mode))
        return fail(folder + " is a symbolic link");
    if (!S_ISDIR(st.st_mode))
        return fail(folder + " is not a folder");
    if (st.st_uid != ::geteuid())
        return fail(folder + " belongs to another user");
    // This also repairs a new folder whose mode the umask has narrowed.
    if ((st.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0)
        return fail("cannot set the mode of " + folder + ": " + std::strerror(errno));
    return folder + "/";
}

} // namespace qc::ipc
