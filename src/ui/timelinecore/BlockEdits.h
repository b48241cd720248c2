#pragma once
// What the timeline writes back to the scene when blocks change: a block's position and length
// onto its object (with the movement-map points' reshaping), an object moved between layers, the
// temporary layers of a drag, and the arrangement commands' take-out, ripple and put-back. Window
// free: the manager hands in the container, the level's layers and how a block follows its object.

#include <functional>
#include <string>
#include <vector>

#include "model/objectbase/ModelInterfaces.h"

class CBaseObject;
class CLayerObject;
class CLayersCollection;
class CMyTrackBlock;
class CObjectsContainer;
struct PathFrameRecord;

namespace qc::timeline {

// ---- one block onto its object ----------------------------------------------------------------

// How a movement point's neighbours and blocks follow: the point before an object on its path (at
// the object's old start) and the blocks of an object (key or non-key).
struct MovePointLinks {
    std::function<CBaseObject*(CBaseObject* path, CBaseObject* point, int time)> pointBefore;
    std::function<CMyTrackBlock*(const CBaseObject* object, bool key)> blockOfKind;
};

// The point of a path (class 1002) that comes last before time among the path's points (class
// 1003), other than point; null when there is none.
CBaseObject* FindPathPointBefore(CBaseObject* path, CBaseObject* point, int time);
// The per-frame records of an object's trajectory child (class 1002); null when it has none.
std::vector<PathFrameRecord>* FrameRecordsOf(CBaseObject* object);
// The per-frame records follow a start moved from oldStart to newStart: earlier, copies of the
// first record go in front (nothing for an empty list); later, as many leading records go.
void ShiftFrameRecords(std::vector<PathFrameRecord>& records, int oldStart, int newStart);

// Writes a block's position and length to its object as a move or resize of the block asks. In a
// movement-map project (moveMap) a movement point keeps its end and its predecessor on the path
// ends where it now starts. True when the object changed.
bool WriteBlockToObject(CMyTrackBlock* block, CBaseObject* object, bool moveMap,
                        const MovePointLinks& links);

// Sets a media object's two cut offsets (source milliseconds).
void SetMediaCutOffsets(CBaseObject* object, double start, double end);

// ---- layers -----------------------------------------------------------------------------------

// The layer collection of a level (the object's children, or the container's top layers).
CLayersCollection* LevelCollection(CObjectsContainer* container, CBaseObject* level);
// The collection that holds an object (its parent's, or the container's top layers).
CLayersCollection* HolderCollection(CObjectsContainer* container, CBaseObject* object);

// Moves the object's id from the layer that lists it to target, and re-sorts the lists of its
// holder. An object that no layer lists is still appended to target.
enum { kLayerUnchanged = 0, kLayerMoved = 1, kLayerMovedWithoutSource = 2 };
int MoveObjectToLayer(CObjectsContainer* container, CBaseObject* object, CLayerObject* target);

// A new layer for a drag out of source: source's visibility, lock, blending, waveform and height,
// attached under the level and put into its layer list (with lastFirst at the front, after the
// pinned movement layer when the level holds a movement object; else at the end). The caller
// holds the returned reference.
// A copy of a layer of the level with copies of its objects (new ids, the same times), added
// after the level's layers; null when the layer cannot be copied.
CLayerObject* CopyLayerWithObjects(CObjectsContainer* container, CBaseObject* level,
                                   CLayerObject* source);
CLayerObject* CreateTemporaryLayer(CObjectsContainer* container, CBaseObject* level,
                                   const CLayerObject* source, bool lastFirst);

// Whether any object of the level (children of level, or top objects) has the movement flag.
bool LevelHasMovementObject(CObjectsContainer* container, CBaseObject* level);

// The drop's layer clean-up: every layer of the level without objects goes when it is one of
// temporary, or with dropAutomatic when the user did not make it. The removed layers are
// returned (no longer referenced by the list; still alive while the caller holds them).
std::vector<CLayerObject*> RemoveEmptyLayers(CObjectsContainer* container, CBaseObject* level,
                                             const std::vector<CLayerObject*>& temporary,
                                             bool dropAutomatic);

// The temporary layers that stay get fresh default names that continue the numbering without
// gaps: the layer-name counter is lowered by their count first.
void RenameTemporaryLayers(CObjectsContainer* container, const std::vector<CLayerObject*>& kept,
                           int created);

// ---- arrangement commands ---------------------------------------------------------------------

// Moves an object to a start: the object and its block.
using MoveObjectFn = std::function<void(CBaseObject* object, int start)>;

// Takes moved objects out of their layers (into each layer's moving list), ripples the layers'
// remaining objects behind them and puts them back in time order.
class CLayerArrangement {
public:
    CLayerArrangement(CObjectsContainer* container, MoveObjectFn move)
        : m_pContainer(container), m_Move(std::move(move)) {}
    // False (nothing taken) for an object without a layer.
    bool TakeOut(CBaseObject* object);
    const std::vector<CLayerObject*>& Layers() const { return m_Layers; }
    // Pushes the layer's remaining objects that overlap a moved object to its end, in turn.
    void Ripple(CLayerObject* layer);
    void RippleAll() {
        for (CLayerObject* layer : m_Layers)
            Ripple(layer);
    }
    // As Ripple, but an overlapped object that carries mix settings takes the run of following
    // objects joined to it by mixes along, all by the same shift.
    void RippleRuns(CLayerObject* layer);
    CLayerObject* LayerOf(CBaseObject* object) const;
    // The moved ids back into their layers, each layer re-linked in time order.
    void PutBack();
    void Move(CBaseObject* object, int start);
    // Every object moved (the taken ones and the pushed ones), each once.
    const std::vector<CBaseObject*>& Changed() const { return m_Changed; }

private:
    CObjectsContainer* m_pContainer;
    MoveObjectFn m_Move;
    std::vector<CLayerObject*> m_Layers;
    std::vector<CBaseObject*> m_Changed;
};

// "Move blocks": each layer's moved objects by the layer's own offset so that its earliest one
// starts at the cursor; the ripple decision for every layer is taken from the offset of the last
// layer. canKeepMixes: whether a layer's moved objects keep their mix overlaps at that offset.
void MoveBlocksToCursor(CLayerArrangement& arrangement, const std::vector<CBaseObject*>& objects,
                        int cursor,
                        const std::function<bool(CLayerObject*, int cursor, int offset)>& canKeep);

// "Set blocks order": the objects end to end from the earliest start, in block order, skipping
// movement effects and points; then the ripple.
void SetObjectsOrder(CLayerArrangement& arrangement, std::vector<CBaseObject*> objects);

// One entry of the order dialog.
struct OrderEntry {
    CBaseObject* object = nullptr;
    int offset = 0;
};
// "Set order with offset": the entries in order from start, each after the last with its offset,
// mixes joining objects of one layer.
void SetOrderWithOffsets(CLayerArrangement& arrangement, const std::vector<OrderEntry>& entries,
                         int start);

// "Align blocks": per layer (in first-selected order) the objects packed from the cursor back so
// that none starts before 0, then the layer's other objects pushed behind them. arrangeMixes runs
// the transition-aware arrangement of a layer.
void AlignObjects(CLayerArrangement& arrangement, const std::vector<CBaseObject*>& objects,
                  int cursor);

// Rows dropped on a row: the layers moved as one run before (above) or after target in the
// owner's layer list (at the start or end when target is not in it).
void ReorderLayers(CLayersCollection* collection, const std::vector<CLayerObject*>& layers,
                   CLayerObject* target, bool before);

} // namespace qc::timeline
