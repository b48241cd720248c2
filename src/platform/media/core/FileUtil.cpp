/*
 * Calls the qc::fsutil file functions and translates their outcome into the result codes of the
 * media layer. Each function makes a single call, then looks at the refusal and the errno value,
 * taking the specific cases before the general success test.
 */
#include "platform/media/core/FileUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/win/BoundedFile.h"
#include "platform/win/SaveFile.h"

namespace media {

Result ReadWholeFile(const std::filesystem::path& path, std::string& data) {
    // Only a regular file is read: a FIFO would block the reader, a device never end.
    static constexpr qc::fsutil::FileCap kCap{kMaxDocumentFileBytes, "property document"};
    const qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(path.string(), kCap, data);
    switch (read.refusal) {
    case qc::fsutil::FileRefusal::kNone:
        return S_OK;
    case qc::fsutil::FileRefusal::kCannotOpen:
        // Only ENOENT counts as missing. Any other open error, such as EACCES or EMFILE, becomes
        // access denied.
        return read.error == ENOENT ? STG_E_FILENOTFOUND : STG_E_ACCESSDENIED;
    case qc::fsutil::FileRefusal::kNotRegular:
        return STG_E_ACCESSDENIED;
    case qc::fsutil::FileRefusal::kTooLarge:
        return E_OUTOFMEMORY;
    case qc::fsutil::FileRefusal::kReadFailed:
        break;
    }
    // Reached through the break of kReadFailed; the switch has no default.
    return STG_E_READFAULT;
}

Result WriteFileAtomically(const std::filesystem::path& path, std::string_view data) {
    const qc::fsutil::FileResult saved = qc::fsutil::SaveFileAtomically(path.string(), data);
    if (saved.refusal == qc::fsutil::FileRefusal::kNotRegular)
        return STG_E_ACCESSDENIED;
    // An exhausted user quota (EDQUOT) is reported like a full disk, so IsDiskFull holds for both.
    if (saved.error == ENOSPC || saved.error == EDQUOT)
        return STG_E_MEDIUMFULL;
    return saved ? S_OK : STG_E_WRITEFAULT;
}

Result CommitFile(const std::filesystem::path& temporary, const std::filesystem::path& path) {
    const qc::fsutil::FileResult committed =
        qc::fsutil::CommitTemporaryFile(temporary.string(), path.string());
    if (committed.refusal == qc::fsutil::FileRefusal::kNotRegular)
        return STG_E_ACCESSDENIED;
    // Tested before the general result, which would turn a full disk into a plain write fault.
    if (committed.error == ENOSPC || committed.error == EDQUOT)
        return STG_E_MEDIUMFULL;
    return committed ? S_OK : STG_E_WRITEFAULT;
}

} // namespace media
