#pragma once
// Setting one of a file's times from seconds since 1970 UTC.

#include <cstdint>
#include <string>

namespace qc::fsutil {

enum FileTimeKind : int { kFileTimeWrite = 1, kFileTimeAccess = 2 };

// Sets the file's last-write time (kind 1) or last-access time (kind 2) to the seconds; Linux keeps
// no creation time, so any other kind sets nothing and reports success when the file exists. False
// when the file does not exist or the time cannot be set; true at once, changing nothing, when the
// seconds are 0.
bool SetFileTimeFromUnix(const std::string& path, int kind, std::int64_t seconds);

} // namespace qc::fsutil
