#include "objects/telemetry/TelemetryRegistration.h"

#include "model/objectbase/ObjectFactory.h"
#include "objects/telemetry/TelemetryControl.h"
#include "objects/telemetry/TelemetryText.h"

void RegisterTelemetryObjectClasses(CObjectFactory& factory) {
    factory.Register(qc::telemetry::kClassTelemetryControl, [] {
        return static_cast<CBaseObject*>(new qc::telemetry::CTelemetryControl());
    });
    factory.Register(kClassTelemetryText, [] {
        return static_cast<CBaseObject*>(new qc::telemetry::CTelemetryTextObject());
    });
}
