// Editing a colour web: selection, drags with followers between pinned points, pins, resets and
// the rebuild with new counts that keeps the colour mapping. Every drag step starts again from the
// values recorded when the drag began, so errors do not accumulate.
#include <algorithm>
#include <cmath>

#include "model/colorweb/ColorWeb.h"

namespace qc::colorweb {

namespace {

double& Component(CColorWebPoint& p, int component) {
    return component == 0 ? p.hue : component == 1 ? p.saturation : p.lightness;
}
double RestComponent(const CColorWebPoint& p, int component) {
    return component == 0 ? p.restHue : component == 1 ? p.restSaturation : p.restLightness;
}

void ToRest(CColorWebPoint& p) {
    p.hue = p.restHue;
    p.saturation = p.restSaturation;
    p.lightness = p.restLightness;
    p.x = p.restX;
    p.y = p.restY;
}

bool PositionMoved(const CColorWebPoint& p) {
    return !CColorWeb::NearlyEqual(p.x, p.restX) || !CColorWeb::NearlyEqual(p.y, p.restY);
}

// A point placed at weight t on the line from a to b, in position and lightness offset.
void PlaceBetween(CColorWebPoint& p, const CColorWebPoint& a, const CColorWebPoint& b, double t,
                  double w, double h) {
    // Hue and saturation follow from the position instead of being interpolated, so a line across
    // hue 0 works: halfway between hues 0.95 and 0.05 at equal saturation the point lies straight
    // up, where averaging the hues would give 0.5.
    p.x = a.x + (b.x - a.x) * t;
    p.y = a.y + (b.y - a.y) * t;
    p.lightness = a.lightness + (b.lightness - a.lightness) * t;
    p.UpdatePolarFromPosition(w, h);
}

double Clamp(double v, double lo, double hi) {
    return std::clamp(v, lo, hi);
}

} // namespace

// --- selection

void CColorWeb::ClearSelection() {
    for (Ray& ray : m_Rays)
        for (CColorWebPoint& p : ray)
            p.selected = false;
    m_Centre.selected = false;
}

void CColorWeb::SnapshotSelection() {
    for (Ray& ray : m_Rays)
        for (CColorWebPoint& p : ray)
            p.snapshot = p.selected;
    m_Centre.snapshot = m_Centre.selected;
}

CColorWebPoint* CColorWeb::FirstSelectedPoint() {
    for (Ray& ray : m_Rays)
        for (CColorWebPoint& p : ray)
            if (p.selected)
                return &p;
    return m_Centre.selected ? &m_Centre : nullptr;
}

ColorWebSelectionSummary CColorWeb::GetSelectionSummary() const {
    ColorWebSelectionSummary out;
    bool allPinned = true, allOutermost = true, anyMoved = false;
    bool first = true, hueCommon = true, satCommon = true, lightCommon = true;
    bool hueSeen = false;
    long long hue0 = 0, sat0 = 0, light0 = 0;
    double hueValue = 0, satValue = 0, lightValue = 0;
    auto compare = [&](const CColorWebPoint& p, bool hueCounts) {
        if (!hueCommon && !satCommon && !lightCommon)
            return;
        // Values count as common when they agree in whole thousandths after truncation: 0.1234 and
        // 0.1239 both give 123, while 0.1241 gives 124. The value reported is that of the first
        // point seen.
        const long long h = (long long)(p.hue * 1000), s = (long long)(p.saturation * 1000),
                        l = (long long)(p.lightness * 1000);
        if (first) {
            first = false;
            sat0 = s;
            light0 = l;
            satValue = p.saturation;
            lightValue = p.lightness;
        } else {
            satCommon = satCommon && s == sat0;
            lightCommon = lightCommon && l == light0;
        }
        // Hue keeps its own first-seen flag because a centre at saturation 0 has no meaningful
        // hue: it still counts for saturation and lightness but leaves the common hue alone.
        if (hueCounts) {
            if (!hueSeen) {
                hueSeen = true;
                hue0 = h;
                hueValue = p.hue;
            } else {
                hueCommon = hueCommon && h == hue0;
            }
        }
    };
    for (const Ray& ray : m_Rays)
        for (std::size_t c = 0; c < ray.size(); ++c) {
            const CColorWebPoint& p = ray[c];
            if (!p.selected)
                continue;
            ++out.count;
            allPinned = allPinned && p.pinned;
            allOutermost = allOutermost && c + 1 == ray.size();
            anyMoved = anyMoved || PositionMoved(p) || !NearlyEqual(p.lightness, p.restLightness);
            compare(p, true);
        }
    if (m_Centre.selected) {
        ++out.count;
        anyMoved = anyMoved || PositionMoved(m_Centre);
        compare(m_Centre, m_Centre.saturation != 0);
    }
    // Outermost points are pinned anyway, so a selection without an inner ray point counts as
    // pinned just when something has moved. An empty selection gives false, since anyMoved stays
    // false.
    out.pinned = allPinned && (!allOutermost || anyMoved);
    if (out.count > 0) {
        if (hueCommon && hueSeen)
            out.hue = hueValue;
        if (satCommon)
            out.saturation = satValue;
        if (lightCommon)
            out.lightness = lightValue;
    }
    return out;
}

// A partly selected circle becomes fully selected, a fully selected one is cleared and an
// untouched one stays empty. The centre is not changed, but the result is true only if it is
// selected and each circle was partly selected before the call.
bool CColorWeb::ToggleSelectCircles() {
    const std::size_t m = PointsPerRay();
    bool everyPartly = m > 0;
    for (std::size_t c = 0; c < m; ++c) {
        std::size_t selected = 0;
        for (const Ray& ray : m_Rays)
            selected += ray[c].selected ? 1 : 0;
        const bool partly = selected > 0 && selected < m_Rays.size();
        everyPartly = everyPartly && partly;
        if (partly || selected == m_Rays.size())
            for (Ray& ray : m_Rays)
                ray[c].selected = partly;
    }
    return everyPartly && m_Centre.selected;
}

// Works like ToggleSelectCircles along the rays, except that filling a ray also selects the
// centre. Clearing a full ray leaves the centre as it is, and the result does not depend on the
// centre.
bool CColorWeb::ToggleSelectRays() {
    bool everyPartly = !m_Rays.empty();
    for (Ray& ray : m_Rays) {
        const auto selected =
            std::size_t(std::count_if(ray.begin(), ray.end(), [](auto& p) { return p.selected; }));
        const bool partly = selected > 0 && selected < ray.size();
        everyPartly = everyPartly && partly;
        if (partly) {
            for (CColorWebPoint& p : ray)
                p.selected = true;
            m_Centre.selected = true;
        } else if (selected == ray.size()) {
            for (CColorWebPoint& p : ray)
                p.selected = false;
        }
    }
    return everyPartly;
}

// --- drags

void CColorWeb::BeginDrag() {
    // Records where each selected point starts and which free points follow it. The later steps
    // read the start values from here, so a drag must begin after the selection is final and
    // before the first move. The records hold pointers into the rays, so the rays must not be
    // reallocated while they are in use.
    m_DragRecords.clear();
    for (std::size_t r = 0; r < m_Rays.size(); ++r) {
        Ray& ray = m_Rays[r];
        const std::size_t np = ray.size();
        for (std::size_t n = 0; n < np; ++n) {
            CColorWebPoint& p = ray[n];
            if (!p.selected)
                continue;
            CColorWebDragRecord rec;
            rec.ray = r;
            rec.point = n;
            rec.startX = p.x;
            rec.startY = p.y;
            rec.startHue = p.hue;
            rec.startSaturation = p.saturation;
            rec.startLightness = p.lightness;
            rec.movesItself = true;
            // Inner followers: the free points down to the first pinned or selected one (or the
            // centre).
            std::size_t count = 0;
            rec.innerAnchor = &m_Centre;
            for (std::size_t k = n; k-- > 0;) {
                if (ray[k].pinned || ray[k].selected) {
                    rec.innerAnchor = &ray[k];
                    break;
                }
                ++count;
            }
            // Even spacing from the moved point inwards: with n = 3 and no pin or selection
            // inside, points 2, 1 and 0 get weights 0.25, 0.5 and 0.75, and the centre stands at
            // 1.
            for (std::size_t k = 0; k < count; ++k)
                rec.innerFollowers.push_back({n - 1 - k, double(k + 1) / double(count + 1)});
            // Outer followers: up to the first pinned point, unless a selected point lies further
            // out.
            std::size_t o = np;
            bool selectedBeyond = false;
            for (std::size_t k = n + 1; k < np; ++k) {
                if (o == np && ray[k].pinned)
                    o = k;
                selectedBeyond = selectedBeyond || ray[k].selected;
            }
            // Leaving them out below another selected point avoids two records placing the same
            // points, as that point's inner followers already run inwards. The test o > n + 1 asks
            // for at least one free point before the pin. With n = 1 and the pin at 4, points 2
            // and 3 get weights 1/3 and 2/3.
            if (!selectedBeyond && o < np && o > n + 1) {
                rec.outerAnchor = &ray[o];
                const double t = 1.0 / double(o - n);
                for (std::size_t k = n + 1; k < o; ++k)
                    rec.outerFollowers.push_back({k, t * double(k - n)});
            }
            m_DragRecords.push_back(std::move(rec));
        }
        // A moved centre pulls along the free points between it and the first pin of each ray. The
        // record's own point is that pin, which this record does not move (movesItself false), and
        // the centre is the moving anchor.
        if (m_Centre.selected) {
            std::size_t i = 0;
            while (i < np && !ray[i].pinned)
                ++i;
            bool selectedBefore = false;
            for (std::size_t k = 0; k < i && k < np; ++k)
                selectedBefore = selectedBefore || ray[k].selected;
            // Nothing follows when the innermost point is pinned. The innermost selected point
            // before the pin already has a record whose inner followers reach the centre, so
            // another one would place the same points twice.
            if (i < np && i > 0 && !selectedBefore) {
                CColorWebDragRecord rec;
                rec.ray = r;
                rec.point = i;
                rec.startX = ray[i].x;
                rec.startY = ray[i].y;
                rec.startHue = ray[i].hue;
                rec.startSaturation = ray[i].saturation;
                rec.startLightness = ray[i].lightness;
                rec.movesItself = false;
                rec.innerAnchor = &m_Centre;
                for (std::size_t k = 0; k < i; ++k)
                    rec.innerFollowers.push_back({i - 1 - k, double(k + 1) / double(i + 1)});
                m_DragRecords.push_back(std::move(rec));
            }
        }
    }
    m_CentreDrag = CColorWebDragRecord{};
    m_CentreDrag.startX = m_Centre.x;
    m_CentreDrag.startY = m_Centre.y;
    m_CentreDrag.startHue = m_Centre.hue;
    m_CentreDrag.startSaturation = m_Centre.saturation;
    m_CentreDrag.startLightness = m_Centre.lightness;
    m_CentreDrag.movesItself = true;
}

void CColorWeb::UpdateFollowers(const CColorWebPoint& anchor,
                                const SmallVector<CColorWebFollower>& followers, Ray& ray,
                                const CColorWebPoint& moved) {
    for (const CColorWebFollower& f : followers) {
        if (f.index >= ray.size())
            continue;
        PlaceBetween(ray[f.index], moved, anchor, f.weight, m_BoxHalfWidth, m_BoxHalfHeight);
    }
}

// Runs after all selected points and the centre have moved, because an anchor can be one of them;
// placing followers between the moves would use a stale anchor.
void CColorWeb::UpdateRecordFollowers() {
    for (CColorWebDragRecord& rec : m_DragRecords) {
        if (rec.ray >= m_Rays.size() || rec.point >= m_Rays[rec.ray].size())
            continue;
        Ray& ray = m_Rays[rec.ray];
        const CColorWebPoint& moved = ray[rec.point];
        if (rec.innerAnchor)
            UpdateFollowers(*rec.innerAnchor, rec.innerFollowers, ray, moved);
        if (rec.outerAnchor)
            UpdateFollowers(*rec.outerAnchor, rec.outerFollowers, ray, moved);
    }
}

// dx and dy are the whole distance since BeginDrag, not the last step, and scale converts them to
// web units. dy is subtracted because y grows upwards in the web: with scale 200, a move of (50,
// 50) shifts points by (0.25, -0.25) before the box limits them.
void CColorWeb::MoveSelectionBy(double dx, double dy, double scale) {
    if (!(scale != 0))
        return;
    if (m_Centre.selected) {
        m_Centre.x = m_CentreDrag.startX + dx / scale;
        m_Centre.y = m_CentreDrag.startY - dy / scale;
        m_Centre.UpdatePolarFromPosition(m_BoxHalfWidth, m_BoxHalfHeight);
    }
    for (CColorWebDragRecord& rec : m_DragRecords) {
        if (!rec.movesItself || rec.ray >= m_Rays.size() || rec.point >= m_Rays[rec.ray].size())
            continue;
        CColorWebPoint& p = m_Rays[rec.ray][rec.point];
        p.x = rec.startX + dx / scale;
        p.y = rec.startY - dy / scale;
        p.UpdatePolarFromPosition(m_BoxHalfWidth, m_BoxHalfHeight);
        // A moved point becomes a pin, so that a later respacing takes it as an end and does not
        // pull it back into line.
        p.pinned = true;
    }
    UpdateRecordFollowers();
}

void CColorWeb::ShiftSelection(double dh, double ds, double dl) {
    auto shift = [&](CColorWebPoint& p, const CColorWebDragRecord& start) {
        // Offsets are added to the start values: hue 0.9 shifted by 0.2 gives 1.1 and wraps to
        // 0.1. WrapHue corrects a single turn, so dh must stay within one turn.
        p.hue = start.startHue + dh;
        p.WrapHue();
        p.saturation = Clamp(start.startSaturation + ds, 0.0, 1.5);
        p.lightness = Clamp(start.startLightness + dl, -1.0, 1.0);
        p.ClampPolarToBox(m_BoxHalfWidth, m_BoxHalfHeight);
    };
    if (m_Centre.selected) {
        // At saturation 0 the centre has no direction to shift along, so just its lightness
        // follows.
        if (std::fabs(m_CentreDrag.startSaturation) >= 1e-7)
            shift(m_Centre, m_CentreDrag);
        else
            m_Centre.lightness = Clamp(m_CentreDrag.startLightness + dl, -1.0, 1.0);
    }
    for (CColorWebDragRecord& rec : m_DragRecords) {
        if (!rec.movesItself || rec.ray >= m_Rays.size() || rec.point >= m_Rays[rec.ray].size())
            continue;
        CColorWebPoint& p = m_Rays[rec.ray][rec.point];
        shift(p, rec);
        p.pinned = true;
    }
    UpdateRecordFollowers();
}

void CColorWeb::SetSelectedComponent(int component, double value, bool oneEdit) {
    if (component < 0 || component > 2)
        return;
    // The ray points are reached through the drag records. Without oneEdit the caller must have
    // called BeginDrag, or just the centre is set; with it, an open drag is dropped and a complete
    // short one runs, keeping the selection.
    if (oneEdit) {
        EndDrag(false);
        BeginDrag();
    }
    auto set = [&](CColorWebPoint& p) {
        Component(p, component) = value;
        p.WrapHue();
        p.ClampPolarToBox(m_BoxHalfWidth, m_BoxHalfHeight);
    };
    if (m_Centre.selected)
        set(m_Centre);
    for (CColorWebDragRecord& rec : m_DragRecords) {
        if (!rec.movesItself || rec.ray >= m_Rays.size() || rec.point >= m_Rays[rec.ray].size())
            continue;
        CColorWebPoint& p = m_Rays[rec.ray][rec.point];
        set(p);
        p.pinned = true;
    }
    UpdateRecordFollowers();
    if (oneEdit)
        EndDrag(false);
}

void CColorWeb::EndDrag(bool unselect) {
    if (unselect) {
        for (CColorWebDragRecord& rec : m_DragRecords)
            if (rec.ray < m_Rays.size() && rec.point < m_Rays[rec.ray].size())
                m_Rays[rec.ray][rec.point].selected = false;
        m_Centre.selected = false;
    }
    m_DragRecords.clear();
}

void CColorWeb::RespaceInnerToFirstPin(Ray& ray) {
    std::size_t j = 0;
    while (j < ray.size() && !ray[j].pinned)
        ++j;
    if (j == 0 || j >= ray.size())
        return;
    const CColorWebPoint& pj = ray[j];
    const double diff = pj.lightness - m_Centre.lightness;
    // The step in lightness per point: with the pin at j = 2 and a difference of 0.3 it is 0.1, so
    // points 0 and 1 get the centre's lightness plus 0.1 and 0.2. Differences under 1e-6 are
    // treated as none.
    const double d = std::fabs(diff) < 1e-6 ? 0.0 : diff / double(j + 1);
    for (std::size_t k = 0; k < j; ++k) {
        CColorWebPoint& p = ray[k];
        const double t = double(k + 1) / double(j + 1);
        p.x = m_Centre.x + (pj.x - m_Centre.x) * t;
        p.y = m_Centre.y + (pj.y - m_Centre.y) * t;
        p.UpdatePolarFromPosition(m_BoxHalfWidth, m_BoxHalfHeight);
        p.lightness = m_Centre.lightness + double(k + 1) * d;
    }
}

bool CColorWeb::ResetSelectedComponent(int component) {
    if (component < 0 || component > 2)
        return false;
    EndDrag(false);
    BeginDrag();
    bool changed = false;
    if (m_Centre.selected) {
        double& value = Component(m_Centre, component);
        changed = !NearlyEqual(value, RestComponent(m_Centre, component));
        value = RestComponent(m_Centre, component);
        m_Centre.UpdatePosition();
        m_Centre.UpdatePolarFromPosition(m_BoxHalfWidth, m_BoxHalfHeight);
        // At saturation 0 the trip through the position turns a hue of 0 into about 1.4e-8, since
        // kPi is not exactly π; tiny values are set back to a true 0.
        for (double* v : {&m_Centre.hue, &m_Centre.saturation, &m_Centre.lightness})
            if (std::fabs(*v) < 1e-7)
                *v = 0;
        for (Ray& ray : m_Rays)
            RespaceInnerToFirstPin(ray);
    }
    for (CColorWebDragRecord& rec : m_DragRecords) {
        if (!rec.movesItself || rec.ray >= m_Rays.size() || rec.point >= m_Rays[rec.ray].size())
            continue;
        Ray& ray = m_Rays[rec.ray];
        CColorWebPoint& p = ray[rec.point];
        if (!p.selected || NearlyEqual(Component(p, component), RestComponent(p, component)))
            continue;
        Component(p, component) = RestComponent(p, component);
        p.UpdatePosition();
        p.UpdatePolarFromPosition(m_BoxHalfWidth, m_BoxHalfHeight);
        // Placing followers at once works here, unlike in a drag step: the centre is reset first
        // and the records run outwards along a ray, so an inner anchor has already reached its
        // final place, and outer followers exist just where no selected point lies beyond.
        if (rec.innerAnchor)
            UpdateFollowers(*rec.innerAnchor, rec.innerFollowers, ray, p);
        if (rec.outerAnchor)
            UpdateFollowers(*rec.outerAnchor, rec.outerFollowers, ray, p);
        changed = true;
    }
    return changed;
}

void CColorWeb::ResetAll(bool rangesAndCoefficients, bool selection) {
    for (Ray& ray : m_Rays)
        for (std::size_t c = 0; c < ray.size(); ++c) {
            ToRest(ray[c]);
            ray[c].pinned = c + 1 == ray.size();
        }
    ToRest(m_Centre);
    m_Centre.pinned = true;
    if (rangesAndCoefficients) {
        ResetRanges();
        ResetCoefficients();
    }
    if (selection)
        ClearSelection();
}

// --- pins

bool CColorWeb::AreSelectedPinned() const {
    bool allOutermost = true, allPinned = true, anyMoved = false;
    for (const Ray& ray : m_Rays)
        for (std::size_t c = 0; c < ray.size(); ++c)
            if (ray[c].selected) {
                allOutermost = allOutermost && c + 1 == ray.size();
                allPinned = allPinned && ray[c].pinned;
                anyMoved = anyMoved || PositionMoved(ray[c]);
            }
    if (m_Centre.selected)
        anyMoved = anyMoved || PositionMoved(m_Centre);
    // As in GetSelectionSummary, outermost points say nothing by being pinned, so movement
    // decides. A selection of just the centre also takes this way, and an empty one gives false.
    return allOutermost ? anyMoved : allPinned;
}

int CColorWeb::TogglePinSelected() {
    if (AreSelectedPinned()) {
        UnpinSelected();
        return -1;
    }
    for (Ray& ray : m_Rays)
        for (CColorWebPoint& p : ray)
            if (p.selected)
                p.pinned = true;
    return 1;
}

void CColorWeb::RespaceRay(Ray& ray) {
    const CColorWebPoint* previous = &m_Centre;
    std::size_t previousIndex = 0; // one past the previous pinned point's index
    for (std::size_t i = 0; i < ray.size(); ++i) {
        if (!ray[i].pinned)
            continue;
        // The free points between two pins are spread evenly. With pins at 2 and 5, points 0 and 1
        // get weights 1/3 and 2/3 from the centre to pin 2, then previousIndex is 3 and points 3
        // and 4 get the same weights between the pins. Points beyond the last pin are left alone.
        const std::size_t gap = i - previousIndex;
        for (std::size_t k = 0; k < gap; ++k)
            PlaceBetween(ray[previousIndex + k], *previous, ray[i], double(k + 1) / double(gap + 1),
                         m_BoxHalfWidth, m_BoxHalfHeight);
        previous = &ray[i];
        previousIndex = i + 1;
    }
}

void CColorWeb::UnpinSelected() {
    bool centreChanged = false;
    if (m_Centre.selected) {
        centreChanged = PositionMoved(m_Centre) ||
                        !NearlyEqual(m_Centre.lightness, m_Centre.restLightness) ||
                        !NearlyEqual(m_Centre.hue, m_Centre.restHue) ||
                        !NearlyEqual(m_Centre.saturation, m_Centre.restSaturation);
        ToRest(m_Centre);
    }
    for (Ray& ray : m_Rays) {
        bool reset = false;
        for (std::size_t c = 0; c < ray.size(); ++c) {
            CColorWebPoint& p = ray[c];
            if (p.pinned && p.selected) {
                // The rest values matter for the outermost point, which stays pinned; an inner
                // point becomes free and RespaceRay moves it between its neighbouring pins.
                ToRest(p);
                p.pinned = c + 1 == ray.size();
                reset = true;
            }
        }
        if (reset || centreChanged)
            RespaceRay(ray);
    }
}

void CColorWeb::TogglePinNeighbours() {
    for (Ray& ray : m_Rays) {
        const std::size_t np = ray.size();
        // Index of the point last toggled as an outer neighbour. With points 1 and 3 of a longer
        // ray selected, point 2 borders both runs; without this it would be changed a second time
        // as the inner neighbour.
        std::ptrdiff_t lastOuter = -1;
        for (std::size_t s = 0; s < np;) {
            if (!ray[s].selected) {
                ++s;
                continue;
            }
            std::size_t e = s;
            while (e + 1 < np && ray[e + 1].selected)
                ++e;
            CColorWebPoint* inner = s > 0 ? &ray[s - 1] : nullptr;
            if (e + 1 == np) { // the run reaches the outermost point
                if (inner)
                    inner->pinned = !inner->pinned;
            } else {
                CColorWebPoint* outer = e + 2 < np ? &ray[e + 1] : nullptr;
                const bool innerWasOuter = inner && std::ptrdiff_t(s - 1) == lastOuter;
                if (inner && outer) {
                    // The two neighbours are set alike: both pinned if either is free, and freed
                    // when both were pinned.
                    const bool pin = !inner->pinned || !outer->pinned;
                    if (!innerWasOuter)
                        inner->pinned = pin;
                    outer->pinned = pin;
                } else if (outer) {
                    outer->pinned = !outer->pinned;
                } else if (inner && !innerWasOuter) {
                    inner->pinned = !inner->pinned;
                }
                if (outer)
                    lastOuter = std::ptrdiff_t(e + 1);
            }
            s = e + 1;
        }
        // For the centre the innermost point is the neighbour. With a single point per ray that is
        // also the outermost, so its pin is kept.
        if (m_Centre.selected && np > 1)
            ray[0].pinned = !ray[0].pinned;
    }
}

// --- rebuild and look-up

void CColorWeb::Rebuild(int circles, int rays) {
    m_DragRecords.clear();
    // The new grid is worked out beside the old one, because RemapPoint has to see the old mesh;
    // rays and centre are replaced after their last look-up.
    SmallVector<double> hues, radii;
    MakeGrid(circles, rays, hues, radii);
    if (radii.empty())
        hues.clear();
    SmallVector<Ray> fresh(hues.size());
    for (std::size_t r = 0; r < hues.size(); ++r) {
        fresh[r].resize(radii.size());
        for (std::size_t c = 0; c < radii.size(); ++c) {
            double h, s, l;
            const bool moved = RemapPoint(hues[r], radii[c], 0, h, s, l);
            CColorWebPoint& p = fresh[r][c];
            InitPoint(p, hues[r], radii[c]);
            p.pinned = moved;
            if (!moved)
                continue; // where the old web rests, the new point rests too
            p.hue = h;
            p.saturation = s;
            p.lightness = l;
            p.UpdatePosition();
            p.UpdatePolarFromPosition(m_BoxHalfWidth, m_BoxHalfHeight);
        }
    }
    double h, s, l;
    const bool centreMoved = RemapPoint(0, 0, 0, h, s, l);
    InitPoint(m_Centre, 0, 0);
    m_Centre.hue = h;
    m_Centre.saturation = s;
    m_Centre.lightness = l;
    m_Centre.UpdatePosition();
    // The hue's round trip through single-precision π can leave the centre a hair outside.
    if (centreMoved)
        m_Centre.UpdatePolarFromPosition(m_BoxHalfWidth, m_BoxHalfHeight);
    m_Rays = std::move(fresh);
    m_RayHues = hues;
    m_CircleRadii = radii;
    for (Ray& ray : m_Rays) {
        double stepX = 0, stepY = 0;
        for (std::size_t c = 0; c < ray.size(); ++c) {
            const CColorWebPoint& before = c == 0 ? m_Centre : ray[c - 1];
            const double sx = ray[c].x - before.x, sy = ray[c].y - before.y;
            // Drops pins that even spacing would reproduce: with points at 0.2, 0.4 and 0.6 along
            // a line, the steps into the last two are both 0.2, so the middle one needs no pin.
            // The step into the outermost point is not used for this, so the point before it keeps
            // a pin it has.
            if (ray[c].pinned && c + 1 < ray.size() && c > 0 && std::fabs(sx - stepX) < 1e-4 &&
                std::fabs(sy - stepY) < 1e-4)
                ray[c - 1].pinned = false;
            stepX = sx;
            stepY = sy;
        }
        if (!ray.empty())
            ray.back().pinned = true;
    }
    m_Centre.pinned = true;
}

ColorWebCell CColorWeb::FindCell(double hue, double saturation) const {
    ColorWebCell cell;
    const std::size_t n = m_Rays.size();
    const std::size_t m = PointsPerRay();
    if (n == 0 || m == 0)
        return cell;
    // Starts with the cell that wraps through hue 0, which no neighbouring pair in the loop
    // covers: with six even rays, hue 0.9 lies between ray 5 and ray 0, while 0.2 is found between
    // rays 1 and 2.
    cell.lowerRay = int(n - 1);
    cell.upperRay = 0;
    for (std::size_t k = 1; k < n; ++k)
        if (m_Rays[k - 1][0].restHue <= hue && hue <= m_Rays[k][0].restHue) {
            cell.lowerRay = int(k - 1);
            cell.upperRay = int(k);
            break;
        }
    const Ray& first = m_Rays[0];
    if (saturation < first[0].restSaturation || m < 2)
        return cell; // inner and outer 0
    // The default is the outermost ring, so a saturation beyond the last circle still gets a cell.
    // With radii in steps of 0.2, saturation 0.5 gives inner 1 (0.4) and outer 2 (0.6).
    cell.innerCircle = int(m - 2);
    cell.outerCircle = int(m - 1);
    for (std::size_t j = 1; j < m; ++j)
        if (first[j - 1].restSaturation <= saturation && saturation <= first[j].restSaturation) {
            cell.innerCircle = int(j - 1);
            cell.outerCircle = int(j);
            break;
        }
    return cell;
}

} // namespace qc::colorweb
