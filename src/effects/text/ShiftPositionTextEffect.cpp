/*
 * Computes for each character a full displacement from its laid-out place and adds a share of it
 * that depends on the state of the character's unit. The schedule and the visiting of units come
 * from the base class; the mode row decides how the displacement is found. In the tracking mode
 * ApplyToText stores the point it used in m_BoundPos, and IsAnimatedAt compares the current point
 * with it. The remaining methods show the rows that fit the mode, draw the point's marker and let
 * the static point be dragged through m_ActiveHandle and m_Drag.
 */
#include "effects/text/ShiftPositionTextEffect.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/CanvasMarkers.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"

namespace {

constexpr double kTiny = 1e-11;

// Keeps the edge search in ApplyToText from dividing by zero. An angle of 180 gives a direction of
// 0 and a sine of exactly 0; the tiny divisor then makes the way to the top or bottom edge huge,
// so the side edge is chosen.
double NonZero(double x) {
    return x == 0 ? kTiny : x;
}

using namespace qc::params;
using Values = CShiftPositionTextEffect::Values;

constexpr const char* kDegrees = "\xC2\xB0";
constexpr const char* kOffset = "TextEffectMove_Offset";

constexpr ParamChoice kOffsets[] = {
    ChoiceKey("TextEffectMove.OffsetConstant", CShiftPositionTextEffect::kModeFixed),
    ChoiceKey("TextEffectMove.OffsetDynamic", CShiftPositionTextEffect::kModeEdge),
    ChoiceKey("TextEffectMove.OffsetStaticPoint", CShiftPositionTextEffect::kModeStaticPoint),
    ChoiceKey("Common.CoordType3", CShiftPositionTextEffect::kModeTrackingPoint)};

// Kept apart from kRows because the constructor declares the schedule rows between the two.
constexpr ParamDeclaration kHead[] = {
    Category("TextEffectAlpha_TextEffect")
        .TextKey("TextEffectMove.Settings", "Shift position text effect settings")
        .Expanded(),
};

// A coordinate of the static point, in hundredths of a percent of the object.
constexpr ParamDeclaration StaticPoint(const char* key, int textId) {
    // The default of 5000 is 50 %, the middle of the object.
    return Keyed(key, 5000)
        .Range(-100000, 100000)
        .Texts(textId, textId == 26517 ? "X" : "Y")
        .Divider(100, 1)
        .Edit(7)
        .Unit("%")
        .ValueType("Common.CoordType1")
        .Under(kOffset);
}

constexpr ParamDeclaration kRows[] = {
    Choice(kOffset, CShiftPositionTextEffect::kModeEdge)
        .TextKey("TextEffectMove.ModeOffset", "Initial symbol position")
        .Choices(kOffsets)
        .Expanded()
        .Into<&Values::mode>(),
    Keyed("TextEffectMove_AddAngle", 0)
        .Range(-3600, 3600)
        .TextKey("TextEffectMove.AddAngle", "Angle increase")
        .Divider(10, 1)
        .Edit(7)
        .Unit(kDegrees)
        .Under(kOffset)
        .Into<&Values::angleIncrease>(),
    Choice("TxtShift_BindTo", -1)
        .TextKey("Common.BindCoordTo", "Binding with point")
        .Flags(256)
        .Under(kOffset)
        .Into<&Values::bindTo>(),
    Keyed("TextEffectMove_Angle", 45)
        .Range(-360, 360)
        .TextKey("Angles.Angle", "Angle")
        .Edit(7)
        .Unit(kDegrees)
        .Under(kOffset)
        .Into<&Values::angle>(),
    Keyed("TextEffectMove_Length", 10000)
        .Range(0, 50000)
        .TextKey("Common.Distance", "Distance")
        .Divider(100, 1)
        .Edit(7)
        .Unit("%")
        .Under(kOffset)
        .Into<&Values::length>(),
    StaticPoint("TextEffectMove_StaticPointX", 26517).Into<&Values::staticX>(),
    StaticPoint("TextEffectMove_StaticPointY", 26518).Into<&Values::staticY>(),
    Button("TextEffectMove_ShowPoint", 1).Texts(20304, "Show point").Checked(1).Under(kOffset),
};

constexpr const ParamDeclaration& kMode = RowOf(kRows, kOffset);
constexpr const ParamDeclaration& kAddAngle = RowOf(kRows, "TextEffectMove_AddAngle");
constexpr const ParamDeclaration& kBindTo = RowOf(kRows, "TxtShift_BindTo");
constexpr const ParamDeclaration& kAngle = RowOf(kRows, "TextEffectMove_Angle");
constexpr const ParamDeclaration& kLength = RowOf(kRows, "TextEffectMove_Length");
constexpr const ParamDeclaration& kStaticX = RowOf(kRows, "TextEffectMove_StaticPointX");
constexpr const ParamDeclaration& kStaticY = RowOf(kRows, "TextEffectMove_StaticPointY");
constexpr const ParamDeclaration& kShowPoint = RowOf(kRows, "TextEffectMove_ShowPoint");

} // namespace

const ObjectClass CShiftPositionTextEffect::kClass{.id = 4001,
                                                   .setFlags = kTrackingBindKind,
                                                   .name = "CShiftPositionTextEffect",
                                                   .kind = {.flags = 0x22,
                                                            .command = 35215,
                                                            .name = "TextShiftPosition",
                                                            .icon = 5,
                                                            .color1 = 0x9F9EF0,
                                                            .order = 163}};

// The declaring calls run in the order heading, schedule, own rows, subset.
CShiftPositionTextEffect::CShiftPositionTextEffect() {
    InitClass(kClass);
    DeclareTextRows(kHead);
    DeclareScheduleRows();
    DeclareTextRows(kRows);
    DeclareSubsetRows();
}

int CShiftPositionTextEffect::GetShiftMode() const {
    return EnumValue(kMode);
}

CBaseParameter* CShiftPositionTextEffect::ShowPoint() const {
    return Declared(kShowPoint);
}

CPointD CShiftPositionTextEffect::GetShiftTargetPoint(const CRectD& rect, bool bound) const {
    if (bound) {
        const auto point =
            GetBoundTrackingPoint(const_cast<CShiftPositionTextEffect*>(this), EnumValue(kBindTo));
        return point ? *point : CPointD{0, 0};
    }
    int t = 0;
    // Without a cursor time the point is taken at time 0.
    if (!GetLocalCursorTime(&t))
        t = 0;
    const Values at = EvaluateDeclared<Values>(kRows, t);
    const double x = FiniteOr0(at.staticX), y = FiniteOr0(at.staticY);
    // With a rectangle from 20 to 220 and a stored 5000, x is 20 + 200 × 5000 / 10000 = 120.
    return {rect.left + (rect.right - rect.left) * x / 10000,
            rect.top + (rect.bottom - rect.top) * y / 10000};
}

CPointD CShiftPositionTextEffect::BoundTargetInLayout() const {
    // The tracked position is at the effect's zoom; the layout works unzoomed.
    const CPointD p = GetShiftTargetPoint(GetDrawRect(), true);
    const double zoom = GetZoom();
    // A zoom that is zero, negative or not finite counts as 1, so the division below stays usable.
    // At zoom 2, a point at 120 and a left edge of 20 give 60 - 20 = 40.
    const double z = std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
    const CRectD rect = GetDrawRect();
    return {p.x / z - rect.left, p.y / z - rect.top};
}

bool CShiftPositionTextEffect::IsAnimatedAt(int frame) const {
    if (GetShiftMode() == kModeTrackingPoint && IsVisible()) {
        const CPointD now = BoundTargetInLayout();
        // The stored point isn't updated here, so the answer stays true until ApplyToText has laid
        // the text out with the new point.
        if (!(now == m_BoundPos))
            return true;
    }
    return CBaseTextEffect::IsAnimatedAt(frame);
}

void CShiftPositionTextEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseTextEffect::FillPropertyGrid(context);
    UpdateShiftItems();
    UpdateBindList();
}

int CShiftPositionTextEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CBaseTextEffect::OnPropertyChanged(change);
    if (ChangeFrom(change, kMode)) {
        UpdateShiftItems();
        UpdateBindList();
    }
    // The button doubles as a check box: each change coming from it flips the state that drawing
    // and hit testing read.
    if (CBaseParameter* show = ShowPoint(); show && ChangeFrom(change, show))
        show->SetChecked(show->GetChecked() ? 0 : 1);
    return result;
}

void CShiftPositionTextEffect::UpdateShiftItems() {
    const int mode = GetShiftMode();
    const bool point = mode == kModeStaticPoint, tracking = mode == kModeTrackingPoint;
    SetRowHidden(kBindTo, !tracking);
    for (const ParamDeclaration* row : {&kShowPoint, &kStaticX, &kStaticY})
        SetRowHidden(*row, !point);
    // Angle, increase and distance are used only in the fixed and edge modes; a point mode takes
    // the whole displacement from its target.
    for (const ParamDeclaration* row : {&kAddAngle, &kAngle, &kLength})
        SetRowHidden(*row, point || tracking);
}

void CShiftPositionTextEffect::UpdateBindList() {
    auto* bind = dynamic_cast<CParameterEnum*>(Declared(kBindTo));
    if (!bind)
        return;
    if (GetShiftMode() != kModeTrackingPoint) {
        bind->SetItemHidden(true);
        return;
    }
    FillBindTargetEnum(GetContainer(), bind, false);
    // The list may be filled while the row isn't in a grid, and then there is no item to refresh.
    if (bind->GetGridItem())
        bind->FillGridItem();
}

void CShiftPositionTextEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    // The cast is unchecked, so the caller has to pass a CBufferedImage or null.
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const int mode = GetShiftMode();
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    if (mode == kModeTrackingPoint) {
        const auto bound = GetShownBoundTrackingPoint(this, EnumValue(kBindTo));
        if (bound)
            DrawMarkerOutlines(*image,
                               {{bound->x - hx, bound->y - hy, bound->x + hx, bound->y + hy}}, {});
    } else if (mode == kModeStaticPoint && ShowPoint() && ShowPoint()->GetChecked()) {
        const CPointD c = GetShiftTargetPoint(rect, false);
        DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
    }
}

int CShiftPositionTextEffect::GetHitCodeInRect(POINT point, const RECT& rect,
                                               const IDiagramEditor* editor) const {
    return GetPointHit(point, rect, editor) > 0 ? qc::pointhandle::kHitHandle : 0;
}

int CShiftPositionTextEffect::GetPointHit(POINT point, const RECT& rect,
                                          const IDiagramEditor*) const {
    // The same conditions as for drawing the static point's marker, selection aside, so a handle
    // that is switched off can't be hit.
    if (GetShiftMode() != kModeStaticPoint || !ShowPoint() || !ShowPoint()->GetChecked())
        return -1;
    const CRectD r{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    return qc::pointhandle::HitTest(point, GetShiftTargetPoint(r, false), GetSelectionMarkerSize());
}

CRectD CShiftPositionTextEffect::GetFrameRect() const {
    // Only while the handle is active does the frame shrink to the point, so that a drag moves the
    // point; otherwise it is the object's own rectangle.
    if (m_ActiveHandle != qc::pointhandle::kHandle)
        return GetRectF();
    const CPointD c = GetShiftTargetPoint(GetRectF(), false);
    return {c.x, c.y, c.x, c.y};
}

void CShiftPositionTextEffect::BeginPointDrag(int point) {
    // Starts from a fresh state so that nothing of the last drag carries over.
    m_Drag = {};
    m_Drag.reference[0] = m_Drag.reference[1] = 1.0;
    m_ActiveHandle = point;
    if (point == qc::pointhandle::kHandle)
        qc::pointhandle::BeginDrag(*this, Declared(kStaticX), Declared(kStaticY), false, &m_Drag);
}

// Only the left and top are used, as the frame of the handle is a rectangle of no size.
void CShiftPositionTextEffect::DragPoint(int point, const CRectD& rect) {
    if (point == qc::pointhandle::kHandle)
        qc::pointhandle::MoveHandle(*this, Declared(kStaticX), Declared(kStaticY), false, m_Drag,
                                    rect.left, rect.top);
}

void CShiftPositionTextEffect::EndPointDrag(int) {
    m_ActiveHandle = -1;
}

std::vector<std::int32_t> CShiftPositionTextEffect::GetSubSelection(bool kind) const {
    if (!kind)
        return {};
    return {EnumValue(kBindTo)};
}

void CShiftPositionTextEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool kind) {
    // An empty list unbinds by storing -1, the row's default; of several ids only the first
    // counts.
    if (kind)
        if (CBaseParameter* bind = Declared(kBindTo))
            bind->SetKeyValue(0, ids.empty() ? std::int32_t(-1) : ids.front());
}

bool CShiftPositionTextEffect::ApplyToText(richtext::TextEffectLayoutContext& context) {
    if (!StartUnitLayout(context))
        return false;
    TextSchedule s;
    // Without a schedule the characters stay where they are, which still counts as success and not
    // as a refusal.
    if (!BuildSchedule(context, s))
        return true;
    const int v = s.virtualFrame;
    const int mode = GetShiftMode();
    // The object sizes carry 12 fractional bits: 240 << 12 becomes 240.0.
    const double W = double(context.objectWidth) / 4096.0;
    const double H = double(context.objectHeight) / 4096.0;
    const Values at = EvaluateDeclared<Values>(kRows, v);
    const double k = FiniteOr0(at.length) / 10000;
    // The angle tells where the characters come from, with y growing downwards: 0 is the left, 90
    // above, and the default 45 the upper left, since cos 135° and -sin 135° are both about -0.71.
    const double theta = (180.0 - FiniteOr0(at.angle)) * std::numbers::pi / 180;
    // Stored in tenths of a degree and multiplied by the character's index in the whole text, not
    // in its unit: a stored 100 turns character 3 by 30 degrees.
    const double delta = FiniteOr0(at.angleIncrease) / 10 * std::numbers::pi / 180;
    const bool turning = (mode == kModeFixed || mode == kModeEdge) && delta != 0;
    CPointD target{0, 0};
    if (mode == kModeStaticPoint) {
        // Relative to the object's corner and at the schedule's frame, unlike GetShiftTargetPoint,
        // which adds the rectangle's origin and uses the cursor time.
        target = {W * FiniteOr0(at.staticX) / 10000, H * FiniteOr0(at.staticY) / 10000};
    } else if (mode == kModeTrackingPoint) {
        target = BoundTargetInLayout();
        // Remembered for IsAnimatedAt; without it every later check would still see a moved point.
        m_BoundPos = target;
    }
    auto& chars = *context.chars;
    auto offsetOf = [&](int i) -> CPointD {
        const richtext::typeCharProperties& r = chars[std::size_t(i)];
        if (mode == kModeStaticPoint || mode == kModeTrackingPoint)
            return {target.x - r.x, target.y - r.y};
        const double angle = turning ? theta + i * delta : theta;
        const double c = std::cos(angle), sn = -std::sin(angle);
        if (mode == kModeFixed) {
            const double length = k * std::sqrt(W * W + H * H);
            return {length * c, length * sn};
        }
        if (mode != kModeEdge)
            return {0, 0};
        // The distances that take the character just out of the object: leftwards its own advance
        // is added so that its right side clears the edge, rightwards its origin lands on the
        // edge.
        const double X = c < 0 ? -(double(r.advance) + r.x) : W - r.x;
        const double Y =
            sn < 0 ? -double(r.y) : std::abs(double(r.cellHeight)) + (H - r.y) + r.ascent;
        const double cx = NonZero(c), sy = NonZero(sn);
        // Follows the direction to whichever edge is reached first. At angle 45, a character at
        // (100, 50) with advance 24 has X = -124 and Y = -50, so the ways are about 175 and 71;
        // the top edge wins, and at 100 % distance the offset is (-50, -50).
        if (std::fabs(Y / sy) > std::fabs(X / cx))
            return {k * X, k * std::fabs(X / cx) * sn};
        return {k * std::fabs(Y / sy) * c, k * Y};
    };
    VisitUnits(context, s, [&](const TextUnitVisit& u) {
        // 1 is fully displaced, 0 in place. Direction 0 brings waiting units in, direction 1 takes
        // finished ones out. Inside the window a rho of 0.25 leaves a quarter of the displacement
        // in direction 0 and three quarters in direction 1.
        double share = 0;
        switch (u.state) {
        case TextUnitState::Finished:
            share = s.direction == 1 ? 1 : 0;
            break;
        case TextUnitState::InWindow:
            share = s.direction == 0 ? u.rho : 1 - u.rho;
            break;
        case TextUnitState::Waiting:
            share = s.direction == 0 ? 1 : 0;
            break;
        }
        if (share == 0)
            return;
        for (int i = u.first; i <= u.last; ++i) {
            // Taken before x and y are changed, because the displacement depends on the
            // character's current position.
            const CPointD o = offsetOf(i);
            richtext::typeCharProperties& r = chars[std::size_t(i)];
            // The bound keeps the rounded step within 32 bits. Adding to the position keeps shifts
            // that were already in the record.
            r.x += std::int32_t(std::lround(std::clamp(share * o.x, -1e9, 1e9)));
            r.y += std::int32_t(std::lround(std::clamp(share * o.y, -1e9, 1e9)));
        }
    });
    return true;
}
