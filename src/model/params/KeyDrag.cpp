/*
 * Applies a drag to a key-framed parameter. The two entry points cast to the concrete type and
 * hand its clamping to one shared template, which shifts the end keys of a constant parameter, or
 * else moves the key at the drag's time or inserts one. Existing keys are set from their drag
 * origin, not their current value, so origins must be in place before the drag, and repeated calls
 * with a growing delta do not add up.
 */
#include "model/params/KeyDrag.h"

#include <cmath>

#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"

namespace {

// Two relative key positions closer than this are one time.
constexpr double kSamePosition = 1e-7;

template <class P, class V, class Clamp>
void SetFromDrag(int time, int duration, P& p, V value, V delta, V origin, Clamp clamp) {
    auto& points = p.GetPoints();
    if (p.GetChangingMode() == 0) {
        if (!points.empty())
            points.front()->m_Value = clamp(points.front()->m_DragOrigin + delta);
        if (points.size() >= 2)
            points.back()->m_Value = clamp(points.back()->m_DragOrigin + delta);
        return;
    }
    const double position = duration > 0 ? double(time) / duration : 0.0;
    std::size_t index = 0;
    bool found = false;
    // Relies on keys sorted by position: the first later key ends the search, and its index is
    // where a new key keeps the order. With keys at 0 and 1, position 0.5 stops at index 1.
    for (; index < points.size(); ++index) {
        const double at = points[index]->m_Position;
        if (std::fabs(at - position) < kSamePosition) {
            found = true;
            break;
        }
        if (at > position)
            break;
    }
    // End keys can move within mode 1; an inner or new key needs mode 2.
    const bool inner = found && index != 0 && index + 1 != points.size();
    if (p.GetChangingMode() == 1 && (!found || inner))
        p.SetChangingMode(2, true);
    if (found) {
        points[index]->m_Value = clamp(points[index]->m_DragOrigin + delta);
    } else {
        auto key = std::make_unique<typename P::KeyPoint>(position, clamp(value));
        key->m_DragOrigin = clamp(origin);
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(index), std::move(key));
    }
    p.RecalcCurves();
}

} // namespace

void SetKeyAtTimeFromDragDouble(int time, int duration, CBaseParameter* parameter, double value,
                                double delta, double origin) {
    if (auto* p = dynamic_cast<CParameterComplexDouble*>(parameter))
        SetFromDrag(time, duration, *p, value, delta, origin,
                    [p](double v) { return p->ClampValue(v, false); });
}

void SetKeyAtTimeFromDragInt(int time, int duration, CBaseParameter* parameter, int value,
                             int delta, int origin) {
    if (auto* p = dynamic_cast<CParameterComplexLong*>(parameter))
        SetFromDrag(time, duration, *p, value, delta, origin,
                    [p](int v) { return p->ClampToRange(v); });
}
