// Points of an object mapped onto the canvas and back: the steps the outline takes (the base
// rotation, the shown geometric effects, the parents' rotation and effects after the object),
// replayed on any points of the object. Each effect step sees the box of the object's outline as
// it stands before that step, so the inverse can hand every effect the same box.
#include <vector>

#include "model/objectbase/BaseObject.h"

namespace {

struct PointStep {
    // A rotation by angle degrees about (cx, cy), or an effect's mapping within box.
    double angle = 0;
    double cx = 0, cy = 0;
    const CBaseObject* effect = nullptr;
    CRectD box{};
};

bool IsShownTransformChild(const CBaseObject* child) {
    return child && child->HasKindFlag(kObjEffect) && child->HasKindFlag(kObjTransform) &&
           child->IsShownAtCursor();
}

std::vector<CPointD> Corners(const CRectD& r) {
    return {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
}

void Apply(const PointStep& step, double zoom, std::vector<CPointD>* points) {
    if (step.effect)
        step.effect->GetOutline(zoom, step.box, points, 0);
    else
        CBaseObject::RotatePoints(step.angle, step.cx, step.cy, points);
}

void AddEffectStep(const CBaseObject* effect, double zoom, std::vector<CPointD>* corners,
                   std::vector<PointStep>* steps) {
    PointStep step;
    step.effect = effect;
    CBaseObject::GetPolygonBounds(*corners, &step.box);
    effect->GetOutline(zoom, step.box, corners, 0);
    steps->push_back(step);
}

void AddRotationStep(double angle, const CRectD& rect, std::vector<CPointD>* corners,
                     std::vector<PointStep>* steps) {
    if (angle == 0)
        return;
    PointStep step;
    step.angle = angle;
    step.cx = (rect.left + rect.right) / 2;
    step.cy = (rect.top + rect.bottom) / 2;
    CBaseObject::RotatePoints(angle, step.cx, step.cy, corners);
    steps->push_back(step);
}

// The steps from the object's own coordinates to the canvas, in order, as the outline takes them.
std::vector<PointStep> StepsOf(const CBaseObject& object, double zoom) {
    std::vector<PointStep> steps;
    const CRectD rect = object.GetScaledRect(zoom);
    if (!object.HasOutline(nullptr, zoom, rect) || object.HasKindFlag(kObjEffect) ||
        !(object.HasActiveTransform() || object.HasTransformingAncestor()) ||
        (object.IsClassId(kClassRichText) && object.IsTextEditedInPlace()))
        return steps;
    std::vector<CPointD> corners = Corners(rect);
    AddRotationStep(object.GetRotateAngle(), rect, &corners, &steps);
    for (const CBaseObject* child : object.GetChildren().GetObjects())
        if (IsShownTransformChild(child))
            AddEffectStep(child, zoom, &corners, &steps);
    const CBaseObject* below = &object;
    for (const CBaseObject* parent = object.GetParentObject(); parent;
         below = parent, parent = parent->GetParentObject()) {
        const CRectD box = parent->GetScaledRect(zoom);
        if (!parent->HasOutline(below, zoom, box))
            break;
        if (parent->IsClassId(kClassFreeShape) || parent->IsClassId(kClassPolyline))
            AddRotationStep(parent->GetRotateAngle(), box, &corners, &steps);
        bool after = false;
        for (const CBaseObject* c : parent->GetChildren().GetObjects()) {
            if (!after) {
                after = c == below;
                continue;
            }
            if (IsShownTransformChild(c))
                AddEffectStep(c, zoom, &corners, &steps);
        }
    }
    return steps;
}

} // namespace

void CBaseObject::TransformPoints(std::vector<CPointD>* points, double zoom) const {
    if (!points || points->empty())
        return;
    for (const PointStep& step : StepsOf(*this, zoom))
        Apply(step, zoom, points);
}

void CBaseObject::UntransformPoints(std::vector<CPointD>* points, double zoom) const {
    if (!points || points->empty())
        return;
    const std::vector<PointStep> steps = StepsOf(*this, zoom);
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->effect) {
            CRectD box = it->box;
            // The effects' inverse reads the box given when asked to (flag 1).
            const_cast<CBaseObject*>(it->effect)->GetTransformedOutline(zoom, &box, points, 1);
        } else {
            RotatePoints(-it->angle, it->cx, it->cy, points);
        }
    }
}

CPointD CBaseObject::TransformChildPoint(const CBaseObject& child, CPointD point,
                                         CPointD origin) const {
    std::vector<CPointD> points{point};
    if (child.GetParentObject() == this)
        child.TransformPoints(&points, child.GetZoom() > 0 ? child.GetZoom() : 1.0);
    return {points[0].x - origin.x, points[0].y - origin.y};
}
