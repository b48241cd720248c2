#pragma once
// The files a developer tool reads and writes on a user's behalf. Inputs are read only when they
// are regular files within a cap (a folder, FIFO or device is refused before it is read); outputs
// are written through the program's safe save (a temporary file beside the target, flushed and
// renamed over it), so a tool killed while writing leaves the previous file whole, and a path that
// names a FIFO, device or folder is refused rather than written through.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qctools {

// Largest description, script, fixture or stored form a tool reads whole.
constexpr std::uint64_t kMaxToolInputBytes = std::uint64_t(64) << 20;

// Reads the whole regular file; false with "<path>: <reason>" in error.
[[nodiscard]] bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error,
                                 std::uint64_t cap = kMaxToolInputBytes,
                                 std::string_view what = "input file");

// Whether the path can take an output: missing or a regular file (checked before the work that
// makes the output); false with "<path>: <reason>" in error.
[[nodiscard]] bool CanWriteOutputFile(const std::string& path, std::string& error);
// Replaces the file at path by the bytes; false with "<path>: <reason>" in error.
[[nodiscard]] bool WriteOutputFile(const std::string& path, std::string_view bytes,
                                   std::string& error);
[[nodiscard]] inline bool WriteOutputFile(const std::string& path,
                                          const std::vector<std::uint8_t>& bytes,
                                          std::string& error) {
    return WriteOutputFile(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()},
                           error);
}
// The same, with the error printed as "<tool>: <reason>" on stderr.
[[nodiscard]] bool WriteToolOutput(const char* tool, const std::string& path,
                                   std::string_view bytes);
[[nodiscard]] inline bool WriteToolOutput(const char* tool, const std::string& path,
                                          const std::vector<std::uint8_t>& bytes) {
    return WriteToolOutput(tool, path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

} // namespace qctools
