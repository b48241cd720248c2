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

double NonZero(double x) {
    return x == 0 ? kTiny : x;
}

} // namespace

CShiftPositionTextEffect::CShiftPositionTextEffect() {
    SetClassId(4001);
    SetType(qc::base::GetClassDisplayName(4001, true));
    AddKindFlags(kTrackingBindKind);
    CBaseParameter* category =
        AddCategory("TextEffectAlpha_TextEffect", "Shift position text effect settings",
                    "TextEffectMove.Settings");
    AddCommonParameters(category, 1);
    m_Offset = AddEnumeration(category, "TextEffectMove_Offset", "Initial symbol position", 1,
                              "TextEffectMove.ModeOffset", 0,
                              {{"TextEffectMove.OffsetConstant", kModeFixed},
                               {"TextEffectMove.OffsetDynamic", kModeEdge},
                               {"TextEffectMove.OffsetStaticPoint", kModeStaticPoint},
                               {"Common.CoordType3", kModeTrackingPoint}});
    m_AddAngle = AddLong(m_Offset, "TextEffectMove_AddAngle", "Angle increase", 0, 0, -3600, 3600,
                         10, 7, false, "\xC2\xB0", "TextEffectMove.AddAngle");
    auto bind =
        std::make_unique<CParameterEnum>(m_Offset, -1, "TxtShift_BindTo", "Binding with point");
    bind->SetTextsByKey("Common.BindCoordTo");
    bind->SetFlags(256);
    m_BindTo = AddParam(std::move(bind));
    m_Angle = AddLong(m_Offset, "TextEffectMove_Angle", "Angle", 45, 45, -360, 360, 0, 7, false,
                      "\xC2\xB0", "Angles.Angle");
    m_Length = AddLong(m_Offset, "TextEffectMove_Length", "Distance", 10000, 10000, 0, 50000, 100,
                       7, false, "%", "Common.Distance");
    m_StaticX = AddLong(m_Offset, "TextEffectMove_StaticPointX", "X", 5000, 5000, -100000, 100000,
                        100, 7, false, "%", nullptr, 26517);
    m_StaticX->SetValueTypeName("Common.CoordType1");
    m_StaticY = AddLong(m_Offset, "TextEffectMove_StaticPointY", "Y", 5000, 5000, -100000, 100000,
                        100, 7, false, "%", nullptr, 26518);
    m_StaticY->SetValueTypeName("Common.CoordType1");
    auto show =
        std::make_unique<CParameterButton>(m_Offset, 1, "TextEffectMove_ShowPoint", "Show point");
    show->SetTextsById(20304);
    show->SetChecked(1);
    m_ShowPoint = AddParam(std::move(show));
    AddCommonParameters(category, 0);
}

CPointD CShiftPositionTextEffect::GetShiftTargetPoint(const CRectD& rect, bool bound) const {
    if (bound) {
        const auto point =
            GetBoundTrackingPoint(const_cast<CShiftPositionTextEffect*>(this), EnumValue(m_BindTo));
        return point ? *point : CPointD{0, 0};
    }
    int t = 0;
    if (!GetLocalCursorTime(&t))
        t = 0;
    const double x = ValueAt(m_StaticX, t), y = ValueAt(m_StaticY, t);
    return {rect.left + (rect.right - rect.left) * x / 10000,
            rect.top + (rect.bottom - rect.top) * y / 10000};
}

CPointD CShiftPositionTextEffect::BoundTargetInLayout() const {
    // The tracked position is at the effect's zoom; the layout works unzoomed.
    const CPointD p = GetShiftTargetPoint(GetDrawRect(), true);
    const double zoom = GetZoom();
    const double z = std::isfinite(zoom) && zoom > 0 ? zoom : 1.0;
    const CRectD rect = GetDrawRect();
    return {p.x / z - rect.left, p.y / z - rect.top};
}

bool CShiftPositionTextEffect::IsAnimatedAt(int frame) const {
    if (GetShiftMode() == kModeTrackingPoint && IsVisible()) {
        const CPointD now = BoundTargetInLayout();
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
    if (ChangeFrom(change, m_Offset)) {
        UpdateShiftItems();
        UpdateBindList();
    }
    if (ChangeFrom(change, m_ShowPoint))
        m_ShowPoint->SetChecked(m_ShowPoint->GetChecked() ? 0 : 1);
    return result;
}

void CShiftPositionTextEffect::UpdateShiftItems() {
    const int mode = GetShiftMode();
    const bool point = mode == kModeStaticPoint, tracking = mode == kModeTrackingPoint;
    m_BindTo->SetItemHidden(!tracking);
    for (CBaseParameter* p : {m_ShowPoint, m_StaticX, m_StaticY})
        p->SetItemHidden(!point);
    for (CBaseParameter* p : {m_AddAngle, m_Angle, m_Length})
        p->SetItemHidden(point || tracking);
}

void CShiftPositionTextEffect::UpdateBindList() {
    auto* bind = static_cast<CParameterEnum*>(m_BindTo);
    if (GetShiftMode() != kModeTrackingPoint) {
        bind->SetItemHidden(true);
        return;
    }
    FillBindTargetEnum(GetContainer(), bind, false);
    if (bind->GetGridItem())
        bind->FillGridItem();
}

void CShiftPositionTextEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const int mode = GetShiftMode();
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    if (mode == kModeTrackingPoint) {
        const auto bound = GetShownBoundTrackingPoint(this, EnumValue(m_BindTo));
        if (bound)
            DrawMarkerOutlines(*image,
                               {{bound->x - hx, bound->y - hy, bound->x + hx, bound->y + hy}}, {});
    } else if (mode == kModeStaticPoint && m_ShowPoint->GetChecked()) {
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
    if (GetShiftMode() != kModeStaticPoint || !m_ShowPoint->GetChecked())
        return -1;
    const CRectD r{double(rect.left), double(rect.top), double(rect.right), double(rect.bottom)};
    return qc::pointhandle::HitTest(point, GetShiftTargetPoint(r, false), GetSelectionMarkerSize());
}

CRectD CShiftPositionTextEffect::GetFrameRect() const {
    if (m_ActiveHandle != qc::pointhandle::kHandle)
        return GetRectF();
    const CPointD c = GetShiftTargetPoint(GetRectF(), false);
    return {c.x, c.y, c.x, c.y};
}

void CShiftPositionTextEffect::BeginPointDrag(int point) {
    m_Drag = {};
    m_Drag.reference[0] = m_Drag.reference[1] = 1.0;
    m_ActiveHandle = point;
    if (point == qc::pointhandle::kHandle)
        qc::pointhandle::BeginDrag(*this, m_StaticX, m_StaticY, false, &m_Drag);
}

void CShiftPositionTextEffect::DragPoint(int point, const CRectD& rect) {
    if (point == qc::pointhandle::kHandle)
        qc::pointhandle::MoveHandle(*this, m_StaticX, m_StaticY, false, m_Drag, rect.left,
                                    rect.top);
}

void CShiftPositionTextEffect::EndPointDrag(int) {
    m_ActiveHandle = -1;
}

std::vector<std::int32_t> CShiftPositionTextEffect::GetSubSelection(bool kind) const {
    if (!kind)
        return {};
    return {EnumValue(m_BindTo)};
}

void CShiftPositionTextEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool kind) {
    if (kind)
        m_BindTo->SetKeyValue(0, ids.empty() ? std::int32_t(-1) : ids.front());
}

bool CShiftPositionTextEffect::ApplyToText(richtext::TextEffectLayoutContext& context) {
    if (!StartUnitLayout(context))
        return false;
    TextSchedule s;
    if (!BuildSchedule(context, s))
        return true;
    const int v = s.virtualFrame;
    const int mode = GetShiftMode();
    const double W = double(context.objectWidth) / 4096.0;
    const double H = double(context.objectHeight) / 4096.0;
    const double k = ValueAt(m_Length, v) / 10000;
    const double theta = (180.0 - ValueAt(m_Angle, v)) * std::numbers::pi / 180;
    const double delta = ValueAt(m_AddAngle, v) / 10 * std::numbers::pi / 180;
    const bool turning = (mode == kModeFixed || mode == kModeEdge) && delta != 0;
    CPointD target{0, 0};
    if (mode == kModeStaticPoint) {
        target = {W * ValueAt(m_StaticX, v) / 10000, H * ValueAt(m_StaticY, v) / 10000};
    } else if (mode == kModeTrackingPoint) {
        target = BoundTargetInLayout();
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
        const double X = c < 0 ? -(double(r.advance) + r.x) : W - r.x;
        const double Y =
            sn < 0 ? -double(r.y) : std::abs(double(r.cellHeight)) + (H - r.y) + r.ascent;
        const double cx = NonZero(c), sy = NonZero(sn);
        if (std::fabs(Y / sy) > std::fabs(X / cx))
            return {k * X, k * std::fabs(X / cx) * sn};
        return {k * std::fabs(Y / sy) * c, k * Y};
    };
    VisitUnits(context, s, [&](const TextUnitVisit& u) {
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
            const CPointD o = offsetOf(i);
            richtext::typeCharProperties& r = chars[std::size_t(i)];
            r.x += std::int32_t(std::lround(std::clamp(share * o.x, -1e9, 1e9)));
            r.y += std::int32_t(std::lround(std::clamp(share * o.y, -1e9, 1e9)));
        }
    });
    return true;
}
