#include "effects/nature/NatureEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "effects/base/AdjustmentDraw.h"
#include "effects/filters/CanvasMarkers.h"
#include "effects/nature/ParticlesEffect.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/ObjectRendering.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/GridItemHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "pixel/kernels/nature/NatureRoutines.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using qc::effects::EffectParam;
using qc::effects::EffectParamKind;
using qc::effects::RoundAway;

namespace {

const FMTID kFireSection = {
    0x29F1D927, 0x4195, 0x448D, {0xA5, 0x03, 0x8C, 0xA0, 0x3B, 0xA5, 0x8A, 0x4A}};
const FMTID kSmokeSection = {
    0xA14E2763, 0xECA4, 0x4708, {0xB7, 0x4C, 0xC5, 0xEB, 0x88, 0x09, 0x00, 0x89}};
const FMTID kWaterSection = {
    0xF9CC2CB9, 0x7697, 0x4A1C, {0x87, 0xAB, 0x9C, 0xB7, 0x41, 0x28, 0x15, 0x47}};

constexpr int kConstant = 4;

constexpr EffectParam Long(const char* key, int textId, const char* caption, std::int32_t value,
                           std::int32_t minimum, std::int32_t maximum, const char* unit,
                           int divider, int flags) {
    return EffectParam{key,     EffectParamKind::Long,
                       textId,  caption,
                       value,   minimum,
                       maximum, unit,
                       divider, 5,
                       flags,   nullptr};
}

int Threads() {
    return qc::objectbase::ObjectStripeOptions() ? 1 : 0;
}

std::int32_t LRound(double v) {
    return std::isfinite(v) ? RoundAway(std::clamp(v, -2e9, 2e9)) : 0;
}

// The constant value of a parameter read from an older section.
void SetConstant(CBaseParameter* p, std::int32_t value) {
    qc::effects::SetStartEndValues(p, value, value);
}

} // namespace

// ---- the shared frame
// -----------------------------------------------------------------------------

CNatureEffect::CNatureEffect(int classId, const EffectParam& category, std::uint32_t kindFlags)
    : CFilterEffect(classId, category, kindFlags, false) {}

CNatureEffect::~CNatureEffect() {
    qc::pixel::DeletePrivateSettings(KernelContext());
}

void CNatureEffect::ResetSimulation() {
    qc::pixel::DeletePrivateSettings(KernelContext());
}

void CNatureEffect::CollectUsedFeatures(int type, std::uint64_t* features, int flags) {
    ResetSimulation();
    CFilterEffect::CollectUsedFeatures(type, features, flags);
}

void CNatureEffect::ReloadChangedResources(int flags) {
    ResetSimulation();
    CFilterEffect::ReloadChangedResources(flags);
}

bool CNatureEffect::PrepareTarget(CBufferedImage& source, const char* className) {
    if (!PrepareCpuTarget(source, className, false))
        return false;
    GetBufferedImage().SetOpaque(source.IsOpaque());
    return true;
}

// ---- fire
// -----------------------------------------------------------------------------------------

CFireEffect::CFireEffect()
    : CEffectMember(
          1601,
          EffectParam{"FireSettings", EffectParamKind::Category, 26550, "Fire effect settings"},
          0) {
    static constexpr std::array kParams{
        Long("FireChance", 26551, "Fire chance", 10, 1, 100, "%", 0, kConstant),
        Long("FlameHeightP", 26552, "Flame height", 2000, 0, 40000, "%", 100, kConstant),
        Long("AlphaCoef", 26553, "Flame alpha coefficient", 100, 1, 1000, nullptr, 0, kConstant),
        EffectParam{"ReadyFlame", EffectParamKind::Bool, 26554, "Flame is ready", 0}};
    qc::effects::CreateEffectParameters(*this, kParams);
}

bool CFireEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CNatureEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kFireSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t chance = 0;
    if (section.ReadInt("FireChance", &chance)) {
        std::int32_t height = 0, alpha = 0, ready = 0;
        section.ReadIntDef("FlameHeight", &height, 0);
        section.ReadIntDef("AlphaCoef", &alpha, 0);
        section.ReadIntDef("ReadyFlame", &ready, 0);
        SetConstant(FindParameter("FireChance"), chance);
        SetConstant(FindParameter("FlameHeightP"), height);
        SetConstant(FindParameter("AlphaCoef"), alpha);
        if (auto* r = dynamic_cast<CParameterComplexBool*>(FindParameter("ReadyFlame")))
            r->SetStartEndValues(ready != 0, ready != 0);
    } else {
        (void)LoadLegacyParameters(section);
    }
    return true;
}

bool CFireEffect::IsAnimatedAt(int time) const {
    if (time == 0 && SwitchAt(FindParameter("ReadyFlame")) == 0)
        const_cast<CFireEffect*>(this)->ResetSimulation();
    if (IsVisible())
        return true;
    return CNatureEffect::IsAnimatedAt(time);
}

int CFireEffect::FlameHeightPixels() const {
    const CRectD r = GetRectF();
    return LRound(ValueAt(FindParameter("FlameHeightP")) * GetZoom() * (r.bottom - r.top) / 10000);
}

void CFireEffect::DrawAdjustments(CBufferedImage& source) {
    const int flame = FlameHeightPixels();
    if (flame <= 1) {
        GetBufferedImage().Release();
        return;
    }
    if (!PrepareTarget(source, "CFireEffect"))
        return;
    const int threads = Threads();
    qc::pixel::DrawFire(&threads, KernelContext(), LRound(ValueAt(FindParameter("FireChance"))),
                        flame, LRound(ValueAt(FindParameter("AlphaCoef"))),
                        SwitchAt(FindParameter("ReadyFlame")) != 0, GetZoom());
}

// ---- plasma
// ---------------------------------------------------------------------------------------

CPlasmaEffect::CPlasmaEffect()
    : CEffectMember(
          1602,
          EffectParam{"PlasmaSettings", EffectParamKind::Category, 0, "Plasma effect settings"},
          0) {}

bool CPlasmaEffect::IsAnimatedAt(int time) const {
    if (time == 0)
        const_cast<CPlasmaEffect*>(this)->ResetSimulation();
    if (IsVisible())
        return true;
    return CNatureEffect::IsAnimatedAt(time);
}

void CPlasmaEffect::DrawAdjustments(CBufferedImage& source) {
    if (!PrepareTarget(source, "CPlasmaEffect"))
        return;
    const int threads = Threads();
    qc::pixel::DrawPlasma(&threads, KernelContext());
}

// ---- smoke
// ----------------------------------------------------------------------------------------

CSmokeEffect::CSmokeEffect()
    : CEffectMember(
          1607,
          EffectParam{"SmokeSettings", EffectParamKind::Category, 28420, "Smoke effect settings"},
          0),
      m_Seed(qc::pixel::TickCountMs()) {
    static constexpr std::array kParams{
        Long("XSpeed", 28421, "Horizontral speed", 100, -1000, 1000, nullptr, 0, 0),
        Long("YSpeed", 28422, "Vertical speed", 100, -1000, 1000, nullptr, 0, 0),
        Long("ZSpeed", 28423, "Deep speed", 100, -1000, 1000, nullptr, 0, 0),
        Long("SmokeSize", 28424, "Smoke size", 128, 16, 1920, "px", 0, 0)};
    CBaseParameter* category = FindParameter("SmokeSettings");
    qc::effects::CreateEffectParameters(*this, kParams);
    InsertParameter(int(GetParameters().size()),
                    std::make_unique<CParameterButton>(category, 1, "GenerateSmoke",
                                                       "Generate another smoke map"))
        ->SetTextsById(28425);
}

bool CSmokeEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CNatureEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kSmokeSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t seed = 0;
    if (section.ReadInt("RandValue", &seed))
        m_Seed = std::uint32_t(seed);
    return true;
}

bool CSmokeEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(kSmokeSection);
    bool ok = true;
    if (!section.IsPropertiesFailed())
        ok = section.WriteUInt("RandValue", m_Seed);
    ok = CNatureEffect::Save(storage, context) && ok;
    section.CloseProperties();
    return ok;
}

bool CSmokeEffect::IsAnimatedAt(int time) const {
    if (IsVisible())
        return true;
    return CNatureEffect::IsAnimatedAt(time);
}

bool CSmokeEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CNatureEffect::OnPropertyChanged(item);
    CBaseParameter* button = FindParameter("GenerateSmoke");
    if (GetContainer() && button && (item == button || button->IsChanged()))
        m_Seed = qc::pixel::TickCountMs();
    return result;
}

void CSmokeEffect::ResetSimulation() {
    CNatureEffect::ResetSimulation();
}

CSmokeEffect::Offsets CSmokeEffect::OffsetsAt(int frame) const {
    const IProject* project = GetProject();
    const double rate = project && project->GetFrameRate() > 0 ? project->GetFrameRate() : 25.0;
    const double W = project ? project->GetWidth() : 1920;
    const double H = project ? project->GetHeight() : 1080;
    const int duration = GetDuration();
    const double elapsed = frame * 1000.0 / rate;
    const double remaining = (duration - frame) * 1000.0 / rate;
    auto travel = [&](const char* key) {
        const double s = GetLongParamValueAt(FindParameter(key), frame, duration);
        if (!std::isfinite(s))
            return 0.0;
        return s >= 0 ? s * elapsed : -s * remaining;
    };
    const double z = GetZoom();
    Offsets o;
    o.x = LRound(travel("XSpeed") * z * W / 1920000);
    o.y = LRound(travel("YSpeed") * z * H / 1080000);
    o.z = LRound(travel("ZSpeed") * z / 1000);
    o.size = LRound(z * GetLongParamValueAt(FindParameter("SmokeSize"), frame, duration));
    return o;
}

void CSmokeEffect::DrawAdjustments(CBufferedImage& source) {
    if (!PrepareTarget(source, "CSmokeEffect"))
        return;
    const Offsets o = OffsetsAt(CurrentFrame());
    const int threads = Threads();
    qc::pixel::DrawSmoke(&threads, KernelContext(), o.x, o.y, o.z, std::max(o.size, 1),
                         std::int32_t(m_Seed));
}

// ---- water
// ----------------------------------------------------------------------------------------

CWaterEffect::CWaterEffect()
    : CEffectMember(
          1600,
          EffectParam{"WaterSettings", EffectParamKind::Category, 26560, "Water effect settings"},
          0x10000000) {
    CBaseParameter* category = FindParameter("WaterSettings");
    auto bind =
        std::make_unique<CParameterEnum>(category, -1, "Water_BindTo", "Binding with point");
    bind->SetTextsByKey("Common.BindCoordTo");
    InsertParameter(int(GetParameters().size()), std::move(bind));
    static constexpr std::array kParams{
        Long("BlobRadius", 26561, "Blob radius", 5, 1, 32, "px", 0, kConstant),
        Long("BlobHeight", 26562, "Blob height", 50, 1, 1024, "px", 0, kConstant),
        Long("IntervalsPerRaindrop", 26563, "Intervals per raindrop", 0, 0, 1024, nullptr, 0,
             kConstant),
        EffectParam{"Water_TP_Drop", EffectParamKind::Bool, 0, "Constant drop", 1}};
    qc::effects::CreateEffectParameters(*this, kParams);
    if (CBaseParameter* drop = FindParameter("Water_TP_Drop")) {
        drop->SetTextsByKey("Water.ConstantDrop");
        drop->SetState(kStateExpanded, true);
    }
}

bool CWaterEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CNatureEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(kWaterSection);
    if (section.IsPropertiesFailed())
        return true;
    std::int32_t radius = 0;
    if (section.ReadInt("BlobRadius", &radius)) {
        std::int32_t height = 0, intervals = 0;
        section.ReadIntDef("BlobHeight", &height, 0);
        section.ReadIntDef("IntervalsPerRaindrop", &intervals, 0);
        SetConstant(FindParameter("BlobRadius"), radius);
        SetConstant(FindParameter("BlobHeight"), height);
        SetConstant(FindParameter("IntervalsPerRaindrop"), intervals);
    } else {
        (void)LoadLegacyParameters(section);
    }
    return true;
}

void CWaterEffect::ResetSimulation() {
    CNatureEffect::ResetSimulation();
    m_Last.frame = -1;
    m_Last.points.reset();
}

CWaterEffect::FrameState CWaterEffect::ComputeFrameState() const {
    FrameState s;
    int cursor = 0;
    s.frame = GetLocalCursorTime(&cursor) ? cursor : 0;
    s.radius = LRound(GetZoom() * ValueAt(FindParameter("BlobRadius")));
    s.height = LRound(ValueAt(FindParameter("BlobHeight")));
    s.intervals = LRound(ValueAt(FindParameter("IntervalsPerRaindrop")));
    const int target = SwitchAt(FindParameter("Water_BindTo"));
    if (target < 0)
        return s;
    auto positions = GetBoundTrackingPointPositions(const_cast<CWaterEffect*>(this), target, false);
    if (!positions)
        return s;
    const PreparedPicture& in = IncomingPicture();
    const int left = in.X >> 12, top = in.Y >> 12, height = in.Height >> 12;
    std::vector<POINT> points;
    points.reserve(positions->size());
    for (const CPointD& p : *positions)
        points.push_back(POINT{LRound(p.x) - left, height + top - LRound(p.y)});
    s.points = std::move(points);
    return s;
}

bool CWaterEffect::IsAnimatedAt(int time) const {
    if (time == 0)
        const_cast<CWaterEffect*>(this)->ResetSimulation();
    if (!IsVisible())
        return CNatureEffect::IsAnimatedAt(time);
    if (time != m_Last.frame)
        return true;
    const FrameState now = ComputeFrameState();
    auto same = [](const std::optional<std::vector<POINT>>& a,
                   const std::optional<std::vector<POINT>>& b) {
        if (a.has_value() != b.has_value())
            return false;
        if (!a)
            return true;
        return std::equal(a->begin(), a->end(), b->begin(), b->end(),
                          [](POINT p, POINT q) { return p.x == q.x && p.y == q.y; });
    };
    return !(now.radius == m_Last.radius && now.height == m_Last.height &&
             now.intervals == m_Last.intervals && same(now.points, m_Last.points));
}

void CWaterEffect::UpdateItemStates() {
    SetParameterItemHidden(FindParameter("Water_TP_Drop"),
                           SwitchAt(FindParameter("Water_BindTo")) == -1);
}

void CWaterEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CNatureEffect::FillPropertyGrid(context);
    if (auto* bind = dynamic_cast<CParameterEnum*>(FindParameter("Water_BindTo"))) {
        FillBindTargetEnum(GetContainer(), bind, true);
        bind->FillGridItem();
    }
    UpdateItemStates();
}

bool CWaterEffect::OnPropertyChanged(CBaseParameter* item) {
    const bool result = CNatureEffect::OnPropertyChanged(item);
    CBaseParameter* bind = FindParameter("Water_BindTo");
    if (bind && (item == bind || bind->IsChanged())) {
        ResetSimulation();
        UpdateItemStates();
    }
    return result;
}

std::vector<std::int32_t> CWaterEffect::GetSubSelection(bool kind) const {
    if (!kind)
        return {};
    const std::int32_t binding = SwitchAt(FindParameter("Water_BindTo"));
    if (binding == 0)
        if (auto own = GetOwnTrackingPointIds(this, 0, false); own && !own->empty())
            return *own;
    return {binding};
}

void CWaterEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool kind) {
    if (!kind)
        return;
    if (CBaseParameter* bind = FindParameter("Water_BindTo")) {
        bind->SetKeyValue(0, ids.empty()      ? std::int32_t(-1)
                             : ids.size() > 1 ? std::int32_t(0)
                                              : ids.front());
        ResetSimulation();
    }
}

void CWaterEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    const int binding = SwitchAt(FindParameter("Water_BindTo"));
    if (!image || !IsSelected() || binding < 0)
        return;
    const auto positions = GetBoundTrackingPointPositions(this, binding, false);
    if (!positions)
        return;
    const CBaseObject* parent = GetParentObject();
    const CRectD object = parent ? parent->GetRectF() : GetRectF();
    const double zoom = GetZoom();
    const SIZE marker = GetSelectionMarkerSize();
    const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
    std::vector<CRectD> squares;
    for (const CPointD& p : *positions) {
        const double x = rect.left + p.x - object.left * zoom;
        const double y = rect.top + p.y - object.top * zoom;
        squares.push_back({x - hx, y - hy, x + hx, y + hy});
    }
    DrawMarkerOutlines(*image, squares, {});
}

void CWaterEffect::DrawAdjustments(CBufferedImage& source) {
    if (!PrepareTarget(source, "CWaterEffect"))
        return;
    FrameState state = ComputeFrameState();
    state.frame = CurrentFrame();
    const int threads = Threads();
    auto& kernel = KernelContext();
    const int width = GetBufferedImage().Width(), height = GetBufferedImage().Height();
    m_LastDrops.clear();
    if (!state.points) {
        // The render comes before the drop, so the drop shows in the next drawn frame.
        const int x = width > 0 ? std::rand() % width : 0;
        const int y = height > 0 ? std::rand() % height : 0;
        m_LastDrops.push_back(POINT{x, y});
        qc::pixel::DrawWater(&threads, kernel, state.radius, state.height, state.intervals, x, y,
                             true, true);
    } else if (state.points->empty()) {
        qc::pixel::DrawWater(&threads, kernel, state.radius, state.height, state.intervals, -1, -1,
                             false, true);
        return;
    } else {
        const bool constant = SwitchAt(FindParameter("Water_TP_Drop")) != 0;
        const bool onlyMoved = !constant && m_Last.points && !m_Last.points->empty();
        for (const POINT p : *state.points) {
            if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height)
                continue;
            if (onlyMoved && std::any_of(m_Last.points->begin(), m_Last.points->end(),
                                         [p](POINT q) { return q.x == p.x && q.y == p.y; }))
                continue;
            m_LastDrops.push_back(p);
            qc::pixel::DrawWater(&threads, kernel, state.radius, state.height, state.intervals, p.x,
                                 p.y, true, false);
        }
        qc::pixel::DrawWater(&threads, kernel, state.radius, state.height, state.intervals, -1, -1,
                             false, true);
    }
    m_Last = std::move(state);
}

void RegisterNatureEffectClasses(CObjectFactory& factory) {
    auto add = [&factory]<class T>(int id, T*) {
        factory.Register(id, [] { return static_cast<CBaseObject*>(new T()); });
    };
    add(1600, static_cast<CWaterEffect*>(nullptr));
    add(1601, static_cast<CFireEffect*>(nullptr));
    add(1602, static_cast<CPlasmaEffect*>(nullptr));
    add(1607, static_cast<CSmokeEffect*>(nullptr));
    RegisterParticlesEffectClass(factory);
}
