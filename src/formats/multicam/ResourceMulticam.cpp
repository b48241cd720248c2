/*
 * Lays out several recordings of one event on a common time line, stores that layout and turns
 * each entry into a padded video resource. AddCamera or OpenObject fills the camera list, and
 * Synchronize with recompute turns the sync mode into offsets and a duration through temporary
 * work records. SyncByAudio is its helper for sound: it links pairs of recordings by measured
 * offsets and then walks the links to place them. CreateCameraResource reads the finished offsets
 * and duration, so it has to run after the clip is synchronized or loaded.
 */
#include "formats/multicam/ResourceMulticam.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/langstrings/LanguageManager.h"
#include "model/library/ResourceLibrary.h"
#include "platform/win/Log.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

namespace qc::formats {

// SaveObject and OpenObject both find the section by this id, so changing it would cut existing
// projects off from their clip data. The text must parse, because the result is dereferenced
// unchecked at start-up.
const FMTID kMulticamSectionFmtid = *GuidFromString("{1189A112-AACE-4247-8894-592CA0382978}");

namespace {

constexpr double kHalfDayMs = 43200000.0;
constexpr double kDayMs = 86400000.0;

// Turns NaN and infinities into 0 so that one bad length or offset can't spread through the sums
// and comparisons of the layout.
double Finite(double value) {
    return std::isfinite(value) ? value : 0.0;
}

// The language text of the key formatted with one integer (the English text when the translation
// reads other arguments).
std::string TextWithIndex(const char* key, const char* english, int index) {
    const std::string translated = base::CLanguageManager::Instance().GetStringByKey(key, english);
    const std::string format = base::CheckedTranslatedFormat(translated, std::string(english));
    // A longer translation is cut at 511 characters by snprintf, not written past the buffer.
    char text[512];
    std::snprintf(text, sizeof text, format.c_str(), index);
    return text;
}

// Both slash kinds count as separators on every platform, and just the last extension goes:
// "/media/take3.mov" gives "take3".
std::string FileTitle(const std::string& path) {
    std::string name = path;
    const std::size_t slash = name.find_last_of("/\\");
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot in first place is part of the name, so ".take" stays whole instead of becoming empty.
    if (dot != std::string::npos && dot > 0)
        name.erase(dot);
    return name;
}

} // namespace

std::optional<double> TimeCodeToMs(const std::string& text, double frameRate) {
    // The negated comparison also rejects a NaN rate, which a plain "<= 0" test would let through.
    if (text.empty() || !(frameRate > 0) || !std::isfinite(frameRate))
        return std::nullopt;
    int hours = 0, minutes = 0, seconds = 0, frames = 0;
    char separator = 0;
    // The separator is read as any character and decides the counting below. All five fields must
    // be present; text after the frame number is ignored.
    if (std::sscanf(text.c_str(), "%d:%d:%d%c%d", &hours, &minutes, &seconds, &separator,
                    &frames) != 5)
        return std::nullopt;
    if (hours < 0 || minutes < 0 || seconds < 0 || frames < 0 || hours > 1000)
        return std::nullopt;
    // With a colon the h:m:s part counts as real seconds and just the frames depend on the rate:
    // "00:00:01:05" at 25 gives 30 frames, which is 1200 ms.
    if (separator == ':')
        return (((double(hours) * 60 + minutes) * 60 + seconds) * frameRate + frames) * 1000.0 /
               frameRate;
    // Drop-frame counting: the labels skip the first frame numbers of every minute but each
    // tenth (2 at 30 frames per second, 4 at 60).
    const double nominal = std::round(frameRate);
    const double dropped = std::round(nominal / 15.0);
    const double totalMinutes = double(hours) * 60 + minutes;
    // Example: "01:00:00;00" at 29.97 has nominal 30, dropped 2 and 60 minutes, so 108000 - 2 *
    // (60 - 6) = 107892 frames. Divided by the true rate, that is 3600000 ms.
    const double frameNumber = (totalMinutes * 60 + seconds) * nominal + frames -
                               dropped * (totalMinutes - std::floor(totalMinutes / 10));
    return frameNumber * 1000.0 / frameRate;
}

// --- the clip

struct CResourceMulticam::WorkRecord {
    double start = 0;
    double length = 0;
    double end = 0;
    // Index into m_Cameras. It ties the record to its camera after SyncByAudio has sorted the
    // records.
    std::size_t camera = 0;
    std::vector<std::pair<std::size_t, double>> links; // (record, the other starts d later)
    bool placed = false;
};

CResourceMulticam::CResourceMulticam(const std::shared_ptr<CResourceLibrary>& library)
    : CResourceObject(library) {
    m_nObjectType = kResourceMulticam;
    m_bObjectInStream = 0; // a clip has no medium of its own
}

CResourceMulticam::~CResourceMulticam() {
    m_Cameras.clear();
}

std::string CResourceMulticam::GetFileExtension(int /*format*/) const {
    return ".multicam";
}

// A use of the clip counts as a use of each camera's video too, since the clip has no medium of
// its own.
void CResourceMulticam::AddUse() {
    CResourceObject::AddUse();
    for (const MulticamCamera& camera : m_Cameras)
        if (camera.resource)
            camera.resource->AddUse();
}

// Compares by object identity, so a copy or a camera resource of the same video isn't found here,
// while SetCameraAudioTrack matches by ObjectID.
int CResourceMulticam::IndexOf(const CResourceObject* video) const {
    for (std::size_t i = 0; i < m_Cameras.size(); ++i)
        if (m_Cameras[i].resource.Get() == video)
            return int(i);
    return -1;
}

// The clip's duration isn't touched here; Synchronize with recompute or SetDuration has to follow
// before the clip's length is right.
bool CResourceMulticam::AddCamera(const ResourceObjectRef& resource, double offset) {
    auto* video = dynamic_cast<CResourceVideo*>(resource.Get());
    if (!video || !video->IsType(kResourceVideo))
        return false;
    // An existing entry keeps its offset and tracks; the offset passed in is ignored.
    if (IndexOf(video) >= 0)
        return true;
    MulticamCamera camera;
    camera.resource = VideoResourceRef(video);
    camera.syncOffset = Finite(offset);
    camera.videoAudioTrack = -1;
    // A video without sound gets -1, so its audio object has no track to play.
    camera.audioTrack = video->GetSrcAudioChannels() >= 1 ? 0 : -1;
    m_Cameras.push_back(std::move(camera));
    RebuildMD5();
    return true;
}

// The text is the cameras' own MD5 texts joined in camera order, not a hash of them, so it grows
// with each camera.
void CResourceMulticam::RebuildMD5() {
    std::string md5;
    for (const MulticamCamera& camera : m_Cameras)
        if (camera.resource)
            md5 += camera.resource->m_strMD5;
    m_strMD5 = md5;
}

// Without recompute just the MD5 text is renewed, and offsets that were loaded or set by hand
// survive. Recomputing expects every entry to hold a resource, which AddCamera and OpenObject
// ensure.
bool CResourceMulticam::Synchronize(bool recompute, const MulticamProgress& progress) {
    if (m_Cameras.empty())
        return false;
    RebuildMD5();
    if (!recompute)
        return true;
    std::vector<WorkRecord> records(m_Cameras.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        records[i].camera = i;
        records[i].length = Finite(m_Cameras[i].resource->GetDuration());
        // With start left at 0, the records already form the layout of sync at start, which is why
        // the default case below just measures the span.
        records[i].end = records[i].length;
    }
    bool ok = true;
    double earliest = 0, latest = 0;
    const auto spanOf = [&] {
        earliest = records.front().start;
        latest = records.front().end;
        for (const WorkRecord& r : records) {
            if (r.start < earliest)
                earliest = r.start;
            if (r.end > latest)
                latest = r.end;
        }
    };
    switch (m_nSyncMode) {
    case kSyncAtEnd: {
        double longest = 0;
        for (const WorkRecord& r : records)
            longest = std::max(longest, r.length);
        // Example: lengths 10000 and 7000 give starts 0 and 3000, and both end at 10000.
        for (WorkRecord& r : records) {
            r.start = longest - r.length;
            r.end = longest;
        }
        spanOf();
        break;
    }
    case kSyncByTimeCode: {
        for (WorkRecord& r : records) {
            const CResourceVideo& video = *m_Cameras[r.camera].resource;
            // A camera whose time code can't be read stays at 0, as if it had started at midnight.
            if (const auto start = TimeCodeToMs(video.GetTimeCode(), video.GetSrcFramerate()))
                r.start = *start;
        }
        double low = records.front().start, high = low;
        for (const WorkRecord& r : records) {
            low = std::min(low, r.start);
            high = std::max(high, r.start);
        }
        // Starts more than half a day apart are taken as a recording across midnight, and the
        // early ones move to the next day. For 23:59:00 and 00:01:00, 60000 becomes 86460000
        // against 86340000, so the second camera starts 120000 ms later, not almost a day earlier.
        if (high - low > kHalfDayMs)
            for (WorkRecord& r : records)
                if (r.start < kHalfDayMs)
                    r.start += kDayMs;
        // The ends have to wait until the midnight shift is done, or the span would mix days.
        for (WorkRecord& r : records)
            r.end = r.start + r.length;
        spanOf();
        break;
    }
    case kSyncByAudio:
        ok = SyncByAudio(records, progress);
        // After a failed search the clip still gets a usable layout with every camera at 0; the
        // caller learns of the failure from the return value.
        if (!ok)
            for (WorkRecord& r : records) {
                r.start = 0;
                r.end = r.length;
            }
        spanOf();
        break;
    default:
        spanOf();
        break;
    }
    m_dDuration = Finite(latest - earliest);
    // Measuring from the earliest start gives that camera offset 0 and makes the others zero or
    // more, whatever origin the mode used. The camera index is needed because the records may have
    // been sorted.
    for (const WorkRecord& r : records)
        m_Cameras[r.camera].syncOffset = Finite(r.start - earliest);
    return ok;
}

// Opens every camera, links recordings pair by pair until they hang together, then derives the
// starts from the links. It fails before writing a start if a camera has no audio or stays
// unlinked. The records must not be empty.
bool CResourceMulticam::SyncByAudio(std::vector<WorkRecord>& records,
                                    const MulticamProgress& progress) {
    const auto report = [&](std::int64_t current, std::int64_t total) {
        if (progress)
            progress(0, current, total);
    };
    // Checked for every camera before a file is opened, so a silent one ends the sync without
    // costly decoding.
    for (const MulticamCamera& camera : m_Cameras)
        if (camera.resource->GetSrcAudioChannels() < 1) {
            QC_LOG_WARNING("Multicam sync: %s has no audio",
                           camera.resource->m_strFileName.c_str());
            return false;
        }
    std::shared_ptr<IMulticamAudioSearch> search = m_AudioSearch;
    if (!search)
        search = MakeFileAudioSearch();
    const std::int64_t count = std::int64_t(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        report(std::int64_t(i), count);
        const MulticamCamera& camera = m_Cameras[records[i].camera];
        if (!search->Open(records[i].camera, *camera.resource, std::max(camera.audioTrack, 0)))
            return false;
    }
    report(count, count);
    // Shortest first, with equal lengths kept in camera order. This has to precede the linking,
    // because links store positions in this vector.
    std::stable_sort(records.begin(), records.end(), [&](const WorkRecord& a, const WorkRecord& b) {
        return search->Length(a.camera) < search->Length(b.camera);
    });

    const std::size_t n = records.size();
    // Which records the links made so far connect (closure by search from a).
    const auto connected = [&](std::size_t a, std::size_t b) {
        std::vector<bool> seen(n, false);
        std::vector<std::size_t> stack{a};
        // Marking records as seen ends the search, since each link is stored in both directions
        // and would otherwise lead back.
        seen[a] = true;
        while (!stack.empty()) {
            const std::size_t at = stack.back();
            stack.pop_back();
            if (at == b)
                return true;
            for (const auto& link : records[at].links)
                if (!seen[link.first]) {
                    seen[link.first] = true;
                    stack.push_back(link.first);
                }
        }
        return false;
    };
    const auto allConnected = [&] {
        // Links run both ways, so reaching every record from the first proves that they all reach
        // each other.
        for (std::size_t b = 1; b < n; ++b)
            if (!connected(0, b))
                return false;
        return true;
    };
    // In the first sweep each record tries partners from the longest down and stops at its first
    // new link; the second tries the pairs still unconnected. Pairs already connected are skipped,
    // which saves searches and keeps the links a tree, so no two paths can give a record different
    // starts.
    const auto pass = [&](bool thorough) {
        for (int sweep = 0; sweep < 2; ++sweep)
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t k = n; k-- > 0;) {
                    const std::size_t b = k;
                    if (b == a || connected(a, b))
                        continue;
                    std::optional<double> found =
                        search->FindOffset(records[a].camera, records[b].camera, thorough);
                    if (!found || *found < 0.0001) {
                        // Nothing, or no offset this way: the other way may find the real one.
                        const std::optional<double> back =
                            search->FindOffset(records[b].camera, records[a].camera, thorough);
                        // The reverse search says how much later b starts, hence the sign change:
                        // nothing one way and 2000 back becomes -2000, meaning a starts 2000 ms
                        // before b. If the reverse finds nothing positive, a first answer of 0
                        // stands.
                        if (back && *back > 0.0001)
                            found = -*back;
                    }
                    if (!found || !std::isfinite(*found))
                        continue;
                    // A link's number is how much later the named record starts than its owner, so
                    // the two directions carry opposite signs.
                    records[b].links.push_back({a, *found});
                    records[a].links.push_back({b, -*found});
                    if (sweep == 0)
                        break;
                }
    };
    pass(false);
    if (!allConnected()) {
        // The thorough search needs consent through phase 1; without a callback the sync fails
        // here.
        if (!progress || !progress(1, 0, 0))
            return false;
        // Links from the quick pass remain, so just the gaps between the connected groups are
        // searched again.
        pass(true);
        if (!allConnected())
            return false;
    }
    // The first record is an arbitrary origin. Others may land at negative starts, which
    // Synchronize shifts away when it subtracts the earliest.
    records[0].start = 0;
    records[0].end = records[0].length;
    records[0].placed = true;
    // Repeats until a round places nothing new, because a record can be linked to one that is
    // placed later in the same round. As everything is connected by now, each record gets a start.
    for (bool moved = true; moved;) {
        moved = false;
        for (std::size_t r = 0; r < n; ++r) {
            if (!records[r].placed)
                continue;
            for (const auto& [x, d] : records[r].links)
                if (!records[x].placed) {
                    records[x].start = records[r].start + d;
                    records[x].end = records[x].start + records[x].length;
                    records[x].placed = true;
                    moved = true;
                }
        }
    }
    return true;
}

std::string CResourceMulticam::GetCameraName(const CResourceObject* video) const {
    int index = IndexOf(video);
    // A video outside the clip is numbered as the next camera would be: with three cameras,
    // numbered 0 to 2, it gets 3.
    if (index < 0)
        index = int(m_Cameras.size());
    const auto* resource = dynamic_cast<const CResourceVideo*>(video);
    const auto byIndex = [&] { return TextWithIndex("Multicam.DefAngle", "Angle %d", index); };
    if (!resource)
        return byIndex();
    switch (m_nNamingMode) {
    case 1: {
        const std::string angle = resource->GetAngle();
        // Missing metadata falls back to a numbered name, so the result isn't empty.
        return angle.empty() ? byIndex() : angle;
    }
    case 2: {
        const std::string camera = resource->GetCameraName();
        return camera.empty() ? TextWithIndex("Multicam.DefCamera", "Camera %d", index) : camera;
    }
    case 3:
        return FileTitle(resource->m_strFileName);
    case 4:
        return FileTitle(resource->m_strCachedFile);
    default:
        return byIndex();
    }
}

std::string CResourceMulticam::GetCameraTitle(const CResourceObject* video) const {
    return m_strFileName + " - " + GetCameraName(video);
}

std::int32_t CResourceMulticam::GetCameraAudioTrack(const CResourceObject* video,
                                                    bool audioSide) const {
    // For a video outside the clip IndexOf gives -1, which the index overload answers with -1.
    return GetCameraAudioTrack(IndexOf(video), audioSide);
}

ResourceRef CResourceMulticam::GetCameraResource(int index) const {
    if (index < 0 || index >= GetCameraCount())
        return {};
    return ResourceRef(m_Cameras[std::size_t(index)].resource.Get());
}

int CResourceMulticam::GetCameraAudioTrack(int index, bool forAudioObject) const {
    if (index < 0 || index >= GetCameraCount())
        return -1;
    const MulticamCamera& camera = m_Cameras[std::size_t(index)];
    return forAudioObject ? camera.audioTrack : camera.videoAudioTrack;
}

bool CResourceMulticam::MoveCamera(int from, int to) {
    const int n = int(m_Cameras.size());
    if (from < 0 || from >= n || to < 0 || to >= n)
        return false;
    MulticamCamera moved = m_Cameras[std::size_t(from)];
    m_Cameras.erase(m_Cameras.begin() + from);
    // The target is the position after removal: moving 0 to 2 in A, B, C gives B, C, A. As one
    // entry is gone, the largest allowed target is the end of the list.
    m_Cameras.insert(m_Cameras.begin() + to, std::move(moved));
    return true;
}

void CResourceMulticam::SetCameraAudioTrack(const CResourceObject* resource, std::int32_t track,
                                            int which) {
    if (!resource)
        return;
    for (MulticamCamera& camera : m_Cameras)
        if (camera.resource && camera.resource->m_nObjectID == resource->m_nObjectID) {
            (which == 0 ? camera.videoAudioTrack : camera.audioTrack) = track;
            return;
        }
}

ResourceObjectRef CResourceMulticam::CreateCopy() const {
    auto copy = MulticamRef::Adopt(new CResourceMulticam(GetLibrary()));
    copy->CopyFrom(*this);
    return copy;
}

void CResourceMulticam::CopyFrom(const CResourceObject& other) {
    if (const auto* clip = dynamic_cast<const CResourceMulticam*>(&other);
        clip && other.IsType(kResourceMulticam)) {
        // The entries are copied but still refer to the same videos. An audio search set on the
        // other clip isn't taken over.
        if (clip != this)
            m_Cameras = clip->m_Cameras;
        m_dDuration = clip->m_dDuration;
        m_nSyncMode = clip->m_nSyncMode;
        m_nNamingMode = clip->m_nNamingMode;
        m_dStartTimeCode = clip->m_dStartTimeCode;
        m_nSplitAtGaps = clip->m_nSplitAtGaps;
        m_nDetectSameCameras = clip->m_nDetectSameCameras;
        m_nDetectionMode = clip->m_nDetectionMode;
    }
    CResourceObject::CopyFrom(other);
}

bool CResourceMulticam::SaveObject(CStorageWriter& storage,
                                   const qc::library::ResourceSaveOptions& options) {
    if (!CResourceObject::SaveObject(storage, options))
        return false;
    CPropertiesWriter section = storage.CreateProperties(kMulticamSectionFmtid);
    if (section.IsPropertiesFailed())
        return false;
    // The defaults here must equal those in OpenObject, or a setting could come back changed.
    section.WriteDoubleDef("StartTimeCode", m_dStartTimeCode, 3600000.0);
    section.WriteIntDef("SyncMode", m_nSyncMode, 0);
    section.WriteIntDef("NamingMode", m_nNamingMode, 0);
    section.WriteIntDef("SplitAtGaps", m_nSplitAtGaps, 0);
    section.WriteIntDef("DetectSameCameras", m_nDetectSameCameras, 0);
    section.WriteIntDef("DetectionMode", m_nDetectionMode, 0);
    section.WriteDouble("MulticamDuration", m_dDuration);
    std::vector<std::int32_t> ids, videoTracks, tracks;
    std::vector<double> offsets;
    for (const MulticamCamera& camera : m_Cameras) {
        // The four arrays run in parallel, so an empty entry still takes a place, with id -1.
        ids.push_back(camera.resource ? camera.resource->m_nObjectID : -1);
        offsets.push_back(camera.syncOffset);
        videoTracks.push_back(camera.videoAudioTrack);
        tracks.push_back(camera.audioTrack);
    }
    section.WriteIntArray("VideoIDs", ids.data(), ids.size());
    // Each optional array is left out when it holds nothing but the value OpenObject fills in: 0
    // for offsets, -1 for video tracks, 0 for audio tracks. One differing entry makes the whole
    // array be written.
    if (std::any_of(offsets.begin(), offsets.end(), [](double o) { return o != 0; }))
        section.WriteDoubleArray("SyncOffsets", offsets.data(), offsets.size());
    if (std::any_of(videoTracks.begin(), videoTracks.end(), [](std::int32_t t) { return t != -1; }))
        section.WriteIntArray("DefAudioTracksV", videoTracks.data(), videoTracks.size());
    if (std::any_of(tracks.begin(), tracks.end(), [](std::int32_t t) { return t != 0; }))
        section.WriteIntArray("DefAudioTracks", tracks.data(), tracks.size());
    return section.GetResult();
}

bool CResourceMulticam::OpenObject(CStorageReader& storage,
                                   const qc::library::ResourceLoadOptions& options) {
    CPropertiesReader section = storage.OpenProperties(kMulticamSectionFmtid);
    const std::shared_ptr<CResourceLibrary> library = GetLibrary();
    // Without the section or a library the clip's own fields stay as they are, and the base class
    // still loads its part.
    if (!section.IsPropertiesFailed() && library) {
        section.ReadDoubleDef("StartTimeCode", &m_dStartTimeCode, 3600000.0);
        section.ReadIntDef("SyncMode", &m_nSyncMode, 0);
        section.ReadIntDef("NamingMode", &m_nNamingMode, 0);
        section.ReadIntDef("SplitAtGaps", &m_nSplitAtGaps, 0);
        section.ReadIntDef("DetectSameCameras", &m_nDetectSameCameras, 0);
        section.ReadIntDef("DetectionMode", &m_nDetectionMode, 0);
        m_dStartTimeCode = std::isfinite(m_dStartTimeCode) ? m_dStartTimeCode : 3600000.0;
        double duration = m_dDuration;
        if (section.ReadDouble("MulticamDuration", &duration))
            m_dDuration = Finite(duration) < 0 ? 0 : Finite(duration);
        std::vector<std::int32_t> ids, videoTracks, tracks;
        std::vector<double> offsets;
        if (section.ReadIntArray("VideoIDs", &ids)) {
            section.ReadDoubleArray("SyncOffsets", &offsets);
            section.ReadIntArray("DefAudioTracksV", &videoTracks);
            section.ReadIntArray("DefAudioTracks", &tracks);
        }
        m_Cameras.clear();
        // The index counts stored entries, not kept cameras, so a skipped video doesn't shift the
        // rest: with ids 4, 5, 6 and 5 gone, 6 still takes offset 2. The videos must already be in
        // the library.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            ResourceObjectRef found = library->FindResourceByStoredID(ids[i], 1, kResourceVideo);
            auto* video = dynamic_cast<CResourceVideo*>(found.Get());
            if (!video) {
                QC_LOG_WARNING("Multicam clip: video %d is not in the library", ids[i]);
                continue;
            }
            MulticamCamera camera;
            camera.resource = VideoResourceRef(video);
            camera.syncOffset = i < offsets.size() ? Finite(offsets[i]) : 0.0;
            camera.videoAudioTrack = i < videoTracks.size() ? videoTracks[i] : -1;
            camera.audioTrack = i < tracks.size() ? tracks[i] : 0;
            m_Cameras.push_back(std::move(camera));
        }
        // Recompute is off so that the stored offsets and duration are kept.
        Synchronize(false, {});
    }
    const bool result = CResourceObject::OpenObject(storage, options);
    RebuildMD5(); // the stored text may name cameras that are gone
    return result;
}

// --- camera resources

ResourceObjectRef CResourceVideoCam::CreateCopy() const {
    auto copy = VideoCamRef::Adopt(new CResourceVideoCam(GetLibrary()));
    copy->CopyFrom(*this);
    return copy;
}

void CResourceVideoCam::CopyFrom(const CResourceObject& other) {
    // Copying from a plain video leaves the two offsets alone, so CreateCameraResource sets them
    // itself.
    if (const auto* camera = dynamic_cast<const CResourceVideoCam*>(&other)) {
        m_dSyncOffset = camera->m_dSyncOffset;
        m_dTailOffset = camera->m_dTailOffset;
    }
    CResourceVideo::CopyFrom(other);
}

VideoCamRef CreateCameraResource(const CResourceMulticam& clip, const MulticamCamera& camera) {
    if (!camera.resource)
        return {};
    const CResourceVideo& video = *camera.resource;
    // Negative and non-finite offsets become 0, because the padding in front can't be less than
    // nothing.
    const double offset = camera.syncOffset < 0 ? 0.0 : Finite(camera.syncOffset);
    auto result = VideoCamRef::Adopt(new CResourceVideoCam(video.GetLibrary()));
    result->CopyFrom(video);
    // Id, title and the values below are set after CopyFrom, so the copy can't overwrite them.
    result->m_nObjectID = video.m_nObjectID;
    result->SetResourceUID(video.GetResourceUID());
    result->m_strFileName = clip.GetCameraTitle(&video);
    // The text is the video's first 32 characters plus the offset's bytes in hex, so one video at
    // two offsets gets two texts. An offset of 1000 gives "-0000000000408f40"; with its terminator
    // that fits the 24 bytes.
    std::string md5 =
        result->m_strMD5.substr(0, std::min<std::size_t>(32, result->m_strMD5.size()));
    unsigned char bytes[8];
    std::memcpy(bytes, &offset, sizeof bytes); // little-endian on every platform we build for
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, "-%02hhx%02hhx%02hhx%02hhx%02hhx%02hhx%02hhx%02hhx",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
    result->m_strMD5 = md5 + suffix;
    result->m_dSyncOffset = offset;
    // Fills the clip's length behind the source: clip 10000, offset 3000 and video 5000 leave
    // 2000. It goes negative if the clip is set shorter than the camera's end.
    result->m_dTailOffset = clip.GetDuration() - offset - video.GetDuration();
    return result;
}

VideoCamRef GetCameraResource(const CResourceObject* clip, const CResourceObject* video) {
    const auto* multicam = dynamic_cast<const CResourceMulticam*>(clip);
    const auto* source = dynamic_cast<const CResourceVideo*>(video);
    if (!multicam || !source || !source->IsType(kResourceVideo) || source->IsCameraClip())
        return {};
    // Each call builds a new resource from the present offset and duration, so one handed out
    // earlier doesn't follow later changes to the clip.
    for (const MulticamCamera& camera : multicam->GetCameras())
        if (camera.resource.Get() == source)
            return CreateCameraResource(*multicam, camera);
    return {};
}

void RegisterMulticamResourceKind() {
    // The factory makes an empty clip in the given library; its cameras come from OpenObject or
    // AddCamera.
    RegisterResourceKind(kResourceMulticam, [](const std::shared_ptr<CResourceLibrary>& library) {
        return ResourceObjectRef::Adopt(new CResourceMulticam(library));
    });
}

} // namespace qc::formats
