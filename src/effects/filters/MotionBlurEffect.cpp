#include "effects/filters/MotionBlurEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <numbers>

#include "effects/filters/CanvasMarkers.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItem.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

using qc::effects::EffectParam;
using qc::effects::EffectParamKind;
using qc::effects::LegacyPair;
using qc::effects::RoundAway;
using qc::effects::ShaderVector;

namespace {

const FMTID kLegacySection = {
    0x6EC5115A, 0x939F, 0x4491, {0x89, 0x76, 0x78, 0xFF, 0x76, 0x56, 0xE0, 0xF3}};
constexpr std::array kLegacyPairs{LegacyPair{"BegLevel", "EndLevel", "Levels"},
                                  LegacyPair{"BegAngle", "EndAngle", "Angle"}};

constexpr EffectParam Long(const char* key, int textId, const char* caption, std::int32_t value,
                           std::int32_t minimum, std::int32_t maximum, const char* unit) {
    return EffectParam{
        key, EffectParamKind::Long, textId, caption, value, minimum, maximum, unit, 0, 7};
}

int Round(double v) {
    return std::isfinite(v) ? RoundAway(std::clamp(v, -1e9, 1e9)) : 0;
}

void Hide(CBaseParameter* p, bool hidden) {
    if (p && p->GetGridItem())
        p->GetGridItem()->SetHidden(hidden);
}

bool g_loggedNoKeyOps = false;

} // namespace

CMotionBlurEffect::CMotionBlurEffect()
    : CEffectMember(1202,
                    EffectParam{"MBlurSettings", EffectParamKind::Category, 26510,
                                "Motion blur effect settings"},
                    0x10800000, true) {
    CBaseParameter* category = FindParameter("MBlurSettings");
    auto add = [this](std::unique_ptr<CBaseParameter> p) {
        return InsertParameter(int(GetParameters().size()), std::move(p));
    };
    auto type = std::make_unique<CParameterEnum>(category, 0, "MotionType", "Motion type");
    type->SetTextsById(26513);
    type->AddItem("Linear motion", 0)->AddItem("Radial motion", 1)->AddItem("Zoom motion", 2);
    m_MotionType = static_cast<CParameterEnum*>(add(std::move(type)));
    static constexpr std::array kValues{
        Long("Levels", 26511, "Blur distances", 10, 0, 1024, "px"),
        Long("ZoomDistance", 26511, "Blur distances", 10, -1024, 1024, "px"),
        Long("Angle", 26512, "Blur angles", 0, 0, 360, "\xC2\xB0"),
        Long("RadialAngle", 26512, "Blur angles", 0, -90, 90, "\xC2\xB0")};
    qc::effects::CreateEffectParameters(*this, kValues);
    auto coord =
        std::make_unique<CParameterEnum>(category, 0, "MBlur_CoordType", "Center coordinate type");
    coord->SetTextsByKey("Common.CenterCoordTypes");
    coord->AddItemByKey("Common.CoordType1", 0)->AddItemByKey("Common.CoordType3", 10);
    coord->SetState(kStateExpanded, true);
    m_CoordType = static_cast<CParameterEnum*>(add(std::move(coord)));
    auto bind =
        std::make_unique<CParameterEnum>(m_CoordType, -1, "MBlur_BindTo", "Binding with point");
    bind->SetTextsByKey("Common.BindCoordTo");
    bind->SetFlags(256);
    m_BindTo = static_cast<CParameterEnum*>(add(std::move(bind)));
    for (auto [key, id, caption, slot] : {std::tuple{"CenterX", 26517, "Center X", &m_CenterX},
                                          std::tuple{"CenterY", 26518, "Center Y", &m_CenterY}}) {
        auto c = std::make_unique<CParameterComplexDouble>(m_CoordType, 50.0, key, caption);
        c->SetRange(-10000.0, 10000.0);
        c->SetDisplayDivider(100);
        c->SetDividerAndStepRatio(1000, 0.1);
        c->SetTextsById(id);
        c->SetUnit("%");
        c->SetValueTypeName("Common.CoordType1");
        c->SetEditFlags(7);
        *slot = add(std::move(c));
    }
    auto show = std::make_unique<CParameterButton>(category, 1, "ShowCenter", "Show center");
    show->SetTextsById(20304);
    show->SetChecked(1);
    m_ShowCenter = add(std::move(show));
}

bool CMotionBlurEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kLegacySection, kLegacyPairs);
}

CRectD CMotionBlurEffect::ObjectRect() const {
    if (const CBaseObject* parent = GetParentObject())
        return parent->GetRectF();
    return GetRectF();
}

std::optional<CPointD> CMotionBlurEffect::BoundCenter(double width, double height) const {
    (void)width;
    (void)height;
    const int target = SwitchAt(m_BindTo);
    auto point = GetBoundTrackingPoint(const_cast<CMotionBlurEffect*>(this), target);
    if (!point)
        return std::nullopt;
    const CRectD rect = ObjectRect();
    const double zoom = GetZoom();
    return CPointD{double(float(point->x)) - rect.left * zoom,
                   double(float(point->y)) - rect.top * zoom};
}

bool CMotionBlurEffect::IsAnimatedAt(int time) const {
    if (IsVisible() && SwitchAt(m_CoordType) == 10) {
        const auto bound = BoundCenter(0, 0);
        const CPointD c = bound ? *bound : CPointD{-1e299, -1e299};
        if (!(c == m_LastBound))
            return true;
    }
    return CFilterEffect::IsAnimatedAt(time);
}

void CMotionBlurEffect::DrawAdjustments(CBufferedImage& source) {
    m_Margins = {};
    m_LinearSamples = 0;
    const double W = source.Width(), H = source.Height();
    double cx = 0, cy = 0;
    if (SwitchAt(m_CoordType) == 10) {
        const auto bound = BoundCenter(W, H);
        m_LastBound = bound ? *bound : CPointD{-1e299, -1e299};
        cx = bound ? bound->x : W / 2;
        cy = bound ? bound->y : H / 2;
    } else {
        cx = GetDoubleParamValueAt(m_CenterX, CurrentFrame(), GetDuration()) * W / 100;
        cy = GetDoubleParamValueAt(m_CenterY, CurrentFrame(), GetDuration()) * H / 100;
    }
    if (!std::isfinite(cx) || !std::isfinite(cy)) {
        cx = W / 2;
        cy = H / 2;
    }
    const double zoom = GetZoom();
    switch (SwitchAt(m_MotionType)) {
    case 1:
        DrawRadial(source, cx, cy, ValueAt(FindParameter("RadialAngle")));
        break;
    case 2:
        DrawZoom(source, cx, cy, ValueAt(FindParameter("ZoomDistance")) * zoom);
        break;
    default:
        DrawLinear(source, ValueAt(FindParameter("Levels")) * zoom,
                   ValueAt(FindParameter("Angle")));
        break;
    }
}

void CMotionBlurEffect::SplitMargin(int total, int* first, int* second) {
    const int sum = *first + *second;
    *first = sum < 1 ? total : int((std::int64_t(total) * *first) / sum);
    *second = total - *first;
}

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
    auto margin = [](double v) { return int(std::clamp(v + 0.99999, 0.0, 1e6)); };
    m.left = margin(-std::min(minX, 0.0));
    m.right = margin(std::max(maxX, W) - W);
    m.top = margin(-std::min(minY, 0.0));
    m.bottom = margin(std::max(maxY, H) - H);
    const double zoom = GetZoom();
    if (ExtendSizeX() > 0.000001)
        SplitMargin(Round(zoom * ExtendSizeX()), &m.left, &m.right);
    if (ExtendSizeY() > 0.000001)
        SplitMargin(Round(zoom * ExtendSizeY()), &m.top, &m.bottom);
    return m;
}

void CMotionBlurEffect::Finish(const CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    if (ImageHoldsPicture(own))
        own.SetOpaque(source.IsOpaque() && !m_Margins.Any());
}

bool CMotionBlurEffect::RunGpu(CBufferedImage& source, int mode, int count, float x, float y,
                               float z, double cx, double cy, const char* name) {
    if (!GpuRequested())
        return false;
    const int W = ResultWidth(), H = ResultHeight();
    const bool margins = m_Margins.Any();
    auto pass = MakePass(1036, "GL_SHADER_MOTION_BLUR");
    pass.withAlpha = false;
    pass.ints = {{"iCount", count}, {"iMode", mode}};
    pass.vectors.push_back({"v3Params", x, y, z});
    if (mode == 1) {
        const double a = (180 - ValueAt(FindParameter("Angle"))) * std::numbers::pi / 180;
        pass.vectors.push_back(
            ShaderVector{"v2Sub", float(std::cos(a)), float(-std::sin(a)), 0, 2});
    } else {
        const double sx = margins ? m_Margins.left + cx : cx;
        const double sy = margins ? m_Margins.bottom + source.Height() - cy : H - cy;
        pass.vectors.push_back(ShaderVector{"v2First", float(sx), float(sy), 0, 2});
    }
    pass.vectors.push_back(
        margins ? ShaderVector{"v2Res0", float(source.Width()), float(source.Height()), 0, 2}
                : ShaderVector{"v2Res0", float(W), float(H), 0, 2});
    pass.vectors.push_back(
        margins ? ShaderVector{"v3Borders", float(m_Margins.left), float(m_Margins.bottom), 1}
                : ShaderVector{"v3Borders", 0, 0, 0});
    pass.rebindUniforms = true;
    if (CFilterEffect::RunGpu(pass, source, W, H, name)) {
        Finish(source);
        return true;
    }
    return false;
}

void CMotionBlurEffect::DrawLinear(CBufferedImage& source, double distance, double angle) {
    CBufferedImage& own = GetBufferedImage();
    const int n = Round(distance);
    if (KernelContext().opacity16 == 0 || n == 0) {
        own.Release();
        return;
    }
    const double c = 180 - angle;
    const double a = c * std::numbers::pi / 180;
    if (ExtendBoundsOn()) {
        const double zoom = GetZoom();
        int ex = Round(zoom * ExtendSizeX()), ey = Round(zoom * ExtendSizeY());
        if (!(ExtendSizeX() >= 0.000001))
            ex = int(std::fabs(std::cos(a)) * n);
        if (!(ExtendSizeY() >= 0.000001))
            ey = int(std::fabs(std::sin(a)) * n);
        (std::cos(a) >= 0 ? m_Margins.left : m_Margins.right) = std::max(ex, 0);
        (std::sin(a) >= 0 ? m_Margins.top : m_Margins.bottom) = std::max(ey, 0);
    }
    GrowResult(m_Margins.left, m_Margins.top, m_Margins.right, m_Margins.bottom);
    m_LinearSamples = std::clamp(n, 1, 255);
    if (RunGpu(source, 1, m_LinearSamples, m_Margins.Any() ? 1.f : 0.f,
               float(KernelContext().opacity), float(m_LinearSamples), 0, 0,
               "Motion blur effect (linear)"))
        return;
    if (!PrepareCpuTarget(source, "CMotionBlurEffect", false, false) ||
        !source.LinearBlurTo(own, c, n, KernelContext().opacity16)) {
        own.Release();
        ResetResultPlacement();
        return;
    }
    Finish(source);
}

void CMotionBlurEffect::DrawRadial(CBufferedImage& source, double cx, double cy, double degrees) {
    CBufferedImage& own = GetBufferedImage();
    if (KernelContext().opacity16 == 0 || !(std::fabs(degrees) >= 0.000001)) {
        own.Release();
        return;
    }
    const double a = degrees * std::numbers::pi / 180;
    m_Margins = CornerMargins(source.Width(), source.Height(), [&](CPointD p) {
        const double dx = p.x - cx, dy = p.y - cy;
        const double r = std::hypot(dx, dy), t = std::atan2(dy, dx) - a;
        return CPointD{cx + r * std::cos(t), cy + r * std::sin(t)};
    });
    GrowResult(m_Margins.left, m_Margins.top, m_Margins.right, m_Margins.bottom);
    if (RunGpu(source, 2, 1, float(std::fabs(a)), float(KernelContext().opacity), float(a), cx, cy,
               "Motion blur effect (radial)"))
        return;
    if (!PrepareCpuTarget(source, "CMotionBlurEffect", false, false) ||
        !source.RadialBlurTo(own, degrees, cx + m_Margins.left, cy + m_Margins.top, m_Margins.left,
                             m_Margins.top, KernelContext().opacity16)) {
        own.Release();
        ResetResultPlacement();
        return;
    }
    Finish(source);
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
    if (n > 0) {
        const double R = std::hypot(W, H) / 2;
        const double s = R > 0 ? (R - std::trunc(n * R / 256)) / R : 1;
        // At 256 pixels and beyond the rays meet in the centre: the picture keeps its size.
        if (s > 0)
            m_Margins = CornerMargins(W, H, [&](CPointD p) {
                return CPointD{cx + (p.x - cx) / s, cy + (p.y - cy) / s};
            });
    }
    GrowResult(m_Margins.left, m_Margins.top, m_Margins.right, m_Margins.bottom);
    const float s = amount > 0 ? float(1 - amount / 256) : float(1 / (1 + amount / 256));
    if (RunGpu(source, 3, 1, 1, float(KernelContext().opacity), s, cx, cy,
               "Motion blur effect (zoom)"))
        return;
    if (!PrepareCpuTarget(source, "CMotionBlurEffect", false, false) ||
        !source.ZoomBlurTo(own, n, cx + m_Margins.left, cy + m_Margins.top, m_Margins.left,
                           m_Margins.top, KernelContext().opacity16)) {
        own.Release();
        ResetResultPlacement();
        return;
    }
    Finish(source);
}

// ---- grid ---------------------------------------------------------------------------------------

void CMotionBlurEffect::ShowRows() {
    const int type = SwitchAt(m_MotionType);
    const bool bound = SwitchAt(m_CoordType) == 10;
    Hide(FindParameter("Levels"), type != 0);
    Hide(FindParameter("Angle"), type != 0);
    Hide(FindParameter("RadialAngle"), type != 1);
    Hide(FindParameter("ZoomDistance"), type != 2);
    Hide(m_BindTo, !bound);
    Hide(m_CenterX, bound);
    Hide(m_CenterY, bound);
    Hide(m_ShowCenter, bound);
    if (bound)
        FillBindTargetEnum(GetContainer(), m_BindTo, false);
}

void CMotionBlurEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    ShowRows();
}

bool CMotionBlurEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool more = CFilterEffect::OnPropertyChanged(item);
    if (item == m_ShowCenter)
        m_ShowCenter->SetChecked(m_ShowCenter->GetChecked() ? 0 : 1);
    if (item == m_MotionType || item == m_CoordType)
        ShowRows();
    return more;
}

std::vector<std::int32_t> CMotionBlurEffect::GetSubSelection(bool want) const {
    if (!want)
        return {};
    return {SwitchAt(m_BindTo)};
}

void CMotionBlurEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) {
    if (apply)
        m_BindTo->SetKeyValue(0, ids.empty() ? std::int32_t(-1) : ids.front());
}

// ---- centre handle ------------------------------------------------------------------------------

CPointD CMotionBlurEffect::CenterOnCanvas(const CRectD& r) const {
    int t = 0;
    GetLocalCursorTime(&t);
    const int duration = GetDuration();
    if (t < 0 || t >= std::max(duration, 1))
        t = 0;
    return {r.left + GetDoubleParamValueAt(m_CenterX, t, duration) * (r.right - r.left) / 100,
            r.top + GetDoubleParamValueAt(m_CenterY, t, duration) * (r.bottom - r.top) / 100};
}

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

int CMotionBlurEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    if (!m_ShowCenter->GetChecked() || SwitchAt(m_CoordType) == 10)
        return -1;
    const CPointD c = CenterOnCanvas(objectRect);
    const SIZE marker = GetSelectionMarkerSize();
    const double left = std::round(c.x - marker.cx / 2), top = std::round(c.y - marker.cy / 2);
    const double right = std::round(c.x + marker.cx / 2), bottom = std::round(c.y + marker.cy / 2);
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom ? 1 : -1;
}

void CMotionBlurEffect::BeginHandleDrag(int hitCode) {
    m_DragStartX = m_DragStartY = 0;
    if (hitCode != 1)
        return;
    int t = 0;
    GetLocalCursorTime(&t);
    m_DragStartX = GetDoubleParamValueAt(m_CenterX, t, GetDuration());
    m_DragStartY = GetDoubleParamValueAt(m_CenterY, t, GetDuration());
    static_cast<CParameterComplexDouble*>(m_CenterX)->RememberKeyValues();
    static_cast<CParameterComplexDouble*>(m_CenterY)->RememberKeyValues();
}

void CMotionBlurEffect::DragHandleTo(int hitCode, double x, double y) {
    if (hitCode != 1)
        return;
    int t = 0;
    GetLocalCursorTime(&t);
    const int duration = GetDuration();
    const int last = duration < 2 ? 1 : duration - 1;
    bool needed = false;
    IKeyPointOps* ops = GetKeyPointOps();
    if (ops) {
        ops->NeedsKeyPointAtTime(t, last, m_CenterX, &needed);
        ops->NeedsKeyPointAtTime(t, last, m_CenterY, &needed);
    } else {
        needed = m_CenterX->GetChangingMode() != 0 || m_CenterY->GetChangingMode() != 0;
    }
    if (needed) {
        if (!ops) {
            if (!g_loggedNoKeyOps)
                QC_LOG_ERROR("CMotionBlurEffect: no key point operations for a drag at a frame");
            g_loggedNoKeyOps = true;
            return;
        }
        ops->AddKeyPointIfMissing(t, last, m_CenterX, m_DragStartX);
        ops->AddKeyPointIfMissing(t, last, m_CenterY, m_DragStartY);
        static_cast<CParameterComplexDouble*>(m_CenterX)->RememberKeyValues();
        static_cast<CParameterComplexDouble*>(m_CenterY)->RememberKeyValues();
    }
    const CRectD r = ObjectRect();
    const double w = r.right - r.left, h = r.bottom - r.top;
    if (!(std::fabs(w) > 0) || !(std::fabs(h) > 0))
        return;
    const double nx = (x - r.left) * 100 / w, ny = (y - r.top) * 100 / h;
    SetKeyValueAtTimeDouble(t, last, m_CenterX, nx, nx - m_DragStartX, m_DragStartX);
    SetKeyValueAtTimeDouble(t, last, m_CenterY, ny, ny - m_DragStartY, m_DragStartY);
    m_CenterX->RecalcCurves();
    m_CenterY->RecalcCurves();
    m_CenterX->UpdateGridItem();
    m_CenterY->UpdateGridItem();
    if (IObjectsContainer* container = GetContainer())
        container->OnParametersChanged(this, {m_CenterX, m_CenterY});
    InvalidateCache();
}

void CMotionBlurEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    if (SwitchAt(m_CoordType) == 10) {
        const auto bound = BoundCenter(0, 0);
        const CPointD c = bound
                              ? CPointD{rect.left + bound->x, rect.top + bound->y}
                              : CPointD{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        DrawMarkerOutlines(*image, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}}, {});
    } else if (m_ShowCenter->GetChecked()) {
        const CPointD c = CenterOnCanvas(rect);
        DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
    }
}
