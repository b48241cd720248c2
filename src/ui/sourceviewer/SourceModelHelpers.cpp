// The source page's few calls into the model: a resource's transparency, a multicam clip's
// cameras and named parameters of the preview objects.

#include "formats/multicam/ResourceMulticam.h"
#include "model/library/ResourceInfo.h"
#include "model/params/BaseParameter.h"
#include "ui/sourceviewer/SourceViewer.h"

namespace qc::ui {

bool SourceResourceHasAlpha(CResourceObject* resource) {
    if (!resource)
        return false;
    return library::FillResourceInfo(*resource).transparency.value_or(false);
}

std::vector<ResourceObjectRef> SourceMulticamCameras(CResourceObject& clip) {
    std::vector<ResourceObjectRef> out;
    if (auto* multicam = dynamic_cast<formats::CResourceMulticam*>(&clip))
        for (const formats::MulticamCamera& camera : multicam->GetCameras())
            out.emplace_back(camera.resource.Get());
    return out;
}

void SetSourceParameter(CBaseObject* object, const char* key, std::int32_t value) {
    if (CBaseParameter* p = object ? object->FindParameter(key) : nullptr)
        p->SetKeyValue(0, value);
}

void SetSourceColor(CBaseObject* object, const char* key, std::uint32_t value) {
    if (CBaseParameter* p = object ? object->FindParameter(key) : nullptr)
        p->SetKeyValue(0, value);
}

} // namespace qc::ui
