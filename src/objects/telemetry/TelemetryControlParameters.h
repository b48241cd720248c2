#pragma once
// The declared settings of the telemetry control (keys, kinds, defaults, ranges and texts).

#include <span>

#include "model/params/ParamDeclaration.h"

namespace qc::telemetry {

std::span<const qc::params::ParamDeclaration> TelemetryControlRows();

} // namespace qc::telemetry
