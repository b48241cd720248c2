#include "model/objectbase/EffectPointHandle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/ParameterComplexLong.h"

namespace qc::pointhandle {

namespace {
constexpr double kPi = 3.1415927410125732;
} // namespace

CPointD PointInRect(int type, double a, double b, const CRectD& r, double zoom) {
    if (type == kPolar)
        return {(r.left + r.right) / 2 + zoom * a, (r.top + r.bottom) / 2 + zoom * b};
    if (type == kBound)
        return {a, b};
    return {r.left + (r.right - r.left) * a / 100, r.top + (r.bottom - r.top) * b / 100};
}

std::pair<double, double> PolarOffset(double storedAngle, double storedDistance) {
    const double A = storedAngle / 100, d = storedDistance / 100;
    const double theta = (180 - A) * kPi / 180;
    return {-std::cos(theta) * d, std::sin(theta) * d};
}

std::pair<double, double> PolarValues(double dx, double dy) {
    double angle = std::atan2(dy, dx) * 180 / std::numbers::pi;
    if (angle < 0)
        angle += 360;
    return {angle * 100, std::sqrt(dx * dx + dy * dy) * 100};
}

int HitTest(POINT mouse, CPointD point, SIZE marker) {
    if (!std::isfinite(point.x) || !std::isfinite(point.y))
        return -1;
    const long x = long(point.x), y = long(point.y);
    const long left = x - marker.cx / 2, top = y - marker.cy / 2;
    const long right = x + marker.cx / 2, bottom = y + marker.cy / 2;
    return mouse.x >= left && mouse.x < right && mouse.y >= top && mouse.y < bottom ? 1 : -1;
}

int CursorTime(const CBaseObject& effect) {
    int t = 0;
    if (!effect.GetLocalCursorTime(&t))
        t = 0;
    return t;
}

int KeySpan(const CBaseObject& effect) {
    const int duration = effect.GetDuration();
    return duration >= 2 ? duration - 1 : 1;
}

bool BeginDrag(const CBaseObject& effect, CBaseParameter* first, CBaseParameter* second, bool polar,
               DragState* drag) {
    *drag = DragState{};
    if (!first || !second)
        return false;
    const int t = CursorTime(effect);
    drag->start[0] = GetLongParamValueAt(first, t, effect.GetDuration());
    drag->start[1] = GetLongParamValueAt(second, t, effect.GetDuration());
    for (CBaseParameter* p : {first, second})
        if (auto* keyed = dynamic_cast<CParameterComplexLong*>(p))
            keyed->RememberKeyValues();
    const CRectD r = effect.GetRectF();
    if (polar) {
        drag->reference[0] = (r.left + r.right) / 2;
        drag->reference[1] = (r.top + r.bottom) / 2;
    } else {
        drag->reference[0] = r.right - r.left;
        drag->reference[1] = r.bottom - r.top;
    }
    return true;
}

void MoveHandle(CBaseObject& effect, CBaseParameter* first, CBaseParameter* second, bool polar,
                const DragState& drag, double x, double y) {
    CBaseParameter* params[2] = {first, second};
    if (!first || !second || !std::isfinite(x) || !std::isfinite(y))
        return;
    const int t = CursorTime(effect);
    const int n = KeySpan(effect);
    if (IKeyPointOps* ops = GetKeyPointOps()) {
        bool needed = false;
        ops->NeedsKeyPointAtTime(t, n, params[0], &needed);
        ops->NeedsKeyPointAtTime(t, n, params[1], &needed);
        if (needed)
            for (int i = 0; i < 2; ++i) {
                ops->AddKeyPointIfMissing(t, n, params[i], drag.start[i]);
                // The key at the cursor moves from the value the drag started with, also when
                // it was added just now.
                bool exact = false;
                const int k = ops->FindKeyPointAtFrame(t, n, params[i], &exact);
                auto* keyed = dynamic_cast<CParameterComplexLong*>(params[i]);
                if (exact && keyed && k >= 0 && k < keyed->GetKeyPointCount())
                    keyed->GetPoints()[std::size_t(k)]->m_DragOrigin =
                        std::int32_t(std::clamp(drag.start[i], -2e9, 2e9));
            }
    }
    double values[2];
    if (polar) {
        const auto [angle, distance] = PolarValues(x - drag.reference[0], y - drag.reference[1]);
        values[0] = angle;
        values[1] = distance;
    } else {
        const CRectD r = effect.GetRectF();
        if (!(std::fabs(drag.reference[0]) > 0) || !(std::fabs(drag.reference[1]) > 0))
            return;
        values[0] = (x - r.left) / drag.reference[0] * 10000;
        values[1] = (y - r.top) / drag.reference[1] * 10000;
    }
    for (int i = 0; i < 2; ++i) {
        if (!std::isfinite(values[i]))
            return;
        const int v = int(std::clamp(values[i], -2e9, 2e9));
        const int origin = int(std::clamp(drag.start[i], -2e9, 2e9));
        SetKeyValueAtTimeInt(t, n, params[i], v, v - origin, origin);
        params[i]->RecalcCurves();
        params[i]->UpdateGridItem();
    }
    if (IObjectsContainer* container = effect.GetContainer())
        container->OnParametersChanged(&effect, {params[0], params[1]});
    effect.InvalidateCache();
}

std::vector<std::int32_t> BindingSubSelection(const CBaseParameter* binding) {
    std::int32_t value = -1;
    if (!binding)
        return {};
    binding->GetKeyValue(0, &value);
    return {value};
}

void SetBindingSubSelection(CBaseParameter* binding, const std::vector<std::int32_t>& ids) {
    if (binding)
        binding->SetKeyValue(0, ids.empty() ? std::int32_t(-1) : ids.front());
}

} // namespace qc::pointhandle
