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
#include "objects/visualization/AudioBandsRows.h"

namespace rows = qc::visualization::rows;
using qc::params::ParamDeclaration;

using namespace qc::visualization;

namespace {

// Decides which spectrum parameters the property grid shows, hides or locks, and which edits make
// the object drop its renderer. FillPropertyGrid sets up the rows when the grid is filled;
// OnPropertyChanged repeats the relevant updates after an edit and releases the renderer, so that
// InitRender builds a new one from the current values. The row rules live in constant tables that
// the Update methods walk. The gradient dialog is one shared instance kept here: it has to be
// installed before RunGradientSettings can do anything, and it works directly on the object's own
// stop lists.
std::shared_ptr<ISpectrumGradientDialog>& Dialog() {
    static std::shared_ptr<ISpectrumGradientDialog> dialog;
    return dialog;
}

// Rows for bands, scaling and peak caps that have no use in waveform mode. None of them appears in
// kTypeRules, so the two tables never fight over a row; a row put in both would take its state
// from whichever update ran last.
constexpr std::array kWaveformHidden = {&rows::kStartColor,
                                        &rows::kStartColorOpacity,
                                        &rows::kPeakCalculatingMethod,
                                        &rows::kPeakCapColor,
                                        &rows::kPeakCapColorOpacity,
                                        &rows::kPeakCapAcceleration,
                                        &rows::kPeakCapHeight,
                                        &rows::kPeakCapStartAcceleration,
                                        &rows::kPeakCapTTL,
                                        &rows::kPeakFrequencyScaling,
                                        &rows::kBandNumber,
                                        &rows::kFFTBlockSize,
                                        &rows::kAccelMode,
                                        &rows::kAccelThreshold,
                                        &rows::kPeakCap,
                                        &rows::kPeakUseColor,
                                        &rows::kScaleType,
                                        &rows::kScale};

// The parameters whose change only needs a new renderer.
constexpr std::array kRendererKeys = {&rows::kPeakCapTTL,
                                      &rows::kPeakCapAcceleration,
                                      &rows::kPeakCapStartAcceleration,
                                      &rows::kPeakCapHeight,
                                      &rows::kPeakCapColorOpacity,
                                      &rows::kPeakUseColor,
                                      &rows::kBlurFade,
                                      &rows::kMaskSize,
                                      &rows::kAccelThreshold,
                                      &rows::kAccelMode,
                                      &rows::kMixingMode,
                                      &rows::kContourColorOpacity,
                                      &rows::kContourColor,
                                      &rows::kContourWidth,
                                      &rows::kDashMargin,
                                      &rows::kLineWidth,
                                      &rows::kDashSizeY,
                                      &rows::kBarWidth,
                                      &rows::kBorderLineColorOpacity,
                                      &rows::kBorderLineColor,
                                      &rows::kEndColorOpacity,
                                      &rows::kEndColor,
                                      &rows::kMiddleColorOpacity,
                                      &rows::kMiddleColor,
                                      &rows::kStartColorOpacity,
                                      &rows::kStartColor,
                                      &rows::kWindowType,
                                      &rows::kScale,
                                      &rows::kScaleType,
                                      &rows::kBinFrequencyScaling,
                                      &rows::kPeakFrequencyScaling,
                                      &rows::kPeakCalculatingMethod,
                                      &rows::kHumanFrequencyDistribution,
                                      &rows::kMaxVizualizationFrequency,
                                      &rows::kFFTBlockSize,
                                      &rows::kBandNumber};

// The render types that show each row (waveform mode shows none of them).
struct TypeRule {
    // An initializer_list merely points at its elements. They last as long as kTypeRules because
    // the table is brace-initialised at namespace scope, so new rules belong in that table and not
    // in a list built inside a function.
    std::initializer_list<const ParamDeclaration*> keys;
    // Receives the render type. UpdateRenderTypeItems tests for waveform mode first, so the
    // predicate is not called with kWaveformRenderType.
    bool (*shown)(int type);
};
// Type 0 shows the bar width alone from this table; type 4 shows the middle and end colours, the
// line width, the mask, the fade and the border; type 6 shows the bar width, the middle and end
// colours, the dashes and the contour. A row with no rule here, such as the start colour, keeps
// its state whatever the type.
const TypeRule kTypeRules[] = {
    {{&rows::kBarWidth}, [](int t) { return t == 0 || t == 1 || t == 2 || t == 6; }},
    {{&rows::kMiddleColor, &rows::kMiddleColorOpacity, &rows::kEndColor, &rows::kEndColorOpacity,
      &rows::kAdvancedSettings},
     [](int t) { return t != 0; }},
    {{&rows::kDashSizeY, &rows::kDashMargin, &rows::kContourWidth, &rows::kContourColor,
      &rows::kContourColorOpacity},
     [](int t) { return t == 6; }},
    {{&rows::kLineWidth}, [](int t) { return t == 3 || t == 4 || t == 5; }},
    {{&rows::kMaskSize, &rows::kBlurFade, &rows::kBorderLineColor, &rows::kBorderLineColorOpacity},
     [](int t) { return t == 4; }},
};

// A row the object has not declared counts as unchanged, so callers can test rows without checking
// for them first.
bool Changed(const CBaseObject& object, const ParamDeclaration& row) {
    const CBaseParameter* p = object.Declared(row);
    return p && p->IsChanged();
}

} // namespace

// Replaces the shared dialog for all spectrum objects. Passing null removes it, and
// RunGradientSettings then returns without touching the object.
void qc::visualization::SetSpectrumGradientDialog(std::shared_ptr<ISpectrumGradientDialog> dialog) {
    Dialog() = std::move(dialog);
}

// Returns a counted copy, so a caller keeps the dialog alive through its run even if another one
// is installed meanwhile.
std::shared_ptr<ISpectrumGradientDialog> qc::visualization::GetSpectrumGradientDialog() {
    return Dialog();
}

// Sets the hidden state both ways, so rows of the former type disappear and rows of the new type
// come back in the same pass.
void CAudioSpectrumObject::UpdateRenderTypeItems() {
    const int type = Value(rows::kRenderType);
    for (const TypeRule& rule : kTypeRules)
        for (const ParamDeclaration* key : rule.keys)
            SetParamHidden(*key, type == kWaveformRenderType || !rule.shown(type));
}

// Also called when the mode is off, which is what brings these rows back after leaving waveform
// mode.
void CAudioSpectrumObject::UpdateWaveformItems() {
    const bool waveform = Value(rows::kRenderType) == kWaveformRenderType;
    for (const ParamDeclaration* key : kWaveformHidden)
        SetParamHidden(*key, waveform);
}

void CAudioSpectrumObject::UpdatePeakCapItems() {
    // The locks depend on both lists, so without either of them no row is touched.
    if (!dynamic_cast<CParameterEnum*>(Declared(rows::kPeakCap)) ||
        !dynamic_cast<CParameterEnum*>(Declared(rows::kPeakUseColor)))
        return;
    const bool none = Value(rows::kPeakCap) == 0;
    for (const ParamDeclaration* key :
         {&rows::kPeakUseColor, &rows::kPeakCapHeight, &rows::kPeakCapStartAcceleration,
          &rows::kPeakCapAcceleration, &rows::kPeakCapTTL})
        SetParamReadOnly(*key, none);
    // Value 0 means the caps have a colour of their own, the same reading BuildStyle uses. With
    // caps on and value 0 the colour rows can be edited; with another value, or with caps off,
    // they are locked.
    const bool ownColour = Value(rows::kPeakUseColor) == 0 && !none;
    SetParamReadOnly(rows::kPeakCapColor, !ownColour);
    SetParamReadOnly(rows::kPeakCapColorOpacity, !ownColour);
}

void CAudioSpectrumObject::UpdateMixingItems() {
    auto* mixing = dynamic_cast<CParameterEnum*>(Declared(rows::kMixingMode));
    const CFileDesc* file = GetFileDesc();
    if (!mixing || !file)
        return;
    const auto& streams = file->m_MediaInfo.AudioStreams;
    const int track = file->m_nCurrentAudioStream;
    // A track index outside the stream list, such as -1 for no track, counts as zero channels and
    // leaves just the 256 entry in the list.
    const int channels = track >= 0 && track < int(streams.size())
                             ? std::max(0, streams[std::size_t(track)].Channels)
                             : 0;
    // The list holds one entry for the whole mix plus one per channel, so a stereo track is up to
    // date with three entries and needs no rebuild.
    if (mixing->GetItemCount() == channels + 1)
        return;
    mixing->ClearItems();
    // Channel entries use their index as key. 256 stands for the mix of all channels: InitRender
    // mixes whenever the value is not below the channel count.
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
    // A channel picked for a file with more channels may not exist here. Value 5 on a stereo
    // track, for example, falls back to 256, and the row is redrawn to show it.
    const std::int32_t value = Value(rows::kMixingMode);
    if (value != 256 && value >= channels) {
        SetValue(rows::kMixingMode, 256);
        mixing->ShowKeyValue();
    }
}

void CAudioSpectrumObject::FillPropertyGrid(const GridRefreshContext& context) {
    CAudioVisualizationBaseObject::FillPropertyGrid(context);
    // A refresh leaves the lists and the hidden and locked states as they are; they are worked out
    // when the grid is filled afresh.
    if (context.refresh)
        return;
    if (Value(rows::kRenderType) != kWaveformRenderType)
        UpdateMixingItems();
    UpdateRenderTypeItems();
    UpdateWaveformItems();
    UpdatePeakCapItems();
}

void CAudioSpectrumObject::RunGradientSettings() {
    // Holding the pointer for the whole method keeps the dialog alive while it runs.
    const std::shared_ptr<ISpectrumGradientDialog> dialog = GetSpectrumGradientDialog();
    if (!dialog)
        return;
    // The undo snapshot must come before the dialog runs, because the dialog gets pointers to the
    // live stop lists and its edits land in the object at once.
    CDiagramEntityContainer* container = GetParent();
    if (container)
        container->Snapshot();
    // What the dialog may change, to put back when it is cancelled.
    const std::vector<Stop> colours = m_ColorStops, alphas = m_AlphaStops;
    constexpr const ParamDeclaration* kColourKeys[3] = {&rows::kStartColor, &rows::kMiddleColor,
                                                        &rows::kEndColor};
    constexpr const ParamDeclaration* kOpacityKeys[3] = {
        &rows::kStartColorOpacity, &rows::kMiddleColorOpacity, &rows::kEndColorOpacity};
    std::vector<std::pair<CBaseParameter*, std::unique_ptr<CBaseParameter>>> kept;
    SpectrumGradientRequest request;
    request.colours = &m_ColorStops;
    request.alphas = &m_AlphaStops;
    for (int i = 0; i < 3; ++i) {
        for (const ParamDeclaration* key : {kColourKeys[i], kOpacityKeys[i]})
            if (CBaseParameter* p = Declared(*key))
                kept.emplace_back(p, p->Clone());
        // The dialog receives the first key's value of an animated colour or opacity, not the
        // value at the cursor.
        if (const CBaseParameter* p = Declared(*kColourKeys[i]))
            p->GetKeyValue(0, &request.colour[i]);
        if (const CBaseParameter* p = Declared(*kOpacityKeys[i]))
            p->GetKeyValue(0, &request.opacity[i]);
    }
    if (dialog->Run(request)) {
        // BuildGradient and storage take the stops as lists by position, while the dialog may
        // leave them in another order. The stable sort keeps stops at the same position in the
        // order the dialog gave them, which preserves hard colour edges.
        std::stable_sort(m_ColorStops.begin(), m_ColorStops.end(),
                         qc::pixel::agg_ext::StopPositionLess);
        std::stable_sort(m_AlphaStops.begin(), m_AlphaStops.end(),
                         qc::pixel::agg_ext::StopPositionLess);
    } else {
        // The snapshot taken above would otherwise leave an undo step for a cancelled dialog.
        if (container)
            container->DiscardLastUndo();
        m_ColorStops = colours;
        m_AlphaStops = alphas;
        for (auto& [parameter, copy] : kept) {
            copy->CopyFrom(parameter, 0);
            parameter->ShowKeyValue();
        }
    }
    // Needed after a cancel as well, since a picture may have been drawn from the live lists while
    // the dialog was open.
    InvalidateCache();
    ReleaseRenderer();
}

int CAudioSpectrumObject::OnPropertyChanged(PropertyChange& change) {
    const int result = CAudioVisualizationBaseObject::OnPropertyChanged(change);
    // Without a container, a resource or an audio track there is nothing to draw, so the base's
    // result is returned as it is.
    if (!GetContainer() || !GetResource(0) || !HasAudioTracks())
        return result;
    // The render type is not in kRendererKeys because it changes the rows and the drawing mode as
    // well as the renderer.
    if (Changed(*this, rows::kRenderType)) {
        SetWaveformMode(Value(rows::kRenderType) == kWaveformRenderType);
        UpdateRenderTypeItems();
        UpdateWaveformItems();
        InvalidateCache();
        ReleaseRenderer();
    }
    if (Changed(*this, rows::kPeakCap) || Changed(*this, rows::kPeakUseColor)) {
        UpdatePeakCapItems();
    } else if (std::any_of(kRendererKeys.begin(), kRendererKeys.end(),
                           [this](const ParamDeclaration* row) { return Changed(*this, *row); })) {
        InvalidateCache();
        ReleaseRenderer();
    }
    if (Changed(*this, rows::kAdvancedSettings))
        RunGradientSettings();
    RefreshWaveform();
    // Reached by every change that passes the guard above, including those no branch handles, so
    // the next InitRender starts from the current values.
    ReleaseRenderer();
    return result;
}
