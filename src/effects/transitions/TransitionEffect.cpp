#include "effects/transitions/TransitionEffect.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/objectkinds/ObjectKinds.h"
#include "base/processingmode/ProcessingMode.h"
#include "effects/base/AdjustmentDraw.h"
#include "effects/base/ColorEffectHelpers.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/EffectHelpers.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/transition/TransitionRows.h"
#include "platform/win/Log.h"

namespace qc::effects::transitions {

std::pair<std::int32_t, std::int32_t> CellSize(const CellInputs& in, std::int32_t frameWidth,
                                               std::int32_t frameHeight) {
    // Sizes far outside any picture are kept finite so that rounding stays defined.
    auto round = [](double x) {
        return std::isfinite(x) ? std::int32_t(std::lround(std::clamp(x, -1e9, 1e9))) : 0;
    };
    std::int32_t cw = round(in.zoom * in.width), ch = round(in.zoom * in.height);
    if (in.type == 1) {
        cw = round(in.widthP / 100 * frameWidth);
        ch = round(in.heightP / 100 * frameHeight);
    } else if (in.type == 2) {
        if (in.dividerX > 0)
            cw = frameWidth / in.dividerX;
        if (in.dividerY > 0)
            ch = frameHeight / in.dividerY;
    }
    if (in.type == 1 || in.type == 2) {
        cw = std::max(cw, 4);
        ch = std::max(ch, 4);
    }
    return {cw, ch};
}

} // namespace qc::effects::transitions

namespace {

using qc::effects::EffectParam;
using qc::effects::EffectParamKind;

std::int32_t FirstKey(const CBaseParameter* p) {
    std::int32_t v = 0;
    if (p)
        p->GetKeyValue(0, &v);
    return v;
}

} // namespace

CTransitionEffect::CTransitionEffect(const Traits& traits, const FMTID& legacySection,
                                     std::span<const qc::effects::transitions::LegacyValue> values)
    : CAdjustmentsEffect(true), m_Traits(traits), m_LegacySection(legacySection),
      m_LegacyValues(values) {
    SetClassId(traits.classId);
    SetType(qc::base::GetClassDisplayName(traits.classId, true));
    AddKindFlags(0x800000);
    AddKindFlags(0x8000);
    const EffectParam category[] = {
        {traits.settingsKey, EffectParamKind::Category, traits.textId, traits.caption}};
    m_Category = qc::effects::CreateEffectParameters(*this, category);
    (void)AddProcessingModeParameter(m_Category, &m_ProcessingMode, kProcessingAuto);
    InsertParameter(int(GetParameters().size()), std::unique_ptr<CBaseParameter>(m_ProcessingMode));
}

bool CTransitionEffect::IsKindOf(std::string_view className) const {
    return className == "CTransitionEffect" || CAdjustmentsEffect::IsKindOf(className);
}

CParameterEnum* CTransitionEffect::AddKind(int textId, std::int32_t value,
                                           std::initializer_list<std::pair<int, int>> items) {
    m_Kind = qc::effects::color::AddEnum(*this, "ModeType", textId, "Type", value, items);
    return m_Kind;
}

CParameterEnum*
CTransitionEffect::AddMode(std::int32_t kind, const char* key, int textId, std::int32_t value,
                           std::initializer_list<std::pair<const char*, int>> items) {
    CParameterEnum* mode = qc::effects::color::AddEnum(*this, key, textId, "Mode", value, {});
    for (auto [caption, v] : items)
        mode->AddItem(caption, v);
    m_Modes.emplace_back(kind, mode);
    return mode;
}

void CTransitionEffect::AddTransitionBlock() {
    const Traits& t = m_Traits;
    auto directly = std::make_unique<CParameterBool>(m_Category, 1, "Directly", "Directly");
    directly->SetTextsById(26721);
    directly->SetLevel(0);
    InsertParameter(int(GetParameters().size()), std::move(directly));

    const EffectParam levels[] = {{"Levels", EffectParamKind::Long, 26724, "Transition levels", 0,
                                   0, 100, t.levelsUnit ? "%" : nullptr, 0, 7}};
    qc::effects::SetStartEndValues(qc::effects::CreateEffectParameters(*this, levels), 0, 100);
    if (t.gradient) {
        const EffectParam gradient[] = {{"GradientLength", EffectParamKind::Long, 0,
                                         "Gradient length", 50, 0, 100, "%", 0, 5, 4}};
        qc::effects::CreateEffectParameters(*this, gradient)
            ->SetTextsByKey("Common.GradientLength");
    }
    if (t.overlap) {
        const EffectParam overlap[] = {
            {"OverlapLength", EffectParamKind::Long, 0, "Overlap length", 0, 0, 100, "%", 0, 5, 4}};
        qc::effects::CreateEffectParameters(*this, overlap)->SetTextsByKey("Common.OverlapLength");
    }
    auto type = std::make_unique<CParameterEnum>(m_Category, t.cellSizeType, "CellSizeType",
                                                 "Cell size type");
    type->SetTextsByKey("Common.CellSizeType");
    type->AddItemByKey("Common.CellSizeType0", 0);
    type->AddItemByKey("Common.CellSizeType1", 1);
    type->AddItemByKey("Common.CellSizeType2", 2);
    type->SetRange(0, 2);
    type->SetState(kStateExpanded, true);
    InsertParameter(int(GetParameters().size()), std::move(type));

    const EffectParam cells[] = {
        {"CellWidth", EffectParamKind::Long, 26722, "Cell width", t.cellSize, 8, 32768, "px", 0, 5,
         4, "CellSizeType"},
        {"CellHeight", EffectParamKind::Long, 26723, "Cell height", t.cellSize, 8, 32768, "px", 0,
         5, 4, "CellSizeType"},
        {"CellWidthP", EffectParamKind::Long, 26722, "Cell width", t.cellSizeP, 1, 10000, "%", 100,
         5, 4, "CellSizeType"},
        {"CellHeightP", EffectParamKind::Long, 26723, "Cell height", t.cellSizeP, 1, 10000, "%",
         100, 5, 4, "CellSizeType"},
        {"CellWidthDivider", EffectParamKind::Long, 26731, "Cell width divider", t.divider, 1, 2048,
         nullptr, 0, 5, 4, "CellSizeType"},
        {"CellHeightDivider", EffectParamKind::Long, 26732, "Cell height divider", t.divider, 1,
         2048, nullptr, 0, 5, 4, "CellSizeType"},
    };
    (void)qc::effects::CreateEffectParameters(*this, cells);
}

void CTransitionEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly")
        if (CBaseParameter* p = FindParameter("Directly"))
            p->SetKeyValue(0, qc::effects::color::IntegerOf(value) != 0 ? 1 : 0);
    value = std::monostate{};
}

bool CTransitionEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(m_LegacySection);
    if (!section.IsPropertiesFailed())
        ReadLegacySection(section, context);
    return true;
}

void CTransitionEffect::ReadLegacySection(CPropertiesReader& section, const CLoadContext* context) {
    std::int32_t directly = 1;
    if (section.ReadInt("Directly", &directly)) {
        if (CBaseParameter* p = FindParameter("Directly"))
            p->SetKeyValue(0, directly != 0 ? 1 : 0);
        qc::effects::SetStartEndValues(FindParameter("Levels"), 0, 100);
        for (const auto& row : m_LegacyValues) {
            CBaseParameter* p = FindParameter(row.key);
            if (!p)
                continue;
            std::int32_t v = 0;
            if (!section.ReadInt(row.name, &v)) {
                if (row.missing == qc::effects::transitions::kKeepDefault)
                    continue;
                v = row.missing;
            }
            if (p->GetKind() == kParamComplexLong)
                qc::effects::SetStartEndValues(p, v, v);
            else
                p->SetKeyValue(0, v);
        }
    } else {
        std::int32_t count = 0;
        if (!section.ReadInt("ParametersCount", &count))
            (void)LoadLegacyParameters(section);
    }
    if (m_Traits.lengthScaleDen == 0)
        return;
    const std::uint32_t flags = context ? context->Flags : 0;
    for (const char* key : {"GradientLength", "OverlapLength"}) {
        CBaseParameter* p = FindParameter(key);
        if (!p)
            continue;
        int first = 0, last = 0;
        GetStartEndIntValues(p, &first, &last);
        if (!p->HasState(kStateLoadedFromOwnSet) || (flags & 1)) {
            first = last = 0;
        } else if (flags & 2) {
            first = first * m_Traits.lengthScaleNum / m_Traits.lengthScaleDen;
            last = last * m_Traits.lengthScaleNum / m_Traits.lengthScaleDen;
        } else {
            continue;
        }
        SetStartEndValuesRaw(p, first, last);
    }
}

void CTransitionEffect::ApplyRowVisibility() {
    const std::int32_t type = FirstKey(FindParameter("CellSizeType"));
    const struct {
        const char* key;
        std::int32_t type;
    } rows[] = {{"CellWidth", 0},   {"CellHeight", 0},       {"CellWidthP", 1},
                {"CellHeightP", 1}, {"CellWidthDivider", 2}, {"CellHeightDivider", 2}};
    for (const auto& row : rows)
        if (CBaseParameter* p = FindParameter(row.key))
            p->SetItemHidden(type != row.type);
    const std::int32_t kind = Kind();
    for (const auto& [k, mode] : m_Modes)
        mode->SetItemHidden(k != kind);
    if (CBaseParameter* overlap = FindParameter("OverlapLength"))
        overlap->SetItemHidden(kind != 0);
}

void CTransitionEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    ApplyRowVisibility();
}

int CTransitionEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CAdjustmentsEffect::OnPropertyChanged(change);
    ApplyRowVisibility();
    return result;
}

std::int32_t CTransitionEffect::Kind() const {
    return m_Kind ? FirstKey(m_Kind) : 0;
}

std::int32_t CTransitionEffect::ModeOfKind(std::int32_t kind) const {
    for (const auto& [k, mode] : m_Modes)
        if (k == kind)
            return FirstKey(mode);
    return Kind();
}

qc::effects::transitions::TransitionFrame CTransitionEffect::EvaluateFrame() const {
    qc::effects::transitions::TransitionFrame f;
    const int t = CurrentFrame(), d = GetDuration();
    f.directly = FirstKey(FindParameter("Directly")) != 0;
    const double level = GetLongParamValueAt(FindParameter("Levels"), t, d);
    f.level = std::isnan(level) ? 0 : std::clamp(level, 0.0, 100.0) / 100;
    f.shown = f.directly ? f.level : 1 - f.level;
    auto& result = const_cast<CTransitionEffect*>(this)->Result();
    f.width = result.Width >> 12;
    f.height = result.Height >> 12;
    qc::effects::transitions::CellInputs in;
    in.type = FirstKey(FindParameter("CellSizeType"));
    in.zoom = GetZoom();
    in.width = GetLongParamValueAt(FindParameter("CellWidth"), t, d);
    in.height = GetLongParamValueAt(FindParameter("CellHeight"), t, d);
    in.widthP = GetLongParamScaledAt(FindParameter("CellWidthP"), t, d);
    in.heightP = GetLongParamScaledAt(FindParameter("CellHeightP"), t, d);
    in.dividerX = GetLongParamIntAt(FindParameter("CellWidthDivider"), t, d);
    in.dividerY = GetLongParamIntAt(FindParameter("CellHeightDivider"), t, d);
    std::tie(f.cellWidth, f.cellHeight) = qc::effects::transitions::CellSize(in, f.width, f.height);
    if (const CBaseParameter* g = FindParameter("GradientLength"))
        f.gradient = std::clamp(GetLongParamValueAt(g, t, d), 0.0, 100.0) / 100;
    if (const CBaseParameter* o = FindParameter("OverlapLength"))
        f.overlap = std::clamp(GetLongParamValueAt(o, t, d), 0.0, 100.0) / 100;
    f.processing = qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this);
    return f;
}

void CTransitionEffect::DrawTransition(CBufferedImage& source, const char* className,
                                       const std::function<bool()>& gl,
                                       const std::function<bool()>& cpu) {
    qc::effects::AdjustmentDraw draw;
    draw.className = className;
    if (gl)
        draw.gl = [&gl](CBufferedImage&, std::int32_t, std::int32_t) {
            return gl() ? 0 : qc::effects::kNoRunningDevice;
        };
    draw.cpuOrNothing = [&cpu](const int*, qc::pixel::EffectKernelParams&) { return cpu(); };
    draw.sameSize = true;
    draw.opaque = 0;
    (void)qc::effects::DrawAdjustment(*this, source, draw);
}

bool CTransitionEffect::DrawOnDevice(const qc::effects::ShaderPass& pass, CBufferedImage& source,
                                     const qc::effects::transitions::TransitionFrame& f,
                                     const char* failFormat) {
    if (f.processing != qc::kProcessingOpenGL || f.width <= 0 || f.height <= 0)
        return false;
    CBufferedImage& own = GetBufferedImage();
    const std::int32_t r = qc::effects::RunShaderPass(pass, source, own, f.width, f.height);
    if (r == 0) {
        own.SetOpaque(false);
        return true;
    }
    if (r != qc::effects::kNoRunningDevice && failFormat)
        QC_LOG_ERROR(failFormat, r);
    own.Release();
    return false;
}

void CTransitionEffect::MixWithSource(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    qc::pixel::transitions::MixFourChannels(own.GetBits(), own.Width(), own.Height(), own.Stride(),
                                            source.GetBits(), source.Stride(),
                                            KernelContext().opacity8);
}
