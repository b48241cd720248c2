#include "model/params/ParamSettings.h"

#include <atomic>

namespace {
const CParamSettingsValues g_defaults;
std::atomic<const IParamSettings*> g_settings{nullptr};
} // namespace

const IParamSettings& GetParamSettings() {
    const IParamSettings* s = g_settings.load(std::memory_order_acquire);
    return s ? *s : g_defaults;
}

void SetParamSettings(const IParamSettings* settings) {
    g_settings.store(settings, std::memory_order_release);
}
