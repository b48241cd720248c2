#pragma once
// The library item of one still picture (kind 0): its bytes decode through the image kit into a
// 32-bit canvas image that is a cache (dropped for large pictures and under memory pressure,
// decoded again from the stored stream on demand); size, format and transparency live in the
// project record {3946745D-86FC-4B4D-BB82-2D0946E62C89} so that opening a project decodes nothing.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "model/library/MediaResource.h"
#include "model/library/ResourceObject.h"
#include "pixel/image/BufferedImage.h"

// The section of an image record.
extern const FMTID kResourceImageSectionFmtid;

// Placement of a rendered map picture against its map tiles; kept unchanged for its owner.
struct ImageExtraInfo {
    std::array<double, 4> values{};
    std::string copyright; // "ExtraInfoCpyright"
    std::uint8_t flag = 0;
    std::uint16_t value = 0;
};

// SVG support the formats layer installs: recognising SVG text and rasterising a document into a
// new picture at its own size. Until a rasteriser is installed, SVG pictures are a kind not built
// yet: their records are kept as stored and they never decode.
struct SvgImageHooks {
    std::function<bool(const std::uint8_t* data, std::size_t size)> isSvgData;
    std::function<bool(const std::uint8_t* data, std::size_t size, CBufferedImage& target)>
        rasterize;
};
void SetSvgImageHooks(SvgImageHooks hooks);

class CResourceImage : public CResourceObject {
public:
    // Bit 28 of "MediaInfoExist": turn pictures upright by their EXIF orientation.
    static constexpr std::uint32_t kUseExifOrientation = 0x10000000;
    static constexpr std::uint32_t kMediaInfoBits = 0x0FFFFFFF;
    static constexpr std::int64_t kKeptPixels = 1920 * 1080;
    static constexpr int kPreviewWidth = 100, kPreviewHeight = 70;

    explicit CResourceImage(const std::shared_ptr<CResourceLibrary>& library);
    ~CResourceImage() override;

    bool OpenObject(CStorageReader& storage,
                    const qc::library::ResourceLoadOptions& options) override;
    bool SaveObject(CStorageWriter& storage,
                    const qc::library::ResourceSaveOptions& options) override;
    ResourceObjectRef CreateCopy() const override;
    void CopyFrom(const CResourceObject& other) override;
    void DescribeMedia(qc::library::ResourceMediaFacts& facts) const override;
    const CResourceMediaInfo& GetMediaInfo() const override { return m_MediaInfoHolder; }
    void SetMediaInfo(const CResourceMediaInfo& info) override { m_MediaInfoHolder.Assign(info); }
    bool HasMediaInfo() const override { return (m_nMediaInfo & kMediaInfoBits) != 0; }
    std::int64_t ReleaseCachedData() override;
    std::string GetFileExtension(int format) const override;
    bool LoadFromFile(const std::string& path) override;
    bool LoadFromStream(IStream* stream, const std::string& name) override;

    bool AssignImageStream(bool useKnownFormat);
    // Decodes the stream into target (null: a new image the caller owns); null on failure.
    static CBufferedImage* LoadRawImage(CResourceImage& resource, IStream* stream,
                                        CBufferedImage* target, bool useKnownFormat, int* format,
                                        int* transparent);
    bool EnsureImage();
    bool IsImageFormat(int code) const { return m_nImageFormat == code; }
    bool HasTransparency() const { return m_nImageHasTransparent != 0; }
    CBufferedImage& GetImage() { return m_Image; }

    const ImageExtraInfo* GetExtraInfo() const { return m_ExtraInfo.get(); }
    bool SetExtraInfo(const ImageExtraInfo& info);
    // Fills the record from an "ExtraInfo" value; false (values zeroed) when it is too short.
    static bool ReadExtraInfo(const std::vector<BYTE>& bytes, ImageExtraInfo& info);
    static std::array<BYTE, 48> WriteExtraInfo(const ImageExtraInfo& info);

    bool CreatePreviewTiles(CBufferedImage* badge, bool withBadge);
    bool HasPreviewTiles() const { return m_PreviewTiles != nullptr; }
    std::array<CBufferedImage, 3>* GetPreviewTiles() { return m_PreviewTiles.get(); }

    // The bytes below which the system counts as short of memory (the application's setting).
    static void SetLowMemoryThreshold(std::uint64_t bytes);
    static std::uint64_t GetLowMemoryThreshold();

    std::int32_t m_nImageSizeCX = 0;
    std::int32_t m_nImageSizeCY = 0;
    std::uint32_t m_nMediaInfo = kUseExifOrientation;
    std::int32_t m_nImageFormat = 0;
    std::int32_t m_nImageHasTransparent = 0;

private:
    void MakeThumbnail(CBufferedImage& picture);
    // Transparency, thumbnail and hand-over of a decoded target.
    static CBufferedImage* FinishDecode(CResourceImage& resource, CBufferedImage* target,
                                        std::unique_ptr<CBufferedImage>& owned, int* transparent);
    // A stored SVG while no rasteriser is installed.
    bool IsUnsupportedSvg() const;

    bool m_bSvgWarned = false;
    bool m_bSvgStream = false; // the medium is SVG text

    CBufferedImage m_Image;
    qc::library::MediaInfoHolder m_MediaInfoHolder;
    std::unique_ptr<ImageExtraInfo> m_ExtraInfo;
    std::unique_ptr<std::array<CBufferedImage, 3>> m_PreviewTiles;
};

// Registers kind 0 with the library.
void RegisterImageResourceKind();
