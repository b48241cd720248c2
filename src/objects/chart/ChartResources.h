#pragma once
// The chart kit's appearance and palette records read from the program's resources ("HTML"
// type): "CHART_APPEARANCE_<name>" and "CHART_PALETTE_<name>".

#include <string_view>
#include <vector>

#include "platform/chart/ChartAppearance.h"
#include "platform/chart/ChartPalette.h"

namespace chartkit {

// A new record (and a log line) when the resource is missing or malformed.
Appearance LoadAppearanceResource(std::string_view name);
// Empty (and a log line) when the resource is missing or malformed.
std::vector<PaletteItem> LoadPaletteResource(std::string_view name);

} // namespace chartkit
