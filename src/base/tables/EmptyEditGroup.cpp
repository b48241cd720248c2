/*
 * Hands out one shared vector, built empty on the first call.
 */
#include "base/tables/EmptyEditGroup.h"

namespace qc::tables {

const std::vector<CBaseObject*>& EmptyEditGroup() {
    static const std::vector<CBaseObject*> group;
    return group;
}

} // namespace qc::tables
