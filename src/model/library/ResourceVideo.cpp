/*
 * Loads, describes, saves and copies a video resource. Loading from a file or a stream ends in
 * AssignStream, which opens the medium into m_FileDesc, copies the current video and audio stream
 * data into members, makes thumbnails and then releases the description. Opening from a project
 * takes the stored values instead and probes the medium again only when the picture size is
 * missing or the library is packed. OwnFields and ProxyLinkFields serve both reading and writing.
 * The helpers that read m_FileDesc need it to be set, and pointers into it die when it is reset.
 */
#include "model/library/ResourceVideo.h"

#include "model/library/ResourceInfo.h"

#include <cstring>
#include <ctime>

#include "base/digest/Hashes.h"
#include "base/streams/MemoryStream.h"
#include "base/streams/StreamHelper.h"
#include "base/thumbnail/ThumbnailImage.h"
#include "model/filedesc/MediaInfoStorage.h"
#include "model/library/FileCache.h"
#include "model/library/ResourceLibrary.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/win/Log.h"
#include "platform/win/WinTypes.h"
#include "storage/keyed/FieldTable.h"
#include "storage/keyed/StorageReader.h"
#include "storage/keyed/StorageWriter.h"

using namespace qc::library;

namespace {

// These ids are how the two sections are found in a saved project, so changing one makes the
// sections already written under it unreachable.
const FMTID kVideoSectionFmtid = *GuidFromString("{AB93AC73-12EC-49F2-A3E2-E6C58597A7A8}");
const FMTID kProxySectionFmtid = *GuidFromString("{17CF54CF-C51E-4689-AD96-C901EBFBB0FA}");

// The picture as PNG bytes in a new memory stream (its alpha is dropped: the picture is opaque).
bool WriteOpaquePng(CBufferedImage& image, IStreamPtr& stream) {
    // An image without bits or size is refused. ReadThumbnail relies on this to end with failure
    // when no picture was copied.
    const std::uint8_t* bits = image.GetBits();
    const int w = image.Width(), h = image.Height();
    if (!bits || w <= 0 || h <= 0)
        return false;
    qc::thumbnail::RgbImage rgb;
    rgb.width = w;
    rgb.height = h;
    // Three bytes per pixel with no row padding, unlike the source, whose rows are Stride() bytes
    // apart.
    rgb.pixels.resize(std::size_t(w) * std::size_t(h) * 3);
    for (int y = 0; y < h; ++y) {
        // Bottom-up rows: the top row is the last in memory.
        const std::uint8_t* row = bits + std::ptrdiff_t(h - 1 - y) * image.Stride();
        // The output runs from the top down. With a height of 4, output row 0 is taken from memory
        // row 3 and output row 3 from memory row 0.
        char* out = rgb.pixels.data() + std::size_t(y) * std::size_t(w) * 3;
        for (int x = 0; x < w; ++x) {
            // The source holds blue, green, red, alpha and the output wants red, green, blue, so
            // bytes 2, 1, 0 are taken and byte 3 is skipped.
            out[x * 3 + 0] = char(row[x * 4 + 2]);
            out[x * 3 + 1] = char(row[x * 4 + 1]);
            out[x * 3 + 2] = char(row[x * 4 + 0]);
        }
    }
    std::string png;
    if (!qc::thumbnail::EncodePng(rgb, png))
        return false;
    return stream->Write(png.data(), ULONG(png.size()), nullptr) >= 0;
}

} // namespace

CResourceVideo::CResourceVideo(const std::shared_ptr<CResourceLibrary>& library)
    : CMediaResource(library) {
    m_nObjectType = kResourceVideo;
    // A video is linked to its file by default instead of being embedded in the project.
    m_bObjectInStream = 0;
}

CResourceVideo::~CResourceVideo() {
    m_FileDesc = {};
}

bool CResourceVideo::LoadFromFile(const std::string& path, bool readThumbnail) {
    QC_LOG_INFO("Opening video file: %s", path.c_str());
    if (!HoldMediaFile(*this, path))
        return false;
    // The description is released after probing; what later code needs has been copied into
    // members by then.
    return AssignStream(true, readThumbnail);
}

bool CResourceVideo::LoadFromStream(IStream* stream, const std::string& name) {
    QC_LOG_INFO("Opening video stream: %s", name.c_str());
    if (!TakeMediaStream(*this, stream, name))
        return false;
    return AssignStream(true, true);
}

// Expects the medium to be in place already, with m_strCachedFile set. With close false, a
// successful call leaves m_FileDesc open for the caller. A missing video stream or a zero duration
// resets it and fails the load.
bool CResourceVideo::AssignStream(bool close, bool readThumbnail) {
    auto request = media::CreatePropertyBag();
    request->PutInt(media::keys::Operation, 0, 1);
    request->PutInt(media::keys::OperationMode, 0, 1);
    request->PutString(media::keys::FileName, 0, m_strCachedFile);
    // The key is added only to switch the display matrix off; when it is in use the request says
    // nothing about it.
    if (m_bUseDisplayMatrix == 0)
        request->PutInt(media::keys::ForceUseDisplayMatrix, 0, 0);
    m_FileDesc = OpenResourceFile(*this, "video", close, request.Get(), 0x1000000);
    if (!m_FileDesc)
        return false;
    CFileDesc& file = *m_FileDesc;
    // The pointer leads into the stream list owned by m_FileDesc, so it is valid only until the
    // description is reset.
    const TVideoStreamInfo* current = CurrentVideoRecord();
    if (!current)
        return false;
    const TVideoStreamInfo& record = *current;
    // A stream without duration is not accepted as a video. Returning here leaves the size, codec
    // and audio members as they were.
    if (record.Duration == 0) {
        m_FileDesc = {};
        return false;
    }
    const auto& audios = file.m_MediaInfo.AudioStreams;
    const int audio = file.m_nCurrentAudioStream;
    // Sound is optional: with no track or an index outside the list, m_Audio is left alone and the
    // load goes on.
    if (file.m_nAudioStreams > 0 && audio >= 0 && std::size_t(audio) < audios.size()) {
        const TAudioStreamInfo& a = audios[std::size_t(audio)];
        m_Audio.Take(a);
    }
    CompleteMediaInfo(m_MediaInfoHolder.Info, m_nMediaInfoExist, file);

    m_strSrcVideoCodec = record.CodecName;
    m_nSrcVideoBitrate = record.Bitrate;
    TakeVideoRecord(record);

    // An id of -1 means that no thumbnail image exists yet. The result is ignored on purpose of
    // the flow: a video without a readable picture still loads.
    if (readThumbnail && m_nThumbnailImageID == -1)
        ReadThumbnail();
    if (m_nThumbnailImageID == -1 || m_nSmallThumbnailImageID == -1)
        CreateThumbnailImages();
    // Has to come after the thumbnail steps, because ReadThumbnail works on the open description.
    if (close)
        m_FileDesc = {};
    return true;
}

// Gives the current stream's record, or null after resetting m_FileDesc. The index is checked
// against the list as well as the count, since the two are separate values.
const TVideoStreamInfo* CResourceVideo::CurrentVideoRecord() {
    CFileDesc& file = *m_FileDesc;
    QC_LOG_INFO("videoTracksCount=%i", file.m_nVideoStreams);
    const auto& videos = file.m_MediaInfo.VideoStreams;
    const int current = file.m_nCurrentVideoStream;
    if (file.m_nVideoStreams <= 0 || current < 0 || std::size_t(current) >= videos.size()) {
        m_FileDesc = {};
        return nullptr;
    }
    const TVideoStreamInfo& record = videos[std::size_t(current)];
    QC_LOG_INFO("videoDuration(%i)=%f", current, record.Duration);
    return &record;
}

void CResourceVideo::TakeVideoRecord(const TVideoStreamInfo& record) {
    m_bHasTransparent = m_FileDesc->m_bHasTransparent ? 1 : 0;
    m_nImageSizeCX = record.Width;
    m_nImageSizeCY = record.Height;
    // The aspect is used only when both parts are set. A 1920x1080 record with aspect 16:0
    // therefore gets 1920:1080, so the ratio never mixes the two sources.
    const bool aspect = record.AspectX != 0 && record.AspectY != 0;
    m_nImageAspectCX = aspect ? record.AspectX : record.Width;
    m_nImageAspectCY = aspect ? record.AspectY : record.Height;
    m_dSrcDuration = record.Duration;
    m_dSrcFramerate = record.FrameRate;
    QC_LOG_INFO("Image HasTransparent=%i, Aspect=%ix%i, Size=%ix%i, SrcFramerate=%f, "
                "SrcDuration=%f",
                m_bHasTransparent, m_nImageAspectCX, m_nImageAspectCY, m_nImageSizeCX,
                m_nImageSizeCY, m_dSrcFramerate, m_dSrcDuration);
}

// Decodes a picture of the current stream, turns it into PNG and keeps it as the thumbnail stream.
// Needs an open m_FileDesc and a stream index already checked by CurrentVideoRecord.
bool CResourceVideo::ReadThumbnail() {
    QC_LOG_INFO("ReadTumbnail: start");
    CFileDesc& file = *m_FileDesc;
    const int current = file.m_nCurrentVideoStream;
    CBufferedImage image;
    if (file.ReadThumbnail(current)) {
        QC_LOG_INFO("ReadTumbnail: done");
        TVideoStreamInfo& record = file.m_MediaInfo.VideoStreams[std::size_t(current)];
        if (record.Thumbnail) {
            std::int32_t pitch = 0;
            const std::uint8_t* plane = record.Thumbnail->GetPlane(0, &pitch);
            const int w = record.Thumbnail->GetWidth(), h = record.Thumbnail->GetHeight();
            if (plane && w > 0 && h > 0 && image.CreateDIB(w, h, 32) >= 0 && image.GetBits()) {
                // Copies no more than either row holds. For a width of 100 and a pitch of 384,
                // that is 384 bytes and not 400. The pitch is signed, so its absolute value gives
                // the row length while the sign still steers the row address.
                const std::size_t row =
                    std::min<std::size_t>(std::size_t(w) * 4, std::size_t(std::abs(pitch)));
                for (int y = 0; y < h; ++y)
                    std::memcpy(image.GetBits() + std::ptrdiff_t(y) * image.Stride(),
                                plane + std::ptrdiff_t(y) * pitch, row);
                image.MakeOpaque();
            }
        }
    }
    // The old thumbnail goes first, so a failure further down leaves none instead of an outdated
    // one.
    m_ThumbnailStream.reset();
    IStreamPtr stream = MemoryStream::Create();
    if (!stream) {
        QC_LOG_ERROR("Can't allocate stream");
        return false;
    }
    if (!WriteOpaquePng(image, stream)) {
        QC_LOG_ERROR("Can't save ThumbnailImage = %d", 0);
        return false;
    }
    // Writing left the position at the end; going back lets the signature check start at the first
    // byte.
    stream->Seek(0, STREAM_SEEK_SET, nullptr);
    if (!HasPngSignature(stream.get())) {
        QC_LOG_ERROR("Invalid ThumbnailImage header");
        return false;
    }
    m_ThumbnailStream = stream;
    return true;
}

namespace {

// The proxy section: the proxy file and its digest.
std::vector<qc::keyed::Field> ProxyLinkFields(std::string& file, std::string& md5) {
    // The fields hold the addresses of the caller's strings, so both must outlive the list.
    // Loading writes through them and saving reads through them.
    return {qc::keyed::Field("ProxyFile", &file), qc::keyed::Field("ProxyMD5Hash", &md5)};
}

} // namespace

std::vector<qc::keyed::Field> CResourceVideo::OwnFields() {
    using qc::keyed::Field;
    // One table for loading and saving keeps the names in step. It points into this object, and
    // the names are part of the stored format, so renaming one loses that value in existing
    // projects.
    return {Field("ImageSizeCX", &m_nImageSizeCX),
            Field("ImageSizeCY", &m_nImageSizeCY),
            Field("ImageAspectCX", &m_nImageAspectCX),
            Field("ImageAspectCY", &m_nImageAspectCY),
            Field("ImageHasTransparent", &m_bHasTransparent),
            Field("UseDisplayMatrix", &m_bUseDisplayMatrix, 1),
            Field("SrcDuration", &m_dSrcDuration),
            Field("SrcFramerate", &m_dSrcFramerate),
            Field("SrcVideoCodec", &m_strSrcVideoCodec),
            Field("SrcVideoBitrate", &m_nSrcVideoBitrate)};
}

bool CResourceVideo::OpenObject(CStorageReader& storage, const ResourceLoadOptions& options) {
    // The base goes first because it settles where the medium is; AssignStream and the digest
    // below both use m_strCachedFile.
    if (!CResourceObject::OpenObject(storage, options))
        return false;
    bool described = false;
    CPropertiesReader section = storage.OpenProperties(kVideoSectionFmtid);
    if (!section.IsPropertiesFailed()) {
        if (LoadDescribed(section, OwnFields())) {
            // If either part of the stored aspect is 0, both are replaced by the picture size,
            // giving a usable ratio such as 1280:720.
            if (m_nImageAspectCX == 0 || m_nImageAspectCY == 0) {
                m_nImageAspectCX = m_nImageSizeCX;
                m_nImageAspectCY = m_nImageSizeCY;
            }
            // Both sides of the size must be present for the stored description to count; a width
            // of 1280 with height 0 leads to a new probe below.
            described = m_nImageSizeCX != 0 && m_nImageSizeCY != 0;
        }
    }
    // Failure here is only logged, and the rest of the resource still opens.
    if (!m_MediaInfoHolder.Info.LoadMediaInfo(storage))
        QC_LOG_WARNING("Media information block not read");
    LoadProxyLink(storage);
    if (!m_strProxyFile.empty() && PathFileExists(m_strProxyFile))
        SetPathFileTime(m_strProxyFile, 2, std::time(nullptr));
    auto library = GetLibrary();
    // Probing replaces the stored values with those of the medium and decides the result.
    // GetLibrary may give null, so it is tested before the packed flag is asked.
    if (!described || (library && library->GetPackedFlag()))
        return AssignStream(true, true);
    // Hashing reads the file, so it is done only when the record brought no digest.
    if (m_strMD5.empty())
        m_strMD5 = qc::hashes::GetFileMD5(m_strCachedFile, true);
    return true;
}

bool CResourceVideo::SaveObject(CStorageWriter& storage, const ResourceSaveOptions& options) {
    if (!CResourceObject::SaveObject(storage, options))
        return false;
    CPropertiesWriter section = storage.CreateProperties(kVideoSectionFmtid);
    if (!section.IsPropertiesFailed()) {
        SaveDescribed(section, OwnFields());
    }
    const bool sectionOk = !section.IsPropertiesFailed() && section.GetResult();
    // The media block and the proxy link are still written when the section failed; the three
    // results are joined at the end, so one failure makes the whole save report false.
    const bool blockOk = m_MediaInfoHolder.Info.SaveMediaInfo(storage);
    const bool proxyOk = SaveProxyLink(storage);
    return sectionOk && blockOk && proxyOk;
}

void CResourceVideo::LoadProxyLink(CStorageReader& storage) {
    // Cleared first, so a project without a proxy section leaves an empty link and not the one
    // from before.
    m_strProxyFile.clear();
    m_strProxyMD5.clear();
    CPropertiesReader section = storage.OpenProperties(kProxySectionFmtid);
    if (section.IsPropertiesFailed())
        return;
    qc::keyed::LoadFields(section, ProxyLinkFields(m_strProxyFile, m_strProxyMD5));
}

bool CResourceVideo::SaveProxyLink(CStorageWriter& storage) const {
    // Having no proxy, or one whose file is gone, is no error: nothing is written, and the link is
    // absent when the project is opened again.
    if (m_strProxyFile.empty() || !PathFileExists(m_strProxyFile))
        return true;
    CPropertiesWriter section = storage.CreateProperties(kProxySectionFmtid);
    if (section.IsPropertiesFailed())
        return false;
    // The field table needs addresses of non-const strings and this method is const, so it works
    // on local copies.
    std::string file = m_strProxyFile, md5 = m_strProxyMD5;
    qc::keyed::SaveFields(section, ProxyLinkFields(file, md5));
    return section.GetResult();
}

ResourceObjectRef CResourceVideo::CreateCopy() const {
    auto copy = MyMem::TRefPtr<CResourceVideo>::Adopt(new CResourceVideo(GetLibrary()));
    // The copy belongs to the same library, and CopyFrom fills in both the video part and the base
    // part.
    copy->CopyFrom(*this);
    return copy;
}

void CResourceVideo::CopyFrom(const CResourceObject& other) {
    // The video members are copied only if the other object is of this class and also reports the
    // video type. Otherwise just the base part below is taken over.
    if (const auto* video = dynamic_cast<const CResourceVideo*>(&other);
        video && other.IsType(kResourceVideo)) {
        {
            m_MediaInfoHolder.Assign(video->m_MediaInfoHolder);
            m_nMediaInfoExist = video->m_nMediaInfoExist;
            m_strProxyFile = video->m_strProxyFile;
            m_strProxyMD5 = video->m_strProxyMD5;
            m_bHasTransparent = video->m_bHasTransparent;
            m_bUseDisplayMatrix = video->m_bUseDisplayMatrix;
            m_nImageSizeCX = video->m_nImageSizeCX;
            m_nImageSizeCY = video->m_nImageSizeCY;
            m_nImageAspectCX = video->m_nImageAspectCX;
            m_nImageAspectCY = video->m_nImageAspectCY;
            m_dSrcDuration = video->m_dSrcDuration;
            m_dSrcFramerate = video->m_dSrcFramerate;
            m_strSrcVideoCodec = video->m_strSrcVideoCodec;
            m_nSrcVideoBitrate = video->m_nSrcVideoBitrate;
            m_Audio = video->m_Audio;
        }
    }
    CResourceObject::CopyFrom(other);
}

// The two flags work independently: true and false frees the frames but keeps the disk index,
// false and true does the reverse.
void CResourceVideo::ClearTimelineThumbnails(bool releaseFrames, bool dropRequests) {
    // Frames in memory, and the disk index so the next read scans its folder again.
    if (releaseFrames)
        m_TimelineThumbnails.ClearMemoryThumbnails();
    if (dropRequests)
        m_TimelineThumbnails.ClearDiskIndex();
}

std::string CResourceVideo::GetCameraName() const {
    const TMediaInfo& info = m_MediaInfoHolder.Info;
    // The value for the whole file wins, and the first video stream is asked only when that is
    // empty. With no streams the result is an empty string.
    if (info.Camera.empty() && !info.VideoStreams.empty())
        return info.VideoStreams[0].MetaInfo.get().CameraNumber;
    return info.Camera;
}

std::string CResourceVideo::GetTimeCode() const {
    const TMediaInfo& info = m_MediaInfoHolder.Info;
    // Falls back in the same way as the camera name: the file's own time code first, then that of
    // the first video stream.
    if (info.TimeCode.empty() && !info.VideoStreams.empty())
        return info.VideoStreams[0].MetaInfo.get().TimeCode;
    return info.TimeCode;
}

bool CResourceVideo::IsHDRStream(int videoStream) const {
    const auto& streams = m_MediaInfoHolder.Info.VideoStreams;
    // Without media information the answer is false whatever the list holds. Negative and too
    // large indexes also give false, so callers need no range check.
    if (m_nMediaInfoExist == 0 || videoStream < 0 || std::size_t(videoStream) >= streams.size())
        return false;
    return IsHdrStream(streams[std::size_t(videoStream)]);
}

void CResourceVideo::DescribeMedia(qc::library::ResourceMediaFacts& facts) const {
    // The base fills in its facts first, and the video values are then set on top of them.
    CMediaResource::DescribeMedia(facts);
    facts.width = m_nImageSizeCX;
    facts.height = m_nImageSizeCY;
    facts.hasTransparency = m_bHasTransparent != 0;
    facts.videoCodec = m_strSrcVideoCodec;
    facts.frameRate = m_dSrcFramerate;
    facts.videoBitrate = m_nSrcVideoBitrate;
}
