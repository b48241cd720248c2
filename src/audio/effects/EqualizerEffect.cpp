#include "audio/effects/EqualizerEffect.h"

#include <agg_curves.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "base/objectkinds/ObjectKinds.h"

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

int CEqualizeWaveEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseAudioEffect::OnPropertyChanged(change);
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
    return ApplyFrame(upstream, force, media::CLSID_EqualizerProcessor, true,
                      [this](media::IPropertyBag& bag) {
                          const Curve curve = BuildCurve(m_Gains);
                          bag.PutInt("FilterType", 0, 1);
                          bag.PutDouble("dBVolumeLevel", 0, m_Normalization);
                          bag.PutInt("EqualizerType", 0, m_Type);
                          bag.PutBytes("FrequencyArray", 0, LittleEndian(curve.frequencies));
                          bag.PutBytes("dbGainArray", 0, LittleEndian(curve.gains));
                          bag.PutBytes("WidthArray", 0, LittleEndian(curve.widths));
                      });
}
