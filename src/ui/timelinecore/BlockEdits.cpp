/*
 * Carries edits of timeline blocks over to the objects behind them, and rearranges objects and
 * layers. Single-block edits compare block and object and return whether the object was changed,
 * with move points also adjusting the point before them and their per-frame records. The
 * arrangement commands share one protocol through CLayerArrangement: chosen objects leave their
 * layer's id list for its temporary list, get new starts, the objects still listed are rippled out
 * of their way, and PutBack must come last to restore the id lists. Sums are formed in 64 bits and
 * clamped when narrowed to frame numbers.
 */
#include "ui/timelinecore/BlockEdits.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/container/ObjectsContainer.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/MovementPath.h"
#include "model/objectbase/ObjectFactory.h"
#include "objects/audio/AudioObject.h"
#include "objects/video/VideoObject.h"
#include "ui/timelinecore/MyTrackBlock.h"

namespace qc::timeline {

namespace {

// Saturates instead of wrapping: a sum one past INT_MAX becomes INT_MAX, not a large negative
// frame.
int ClampFrame(std::int64_t v) {
    return int(std::clamp<std::int64_t>(v, INT_MIN, INT_MAX));
}

CBaseObject* ChildOfClass(CBaseObject* object, int classId) {
    if (!object)
        return nullptr;
    for (CBaseObject* child : object->GetChildren().GetObjects())
        if (child && child->GetClassId() == classId)
            return child;
    return nullptr;
}

} // namespace

// ---- one block onto its object ----------------------------------------------------------------

CBaseObject* FindPathPointBefore(CBaseObject* path, CBaseObject* point, int time) {
    // Takes the latest start strictly before the given time, so a point starting exactly at that
    // time does not count. Of two points with equal starts, the first in child order wins. The
    // point being edited is passed in to keep it from finding itself.
    if (!path)
        return nullptr;
    CBaseObject* best = nullptr;
    for (CBaseObject* child : path->GetChildren().GetObjects())
        if (child && child != point && child->GetClassId() == kClassMovePointEffect &&
            child->GetStartTime() < time && (!best || child->GetStartTime() > best->GetStartTime()))
            best = child;
    return best;
}

// Null means the object has no path child of the expected type, so callers test the result before
// touching the records. Otherwise the pointer leads to the path's own records, and edits through
// it take effect directly.
std::vector<PathFrameRecord>* FrameRecordsOf(CBaseObject* object) {
    auto* path = dynamic_cast<IMoveEffectPath*>(ChildOfClass(object, kClassMoveEffectEx));
    return path ? path->EditFrameRecords() : nullptr;
}

// Keeps each record on its absolute frame when the start moves. From start 10 to 7, three copies
// of the first record go in front; from 10 to 12, the first two records are dropped. The tail is
// left alone, so a change of length needs a separate resize.
void ShiftFrameRecords(std::vector<PathFrameRecord>& records, int oldStart, int newStart) {
    if (newStart < oldStart) {
        if (records.empty())
            return;
        // A copy is needed because the inserted value must not refer into the vector that is being
        // grown.
        const PathFrameRecord first = records.front();
        records.insert(records.begin(), std::size_t(std::int64_t(oldStart) - newStart), first);
    } else if (newStart > oldStart) {
        // Limited to the record count: moving the start past the last record empties the list
        // rather than erasing beyond its end.
        const std::size_t n =
            std::min<std::size_t>(std::size_t(std::int64_t(newStart) - oldStart), records.size());
        records.erase(records.begin(), records.begin() + std::ptrdiff_t(n));
    }
}

// Video and audio objects take the offsets as fractions; other objects store whole numbers, so
// theirs are rounded to the nearest, such as 12.5 to 13.
void SetMediaCutOffsets(CBaseObject* object, double start, double end) {
    if (auto* video = dynamic_cast<CVideoObject*>(object))
        video->SetCuttedOffsets(start, end);
    else if (auto* audio = dynamic_cast<CAudioObject*>(object))
        audio->SetCuttedOffsets(start, end);
    else
        CBaseObject::SetCutOffsets(object, int(std::lround(start)), int(std::lround(end)));
}

namespace {

// Works out the start N and duration M the point may really have, fits the preceding point to
// them, then writes them back to the block, its linked blocks, the records and the object. S, D
// and E hold the object's old values throughout, since later steps compare against them.
bool WriteMovePoint(CMyTrackBlock* block, CBaseObject* o, const MovePointLinks& links) {
    const int B = block->GetPosition(), L = block->GetLength();
    const int S = o->GetStartTime(), D = o->GetDuration();
    const int E = ClampFrame(o->GetEndTime());
    const bool overlap = block->AllowsOverlap();
    int N = S, M = D;
    if (B != S) {
        // Moving the start keeps the end fixed and leaves at least one frame. With a point at
        // 10..30, a block at 15 gives start 15 and duration 15, while a block at 40 gives start 29
        // and duration 1.
        N = ClampFrame(std::int64_t(E) - std::max<std::int64_t>(1, std::int64_t(E) - B));
        // A point cannot start before its path: the records would grow without bound.
        N = std::max(N, 0);
        M = ClampFrame(std::int64_t(E) - N);
    } else if (!overlap && std::int64_t(B) + L != E) {
        // The start is unchanged here, so the end was dragged: the block's length becomes the
        // duration, never below one frame.
        M = std::max(1, L);
    }
    if (N != S) {
        CBaseObject* path = o->GetParentObject();
        if (path && path->GetClassId() != kClassMoveEffectEx)
            path = nullptr;
        CBaseObject* P = nullptr;
        if (path && overlap)
            P = links.pointBefore ? links.pointBefore(path, o, S) : FindPathPointBefore(path, o, S);
        if (P) {
            // The preceding point must end where this one begins. If it starts at 0 and N is 15,
            // its duration becomes 15. If N falls at or before its start, it keeps one frame and N
            // is pushed to the frame after that start.
            const int K = std::max(1, N - P->GetStartTime());
            N = ClampFrame(std::int64_t(P->GetStartTime()) + K);
            M = std::max(1, ClampFrame(std::int64_t(E) - N));
            if (K != P->GetDuration()) {
                if (CMyTrackBlock* pb = links.blockOfKind ? links.blockOfKind(P, false) : nullptr)
                    pb->SetLength(K);
                // Records are cut when the preceding point gets shorter but not added when it gets
                // longer.
                if (auto* records = FrameRecordsOf(P); records && int(records->size()) > K)
                    records->resize(std::size_t(K));
                P->SetDurationSimple(K);
            }
        }
    }
    // Done before the test for no change, so a block dragged beyond the limits returns to the
    // accepted position even when the object stays as it was.
    if (block->GetPosition() != N)
        block->SetPosition(N);
    if (!overlap && block->GetLength() != M)
        block->SetLength(M);
    if (N == S && M == D)
        return false;
    if (links.blockOfKind) {
        if (overlap) {
            if (CMyTrackBlock* b = links.blockOfKind(o, false)) {
                b->SetPosition(N);
                b->SetLength(M);
            }
        } else if (CMyTrackBlock* key = links.blockOfKind(o, true)) {
            key->SetPosition(N);
        }
    }
    if (auto* records = FrameRecordsOf(o)) {
        // The shift needs the old start S and must precede the resize: records first line up with
        // the new start, then the tail is cut if the end moved in.
        ShiftFrameRecords(*records, S, N);
        if (!overlap && std::int64_t(N) + M < E && M < int(records->size()))
            records->resize(std::size_t(M));
    }
    o->SetStartAndDuration(N, M);
    return true;
}

} // namespace

bool WriteBlockToObject(CMyTrackBlock* block, CBaseObject* o, bool moveMap,
                        const MovePointLinks& links) {
    if (!block || !o)
        return false;
    if (moveMap)
        return WriteMovePoint(block, o, links);
    const int B = block->GetPosition(), L = block->GetLength();
    // A key block stands for a moment, so its length is ignored and the object's duration stays
    // untouched.
    if (block->BlockIsKey) {
        if (B == o->GetStartTime())
            return false;
        o->SetStartTime(B);
        return true;
    }
    // Cut offsets matter only when the length differs from the object's duration, as a pure move
    // shows the same part of the media. This runs before the duration is written, since the
    // comparison needs the old one.
    if (block->GetMediaDirection() != 0 && L != o->GetDuration()) {
        const double left = block->GetCuttedLOffset(), right = block->GetCuttedROffset();
        if (left != MediaStartTrim(o) || right != double(CBaseObject::GetCutROffsets(o)))
            SetMediaCutOffsets(o, left, right);
    }
    if (B == o->GetStartTime() && L == o->GetDuration())
        return false;
    o->SetStartAndDuration(B, L);
    return true;
}

// ---- layers -----------------------------------------------------------------------------------

CLayersCollection* LevelCollection(CObjectsContainer* container, CBaseObject* level) {
    // A null level stands for the container's top level; otherwise the level's own children are
    // the collection. The result is null only when both arguments are.
    if (level)
        return &level->GetChildren();
    return container ? container->GetLayersCollection() : nullptr;
}

CLayersCollection* HolderCollection(CObjectsContainer* container, CBaseObject* object) {
    return LevelCollection(container, object ? object->GetParentObject() : nullptr);
}

// Moves the object's id between layer lists and leaves its times alone. The result tells the
// caller whether a layer lost the object or whether it had none before.
int MoveObjectToLayer(CObjectsContainer* container, CBaseObject* object, CLayerObject* target) {
    if (!container || !object || !target)
        return kLayerUnchanged;
    CLayerObject* from = container->GetLayerOfObject(object);
    if (from == target)
        return kLayerUnchanged;
    const int id = object->GetObjectId();
    if (from)
        std::erase(from->GetObjectIds(), id);
    // The id is appended at the end, so the holding collection has to be arranged again
    // afterwards.
    target->GetObjectIds().push_back(id);
    if (CLayersCollection* holder = HolderCollection(container, object))
        container->ArrangeObjectsByLayers(holder);
    return from ? kLayerMoved : kLayerMovedWithoutSource;
}

bool LevelHasMovementObject(CObjectsContainer* container, CBaseObject* level) {
    CLayersCollection* collection = LevelCollection(container, level);
    if (!collection)
        return false;
    return std::any_of(collection->GetObjects().begin(), collection->GetObjects().end(),
                       [](CBaseObject* o) { return o && o->HasKindFlag(kObjMotion); });
}

CLayerObject* CopyLayerWithObjects(CObjectsContainer* container, CBaseObject* level,
                                   CLayerObject* source) {
    CLayersCollection* collection = LevelCollection(container, level);
    if (!collection || !source)
        return nullptr;
    auto* layer = dynamic_cast<CLayerObject*>(source->Clone(0));
    if (!layer)
        return nullptr;
    // Whatever ids and temporary objects came with the clone are dropped, so the new layer lists
    // only the copies added below.
    layer->GetObjectIds().clear();
    layer->GetTmpObjects().clear();
    container->AttachObject(layer, level, false);
    // The clone's own reference becomes the list's.
    collection->GetLayers().push_back(layer);
    // Runs over a copy of the id list, so the loop does not depend on what Add does to layer
    // lists. Ids that resolve to no object are skipped.
    for (const int id : std::vector<int>(source->GetObjectIds())) {
        CBaseObject* object = container->GetObjectByID(id);
        if (!object)
            continue;
        ObjectRef copy = ObjectRef::Attach(static_cast<CBaseObject*>(object->Clone(0)));
        if (copy)
            container->Add(copy.Get(), layer->GetObjectId());
    }
    return layer;
}

// Makes an empty layer that takes over selected settings of the source but none of its objects.
// The caller receives its own reference and has to release it.
CLayerObject* CreateTemporaryLayer(CObjectsContainer* container, CBaseObject* level,
                                   const CLayerObject* source, bool lastFirst) {
    CLayersCollection* collection = LevelCollection(container, level);
    if (!collection || !source)
        return nullptr;
    auto* layer = dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer));
    if (!layer)
        return nullptr;
    // The qualified call runs the CBaseObject version even if the layer class overrides it.
    layer->CBaseObject::SetVisible(source->IsVisible() ? 1 : 0);
    layer->SetUserLock(source->GetUserLock());
    layer->SetOwnBlending(source->GetOwnBlending());
    layer->GetWaveform() = source->GetWaveform();
    layer->SetLayerHeight(source->GetLayerHeight());
    container->AttachObject(layer, level, false);
    auto& layers = collection->GetLayers();
    std::size_t at = layers.size();
    // The new layer goes to the front, or to index 1 when the level holds a movement object. The
    // limit to the list size gives index 0 for an empty list.
    if (lastFirst)
        at = std::min<std::size_t>(LevelHasMovementObject(container, level) ? 1 : 0, layers.size());
    layers.insert(layers.begin() + std::ptrdiff_t(at), layer);
    // One reference for the list, one for the caller.
    layer->AddRef();
    return layer;
}

// Removes layers without objects if they are in the temporary list or, with dropAutomatic, were
// not created by hand. The returned raw pointers take no references of their own.
std::vector<CLayerObject*> RemoveEmptyLayers(CObjectsContainer* container, CBaseObject* level,
                                             const std::vector<CLayerObject*>& temporary,
                                             bool dropAutomatic) {
    std::vector<CLayerObject*> removed;
    CLayersCollection* collection = LevelCollection(container, level);
    if (!collection)
        return removed;
    auto& layers = collection->GetLayers();
    for (int i = 0; i < int(layers.size());) {
        CLayerObject* layer = layers[std::size_t(i)];
        const bool isTemporary =
            std::find(temporary.begin(), temporary.end(), layer) != temporary.end();
        if (layer && layer->GetObjectIds().empty() &&
            (isTemporary || (dropAutomatic && layer->GetManualCreated() == 0))) {
            removed.push_back(layer);
            container->RemoveLayerAt(collection, i);
        } else {
            // The index advances only past a layer that stays; after a removal the next layer has
            // moved into the same place.
            ++i;
        }
    }
    return removed;
}

void RenameTemporaryLayers(CObjectsContainer* container, const std::vector<CLayerObject*>& kept,
                           int created) {
    if (!container || created <= 0)
        return;
    const std::string key = "CLayerObject";
    // Gives back the numbers used by the created layers before the kept ones are named anew. A
    // counter of 8 with 3 created returns to 5; it does not go below 1.
    container->SetNameCounter(key, std::max(1, container->GetNameCounter(key) - created));
    for (CLayerObject* layer : kept) {
        layer->SetTitle("");
        layer->AssignDefaultName();
    }
}

// ---- arrangement commands ---------------------------------------------------------------------

bool CLayerArrangement::TakeOut(CBaseObject* object) {
    // Recording the layer happens once, in the order layers are first met, and that order decides
    // how later steps visit them. An object without a layer is refused and takes no part in the
    // arrangement.
    CLayerObject* layer = m_pContainer ? m_pContainer->GetLayerOfObject(object) : nullptr;
    if (!layer)
        return false;
    if (std::find(m_Layers.begin(), m_Layers.end(), layer) == m_Layers.end())
        m_Layers.push_back(layer);
    layer->GetTmpObjects().push_back(object);
    std::erase(layer->GetObjectIds(), object->GetObjectId());
    return true;
}

void CLayerArrangement::Move(CBaseObject* object, int start) {
    // The callback runs only when the start really differs, but the object is listed as changed
    // either way, once.
    if (object->GetStartTime() != start) {
        object->SetStartTime(start);
        if (m_Move)
            m_Move(object, start);
    }
    if (std::find(m_Changed.begin(), m_Changed.end(), object) == m_Changed.end())
        m_Changed.push_back(object);
}

// Pushes listed objects out from under each taken one, the edge growing as it goes. With a taken
// object at 0..10, one at 5..15 moves to 10 and the edge becomes 20, so the next at 12..22 moves
// to 20. An object starting exactly at the edge stays. The single pass relies on the ids being in
// start order.
void CLayerArrangement::Ripple(CLayerObject* layer) {
    for (CBaseObject* o : layer->GetTmpObjects()) {
        std::int64_t E = o->GetEndTime();
        for (int id : layer->GetObjectIds()) {
            CBaseObject* w = m_pContainer->GetObjectByID(id);
            if (!w || w == o)
                continue;
            if (w->GetEndTime() > o->GetStartTime() && w->GetStartTime() < E) {
                Move(w, ClampFrame(E));
                E = std::max(E, w->GetEndTime());
            }
        }
    }
}

CLayerObject* CLayerArrangement::LayerOf(CBaseObject* object) const {
    return m_pContainer ? m_pContainer->GetLayerOfObject(object) : nullptr;
}

void CLayerArrangement::RippleRuns(CLayerObject* layer) {
    std::vector<CBaseObject*> rest;
    for (int id : layer->GetObjectIds())
        if (CBaseObject* w = m_pContainer->GetObjectByID(id))
            rest.push_back(w);
    std::stable_sort(rest.begin(), rest.end(), [](const CBaseObject* a, const CBaseObject* b) {
        return a->GetStartTime() < b->GetStartTime();
    });
    for (CBaseObject* b : layer->GetTmpObjects()) {
        const std::int64_t C = b->GetStartTime();
        std::int64_t D = b->GetEndTime();
        for (std::size_t i = 0; i < rest.size();) {
            CBaseObject* e = rest[i];
            if (!(e->GetEndTime() > C && e->GetStartTime() < D)) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            if (e->GetMixSettings()) {
                std::int64_t runEnd = e->GetEndTime();
                while (j < rest.size() && rest[j]->GetMixSettings() &&
                       rest[j]->GetStartTime() < runEnd) {
                    runEnd = std::max(runEnd, rest[j]->GetEndTime());
                    ++j;
                }
            }
            // The old start of the run is saved before the first Move changes it. D also stays
            // fixed until the run is done, so its members all shift by the same amount.
            const std::int64_t F = e->GetStartTime();
            std::int64_t end = D;
            for (std::size_t k = i; k < j; ++k) {
                Move(rest[k], ClampFrame(D + rest[k]->GetStartTime() - F));
                end = std::max(end, rest[k]->GetEndTime());
            }
            D = end;
            i = j;
        }
    }
}

void CLayerArrangement::PutBack() {
    for (CLayerObject* layer : m_Layers) {
        // Ids are appended behind the rippled ones, so the layer is arranged again once its
        // temporary list is empty.
        for (CBaseObject* o : layer->GetTmpObjects())
            layer->GetObjectIds().push_back(o->GetObjectId());
        layer->GetTmpObjects().clear();
        m_pContainer->ArrangeLayerObjects(layer);
    }
}

namespace {

bool ByStart(const CBaseObject* a, const CBaseObject* b) {
    return a->GetStartTime() < b->GetStartTime();
}

bool IsPathPart(const CBaseObject* o) {
    return o->GetClassId() == kClassMoveEffectEx || o->GetClassId() == kClassMovePointEffect;
}

} // namespace

// On each layer the earliest taken object lands on the cursor and the others keep their distance
// from it: with the cursor at 100, starts 40 and 70 become 100 and 130. canKeep can spare a layer
// the ripple, but is not asked when the offset is 0.
void MoveBlocksToCursor(CLayerArrangement& arrangement, const std::vector<CBaseObject*>& objects,
                        int cursor, const std::function<bool(CLayerObject*, int, int)>& canKeep) {
    for (CBaseObject* o : objects)
        arrangement.TakeOut(o);
    int d = 0;
    for (CLayerObject* layer : arrangement.Layers()) {
        auto& moving = layer->GetTmpObjects();
        std::stable_sort(moving.begin(), moving.end(), ByStart);
        if (moving.empty())
            continue;
        // Computed before the loop, because moving the first object changes the start it is
        // derived from.
        d = ClampFrame(std::int64_t(cursor) - moving.front()->GetStartTime());
        for (CBaseObject* o : moving)
            arrangement.Move(o, ClampFrame(std::int64_t(o->GetStartTime()) + d));
    }
    // Every layer ripples by the offset of the last layer.
    for (CLayerObject* layer : arrangement.Layers())
        if (d == 0 || !canKeep || !canKeep(layer, cursor, d))
            arrangement.Ripple(layer);
    arrangement.PutBack();
}

// Lays the objects end to end from the earliest start, across layers, closing gaps and overlaps.
// Starts 10, 30 and 50 with durations 5, 8 and 4 become 10, 15 and 23. Paths and their points are
// left out.
void SetObjectsOrder(CLayerArrangement& arrangement, std::vector<CBaseObject*> objects) {
    std::erase_if(objects, [](CBaseObject* o) { return !o || IsPathPart(o); });
    std::vector<CBaseObject*> taken;
    for (CBaseObject* o : objects)
        if (arrangement.TakeOut(o))
            taken.push_back(o);
    std::stable_sort(taken.begin(), taken.end(), ByStart);
    if (!taken.empty()) {
        std::int64_t F = taken.front()->GetStartTime();
        for (CBaseObject* o : taken) {
            arrangement.Move(o, ClampFrame(F));
            F += o->GetDuration();
        }
    }
    arrangement.RippleAll();
    arrangement.PutBack();
}

// Places the entries in the given order, c being the earliest start for the next one. An entry's
// offset counts from its end: end 20 with offset -5 puts the next at 15, unless an object already
// placed on the same layer pushes it later.
void SetOrderWithOffsets(CLayerArrangement& arrangement, const std::vector<OrderEntry>& entries,
                         int start) {
    std::int64_t c = start;
    std::vector<std::pair<CBaseObject*, CLayerObject*>> placed;
    for (const OrderEntry& entry : entries) {
        CBaseObject* q = entry.object;
        CLayerObject* layer = q ? arrangement.LayerOf(q) : nullptr;
        if (!layer)
            continue;
        std::int64_t e = -1;
        for (const auto& [g, gl] : placed) {
            if (gl != layer)
                continue;
            if (q->GetMixSettings() && g->GetMixSettings()) {
                // Two mixable objects may overlap, but the later one must both start and end at
                // least one frame after the earlier. With g at 0..20, a 10-frame q and c at 5, the
                // start becomes 11 and the end 21.
                const std::int64_t m = std::max({g->GetEndTime() - q->GetDuration() + 1,
                                                 std::int64_t(g->GetStartTime()) + 1, c});
                // Keeps a third object out of an existing mix. With placed objects at 0..20 and
                // 15..25, a 20-frame q and c at 10, the second gives m = 16, but q starts at 20,
                // where the first ends.
                c = (g->GetStartTime() >= e || e < m || e == -1) ? m : e;
                e = g->GetEndTime();
            } else {
                c = std::max(c, g->GetEndTime());
                e = -1;
            }
        }
        arrangement.Move(q, ClampFrame(c));
        placed.emplace_back(q, layer);
        c = std::max<std::int64_t>(0, q->GetEndTime() + entry.offset);
    }
    // The objects leave their layers only after placement, which looks up each one's layer through
    // LayerOf.
    for (const auto& [q, layer] : placed)
        arrangement.TakeOut(q);
    for (CLayerObject* layer : arrangement.Layers())
        arrangement.RippleRuns(layer);
    arrangement.PutBack();
}

// Shifts each layer's group so that the object starting last ends at the cursor. With the cursor
// at 50, objects at 10..20 and 30..40 move by 10, to 20 and 40.
void AlignObjects(CLayerArrangement& arrangement, const std::vector<CBaseObject*>& objects,
                  int cursor) {
    for (CBaseObject* o : objects)
        if (o)
            arrangement.TakeOut(o);
    std::int64_t T = cursor, D = 0;
    for (CLayerObject* layer : arrangement.Layers()) {
        auto& group = layer->GetTmpObjects();
        std::stable_sort(group.begin(), group.end(), ByStart);
        if (group.empty())
            continue;
        const std::int64_t M = group.back()->GetEndTime();
        const std::int64_t F = group.front()->GetStartTime();
        // If the group is longer than the room before the target, the target grows so that the
        // first start does not fall below 0: with the cursor at 20, the same group gets T = 30 and
        // starts at 0. The larger T carries over to the layers after it.
        T = std::max(T, M - F);
        D = T - M;
        std::int64_t P = 0;
        bool first = true;
        for (CBaseObject* o : group) {
            const std::int64_t s = first ? std::max<std::int64_t>(0, o->GetStartTime() + D)
                                         : std::max(P, o->GetStartTime() + D);
            arrangement.Move(o, ClampFrame(s));
            // The next object may start no earlier than this end less the right mix, so a mix
            // keeps its overlap while other overlaps are pushed apart.
            P = o->GetEndTime() - o->GetRightMix();
            first = false;
        }
    }
    // The shift of the last group decides for every layer whether its mixes are re-linked by the
    // arrangement of the layer rather than rippled.
    for (CLayerObject* layer : arrangement.Layers()) {
        const auto& group = layer->GetTmpObjects();
        const bool mixes =
            std::any_of(group.begin(), group.end(), [](CBaseObject* o) { return o->HasMix(); });
        if (!(D != 0 && mixes))
            arrangement.Ripple(layer);
    }
    arrangement.PutBack();
}

// Moves the layers as one block, in the order given, next to the target. From A B C D, moving D
// and B behind C gives A C D B. Nulls, duplicates and the target itself are dropped from the
// block.
void ReorderLayers(CLayersCollection* collection, const std::vector<CLayerObject*>& layers,
                   CLayerObject* target, bool before) {
    if (!collection || layers.empty())
        return;
    auto& list = collection->GetLayers();
    std::vector<CLayerObject*> run;
    for (CLayerObject* l : layers)
        if (l && l != target && std::find(run.begin(), run.end(), l) == run.end())
            run.push_back(l);
    std::erase_if(
        list, [&](CLayerObject* l) { return std::find(run.begin(), run.end(), l) != run.end(); });
    // Searched after the erase, which would invalidate an earlier iterator. Without the target in
    // the list, the block goes to the front or the end, depending on before.
    auto it = std::find(list.begin(), list.end(), target);
    if (it == list.end())
        it = before ? list.begin() : list.end();
    else if (!before)
        ++it;
    list.insert(it, run.begin(), run.end());
}

} // namespace qc::timeline
