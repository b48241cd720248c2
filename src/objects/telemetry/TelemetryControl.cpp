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

const FMTID FMTID_TelemetryControl = {
    0xCB08FBF9, 0xB0F3, 0x4B93, {0x82, 0x0E, 0x1F, 0xD6, 0x75, 0x3D, 0x74, 0xF1}};

using qc::formats::CResourceTelemetry;
using qc::params::ParamDeclaration;

namespace {

CResourceLibrary* StoreOf(const CBaseObject& object) {
    std::shared_ptr<IResourceLibrary> shared = object.GetResourceLibrary();
    return shared ? shared->GetResourceStore() : nullptr;
}

qc::base::CLanguageManager& Texts() {
    return qc::base::CLanguageManager::Instance();
}

struct UnitText {
    std::int32_t code;
    const char* key;
    const char* caption;
};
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
    case kMetricGyroscope:
    case kMetricRotation:
        return {255};
    default:
        return {};
    }
}

bool LocaleWantsImperial(std::string_view name) {
    if (name.size() < 3)
        return false;
    std::string tail(name.substr(name.size() - 2));
    for (char& c : tail)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return tail == "us" || tail == "gb";
}

std::string UnitPostfixOfCaption(std::string_view caption) {
    const std::size_t open = caption.find('(');
    if (open == std::string_view::npos)
        return {};
    const std::size_t close = caption.find(')', open + 1);
    if (close == std::string_view::npos)
        return {};
    return std::string(caption.substr(open + 1, close - open - 1));
}

int ComponentsOfMetric(std::int32_t metric) {
    return metric == kMetricGyroscope || metric == kMetricAcceleration || metric == kMetricRotation
               ? 3
               : 1;
}

std::array<double, 2> BuildGpxSeries(const qc::formats::TelemetrySegment& list, std::int32_t metric,
                                     TelemetryDataSeries& series) {
    series.Reset(true);
    series.times.reserve(list.points.size());
    series.values.reserve(list.points.size());
    const bool timed = list.timeScale.has_value();
    // A point without a time in a timed list has no place on the time line: it adds nothing.
    auto timeOf = [](const qc::formats::TelemetryPoint& p) {
        return p.time ? double(*p.time) + 1 : 0.0;
    };
    auto placed = [timed](const qc::formats::TelemetryPoint& p) { return !timed || p.time; };
    std::array<double, 2> range{0, 0};
    bool any = false;
    auto add = [&](double t, double v) {
        series.AddValue(t, v, 3);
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
            std::string value = text("speed3d");
            if (value.empty())
                value = text("speed");
            if (value.empty())
                continue;
            char* end = nullptr;
            const double v = std::strtod(value.c_str(), &end);
            if (end == value.c_str() || !std::isfinite(v))
                continue;
            add(t, v);
        }
    } else if (metric == kMetricElevation && list.eleScale) {
        for (const auto& p : list.points) {
            if (!placed(p))
                continue;
            const double t = timeOf(p);
            if (!p.ele)
                continue;
            add(t, qc::formats::DenormaliseValue(*p.ele, list.eleScale));
        }
    }
    if (!series.times.empty()) {
        if (!timed) {
            for (std::size_t i = 0; i < series.times.size(); ++i)
                series.times[i] = double(i) * 1000.0;
        } else {
            const double first = series.times.front();
            for (double& t : series.times)
                t -= first;
        }
    }
    return range;
}

CTelemetryControl::CTelemetryControl() {
    SetClassId(kClassTelemetryControl);
    SetType(qc::base::GetClassDisplayName(kClassTelemetryControl, true));
    SetMinimumSize({2, 2});
    AddKindFlags(0x1000040);
    for (const ParamDeclaration& row : TelemetryControlRows())
        DeclareParameters({&row, 1});
    for (const char* key : {"TelemetryCtrlMinV", "TelemetryCtrlMaxV"})
        if (CBaseParameter* p = FindParameter(key))
            p->SetKeyValue(0, std::string("0"));
}

CTelemetryControl::~CTelemetryControl() {
    m_Telemetry = {};
    ReleaseEchoBuffer();
}

bool CTelemetryControl::IsKindOf(std::string_view className) const {
    return className == "CTelemetryControl" || CBaseShapeObject::IsKindOf(className);
}

CTelemetryControl* CTelemetryControl::Clone(int flags) {
    auto* copy = new CTelemetryControl;
    copy->Copy(this, flags);
    return copy;
}

void CTelemetryControl::Copy(const CDiagramEntity* source, int flags) {
    CBaseShapeObject::Copy(source, flags);
    if (source && source->IsKindOf("CTelemetryControl") && (flags == 0 || (flags & 8))) {
        ResetDataSeries();
        m_Telemetry = static_cast<const CTelemetryControl*>(source)->m_Telemetry;
    }
}

void CTelemetryControl::AssignDefaultName() {
    AssignUniqueName("CTelemetryControl");
}

CResourceTelemetry* CTelemetryControl::GetTelemetryResource() const {
    return dynamic_cast<CResourceTelemetry*>(m_Telemetry.Get());
}

ResourceRef CTelemetryControl::GetResource(int index) const {
    return index == 0 ? m_Telemetry : CBaseShapeObject::GetResource(index);
}

bool CTelemetryControl::SetResource(int index, const ResourceRef& resource) {
    if (index != 0)
        return CBaseShapeObject::SetResource(index, resource);
    GetBufferedImage().Release();
    ReleaseEchoBuffer();
    ResetDataSeries();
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

bool CTelemetryControl::Save(CStorageWriter& writer, CSaveContext* context) {
    bool ok = false;
    {
        auto section = writer.CreateProperties(FMTID_TelemetryControl);
        if (section.GetResult()) {
            const auto* t = dynamic_cast<const CResourceObject*>(m_Telemetry.Get());
            section.WriteString("ResourceUID", t ? t->GetResourceUID() : std::string());
            const double ranges[6] = {m_Ranges[0][0], m_Ranges[0][1], m_Ranges[1][0],
                                      m_Ranges[1][1], m_Ranges[2][0], m_Ranges[2][1]};
            section.WriteDoubleArray("Ranges", ranges, 6);
            ok = SaveShapeSettings(section) && section.GetResult();
        }
    }
    return CBaseShapeObject::Save(writer, context) && ok;
}

bool CTelemetryControl::Load(CStorageReader& storage, CLoadContext* context) {
    SetMinimumSize({-1, -1});
    CBaseShapeObject::Load(storage, context);
    auto section = storage.OpenProperties(FMTID_TelemetryControl);
    if (section.IsPropertiesFailed())
        return true;
    std::string uid;
    if (section.ReadString("ResourceUID", &uid) && !uid.empty()) {
        CResourceLibrary* library = StoreOf(*this);
        ResourceObjectRef found =
            library ? library->FindResourceByUID(uid, kResourceTelemetry) : ResourceObjectRef();
        SetResource(0, ResourceRef(found.Get()));
        if (CBaseParameter* p = FindParameter("TelemetryCtrlRecource"))
            p->SetKeyValue(0, m_Telemetry ? m_Telemetry->GetObjectID() : -1);
        UpdateGridItems(true);
    }
    std::vector<double> ranges;
    if (section.ReadDoubleArray("Ranges", &ranges) && ranges.size() == 6 && !m_Series.inUse)
        for (int c = 0; c < 3; ++c)
            m_Ranges[std::size_t(c)] = {ranges[std::size_t(2 * c)], ranges[std::size_t(2 * c + 1)]};
    LoadShapeSettings(section, context);
    RemapSyncVideoId(dynamic_cast<CParameterEnum*>(FindParameter("TelemetryCtrlVideos")));
    return true;
}

// ---- settings ----

std::int32_t CTelemetryControl::ParamInt(std::string_view key, std::int32_t fallback) const {
    const CBaseParameter* p = FindParameter(key);
    if (!p)
        return fallback;
    if (const auto* single = dynamic_cast<const CSingleValueParameter<std::int32_t>*>(p)) {
        std::int32_t v = fallback;
        single->GetKeyValue(0, &v);
        return v;
    }
    int time = 0;
    GetLocalCursorTime(&time);
    return std::int32_t(std::lround(GetLongParamValueAt(p, time, GetDuration())));
}

double CTelemetryControl::ParamDouble(std::string_view key) const {
    const CBaseParameter* p = FindParameter(key);
    if (!p)
        return 0;
    int time = 0;
    GetLocalCursorTime(&time);
    return GetDoubleParamValueAt(p, time, GetDuration());
}

void CTelemetryControl::ShowEnumValue(CBaseParameter* parameter, std::int32_t value) {
    if (!parameter)
        return;
    parameter->SetKeyValue(0, value);
    parameter->ShowKeyValue();
}

void CTelemetryControl::SetReadOnly(std::string_view key, bool readOnly) {
    if (CBaseParameter* p = FindParameter(key))
        p->SetItemReadOnly(readOnly);
}

bool CTelemetryControl::IsImperial() const {
    int setting = s_ImperialOverride;
    if (setting == -1)
        setting = qc::base::GetAppParameterInt("UseImperialTelemetry", -1);
    if (setting == -1) {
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
    if (!keep || !list->HasItemValue(value))
        value = list->GetItemCount() > 0 ? list->GetItemValue(0) : -1;
    list->FillGridItem();
    list->SetKeyValue(0, value);
    list->ShowKeyValue();
    return value != -1;
}

} // namespace

bool CTelemetryControl::FillResourceList() {
    CResourceLibrary* library = StoreOf(*this);
    auto* list = dynamic_cast<CParameterEnum*>(FindParameter("TelemetryCtrlRecource"));
    if (!library || !list)
        return false;
    list->ClearItems();
    list->ClearItemConstraints();
    std::vector<CResourceLibrary::Constraint> entries;
    library->AddResourceConstraints(&entries, kResourceTelemetry);
    for (const auto& e : entries)
        list->AddItem(e.text, e.data);
    list->FillGridItem();
    ShowEnumValue(list, m_Telemetry ? m_Telemetry->GetObjectID() : -1);
    return bool(m_Telemetry);
}

bool CTelemetryControl::FillMetricList() {
    auto* list = dynamic_cast<CParameterEnum*>(FindParameter("TelemetryCtrlType"));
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

bool CTelemetryControl::FillUnitsList(bool forget) {
    auto* list = dynamic_cast<CParameterEnum*>(FindParameter("TelemetryCtrlUnits"));
    if (!list)
        return false;
    list->ClearItems();
    list->ClearItemConstraints();
    if (GetTelemetryResource())
        for (std::int32_t code : UnitsOfMetric(ParamInt("TelemetryCtrlType", -1), IsImperial()))
            list->AddItem(UnitCaption(code), code);
    return SelectKeptValue(list, !forget);
}

bool CTelemetryControl::FillDataTypeList() {
    auto* list = dynamic_cast<CParameterEnum*>(FindParameter("TelemetryCtrlDataType"));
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
    FillSyncVideoList(dynamic_cast<CParameterEnum*>(FindParameter("TelemetryCtrlVideos")),
                      dynamic_cast<CParameterEnum*>(FindParameter("TelemetryAddVideos")),
                      dynamic_cast<CParameterText*>(FindParameter("TelemetryVideoDuration")),
                      false);
}

void CTelemetryControl::UpdateGridItems(bool rebuild) {
    CResourceTelemetry* t = GetTelemetryResource();
    bool usable = t != nullptr;
    if (usable && rebuild) {
        FillResourceList();
        usable = FillMetricList() && FillUnitsList(false) && FillDataTypeList();
    }
    // The GPX rows choose the point list the series is read from.
    if (usable && !t->IsCameraTelemetry())
        FillGpxLists(rebuild);
    if (usable)
        BuildDataSeries(nullptr);
    static constexpr const char* kDataRows[] = {"TelemetryCtrlType",
                                                "TelemetryCtrlVideos",
                                                "TelemetryCtrlFillWindow",
                                                "TelemetryCtrlUnits",
                                                "TelemetryCtrlUseTresholds",
                                                "TelemetryCtrlDataMin",
                                                "TelemetryCtrlDataMax",
                                                "TelemetryCtrlModifyData",
                                                "TelemetryCtrlDataAdd",
                                                "TelemetryCtrlDataMul",
                                                "TelemetryCtrlDataType",
                                                "TelemetryCtrlUse3D",
                                                "TelemetryCtrlMerge",
                                                "TelemetryCtrlMergeValue",
                                                "GPSDataType",
                                                "GPSTrackNum",
                                                "GPSSegmentNum",
                                                "TelemetryShiftMs",
                                                "TelemetryVideoDuration",
                                                "TelemetryCtrlModifyTo",
                                                "TelemetryAddVideos",
                                                "TelemetryFilter4",
                                                "TelemetryFilter4D",
                                                "TelemetryCtrlForceOnText"};
    if (!usable) {
        for (const char* key : kDataRows)
            SetReadOnly(key, true);
        if (CBaseParameter* d = FindParameter("TelemetryVideoDuration")) {
            d->SetKeyValue(0, std::string());
            d->ShowKeyValue();
        }
        UpdateRangeTexts();
        return;
    }
    const std::int32_t metric = ParamInt("TelemetryCtrlType", -1);
    const bool noMetric = metric < 0;
    const bool gpx = !t->IsCameraTelemetry();
    SetReadOnly("TelemetryCtrlType", noMetric);
    for (const char* key : {"TelemetryCtrlVideos", "TelemetryAddVideos", "TelemetryCtrlFillWindow",
                            "TelemetryShiftMs", "TelemetryVideoDuration"})
        SetReadOnly(key, noMetric || gpx);
    SetReadOnly("TelemetryCtrlUnits", metric == kMetricGyroscope || metric == kMetricRotation);
    const bool thresholds = ParamInt("TelemetryCtrlUseTresholds", 0) != 0;
    const bool adjust = ParamInt("TelemetryCtrlModifyData", 0) != 0;
    const bool merge = ParamInt("TelemetryCtrlMerge", 0) != 0;
    for (const char* key :
         {"TelemetryCtrlUseTresholds", "TelemetryCtrlModifyData", "TelemetryCtrlMerge",
          "TelemetryCtrlForceOnText", "TelemetryFilter4", "TelemetryFilter4D"})
        SetReadOnly(key, false);
    SetReadOnly("TelemetryCtrlDataMin", !thresholds);
    SetReadOnly("TelemetryCtrlDataMax", !thresholds);
    SetReadOnly("TelemetryCtrlDataAdd", !adjust);
    SetReadOnly("TelemetryCtrlDataMul", !adjust);
    SetReadOnly("TelemetryCtrlMergeValue", !merge);
    SetReadOnly("TelemetryCtrlModifyTo", !(adjust && !gpx && ComponentsOfMetric(metric) == 3));
    if (gpx) {
        SetReadOnly("TelemetryCtrlDataType", true);
        SetReadOnly("TelemetryCtrlUse3D", true);
    } else {
        for (const char* key : {"GPSDataType", "GPSTrackNum", "GPSSegmentNum"}) {
            SetReadOnly(key, true);
            ShowEnumValue(FindParameter(key), -1);
        }
        SetReadOnly("TelemetryCtrlUse3D", ParamInt("TelemetryCtrlDataType", 0) != 1);
        if (metric >= 2 && metric <= 5) {
            if (ParamInt("TelemetryCtrlDataType", 0) != 0) {
                ShowEnumValue(FindParameter("TelemetryCtrlDataType"), 0);
                ResetDataSeries();
                BuildDataSeries(nullptr);
            }
            SetReadOnly("TelemetryCtrlDataType", true);
        } else {
            SetReadOnly("TelemetryCtrlDataType", false);
        }
    }
    if (!noMetric)
        UpdateRangeTexts();
}

void CTelemetryControl::FillGpxLists(bool rebuild) {
    CResourceTelemetry* t = GetTelemetryResource();
    auto* kinds = dynamic_cast<CParameterEnum*>(FindParameter("GPSDataType"));
    if (!t || !kinds)
        return;
    const qc::formats::TelemetryTrackSet& set = t->GetTrackSet();
    SetReadOnly("GPSDataType", false);
    if (rebuild) {
        std::int32_t current = -1;
        kinds->GetKeyValue(0, &current);
        kinds->ClearItems();
        kinds->ClearItemConstraints();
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
    const std::int32_t kind = ParamInt("GPSDataType", -1);
    SetReadOnly("GPSTrackNum", true);
    SetReadOnly("GPSSegmentNum", true);
    if (kind == 1 || kind == 2) {
        const int tracks = FillTrackList(kind == 2);
        SetReadOnly("GPSTrackNum", tracks < 2);
        if (kind == 2 && ParamInt("GPSTrackNum", -1) >= 0)
            FillSegmentList();
    }
    SetReadOnly("GPSDataType", kinds->GetItemCount() < 2);
}

namespace {

// The route or track of a running number among those with points (or segments).
const qc::formats::TelemetrySegment* RouteByNumber(const qc::formats::TelemetryTrackSet& set,
                                                   std::int32_t number) {
    std::int32_t n = 0;
    for (const auto& r : set.routes)
        if (!r.segment.points.empty() && n++ == number)
            return &r.segment;
    return nullptr;
}

const qc::formats::TelemetryTrack* TrackByNumber(const qc::formats::TelemetryTrackSet& set,
                                                 std::int32_t number) {
    std::int32_t n = 0;
    for (const auto& t : set.tracks)
        if (!t.segments.empty() && n++ == number)
            return &t;
    return nullptr;
}

const qc::formats::TelemetrySegment* SegmentByNumber(const qc::formats::TelemetryTrack& track,
                                                     std::int32_t number) {
    std::int32_t n = 0;
    for (const auto& s : track.segments)
        if (!s.points.empty() && n++ == number)
            return &s;
    return nullptr;
}

} // namespace

int CTelemetryControl::FillTrackList(bool tracks) {
    auto* list = dynamic_cast<CParameterEnum*>(FindParameter("GPSTrackNum"));
    CResourceTelemetry* t = GetTelemetryResource();
    if (!list || !t)
        return 0;
    const qc::formats::TelemetryTrackSet& set = t->GetTrackSet();
    list->ClearItems();
    list->ClearItemConstraints();
    std::int32_t n = 0;
    auto add = [&](const std::string& name) {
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
            SetReadOnly("GPSSegmentNum", true);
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
    auto* list = dynamic_cast<CParameterEnum*>(FindParameter("GPSSegmentNum"));
    CResourceTelemetry* t = GetTelemetryResource();
    if (!list || !t)
        return;
    const qc::formats::TelemetryTrack* track =
        TrackByNumber(t->GetTrackSet(), ParamInt("GPSTrackNum", -1));
    list->ClearItems();
    list->ClearItemConstraints();
    if (!track || track->segments.size() < 2) {
        list->FillGridItem();
        SetReadOnly("GPSSegmentNum", true);
        return;
    }
    std::int32_t n = 0;
    for (const auto& segment : track->segments)
        if (!segment.points.empty()) {
            list->AddItem(std::to_string(n + 1), n);
            ++n;
        }
    list->FillGridItem();
    std::int32_t value = ParamInt("GPSSegmentNum", -1);
    if (value >= n)
        value = n - 1;
    ShowEnumValue(list, value);
    SetReadOnly("GPSSegmentNum", n < 2);
}

const qc::formats::TelemetrySegment* CTelemetryControl::SelectedGpxList() const {
    CResourceTelemetry* t = GetTelemetryResource();
    if (!t)
        return nullptr;
    const qc::formats::TelemetryTrackSet& set = t->GetTrackSet();
    switch (ParamInt("GPSDataType", -1)) {
    case 0:
        return &set.waypoints;
    case 1:
        return RouteByNumber(set, ParamInt("GPSTrackNum", -1));
    case 2: {
        const qc::formats::TelemetryTrack* track = TrackByNumber(set, ParamInt("GPSTrackNum", -1));
        return track ? SegmentByNumber(*track, std::max(0, ParamInt("GPSSegmentNum", -1)))
                     : nullptr;
    }
    default:
        return nullptr;
    }
}

void CTelemetryControl::FillPropertyGrid(const GridRefreshContext& context) {
    CBaseShapeObject::FillPropertyGrid(context);
    if (!GetContainer())
        return;
    const bool selected = FillResourceList();
    if (CBaseParameter* resources = FindParameter("TelemetryCtrlRecource"))
        if (IGridInplaceButton* browse = resources->AddInplaceButton(kTelemetryBrowseCommand)) {
            browse->SetCaption(Texts().GetStringById(20110, "Browse"));
            browse->SetIconIndex(114);
        }
    UpdateGridItems(selected);
    FillVideoList();
    auto textButton = [this](const char* key, int id, const std::string& caption, int icon) {
        if (CBaseParameter* p = FindParameter(key))
            if (IGridInplaceButton* b = p->AddInplaceButton(id)) {
                b->SetCaption(caption);
                b->SetIconIndex(icon);
            }
    };
    textButton("TelemetryCtrlVideos", kTelemetrySyncCommand,
               Texts().GetStringByKey("TelemetryControl.Sync", "Sync"), 136);
    textButton(
        "TelemetryVideoDuration", kTelemetryPlaceCommand,
        Texts().GetStringByKey("TelemetryControl.SetPosDuration", "Set position and duration"),
        115);
    SetReadOnly("EchoStrength", ParamInt("EchoBuffer", 0) == 0);
    SetReadOnly("EchoType", ParamInt("EchoBuffer", 0) == 0);
}

int CTelemetryControl::OnPropertyChanged(PropertyChange& change) {
    CBaseParameter* changed = FindRowParameter(change.notice.item);
    const std::string key = changed ? changed->GetKeyName() : std::string();
    int refill = CBaseShapeObject::OnPropertyChanged(change);
    auto sync = [this] { Sync(nullptr, false); };
    if (key == "TelemetryCtrlRecource" && change.ButtonId() != kTelemetryBrowseCommand) {
        const std::int32_t id = ParamInt("TelemetryCtrlRecource", -1);
        CResourceLibrary* library = StoreOf(*this);
        ResourceObjectRef found = library && id >= 0
                                      ? library->FindResourceByID(id, kResourceTelemetry)
                                      : ResourceObjectRef();
        SetResource(0, ResourceRef(found.Get()));
        UpdateGridItems(true);
        FillVideoList();
        if (found)
            sync();
        refill = 1;
    } else if (key == "TelemetryCtrlType") {
        ResetDataSeries();
        FillUnitsList(false);
        BuildDataSeries(nullptr);
        UpdateGridItems(false);
        sync();
    } else if (key == "TelemetryCtrlUnits") {
        UpdateRangeTexts();
        sync();
    } else if (key == "TelemetryCtrlDataType" || key == "GPSDataType" || key == "GPSTrackNum" ||
               key == "GPSSegmentNum" || key == "TelemetryCtrlUse3D" || key == "TelemetryFilter4" ||
               key == "TelemetryFilter4D") {
        ResetDataSeries();
        BuildDataSeries(nullptr);
        UpdateGridItems(false);
        sync();
        UpdateRangeTexts();
    } else if (key == "TelemetryCtrlUseTresholds" || key == "TelemetryCtrlMerge" ||
               key == "TelemetryCtrlModifyData" || key == "TelemetryCtrlForceOnText" ||
               key == "TelemetryCtrlModifyTo") {
        UpdateGridItems(false);
        sync();
    } else if (key == "TelemetryCtrlVideos") {
        UpdateSyncVideoDuration(
            dynamic_cast<CParameterText*>(FindParameter("TelemetryVideoDuration")),
            dynamic_cast<CParameterEnum*>(changed), false);
        sync();
    } else if (key == "TelemetryShiftMs" || key == "TelemetryCtrlFillWindow" ||
               key == "TelemetryCtrlMaxV" || key == "TelemetryCtrlMinV" ||
               key == "TelemetryCtrlMergeValue" || key == "TelemetryCtrlDataAdd" ||
               key == "TelemetryCtrlDataMul" || key == "TelemetryCtrlDataMax" ||
               key == "TelemetryCtrlDataMin") {
        sync();
    } else if (key == "EchoBuffer") {
        ReleaseEchoBuffer();
        SetReadOnly("EchoStrength", ParamInt("EchoBuffer", 0) == 0);
        SetReadOnly("EchoType", ParamInt("EchoBuffer", 0) == 0);
    } else if (key == "TelemetryAddVideos") {
        const std::int32_t before = ParamInt("TelemetryCtrlVideos", -1);
        FillVideoList();
        if (ParamInt("TelemetryCtrlVideos", -1) != before)
            sync();
    } else if (key == "TelemetryCtrlApply") {
        Sync(nullptr, true);
    } else if (key == "TelemetryCtrlFillBrush" || key == "TelemetryCtrlBrushColor" ||
               key == "TelemetryCtrlBrushOpacity") {
        GetBufferedImage().Release();
    } else if (change.ButtonId() != 0) {
        OnInplaceButton(change.ButtonId());
        refill = 1;
    }
    return refill;
}

void CTelemetryControl::OnInplaceButton(int command) {
    if (!FindParameter("TelemetryCtrlRecource"))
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
        if (!path)
            return;
        ResourceObjectRef added = library->GetOrAddTelemetry(*path);
        if (!added) {
            GetObjectGridServices().MessageBoxIdFormat(24003, 513, *path);
            ShowEnumValue(FindParameter("TelemetryCtrlRecource"), -1);
            return;
        }
        if (added.Get() == m_Telemetry.Get())
            return;
        SetResource(0, ResourceRef(added.Get()));
        UpdateGridItems(true);
        return;
    }
    case kTelemetrySyncCommand:
        Sync(nullptr, true);
        return;
    case kTelemetryPlaceCommand:
        PlaceOnSyncVideo(*this, ParamInt("TelemetryCtrlVideos", -1));
        return;
    default:
        return;
    }
}

} // namespace qc::telemetry
