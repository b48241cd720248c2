// Removing objects and layers from the container.
#include "model/container/ObjectsContainer.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <vector>

#include "model/container/ContainerHelpers.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "platform/win/Log.h"

using namespace qc::container;

// ---- removing
// ------------------------------------------------------------------------------------------

void CObjectsContainer::PrepareForRemoval(CBaseObject* object, bool subtree) {
    object->DropLayerCache();
    object->GetRemovalMarkers() = {1, 1};
    // Other objects can be bound to this one by its id. The bindings are removed here, while the
    // object is still in the container.
    if (object->HasKindFlag(kObjServicePoint))
        RemoveBoundReferences(&m_Layers, object->GetObjectId(), true);
    if (object->IsClassId(kClassPolyline))
        RemoveBoundReferences(&m_Layers, object->GetObjectId(), false);
    // RemoveAt needs the whole subtree prepared. RemoveAll passes false and calls this for each
    // entry of m_Entities instead.
    if (subtree)
        for (CBaseObject* c : object->GetChildren().GetObjects())
            PrepareForRemoval(c, true);
}

// Takes the id out of every layer of the collection and drops layers left without ids. The whole
// collection is checked, so a layer that was already empty can go as well.
void CObjectsContainer::DropObjectFromLayers(CLayersCollection& collection, int id) {
    auto& layers = collection.GetLayers();
    const bool dropByDefault = Setting("DelLayerIfAllObjectsDeleted", 1) != 0;
    for (auto it = layers.begin(); it != layers.end();) {
        CLayerObject* layer = *it;
        auto& ids = layer->GetObjectIds();
        // Must be read before the erase; afterwards a layer emptied by this removal looks the same
        // as one that was empty before.
        const bool listed = std::find(ids.begin(), ids.end(), id) != ids.end();
        std::erase(ids, id);
        // An empty layer goes on one of three grounds: empty layers are dropped in general, this
        // removal emptied it while RemoveLayer is at work, or the setting is on and the layer was
        // not created by hand. A layer created by hand thus survives an ordinary removal of its
        // last object.
        const bool drop = ids.empty() && (m_bDropEmptyLayers || (m_bDropEmptiedLayers && listed) ||
                                          (dropByDefault && layer->GetManualCreated() == 0));
        if (drop) {
            // The layer may outlive this release when someone else holds it, as RemoveLayer does,
            // so its link to the container is cut first.
            layer->SetParentContainer(nullptr);
            layer->Release();
            it = layers.erase(it);
        } else {
            ++it;
        }
    }
}

// Removes one object together with its children. Whatever depends on the object's old place, such
// as merging and measuring, comes before it leaves the lists; repairing the parent's path and
// rectangle comes after.
CDiagramEntity* CObjectsContainer::RemoveAt(int index) {
    std::lock_guard frame(m_FrameMutex);
    CBaseObject* object = GetObjectAt(index);
    // The active object is refused, so callers that loop until everything is gone must skip it or
    // take it out themselves.
    if (m_bLocked || !object || object == GetActiveObject())
        return nullptr;
    // Keeps the object alive to the end: the list's reference is released below, but its flags are
    // still read after that.
    ObjectRef hold = ObjectRef::Assign(object);
    // Has to run while the object's id is still in its layer, since that is how a tracking shape
    // is recognised.
    MergeIntoPreviousShape(object);
    PrepareForRemoval(object, true);
    Deliver(kEventRemoving, object, -1);
    CBaseObject* parent = object->GetParentObject();
    // Holds the bounds of the moved object at its start time, measured while the motion still
    // exists. For a motion point the moved object is the grandparent, for a motion it is the
    // parent.
    CRectD remembered{};
    bool haveRect = false;
    if (parent && IsMotionPoint(object)) {
        if (CBaseObject* grand = parent->GetParentObject())
            haveRect = grand->GetBoundsWithMotion(grand->GetAbsoluteStartTime(), &remembered);
    } else if (parent && object->HasKindFlag(kObjMotion)) {
        haveRect = parent->GetBoundsWithMotion(parent->GetAbsoluteStartTime(), &remembered);
    }
    if (parent)
        parent->InvalidateCache();
    CLayersCollection& collection = CollectionOf(parent);
    DropObjectFromLayers(collection, object->GetObjectId());
    object->ResetWaveformState();
    OnEntityUnselected(object, 1);
    auto& list = collection.GetObjects();
    // Only an object that the list really held is released, so the reference count is not lowered
    // for a reference the list never had.
    const bool found = std::find(list.begin(), list.end(), object) != list.end();
    if (found) {
        std::erase(list, object);
        object->Release();
    }
    if (parent && object->IsVisible() && object->HasKindFlag(kObjAudioEffect))
        parent->InvalidateWaveforms(2);
    // Comes before the notice, so that a listener asking for objects by index no longer meets the
    // removed one.
    RebuildFlatList();
    Deliver(kEventRemoved, nullptr, 0);
    if (found)
        SetModified(1);
    const bool movement = object->HasKindFlag(kObjMotion) || IsMotionPoint(object);
    if (movement) {
        if (IsMotionPoint(object) && parent) {
            parent->RelinkPathPoints();
            parent->RebuildPath(1);
            UpdateAllObjectsAccess();
            // With the last point gone there is no path left to place the object, so it gets the
            // rectangle it had at its start while the motion was in force.
            if (parent->GetChildren().GetObjects().empty() && parent->GetParentObject() && haveRect)
                parent->GetParentObject()->SetRect(remembered.left, remembered.top,
                                                   remembered.right, remembered.bottom);
        } else {
            UpdateAllObjectsAccess();
        }
    }
    if (object->HasKindFlag(kObjMotion) && parent && haveRect && !IsMotionPoint(object))
        parent->SetRect(remembered.left, remembered.top, remembered.right, remembered.bottom);
    if (movement)
        Redraw();
    DetachFromContainer(object);
    return nullptr;
}

void CObjectsContainer::RemoveAll() {
    std::lock_guard frame(m_FrameMutex);
    if (m_bLocked)
        return;
    SetActiveObject(nullptr, true, true);
    for (CDiagramEntity* e : m_Entities)
        PrepareForRemoval(static_cast<CBaseObject*>(e), false);
    m_Entities.clear();
    m_Selection.clear();
    std::vector<CBaseObject*> objects;
    // The list is emptied before its objects are released, so nothing called during the release
    // can reach an object through it. The layers below are treated the same way.
    objects.swap(m_Layers.GetObjects());
    for (CBaseObject* o : objects) {
        if (!m_bLoading)
            o->ResetWaveformState();
        o->ReleaseCaches();
        DetachFromContainer(o);
        o->Release();
    }
    std::vector<CLayerObject*> layers;
    layers.swap(m_Layers.GetLayers());
    for (CLayerObject* l : layers) {
        l->SetParentContainer(nullptr);
        l->Release();
    }
    RebuildFlatList();
    Deliver(kEventRemoved, nullptr, 2);
}

void CObjectsContainer::RemoveAllSelected() {
    if (m_bLocked)
        return;
    std::vector<ResourceRef> resources;
    // Removing one object can take its children out of the index too, so several entries may
    // vanish at once. Starting again from the new end keeps the index in range.
    for (int i = GetSize() - 1; i >= 0;) {
        CBaseObject* o = GetObjectAt(i);
        if (!o->IsSelected() || o == GetActiveObject()) {
            --i;
            continue;
        }
        // Gathered before the removal, while the object still has its resources, and released
        // after the loop, when a resource shared by two selected objects has lost both users.
        o->CollectResources(&resources, true);
        RemoveAt(i);
        i = GetSize() - 1;
    }
    ReleaseUnusedResources(resources);
}

void CObjectsContainer::RemoveObjects(const std::vector<CBaseObject*>& objects) {
    if (m_bLocked)
        return;
    // Single removals stay silent; the flag is put back after the loop so that the whole batch
    // sends one notice.
    const bool notify = TakeNotifyFlag();
    std::vector<ResourceRef> resources;
    for (CBaseObject* o : objects) {
        ObjectRef hold = ObjectRef::Assign(o);
        o->CollectResources(&resources, true);
        Remove(o);
    }
    m_bNotify = notify;
    Deliver(kEventRemoved, nullptr, 0);
    // Active free shapes and polylines rebuild from their remaining points with the shape classes.
    ReleaseUnusedResources(resources);
}

// The result is made of bits: 1 when an object was removed, 2 when the layer was removed here. An
// empty layer gives 2. A layer with one removable object and the active one gives 3. If the last
// removal already took the layer along, only 1 is left.
int CObjectsContainer::RemoveLayer(CLayerObject* layer) {
    if (m_bLocked || !layer)
        return 0;
    const bool notify = TakeNotifyFlag();
    const bool dropEmptied = std::exchange(m_bDropEmptiedLayers, true);
    // Removing the last object can make the container release the layer while its id list is still
    // being read here.
    LayerRef hold = LayerRef::Assign(layer);
    int result = 0;
    auto& ids = layer->GetObjectIds();
    while (!ids.empty()) {
        const int id = ids.front();
        CBaseObject* object = FindObjectByID(id);
        // Success also requires that the front id has changed. Otherwise the loop would meet the
        // same id for ever, so such an id is erased by hand below.
        if (object && Remove(object) >= 0 && (ids.empty() || ids.front() != id)) {
            result |= 1;
            continue;
        }
        if (!object)
            QC_LOG_FATAL("RemoveLayer: layer has invalid object ID: %s, %i",
                         layer->GetTitle().c_str(), id);
        // An id that cannot be removed (missing, or the active object) leaves the list.
        std::erase(ids, id);
    }
    // Finding the layer again shows whether it is still in the container or has already gone with
    // its last object.
    if (FindLayerByID(layer->GetObjectId()) == layer && ids.empty()) {
        CBaseObject* owner = GetLayerOwner(layer);
        CLayersCollection& collection = CollectionOf(owner);
        auto& layers = collection.GetLayers();
        auto it = std::find(layers.begin(), layers.end(), layer);
        if (it != layers.end()) {
            RemoveLayerAt(&collection, int(it - layers.begin()));
            result |= 2;
        }
    }
    // Both flags are put back here, so a return added between taking them and this point would
    // leave them changed.
    m_bDropEmptiedLayers = dropEmptied;
    m_bNotify = notify;
    return result;
}

// Does not touch the objects named in the layer; RemoveLayer empties the layer before calling it.
void CObjectsContainer::RemoveLayerAt(CLayersCollection* collection, int index) {
    auto& layers = collection->GetLayers();
    if (index < 0 || index >= int(layers.size()))
        return;
    CLayerObject* layer = layers[std::size_t(index)];
    layers.erase(layers.begin() + index);
    layer->SetParentContainer(nullptr);
    layer->Release();
}

void CObjectsContainer::ReleaseAllGridItems() {
    for (CDiagramEntity* e : m_Entities)
        static_cast<CBaseObject*>(e)->ReleaseGridItems();
}

void CObjectsContainer::ReleaseUnusedResources(const std::vector<ResourceRef>& resources) {
    if (!m_pScene || resources.empty() || !m_pReleaser || !m_pReleaser->HasLibrary())
        return;
    m_pReleaser->BeginBatch();
    for (const ResourceRef& r : resources) {
        // Asks about use in all scenes, so the objects must already be out of this one, or their
        // own use would keep the resource.
        if (!r || m_pReleaser->IsUsedByAnyScene(r.Get()))
            continue;
        // An image loses only its cached data, while a LUT is also removed if unused. Other kinds,
        // such as video, are left alone.
        if (r->GetKind() == IResource::kImage) {
            m_pReleaser->ReleaseCachedData(r.Get());
        } else if (r->GetKind() == IResource::kLut) {
            m_pReleaser->RemoveIfUnused(r.Get());
            m_pReleaser->ReleaseCachedData(r.Get());
        }
    }
    m_pReleaser->EndBatch();
}
