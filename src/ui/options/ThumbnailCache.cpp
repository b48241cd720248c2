/*
 * Builds the thumbnail folder path from a data folder, and either trims the files there or moves
 * them to another data folder. Moving lists the PNG files first and then handles each one
 * separately, so a file that fails does not stop the rest. An empty data folder name makes both
 * operations do nothing.
 */
#include "ui/options/ThumbnailCache.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "base/fsutil/Paths.h"
#include "base/thumbnail/ThumbnailCacheTrim.h"

namespace qc::ui {

namespace fs = std::filesystem;

std::string ThumbnailFolder(const std::string& dataFolder) {
    std::string base = dataFolder;
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base + "FileCache/Thumbnails/";
}

void ClearThumbnailCache(const std::string& dataFolder) {
    if (dataFolder.empty())
        return;
    thumbnail::TrimThumbnailCache(qc::fsutil::WithTrailingSeparator(dataFolder), 0);
}

int MoveThumbnailCache(const std::string& oldDataFolder, const std::string& newDataFolder) {
    if (oldDataFolder.empty() || newDataFolder.empty())
        return 0;
    const std::string from = ThumbnailFolder(oldDataFolder), to = ThumbnailFolder(newDataFolder);
    std::error_code ec;
    // The same folder may be written in two ways, such as /data and /data/., and must not be moved
    // onto itself.
    if (fs::weakly_canonical(from, ec) == fs::weakly_canonical(to, ec))
        return 0;
    std::vector<thumbnail::ThumbnailFileEntry> files;
    thumbnail::ListFilesRecursive(from, ".png", files);
    int moved = 0;
    for (const auto& file : files) {
        const fs::path relative = fs::path(file.path).lexically_relative(from);
        if (relative.empty() || *relative.begin() == "..")
            continue; // never outside the new folder
        const fs::path target = fs::path(to) / relative;
        fs::create_directories(target.parent_path(), ec);
        if (std::rename(file.path.c_str(), target.c_str()) == 0) {
            ++moved;
            continue;
        }
        // rename fails with EXDEV between file systems; errno is read at once, before another call
        // can change it.
        if (errno != EXDEV)
            continue;
        // Another file system: copy, then delete the original.
        if (fs::copy_file(file.path, target, fs::copy_options::overwrite_existing, ec) && !ec) {
            fs::remove(file.path, ec);
            ++moved;
        }
    }
    return moved;
}

} // namespace qc::ui
