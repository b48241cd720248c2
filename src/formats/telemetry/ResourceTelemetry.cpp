/*
 * Turns stored or supplied bytes into a telemetry track set and keeps the settings that shape it
 * in a keyed section of the resource record. Opening a record restores those settings first and
 * then parses the data stream, since both the camera and the GPX paths read them while parsing.
 * AssignTelemetryStream picks the parser from the leading bytes: camera samples go through
 * LoadGoProStream into m_Track and from there into m_TrackSet, while GPX text fills m_TrackSet
 * directly. Saving writes settings and selection, not the parsed points. StoredTelemetry and
 * StoredFields describe the section once for both directions, so a new key belongs there.
 */
#include "formats/telemetry/ResourceTelemetry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include "base/digest/Hashes.h"
#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "formats/telemetry/GpxDocument.h"
#include "model/library/ResourceLibrary.h"
#include "platform/win/Log.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::formats {

namespace {

// Dereferenced during static initialisation, so the literal has to parse. Records are looked up by
// this value; changing it would leave the settings of existing records unfound.
const FMTID kTelemetrySectionFmtid = *GuidFromString("{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}");

// The number of bytes written follows the type of the argument, so changing a field's type changes
// the stored layout. Nothing checks the range: offset plus size must stay within the 76 bytes.
template <class T> void Put(GoProParamsBlock& block, std::size_t offset, T value) {
    std::memcpy(block.data() + offset, &value, sizeof value); // the platform is little-endian
}
// T cannot be deduced here and has to match the type that Put wrote at the same offset. memcpy
// also makes unaligned offsets fine.
template <class T> T Get(const GoProParamsBlock& block, std::size_t offset) {
    T value;
    std::memcpy(&value, block.data() + offset, sizeof value);
    return value;
}

// Takes 16 bytes, latitude first, and writes them even without a position so that later offsets
// stay fixed.
void PutPosition(GoProParamsBlock& block, std::size_t offset,
                 const std::optional<std::pair<double, double>>& position) {
    Put(block, offset, position ? position->first : 0.0);
    Put(block, offset + 8, position ? position->second : 0.0);
}
// Both halves must be zero to mean absent: (0, 12.5) comes back as a position, while a real point
// at exactly (0, 0) is lost.
std::optional<std::pair<double, double>> GetPosition(const GoProParamsBlock& block,
                                                     std::size_t offset) {
    const double lat = Get<double>(block, offset), lon = Get<double>(block, offset + 8);
    if (lat == 0.0 && lon == 0.0)
        return std::nullopt;
    return std::pair{lat, lon};
}

// The whole stream from its start, the position left at the start.
bool ReadWholeStream(IStream* stream, std::vector<std::uint8_t>& bytes) {
    if (!stream || stream->Seek(0, STREAM_SEEK_SET, nullptr) < 0)
        return false;
    // An empty stream counts as a successful read of no bytes; it is left to the parsers to accept
    // or refuse it.
    bytes.resize(GetStreamSize(stream));
    const bool ok = bytes.empty() || ReadStreamBytes(stream, bytes.data(), bytes.size()) >= 0;
    // Rewinds after a failed read too, so the next reader of the shared stream does not start in
    // the middle.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    return ok;
}

// What the telemetry section holds; a value that is not there is marked absent.
struct StoredTelemetry {
    double coeffs = 0;
    // The presence flags start true for the load, where StoredFields must list every key.
    // SaveObject overwrites all of them with what the resource really has.
    bool hasCoeffs = true;
    bool addBad = false;
    bool hasGoPro = true;
    std::vector<BYTE> goProParams;
    double defaultDuration = 0;
    bool hasDefaultDuration = true;
    std::vector<std::int32_t> gpxParams;
    bool hasGpx = true;
    std::string linkUid;
};

// The section's keys, in the order they are written: the GoPro keys, the default duration and the
// GPX selection only when present (a load asks for every key and learns which were there).
std::vector<qc::keyed::Field> StoredFields(StoredTelemetry& t) {
    using qc::keyed::Field;
    // The fields point into t, so t has to outlive their use and must not be copied or moved in
    // between.
    std::vector<Field> fields;
    // coeffs and add_bad sit inside the camera group, so a GPX resource does not store them even
    // if they were set.
    if (t.hasGoPro) {
        if (t.hasCoeffs)
            fields.push_back(Field("coeffs", &t.coeffs).Found(&t.hasCoeffs));
        fields.push_back(Field("add_bad", &t.addBad, false));
        fields.push_back(Field("gopro_params", &t.goProParams).Found(&t.hasGoPro));
    }
    if (t.hasDefaultDuration)
        fields.push_back(
            Field("default_duration", &t.defaultDuration).Found(&t.hasDefaultDuration));
    if (t.hasGpx)
        fields.push_back(Field("gpx_params", &t.gpxParams).Found(&t.hasGpx));
    fields.push_back(Field("gpx_link_uid", &t.linkUid, ""));
    return fields;
}

} // namespace

// Layout: four doubles at 0 to 31, two positions at 32 to 63, two 32-bit gaps at 64 to 71 and four
// single bytes at 72 to 75, 76 bytes in all. DecodeGoProParams repeats these offsets, so the two
// must change together.
GoProParamsBlock EncodeGoProParams(const GoProPathSettings& settings,
                                   std::optional<double> defaultDuration) {
    GoProParamsBlock block{};
    const GoProParams& p = settings.params;
    Put(block, 0, p.minDistance2);
    Put(block, 8, p.minSpeed);
    Put(block, 16, p.maxDop);
    // Zero stands for no duration here, so unset and an explicit 0 look the same in the block; the
    // separate default_duration key keeps them apart.
    Put(block, 24, defaultDuration.value_or(0.0));
    PutPosition(block, 32, settings.firstPointPos);
    PutPosition(block, 48, settings.lastPointPos);
    Put(block, 64, p.minSampleGap);
    Put(block, 68, p.maxSampleGap);
    block[72] = p.keepPosition ? 1 : 0;
    block[73] = p.only3dFix ? 1 : 0;
    block[74] = p.filterJitter ? 1 : 0;
    // Only the low byte is stored. Modes 0 to 5 fit, but 258 would come back as 2.
    block[75] = std::uint8_t(settings.durationMode);
    return block;
}

void DecodeGoProParams(const GoProParamsBlock& block, GoProPathSettings& settings,
                       std::optional<double>& defaultDuration) {
    GoProParams& p = settings.params;
    p.minDistance2 = Get<double>(block, 0);
    p.minSpeed = Get<double>(block, 8);
    p.maxDop = Get<double>(block, 16);
    // A zero leaves the caller's duration as it was instead of clearing it, unlike the positions
    // below, which are overwritten either way.
    if (const double seconds = Get<double>(block, 24); seconds != 0.0)
        defaultDuration = seconds;
    settings.firstPointPos = GetPosition(block, 32);
    settings.lastPointPos = GetPosition(block, 48);
    p.minSampleGap = Get<std::int32_t>(block, 64);
    p.maxSampleGap = Get<std::int32_t>(block, 68);
    p.keepPosition = block[72] != 0;
    p.only3dFix = block[73] != 0;
    p.filterJitter = block[74] != 0;
    settings.durationMode = block[75];
}

CResourceTelemetry::CResourceTelemetry(const std::shared_ptr<CResourceLibrary>& library)
    : CResourceObject(library) {
    m_nObjectType = kResourceTelemetry;
    m_bObjectInStream = 1;
}

CResourceTelemetry::~CResourceTelemetry() = default;

// The base class goes first because it restores the data stream, without which there is nothing to
// rebuild the track set from. A section that does not open is no failure: the settings then keep
// their present values.
bool CResourceTelemetry::OpenObject(CStorageReader& storage,
                                    const qc::library::ResourceLoadOptions& options) {
    if (!CResourceObject::OpenObject(storage, options))
        return false;
    if (!m_MediaStream)
        return false;
    CPropertiesReader section = storage.OpenProperties(kTelemetrySectionFmtid);
    if (!section.IsPropertiesFailed()) {
        StoredTelemetry t;
        qc::keyed::LoadFields(section, StoredFields(t));
        if (t.hasCoeffs)
            m_Coeffs = t.coeffs;
        m_bAddBad = t.addBad;
        // A longer block is accepted and its first 76 bytes are used; a shorter one is ignored
        // whole, so no setting is read from beyond its end.
        if (t.hasGoPro && t.goProParams.size() >= kGoProParamsBlockSize) {
            GoProParamsBlock block;
            std::memcpy(block.data(), t.goProParams.data(), block.size());
            DecodeGoProParams(block, m_Settings, m_DefaultDuration);
        }
        // Applied after the block on purpose of order: this key overrides the duration decoded
        // there.
        if (t.hasDefaultDuration)
            m_DefaultDuration = t.defaultDuration;
        // Exactly three numbers: list type, list index, segment index. {2, 0, 1} selects the track
        // lists with list index 0 and segment index 1.
        if (t.hasGpx && t.gpxParams.size() == 3) {
            m_Selection.listType = t.gpxParams[0];
            m_Selection.selected = true;
            m_Selection.listIndex = t.gpxParams[1];
            m_Selection.segmentIndex = t.gpxParams[2];
        }
        m_strLinkUid = t.linkUid;
    }
    // Parsing comes last because it uses the settings restored above; with a default duration
    // already set, ReadGpx also leaves the selection alone.
    ClearTrackData();
    return AssignTelemetryStream(m_MediaStream.get());
}

bool CResourceTelemetry::SaveObject(CStorageWriter& storage,
                                    const qc::library::ResourceSaveOptions& options) {
    if (!CResourceObject::SaveObject(storage, options))
        return false;
    CPropertiesWriter section = storage.CreateProperties(kTelemetrySectionFmtid);
    if (section.IsPropertiesFailed())
        return false;
    StoredTelemetry t;
    // The source kind decides which group of keys is written, so a record holds either camera
    // settings or a GPX selection, not both.
    t.hasGoPro = m_nSource == kTelemetryGoPro;
    t.hasCoeffs = m_Coeffs.has_value();
    t.coeffs = m_Coeffs.value_or(0.0);
    t.addBad = m_bAddBad;
    if (t.hasGoPro) {
        const GoProParamsBlock block = EncodeGoProParams(m_Settings, m_DefaultDuration);
        t.goProParams.assign(block.begin(), block.end());
    }
    t.hasDefaultDuration = m_DefaultDuration.has_value();
    t.defaultDuration = m_DefaultDuration.value_or(0.0);
    t.hasGpx = m_nSource == kTelemetryGpx && HasValidGpxSelection();
    // Filled even without a valid selection; hasGpx alone decides whether it reaches the record.
    t.gpxParams = {m_Selection.listType, m_Selection.listIndex, m_Selection.segmentIndex};
    t.linkUid = m_strLinkUid;
    qc::keyed::SaveFields(section, StoredFields(t));
    return section.GetResult();
}

ResourceObjectRef CResourceTelemetry::CreateCopy() const {
    auto copy = MyMem::TRefPtr<CResourceTelemetry>::Adopt(new CResourceTelemetry(GetLibrary()));
    copy->CopyFrom(*this);
    return copy;
}

// An object of another type contributes only its base part. The gauge series pointer, its settings
// and the orientation result are not copied, so an object from CreateCopy has no series and scans
// for orientation itself.
void CResourceTelemetry::CopyFrom(const CResourceObject& other) {
    if (const auto* telemetry = dynamic_cast<const CResourceTelemetry*>(&other)) {
        m_Track = telemetry->m_Track;
        m_TrackSet.CopyTracksFrom(telemetry->m_TrackSet);
        m_nSource = telemetry->m_nSource;
        m_DefaultDuration = telemetry->m_DefaultDuration;
        m_Selection = telemetry->m_Selection;
        m_Settings = telemetry->m_Settings;
        m_Coeffs = telemetry->m_Coeffs;
        m_bAddBad = telemetry->m_bAddBad;
        m_strLinkUid = telemetry->m_strLinkUid;
    }
    CResourceObject::CopyFrom(other);
}

bool CResourceTelemetry::LoadFromStream(IStream* stream, const std::string& name) {
    QC_LOG_INFO("Opening GPX stream: %s", name.c_str());
    ResetFileData();
    if (!stream)
        return false;
    m_nMediaSize = std::int64_t(GetStreamSize(stream));
    m_strCachedFile = name;
    // The resource keeps its own copy in memory, so later reloads do not depend on the caller's
    // stream.
    m_MediaStream.reset();
    if (CloneStreamToMemory(stream, &m_MediaStream) < 0 || !m_MediaStream)
        return false;
    UpdateVolumeNumber();
    m_strFileName = name;
    ClearTrackData();
    return AssignTelemetryStream(m_MediaStream.get());
}

bool CResourceTelemetry::AssignTelemetryStream(IStream* stream) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeStream(stream, bytes))
        return false;
    // The size test comes first so that a stream under four bytes is not compared past its end.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "DEVC", 4) == 0) {
        // Reads the stream a second time, which works because ReadWholeStream rewinds before and
        // after reading.
        if (!LoadGoProStream(stream, std::nullopt))
            return false;
        // Set after a successful parse, so a refused stream leaves the previous source kind in
        // place.
        m_nSource = kTelemetryGoPro;
        if (m_strMD5.empty())
            m_strMD5 = qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size());
        return true;
    }
    if (!ReadGpx(std::string(bytes.begin(), bytes.end())))
        return false;
    m_nSource = kTelemetryGpx;
    // A hash that is already there is kept. Otherwise the file is tried first and the bytes in
    // memory serve as the fallback.
    if (m_strMD5.empty())
        m_strMD5 = qc::hashes::GetFileMD5(m_strCachedFile, false);
    if (m_strMD5.empty()) // a stream without a file behind it
        m_strMD5 = qc::hashes::MD5HexOfBuffer(bytes.data(), bytes.size());
    return true;
}

// Both ways of failing, a false result and an exception, end with cleared track data, so no
// half-read document stays behind.
bool CResourceTelemetry::ReadGpx(const std::string& bytes) {
    try {
        if (!ParseGPX(bytes, m_TrackSet)) {
            ClearTrackData();
            return false;
        }
    } catch (const std::exception& e) {
        QC_LOG_ERROR("GPX document refused: %s", e.what());
        ClearTrackData();
        return false;
    }
    // Without a default duration the first usable list is chosen and gives the duration.
    if (!m_DefaultDuration) {
        GpxSelection& s = m_Selection;
        // An existing choice is respected unless its list type is still -1. Waypoints need two
        // points, then the first route needs two, then any track with a segment will do: one
        // waypoint, no routes and one recorded track give list type 2.
        if (!s.selected || s.listType == -1) {
            const bool wasSelected = s.selected;
            if (m_TrackSet.waypoints.points.size() >= 2)
                s.listType = 0;
            else if (!m_TrackSet.routes.empty() && m_TrackSet.routes[0].segment.points.size() > 1)
                s.listType = 1;
            else if (std::any_of(m_TrackSet.tracks.begin(), m_TrackSet.tracks.end(),
                                 [](const TelemetryTrack& t) { return !t.segments.empty(); }))
                s.listType = 2;
            if (s.listType != -1)
                s.selected = true;
            else if (!wasSelected)
                return true;
        }
        if (s.listType != -1) {
            // An index of -1 means unset and becomes 0, the first list or segment; indexes already
            // chosen stay.
            s.listIndex = std::max(s.listIndex, 0);
            s.segmentIndex = std::max(s.segmentIndex, 0);
            UpdateDefaultDuration(SelectPointList(m_TrackSet, s));
        }
    }
    return true;
}

bool CResourceTelemetry::LoadFromFile(const std::string& path) {
    QC_LOG_INFO("Opening GPX file: %s", path.c_str());
    ResetFileData();
    m_strCachedFile = m_strSourceFile = path;
    m_MediaStream.reset();
    CloseFileHandle();
    std::string bytes;
    // The cap bounds how much is read into memory; a failed read is logged and leaves no track
    // data.
    qc::fsutil::FileResult read = qc::fsutil::ReadRegularFile(path, kGpxFileCap, bytes);
    if (!read) {
        QC_LOG_ERROR("%s", read.message.c_str());
        ClearTrackData();
        return false;
    }
    m_nMediaSize = std::int64_t(bytes.size());
    UpdateVolumeNumber();
    m_strFileName = std::filesystem::path(path).filename().string();
    ClearTrackData();
    if (!ReadGpx(bytes))
        return false;
    // Created after the parse succeeds, so a refused document leaves the resource without a data
    // stream.
    m_MediaStream = MemoryStream::Create(bytes);
    if (m_strMD5.empty())
        m_strMD5 = qc::hashes::GetFileMD5(path, false);
    return true;
}

bool CResourceTelemetry::HasCameraOrientation() {
    if (m_nSource != kTelemetryGoPro)
        return false;
    // The answer is remembered, including false for a missing stream. LoadGoProStream fills the
    // same two flags when it parses a gauge's series, which saves this scan.
    if (!m_bOrientationChecked) {
        std::vector<std::uint8_t> bytes;
        m_bHasOrientation = m_MediaStream && ReadWholeStream(m_MediaStream.get(), bytes) &&
                            ScanForCameraOrientation(bytes.data(), bytes.size());
        m_bOrientationChecked = true;
    }
    return m_bHasOrientation;
}

void CResourceTelemetry::SetGpxSelection(const GpxSelection& selection) {
    m_Selection = selection;
    // Replaces the current default duration, including one set by hand, so SetDefaultDuration has
    // to come after this call to last.
    UpdateDefaultDuration(SelectPointList(m_TrackSet, m_Selection));
}

int CResourceTelemetry::GetSegmentCount(int trackIndex) const {
    if (trackIndex < 0 || std::size_t(trackIndex) >= m_TrackSet.tracks.size())
        return -1;
    return int(m_TrackSet.tracks[std::size_t(trackIndex)].segments.size());
}

// The camera path as the one track of one segment (empty without points): speeds as extra values,
// the camera as the document's name.
void CResourceTelemetry::FillCameraTrackSet() {
    // Starting empty keeps a reload from adding a second track beside the old one.
    m_TrackSet.ClearTrackData();
    if (!m_Track.Points.empty()) {
        m_TrackSet.hasMetadata = true;
        m_TrackSet.creator = "# Created by Zarnik# https://www.zarnik.example/quillcut";
        if (!m_Track.DeviceName.empty())
            m_TrackSet.name = m_Track.DeviceName;
        if (m_Track.TimeBase)
            m_TrackSet.metadataTime = *m_Track.TimeBase;
    }
    TelemetrySegment segment;
    // 17 significant digits restore a double exactly and need at most 24 characters, such as
    // -1.2345678901234567e-308, so 64 is ample.
    char number[64];
    for (const GoProPoint& g : m_Track.Points) {
        TelemetryPoint p;
        p.lat = g.Latitude;
        p.lon = g.Longitude;
        p.ele = g.Elevation;
        p.time = g.Time;
        std::snprintf(number, sizeof number, "%.17g", g.Speed);
        p.extras.emplace("speed", number);
        std::snprintf(number, sizeof number, "%.17g", g.Speed3D);
        p.extras.emplace("speed3d", number);
        segment.points.push_back(std::move(p));
    }
    // Runs once the segment is complete; from here on coordinates and elevation are read back
    // through the segment's scales.
    NormaliseSegment(segment);
    TelemetryTrack track;
    track.segments.push_back(std::move(segment));
    m_TrackSet.tracks.push_back(std::move(track));
}

bool CResourceTelemetry::LoadGoProStream(IStream* stream, std::optional<double> duration) {
    std::vector<std::uint8_t> bytes;
    if (!ReadWholeStream(stream, bytes))
        return false;
    if (m_pSeries) {
        // A gauge's series: the track set stays as it is.
        GoProSeriesSettings settings = m_SeriesSettings;
        settings.only3dFix = m_Settings.params.only3dFix;
        settings.addBad = m_bAddBad;
        settings.coeffs = m_Coeffs;
        GoProSeriesResult result;
        if (!ParseGoProSeries(bytes.data(), bytes.size(), settings, *m_pSeries, result))
            return false;
        m_Settings.params.sampleCount = result.sampleCount;
        m_bOrientationChecked = true;
        m_bHasOrientation = result.hasOrientation;
        return true;
    }
    // Parsed into a local so that a failure keeps the previous path. m_Track must be assigned
    // before FillCameraTrackSet, which builds the track set from it.
    GoProTrack track;
    const GoProPointOverrides overrides{m_Settings.durationMode, m_Settings.firstPointPos,
                                        m_Settings.lastPointPos};
    if (!ParseGoProTrack(bytes.data(), bytes.size(), duration, m_bAddBad, m_Settings.params,
                         m_Coeffs, track, overrides))
        return false;
    m_Track = std::move(track);
    FillCameraTrackSet();
    return true;
}

void RegisterTelemetryResourceKind() {
    // The kind must equal the one the constructor puts in m_nObjectType, or created objects would
    // report a different kind from the one requested.
    RegisterResourceKind(kResourceTelemetry, [](const std::shared_ptr<CResourceLibrary>& library) {
        return ResourceObjectRef::Adopt(new CResourceTelemetry(library));
    });
}

} // namespace qc::formats
