#pragma once

// Resource links that a load could not resolve: an object read an id whose resource stayed
// offline (its medium missing and the user declined to find it). The library keeps that record as a
// placeholder; the object keeps naming it here so that saving writes the link back and the next
// open resolves it again instead of losing it.

#include <cstdint>

#include "model/objectbase/ModelInterfaces.h"

class CBaseObject;

struct SUnresolvedResourceLink {
    // The library's placeholder that keeps the record (may be null when the library had none).
    ResourceRef placeholder;
    std::int32_t storedId = -1;
    std::int32_t kind = -1;
    // The id to write back: the placeholder's current id, else the id that was read.
    std::int32_t CurrentId() const;
};

// Remembers (or with a negative storedId forgets) the unresolved link of a slot.
void RememberUnresolvedResource(const CBaseObject& object, int slot, SUnresolvedResourceLink link);
// The slot's unresolved link; false when it has none.
bool FindUnresolvedResource(const CBaseObject& object, int slot, SUnresolvedResourceLink* link);
// Drops every unresolved link of an object (its destructor calls this).
void ForgetUnresolvedResources(const CBaseObject* object);
