/*
 * Hands the factory the telemetry control and the telemetry text types, so that it can work with
 * both classes.
 */
#include "objects/telemetry/TelemetryRegistration.h"

#include "model/objectbase/ObjectFactory.h"
#include "objects/telemetry/TelemetryControl.h"
#include "objects/telemetry/TelemetryText.h"

void RegisterTelemetryObjectClasses(CObjectFactory& factory) {
    factory.Register<qc::telemetry::CTelemetryControl>();
    factory.Register<qc::telemetry::CTelemetryTextObject>();
}
