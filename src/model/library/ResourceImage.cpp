/*
 * Decodes the stored bytes of one picture into a canvas image and keeps that image as a cache
 * beside the facts that go into the project record. Loading a file or stream replaces the medium
 * and decodes it at once, through AssignImageStream, LoadRawImage and FinishDecode. Opening a
 * record decodes only when it holds no usable size, and EnsureImage decodes later on demand.
 * ReleaseCachedData and CreatePreviewTiles can drop the picture again, so call EnsureImage before
 * reading GetImage. The low-memory limit and the SVG callbacks are shared by all image resources.
 */
#include "model/library/ResourceImage.h"

#include "model/library/ResourceInfo.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <utility>

#include "base/digest/Hashes.h"
#include "base/fsutil/Paths.h"
#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "base/sysinfo/MemoryStatus.h"
#include "base/thumbnail/FitSize.h"
#include "model/library/ResourceLibrary.h"
#include "platform/imagekit/ImageKit.h"
#include "platform/win/Log.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/Properties.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

const FMTID kResourceImageSectionFmtid = *GuidFromString("{3946745D-86FC-4B4D-BB82-2D0946E62C89}");

namespace {

constexpr const char* kCameraRawExtensions =
    "*.dng;*.crw;*.cr2;*.cr3;*.raf;*.nef;*.nrw;*.orf;*.raw;*.rw2;*.arw;*.srf;*.sr2;*.dcr;*.kdc;"
    "*.raw;*.rwl;*.dng;*.3fr;*.mrw;*.ari;*.dpx;*.bay;*.erf;*.srw;*.mef;*.ptx;*.pef;*.r3d;*.x3f";

// Extensions of the format codes 1 to 18 and 100 to 102 (empty: the file's own).
const char* ExtensionOfFormat(int format) {
    static const char* const kKit[] = {"",     ".bmp", ".gif", ".jpg", ".png", ".ico", ".tif",
                                       ".tga", ".pcx", ".wbm", ".wmf", ".jp2", ".jpc", ".pgx",
                                       ".pnm", ".ras", ".jbg", "",     ".ska"};
    // The bounds match the table, whose last index is 18. Code 4 gives ".png", while 17 gives an
    // empty text and so falls back like an unknown code.
    if (format >= 1 && format <= 18)
        return kKit[format];
    switch (format) {
    case imgkit::kFormatSvg:
        return ".svg";
    case imgkit::kFormatWebP:
        return ".webp";
    case imgkit::kFormatHeif:
        return ".heic";
    default:
        return "";
    }
}

bool IsCameraRawExtension(const std::string& extension) {
    if (extension.empty())
        return false;
    std::string lower;
    // The cast to unsigned char is needed because tolower is undefined for negative values, which
    // a plain char can hold for bytes above 127.
    for (char c : extension)
        lower += char(std::tolower(static_cast<unsigned char>(c)));
    return std::strstr(kCameraRawExtensions, lower.c_str()) != nullptr;
}

// The starting limit is 512 * 2^20 = 536,870,912 bytes. It is atomic because it can be set while
// another thread is in ReleaseCachedData.
std::atomic<std::uint64_t> g_LowMemoryThreshold{std::uint64_t(512) << 20};

std::mutex g_SvgLock;
SvgImageHooks g_Svg;

// Returns a copy, so the lock is held only while copying. The callbacks then run without it, and a
// decode under way keeps its set even if SetSvgImageHooks installs another.
SvgImageHooks SvgHooks() {
    std::lock_guard lock(g_SvgLock);
    return g_Svg;
}

} // namespace

void SetSvgImageHooks(SvgImageHooks hooks) {
    std::lock_guard lock(g_SvgLock);
    g_Svg = std::move(hooks);
}

bool CResourceImage::IsUnsupportedSvg() const {
    // Either the stored format or an earlier failed decode marks the medium as SVG. The hooks are
    // asked on each call, so the answer turns false as soon as a rasteriser is installed.
    return (m_bSvgStream || m_nImageFormat == imgkit::kFormatSvg) && !SvgHooks().rasterize;
}

CResourceImage::CResourceImage(const std::shared_ptr<CResourceLibrary>& library)
    : CResourceObject(library) {
    m_nObjectType = kResourceImage;
    m_bObjectInStream = 1;
}

CResourceImage::~CResourceImage() = default;

void CResourceImage::SetLowMemoryThreshold(std::uint64_t bytes) {
    g_LowMemoryThreshold = bytes;
}

std::uint64_t CResourceImage::GetLowMemoryThreshold() {
    return g_LowMemoryThreshold.load();
}

ResourceObjectRef CResourceImage::CreateCopy() const {
    auto copy = MyMem::TRefPtr<CResourceImage>::Adopt(new CResourceImage(GetLibrary()));
    copy->CopyFrom(*this);
    return copy;
}

void CResourceImage::CopyFrom(const CResourceObject& other) {
    // An object of another kind skips this block and passes on only what the base class copies.
    // The decoded picture and the preview tiles are not taken over, so a new copy starts without
    // them.
    if (const auto* image = dynamic_cast<const CResourceImage*>(&other)) {
        m_MediaInfoHolder.Assign(image->m_MediaInfoHolder);
        m_nMediaInfo = image->m_nMediaInfo;
        m_nImageSizeCX = image->m_nImageSizeCX;
        m_nImageSizeCY = image->m_nImageSizeCY;
        m_nImageFormat = image->m_nImageFormat;
        m_nImageHasTransparent = image->m_nImageHasTransparent;
        // The extra information is duplicated because each resource owns its own; a source without
        // any clears what the target had.
        m_ExtraInfo =
            image->m_ExtraInfo ? std::make_unique<ImageExtraInfo>(*image->m_ExtraInfo) : nullptr;
    }
    CResourceObject::CopyFrom(other);
}

std::string CResourceImage::GetFileExtension(int format) const {
    // Here -1 stands for the picture's current format. A code without an extension goes to the
    // base class, which is how LoadRawImage gets the file's own extension by passing 0.
    const std::string own = ExtensionOfFormat(format == -1 ? m_nImageFormat : format);
    return own.empty() ? CResourceObject::GetFileExtension(format) : own;
}

bool CResourceImage::LoadFromFile(const std::string& path) {
    QC_LOG_INFO("Opening image file: %s", path.c_str());
    ResetFileData();
    m_strCachedFile = path;
    m_strSourceFile = m_strCachedFile;
    IStreamPtr stream;
    if (FAILED(LoadFileToStream(path, stream)) || !stream)
        return false;
    m_MediaStream = stream;
    m_nMediaSize = static_cast<std::int64_t>(GetStreamSize(m_MediaStream.get()));
    UpdateVolumeNumber();
    std::string name, extension;
    qc::fsutil::SplitPath(path, nullptr, nullptr, &name, &extension);
    // The file name must be set before decoding, because LoadRawImage asks the resource for its
    // extension and names the file in its SVG warning.
    m_strFileName = name + extension;
    return AssignImageStream(false);
}

bool CResourceImage::LoadFromStream(IStream* stream, const std::string& name) {
    QC_LOG_INFO("Opening image stream: %s", name.c_str());
    ResetFileData();
    if (stream) {
        m_nMediaSize = static_cast<std::int64_t>(GetStreamSize(stream));
        STATSTG stat;
        if (SUCCEEDED(stream->Stat(&stat, 0)) && !stat.name.empty())
            m_strSourceFile = name;
    }
    m_strCachedFile = name;
    // The resource keeps its own memory copy, so later decodes do not depend on the caller's
    // stream or its position.
    IStreamPtr copy;
    if (FAILED(CloneStreamToMemory(stream, &copy)))
        return false;
    m_MediaStream = copy;
    UpdateVolumeNumber();
    m_strFileName = name;
    return AssignImageStream(false);
}

bool CResourceImage::AssignImageStream(bool useKnownFormat) {
    QC_LOG_INFO("Assign image stream: start");
    // The format member is both input and output: it is read as the known format when
    // useKnownFormat is set, and overwritten once a decode succeeds. A failed decode returns
    // before the sizes are assigned, so the earlier ones stay.
    if (!LoadRawImage(*this, m_MediaStream.get(), &m_Image, useKnownFormat, &m_nImageFormat,
                      &m_nImageHasTransparent)) {
        QC_LOG_WARNING("File opening error");
        return false;
    }
    m_nImageSizeCX = m_Image.Width();
    m_nImageSizeCY = m_Image.Height();
    QC_LOG_INFO("ImageSize=%ix%i", m_nImageSizeCX, m_nImageSizeCY);
    return true;
}

CBufferedImage* CResourceImage::LoadRawImage(CResourceImage& resource, IStream* stream,
                                             CBufferedImage* target, bool useKnownFormat,
                                             int* format, int* transparent) {
    if (!stream) {
        QC_LOG_WARNING("Image decode: stream is null");
        return nullptr;
    }
    QC_LOG_INFO("ObjectCachedFile: %s", resource.m_strCachedFile.c_str());
    QC_LOG_INFO("Image decode: start");
    // Zero means that the format is to be detected. A stored format of 0 therefore leads to
    // detection even when the caller asks for the known one.
    const int known = useKnownFormat && format ? *format : 0;
    CHeapBuffer buffer;
    const ULONGLONG size = GetStreamSize(stream);
    // The size limit is tested first, so the conversion to size_t and the addition work on a
    // bounded number. The extra 66 bytes belong to the buffer only; hashing and decoding use the
    // stream's length.
    if (size > kMaxWholeStreamBytes || !buffer.Allocate(std::size_t(size) + 2 + 64)) {
        QC_LOG_WARNING("Memory allocation failed");
        return nullptr;
    }
    if (FAILED(ReadStreamToHeap(stream, buffer))) {
        QC_LOG_WARNING("Image decode failed");
        return nullptr;
    }
    const std::uint8_t* data = buffer.Get();
    const std::size_t length = std::size_t(size);
    // The hash is computed once and then kept, so decoding again on demand does not repeat the
    // work.
    if (resource.m_strMD5.empty())
        resource.m_strMD5 = qc::hashes::MD5HexOfBuffer(data, length);
    QC_LOG_INFO("MD5Hash=%s", resource.m_strMD5.c_str());

    const SvgImageHooks svg = SvgHooks();
    if ((known == 0 || known == imgkit::kFormatSvg) && svg.isSvgData &&
        svg.isSvgData(data, length)) {
        // SVG text is never handed to the other decoders.
        if (!svg.rasterize) {
            QC_LOG_WARNING("SVG images are not supported yet: %s", resource.m_strFileName.c_str());
            resource.m_bSvgStream = true;
            return nullptr;
        }
        // When the caller gives no target, owned holds the new image, so that each failure return
        // frees it.
        std::unique_ptr<CBufferedImage> owned;
        if (!target) {
            owned = std::make_unique<CBufferedImage>();
            target = owned.get();
        }
        target->Release();
        if (!svg.rasterize(data, length, *target)) {
            QC_LOG_ERROR("SVG decode failed");
            return nullptr;
        }
        QC_LOG_INFO("SVG image Size=%ix%i", target->Width(), target->Height());
        if (format)
            *format = imgkit::kFormatSvg;
        return FinishDecode(resource, target, owned, transparent);
    }

    // Reaching this point with the SVG code as known format means the bytes were not recognised as
    // SVG. No other decoder is tried then, and the call fails.
    imgkit::Picture picture;
    bool decoded = false;
    if (known != imgkit::kFormatSvg) {
        // The file's extension is the only hint for camera raw, so that decoder goes first for
        // such names. If it refuses the bytes, normal detection follows, and a PNG named x.cr2
        // still opens as PNG.
        if (known == 0 && IsCameraRawExtension(resource.GetFileExtension(0)))
            decoded = imgkit::Decode(data, length, imgkit::kFormatRaw, picture);
        if (!decoded)
            decoded = imgkit::Decode(data, length, known, picture);
    }
    if (!decoded) {
        QC_LOG_WARNING("Image decode failed");
        return nullptr;
    }
    // Orientation 1 means upright. The turn happens before the canvas is created, so the recorded
    // size is that of the turned picture: 40 by 30 with orientation 6 becomes 30 by 40.
    int orientation = 1;
    if ((resource.m_nMediaInfo & kUseExifOrientation) && !picture.exif.empty() &&
        imgkit::ReadExifOrientation(picture.exif.data(), picture.exif.size(), orientation))
        imgkit::ApplyOrientation(picture, orientation);
    if (picture.format == imgkit::kFormatWebP)
        QC_LOG_INFO("WebP image Size=%ix%i", picture.width, picture.height);
    else
        QC_LOG_INFO("Image Type=%u, Size=%ix%i, Pitch=%u, Number colors=%u, BPP=%u, Color type=%u",
                    unsigned(picture.format), picture.width, picture.height, picture.pitch,
                    picture.paletteSize, picture.bitsPerPixel, picture.colorType);

    std::unique_ptr<CBufferedImage> owned;
    if (!target) {
        owned = std::make_unique<CBufferedImage>();
        target = owned.get();
    }
    // The old picture goes only after decoding has succeeded, so bytes that the image kit cannot
    // decode leave target as it was.
    target->Release();
    if (!target->Create(picture.width, picture.height, 32, false)) {
        QC_LOG_ERROR("Image allocation failed");
        return nullptr;
    }
    target->CopyFromPixels(picture.bgra.data(), picture.width * 4, false);
    // The format is written only now, so a failed decode leaves the stored code for the next
    // attempt.
    if (format)
        *format = picture.format;
    return FinishDecode(resource, target, owned, transparent);
}

CBufferedImage* CResourceImage::FinishDecode(CResourceImage& resource, CBufferedImage* target,
                                             std::unique_ptr<CBufferedImage>& owned,
                                             int* transparent) {
    if (transparent) {
        *transparent = target->HasTransparency() ? 1 : 0;
        QC_LOG_INFO("Image HasTransparent=%i", *transparent);
    }
    // An id of -1 means there is no thumbnail icon yet. Later decodes of the same medium then skip
    // this work.
    if (resource.m_nThumbnailImageID == -1)
        resource.MakeThumbnail(*target);
    // On success the raw pointer passes to the caller. With a caller's own target, owned is empty
    // and the release does nothing.
    owned.release();
    return target;
}

void CResourceImage::MakeThumbnail(CBufferedImage& picture) {
    const auto [boxWidth, boxHeight] = GetThumbnailSize();
    const auto [width, height] = qc::thumbnail::FitSizeKeepingAspect(
        picture.Width(), picture.Height(), boxWidth, boxHeight, 1280);
    if (width <= 0 || height <= 0)
        return;
    CBufferedImage thumbnail;
    if (!thumbnail.CreateDIB(width, height, 32))
        return;
    picture.StretchTo(thumbnail, 8);
    // The old stream goes first, so a failed encoding or a format other than 3 and 4 leaves none.
    // The icon below is still added in those cases.
    m_ThumbnailStream.reset();
    std::vector<std::uint8_t> encoded;
    const std::uint8_t* pixels = thumbnail.GetBits();
    const int format = GetThumbnailFormat();
    if (format == 4) {
        if (imgkit::EncodePng(pixels, width, height, thumbnail.Stride(), encoded)) {
            m_ThumbnailStream = MemoryStream::Create(std::string(encoded.begin(), encoded.end()));
            if (!HasPngSignature(m_ThumbnailStream.get()))
                QC_LOG_ERROR("Invalid ThumbnailImage header");
        } else {
            QC_LOG_ERROR("Can't save ThumbnailImage = %d", 0);
        }
    } else if (format == 3) {
        if (imgkit::EncodeJpeg(pixels, width, height, thumbnail.Stride(), 70, encoded))
            m_ThumbnailStream = MemoryStream::Create(std::string(encoded.begin(), encoded.end()));
        else
            QC_LOG_ERROR("Can't save ThumbnailImage");
    }
    if (thumbnail.Pixels()) {
        if (auto store = GetImageManager()) {
            m_nThumbnailImageID = store->AddIcon(thumbnail);
            QC_LOG_INFO("ThumbnailImageID=%i", m_nThumbnailImageID);
        }
    }
}

std::int64_t CResourceImage::ReleaseCachedData() {
    std::lock_guard lock(m_Lock);
    // With neither pixels nor a texture there is nothing to free, and the result is 0 even when
    // memory is short.
    if (!m_Image.Pixels() && m_Image.TextureId() <= 0)
        return 0;
    std::int64_t result = 0;
    // Returns 1 for a release because of low memory, 2 because of size, and 0 when the picture
    // stays. The cast keeps the product from overflowing 32 bits. Exactly 1920 * 1080 = 2,073,600
    // pixels are kept, while 1921 * 1080 = 2,074,680 are dropped.
    if (qc::sysinfo::IsLowMemory(g_LowMemoryThreshold.load()))
        result = 1;
    else if (std::int64_t(m_nImageSizeCX) * m_nImageSizeCY > kKeptPixels)
        result = 2;
    if (result)
        m_Image.Release();
    return result;
}

bool CResourceImage::EnsureImage() {
    // The same lock as in ReleaseCachedData covers the test and the decode, so the two calls
    // cannot interleave.
    std::lock_guard lock(m_Lock);
    if (m_Image.Pixels() || m_Image.TextureId() > 0)
        return true;
    if (IsUnsupportedSvg()) {
        if (!m_bSvgWarned)
            QC_LOG_WARNING("SVG images are not supported yet: %s", GetNameWithID().c_str());
        // The flag limits the warning to one per resource, however often the picture is asked for.
        m_bSvgWarned = true;
        return false;
    }
    return AssignImageStream(true);
}

bool CResourceImage::SetExtraInfo(const ImageExtraInfo& info) {
    m_ExtraInfo = std::make_unique<ImageExtraInfo>(info);
    return m_ExtraInfo != nullptr;
}

bool CResourceImage::ReadExtraInfo(const std::vector<BYTE>& bytes, ImageExtraInfo& info) {
    // The fields in order; each needs the bytes up to its end.
    if (bytes.size() < 35) {
        info.values = {};
        return false;
    }
    std::memcpy(info.values.data(), bytes.data(), 32);
    info.flag = bytes[32];
    // The low byte comes first: 0xEF at 33 and 0xBE at 34 give 0xBEEF. WriteExtraInfo must keep
    // the same order.
    info.value = std::uint16_t(bytes[33] | bytes[34] << 8);
    return true;
}

std::array<BYTE, 48> CResourceImage::WriteExtraInfo(const ImageExtraInfo& info) {
    // Bytes 35 to 47 stay zero, as the fields end before them.
    std::array<BYTE, 48> bytes{};
    std::memcpy(bytes.data(), info.values.data(), 32);
    bytes[32] = info.flag;
    bytes[33] = BYTE(info.value & 0xFF);
    bytes[34] = BYTE(info.value >> 8);
    return bytes;
}

bool CResourceImage::CreatePreviewTiles(CBufferedImage* badge, bool withBadge) {
    // Tiles are built once. Later calls return them unchanged and ignore their badge arguments.
    if (m_PreviewTiles)
        return true;
    if (!EnsureImage())
        return false;
    // The tiles are built in a local array and handed over at the end, so a failure leaves the
    // member null and the next call tries again.
    auto tiles = std::make_unique<std::array<CBufferedImage, 3>>();
    for (auto& tile : *tiles)
        if (!tile.CreateDIB(kPreviewWidth, kPreviewHeight, 32))
            return false;
    m_Image.StretchTo((*tiles)[0], 4);
    m_Image.Release();
    // The badge goes in before the grey pass, so the grey tiles show it too. A 10 by 10 badge
    // lands at 90, 60, the bottom-right corner.
    if (withBadge && badge && badge->Pixels())
        badge->FastBlendToCPU((*tiles)[0], kPreviewWidth - badge->Width(),
                              kPreviewHeight - badge->Height());
    for (int y = 0; y < kPreviewHeight; ++y) {
        const std::uint8_t* src = (*tiles)[0].GetBits() + std::ptrdiff_t(y) * (*tiles)[0].Stride();
        for (int t = 1; t < 3; ++t) {
            std::uint8_t* dst = (*tiles)[t].GetBits() + std::ptrdiff_t(y) * (*tiles)[t].Stride();
            for (int x = 0; x < kPreviewWidth; ++x) {
                const auto* p = src + x * 4;
                // Pixels are stored as blue, green, red, alpha. The weights add up to 256, so
                // white stays 255 after the shift, and pure red gives 54 * 255 >> 8 = 53.
                const auto grey = std::uint8_t((19 * p[0] + 183 * p[1] + 54 * p[2]) >> 8);
                dst[x * 4] = dst[x * 4 + 1] = dst[x * 4 + 2] = grey;
                dst[x * 4 + 3] = p[3];
            }
        }
    }
    m_PreviewTiles = std::move(tiles);
    return true;
}

namespace {

// The described keys of the image section, in the order they are written.
std::vector<qc::keyed::Field> ImageFields(CResourceImage& r) {
    using qc::keyed::Field;
    // One list serves loading and saving, so the key names cannot drift apart. The fields point
    // into r, which must outlive them.
    return {Field("ImageSizeCX", &r.m_nImageSizeCX), Field("ImageSizeCY", &r.m_nImageSizeCY),
            Field("ImageFormat", &r.m_nImageFormat),
            Field("ImageHasTransparent", &r.m_nImageHasTransparent),
            Field("MediaInfoExist", &r.m_nMediaInfo, 0).Signed()};
}

// The picture's extra information and its copyright line.
std::vector<qc::keyed::Field> ExtraInfoFields(std::vector<BYTE>& bytes, std::string& copyright,
                                              bool* found) {
    using qc::keyed::Field;
    return {Field("ExtraInfo", &bytes).Found(found), Field("ExtraInfoCpyright", &copyright, "")};
}

} // namespace

bool CResourceImage::OpenObject(CStorageReader& storage,
                                const qc::library::ResourceLoadOptions& options) {
    if (!CResourceObject::OpenObject(storage, options))
        return false;
    bool valid = false;
    CPropertiesReader section = storage.OpenProperties(kResourceImageSectionFmtid);
    if (!section.IsPropertiesFailed()) {
        std::int32_t extended = 0;
        if (section.ReadInt("ExtendedInfoExist", &extended) && extended) {
            qc::keyed::LoadFields(section, ImageFields(*this));
            // A size of zero counts as not described, which sends the record to the decode below.
            valid = m_nImageSizeCX != 0 && m_nImageSizeCY != 0;
        }
        std::vector<BYTE> bytes;
        std::string copyright;
        bool hasInfo = false;
        qc::keyed::LoadFields(section, ExtraInfoFields(bytes, copyright, &hasInfo));
        if (hasInfo) {
            auto info = std::make_unique<ImageExtraInfo>();
            if (ReadExtraInfo(bytes, *info)) {
                info->copyright = copyright;
                if (!info->copyright.empty())
                    m_ExtraInfo = std::move(info);
            }
        }
    }
    if (!m_MediaInfoHolder.Info.LoadMediaInfo(storage))
        QC_LOG_WARNING("Media information block not read");
    // A stored SVG stays as stored until SVG pictures can be drawn.
    if (!valid && !IsUnsupportedSvg()) {
        const bool decoded = AssignImageStream(false);
        // Decoding here serves to fill in the missing facts; the picture itself stays only if
        // ReleaseCachedData finds room for it.
        ReleaseCachedData();
        // The SVG question is asked again because the failed decode may just have found SVG text.
        // Such a record still opens; other undecodable pictures make it fail.
        return decoded || IsUnsupportedSvg();
    }
    return true;
}

bool CResourceImage::SaveObject(CStorageWriter& storage,
                                const qc::library::ResourceSaveOptions& options) {
    if (!CResourceObject::SaveObject(storage, options))
        return false;
    CPropertiesWriter section = storage.CreateProperties(kResourceImageSectionFmtid);
    // The mark is written even if no size is known. OpenObject then finds zero sizes and decodes.
    section.UpdateResult(section.WriteInt("ExtendedInfoExist", 1));
    qc::keyed::SaveFields(section, ImageFields(*this));
    if (m_ExtraInfo) {
        const auto info = WriteExtraInfo(*m_ExtraInfo);
        std::vector<BYTE> bytes(info.begin(), info.end());
        std::string copyright = m_ExtraInfo->copyright;
        qc::keyed::SaveFields(section, ExtraInfoFields(bytes, copyright, nullptr));
    }
    // The block is written before the results are combined, so a failed section does not skip it,
    // and either failure makes the save fail.
    const bool blockOk = m_MediaInfoHolder.Info.SaveMediaInfo(storage);
    return section.GetResult() && blockOk;
}

void RegisterImageResourceKind() {
    RegisterResourceKind(kResourceImage, [](const std::shared_ptr<CResourceLibrary>& library) {
        return MyMem::TRefPtr<CResourceImage>::Adopt(new CResourceImage(library));
    });
}

void CResourceImage::DescribeMedia(qc::library::ResourceMediaFacts& facts) const {
    // These facts come from the members, so asking for them needs no decode.
    facts.width = m_nImageSizeCX;
    facts.height = m_nImageSizeCY;
    facts.hasTransparency = m_nImageHasTransparent != 0;
}
