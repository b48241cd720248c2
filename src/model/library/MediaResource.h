#pragma once
// What the video and the audio resources share: the media-file wrapper they open the file through,
// the staged completion of the stored media information block, the held file of a load, and the
// work area of the stored record.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "model/filedesc/FileDesc.h"
#include "model/library/ResourceObject.h"
#include "platform/win/RefCounted.h"

class CPropertiesReader;
namespace qc::keyed {
class Field;
}
struct secuence_write_t;
template <class Tag> class CPropertiesWriter_T;

namespace qc::library {

using FileDescRef = qc::TRef<CFileDesc>;
using WorkArea = std::optional<std::pair<int, int>>;

// The profile manager the wrappers of the resources are made with: the program's converter
// engine installs its own; until then the default decode colour space serves.
IFileDescProfileManager* GetConverterEngine();
void SetConverterEngine(IFileDescProfileManager* engine);

// The media information block as a kind's media description.
struct MediaInfoHolder : CResourceMediaInfo {
    TMediaInfo Info;
    // A copy of another holder's block without media-layer objects; other descriptions are left.
    void Assign(const CResourceMediaInfo& other) {
        if (const auto* holder = dynamic_cast<const MediaInfoHolder*>(&other)) {
            Info = holder->Info;
            Info.ReleaseStreamObjects();
        }
    }
};

// A new wrapper on the converter engine; empty when it has no media-file object.
FileDescRef CreateResourceFileDesc();

// Opens the resource's cached file through a new wrapper (the MD5 is taken first when empty); the
// kind names the resource in the log. Empty when the wrapper cannot be made or the open fails.
FileDescRef OpenResourceFile(CResourceObject& resource, const char* kind, bool close,
                             media::Object* document, DWORD flags);

// The source audio facts of a video or a sound, with their keys in the stored sections.
struct SourceAudioFacts {
    std::string Codec;
    int Frequency = 0;
    int Channels = 0;
    std::uint64_t ChannelMask = 0;
    std::int64_t Bitrate = 0;

    void Take(const TAudioStreamInfo& record);
    // The keys, in the order they are written.
    std::vector<qc::keyed::Field> Fields();
};

// Completes the block from the opened file's: stage 1 copies the file's block when the stage is 0
// or the stream counts differ, stage 2 takes the colour values and content flags, stage 3 the
// chapters when the block has none. The stage ends at 3.
void CompleteMediaInfo(TMediaInfo& block, int& stage, const CFileDesc& file);

// The start of a load from a file: resets the resource, names it by the path, holds the file open
// for reading and takes its size and volume. False when the file cannot be held.
bool HoldMediaFile(CResourceObject& resource, const std::string& path);
// The start of a load from a stream: the resource's medium becomes a memory copy of the stream,
// named by the name. False when the copy fails.
bool TakeMediaStream(CResourceObject& resource, IStream* stream, const std::string& name);

// "WorkArea": exactly two 32-bit integers, else none.
WorkArea ReadWorkArea(CPropertiesReader& section);
template <class Writer> bool WriteWorkArea(Writer& section, const WorkArea& area) {
    if (!area)
        return true;
    const std::int32_t values[2] = {area->first, area->second};
    return section.WriteIntArray("WorkArea", values, 2);
}
// Takes the area when it holds one, clears the target otherwise; the argument is emptied.
inline void MoveWorkArea(WorkArea& target, WorkArea& area) {
    target = area;
    area.reset();
}

} // namespace qc::library

// What the video and the sound resource share: the held media file, the stored media information
// block and how far it is complete, the source's duration, its audio facts and the work area.
class CMediaResource : public CResourceObject {
public:
    explicit CMediaResource(const std::shared_ptr<CResourceLibrary>& library)
        : CResourceObject(library) {}

    const CResourceMediaInfo& GetMediaInfo() const override { return m_MediaInfoHolder; }
    void SetMediaInfo(const CResourceMediaInfo& info) override { m_MediaInfoHolder.Assign(info); }
    bool HasMediaInfo() const override { return m_nMediaInfoExist != 0; }
    bool CarriesCameraTelemetry() const override {
        return m_nObjectType == kResourceVideo && (m_MediaInfoHolder.Info.ContentFlags & 1) != 0;
    }
    double GetDuration() const override { return m_dSrcDuration; }
    // The source's audio facts.
    void DescribeMedia(qc::library::ResourceMediaFacts& facts) const override;
    std::optional<std::pair<int, int>> GetWorkArea() const override { return m_WorkArea; }
    void SetWorkArea(std::optional<std::pair<int, int>>&& area) override {
        qc::library::MoveWorkArea(m_WorkArea, area);
    }

    qc::library::FileDescRef GetFileDesc() const { return m_FileDesc; }
    void ReleaseFileDesc() { m_FileDesc = {}; }
    const TMediaInfo& GetMediaInfoBlock() const { return m_MediaInfoHolder.Info; }
    int GetMediaInfoVersion() const { return m_nMediaInfoExist; }

    const std::string& GetSrcAudioCodec() const { return m_Audio.Codec; }
    int GetSrcAudioFrequency() const { return m_Audio.Frequency; }
    int GetSrcAudioChannels() const { return m_Audio.Channels; }
    std::uint64_t GetSrcAudioChannelMask() const { return m_Audio.ChannelMask; }
    std::int64_t GetSrcAudioBitrate() const { return m_Audio.Bitrate; }

protected:
    // The described part of the kind's section: "ExtendedInfoExist", the kind's own keys, the
    // source audio facts, "MediaInfoExist" and the work area. Loading reads the rest only when
    // "ExtendedInfoExist" is set, and tells whether it was.
    bool LoadDescribed(CPropertiesReader& section, std::vector<qc::keyed::Field> own);
    void SaveDescribed(CPropertiesWriter_T<secuence_write_t>& section,
                       std::vector<qc::keyed::Field> own);

    qc::library::FileDescRef m_FileDesc;
    qc::library::MediaInfoHolder m_MediaInfoHolder;
    int m_nMediaInfoExist = 0;
    double m_dSrcDuration = 0;
    qc::library::SourceAudioFacts m_Audio;
    std::optional<std::pair<int, int>> m_WorkArea;
};
