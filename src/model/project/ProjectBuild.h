#pragma once
// Building a project for playback and export: the documents the player and the encoders read.

#include "base/xmp/ProjectMetaTags.h"
#include "platform/media/core/PropertyBag.h"

#include <cstdint>
#include <string_view>

namespace qc::project {

// Sets an integer setting of the application parameter table; false when it has no such entry.
bool SetIntSetting(std::string_view name, std::int32_t value);

// Puts the record's output tags into the metadata document under their output names; the thumbnail
// becomes the bytes of its stream, read from its start.
// The spherical-video ("SM_*") and stereoscopic ("S3D_Type") documents of a new project: every
// value 0 (no projection, no stereo layout).
void InitSphericalDocument(media::IPropertyBag& document);
void InitStereoscopicDocument(media::IPropertyBag& document);

void FillMetaTagsDocument(const xmp::ProjectMetaTags& tags, media::IPropertyBag& document);

} // namespace qc::project
