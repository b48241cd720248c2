/*
 * Opens, fills and stores what video and audio resources have in common. HoldMediaFile and
 * TakeMediaStream reset a resource and set its medium and names; OpenResourceFile reads the cached
 * path they leave through a new CFileDesc, and CompleteMediaInfo brings a stored information block
 * up to stage 3 from such a descriptor. LoadDescribed and SaveDescribed build their field list
 * with the same function, so the keys agree on both sides. The converter engine is shared state,
 * looked up whenever a descriptor is created.
 */
#include "model/library/MediaResource.h"

#include "model/library/ResourceInfo.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>

#include "base/digest/Hashes.h"
#include "base/fsutil/Paths.h"
#include "base/streams/StreamHelper.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceLibrary.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/Properties.h"

namespace qc::library {

namespace {

class CDefaultProfileManager final : public IFileDescProfileManager {
public:
    std::uint64_t GetDefaultColorSpace() const override {
        // Going through a signed 32-bit value sign-extends: a constant with its top bit set fills
        // the upper half of the result with ones.
        return std::uint64_t(std::int64_t(std::int32_t(kDefaultDecodeColorSpace)));
    }
};

CDefaultProfileManager g_DefaultEngine;
std::atomic<IFileDescProfileManager*> g_Engine{nullptr};

} // namespace

IFileDescProfileManager* GetConverterEngine() {
    IFileDescProfileManager* engine = g_Engine.load();
    return engine ? engine : &g_DefaultEngine;
}

// The engine is borrowed, so it must stay alive while installed. Null brings the default back;
// descriptors made earlier were created with the previous engine.
void SetConverterEngine(IFileDescProfileManager* engine) {
    g_Engine.store(engine);
}

FileDescRef CreateResourceFileDesc() {
    CFileDesc* raw = nullptr;
    CreateFileDesc(&raw, GetConverterEngine());
    FileDescRef desc = FileDescRef::Adopt(raw);
    // A descriptor without its media-file object counts as a failed creation, so callers need to
    // test only the handle.
    if (!desc || !desc->m_pMediaFile)
        return {};
    return desc;
}

FileDescRef OpenResourceFile(CResourceObject& resource, const char* kind, bool close,
                             media::Object* document, DWORD flags) {
    // The hash is stored in the resource, so a later open does not compute it again; it stays
    // there even when this open fails.
    if (resource.m_strMD5.empty())
        resource.m_strMD5 = qc::hashes::GetFileMD5(resource.m_strCachedFile, true);
    QC_LOG_INFO("ObjectCachedFile: %s", resource.m_strCachedFile.c_str());
    QC_LOG_INFO("MD5Hash=%s", resource.m_strMD5.c_str());
    QC_LOG_INFO("Assign %s stream (bClose=%i): start", kind, close ? 1 : 0);
    FileDescRef desc = CreateResourceFileDesc();
    if (!desc)
        return {};
    const LONG opened =
        desc->OpenFile(document, resource.m_strCachedFile, resource.m_strMD5, flags);
    // Only negative results are failures; a positive status keeps the descriptor.
    if (opened < 0) {
        QC_LOG_WARNING("File opening error: 0x%.8X", unsigned(opened));
        return {};
    }
    return desc;
}

void SourceAudioFacts::Take(const TAudioStreamInfo& record) {
    Codec = record.CodecName;
    Frequency = record.SampleRate;
    Channels = record.Channels;
    ChannelMask = record.ChannelMask;
    Bitrate = record.Bitrate;
}

std::vector<qc::keyed::Field> SourceAudioFacts::Fields() {
    using qc::keyed::Field;
    return {Field("SrcAudioCodec", &Codec), Field("SrcAudioFrequency", &Frequency),
            Field("SrcAudioChannels", &Channels), Field("SrcAudioChannelMask", &ChannelMask),
            Field("SrcAudioBitrate", &Bitrate)};
}

} // namespace qc::library

namespace {

// The fields are built on the addresses of the resource's members, so the list must not outlive
// the resource. Its order, own keys first and "MediaInfoExist" last, is the order in the stored
// section.
std::vector<qc::keyed::Field> DescribedFields(std::vector<qc::keyed::Field> own,
                                              qc::library::SourceAudioFacts& audio,
                                              int& mediaInfo) {
    for (qc::keyed::Field& field : audio.Fields())
        own.push_back(std::move(field));
    own.push_back(qc::keyed::Field("MediaInfoExist", &mediaInfo, 0));
    return own;
}

} // namespace

bool CMediaResource::LoadDescribed(CPropertiesReader& section, std::vector<qc::keyed::Field> own) {
    std::int32_t extended = 0;
    section.ReadInt("ExtendedInfoExist", &extended);
    // Leaves before anything is assigned, so the members keep their values and the caller learns
    // that the record holds no description.
    if (extended == 0)
        return false;
    qc::keyed::LoadFields(section, DescribedFields(std::move(own), m_Audio, m_nMediaInfoExist));
    m_WorkArea = qc::library::ReadWorkArea(section);
    return true;
}

void CMediaResource::SaveDescribed(CPropertiesWriter& section, std::vector<qc::keyed::Field> own) {
    section.UpdateResult(section.WriteInt("ExtendedInfoExist", 1));
    qc::keyed::SaveFields(section, DescribedFields(std::move(own), m_Audio, m_nMediaInfoExist));
    section.UpdateResult(qc::library::WriteWorkArea(section, m_WorkArea));
}

namespace qc::library {

void CompleteMediaInfo(TMediaInfo& block, int& stage, const CFileDesc& file) {
    const TMediaInfo& info = file.m_MediaInfo;
    // Streams are matched by index, so a differing count makes the stored block useless and the
    // file's block replaces it whole, even when the stage is already 3.
    if (stage < 1 || block.VideoStreams.size() != info.VideoStreams.size() ||
        block.AudioStreams.size() != info.AudioStreams.size()) {
        block = info;
        // The copied block must not keep the media-layer objects that belong to the descriptor's
        // streams.
        block.ReleaseStreamObjects();
        stage = 2;
    }
    if (stage < 2) {
        const std::size_t count = std::min(block.VideoStreams.size(), info.VideoStreams.size());
        for (std::size_t i = 0; i < count; ++i) {
            TVideoStreamInfo& to = block.VideoStreams[i];
            const TVideoStreamInfo& from = info.VideoStreams[i];
            to.ColorPrimaries = from.ColorPrimaries;
            to.TransferCharacteristic = from.TransferCharacteristic;
            to.ColorSpace = from.ColorSpace;
            to.ColorRange = from.ColorRange;
            to.ChromaSampleLocation = from.ChromaSampleLocation;
        }
        // Flags are merged, so stored ones are not lost: 4 in the block and 1 in the file give 5.
        block.ContentFlags |= info.ContentFlags;
        stage = 2;
    }
    if (stage < 3) {
        // Stored chapters win over the file's; only an empty list is filled.
        if (block.Chapters.empty())
            block.Chapters = info.Chapters;
        stage = 3;
    }
}

bool HoldMediaFile(CResourceObject& resource, const std::string& path) {
    resource.ResetFileData();
    resource.m_strCachedFile = path;
    resource.m_strSourceFile = path;
    resource.m_MediaStream.reset();
    // The old handle goes before the new file is tried, so after a failure the paths name the new
    // file but no earlier file is still held.
    resource.CloseFileHandle();
    qc::fsutil::CFileHandle file;
    std::uint64_t size = 0;
    if (!qc::fsutil::OpenRegularFile(path, kMediaFileCap, file, &size))
        return false;
    resource.AdoptFileHandle(file.Release());
    resource.m_nMediaSize = std::int64_t(size);
    resource.UpdateVolumeNumber();
    std::string name, ext;
    qc::fsutil::SplitPath(path, nullptr, nullptr, &name, &ext);
    resource.m_strFileName = name + ext;
    return true;
}

bool TakeMediaStream(CResourceObject& resource, IStream* stream, const std::string& name) {
    resource.ResetFileData();
    if (stream) {
        resource.m_nMediaSize = std::int64_t(GetStreamSize(stream));
        // The source path is set only for a stream that reports a name of its own; otherwise it
        // stays as the reset left it.
        STATSTG stat;
        if (stream->Stat(&stat, 0) >= 0 && !stat.name.empty())
            resource.m_strSourceFile = name;
    }
    resource.m_strCachedFile = name;
    // A null stream fails only here, after the reset and with the cached path already set to the
    // name.
    if (!stream || CloneStreamToMemory(stream, &resource.m_MediaStream) < 0)
        return false;
    resource.UpdateVolumeNumber();
    resource.m_strFileName = name;
    return true;
}

WorkArea ReadWorkArea(CPropertiesReader& section) {
    std::vector<std::int32_t> values;
    if (section.ReadIntArray("WorkArea", &values) && values.size() == 2)
        return std::make_pair(int(values[0]), int(values[1]));
    return std::nullopt;
}

} // namespace qc::library

void CMediaResource::DescribeMedia(qc::library::ResourceMediaFacts& facts) const {
    facts.audioCodec = m_Audio.Codec;
    facts.audioFrequency = m_Audio.Frequency;
    facts.audioChannels = m_Audio.Channels;
    facts.audioChannelMask = std::int64_t(m_Audio.ChannelMask);
    facts.audioBitrate = m_Audio.Bitrate;
}
