#pragma once
// Cloud pseudo-paths: a file of the cloud store carried through the editor like a file path. The
// id form is "\\.\zarnik_cloud\<folder node id>\<name>"; the folder-name form (the prefix may be
// left out) names folders from the top down, separated by "\" or "/", and last the node's name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qc::cloud {

// A node named by the folder that holds it (0: no folder) and its name.
struct CloudPath {
    int64_t parentId = 0;
    std::string name;
    bool operator==(const CloudPath&) const = default;
};

inline constexpr std::string_view kCloudPathPrefix = "\\\\.\\zarnik_cloud\\";
// Longest name of the id form.
inline constexpr std::size_t kMaxCloudName = 255;

// Whether the path begins with the prefix (any case) and, with parseTest, whether the rest is
// an id form ParseCloudPath accepts. A null path is none.
bool IsCloudPath(const char* path, bool parseTest = false);
inline bool IsCloudPath(const std::string& path, bool parseTest = false) {
    return IsCloudPath(path.c_str(), parseTest);
}
// The id form's parts: a decimal id (leading blanks and a sign allowed), "\", then a name of 1 to
// 255 characters up to the first line feed. The prefix is compared, not only skipped; a text
// that does not begin with it is none.
std::optional<CloudPath> ParseCloudPath(std::string_view text);
std::string FormatCloudPath(const CloudPath& path);

} // namespace qc::cloud
