#include "app/kinds/ProgramKinds.h"

#include "formats/telemetry/ResourceTelemetry.h"
#include "media/projectplayback/ProjectEmulatorFactory.h"
#include "model/library/ImageThumbnails.h"
#include "model/library/MediaResource.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceMoveMap.h"
#include "model/objects/ObjectFactory.h"
#include "model/project/Scene.h"
#include "model/projectlib/ProjectResourceLibrary.h"
#include "objects/audio/AudioObject.h"
#include "objects/video/VideoObject.h"

namespace qc::app {

void RegisterProgramKinds() {
    RegisterModelObjectClasses();
    RegisterAudioObjectClass();
    RegisterVideoObjectClasses(CObjectFactory::Instance());
    library::RegisterMediaResourceKinds();
    library::RegisterAnimationResourceKind();
    RegisterImageResourceKind();
    RegisterImageResourceThumbnails();
    RegisterMoveMapResourceKind();
    formats::RegisterTelemetryResourceKind();
    project::InstallSceneFactory();
    project::InstallProjectResourceLibrary();
    // Builds for playback and export play the project through the file emulator.
    InstallProjectEmulatorFactory();
}

} // namespace qc::app
