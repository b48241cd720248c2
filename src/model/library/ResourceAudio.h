#pragma once
// The audio resource: one sound file with the chosen audio stream's duration and format and the
// file's media information block. Its record adds the section
// {5273A190-1DA3-4B97-BDD8-1C47D9E5D276} and the block, so a project opens without reading the
// file again.

#include <cstdint>
#include <string>

#include "model/library/MediaResource.h"

class CResourceAudio : public CResourceObject {
public:
    explicit CResourceAudio(const std::shared_ptr<CResourceLibrary>& library);
    ~CResourceAudio() override;

    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;
    const CResourceMediaInfo& GetMediaInfo() const override { return m_MediaInfoHolder; }
    void SetMediaInfo(const CResourceMediaInfo& info) override;
    bool HasMediaInfo() const override { return m_nMediaInfoExist != 0; }
    double GetDuration() const override { return m_dSrcDuration; }
    std::optional<std::pair<int, int>> GetWorkArea() const override { return m_WorkArea; }
    void SetWorkArea(std::optional<std::pair<int, int>>&& area) override;

    bool LoadFromFile(const std::string& path) override;
    bool LoadFromStream(IStream* stream, const std::string& name) override;
    bool AssignStream(bool close);

    qc::library::FileDescRef GetFileDesc() const { return m_FileDesc; }
    void ReleaseFileDesc() { m_FileDesc = {}; }

    const TMediaInfo& GetMediaInfoBlock() const { return m_MediaInfoHolder.Info; }
    int GetMediaInfoVersion() const { return m_nMediaInfoExist; }
    const std::string& GetSrcAudioCodec() const { return m_Audio.Codec; }
    int GetSrcAudioFrequency() const { return m_Audio.Frequency; }
    int GetSrcAudioChannels() const { return m_Audio.Channels; }
    std::uint64_t GetSrcAudioChannelMask() const { return m_Audio.ChannelMask; }
    std::int64_t GetSrcAudioBitrate() const { return m_Audio.Bitrate; }

private:
    qc::library::FileDescRef m_FileDesc;
    qc::library::MediaInfoHolder m_MediaInfoHolder;
    int m_nMediaInfoExist = 0;
    double m_dSrcDuration = 0;
    qc::library::SourceAudioFacts m_Audio;
    std::optional<std::pair<int, int>> m_WorkArea;
};
