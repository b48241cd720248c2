// The container's look-ups, positions and access rights of its objects.
#include "model/container/ObjectsContainer.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/container/ContainerHelpers.h"
#include "model/filedesc/FileDesc.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "platform/win/Log.h"

using namespace qc::container;

// ---- look-ups
// ------------------------------------------------------------------------------------------

CBaseObject* CObjectsContainer::GetObjectAt(int index) const {
    // The cast is unchecked, as in the loops over m_Entities below, so the container must hold
    // nothing but CBaseObject entities. Add refuses other ones.
    return static_cast<CBaseObject*>(GetAt(index));
}

// Finds the first entity with the id in flat order, or null. Long lists use an index from id to
// position that is extended lazily and checked at each hit, with a plain search behind it.
CBaseObject* CObjectsContainer::FindObjectByID(int id) {
    const auto search = [&]() -> CBaseObject* {
        for (CDiagramEntity* e : m_Entities)
            if (static_cast<CBaseObject*>(e)->IsObjectId(id))
                return static_cast<CBaseObject*>(e);
        return nullptr;
    };
    // A short list costs less searched than indexed.
    constexpr std::size_t kIndexedFrom = 64;
    if (m_Entities.size() < kIndexedFrom)
        return search();
    // A lookup also writes the index, so even callers that only read need the lock.
    std::lock_guard lock(m_IdIndexLock);
    // A rebuilt or shortened list makes the stored positions useless, so indexing starts again
    // from 0. It also keeps the positions within the list's bounds.
    if (m_IdIndexRebuilds != m_nFlatListRebuilds || m_Entities.size() < m_IdIndexed) {
        m_IdPositions.clear();
        m_IdIndexed = 0;
        m_IdIndexRebuilds = m_nFlatListRebuilds;
    }
    // Entities appended since the last lookup are the only ones read: with 80 of 100 indexed, 20
    // are added. try_emplace keeps the earlier position when an id occurs twice, which matches the
    // plain search.
    for (; m_IdIndexed < m_Entities.size(); ++m_IdIndexed)
        m_IdPositions.try_emplace(static_cast<CBaseObject*>(m_Entities[m_IdIndexed])->GetObjectId(),
                                  m_IdIndexed);
    if (auto it = m_IdPositions.find(id); it != m_IdPositions.end()) {
        auto* o = static_cast<CBaseObject*>(m_Entities[it->second]);
        if (o->IsObjectId(id))
            return o;
    }
    // Not indexed, or the list changed under the index (entities moved, an id changed): the
    // search answers, and a found object means the index is taken in afresh next time.
    CBaseObject* found = search();
    // This value cannot match the count of rebuilds in practice, so the next lookup starts the
    // index anew. An id that is nowhere in the list leaves the index as it is.
    if (found)
        m_IdIndexRebuilds = ~std::uint64_t(0);
    return found;
}

// The id -1 stands for the active object here, but not in FindObjectByID. An object that has not
// been given an id also carries -1, so such an id leads to the active object instead.
CBaseObject* CObjectsContainer::GetObjectByID(int id) {
    return id == -1 ? GetActiveObject() : FindObjectByID(id);
}

// Appends the objects in the order of the ids, repeating an object whose id is repeated and
// skipping ids that are not found. The output is therefore not always as long as the input.
void CObjectsContainer::GetObjectsByIDs(const std::vector<std::int32_t>& ids,
                                        std::vector<CBaseObject*>* out) {
    // A few ids cost less searched one by one than an index of the whole list.
    constexpr std::size_t kSearchedOneByOne = 8;
    if (ids.size() <= kSearchedOneByOne) {
        IObjectsContainer::GetObjectsByIDs(ids, out);
        return;
    }
    // The first entity of each id in the flat list, as FindObjectByID finds it.
    std::unordered_map<int, CBaseObject*> byId;
    byId.reserve(m_Entities.size());
    for (CDiagramEntity* e : m_Entities)
        byId.try_emplace(static_cast<CBaseObject*>(e)->GetObjectId(), static_cast<CBaseObject*>(e));
    for (std::int32_t id : ids) {
        // As in GetObjectByID, -1 gives the active object, and nothing is added if there is none.
        if (id == -1) {
            if (CBaseObject* active = GetActiveObject())
                out->push_back(active);
            continue;
        }
        if (auto it = byId.find(id); it != byId.end())
            out->push_back(it->second);
    }
}

// Returns the first match in flat order, or an empty reference.
ObjectRef CObjectsContainer::FindObjectByClass(int classId) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->GetClassId() == classId)
            return ObjectRef::Assign(static_cast<CBaseObject*>(e));
    return {};
}

// Titles have to match exactly, and the first match in flat order wins. Test the result for -1
// before passing it on, as GetObjectByID would take it for the active object.
int CObjectsContainer::FindObjectIDByTitle(const std::string& title) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->GetTitle() == title)
            return static_cast<CBaseObject*>(e)->GetObjectId();
    return -1;
}

CLayerObject* CObjectsContainer::FindLayerByID(int id) const {
    return m_Layers.FindLayerByID(id);
}

CLayerObject* CObjectsContainer::GetLayerByObjectID(int id) const {
    return m_Layers.GetLayerByObjectID(id);
}

// Goes by the object's id, so the object must already have the id that its layer lists.
CLayerObject* CObjectsContainer::GetLayerOfObject(const CBaseObject* object) {
    return object ? GetLayerByObjectID(object->GetObjectId()) : nullptr;
}

// With an active object, this is the collection of its children, otherwise the top-level one. The
// pointer refers into the object or the container and is not to be kept beyond their lives.
CLayersCollection* CObjectsContainer::GetActiveLayersCollection() {
    return m_pActiveObject ? &m_pActiveObject->GetChildren() : &m_Layers;
}

CBaseObject* CObjectsContainer::GetLayerOwner(const CLayerObject* layer) const {
    return FindLayerOwner(m_Layers.GetObjects(), layer);
}

CBaseObject* CObjectsContainer::GetParentObject(const CBaseObject* object) const {
    return FindParentObject(m_Layers.GetObjects(), object);
}

// Prefers the object that starts soonest at or after the time, however far off. At 1000, an object
// starting at 5000 wins over one that ended at 990. When none starts later, the nearest start or
// end decides. On a tie the earlier entry in the list wins, and an empty list gives an empty
// reference.
ObjectRef CObjectsContainer::FindNearestObject(const std::vector<CBaseObject*>& list, int time) {
    CBaseObject* best = nullptr;
    std::int64_t bestDistance = 0;
    for (CBaseObject* o : list)
        if (o->GetStartTime() >= time &&
            (!best || std::int64_t(o->GetStartTime()) - time < bestDistance)) {
            best = o;
            // The difference is taken in 64 bits, since two int times far apart could overflow.
            bestDistance = std::int64_t(o->GetStartTime()) - time;
        }
    if (!best)
        for (CBaseObject* o : list) {
            const std::int64_t d = std::min(std::llabs(std::int64_t(o->GetStartTime()) - time),
                                            std::llabs(o->GetEndTime() - time));
            if (!best || d < bestDistance) {
                best = o;
                bestDistance = d;
            }
        }
    return ObjectRef::Assign(best);
}

namespace {
// The first pass counts one end of each object, so that objects that touch do not both match. With
// A from 0 to 100 and B from 100 to 200, time 100 gives B, or A with endInclusive. The second
// pass, run when inclusive is set and nothing was found, counts both ends: time 200 then gives B.
ObjectRef FindAtTime(const std::vector<CBaseObject*>& list, int time, bool inclusive,
                     bool endInclusive) {
    for (CBaseObject* o : list) {
        const bool inside = endInclusive ? o->GetStartTime() < time && time <= o->GetEndTime()
                                         : o->GetStartTime() <= time && time < o->GetEndTime();
        if (inside)
            return ObjectRef::Assign(o);
    }
    if (inclusive)
        for (CBaseObject* o : list)
            if (o->GetStartTime() <= time && time <= o->GetEndTime())
                return ObjectRef::Assign(o);
    return {};
}
} // namespace

ObjectRef CObjectsContainer::FindObjectAtTime(const std::vector<CBaseObject*>& list, int time,
                                              bool inclusive) {
    return FindAtTime(list, time, inclusive, false);
}

ObjectRef CObjectsContainer::FindObjectAtTimeEndInclusive(const std::vector<CBaseObject*>& list,
                                                          int time, bool inclusive) {
    return FindAtTime(list, time, inclusive, true);
}

// An object that ends exactly at from is left out, while one that starts exactly at to is taken.
// For 100 to 200, an object from 0 to 100 is out and one from 200 to 300 is in.
std::vector<CBaseObject*>
CObjectsContainer::CollectObjectsInRange(const std::vector<CBaseObject*>& list, int from, int to) {
    std::vector<CBaseObject*> out;
    for (CBaseObject* o : list)
        if (o->GetStartTime() <= to && o->GetEndTime() > from)
            out.push_back(o);
    return out;
}

// Appends without clearing the list, so the result is also true if the list already had entries.
// The pointers carry no reference, unlike those of CollectObjectsOfClass.
bool CObjectsContainer::CollectObjectsOfClassRaw(std::vector<CBaseObject*>* out,
                                                 int classId) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->GetClassId() == classId)
            out->push_back(static_cast<CBaseObject*>(e));
    return !out->empty();
}

bool CObjectsContainer::CollectObjectsOfClass(std::vector<ObjectRef>* out, int classId) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->GetClassId() == classId)
            out->push_back(ObjectRef::Assign(static_cast<CBaseObject*>(e)));
    return !out->empty();
}

bool CObjectsContainer::CollectObjectsWithKindFlag(std::vector<ObjectRef>* out,
                                                   std::uint64_t flag) const {
    for (CDiagramEntity* e : m_Entities)
        if (e->HasKindFlags(flag))
            out->push_back(ObjectRef::Assign(static_cast<CBaseObject*>(e)));
    return !out->empty();
}

namespace {
// Chooses the entities that the two methods below measure. It looks at the canvas flag and not at
// whether an entity is selected.
bool IsCanvasObject(const CDiagramEntity* e) {
    return e->HasKindFlags(kObjCanvas);
}
} // namespace

POINT CObjectsContainer::GetSelectionBounds() const {
    return GetContentOriginOf(IsCanvasObject);
}

SIZE CObjectsContainer::GetSelectionCenter() const {
    return GetContentSizeOf(IsCanvasObject);
}

// Lists each file once, even when several objects play it. The output may already hold files, and
// these are not repeated either.
void CObjectsContainer::CollectMediaFiles(std::vector<CFileDesc*>* out) const {
    auto add = [out](const CBaseObject* o) {
        const auto* owner = dynamic_cast<const IMediaFileOwner*>(o);
        CFileDesc* file = owner ? owner->GetMediaFileDesc() : nullptr;
        if (file && std::find(out->begin(), out->end(), file) == out->end())
            out->push_back(file);
    };
    for (CDiagramEntity* e : m_Entities) {
        auto* o = static_cast<CBaseObject*>(e);
        if (o->HasKindFlag(kObjVideo) || o->IsClassId(kClassAudio))
            add(o);
    }
}

void CObjectsContainer::ReleaseMediaFiles() {
    std::vector<CFileDesc*> released;
    for (CDiagramEntity* e : m_Entities) {
        auto* o = static_cast<CBaseObject*>(e);
        if (!o->HasKindFlag(kObjVideo) && !o->IsClassId(kClassAudio))
            continue;
        auto* owner = dynamic_cast<IMediaFileOwner*>(o);
        CFileDesc* file = owner ? owner->GetMediaFileDesc() : nullptr;
        if (!file)
            continue;
        // Pending reads are finished for every owner before any file is freed. Objects can share
        // one file, so freeing it within this loop could take it away while another object still
        // reads from it.
        owner->FinishPendingReads();
        if (std::find(released.begin(), released.end(), file) == released.end())
            released.push_back(file);
    }
    for (CFileDesc* file : released)
        file->FreeResources(1);
}

// Gives an empty result for a null item and for an item that shows no marker.
std::optional<CLayersCollection::MarkerHit>
CObjectsContainer::FindMarkerOfTrackItem(const ITimelineItem* item) const {
    MarkerRef marker = item ? item->GetShownMarker() : MarkerRef{};
    if (!marker)
        return std::nullopt;
    return m_Layers.FindMarker(nullptr, marker);
}

// Brings the listed objects to the front in the order of the reference by swapping. With the
// reference C, A the list A, B, C becomes C, B, A and then C, A, B. Objects outside the reference
// stay in the list but may lose their order among themselves. The reference should name each
// object once.
void CObjectsContainer::ReorderLike(const std::vector<CBaseObject*>& reference,
                                    std::vector<CBaseObject*>* list) const {
    std::size_t front = 0;
    for (CBaseObject* r : reference) {
        auto it = std::find(list->begin(), list->end(), r);
        if (it == list->end())
            continue;
        std::iter_swap(it, list->begin() + std::ptrdiff_t(front++));
    }
}

// Adds the set's objects to the list in flat order without clearing it first. With the flat order
// A, B, C and the set C, A, it appends A, C; with reverse it puts C, A ahead of what the list
// already holds. Objects that are not in the flat list are dropped.
void CObjectsContainer::SortByFlatOrder(const std::vector<CBaseObject*>& set,
                                        std::vector<CBaseObject*>* list, bool reverse) const {
    for (CDiagramEntity* e : m_Entities) {
        auto* o = static_cast<CBaseObject*>(e);
        if (std::find(set.begin(), set.end(), o) == set.end())
            continue;
        if (reverse)
            list->insert(list->begin(), o);
        else
            list->push_back(o);
    }
}

// ---- positions and access
// ------------------------------------------------------------------------------

void CObjectsContainer::UpdateObjectPosition(CBaseObject* object) {
    // The object moves to where its trajectory puts it at the current frame; children with kind
    // flag 4 follow their parent.
    if (object)
        object->UpdatePositionAtTime();
}

bool CObjectsContainer::IsMixDetachedDrag(const CBaseObject* object) const {
    const ITimelineBlocksHost* host = GetTimelineBlocksHost();
    return host && host->IsMixDetachedDrag(object);
}

// An empty result means that there is no timeline host, or that the host has no answer, so callers
// must not read it as unselected.
std::optional<bool> CObjectsContainer::GetTimelineBlockSelection(const CBaseObject* object) const {
    const ITimelineBlocksHost* host = GetTimelineBlocksHost();
    return host ? host->GetTimelineBlockSelection(object) : std::nullopt;
}

void CObjectsContainer::OnParametersChanged(CBaseObject* object,
                                            const std::vector<CBaseParameter*>& parameters) {
    if (ITimelineBlocksHost* host = GetTimelineBlocksHost())
        host->OnParametersChanged(object, parameters);
}

// Starts from the objects without a parent and leaves the children to follow them.
void CObjectsContainer::UpdateAllPositions() {
    for (CDiagramEntity* e : m_Entities)
        if (!static_cast<CBaseObject*>(e)->GetParentObject())
            UpdateObjectPosition(static_cast<CBaseObject*>(e));
}

// Sets the system lock and the frozen position from the object's relation to the active object.
// The active object and its children are unlocked if they are shown at the cursor, and anything
// else is locked. The result goes stale when the active object or the parent changes, so it has to
// be computed again then.
void CObjectsContainer::UpdateObjectAccess(CBaseObject* object) {
    if (!object)
        return;
    CBaseObject* active = GetActiveObject();
    CBaseObject* parent = object->GetParentObject();
    // With nothing active, both pointers are null for a top-level object, so the top level counts
    // as children of the active object and can be edited. A motion point lies one level deeper,
    // under the trajectory, so its grandparent is compared too.
    const bool childOfActive = parent == active || (IsMotionPoint(object) && parent &&
                                                    parent->GetParentObject() == active);
    if (object == active) {
        object->SetPositionFrozen(object->HasKindFlag(kObjMovableWhileActive) ? 0 : 1);
        object->SetSystemLock(object->UpdateShownAtCursor() ? 0 : 1);
    } else if (childOfActive) {
        object->SetSystemLock(object->UpdateShownAtCursor() ? 0 : 1);
        object->SetPositionFrozen(0);
    } else {
        object->SetSystemLock(1);
        object->SetPositionFrozen(0);
    }
}

void CObjectsContainer::UpdateAllObjectsAccess() {
    for (CDiagramEntity* e : m_Entities)
        UpdateObjectAccess(static_cast<CBaseObject*>(e));
    UpdateAllPositions();
}

// Gives a sort key made of the layer's index and the start time. The layers are those of the first
// non-null entity's parent, or the top-level ones if it has none, so all entities of one call are
// measured against the same collection. An entity that is not a CBaseObject gets the default key.
ClipboardOrder
CObjectsContainer::GetClipboardOrder(const CDiagramEntity* entity,
                                     const std::vector<CDiagramEntity*>& entities) const {
    const auto* object = dynamic_cast<const CBaseObject*>(entity);
    if (object == nullptr) {
        return {};
    }
    const CBaseObject* first = nullptr;
    for (const CDiagramEntity* e : entities) {
        if (e != nullptr) {
            first = dynamic_cast<const CBaseObject*>(e);
            break;
        }
    }
    const CBaseObject* parent = first ? first->GetParentObject() : nullptr;
    const CLayersCollection& layers = parent ? parent->GetChildren() : m_Layers;
    const auto& list = layers.GetLayers();
    // An object in none of the layers sorts after them all: with three layers its index is 3,
    // while one in the second layer gets 1.
    int index = int(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i]->HasObjectId(object->GetObjectId())) {
            index = int(i);
            break;
        }
    }
    return {index, object->GetStartTime()};
}
