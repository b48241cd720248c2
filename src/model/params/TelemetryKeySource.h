#pragma once
// What a telemetry widget offers the telemetry key-point settings of a parameter placed inside
// it: the widget implements it, the key editor's dialog finds it on the owner's ancestors.

#include <string>

#include "model/params/TelemetryTemplate.h"

class ITelemetryKeySource {
public:
    virtual ~ITelemetryKeySource() = default;
    // The telemetry resource's name with its id; empty without a resource.
    virtual std::string GetResourceTitle() const = 0;
    // Fills the context with the widget's samples adapted to its settings and the scene's time
    // segments; false without samples.
    virtual bool PrepareTemplate(TelemetryTemplateContext& context) = 0;
};
