#include "model/library/StoredSource.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseObject.h"
#include "platform/media/core/Sequence.h"

namespace {

constexpr std::int32_t kAnyResourceType = -1;
constexpr double kTrimTolerance = 0.0001;

} // namespace

std::array<qc::keyed::Field, 2> TrimFields(double* start, double* end, double noEnd) {
    return {qc::keyed::Field("CuttedOffset", start, 0.0).Within(kTrimTolerance),
            qc::keyed::Field("CuttedROffset", end, noEnd).Within(kTrimTolerance)};
}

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
    count = std::clamp(count, 0, std::int32_t(media::kMaxDeletedZones));
    for (std::int32_t i = 0; i < count; ++i) {
        TDeleteZone zone;
        const std::string index = std::to_string(i);
        section.ReadDouble(std::string(keys.start) + index, &zone.Start);
        section.ReadDouble(std::string(keys.duration) + index, &zone.Length);
        // A damaged value counts as no zone rather than a cut of unknown size.
        if (!std::isfinite(zone.Start) || !std::isfinite(zone.Length))
            zone = TDeleteZone{};
        zones.push_back(zone);
    }
}

ResourceRef FindStoredResource(CLoadContext* context, CResourceLibrary* library, std::int32_t id,
                               std::int32_t type) {
    const auto findOne = [&](std::int32_t kind) -> ResourceRef {
        if (context && context->Resources)
            return context->Resources->FindResourceByStoredID(kind, id);
        if (library)
            return ResourceRef(library->FindResourceByStoredID(id, 0, kind).Get());
        return {};
    };
    ResourceRef found = findOne(type);
    return found ? found : findOne(kAnyResourceType);
}

void LoadStoredResources(CPropertiesReader& section, CBaseObject& object, CLoadContext* context,
                         std::int32_t defaultKind) {
    if (!object.GetContainer())
        return;
    auto library = std::dynamic_pointer_cast<CResourceLibrary>(object.GetResourceLibrary());
    std::int32_t multicamId = 0;
    section.ReadIntDef("MulticamID", &multicamId, 0);
    if (multicamId > 0)
        object.SetResource(1, FindStoredResource(context, library.get(), multicamId, 6));
    std::int32_t objectId = 0;
    section.ReadIntDef("ObjectID", &objectId, 0);
    if (objectId > 0) {
        std::int32_t kind = defaultKind;
        section.ReadIntDef("PrefRes", &kind, defaultKind);
        object.SetResource(0, FindStoredResource(context, library.get(), objectId, kind));
    }
}

void SaveStoredResources(CPropertiesWriter& section, const IResource* resource,
                         const IResource* multicam, std::int32_t defaultKind) {
    if (resource)
        section.WriteIntDef("PrefRes", resource->GetKind(), defaultKind);
    section.WriteInt("ObjectID", resource ? resource->GetObjectID() : -1);
    if (multicam)
        section.WriteInt("MulticamID", multicam->GetObjectID());
}
