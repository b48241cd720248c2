#pragma once
// Small path helpers shared by every layer above the platform. Paths are UTF-8 with "/" separators;
// a folder text ends in "/". Where a helper takes a path that may come from stored text, "\\" is
// read as a separator too.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qc::fsutil {

// Appends the sub-folder name and "/" to the folder (a missing "/" after the folder is added first)
// and, when create is set, creates that folder (and any missing parents). Returns false only when
// creating failed.
bool AppendSubfolder(std::string& folder, std::string_view name, bool create);

// A folder text as this layer writes it: with its trailing "/" (added when missing; "\\" counts as
// one). An empty folder stays empty (the current folder).
std::string WithTrailingSeparator(std::string folder);
// A name in a folder (a folder setting, with or without its trailing separator): folder + "/" +
// name, the "/" put in only when the folder does not end in one.
std::string PathInFolder(std::string folder, std::string_view name);

// The extension of the last path element with its leading point ("a/b.tar.gz" -> ".gz"); empty when
// none.
std::string GetFileExtension(std::string_view path);

// Appends folder + name of every regular file of the folder whose name matches the wildcard mask
// ("*", "?", compared without regard to case, as the shell does), in name order. A "/" is put
// between folder and name when the folder does not end in one. A folder that cannot be read adds
// nothing.
void FindFilesByMask(const std::string& folder, std::string_view mask,
                     std::vector<std::string>& files);
// The same, appending only the names.
void FindFileNamesByMask(const std::string& folder, std::string_view mask,
                         std::vector<std::string>& names);

// Free bytes available to the caller on a drive: 0 is the current folder's file system, 1 to 26 (A
// to Z) all name the root file system (Linux has one tree). False for other numbers or when the
// query fails.
bool GetDiskFreeBytes(int drive, std::uint64_t& freeBytes);
// The same for the file system that holds a path.
bool GetDiskFreeBytesForPath(const std::string& path, std::uint64_t& freeBytes);

// Whether a file (anything but a folder) exists; its size in bytes goes to *size when given.
bool FileExistsWithSize(const std::string& path, std::uint64_t* size);
// The size of a file in bytes; 0 when there is none (the same as an empty file: FileExistsWithSize
// tells the two apart).
std::uint64_t GetFileSizeByPath(const std::string& path);

// Splits a path into drive ("C:" for a stored Windows path, else empty), folder (with its trailing
// separator), name and extension (with its point). Any output may be null. Outputs are cleared
// first and each part is then appended to its output, so when two outputs are the same string it
// receives both parts in order.
void SplitPath(std::string_view path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension);

// Wildcard match ("*" any run, "?" one character) without regard to ASCII case.
bool MatchMask(std::string_view name, std::string_view mask);

// / \ : * ? " < > |: characters no file name may hold.
bool IsInvalidFileNameChar(char c);
// Removes line feeds and replaces each of / \ : * ? " < > | by "_"; when more than one character
// was replaced, a run of them (and of "?" already present) becomes one "_".
std::string ReplaceInvalidFileNameChars(std::string text);

} // namespace qc::fsutil
