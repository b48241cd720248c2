/*
 * Scales a picture about a movable centre, with a common level multiplied by separate X and Y
 * levels. DrawAdjustments works in 20.12 fixed point, where 4096 is one pixel: it computes the
 * output rectangle with GetZoomRect, then offers a shader pass and a CPU kernel that follow the
 * same geometry. The handle and outline methods apply the same scales at the cursor frame in
 * canvas units, through ScalesAt and CenterOf. FreezeCenter and UnfreezeCenter bracket a change of
 * the object's rectangle, and between them CenterOf and DrawAdjustments use the stored point
 * instead of the centre parameters.
 */
#include "effects/geometry/ZoomEffect.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/EffectRows.h"
#include "effects/base/FirstKey.h"
#include "effects/geometry/GeometryDraw.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/win/Log.h"

namespace {

// Property section of the older storage layout; Load is its one reader here.
const FMTID kLegacySection = {
    0x3143B01B, 0xED6B, 0x4FFC, {0x8E, 0x02, 0xA6, 0x83, 0xAE, 0x82, 0x70, 0x39}};
using namespace qc::params;

// Percentages: 100 leaves the size alone, 0 collapses it and 1000 enlarges ten times.
constexpr ParamDeclaration Level(const char* key, int textId, const char* caption) {
    return KeyedReal(key, 100.0)
        .Range(0.0, 1000.0)
        .Texts(textId, caption)
        .Unit("%")
        .ShownDivider(1)
        .DividerRatio(100, 0.1)
        .Edit(7);
}
constexpr ParamDeclaration Centre(const char* key, int textId, const char* caption) {
    return qc::effects::PercentCentre(key, textId, caption, 1, 0.1);
}
// The values are sent to the shader as iMode. DrawAdjustments treats 8 and 16 specially, as the
// CPU has no kernel for them.
constexpr ParamChoice kModes[] = {ChoiceId(26072, 1), ChoiceId(26073, 2), ChoiceId(26074, 4),
                                  ChoiceId(26075, 8), ChoiceId(26076, 16)};
// clang-format off
constexpr ParamDeclaration kZoom[] = {
    Category("ZoomSettings").Texts(26640, "Zoom effect settings"),
    ProcessingMode(kProcessingAuto),
    Level("Levels", 26643, "Levels"),
    Level("XLevels", 26641, "X levels"),
    Level("YLevels", 26642, "Y levels"),
    Choice("Mode", 2).Texts(26071, "Resize mode").Choices(kModes),
    Centre("CenterX", 26517, "Center X"),
    Centre("CenterY", 26518, "Center Y"),
    Button("ShowCenter", 1).Texts(20304, "Show center").Checked(1),
};
// clang-format on

// An integer of the older section (0 when missing).
double ReadNumber(CPropertiesReader& section, const char* name) {
    std::int32_t value = 0;
    return section.ReadInt(name, &value) ? value : 0;
}

// Gives the start and end keys their values; a parameter of another type is silently left as it
// is.
void SetBothKeys(CBaseParameter* parameter, double first, double last) {
    if (auto* p = dynamic_cast<CParameterComplexDouble*>(parameter))
        p->SetStartEndValues(first, last);
}

// Canvas values out of files or drags may be anything; a non-finite one counts as 0.
double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

const ObjectClass CZoomEffect::kClass{.id = 1306,
                                      .setFlags = 0x800000 | 0x10000,
                                      .name = "CZoomEffect",
                                      .kind = {.flags = 0x40A,
                                               .command = 35066,
                                               .nameString = 26649,
                                               .name = "Zoom",
                                               .icon = 56,
                                               .color1 = 0x8C9786,
                                               .order = 84},
                                      .placement = EffectPlacement::Whole};

CZoomEffect::CZoomEffect() : CEffectMember(true) {
    InitClass(kClass);
    SetCanvasHandles(true);
    // The older section is read by Load (its alignment and layout become the centre).
    DeclareEffect(kZoom);
    // The pointers come from the declared rows, so these lookups have to follow DeclareEffect. The
    // other methods use them without a null check.
    m_Levels = Declared(RowOf(kZoom, "Levels"));
    m_XLevels = Declared(RowOf(kZoom, "XLevels"));
    m_YLevels = Declared(RowOf(kZoom, "YLevels"));
    m_Mode = Declared(RowOf(kZoom, "Mode"));
    m_CenterX = Declared(RowOf(kZoom, "CenterX"));
    m_CenterY = Declared(RowOf(kZoom, "CenterY"));
    m_ShowCenter = Declared(RowOf(kZoom, "ShowCenter"));
    // Switched on at both ends, because an enlarged picture usually reaches beyond the object's
    // own rectangle.
    if (auto* extend = dynamic_cast<CParameterComplexBool*>(ExtendBoundsParameter()))
        extend->SetStartEndValues(true, true);
}

// Reports success in each case, whatever the base class returned; a missing older section just
// leaves what the base has loaded.
bool CZoomEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    // A frozen centre belongs to a running edit and not to the stored effect.
    m_Frozen = false;
    CPropertiesReader section = storage.OpenProperties(kLegacySection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t probe = 0;
    // The presence of XBegLevel tells the two older layouts apart. Without it the section holds
    // parameters under their own names, which the shared loader can read.
    if (!section.ReadInt("XBegLevel", &probe)) {
        (void)LoadLegacyParameters(section);
        return true;
    }
    SetBothKeys(m_XLevels, ReadNumber(section, "XBegLevel"), ReadNumber(section, "XEndLevel"));
    SetBothKeys(m_YLevels, ReadNumber(section, "YBegLevel"), ReadNumber(section, "YEndLevel"));
    m_Mode->SetKeyValue(0, std::int32_t(ReadNumber(section, "Mode")));
    // Turns the older three-way positions into percentages: 0 is the left or top edge, 1 the
    // middle, 2 the right or bottom edge. Other numbers leave the centre as it was, while a
    // missing entry reads as 0 and so means the edge.
    const double place[3] = {0, 50, 100};
    const auto alignment = std::int32_t(ReadNumber(section, "Aligment"));
    const auto layout = std::int32_t(ReadNumber(section, "Layout"));
    if (alignment >= 0 && alignment <= 2)
        SetBothKeys(m_CenterX, place[alignment], place[alignment]);
    if (layout >= 0 && layout <= 2)
        SetBothKeys(m_CenterY, place[layout], place[layout]);
    return true;
}

CZoomEffect::ZoomRect CZoomEffect::GetZoomRect(double cx, double cy, double sx, double sy,
                                               std::int32_t x, std::int32_t y, std::int32_t w,
                                               std::int32_t h) const {
    // Sizes beyond what 20.12 fixed point holds are cut to its largest whole pixel.
    constexpr double kLargest = double(0x7FFFF000);
    // The centre is relative to the rectangle's corner, and scaling must not move it. With x = 0,
    // a centre 50 pixels in and sx = 2, the left edge goes to 50 - 100 = -50 pixels.
    const double X = x + cx - cx * sx, Y = y + cy - cy * sy;
    // The finite check comes first, because clamping does not remove a NaN.
    const double W = std::clamp(Finite(w * sx), 0.0, kLargest);
    const double H = std::clamp(Finite(h * sy), 0.0, kLargest);
    auto whole = [](double size) {
        // Rounds up to whole pixels of 4096: a size of 5000 becomes (5000 | 4095) + 1 = 8192,
        // while 8192 stays. The lower bound of 4096 keeps at least one pixel even at scale 0.
        std::int64_t l = std::llround(std::ceil(size));
        if (l & 0xFFF)
            l = (l | 0xFFF) + 1;
        return std::int32_t(std::clamp<std::int64_t>(l, 4096, 0x7FFFF000));
    };
    ZoomRect r;
    r.width = whole(W);
    r.height = whole(H);
    // The rounding excess is split evenly between both sides: for 5000 rounded to 8192 it is 1596
    // on each. The corner moves back by the same amount below, so the picture keeps its place
    // inside the larger rectangle.
    r.dx = (r.width - W) * 0.5;
    r.dy = (r.height - H) * 0.5;
    // Clamped before the conversion, since converting a double beyond the range of a 32-bit
    // integer is undefined.
    r.x = std::int32_t(std::clamp(Finite(std::round(X - r.dx)), -kLargest, kLargest));
    r.y = std::int32_t(std::clamp(Finite(std::round(Y - r.dy)), -kLargest, kLargest));
    return r;
}

// The levels multiply: Levels 200 with XLevels 50 gives 2 x 0.5 = 1, so the width is unchanged. A
// non-finite product becomes 0, which callers treat as having no inverse.
void CZoomEffect::ScalesAt(int frame, double* sx, double* sy) const {
    const int duration = GetDuration();
    const double s = GetDoubleParamValueAt(m_Levels, frame, duration) / 100;
    *sx = Finite(GetDoubleParamValueAt(m_XLevels, frame, duration) / 100 * s);
    *sy = Finite(GetDoubleParamValueAt(m_YLevels, frame, duration) / 100 * s);
}

int CZoomEffect::CursorFrame() const {
    return qc::effects::geometry::CursorFrame(*this);
}

void CZoomEffect::DrawAdjustments(CBufferedImage& source) {
    // A reference to the shared geometry, so the assignments below already change the effect's
    // result.
    PreparedPicture& result = Result();
    CBufferedImage& own = GetBufferedImage();
    const int frame = CurrentFrame(), duration = GetDuration();
    double sx = 0, sy = 0;
    ScalesAt(frame, &sx, &sy);
    const double z = GetZoom();
    const CRectD r = GetRectF();
    const double L = r.left * z, T = r.top * z, R = r.right * z, B = r.bottom * z;
    double cx = 0, cy = 0;
    // The frozen point was stored in canvas units at zoom 1, so it needs the current zoom before
    // it is turned into fixed point.
    if (m_Frozen) {
        cx = 4096 * z * m_FrozenX;
        cy = 4096 * z * m_FrozenY;
    } else {
        // Percent of the zoomed rectangle, then fixed point: edges at 100 and 300 with 50 percent
        // give 200 pixels, or 819200.
        cx = (L + GetDoubleParamValueAt(m_CenterX, frame, duration) * (R - L) / 100) * 4096;
        cy = (T + GetDoubleParamValueAt(m_CenterY, frame, duration) * (B - T) / 100) * 4096;
    }
    // The picture is taken with a transparent pixel on every side; the centre is measured from
    // that extended rectangle so that it keeps its canvas point.
    cx = Finite(cx - (result.X - 4096));
    // Still based on the incoming rectangle, so it has to be done before result is overwritten
    // below.
    cy = Finite(cy - (result.Y - 4096));
    // Kept so that the geometry can be put back if neither device draws the frame.
    const PreparedPicture previous = result;
    const ZoomRect out = GetZoomRect(cx, cy, sx, sy, result.X - 4096, result.Y - 4096,
                                     result.Width + 8192, result.Height + 8192);
    result.X = out.x;
    result.Y = out.y;
    result.Width = out.width;
    result.Height = out.height;
    const std::int32_t width = out.width >> 12, height = out.height >> 12;
    if (width < 1 || height < 1) {
        own.Release();
        return;
    }
    // Taken from the first key, so the resize mode does not vary over the effect's duration.
    // Values outside the list become 2.
    std::int32_t mode = qc::effects::FirstKey(m_Mode);
    if (mode != 1 && mode != 2 && mode != 4 && mode != 8 && mode != 16)
        mode = 2;
    // The picture inside a transparent frame, stretched over the output.
    const std::int32_t W = source.Width(), H = source.Height();
    qc::effects::ShaderPass pass =
        qc::effects::EffectPass(*this, 1022, "GL_SHADER_ZOOM", &m_ShaderText);
    pass.withAlpha = false;
    pass.operation = qc::opengl::kOpEffectBordered;
    pass.sourceWidth = W;
    pass.sourceHeight = H;
    pass.callback = qc::effects::geometry::PrepareExtendedSource;
    pass.ints = {{"iMode", mode}, {"iDrawMode", 1}};
    // The processor's corner-to-corner map: output pixel d (+ the rounding excess) shows the
    // framed copy's pixel d * (W + 1) / ((W + 2) sx - 1), rows in the texture's order.
    const double ax = (W + 1) / ((W + 2) * sx - 1), ay = (H + 1) / ((H + 2) * sy - 1);
    // The excess in pixels. Subtracting it in the offsets makes the mapping start where the scaled
    // picture starts and not at the rounded edge.
    const double ex = out.dx / 4096, ey = out.dy / 4096;
    // For bottom-up rows the map is tied to the far end: output row height - 1 - ey shows framed
    // row H + 1. For top-down rows, output row ey shows framed row 0. The two agree when there is
    // no excess.
    const double by = source.Stride() < 0 ? (H + 1) - (height - 1 - ey) * ay : -ey * ay;
    pass.vectors = {{"v3SizeS", float(W + 2), float(H + 2), 0},
                    {"v3SizeS0", float(W), float(H), 0},
                    {"v3MapX", float(-ex * ax), float(ax), 0},
                    {"v3MapY", float(by), float(ay), 0}};
    // Modes 2 and 8 have the texture unit blend neighbouring texels; the others do without it.
    pass.linearFilter = mode == 2 || mode == 8;
    // Supersampling and Lanczos exist on the GL device only; the CPU takes cubic instead.
    const std::int32_t cpuMode = mode == 8 || mode == 16 ? 4 : mode;
    // A zero scale or an empty source offers no shader pass, which leaves the kernel below as the
    // one way to draw.
    const bool onGL = sx != 0 && sy != 0 && W > 0 && H > 0;
    const auto drawn = qc::effects::DrawAdjustment(
        *this, source,
        {.className = "CZoomEffect",
         .glName = "Zoom effect",
         .pass = onGL ? &pass : nullptr,
         // The incoming pictures keep no writable pixel around them: the kernel frames a copy.
         .cpu =
             [&](const int* threads, qc::pixel::EffectKernelParams& kernel) {
                 // The kernel gets the centre relative to the extended rectangle and the excess in
                 // fixed point, the same values that shaped the output rectangle.
                 qc::pixel::CEffectsDrawHelper::TransformZoom(threads, kernel, sx, sy, cpuMode, cx,
                                                              cy, out.dx, out.dy, 0);
             },
         .clearTarget = true,
         .opaque = 0});
    // The rectangle was already replaced above. Without this step an undrawn frame would leave the
    // old picture with the new geometry.
    if (!qc::effects::DrewFrame(drawn))
        result = previous;
}

void CZoomEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    AddParamInplaceButton(m_CenterX, qc::effects::geometry::kHorizontalPositionButton, 20302, 116);
    AddParamInplaceButton(m_CenterY, qc::effects::geometry::kVerticalPositionButton, 20303, 116);
}

// Claims a button only if it belongs to the matching axis; other pairs are left to the caller. A
// claimed press returns true even when no position was chosen.
bool CZoomEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    using namespace qc::effects::geometry;
    if (!((item == m_CenterX && buttonId == kHorizontalPositionButton) ||
          (item == m_CenterY && buttonId == kVerticalPositionButton)))
        return false;
    const int chosen = ChoosePosition(buttonId);
    // 0 means nothing was picked and the value stays. 2 gives 50 percent, 3 gives 100, and what
    // remains gives 0.
    if (chosen != 0)
        SetDoubleAtCursor(*this, item, chosen == 2 ? 50.0 : chosen == 3 ? 100.0 : 0.0);
    return true;
}

bool CZoomEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool handled = CAdjustmentsEffect::OnPropertyChanged(item);
    // The warning depends on the processing mode too, so a change of either parameter asks again,
    // but it appears only for modes 8 and 16.
    if (item && (item == m_Mode || item == m_ProcessingMode)) {
        const std::int32_t mode = qc::effects::FirstKey(m_Mode);
        if (mode == 8 || mode == 16)
            qc::effects::geometry::ShowSuperResizeWarning();
    }
    // The button works as a toggle: each press turns the checked state round, which shows or hides
    // the centre handle.
    if (item == m_ShowCenter) {
        auto* button = static_cast<CParameterButton*>(m_ShowCenter);
        button->SetChecked(button->GetChecked() ? 0 : 1);
        return true;
    }
    return handled;
}

// ---- centre handle ------------------------------------------------------------------------------

CPointD CZoomEffect::CenterOf(const CRectD& rect) const {
    // While frozen the rectangle passed in is ignored, so moving the object does not take the
    // centre along.
    if (m_Frozen)
        return {m_FrozenX, m_FrozenY};
    const int t = CursorFrame(), duration = GetDuration();
    return {
        rect.left + GetDoubleParamValueAt(m_CenterX, t, duration) * (rect.right - rect.left) / 100,
        rect.top + GetDoubleParamValueAt(m_CenterY, t, duration) * (rect.bottom - rect.top) / 100};
}

int CZoomEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    // A hidden handle cannot be hit. The same checked state governs the drawing in
    // PostDrawServiceInRect, so the two stay in step.
    if (!static_cast<CParameterButton*>(m_ShowCenter)->GetChecked())
        return -1;
    return qc::effects::geometry::CentreHitCode(
        *this, point,
        qc::effects::geometry::RelativeCentre(*this, m_CenterX, m_CenterY, objectRect,
                                              CursorFrame()));
}

// Has to run before DragHandleTo, which works from the start values and the remembered keys stored
// here. Hit code 1 is the centre; other codes just reset the start values.
void CZoomEffect::BeginHandleDrag(int hitCode) {
    m_DragStartX = m_DragStartY = 0;
    if (hitCode != 1)
        return;
    const int t = CursorFrame();
    m_DragStartX = GetDoubleParamValueAt(m_CenterX, t, GetDuration());
    m_DragStartY = GetDoubleParamValueAt(m_CenterY, t, GetDuration());
    static_cast<CParameterComplexDouble*>(m_CenterX)->RememberKeyValues();
    static_cast<CParameterComplexDouble*>(m_CenterY)->RememberKeyValues();
}

CRectD CZoomEffect::GetHandleFrame(int hitCode) const {
    if (hitCode != 1)
        return GetRectF();
    // The centre is a point, so its frame has no width or height.
    const CPointD c = CenterOf(GetRectF());
    return {c.x, c.y, c.x, c.y};
}

void CZoomEffect::DragHandleTo(int hitCode, double x, double y) {
    if (hitCode == 1)
        qc::effects::geometry::DragCentre(*this, m_CenterX, m_CenterY, m_DragStartX, m_DragStartY,
                                          true, x, y);
}

void CZoomEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected() || !static_cast<CParameterButton*>(m_ShowCenter)->GetChecked())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    // A quarter of the marker size to each side: a marker 8 wide gives a square 4 wide around the
    // centre.
    const double hx = marker.cx / 4.0, hy = marker.cy / 4.0;
    CPointD c = CenterOf(rect);
    // The live centre follows the rectangle passed in, which already has the drawing scale,
    // whereas the frozen one is stored at zoom 1 and has to be scaled here.
    if (m_Frozen) {
        c.x *= GetZoom();
        c.y *= GetZoom();
    }
    DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
}

// ---- outline ------------------------------------------------------------------------------------

void CZoomEffect::GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                             int midpoints) const {
    // Refreshing the shown state is not a const operation, though the points are the only result
    // the caller sees.
    auto* self = const_cast<CZoomEffect*>(this);
    if (!self->UpdateShownAtCursor() || !points || points->empty() || zoom == 0)
        return;
    double sx = 0, sy = 0;
    ScalesAt(CursorFrame(), &sx, &sy);
    const CPointD c = CenterOf(rect);
    // Each point moves away from the centre by the scale: with the centre at 50 and sx = 2, a
    // point at 60 goes to 2 x 60 + 50 - 100 = 70.
    for (CPointD& p : *points) {
        p.x = sx * p.x + c.x - c.x * sx;
        p.y = sy * p.y + c.y - c.y * sy;
    }
    // Nested transforms come after this effect's own scaling. GetTransformedOutline undoes them in
    // the opposite order, so a change here needs its counterpart there.
    for (CBaseObject* child : self->GetChildren().GetObjects())
        if (child->HasKindFlag(kObjEffect) && child->HasKindFlag(kObjTransform) &&
            child->UpdateShownAtCursor())
            child->GetOutline(zoom, rect, points, midpoints);
}

bool CZoomEffect::GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                                        int flag) {
    if (!points)
        return true;
    // The children are undone first because GetOutline applies them last.
    for (CBaseObject* child : GetChildren().GetObjects())
        if (child->HasKindFlag(kObjEffect) && child->HasKindFlag(kObjTransform) &&
            child->UpdateShownAtCursor())
            (void)child->GetTransformedOutline(zoom, rect, points, flag);
    double sx = 0, sy = 0;
    ScalesAt(CursorFrame(), &sx, &sy);
    // A zero scale has no inverse: the points stay.
    if (sx == 0 || sy == 0 || !rect)
        return true;
    const CPointD c = CenterOf(*rect);
    // The inverse of the scaling in GetOutline: with the centre at 50 and sx = 2, a point at 70
    // returns to 60.
    for (CPointD& p : *points) {
        p.x = (p.x - c.x) / sx + c.x;
        p.y = (p.y - c.y) / sy + c.y;
    }
    return true;
}

void CZoomEffect::FreezeCenter() {
    const CRectD r = GetRectF();
    m_FrozenRect = r;
    // Cleared first, since CenterOf would otherwise hand back the point of an earlier freeze and
    // not the current centre.
    m_Frozen = false;
    const CPointD c = CenterOf(r);
    m_FrozenX = c.x;
    m_FrozenY = c.y;
    m_Frozen = true;
}

// Lets the centre follow the parameters again without a visible jump, by moving the parent by the
// distance the outline would shift. Does nothing unless FreezeCenter came before.
void CZoomEffect::UnfreezeCenter() {
    if (!m_Frozen)
        return;
    CBaseObject* parent = GetParentObject();
    if (!parent) {
        m_Frozen = false;
        return;
    }
    const CRectD rect = parent->GetRectF();
    std::vector<CPointD> frozen, free;
    // The outline is taken twice with the same rectangle, once frozen and once free, so the
    // difference comes from the centre alone.
    parent->GetOutlinePath(nullptr, 1.0, rect, &frozen, false);
    m_Frozen = false;
    parent->GetOutlinePath(nullptr, 1.0, rect, &free, false);
    if (!frozen.empty() && !free.empty()) {
        // If the first point lies at 10 while frozen and at 25 when free, the parent moves by -15.
        // The free centre is a percentage of the rectangle and moves along with it, so the outline
        // ends up where it was.
        const double ddx = frozen.front().x - free.front().x;
        const double ddy = frozen.front().y - free.front().y;
        parent->SetRect(rect.left + ddx, rect.top + ddy, rect.right + ddx, rect.bottom + ddy);
    }
    // Done even when no outline was available, because the centre in use has changed either way.
    InvalidateFromHere();
}
