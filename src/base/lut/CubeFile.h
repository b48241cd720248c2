#pragma once
// Writing a 3-D colour table as a ".cube" text file, and replacing a file through a temporary one.

#include <cstdint>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

namespace qc {

// Largest table edge the program writes.
constexpr std::int32_t kMaxCubeWriteSize = 256;

// Writes a table of size³ entries of three floats (red fastest) to path: the "TITLE" line, the
// program's comment lines, "LUT_3D_SIZE", then one line per entry in lineFormat (a printf format
// of three doubles), every line ending with a single line feed. The file is written under a
// temporary name beside the target and renamed over it, so a failure leaves the target as it was.
// False when the size is outside 2..kMaxCubeWriteSize, the data holds fewer than size³ x 3 values,
// or the file cannot be written (*reason, when given, then says why: "<path>: <cause>").
bool WriteCubeFile(const std::string& path, std::int32_t size, std::span<const float> data,
                   const std::string& title, const char* lineFormat, std::string* reason = nullptr);

// Saves through the program's save (platform/win/SaveFile.h): a temporary file beside the file path
// names (links followed; a target that is not a regular file refused), filled by write, flushed
// and renamed over it. The temporary file is removed when write or any step fails; *reason (when
// given) then names the path and the cause.
bool WriteFileReplacing(const std::string& path, const std::function<bool(FILE*)>& write,
                        std::string* reason = nullptr);
// Copies a regular file over target through WriteFileReplacing.
bool CopyFileReplacing(const std::string& source, const std::string& target);

} // namespace qc
