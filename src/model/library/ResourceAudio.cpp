/*
 * Keeps a sound as a library resource: it takes the source from a file or stream, gets its
 * duration and stream facts through the media layer, and stores them in a record. Both loaders
 * hand the source to the resource first and then call AssignStream, which reads the facts.
 * OpenObject relies on the recorded duration when it is positive and otherwise goes through
 * AssignStream as well.
 */
#include "model/library/ResourceAudio.h"

#include "base/digest/Hashes.h"
#include "model/library/ResourceLibrary.h"
#include "platform/win/Log.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::library;

namespace {
const FMTID kAudioSectionFmtid = *GuidFromString("{5273A190-1DA3-4B97-BDD8-1C47D9E5D276}");
} // namespace

CResourceAudio::CResourceAudio(const std::shared_ptr<CResourceLibrary>& library)
    : CMediaResource(library) {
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

// Without a usable current audio stream the wrapper is dropped. With a zero duration it stays,
// even if close is set, and the duration and audio facts held before are left as they were.
bool CResourceAudio::AssignStream(bool close) {
    m_FileDesc = OpenResourceFile(*this, "audio", close, nullptr, 0x01010000);
    if (!m_FileDesc)
        return false;
    CFileDesc& file = *m_FileDesc;
    QC_LOG_INFO("audioTracksCount=%i", file.m_nAudioStreams);
    const auto& audios = file.m_MediaInfo.AudioStreams;
    const int current = file.m_nCurrentAudioStream;
    if (file.m_nAudioStreams <= 0 || current < 0 || std::size_t(current) >= audios.size()) {
        m_FileDesc = {};
        return false;
    }
    // Copied, so the values don't depend on the wrapper, which may be released below.
    const TAudioStreamInfo record = audios[std::size_t(current)];
    QC_LOG_INFO("audioDuration(%i)=%f", current, record.Duration);
    if (record.Duration == 0)
        return false; // the wrapper stays for the caller to look at
    CompleteMediaInfo(m_MediaInfoHolder.Info, m_nMediaInfoExist, file);
    m_Audio.Take(record);
    m_dSrcDuration = record.Duration;
    QC_LOG_INFO("SrcDuration=%f", m_dSrcDuration);
    if (close)
        m_FileDesc = {};
    return true;
}

// Loading and saving share this table, so the key cannot differ between them. It points at the
// member and must not outlive the resource.
std::vector<qc::keyed::Field> CResourceAudio::OwnFields() {
    return {qc::keyed::Field("SrcDuration", &m_dSrcDuration)};
}

bool CResourceAudio::OpenObject(CStorageReader& storage, const ResourceLoadOptions& options) {
    if (!CResourceObject::OpenObject(storage, options))
        return false;
    bool valid = false;
    CPropertiesReader section = storage.OpenProperties(kAudioSectionFmtid);
    if (!section.IsPropertiesFailed()) {
        if (LoadDescribed(section, OwnFields())) {
            valid = m_dSrcDuration > 0;
        }
    }
    // Read before the fallback, since AssignStream completes this same information. A failure here
    // is only logged.
    if (!m_MediaInfoHolder.Info.LoadMediaInfo(storage))
        QC_LOG_WARNING("Media information block not read");
    if (!valid)
        return AssignStream(true);
    // Reached only when the recorded duration was usable; a digest already present is not computed
    // again.
    if (m_strMD5.empty())
        m_strMD5 = qc::hashes::GetFileMD5(m_strCachedFile, true);
    return true;
}

bool CResourceAudio::SaveObject(CStorageWriter& storage, const ResourceSaveOptions& options) {
    if (!CResourceObject::SaveObject(storage, options))
        return false;
    CPropertiesWriter section = storage.CreateProperties(kAudioSectionFmtid);
    if (!section.IsPropertiesFailed()) {
        SaveDescribed(section, OwnFields());
    }
    const bool sectionOk = !section.IsPropertiesFailed() && section.GetResult();
    // Attempted even if the section failed, but success needs both.
    const bool blockOk = m_MediaInfoHolder.Info.SaveMediaInfo(storage);
    return sectionOk && blockOk;
}

ResourceObjectRef CResourceAudio::CreateCopy() const {
    auto copy = MyMem::TRefPtr<CResourceAudio>::Adopt(new CResourceAudio(GetLibrary()));
    copy->CopyFrom(*this);
    return copy;
}

// Another kind of resource passes on only what the base class copies. An open wrapper is not taken
// over here.
void CResourceAudio::CopyFrom(const CResourceObject& other) {
    if (const auto* audio = dynamic_cast<const CResourceAudio*>(&other);
        audio && other.IsType(kResourceAudio)) {
        m_MediaInfoHolder.Assign(audio->m_MediaInfoHolder);
        m_nMediaInfoExist = audio->m_nMediaInfoExist;
        m_dSrcDuration = audio->m_dSrcDuration;
        m_Audio = audio->m_Audio;
    }
    CResourceObject::CopyFrom(other);
}
