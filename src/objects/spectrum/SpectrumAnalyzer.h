#pragma once
// SpectrumAnalyzer: one block of interleaved 16-bit PCM per video frame becomes B band values: a
// window, a real FFT divided by N, the magnitudes of bins 1 .. N/2 in one of four measures, bin
// and band weights, a linear or custom mapping of bins to bands, a peak measure per band and a
// frame-to-frame smoothing; the values then go to the band renderer it owns. Every buffer is
// allocated when the configuration changes, never per frame.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "objects/spectrum/SpectrumRenderers.h"
#include "platform/ipp/IppSignal.h"

namespace FFTVisualizeNS {

// Largest FFT the analyser sets up.
constexpr int kMaxFftSize = 131072;

enum class WindowType {
    kRectangle = 0,
    kBlackman = 1,
    kBartlett = 2,
    kHamming = 3,
    kHanning = 4,
    kKaiser = 5
};

class SpectrumAnalyzer {
public:
    // fftSize a power of two from 2 to kMaxFftSize; order −1 derives it.
    explicit SpectrumAnalyzer(int fftSize, int order = -1);
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // Sets up the FFT of n points; the order, or 0 (not ready) when n or order is not usable.
    int Init(int n, int order = -1);
    // The renderer's picture of that size (null when it cannot be had).
    std::uint8_t* SetSize(int width, int height);
    void SetMaxFrequency(double rate, bool span, int distributionFlags);
    // 0 the maximum of a band's bins, 1 their mean.
    void SetPeakMethod(int method) { m_PeakMethod = method == 1 ? 1 : 0; }
    // Replaces the renderer; the current size and an attached picture stay.
    void CreateRenderer(int type, const RenderSettings* settings = nullptr);
    // B from 1 to N/2; false (nothing changed) otherwise.
    bool SetBandCount(int bands);
    void SetBinWeighting(int type);
    void SetBandWeighting(int type);
    // count ranges with ascending upper edges (Hz) and percentages (null: equal parts) adding up
    // to 100; false (the distribution unchanged) otherwise. count < 1 clears the distribution.
    bool SetDistribution(int count, double lowest, double limit, const double* percentages,
                         const double* edges, int flags);
    // 0 none, 1 a step limit of full scale × step, 2 stored energy.
    void SetAccelerationMode(int mode);
    void UpdateAccelerationLimit();
    void SelectChannel(bool mix, int index, int channels);
    void SetMagnitudeScale(int mode, bool windowed);
    // 0 log power, 1 log magnitude, 2 power, 3 magnitude.
    void SetMagnitudeMode(int mode, const ScalePair& scale);
    // A window over the first `length` samples (0: all N), zeros beyond.
    void SetWindow(int type, int length);
    // The renderer's settings, then a new acceleration limit.
    void ApplySettings(const RenderSettings& settings);
    void SetSettingsNoLayout(const RenderSettings& settings);
    void GetSettings(RenderSettings& settings) const;
    void SetPeakCaps(int mode, const PeakCapSettings* settings, bool ownColor);
    void SetPeakCapSettings(const PeakCapSettings& settings);
    void GetPeakCapSettings(PeakCapSettings& settings) const;
    void SetColorList(const std::uint32_t* colors, int count);
    void AppendColor(std::uint32_t color);
    bool ColorListEquals(const std::uint32_t* colors, int count) const;
    void AttachTarget(std::uint8_t* pixels, int width, int height, std::ptrdiff_t pitch);
    // The renderer's gradient; stripes when that fails, or with no table and stripes asked for.
    int SetGradient(const std::uint32_t* table, int count, bool copy, int stripes, int stripeLength,
                    std::uint32_t stripeValue);
    bool IsReady() const;
    // One frame from `frames` frames of interleaved PCM; false (nothing drawn) when the block is
    // shorter than N frames or the analyser is not ready.
    bool Process(const std::int16_t* pcm, std::size_t frames);

    float AccelerationStep = 1.0f;

    // Band frequency value of band i (linear: i × SR / B; custom: Hz below the band's first bin).
    double BandFrequency(int band) const;
    int GetFftSize() const { return m_FftSize; }
    int GetBinCount() const { return m_Bins; }
    int GetBandCount() const { return m_Bands; }
    int GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(int rate) { m_SampleRate = rate > 0 ? rate : 44100; }
    const float* GetValues() const { return m_Values.data(); }
    const float* GetVelocities() const { return m_Velocities.data(); }
    const float* GetWindow() const { return m_Window.empty() ? nullptr : m_Window.data(); }
    const float* GetBinWeights() const {
        return m_BinWeights.empty() ? nullptr : m_BinWeights.data();
    }
    const float* GetBandWeights() const { return m_BandWeights.data(); }
    const std::vector<int>& GetBandCounts() const { return m_Counts; }
    const std::vector<int>& GetBandAdvances() const { return m_Advances; }
    float GetAccelerationLimit() const { return m_AccelerationLimit; }
    int GetMaxLinearBands() const { return m_MaxLinearBands; }
    bool GetRestFlag() const { return m_Rest; }
    RenderBaseClass* GetRenderer() const { return m_Renderer.get(); }
    // Times a buffer was (re)allocated since construction.
    std::int64_t GetAllocations() const { return m_Allocations; }

private:
    void FreeBuffers();
    void BuildBandTable(int flags, double limit);
    float Measure(const float* bins, int count) const;
    void Accelerate();
    template <class T> void Allocate(std::vector<T>& v, std::size_t n, T value);

    int m_FftSize = 0;
    int m_Bins = 0;
    int m_Order = 0;
    int m_Channel = 0;
    int m_Channels = 1;
    bool m_Mix = true;
    int m_SampleRate = 44100;
    int m_MaxLinearBands = 0x7FFFFFFF;
    int m_BinsPerBand = 1;
    float m_BinsPerBandF = 1.0f;
    int m_Bands = 1;
    bool m_Rest = false;
    float m_AccelerationLimit = 0.0f;
    int m_RendererType = 0;
    int m_PeakMethod = 0;
    int m_Width = 0;
    int m_Height = 0;
    double m_MaxFrequencyRef = -1.0;
    int m_ScaledBinsPerBand = 1;
    float m_ScaledBinsPerBandF = 1.0f;
    bool m_NoSpanScaling = false;
    int m_MagnitudeMode = -1;
    int m_AccelerationMode = -1;

    std::vector<double> m_Ranges; // R upper edges, then R percentages
    int m_RangeCount = 0;
    std::vector<int> m_Counts;
    std::vector<int> m_Advances;
    std::vector<float> m_Fft;
    std::vector<std::int16_t> m_Pcm;
    std::vector<float> m_Magnitudes;
    std::vector<float> m_Values;
    std::vector<float> m_Previous;
    std::vector<float> m_Velocities;
    std::vector<float> m_BinWeights;
    std::vector<float> m_BandWeights;
    std::vector<float> m_Window;
    qc::ipp::FftSpecR_32f* m_Spec = nullptr;
    std::uint8_t* m_Image = nullptr;
    std::unique_ptr<RenderBaseClass> m_Renderer;
    std::int64_t m_Allocations = 0;
};

} // namespace FFTVisualizeNS
