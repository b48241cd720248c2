// The layer order of the current level: moving the selected layers, moving the selected objects
// into neighbouring layers, and adding a layer.

#include <algorithm>
#include <vector>

#include "base/appparams/AppParameters.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/editorcontext/EditorScopes.h"
#include "model/objectbase/LayerObject.h"
#include "model/objectbase/LayersCollection.h"
#include "model/objectbase/ObjectFactory.h"

namespace qc::editor {
namespace {

// Moves of one layer inside its list, with the change codes they report: one step towards the
// start, one step towards the end, to the first and to the last position. The container names
// them after the drawing order on screen: "up" is towards the start of the list.
enum LayerMove { kStepBack = 0, kStepForward = 1, kToFirst = 2, kToLast = 3 };

// Returns whether the layer really changed its place, which decides later on refreshing and
// reporting. "Front" in the container's names is the head of the list, hence kToFirst, although
// the head is what is drawn first and so lies at the back of the picture.
bool MoveOneLayer(CObjectsContainer* c, CLayerObject* layer, int move) {
    switch (move) {
    case kStepBack:
        return c->MoveLayerUp(layer, false);
    case kStepForward:
        return c->MoveLayerDown(layer, false);
    case kToFirst:
        return c->MoveLayerToFront(layer, false);
    default:
        return c->MoveLayerToBack(layer, false);
    }
}

// A layer that is not in the list gives -1; callers either test for it or let such a layer sort
// before the others.
int IndexIn(const CLayersCollection::LayerList& list, const CLayerObject* layer) {
    auto it = std::find(list.begin(), list.end(), layer);
    return it == list.end() ? -1 : int(it - list.begin());
}

// Moves the layers in order (reverse: last to first). A one-step move keeps the layer processed
// first at the end it already stood at, so that the others cannot pass it.
bool MoveLayers(CObjectsContainer* c, CLayersCollection* level,
                const std::vector<CLayerObject*>& layers, int move, bool reverse) {
    // Nothing to move counts as not moved, and the front() and back() below need at least one
    // layer.
    if (layers.empty())
        return false;
    CLayerObject* first = reverse ? layers.back() : layers.front();
    bool atEnd = false;
    // Only single steps need the correction, and it must be decided before the loop, as the moves
    // change the positions. Without a level the layers still move, just without it.
    if (level && (move == kStepBack || move == kStepForward)) {
        const auto& list = level->GetLayers();
        const int i = IndexIn(list, first);
        atEnd = i >= 0 && (move == kStepBack ? i == 0 : i == int(list.size()) - 1);
    }
    // In both loops the move stands to the left of ||, so it runs for each layer; the other way
    // round, the first success would skip the rest.
    bool moved = false;
    if (reverse) {
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            moved = MoveOneLayer(c, *it, move) || moved;
    } else {
        for (CLayerObject* layer : layers)
            moved = MoveOneLayer(c, layer, move) || moved;
    }
    // For the list L0..L3 and a step forward of L3, then L2: L3 cannot move, L2 passes it and
    // gives L0, L1, L3, L2. Sending L3 to the last position restores L2, L3.
    if (moved && atEnd && layers.size() >= 2)
        MoveOneLayer(c, first, move == kStepBack ? kToFirst : kToLast);
    return moved;
}

// With 1 the timeline shows the end of the list as its top row; with another value the rows run in
// list order. The parameter is asked for on each call instead of being kept here.
int TimelineLayerOrder() {
    return base::GetAppParameterInt("TimelineLayerOrder", 1);
}

} // namespace

// ---- moving the selected layers ----------------------------------------------------------------

static void RunLayerMove(CEditorContext& ctx, CObjectsContainer* c, IEditorTimeline* timeline,
                         CEditorContext::LayerMovePlan plan) {
    // Recorded before the layers are touched and before it is known whether one will move, so a
    // top layer sent to the top still leaves an undo step.
    ctx.PushUndo(CUndoInfo(UNDO_GENERAL));
    std::vector<CLayerObject*> selected;
    {
        // Keeps the single moves silent, so that listeners get one event at the end instead of one
        // for each layer. The block ends the quiet period before the redraw.
        NotifyOff quiet(c);
        timeline->GetSelectedLayers(&selected);
        // Layers that left the tree meanwhile are not moved.
        std::erase_if(selected, [&](CLayerObject* l) {
            // Comparing the found layer with the pointer itself also drops a layer whose id now
            // leads to a different one.
            return !l || c->FindLayerByID(l->GetObjectId()) != l;
        });
        CLayersCollection* level = ctx.GetCurrentLevelLayers();
        if (MoveLayers(c, level, selected, plan.move, plan.reverse)) {
            // The objects have to follow the new layer order first; child order and flat list are
            // brought up to date after that.
            if (level)
                c->ArrangeObjectsByLayers(level);
            c->RefreshChildOrder(c->GetActiveObject());
            c->RebuildFlatList();
            for (CLayerObject* layer : selected)
                layer->RefreshWaveformsOfObjects();
            // The LayerMove values double as the change code, so renumbering the enum would alter
            // what listeners receive.
            quiet.Send(5, nullptr, plan.move);
        }
    }
    CEditorContext::RedrawCanvas(&ctx);
}

// Each command by timeline order: {move, reverse} for order 1, then for the other order.
void CEditorContext::MoveLayersUp() {
    // Up on screen is forward in the list for order 1. With L1 of four layers selected, order 1
    // gives L0, L2, L1, L3 and the other order L1, L0, L2, L3.
    RunLayerCommand({kStepForward, false}, {kStepBack, false});
}
void CEditorContext::MoveLayersDown() {
    RunLayerCommand({kStepBack, true}, {kStepForward, true});
}
void CEditorContext::MoveLayersToFront() {
    // Each layer sent to an end pushes the earlier ones inwards. Going through the selection
    // backwards therefore leaves its first layer outermost, at the top in both orders.
    RunLayerCommand({kToLast, true}, {kToFirst, true});
}
void CEditorContext::MoveLayersToBottom() {
    // Forwards this time, so the last selected layer ends up outermost, at the bottom.
    RunLayerCommand({kToFirst, false}, {kToLast, false});
}

void CEditorContext::RunLayerCommand(LayerMovePlan order1, LayerMovePlan other) {
    IEditorTimeline* timeline = GetTimeline();
    // Tested before an undo step is recorded, so a command without timeline or scene leaves no
    // trace.
    if (!timeline || !m_Scene || !m_Container)
        return;
    RunLayerMove(*this, m_Container, timeline, TimelineLayerOrder() == 1 ? order1 : other);
}

// ---- moving the selected objects between layers -------------------------------------------------

void CEditorContext::MoveObjectsBetweenLayers(bool fromCanvas, int direction) {
    IEditorTimeline* timeline = GetTimeline();
    IContextCanvas* canvas = GetCanvas();
    CObjectsContainer* c = m_Container;
    // The direction has the same numbers as LayerMove and speaks of list positions; unlike the
    // layer commands, the timeline order is not consulted here.
    if (!timeline || !canvas || !m_Scene || !c || direction < 0 || direction > 3)
        return;
    std::vector<CBaseObject*> objects;
    if (fromCanvas)
        canvas->CollectCanvasSelection(objects);
    else
        timeline->CollectSelection(objects, false);
    // Movement objects stay in their layer. Since they are then missing from the moving ids, they
    // also keep that layer from moving whole.
    std::erase_if(objects, [](CBaseObject* o) {
        return !o || o->HasKindFlag(kObjMotion) || o->HasKindFlag(kObjPointMotion);
    });
    if (objects.empty())
        return;
    // References held to the end of the function, because the raw pointers are used again after
    // layers and lists have been rebuilt.
    std::vector<ObjectRef> keep(objects.begin(), objects.end());
    std::vector<CDiagramEntity*> entities(objects.begin(), objects.end());
    // Taken before the first change, and only once something is left to move, so an empty
    // selection adds no undo step.
    c->Snapshot(CUndoInfo("Move objects", 13, &entities));
    c->SetModified(1);
    NotifyOff quiet(c);

    CLayersCollection* level = GetCurrentLevelLayers();
    if (!level)
        return;
    // A reference to the level's own list: new layers are inserted into it directly below.
    auto& list = level->GetLayers();
    // The layers involved in the level's order, each with the ids that move out of it.
    struct Involved {
        CLayerObject* layer;
        std::vector<int> moving;
    };
    std::vector<Involved> involved;
    bool withMix = false;
    for (CBaseObject* o : objects) {
        // One object with a transition is enough to have the layers involved arranged again after
        // the move.
        withMix = withMix || o->HasMix();
        CLayerObject* layer = c->GetLayerOfObject(o);
        if (!layer)
            continue;
        auto it = std::find_if(involved.begin(), involved.end(),
                               [&](const Involved& i) { return i.layer == layer; });
        if (it == involved.end())
            involved.push_back({layer, {o->GetObjectId()}});
        else
            it->moving.push_back(o->GetObjectId());
    }
    // The selection comes in arbitrary order, while the directions given to MoveLayers below count
    // on list order to keep the layers from changing places among themselves.
    std::stable_sort(involved.begin(), involved.end(), [&](const Involved& a, const Involved& b) {
        return IndexIn(list, a.layer) < IndexIn(list, b.layer);
    });
    std::vector<CLayerObject*> remembered, toMove;
    bool split = false;
    CBaseObject* levelObject = c->GetActiveObject();
    for (Involved& entry : involved) {
        CLayerObject* old = entry.layer;
        if (withMix)
            remembered.push_back(old);
        auto& ids = old->GetObjectIds();
        // Ids of objects that are gone do not keep a layer from moving whole.
        const bool whole = std::all_of(ids.begin(), ids.end(), [&](int id) {
            return std::find(entry.moving.begin(), entry.moving.end(), id) != entry.moving.end() ||
                   !c->GetObjectByID(id);
        });
        if (whole) {
            toMove.push_back(old);
            continue;
        }
        auto* layer = dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer));
        // If no new layer can be made, the old one moves as it is, together with its objects that
        // were not selected.
        if (!layer) {
            toMove.push_back(old);
            continue;
        }
        c->AttachObject(layer, levelObject, false);
        // The first moving object sets the look of the new layer. Without this, the loop at the
        // end, which applies the layer's visibility to the objects, could show a hidden object.
        CBaseObject* firstMoving = c->GetObjectByID(entry.moving.front());
        if (firstMoving) {
            layer->SetVisible(firstMoving->IsVisible() ? 1 : 0);
            if (firstMoving->IsClassId(kClassVideo) || firstMoving->IsClassId(kClassAudio) ||
                firstMoving->HasKindFlag(kObjAudioVisualisation))
                layer->GetWaveform() = firstMoving->GetWaveform();
        }
        // Looked up again for each entry, as earlier insertions shift the positions. The new layer
        // goes to the side it moves to: behind the old one for directions 1 and 3, before it for 0
        // and 2.
        auto at = std::find(list.begin(), list.end(), old);
        if (at != list.end() && (direction == 1 || direction == 3))
            ++at;
        list.insert(at, layer); // the list takes the new layer's reference
        // Each id leaves the old layer as it enters the new one, so no object is listed in two
        // layers.
        for (int id : entry.moving) {
            std::erase(ids, id);
            layer->GetObjectIds().push_back(id);
        }
        toMove.push_back(layer);
        split = true;
    }
    bool moved = false;
    switch (direction) {
    case 2:
        // Backwards, so that the relative order survives: for A, B, C with B and C to the first
        // place, C goes first, then B, giving B, C, A.
        moved = MoveLayers(c, level, toMove, kToFirst, true);
        break;
    case 3:
        moved = MoveLayers(c, level, toMove, kToLast, false);
        break;
    case 1:
        // The layer nearest the end steps first and clears the way; forwards, two adjacent layers
        // would just swap places with each other.
        moved = MoveLayers(c, level, toMove, kStepForward, true);
        break;
    default:
        moved = MoveLayers(c, level, toMove, kStepBack, false);
        break;
    }
    // A split counts as a change by itself. If the old layer was the last one, the new layer
    // behind it cannot step any further, yet the objects did change layers.
    if (moved || split) {
        c->ArrangeObjectsByLayers(level);
        c->RefreshChildOrder(levelObject);
        c->RebuildFlatList();
        // Transitions depend on the neighbours in a layer, so the layers that lost objects are
        // arranged as well as those that received them.
        if (withMix) {
            for (CLayerObject* layer : remembered)
                c->ArrangeLayerObjects(layer);
            for (CLayerObject* layer : toMove)
                c->ArrangeLayerObjects(layer);
        }
        quiet.Send(5, nullptr, direction);
    }
    // Runs even if no layer moved. The layer is asked for again because it may be a new one, and
    // the object takes over its visibility and lock: an unlocked object in a locked layer comes
    // out locked.
    for (CBaseObject* o : objects) {
        CLayerObject* layer = c->GetLayerOfObject(o);
        if (!layer)
            continue;
        layer->SetShown(layer->IsVisible() ? 1 : 0, o);
        layer->SetLocked(layer->GetUserLock(), o);
        if (m_Project)
            m_Project->NotifyDependentObjects(m_Scene.Get(), o);
    }
    RedrawCanvas(this);
}

// ---- adding a layer
// ---------------------------------------------------------------------------------

void CEditorContext::AddLayer(bool insert) {
    IEditorTimeline* timeline = GetTimeline();
    CObjectsContainer* c = m_Container;
    if (!timeline || !m_Scene || !c)
        return;
    PushUndo(CUndoInfo(UNDO_GENERAL));
    // Takes over the reference from the creation, so that the early returns below release the
    // layer again.
    LayerRef layer =
        LayerRef::Attach(dynamic_cast<CLayerObject*>(CreateObjectByClassID(kClassLayer)));
    if (!layer)
        return;
    layer->SetManualCreated(1);
    CBaseObject* levelObject = c->GetActiveObject();
    c->AttachObject(layer.Get(), levelObject, false);
    // Inside an opened object the layer belongs to that object's children, otherwise to the
    // container's top level.
    CLayersCollection* level = levelObject ? &levelObject->GetChildren() : c->GetLayersCollection();
    auto& list = level->GetLayers();
    // A first layer that holds a movement path keeps the head of the list and of the rows.
    int F = 0;
    if (!list.empty())
        for (int id : list.front()->GetObjectIds()) {
            // An id without an object is passed over. One movement object is enough to make the
            // first layer fixed, and F is then the first place open to others.
            CBaseObject* o = FindObjectInTree(level->GetObjects(), id);
            if (o && o->HasKindFlag(kObjMotion)) {
                F = 1;
                break;
            }
        }
    int N = int(list.size());
    const bool order1 = TimelineLayerOrder() == 1;
    // The defaults append. With five layers and no fixed one, index is 5 and row is 0 for order 1,
    // or 5 for the other order.
    int index = N, row = order1 ? F : N;
    if (insert) {
        std::vector<CLayerObject*> selected;
        int D = -1;
        // Inserting needs exactly one selected layer that is in this list; otherwise the appending
        // defaults stay in force.
        if (timeline->GetSelectedLayers(&selected) == 1 && selected.size() == 1)
            D = IndexIn(list, selected.front());
        if (D >= 0) {
            // From here N and D leave out the fixed layer. If that layer itself is selected, order
            // 1 sets D to N: of five layers, N = 4 gives index 5 and row 1, right below the fixed
            // row.
            if (F == 1) {
                N = N - 1;
                D = D == 0 ? (order1 ? N : 0) : D - 1;
            }
            // With index 2 of five selected and no fixed layer, the new layer takes index 2 and
            // the selected one moves to 3. In order 1 its row is 0 + 5 - 2 = 3; in the other order
            // the row equals the index.
            index = std::clamp(F + D, 0, int(list.size()));
            row = order1 ? F + N - D : F + D;
        }
    }
    list.insert(list.begin() + index, layer.Get());
    // The timeline may refuse the row. The list entry is then taken out again, and the layer is
    // released on return because the reference has not been given up yet.
    if (!timeline->AddLayerRow(layer.Get(), row)) {
        list.erase(list.begin() + index);
        return;
    }
    // Without this the reference would be released at the end of the function while the list still
    // points to the layer.
    layer.Detach(); // the list holds it now
    c->SetModified(1);
}

} // namespace qc::editor
