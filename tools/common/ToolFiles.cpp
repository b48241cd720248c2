#include "ToolFiles.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/media/core/FileUtil.h"
#include "platform/win/BoundedFile.h"

namespace qctools {

bool ReadInputFile(const std::string& path, std::string& bytes, std::string& error,
                   std::uint64_t cap, std::string_view what) {
    const qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(path, {cap, what}, bytes);
    if (!read)
        error = read.message;
    return bool(read);
}

bool CanWriteOutputFile(const std::string& path, std::string& error) {
    struct stat st {};
    if (path.empty()) {
        error = "no output file named";
        return false;
    }
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        error = path + ": not a regular file, not written";
        return false;
    }
    return true;
}

bool WriteOutputFile(const std::string& path, std::string_view bytes, std::string& error) {
    if (!CanWriteOutputFile(path, error))
        return false;
    if (media::WriteFileAtomically(path, bytes) < 0) {
        error = path + ": cannot be written";
        return false;
    }
    return true;
}

bool WriteToolOutput(const char* tool, const std::string& path, std::string_view bytes) {
    std::string error;
    if (WriteOutputFile(path, bytes, error))
        return true;
    std::fprintf(stderr, "%s: %s\n", tool, error.c_str());
    return false;
}

} // namespace qctools
