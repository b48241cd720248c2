#pragma once
// Typed access to the resources of the pane's list: the casts by kind (a counted handle of the
// resource when it is of the kind, else null), and the two small vector operations the selection
// uses: dropping repeated resources and appending the pointers a list lacks.

#include <algorithm>
#include <vector>

#include "formats/lut/ResourceLUT.h"
#include "formats/multicam/ResourceMulticam.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceAudio.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceMoveMap.h"
#include "model/library/ResourceObject.h"
#include "model/library/ResourceVideo.h"

namespace qc::ui {

template <class T> MyMem::TRefPtr<T> CastResource(CResourceObject* resource, int kind) {
    if (!resource || !resource->IsType(kind))
        return {};
    return AsResourceKind<T>(ResourceObjectRef(resource));
}

inline MyMem::TRefPtr<CResourceImage> AsResourceImage(CResourceObject* r) {
    return CastResource<CResourceImage>(r, kResourceImage);
}
inline MyMem::TRefPtr<CResourceAudio> AsResourceAudio(CResourceObject* r) {
    return CastResource<CResourceAudio>(r, kResourceAudio);
}
inline MyMem::TRefPtr<CResourceVideo> AsResourceVideo(CResourceObject* r) {
    return CastResource<CResourceVideo>(r, kResourceVideo);
}
inline MyMem::TRefPtr<CResourceAnimation> AsResourceAnimation(CResourceObject* r) {
    return CastResource<CResourceAnimation>(r, kResourceAnimation);
}
inline MyMem::TRefPtr<CResourceMoveMap> AsResourceMoveMap(CResourceObject* r) {
    return CastResource<CResourceMoveMap>(r, kResourceMoveMap);
}
inline MyMem::TRefPtr<formats::CResourceLUT> AsResourceLUT(CResourceObject* r) {
    return CastResource<formats::CResourceLUT>(r, kResourceLUT);
}
inline MyMem::TRefPtr<formats::CResourceMulticam> AsResourceMulticam(CResourceObject* r) {
    return CastResource<formats::CResourceMulticam>(r, kResourceMulticam);
}
inline MyMem::TRefPtr<formats::CResourceTelemetry> AsResourceTelemetry(CResourceObject* r) {
    return CastResource<formats::CResourceTelemetry>(r, kResourceTelemetry);
}

// Removes every later handle of a resource already held, keeping the first ones in order (the
// removed handles are released).
void RemoveDuplicateResources(std::vector<ResourceObjectRef>& resources);

// Appends the source's pointers the target lacks, in source order.
template <class T> void AppendUnique(std::vector<T>& target, const std::vector<T>& source) {
    for (const T& item : source)
        if (std::find(target.begin(), target.end(), item) == target.end())
            target.push_back(item);
}

} // namespace qc::ui
