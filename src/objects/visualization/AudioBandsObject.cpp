// The spectrum object: its parameters, the analyser and renderer set-up from them, one frame per
// call, the waveform mode, and its stored stops with the conversion of files older than version 1.

#include "objects/visualization/AudioBandsObject.h"
#include "objects/visualization/AudioBandsRows.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "platform/ipp/IppImage.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace rows = qc::visualization::rows;
using qc::params::ParamDeclaration;

// Turns the spectrum parameters, or a set of external settings that overrides them, into an
// analyser with a renderer, draws one picture per call and stores the gradient stops in a section
// of their own. InitRender prepares either the scope buffer for waveform mode or m_Analyzer, and
// does nothing while that one exists, so a changed setting takes effect after ReleaseRenderer.
// Render then feeds the audio reader's current block to whichever was prepared. BuildStyle,
// ChooseRendererType and BuildGradient are shared by both: InitRender uses them for the first
// set-up, Render to follow animated colours without a rebuild.
const FMTID FMTID_AudioSpectrum{
    0xF3D1AAC1, 0x013D, 0x4173, {0x9D, 0x86, 0x7C, 0xAB, 0xAD, 0xF0, 0x5E, 0xC5}};

namespace qc::visualization {

// A positive setting is used as it is, up to the maximum. Otherwise the result is the first power
// of two above the band count: 64 bands give 128, and 63 give 64.
int ChooseFftSize(int setting, int bands) {
    if (setting > 0)
        return std::min(setting, FFTVisualizeNS::kMaxFftSize);
    // The lower bound covers zero and negative counts; the upper one ends the doubling before n
    // grows far past the largest FFT size.
    bands = std::clamp(bands, 1, FFTVisualizeNS::kMaxFftSize / 2);
    int n = 1;
    while (n <= bands)
        n <<= 1;
    return n;
}

// Gives the amount of alpha Render takes from the blurred picture before each new frame, 255 times
// the cube of (1 - strength / 100). Strength 0 gives 255, which wipes the old picture at once; 50
// gives 32; 100 gives 0, so nothing fades.
int EchoFade(double strength) {
    // Rounding a NaN or an infinity to an integer has no defined value, so such a strength counts
    // as 0.
    if (!std::isfinite(strength))
        strength = 0;
    const double o = 1.0 - strength / 100.0;
    return std::clamp(int(std::lround(255.0 - (1.0 - o * o * o) * 255.0)), 0, 255);
}

} // namespace qc::visualization

namespace {

using namespace qc::visualization;
using FFTVisualizeNS::RenderSettings;
using FFTVisualizeNS::SpectrumAnalyzer;

constexpr int kClassSpectrum = 39;

// Replaces the top byte and keeps the colour: 0xE4A88A with alpha 128 becomes 0x80E4A88A. Alpha
// outside 0 to 255 is clamped so that it cannot spill or wrap.
std::uint32_t WithAlpha(std::uint32_t colour, int alpha) {
    return (colour & 0xFFFFFFu) | (std::uint32_t(std::clamp(alpha, 0, 255)) << 24);
}

} // namespace

const ObjectClass CAudioSpectrumObject::kClass{.id = kClassSpectrum,
                                               .name = "CAudioSpectrumObject",
                                               .kind = {.flags = 0x1,
                                                        .nameString = 28619,
                                                        .name = "AudioSpectrum",
                                                        .icon = 31,
                                                        .color1 = 0xE4A88A,
                                                        .order = 21}};

CAudioSpectrumObject::CAudioSpectrumObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});

    // The parameters must exist before the default stops are made, because SetDefaultStops reads
    // its colours and opacities through Value, which gives 0 for an undeclared row.
    DeclareParameters(rows::kRows);

    SetDefaultStops(true, true);
}

CAudioSpectrumObject::~CAudioSpectrumObject() {
    // In a destructor the call runs this class's version, while the analyser and the scope buffer
    // still exist.
    ReleaseRenderer();
}

// Outside a usable cursor time the parameters are read as at time 0.
int CAudioSpectrumObject::LocalTime() const {
    int t = 0;
    return GetLocalCursorTime(&t) ? t : 0;
}

// Animated numbers and colours are evaluated at the local cursor time, other parameters at their
// first key. InitRender therefore fixes animated values as they stand when it runs. A missing row
// reads as 0, which callers cannot tell from a stored 0.
std::int32_t CAudioSpectrumObject::Value(const ParamDeclaration& row) const {
    const CBaseParameter* p = Declared(row);
    if (!p)
        return 0;
    if (dynamic_cast<const CParameterComplexLong*>(p))
        return GetLongParamIntAt(p, LocalTime(), GetDuration());
    // Colours come back without alpha; opacity is a row of its own, and callers join the two with
    // WithAlpha.
    if (dynamic_cast<const CParameterComplexColor*>(p))
        return std::int32_t(GetColorParamValueAt(p, LocalTime(), GetDuration()) & 0xFFFFFF);
    std::int32_t v = 0;
    p->GetKeyValue(0, &v);
    return v;
}

void CAudioSpectrumObject::SetValue(const ParamDeclaration& row, std::int32_t value) {
    CBaseParameter* p = Declared(row);
    if (!p)
        return;
    // An animated number is set to one constant value rather than having a single key changed.
    if (dynamic_cast<CParameterComplexLong*>(p)) {
        SetConstantValue(p, value);
        return;
    }
    if (dynamic_cast<CParameterComplexColor*>(p)) {
        p->SetKeyValue(0, std::uint32_t(value));
        return;
    }
    p->SetKeyValue(0, value);
    // Keeps the mode flag in step with the render type. The test compares addresses, so the caller
    // must pass rows::kRenderType itself and not a copy of the declaration.
    if (&row == &rows::kRenderType)
        m_WaveformMode = value == kWaveformRenderType;
}

// Resets either list or both to three stops at the start, the middle and the end of a 0 to 10000
// range. Load uses the flags to refill just the list that came back empty.
void CAudioSpectrumObject::SetDefaultStops(bool colours, bool alphas) {
    using qc::pixel::agg_ext::kStopColor1;
    using qc::pixel::agg_ext::kStopColor2;
    using qc::pixel::agg_ext::kStopColor3;
    // An opacity is repeated in all four bytes, so 128 becomes 0x80808080. The alpha stops can
    // then be read at whatever channel shift is asked for: BuildGradient fills from bit 24 and
    // compares the low byte.
    auto byte = [](int v) {
        const auto b = std::uint32_t(std::clamp(v, 0, 255));
        return b | (b << 8) | (b << 16) | (b << 24);
    };
    if (colours)
        m_ColorStops = {
            {0, WithAlpha(std::uint32_t(Value(rows::kStartColor)), 255), kStopColor1},
            {5000, WithAlpha(std::uint32_t(Value(rows::kMiddleColor)), 255), kStopColor3},
            {10000, WithAlpha(std::uint32_t(Value(rows::kEndColor)), 255), kStopColor2}};
    if (alphas)
        m_AlphaStops = {{0, byte(Value(rows::kStartColorOpacity)), kStopColor1},
                        {5000, byte(Value(rows::kMiddleColorOpacity)), kStopColor3},
                        {10000, byte(Value(rows::kEndColorOpacity)), kStopColor2}};
}

// ---- renderer set-up --------------------------------------------------------------------------

CAudioSpectrumObject::Style CAudioSpectrumObject::BuildStyle(int) const {
    Style s{};
    // External settings replace the parameters entirely. Entries 0 to 2 are the three colours with
    // their alphas in 3 to 5, 6 is the background, 7 and 8 are the contour and its alpha, 9 and 10
    // the border and its alpha. The early return leaves HasPeak false, so external settings draw
    // no cap colour.
    if (m_External) {
        const auto& v = m_External->Style;
        s.Start = WithAlpha(std::uint32_t(v[0]), v[3]);
        s.Middle = WithAlpha(std::uint32_t(v[1]), v[4]);
        s.End = WithAlpha(std::uint32_t(v[2]), v[5]);
        s.Background = WithAlpha(std::uint32_t(v[6]), m_FillBackground ? 255 : 0);
        s.Contour = WithAlpha(std::uint32_t(v[7]), v[8]);
        s.Border = WithAlpha(std::uint32_t(v[9]), v[10]);
        return s;
    }
    s.Start = WithAlpha(std::uint32_t(Value(rows::kStartColor)), Value(rows::kStartColorOpacity));
    s.Middle =
        WithAlpha(std::uint32_t(Value(rows::kMiddleColor)), Value(rows::kMiddleColorOpacity));
    s.End = WithAlpha(std::uint32_t(Value(rows::kEndColor)), Value(rows::kEndColorOpacity));
    // The background is either opaque or fully transparent, matching the hasAlpha value Render
    // reports.
    s.Background = WithAlpha(m_BackgroundColor, m_FillBackground ? 255 : 0);
    s.Contour =
        WithAlpha(std::uint32_t(Value(rows::kContourColor)), Value(rows::kContourColorOpacity));
    s.Border = WithAlpha(std::uint32_t(Value(rows::kBorderLineColor)),
                         Value(rows::kBorderLineColorOpacity));
    // Caps get a colour here in two cases: their own when kPeakUseColor is 0, or the start colour
    // when the bars are of type 0 and have a single colour. For the other types HasPeak stays
    // false.
    const int caps = Value(rows::kPeakCap);
    if (caps >= 1) {
        const bool own = Value(rows::kPeakUseColor) == 0;
        if (own) {
            s.HasPeak = true;
            s.Peak = WithAlpha(std::uint32_t(Value(rows::kPeakCapColor)),
                               Value(rows::kPeakCapColorOpacity));
        } else if (Value(rows::kRenderType) == 0) {
            s.HasPeak = true;
            s.Peak = s.Start;
        }
    }
    return s;
}

// Writes the style's colours into the settings and lists them in a fixed order per type, then
// returns the renderer type to create. Render builds the same list and compares it with the
// analyser's, so a colour missing from the list would not be noticed when it is animated.
int CAudioSpectrumObject::ChooseRendererType(int type, const Style& style, RenderSettings& settings,
                                             std::vector<std::uint32_t>& colours) const {
    settings.Background = style.Background;
    switch (type) {
    case 1:
    case 2:
    case 3:
    case 5:
        settings.Start = style.Start, settings.Middle = style.Middle, settings.End = style.End;
        colours = {style.Background, style.Start, style.Middle, style.End};
        break;
    case 4:
        settings.Start = style.Start, settings.Middle = style.Middle, settings.End = style.End;
        // Type 4 keeps its border colour in ValueB, a field that types 5 and 6 fill with a number
        // instead.
        settings.ValueB = style.Border;
        colours = {style.Background, style.Start, style.Middle, style.End, style.Border};
        break;
    case 6:
        settings.Start = style.Start, settings.Middle = style.Middle, settings.End = style.End;
        settings.ContourColor = style.Contour;
        colours = {style.Background, style.Contour, style.Start, style.Middle, style.End};
        break;
    // Type 0 is drawn by the renderer of type 1 with the start colour in all three places, which
    // is why its list holds only the background and one colour.
    default:
        settings.Start = settings.Middle = settings.End = style.Start;
        colours = {style.Background, style.Start};
        type = 1;
        break;
    }
    // The cap colour goes last, so the places of the other colours do not depend on whether caps
    // are on.
    if (style.HasPeak)
        colours.push_back(style.Peak);
    return type;
}

// Fills one colour per picture row and returns true when the stops really differ in colour or
// opacity. For a single colour it returns false and gives that colour in uniform, so that
// InitRender can do without a gradient.
bool CAudioSpectrumObject::BuildGradient(int height, std::vector<std::uint32_t>& table,
                                         std::uint32_t* uniform) const {
    using qc::pixel::agg_ext::FillGradientChannel;
    using qc::pixel::agg_ext::StopPositionLess;
    // Cleared first, so the table has its full height of zeros even when there are no stops to
    // fill it from.
    table.assign(std::size_t(std::max(height, 0)), 0);
    // Works on copies: the stored stops must keep their source marks to go on following the colour
    // parameters.
    std::vector<Stop> colours = m_ColorStops, alphas = m_AlphaStops;
    if (colours.empty() || alphas.empty() || height <= 0)
        return false;
    std::stable_sort(colours.begin(), colours.end(), StopPositionLess);
    std::stable_sort(alphas.begin(), alphas.end(), StopPositionLess);
    const auto start =
        WithAlpha(std::uint32_t(Value(rows::kStartColor)), Value(rows::kStartColorOpacity));
    const auto middle =
        WithAlpha(std::uint32_t(Value(rows::kMiddleColor)), Value(rows::kMiddleColorOpacity));
    const auto end =
        WithAlpha(std::uint32_t(Value(rows::kEndColor)), Value(rows::kEndColorOpacity));
    // A stop with source 1, 2 or 3 takes the present start, end or middle colour in place of its
    // stored value, so an animated colour moves the gradient with it. Source 0 keeps the stop's
    // own value.
    auto resolve = [&](const Stop& s) {
        switch (s.source) {
        case 1:
            return start;
        case 2:
            return end;
        case 3:
            return middle;
        default:
            return s.value;
        }
    };
    for (Stop& s : colours)
        s.value = resolve(s), s.source = 0;
    for (Stop& s : alphas) {
        // A linked alpha stop takes the opacity byte of the resolved colour and repeats it in all
        // four bytes, the form SetDefaultStops uses too.
        if (s.source != 0) {
            const std::uint32_t a = resolve(s) >> 24;
            s.value = a | (a << 8) | (a << 16) | (a << 24);
        }
        s.source = 0;
    }
    // Red, green and blue from the colour stops; alpha from the alpha stops (rows bottom up).
    for (unsigned shift : {0u, 8u, 16u})
        FillGradientChannel(table.data(), height, colours, shift, 0, 0, 0);
    FillGradientChannel(table.data(), height, alphas, 24, 0, 0, 0);
    // Compares colours without their top byte and opacities by one byte, because those are the
    // parts the table is built from.
    bool same = true;
    for (const Stop& s : colours)
        same = same && (s.value & 0xFFFFFF) == (colours[0].value & 0xFFFFFF);
    for (const Stop& s : alphas)
        same = same && (s.value & 0xFF) == (alphas[0].value & 0xFF);
    if (uniform)
        *uniform = (colours[0].value & 0xFFFFFF) | ((alphas[0].value & 0xFF) << 24);
    return !same;
}

void CAudioSpectrumObject::ReleaseRenderer() {
    m_Scope.ReleaseBuffer();
    m_Analyzer.reset();
    // The blur picture belongs to the analyser, so the pointer has to go together with it.
    m_BlurImage = nullptr;
    CAudioVisualizationBaseObject::ReleaseRenderer();
}

void CAudioSpectrumObject::ReinitAudioReader() {
    m_AudioReader.ClearBuffers();
    // Forgets the last frame along with the cleared buffers.
    m_LastFrame = -1;
    if (!GetProject())
        return;
    // One block holds as many 16-bit samples per channel as the FFT takes: stereo with 1024 gives
    // 4096 bytes. The size is worked out again after InitReader, as the reader's channel count may
    // be different by then. In waveform mode m_FftSize may still be unset, hence the minimum of 1.
    m_BlockBytes = m_AudioReader.GetChannels() * std::max(m_FftSize, 1) * 2;
    m_AudioReader.InitReader(0, -1, false, false, 0, false);
    m_BlockBytes = m_AudioReader.GetChannels() * std::max(m_FftSize, 1) * 2;
}

void CAudioSpectrumObject::SetWaveformMode(bool on) {
    // The two modes prepare different things, so a switch drops what the old mode built; setting
    // the same mode again costs nothing.
    if (on != m_WaveformMode)
        ReleaseRenderer();
    m_WaveformMode = on;
}

// The scope keeps half of the span: 2000 ms gives a Window of 1000.
void CAudioSpectrumObject::SetWaveformSpan(int pointsPerSecond, double spanMs) {
    m_Scope.Window = spanMs / 2;
    m_Scope.SetResolution(pointsPerSecond, true);
}

// Takes a copy, so the caller keeps its own struct; null returns the object to its parameters. An
// analyser that already exists is not rebuilt here and keeps its old settings until
// ReleaseRenderer.
void CAudioSpectrumObject::SetExternalSettings(const ExternalSpectrumSettings* settings) {
    if (!settings) {
        m_External.reset();
        return;
    }
    if (!m_External)
        m_External = std::make_unique<ExternalSpectrumSettings>();
    *m_External = *settings;
}

void CAudioSpectrumObject::InitRender() {
    // External settings are drawn as type 1, which also rules out waveform mode.
    const int type = m_External ? 1 : Value(rows::kRenderType);
    m_WaveformMode = type == kWaveformRenderType;
    CFileDesc* desc = GetFileDesc();
    const bool trackOk = desc && m_AudioTrack >= 0 && m_AudioTrack < desc->m_nAudioStreams;
    if (m_WaveformMode) {
        // Waveform mode needs a project and a valid track. If the buffer exists already, the
        // reader is left where it is.
        if (m_Scope.HasBuffer() || !GetProject() || !trackOk)
            return;
        if (m_Scope.Allocate())
            ReinitAudioReader();
        return;
    }
    // Keeps the analyser, with its state from earlier frames, until ReleaseRenderer drops it.
    if (m_Analyzer)
        return;
    const ExternalSpectrumSettings* ext = m_External.get();
    const int bands = std::clamp(ext ? ext->BandCount : Value(rows::kBandNumber), 1, 4096);
    const int fftSetting = ext ? ext->FftSize : Value(rows::kFFTBlockSize);
    const int binScaling = ext ? ext->BinScaling : Value(rows::kBinFrequencyScaling);
    const int peakScaling = ext ? ext->PeakScaling : Value(rows::kPeakFrequencyScaling);
    const int peakMethod = ext ? ext->PeakMethod : Value(rows::kPeakCalculatingMethod);
    const int maxFreq = ext ? ext->MaxFrequency : Value(rows::kMaxVizualizationFrequency);
    const int human = ext ? ext->HumanDistribution : Value(rows::kHumanFrequencyDistribution);
    // The parameters hold whole numbers in fine steps, while external settings already have the
    // final unit. A stored bar width of 950 becomes 95.0 here; the contour is divided by 10000 and
    // the scale by 1000.
    const double barWidth = ext ? ext->BarWidth : Value(rows::kBarWidth) / 10.0;
    const double dashHeight = ext ? ext->DashHeight : Value(rows::kDashSizeY) / 10.0;
    const double dashMargin = ext ? ext->DashMargin : Value(rows::kDashMargin) / 10.0;
    const double contour = ext ? ext->ContourWidth : Value(rows::kContourWidth) / 10000.0;
    const double lineWidth = ext ? ext->LineWidth : Value(rows::kLineWidth) / 10.0;
    const int mask = ext ? ext->MaskSize : Value(rows::kMaskSize);
    // Clamped because it later indexes the four-entry table of base values.
    const int scaleType = std::clamp(ext ? ext->ScaleType : Value(rows::kScaleType), 0, 3);
    const int windowType = ext ? ext->WindowType : Value(rows::kWindowType);
    const double scale = ext ? ext->Scale : Value(rows::kScale) / 1000.0;
    const int accelMode = ext ? ext->AccelMode : Value(rows::kAccelMode);
    const double threshold = ext ? ext->AccelThreshold : Value(rows::kAccelThreshold);

    // The size must be set before the reader is restarted, since ReinitAudioReader derives the
    // block length from it. The sample rate and channel count are read after that.
    m_FftSize = ChooseFftSize(fftSetting, bands);
    ReinitAudioReader();
    const int rate = m_AudioReader.GetSampleRate(),
              channels = std::max(m_AudioReader.GetChannels(), 1);

    // Built in a local pointer and handed to m_Analyzer at the end, so the member is not set to a
    // half-prepared analyser.
    auto analyzer = std::make_unique<SpectrumAnalyzer>(m_FftSize);
    m_BlurImage = analyzer->SetSize(m_RenderWidth, m_RenderHeight);
    analyzer->SetSampleRate(rate);
    analyzer->SetMaxFrequency(maxFreq, false, 2);

    Style style = BuildStyle(0);
    std::vector<std::uint32_t> table;
    std::uint32_t uniform = 0;
    m_GradientHanded = false;
    // Type 0 has one colour and takes no gradient. If the stops of another type turn out to be
    // uniform, that colour replaces all three style colours and no table is handed over.
    if (type != 0) {
        m_GradientHanded = BuildGradient(m_RenderHeight, table, &uniform);
        if (!m_GradientHanded && !m_ColorStops.empty())
            style.Start = style.Middle = style.End = uniform;
    }
    RenderSettings settings;
    settings.Background = 0xFFFFFFFF;
    settings.Reserved = 0;
    const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
    switch (type) {
    case 2:
        settings.BarWidth = float(-barWidth), settings.Margin = 0, settings.ValueA = -1.0f;
        break;
    case 3:
    case 4:
    case 5:
        // Line widths follow the zoom: width 2.0 at zoom 1.5 gives 3.0.
        settings.BarWidth = 0, settings.Margin = 0.5f, settings.ValueA = float(lineWidth * zoom);
        if (type == 4) {
            settings.ValueB = 0xFF000000u;
            // The mask stays at least 1 after scaling, as a mask of 1 at zoom 0.25 would round to
            // 0.
            settings.BlurMask = std::max(1, int(std::lround(mask * zoom)));
        }
        if (type == 5) {
            // ValueB is an integer field, but this type puts a float in it. Copying the bytes
            // stores 0x40A00000, the bits of 5.0f; a plain assignment would store the integer 5.
            const float five = 5.0f;
            std::memcpy(&settings.ValueB, &five, sizeof five);
        }
        break;
    case 6:
        settings.BarWidth = float(-barWidth), settings.Margin = 0;
        settings.ValueA = float(-dashHeight);
        // The customisable bars read value B as a whole number (a negative one per cent).
        settings.ValueB = std::uint32_t(std::int32_t(std::lround(-dashMargin)));
        settings.BlurMask = 0, settings.Reserved2 = 1, settings.ContourColor = 0xFFFFFFFF;
        settings.ContourWidth = float(contour);
        break;
    default:
        settings.BarWidth = float(-barWidth), settings.Margin = 0;
        break;
    }
    // Must follow the switch above, because it overwrites the starting values of the colour
    // fields, among them ValueB for type 4 and the contour colour for type 6. It must also precede
    // CreateRenderer, which needs the chosen type.
    const int chosen = ChooseRendererType(type, style, settings, m_ColorList);

    FFTVisualizeNS::PeakCapSettings caps;
    const int capMode = ext ? 0 : Value(rows::kPeakCap);
    m_PeakOwnColor = !ext && Value(rows::kPeakUseColor) == 0;
    if (capMode >= 1) {
        caps.Height = float(Value(rows::kPeakCapHeight) / 10.0);
        caps.StartAcceleration = float(Value(rows::kPeakCapStartAcceleration) / 1000.0);
        caps.Acceleration = float(Value(rows::kPeakCapAcceleration) / 1000.0);
        const IProject* project = GetProject();
        const double fps = project ? project->GetFrameRate() : 25.0;
        // The life is stored in tenths of a millisecond and turned into frames, rounded up. A
        // value of 5000 is 500 ms; at 25 frames per second that makes 12500 thousandths of a
        // frame, so 13 frames. The small addend keeps floating-point error from losing a unit.
        const auto ms = std::int64_t(Value(rows::kPeakCapTTL) / 10.0 * fps + 1e-8);
        caps.Life = int(ms / 1000 + (ms % 1000 ? 1 : 0));
        if (style.HasPeak) {
            caps.Color = style.Peak;
            m_PeakOwnColor = true;
        }
    }
    analyzer->SetPeakMethod(peakMethod == 0 ? 0 : 1);
    analyzer->CreateRenderer(chosen, &settings);
    // Type 4 draws into the analyser's own picture, so the pointer is fetched again once its
    // renderer exists.
    if (chosen == 4)
        m_BlurImage = analyzer->SetSize(m_RenderWidth, m_RenderHeight);
    analyzer->ApplySettings(settings);
    analyzer->SetColorList(m_ColorList.data(), int(m_ColorList.size()));
    // An FFT block yields half as many usable bins as it has samples, so a block of 512 allows at
    // most 256 bands.
    analyzer->SetBandCount(std::min(bands, m_FftSize / 2));
    if (capMode > 0)
        analyzer->SetPeakCaps(capMode == 2 ? 2 : 1, &caps, m_PeakOwnColor);
    if (m_GradientHanded)
        analyzer->SetGradient(table.data(), int(table.size()), true, 0, 0, 0);
    // Each weighting comes with a factor that enters the full-scale value further down, so the two
    // must be changed together.
    int binType = 0, bandType = 0;
    double binFactor = 1.0, bandFactor = 1.0;
    if (binScaling == 1)
        binType = 1, binFactor = 1.5e-4;
    else if (binScaling == 2)
        binType = 3, binFactor = 0.15;
    if (peakScaling == 1)
        bandType = 1;
    else if (peakScaling == 2)
        bandType = 3, bandFactor = 0.4;
    else if (peakScaling == 3)
        bandType = 4, bandFactor = 0.4;
    analyzer->SetBinWeighting(binType);
    analyzer->SetBandWeighting(bandType);
    if (human) {
        // Three ranges with edges at 800, 6400 and 22050 take shares of 20, 40 and 40, which add
        // up to 100.
        const double edges[3] = {800, 6400, 22050}, percent[3] = {20, 40, 40};
        analyzer->SetDistribution(3, 200, rate / 2.0, percent, edges, 1);
    }
    analyzer->SetAccelerationMode(accelMode);
    // Stored in hundredths, so 50 gives 0.5; it is set before the limit is updated.
    analyzer->AccelerationStep = float(threshold / 100.0);
    analyzer->UpdateAccelerationLimit();
    analyzer->SetMaxFrequency(maxFreq, true, 2);
    const int mixing = Value(rows::kMixingMode);
    // The whole mix is used for external settings and for values at or above the channel count,
    // which covers 256. A smaller value picks one channel, with negative ones taken as 0.
    if (ext || mixing >= channels)
        analyzer->SelectChannel(true, 0, channels);
    else
        analyzer->SelectChannel(false, std::max(mixing, 0), channels);

    if (analyzer->IsReady()) {
        const IProject* project = GetProject();
        const double fps = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
        // Bytes of audio that pass during one video frame: 44100 Hz at normal speed and 25 frames
        // per second is 1764 samples, or 7056 bytes in stereo. The small addend stops an exact
        // result from being cut to 1763.
        const std::int64_t perFrame =
            std::int64_t(rate * GetPlaybackSpeed() * (1000.0 / fps) / 1000.0 + 0.0001) * channels *
            2;
        // Sample frames that are new in a block, limited by the block itself and at least 1, so
        // the ratio below cannot divide by zero.
        const std::int64_t s = std::max<std::int64_t>(
            1, std::min<std::int64_t>(perFrame, m_BlockBytes) / (channels * 2));
        // Compares the FFT length with the new audio. 8192 against 1764 gives about 4.64, whose
        // logarithm is about 1.54; ratios below e are held at 1. Scale types 2 and 3 also multiply
        // by the squared or the plain ratio.
        const double ratio = double(m_FftSize) / double(s);
        const double l = std::max(1.0, std::log(ratio));
        const double factor = scaleType == 2 ? ratio * ratio * l : scaleType == 3 ? ratio * l : l;
        const bool windowed = windowType != 0;
        const double base[4] = {8.428840, 4.214420, windowed ? 5000000.0 : 8000000.0,
                                windowed ? 2000.0 : 3500.0};
        // The value is divided by the user's scale and by the weighting factors, so a larger scale
        // lowers it. The floor of 1e-9 prevents a division by zero.
        const double full =
            base[scaleType] / std::max(scale, 1e-9) / factor / bandFactor / binFactor;
        analyzer->SetMagnitudeMode(scaleType, {float(full), 1.0f});
        analyzer->SetWindow(windowType, int(s));
    }
    m_Analyzer = std::move(analyzer);
    // A borrowed pointer; m_Analyzer stays the owner.
    m_Renderer = m_Analyzer.get();
}

bool CAudioSpectrumObject::Render(double t, CBufferedImage& frame, bool& hasAlpha) {
    hasAlpha = !m_FillBackground;
    if (m_WaveformMode) {
        if (!m_Scope.HasBuffer())
            return false;
        // Chosen for every frame, so a changed mixing mode needs no new buffer.
        m_Scope.SelectChannel(Value(rows::kMixingMode), m_AudioReader.GetChannels());
        const IProject* project = GetProject();
        const double fps = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
        // The object's duration is in video frames and is turned into milliseconds: 250 frames at
        // 25 per second give 10000. The shorter of this and the source's duration ends the
        // waveform.
        const double limit = std::min(m_SourceDuration, GetDuration() * 1000.0 / fps);
        m_Scope.Update(m_AudioReader, t, limit);
        // Drawn from the last row up: the base turns every rendered picture the other way.
        const std::ptrdiff_t stride = frame.Stride();
        m_Scope.Draw(frame.Pixels() + std::ptrdiff_t(frame.Height() - 1) * stride, -stride,
                     frame.Width(), frame.Height(), true, 0xFF000000u | m_BackgroundColor, t);
        // The background is forced opaque in the call above, so the picture has no transparency
        // whatever m_FillBackground says.
        hasAlpha = false;
        return true;
    }
    if (!m_Analyzer)
        return false;
    // Follows animated colours. External settings have no animation and keep what InitRender set.
    if (!m_External) {
        const Style style = BuildStyle(LocalTime());
        RenderSettings settings;
        // Starts from the analyser's present settings, so that widths and margins survive when
        // ChooseRendererType writes the colours.
        m_Analyzer->GetSettings(settings);
        std::vector<std::uint32_t> colours;
        ChooseRendererType(Value(rows::kRenderType), style, settings, colours);
        // Comparing the short colour lists decides whether anything needs updating; with unchanged
        // colours the gradient is not rebuilt.
        if (!m_Analyzer->ColorListEquals(colours.data(), int(colours.size()))) {
            if (Value(rows::kRenderType) != 0) {
                std::vector<std::uint32_t> table;
                BuildGradient(m_RenderHeight, table, nullptr);
                m_Analyzer->SetGradient(table.data(), int(table.size()), true, 0, 0, 0);
            }
            m_Analyzer->SetSettingsNoLayout(settings);
            m_Analyzer->SetColorList(colours.data(), int(colours.size()));
            m_ColorList = colours;
        }
    }
    // The reader counts bytes and the analyser wants sample frames: 4096 bytes of 16-bit stereo
    // are 1024 frames.
    const std::size_t frames =
        m_AudioReader.GetUsed() / std::size_t(std::max(m_AudioReader.GetChannels(), 1) * 2);
    const auto* pcm = reinterpret_cast<const std::int16_t*>(m_AudioReader.GetCurrentData());
    if (Value(rows::kRenderType) == 4 && !m_External) {
        // The blurred lines draw into their own picture, which fades from frame to frame.
        const int fade = EchoFade(Value(rows::kBlurFade));
        std::uint8_t* own = m_BlurImage;
        const std::size_t row = std::size_t(m_RenderWidth) * 4;
        // Lowers the alpha byte of each pixel before the new lines are drawn over it. At strength
        // 50 the step is 32, so an opaque pixel is gone after eight frames. Fading after Process
        // would dim the new lines too.
        if (own && fade != 0)
            for (std::size_t i = 3; i < row * std::size_t(m_RenderHeight); i += 4)
                own[i] = std::uint8_t(std::max(0, int(own[i]) - fade));
        m_Analyzer->Process(pcm, frames);
        // Copies the rows in reverse order, and no more rows or bytes than both pictures have, as
        // the frame may differ in size from the render size.
        if (own)
            for (int y = 0; y < std::min(frame.Height(), m_RenderHeight); ++y)
                std::copy_n(own + std::size_t(m_RenderHeight - 1 - y) * row,
                            std::min<std::size_t>(row, std::size_t(frame.Width()) * 4),
                            frame.Pixels() + std::ptrdiff_t(y) * frame.Stride());
    } else {
        // The other types draw straight into the caller's frame, so the target is attached anew on
        // each call before Process.
        m_Analyzer->AttachTarget(frame.Pixels(), frame.Width(), frame.Height(), frame.Stride());
        m_Analyzer->Process(pcm, frames);
    }
    return true;
}

// ---- class, copies and storage ----------------------------------------------------------------

bool CAudioSpectrumObject::IsKindOf(std::string_view className) const {
    return className == "CAudioSpectrumObject" ||
           CAudioVisualizationBaseObject::IsKindOf(className);
}

CDrawableObject* CAudioSpectrumObject::Clone(int flags) {
    auto* clone = new CAudioSpectrumObject();
    // The renderer is not part of the copy; the clone prepares its own in InitRender. The caller
    // takes over the returned object.
    clone->Copy(this, flags);
    return clone;
}

void CAudioSpectrumObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CAudioVisualizationBaseObject::Copy(sourceEntity, flags);
    // A source of another class hands over its base part alone. The check also makes the cast
    // below valid.
    if (!sourceEntity || !sourceEntity->IsKindOf("CAudioSpectrumObject"))
        return;
    const auto* source = static_cast<const CAudioSpectrumObject*>(sourceEntity);
    if (source != this) {
        // The stops and the scope settings are kept outside the declared parameters, so they have
        // to be copied here.
        m_ColorStops = source->m_ColorStops;
        m_AlphaStops = source->m_AlphaStops;
        m_Scope.CopySettings(source->m_Scope);
    }
}

void CAudioSpectrumObject::ScaleTimings(int newValue, int oldValue) {
    CAudioVisualizationBaseObject::ScaleTimings(newValue, oldValue);
    // The cap life and the audio per frame were worked out from the frame rate in InitRender and
    // must be worked out again.
    ReleaseRenderer();
}

namespace {

// Reads the count and then three values per stop, for example "GradientColor0",
// "GradientColorPos0" and "GradientColorSrc0". The names must match those in WriteStops.
void ReadStops(CPropertiesReader& section, const char* countKey, const char* prefix,
               std::vector<qc::pixel::agg_ext::GradientStop>& stops) {
    std::int32_t count = 0;
    section.ReadIntDef(countKey, &count, 0);
    // A damaged count can neither be negative nor cause a huge loop.
    count = std::clamp(count, 0, kMaxStoredStops);
    // Old stops are dropped even when the count is missing, and Load takes the empty list as the
    // sign to use defaults.
    stops.clear();
    char key[64];
    for (std::int32_t i = 0; i < count; ++i) {
        qc::pixel::agg_ext::GradientStop s;
        std::int32_t value = 0;
        std::snprintf(key, sizeof key, "%s%i", prefix, int(i));
        section.ReadIntDef(key, &value, 0);
        // The same 32 bits that WriteStops wrote as unsigned; colours with a high alpha read as
        // negative numbers before this cast.
        s.value = std::uint32_t(value);
        std::snprintf(key, sizeof key, "%sPos%i", prefix, int(i));
        section.ReadIntDef(key, &s.position, 0);
        std::snprintf(key, sizeof key, "%sSrc%i", prefix, int(i));
        section.ReadIntDef(key, &s.source, 0);
        stops.push_back(s);
    }
}

// Keeps the source mark beside the value, so that a stop linked to a colour parameter is still
// linked after loading.
void WriteStops(CPropertiesWriter& section, const char* countKey, const char* prefix,
                const std::vector<qc::pixel::agg_ext::GradientStop>& stops) {
    section.WriteInt(countKey, std::int32_t(stops.size()));
    char key[64];
    for (std::size_t i = 0; i < stops.size(); ++i) {
        std::snprintf(key, sizeof key, "%s%i", prefix, int(i));
        section.WriteUInt(key, stops[i].value);
        std::snprintf(key, sizeof key, "%sPos%i", prefix, int(i));
        section.WriteInt(key, stops[i].position);
        std::snprintf(key, sizeof key, "%sSrc%i", prefix, int(i));
        section.WriteInt(key, stops[i].source);
    }
}

} // namespace

bool CAudioSpectrumObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        auto section = writer.CreateProperties(FMTID_AudioSpectrum);
        if (section.GetResult()) {
            WriteStops(section, "GradientColorsCount", "GradientColor", m_ColorStops);
            WriteStops(section, "GradientAlfasCount", "GradientAlfa", m_AlphaStops);
            // Marks the contour width and cap height as already being in the present units, so
            // Load skips its conversion.
            section.WriteByte("VersionNum", 1);
            sectionOk = section.GetResult();
        }
    }
    // The section's scope has ended before the base writes its own data. The base is saved even if
    // the section failed, but success needs both.
    const bool baseOk = CAudioVisualizationBaseObject::Save(writer, context);
    return sectionOk && baseOk;
}

bool CAudioSpectrumObject::Load(CStorageReader& storage, CLoadContext* context) {
    // The base comes first because the default stops, the mode flag and the conversion below all
    // read parameters it loads.
    CAudioVisualizationBaseObject::Load(storage, context);
    // Stays 0 when the section or its version is missing, which marks the file as an old one.
    std::uint8_t version = 0;
    {
        auto section = storage.OpenProperties(FMTID_AudioSpectrum);
        if (!section.IsPropertiesFailed()) {
            ReadStops(section, "GradientColorsCount", "GradientColor", m_ColorStops);
            ReadStops(section, "GradientAlfasCount", "GradientAlfa", m_AlphaStops);
            if (m_ColorStops.empty())
                SetDefaultStops(true, false);
            if (m_AlphaStops.empty())
                SetDefaultStops(false, true);
            BYTE stored = 0;
            if (section.ReadByte("VersionNum", &stored))
                version = stored;
        }
    }
    m_WaveformMode = Value(rows::kRenderType) == kWaveformRenderType;
    // Old files hold the contour and cap height in other units; they are rescaled by the width of
    // a bar.
    if (version == 0 && Declared(rows::kContourWidth)) {
        std::int32_t bands = 0;
        Declared(rows::kBandNumber)->GetKeyValue(0, &bands);
        if (bands > 0) {
            const CRectD r = GetRectF();
            // The bar's width from whole units per band: an object 1000 wide with 50 bands has 20
            // per band, and a bar width of 500 makes x 10. A contour of 2 then becomes 400 and a
            // cap height of 30 becomes 300, both limited to 10000. With more bands than width the
            // division gives 0 and nothing is converted.
            const double x =
                double(std::int64_t(r.right - r.left) / bands) * Value(rows::kBarWidth) / 1000.0;
            // Without a bar width the conversion has nothing to scale by.
            if (x > 0) {
                std::int32_t contour = 0, cap = 0;
                Declared(rows::kContourWidth)->GetKeyValue(0, &contour);
                Declared(rows::kPeakCapHeight)->GetKeyValue(0, &cap);
                Declared(rows::kContourWidth)
                    ->SetKeyValue(
                        0, std::int32_t(std::min(10000.0, std::round(contour * 2000.0 / x))));
                Declared(rows::kPeakCapHeight)
                    ->SetKeyValue(0, std::int32_t(std::min(10000.0, std::round(cap * 100.0 / x))));
            }
        }
        // With strength 0 EchoFade gives 255, so blurred lines from old files leave no trail of
        // earlier frames.
        if (CBaseParameter* fade = Declared(rows::kBlurFade))
            SetStartEndValuesRaw(fade, 0, 0);
    }
    return true;
}
