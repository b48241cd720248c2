#include "model/library/ResourceAudio.h"

#include "base/digest/Hashes.h"
#include "model/library/ResourceLibrary.h"
#include "platform/win/Log.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::library;

namespace {
const FMTID kAudioSectionFmtid = *GuidFromString("{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}");
} // namespace

CResourceAudio::CResourceAudio(const std::shared_ptr<CResourceLibrary>& library)
    : CResourceObject(library) {
    m_nObjectType = kResourceAudio;
    m_bObjectInStream = 0;
}

CResourceAudio::~CResourceAudio() {
    m_FileDesc = {};
}

bool CResourceAudio::LoadFromFile(const std::string& path) {
    QC_LOG_INFO("Opening audio file: %s", path.c_str());
    if (!HoldMediaFile(*this, path))
        return false;
    return AssignStream(true);
}

bool CResourceAudio::LoadFromStream(IStream* stream, const std::string& name) {
    QC_LOG_INFO("Opening audio stream: %s", name.c_str());
    if (!TakeMediaStream(*this, stream, name))
        return false;
    return AssignStream(true);
}

bool CResourceAudio::AssignStream(bool close) {
    if (m_strMD5.empty())
        m_strMD5 = qc::hashes::GetFileMD5(m_strCachedFile, true);
    QC_LOG_INFO("ObjectCachedFile: %s", m_strCachedFile.c_str());
    QC_LOG_INFO("MD5Hash=%s", m_strMD5.c_str());
    QC_LOG_INFO("Assign audio stream (bClose=%i): start", close ? 1 : 0);
    m_FileDesc = CreateResourceFileDesc();
    if (!m_FileDesc)
        return false;
    const LONG opened = m_FileDesc->OpenFile(nullptr, m_strCachedFile, m_strMD5, 0x01010000);
    if (opened < 0) {
        QC_LOG_WARNING("File opening error: 0x%.8X", unsigned(opened));
        m_FileDesc = {};
        return false;
    }
    CFileDesc& file = *m_FileDesc;
    QC_LOG_INFO("audioTracksCount=%i", file.m_nAudioStreams);
    const auto& audios = file.m_MediaInfo.AudioStreams;
    const int current = file.m_nCurrentAudioStream;
    if (file.m_nAudioStreams <= 0 || current < 0 || std::size_t(current) >= audios.size()) {
        m_FileDesc = {};
        return false;
    }
    const TAudioStreamInfo record = audios[std::size_t(current)];
    QC_LOG_INFO("audioDuration(%i)=%f", current, record.Duration);
    if (record.Duration == 0)
        return false; // the wrapper stays for the caller to look at
    CompleteMediaInfo(m_MediaInfoHolder.Info, m_nMediaInfoExist, file);
    m_strSrcAudioCodec = record.CodecName;
    m_nSrcAudioFrequency = record.SampleRate;
    m_nSrcAudioChannels = record.Channels;
    m_nSrcAudioChannelMask = record.ChannelMask;
    m_nSrcAudioBitrate = record.Bitrate;
    m_dSrcDuration = record.Duration;
    QC_LOG_INFO("SrcDuration=%f", m_dSrcDuration);
    if (close)
        m_FileDesc = {};
    return true;
}

bool CResourceAudio::OpenObject(CStorageReader& storage, const ResourceLoadOptions& options) {
    if (!CResourceObject::OpenObject(storage, options))
        return false;
    bool valid = false;
    CPropertiesReader section = storage.OpenProperties(kAudioSectionFmtid);
    if (!section.IsPropertiesFailed()) {
        std::int32_t extended = 0;
        section.ReadInt("ExtendedInfoExist", &extended);
        if (extended != 0) {
            section.ReadDouble("SrcDuration", &m_dSrcDuration);
            section.ReadString("SrcAudioCodec", &m_strSrcAudioCodec);
            section.ReadInt("SrcAudioFrequency", &m_nSrcAudioFrequency);
            section.ReadInt("SrcAudioChannels", &m_nSrcAudioChannels);
            std::int64_t mask = 0;
            if (section.ReadInt64("SrcAudioChannelMask", &mask))
                m_nSrcAudioChannelMask = std::uint64_t(mask);
            section.ReadInt64("SrcAudioBitrate", &m_nSrcAudioBitrate);
            section.ReadIntDef("MediaInfoExist", &m_nMediaInfoExist, 0);
            m_WorkArea = ReadWorkArea(section);
            valid = m_dSrcDuration > 0;
        }
    }
    if (!m_MediaInfoHolder.Info.LoadMediaInfo(storage))
        QC_LOG_WARNING("Media information block not read");
    if (!valid)
        return AssignStream(true);
    if (m_strMD5.empty())
        m_strMD5 = qc::hashes::GetFileMD5(m_strCachedFile, true);
    return true;
}

bool CResourceAudio::SaveObject(CStorageWriter& storage, const ResourceSaveOptions& options) {
    if (!CResourceObject::SaveObject(storage, options))
        return false;
    CPropertiesWriter section = storage.CreateProperties(kAudioSectionFmtid);
    if (!section.IsPropertiesFailed()) {
        section.UpdateResult(section.WriteInt("ExtendedInfoExist", 1));
        section.UpdateResult(section.WriteDouble("SrcDuration", m_dSrcDuration));
        section.UpdateResult(section.WriteString("SrcAudioCodec", m_strSrcAudioCodec));
        section.UpdateResult(section.WriteInt("SrcAudioFrequency", m_nSrcAudioFrequency));
        section.UpdateResult(section.WriteInt("SrcAudioChannels", m_nSrcAudioChannels));
        section.UpdateResult(section.WriteUInt64("SrcAudioChannelMask", m_nSrcAudioChannelMask));
        section.UpdateResult(section.WriteInt64("SrcAudioBitrate", m_nSrcAudioBitrate));
        section.UpdateResult(section.WriteIntDef("MediaInfoExist", m_nMediaInfoExist, 0));
        section.UpdateResult(WriteWorkArea(section, m_WorkArea));
    }
    const bool sectionOk = !section.IsPropertiesFailed() && section.GetResult();
    const bool blockOk = m_MediaInfoHolder.Info.SaveMediaInfo(storage);
    return sectionOk && blockOk;
}

ResourceObjectRef CResourceAudio::CreateCopy() const {
    auto copy = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(GetLibrary()));
    copy->CopyFrom(*this);
    return copy;
}

void CResourceAudio::CopyFrom(const CResourceObject& other) {
    if (const auto* audio = dynamic_cast<const CResourceAudio*>(&other);
        audio && other.IsType(kResourceAudio)) {
        m_MediaInfoHolder.Assign(audio->m_MediaInfoHolder);
        m_nMediaInfoExist = audio->m_nMediaInfoExist;
        m_dSrcDuration = audio->m_dSrcDuration;
        m_strSrcAudioCodec = audio->m_strSrcAudioCodec;
        m_nSrcAudioFrequency = audio->m_nSrcAudioFrequency;
        m_nSrcAudioChannels = audio->m_nSrcAudioChannels;
        m_nSrcAudioChannelMask = audio->m_nSrcAudioChannelMask;
        m_nSrcAudioBitrate = audio->m_nSrcAudioBitrate;
    }
    CResourceObject::CopyFrom(other);
}

void CResourceAudio::SetMediaInfo(const CResourceMediaInfo& info) {
    m_MediaInfoHolder.Assign(info);
}

void CResourceAudio::SetWorkArea(std::optional<std::pair<int, int>>&& area) {
    MoveWorkArea(m_WorkArea, area);
}
