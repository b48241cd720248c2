#pragma once
// The files a developer tool reads and writes on a user's behalf. Inputs are read only when they
// are regular files within a cap (a folder, FIFO or device is refused before it is read); outputs
// are written through the program's safe save (a temporary file beside the target, flushed and
// renamed over it), so a tool killed while writing leaves the previous file whole, and a path that
// names a FIFO, device or folder is refused rather than written through.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qc::log {
class ISink;
}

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

// Why a file cannot be made at path, in the user's words with the path: the nearest folder of it
// that exists and refuses new entries (read-only, not permitted), or the first folder that cannot
// be made; "<path>: cannot be written" when neither is the reason.
std::string WhyCannotWrite(const std::string& path);

// The first error the program logs while it lives (a tool shows no log of its own): a failed save
// says why with it (a full disk, a limit passed, a write refused). Every line still reaches the
// log it stands in front of, which is put back when it ends.
class CFirstLoggedError {
public:
    CFirstLoggedError();
    ~CFirstLoggedError();
    CFirstLoggedError(const CFirstLoggedError&) = delete;
    CFirstLoggedError& operator=(const CFirstLoggedError&) = delete;
    std::string First() const;
    // "<what>: <first error>", or what alone when nothing was logged.
    std::string Explain(const std::string& what) const;

private:
    class CSink;
    std::shared_ptr<CSink> m_sink;
    std::shared_ptr<qc::log::ISink> m_before;
};

} // namespace qctools
