/*
 * Decodes single frames of a video or animation resource and writes them as small BGRA pictures
 * for thumbnails. Open builds a request for the media layer, opens the medium, selects the stream
 * and sets up a converter with a fixed output size. ReadFrame then seeks, decodes, converts and
 * copies the rows. Both work on the shared Media state and on m_Height, which must stay as Open
 * left it, because ReadFrame refuses a picture of another height.
 */
#include "model/renderingthreads/ThumbnailSource.h"

#include <algorithm>
#include <exception>

#include "base/appparams/AppParameters.h"
#include "model/library/ResourceAnimation.h"
#include "model/library/ResourceVideo.h"
#include "pixel/rowops/RowKernels.h"
#include "platform/media/classes/Create.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/PropertyBag.h"

namespace qc {

std::int32_t ThumbnailHeightFor(std::int32_t width, std::int32_t height) {
    if (width <= 0 || height <= 0)
        return 96;
    // The product is taken in 64 bits so that a large height cannot overflow. 1920 × 1080 gives
    // 128 * 1080 / 1920 = 72.
    const std::int64_t h = std::int64_t(kThumbnailWidth) * height / width;
    // Clearing the lowest bit rounds down to even: 1080 × 1920 gives 227, then 226. The lower
    // bound keeps very wide pictures from ending at 0: 10000 × 50 gives 0, then 2.
    return std::int32_t(std::clamp<std::int64_t>(h & ~std::int64_t(1), 2, 4096));
}

// The converter stays null until the last step of Open, so a file without a converter is a medium
// that opened but has no usable stream.
struct CThumbnailSource::Media {
    media::Ref<media::IMediaFile> file;
    media::Ref<media::IFrameConverter> converter;
    bool seekable = false;
};

CThumbnailSource::CThumbnailSource() = default;

CThumbnailSource::~CThumbnailSource() {
    Close();
}

// True also after an Open that returned 0 with `usable` false; ReadFrame therefore checks the
// converter as well.
bool CThumbnailSource::IsOpen() const {
    return m && m->file;
}

// The close command goes out while the reference is still held. A second call finds m null and
// does nothing.
void CThumbnailSource::Close() {
    if (m && m->file)
        m->file->Command(media::kFileCommandClose, nullptr, nullptr);
    m.reset();
}

std::int32_t CThumbnailSource::Open(CResourceVideo& video, std::int32_t stream, bool& usable) {
    usable = false;
    Close();
    m = std::make_unique<Media>();
    // Needed before the open, because the proxy height in the request is taken from it.
    m_Height = ThumbnailHeightFor(video.m_nImageSizeCX, video.m_nImageSizeCY);
    media::Result result = E_FAIL;
    try {
        if (FAILED(media::create(media::CLSID_MediaFile, m->file)) || !m->file) {
            m.reset();
            return std::int32_t(E_FAIL);
        }
        m->file->PutProperty("ImageFile", media::Value(std::int16_t(0)));
        m->file->PutProperty(media::keys::DecodeColorSpace, media::Value(std::uint64_t(28)));
        // An animation plays its description document; the converter scales its frames.
        auto* animation = dynamic_cast<CResourceAnimation*>(&video);
        auto request = animation ? animation->GetFileDescription() : media::CreatePropertyBag();
        // An animation's description is passed on unchanged, so the proxy, hardware and hash keys
        // below apply to other resources only.
        if (!animation) {
            request->PutInt(media::keys::Operation, 0, 1);
            request->PutInt(media::keys::OperationMode, 0, 1);
            request->PutString(media::keys::FileName, 0, video.m_strCachedFile);
            request->PutBool(media::keys::OnlyVideoOpen, 0, true);
            if (!video.GetUseDisplayMatrix())
                request->PutBool(media::keys::ForceUseDisplayMatrix, 0, false);
            request->PutInt(media::keys::ProxyWidth, 0, kThumbnailWidth);
            request->PutInt(media::keys::ProxyHeight, 0, m_Height);
            // A 128 × 72 resource already has the thumbnail size and gets no proxy flag; 128 × 73
            // rounds to 72 and does.
            if (kThumbnailWidth != video.m_nImageSizeCX || m_Height != video.m_nImageSizeCY)
                request->PutBool(media::keys::StaticProxy, 0, true);
            if (base::GetAppParameterInt("UseHWForStoryboard", 0)) {
                const std::int32_t type = base::GetAppParameterInt("HWDecoderType", 0);
                request->PutInt(media::keys::HWDecoderType, 0, type);
                if (type >= 1 && type <= 3)
                    request->PutInt(media::keys::NumThreadsInHWDecoder, 0, 1);
            }
            if (!video.m_strMD5.empty())
                request->PutString(media::keys::FileHash, 0, video.m_strMD5);
        }
        result = m->file->Command(media::kFileCommandOpen, request.Get(), nullptr);
    } catch (const std::exception&) {
        result = E_FAIL;
    }
    // An exception in the block above also ends here, as E_FAIL. Dropping m makes IsOpen false
    // again.
    if (FAILED(result)) {
        m->file.Reset();
        m.reset();
        return std::int32_t(result);
    }
    // Starts at 0 so that a count that is never filled in rejects every stream.
    std::int32_t count = 0;
    m->file->GetVideoStreamCount(&count);
    if (stream < 0 || stream >= count || FAILED(m->file->SelectVideoStream(stream)))
        return 0;
    std::int16_t seek = 0;
    m->seekable = SUCCEEDED(m->file->GetCapability(-1, media::kCapabilitySeek, &seek)) && seek != 0;
    double duration = 0;
    m->file->GetVideoDuration(-1, &duration);
    media::Ref<media::Object> formatObject;
    auto format = SUCCEEDED(m->file->GetVideoFormat(-1, formatObject))
                      ? media::Query<media::IVideoFormat>(formatObject)
                      : media::Ref<media::IVideoFormat>();
    // Written as a negation so that a NaN duration is refused too.
    if (!(duration > 0) || !format)
        return 0;
    const media::VideoFormatInfo info = format->GetInfo();
    // The display size wins over the coded one: 1440 × 1080 shown as 1920 × 1080 gives 72, not 96.
    // With neither known, the height from the resource stays.
    if (info.displayWidth > 0 && info.displayHeight > 0)
        m_Height = ThumbnailHeightFor(info.displayWidth, info.displayHeight);
    else if (info.width > 0)
        m_Height = ThumbnailHeightFor(info.width, info.height);
    media::VideoFormatInfo out;
    out.pixelFormat = media::kPixelFormatBGRA;
    out.width = out.displayWidth = kThumbnailWidth;
    out.height = out.displayHeight = m_Height;
    if (FAILED(media::create(media::CLSID_FrameConverter, m->converter)) || !m->converter ||
        FAILED(m->converter->Command(media::kConverterSetOutput,
                                     media::CreateVideoFormat(out).Get(), nullptr)))
        return 0;
    usable = true;
    return 0;
}

bool CThumbnailSource::ReadFrame(double ms, std::uint8_t* target, std::int32_t stride) {
    if (!IsOpen() || !m->converter)
        return false;
    m->file->Seek(-1, media::kSeekShown, m->seekable && ms >= 0 ? ms : 0.0);
    media::Ref<media::Object> frame, converted;
    // Compared with S_OK exactly, so other success codes also count as no frame.
    if (m->file->ReadFrame(-1, 0, frame) != S_OK || !frame ||
        FAILED(m->converter->Command(media::kConverterConvert, frame.Get(), &converted)))
        return false;
    // A frame already in the output format comes back as it is.
    auto picture = media::Query<media::IVideoFrame>(converted ? converted : frame);
    // The copy below reads 128 × m_Height pixels from the plane, so a picture of another size,
    // converted or not, must stop here.
    if (!picture || picture->GetWidth() != kThumbnailWidth || picture->GetHeight() != m_Height)
        return false;
    std::int32_t pitch = 0;
    const std::uint8_t* rows = picture->GetPlane(0, &pitch);
    if (!rows)
        return false;
    pixel::CopyPixelRowsOpaque(target, kThumbnailWidth, m_Height, stride, rows, pitch);
    return true;
}

} // namespace qc
