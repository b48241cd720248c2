/*
 * Saves, loads and copies the record of a movement map. OpenObject and SaveObject let the base
 * class do its part first, then run one shared field table over a property section, so the plain
 * keys agree in both directions. Each zone list keeps its count in that section and its pairs in a
 * separate stream. The points and the first frame live in memory alone: CopyFrom carries them to a
 * copy, but SaveObject leaves them out.
 */
#include "model/library/ResourceMoveMap.h"

#include <cmath>
#include <cstring>

#include "base/fsutil/Paths.h"
#include "base/streams/StreamHelper.h"
#include "model/library/ResourceLibrary.h"
#include "model/library/StoredSource.h"
#include "platform/win/Log.h"
#include "storage/keyed/Properties.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

// Part of the stored format: SaveObject creates the section under this id and OpenObject looks for
// the same one, so a changed value would cut off records already saved.
const FMTID kResourceMoveMapSectionFmtid =
    *GuidFromString("{4879B28F-DD15-4AC9-9453-7F32F4E64255}");

namespace {

// A zone list: its count key and the stream of its (start, duration) pairs.
struct ZoneListNames {
    const char* countKey;
    const char* streamName;
};
// These names are stored in the file, and reader and writer both take them from here; renaming one
// loses the zones of saved records.
constexpr ZoneListNames kDelZones{"DelZonesCount", "DelZones"};
constexpr ZoneListNames kAllDelZones{"AllDelZonesCount", "AllDelZones"};

// The section's plain keys, in the order they are written.
std::vector<qc::keyed::Field> SectionFields(CResourceMoveMap& r) {
    using qc::keyed::Field;
    // The fields hold pointers into r, so r must outlive the returned list. Loading writes through
    // the same pointers that saving reads.
    std::vector<Field> fields{
        Field("TrackedObjectID", &r.m_nTrackedObjectID),
        Field("TrackedObjectUID", &r.m_strTrackedObjectUID),
        Field("VideoMD5", &r.m_strVideoMD5),
        Field("SrcFrameRate", &r.m_dSrcFrameRate),
        Field("SrcCX", &r.m_nSrcCX),
        Field("SrcCY", &r.m_nSrcCY),
    };
    for (Field& trim :
         TrimFields(&r.m_dCuttedOffset, &r.m_dCuttedROffset, CResourceMoveMap::kNoRightCut))
        fields.push_back(trim);
    return fields;
}

// Reads a zone list of the stored count. Pairs past the stream's end read (0, 0), as they always
// have; the list is bounded by the larger of the whole pairs present and a named maximum so that a
// damaged count allocates nothing large.
void ReadZones(CStorageReader& storage, CPropertiesReader& section, const ZoneListNames& names,
               std::vector<MoveMapZone>& zones) {
    std::int32_t count = 0;
    // A missing, zero or negative count ends here, and the caller's list stays as it was.
    if (!section.ReadIntDef(names.countKey, &count, 0) || count <= 0)
        return;
    CStorageStream stream = storage.OpenStream(names.streamName);
    if (stream.IsFailed())
        return;
    // One pair takes 16 bytes, two doubles; the division drops an incomplete pair at the end, so
    // 40 bytes count as 2 pairs.
    const std::size_t present = std::size_t(GetStreamSize(stream.GetStream()) / 16);
    // With 2 pairs present, a count of 3 gives min(3, max(2, 65536)) = 3, while a count of
    // 2147483647 is cut to 65536. A stream that really holds more than 65536 pairs is still read
    // up to its count.
    const std::size_t taken =
        std::min(std::size_t(count), std::max(present, CResourceMoveMap::kMaxStoredZones));
    std::vector<BYTE> bytes(present * 16);
    // A failed read may leave the buffer partly filled, so it is zeroed as a whole: the list keeps
    // its length, but its zones are (0, 0).
    if (!bytes.empty() &&
        FAILED(ReadStreamBytes(stream.GetStream(), bytes.data(), ULONGLONG(bytes.size()))))
        bytes.assign(bytes.size(), 0);
    for (std::size_t i = 0; i < taken; ++i) {
        MoveMapZone zone;
        if (i < present) {
            std::memcpy(&zone.start, bytes.data() + i * 16, 8);
            std::memcpy(&zone.duration, bytes.data() + i * 16 + 8, 8);
        }
        // Zones are appended, so any the vector already held stay in front of the loaded ones.
        zones.push_back(zone);
    }
}

// Writes the count and, when there are zones, the stream of pairs; false when the stream takes
// fewer bytes than written.
bool WriteZones(CStorageWriter& storage, CPropertiesWriter& section, const ZoneListNames& names,
                const std::vector<MoveMapZone>& zones) {
    // The count is written even when it is 0. The result goes to the section, whose GetResult
    // later decides what SaveObject returns.
    section.UpdateResult(section.WriteInt(names.countKey, std::int32_t(zones.size())));
    if (zones.empty())
        return true;
    CStorageStream stream = storage.CreateStream(names.streamName);
    if (stream.IsFailed())
        return true;
    std::vector<BYTE> bytes(zones.size() * 16);
    for (std::size_t i = 0; i < zones.size(); ++i) {
        // Start at byte 0 and duration at byte 8 of each 16-byte pair, the layout ReadZones
        // expects.
        std::memcpy(bytes.data() + i * 16, &zones[i].start, 8);
        std::memcpy(bytes.data() + i * 16 + 8, &zones[i].duration, 8);
    }
    return SUCCEEDED(WriteBufferToStream(bytes.data(), DWORD(bytes.size()), stream.GetStream()));
}

} // namespace

CResourceMoveMap::CResourceMoveMap(const std::shared_ptr<CResourceLibrary>& library)
    : CResourceObject(library) {
    m_nObjectType = kResourceMoveMap;
    // The map is a file on disk, not a media stream; with 0 here CopyToFile copies
    // m_strCachedFile.
    m_bObjectInStream = 0;
}

ResourceObjectRef CResourceMoveMap::CreateCopy() const {
    auto copy = MyMem::TRefPtr<CResourceMoveMap>::Adopt(new CResourceMoveMap(GetLibrary()));
    // The constructor has just made a fresh UID; CopyFrom replaces it with the source's, so the
    // copy has the same identity.
    copy->CopyFrom(*this);
    return copy;
}

void CResourceMoveMap::CopyFrom(const CResourceObject& other) {
    // When the source is another kind of resource the cast gives null, and just the base fields
    // below are copied.
    if (const auto* map = dynamic_cast<const CResourceMoveMap*>(&other)) {
        m_nTrackedObjectID = map->m_nTrackedObjectID;
        m_strTrackedObjectUID = map->m_strTrackedObjectUID;
        m_strVideoMD5 = map->m_strVideoMD5;
        m_DelZones = map->m_DelZones;
        m_AllDelZones = map->m_AllDelZones;
        m_dCuttedOffset = map->m_dCuttedOffset;
        m_dCuttedROffset = map->m_dCuttedROffset;
        m_dSrcFrameRate = map->m_dSrcFrameRate;
        m_nSrcCX = map->m_nSrcCX;
        m_nSrcCY = map->m_nSrcCY;
        m_Points = map->m_Points;
        m_nFirstFrame = map->m_nFirstFrame;
    }
    CResourceObject::CopyFrom(other);
}

bool CResourceMoveMap::LoadFromFile(const std::string& path) {
    QC_LOG_INFO("Opening movemap file: %s", path.c_str());
    // Must come before the new paths are set, since it clears m_strCachedFile and deletes the
    // waveform file of the old MD5.
    ResetFileData();
    m_strCachedFile = path;
    m_strSourceFile = m_strCachedFile;
    m_MediaStream.reset();
    CloseFileHandle();
    std::uint64_t size = 0;
    // When the file is missing the paths are already set, but the name stays empty.
    if (!qc::fsutil::FileExistsWithSize(path, &size))
        return false;
    m_nMediaSize = std::int64_t(size);
    // Works from m_strSourceFile, so it has to follow that assignment.
    UpdateVolumeNumber();
    std::string name, extension;
    qc::fsutil::SplitPath(path, nullptr, nullptr, &name, &extension);
    m_strFileName = name + extension;
    return true;
}

void CResourceMoveMap::GetPoint(std::size_t index, std::int32_t& state,
                                std::pair<double, double>& position) const {
    // The index is not checked; it must be below GetPointCount().
    const MoveMapPoint& point = m_Points[index];
    state = point.state;
    position = {point.x, point.y};
}

void CResourceMoveMap::AddPoint(std::int32_t state, std::pair<double, double> position) {
    m_Points.push_back({position.first, position.second, state});
}

void CResourceMoveMap::ClearPoints() {
    m_Points.clear();
    // The first frame belongs to the point path, so it goes back to 0 along with the points.
    m_nFirstFrame = 0;
}

void CResourceMoveMap::GetAllDelZone(std::size_t index, double& start, double& duration) const {
    start = m_AllDelZones[index].start;
    duration = m_AllDelZones[index].duration;
}

bool CResourceMoveMap::OpenObject(CStorageReader& storage,
                                  const qc::library::ResourceLoadOptions& options) {
    if (!CResourceObject::OpenObject(storage, options))
        return false;
    CPropertiesReader section = storage.OpenProperties(kResourceMoveMapSectionFmtid);
    // A record without this section still opens; the map then keeps the values it had, which for a
    // new object are the defaults.
    if (section.IsPropertiesFailed())
        return true;
    qc::keyed::LoadFields(section, SectionFields(*this));
    ReadZones(storage, section, kDelZones, m_DelZones);
    ReadZones(storage, section, kAllDelZones, m_AllDelZones);
    return true;
}

bool CResourceMoveMap::SaveObject(CStorageWriter& storage,
                                  const qc::library::ResourceSaveOptions& options) {
    if (!CResourceObject::SaveObject(storage, options))
        return false;
    CPropertiesWriter section = storage.CreateProperties(kResourceMoveMapSectionFmtid);
    qc::keyed::SaveFields(section, SectionFields(*this));
    // The || stops at the first list that fails, so the second is not written after a failure of
    // the first.
    if (!WriteZones(storage, section, kDelZones, m_DelZones) ||
        !WriteZones(storage, section, kAllDelZones, m_AllDelZones))
        return false;
    return section.GetResult();
}

void RegisterMoveMapResourceKind() {
    // The factory returns a map with default values; LoadFromFile or OpenObject fills it
    // afterwards.
    RegisterResourceKind(kResourceMoveMap, [](const std::shared_ptr<CResourceLibrary>& library) {
        return MyMem::TRefPtr<CResourceMoveMap>::Adopt(new CResourceMoveMap(library));
    });
}
