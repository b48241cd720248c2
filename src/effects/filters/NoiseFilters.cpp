#include "effects/filters/NoiseFilters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "model/objectbase/ObjectRendering.h"
#include "model/params/GridItem.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "storage/keyed/StorageReader.h"

using qc::effects::EffectParam;
using qc::effects::EffectParamKind;
using qc::effects::RoundAway;
using qc::pixel::CEffectsDrawHelper;

namespace {

const FMTID kNoiseSection = {
    0x2F351B4A, 0xF133, 0x4186, {0xAC, 0x19, 0x31, 0xEA, 0x0F, 0x4A, 0x2B, 0x70}};
const FMTID kPixelizeSection = {
    0xD7832F28, 0xA292, 0x494E, {0xA1, 0xBB, 0xE0, 0x3C, 0x0E, 0x91, 0xA1, 0xDD}};
const FMTID kWienerSection = {
    0xE2B3B062, 0x3F51, 0x4EE1, {0x91, 0xC4, 0x7E, 0x5C, 0x64, 0x8A, 0x2E, 0xB0}};

constexpr EffectParam Long(const char* key, int textId, const char* caption, std::int32_t value,
                           std::int32_t minimum, std::int32_t maximum, const char* unit = nullptr,
                           int divider = 0, const char* parent = nullptr, int editFlags = 7,
                           int flags = 0) {
    return EffectParam{key,     EffectParamKind::Long,
                       textId,  caption,
                       value,   minimum,
                       maximum, unit,
                       divider, editFlags,
                       flags,   parent};
}
constexpr EffectParam Switch(const char* key, int textId, const char* caption, bool on,
                             const char* parent = nullptr) {
    return EffectParam{
        key, EffectParamKind::Bool, textId, caption, on ? 1 : 0, 0, 0, nullptr, 0, 0, 0, parent};
}
constexpr EffectParam Category(const char* key, int textId, const char* caption,
                               const char* parent = nullptr) {
    return EffectParam{key,   EffectParamKind::Category, textId, caption, 0, 0, 0, nullptr, 0, 0, 0,
                       parent};
}

// An enumeration appended under the parent, with its items.
CParameterEnum* AddEnum(CBaseObject& effect, CBaseParameter* parent, const char* key, int textId,
                        const char* caption, std::int32_t value,
                        std::initializer_list<std::pair<const char*, int>> items) {
    auto e = std::make_unique<CParameterEnum>(parent, value, key, caption);
    e->SetTextsById(textId);
    for (auto [text, v] : items)
        e->AddItem(text, v);
    return static_cast<CParameterEnum*>(
        effect.InsertParameter(int(effect.GetParameters().size()), std::move(e)));
}

CBaseParameter* TopCategory(CBaseObject& effect) {
    CBaseParameter* category = nullptr;
    for (const auto& p : effect.GetParameters())
        if (p->GetKind() == kParamCat && p->GetParentKey().empty())
            category = p.get();
    return category;
}

int Threads() {
    return qc::objectbase::ObjectStripeOptions() ? 1 : 0;
}

std::int32_t LRound(double v) {
    return std::isfinite(v) ? RoundAway(std::clamp(v, -2e9, 2e9)) : 0;
}

void SetHidden(CBaseParameter* p, bool hidden) {
    if (p && p->GetGridItem())
        p->GetGridItem()->SetHidden(hidden);
}

} // namespace

// ---- noise --------------------------------------------------------------------------------------

CNoiseEffect::CNoiseEffect()
    : CEffectMember(
          1205,
          EffectParam{"NoiseSettings", EffectParamKind::Category, 26520, "Noise effect settings"},
          0x800000, kNoiseSection) {
    AddEnum(*this, TopCategory(*this), "AlfaChannelUsage", 26524, "Alfa channel usage", 1,
            {{"Opaque noise", 1}, {"Semitransparent noise", 2}});
    static constexpr std::array kParams{
        Long("Levels", 26521, "Noise levels", 100, 0, 1000, "%", 10),
        Long("RLevels", 20316, "Red levels", 1000, 0, 1000, "%", 10),
        Long("GLevels", 20317, "Green levels", 1000, 0, 1000, "%", 10),
        Long("BLevels", 20318, "Blue levels", 1000, 0, 1000, "%", 10),
        Long("ALevels", 20335, "Alfa levels", 0, 0, 1000, "%", 10),
        Switch("Dynamic", 26523, "Dynamic", true),
        Switch("Mono", 26522, "Mono", true)};
    qc::effects::CreateEffectParameters(*this, kParams);
    m_Dynamic = FindParameter("Dynamic");
}

bool CNoiseEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kNoiseSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t begin = 0;
    if (section.ReadInt("BegLevel", &begin)) {
        std::int32_t end = 0, dynamic = 0, mono = 0;
        section.ReadIntDef("EndLevel", &end, 0);
        section.ReadIntDef("Dynamic", &dynamic, 0);
        section.ReadIntDef("Mono", &mono, 0);
        qc::effects::SetStartEndValues(FindParameter("Levels"), begin, end);
        if (auto* d = dynamic_cast<CParameterComplexBool*>(FindParameter("Dynamic")))
            d->SetStartEndValues(dynamic != 0, dynamic != 0);
        if (auto* m = dynamic_cast<CParameterComplexBool*>(FindParameter("Mono")))
            m->SetStartEndValues(mono != 0, mono != 0);
    } else {
        (void)LoadLegacyParameters(section);
    }
    LoadSeed(section);
    return true;
}

void CNoiseEffect::DrawAdjustments(CBufferedImage& source) {
    const int n = LRound(ValueAt(FindParameter("Levels")));
    CBufferedImage& own = GetBufferedImage();
    if (KernelContext().opacity16 == 0 || n <= 0) {
        own.Release();
        return;
    }
    const double r = ValueAt(FindParameter("RLevels")) / 1000;
    const double g = ValueAt(FindParameter("GLevels")) / 1000;
    const double b = ValueAt(FindParameter("BLevels")) / 1000;
    const double a = ValueAt(FindParameter("ALevels")) / 1000;
    const int alphaMode = SwitchAt(FindParameter("AlfaChannelUsage"));
    const bool mono = SwitchAt(FindParameter("Mono")) != 0;
    const bool dynamic = RenewSeed();
    const int W = ResultWidth(), H = ResultHeight();
    auto finish = [&] {
        if (ImageHoldsPicture(own))
            own.SetOpaque(alphaMode == 2 && a > 0.000000001 ? false : source.IsOpaque());
    };
    if (GpuRequested()) {
        auto pass = MakePass(1094, "GL_SHADER_NOISEEFFECT");
        pass.withAlpha = false;
        pass.vectors = {{"v3RGBLevels", float(80 * r), float(80 * g), float(80 * b)},
                        {"v3Params", alphaMode == 1 ? 1.f : 0.f, float(ShaderSeed(dynamic) * 0.943),
                         mono ? 1.f : -1.f},
                        {"v3LvATr", float(std::min(n, 1000) * 0.1),
                         float(alphaMode == 2 ? 80 * a : 7 * a), float(KernelContext().opacity)}};
        if (RunGpu(pass, source, W, H, "Noise effect"))
            return finish();
    }
    if (!PrepareCpuTarget(source, "CNoiseEffect", false))
        return;
    const int threads = Threads();
    CEffectsDrawHelper::EffectNoise(&threads, KernelContext(), n, r, g, b, a, alphaMode,
                                    mono ? 1 : 0, std::int32_t(Seed()));
    finish();
}

// ---- pixelize -----------------------------------------------------------------------------------

CPixelizeEffect::CPixelizeEffect()
    : CEffectMember(1204,
                    EffectParam{"PixelizeSettings", EffectParamKind::Category, 26530,
                                "Pixelize effect settings"},
                    0, false) {
    CParameterEnum* mode =
        AddEnum(*this, TopCategory(*this), "CellMode", 20336, "Cell size mode", 0,
                {{"By pixels", 0}, {"By percent", 1}, {"By number of cells", 2}});
    mode->SetState(kStateExpanded, true);
    static constexpr std::array kParams{
        Long("Levels", 20340, "Cell size", 10, 1, 16384, "px", 0, "CellMode"),
        Long("XFactor", 20341, "X factor", 10000, 1, 163840000, "%", 100, "CellMode"),
        Long("YFactor", 20342, "Y factor", 10000, 1, 163840000, "%", 100, "CellMode"),
        Long("CommonFactor", 20343, "Common factor", 10000, 1, 163840000, "%", 100, "CellMode"),
        Long("CellWidth", 20344, "Cell width", 1000, 1, 10000, "%", 100, "CellMode"),
        Long("CellHeight", 20345, "Cell height", 1000, 1, 10000, "%", 100, "CellMode"),
        Long("ColumnsNumber", 20347, "Columns number", 10, 1, 16384, nullptr, 0, "CellMode"),
        Long("RowsNumber", 20346, "Rows number", 10, 1, 16384, nullptr, 0, "CellMode"),
        Switch("Simple", 26532, "Simple", true, "PixelizeSettings")};
    qc::effects::CreateEffectParameters(*this, kParams);
}

bool CPixelizeEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kPixelizeSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t begin = 0;
    if (section.ReadInt("BegLevel", &begin)) {
        std::int32_t end = 0, simple = 0;
        section.ReadIntDef("EndLevel", &end, 0);
        section.ReadIntDef("Simple", &simple, 0);
        qc::effects::SetStartEndValues(FindParameter("Levels"), begin, end);
        if (auto* s = dynamic_cast<CParameterComplexBool*>(FindParameter("Simple")))
            s->SetStartEndValues(simple != 0, simple != 0);
    } else {
        (void)LoadLegacyParameters(section);
    }
    return true;
}

void CPixelizeEffect::CellSize(int width, int height, int* cellWidth, int* cellHeight) {
    const double f = ValueAt(FindParameter("CommonFactor")) / 10000;
    switch (SwitchAt(FindParameter("CellMode"))) {
    case 1:
        *cellWidth = LRound(width * ValueAt(FindParameter("CellWidth")) / 10000 * f);
        *cellHeight = LRound(height * ValueAt(FindParameter("CellHeight")) / 10000 * f);
        break;
    case 2:
        *cellWidth = LRound(width * f / ValueAt(FindParameter("ColumnsNumber")));
        *cellHeight = LRound(height * f / ValueAt(FindParameter("RowsNumber")));
        break;
    default: {
        const double s = LRound(ValueAt(FindParameter("Levels")));
        const double zoom = GetZoom();
        *cellWidth = LRound(ValueAt(FindParameter("XFactor")) / 10000 * zoom * s);
        *cellHeight = LRound(ValueAt(FindParameter("YFactor")) / 10000 * zoom * s);
        break;
    }
    }
}

void CPixelizeEffect::DrawAdjustments(CBufferedImage& source) {
    int cw = 0, ch = 0;
    CellSize(ResultWidth(), ResultHeight(), &cw, &ch);
    CBufferedImage& own = GetBufferedImage();
    if (KernelContext().opacity16 == 0 || (cw < 2 && ch < 2)) {
        own.Release();
        return;
    }
    if (!PrepareCpuTarget(source, "CPixelizeEffect", false))
        return;
    const int threads = Threads();
    CEffectsDrawHelper::EffectPixelize(&threads, KernelContext(), std::max(cw, 1), std::max(ch, 1),
                                       SwitchAt(FindParameter("Simple")));
    own.SetOpaque(source.IsOpaque());
}

void CPixelizeEffect::ShowModeRows() {
    const int mode = SwitchAt(FindParameter("CellMode"));
    for (const char* key : {"Levels", "XFactor", "YFactor"})
        SetHidden(FindParameter(key), mode != 0);
    SetHidden(FindParameter("CommonFactor"), mode != 1 && mode != 2);
    for (const char* key : {"CellWidth", "CellHeight"})
        SetHidden(FindParameter(key), mode != 1);
    for (const char* key : {"ColumnsNumber", "RowsNumber"})
        SetHidden(FindParameter(key), mode != 2);
}

void CPixelizeEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    ShowModeRows();
}

bool CPixelizeEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool more = CFilterEffect::OnPropertyChanged(item);
    if (item && item->GetKeyName() == "CellMode")
        ShowModeRows();
    return more;
}

// ---- Wiener -------------------------------------------------------------------------------------

CWienerEffect::CWienerEffect()
    : CEffectMember(
          1211,
          EffectParam{"WienerSettings", EffectParamKind::Category, 27290, "Wiener effect settings"},
          0, false) {
    static constexpr std::array kMask{
        Category("MaskSettings", 27291, "Mask Size", "WienerSettings"),
        Long("MaskWidth", 24501, "Width", 3, 2, 32, "px", 0, "MaskSettings", 5, 4),
        Long("MaskHeight", 24502, "Height", 3, 2, 32, "px", 0, "MaskSettings", 5, 4),
        Category("AnchorSettings", 27292, "Anchor cell", "WienerSettings")};
    qc::effects::CreateEffectParameters(*this, kMask);
    auto center =
        std::make_unique<CParameterBool>(FindParameter("AnchorSettings"), 1, "Center", "Center");
    center->SetTextsById(27293);
    InsertParameter(int(GetParameters().size()), std::move(center));
    static constexpr std::array kRest{
        Long("AnchorX", 20062, "X", 1, 0, 2, "px", 0, "AnchorSettings", 5, 4),
        Long("AnchorY", 20063, "Y", 1, 0, 2, "px", 0, "AnchorSettings", 5, 4),
        Category("NoiseSettings", 27294, "Noise levels"),
        Long("RLevel", 27295, "Red level", 500, 0, 999, "%", 1000, "NoiseSettings", 5, 4),
        Long("GLevel", 27296, "Green level", 500, 0, 999, "%", 1000, "NoiseSettings", 5, 4),
        Long("BLevel", 27297, "Blue level", 500, 0, 999, "%", 1000, "NoiseSettings", 5, 4)};
    qc::effects::CreateEffectParameters(*this, kRest);
}

bool CWienerEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CFilterEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kWienerSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t width = 3, height = 3, center = 1, ax = 1, ay = 1;
    double levels[3] = {0.5, 0.5, 0.5};
    if (!section.ReadInt("MaskSizeCX", &width)) {
        (void)LoadLegacyParameters(section);
        return true;
    }
    section.ReadIntDef("MaskSizeCY", &height, 3);
    section.ReadIntDef("Center", &center, 1);
    section.ReadIntDef("AnchorX", &ax, 1);
    section.ReadIntDef("AnchorY", &ay, 1);
    section.ReadDoubleDef("RLevel", &levels[0], 0.5);
    section.ReadDoubleDef("GLevel", &levels[1], 0.5);
    section.ReadDoubleDef("BLevel", &levels[2], 0.5);
    SetConstantValue(FindParameter("MaskWidth"), width);
    SetConstantValue(FindParameter("MaskHeight"), height);
    SetConstantValue(FindParameter("AnchorX"), ax);
    SetConstantValue(FindParameter("AnchorY"), ay);
    FindParameter("Center")->SetKeyValue(0, std::int32_t(center != 0));
    const char* keys[3] = {"RLevel", "GLevel", "BLevel"};
    for (int i = 0; i < 3; ++i)
        SetConstantValue(FindParameter(keys[i]), LRound(levels[i] * 1000));
    return true;
}

void CWienerEffect::DrawAdjustments(CBufferedImage& source) {
    if (!PrepareCpuTarget(source, "CWienerEffect", false))
        return;
    GetBufferedImage().SetOpaque(source.IsOpaque());
    const int mw = LRound(ValueAt(FindParameter("MaskWidth")));
    const int mh = LRound(ValueAt(FindParameter("MaskHeight")));
    const int ax = std::clamp(LRound(ValueAt(FindParameter("AnchorX"))), 0, mw - 1);
    const int ay = std::clamp(LRound(ValueAt(FindParameter("AnchorY"))), 0, mh - 1);
    const int threads = Threads();
    CEffectsDrawHelper::EffectWiener(
        &threads, KernelContext(), mw, mh, ax, ay, ValueAt(FindParameter("RLevel")) / 1000,
        ValueAt(FindParameter("GLevel")) / 1000, ValueAt(FindParameter("BLevel")) / 1000);
}

void CWienerEffect::UpdateAnchor(const CBaseParameter* changed) {
    CBaseParameter* ax = FindParameter("AnchorX");
    CBaseParameter* ay = FindParameter("AnchorY");
    const int mw = LRound(ValueAt(FindParameter("MaskWidth")));
    const int mh = LRound(ValueAt(FindParameter("MaskHeight")));
    if (auto* x = dynamic_cast<CParameterComplexLong*>(ax))
        x->SetRange(0, std::max(0, mw - 1));
    if (auto* y = dynamic_cast<CParameterComplexLong*>(ay))
        y->SetRange(0, std::max(0, mh - 1));
    std::int32_t center = 0;
    FindParameter("Center")->GetKeyValue(0, &center);
    if (ax->GetGridItem())
        ax->GetGridItem()->SetReadOnly(center != 0);
    if (ay->GetGridItem())
        ay->GetGridItem()->SetReadOnly(center != 0);
    if (!changed)
        return;
    const std::string& key = changed->GetKeyName();
    if (key != "Center" && key != "MaskWidth" && key != "MaskHeight")
        return;
    if (center) {
        SetConstantValue(ax, mw / 2);
        SetConstantValue(ay, mh / 2);
    } else {
        // The stored anchor, before the new range clamps it.
        if (LRound(GetLongParamValueAt(ax, CurrentFrame(), GetDuration())) >= mw)
            SetConstantValue(ax, mw - 1);
        if (LRound(GetLongParamValueAt(ay, CurrentFrame(), GetDuration())) >= mh)
            SetConstantValue(ay, mh - 1);
    }
}

void CWienerEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CFilterEffect::FillPropertyGrid(context);
    UpdateAnchor(nullptr);
}

bool CWienerEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool more = CFilterEffect::OnPropertyChanged(item);
    UpdateAnchor(item);
    return more;
}
