/*
 * Drops repeated resources from a list in place by comparing resource pointers: the first handle
 * of each stays, in order, and later ones are released.
 */
#include "ui/resourcespane/ResourceListModel.h"

namespace qc::ui {

void RemoveDuplicateResources(std::vector<ResourceObjectRef>& resources) {
    std::vector<ResourceObjectRef> kept;
    kept.reserve(resources.size());
    for (ResourceObjectRef& r : resources) {
        const bool seen = std::any_of(kept.begin(), kept.end(), [&](const ResourceObjectRef& k) {
            return k.Get() == r.Get();
        });
        if (!seen)
            kept.push_back(std::move(r));
    }
    resources = std::move(kept);
}

} // namespace qc::ui
