#include "effects/color/TintEffect.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/ShaderPass.h"
#include "effects/color/GradingEffects.h"
#include "effects/color/LutEffects.h"
#include "effects/color/PixelEffects.h"
#include "effects/color/ToneEffects.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "platform/win/Log.h"

namespace {

const FMTID kLegacySection = {
    0x94B096EE, 0x09B1, 0x456E, {0xAF, 0x4F, 0x71, 0xBF, 0x21, 0xF0, 0x2C, 0xAE}};
constexpr std::array kLegacyPairs{qc::effects::LegacyPair{"BegLevel", "EndLevel", "Levels"}};
constexpr std::array kCategory{qc::effects::EffectParam{
    "TintSettings", qc::effects::EffectParamKind::Category, 26412, "Tint effect settings"}};
constexpr std::array kLevels{qc::effects::EffectParam{"Levels", qc::effects::EffectParamKind::Long,
                                                      26413, "Tint levels", 0, -10000, 10000,
                                                      nullptr, 0, 7}};

} // namespace

CTintEffect::CTintEffect() {
    AddKindFlags(0x800000);
    SetClassId(1127);
    SetType(qc::base::GetClassDisplayName(1127, true));
    CBaseParameter* category = qc::effects::CreateEffectParameters(*this, kCategory);
    (void)AddProcessingModeParameter(category, &m_ProcessingMode, kProcessingAuto);
    InsertParameter(int(GetParameters().size()), std::unique_ptr<CBaseParameter>(m_ProcessingMode));
    m_Levels = qc::effects::CreateEffectParameters(*this, kLevels);
    m_Levels->SetDividerAndStep(100, 10);
}

bool CTintEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kLegacySection, kLegacyPairs);
}

void CTintEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "Levels") {
        std::int32_t level = 0;
        if (const auto* i = std::get_if<std::int32_t>(&value))
            level = *i;
        else if (const auto* d = std::get_if<double>(&value))
            level = static_cast<std::int32_t>(std::clamp(*d, -1e9, 1e9));
        qc::effects::SetStartEndValues(m_Levels, level, level);
    }
    value = std::monostate{};
}

double CTintEffect::LevelAt(int frame) const {
    const double level = GetLongParamValueAt(m_Levels, frame, GetDuration());
    return std::isnan(level) ? 0.0 : std::clamp(level, -10000.0, 10000.0);
}

void CTintEffect::DrawAdjustments(CBufferedImage& source) {
    const PreparedPicture& result = Result();
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    CBufferedImage& own = GetBufferedImage();
    if (width <= 0 || height <= 0) {
        own.Release();
        return;
    }
    auto& kernel = KernelContext();
    const double level = LevelAt(CurrentFrame());
    const std::int32_t mode = qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this);
    if (mode == kProcessingOpenGL) {
        const qc::effects::ShaderPass pass{1093,
                                           "GL_SHADER_TINT",
                                           &m_ShaderText,
                                           float(kernel.opacity),
                                           {{"fLevels", float(level / 10000)}}};
        const std::int32_t r = qc::effects::RunShaderPass(pass, source, own, width, height);
        if (r == 0) {
            own.SetOpaque(source.IsOpaque());
            return;
        }
        if (r != qc::effects::kNoRunningDevice)
            QC_LOG_ERROR("Tint effect opengl version fail: %i", r);
    }
    if (!own.CreateIfNeeded(width, height, 32, false)) {
        QC_LOG_ERROR("CTintEffect Image allocation fail");
        own.Release();
        return;
    }
    std::uint8_t* from = source.GetBits();
    std::uint8_t* to = own.GetBits();
    if (!from || !to) {
        own.Release();
        return;
    }
    qc::pixel::InitSourceImageView(kernel, from, source.Stride(), source.Width(), source.Height(),
                                   1);
    qc::pixel::InitTargetImageView(kernel, to, own.Stride(), own.Width(), own.Height(), 1);
    const int threads = qc::objectbase::ObjectStripeOptions() ? 1 : 0;
    qc::pixel::CEffectsDrawHelper::AdjustTint(&threads, kernel, level);
    own.SetOpaque(source.IsOpaque());
}

void RegisterColorEffectClasses(CObjectFactory& factory) {
    factory.Register(1127, [] { return static_cast<CBaseObject*>(new CTintEffect()); });
    RegisterToneEffectClasses(factory);
    RegisterPixelEffectClasses(factory);
    RegisterLutEffectClasses(factory);
    RegisterGradingEffectClasses(factory);
}
