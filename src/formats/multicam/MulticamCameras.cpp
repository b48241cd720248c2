#include "formats/multicam/MulticamCameras.h"

namespace qc::formats {

ResourceRef FindCameraOfClip(const ResourceRef& /*clip*/, const ResourceRef& /*video*/) {
    return {};
}

} // namespace qc::formats
