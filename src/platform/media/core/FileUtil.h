#pragma once
// File helpers of the media layer: whole-file reads with a size bound and atomic replacement on
// save.

#include <filesystem>
#include <string>

#include "platform/media/core/Object.h"

namespace media {

// Largest document file the property document reads.
constexpr std::uintmax_t kMaxDocumentFileBytes = 256u << 20;

// S_OK; STG_E_FILENOTFOUND when missing; STG_E_ACCESSDENIED when not permitted or not a regular
// file (a FIFO, device or folder is never read); STG_E_READFAULT when unreadable; E_OUTOFMEMORY
// above the bound.
Result ReadWholeFile(const std::filesystem::path& path, std::string& data);
// Saves through qc::fsutil::SaveFileAtomically (platform/win/SaveFile.h): a temporary file beside
// the file the path names (links followed), flushed and renamed over it, so a failed save leaves
// the previous copy intact. STG_E_ACCESSDENIED when the target is not a regular file (nothing is
// written); STG_E_MEDIUMFULL when the disk is full; STG_E_WRITEFAULT on other failures.
Result WriteFileAtomically(const std::filesystem::path& path, std::string_view data);
// Flushes a finished temporary file, renames it over the file the path names (links followed) and
// flushes the folder; the temporary file is removed on failure. STG_E_ACCESSDENIED when the target
// is not a regular file; STG_E_MEDIUMFULL when the disk is full; STG_E_WRITEFAULT on other
// failures.
Result CommitFile(const std::filesystem::path& temporary, const std::filesystem::path& path);
// Whether a write failed on a full disk (STG_E_MEDIUMFULL, or the system's disk-full error as a
// result).
constexpr bool IsDiskFull(Result r) {
    return r == STG_E_MEDIUMFULL || r == MakeHResult(0x80070070u);
}

} // namespace media
