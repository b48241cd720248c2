/*
 * Registers the video and animation classes with the object factory and installs the function that
 * updates synchronised video durations.
 */
#include "objects/video/VideoRegistration.h"

#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SyncVideoList.h"
#include "objects/video/AnimationObject.h"
#include "objects/video/SyncWindow.h"
#include "objects/video/VideoObject.h"

void RegisterVideoObjectClasses(CObjectFactory& factory) {
    SetSyncDurationUpdater(&UpdateSyncVideoDuration);
    factory.Register<CVideoObject>();
    factory.Register<CAnimationObject>();
}
