/*
 * Turns the incoming picture about a movable centre and keeps the canvas handle, outline and
 * property rows in step with it. The constructor binds the declared rows to members, and AngleAt
 * and CenterAt turn those into degrees and scene pixels for a frame. Drawing scales the centre by
 * the zoom and then by 4096, since placements are fixed point, and CalcRotatedBounds decides
 * whether there is a turn to draw and where its box lies. While the centre is frozen, a stored
 * scene point replaces the percent centre in drawing, marker and outline, but not in CenterAt.
 */
#include "effects/geometry/RotateEffect.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/base/EffectRows.h"
#include "effects/base/FirstKey.h"
#include "effects/geometry/GeometryDraw.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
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

// Identifies the section in stored files, so a changed value would leave the older angles unread.
const FMTID kLegacySection = {
    0x3143B01B, 0xED6B, 0x4FFC, {0x8E, 0x02, 0xA6, 0x83, 0xAE, 0x82, 0x70, 0x39}};
using namespace qc::params;

// Shared by both angle rows. The range is symmetric and in degrees, so 360000 allows a thousand
// turns either way and 180000 five hundred.
constexpr ParamDeclaration Angle(const char* key, double value, int textId, const char* caption,
                                 double range) {
    return KeyedReal(key, value)
        .Range(-range, range)
        .Texts(textId, caption)
        .ShownDivider(1)
        .DividerRatio(100, 10)
        .Flags(512)
        .Edit(7)
        .Unit("\xC2\xB0");
}
// A centre coordinate in percent of the effect's rectangle, nested under the coordinate type that
// selects it.
constexpr ParamDeclaration Centre(const char* key, int textId, const char* caption) {
    return qc::effects::PercentCentre(key, textId, caption, 1, 100)
        .Level(0)
        .Under("CoordinatesType");
}
// A centre coordinate in scene pixels. It has its own row, so switching the type converts between
// two stored values instead of reinterpreting one.
constexpr ParamDeclaration AbsoluteCentre(const char* key, int textId, const char* caption,
                                          int flags) {
    return KeyedReal(key, 0.0)
        .Range(-2097152.0, 2097152.0)
        .Texts(textId, caption)
        .ShownDivider(10)
        .DividerRatio(10, 10)
        .ValueType("Common.CoordType2")
        .Level(0)
        .Edit(5)
        .Flags(flags)
        .Unit("px")
        .Under("CoordinatesType");
}
// The values 1, 2 and 4 are the ones DrawAdjustments accepts; a further choice must be admitted
// there too, or it is drawn as 2.
constexpr ParamChoice kModes[] = {ChoiceId(26072, 1), ChoiceId(26073, 2), ChoiceId(26074, 4)};
// Zero means percent. IsCenterRelative tests for zero alone, so any other value selects the pixel
// pair.
constexpr ParamChoice kCentreTypes[] = {ChoiceKey("Common.CoordType1", 0),
                                        ChoiceKey("Common.CoordType2", 2)};
// clang-format off
constexpr ParamDeclaration kRotate[] = {
    Category("RotateSettings").Texts(26610, "Rotate effect settings"),
    ProcessingMode(kProcessingAuto),
    Angle("Angles", 30.0, 26611, "Rotate angles", 360000),
    Angle("Offset", 0.0, 27584, "offset", 180000),
    Choice("Mode", 2).Texts(26612, "Mode").Choices(kModes),
    Choice("CoordinatesType", 0).TextKey("Common.CenterCoordTypes", "Center coordinate type")
        .Choices(kCentreTypes).Expanded(),
    Centre("CenterX", 26517, "Center X"),
    Centre("CenterY", 26518, "Center Y"),
    AbsoluteCentre("AbsCenterX", 26517, "Center X", 3076),
    AbsoluteCentre("AbsCenterY", 26518, "Center Y", 5124),
    Button("ShowCenter", 1).Texts(20304, "Show center").Checked(1),
};
// clang-format on
// The rows the effect keeps, in the order of its members.
constexpr const ParamDeclaration* kKeptRows[] = {
    &RowOf(kRotate, "Angles"),     &RowOf(kRotate, "Offset"),
    &RowOf(kRotate, "Mode"),       &RowOf(kRotate, "CoordinatesType"),
    &RowOf(kRotate, "CenterX"),    &RowOf(kRotate, "CenterY"),
    &RowOf(kRotate, "AbsCenterX"), &RowOf(kRotate, "AbsCenterY"),
    &RowOf(kRotate, "ShowCenter")};

// The angle in [0, 360); NaN stays NaN.
double NormalAngle(double angle) {
    // fmod keeps the sign of its first operand: -30 stays -30 and becomes 330 below, while -360
    // gives zero and needs no shift.
    double a = std::fmod(angle, 360.0);
    if (a < 0)
        a += 360.0;
    return a;
}

bool WholeTurns(double normal) {
    // The negated range test also returns true for NaN, whose comparisons all fail, so an
    // undefined angle counts as no turn. A millionth of a degree at either end is ignored.
    return !(normal >= 1e-6 && normal <= 359.999999);
}

// The cast is unchecked: pass only members bound to real-number rows, such as the angles and the
// centres.
CParameterComplexDouble* AsDouble(CBaseParameter* p) {
    return static_cast<CParameterComplexDouble*>(p);
}

} // namespace

const ObjectClass CRotateEffect::kClass{.id = 1304,
                                        .setFlags = 0x800000 | 0x10000,
                                        .name = "CRotateEffect",
                                        .kind = {.flags = 0x40A,
                                                 .command = 35064,
                                                 .nameString = 26619,
                                                 .name = "Rotate",
                                                 .icon = 54,
                                                 .color1 = 0x8C9786,
                                                 .order = 82},
                                        .placement = EffectPlacement::Whole};

CRotateEffect::CRotateEffect() : CEffectMember(true) {
    InitClass(kClass);
    SetCanvasHandles(true);
    DeclareEffect(kRotate);
    // Paired by index with kKeptRows, so both lists must keep the same order; a swap would compile
    // and silently bind a member to the wrong row.
    CBaseParameter** slots[] = {&m_Angles,  &m_Offset,     &m_Mode,       &m_CoordType, &m_CenterX,
                                &m_CenterY, &m_AbsCenterX, &m_AbsCenterY, &m_ShowCenter};
    static_assert(std::size(kKeptRows) == 9);
    for (std::size_t i = 0; i < std::size(slots); ++i)
        *slots[i] = Declared(*kKeptRows[i]);
    // Both ends are switched on together, so the value does not differ between start and end. A
    // missing parameter, or one of another type, is left alone.
    if (auto* extend = dynamic_cast<CParameterComplexBool*>(ExtendBoundsParameter()))
        extend->SetStartEndValues(true, true);
}

// The result is true on every path, whatever the base load returns. The older section is read
// second, so its values replace what the base load set.
bool CRotateEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kLegacySection);
    // Without the older section the values from the base load stand.
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t begin = 0, end = 0, mode = 1;
    // BegAngle tells the two section layouts apart: when it is absent, the whole section goes to
    // LoadLegacyParameters instead.
    if (!section.ReadInt("BegAngle", &begin)) {
        (void)LoadLegacyParameters(section);
        return true;
    }
    section.ReadIntDef("EndAngle", &end, 0);
    section.ReadIntDef("Mode", &mode, 1);
    // A stored mode of 0 is not among the offered choices and is read as 1.
    if (mode == 0)
        mode = 1;
    // Older files keep whole turns in the angles; more than the named maximum of turns either
    // way is brought in before the turns are walked (a key pair each).
    constexpr double kMaxAngle = 360.0 * kMaxStoredTurns;
    // Working in double keeps differences such as INT32_MAX minus INT32_MIN from overflowing. The
    // end is limited relative to the clamped start, so the two lie at most 1000 turns apart.
    double b = std::clamp(double(begin), -kMaxAngle, kMaxAngle);
    double e = std::clamp(double(end), b - kMaxAngle, b + kMaxAngle);
    // Start and end move by the same whole turns, which keeps the sweep and brings the start into
    // 0 to 360. For -30 to 400 the shift is 360, giving 330 to 760; a start of -361 needs 720 and
    // becomes 359.
    if (b < 0) {
        const double turns = 360 * (std::floor((-1 - b) / 360) + 1);
        b += turns;
        e += turns;
    } else if (b > 360) {
        const double turns = 360 * (std::floor((b - 361) / 360) + 1);
        b -= turns;
        e -= turns;
    }
    // A downward sweep starting at 0 is lifted to start at 360, the same direction: 0 to -90
    // becomes 360 to 270 and then needs no jump.
    while (b <= 0 && e < 0) {
        b += 360;
        e += 360;
    }
    auto* angles = AsDouble(m_Angles);
    // Angles beyond a turn: key pairs at every whole turn jump between 360 and 0.
    auto turnsBetween = [&](double last, double first, double span, double from, double to) {
        // Existing points go first, since the new keys describe the whole sweep from position 0 to
        // 1.
        angles->DeleteAllPoints();
        angles->AppendKeyPoint(0.0, b, 1, 3, 0, 0);
        // Positions are fractions of the sweep. For 330 to 760 the span is 430 and the first full
        // turn comes after 30 degrees, so pairs stand at 30/430 and 390/430. Both keys of a pair
        // share a position, which makes the value jump instead of running back through the turn.
        for (double f = first / span; f < 0.99999999; f += 360 / span) {
            angles->AppendKeyPoint(f, from, 0, 3, 0, 0);
            angles->AppendKeyPoint(f, to, 0, 3, 0, 0);
        }
        angles->AppendKeyPoint(1.0, last, 0, 3, 0, 0);
        // The mode is set and the curves are recalculated once, after the last key is in place.
        angles->SetChangingModeQuiet(2);
        angles->RecalcCurves();
    };
    // Rising past 360 jumps from 360 to 0, falling below 0 jumps from 0 to 360. The doubled fmod
    // makes a negative end positive, so -40 ends at 320. A sweep within 0 to 360 needs only its
    // two end values.
    if (e > 360)
        turnsBetween(std::fmod(e, 360.0), 360 - b, e - b, 360, 0);
    else if (e < 0)
        turnsBetween(std::fmod(std::fmod(e, 360.0) + 360, 360.0), b, b - e, 0, 360);
    else
        angles->SetStartEndValues(b, e);
    m_Mode->SetKeyValue(0, mode);
    return true;
}

// ---- geometry -----------------------------------------------------------------------------------

void CRotateEffect::RotatePointRadians(double angle, double cx, double cy, double* x, double* y) {
    // Converts to a radius and a direction, adds the angle and converts back. With y growing
    // downwards a positive angle turns clockwise on the screen.
    const double dx = *x - cx, dy = *y - cy;
    // A point on the centre has no direction; going on would divide zero by zero and return NaN.
    if (dx == 0 && dy == 0)
        return;
    const double r = std::sqrt(dx * dx + dy * dy);
    if (std::fabs(dx) > 1e-10) {
        // atan covers only the right half plane, so points left of the centre get half a turn
        // added.
        double phi = std::atan(dy / dx);
        if (dx < 0)
            phi += std::numbers::pi;
        *x = cx + r * std::cos(phi + angle);
        *y = cy + r * std::sin(phi + angle);
    } else {
        // Nearly above or below the centre dy/dx would blow up, so the direction is measured from
        // the vertical axis instead. That reverses its sense, which is why the angle is subtracted
        // and sine and cosine change places.
        double psi = std::atan(dx / dy);
        if (dy < 0)
            psi += std::numbers::pi;
        *x = cx + r * std::sin(psi - angle);
        *y = cy + r * std::cos(psi - angle);
    }
}

bool CRotateEffect::CalcRotatedBounds(double angle, double cx, double cy, std::int32_t x,
                                      std::int32_t y, std::int32_t w, std::int32_t h,
                                      std::int32_t* outX, std::int32_t* outY, std::int32_t* outW,
                                      std::int32_t* outH) {
    *outX = x;
    *outY = y;
    *outW = w;
    *outH = h;
    // The outputs already hold the input rectangle here, so a false return leaves the caller with
    // usable values. An infinite angle becomes NaN in fmod and is refused like a whole turn.
    const double a = NormalAngle(angle);
    if (WholeTurns(a) || !std::isfinite(cx) || !std::isfinite(cy))
        return false;
    const double rad = a * std::numbers::pi / 180;
    // The sums are formed in double, as x + w could overflow 32 bits.
    double px[4] = {double(x), double(x) + w, double(x) + w, double(x)};
    double py[4] = {double(y), double(y), double(y) + h, double(y) + h};
    for (int i = 0; i < 4; ++i)
        RotatePointRadians(rad, cx, cy, &px[i], &py[i]);
    // The extremes of the four turned corners give the smallest upright box around the picture.
    const auto [minX, maxX] = std::minmax_element(px, px + 4);
    const auto [minY, maxY] = std::minmax_element(py, py + 4);
    // Centres far outside the fixed-point range cannot be placed: no turned picture then.
    constexpr double kLimit = double(0x7FFFF000);
    // The limit is itself a multiple of 4096, so a size that passes still fits 32 bits after
    // rounding up.
    if (std::fabs(*minX) > kLimit || std::fabs(*minY) > kLimit || *maxX - *minX > kLimit ||
        *maxY - *minY > kLimit)
        return false;
    // Rounding noise of the turn (a quarter turn is not exact in floating point) must not add
    // a pixel: a thousandth of a unit is ignored.
    auto whole = [](double size) {
        // A size of 4096.0000001 stays 4096, while 4097 has low bits set and goes up to 8192. The
        // results are therefore whole pixels, which the shift by 12 in DrawAdjustments relies on.
        std::int64_t s = std::int64_t(std::ceil(size - 1e-3));
        if (s & 0xFFF)
            s = (s | 0xFFF) + 1;
        return std::int32_t(s);
    };
    *outX = std::int32_t(std::trunc(*minX));
    *outY = std::int32_t(std::trunc(*minY));
    *outW = whole(*maxX - *minX);
    *outH = whole(*maxY - *minY);
    return true;
}

bool CRotateEffect::IsCenterRelative() const {
    // Key 0 alone is read, so the type holds for the whole duration.
    std::int32_t type = 0;
    m_CoordType->GetKeyValue(0, &type);
    return type == 0;
}

// The sum is not normalised, so an angle of 300 with an offset of 60 gives 360, which later counts
// as no turn.
double CRotateEffect::AngleAt(int frame) const {
    const int duration = GetDuration();
    return GetDoubleParamValueAt(m_Angles, frame, duration) +
           GetDoubleParamValueAt(m_Offset, frame, duration);
}

CPointD CRotateEffect::CenterAt(int frame) const {
    const int duration = GetDuration();
    if (!IsCenterRelative())
        return {GetDoubleParamValueAt(m_AbsCenterX, frame, duration),
                GetDoubleParamValueAt(m_AbsCenterY, frame, duration)};
    // Percent runs from the left or top edge: 25 in a rectangle from 0 to 200 is scene x 50.
    const CRectD r = GetRectF();
    return {r.left + GetDoubleParamValueAt(m_CenterX, frame, duration) * (r.right - r.left) / 100,
            r.top + GetDoubleParamValueAt(m_CenterY, frame, duration) * (r.bottom - r.top) / 100};
}

int CRotateEffect::CursorFrame() const {
    // Qualified because the member hides the free function of the same name.
    return qc::effects::geometry::CursorFrame(*this);
}

// ---- drawing ------------------------------------------------------------------------------------

void CRotateEffect::DrawAdjustments(CBufferedImage& source) {
    // Held by reference: until it is overwritten below it still describes the incoming placement,
    // which is the rectangle to turn.
    PreparedPicture& result = Result();
    CBufferedImage& own = GetBufferedImage();
    const int frame = CurrentFrame();
    const double z = GetZoom();
    // Scene pixels become canvas pixels through the zoom, then fixed point through 4096, the unit
    // of the placement they are combined with.
    CPointD c = m_Frozen && IsCenterRelative() ? CPointD{m_FrozenX, m_FrozenY} : CenterAt(frame);
    c.x *= z * 4096;
    c.y *= z * 4096;
    const double angle = AngleAt(frame);
    std::int32_t x = 0, y = 0, w = 0, h = 0;
    // The rectangle is widened by one pixel on each side before turning, so a 100 by 50 picture
    // turned by 180 degrees gives a box of 102 by 52.
    if (!std::isfinite(angle) ||
        !CalcRotatedBounds(angle, c.x, c.y, result.X - 4096, result.Y - 4096, result.Width + 8192,
                           result.Height + 8192, &x, &y, &w, &h)) {
        // With no turn to draw, the own buffer is dropped and the result is left as it came in, so
        // the incoming picture passes through.
        own.Release();
        return;
    }
    // Kept so that the placement can be put back if drawing fails.
    const PreparedPicture previous = result;
    result.X = x;
    result.Y = y;
    result.Width = w;
    result.Height = h;
    // A side below 4096 would shift down to zero pixels.
    if (w < 4096 || h < 4096) {
        own.Release();
        return;
    }
    std::int32_t mode = qc::effects::FirstKey(m_Mode);
    if (mode != 1 && mode != 2 && mode != 4)
        mode = 2;
    const std::int32_t wo = w >> 12, ho = h >> 12;
    const std::int32_t ws = source.Width(), hs = source.Height();
    // The shader gets the negated angle in radians, the CPU kernel the positive one in degrees.
    // Both must describe the same turn, so a change of sign or unit in one path has to be matched
    // in the other.
    const float alpha = float(-NormalAngle(angle) * std::numbers::pi / 180);
    qc::effects::ShaderPass pass =
        qc::effects::EffectPass(*this, 1013, "GL_SHADER_ROTATE", &m_ShaderText);
    pass.ints = {{"iMode", mode}};
    pass.vectors = {{"v3SrcC", float(ws) / 2, float(hs) / 2, alpha},
                    {"v3SrcS", float(ws), float(hs), 0},
                    {"v3SrcS1", float(ws + 1), float(hs + 1), 0},
                    {"v3Center", float(wo) / 2, float(ho) / 2, 0},
                    {"v3CosSin", std::cos(alpha), std::sin(alpha), -std::sin(alpha)}};
    // Mode 1 samples without blending, which keeps its edges hard; 2 and 4 filter linearly.
    pass.linearFilter = mode > 1;
    const double normal = NormalAngle(angle);
    const auto drawn = qc::effects::DrawAdjustment(
        *this, source,
        {.className = "CRotateEffect",
         .glName = "Rotate effect",
         .pass = &pass,
         // The incoming pictures keep no writable pixel around them: the kernel frames a copy.
         .cpu =
             [normal, mode](const int* threads, qc::pixel::EffectKernelParams& kernel) {
                 qc::pixel::CEffectsDrawHelper::TransformRotate(threads, kernel, normal, mode, 1,
                                                                0);
             },
         .clearTarget = true,
         .opaque = 0});
    // The new box belongs only to a drawn frame; otherwise the earlier placement returns with its
    // picture.
    if (!qc::effects::DrewFrame(drawn))
        result = previous;
}

void CRotateEffect::WriteConstant(CBaseParameter* parameter, double value) {
    // Start and end get the same rounded value, making the parameter constant. Rounding can shift
    // the centre slightly when the coordinate type is switched.
    auto* p = AsDouble(parameter);
    p->SetStartEndValues(p->RoundValue(value), p->RoundValue(value));
    p->UpdateGridItem();
}

bool CRotateEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool handled = CAdjustmentsEffect::OnPropertyChanged(item);
    // The type already holds its new value here, so the pair that has just gone out of use is the
    // source. In a rectangle from 0 to 200, 25 percent becomes 50 pixels, and 150 pixels becomes
    // 75 percent. The value at the current frame is the one carried over.
    if (item == m_CoordType) {
        const CRectD r = GetRectF();
        const int t = CurrentFrame(), duration = GetDuration();
        const double w = r.right - r.left, h = r.bottom - r.top;
        if (!IsCenterRelative()) {
            WriteConstant(m_AbsCenterX,
                          r.left + GetDoubleParamValueAt(m_CenterX, t, duration) * w / 100);
            WriteConstant(m_AbsCenterY,
                          r.top + GetDoubleParamValueAt(m_CenterY, t, duration) * h / 100);
        } else if (std::fabs(w) > 0 && std::fabs(h) > 0) {
            // Reached only with a non-zero width and height, since both conversions divide by
            // them; for an empty rectangle the old percentages stay.
            WriteConstant(m_CenterX,
                          (GetDoubleParamValueAt(m_AbsCenterX, t, duration) - r.left) * 100 / w);
            WriteConstant(m_CenterY,
                          (GetDoubleParamValueAt(m_AbsCenterY, t, duration) - r.top) * 100 / h);
        }
        UpdateCenterItems();
    } else if (item == m_ShowCenter) {
        // A press flips the checked state, which the handle and the marker both consult.
        auto* button = static_cast<CParameterButton*>(m_ShowCenter);
        button->SetChecked(button->GetChecked() ? 0 : 1);
    }
    return handled;
}

void CRotateEffect::UpdateCenterItems() {
    const bool relative = IsCenterRelative();
    // Rows without a grid item are skipped, so this can run while the grid is not filled.
    for (CBaseParameter* p : {m_CenterX, m_CenterY})
        if (p && p->GetGridItem())
            p->GetGridItem()->SetHidden(!relative);
    for (CBaseParameter* p : {m_AbsCenterX, m_AbsCenterY})
        if (p && p->GetGridItem())
            p->GetGridItem()->SetHidden(relative);
}

void CRotateEffect::FillPropertyGrid(const GridRefreshContext& context) {
    using namespace qc::effects::geometry;
    CAdjustmentsEffect::FillPropertyGrid(context);
    // Both pairs get their buttons, including the hidden one, so a later type switch only has to
    // change visibility.
    for (CBaseParameter* p : {m_CenterX, m_AbsCenterX})
        AddParamInplaceButton(p, kHorizontalPositionButton, 20302, 116);
    for (CBaseParameter* p : {m_CenterY, m_AbsCenterY})
        AddParamInplaceButton(p, kVerticalPositionButton, 20303, 116);
    // Comes last, as hiding works only on rows whose grid items exist.
    UpdateCenterItems();
}

bool CRotateEffect::OnInplaceButton(CBaseParameter* item, int buttonId) {
    using namespace qc::effects::geometry;
    const bool horizontal = item == m_CenterX || item == m_AbsCenterX;
    const bool vertical = item == m_CenterY || item == m_AbsCenterY;
    // The button must match the axis of its row; any other combination is reported as not handled.
    if (!((horizontal && buttonId == kHorizontalPositionButton) ||
          (vertical && buttonId == kVerticalPositionButton)))
        return false;
    const int chosen = ChoosePosition(buttonId);
    // Zero means the menu was dismissed: the click is used up, but no value is written.
    if (chosen == 0)
        return true;
    const bool relative = IsCenterRelative();
    const CRectD r = GetRectF();
    const double from = horizontal ? r.left : r.top, to = horizontal ? r.right : r.bottom;
    // Choices 1, 2 and 3 become 0, 50 and 100 percent, or the near edge, the middle and the far
    // edge in scene pixels.
    const double value = relative ? (chosen - 1) * 50.0
                                  : (chosen == 1   ? from
                                     : chosen == 2 ? (from + to) / 2
                                                   : to);
    CBaseParameter* target =
        horizontal ? (relative ? m_CenterX : m_AbsCenterX) : (relative ? m_CenterY : m_AbsCenterY);
    SetDoubleAtCursor(*this, target, value);
    return true;
}

// Asking has a side effect: a new placement is remembered and reported once, and the next call
// with the same placement gives the base answer.
bool CRotateEffect::IsAnimatedAt(int time) const {
    const bool base = CAdjustmentsEffect::IsAnimatedAt(time);
    // A percent centre moves along with the rectangle, so the base answer is enough for it.
    if (IsCenterRelative() || (GetVisibilityState() & 2))
        return base;
    const PreparedPicture& in = IncomingPicture();
    const std::int32_t now[4] = {in.X, in.Y, in.Width, in.Height};
    if (m_HasPlacement && std::equal(now, now + 4, m_Placement))
        return base;
    m_HasPlacement = true;
    std::copy(now, now + 4, m_Placement);
    return true;
}

// ---- centre handle ------------------------------------------------------------------------------

int CRotateEffect::GetHandleHitCode(CPointD point, const CRectD& /*objectRect*/) {
    // With the centre hidden there is no handle to hit.
    if (!static_cast<CParameterButton*>(m_ShowCenter)->GetChecked())
        return -1;
    const double z = GetZoom();
    const CPointD c = CenterAt(CursorFrame());
    return qc::effects::geometry::CentreHitCode(*this, point, {c.x * z, c.y * z});
}

void CRotateEffect::BeginHandleDrag(int hitCode) {
    // Cleared first, so a drag on another handle leaves no values from an earlier one.
    m_DragStartX = m_DragStartY = 0;
    if (hitCode != 1)
        return;
    const bool relative = IsCenterRelative();
    CBaseParameter* px = relative ? m_CenterX : m_AbsCenterX;
    CBaseParameter* py = relative ? m_CenterY : m_AbsCenterY;
    const int t = CursorFrame();
    m_DragStartX = GetDoubleParamValueAt(px, t, GetDuration());
    m_DragStartY = GetDoubleParamValueAt(py, t, GetDuration());
    // The keys are remembered before the first move, while they still hold their values from
    // before the drag.
    AsDouble(px)->RememberKeyValues();
    AsDouble(py)->RememberKeyValues();
}

CRectD CRotateEffect::GetHandleFrame(int hitCode) const {
    if (hitCode != 1)
        return GetRectF();
    const CPointD c = CenterAt(CursorFrame());
    // An empty rectangle, as the handle is a point.
    return {c.x, c.y, c.x, c.y};
}

void CRotateEffect::DragHandleTo(int hitCode, double x, double y) {
    if (hitCode != 1)
        return;
    // Must pick the same pair as BeginHandleDrag, whose start values are passed on here; that call
    // therefore has to come first.
    const bool relative = IsCenterRelative();
    qc::effects::geometry::DragCentre(*this, relative ? m_CenterX : m_AbsCenterX,
                                      relative ? m_CenterY : m_AbsCenterY, m_DragStartX,
                                      m_DragStartY, relative, x, y);
}

void CRotateEffect::PostDrawServiceInRect(void* context, const CRectD& /*rect*/) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected() || !static_cast<CParameterButton*>(m_ShowCenter)->GetChecked())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    // Only the centre is multiplied by the zoom. Half the marker size is taken off each side to
    // put the marker's middle on the point.
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0, z = GetZoom();
    CPointD c =
        m_Frozen && IsCenterRelative() ? CPointD{m_FrozenX, m_FrozenY} : CenterAt(CursorFrame());
    c.x *= z;
    c.y *= z;
    DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
}

// ---- outline ------------------------------------------------------------------------------------

CPointD CRotateEffect::OutlineCenter(double zoom, const CRectD& rect) const {
    const int t = CursorFrame(), duration = GetDuration();
    // Pixel and frozen centres are scene values and need the zoom. The percent centre is taken
    // from the given rectangle, which is already at that scale, so multiplying it again would
    // misplace it.
    if (!IsCenterRelative())
        return {zoom * GetDoubleParamValueAt(m_AbsCenterX, t, duration),
                zoom * GetDoubleParamValueAt(m_AbsCenterY, t, duration)};
    if (m_Frozen)
        return {zoom * m_FrozenX, zoom * m_FrozenY};
    return {
        rect.left + GetDoubleParamValueAt(m_CenterX, t, duration) * (rect.right - rect.left) / 100,
        rect.top + GetDoubleParamValueAt(m_CenterY, t, duration) * (rect.bottom - rect.top) / 100};
}

void CRotateEffect::GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                               int /*midpoints*/) const {
    // The cast is needed because the update is called from a const method. Empty input, or a
    // failed update, leaves the points as they are.
    auto* self = const_cast<CRotateEffect*>(this);
    if (!self->UpdateShownAtCursor() || !points || points->empty())
        return;
    const CPointD c = OutlineCenter(zoom, rect);
    RotatePoints(AngleAt(CursorFrame()), c.x, c.y, points);
}

bool CRotateEffect::GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                                          int /*flag*/) {
    if (!UpdateShownAtCursor() || !points || points->empty() || !rect)
        return false;
    const CPointD c = OutlineCenter(zoom, *rect);
    // The negative angle undoes GetOutline when zoom, rectangle and cursor frame are the same.
    // False tells the caller that no point was mapped.
    RotatePoints(-AngleAt(CursorFrame()), c.x, c.y, points);
    return true;
}

void CRotateEffect::FreezeCenter() {
    // An absolute centre already stays put in the scene, so there is nothing to hold.
    if (!IsCenterRelative())
        return;
    const CRectD r = GetRectF();
    const int t = CursorFrame(), duration = GetDuration();
    // Stored in scene pixels, so a later change of the rectangle does not move it: 25 percent of
    // 200 stays at 50 even when the width grows to 400, until UnfreezeCenter.
    m_FrozenX = r.left + GetDoubleParamValueAt(m_CenterX, t, duration) * (r.right - r.left) / 100;
    m_FrozenY = r.top + GetDoubleParamValueAt(m_CenterY, t, duration) * (r.bottom - r.top) / 100;
    m_Frozen = true;
}
