// The scene container's undo records: what goes into a record (the whole scene, or only the objects
// an edit names with the layers beside them) and how a record is put back.

#include <algorithm>
#include <chrono>
#include <new>

#include "model/container/ContainerHelpers.h"
#include "model/container/ObjectsContainer.h"
#include "model/filedesc/FileDesc.h"
#include "platform/win/Log.h"

using namespace qc::container;

namespace {

// A change counts as part of the previous one while less than this has passed: 149 ms after the
// newest record's stamp still merges, 150 ms starts a new record.
constexpr std::int64_t kMergeWindowMs = 150;
// Records of objects that were just added (undone by removing them).
constexpr int kUndoAddedObjects = 11;

// Steady time rather than wall time, so setting the system clock neither joins nor splits steps.
// It has no meaning as a date and serves for differences alone.
std::int64_t SteadyMilliseconds() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool HasPointDrivenMotion(const CBaseObject* o) {
    return o->HasKindFlag(kObjPointMotion);
}

// Copies keep the container link of their originals: a copy made while a record is taken or put
// back shares its transition projects with the object it copies.
template <class T> T* CloneOf(T* source) {
    return source ? static_cast<T*>(source->Clone(0)) : nullptr;
}

// Gives -1 for an object that is not in the list. Such a place can end up in a record, and the
// restore clamps it to 0.
int IndexIn(const std::vector<CBaseObject*>& list, const CBaseObject* o) {
    auto it = std::find(list.begin(), list.end(), o);
    return it == list.end() ? -1 : int(it - list.begin());
}

bool HasId(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A null copy, or one that is not a CBaseObject, gives an empty list, because the cast then yields
// null.
std::vector<int> ChildIds(const CDiagramEntity* copy) {
    std::vector<int> ids;
    if (const auto* o = dynamic_cast<const CBaseObject*>(copy))
        for (const CBaseObject* c : o->GetChildren().GetObjects())
            ids.push_back(c->GetObjectId());
    return ids;
}

// Null entries are skipped because a record of an empty layer's change holds a null in place of an
// object copy.
std::vector<int> IdsOf(const std::vector<CDiagramEntity*>& copies) {
    std::vector<int> ids;
    for (const CDiagramEntity* e : copies)
        if (e)
            ids.push_back(e->GetObjectId());
    return ids;
}

} // namespace

// The scene's part of a record: what the base record has no room for.
struct CObjectsContainer::UndoData : CUndoOwnedObject {
    // What the id names depends on the kind. For added, deleted and pasted objects it is the
    // parent whose child list is affected, with -1 for the top level. For a changed object or an
    // empty layer it is that object or layer itself.
    int TargetId = -1;
    int Duration = 0;
    // Stays false when there was no settings host at recording time, so a restore does not write
    // default-made Settings over the host's values.
    bool HasSettings = false;
    SceneUndoValues Settings;
    // Filled by whole-scene records; a partial record leaves the live markers alone.
    std::vector<MarkerRef> Markers;
    // The reference keeps the LUT alive while the record exists, so a LUT dropped from the host
    // can be added again. Uid is what pairs the state with a live LUT on restore.
    struct LutState {
        ResourceRef Resource;
        std::string Uid;
        LutAdjustments Adjustments;
    };
    std::vector<LutState> Luts;
};

// Relies on UndoData being the first owned object, which AddCurrentToStack ensures by adding it
// right after creating the record. Null comes back for a null record, an empty list or a first
// entry of another type.
CObjectsContainer::UndoData* CObjectsContainer::DataOf(CUndoItem* record) {
    return record && !record->m_OwnedObjects.empty()
               ? dynamic_cast<UndoData*>(record->m_OwnedObjects.front().get())
               : nullptr;
}

// ---- recording
// -----------------------------------------------------------------------------------------

void CObjectsContainer::AddCurrentToStack(std::vector<std::unique_ptr<CUndoItem>>& stack,
                                          std::vector<std::unique_ptr<CUndoItem>>& otherStack,
                                          std::optional<CUndoInfo> request) {
    // The destructor below puts the old value back on each early return and on an exception.
    // Saving the old value, not assuming false, keeps nested calls correct.
    const bool inSnapshot = std::exchange(m_bInSnapshot, true);
    struct Restore {
        bool& flag;
        bool value;
        ~Restore() { flag = value; }
    } restore{m_bInSnapshot, inSnapshot};

    // Kept apart from kind, which may be turned into UNDO_GENERAL below, because StoreLutStates
    // still has to know what was asked for.
    const int requestKind = request ? request->m_Kind : UNDO_GENERAL;
    int kind = requestKind;
    CBaseObject* changed = request ? dynamic_cast<CBaseObject*>(request->m_Object) : nullptr;
    // A resource change on a real object skips both checks below: it stays partial even when the
    // partial setting is 0, and it is not dropped when the object is outside the flat list.
    const bool lutRequest = kind == UNDO_CHANGE_OBJECT_RESOURCES && changed;
    if (!lutRequest) {
        // With the setting at 0 the request is widened to a whole-scene record. Otherwise a change
        // to something that is neither in the flat list nor a live layer is ignored, since a
        // restore could not find it by id.
        if (Setting("PartialUndoRedo", 0) == 0)
            kind = UNDO_GENERAL;
        else if (kind == UNDO_CHANGE_OBJECT && changed && !IsInFlatList(changed) &&
                 FindLayerByID(changed->GetObjectId()) != changed)
            return;
    }
    if (m_UndoLimit == 0)
        return;
    const std::int64_t now = m_UndoClock ? m_UndoClock() : SteadyMilliseconds();

    // Merging means adding nothing: the newest record already holds the state from before the
    // first change of the run, so one undo takes back the whole run. A resource request does not
    // enter here, but the record it leaves is stored as UNDO_CHANGE_OBJECT, so a later change can
    // merge into it.
    if (!stack.empty() && kind == UNDO_CHANGE_OBJECT) {
        CUndoItem* newest = stack.back().get();
        // Unsigned, so that a clock that went back never merges.
        if (newest && std::uint64_t(now - newest->m_TimeStamp) < std::uint64_t(kMergeWindowMs) &&
            (newest->m_Kind == UNDO_CHANGE_OBJECT ||
             newest->m_RequestedKind == UNDO_CHANGE_OBJECT) &&
            GetSelectedCount() == newest->m_SelectedCount) {
            // Moving the stamp makes the window slide. Changes at 0, 100 and 200 ms share one
            // record, although 200 ms is beyond the window counted from the first.
            newest->m_TimeStamp = now;
            return;
        }
    }

    // A call without a request takes its text from the default step and ends as a whole-scene
    // record.
    CUndoInfo effective = request ? *request : DefaultUndoStep;
    effective.m_Kind = kind == UNDO_CHANGE_OBJECT_RESOURCES ? UNDO_CHANGE_OBJECT : kind;
    std::unique_ptr<CUndoItem> record;
    // Copies of a large scene are what runs out of memory: the oldest steps of this stack make
    // room, one at a time.
    for (;;) {
        try {
            // Built from scratch on each pass, so a pass cut short by bad_alloc leaves nothing
            // behind in the next one.
            record = std::make_unique<CUndoItem>(effective.m_Text);
            record->m_OwnedObjects.push_back(std::make_unique<UndoData>());
            UndoData* data = DataOf(record.get());
            record->m_PaperSize = m_PaperSize;
            record->m_ActiveObjectId = GetActiveObjectID();
            data->Duration = m_nDuration;
            record->m_Kind = effective.m_Kind;
            record->m_TimeStamp = now;
            // Ids are stored rather than pointers, because a restore replaces objects by fresh
            // copies that carry the same ids.
            for (CBaseObject* o : m_Selection) {
                if (!IsInFlatList(o)) {
                    QC_LOG_ERROR("Selected object was removed");
                    continue;
                }
                record->m_SelectionIds.push_back(o->GetObjectId());
            }
            record->m_SelectedCount = int(record->m_SelectionIds.size());
            // BuildPartial answers null when the edit cannot be described by a few objects. By
            // then it has changed at most the record's text, so the same record can be filled with
            // the whole scene here.
            if (!request || effective.m_Kind == UNDO_GENERAL ||
                !BuildPartial(record.get(), effective, otherStack)) {
                // GetCurrentFromStack picks its path by this kind, so it must be reset from the
                // requested one; otherwise whole-scene copies would be put back as a partial
                // record.
                record->m_Kind = UNDO_GENERAL;
                record->m_SecondIds.clear();
                data->TargetId = -1;
                if (m_pSettingsHost) {
                    data->HasSettings = true;
                    data->Settings = m_pSettingsHost->GetUndoValues();
                }
                for (CLayerObject* layer : m_Layers.GetLayers())
                    record->m_LayerCopies.push_back(CloneOf(layer));
                for (CBaseObject* o : m_Layers.GetObjects())
                    record->m_EntityCopies.push_back(CloneOf(o));
                for (const MarkerRef& m : m_Layers.GetMarkers())
                    data->Markers.push_back(CloneMarker(m));
            }
            // A layer's change is kept as its objects' block record, yet merges as a change.
            if (record->m_Kind != UNDO_GENERAL)
                record->m_RequestedKind = effective.m_Kind;
            // Needs the kind as first requested: a resource request has become UNDO_CHANGE_OBJECT
            // in the record by now, yet stores one LUT instead of the host's full list.
            StoreLutStates(record.get(), requestKind, changed);
            break;
        } catch (const std::bad_alloc&) {
            // The half-made copies go first, as they may be the largest block of memory in play.
            // With no older step left to give up, the edit goes ahead without a record.
            record.reset();
            if (stack.empty())
                return;
            stack.erase(stack.begin());
        }
    }
    stack.push_back(std::move(record));
}

// Works in three stages: the switch collects live objects, their places and the target; then the
// owning collection is settled; then copies are made. A null result asks the caller for a
// whole-scene record, so the refusals come before kind, target and copies are written.
CObjectsContainer::UndoData*
CObjectsContainer::BuildPartial(CUndoItem* record, const CUndoInfo& request,
                                std::vector<std::unique_ptr<CUndoItem>>& otherStack) {
    UndoData* data = DataOf(record);
    int kind = request.m_Kind;
    CBaseObject* changed = dynamic_cast<CBaseObject*>(request.m_Object);
    std::vector<CBaseObject*> objects;
    // One entry longer than the object list when used: the front is the size of the target list,
    // then comes one position per object. Removing the objects at 1 and 3 from a list of five
    // gives {5, 1, 3}.
    std::vector<int> places;
    // True when the request itself settles the target; otherwise the target is worked out below
    // from the common ancestor of the objects.
    bool targetFixed = false;
    int targetId = -1;
    CLayersCollection* collection = nullptr;
    CBaseObject* owner = nullptr;
    bool layerRecord = false;
    // Stored copies of the answered record that become this record's objects (10 answered by 11).
    std::vector<CDiagramEntity*> answeredCopies;

    // Ids that no longer resolve are skipped. The result reports whether the last id was found, so
    // an empty id list counts as a failure.
    auto liveByIds = [&](const std::vector<int>& ids) {
        bool lastFound = false;
        for (int id : ids) {
            CBaseObject* o = FindObjectByID(id);
            lastFound = o != nullptr;
            if (o)
                objects.push_back(o);
        }
        return lastFound;
    };
    auto takeChanged = [&](CBaseObject* target) -> bool {
        if (!target)
            return false;
        if (auto* layer = dynamic_cast<CLayerObject*>(target)) {
            // A layer with objects is recorded through them, as a block record. The target is left
            // open here, so the common ancestor search below finds the owner.
            if (!layer->GetObjectIds().empty()) {
                for (int id : layer->GetObjectIds())
                    if (CBaseObject* o = FindObjectByID(id))
                        objects.push_back(o);
                kind = UNDO_DRAG_TRACK_BLOCKS;
                return true;
            }
            // An empty layer has no object to copy. The record gets a null entity copy as a
            // marker, and the restore then swaps layers alone.
            layerRecord = true;
            owner = GetLayerOwner(layer);
            collection = &CollectionOf(owner);
            targetFixed = true;
            targetId = layer->GetObjectId();
            kind = UNDO_CHANGE_OBJECT;
            return true;
        }
        // Also reached from an answered record, where the request named no object, so changed has
        // to be set for the copy made at the end.
        changed = target;
        owner = target->GetParentObject();
        collection = &CollectionOf(owner);
        targetFixed = true;
        targetId = target->GetObjectId();
        kind = UNDO_CHANGE_OBJECT;
        return true;
    };

    switch (kind) {
    // Records the present state just before the newest record of the other stack is put back, so
    // the step can be reversed. The new record covers what that record is about to touch and takes
    // over its text.
    case UNDO_UNDO_REDO_STATE: {
        if (otherStack.empty() || !otherStack.back() || otherStack.back()->m_Kind == 0)
            return nullptr;
        CUndoItem* answered = otherStack.back().get();
        UndoData* answeredData = DataOf(answered);
        record->m_Text = answered->m_Text;
        switch (answered->m_Kind) {
        case UNDO_DELETE_OBJECTS:
            // The deleted objects are not live now, so the copies held by the answered record
            // stand in for them. After the restore, this record's ids say what to remove again.
            answeredCopies = answered->m_EntityCopies;
            places = answered->m_SecondIds;
            kind = kUndoAddedObjects;
            targetFixed = true;
            targetId = answeredData ? answeredData->TargetId : -1;
            break;
        case kUndoAddedObjects:
        case UNDO_DRAG_TRACK_BLOCKS:
            // For these kinds m_SelectionIds holds the ids of the recorded objects, not the user's
            // selection; the copying stage below sees to that.
            if (!liveByIds(answered->m_SelectionIds))
                return nullptr;
            if (answered->m_Kind == kUndoAddedObjects) {
                kind = UNDO_DELETE_OBJECTS;
                places = answered->m_SecondIds;
            } else {
                kind = UNDO_DRAG_TRACK_BLOCKS;
            }
            break;
        case UNDO_CHANGE_OBJECT: {
            // A null first copy marks a change to an empty layer, which is then found through the
            // stored target id.
            CDiagramEntity* first =
                answered->m_EntityCopies.empty() ? nullptr : answered->m_EntityCopies.front();
            CBaseObject* target = first ? FindObjectByID(first->GetObjectId())
                                        : FindLayerByID(answeredData ? answeredData->TargetId : -1);
            if (!takeChanged(target))
                return nullptr;
            break;
        }
        // Undoing a paste removes whatever was not there before it, so the reverse is a delete
        // record of exactly those objects. If A and B were kept and the list is now A, B, X, the
        // record holds X with places {3, 2}.
        case UNDO_PASTE_ENTITIES: {
            CBaseObject* active = GetActiveObject();
            auto& list = CollectionOf(active).GetObjects();
            std::vector<int> kept;
            if (active) {
                for (CDiagramEntity* copy : answered->m_EntityCopies)
                    if (copy && copy->GetObjectId() == active->GetObjectId())
                        kept = ChildIds(copy);
            } else {
                kept = IdsOf(answered->m_EntityCopies);
            }
            places.push_back(0);
            for (CBaseObject* o : list)
                if (!HasId(kept, o->GetObjectId())) {
                    objects.push_back(o);
                    places.push_back(IndexIn(list, o));
                }
            kind = UNDO_DELETE_OBJECTS;
            break;
        }
        default:
            return nullptr;
        }
        break;
    }
    case UNDO_MOVE_ON_TIMELINE:
    case UNDO_ALIGN_OBJECTS:
    case UNDO_MOVE_OBJECTS:
        // The active object is left out of a timeline move. Objects with point-driven motion force
        // a whole-scene record for timeline moves and alignment, but not for plain moves.
        if (request.m_Objects)
            for (CDiagramEntity* e : *request.m_Objects) {
                auto* o = dynamic_cast<CBaseObject*>(e);
                if (!o || (kind == UNDO_MOVE_ON_TIMELINE && o == GetActiveObject()))
                    continue;
                if (kind != UNDO_MOVE_OBJECTS && HasPointDrivenMotion(o))
                    return nullptr;
                objects.push_back(o);
            }
        if (objects.empty())
            return nullptr;
        kind = UNDO_DRAG_TRACK_BLOCKS;
        break;
    // Blocks are turned into layers by the editor, and the layers into object ids, so without an
    // editor no partial record is possible.
    case UNDO_DRAG_TRACK_BLOCKS: {
        std::vector<CLayerObject*> layers;
        if (!request.m_TrackBlocks || !m_pEditor ||
            !m_pEditor->GetTrackLayers(request.m_TrackBlocks, &layers))
            return nullptr;
        std::vector<int> ids;
        for (CLayerObject* layer : layers)
            ids.insert(ids.end(), layer->GetObjectIds().begin(), layer->GetObjectIds().end());
        if (!liveByIds(ids))
            return nullptr;
        break;
    }
    case UNDO_CHANGE_OBJECT:
        if (changed && !changed->GetEditGroup().empty())
            return nullptr;
        if (!takeChanged(changed))
            return nullptr;
        break;
    case UNDO_PASTE_ENTITIES: {
        if (!m_ClipboardHandler)
            return nullptr;
        // The paste has not happened yet, so the clipboard is examined for what is about to
        // arrive.
        for (CDiagramEntity* e : m_ClipboardHandler->GetData())
            if (auto* o = dynamic_cast<CBaseObject*>(e); o && HasPointDrivenMotion(o))
                return nullptr;
        // The copy of the active object carries its child ids from before the paste. At the top
        // level the copies of the listed objects serve the same purpose; an empty list would leave
        // nothing to compare with, so it goes to a whole-scene record.
        if (CBaseObject* active = GetActiveObject()) {
            objects.push_back(active);
            targetFixed = true;
            targetId = active->GetObjectId();
            owner = active;
            collection = &active->GetChildren();
        } else {
            objects = m_Layers.GetObjects();
            if (objects.empty())
                return nullptr;
            targetFixed = true;
            collection = &m_Layers;
        }
        break;
    }
    case UNDO_DELETE_OBJECTS:
    case kUndoAddedObjects: {
        if (!request.m_Objects)
            return nullptr;
        places.push_back(0);
        std::vector<CLayerObject*> layers;
        // Layers selected on the timeline take precedence over the request's own objects. The
        // index within the layer is provisional and is replaced below for objects that have a
        // parent.
        if (m_pEditor && m_pEditor->GetTimelineSelectedLayers(&layers)) {
            for (CLayerObject* layer : layers)
                for (std::size_t i = 0; i < layer->GetObjectIds().size(); ++i) {
                    CBaseObject* o = FindObjectByID(layer->GetObjectIds()[i]);
                    if (!o)
                        continue;
                    objects.push_back(o);
                    places.push_back(int(i));
                }
        } else {
            for (std::size_t i = 0; i < request.m_Objects->size(); ++i) {
                auto* o = dynamic_cast<CBaseObject*>((*request.m_Objects)[i]);
                if (!o || o == GetActiveObject() || !IsInFlatList(o))
                    continue;
                objects.push_back(o);
                places.push_back(int(i));
            }
        }
        // Place i + 1 belongs to object i, since entry 0 is the list size. Top-level objects keep
        // their provisional index, which the restore does not use for them.
        for (std::size_t i = 0; i < objects.size(); ++i) {
            if (HasPointDrivenMotion(objects[i]))
                return nullptr;
            if (CBaseObject* parent = objects[i]->GetParentObject())
                places[i + 1] = IndexIn(parent->GetChildren().GetObjects(), objects[i]);
        }
        if (objects.empty() || places.size() != objects.size() + 1)
            return nullptr;
        break;
    }
    default:
        return nullptr;
    }

    // The nearest common ancestor of the collected objects.
    if (!targetFixed) {
        // Climbs from the first object's parent until the others are inside as well. Siblings in a
        // group give that group; objects in two groups of one scene give the scene; nothing in
        // common gives null, which means the top level and id -1.
        CBaseObject* ancestor = objects.empty() ? nullptr : objects.front()->GetParentObject();
        for (; ancestor; ancestor = ancestor->GetParentObject())
            if (std::all_of(objects.begin(), objects.end(),
                            [&](CBaseObject* o) { return o->IsDescendantOf(ancestor); }))
                break;
        targetId = ancestor ? ancestor->GetObjectId() : -1;
        owner = ancestor;
    } else if (!collection) {
        // Reached when a target is known by id alone, as when a delete record is answered.
        owner = targetId == -1 ? nullptr : FindObjectByID(targetId);
    }
    if (!collection)
        collection = &CollectionOf(owner);
    // The front is refreshed because places may come from an answered record. Undoing a delete of
    // two out of five starts with three objects, so {5, 1, 3} becomes {3, 1, 3}; the later redo
    // record reads the size again and gets {5, 1, 3}.
    if (!places.empty())
        places.front() = int(collection->GetObjects().size());
    // The last refusal. Partial restores swap the layers of a collection, so one without layers is
    // left to a whole-scene record.
    if (collection->GetLayers().empty())
        return nullptr;

    record->m_Kind = kind;
    data->TargetId = targetId;
    record->m_SecondIds = places;
    switch (kind) {
    case UNDO_CHANGE_OBJECT:
        // The null is a signal, not a failed copy: GetCurrentFromStackPartial tests the first
        // entry before anything else.
        record->m_EntityCopies.push_back(layerRecord ? nullptr : CloneOf(changed));
        break;
    case UNDO_PASTE_ENTITIES:
        for (CBaseObject* o : objects)
            record->m_EntityCopies.push_back(CloneOf(o));
        break;
    default:
        // The caller's selection is replaced by the ids of the recorded objects. They become
        // selected after a restore, and an answering record finds its live objects through them.
        record->m_SelectionIds.clear();
        for (CDiagramEntity* copy : answeredCopies) {
            record->m_EntityCopies.push_back(CloneOf(copy));
            record->m_SelectionIds.push_back(copy->GetObjectId());
        }
        for (CBaseObject* o : objects) {
            record->m_EntityCopies.push_back(CloneOf(o));
            record->m_SelectionIds.push_back(o->GetObjectId());
        }
        break;
    }
    // Only the layers of the one affected collection are kept, which is what ReplaceLayers later
    // exchanges.
    for (CLayerObject* layer : collection->GetLayers())
        record->m_LayerCopies.push_back(CloneOf(layer));
    return data;
}

// For a resource request it stores the LUT on the changed object, if there is one; for other
// requests it stores each LUT the host lists.
void CObjectsContainer::StoreLutStates(CUndoItem* record, int requestKind, CBaseObject* changed) {
    if (!m_pLutHost)
        return;
    UndoData* data = DataOf(record);
    auto store = [&](const ResourceRef& lut) {
        data->Luts.push_back(
            {lut, m_pLutHost->GetUid(lut.Get()), m_pLutHost->GetAdjustments(lut.Get())});
    };
    if (requestKind == UNDO_CHANGE_OBJECT_RESOURCES) {
        if (changed && changed->GetBaseEffectsParams())
            if (ResourceRef lut = changed->GetBaseEffectsParams()->GetLut())
                store(lut);
        return;
    }
    for (const ResourceRef& lut : m_pLutHost->GetLuts()) {
        if (!lut || lut->GetKind() != IResource::kLut)
            continue;
        store(lut);
        const bool used = std::any_of(m_Entities.begin(), m_Entities.end(), [&](auto* e) {
            return !static_cast<CBaseObject*>(e)->FindResourceUses(lut.Get()).empty();
        });
        // Done after the state is stored, for LUTs that no object in the flat list uses.
        if (!used)
            m_pLutHost->ReleaseCachedTables(lut.Get());
    }
}

// ---- restoring
// -----------------------------------------------------------------------------------------

void CObjectsContainer::RestoreLutStates(CUndoItem* record) {
    UndoData* data = DataOf(record);
    if (!m_pLutHost || !data)
        return;
    for (const UndoData::LutState& state : data->Luts) {
        // Live LUTs are matched by uid rather than by pointer. A missing one is added again under
        // its old uid; a present one is written to only when its adjustments differ.
        ResourceRef live;
        for (const ResourceRef& lut : m_pLutHost->GetLuts())
            if (lut && m_pLutHost->GetUid(lut.Get()) == state.Uid) {
                live = lut;
                break;
            }
        if (!live) {
            m_pLutHost->AddResource(state.Resource.Get(), state.Uid);
            m_pLutHost->AssignAdjustments(state.Resource.Get(), state.Adjustments);
        } else if (!m_pLutHost->AdjustmentsEqual(m_pLutHost->GetAdjustments(live.Get()),
                                                 state.Adjustments)) {
            m_pLutHost->AssignAdjustments(live.Get(), state.Adjustments);
        }
    }
    for (const ResourceRef& lut : m_pLutHost->GetLuts())
        if (lut && lut->GetKind() == IResource::kLut)
            m_pLutHost->RemoveIfUnused(lut.Get());
}

// Takes the newest record off the stack and puts it back, then rebuilds the flat list, selection
// and active object. An empty stack skips the restore, but still closes the active object, clears
// the selection and sends the event.
void CObjectsContainer::GetCurrentFromStack(std::vector<std::unique_ptr<CUndoItem>>& stack) {
    const bool restoring = std::exchange(m_bRestoringUndo, true);
    const bool notify = TakeNotifyFlag();
    m_bLoading = true;
    // Closed before objects are replaced, and reopened by id at the end, when the object may be a
    // different instance.
    SetActiveObjectByID(-1);
    std::vector<int> select;
    int reopen = -1;
    if (!stack.empty()) {
        std::vector<CFileDesc*> files;
        CollectMediaFiles(&files);
        // These references keep media files alive while the objects using them are removed, so the
        // comparison further down still has valid files to look at.
        std::vector<qc::TRef<CFileDesc>> before;
        for (CFileDesc* f : files)
            before.emplace_back(f);
        // Popped before use, so the stack no longer holds the record while the scene is being
        // changed.
        std::unique_ptr<CUndoItem> record = std::move(stack.back());
        stack.pop_back();
        UndoData* data = DataOf(record.get());
        // A null record stands for an empty scene.
        if (!record) {
            RemoveAll();
            m_Layers.GetMarkers().clear();
        } else if (record->m_Kind != UNDO_GENERAL) {
            GetCurrentFromStackPartial(record.get());
            // The partial restore may have selected or replaced objects on the way; the wanted
            // selection is carried in ids and applied at the end.
            ClearSelectionList();
            select = record->m_SelectionIds;
        } else {
            RemoveAll();
            m_Layers.GetMarkers().clear();
            for (CDiagramEntity* stored : record->m_LayerCopies) {
                auto* layer = static_cast<CLayerObject*>(stored->Clone(0));
                AttachObject(layer, nullptr, false);
                layer->SetParentObject(nullptr);
                m_Layers.GetLayers().push_back(layer);
            }
            for (CDiagramEntity* stored : record->m_EntityCopies) {
                // ObjectRef takes over the clone's first reference and drops it at the end of the
                // loop body.
                ObjectRef fresh = ObjectRef::Attach(static_cast<CBaseObject*>(stored->Clone(0)));
                Add(fresh.Get(), -1);
            }
            if (data)
                for (const MarkerRef& m : data->Markers)
                    m_Layers.GetMarkers().push_back(CloneMarker(m));
            if (m_pProjectHost) {
                // Paper size is shared by the scenes of a project, so with a project host each
                // container gets it; without one, just this scene does.
                for (CObjectsContainer* scene : m_pProjectHost->GetSceneContainers())
                    if (scene)
                        scene->SetVirtualSize(record->m_PaperSize);
                m_pProjectHost->SetResolution(record->m_PaperSize);
            } else {
                m_PaperSize = record->m_PaperSize;
            }
            if (data) {
                m_nDuration = data->Duration;
                if (m_pSettingsHost && data->HasSettings)
                    m_pSettingsHost->SetUndoValues(data->Settings);
            }
            select = record->m_SelectionIds;
        }
        if (record) {
            // Comes after the objects are back, because the closing pass asks the host to remove
            // unused LUTs and has to see the restored uses.
            RestoreLutStates(record.get());
            reopen = record->m_ActiveObjectId;
        }
        files.clear();
        CollectMediaFiles(&files);
        const int mode = Setting("FilesCloseMode", 1);
        // Compares the files used before and after: with A and B before and A alone after, B is
        // released, through the callback if one is set.
        for (const auto& file : before)
            if (std::find(files.begin(), files.end(), file.Get()) == files.end()) {
                if (m_MediaFileRelease)
                    m_MediaFileRelease(file.Get(), mode);
                else
                    file->FreeResources(mode);
            }
    }
    m_bLoading = false;
    m_bNotify = notify;
    // From here on objects are looked up by id, so the flat list must first reflect the restored
    // tree.
    RebuildFlatList();
    ClearSelectionList();
    for (CDiagramEntity* e : m_Entities)
        if (e->IsSelected() && !HasId(select, e->GetObjectId()))
            e->SetSelected(0);
    // OnEntitySelected runs even for objects already flagged as selected, because the selection
    // list was emptied above. Ids without a live object are skipped.
    for (int id : select)
        if (CBaseObject* o = FindObjectByID(id)) {
            if (!o->IsSelected())
                o->SetSelected(1);
            OnEntitySelected(o);
        }
    if (reopen != -1)
        SetActiveObjectByID(reopen);
    // Put back before the event goes out, so handlers see the value from before this call.
    m_bRestoringUndo = restoring;
    Deliver(kEventRestored, nullptr, 0);
}

void CObjectsContainer::ReplaceLayers(CLayersCollection& collection,
                                      const std::vector<CDiagramEntity*>& layers,
                                      CBaseObject* owner) {
    // Caches go before the layers they were made from are released. Each layer is also unlinked
    // from the container first, as someone else may still hold a reference to it.
    for (CBaseObject* o : collection.GetObjects())
        o->DropLayerCache();
    for (CLayerObject* layer : collection.GetLayers()) {
        layer->SetParentContainer(nullptr);
        layer->Release();
    }
    collection.GetLayers().clear();
    for (CDiagramEntity* stored : layers) {
        // The list takes over the clone's first reference, so there is no AddRef; the record's own
        // copy stays untouched.
        auto* layer = static_cast<CLayerObject*>(stored->Clone(0));
        layer->SetParentContainer(this);
        layer->SetParentObject(owner);
        collection.GetLayers().push_back(layer);
    }
}

void CObjectsContainer::RefreshCollection(CLayersCollection& collection, bool arrange) {
    for (CBaseObject* o : collection.GetObjects()) {
        o->DropLayerCache();
        o->InvalidateFromHere();
    }
    if (arrange)
        ArrangeObjectsByLayers(&collection);
}

namespace {
// Puts a fresh copy in place of a live object in its parent's list (or the top-level list).
void ReplaceInList(std::vector<CBaseObject*>& list, CBaseObject* live, CBaseObject* fresh) {
    auto it = std::find(list.begin(), list.end(), live);
    if (it == list.end())
        return;
    // The parent is read before live is released. The list's reference to live is given up, and
    // the clone's first reference takes its place.
    fresh->SetParentObject(live->GetParentObject());
    *it = fresh;
    DetachFromContainer(live);
    live->Release();
}
} // namespace

// Puts back a partial record: first the layers of the affected collection, then the objects
// according to kind. The work goes by ids, since the recorded objects may have been replaced since
// the record was made.
void CObjectsContainer::GetCurrentFromStackPartial(CUndoItem* record) {
    UndoData* data = DataOf(record);
    if (!record || !data)
        return;
    // Objects may be replaced or removed below; the caller selects again by ids.
    ClearSelectionList();
    const auto& copies = record->m_EntityCopies;
    const int kind = record->m_Kind;
    if (!copies.empty() && !copies.front()) {
        CLayerObject* layer = FindLayerByID(data->TargetId);
        // Looked up before ReplaceLayers, which releases the very layer the owner is derived from.
        CBaseObject* owner = layer ? GetLayerOwner(layer) : nullptr;
        ReplaceLayers(CollectionOf(owner), record->m_LayerCopies, owner);
        return;
    }
    CBaseObject* changed = copies.empty() ? nullptr : FindObjectByID(copies.front()->GetObjectId());
    // For these kinds the first object may not exist now, so the parent comes from the stored
    // target. For the others the live object tells its parent; in a change record the target id is
    // the object itself and would be the wrong owner.
    const bool byTarget =
        kind == UNDO_DELETE_OBJECTS || kind == kUndoAddedObjects || kind == UNDO_PASTE_ENTITIES;
    CBaseObject* owner = byTarget
                             ? (data->TargetId == -1 ? nullptr : FindObjectByID(data->TargetId))
                             : (changed ? changed->GetParentObject() : nullptr);
    if (!changed && (kind == UNDO_DRAG_TRACK_BLOCKS || kind == UNDO_CHANGE_OBJECT)) {
        QC_LOG_ERROR("Call tmp->GetParentLayersCollection() when tmp is NULL.\nPossible reason: "
                     "changed object was auto-removed (f.e. text object when we input some data "
                     "then delete all and click outside.\n Fall back to manual insertion.");
        // The object that had to be replaced is gone, so its parent cannot be asked. The object
        // that was active at recording time takes that role, or the top level if there was none.
        CBaseObject* holder =
            record->m_ActiveObjectId == -1 ? nullptr : FindObjectByID(record->m_ActiveObjectId);
        CLayersCollection& collection = CollectionOf(holder);
        ReplaceLayers(collection, record->m_LayerCopies, holder);
        for (CDiagramEntity* stored : copies) {
            ObjectRef fresh = ObjectRef::Attach(static_cast<CBaseObject*>(stored->Clone(0)));
            if (holder) {
                AttachObject(fresh.Get(), holder, false);
                fresh->SetParentObject(holder);
                auto& list = holder->GetChildren().GetObjects();
                list.insert(list.begin(), fresh.Get());
                // The list stores a plain pointer and ObjectRef drops its reference at the end of
                // the pass, so the list needs one of its own.
                fresh->AddRef();
            } else {
                Add(fresh.Get(), -1);
            }
        }
        RefreshCollection(collection, true);
        return;
    }
    ReplaceLayers(CollectionOf(owner), record->m_LayerCopies, owner);
    // Returns the copy with its first reference, which the list that receives it takes over.
    auto freshCopy = [&](CDiagramEntity* stored, CBaseObject* parent) {
        auto* fresh = static_cast<CBaseObject*>(stored->Clone(0));
        AttachObject(fresh, parent, false);
        fresh->SetParentObject(parent);
        return fresh;
    };
    switch (kind) {
    case UNDO_DELETE_OBJECTS:
        if (owner) {
            auto& list = owner->GetChildren().GetObjects();
            const auto count = std::size_t(
                std::max(0, record->m_SecondIds.empty() ? 0 : record->m_SecondIds.front()));
            // Null padding lets copies land correctly even when they come out of order. With C, B,
            // A at places 2, 1, 0 and an empty list padded to three, the inserts give A, B, null,
            // C and more nulls, which shrinks to A, B, C. Without padding, C would be clamped to 0
            // and B would follow it.
            if (list.size() < count)
                list.resize(count, nullptr);
            for (std::size_t i = 0; i < copies.size(); ++i) {
                // A copy without a stored place goes to the end, and the clamp turns -1 into 0 and
                // keeps the iterator inside the list.
                const int at = i + 1 < record->m_SecondIds.size() ? record->m_SecondIds[i + 1]
                                                                  : int(list.size());
                const auto pos = std::size_t(std::clamp(at, 0, int(list.size())));
                list.insert(list.begin() + std::ptrdiff_t(pos), freshCopy(copies[i], owner));
            }
            std::erase(list, nullptr);
        } else {
            for (CDiagramEntity* stored : copies) {
                // At the top level the stored places are not used; Add is given -1 for each copy.
                ObjectRef fresh = ObjectRef::Attach(static_cast<CBaseObject*>(stored->Clone(0)));
                Add(fresh.Get(), -1);
            }
        }
        break;
    case kUndoAddedObjects:
        for (CDiagramEntity* stored : copies)
            if (CBaseObject* live = FindObjectByID(stored->GetObjectId()))
                Remove(live);
        break;
    case UNDO_DRAG_TRACK_BLOCKS:
    case UNDO_CHANGE_OBJECT: {
        // Remembered as an id because the loop can release the owner itself, after which the
        // pointer must not be used.
        const int ownerId = owner ? owner->GetObjectId() : -1;
        for (CDiagramEntity* stored : copies) {
            CBaseObject* live = FindObjectByID(stored->GetObjectId());
            if (!live)
                continue;
            // Asked for each object, since a block record can span several parents below the
            // common ancestor.
            CBaseObject* parent = live->GetParentObject();
            ReplaceInList(CollectionOf(parent).GetObjects(), live, freshCopy(stored, parent));
            // The replaced object and its sub-tree may be gone (a stored child of it now lives
            // in the fresh copy): the next id is looked up in the tree as it now stands.
            RebuildFlatList();
            if (kind == UNDO_CHANGE_OBJECT)
                break;
        }
        // The owner may have been one of the replaced objects, or inside one.
        if (ownerId != -1)
            owner = FindObjectByID(ownerId);
        break;
    }
    case UNDO_PASTE_ENTITIES: {
        std::vector<int> kept;
        std::vector<CBaseObject*> drop;
        if (owner) {
            for (CDiagramEntity* stored : copies)
                if (stored && stored->GetObjectId() == owner->GetObjectId())
                    kept = ChildIds(stored);
            drop = owner->GetChildren().GetObjects();
        } else {
            kept = IdsOf(copies);
            drop = m_Layers.GetObjects();
        }
        // Walks a copy of the list because Remove alters the live one. If the stored copy had
        // children 4 and 7 and the list now has 4, 7 and 9, only 9 is removed.
        for (CBaseObject* o : drop)
            if (!HasId(kept, o->GetObjectId()))
                Remove(o);
        break;
    }
    default:
        break;
    }
    // Replacing one changed object in place needs no new arrangement by layers, so that case just
    // drops caches and invalidates. The pointer changed may already be released here; it is
    // compared with null and must not be dereferenced.
    RefreshCollection(CollectionOf(owner), !(kind == UNDO_CHANGE_OBJECT && changed));
}
