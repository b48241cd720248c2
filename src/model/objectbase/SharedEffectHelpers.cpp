/*
 * Resolves an effect's binding to a tracking point, turns that point into a position on the
 * effect, and answers questions about the object tree. The binding code first picks an object from
 * a number, then carries one corner of it through the point's motion or outline and finally
 * through the effect's own outline transform. The enumeration and clean-up code work on the same
 * numbers, with -1 meaning unbound, and reach nested objects by flattening the tree. No state is
 * kept between calls, but computing a position briefly changes the effect's kind flags.
 */
#include "model/objectbase/SharedEffectHelpers.h"

#include <algorithm>
#include <limits>

#include "model/objectbase/BaseEffectsParams.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MovementPath.h"
#include "model/params/KeyDrag.h"
#include "model/params/ParameterLong.h"
#include "platform/win/Log.h"

namespace {

// Accepts null, so the result of a lookup by id can be tested directly.
bool IsTrackingPoint(const CBaseObject* o) {
    return o && o->HasKindFlag(kObjServicePoint);
}

// Looks at direct children only and keeps their order, which decides ties in the binding choice
// below.
std::vector<CBaseObject*> TrackingChildren(const CBaseObject* effect) {
    std::vector<CBaseObject*> list;
    for (CBaseObject* c : effect->GetChildren().GetObjects())
        if (IsTrackingPoint(c))
            list.push_back(c);
    return list;
}

// Every object of the tree below the list, depth first, each object before its children.
void Flatten(const std::vector<CBaseObject*>& list, std::vector<CBaseObject*>* out) {
    for (CBaseObject* o : list) {
        out->push_back(o);
        Flatten(o->GetChildren().GetObjects(), out);
    }
}

// A point taken through an object's motion: its later transforms and its parents'.
CPointD ThroughMotion(const CBaseObject* object, CPointD point, bool own) {
    // With own set, the object's own transforms take part. Otherwise the walk starts at the parent
    // and names the object as the child it came from, and an object without a parent leaves the
    // point unchanged. The object's zoom is used in both cases.
    std::vector<CPointD> points{point};
    const double zoom = object->GetZoom();
    if (own)
        object->ApplyParentTransforms(nullptr, zoom, object->GetScaledRect(zoom), &points, false,
                                      true);
    else if (const CBaseObject* parent = object->GetParentObject())
        parent->ApplyParentTransforms(object, zoom, parent->GetScaledRect(zoom), &points, false,
                                      true);
    return points.front();
}

} // namespace

// Child selection for target 0 goes in three steps: a child shown at the cursor, else the one that
// ended most recently, else the one that starts first. It is therefore null only when the effect
// has no tracking children.
CBaseObject* GetBindTrackingObject(const CBaseObject* effect, int bindTarget) {
    if (!effect || bindTarget < 0)
        return nullptr;
    if (bindTarget > 0) {
        // A positive id is searched in the container and need not belong to a child of this
        // effect. The kind is checked because the id may name some other sort of object.
        IObjectsContainer* container = effect->GetContainer();
        CBaseObject* o = container ? container->FindObjectByID(bindTarget) : nullptr;
        return IsTrackingPoint(o) ? o : nullptr;
    }
    const auto children = TrackingChildren(effect);
    if (children.empty())
        return nullptr;
    for (CBaseObject* c : children)
        if (c->IsShownAtCursor())
            return c;
    if (IObjectsContainer* container = effect->GetContainer()) {
        // The cursor is made relative to the effect's start before it is compared with the
        // children's end times. With the effect at 0, the cursor at 30 and children ending at 20
        // and 50, the gaps are 10 and -20, so the first child is chosen.
        const std::int64_t t = container->GetCurrentTime() - effect->GetAbsoluteStartTime();
        CBaseObject* best = nullptr;
        std::int64_t bestGap = std::numeric_limits<std::int64_t>::max();
        for (CBaseObject* c : children) {
            const std::int64_t gap = t - c->GetEndTime();
            // A negative gap means the child has not ended yet. The strict comparison keeps the
            // earlier child in the list when two ended at the same time.
            if (gap >= 0 && gap < bestGap) {
                best = c;
                bestGap = gap;
            }
        }
        if (best)
            return best;
    }
    // Reached when no child has ended yet, or without a container to give the time. The list is
    // not empty here, so the iterator can be dereferenced.
    return *std::min_element(children.begin(), children.end(), CompareByStart);
}

// Follows the top left corner of the point's rectangle, scaled by the effect's zoom. The effect is
// not const because its kind flags change during the call; both arguments must be non-null.
CPointD TrackingPointPosition(CBaseObject* effect, const CBaseObject* trackingPoint) {
    const CRectD r = trackingPoint->GetScaledRect(effect->GetZoom());
    std::vector<CPointD> points{{r.left, r.top}};
    if (trackingPoint->IsClassId(kClassTrackingPoint)) {
        points.front() = ThroughMotion(trackingPoint, points.front(), false);
    } else {
        // The outline call works on a copy, so the plain corner remains as the result if the
        // outline comes back empty.
        std::vector<CPointD> outline = points;
        trackingPoint->GetOutline(effect->GetZoom(), r, &outline, 0);
        if (!outline.empty())
            points.front() = outline.front();
    }
    // The outline operations treat the effect as an ordinary object meanwhile.
    const bool wasEffect = effect->HasKindFlag(kObjEffect);
    effect->ClearKindFlags(kObjEffect);
    CRectD box = effect->GetScaledRect(effect->GetZoom());
    // The points are transformed in place, and the first one is the result.
    effect->GetTransformedOutline(effect->GetZoom(), &box, &points, 0);
    if (wasEffect)
        effect->AddKindFlags(kObjEffect);
    return points.front();
}

// A null effect is also answered with no value, since the lookup returns null before the effect is
// used.
std::optional<CPointD> GetBoundTrackingPoint(CBaseObject* effect, int bindTarget) {
    const CBaseObject* point = GetBindTrackingObject(effect, bindTarget);
    if (!point)
        return std::nullopt;
    return TrackingPointPosition(effect, point);
}

// For target 0 a shown child is preferred by the lookup, so no value here means that none of the
// children is shown.
std::optional<CPointD> GetShownBoundTrackingPoint(CBaseObject* effect, int bindTarget) {
    const CBaseObject* point = GetBindTrackingObject(effect, bindTarget);
    if (!point || !point->IsShownAtCursor())
        return std::nullopt;
    return TrackingPointPosition(effect, point);
}

// Target 0 needs a non-null effect and gives a list even when it is empty, while a target that
// cannot be resolved gives no value at all. Callers must tell the two apart.
std::optional<std::vector<CPointD>> GetBoundTrackingPointPositions(CBaseObject* effect,
                                                                   int bindTarget, bool shownOnly) {
    if (bindTarget != 0) {
        auto p = GetBoundTrackingPoint(effect, bindTarget);
        if (!p)
            return std::nullopt;
        return std::vector<CPointD>{*p};
    }
    std::vector<CPointD> list;
    for (const CBaseObject* c : TrackingChildren(effect))
        if (!shownOnly || c->IsShownAtCursor())
            list.push_back(TrackingPointPosition(effect, c));
    return list;
}

// Walks the children with the same filter as the position list for target 0, so id i belongs to
// position i as long as the tree and the cursor stay the same.
std::optional<std::vector<std::int32_t>> GetOwnTrackingPointIds(const CBaseObject* effect,
                                                                int bindTarget, bool shownOnly) {
    if (bindTarget != 0 || !effect)
        return std::nullopt;
    std::vector<std::int32_t> ids;
    for (const CBaseObject* c : TrackingChildren(effect))
        if (!shownOnly || c->IsShownAtCursor())
            ids.push_back(c->GetObjectId());
    return ids;
}

CPointD ComputeTrackedOffset(const CBaseObject* motion, CPointD p, CPointD origin, bool own) {
    if (!motion)
        return {p.x - origin.x, p.y - origin.y};
    // Two opposite corners are enough, as their midpoint is the centre. For P (10, 20) and a
    // motion that shifts by (5, 0), the corners (9, 19) and (11, 21) become (14, 19) and (16, 21),
    // the centre is (15, 20), and with origin (10, 20) the offset is (5, 0).
    const CPointD a = ThroughMotion(motion, {p.x - 1, p.y - 1}, own);
    const CPointD c = ThroughMotion(motion, {p.x + 1, p.y + 1}, own);
    return {(a.x + c.x) / 2 - origin.x, (a.y + c.y) / 2 - origin.y};
}

CPointD ComputeTrackedOffsetByParent(const CBaseObject* object, CPointD point, CPointD origin,
                                     bool own) {
    // A null object or one without a parent passes no motion, which leaves the plain difference.
    return ComputeTrackedOffset(object ? object->GetParentObject() : nullptr, point, origin, own);
}

namespace {
// Rebuilds the items while keeping the selection if its object is still listed. The filter is a
// plain function pointer, so only functions and lambdas without captures fit.
void FillEnum(IObjectsContainer* container, CParameterEnum* q, bool allowChildren,
              bool (*listed)(const CBaseObject*)) {
    if (!q)
        return;
    // Read before the items are cleared, as it is compared with the new entries below.
    const std::int32_t v = q->GetCurrentValue();
    q->ClearItems();
    q->AddItemByKey("Common.BindNone", -1);
    if (allowChildren)
        q->AddItemByKey("Common.BindChild", 0);
    // The value 0 survives only if the child entry is offered; otherwise it falls back to -1.
    bool present = allowChildren && v == 0;
    if (container && container->GetLayersCollection()) {
        std::vector<CBaseObject*> all;
        Flatten(container->GetLayersCollection()->GetObjects(), &all);
        for (const CBaseObject* o : all) {
            if (!listed(o))
                continue;
            const CBaseObject* parent = o->GetParentObject();
            // The caption names one parent level at most: a point P inside E reads "E.P", however
            // deep E itself lies.
            q->AddItem(parent ? parent->GetTitle() + "." + o->GetTitle() : o->GetTitle(),
                       o->GetObjectId());
            present = present || o->GetObjectId() == v;
        }
    }
    // An id that was not found, including when there is no container, becomes -1 so that the
    // selection always matches an item.
    q->SetCurrentValue(present ? v : -1);
}
} // namespace

void FillBindTargetEnum(IObjectsContainer* container, CParameterEnum* parameter,
                        bool allowChildren) {
    FillEnum(container, parameter, allowChildren, IsTrackingPoint);
}

void FillBindPathEnum(IObjectsContainer* container, CParameterEnum* parameter) {
    FillEnum(container, parameter, false,
             [](const CBaseObject* o) { return o->IsClassId(kClassPolyline); });
}

void RemoveBoundReferences(CLayersCollection* collection, int removedId, bool kind) {
    if (!collection)
        return;
    std::vector<CBaseObject*> all;
    Flatten(collection->GetObjects(), &all);
    for (CBaseObject* o : all) {
        // An object is touched only if it carries the flag of the requested kind, so the other
        // kind of binding keeps its ids.
        if (!o->HasKindFlag(kind ? kObjTracking : kObjPathBound))
            continue;
        // A local copy is edited; the object sees the change only through the setter below.
        auto ids = o->GetSubSelection(kind);
        bool changed = false;
        for (auto& id : ids)
            if (id == removedId) {
                // The entry is overwritten instead of erased, so the others keep their index:
                // removing 4 from {3, 4} gives {3, -1}. Repeated ids are all replaced.
                id = -1;
                changed = true;
            }
        if (changed)
            o->SetSubSelection(ids, kind);
    }
}

BlendingSettings GetDrawBlendingSettings(CBaseObject* object) {
    return object->GetBlendingSettings();
}

CBaseObject* FindCommonParent(const std::vector<CBaseObject*>& objects) {
    if (objects.empty())
        return nullptr;
    if (objects.size() == 1)
        return objects.front()->GetParentObject();
    // Climbs from the first object's parent, so the first match is the nearest one. An object is
    // not its own descendant: for a child and its own parent, the parent is passed over and the
    // level above it is returned.
    for (CBaseObject* p = objects.front()->GetParentObject(); p; p = p->GetParentObject())
        if (std::all_of(objects.begin(), objects.end(),
                        [p](const CBaseObject* o) { return o->IsDescendantOf(p); }))
            return p;
    return nullptr;
}

// The object itself is not counted.
int CountDescendants(const CBaseObject* object) {
    int count = 0;
    for (const CBaseObject* c : object->GetChildren().GetObjects())
        count += 1 + CountDescendants(c);
    return count;
}

// Appends the given objects as well as everything below them and does not clear the output. A list
// holding both an object and one of its descendants yields that descendant twice.
void CollectDescendants(const std::vector<CBaseObject*>& objects, std::vector<CBaseObject*>* out) {
    Flatten(objects, out);
}

bool CollectObjectsOfClass(const std::vector<CBaseObject*>& objects, int classId,
                           std::vector<CBaseObject*>* out) {
    // The span points at the local parameter, which lives until the call returns.
    return CollectObjectsOfClasses(objects, std::span<const int>(&classId, 1), out);
}

// Tests only the given objects, not their children. The result tells whether this call added
// something, whatever the output already held.
bool CollectObjectsOfClasses(const std::vector<CBaseObject*>& objects,
                             std::span<const int> classIds, std::vector<CBaseObject*>* out) {
    bool added = false;
    for (CBaseObject* o : objects)
        if (o->IsClassIdInList(classIds)) {
            out->push_back(o);
            added = true;
        }
    return added;
}

bool HasObjectOfClasses(const std::vector<CBaseObject*>& objects, std::span<const int> classIds) {
    return std::any_of(objects.begin(), objects.end(),
                       [&](const CBaseObject* o) { return o->IsClassIdInList(classIds); });
}

CBaseObject* AsSubtitleObject(CBaseObject* object) {
    return object && object->IsClassId(kClassSubtitle) ? object : nullptr;
}

bool IsSubtitleObject(const CBaseObject* object) {
    return object && object->IsClassId(kClassSubtitle);
}

// A map with fewer than two points does not count as active. The cast result and the map data are
// both checked before the points are read.
bool IsActiveMoveMapEffect(const CBaseObject* object) {
    if (!object || !object->IsClassId(kClassMoveMapEffect) || !object->IsShownAtCursor() ||
        !object->IsSelected())
        return false;
    const auto* map = dynamic_cast<const IMovementMap*>(object);
    return map && map->GetMapData() && map->GetMapData()->Points.size() >= 2;
}

IProject* GetContainerProject(const IObjectsContainer* container) {
    IScene* scene = container ? container->GetScene() : nullptr;
    return scene ? scene->GetProject() : nullptr;
}

void ApplyDefaultObjectSettings(IProject* project, CBaseObject* object) {
    if (project && object)
        project->ApplyDefaultObjectSettings(object);
}

// Equal starts compare as false, the strict ordering that the standard sort and search algorithms
// require. Neither pointer may be null.
bool CompareByStart(const CBaseObject* a, const CBaseObject* b) {
    return a->GetStartTime() < b->GetStartTime();
}

bool CompareByEnd(const CBaseObject* a, const CBaseObject* b) {
    return a->GetEndTime() < b->GetEndTime();
}

bool CompareByRecordedEnd(const CBaseObject* a, const CBaseObject* b) {
    return a->GetRecordedEnd() < b->GetRecordedEnd();
}

// The element comes first and the searched value second, the argument order std::lower_bound
// expects.
bool CompareHandleByStart(const ObjectRef& held, const CBaseObject* object) {
    return held->GetStartTime() < object->GetStartTime();
}

// The pointer refers to the block inside the object's parameters, not to a copy, so it must not
// outlive them.
CLiftGammaGainBase* GetLiftGammaGainBlock(const ObjectRef& object) {
    CBaseEffectsParams* params = object ? object->GetBaseEffectsParams() : nullptr;
    return params ? &params->GetLiftGammaGain() : nullptr;
}

void SetKeyValueAtTimeDouble(int time, int duration, CBaseParameter* parameter, double value,
                             double delta, double origin) {
    SetKeyAtTimeFromDragDouble(time, duration, parameter, value, delta, origin);
}

void SetKeyValueAtTimeInt(int time, int duration, CBaseParameter* parameter, int value, int delta,
                          int origin) {
    SetKeyAtTimeFromDragInt(time, duration, parameter, value, delta, origin);
}

namespace {
// Lists all siblings before going into the children of the first, then of the second, so a child
// does not follow its parent directly. This order differs from that of Flatten.
void DumpLevel(const std::vector<CBaseObject*>& list, int depth, std::string* text) {
    for (const CBaseObject* o : list)
        *text += std::string(static_cast<std::size_t>(depth), ' ') + o->GetTypeAndName() + "\n";
    for (const CBaseObject* o : list)
        DumpLevel(o->GetChildren().GetObjects(), depth + 1, text);
}
} // namespace

// Without a container or layers collection the heading alone is still logged and returned.
std::string LogTree(IObjectsContainer* container) {
    std::string text = "Tree:\n";
    if (container && container->GetLayersCollection())
        DumpLevel(container->GetLayersCollection()->GetObjects(), 0, &text);
    ::qc::log::WriteText(::qc::log::Info, "ContainerDetails", 0, "LogTree", text);
    return text;
}
