/*
 * Carries what cell-based transitions share: declaring their parameters from row tables, loading
 * older sections, hiding grid rows that do not apply and working out the numbers for one frame.
 * The constructor declares only the head rows; DeclareKind and AddTransitionBlock add the others,
 * and later methods reach the block by position through BlockRow, where null means that this
 * transition lacks the row. EvaluateFrame reads the values at the current frame and gets its cell
 * size from CellSize. DrawTransition wraps a caller's GL and CPU callbacks, while DrawOnDevice and
 * MixWithSource write to the effect's own image.
 */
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

// Type 1 takes percentages of the frame, type 2 divides the frame, and other types use the zoomed
// size. The zoomed size is worked out first because a type 2 axis with a divider of 0 or less
// keeps it.
std::pair<std::int32_t, std::int32_t> CellSize(const CellInputs& in, std::int32_t frameWidth,
                                               std::int32_t frameHeight) {
    // Sizes far outside any picture are kept finite so that rounding stays defined.
    auto round = [](double x) {
        // NaN and infinity become 0, and the clamp at 1e9 keeps the result within 32 bits.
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
        // Only sizes derived from the frame get the lower bound: 100 / 40 is 2 and becomes 4,
        // while a zoomed size of 2 stays 2.
        cw = std::max(cw, 4);
        ch = std::max(ch, 4);
    }
    return {cw, ch};
}

} // namespace qc::effects::transitions

namespace {

// The block's fixed places.
constexpr int kDirectly = 0, kLevels = 1;

// Gives 0 for a null parameter, so callers can pass a BlockRow result unchecked.
std::int32_t FirstKey(const CBaseParameter* p) {
    std::int32_t v = 0;
    if (p)
        p->GetKeyValue(0, &v);
    return v;
}

} // namespace

CTransitionEffect::CTransitionEffect(const ObjectClass& objectClass, const Traits& traits,
                                     const qc::effects::transitions::TransitionRows& rows,
                                     const FMTID& legacySection,
                                     std::span<const qc::effects::transitions::LegacyValue> values)
    : CAdjustmentsEffect(true), m_Traits(traits), m_Rows(rows), m_LegacySection(legacySection),
      m_LegacyValues(values) {
    InitClass(objectClass);
    m_Category = DeclareEffect(rows.head);
}

bool CTransitionEffect::IsKindOf(std::string_view className) const {
    return className == "CTransitionEffect" || CAdjustmentsEffect::IsKindOf(className);
}

// Row 0 is the kind and must be present; row i + 1 holds the modes for modeKinds[i]. Surplus
// entries in either list are ignored.
void CTransitionEffect::DeclareKind(Declaration rows, std::span<const std::int32_t> modeKinds) {
    (void)DeclareEffect(rows);
    m_Kind = dynamic_cast<CParameterEnum*>(Declared(rows[0]));
    for (std::size_t i = 0; i < modeKinds.size() && i + 1 < rows.size(); ++i)
        if (CBaseParameter* mode = Declared(rows[i + 1]))
            m_Modes.emplace_back(modeKinds[i], mode);
}

void CTransitionEffect::AddTransitionBlock() {
    (void)DeclareEffect(m_Rows.Block());
    // The level runs from 0 to 100 over the life, which EvaluateFrame turns into 0 to 1.
    qc::effects::SetStartEndValues(BlockRow(kLevels), 0, 100);
    if (auto* type = dynamic_cast<CParameterEnum*>(BlockRow(m_Rows.cellType)))
        type->SetRange(0, 2);
}

// The sign is tested before the cast, since a negative position would otherwise turn into a huge
// index.
CBaseParameter* CTransitionEffect::BlockRow(int i) const {
    return i >= 0 && std::size_t(i) < m_Rows.blockSize ? Declared(m_Rows.block[std::size_t(i)])
                                                       : nullptr;
}

// Only the direction can be set by name, with any nonzero value stored as 1. The caller's value is
// emptied whatever the name.
void CTransitionEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly")
        if (CBaseParameter* p = BlockRow(kDirectly))
            p->SetKeyValue(0, qc::effects::color::IntegerOf(value) != 0 ? 1 : 0);
    value = std::monostate{};
}

// The base loads first so that values from the legacy section land on top of its result. A missing
// section is no failure, and the method returns true regardless of what the base reports.
bool CTransitionEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(m_LegacySection);
    if (!section.IsPropertiesFailed())
        ReadLegacySection(section, context);
    return true;
}

void CTransitionEffect::ReadLegacySection(CPropertiesReader& section, const CLoadContext* context) {
    std::int32_t directly = 1;
    // The presence of this value tells the layout with fixed names from the one holding a
    // parameter list.
    if (section.ReadInt("Directly", &directly)) {
        if (CBaseParameter* p = BlockRow(kDirectly))
            p->SetKeyValue(0, directly != 0 ? 1 : 0);
        qc::effects::SetStartEndValues(BlockRow(kLevels), 0, 100);
        for (const auto& row : m_LegacyValues) {
            CBaseParameter* p = FindParameter(row.key);
            if (!p)
                continue;
            std::int32_t v = 0;
            // For an absent value, kKeepDefault leaves the parameter untouched; any other entry in
            // the table is stored as if it had been read.
            if (!section.ReadInt(row.name, &v)) {
                if (row.missing == qc::effects::transitions::kKeepDefault)
                    continue;
                v = row.missing;
            }
            // This kind of parameter has a start and an end, so both get the value and it stays
            // constant over the life.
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
    // A zero denominator switches off the length adjustment and also keeps the divisions below
    // from dividing by zero.
    if (m_Traits.lengthScaleDen == 0)
        return;
    const std::uint32_t flags = context ? context->Flags : 0;
    for (const int row : {m_Rows.gradient, m_Rows.overlap}) {
        CBaseParameter* p = BlockRow(row);
        if (!p)
            continue;
        int first = 0, last = 0;
        GetStartEndIntValues(p, &first, &last);
        // Bit 1 is tested before bit 2, so zeroing wins when both are set. A value that did not
        // come from the effect's own set is zeroed whatever the flags.
        if (!p->HasState(kStateLoadedFromOwnSet) || (flags & 1)) {
            first = last = 0;
        } else if (flags & 2) {
            // Multiplying before the integer division keeps precision: 50 scaled by 2/3 gives 100
            // / 3 = 33, whereas dividing first would lose the ratio.
            first = first * m_Traits.lengthScaleNum / m_Traits.lengthScaleDen;
            last = last * m_Traits.lengthScaleNum / m_Traits.lengthScaleDen;
        } else {
            continue;
        }
        SetStartEndValuesRaw(p, first, last);
    }
}

// Positions 1 and 2 after the cell type belong to type 0, 3 and 4 to type 1, 5 and 6 to type 2,
// which is what i / 2 yields. The order of the block table must keep to this.
void CTransitionEffect::ApplyRowVisibility() {
    const std::int32_t type = FirstKey(BlockRow(m_Rows.cellType));
    // The six cell rows after the type: two of each type in turn.
    for (int i = 0; i < 6; ++i)
        if (CBaseParameter* p = BlockRow(m_Rows.cellType + 1 + i))
            p->SetItemHidden(type != i / 2);
    const std::int32_t kind = Kind();
    for (const auto& [k, mode] : m_Modes)
        mode->SetItemHidden(k != kind);
    // Overlap shows for kind 0 only; a transition without a kind row counts as kind 0 and keeps it
    // visible.
    if (CBaseParameter* overlap = BlockRow(m_Rows.overlap))
        overlap->SetItemHidden(kind != 0);
}

void CTransitionEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    ApplyRowVisibility();
}

int CTransitionEffect::OnPropertyChanged(PropertyChange& change) {
    const int result = CAdjustmentsEffect::OnPropertyChanged(change);
    // This follows the base call so that visibility is judged by the values as they stand after
    // the edit.
    ApplyRowVisibility();
    return result;
}

std::int32_t CTransitionEffect::Kind() const {
    return m_Kind ? FirstKey(m_Kind) : 0;
}

// A kind without a mode row falls back to the current kind's own value, not to the argument.
std::int32_t CTransitionEffect::ModeOfKind(std::int32_t kind) const {
    for (const auto& [k, mode] : m_Modes)
        if (k == kind)
            return FirstKey(mode);
    return Kind();
}

qc::effects::transitions::TransitionFrame CTransitionEffect::EvaluateFrame() const {
    using qc::effects::transitions::TransitionValues;
    qc::effects::transitions::TransitionFrame f;
    const TransitionValues v = EvaluateDeclared<TransitionValues>(m_Rows.Block(), CurrentFrame());
    f.directly = v.directly;
    // NaN is caught separately because clamp would let it through. A level of 25 gives 0.25, shown
    // as 0.25 when directly is set and as 0.75 otherwise.
    f.level = std::isnan(v.level) ? 0 : std::clamp(v.level, 0.0, 100.0) / 100;
    f.shown = f.directly ? f.level : 1 - f.level;
    // The cast is needed because this method is const and Result() is called on a non-const
    // object; only the size is read here.
    auto& result = const_cast<CTransitionEffect*>(this)->Result();
    // Sizes are in 1/4096 pixel: 262144 >> 12 is 64, with any fraction dropped.
    f.width = result.Width >> 12;
    f.height = result.Height >> 12;
    // A percentage as its parameter shows it (the stored value over the divider).
    const auto scaled = [this](int row, double value) {
        // A stored 1250 with a divider of 100 reads as 12.5 percent. A missing row or a zero
        // divider counts as 1.
        const CBaseParameter* p = BlockRow(row);
        const int d = p ? p->GetRawDivider() : 1;
        return value / (d != 0 ? d : 1);
    };
    const int c = m_Rows.cellType;
    qc::effects::transitions::CellInputs in;
    in.type = v.cellType;
    in.zoom = GetZoom();
    in.width = v.width;
    in.height = v.height;
    in.widthP = scaled(c + 3, v.widthP);
    in.heightP = scaled(c + 4, v.heightP);
    in.dividerX = RoundHalfAway(v.dividerX);
    in.dividerY = RoundHalfAway(v.dividerY);
    std::tie(f.cellWidth, f.cellHeight) = qc::effects::transitions::CellSize(in, f.width, f.height);
    // Without the row, the frame keeps the initial value of this field; the same goes for overlap.
    if (BlockRow(m_Rows.gradient))
        f.gradient = std::clamp(v.gradient, 0.0, 100.0) / 100;
    if (BlockRow(m_Rows.overlap))
        f.overlap = std::clamp(v.overlap, 0.0, 100.0) / 100;
    f.processing = qc::GetEffectiveProcessingMode(RequestedProcessingMode(), this);
    return f;
}

void CTransitionEffect::DrawTransition(CAdjustmentsEffect& effect, CBufferedImage& source,
                                       const char* className, const std::function<bool()>& gl,
                                       const std::function<bool()>& cpu, bool deviceOnly) {
    qc::effects::AdjustmentDraw draw;
    draw.className = className;
    // The callbacks are captured by reference, which holds because the draw is run before this
    // method returns. A false from the GL callback is reported as no running device, and an empty
    // callback leaves its path unset.
    if (gl)
        draw.gl = [&gl](CBufferedImage&, std::int32_t, std::int32_t) {
            return gl() ? 0 : qc::effects::kNoRunningDevice;
        };
    if (cpu)
        draw.cpuOrNothing = [&cpu](const int*, qc::pixel::EffectKernelParams&) { return cpu(); };
    draw.deviceOnly = deviceOnly;
    draw.sameSize = true;
    draw.opaque = 0;
    (void)qc::effects::DrawAdjustment(effect, source, draw);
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
    // A device that is not running goes unlogged; other codes are passed to failFormat, which must
    // therefore take one integer. Null silences the log.
    if (r != qc::effects::kNoRunningDevice && failFormat)
        QC_LOG_ERROR(failFormat, r);
    // Drops whatever the failed pass left, so the caller can draw another way after the false
    // result.
    own.Release();
    return false;
}

void CTransitionEffect::MixWithSource(CBufferedImage& source) {
    CBufferedImage& own = GetBufferedImage();
    // The size comes from the effect's own image alone, so that image must already be drawn and
    // the source must be at least as large. Each image brings its own stride.
    qc::pixel::transitions::MixFourChannels(own.GetBits(), own.Width(), own.Height(), own.Stride(),
                                            source.GetBits(), source.Stride(),
                                            KernelContext().opacity8);
}
