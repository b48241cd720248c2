#pragma once
// The categories of the resource library: folder name, language key, the category's number and
// the localised name (filled when the language is known).

#include <cstdint>
#include <string>
#include <vector>

namespace qc::tables {

struct ResourceCategoryInfo {
    const char* folderName;
    const char* languageKey;
    std::int32_t number;
    std::string localizedName;
};

// The eight categories in their order (images, sounds, videos, animations, movement maps, LUTs,
// multicam clips, telemetry).
std::vector<ResourceCategoryInfo>& ResourceCategories();
// The category of a resource kind: 1 to 7 give their entry, -1 the "Unknown" entry, any other value
// the first (images).
ResourceCategoryInfo& GetResourceCategory(int resourceKind);
ResourceCategoryInfo& UnknownResourceCategory();

} // namespace qc::tables
