// Movement-map tracking shapes: free shapes on the layer beside the movement map's video, one after
// another in time, each with a trajectory that holds one point per frame. Shapes are placed (and
// split) at a time of the video, found at a time, and merged into the shape before them when
// removed.

#include <algorithm>

#include "model/container/ContainerHelpers.h"
#include "model/container/ObjectsContainer.h"
#include "model/objectbase/MovementPath.h"
#include "model/objectbase/ObjectFactory.h"

using namespace qc::container;

namespace {

// Gives direct access to the shape's own records, so changes through the pointer change the shape.
// The result is null for a null shape, a shape without a trajectory child, or a child without the
// path interface.
std::vector<PathFrameRecord>* TrajectoryPoints(CBaseObject* shape) {
    CBaseObject* trajectory = shape ? FirstChildOfClass(shape, kClassMoveEffectEx) : nullptr;
    auto* path = dynamic_cast<IMoveEffectPath*>(trajectory);
    return path ? path->EditFrameRecords() : nullptr;
}

void ClearPoints(CBaseObject* shape) {
    if (auto* points = TrajectoryPoints(shape))
        points->clear();
}

// The end is exclusive: where one shape spans 0 to 40 and the next 40 to 100, time 40 belongs to
// the second alone.
bool Covers(const CBaseObject* shape, int time) {
    return shape->GetStartTime() <= time && time < shape->GetEndTime();
}

} // namespace

// The first id of the layer is taken as the video; further objects on the layer play no part.
CBaseObject* CObjectsContainer::VideoOfLayer(CLayerObject* videoLayer) {
    if (!videoLayer || videoLayer->GetObjectIds().empty())
        return nullptr;
    return FindObjectByID(videoLayer->GetObjectIds().front());
}

namespace {
bool HasVideoResource(const CBaseObject* video) {
    const ResourceRef resource = video->GetResourceCount() > 0 ? video->GetResource(0) : nullptr;
    return resource && resource->GetKind() == IResource::kVideo;
}
} // namespace

// Nothing marks a layer as the tracking layer. The first top-level layer that is not the video's
// counts, so the order of the layers matters as soon as there are more than two.
CLayerObject* CObjectsContainer::FindTrackingLayer(CLayerObject* videoLayer) const {
    for (CLayerObject* layer : m_Layers.GetLayers())
        if (layer != videoLayer)
            return layer;
    return nullptr;
}

namespace {
std::vector<CBaseObject*> ShapesOf(CObjectsContainer& container, CLayerObject* layer) {
    std::vector<CBaseObject*> shapes;
    if (layer)
        for (int id : layer->GetObjectIds())
            if (CBaseObject* o = container.FindObjectByID(id))
                shapes.push_back(o);
    return shapes;
}
} // namespace

// Returns the id of the new shape, or -1 if none was added. Without a tracking layer the shape
// covers the whole video, whatever the time. Otherwise a shape starting at the time only loses its
// points, a shape covering it is split, and a gap is filled up to the next shape or the video's
// end.
int CObjectsContainer::PlaceTrackingShape(CLayerObject* videoLayer, int time, bool resetPoints,
                                          bool snapshot) {
    if (m_nTrackingMode == 0)
        return -1;
    CBaseObject* video = VideoOfLayer(videoLayer);
    // At the video's end there would be no frames left to cover.
    if (!video || time == video->GetDuration() || !HasVideoResource(video))
        return -1;
    const int videoEnd = video->GetDuration();
    CLayerObject* trackingLayer = FindTrackingLayer(videoLayer);
    // Taken after the refusals and before the first change, so a refused call leaves no undo
    // record.
    if (snapshot)
        Snapshot(std::nullopt);

    ObjectRef shape;
    bool fresh = false;
    int start = time, duration = 0;
    if (trackingLayer) {
        std::vector<CBaseObject*> others;
        for (CBaseObject* s : ShapesOf(*this, trackingLayer)) {
            if (s->GetStartTime() == time) {
                ClearPoints(s);
                return -1;
            }
            if (!Covers(s, time)) {
                others.push_back(s);
                continue;
            }
            // Split: the copy carries on from the time with the points from there on.
            const int kept = time - s->GetStartTime();
            // A shape from 0 to 100 split at 40 keeps 40 frames and points 0 to 39; the copy gets
            // points 40 to 99 and lasts 60. The clone has to be made before the original is cut,
            // or the later points would be lost.
            shape = ObjectRef::Attach(s->Clone(0));
            if (auto* points = TrajectoryPoints(shape.Get())) {
                // With no more points than kept frames there is nothing for the copy, and erasing
                // that many would run past the end of the list.
                if (resetPoints || std::size_t(kept) >= points->size())
                    points->clear();
                else
                    points->erase(points->begin(), points->begin() + kept);
            }
            if (auto* points = TrajectoryPoints(s); points && points->size() > std::size_t(kept))
                points->resize(std::size_t(kept));
            // Must be read before SetDuration moves the end of the original.
            duration = int(s->GetEndTime() - time);
            s->SetDuration(kept, true, false, false);
            break;
        }
        if (!shape) {
            // The layer's ids need not be in order of time. Sorting makes the first later shape
            // the nearest one, and leaves the latest earlier shape in previous.
            std::stable_sort(others.begin(), others.end(), [](CBaseObject* a, CBaseObject* b) {
                return a->GetStartTime() < b->GetStartTime();
            });
            auto next = std::find_if(others.begin(), others.end(),
                                     [&](CBaseObject* s) { return s->GetStartTime() > time; });
            // With shapes at 0 to 50 and 80 to 100, time 50 gives 30; behind the last shape the
            // video's end takes the place of the next start.
            duration = next == others.end() ? videoEnd - time : (*next)->GetStartTime() - time;
            CBaseObject* previous = nullptr;
            for (CBaseObject* s : others)
                if (s->GetEndTime() <= time)
                    previous = s;
            if (previous) {
                // The copy takes over the look of the earlier shape but not its points, which
                // belong to other frames.
                shape = ObjectRef::Attach(previous->Clone(0));
                ClearPoints(shape.Get());
            } else {
                fresh = true;
            }
        }
    } else {
        fresh = true;
        start = 0;
        duration = videoEnd;
    }
    if (fresh) {
        shape = ObjectRef::Attach(CreateObjectByClassID(kClassFreeShape));
        if (!shape)
            return -1;
        PropertyValue drawPath = 0;
        shape->SetProperty("DrawPath", drawPath);
        IProject* project = m_pScene ? m_pScene->GetProject() : nullptr;
        const int w = project ? project->GetWidth() : m_PaperSize.cx;
        const int h = project ? project->GetHeight() : m_PaperSize.cy;
        // Half the width and height, centred: 1920 by 1080 gives 480, 270, 1440, 810.
        shape->SetRect(w / 2 - w / 4, h / 2 - h / 4, w / 2 + w / 4, h / 2 + h / 4);
    }
    // Needed for clones as well, which still carry the times of the shape they were made from.
    shape->SetStartTime(start);
    shape->SetDuration(duration, true, false, false);
    if (fresh)
        shape->AddDefaultPoints();

    if (!Add(shape.Get(), trackingLayer ? trackingLayer->GetObjectId() : -1)) {
        Redraw();
        return -1;
    }
    if (fresh) {
        if (ObjectRef trajectory = ObjectRef::Attach(NewTrajectoryFor(shape.Get()))) {
            const int previousActive = GetActiveObjectID();
            // With the shape active, Add puts the trajectory inside it. The former active object
            // is put back before notices return, and the trajectory is then announced separately.
            SetActiveObjectByID(shape->GetObjectId());
            const bool notify = TakeNotifyFlag();
            const bool added = Add(trajectory.Get(), -1);
            SetActiveObjectByID(previousActive);
            m_bNotify = notify;
            if (added)
                Deliver(kEventAdded, trajectory.Get(), 0);
        }
    }
    UnselectAll();
    Select(shape.Get(), 1);
    // Marks the new layer as created by hand, which keeps DropObjectFromLayers from dropping it by
    // default when its last shape is removed.
    if (!trackingLayer)
        if (CLayerObject* layer = GetLayerOfObject(shape.Get()))
            layer->SetManualCreated(1);
    Redraw();
    return shape->GetObjectId();
}

// Looks up the shape covering the time or, with previous set, the one that ends exactly where that
// shape starts. It works whatever the tracking mode.
ObjectRef CObjectsContainer::FindTrackingShape(CLayerObject* videoLayer, int time, bool previous) {
    CBaseObject* video = VideoOfLayer(videoLayer);
    if (!video || time == video->GetDuration() || !HasVideoResource(video))
        return {};
    const std::vector<CBaseObject*> shapes = ShapesOf(*this, FindTrackingLayer(videoLayer));
    CBaseObject* covering = nullptr;
    for (CBaseObject* s : shapes)
        if (Covers(s, time)) {
            if (!previous)
                return ObjectRef::Assign(s);
            covering = s;
        }
    // A gap breaks the chain: with shapes at 50 to 70 and 80 to 100, time 90 has no previous
    // shape, because none ends at 80.
    if (covering)
        for (CBaseObject* s : shapes)
            if (s->GetEndTime() == covering->GetStartTime())
                return ObjectRef::Assign(s);
    return {};
}

// Hands back the newly placed shape in place of the entity, or the entity itself whenever nothing
// was placed, so the caller can go on with the result either way.
CDiagramEntity* CObjectsContainer::SnapToTracking(CDiagramEntity* entity, int snapshot) {
    if (m_nTrackingMode == 0 || GetSelectedCount() != 1 || !m_pMovementMap)
        return entity;
    LayerRef videoLayer = LayerRef::Assign(FindLayerByID(m_pMovementMap->GetVideoLayerId()));
    if (!videoLayer)
        return entity;
    const int id =
        PlaceTrackingShape(videoLayer.Get(), m_pMovementMap->GetEditorTime(), true, snapshot != 0);
    if (id != -1)
        if (CBaseObject* shape = GetObjectByID(id))
            return shape;
    return entity;
}

// Hands the time of a shape about to be removed to its direct predecessor. RemoveAt calls it while
// the shape is still on the tracking layer, which the check below depends on.
void CObjectsContainer::MergeIntoPreviousShape(CBaseObject* shape) {
    // Not while a record is put back: the record holds the shapes as they were.
    if (m_nTrackingMode == 0 || m_bLoading || !m_pMovementMap || !m_pMovementMap->IsMergeAllowed())
        return;
    CLayerObject* videoLayer = FindLayerByID(m_pMovementMap->GetVideoLayerId());
    CLayerObject* trackingLayer = videoLayer ? FindTrackingLayer(videoLayer) : nullptr;
    if (!trackingLayer || !trackingLayer->HasObjectId(shape->GetObjectId()))
        return;
    // The shape covers its own start time, so asking for the previous one there yields its
    // neighbour.
    ObjectRef before = FindTrackingShape(videoLayer, shape->GetStartTime(), true);
    if (!before || before.Get() == shape)
        return;
    const int oldDuration = before->GetDuration();
    before->SetDurationSimple(oldDuration + shape->GetDuration());
    // Free shapes must also have equally many children before their points are joined; the longer
    // duration applies in any case.
    const bool sameKind =
        before->GetClassId() == shape->GetClassId() &&
        (!shape->IsClassId(kClassFreeShape) ||
         before->GetChildren().GetObjects().size() == shape->GetChildren().GetObjects().size());
    auto* into = TrajectoryPoints(before.Get());
    auto* from = TrajectoryPoints(shape);
    // Points are matched to frames by position. If the earlier shape lasts 40 but has 39 points,
    // the point for frame 40 would land at index 39, so nothing is appended.
    if (sameKind && into && from && into->size() == std::size_t(oldDuration))
        into->insert(into->end(), from->begin(), from->end());
}
