#include "model/params/LiftGammaGainBase.h"

#include <algorithm>
#include <vector>

bool CLiftGammaGainBase::HasQualifierRanges() const {
    const auto& v = m_Settings.Values;
    for (int i = kHueLow; i <= kLightnessHigh; i += 2)
        if (v[i] != 0 || v[i + 1] != 1)
            return true;
    return false;
}

bool CLiftGammaGainBase::IsChanged() const {
    const auto& v = m_Settings.Values;
    for (int i = kLiftRed; i <= kOffsetBlue; ++i)
        if (v[i] != 0)
            return true;
    if (v[kOutputLow] != -1 || v[kOutputHigh] != 1 || v[kInputLow] != -1 || v[kInputHigh] != 1)
        return true;
    // The qualifier counts once tables are built from the settings; none are built here yet.
    return false;
}

bool CLiftGammaGainBase::Load(CPropertiesReader& reader) {
    std::int32_t exists = 0;
    if (!reader.ReadInt("LGGExists", &exists) || exists == 0)
        return true;
    Settings s;
    bool keepLuma = true;
    reader.ReadBoolDef("LGGKeepLuma", &keepLuma, true);
    s.KeepLuma = keepLuma;
    std::vector<double> stored;
    if (reader.ReadDoubleArray("LGGValues", &stored)) {
        const std::size_t n = stored.size();
        const std::size_t taken = n >= kValueCount       ? kValueCount
                                  : n >= kRangesGroupEnd ? kRangesGroupEnd
                                  : n >= kLevelsGroupEnd ? kLevelsGroupEnd
                                                         : 0;
        std::copy_n(stored.begin(), taken, s.Values.begin());
    }
    SetSettings(s);
    return true;
}

bool CLiftGammaGainBase::Save(CPropertiesWriter& writer) const {
    if (!IsChanged())
        return true;
    bool ok = writer.WriteDoubleArray("LGGValues", m_Settings.Values.data(), kValueCount);
    ok = writer.WriteInt("LGGKeepLuma", m_Settings.KeepLuma ? 1 : 0) && ok;
    ok = writer.WriteInt("LGGExists", 1) && ok;
    return ok;
}
