#pragma once
// Lift, gamma and gain per channel with offsets, input and output levels, a keep-luma switch and
// a hue/saturation/lightness range qualifier with soft edges: the settings and their stored form.
// The lookup tables built from them come with the grading kernels; until then the changed flag
// only records that they are due.

#include <array>
#include <cstdint>

#include "storage/keyed/Properties.h"

class CLiftGammaGainBase {
public:
    static constexpr int kValueCount = 33;
    // Indices of the stored value array.
    enum Index : int {
        kLiftRed = 0,
        kOffsetBlue = 14,
        kInputLow = 15,
        kInputHigh = 16,
        kOutputLow = 17,
        kOutputHigh = 18,
        kPivot = 20,
        kHueLow = 21,
        kLightnessHigh = 26,
        kSoftnessFirst = 27,
    };
    // Older projects stored the leading groups only.
    static constexpr int kLevelsGroupEnd = 21;
    static constexpr int kRangesGroupEnd = 27;

    struct Settings {
        std::array<double, kValueCount> Values = DefaultValues();
        bool KeepLuma = true;
        bool operator==(const Settings&) const = default;
    };
    static constexpr std::array<double, kValueCount> DefaultValues() {
        std::array<double, kValueCount> v{};
        v[kInputLow] = -1;
        v[kInputHigh] = 1;
        v[kOutputLow] = -1;
        v[kOutputHigh] = 1;
        v[kPivot] = 0.5;
        v[22] = v[24] = v[26] = 1;
        return v;
    }

    const Settings& GetSettings() const { return m_Settings; }
    void SetSettings(const Settings& s) {
        m_Settings = s;
        m_Changed = true;
    }
    double GetValue(int index) const { return m_Settings.Values[index]; }
    void SetValue(int index, double value) {
        m_Settings.Values[index] = value;
        m_Changed = true;
    }
    // Copies the settings (not the tables); the tables are rebuilt before their next use.
    void CopyFrom(const CLiftGammaGainBase& source) { SetSettings(source.m_Settings); }
    void ResetToNeutral() { SetSettings(Settings{}); }

    void SetQualifierEnabled(bool on) { m_QualifierEnabled = on; }
    bool IsQualifierEnabled() const { return m_QualifierEnabled; }
    // True while the tables must be rebuilt from the settings.
    bool NeedsRebuild() const { return m_Changed; }

    // Differs from neutral in its colour part or its input levels (or, with tables built, in an
    // active qualifier).
    bool IsChanged() const;
    bool HasQualifierRanges() const;

    bool Load(CPropertiesReader& reader);
    bool Save(CPropertiesWriter& writer) const;

private:
    Settings m_Settings;
    bool m_Changed = true;
    bool m_QualifierEnabled = false;
};
