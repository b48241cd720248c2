#include "base/fsutil/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace qc::fsutil {

bool SetFileTimeFromUnix(const std::string& path, int kind, std::int64_t seconds) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return false;
    if (seconds == 0)
        return true;
    if (kind != kFileTimeWrite && kind != kFileTimeAccess)
        return true;
    timespec times[2];
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    timespec& set = kind == kFileTimeAccess ? times[0] : times[1];
    set.tv_sec = time_t(seconds);
    set.tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace qc::fsutil
