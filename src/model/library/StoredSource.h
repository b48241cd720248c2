#pragma once
// What the media objects' stored sections share: their delete-zone lists and the library
// resources their stored ids name.

#include <cstdint>
#include <vector>

#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/StoreContext.h"
#include "storage/keyed/Properties.h"

class CBaseObject;
class CResourceLibrary;

// The count under countKey, then start and duration of each zone under the keys with the zone's
// index appended.
void WriteDeleteZones(CPropertiesWriter& section, const char* countKey, const char* startKey,
                      const char* durationKey, const std::vector<TDeleteZone>& zones);
// Reads what WriteDeleteZones wrote. The count is bounded by what the joiner takes; a zone with
// a damaged value counts as no zone.
void ReadDeleteZones(CPropertiesReader& section, const char* countKey, const char* startKey,
                     const char* durationKey, std::vector<TDeleteZone>& zones);

// The resource a stored id names: a project load maps it through its own context, otherwise the
// library is asked; first of the given type, then of any type. Null when none.
ResourceRef FindStoredResource(CLoadContext* context, CResourceLibrary* library, std::int32_t id,
                               std::int32_t type);

// Gives the object the resources its section names: "MulticamID" in slot 1, "ObjectID" of the
// kind "PrefRes" (default: defaultKind) in slot 0; ids of 0 or below name none. An object outside
// a container resolves nothing.
void LoadStoredResources(CPropertiesReader& section, CBaseObject& object, CLoadContext* context,
                         std::int32_t defaultKind);
