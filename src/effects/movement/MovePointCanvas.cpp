// The point movement effect on the canvas and in the property grid: its handle hits, cursors and
// drags, the selection frame with the Bezier handles, the dot and the moved object's outline
// drawn about the point, and the "Point settings" rows that edit the point and every point of
// its edit group at once.
#include "effects/movement/MoveEffectEx.h"
#include "effects/movement/MovePointEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/objectkinds/ObjectKinds.h"
#include "base/timecode/TimeCode.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/InputState.h"
#include "pixel/image/BufferedImage.h"
#include "platform/gfx/Canvas.h"

namespace qc::effects {

namespace {

constexpr int kHandleCursor = 330;

// Gives null when the point has no parent or the parent is of another type, so callers test the
// result before using it.
CMoveEffectEx* TrajectoryOf(const CMovePointEffect& point) {
    return dynamic_cast<CMoveEffectEx*>(point.GetParentObject());
}

// The overlay's gate: the trajectory's.
bool OverlayShown(const CBaseObject* trajectory) {
    // A null trajectory needs no check of its own, because dynamic_cast turns null into null and
    // the overlay then counts as hidden.
    const auto* t = dynamic_cast<const CMoveEffectEx*>(trajectory);
    return t && t->IsOverlayShown();
}

// The project's time codes (30 fps without a project), as the object base's time rows show them.
qc::TimeCodeFormat PointTimeFormat(const CBaseObject& o) {
    const IProject* project = o.GetProject();
    return qc::MakeTimeCodeFormatForRate(project ? project->GetFrameRate() : 30.0);
}

} // namespace

// ---- hits, cursors, drags ----

int CMovePointEffect::GetHitCodeInRect(POINT point, const RECT&,
                                       const IDiagramEditor* editor) const {
    if (!editor)
        return 0;
    // A zoom of zero or less is replaced by 1, which keeps the products below from collapsing onto
    // the canvas origin or changing sign.
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    const bool ctrl = IsCtrlKeyDown();
    // Handles are tested just when the point is effectively Bezier, the same condition under which
    // DrawSelectionFrame draws them, so a handle that is not on the screen cannot be grabbed.
    const int handle = IsEffectiveBezier()
                           ? GetControlPointHit({double(point.x), double(point.y)}, z,
                                                ScaleToScreenX(3), ScaleToScreenY(3), ctrl)
                           : 0;
    const SIZE m = GetSelectionMarkerSize();
    // The point's position is the right-bottom corner of its rectangle, and the marker square is
    // centred there without being scaled by the zoom. With right = 100, zoom 2 and a marker 8
    // wide, x from 196 to 204 hits.
    const bool inSquare = std::fabs(point.x - GetRight() * z) <= m.cx / 2.0 &&
                          std::fabs(point.y - GetBottom() * z) <= m.cy / 2.0;
    if (!inSquare)
        return handle;
    // Where a handle overlaps the marker square, the body wins, so a plain drag moves the point.
    // Ctrl or interaction mode 5 gives the handle priority, which is how a short handle lying
    // under the marker can be pulled out.
    const bool drawing = editor->GetInteractionMode() == 5;
    return handle != 0 && (drawing || ctrl) ? handle : kHitPointBody;
}

EntityCursor CMovePointEffect::GetCursor(int hitCode, int subIndex,
                                         const IDiagramEditor* editor) const {
    if (hitCode == kHitFirstHandle || hitCode == kHitSecondHandle)
        return {CursorKind::Resource, kHandleCursor};
    // These three codes are passed to the base class as 1 and the remaining ones as 0, so the base
    // never sees the point's own handle codes.
    if (hitCode == 1 || hitCode == 2 || hitCode == 7)
        return CBaseEffect::GetCursor(1, subIndex, editor);
    return CBaseEffect::GetCursor(0, subIndex, editor);
}

// Hands the Ctrl state at the start of the drag to BeginHandleDrag. Hit codes other than the two
// handles need no preparation here and are ignored.
void CMovePointEffect::BeginPointDrag(int hitCode) {
    if (hitCode == kHitFirstHandle || hitCode == kHitSecondHandle)
        BeginHandleDrag(hitCode, IsCtrlKeyDown());
}

// Moves a handle to the right-bottom corner of the given rectangle, the same corner that stands
// for the point itself. Ctrl is read again on each call, so pressing or releasing it during the
// drag reaches DragHandleTo.
void CMovePointEffect::DragPoint(int hitCode, const CRectD& rect) {
    if (hitCode != kHitFirstHandle && hitCode != kHitSecondHandle)
        return;
    if (!DragHandleTo(hitCode, rect.right, rect.bottom, IsCtrlKeyDown()))
        return;
    // A changed handle bends the whole path, so the motion is rebuilt through the container.
    // Without a trajectory or a container there is no motion to rebuild, and dropping this
    // object's own cache is enough.
    if (IObjectsContainer* container = GetContainer(); TrajectoryOf(*this) && container)
        UpdateParentMotion(container);
    else
        InvalidateCache();
}

// Falls back to white when there is no container or editor, so the drawing helpers, which derive
// their colours from this value, have a background to work from.
std::uint32_t CanvasBackgroundOf(const CBaseObject& object) {
    const IObjectsContainer* container = object.GetContainer();
    const IObjectEditor* editor = container ? container->GetEditor() : nullptr;
    return editor ? editor->GetCanvasBackgroundColor() : 0x00FFFFFF;
}

bool IsShownWithTrajectory(const CBaseObject& child) {
    // The qualified call skips overrides and reads the entity's own visibility, leaving the time
    // test to the parent below.
    if (!child.CDiagramEntity::IsVisible())
        return false;
    const CBaseObject* parent = child.GetParentObject();
    // A child without a parent has no trajectory to follow, so its own visibility decides.
    return !parent || parent->IsShownAtCursor();
}

// Differs from IsShownWithTrajectory in two ways: a child without a parent counts as not shown,
// and a child that is not shown has its caches released as a side effect.
bool UpdateShownWithTrajectory(CBaseObject& child) {
    const CBaseObject* parent = child.GetParentObject();
    if (child.CDiagramEntity::IsVisible() && parent && parent->IsShownAtCursor())
        return true;
    child.ReleaseCaches();
    return false;
}

bool CMovePointEffect::IsShownAtCursor() const {
    return IsShownWithTrajectory(*this);
}

bool CMovePointEffect::UpdateShownAtCursor() {
    return UpdateShownWithTrajectory(*this);
}

// ---- drawing ----

CBaseObject::SelectionFrameParts CMovePointEffect::GetSelectionFrameParts() const {
    // One marker, at the bottom right, since that corner is the point's position and the place
    // where GetHitCodeInRect looks for the marker square.
    return {false, {HitBottomRight}};
}

// The handles are drawn after the base frame so that they lie on top of it.
void CMovePointEffect::DrawSelectionFrame(CBufferedImage& image, const RECT& rect) const {
    CBaseEffect::DrawSelectionFrame(image, rect);
    if (IsEffectiveBezier())
        DrawControlHandles(image);
}

// A handle is stored as an offset from the point in unzoomed units, so both are added before
// scaling: right = 100, h.x = 20 and zoom 2 give 240. The result then goes through the parent's
// tracked offset.
CPointD CMovePointEffect::HandleEnd(int hitCode, double z) const {
    const CPointD h = hitCode == kHitFirstHandle ? FirstHandle() : SecondHandle();
    const CPointD end{z * (GetRight() + h.x), z * (GetBottom() + h.y)};
    return ComputeTrackedOffsetByParent(this, end, {0, 0}, false);
}

void CMovePointEffect::DrawControlHandles(CBufferedImage& image) const {
    gfx::Canvas* dc = image.GetDC();
    if (!dc)
        return;
    const double z = GetZoom() > 0 ? GetZoom() : 1.0;
    // The image's drawing context already places the image's origin.
    const POINT origin{0, 0};
    const POINT p{LONG(std::lround(z * GetRight() - origin.x)),
                  LONG(std::lround(z * GetBottom() - origin.y))};
    // The same scaled 3 is passed to the hit test, so the drawn square and the area that reacts to
    // the mouse are meant to change together.
    const LONG hx = ScaleToScreenX(3), hy = ScaleToScreenY(3);
    // The pen and smoothing set below are undone by RestoreDC, so no return may be added between
    // the two calls.
    const int saved = dc->SaveDC();
    dc->SetSmoothing(true);
    for (const int code : {kHitFirstHandle, kHitSecondHandle}) {
        const CPointD e = HandleEnd(code, z);
        // Rounding an infinite or NaN value gives no usable coordinate, so that handle is skipped
        // while the other one is still drawn.
        if (!std::isfinite(e.x) || !std::isfinite(e.y))
            continue;
        // The first handle is red and the second green, which tells them apart when they cross or
        // point the same way.
        const COLORREF colour = code == kHitFirstHandle ? RGB(205, 71, 71) : RGB(71, 205, 71);
        const POINT end{LONG(std::lround(e.x - origin.x)), LONG(std::lround(e.y - origin.y))};
        dc->SelectPen(gfx::Pen::Solid(colour, 2));
        const POINT line[2] = {p, end};
        dc->Polyline(line, 2);
        // The extra 1 puts the end in the middle of the square: with hx = 3 it is 7 wide, three on
        // each side of the end.
        dc->FillSolidRect(RECT{end.x - hx, end.y - hy, end.x + hx + 1, end.y + hy + 1}, colour);
    }
    dc->RestoreDC(saved);
}

// Limits the outlines to keep a long path readable: the first and last points show one, and so do
// the two points around the cursor. When the point is selected, or there is nothing to judge by,
// such as no editor or no cursor time, the outline is shown.
bool CMovePointEffect::ShowsMovedOutline() const {
    const CMoveEffectEx* trajectory = TrajectoryOf(*this);
    const IObjectsContainer* container = GetContainer();
    if (!trajectory || !container || IsSelected() || !container->GetEditor())
        return true;
    const std::vector<CMovePointEffect*> points = trajectory->SortPathPoints(true, false);
    if (points.empty())
        return true;
    if (points.front() == this || points.back() == this)
        return true;
    // The cursor on the trajectory's timeline.
    int cursor = 0;
    if (!trajectory->GetLocalCursorTime(&cursor))
        return true;
    const CMovePointEffect* before = nullptr;
    const CMovePointEffect* after = nullptr;
    // Relies on the list being in order of start time. With starts 0, 10, 20, 30, 40 and the
    // cursor at 15, before is 10 and after is 20, so the point at 30 shows no outline. A point
    // starting exactly at the cursor counts as before.
    for (CMovePointEffect* p : points) {
        if (p->GetStartTime() <= cursor)
            before = p;
        else if (!after)
            after = p;
    }
    return before == this || after == this;
}

void CMovePointEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    // The cast is unchecked, so the caller must pass a pointer to a CBufferedImage or null.
    auto* image = static_cast<CBufferedImage*>(context);
    CMoveEffectEx* trajectory = TrajectoryOf(*this);
    IObjectsContainer* container = GetContainer();
    if (!image || !container || !OverlayShown(GetParentObject()))
        return;
    gfx::Canvas* dc = image->GetDC();
    if (!dc)
        return;
    const int saved = dc->SaveDC();
    dc->SetSmoothing(true);
    const COLORREF back = CanvasBackgroundOf(*this);
    // The image's drawing context already places the image's origin.
    const double cx = rect.right, cy = rect.bottom;
    // The dot is drawn for each point that gets this far, while the outline below also needs a
    // moved object and the consent of ShowsMovedOutline.
    DrawAnchorDot(*dc, cx, cy, back);
    const CBaseObject* moved = trajectory ? trajectory->GetParentObject() : nullptr;
    if (moved && ShowsMovedOutline()) {
        // As large as the moved object was last drawn (its scaled rectangle before that).
        const ImageRect drawn = moved->GetImageRect(false);
        // The image rectangle's sizes are divided by 4096 to get canvas units, so a width of
        // 819200 becomes 200.
        double w = drawn.width / 4096.0, h = drawn.height / 4096.0;
        if (w <= 0 || h <= 0) {
            const CRectD s = moved->GetScaledRect(GetZoom() > 0 ? GetZoom() : 1.0);
            w = s.right - s.left;
            h = s.bottom - s.top;
        }
        // When the fallback is empty too, there is no size to show and the dot stands alone.
        // Otherwise the box is centred on the point: a width of 200 at cx = 300 spans 200 to 400.
        if (w > 0 && h > 0)
            DrawDashedBox(*dc, {cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2}, back);
    }
    dc->RestoreDC(saved);
}

// The XOR flips fixed bits in each channel, so the dot's colour differs from any background. White
// gives (160, 96, 96) and black gives (95, 159, 159).
void DrawAnchorDot(gfx::Canvas& dc, double x, double y, std::uint32_t background) {
    const int r = GetRValue(background), g = GetGValue(background), b = GetBValue(background);
    const LONG rx = ScaleToScreenX(3), ry = ScaleToScreenY(3);
    const LONG cx = LONG(std::lround(x)), cy = LONG(std::lround(y));
    dc.SelectPen(gfx::Pen::Null());
    dc.SelectBrush(gfx::Brush::Solid(RGB(r ^ 0x5F, g ^ 0x9F, b ^ 0x9F)));
    dc.Ellipse(RECT{cx - rx, cy - ry, cx + rx + 1, cy + ry + 1});
}

// The masks are swapped against those of DrawAnchorDot, so the box and the dot differ from each
// other as well as from the background. On white the box is (96, 160, 160).
void DrawDashedBox(gfx::Canvas& dc, const CRectD& box, std::uint32_t background) {
    const int r = GetRValue(background), g = GetGValue(background), b = GetBValue(background);
    gfx::Pen pen = gfx::Pen::Solid(RGB(r ^ 0x9F, g ^ 0x5F, b ^ 0x5F), 1);
    pen.style = gfx::PS_DASH;
    dc.SelectPen(pen);
    dc.SelectBrush(gfx::Brush::Null());
    const LONG l = LONG(std::lround(box.left)), t = LONG(std::lround(box.top));
    const LONG rr = LONG(std::lround(box.right)), bb = LONG(std::lround(box.bottom));
    // A polyline does not join its last point to its first, so the first corner is repeated to
    // close the box.
    const POINT corners[5] = {{l, t}, {rr, t}, {rr, bb}, {l, bb}, {l, t}};
    dc.Polyline(corners, 5);
}

// ---- the property grid ----

std::vector<CMovePointEffect*> CMovePointEffect::GroupPoints(CMovePointEffect* source) {
    // Starts with this point, then the source, then the edit group's points. Duplicates are
    // dropped so that a setter runs once per point, and group members of other types are left out.
    std::vector<CMovePointEffect*> points{this};
    if (source && source != this)
        points.push_back(source);
    for (CBaseObject* m : GetEditGroup())
        if (auto* p = dynamic_cast<CMovePointEffect*>(m);
            p && std::find(points.begin(), points.end(), p) == points.end())
            points.push_back(p);
    return points;
}

// Call this after the new values are set on all the points. The first point met of each trajectory
// triggers the rebuild and its later ones are skipped, so a value set afterwards would be missed.
// Five points on two trajectories cause two rebuilds.
void CMovePointEffect::AfterGroupChange(const std::vector<CMovePointEffect*>& points) {
    IObjectsContainer* container = GetContainer();
    if (!container)
        return;
    // One rebuild per trajectory, then the container places its object again.
    std::vector<const CBaseObject*> done;
    for (CMovePointEffect* p : points) {
        const CBaseObject* t = p->GetParentObject();
        if (!t || std::find(done.begin(), done.end(), t) != done.end())
            continue;
        done.push_back(t);
        p->UpdateParentMotion(container);
    }
}

// Both rows show the same m_Delay, one as a time and one as a frame count, so they are refreshed
// together whichever of them was edited. Either row may be absent.
void CMovePointEffect::ShowDelayRows() {
    const qc::TimeCodeFormat format = PointTimeFormat(*this);
    if (m_Rows.delayMs)
        m_Rows.delayMs->SetValue(qc::FormatTimeCode(format, m_Delay, true));
    // The frames row may be a plain text item, in which case the count is written as text.
    if (auto* frames = dynamic_cast<IGridNumberItem*>(m_Rows.delayFrames.Get()))
        frames->SetNumber(m_Delay);
    else if (m_Rows.delayFrames)
        m_Rows.delayFrames->SetValue(std::to_string(m_Delay));
    MarkDifferingValue<int>(this, m_Rows.delayMs.Get(), [](const CBaseObject* o) {
        const auto* p = dynamic_cast<const CMovePointEffect*>(o);
        return p ? p->GetDelay() : 0;
    });
    MarkDifferingValue<int>(this, m_Rows.delayFrames.Get(), [](const CBaseObject* o) {
        const auto* p = dynamic_cast<const CMovePointEffect*>(o);
        return p ? p->GetDelay() : 0;
    });
}

// Needs the rows to exist, so it runs at the end of the grid fill. It runs again after a key-point
// or mode change so that the locks match the new state, and it also covers the start rows made by
// the base class.
void CMovePointEffect::ApplyReadOnlyRules() {
    const bool span = AreSpanSettingsEditable();
    ObjectGridItems& base = GetGridItems();
    SetGridItemReadOnly(base.startText.Get(), !span);
    SetGridItemReadOnly(base.startFrames.Get(), !span);
    SetGridItemReadOnly(m_Rows.mode.Get(), !span);
    SetGridItemReadOnly(m_Rows.acceleration.Get(), !span);
    SetGridItemReadOnly(m_Rows.prevPath.Get(), !ArePointsNumbersEditable());
    SetGridItemReadOnly(m_Rows.nextPath.Get(), !ArePointsNumbersEditable());
}

void CMovePointEffect::FillPropertyGrid(const GridRefreshContext& context) {
    // Dropping the old rows first matters because of the early returns below: OnPropertyChanged
    // then finds empty references and leaves the point's settings alone.
    m_Rows = {};
    CBaseEffect::FillPropertyGrid(context);
    IGridItemFactory* factory = GetGridItemFactory();
    if (!GetContainer() || !context.grid || !factory)
        return;
    // If the edit group holds an object of another class, the point rows are left out and the grid
    // keeps what the base class put there.
    for (const CBaseObject* m : GetEditGroup())
        if (m && m->GetClassId() != GetClassId())
            return;
    IGridItem* category = context.grid->AddGridCategory(GridCaptionText(27240, "Point settings"));
    if (!category)
        return;
    m_Rows.category = GridItemRef(category);
    SetGridItemTextsById(category, 27240);
    // The comparison type comes from the getter's return type, so passing
    // std::function<bool(Value)> compares bools and std::function<double(Value)> compares doubles.
    const auto same = [this](auto value, IGridItem* row) {
        MarkDifferingValue<decltype(value(this))>(this, row, value);
    };
    using Value = const CBaseObject*;
    // Makes a whole-number row with a spin range from 0 to maximum. The reference is stored in
    // keep, where OnPropertyChanged later looks for the row.
    const auto number = [&](IGridItem* parent, int id, const char* english, long value, int maximum,
                            GridItemRef& keep) {
        IGridItem* row = AddKeptGridRow(
            parent, factory->CreateNumberItem(GridCaptionText(id, english), value), id, keep);
        SetGridItemSpinRange(row, 0, maximum);
        return row;
    };
    const auto point = [](Value o) { return dynamic_cast<const CMovePointEffect*>(o); };

    AddKeptGridRow(category,
                   factory->CreateBoolItem(GridCaptionText(27241, "Path's start point"),
                                           IsKeyPoint(), nullptr),
                   27241, m_Rows.keyPoint);
    same(std::function<bool(Value)>([&](Value o) { return point(o) && point(o)->IsKeyPoint(); }),
         m_Rows.keyPoint.Get());

    char text[32];
    std::snprintf(text, sizeof text, "%0.2f", m_Acceleration);
    IGridItem* speed =
        factory->CreateDoubleItem(GridCaptionText(27250, "Start speed (%)"), m_Acceleration);
    // If the factory offers no double item, a text item takes its place. Setting the text
    // afterwards gives both kinds two decimals, so 50 reads 50.00.
    if (!speed)
        speed = factory->CreateItem(GridCaptionText(27250, "Start speed (%)"), text);
    AddKeptGridRow(category, speed, 27250, m_Rows.acceleration);
    if (speed)
        speed->SetValue(text);
    SetGridItemSpinRange(speed, 0, 200);
    same(std::function<double(Value)>(
             [&](Value o) { return point(o) ? point(o)->GetAcceleration() : 0.0; }),
         speed);

    IGridEnumItem* mode = factory->CreateEnumItem(GridCaptionText(27242, "Mode"), m_Mode);
    AddKeptGridRow(category, mode, 27242, m_Rows.mode);
    if (mode) {
        // This caption is looked up by key, unlike the other modes, which use numeric ids, and it
        // has its own English fallback for an empty result.
        const std::string bezier = LoadStringByKey("MovePointEffect.modeBezier");
        mode->AddConstraint(bezier.empty() ? "Bezier movement" : bezier, kMoveBezier);
        mode->AddConstraint(GridCaptionText(27243, "Linear movement"), kMoveLinear);
        mode->AddConstraint(GridCaptionText(27246, "Spline movement"), kMoveSpline);
        mode->AddConstraint(GridCaptionText(27244, "Instant movement from time of next point"),
                            kMoveHoldToNext);
        mode->AddConstraint(GridCaptionText(27245, "Instant movement from time of current point"),
                            kMoveJumpAfterDelay);
        // The item was created before it had any entries, so the current mode is selected again
        // now that they are in place.
        mode->SetEnum(m_Mode);
        same(std::function<int(Value)>([&](Value o) { return point(o) ? point(o)->GetMode() : 0; }),
             mode);
    }
    number(category, 27254, "Points number from previous paths", m_PrevPath, 2, m_Rows.prevPath);
    same(std::function<int(Value)>(
             [&](Value o) { return point(o) ? point(o)->GetPrevPathPoints() : 0; }),
         m_Rows.prevPath.Get());
    number(category, 27255, "Points number from next paths", m_NextPath, 2, m_Rows.nextPath);
    same(std::function<int(Value)>(
             [&](Value o) { return point(o) ? point(o)->GetNextPathPoints() : 0; }),
         m_Rows.nextPath.Get());

    // Without a project the delay rows are not made and their references stay empty, which also
    // switches off the two delay branches in OnPropertyChanged.
    if (GetProject()) {
        IGridItem* delay = factory->CreateItem(GridCaptionText(27251, "Delay duration"), "");
        AddKeptGridRow(category, delay, 27251, m_Rows.delay);
        const qc::TimeCodeFormat format = PointTimeFormat(*this);
        IGridItem* ms = factory->CreateItem(GridCaptionText(27252, "Duration (ms)"),
                                            qc::FormatTimeCode(format, m_Delay, true));
        AddKeptGridRow(delay, ms, 27252, m_Rows.delayMs);
        AddGridItemSpinButton(ms, format, 0, 2147483647);
        number(delay, 27253, "Duration (frames)", m_Delay, 2147483647, m_Rows.delayFrames);
        // Called once both rows exist, to mark them where the points of the edit group have
        // different delays.
        ShowDelayRows();
        if (delay)
            delay->Expand();
    }
    category->Expand();
    ApplyReadOnlyRules();
}

// The base class handles the change first, and its result is returned on each path. After that the
// rows are tested in turn, and the first one found changed is applied to the group and ends the
// call.
int CMovePointEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseEffect::OnPropertyChanged(change);
    IObjectsContainer* container = GetContainer();
    if (!container || !change.Item())
        return result;
    // The source is the point whose current values serve as the starting values below. If the
    // change names none, or names an object of another type, this point stands in.
    auto* source = dynamic_cast<CMovePointEffect*>(change.GetSource(this));
    if (!source)
        source = this;
    PropertyChangeNotice* notice = &change.notice;
    const bool forced = change.ApplyToGroup();

    int keyPoint = source->m_TrackStartPoint != 0 ? 1 : 0;
    if (m_Rows.keyPoint && ReadChangedBoolItem(m_Rows.keyPoint.Get(), keyPoint, notice)) {
        const std::vector<CMovePointEffect*> points = GroupPoints(source);
        ITimelineBlocksHost* host = GetTimelineBlocksHost();
        const auto colours = qc::base::GetObjectTimelineColors(kClassMovePointEffect);
        for (CMovePointEffect* p : points) {
            p->SetKeyPoint(keyPoint != 0);
            // Relinking comes before AfterGroupChange so that the motion is rebuilt from links
            // that already reflect the new start points.
            if (auto* t = dynamic_cast<CMoveEffectEx*>(p->GetParentObject()))
                t->RelinkPathPoints();
            // The timeline block changes colour with the flag, so a path's start point can be told
            // from an ordinary point there.
            if (host)
                host->SetObjectBlockLook(p, keyPoint ? colours.first : colours.second,
                                         keyPoint ? 0 : 8);
        }
        ApplyReadOnlyRules();
        AfterGroupChange(points);
        return result;
    }
    int mode = source->m_Mode;
    if (m_Rows.mode && ReadChangedEnumItem(m_Rows.mode.Get(), mode, notice)) {
        const std::vector<CMovePointEffect*> points = GroupPoints(source);
        for (CMovePointEffect* p : points)
            p->SetMode(std::clamp(mode, 0, 4));
        AfterGroupChange(points);
        // Once the motion is rebuilt, the object it moves has to be placed again. For a motion
        // effect with a parent that is the parent, otherwise it is the trajectory itself.
        for (CMovePointEffect* p : points)
            if (CBaseObject* t = p->GetParentObject())
                container->UpdateObjectPosition(
                    t->HasKindFlag(kObjMotion) && t->GetParentObject() ? t->GetParentObject() : t);
        ApplyReadOnlyRules();
        return result;
    }
    double speed = source->m_Acceleration;
    if (m_Rows.acceleration && ReadChangedDoubleItem(m_Rows.acceleration.Get(), speed, notice)) {
        const std::vector<CMovePointEffect*> points = GroupPoints(source);
        for (CMovePointEffect* p : points)
            p->SetAcceleration(speed);
        AfterGroupChange(points);
        return result;
    }
    int prev = source->m_PrevPath, next = source->m_NextPath;
    const bool prevChanged =
        m_Rows.prevPath && ReadChangedEnumItem(m_Rows.prevPath.Get(), prev, notice);
    // One change concerns one row, so the next-path row is not read when the previous-path row has
    // already changed.
    const bool nextChanged =
        !prevChanged && m_Rows.nextPath && ReadChangedEnumItem(m_Rows.nextPath.Get(), next, notice);
    if (prevChanged || nextChanged) {
        const std::vector<CMovePointEffect*> points = GroupPoints(source);
        // Each point keeps its own value for the count that was not edited. Setting prev to 2 on
        // points whose next counts are 0 and 1 leaves those at 0 and 1.
        for (CMovePointEffect* p : points)
            p->SetSplineNeighbours(prevChanged ? prev : p->m_PrevPath,
                                   nextChanged ? next : p->m_NextPath);
        AfterGroupChange(points);
        return result;
    }
    // Shared by both delay rows: it stores the delay on the whole group, rebuilds the motion and
    // then refreshes the two rows, so editing one updates the other.
    const auto setDelay = [&](int frames) {
        const std::vector<CMovePointEffect*> points = GroupPoints(source);
        for (CMovePointEffect* p : points)
            p->SetDelay(frames);
        AfterGroupChange(points);
        ShowDelayRows();
    };
    if (m_Rows.delayMs && change.Item() == m_Rows.delayMs.Get()) {
        const qc::TimeCodeFormat format = PointTimeFormat(*this);
        const double ms = qc::ParseTimeString(format, m_Rows.delayMs->GetValue(), false);
        const IProject* project = GetProject();
        const int frames = DelayFramesFromMs(ms, project ? project->GetFrameRate() : 30.0);
        // If the entry comes to the same number of frames and the change is not forced on the
        // group, nothing is rebuilt. The rows are still rewritten, replacing the typed text with
        // the stored delay in its usual format.
        if (frames != m_Delay || forced)
            setDelay(std::max(0, frames));
        else
            ShowDelayRows();
        return result;
    }
    if (m_Rows.delayFrames && change.Item() == m_Rows.delayFrames.Get()) {
        // In a plain text row strtol reads the leading digits, so "12 frames" gives 12 and text
        // without a number gives 0.
        long value = 0;
        if (auto* n = dynamic_cast<IGridNumberItem*>(m_Rows.delayFrames.Get()))
            value = n->GetNumber();
        else
            value = std::strtol(m_Rows.delayFrames->GetValue().c_str(), nullptr, 10);
        // The limits are applied while the value is still a long, so that the conversion to int
        // cannot overflow where long is wider. Negative entries become 0.
        const int frames = int(std::clamp<long>(value, 0, 2147483647));
        if (frames != m_Delay || forced)
            setDelay(frames);
        return result;
    }
    return result;
}

} // namespace qc::effects
