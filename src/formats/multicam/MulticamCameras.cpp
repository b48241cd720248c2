/*
 * Casts both references to CResourceObject for GetCameraResource; a failed cast passes null, for
 * which that function returns an empty reference.
 */
#include "formats/multicam/MulticamCameras.h"

#include "formats/multicam/ResourceMulticam.h"

namespace qc::formats {

ResourceRef FindCameraOfClip(const ResourceRef& clip, const ResourceRef& video) {
    return ResourceRef(GetCameraResource(dynamic_cast<const CResourceObject*>(clip.Get()),
                                         dynamic_cast<const CResourceObject*>(video.Get()))
                           .Get());
}

} // namespace qc::formats
