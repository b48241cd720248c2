#include "ToolFiles.h"

#include <cstdio>

#include "platform/win/BoundedFile.h"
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

} // namespace qctools
