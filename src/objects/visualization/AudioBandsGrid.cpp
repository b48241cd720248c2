// The spectrum object's parameters in the property grid: which rows each render type shows, the
// waveform mode's hidden rows, the peak caps' locked rows, the mixing list by channel count, and
// the gradient settings dialog over the stop lists.

#include <algorithm>
#include <array>
#include <initializer_list>
#include <memory>
#include <string_view>

#include "model/entities/DiagramEntityContainer.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterLong.h"
#include "objects/visualization/AudioBandsObject.h"

using namespace qc::visualization;

namespace {

std::shared_ptr<ISpectrumGradientDialog>& Dialog() {
    static std::shared_ptr<ISpectrumGradientDialog> dialog;
    return dialog;
}

constexpr std::array kWaveformHidden = {"StartColor",
                                        "StartColorOpacity",
                                        "PeakCalculatingMethod",
                                        "PeakCapColor",
                                        "PeakCapColorOpacity",
                                        "PeakCapAcceleration",
                                        "PeakCapHeight",
                                        "PeakCapStartAcceleration",
                                        "PeakCapTTL",
                                        "PeakFrequencyScaling",
                                        "BandNumber",
                                        "FFTBlockSize",
                                        "AccelMode",
                                        "AccelThreshold",
                                        "PeakCap",
                                        "PeakUseColor",
                                        "ScaleType",
                                        "Scale"};

// The parameters whose change only needs a new renderer.
constexpr std::array kRendererKeys = {"PeakCapTTL",
                                      "PeakCapAcceleration",
                                      "PeakCapStartAcceleration",
                                      "PeakCapHeight",
                                      "PeakCapColorOpacity",
                                      "PeakUseColor",
                                      "BlurFade",
                                      "MaskSize",
                                      "AccelThreshold",
                                      "AccelMode",
                                      "MixingMode",
                                      "ContourColorOpacity",
                                      "ContourColor",
                                      "ContourWidth",
                                      "DashMargin",
                                      "LineWidth",
                                      "DashSizeY",
                                      "BarWidth",
                                      "BorderLineColorOpacity",
                                      "BorderLineColor",
                                      "EndColorOpacity",
                                      "EndColor",
                                      "MiddleColorOpacity",
                                      "MiddleColor",
                                      "StartColorOpacity",
                                      "StartColor",
                                      "WindowType",
                                      "Scale",
                                      "ScaleType",
                                      "BinFrequencyScaling",
                                      "PeakFrequencyScaling",
                                      "PeakCalculatingMethod",
                                      "HumanFrequencyDistribution",
                                      "MaxVizualizationFrequency",
                                      "FFTBlockSize",
                                      "BandNumber"};

// The render types that show each row (waveform mode shows none of them).
struct TypeRule {
    std::initializer_list<const char*> keys;
    bool (*shown)(int type);
};
const TypeRule kTypeRules[] = {
    {{"BarWidth"}, [](int t) { return t == 0 || t == 1 || t == 2 || t == 6; }},
    {{"MiddleColor", "MiddleColorOpacity", "EndColor", "EndColorOpacity", "AdvancedSettings"},
     [](int t) { return t != 0; }},
    {{"DashSizeY", "DashMargin", "ContourWidth", "ContourColor", "ContourColorOpacity"},
     [](int t) { return t == 6; }},
    {{"LineWidth"}, [](int t) { return t == 3 || t == 4 || t == 5; }},
    {{"MaskSize", "BlurFade", "BorderLineColor", "BorderLineColorOpacity"},
     [](int t) { return t == 4; }},
};

bool Changed(const CBaseObject& object, const char* key) {
    const CBaseParameter* p = object.FindParameter(key);
    return p && p->IsChanged();
}

} // namespace

void qc::visualization::SetSpectrumGradientDialog(std::shared_ptr<ISpectrumGradientDialog> dialog) {
    Dialog() = std::move(dialog);
}

std::shared_ptr<ISpectrumGradientDialog> qc::visualization::GetSpectrumGradientDialog() {
    return Dialog();
}

void CAudioSpectrumObject::UpdateRenderTypeItems() {
    const int type = Value("RenderType");
    for (const TypeRule& rule : kTypeRules)
        for (const char* key : rule.keys)
            SetParamHidden(key, type == kWaveformRenderType || !rule.shown(type));
}

void CAudioSpectrumObject::UpdateWaveformItems() {
    const bool waveform = Value("RenderType") == kWaveformRenderType;
    for (const char* key : kWaveformHidden)
        SetParamHidden(key, waveform);
}

void CAudioSpectrumObject::UpdatePeakCapItems() {
    if (!dynamic_cast<CParameterEnum*>(FindParameter("PeakCap")) ||
        !dynamic_cast<CParameterEnum*>(FindParameter("PeakUseColor")))
        return;
    const bool none = Value("PeakCap") == 0;
    for (const char* key : {"PeakUseColor", "PeakCapHeight", "PeakCapStartAcceleration",
                            "PeakCapAcceleration", "PeakCapTTL"})
        SetParamReadOnly(key, none);
    const bool ownColour = Value("PeakUseColor") == 0 && !none;
    SetParamReadOnly("PeakCapColor", !ownColour);
    SetParamReadOnly("PeakCapColorOpacity", !ownColour);
}

void CAudioSpectrumObject::UpdateMixingItems() {
    auto* mixing = dynamic_cast<CParameterEnum*>(FindParameter("MixingMode"));
    const CFileDesc* file = GetFileDesc();
    if (!mixing || !file)
        return;
    const auto& streams = file->m_MediaInfo.AudioStreams;
    const int track = file->m_nCurrentAudioStream;
    const int channels = track >= 0 && track < int(streams.size())
                             ? std::max(0, streams[std::size_t(track)].Channels)
                             : 0;
    if (mixing->GetItemCount() == channels + 1)
        return;
    mixing->ClearItems();
    mixing->AddItemById(28601, 256);
    for (int i = 0; i < channels; ++i) {
        // The program's strings name the first eight channels.
        if (i < 8)
            mixing->AddItemById(28602 + i, i);
        else
            mixing->AddItem("Mono " + std::to_string(i) + " channel", i);
    }
    if (IGridItem* row = GetParamGridItem(mixing))
        row->ClearConstraints();
    mixing->FillGridItem();
    const std::int32_t value = Value("MixingMode");
    if (value != 256 && value >= channels) {
        SetValue("MixingMode", 256);
        mixing->ShowKeyValue();
    }
}

void CAudioSpectrumObject::FillPropertyGrid(const GridRefreshContext& context) {
    CAudioVisualizationBaseObject::FillPropertyGrid(context);
    if (context.refresh)
        return;
    if (Value("RenderType") != kWaveformRenderType)
        UpdateMixingItems();
    UpdateRenderTypeItems();
    UpdateWaveformItems();
    UpdatePeakCapItems();
}

void CAudioSpectrumObject::RunGradientSettings() {
    const std::shared_ptr<ISpectrumGradientDialog> dialog = GetSpectrumGradientDialog();
    if (!dialog)
        return;
    CDiagramEntityContainer* container = GetParent();
    if (container)
        container->Snapshot();
    // What the dialog may change, to put back when it is cancelled.
    const std::vector<Stop> colours = m_ColorStops, alphas = m_AlphaStops;
    constexpr const char* kColourKeys[3] = {"StartColor", "MiddleColor", "EndColor"};
    constexpr const char* kOpacityKeys[3] = {"StartColorOpacity", "MiddleColorOpacity",
                                             "EndColorOpacity"};
    std::vector<std::pair<CBaseParameter*, std::unique_ptr<CBaseParameter>>> kept;
    SpectrumGradientRequest request;
    request.colours = &m_ColorStops;
    request.alphas = &m_AlphaStops;
    for (int i = 0; i < 3; ++i) {
        for (const char* key : {kColourKeys[i], kOpacityKeys[i]})
            if (CBaseParameter* p = FindParameter(key))
                kept.emplace_back(p, p->Clone());
        if (const CBaseParameter* p = FindParameter(kColourKeys[i]))
            p->GetKeyValue(0, &request.colour[i]);
        if (const CBaseParameter* p = FindParameter(kOpacityKeys[i]))
            p->GetKeyValue(0, &request.opacity[i]);
    }
    if (dialog->Run(request)) {
        std::stable_sort(m_ColorStops.begin(), m_ColorStops.end(),
                         qc::pixel::agg_ext::StopPositionLess);
        std::stable_sort(m_AlphaStops.begin(), m_AlphaStops.end(),
                         qc::pixel::agg_ext::StopPositionLess);
    } else {
        if (container)
            container->DiscardLastUndo();
        m_ColorStops = colours;
        m_AlphaStops = alphas;
        for (auto& [parameter, copy] : kept) {
            copy->CopyFrom(parameter, 0);
            parameter->ShowKeyValue();
        }
    }
    InvalidateCache();
    ReleaseRenderer();
}

int CAudioSpectrumObject::OnPropertyChanged(PropertyChange& change) {
    const int result = CAudioVisualizationBaseObject::OnPropertyChanged(change);
    if (!GetContainer() || !GetResource(0) || !HasAudioTracks())
        return result;
    if (Changed(*this, "RenderType")) {
        SetWaveformMode(Value("RenderType") == kWaveformRenderType);
        UpdateRenderTypeItems();
        UpdateWaveformItems();
        InvalidateCache();
        ReleaseRenderer();
    }
    if (Changed(*this, "PeakCap") || Changed(*this, "PeakUseColor")) {
        UpdatePeakCapItems();
    } else if (std::any_of(kRendererKeys.begin(), kRendererKeys.end(),
                           [this](const char* key) { return Changed(*this, key); })) {
        InvalidateCache();
        ReleaseRenderer();
    }
    if (Changed(*this, "AdvancedSettings"))
        RunGradientSettings();
    RefreshWaveform();
    ReleaseRenderer();
    return result;
}
