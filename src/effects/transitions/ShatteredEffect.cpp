// The shattered transition as an effect object: its parameters, property-grid rules, seed section
// and the centre handle on the canvas. The per-frame drawing is in ShatteredDraw.cpp.
#include "effects/transitions/ShatteredEffect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "base/objectkinds/ObjectKinds.h"
#include "effects/base/CanvasMarkers.h"
#include "gl/device/OpenGL.h"
#include "model/objectbase/KeyPointOps.h"
#include "model/objectbase/ModelInterfaces.h"
#include "model/objectbase/ObjectFactory.h"
#include "model/objectbase/SharedEffectHelpers.h"
#include "model/params/ParameterComplexBool.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterSimple.h"
#include "pixel/image/BufferedImage.h"
#include "pixel/kernels/TickClock.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

const FMTID FMTID_ShatteredEffect = {
    0x43DEA78B, 0xEF8D, 0x40CA, {0x81, 0x35, 0x7D, 0xF2, 0xE6, 0x22, 0xCE, 0x9B}};

namespace {

enum class Kind { Category, Bool, Enum, Long, Levels, Colour, Double, Button };

// One parameter: key, parent key, kind, built-in caption, language key or text id, default,
// range, divider, unit, edit flags, constant only.
struct Row {
    const char* key;
    const char* parent;
    Kind kind;
    const char* caption;
    const char* textKey;
    int textId;
    std::int64_t value;
    std::int32_t minimum, maximum;
    int divider;
    const char* unit;
    int editFlags;
    bool constant;
};

constexpr const char* kPct = "%";
constexpr const char* kDeg = "\xC2\xB0";

// clang-format off
constexpr Row kRows[] = {
    {"ShatteredSettings", nullptr, Kind::Category, "Shattered effect settings", "Shattered.Settings", 0, 1, 0, 0, 0, nullptr, 0, false},
    {"Directly", "ShatteredSettings", Kind::Bool, "Directly", nullptr, 26721, 0, 0, 0, 0, nullptr, 0, false},
    {"SH_MSAAAmount", "ShatteredSettings", Kind::Enum, "MSAA", nullptr, 26089, -1, 0, 0, 0, nullptr, 0, false},
    {"Levels", "ShatteredSettings", Kind::Levels, "Transition levels", nullptr, 26724, 0, 0, 100, 0, kPct, 7, false},
    {"SH_TimeSpeed", "ShatteredSettings", Kind::Long, "Time acceleration", "Shattered.TimeSpeed", 0, 0, -10000, 10000, 10, kPct, 7, false},
    {"SH_RndDelay", "SH_TimeSpeed", Kind::Long, "Random delay", "Shattered.RndDelay", 0, 0, 0, 100, 0, kPct, 1, false},
    {"SH_GenerationType", "ShatteredSettings", Kind::Enum, "Cracks generation", "Shattered.Polygon", 0, 0, 0, 0, 0, nullptr, 0, false},
    {"SH_RadialFissuresMin", "SH_GenerationType", Kind::Long, "Radial fissures number", "Shattered.RadialFissuresMin", 0, 11, 3, 1000, 0, nullptr, 1, true},
    {"SH_RadialShiftAngleD", "SH_RadialFissuresMin", Kind::Long, "Delta value", nullptr, 28811, 0, 0, 100, 0, kPct, 1, true},
    {"SH_RadialShiftAngle", "SH_RadialFissuresMin", Kind::Long, "Start shift", "Shattered.RadialFissureShift", 0, 0, -180, 180, 0, kDeg, 1, true},
    {"SH_CracksAmount", "SH_GenerationType", Kind::Long, "Inbetween cracks number", "Shattered.CracksNumber", 0, 7, 1, 10000, 0, nullptr, 1, true},
    {"SH_CrackOffsetDelta", "SH_CracksAmount", Kind::Long, "Delta value", nullptr, 28811, 0, 0, 10000, 10, kPct, 1, true},
    {"SH_CrackOffsetIncr", "SH_CracksAmount", Kind::Long, "Multiplyer", "Shattered.CrackOffsetIncr", 0, 0, -1000, 3000, 10, kPct, 1, true},
    {"SH_SamePoint", "SH_GenerationType", Kind::Bool, "Random cracks", "Shattered.RadialSame", 0, 1, 0, 0, 0, nullptr, 0, false},
    {"SH_XStep", "SH_GenerationType", Kind::Long, "X number", "Shattered.XStep", 0, 15, 0, 1000, 0, nullptr, 1, true},
    {"SH_XDelta", "SH_XStep", Kind::Long, "Delta value", nullptr, 28811, 750, 0, 1000, 10, kPct, 1, true},
    {"SH_YStep", "SH_GenerationType", Kind::Long, "Y number", "Shattered.YStep", 0, 15, 0, 1000, 0, nullptr, 1, true},
    {"SH_YDelta", "SH_YStep", Kind::Long, "Delta value", nullptr, 28811, 750, 0, 1000, 10, kPct, 1, true},
    {"SH_ZValue", "SH_GenerationType", Kind::Long, "Fragments height", "Shattered.ZValue", 0, 20, 0, 10000, 10, kPct, 1, true},
    {"SH_SplitAgain", "SH_GenerationType", Kind::Long, "Shard breaking chance", "Shattered.SplitAgain", 0, 0, 0, 100, 0, kPct, 1, true},
    {"SH_MinArea", "SH_SplitAgain", Kind::Long, "Max crack's area", "Shattered.MaxArea", 0, 500, 1, 100000, 100, kPct, 1, true},
    {"SH_ColorB", "SH_GenerationType", Kind::Colour, "Back color", "Shattered.ColorB", 0, 0x4D4D4D, 0, 0, 0, nullptr, 0, false},
    {"SH_BackAlpha", "SH_ColorB", Kind::Long, "Opacity", nullptr, 26084, 100, 0, 100, 0, kPct, 7, false},
    {"SH_Color", "SH_GenerationType", Kind::Colour, "Border color", "Shattered.Color", 0, 0xAAAAAA, 0, 0, 0, nullptr, 0, false},
    {"SH_SideAlpha", "SH_Color", Kind::Long, "Opacity", nullptr, 26084, 100, 0, 100, 0, kPct, 7, false},
    {"SH_SideBrightness", "SH_Color", Kind::Long, "Brightness", nullptr, 20354, 150, 0, 1000, 0, kPct, 7, false},
    {"ShatteredPosSettings", "ShatteredSettings", Kind::Category, "Shard positions", "Shattered.Position", 0, 1, 0, 0, 0, nullptr, 0, false},
    {"SH_InitialZOffset", "ShatteredPosSettings", Kind::Bool, "Initial shift", "Shattered.InitialZOffset", 0, 1, 0, 0, 0, nullptr, 0, false},
    {"SH_InitialZOffsetMin", "SH_InitialZOffset", Kind::Long, "Minimum shift", "Shattered.InitialZOffsetMin", 0, 50, 0, 500, 10, kPct, 7, false},
    {"SH_InitialZOffsetDelta", "SH_InitialZOffset", Kind::Long, "Shift delta", "Shattered.InitialZOffsetDelta", 0, 150, 0, 500, 10, kPct, 7, false},
    {"SH_ZForce", "ShatteredPosSettings", Kind::Long, "Z Force", "Shattered.ZForce", 0, 100, -1000, 1000, 0, kPct, 7, false},
    {"SH_ZForceDelta", "SH_ZForce", Kind::Long, "Delta value", nullptr, 28811, 25, 0, 1000, 0, kPct, 7, false},
    {"SH_XForce", "ShatteredPosSettings", Kind::Long, "X Force", "Shattered.XForce", 0, 0, -1000, 1000, 0, kPct, 7, false},
    {"SH_XForceDelta", "SH_XForce", Kind::Long, "Delta value", nullptr, 28811, 0, 0, 1000, 0, kPct, 7, false},
    {"SH_YForce", "ShatteredPosSettings", Kind::Long, "Y Force", "Shattered.YForce", 0, 0, -1000, 1000, 0, kPct, 7, false},
    {"SH_YForceDelta", "SH_YForce", Kind::Long, "Delta value", nullptr, 28811, 0, 0, 1000, 0, kPct, 7, false},
    {"SH_CenterMul", "ShatteredPosSettings", Kind::Long, "Distance from center mul", "Shattered.CenterMul", 0, 100, 0, 100000, 0, kPct, 7, false},
    {"SH_DistributionT", "SH_CenterMul", Kind::Long, "Reduce force", "Shattered.Distrib", 0, 0, -99, 99, 0, kPct, 7, false},
    {"SH_DistributionFunc", "SH_CenterMul", Kind::Enum, "Reduction", "Shattered.FuncTypes", 0, 0, 0, 0, 0, nullptr, 0, false},
    {"SH_XCForce", "ShatteredPosSettings", Kind::Long, "From center X Force", "Shattered.XCForce", 0, 0, -10000, 10000, 10, kPct, 7, false},
    {"SH_XCForceDelta", "SH_XCForce", Kind::Long, "Delta value", nullptr, 28811, 0, 0, 10000, 10, kPct, 7, false},
    {"SH_YCForce", "ShatteredPosSettings", Kind::Long, "From center Y Force", "Shattered.YCForce", 0, 0, -10000, 10000, 10, kPct, 7, false},
    {"SH_YCForceDelta", "SH_YCForce", Kind::Long, "Delta value", nullptr, 28811, 0, 0, 10000, 10, kPct, 7, false},
    {"SH_CenterMulC", "ShatteredPosSettings", Kind::Long, "Centrifugal force mul", "Shattered.CenterMulCentrifugal", 0, 100, -100000, 100000, 0, kPct, 7, false},
    {"SH_CentrifugalRnd", "SH_CenterMulC", Kind::Bool, "Add random shift", "Shattered.CentrifugalRnd", 0, 0, 0, 0, 0, nullptr, 0, false},
    {"SH_CentrifugalAspect", "SH_CenterMulC", Kind::Bool, "Aspect correction", "Shattered.CentrifugalAspect", 0, 1, 0, 0, 0, nullptr, 0, false},
    {"SH_CenterMulCTreshold", "SH_CenterMulC", Kind::Long, "Distance from center treshold", "Shattered.DistribC", 0, 0, -99, 99, 0, kPct, 7, false},
    {"SH_DistributionFuncC", "SH_CenterMulC", Kind::Enum, "Reduction", "Shattered.FuncTypes", 0, 0, 0, 0, 0, nullptr, 0, false},
    {"SH_ZAngle", "ShatteredPosSettings", Kind::Long, "Rotate around Z axis", "Shattered.ZAngle", 0, 0, -1800, 1800, 0, kDeg, 7, false},
    {"SH_ZAngleD", "SH_ZAngle", Kind::Long, "Delta value", nullptr, 28811, 360, 0, 1800, 0, kDeg, 7, false},
    {"SH_XAngle", "ShatteredPosSettings", Kind::Long, "Rotate around X axis", "Shattered.XAngle", 0, 0, -1800, 1800, 0, kDeg, 7, false},
    {"SH_XAngleD", "SH_XAngle", Kind::Long, "Delta value", nullptr, 28811, 60, 0, 1800, 0, kDeg, 7, false},
    {"SH_YAngle", "ShatteredPosSettings", Kind::Long, "Rotate around Y axis", "Shattered.YAngle", 0, 0, -1800, 1800, 0, kDeg, 7, false},
    {"SH_YAngleD", "SH_YAngle", Kind::Long, "Delta value", nullptr, 28811, 60, 0, 1800, 0, kDeg, 7, false},
    {"SH_Fade", "ShatteredSettings", Kind::Long, "Fade", "Shattered.Fade", 0, 0, 0, 100, 0, kPct, 1, false},
    {"SH_CoordType", "ShatteredSettings", Kind::Enum, "Center coordinate type", "Common.CenterCoordTypes", 0, 0, 0, 0, 0, nullptr, 0, false},
    {"SH_BindTo", "SH_CoordType", Kind::Enum, "Binding with point", "Common.BindCoordTo", 0, -1, 0, 0, 0, nullptr, 0, false},
    {"SH_CenterX", "SH_CoordType", Kind::Double, "Center X", nullptr, 26517, 50, -10000, 10000, 0, kPct, 1, false},
    {"SH_CenterY", "SH_CoordType", Kind::Double, "Center Y", nullptr, 26518, 50, -10000, 10000, 0, kPct, 1, false},
    {"SH_ShowCenter", "ShatteredSettings", Kind::Button, "Show center", nullptr, 20304, 1, 0, 0, 0, nullptr, 0, false},
    {"SH_AlwaysC", "ShatteredSettings", Kind::Bool, "Disable perspective", "Shattered.AlwaysC", 0, 0, 0, 0, 0, nullptr, 0, false},
    {"SH_GenerateMap", "ShatteredSettings", Kind::Button, "Generate another map", nullptr, 28815, 0, 0, 0, 0, nullptr, 0, false},
};
// clang-format on

constexpr const char* kExpanded[] = {"SH_MSAAAmount",
                                     "SH_GenerationType",
                                     "SH_RadialFissuresMin",
                                     "SH_CracksAmount",
                                     "SH_XStep",
                                     "SH_YStep",
                                     "SH_InitialZOffset",
                                     "SH_DistributionFunc",
                                     "SH_DistributionFuncC",
                                     "SH_CoordType"};

// The parameters whose change makes a new pattern.
constexpr const char* kShapeKeys[] = {"SH_RadialFissuresMin",
                                      "SH_RadialShiftAngle",
                                      "SH_RadialShiftAngleD",
                                      "SH_SamePoint",
                                      "SH_CrackOffsetDelta",
                                      "SH_CracksAmount",
                                      "SH_CrackOffsetIncr",
                                      "SH_ZValue",
                                      "SH_SplitAgain",
                                      "SH_MinArea",
                                      "SH_CenterX",
                                      "SH_CenterY",
                                      "SH_CentrifugalRnd",
                                      "ExpendBounderies",
                                      "SH_XStep",
                                      "SH_YStep",
                                      "SH_XDelta",
                                      "SH_YDelta"};

bool g_loggedNoKeyOps = false;

void AddCurveItems(CParameterEnum* e) {
    static constexpr std::pair<const char*, int> kItems[] = {
        {"Shattered.Type0", 0}, {"Shattered.Type1", 4}, {"Shattered.Type2", 1},
        {"Shattered.Type3", 5}, {"Shattered.Type4", 2}, {"Shattered.Type5", 6},
        {"Shattered.Type6", 3}, {"Shattered.Type7", 7}};
    for (auto [key, value] : kItems)
        e->AddItemByKey(key, value);
}

} // namespace

CShatteredEffect::CShatteredEffect() {
    SetClassId(1510);
    SetType(qc::base::GetClassDisplayName(1510, true));
    AddKindFlags(0x11808000);
    SetCanvasHandles(true);
    for (const Row& row : kRows) {
        CBaseParameter* parent = row.parent ? FindParameter(row.parent) : nullptr;
        std::unique_ptr<CBaseParameter> p;
        switch (row.kind) {
        case Kind::Category:
            p = std::make_unique<CParameterCat>(parent, std::int32_t(row.value), row.key,
                                                row.caption);
            p->SetState(kStateExpanded, true);
            break;
        case Kind::Bool:
            p = std::make_unique<CParameterBool>(parent, std::int32_t(row.value), row.key,
                                                 row.caption);
            break;
        case Kind::Enum:
            p = std::make_unique<CParameterEnum>(parent, std::int32_t(row.value), row.key,
                                                 row.caption);
            break;
        case Kind::Long:
        case Kind::Levels: {
            std::unique_ptr<CParameterComplexLong> l;
            if (row.kind == Kind::Levels)
                l = std::make_unique<CParameterComplexLong>(
                    parent, CParameterComplexLong::Pair{0, 100}, row.key, row.caption);
            else
                l = std::make_unique<CParameterComplexLong>(parent, std::int32_t(row.value),
                                                            row.key, row.caption);
            l->SetRange(row.minimum, row.maximum);
            p = std::move(l);
            break;
        }
        case Kind::Colour:
            p = std::make_unique<CParameterComplexColor>(parent, std::uint32_t(row.value), row.key,
                                                         row.caption);
            break;
        case Kind::Double: {
            auto d = std::make_unique<CParameterComplexDouble>(parent, double(row.value), row.key,
                                                               row.caption);
            d->SetRange(double(row.minimum), double(row.maximum));
            d->SetDisplayDivider(100);
            d->SetDividerAndStepRatio(1000, 0.1);
            p = std::move(d);
            break;
        }
        case Kind::Button:
            p = std::make_unique<CParameterButton>(parent, 1, row.key, row.caption);
            if (row.value)
                p->SetChecked(int(row.value));
            break;
        }
        if (row.textKey)
            p->SetTextsByKey(row.textKey);
        else if (row.textId)
            p->SetTextsById(row.textId);
        if (row.unit)
            p->SetUnit(row.unit);
        if (row.divider)
            p->SetDivider(row.divider);
        if (row.editFlags)
            p->SetEditFlags(row.editFlags);
        if (row.constant)
            p->SetFlags(4);
        InsertParameter(int(GetParameters().size()), std::move(p));
    }
    P("Directly")->SetLevel(0);
    P("SH_CenterX")->SetLevel(0);
    P("SH_CenterY")->SetLevel(0);
    P("SH_BindTo")->SetFlags(256);
    for (const char* key : kExpanded)
        P(key)->SetState(kStateExpanded, true);
    auto* msaa = static_cast<CParameterEnum*>(P("SH_MSAAAmount"));
    msaa->AddItemById(26283, -1);
    for (int n = 2; n <= 8; ++n) {
        char caption[32];
        std::snprintf(caption, sizeof caption, "MSAA x%d", n);
        msaa->AddItem(caption, n);
    }
    static_cast<CParameterEnum*>(P("SH_GenerationType"))
        ->AddItemByKey("Shattered.ShType0", 0)
        ->AddItemByKey("Shattered.ShType1", 1);
    AddCurveItems(static_cast<CParameterEnum*>(P("SH_DistributionFunc")));
    AddCurveItems(static_cast<CParameterEnum*>(P("SH_DistributionFuncC")));
    static_cast<CParameterEnum*>(P("SH_CoordType"))
        ->AddItemByKey("Common.CoordType1", 0)
        ->AddItemByKey("Common.CoordType3", 10);
    static_cast<CParameterEnum*>(P("SH_BindTo"))->AddItemByKey("Common.BindNone", -1);
    ShowGenerationGroup();
}

CShatteredEffect::~CShatteredEffect() = default;

std::int32_t CShatteredEffect::First(const char* key) const {
    std::int32_t v = 0;
    if (const CBaseParameter* p = P(key))
        p->GetKeyValue(0, &v);
    return v;
}

double CShatteredEffect::LongAt(const char* key, int time) const {
    return GetLongParamValueAt(P(key), time, GetDuration());
}

void CShatteredEffect::Copy(const CDiagramEntity* source, int flags) {
    CAdjustmentsEffect::Copy(source, flags);
    if (const auto* other = dynamic_cast<const CShatteredEffect*>(source))
        if (other->IsKindOf("CShatteredEffect"))
            m_Seed.store(other->m_Seed.load());
    m_GenerationStamp.store(0);
}

bool CShatteredEffect::Load(CStorageReader& storage, CLoadContext* context) {
    (void)CAdjustmentsEffect::Load(storage, context);
    CPropertiesReader section = storage.OpenProperties(FMTID_ShatteredEffect);
    if (!section.IsPropertiesFailed()) {
        std::int32_t seed = 0;
        if (section.ReadInt("Seed", &seed))
            m_Seed.store(seed);
        section.CloseProperties();
    }
    m_GenerationStamp.store(0);
    return true;
}

bool CShatteredEffect::Save(CStorageWriter& storage, CSaveContext* context) {
    CPropertiesWriter section = storage.CreateProperties(FMTID_ShatteredEffect);
    if (!section.IsPropertiesFailed())
        section.UpdatePropertiesResult(section.WriteInt("Seed", m_Seed.load()));
    const bool result = section.UpdatePropertiesResult(CAdjustmentsEffect::Save(storage, context));
    section.CloseProperties();
    return result;
}

void CShatteredEffect::SetProperty(const std::string& name, PropertyValue& value) {
    if (name == "m_bDirectly") {
        bool on = false;
        if (const auto* i = std::get_if<std::int32_t>(&value))
            on = *i != 0;
        else if (const auto* d = std::get_if<double>(&value))
            on = *d != 0;
        P("Directly")->SetKeyValue(0, std::int32_t(on ? 1 : 0));
    }
    value = std::monostate{};
}

bool CShatteredEffect::IsAnimatedAt(int time) const {
    return IsVisible() || CAdjustmentsEffect::IsAnimatedAt(time);
}

void CShatteredEffect::ResetWaveformState() {
    CAdjustmentsEffect::ResetWaveformState();
    if (qc::opengl::COpenGL* device = qc::opengl::GetRunningDevice()) {
        qc::opengl::QueueItem job;
        job.operation = qc::opengl::kOpFreeMsaaFramebuffer;
        (void)device->PushJob(job);
    }
}

std::vector<std::int32_t> CShatteredEffect::GetSubSelection(bool want) const {
    if (!want)
        return {};
    return {First("SH_BindTo")};
}

void CShatteredEffect::SetSubSelection(const std::vector<std::int32_t>& ids, bool apply) {
    if (apply)
        P("SH_BindTo")->SetKeyValue(0, ids.empty() ? std::int32_t(-1) : ids.front());
}

// ---- grid ---------------------------------------------------------------------------------------

void CShatteredEffect::ShowGenerationGroup() {
    const bool grid = First("SH_GenerationType") != 0;
    for (const char* key :
         {"SH_RadialFissuresMin", "SH_RadialShiftAngle", "SH_RadialShiftAngleD", "SH_SamePoint",
          "SH_CrackOffsetDelta", "SH_CracksAmount", "SH_CrackOffsetIncr"})
        P(key)->SetItemHidden(grid);
    for (const char* key : {"SH_XStep", "SH_YStep", "SH_XDelta", "SH_YDelta"})
        P(key)->SetItemHidden(!grid);
}

void CShatteredEffect::UpdateInitialShiftItems() {
    const bool off = First("SH_InitialZOffset") == 0;
    P("SH_InitialZOffsetMin")->SetItemReadOnly(off);
    P("SH_InitialZOffsetDelta")->SetItemReadOnly(off);
}

void CShatteredEffect::UpdateCenterItems() {
    const bool bound = First("SH_CoordType") == 10;
    const bool grid = First("SH_GenerationType") != 0;
    if (bound)
        FillBindTargetEnum(GetContainer(), static_cast<CParameterEnum*>(P("SH_BindTo")), false);
    for (const char* key : {"SH_CenterX", "SH_CenterY", "SH_ShowCenter"})
        P(key)->SetItemHidden(grid || bound);
    P("SH_AlwaysC")->SetItemHidden(grid);
    P("SH_CoordType")->SetItemHidden(grid);
    P("SH_BindTo")->SetItemHidden(grid || !bound);
}

void CShatteredEffect::FillPropertyGrid(const GridRefreshContext& context) {
    CAdjustmentsEffect::FillPropertyGrid(context);
    UpdateInitialShiftItems();
    ShowGenerationGroup();
    UpdateCenterItems();
}

void CShatteredEffect::PressGenerateMap() {
    m_Seed.store(std::int32_t(qc::pixel::TickCountMs()));
}

bool CShatteredEffect::OnPropertyChanged(CBaseParameter* item) {
    bool result = CAdjustmentsEffect::OnPropertyChanged(item);
    if (!item)
        return result;
    bool regenerate = false;
    if (item == P("SH_ShowCenter"))
        item->SetChecked(item->GetChecked() ? 0 : 1);
    if (item == P("SH_InitialZOffset"))
        UpdateInitialShiftItems();
    for (const char* key : kShapeKeys)
        if (item == P(key))
            regenerate = true;
    if (item == P("SH_GenerationType")) {
        ShowGenerationGroup();
        regenerate = true;
        result = true;
    }
    if (item == P("SH_GenerateMap")) {
        PressGenerateMap();
        regenerate = true;
    }
    if (item == P("SH_CoordType")) {
        UpdateCenterItems();
        regenerate = true;
    }
    if (regenerate)
        m_GenerationStamp.store(0);
    return result;
}

// ---- centre handle ------------------------------------------------------------------------------

bool CShatteredEffect::GetBoundCenter(double* x, double* y, bool mapped) const {
    *x = 0.5;
    *y = 0.5;
    auto point = GetBoundTrackingPoint(const_cast<CShatteredEffect*>(this), First("SH_BindTo"));
    if (!point)
        return false;
    CPointD p = *point;
    if (mapped)
        p = ComputeTrackedOffsetByParent(this, p, {0, 0}, false);
    *x = p.x;
    *y = p.y;
    return true;
}

CPointD CShatteredEffect::CenterOnCanvas(const CRectD& r) const {
    int t = 0;
    if (!GetLocalCursorTime(&t))
        t = 0;
    const int duration = GetDuration();
    if (t < 0 || t >= std::max(duration, 1))
        t = 0;
    return {r.left + GetDoubleParamValueAt(P("SH_CenterX"), t, duration) * (r.right - r.left) / 100,
            r.top + GetDoubleParamValueAt(P("SH_CenterY"), t, duration) * (r.bottom - r.top) / 100};
}

CRectD CShatteredEffect::GetHandleFrame(int hitCode) const {
    if (hitCode != 1 || !P("SH_CenterX") || !P("SH_CenterY"))
        return GetRectF();
    const CPointD c = CenterOnCanvas(GetRectF());
    return {c.x, c.y, c.x, c.y};
}

int CShatteredEffect::GetHandleHitCode(CPointD point, const CRectD& objectRect) {
    if (First("SH_CoordType") == 10 || !P("SH_ShowCenter")->GetChecked() || !P("SH_CenterX") ||
        !P("SH_CenterY"))
        return -1;
    const CRectD r{std::trunc(objectRect.left), std::trunc(objectRect.top),
                   std::trunc(objectRect.right), std::trunc(objectRect.bottom)};
    const CPointD c = CenterOnCanvas(r);
    const SIZE marker = GetSelectionMarkerSize();
    const double left = std::round(c.x - marker.cx / 2.0), top = std::round(c.y - marker.cy / 2.0);
    const double right = std::round(c.x + marker.cx / 2.0);
    const double bottom = std::round(c.y + marker.cy / 2.0);
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom ? 1 : -1;
}

void CShatteredEffect::BeginHandleDrag(int hitCode) {
    m_DragOriginX = m_DragOriginY = 0;
    auto* cx = dynamic_cast<CParameterComplexDouble*>(P("SH_CenterX"));
    auto* cy = dynamic_cast<CParameterComplexDouble*>(P("SH_CenterY"));
    if (hitCode != 1 || !cx || !cy)
        return;
    int t = 0;
    if (GetLocalCursorTime(&t)) {
        m_DragOriginX = GetDoubleParamValueAt(cx, t, GetDuration());
        m_DragOriginY = GetDoubleParamValueAt(cy, t, GetDuration());
    }
    cx->RememberKeyValues();
    cy->RememberKeyValues();
}

void CShatteredEffect::DragHandleTo(int hitCode, double x, double y) {
    auto* cx = dynamic_cast<CParameterComplexDouble*>(P("SH_CenterX"));
    auto* cy = dynamic_cast<CParameterComplexDouble*>(P("SH_CenterY"));
    if (hitCode != 1 || !cx || !cy)
        return;
    int t = 0;
    if (!GetLocalCursorTime(&t))
        t = 0;
    const int duration = GetDuration();
    const int last = duration >= 2 ? duration - 1 : 1;
    IKeyPointOps* ops = GetKeyPointOps();
    bool needed = false;
    if (ops) {
        ops->NeedsKeyPointAtTime(t, last, cx, &needed);
        ops->NeedsKeyPointAtTime(t, last, cy, &needed);
        if (needed) {
            ops->AddKeyPointIfMissing(t, last, cx, m_DragOriginX);
            ops->AddKeyPointIfMissing(t, last, cy, m_DragOriginY);
            cx->RememberKeyValues();
            cy->RememberKeyValues();
        }
    } else if (cx->GetChangingMode() != 0 || cy->GetChangingMode() != 0) {
        if (!g_loggedNoKeyOps)
            QC_LOG_ERROR("CShatteredEffect: no key point operations for a drag at a frame");
        g_loggedNoKeyOps = true;
        return;
    }
    const CRectD r = GetRectF();
    const double w = r.right - r.left, h = r.bottom - r.top;
    if (!(std::fabs(w) > 0) || !(std::fabs(h) > 0))
        return;
    const double nx = (x - r.left) * 100 / w, ny = (y - r.top) * 100 / h;
    SetKeyValueAtTimeDouble(t, last, cx, nx, nx - m_DragOriginX, m_DragOriginX);
    SetKeyValueAtTimeDouble(t, last, cy, ny, ny - m_DragOriginY, m_DragOriginY);
    for (CParameterComplexDouble* p : {cx, cy}) {
        p->RecalcCurves();
        p->UpdateGridItem();
    }
    if (IObjectsContainer* container = GetContainer())
        container->OnParametersChanged(this, {cx, cy});
    InvalidateCache();
    m_GenerationStamp.store(0);
}

void CShatteredEffect::PostDrawServiceInRect(void* context, const CRectD& rect) {
    auto* image = static_cast<CBufferedImage*>(context);
    if (!image || !IsSelected())
        return;
    const SIZE marker = GetSelectionMarkerSize();
    if (First("SH_CoordType") == 10) {
        double bx = 0, by = 0;
        CPointD c{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
        if (GetBoundCenter(&bx, &by, true)) {
            // The bound point is on the scene (zoomed); the marker goes on the drawn rectangle.
            const CBaseObject* parent = GetParentObject();
            const CRectD r = parent ? parent->GetRectF() : GetRectF();
            c = {rect.left + bx - r.left * GetZoom(), rect.top + by - r.top * GetZoom()};
        }
        const double left = c.x - marker.cx / 2, top = c.y - marker.cy / 2;
        DrawMarkerOutlines(*image, {{left, top, left + marker.cx, top + marker.cy}}, {});
    } else if (P("SH_ShowCenter")->GetChecked()) {
        const CPointD c = CenterOnCanvas(rect);
        const double hx = marker.cx / 2.0, hy = marker.cy / 2.0;
        DrawMarkerOutlines(*image, {}, {{c.x - hx, c.y - hy, c.x + hx, c.y + hy}}, 0xFFFFFF);
    }
}

void RegisterShatteredEffectClass(CObjectFactory& factory) {
    factory.Register(1510, [] { return static_cast<CBaseObject*>(new CShatteredEffect()); });
}
