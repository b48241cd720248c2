// Gathering the selected objects under a new sprite, and splitting a media object into parts at
// its split markers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorEditing.h"
#include "model/editorcontext/EditorScopes.h"
#include "model/editorcontext/MediaEditAccess.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"

namespace qc::editor {
namespace {

// A new sprite drawing through its image or its children as it sees fit.
ObjectRef NewAutomaticSprite() {
    // Returns an empty reference when the object can't be created, which both callers check.
    ObjectRef sprite = ObjectRef::Attach(CreateObjectByClassID(kClassSprite));
    if (sprite) {
        PropertyValue mode = std::int32_t(2);
        sprite->SetProperty("UseAsContainer", mode);
    }
    return sprite;
}

// Builds the position value used for inserting next to an object. With layers it is the layer's id
// combined with the new-layer flag, otherwise the plain object id.
int PositionOf(CObjectsContainer* c, CBaseObject* o) {
    if (CLayerObject* layer = c->GetLayerOfObject(o))
        return layer->GetObjectId() | kPositionNewLayer;
    return o->GetObjectId();
}

} // namespace

// ---- converting to a sprite --------------------------------------------------------------------

void CEditorContext::ConvertToSprite(bool recordUndo, const std::vector<CBaseObject*>& selection,
                                     bool sceneResolution) {
    // Collects the chosen objects, takes them and their layers out of the level, adds the sprite,
    // and only then hands them over with times relative to it. References move along with the raw
    // pointers, so each pointer taken out of a list has to end up in another one.
    CObjectsContainer* c = m_Container;
    if (!m_Scene || !c)
        return;
    CBaseObject* levelObject = c->GetActiveObject();
    CLayersCollection& level = levelObject ? levelObject->GetChildren() : *c->GetLayersCollection();
    // A copy, because the level's own list is changed below while the positions are still worked
    // out from the old order.
    const std::vector<CBaseObject*> original = level.GetObjects();
    auto selected = [&](CBaseObject* o) {
        return std::find(selection.begin(), selection.end(), o) != selection.end();
    };
    std::vector<CBaseObject*> collected; // each with the level list's reference
    CRectD box{};
    bool haveBox = false;
    std::int64_t first = INT64_MAX, last = INT64_MIN;
    std::size_t firstIndex = original.size();
    for (std::size_t i = 0; i < original.size(); ++i) {
        CBaseObject* o = original[i];
        // Effects and service points stay on the level even when they are selected.
        if (!selected(o) || o->HasKindFlag(kObjEffect) || o->HasKindFlag(kObjServicePoint))
            continue;
        // Taken when the first usable object turns up, so a selection with nothing to gather
        // leaves no undo step.
        if (recordUndo && collected.empty()) {
            c->Snapshot(CUndoInfo(UNDO_GENERAL));
            c->SetModified(1);
        }
        // With sceneResolution the box stays unset and the sprite gets the size of the level
        // instead of the bounds of the objects.
        if (!sceneResolution && o->HasKindFlag(kObjCanvas)) {
            const CRectD r = o->GetRectF();
            if (!haveBox)
                box = r, haveBox = true;
            else
                box = CRectD{std::min(box.left, r.left), std::min(box.top, r.top),
                             std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
        }
        first = std::min<std::int64_t>(first, o->GetStartTime());
        last = std::max<std::int64_t>(last, o->GetEndTime());
        if (collected.empty())
            firstIndex = i;
        collected.push_back(o);
    }
    if (collected.empty())
        return;
    auto isCollected = [&](CBaseObject* o) {
        return std::find(collected.begin(), collected.end(), o) != collected.end();
    };
    // Where the sprite goes: beside the object before the first collected one, else after it.
    int position = -1;
    // With layers the nearest earlier object that stays is preferred and a later one is the
    // fallback. Without layers only a later one is looked for. If none remains the position is -1.
    if (IsLayersMode()) {
        for (std::size_t i = firstIndex; i-- > 0;)
            if (!isCollected(original[i])) {
                position = PositionOf(c, original[i]);
                break;
            }
        if (position == -1)
            for (std::size_t i = firstIndex + 1; i < original.size(); ++i)
                if (!isCollected(original[i])) {
                    position = PositionOf(c, original[i]);
                    break;
                }
    } else {
        for (std::size_t i = firstIndex + 1; i < original.size(); ++i)
            if (!isCollected(original[i])) {
                position = original[i]->GetObjectId();
                break;
            }
    }
    // The selection leaves the objects before they leave the level's list.
    for (CBaseObject* o : collected)
        c->Select(o, 0);
    auto& list = level.GetObjects();
    for (CBaseObject* o : collected)
        list.erase(std::find(list.begin(), list.end(), o));

    std::vector<CLayerObject*> moved; // each with the reference the sprite takes over
    if (IsLayersMode()) {
        std::vector<CLayerObject*> involved;
        for (CBaseObject* o : collected)
            if (CLayerObject* layer = level.GetLayerByObjectID(o->GetObjectId());
                layer && std::find(involved.begin(), involved.end(), layer) == involved.end())
                involved.push_back(layer);
        auto& layers = level.GetLayers();
        bool positioned = false;
        for (CLayerObject* layer : involved) {
            auto& ids = layer->GetObjectIds();
            // A layer counts as whole when the ids on it are either collected or no longer belong
            // to an object, so stale ids don't keep it on the level.
            const bool whole = std::all_of(ids.begin(), ids.end(), [&](int id) {
                return !c->GetObjectByID(id) ||
                       std::any_of(collected.begin(), collected.end(),
                                   [&](CBaseObject* o) { return o->IsObjectId(id); });
            });
            if (whole) {
                layers.erase(std::find(layers.begin(), layers.end(), layer));
                moved.push_back(layer);
                continue;
            }
            // A layer that also holds other objects stays on the level, and the collected ids move
            // to a new layer destined for the sprite.
            auto* split = dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer));
            if (!split)
                continue;
            c->AttachObject(split, levelObject, false);
            for (CBaseObject* o : collected)
                if (layer->HasObjectId(o->GetObjectId())) {
                    std::erase(ids, o->GetObjectId());
                    split->GetObjectIds().push_back(o->GetObjectId());
                }
            moved.push_back(split);
            // The sprite can take the place its objects left if nothing remaining on that layer
            // overlaps its time. With A at 0 to 100 collected and B at 150 staying, it goes on the
            // same layer. The first layer with room wins and replaces the position found earlier.
            if (!positioned && !level.FindOverlappingObjectOnLayer(layer, nullptr, first, last)) {
                position = layer->GetObjectId();
                positioned = true;
            }
        }
    }
    CRectD rect = box;
    if (!haveBox) {
        // Without bounds the sprite fills the opened object's rectangle, or the project's frame on
        // the top level.
        if (levelObject)
            rect = levelObject->GetRectF();
        else
            rect = CRectD{0, 0, double(m_Project ? m_Project->GetWidth() : 0),
                          double(m_Project ? m_Project->GetHeight() : 0)};
    }
    ObjectRef sprite = NewAutomaticSprite();
    bool added = false;
    if (sprite) {
        // Spans the collected objects: a first start of 20 and a last end of 90 give start 20 and
        // duration 70.
        sprite->SetStartAndDuration(int(first), int(last - first), false);
        sprite->SetRect(rect.left, rect.top, rect.right, rect.bottom);
        added = c->Add(sprite.Get(), position);
    }
    if (!added) {
        // Nothing else can take the objects: they go back where they were.
        for (CBaseObject* o : collected)
            list.push_back(o);
        for (CLayerObject* layer : moved)
            level.GetLayers().push_back(layer);
        c->ArrangeObjectsByLayers(&level);
        c->RebuildFlatList();
        return;
    }
    // Parents and start times change only once the sprite is in the container, because the branch
    // above puts the objects back without undoing either. With the sprite at 20, an object at 40
    // is now at 20 inside it.
    for (CBaseObject* o : collected) {
        o->InvalidateCache();
        o->SetParentObject(sprite.Get());
        o->SetStartTime(int(o->GetStartTime() - first));
        c->UpdateObjectAccess(o);
    }
    // The layers' references pass to the sprite along with the pointers, so no count is changed
    // here.
    for (CLayerObject* layer : moved) {
        layer->SetParentObject(sprite.Get());
        sprite->GetChildren().GetLayers().push_back(layer);
    }
    for (CBaseObject* o : collected)
        sprite->GetChildren().GetObjects().push_back(o);
    // Rebuilt after both lists are filled; selection, motion links and layer arranging then work
    // on the finished tree.
    c->RebuildFlatList();
    c->Select(sprite.Get(), 1);
    for (CBaseObject* o : collected)
        sprite->UpdateMotionLinks(o);
    for (CLayerObject* layer : moved)
        c->ArrangeLayerObjects(layer);
    // Listeners are told last, when they find the sprite complete with its children.
    c->Notify(14, sprite.Get(), 0);
    c->Notify(3, sprite.Get(), 2);
}

// ---- splitting by markers
// ------------------------------------------------------------------------

void CEditorContext::SplitByMarkers(CBaseObject* object, bool intoSprite, bool removeSource) {
    IContextCanvas* canvas = GetCanvas();
    CObjectsContainer* c = m_Container;
    IMediaEditAccess* media = object ? MediaEditOf(object) : nullptr;
    if (!canvas || !c || !media || !IsMediaObject(object))
        return;
    const double F = GetFrameRate();
    // Written this way so that a NaN rate is refused too.
    if (!(F > 0))
        return;
    // Keeps the source object alive through its removal from the container further down.
    const ObjectRef hold = ObjectRef::Assign(object);
    const double s = SaneSpeed(media->GetEditSpeed());
    const bool reversed = media->IsReversed();
    const std::int64_t D = object->GetDuration();
    const double t = media->GetInPoint();
    // The source time at the object's end, in milliseconds like the split markers: 100 frames at
    // 25 fps, speed 1 and in-point 0 give 4000.
    const double u = double(D) * 1000.0 / F * s + t;
    std::vector<double> markers;
    for (double m : media->SplitMarkers())
        if (std::isfinite(m) && m >= t && m <= u)
            markers.push_back(m);
    // Each part runs from the previous mark to the next, so the marks have to be ascending.
    std::sort(markers.begin(), markers.end());
    // A closing mark at the object's end, or at the source's end if that comes first, yields the
    // part after the last marker. Without usable markers nothing is split.
    if (!markers.empty())
        markers.push_back(std::min(media->GetSourceLength(false), u));

    std::vector<CBaseObject*> made;
    const ObjectRef previous = ObjectRef::Assign(c->GetActiveObject());
    bool activeChanged = false;
    {
        NotifyOff quiet(c);
        // An object that is open itself is left for its parent's level first, so that the parts
        // are inserted beside it and not inside it.
        if (object == c->GetActiveObject()) {
            c->SetActiveObject(object->GetParentObject(), false, false);
            activeChanged = true;
        }
        // Declared after the notification block, so it runs first on leaving the scope and the
        // level is reopened while notifications are still off.
        AtExit restore([&] { c->SetActiveObject(previous.Get(), false, false); });
        CLayerObject* layer = IsLayersMode() ? c->GetLayerOfObject(object) : nullptr;
        const int layerId = layer ? layer->GetObjectId() : -1;
        if (!markers.empty()) {
            ObjectRef sprite;
            std::int64_t partStart = object->GetStartTime();
            // If the sprite can't be created or inserted, the parts go straight onto the level as
            // though none had been asked for.
            if (intoSprite && (sprite = NewAutomaticSprite())) {
                const double end = markers.back();
                sprite->SetStartAndDuration(
                    int(object->GetStartTime()),
                    int(std::max(0.0, std::ceil(end / s * F / 1000.0 - 1e-9))), false);
                const CRectD r = object->GetRectF();
                sprite->SetRect(r.left, r.top, r.right, r.bottom);
                int position = object->GetObjectId();
                // With layers the sprite takes over the source's layer when the source is to be
                // removed, and otherwise gets a new layer next to it.
                if (IsLayersMode())
                    position =
                        (removeSource || layerId < 0) ? layerId : (layerId | kPositionNewLayer);
                if (canvas->InsertObject(sprite.Get(), position)) {
                    made.push_back(sprite.Get());
                    // Opening the sprite makes the following insertions land inside it, where part
                    // times count from 0.
                    c->SetActiveObject(sprite.Get(), false, false);
                    partStart = 0;
                } else {
                    sprite.Reset();
                }
            }
            const double out = media->GetOutPoint();
            int partsLayer = -1;
            std::int64_t p = 0;
            for (double m : markers) {
                const double frames = (m - t) / s * F / 1000.0;
                // Rounds up to whole frames; the small tolerance keeps a value such as
                // 25.0000000001 from becoming 26. At 25 fps a mark at 2500 ms is frame 62.5 and
                // becomes 63.
                const std::int64_t e = std::int64_t(frames >= 0 ? std::ceil(frames - 1e-9)
                                                                : std::floor(frames + 1e-9));
                // A mark that would make a part shorter than one frame is passed over, and p stays
                // put so that the next part covers its frames.
                if (e < 1 || e - p < 1)
                    continue;
                ObjectRef part = ObjectRef::Attach(object->Clone(0));
                if (!part)
                    break;
                auto& partMarkers = part->GetChildren().GetMarkers();
                partMarkers.clear();
                // The range is half-open, so a marker exactly on a cut goes to one part only, the
                // one starting there. Times are shifted to count from p.
                for (const MarkerRef& marker : object->GetChildren().GetMarkers())
                    if (marker && marker->m_StartTime >= p && marker->m_StartTime < e) {
                        MarkerRef copy = CloneMarker(marker);
                        copy->m_StartTime = int(marker->m_StartTime - p);
                        partMarkers.push_back(copy);
                    }
                if (IMediaEditAccess* partMedia = MediaEditOf(part.Get())) {
                    // Source times come from the rounded frames and not from the mark, so
                    // neighbouring parts meet exactly: frame 63 gives 2520 ms as the end of one
                    // and the start of the next. Neither may pass the original out-point.
                    const double in = std::min(t + double(p) * 1000.0 / F * s, out);
                    const double to = std::min(t + double(e) * 1000.0 / F * s, out);
                    partMedia->SetCutPoints(in, to);
                }
                // Source order runs against time in a reversed clip, so the part for frames 0 to
                // 25 of 100 starts at 75.
                part->SetStartAndDuration(int(partStart + (reversed ? D - e : p)), int(e - p),
                                          false);
                int position;
                // Without layers or a sprite, parts go next to the source object. With layers they
                // go on the source's own layer if it is being removed, and otherwise share one
                // layer that the first part opens.
                if (!IsLayersMode() && !sprite)
                    position = object->GetObjectId();
                else if (removeSource && !sprite && layerId >= 0)
                    position = layerId;
                else if (partsLayer >= 0)
                    position = partsLayer;
                else
                    position = sprite || layerId < 0 ? -1 : (layerId | kPositionNewLayer);
                if (canvas->InsertObject(part.Get(), position)) {
                    made.push_back(part.Get());
                    // Remembers the layer the first part received, so that later parts join it
                    // instead of opening one each.
                    if (partsLayer < 0 && IsLayersMode() && !(removeSource && !sprite))
                        if (CLayerObject* l = c->GetLayerOfObject(part.Get()))
                            partsLayer = l->GetObjectId();
                    part->UpdateShownAtCursor();
                    part->InvalidateCache();
                }
                p = e;
            }
            // The source stays when nothing could be inserted.
            if (removeSource && !made.empty())
                c->Remove(object);
        }
    }
    // Waits until the block has ended, when the earlier level is open again.
    if (activeChanged)
        if (IEditorTimeline* timeline = GetTimeline())
            timeline->UpdateLevelTabs();
    // Runs the duration update for the new objects in the list that holds them, either the
    // parent's children or the top level.
    for (CBaseObject* o : made) {
        CBaseObject* parent = o->GetParentObject();
        CLayersCollection* collection = parent ? &parent->GetChildren() : c->GetLayersCollection();
        CLayersCollection::SetObjectDuration(collection, o, nullptr, nullptr);
    }
    // One report covers the sprite and the parts, since notifications were off while they were
    // inserted.
    NotifyInserted(c, made);
}

} // namespace qc::editor
