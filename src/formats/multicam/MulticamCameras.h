#pragma once
// The cameras of a multicam clip resource.

#include "model/objectbase/ModelInterfaces.h"

namespace qc::formats {

// The camera resource of the clip that corresponds to the video resource; empty when there is none.
ResourceRef FindCameraOfClip(const ResourceRef& clip, const ResourceRef& video);

} // namespace qc::formats
