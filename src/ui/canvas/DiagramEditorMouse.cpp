// The canvas window's mouse: selection, moving, resizing and rotating objects, the rubber band,
// placing new objects, the wheel, the middle-button auto-scroll and the viewer mode.
#include <algorithm>
#include <cmath>

#include "base/messages/Message.h"
#include "model/entities/ServicePointData.h"
#include "model/objectbase/BaseObject.h"
#include "model/objectbase/ModelInterfaces.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/telemetry/TelemetryControl.h"
#include "objects/telemetry/TelemetryText.h"
#include "platform/window/core/Cursor.h"
#include "settings/params/AppParams.h"
#include "ui/canvas/DiagramEditor.h"

namespace qc::ui {

using namespace wk;
using canvas::RoundToInt;

namespace {
// Class ids as returned by GetClassId(). The handlers branch on these numbers before or in place
// of a dynamic_cast, so an object whose class id changes would silently lose its special treatment
// here.
constexpr int kClassRectangle = 11;
constexpr int kClassText = 36;
constexpr int kClassFreeShape = 13;
constexpr int kClassPolyline = 41;
constexpr int kClassServicePoint = 101;
constexpr int kClassTrackingPoint = 102;
constexpr int kClassMotionPoint = 1003;
constexpr std::uint64_t kKindControlPoint = 0x20000000;
constexpr std::uint64_t kKindEffect = 1024;

// Returns a snapshot in container order, so a caller can move or reselect entities while walking
// the result without disturbing the loop. A null container gives an empty list because the loop
// condition tests the pointer first.
std::vector<CDiagramEntity*> Selected(CDiagramEntityContainer* c) {
    std::vector<CDiagramEntity*> out;
    for (int i = 0; c && i < c->GetSize(); ++i)
        if (CDiagramEntity* e = c->GetAt(i); e && e->IsSelected())
            out.push_back(e);
    return out;
}

// Relies on the hit codes from HitTopLeft to HitRight being contiguous. A code inserted between
// them would be taken for a resize marker and would start a resize on press.
bool IsMarker(int code) {
    return code >= HitTopLeft && code <= HitRight;
}
// The same contiguity rule holds for the rotation codes, from HitRotateTopLeft to HitRotateRight.
bool IsRotationZone(int code) {
    return code >= HitRotateTopLeft && code <= HitRotateRight;
}
} // namespace

// ---- coordinates --------------------------------------------------------------------------------

POINT CDiagramEditor::ClientToCanvas(POINT p) const {
    // Client pixels become canvas units by adding the scroll offset first and dividing by the zoom
    // afterwards. With a scroll of 50 and a zoom of 1.5, client x 100 gives (100 + 50) / 1.5 =
    // 100. The negated test also catches a NaN zoom, and such a zoom yields the origin instead of
    // a division by zero.
    const POINT off = GetScrollOffset();
    if (!(m_Zoom > 0))
        return {0, 0};
    return {RoundToInt((p.x + off.x) / m_Zoom), RoundToInt((p.y + off.y) / m_Zoom)};
}

// Orders the corners before converting, because a rubber band dragged up or to the left arrives
// with right below left or bottom above top.
RECT CDiagramEditor::ClientRectToCanvas(RECT r) const {
    if (r.left > r.right)
        std::swap(r.left, r.right);
    if (r.top > r.bottom)
        std::swap(r.top, r.bottom);
    const POINT a = ClientToCanvas({r.left, r.top}), b = ClientToCanvas({r.right, r.bottom});
    return {a.x, a.y, b.x, b.y};
}

// The inverse of ClientToCanvas, but left unrounded: canvas 100 at zoom 1.5 and scroll 50 returns
// to client 100. The scroll offset is in zoomed pixels, so it is subtracted after the
// multiplication.
CRectD CDiagramEditor::CanvasRectToClient(const CRectD& r) const {
    const POINT off = GetScrollOffset();
    return {std::min(r.left, r.right) * m_Zoom - off.x, std::min(r.top, r.bottom) * m_Zoom - off.y,
            std::max(r.left, r.right) * m_Zoom - off.x, std::max(r.top, r.bottom) * m_Zoom - off.y};
}

// Recomputed on each call from the current paper size and margins, so a change of either takes
// effect at the next mouse step without any cached area to refresh.
canvas::RestraintArea CDiagramEditor::Restraint() const {
    const SIZE paper = GetPaperSize();
    return canvas::GetRestraintArea(
        m_Restraints, paper.cx, paper.cy,
        {int(m_Margins.left), int(m_Margins.top), int(m_Margins.right), int(m_Margins.bottom)});
}

// Points lying exactly on the border count as inside. Without an active restraint area no point is
// outside, so drawing is then possible everywhere.
bool CDiagramEditor::IsOutsideDrawArea(POINT p) const {
    const canvas::RestraintArea a = Restraint();
    return a.active && (p.x < a.left || p.y < a.top || p.x > a.right || p.y > a.bottom);
}

// A supplied m_Clock replaces the steady clock. The wheel handler measures the gap between two
// wheel messages with it, so the replacement has to run forward like the steady clock does.
std::chrono::steady_clock::time_point CDiagramEditor::Now() const {
    return m_Clock ? m_Clock() : std::chrono::steady_clock::now();
}

// The high bit of GetAsyncKeyState tells whether the key is down at this moment, not at the time
// the current message was queued.
bool CDiagramEditor::ShiftHeld() const {
    return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
}
bool CDiagramEditor::CtrlHeld() const {
    return (GetAsyncKeyState(VK_CONTROL) & 0x8000) != 0;
}
bool CDiagramEditor::AltHeld() const {
    return (GetAsyncKeyState(VK_MENU) & 0x8000) != 0;
}

// A null cursor clears the remembered one but leaves the cursor on screen as it is.
void CDiagramEditor::SetEditorCursor(HCURSOR cursor) {
    m_Cursor = cursor;
    if (cursor)
        wk::SetCursor(cursor);
}

void CDiagramEditor::SetEntityRect(CDiagramEntity* entity, const CRectD& rect) {
    if (entity)
        entity->SetRectFromRect(rect, true);
}

// The class id is compared before the cast, so an edit container that reports another id is not
// treated as text by this window.
richtext::CEditContainer* CDiagramEditor::AsText(CDiagramEntity* e) {
    return e && e->GetClassId() == kClassText ? dynamic_cast<richtext::CEditContainer*>(e)
                                              : nullptr;
}

// Text editing counts only while exactly one object is selected, so adding a second object to the
// selection makes this return null even if m_editing is still set.
richtext::CEditContainer* CDiagramEditor::EditedText() const {
    if (GetSelectCount() != 1)
        return nullptr;
    richtext::CEditContainer* text = AsText(GetLastSelectedObject());
    return text && text->m_editing ? text : nullptr;
}

CDiagramEntity* CDiagramEditor::GetObjectAt(POINT) const {
    return nullptr;
}

bool CDiagramEditor::CanPlaceNewObject(POINT) {
    return true;
}

// Yields null when the entity is not a service point, when its m_OwnerId is -1, or when the
// container cannot look objects up by id. Callers use null to mean that the point stands on its
// own.
CDiagramEntity* CDiagramEditor::FindOwnerOf(CDiagramEntity* point) const {
    // A control point being created names the shape it is drawn for.
    auto* data = dynamic_cast<CServicePointData*>(point);
    auto* objects = dynamic_cast<IObjectsContainer*>(m_Container);
    if (!data || data->m_OwnerId == -1 || !objects)
        return nullptr;
    return objects->FindObjectByID(data->m_OwnerId);
}

// The selection takes precedence over the prototype being drawn. A service point prototype is
// resolved to the shape it is drawn for, and it is returned itself only when no such owner is
// found.
CDiagramEntity* CDiagramEditor::GetEditedObject() const {
    if (CDiagramEntity* e = GetLastSelectedObject())
        return e;
    if (!IsDrawingObject())
        return nullptr;
    CDiagramEntity* drawing = m_DrawingObject.Get();
    if (drawing->GetClassId() == kClassServicePoint)
        if (CDiagramEntity* owner = FindOwnerOf(drawing))
            return owner;
    return drawing;
}

// Reaches the point by one of two ways: from a selected free shape or polyline through its active
// point, used as a position in the child list, or directly when the edited object is itself a
// service point with such a parent. A negative position, one past the children, or a child of
// another class gives null.
CDiagramEntity* CDiagramEditor::GetActiveServicePoint() const {
    CDiagramEntity* edited = GetEditedObject();
    if (!edited)
        return nullptr;
    const auto isShape = [](const CDiagramEntity* e) {
        return e && (e->GetClassId() == kClassFreeShape || e->GetClassId() == kClassPolyline);
    };
    if (isShape(edited)) {
        auto* shape = dynamic_cast<CBaseObject*>(edited);
        const int index = edited->GetActivePoint();
        if (!shape || index < 0)
            return nullptr;
        const std::vector<CBaseObject*>& children = shape->GetChildren().GetObjects();
        if (size_t(index) >= children.size())
            return nullptr;
        CBaseObject* child = children[size_t(index)];
        return child && child->GetClassId() == kClassServicePoint ? child : nullptr;
    }
    if (edited->GetClassId() == kClassServicePoint && isShape(edited->GetParentEntity()))
        return edited;
    return nullptr;
}

void CDiagramEditor::ShowSelectedProperties() {
    if (GetSelectCount() == 1)
        GetLastSelectedObject()->ShowProperties(nullptr, true);
}

void CDiagramEditor::HideUnselectedProperties() {
    for (int i = 0; i < GetObjectCount(); ++i)
        if (CDiagramEntity* e = m_Container->GetAt(i); e && !e->IsSelected())
            e->ShowProperties(nullptr, false);
}

// ---- effects that follow their object ----------------------------------------------------------

namespace {
// Visits a parent's child before that child's own children and hands over the direct parent with
// each. The entity passed in is not visited itself, and an entity that is no CBaseObject is
// skipped without effect.
template <class Fn> void ForDescendants(CDiagramEntity* entity, bool recursive, const Fn& fn) {
    auto* object = dynamic_cast<CBaseObject*>(entity);
    if (!object)
        return;
    for (CBaseObject* child : object->GetChildren().GetObjects()) {
        if (!child)
            continue;
        fn(child, object);
        if (recursive)
            ForDescendants(child, true, fn);
    }
}
} // namespace

// Gives each descendant its direct parent's present rectangle. It has to run while that rectangle
// is still the old one: the callers prepare first, then move the centres, and set the entity's new
// rectangle last.
void CDiagramEditor::PrepareRotateEffects(CDiagramEntity* entity) {
    ForDescendants(entity, true, [](CBaseObject* child, CBaseObject* parent) {
        child->PrepareParentMove(parent->GetRectF());
    });
}

// Every descendant, however deep, receives the new corner of the moved entity itself and not that
// of its own direct parent.
void CDiagramEditor::MoveRotateCentresTo(CDiagramEntity* entity, double left, double top) {
    ForDescendants(entity, true, [left, top](CBaseObject* child, CBaseObject*) {
        child->ParentMovedTo(left, top);
    });
}

// The relative form, for moving several objects: one shared offset goes to the whole subtree,
// where MoveRotateCentresTo passes an absolute corner.
void CDiagramEditor::MoveRotateCentresBy(CDiagramEntity* entity, double dx, double dy) {
    ForDescendants(entity, true,
                   [dx, dy](CBaseObject* child, CBaseObject*) { child->ParentMovedBy(dx, dy); });
}

// Stops at the direct children, unlike the two move helpers, which descend the whole tree.
void CDiagramEditor::RecenterEffects(CDiagramEntity* entity) {
    ForDescendants(entity, false,
                   [](CBaseObject* child, CBaseObject*) { child->RecenterOnParent(); });
}

// Objects without a parent are left alone, which lets the release of a resize call this for the
// whole container without sorting out the effects first.
void CDiagramEditor::UpdateEffectKeysAfterResize(CDiagramEntity* entity) {
    if (auto* object = dynamic_cast<CBaseObject*>(entity); object && object->GetParentObject())
        object->UpdateKeysAfterParentResize();
}

// ---- drawing new objects ------------------------------------------------------------------------

void CDiagramEditor::StartDrawingObject(CDiagramEntity* prototype, int kind) {
    // A null prototype cancels drawing: the reference, the drawing flag, the interaction mode and
    // the marker go back to idle together. Leaving one behind would let the next press still be
    // handled as drawing.
    if (!prototype) {
        m_DrawingObject.Reset();
        m_IsDrawing = false;
        SetInteractMode(InteractNone, 0);
        m_MarkerIndex = -1;
        SetEditorCursor(Cursors() ? Cursors()->m_hArrow : 0);
        return;
    }
    m_DrawingObject = qc::TRef<CDiagramEntity>(prototype);
    m_DrawingKind = kind;
    m_IsDrawing = true;
    // InteractDrawing is the one mode that OnLButtonDown does not reset, so the prototype waits
    // here until a press reaches DrawingPress.
    m_InteractMode = InteractDrawing;
    SetEditorCursor(Cursors() ? Cursors()->m_hCross : 0);
}

// Besides returning to idle as a null prototype does in StartDrawingObject, this also drops the
// container's pending paste.
void CDiagramEditor::ClearDrawingObject() {
    m_DrawingObject.Reset();
    m_IsDrawing = false;
    if (m_Container)
        m_Container->ClearPaste();
    SetInteractMode(InteractNone, 0);
    m_MarkerIndex = -1;
    SetEditorCursor(Cursors() ? Cursors()->m_hArrow : 0);
}

void CDiagramEditor::StopDrawing(bool keepDrawing) {
    // Taken before the fields below are reset, since the owner's active point is cleared only if
    // drawing was really under way.
    const bool wasDrawing = m_IsDrawing && m_InteractMode == InteractDrawing;
    // The owner is looked up through the prototype's m_OwnerId, so this block has to come before
    // the prototype is released at the end.
    if (!keepDrawing && m_DrawingObject && m_DrawingObject->GetClassId() == kClassServicePoint) {
        // Drawing points for a shape ends: the shape has no current point any more.
        if (CDiagramEntity* owner = FindOwnerOf(m_DrawingObject.Get())) {
            if (wasDrawing)
                owner->SetActivePoint(-1);
            msg::CMessage message("Messages.CtrlWithServicePoint", 8193, 0);
            INT_PTR answer = 0;
            msg::ShowMessage(answer, message, nullptr);
        }
    }
    // OnLButtonUp reads this flag together with m_IsDrawing and the prototype. Only with the three
    // present does a release return to drawing mode for the next point.
    m_ContinuousDrawing = keepDrawing;
    m_IsDrawing = false;
    SetInteractMode(InteractNone, 0);
    m_Cursor = 0;
    m_MarkerIndex = -1;
    m_DrawingKind = -1;
    m_DrawingObject.Reset();
}

// Turns one press into a new object: the prototype is cloned, placed with no size at the press,
// added to the container, and then handed to the drag that fits its kind. The rest of the gesture
// is done by the ordinary move or resize steps, so this method must leave the mode, marker and
// drag object as those steps expect them.
void CDiagramEditor::DrawingPress(UINT flags, POINT point, POINT cp) {
    if (IsOutsideDrawArea(cp)) {
        SetInteractMode(InteractNone, 0);
        return;
    }
    // OnDrawingClick can refuse the press. The return comes before the undo state is pushed, so a
    // refused press leaves no undo entry.
    if (IsDrawingObject() && !OnDrawingClick(point))
        return;
    PushUndo();
    // Has to precede UnselectAll, because GetActiveServicePoint finds the point through the last
    // selected object.
    m_PointTarget = GetActiveServicePoint();
    UnselectAll();
    if (!CanPlaceNewObject(cp) || !m_DrawingObject)
        return;
    // The container receives a copy while the prototype stays in m_DrawingObject, so continuous
    // drawing can clone it again on the next press.
    CDiagramEntity* clone = m_DrawingObject->Clone(0);
    if (!clone)
        return;
    // Snapping happens before the rectangle is set, so the fixed corner of the new object lies on
    // the grid for the whole drag that follows.
    if (m_SnapToGrid && clone->IsGridSnapping())
        cp = {canvas::SnapIntToGrid(cp.x, m_GridSize.cx),
              canvas::SnapIntToGrid(cp.y, m_GridSize.cy)};
    // The rectangle starts empty at the press point. A press at (40, 30) gives {40, 30, 40, 30},
    // and the resize that follows pulls out the right and bottom edges.
    clone->SetRectFromCRect({cp.x, cp.y, cp.x, cp.y});
    clone->Select(1);
    const int kind = m_DrawingKind;
    m_DrawingKind = -1;
    (void)kind;
    // When the container refuses the clone, this method still has to give it up, so it releases it
    // and returns to idle. After a successful AddObject it does not release it.
    if (!AddObject(clone)) {
        SetInteractMode(InteractNone, 0);
        clone->Release();
        return;
    }
    // A telemetry text drawn inside a telemetry widget takes its values from the widget.
    if (auto* text = dynamic_cast<qc::telemetry::CTelemetryTextObject*>(clone))
        for (CBaseObject* o = text->GetParentObject(); o; o = o->GetParentObject())
            if (auto* control = dynamic_cast<qc::telemetry::CTelemetryControl*>(o)) {
                // The walk goes from the direct parent outwards, and the break makes the innermost
                // widget the one that is bound when widgets are nested.
                control->BindTextObject(*text);
                break;
            }
    const auto isShapeParent = [](CDiagramEntity* c) {
        const CDiagramEntity* parent = c->GetParentEntity();
        return parent &&
               (parent->GetClassId() == kClassFreeShape || parent->GetClassId() == kClassPolyline);
    };
    if (clone->HasKindFlags(kKindControlPoint)) {
        // A control point is dragged at once: by its owner shape when it has one.
        CDiagramEntity* owner = FindOwnerOf(m_DrawingObject.Get());
        // Without an owner named by the prototype, the parent that the clone received when it was
        // added can still serve, provided it is a free shape or polyline and drawing is still on.
        if (!owner && m_IsDrawing && isShapeParent(clone))
            owner = clone->GetParentEntity();
        if (owner) {
            // The selection passes from the point to its shape because MoveOneStep works on the
            // last selected object and reaches the point through the marker.
            m_Container->Select(clone, 0);
            m_Container->Select(owner, 1);
            // Child points are addressed as object id + 32, which keeps them apart from smaller
            // marker numbers. A point with id 7 gets marker 39, and PointRect subtracts the 32
            // again to find it.
            m_MarkerIndex = clone->GetObjectId() + 32;
            owner->SetActivePoint(m_MarkerIndex);
            BeginMove(owner, point, m_MarkerIndex);
            SetEditorCursor(CursorFor(owner->GetCursor(HitControlPoint, m_MarkerIndex, this)));
        } else {
            BeginMove(clone, point, -1);
            SetEditorCursor(CursorFor(clone->GetCursor(HitBody, -1, this)));
        }
    } else if (clone->GetClassId() == kClassMotionPoint) {
        // BeginMove sets the sub mode to HitControlPoint for point 0, so the mode is set again
        // afterwards. With Ctrl held the sub mode is 21, which drags a handle, and without it the
        // point itself moves.
        BeginMove(clone, point, 0);
        SetInteractMode(InteractMovePending, (flags & MK_CONTROL) ? 21 : 1);
    } else {
        // Starting as a bottom-right resize keeps the press point fixed and lets the opposite
        // corner follow the mouse.
        SetInteractMode(InteractResizing, HitBottomRight);
    }
    RecenterEffects(clone);
    m_DragObject = qc::TRef<CDiagramEntity>(clone);
    // ResizeStep measures from this rectangle, so it is read once the clone is in the container
    // and placed.
    m_DragStartRect = clone->GetRectF();
}

// ---- presses ------------------------------------------------------------------------------------

CRectD CDiagramEditor::PointRect(CDiagramEntity* entity, int point) const {
    // The value of point selects the rectangle: 32 and above is a child point, a negative value is
    // the whole object, and 0 to 31 is the frame. A child marker that matches nothing falls
    // through to the frame as well.
    if (point >= 32) {
        // A child control point, addressed by its object id + 32.
        const int id = point - 32;
        if (auto* object = dynamic_cast<CBaseObject*>(entity))
            for (CBaseObject* child : object->GetChildren().GetObjects())
                if (child && child->GetObjectId() == id)
                    return child->GetRectF();
        // Points can also sit in the container as entities of their own. The parent is compared
        // along with the id so that a point of another shape is not taken.
        for (int i = 0; i < GetObjectCount(); ++i)
            if (CDiagramEntity* e = m_Container->GetAt(i);
                e && e->GetObjectId() == id && e->GetParentEntity() == entity)
                return e->GetRectF();
    }
    return point < 0 ? entity->GetRectF() : entity->GetFrameRect();
}

CPointD CDiagramEditor::IntoPointOwner(const CDiagramEntity* entity, int point,
                                       CPointD canvasPixel) const {
    // The child points of a turned or transformed object move in the object's own space.
    const auto* object = dynamic_cast<const CBaseObject*>(entity);
    // Takes and returns zoomed canvas pixels, meaning client position plus scroll without the
    // division by zoom. Markers below 32 and entities that are no CBaseObject get the point back
    // unchanged.
    if (point < 32 || !object)
        return canvasPixel;
    std::vector<CPointD> at{canvasPixel};
    object->UntransformPoints(&at, m_Zoom);
    return at[0];
}

// Prepares a move without changing the object. The mode stays pending until MoveOneStep or
// MoveSeveralStep finds the drag threshold passed, so a plain click leaves the rectangle alone.
// The entity must not be null.
void CDiagramEditor::BeginMove(CDiagramEntity* entity, POINT clientPoint, int point) {
    m_InteractMode = InteractMovePending;
    const CRectD r = PointRect(entity, point);
    m_PressPoint = {r.left, r.top};
    const POINT off = GetScrollOffset();
    if (point >= 32) {
        // For a child point of a turned shape the press is carried into the shape's own space.
        // MoveOneStep does the same with each mouse position, and both must agree or the point
        // would jump at the first step.
        const CPointD own = IntoPointOwner(
            entity, point, {double(clientPoint.x + off.x), double(clientPoint.y + off.y)});
        clientPoint = {LONG(std::lround(own.x)) - off.x, LONG(std::lround(own.y)) - off.y};
    }
    const CPointD corner{r.left * m_Zoom - off.x, r.top * m_Zoom - off.y};
    // Set only for a multiple selection, and OnMouseMove uses it to choose between MoveSeveralStep
    // and MoveOneStep. TakePointOwner below reads it too, so it has to be set first.
    if (GetSelectCount() > 1)
        m_ClickedObject = qc::TRef<CDiagramEntity>(entity);
    // The grab offset is in client pixels from the object's corner. With the corner at canvas 100,
    // zoom 2 and no scroll, a press at 210 stores 210 - 200 = 10. The move steps divide by the
    // zoom again, so a mouse at canvas 150 puts the left edge at 145.
    m_GrabOffset = {clientPoint.x - corner.x, clientPoint.y - corner.y};
    m_PressPointClient = clientPoint;
    if (point == -1)
        PrepareRotateEffects(entity);
    TakePointOwner(entity, point);
    // Body drags pass -1 and leave the sub mode untouched, as do tracking points, whose sub mode
    // the caller sets before the call. Callers that need 20 or 21 assign it after this returns.
    if (point != -1 && entity->GetClassId() != kClassTrackingPoint)
        m_InteractSubMode = HitControlPoint;
}

namespace {
bool IsPointShape(const CDiagramEntity* e) {
    return e && (e->GetClassId() == kClassFreeShape || e->GetClassId() == kClassPolyline);
}
CBaseObject* AsObject(CDiagramEntity* e) {
    return dynamic_cast<CBaseObject*>(e);
}
} // namespace

// Finds the shape whose point is being dragged and the point itself, for SaveOwnerState and
// RestoreOwnerState to use around the drag. The old pair is dropped first, so a press without an
// owner cannot inherit the one from an earlier drag.
void CDiagramEditor::TakePointOwner(CDiagramEntity* entity, int point) {
    m_PointOwner.Reset();
    m_ActivePoint.Reset();
    CDiagramEntity* owner = nullptr;
    CDiagramEntity* active = nullptr;
    if (entity->GetClassId() == kClassTrackingPoint) {
        // A tracking point is dragged alone: no owner.
    } else if (entity->HasKindFlags(kKindControlPoint)) {
        // A control point dragged by itself: its shape owns it.
        if (IsPointShape(entity->GetParentEntity()))
            owner = entity->GetParentEntity(), active = entity;
    } else if (IsPointShape(entity)) {
        if (point >= 32) {
            owner = entity;
            if (CBaseObject* shape = AsObject(entity))
                for (CBaseObject* child : shape->GetChildren().GetObjects())
                    if (child && child->GetObjectId() == point - 32)
                        active = child;
        } else if (point == -1 && m_ClickedObject) {
            // The body of a shape moved with others: the first selected control point goes
            // along as the active point.
            owner = entity;
            for (int i = 0; m_Container && i < m_Container->GetSize(); ++i)
                if (CDiagramEntity* e = m_Container->GetAt(i);
                    e && e->IsSelected() && e->HasKindFlags(kKindControlPoint)) {
                    // The press point follows the active point's corner here, replacing the body
                    // corner that BeginMove stored just before.
                    active = e;
                    m_PressPoint = {e->GetRectF().left, e->GetRectF().top};
                    break;
                }
        }
    }
    if (!owner)
        return;
    m_PointOwner = qc::TRef<CDiagramEntity>(owner);
    if (active)
        m_ActivePoint = qc::TRef<CDiagramEntity>(active);
    // A pending value of -2 becomes -3 and any other becomes -1. SettlePendingPoint reads this at
    // the release: -1 lets a Ctrl-click register a new point, while values below -1 clear the
    // second pending point.
    if (CBaseObject* o = AsObject(owner))
        o->SetPendingPoint(o->GetPendingPoint() == -2 ? -3 : -1);
}

// Runs when a pending move turns into a real one. The saved flag keeps a second call from
// overwriting the stored state with the 1 that the first call has put into the shape.
void CDiagramEditor::SaveOwnerState() {
    CBaseObject* owner = AsObject(m_PointOwner.Get());
    if (!owner || !m_ActivePoint || m_OwnerStateSaved)
        return;
    m_SavedOwnerState = owner->GetPointEditingState();
    m_OwnerStateSaved = true;
    owner->SetPointEditingState(1);
}

// Undoes SaveOwnerState at the release. If nothing was saved the state returns to 0. The shape is
// rebuilt around the dragged point only when its state is 0 again, so a shape that was already in
// point editing before the drag is not rebuilt here.
void CDiagramEditor::RestoreOwnerState() {
    CBaseObject* owner = AsObject(m_PointOwner.Get());
    if (m_ActivePoint) {
        if (owner) {
            owner->SetPointEditingState(m_OwnerStateSaved ? m_SavedOwnerState : 0);
            if (owner->GetPointEditingState() == 0)
                owner->RebuildAroundPoint(AsObject(m_ActivePoint.Get()));
        }
        m_OwnerStateSaved = false;
        m_PointOwner.Reset();
        if (auto* point = dynamic_cast<CServicePointData*>(m_ActivePoint.Get());
            point && point->HasPointFlag(CServicePointData::FlagNewShapeMode4)) {
            // The finished drag turns the point into one with handles placed by the user and
            // clears the flags that were valid during the pull, FlagNewShapeMode4 among them. With
            // that flag gone, the block does not run again for the same point.
            point->m_PointFlags |=
                CServicePointData::FlagHandlesChanged | CServicePointData::FlagPlacedByUser;
            point->m_PointFlags &= std::uint8_t(
                ~(CServicePointData::FlagRedActive | CServicePointData::FlagGreenActive |
                  CServicePointData::FlagPullingOut | CServicePointData::FlagNewShapeMode4));
        }
        m_ActivePoint.Reset();
    } else if (owner && m_MarkerIndex < 32) {
        // Reached without an active point and with a marker below 32, which includes the -1 of a
        // body drag. The owner reference is kept here, and OnLButtonUp drops it at its end.
        owner->SetPointEditingState(m_OwnerStateSaved ? m_SavedOwnerState : 0);
        m_OwnerStateSaved = false;
    }
}

void CDiagramEditor::SettlePendingPoint(CDiagramEntity* ownerEntity, UINT flags, int modeBefore,
                                        bool drawing) {
    CBaseObject* owner = AsObject(ownerEntity);
    if (!owner)
        return;
    // The pending value is read and cleared before anything is decided, so a value from the press
    // does not survive the release on any of the paths below.
    const int pending = owner->GetPendingPoint();
    owner->SetPendingPoint(-1);
    if (drawing || pending != -1) {
        if (pending < -1)
            owner->ClearSecondPendingPoint();
        return;
    }
    // modeBefore still being InteractMovePending means the drag threshold was never passed, so
    // this is a Ctrl-click and not a Ctrl-drag. The marker must be above 32 to name a child point:
    // marker 39 looks for the child with id 7.
    if (!(flags & MK_CONTROL) || modeBefore != InteractMovePending || m_MarkerIndex <= 32 ||
        (m_InteractSubMode != HitControlPoint && m_InteractSubMode != 21))
        return;
    CBaseObject* point = nullptr;
    for (CBaseObject* child : owner->GetChildren().GetObjects())
        if (child && child->GetObjectId() == m_MarkerIndex - 32)
            point = child;
    const auto* data = dynamic_cast<CServicePointData*>(point);
    if (!data || data->HasPointFlag(CServicePointData::FlagNewShapeMode4))
        return;
    // A Ctrl-click on a point of the shape: the shape remembers it.
    owner->SetPendingPoint(point->GetObjectId());
    if (m_Container)
        m_Container->Notify(NotifyPendingPoint, nullptr, 3);
}

// Records the angle of the object, the centre and the angle of the mouse at the press, from which
// RotateStep works out each new angle. m_DragStartRect must already hold the object's rectangle,
// since the outline is built from it.
void CDiagramEditor::StartRotation(CDiagramEntity* e, CPointD cp) {
    m_RotateStartAngle = e->GetRotateAngle();
    std::vector<CPointD> outline;
    e->GetOutline(1.0, m_DragStartRect, &outline, 0);
    if (outline.empty()) {
        m_RotateCenter = {(m_DragStartRect.left + m_DragStartRect.right) / 2,
                          (m_DragStartRect.top + m_DragStartRect.bottom) / 2};
    } else {
        CPointD sum{0, 0};
        // The centre is the mean of the outline points. Corners (0,0), (100,0), (100,50) and
        // (0,50) give (50, 25). An object without an outline uses the middle of its rectangle
        // instead.
        for (const CPointD& p : outline)
            sum.x += p.x, sum.y += p.y;
        m_RotateCenter = {sum.x / double(outline.size()), sum.y / double(outline.size())};
    }
    m_RotateClockwise = canvas::RotationClockwise(outline, m_RotateCenter);
    m_RotateStartMouseAngle = canvas::PointAngle(cp.x, cp.y, m_RotateCenter.x, m_RotateCenter.y);
}

// Works in two stages. A single selected object is asked first, so its handles, markers and
// rotation zones win even where another object lies above them. If that settles nothing, the
// general click looks for the topmost entity under the mouse and selects it.
void CDiagramEditor::SelectingPress(UINT flags, POINT point, POINT cp) {
    const bool ctrl = (flags & MK_CONTROL) != 0;
    bool decided = false;
    if (GetSelectCount() == 1) {
        CDiagramEntity* e = GetLastSelectedObject();
        const RECT rect = CanvasRectToClientInt(e->GetRectF());
        CDiagramEntity* sub = nullptr;
        int code = HitTestEntity(e, point, rect, &sub);
        if (code == HitTrackingPoint && sub && sub->GetClassId() == kClassTrackingPoint) {
            // A tracking point of the selected object is dragged on its own.
            m_InteractSubMode = HitTrackingPoint;
            // The sub mode HitTrackingPoint makes MoveOneStep take its entity from m_DragObject,
            // because the selection stays on the object that owns the tracking point.
            BeginMove(sub, point, 0);
            m_DragObject = qc::TRef<CDiagramEntity>(sub);
            SetEditorCursor(CursorFor(sub->GetCursor(HitTrackingPoint, -1, this)));
            return;
        }
        if (code == HitTrackingPoint && sub) {
            // A point of a free shape: the shape takes the selection's place.
            CDiagramEntity* shape = sub->GetParentEntity();
            if (shape && shape->GetClassId() == kClassFreeShape) {
                UnselectAll();
                SelectObject(shape, true);
                e = shape;
                code = HitControlPoint;
            }
        }
        if (code == HitControlPoint) {
            const int marker = GetEntityMarkerCode(e, point, rect);
            // A marker below -32 stands for a handle of a child point. For -39 the marker is
            // stored as 39, the point with id 7, and sub mode 21 marks the drag as a handle drag.
            // MoveOneStep negates the marker again before passing it to DragPoint.
            if (marker < -32) {
                m_MarkerIndex = -marker;
                if (e->GetActivePoint() != m_MarkerIndex)
                    e->SetActivePoint(m_MarkerIndex);
                BeginMove(e, point, m_MarkerIndex);
                m_InteractSubMode = 21;
                decided = true;
            } else if (marker != -1) {
                m_MarkerIndex = marker;
                e->SetActivePoint(marker);
                BeginMove(e, point, marker);
                m_InteractSubMode = HitControlPoint;
                decided = true;
            }
            if (decided)
                SetEditorCursor(CursorFor(e->GetCursor(HitControlPoint, m_MarkerIndex, this)));
        } else if (code == 20 || code == 21) {
            // BeginMove comes first because it sets the sub mode to HitControlPoint, which the
            // lines below replace. A motion point keeps its own code, 20 or 21, while other
            // classes use 21 for both.
            BeginMove(e, point, 0);
            if (e->GetClassId() == kClassMotionPoint) {
                m_InteractSubMode = code;
                m_DragObject = qc::TRef<CDiagramEntity>(e);
            } else {
                m_InteractSubMode = 21;
            }
            SetEditorCursor(CursorFor(e->GetCursor(21, -1, this)));
            decided = true;
        } else if (code != HitNone && AsText(e) && AsText(e)->m_editing) {
            // The press goes to the text being edited.
            AsText(e)->OnLButtonDown(flags, point);
            RepaintNow();
            return;
        } else if (IsMarker(code)) {
            // SnapToTracking may name another entity to be resized in place of this one. It then
            // becomes the selection as well, so that the undo entry and later steps refer to the
            // same object.
            CDiagramEntity* target = m_Container->SnapToTracking(e, 1);
            if (target && target != e) {
                UnselectAll();
                SelectObject(target, true);
            }
            target = target ? target : e;
            SetInteractMode(InteractResizing, code);
            RecenterEffects(target);
            m_DragObject = qc::TRef<CDiagramEntity>(target);
            m_DragStartRect = target->GetRectF();
            decided = true;
        } else if (IsRotationZone(code)) {
            SetInteractMode(InteractRotating, code);
            m_DragObject = qc::TRef<CDiagramEntity>(e);
            m_DragStartRect = e->GetRectF();
            StartRotation(e, {double(cp.x), double(cp.y)});
            decided = true;
        }
    }
    // The container's notify flag is taken before the selection changes and put back after them,
    // and then one notification reports the outcome of the click.
    if (!decided) {
        // The general click: the topmost entity hit decides.
        const bool notify = m_Container->TakeNotifyFlag();
        bool unselected = false;
        if (!ctrl && HasSelection()) {
            unselected = true;
            UnselectAll();
        }
        CDiagramEntity* hit = nullptr;
        int code = HitNone;
        // Runs from the end of the container because later entities lie on top. Locked and hidden
        // ones are passed over, so a click reaches whatever lies beneath them.
        for (int i = m_Container->GetSize() - 1; i >= 0 && !hit; --i) {
            CDiagramEntity* e = m_Container->GetAt(i);
            if (!e || e->GetSystemLock() || e->GetUserLock() || !e->IsVisible())
                continue;
            code = HitTestEntity(e, point, CanvasRectToClientInt(e->GetRectF()));
            if (code != HitNone)
                hit = e;
        }
        // A Ctrl-click toggles the entity and starts no drag. If that empties the selection,
        // OnLButtonDown finds no mode and no selection and starts a rubber band.
        if (hit && ctrl) {
            SelectObject(hit, !hit->IsSelected());
            SetInteractMode(InteractNone, 0);
        } else if (hit) {
            UnselectAll();
            SelectObject(hit, true);
            if (code == HitBody) {
                BeginMove(hit, point, -1);
                SetEditorCursor(CursorFor(hit->GetCursor(HitBody, -1, this)));
            } else {
                // A hit other than the body is treated as a resize first. For a rotation zone the
                // mode is then switched, after m_DragStartRect is set, which StartRotation needs.
                SetInteractMode(InteractResizing, code);
                RecenterEffects(hit);
                m_DragObject = qc::TRef<CDiagramEntity>(hit);
                m_DragStartRect = hit->GetRectF();
                if (IsRotationZone(code)) {
                    m_InteractMode = InteractRotating;
                    StartRotation(hit, {double(cp.x), double(cp.y)});
                }
            }
        }
        m_Container->SetNotify(notify);
        // A click that neither hit nor unselected anything sends no notification.
        if (unselected || hit)
            m_Container->Notify(hit ? NotifyObjectHit : NotifyNothingHit, nullptr, 3);
    }
    // Resizing and rotating record their undo state at the press, before the first step alters the
    // object. Moves record theirs only when the drag threshold is passed.
    if (m_InteractMode == InteractResizing || m_InteractMode == InteractRotating) {
        if (CDiagramEntity* last = GetLastSelectedObject())
            PushUndo(CUndoInfo("Undo object size/pos change", 14, last));
    }
}

// Searches from the start of the container, so where rectangles overlap the one with the lowest
// index answers, in contrast to the editing click, which takes the topmost.
CDiagramEntity* CDiagramEditor::ViewerTargetAt(POINT client) const {
    if (!m_Container)
        return nullptr;
    const POINT cp = ClientToCanvas(client);
    for (int i = 0; i < m_Container->GetSize(); ++i) {
        CDiagramEntity* e = m_Container->GetAt(i);
        if (e && e->GetClassId() == kClassRectangle && e->IsShownAtCursor() &&
            e->GetHitCode(cp, this) == HitBody)
            return e;
    }
    return nullptr;
}

void CDiagramEditor::OnLButtonDown(UINT flags, POINT point) {
    // Viewer mode reports the pressed rectangle and leaves before focus, capture or drag state are
    // touched.
    if (m_ViewerMode) {
        if (CDiagramEntity* target = ViewerTargetAt(point))
            m_Container->Notify(NotifyViewerPress, target, 0);
        return;
    }
    m_Cursor = 0;
    SetAutoScroll(false);
    m_ButtonDownPoint = point;
    m_PointTarget = nullptr;
    m_Moved = false;
    const POINT cp = ClientToCanvas(point);
    SetFocus();
    // With the capture held, moves and the release still arrive when the mouse leaves the window,
    // and scrolling by dragging past the edge depends on that.
    SetCapture();
    // Drawing mode and its marker survive the press. Any other mode left over is cleared, so the
    // dispatch further down starts from InteractNone.
    if (m_InteractMode != InteractDrawing) {
        SetInteractMode(InteractNone, 0);
        m_MarkerIndex = -1;
        m_DragObject.Reset();
    }
    m_ClickedObject.Reset();
    if (!m_Container)
        return;
    // Moving an existing selection without selecting again.
    const int selected = GetSelectCount();
    // A multiple selection can be dragged by any member without being reduced to the object under
    // the mouse. For a single object the same path needs the setting and Alt held, and it lets the
    // body be dragged even where another object covers it.
    if (!(flags & MK_CONTROL) && m_InteractMode != InteractDrawing &&
        (selected > 1 ||
         (selected == 1 && settings::GetAppParams().AllowMovingSelected && AltHeld()))) {
        if (selected == 1) {
            CDiagramEntity* e = GetLastSelectedObject();
            if (e->GetHitCode(cp, this) == HitBody) {
                BeginMove(e, point, -1);
                SetEditorCursor(CursorFor(e->GetCursor(HitBody, -1, this)));
            }
        } else {
            // Where several selected objects lie under the mouse, each calls BeginMove and the
            // last one in container order stays as the clicked object with its grab offset.
            // Members not under the mouse only have their effects prepared. If none is hit, the
            // mode stays InteractNone and SelectingPress takes the press.
            for (CDiagramEntity* e : Selected(m_Container)) {
                if (e->GetHitCode(cp, this) == HitBody)
                    BeginMove(e, point, -1);
                else
                    PrepareRotateEffects(e);
            }
            if (m_ClickedObject)
                SetEditorCursor(CursorFor(m_ClickedObject->GetCursor(HitBody, -1, this)));
        }
    }
    if (m_InteractMode == InteractDrawing)
        DrawingPress(flags, point, cp);
    else if (m_InteractMode == InteractNone)
        SelectingPress(flags, point, cp);
    // Reached with nothing selected and no mode set, for instance after a press on empty canvas.
    // The band is kept in client pixels and starts with both corners at the press.
    if (GetSelectCount() == 0 && m_InteractMode == InteractNone) {
        m_RubberBand = {point.x, point.y, point.x, point.y};
        m_InteractMode = InteractRubberBand;
    }
    HideUnselectedProperties();
    if (m_InteractMode != InteractNone)
        RepaintNow();
}

// ---- moves --------------------------------------------------------------------------------------

void CDiagramEditor::OnMouseMove(UINT flags, POINT point) {
    // In viewer mode the cursor alone reacts to the mouse, and it is left as it is if the blade
    // cursor is not available.
    if (m_ViewerMode) {
        CursorSet* cursors = Cursors();
        if (cursors && cursors->m_hBlade)
            wk::SetCursor(ViewerTargetAt(point) ? cursors->m_hBlade : cursors->m_hArrow);
        return;
    }
    if (!m_Container)
        return;
    const POINT cp = ClientToCanvas(point);
    // The idle and drawing modes are finished in this first switch. What passes it is a drag, for
    // which the remembered cursor is cleared and the move flag updated below.
    switch (m_InteractMode) {
    case InteractNone:
        if (richtext::CEditContainer* text = EditedText()) {
            if (text->OnMouseMove(flags, point))
                RepaintNow();
        } else if (CDiagramEntity* e = GetObjectAt(cp)) {
            SetEditorCursor(CursorFor(e->GetCursor(HitBody, -1, this)));
        }
        return;
    case InteractDrawing:
        DrawingHover(flags, cp);
        return;
    default:
        break;
    }
    // The clearing lets the drag step set a cursor that fits its own state.
    m_Cursor = 0;
    // m_Moved stays true once it is set, even if the mouse returns to where it was pressed. The
    // release uses it to decide whether the object is snapped, so a click without movement does
    // not shift anything.
    if (point.x != m_PressPointClient.x || point.y != m_PressPointClient.y ||
        m_InteractMode == InteractRubberBand || m_InteractMode == InteractResizing ||
        m_InteractMode == InteractRotating)
        m_Moved = m_Moved || point.x != m_ButtonDownPoint.x || point.y != m_ButtonDownPoint.y;
    const CPointD canvasPoint{double(cp.x), double(cp.y)};
    switch (m_InteractMode) {
    case InteractMovePending:
    case InteractMoving:
        if (m_ClickedObject)
            MoveSeveralStep(canvasPoint);
        else
            MoveOneStep(canvasPoint);
        break;
    case InteractResizing:
        ResizeStep(canvasPoint, flags);
        break;
    case InteractRotating:
        RotateStep(canvasPoint);
        break;
    case InteractRubberBand:
        RubberBandStep(point);
        return; // the band scrolls on its own and repaints
    default:
        break;
    }
    AutoScrollTo(point);
    RepaintNow();
    // No text cursor while dragging.
    if (CursorSet* cursors = Cursors();
        cursors && cursors->m_hIBeam && wk::GetCursor() == cursors->m_hIBeam)
        wk::SetCursor(cursors->m_hArrow);
}

// Chooses the cursor while a point is being placed. Handles of the active point are tested first,
// but a point of the shape found afterwards overrides their cursor.
void CDiagramEditor::DrawingHover(UINT flags, POINT cp) {
    CursorSet* cursors = Cursors();
    if (!cursors)
        return;
    const POINT scaled{RoundToInt(cp.x * m_Zoom), RoundToInt(cp.y * m_Zoom)};
    // The handles of the point being edited.
    if (CDiagramEntity* active = GetActiveServicePoint()) {
        // m_PointTarget is set just for the hit test, which receives this editor as an argument,
        // and is cleared directly after so the drawing state does not change by hovering.
        m_PointTarget = active;
        const int code = active->GetHitCode(scaled, this);
        m_PointTarget = nullptr;
        if (code == 20 || code == 21)
            SetEditorCursor(CursorFor(active->GetCursor(code, -1, this)));
    }
    // The points of the shape being edited.
    CDiagramEntity* edited = GetEditedObject();
    if (edited && edited->GetClassId() == kClassServicePoint)
        edited = edited->GetParentEntity();
    auto* shape = dynamic_cast<CBaseObject*>(edited);
    if (!shape || (shape->GetClassId() != kClassFreeShape && shape->GetClassId() != kClassPolyline))
        return;
    const bool ctrl = (flags & MK_CONTROL) != 0;
    for (CBaseObject* child : shape->GetChildren().GetObjects()) {
        auto* point = dynamic_cast<CServicePointData*>(child);
        if (!point || child->GetClassId() != kClassServicePoint ||
            child->GetHitCode(scaled, this) != HitBody)
            continue;
        // The first point of the shape under the mouse decides. With Ctrl held, the start point of
        // a shape that is not yet closed shows the closing cross, a selected point without handles
        // shows m_hCursor330, and other cases show the plain cross.
        HCURSOR cursor = cursors->m_hCross;
        if (ctrl && point->m_NewShapeStartPoint && point->m_Mode == 4 && !point->IsClosedPolygon())
            cursor = cursors->m_hClosedCross;
        else if (child->IsSelected() && !point->HasControlHandles() && ctrl)
            cursor = cursors->m_hCursor330;
        SetEditorCursor(cursor);
        return;
    }
}

// Scrolls by 10 per call on each axis where the mouse lies strictly outside the client area, and
// returns the amounts the scroll calls report so that a caller can correct client coordinates.
POINT CDiagramEditor::AutoScrollTo(POINT p) {
    RECT client{};
    GetClientRect(&client);
    POINT moved{0, 0};
    if (p.x > client.right)
        moved.x = ScrollHorizontally(10);
    else if (p.x < 0)
        moved.x = ScrollHorizontally(-10);
    if (p.y > client.bottom)
        moved.y = ScrollVertically(10);
    else if (p.y < 0)
        moved.y = ScrollVertically(-10);
    return moved;
}

// If the window scrolls by 10 while the anchor is at client x 200, the anchor moves to 190. The
// far corner is simply the mouse, so right may be smaller than left until ClientRectToCanvas puts
// the corners in order.
void CDiagramEditor::RubberBandStep(POINT p) {
    const POINT moved = AutoScrollTo(p);
    // The anchor stays on its canvas point while the window scrolls.
    m_RubberBand.left -= moved.x;
    m_RubberBand.top -= moved.y;
    m_RubberBand.right = p.x;
    m_RubberBand.bottom = p.y;
    RepaintNow();
}

// The kind tells which part of the box meets the guide: 0 the right or bottom edge, 1 the left or
// top edge, anything else the middle. For a box with left 95 and width 50 the middle is 120. If
// that snaps to a guide at 122, left becomes 122 - 25 = 97.
void CDiagramEditor::SnapToAlignment(const Alignment& a, double& left, double& top, double w,
                                     double h) const {
    const auto snap = [this](bool on, int kind, double guide, double& lo, double size) {
        if (!on)
            return;
        lo = kind == 0   ? canvas::SnapToGuide(lo + size, guide, m_SnapSize) - size
             : kind == 1 ? canvas::SnapToGuide(lo, guide, m_SnapSize)
                         : canvas::SnapToGuide(lo + size / 2, guide, m_SnapSize) - size / 2;
    };
    snap(a.snapX, a.kindX, a.guideX, left, w);
    snap(a.snapY, a.kindY, a.guideY, top, h);
}

// Moves the whole selection by one offset worked out from the clicked object. The order matters:
// guides, then grid, then the restraint area, so that a snapped position cannot carry the group
// out of the permitted area.
void CDiagramEditor::MoveSeveralStep(CPointD cp) {
    CDiagramEntity* clicked = m_ClickedObject.Get();
    const CPointD grab{std::round(m_GrabOffset.x / m_Zoom), std::round(m_GrabOffset.y / m_Zoom)};
    const CRectD r0 = clicked->GetRectF();
    double left = cp.x - grab.x, top = cp.y - grab.y;
    if (m_InteractMode == InteractMovePending) {
        // Until the threshold is reached nothing is changed and the mode stays pending. Crossing
        // it records undo and the owner's state once, since the mode is InteractMoving from then
        // on.
        const DpiValue dpi = wk::Dpi();
        if (!canvas::DragThresholdReached(m_Zoom, left - r0.left, top - r0.top, m_MouseSnapSize,
                                          dpi.x, dpi.y))
            return;
        if (!m_Container->GetTrackingMode()) {
            std::vector<CDiagramEntity*> list = Selected(m_Container);
            if (list.empty())
                PushUndo();
            else
                PushUndo(CUndoInfo("Undo objects moved", 15, &list));
        }
        SaveOwnerState();
        m_InteractMode = InteractMoving;
    }
    const double w = r0.right - r0.left, h = r0.bottom - r0.top;
    if (m_SnapToObjects || m_SnapToMargin) {
        Alignment a;
        FindAlignment(false, a, m_SnapToObjects != 0, m_SnapToMargin != 0);
        SnapToAlignment(a, left, top, w, h);
    }
    if (m_SnapToGrid && clicked->IsGridSnapping()) {
        left = canvas::SnapIntToGrid(int(left), m_GridSize.cx);
        top = canvas::SnapIntToGrid(int(top), m_GridSize.cy);
    }
    // The offset is measured from the clicked object's present position, not from the press, so
    // what earlier steps moved is not applied twice. With the object now at 145 and the target at
    // 150, this step moves by 5.
    double dx = left - r0.left, dy = top - r0.top;
    std::vector<CRectD> boxes;
    for (CDiagramEntity* e : Selected(m_Container))
        boxes.push_back(e->GetRectF());
    // The offset is limited using the boxes of the whole selection, and the objects then share it,
    // which keeps their distances from one another.
    canvas::RestrainMoveDelta(Restraint(), boxes, dx, dy);
    if (m_InteractSubMode == HitControlPoint)
        return;
    for (CDiagramEntity* e : Selected(m_Container)) {
        // Each step prepares again, because the preceding step has changed the parent rectangles
        // that the effects are measured against.
        PrepareRotateEffects(e);
        MoveRotateCentresBy(e, dx, dy);
        e->MoveRect(dx, dy);
    }
}

// Moves the single selected object, one of its points, or a handle of a point. The sub mode
// decides which, and the marker says which point. A tracking point is the exception to using the
// selection and comes from m_DragObject.
void CDiagramEditor::MoveOneStep(CPointD cp) {
    CDiagramEntity* e =
        m_InteractSubMode == HitTrackingPoint ? m_DragObject.Get() : GetLastSelectedObject();
    if (!e)
        return;
    const bool pointDrag =
        m_InteractSubMode == HitControlPoint || m_InteractSubMode == 20 || m_InteractSubMode == 21;
    if (pointDrag && m_MarkerIndex >= 32) {
        // The mouse is scaled to zoomed pixels for IntoPointOwner and scaled back afterwards. This
        // matches the conversion that BeginMove applied to the press.
        const CPointD own = IntoPointOwner(e, m_MarkerIndex, {cp.x * m_Zoom, cp.y * m_Zoom});
        cp = {own.x / m_Zoom, own.y / m_Zoom};
    }
    const CRectD start = pointDrag ? PointRect(e, m_MarkerIndex) : e->GetRectF();
    const CPointD grab{std::round(m_GrabOffset.x / m_Zoom), std::round(m_GrabOffset.y / m_Zoom)};
    double left = cp.x - grab.x, top = cp.y - grab.y;
    const bool handle = m_InteractSubMode == 20 || m_InteractSubMode == 21;
    if (m_InteractMode == InteractMovePending) {
        const DpiValue dpi = wk::Dpi();
        const double mx = left - start.left, my = top - start.top;
        // A handle can also start moving through the second test, which uses a snap size of 2 in
        // place of m_MouseSnapSize.
        const bool reached =
            canvas::DragThresholdReached(m_Zoom, mx, my, m_MouseSnapSize, dpi.x, dpi.y) ||
            (handle && canvas::DragThresholdReached(m_Zoom, mx, my, 2, dpi.x, dpi.y));
        if (!reached)
            return;
        if (!m_Container->GetTrackingMode())
            PushUndo(CUndoInfo("Undo object moved", 14, e));
        SaveOwnerState();
        m_InteractMode = InteractMoving;
        if (handle) {
            // Handles are addressed by the negated marker, such as -39 for the handle drag of
            // point 39, and motion points by the sub mode. DragPoint and EndPointDrag must be
            // given the same form.
            e->BeginPointDrag(e->GetClassId() == kClassMotionPoint ? m_InteractSubMode
                                                                   : -m_MarkerIndex);
            SetEditorCursor(CursorFor(e->GetCursor(m_InteractSubMode, -1, this)));
        } else if (m_InteractSubMode == HitControlPoint) {
            e->BeginPointDrag(m_MarkerIndex);
            SetEditorCursor(CursorFor(e->GetCursor(HitControlPoint, m_MarkerIndex, this)));
        } else if (CDiagramEntity* sub = m_Container->SnapToTracking(e, 0); sub && sub != e) {
            // If SnapToTracking names another entity, it replaces the selection and is moved from
            // here on.
            UnselectAll();
            SelectObject(sub, true);
            e = sub;
        }
    }
    // Read again because the entity may have just been exchanged, and its size has to come from
    // the object that is going to move.
    const CRectD r0 = pointDrag ? PointRect(e, m_MarkerIndex) : e->GetRectF();
    const double w = r0.right - r0.left, h = r0.bottom - r0.top;
    // A control point skips the guides but not the grid. A handle is the other way round: it can
    // meet the guides and skips the grid.
    if (m_InteractSubMode != HitControlPoint && (m_SnapToObjects || m_SnapToMargin)) {
        Alignment a;
        FindAlignment(false, a, m_SnapToObjects != 0, m_SnapToMargin != 0);
        SnapToAlignment(a, left, top, w, h);
    }
    if (m_SnapToGrid && e->IsGridSnapping() && !handle) {
        left = canvas::SnapIntToGrid(int(left), m_GridSize.cx);
        top = canvas::SnapIntToGrid(int(top), m_GridSize.cy);
    }
    double right = left + w, bottom = top + h;
    canvas::RestrainRect(Restraint(), left, top, right, bottom);
    if (handle) {
        e->DragPoint(e->GetClassId() == kClassMotionPoint ? m_InteractSubMode : -m_MarkerIndex,
                     {left, top, right, bottom});
        SetEditorCursor(CursorFor(e->GetCursor(m_InteractSubMode, -1, this)));
    } else if (m_InteractSubMode == HitControlPoint) {
        // A point just drawn into a free shape pulls out its handles while drawing goes on.
        if (auto* shape = dynamic_cast<CFreeShapeObject*>(e))
            shape->SetContinuousDrawing(m_ContinuousDrawing && m_IsDrawing);
        e->DragPoint(m_MarkerIndex, {left, top, right, bottom});
        SetEditorCursor(CursorFor(e->GetCursor(HitControlPoint, m_MarkerIndex, this)));
    } else {
        // The effects receive the new corner before the rectangle changes, following the order
        // prepare, move centres, set rectangle.
        MoveRotateCentresTo(e, left, top);
        e->SetRect(left, top, right, bottom);
    }
}

// Works in two ways. An object with a usable outline is resized along its turned sides by
// OutlineResizeOf, while others have their rectangle edges set directly. Both start from
// m_DragStartRect, so rounding and snapping do not add up from step to step.
void CDiagramEditor::ResizeStep(CPointD mouse, UINT flags) {
    CDiagramEntity* e = m_DragObject ? m_DragObject.Get() : GetLastSelectedObject();
    if (!e)
        return;
    const int marker = m_InteractSubMode;
    const CRectD before = e->GetRectF();
    std::vector<CPointD> outline;
    // The outline counts only with at least three points and with points 0 and 2 apart. An outline
    // collapsed to a point, as for an object just placed with no size, uses the plain rectangle
    // way.
    e->GetOutline(1.0, m_DragStartRect, &outline, 1);
    const bool outlineRule =
        outline.size() >= 3 && !(std::fabs(outline[0].x - outline[2].x) < 1e-8 &&
                                 std::fabs(outline[0].y - outline[2].y) < 1e-8);
    if (m_SnapToObjects || m_SnapToMargin) {
        Alignment a;
        FindAlignment(true, a, m_SnapToObjects != 0, m_SnapToMargin != 0);
        // A middle marker of a turned outline travels along its side's normal: the mouse goes
        // to where that path crosses the guide.
        std::vector<CPointD> corners;
        if (outlineRule)
            e->GetOutline(1.0, m_DragStartRect, &corners, 0);
        // Indices of the two corners that bound the dragged side, with the corners running top
        // left, top right, bottom right, bottom left. Corner markers leave both at -1 and snap the
        // mouse directly.
        int ia = -1, ib = -1;
        if (corners.size() == 4) {
            switch (marker) {
            case HitTop:
                ia = 0, ib = 1;
                break;
            case HitBottom:
                ia = 3, ib = 2;
                break;
            case HitLeft:
                ia = 0, ib = 3;
                break;
            case HitRight:
                ia = 1, ib = 2;
                break;
            default:
                break;
            }
        }
        // Returns false when the caller should snap the plain coordinate, and true when the guide
        // has been dealt with. For a top side from (0,0) to (100,0) the normal is (0,1) and the
        // middle (50,0). A mouse at (70,18) with a horizontal guide at 20 and snap size 5 is put
        // at (50,20).
        const auto snapAlongNormal = [&](bool x, double guide) {
            if (ia < 0)
                return false;
            const CPointD pa = corners[size_t(ia)], pb = corners[size_t(ib)];
            const double sx = pb.x - pa.x, sy = pb.y - pa.y, length = std::hypot(sx, sy);
            if (!(length > 1e-9))
                return false;
            const CPointD n{-sy / length, sx / length};
            const CPointD m0{(pa.x + pb.x) / 2, (pa.y + pb.y) / 2};
            const double along = x ? n.x : n.y;
            // The side's path runs parallel to the guide and never crosses it, and dividing by
            // this value below would give an unusable distance.
            if (std::fabs(along) < 1e-12)
                return false;
            const double d = (mouse.x - m0.x) * n.x + (mouse.y - m0.y) * n.y;
            const double at = (x ? m0.x : m0.y) + along * d;
            if (std::fabs(at - guide) >= m_SnapSize)
                return true; // not near: the mouse stays
            const double t = (guide - (x ? m0.x : m0.y)) / along;
            mouse = {m0.x + n.x * t, m0.y + n.y * t};
            return true;
        };
        if (a.snapX && !snapAlongNormal(true, a.guideX))
            mouse.x = canvas::SnapToGuide(mouse.x, a.guideX, m_SnapSize);
        if (a.snapY && !snapAlongNormal(false, a.guideY))
            mouse.y = canvas::SnapToGuide(mouse.y, a.guideY, m_SnapSize);
    }
    // The grid comes after the guides, so where both are on the final mouse position lies on the
    // grid.
    if (m_SnapToGrid && e->IsGridSnapping()) {
        mouse.x = canvas::SnapToGrid(mouse.x, m_GridSize.cx);
        mouse.y = canvas::SnapToGrid(mouse.y, m_GridSize.cy);
    }
    const SIZE minimum = e->GetMinimumSize(), maximum = e->GetMaximumSize();
    const canvas::SizeLimits limits{double(minimum.cx), double(maximum.cx), double(minimum.cy),
                                    double(maximum.cy)};
    const canvas::RestraintArea area = Restraint();
    const bool shift = (flags & MK_SHIFT) != 0;
    if (!outlineRule) {
        CRectD r = m_DragStartRect;
        const bool movesLeft = marker == HitTopLeft || marker == HitBottomLeft || marker == HitLeft;
        const bool movesRight =
            marker == HitTopRight || marker == HitBottomRight || marker == HitRight;
        const bool movesTop = marker == HitTopLeft || marker == HitTop || marker == HitTopRight;
        const bool movesBottom =
            marker == HitBottomLeft || marker == HitBottom || marker == HitBottomRight;
        // With the right edge fixed at 100 and a minimum width of 20, a left edge at 95 has size 5
        // and is put at 80. With the left edge fixed at 0 and sign -1, a right edge at 5 is put at
        // 20. A negative limit means no limit. Crossing the fixed edge makes the size negative,
        // which a minimum also catches.
        const auto clampSide = [](double v, double fixed, double sign, double lo, double hi) {
            // sign +1: fixed - v is the size (a left or top edge); -1: v - fixed.
            const double size = sign * (fixed - v);
            if (lo >= 0 && size < lo)
                return fixed - sign * lo;
            if (hi >= 0 && size > hi)
                return fixed - sign * hi;
            return v;
        };
        double x = mouse.x, y = mouse.y;
        if (movesLeft)
            x = clampSide(x, r.right, 1, limits.minW, limits.maxW);
        if (movesRight)
            x = clampSide(x, r.left, -1, limits.minW, limits.maxW);
        if (movesTop)
            y = clampSide(y, r.bottom, 1, limits.minH, limits.maxH);
        if (movesBottom)
            y = clampSide(y, r.top, -1, limits.minH, limits.maxH);
        if (shift) {
            // With Shift the size follows ProportionalResize from the starting rectangle, and its
            // two corners are then kept inside the restraint area.
            r = canvas::ProportionalResize(m_DragStartRect, marker, x, y, limits);
            double l = r.left, t = r.top, rr = r.right, b = r.bottom;
            canvas::RestrainPoint(area, l, t);
            canvas::RestrainPoint(area, rr, b);
            r = {l, t, rr, b};
        } else {
            // The restraint area is applied after the size limits and therefore has the last word
            // on the dragged edge. Edges the marker does not move keep their starting values.
            canvas::RestrainPoint(area, x, y);
            if (movesLeft)
                r.left = x;
            if (movesRight)
                r.right = x;
            if (movesTop)
                r.top = y;
            if (movesBottom)
                r.bottom = y;
        }
        e->SetRect(r.left, r.top, r.right, r.bottom);
    } else {
        std::vector<CPointD> corners;
        e->GetOutline(1.0, m_DragStartRect, &corners, 0);
        // A longer outline carries its corners at the even positions 0, 2, 4 and 6, with other
        // points between them. OutlineResizeOf expects the four corners alone.
        if (corners.size() > 4)
            corners = {corners[0], corners[2], corners[4], corners[6]};
        // An empty result leaves the object as the previous step left it.
        if (std::optional<CRectD> r = OutlineResizeOf(e, corners, marker, mouse)) {
            double l = r->left, t = r->top, rr = r->right, b = r->bottom;
            if (m_SnapToGrid && e->IsGridSnapping()) {
                l = canvas::SnapToGrid(l, m_GridSize.cx),
                rr = canvas::SnapToGrid(rr, m_GridSize.cx);
                t = canvas::SnapToGrid(t, m_GridSize.cy), b = canvas::SnapToGrid(b, m_GridSize.cy);
            }
            canvas::RestrainRect(area, l, t, rr, b);
            e->SetRect(l, t, rr, b);
        }
    }
    const CRectD after = e->GetRectF();
    if (richtext::CEditContainer* text = AsText(e)) {
        // A text sized by hand no longer sizes itself by its text.
        const bool large = after.right - after.left > 2 || after.bottom - after.top > 2;
        if (!m_IsDrawing || large)
            text->m_autoSize = 0;
    }
    // The other selected objects follow the change of edges between this step's before and after
    // rectangles. They are left alone if limits or snapping kept the object where it was.
    if (!(after == before)) {
        for (CDiagramEntity* other : Selected(m_Container)) {
            if (other == e)
                continue;
            const CRectD r = canvas::FollowEdges(before, after, other->GetRectF());
            other->SetRect(r.left, r.top, r.right, r.bottom);
        }
    }
}

std::optional<CRectD> CDiagramEditor::OutlineResizeOf(CDiagramEntity* e,
                                                      const std::vector<CPointD>& corners,
                                                      int marker, CPointD target) const {
    // The outline turned back by the object: its bounds are the unrotated rectangle.
    const auto bounds = [](const std::vector<CPointD>& pts) {
        CRectD r{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
        for (const CPointD& p : pts)
            r = {std::min(r.left, p.x), std::min(r.top, p.y), std::max(r.right, p.x),
                 std::max(r.bottom, p.y)};
        return r;
    };
    // Takes the box around the turned corners, lets the object transform the points, and takes the
    // bounds of the result. Width and height are rounded with the left and top kept, so a width of
    // 99.6 from left 10.2 gives a right edge of 110.2.
    const auto toRect = [e, &bounds](const std::vector<CPointD>& pts) {
        CRectD box = bounds(pts);
        std::vector<CPointD> copy = pts;
        e->GetTransformedOutline(1.0, &box, &copy, 0);
        CRectD rect = bounds(copy);
        rect.right = rect.left + std::round(rect.right - rect.left);
        rect.bottom = rect.top + std::round(rect.bottom - rect.top);
        return rect;
    };
    const SIZE minimum = e->GetMinimumSize(), maximum = e->GetMaximumSize();
    // A candidate outside the size limits is refused as a whole. As in the plain way, a negative
    // limit is not applied.
    const auto accept = [&](const CRectD& rect) {
        const double w = rect.right - rect.left, h = rect.bottom - rect.top;
        return !((minimum.cx >= 0 && w < minimum.cx) || (maximum.cx >= 0 && w > maximum.cx) ||
                 (minimum.cy >= 0 && h < minimum.cy) || (maximum.cy >= 0 && h > maximum.cy));
    };
    return canvas::OutlineResize(corners, marker, target, toRect, accept);
}

// The new angle is computed from the values StartRotation stored and the present mouse angle, not
// from the previous step, so the object does not drift during a long turn.
void CDiagramEditor::RotateStep(CPointD cp) {
    CDiagramEntity* e = m_DragObject ? m_DragObject.Get() : GetLastSelectedObject();
    if (!e)
        return;
    const double angle = canvas::PointAngle(cp.x, cp.y, m_RotateCenter.x, m_RotateCenter.y);
    e->SetRotateAngle(canvas::RotatedAngle(m_RotateStartAngle, m_RotateStartMouseAngle, angle,
                                           m_RotateClockwise));
    SetEditorCursor(CursorFor(e->GetCursor(m_InteractSubMode, -1, this)));
}

// ---- releases -----------------------------------------------------------------------------------

void CDiagramEditor::ReleaseSnap(CDiagramEntity* e, bool resized) {
    // Gives the object its final snapped place when the button is released. After a move the size
    // is kept and both edges travel together, while after a resize only the edges the marker
    // dragged are replaced.
    CRectD r = e->GetRectF();
    const double w = r.right - r.left, h = r.bottom - r.top;
    if (m_SnapToObjects || m_SnapToMargin) {
        Alignment a;
        FindAlignment(false, a, m_SnapToObjects != 0, m_SnapToMargin != 0);
        const auto snap = [&](bool on, int kind, double guide, double& lo, double& hi,
                              double size) {
            if (!on)
                return;
            if (kind == 0) {
                hi = std::round(canvas::SnapToGuide(hi, guide, m_SnapSize));
                lo = hi - size;
            } else if (kind == 1) {
                lo = std::round(canvas::SnapToGuide(lo, guide, m_SnapSize));
                hi = lo + size;
            } else {
                // After a resize half the size is taken in whole units, so a size of 25 uses 12,
                // while after a move it uses 12.5.
                const double half = resized ? double(int(size) / 2) : size / 2;
                lo = std::round(canvas::SnapToGuide(lo + half, guide, m_SnapSize) - half);
                hi = lo + size;
            }
        };
        snap(a.snapX, a.kindX, a.guideX, r.left, r.right, w);
        snap(a.snapY, a.kindY, a.guideY, r.top, r.bottom, h);
    }
    if (m_SnapToGrid && e->IsGridSnapping()) {
        if (resized) {
            // A resize snaps the four edges separately, so the size may change. The move below
            // snaps the left and top and shifts the others by the same amount: if 13 goes to 10, a
            // right edge at 63 goes to 60.
            CRectD g{double(canvas::SnapIntToGrid(int(r.left), m_GridSize.cx)),
                     double(canvas::SnapIntToGrid(int(r.top), m_GridSize.cy)),
                     double(canvas::SnapIntToGrid(int(r.right), m_GridSize.cx)),
                     double(canvas::SnapIntToGrid(int(r.bottom), m_GridSize.cy))};
            r = g;
        } else {
            const double nl = canvas::SnapToGrid(r.left, m_GridSize.cx);
            const double nt = canvas::SnapToGrid(r.top, m_GridSize.cy);
            r = {nl, nt, r.right + nl - r.left, r.bottom + nt - r.top};
        }
    }
    if (!resized) {
        // The effects are prepared and moved while the object still has its old rectangle, so
        // SetEntityRect has to come last.
        PrepareRotateEffects(e);
        MoveRotateCentresTo(e, r.left, r.top);
        SetEntityRect(e, r);
        return;
    }
    // Only the edges the marker moves take the snapped values.
    CRectD out = e->GetRectF();
    const int m = m_InteractSubMode;
    if (m == HitTopLeft || m == HitBottomLeft || m == HitLeft)
        out.left = r.left;
    if (m == HitTopRight || m == HitBottomRight || m == HitRight)
        out.right = r.right;
    if (m == HitTopLeft || m == HitTop || m == HitTopRight)
        out.top = r.top;
    if (m == HitBottomLeft || m == HitBottom || m == HitBottomRight)
        out.bottom = r.bottom;
    e->SetRectFromCRect(
        {RoundToInt(out.left), RoundToInt(out.top), RoundToInt(out.right), RoundToInt(out.bottom)});
}

// Finishes the gesture according to the mode. A press that never passed the threshold is still
// InteractMovePending and ends in the default branch, so it neither snaps nor marks the document
// as modified.
void CDiagramEditor::EndDrag(UINT flags, POINT) {
    (void)flags;
    switch (m_InteractMode) {
    case InteractMoving:
        // Comes before the loop, while m_PointOwner and m_ActivePoint from the press are still
        // set. It clears both when a point was dragged.
        RestoreOwnerState();
        for (CDiagramEntity* e : Selected(m_Container)) {
            if (m_InteractSubMode == 20 || m_InteractSubMode == 21) {
                // The release of a handle drag: the handles count as placed by the user.
                if (e == GetLastSelectedObject())
                    e->EndPointDrag(e->GetClassId() == kClassMotionPoint ? m_InteractSubMode
                                                                         : -m_MarkerIndex);
                continue;
            }
            if (m_InteractSubMode == HitControlPoint) {
                e->EndPointDrag(m_MarkerIndex);
                continue;
            }
            if (m_Moved) {
                ReleaseSnap(e, false);
            } else {
                PrepareRotateEffects(e);
                MoveRotateCentresTo(e, e->GetRectF().left, e->GetRectF().top);
                SetEntityRect(e, e->GetRectF());
            }
        }
        m_Container->SetModified(1);
        UpdateScrollBars();
        break;
    case InteractRotating:
        if (CDiagramEntity* e = m_DragObject ? m_DragObject.Get() : GetLastSelectedObject())
            SetEditorCursor(CursorFor(e->GetCursor(m_InteractSubMode, -1, this)));
        m_Container->SetModified(1);
        UpdateScrollBars();
        break;
    case InteractRubberBand: {
        UnselectAll();
        RECT r = ClientRectToCanvas(m_RubberBand);
        // A click without a drag gives an empty band, which is widened by one unit on each side. A
        // click at (100, 100) searches 99 to 101, so it can still pick a thin object.
        if (r.left == r.right && r.top == r.bottom)
            r = {r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
        // The opened group is not selected with its contents.
        auto* objects = dynamic_cast<IObjectsContainer*>(m_Container);
        CDiagramEntity* active = objects ? objects->GetActiveObject() : nullptr;
        // The active group is decided after the loop: it is selected only if the band met it and
        // selected none of its contents. A motion point counts as contents one level deeper,
        // through its parent's parent.
        bool activeInBand = false, childSelected = false;
        for (int i = 0; i < m_Container->GetSize(); ++i) {
            CDiagramEntity* e = m_Container->GetAt(i);
            if (!e || e->GetSystemLock() || e->GetUserLock() || !e->IsVisible())
                continue;
            if (!e->BodyInRect(r))
                continue;
            if (e == active) {
                activeInBand = true;
                continue;
            }
            SelectObject(e, true);
            const CDiagramEntity* parent = e->GetParentEntity();
            if (parent == active || (e->GetClassId() == kClassMotionPoint && parent &&
                                     parent->GetParentEntity() == active))
                childSelected = true;
        }
        if (active && activeInBand && !childSelected)
            SelectObject(active, true);
        break;
    }
    case InteractResizing:
        if (m_Moved && (m_SnapToGrid || m_SnapToObjects))
            for (CDiagramEntity* e : Selected(m_Container))
                if (e->IsGridSnapping())
                    ReleaseSnap(e, true);
        // Covers the whole container and not just the selection, since effects are entities of
        // their own and need not be selected when their object is resized.
        for (int i = 0; i < m_Container->GetSize(); ++i)
            UpdateEffectKeysAfterResize(m_Container->GetAt(i));
        // The drawn object is the selection: said once more now that it is in place, so that
        // the windows that follow the selection (the properties window) show it.
        if (m_IsDrawing && GetSelectCount() == 1)
            SelectObject(GetLastSelectedObject(), true);
        // A newly drawn text goes straight into editing, so typing can follow the release.
        if (m_IsDrawing && GetSelectCount() == 1) {
            richtext::CEditContainer* text = AsText(GetLastSelectedObject());
            if (text && !text->m_editing) {
                const CRectD r = text->GetRectF();
                // A click without a drag: the text sizes itself by its text.
                if (std::fabs(r.right - r.left) <= 2 && std::fabs(r.bottom - r.top) <= 2)
                    text->m_autoSize = 1;
                text->BeginTextEditing();
                RepaintNow();
            }
        }
        m_Container->SetModified(1);
        UpdateScrollBars();
        break;
    default:
        // No drag was in progress, so the release belongs to the text being edited, which got the
        // press in SelectingPress.
        if (richtext::CEditContainer* text = EditedText()) {
            text->OnLButtonUp();
            RepaintNow();
        }
        break;
    }
}

// Ends the gesture, either returning to drawing for the next point or going idle, and then drops
// the drag state. EndDrag and SettlePendingPoint both read the marker and sub mode, so those are
// reset at the very end.
void CDiagramEditor::OnLButtonUp(UINT flags, POINT point) {
    m_Cursor = 0;
    if (m_ViewerMode)
        return;
    // Releasing the capture makes Windows report the change to this window at once. The flag keeps
    // OnCaptureChanged from treating that as a lost drag and running the release a second time.
    m_InRelease = true;
    if (GetCapture() == this)
        ReleaseCapture();
    m_InRelease = false;
    m_PointTarget = nullptr;
    // The point owner as the release began: its pending point is settled at the end.
    const qc::TRef<CDiagramEntity> owner = m_PointOwner;
    // Both values are kept because the lines below change them, while SettlePendingPoint needs
    // them as they were when the button came up.
    const int modeBefore = m_InteractMode;
    const bool drawing = m_IsDrawing;
    if (m_Container)
        EndDrag(flags, point);
    if (m_ContinuousDrawing && m_IsDrawing && m_DrawingObject) {
        m_InteractMode = InteractDrawing;
        // The next point continues the shape: it starts no segment of its own.
        const auto continuePoint = [](CServicePointData* point) {
            point->m_TrackStartPoint = 0;
            if (point->m_Mode == 4) {
                point->m_PointFlags |= CServicePointData::FlagHandlesChanged;
                point->m_PointFlags &= std::uint8_t(
                    ~(CServicePointData::FlagPullingOut | CServicePointData::FlagNewShapeMode4));
            }
        };
        if (auto* prototype = dynamic_cast<CServicePointData*>(m_DrawingObject.Get()))
            continuePoint(prototype);
        // A marker above 32 names the point just dragged, found by its object id: marker 39 looks
        // up id 7. It is brought to the same state as the prototype only if it still carries
        // FlagNewShapeMode4.
        if (m_MarkerIndex > 32 && m_Container) {
            auto* objects = dynamic_cast<IObjectsContainer*>(m_Container);
            auto* point =
                objects
                    ? dynamic_cast<CServicePointData*>(objects->FindObjectByID(m_MarkerIndex - 32))
                    : nullptr;
            if (point && point->HasPointFlag(CServicePointData::FlagNewShapeMode4)) {
                continuePoint(point);
                // The owner of the point takes back the state it had before the drag.
                if (CBaseObject* o = AsObject(m_PointOwner ? m_PointOwner.Get() : owner.Get());
                    o && m_OwnerStateSaved)
                    o->SetPointEditingState(m_SavedOwnerState), m_OwnerStateSaved = false;
            }
        }
    } else {
        // A press refused during drawing has left the mode at InteractNone, and then the drawing
        // flag goes too. Only a mode still at InteractDrawing keeps it.
        m_IsDrawing = m_InteractMode == InteractDrawing ? m_IsDrawing : false;
        if (m_InteractMode != InteractDrawing)
            m_InteractMode = InteractNone;
    }
    // Must stay above the resets, because it tests m_MarkerIndex and m_InteractSubMode to
    // recognise a Ctrl-click on a point.
    if (owner)
        SettlePendingPoint(owner.Get(), flags, modeBefore, drawing);
    m_MarkerIndex = -1;
    m_InteractSubMode = 0;
    m_DragObject.Reset();
    m_ClickedObject.Reset();
    m_PointOwner.Reset();
    m_ActivePoint.Reset();
    m_OwnerStateSaved = false;
    RepaintNow();
}

void CDiagramEditor::OnCaptureChanged(wk::Wnd* newHolder) {
    // Losing the capture in the middle of a drag ends it as a release would.
    if (m_InRelease || newHolder == this)
        return;
    m_PointTarget = nullptr;
    // Drawing mode is left standing when the capture is lost, so the prototype remains ready for
    // the next press.
    if (m_InteractMode != InteractNone && m_InteractMode != InteractDrawing) {
        POINT p{};
        GetCursorPos(&p);
        ScreenToClient(&p);
        // Passing no flags means Ctrl counts as released, so an interrupted press cannot register
        // a pending point.
        OnLButtonUp(0, p);
    }
}

void CDiagramEditor::OnLButtonDblClk(UINT, POINT point) {
    if (m_ViewerMode)
        return;
    ShowSelectedProperties();
    if (m_InteractMode == InteractNone)
        if (richtext::CEditContainer* text = EditedText())
            if (text->SelectWordAt(point, true))
                RepaintNow();
}

void CDiagramEditor::OnRButtonDown(UINT, POINT point) {
    if (m_ViewerMode)
        return;
    SetAutoScroll(false);
    const POINT cp = ClientToCanvas(point);
    m_PopupPoint = cp;
    if (m_Container) {
        CDiagramEntity* single = GetSelectCount() == 1 ? GetLastSelectedObject() : nullptr;
        // A right click on a control point of the single selected object keeps the selection, even
        // if another object lies on top there.
        const bool keep =
            single && HitTestEntity(single, point, CanvasRectToClientInt(single->GetRectF())) ==
                          HitControlPoint;
        if (!keep) {
            for (int i = m_Container->GetSize() - 1; i >= 0; --i) {
                CDiagramEntity* e = m_Container->GetAt(i);
                if (!e || e->GetSystemLock() || e->GetUserLock() || !e->IsVisible())
                    continue;
                if (e->GetHitCode(cp, this) == HitBody) {
                    // An object that is already selected leaves the selection as it is, so the
                    // menu can apply to several objects. A click that hits nothing also leaves it
                    // unchanged.
                    if (!e->IsSelected()) {
                        UnselectAll();
                        SelectObject(e, true);
                    }
                    break;
                }
            }
        }
        RepaintNow();
    }
    // The right button ends any drawing or drag mode before the popup menu appears on release.
    SetInteractMode(InteractNone, 0);
    m_IsDrawing = false;
    m_Cursor = 0;
    m_MarkerIndex = -1;
}

void CDiagramEditor::OnRButtonUp(UINT, POINT point) {
    m_Cursor = 0;
    if (m_ViewerMode) {
        if (CDiagramEntity* target = ViewerTargetAt(point))
            m_Container->Notify(NotifyViewerRightRelease, target, 0);
        return;
    }
    POINT screen = point;
    ClientToScreen(&screen);
    ShowPopup(screen);
}

void CDiagramEditor::OnMButtonDown(UINT, POINT point) {
    // The middle button works as a switch: a second press stops the scrolling. It starts only if
    // at least one scroll bar is active.
    if (m_AutoScroll) {
        SetAutoScroll(false);
    } else if (IsScrollBarActive(SB_HORZ) || IsScrollBarActive(SB_VERT)) {
        SetAutoScroll(true, point);
    }
    RepaintNow();
}

// The flag and the anchor are recorded even without a window, but the timer needs one. Switching
// off leaves the old anchor in place.
void CDiagramEditor::SetAutoScroll(bool on, POINT anchor) {
    m_AutoScroll = on;
    if (on)
        m_AutoScrollAnchor = anchor;
    if (!IsWindow())
        return;
    if (on)
        m_AutoScrollTimer = SetTimer(kAutoScrollTimerId, 10);
    else
        KillTimer(m_AutoScrollTimer);
}

void CDiagramEditor::OnKillFocus(wk::Wnd*) {
    if (m_AutoScroll)
        SetAutoScroll(false);
}

// Returns TRUE on every path, so the wheel message counts as handled even when it changes nothing.
// A locked zoom stops wheel scrolling as well as zooming.
BOOL CDiagramEditor::OnMouseWheel(UINT flags, short delta, POINT screenPoint) {
    if (m_ZoomLocked)
        return TRUE;
    int mode = m_WheelMode;
    // Ctrl swaps the configured behaviour for this message. Mode 0 scrolls and any other value
    // zooms.
    if ((flags & MK_CONTROL) || (GetKeyState(VK_CONTROL) & 0x8000))
        mode = mode ? 0 : 1;
    if (mode == 0) {
        int minPos = 0, maxPos = 0;
        GetScrollRange(SB_VERT, &minPos, &maxPos);
        if (maxPos > minPos) {
            // One wheel notch is 120, so a delta of 120 lowers the position by 1 and -120 raises
            // it by 1. The division is in whole numbers, so a delta smaller than a notch does not
            // scroll.
            SetVScrollPos(GetScrollPos(SB_VERT) - delta / 120);
            RepaintNow();
        }
        return TRUE;
    }
    POINT client = screenPoint;
    ScreenToClient(&client);
    m_ZoomAnchor = client;
    {
        const POINT off = GetScrollOffset();
        // The canvas point under the mouse is kept unrounded and taken before the zoom changes,
        // since it can no longer be derived from the new zoom.
        m_ZoomAnchorCanvasX = (client.x + off.x) / m_Zoom;
        m_ZoomAnchorCanvasY = (client.y + off.y) / m_Zoom;
    }
    const double step = m_ZoomStep;
    const auto now = Now();
    // Wheel messages less than 301 milliseconds apart belong to one burst, and the speed grows
    // with the zoom covered since it began. With a step of 0.01 and a start at 1.0, a zoom of 1.11
    // raises the speed to 5 and 1.61 raises it to 10. A longer pause starts again at 1.
    if (now - m_LastWheelTime < std::chrono::nanoseconds(301000000)) {
        const double change = std::fabs(m_Zoom - m_WheelZoomStart);
        // Compared in whole steps: ten steps of 0.01 add up to a little more than 0.1.
        const double eps = step * 1e-6;
        if (change > 60 * step + eps)
            m_WheelZoomSpeed = 10;
        else if (change > 10 * step + eps)
            m_WheelZoomSpeed = 5;
    } else {
        m_WheelZoomStart = m_Zoom;
        m_WheelZoomSpeed = 1;
    }
    m_LastWheelTime = now;
    // The delta is multiplied before the whole-number division, so 120 at speed 5 gives 600 / 120
    // = 5 steps, or 0.05 with a step of 0.01. The clamp then holds the zoom between 10 and 500
    // steps, here 0.1 to 5.
    double zoom = m_Zoom + double((delta * m_WheelZoomSpeed) / 120) * step;
    zoom = std::clamp(zoom, 10 * step, 500 * step);
    if (zoom != m_Zoom) {
        // Set only around SetZoom, so that this change can use the anchor recorded above and other
        // zoom changes do not.
        m_ZoomAtAnchor = true;
        SetZoom(zoom);
        m_ZoomAtAnchor = false;
    }
    return TRUE;
}

BOOL CDiagramEditor::OnSetCursor(wk::Wnd*, UINT, UINT message) {
    POINT p{};
    GetCursorPos(&p);
    ScreenToClient(&p);
    // A cursor for the exact point has priority over the rest, in viewer mode too. The later tests
    // are for mouse moves, and anything left undecided goes to the default handling.
    if (HCURSOR c = GetCursorForPoint(p)) {
        wk::SetCursor(c);
        return TRUE;
    }
    if (message == WM_MOUSEMOVE && m_Container) {
        const POINT cp = ClientToCanvas(p);
        if (m_ViewerMode) {
            CursorSet* cursors = Cursors();
            if (cursors && cursors->m_hBlade && ViewerTargetAt(p))
                wk::SetCursor(cursors->m_hBlade);
            return TRUE;
        }
        if (m_InteractMode == InteractNone) {
            if (richtext::CEditContainer* text = EditedText()) {
                const RECT r = CanvasRectToClientInt(text->GetRectF());
                // The right and bottom edges are excluded, in the usual manner of Windows
                // rectangles, so the text cursor ends one pixel before them.
                if (Cursors() && p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) {
                    wk::SetCursor(Cursors()->m_hIBeam);
                    return TRUE;
                }
            }
            if (CDiagramEntity* e = GetObjectAt(cp)) {
                wk::SetCursor(CursorFor(e->GetCursor(HitBody, -1, this)));
                return TRUE;
            }
        }
    }
    return BOOL(Default());
}

} // namespace qc::ui
