#include "effects/light/LightEffect.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <numbers>

#include "base/langstrings/LanguageManager.h"
#include "effects/base/CanvasMarkers.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/EffectHelpers.h"
#include "model/params/GridItem.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "platform/win/Log.h"

namespace qc::effects::light {

namespace {
std::mutex g_observerLock;
PassObserver g_observer;
} // namespace

void SetPassObserver(PassObserver observer) {
    std::lock_guard lock(g_observerLock);
    g_observer = std::move(observer);
}

PassSpy::PassSpy() {
    SetPassObserver([this](const ShaderPass& pass) { passes.push_back(pass); });
}
PassSpy::~PassSpy() {
    SetPassObserver(nullptr);
}

ShaderVector PassSpy::Vector(const char* name) const {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (!passes.empty())
        for (const ShaderVector& v : Last().vectors)
            if (std::string_view(v.name) == name)
                return v;
    return {name, nan, nan, nan};
}

float PassSpy::Float(const char* name) const {
    if (!passes.empty()) {
        if (std::string_view(name) == "fAlpha")
            return Last().alpha;
        for (const auto& [n, v] : Last().floats)
            if (std::string_view(n) == name)
                return v;
    }
    return std::numeric_limits<float>::quiet_NaN();
}

std::int32_t PassSpy::Int(const char* name) const {
    if (!passes.empty())
        for (const auto& [n, v] : Last().ints)
            if (std::string_view(n) == name)
                return v;
    return std::numeric_limits<std::int32_t>::min();
}

void SetFirstKey(CBaseParameter* parameter, std::int32_t value) {
    if (!parameter)
        return;
    if (auto* b = dynamic_cast<CParameterComplexBool*>(parameter))
        b->SetKeyValue(0, value != 0);
    else if (auto* c = dynamic_cast<CParameterComplexColor*>(parameter))
        c->SetKeyValue(0, std::uint32_t(value));
    else
        parameter->SetKeyValue(0, value);
}

std::int32_t GetFirstKey(const CBaseParameter* parameter) {
    if (!parameter)
        return 0;
    if (const auto* b = dynamic_cast<const CParameterComplexBool*>(parameter)) {
        bool v = false;
        b->GetKeyValue(0, &v);
        return v ? 1 : 0;
    }
    std::int32_t v = 0;
    parameter->GetKeyValue(0, &v);
    return v;
}

qc::effects::ShaderPass MakePass(std::int16_t id, const char* resource, std::string* text,
                                 std::optional<float> alpha) {
    qc::effects::ShaderPass pass;
    pass.programId = id;
    pass.resourceName = resource;
    pass.cachedText = text;
    pass.withAlpha = alpha.has_value();
    pass.alpha = alpha.value_or(1.0f);
    return pass;
}

bool DeviceAvailable() {
    IAppOpenGLAccess* gl = GetAppOpenGLAccess();
    if (!gl)
        return false;
    if (!gl->IsOpenGLRunning() && !gl->StartOpenGLOnRequest())
        return false;
    return qc::opengl::GetRunningDevice() != nullptr;
}

} // namespace qc::effects::light

using namespace qc::effects::light;

double CLightEffect::ValueAtFrame(const CBaseParameter* parameter, int frame) const {
    if (!parameter)
        return 0;
    double v = 0;
    if (parameter->GetKind() == kParamComplexLong)
        v = GetLongParamValueAt(parameter, frame, GetDuration());
    else
        v = GetIntParamValueAtD(parameter, frame, GetDuration());
    int lo = 0, hi = 0;
    if (!parameter->GetIntRange(&lo, &hi) || lo >= hi)
        return std::isnan(v) ? 0.0 : v;
    return std::isnan(v) ? double(lo) : std::clamp(v, double(lo), double(hi));
}

double CLightEffect::ValueAt(const CBaseParameter* parameter) const {
    return ValueAtFrame(parameter, CurrentFrame());
}

int CLightEffect::SwitchAt(const char* key, bool atFrame) const {
    const CBaseParameter* parameter = key ? FindParameter(key) : nullptr;
    if (!parameter)
        return 0;
    if (atFrame && dynamic_cast<const CParameterComplexBool*>(parameter))
        return GetIntParamValueAt(parameter, CurrentFrame(), GetDuration());
    if (parameter->GetKind() == kParamButton)
        return parameter->GetChecked();
    return GetFirstKey(parameter);
}

std::uint32_t CLightEffect::ColourAt(const char* key) const {
    return GetColorParamValueAt(FindParameter(key), CurrentFrame(), GetDuration());
}

std::int32_t CLightEffect::RunPass(const qc::effects::ShaderPass& pass, CBufferedImage& source,
                                   CBufferedImage& target, int width, int height) {
    {
        std::lock_guard lock(g_observerLock);
        if (g_observer)
            g_observer(pass);
    }
    return qc::effects::RunShaderPass(pass, source, target, width, height);
}

qc::params::ParamDeclaration qc::effects::light::Declaration(const Param& row) {
    using qc::params::DeclareRow;
    qc::params::ParamDeclaration d;
    switch (row.kind) {
    case ParamKind::Category:
        d = DeclareRow(row.key, kParamCat, row.value);
        break;
    case ParamKind::Long:
        d = DeclareRow(row.key, kParamComplexLong, row.value).Edit(7);
        if (row.minimum != row.maximum)
            d = d.Range(row.minimum, row.maximum);
        break;
    case ParamKind::Bool:
        d = DeclareRow(row.key, kParamComplexBool, row.value != 0);
        break;
    case ParamKind::Enum:
        d = DeclareRow(row.key, kParamEnum, row.value).Choices(row.items);
        break;
    case ParamKind::Colour:
        d = DeclareRow(row.key, kParamComplexColor, std::uint32_t(row.value));
        break;
    case ParamKind::Button:
        // A button's row opens checked where the row is marked expanded.
        d = qc::params::Button(row.key, 1);
        if (row.expanded)
            d = d.Checked(1);
        break;
    }
    d = d.Caption(row.caption);
    if (row.textKey)
        d = d.TextKey(row.textKey);
    else if (row.textId)
        d.textId = row.textId;
    if (row.unit)
        d = d.Unit(row.unit);
    else if (row.unitId)
        d = d.UnitId(row.unitId);
    if (row.divider)
        d = d.Divider(row.divider);
    if (row.valueType)
        d = d.ValueType(row.valueType);
    if (row.flags)
        d = d.Flags(row.flags);
    if (row.expanded && row.kind != ParamKind::Button)
        d = d.Expanded();
    d.parent = row.parent;
    return d;
}

CBaseParameter* CLightEffect::AddParameters(std::span<const Param> table) {
    CBaseParameter* first = nullptr;
    CBaseParameter* category = nullptr;
    for (const auto& p : GetParameters())
        if (p->GetKind() == kParamCat && p->GetParentKey().empty())
            category = p.get();
    for (const Param& row : table) {
        // Rows go under their parent, else under the last top-level category made before them.
        CBaseParameter* parent = row.parent ? FindParameter(row.parent) : category;
        if (row.kind == ParamKind::Category && !row.parent)
            parent = nullptr;
        CBaseParameter* added = InsertParameter(
            int(GetParameters().size()),
            MakeDeclaredParameter(qc::effects::light::Declaration(row), parent, row.key));
        if (row.kind == ParamKind::Category && !row.parent)
            category = added;
        if (!first)
            first = added;
    }
    return first;
}

void CLightEffect::AddCenterParameters(const CenterKeys& keys, const CenterRows& rows) {
    static constexpr qc::params::ParamChoice kTypes[] = {
        EnumItem("Cartesian", 0, "Common.CoordType1"), EnumItem("Polar", 1, "Common.CoordType0"),
        EnumItem("Bound", 10, "Common.CoordType3")};
    const char* deg = "\xC2\xB0";
    const Param table[] = {
        {keys.type, ParamKind::Enum, "Center coordinate type", 0, 0, 0, 0, nullptr,
         "Common.CenterCoordTypes", 0, nullptr, kTypes, nullptr, 0, true},
        {keys.bind,
         ParamKind::Enum,
         "Binding with point",
         -1,
         0,
         0,
         0,
         nullptr,
         "Common.BindCoordTo",
         0,
         keys.type,
         {},
         nullptr,
         rows.bindFlags},
        {keys.angle,
         ParamKind::Long,
         rows.captions[0],
         rows.values[0],
         -36000,
         36000,
         100,
         deg,
         rows.textKeys[0],
         0,
         keys.type,
         {},
         "Common.CoordType0"},
        {keys.distance,
         ParamKind::Long,
         rows.captions[1],
         rows.values[1],
         0,
         1000000,
         100,
         nullptr,
         rows.textKeys[1],
         0,
         keys.type,
         {},
         "Common.CoordType0",
         1024,
         false,
         20064},
        {keys.x,
         ParamKind::Long,
         rows.captions[2],
         rows.values[2],
         -100000,
         100000,
         100,
         "%",
         rows.textKeys[2],
         0,
         keys.type,
         {},
         "Common.CoordType1"},
        {keys.y,
         ParamKind::Long,
         rows.captions[3],
         rows.values[3],
         -100000,
         100000,
         100,
         "%",
         rows.textKeys[3],
         0,
         keys.type,
         {},
         "Common.CoordType1"},
        {keys.show,
         ParamKind::Button,
         "Show center",
         0,
         0,
         0,
         0,
         nullptr,
         nullptr,
         20304,
         nullptr,
         {},
         nullptr,
         0,
         true},
    };
    AddParameters(table);
    m_Center = keys;
}

CenterPosition CLightEffect::GetCenterPosition(CPointD offset, bool tracking) const {
    CenterPosition c;
    int t = 0;
    if (!GetLocalCursorTime(&t))
        t = 0;
    const int duration = GetDuration();
    auto value = [&](const char* key) {
        const double v = key ? ValueAtFrame(FindParameter(key), t) : 0.0;
        return std::isfinite(v) ? v : 0.0;
    };
    c.type = m_PolarOnly ? (SwitchAt(m_Center.type) == 10 ? 10 : 1) : SwitchAt(m_Center.type);
    (void)duration;
    if (c.type == 10) {
        auto point =
            GetBoundTrackingPoint(const_cast<CLightEffect*>(this), SwitchAt(m_Center.bind));
        if (point && std::isfinite(point->x) && std::isfinite(point->y)) {
            CPointD p = *point;
            if (tracking)
                p = ComputeTrackedOffsetByParent(this, p, {0, 0}, false);
            c.a = p.x - offset.x;
            c.b = p.y - offset.y;
            return c;
        }
        c.type = 0;
        c.a = c.b = 50;
        return c;
    }
    if (c.type == 1) {
        const double A = value(m_Center.angle) / 100, d = value(m_Center.distance) / 100;
        c.angle = (180 - A) * kPi / 180;
        c.a = -std::cos(c.angle) * d;
        c.b = std::sin(c.angle) * d;
        return c;
    }
    c.type = 0;
    c.a = value(m_Center.x) / 100;
    c.b = value(m_Center.y) / 100;
    return c;
}

CPointD CLightEffect::CenterInRect(const CRectD& r, double zoom) const {
    const CenterPosition c = GetCenterPosition({0, 0}, false);
    return qc::pointhandle::PointInRect(c.type == 1 || c.type == 10 ? c.type : 0, c.a, c.b, r,
                                        zoom);
}

int CLightEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    if (SwitchAt(m_Center.type) == 10 || !SwitchAt(m_Center.show))
        return -1;
    return qc::pointhandle::HitTest({LONG(point.x), LONG(point.y)},
                                    CenterInRect(objectRect, GetZoom()), GetSelectionMarkerSize());
}

CRectD CLightEffect::GetHandleFrame(int hitCode) const {
    if (hitCode != 1)
        return GetRectF();
    const CPointD c = CenterInRect(GetRectF(), 1.0);
    return {c.x, c.y, c.x, c.y};
}

namespace {
bool PolarPair(int type, bool polarOnly) {
    return polarOnly || type == 1;
}
} // namespace

void CLightEffect::BeginHandleDrag(int hitCode) {
    m_Drag = {};
    if (hitCode != 1)
        return;
    const bool polar = PolarPair(SwitchAt(m_Center.type), m_PolarOnly);
    qc::pointhandle::BeginDrag(*this, FindParameter(polar ? m_Center.angle : m_Center.x),
                               FindParameter(polar ? m_Center.distance : m_Center.y), polar,
                               &m_Drag);
}

void CLightEffect::DragHandleTo(int hitCode, double x, double y) {
    if (hitCode != 1)
        return;
    const bool polar = PolarPair(SwitchAt(m_Center.type), m_PolarOnly);
    qc::pointhandle::MoveHandle(*this, FindParameter(polar ? m_Center.angle : m_Center.x),
                                FindParameter(polar ? m_Center.distance : m_Center.y), polar,
                                m_Drag, x, y);
}

void CLightEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    if (SwitchAt(m_Center.type) == 10) {
        if (!m_PolarOnly && SwitchAt(m_Center.bind) == -1)
            return;
        auto point =
            GetBoundTrackingPoint(const_cast<CLightEffect*>(this), SwitchAt(m_Center.bind));
        CPointD c{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        if (point)
            c = *point;
        else if (!m_PolarOnly)
            c = {rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
        DrawMarkerOutlines(*image, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}}, {});
    } else if (SwitchAt(m_Center.show)) {
        const CPointD c = CenterInRect(rect, GetZoom());
        DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
    }
}

std::vector<std::int32_t> CLightEffect::GetSubSelection(bool want) const {
    if (!want)
        return {};
    return qc::pointhandle::BindingSubSelection(FindParameter(m_Center.bind));
}

void CLightEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) {
    if (apply)
        qc::pointhandle::SetBindingSubSelection(FindParameter(m_Center.bind), ids);
}

bool CLightEffect::SetToBoundPoint(const std::string& name, PropertyValue& value) {
    if (name != "SetToBoundPoint")
        return false;
    std::int32_t id = 0;
    if (const auto* i = std::get_if<std::int32_t>(&value))
        id = *i;
    else if (const auto* d = std::get_if<double>(&value))
        id = std::isfinite(*d) ? std::int32_t(std::clamp(*d, -2e9, 2e9)) : 0;
    SetFirstKey(FindParameter(m_Center.type), 10);
    SetFirstKey(FindParameter(m_Center.bind), id);
    return true;
}

void CLightEffect::SetItemHidden(const char* key, bool hidden) {
    if (CBaseParameter* p = key ? FindParameter(key) : nullptr)
        if (p->GetGridItem())
            p->GetGridItem()->SetHidden(hidden);
}

void CLightEffect::SetItemReadOnly(const char* key, bool readOnly) {
    if (CBaseParameter* p = key ? FindParameter(key) : nullptr)
        if (p->GetGridItem())
            p->GetGridItem()->SetReadOnly(readOnly);
}

bool CLightEffect::Is(const CBaseParameter* item, const char* key) {
    return item && item->GetKeyName() == key;
}

void CLightEffect::UpdateCoordinateItems(bool uncheckShowOnBound) {
    const int type = SwitchAt(m_Center.type);
    if (type == 10) {
        if (auto* bind = dynamic_cast<CParameterEnum*>(FindParameter(m_Center.bind)))
            FillBindTargetEnum(GetContainer(), bind, false);
        if (uncheckShowOnBound)
            if (CBaseParameter* show = FindParameter(m_Center.show))
                show->SetChecked(0);
    }
    if (m_PolarOnly) {
        SetItemHidden(m_Center.angle, type == 10);
        SetItemHidden(m_Center.distance, type == 10);
    } else {
        SetItemHidden(m_Center.angle, type != 1);
        SetItemHidden(m_Center.distance, type != 1);
        SetItemHidden(m_Center.x, type != 0);
        SetItemHidden(m_Center.y, type != 0);
    }
    SetItemHidden(m_Center.show, type == 10);
    SetItemHidden(m_Center.bind, type != 10);
}
