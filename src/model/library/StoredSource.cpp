/*
 * These functions carry a media object's trims, deleted zones and library resource links between
 * the object and its keyed project section. Loading turns each stored id into a resource through
 * the load context or the library. An id that nothing answers is remembered against the object's
 * slot, and saving asks for it again, so an offline link outlasts a load and save. Slot 0 holds
 * the main resource and slot 1 the multicam one, and load and save must agree on these numbers.
 */
#include "model/library/StoredSource.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/UnresolvedResourceLinks.h"
#include "platform/media/core/Sequence.h"

namespace {

// Passed as the kind when a look-up by id should accept a resource of whatever type.
constexpr std::int32_t kAnyResourceType = -1;
constexpr double kTrimTolerance = 0.0001;

} // namespace

// A start trim of 0.00005 lies within the tolerance of 0, so it is left out and reads back as
// exactly 0.
std::array<qc::keyed::Field, 2> TrimFields(double* start, double* end, double noEnd) {
    return {qc::keyed::Field("CuttedOffset", start, 0.0).Within(kTrimTolerance),
            qc::keyed::Field("CuttedROffset", end, noEnd).Within(kTrimTolerance)};
}

// Two zones under kDeleteZoneKeys give DelZonesCount = 2, then DeleteZoneStartTime-0,
// DeleteZoneDuration-0, DeleteZoneStartTime-1 and DeleteZoneDuration-1. An empty list still writes
// its count of 0.
void WriteDeleteZones(CPropertiesWriter& section, const ZoneListKeys& keys,
                      const std::vector<TDeleteZone>& zones) {
    section.WriteInt(keys.count, std::int32_t(zones.size()));
    for (std::size_t i = 0; i < zones.size(); ++i) {
        const std::string index = std::to_string(i);
        section.WriteDouble(std::string(keys.start) + index, zones[i].Start);
        section.WriteDouble(std::string(keys.duration) + index, zones[i].Length);
    }
}

void ReadDeleteZones(CPropertiesReader& section, const ZoneListKeys& keys,
                     std::vector<TDeleteZone>& zones) {
    zones.clear();
    std::int32_t count = 0;
    section.ReadIntDef(keys.count, &count, 0);
    // The count comes from the file and drives the loop, so it is bounded first; a negative one
    // gives an empty list.
    count = std::clamp(count, 0, std::int32_t(media::kMaxDeletedZones));
    for (std::int32_t i = 0; i < count; ++i) {
        TDeleteZone zone;
        const std::string index = std::to_string(i);
        section.ReadDouble(std::string(keys.start) + index, &zone.Start);
        section.ReadDouble(std::string(keys.duration) + index, &zone.Length);
        // A damaged value counts as no zone rather than a cut of unknown size.
        if (!std::isfinite(zone.Start) || !std::isfinite(zone.Length))
            zone = TDeleteZone{};
        // A damaged zone is still appended in its reset form, so the list keeps as many entries as
        // the bounded count and later zones keep their index.
        zones.push_back(zone);
    }
}

ResourceRef FindStoredResource(CLoadContext* context, CResourceLibrary* library, std::int32_t id,
                               std::int32_t type) {
    // A context with resources answers alone: when it finds nothing, the library is not asked,
    // even if it has a match for the id.
    const auto findOne = [&](std::int32_t kind) -> ResourceRef {
        if (context && context->Resources)
            return context->Resources->FindResourceByStoredID(kind, id);
        if (library)
            return ResourceRef(library->FindResourceByStoredID(id, 0, kind).Get());
        return {};
    };
    ResourceRef found = findOne(type);
    // The second look-up covers a record whose stored kind differs from that of the resource now
    // carrying the id.
    return found ? found : findOne(kAnyResourceType);
}

ResourceRef ResolveStoredResource(CLoadContext* context, CResourceLibrary* library,
                                  const CBaseObject& object, int slot, std::int32_t id,
                                  std::int32_t type) {
    ResourceRef found = FindStoredResource(context, library, id, type);
    SUnresolvedResourceLink link;
    if (!found && id > 0) {
        link.storedId = id;
        link.kind = type;
        // The record of an offline medium stays in the library as a placeholder.
        if (library)
            for (const ResourceObjectRef& p : library->GetPlaceholders())
                if (p && (p->m_nStoredObjectID == id || p->m_nObjectID == id)) {
                    link.placeholder = ResourceRef(p.Get());
                    break;
                }
    }
    // This runs after a successful look-up too, handing over a default link, as it also does for
    // an id of 0 or below.
    RememberUnresolvedResource(object, slot, std::move(link));
    return found;
}

std::int32_t StoredResourceId(const CBaseObject& object, int slot, const IResource* resource) {
    if (resource)
        return resource->GetObjectID();
    SUnresolvedResourceLink link;
    if (FindUnresolvedResource(object, slot, &link))
        return link.CurrentId();
    return -1;
}

// A slot whose id is missing or not positive is left as it was, not cleared. When the object's
// library is of another class, the cast gives null and only the context can resolve ids.
void LoadStoredResources(CPropertiesReader& section, CBaseObject& object, CLoadContext* context,
                         std::int32_t defaultKind) {
    if (!object.GetContainer())
        return;
    auto library = std::dynamic_pointer_cast<CResourceLibrary>(object.GetResourceLibrary());
    std::int32_t multicamId = 0;
    section.ReadIntDef("MulticamID", &multicamId, 0);
    if (multicamId > 0)
        object.SetResource(1,
                           ResolveStoredResource(context, library.get(), object, 1, multicamId, 6));
    std::int32_t objectId = 0;
    section.ReadIntDef("ObjectID", &objectId, 0);
    if (objectId > 0) {
        std::int32_t kind = defaultKind;
        section.ReadIntDef("PrefRes", &kind, defaultKind);
        object.SetResource(
            0, ResolveStoredResource(context, library.get(), object, 0, objectId, kind));
    }
}

// With neither a resource nor a remembered link, PrefRes is not written and ObjectID becomes -1,
// which loading treats as no resource.
void SaveStoredResources(CPropertiesWriter& section, const CBaseObject& object,
                         const IResource* resource, const IResource* multicam,
                         std::int32_t defaultKind) {
    SUnresolvedResourceLink offline;
    if (resource)
        section.WriteIntDef("PrefRes", resource->GetKind(), defaultKind);
    else if (FindUnresolvedResource(object, 0, &offline))
        section.WriteIntDef("PrefRes", offline.kind, defaultKind);
    section.WriteInt("ObjectID", StoredResourceId(object, 0, resource));
    const std::int32_t multicamId = StoredResourceId(object, 1, multicam);
    if (multicamId > 0)
        section.WriteInt("MulticamID", multicamId);
}
