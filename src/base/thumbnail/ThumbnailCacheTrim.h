#pragma once
// The timeline thumbnails cached on disk: PNG files under "FileCache/Thumbnails/" of the
// application data folder, trimmed at exit to the storyboard file cache limit.

#include <cstdint>
#include <string>
#include <vector>

namespace qc::thumbnail {

// One cached file: last access (seconds since 1970), size in bytes and full path.
struct ThumbnailFileEntry {
    std::int64_t lastAccessTime = 0;
    std::int64_t size = 0;
    std::string path;
};

// Appends the regular files of the folder (ending in "/") whose names end in the extension
// (compared without regard to case; ".png"), then those of its sub-folders, depth first in
// directory order. Links are neither followed nor listed.
void ListFilesRecursive(const std::string& folder, const std::string& extension,
                        std::vector<ThumbnailFileEntry>& out);

// Deletes the "*.png" files under <appDataPath>FileCache/Thumbnails/ (all levels), least recently
// accessed first, until their total is at most limitMb megabytes. A file that cannot be deleted
// still counts as freed; folders stay.
void TrimThumbnailCache(const std::string& appDataPath, std::uint64_t limitMb);

} // namespace qc::thumbnail
