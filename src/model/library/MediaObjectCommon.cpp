#include "model/library/MediaObjectCommon.h"

#include "base/appparams/AppParameters.h"
#include "base/fsutil/Paths.h"
#include "model/library/ResourceObject.h"

MediaCopyParts GetMediaCopyParts(int flags, bool fromItself) {
    MediaCopyParts parts;
    parts.Settings = flags == 0 || (flags & 1) || (flags & 4);
    parts.Track = parts.Settings && (flags == 0 || (flags & 1) || (flags & 8));
    parts.Lists = parts.Track && !fromItself;
    parts.Source = parts.Settings && (flags == 0 || (flags & 8)) && !fromItself;
    return parts;
}

void AssignMediaObjectName(CBaseObject& object, const CResourceObject* resource,
                           const std::string& classKey) {
    IObjectsContainer* container = object.GetContainer();
    if (!container)
        return;
    std::string base;
    if (resource)
        qc::fsutil::SplitPath(resource->m_strFileName, nullptr, nullptr, &base, nullptr);
    base = base.empty() ? object.GetType() : base + "_";
    object.SetTitle(container->MakeUniqueObjectName(object.GetTitle(), classKey, base, &object));
}

void FreeSourceResources(CFileDesc* desc) {
    if (desc)
        desc->FreeResources(qc::base::GetAppParameterInt("FilesCloseMode", 1));
}
