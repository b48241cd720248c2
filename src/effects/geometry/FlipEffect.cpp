#include "effects/geometry/FlipEffect.h"

#include <algorithm>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/ColorEffectHelpers.h"
#include "effects/base/ShaderPass.h"
#include "effects/geometry/CropEffect.h"
#include "effects/geometry/DistortEffect.h"
#include "effects/geometry/GeometryDraw.h"
#include "effects/geometry/LensDistortionEffect.h"
#include "effects/geometry/MirrorEffect.h"
#include "effects/geometry/PerspEffect.h"
#include "effects/geometry/ResampleEffect.h"
#include "effects/geometry/RotateEffect.h"
#include "effects/geometry/ShiftEffect.h"
#include "effects/geometry/SkewEffect.h"
#include "effects/geometry/SourceViewEffects.h"
#include "effects/geometry/ZoomEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/win/Log.h"

namespace {

const FMTID kLegacySection = {
    0x89C12802, 0xA81A, 0x43A0, {0x91, 0x53, 0xF6, 0x64, 0x85, 0x5D, 0x73, 0x59}};
struct FlipValues {
    int direction = 0;
};
constexpr qc::params::ParamChoice kDirections[] = {
    qc::params::ChoiceId(26572, 0), qc::params::ChoiceId(26573, 1), qc::params::ChoiceId(26574, 2)};
// clang-format off
constexpr qc::params::ParamDeclaration kFlip[] = {
    qc::params::Category("FlipSettings").Texts(26570, "Flip effect settings"),
    qc::params::ProcessingMode(kProcessingAuto),
    // Older files keep the direction as "Diraction".
    qc::params::Choice("Direction", 0).Texts(26571, "Direction").Choices(kDirections)
        .Legacy("Diraction").Into<&FlipValues::direction>(),
};
// clang-format on

bool IsShownGeometricChild(CBaseObject* child) {
    return child->HasKindFlag(kObjEffect) && child->HasKindFlag(kObjTransform) &&
           child->UpdateShownAtCursor();
}

} // namespace

CFlipEffect::CFlipEffect() : CEffectMember(true) {
    AddKindFlags(0x800000);
    SetClassId(1300);
    SetType(qc::base::GetClassDisplayName(1300, true));
    DeclareEffect(kFlip, &kLegacySection);
    AddKindFlags(kObjTransform);
}

int CFlipEffect::Direction() const {
    const std::int32_t d = EvaluateDeclared<FlipValues>(kFlip, 0).direction;
    return d >= 0 && d <= 2 ? d : 0;
}

void CFlipEffect::FlipPoint(int direction, const CRectD& rect, CPointD& point) {
    if (direction == 1 || direction == 2)
        point.x = rect.right - (point.x - rect.left);
    if (direction == 0 || direction == 2)
        point.y = rect.bottom - (point.y - rect.top);
}

void CFlipEffect::GetOutline(double zoom, const CRectD& rect, std::vector<CPointD>* points,
                             int midpoints) const {
    auto* self = const_cast<CFlipEffect*>(this);
    if (!self->UpdateShownAtCursor() || !points || points->empty() || zoom == 0)
        return;
    const int direction = Direction();
    for (CPointD& p : *points)
        FlipPoint(direction, rect, p);
    for (CBaseObject* child : self->GetChildren().GetObjects())
        if (IsShownGeometricChild(child))
            child->GetOutline(zoom, rect, points, midpoints);
}

bool CFlipEffect::GetTransformedOutline(double zoom, CRectD* rect, std::vector<CPointD>* points,
                                        int flag) {
    if (!points)
        return true;
    for (CBaseObject* child : GetChildren().GetObjects())
        if (IsShownGeometricChild(child))
            (void)child->GetTransformedOutline(zoom, rect, points, 0);
    if (points->empty())
        return true;
    CRectD box;
    if (flag && rect) {
        box = *rect;
    } else {
        box = {points->front().x, points->front().y, points->front().x, points->front().y};
        for (const CPointD& p : *points) {
            box.left = std::min(box.left, p.x);
            box.top = std::min(box.top, p.y);
            box.right = std::max(box.right, p.x);
            box.bottom = std::max(box.bottom, p.y);
        }
    }
    const int direction = Direction();
    for (CPointD& p : *points)
        FlipPoint(direction, box, p);
    return true;
}

void CFlipEffect::DrawAdjustments(CBufferedImage& source) {
    const PreparedPicture& result = Result();
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    CBufferedImage& own = GetBufferedImage();
    if (width <= 0 || height <= 0) {
        own.Release();
        return;
    }
    auto& kernel = KernelContext();
    const int direction = Direction();
    const std::int32_t mode = qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this);
    if (mode == kProcessingOpenGL) {
        qc::effects::ShaderPass pass =
            qc::effects::color::Pass(1014, "GL_SHADER_FLIP", &m_ShaderText, kernel);
        pass.ints = {{"iMode", direction}};
        if (qc::effects::DrawShaderPass(pass, source, own, width, height, "Flip")) {
            own.SetOpaque(source.IsOpaque());
            return;
        }
    }
    int threads = 0;
    if (!qc::effects::geometry::PrepareCpuDraw(*this, "CFlipEffect", source, width, height,
                                               &threads)) {
        return;
    }
    qc::pixel::CEffectsDrawHelper::TransformFlip(&threads, kernel, direction);
    own.SetOpaque(source.IsOpaque());
}

void RegisterGeometryEffectClasses(CObjectFactory& factory) {
    factory.Register(1300, [] { return static_cast<CBaseObject*>(new CFlipEffect()); });
    factory.Register(1304, [] { return static_cast<CBaseObject*>(new CRotateEffect()); });
    factory.Register(1305, [] { return static_cast<CBaseObject*>(new CResampleEffect()); });
    factory.Register(1303, [] { return static_cast<CBaseObject*>(new CShiftEffect()); });
    factory.Register(1307, [] { return static_cast<CBaseObject*>(new CMirrorEffect()); });
    factory.Register(1301, [] { return static_cast<CBaseObject*>(new CPerspectiveEffect()); });
    factory.Register(1302, [] { return static_cast<CBaseObject*>(new CSkewEffect()); });
    factory.Register(1306, [] { return static_cast<CBaseObject*>(new CZoomEffect()); });
    factory.Register(1310, [] { return static_cast<CBaseObject*>(new CCropEffect()); });
    factory.Register(1311, [] { return static_cast<CBaseObject*>(new CDistortEffect()); });
    factory.Register(1312, [] { return static_cast<CBaseObject*>(new CLensDistortionEffect()); });
    factory.Register(1308, [] { return static_cast<CBaseObject*>(new CVideo360Effect()); });
    factory.Register(1309, [] { return static_cast<CBaseObject*>(new CVideo3DEffect()); });
}
