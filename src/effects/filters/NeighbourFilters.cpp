#include "effects/filters/NeighbourFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "model/objectbase/ObjectRendering.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "pixel/kernels/TickClock.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::effects::EffectParam;
using qc::effects::EffectParamKind;
using qc::effects::LegacyPair;
using qc::effects::RoundAway;
using qc::effects::ShaderVector;
using qc::pixel::CEffectsDrawHelper;

namespace {

constexpr float kTiny = 0.00000001f;

const FMTID kDiffuseSection = {
    0xC5D6A582, 0xC01D, 0x4DD3, {0xA4, 0x1B, 0xA6, 0x0E, 0xC1, 0x39, 0x9D, 0xFD}};
const FMTID kEmbossSection = {
    0xA7111EBB, 0xBCB9, 0x4F43, {0x81, 0x4B, 0xD9, 0x69, 0x9C, 0xAA, 0x01, 0x6E}};
const FMTID kMaximalSection = {
    0x98D6ADB9, 0xB6A6, 0x471B, {0x8E, 0x94, 0x37, 0x5B, 0x3D, 0x77, 0x9A, 0x2B}};
const FMTID kMedianSection = {
    0xA9C8C506, 0x1DE7, 0x4ED0, {0x8C, 0x2A, 0x4C, 0x05, 0x44, 0xA7, 0xDA, 0x79}};
const FMTID kMinimalSection = {
    0x7C474C8C, 0x9D9A, 0x4A34, {0xAE, 0xE4, 0x74, 0xA3, 0x6B, 0x66, 0x80, 0xF3}};
const FMTID kSharpenSection = {
    0x646224E7, 0xD0F8, 0x4790, {0x9C, 0x2A, 0xB2, 0xEA, 0x06, 0x79, 0x5A, 0xBC}};

constexpr std::array kLevelPair{LegacyPair{"BegLevel", "EndLevel", "Levels"}};
constexpr std::array kEmbossPairs{LegacyPair{"BegLevel", "EndLevel", "Levels"},
                                  LegacyPair{"BegAngle", "EndAngle", "Angle"},
                                  LegacyPair{"BegAmount", "EndAmount", "Amount"}};

constexpr EffectParam Category(const char* key, int textId, const char* caption) {
    return EffectParam{key, EffectParamKind::Category, textId, caption};
}
constexpr EffectParam Long(const char* key, int textId, const char* caption, std::int32_t value,
                           std::int32_t minimum, std::int32_t maximum, const char* unit = nullptr,
                           int divider = 0) {
    return EffectParam{
        key, EffectParamKind::Long, textId, caption, value, minimum, maximum, unit, divider, 7};
}

int Threads() {
    return qc::objectbase::ObjectStripeOptions() ? 1 : 0;
}

// A pixel level at the zoom: rounded half away from zero and clamped.
int ZoomedLevel(double level, double zoom, int lo, int hi) {
    const double v = level * zoom;
    return std::isfinite(v) ? std::clamp(RoundAway(std::clamp(v, -1e6, 1e6)), lo, hi) : lo;
}

} // namespace

void CFilterEffect::DrawWindowExtreme(CBufferedImage& source, const WindowFilter& filter) {
    const int L = ZoomedLevel(ValueAt(FindParameter("Levels")), GetZoom(), 1, 255);
    CBufferedImage& own = GetBufferedImage();
    if (KernelContext().opacity16 == 0 || L < 2) {
        own.Release();
        return;
    }
    const int W = ResultWidth(), H = ResultHeight();
    if (GpuRequested()) {
        auto pass = MakePass(filter.programId, filter.resource);
        pass.withAlpha = false;
        pass.ints = {{"iLevel", 2 * L - 1}};
        pass.vectors = {
            {"v3Res", float(KernelContext().opacity), float(L - 1) / (float(W) + kTiny),
             float(L - 1) / (float(H) + kTiny)},
            ShaderVector{"v2Sub", 1.f / (float(W) + kTiny), 1.f / (float(H) + kTiny), 0, 2}};
        if (RunGpu(pass, source, W, H, filter.glName)) {
            own.SetOpaque(source.IsOpaque());
            return;
        }
    }
    if (!PrepareCpuTarget(source, filter.className, false))
        return;
    const int threads = Threads();
    filter.kernel(&threads, KernelContext(), L);
    own.SetOpaque(source.IsOpaque());
}

namespace {

// The own image takes the source's opaque flag after either path.
void KeepOpaqueFlag(CAdjustmentsEffect& effect, const CBufferedImage& source) {
    CBufferedImage& own = effect.GetBufferedImage();
    if (ImageHoldsPicture(own))
        own.SetOpaque(source.IsOpaque());
}

} // namespace

// ---- seeded filters -----------------------------------------------------------------------------

CSeededFilter::CSeededFilter(int classId, const EffectParam& category, std::uint32_t kindFlags,
                             const FMTID& section)
    : CFilterEffect(classId, category, kindFlags, true), m_Section(section),
      m_Seed(qc::pixel::TickCountMs()) {}

bool CSeededFilter::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(m_Section);
    bool ok = true;
    if (!section.IsPropertiesFailed())
        ok = section.WriteUInt("RandValue", m_Seed);
    ok = CFilterEffect::Save(storage, context) && ok;
    section.CloseProperties();
    return ok;
}

void CSeededFilter::Copy(const CDiagramEntity* source, int flags) {
    CFilterEffect::Copy(source, flags);
    const auto* other = dynamic_cast<const CSeededFilter*>(source);
    if (other && other->GetClassId() == GetClassId() && (flags == 0 || (flags & 5)))
        m_Seed = other->m_Seed;
}

bool CSeededFilter::IsAnimatedAt(int time) const {
    if (m_Dynamic && IsVisible() && GetIntParamValueAt(m_Dynamic, time, GetDuration()) != 0)
        return true;
    return CFilterEffect::IsAnimatedAt(time);
}

void CSeededFilter::LoadSeed(CPropertiesReader& section) {
    std::int32_t seed = 0;
    if (section.ReadInt("RandValue", &seed))
        m_Seed = std::uint32_t(seed);
}

bool CSeededFilter::RenewSeed() {
    const bool on = SwitchAt(m_Dynamic) != 0;
    if (on)
        m_Seed = qc::pixel::TickCountMs();
    return on;
}

double CSeededFilter::ShaderSeed(bool dynamic) const {
    std::uint32_t v = m_Seed;
    if (dynamic)
        v = m_Seed + ~(m_Seed * 1664525u + 1013904223u);
    return double(v) / 4294967296.0;
}

// ---- oil paint ----------------------------------------------------------------------------------

COilPaintEffect::COilPaintEffect()
    : CEffectMember(1213, Category("OilPaint", 28320, "Oil paint effect settings"), 0x800000,
                    true) {
    static constexpr std::array kParams{
        Long("Radius", 28321, "Radius", 4, 0, 10, "px"),
        Long("Intensity", 28322, "Intensity", 200, 0, 2560, nullptr, 10)};
    qc::effects::CreateEffectParameters(*this, kParams);
}

void COilPaintEffect::DrawAdjustments(CBufferedImage& source) {
    const double r = std::min(10.0, ValueAt(FindParameter("Radius")) * GetZoom());
    const double levels = std::min(200.0, ValueAt(FindParameter("Intensity")) / 10);
    const int W = ResultWidth(), H = ResultHeight();
    if (GpuRequested()) {
        auto pass = MakePass(1040, "GL_SHADER_OILPAINTEFFECT");
        pass.ints = {{"iIntensity", std::int32_t(levels)},
                     {"iRadius2", std::max(1, std::int32_t(2 * r))}};
        pass.floats = {{"fIntensityMax", float(std::floor(levels - 0.5))}};
        pass.vectors = {ShaderVector{"v2Res", float(W), float(H), 0, 2},
                        ShaderVector{"v2Sub", float(r - 0.5), float(r - 0.5), 0, 2}};
        if (RunGpu(pass, source, W, H, "Oil paint effect"))
            return KeepOpaqueFlag(*this, source);
    }
    if (!PrepareCpuTarget(source, "COilPaintEffect", false))
        return;
    CEffectsDrawHelper::EffectOilPaint(KernelContext(), std::int32_t(r), levels, Threads());
    KeepOpaqueFlag(*this, source);
}

// ---- diffuse ------------------------------------------------------------------------------------

CDiffuseEffect::CDiffuseEffect()
    : CEffectMember(1206, Category("DiffuseSettings", 26460, "Diffuse effect settings"), 0x800000,
                    kDiffuseSection) {
    static constexpr std::array kParams{
        EffectParam{"Dynamic", EffectParamKind::Bool, 26462, "Dynamic", 0},
        Long("Levels", 26461, "Diffuse levels", 10, 1, 255)};
    m_Dynamic = qc::effects::CreateEffectParameters(*this, kParams);
}

bool CDiffuseEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kDiffuseSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t begin = 0;
    if (section.ReadInt("BegLevel", &begin)) {
        std::int32_t end = 0, dynamic = 0;
        section.ReadIntDef("EndLevel", &end, 0);
        section.ReadIntDef("Dynamic", &dynamic, 0);
        qc::effects::SetStartEndValues(FindParameter("Levels"), begin, end);
        if (auto* d = dynamic_cast<CParameterComplexBool*>(m_Dynamic))
            d->SetStartEndValues(dynamic != 0, dynamic != 0);
    } else {
        (void)LoadLegacyParameters(section);
    }
    LoadSeed(section);
    return true;
}

void CDiffuseEffect::DrawAdjustments(CBufferedImage& source) {
    const bool dynamic = RenewSeed();
    const int c = ZoomedLevel(ValueAt(FindParameter("Levels")), GetZoom(), 0, 255);
    const int W = ResultWidth(), H = ResultHeight();
    if (GpuRequested()) {
        const float o = float(ShaderSeed(dynamic));
        auto pass = MakePass(1041, "GL_SHADER_DIFFUSEEFFECT");
        pass.vectors = {ShaderVector{"v2Params", float(c) / float(W), float(c) / float(H), 0, 2},
                        ShaderVector{"v2Rnd", o, 0.943f * o, 0, 2}};
        if (RunGpu(pass, source, W, H, "Diffuse effect"))
            return KeepOpaqueFlag(*this, source);
    }
    if (!PrepareCpuTarget(source, "CDiffuseEffect", false))
        return;
    const int threads = Threads();
    CEffectsDrawHelper::EffectDiffuse(&threads, KernelContext(), c, std::int32_t(Seed()));
    KeepOpaqueFlag(*this, source);
}

// ---- emboss -------------------------------------------------------------------------------------

CEmbossEffect::CEmbossEffect()
    : CEffectMember(1207, Category("EmbossSettings", 26470, "Emboss effect settings"), 0x800000,
                    true) {
    static constexpr std::array kParams{
        Long("Levels", 26471, "Emboss distances", 1, 1, 1000, "px"),
        Long("Angle", 26472, "Emboss angles", 0, 0, 360, "\xC2\xB0"),
        Long("Amount", 26473, "Emboss amount", 100, 0, 0, "%")};
    qc::effects::CreateEffectParameters(*this, kParams);
}

bool CEmbossEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kEmbossSection, kEmbossPairs);
}

void CEmbossEffect::DrawAdjustments(CBufferedImage& source) {
    const double d = ValueAt(FindParameter("Levels")) * GetZoom();
    const double angle = ValueAt(FindParameter("Angle"));
    const int s = ZoomedLevel(ValueAt(FindParameter("Amount")), 1, 1, 100) / 10;
    const int W = ResultWidth(), H = ResultHeight();
    if (GpuRequested()) {
        const double a = angle * std::numbers::pi / 180;
        auto pass = MakePass(1039, "GL_SHADER_EMBOSSEFFECT");
        // The CPU's rows run from the top; the texture's in memory order.
        const float up = source.Stride() < 0 ? -1.f : 1.f;
        pass.vectors = {ShaderVector{"v3Step", float(std::cos(a) * d / 2),
                                     up * float(std::sin(a) * d / 2), float(s)},
                        ShaderVector{"v2Res", float(W), float(H), 0, 2}};
        if (RunGpu(pass, source, W, H, "Emboss effect"))
            return KeepOpaqueFlag(*this, source);
    }
    if (!PrepareCpuTarget(source, "CEmbossEffect", false))
        return;
    const int threads = Threads();
    CEffectsDrawHelper::EffectEmboss(&threads, KernelContext(), angle, d, s);
    KeepOpaqueFlag(*this, source);
}

// ---- maximal ------------------------------------------------------------------------------------

CMaximalEffect::CMaximalEffect()
    : CEffectMember(1209, Category("MaximalSettings", 26490, "Maximal effect settings"), 0x800000,
                    true) {
    static constexpr std::array kParams{Long("Levels", 26491, "Maximal levels", 4, 1, 255)};
    qc::effects::CreateEffectParameters(*this, kParams);
}

bool CMaximalEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kMaximalSection, kLevelPair);
}

void CMaximalEffect::DrawAdjustments(CBufferedImage& source) {
    DrawWindowExtreme(source, {1038, "GL_SHADER_MAXIMALEFFECT", "MaximalEffect effect",
                               "CMaximalEffect", CEffectsDrawHelper::EffectMaximal});
}

// ---- median -------------------------------------------------------------------------------------

CMedianEffect::CMedianEffect()
    : CEffectMember(1210, Category("MedianSettings", 27280, "Median effect settings"), 0x800000,
                    true) {
    static constexpr std::array kParams{Long("Levels", 27281, "Median levels", 4, 1, 255)};
    qc::effects::CreateEffectParameters(*this, kParams);
}

bool CMedianEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kMedianSection, kLevelPair);
}

void CMedianEffect::DrawAdjustments(CBufferedImage& source) {
    m_LastOnGpu = false;
    const int L = ZoomedLevel(ValueAt(FindParameter("Levels")), GetZoom(), 1, 255);
    CBufferedImage& own = GetBufferedImage();
    if (KernelContext().opacity16 == 0 || L < 2) {
        own.Release();
        return;
    }
    const int W = ResultWidth(), H = ResultHeight();
    // The program keeps the window in 121 entries: wider windows draw on the CPU.
    if (L <= 6 && GpuRequested()) {
        auto pass = MakePass(1042, "GL_SHADER_MEDIANEFFECT");
        pass.withAlpha = false;
        pass.ints = {{"iMedian", (2 * L - 1) * (2 * L - 1) / 2}, {"iLevel", L - 1}};
        pass.vectors = {{"v3Params", float(L - 1) / float(W), float(L - 1) / float(H),
                         float(KernelContext().opacity)},
                        ShaderVector{"v2Step", 1.f / float(W), 1.f / float(H), 0, 2}};
        if (RunGpu(pass, source, W, H, "Median effect")) {
            m_LastOnGpu = true;
            return KeepOpaqueFlag(*this, source);
        }
    }
    if (!PrepareCpuTarget(source, "CMedianEffect", false))
        return;
    const int threads = Threads();
    CEffectsDrawHelper::EffectMedian(&threads, KernelContext(), L, source.IsOpaque() ? 1 : 0);
    KeepOpaqueFlag(*this, source);
}

// ---- minimal ------------------------------------------------------------------------------------

CMinimalEffect::CMinimalEffect()
    : CEffectMember(1208, Category("MinimalSettings", 26500, "Minimal effect settings"), 0x800000,
                    true) {
    static constexpr std::array kParams{Long("Levels", 26501, "Minimal levels", 4, 1, 255)};
    qc::effects::CreateEffectParameters(*this, kParams);
}

bool CMinimalEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kMinimalSection, kLevelPair);
}

void CMinimalEffect::DrawAdjustments(CBufferedImage& source) {
    DrawWindowExtreme(source, {1037, "GL_SHADER_MINIMALEFFECT", "MinimalEffect effect",
                               "CMinimalEffect", CEffectsDrawHelper::EffectMinimal});
}

// ---- sharpen ------------------------------------------------------------------------------------

CSharpenEffect::CSharpenEffect()
    : CEffectMember(1203, Category("SharpenSettings", 26540, "Sharpen effect settings"), 0x800000,
                    true) {
    static constexpr std::array kParams{Long("Levels", 26541, "Sharpen levels", 100, 0, 100, "%")};
    qc::effects::CreateEffectParameters(*this, kParams);
}

bool CSharpenEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    return qc::effects::LoadLegacyPairs(*this, storage, kSharpenSection, kLevelPair);
}

void CSharpenEffect::DrawAdjustments(CBufferedImage& source) {
    const int s = ZoomedLevel(ValueAt(FindParameter("Levels")), GetZoom(), 0, 100);
    const int W = ResultWidth(), H = ResultHeight();
    if (GpuRequested()) {
        const float sum = float(2400 - 23 * s);
        const float k = -100.f / sum;
        auto pass = MakePass(1009, "GL_SHADER_SHARPEN");
        pass.vectors = {{"v3Row", k, k, k},
                        {"v3DataRow", k, float(3200 - 23 * s) / sum, k},
                        ShaderVector{"v2Res", 1.f / (float(W) + 0.000001f),
                                     1.f / (float(H) + 0.000001f), 0, 2}};
        if (RunGpu(pass, source, W, H, "Sharpen effect"))
            return KeepOpaqueFlag(*this, source);
    }
    if (!PrepareCpuTarget(source, "CSharpenEffect", false))
        return;
    const int threads = Threads();
    CEffectsDrawHelper::EffectSharpen(&threads, KernelContext(), s);
    KeepOpaqueFlag(*this, source);
}
