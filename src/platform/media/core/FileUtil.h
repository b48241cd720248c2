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
// Writes a temporary file "<name>.tmp<digits>" beside the target, flushes it and the folder, and
// renames it over the target, so a failed save leaves the previous copy intact. The temporary file
// is locked while it is written; temporaries of the same target that no save holds (left by a
// process that was stopped) are removed first. STG_E_WRITEFAULT on failure.
Result WriteFileAtomically(const std::filesystem::path& path, std::string_view data);
// Flushes a finished temporary file, renames it over the target and flushes the folder; the
// temporary file is removed on failure. STG_E_WRITEFAULT on failure.
Result CommitFile(const std::filesystem::path& temporary, const std::filesystem::path& path);

} // namespace media
