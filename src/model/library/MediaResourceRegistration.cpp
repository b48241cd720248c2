/*
 * Registers the factories through which the library creates audio and video resources by type
 * number; the handle each returns adopts the new object's first reference.
 */
#include "model/library/MediaResourceRegistration.h"

#include "model/library/ResourceAudio.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/ResourceVideo.h"

namespace qc::library {

void RegisterMediaResourceKinds() {
    RegisterResourceKind(kResourceAudio, [](const std::shared_ptr<CResourceLibrary>& library) {
        return ResourceObjectRef::Adopt(new CResourceAudio(library));
    });
    RegisterResourceKind(kResourceVideo, [](const std::shared_ptr<CResourceLibrary>& library) {
        return ResourceObjectRef::Adopt(new CResourceVideo(library));
    });
}

} // namespace qc::library
