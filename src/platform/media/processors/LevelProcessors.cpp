// The volume, silence, invert and channel remapping processors.

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/processors/ProcessorBase.h"

namespace media {

namespace {

// Levels from a bag: NaN is 0, the rest within the level range.
double Level(const IPropertyBag* bag, const char* key) {
    const double v = bag ? bag->GetDouble(key, 0, 0.0) : 0.0;
    return std::isnan(v) ? 0.0 : std::clamp(v, -100.0, 100.0);
}

// "VolumeScale" 0: the level is a percent change (-100 silence, +100 double amplitude); 1 and 255
// (the legacy scale reads as decibels): decibels, -100 dB and below silence. Zone levels are
// interpolated linearly in the scale's unit, so a percent ramp is a linear amplitude ramp.
class CVolumeProcessor final : public CAudioProcessorBase {
    void Configure() override {
        const int scale = Properties()->GetInt(media::keys::VolumeScale, 0, 1);
        m_Percent = scale == 0;
        m_UseZones = Properties()->GetBool(media::keys::UseZoneProperties, 0, false);
    }
    double Wet(double dry, int, double t, const Zone& zone) override {
        const IPropertyBag* bag =
            m_UseZones && zone.properties ? zone.properties.Get() : Properties();
        const double a = Level(bag, "dBStartLevel");
        const double b = bag && bag->Exists("dBEndLevel") ? Level(bag, "dBEndLevel") : a;
        const double f =
            zone.length > 0 ? std::clamp((t - zone.start) / zone.length, 0.0, 1.0) : 0.0;
        const double level = a + (b - a) * f;
        const double gain = m_Percent ? (level + 100.0) / 100.0
                                      : (level <= -100.0 ? 0.0 : std::pow(10.0, level / 20.0));
        return dry * gain;
    }
    bool m_Percent = false;
    bool m_UseZones = false;
};

class CSilenceProcessor final : public CAudioProcessorBase {
    double Wet(double, int, double, const Zone&) override { return 0.0; }
};

// -x, saturated: -32768 becomes 32767.
class CInvertProcessor final : public CAudioProcessorBase {
    double Wet(double dry, int, double, const Zone&) override { return -dry; }
};

class CRemapProcessor final : public CAudioProcessorBase {
    void Configure() override {
        for (int c = 0; c < 2; ++c)
            m_Map[c] = Properties()->GetInt(media::keys::MapArray, c, c);
    }
    void BeginFrame(const std::int16_t* dry, int channels) override {
        m_Frame.assign(dry, dry + channels);
    }
    double Wet(double dry, int channel, double, const Zone&) override {
        if (channel >= 2 || m_Frame.empty())
            return dry;
        const int from = std::clamp(m_Map[channel], 0, int(m_Frame.size()) - 1);
        return m_Frame[std::size_t(from)];
    }
    int m_Map[2] = {0, 1};
    std::vector<std::int16_t> m_Frame;
};

} // namespace

Ref<Object> CreateRemapProcessor() {
    return Ref<Object>(MakeRef<CRemapProcessor>().Get());
}
Ref<Object> CreateVolumeProcessor() {
    return Ref<Object>(MakeRef<CVolumeProcessor>().Get());
}
Ref<Object> CreateSilenceProcessor() {
    return Ref<Object>(MakeRef<CSilenceProcessor>().Get());
}
Ref<Object> CreateInvertProcessor() {
    return Ref<Object>(MakeRef<CInvertProcessor>().Get());
}

} // namespace media
