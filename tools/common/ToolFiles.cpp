/*
 * Reads and writes files for the tools through the program's file helpers, turning their results
 * into a bool plus an error text that is left alone on success. CFirstLoggedError puts its own
 * sink in front of the current log sink while it lives, so that a failure can be explained by the
 * first error logged.
 */
#include "ToolFiles.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"

namespace qctools {

bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error,
                   std::uint64_t cap, std::string_view what) {
    const qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(path, {cap, what}, bytes);
    if (!read)
        error = read.message;
    return bool(read);
}

bool CanWriteOutputFile(const std::string& path, std::string& error) {
    const qc::fsutil::FileResult checked = qc::fsutil::CheckSaveTarget(path);
    if (!checked)
        error = checked.message;
    return bool(checked);
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
    const qc::fsutil::FileResult saved = qc::fsutil::SaveFileAtomically(path, bytes);
    if (!saved)
        error = saved.message;
    return bool(saved);
}

bool WriteToolOutput(const char* tool, const std::string& path, std::string_view bytes) {
    std::string error;
    if (WriteOutputFile(path, bytes, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return false;
}

std::string WhyCannotWrite(const std::string& path) {
    namespace fs = std::filesystem;
    // The highest missing folder found so far. For /ro/a/b/x.png with only /ro present and not
    // writable, the walk passes b and a, and the message says /ro/a cannot be made.
    fs::path missing;
    for (fs::path folder = fs::path(path).parent_path(); !folder.empty();
         folder = folder.parent_path()) {
        std::error_code ec;
        if (fs::exists(folder, ec)) {
            const bool isFolder = fs::is_directory(folder, ec);
            if (!isFolder || ::access(folder.c_str(), W_OK | X_OK) != 0) {
                // For a folder, errno is the one access() has just set; access() is not called for
                // anything else, so ENOTDIR stands in there.
                const std::string cause = qc::fsutil::ErrorText(isFolder ? errno : ENOTDIR);
                return missing.empty() ? path + ": cannot be written: " + cause
                                       : path + ": cannot be written: " + missing.string() +
                                             " cannot be made: " + cause;
            }
            break;
        }
        missing = folder;
        // The parent of a root path is the root itself, so without this stop the loop would not
        // end.
        if (folder == folder.root_path())
            break;
    }
    return path + ": cannot be written";
}

class CFirstLoggedError::CSink final : public qc::log::ISink {
public:
    explicit CSink(std::shared_ptr<qc::log::ISink> next) : m_next(std::move(next)) {}
    void Write(qc::log::Level level, const char* file, int line, std::string_view function,
               std::string_view message) override {
        {
            // The lock covers just the first message and is released before forwarding, so the
            // next sink runs without it.
            std::lock_guard lock(m_lock);
            if (level >= qc::log::Error && m_first.empty())
                m_first = std::string(message);
        }
        // A tool that keeps a log keeps every line in it.
        if (m_next)
            m_next->Write(level, file, line, function, message);
    }
    std::string First() const {
        std::lock_guard lock(m_lock);
        return m_first;
    }

private:
    std::shared_ptr<qc::log::ISink> m_next;
    mutable std::mutex m_lock;
    std::string m_first;
};

// Both members take the sink in force before SetSink runs; asking afterwards would save this
// object's own sink as the one to restore.
CFirstLoggedError::CFirstLoggedError()
    : m_sink(std::make_shared<CSink>(qc::log::GetSink())), m_before(qc::log::GetSink()) {
    qc::log::SetSink(m_sink);
}

CFirstLoggedError::~CFirstLoggedError() {
    // Puts back the sink saved at construction, so nested objects must end in reverse order of
    // creation.
    qc::log::SetSink(m_before);
}

std::string CFirstLoggedError::First() const {
    return m_sink->First();
}

std::string CFirstLoggedError::Explain(const std::string& what) const {
    const std::string first = First();
    return first.empty() ? what : what + ": " + first;
}

} // namespace qctools
