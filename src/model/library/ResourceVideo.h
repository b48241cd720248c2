#pragma once
// The video resource: one video file that timeline objects use, with what the editor needs to know
// of it without opening it again (frame size and aspect, transparency, duration, frame rate, codecs
// and bitrates, the audio format, the file's media information block), its thumbnail, the link to
// its proxy file, the timeline thumbnail cache and an optional work area. Its record adds the
// section {AB93AC73-12EC-49F2-A3E2-E6C58597A7A8}, the media information block and the proxy link.

#include <cstdint>
#include <string>
#include <vector>

#include "model/library/MediaResource.h"
#include "model/library/TimelineThumbnailCache.h"
#include "pixel/image/BufferedImage.h"

class CResourceVideo : public CMediaResource {
public:
    explicit CResourceVideo(const std::shared_ptr<CResourceLibrary>& library);
    ~CResourceVideo() override;

    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;
    void DescribeMedia(qc::library::ResourceMediaFacts& facts) const override;
    void ClearTimelineThumbnails(bool releaseFrames, bool dropRequests) override;

    bool LoadFromFile(const std::string& path) override { return LoadFromFile(path, true); }
    bool LoadFromFile(const std::string& path, bool readThumbnail);
    bool LoadFromStream(IStream* stream, const std::string& name) override;
    virtual bool AssignStream(bool close, bool readThumbnail);

    double GetSrcFramerate() const { return m_dSrcFramerate; }
    const std::string& GetSrcVideoCodec() const { return m_strSrcVideoCodec; }
    std::int64_t GetSrcVideoBitrate() const { return m_nSrcVideoBitrate; }
    int GetImageHasTransparent() const { return m_bHasTransparent; }
    int GetUseDisplayMatrix() const { return m_bUseDisplayMatrix; }
    void SetUseDisplayMatrix(int use) { m_bUseDisplayMatrix = use; }
    // The frames of the timeline's thumbnail strips; lives as long as the resource.
    qc::library::TimelineThumbnailCache& GetTimelineThumbnails() { return m_TimelineThumbnails; }
    std::string GetAngle() const { return m_MediaInfoHolder.Info.Angle; }
    std::string GetCameraName() const;
    std::string GetTimeCode() const;
    bool IsHDRStream(int videoStream) const;

    // The link to the proxy file: section {17CF54CF-C51E-4689-AD96-C901EBFBB0FA}, "ProxyFile" and
    // "ProxyMD5Hash". Saving writes nothing, and succeeds, when the path is empty or the file gone.
    void LoadProxyLink(CStorageReader& storage);
    bool SaveProxyLink(CStorageWriter& storage) const;
    const std::string& GetProxyFile() const { return m_strProxyFile; }
    const std::string& GetProxyMD5() const { return m_strProxyMD5; }
    void SetProxyLink(const std::string& path, const std::string& md5) {
        m_strProxyFile = path;
        m_strProxyMD5 = md5;
    }

    int m_nImageSizeCX = 0;
    int m_nImageSizeCY = 0;
    int m_nImageAspectCX = 0;
    int m_nImageAspectCY = 0;

protected:
    // The open wrapper's current video stream record (the track count and its duration are
    // logged); null, with the wrapper dropped, when there is none.
    const TVideoStreamInfo* CurrentVideoRecord();
    // Transparency, size, aspect, duration and frame rate from the record, logged.
    void TakeVideoRecord(const TVideoStreamInfo& record);

    int m_bHasTransparent = 0;
    double m_dSrcFramerate = 30.0;

private:
    bool ReadThumbnail();
    // The section's own described keys, in the order they are written.
    std::vector<qc::keyed::Field> OwnFields();

    std::string m_strProxyFile;
    std::string m_strProxyMD5;
    qc::library::TimelineThumbnailCache m_TimelineThumbnails;
    int m_bUseDisplayMatrix = 1;
    std::string m_strSrcVideoCodec;
    std::int64_t m_nSrcVideoBitrate = 0;
};
