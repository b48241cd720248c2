#include "model/params/ParamSettings.h"

#include <atomic>

#include "base/appparams/AppParameters.h"

namespace {

// Without an installed source: "FreeSplineControl" from the program's parameter table, the rest
// as the plain defaults.
class CTableParamSettings : public CParamSettingsValues {
public:
    int GetFreeSplineControl() const override {
        return qc::base::GetAppParameterInt("FreeSplineControl", FreeSplineControl);
    }
};

const CTableParamSettings g_defaults;
std::atomic<const IParamSettings*> g_settings{nullptr};
} // namespace

const IParamSettings& GetParamSettings() {
    const IParamSettings* s = g_settings.load(std::memory_order_acquire);
    return s ? *s : g_defaults;
}

void SetParamSettings(const IParamSettings* settings) {
    g_settings.store(settings, std::memory_order_release);
}
