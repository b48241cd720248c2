#pragma once
// Lift, gamma and gain per channel with offsets, input and output levels, a keep-luma switch and
// a hue/saturation/lightness range qualifier with soft edges: the settings, their stored form, the
// per-channel lookup tables built from them and the kernels that apply those tables to BGRA pixels.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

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
        kMasterLift = 9,
        kMasterGamma = 10,
        kMasterGain = 11,
        kOffsetRed = 12,
        kSoftTest = 19,
        kHueLow = 21,
        kHueHigh = 22,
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

    static constexpr int kTableSize = 256;
    // Flag bytes of the tables block.
    enum Flag : int {
        kHueInUse = 0,
        kSaturationInUse,
        kLightnessInUse,
        kHueNotWrapped,
        kAnyRangeInUse,
        kSoftEdges,
        kFlagCount
    };
    // The settings in processing form (made on the first rebuild).
    struct Working {
        Settings Source;
        double InputLow = 0, InputHigh = 1;
        double OutputLow = 0, OutputHigh = 1;
        std::array<double, 3> Lift{}, Power{1, 1, 1}, Gain{1, 1, 1}, Offset{};
    };
    // The lookup data: qualifier record and the red, green, blue output tables followed by the
    // keep-luma corrections indexed by the red, green and blue input.
    struct Tables {
        std::array<std::uint8_t, kFlagCount> Flags{};
        // hue, saturation, lightness: low, high each (widened with soft edges)
        std::array<float, 6> Ranges{};
        float HueMin = 0, HueMax = 0;
        std::array<float, 6> Slopes{};
        std::array<std::array<float, kTableSize>, 3> Output{};
        std::array<std::array<float, kTableSize>, 3> KeepLuma{};
    };

    CLiftGammaGainBase() = default;
    CLiftGammaGainBase(const CLiftGammaGainBase& other);
    CLiftGammaGainBase& operator=(const CLiftGammaGainBase& other);
    ~CLiftGammaGainBase();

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
    // IsChanged without the qualifier: the block changes colours.
    bool HasGrading() const;
    bool HasQualifierRanges() const;

    // Rebuilds the working record and the tables from the settings and clears the changed flag.
    // On allocation failure logs and keeps the previous tables (or none).
    void CopyAndAdjustData();
    const Tables* GetTables() const { return m_Tables.get(); }
    const Working* GetWorking() const { return m_Working.get(); }
    // The qualifier ranges (hue, saturation, lightness; low, high each) as the kernels and the
    // shaders take them for the switch points of the soft edges.
    std::array<float, 6> QualifierThresholds() const;

    // Applies the tables to 32-bit BGRA rows. A pixel outside the qualifier keeps
    // (channel AND keepMask) OR fill; thresholds are the six soft-edge switch points.
    // Without tables the pixels are copied.
    void Process(const std::uint8_t* src, std::uint8_t* dst, std::uint8_t keepMask,
                 std::uint8_t fill, const float* thresholds, int width, int height,
                 std::ptrdiff_t srcStride, std::ptrdiff_t dstStride) const;

    bool Load(CPropertiesReader& reader);
    bool Save(CPropertiesWriter& writer) const;

private:
    Settings m_Settings;
    bool m_Changed = true;
    bool m_QualifierEnabled = false;
    std::unique_ptr<Working> m_Working;
    std::unique_ptr<Tables> m_Tables;
};
