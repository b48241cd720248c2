#include "effects/transparency/TransparentEffect.h"

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/ShaderPass.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/transition/AlphaTransitions.h"
#include "platform/win/Log.h"

namespace {

// The older projects' section with "BegLevel"/"EndLevel".
const FMTID kLegacySection = {
    0xCD3F1B1A, 0xA454, 0x4282, {0x82, 0xA6, 0x4F, 0x2A, 0x2D, 0xBE, 0x9E, 0xAD}};

// clang-format off
constexpr qc::params::ParamDeclaration kTransparent[] = {
    qc::params::Category("TransparentSettings").Texts(26650, "Transparent effect settings"),
    qc::params::ProcessingMode(kProcessingAuto),
    qc::params::Keyed("Levels", 100).Range(0, 100).Texts(26331, "Transparency").Unit("%").Edit(7)
        .Legacy("BegLevel", "EndLevel"),
};
// clang-format on

} // namespace

CTransparentEffect::CTransparentEffect() : CTransparentEffect(1402, 100, 100) {}

CTransparentEffect::CTransparentEffect(int classId, std::int32_t first, std::int32_t last) {
    SetClassId(classId);
    SetType(qc::base::GetClassDisplayName(classId, true));
    SetMinimumSize({1, 1});
    DeclareParameters(kTransparent, &kLegacySection);
    m_ProcessingMode = dynamic_cast<CParameterEnum*>(Declared(kTransparent[1]));
    m_Levels = Declared(kTransparent[2]);
    qc::effects::SetStartEndValues(m_Levels, first, last);
}

CTransparentEffect::~CTransparentEffect() {
    qc::pixel::DeletePrivateSettings(m_Kernel);
}

CFadeIn::CFadeIn() : CEffectMember(1400, 0, 100) {}

CFadeOut::CFadeOut() : CEffectMember(1401, 100, 0) {
    SetCreationLinks(1, 1);
}

bool CTransparentEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CBaseVisualEffect::Load(storage, context);
    return LoadDeclaredLegacy(storage);
}

double CTransparentEffect::LevelAt(int frame) const {
    const double level = GetLongParamValueAt(m_Levels, frame, GetDuration());
    // Stored values outside the range (or not numbers) must not scale past the picture.
    return std::isnan(level) ? 100.0 : std::clamp(level, 0.0, 100.0);
}

bool CTransparentEffect::DrawLevel(CBufferedImage& source, const PreparedPicture& input,
                                   bool inPlace) {
    const std::int32_t threads = qc::objectbase::ObjectStripeOptions() ? 1 : 0;
    const auto* stripes = qc::objectbase::ObjectStripeOptions();
    const bool full = m_Kernel.opacity16 == 65536;
    const auto alpha = static_cast<std::uint8_t>(m_Kernel.opacity8);
    CBufferedImage& own = GetBufferedImage();
    if (inPlace) {
        own.Release();
        if (!full) {
            if (source.IsOpaque()) {
                source.SetAlpha(alpha, stripes);
            } else {
                std::uint8_t* bits = source.GetBits();
                qc::pixel::InitSourceImageView(m_Kernel, bits, source.Stride(), source.Width(),
                                               source.Height(), 1);
                qc::pixel::InitTargetImageView(m_Kernel, bits, source.Stride(), source.Width(),
                                               source.Height(), 1);
                qc::pixel::TransparencyKernel32(&threads, m_Kernel);
            }
            source.SetOpaque(false);
        }
        SetPictureFlags(GetPictureFlags() | 0x10);
        return true;
    }
    if (!own.CreateIfNeeded(input.Width >> 12, input.Height >> 12, 32, false)) {
        QC_LOG_ERROR("CTransparentEffect Image allocation fail");
        return false;
    }
    if (source.IsOpaque()) {
        source.CopyWithAlpha(own, alpha, stripes);
    } else {
        qc::pixel::InitSourceImageView(m_Kernel, source.GetBits(), source.Stride(), source.Width(),
                                       source.Height(), 1);
        qc::pixel::InitTargetImageView(m_Kernel, own.GetBits(), own.Stride(), own.Width(),
                                       own.Height(), 1);
        qc::pixel::TransparencyKernel32(&threads, m_Kernel);
    }
    own.SetOpaque(full && source.IsOpaque());
    return true;
}

bool CTransparentEffect::DrawLevelOnGpu(CBufferedImage& source, const PreparedPicture& input,
                                        bool inPlace) {
    CBufferedImage& own = GetBufferedImage();
    own.Release();
    const bool full = m_Kernel.opacity16 == 65536;
    const qc::effects::ShaderPass pass{
        1034, "GL_SHADER_CTRANSPARENT", &m_ShaderText, float(m_Kernel.opacity), {}};
    CBufferedImage& target = inPlace ? source : own;
    const std::int32_t width = inPlace ? source.Width() : input.Width >> 12;
    const std::int32_t height = inPlace ? source.Height() : input.Height >> 12;
    const std::int32_t r = qc::effects::RunShaderPass(pass, source, target, width, height);
    if (r != 0) {
        if (r != qc::effects::kNoRunningDevice)
            QC_LOG_ERROR(inPlace ? "CTtansparent opaque effect opengl version fail: %i"
                                 : "CTtansparent effect opengl version fail: %i",
                         r);
        own.Release();
        return false;
    }
    if (inPlace) {
        if (!full)
            source.SetOpaque(false);
        SetPictureFlags(GetPictureFlags() | 0x10);
    } else {
        own.SetOpaque(full && source.IsOpaque());
    }
    return true;
}

void CTransparentEffect::ApplyFilter(CBufferedImage* clip, POINT clipPosition,
                                     const PreparedPicture& input) {
    const std::uint32_t previousFlags = GetPictureFlags();
    std::uint32_t flags = input.Flags;
    SetPictureFlags(flags);
    IObjectsContainer* container = GetContainer();
    if (!container || !(GetVisibilityState() & 1) || (GetVisibilityState() & 2) || !input.Image ||
        input.Width <= 0 || input.Height <= 0 || input.Image->Width() <= 0 ||
        input.Image->Height() <= 0) {
        CBaseVisualEffect::ApplyFilter(clip, clipPosition, input);
        return;
    }
    CBufferedImage& source = *input.Image;
    CBufferedImage& own = GetBufferedImage();
    const int frame = StartFrame(*container, previousFlags, &flags, false);
    if (flags & 4) {
        const int duration = GetDuration();
        const double level = LevelAt(frame);
        qc::pixel::SetKernelRelativeTime(m_Kernel, duration > 0 ? double(frame) / duration : 0.0);
        qc::pixel::SetKernelOpacity(m_Kernel, level / 100.0);
        const bool inPlace = (flags & 8) != 0;
        if (qc::GetEffectiveProcessingMode(m_ProcessingMode->GetValue(), this) ==
                kProcessingOpenGL &&
            DrawLevelOnGpu(source, input, inPlace)) {
            // Drawn by the device.
        } else if (!DrawLevel(source, input, inPlace)) {
            // Nothing drawn: the next stage takes the incoming picture, never an older copy.
            own.Release();
            PreparedPicture passed = input;
            passed.Flags = GetPictureFlags();
            SetPreparedPicture(passed);
            return;
        }
    }
    PreparedPicture output = input;
    output.Image = ImageHoldsPicture(own) ? &own : &source;
    output.Flags = GetPictureFlags();
    SetPreparedPicture(output);
    PrepareFilteredImage(&source, POINT{0, 0});
    if (IsScopeSource())
        SendToScopes(GetPreparedPicture().Image);
}
