#include "effects/signal/TvEffects.h"

#include <algorithm>
#include <cmath>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/signal/GlitchEffect.h"
#include "effects/signal/VirtualDubEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/tv/TvRoutines.h"
#include "platform/win/Log.h"

namespace {

// The family's section of older projects.
const FMTID kLegacySection = {
    0xF9CC2CB9, 0x7697, 0x4A1C, {0x87, 0xAB, 0x9C, 0xB7, 0x41, 0x28, 0x15, 0x47}};

CBaseParameter* Append(CBaseObject& effect, std::unique_ptr<CBaseParameter> p) {
    return effect.InsertParameter(int(effect.GetParameters().size()), std::move(p));
}

CBaseParameter* Number(CBaseObject& effect, CBaseParameter* parent, const char* key, int textId,
                       const char* caption, std::int32_t value, std::int32_t lo, std::int32_t hi,
                       const char* unit, int flags, int editFlags) {
    auto p = std::make_unique<CParameterComplexLong>(parent, value, key, caption);
    p->SetRange(lo, hi);
    p->SetTextsById(textId);
    if (unit)
        p->SetUnit(unit);
    if (flags)
        p->SetFlags(flags);
    p->SetEditFlags(editFlags);
    return Append(effect, std::move(p));
}

CBaseParameter* Switch(CBaseObject& effect, CBaseParameter* parent, const char* key, int textId,
                       const char* caption, bool value) {
    auto p = std::make_unique<CParameterComplexBool>(parent, value, key, caption);
    p->SetTextsById(textId);
    return Append(effect, std::move(p));
}

// The unit of pixel sizes (string 20064).
constexpr const char* kPx = "px";

double Finite(double v) {
    return std::isfinite(v) ? v : 0.0;
}

} // namespace

bool CTvEffect::IsKindOf(std::string_view className) const {
    return className == "CTvEffect" || CAdjustmentsEffect::IsKindOf(className);
}

CBaseParameter* CTvEffect::AddCategory(const char* key, int textId, const char* caption,
                                       const char* description) {
    auto category = std::make_unique<CParameterCat>(nullptr, 1, key, caption, description);
    category->SetTextsById(textId);
    return Append(*this, std::move(category));
}

bool CTvEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kLegacySection);
    if (!section.IsPropertiesFailed()) {
        (void)LoadLegacyParameters(section);
        section.CloseProperties();
    }
    return true;
}

bool CTvEffect::IsAnimatedAt(int time) const {
    return IsVisible() ? true : CAdjustmentsEffect::IsAnimatedAt(time);
}

void CTvEffect::DrawAdjustments(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    const PreparedPicture& result = Result();
    const std::int32_t width = result.Width >> 12, height = result.Height >> 12;
    if (width <= 0 || height <= 0) {
        own.Release();
        return;
    }
    auto& kernel = KernelContext();
    // The routines read the source view; without pixels there is nothing to draw from.
    if (!kernel.source.data || kernel.source.width <= 0 || kernel.source.height <= 0) {
        own.Release();
        return;
    }
    if (!own.CreateIfNeeded(width, height, 32, false)) {
        QC_LOG_ERROR("%s Image allocation fail", LogName());
        return;
    }
    own.SetOpaque(OutputOpaque(source));
    std::uint8_t* to = own.GetBits();
    if (!to) {
        own.Release();
        return;
    }
    qc::pixel::InitTargetImageView(kernel, to, own.Stride(), own.Width(), own.Height(), 1);
    // The routines use the source's size for both images: never more than the output holds.
    if (kernel.source.width > own.Width() || kernel.source.height > own.Height()) {
        own.Release();
        return;
    }
    RunRoutine(kernel, CurrentFrame());
}

// ---- aging --------------------------------------------------------------------------------------

CAgingTVEffect::CAgingTVEffect() {
    SetClassId(1603);
    SetType(qc::base::GetClassDisplayName(1603, true));
    CBaseParameter* cat = AddCategory("AgingTVSettings", 27360, "Aging TV effect settings",
                                      "Aging TV effect category");
    Number(*this, cat, "ScratchesNumber", 27361, "Scratches number", 7, 0, 100, nullptr, 4, 5);
    Switch(*this, cat, "UseColorAging", 27362, "Use color aging", true);
    Switch(*this, cat, "UsePits", 27363, "Use pits", true);
    Switch(*this, cat, "UseDust", 27364, "Use dust", true);
}

bool CAgingTVEffect::IsAnimatedAt(int time) const {
    if (time == 0)
        qc::pixel::DeletePrivateSettings(const_cast<CAgingTVEffect*>(this)->KernelContext());
    return CTvEffect::IsAnimatedAt(time);
}

void CAgingTVEffect::ResetRuntimeState() {
    qc::pixel::DeletePrivateSettings(KernelContext());
}

void CAgingTVEffect::CollectUsedFeatures(int type, std::uint64_t* features, int flags) {
    qc::pixel::DeletePrivateSettings(KernelContext());
    CTvEffect::CollectUsedFeatures(type, features, flags);
}

void CAgingTVEffect::ReloadChangedResources(int flags) {
    qc::pixel::DeletePrivateSettings(KernelContext());
    CTvEffect::ReloadChangedResources(flags);
}

void CAgingTVEffect::RunRoutine(qc::pixel::EffectKernelParams& kernel, int t) {
    const int n = GetDuration();
    const int scratches =
        std::clamp(GetLongParamIntAt(FindParameter("ScratchesNumber"), t, n), 0, 100);
    auto on = [&](const char* key) {
        return std::uint8_t(GetIntParamValueAt(FindParameter(key), t, n) & 0xFF);
    };
    qc::pixel::DrawAgingTV(kernel, scratches, on("UseColorAging"), on("UsePits"), on("UseDust"));
}

// ---- broken -------------------------------------------------------------------------------------

CBrokenTVEffect::CBrokenTVEffect() {
    SetClassId(1604);
    SetType(qc::base::GetClassDisplayName(1604, true));
    CBaseParameter* cat = AddCategory("BrokenTVSettings", 27370, "Broken TV effect settings",
                                      "Broken TV effect category");
    Number(*this, cat, "ScrollingStep", 27371, "Scrolling step", 30, -1024, 1024, kPx, 0, 7);
    Number(*this, cat, "NoiseHeight", 27373, "Noise height", 5, 0, 32768, kPx, 0, 7);
}

CBrokenTVEffect::Roll CBrokenTVEffect::RollAt(int t, double zoom) const {
    const int n = GetDuration();
    const double step = std::clamp(
        Finite(GetLongParamScaledAt(FindParameter("ScrollingStep"), t, n)), -1024.0, 1024.0);
    const double rows =
        std::clamp(Finite(GetLongParamScaledAt(FindParameter("NoiseHeight"), t, n)), 0.0, 32768.0);
    const double z = std::isfinite(zoom) ? std::clamp(zoom, 0.0, 1e6) : 1.0;
    Roll roll;
    roll.offset = std::llround(std::clamp(step * (double(t) * z), -9e18, 9e18));
    roll.noiseRows = std::int32_t(std::lround(std::clamp(rows * z, 0.0, 2e9)));
    return roll;
}

void CBrokenTVEffect::RunRoutine(qc::pixel::EffectKernelParams& kernel, int t) {
    const Roll roll = RollAt(t, GetZoom());
    qc::pixel::DrawBrokenTV(kernel, roll.offset, roll.noiseRows);
}

// ---- random-dot stereogram ----------------------------------------------------------------------

CRandomDotStereoTVEffect::CRandomDotStereoTVEffect() {
    SetClassId(1605);
    SetType(qc::base::GetClassDisplayName(1605, true));
    CBaseParameter* cat =
        AddCategory("RandomDotStereoTV", 27380, "Random Dot Stereo TV effect settings",
                    "Random Dot Stereo TV effect category");
    auto mode = std::make_unique<CParameterEnum>(cat, 0, "Mode", "Mode");
    mode->SetTextsById(27381);
    mode->AddItem("Method 1", 0)->AddItem("Method 2", 1);
    Append(*this, std::move(mode));
    Number(*this, cat, "Stride", 27384, "Stride", 80, 1, 1024, kPx, 0, 7);
}

std::int32_t CRandomDotStereoTVEffect::StrideAt(int t, double zoom) const {
    const double stride = std::clamp(
        Finite(GetLongParamScaledAt(FindParameter("Stride"), t, GetDuration())), 0.0, 1024.0);
    const double z = std::isfinite(zoom) ? std::clamp(zoom, 0.0, 1e6) : 1.0;
    return std::max<std::int32_t>(1, std::int32_t(std::lround(std::min(stride * z, 2e9))));
}

void CRandomDotStereoTVEffect::RunRoutine(qc::pixel::EffectKernelParams& kernel, int t) {
    std::int32_t mode = 0;
    if (const CBaseParameter* p = FindParameter("Mode"))
        p->GetKeyValue(0, &mode);
    qc::pixel::DrawRandomDotStereoTV(kernel, mode, StrideAt(t, GetZoom()));
}

// ---- noise --------------------------------------------------------------------------------------

CRndmTVEffect::CRndmTVEffect() {
    SetClassId(1606);
    SetType(qc::base::GetClassDisplayName(1606, true));
    CBaseParameter* cat =
        AddCategory("NoiseTV", 27390, "Noise TV effect settings", "Noise TV effect category");
    Switch(*this, cat, "Mono", 26522, "Mono", false);
}

void CRndmTVEffect::RunRoutine(qc::pixel::EffectKernelParams& kernel, int t) {
    qc::pixel::DrawNoiseTV(
        kernel, std::uint8_t(GetIntParamValueAt(FindParameter("Mono"), t, GetDuration()) & 0xFF));
}

void RegisterSignalEffectClasses(CObjectFactory& factory) {
    factory.Register(1603, [] { return static_cast<CBaseObject*>(new CAgingTVEffect()); });
    factory.Register(1604, [] { return static_cast<CBaseObject*>(new CBrokenTVEffect()); });
    factory.Register(1605,
                     [] { return static_cast<CBaseObject*>(new CRandomDotStereoTVEffect()); });
    factory.Register(1606, [] { return static_cast<CBaseObject*>(new CRndmTVEffect()); });
    factory.Register(1608, [] { return static_cast<CBaseObject*>(new CVirtualDubEffect()); });
    factory.Register(1609, [] { return static_cast<CBaseObject*>(new CGlitchEffect()); });
}
