/*
 * Makes the GPS path object known to the factory it is given.
 */
#include "objects/gps/GpsRegistration.h"

#include "model/objectbase/ObjectFactory.h"
#include "objects/gps/GpsPathObject.h"

void RegisterGpsObjectClasses(CObjectFactory& factory) {
    factory.Register<qc::gps::CGPSPathObject>();
}
