#include "ToolFiles.h"

#include <cstdio>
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

class CFirstLoggedError::CSink final : public qc::log::ISink {
public:
    void Write(qc::log::Level level, const char*, int, std::string_view,
               std::string_view message) override {
        std::lock_guard lock(m_lock);
        if (level >= qc::log::Error && m_first.empty())
            m_first = std::string(message);
    }
    std::string First() const {
        std::lock_guard lock(m_lock);
        return m_first;
    }

private:
    mutable std::mutex m_lock;
    std::string m_first;
};

CFirstLoggedError::CFirstLoggedError()
    : m_sink(std::make_shared<CSink>()), m_before(qc::log::GetSink()) {
    qc::log::SetSink(m_sink);
}

CFirstLoggedError::~CFirstLoggedError() {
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
