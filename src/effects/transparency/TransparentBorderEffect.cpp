#include "effects/transparency/TransparentBorderEffect.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "model/params/EffectHelpers.h"
#include "model/params/Evaluation.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/chroma/TransparentBorder.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/EffectsDrawHelper.h"
#include "storage/keyed/StorageReader.h"

namespace {

// The older projects' section.
const FMTID kLegacySection = {
    0xDC9F9B06, 0x1470, 0x4CCC, {0x92, 0x29, 0xE0, 0xA0, 0xA7, 0x10, 0xA6, 0x38}};

constexpr std::array kPositionKeys{"ModeSolid", "ModeTransparent", "ModeLightGradient",
                                   "ModeDarkGradient"};

// The position items in display order: text id and offset from the type's base.
constexpr std::array<std::pair<int, int>, 7> kPositionItems{
    {{26671, 0}, {26672, 1}, {26673, 4}, {26674, 3}, {26675, 2}, {26676, 5}, {26677, 6}}};

int TypeIndex(std::int32_t type) {
    return type == 0 || type == 2 || type == 3 ? type : 1;
}

int Base(int typeIndex) {
    return 10100 + 100 * typeIndex;
}

} // namespace

CTransparentBorderEffect::CTransparentBorderEffect() {
    SetClassId(1404);
    SetType(qc::base::GetClassDisplayName(1404, true));
    AddKindFlags(0x800000);
    auto& list = GetParameters();
    auto append = [&](std::unique_ptr<CBaseParameter> p) {
        return InsertParameter(int(list.size()), std::move(p));
    };
    auto category = std::make_unique<CParameterCat>(nullptr, 1, "BorderSettings",
                                                    "Transparent border effect settings");
    category->SetTextsById(26660);
    CBaseParameter* heading = append(std::move(category));
    (void)AddProcessingModeParameter(heading, &m_ProcessingMode, kProcessingAuto);
    append(std::unique_ptr<CBaseParameter>(m_ProcessingMode));
    auto type = std::make_unique<CParameterEnum>(heading, kTransparent, "ModeType", "Type");
    type->SetTextsById(26661);
    for (int t = 0; t < 4; ++t)
        type->AddItemById(26662 + t, t);
    m_Type = static_cast<CParameterEnum*>(append(std::move(type)));
    for (int t = 0; t < 4; ++t) {
        auto position =
            std::make_unique<CParameterEnum>(heading, Base(t), kPositionKeys[t], "Position");
        position->SetTextsById(26670);
        for (auto [id, offset] : kPositionItems)
            position->AddItemById(id, Base(t) + offset);
        m_Positions[t] = static_cast<CParameterEnum*>(append(std::move(position)));
    }
    auto size = std::make_unique<CParameterComplexLong>(heading, 8, "BorderSize", "Border size");
    size->SetRange(0, 5120);
    size->SetTextsById(26680)->SetUnit("px")->SetEditFlags(7)->SetFlags(1024);
    m_Size = append(std::move(size));
    auto colour =
        std::make_unique<CParameterComplexColor>(heading, 0x808080u, "BorderColor", "Color");
    colour->SetTextsById(26681);
    m_Color = append(std::move(colour));
    auto resize = std::make_unique<CParameterBool>(heading, 0, "UseResizing", "Use resizing");
    resize->SetTextsById(26682);
    m_Resize = append(std::move(resize));
}

int CTransparentBorderEffect::ClampBorder(int border, int width, int height) {
    const int limit = std::min(width / 2, height / 2) - 1;
    return limit <= 0 ? 0 : std::clamp(border, 0, limit);
}

bool CTransparentBorderEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kLegacySection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t type = 0;
    if (!section.ReadInt("ModeType", &type)) {
        (void)LoadLegacyParameters(section);
        return true;
    }
    std::int32_t mode = 0, size = 8, colour = 8421504;
    (void)section.ReadIntDef("Mode", &mode, 0);
    (void)section.ReadIntDef("BorderSize", &size, 8);
    (void)section.ReadIntDef("BorderColor", &colour, 8421504);
    m_Type->SetKeyValue(0, type);
    if (type >= 0 && type <= 3)
        m_Positions[type]->SetKeyValue(0, mode);
    static_cast<CParameterComplexLong*>(m_Size)->SetStartEndValues(size, size);
    static_cast<CParameterComplexColor*>(m_Color)->SetStartEndValues(std::uint32_t(colour),
                                                                     std::uint32_t(colour));
    return true;
}

void CTransparentBorderEffect::DrawAdjustments(CBufferedImage& source) {
    const int frame = CurrentFrame();
    const ParameterEvaluationContext at{frame, GetDuration()};
    std::int32_t resizeOn = 0, type = 0, position = 0;
    m_Resize->GetKeyValue(0, &resizeOn);
    m_Type->GetKeyValue(0, &type);
    const int index = TypeIndex(type);
    m_Positions[index]->GetKeyValue(0, &position);
    const double size = EvaluateLongAt(*static_cast<CParameterComplexLong*>(m_Size), at);
    const std::uint32_t colour =
        EvaluateColorAt(*static_cast<CParameterComplexColor*>(m_Color), at) & 0xFFFFFF;
    const double scaled = GetZoom() * size;
    const int wanted = std::isfinite(scaled) ? int(std::lround(std::clamp(scaled, 0.0, 1e6))) : 0;
    const PreparedPicture& result = Result();
    const int w = result.Width >> 12, h = result.Height >> 12;
    int b = ClampBorder(wanted, w, h);
    // A position outside the table (a damaged project) draws no band on either path.
    const int side = position - Base(index);
    if (side < 0 || side > 6)
        b = 0;
    const bool resize = resizeOn != 0 && index != kTransparent;

    int L = 0, B = 0, R = w, T = h;
    switch (side) {
    case 0:
        L = b, B = b, R = w - b, T = h - b;
        break;
    case 1:
        L = b;
        break;
    case 2:
        B = b;
        break;
    case 3:
        R = w - b;
        break;
    case 4:
        T = h - b;
        break;
    case 5:
        L = b, R = w - b;
        break;
    case 6:
        B = b, T = h - b;
        break;
    default:
        break;
    }
    auto& kernel = KernelContext();
    qc::effects::ShaderPass pass;
    pass.programId = 1035;
    pass.resourceName = "GL_SHADER_BORDERS";
    pass.cachedText = &m_ShaderText;
    pass.withAlpha = false;
    pass.ints = {{"iType", index}};
    const float level = float(kernel.opacity);
    pass.vectors = {
        {"v3BordersLB", float(L), float(B), float(b)},
        {"v3BordersRT", float(R), float(T), level},
        {"v3Color", float(colour & 0xFF) / 255.0f, float((colour >> 8) & 0xFF) / 255.0f,
         float((colour >> 16) & 0xFF) / 255.0f},
    };
    if (resize && b > 0 && R > L && T > B) {
        pass.vectors.push_back({"v3Stretch", float(w) / float(R - L), float(h) / float(T - B), 1});
        pass.vectors.push_back({"v2Offset", float(L) / float(w), float(B) / float(h), 0, 2});
        pass.linearFilter = true;
    } else {
        pass.vectors.push_back({"v3Stretch", 1, 1, 0});
        pass.vectors.push_back({"v2Offset", 0, 0, 0, 2});
    }
    const std::int32_t code = qc::pixel::TransparentBorderPosition(index, side < 0 ? 7 : side);
    qc::effects::DrawAdjustment(*this, source,
                                {"CTransparentBorderEffect", "Borders effect", &pass,
                                 [&](const int*, qc::pixel::EffectKernelParams& k) {
                                     if (index == kTransparent)
                                         qc::pixel::TransparentBorderFadeKernel(&k, code, b);
                                     else
                                         qc::pixel::TransparentBorderFillKernel(
                                             nullptr, &k, code, 0, b, std::int32_t(colour),
                                             resize ? 1 : 0);
                                     qc::pixel::CEffectsDrawHelper::OpacityMix4(k);
                                 }});
    CBufferedImage& own = GetBufferedImage();
    if (ImageHoldsPicture(own))
        own.SetOpaque(index == kTransparent && b > 0 ? false : source.IsOpaque());
}

void CTransparentBorderEffect::UpdateHiddenRows() {
    std::int32_t type = 0;
    m_Type->GetKeyValue(0, &type);
    const int index = TypeIndex(type);
    for (int t = 0; t < 4; ++t)
        SetParameterItemHidden(m_Positions[t], t != index);
    SetParameterItemHidden(m_Color, index == kTransparent);
    SetParameterItemHidden(m_Resize, index == kTransparent);
}

void CTransparentBorderEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    UpdateHiddenRows();
}

int CTransparentBorderEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CAdjustmentsEffect::OnPropertyChanged(change);
    UpdateHiddenRows();
    return result;
}
