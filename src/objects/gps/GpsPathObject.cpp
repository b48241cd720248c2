// The GPS path object: construction, the data selection, resources, copies, scaling and its own
// stored section.

#include "objects/gps/GpsPathObject.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "base/appparams/AppParameters.h"
#include "formats/telemetry/ResourceTelemetry.h"
#include "model/library/MediaObjectCommon.h"
#include "model/library/ResourceImage.h"
#include "model/library/ResourceLibrary.h"
#include "model/objectbase/BaseObject.h"
#include "model/params/ParameterComplexDouble.h"
#include "model/params/ParameterComplexLong.h"
#include "model/params/ParameterFont.h"
#include "model/params/ParameterLong.h"
#include "model/params/ParameterText.h"
#include "objects/gps/GpsPathParameters.h"
#include "platform/credentials/Credentials.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::gps {

const FMTID FMTID_GPSPathObject = {
    0xBBE43E2E, 0xE255, 0x4640, {0x9E, 0xD0, 0xD6, 0x7B, 0x82, 0xF4, 0x12, 0x5A}};

using qc::formats::CResourceTelemetry;
using qc::formats::TelemetrySegment;
using qc::params::ParamDeclaration;
using qc::pixel::agg_ext::GradientStop;

namespace {

// The same bound the other objects put on stored stop counts.
constexpr std::int32_t kMaxStoredStops = 4096;
constexpr const char* kApiKeysPurpose = "APIKeys";
constexpr const char* kDefaultCopyright =
    "\xC2\xA9 OpenStreetMap (https://www.openstreetmap.org/copyright)";

LOGFONTW DefaultLabelFont() {
    LOGFONTW f{};
    f.lfHeight = -17;
    f.lfWeight = 400;
    f.lfOutPrecision = 3;
    f.lfClipPrecision = 2;
    f.lfQuality = 1;
    f.lfPitchAndFamily = 0x22;
    const std::u16string face = u"Tahoma";
    std::copy(face.begin(), face.end(), f.lfFaceName);
    return f;
}

} // namespace

std::string FormatApiKeys(const MapApiKeyList& keys) {
    std::string text;
    for (const MapApiKeyEntry& e : keys) {
        text += std::to_string(e.id);
        text += '\x0C';
        text += e.key;
        text += '\x1B';
    }
    return text;
}

MapApiKeyList ParseApiKeys(const std::string& text) {
    MapApiKeyList keys;
    std::size_t from = 0;
    while (from < text.size() && keys.size() < kMaxApiKeyEntries) {
        std::size_t end = text.find('\x1B', from);
        if (end == std::string::npos)
            end = text.size();
        const std::string piece = text.substr(from, end - from);
        from = end + 1;
        const std::size_t mark = piece.find('\x0C');
        if (piece.empty() || mark == std::string::npos || mark == 0)
            continue;
        const std::string idText = piece.substr(0, mark);
        if (idText.find_first_not_of("0123456789") != std::string::npos || idText.size() > 9)
            continue;
        const long id = std::strtol(idText.c_str(), nullptr, 10);
        if (id <= 0)
            continue;
        keys.push_back({std::int32_t(id), piece.substr(mark + 1)});
    }
    return keys;
}

const ObjectClass CGPSPathObject::kClass{
    .id = kClassGpsPath,
    .setFlags = 0x10001C0,
    .clearFlags = 0x20000,
    .name = "CGPSPathObject",
    .kind = {.flags = 0x1, .name = "GPSPath", .icon = 35, .color1 = 0x5F5F9F, .order = 24}};

CGPSPathObject::CGPSPathObject() {
    InitClass(kClass);
    SetMinimumSize(SIZE{2, 2});
    GetDirectDrawFlag().store(false);

    for (const ParamDeclaration& row : gpspath::kGpsPathRows) {
        if (row.kind == kParamFont) {
            auto font = std::make_unique<CParameterFont>(
                Declared(gpspath::kTextCategory), DefaultLabelFont(), row.key.data(), row.caption);
            font->SetTextsById(row.textId);
            InsertParameter(int(GetParameters().size()), std::move(font));
            continue;
        }
        CBaseParameter* made = DeclareParameters({&row, 1});
        if (row.kind == kParamCat && row.key == kGpsDataCategory)
            AddPresetParameter(made, true);
        const int marker = gpspath::MarkerOfEnumeration(row);
        if (marker < 0 || !made)
            continue;
        DeclareParameters(gpspath::kMarkerRows[marker]);
        if (row.key == gpspath::kLinesType.key)
            ResetPathKeys(false);
    }
    const bool google = qc::base::GetAppParameterInt("GPXMapProvider", 0) != 0;
    SetParamText(gpspath::kAPIKey,
                 qc::base::GetAppParameterString(google ? "APIKeyGoogle" : "APIKeyOSM", ""));
    SetParamInt(gpspath::kAddCopyright, qc::base::GetAppParameterInt("MapCopyrightDef", 1) != 0);
    SetParamText(gpspath::kCopyright, kDefaultCopyright);
    UpdateColorItems();
    SetDefaultStops();
}

CGPSPathObject::~CGPSPathObject() {
    m_Telemetry = {};
    m_MapImage = {};
    m_MapCache.Release();
}

void CGPSPathObject::SetDefaultStops() {
    m_ColorStops = {{0, 0xFF00FF00u, 1}, {10000, 0xFF0000FFu, 2}};
    m_AlphaStops = {{0, 0xFFFFFFFFu, 1}, {10000, 0xFFFFFFFFu, 2}};
}

bool CGPSPathObject::IsKindOf(std::string_view className) const {
    return className == "CGPSPathObject" || className == "CVideoObject" ||
           CDrawableObject::IsKindOf(className);
}

CGPSPathObject* CGPSPathObject::Clone(int flags) {
    auto* clone = new CGPSPathObject();
    clone->Copy(this, flags);
    return clone;
}

void CGPSPathObject::Copy(const CDiagramEntity* sourceEntity, int flags) {
    CVideoObject::Copy(sourceEntity, flags);
    if (!sourceEntity || !sourceEntity->IsKindOf("CGPSPathObject"))
        return;
    const auto* source = static_cast<const CGPSPathObject*>(sourceEntity);
    const bool self = source == this;
    if (!self) {
        m_ColorStops = source->m_ColorStops;
        m_AlphaStops = source->m_AlphaStops;
        m_PathSteps.steps = source->m_PathSteps.steps;
    }
    m_PathSteps.total = source->m_PathSteps.total;
    m_PathSteps.timeAvailable = source->m_PathSteps.timeAvailable;
    m_PathSteps.timeUsed = source->m_PathSteps.timeUsed;
    if (!(flags & 4) || (flags & 8))
        m_Selection = source->m_Selection;
    if (flags == 0 || (flags & 8)) {
        const GpsDataSelection keep = m_Selection;
        SetResource(0, source->m_Telemetry);
        m_Selection = keep;
        m_MapImage = source->m_MapImage;
        m_MapCache.Release();
    }
    m_ViewportTemplate = source->m_ViewportTemplate;
    if (!self)
        m_ApiKeys = source->m_ApiKeys;
}

void CGPSPathObject::AssignDefaultName() {
    AssignMediaObjectName(*this, dynamic_cast<const CResourceObject*>(m_Telemetry.Get()),
                          "CGPSPathObject");
}

int CGPSPathObject::GetResourceCount() const {
    return CVideoObject::GetResourceCount() + 2;
}

ResourceRef CGPSPathObject::GetResource(int index) const {
    if (index == 0)
        return m_Telemetry;
    if (index == 1)
        return m_MapImage;
    return CVideoObject::GetResource(index);
}

bool CGPSPathObject::SetResource(int index, const ResourceRef& resource) {
    if (index == 1) {
        GetBufferedImage().Release();
        ReleaseMapCache();
        if (!resource) {
            m_MapImage = {};
            ShowEnumValue(Declared(gpspath::kImageRes), 0);
            return true;
        }
        if (dynamic_cast<const CResourceImage*>(resource.Get())) {
            m_MapImage = resource;
            UpdateMapItemsReadOnly();
            ShowEnumValue(Declared(gpspath::kImageRes), resource->GetObjectID());
        }
        return bool(m_MapImage);
    }
    if (index != 0)
        return CVideoObject::SetResource(index, resource);
    GetBufferedImage().Release();
    if (!resource) {
        m_Telemetry = {};
        return true;
    }
    auto* incoming = dynamic_cast<CResourceTelemetry*>(resource.Get());
    const CResourceTelemetry* old = GetTelemetry();
    if (!old || !incoming || old->m_strMD5 != incoming->m_strMD5)
        m_Selection = {};
    if (incoming)
        m_Telemetry = resource;
    ResolveSelection(true);
    UpdateDataItems(false);
    return GetTelemetry() != nullptr;
}

CResourceTelemetry* CGPSPathObject::GetTelemetry() const {
    return dynamic_cast<CResourceTelemetry*>(m_Telemetry.Get());
}

const TelemetrySegment* CGPSPathObject::GetSelectedPointList() const {
    const CResourceTelemetry* telemetry = GetTelemetry();
    if (!telemetry || m_Selection.type == kGpsDataNone || m_Selection.md5 != telemetry->m_strMD5)
        return nullptr;
    const qc::formats::TelemetryTrackSet& set = telemetry->GetTrackSet();
    auto pick = [](int index, std::size_t count) {
        return index < 0 ? std::size_t(0) : std::min(std::size_t(index), count - 1);
    };
    const TelemetrySegment* list = nullptr;
    if (m_Selection.type == kGpsWaypoints) {
        list = &set.waypoints;
    } else if (m_Selection.type == kGpsRoutes) {
        if (set.routes.empty())
            return nullptr;
        list = &set.routes[pick(m_Selection.track, set.routes.size())].segment;
    } else {
        if (set.tracks.empty())
            return nullptr;
        const auto& track = set.tracks[pick(m_Selection.track, set.tracks.size())];
        if (track.segments.empty())
            return nullptr;
        list = &track.segments[pick(m_Selection.segment, track.segments.size())];
    }
    return list->points.empty() ? nullptr : list;
}

void CGPSPathObject::ResolveSelection(bool useResourceDefault) {
    ClearPathSteps();
    CResourceTelemetry* telemetry = GetTelemetry();
    if (!telemetry || !Declared(gpspath::kDataType) || !Declared(gpspath::kTrackNum) ||
        !Declared(gpspath::kSegmentNum)) {
        m_Selection = {};
        return;
    }
    const qc::formats::TelemetryTrackSet& set = telemetry->GetTrackSet();
    const qc::formats::GpxSelection& stored = telemetry->GetGpxSelection();
    if (useResourceDefault && telemetry->IsSourceKind(qc::formats::kTelemetryGpx) &&
        telemetry->HasValidGpxSelection()) {
        m_Selection.md5 = telemetry->m_strMD5;
        if (stored.listType != -1)
            m_Selection.type = stored.listType;
        m_Selection.track = stored.listIndex;
        m_Selection.segment = stored.segmentIndex;
        RebuildPathSteps();
        return;
    }
    if (m_Selection.md5 != telemetry->m_strMD5) {
        m_Selection = {};
        m_Selection.md5 = telemetry->m_strMD5;
    } else {
        m_Selection.type = ParamInt(gpspath::kDataType, m_Selection.type);
    }
    if (m_Selection.type == kGpsDataNone) {
        if (!set.routes.empty())
            m_Selection.type = kGpsRoutes;
        else if (!set.tracks.empty())
            m_Selection.type = kGpsTracks;
        else if (!set.waypoints.points.empty())
            m_Selection.type = kGpsWaypoints;
        m_Selection.track = 0;
    } else if (m_Selection.type == kGpsRoutes || m_Selection.type == kGpsTracks) {
        m_Selection.track = ParamInt(gpspath::kTrackNum, m_Selection.track);
    }
    if (m_Selection.type == kGpsTracks) {
        std::size_t segments = 0;
        for (const auto& t : set.tracks)
            segments += t.segments.size();
        // The track the selection names, as the point list takes it (-1 the first, past the end
        // the last).
        const std::size_t track =
            m_Selection.track < 0
                ? 0
                : std::min<std::size_t>(std::size_t(m_Selection.track), set.tracks.size() - 1);
        const int count = set.tracks.empty() ? 0 : int(set.tracks[track].segments.size());
        if (segments > 1) {
            m_Selection.segment = ParamInt(gpspath::kSegmentNum, m_Selection.segment);
            if ((m_Selection.segment == -1 && count > 0) || m_Selection.segment >= count)
                m_Selection.segment = 0;
        } else if (count > 0) {
            m_Selection.segment = 0;
        }
    }
    RebuildPathSteps();
}

void CGPSPathObject::ClearPathSteps() {
    m_PathSteps.steps.clear();
    m_PathSteps.total = 0;
}

void CGPSPathObject::RebuildPathSteps() {
    ClearPathSteps();
    const TelemetrySegment* list = GetSelectedPointList();
    if (!list)
        return;
    const auto& points = list->points;
    // Time steps when the points carry times and "Use time" is on, else straight distances in
    // the normalised coordinates.
    m_PathSteps.timeAvailable = list->timeScale.has_value() && Declared(gpspath::kNormTime);
    m_PathSteps.timeUsed = m_PathSteps.timeAvailable && ParamInt(gpspath::kNormTime, 1) != 0;
    const double timeScale = list->timeScale ? list->timeScale->scale : 0;
    m_PathSteps.steps.reserve(points.size());
    m_PathSteps.steps.push_back(0);
    std::uint64_t previousTime = points.empty() ? 0 : points[0].time.value_or(0);
    for (std::size_t i = 1; i < points.size(); ++i) {
        double step = 0;
        if (m_PathSteps.timeUsed) {
            const std::uint64_t t = points[i].time.value_or(previousTime);
            step = (double(t) - double(previousTime)) * timeScale;
            previousTime = t;
        } else {
            step = std::hypot(points[i].lat - points[i - 1].lat, points[i].lon - points[i - 1].lon);
        }
        step = std::isfinite(step) && step > 0 ? step : 0;
        m_PathSteps.steps.push_back(step);
        m_PathSteps.total += step;
    }
}

void CGPSPathObject::ResetPathKeys(bool refresh) {
    if (auto* marker = dynamic_cast<CParameterComplexDouble*>(Declared(gpspath::kOffsetMarker))) {
        DeleteAllDoubleKeyPoints(marker);
        AppendDoubleKeyPoint(marker, 0, 0, 1, 0, 0, 0);
        AppendDoubleKeyPoint(marker, 1, 100, 0, 0, 0, 0);
        marker->SetChangingMode(1, refresh);
    }
    for (const auto& [row, value] :
         {std::pair<const ParamDeclaration*, std::int32_t>{&gpspath::kPathStart, 0},
          {&gpspath::kPathLength, 1000}}) {
        auto* p = dynamic_cast<CParameterComplexLong*>(Declared(*row));
        if (!p)
            continue;
        p->DeleteAllPoints();
        AppendLongKeyPoint(p, 0, value, 1, 0, 0, 0);
        AppendLongKeyPoint(p, 1, value, 0, 0, 0, 0);
        p->SetChangingMode(0, refresh);
    }
}

void CGPSPathObject::AppendDoubleKeyPoint(CBaseParameter* parameter, double position, double value,
                                          int smooth, int tension, int mode1, int mode2) {
    if (auto* p = dynamic_cast<CParameterComplexDouble*>(parameter))
        p->AppendKeyPoint(position, value, smooth, tension, mode1, mode2);
}

void CGPSPathObject::AppendLongKeyPoint(CBaseParameter* parameter, double position,
                                        std::int32_t value, int smooth, int tension, int mode1,
                                        int mode2) {
    if (auto* p = dynamic_cast<CParameterComplexLong*>(parameter))
        p->AppendKeyPoint(position, value, smooth, tension, mode1, mode2);
}

void CGPSPathObject::DeleteAllDoubleKeyPoints(CBaseParameter* parameter) {
    if (auto* p = dynamic_cast<CParameterComplexDouble*>(parameter))
        p->DeleteAllPoints();
}

CBaseParameter* CGPSPathObject::RowParameter(const ParamDeclaration& row) const {
    return row.kind == kParamFont ? FindParameter(row.key) : Declared(row);
}

std::int32_t CGPSPathObject::ParamInt(const ParamDeclaration& row, std::int32_t fallback) const {
    const CBaseParameter* p = RowParameter(row);
    if (!p || p->GetKeyPointCount() < 1)
        return fallback;
    std::int32_t v = fallback;
    try {
        p->GetKeyValue(0, &v);
    } catch (const std::exception&) {
        return fallback;
    }
    return v;
}

void CGPSPathObject::SetParamInt(const ParamDeclaration& row, std::int32_t value) {
    if (CBaseParameter* p = RowParameter(row))
        p->SetKeyValue(0, value);
}

std::string CGPSPathObject::ParamText(const ParamDeclaration& row) const {
    const auto* p = dynamic_cast<const CParameterText*>(RowParameter(row));
    return p ? p->GetText() : std::string();
}

void CGPSPathObject::SetParamText(const ParamDeclaration& row, const std::string& text) {
    if (auto* p = dynamic_cast<CParameterText*>(RowParameter(row))) {
        p->SetKeyValue(0, text);
        p->SetCurrentText(text);
        p->ShowKeyValue();
    }
}

IAudioReader* CGPSPathObject::ReOpenSourceFile(std::uint8_t) {
    return nullptr;
}

void CGPSPathObject::DrawObjectInRect(CBufferedImage* frame, const FixedRect& rect,
                                      CBufferedImage* clip, POINT clipPosition) {
    CBaseObject::DrawObjectInRect(frame, rect, clip, clipPosition);
}

void CGPSPathObject::InvalidateCache(bool withChildren) {
    CBaseObject::InvalidateCache(withChildren);
}

void CGPSPathObject::ReloadChangedResources(int flags) {
    CDrawableObject::ReloadChangedResources(flags);
}

void CGPSPathObject::ScaleParameterValues(double ratio, CPointD offset, SIZE first, SIZE second) {
    CBaseObject::ScaleParameterValues(ratio, offset, first, second);
    if (std::fabs(ratio - 1.0) <= 1e-6 || second.cy == 0)
        return;
    auto* font = dynamic_cast<CParameterFont*>(RowParameter(gpspath::kTextFont));
    if (!font)
        return;
    const double factor = double(first.cy) / double(second.cy);
    auto scaled = [factor](LONG h) {
        const double v = std::round(double(h) * factor);
        if (h <= 0)
            return LONG(std::clamp(v, -2147483647.0, -1.0));
        return LONG(std::clamp(v, 1.0, 2147483647.0));
    };
    LOGFONTW key = font->GetFont();
    key.lfHeight = scaled(key.lfHeight);
    font->SetKeyValue(0, key);
    LOGFONTW current = font->GetCurrentFont();
    current.lfHeight = scaled(current.lfHeight);
    font->SetCurrentFont(current);
}

// ---- the stored section -------------------------------------------------------------------------

bool CGPSPathObject::Save(CStorageWriter& writer, CSaveContext* context) {
    bool sectionOk = false;
    {
        auto section = writer.CreateProperties(FMTID_GPSPathObject);
        if (section.GetResult()) {
            auto stops = [&section](const char* count, const char* value, const char* pos,
                                    const char* src, const std::vector<GradientStop>& list) {
                section.WriteInt(count, std::int32_t(list.size()));
                for (std::size_t i = 0; i < list.size(); ++i) {
                    const std::string n = std::to_string(i);
                    section.WriteUInt(value + n, list[i].value);
                    section.WriteInt(pos + n, list[i].position);
                    section.WriteInt(src + n, list[i].source);
                }
            };
            stops("GradientColorsCount", "GradientColor", "GradientColorPos", "GradientColorSrc",
                  m_ColorStops);
            stops("GradientAlfasCount", "GradientAlfa", "GradientAlfaPos", "GradientAlfaSrc",
                  m_AlphaStops);
            if (const auto* t = dynamic_cast<const CResourceObject*>(m_Telemetry.Get()))
                section.WriteString("ResourceUID", t->GetResourceUID());
            if (const auto* m = dynamic_cast<const CResourceObject*>(m_MapImage.Get()))
                section.WriteString("MapResourceUID", m->GetResourceUID());
            const std::int32_t selection[3] = {m_Selection.type, m_Selection.track,
                                               m_Selection.segment};
            section.WriteIntArray("Selection", selection, 3);
            if (!m_ApiKeys.empty()) {
                if (auto sealed =
                        qc::credentials::SealText(FormatApiKeys(m_ApiKeys), kApiKeysPurpose))
                    section.WriteString("APIKeys", *sealed);
                else
                    QC_LOG_WARNING("The map API keys cannot be protected for this user; they are "
                                   "not stored");
            }
            sectionOk = section.GetResult();
        }
    }
    const bool videoOk = CVideoObject::Save(writer, context);
    return sectionOk && videoOk;
}

bool CGPSPathObject::Load(CStorageReader& storage, CLoadContext* context) {
    CVideoObject::Load(storage, context);
    if (CBaseParameter* stretch = Declared(gpspath::kStretch);
        stretch && !stretch->HasState(kStateLoadedFromOwnSet))
        stretch->SetKeyValue(0, std::int32_t(1));
    ClearPathSteps();
    auto section = storage.OpenProperties(FMTID_GPSPathObject);
    if (section.IsPropertiesFailed())
        return true;

    auto stops = [&section](const char* count, const char* value, const char* pos, const char* src,
                            std::vector<GradientStop>& list, std::uint32_t fallback) {
        list.clear();
        std::int32_t n = 0;
        section.ReadIntDef(count, &n, 0);
        for (std::int32_t i = 0; i < n && i < kMaxStoredStops; ++i) {
            const std::string k = std::to_string(i);
            std::int32_t colour = 0, position = 0, source = 0;
            std::int32_t present = 0;
            present += section.ReadInt(value + k, &colour);
            present += section.ReadInt(pos + k, &position);
            present += section.ReadInt(src + k, &source);
            if (present == 0)
                break; // the count promised more stops than the section holds
            list.push_back({std::clamp(position, 0, 10000), std::uint32_t(colour), source});
        }
        if (list.empty()) {
            list.push_back({0, fallback, 0});
            list.push_back({10000, fallback, 0});
        }
    };
    stops("GradientColorsCount", "GradientColor", "GradientColorPos", "GradientColorSrc",
          m_ColorStops, 0x0000FF00u);
    stops("GradientAlfasCount", "GradientAlfa", "GradientAlfaPos", "GradientAlfaSrc", m_AlphaStops,
          0xFFFFFFFFu);

    std::shared_ptr<IResourceLibrary> shared = GetResourceLibrary();
    CResourceLibrary* library = shared ? shared->GetResourceStore() : nullptr;
    std::string uid;
    if (section.ReadString("ResourceUID", &uid) && !uid.empty()) {
        ResourceObjectRef found =
            library ? library->FindResourceByUID(uid, kResourceTelemetry) : ResourceObjectRef();
        SetResource(0, ResourceRef(found.Get()));
        SetParamInt(gpspath::kResources, GetTelemetry() ? m_Telemetry->GetObjectID() : -1);
        UpdateDataItems(true);
    }
    uid.clear();
    if (section.ReadString("MapResourceUID", &uid) && !uid.empty()) {
        ResourceObjectRef found =
            library ? library->FindResourceByUID(uid, kResourceImage) : ResourceObjectRef();
        SetResource(1, dynamic_cast<CResourceImage*>(found.Get()) ? ResourceRef(found.Get())
                                                                  : ResourceRef());
        SetParamInt(gpspath::kImageRes, m_MapImage ? m_MapImage->GetObjectID() : 0);
    }
    std::vector<std::int32_t> selection;
    if (section.ReadIntArray("Selection", &selection) && selection.size() == 3) {
        const CResourceTelemetry* telemetry = GetTelemetry();
        m_Selection = {telemetry ? telemetry->m_strMD5 : std::string(), selection[0], selection[1],
                       selection[2]};
        // The rows of the selection show it again (the resource's own choice set them above).
        SetParamInt(gpspath::kDataType, m_Selection.type);
        SetParamInt(gpspath::kTrackNum, m_Selection.track);
        SetParamInt(gpspath::kSegmentNum, m_Selection.segment);
    } else {
        m_Selection = {};
    }
    m_ApiKeys.clear();
    std::string keys;
    if (section.ReadString("APIKeys", &keys) && !keys.empty())
        m_ApiKeys = ParseApiKeys(qc::credentials::OpenText(keys, kApiKeysPurpose).text);
    RebuildPathSteps();
    return true;
}

} // namespace qc::gps
