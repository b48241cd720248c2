/*
 * Registers the spectrum and abstraction objects with the shared object factory, so that it can
 * create them by class.
 */
#include "objects/visualization/VisualizationRegistration.h"

#include "model/objectbase/ObjectFactory.h"
#include "objects/visualization/AudioAbstractionObject.h"
#include "objects/visualization/AudioBandsObject.h"

void RegisterAudioVisualizationClasses() {
    CObjectFactory::Instance().Register<CAudioSpectrumObject>();
    CObjectFactory::Instance().Register<CAudioAbstractionObject>();
}
