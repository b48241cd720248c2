/*
 * Turns a callout's settings into a picture and carries them through copying, scaling, saving and
 * loading. A shape type becomes a set of fractions, which painting multiplies by the frame's pixel
 * size to place the body and the pointer. Painting goes in layers: body, outline, pointer, body
 * again, text, then effects and publishing. Saving and loading share one field table and use it
 * under the object lock.
 */
#include "objects/text/TooltipObject.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/BaseEffect.h"
#include "platform/gfx/Canvas.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

const FMTID FMTID_TooltipObject{
    0xBBE43E2E, 0xE255, 0x4640, {0x9E, 0xD0, 0xD6, 0x7B, 0x82, 0xF4, 0x12, 0x5A}};

namespace {

constexpr double kArcKappa = 0.5522847498307936; // 4/3 tan(pi/8): a quarter ellipse as one curve
// The grid's ranges; stored values outside them are drawn clamped.
constexpr std::int32_t kMaxLineWidth = 1000;
constexpr std::int32_t kMaxRound = 1000;

// The pointers lead into the live object, so the table must not outlive it.
std::vector<qc::keyed::Field> CalloutFields(CTooltipObject& o) {
    using qc::keyed::Field;
    return {
        Field("ObjectType", &o.m_objectType),
        Field("LineWidth", &o.m_lineWidth),
        Field("RoundCX", &o.m_roundCX),
        Field("RoundCY", &o.m_roundCY),
        Field("Transparency", &o.m_transparency),
        Field("ShapeColor", &o.m_shapeColor),
        Field("UseAntiAliasing", &o.m_useAntiAliasing),
    };
}

std::int32_t HalfEven(double v) {
    return std::int32_t(std::nearbyint(v));
}

// A 90-degree arc of the ellipse in (x, y, w, h) from a start angle (degrees, clockwise with y
// downwards), continuing the current figure.
void AddArc(gfx::Canvas& canvas, double x, double y, double w, double h, double start, bool first) {
    const double rx = w / 2, ry = h / 2, cx = x + rx, cy = y + ry;
    const double a0 = start * M_PI / 180, a1 = (start + 90) * M_PI / 180;
    const double x0 = cx + rx * std::cos(a0), y0 = cy + ry * std::sin(a0);
    const double x3 = cx + rx * std::cos(a1), y3 = cy + ry * std::sin(a1);
    // Control points lie on the tangents at both ends, kArcKappa times the radius away. For a 20
    // by 20 box at the origin and start 180, the curve runs from (0, 10) to (10, 0) with controls
    // near (0, 4.48) and (4.48, 0).
    const double x1 = x0 - kArcKappa * rx * std::sin(a0), y1 = y0 + kArcKappa * ry * std::cos(a0);
    const double x2 = x3 + kArcKappa * rx * std::sin(a1), y2 = y3 - kArcKappa * ry * std::cos(a1);
    // For later arcs the line to the start point draws the straight side between two corners.
    if (first)
        canvas.PathMoveTo(x0, y0);
    else
        canvas.PathLineTo(x0, y0);
    canvas.PathCurveTo(x1, y1, x2, y2, x3, y3);
}

// The rounded-rectangle outline: four quarter arcs; a diameter of exactly 20 is drawn as 21 one
// pixel further in, as the frame always was.
void BuildRoundRectPath(gfx::Canvas& canvas, double x, double y, double w, double h, double dw,
                        double dh) {
    // The cap keeps opposite corners from crossing: a width of 10 with a diameter of 40 uses 9,
    // which puts x2 at x, so both arcs share one box.
    dw = std::min(dw, w - 1);
    dh = std::min(dh, h - 1);
    canvas.BeginPath();
    AddArc(canvas, x, y, dw, dh, 180, true);
    double dw2 = dw, dh2 = dh;
    double x2 = x + w - dw - 1, y2 = y + h - dh - 1;
    // The far edge stays put: 21 wide and one pixel back still ends at x + w - 1.
    if (dw == 20)
        dw2 = 21, x2 -= 1;
    if (dh == 20)
        dh2 = 21, y2 -= 1;
    AddArc(canvas, x2, y, dw2, dh2, 270, false);
    AddArc(canvas, x2, y2, dw2, dh2, 0, false);
    AddArc(canvas, x, y2, dw2, dh2, 90, false);
    canvas.PathClose();
    canvas.EndPath();
}

void FillRoundRect(gfx::Canvas& canvas, double x, double y, double w, double h, COLORREF colour,
                   int rx, int ry) {
    canvas.SelectBrush(gfx::Brush::Solid(colour));
    canvas.SelectPen(gfx::Pen::Solid(colour, 1.0));
    BuildRoundRectPath(canvas, x, y, w, h, 2.0 * rx, 2.0 * ry);
    canvas.StrokeAndFillPath();
}

void FillRectangle(gfx::Canvas& canvas, int x, int y, int w, int h, COLORREF colour) {
    if (w > 0 && h > 0)
        canvas.FillSolidRect(RECT{x, y, x + w, y + h}, colour);
}

} // namespace

// The quotient by 3 picks the side the pointer leaves from, the remainder its place along that
// side. Type 7 gives 2 and 1: the tip is at (0, 0.5) and the body starts at 0.2 of the width.
// Other types keep the default body over the whole area; they must be turned away before the array
// is indexed, as a negative type has a negative remainder.
CalloutGeometry CalloutGeometryOf(int type) {
    CalloutGeometry g;
    if (type < 0 || type > 11)
        return g;
    const double along[3] = {0.1, 0.5, 0.9};
    const double at = along[type % 3];
    switch (type / 3) {
    case 0: // below
        g = {at, 1.0, 0.25, 0.5, 0.75, 0.5, 0, 0, 1.0, 0.8};
        break;
    case 1: // above
        g = {at, 0.0, 0.25, 0.5, 0.75, 0.5, 0, 0.2, 1.0, 1.0};
        break;
    case 2: // left
        g = {0.0, at, 0.5, 0.25, 0.5, 0.75, 0.2, 0, 1.0, 1.0};
        break;
    default: // right
        g = {1.0, at, 0.5, 0.25, 0.5, 0.75, 0, 0, 0.8, 1.0};
        break;
    }
    return g;
}

const ObjectClass CTooltipObject::kClass{.id = kClassCallout,
                                         .setFlags = kObjAcceptsTransforms,
                                         .clearFlags = 0,
                                         .name = "CTooltipObject",
                                         .kind = {.flags = 0x1,
                                                  .nameString = 26319,
                                                  .name = "Tooltip",
                                                  .icon = 19,
                                                  .color1 = 0xC2E1E1,
                                                  .order = 13}};

CTooltipObject::CTooltipObject() {
    m_textColor = 0;
    m_fillBackground = 1;
    m_backgroundColor = 0xE0FFFF;
    m_alignment = 1;
    m_layout = 1;
    m_marginLeft = m_marginTop = m_marginRight = m_marginBottom = 2;
    SetCalloutType(12);
    InitClass(kClass);
    SetMinimumSize({2, 2});
}

CTooltipObject::~CTooltipObject() = default;

bool CTooltipObject::IsKindOf(std::string_view className) const {
    return className == "CTooltipObject" || CTextObject::IsKindOf(className);
}

CTooltipObject* CTooltipObject::Clone(int flags) {
    auto* copy = new CTooltipObject();
    copy->Copy(this, flags);
    return copy;
}

// The base part is copied first, and for a source of another kind that is all that happens. The
// type goes through SetCalloutType so that the geometry follows it.
void CTooltipObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CTextObject::Copy(sourceEntity, flags);
    const auto* source = dynamic_cast<const CTooltipObject*>(sourceEntity);
    if (!source || source == this)
        return;
    SetCalloutType(source->m_objectType);
    m_lineWidth = source->m_lineWidth;
    m_roundCX = source->m_roundCX;
    m_roundCY = source->m_roundCY;
    m_shapeColor = source->m_shapeColor;
    m_useAntiAliasing = source->m_useAntiAliasing;
    // The outline's visibility is not copied: a copy always shows its outline first.
}

void CTooltipObject::AssignDefaultName() {
    AssignUniqueName("CTooltipObject");
}

// Type and geometry must change together; writing m_objectType alone leaves painting on the old
// fractions.
void CTooltipObject::SetCalloutType(int type) {
    m_objectType = type;
    m_geometry = CalloutGeometryOf(type);
}

// A failed section does not stop the base class from saving, but the result is true only when both
// succeed.
bool CTooltipObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        std::lock_guard lock(GetObjectLock());
        auto section = writer.CreateProperties(FMTID_TooltipObject);
        if (section.GetResult()) {
            const auto fields = CalloutFields(*this);
            sectionOk = qc::keyed::SaveFields(section, fields);
        }
    }
    const bool text = CTextObject::Save(writer, context);
    return text && sectionOk;
}

bool CTooltipObject::Load(CStorageReader& storage, CLoadContext* context) {
    CTextObject::Load(storage, context);
    std::lock_guard lock(GetObjectLock());
    auto section = storage.OpenProperties(FMTID_TooltipObject);
    if (!section.IsPropertiesFailed()) {
        const auto fields = CalloutFields(*this);
        qc::keyed::LoadFields(section, fields);
        // LoadFields writes m_objectType through its pointer, so the geometry has to be rebuilt
        // here.
        SetCalloutType(m_objectType);
    }
    return true;
}

void CTooltipObject::ScaleParameterValues(double factor, CPointD offset, SIZE newSize,
                                          SIZE oldSize) {
    CTextObject::ScaleParameterValues(factor, offset, newSize, oldSize);
    if (std::fabs(factor - 1.0) <= 1e-6)
        return;
    // With the default rounding mode ties go to the even number, so repeated scaling can drift: 5
    // at 0.5 becomes 2, and doubling that gives 4. A width may reach 0; painting raises it to 1.
    m_lineWidth = HalfEven(m_lineWidth * factor);
    m_roundCX = HalfEven(m_roundCX * factor);
    m_roundCY = HalfEven(m_roundCY * factor);
}

void CTooltipObject::ResetParameterCaches() {
    CTextObject::ResetParameterCaches();
    m_calloutRows.fill(nullptr);
}

// Holds the object lock throughout. Once the old image is released, failing to get a bitmap or a
// canvas sets an empty picture, and the other ways out publish the frame.
void CTooltipObject::PreparePreOwnBufferedImage() {
    std::lock_guard lock(GetObjectLock());
    const FixedRect rect = GetScaledRectFixed(GetZoom());
    bool redraw = false;
    RECT px{};
    if (!BeginFrame(rect, redraw, px))
        return;
    if (KeepImage(redraw, rect))
        return;
    CBufferedImage& image = GetBufferedImage();
    image.Release();
    if (!image.CreateDIB(px.right, px.bottom, 32)) {
        QC_LOG_ERROR("Image allocation fail (CTooltipObject::PreparePreOwnBufferedImage)");
        SetPreparedPicture({});
        return;
    }
    image.SetOpaque(false);
    image.Fill(0x00FFFFFFu);
    gfx::Canvas* canvas = image.GetDC();
    if (!canvas) {
        SetPreparedPicture({});
        return;
    }
    const double z = GetZoom();
    const std::int32_t lineWidth = std::clamp(m_lineWidth, 1, kMaxLineWidth);
    const long lw = std::lround(lineWidth * z);
    // Splits the zoomed line width around the edge: 3 gives half 1, under 1, over 2, and 4 gives
    // 2, 1, 2. From width 1 up, half and under add up to the width less one, which is what the
    // frame area loses in each direction.
    const int half = std::max(0L, lw / 2), under = std::max(0L, (lw - 1) / 2),
              over = std::max(0L, (lw + 1) / 2);
    canvas->SetSmoothing(m_useAntiAliasing != 0);
    const gfx::Pen pen = gfx::Pen::Solid(m_shapeColor, lineWidth * z);
    const COLORREF brush = m_backgroundColor & 0xFFFFFF;

    // The pixel rectangle at the origin; the image has no border, so the frame area's one pixel
    // in from the border is the image's own edge.
    const int L = 0, T = 0, R = px.right, B = px.bottom;
    const int AL = L + half, AT = T + half, AR = R - under, AB = B - under;
    const int W = AR - AL, H = AB - AT;
    if (W < 1 || H < 1) {
        // An outline wider than the object leaves no frame area: the picture stays empty.
        ApplyBaseEffects();
        SyncImageWithGpu(nullptr);
        PublishFrame(rect);
        return;
    }
    const CalloutGeometry& g = m_geometry;
    int BL = int(AL + W * g.left), BT = int(AT + H * g.top);
    // The small addend guards the truncation: a product that floating point leaves just under 40
    // still becomes 40, not 39.
    int BR = int(AL + W * g.right + 1e-7), BB = int(AT + H * g.bottom + 1e-7);
    const std::int32_t roundX = std::clamp(m_roundCX, 0, kMaxRound);
    const std::int32_t roundY = std::clamp(m_roundCY, 0, kMaxRound);
    const bool rounded = roundX != 0 && roundY != 0;
    const int rx = int(roundX * z), ry = int(roundY * z);

    // The edges are captured by reference, so the second call below fills the body as shrunk by
    // then. The plain rectangle stops a pixel short at the right and bottom, in line with the
    // outline's BR - 1 and BB - 1.
    const auto fillBody = [&]() {
        if (rounded)
            FillRoundRect(*canvas, BL, BT, BR - BL, BB - BT, brush, rx, ry);
        else
            FillRectangle(*canvas, BL, BT, BR - BL - 1, BB - BT - 1, brush);
    };
    fillBody();
    // A nonzero m_transparency leaves out the outline; the fill stays as it is.
    if (m_transparency == 0) {
        canvas->SelectPen(pen);
        canvas->SelectBrush(gfx::Brush::Null());
        if (rounded) {
            BuildRoundRectPath(*canvas, BL, BT, BR - BL, BB - BT, 2.0 * rx, 2.0 * ry);
            canvas->StrokePath();
        } else {
            canvas->Rectangle(RECT{BL, BT, BR - 1, BB - 1});
        }
    }
    // For type 0 at zoom 1, line width 1 and a 200 by 100 image, the body ends at (200, 80), the
    // tip is (20, 100) and the base points are (50, 40) and (150, 40).
    if (m_objectType != 12) {
        const POINT tip{LONG(AL + W * g.tipX + 1e-7), LONG(AT + H * g.tipY + 1e-7)};
        const POINT base1{LONG(BL + (BR - BL) * g.base1X + 1e-7),
                          LONG(BT + (BB - BT) * g.base1Y + 1e-7)};
        const POINT base2{LONG(BL + (BR - BL) * g.base2X + 1e-7),
                          LONG(BT + (BB - BT) * g.base2Y + 1e-7)};
        canvas->BeginPath();
        canvas->PathMoveTo(tip.x, tip.y);
        canvas->PathLineTo(base1.x, base1.y);
        canvas->PathLineTo(base2.x, base2.y);
        canvas->PathClose();
        canvas->EndPath();
        canvas->SelectBrush(m_fillBackground ? gfx::Brush::Solid(brush) : gfx::Brush::Null());
        canvas->SelectPen(m_transparency == 0 ? pen : gfx::Pen::Null());
        if (m_fillBackground || m_transparency == 0)
            canvas->StrokeAndFillPath();
        // The body filled again, inside the outline, hides the triangle's edges within it.
        BL += over, BT += over, BR -= half, BB -= half;
        fillBody();
    }
    // For pointer shapes the edges have already moved in, so the margins count from inside the
    // outline; for type 12 they count from the body's own edge.
    const RECT box{BL + m_marginLeft, BT + m_marginTop, BR - m_marginRight, BB - m_marginBottom};
    DrawTextInto(image, box, m_text);
    ApplyBaseEffects();
    SyncImageWithGpu(nullptr);
    PublishFrame(rect);
}
