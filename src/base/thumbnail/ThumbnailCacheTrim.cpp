#include "base/thumbnail/ThumbnailCacheTrim.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

namespace qc::thumbnail {
namespace {

struct CachedFile {
    std::int64_t accessTime = 0; // nanoseconds
    std::int64_t size = 0;
    std::filesystem::path path;
};

bool HasPngExtension(const std::filesystem::path& path) {
    std::string ext = path.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".png";
}

} // namespace

void TrimThumbnailCache(const std::string& appDataPath, std::uint64_t limitMb) {
    namespace fs = std::filesystem;
    const fs::path root = fs::path(appDataPath) / "FileCache" / "Thumbnails";
    std::error_code ec;
    if (!fs::is_directory(root, ec))
        return;

    std::vector<CachedFile> files;
    std::int64_t total = 0;
    // Symbolic links are neither followed nor counted: the cache never makes them.
    for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec) || it->is_symlink(ec) || !HasPngExtension(it->path()))
            continue;
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0)
            continue;
        files.push_back({std::int64_t(st.st_atim.tv_sec) * 1000000000 + st.st_atim.tv_nsec,
                         std::int64_t(st.st_size), it->path()});
        total += st.st_size;
    }
    const std::int64_t limit = std::int64_t(std::min<std::uint64_t>(limitMb, 1ull << 40)) << 20;
    if (total <= limit)
        return;
    std::stable_sort(files.begin(), files.end(), [](const CachedFile& a, const CachedFile& b) {
        return a.accessTime < b.accessTime;
    });
    for (const CachedFile& file : files) {
        fs::remove(file.path, ec);
        total -= file.size;
        if (total <= limit)
            break;
    }
}

} // namespace qc::thumbnail
