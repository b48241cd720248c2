/*
 * Walks the cache folder tree, collects the size and access time of each matching file, then
 * deletes from the least recently accessed end until the sum fits the limit. The walk ends before
 * the first deletion, so no folder changes under its own listing. The total is kept by subtracting
 * listed sizes, not by measuring the disk again.
 */
#include "base/thumbnail/ThumbnailCacheTrim.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace qc::thumbnail {
namespace {

bool HasExtension(const char* name, const std::string& extension) {
    const std::size_t n = std::strlen(name);
    // The length test comes first because the pointer arithmetic would otherwise start before the
    // name.
    return n >= extension.size() &&
           ::strcasecmp(name + n - extension.size(), extension.c_str()) == 0;
}

// The entries of a folder that are of the kind asked for, never through a link.
std::vector<std::string> FolderEntries(const std::string& folder, bool directories) {
    std::vector<std::string> names;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        struct stat st {};
        // A link reports its own mode here, so it counts as neither file nor directory. An entry
        // that vanished since readdir is skipped.
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (directories ? S_ISDIR(st.st_mode) : S_ISREG(st.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    return names;
}

} // namespace

void ListFilesRecursive(const std::string& folder, const std::string& extension,
                        std::vector<ThumbnailFileEntry>& out) {
    for (const std::string& name : FolderEntries(folder, false)) {
        if (!HasExtension(name.c_str(), extension))
            continue;
        const std::string path = folder + name;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out.push_back({std::int64_t(st.st_atim.tv_sec), std::int64_t(st.st_size), path});
    }
    // Each listing is complete and its folder closed before the recursion, so depth does not pile
    // up open directory handles.
    for (const std::string& name : FolderEntries(folder, true))
        ListFilesRecursive(folder + name + "/", extension, out);
}

void TrimThumbnailCache(const std::string& appDataPath, std::uint64_t limitMb) {
    std::string root = appDataPath;
    if (!root.empty() && root.back() != '/')
        root += '/';
    root += "FileCache/Thumbnails/";
    std::vector<ThumbnailFileEntry> files;
    ListFilesRecursive(root, ".png", files);
    std::int64_t total = 0;
    for (const ThumbnailFileEntry& file : files)
        total += file.size;
    // The cap of 2^40 megabytes keeps the shifted value at 2^60, which fits a signed 64-bit
    // integer.
    const std::int64_t limit = std::int64_t(std::min<std::uint64_t>(limitMb, 1ull << 40)) << 20;
    if (total <= limit)
        return;
    // Files with equal access times go in the order they were listed.
    std::stable_sort(files.begin(), files.end(),
                     [](const ThumbnailFileEntry& a, const ThumbnailFileEntry& b) {
                         return a.lastAccessTime < b.lastAccessTime;
                     });
    for (const ThumbnailFileEntry& file : files) {
        // Only the regular file listed is removed; a failure still counts as freed.
        (void)::unlink(file.path.c_str());
        total -= file.size;
        if (total <= limit)
            break;
    }
}

} // namespace qc::thumbnail
