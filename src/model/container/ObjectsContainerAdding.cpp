// Adding objects to the container: placing them in layers, attaching effects and children, and
// arranging the objects of a layer.
#include "model/container/ObjectsContainer.h"

#include <algorithm>
#include <cassert>
#include <string>
#include <utility>
#include <vector>

#include "model/container/ContainerHelpers.h"
#include "model/container/LoadTitleIndex.h"
#include "model/objectbase/MixChain.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/objectbase/TrackingPoint.h"
#include "platform/win/Log.h"

using namespace qc::container;

namespace {

constexpr int kClassRectangle = 11;
constexpr int kClassEllipse = 12;
constexpr int kClassServicePoint = 101;
constexpr int kClassClippingEffect = 1408;
// Add refuses these classes while the active object is a polyline. The test comes after the
// loading branch, so it does not apply while the container is loading.
constexpr int kPolylineRefused[] = {1303, 1305, 1307, 1308, 1309, 1310};

// Objects of these kinds share waveform settings with their layer. NewLayerFor copies the settings
// from the object to its new layer, and InsertObject copies them from an existing layer to the
// object that joins it.
bool IsAudioKind(const CBaseObject* o) {
    return o->IsClassId(kClassVideo) || o->IsClassId(kClassAudio) ||
           o->HasKindFlag(kObjAudioEffect | kObjAudioVisualisation);
}

} // namespace

// ---- adding
// --------------------------------------------------------------------------------------------

bool CObjectsContainer::Add(CDiagramEntity* entity, int position) {
    // Edits wait for a frame being prepared on another thread.
    std::lock_guard frame(m_FrameMutex);
    // The flag is cleared around the nested call so that further Adds made inside it, such as the
    // one for the copy of a motion point, release nothing. By the time the call succeeds
    // InsertObject has taken the list's own reference, so the caller's can go. On failure the
    // caller still owns the entity. The nested call locks m_FrameMutex again on the same thread,
    // so the mutex has to be recursive.
    if (m_bAdoptAdded) {
        // The caller's reference becomes the container's; nested adds keep their own.
        m_bAdoptAdded = false;
        const bool added = Add(entity, position);
        m_bAdoptAdded = true;
        if (added)
            entity->Release();
        return added;
    }
    auto* object = dynamic_cast<CBaseObject*>(entity);
    if (m_bLocked || !object)
        return false;
    // While loading, the object goes straight to the top level, with no regard to the active
    // object and without the editor's say or the added event.
    if (m_bLoading) {
        InsertObject(object, nullptr, position);
        return true;
    }
    CBaseObject* active = GetActiveObject();
    if (IsClassIdOf(active, kClassPolyline) && object->IsClassIdInList(kPolylineRefused))
        return false;

    // A motion point needs an active object and a trajectory to lie on. If the active object has
    // no trajectory yet, one is made and attached first, and the nested Add calls then find it and
    // take the ordinary effect path below. InsertObject moves the point from the active object to
    // that trajectory.
    if (IsMotionPoint(object)) {
        if (!active)
            return false;
        if (!FirstChildOfClass(active, kClassMoveEffectEx)) {
            ObjectRef trajectory = ObjectRef::Attach(NewTrajectoryFor(active));
            if (!trajectory)
                return false;
            if (!AttachEffect(active, trajectory.Get(), -1))
                return false;
            if (object->IsClassId(kClassMovePointEffect)) {
                const CRectD r = active->GetRectF();
                const double cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
                // A new path needs a point at time 0. A point made at 2000 is therefore cloned:
                // the clone keeps time 2000 and its place, while the original moves to time 0 and
                // the centre of the active object. For a rectangle from 100 to 300 across, the
                // centre is 200. The clone is taken before the original is changed, or both would
                // end up at time 0.
                if (object->GetStartTime() != 0) {
                    ObjectRef copy = ObjectRef::Attach(object->Clone(0));
                    object->SetStartTime(0);
                    object->SetRect(cx, cy, cx, cy);
                    if (!Add(copy.Get(), position))
                        return false;
                } else {
                    object->SetRect(cx, cy, cx, cy);
                }
                // Key point and point mode 4 belong to the point class (IMovementPoint).
            }
            if (!Add(object, position))
                return false;
            // AttachEffect has rebuilt the path for the points added above, so the active object
            // can now be put where the path has it.
            UpdateObjectPosition(active);
            return true;
        }
    }

    CBaseObject* parent = active;
    bool drawnPoint = false;
    if (auto* point = dynamic_cast<CServicePoint*>(object);
        point && point->m_NewShapeStartPoint != 0 && point->m_Mode == 4)
        point->SetPointFlag(CServicePointData::FlagNewShapeMode4, true);
    // The editor may name another parent for a drawn point and may change the position through the
    // pointer. If it neither names a target nor refuses, the point goes to the active object like
    // other objects.
    if (m_pEditor && object->IsClassId(kClassServicePoint)) {
        bool refused = false;
        if (CBaseObject* target = m_pEditor->TakeDrawnPoint(this, object, &position, &refused))
            parent = target, drawnPoint = true;
        else if (refused)
            return false;
    }
    // An effect cannot stand without a parent, and AttachEffect returns 0 for a null one. An
    // object that is not an effect goes to the top level when nothing is active.
    if (object->HasKindFlag(kObjEffect))
        return AttachEffect(parent, object, position) != 0;
    const bool attached = AttachChild(parent, object, position) != 0;
    if (attached && drawnPoint && m_pEditor)
        m_pEditor->OnDrawnPointAttached(parent, object);
    return attached;
}

// Adds at position -1, so the object gets a layer of its own in layers mode. A null object gives
// false, and the adoption flag is put back to what it was in either case.
bool CObjectsContainer::AddMadeObject(CBaseObject* object) {
    // The caller keeps its reference whatever a surrounding paste does with Add's.
    const bool adopt = std::exchange(m_bAdoptAdded, false);
    const bool added = object && Add(object, -1);
    m_bAdoptAdded = adopt;
    return added;
}

// Makes a trajectory that spans the object's whole duration and covers its rectangle, but does not
// attach it. The caller has to pass it to AttachEffect and look after the returned reference.
// Returns null if the factory makes nothing.
CBaseObject* CObjectsContainer::NewTrajectoryFor(CBaseObject* object) {
    CBaseObject* trajectory = CreateObjectByClassID(kClassMoveEffectEx);
    if (!trajectory)
        return nullptr;
    trajectory->SetStartAndDuration(0, object->GetDuration());
    trajectory->SetCreationLinks(0, 1);
    trajectory->SetRect(object->GetLeft(), object->GetTop(), object->GetRight(),
                        object->GetBottom());
    return trajectory;
}

// Checks that the effect suits the parent, inserts it, then brings the path and position up to
// date. Returns 1 on success and 0 on refusal. The parent's cache is dropped before the checks, so
// even a refused effect costs a redraw of it.
int CObjectsContainer::AttachEffect(CBaseObject* parent, CBaseObject* effect, int position) {
    if (!parent)
        return 0;
    parent->InvalidateCache();
    if (!parent->HasKindFlag(kObjAcceptsEffects))
        return 0;
    // A parent holds one trajectory at most, and the trajectory has to last as long as the parent.
    if (effect->IsClassId(kClassMoveEffectEx)) {
        if (FirstChildOfClass(parent, kClassMoveEffectEx))
            return 0;
        if (effect->GetDuration() != parent->GetDuration())
            effect->SetDurationSimple(parent->GetDuration());
    }
    // An audio effect needs a parent with audio to play, and any other effect is refused by an
    // audio object.
    if (effect->HasKindFlag(kObjAudioEffect) ? !parent->HasPlayableAudio()
                                             : parent->IsClassId(kClassAudio))
        return 0;
    InsertObject(effect, parent, position);
    // InsertObject may have redirected the point to the trajectory, so the path to rebuild is
    // found through the point's parent after insertion and not through the parent argument.
    if (IsMotionPoint(effect)) {
        if (CBaseObject* motion = effect->GetParentObject()) {
            motion->RelinkPathPoints();
            motion->RebuildPath(1);
        }
    }
    if (effect->IsClassId(kClassMoveEffectEx))
        UpdateObjectPosition(parent);
    Deliver(kEventAdded, effect, 0);
    return 1;
}

// Puts a non-effect object under the parent, or at the top level when the parent is null. A parent
// that cannot hold children gives 0, and the object is then in no list.
int CObjectsContainer::AttachChild(CBaseObject* parent, CBaseObject* object, int position) {
    int result = 1;
    if (parent) {
        parent->InvalidateCache();
        if (!parent->HasKindFlag(kObjHoldsChildren))
            result = 0;
        else
            InsertObject(object, parent, position);
    } else {
        InsertObject(object, nullptr, position);
    }
    Deliver(kEventAdded, object, 0);
    return result;
}

// Makes a layer that already lists the object, but leaves it to the caller to put the layer into a
// collection. The object must have its final id by now, so AttachObject has to run on it first.
// Returns null if no layer can be made.
CLayerObject* CObjectsContainer::NewLayerFor(CBaseObject* parent, CBaseObject* object) {
    auto* layer = dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer));
    if (!layer)
        return nullptr;
    AttachObject(layer, parent, false);
    PrepareLayerForObject(layer, parent, object);
    layer->SetVisible(object->IsVisible() ? 1 : 0);
    if (object->IsClassId(kClassVideo) && Setting("UseStoryBoard", 1) &&
        Setting("ShowStoryBoardOnAddingVideo", 1))
        layer->SetLayerHeight(30);
    // The copy has to come before Show is set below, or it would overwrite that setting with the
    // object's own.
    if (IsAudioKind(object))
        layer->GetWaveform() = object->GetWaveform();
    if (object->IsClassId(kClassAudio) && Setting("UseWaveformThread", 1) &&
        Setting("ShowWaveformOnAddingAudio", 1)) {
        layer->SetLayerHeight(36);
        layer->GetWaveform().Show = 1;
    }
    layer->GetObjectIds().push_back(object->GetObjectId());
    return layer;
}

// Position -1 asks for a new layer at the end. With the kPositionNewLayer bit it asks for a new
// layer beside a reference layer; otherwise it is the id of a layer to join, or of an object whose
// layer to join. Without layers it is the id of the object to insert before. The object gets its
// new id first, then its place in the list and layer, and the order and flat list are refreshed
// last.
void CObjectsContainer::InsertObject(CBaseObject* object, CBaseObject* parent, int position) {
    if (parent && IsMotionPoint(object) && !parent->IsClassId(kClassMoveEffectEx))
        if (CBaseObject* motion = FirstChildOfClass(parent, kClassMoveEffectEx))
            parent = motion;
    const bool isEffect = object->HasKindFlag(kObjEffect);
    AttachObject(object, parent, isEffect);
    CLayersCollection& collection = CollectionOf(parent);
    // An effect without a parent has no list to go into, so the pointer stays null and the code
    // below takes no reference for it.
    std::vector<CBaseObject*>* list = parent ? &parent->GetChildren().GetObjects()
                                             : (isEffect ? nullptr : &m_Layers.GetObjects());
    auto append = [&] {
        if (!list)
            return;
        object->AddRef();
        list->push_back(object);
    };

    const bool withLayers = IsLayersMode() && !m_bLoading && !m_bRawInsert;
    if (!withLayers) {
        if (list) {
            // An id that is not in the list gives end(), so the object is then appended.
            auto it = position == -1 ? list->end()
                                     : std::find_if(list->begin(), list->end(), [&](auto* o) {
                                           return o->IsObjectId(position);
                                       });
            object->AddRef();
            list->insert(it, object);
        }
    } else {
        // The given position is ignored for a point. It joins the first layer that already holds a
        // point of its class, so points of one class share a layer; with none found, -1 makes a
        // new layer.
        if (IsMotionPoint(object) && parent) {
            position = -1;
            for (CLayerObject* layer : parent->GetChildren().GetLayers())
                if (std::any_of(layer->GetObjectIds().begin(), layer->GetObjectIds().end(),
                                [&](int id) {
                                    CBaseObject* o =
                                        FindObjectInTree(parent->GetChildren().GetObjects(), id);
                                    return o && o->GetClassId() == object->GetClassId();
                                })) {
                    position = layer->GetObjectId();
                    break;
                }
        }
        auto& layers = collection.GetLayers();
        bool placed = false;
        // The test for -1 has to come first, because -1 has all its bits set and would pass the
        // bit test too.
        if (position != -1 && (position & kPositionNewLayer)) {
            const int id = position & kPositionIdMask;
            CLayerObject* reference = (position & kPositionLayerOfObject)
                                          ? collection.GetLayerByObjectID(id)
                                          : collection.FindLayerByID(id);
            if (CLayerObject* layer = NewLayerFor(parent, object)) {
                append();
                // With layers A and B and A as the reference, the new layer N gives N, A, B, or A,
                // N, B when m_bInsertLayerAfter is set. A reference that was not found gives
                // end(), so the layer goes last.
                auto it = std::find(layers.begin(), layers.end(), reference);
                if (it != layers.end() && m_bInsertLayerAfter)
                    ++it;
                layers.insert(it, layer);
                placed = true;
            }
        } else if (position != -1) {
            // A layer's id takes precedence over an object's. The object takes on the visibility
            // of the layer it joins, whereas a new layer takes on that of its object.
            CLayerObject* layer = collection.FindLayerByID(position);
            if (!layer)
                layer = collection.GetLayerByObjectID(position);
            if (layer) {
                object->SetVisible(layer->IsVisible() ? 1 : 0);
                if (IsAudioKind(object))
                    object->GetWaveform() = layer->GetWaveform();
                layer->GetObjectIds().push_back(object->GetObjectId());
                append();
                placed = true;
            }
        }
        // Reached for -1 and for a position that matched nothing. The object enters the list even
        // if no layer could be made for it.
        if (!placed) {
            if (CLayerObject* layer = NewLayerFor(parent, object))
                layers.push_back(layer);
            append();
        }
    }
    RefreshChildOrder(parent);
    // In a batch, a top-level object waits for the batch's end to be arranged; the flat list
    // takes its subtree at once, so that the titles and lookups see it.
    const bool deferred = m_nInsertionBatches > 0 && !parent;
    if (withLayers) {
        if (deferred)
            m_bArrangeDeferred = true;
        else
            ArrangeObjectsByLayers(&collection);
    }
    if (parent && object->IsVisible() && object->HasKindFlag(kObjAudioEffect))
        parent->InvalidateWaveforms(2);
    if (!deferred)
        RebuildFlatList();
    else if (list)
        RebuildFlatList(object);
    SetModified(1);
}

CObjectsContainer::InsertionBatch::InsertionBatch(CObjectsContainer& container)
    : m_Container(container) {
    // Batches may nest, and the outermost one does the work. The flat list is brought up to date
    // before the title index is built on the container, and an index that is already there is left
    // in use.
    if (container.m_nInsertionBatches++ == 0) {
        container.RebuildFlatList();
        if (!container.m_pLoadTitles)
            m_pTitles = std::make_unique<LoadTitleIndex>(container);
    }
}

CObjectsContainer::InsertionBatch::~InsertionBatch() {
    m_pTitles.reset();
    if (--m_Container.m_nInsertionBatches > 0)
        return;
    std::lock_guard frame(m_Container.m_FrameMutex);
    // InsertObject defers the arranging of top-level objects alone, so arranging the top-level
    // collection is enough here. Both branches end with a full flat list.
    if (std::exchange(m_Container.m_bArrangeDeferred, false))
        m_Container.ArrangeObjectsByLayers(&m_Container.m_Layers);
    else
        m_Container.RebuildFlatList();
}

void CObjectsContainer::ArrangeObjectsByLayers(CLayersCollection* collection) {
    // Each layer takes, in its id list's order, the first object not yet taken with that id; the
    // objects no layer takes stay first in their order, then each layer's objects follow sorted by
    // start time. An id that finds no object stays in its layer's list, before the taken ones.
    auto& objects = collection->GetObjects();
    // The objects' places sorted by id (then place); next[g] is the next place not yet taken of the
    // run of one id that starts at g. One allocation for all, as this runs at every insertion.
    std::vector<std::pair<int, std::size_t>> byId(objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k)
        byId[k] = {objects[k]->GetObjectId(), k};
    // Objects with ids 7, 5, 7 sort to (5,1), (7,0), (7,2). The run of id 7 starts at index 1, so
    // taking 7 gives place 0, then place 2, and a third attempt fails because the cursor has left
    // the run.
    std::sort(byId.begin(), byId.end());
    std::vector<std::size_t> next(byId.size());
    for (std::size_t g = 0; g < byId.size(); ++g)
        next[g] = g;
    auto takeFirst = [&](int id, std::size_t* place) {
        // Place 0 is the smallest possible, so the bound lands on the first entry of the id's run,
        // where the run's cursor is kept.
        auto it = std::lower_bound(byId.begin(), byId.end(), std::pair<int, std::size_t>{id, 0});
        if (it == byId.end() || it->first != id)
            return false;
        std::size_t& cursor = next[std::size_t(it - byId.begin())];
        if (cursor >= byId.size() || byId[cursor].first != id)
            return false;
        *place = byId[cursor++].second;
        return true;
    };
    std::vector<bool> taken(objects.size(), false);
    std::vector<std::vector<CBaseObject*>> work;
    work.reserve(collection->GetLayers().size());
    for (CLayerObject* layer : collection->GetLayers()) {
        std::vector<CBaseObject*> mine;
        auto& ids = layer->GetObjectIds();
        std::vector<std::int32_t> kept;
        for (std::int32_t id : ids) {
            std::size_t k = 0;
            if (!takeFirst(id, &k)) {
                kept.push_back(id);
                continue;
            }
            taken[k] = true;
            mine.push_back(objects[k]);
        }
        // With ids 4, 9, 6, where 9 finds no object, 4 starts at 500 and 6 at 100, the list is cut
        // to 9 here and becomes 9, 6, 4 in the last loop.
        ids = std::move(kept);
        std::stable_sort(mine.begin(), mine.end(), [](CBaseObject* a, CBaseObject* b) {
            return a->GetStartTime() < b->GetStartTime();
        });
        work.push_back(std::move(mine));
    }
    // Every object is moved over exactly once, either untaken or from one layer's work, so the
    // list's references stay balanced without AddRef or Release.
    CLayersCollection::ObjectList arranged;
    arranged.reserve(objects.size());
    for (std::size_t k = 0; k < objects.size(); ++k)
        if (!taken[k])
            arranged.push_back(objects[k]);
    std::size_t i = 0;
    for (CLayerObject* layer : collection->GetLayers()) {
        for (CBaseObject* o : work[i]) {
            layer->GetObjectIds().push_back(o->GetObjectId());
            arranged.push_back(o);
        }
        ++i;
    }
    objects = std::move(arranged);
    RebuildFlatList();
}

// Makes the object and, by recursion, its layers and children belong to this container. Outside
// loading it also gives new ids, parents and default names; while loading, the ids and parents are
// left as they are. With fit, an effect is laid over its parent's whole rectangle.
void CObjectsContainer::AttachObject(CBaseObject* object, CBaseObject* parent, bool fit) {
    object->SetParentContainer(this);
    if (!m_bLoading) {
        if (!m_bRawInsert || m_bOpeningScene) {
            // Without a project to number it, the object keeps the id -1.
            object->SetObjectId(-1);
            if (m_pScene && m_pScene->GetProject())
                object->SetObjectId(m_pScene->GetProject()->GetNextObjectID());
        }
        object->SetParentObject(parent);
        if (m_bAttachFlag)
            object->ReOpenSourceFile(1);
        // A motion point keeps its own place, since that place is what it contributes to the path.
        if (fit && parent && !IsMotionPoint(object)) {
            object->SetRect(parent->GetLeft(), parent->GetTop(), parent->GetRight(),
                            parent->GetBottom());
            object->SetRelativeRect(0, 0, 1, 1);
        }
    } else {
        if (m_bAttachFlag)
            object->RefreshRenderResources();
        for (CLayerObject* layer : object->GetChildren().GetLayers())
            layer->SetParentContainer(this);
    }
    CLayersCollection& own = object->GetChildren();
    // The children get new ids in the recursion below, which would leave the layers listing the
    // old ones. The layers therefore remember their objects as pointers first and write the ids
    // back afterwards: a list of 12, 15 becomes 40, 41 if the children are renumbered so. Neither
    // half may move across the loop over the children.
    const bool relayer = !m_bLoading && !m_bRawInsert;
    if (relayer)
        for (CLayerObject* layer : own.GetLayers()) {
            AttachObject(layer, object, false);
            auto& refs = layer->GetTmpObjects();
            refs.clear();
            for (int id : layer->GetObjectIds())
                for (CBaseObject* c : own.GetObjects())
                    if (c->IsObjectId(id)) {
                        refs.push_back(c);
                        break;
                    }
        }
    for (CBaseObject* child : own.GetObjects())
        AttachObject(child, object, child->HasKindFlag(kObjEffect));
    if (!m_bLoading) {
        if (relayer && !own.GetObjects().empty()) {
            std::vector<CBaseObject*> referenced;
            for (CLayerObject* layer : own.GetLayers()) {
                auto& ids = layer->GetObjectIds();
                ids.clear();
                for (CBaseObject* c : layer->GetTmpObjects()) {
                    ids.push_back(c->GetObjectId());
                    referenced.push_back(c);
                }
                layer->GetTmpObjects().clear();
            }
            // A child that no layer listed gets a layer of its own.
            for (CBaseObject* child : own.GetObjects()) {
                if (std::find(referenced.begin(), referenced.end(), child) != referenced.end())
                    continue;
                if (CLayerObject* layer = NewLayerFor(object, child))
                    own.GetLayers().push_back(layer);
            }
        }
        object->AssignDefaultName();
    }
    UpdateObjectAccess(object);
}

// Does something only for a drawable object placed inside an effect other than the clipping
// effect. The layer's opacity survives the change of blending; the shape and text properties are
// overwritten.
void CObjectsContainer::PrepareLayerForObject(CLayerObject* layer, CBaseObject* parent,
                                              CBaseObject* object) {
    if (!layer || !parent || !object || !object->HasKindFlag(kObjDrawable) ||
        !parent->HasKindFlag(kObjEffect) || parent->IsClassId(kClassClippingEffect))
        return;
    layer->SetOwnBlending(BlendingSettings{101, 0, 0, 1, 0, layer->GetOwnBlending().Opacity});
    if (object->IsClassId(kClassRectangle) || object->IsClassId(kClassEllipse) ||
        object->IsClassId(kClassFreeShape)) {
        PropertyValue one = 1, again = 1, black = 0;
        object->SetProperty("Transparency", one);
        object->SetProperty("FillBackground", again);
        object->SetProperty("BackgroundColor", black);
    }
    // Text objects: opaque black text on white over the whole text.
    if (object->IsClassId(kClassRichText) || object->IsClassId(38) || object->IsClassId(44)) {
        PropertyValue on = 1;
        object->SetProperty("TextMaskColors", on);
    }
}

// Moves the motion children to the front and their layers with them. ArrangeObjectsByLayers lays
// objects out in the order of their layers, so moving the children alone would be undone by it.
void CObjectsContainer::RefreshChildOrder(CBaseObject* object) {
    if (!object)
        return;
    auto& children = object->GetChildren().GetObjects();
    auto isMotion = [](const CBaseObject* c) { return c->HasKindFlag(kObjMotion); };
    if (std::none_of(children.begin(), children.end(), isMotion))
        return;
    std::stable_partition(children.begin(), children.end(), isMotion);
    auto& layers = object->GetChildren().GetLayers();
    std::vector<CLayerObject*> front;
    for (CBaseObject* c : children) {
        // The partition has put the motion children first, so the first other child ends the
        // search.
        if (!isMotion(c))
            break;
        for (CLayerObject* l : layers)
            if (l->HasObjectId(c->GetObjectId())) {
                if (std::find(front.begin(), front.end(), l) == front.end())
                    front.push_back(l);
                break;
            }
    }
    std::stable_partition(layers.begin(), layers.end(), [&](CLayerObject* l) {
        return std::find(front.begin(), front.end(), l) != front.end();
    });
    // Children A, M1, B, M2 become M1, M2, A, B. Layers LA, L2, L1 are partitioned to L2, L1, LA,
    // and this sort gives L1, L2, LA to match the children. Each layer is in front once, so its
    // size is the length of the part to sort.
    std::stable_sort(layers.begin(), layers.begin() + std::ptrdiff_t(front.size()),
                     [&](CLayerObject* a, CLayerObject* b) {
                         return std::find(front.begin(), front.end(), a) <
                                std::find(front.begin(), front.end(), b);
                     });
}

// Sets the mixes between neighbours of one layer from their overlap in time. The sorting is done
// on a local list, so the layer's own id order does not change.
void CObjectsContainer::ArrangeLayerObjects(CLayerObject* layer) {
    if (!layer)
        return;
    std::vector<CBaseObject*> objects;
    for (int id : layer->GetObjectIds())
        if (CBaseObject* o = GetObjectByID(id))
            objects.push_back(o);
    if (objects.empty())
        return;
    std::sort(objects.begin(), objects.end(),
              [](CBaseObject* a, CBaseObject* b) { return a->GetStartTime() < b->GetStartTime(); });
    auto clearMixIn = [](CBaseObject* o) {
        const MixSettings* mix = o->GetMixSettings();
        if (mix && mix->LeftTransition && mix->LeftTransition->GetRootObject())
            o->SetMixTransitions(TransitionRef{}, std::nullopt, "", "");
    };
    // Overlaps become mixes; a side mixed with nothing (the first object's mix-in, the last
    // object's mix-out, a side whose neighbour has no mix toward it) is an opening or closing
    // transition of its own and keeps its length and its transition.
    CBaseObject* first = objects.front();
    if (first->GetLeftMix() < 0)
        first->SetMix(0, std::nullopt);
    if (first->GetLeftMix() == 0)
        clearMixIn(first);
    bool inChain = false;
    for (std::size_t i = 1; i < objects.size(); ++i) {
        CBaseObject* p = objects[i - 1];
        CBaseObject* n = objects[i];
        // An object ending at 5000 followed by one starting at 4200 overlaps by 800. A start at
        // 5300 gives -300, a gap, and a start at 5000 gives 0, which also counts as no overlap.
        const std::int64_t overlap = p->GetEndTime() - n->GetStartTime();
        const NeighbourMixes mixes = MixesOfNeighbours(*p, *n, overlap);
        n->SetMix(mixes.NextIn, std::nullopt);
        p->SetMix(std::nullopt, mixes.PreviousOut);
        if (overlap < 1) {
            if (n->GetLeftMix() == 0)
                clearMixIn(n);
            // The transition is handed on for the first overlap of a run alone. With A, B and C
            // overlapping in turn, the call is made for A and B but not for B and C; a gap starts
            // a new run.
            inChain = false;
        } else if (!inChain) {
            p->CopyMixTransitionToNext(n);
            inChain = true;
        }
    }
    if (objects.back()->GetRightMix() < 0)
        objects.back()->SetMix(std::nullopt, 0);
}
