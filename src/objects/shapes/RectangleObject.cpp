/*
 * Implements the rectangle shape, whose own state is a pair of corner radii on top of what the
 * base shape keeps. Copying, loading, saving and scaling each run the base class's step and handle
 * the radii beside it. Drawing turns the target into whole pixels, describes the outline through
 * callbacks and leaves the painting to the base class's PrepareClosedShape. The last function
 * registers this class and three other shapes with the object factory.
 */
#include "objects/shapes/RectangleObject.h"

#include <agg_conv_stroke.h>
#include <agg_rounded_rect.h>

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "model/library/ResourceImage.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/StoreContext.h"
#include "objects/shapes/EllipseObject.h"
#include "objects/shapes/FreeShapeObject.h"
#include "objects/shapes/LineObject.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace {

// The rounded rectangle inset by i pixels with radii clamped to half the sides.
agg::rounded_rect RoundedOutline(double width, double height, double inset, SIZE round,
                                 double zoom) {
    // The path starts with square corners and gets radii only if both are non-zero, so {20, 0}
    // stays square. The limits use the full sides: at zoom 1, radii of 1000 on 40 by 20 pixels
    // become 20 and 10. An inset path is smaller than that, so normalize_radius has to shrink
    // radii that no longer fit.
    agg::rounded_rect r(inset, inset, width - inset, height - inset, 0);
    const double rx = std::min(width / 2, double(round.cx) * zoom);
    const double ry = std::min(height / 2, double(round.cy) * zoom);
    if (round.cx != 0 && round.cy != 0) {
        r.radius(rx, ry);
    }
    r.normalize_radius();
    return r;
}

// Rounds to the nearest integer, with halves going to the even one in the default rounding mode (5
// * 0.5 gives 2). The clamp comes before the cast because converting an out-of-range double to an
// integer is undefined.
int32_t Scaled(int32_t v, double factor) {
    const double s = std::nearbyint(double(v) * factor);
    return int32_t(std::clamp(s, -2147483648.0, 2147483647.0));
}

} // namespace

const ObjectClass CRectangleObject::kClass{.id = kClassRectangle,
                                           .setFlags = 64,
                                           .clearFlags = 0,
                                           .name = "CRectangleObject",
                                           .kind = {.flags = 0x1,
                                                    .nameString = 26249,
                                                    .name = "Rectangle",
                                                    .icon = 15,
                                                    .color1 = 0x8080A8,
                                                    .order = 5}};

CRectangleObject::CRectangleObject() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
}

bool CRectangleObject::IsKindOf(std::string_view className) const {
    return className == "CRectangleObject" || CBaseShapeObject::IsKindOf(className);
}

CRectangleObject* CRectangleObject::Clone(int flags) {
    auto* copy = new CRectangleObject;
    copy->Copy(this, flags);
    return copy;
}

// A source of another class passes on only its base part and leaves the radii alone. The kind
// check is what makes the static_cast valid. The property grid rows are not copied, as they belong
// to each object's own grid.
void CRectangleObject::Copy(const CDiagramEntity* source, int flags) {
    CBaseShapeObject::Copy(source, flags);
    if (source != nullptr && source->IsKindOf("CRectangleObject")) {
        m_RoundSize = static_cast<const CRectangleObject*>(source)->m_RoundSize;
    }
}

bool CRectangleObject::Load(CStorageReader& storage, CLoadContext* context) {
    // Replaces the constructor's 2 by 2 minimum before the base class reads its part, so that
    // minimum is not in force during the read.
    SetMinimumSize({-1, -1});
    CBaseShapeObject::Load(storage, context);
    auto section = storage.OpenProperties(kRectangleSection);
    if (!section.IsPropertiesFailed()) {
        std::int32_t v = 0;
        // A value that is missing leaves that radius as it was.
        if (section.ReadInt("RoundCX", &v)) {
            m_RoundSize.cx = v;
        }
        if (section.ReadInt("RoundCY", &v)) {
            m_RoundSize.cy = v;
        }
        LoadShapeSettings(section, context);
    }
    return true;
}

bool CRectangleObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool ok = false;
    {
        auto section = writer.CreateProperties(kRectangleSection);
        if (section.GetResult()) {
            section.WriteInt("RoundCX", m_RoundSize.cx);
            section.WriteInt("RoundCY", m_RoundSize.cy);
            ok = SaveShapeSettings(section) && section.GetResult();
        }
    }
    // The base class is called first in the expression, so its part is written even when this
    // section failed; the result is true only if both succeeded.
    return CBaseShapeObject::Save(writer, context) && ok;
}

void CRectangleObject::AssignDefaultName() {
    AssignUniqueName("CRectangleObject");
}

void CRectangleObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                            SIZE oldSize) {
    CBaseShapeObject::ScaleParameterValues(factor, offset, newSize, oldSize);
    // A factor within a millionth of 1 counts as no scaling, so a rounding residue can't shift
    // large radii.
    if (std::fabs(factor - 1.0) > 1e-6) {
        m_RoundSize.cx = Scaled(m_RoundSize.cx, factor);
        m_RoundSize.cy = Scaled(m_RoundSize.cy, factor);
    }
}

void CRectangleObject::PreparePreOwnBufferedImage() {
    PrepareImage(GetScaledRectFixed(GetZoom()));
}

void CRectangleObject::PrepareImage(const FixedRect& target) {
    // The difference is taken in 64 bits so that far-apart edges can't overflow; the shift then
    // drops the fraction of a pixel, so 3686 units give width 0.
    const double width = double((std::int64_t(target.right) - target.left) >> 12);
    const double height = double((std::int64_t(target.bottom) - target.top) >> 12);
    const double zoom = GetZoom();
    const SIZE round = m_RoundSize;
    const bool square = round.cx == 0 || round.cy == 0;
    ClosedShapeOutline outline;
    outline.functionName = "CRectangleObject::PreparePreOwnBufferedImage";
    outline.addFill = [=](ShapeRasterizer& r, double inset) {
        agg::rounded_rect path = RoundedOutline(width, height, inset, round, zoom);
        AddShapePath(r, path);
    };
    outline.addStroke = [=](ShapeRasterizer& r, double pen) {
        // A stroke lies half on each side of its path, so the path moves in by half the pen: a pen
        // of 4 runs along 2 and covers 0 to 4.
        agg::rounded_rect path = RoundedOutline(width, height, pen / 2, round, zoom);
        agg::conv_stroke<agg::rounded_rect> stroke(path);
        stroke.width(pen);
        AddShapePath(r, stroke);
    };
    outline.preFillWithTransparentPen = round.cx > 0 && round.cy > 0;
    outline.fillerForEveryBrush = true;
    // Tells whether the fill will cover the canvas with opaque pixels, which rounded corners rule
    // out. Gradient brushes answer false here and are handled by gradientOpaqueWhenFillIs below.
    outline.opaqueBeforeFill = [this, square](int brush) {
        switch (brush) {
        case kBrushSolid:
            return square && GetShapeSettings().BackgroundAlfa == 255;
        case kBrushPattern: {
            // A missing pattern gives a null pointer here, and the answer is then false.
            auto* resource = dynamic_cast<CResourceImage*>(GetPattern().Get());
            return square && resource != nullptr && resource->GetImage().IsOpaque();
        }
        default:
            return false;
        }
    };
    outline.gradientOpaqueWhenFillIs = square;
    PrepareClosedShape(target, outline);
}

void RegisterShapeObjectClasses(CObjectFactory& factory) {
    factory.Register<CRectangleObject>();
    factory.Register<CLineObject>();
    factory.Register<CEllipseObject>();
    factory.Register<CFreeShapeObject>();
}
