/*
 * Draws the ellipse and stores its settings in a section of its own, next to what the base shape
 * class stores. PreparePreOwnBufferedImage turns the zoomed rectangle into a fixed-point target;
 * PrepareImage describes fill and stroke as callbacks, and PrepareClosedShape receives them to
 * produce the picture.
 */
#include "objects/shapes/EllipseObject.h"

#include <agg_conv_stroke.h>
#include <agg_ellipse.h>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/StoreContext.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

const ObjectClass CEllipseObject::kClass{.id = kClassEllipse,
                                         .setFlags = 64,
                                         .clearFlags = 0,
                                         .name = "CEllipseObject",
                                         .kind = {.flags = 0x1,
                                                  .nameString = 26219,
                                                  .name = "Ellipse",
                                                  .icon = 16,
                                                  .color1 = 0xA880A8,
                                                  .order = 6}};

CEllipseObject::CEllipseObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
}

bool CEllipseObject::IsKindOf(std::string_view className) const {
    return className == "CEllipseObject" || CBaseShapeObject::IsKindOf(className);
}

CEllipseObject* CEllipseObject::Clone(int flags) {
    auto* copy = new CEllipseObject;
    copy->Copy(this, flags);
    return copy;
}

bool CEllipseObject::Load(CStorageReader& storage, CLoadContext* context) {
    // Replaces the constructor's 2 by 2 minimum before the base class loads, so that it is not in
    // force while stored data is read.
    SetMinimumSize({-1, -1});
    CBaseShapeObject::Load(storage, context);
    auto section = storage.OpenProperties(kEllipseSection);
    if (!section.IsPropertiesFailed()) {
        LoadShapeSettings(section, context);
    }
    return true;
}

bool CEllipseObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool ok = false;
    {
        auto section = writer.CreateProperties(kEllipseSection);
        if (section.GetResult()) {
            ok = SaveShapeSettings(section) && section.GetResult();
        }
    }
    // The base call stands before "&& ok" so that its part is written even when the section
    // failed.
    return CBaseShapeObject::Save(writer, context) && ok;
}

void CEllipseObject::AssignDefaultName() {
    AssignUniqueName("CEllipseObject");
}

void CEllipseObject::PreparePreOwnBufferedImage() {
    PrepareImage(GetScaledRectFixed(GetZoom()));
}

void CEllipseObject::PrepareImage(const FixedRect& target) {
    // Edges are in 1/4096 pixel. The subtraction is done in 64 bits so that it cannot overflow,
    // and the shift drops the fraction: 44032 (10.75 pixels) gives 10.
    const double width = double((std::int64_t(target.right) - target.left) >> 12);
    const double height = double((std::int64_t(target.bottom) - target.top) >> 12);
    const double zoom = GetZoom();
    const double lineWidth = GetPenWidth() * zoom;
    ClosedShapeOutline outline;
    outline.functionName = "CEllipseObject::PreparePreOwnBufferedImage";
    outline.addFill = [=](ShapeRasterizer& r, double inset) {
        agg::ellipse path(width / 2, height / 2, width / 2 - inset, height / 2 - inset);
        AddShapePath(r, path);
    };
    outline.addStroke = [=](ShapeRasterizer& r, double pen) {
        // A stroke spreads to both sides of its path, so the radii shrink by half the pen. At
        // width 100 and pen 6 the radius is 47 and the outer edge reaches 50.
        agg::ellipse path(width / 2, height / 2, (width - lineWidth) / 2, (height - lineWidth) / 2);
        agg::conv_stroke<agg::ellipse> stroke(path);
        stroke.width(pen);
        AddShapePath(r, stroke);
    };
    outline.preFillWithTransparentPen = true;
    outline.fillerForEveryBrush = false;
    outline.opaqueBeforeFill = [](int) { return false; };
    PrepareClosedShape(target, outline);
}
