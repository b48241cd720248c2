#pragma once
// Reading and setting a file's times as seconds since 1970 UTC.

#include <cstdint>
#include <string>

namespace qc::fsutil {

enum FileTimeKind : int { kFileTimeWrite = 1, kFileTimeAccess = 2 };

// Sets the file's last-write time (kind 1) or last-access time (kind 2) to the seconds; Linux keeps
// no creation time, so any other kind sets nothing and reports success when the file exists. False
// when the file does not exist or the time cannot be set; true at once, changing nothing, when the
// seconds are 0.
bool SetFileTimeFromUnix(const std::string& path, int kind, std::int64_t seconds);

// The path's time of a kind: 1 last write, 2 last access, 3 the later of both, any other value
// its creation (the birth time where the file system keeps one, else the last status change).
// False and 0 when the path does not exist. The path is taken as it stands (no wildcards).
bool GetFileTimeOfKind(const std::string& path, int kind, std::int64_t& seconds);
// The last-write time, 0 for a path that does not exist.
std::int64_t GetFileTimeByPath(const std::string& path);

} // namespace qc::fsutil
