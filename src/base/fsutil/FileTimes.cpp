/*
 * Reads and sets a file's times in whole seconds through stat, statx and utimensat, which follow
 * symbolic links as called here. The getter by path is a thin call of the getter by kind and
 * ignores its result, relying on the output being zeroed before the query.
 */
#include "base/fsutil/FileTimes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>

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
    // UTIME_OMIT tells utimensat to leave that time alone, so only the slot picked next changes.
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    timespec& set = kind == kFileTimeAccess ? times[0] : times[1];
    set.tv_sec = time_t(seconds);
    set.tv_nsec = 0;
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

bool GetFileTimeOfKind(const std::string& path, int kind, std::int64_t& seconds) {
    seconds = 0;
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return false;
    switch (kind) {
    case kFileTimeWrite:
        seconds = st.stx_mtime.tv_sec;
        break;
    case kFileTimeAccess:
        seconds = st.stx_atime.tv_sec;
        break;
    case 3:
        seconds = std::max<std::int64_t>(st.stx_mtime.tv_sec, st.stx_atime.tv_sec);
        break;
    default:
        // The mask bit says whether a birth time was supplied; without it stx_btime means nothing.
        seconds = (st.stx_mask & STATX_BTIME) ? st.stx_btime.tv_sec : st.stx_ctime.tv_sec;
        break;
    }
    return true;
}

std::int64_t GetFileTimeByPath(const std::string& path) {
    std::int64_t seconds = 0;
    GetFileTimeOfKind(path, kFileTimeWrite, seconds);
    return seconds;
}

} // namespace qc::fsutil
