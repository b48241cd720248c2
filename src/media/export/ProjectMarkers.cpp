/*
 * Turns project markers into zero-length entries of an export's range list. AddProjectMarkers
 * takes one given scene or walks the enabled ones with a running frame offset, AddSceneMarkers
 * passes on the scene's own list and then its objects' lists, and AddMarkersToCollection filters,
 * converts and writes. Positions stay in frames until that last step, where target.frameRate turns
 * them into milliseconds and deleted time is taken out. Entries reach Add in the order visited,
 * not sorted by time.
 */
#include "media/export/ProjectMarkers.h"

#include <cmath>

#include "model/objectbase/BaseObject.h"
#include "model/project/Project.h"
#include "platform/media/core/PropertyBag.h"

namespace qc::exporting {

namespace {

// Tolerance in ms at zone edges. With a zone from 1000 to 3000, a marker at 3000 fails the end
// test, survives and lands at 1000.
constexpr double kZoneEpsilon = 0.00001;
// A split marker this close to the output's start opens the first file instead of splitting.
constexpr double kStartMarkerMs = 0.1;
constexpr int kCustomColorIndex = -1;

// Gives an empty reference when no bag can be made; the caller then still adds the marker, only
// without properties.
media::Ref<media::IPropertyBag> MarkerProperties(const CMarkerObject& marker,
                                                 const project::CSceneSettings& scene) {
    auto bag = media::CreatePropertyBag();
    if (!bag)
        return {};
    bag->PutInt("MarkerType", 0, marker.m_Type);
    bag->PutBool("MarkerChapterType", 0, marker.m_ChapterMarker != 0);
    bag->PutString("MarkerName", 0, marker.m_Name);
    // An index outside the palette, not just the custom one, falls back to the marker's own
    // colour, so the lookup stays in range.
    const bool palette = marker.m_ColorIndex != kCustomColorIndex && marker.m_ColorIndex >= 0 &&
                         marker.m_ColorIndex < int(project::kDefaultMarkerColors.size());
    bag->PutUInt("MarkerColor", 0,
                 palette ? scene.GetMarkerColor(marker.m_ColorIndex) : marker.m_Color);
    if (!marker.m_Comment.empty())
        bag->PutString("MarkerComment", 0, marker.m_Comment);
    return bag;
}

} // namespace

// A marker's time is (start + owner start + offset) * 1000 / rate, less the deleted time before
// it.
void AddMarkersToCollection(const MarkerTarget& target, const std::vector<MarkerRef>& markers,
                            const CBaseObject* owner, std::int64_t offsetFrames,
                            const project::CSceneSettings& scene) {
    // The negated comparison also rejects NaN; an infinite rate would put markers at 0 ms.
    if (!target.collection || !(target.frameRate > 0) || !std::isfinite(target.frameRate))
        return;
    const std::int64_t ownerStart = owner ? owner->GetAbsoluteStartTime() : 0;
    for (const MarkerRef& marker : markers) {
        if (!marker)
            continue;
        const bool split = marker->m_Type == kSplitMarker;
        const bool chapter = marker->m_ChapterMarker != 0;
        // The two options are independent: a marker that is both split and chapter needs just one
        // of them on and is added once.
        if (!((target.options.splitByMarkers && split) ||
              (target.options.includeMarkers && chapter)))
            continue;
        // Added as doubles, so extreme frame numbers cannot overflow an integer sum.
        const double frame =
            double(marker->m_StartTime) + double(ownerStart) + double(offsetFrames);
        const double t = frame * 1000.0 / target.frameRate;
        bool deleted = false;
        double removed = 0;
        if (target.deletedZones) {
            for (const TDeleteZone& zone : *target.deletedZones) {
                // A NaN start or length makes these comparisons false, so such a zone deletes
                // nothing.
                if (t > zone.Start - kZoneEpsilon && t + kZoneEpsilon < zone.Start + zone.Length) {
                    deleted = true;
                    break;
                }
                // Marker frame 100 at 25 fps is 4000 ms; a zone of 2000 ms starting at 1000 moves
                // it to 2000. The sum relies on zones that do not overlap.
                if (zone.Start < t && zone.Length > 0)
                    removed += zone.Length;
            }
        }
        if (deleted)
            continue;
        double at = t - removed;
        if (!std::isfinite(at))
            continue;
        if (at <= kStartMarkerMs) {
            if (!chapter)
                continue;
            at = std::max(at, 0.0); // a chapter before the start opens the output
        }
        media::Ref<media::IPropertyBag> properties;
        if (target.options.includeMarkers && !marker->m_Name.empty())
            properties = MarkerProperties(*marker, scene);
        std::int32_t index = -1;
        if (SUCCEEDED(target.collection->Add(at, 0.0, properties.Get(), 0, &index)))
            target.collection->SetKind(index, -1);
    }
}

// Returns the length by which the caller moves the next scene; without a container that is 0.
std::int64_t AddSceneMarkers(const MarkerTarget& target, const project::CSceneSettings& scene,
                             std::int64_t offsetFrames) {
    CObjectsContainer* container = scene.GetContainer();
    if (!container)
        return 0;
    AddMarkersToCollection(target, container->GetLayersCollection()->GetMarkers(), nullptr,
                           offsetFrames, scene);
    const int count = int(container->GetSize());
    for (int i = 0; i < count; ++i) {
        const CBaseObject* object = container->GetObjectAt(i);
        if (object)
            AddMarkersToCollection(target, object->GetChildren().GetMarkers(), object, offsetFrames,
                                   scene);
    }
    // A negative duration must not pull later scenes back.
    return std::max(0, scene.GetDuration());
}

void AddProjectMarkers(const MarkerTarget& target, const project::CProject& project,
                       const project::CSceneSettings* scene) {
    if (!target.collection || !(target.options.splitByMarkers || target.options.includeMarkers))
        return;
    // A scene given by the caller is used whether or not it is enabled.
    if (scene) {
        AddSceneMarkers(target, *scene, 0);
        return;
    }
    std::int64_t offset = 0;
    for (const project::SceneRef& each : project.GetScenes()) {
        // An entry that is not a CSceneSettings casts to null and is skipped.
        auto* settings = dynamic_cast<const project::CSceneSettings*>(each.Get());
        if (settings && settings->IsEnabled())
            offset += AddSceneMarkers(target, *settings, offset);
    }
}

} // namespace qc::exporting
