#include "platform/media/writer/Writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/cpu.h>
#include <libavutil/hwcontext.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libavutil/spherical.h>
#include <libavutil/stereo3d.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/media/core/FileUtil.h"
#include "platform/media/core/Frames.h"
#include "platform/media/core/MediaKeys.h"
#include "platform/media/core/ProcessorKeys.h"
#include "platform/media/core/Tables.h"
#include "platform/media/reader/FfmpegUtil.h"
#include "platform/media/writer/BgraToPlanar.h"
#include "platform/media/writer/PaletteQuantizer.h"
#include "platform/media/writer/PlanarMatrix.h"
#include "platform/media/writer/WriterFit.h"
#include "platform/win/BoundedFile.h"
#include "platform/win/Log.h"
#include "platform/win/SaveFile.h"

namespace media {
namespace {

constexpr std::uint32_t kPixelFormatYuv420p = 0;

AVCodecID CodecIdOf(std::int32_t id, MediaKind kind) {
    const CodecEntry* entry = FindCodecById(id);
    if (!entry || entry->kind != kind)
        return AV_CODEC_ID_NONE;
    const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(entry->ffmpegName);
    return d ? d->id : AV_CODEC_ID_NONE;
}

bool Supports(const AVPixelFormat* list, AVPixelFormat f) {
    for (; list && *list != AV_PIX_FMT_NONE; ++list)
        if (*list == f)
            return true;
    return false;
}

// The encoder's picture format: formats with alpha are kept where the encoder takes them.
// What a profile's video entry may ask of the encoder beyond its format: "EncoderName" (an
// encoder of the format's codec), "PixelFormat" (an FFmpeg pixel format name), "GopSize",
// "EncoderOptions" (the encoder's own options, "key=value" joined by ';') and "CodecTag" (four
// characters for the container).
struct VideoTuning {
    std::string encoder;
    std::string pixelFormat;
    std::int32_t gopSize = 0;
    std::vector<std::pair<std::string, std::string>> options;
    std::string codecTag;
};

VideoTuning ReadTuning(IPropertyBag& entry) {
    VideoTuning tuning;
    tuning.encoder = entry.GetString(media::keys::EncoderName, 0, "");
    tuning.pixelFormat = entry.GetString(media::keys::PixelFormat, 0, "");
    tuning.gopSize = entry.GetInt(media::keys::GopSize, 0, 0);
    tuning.codecTag = entry.GetString(media::keys::CodecTag, 0, "");
    const std::string options = entry.GetString(media::keys::EncoderOptions, 0, "");
    std::size_t at = 0;
    while (at < options.size()) {
        std::size_t end = options.find(';', at);
        if (end == std::string::npos)
            end = options.size();
        const std::string item = options.substr(at, end - at);
        const std::size_t equals = item.find('=');
        if (equals != std::string::npos && equals > 0)
            tuning.options.emplace_back(item.substr(0, equals), item.substr(equals + 1));
        at = end + 1;
    }
    return tuning;
}

// What the format's own encoder settings ask: the MPEG-4 profile and level of its XviD settings,
// the H.264 level, and the encoder preset its properties name.
struct VideoSettings {
    std::int32_t mpeg4ProfileLevel = 0; // profile_and_level_indication; 0 = the encoder's
    std::int32_t h264Level = 0;         // level_idc; 0 = the encoder's
    std::string preset;
};

VideoSettings ReadVideoSettings(Object* format) {
    VideoSettings settings;
    if (auto xvid = media::Query<IXviDSettings>(format))
        settings.mpeg4ProfileLevel = xvid->GetXviD().profileLevel;
    if (auto h264 = media::Query<IH264Settings>(format))
        settings.h264Level = h264->GetH264().level;
    if (auto av = media::Query<IAVFormat>(format))
        settings.preset = av->GetProperties()->GetString(kPresetProperty, 0, "");
    return settings;
}

AVPixelFormat EncoderPixelFormat(const AVCodec* codec) {
    for (AVPixelFormat f : {AV_PIX_FMT_BGRA, AV_PIX_FMT_RGBA, AV_PIX_FMT_YUV420P})
        if (Supports(codec->pix_fmts, f))
            return f;
    return codec->pix_fmts ? codec->pix_fmts[0] : AV_PIX_FMT_YUV420P;
}

// The deinterlacing modes of EncodeChoices: 0 none; 1 blends the lines of each field pair; 7 and 8
// blend with the top or the bottom field weighted three to one; 2 smooths every line with its
// neighbours (1-2-1); 3 keeps the top field and repeats its lines, 4 keeps it and interpolates
// the other lines; 5 and 6 do the same with the bottom field.
constexpr std::int32_t kMaxDeinterlacingMode = 8;

void DeinterlacePlane(std::uint8_t* data, int pitch, int rowBytes, int rows, std::int32_t mode) {
    if (rows < 2)
        return;
    std::vector<std::uint8_t> above(static_cast<std::size_t>(rowBytes));
    auto row = [&](int y) { return data + std::ptrdiff_t(y) * pitch; };
    auto mix = [&](std::uint8_t* out, const std::uint8_t* a, const std::uint8_t* b, int wa,
                   int wb) {
        for (int x = 0; x < rowBytes; ++x)
            out[x] = std::uint8_t((a[x] * wa + b[x] * wb + (wa + wb) / 2) / (wa + wb));
    };
    switch (mode) {
    case 1:
    case 7:
    case 8: {
        int wTop = mode == 7 ? 3 : 1, wBottom = mode == 8 ? 3 : 1;
        for (int y = 0; y + 1 < rows; y += 2) {
            mix(row(y), row(y), row(y + 1), wTop, wBottom);
            std::memcpy(row(y + 1), row(y), std::size_t(rowBytes));
        }
        break;
    }
    case 2: {
        std::memcpy(above.data(), row(0), std::size_t(rowBytes));
        for (int y = 0; y < rows; ++y) {
            std::vector<std::uint8_t> current(row(y), row(y) + rowBytes);
            const std::uint8_t* below = y + 1 < rows ? row(y + 1) : current.data();
            for (int x = 0; x < rowBytes; ++x)
                row(y)[x] = std::uint8_t(
                    (above[std::size_t(x)] + 2 * current[std::size_t(x)] + below[x] + 2) / 4);
            above = std::move(current);
        }
        break;
    }
    case 3:
    case 4:
    case 5:
    case 6: {
        bool top = mode <= 4, linear = mode == 4 || mode == 6;
        for (int y = top ? 1 : 0; y < rows; y += 2) {
            const std::uint8_t* kept = top ? row(y - 1) : y + 1 < rows ? row(y + 1) : row(y - 1);
            const std::uint8_t* other =
                top ? (y + 1 < rows ? row(y + 1) : kept) : (y > 0 ? row(y - 1) : kept);
            if (linear)
                mix(row(y), kept, other, 1, 1);
            else
                std::memcpy(row(y), kept, std::size_t(rowBytes));
        }
        break;
    }
    default:
        break;
    }
}

void Deinterlace(AVFrame* frame, std::int32_t mode) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(frame->format));
    if (!d || mode <= 0 || (d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM)))
        return;
    for (int p = 0; p < 4 && frame->data[p]; ++p) {
        bool chroma = (p == 1 || p == 2) && !(d->flags & AV_PIX_FMT_FLAG_RGB);
        int rows = chroma ? AV_CEIL_RSHIFT(frame->height, d->log2_chroma_h) : frame->height;
        int rowBytes = av_image_get_linesize(AVPixelFormat(frame->format), frame->width, p);
        if (rowBytes > 0)
            DeinterlacePlane(frame->data[p], frame->linesize[p], rowBytes, rows, mode);
    }
}

// A document stored as a child or as an object value under a name.
Ref<IPropertyBag> Document(IPropertyBag& bag, std::string_view name) {
    Ref<IPropertyBag> child;
    if (SUCCEEDED(bag.GetChild(name, 0, 0, child)) && child)
        return child;
    Value v;
    if (SUCCEEDED(bag.Get(name, 0, v)))
        return media::Query<IPropertyBag>(v.AsObject());
    return {};
}

// The file a write works in until it is complete: "quillcut_<16 hexadecimal digits>.tmp" beside the
// output, locked by its writer from its creation until it has the output's name or is dropped.
constexpr std::string_view kTemporaryPrefix = "quillcut_", kTemporarySuffix = ".tmp";

bool IsWriterTemporaryName(std::string_view name) {
    if (name.size() != kTemporaryPrefix.size() + 16 + kTemporarySuffix.size() ||
        name.substr(0, kTemporaryPrefix.size()) != kTemporaryPrefix ||
        name.substr(name.size() - kTemporarySuffix.size()) != kTemporarySuffix)
        return false;
    const std::string_view digits = name.substr(kTemporaryPrefix.size(), 16);
    return std::all_of(digits.begin(), digits.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
}

// The empty probe file that exports once made to learn whether their folder takes a new file:
// "qcaccesstest." and six letters or digits. A run killed while it lived left it behind.
bool IsOldProbeName(std::string_view name) {
    constexpr std::string_view kProbePrefix = "qcaccesstest.";
    if (name.size() != kProbePrefix.size() + 6 ||
        name.substr(0, kProbePrefix.size()) != kProbePrefix)
        return false;
    const std::string_view tail = name.substr(kProbePrefix.size());
    return std::all_of(tail.begin(), tail.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; });
}

// Removes the working files that writes into the folder left when they were killed: those of the
// writer's name that no live write locks (a write that finds its new file removed before it held
// the lock makes another), and an empty old probe file that no live process holds. Each is
// logged.
void RemoveStaleTemporaries(const std::filesystem::path& folder) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::filesystem::path& entry = it->path();
        const std::string name = entry.filename().string();
        const bool probe = IsOldProbeName(name);
        if (!probe && !IsWriterTemporaryName(name))
            continue;
        const int fd = ::open(entry.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
            (!probe || st.st_size == 0) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::unlink(entry.c_str()) == 0)
            QC_LOG_INFO("Removed the stale temporary file %s of an unfinished write",
                        entry.c_str());
        ::close(fd);
    }
}

// Makes a new working file in the folder and locks it; the path, or empty with no file made and
// the reason in *error (an errno value).
std::string CreateTemporary(const std::filesystem::path& folder, int* lock, int* error) {
    std::random_device rd;
    for (int attempt = 0; attempt < 8; ++attempt) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%.*s%08x%08x%.*s", int(kTemporaryPrefix.size()),
                      kTemporaryPrefix.data(), rd(), rd(), int(kTemporarySuffix.size()),
                      kTemporarySuffix.data());
        const std::string path = (folder / buf).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            *error = errno;
            return {};
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            *error = errno;
            ::unlink(path.c_str());
            ::close(fd);
            return {};
        }
        // Another write may have taken the file for a stale one before it was locked and removed
        // it: the name must still be this file's.
        struct stat byName {
        }, byFd{};
        if (::stat(path.c_str(), &byName) != 0 || ::fstat(fd, &byFd) != 0 ||
            byName.st_ino != byFd.st_ino || byName.st_dev != byFd.st_dev) {
            ::close(fd);
            continue;
        }
        *lock = fd;
        return path;
    }
    *error = EEXIST;
    return {};
}

// The JPEG formats hold full-range samples by definition (a JPEG decoder reads them so).
bool IsFullRangeFormat(AVPixelFormat f) {
    return f == AV_PIX_FMT_YUVJ420P || f == AV_PIX_FMT_YUVJ422P || f == AV_PIX_FMT_YUVJ444P ||
           f == AV_PIX_FMT_YUVJ440P || f == AV_PIX_FMT_YUVJ411P;
}

// The JPEG format of a planar YUV layout (Motion JPEG takes these; its limited-range formats are
// refused unless the encoder is told to accept unofficial streams).
AVPixelFormat FullRangeFormat(AVPixelFormat f) {
    switch (f) {
    case AV_PIX_FMT_YUV420P:
        return AV_PIX_FMT_YUVJ420P;
    case AV_PIX_FMT_YUV422P:
        return AV_PIX_FMT_YUVJ422P;
    case AV_PIX_FMT_YUV444P:
        return AV_PIX_FMT_YUVJ444P;
    default:
        return f;
    }
}

// The colour description an encoded stream carries. The profile's matrix holds; where it leaves
// it open, pictures above 576 lines take BT.709 and smaller ones BT.601, the reading
// players assume for untagged streams, and every tag is written so no player has to guess.
void TagColours(AVCodecContext* codec, const ColorInfo& asked, std::int32_t height) {
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(codec->pix_fmt);
    if (d && (d->flags & AV_PIX_FMT_FLAG_RGB)) {
        codec->colorspace = AVCOL_SPC_RGB;
        codec->color_range = AVCOL_RANGE_JPEG;
        return;
    }
    const bool hd = height > 576;
    auto known = [](std::int32_t v) { return v > 0 && v != 2 && v != 3 && v < 256; };
    // The matrices the converter has coefficients for.
    const bool converts =
        asked.matrix == AVCOL_SPC_BT709 || asked.matrix == AVCOL_SPC_FCC ||
        asked.matrix == AVCOL_SPC_BT470BG || asked.matrix == AVCOL_SPC_SMPTE170M ||
        asked.matrix == AVCOL_SPC_SMPTE240M || asked.matrix == AVCOL_SPC_BT2020_NCL ||
        asked.matrix == AVCOL_SPC_BT2020_CL;
    const AVColorSpace matrix = converts ? AVColorSpace(asked.matrix)
                                : hd     ? AVCOL_SPC_BT709
                                         : AVCOL_SPC_SMPTE170M;
    AVColorPrimaries primaries;
    AVColorTransferCharacteristic transfer;
    switch (matrix) {
    case AVCOL_SPC_BT709:
        primaries = AVCOL_PRI_BT709;
        transfer = AVCOL_TRC_BT709;
        break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        primaries = AVCOL_PRI_BT2020;
        transfer = AVCOL_TRC_BT709;
        break;
    default: // BT.601: the 625-line primaries for 576 lines, else the 525-line ones
        primaries = height == 576 ? AVCOL_PRI_BT470BG : AVCOL_PRI_SMPTE170M;
        transfer = AVCOL_TRC_SMPTE170M;
        break;
    }
    if (known(asked.primaries) && asked.primaries < AVCOL_PRI_NB)
        primaries = AVColorPrimaries(asked.primaries);
    if (known(asked.transfer) && asked.transfer < AVCOL_TRC_NB)
        transfer = AVColorTransferCharacteristic(asked.transfer);
    codec->colorspace = matrix;
    codec->color_primaries = primaries;
    codec->color_trc = transfer;
    // The converter gives limited-range pictures except in the JPEG formats: the tag says what
    // the samples are.
    codec->color_range = IsFullRangeFormat(codec->pix_fmt) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
}

// The rows of a picture each of the converter's threads takes at the least: a smaller picture is
// converted by fewer threads.
constexpr int kRowsPerConverterThread = 135;
constexpr int kMaxConverterThreads = 8;

// The converter to the encoder's pictures. BGRA pictures are converted with the matrix the stream
// is tagged with, to the limited range (the full range for the JPEG formats). The picture is
// converted in bands of rows on the CPUs the process may use (the same bytes as one thread gives).
SwsContext* MakeScaler(const AVCodecContext* codec, AVPixelFormat from, AVPixelFormat to,
                       int height = 0) {
    if (height <= 0)
        height = codec->height;
    SwsContext* scaler = sws_alloc_context();
    if (!scaler)
        return nullptr;
    const bool tagged = from == AV_PIX_FMT_BGRA && codec->colorspace != AVCOL_SPC_RGB &&
                        codec->colorspace != AVCOL_SPC_UNSPECIFIED;
    av_opt_set_int(scaler, "srcw", codec->width, 0);
    av_opt_set_int(scaler, "srch", height, 0);
    av_opt_set_int(scaler, "src_format", from, 0);
    av_opt_set_int(scaler, "dstw", codec->width, 0);
    av_opt_set_int(scaler, "dsth", height, 0);
    av_opt_set_int(scaler, "dst_format", to, 0);
    av_opt_set_int(scaler, "sws_flags", SWS_BICUBIC, 0);
    const int threads = std::clamp(std::min(av_cpu_count(), height / kRowsPerConverterThread), 1,
                                   kMaxConverterThreads);
    av_opt_set_int(scaler, "threads", threads, 0);
    if (sws_init_context(scaler, nullptr, nullptr) < 0) {
        sws_freeContext(scaler);
        return nullptr;
    }
    const bool full = IsFullRangeFormat(to);
    if (tagged || full) {
        const int* table = sws_getCoefficients(tagged ? int(codec->colorspace) : SWS_CS_DEFAULT);
        sws_setColorspaceDetails(scaler, sws_getCoefficients(SWS_CS_DEFAULT), 0, table,
                                 full ? 1 : 0, 0, 1 << 16, 1 << 16);
    }
    return scaler;
}

// The matrix table MakeScaler converts BGRA pictures with.
const int* ScalerTable(const AVCodecContext* codec) {
    const bool tagged =
        codec->colorspace != AVCOL_SPC_RGB && codec->colorspace != AVCOL_SPC_UNSPECIFIED;
    return sws_getCoefficients(tagged ? int(codec->colorspace) : SWS_CS_DEFAULT);
}

// The BGRA -> YUV 4:2:0 conversion of the scaler done by BgraToPlanar, with the bottom chroma rows
// from the scaler run over the bottom source rows. Used only where it gave the scaler's bytes for
// a test picture of the stream's size and matrix.
class ExactBgraConversion {
public:
    ~ExactBgraConversion() { Reset(); }

    // Whether the conversion is set up for the encoder's pictures, checked against `scaler` (the
    // scaler of the whole picture, which it leaves as it was).
    bool Prepare(const AVCodecContext* codec, SwsContext* scaler) {
        if (codec->pix_fmt != AV_PIX_FMT_YUV420P ||
            !m_converter.Prepare(codec->width, codec->height, ScalerTable(codec)))
            return false;
        m_strip = MakeScaler(codec, AV_PIX_FMT_BGRA, AV_PIX_FMT_YUV420P, BgraToPlanar::kBottomRows);
        if (!m_strip)
            return false;
        const int w = codec->width, h = codec->height;
        const int pitch = w * 4;
        // Noise with rows of the extremes and of a flat grey among it, opaque.
        std::vector<std::uint8_t> test(std::size_t(pitch) * h);
        std::uint32_t state = 0x9e3779b9u;
        for (std::size_t i = 0; i < test.size(); ++i) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            const int row = int(i / std::size_t(pitch));
            std::uint8_t value = std::uint8_t(state >> 24);
            if (row % 7 == 3)
                value = (state & 0x100) ? 255 : 0;
            else if (row % 11 == 5)
                value = std::uint8_t(126 + (state >> 30));
            test[i] = (i % 4 == 3) ? 255 : value;
        }
        AVFrame* expected = NewPicture(w, h);
        AVFrame* ours = NewPicture(w, h);
        bool same = false;
        if (expected && ours) {
            const std::uint8_t* planes[4] = {test.data()};
            const int pitches[4] = {pitch};
            if (sws_scale(scaler, planes, pitches, 0, h, expected->data, expected->linesize) > 0 &&
                SUCCEEDED(Convert(test.data(), pitch, ours)))
                same = SamePlanes(expected, ours, w, h);
        }
        av_frame_free(&expected);
        av_frame_free(&ours);
        return same;
    }

    Result Convert(const std::uint8_t* bgra, int pitch, AVFrame* target) {
        const int w = target->width, h = target->height;
        PlanarTarget planes;
        for (int p = 0; p < 3; ++p) {
            planes.planes[p] = target->data[p];
            planes.pitches[p] = target->linesize[p];
        }
        m_converter.Convert(bgra, pitch, planes);
        constexpr int kRows = BgraToPlanar::kBottomRows;
        if (!m_stripPicture) {
            m_stripPicture = NewPicture(w, kRows);
            if (!m_stripPicture)
                return E_OUTOFMEMORY;
        }
        const std::uint8_t* strip[4] = {bgra + std::ptrdiff_t(h - kRows) * pitch};
        const int stripPitch[4] = {pitch};
        if (sws_scale(m_strip, strip, stripPitch, 0, kRows, m_stripPicture->data,
                      m_stripPicture->linesize) <= 0)
            return E_FAIL;
        for (int k = 0; k < BgraToPlanar::kBottomChromaRows; ++k)
            for (int p = 1; p < 3; ++p)
                std::memcpy(target->data[p] + std::ptrdiff_t(h / 2 - 1 - k) * target->linesize[p],
                            m_stripPicture->data[p] +
                                std::ptrdiff_t(kRows / 2 - 1 - k) * m_stripPicture->linesize[p],
                            std::size_t(w / 2));
        return S_OK;
    }

    void Reset() {
        sws_freeContext(std::exchange(m_strip, nullptr));
        av_frame_free(&m_stripPicture);
    }

private:
    static AVFrame* NewPicture(int w, int h) {
        AVFrame* frame = av_frame_alloc();
        if (!frame)
            return nullptr;
        frame->format = AV_PIX_FMT_YUV420P;
        frame->width = w;
        frame->height = h;
        if (av_frame_get_buffer(frame, 0) < 0)
            av_frame_free(&frame);
        return frame;
    }
    static bool SamePlanes(const AVFrame* a, const AVFrame* b, int w, int h) {
        for (int p = 0; p < 3; ++p) {
            const int pw = p ? w / 2 : w, ph = p ? h / 2 : h;
            for (int y = 0; y < ph; ++y)
                if (std::memcmp(a->data[p] + std::ptrdiff_t(y) * a->linesize[p],
                                b->data[p] + std::ptrdiff_t(y) * b->linesize[p],
                                std::size_t(pw)) != 0)
                    return false;
        }
        return true;
    }

    BgraToPlanar m_converter;
    SwsContext* m_strip = nullptr;
    AVFrame* m_stripPicture = nullptr;
};

// One thread that converts and encodes what the writer is handed, in the order handed, so the
// caller prepares its next frame meanwhile. A failure is answered once, by the next wait.
class EncodeQueue {
public:
    ~EncodeQueue() { Stop(); }

    // Queues the job after those queued; waits first while `limit` jobs are waiting.
    void Post(std::function<Result()> job, std::size_t limit) {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_jobs.size() < limit; });
        if (!m_thread.joinable())
            m_thread = std::thread([this] { Loop(); });
        m_jobs.push_back(std::move(job));
        m_changed.notify_all();
    }

    // Waits until every queued job has run.
    void Drain() {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_jobs.empty() && !m_running; });
    }

    // The first failure of a job since the last call, else S_OK; waits for nothing.
    Result TakeFailure() {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_failure, S_OK);
    }

    // Drain, then TakeFailure.
    Result Wait() {
        Drain();
        return TakeFailure();
    }

    // Runs what is queued and ends the thread.
    void Stop() {
        {
            std::unique_lock lock(m_mutex);
            m_quit = true;
            m_changed.notify_all();
        }
        if (m_thread.joinable())
            m_thread.join();
        m_quit = false;
        m_failure = S_OK;
    }

private:
    void Loop() {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_changed.wait(lock, [&] { return m_quit || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            std::function<Result()> job = std::move(m_jobs.front());
            m_jobs.pop_front();
            m_running = true;
            m_changed.notify_all();
            lock.unlock();
            Result r = E_FAIL;
            try {
                r = job();
            } catch (...) {
                r = E_OUTOFMEMORY;
            }
            job = nullptr; // what it held goes before the caller hears it ran
            lock.lock();
            m_running = false;
            if (FAILED(r) && SUCCEEDED(m_failure))
                m_failure = r;
            m_changed.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::function<Result()>> m_jobs;
    std::thread m_thread;
    bool m_running = false;
    bool m_quit = false;
    Result m_failure = S_OK;
};

// The audio blocks that may wait for the encoding thread at once (an audio-only write is not
// held back by a frame).
constexpr std::size_t kQueuedAudioBlocks = 8;

struct Stream {
    AVStream* stream = nullptr;
    AVCodecContext* codec = nullptr;
    AVFrame* frame = nullptr;
    std::int64_t count = 0; // frames or samples sent
    // The packets the encoder gave: how many, their bytes, the largest, and the frames (video) or
    // samples (audio) they hold.
    std::int64_t packets = 0;
    std::uint64_t bytes = 0;
    std::uint64_t largest = 0;
    std::int64_t encoded = 0;
    // The sizes of the latest packets, oldest first (the pictures still inside an encoder are
    // more like the latest than like the mean of the whole file).
    std::array<std::uint32_t, 16> recent{};
    std::uint64_t recentBytes = 0;
    // The bytes a frame or sample takes at the encoder's bit rate (0 without one): a rate
    // control that saved early in a file spends it on the later pictures.
    double targetPerUnit = 0;
    void Count(const AVPacket& p, bool video) {
        const auto size = std::uint32_t(std::max(p.size, 0));
        const std::size_t at = std::size_t(packets) % recent.size();
        recentBytes += size;
        recentBytes -= std::exchange(recent[at], size);
        packets += 1;
        bytes += size;
        largest = std::max<std::uint64_t>(largest, size);
        encoded += video ? 1 : std::max<std::int64_t>(p.duration, 0);
    }
    // The bytes that `units` more frames or samples take at the rate of those written.
    std::uint64_t Estimate(std::int64_t units) const {
        if (units <= 0 || encoded <= 0)
            return 0;
        double perUnit = std::max(double(bytes) / double(encoded), targetPerUnit);
        const auto window = std::min<std::int64_t>(packets, std::int64_t(recent.size()));
        if (packets > 0 && encoded == packets) // one unit a packet: the latest packets' mean too
            perUnit = std::max(perUnit, double(recentBytes) / double(window));
        return std::uint64_t(perUnit * double(units));
    }
};

// What closing a file adds to its index and trailer, at most: per packet (sample sizes, times
// and offsets of an MP4 index, a Matroska cue or an AVI index entry, with the framing of packets
// the muxer still holds) and once.
constexpr std::uint64_t kIndexBytesPerPacket = 24;
constexpr std::uint64_t kTrailerBytes = 4096;

// The trailer being written on this thread: the context's own writer, the bytes it took so far
// against the file's size when the trailer began, and the last share told.
struct TrailerCount {
    decltype(AVIOContext::write_packet) write = nullptr;
    std::uint64_t written = 0, size = 1;
    int told = -1;
    const std::function<void(std::int32_t)>* report = nullptr;
    void Tell(int percent) {
        if (percent != told && report && *report)
            (*report)(told = percent);
    }
};
thread_local TrailerCount* t_trailer = nullptr;

class CMediaWriter final : public IMediaWriter, public IEncoderOptions {
public:
    ~CMediaWriter() override { Abort(); }

    void* Query(const GUID& iid) override {
        MEDIA_ANSWER(IMediaWriter);
        MEDIA_ANSWER(IEncoderOptions);
        return Object::Query(iid);
    }

    Result SetContainer(std::int32_t id) override {
        if (m_ctx)
            return E_FAIL;
        m_container = id;
        return S_OK;
    }

    Result SetProfile(Object* document) override {
        if (m_ctx)
            return E_FAIL;
        auto doc = media::Query<IPropertyBag>(document);
        if (!doc)
            return E_INVALIDARG;
        m_video.reset();
        m_audio.reset();
        m_color = {};
        m_tuning = {};
        m_settings = {};
        for (int i = 0; i < doc->GetCount(media::keys::VideoStreamInfo); ++i) {
            Ref<IPropertyBag> entry;
            Value v;
            if (SUCCEEDED(doc->GetChild(media::keys::VideoStreamInfo, i, 0, entry)) &&
                SUCCEEDED(entry->Get(media::keys::AVFormat, 0, v)))
                if (auto f = media::Query<IVideoFormat>(v.AsObject())) {
                    m_video = f->GetInfo();
                    auto colour = media::Query<IColorInfo>(v.AsObject());
                    m_color = colour ? colour->GetColor() : ColorInfo{};
                    m_tuning = ReadTuning(*entry);
                    m_settings = ReadVideoSettings(v.AsObject().Get());
                    break;
                }
        }
        for (int i = 0; i < doc->GetCount(media::keys::AudioStreamInfo); ++i) {
            Ref<IPropertyBag> entry;
            Value v;
            if (SUCCEEDED(doc->GetChild(media::keys::AudioStreamInfo, i, 0, entry)) &&
                SUCCEEDED(entry->Get(media::keys::AVFormat, 0, v)))
                if (auto f = media::Query<IAudioFormat>(v.AsObject())) {
                    m_audio = f->GetInfo();
                    break;
                }
        }
        return S_OK;
    }

    Result GetPassCount(Object* videoFormat, std::int32_t* count) override {
        if (!count)
            return E_POINTER;
        auto format = media::Query<IVideoFormat>(videoFormat);
        if (!format)
            return E_NOINTERFACE;
        *count = format->GetInfo().encoderMode == kEncoderModeTargetSize ? 2 : 1;
        return S_OK;
    }

    Result SetPass(std::int32_t index, std::int32_t count, std::string_view statsFile) override {
        if (m_ctx)
            return E_FAIL;
        if (count < 1 || count > 2 || index < 0 || index >= count ||
            (count > 1 && statsFile.empty()))
            return E_INVALIDARG;
        m_passIndex = index;
        m_passCount = count;
        m_statsFile = statsFile;
        return S_OK;
    }

    Result SetTags(Object* tags) override {
        if (m_ctx)
            return E_FAIL;
        if (tags && !media::Query<IPropertyBag>(tags))
            return E_NOINTERFACE;
        m_tags = Ref<Object>(tags);
        return S_OK;
    }

    Result SetExtra(Object* extra) override {
        m_extra = Ref<Object>(extra);
        return S_OK;
    }

    Result SetCloseProgress(std::function<void(std::int32_t percent)> report) override {
        m_closeProgress = std::move(report);
        return S_OK;
    }

    Result SetEncodeChoices(const EncodeChoices& choices) override {
        m_choices = choices;
        if (m_choices.deinterlacing < 0 || m_choices.deinterlacing > kMaxDeinterlacingMode)
            m_choices.deinterlacing = 0;
        return S_OK;
    }

    Result GetVideoStreamCount(std::int32_t* count) override {
        return SetOut(count, m_video ? 1 : 0);
    }
    Result GetAudioStreamCount(std::int32_t* count) override {
        return SetOut(count, m_audio ? 1 : 0);
    }

    Result Command(std::int32_t code, Object* input, Ref<Object>* output) override {
        (void)output;
        if (code == kFileCommandOpen) {
            auto bag = media::Query<IPropertyBag>(input);
            if (!bag)
                return E_POINTER;
            if (m_ctx)
                return E_FAIL;
            std::string name = bag->GetString(media::keys::FileName, 0, "");
            Result r = Open(*bag, name);
            if (FAILED(r)) {
                Abort();
                QC_LOG_ERROR("Failed open file %s: 0x%.8X", name.c_str(), unsigned(r));
            }
            return r;
        }
        if (code == kFileCommandClose)
            return Close();
        if (code == kFileCommandDiscard) {
            if (!m_ctx)
                return S_FALSE;
            Abort();
            return S_OK;
        }
        return E_INVALIDARG;
    }

    bool IsOpen() const override { return m_ctx != nullptr; }

    Result WriteVideoFrame(std::int32_t stream, Object* input) override {
        if (stream != -1 && stream != 0)
            return E_INVALIDARG;
        if (!m_ctx || !m_v.codec)
            return E_FAIL;
        auto frame = media::Query<IVideoFrame>(input);
        if (!frame)
            return E_POINTER;
        std::uint32_t format = frame->GetPixelFormat() & ~kPixelFormatBottomUp;
        if (frame->GetWidth() != m_v.codec->width || frame->GetHeight() != m_v.codec->height ||
            (format != kPixelFormatBGRA && format != kPixelFormatYuv420p))
            return E_INVALIDARG;
        const std::uint8_t* planes[4] = {};
        int pitches[4] = {};
        int planeCount = format == kPixelFormatBGRA ? 1 : 3;
        for (int p = 0; p < planeCount; ++p) {
            std::int32_t pitch = 0;
            planes[p] = frame->GetPlane(p, &pitch);
            pitches[p] = pitch;
            if (!planes[p])
                return E_INVALIDARG;
        }
        AVPixelFormat from = format == kPixelFormatBGRA ? AV_PIX_FMT_BGRA : AV_PIX_FMT_YUV420P;
        // One frame at a time on the encoding thread: the previous one is converted and encoded
        // before this one goes, so the caller's frame buffers come back in turn.
        if (Result pending = m_queue.Wait(); FAILED(pending))
            return pending;
        // A frame cut at a split marker carries its shorter duration.
        double duration = 1000.0 / m_frameRate;
        if (auto sample = media::Query<IMediaSample>(input)) {
            double d = sample->GetDuration();
            if (std::isfinite(d) && d > 0)
                duration = std::min(d, duration);
        }
        // Time stamps in frame periods; a frame shorter than half a period keeps its own stamp.
        std::int64_t pts = std::max(m_v.count ? m_lastPts + 1 : 0,
                                    std::int64_t(std::llround(m_videoMs * m_frameRate / 1000.0)));
        const std::int64_t frameDuration =
            std::max<std::int64_t>(1, std::llround(duration * m_frameRate / 1000.0));
        Picture picture{Ref<Object>(input), from, planeCount, {}, {}, 0};
        if (from == AV_PIX_FMT_YUV420P)
            picture.matrix = FrameMatrix(frame->GetFlags());
        for (int p = 0; p < planeCount; ++p) {
            picture.planes[p] = planes[p];
            picture.pitches[p] = pitches[p];
        }
        m_queue.Post(
            [this, picture = std::move(picture), pts, frameDuration]() mutable {
                Result r = EncodePicture(picture, pts, frameDuration);
                picture.frame.Reset();
                return r;
            },
            1);
        ++m_v.count;
        m_lastPts = pts;
        m_videoMs += duration;
        return S_OK;
    }

    Result WriteAudio(std::int32_t stream, Object* input) override {
        if (stream != -1 && stream != 0)
            return E_INVALIDARG;
        if (!m_ctx || !m_a.codec)
            return E_FAIL;
        auto sample = media::Query<IAudioSample>(input);
        if (!sample)
            return E_POINTER;
        int channels = m_a.codec->ch_layout.nb_channels;
        std::size_t frameBytes = std::size_t(channels) * 2;
        // The PCM must be what the stream was opened for: another rate or layout would be
        // encoded at the wrong speed or with channels mixed up. Unset fields are the stream's.
        AudioFormatInfo given = sample->GetFormat();
        if ((given.sampleRate != 0 && given.sampleRate != m_a.codec->sample_rate) ||
            (given.channels != 0 && given.channels != channels) || given.bitsPerSample != 16) {
            QC_LOG_ERROR("Audio format mismatch: %d Hz %d ch %d bits, stream %d Hz %d ch",
                         given.sampleRate, given.channels, given.bitsPerSample,
                         m_a.codec->sample_rate, channels);
            return E_INVALIDARG;
        }
        if (sample->GetSize() % frameBytes != 0)
            return E_INVALIDARG;
        int count = int(sample->GetSize() / frameBytes);
        if (count == 0)
            return S_OK;
        if (Result pending = m_queue.TakeFailure(); FAILED(pending))
            return pending;
        std::vector<std::uint8_t> pcm(sample->GetData(), sample->GetData() + sample->GetSize());
        m_queue.Post([this, pcm = std::move(pcm), count] { return EncodePcm(pcm, count); },
                     kQueuedAudioBlocks);
        m_audioSamples += count;
        return S_OK;
    }

    Result GetVideoPosition(double* ms) override { return SetOut(ms, m_ctx ? m_videoMs : 0.0); }
    Result GetAudioPosition(double* ms) override { return SetOut(ms, m_ctx ? AudioMs() : 0.0); }
    Result GetVideoDuration(double* ms) override { return SetOut(ms, m_videoMs); }
    Result GetAudioDuration(double* ms) override { return SetOut(ms, AudioMs()); }

    Result GetWrittenSize(WrittenSize* size) override {
        if (!size)
            return E_POINTER;
        *size = {};
        if (!m_ctx || !m_ctx->pb)
            return S_OK;
        m_queue.Drain();
        // The muxer writes some containers a cluster at a time: what it wrote may lag behind
        // what it was handed.
        const std::int64_t muxed = avio_tell(m_ctx->pb);
        const std::uint64_t handed = m_headerBytes + m_v.bytes + m_a.bytes;
        size->written = std::max(handed, std::uint64_t(std::max<std::int64_t>(muxed, 0)));
        std::uint64_t packets = std::uint64_t(m_v.packets + m_a.packets);
        // Frames and samples still inside the encoders (and the sound not yet handed to one).
        const std::int64_t frames = m_v.codec ? m_v.count - m_v.encoded : 0;
        const std::int64_t samples =
            m_a.codec ? m_a.count - m_a.encoded + av_audio_fifo_size(m_fifo) : 0;
        size->pending = m_v.Estimate(frames) + m_a.Estimate(samples);
        packets += std::uint64_t(std::max<std::int64_t>(frames, 0));
        if (m_a.codec && samples > 0)
            packets += std::uint64_t(samples / std::max(m_a.codec->frame_size, 1) + 1);
        size->pending += kTrailerBytes + kIndexBytesPerPacket * packets;
        size->largestVideoPacket = m_v.largest;
        return S_OK;
    }

private:
    // A caller's frame the encoding thread converts: held until converted.
    struct Picture {
        Ref<Object> frame;
        AVPixelFormat format;
        int planeCount;
        const std::uint8_t* planes[4];
        int pitches[4];
        // Of a planar picture: the matrix its samples are in (0: the one the converter assumes).
        std::int32_t matrix;
    };

    // The matrix the converter takes planar pictures in: the stream's for a YUV encoder picture
    // of a tagged stream, BT.601 (the converter's default) otherwise.
    std::int32_t PlanarMatrixFor(AVPixelFormat to) const {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(to);
        const bool rgb = d && (d->flags & AV_PIX_FMT_FLAG_RGB);
        const AVColorSpace space = m_v.codec->colorspace;
        if (rgb || space == AVCOL_SPC_RGB || space == AVCOL_SPC_UNSPECIFIED)
            return AVCOL_SPC_SMPTE170M;
        return std::int32_t(space);
    }

    // A planar picture in another matrix than the converter takes: converted into the encoder's
    // picture when that is planar 4:2:0 (true: nothing more to convert), else into a picture of
    // its own that the converter then reads. False and the picture unchanged when no conversion
    // is needed.
    Result ConvertMatrix(Picture& picture, AVPixelFormat to, bool& done) {
        done = false;
        const std::int32_t wanted = PlanarMatrixFor(to);
        if (picture.format != AV_PIX_FMT_YUV420P || picture.matrix == 0 ||
            SameMatrixCoefficients(picture.matrix, wanted))
            return S_FALSE;
        const bool direct = to == AV_PIX_FMT_YUV420P && !m_upload && !m_palette;
        AVFrame* into = direct ? m_v.frame : m_matrixFrame;
        if (!direct && !into) {
            m_matrixFrame = into = av_frame_alloc();
            if (!into)
                return E_OUTOFMEMORY;
            into->format = AV_PIX_FMT_YUV420P;
            into->width = m_v.codec->width;
            into->height = m_v.codec->height;
            if (av_frame_get_buffer(into, 0) < 0)
                return E_OUTOFMEMORY;
        }
        if (av_frame_make_writable(into) < 0)
            return E_FAIL;
        PlanarView view;
        PlanarTarget target;
        for (int p = 0; p < 3; ++p) {
            view.planes[p] = picture.planes[p];
            view.pitches[p] = picture.pitches[p];
            target.planes[p] = into->data[p];
            target.pitches[p] = into->linesize[p];
        }
        ConvertPlanarMatrix(view, target, m_v.codec->width, m_v.codec->height, picture.matrix,
                            wanted);
        if (direct) {
            done = true;
        } else {
            for (int p = 0; p < 3; ++p) {
                picture.planes[p] = into->data[p];
                picture.pitches[p] = into->linesize[p];
            }
        }
        return S_OK;
    }

    // On the encoding thread: converts the picture to the encoder's format and encodes it.
    Result EncodePicture(Picture picture, std::int64_t pts, std::int64_t frameDuration) {
        const AVPixelFormat from = picture.format;
        // A palette encoder's picture is converted to BGRA first and given its own palette.
        const bool palette = m_palette != nullptr;
        AVPixelFormat to = m_upload  ? AVPixelFormat(m_upload->format)
                           : palette ? AV_PIX_FMT_BGRA
                                     : m_v.codec->pix_fmt;
        bool converted = false;
        if (Result r = ConvertMatrix(picture, to, converted); FAILED(r))
            return r;
        if (converted)
            return EncodeConverted(pts, frameDuration);
        if (!m_scaler || from != m_scalerFrom) {
            sws_freeContext(std::exchange(m_scaler, nullptr));
            m_scaler = MakeScaler(m_v.codec, from, to);
            m_scalerFrom = from;
            m_exact.reset();
            // Drawn frames to the encoder's own 4:2:0 go through the exact conversion where it
            // gives the scaler's bytes.
            if (m_scaler && from == AV_PIX_FMT_BGRA && !m_upload && !palette &&
                to == AV_PIX_FMT_YUV420P) {
                m_exact = std::make_unique<ExactBgraConversion>();
                if (!m_exact->Prepare(m_v.codec, m_scaler))
                    m_exact.reset();
            }
        }
        if (!m_scaler || (!m_upload && av_frame_make_writable(m_v.frame) < 0))
            return E_FAIL;
        if (m_exact && picture.planeCount == 1) {
            if (Result r = m_exact->Convert(picture.planes[0], picture.pitches[0], m_v.frame);
                FAILED(r))
                return r;
            return EncodeConverted(pts, frameDuration);
        }
        AVFrame* target = m_upload ? m_upload : palette ? m_palette : m_v.frame;
        if (m_upload && av_frame_make_writable(m_upload) < 0)
            return E_FAIL;
        // The source as a frame over the caller's planes (a buffer that frees nothing, so the
        // converter refers to the planes instead of copying them), for the converter's threads.
        AVFrame* source = av_frame_alloc();
        if (source)
            source->buf[0] = av_buffer_create(
                const_cast<std::uint8_t*>(picture.planes[0]), 1, [](void*, std::uint8_t*) {},
                nullptr, AV_BUFFER_FLAG_READONLY);
        if (!source || !source->buf[0]) {
            av_frame_free(&source);
            return E_OUTOFMEMORY;
        }
        source->width = m_v.codec->width;
        source->height = m_v.codec->height;
        source->format = from;
        for (int p = 0; p < picture.planeCount; ++p) {
            source->data[p] = const_cast<std::uint8_t*>(picture.planes[p]);
            source->linesize[p] = picture.pitches[p];
        }
        const int scaled = sws_scale_frame(m_scaler, target, source);
        av_frame_free(&source);
        if (scaled < 0)
            return E_FAIL;
        Deinterlace(target, m_deinterlacing);
        if (palette)
            QuantizeToPalette(m_palette->data[0], m_palette->linesize[0], m_palette->width,
                              m_palette->height, m_v.frame->data[0], m_v.frame->linesize[0],
                              reinterpret_cast<std::uint32_t*>(m_v.frame->data[1]));
        if (m_upload) {
            av_frame_unref(m_v.frame);
            if (av_hwframe_get_buffer(m_v.codec->hw_frames_ctx, m_v.frame, 0) < 0 ||
                av_hwframe_transfer_data(m_v.frame, m_upload, 0) < 0)
                return E_FAIL;
        }
        m_v.frame->pts = pts;
        m_v.frame->pkt_duration = frameDuration;
        return Encode(m_v, m_v.frame);
    }

    // The encoder's picture already filled (planar, in the encoder's own format): encoded.
    Result EncodeConverted(std::int64_t pts, std::int64_t frameDuration) {
        Deinterlace(m_v.frame, m_deinterlacing);
        m_v.frame->pts = pts;
        m_v.frame->pkt_duration = frameDuration;
        return Encode(m_v, m_v.frame);
    }

    // On the encoding thread: PCM of the stream's format into the encoder's samples and frames.
    Result EncodePcm(const std::vector<std::uint8_t>& pcm, int count) {
        const int channels = m_a.codec->ch_layout.nb_channels;
        const std::uint8_t* in[1] = {pcm.data()};
        std::uint8_t** converted = nullptr;
        if (av_samples_alloc_array_and_samples(&converted, nullptr, channels, count,
                                               m_a.codec->sample_fmt, 0) < 0)
            return E_OUTOFMEMORY;
        int made = swr_convert(m_resampler, converted, count, in, count);
        Result r = made < 0 ? E_FAIL : S_OK;
        if (made > 0 &&
            av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(converted), made) < made)
            r = E_OUTOFMEMORY;
        av_freep(&converted[0]);
        av_freep(&converted);
        while (SUCCEEDED(r) && av_audio_fifo_size(m_fifo) >= m_a.codec->frame_size)
            r = EncodeAudioFrame(m_a.codec->frame_size);
        return r;
    }

    double AudioMs() const {
        return m_audioRate > 0 ? double(m_audioSamples) * 1000.0 / m_audioRate : 0.0;
    }

    Result Open(IPropertyBag& bag, const std::string& name) {
        ff::RouteFfmpegLogs();
        // The output is new or replaces a regular file: a FIFO, device or folder of that name is
        // refused, never replaced by the finished file.
        if (struct stat st{}; ::stat(name.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            QC_LOG_ERROR("The output %s is not a regular file", name.c_str());
            return E_ACCESSDENIED;
        }
        m_videoMs = 0;
        m_audioSamples = 0;
        m_lastPts = 0;
        m_headerBytes = 0;
        m_audioRate = m_audio ? m_audio->sampleRate : 0;
        if (name.empty())
            return E_INVALIDARG;
        if (!m_video && !m_audio)
            return E_INVALIDARG;
        const ContainerEntry* container = nullptr;
        if (m_container == 0) {
            std::string ext = std::filesystem::path(name).extension().string();
            container = ext.size() > 1 ? FindContainerByExtension(ext.substr(1)) : nullptr;
        } else {
            container = FindContainerByCode(m_container);
        }
        if (!container || !*container->muxer)
            return E_INVALIDARG;
        if (m_video) {
            const VideoFormatInfo& v = *m_video;
            if (v.width <= 0 || v.height <= 0 || v.width > kMaxFrameDimension ||
                v.height > kMaxFrameDimension || !std::isfinite(v.frameRate) || v.frameRate <= 0 ||
                v.frameRate > 1000)
                return E_INVALIDARG;
        }
        if (m_audio && (m_audio->sampleRate <= 0 || m_audio->sampleRate > 768000 ||
                        m_audio->channels <= 0 || m_audio->channels > 64))
            return E_INVALIDARG;
        Result r = ReadChapters(bag);
        if (FAILED(r))
            return r;
        m_deinterlacing = m_choices.deinterlacing;
        m_useHardware = m_choices.useHardware;

        if (avformat_alloc_output_context2(&m_ctx, nullptr, container->muxer, nullptr) < 0 ||
            !m_ctx)
            return E_FAIL;
        m_ctx->strict_std_compliance = bag.GetInt(media::keys::FStrict, 0, FF_COMPLIANCE_NORMAL);
        if (m_video && FAILED(r = OpenVideo(*m_video)))
            return r;
        if (m_audio && FAILED(r = OpenAudio(*m_audio)))
            return r;
        if (m_v.stream && FAILED(r = AddViewSideData(bag)))
            return r;
        WriteTags();
        for (const auto& c : m_chapters) {
            AVChapter* chapter = static_cast<AVChapter*>(av_mallocz(sizeof(AVChapter)));
            if (!chapter ||
                av_dynarray_add_nofree(&m_ctx->chapters,
                                       reinterpret_cast<int*>(&m_ctx->nb_chapters), chapter) < 0) {
                av_free(chapter);
                return E_OUTOFMEMORY;
            }
            chapter->id = std::int64_t(m_ctx->nb_chapters);
            chapter->time_base = AVRational{1, 1000};
            chapter->start = ff::RoundSaturating(c.start);
            chapter->end = ff::RoundSaturating(c.end);
            if (!c.name.empty())
                av_dict_set(&chapter->metadata, "title", c.name.c_str(), 0);
            if (!c.desc.empty())
                av_dict_set(&chapter->metadata, "comment", c.desc.c_str(), 0);
        }

        // Written through a link, the file it names is replaced (the working file beside it); a
        // device, FIFO or folder is refused before anything is written.
        qc::fsutil::SaveTarget target;
        if (const qc::fsutil::FileResult resolved = qc::fsutil::ResolveSaveTarget(name, target);
            !resolved) {
            QC_LOG_ERROR("%s", resolved.message.c_str());
            return E_ACCESSDENIED;
        }
        m_final = target.file;
        std::filesystem::path folder = std::filesystem::path(m_final).parent_path();
        if (folder.empty())
            folder = ".";
        RemoveStaleTemporaries(folder);
        int error = 0;
        m_temp = CreateTemporary(folder, &m_tempLock, &error);
        if (m_temp.empty())
            return ff::FromAvError(AVERROR(error)) == S_OK ? E_FAIL
                                                           : ff::FromAvError(AVERROR(error));
        // The "file:" prefix keeps a name with a colon from being read as another protocol; the
        // muxer reopens the file by the context's name to move the index to the front.
        std::string url = "file:" + m_temp;
        av_freep(&m_ctx->url);
        m_ctx->url = av_strdup(url.c_str());
        m_ctx->protocol_whitelist = av_strdup("file");
        if (!m_ctx->url || !m_ctx->protocol_whitelist)
            return E_OUTOFMEMORY;
        AVDictionary* io = nullptr;
        av_dict_set(&io, "protocol_whitelist", "file", 0);
        int err = avio_open2(&m_ctx->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &io);
        av_dict_free(&io);
        if (err < 0)
            return ff::FromAvError(err) == S_OK ? E_FAIL : ff::FromAvError(err);
        AVDictionary* options = nullptr;
        if (std::string_view(container->muxer) == "mp4" ||
            std::string_view(container->muxer) == "mov")
            av_dict_set(&options, "movflags", "+faststart", 0);
        err = avformat_write_header(m_ctx, &options);
        av_dict_free(&options);
        if (err < 0)
            return WriteFailure(err);
        m_headerBytes = std::uint64_t(std::max<std::int64_t>(avio_tell(m_ctx->pb), 0));
        return S_OK;
    }

    void WriteTags() {
        auto tags = media::Query<IPropertyBag>(m_tags.Get());
        if (!tags)
            return;
        static const std::pair<const char*, const char*> kTagNames[] = {
            {"Title", "title"},         {"Artist", "artist"},   {"Publisher", "publisher"},
            {"Copyright", "copyright"}, {"Comment", "comment"}, {"Keywords", "keywords"},
            {"Encoder", "encoder"},     {"Date", "date"},       {"CreationTime", "creation_time"},
            {"ISRC", "ISRC"},
        };
        for (const auto& [name, key] : kTagNames) {
            std::string value;
            if (SUCCEEDED(tags->ReadString(name, 0, value)) && !value.empty())
                av_dict_set(&m_ctx->metadata, key, value.c_str(), 0);
        }
    }

    Result AddViewSideData(IPropertyBag& bag) {
        if (auto doc = Document(bag, "SphericalMapping")) {
            int projection = doc->GetInt(media::keys::SM_Projection, 0, 0);
            if (projection < AV_SPHERICAL_EQUIRECTANGULAR ||
                projection > AV_SPHERICAL_EQUIRECTANGULAR_TILE)
                return E_INVALIDARG;
            size_t size = 0;
            AVSphericalMapping* map = av_spherical_alloc(&size);
            if (!map)
                return E_OUTOFMEMORY;
            map->projection = AVSphericalProjection(projection);
            auto angle = [&](const char* name) {
                double degrees = std::clamp(doc->GetDouble(name, 0, 0), -180.0, 180.0);
                return std::int32_t(std::lround(degrees * 65536));
            };
            map->yaw = angle("SM_Yaw");
            map->pitch = angle("SM_Pitch");
            map->roll = angle("SM_Roll");
            map->bound_left = doc->GetUInt(media::keys::SM_BoundLeft, 0, 0);
            map->bound_top = doc->GetUInt(media::keys::SM_BoundTop, 0, 0);
            map->bound_right = doc->GetUInt(media::keys::SM_BoundRight, 0, 0);
            map->bound_bottom = doc->GetUInt(media::keys::SM_BoundBottom, 0, 0);
            map->padding = doc->GetUInt(media::keys::SM_Padding, 0, 0);
            if (av_stream_add_side_data(m_v.stream, AV_PKT_DATA_SPHERICAL,
                                        reinterpret_cast<std::uint8_t*>(map), size) < 0) {
                av_free(map);
                return E_OUTOFMEMORY;
            }
        }
        if (auto doc = Document(bag, "Stereo3D")) {
            int type = doc->GetInt(media::keys::S3D_Type, 0, 1);
            if (type < AV_STEREO3D_2D || type > AV_STEREO3D_TOPBOTTOM)
                return E_INVALIDARG;
            AVStereo3D* stereo = av_stereo3d_alloc();
            if (!stereo)
                return E_OUTOFMEMORY;
            stereo->type = AVStereo3DType(type);
            if (av_stream_add_side_data(m_v.stream, AV_PKT_DATA_STEREO3D,
                                        reinterpret_cast<std::uint8_t*>(stereo),
                                        sizeof(AVStereo3D)) < 0) {
                av_free(stereo);
                return E_OUTOFMEMORY;
            }
        }
        return S_OK;
    }

    Result ReadChapters(IPropertyBag& bag) {
        m_chapters.clear();
        Ref<IPropertyBag> desc;
        if (FAILED(bag.GetChild(media::keys::ChaptersDesc, 0, 0, desc)))
            return S_OK;
        for (int i = 0; i < desc->GetCount(media::keys::Chapter); ++i) {
            Ref<IPropertyBag> c;
            if (FAILED(desc->GetChild(media::keys::Chapter, i, 0, c)))
                continue;
            Chapter chapter{c->GetDouble(media::keys::ChapterTime, 0, 0),
                            c->GetDouble(media::keys::ChapterEndTime, 0, 0),
                            c->GetString(media::keys::ChapterName, 0, ""),
                            c->GetString(media::keys::ChapterDesc, 0, "")};
            if (!std::isfinite(chapter.start) || !std::isfinite(chapter.end) || chapter.start < 0 ||
                chapter.end < chapter.start)
                return E_INVALIDARG;
            m_chapters.push_back(std::move(chapter));
        }
        return S_OK;
    }

    Result OpenEncoder(Stream& s, const AVCodec* codec, AVDictionary** options = nullptr) {
        if (m_ctx->oformat->flags & AVFMT_GLOBALHEADER)
            s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(s.codec, codec, options) < 0)
            return E_FAIL;
        s.stream = avformat_new_stream(m_ctx, nullptr);
        if (!s.stream || avcodec_parameters_from_context(s.stream->codecpar, s.codec) < 0)
            return E_FAIL;
        s.stream->time_base = s.codec->time_base;
        s.frame = av_frame_alloc();
        return s.frame ? S_OK : E_OUTOFMEMORY;
    }

    // The VAAPI encoder of a codec with its frame pool, when a device opens (pictures are
    // uploaded as NV12); null otherwise, and the software encoder is used.
    const AVCodec* OpenHardwareEncoder(AVCodecID id, const VideoFormatInfo& info) {
        const AVCodecDescriptor* d = avcodec_descriptor_get(id);
        std::string name = d ? std::string(d->name) + "_vaapi" : std::string();
        if (name == "mpeg2video_vaapi")
            name = "mpeg2_vaapi";
        const AVCodec* codec = d ? avcodec_find_encoder_by_name(name.c_str()) : nullptr;
        if (!codec)
            return nullptr;
        AVBufferRef* device = nullptr;
        if (av_hwdevice_ctx_create(&device, AV_HWDEVICE_TYPE_VAAPI, nullptr, nullptr, 0) < 0) {
            QC_LOG_INFO("No VAAPI device: encoding in software");
            return nullptr;
        }
        AVBufferRef* frames = av_hwframe_ctx_alloc(device);
        av_buffer_unref(&device);
        if (!frames)
            return nullptr;
        auto* fc = reinterpret_cast<AVHWFramesContext*>(frames->data);
        fc->format = AV_PIX_FMT_VAAPI;
        fc->sw_format = AV_PIX_FMT_NV12;
        fc->width = info.width;
        fc->height = info.height;
        fc->initial_pool_size = 8;
        m_upload = av_frame_alloc();
        m_v.codec = avcodec_alloc_context3(codec);
        if (av_hwframe_ctx_init(frames) < 0 || !m_upload || !m_v.codec) {
            av_buffer_unref(&frames);
            av_frame_free(&m_upload);
            avcodec_free_context(&m_v.codec);
            return nullptr;
        }
        m_v.codec->hw_frames_ctx = frames;
        m_v.codec->pix_fmt = AV_PIX_FMT_VAAPI;
        m_upload->format = AV_PIX_FMT_NV12;
        m_upload->width = info.width;
        m_upload->height = info.height;
        return codec;
    }

    // Whether x264 runs its macroblock tree with these options: on unless "mbtree" is 0.
    static bool MacroblockTreeOn(const AVDictionary* options) {
        const AVDictionaryEntry* e = av_dict_get(options, "mbtree", nullptr, 0);
        return !e || std::string_view(e->value) != "0";
    }

    // On a processor with AVX-512, x264's kernels of that level (as this system's x264 builds
    // them) read lookahead buffers they never wrote once the macroblock tree is on: the tree and
    // with it the whole stream then depends on what the heap held. The kernel set to ask for in
    // their place (x264 names that imply every lower level), or null where AVX-512 is absent and
    // x264 chooses its own.
    static const char* X264KernelsWithoutAvx512() {
        return (av_get_cpu_flags() & AV_CPU_FLAG_AVX512) ? "AVX2,LZCNT,Cache64" : nullptr;
    }

    // The first pass writes the statistics (and temporary files beside them) in their folder; the
    // second reads them: a regular file of at most 1 GiB.
    Result CheckStatsFile() const {
        namespace fs = std::filesystem;
        const fs::path path(m_statsFile);
        std::error_code ec;
        if (m_passIndex == 0) {
            const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
            const auto status = fs::status(path, ec);
            if (!fs::is_directory(folder, ec) || ::access(folder.c_str(), W_OK) != 0 ||
                (fs::exists(status) && !fs::is_regular_file(status))) {
                QC_LOG_ERROR("The statistics file %s cannot be written", m_statsFile.c_str());
                return E_ACCESSDENIED;
            }
            return S_OK;
        }
        static constexpr qc::fsutil::FileCap kStatsCap{1ull << 30, "statistics file"};
        if (qc::fsutil::FileResult usable = qc::fsutil::CheckRegularFile(m_statsFile, kStatsCap);
            !usable) {
            QC_LOG_ERROR("The statistics file cannot be read: %s", usable.message.c_str());
            return E_ACCESSDENIED;
        }
        return S_OK;
    }

    // The side files an encoder makes of a statistics file's name while it writes and after.
    static constexpr const char* kStatsSideSuffixes[] = {
        "", ".temp", ".mbtree", ".mbtree.temp", ".cutree", ".cutree.temp"};

    // A working name for the first pass's statistics beside the file they are to replace (links
    // followed): "<name>.tmp<digits>", which no other file has.
    Result MakeStatsWork() {
        qc::fsutil::SaveTarget target;
        if (const qc::fsutil::FileResult resolved =
                qc::fsutil::ResolveSaveTarget(m_statsFile, target);
            !resolved) {
            QC_LOG_ERROR("%s", resolved.message.c_str());
            return E_ACCESSDENIED;
        }
        qc::fsutil::RemoveStaleSaveTemporaries(target.folder, target.name);
        std::random_device rd;
        for (int attempt = 0; attempt < 8; ++attempt) {
            std::string work = target.folder + "/" + target.name + ".tmp" + std::to_string(rd());
            bool free = true;
            for (const char* suffix : kStatsSideSuffixes) {
                struct stat st {};
                free = free && ::lstat((work + suffix).c_str(), &st) != 0;
            }
            if (free) {
                m_statsWork = std::move(work);
                return S_OK;
            }
        }
        return E_FAIL;
    }

    // Once the encoder is closed (it writes its statistics then): a pass that ended well gives
    // them the statistics file's name through the program's save (a link kept, the replaced
    // file's owner and mode kept), and its tree file ("<statistics>.mbtree" or ".cutree"), which
    // the second pass reads, likewise; any other end removes what the encoder wrote.
    Result FinishStatsWork(std::string work, bool keep) {
        Result r = S_OK;
        if (keep) {
            if (FAILED(CommitFile(work, m_statsFile)))
                r = STG_E_WRITEFAULT;
            for (const char* tree : {".mbtree", ".cutree"}) {
                struct stat st {};
                if (SUCCEEDED(r) && ::stat((work + tree).c_str(), &st) == 0 &&
                    FAILED(CommitFile(work + tree, m_statsFile + tree)))
                    r = STG_E_WRITEFAULT;
            }
            if (FAILED(r))
                QC_LOG_ERROR("The statistics file %s cannot be written", m_statsFile.c_str());
        }
        for (const char* suffix : kStatsSideSuffixes)
            ::unlink((work + suffix).c_str());
        return r;
    }

    Result OpenVideo(const VideoFormatInfo& info) {
        AVCodecID id = CodecIdOf(info.codecId, MediaKind::Video);
        const AVCodec* codec = nullptr;
        if (m_useHardware && m_passCount == 1 && id != AV_CODEC_ID_NONE)
            codec = OpenHardwareEncoder(id, info);
        if (!codec) {
            codec = avcodec_find_encoder(id);
            if (!codec && m_tuning.encoder.empty()) {
                QC_LOG_ERROR("No encoder for video codec %d", int(info.codecId));
                return kNoEncoder;
            }
            if (!m_tuning.encoder.empty()) {
                // A named encoder of the stream's codec (libx265 for hevc, prores_ks for prores).
                const AVCodec* named = avcodec_find_encoder_by_name(m_tuning.encoder.c_str());
                if (!named || named->id != id)
                    return E_INVALIDARG;
                codec = named;
            }
            if (!codec)
                return E_INVALIDARG;
            m_v.codec = avcodec_alloc_context3(codec);
            if (!m_v.codec)
                return E_OUTOFMEMORY;
            m_v.codec->pix_fmt = EncoderPixelFormat(codec);
            if (!m_tuning.pixelFormat.empty()) {
                const AVPixelFormat asked = av_get_pix_fmt(m_tuning.pixelFormat.c_str());
                if (asked == AV_PIX_FMT_NONE)
                    return E_INVALIDARG;
                m_v.codec->pix_fmt = asked;
            }
            // Motion JPEG is written as JPEG pictures are: full range.
            if (codec->id == AV_CODEC_ID_MJPEG)
                m_v.codec->pix_fmt = FullRangeFormat(m_v.codec->pix_fmt);
        }
        if (m_tuning.gopSize > 0)
            m_v.codec->gop_size = m_tuning.gopSize;
        m_frameRate = info.frameRate;
        AVRational rate = av_d2q(info.frameRate, 1000000);
        m_v.codec->width = info.width;
        m_v.codec->height = info.height;
        m_v.codec->time_base = av_inv_q(rate);
        m_v.codec->framerate = rate;
        // A constant rate factor asked in the constant-quality mode (0) is what the encoder
        // follows: the format's bit rate (which the profile editors always fill) would turn x265
        // and libvpx into bit-rate encoders.
        const bool constantQuality =
            info.encoderMode == 0 &&
            std::any_of(m_tuning.options.begin(), m_tuning.options.end(),
                        [](const auto& option) { return option.first == "crf"; });
        if (info.bitrate > 0 && !constantQuality)
            m_v.codec->bit_rate = info.bitrate;
        // The format gives the display aspect; the stream takes the aspect of one sample.
        if (info.aspectX > 0 && info.aspectY > 0) {
            int num = 0, den = 0;
            av_reduce(&num, &den, std::int64_t(info.aspectX) * info.height,
                      std::int64_t(info.aspectY) * info.width, INT_MAX);
            m_v.codec->sample_aspect_ratio = AVRational{num, den};
        }
        if (codec->id == AV_CODEC_ID_MPEG4 && m_settings.mpeg4ProfileLevel > 0) {
            m_v.codec->profile = m_settings.mpeg4ProfileLevel >> 4;
            m_v.codec->level = m_settings.mpeg4ProfileLevel & 0xF;
        }
        AVDictionary* options = nullptr;
        if (m_passCount > 1) {
            // Checked here: an encoder that fails on its statistics file part-way through its
            // start leaves its allocations behind.
            if (Result usable = CheckStatsFile(); FAILED(usable))
                return usable;
            m_v.codec->flags |= m_passIndex == 0 ? AV_CODEC_FLAG_PASS1 : AV_CODEC_FLAG_PASS2;
            // The first pass's encoder writes under a working name of its own beside the
            // statistics file (its "<name>.temp" and "<name>.mbtree" too), given the file's name
            // only once the pass has ended well.
            if (m_passIndex == 0)
                if (const Result made = MakeStatsWork(); FAILED(made))
                    return made;
            const std::string& stats = m_passIndex == 0 ? m_statsWork : m_statsFile;
            std::string_view name = codec->name;
            if (name == "libx264") {
                av_dict_set(&options, "stats", stats.c_str(), 0);
            } else if (name == "libx265") {
                // The parameter list separates with ':' and '='; a name holding them is refused.
                if (stats.find_first_of(":=") != std::string::npos)
                    return E_INVALIDARG;
                std::string params = "pass=" + std::to_string(m_passIndex + 1) + ":stats=" + stats;
                av_dict_set(&options, "x265-params", params.c_str(), 0);
            } else {
                return E_NOTIMPL;
            }
        }
        // x264's macroblock-tree rate control reads lookahead memory it has not written, so the
        // same pictures encode differently once the heap holds earlier data (every part after the
        // first of a split, or any later file of a run): single-pass encodes leave it off for
        // repeatable output. Two passes keep it, their statistics carry the tree and the target
        // size relies on it; there the unwritten reads are the AVX-512 kernels', which
        // X264KernelsWithoutAvx512 leaves out.
        const bool x264 = std::string_view(codec->name) == "libx264";
        if (m_passCount == 1 && x264)
            av_dict_set(&options, "mbtree", "0", 0);
        if (x264 && m_settings.h264Level > 0)
            av_dict_set(&options, "level", std::to_string(m_settings.h264Level).c_str(), 0);
        if ((x264 || std::string_view(codec->name) == "libx265") && !m_settings.preset.empty())
            av_dict_set(&options, "preset", m_settings.preset.c_str(), 0);
        for (const auto& [key, value] : m_tuning.options)
            av_dict_set(&options, key.c_str(), value.c_str(), 0);
        if (x264 && MacroblockTreeOn(options))
            if (const char* kernels = X264KernelsWithoutAvx512()) {
                const AVDictionaryEntry* params = av_dict_get(options, "x264-params", nullptr, 0);
                std::string joined = params && *params->value
                                         ? std::string(params->value) + ":asm=" + kernels
                                         : std::string("asm=") + kernels;
                av_dict_set(&options, "x264-params", joined.c_str(), 0);
            }
        TagColours(m_v.codec, m_color, info.height);
        // A size the encoder refuses is named in words (FFmpeg's open says only that it failed).
        std::string asked;
        for (const auto& [key, value] : m_tuning.options)
            asked += key + "=" + value + ";";
        if (const std::string refusal = PictureSizeRefusal(info, asked); !refusal.empty()) {
            QC_LOG_ERROR("%s", refusal.c_str());
            av_dict_free(&options);
            return E_INVALIDARG;
        }
        Result r = OpenEncoder(m_v, codec, &options);
        av_dict_free(&options);
        if (FAILED(r) && m_upload && !m_v.stream) {
            // The device opened but its encoder did not take the stream: encode in software.
            QC_LOG_INFO("VAAPI encoder %s refused the stream: encoding in software", codec->name);
            av_frame_free(&m_upload);
            avcodec_free_context(&m_v.codec);
            av_frame_free(&m_v.frame);
            m_useHardware = false;
            return OpenVideo(info);
        }
        if (FAILED(r))
            return r;
        if (m_v.codec->bit_rate > 0)
            m_v.targetPerUnit = double(m_v.codec->bit_rate) / 8.0 / info.frameRate;
        m_v.stream->avg_frame_rate = rate;
        if (m_tuning.codecTag.size() == 4)
            m_v.stream->codecpar->codec_tag = MKTAG(m_tuning.codecTag[0], m_tuning.codecTag[1],
                                                    m_tuning.codecTag[2], m_tuning.codecTag[3]);
        m_v.stream->sample_aspect_ratio = m_v.codec->sample_aspect_ratio;
        if (m_upload)
            return av_frame_get_buffer(m_upload, 0) < 0 ? E_OUTOFMEMORY : S_OK;
        m_v.frame->format = m_v.codec->pix_fmt;
        m_v.frame->width = info.width;
        m_v.frame->height = info.height;
        if (m_v.codec->pix_fmt == AV_PIX_FMT_PAL8) {
            m_palette = av_frame_alloc();
            if (!m_palette)
                return E_OUTOFMEMORY;
            m_palette->format = AV_PIX_FMT_BGRA;
            m_palette->width = info.width;
            m_palette->height = info.height;
            if (av_frame_get_buffer(m_palette, 0) < 0)
                return E_OUTOFMEMORY;
        }
        return av_frame_get_buffer(m_v.frame, 0) < 0 ? E_OUTOFMEMORY : S_OK;
    }

    Result OpenAudio(const AudioFormatInfo& info) {
        const AVCodec* codec = avcodec_find_encoder(CodecIdOf(info.codecId, MediaKind::Audio));
        if (!codec) {
            QC_LOG_ERROR("No encoder for audio codec 0x%X", unsigned(info.codecId));
            return kNoEncoder;
        }
        m_a.codec = avcodec_alloc_context3(codec);
        if (!m_a.codec)
            return E_OUTOFMEMORY;
        m_a.codec->sample_rate = info.sampleRate;
        m_a.codec->time_base = AVRational{1, info.sampleRate};
        if (info.channelMask == 0 ||
            av_channel_layout_from_mask(&m_a.codec->ch_layout, info.channelMask) < 0 ||
            m_a.codec->ch_layout.nb_channels != info.channels)
            av_channel_layout_default(&m_a.codec->ch_layout, info.channels);
        m_a.codec->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
        if (info.bitrate > 0)
            m_a.codec->bit_rate = info.bitrate;
        Result r = OpenEncoder(m_a, codec);
        if (FAILED(r))
            return r;
        if (m_a.codec->bit_rate > 0)
            m_a.targetPerUnit = double(m_a.codec->bit_rate) / 8.0 / double(info.sampleRate);
        if (m_a.codec->frame_size <= 0 || (codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
            m_a.codec->frame_size = 1024;
        AVChannelLayout in{};
        av_channel_layout_default(&in, info.channels);
        int err = swr_alloc_set_opts2(&m_resampler, &m_a.codec->ch_layout, m_a.codec->sample_fmt,
                                      info.sampleRate, &in, AV_SAMPLE_FMT_S16, info.sampleRate, 0,
                                      nullptr);
        av_channel_layout_uninit(&in);
        if (err < 0 || swr_init(m_resampler) < 0)
            return E_FAIL;
        m_fifo = av_audio_fifo_alloc(m_a.codec->sample_fmt, info.channels, m_a.codec->frame_size);
        return m_fifo ? S_OK : E_OUTOFMEMORY;
    }

    Result EncodeAudioFrame(int samples) {
        AVFrame* f = m_a.frame;
        av_frame_unref(f);
        f->nb_samples = samples;
        f->format = m_a.codec->sample_fmt;
        f->sample_rate = m_a.codec->sample_rate;
        if (av_channel_layout_copy(&f->ch_layout, &m_a.codec->ch_layout) < 0 ||
            av_frame_get_buffer(f, 0) < 0)
            return E_OUTOFMEMORY;
        if (av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(f->data), samples) < samples)
            return E_FAIL;
        f->pts = m_a.count;
        m_a.count += samples;
        return Encode(m_a, f);
    }

    // Sends a frame (null drains) and writes the packets the encoder gives.
    Result Encode(Stream& s, AVFrame* frame) {
        if (avcodec_send_frame(s.codec, frame) < 0)
            return E_FAIL;
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            return E_OUTOFMEMORY;
        Result r = S_OK;
        for (;;) {
            int err = avcodec_receive_packet(s.codec, packet);
            if (err == AVERROR(EAGAIN) || err == AVERROR_EOF)
                break;
            if (err < 0) {
                r = E_FAIL;
                break;
            }
            // Without a duration the muxer drops the length of the last frame.
            if (packet->duration == 0 && &s == &m_v)
                packet->duration = 1;
            s.Count(*packet, &s == &m_v);
            av_packet_rescale_ts(packet, s.codec->time_base, s.stream->time_base);
            packet->stream_index = s.stream->index;
            if (const int written = av_interleaved_write_frame(m_ctx, packet); written < 0) {
                r = WriteFailure(written);
                break;
            }
        }
        av_packet_free(&packet);
        return r;
    }

    // A failed write of the file: a full disk as STG_E_MEDIUMFULL (the output's own error, which
    // the muxer keeps, where its call gave a general one).
    Result WriteFailure(int error) const {
        if (m_ctx && m_ctx->pb && m_ctx->pb->error < 0)
            error = m_ctx->pb->error;
        const Result r = ff::FromAvError(error);
        return r == S_OK ? E_FAIL : r;
    }

    // The container's trailer, its progress told from the bytes it writes against the file's size
    // when it begins. The bytes go to the file through the context's own writer, unchanged.
    int WriteTrailer() {
        AVIOContext* pb = m_ctx->pb;
        if (!m_closeProgress || !pb)
            return av_write_trailer(m_ctx);
        TrailerCount count;
        count.write = pb->write_packet;
        count.size = std::uint64_t(std::max<std::int64_t>(avio_tell(pb), 1));
        count.report = &m_closeProgress;
        TrailerCount* const outer = std::exchange(t_trailer, &count);
        pb->write_packet = [](void* opaque, auto* data, int size) -> int {
            TrailerCount& c = *t_trailer;
            const int r = c.write(opaque, data, size);
            if (r >= 0) {
                c.written += std::uint64_t(size);
                // 100 is told once the trailer is whole; the index written last can take the count
                // past the file's first size.
                c.Tell(int(std::min<std::uint64_t>(c.written * 100 / c.size, 99)));
            }
            return r;
        };
        count.Tell(0);
        const int ended = av_write_trailer(m_ctx);
        if (m_ctx->pb == pb)
            pb->write_packet = count.write;
        t_trailer = outer;
        if (ended >= 0)
            count.Tell(100);
        return ended;
    }

    Result Close() {
        if (!m_ctx)
            return S_FALSE;
        // A failure of the last frames handed makes the file incomplete: it is not given its name.
        const Result pending = m_queue.Wait();
        Result r = S_OK;
        if (m_a.codec) {
            int left = av_audio_fifo_size(m_fifo);
            while (SUCCEEDED(r) && left > 0) {
                int n = std::min(left, m_a.codec->frame_size);
                r = EncodeAudioFrame(n);
                left -= n;
            }
            if (SUCCEEDED(r))
                r = Encode(m_a, nullptr);
        }
        if (SUCCEEDED(r) && m_v.codec)
            r = Encode(m_v, nullptr);
        if (SUCCEEDED(r))
            if (const int ended = WriteTrailer(); ended < 0)
                r = WriteFailure(ended);
        if (const int closed = avio_closep(&m_ctx->pb); closed < 0 && SUCCEEDED(r))
            r = WriteFailure(closed);
        if (SUCCEEDED(r) && FAILED(pending))
            r = pending;
        if (SUCCEEDED(r))
            r = CommitFile(m_temp, m_final);
        if (SUCCEEDED(r))
            m_temp.clear();
        else
            QC_LOG_ERROR("Failed close file %s: 0x%.8X", m_final.c_str(), unsigned(r));
        ReleaseTemporaryLock();
        std::string statsWork = std::exchange(m_statsWork, std::string());
        Abort();
        if (!statsWork.empty()) {
            const Result stats = FinishStatsWork(std::move(statsWork), SUCCEEDED(r));
            if (SUCCEEDED(r))
                r = stats;
        }
        return r;
    }

    // Frees everything and removes an unfinished temporary file.
    void Abort() {
        m_queue.Stop();
        for (Stream* s : {&m_v, &m_a}) {
            avcodec_free_context(&s->codec);
            av_frame_free(&s->frame);
            *s = Stream{};
        }
        av_frame_free(&m_upload);
        av_frame_free(&m_palette);
        av_frame_free(&m_matrixFrame);
        swr_free(&m_resampler);
        if (m_fifo)
            av_audio_fifo_free(std::exchange(m_fifo, nullptr));
        sws_freeContext(std::exchange(m_scaler, nullptr));
        m_exact.reset();
        if (m_ctx) {
            if (m_ctx->pb)
                avio_closep(&m_ctx->pb);
            avformat_free_context(std::exchange(m_ctx, nullptr));
        }
        if (!m_temp.empty()) {
            std::error_code ec;
            std::filesystem::remove(m_temp, ec);
            m_temp.clear();
        }
        ReleaseTemporaryLock();
        if (!m_statsWork.empty())
            (void)FinishStatsWork(std::exchange(m_statsWork, std::string()), false);
    }

    // The lock is let go only once the working file has its final name or is removed.
    void ReleaseTemporaryLock() {
        if (m_tempLock >= 0)
            ::close(std::exchange(m_tempLock, -1));
    }

    struct Chapter {
        double start, end;
        std::string name, desc;
    };

    std::int32_t m_container = 0;
    std::optional<VideoFormatInfo> m_video;
    VideoTuning m_tuning;
    VideoSettings m_settings;
    ColorInfo m_color; // what the profile asks; open fields are chosen by the frame height
    std::optional<AudioFormatInfo> m_audio;
    Ref<Object> m_extra;
    Ref<Object> m_tags;
    std::vector<Chapter> m_chapters;
    AVFormatContext* m_ctx = nullptr;
    Stream m_v, m_a;
    double m_frameRate = 0;
    double m_videoMs = 0; // written video, the sum of the frames' durations
    std::int64_t m_lastPts = 0;
    std::int64_t m_audioSamples = 0;
    std::int32_t m_audioRate = 0;
    std::uint64_t m_headerBytes = 0; // what the muxer wrote before the first packet
    std::function<void(std::int32_t)> m_closeProgress; // told while the trailer is written
    EncodeChoices m_choices;
    // The choices of the open file (hardware encoding falls back to software when refused).
    std::int32_t m_deinterlacing = 0;
    bool m_useHardware = false;
    AVFrame* m_upload = nullptr;  // the NV12 picture uploaded to a VAAPI encoder
    AVFrame* m_palette = nullptr; // the BGRA picture a palette encoder's picture is made from
    SwsContext* m_scaler = nullptr;
    AVPixelFormat m_scalerFrom = AV_PIX_FMT_NONE; // the input format m_scaler converts
    std::unique_ptr<ExactBgraConversion> m_exact; // m_scaler's work for drawn frames, when exact
    AVFrame* m_matrixFrame = nullptr; // a planar picture taken to the converter's matrix
    SwrContext* m_resampler = nullptr;
    AVAudioFifo* m_fifo = nullptr;
    std::string m_temp, m_final;
    int m_tempLock = -1;
    std::int32_t m_passIndex = 0, m_passCount = 1;
    std::string m_statsFile;
    std::string m_statsWork; // the first pass's working name of the statistics (empty: none)
    EncodeQueue m_queue;     // the encoding thread; stopped (in Abort) before the rest goes
};

} // namespace

Ref<IMediaWriter> CreateMediaWriter() {
    return Ref<IMediaWriter>::Adopt(new CMediaWriter());
}

} // namespace media
