#pragma once
// The small list files the program keeps beside user content (template and model catalogues):
// written whole to a temporary file, then the previous file kept as "<file>.old" and the new one
// moved into place, so a failed write never loses the list; and the names read back from them,
// which are joined to the list's folder and so must be plain file names.

#include <string>

namespace qc::fsutil {

// Writes the bytes through the program's save (platform/win/SaveFile.h: links followed, a target
// that is not a regular file refused, a locked temporary file beside it), deletes path + ".old",
// gives the previous file that name as well (a hard link, else a rename) and renames the new file
// to path, so path never goes missing. False (nothing replaced) when the new file could not be
// written.
bool ReplaceFileThroughNew(const std::string& path, const std::string& bytes);

// Writes the bytes to path and syncs them to disk; false when any step failed.
bool WriteFileDurably(const std::string& path, const std::string& bytes);
// Syncs the folder holding path (so renames in it last).
void SyncFolderOf(const std::string& path);

// A name without a folder part, not empty, "." or "..".
bool IsPlainFileName(const std::string& name);

} // namespace qc::fsutil
