/*
 * Completes a short name to a resource name, loads that text from the program's store and has the
 * matching reader parse it. Missing and unreadable text are logged as different errors, but the
 * caller gets the same empty result for both.
 */
#include "objects/chart/ChartResources.h"

#include <string>

#include "base/resources/ResourceStore.h"
#include "platform/win/Log.h"

namespace chartkit {

Appearance LoadAppearanceResource(std::string_view name) {
    const std::string resource = "CHART_APPEARANCE_" + std::string(name);
    const auto text = qc::resources::ResourceStore::Program().Load("HTML", resource);
    if (!text) {
        QC_LOG_ERROR("chart appearance %s is missing", resource.c_str());
        return {};
    }
    auto appearance = ReadAppearance(*text);
    if (!appearance) {
        QC_LOG_ERROR("chart appearance %s cannot be read", resource.c_str());
        return {};
    }
    return *appearance;
}

std::vector<PaletteItem> LoadPaletteResource(std::string_view name) {
    const std::string resource = "CHART_PALETTE_" + std::string(name);
    const auto text = qc::resources::ResourceStore::Program().Load("HTML", resource);
    if (!text) {
        QC_LOG_ERROR("chart palette %s is missing", resource.c_str());
        return {};
    }
    // An empty vector is an ordinary result for callers: BuildContent simply goes on with an empty
    // palette.
    auto items = ReadPalette(*text);
    if (!items) {
        QC_LOG_ERROR("chart palette %s cannot be read", resource.c_str());
        return {};
    }
    return *items;
}

} // namespace chartkit
