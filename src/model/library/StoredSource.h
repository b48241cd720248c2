#pragma once
// What the media objects' stored sections share: their trims, their delete-zone lists and the
// library resources their stored ids name.

#include <array>
#include <cstdint>
#include <vector>

#include "model/filedesc/DstFileDesc.h"
#include "model/objectbase/StoreContext.h"
#include "storage/keyed/FieldTable.h"

class CBaseObject;
class CResourceLibrary;
class IResource;

// The start and end trims of a source ("CuttedOffset", "CuttedROffset"): left out within 0.0001
// of no trim (0 at the start, noEnd at the end) and read as no trim when missing.
std::array<qc::keyed::Field, 2> TrimFields(double* start, double* end, double noEnd = kNoTrimEnd);

// The keys of a stored zone list: the count, then start and duration of each zone under the keys
// with the zone's index appended.
struct ZoneListKeys {
    const char* count;
    const char* start;
    const char* duration;
};
// The zones deleted from the source, and every zone ever deleted.
inline constexpr ZoneListKeys kDeleteZoneKeys{"DelZonesCount", "DeleteZoneStartTime-",
                                              "DeleteZoneDuration-"};
inline constexpr ZoneListKeys kAllDeleteZoneKeys{"AllDelZones", "AllDeleteZoneStartTime-",
                                                 "AllDeleteZoneDuration-"};

void WriteDeleteZones(CPropertiesWriter& section, const ZoneListKeys& keys,
                      const std::vector<TDeleteZone>& zones);
// Reads what WriteDeleteZones wrote. The count is bounded by what the joiner takes; a zone with
// a damaged value counts as no zone.
void ReadDeleteZones(CPropertiesReader& section, const ZoneListKeys& keys,
                     std::vector<TDeleteZone>& zones);

// The resource a stored id names: a project load maps it through its own context, otherwise the
// library is asked; first of the given type, then of any type. Null when none.
ResourceRef FindStoredResource(CLoadContext* context, CResourceLibrary* library, std::int32_t id,
                               std::int32_t type);

// Gives the object the resources its section names: "MulticamID" in slot 1, "ObjectID" of the
// kind "PrefRes" (default: defaultKind) in slot 0; ids of 0 or below name none. An object outside
// a container resolves nothing.
void LoadStoredResources(CPropertiesReader& section, CBaseObject& object, CLoadContext* context,
                         std::int32_t defaultKind);
// Writes what LoadStoredResources reads: the resource's kind unless it is the default, its id (-1
// without one) and the multicam resource's id when there is one.
// An id whose resource stays offline is written back as it was read, so the link survives a save.
void SaveStoredResources(CPropertiesWriter& section, const CBaseObject& object,
                         const IResource* resource, const IResource* multicam,
                         std::int32_t defaultKind);
// FindStoredResource for an object's slot; when nothing answers, the object keeps the id (and the
// library's placeholder of that record) for StoredResourceId.
ResourceRef ResolveStoredResource(CLoadContext* context, CResourceLibrary* library,
                                  const CBaseObject& object, int slot, std::int32_t id,
                                  std::int32_t type);
// The id a slot saves: the resource's id, else the unresolved id it was loaded with, else -1.
std::int32_t StoredResourceId(const CBaseObject& object, int slot, const IResource* resource);
