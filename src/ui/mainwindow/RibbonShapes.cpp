// The ribbon's free-shape groups and the tracking tab's region settings: what their controls do to
// the selected shapes, control points and tracking regions, and what they show of them.

#include <algorithm>

#include "effects/movement/MoveEffectEx.h"
#include "model/container/ObjectsContainer.h"
#include "model/editorcontext/EditorContext.h"
#include "model/objectbase/TrackingPoint.h"
#include "model/project/ProjectsManager.h"
#include "objects/shapes/FreeShapeObject.h"
#include "platform/window/core/Gallery.h"
#include "ui/commands/CommandIds.h"
#include "ui/mainwindow/QuillcutMainDlg.h"
#include "ui/mainwindow/RibbonShapes.h"
#include "ui/mainwindow/TextRibbonRules.h"
#include "ui/scene/SceneDlg.h"
#include "ui/scene/SelectionCollectors.h"

namespace qc::ui {
namespace rules = textrules;
using effects::CMoveEffectEx;

namespace {

constexpr int kFreeShapeClass = 13, kPolylineClass = 41, kPointClass = 101, kMoveEffectClass = 1002;

// Null gives false. Code that needs free shapes without polylines tests kFreeShapeClass itself.
bool IsShape(const CBaseObject* o) {
    return o && (o->IsClassId(kFreeShapeClass) || o->IsClassId(kPolylineClass));
}

// The objects one shape action works on.
struct ShapeTargets {
    // Free shapes and polylines in selection order. The pointers are borrowed from the scene's
    // objects.
    std::vector<CFreeShapeObject*> shapes;
    // The selected points or, failing those, the current point of the one selected free shape.
    std::vector<CServicePoint*> points;
    // The one selected shape whose current point was taken (null: none).
    CFreeShapeObject* single = nullptr;
    // The container's active shape, or the single shape when its point was taken.
    CFreeShapeObject* edited = nullptr;
};

// Gathers what a ribbon control acts on. With ignorePointsWhileDrawing the selected points are
// passed over, so points stays empty and the lookup at the end can take the current point of the
// single selected free shape instead.
ShapeTargets CollectShapeTargets(bool ignorePointsWhileDrawing) {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    ShapeTargets t;
    const auto selection = ctx.GetSelectedObjectsVector();
    std::vector<CFreeShapeObject*> freeShapes;
    for (CBaseObject* o : selection) {
        if (IsShape(o))
            if (auto* s = dynamic_cast<CFreeShapeObject*>(o)) {
                t.shapes.push_back(s);
                if (o->IsClassId(kFreeShapeClass))
                    freeShapes.push_back(s);
            }
        if (o && o->IsClassId(kPointClass) && !ignorePointsWhileDrawing)
            if (auto* p = dynamic_cast<CServicePoint*>(o))
                t.points.push_back(p);
    }
    CObjectsContainer* container = ctx.GetContainer();
    if (container && ctx.CurrentScene)
        if (CBaseObject* active = container->GetActiveObject(); IsShape(active))
            t.edited = dynamic_cast<CFreeShapeObject*>(active);
    // Only free shapes are counted, so one free shape selected together with two polylines still
    // qualifies. An explicit point selection takes precedence over this lookup.
    if (t.points.empty() && freeShapes.size() == 1 && container) {
        CFreeShapeObject* shape = freeShapes.front();
        const int current = shape->GetSelectedPoint();
        // A negative id means the shape has no current point.
        if (current >= 0)
            if (auto* p = dynamic_cast<CServicePoint*>(container->FindObjectByID(current))) {
                t.points.push_back(p);
                t.single = shape;
                // Replaces the active shape found above, because later steps look the point up
                // among the edited shape's points and the point came from this one.
                t.edited = shape;
            }
    }
    return t;
}

// Each point replaced by its path's start point within the edited shape, without repeats.
void NormalisePoints(ShapeTargets& t) {
    if (!t.edited)
        return;
    // The list order matters: a path runs from a point flagged m_TrackStartPoint up to the next
    // flagged one.
    const std::vector<CServicePoint*> all = t.edited->CollectServicePoints();
    for (CServicePoint*& p : t.points) {
        const auto at = std::find(all.begin(), all.end(), p);
        // A point that belongs to another shape is left as it is.
        if (at == all.end())
            continue;
        CServicePoint* start = all.front();
        // Walks up to and including the point and keeps the last start seen. With starts at
        // indexes 0 and 3, point 4 becomes point 3 and point 2 becomes point 0; with no flag on
        // the way, the first point of the shape is used.
        for (auto it = all.begin(); it <= at; ++it)
            if ((*it)->m_TrackStartPoint)
                start = *it;
        p = start;
    }
    // Two points of the same path now hold the same pointer, and without this step the undo record
    // would list it twice.
    RemoveDuplicatePointers(t.points);
}

// "Objects properties changed" for the targets, without notifying the container's listeners.
void RecordShapeUndo(const std::vector<CDiagramEntity*>& targets) {
    // Callers run this before they change the targets, so that the record is made while the old
    // values are still in place.
    editor::CEditorContext& ctx = editor::GetEditorContext();
    CObjectsContainer* container = ctx.GetContainer();
    if (targets.empty() || !container)
        return;
    // The previous setting is put back rather than simply true, so a caller that had already
    // switched notifications off keeps them off.
    const bool notify = container->IsNotifying();
    container->SetNotify(false);
    ctx.PushUndo(CUndoInfo("Objects properties changed", 15, &targets));
    container->SetNotify(notify);
}

// The flag goes to the parent, not to the object itself; null and parentless objects are ignored.
void MarkModified(CBaseObject* o) {
    if (auto* parent = o ? o->GetParent() : nullptr)
        parent->SetModified(1);
}

void Redraw() {
    editor::CEditorContext::RedrawCanvas(&editor::GetEditorContext());
}

// The range constructor converts each derived pointer to the base pointer that the undo record
// takes.
template <class T> std::vector<CDiagramEntity*> Entities(const std::vector<T*>& list) {
    return std::vector<CDiagramEntity*>(list.begin(), list.end());
}

// The regions of the timeline's selected blocks and their movement effects.
std::vector<CMoveEffectEx*> TrackingTargets() {
    std::vector<CBaseObject*> blocks;
    // Without a timeline the block list stays empty, and callers treat the empty result as nothing
    // to do.
    if (editor::IEditorTimeline* timeline = editor::GetEditorContext().GetTimeline())
        timeline->GetSelectedBlockObjects(blocks);
    std::vector<CMoveEffectEx*> out;
    for (CBaseObject* o : blocks) {
        if (!o || !o->IsClassId(kFreeShapeClass))
            continue;
        for (CBaseObject* child : o->GetChildren().GetObjects())
            if (child && child->IsClassId(kMoveEffectClass)) {
                if (auto* move = dynamic_cast<CMoveEffectEx*>(child))
                    out.push_back(move);
                // The search ends at the first child with the movement class id, even if the cast
                // failed, so a block yields at most one effect.
                break;
            }
    }
    return out;
}

// After a path type change: the Bezier paths of the edited shape with a selected point and no
// handles the user kept get their automatic handles again.
void RecalcEditedPaths(const ShapeTargets& t) {
    CFreeShapeObject* shape = t.edited;
    if (!shape || t.points.empty())
        return;
    const std::vector<CServicePoint*> all = shape->CollectServicePoints();
    if (all.empty())
        return;
    // A point counts as selected by its own flag or by being a target. The second test is needed
    // for targets that were moved to their path's start and may not be selected themselves.
    const auto selected = [&](const CServicePoint* p) {
        return p->IsSelected() || std::find(t.points.begin(), t.points.end(), p) != t.points.end();
    };
    std::size_t start = 0;
    bool lastQualified = false;
    // The loop runs one step past the end so that the last path is closed too. With 7 points and
    // starts at 0 and 4, i = 4 closes the range 0 to 3 and i = 7 closes the range 4 to 6.
    for (std::size_t i = 1; i <= all.size(); ++i) {
        if (i < all.size() && !all[i]->m_TrackStartPoint)
            continue;
        // The path's first point decides its type, so the new m_Mode must be stored before this
        // function is called.
        bool qualifies = all[start]->m_Mode == 4, anySelected = false;
        for (std::size_t k = start; k < i; ++k) {
            // One point with changed handles is enough to leave the whole path alone, otherwise
            // the user's handles would be overwritten.
            qualifies = qualifies && !all[k]->HasPointFlag(CServicePointData::FlagHandlesChanged);
            anySelected = anySelected || selected(all[k]);
        }
        // Overwritten for each path, so after the loop it speaks for the last path alone, and the
        // rectangle is fitted only if that path was recalculated.
        lastQualified = qualifies && anySelected;
        if (lastQualified)
            shape->RecalcPathControlPoints(all, start, i);
        start = i;
    }
    if (lastQualified)
        shape->FitRectToPoints(true);
}

} // namespace

// Applies one ribbon control to the collected targets: work out the new value, record undo where
// the action has it, change the targets, mark their parents modified and drop caches. Paths that
// return early skip the redraw and command bar update at the end.
void CRibbonShapes::OnShapeNotify(UINT id, wk::NMHDR* header, LRESULT* result) {
    auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(header);
    wk::BarControl* control = nm ? nm->control : nullptr;
    // Inserting points and starting shapes or paths go on as commands to the scene window.
    if (!control || id == ID_FREESHAPE_INSERT_POINT || id == ID_FREESHAPE_START_NEW_SHAPE ||
        id == ID_FREESHAPE_START_NEW_PATH)
        return;
    // Set before the targets are known, so a control with nothing selected to act on still reports
    // 1.
    if (result)
        *result = 1;
    CSceneDlg* scene = GetSceneDlg();
    // Only closing a shape cares about drawing in progress: it then works on the drawn shape's
    // current point instead of the selected points.
    const bool drawing = id == ID_FREESHAPE_CLOSE_FREE_SHAPE && scene &&
                         scene->GetCanvasView().IsWindow() &&
                         scene->GetCanvasView().IsDrawingObject();
    ShapeTargets t = CollectShapeTargets(drawing);
    const bool isEdit = control->GetType() == wk::ControlEdit;

    switch (id) {
    case ID_FREESHAPE_SHOW_PATHS:
    case ID_FREESHAPE_SHOWRECT:
    case ID_FREESHAPE_CLIP_THE_BORDERS: {
        if (t.shapes.empty())
            return;
        std::vector<std::int32_t> values;
        for (CFreeShapeObject* s : t.shapes)
            values.push_back(id == ID_FREESHAPE_SHOW_PATHS ? s->GetDrawPath()
                             : id == ID_FREESHAPE_SHOWRECT ? s->GetShapeSettings().ShowRect
                                                           : s->GetClipBorders());
        // One state is worked out from the present values of the shapes and given to them all, so
        // a mixed selection ends up uniform.
        const bool on = rules::SwitchRule(values);
        // Of these three switches only border clipping is recorded for undo.
        if (id == ID_FREESHAPE_CLIP_THE_BORDERS)
            RecordShapeUndo(Entities(t.shapes));
        for (CFreeShapeObject* s : t.shapes) {
            if (id == ID_FREESHAPE_SHOW_PATHS)
                s->SetDrawPath(on);
            else if (id == ID_FREESHAPE_SHOWRECT)
                s->GetShapeSettings().ShowRect = on ? 1 : 0;
            else {
                s->SetClipBorders(on);
                MarkModified(s);
                if (on) {
                    s->FitRectToPoints(true);
                } else {
                    const std::vector<CServicePoint*> shown = s->CollectServicePoints();
                    // Read before KeepPointInPlace runs, because the gradient is adjusted from
                    // this old rectangle to the new one.
                    const CRectD before = s->GetRectF();
                    if (!shown.empty())
                        s->KeepPointInPlace(*shown.front());
                    else
                        s->FitRectToPoints(true);
                    // A gradient follows the moved edges; the properties window shows it anew.
                    if (s->AdjustGradientToRect(before))
                        m_EditorPage.UpdatePropertiesWindow(2);
                }
                s->InvalidateCache();
                // Clipping has already marked the parent and dropped the cache after its fitting,
                // so the shared steps below are skipped.
                continue;
            }
            MarkModified(s);
            s->InvalidateCache();
        }
        break;
    }
    case ID_FREESHAPE_NUMBER_OF_POINTS: {
        if (!isEdit)
            return;
        // Limits the count to 3 to 100: a parsed 1 becomes 3 and a parsed 250 becomes 100.
        const std::int32_t n =
            std::clamp(rules::ParseLeadingInt(rules::Trim(control->GetEditText())), 3, 100);
        // Written back before the selection is checked, so the box shows the limited number even
        // when no free shape is selected.
        control->SetEditText(std::to_string(n));
        std::vector<CFreeShapeObject*> shapes;
        // Polylines are left out here, although the shape switches above accept them.
        for (CFreeShapeObject* s : t.shapes)
            if (s->IsClassId(kFreeShapeClass))
                shapes.push_back(s);
        if (shapes.empty())
            return;
        RecordShapeUndo(Entities(shapes));
        for (CFreeShapeObject* s : shapes) {
            s->SetApproximationPtCount(n);
            MarkModified(s);
            s->InvalidateCache();
            s->FitRectToPoints(true);
        }
        break;
    }
    case ID_FREESHAPE_PATH_START_POINT:
    case ID_FREESHAPE_SHAPE_START_POINT:
    case ID_FREESHAPE_SHAPE_ORIENTATION:
    case ID_FREESHAPE_PATH_TYPE:
    case ID_FREESHAPE_POINTS_NUMBER_PREV_PATH:
    case ID_FREESHAPE_POINTS_NUMBER_NEXT_PATH:
    case ID_FREESHAPE_CLOSE_FREE_SHAPE: {
        // A combo box without a selection gives -1, which must not reach the index arithmetic
        // below.
        if (id == ID_FREESHAPE_PATH_TYPE &&
            (control->GetType() != wk::ControlComboBox || control->GetCurSel() < 0))
            return;
        if ((id == ID_FREESHAPE_POINTS_NUMBER_PREV_PATH ||
             id == ID_FREESHAPE_POINTS_NUMBER_NEXT_PATH) &&
            !isEdit)
            return;
        // These settings are read and written at the start of a path. Toggling a path start is the
        // exception: it concerns the very point selected, and moving to the existing start would
        // change the wrong one.
        if (id != ID_FREESHAPE_PATH_START_POINT)
            NormalisePoints(t);
        if (t.points.empty())
            return;
        // The points are recorded here, not their shapes, and only after they were replaced by
        // their path starts, so the record holds the objects that really change.
        RecordShapeUndo(Entities(t.points));
        if (id == ID_FREESHAPE_PATH_TYPE) {
            const int w = control->GetCurSel();
            for (CServicePoint* p : t.points)
                p->m_Mode = w == 0 ? 0 : w + 2;
            // Has to follow the assignment above, as it looks for paths whose first point now has
            // type 4.
            RecalcEditedPaths(t);
        } else if (id == ID_FREESHAPE_POINTS_NUMBER_PREV_PATH ||
                   id == ID_FREESHAPE_POINTS_NUMBER_NEXT_PATH) {
            const std::int32_t n =
                std::clamp(rules::ParseLeadingInt(rules::Trim(control->GetEditText())), 0, 2);
            control->SetEditText(std::to_string(n));
            for (CServicePoint* p : t.points)
                (id == ID_FREESHAPE_POINTS_NUMBER_PREV_PATH ? p->m_PointsNumberPrevPath
                                                            : p->m_PointsNumberNextPath) = n;
        } else if (id == ID_FREESHAPE_CLOSE_FREE_SHAPE) {
            // The whole flag byte is compared.
            const std::uint8_t first = t.points.front()->m_PointFlags;
            const bool same = std::all_of(t.points.begin(), t.points.end(), [&](CServicePoint* p) {
                return p->m_PointFlags == first;
            });
            // Opens the polygons only if the flag bytes are equal and contain the closed bit;
            // otherwise closes them. Two closed points that differ in some other flag therefore
            // stay closed.
            const bool close = !(same && (first & CServicePointData::FlagClosedPolygon));
            for (CServicePoint* p : t.points)
                p->SetClosedPolygon(close);
            if (t.edited)
                t.edited->InvalidateCache();
        } else {
            // A pointer to member lets the three start switches share the reading and writing
            // loops below.
            std::int32_t CServicePointData::*member =
                id == ID_FREESHAPE_PATH_START_POINT    ? &CServicePointData::m_TrackStartPoint
                : id == ID_FREESHAPE_SHAPE_START_POINT ? &CServicePointData::m_NewShapeStartPoint
                                                       : &CServicePointData::m_CWStartPoint;
            std::vector<std::int32_t> values;
            for (CServicePoint* p : t.points)
                values.push_back(p->*member);
            const bool on = rules::SwitchRule(values);
            for (CServicePoint* p : t.points)
                p->*member = on ? 1 : 0;
        }
        // Marks the parents of the points, which are the objects whose contents changed.
        for (CServicePoint* p : t.points) {
            MarkModified(p);
            p->InvalidateCache();
        }
        // A shape whose own current point was used gets its rectangle fitted again; an active
        // shape with explicitly selected points only drops its cache.
        if (t.single)
            t.single->FitRectToPoints(true);
        else if (t.edited)
            t.edited->InvalidateCache();
        break;
    }
    default:
        // Other ids changed nothing, so there is nothing to redraw.
        return;
    }
    Redraw();
    m_Frame.UpdateCommandBars();
}

// Works out whether a free-shape control is enabled (l) and its check state (h: 0 off, 1 on, 2
// mixed), and fills edit and combo boxes with the common value. The targets are collected as in
// OnShapeNotify, so the controls reflect what an action would work on.
void CRibbonShapes::OnUpdateFreeShapeTools(wk::CmdUI* ui) {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    CSceneDlg* scene = GetSceneDlg();
    if (!ctx.CurrentScene || (scene && scene->IsPlaying()) || ctx.TrackingRunning.load()) {
        ui->Enable(FALSE);
        return;
    }
    const UINT id = ui->m_nID;
    // The scene window handles these commands, so it also decides on their state.
    if (id == ID_FREESHAPE_INSERT_POINT || id == ID_FREESHAPE_START_NEW_SHAPE ||
        id == ID_FREESHAPE_START_NEW_PATH) {
        if (scene && scene->IsWindow())
            scene->OnUpdateObjectTools(ui);
        else
            ui->Enable(FALSE);
        return;
    }
    ShapeTargets t = CollectShapeTargets(false);
    bool l = false;
    int h = 0;
    // Folds values into a check state: none gives 0, equal values give 0 or 1 by whether they are
    // zero, and differing ones give 2. So {1, 1} gives 1 and {0, 1} gives 2.
    auto common = [](const std::vector<std::int32_t>& values) {
        if (values.empty())
            return 0;
        const bool same = std::all_of(values.begin(), values.end(),
                                      [&](std::int32_t v) { return v == values.front(); });
        return same ? (values.front() != 0 ? 1 : 0) : 2;
    };
    std::vector<CServicePoint*> points = t.points;
    const bool whole =
        (id == ID_FREESHAPE_PATH_TYPE || id == ID_FREESHAPE_SHAPE_START_POINT ||
         id == ID_FREESHAPE_SHAPE_ORIENTATION || id == ID_FREESHAPE_POINTS_NUMBER_PREV_PATH ||
         id == ID_FREESHAPE_POINTS_NUMBER_NEXT_PATH);
    // For these settings the values shown come from the whole edited shape, while enabling still
    // depends on t.points, the real targets.
    if (whole && t.edited && !points.empty())
        points = t.edited->CollectServicePoints();
    auto pointValues = [&](std::int32_t CServicePointData::*member) {
        std::vector<std::int32_t> v;
        for (CServicePoint* p : points)
            v.push_back(p->*member);
        return v;
    };
    switch (id) {
    case ID_FREESHAPE_SHOW_PATHS:
    case ID_FREESHAPE_CLIP_THE_BORDERS:
    case ID_FREESHAPE_SHOWRECT: {
        l = !t.shapes.empty();
        std::vector<std::int32_t> v;
        for (CFreeShapeObject* s : t.shapes)
            v.push_back(id == ID_FREESHAPE_SHOW_PATHS         ? s->GetDrawPath()
                        : id == ID_FREESHAPE_CLIP_THE_BORDERS ? s->GetClipBorders()
                                                              : s->GetShapeSettings().ShowRect);
        h = common(v);
        break;
    }
    case ID_FREESHAPE_NUMBER_OF_POINTS: {
        std::vector<std::int32_t> v;
        for (CFreeShapeObject* s : t.shapes)
            if (s->IsClassId(kFreeShapeClass))
                v.push_back(s->GetApproximationPtCount());
        l = !v.empty();
        if (ui->m_pControl && ui->m_pControl->GetType() == wk::ControlEdit) {
            const bool same = !v.empty() && std::all_of(v.begin(), v.end(), [&](std::int32_t x) {
                return x == v.front();
            });
            const std::string text = same ? std::to_string(v.front()) : std::string();
            // Text is set only when it differs, so repeated updates do not keep rewriting the box.
            // Shapes with different counts leave it empty.
            if (ui->m_pControl->GetEditText() != text)
                ui->m_pControl->SetEditText(text);
        }
        break;
    }
    case ID_FREESHAPE_PATH_START_POINT:
        l = !points.empty();
        h = common(pointValues(&CServicePointData::m_TrackStartPoint));
        break;
    case ID_FREESHAPE_SHAPE_START_POINT:
        l = !t.points.empty();
        h = common(pointValues(&CServicePointData::m_NewShapeStartPoint));
        break;
    case ID_FREESHAPE_SHAPE_ORIENTATION:
        l = !t.points.empty();
        h = common(pointValues(&CServicePointData::m_CWStartPoint));
        break;
    case ID_FREESHAPE_PATH_TYPE: {
        l = !t.points.empty();
        const auto v = pointValues(&CServicePointData::m_Mode);
        const bool same = !v.empty() && std::all_of(v.begin(), v.end(),
                                                    [&](std::int32_t x) { return x == v.front(); });
        // Reverses the mapping in OnShapeNotify: 3 shows index 1 and 4 shows index 2. Differing
        // types select nothing.
        const int sel = !same ? -1 : v.front() == 0 ? 0 : v.front() - 2;
        if (wk::BarControl* c = ui->m_pControl;
            c && c->GetType() == wk::ControlComboBox && c->GetCurSel() != sel) {
            c->SetCurSel(sel);
            c->SetEditText(sel >= 0 ? c->GetListText(sel) : std::string());
        }
        break;
    }
    case ID_FREESHAPE_POINTS_NUMBER_PREV_PATH:
    case ID_FREESHAPE_POINTS_NUMBER_NEXT_PATH: {
        const auto modes = pointValues(&CServicePointData::m_Mode);
        // The neighbour counts apply to type 3 alone, the combo's index 1; one point of another
        // type disables them.
        l = !t.points.empty() &&
            std::all_of(modes.begin(), modes.end(), [](std::int32_t m) { return m == 3; });
        const auto v = pointValues(id == ID_FREESHAPE_POINTS_NUMBER_PREV_PATH
                                       ? &CServicePointData::m_PointsNumberPrevPath
                                       : &CServicePointData::m_PointsNumberNextPath);
        if (wk::BarControl* c = ui->m_pControl; c && c->GetType() == wk::ControlEdit) {
            const bool same = !v.empty() && std::all_of(v.begin(), v.end(), [&](std::int32_t x) {
                return x == v.front();
            });
            const std::string text = same ? std::to_string(v.front()) : std::string();
            if (c->GetEditText() != text)
                c->SetEditText(text);
        }
        break;
    }
    case ID_FREESHAPE_CLOSE_FREE_SHAPE: {
        std::vector<CServicePoint*> owned;
        // Points without a parent object are left out before the tests below, which rely on the
        // parent.
        for (CServicePoint* p : t.points)
            if (p->GetParentObject())
                owned.push_back(p);
        std::vector<std::int32_t> starts;
        for (CServicePoint* p : owned)
            starts.push_back(p->m_NewShapeStartPoint);
        // Closing is offered only if the remaining points are all shape starts; otherwise the
        // control stays disabled and unchecked.
        if (owned.empty() || common(starts) != 1)
            break;
        CFreeShapeObject* shape = t.edited;
        if (!shape) {
            CBaseObject* parent = owned.front()->GetParentObject();
            // Without an edited shape, a parent shared by the points takes its place, provided it
            // is a shape.
            const bool shared = std::all_of(owned.begin(), owned.end(), [&](CServicePoint* p) {
                return p->GetParentObject() == parent;
            });
            shape = shared && IsShape(parent) ? dynamic_cast<CFreeShapeObject*>(parent) : nullptr;
        }
        // With no single shape to examine, the control stays enabled but unchecked.
        l = true;
        if (!shape)
            break;
        std::vector<std::int32_t> modes, closed;
        for (CServicePoint* p : shape->CollectServicePoints()) {
            modes.push_back(p->m_Mode);
            closed.push_back(p->IsClosedPolygon() ? 1 : 0);
        }
        // With a shape at hand, enabling needs type 4 on all its points, so one point of another
        // type turns it off again.
        l = !modes.empty() &&
            std::all_of(modes.begin(), modes.end(), [](std::int32_t m) { return m == 4; });
        // A partly closed shape counts as unchecked here; the mixed state 2 is not used for this
        // control.
        h = common(closed) == 1 ? 1 : 0;
        break;
    }
    default:
        break;
    }
    // Ids without a case arrive here with the initial values and are therefore unchecked and
    // disabled.
    ui->SetCheck(h);
    ui->Enable(l);
}

// ---- the tracking region's settings ----------------------------------------------------------

void CRibbonShapes::OnTrackingSettingNotify(UINT id, wk::NMHDR* header, LRESULT* result) {
    // Stores a tracking setting in the movement effects of the selected timeline blocks.
    // Everything that can reject the notice is tested before the snapshot, so a rejected one
    // leaves no undo step behind.
    auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(header);
    wk::BarControl* control = nm ? nm->control : nullptr;
    if (!control)
        return;
    if (result)
        *result = 1;
    std::vector<CMoveEffectEx*> targets = TrackingTargets();
    editor::CEditorContext& ctx = editor::GetEditorContext();
    CObjectsContainer* container = ctx.GetContainer();
    if (targets.empty() || !container)
        return;
    const bool combo = control->GetType() == wk::ControlComboBox;
    const bool edit = control->GetType() == wk::ControlEdit;
    // The lost duration comes from an edit box and the other settings from a combo box; a notice
    // from the wrong kind of control is dropped.
    if ((id == ID_TRACKING_TRACKINGLOSTDURATION && !edit) ||
        (id != ID_TRACKING_TRACKINGLOSTDURATION && !combo))
        return;
    const bool notify = container->IsNotifying();
    // The snapshot is taken before the values change and with notifications off; the former
    // notification setting is then restored.
    container->SetNotify(false);
    container->Snapshot();
    container->SetNotify(notify);
    if (id == ID_TRACKING_TRACKINGLOSTDURATION) {
        // Limits the duration to 2 to 100, so a parsed 0 is stored as 2 and a parsed 500 as 100.
        // The box is corrected below if its text differs.
        const std::int32_t n = std::clamp(rules::ParseShellInt(control->GetEditText()), 2, 100);
        for (CMoveEffectEx* m : targets)
            m->SetLostDuration(n);
        if (control->GetEditText() != std::to_string(n))
            control->SetEditText(std::to_string(n));
    } else {
        // An empty selection is stored as it stands (-1).
        const int index = control->GetCurSel();
        for (CMoveEffectEx* m : targets)
            if (id == ID_TRACKING_TRACKINGTYPE)
                m->SetTrackingType(index);
            else
                m->SetTrackingPos(index);
    }
    container->SetModified(1);
    Redraw();
    m_Frame.UpdateCommandBars();
}

// Enables the tracking settings only in move map mode, with no export, playback or tracking run
// going on, and shows the value shared by the selected regions.
void CRibbonShapes::OnUpdateTrackingSettings(wk::CmdUI* ui) {
    editor::CEditorContext& ctx = editor::GetEditorContext();
    CSceneDlg* scene = GetSceneDlg();
    auto* manager = project::GetProjectsManager();
    if (m_Export.IsExportMode() || (scene && scene->IsPlaying()) || !manager ||
        !manager->IsMoveMapMode() || ctx.TrackingRunning.load()) {
        ui->Enable(FALSE);
        return;
    }
    std::vector<CMoveEffectEx*> targets = TrackingTargets();
    if (targets.empty()) {
        // Clears a check left from an earlier selection before disabling.
        ui->SetCheck(0);
        ui->Enable(FALSE);
        return;
    }
    ui->Enable(TRUE);
    wk::BarControl* c = ui->m_pControl;
    // The enabled state is already set; a command without a control simply has no value to show.
    if (!c)
        return;
    // Gives the value shared by the targets, or nothing when one differs. Taking front() relies on
    // the empty list having returned above.
    auto common = [&](auto get) {
        const int first = get(targets.front());
        for (CMoveEffectEx* m : targets)
            if (get(m) != first)
                return std::optional<int>();
        return std::optional<int>(first);
    };
    if (ui->m_nID == ID_TRACKING_TRACKINGLOSTDURATION) {
        const auto v = common([](CMoveEffectEx* m) { return m->GetLostDuration(); });
        const std::string text = v ? std::to_string(*v) : std::string();
        if (c->GetType() == wk::ControlEdit && c->GetEditText() != text)
            c->SetEditText(text);
    } else if (ui->m_nID == ID_TRACKING_TRACKINGTYPE || ui->m_nID == ID_TRACKING_TRACKINGPOSITION) {
        const auto v = ui->m_nID == ID_TRACKING_TRACKINGTYPE
                           ? common([](CMoveEffectEx* m) { return m->GetTrackingType(); })
                           : common([](CMoveEffectEx* m) { return m->GetTrackingPos(); });
        // A stored index beyond the list shows no selection: 5 in a list of 4 becomes -1.
        // Differing values do the same, and a stored -1 passes through unchanged.
        const int sel = v && *v < c->GetCount() ? *v : -1;
        if (c->GetType() == wk::ControlComboBox && c->GetCurSel() != sel) {
            c->SetCurSel(sel);
            c->SetEditText(sel >= 0 ? c->GetListText(sel) : std::string());
        }
    }
}

// A gallery's execute notice for the scene window: false while the scene window is not open or
// the notice names no gallery; otherwise the notice is handled and `item` is the chosen item
// (none for a label).
bool CRibbonShapes::ChosenGalleryItem(wk::NMHDR* header, LRESULT* result,
                                      std::optional<int>& item) {
    auto* nm = reinterpret_cast<wk::NMBARCONTROL*>(header);
    wk::Gallery* gallery = nm ? wk::AsGallery(nm->control) : nullptr;
    CSceneDlg* scene = GetSceneDlg();
    if (!gallery || !gallery->GetItems() || !scene || !scene->IsWindow())
        return false;
    if (result)
        *result = 1;
    // Clears whatever the caller passed in, so an invalid selection or a label leaves it empty
    // while the function still returns true.
    item.reset();
    if (const wk::GalleryItem* chosen = gallery->GetItems()->GetItem(gallery->GetSelectedItem());
        chosen && !chosen->IsLabel())
        item = int(chosen->id);
    return true;
}

// Passes the chosen item on with the gallery's id, as the scene window's handler needs both.
void CRibbonShapes::OnShapeGalleryNotify(UINT id, wk::NMHDR* header, LRESULT* result) {
    std::optional<int> item;
    if (!ChosenGalleryItem(header, result, item))
        return;
    // The scene window can be used without another test, because ChosenGalleryItem returned true
    // only with it open.
    if (item)
        GetSceneDlg()->OnShapeGallery(id, *item);
    // Runs even when no item was chosen, since the notice was still handled.
    m_Frame.UpdateCommandBars();
}

// Follows the same steps as OnShapeGalleryNotify, but the command id is ignored and only the item
// is passed on.
void CRibbonShapes::OnQuickStyleNotify(UINT, wk::NMHDR* header, LRESULT* result) {
    std::optional<int> item;
    if (!ChosenGalleryItem(header, result, item))
        return;
    if (item)
        GetSceneDlg()->OnQuickStyle(*item);
    m_Frame.UpdateCommandBars();
}

} // namespace qc::ui
