// The position of an object along its trajectory: the trajectory's movement maps first, then its
// movement points with their modes, delays, accelerations and curve samples.
#include <algorithm>
#include <cmath>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/MovementPath.h"
#include "model/params/SingleValueParameter.h"

namespace {

// A movement point as the path code sees it. Both pointers are borrowed from the trajectory's
// children, so a PathPoint must not outlive the call that collected it.
struct PathPoint {
    const CBaseObject* Object;
    const MovementPointData* Data;
    // The right and bottom edges hold the location of the point.
    CPointD Position() const { return {Object->GetRight(), Object->GetBottom()}; }
    double Start() const { return Object->GetStartTime(); }
};

CPointD Lerp(const CPointD& a, const CPointD& b, double u) {
    return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u};
}

// The point `distance` along t's curve samples; past the last sample, o.
CPointD AlongSamples(const PathPoint& t, const CPointD& next, double distance) {
    // Each sample stores its own start and the length up to the next one; the last sample ends at
    // `next`.
    const auto& samples = t.Data->Samples;
    double before = 0;
    for (std::size_t j = 0; j < samples.size(); ++j) {
        const CurveSample& s = samples[j];
        if (before + s.Length >= distance) {
            // A sample of zero length would divide by zero, so its start is taken instead.
            const double u = s.Length > 0 ? (distance - before) / s.Length : 0.0;
            const CPointD end =
                j + 1 < samples.size() ? CPointD{samples[j + 1].X, samples[j + 1].Y} : next;
            return Lerp({s.X, s.Y}, end, u);
        }
        before += s.Length;
    }
    return next;
}

// Reads an on/off parameter at key 0. A missing parameter, or one whose value can't be read as an
// integer, counts as off.
bool ParameterOn(const CBaseObject* object, const char* key) {
    const CBaseParameter* p = object->FindParameter(key);
    if (!p)
        return false;
    std::int32_t value = 0;
    try {
        p->GetKeyValue(0, &value);
    } catch (const std::exception&) {
        return false;
    }
    return value != 0;
}

} // namespace

bool CBaseObject::GetPathPositionAtFrame(const CBaseObject* trajectory, int frame, double* x,
                                         double* y) const {
    return GetPathPositionAtTime(trajectory, frame, x, y);
}

// Returns true when x and y hold a position, and false for a null trajectory or when neither maps
// nor visible movement points give one. The steps run by priority: a map that covers the time and
// answers 1 wins outright, otherwise visible points overwrite whatever a map has written.
bool CBaseObject::GetPathPositionAtTime(const CBaseObject* trajectory, double time, double* x,
                                        double* y) const {
    if (!trajectory)
        return false;
    const bool fractional = time != std::trunc(time);
    const auto& children = trajectory->GetChildren().GetObjects();
    bool result = false;

    // 1. Movement maps.
    std::vector<const CBaseObject*> maps;
    for (const CBaseObject* c : children)
        if (c->IsClassId(kClassMoveMapEffect))
            maps.push_back(c);
    if (!maps.empty()) {
        // Maps work on whole frames; halves round away from zero, so 2.5 becomes 3 and -2.5
        // becomes -3.
        const auto f =
            static_cast<std::int64_t>(time < 0 ? -std::floor(-time + 0.5) : std::floor(time + 0.5));
        const auto hasData = [](const CBaseObject* m) {
            const auto* map = dynamic_cast<const IMovementMap*>(m);
            return map && map->GetMapData();
        };
        int answer = 0;
        for (const CBaseObject* m : maps) {
            // The end is exclusive: a map starting at 12 with duration 5 covers frames 12 to 16.
            if (!m->CDiagramEntity::IsVisible() || !(f >= m->GetStartTime() && f < m->GetEndTime()))
                continue;
            // A covering map without data ends this search, but leaves the answer at 0, so the
            // nearest-map fallback still runs.
            if (!hasData(m))
                break;
            answer = GetMapPosition(f, m, x, y);
            if (answer == 1)
                return true;
            if (answer == 2)
                break;
        }
        if (answer == 0) {
            // No covering map gave an answer: take the last map in start order that has already
            // ended, asked at its end time. The sort lets the loop simply keep the latest match.
            std::stable_sort(maps.begin(), maps.end(), [](auto* a, auto* b) {
                return a->GetStartTime() < b->GetStartTime();
            });
            const CBaseObject* chosen = nullptr;
            std::int64_t at = 0;
            for (const CBaseObject* m : maps)
                if (m->CDiagramEntity::IsVisible() && hasData(m) && m->GetEndTime() <= f) {
                    chosen = m;
                    at = m->GetEndTime();
                }
            if (!chosen)
                for (const CBaseObject* m : maps)
                    if (m->CDiagramEntity::IsVisible() && m->GetStartTime() > f) {
                        // Only the first visible map after the frame is considered; if it has no
                        // data, later ones are not tried.
                        if (hasData(m)) {
                            chosen = m;
                            at = m->GetStartTime();
                        }
                        break;
                    }
            if (chosen)
                answer = GetMapPosition(at, chosen, x, y);
        }
        // This counts only when there are no movement points. Even an answer of 1 from the
        // fallback does not return early.
        result = answer != 0;
    }

    // 2. Movement points in time order.
    std::vector<PathPoint> points;
    for (const CBaseObject* c : children)
        if (c->IsClassId(kClassMovePointEffect) && c->CDiagramEntity::IsVisible())
            if (const auto* p = dynamic_cast<const IMovementPoint*>(c))
                points.push_back({c, &p->GetPointData()});
    // A stable sort keeps points with equal start times in child order.
    std::stable_sort(points.begin(), points.end(),
                     [](const PathPoint& a, const PathPoint& b) { return a.Start() < b.Start(); });
    if (points.empty())
        return result;
    const auto set = [&](const CPointD& p) {
        *x = p.x;
        *y = p.y;
        return true;
    };
    // The mode belongs to a whole track; the segment walk updates it at each track start it
    // passes.
    int mode = points[0].Data->Mode;

    // 3. Before the first point.
    if (time < points[0].Start())
        return set(points[0].Position());

    // 4. Uniform speed over all tracks.
    if (ParameterOn(trajectory, "CalcMode") && trajectory->GetDuration() > 0) {
        bool uniform = true;
        double length = 0, frames = -1, s = 0;
        bool first = true;
        for (const PathPoint& p : points) {
            if (!p.Data->TrackStartPoint)
                continue;
            // One track with a mode below 3, an acceleration or a delay rules out uniform speed,
            // and the later steps decide.
            if (p.Data->Mode < 3 || p.Data->AccelerationFlag || p.Data->DelayDuration != 0) {
                uniform = false;
                break;
            }
            length += p.Data->TrackLength;
            frames += p.Data->TrackFrames;
            if (first)
                s = p.Start();
            first = false;
        }
        if (uniform && length > 0 && frames > 0) {
            // `frames` started at -1, so 10 track frames make 9 steps: 4 frames after the start, a
            // length of 100 gives 100 * 4 / 9, about 44.4. The minimum holds the object at the end
            // of the path.
            const double target = length * std::min(1.0, (time - s) / frames);
            double before = 0;
            for (std::size_t i = 0; i < points.size(); ++i) {
                const double segment = points[i].Data->SegmentLength;
                if (before + segment >= target) {
                    // The segment of the last point leads back to the first one.
                    const CPointD next =
                        i + 1 < points.size() ? points[i + 1].Position() : points[0].Position();
                    return set(AlongSamples(points[i], next, target - before));
                }
                before += segment;
            }
            return set(points.back().Position());
        }
    }

    // 5. At or after the last point.
    set(points.back().Position());
    if (time >= points.back().Start())
        return true;

    // 6. Segment walk.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const PathPoint& t = points[i];
        const PathPoint& o = points[i + 1];
        // Acceleration is set on the point that starts the track. The index is capped at i so that
        // it can't refer to a later point.
        const MovementPointData& ts =
            *points[std::min<std::size_t>(t.Data->TrackStartIndex, i)].Data;
        const bool inside = t.Start() <= time && time < o.Start();
        const double delay = t.Data->DelayDuration;
        if (ts.AccelerationFlag && ts.TrackFrames >= 1 && (mode == 0 || mode >= 3)) {
            if (inside) {
                const double travel = o.Start() - delay - t.Start();
                if (travel <= 0 || t.Data->SegmentValue <= 0)
                    return set(t.Position());
                const double e = std::max(0.0, time - t.Start() - delay);
                // Distance under constant acceleration, e * e * term / 2 + speed * e: with speed
                // 2, term 1 and e = 4 this gives (4 * 0.5 + 2) * 4 = 16.
                const double d = (e * ts.AccelerationTerm * 0.5 + t.Data->StartSpeed) * e;
                if (d <= 0)
                    return set(t.Position());
                if (mode == 0) {
                    const double u = t.Data->SegmentLength > 0 ? d / t.Data->SegmentLength : 1.0;
                    return set(u >= 1 ? o.Position() : Lerp(t.Position(), o.Position(), u));
                }
                return set(AlongSamples(t, o.Position(), d));
            }
        } else if (inside) {
            if (mode == 1)
                return set(t.Position());
            // Mode 2 waits out the delay, then jumps straight to the next point.
            if (mode == 2)
                return set(time - t.Start() < delay ? t.Position() : o.Position());
            const double travel = o.Start() - delay - t.Start();
            // Without time left to travel the object stays put, which also keeps the division
            // below from dividing by zero.
            if (fractional ? travel < 1 : travel <= 0)
                return set(t.Position());
            // With points at 10 and 20 and a delay of 2, time 14 gives (14 - 10 - 2) / 8 = 0.25;
            // during the delay the result is 0.
            const double u = std::max(0.0, time - t.Start() - delay) / travel;
            if (mode == 0)
                return set(Lerp(t.Position(), o.Position(), u));
            return set(AlongSamples(t, o.Position(), u * t.Data->SegmentLength));
        }
        if (!inside && o.Data->TrackStartPoint)
            mode = o.Data->Mode;
    }
    return true;
}
