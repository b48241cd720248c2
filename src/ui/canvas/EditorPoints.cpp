// Control-point editing on the canvas: the reset and mirror of a double click with Ctrl or Shift,
// the click while a shape is drawn (picking up a point, dragging its handle, closing a sub-shape)
// and the control point under a point.
#include <algorithm>
#include <cmath>
#include <vector>

#include "model/objectbase/LayerObject.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/TrackingPoint.h"
#include "objects/shapes/FreeShapeObject.h"
#include "ui/canvas/Editor.h"

namespace qc::ui {

namespace {

// Half the side of a handle's hit square, in zoomed pixels and inclusive at both ends: a handle at
// x = 100 takes clicks from 96 to 104 at every zoom.
constexpr int kHandleHalf = 4;

// Null or an object of another class gives null, so callers need just one test before using the
// point.
CServicePoint* AsPoint(CBaseObject* o) {
    return o && o->IsClassId(kClassControlPoint) ? dynamic_cast<CServicePoint*>(o) : nullptr;
}

// Null counts as no shape, which lets callers pass the result of a parent or id lookup unchecked.
bool IsShapeClass(const CBaseObject* o) {
    return o && (o->IsClassId(kClassFreeShape) || o->IsClassId(kClassPolyline));
}

// A control point's rectangle (a point) widened to its marker square.
RECT Widened(RECT r, const CDiagramEntity* point) {
    const SIZE marker = point->GetSelectionMarkerSize();
    // The two halves are split so that an odd marker keeps its full size: with cx = 7 the left
    // edge moves out by 3 and the right edge by 4.
    r.left -= marker.cx / 2, r.top -= marker.cy / 2;
    r.right += marker.cx - marker.cx / 2, r.bottom += marker.cy - marker.cy / 2;
    return r;
}

} // namespace

// Returns 1 on a handle and -1 otherwise. A hit also changes the point: that handle is flagged
// active and the other one is cleared, while a miss leaves both flags as they were. Callers
// therefore run it before MirrorOrReset, which asks the point for its active handle.
int CEditor::HitTestPointHandles(CBaseObject* object, POINT zoomed) {
    CServicePoint* point = AsPoint(object);
    if (!point)
        return -1;
    const CRectD r = point->GetRectF();
    // Red is tested first, so it wins where both handles lie under the cursor.
    for (int handle : {CServicePointData::RedHandle, CServicePointData::GreenHandle}) {
        // Handle positions are offsets from the point's corner in unzoomed units, so they are
        // added before scaling: left 50, offset 10 and zoom 2 put the handle at 120.
        const double x = (r.left + point->m_CP.X(handle)) * m_Zoom;
        const double y = (r.top + point->m_CP.Y(handle)) * m_Zoom;
        if (std::abs(zoomed.x - x) <= kHandleHalf && std::abs(zoomed.y - y) <= kHandleHalf) {
            point->SetPointFlag(handle == CServicePointData::RedHandle
                                    ? CServicePointData::FlagRedActive
                                    : CServicePointData::FlagGreenActive,
                                true);
            point->SetPointFlag(handle == CServicePointData::RedHandle
                                    ? CServicePointData::FlagGreenActive
                                    : CServicePointData::FlagRedActive,
                                false);
            return 1;
        }
    }
    return -1;
}

// Tells whether a handle may be mirrored. For a point inside a shape the answer comes from the
// mode of the point that starts its sub-path, not from its own mode.
bool CEditor::IsOnBezierPath(CBaseObject* object) const {
    CServicePoint* point = AsPoint(object);
    if (!point)
        return false;
    // While drawing, a point that neither starts a sub-path nor has handles is turned down
    // whatever its shape says.
    if (GetDrawingMode() && !point->m_TrackStartPoint && !point->HasControlHandles())
        return false;
    CBaseObject* shape = point->GetParentObject();
    if (!IsShapeClass(shape))
        return point->m_Mode == 4;
    // The nearest point at or before it that starts a sub-path, else the shape's first point.
    CServicePoint* start = nullptr;
    CServicePoint* first = nullptr;
    for (CBaseObject* child : shape->GetChildren().GetObjects()) {
        CServicePoint* p = AsPoint(child);
        if (!p)
            continue;
        if (!first)
            first = p;
        // The start is noted before the loop stops at the point itself, so a starting point is its
        // own start. With A and C as starts in A B C D, B is judged by A and D by C.
        if (p->m_TrackStartPoint)
            start = p;
        if (p == point)
            break;
    }
    if (!start)
        start = first;
    return start && start->m_Mode == 4;
}

// A click on the body resets both handles. A click on a handle mirrors the active one, and does
// nothing when the sub-path is not in mode 4.
void CEditor::MirrorOrReset(CBaseObject* object, bool onHandle) {
    CServicePoint* point = AsPoint(object);
    if (!point)
        return;
    if (!onHandle)
        point->ResetHandles();
    else if (IsOnBezierPath(point))
        point->MirrorHandle(point->GetActiveHandle());
}

// Works on the first selected object, which may be a control point, a shape with a selected point,
// or a move-point effect. Each branch pushes its undo step before it changes anything, then
// invalidates and repaints.
void CEditor::ResetControlPoint(POINT client) {
    ObjectList list;
    GetSelectedObjects(list, true);
    // A second selected object is tolerated in drawing mode only, and it is then ignored.
    if (!(list.size() == 1 || (list.size() == 2 && GetDrawingMode())))
        return;
    const POINT canvasPoint = ClientToCanvas(client);
    // The point branches compare against geometry multiplied by the zoom, so the click is scaled
    // the same way and rounded to whole pixels.
    const POINT zoomed{LONG(std::lround(canvasPoint.x * m_Zoom)),
                       LONG(std::lround(canvasPoint.y * m_Zoom))};
    CBaseObject* first = list.front();
    const auto step = [&] { PushUndo(CUndoInfo("CP Reseted", 14, first)); };

    if (CServicePoint* point = AsPoint(first)) {
        const bool onHandle = HitTestPointHandles(point, zoomed) == 1;
        step();
        MirrorOrReset(point, onHandle);
        CBaseObject* owner = point->GetParentObject();
        // A point that is not a direct child of a shape can still belong to one by id. A negative
        // id means no owner, and a failed lookup ends in the plain invalidation of the point
        // below.
        if (!IsShapeClass(owner) && point->m_OwnerId >= 0)
            if (CObjectsContainer* c = GetObjectsContainer())
                owner = c->FindObjectByID(point->m_OwnerId);
        if (IsShapeClass(owner)) {
            RebuildShape(owner, false);
            owner->InvalidateFromHere();
        } else {
            point->InvalidateFromHere();
        }
        RepaintNow();
        return;
    }
    if (IsShapeClass(first)) {
        CBaseObject* point = GetSelectedShapePoint(first);
        if (!point)
            return;
        // An opened shape is left alone unless drawing is under way and its selected point is the
        // current target.
        if (IsShapeOpened(first) && !(IsDrawingObject() && m_PointTarget == point))
            return;
        const CRectD r = point->GetRectF();
        // The rectangle is scaled first and widened afterwards, so the marker square keeps its
        // pixel size at every zoom.
        const RECT rect =
            Widened({LONG(std::lround(r.left * m_Zoom)), LONG(std::lround(r.top * m_Zoom)),
                     LONG(std::lround(r.right * m_Zoom)), LONG(std::lround(r.bottom * m_Zoom))},
                    point);
        const int code = point->GetHitCodeInRect(zoomed, rect, this);
        // The handle test runs even when the body was hit, but the body takes precedence below. A
        // click on neither returns before an undo step is pushed.
        const bool onHandle = HitTestPointHandles(point, zoomed) == 1;
        if (code == HitBody) {
            step();
            MirrorOrReset(point, false);
        } else if (onHandle) {
            step();
            MirrorOrReset(point, true);
        } else {
            return;
        }
        RebuildShape(first, false);
        first->InvalidateFromHere();
        RepaintNow();
        return;
    }
    if (first->IsClassId(kClassMovePointEffect)) {
        // Unlike the branches above, this one tests in client coordinates, so the unscaled click
        // goes with a client rectangle.
        const int code = HitTestEntity(first, client, CanvasRectToClientInt(first->GetRectF()));
        if (code == HitBody) {
            step();
            ResetMovePointHandles(first);
        } else if (code > 19) {
            step();
            // Code 20 selects handle 1; every higher code selects handle 0.
            MirrorMovePointHandle(first, code == 20 ? 1 : 0);
        } else {
            return;
        }
        first->InvalidateFromHere();
        RepaintNow();
    }
}

// Returns true when no existing point takes the click, and false when the click was used here to
// pick a point, drag a handle or close a sub-shape.
bool CEditor::OnDrawingClick(POINT point) {
    CObjectsContainer* c = GetObjectsContainer();
    CServicePoint* drawn =
        IsDrawingObject() && c ? AsPoint(dynamic_cast<CBaseObject*>(GetDrawingObject())) : nullptr;
    if (!drawn)
        return true;
    CBaseObject* owner = drawn->m_OwnerId >= 0 ? c->FindObjectByID(drawn->m_OwnerId) : nullptr;
    // Remembers how the owner was found, because the two cases select differently later: an owner
    // found by id is selected itself with a marker, while under the active shape the hit point is
    // selected.
    const bool byId = owner != nullptr;
    if (!owner) {
        CBaseObject* active = c->GetActiveObject();
        if (!IsShapeClass(active))
            return true;
        owner = active;
    }
    const bool ctrl = CtrlHeld();
    CServicePoint* hit = nullptr;
    for (CBaseObject* child : owner->GetChildren().GetObjects()) {
        CServicePoint* p = AsPoint(child);
        if (!p || !p->IsShownAtCursor())
            continue;
        const RECT rect = Widened(CanvasRectToClientInt(p->GetRectF()), p);
        int code = HitTestEntity(p, point, rect);
        // A point's marker square is its body.
        if (code != HitNone && code < 20 && point.x >= rect.left && point.x < rect.right &&
            point.y >= rect.top && point.y < rect.bottom)
            code = HitBody;
        const int own = p->GetHitCodeInRect(point, rect, this);
        // The handle of the point under the cursor is dragged at once, by its shape: an owner
        // of any other kind drags no handle.
        if (p == m_PointTarget && IsShapeClass(owner) && (own == 20 || own == 21) &&
            !(code == HitBody && p->IsSelected())) {
            // Markers of points are numbered from their object id plus 32, so the point with id 5
            // has marker 37. The same offset is used below for a body hit.
            const int marker = p->GetObjectId() + 32;
            SelectObject(owner, true);
            SetMarkerIndex(marker);
            SetShapeActiveMarker(owner, marker);
            BeginMove(owner, point, marker);
            SetEditorCursor(CursorFor(owner->GetCursor(HitControlPoint, marker, this)));
            SetInteractMode(InteractMoving, 21);
            return false;
        }
        if (code == HitBody) {
            hit = p;
            break;
        }
    }
    if (!hit)
        return true;
    const int marker = hit->GetObjectId() + 32;
    CBaseObject* shape = nullptr;
    if (byId) {
        SelectObject(owner, true);
        SetMarkerIndex(marker);
        if (IsShapeClass(owner)) {
            SetShapeActiveMarker(owner, marker);
            BeginMove(owner, point, marker);
            SetEditorCursor(CursorFor(owner->GetCursor(HitControlPoint, marker, this)));
            shape = owner;
        }
        // With Ctrl the hit point becomes the target before its handles are tested, and the target
        // is dropped again if the click is on neither handle.
        if (ctrl) {
            m_PointTarget = hit;
            const RECT rect = Widened(CanvasRectToClientInt(hit->GetRectF()), hit);
            const int own = hit->GetHitCodeInRect(point, rect, this);
            if (own == 20 || own == 21)
                SetInteractMode(InteractMoving, 21);
            else
                m_PointTarget = nullptr;
        }
    } else {
        SelectObject(hit, true);
        BeginMove(hit, point, -1);
        SetEditorCursor(CursorFor(hit->GetCursor(HitBody, -1, this)));
        CBaseObject* parent = hit->GetParentObject();
        // A free shape that is the direct parent is preferred over the active shape, so the
        // closing step below rebuilds the shape that holds the point.
        shape = parent && parent->IsClassId(kClassFreeShape) ? parent : owner;
    }
    // Ctrl on the first point of a new shape closes it and ends the drawing. An already closed one
    // is skipped. An owner that is no shape leaves shape null, so only the flag is set and drawing
    // stops.
    if (hit->m_NewShapeStartPoint && ctrl && !hit->IsClosedPolygon()) {
        hit->SetClosedPolygon(true);
        if (shape) {
            SetShapeHotPoint(shape, -2);
            RebuildShape(shape, true);
            shape->InvalidateCache();
        }
        StopDrawing(false);
    }
    return false;
}

// Finds or creates the shape a drawn point goes into and prepares the point for it. Null with
// refused false means there is no shape for it; null with refused true means the carried shape
// could not be copied or added. OnDrawnPointAttached is the counterpart once the point is
// attached.
CBaseObject* CEditor::TakeDrawnPoint(CObjectsContainer* container, CBaseObject* object,
                                     int* positionCode, bool* refused) {
    *refused = false;
    // Cleared ahead of the early returns, so an id left from an earlier point cannot pass for a
    // shape made now.
    m_DrawnShapeCreated = 0;
    CServicePoint* point = AsPoint(object);
    if (!container || !point || !GetDrawingMode())
        return nullptr;
    // The shape a new point carries: the shape being drawn before it is in the container.
    CBaseObject* carried =
        IsShapeClass(point->m_ShapePrototype.Get()) ? point->m_ShapePrototype.Get() : nullptr;
    CBaseObject* target =
        point->m_OwnerId >= 0 ? container->FindObjectByID(point->m_OwnerId) : nullptr;
    if (carried && !target) {
        // A copy of the carried shape goes into the container; the point and the drawing
        // prototype are bound to it, and the point starts the shape.
        CBaseObject* copy = carried->Clone(0);
        if (!copy || !container->Add(copy, -1)) {
            // The container did not take the copy, so it is released here.
            if (copy)
                copy->Release();
            *refused = true;
            return nullptr;
        }
        point->m_OwnerId = copy->GetObjectId();
        point->m_NewShapeStartPoint = point->m_TrackStartPoint = point->m_CWStartPoint = 1;
        // With the id on the drawing prototype, OnDrawingClick finds this same shape on the next
        // click.
        if (CServicePoint* prototype = AsPoint(dynamic_cast<CBaseObject*>(GetDrawingObject())))
            prototype->m_OwnerId = copy->GetObjectId();
        m_DrawnShapeCreated = copy->GetObjectId();
        target = copy;
    }
    if (!IsShapeClass(target)) {
        CBaseObject* active = container->GetActiveObject();
        target = IsShapeClass(active) ? active : nullptr;
    }
    if (!target)
        return nullptr;
    // The point goes into the shape without the prototype: it stays with the drawing prototype.
    point->m_ShapePrototype.Reset();
    int local = 0;
    if (!target->GetLocalCursorTime(&local))
        local = 0;
    local = std::max(0, local);
    // The point lasts from the cursor to the end of the shape, for at least one unit: a cursor at
    // 30 in a duration of 100 gives start 30 and duration 70, and a cursor at 100 still gives 1.
    point->SetStartAndDuration(local, std::max(1, target->GetDuration() - local));
    if (!m_DrawnShapeCreated && positionCode)
        PlaceDrawnPoint(container, target, positionCode);
    return target;
}

// Leaves the position code untouched when there is no point to follow, so the caller's initial
// value stands.
void CEditor::PlaceDrawnPoint(CObjectsContainer* container, CBaseObject* shape,
                              int* positionCode) const {
    // The shape names the point the new one follows; -1 (or a point it no longer has): the end.
    const int after = shape->GetNewPointPosition();
    if (after < 0)
        return;
    const auto& children = shape->GetChildren().GetObjects();
    const auto it = std::find_if(children.begin(), children.end(), [&](const CBaseObject* c) {
        return c && c->GetObjectId() == after;
    });
    if (it == children.end())
        return;
    if (IsLayersMode()) {
        // A layer of its own next to the followed point's: the layer order is the point order.
        if (CLayerObject* layer = container->GetLayerOfObject(*it))
            *positionCode = layer->GetObjectId() | kPositionNewLayer;
        return;
    }
    // Before the object that follows the point.
    *positionCode = std::next(it) == children.end() ? -1 : (*std::next(it))->GetObjectId();
}

void CEditor::OnDrawnPointAttached(CBaseObject* shape, CBaseObject* /*point*/) {
    // A shape made for this point was built from it; an existing one is rebuilt around it.
    const bool created = shape && shape->GetObjectId() == m_DrawnShapeCreated;
    // The id serves one attachment only; the next point on the same shape must count as added to
    // an existing one.
    m_DrawnShapeCreated = 0;
    if (shape && !created)
        RebuildShape(shape, true);
}

// Adds a point on the path of the first selected free shape under the click. Returns false outside
// insert mode, when no such path is hit, or when the point cannot be created or attached.
bool CEditor::InsertShapePoint(POINT client) {
    CObjectsContainer* c = GetObjectsContainer();
    if (!c || GetEditorMode() != EditorInsert)
        return false;
    const POINT off = GetScrollOffset();
    // This position is in zoomed pixels including the scroll offset. The path test takes it as it
    // is, while the new point below needs it divided by the zoom.
    const CPointD at{double(client.x + off.x), double(client.y + off.y)};
    CFreeShapeObject* shape = nullptr;
    for (int i = 0; i < c->GetSize() && !shape; ++i)
        if (auto* s = dynamic_cast<CFreeShapeObject*>(c->GetAt(i));
            s && s->IsSelected() && s->IsOverServicePath(at, GetScreenScale()))
            shape = s;
    if (!shape)
        return false;
    ObjectRef held = ObjectRef::Attach(CreateObjectByClassID(kClassControlPoint));
    CServicePoint* point = AsPoint(held.Get());
    if (!point)
        return false;
    const double zoom = GetZoom() > 0 ? GetZoom() : 1.0;
    // The qualified call uses the base class's SetRect even if the point class overrides it. The
    // rectangle has no size: a position of 300 at zoom 2 gives 150 for both left and right.
    point->CDiagramEntity::SetRect(at.x / zoom, at.y / zoom, at.x / zoom, at.y / zoom);
    int local = 0;
    if (!shape->GetLocalCursorTime(&local))
        local = 0;
    local = std::max(0, local);
    point->SetStartAndDuration(local, std::max(1, shape->GetDuration() - local));
    const auto [after, mode] = shape->FindInsertPosition(*point, GetScreenScale());
    // A negative mode means none was determined, and the point keeps the one it was created with.
    if (mode >= 0)
        point->m_Mode = mode;
    point->m_TrackStartPoint = 0;
    // After the point the segment starts at (at the end without one).
    int position = -1;
    // The shape carries the followed point only for this call, since PlaceDrawnPoint reads it from
    // there. It is set back to -1 at once, otherwise later drawn points would be placed after the
    // same point instead of at the end.
    shape->SetNewPointPosition(after);
    PlaceDrawnPoint(c, shape, &position);
    shape->SetNewPointPosition(-1);
    PushUndo(CUndoInfo("Undo add point", 0));
    if (c->AttachChild(shape, point, position) == 0)
        return false;
    RebuildShape(shape, true);
    shape->InvalidateCache();
    RepaintNow();
    return true;
}

// Searches one level only: the children of the active object, or the layers collection when
// nothing is active. The first match in list order is returned, and a point counts only when its
// body is hit, not a handle.
CDiagramEntity* CEditor::GetServicePointAt(POINT point) const {
    const CObjectsContainer* c = GetObjectsContainer();
    if (!c)
        return nullptr;
    CBaseObject* active = c->GetActiveObject();
    const auto& level =
        active ? active->GetChildren().GetObjects()
               : const_cast<CObjectsContainer*>(c)->GetLayersCollection()->GetObjects();
    for (CBaseObject* o : level)
        if (o && o->IsClassId(kClassControlPoint) && o->GetHitCode(point, this) == HitBody)
            return o;
    return nullptr;
}

} // namespace qc::ui
