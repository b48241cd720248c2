#include "effects/geometry/LensDistortionEffect.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/CanvasMarkers.h"
#include "effects/geometry/GeometryDraw.h"
#include "model/entities/EntityServices.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItem.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/core/ImageView.h"
#include "pixel/image/BufferedImage.h"
#include "platform/ipp/IppImage.h"
#include "platform/ipp/IppUndistort.h"
#include "platform/win/Log.h"

namespace {

int FirstKey(const CBaseParameter* p, int fallback = 0) {
    std::int32_t v = fallback;
    if (p)
        p->GetKeyValue(0, &v);
    return v;
}

} // namespace

CLensDistortionEffect::CLensDistortionEffect() : CEffectMember(true) {
    SetClassId(1312);
    SetType(qc::base::GetClassDisplayName(1312, true));
    SetCanvasHandles(true);
    auto add = [this](std::unique_ptr<CBaseParameter> p) {
        return InsertParameter(int(GetParameters().size()), std::move(p));
    };
    auto category = std::make_unique<CParameterCat>(nullptr, 1, "LensDistortionionSettings",
                                                    "Lens distortion effect settings");
    category->SetTextsByKey("LensDistortionEffect.Settings");
    category->SetExpanded(true);
    CBaseParameter* cat = add(std::move(category));
    auto mode = std::make_unique<CParameterEnum>(cat, 1, "FocusMode", "Correction mode");
    mode->SetTextsByKey("LensDistortionEffect.FocusMode");
    mode->AddItemByKey("LensDistortionEffect.Mode1", 0)
        ->AddItemByKey("LensDistortionEffect.Mode2", 1);
    add(std::move(mode));
    auto number = [&](const char* key, const char* textKey, const char* caption, std::int32_t value,
                      std::int32_t lo, std::int32_t hi, const char* unit) {
        auto p = std::make_unique<CParameterComplexLong>(cat, value, key, caption);
        p->SetRange(lo, hi);
        p->SetTextsByKey(textKey);
        p->SetDivider(100);
        if (unit)
            p->SetUnit(unit);
        p->SetEditFlags(7);
        add(std::move(p));
    };
    number("Focus", "Common.Focus", "Focus", 10000, 1, 100000, "%");
    number("FocusX", "Common.FocusX", "X axis focus", 10000, 1, 100000, "%");
    number("FocusY", "Common.FocusY", "Y axis focus", 10000, 1, 100000, "%");
    number("Distortion1", "Distortion.Distortion1", "Distortion k1", 0, -1000, 1000, nullptr);
    number("Distortion2", "Distortion.Distortion2", "Distortion k2", 0, -1000, 1000, nullptr);
    qc::effects::geometry::AddRelativeCentreParameters(*this, cat);
    auto show = std::make_unique<CParameterButton>(cat, 1, "ShowCenter", "Show center");
    show->SetTextsById(20304);
    show->SetChecked(1);
    add(std::move(show));
}

bool CLensDistortionEffect::CameraAt(int t, int W, int H, double x0, double y0,
                                     Camera* camera) const {
    const int n = GetDuration();
    const CRectD r = GetRectF();
    const double z = GetZoom();
    const double CX = GetDoubleParamValueAt(FindParameter("CenterX"), t, n);
    const double CY = GetDoubleParamValueAt(FindParameter("CenterY"), t, n);
    const double cx = ((r.left + CX * (r.right - r.left) / 100) * z * 4096 - x0) / 4096;
    // Rows count from the picture's bottom, the order the buffers are processed in.
    const double cy = ((r.bottom - CY * (r.bottom - r.top) / 100) * z * 4096 - y0) / 4096;
    auto value = [&](const char* key) { return GetLongParamValueAt(FindParameter(key), t, n); };
    // A focus of 0 (from a file; the range starts at 1) is the default focus.
    auto focus = [&](const char* key) {
        const double f = value(key);
        return f == 0 ? 10000.0 : f;
    };
    double fx = 0, fy = 0;
    if (FirstKey(FindParameter("FocusMode"), 1) == 1) {
        fx = focus("FocusX") * W / 10000;
        fy = focus("FocusY") * H / 10000;
    } else {
        fx = fy =
            focus("Focus") * std::sqrt(double(std::int64_t(W) * W + std::int64_t(H) * H)) / 10000;
    }
    *camera = {float(fx),
               float(fy),
               float(cx),
               float(cy),
               float(-value("Distortion1") / 100),
               float(-value("Distortion2") / 100)};
    for (float v : {camera->fx, camera->fy, camera->cx, camera->cy, camera->k1, camera->k2})
        if (!std::isfinite(v))
            return false;
    return true;
}

void CLensDistortionEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    const PreparedPicture& result = Result();
    const int W = source.Width(), H = source.Height();
    if (W <= 0 || H <= 0 || (result.Width >> 12) != W || (result.Height >> 12) != H) {
        own.Release();
        return;
    }
    if (!own.CreateIfNeeded(W, H, 32, true)) {
        QC_LOG_ERROR("CLensDistortionEffect Image allocation fail");
        own.Release();
        return;
    }
    Camera camera;
    std::uint8_t* to = own.GetBits();
    const std::uint8_t* from = source.GetBits();
    if (!to || !from || !CameraAt(CurrentFrame(), W, H, result.X, result.Y, &camera)) {
        own.Release();
        return;
    }
    std::int32_t fromStep = source.Stride(), toStep = own.Stride();
    const std::uint8_t* fromLow = qc::pixel::GetLowestRow(from, H, fromStep);
    std::uint8_t* toLow = qc::pixel::GetLowestRow(to, H, toStep);
    std::int32_t bytes = 0;
    std::vector<std::uint8_t> packed, work;
    try {
        if (qc::ipp::UndistortGetSize({W, H}, &bytes) != qc::ipp::kStsNoErr)
            throw std::bad_alloc();
        packed.resize(size_t(W) * 3 * size_t(H));
        work.resize(size_t(bytes));
    } catch (const std::bad_alloc&) {
        QC_LOG_ERROR("CLensDistortionEffect Image allocation fail");
        own.Release();
        return;
    }
    // The colours as three-byte pixels in the own image's rows, undistorted into a packed buffer
    // and back; the alpha bytes become 255.
    qc::ipp::CopyAC4C3(fromLow, fromStep, toLow, toStep, {W, H});
    if (qc::ipp::UndistortRadial_C3(toLow, toStep, packed.data(), W * 3, {W, H}, camera.fx,
                                    camera.fy, camera.cx, camera.cy, camera.k1, camera.k2,
                                    work.data()) != qc::ipp::kStsNoErr) {
        own.Release();
        return;
    }
    qc::ipp::CopyC3AC4(packed.data(), W * 3, toLow, toStep, {W, H});
    for (int y = 0; y < H; ++y) {
        std::uint8_t* row = toLow + std::intptr_t(y) * toStep;
        for (int x = 0; x < W; ++x)
            row[x * 4 + 3] = 255;
    }
    own.SetOpaque(false);
}

// ---- grid ---------------------------------------------------------------------------------------

std::map<std::string, bool> CLensDistortionEffect::RowsHidden() const {
    const bool perAxis = FirstKey(FindParameter("FocusMode"), 1) == 1;
    return {{"Focus", perAxis}, {"FocusX", !perAxis}, {"FocusY", !perAxis}};
}

void CLensDistortionEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    for (const auto& [key, hidden] : RowsHidden())
        if (CBaseParameter* p = FindParameter(key); p && p->GetGridItem())
            p->GetGridItem()->SetHidden(hidden);
    if (CBaseParameter* x = FindParameter("CenterX"); x && x->GetGridItem())
        AddParamInplaceButton(x, 1003, 20302, 116);
    if (CBaseParameter* y = FindParameter("CenterY"); y && y->GetGridItem())
        AddParamInplaceButton(y, 1004, 20303, 116);
}

bool CLensDistortionEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    if (item->GetKeyName() == "FocusMode") {
        for (const auto& [key, hidden] : RowsHidden())
            if (CBaseParameter* p = FindParameter(key); p && p->GetGridItem())
                p->GetGridItem()->SetHidden(hidden);
    } else if (item->GetKeyName() == "ShowCenter") {
        item->SetChecked(item->GetChecked() ? 0 : 1);
    }
    return result;
}

bool CLensDistortionEffect::OnInplaceButton(CBaseParameter*, int buttonId) {
    if (buttonId != 1003 && buttonId != 1004)
        return false;
    // Left, centre, right (or top, centre, bottom) as commands 1 to 3.
    const int first = buttonId == 1003 ? 26275 : 26279;
    std::vector<MenuItem> items;
    for (int i = 0; i < 3; ++i)
        items.push_back({UINT(i + 1), LoadStringById(first + i)});
    const int chosen = ChooseMenuItemAtMouse(items);
    ApplyCentrePosition(buttonId, chosen - 1);
    return true;
}

void CLensDistortionEffect::ApplyCentrePosition(int buttonId, int choice) {
    auto* p = dynamic_cast<CParameterComplexDouble*>(FindParameter(buttonId == 1003   ? "CenterX"
                                                                   : buttonId == 1004 ? "CenterY"
                                                                                      : ""));
    if (!p)
        return;
    const double v = choice == 1 ? 50.0 : choice == 2 ? 100.0 : 0.0;
    for (auto& key : p->GetPoints())
        key->m_DragOrigin = v;
    const int t = qc::effects::geometry::CursorFrame(*this);
    const int n = GetDuration();
    const int last = n < 2 ? 1 : n - 1;
    if (IKeyPointOps* ops = GetKeyPointOps()) {
        bool needed = false;
        ops->NeedsKeyPointAtTime(t, last, p, &needed);
        if (needed)
            ops->AddKeyPointIfMissing(t, last, p, v);
    }
    SetKeyValueAtTimeDouble(t, last, p, v, 0, v);
    p->RecalcCurves();
    p->UpdateGridItem();
    if (IObjectsContainer* container = GetContainer())
        container->OnParametersChanged(this, {p});
    SyncSameTypeParameters(p, 0);
    InvalidateCache();
}

// ---- centre handle ------------------------------------------------------------------------------

bool CLensDistortionEffect::CentreShown() const {
    const CBaseParameter* show = FindParameter("ShowCenter");
    return show && show->GetChecked() && FindParameter("CenterX") && FindParameter("CenterY");
}

int CLensDistortionEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    if (!CentreShown())
        return -1;
    const CPointD c = qc::effects::geometry::RelativeCentre(
        *this, FindParameter("CenterX"), FindParameter("CenterY"), objectRect,
        qc::effects::geometry::CursorFrame(*this));
    return qc::effects::geometry::CentreHitCode(*this, point, c);
}

int CLensDistortionEffect::GetHitCodeInRect(POINT point, const RECT& rect,
                                            const IDiagramEditor* /*editor*/) const {
    return qc::effects::geometry::GetEffectHitCode(const_cast<CLensDistortionEffect&>(*this), point,
                                                   rect);
}

void CLensDistortionEffect::BeginHandleDrag(int hitCode) {
    m_DragStartX = m_DragStartY = 0;
    auto* x = dynamic_cast<CParameterComplexDouble*>(FindParameter("CenterX"));
    auto* y = dynamic_cast<CParameterComplexDouble*>(FindParameter("CenterY"));
    if (hitCode != 1 || !x || !y)
        return;
    const int t = qc::effects::geometry::CursorFrame(*this);
    m_DragStartX = GetDoubleParamValueAt(x, t, GetDuration());
    m_DragStartY = GetDoubleParamValueAt(y, t, GetDuration());
    x->RememberKeyValues();
    y->RememberKeyValues();
}

void CLensDistortionEffect::DragHandleTo(int hitCode, double x, double y) {
    CBaseParameter* px = FindParameter("CenterX");
    CBaseParameter* py = FindParameter("CenterY");
    if (hitCode == 1 && px && py)
        qc::effects::geometry::DragCentre(*this, px, py, m_DragStartX, m_DragStartY, true, x, y);
}

void CLensDistortionEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected() || !CentreShown())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    const CPointD c = qc::effects::geometry::RelativeCentre(
        *this, FindParameter("CenterX"), FindParameter("CenterY"), rect,
        qc::effects::geometry::CursorFrame(*this));
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}});
}
