/*
 * Edits the key lists of parameters without any window. The functions reach a key through
 * CKeyView, which covers the different value kinds, and check the index before they touch the
 * list. Setting, inserting and deleting do not call for a curve update themselves, so a caller
 * that needs fresh curves asks for it afterwards; changing a key attribute does so itself. The
 * lookups at the end convert times and find entities, and two of them also handle a reference
 * count.
 */
#include "model/objectbase/KeyEdits.h"

#include <algorithm>

#include "model/entities/DiagramEntityContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/params/KeyView.h"

namespace {

constexpr int kTelemetryControlClass = 43;

// Rebuilds the target's list from the source's, converting each value to the target's type. A
// double going into an integer parameter loses its fraction: 40.9 becomes 40. The target is
// emptied first, so it must not be the source.
template <class Target, class Source> void CopyKeys(Target& target, const Source& source) {
    target.DeleteAllPoints();
    for (const auto& key : source.GetPoints()) {
        const CParameterSplinePoints& curve = *key;
        auto* added = target.AppendKeyPoint(key->m_Position, 0, 0, 3, 0, 0);
        // Only the curve part that all key types share is assigned, since keys of different value
        // types cannot be assigned whole. The value and its drag origin follow separately.
        static_cast<CParameterSplinePoints&>(*added) = curve;
        added->m_Value = static_cast<typename Target::Value>(key->m_Value);
        added->m_DragOrigin = added->m_Value;
    }
}

} // namespace

void SetOrInsertKey(CBaseParameter* parameter, bool exists, int index, double value, int frame,
                    int length) {
    CKeyView k(parameter);
    if (!k.Valid())
        return;
    if (exists) {
        if (index >= 0 && index < k.Count())
            k.SetStoredValue(index, value);
        return;
    }
    // Unlike the branch for an existing key, an index equal to the count is allowed here and puts
    // the key at the end.
    if (index < 0 || index > k.Count())
        return;
    // Positions are fractions of the length: frame 25 of 100 is 0.25. A length of zero or less
    // gives position 0 and avoids the division.
    k.Insert(index, length > 0 ? double(frame) / length : 0.0, value);
}

void InsertKeyWithValue(CBaseParameter* parameter, double value, int frame, int length, int index) {
    SetOrInsertKey(parameter, false, index, value, frame, length);
}

void DeleteKeyAt(CBaseParameter* parameter, int index) {
    CKeyView k(parameter);
    if (index >= 0 && index < k.Count())
        k.Remove(index);
}

void RemoveInnerKeys(CBaseParameter* parameter) {
    CKeyView k(parameter);
    const int n = k.Count();
    if (n < 3)
        return;
    // Going from the back keeps the remaining indices valid. With four keys it removes index 2 and
    // then 1, which leaves the old first and last.
    for (int i = n - 2; i >= 1; --i)
        k.Remove(i);
}

void PasteKeys(CBaseParameter* parameter, const CBaseParameter* clipboard) {
    CKeyView k(parameter);
    CKeyView from(const_cast<CBaseParameter*>(clipboard));
    // Pasting a parameter onto itself has to stop here, because copying starts by deleting the
    // target's keys.
    if (!k.Valid() || !from.Valid() || parameter == clipboard)
        return;
    // The range is read before anything is copied, so the keys are held to the limits the
    // parameter had before the paste.
    const auto [lo, hi] = k.Range();
    const bool hasRange =
        (k.Long() && k.Long()->HasRange()) || (k.Double() && k.Double()->HasRange()) || k.Color();
    if (k.Numeric() && from.Numeric()) {
        if (k.Long() && from.Long())
            CopyKeys(*k.Long(), *from.Long());
        else if (k.Long())
            CopyKeys(*k.Long(), *from.Double());
        else if (from.Long())
            CopyKeys(*k.Double(), *from.Long());
        else
            CopyKeys(*k.Double(), *from.Double());
        parameter->SetChangingMode(clipboard->GetChangingMode(), false);
    } else {
        clipboard->CopyFrom(parameter, 2);
    }
    if (!hasRange)
        return;
    // With a range of 0 to 100, pasted values of -20, 40 and 400 end as 0, 40 and 100.
    for (int i = 0; i < k.Count(); ++i) {
        if (auto* c = k.Color()) {
            auto* key = c->GetKeyPoint(i);
            key->m_Value = std::uint32_t(std::clamp<double>(key->m_Value, lo, hi));
        } else {
            k.SetValue(i, std::clamp(k.Value(i), lo, hi));
        }
    }
}

void SetKeyAttribute(CBaseParameter* parameter, int command, int index) {
    CKeyView k(parameter);
    // No key comes back for an index or kind without curve data; the switch is then skipped and
    // only the update below runs.
    if (CParameterSplinePoints* key = k.Spline(index)) {
        switch (command) {
        case 7116:
        case 7117:
            key->SetSmooth(command == 7116);
            break;
        case 7118:
            key->SetCurveType(3);
            break;
        case 7119:
            key->SetCurveType(0);
            break;
        case 7121:
        case 7122:
        case 7123:
            // The count is the distance from the first id of the group: 7122 gives 1. The
            // previous-point group below works the same way from 7125.
            key->SetHighCount(command - 7121);
            break;
        case 7125:
        case 7126:
        case 7127:
            key->SetLowCount(command - 7125);
            break;
        default:
            break;
        }
    }
    k.Recalc();
}

std::int64_t ToObjectTime(const CBaseObject* object, std::int64_t sceneTime) {
    return object ? sceneTime - object->GetAbsoluteStartTime() : sceneTime;
}

// Takes over the caller's reference. The start time is read before the release, since the object
// may not outlive it, and the pointer is cleared so that the caller cannot use it again.
std::int64_t ToSceneTime(CBaseObject*& holder, std::int64_t localTime) {
    if (!holder)
        return localTime;
    const std::int64_t t = localTime + holder->GetAbsoluteStartTime();
    holder->Release();
    holder = nullptr;
    return t;
}

// An absent entity gives the end of the range, as std::find does, so callers compare with last and
// not with -1. An empty range gives last as well.
int FindEntityIndex(int first, int last, const CDiagramEntityContainer& container,
                    const CDiagramEntity* entity) {
    for (int i = first; i < last; ++i)
        if (container.GetAt(i) == entity)
            return i;
    return last;
}

// The caller owns the added reference and has to release it; on null nothing was added.
CDiagramEntity* AsTelemetryControl(CDiagramEntity* entity) {
    if (!entity || entity->GetClassId() != kTelemetryControlClass)
        return nullptr;
    entity->AddRef();
    return entity;
}
