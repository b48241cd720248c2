/*
 * Plays a list of still pictures as a silent video stream. An open request supplies the video
 * format and numbered frame descriptions, which become entries with a duration in video frames and
 * a running start position. Reading maps the current position to its entry, composes a canvas only
 * when the entry changes, and hands out a copy or a scaled conversion with its time and duration.
 * A successful open must come before reading; seeking only moves the position. Releasing resources
 * drops the canvas and the scaler, and the next read builds them again as needed.
 */
#include "platform/media/animation/AnimationSource.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/imagekit/ImageKit.h"
#include "platform/media/core/Formats.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/GeneratedFile.h"
#include "platform/media/core/MediaFile.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/MediaSource.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/core/PropertyBag.h"
#include "platform/media/reader/FfmpegUtil.h"

namespace media {

namespace {

constexpr std::int32_t kOperationRead = 1;
// Picture files larger than this are not read.
constexpr std::uintmax_t kMaxPictureFileBytes = std::uintmax_t(512) << 20;
// More video frames than this are not played (about 3.4 years at 1000 fps).
constexpr std::int64_t kMaxVideoFrames = std::int64_t(1) << 37;

// One still picture and how it is placed. ReadFrameEntry assigns every field it reads from the
// document with a fallback of its own, so those fallbacks, not these initial values, decide what
// an absent key means.
struct FrameEntry {
    std::string fileName;
    bool hasAlpha = false;
    std::int32_t type = 1;
    // In video frames, not milliseconds: at 25 fps a value of 50 shows the picture for two
    // seconds.
    std::int64_t duration = 1;
    // The target rectangle on the canvas. A cx or cy of 0 or less stands for the picture's own
    // width or height.
    std::int32_t x = 0, y = 0, cx = 0, cy = 0;
    std::int32_t mode = 2;
    bool stretched = false;
    bool fill = false;
    // Red is in the lowest byte and blue in the third: 0x000000FF fills with red. The top byte is
    // ignored.
    std::uint32_t color = 0;
    bool sceneFill = true;
    std::uint32_t sceneColor = 0;
    // When set, the picture comes from the stream bytes even if a file name is present.
    bool embedded = false;
    Bytes stream;
    std::int64_t first = 0; // the first video frame that shows it
};

// The reader's scaler numbering for a resize mode of a frame.
int ScalerOf(std::int32_t mode) {
    switch (mode) {
    case 1:
        return ff::ResizeModeFlags(ff::ResizeModeBits(5)); // point
    case 4:
        return ff::ResizeModeFlags(ff::ResizeModeBits(2)); // bicubic
    case 8:
        return ff::ResizeModeFlags(ff::ResizeModeBits(4)); // area
    case 16:
        return ff::ResizeModeFlags(ff::ResizeModeBits(3)); // Lanczos
    // Takes mode 2, which is the default of an entry, and any unlisted value.
    default:
        return ff::ResizeModeFlags(ff::ResizeModeBits(1)); // bilinear
    }
}

bool ReadFileBytes(const std::string& path, Bytes& out) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    // Refused before the resize, so neither an empty nor an oversized file causes an allocation.
    if (error || size == 0 || size > kMaxPictureFileBytes)
        return false;
    std::ifstream in(path, std::ios::binary);
    out.resize(std::size_t(size));
    // Also false when the file could not be opened or has become shorter since it was measured.
    // The buffer already has its full size by then, so its contents mean nothing on failure.
    return bool(in.read(reinterpret_cast<char*>(out.data()), std::streamsize(size)));
}

// The frame's picture as a BGRA frame, or null when it has none that decodes.
Ref<IVideoFrame> DecodePicture(const FrameEntry& entry) {
    Bytes file;
    // Points at the entry's own bytes, so embedded pictures are not copied; the local buffer is
    // used only when a file is read.
    const Bytes* bytes = &entry.stream;
    if (!entry.embedded && !entry.fileName.empty()) {
        if (!ReadFileBytes(entry.fileName, file))
            return {};
        bytes = &file;
    }
    imgkit::Picture picture;
    // The order matters: the dimensions are looked at only after decoding has succeeded.
    if (bytes->empty() ||
        !imgkit::Decode(bytes->data(), bytes->size(), imgkit::kFormatUnknown, picture) ||
        picture.width > kMaxFrameDimension || picture.height > kMaxFrameDimension)
        return {};
    auto frame = CreateVideoFrame();
    if (FAILED(frame->Allocate(picture.width, picture.height, kPixelFormatBGRA)))
        return {};
    std::int32_t pitch = 0;
    std::uint8_t* row = frame->GetPlane(0, &pitch);
    // Decoded rows follow each other without padding, while the frame's pitch may be larger, so
    // the copy goes row by row.
    const std::size_t rowBytes = std::size_t(picture.width) * 4;
    for (int y = 0; y < picture.height; ++y, row += pitch)
        std::memcpy(row, picture.bgra.data() + std::size_t(y) * rowBytes, rowBytes);
    return frame;
}

// Covers the whole canvas and makes it opaque, replacing whatever was there, including an earlier
// fill.
void FillColor(IVideoFrame& canvas, std::uint32_t color) {
    const std::uint8_t pixel[4] = {std::uint8_t(color >> 16), std::uint8_t(color >> 8),
                                   std::uint8_t(color), 0xFF};
    std::int32_t pitch = 0;
    std::uint8_t* row = canvas.GetPlane(0, &pitch);
    for (std::int32_t y = 0; y < canvas.GetHeight(); ++y, row += pitch)
        for (std::int32_t x = 0; x < canvas.GetWidth(); ++x)
            std::memcpy(row + 4 * x, pixel, 4);
}

// Straight-alpha "over" of the picture at (left, top), clipped to the canvas.
void DrawOver(IVideoFrame& canvas, IVideoFrame& picture, std::int32_t left, std::int32_t top) {
    std::int32_t cp = 0, pp = 0;
    std::uint8_t* dst = canvas.GetPlane(0, &cp);
    std::uint8_t* src = picture.GetPlane(0, &pp);
    // The clipping runs in 64 bits so that left plus the width cannot overflow. With left = -10
    // and a width of 30, columns 0 to 19 of a wide enough canvas are drawn, starting from source
    // column 10. A picture entirely outside draws nothing.
    const std::int64_t x0 = std::max<std::int64_t>(0, left);
    const std::int64_t y0 = std::max<std::int64_t>(0, top);
    const std::int64_t x1 =
        std::min<std::int64_t>(canvas.GetWidth(), std::int64_t(left) + picture.GetWidth());
    const std::int64_t y1 =
        std::min<std::int64_t>(canvas.GetHeight(), std::int64_t(top) + picture.GetHeight());
    for (std::int64_t y = y0; y < y1; ++y) {
        std::uint8_t* d = dst + y * cp + x0 * 4;
        const std::uint8_t* s = src + (y - top) * pp + (x0 - left) * 4;
        for (std::int64_t x = x0; x < x1; ++x, d += 4, s += 4) {
            const unsigned sa = s[3];
            if (sa == 255) {
                std::memcpy(d, s, 4);
                continue;
            }
            // Besides saving work, this keeps the division below away from zero: from here on oa
            // is at least sa, and so at least 1.
            if (sa == 0)
                continue;
            // With sa = 128 over an opaque pixel, da = 127 and oa = 255; source 200 over 100 gives
            // (25600 + 12700 + 127) / 255 = 150. Over a fully transparent pixel da is 0 and the
            // source colour comes through unchanged.
            const unsigned da = d[3] * (255 - sa) / 255; // what shows through, 0..255
            const unsigned oa = sa + da;
            for (int c = 0; c < 3; ++c)
                d[c] = std::uint8_t((s[c] * sa + d[c] * da + oa / 2) / oa);
            d[3] = std::uint8_t(oa);
        }
    }
}

// The media file behind the animation. It keeps at most one composed canvas at a time, so a
// picture shown for many video frames is decoded and drawn once, as long as reading stays within
// its entry.
class CAnimationSource final : public CGeneratedFile {
public:
    // ---- Open ----
    Result Command(std::int32_t code, Object* input, Ref<Object>* output) override {
        if (output)
            output->Reset();
        if (code == kFileCommandClose) {
            Close();
            return S_OK;
        }
        if (code != kFileCommandOpen)
            return E_NOTIMPL;
        auto request = media::Query<IPropertyBag>(input);
        if (!request)
            return E_INVALIDARG;
        if (request->GetInt(media::keys::Operation, 0, 0) != kOperationRead ||
            request->GetInt(media::keys::OperationMode, 0, 0) != kOperationModeAnimation)
            return E_INVALIDARG;
        // The current animation is given up only once the request is known to be a read of an
        // animation. If Open then fails, the source stays closed.
        Close();
        return Open(*request);
    }

    Result GetFileType(std::int32_t* type) override {
        return SetOut(type, m_open ? kAnimationFileType : 0);
    }
    Result GetVideoStreamCount(std::int32_t* count) override {
        return SetOut(count, m_open ? 1 : 0);
    }
    Result GetAudioStreamCount(std::int32_t* count) override { return SetOut(count, 0); }
    Result SelectVideoStream(std::int32_t index) override {
        return index == 0 && m_open ? S_OK : E_INVALIDARG;
    }
    Result SelectAudioStream(std::int32_t) override { return E_INVALIDARG; }
    Result ReleaseResources(std::int32_t, std::uint32_t) override {
        m_canvas.Reset();
        // Must go together with the canvas: with the old index kept, ReadFrame would skip Compose
        // and use a canvas that is gone.
        m_canvasEntry = -1;
        ff::FreeScaler(&m_scaler);
        return S_OK;
    }
    Result GetVideoDuration(std::int32_t, double* ms) override {
        return SetOut(ms, Duration(), m_open ? S_OK : E_FAIL);
    }
    Result GetAudioDuration(std::int32_t, double* ms) override { return SetOut(ms, 0, E_FAIL); }
    Result GetTotalDuration(std::int32_t stream, double* ms) override {
        return GetVideoDuration(stream, ms);
    }
    Result GetVideoFormat(std::int32_t, Ref<Object>& format) override {
        return RawVideoFormat(m_open, m_video, format);
    }
    Result GetAudioFormat(std::int32_t, Ref<Object>& format) override {
        format.Reset();
        return E_FAIL;
    }
    Result GetSourceFormat(std::int32_t, Ref<Object>& format) override {
        format.Reset();
        return E_FAIL;
    }
    Result SetProfile(Object*) override { return E_NOTIMPL; }

    // ---- Video ----
    Result SetVideoOutputFormat(const VideoFormatInfo& format) override {
        if (FAILED(CheckVideoOutputFormat(format)))
            return E_INVALIDARG;
        // Accepted with or without an open animation, and kept when one is closed, so it also
        // applies to the next one opened.
        m_output = format;
        return S_OK;
    }
    Result GetVideoOutputFormat(VideoFormatInfo* format) override {
        if (!format)
            return E_POINTER;
        *format = m_video;
        // The size is replaced only when both dimensions are set; pixel format and flags are taken
        // from the requested output in any case. The frame rate remains the stream's.
        if (m_output.width > 0 && m_output.height > 0) {
            format->width = m_output.width;
            format->height = m_output.height;
        }
        format->pixelFormat = m_output.pixelFormat;
        format->flags = m_output.flags;
        return S_OK;
    }
    Result Seek(std::int32_t, std::int32_t, double ms) override {
        if (std::isnan(ms))
            return E_INVALIDARG;
        // The small addition keeps a time computed as index times step from falling just below its
        // frame. At 25 fps a step is 40 ms: 119 ms gives frame 2 and 120 ms frame 3. Negative
        // times go to frame 0; a position past the end is accepted here and makes the next read
        // return S_FALSE.
        m_next = std::max<std::int64_t>(0, ff::RoundSaturating(std::floor(ms / FrameMs() + 1e-9)));
        return S_OK;
    }
    Result ReadFrame(std::int32_t, std::int32_t, Ref<Object>& frame) override {
        frame.Reset();
        if (!m_open)
            return E_FAIL;
        if (m_next >= m_total)
            return S_FALSE;
        // Finds the first entry that starts after m_next and steps back one. Durations 3, 2, 4
        // start at 0, 3, 5; for frame 4 the search stops at index 2, so entry 1 is shown. The
        // result is never negative, because m_next is below m_total and the first entry starts at
        // 0.
        const std::ptrdiff_t entry =
            std::upper_bound(m_frames.begin(), m_frames.end(), m_next,
                             [](std::int64_t n, const FrameEntry& f) { return n < f.first; }) -
            m_frames.begin() - 1;
        if (entry != m_canvasEntry) {
            Result r = Compose(m_frames[std::size_t(entry)]);
            if (FAILED(r))
                return r;
            // Set only after success. Compose replaces the canvas as its last step, so after a
            // failure the old canvas and the old index still belong together.
            m_canvasEntry = entry;
        }
        Ref<IVideoFrame> out;
        VideoFormatInfo wanted;
        GetVideoOutputFormat(&wanted);
        // The canvas itself is never handed out, since later reads of the same entry use it again
        // and a caller could change it. The scaler is kept in m_scaler between calls.
        Result r =
            wanted.width == m_video.width && wanted.height == m_video.height &&
                    wanted.pixelFormat == kPixelFormatBGRA
                ? CopyCanvas(out)
                : ff::ScaleFrame(m_canvas.Get(), wanted.width, wanted.height, wanted.pixelFormat,
                                 ff::ResizeModeFlags(wanted.flags), &m_scaler, out);
        if (FAILED(r))
            return r;
        // Set for the stream as a whole: one entry with alpha marks every frame, including those
        // of opaque pictures.
        out->SetFlags(m_video.hasTransparency ? kFrameHasAlpha : 0);
        const double step = FrameMs();
        // Computed from the index rather than added up, so rounding errors do not accumulate. At
        // 25 fps, frame 3 starts at 120 ms and lasts 40 ms.
        media::Query<IMediaSample>(out)->SetTimes(double(m_next) * step, step);
        // Reached only when a frame was produced; after a failure the next call tries the same
        // position again.
        ++m_next;
        frame = Ref<Object>(out.Get());
        return S_OK;
    }

    // ---- Audio: none ----
    Result SetAudioOutputFormat(const AudioFormatInfo&) override { return E_NOTIMPL; }
    Result GetAudioOutputFormat(AudioFormatInfo*) override { return E_NOTIMPL; }
    Result SeekAudio(double) override { return E_FAIL; }
    Result ReadAudio(double, Ref<Object>& sample) override {
        sample.Reset();
        return E_FAIL;
    }

    // The scaler is a raw pointer and has to be freed by hand; the canvas is released by its Ref.
    ~CAnimationSource() override { ff::FreeScaler(&m_scaler); }

private:
    Result Open(IPropertyBag& request) {
        Ref<IPropertyBag> images, profile, stream;
        Value format;
        // The format is nested as images, profile, video stream, format. The chain stops at the
        // first missing level, so no child is used before it has been fetched.
        if (FAILED(request.GetChild(media::keys::ImagesSettings, 0, kChildElement, images)) ||
            FAILED(images->GetChild(media::keys::Profile, 0, kChildElement, profile)) ||
            FAILED(profile->GetChild(media::keys::VideoStreamInfo, 0, kChildElement, stream)) ||
            FAILED(stream->Get(media::keys::AVFormat, 0, format)))
            return E_INVALIDARG;
        auto video = media::Query<IVideoFormat>(format.AsObject());
        if (!video)
            return E_INVALIDARG;
        const VideoFormatInfo in = video->GetInfo();
        // The rate test is written as a negated range so that NaN, for which both comparisons are
        // false, is refused as well.
        if (in.width <= 0 || in.height <= 0 || in.width > kMaxFrameDimension ||
            in.height > kMaxFrameDimension || !(in.frameRate > 0 && in.frameRate <= 1000))
            return E_INVALIDARG;
        // Also clears the transparency left from an earlier animation; the loop below sets it
        // again if an entry needs it.
        m_video = {};
        m_video.width = in.width;
        m_video.height = in.height;
        m_video.frameRate = in.frameRate;

        // Only the frames present are read, whatever the count claims.
        const std::int32_t count = images->GetInt(media::keys::FramesCount, 0, 0);
        for (std::int32_t i = 0; i < count; ++i) {
            Ref<IPropertyBag> doc;
            if (FAILED(images->GetChild(media::keys::Frame + std::to_string(i), 0, kChildElement,
                                        doc)))
                break;
            if (!doc->GetBool(media::keys::Visible, 0, true))
                continue;
            FrameEntry entry = ReadFrameEntry(*doc);
            // Like an invisible entry, one without a positive duration is dropped and takes no
            // time, and its alpha setting does not count either.
            if (entry.duration <= 0)
                continue;
            // Taken before the total grows, so starts ascend strictly and without gaps, which the
            // search in ReadFrame depends on. The sum cannot overflow, as the total stays below
            // 2^37 here and a duration is read as a 32-bit number.
            entry.first = m_total;
            m_total = std::min(kMaxVideoFrames, m_total + entry.duration);
            if (entry.hasAlpha)
                m_video.hasTransparency = true;
            m_frames.push_back(std::move(entry));
            if (m_total >= kMaxVideoFrames)
                break;
        }
        // Also reached when no entry was kept: the animation then opens with a duration of 0, and
        // the first read returns S_FALSE. Pictures are not decoded until they are read, so a
        // broken one does not make opening fail.
        m_open = true;
        m_next = 0;
        return S_OK;
    }

    static FrameEntry ReadFrameEntry(IPropertyBag& doc) {
        FrameEntry entry;
        entry.fileName = doc.GetString(media::keys::FileName, 0, "");
        entry.hasAlpha = doc.GetBool(media::keys::HasAlfaChannel, 0, false);
        entry.type = doc.GetInt(media::keys::FrameType, 0, 1);
        entry.duration = doc.GetInt(media::keys::Duration, 0, 1);
        entry.x = doc.GetInt(media::keys::DrawPosX, 0, 0);
        entry.y = doc.GetInt(media::keys::DrawPosY, 0, 0);
        entry.cx = doc.GetInt(media::keys::DrawSizeCX, 0, 0);
        entry.cy = doc.GetInt(media::keys::DrawSizeCY, 0, 0);
        entry.mode = doc.GetInt(media::keys::ModeFrame, 0, 2);
        entry.stretched = doc.GetBool(media::keys::Stretched, 0, false);
        entry.fill = doc.GetBool(media::keys::FillBackground, 0, false);
        entry.color = doc.GetUInt(media::keys::BackgroundColor, 0, 0);
        entry.sceneFill = doc.GetBool(media::keys::SceneFillBackground, 0, true);
        entry.sceneColor = doc.GetUInt(media::keys::SceneBackgroundColor, 0, 0);
        entry.embedded = doc.GetBool(media::keys::ObjectInStream, 0, false);
        // An entry without a file name falls back to its stream even when it is not marked as
        // embedded. If no bytes are found the stream stays empty, and only the background is
        // shown.
        if (entry.embedded || entry.fileName.empty())
            doc.ReadBytes(media::keys::Stream, 0, entry.stream);
        return entry;
    }

    Result Compose(const FrameEntry& entry) {
        auto canvas = CreateVideoFrame();
        Result r = canvas->Allocate(m_video.width, m_video.height, kPixelFormatBGRA);
        if (FAILED(r))
            return r;
        std::int32_t pitch = 0;
        std::uint8_t* row = canvas->GetPlane(0, &pitch);
        // All zero is transparent black, so what neither a fill nor the picture covers stays
        // transparent.
        for (std::int32_t y = 0; y < m_video.height; ++y, row += pitch)
            std::memset(row, 0, std::size_t(m_video.width) * 4);
        if (entry.type == 1 && entry.sceneFill)
            FillColor(*canvas, entry.sceneColor);
        // Comes after the scene's colour and covers it completely, so the entry's own background
        // wins when both are enabled.
        if (entry.fill)
            FillColor(*canvas, entry.color);
        // A picture that is missing or cannot be decoded is no error: the frame is still shown,
        // with its background alone.
        if (Ref<IVideoFrame> picture = DecodePicture(entry))
            DrawPicture(*canvas, picture, entry);
        m_canvas = canvas;
        return S_OK;
    }

    static void DrawPicture(IVideoFrame& canvas, Ref<IVideoFrame> picture,
                            const FrameEntry& entry) {
        const std::int64_t pw = picture->GetWidth(), ph = picture->GetHeight();
        std::int64_t w = entry.cx > 0 ? entry.cx : pw;
        std::int64_t h = entry.cy > 0 ? entry.cy : ph;
        std::int64_t left = entry.x, top = entry.y;
        // A 400 x 200 picture in a 100 x 100 rectangle has the scale min(0.25, 0.5) = 0.25,
        // becomes 100 x 50 and moves down by 25. A stretched entry skips this and fills the
        // rectangle, whatever its proportions.
        if (!entry.stretched) {
            // Fitted inside the rectangle, centred.
            const double scale = std::min(double(w) / double(pw), double(h) / double(ph));
            // At least one pixel is kept: a 4000 x 1 picture fitted into 100 x 100 would otherwise
            // round to a height of 0.
            const std::int64_t fw = std::max<std::int64_t>(1, std::llround(double(pw) * scale));
            const std::int64_t fh = std::max<std::int64_t>(1, std::llround(double(ph) * scale));
            left += (w - fw) / 2;
            top += (h - fh) / 2;
            w = fw;
            h = fh;
        }
        // Too large a target leaves the background without the picture. The check also makes the
        // narrowing to 32 bits in the scaling call lossless.
        if (w > kMaxFrameDimension || h > kMaxFrameDimension)
            return;
        if (w != pw || h != ph) {
            // A scaler for this call only, separate from m_scaler, which serves the conversion of
            // the canvas to the output format.
            SwsContext* scaler = nullptr;
            Ref<IVideoFrame> scaled;
            const Result r =
                ff::ScaleFrame(picture.Get(), std::int32_t(w), std::int32_t(h), kPixelFormatBGRA,
                               ScalerOf(entry.mode), &scaler, scaled);
            // Freed before the result is examined, so the early return does not leak it.
            ff::FreeScaler(&scaler);
            if (FAILED(r))
                return;
            picture = scaled;
        }
        // Centring can push a position near the 32-bit limit beyond it, so the range is tested
        // before the casts.
        if (left > INT32_MAX || top > INT32_MAX || left < INT32_MIN || top < INT32_MIN)
            return;
        DrawOver(canvas, *picture, std::int32_t(left), std::int32_t(top));
    }

    Result CopyCanvas(Ref<IVideoFrame>& out) {
        out = CreateVideoFrame();
        Result r = out->Allocate(m_video.width, m_video.height, kPixelFormatBGRA);
        if (FAILED(r))
            return r;
        std::int32_t from = 0, to = 0;
        const std::uint8_t* src = m_canvas->GetPlane(0, &from);
        std::uint8_t* dst = out->GetPlane(0, &to);
        // The two frames may have different pitches, so each pointer advances by its own and only
        // the visible pixels are copied.
        for (std::int32_t y = 0; y < m_video.height; ++y, src += from, dst += to)
            std::memcpy(dst, src, std::size_t(m_video.width) * 4);
        return S_OK;
    }

    // Run before each open as well as on the close command. The requested output format is left
    // alone.
    void Close() {
        m_open = false;
        m_frames.clear();
        m_total = 0;
        m_next = 0;
        ReleaseResources(-2, kReleaseAll);
    }
    // The fallback rate keeps the division defined while no frame rate is set.
    double FrameMs() const { return 1000.0 / (m_video.frameRate > 0 ? m_video.frameRate : 25.0); }
    double Duration() const { return double(m_total) * FrameMs(); }

    bool m_open = false;
    VideoFormatInfo m_video;
    VideoFormatInfo m_output; // zero sizes: the stream's
    // Ordered by first, each entry starting where the one before it ends.
    std::vector<FrameEntry> m_frames;
    std::int64_t m_total = 0;
    std::int64_t m_next = 0;
    Ref<IVideoFrame> m_canvas;
    // The entry that m_canvas shows, or -1 for none; ReadFrame never computes -1, so that value
    // forces a new composition.
    std::ptrdiff_t m_canvasEntry = -1;
    SwsContext* m_scaler = nullptr;
};

} // namespace

Ref<Object> CreateAnimationSource() {
    return Ref<Object>::Adopt(static_cast<IMediaFile*>(new CAnimationSource()));
}

} // namespace media
