// Building, loading and comparing colour webs, the point geometry and the coefficients.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "model/colorweb/ColorWeb.h"
#include "platform/gfx/ColorHLS.h"

namespace qc::colorweb {

namespace {

// Magnitudes below this are stored as 0. With the single-precision π, sin(2π · 0.5) comes out near
// -8.7e-8 instead of 0, and this bound absorbs it at saturation 1.
constexpr double kZeroCoordinate = 1e-7;

double Snap(double v) {
    return std::fabs(v) < kZeroCoordinate ? 0.0 : v;
}

// Inverse of UpdatePosition. Negating both arguments and adding π puts the cut of atan2 at
// straight up, so the result grows clockwise from 0: (1, 0) gives (-π/2 + π) / 2π = 0.25. The
// centre (0, 0) gives about 1.4e-8, not exactly 0, because kPi is slightly larger than π.
double HueFromPosition(double x, double y) {
    return std::clamp((std::atan2(-x, -y) + kPi) / kTwoPi, 0.0, 1.0);
}

bool SameDoubles(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!(a[i] == b[i]))
            return false;
    return true;
}

bool SameStage(const CColorWebStage& a, const CColorWebStage& b) {
    return a.m_Rays == b.m_Rays && a.m_Circles == b.m_Circles &&
           a.m_PinnedPoints == b.m_PinnedPoints && a.m_ChangedPoints == b.m_ChangedPoints &&
           SameDoubles(a.m_Ranges, b.m_Ranges) && SameDoubles(a.m_Fades, b.m_Fades) &&
           SameDoubles(a.m_ExtraRays, b.m_ExtraRays) &&
           SameDoubles(a.m_ExtraCircles, b.m_ExtraCircles) &&
           SameDoubles(a.m_ChangedHue, b.m_ChangedHue) &&
           SameDoubles(a.m_ChangedSaturation, b.m_ChangedSaturation) &&
           SameDoubles(a.m_ChangedLightness, b.m_ChangedLightness);
}

// Six finite values, the missing or unusable ones taken from the defaults.
std::vector<double> SixValues(const std::vector<double>& given, const std::array<double, 6>& def) {
    // Starting from the defaults guarantees six values whatever the stage holds: {0.2, NaN} over
    // kDefaultRanges gives {0.2, 1, 0, 1, 0, 1}, and a seventh value is ignored.
    std::vector<double> out(def.begin(), def.end());
    for (std::size_t i = 0; i < 6 && i < given.size(); ++i)
        if (std::isfinite(given[i]))
            out[i] = given[i];
    return out;
}

// MergeExtras needs this: a NaN compares false with each list value, so it would be appended at
// the end and break the ascending order of the grid.
std::vector<double> FiniteOnly(const std::vector<double>& values) {
    std::vector<double> out;
    for (double v : values)
        if (std::isfinite(v))
            out.push_back(v);
    return out;
}

} // namespace

// --- HSL

void RgbToHslDouble(double r, double g, double b, double& h, double& s, double& l) {
    gfx::RgbToHsl(r, g, b, h, s, l);
    if (std::fabs(h) < kZeroCoordinate)
        h = 0;
}

void HslToRgbDouble(double h, double s, double l, double& r, double& g, double& b) {
    gfx::HslToRgb(h, s, l, r, g, b);
}

// --- data set

bool CColorWebData::IsEqual(const CColorWebData& other, bool allStages) const {
    if (m_Stages.size() != other.m_Stages.size())
        return false;
    if (allStages) {
        for (std::size_t i = 0; i < m_Stages.size(); ++i)
            if (!SameStage(m_Stages[i], other.m_Stages[i]))
                return false;
    } else {
        if (m_CurrentStage != other.m_CurrentStage)
            return false;
        const auto i = std::size_t(m_CurrentStage);
        if (m_CurrentStage >= 0 && i < m_Stages.size() &&
            !SameStage(m_Stages[i], other.m_Stages[i]))
            return false;
    }
    // Bytes differ for 0.0 and -0.0 and agree for identical NaNs, unlike in SameDoubles. The empty
    // test keeps memcmp away from the null pointers that empty vectors may return.
    return m_Coefficients.size() == other.m_Coefficients.size() &&
           (m_Coefficients.empty() ||
            std::memcmp(m_Coefficients.data(), other.m_Coefficients.data(),
                        m_Coefficients.size() * sizeof(double)) == 0);
}

// --- points

void CColorWebPoint::UpdatePosition() {
    x = Snap(std::sin(kTwoPi * hue) * saturation);
    y = Snap(std::cos(kTwoPi * hue) * saturation);
}

// Each axis is limited separately, so a point pushed past an edge slides along it and its hue can
// change: with half sizes of 1, (2, 1) becomes (1, 1) and the hue goes from 0.176 to 0.125.
// ClampPolarToBox keeps the hue instead.
void CColorWebPoint::UpdatePolarFromPosition(double w, double h) {
    x = std::clamp(x, -w, w);
    y = std::clamp(y, -h, h);
    saturation = std::sqrt(x * x + y * y);
    hue = HueFromPosition(x, y);
}

void CColorWebPoint::ClampPolarToBox(double w, double h) {
    x = std::sin(kTwoPi * hue) * saturation;
    y = std::cos(kTwoPi * hue) * saturation;
    if (x < -w || x > w) {
        const double limited = std::clamp(x, -w, w);
        // Scaling the saturation by the same ratio keeps the hue: hue 0.125 with saturation 1.5
        // has x near 1.061, so the saturation becomes 1.5 / 1.061, about 1.414. The later y step
        // can shrink the point further but not push x out again.
        saturation *= limited / x;
        x = limited;
        y = std::cos(kTwoPi * hue) * saturation;
    }
    if (y < -h || y > h) {
        const double limited = std::clamp(y, -h, h);
        saturation *= limited / y;
        y = limited;
        x = std::sin(kTwoPi * hue) * saturation;
    }
}

void CColorWebPoint::WrapHue() {
    if (hue >= 1)
        hue -= 1;
    else if (hue < 0)
        hue += 1;
}

// --- the web

CColorWeb::CColorWeb() {
    Build(6, 6);
}

CColorWeb::CColorWeb(const CColorWebData& data, int stageIndex) {
    // Load returns early for a data set without stages; building first leaves a web of just the
    // centre, with six ranges, fades and coefficients, in that case.
    Build(0, 0);
    Load(data, stageIndex);
}

bool CColorWeb::NearlyEqual(double a, double b) {
    return std::fabs(a - b) < 1e-5;
}

void CColorWeb::InitPoint(CColorWebPoint& point, double hue, double saturation) {
    point.hue = point.restHue = hue;
    point.saturation = point.restSaturation = saturation;
    point.lightness = point.restLightness = 0;
    point.UpdatePosition();
    point.restX = point.x;
    point.restY = point.y;
    point.pinned = point.selected = point.hover = false;
}

template <class List> void CColorWeb::MergeExtras(List& list, const std::vector<double>& extras) {
    // One forward walk serves the whole list, since i does not go back between extras; that is why
    // they must ascend. Merging {0.1, 0.25, 0.7} into {0, 0.25, 0.5} inserts 0.1 before 0.25,
    // drops the equal 0.25 and appends 0.7, giving {0, 0.1, 0.25, 0.5, 0.7}.
    std::size_t i = 0;
    for (double e : extras) {
        bool placed = false;
        while (i < list.size()) {
            if (NearlyEqual(e, list[i])) {
                ++i;
                placed = true;
                break;
            }
            if (e < list[i]) {
                list.insert(list.begin() + std::ptrdiff_t(i), e);
                placed = true;
                break;
            }
            ++i;
        }
        if (!placed) {
            // i stays on the appended value so that a next extra within the tolerance is matched
            // against it and dropped.
            list.push_back(e);
            i = list.size() - 1;
        }
    }
}
template void CColorWeb::MergeExtras(SmallVector<double>&, const std::vector<double>&);
template void CColorWeb::MergeExtras(std::vector<double>&, const std::vector<double>&);

// Six rays give hues 0, 1/6 … 5/6, since 1 would repeat 0; six circles give radii 0.2, 0.4 … 1.2,
// since radius 0 is the centre's. The extras members are read here, so they must be set before
// Build or Rebuild.
void CColorWeb::MakeGrid(int circles, int rays, SmallVector<double>& hues,
                         SmallVector<double>& radii) const {
    hues.clear();
    radii.clear();
    const int n = std::clamp(rays, 0, kMaxWebCount);
    for (int k = 0; k < n; ++k)
        hues.push_back(double(k) / n);
    MergeExtras(hues, m_ExtraRays);
    const int m = std::clamp(circles, 0, kMaxWebCount);
    for (int k = 0; k < m; ++k)
        radii.push_back(double(k + 1) * 1.2 / m);
    if (!radii.empty())
        radii.back() = 1.2;
    MergeExtras(radii, m_ExtraCircles);
}

void CColorWeb::Build(int circles, int rays) {
    // Drag records hold pointers into the rays and must go before the rays are replaced.
    m_DragRecords.clear();
    m_Ranges.resize(6);
    m_Fades.resize(6);
    m_Coefficients.resize(6);
    MakeGrid(circles, rays, m_RayHues, m_CircleRadii);
    m_Rays.clear();
    // A web without circles holds only its centre.
    if (m_CircleRadii.empty())
        m_RayHues.clear();
    else {
        m_Rays.resize(m_RayHues.size());
        for (std::size_t r = 0; r < m_Rays.size(); ++r) {
            m_Rays[r].resize(m_CircleRadii.size());
            for (std::size_t c = 0; c < m_CircleRadii.size(); ++c)
                InitPoint(m_Rays[r][c], m_RayHues[r], m_CircleRadii[c]);
            // Gives the ray a fixed outer end, against which the free points inside it can be
            // spaced.
            m_Rays[r].back().pinned = true;
        }
    }
    InitPoint(m_Centre, 0, 0);
    m_Centre.pinned = true;
    // Build puts ranges and coefficients back to neutral, so a loader has to fill them in
    // afterwards, as Load does.
    ResetRanges();
    ResetCoefficients();
}

CColorWebPoint* CColorWeb::PointById(std::int32_t id) {
    // Tested first, because -1 would otherwise split into ray 65535 and index 65535. Id 131075,
    // for example, is 2 · 65536 + 3: ray 2, index 3.
    if (id == kCentreId)
        return &m_Centre;
    const std::size_t ray = std::uint32_t(id) >> 16, index = std::uint32_t(id) & 0xFFFFu;
    if (ray >= m_Rays.size() || index >= m_Rays[ray].size())
        return nullptr;
    return &m_Rays[ray][index];
}

void CColorWeb::Load(const CColorWebData& data, int stageIndex) {
    if (data.m_Stages.empty())
        return;
    if (stageIndex < 0 || std::size_t(stageIndex) >= data.m_Stages.size())
        stageIndex = data.m_CurrentStage;
    if (stageIndex < 0 || std::size_t(stageIndex) >= data.m_Stages.size())
        stageIndex = 0;
    const CColorWebStage& stage = data.m_Stages[std::size_t(stageIndex)];
    // The extras come before Build and the points after it: ids count merged rays and circles, so
    // they name the right points once the extras are in the grid.
    m_ExtraRays = FiniteOnly(stage.m_ExtraRays);
    m_ExtraCircles = FiniteOnly(stage.m_ExtraCircles);
    Build(stage.m_Circles, stage.m_Rays);
    for (std::int32_t id : stage.m_PinnedPoints)
        if (CColorWebPoint* p = PointById(id))
            p->pinned = true;
    const std::size_t changed =
        std::min({stage.m_ChangedPoints.size(), stage.m_ChangedHue.size(),
                  stage.m_ChangedSaturation.size(), stage.m_ChangedLightness.size()});
    for (std::size_t k = 0; k < changed; ++k) {
        CColorWebPoint* p = PointById(stage.m_ChangedPoints[k]);
        const double h = stage.m_ChangedHue[k], s = stage.m_ChangedSaturation[k],
                     l = stage.m_ChangedLightness[k];
        if (!p || !std::isfinite(h) || !std::isfinite(s) || !std::isfinite(l))
            continue;
        p->hue = h;
        p->saturation = s;
        p->lightness = l;
        p->UpdatePosition();
    }
    for (std::int32_t id : stage.m_SelectedPoints)
        if (CColorWebPoint* p = PointById(id))
            p->selected = true;
    ExchangeRanges(const_cast<CColorWebStage&>(stage), false);
    m_Coefficients = SixValues(data.m_Coefficients, kNeutralCoefficients);
}

// The two directions differ: writing copies the members as they are, reading replaces missing or
// non-finite values with defaults.
void CColorWeb::ExchangeRanges(CColorWebStage& stage, bool toStage) {
    if (toStage) {
        stage.m_Ranges = m_Ranges;
        stage.m_Fades = m_Fades;
        stage.m_HueFadeWidth = m_HueFadeWidth;
        stage.m_HueFadeBalance = m_HueFadeBalance;
        return;
    }
    m_Ranges = SixValues(stage.m_Ranges, kDefaultRanges);
    m_Fades = SixValues(stage.m_Fades, {0, 0, 0, 0, 0, 0});
    m_HueFadeWidth = std::isfinite(stage.m_HueFadeWidth) ? stage.m_HueFadeWidth : 0.0;
    m_HueFadeBalance = std::isfinite(stage.m_HueFadeBalance) ? stage.m_HueFadeBalance : 0.5;
}

void CColorWeb::StoreToStage(CColorWebStage& stage) const {
    const_cast<CColorWeb*>(this)->ExchangeRanges(stage, true);
    stage.m_ExtraRays = m_ExtraRays;
    stage.m_ExtraCircles = m_ExtraCircles;
    if (m_Rays.empty()) {
        stage.m_Rays = 0;
        stage.m_Circles = 0;
    } else {
        // Build adds the extras to the grid again, so they are left out of the counts: 6 even rays
        // plus 2 extras are 8 rays and store 6. The inner min keeps the unsigned difference from
        // going below zero.
        stage.m_Rays = std::int32_t(m_Rays.size() - std::min(m_Rays.size(), m_ExtraRays.size()));
        stage.m_Circles =
            std::int32_t(PointsPerRay() - std::min(PointsPerRay(), m_ExtraCircles.size()));
    }
    stage.m_PinnedPoints.clear();
    stage.m_ChangedPoints.clear();
    stage.m_SelectedPoints.clear();
    stage.m_ChangedHue.clear();
    stage.m_ChangedSaturation.clear();
    stage.m_ChangedLightness.clear();
    auto changed = [](const CColorWebPoint& p) {
        return !NearlyEqual(p.hue, p.restHue) || !NearlyEqual(p.saturation, p.restSaturation) ||
               !NearlyEqual(p.lightness, p.restLightness);
    };
    auto addChanged = [&](std::int32_t id, const CColorWebPoint& p) {
        stage.m_ChangedPoints.push_back(id);
        stage.m_ChangedHue.push_back(p.hue);
        stage.m_ChangedSaturation.push_back(p.saturation);
        stage.m_ChangedLightness.push_back(p.lightness);
    };
    for (std::size_t r = 0; r < m_Rays.size(); ++r)
        for (std::size_t c = 0; c < m_Rays[r].size(); ++c) {
            const CColorWebPoint& p = m_Rays[r][c];
            const std::int32_t id = MakePointId(int(r), int(c));
            // The outermost pin is left out because Build sets it again; the same goes for the
            // centre's.
            if (p.pinned && c + 1 != m_Rays[r].size())
                stage.m_PinnedPoints.push_back(id);
            if (changed(p))
                addChanged(id, p);
            if (p.selected)
                stage.m_SelectedPoints.push_back(id);
        }
    if (changed(m_Centre))
        addChanged(kCentreId, m_Centre);
    if (m_Centre.selected)
        stage.m_SelectedPoints.push_back(kCentreId);
}

void CColorWeb::ResetRanges() {
    m_Ranges.assign(kDefaultRanges.begin(), kDefaultRanges.end());
    m_Fades.assign(6, 0.0);
    m_HueFadeWidth = 0.0;
    m_HueFadeBalance = 0.5;
}

void CColorWeb::ResetCoefficients() {
    m_Coefficients.assign(kNeutralCoefficients.begin(), kNeutralCoefficients.end());
    ClearCurves();
}

bool CColorWeb::SetCoefficients(const std::array<double, 6>& values) {
    m_Coefficients.resize(6);
    if (std::memcmp(values.data(), m_Coefficients.data(), sizeof(double) * 6) == 0)
        return false;
    m_Coefficients.assign(values.begin(), values.end());
    return true;
}

bool CColorWeb::HasCoefficientChanges(bool ignoreSaturation) const {
    // Starts at 1 because the neutral value of these five is 0, while the saturation factor's is 1
    // and is tested apart.
    for (int i = 1; i < 6; ++i)
        if (m_Coefficients[std::size_t(i)] != 0)
            return true;
    return !ignoreSaturation && m_Coefficients[kSaturationFactor] != 1;
}

void CColorWeb::ClearRays() {
    m_Rays.clear();
    m_RayHues.clear();
    // The records' anchors point into the rays just removed.
    m_DragRecords.clear();
}

} // namespace qc::colorweb
