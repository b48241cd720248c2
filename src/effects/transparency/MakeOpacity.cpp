#include "effects/transparency/MakeOpacity.h"

#include <array>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/ShaderPass.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "platform/ipp/IppImage.h"
#include "platform/win/Log.h"

namespace {

constexpr std::array kOpaqueParams{qc::effects::EffectParam{
    "MakeOpaqueSettings", qc::effects::EffectParamKind::Category, 28109, "Opaque settings"}};
constexpr std::array kTransparentParams{
    qc::effects::EffectParam{"MakeTransparentSettings", qc::effects::EffectParamKind::Category,
                             28108, "Transparent settings"}};

} // namespace

CAlphaPullEffect::CAlphaPullEffect(int classId, bool toOpaque) : m_ToOpaque(toOpaque) {
    AddKindFlags(0x800000);
    SetClassId(classId);
    SetType(qc::base::GetClassDisplayName(classId, true));
    CBaseParameter* category = qc::effects::CreateEffectParameters(
        *this, toOpaque ? std::span<const qc::effects::EffectParam>(kOpaqueParams)
                        : std::span<const qc::effects::EffectParam>(kTransparentParams));
    (void)AddProcessingModeParameter(category, &m_ProcessingMode, kProcessingAuto);
    InsertParameter(int(GetParameters().size()), std::unique_ptr<CBaseParameter>(m_ProcessingMode));
}

CMakeOpaque::CMakeOpaque() : CEffectMember(1406, true) {}
CMakeTransparent::CMakeTransparent() : CEffectMember(1407, false) {}

bool CAlphaPullEffect::DrawOnCpu(CBufferedImage& source, std::int32_t width, std::int32_t height) {
    CBufferedImage& own = GetBufferedImage();
    if (!own.CreateIfNeeded(width, height, 32, false)) {
        QC_LOG_ERROR("%s Image allocation fail", GetRuntimeClassName());
        return false;
    }
    auto& kernel = KernelContext();
    const auto a = static_cast<std::uint8_t>(kernel.opacity8);
    std::uint8_t* from = source.GetBits();
    std::uint8_t* to = own.GetBits();
    if (!from || !to)
        return false;
    qc::pixel::InitSourceImageView(kernel, from, source.Stride(), source.Width(), source.Height(),
                                   1);
    qc::pixel::InitTargetImageView(kernel, to, own.Stride(), own.Width(), own.Height(), 1);
    own.CopyFromPixels(from, source.Stride(), false);
    if (m_ToOpaque)
        own.MakeOpaque();
    else
        own.ClearAlpha();
    if (a == 255)
        return true;
    const std::int32_t w = std::min(source.Width(), own.Width());
    const std::int32_t h = std::min(source.Height(), own.Height());
    // Row by row: either image may keep its rows bottom-up (negative stride).
    for (std::int32_t y = 0; y < h; ++y) {
        const std::uint8_t* s = qc::pixel::GetRowAddress(from, y, source.Stride());
        std::uint8_t* t = qc::pixel::GetRowAddress(to, y, own.Stride());
        qc::ipp::AlphaCompPlusC4(s, w * 4, std::uint8_t(255 - a), t, w * 4, a, t, w * 4,
                                 qc::ipp::Size{w, 1});
    }
    // An opaque picture's alpha counts as 255 whatever its alpha bytes hold.
    if (source.IsOpaque())
        own.SetAlpha(m_ToOpaque ? 255 : std::uint8_t(255 - a), nullptr);
    own.SetOpaque(m_ToOpaque ? source.IsOpaque() : (a == 0 && source.IsOpaque()));
    return true;
}

void CAlphaPullEffect::DrawAdjustments(CBufferedImage& source) {
    const PreparedPicture& result = Result();
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    auto& kernel = KernelContext();
    if (width <= 0 || height <= 0) {
        GetBufferedImage().Release();
        return;
    }
    const std::int32_t mode = qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this);
    if (mode == kProcessingOpenGL) {
        const qc::effects::ShaderPass pass{std::int16_t(m_ToOpaque ? 1032 : 1033),
                                           m_ToOpaque ? "GL_SHADER_OPAQUE"
                                                      : "GL_SHADER_TRANSPARENT",
                                           &m_ShaderText,
                                           float(kernel.opacity),
                                           {}};
        const std::int32_t r =
            qc::effects::RunShaderPass(pass, source, GetBufferedImage(), width, height);
        if (r == 0) {
            const std::int32_t a = kernel.opacity8;
            GetBufferedImage().SetOpaque(m_ToOpaque ? (a == 255 || source.IsOpaque())
                                                    : (a == 0 && source.IsOpaque()));
            return;
        }
        if (r != qc::effects::kNoRunningDevice)
            QC_LOG_ERROR(m_ToOpaque ? "Make opaque effect opengl version fail: %i"
                                    : "Transparent effect opengl version fail: %i",
                         r);
    }
    if (!DrawOnCpu(source, width, height))
        GetBufferedImage().Release();
}
