/*
 * Turns interleaved 16-bit PCM into band values and passes them to the renderer this class owns.
 * The setters size the buffers and build the tables; Process works in those buffers and refuses
 * until IsReady holds. A frame goes from m_Pcm through m_Fft and m_Magnitudes to m_Values, which
 * Accelerate then blends with m_Previous. The order of calls counts: SetBandCount puts the
 * frequency scaling and, for a new count, the band weights back to neutral, and SetWindow has to
 * be repeated after Init.
 */
#include "objects/spectrum/SpectrumAnalyzer.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "objects/spectrum/GradientBands.h"
#include "platform/ipp/IppVector.h"

namespace FFTVisualizeNS {

namespace ipp = qc::ipp;

namespace {

// A power of two has one bit set, so clearing the lowest one leaves 0: 8 & 7 is 0, 12 & 11 is 8.
// The lower bound keeps out 0, 1 and negatives, so N/2 is at least 1.
bool IsPowerOfTwo(int n) {
    return n >= 2 && (n & (n - 1)) == 0;
}

// Kaiser's parameter as the analyser asks for it; taken as beta itself (numpy's kaiser(L, 1.0)).
constexpr float kKaiserBeta = 1.0f;

} // namespace

// Leaves v with exactly n elements equal to value; old contents are lost either way. A vector of
// the right size is only refilled, so repeating a setting costs no heap and does not count.
template <class T> void SpectrumAnalyzer::Allocate(std::vector<T>& v, std::size_t n, T value) {
    if (v.size() != n) {
        std::vector<T>(n, value).swap(v);
        ++m_Allocations;
    } else {
        std::fill(v.begin(), v.end(), value);
    }
}

// Init comes first because SetBandCount checks against m_Bins. When Init refuses the size the
// object still exists, but IsReady stays false.
SpectrumAnalyzer::SpectrumAnalyzer(int fftSize, int order) {
    Init(fftSize, order);
    // A rate below 1 records the current sample rate, here the default 44100, as the reference and
    // lifts the limit on linear bands.
    SetMaxFrequency(0.0, false, 0);
    CreateRenderer(0);
    SetBandCount(1);
    SetPeakMethod(0);
    SelectChannel(true, 0, 1);
}

SpectrumAnalyzer::~SpectrumAnalyzer() {
    FreeBuffers();
}

// With the spec null and both sizes 0, IsReady fails and SetWindow and SetBinWeighting return
// early until Init succeeds. The band vectors are kept.
void SpectrumAnalyzer::FreeBuffers() {
    ipp::FftFreeR_32f(m_Spec);
    m_Spec = nullptr;
    m_Fft.clear();
    m_Pcm.clear();
    m_Magnitudes.clear();
    m_FftSize = 0;
    m_Bins = 0;
}

// The old FFT goes before the new size is checked, so a refused call leaves the analyser not ready
// instead of running on the former setup.
int SpectrumAnalyzer::Init(int n, int order) {
    if (m_MagnitudeMode < 0)
        m_MagnitudeMode = 0;
    // The window was built for the old N; while it is empty, Process skips the multiplication.
    m_Window.clear();
    if (m_AccelerationMode < 0)
        m_AccelerationMode = 0;
    FreeBuffers();
    if (!IsPowerOfTwo(n) || n > kMaxFftSize)
        return 0;
    const int derived = int(std::ceil(std::log2(double(n))));
    if (order < 0)
        order = derived;
    // A given order has to match the size: 1024 points need 10, and 9 is refused.
    if (order != derived)
        return 0;
    // Dividing the forward transform by N keeps magnitudes independent of the FFT size: a sine
    // centred on a bin comes out at about half its amplitude.
    if (ipp::FftInitR_32f(&m_Spec, order, ipp::kFftDivFwdByN) != ipp::kStsNoErr)
        return 0;
    m_Order = order;
    m_FftSize = n;
    m_Bins = n / 2;
    // The transform returns N/2 + 1 complex values, so the in-place buffer needs two floats more
    // than the input: 1026 for 1024 points.
    Allocate(m_Fft, std::size_t(n) + 2, 0.0f);
    Allocate(m_Pcm, std::size_t(n), std::int16_t(0));
    Allocate(m_Magnitudes, std::size_t(m_Bins), 0.0f);
    return order;
}

std::uint8_t* SpectrumAnalyzer::SetSize(int width, int height) {
    m_Width = width;
    m_Height = height;
    m_Image = m_Renderer ? m_Renderer->Init(width, height, 4, nullptr) : nullptr;
    UpdateAccelerationLimit();
    return m_Image;
}

// The new renderer gets only the band count, the size and the attached picture (plus the blur mask
// for type 4). Colours, scale and peak caps have to be set again by the caller.
void SpectrumAnalyzer::CreateRenderer(int type, const RenderSettings* settings) {
    // Read before the reset, since the pointer is held by the renderer about to be destroyed.
    std::uint8_t* external = m_Renderer ? m_Renderer->GetExternalImage() : nullptr;
    m_Renderer.reset();
    // 0 plain bars, 1 bars in gradient colours, 2 dashed bars, 3 lines, 4 blurred lines (the
    // mask from the settings), 5 the circle, 6 customisable bars; any other type plain bars.
    switch (type) {
    case 1:
        m_Renderer = std::make_unique<RenderGradientBands>();
        break;
    case 2:
        m_Renderer = std::make_unique<RenderGradientDashBands>();
        break;
    case 3:
        m_Renderer = std::make_unique<RenderGradientLines>();
        break;
    case 4:
        m_Renderer = std::make_unique<RenderGradientLinesBlur>(settings ? settings->BlurMask : 4);
        break;
    case 5:
        m_Renderer = std::make_unique<RenderGradientLinesCircle>();
        break;
    case 6:
        m_Renderer = std::make_unique<RenderGradientCustomBands>();
        break;
    default:
        m_Renderer = std::make_unique<RenderSimpleBands>();
        break;
    }
    m_RendererType = type;
    m_Renderer->SetBandCount(m_Bands);
    m_Image = m_Renderer->Init(m_Width, m_Height, 4, external);
}

// Bands get a whole width and a fractional step. With 512 bins and 20 bands each reads 25 bins but
// starts 25.6 after the one before, so band 19 starts at bin 486 and the bands span the spectrum
// without drifting.
bool SpectrumAnalyzer::SetBandCount(int bands) {
    if (bands < 1 || (m_Bins > 0 && bands > m_Bins))
        return false;
    // These vectors are sized together, so checking one is enough. A new count also clears the
    // smoothing history and sets the weights to 1, so SetBandWeighting has to follow.
    if (m_Values.size() != std::size_t(bands) || m_Bands != bands) {
        Allocate(m_Values, std::size_t(bands), 0.0f);
        Allocate(m_Previous, std::size_t(bands), 0.0f);
        Allocate(m_Velocities, std::size_t(bands), 0.0f);
        Allocate(m_BandWeights, std::size_t(bands), 1.0f);
        Allocate(m_Counts, std::size_t(bands), 0);
        Allocate(m_Advances, std::size_t(bands), 0);
    }
    m_Bands = bands;
    if (m_Renderer)
        m_Renderer->SetBandCount(bands);
    m_BinsPerBand = std::max(1, m_Bins / bands);
    m_BinsPerBandF = float(m_Bins) / float(bands);
    // Drops the scaling from an earlier SetMaxFrequency, which therefore belongs after this call.
    m_ScaledBinsPerBand = m_BinsPerBand;
    m_ScaledBinsPerBandF = m_BinsPerBandF;
    BuildBandTable(0, 0.0);
    return true;
}

// Scales the band width by the ratio of rate to the reference left by the previous call. With 256
// bins, 16 bands and a ratio of 2, a band grows from 16 to 32 bins; with 0.5 it shrinks to 8 and
// the bands cover the lower 128 bins.
void SpectrumAnalyzer::SetMaxFrequency(double rate, bool span, int distributionFlags) {
    const double ref = m_MaxFrequencyRef >= 0.0 ? m_MaxFrequencyRef : double(m_SampleRate);
    m_Rest = false;
    m_NoSpanScaling = span;
    m_ScaledBinsPerBand = m_BinsPerBand;
    m_ScaledBinsPerBandF = m_BinsPerBandF;
    // Written as a negation so that NaN takes this path too.
    if (!(rate >= 1.0)) {
        m_MaxFrequencyRef = ref;
        if (m_RangeCount > 0)
            BuildBandTable(distributionFlags, ref);
        else
            m_MaxLinearBands = 0x7FFFFFFF;
        return;
    }
    m_MaxFrequencyRef = rate;
    const double e = rate / ref;
    m_ScaledBinsPerBand = std::max(1, int(std::lround(m_BinsPerBand * e)));
    m_ScaledBinsPerBandF = float(e * m_BinsPerBandF);
    if (rate > ref) {
        if (m_RangeCount > 0) {
            BuildBandTable(distributionFlags, ref);
        } else {
            // One band fewer than fits, since the next one collects what is left: 16 / 2 - 1 gives
            // 7 bands of 32 bins, and band 7 takes bins 224 to 255.
            m_MaxLinearBands = std::max(0, int(std::lround(m_Bands / e - 1.0)));
            m_Rest = true;
        }
    } else if (!m_BandWeights.empty()) {
        if (m_RangeCount > 0)
            BuildBandTable(distributionFlags, rate);
        else
            m_MaxLinearBands = int(std::lround(m_Bands / e));
    }
}

// Type 3 uses i + 2 so that the first weight is ln 2, about 0.69, and not ln 1 = 0, which would
// silence that bin. In the log modes the weights multiply the logarithm, not the raw magnitude.
void SpectrumAnalyzer::SetBinWeighting(int type) {
    if (m_Bins <= 0)
        return;
    Allocate(m_BinWeights, std::size_t(m_Bins), 1.0f);
    for (int i = 0; i < m_Bins; ++i)
        m_BinWeights[i] = type == 1   ? float(i + 1)
                          : type == 3 ? float(std::log(double(i + 2)))
                                      : 1.0f;
}

// Both branches give values on a scale that runs up to the full sample rate: band 16 of 32 is
// 22050 at a rate of 44100. The custom branch uses 2 × SR / N for each bin to match.
double SpectrumAnalyzer::BandFrequency(int band) const {
    if (m_RangeCount < 1)
        return double(band) * m_SampleRate / m_Bands;
    double bins = 0.0;
    for (int i = 0; i < band && i < int(m_Counts.size()); ++i)
        bins += m_Counts[i];
    return 2.0 * m_SampleRate / m_FftSize * bins;
}

// Reads the band table through BandFrequency, so call it after the band count and distribution are
// set.
void SpectrumAnalyzer::SetBandWeighting(int type) {
    const double sr = m_SampleRate;
    for (int i = 0; i < m_Bands; ++i) {
        const double f = BandFrequency(i);
        double shaped = 1.0;
        // Rises from 0.5 at 0 to 1 at 500 and stays there; at a rate of 44100 it falls again above
        // 28050, reaching about 0.63 at 40000. The inner maxima keep the division valid for rates
        // of 12000 and below.
        if (f <= 1000.0)
            shaped = std::min(1.0, f / 1000.0 + 0.5);
        else if (f >= 12000.0)
            shaped = std::min(1.0, std::max(1.0, sr - f) / std::max(1.0, sr - 12000.0) + 0.5);
        const double lg = std::log(double(i + 2));
        m_BandWeights[i] = float(type == 1   ? shaped
                                 : type == 3 ? lg
                                 : type == 4 ? shaped * lg
                                             : 1.0);
    }
}

// Checks everything before it stores anything, so a refused call keeps the old distribution.
bool SpectrumAnalyzer::SetDistribution(int count, double, double limit, const double* percentages,
                                       const double* edges, int flags) {
    if (count < 1) {
        m_RangeCount = 0;
        m_Ranges.clear();
        return true;
    }
    if (!edges)
        return false;
    double sum = 0.0;
    for (int r = 0; r < count; ++r) {
        // The negated comparison refuses NaN as well as edges that do not rise; the first edge
        // must lie above 0.
        if (!(edges[r] > (r ? edges[r - 1] : 0.0)) || !std::isfinite(edges[r]))
            return false;
        const double p = percentages ? percentages[r] : 100.0 / count;
        if (!(p >= 0.0) || !std::isfinite(p))
            return false;
        sum += p;
    }
    // The half percent of tolerance lets rounded parts through, such as three times 33.3.
    if (std::fabs(sum - 100.0) > 0.5)
        return false;
    m_RangeCount = count;
    m_Ranges.assign(std::size_t(count) * 2, 0.0);
    for (int r = 0; r < count; ++r) {
        m_Ranges[r] = edges[r];
        m_Ranges[count + r] = percentages ? percentages[r] : 100.0 / count;
    }
    BuildBandTable(flags, limit);
    return true;
}

// Gives each range its share of the bands and cuts its span into equal steps. m_Counts holds how
// many bins a band measures, m_Advances how far the read position then moves; they differ for
// bands narrower than a bin and for clipped ones.
void SpectrumAnalyzer::BuildBandTable(int flags, double limit) {
    if (m_RangeCount < 1 || m_Bands < 1 || m_Bins < 1)
        return;
    const int bands = m_Bands;
    const double sr = m_SampleRate;
    const double b = limit < 1.0 ? sr : limit;
    std::fill(m_Counts.begin(), m_Counts.end(), 0);
    std::fill(m_Advances.begin(), m_Advances.end(), 0);
    const double* edge = m_Ranges.data();
    const double* percent = m_Ranges.data() + m_RangeCount;
    double fs = 1.0, fp = 1.0;
    const double m = m_MaxFrequencyRef;
    if (m >= 0.0 && m != sr) {
        if (m < sr) {
            // Finds the share of bands lying below m. Edges 800, 6400 and 22050 with 20, 40 and 40
            // percent of 20 bands and m = 11025 give 4 + 8 + 2 = 14 bands, so fp is 0.7 and every
            // span shrinks by it.
            double lower = 0.0, sum = 0.0;
            for (int r = 0; r < m_RangeCount; ++r) {
                const double n = std::round(percent[r] / 100.0 * bands);
                if (edge[r] > m) {
                    sum += std::trunc((m - lower) / (edge[r] - lower) * n);
                    break;
                }
                sum += n;
                lower = edge[r];
            }
            fp = sum / bands;
        } else {
            fs = m / b;
        }
    }
    const double w = double(m_SampleRate / 2) / double(m_Bins);
    int index = 0;
    double frequency = 0.0;
    bool clipped = false;
    double lower = 0.0;
    for (int r = 0; r < m_RangeCount; ++r) {
        const double span = (edge[r] - lower) * fp * (m_NoSpanScaling ? 1.0 : fs);
        // The last range takes whatever is left, so rounding loses no band: three equal parts of
        // 20 bands become 7, 7 and 6.
        int n =
            r == m_RangeCount - 1 ? bands - index : int(std::lround(percent[r] / 100.0 * bands));
        n = std::clamp(n, 0, std::max(0, bands - index));
        const double step = span / std::max(1, n);
        int last = -1;
        for (int k = 0; k < n; ++k) {
            const int band = std::min(index, bands - 1);
            // Subtracting truncated running totals stops the error from piling up. At 43.07 Hz per
            // bin, four steps of 200 Hz end at bins 4, 9, 13 and 18, which gives counts of 4, 5, 4
            // and 5.
            const int cnt = int(step * (k + 1) / w) - int(step * k / w);
            if (clipped) {
                m_Counts[band] = 0;
                m_Advances[band] = cnt;
            } else if (cnt == 0) {
                // A band narrower than a bin still shows the current bin, and with no advance the
                // next band can read it again.
                m_Counts[band] = 1;
                m_Advances[band] = 0;
            } else {
                m_Counts[band] = m_Advances[band] = int(cnt * fs);
            }
            frequency += std::trunc(step * fs);
            // Tested after the band is stored, so the one that crosses half the sample rate keeps
            // its bins and those after it, in later ranges too, stay empty.
            if ((flags & 2) && frequency > sr / 2.0)
                clipped = true;
            last = band;
            ++index;
        }
        if (!clipped && last >= 0)
            m_Counts[last] += int(span / w) - int(step * n / w);
        lower = edge[r];
    }
}

// Starting from the values last shown avoids a jump towards old history, because m_Previous is not
// kept up to date while the mode is 0.
void SpectrumAnalyzer::SetAccelerationMode(int mode) {
    m_AccelerationMode = mode == 1 || mode == 2 ? mode : 0;
    if (m_AccelerationMode != 0 && m_Previous.size() == m_Values.size())
        std::copy(m_Values.begin(), m_Values.end(), m_Previous.begin());
}

// Must be called after AccelerationStep changes for mode 1 to notice; mode 2 reads the field
// itself. It also stops the velocities.
void SpectrumAnalyzer::UpdateAccelerationLimit() {
    m_AccelerationLimit = (m_Renderer ? m_Renderer->GetFullScale() : 0.0f) * AccelerationStep;
    std::fill(m_Velocities.begin(), m_Velocities.end(), 0.0f);
}

// The clamp keeps frame[m_Channel] inside one frame in Process.
void SpectrumAnalyzer::SelectChannel(bool mix, int index, int channels) {
    m_Channels = std::max(channels, 1);
    m_Mix = mix;
    m_Channel = std::clamp(index, 0, m_Channels - 1);
}

// Sets only the renderer's scale. SetMagnitudeMode picks the measure and overwrites the scale, so
// pass GetScale() there to keep this one.
void SpectrumAnalyzer::SetMagnitudeScale(int mode, bool windowed) {
    float base = 8.428840f;
    switch (mode) {
    case 1:
        base = 4.214420f;
        break;
    case 2:
        base = windowed ? 5000000.0f : 8000000.0f;
        break;
    case 3:
        base = windowed ? 2000.0f : 3500.0f;
        break;
    default:
        break;
    }
    if (m_Renderer)
        m_Renderer->SetScale({base, 1.0f});
    UpdateAccelerationLimit();
}

void SpectrumAnalyzer::SetMagnitudeMode(int mode, const ScalePair& scale) {
    m_MagnitudeMode = mode >= 0 && mode <= 3 ? mode : 0;
    if (m_Renderer)
        m_Renderer->SetScale(scale);
    UpdateAccelerationLimit();
}

void SpectrumAnalyzer::SetWindow(int type, int length) {
    if (m_FftSize <= 0)
        return;
    if (length <= 0 || length > m_FftSize)
        length = m_FftSize;
    // The refill with zeros silences the samples past length, even when a longer window was set
    // before.
    Allocate(m_Window, std::size_t(m_FftSize), 0.0f);
    // The window functions multiply in place, so starting from ones leaves the bare curve; a
    // rectangle or an unknown type keeps the ones.
    std::fill(m_Window.begin(), m_Window.begin() + length, 1.0f);
    float* w = m_Window.data();
    switch (WindowType(type)) {
    case WindowType::kBlackman:
        ipp::WinBlackman_32f_I(w, length, -0.16f);
        break;
    case WindowType::kBartlett:
        ipp::WinBartlett_32f_I(w, length);
        break;
    case WindowType::kHamming:
        ipp::WinHamming_32f_I(w, length);
        break;
    case WindowType::kHanning:
        ipp::WinHann_32f_I(w, length);
        break;
    case WindowType::kKaiser:
        ipp::WinKaiser_32f_I(w, length, kKaiserBeta);
        break;
    default:
        break;
    }
}

void SpectrumAnalyzer::ApplySettings(const RenderSettings& s) {
    if (m_Renderer)
        m_Renderer->SetSettings(s);
    UpdateAccelerationLimit();
}
void SpectrumAnalyzer::SetSettingsNoLayout(const RenderSettings& s) {
    if (m_Renderer)
        m_Renderer->SetSettingsNoLayout(s);
}
void SpectrumAnalyzer::GetSettings(RenderSettings& s) const {
    if (m_Renderer)
        m_Renderer->GetSettings(s);
}
void SpectrumAnalyzer::SetPeakCaps(int mode, const PeakCapSettings* s, bool ownColor) {
    if (m_Renderer)
        m_Renderer->SetPeakCaps(mode, s, ownColor);
}
void SpectrumAnalyzer::SetPeakCapSettings(const PeakCapSettings& s) {
    if (m_Renderer)
        m_Renderer->SetPeakCapSettings(s);
}
void SpectrumAnalyzer::GetPeakCapSettings(PeakCapSettings& s) const {
    if (m_Renderer)
        m_Renderer->GetPeakCapSettings(s);
}
void SpectrumAnalyzer::SetColorList(const std::uint32_t* colors, int count) {
    if (m_Renderer)
        m_Renderer->SetColorList(colors, count);
}
void SpectrumAnalyzer::AppendColor(std::uint32_t color) {
    if (m_Renderer)
        m_Renderer->AppendColor(color);
}
bool SpectrumAnalyzer::ColorListEquals(const std::uint32_t* colors, int count) const {
    return m_Renderer && m_Renderer->ColorListEquals(colors, count);
}
// Leaves m_Width and m_Height alone, and CreateRenderer reuses those with this picture, so SetSize
// should have been called with the same dimensions.
void SpectrumAnalyzer::AttachTarget(std::uint8_t* pixels, int width, int height,
                                    std::ptrdiff_t pitch) {
    if (!m_Renderer)
        return;
    m_Renderer->AttachTarget(pixels, width, height, pitch);
    m_Image = pixels;
}
int SpectrumAnalyzer::SetGradient(const std::uint32_t* table, int count, bool copy, int stripes,
                                  int stripeLength, std::uint32_t stripeValue) {
    if (!m_Renderer)
        return -1;
    const int result = m_Renderer->SetGradient(table, count, copy);
    if (result == 0 || (!table && stripes > 0))
        m_Renderer->SetStripes(stripes, stripeLength, stripeValue);
    return result;
}

bool SpectrumAnalyzer::IsReady() const {
    return m_MagnitudeMode >= 0 && m_Spec && !m_Fft.empty() && !m_Magnitudes.empty() &&
           !m_Values.empty() && m_Image && m_Renderer;
}

float SpectrumAnalyzer::Measure(const float* bins, int count) const {
    if (count <= 0)
        return 0.0f;
    float v = 0.0f;
    if (m_PeakMethod == 1)
        ipp::Mean_32f(bins, count, &v);
    else
        ipp::Max_32f(bins, count, &v);
    return v;
}

// Mode 1 moves at most the limit per frame: from 0 towards 1000 with 350 it shows 350, 700, 1000.
void SpectrumAnalyzer::Accelerate() {
    const int n = m_Bands;
    if (m_AccelerationMode == 1) {
        const float l = m_AccelerationLimit;
        for (int i = 0; i < n; ++i) {
            float d = m_Values[i] - m_Previous[i];
            if (d < -l)
                d = -l;
            if (d > l)
                d = l;
            m_Values[i] = m_Previous[i] + d;
            m_Previous[i] = m_Values[i];
        }
    } else if (m_AccelerationMode == 2) {
        const float s = AccelerationStep;
        for (int i = 0; i < n; ++i) {
            const float d = m_Values[i] - m_Previous[i];
            float& u = m_Velocities[i];
            // The velocity grows while the direction holds and drops to 0 on a reversal, which
            // holds the band still for one frame. With a step of 0.4, a rise from 0 to 100 shows
            // 40, 88, 100.
            if (d > 0.0f)
                u = u >= 0.0f ? std::min(1.0f, u + s) : 0.0f;
            else
                u = u <= 0.0f ? std::max(-1.0f, u - s) : 0.0f;
            m_Values[i] = m_Previous[i] + std::fabs(d) * u;
            m_Previous[i] = m_Values[i];
        }
    }
}

bool SpectrumAnalyzer::Process(const std::int16_t* pcm, std::size_t frames) {
    if (!IsReady() || !pcm || frames < std::size_t(m_FftSize))
        return false;
    const int n = m_FftSize;
    const int c = m_Channels;
    // 1. One sample per frame: the saturated sum of the channels, or one channel.
    for (int i = 0; i < n; ++i) {
        const std::int16_t* frame = pcm + std::size_t(i) * std::size_t(c);
        if (m_Mix) {
            // Summed as int so that 20000 + 20000 reaches the clamp as 40000 instead of wrapping.
            int sum = 0;
            for (int k = 0; k < c; ++k)
                sum += frame[k];
            m_Pcm[i] = std::int16_t(std::clamp(sum, -32768, 32767));
        } else {
            m_Pcm[i] = frame[m_Channel];
        }
    }
    // 2, 3. Float, windowed, transformed.
    float* fft = m_Fft.data();
    ipp::Convert_16s32f(m_Pcm.data(), fft, n);
    if (!m_Window.empty())
        ipp::Mul_32f_I(m_Window.data(), fft, n);
    if (ipp::FftFwdRToCCS_32f(fft, fft, m_Spec) != ipp::kStsNoErr)
        return false;
    // 4. Bins 1 .. N/2.
    float* mag = m_Magnitudes.data();
    const float offset = *m_Renderer->GetLogOffset();
    switch (m_MagnitudeMode) {
    case 0:
    case 2:
        // Skipping two floats leaves out bin 0, the constant part, so mag[0] is bin 1.
        ipp::PowerSpectr_32fc(fft + 2, mag, m_Bins);
        break;
    default:
        ipp::Magnitude_32fc(fft + 2, mag, m_Bins);
        break;
    }
    if (m_MagnitudeMode == 0 || m_MagnitudeMode == 1) {
        // The offset keeps the logarithm finite for silence: with 1, an empty bin gives log10(1) =
        // 0.
        ipp::AddC_32f_I(offset, mag, m_Bins);
        ipp::Log10_32f_I(mag, m_Bins);
    }
    // 5. Bin weights.
    if (!m_BinWeights.empty())
        ipp::Mul_32f_I(m_BinWeights.data(), mag, m_Bins);
    // 6. Bands; every read stays within the bins present.
    const auto measure = [&](std::int64_t first, std::int64_t count) {
        // first is clamped before count because the room left depends on it; a band wholly past
        // the end measures 0 bins and yields 0.
        first = std::clamp<std::int64_t>(first, 0, m_Bins);
        count = std::clamp<std::int64_t>(count, 0, m_Bins - first);
        return Measure(mag + first, int(count));
    };
    // Bands past the linear limit and bands without bins are not written below and would otherwise
    // keep the last frame's values.
    std::fill(m_Values.begin(), m_Values.end(), 0.0f);
    if (m_RangeCount < 1) {
        const int regular = std::min(m_MaxLinearBands, m_Bands);
        double position = 0.0;
        for (int j = 0; j < regular; ++j) {
            m_Values[j] = measure(std::int64_t(position), m_ScaledBinsPerBand) * m_BandWeights[j];
            position += m_ScaledBinsPerBandF;
        }
        if (m_Rest && regular < m_Bands) {
            const std::int64_t first = std::int64_t(regular) * m_ScaledBinsPerBand;
            m_Values[regular] = measure(first, m_Bins - first) * m_BandWeights[regular];
        }
    } else {
        std::int64_t position = 0;
        for (int i = 0; i < m_Bands; ++i) {
            if (m_Counts[i] > 0)
                m_Values[i] = measure(position, m_Counts[i]) * m_BandWeights[i];
            // Moves by the advance, not the count, so narrow bands share a bin and clipped ones
            // still use up their place.
            position += m_Advances[i];
        }
    }
    // 7. Smoothing, then the picture.
    Accelerate();
    m_Renderer->Draw(m_Values.data());
    return true;
}

} // namespace FFTVisualizeNS
