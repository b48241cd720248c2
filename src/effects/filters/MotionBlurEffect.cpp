/*
 * Blurs a picture along a line, around a centre or towards and away from it, and lets the user
 * drag that centre on the canvas. DrawAdjustments evaluates the parameters, finds the centre and
 * hands over to DrawLinear, DrawRadial or DrawZoom. These work out m_Margins, grow the result by
 * them and call Draw, which offers a GL pass and a CPU kernel; Draw reads m_Margins again, so they
 * must be final by then. The remaining methods serve the editor: they hide rows that do not apply
 * and turn handle positions into key values in percent.
 */
#include "effects/filters/MotionBlurEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/EffectRows.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItem.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

using namespace qc::params;
using qc::effects::RoundAway;
using qc::effects::ShaderVector;

namespace {

const FMTID kLegacySection = {
    0x6EC5115A, 0x939F, 0x4491, {0x89, 0x76, 0x78, 0xFF, 0x76, 0x56, 0xE0, 0xF3}};

// EvaluateDeclared fills this for one frame: a row of kMotion with an Into entry writes the field
// named there. A row without one, such as ShowCenter, has no field here and is read from its
// parameter.
struct MotionValues {
    int type = 0, coordType = 0, bindTo = -1;
    double levels = 10, zoomDistance = 10, angle = 0, radialAngle = 0;
    double centerX = 50, centerY = 50;
};
constexpr ParamDeclaration Level(const char* key, int textId, const char* caption,
                                 std::int32_t value, std::int32_t lo, std::int32_t hi,
                                 const char* unit) {
    return Keyed(key, value).Range(lo, hi).Texts(textId, caption).Unit(unit).Edit(7).Clamped();
}
// DrawAdjustments switches on these numbers and ShowRows compares with them, so they must change
// together. A value without a case of its own draws as linear motion.
constexpr ParamChoice kMotionTypes[] = {
    ChoiceText("Linear motion", 0), ChoiceText("Radial motion", 1), ChoiceText("Zoom motion", 2)};
// clang-format off
constexpr ParamDeclaration kMotion[] = {
    Category("MBlurSettings").Texts(26510, "Motion blur effect settings"),
    ProcessingMode(kProcessingAuto),
    Choice("MotionType", 0).Texts(26513, "Motion type").Choices(kMotionTypes)
        .Into<&MotionValues::type>(),
    Level("Levels", 26511, "Blur distances", 10, 0, 1024, "px").Legacy("BegLevel", "EndLevel")
        .Into<&MotionValues::levels>(),
    Level("ZoomDistance", 26511, "Blur distances", 10, -1024, 1024, "px")
        .Into<&MotionValues::zoomDistance>(),
    Level("Angle", 26512, "Blur angles", 0, 0, 360, "\xC2\xB0").Legacy("BegAngle", "EndAngle")
        .Into<&MotionValues::angle>(),
    Level("RadialAngle", 26512, "Blur angles", 0, -90, 90, "\xC2\xB0")
        .Into<&MotionValues::radialAngle>(),
    qc::effects::CoordinateChoice("MBlur_CoordType", "Common.CenterCoordTypes",
                                  "Center coordinate type").Into<&MotionValues::coordType>(),
    qc::effects::BindingChoice("MBlur_BindTo", "MBlur_CoordType").Into<&MotionValues::bindTo>(),
    qc::effects::RelativeCentre("CenterX", 26517, "Center X").Under("MBlur_CoordType")
        .Into<&MotionValues::centerX>(),
    qc::effects::RelativeCentre("CenterY", 26518, "Center Y").Under("MBlur_CoordType")
        .Into<&MotionValues::centerY>(),
    Button("ShowCenter", 1).Texts(20304, "Show center").Checked(1),
};
// clang-format on
constexpr const ParamDeclaration& kMotionType = RowOf(kMotion, "MotionType");
constexpr const ParamDeclaration& kCoordType = RowOf(kMotion, "MBlur_CoordType");
constexpr const ParamDeclaration& kBindTo = RowOf(kMotion, "MBlur_BindTo");
constexpr const ParamDeclaration& kCenterX = RowOf(kMotion, "CenterX");
constexpr const ParamDeclaration& kCenterY = RowOf(kMotion, "CenterY");
constexpr const ParamDeclaration& kShowCenter = RowOf(kMotion, "ShowCenter");

// The clamp comes before RoundAway because casting a double outside the 32-bit range is undefined.
// -2.5 gives -3; NaN and the infinities give 0.
int Round(double v) {
    return std::isfinite(v) ? RoundAway(std::clamp(v, -1e9, 1e9)) : 0;
}

// Does nothing for a parameter that is missing or has no grid item, so ShowRows needs no checks of
// its own.
void Hide(CBaseParameter* p, bool hidden) {
    if (p && p->GetGridItem())
        p->GetGridItem()->SetHidden(hidden);
}

// Shared by all motion blur effects, so the error is logged once per process and not on every
// mouse move of a drag.
bool g_loggedNoKeyOps = false;

} // namespace

const ObjectClass CMotionBlurEffect::kClass{.id = 1202,
                                            .setFlags = 0x10800000,
                                            .name = "CMotionBlurEffect",
                                            .kind = {.flags = 0x20A,
                                                     .command = 35076,
                                                     .nameString = 26519,
                                                     .name = "MotionBlur",
                                                     .icon = 3,
                                                     .color1 = 0x83B6F7,
                                                     .order = 66},
                                            .placement = EffectPlacement::Whole};

CMotionBlurEffect::CMotionBlurEffect() : CEffectMember(kClass, kMotion, &kLegacySection) {}

// Evaluates the whole table but passes on only the motion type and the values that place the
// centre; DrawAdjustments reads the distances and angles itself.
CMotionBlurEffect::Values CMotionBlurEffect::ValuesAt(int frame) const {
    const MotionValues v = EvaluateDeclared<MotionValues>(kMotion, frame);
    return {v.type, v.coordType, v.bindTo, v.centerX, v.centerY};
}

// The centre is measured against the object the effect belongs to, hence the parent's rectangle.
// The effect's own rectangle stands in when there is no parent.
CRectD CMotionBlurEffect::ObjectRect() const {
    if (const CBaseObject* parent = GetParentObject())
        return parent->GetRectF();
    return GetRectF();
}

// Gives the tracked point relative to the object's top left corner, or nothing when the target
// yields no point. The rectangle is scaled by the zoom before it is subtracted: a point at x = 300
// with left = 100 at zoom 2 gives 100. The size arguments do not affect the result, so callers may
// pass 0.
std::optional<CPointD> CMotionBlurEffect::BoundCenter(double width, double height) const {
    (void)width;
    (void)height;
    const int target = ValuesAt(CurrentFrame()).bindTo;
    auto point = GetBoundTrackingPoint(const_cast<CMotionBlurEffect*>(this), target);
    if (!point)
        return std::nullopt;
    const CRectD rect = ObjectRect();
    const double zoom = GetZoom();
    return CPointD{double(float(point->x)) - rect.left * zoom,
                   double(float(point->y)) - rect.top * zoom};
}

// A tracked point can move without a key frame in this effect, so a centre that differs from the
// one last drawn also counts as animation. Both sides of the comparison come from BoundCenter,
// which is why exact equality works.
bool CMotionBlurEffect::IsAnimatedAt(int time) const {
    if (IsVisible() && ValuesAt(CurrentFrame()).coordType == 10) {
        const auto bound = BoundCenter(0, 0);
        // -1e299 stands for no tracked point. DrawAdjustments stores the same pair; if the two
        // differed, an effect without a target would count as animated at every call.
        const CPointD c = bound ? *bound : CPointD{-1e299, -1e299};
        if (!(c == m_LastBound))
            return true;
    }
    return CFilterEffect::IsAnimatedAt(time);
}

void CMotionBlurEffect::DrawAdjustments(CBufferedImage& source) {
    // Cleared for each draw because some paths never set the margins, such as an inward zoom, and
    // would otherwise use those of the previous frame.
    m_Margins = {};
    m_LinearSamples = 0;
    const double W = source.Width(), H = source.Height();
    const MotionValues v = EvaluateDeclared<MotionValues>(kMotion, CurrentFrame());
    double cx = 0, cy = 0;
    if (v.coordType == 10) {
        const auto bound = BoundCenter(W, H);
        m_LastBound = bound ? *bound : CPointD{-1e299, -1e299};
        // Without a tracked point the blur is centred on the picture, while m_LastBound keeps the
        // marker for no point.
        cx = bound ? bound->x : W / 2;
        cy = bound ? bound->y : H / 2;
    } else {
        // The centre is stored in percent of the picture: 25 on a width of 400 gives 100.
        cx = v.centerX * W / 100;
        cy = v.centerY * H / 100;
    }
    if (!std::isfinite(cx) || !std::isfinite(cy)) {
        cx = W / 2;
        cy = H / 2;
    }
    // The distances are stored in unzoomed pixels and must be scaled, so that the blur keeps its
    // proportion to the picture; the angles do not depend on the zoom.
    const double zoom = GetZoom();
    switch (v.type) {
    case 1:
        DrawRadial(source, cx, cy, v.radialAngle);
        break;
    case 2:
        DrawZoom(source, cx, cy, v.zoomDistance * zoom);
        break;
    default:
        DrawLinear(source, v.levels * zoom, v.angle);
        break;
    }
}

// Divides total in the ratio of the two margins: 100 over 10 and 30 gives 25 and 75. If both are
// 0, the first takes it all. The second gets the remainder, so no pixel is lost to rounding. The
// sum is taken before *first is overwritten, and the product is 64-bit because it can exceed an
// int.
void CMotionBlurEffect::SplitMargin(int total, int* first, int* second) {
    const int sum = *first + *second;
    *first = sum < 1 ? total : int((std::int64_t(total) * *first) / sum);
    *second = total - *first;
}

// Sends the four corners of the picture through map and measures how far their bounding box
// reaches beyond the picture on each side. The margins stay 0 when extended bounds are off.
template <class Map>
CMotionBlurEffect::Margins CMotionBlurEffect::CornerMargins(double W, double H, Map map) const {
    Margins m;
    if (!ExtendBoundsOn())
        return m;
    double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
    for (CPointD corner : {CPointD{0, 0}, CPointD{W, 0}, CPointD{W, H}, CPointD{0, H}}) {
        const CPointD p = map(corner);
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Rounds up but forgives tiny calculation errors: 0.2 gives 1, while 0.000001 gives 0. The
    // upper limit keeps the cast to int in range.
    auto margin = [](double v) { return int(std::clamp(v + 0.99999, 0.0, 1e6)); };
    m.left = margin(-std::min(minX, 0.0));
    m.right = margin(std::max(maxX, W) - W);
    m.top = margin(-std::min(minY, 0.0));
    m.bottom = margin(std::max(maxY, H) - H);
    const double zoom = GetZoom();
    // A set extension size replaces the computed total; the computed margins then only decide how
    // it is shared between the two sides.
    if (ExtendSizeX() > 0.000001)
        SplitMargin(Round(zoom * ExtendSizeX()), &m.left, &m.right);
    if (ExtendSizeY() > 0.000001)
        SplitMargin(Round(zoom * ExtendSizeY()), &m.top, &m.bottom);
    return m;
}

// Common end of the three blurs. The modes are one above the motion types: 1 linear, 2 radial, 3
// zoom. The caller must have set m_Margins and grown the result, since the sizes and borders read
// here depend on both.
qc::effects::Drawn CMotionBlurEffect::Draw(CBufferedImage& source, int mode, int count, float x,
                                           float y, float z, double cx, double cy,
                                           const char* glName, const CpuBlur& blur) {
    const int W = ResultWidth(), H = ResultHeight();
    const bool margins = m_Margins.Any();
    auto pass = MakePass(1036, "GL_SHADER_MOTION_BLUR");
    pass.withAlpha = false;
    pass.ints = {{"iCount", count}, {"iMode", mode}};
    pass.vectors.push_back({"v3Params", x, y, z});
    if (mode == 1) {
        // DrawLinear uses the same 180 - angle for the margins and the CPU kernel. Change both
        // together, or the GL and CPU pictures blur in different directions.
        const double a = (180 - EvaluateDeclared<MotionValues>(kMotion, CurrentFrame()).angle) *
                         std::numbers::pi / 180;
        pass.vectors.push_back(
            ShaderVector{"v2Sub", float(std::cos(a)), float(-std::sin(a)), 0, 2});
    } else {
        const double sx = margins ? m_Margins.left + cx : cx;
        // The shader's y runs upwards from the bottom of the result, so the centre is flipped and
        // lifted by the bottom margin: a height of 200, cy = 50 and a margin of 30 give 180.
        const double sy = margins ? m_Margins.bottom + source.Height() - cy : H - cy;
        pass.vectors.push_back(ShaderVector{"v2First", float(sx), float(sy), 0, 2});
    }
    pass.vectors.push_back(
        margins ? ShaderVector{"v2Res0", float(source.Width()), float(source.Height()), 0, 2}
                : ShaderVector{"v2Res0", float(W), float(H), 0, 2});
    // With margins the shader needs to know where the source lies in the larger result: the left
    // and bottom margins, and a 1 that says they apply.
    pass.vectors.push_back(
        margins ? ShaderVector{"v3Borders", float(m_Margins.left), float(m_Margins.bottom), 1}
                : ShaderVector{"v3Borders", 0, 0, 0});
    pass.rebindUniforms = true;
    qc::effects::AdjustmentDraw draw{"CMotionBlurEffect", glName, OnGL(pass)};
    draw.cpuOrNothing = [&](const int*, qc::pixel::EffectKernelParams& kernel) {
        return blur(GetBufferedImage(), kernel.opacity16);
    };
    draw.bindSource = false;
    // The margins lie outside the picture, so an opaque source makes an opaque result only when
    // there are none.
    draw.opaque = source.IsOpaque() && !margins ? 1 : 0;
    const auto drawn = qc::effects::DrawAdjustment(*this, source, draw);
    // Without a drawn frame the placement enlarged by GrowResult must not stay behind.
    if (!qc::effects::DrewFrame(drawn))
        ResetResultPlacement();
    return drawn;
}

void CMotionBlurEffect::DrawLinear(CBufferedImage& source, double distance, double angle) {
    CBufferedImage& own = GetBufferedImage();
    const int n = Round(distance);
    // With nothing to blur, the effect's own image is released and the result is not grown, so
    // m_Margins stays 0.
    if (KernelContext().opacity16 == 0 || n == 0) {
        own.Release();
        return;
    }
    // Kept in degrees for the CPU kernel; a is the same direction in radians for the margins.
    const double c = 180 - angle;
    const double a = c * std::numbers::pi / 180;
    if (ExtendBoundsOn()) {
        const double zoom = GetZoom();
        int ex = Round(zoom * ExtendSizeX()), ey = Round(zoom * ExtendSizeY());
        // A set extension size wins; otherwise the margin is the blur's reach along the axis. Each
        // axis grows on one side only, picked by the sign of the cosine or sine: 20 pixels at
        // angle 45 make a = 135 degrees, so 14 pixels go to the right and 14 to the top.
        if (!(ExtendSizeX() >= 0.000001))
            ex = int(std::fabs(std::cos(a)) * n);
        if (!(ExtendSizeY() >= 0.000001))
            ey = int(std::fabs(std::sin(a)) * n);
        (std::cos(a) >= 0 ? m_Margins.left : m_Margins.right) = std::max(ex, 0);
        (std::sin(a) >= 0 ? m_Margins.top : m_Margins.bottom) = std::max(ey, 0);
    }
    GrowResult(m_Margins.left, m_Margins.top, m_Margins.right, m_Margins.bottom);
    // Limits the shader's sample count only; the margins and the CPU kernel work with the full n.
    m_LinearSamples = std::clamp(n, 1, 255);
    Draw(source, 1, m_LinearSamples, m_Margins.Any() ? 1.f : 0.f, float(KernelContext().opacity),
         float(m_LinearSamples), 0, 0, "Motion blur effect (linear)",
         [&](CBufferedImage& target, std::int32_t opacity) {
             return source.LinearBlurTo(target, c, n, opacity);
         });
}

void CMotionBlurEffect::DrawRadial(CBufferedImage& source, double cx, double cy, double degrees) {
    CBufferedImage& own = GetBufferedImage();
    // Written as a negated comparison so that a NaN angle also ends here.
    if (KernelContext().opacity16 == 0 || !(std::fabs(degrees) >= 0.000001)) {
        own.Release();
        return;
    }
    const double a = degrees * std::numbers::pi / 180;
    // Turns each corner by the full angle at a constant distance from the centre. A 200 x 100
    // picture turned by 90 degrees about its middle becomes 100 wide and 200 high, which needs 50
    // pixels at the top and at the bottom and none at the sides.
    m_Margins = CornerMargins(source.Width(), source.Height(), [&](CPointD p) {
        const double dx = p.x - cx, dy = p.y - cy;
        const double r = std::hypot(dx, dy), t = std::atan2(dy, dx) - a;
        return CPointD{cx + r * std::cos(t), cy + r * std::sin(t)};
    });
    GrowResult(m_Margins.left, m_Margins.top, m_Margins.right, m_Margins.bottom);
    Draw(source, 2, 1, float(std::fabs(a)), float(KernelContext().opacity), float(a), cx, cy,
         "Motion blur effect (radial)", [&](CBufferedImage& target, std::int32_t opacity) {
             // The kernel writes into the grown image, whose origin lies left of and above the
             // picture's, so the centre moves by those two margins.
             return source.RadialBlurTo(target, degrees, cx + m_Margins.left, cy + m_Margins.top,
                                        m_Margins.left, m_Margins.top, opacity);
         });
}

void CMotionBlurEffect::DrawZoom(CBufferedImage& source, double cx, double cy, double amount) {
    CBufferedImage& own = GetBufferedImage();
    const int n = Round(amount);
    // A pull of -256 pixels or more would scale by 1 / (1 + x / 256) through infinity: no blur.
    if (KernelContext().opacity16 == 0 || n == 0 || !(amount > -256)) {
        own.Release();
        return;
    }
    const double W = source.Width(), H = source.Height();
    // Only a positive amount spreads the picture beyond its edges; a negative one leaves the
    // margins at 0.
    if (n > 0) {
        const double R = std::hypot(W, H) / 2;
        // s is what remains of the half diagonal after the zoom. For 400 x 300, R is 250; n = 64
        // takes off trunc(62.5) = 62, so s = 188 / 250 = 0.752. With the centre in the middle, the
        // left edge then lands at 200 - 200 / 0.752, about -65.96, and the left margin is 66.
        const double s = R > 0 ? (R - std::trunc(n * R / 256)) / R : 1;
        // At 256 pixels and beyond the rays meet in the centre: the picture keeps its size.
        if (s > 0)
            m_Margins = CornerMargins(W, H, [&](CPointD p) {
                return CPointD{cx + (p.x - cx) / s, cy + (p.y - cy) / s};
            });
    }
    GrowResult(m_Margins.left, m_Margins.top, m_Margins.right, m_Margins.bottom);
    // 64 gives 1 - 0.25 = 0.75, and -64 gives 1 / 0.75, about 1.33. The check on amount above
    // keeps the divisor positive.
    const float s = amount > 0 ? float(1 - amount / 256) : float(1 / (1 + amount / 256));
    Draw(source, 3, 1, 1, float(KernelContext().opacity), s, cx, cy, "Motion blur effect (zoom)",
         [&](CBufferedImage& target, std::int32_t opacity) {
             return source.ZoomBlurTo(target, n, cx + m_Margins.left, cy + m_Margins.top,
                                      m_Margins.left, m_Margins.top, opacity);
         });
}

// ---- grid ---------------------------------------------------------------------------------------

void CMotionBlurEffect::ShowRows() {
    // The motion type decides which distance and angle rows are visible. A centre bound to a
    // tracked point hides the percent rows and the button, and shows the list of targets instead.
    const Values v = ValuesAt(CurrentFrame());
    const bool bound = v.coordType == 10;
    Hide(Declared(RowOf(kMotion, "Levels")), v.type != 0);
    Hide(Declared(RowOf(kMotion, "Angle")), v.type != 0);
    Hide(Declared(RowOf(kMotion, "RadialAngle")), v.type != 1);
    Hide(Declared(RowOf(kMotion, "ZoomDistance")), v.type != 2);
    Hide(Declared(kBindTo), !bound);
    Hide(Declared(kCenterX), bound);
    Hide(Declared(kCenterY), bound);
    Hide(Declared(kShowCenter), bound);
    // Refilled whenever the row is shown, so that the choices follow the container's present
    // objects.
    if (bound)
        FillBindTargetEnum(GetContainer(), dynamic_cast<CParameterEnum*>(Declared(kBindTo)), false);
}

void CMotionBlurEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    // Comes after the base class has filled the grid, because Hide skips a parameter that has no
    // grid item.
    ShowRows();
}

bool CMotionBlurEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool more = CFilterEffect::OnPropertyChanged(item);
    // The button works as a toggle. Its checked state is what GetHandleHitCode and
    // PostDrawServiceInRect read to offer and draw the handle.
    if (CBaseParameter* show = Declared(kShowCenter); item && item == show)
        show->SetChecked(show->GetChecked() ? 0 : 1);
    // Row visibility depends on these two parameters alone, so other changes need no update.
    if (item && (item == Declared(kMotionType) || item == Declared(kCoordType)))
        ShowRows();
    return more;
}

// The sub-selection is the id of the bound target, in the form that SetSubSelection takes back.
std::vector<std::int32_t> CMotionBlurEffect::GetSubSelection(bool want) const {
    if (!want)
        return {};
    return {ValuesAt(CurrentFrame()).bindTo};
}

// Only the first id counts. An empty list stores -1, the value for no target, and without apply
// nothing changes.
void CMotionBlurEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) {
    if (apply)
        Declared(kBindTo)->SetKeyValue(0, ids.empty() ? std::int32_t(-1) : ids.front());
}

// ---- centre handle ------------------------------------------------------------------------------

CPointD CMotionBlurEffect::CenterOnCanvas(const CRectD& r) const {
    // Uses the centre at the local cursor time, or at frame 0 when the cursor lies outside the
    // object's duration. The percentages are applied to the given rectangle: left = 100, width 400
    // and 25 percent give x = 200.
    int t = 0;
    GetLocalCursorTime(&t);
    const int duration = GetDuration();
    if (t < 0 || t >= std::max(duration, 1))
        t = 0;
    const Values v = ValuesAt(t);
    return {r.left + v.centerX * (r.right - r.left) / 100,
            r.top + v.centerY * (r.bottom - r.top) / 100};
}

// Hit code 1 is the centre handle, a point without size; other codes get the whole rectangle.
CRectD CMotionBlurEffect::GetHandleFrame(int hitCode) const {
    if (hitCode != 1)
        return GetRectF();
    const CPointD c = CenterOnCanvas(GetRectF());
    return {c.x, c.y, c.x, c.y};
}

double CMotionBlurEffect::GetLeft(int hitCode) const {
    return hitCode == 1 ? CenterOnCanvas(GetRectF()).x : CFilterEffect::GetLeft(hitCode);
}

double CMotionBlurEffect::GetTop(int hitCode) const {
    return hitCode == 1 ? CenterOnCanvas(GetRectF()).y : CFilterEffect::GetTop(hitCode);
}

// Returns 1 over the centre marker and -1 elsewhere. A hidden centre cannot be grabbed, nor can
// one that follows a tracked point.
int CMotionBlurEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    if (!Declared(kShowCenter)->GetChecked() || ValuesAt(CurrentFrame()).coordType == 10)
        return -1;
    const CPointD c = CenterOnCanvas(objectRect);
    const SIZE marker = GetSelectionMarkerSize();
    // The left and top edges belong to the marker, the right and bottom ones do not: a marker 8
    // wide around x = 100 is hit from 96 up to, but not including, 104.
    const double left = std::round(c.x - marker.cx / 2), top = std::round(c.y - marker.cy / 2);
    const double right = std::round(c.x + marker.cx / 2), bottom = std::round(c.y + marker.cy / 2);
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom ? 1 : -1;
}

// Must run before the first DragHandleTo of a drag, which measures its offsets from the centre
// stored here.
void CMotionBlurEffect::BeginHandleDrag(int hitCode) {
    m_DragStartX = m_DragStartY = 0;
    if (hitCode != 1)
        return;
    int t = 0;
    GetLocalCursorTime(&t);
    const Values v = ValuesAt(t);
    m_DragStartX = v.centerX;
    m_DragStartY = v.centerY;
    // The static casts need both centre rows to be declared as complex double parameters; a change
    // of their kind must be followed here and in DragHandleTo.
    static_cast<CParameterComplexDouble*>(Declared(kCenterX))->RememberKeyValues();
    static_cast<CParameterComplexDouble*>(Declared(kCenterY))->RememberKeyValues();
}

void CMotionBlurEffect::DragHandleTo(int hitCode, double x, double y) {
    if (hitCode != 1)
        return;
    int t = 0;
    GetLocalCursorTime(&t);
    const int duration = GetDuration();
    // The last frame, but at least 1: a duration of 100 gives 99, and durations of 0 and 1 give 1.
    const int last = duration < 2 ? 1 : duration - 1;
    CBaseParameter* centerX = Declared(kCenterX);
    CBaseParameter* centerY = Declared(kCenterY);
    bool needed = false;
    IKeyPointOps* ops = GetKeyPointOps();
    if (ops) {
        ops->NeedsKeyPointAtTime(t, last, centerX, &needed);
        ops->NeedsKeyPointAtTime(t, last, centerY, &needed);
    } else {
        // Without the key point operations, a changing mode other than 0 on either axis is taken
        // to mean that the value varies over time.
        needed = centerX->GetChangingMode() != 0 || centerY->GetChangingMode() != 0;
    }
    if (needed) {
        if (!ops) {
            if (!g_loggedNoKeyOps)
                QC_LOG_ERROR("CMotionBlurEffect: no key point operations for a drag at a frame");
            g_loggedNoKeyOps = true;
            // The drag is dropped here, since writing a value without its key point would not be
            // limited to this frame.
            return;
        }
        // A missing key point starts with the value from before the drag. The keys are then
        // remembered again, so that the remembered set includes the new ones.
        ops->AddKeyPointIfMissing(t, last, centerX, m_DragStartX);
        ops->AddKeyPointIfMissing(t, last, centerY, m_DragStartY);
        static_cast<CParameterComplexDouble*>(centerX)->RememberKeyValues();
        static_cast<CParameterComplexDouble*>(centerY)->RememberKeyValues();
    }
    const CRectD r = ObjectRect();
    const double w = r.right - r.left, h = r.bottom - r.top;
    // Prevents a division by zero for an object without width or height; the negated form also
    // stops NaN.
    if (!(std::fabs(w) > 0) || !(std::fabs(h) > 0))
        return;
    // The inverse of CenterOnCanvas: x = 200 with left = 100 and a width of 400 gives 25 percent.
    // The setter gets the new value, its offset from the start of the drag and the starting value.
    const double nx = (x - r.left) * 100 / w, ny = (y - r.top) * 100 / h;
    SetKeyValueAtTimeDouble(t, last, centerX, nx, nx - m_DragStartX, m_DragStartX);
    SetKeyValueAtTimeDouble(t, last, centerY, ny, ny - m_DragStartY, m_DragStartY);
    // Both values are set by now. The curves are recalculated before the grid and the container
    // hear of the change, so that they find the new state.
    centerX->RecalcCurves();
    centerY->RecalcCurves();
    centerX->UpdateGridItem();
    centerY->UpdateGridItem();
    if (IObjectsContainer* container = GetContainer())
        container->OnParametersChanged(this, {centerX, centerY});
    InvalidateCache();
}

// Draws the centre marker over the finished picture, and only while the effect is selected. The
// context must be a CBufferedImage, as the cast does not check it.
void CMotionBlurEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    if (ValuesAt(CurrentFrame()).coordType == 10) {
        const auto bound = BoundCenter(0, 0);
        // BoundCenter is already in zoomed pixels from the object's corner, so it is simply added
        // to the rectangle. Without a tracked point the marker sits in the middle, where
        // DrawAdjustments also puts the blur.
        const CPointD c = bound
                              ? CPointD{rect.left + bound->x, rect.top + bound->y}
                              : CPointD{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        DrawMarkerOutlines(*image, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}}, {});
    } else if (Declared(kShowCenter)->GetChecked()) {
        // The same calculation as in GetHandleHitCode, so the marker appears where it can be
        // grabbed.
        const CPointD c = CenterOnCanvas(rect);
        DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
    }
}
