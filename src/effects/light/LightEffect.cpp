/*
 * Implements what the light effects share: passing shader passes to the device, reading parameters
 * at a frame, and the light centre with its canvas handle. GetCenterPosition is the core of the
 * centre code; CenterInRect turns its result into a point for hit testing, the handle frame and
 * the drawn marker. The drag methods write back to the angle and distance or to X and Y, depending
 * on the centre's type. The derived class must call SetCenter first, since missing rows read as 0.
 * A pass goes through RunPass, where a process-wide observer under a lock sees it before it runs.
 */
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
// Guards the observer both while it is replaced and while it is called. The mutex is not
// recursive, so an observer must not call SetPassObserver or RunPass itself.
std::mutex g_observerLock;
PassObserver g_observer;
} // namespace

void SetPassObserver(PassObserver observer) {
    std::lock_guard lock(g_observerLock);
    g_observer = std::move(observer);
}

PassSpy::PassSpy() {
    // The lambda keeps this pointer, which is why the spy cannot be copied. There is a single
    // observer slot, so a second spy replaces the first and the end of either one clears the slot.
    SetPassObserver([this](const ShaderPass& pass) { passes.push_back(pass); });
}
PassSpy::~PassSpy() {
    // Waits for the lock, so once it returns no running pass can still be writing to this spy.
    SetPassObserver(nullptr);
}

ShaderVector PassSpy::Vector(const char* name) const {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Last() needs a non-empty list, so the check comes first. The NaN result for a missing name
    // compares unequal to everything, which makes a test on it fail instead of passing by chance.
    if (!passes.empty())
        for (const ShaderVector& v : Last().vectors)
            if (std::string_view(v.name) == name)
                return v;
    return {name, nan, nan, nan};
}

float PassSpy::Float(const char* name) const {
    if (!passes.empty()) {
        // The strength is a field of its own in the pass and not an entry in floats, so its name
        // is handled apart. The field is returned whether or not the pass has withAlpha set.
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
    // Integers have no NaN, so the lowest value marks a missing uniform.
    return std::numeric_limits<std::int32_t>::min();
}

void SetFirstKey(CBaseParameter* parameter, std::int32_t value) {
    if (!parameter)
        return;
    // Bools and colours have their own key types, so they are picked out before the plain integer
    // path. A colour goes through as unsigned, which keeps its bits when the top one is set.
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
        // Starts as false so that a parameter without a readable key gives 0; the integer path
        // below does the same.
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
    // The text stays the caller's string and the pass holds a pointer to it, so it must outlive
    // the run.
    pass.cachedText = text;
    pass.withAlpha = alpha.has_value();
    pass.alpha = alpha.value_or(1.0f);
    return pass;
}

bool DeviceAvailable() {
    IAppOpenGLAccess* gl = GetAppOpenGLAccess();
    if (!gl)
        return false;
    // The start is requested only when the device is not running yet. Even a successful start is
    // not enough, as the device must also be found by GetRunningDevice.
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
    // Long parameters have their own evaluation; the other kinds go through the integer one, which
    // also gives a double.
    if (parameter->GetKind() == kParamComplexLong)
        v = GetLongParamValueAt(parameter, frame, GetDuration());
    else
        v = GetIntParamValueAtD(parameter, frame, GetDuration());
    // Without a usable range the value passes unclamped and NaN becomes 0. With one, NaN is tested
    // first because clamp would let it through: for 0 to 2000, 2500 gives 2000 and NaN gives 0.
    int lo = 0, hi = 0;
    if (!parameter->GetIntRange(&lo, &hi) || lo >= hi)
        return std::isnan(v) ? 0.0 : v;
    return std::isnan(v) ? double(lo) : std::clamp(v, double(lo), double(hi));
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

std::int32_t CLightEffect::FirstKeyOf(const qc::params::ParamDeclaration* row) const {
    const CBaseParameter* parameter = row ? Declared(*row) : nullptr;
    if (!parameter)
        return 0;
    // A button's state is its check mark and not a key, so it is read before the general path.
    if (parameter->GetKind() == kParamButton)
        return parameter->GetChecked();
    return GetFirstKey(parameter);
}

CenterPosition CLightEffect::GetCenterPosition(CPointD offset, bool tracking) const {
    CenterPosition c;
    int t = 0;
    if (!GetLocalCursorTime(&t))
        t = 0;
    const int duration = GetDuration();
    // An absent row or a value that is not finite counts as 0, so a, b and the angle computed
    // below stay finite.
    auto value = [&](const qc::params::ParamDeclaration* row) {
        const double v = row ? ValueAtFrame(Declared(*row), t) : 0.0;
        return std::isfinite(v) ? v : 0.0;
    };
    const int type = FirstKeyOf(m_Center.type);
    // A polar-only centre knows just bound and polar, so a stored 0 is read as polar.
    c.type = m_PolarOnly ? (type == 10 ? 10 : 1) : type;
    (void)duration;
    if (c.type == 10) {
        auto point =
            GetBoundTrackingPoint(const_cast<CLightEffect*>(this), FirstKeyOf(m_Center.bind));
        // The point must exist and be finite. The tracked offset is applied before the caller's
        // offset is subtracted, as both work on the point's original position.
        if (point && std::isfinite(point->x) && std::isfinite(point->y)) {
            CPointD p = *point;
            if (tracking)
                p = ComputeTrackedOffsetByParent(this, p, {0, 0}, false);
            c.a = p.x - offset.x;
            c.b = p.y - offset.y;
            return c;
        }
        // Without a point the light falls back to the middle as a percentage, also for a
        // polar-only centre. The changed type tells callers that a and b are no longer pixels.
        c.type = 0;
        c.a = c.b = 50;
        return c;
    }
    if (c.type == 1) {
        // The stored numbers are hundredths. Angle 0 points right (a = d, b near 0) and 90 points
        // down (a near 0, b = d), so angles grow clockwise on a canvas whose y runs down.
        const double A = value(m_Center.angle) / 100, d = value(m_Center.distance) / 100;
        c.angle = (180 - A) * kPi / 180;
        c.a = -std::cos(c.angle) * d;
        c.b = std::sin(c.angle) * d;
        return c;
    }
    // Any other type is treated as cartesian, so a raw 8000 gives 80 %.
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
    // A bound centre follows its tracking point and a hidden one has no marker, so neither can be
    // grabbed.
    if (FirstKeyOf(m_Center.type) == 10 || !FirstKeyOf(m_Center.show))
        return -1;
    return qc::pointhandle::HitTest({LONG(point.x), LONG(point.y)},
                                    CenterInRect(objectRect, GetZoom()), GetSelectionMarkerSize());
}

CRectD CLightEffect::GetHandleFrame(int hitCode) const {
    if (hitCode != 1)
        return GetRectF();
    // The handle is a point, so the frame has no size. It uses zoom 1 with the unscaled rectangle,
    // unlike the hit test, which works at the current zoom.
    const CPointD c = CenterInRect(GetRectF(), 1.0);
    return {c.x, c.y, c.x, c.y};
}

namespace {
bool PolarPair(int type, bool polarOnly) {
    return polarOnly || type == 1;
}
} // namespace

CBaseParameter* CLightEffect::DeclaredOrNull(const qc::params::ParamDeclaration* row) const {
    return row ? Declared(*row) : nullptr;
}

void CLightEffect::BeginHandleDrag(int hitCode) {
    // Cleared before the hit code is checked, so that a drag that does not start on the centre
    // leaves no state from an earlier one.
    m_Drag = {};
    if (hitCode != 1)
        return;
    const bool polar = PolarPair(FirstKeyOf(m_Center.type), m_PolarOnly);
    qc::pointhandle::BeginDrag(*this, DeclaredOrNull(polar ? m_Center.angle : m_Center.x),
                               DeclaredOrNull(polar ? m_Center.distance : m_Center.y), polar,
                               &m_Drag);
}

void CLightEffect::DragHandleTo(int hitCode, double x, double y) {
    if (hitCode != 1)
        return;
    // Must choose the same pair of parameters as BeginHandleDrag, because m_Drag was filled for
    // that pair. BeginHandleDrag therefore has to come first, with the type unchanged in between.
    const bool polar = PolarPair(FirstKeyOf(m_Center.type), m_PolarOnly);
    qc::pointhandle::MoveHandle(*this, DeclaredOrNull(polar ? m_Center.angle : m_Center.x),
                                DeclaredOrNull(polar ? m_Center.distance : m_Center.y), polar,
                                m_Drag, x, y);
}

void CLightEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    // The context must point to a CBufferedImage, as the cast from void cannot check it.
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    if (FirstKeyOf(m_Center.type) == 10) {
        // A binding of -1 is the row's default and means that no point is chosen, so nothing is
        // drawn. A polar-only centre goes on and marks the rectangle's middle when it finds no
        // point.
        if (!m_PolarOnly && FirstKeyOf(m_Center.bind) == -1)
            return;
        auto point =
            GetBoundTrackingPoint(const_cast<CLightEffect*>(this), FirstKeyOf(m_Center.bind));
        CPointD c{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        if (point)
            c = *point;
        else if (!m_PolarOnly)
            c = {rect.left + (rect.right - rect.left) / 2, rect.top + (rect.bottom - rect.top) / 2};
        // Bound and own centres go into different lists of DrawMarkerOutlines, so the two kinds
        // stay distinct for it.
        DrawMarkerOutlines(*image, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}}, {});
    } else if (FirstKeyOf(m_Center.show)) {
        const CPointD c = CenterInRect(rect, GetZoom());
        DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
    }
}

std::vector<std::int32_t> CLightEffect::GetSubSelection(bool want) const {
    if (!want)
        return {};
    return qc::pointhandle::BindingSubSelection(DeclaredOrNull(m_Center.bind));
}

void CLightEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) {
    if (apply)
        qc::pointhandle::SetBindingSubSelection(DeclaredOrNull(m_Center.bind), ids);
}

bool CLightEffect::SetToBoundPoint(const std::string& name, PropertyValue& value) {
    if (name != "SetToBoundPoint")
        return false;
    // Takes an integer or a double; other value types leave the id at 0. The double is clamped to
    // 2e9 either way, which fits 32 bits, because converting a larger one would be undefined. 3.9
    // becomes 3.
    std::int32_t id = 0;
    if (const auto* i = std::get_if<std::int32_t>(&value))
        id = *i;
    else if (const auto* d = std::get_if<double>(&value))
        id = std::isfinite(*d) ? std::int32_t(std::clamp(*d, -2e9, 2e9)) : 0;
    SetFirstKey(DeclaredOrNull(m_Center.type), 10);
    SetFirstKey(DeclaredOrNull(m_Center.bind), id);
    return true;
}

void CLightEffect::SetRowHidden(const qc::params::ParamDeclaration* row, bool hidden) {
    if (CBaseParameter* p = row ? Declared(*row) : nullptr)
        if (p->GetGridItem())
            p->GetGridItem()->SetHidden(hidden);
}

void CLightEffect::SetRowReadOnly(const qc::params::ParamDeclaration* row, bool readOnly) {
    if (CBaseParameter* p = row ? Declared(*row) : nullptr)
        if (p->GetGridItem())
            p->GetGridItem()->SetReadOnly(readOnly);
}

bool CLightEffect::Is(const CBaseParameter* item, const qc::params::ParamDeclaration& row) const {
    // Compares identity, not keys. The null test keeps a null item from matching a row that has no
    // parameter.
    return item && item == Declared(row);
}

void CLightEffect::UpdateCoordinateItems(bool uncheckShowOnBound) {
    const int type = FirstKeyOf(m_Center.type);
    if (type == 10) {
        // The list of points is refilled when the centre is bound, so it reflects what the
        // container holds at that time.
        if (auto* bind = dynamic_cast<CParameterEnum*>(DeclaredOrNull(m_Center.bind)))
            FillBindTargetEnum(GetContainer(), bind, false);
        if (uncheckShowOnBound)
            if (CBaseParameter* show = DeclaredOrNull(m_Center.show))
                show->SetChecked(0);
    }
    if (m_PolarOnly) {
        // Polar-only centres have no X and Y rows to switch, and their angle and distance give way
        // just to a binding. Otherwise one pair shows at a time: type 1 leaves angle and distance,
        // type 0 leaves X and Y, and type 10 hides all four.
        SetRowHidden(m_Center.angle, type == 10);
        SetRowHidden(m_Center.distance, type == 10);
    } else {
        SetRowHidden(m_Center.angle, type != 1);
        SetRowHidden(m_Center.distance, type != 1);
        SetRowHidden(m_Center.x, type != 0);
        SetRowHidden(m_Center.y, type != 0);
    }
    // The show button and the binding swap places: a bound centre cannot be dragged, so the button
    // has no use there.
    SetRowHidden(m_Center.show, type == 10);
    SetRowHidden(m_Center.bind, type != 10);
}
