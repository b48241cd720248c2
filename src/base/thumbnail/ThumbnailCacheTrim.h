#pragma once
// The timeline thumbnails cached on disk: PNG files under "FileCache/Thumbnails/" of the
// application data folder, trimmed at exit to the storyboard file cache limit.

#include <cstdint>
#include <string>

namespace qc::thumbnail {

// Deletes the "*.png" files under <appDataPath>FileCache/Thumbnails/ (all levels), least recently
// accessed first, until their total is at most limitMb megabytes. A file that cannot be deleted
// still counts as freed; folders stay.
void TrimThumbnailCache(const std::string& appDataPath, std::uint64_t limitMb);

} // namespace qc::thumbnail
