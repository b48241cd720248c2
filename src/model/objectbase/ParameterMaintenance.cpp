// Keeping an object's parameters consistent after a change outside them: same-type changing modes,
// object-id remapping, scaling after a resize and key-framed values set at the cursor.

#include <algorithm>
#include <cmath>

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"

namespace {

// The key values of an integer-valued parameter, read and written as 32-bit integers.
std::int32_t IntKey(const CBaseParameter& p, int index) {
    // Zeroed first, so a read that writes nothing gives 0.
    std::int32_t v = 0;
    p.GetKeyValue(index, &v);
    return v;
}
double DoubleKey(const CBaseParameter& p, int index) {
    double v = 0;
    p.GetKeyValue(index, &v);
    return v;
}

// Refreshes the parameter's row at the object's local cursor time (0 without one).
void RefreshAtCursor(const CBaseObject& object, CBaseParameter& parameter) {
    GridRefreshContext context;
    context.project = dynamic_cast<const qc::ITimeCodeProject*>(object.GetProject());
    (void)object.GetLocalCursorTime(&context.time);
    context.duration = object.GetDuration();
    parameter.RefreshItemAtTime(context);
}

// The first key whose relative position, over span frames, falls on frame t; -1 when none.
template <class Keyed> int KeyAtFrame(const Keyed& parameter, int t, int span) {
    // With a span of 100, a key at 0.333 lies on frame 33. If two keys round to the same frame,
    // the lower index wins.
    for (int i = 0; i < parameter.GetKeyPointCount(); ++i)
        if (std::lround(parameter.GetKeyPoint(i)->m_Position * span) == t)
            return i;
    return -1;
}

// Returns false only when the value at the cursor is already the wanted one. True does not prove
// that a key was written: between keys the parameter is still flagged and its row refreshed.
template <class Keyed, class Value>
bool SetKeyedAtCursor(CBaseObject& object, Keyed& parameter, Value value, Value current) {
    int t = 0;
    (void)object.GetLocalCursorTime(&t);
    if (current == value)
        return false;
    // Outside mode 0 only a key exactly on the cursor's frame is written, and none is created. In
    // mode 0 the first and last keys take the value and any keys between them keep theirs.
    if (parameter.GetChangingMode() != 0) {
        const int key = KeyAtFrame(parameter, t, object.GetKeyDuration());
        if (key >= 0)
            parameter.SetKeyValue(key, value);
    } else if (parameter.GetKeyPointCount() > 0) {
        parameter.SetKeyValue(0, value);
        parameter.SetKeyValue(parameter.GetKeyPointCount() - 1, value);
    }
    parameter.SetChangedFlag(true);
    RefreshAtCursor(object, parameter);
    return true;
}

} // namespace

void CBaseObject::SyncSameTypeParameters(CBaseParameter* parameter, int mode, int /*unused*/) {
    // An empty type name matches nothing, so untyped parameters do not follow one another.
    if (parameter && !parameter->GetValueTypeName().empty()) {
        for (const auto& p : m_Parameters) {
            if (p.get() == parameter || !p->HasSameValueType(parameter))
                continue;
            // With mode -1 the other parameters keep their modes and only their rows are
            // refreshed.
            if (mode != -1) {
                p->SetChangingMode(mode, true);
                p->RecalcCurves();
            }
            p->UpdateGridItem();
            RefreshAtCursor(*this, *p);
        }
    }
    // The container is told even when no other parameter followed.
    if (IObjectsContainer* container = GetContainer())
        container->OnParametersChanged(this, {parameter});
}

// Replaces references to an id held elsewhere: in the layers' id lists and in object-reference
// parameters of the other objects in the parent. This object's own parameters are skipped, and
// without a parent nothing happens.
void CBaseObject::RemapObjectId(int oldId, int newId) {
    CDiagramEntityContainer* container = GetParent();
    if (!container)
        return;
    if (CLayersCollection* owner = GetOwnerList())
        for (CLayerObject* layer : owner->GetLayers())
            for (int& id : layer->GetObjectIds())
                if (id == oldId)
                    id = newId;
    for (int i = 0; i < container->GetSize(); ++i) {
        auto* other = dynamic_cast<CBaseObject*>(container->GetAt(i));
        if (!other || other == this)
            continue;
        for (const auto& p : other->m_Parameters) {
            if (!(p->GetFlags() & kParamFlagObjectReference))
                continue;
            // A reference parameter can hold the id in several keys, so each key is checked.
            for (int k = 0; k < p->GetKeyPointCount(); ++k)
                if (IntKey(*p, k) == oldId)
                    p->SetKeyValue(k, std::int32_t(newId));
        }
    }
}

void CBaseObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize, SIZE oldSize) {
    // Decided by the factor alone: near 1 nothing is scaled, even if the two sizes differ.
    if (std::fabs(factor - 1.0) <= 1e-6)
        return;
    for (const auto& p : m_Parameters) {
        const int flags = p->GetFlags();
        double ratio = 0, shift = 0;
        // The first matching flag wins: position-like uses the factor without a shift, then width,
        // then height. An old size of 0 rules its branch out, which avoids a division by zero.
        if (flags & kParamFlagPositionLike) {
            ratio = factor;
        } else if ((flags & kParamFlagScaleWithWidth) && oldSize.cx != 0) {
            ratio = double(newSize.cx) / oldSize.cx;
            shift = offset.x;
        } else if ((flags & kParamFlagScaleWithHeight) && oldSize.cy != 0) {
            ratio = double(newSize.cy) / oldSize.cy;
            shift = offset.y;
        } else {
            continue;
        }
        const int kind = p->GetKind();
        const bool clamp = p->HasState(kStateHasRange);
        // Keys store values multiplied by the divider, so the shift is too: with divider 10, shift
        // 3 and ratio 0.5, a key of 100 becomes 50 + 30 = 80.
        const double add = shift * p->GetDivider();
        if (kind == kParamLong || kind == kParamComplexLong) {
            int lo = INT32_MIN, hi = INT32_MAX;
            const bool ranged = clamp && p->GetIntRange(&lo, &hi);
            for (int k = 0; k < p->GetKeyPointCount(); ++k) {
                const std::int32_t v = IntKey(*p, k);
                // In the default rounding mode halves go to the even number, so 2.5 gives 2 and
                // 3.5 gives 4. The range is applied after rounding.
                double scaled = std::nearbyint(v * ratio + add);
                if (ranged)
                    scaled = std::clamp(scaled, double(lo), double(hi));
                const std::int32_t result = RoundHalfAway(scaled);
                if (result != v)
                    p->SetKeyValue(k, result);
            }
        } else if (kind == kParamComplexDouble) {
            double lo = 0, hi = 0;
            const bool ranged = clamp && p->GetDoubleRange(&lo, &hi);
            for (int k = 0; k < p->GetKeyPointCount(); ++k) {
                const double v = DoubleKey(*p, k);
                // Doubles are scaled without rounding, then kept within the range if there is one.
                double scaled = v * ratio + add;
                if (ranged)
                    scaled = std::clamp(scaled, lo, hi);
                if (scaled != v)
                    p->SetKeyValue(k, scaled);
            }
        } else {
            // Other kinds are left alone even when they carry a scaling flag, and their curves are
            // not recalculated.
            continue;
        }
        p->RecalcCurves();
    }
}

// A parameter of another type is left untouched and gives false, which callers read as no change.
bool CBaseObject::SetKeyedBoolAtCursor(CBaseParameter* parameter, bool value) {
    auto* keyed = dynamic_cast<CParameterComplexBool*>(parameter);
    if (!keyed)
        return false;
    int t = 0;
    (void)GetLocalCursorTime(&t);
    // The current value is evaluated over m_Duration, while the key on the cursor's frame is
    // searched over GetKeyDuration().
    return SetKeyedAtCursor(*this, *keyed, value, GetIntParamValueAt(keyed, t, m_Duration) != 0);
}

// Works like the bool setter, with the packed colour compared as one integer.
bool CBaseObject::SetKeyedColorAtCursor(CBaseParameter* parameter, std::uint32_t color) {
    auto* keyed = dynamic_cast<CParameterComplexColor*>(parameter);
    if (!keyed)
        return false;
    int t = 0;
    (void)GetLocalCursorTime(&t);
    return SetKeyedAtCursor(*this, *keyed, color, GetColorParamValueAt(keyed, t, m_Duration));
}

// Tests the class id only and hands back the same pointer, with no new reference; null gives null.
CDiagramEntity* GetDuplicateObjectOf(CDiagramEntity* entity) {
    return IsClassIdOf(entity, kClassDuplicate) ? entity : nullptr;
}

CDiagramEntity* GetMoveEffectExOf(CDiagramEntity* entity) {
    return IsClassIdOf(entity, kClassMoveEffectEx) ? entity : nullptr;
}
