#pragma once
// CAudioSpectrumObject (class 39): the visualisation that shows its sound as a moving spectrum
// (bars, dashes, lines, blurred lines, customisable bars; gradient colours and falling peak caps)
// or, with render type 10, as a scrolling waveform scope. The analyser and band renderers are the
// spectrum library's; this object turns its parameters into their settings per frame.

#include <memory>
#include <vector>

#include "objects/levelstrip/AudioLevelHistory.h"
#include "objects/spectrum/SpectrumAnalyzer.h"
#include "objects/visualization/AudioVisualizationBaseObject.h"
#include "pixel/agg_ext/GradientStops.h"

extern const FMTID FMTID_AudioSpectrum; // {F3D1AAC1-013D-4173-9D86-7CABADF05EC5}

namespace qc::visualization {

// The scrolling waveform of the waveform mode: 200 points a second, 5000 ms shown on each side of
// the current time and 2000 ms read ahead, one channel or all mixed.
using WaveformScope = qc::levelstrip::AudioLevelHistory;

// Most stops one stored list takes.
constexpr std::int32_t kMaxStoredStops = 1024;
constexpr int kWaveformRenderType = 10;

// FFT size for the bands: the setting when not 0, else the smallest power of two above the
// band count.
int ChooseFftSize(int setting, int bands);
// The echo fade of the blurred lines: 255 − (1 − o³) × 255 with o = 1 − strength / 100.
int EchoFade(double strength);

struct ExternalSpectrumSettings {
    std::int32_t BandCount = 64;
    std::int32_t FftSize = 0;
    std::int32_t BinScaling = 0;
    std::int32_t PeakScaling = 2;
    std::int32_t PeakMethod = 1;
    std::int32_t MaxFrequency = 0;
    std::int32_t HumanDistribution = 0;
    std::int32_t Style[11] = {};
    double BarWidth = 90.0;
    double DashHeight = 100.0;
    double DashMargin = 30.0;
    double ContourWidth = 0.0;
    double LineWidth = 2.0;
    std::int32_t MaskSize = 2;
    std::int32_t ScaleType = 0;
    std::int32_t WindowType = 4;
    double Scale = 1.0;
    std::int32_t AccelMode = 1;
    double AccelThreshold = 10.0;
};

// The gradient settings dialog as the spectrum's "Gradient settings..." button runs it: it edits
// the two stop lists in place; the three colours and opacities are those the stops may take their
// value from. True for OK.
struct SpectrumGradientRequest {
    unsigned mode = 0x131;
    std::vector<qc::pixel::agg_ext::GradientStop>* colours = nullptr;
    std::vector<qc::pixel::agg_ext::GradientStop>* alphas = nullptr;
    std::uint32_t colour[3] = {}; // start, middle, end
    std::int32_t opacity[3] = {}; // 0 .. 255
};
class ISpectrumGradientDialog {
public:
    virtual ~ISpectrumGradientDialog() = default;
    virtual bool Run(const SpectrumGradientRequest& request) = 0;
};
// The dialog the program installs (null: the button does nothing).
void SetSpectrumGradientDialog(std::shared_ptr<ISpectrumGradientDialog> dialog);
std::shared_ptr<ISpectrumGradientDialog> GetSpectrumGradientDialog();

} // namespace qc::visualization

class CAudioSpectrumObject : public CAudioVisualizationBaseObject {
public:
    static const ObjectClass kClass;
    using Stop = qc::pixel::agg_ext::GradientStop;

    CAudioSpectrumObject();
    ~CAudioSpectrumObject() override;

    const char* GetRuntimeClassName() const override { return "CAudioSpectrumObject"; }
    bool IsKindOf(std::string_view className) const override;
    CDrawableObject* Clone(int flags) override;
    void Copy(const CDiagramEntity* source, int flags) override;
    bool Load(CStorageReader& storage, CLoadContext* context) override;
    bool Save(CStorageWriter& writer, CSaveContext* context) override;
    using CAudioVisualizationBaseObject::Load;
    using CAudioVisualizationBaseObject::Save;
    void ScaleTimings(int newValue, int oldValue) override;
    // ---- property grid (AudioBandsGrid.cpp)
    // The visualisation's rows, then the parameters shown, hidden and locked by render type, with
    // the mixing list rebuilt for the track's channel count.
    void FillPropertyGrid(const GridRefreshContext& context) override;
    int OnPropertyChanged(PropertyChange& change) override;
    // The rows shown by render type (every listed row hidden in waveform mode).
    void UpdateRenderTypeItems();
    // The spectrum rows hidden in waveform mode.
    void UpdateWaveformItems();
    // The peak-cap rows read-only without caps; the cap colour also unless the caps use it.
    void UpdatePeakCapItems();
    // Rebuilds the "MixingMode" choices for the selected track's channels (a value beyond them
    // becomes 256, all mixed).
    void UpdateMixingItems();
    // "Gradient settings...": the dialog over the stop lists, one undo step when accepted.
    void RunGradientSettings();

    void ReleaseRenderer() override;
    void InitRender() override;
    bool Render(double t, CBufferedImage& frame, bool& hasAlpha) override;

    void SetExternalSettings(const qc::visualization::ExternalSpectrumSettings* settings);
    void SetWaveformMode(bool on);
    void SetWaveformSpan(int pointsPerSecond, double spanMs);
    void ReinitAudioReader();

    // Parameter values at the object's current local time (stored units).
    std::int32_t Value(const qc::params::ParamDeclaration& row) const;
    void SetValue(const qc::params::ParamDeclaration& row, std::int32_t value);

    std::vector<Stop>& ColorStops() { return m_ColorStops; }
    std::vector<Stop>& AlphaStops() { return m_AlphaStops; }
    void SetDefaultStops(bool colours, bool alphas);
    FFTVisualizeNS::SpectrumAnalyzer* GetAnalyzer() const { return m_Analyzer.get(); }
    const qc::visualization::WaveformScope& GetScope() const { return m_Scope; }
    int GetFftSize() const { return m_FftSize; }
    // Whether the last InitRender handed a gradient table to the analyser.
    bool GradientHandedOver() const { return m_GradientHanded; }
    // The colour list the last InitRender built.
    const std::vector<std::uint32_t>& GetColorList() const { return m_ColorList; }
    // Builds the H-entry gradient table from the stops; true when it is not uniform.
    bool BuildGradient(int height, std::vector<std::uint32_t>& table, std::uint32_t* uniform) const;

private:
    struct Style {
        std::uint32_t Start, Middle, End, Background, Contour, Border;
        bool HasPeak = false;
        std::uint32_t Peak = 0;
    };
    Style BuildStyle(int time) const;
    int ChooseRendererType(int type, const Style& style, FFTVisualizeNS::RenderSettings& settings,
                           std::vector<std::uint32_t>& colours) const;
    int LocalTime() const;

    std::unique_ptr<FFTVisualizeNS::SpectrumAnalyzer> m_Analyzer;
    std::unique_ptr<qc::visualization::ExternalSpectrumSettings> m_External;
    qc::visualization::WaveformScope m_Scope;
    std::vector<Stop> m_ColorStops;
    std::vector<Stop> m_AlphaStops;
    std::vector<std::uint32_t> m_ColorList;
    int m_FftSize = 0;
    std::uint8_t* m_BlurImage = nullptr;
    bool m_GradientHanded = false;
    bool m_PeakOwnColor = false;
};
