#include "ui/telemetry/GoproSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "model/library/ResourceLibrary.h"

namespace qc::ui {

namespace {

double Step(std::optional<double> coeffs) {
    return coeffs ? *coeffs : 100.0;
}

double ParseNumber(std::string text) {
    std::replace(text.begin(), text.end(), ',', '.');
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    return strtod_l(text.c_str(), nullptr, c);
}

bool Differs(double a, double b) {
    return std::fabs(a - b) > 1e-6;
}

} // namespace

std::int64_t SamplesToMs(std::int32_t count, std::optional<double> coeffs) {
    return std::llround(double(std::uint32_t(count)) * Step(coeffs));
}

std::int32_t MsToSamples(double ms, std::optional<double> coeffs) {
    const double p = Step(coeffs);
    if (p == 0)
        return 10;
    return std::int32_t(std::max<long long>(1, std::llround(ms / p)));
}

std::pair<double, double> ParseClipboardCoordinates(const std::string& text) {
    const std::size_t split = text.find(", ");
    if (split != std::string::npos && split > 0)
        return {ParseNumber(text.substr(0, split)), ParseNumber(text.substr(split + 2))};
    return {ParseNumber(text), 0.0};
}

void CGoproSettings::SetResource(const MyMem::TRefPtr<formats::CResourceTelemetry>& resource,
                                 bool takeTitle) {
    m_bModified = false;
    m_Resource = resource;
    if (!m_Resource)
        return;
    if (takeTitle)
        m_strTitle = std::filesystem::path(m_Resource->m_strFileName).stem().string();
    const formats::GoProPathSettings& s = m_Resource->GetGoProSettings();
    if (s.firstPointPos)
        m_First = {true, s.firstPointPos->first, s.firstPointPos->second};
    if (s.lastPointPos)
        m_Last = {true, s.lastPointPos->first, s.lastPointPos->second};
    m_VideoIds.clear();
    m_nLinkedIndex = -1;
    if (const auto library = m_Resource->GetLibrary()) {
        const std::string uid = m_Resource->GetLinkUid();
        const std::uint64_t count = library->GetResourceCount(kResourceVideo);
        for (std::uint64_t i = 0; i < count; ++i) {
            const ResourceObjectRef video = library->GetResourceAt(i, kResourceVideo);
            if (!video)
                continue;
            if (m_nLinkedIndex == -1 && !uid.empty() && video->IsSameUID(uid))
                m_nLinkedIndex = int(m_VideoIds.size());
            m_VideoIds.push_back(video->GetObjectID());
        }
    }
}

void CGoproSettings::InitDuration(std::int32_t durationMode,
                                  std::optional<double> defaultDuration) {
    m_nDurationMode = durationMode;
    if (durationMode == 2 && defaultDuration && m_Resource) {
        const double samples = m_Resource->GetGoProSettings().params.sampleCount;
        m_dDuration = *defaultDuration > 0 ? *defaultDuration
                                           : samples * m_Resource->GetCoeffs().value_or(0) / 1000;
    }
}

std::pair<std::int32_t, std::optional<double>> CGoproSettings::GetDuration() const {
    if (m_nDurationMode != 0 && m_dDuration != 0)
        return {m_nDurationMode, std::max(0.001, m_dDuration)};
    return {m_nDurationMode, std::nullopt};
}

void CGoproSettings::UpdateDuration() {
    if (!m_Resource)
        return;
    const formats::GoProParams& g = m_Resource->GetGoProSettings().params;
    const double p = m_Resource->GetCoeffs().value_or(0);
    const double n = g.sampleCount, f = g.firstSample, l = g.lastSample;
    double seconds = 0;
    switch (m_nDurationMode) {
    case 0:
        m_dDuration = 0;
        return;
    case 1:
        seconds = n * p / 1000;
        break;
    case 2:
        seconds = m_dDuration;
        break;
    case 3:
        seconds = (l - f + 1) * p / 1000;
        break;
    case 4:
        seconds = (n - f) * p / 1000;
        break;
    case 5:
        seconds = (l + 1) * p / 1000;
        break;
    default:
        seconds = 0;
    }
    m_dDuration = seconds == 0 ? n * p / 1000 : seconds;
}

std::string CGoproSettings::GetLinkedVideoUid() const {
    if (!m_Resource || m_nLinkedIndex < 0 || std::size_t(m_nLinkedIndex) >= m_VideoIds.size())
        return {};
    const auto library = m_Resource->GetLibrary();
    if (!library)
        return {};
    const ResourceObjectRef video =
        library->FindResourceByID(m_VideoIds[std::size_t(m_nLinkedIndex)], kResourceVideo);
    return video ? video->GetResourceUID() : std::string();
}

void CGoproSettings::SetSelection(int kind, int number, int segment) {
    m_Selection = {number, segment, true, kind};
}

const formats::TelemetrySegment*
CGoproSettings::GetPointsToShow(const formats::TelemetryTrackSet& set, bool camera) {
    if (camera) {
        if (set.tracks.empty() || set.tracks[0].segments.empty())
            return nullptr;
        return &set.tracks[0].segments[0];
    }
    return formats::SelectPointList(set, m_Selection);
}

bool CGoproSettings::ApplyPositions() {
    if (!m_Resource)
        return false;
    formats::GoProPathSettings settings = m_Resource->GetGoProSettings();
    bool changed = false;
    auto apply = [&](const PositionOverride& o, std::optional<std::pair<double, double>>& pos) {
        if (o.on && o.lat != 0 && o.lon != 0) {
            if (!pos || Differs(pos->first, o.lat) || Differs(pos->second, o.lon)) {
                pos = std::pair{o.lat, o.lon};
                changed = true;
            }
        } else if (pos) {
            pos.reset();
            changed = true;
        }
    };
    apply(m_First, settings.firstPointPos);
    apply(m_Last, settings.lastPointPos);
    if (changed) {
        m_Resource->SetGoProSettings(settings);
        m_bModified = true;
    }
    return changed;
}

} // namespace qc::ui
