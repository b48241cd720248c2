/*
 * Implements two kinds of point object: a tracking point with checkable groups of light and
 * polyline settings, and a curve point that adds a red and a green handle to a vertex of a free
 * shape or polyline. Settings live in parameters found by key name, while handle offsets are plain
 * fields kept both absolute and as fractions of the parent's size. On the canvas a hit test marks
 * the active handle, the drag methods move it from the values stored at the start, and the end of
 * the drag clears the marks. The property grid and the curve menu change the same offsets. Saving
 * and loading wrap the base object's data with a section per class.
 */
#include "model/objectbase/TrackingPoint.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "model/entities/DiagramEntityContainer.h"
#include "model/entities/EntityServices.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/InputState.h"
#include "model/params/ParameterColor.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterGrid.h"
#include "model/params/ParameterSimple.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {
// Shared by both class records, so a tracking point and a curve point start from the same kind
// flags; both records also clear kObjRectangle.
constexpr std::uint64_t kPointKindSet = 0x20000019;
} // namespace

const ObjectClass CTrackingPoint::kClass{
    .id = kClassTrackingPoint,
    .setFlags = kPointKindSet,
    .clearFlags = kObjRectangle,
    .name = "CTrackingPoint",
    .kind = {.flags = 0x1, .name = "TrackingPoint", .icon = 30, .color1 = 0x5F5F9F, .order = 23}};

CTrackingPoint::CTrackingPoint() : CTrackingPoint(kClass) {}

// Takes the class record as an argument so that CServicePoint can build the same parameters under
// its own identity. Parameters are appended by passing the current list size as the index, so the
// order of the statements here is the order of the list.
CTrackingPoint::CTrackingPoint(const ObjectClass& objectClass) {
    InitClass(objectClass);
    SetMinimumSize({-1, -1});
    auto& list = GetParameters();
    InsertParameter(int(list.size()),
                    std::make_unique<CParameterCat>(nullptr, 1, "TrackingPointSettings",
                                                    "Tracking point effect settings"))
        ->SetTextsByKey("TrackingPoint.Settings");
    // Appends a number limited to 0..high under the given category and returns the inserted
    // parameter, which lets the caller chain the unit and the caption. The parent has to be in the
    // list already, since its pointer is taken from an earlier insertion.
    const auto ranged = [&](CBaseParameter* parent, std::int32_t value, const char* key,
                            const char* caption, std::int32_t high) {
        auto p = std::make_unique<CParameterComplexLong>(parent, value, key, caption);
        p->SetRange(0, high);
        p->SetEditFlags(7);
        return InsertParameter(int(list.size()), std::move(p));
    };
    // The light of a free shape's gradient fill: a category with a check and its three values.
    CBaseParameter* light = InsertParameter(
        int(list.size()),
        std::make_unique<CParameterCatBool>(nullptr, 0, 0, "PointGradientSettings",
                                            "Gradient background filling settings"));
    light->SetTextsByKey("TrackingPoint.GradientBackColorSet");
    InsertParameter(int(list.size()), std::make_unique<CParameterComplexColor>(
                                          light, 0xFFFFFF, "PointGradientColor", "Point gradient"))
        ->SetTextsById(26681);
    ranged(light, 255, "GradientColorOpacity", "Opacity", 255)->SetTextsById(26084);
    // The weight is kept in per cent: the default 200 becomes a factor of 2.0 in GetLightAt, and
    // the upper limit 2000 a factor of 20.
    ranged(light, 200, "GradientWeight", "Weight", 2000)
        ->SetUnit("%")
        ->SetTextsByKey("TrackingPoint.GradientWeight");
    // What a polyline takes from its control point: a colour with its weight for the segment at
    // the point, and a factor (per cent) on the pen width.
    CBaseParameter* lineColour = InsertParameter(
        int(list.size()), std::make_unique<CParameterCatBool>(
                              nullptr, 0, 0, "PointGradientSettings2", "Polyline color settings"));
    // The keys of this group end in 2 because lookups go by key name alone; sharing a key with the
    // light's group would make FindParameter ambiguous.
    lineColour->SetTextsByKey("TrackingPoint.PolylineColorSet");
    InsertParameter(int(list.size()),
                    std::make_unique<CParameterComplexColor>(
                        lineColour, 0xFFFFFF, "PointGradientColor2", "Point gradient"))
        ->SetTextsById(26681);
    ranged(lineColour, 255, "GradientColorOpacity2", "Opacity", 255)->SetTextsById(26084);
    ranged(lineColour, 200, "GradientWeight2", "Weight", 2000)
        ->SetUnit("%")
        ->SetTextsByKey("TrackingPoint.GradientWeight");
    CBaseParameter* lineWidth = InsertParameter(
        int(list.size()), std::make_unique<CParameterCatBool>(nullptr, 0, 0, "PolyLine2Settings",
                                                              "Polyline width settings"));
    lineWidth->SetTextsByKey("TrackingPoint.VPolyline");
    // 100 per cent is the neutral default, leaving the pen width as it is; the limit of 800 allows
    // eight times the width.
    ranged(lineWidth, 100, "PathWidth2", "Width", 800)->SetUnit("%")->SetTextsById(26088);
}

bool CTrackingPoint::IsKindOf(std::string_view className) const {
    return className == "CTrackingPoint" || CBaseObject::IsKindOf(className);
}

CTrackingPoint* CTrackingPoint::Clone(int flags) {
    auto* copy = new CTrackingPoint;
    copy->Copy(this, flags);
    return copy;
}

// Collects the polyline settings by key in one record. The pointers refer to parameters the point
// keeps, so they must not be deleted or held beyond the point's life or a reload of its
// parameters.
CTrackingPoint::PolylineParameters CTrackingPoint::GetPolylineParameters() const {
    PolylineParameters p;
    p.colourOn = FindParameter("PointGradientSettings2");
    p.colour = FindParameter("PointGradientColor2");
    p.opacity = FindParameter("GradientColorOpacity2");
    p.weight = FindParameter("GradientWeight2");
    p.widthOn = FindParameter("PolyLine2Settings");
    p.width = FindParameter("PathWidth2");
    return p;
}

// Works out the light for one moment of the object's time. False means there is no light, because
// the group is unchecked or the weight is zero, and then the output is left untouched, so callers
// must test the result before reading it.
bool CTrackingPoint::GetLightAt(int localTime, PointLight* light) const {
    const auto* on = dynamic_cast<const CParameterCatBool*>(FindParameter("PointGradientSettings"));
    if (on == nullptr || !on->GetFirstKeyValue()) {
        return false;
    }
    const int duration = GetDuration();
    // Integer per cent to factor: a stored 50 gives 0.5. Dividing by 100.0 rather than 100 keeps
    // the fraction.
    const double weight =
        GetLongParamValueAt(FindParameter("GradientWeight"), localTime, duration) / 100.0;
    if (weight == 0) {
        return false;
    }
    // The channels are taken from the lowest byte upwards and scaled to 0..1, so 0x0000FF gives
    // 1.0 for the first channel and 0 for the other two.
    const std::uint32_t colour =
        GetColorParamValueAt(FindParameter("PointGradientColor"), localTime, duration);
    const double opacity =
        GetLongParamValueAt(FindParameter("GradientColorOpacity"), localTime, duration);
    // The light sits at the rectangle's left top corner, not at its centre, as the point's
    // position is read from that corner.
    const CRectD r = GetRectF();
    *light = PointLight{r.left,
                        r.top,
                        double(colour & 0xFF) / 255.0,
                        double((colour >> 8) & 0xFF) / 255.0,
                        double((colour >> 16) & 0xFF) / 255.0,
                        opacity / 255.0,
                        weight};
    return true;
}

const ObjectClass CServicePoint::kClass{.id = kClassControlPoint,
                                        .setFlags = kPointKindSet,
                                        .clearFlags = kObjRectangle,
                                        .name = "CServicePoint",
                                        .kind = {.flags = 0x1,
                                                 .nameString = 28499,
                                                 .name = "ShapePoint",
                                                 .icon = 30,
                                                 .twoColors = true,
                                                 .color1 = 0x5F5F9F,
                                                 .color2 = 0x0FC8FF,
                                                 .order = 9}};

CServicePoint::CServicePoint() : CTrackingPoint(kClass) {
    SetGridSnapping(false);
    AddParamButton();
}

// Also called by Load, when the parameter list no longer holds the button.
void CServicePoint::AddParamButton() {
    auto button =
        std::make_unique<CParameterButton>(nullptr, 0, "CPParameters", "Curve point settings...");
    // The raw pointer is taken before the move, which empties the unique_ptr. The parameter list
    // owns the button; this pointer serves to recognise a press in OnPropertyChanged and must be
    // renewed whenever the button is replaced.
    m_ParamButton = button.get();
    InsertParameter(1, std::move(button));
}

namespace {
// Packs the channels with red in the lowest byte and alpha in the highest: Rgba(205, 71, 71, 255)
// is 0xFF4747CD. Arguments are not masked, so they must stay within 0..255.
constexpr std::uint32_t Rgba(std::uint32_t r, std::uint32_t g, std::uint32_t b, std::uint32_t a) {
    return r | (g << 8) | (b << 16) | (a << 24);
}

// The parent's control points in child order.
std::vector<CServicePoint*> SiblingPoints(const CBaseObject* parent) {
    // The result includes the asking point itself, and its order is the one in which
    // HitTestControlHandles looks back for a track start. The parent must not be null; callers
    // check that first.
    std::vector<CServicePoint*> points;
    for (CBaseObject* child : parent->GetChildren().GetObjects()) {
        if (child->IsClassId(kClassControlPoint)) {
            if (auto* point = dynamic_cast<CServicePoint*>(child)) {
                points.push_back(point);
            }
        }
    }
    return points;
}

bool IsShapeOwner(const CBaseObject* parent) {
    return parent != nullptr &&
           (parent->IsClassId(kClassFreeShape) || parent->IsClassId(kClassPolyline));
}
} // namespace

std::uint32_t CServicePoint::GetMarkerColor() const {
    return m_TrackStartPoint != 0 ? Rgba(205, 71, 71, 255) : Rgba(95, 159, 159, 255);
}

// A point can be edited only as a control point child of a free shape or polyline. During
// continuous drawing this narrows to track starts and points whose handles the user has already
// changed, so the vertices laid down automatically offer no handles.
bool CServicePoint::IsEditable(bool continuousDrawing) const {
    const CBaseObject* parent = GetParentObject();
    if (!IsShapeOwner(parent)) {
        return false;
    }
    const auto points = SiblingPoints(parent);
    if (std::find(points.begin(), points.end(), this) == points.end()) {
        return false;
    }
    return !continuousDrawing || m_TrackStartPoint != 0 || HasPointFlag(FlagHandlesChanged);
}

// Gives the handle's place in screen pixels. With an origin the zoomed offset is simply added:
// origin 100, offset 10 and zoom 2 give 120. Without one, the point's own position plus the offset
// is zoomed and sent through the owner's motion.
POINT CServicePoint::GetHandleHitPosition(int handle, std::optional<POINT> origin) const {
    const double z = GetZoom();
    if (origin)
        return {origin->x + LONG(std::lround(m_CP.X(handle) * z)),
                origin->y + LONG(std::lround(m_CP.Y(handle) * z))};
    return MapPointThroughMotionInt({LONG(std::lround((GetLeft() + m_CP.X(handle)) * z)),
                                     LONG(std::lround((GetTop() + m_CP.Y(handle)) * z))},
                                    {0, 0});
}

// Moves the point and has the shape rebuilt around it, then shifts the shape so that another
// control point stays where it was seen. The rebuild can change the shape's rectangle and with it
// the place where the other points appear; without the correction the far end would jump while
// this one is being set.
void CServicePoint::SetRect(double left, double top, double right, double bottom) {
    CBaseObject* shape = GetParentObject();
    if (!shape || !(shape->IsClassId(kClassFreeShape) || shape->IsClassId(kClassPolyline)) ||
        !GetNotifications() || GetObjectId() == -1 || IsPositionFrozen() ||
        shape->GetPointEditingState() != 0) {
        // (While the canvas holds the shape in point editing it rebuilds it when the drag ends.)
        CTrackingPoint::SetRect(left, top, right, bottom);
        return;
    }
    // The other end: of the shape's first two control points, the one that is not this one.
    CServicePoint* other = nullptr;
    // Only the first two control points matter. If this point is the first, the second becomes the
    // reference; otherwise it is the first. The count includes this point, so a shape with fewer
    // than two has no reference.
    int seen = 0;
    for (CBaseObject* child : shape->GetChildren().GetObjects())
        if (auto* p = dynamic_cast<CServicePoint*>(child)) {
            if (p != this && !other)
                other = p;
            if (++seen == 2)
                break;
        }
    if (seen < 2)
        other = nullptr;
    // The new position has to be stored before the rebuild, which works from this point.
    CTrackingPoint::SetRect(left, top, right, bottom);
    if (!other) {
        // With no second point there is nothing to hold in place, so the rebuild alone is enough.
        shape->RebuildAroundPoint(this);
        return;
    }
    // The zoom is divided by further down, so a zero or negative value is replaced by 1.
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    // Asks for the rectangle anew on every call, because the rebuild between the two calls may
    // have moved the reference point.
    const auto shown = [&] {
        const CRectD r = other->GetRectF();
        return other->MapPointThroughMotion({r.right * z, r.bottom * z}, {0, 0});
    };
    const CPointD before = shown();
    shape->RebuildAroundPoint(this);
    const CPointD after = shown();
    // The measured places are zoomed, the shape's rectangle is not: 210 before and 200 after at
    // zoom 2 give a correction of 5.
    const double dx = (before.x - after.x) / z, dy = (before.y - after.y) / z;
    // Differences this small are floating point noise; skipping them avoids a needless move of the
    // whole shape.
    if (std::fabs(dx) > 1e-9 || std::fabs(dy) > 1e-9) {
        const CRectD r = shape->GetRectF();
        shape->SetRect(r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
    }
}

// The owner decides where a child point appears, including its own motion. A point without a
// parent has no such motion, so only the origin is subtracted.
CPointD CServicePoint::MapPointThroughMotion(CPointD point, CPointD origin) const {
    if (const CBaseObject* owner = GetParentObject())
        return owner->TransformChildPoint(*this, point, origin);
    return {point.x - origin.x, point.y - origin.y};
}

// The mapping runs in doubles and is rounded once at the end, so rounding errors do not add up
// along the way.
POINT CServicePoint::MapPointThroughMotionInt(POINT point, POINT origin) const {
    const CPointD p = MapPointThroughMotion({double(point.x), double(point.y)},
                                            {double(origin.x), double(origin.y)});
    return {LONG(std::lround(p.x)), LONG(std::lround(p.y))};
}

// Finds the handle under the mouse and records it as active for the drag that may follow. Returns
// 1 for a hit and -1 for none. Both marks are cleared first, so a miss leaves no handle active and
// a hit leaves exactly one.
int CServicePoint::HitTestControlHandles(POINT point, double dpiScale,
                                         std::optional<POINT> origin) {
    SetPointFlag(FlagRedActive, false);
    SetPointFlag(FlagGreenActive, false);
    // Half the side of the square that catches the mouse: 3 pixels at scale 1, 4.5 at scale 1.5.
    // The limits themselves count as a hit.
    const double half = 3.0 * dpiScale;
    auto under = [&](int handle) {
        const POINT p = GetHandleHitPosition(handle, origin);
        return std::abs(double(point.x - p.x)) <= half && std::abs(double(point.y - p.y)) <= half;
    };
    const bool green = under(GreenHandle);
    const bool red = under(RedHandle);
    if (!green && !red) {
        return -1;
    }
    bool takeGreen = green;
    // When the handles overlap, the drawing direction of the track decides: clockwise takes green,
    // otherwise red. A point without a parent takes green.
    if (green && red) {
        int clockwise = 1;
        if (const CBaseObject* parent = GetParentObject()) {
            // The point's own direction stands when the search finds no track start; otherwise the
            // nearest start found walking back from this point supplies it, since a shape may hold
            // several tracks with different directions.
            clockwise = m_CWStartPoint;
            const auto points = SiblingPoints(parent);
            const auto it = std::find(points.begin(), points.end(), this);
            if (it != points.end()) {
                for (auto i = std::distance(points.begin(), it); i >= 1; --i) {
                    if (points[std::size_t(i)]->m_TrackStartPoint != 0) {
                        clockwise = points[std::size_t(i)]->m_CWStartPoint;
                        break;
                    }
                }
            }
        }
        takeGreen = clockwise != 0;
    }
    SetPointFlag(takeGreen ? FlagGreenActive : FlagRedActive, true);
    return 1;
}

// Adds the two handle codes to the base object's test. A plain hit on the body wins, but with Ctrl
// held the search goes on to the handles, so one with a zero offset, lying exactly on the point,
// can still be pulled out.
int CServicePoint::GetHitCodeInRect(POINT point, const RECT& rect,
                                    const IDiagramEditor* editor) const {
    const int code = CBaseObject::GetHitCodeInRect(point, rect, editor);
    if ((code == HitBody && !IsCtrlKeyDown()) || !editor)
        return code;
    // Handles are offered only on a selected point or on the one the editor is currently
    // targeting, so that unselected neighbours do not catch the mouse.
    if (!IsSelected() && editor->GetPointTarget() != this)
        return code;
    if (!IsEditable(editor->IsContinuousDrawing()))
        return code;
    // The hit test records which handle is active, as the drag that may follow needs it.
    auto* self = const_cast<CServicePoint*>(this);
    // The point stands at the centre of its rectangle, also when the canvas widened it.
    const POINT origin{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    if (self->HitTestControlHandles(point, editor->GetScreenScale(), origin) != 1)
        return code;
    // After a hit exactly one of the two marks is set, so testing the red one is enough to tell
    // them apart.
    return HasPointFlag(FlagRedActive) ? kHitControlHandleRed : kHitControlHandleGreen;
}

// Shows the special cursor when Ctrl would pull a handle out of the point: it must be the only
// selected entity, be hit on its body and have no handles yet. Other cases go straight to the base
// object, not to the tracking point's own choice of cursors.
EntityCursor CServicePoint::GetCursor(int hitCode, int subIndex,
                                      const IDiagramEditor* editor) const {
    constexpr int kInteractNone = 0, kInteractDrawing = 5;
    if (editor &&
        (editor->GetInteractionMode() == kInteractNone ||
         editor->GetInteractionMode() == kInteractDrawing) &&
        hitCode == HitBody && IsSelected() && !HasControlHandles() &&
        editor->GetSelectedEntityCount() == 1 && IsCtrlKeyDown())
        return {CursorKind::Resource, 330};
    return CBaseObject::GetCursor(hitCode, subIndex, editor);
}

// Draws the handles of a curve point only while it is the sole selected entity and editable. The
// context pointer must be a CBufferedImage, as it is cast without a check.
void CServicePoint::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    const CDiagramEntityContainer* container = GetParent();
    if (!image || !IsSelected() || !container || container->CountSelected() != 1 || !IsEditable())
        return;
    const double z = GetZoom(), half = ScaleToScreenX(3);
    // The point and its handles where the owner shows them.
    const CPointD point = MapPointThroughMotion({rect.left, rect.top}, {0, 0});
    // The rectangle is already in zoomed pixels while the offsets are not, so only the offsets are
    // multiplied by the zoom. Point and handles are mapped separately, so the owner's motion also
    // turns or stretches the line between them.
    for (const int handle : {RedHandle, GreenHandle})
        DrawControlHandle(
            *image, point,
            MapPointThroughMotion({rect.left + z * m_CP.X(handle), rect.top + z * m_CP.Y(handle)},
                                  {0, 0}),
            half, handle == RedHandle ? Rgba(205, 71, 71, 255) : Rgba(71, 205, 71, 255));
}

namespace {
// One switch for the whole process, atomic so that it can be set from another thread. It is read
// when a grid is filled; rows already on show are not touched by a change.
std::atomic<bool> g_ControlPointRows{false};
} // namespace

void SetControlPointRowsShown(bool shown) {
    g_ControlPointRows = shown;
}

void CServicePoint::FillPropertyGrid(const GridRefreshContext& context) {
    CTrackingPoint::FillPropertyGrid(context);
    // Cleared before the early returns: without rows the list stays empty, and OnPropertyChanged
    // then leaves the handles alone instead of reading items of an earlier grid.
    m_CPGridItems.clear();
    IGridItemFactory* factory = GetGridItemFactory();
    if (!g_ControlPointRows || !context.grid || !factory)
        return;
    IGridItem* category = context.grid->AddGridCategory("CP / Control point settings");
    if (!category)
        return;
    static const char* const kCaptions[4] = {"Red point X", "Red point Y", "Green point X",
                                             "Green point Y"};
    static const char* const kKeys[4] = {"CP left x", "CP left y", "CP right x", "CP right y"};
    for (std::size_t i = 0; i < 4; ++i) {
        char value[64];
        // The four values follow the captions: red x, red y, green x, green y. OnPropertyChanged
        // reads the rows back in the same order, so the arrays and the loop there must change
        // together.
        std::snprintf(value, sizeof value, "%0.3f", m_CP.v[i]);
        IGridItem* item = factory->CreateItem(kCaptions[i], value);
        if (!item)
            continue;
        category->AddChildItem(item);
        SetGridItemTextsByKey(item, kKeys[i]);
        SetGridItemSpinRange(item, INT_MIN, INT_MAX);
        m_CPGridItems.push_back(GridItemRef(item));
    }
    category->Expand();
}

// The ids 1 to 5 are the command numbers that RunCurvePointCommand expects. Id 0 is left out
// because OnPropertyChanged takes it to mean that nothing was chosen.
std::vector<MenuItem> CServicePoint::GetCurvePointMenu() const {
    static const char* const kTexts[5] = {
        "Reset all control points", "Reset red control point", "Reset green control point",
        "Make red control point symmetrical", "Make green control point symmetrical"};
    std::vector<MenuItem> items;
    for (int id = 1; id <= 5; ++id)
        items.push_back({id, kTexts[id - 1], IsCurvePointCommandEnabled(id)});
    return items;
}

int CServicePoint::OnPropertyChanged(PropertyChange& change) {
    // The press is read before the base's parameter step lets the button up again.
    const bool pressed = m_ParamButton && change.Item() &&
                         change.Item() == m_ParamButton->GetGridItem() &&
                         ReadButtonItemState(m_ParamButton).value_or(false);
    const int result = CTrackingPoint::OnPropertyChanged(change);
    if (!GetContainer())
        return result;
    if (pressed)
        if (IMenuService* menus = GetMenuService())
            if (const int id = menus->ChooseAtMouse(GetCurvePointMenu());
                id != 0 && RunCurvePointCommand(id))
                // The rows show the handles the command left, so reading them changes nothing.
                for (std::size_t i = 0; i < m_CPGridItems.size() && i < 4; ++i) {
                    char value[64];
                    std::snprintf(value, sizeof value, "%0.3f", m_CP.v[i]);
                    m_CPGridItems[i]->SetValue(value);
                }
    // The values are read back only when the complete set of rows exists; a count other than four
    // means the rows are hidden or could not be made.
    if (m_CPGridItems.size() != 4)
        return result;
    CPHandles values;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string text = m_CPGridItems[i]->GetValue();
        char* end = nullptr;
        // The end pointer tells a real zero from text without a number: for "abc" it stays at the
        // start, while "0" moves it on.
        const double v = std::strtod(text.c_str(), &end);
        // A row that holds no number keeps the handle's offset.
        values.v[i] = end != text.c_str() && std::isfinite(v) ? v : m_CP.v[i];
    }
    SetHandlesFromGrid(values);
    return result;
}

// Drops this class's own references as well, so that no row outlives the grid it was made for.
void CServicePoint::ReleaseGridItems() {
    CTrackingPoint::ReleaseGridItems();
    m_CPGridItems.clear();
}

CRectD CServicePoint::GetFrameRect() const {
    return IsEditable() ? GetScaledRect(GetZoom()) : CTrackingPoint::GetFrameRect();
}

void CServicePoint::AssignDefaultName() {
    if (GetContainer())
        AssignUniqueName("CServicePoint");
}

// Remembers the rectangle's right bottom corner and the active handle's offset. The hit test has
// to run first, as it marks the handle that is about to move.
void CServicePoint::BeginPointDrag(int) {
    if (!IsEditable()) {
        return;
    }
    const CRectD r = GetRectF();
    m_DragStartPos = {r.right, r.bottom};
    const int active = GetActiveHandle();
    m_DragStartCP = {m_CP.X(active), m_CP.Y(active)};
}

void CServicePoint::DragPoint(int, const CRectD& rect) {
    if (!IsEditable()) {
        return;
    }
    // The offset is worked out from the start of the drag, not from the last step, so rounding
    // does not build up: corner from 50 to 58 with a starting offset of 10 gives 18.
    MoveActiveHandle(rect.right - m_DragStartPos.x + m_DragStartCP.x,
                     rect.bottom - m_DragStartPos.y + m_DragStartCP.y, IsCtrlKeyDown());
    InvalidateCache();
}

// Marks the handles as set by the user, which keeps the point editable during continuous drawing,
// and clears the marks that apply only while dragging. The cast is needed because the complement
// is computed as an int.
void CServicePoint::EndPointDrag(int) {
    SetPointFlag(FlagHandlesChanged, true);
    SetPointFlag(FlagPlacedByUser, true);
    m_PointFlags &=
        std::uint8_t(~(FlagRedActive | FlagGreenActive | FlagPullingOut | FlagNewShapeMode4));
}

void CServicePoint::MoveActiveHandle(double x, double y, bool ctrlHeld) {
    SetActiveControlHandle(x, y, ctrlHeld);
    UpdateHandlesRelative();
}

// Refreshes the offsets stored as fractions of the parent's size: an offset of 25 in a shape 100
// wide gives 0.25. A side of zero length gives 0 instead of a division by zero, and without a
// parent the earlier fractions stay. Must follow a change of the absolute offsets.
void CServicePoint::UpdateHandlesRelative() {
    const CBaseObject* parent = GetParentObject();
    if (parent == nullptr) {
        return;
    }
    const CRectD r = parent->GetRectF();
    const double w = r.right - r.left, h = r.bottom - r.top;
    for (int i = 0; i < 2; ++i) {
        m_CPRel.X(i) = w != 0 ? m_CP.X(i) / w : 0.0;
        m_CPRel.Y(i) = h != 0 ? m_CP.Y(i) / h : 0.0;
    }
}

// Making a handle symmetrical needs the opposite one as its model: command 4 changes red and so
// requires a green offset, command 5 the reverse. A handle counts as present when either
// coordinate is not zero.
bool CServicePoint::IsCurvePointCommandEnabled(int id) const {
    const bool red = m_CP.X(RedHandle) != 0 || m_CP.Y(RedHandle) != 0;
    const bool green = m_CP.X(GreenHandle) != 0 || m_CP.Y(GreenHandle) != 0;
    switch (id) {
    case 1:
        return HasControlHandles();
    case 2:
    case 5:
        return red;
    case 3:
    case 4:
        return green;
    default:
        return false;
    }
}

// Checks the command again before running it, so a call that does not come from the menu cannot
// mirror or reset a missing handle. True means that the command ran and the drawing was
// invalidated; the caller then refreshes the grid rows.
bool CServicePoint::RunCurvePointCommand(int id) {
    if (!IsCurvePointCommandEnabled(id)) {
        return false;
    }
    switch (id) {
    case 1:
        ResetHandles();
        break;
    case 2:
        ResetHandle(RedHandle);
        break;
    case 3:
        ResetHandle(GreenHandle);
        break;
    case 4:
        // Mirroring changes only the absolute offsets as far as this method relies on it, so the
        // fractions are brought into line right after.
        MirrorHandle(RedHandle);
        UpdateHandlesRelative();
        break;
    case 5:
        MirrorHandle(GreenHandle);
        UpdateHandlesRelative();
        break;
    default:
        return false;
    }
    InvalidateFromHere();
    return true;
}

// Takes over offsets typed into the grid. It runs after property changes of any kind while the
// rows are shown, so equal values return at once; otherwise editing an unrelated setting would
// mark the point as changed by the user.
void CServicePoint::SetHandlesFromGrid(const CPHandles& values) {
    if (values == m_CP) {
        return;
    }
    // Symmetrical means exact opposites: red (-10, 5) with green (10, -5) qualifies, while a
    // difference in the last decimal does not.
    m_CPSymmetrical = values.X(RedHandle) == -values.X(GreenHandle) &&
                      values.Y(RedHandle) == -values.Y(GreenHandle);
    m_CP = values;
    SetPointFlag(FlagHandlesChanged, true);
    // Asked only after the new offsets are stored, so that the flag describes them and not the
    // previous ones.
    SetPointFlag(FlagNoHandles, !HasControlHandles());
    SetPointFlag(FlagPlacedByUser, true);
    UpdateHandlesRelative();
    if (!HasControlHandles()) {
        ResetHandles();
    }
}

bool CServicePoint::IsKindOf(std::string_view className) const {
    return className == "CServicePoint" || CTrackingPoint::IsKindOf(className);
}

// The copy is handed over as a raw pointer and nothing here keeps it, so the caller has to take
// ownership.
CServicePoint* CServicePoint::Clone(int flags) {
    auto* copy = new CServicePoint;
    copy->Copy(this, flags);
    return copy;
}

// The curve data is copied only from another curve point; with a source of a different class just
// the tracking point's part is taken and the fields here keep their values.
void CServicePoint::Copy(const CDiagramEntity* source, int flags) {
    CTrackingPoint::Copy(source, flags);
    if (const auto* point = dynamic_cast<const CServicePoint*>(source)) {
        CopyServicePointData(*point);
        m_PathPoints = point->m_PathPoints;
        m_ShapePrototype = point->m_ShapePrototype;
    }
}

// The defaults are set before anything is read, so a value absent from storage ends up with its
// default and not with what the object held before.
bool CServicePoint::Load(CStorageReader& storage, CLoadContext* context) {
    // What a stored point leaves out: no track start, Bezier.
    m_TrackStartPoint = 0;
    m_Mode = 4;
    CTrackingPoint::Load(storage, context);
    // Loading drops the parameters that belong to no category, the settings button among them:
    // the point takes a new one in its place.
    if (FindParameter("CPParameters") == nullptr)
        AddParamButton();
    // Read after the base part, so the stored curve data has the last word over what the base load
    // sets.
    LoadServicePointSection(storage);
    return true;
}

bool CServicePoint::Save(CStorageWriter& writer, CSaveContext* context) {
    const bool own = SaveServicePointSection(writer);
    // The base save stands on the left of the && so that it runs even when the point's own section
    // failed; the failure is still reported.
    return CTrackingPoint::Save(writer, context) && own;
}

void RegisterPointObjectClasses(CObjectFactory& factory) {
    factory.Register<CTrackingPoint>();
    factory.Register<CServicePoint>();
}

// ---- the tracking point on the canvas and in storage ----

namespace {

// The point's own section: the checked groups.
const FMTID kTrackingPointSection = {
    0x7A6650F3, 0xF0D3, 0x4F12, {0xB5, 0xE8, 0x1B, 0x19, 0xEE, 0x03, 0x93, 0x73}};

// The index into this table is the number written to storage as a group. Reordering the entries
// would make existing projects check the wrong groups.
constexpr const char* kGroupKeys[3] = {"PointGradientSettings", "PointGradientSettings2",
                                       "PolyLine2Settings"};

// All four edges count as inside, unlike BodyInRect, where the right and bottom edges are outside.
bool InSquare(POINT p, const CRectD& r) {
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

} // namespace

// An index outside 0..2 or a missing parameter reads as unchecked, so callers need no test of
// their own.
bool CTrackingPoint::IsGroupChecked(int group) const {
    if (group < 0 || group > 2)
        return false;
    const CBaseParameter* p = FindParameter(kGroupKeys[group]);
    std::int32_t value = 0;
    if (p)
        p->GetKeyValue(0, &value);
    return value != 0;
}

void CTrackingPoint::SetGroupChecked(int group, bool checked) {
    if (group < 0 || group > 2)
        return;
    if (auto* p = dynamic_cast<CParameterCatBool*>(FindParameter(kGroupKeys[group])))
        p->SetChecked(checked ? 1 : 0, true);
}

// Stores the checked groups as a count and a list of their indices: the first and third checked
// give a count of 2 and the list 0, 2. With nothing checked the section is created but holds no
// values.
bool CTrackingPoint::Save(CStorageWriter& writer, CSaveContext* context) {
    std::vector<std::int32_t> sets;
    for (int g = 0; g < 3; ++g)
        if (IsGroupChecked(g))
            sets.push_back(g);
    bool ok = true;
    {
        CPropertiesWriter section = writer.CreateProperties(kTrackingPointSection);
        ok = !section.IsPropertiesFailed();
        if (ok) {
            if (!sets.empty()) {
                section.WriteInt("ParamCount", std::int32_t(sets.size()));
                section.WriteIntArray("ParamSets", sets.data(), sets.size());
            }
            ok = section.GetResult();
        }
        section.CloseProperties();
    }
    // The base object is saved first in this expression, so a failed section does not keep the
    // rest of the object from being written.
    return CBaseObject::Save(writer, context) && ok;
}

// Restores the checks after the base load. A missing section is no error, so the result is that of
// the base alone. Stored groups are only switched on here, never off, and indices outside 0..2 are
// skipped.
bool CTrackingPoint::Load(CStorageReader& storage, CLoadContext* context) {
    const bool ok = CBaseObject::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kTrackingPointSection);
    if (section.IsPropertiesFailed())
        return ok;
    std::int32_t count = 0;
    section.ReadIntDef("ParamCount", &count, 0);
    if (count > 0) {
        std::vector<std::int32_t> sets;
        if (section.ReadIntArray("ParamSets", &sets))
            for (std::int32_t g : sets)
                if (g >= 0 && g <= 2)
                    SetGroupChecked(g, true);
    }
    section.CloseProperties();
    return ok;
}

// Editing one of the values named here also checks its group. Without this a new light colour
// would have no effect while the box is empty, as GetLightAt returns false for an unchecked group.
void CTrackingPoint::OnGroupParameterEdited(const CBaseParameter* p) {
    if (!p)
        return;
    const std::string& key = p->GetKeyName();
    if (key == "PointGradientColor" || key == "GradientColorOpacity" || key == "GradientWeight")
        SetGroupChecked(kGradientGroup, true);
    else if (key == "PointGradientColor2" || key == "GradientColorOpacity2")
        SetGroupChecked(kPolylineColorGroup, true);
    else if (key == "PathWidth2")
        SetGroupChecked(kPolylineWidthGroup, true);
}

// The base handles the change first; then the first parameter that owns the edited grid item is
// looked up and its group checked. A change without an item checks nothing.
int CTrackingPoint::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseObject::OnPropertyChanged(change);
    for (const auto& p : GetParameters())
        if (change.Item() && p->OwnsGridItem(change.Item())) {
            OnGroupParameterEdited(p.get());
            break;
        }
    return result;
}

void CTrackingPoint::AssignDefaultName() {
    AssignUniqueName("CTrackingPoint");
}

std::uint32_t CTrackingPoint::GetPointColor() const {
    return Rgba(205, 71, 71, 255);
}

CPointD CTrackingPoint::MapPointThroughMotion(CPointD point, CPointD origin) const {
    return ComputeTrackedOffset(this, point, origin, true);
}

POINT CTrackingPoint::MapPointThroughMotionInt(POINT point, POINT origin) const {
    const CPointD p = MapPointThroughMotion({double(point.x), double(point.y)},
                                            {double(origin.x), double(origin.y)});
    return {LONG(std::lround(p.x)), LONG(std::lround(p.y))};
}

// A point has no drawing area of its own worth using while it has a parent, so the parent's area
// is returned.
CRectD CTrackingPoint::GetDrawRect() const {
    if (const CBaseObject* parent = GetParentObject())
        return parent->GetDrawRect();
    return CBaseObject::GetDrawRect();
}

// Tests one position of the point against the rectangle, not an overlap of areas. The left and top
// edges belong to it, the right and bottom do not, so a point on the border of two adjoining
// rectangles falls into just one.
bool CTrackingPoint::BodyInRect(RECT rect) const {
    const auto inside = [&](CPointD p) {
        return p.x >= rect.left && p.x < rect.right && p.y >= rect.top && p.y < rect.bottom;
    };
    if (!GetParentObject()) {
        const RECT own{LONG(std::lround(GetLeft())), LONG(std::lround(GetTop())),
                       LONG(std::lround(GetRight())), LONG(std::lround(GetBottom()))};
        const CRectD square = GetSelectionMarkerRect(2, own, 1.0);
        return inside({square.left, square.top});
    }
    const CPointD p = ComputeTrackedOffsetByParent(this, {GetLeft(), GetTop()}, {0, 0}, false);
    return inside({std::round(p.x), std::round(p.y)});
}

// Works in unzoomed coordinates and ignores motion, unlike GetHitCodeInRect, which is the test for
// the canvas.
int CTrackingPoint::GetHitCode(POINT point, const IDiagramEditor*) const {
    const RECT own{LONG(std::lround(GetLeft())), LONG(std::lround(GetTop())),
                   LONG(std::lround(GetRight())), LONG(std::lround(GetBottom()))};
    return InSquare(point, GetSelectionMarkerRect(2, own, 1.0)) ? 1 : 0;
}

int CTrackingPoint::GetHitCodeInRect(POINT point, const RECT&, const IDiagramEditor* editor) const {
    if (!editor)
        return 0;
    // The zoom is applied before the mapping, because the mapped position is compared with a mouse
    // point in zoomed pixels. An unusable zoom counts as 1.
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    const POINT c = MapPointThroughMotionInt(
        {LONG(std::lround(GetLeft() * z)), LONG(std::lround(GetTop() * z))}, {0, 0});
    const SIZE m = GetSelectionMarkerSize();
    // Halving with 2.0 keeps the half pixel: a marker 7 wide at 100 spans 96.5 to 103.5 and so
    // catches 97 to 103.
    const CRectD square{c.x - m.cx / 2.0, c.y - m.cy / 2.0, c.x + m.cx / 2.0, c.y + m.cy / 2.0};
    return InSquare(point, square) ? 1 : 0;
}

EntityCursor CTrackingPoint::GetCursor(int hitCode, int, const IDiagramEditor*) const {
    if (hitCode == 1 || hitCode == 2 || hitCode == 7)
        return {CursorKind::SizeAll, 0};
    if (hitCode == 20 || hitCode == 21)
        return {CursorKind::Resource, 330};
    return {};
}

// Uses the same marker size, centred on the mapped point, as GetHitCodeInRect, so the square the
// user sees matches the one that reacts. Only the rectangle's left top corner is used.
void CTrackingPoint::DrawSelectionFrame(CBufferedImage& image, const RECT& rect) const {
    const CPointD at = MapPointThroughMotion({double(rect.left), double(rect.top)}, {0, 0});
    const SIZE m = GetSelectionMarkerSize();
    DrawHandleSquare(image,
                     {at.x - m.cx / 2.0, at.y - m.cy / 2.0, at.x + m.cx / 2.0, at.y + m.cy / 2.0});
}

// Draws the point's mark after passing a series of conditions. Tracking mode comes first and hides
// highlighted points too, while the two conditions on the parent give way to a highlight.
void CTrackingPoint::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    IObjectsContainer* container = GetContainer();
    if (!image || !container || container->IsTrackingMode())
        return;
    const CBaseObject* parent = GetParentObject();
    // A point shown with its parent only: while that parent is selected (a highlighted point
    // always shows).
    if (IsShownWithParentOnly() && !m_bHighlighted && !(parent && parent->IsSelected()))
        return;
    if (parent && parent->HasKindFlag(kObjTracking) && !m_bHighlighted)
        return;
    // Only on an editor's canvas, and not while the editor is in its mode 4.
    const IObjectEditor* editor = container->GetEditor();
    if (!editor)
        return;
    if (const IDiagramEditor* canvas = editor->GetDiagramEditor();
        canvas && canvas->GetInteractionMode() == 4)
        return;
    const CPointD at = MapPointThroughMotion({rect.left, rect.top}, {0, 0});
    // Serves only as a switch: a highlighted point gets a ring of 8 units scaled to the screen,
    // while zero sizes are passed for the others.
    const double ring = m_bHighlighted ? 8 : 0;
    DrawTrackingPointMark(*image, at, ScaleToScreenX(3), ScaleToScreenY(3), GetPointColor(),
                          ring > 0 ? ScaleToScreenX(8) : 0, ring > 0 ? ScaleToScreenY(8) : 0,
                          ScaleToScreenX(2));
}
