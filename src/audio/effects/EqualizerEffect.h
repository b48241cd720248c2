#pragma once
// The ten-band graphic equalizer: a normalization level, a filter design type and ten band gains
// in plain fields (saved in the audio effect settings section), sent to the equalizer processor as
// a gain curve: the bands joined by S-shaped cubic segments, flattened, as three arrays of
// little-endian doubles (band centres, gains, widths).

#include <array>
#include <cstdint>
#include <vector>

#include <memory>
#include <optional>

#include "audio/effects/BaseAudioEffect.h"
#include "audio/effects/OwnSettings.h"
#include "model/params/GridItem.h"

// What the equalizer settings dialog edits.
struct EqualizerSettings {
    std::int32_t type = 0;
    double normalization = 0.0;
    std::array<double, 10> gains{};
};
// The equalizer settings dialog (installed by the window layer): the edited values on OK,
// nothing when cancelled.
class IEqualizerSettingsDialog {
public:
    virtual ~IEqualizerSettingsDialog() = default;
    virtual std::optional<EqualizerSettings> Run(const EqualizerSettings& values) = 0;
};
void SetEqualizerSettingsDialog(std::shared_ptr<IEqualizerSettingsDialog> dialog);

class CEqualizeWaveEffect : public CAudioEffectMember<CEqualizeWaveEffect> {
public:
    static constexpr const char* kClassName = "CEqualizeWaveEffect";
    static const ObjectClass kClass;
    static constexpr int kBands = 10;
    static constexpr std::array<int, kBands> kFrequencies{70,   180,  320,   600,   1000,
                                                          3000, 6000, 12000, 14000, 16000};
    // The scratch capacity of each curve array.
    static constexpr int kCurveCapacity = 900;
    // Gains beyond this magnitude (dB) are bounded before the curve is built.
    static constexpr double kMaxCurveGain = 24.0;

    CEqualizeWaveEffect();
    void Copy(const CDiagramEntity* source, int flags) override;
    using CBaseEffect::Load;
    using CBaseEffect::Save;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    // Takes an edited row into its field, or runs the settings dialog for the button.
    int OnPropertyChanged(PropertyChange& change) override;
    // The base rows, then "Equalize filter settings": normalization, type, the ten gains and
    // the settings button.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    struct GridRows {
        GridItemRef category, normalization, type, button;
        std::array<GridItemRef, kBands> gains;
    };
    const GridRows& GetGridRows() const { return m_Rows; }
    media::Ref<media::Object> ApplyToAudio(media::Object* upstream, bool force) override;

    double GetNormalization() const;
    void SetNormalization(double dB);
    int GetEqualizerType() const;
    void SetEqualizerType(int t);
    // A band's gain (dB); a band outside 0..9 throws out_of_range.
    double GetGain(int band) const;
    void SetGain(int band, double dB);

    // Flattens the segment (x1,y1)-(x2,y2), horizontal at both ends, at the scale (percent)
    // into x and y from their first element, at most capacity vertices; the count written.
    static int FlattenEqualizerSegment(double scale, double x1, double y1, double x2, double y2,
                                       double* x, double* y, int capacity);
    struct Curve {
        std::vector<double> frequencies, gains, widths;
    };
    // The curve of ten gains: non-finite gains count as 0 and all are bounded to +-24 dB; the
    // flattening stops at the capacity.
    static Curve BuildCurve(const std::array<double, kBands>& gains);

private:
    void ShowValues();
    std::array<double, kBands> Gains() const;
    GridRows m_Rows;
    // The normalization, the type and the ten gains, in the audio effect settings section.
    qc::audio::COwnSettings m_Settings;
};
