// The telemetry control: construction, resources, copies, its stored section, the lists of its
// grid and their enabling rules, and the reactions to changed settings.

#include "objects/telemetry/TelemetryControl.h"

#include <unicode/uloc.h>

#include <algorithm>
#include <cctype>
#include <memory>

#include "base/appparams/AppParameters.h"
#include "base/langstrings/LanguageManager.h"
#include "base/objectkinds/ObjectKinds.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/LibraryStorage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/ObjectGrid.h"
#include "model/objectbase/StoreContext.h"
#include "model/params/ParameterComplexColor.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterText.h"
#include "objects/telemetry/TelemetryControlParameters.h"
#include "objects/telemetry/TelemetryText.h"
#include "objects/video/SyncWindow.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::telemetry {

// Identifies this control's own section in the storage. Save creates the section under this id and
// Load opens it by the same id, so changing a value here makes existing documents load without
// their telemetry reference and ranges.
const FMTID FMTID_TelemetryControl = {
    0xCB08FBF9, 0xB0F3, 0x4B93, {0x82, 0x0E, 0x1F, 0xD6, 0x75, 0x3D, 0x74, 0xF1}};

using qc::formats::CResourceTelemetry;
using qc::params::ParamDeclaration;

namespace {

// Gives null when the object has no library, and callers test for that. The raw pointer does not
// keep the library alive, so callers here use it within one call and do not store it.
CResourceLibrary* StoreOf(const CBaseObject& object) {
    std::shared_ptr<IResourceLibrary> shared = object.GetResourceLibrary();
    return shared ? shared->GetResourceStore() : nullptr;
}

qc::base::CLanguageManager& Texts() {
    return qc::base::CLanguageManager::Instance();
}

// Ties a unit code to its language key and to the English caption handed over with the key.
struct UnitText {
    std::int32_t code;
    const char* key;
    const char* caption;
};
// Every code that UnitsOfMetric can return needs a row here, because UnitCaption gives an empty
// text for an unlisted code. The bracketed part of a caption is what UnitPostfixOfCaption
// extracts. The bytes C2 B2 are the UTF-8 form of the superscript two.
constexpr UnitText kUnitTexts[] = {
    {0, "TelemetryControl.EnMS", "Meters per second (m/s)"},
    {1, "TelemetryControl.EnKMH", "Kilometers per hour (km/h)"},
    {2, "TelemetryControl.EnMPH", "Miles per hour (mph)"},
    {10, "TelemetryControl.EnM", "Meters (m)"},
    {11, "TelemetryControl.EnFt", "Feet (ft)"},
    {12, "TelemetryControl.EnKm", "Kilometers (km)"},
    {13, "TelemetryControl.EnMi", "Miles (mi)"},
    {20, "TelemetryControl.EnMS2", "Meters per second squared (m/s\xC2\xB2)"},
    {21, "TelemetryControl.EnG", "Standard gravity (g)"},
    {22, "TelemetryControl.EnFtS2", "Feet per second squared (ft/s\xC2\xB2)"},
    {255, "TelemetryControl.EnDeg", "Degrees (deg)"},
};

// Indexed directly by metric code in FillMetricList, so the order of the rows must follow the
// codes: row 0 is speed and row 5 is rotation. Each row holds the language key and the English
// text.
constexpr const char* kMetricKeys[][2] = {
    {"TelemetryControl.EnVelocity", "Speed"},
    {"TelemetryControl.EnElevation", "Elevation"},
    {"TelemetryControl.EnGyroscope", "Gyroscope"},
    {"TelemetryControl.EnAccl", "Acceleration"},
    {"TelemetryControl.EnAcclAvg", "Averaged acceleration"},
    {"TelemetryControl.EnRotate", "Rotation"},
};

std::string UnitCaption(std::int32_t code) {
    for (const UnitText& u : kUnitTexts)
        if (u.code == code)
            return Texts().GetStringByKey(u.key, u.caption);
    return {};
}

} // namespace

// The order matters: SelectKeptValue takes the first code when the previous unit is not offered.
// Going from speed in km/h (1) to elevation therefore selects 10 (meters), or 11 (feet) for an
// imperial user. An unknown metric gives an empty list, which FillUnitsList reports as false.
std::vector<std::int32_t> UnitsOfMetric(std::int32_t metric, bool imperial) {
    switch (metric) {
    case kMetricSpeed:
        return imperial ? std::vector<std::int32_t>{2, 1, 0} : std::vector<std::int32_t>{1, 0, 2};
    case kMetricElevation:
        return imperial ? std::vector<std::int32_t>{11, 13, 10, 12}
                        : std::vector<std::int32_t>{10, 12, 11, 13};
    case kMetricAcceleration:
    case kMetricAccelerationAverage:
        return imperial ? std::vector<std::int32_t>{22, 20, 21}
                        : std::vector<std::int32_t>{20, 21, 22};
    // Angular metrics have a single unit in both systems, which is why UpdateGridItems locks the
    // units row for them.
    case kMetricGyroscope:
    case kMetricRotation:
        return {255};
    default:
        return {};
    }
}

// Judges by the last two characters, ignoring case: "en_US" and "en_GB" give true, "de_DE" gives
// false.
bool LocaleWantsImperial(std::string_view name) {
    // Two characters can hold just a language or just a region, so a bare "us" does not count as a
    // country.
    if (name.size() < 3)
        return false;
    std::string tail(name.substr(name.size() - 2));
    // The cast to unsigned char is required, since tolower is undefined for negative char values
    // other than EOF.
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == "us" || tail == "gb";
}

// Returns the text between the first opening bracket and the next closing one: "Miles per hour
// (mph)" gives "mph". A caption without a complete pair gives an empty string.
std::string UnitPostfixOfCaption(std::string_view caption) {
    const std::size_t open = caption.find('(');
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = caption.find(')', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(caption.substr(open + 1, close - open - 1));
}

// Averaged acceleration counts as one value, unlike plain acceleration with three. UpdateGridItems
// uses the count to decide whether the row for choosing a component to modify is open.
int ComponentsOfMetric(std::int32_t metric) {
    return metric == kMetricGyroscope || metric == kMetricAcceleration || metric == kMetricRotation
               ? 3
               : 1;
}

// Fills the series from one GPX point list and returns its lowest and highest value. The range
// stays {0, 0} when no point qualifies, which includes metrics other than speed and elevation,
// since GPX lists supply just those two here.
std::array<double, 2> BuildGpxSeries(const qc::formats::TelemetrySegment& list, std::int32_t metric,
                                     TelemetryDataSeries& series) {
    series.Reset(true);
    series.times.reserve(list.points.size());
    series.values.reserve(list.points.size());
    const bool timed = list.timeScale.has_value();
    // A point without a time in a timed list has no place on the time line: it adds nothing.
    auto timeOf = [](const qc::formats::TelemetryPoint& p) {
        // The added 1 cancels out below, where the first time is subtracted from all of them.
        return p.time ? double(*p.time) + 1 : 0.0;
    };
    // In a list without a time scale every point is accepted, as its position comes from its order
    // instead.
    auto placed = [timed](const qc::formats::TelemetryPoint& p) { return !timed || p.time; };
    std::array<double, 2> range{0, 0};
    bool any = false;
    auto add = [&](double t, double v) {
        series.AddValue(t, v, 3);
        // The first value sets both ends. Starting from {0, 0} would wrongly pull zero into a
        // range such as 120 to 180.
        range = any ? std::array<double, 2>{std::min(range[0], v), std::max(range[1], v)}
                    : std::array<double, 2>{v, v};
        any = true;
    };
    if (metric == kMetricSpeed) {
        for (const auto& p : list.points) {
            if (!placed(p))
                continue;
            const double t = timeOf(p);
            auto text = [&](const char* key) -> std::string {
                auto it = p.extras.find(key);
                return it == p.extras.end() ? std::string() : it->second;
            };
            // The 3D speed is preferred, and the plain speed steps in when "speed3d" is absent or
            // empty. A point with neither is skipped.
            std::string value = text("speed3d");
            if (value.empty())
                value = text("speed");
            if (value.empty())
                continue;
            char* end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            // An unchanged end pointer means that no number was read. strtod also accepts texts
            // such as "nan" and "inf", which would spoil the range, so non-finite results are
            // dropped as well.
            if (end == value.c_str() || !std::isfinite(v))
                continue;
            add(t, v);
        }
    } else if (metric == kMetricElevation && list.eleScale) {
        // Elevations are stored normalised, so they can be turned back into real heights only with
        // the scale of the list. That is why the branch also requires eleScale.
        for (const auto& p : list.points) {
            if (!placed(p))
                continue;
            const double t = timeOf(p);
            if (!p.ele)
                continue;
            add(t, qc::formats::DenormaliseValue(*p.ele, list.eleScale));
        }
    }
    // Guards the front() call below, which needs at least one entry.
    if (!series.times.empty()) {
        if (!timed) {
            // Without times the accepted values are spaced evenly by 1000: the third one lands at
            // 2000. The index counts values, not points, so a skipped point leaves no gap.
            for (std::size_t i = 0; i < series.times.size(); ++i)
                series.times[i] = double(i) * 1000.0;
        } else {
            // Makes the series start at zero while keeping the real gaps: point times 5000 and
            // 8000 become 5001 and 8001 above, then 0 and 3000 here.
            const double first = series.times.front();
            for (double& t : series.times)
                t -= first;
        }
    }
    return range;
}

const ObjectClass CTelemetryControl::kClass{
    .id = kClassTelemetryControl,
    .setFlags = 0x1000040,
    .clearFlags = 0,
    .name = "CTelemetryControl",
    .kind = {.flags = 0x1, .name = "TelemetryWidget", .icon = 36, .color1 = 0x5F5F9F, .order = 25}};

CTelemetryControl::CTelemetryControl() {
    InitClass(kClass);
    SetMinimumSize({2, 2});
    // Rows are declared one at a time, each as a span of length one.
    for (const ParamDeclaration& row : control::kTelemetryControlRows)
        DeclareParameters({&row, 1});
    // Both range texts start as "0", so they hold a value before any telemetry is chosen.
    for (const ParamDeclaration* row : {&control::kMinText, &control::kMaxText})
        if (CBaseParameter* p = Declared(*row))
            p->SetKeyValue(0, std::string("0"));
}

CTelemetryControl::~CTelemetryControl() {
    m_Telemetry = {};
    ReleaseEchoBuffer();
}

bool CTelemetryControl::IsKindOf(std::string_view className) const {
    return className == "CTelemetryControl" || CBaseShapeObject::IsKindOf(className);
}

// The caller receives a new object and owns it. Flags pass unchanged to Copy, so they decide
// whether the telemetry reference comes along.
CTelemetryControl* CTelemetryControl::Clone(int flags) {
    auto* copy = new CTelemetryControl;
    copy->Copy(this, flags);
    return copy;
}

void CTelemetryControl::Copy(const CDiagramEntity* source, int flags) {
    CBaseShapeObject::Copy(source, flags);
    // The resource is taken over for a full copy (flags 0) or when bit 8 is set. Any other flags,
    // or a source of another class, leave the current resource and series untouched.
    if (source && source->IsKindOf("CTelemetryControl") && (flags == 0 || (flags & 8))) {
        // The old series belongs to the old resource, so it is dropped before the reference
        // changes. The new one is not built here.
        ResetDataSeries();
        m_Telemetry = static_cast<const CTelemetryControl*>(source)->m_Telemetry;
    }
}

void CTelemetryControl::AssignDefaultName() {
    AssignUniqueName("CTelemetryControl");
}

// Returns null both when no resource is set and when the held one is not telemetry, so callers
// need just one test.
CResourceTelemetry* CTelemetryControl::GetTelemetryResource() const {
    return dynamic_cast<CResourceTelemetry*>(m_Telemetry.Get());
}

ResourceRef CTelemetryControl::GetResource(int index) const {
    return index == 0 ? m_Telemetry : CBaseShapeObject::GetResource(index);
}

// Index 0 is the telemetry, other indexes go to the base class. This swaps only the reference and
// drops what was derived from the old one. Callers that need the lists and the series follow it
// with UpdateGridItems(true).
bool CTelemetryControl::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CBaseShapeObject::SetResource(index, resource);
    // Released before the resource is examined, so the picture, echo buffer and series are gone
    // even when the new resource is refused.
    GetBufferedImage().Release();
    ReleaseEchoBuffer();
    ResetDataSeries();
    // Clearing the resource counts as success, whereas a resource of another type also clears the
    // slot but returns false.
    if (!resource) {
        m_Telemetry = {};
        return true;
    }
    if (dynamic_cast<CResourceTelemetry*>(resource.Get())) {
        m_Telemetry = resource;
        return true;
    }
    m_Telemetry = {};
    return false;
}

// Writes the control's own section first, then the base class data. The result is true only if
// both succeed.
bool CTelemetryControl::Save(CStorageWriter& writer, CSaveContext* context) {
    bool ok = false;
    {
        // The inner block ends the life of the section object before the base class starts writing
        // to the same writer.
        auto section = writer.CreateProperties(FMTID_TelemetryControl);
        if (section.GetResult()) {
            const auto* t = dynamic_cast<const CResourceObject*>(m_Telemetry.Get());
            // Stores the UID rather than the object ID. An empty string stands for no resource,
            // and Load skips the lookup for it.
            section.WriteString("ResourceUID", t ? t->GetResourceUID() : std::string());
            // Three pairs of minimum and maximum, flattened so that component c sits at 2c and 2c
            // + 1. Load relies on the same layout.
            const double ranges[6] = {m_Ranges[0][0], m_Ranges[0][1], m_Ranges[1][0],
                                      m_Ranges[1][1], m_Ranges[2][0], m_Ranges[2][1]};
            section.WriteDoubleArray("Ranges", ranges, 6);
            ok = SaveShapeSettings(section) && section.GetResult();
        }
    }
    // The base call stands first so that it runs even when the own section failed.
    return CBaseShapeObject::Save(writer, context) && ok;
}

bool CTelemetryControl::Load(CStorageReader& storage, CLoadContext* context) {
    SetMinimumSize({-1, -1});
    CBaseShapeObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_TelemetryControl);
    // A document without this section still loads successfully, and the control simply gets no
    // telemetry from it.
    if (section.IsPropertiesFailed())
        return true;
    std::string uid;
    if (section.ReadString("ResourceUID", &uid) && !uid.empty()) {
        CResourceLibrary* library = StoreOf(*this);
        ResourceObjectRef found =
            library ? library->FindResourceByUID(uid, kResourceTelemetry) : ResourceObjectRef();
        // If the library has no resource with this UID, the reference is empty and SetResource
        // clears the slot.
        SetResource(0, ResourceRef(found.Get()));
        // The parameter holds an object ID, while the document identifies the resource by UID. The
        // ID is therefore written anew from the resource just found, with -1 for none.
        if (CBaseParameter* p = Declared(control::kResource))
            p->SetKeyValue(0, m_Telemetry ? m_Telemetry->GetObjectID() : -1);
        UpdateGridItems(true);
    }
    std::vector<double> ranges;
    // Stored ranges are taken only if there are exactly six numbers and no series is in use.
    // Otherwise the ranges already held stay, which is why this step follows the resource setup
    // above.
    if (section.ReadDoubleArray("Ranges", &ranges) && ranges.size() == 6 && !m_Series.inUse)
        for (int c = 0; c < 3; ++c)
            m_Ranges[std::size_t(c)] = {ranges[std::size_t(2 * c)], ranges[std::size_t(2 * c + 1)]};
    LoadShapeSettings(section, context);
    RemapSyncVideoId(dynamic_cast<CParameterEnum*>(Declared(control::kVideos)));
    return true;
}

// ---- settings ----

std::int32_t CTelemetryControl::ParamInt(const ParamDeclaration& row, std::int32_t fallback) const {
    const CBaseParameter* p = Declared(row);
    if (!p)
        return fallback;
    // A single-value parameter is read directly. Since v starts as the fallback, a read that
    // stores nothing returns the fallback.
    if (const auto* single = dynamic_cast<const CSingleValueParameter<std::int32_t>*>(p)) {
        std::int32_t v = fallback;
        single->GetKeyValue(0, &v);
        return v;
    }
    // Other parameters can vary over time, so the value is taken at the cursor position and
    // rounded to the nearest integer.
    int time = 0;
    GetLocalCursorTime(&time);
    return std::int32_t(std::lround(GetLongParamValueAt(p, time, GetDuration())));
}

// Evaluates the parameter at the current cursor time. A missing parameter gives 0, so callers
// cannot tell it from a real zero.
double CTelemetryControl::ParamDouble(const ParamDeclaration& row) const {
    const CBaseParameter* p = Declared(row);
    if (!p)
        return 0;
    int time = 0;
    GetLocalCursorTime(&time);
    return GetDoubleParamValueAt(p, time, GetDuration());
}

// Sets the value and then refreshes its display. Accepts null, which lets callers pass the result
// of Declared or a failed cast directly.
void CTelemetryControl::ShowEnumValue(CBaseParameter* parameter, std::int32_t value) {
    if (!parameter)
        return;
    parameter->SetKeyValue(0, value);
    parameter->ShowKeyValue();
}

void CTelemetryControl::SetReadOnly(const ParamDeclaration& row, bool readOnly) {
    if (CBaseParameter* p = Declared(row))
        p->SetItemReadOnly(readOnly);
}

// Three sources are asked in turn: the override, the application parameter, then the locale, with
// -1 meaning undecided. A decided value is imperial only if it equals 1.
bool CTelemetryControl::IsImperial() const {
    int setting = s_ImperialOverride;
    if (setting == -1)
        setting = qc::base::GetAppParameterInt("UseImperialTelemetry", -1);
    if (setting == -1) {
        // Worked out once and kept for the life of the process, so a later change of the default
        // locale has no effect here.
        static const bool fromLocale = LocaleWantsImperial(uloc_getDefault());
        return fromLocale;
    }
    return setting == 1;
}

// ---- lists ----

namespace {

// Keeps the previous value when it is still offered, else the first item (-1 without items).
bool SelectKeptValue(CParameterEnum* list, bool keep) {
    std::int32_t value = -1;
    list->GetKeyValue(0, &value);
    // The old value is read before this test, so refilling a list keeps the user's choice where
    // possible: a kept value 1 survives in {2, 1, 0} although 2 comes first.
    if (!keep || !list->HasItemValue(value))
        value = list->GetItemCount() > 0 ? list->GetItemValue(0) : -1;
    list->FillGridItem();
    list->SetKeyValue(0, value);
    list->ShowKeyValue();
    return value != -1;
}

} // namespace

// Returns whether a resource is set, not whether the list has entries. It is also false without a
// library or a resource row.
bool CTelemetryControl::FillResourceList() {
    CResourceLibrary* library = StoreOf(*this);
    auto* list = dynamic_cast<CParameterEnum*>(Declared(control::kResource));
    if (!library || !list)
        return false;
    list->ClearItems();
    list->ClearItemConstraints();
    std::vector<CResourceLibrary::Constraint> entries;
    library->AddResourceConstraints(&entries, kResourceTelemetry);
    for (const auto& e : entries)
        list->AddItem(e.text, e.data);
    list->FillGridItem();
    // Shows the resource actually held, or -1 for none, whatever the row displayed before.
    ShowEnumValue(list, m_Telemetry ? m_Telemetry->GetObjectID() : -1);
    return bool(m_Telemetry);
}

// Offers the metrics the resource can supply and keeps the previous one if it is among them.
// Without telemetry the list ends up empty and the result is false.
bool CTelemetryControl::FillMetricList() {
    auto* list = dynamic_cast<CParameterEnum*>(Declared(control::kMetric));
    CResourceTelemetry* t = GetTelemetryResource();
    if (!list)
        return false;
    list->ClearItems();
    list->ClearItemConstraints();
    if (t) {
        auto add = [&](std::int32_t m) {
            list->AddItem(Texts().GetStringByKey(kMetricKeys[m][0], kMetricKeys[m][1]), m);
        };
        if (t->IsCameraTelemetry()) {
            // Camera telemetry gets the first five metrics without a look at its data. Rotation is
            // added only when the file has orientation data.
            for (std::int32_t m = 0; m <= 4; ++m)
                add(m);
            if (t->HasCameraOrientation())
                add(kMetricRotation);
        } else {
            const std::uint16_t flags = t->GetTrackSet().dataFlags;
            // Speed comes from the points' "speed3d" or "speed" extension, in any list.
            const qc::formats::TelemetryTrackSet& set = t->GetTrackSet();
            auto carries = [](const qc::formats::TelemetrySegment& list) {
                return std::any_of(list.points.begin(), list.points.end(),
                                   [](const qc::formats::TelemetryPoint& p) {
                                       return p.extras.count("speed3d") || p.extras.count("speed");
                                   });
            };
            // The flag settles the matter first. If it is not set, waypoints, routes and all track
            // segments are searched, and one point with a speed extension is enough.
            bool speed = (flags & qc::formats::kTelemetryHasVelocity) || carries(set.waypoints);
            for (const auto& r : set.routes)
                speed = speed || carries(r.segment);
            for (const auto& track : set.tracks)
                for (const auto& segment : track.segments)
                    speed = speed || carries(segment);
            if (speed)
                add(kMetricSpeed);
            if (flags & qc::formats::kTelemetryHasElevation)
                add(kMetricElevation);
        }
    }
    return SelectKeptValue(list, true);
}

// Depends on the metric, so the metric list must have its final value before this runs. With
// forget set, the previous unit is ignored and the first one of the list is chosen.
bool CTelemetryControl::FillUnitsList(bool forget) {
    auto* list = dynamic_cast<CParameterEnum*>(Declared(control::kUnits));
    if (!list)
        return false;
    list->ClearItems();
    list->ClearItemConstraints();
    if (GetTelemetryResource())
        for (std::int32_t code : UnitsOfMetric(ParamInt(control::kMetric, -1), IsImperial()))
            list->AddItem(UnitCaption(code), code);
    return SelectKeptValue(list, !forget);
}

// Camera telemetry offers the codes 0, 1 and 2. Other telemetry offers only 2, which therefore
// becomes its selection.
bool CTelemetryControl::FillDataTypeList() {
    auto* list = dynamic_cast<CParameterEnum*>(Declared(control::kDataType));
    CResourceTelemetry* t = GetTelemetryResource();
    if (!list)
        return false;
    list->ClearItems();
    list->ClearItemConstraints();
    if (t) {
        if (t->IsCameraTelemetry()) {
            list->AddItemByKey("TelemetryControl.EnRawData", 0);
            list->AddItemByKey("TelemetryControl.EnRawDataFix", 1);
        }
        list->AddItemByKey("TelemetryControl.EnResourceData", 2);
    }
    return SelectKeptValue(list, true);
}

void CTelemetryControl::FillVideoList() {
    FillSyncVideoList(dynamic_cast<CParameterEnum*>(Declared(control::kVideos)),
                      dynamic_cast<CParameterEnum*>(Declared(control::kAddVideos)),
                      dynamic_cast<CParameterText*>(Declared(control::kVideoDuration)), false);
}

// Brings all rows in line with the current resource: refills the lists if asked, builds the
// series, then sets which rows can be edited. With rebuild false the metric, unit and data type
// lists keep their items.
void CTelemetryControl::UpdateGridItems(bool rebuild) {
    CResourceTelemetry* t = GetTelemetryResource();
    bool usable = t != nullptr;
    if (usable && rebuild) {
        FillResourceList();
        // The order is required, as units are chosen by the selected metric. An empty list stops
        // the chain and makes the control unusable, just as a missing resource does.
        usable = FillMetricList() && FillUnitsList(false) && FillDataTypeList();
    }
    // The GPX rows choose the point list the series is read from.
    if (usable && !t->IsCameraTelemetry())
        FillGpxLists(rebuild);
    if (usable)
        BuildDataSeries(nullptr);
    static constexpr const ParamDeclaration* kDataRows[] = {
        &control::kMetric,        &control::kVideos,        &control::kFillWindow,
        &control::kUnits,         &control::kUseThresholds, &control::kDataMin,
        &control::kDataMax,       &control::kModifyData,    &control::kDataAdd,
        &control::kDataMul,       &control::kDataType,      &control::kUse3D,
        &control::kMerge,         &control::kMergeValue,    &control::kGpsDataType,
        &control::kGpsTrack,      &control::kGpsSegment,    &control::kShiftMs,
        &control::kVideoDuration, &control::kModifyTo,      &control::kAddVideos,
        &control::kFilter4,       &control::kFilter4Cutoff, &control::kForceOnText};
    // Without usable data every data row is locked and the video duration is emptied. The resource
    // row is not in the list, so the user can still pick another one.
    if (!usable) {
        for (const ParamDeclaration* row : kDataRows)
            SetReadOnly(*row, true);
        if (CBaseParameter* d = Declared(control::kVideoDuration)) {
            d->SetKeyValue(0, std::string());
            d->ShowKeyValue();
        }
        UpdateRangeTexts();
        return;
    }
    const std::int32_t metric = ParamInt(control::kMetric, -1);
    const bool noMetric = metric < 0;
    const bool gpx = !t->IsCameraTelemetry();
    SetReadOnly(control::kMetric, noMetric);
    // Rows for matching the data to a video need a metric and camera telemetry, so they are locked
    // for GPX.
    for (const ParamDeclaration* row :
         {&control::kVideos, &control::kAddVideos, &control::kFillWindow, &control::kShiftMs,
          &control::kVideoDuration})
        SetReadOnly(*row, noMetric || gpx);
    SetReadOnly(control::kUnits, metric == kMetricGyroscope || metric == kMetricRotation);
    const bool thresholds = ParamInt(control::kUseThresholds, 0) != 0;
    const bool adjust = ParamInt(control::kModifyData, 0) != 0;
    const bool merge = ParamInt(control::kMerge, 0) != 0;
    // These rows are unlocked explicitly because the unusable state above may have locked them
    // earlier.
    for (const ParamDeclaration* row :
         {&control::kUseThresholds, &control::kModifyData, &control::kMerge, &control::kForceOnText,
          &control::kFilter4, &control::kFilter4Cutoff})
        SetReadOnly(*row, false);
    // Value rows follow their switches: limits need thresholds, offset and factor need data
    // modification, and the merge value needs merging.
    SetReadOnly(control::kDataMin, !thresholds);
    SetReadOnly(control::kDataMax, !thresholds);
    SetReadOnly(control::kDataAdd, !adjust);
    SetReadOnly(control::kDataMul, !adjust);
    SetReadOnly(control::kMergeValue, !merge);
    // Choosing a target component makes sense only while modification is on and the metric has
    // three components, which GPX does not supply.
    SetReadOnly(control::kModifyTo, !(adjust && !gpx && ComponentsOfMetric(metric) == 3));
    if (gpx) {
        SetReadOnly(control::kDataType, true);
        SetReadOnly(control::kUse3D, true);
    } else {
        // The GPX selection has no meaning for camera telemetry, so it is locked and reset to -1.
        for (const ParamDeclaration* row :
             {&control::kGpsDataType, &control::kGpsTrack, &control::kGpsSegment}) {
            SetReadOnly(*row, true);
            ShowEnumValue(Declared(*row), -1);
        }
        SetReadOnly(control::kUse3D, ParamInt(control::kDataType, 0) != 1);
        // Codes 2 to 5 are the gyroscope, acceleration and rotation metrics. They work with data
        // type 0 alone, so the row is forced to it and locked.
        if (metric >= 2 && metric <= 5) {
            if (ParamInt(control::kDataType, 0) != 0) {
                ShowEnumValue(Declared(control::kDataType), 0);
                // The series built earlier in this method used the former data type, so it must be
                // discarded and built again.
                ResetDataSeries();
                BuildDataSeries(nullptr);
            }
            SetReadOnly(control::kDataType, true);
        } else {
            SetReadOnly(control::kDataType, false);
        }
    }
    if (!noMetric)
        UpdateRangeTexts();
}

// Works from the outside in: the kind of list, then the route or track, then the segment. Each
// step reads the selection left by the one before. With rebuild false the kinds keep their items.
void CTelemetryControl::FillGpxLists(bool rebuild) {
    CResourceTelemetry* t = GetTelemetryResource();
    auto* kinds = dynamic_cast<CParameterEnum*>(Declared(control::kGpsDataType));
    if (!t || !kinds)
        return;
    const qc::formats::TelemetryTrackSet& set = t->GetTrackSet();
    SetReadOnly(control::kGpsDataType, false);
    if (rebuild) {
        std::int32_t current = -1;
        kinds->GetKeyValue(0, &current);
        kinds->ClearItems();
        kinds->ClearItemConstraints();
        // Only kinds that have data are offered, so a file with just tracks gets the single item
        // 2.
        if (!set.waypoints.points.empty())
            kinds->AddItemByKey("GPSPath.Waypoints", 0);
        if (!set.routes.empty())
            kinds->AddItemByKey("GPSPath.Routes", 1);
        if (!set.tracks.empty())
            kinds->AddItemByKey("GPSPath.Tracks", 2);
        // The current kind survives only when it is the last kind offered.
        const int n = kinds->GetItemCount();
        const std::int32_t value = n > 0 && kinds->GetItemValue(n - 1) == current ? current
                                   : n > 0 ? kinds->GetItemValue(0)
                                           : -1;
        kinds->FillGridItem();
        ShowEnumValue(kinds, value);
    }
    const std::int32_t kind = ParamInt(control::kGpsDataType, -1);
    // Both rows start locked and are opened only if there is something to choose. Waypoints (kind
    // 0) form one list and leave them locked.
    SetReadOnly(control::kGpsTrack, true);
    SetReadOnly(control::kGpsSegment, true);
    if (kind == 1 || kind == 2) {
        const int tracks = FillTrackList(kind == 2);
        SetReadOnly(control::kGpsTrack, tracks < 2);
        if (kind == 2 && ParamInt(control::kGpsTrack, -1) >= 0)
            FillSegmentList();
    }
    // A row with fewer than two kinds offers no choice.
    SetReadOnly(control::kGpsDataType, kinds->GetItemCount() < 2);
}

namespace {

// The route or track of a running number among those with points (or segments).
const qc::formats::TelemetrySegment* RouteByNumber(const qc::formats::TelemetryTrackSet& set,
                                                   std::int32_t number) {
    std::int32_t n = 0;
    // The number advances only for routes with points, because the test for empty ones comes
    // first. With point counts 0, 5 and 7, number 0 is the second route. FillTrackList skips the
    // same entries, so its item values fit here. A number of -1 matches nothing and gives null.
    for (const auto& r : set.routes)
        if (!r.segment.points.empty() && n++ == number)
            return &r.segment;
    return nullptr;
}

const qc::formats::TelemetryTrack* TrackByNumber(const qc::formats::TelemetryTrackSet& set,
                                                 std::int32_t number) {
    std::int32_t n = 0;
    // Counts tracks that have at least one segment, the same rule by which FillTrackList numbers
    // them.
    for (const auto& t : set.tracks)
        if (!t.segments.empty() && n++ == number)
            return &t;
    return nullptr;
}

const qc::formats::TelemetrySegment* SegmentByNumber(const qc::formats::TelemetryTrack& track,
                                                     std::int32_t number) {
    std::int32_t n = 0;
    // Counts segments with points, in step with the numbering in FillSegmentList.
    for (const auto& s : track.segments)
        if (!s.points.empty() && n++ == number)
            return &s;
    return nullptr;
}

} // namespace

// Lists tracks or routes and returns how many were added. The caller uses the count to lock the
// row when it is below two.
int CTelemetryControl::FillTrackList(bool tracks) {
    auto* list = dynamic_cast<CParameterEnum*>(Declared(control::kGpsTrack));
    CResourceTelemetry* t = GetTelemetryResource();
    if (!list || !t)
        return 0;
    const qc::formats::TelemetryTrackSet& set = t->GetTrackSet();
    list->ClearItems();
    list->ClearItemConstraints();
    std::int32_t n = 0;
    auto add = [&](const std::string& name) {
        // An unnamed entry is shown by its position, counted from one, while its value counts from
        // zero: the second entry reads "2" and has the value 1.
        list->AddItem(name.empty() ? std::to_string(n + 1) : name, n);
        ++n;
    };
    bool multi = false;
    if (tracks) {
        for (const auto& track : set.tracks)
            if (!track.segments.empty()) {
                multi = multi || track.segments.size() > 1;
                add(track.name);
            }
        if (!multi)
            SetReadOnly(control::kGpsSegment, true);
    } else {
        for (const auto& route : set.routes)
            if (!route.segment.points.empty())
                add(route.name);
    }
    list->FillGridItem();
    ShowEnumValue(list, n > 0 ? 0 : -1);
    return n;
}

void CTelemetryControl::FillSegmentList() {
    auto* list = dynamic_cast<CParameterEnum*>(Declared(control::kGpsSegment));
    CResourceTelemetry* t = GetTelemetryResource();
    if (!list || !t)
        return;
    const qc::formats::TelemetryTrack* track =
        TrackByNumber(t->GetTrackSet(), ParamInt(control::kGpsTrack, -1));
    list->ClearItems();
    list->ClearItemConstraints();
    // A single segment leaves nothing to choose, so the list stays empty. SelectedGpxList can then
    // still use the first segment.
    if (!track || track->segments.size() < 2) {
        list->FillGridItem();
        SetReadOnly(control::kGpsSegment, true);
        return;
    }
    std::int32_t n = 0;
    for (const auto& segment : track->segments)
        if (!segment.points.empty()) {
            list->AddItem(std::to_string(n + 1), n);
            ++n;
        }
    list->FillGridItem();
    std::int32_t value = ParamInt(control::kGpsSegment, -1);
    // Pulls a selection from a longer list back to the last segment: value 4 becomes 1 when two
    // segments remain. With no filled segment the value becomes -1.
    if (value >= n)
        value = n - 1;
    ShowEnumValue(list, value);
    // The count here covers segments with points, so a track with two segments of which one is
    // empty is locked too.
    SetReadOnly(control::kGpsSegment, n < 2);
}

// Turns the three selection rows into a pointer to the chosen point list, or null if nothing
// matches. The pointer refers into the telemetry resource, so it must not be used after that
// resource is gone.
const qc::formats::TelemetrySegment* CTelemetryControl::SelectedGpxList() const {
    CResourceTelemetry* t = GetTelemetryResource();
    if (!t)
        return nullptr;
    const qc::formats::TelemetryTrackSet& set = t->GetTrackSet();
    switch (ParamInt(control::kGpsDataType, -1)) {
    case 0:
        return &set.waypoints;
    case 1:
        return RouteByNumber(set, ParamInt(control::kGpsTrack, -1));
    case 2: {
        const qc::formats::TelemetryTrack* track =
            TrackByNumber(set, ParamInt(control::kGpsTrack, -1));
        // An unset segment (-1) is read as the first one, which covers tracks whose segment list
        // was left empty.
        return track ? SegmentByNumber(*track, std::max(0, ParamInt(control::kGpsSegment, -1)))
                     : nullptr;
    }
    default:
        return nullptr;
    }
}

// Runs in order: base rows, resource list, dependent rows, videos, then buttons. The command ids
// given to the buttons are the ones OnInplaceButton handles.
void CTelemetryControl::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseShapeObject::FillPropertyGrid(context);
    // A control without a container gets just the base class rows.
    if (!GetContainer())
        return;
    const bool selected = FillResourceList();
    if (CBaseParameter* resources = Declared(control::kResource))
        if (IGridInplaceButton* browse = resources->AddInplaceButton(kTelemetryBrowseCommand)) {
            browse->SetCaption(Texts().GetStringById(20110, "Browse"));
            browse->SetIconIndex(114);
        }
    // With no resource chosen nothing is refilled, and the call only locks the data rows.
    UpdateGridItems(selected);
    FillVideoList();
    auto textButton = [this](const ParamDeclaration& row, int id, const std::string& caption,
                             int icon) {
        if (CBaseParameter* p = Declared(row))
            if (IGridInplaceButton* b = p->AddInplaceButton(id)) {
                b->SetCaption(caption);
                b->SetIconIndex(icon);
            }
    };
    textButton(control::kVideos, kTelemetrySyncCommand,
               Texts().GetStringByKey("TelemetryControl.Sync", "Sync"), 136);
    textButton(
        control::kVideoDuration, kTelemetryPlaceCommand,
        Texts().GetStringByKey("TelemetryControl.SetPosDuration", "Set position and duration"),
        115);
    SetReadOnly(control::kEchoStrength, ParamInt(control::kEchoBuffer, 0) == 0);
    SetReadOnly(control::kEchoType, ParamInt(control::kEchoBuffer, 0) == 0);
}

// Compares the changed row's key with each setting and does as much work as that setting needs,
// from a mere sync up to new lists. It returns the base class result, or 1 after a new resource or
// a button command.
int CTelemetryControl::OnPropertyChanged(PropertyChange& change) {
    CBaseParameter* changed = FindRowParameter(change.notice.item);
    const std::string key = changed ? changed->GetKeyName() : std::string();
    int refill = CBaseShapeObject::OnPropertyChanged(change);
    auto sync = [this] { Sync(nullptr, false); };
    // The browse button sits on this same row. Excluding its id lets the click fall through to the
    // last branch, which passes it to OnInplaceButton.
    if (key == control::kResource.key && change.ButtonId() != kTelemetryBrowseCommand) {
        const std::int32_t id = ParamInt(control::kResource, -1);
        CResourceLibrary* library = StoreOf(*this);
        // A negative id means that nothing is selected. The empty reference then clears the
        // resource, and the rows are locked by the update below.
        ResourceObjectRef found = library && id >= 0
                                      ? library->FindResourceByID(id, kResourceTelemetry)
                                      : ResourceObjectRef();
        SetResource(0, ResourceRef(found.Get()));
        UpdateGridItems(true);
        FillVideoList();
        if (found)
            sync();
        refill = 1;
    } else if (key == control::kMetric.key) {
        ResetDataSeries();
        // Needed here because UpdateGridItems(false) does not refill the units, and the old unit
        // may not suit the new metric.
        FillUnitsList(false);
        BuildDataSeries(nullptr);
        UpdateGridItems(false);
        sync();
    } else if (key == control::kUnits.key) {
        // A different unit changes how the range is shown, but does not need a new series.
        UpdateRangeTexts();
        sync();
    } else if (key == control::kDataType.key || key == control::kGpsDataType.key ||
               key == control::kGpsTrack.key || key == control::kGpsSegment.key ||
               key == control::kUse3D.key || key == control::kFilter4.key ||
               key == control::kFilter4Cutoff.key) {
        // These settings decide which values enter the series, so the old one is discarded before
        // the new one is built. The range texts come last, once the new data is there.
        ResetDataSeries();
        BuildDataSeries(nullptr);
        UpdateGridItems(false);
        sync();
        UpdateRangeTexts();
    } else if (key == control::kUseThresholds.key || key == control::kMerge.key ||
               key == control::kModifyData.key || key == control::kForceOnText.key ||
               key == control::kModifyTo.key) {
        // These switches open or lock other rows, so the grid is updated before the sync.
        UpdateGridItems(false);
        sync();
    } else if (key == control::kVideos.key) {
        UpdateSyncVideoDuration(dynamic_cast<CParameterText*>(Declared(control::kVideoDuration)),
                                dynamic_cast<CParameterEnum*>(changed), false);
        sync();
    } else if (key == control::kShiftMs.key || key == control::kFillWindow.key ||
               key == control::kMaxText.key || key == control::kMinText.key ||
               key == control::kMergeValue.key || key == control::kDataAdd.key ||
               key == control::kDataMul.key || key == control::kDataMax.key ||
               key == control::kDataMin.key) {
        // Plain values affect neither the lists nor the series, so a sync is enough.
        sync();
    } else if (key == control::kEchoBuffer.key) {
        ReleaseEchoBuffer();
        SetReadOnly(control::kEchoStrength, ParamInt(control::kEchoBuffer, 0) == 0);
        SetReadOnly(control::kEchoType, ParamInt(control::kEchoBuffer, 0) == 0);
    } else if (key == control::kAddVideos.key) {
        const std::int32_t before = ParamInt(control::kVideos, -1);
        FillVideoList();
        // Refilling the list can change the selected video. A sync is made only if that happened.
        if (ParamInt(control::kVideos, -1) != before)
            sync();
    } else if (key == control::kApply.key) {
        Sync(nullptr, true);
    } else if (key == control::kFillBrush.key || key == control::kBrushColour.key ||
               key == control::kBrushOpacity.key) {
        // Brush settings affect only the picture, so dropping the buffered image is enough and the
        // data stays.
        GetBufferedImage().Release();
    } else if (change.ButtonId() != 0) {
        OnInplaceButton(change.ButtonId());
        refill = 1;
    }
    return refill;
}

void CTelemetryControl::OnInplaceButton(int command) {
    // Without the resource row the parameters are not declared, and no command can work.
    if (!Declared(control::kResource))
        return;
    switch (command) {
    case kTelemetryBrowseCommand: {
        std::shared_ptr<qc::library::IResourceFileChooser> chooser =
            qc::library::GetResourceFileChooser();
        CResourceLibrary* library = StoreOf(*this);
        if (!chooser || !library)
            return;
        const std::optional<std::string> path =
            chooser->ChooseFile({}, "GPX telemetry files (*.gpx)|*.gpx||", 4100);
        // No path means the user chose no file, and the current telemetry stays as it is.
        if (!path)
            return;
        ResourceObjectRef added = library->GetOrAddTelemetry(*path);
        if (!added) {
            GetObjectGridServices().MessageBoxIdFormat(24003, 513, *path);
            ShowEnumValue(Declared(control::kResource), -1);
            return;
        }
        // Choosing the file already in use returns the same object, so the existing series and
        // lists are kept.
        if (added.Get() == m_Telemetry.Get())
            return;
        SetResource(0, ResourceRef(added.Get()));
        UpdateGridItems(true);
        return;
    }
    case kTelemetrySyncCommand:
        // The second argument is true here and for the apply row, unlike the syncs that follow a
        // changed setting.
        Sync(nullptr, true);
        return;
    case kTelemetryPlaceCommand:
        PlaceOnSyncVideo(*this, ParamInt(control::kVideos, -1));
        return;
    default:
        return;
    }
}

} // namespace qc::telemetry
