#include "effects/geometry/SourceViewEffects.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>

#include "base/objectkinds/ObjectKinds.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/core/ImageView.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/geometry/PanoramaMappers.h"
#include "platform/ipp/IppCore.h"
#include "platform/win/Log.h"

namespace {

int FirstKey(const CBaseObject& effect, const char* key, int fallback) {
    std::int32_t v = fallback;
    if (const CBaseParameter* p = effect.FindParameter(key))
        p->GetKeyValue(0, &v);
    return v;
}

CParameterEnum* AddEnum(CBaseObject& effect, CBaseParameter* parent, const char* key, int textId,
                        const char* caption, std::int32_t value,
                        std::initializer_list<std::pair<int, int>> items) {
    auto e = std::make_unique<CParameterEnum>(parent, value, key, caption);
    e->SetTextsById(textId);
    for (auto [id, v] : items)
        e->AddItemById(id, v);
    return static_cast<CParameterEnum*>(
        effect.InsertParameter(int(effect.GetParameters().size()), std::move(e)));
}

bool ShownNow(const CBaseObject& effect) {
    return (effect.GetVisibilityState() & 1) != 0;
}

int CurrentEffectFrame(const CBaseObject& effect) {
    const IObjectsContainer* container = effect.GetContainer();
    return container ? int(container->GetCurrentTime() - effect.GetAbsoluteStartTime()) : 0;
}

} // namespace

// ---- 360 ----------------------------------------------------------------------------------------

CVideo360Effect::CVideo360Effect() : CEffectMember(false) {
    // A source effect: out of the image chain (kinds 0x100E), acting on the source instead.
    SetKindFlags(0x180000, 0x100E);
    SetClassId(1308);
    SetType(qc::base::GetClassDisplayName(1308, true));
    SetApplyEffectToSource(1);
    auto add = [this](std::unique_ptr<CBaseParameter> p) {
        return InsertParameter(int(GetParameters().size()), std::move(p));
    };
    auto category = std::make_unique<CParameterCat>(nullptr, 1, "360VideoSettings",
                                                    "360 To 2D effect settings");
    category->SetTextsById(28700);
    CBaseParameter* cat = add(std::move(category));
    AddEnum(*this, cat, "Type", 28710, "Type of 360", 0, {{28711, 0}, {28712, 1}});
    AddEnum(*this, cat, "ViewingAngle", 28703, "Viewing angle", 90, {{28704, 120}, {28705, 90}});
    CParameterEnum* aspect =
        AddEnum(*this, cat, "AspectRatio", 20323, "Aspect ratio", 0, {{28707, 0}});
    aspect->AddItem("16:9", 1)->AddItem("4:3", 2);
    auto number = [&](const char* key, int textId, const char* caption, std::int32_t value,
                      std::int32_t lo, std::int32_t hi, int divider, const char* unit) {
        auto p = std::make_unique<CParameterComplexLong>(cat, value, key, caption);
        p->SetRange(lo, hi);
        p->SetTextsById(textId);
        p->SetDivider(divider);
        if (unit)
            p->SetUnit(unit);
        p->SetEditFlags(7);
        add(std::move(p));
    };
    number("FocalLength", 28706, "Focal length", 100, 1, 1000, 100, nullptr);
    number("XAngles", 28701, "X angle", 0, 0, 3600, 10, "\xC2\xB0");
    number("YAngles", 28702, "Y angle", 0, -900, 900, 10, "\xC2\xB0");
    AddEnum(*this, cat, "Mode", 26071, "Interpolation mode", 2,
            {{26072, 1}, {26073, 2}, {26074, 4}});
}

CVideo360Effect::~CVideo360Effect() {
    FreeWork();
}

void CVideo360Effect::FreeWork() {
    qc::ipp::Free(m_Work);
    m_Work = nullptr;
    m_WorkFloats = 0;
}

void CVideo360Effect::DrawAdjustments(CBufferedImage& /*source*/) {
    GetBufferedImage().Release();
}

void CVideo360Effect::InvalidateCache(bool withChildren) {
    CAdjustmentsEffect::InvalidateCache(withChildren);
    FreeWork();
}

bool CVideo360Effect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    FreeWork();
    return result;
}

void CVideo360Effect::ViewSize(int sourceWidth, int* width, int* height) const {
    *width = *height = 0;
    if (sourceWidth < 3)
        return;
    const double angle = FirstKey(*this, "ViewingAngle", 90) * std::numbers::pi / 180;
    const std::int64_t w = std::llround(std::tan(angle / 2) * double(sourceWidth / 3));
    if (w < 1 || w > qc::pixel::kMaxImageDimension)
        return;
    std::int64_t h = 0;
    switch (FirstKey(*this, "AspectRatio", 0)) {
    case 1:
        h = w * 9 / 16;
        break;
    case 2:
        h = w * 3 / 4;
        break;
    default: {
        IProject* project = GetContainerProject(GetContainer());
        h = project && project->GetWidth() > 0 ? w * project->GetHeight() / project->GetWidth()
                                               : w * 9 / 16;
        break;
    }
    }
    if (h < 1 || h > qc::pixel::kMaxImageDimension)
        return;
    *width = int(w);
    *height = int(h);
}

void CVideo360Effect::GetSourceProjection(int* width, int* height) {
    if (!width || !height || !ShownNow(*this))
        return;
    int w = 0, h = 0;
    ViewSize(*width, &w, &h);
    if (w > 0 && h > 0) {
        *width = w;
        *height = h;
    }
}

void CVideo360Effect::PrepareSourceImage(CBufferedImage* source, CBufferedImage* target) {
    if (!ShownNow(*this)) {
        FreeWork();
        return;
    }
    if (!source || !target || !GetContainer() || !source->GetBits())
        return;
    const int t = CurrentEffectFrame(*this);
    SetLastPreparedFrame(t);
    const int n = GetDuration();
    const int type = FirstKey(*this, "Type", 0);
    int mode = FirstKey(*this, "Mode", 2);
    if (mode != 1 && mode != 2 && mode != 4)
        mode = 2;
    const double focalLength = GetLongParamValueAt(FindParameter("FocalLength"), t, n);
    const double yaw =
        GetLongParamValueAt(FindParameter("XAngles"), t, n) / 10 * std::numbers::pi / 180;
    const double pitch =
        -GetLongParamValueAt(FindParameter("YAngles"), t, n) / 10 * std::numbers::pi / 180;
    if (!std::isfinite(focalLength) || !std::isfinite(yaw) || !std::isfinite(pitch) ||
        focalLength <= 0)
        return;
    int W = 0, H = 0;
    ViewSize(source->Width(), &W, &H);
    if (W <= 0 || H <= 0 || source->Height() <= 0)
        return;
    CBufferedImage& view = GetBufferedImage();
    if (!view.Create(W, H, 32, false)) {
        QC_LOG_ERROR("CVideo360Effect Image allocation fail");
        return;
    }
    const float a = float(std::cos(yaw)), b = float(std::sin(yaw));
    const float c = float(std::cos(pitch)), d = float(std::sin(pitch));
    float m[9] = {c * a, -b, d * a, c * b, a, d * b, -d, 0, c};
    // One buffer per kernel row of floats, (W x 4 + 127) rounded down to 128 bytes.
    const std::size_t perRow = std::size_t((W * 4 + 127) / 128 * 128 / 4);
    const std::size_t count = type == 1 ? 8 : 4;
    if (m_WorkFloats < perRow * count) {
        FreeWork();
        m_Work = static_cast<float*>(qc::ipp::Malloc(perRow * count * sizeof(float)));
        if (!m_Work) {
            QC_LOG_ERROR("CVideo360Effect Image allocation fail");
            view.Release();
            return;
        }
        m_WorkFloats = perRow * count;
    }
    float* r[8];
    for (std::size_t i = 0; i < 8; ++i)
        r[i] = m_Work + perRow * std::min(i, count - 1);
    // The mappers address the source from its lowest row; frames from the reader may be stored
    // top-down, the view is made bottom-up.
    const bool bottomUp = source->Stride() < 0;
    std::int32_t srcStep = source->Stride(), dstStep = view.Stride();
    const std::uint8_t* src = qc::pixel::GetLowestRow(source->GetBits(), source->Height(), srcStep);
    const double fov = FirstKey(*this, "ViewingAngle", 90) * std::numbers::pi / 180;
    if (type == 1) {
        if (bottomUp) {
            std::uint8_t* dst = qc::pixel::GetLowestRow(view.GetBits(), H, dstStep);
            qc::pixel::RemapCubeViewRowsBottomUp(src, source->Width(), source->Height(), srcStep,
                                                 dst, W, H, dstStep, float(fov), 0, m, r[0], r[1],
                                                 r[2], r[3], r[4], r[5], r[6], r[7], mode);
        } else {
            // Top-down source: the view's rows are written from its top row.
            qc::pixel::RemapCubeViewRows(src, source->Width(), source->Height(), srcStep,
                                         view.GetBits(), W, H, view.Stride(), float(fov), 0, m,
                                         r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], mode);
        }
    } else {
        // The view's rows count upward from its bottom row; a top-down source has its latitude
        // reversed, which turning the ray's upward axis round undoes.
        if (!bottomUp)
            m[6] = -m[6], m[7] = -m[7], m[8] = -m[8];
        std::uint8_t* dst = qc::pixel::GetLowestRow(view.GetBits(), H, dstStep);
        const float focal = float(W / (2 * std::tan(fov / 2)) * (focalLength / 100));
        qc::pixel::RemapEquirectViewRows(src, source->Width(), source->Height(), srcStep, dst, W, H,
                                         dstStep, float(W) / 2, float(H) / 2, source->Width(),
                                         source->Height(), focal, 1, 1, m, r[0], r[1], r[2], r[3],
                                         mode);
    }
    view.SetOpaque(source->IsOpaque());
    target->MoveFrom(view);
}

// ---- 3-D ----------------------------------------------------------------------------------------

CVideo3DEffect::CVideo3DEffect() : CEffectMember(false) {
    // A source effect: out of the image chain (kinds 0x100E), acting on the source instead.
    SetKindFlags(0x180000, 0x100E);
    SetClassId(1309);
    SetType(qc::base::GetClassDisplayName(1309, true));
    SetApplyEffectToSource(1);
    auto add = [this](std::unique_ptr<CBaseParameter> p) {
        return InsertParameter(int(GetParameters().size()), std::move(p));
    };
    auto category =
        std::make_unique<CParameterCat>(nullptr, 1, "3DVideoSettings", "3D Video effect settings");
    category->SetTextsById(28720);
    CBaseParameter* cat = add(std::move(category));
    auto vr = std::make_unique<CParameterComplexBool>(cat, true, "VR3D", "VR 3D");
    vr->SetTextsById(28728);
    CBaseParameter* vr3d = add(std::move(vr));
    AddEnum(*this, vr3d, "InterpolationMode", 26071, "Visible image's part", 2,
            {{26072, 1}, {26073, 2}, {26074, 4}});
    if (auto* e = dynamic_cast<CParameterEnum*>(FindParameter("InterpolationMode")))
        e->AddItem("Supersampling interpolation", 8)->AddItem("Lanczos interpolation", 16);
    AddEnum(*this, cat, "3DType", 28721, "Type of 3D", 0, {{28722, 0}, {28723, 1}, {28724, 2}});
    AddEnum(*this, cat, "VisibleImagePart", 28725, "Visible image's part", 0,
            {{28726, 0}, {28727, 1}});
}

void CVideo3DEffect::DrawAdjustments(CBufferedImage& /*source*/) {
    GetBufferedImage().Release();
}

void CVideo3DEffect::GetSourceProjection(int* width, int* height) {
    if (!width || !height || !ShownNow(*this))
        return;
    if (!GetIntParamValueAt(FindParameter("VR3D"), CurrentEffectFrame(*this), GetDuration()))
        return;
    if (FirstKey(*this, "3DType", 0) == 0)
        *width /= 2;
    else
        *height /= 2;
}

void CVideo3DEffect::PrepareSourceImage(CBufferedImage* source, CBufferedImage* target) {
    if (!ShownNow(*this) || !source || !target || !GetContainer())
        return;
    const int type = FirstKey(*this, "3DType", 0), part = FirstKey(*this, "VisibleImagePart", 0);
    const bool vr =
        GetIntParamValueAt(FindParameter("VR3D"), CurrentEffectFrame(*this), GetDuration()) != 0;
    const int quality = FirstKey(*this, "InterpolationMode", 2);
    if (source != target)
        target->MoveFrom(*source);
    if (vr) {
        (void)target->SelectStereoPart(type, part);
        return;
    }
    CBufferedImage& full = GetBufferedImage();
    if (!target->CreateSameSizeImage(full, false)) {
        QC_LOG_ERROR("CVideo3DEffect Image allocation fail");
        return;
    }
    const bool opaque = target->IsOpaque();
    if (!target->SelectStereoPart(type, part) ||
        !target->StretchToWithOptions(full, quality, qc::objectbase::ObjectStripeOptions())) {
        full.Release();
        return;
    }
    full.SetOpaque(opaque);
    target->MoveFrom(full);
}
