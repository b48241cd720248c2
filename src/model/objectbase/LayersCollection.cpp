/*
 * Keeps one level of a timeline: it searches objects, layers and markers, makes room when an
 * object grows, shifts linked objects when their owner's length changes, measures free time, and
 * imports or cuts markers. Each object carries a collection of its own, so most searches look at
 * one level and then descend through the children. Layers refer to objects by id, and the duration
 * operations first turn those ids into pointers. They compute in 64 bits, clamp when writing back,
 * and then let the container rearrange the layer. The listener, the blocks host and the default
 * marker colour are shared by the whole process.
 */
#include "model/objectbase/LayersCollection.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/MixChain.h"
#include "platform/win/Log.h"

namespace {

// Saturates instead of wrapping: a start of 3000000000 becomes 2147483647.
int ClampFrame(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// A null list counts as empty, so callers can pass an optional list straight through.
bool Contains(const std::vector<CBaseObject*>* list, const CBaseObject* o) {
    return list && std::find(list->begin(), list->end(), o) != list->end();
}

// The level that holds the object: its parent's collection, else the container's.
CLayersCollection* LevelOf(const CBaseObject* o) {
    return o ? o->GetOwnerList() : nullptr;
}

// The objects of the object's layer at its level, other than the object.
std::vector<CBaseObject*> LayerNeighbours(const CBaseObject* o) {
    std::vector<CBaseObject*> result;
    CLayersCollection* level = LevelOf(o);
    if (!level)
        return result;
    const CLayerObject* layer = level->GetLayerByObjectID(o->GetObjectId());
    if (!layer)
        return result;
    // The result follows the level's object order, not time, so callers search it for the nearest
    // one themselves.
    for (CBaseObject* other : level->GetObjects())
        if (other != o && layer->HasObjectId(other->GetObjectId()))
            result.push_back(other);
    return result;
}

std::atomic<int> g_defaultMarkerColorIndex{0};

} // namespace

// ---- look-ups ----------------------------------------------------------------------------------

CLayerObject* CLayersCollection::GetLayerByObjectID(int objectId) const {
    // Layers of this level come before nested ones, so if several layers list the id, the first
    // one met wins.
    for (CLayerObject* layer : m_Layers)
        if (layer->HasObjectId(objectId))
            return layer;
    for (const CBaseObject* o : m_Objects)
        if (CLayerObject* layer = o->GetChildren().GetLayerByObjectID(objectId))
            return layer;
    return nullptr;
}

CLayerObject* CLayersCollection::FindLayerByID(int layerId) const {
    // This compares the layer's own id, whereas GetLayerByObjectID looks at the ids a layer lists.
    for (CLayerObject* layer : m_Layers)
        if (layer->GetObjectId() == layerId)
            return layer;
    for (const CBaseObject* o : m_Objects)
        if (CLayerObject* layer = o->GetChildren().FindLayerByID(layerId))
            return layer;
    return nullptr;
}

void CLayersCollection::CollectLayersInTree(LayerList* out) const {
    // Appends without clearing, this level first and then each object's subtree in turn, so the
    // caller supplies an empty list if it wants only this tree.
    out->insert(out->end(), m_Layers.begin(), m_Layers.end());
    for (const CBaseObject* o : m_Objects)
        o->GetChildren().CollectLayersInTree(out);
}

int CLayersCollection::CountLayersInTree() const {
    int count = static_cast<int>(m_Layers.size());
    for (const CBaseObject* o : m_Objects)
        count += o->GetChildren().CountLayersInTree();
    return count;
}

MyMem::TRefPtr<CBaseObject> CLayersCollection::FindObjectOfClass(int classId) const {
    // Only this level is searched, not the children. The result holds a reference of its own.
    for (CBaseObject* o : m_Objects)
        if (o->IsClassId(classId))
            return MyMem::TRefPtr<CBaseObject>::Assign(o);
    return {};
}

bool CollectEntitiesOfClass(const CLayersCollection& level, std::vector<CBaseObject*>* out,
                            int classId) {
    for (CBaseObject* o : level.GetObjects())
        if (o->IsClassId(classId))
            out->push_back(o);
    // The answer covers the whole list, including what the caller had put in it, so it means
    // "found here" only if the list came in empty.
    return !out->empty();
}

CBaseObject* FindObjectInTree(const CLayersCollection::ObjectList& list, int objectId) {
    // The whole level is compared before any descent, so a match here wins over a deeper one under
    // an earlier object.
    for (CBaseObject* o : list)
        if (o->GetObjectId() == objectId)
            return o;
    for (CBaseObject* o : list)
        if (CBaseObject* found = FindObjectInTree(o->GetChildren().GetObjects(), objectId))
            return found;
    return nullptr;
}

MyMem::TRefPtr<CBaseObject> FindObjectInTreeRef(const CLayersCollection::ObjectList& list,
                                                int objectId) {
    return MyMem::TRefPtr<CBaseObject>::Assign(FindObjectInTree(list, objectId));
}

CBaseObject* FindLayerOwner(const CLayersCollection::ObjectList& list, const CLayerObject* layer) {
    // Finds the object whose child collection holds the layer. A layer of the outermost collection
    // has no such object and gives null, just like an unknown layer.
    for (CBaseObject* o : list) {
        const auto& layers = o->GetChildren().GetLayers();
        if (std::find(layers.begin(), layers.end(), layer) != layers.end())
            return o;
        if (CBaseObject* found = FindLayerOwner(o->GetChildren().GetObjects(), layer))
            return found;
    }
    return nullptr;
}

CBaseObject* FindParentObject(const CLayersCollection::ObjectList& list,
                              const CBaseObject* object) {
    // Objects are compared by address, not id. An object that lies directly in the list passed in
    // has no parent here and gives null.
    for (CBaseObject* o : list) {
        const auto& children = o->GetChildren().GetObjects();
        if (std::find(children.begin(), children.end(), object) != children.end())
            return o;
        if (CBaseObject* found = FindParentObject(children, object))
            return found;
    }
    return nullptr;
}

bool CLayersCollection::HasMarkerNamed(const std::string& name) const {
    // Slots in the marker list can be empty and must be tested before the name is read.
    for (const MarkerRef& m : m_Markers)
        if (m && m->m_Name == name)
            return true;
    for (const CBaseObject* o : m_Objects)
        if (o->GetChildren().HasMarkerNamed(name))
            return true;
    return false;
}

std::optional<CLayersCollection::MarkerHit>
CLayersCollection::FindMarker(const CBaseObject* owner, const MarkerRef& marker) const {
    // An empty reference would compare equal to an empty slot in the list, so it is turned away
    // first.
    if (!marker)
        return std::nullopt;
    // Markers match by identity, so two with the same name and time stay distinct. The owner is
    // only handed through to the hit.
    for (const MarkerRef& m : m_Markers)
        if (m == marker)
            return MarkerHit{MyMem::TRefPtr<CBaseObject>::Assign(const_cast<CBaseObject*>(owner)),
                             m};
    // Each child is passed as the owner of its own collection, so the hit names the object that
    // directly holds the marker.
    for (const CBaseObject* o : m_Objects)
        if (auto hit = o->GetChildren().FindMarker(o, marker))
            return hit;
    return std::nullopt;
}

std::optional<CLayersCollection::MarkerHit>
CLayersCollection::FindMarkerFromObject(CBaseObject* start, const MarkerRef& marker) const {
    if (!marker)
        return std::nullopt;
    // With no starting object only this collection's markers are searched, and the hit carries an
    // empty owner.
    if (!start) {
        for (const MarkerRef& m : m_Markers)
            if (m == marker)
                return MarkerHit{{}, m};
        return std::nullopt;
    }
    // This search climbs from the object through its parents and never descends, unlike
    // FindMarker. This collection's own markers are not consulted here.
    for (CBaseObject* o = start; o; o = o->GetParentObject())
        for (const MarkerRef& m : o->GetChildren().GetMarkers())
            if (m == marker)
                return MarkerHit{MyMem::TRefPtr<CBaseObject>::Assign(o), m};
    return std::nullopt;
}

std::optional<CLayersCollection::MarkerHit>
CLayersCollection::FindMarker(const CBaseObject* owner, const ITimelineItem* item) const {
    // The item is first resolved to the marker it shows; no item, or one that shows none, ends as
    // no hit.
    MarkerRef marker = item ? item->GetShownMarker() : MarkerRef{};
    return marker ? FindMarker(owner, marker) : std::nullopt;
}

std::optional<CLayersCollection::MarkerHit>
CLayersCollection::FindMarkerFromObject(CBaseObject* start, const ITimelineItem* item) const {
    MarkerRef marker = item ? item->GetShownMarker() : MarkerRef{};
    return marker ? FindMarkerFromObject(start, marker) : std::nullopt;
}

MyMem::TRefPtr<CBaseObject>
CLayersCollection::FindOverlappingObjectOnLayer(const CLayerObject* layer, const CBaseObject* skip,
                                                std::int64_t a, std::int64_t b) const {
    if (!layer)
        return {};
    // Returns the first match in the level's object order, which need not be the earliest in time.
    // The skipped object is usually the one being placed, which would otherwise collide with
    // itself.
    for (CBaseObject* o : m_Objects)
        if (o != skip && layer->HasObjectId(o->GetObjectId()) && o->IntersectsRange(a, b))
            return MyMem::TRefPtr<CBaseObject>::Assign(o);
    return {};
}

void CLayersCollection::FillTmpObjectsByLayersOrder(CLayerObject* layer,
                                                    const ObjectList& objects) {
    // Rebuilds the layer's scratch list in id order. It holds plain pointers without references,
    // so it should be cleared once the operation that filled it is over.
    auto& tmp = layer->GetTmpObjects();
    tmp.clear();
    for (int id : layer->GetObjectIds()) {
        auto it = std::find_if(objects.begin(), objects.end(),
                               [id](const CBaseObject* o) { return o->GetObjectId() == id; });
        // Only the given list is searched, not its children. An id missing from it is logged and
        // passed over but stays in the layer.
        if (it == objects.end()) {
            ::qc::log::Write(::qc::log::Fatal, "Project\\LayersCollection", 0,
                             "CLayersCollection::FillTmpObjectsByLayersOrder",
                             "SetObjectDurationInternal: layer has invalid object ID: %s, %i",
                             layer->GetTitle().c_str(), id);
            continue;
        }
        // A layer that lists an id twice must not move that object twice.
        if (std::find(tmp.begin(), tmp.end(), *it) == tmp.end())
            tmp.push_back(*it);
    }
}

// ---- duration operations -----------------------------------------------------------------------

bool CLayersCollection::SetObjectDuration(CLayersCollection* collection, CBaseObject* object,
                                          ITimelineTrackControl* track,
                                          std::vector<CBaseObject*>* out) {
    // The object's span is taken as it stands, and what moves is the rest of its layer. The result
    // says whether anything overlapped; the output list receives the object first and then each
    // one moved. Movement effects and their points are refused.
    if (!collection || !object || object->IsClassId(kClassMovePointEffect) ||
        object->IsClassId(kClassMoveEffectEx))
        return false;
    IObjectsContainer* container = object->GetContainer();
    CLayerObject* layer = container ? container->GetLayerOfObject(object) : nullptr;
    if (!layer)
        return false;
    if (out)
        out->push_back(object);
    FillTmpObjectsByLayersOrder(layer, collection->m_Objects);
    auto& tmp = layer->GetTmpObjects();
    bool result = false;
    bool moved = false;
    if (tmp.size() >= 2) {
        // s0 stays fixed while p grows with every object pushed, so one push can cause the next.
        // With the object at 0 to 50 and others at 40 to 60 and 65 to 80, the first moves to 50
        // and ends at 70, which now reaches the second and sends it to 70.
        const std::int64_t s0 = object->GetStartTime();
        std::int64_t p = object->GetEndTime();
        const CBaseObject* skipUntil = nullptr;
        const auto moveTo = [&](CBaseObject* o, std::int64_t start) {
            o->SetStartTimeThunk(ClampFrame(start));
            if (out)
                out->push_back(o);
            // The start is read back from the object, so the track shows the clamped value and not
            // the requested one.
            if (track)
                track->MoveBlockTo(o, o->GetStartTime());
            moved = true;
        };
        // The loop runs over a copy, so it doesn't depend on what the calls inside it do to the
        // layer's scratch list. Each object is visited once in id order, so the pass relies on
        // that order following time.
        const std::vector<CBaseObject*> order = tmp;
        for (CBaseObject* r : order) {
            if (skipUntil) {
                if (r == skipUntil)
                    skipUntil = nullptr;
                continue;
            }
            // Spans are half open: an object that starts exactly at p or ends exactly at s0 is
            // left where it is.
            if (r == object || !(r->GetStartTime() < p && r->GetEndTime() > s0))
                continue;
            result = true;
            if (r->HasMix()) {
                // The chain in time order from r on.
                MixChain built;
                const int at = BuildMixChain(r, &built, false);
                // The maximum only keeps the iterator valid when the index is negative; that case
                // is rejected just below and r is then moved as a single object.
                const std::vector<CBaseObject*> chain(built.Members.begin() + std::max(at, 0),
                                                      built.Members.end());
                if (at >= 0 && chain.size() > 1) {
                    for (CBaseObject* m : chain) {
                        moveTo(m, p);
                        // The next member starts before this one ends, by the length of their mix,
                        // so the overlap survives the move. A member of length 40 with a right mix
                        // of 10, placed at 100, ends at 140 and puts the next at 130.
                        p = m->GetEndTime() - m->GetRightMix();
                    }
                    // The whole chain has been placed, so the outer loop passes over entries up to
                    // and including its last member instead of moving them again.
                    skipUntil = chain.back();
                    continue;
                }
            }
            moveTo(r, p);
            p = std::max(p, r->GetEndTime());
        }
    }
    // Rearranging waits until every object has its new start, and is not needed when none moved.
    if (moved)
        container->ArrangeLayerObjects(layer);
    tmp.clear();
    return result;
}

void CLayersCollection::AdjustToOwnerDuration(CLayersCollection* collection, int delta,
                                              const std::vector<CBaseObject*>* changing) {
    // Delta shifts the linked edges: a start link moves the start, an end link the end. With -5,
    // an object at 20 to 50 becomes 15 to 50 with only its start linked, and 15 to 45 with both
    // linked, if no neighbour interferes.
    if (!collection)
        return;
    // -1 means there is no reference end; otherwise it is the latest end among the changing
    // objects and caps how far other ends may grow.
    std::int64_t refEnd = -1;
    const CBaseObject* held = nullptr;
    if (changing && !changing->empty()) {
        if (changing->size() == 1) {
            CBaseObject* o = changing->front();
            refEnd = o->GetEndTime();
            IObjectsContainer* container = o->GetContainer();
            // An object being dragged out of its mix freezes its layer: the loop below skips the
            // layer that contains it.
            if (o->HasMix() && container && container->IsMixDetachedDrag(o))
                held = o;
        } else {
            for (const CBaseObject* o : *changing)
                refEnd = std::max(refEnd, o->GetEndTime());
        }
    }
    const std::int64_t d = delta;
    for (CLayerObject* layer : collection->m_Layers) {
        std::vector<CBaseObject*> v;
        for (int id : layer->GetObjectIds())
            if (CBaseObject* o = FindObjectInTree(collection->m_Objects, id))
                if (std::find(v.begin(), v.end(), o) == v.end())
                    v.push_back(o);
        if (held && std::find(v.begin(), v.end(), held) != v.end())
            continue;
        // The code below treats v[i - 1] and v[i + 1] as neighbours in time. Equal starts keep the
        // layer's id order, and the list is not sorted again while starts change.
        std::stable_sort(v.begin(), v.end(), [](const CBaseObject* a, const CBaseObject* b) {
            return a->GetStartTime() < b->GetStartTime();
        });
        std::int64_t limit = refEnd;
        if (refEnd < 0 && !v.empty())
            limit = v.back()->GetEndTime() + d;
        const std::size_t n = v.size();
        for (std::size_t i = 0; i < n; ++i) {
            CBaseObject* o = v[i];
            const auto [startLinked, endLinked] = o->GetTimeLinking();
            // Changing and unlinked objects get no turn of their own, but they still count as
            // neighbours and can be pushed by others.
            if (Contains(changing, o) || (!startLinked && !endLinked))
                continue;
            const std::int64_t s = o->GetStartTime(), e = o->GetEndTime();
            std::int64_t ns = s, ne = e;
            CBaseObject* next = i + 1 < n ? v[i + 1] : nullptr;
            if (startLinked && d < 0) {
                // k is the shift actually granted, which may be smaller than delta when something
                // lies to the left.
                std::int64_t k = d;
                if (i > 0 && v[i - 1]->GetEndTime() > s + d) {
                    CBaseObject* prev = v[i - 1];
                    if (prev->GetRightMix() <= 0) {
                        // Without a mix, only the gap can be used up: if the previous object ends
                        // at 95 and this one starts at 100, a delta of -20 shrinks to -5.
                        k = -std::max<std::int64_t>(0, s - prev->GetEndTime());
                    } else {
                        // The previous object is mixed with this one, so the two must move
                        // together. The loop walks back along the chain to find runFrom, the first
                        // member that shifts too, and may reduce k on the way.
                        std::size_t j = i - 1, runFrom = 0;
                        for (;;) {
                            if (j == 0) {
                                runFrom = 0;
                                break;
                            }
                            const CBaseObject* c = v[j - 1];
                            const std::int64_t point = v[j]->GetStartTime() + d;
                            if (c->GetRightMix() <= 0) {
                                if (c->GetEndTime() > point)
                                    k = c->GetEndTime() - v[j]->GetStartTime();
                                runFrom = j;
                                break;
                            }
                            if (c->GetEndTime() <= point) {
                                runFrom = j - 1;
                                break;
                            }
                            if (j - 1 == 0) {
                                runFrom = 0;
                                break;
                            }
                            --j;
                        }
                        // The run includes the first object of the layer, which must not go below
                        // frame 0: from a start of 8, a delta of -20 becomes -8.
                        if (runFrom == 0)
                            k = std::max<std::int64_t>(k, -v[0]->GetStartTime());
                        // All members take the same shift, so their overlaps with one another stay
                        // as they were.
                        for (std::size_t m = runFrom; m < i; ++m)
                            v[m]->SetStartTimeThunk(ClampFrame(v[m]->GetStartTime() + k));
                    }
                }
                ns = std::max<std::int64_t>(0, s + k);
            } else if (startLinked) {
                ns = s + d;
                const int right = o->GetRightMix();
                std::int64_t pushPoint = 0, extra = 0;
                bool push = false;
                // The new start lies past the old end, so the object shrinks to a single frame
                // there. The mix values on both sides of its right edge are cleared, and followers
                // must clear the frame after it.
                if (ns > e && right == 0) {
                    o->SetStartAndDuration(ClampFrame(ns), 1, true);
                    o->SetMix(std::nullopt, 0);
                    if (next)
                        next->SetMix(0, std::nullopt);
                    pushPoint = ns + 1;
                    push = true;
                } else if (right > 0) {
                    pushPoint = e;
                    // If the new start reaches the next object, that one must begin a frame later.
                    // With an end of 100, a next start of 90, a mix of 10 and a new start of 95,
                    // extra is 6 and the next object goes to 96.
                    extra = next ? std::max<std::int64_t>(0, ns - next->GetStartTime() + 1) : 0;
                    push = true;
                }
                if (push) {
                    for (std::size_t m = i + 1; m < n; ++m) {
                        CBaseObject* f = v[m];
                        // The push stops at a start-linked follower, which the outer loop handles,
                        // or at the first object that is already clear.
                        if (f->GetTimeLinking().first || f->GetStartTime() >= pushPoint)
                            break;
                        f->SetStartTimeThunk(ClampFrame(extra + pushPoint - f->GetLeftMix()));
                        // Each pushed object sets the point the one after it must clear; the extra
                        // frames apply only to the first.
                        pushPoint = f->GetEndTime();
                        extra = 0;
                    }
                }
                if (o->GetLeftMix() > 0 && i > 0) {
                    // A later start shortens the overlap on the left by delta: a mix of 15 with a
                    // delta of 5 becomes 10. The value is kept on both partners, so both are
                    // written.
                    const int mix =
                        static_cast<int>(std::max<std::int64_t>(0, v[i - 1]->GetRightMix() - d));
                    v[i - 1]->SetMix(std::nullopt, mix);
                    o->SetMix(mix, std::nullopt);
                }
                ns = std::max<std::int64_t>(0, s + d);
            }
            if (endLinked && d > 0) {
                if (next) {
                    if (o->GetRightMix() > 0) {
                        // A mixed end may grow into the next object, but only up to where that
                        // one's own right mix begins. With an end at 100, a next object from 90 to
                        // 150 with a right mix of 20, and a delta of 50, the end stops at 130 and
                        // the mix becomes 40.
                        ne = e + std::min<std::int64_t>(d, next->GetEndTime() -
                                                               next->GetRightMix() - e);
                        const int mix =
                            static_cast<int>(std::max<std::int64_t>(0, ne - next->GetStartTime()));
                        o->SetMix(std::nullopt, mix);
                        next->SetMix(mix, std::nullopt);
                        ne = std::min(ne, limit);
                    } else {
                        // Without a mix the end grows at most to the next start: from 100, with
                        // the next object at 110, a delta of 50 gives 110, or less if the limit is
                        // lower.
                        ne = std::min(e + std::min<std::int64_t>(d, next->GetStartTime() - e),
                                      limit);
                    }
                } else {
                    ne = std::min(e + d, limit);
                }
            } else if (endLinked) {
                // The end shrinks but never falls before the new start. A mix on the right is
                // derived again from whatever overlap remains, down to 0.
                ne = std::max(e + d, ns);
                if (next && next->GetLeftMix() > 0) {
                    const int mix =
                        static_cast<int>(std::max<std::int64_t>(0, ne - next->GetStartTime()));
                    o->SetMix(std::nullopt, mix);
                    next->SetMix(mix, std::nullopt);
                }
            }
            // The length is at least one frame, even when the start has caught up with the end.
            const std::int64_t nd = std::max<std::int64_t>(1, ne - ns);
            // A span that swallows or sits inside an earlier one moves past it.
            for (std::size_t q = 0; q < i; ++q) {
                const std::int64_t qs = v[q]->GetStartTime(), qe = v[q]->GetEndTime();
                // Only full containment, either way round, counts here; a partial overlap, such as
                // a mix, is left alone.
                if (!((qs <= ns && qe >= ne) || (qs >= ns && qe <= ne)))
                    continue;
                bool placed = false;
                // Looks for the first gap that is wide enough between objects before this one,
                // starting after the one it collided with.
                for (std::size_t m = q + 1; m + 1 < i; ++m)
                    if (v[m + 1]->GetStartTime() - v[m]->GetEndTime() >= nd) {
                        ns = v[m]->GetEndTime();
                        placed = true;
                        break;
                    }
                // With no such gap it goes behind the layer's last object. If it is itself the
                // last, the one before it is used, as it can't be placed after itself.
                if (!placed)
                    ns = (i == n - 1 && n > 1) ? v[n - 2]->GetEndTime() : v[n - 1]->GetEndTime();
                break;
            }
            o->SetStartTime(ClampFrame(ns));
            if (nd != o->GetDuration())
                o->SetDuration(ClampFrame(nd), true, false, true);
        }
        // The container is reached through the layer's first object, so a layer with no resolved
        // objects is not rearranged.
        if (!v.empty())
            if (IObjectsContainer* container = v.front()->GetContainer())
                container->ArrangeLayerObjects(layer);
    }
}

// ---- free time ---------------------------------------------------------------------------------

namespace {
// Room is never reported as negative; anything below zero becomes 0.
int ClampFree(std::int64_t v) {
    return static_cast<int>(std::clamp<std::int64_t>(v, 0, INT32_MAX));
}

// The room a mix partner can give up: its length less both mixes, with one frame left over. A
// length of 50 with mixes of 10 and 5 yields 34. If the partner is not to be counted there is no
// room, since it already overlaps the object.
int PartnerRoom(const CBaseObject* m, bool partner) {
    if (!partner)
        return 0;
    return ClampFree(std::int64_t(m->GetDuration()) - m->GetRightMix() - m->GetLeftMix() - 1);
}
} // namespace

// With a mix on the right the next object already overlaps, so the room is what that partner can
// yield. Otherwise it is the gap from the given time to the nearest later start on the same layer;
// neighbours that start before that time are ignored.
int GetFreeTimeAfter(const CBaseObject* object, std::int64_t time, bool partner) {
    if (!object || !object->GetContainer())
        return 0;
    MixNeighbours neighbours;
    if (object->GetRightMix() > 0 && object->FindMixNeighbours(&neighbours) && neighbours.Next)
        return PartnerRoom(neighbours.Next, partner);
    CLayersCollection* level = LevelOf(object);
    // This must come before the search: an object on no layer has no neighbours and would
    // otherwise be reported as having open-ended room.
    if (!level || !level->GetLayerByObjectID(object->GetObjectId()))
        return 0;
    const CBaseObject* nearest = nullptr;
    for (const CBaseObject* o : LayerNeighbours(object))
        if (o->GetStartTime() >= time && (!nearest || o->GetStartTime() < nearest->GetStartTime()))
            nearest = o;
    // When nothing follows, room is counted up to a fixed far frame: from 100 that gives
    // 1073741723.
    return ClampFree(nearest ? nearest->GetStartTime() - time : 0x3FFFFFFF - time);
}

// Mirrors GetFreeTimeAfter towards the start: a left mix asks the previous partner, otherwise the
// latest end at or before the given time bounds the gap.
int GetFreeTimeBefore(const CBaseObject* object, std::int64_t time, bool partner) {
    if (!object || !object->GetContainer())
        return 0;
    MixNeighbours neighbours;
    if (object->GetLeftMix() > 0 && object->FindMixNeighbours(&neighbours) && neighbours.Previous)
        return PartnerRoom(neighbours.Previous, partner);
    CLayersCollection* level = LevelOf(object);
    if (!level || !level->GetLayerByObjectID(object->GetObjectId()))
        return 0;
    const CBaseObject* nearest = nullptr;
    for (const CBaseObject* o : LayerNeighbours(object))
        if (o->GetEndTime() <= time && (!nearest || o->GetEndTime() > nearest->GetEndTime()))
            nearest = o;
    // With nothing before it the room reaches back to frame 0, so it equals the time itself.
    return ClampFree(nearest ? time - nearest->GetEndTime() : time);
}

int GetFreeTimeAfter(const CBaseObject* object, bool partner) {
    return object ? GetFreeTimeAfter(object, object->GetEndTime(), partner) : 0;
}

int GetFreeTimeBefore(const CBaseObject* object, bool partner) {
    return object ? GetFreeTimeBefore(object, object->GetStartTime(), partner) : 0;
}

// ---- edited zones ------------------------------------------------------------------------------

namespace {
// A plain pointer that nothing here deletes: whoever sets it must replace or clear it before the
// listener goes away. It is null until set, so users of the getter have to check.
IEditedZonesListener* g_EditedZonesListener = nullptr;
} // namespace

void SetEditedZonesListener(IEditedZonesListener* listener) {
    g_EditedZonesListener = listener;
}

IEditedZonesListener* GetEditedZonesListener() {
    return g_EditedZonesListener;
}

namespace {
// The same rules hold for the host: not owned, and null until set.
ITimelineBlocksHost* g_TimelineBlocksHost = nullptr;
} // namespace

void SetTimelineBlocksHost(ITimelineBlocksHost* host) {
    g_TimelineBlocksHost = host;
}

ITimelineBlocksHost* GetTimelineBlocksHost() {
    return g_TimelineBlocksHost;
}

// ---- markers -----------------------------------------------------------------------------------

int GetDefaultMarkerColorIndex() {
    return g_defaultMarkerColorIndex.load();
}
void SetDefaultMarkerColorIndex(int index) {
    g_defaultMarkerColorIndex.store(index);
}

// The product is in thousandths of a frame and is rounded up to whole frames: at 25 frames per
// second 40 ms gives 1 and 41 ms gives 2. Negative times also round upwards, so -41 ms gives -1.
// The small addend keeps a product that falls just short of a whole number from being cut to the
// one below.
std::int64_t FramesFromMilliseconds(double ms, double frameRate) {
    const double product = std::trunc(ms * frameRate + 1e-8);
    // Written as a negation so that NaN fails it too; converting such a value, or one out of
    // range, to an integer would be undefined.
    if (!(std::fabs(product) < 9.0e18))
        return 0;
    const auto a = static_cast<std::int64_t>(product);
    return a >= 0 ? (a + 999) / 1000 : -((-a) / 1000);
}

void ImportResourceMarkers(IProject* project, const IMarkerPalette* palette, CBaseObject* target,
                           const IResource* resource) {
    if (!project || !target || !resource)
        return;
    const double rate = project->GetFrameRate();
    for (const IResource::MediaMarker& m : resource->GetMediaMarkers()) {
        MarkerRef marker = MakeSharedMarker();
        marker->m_Name = m.Name;
        marker->m_Comment = m.Comment;
        marker->m_VisibleArea = 1;
        marker->m_StartTime = ClampFrame(FramesFromMilliseconds(m.TimeMs, rate));
        if (m.Color) {
            // -1 means no palette slot, and the marker is then described by its own colour. The
            // first of the eight slots with an equal colour replaces it; without a palette it
            // stays -1.
            marker->m_ColorIndex = -1;
            marker->m_Color = *m.Color;
            if (palette)
                for (int i = 0; i < 8; ++i)
                    if (palette->GetMarkerColor(i) == *m.Color) {
                        marker->m_ColorIndex = i;
                        break;
                    }
        } else {
            // A source marker without a colour takes the current default index, read afresh for
            // each marker.
            marker->m_ColorIndex = GetDefaultMarkerColorIndex();
        }
        target->AddMarker(std::move(marker));
    }
}

std::vector<MarkerRef>::iterator RemoveMarkersInZone(std::vector<MarkerRef>& markers,
                                                     const CutZone& zone) {
    // Compacts the list in place like std::remove_if: survivors move to the front in their order,
    // empty slots are dropped, and the caller erases from the returned position to the end.
    auto write = markers.begin();
    for (auto read = markers.begin(); read != markers.end(); ++read) {
        MarkerRef& m = *read;
        if (!m)
            continue;
        const std::int64_t t = m->m_StartTime;
        bool removed = false;
        std::int64_t moved = t;
        // For a zone from 10 to 30, mode 0 removes everything before 30 and mode 1 everything from
        // 10 on. Other modes remove only what lies inside the zone. A marker at 40 moves to 20 in
        // mode 0 and in the other modes, while one at 5 survives unmoved in every mode but 0.
        switch (zone.Mode) {
        case 0:
            removed = t < zone.End;
            moved = std::int64_t(zone.Start) + t - zone.End;
            break;
        case 1:
            removed = t >= zone.Start;
            break;
        default:
            removed = t >= zone.Start && t < zone.End;
            if (t >= zone.End)
                moved = std::int64_t(zone.Start) + t - zone.End;
            break;
        }
        if (removed) {
            // Releases this reference at once, so the leftover tail does not keep a removed marker
            // alive.
            m.reset();
            continue;
        }
        // The time is written to the shared marker itself, so other holders of the reference see
        // the shift too.
        m->m_StartTime = ClampFrame(moved);
        // Until something has been dropped both positions are the same, and the check avoids
        // moving a reference onto itself.
        if (write != read)
            *write = std::move(m);
        ++write;
    }
    return write;
}
