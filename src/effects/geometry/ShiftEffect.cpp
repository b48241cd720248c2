#include "effects/geometry/ShiftEffect.h"

#include <array>
#include <cmath>
#include <epoxy/gl.h>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/ColorEffectHelpers.h"
#include "effects/geometry/GeometryDraw.h"
#include "gl/device/OpenGL.h"
#include "gl/shaders/ShaderText.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/win/Log.h"

namespace {

using qc::effects::EffectParam;
using qc::effects::EffectParamKind;

const FMTID kLegacySection = {
    0x6B4F80C4, 0x09E4, 0x4782, {0x9F, 0x9E, 0x28, 0x18, 0x1F, 0x4D, 0x33, 0x98}};
constexpr std::array kLegacyPairs{qc::effects::LegacyPair{"BegXLevel", "EndXLevel", "XLevels"},
                                  qc::effects::LegacyPair{"BegYLevel", "EndYLevel", "YLevels"}};
constexpr std::array kCategory{
    EffectParam{"ShiftSettings", EffectParamKind::Category, 26620, "Shift effect settings"}};
constexpr std::array kLevels{EffectParam{"RLevelsX", EffectParamKind::Long, 26621, "X shift levels",
                                         2000, -1638400, 1638400, "%", 100, 7},
                             EffectParam{"RLevelsY", EffectParamKind::Long, 26622, "Y shift levels",
                                         2000, -1638400, 1638400, "%", 100, 7},
                             EffectParam{"XLevels", EffectParamKind::Long, 26621, "X shift levels",
                                         100, -16384, 16384, "px", 0, 7, 1024},
                             EffectParam{"YLevels", EffectParamKind::Long, 26622, "Y shift levels",
                                         100, -16384, 16384, "px", 0, 7, 1024}};

CParameterEnum* AddKeyedEnum(CBaseObject& effect, const char* key, const char* caption,
                             const char* textKey, std::int32_t value,
                             std::initializer_list<std::pair<const char*, int>> items) {
    CParameterEnum* e = qc::effects::color::AddEnum(effect, key, 0, caption, value, {});
    e->SetTextsByKey(textKey);
    for (auto [itemKey, v] : items)
        e->AddItemByKey(itemKey, v);
    return e;
}

double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

CShiftEffect::CShiftEffect() : CEffectMember(true) {
    AddKindFlags(0x800000);
    SetClassId(1303);
    SetType(qc::base::GetClassDisplayName(1303, true));
    CBaseParameter* category = qc::effects::CreateEffectParameters(*this, kCategory);
    (void)AddProcessingModeParameter(category, &m_ProcessingMode, kProcessingAuto);
    InsertParameter(int(GetParameters().size()), std::unique_ptr<CBaseParameter>(m_ProcessingMode));
    AddKeyedEnum(*this, "Clipping mode", "Clipping mode", "Common.ClippingMode", 1,
                 {{"Common.Clipping0", 0}, {"Common.Clipping1", 1}});
    AddKeyedEnum(*this, "CoordinatesType", "Coordinate type", "Common.CoordTypes", 2,
                 {{"Common.CoordType1", 0}, {"Common.CoordType2", 2}});
    (void)qc::effects::CreateEffectParameters(*this, kLevels);
}

bool CShiftEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kLegacySection, kLegacyPairs);
}

bool CShiftEffect::ShiftsDownwards(const std::string& version) {
    std::uint64_t value = 0;
    int parts = 0;
    std::size_t at = 0;
    while (parts < 4 && at <= version.size()) {
        std::size_t end = version.find_first_of(",.", at);
        if (end == std::string::npos)
            end = version.size();
        const std::string part = version.substr(at, end - at);
        if (part.empty() || part.find_first_not_of("0123456789 ") != std::string::npos)
            return false;
        value = (value << 16) | (std::stoul(part) & 0xFFFF);
        ++parts;
        at = end + 1;
    }
    return parts == 4 && value >= 0x0009000300050000ull;
}

void CShiftEffect::DrawAdjustments(CBufferedImage& source) {
    PreparedPicture& result = Result();
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    CBufferedImage& own = GetBufferedImage();
    const int frame = CurrentFrame(), duration = GetDuration();
    const std::int32_t clipping = qc::effects::color::EnumAt(*this, "Clipping mode");
    const std::int32_t coordinates = qc::effects::color::EnumAt(*this, "CoordinatesType");
    double bx = 0, by = 0;
    if (coordinates == 0) {
        const CRectD r = GetRectF();
        bx = GetLongParamValueAt(FindParameter("RLevelsX"), frame, duration) * (r.right - r.left) /
             10000;
        by = GetLongParamValueAt(FindParameter("RLevelsY"), frame, duration) * (r.bottom - r.top) /
             10000;
    } else {
        bx = GetLongParamValueAt(FindParameter("XLevels"), frame, duration);
        by = GetLongParamValueAt(FindParameter("YLevels"), frame, duration);
    }
    const double z = GetZoom();
    // Values out of files may be anything: a shift beyond the picture's extent draws nothing more.
    constexpr double kLimit = 1 << 18;
    bx = std::clamp(Finite(bx * z), -kLimit, kLimit);
    by = std::clamp(Finite(by * z), -kLimit, kLimit);
    SetPassThroughMoves(clipping == 0);
    if (clipping == 0) {
        result.X += std::int32_t(std::lround(bx * 4096));
        result.Y += std::int32_t(std::lround(by * 4096));
        own.Release();
        return;
    }
    if (width <= 0 || height <= 0) {
        own.Release();
        return;
    }
    const std::int32_t dx = std::int32_t(std::lround(bx));
    std::int32_t dy = std::int32_t(std::lround(by));
    const IProject* project = GetProject();
    if (project && ShiftsDownwards(project->GetInitedAppVersion()))
        dy = -dy;
    const std::int32_t mode = qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this);
    if (mode == kProcessingOpenGL) {
        if (qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice()) {
            if (m_ShaderText.empty())
                m_ShaderText = qc::opengl::LoadShaderText("GL_SHADER_PASSTHROUGH");
            qc::opengl::ShaderDescription shader;
            shader.id = 1055;
            shader.text = m_ShaderText;
            m_GpuOffset[0] = dx;
            m_GpuOffset[1] = dy;
            own.SetSize(width, height, 32);
            source.SetTextureDirtyFlags(0);
            own.SetTextureDirtyFlags(1);
            qc::opengl::QueueItem job;
            job.operation = qc::opengl::kOpEffectSrcDst;
            job.sourceImage = &source;
            job.targetImage = &own;
            job.sizeAWidth = width;
            job.sizeAHeight = height;
            job.shader = &shader;
            job.userData = nullptr;
            const std::int32_t* offset = m_GpuOffset;
            job.callback = [offset, device](qc::opengl::QueueItem* item,
                                            qc::opengl::openglFrameBuffer*) -> std::int32_t {
                if (!offset)
                    return 20;
                glClearColor(0, 0, 0, 0);
                glClear(GL_COLOR_BUFFER_BIT);
                glViewport(offset[0], offset[1], item->sizeAWidth, item->sizeAHeight);
                device->DrawQuad(item->shaderEntry);
                return 0;
            };
            const std::int32_t r = device->RunJob(job);
            if (r == 0) {
                own.SetOpaque(dx == 0 && dy == 0 ? source.IsOpaque() : false);
                return;
            }
            QC_LOG_ERROR("Shift effect opengl version fail: %i", r);
        }
    }
    const PreparedPicture saved = result;
    int threads = 0;
    if (!qc::effects::geometry::PrepareCpuDraw(*this, "CShiftEffect", source, width, height,
                                               &threads)) {
        result = saved;
        return;
    }
    auto& kernel = KernelContext();
    qc::pixel::CEffectsDrawHelper::TransformShift(&threads, kernel, dx, dy);
    own.SetOpaque(dx == 0 && dy == 0 ? source.IsOpaque() : false);
}
