#include "audio/effects/EqualizerEffect.h"

#include <agg_curves.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/params/GridItemHelpers.h"
#include "platform/media/core/ProcessorKeys.h"

namespace {

const char* const kGainKeys[CEqualizeWaveEffect::kBands] = {
    "dbGain70",   "dbGain180",  "dbGain320",   "dbGain600",   "dbGain1000",
    "dbGain3000", "dbGain6000", "dbGain12000", "dbGain14000", "dbGain16000"};

// H doubles as little-endian bytes.
media::Bytes LittleEndian(const std::vector<double>& values) {
    media::Bytes bytes(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b)
            bytes[i * 8 + std::size_t(b)] = std::uint8_t(bits >> (8 * b));
    }
    return bytes;
}

} // namespace

CEqualizeWaveEffect::CEqualizeWaveEffect() {
    SetClassId(2006);
    SetType(qc::base::GetClassDisplayName(2006, true));
}

void CEqualizeWaveEffect::Copy(const CDiagramEntity* source, int flags) {
    CBaseAudioEffect::Copy(source, flags);
    if (const auto* eq = dynamic_cast<const CEqualizeWaveEffect*>(source)) {
        m_Normalization = eq->m_Normalization;
        m_Type = eq->m_Type;
        m_Gains = eq->m_Gains;
    }
}

bool CEqualizeWaveEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseAudioEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_AudioEffectSettings);
    if (section.IsPropertiesFailed())
        return true;
    (void)section.ReadDouble("AudioVolume", &m_Normalization);
    (void)section.ReadInt("EqualizerType", &m_Type);
    for (int i = 0; i < kBands; ++i)
        (void)section.ReadDouble(kGainKeys[i], &m_Gains[std::size_t(i)]);
    return true;
}

bool CEqualizeWaveEffect::Save(CStorageWriter& writer, CSaveContext* context) {
    CPropertiesWriter section = writer.CreateProperties(FMTID_AudioEffectSettings);
    bool ok = !section.IsPropertiesFailed();
    if (ok) {
        ok = section.WriteDouble("AudioVolume", m_Normalization);
        ok = section.WriteInt("EqualizerType", m_Type) && ok;
        for (int i = 0; i < kBands; ++i)
            ok = section.WriteDouble(kGainKeys[i], m_Gains[std::size_t(i)]) && ok;
    }
    ok = section.UpdatePropertiesResult(CBaseAudioEffect::Save(writer, context)) && ok;
    section.CloseProperties();
    return ok;
}

namespace {
constexpr int kEqCategoryText = 27050, kEqNormalizationText = 27051, kEqTypeText = 27052,
              kEqButtonText = 27068;
constexpr std::array<int, CEqualizeWaveEffect::kBands> kGainTexts{
    20403, 20405, 20407, 20409, 20410, 20412, 20414, 20417, 20418, 20419};
constexpr double kMaxNormalization = 20.0;

std::shared_ptr<IEqualizerSettingsDialog>& InstalledDialog() {
    static std::shared_ptr<IEqualizerSettingsDialog> dialog;
    return dialog;
}

double Bounded(double v, double limit) {
    return std::isfinite(v) ? std::clamp(v, -limit, limit) : 0.0;
}

void ShowDouble(const GridItemRef& row, double value) {
    if (auto* d = dynamic_cast<IGridDoubleItem*>(row.Get()))
        d->SetDouble(value);
}
} // namespace

void SetEqualizerSettingsDialog(std::shared_ptr<IEqualizerSettingsDialog> dialog) {
    InstalledDialog() = std::move(dialog);
}

void CEqualizeWaveEffect::ShowValues() {
    ShowDouble(m_Rows.normalization, m_Normalization);
    if (auto* list = dynamic_cast<IGridEnumItem*>(m_Rows.type.Get()))
        list->SetEnum(m_Type);
    for (int i = 0; i < kBands; ++i)
        ShowDouble(m_Rows.gains[std::size_t(i)], m_Gains[std::size_t(i)]);
}

void CEqualizeWaveEffect::FillPropertyGrid(const GridRefreshContext& context) {
    if (!context.refresh)
        m_Rows = GridRows{};
    CBaseAudioEffect::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    if (context.refresh || !context.grid || !factory || !GetParent())
        return;
    IGridItem* category =
        context.grid->AddGridCategory(GridCaptionText(kEqCategoryText, "Equalize effect settings"));
    if (!category)
        return;
    m_Rows.category = GridItemRef(category);
    SetGridItemTextsById(category, kEqCategoryText);
    IGridItem* normalization = AddKeptGridRow(
        category, factory->CreateDoubleItem("Normalization coefficient (dB)", m_Normalization),
        kEqNormalizationText, m_Rows.normalization);
    SetGridItemSpinRange(normalization, -20, 20);
    IGridItem* type = AddKeptGridRow(category, factory->CreateEnumItem("Equalzier type", m_Type),
                                     kEqTypeText, m_Rows.type);
    if (type) {
        type->AddConstraint(GridCaptionText(27053, "Butterworth"), 0);
        type->AddConstraint(GridCaptionText(27054, "Chebyshev1"), 1);
        type->AddConstraint(GridCaptionText(27055, "Chebyshev2"), 2);
    }
    for (int i = 0; i < kBands; ++i) {
        const auto k = std::size_t(i);
        IGridItem* gain =
            AddKeptGridRow(category,
                           factory->CreateDoubleItem(
                               "Gain " + std::to_string(kFrequencies[k]) + " Hz (dB)", m_Gains[k]),
                           kGainTexts[k], m_Rows.gains[k]);
        SetGridItemSpinRange(gain, -12, 12);
    }
    AddKeptGridRow(
        category,
        factory->CreateButtonItem(GridCaptionText(kEqButtonText, "Equalizer settings..."), 1, 1),
        kEqButtonText, m_Rows.button);
    ShowValues();
    category->Expand();
}

int CEqualizeWaveEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
    if (GetParent()) {
        PropertyChangeNotice* notice = &change.notice;
        IGridItem* item = change.Item();
        const auto readDouble = [&](const GridItemRef& row, double& field) {
            if (!row || item != row.Get())
                return;
            double v = field;
            if (ReadChangedDoubleItem(row.Get(), v, notice) && std::isfinite(v) &&
                std::fabs(v - field) > 1e-6)
                field = v;
        };
        readDouble(m_Rows.normalization, m_Normalization);
        if (m_Rows.type && item == m_Rows.type.Get()) {
            int v = m_Type;
            if (ReadChangedEnumItem(m_Rows.type.Get(), v, notice))
                m_Type = v;
        }
        for (int i = 0; i < kBands; ++i)
            readDouble(m_Rows.gains[std::size_t(i)], m_Gains[std::size_t(i)]);
        const std::shared_ptr<IEqualizerSettingsDialog> dialog = InstalledDialog();
        if (m_Rows.button && ReadChangedButtonItem(m_Rows.button.Get(), notice) && dialog) {
            EqualizerSettings values{m_Type, m_Normalization, m_Gains};
            if (const std::optional<EqualizerSettings> chosen = dialog->Run(values)) {
                // The dialog's answer is bounded as the processor's curve bounds gains.
                if (chosen->type >= 0 && chosen->type <= 2)
                    m_Type = chosen->type;
                m_Normalization = Bounded(chosen->normalization, kMaxNormalization);
                for (int i = 0; i < kBands; ++i)
                    m_Gains[std::size_t(i)] = Bounded(chosen->gains[std::size_t(i)], kMaxCurveGain);
                ShowValues();
            }
        }
    }
    RefreshParentWaveforms();
    return result;
}

int CEqualizeWaveEffect::FlattenEqualizerSegment(double scale, double x1, double y1, double x2,
                                                 double y2, double* x, double* y, int capacity) {
    const double m = (x1 + x2) / 2.0;
    agg::curve4_div curve;
    curve.approximation_scale(scale / 100.0);
    curve.angle_tolerance(0.2617993877991494);
    curve.cusp_limit(0.0);
    curve.init(x1, y1, m, y1, m, y2, x2, y2);
    curve.rewind(0);
    int n = 0;
    double vx = 0, vy = 0;
    while (n < capacity && !agg::is_stop(curve.vertex(&vx, &vy))) {
        x[n] = vx;
        y[n] = vy;
        ++n;
    }
    return n;
}

CEqualizeWaveEffect::Curve CEqualizeWaveEffect::BuildCurve(const std::array<double, kBands>& in) {
    std::array<double, kBands> g{};
    for (int i = 0; i < kBands; ++i) {
        const double v = in[std::size_t(i)];
        g[std::size_t(i)] = std::isfinite(v) ? std::clamp(v, -kMaxCurveGain, kMaxCurveGain) : 0.0;
    }
    std::vector<double> x(kCurveCapacity), y(kCurveCapacity), w(kCurveCapacity);
    int h = 0;
    for (int i = 0; i + 1 < kBands; ++i)
        h += FlattenEqualizerSegment(5.0, kFrequencies[std::size_t(i)], g[std::size_t(i)],
                                     kFrequencies[std::size_t(i + 1)], g[std::size_t(i + 1)],
                                     x.data() + h, y.data() + h, kCurveCapacity - h);
    x.resize(std::size_t(h));
    y.resize(std::size_t(h));
    w.resize(std::size_t(h));
    if (h >= 2) {
        w[0] = 2.0 * ((x[0] + x[1]) / 2.0 - x[0]);
        for (int j = 1; j + 1 < h; ++j) {
            const double right = (x[std::size_t(j)] + x[std::size_t(j + 1)]) / 2.0;
            const double left = (x[std::size_t(j)] + x[std::size_t(j - 1)]) / 2.0;
            w[std::size_t(j)] = right - left;
            x[std::size_t(j)] = (left + right) / 2.0;
        }
        w[std::size_t(h - 1)] =
            2.0 * (x[std::size_t(h - 1)] - (x[std::size_t(h - 1)] + x[std::size_t(h - 2)]) / 2.0);
    }
    return {std::move(x), std::move(y), std::move(w)};
}

media::Ref<media::Object> CEqualizeWaveEffect::ApplyToAudio(media::Object* upstream, bool force) {
    return ApplyFrame(
        upstream, force, media::CLSID_EqualizerProcessor, true, [this](media::IPropertyBag& bag) {
            const Curve curve = BuildCurve(m_Gains);
            bag.PutInt(media::keys::FilterType, 0, 1);
            bag.PutDouble(media::keys::dBVolumeLevel, 0, m_Normalization);
            bag.PutInt(media::keys::EqualizerType, 0, m_Type);
            bag.PutBytes(media::keys::FrequencyArray, 0, LittleEndian(curve.frequencies));
            bag.PutBytes(media::keys::dbGainArray, 0, LittleEndian(curve.gains));
            bag.PutBytes(media::keys::WidthArray, 0, LittleEndian(curve.widths));
        });
}
