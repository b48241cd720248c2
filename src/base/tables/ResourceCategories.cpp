/*
 * Keeps the resource categories in static storage and picks one by resource kind. Callers get
 * references to the shared entries, so a change made through one is seen by all.
 */
#include "base/tables/ResourceCategories.h"

namespace qc::tables {

std::vector<ResourceCategoryInfo>& ResourceCategories() {
    static std::vector<ResourceCategoryInfo> categories = {
        {"Images", "MetaInfo.ImageRes", 48, {}},
        {"Sounds", "MetaInfo.AudioRes", 72, {}},
        {"Videos", "MetaInfo.VideoRes", 96, {}},
        {"Animations", "MetaInfo.AnimationRes", 120, {}},
        {"Movement maps", "MetaInfo.MoveMapRes", 144, {}},
        {"LUTs", "MetaInfo.LUTRes", 168, {}},
        {"Multicam clips", "MetaInfo.MulticamRes", 192, {}},
        {"Telemetry", "MetaInfo.TelemetryRes", 216, {}},
    };
    return categories;
}

ResourceCategoryInfo& UnknownResourceCategory() {
    static ResourceCategoryInfo unknown{"Unknown", "MetaInfo.UnknownRes", 240, {}};
    return unknown;
}

// The kind is used directly as the index, so the order of the rows matters: kind 5 gives "LUTs".
ResourceCategoryInfo& GetResourceCategory(int resourceKind) {
    if (resourceKind == -1)
        return UnknownResourceCategory();
    if (resourceKind >= 1 && resourceKind <= 7)
        return ResourceCategories()[resourceKind];
    // Kind 0 lands here, as do 8 and -2.
    return ResourceCategories()[0];
}

} // namespace qc::tables
