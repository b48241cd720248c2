#include "objects/visualization/VisualizationRegistration.h"

#include "model/objectbase/ObjectFactory.h"
#include "objects/visualization/AudioAbstractionObject.h"
#include "objects/visualization/AudioBandsObject.h"

void RegisterAudioVisualizationClasses() {
    CObjectFactory::Instance().Register(39, [] { return new CAudioSpectrumObject(); });
    CObjectFactory::Instance().Register(40, [] { return new CAudioAbstractionObject(); });
}
