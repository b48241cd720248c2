/*
 * Keeps unresolved links outside the objects, in one process-wide table keyed by object address
 * and slot and guarded by one mutex. Because the address is the key, an object's entries must be
 * dropped before another object can occupy the same address.
 */
#include "model/objectbase/UnresolvedResourceLinks.h"

#include <climits>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Few entries: only objects whose medium is offline ever have one.
struct SLinkTable {
    std::mutex mutex;
    std::map<std::pair<const CBaseObject*, int>, SUnresolvedResourceLink> links;
};

SLinkTable& Table() {
    static SLinkTable table;
    return table;
}

} // namespace

std::int32_t SUnresolvedResourceLink::CurrentId() const {
    if (placeholder && placeholder->GetObjectID() > 0)
        return placeholder->GetObjectID();
    return storedId;
}

void RememberUnresolvedResource(const CBaseObject& object, int slot, SUnresolvedResourceLink link) {
    SLinkTable& table = Table();
    std::lock_guard lock(table.mutex);
    // Zero counts as no link too, so only positive ids are kept.
    if (link.storedId <= 0)
        table.links.erase({&object, slot});
    else
        table.links[{&object, slot}] = std::move(link);
}

bool FindUnresolvedResource(const CBaseObject& object, int slot, SUnresolvedResourceLink* link) {
    SLinkTable& table = Table();
    std::lock_guard lock(table.mutex);
    const auto it = table.links.find({&object, slot});
    if (it == table.links.end())
        return false;
    if (link)
        *link = it->second;
    return true;
}

void ForgetUnresolvedResources(const CBaseObject* object) {
    SLinkTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (table.links.empty())
        return;
    // Keys sort by object, then slot, so these two bounds enclose every slot of this object and
    // nothing of its neighbours.
    table.links.erase(table.links.lower_bound({object, INT_MIN}),
                      table.links.upper_bound({object, INT_MAX}));
}
