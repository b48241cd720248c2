#pragma once
// Registers the telemetry control (43) and the telemetry text (44) with the object factory.

class CObjectFactory;

void RegisterTelemetryObjectClasses(CObjectFactory& factory);
