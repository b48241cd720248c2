/*
 * Opens media files with FFmpeg under a limited set of protocols and demuxers, and turns FFmpeg's
 * errors, demuxer names, times and pictures into the program's own. ProbeShared finds a slot by
 * file identity and path and, when no context is held there, fills it through OpenInput, which
 * takes its whitelist from OpenableDemuxers. The picture functions allocate a new frame and hand
 * it out only on success; the two that scale keep their scaler in a cache owned by the caller, to
 * be ended with FreeScaler. The probe table, the whitelist and the log callback are shared by the
 * whole process.
 */
#include "platform/media/reader/FfmpegUtil.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "platform/media/core/Tables.h"
#include "platform/win/Log.h"

namespace media::ff {

namespace {

// FFmpeg's own messages go to the program's log (debug level) instead of the standard error.
void LogFromFfmpeg(void*, int level, const char* format, va_list args) {
    // FFmpeg's levels grow as messages matter less, so this keeps warnings and errors and drops
    // the rest.
    if (level > AV_LOG_WARNING)
        return;
    char line[512];
    std::vsnprintf(line, sizeof line, format, args);
    // FFmpeg ends its messages with a line break, which the log line does not need. A message of
    // nothing but line breaks shrinks to length 0 and is not logged.
    std::size_t n = std::strlen(line);
    while (n && (line[n - 1] == '\n' || line[n - 1] == '\r'))
        line[--n] = 0;
    if (n)
        QC_LOG_DEBUG("ffmpeg: %s", line);
}

// Demuxers that read other files named inside the input, or reach out to the network; never used
// here.
const std::set<std::string> kRefusedDemuxers = {
    "concat", "hls",   "dash",       "sdp",
    "rtsp",   "rtp",   "imf",        "webm_dash_manifest",
    "mpjpeg", "lavfi", "libopenmpt", "tedcaptions",
    "srtp",   "sap",   "ffmetadata",
};

// "mov,mp4" gives two names. An empty text gives one empty name, and a trailing comma adds one,
// because the loop also runs when start equals the size.
std::vector<std::string> SplitNames(const std::string& names) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= names.size()) {
        std::size_t end = names.find(',', start);
        if (end == std::string::npos)
            end = names.size();
        out.push_back(names.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Every demuxer FFmpeg has, minus the refused ones, as a format whitelist.
const std::string& DemuxerWhitelist() {
    // Written once inside call_once and only read afterwards, so the reference can be used from
    // several threads without a lock.
    static std::string list;
    static std::once_flag once;
    std::call_once(once, [] {
        // The whitelist is needed before a file is opened, so routing the messages here puts the
        // callback in place before FFmpeg has anything to say about that file.
        RouteFfmpegLogs();
        // One demuxer may carry several names already joined by commas; joining these groups with
        // commas gives one flat list.
        for (const std::string& names : OpenableDemuxers()) {
            if (!list.empty())
                list += ',';
            list += names;
        }
    });
    return list;
}

} // namespace

// The callback is a setting of the whole process, so it is set once and further calls do nothing.
void RouteFfmpegLogs() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(LogFromFfmpeg); });
}

// FFmpeg returns negative codes for errors, and zero or a positive value counts as success. Its
// own codes that are not system errors, such as AVERROR_INVALIDDATA, end as E_FAIL;
// UnopenedFileResult relies on that to decide when to look at the file's bytes.
Result FromAvError(int error) {
    if (error >= 0)
        return S_OK;
    if (error == AVERROR(ENOENT))
        return STG_E_FILENOTFOUND;
    if (error == AVERROR(EACCES) || error == AVERROR(EPERM))
        return E_ACCESSDENIED;
    if (error == AVERROR(ENOMEM))
        return E_OUTOFMEMORY;
    if (error == AVERROR(EINVAL))
        return E_INVALIDARG;
    if (error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT))
        return STG_E_MEDIUMFULL;
    return E_FAIL;
}

// av_strerror writes a general message even for a code it does not know, so the result is usable
// for logging in that case too.
std::string AvErrorText(int error) {
    char buf[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, buf, sizeof buf);
    return buf;
}

// Returns the name of each demuxer as FFmpeg gives it, with its aliases. One refused alias is
// enough to leave the whole demuxer out, since the aliases stand for the same code.
std::vector<std::string> OpenableDemuxers() {
    std::vector<std::string> out;
    // FFmpeg keeps its position in this pointer, which must start as null.
    void* it = nullptr;
    while (const AVInputFormat* f = av_demuxer_iterate(&it)) {
        bool refused = false;
        for (const std::string& name : SplitNames(f->name))
            refused = refused || kRefusedDemuxers.count(name);
        if (!refused)
            out.emplace_back(f->name);
    }
    return out;
}

namespace {

// Goes by the first name of the demuxer, so "mov,mp4,m4a" is looked up as "mov". The extension
// only decides between containers that one demuxer reads. It is compared exactly for "webm" and
// "amv", so it has to come in lower case and without the dot.
std::int32_t ContainerCodeOfDemuxerNow(std::string_view names, std::string_view extension) {
    const std::string first(names.substr(0, names.find(',')));
    if (first == "mov") {
        // An extension is believed only when its container lies in the range 120 to 126; a file
        // read by this demuxer under any other extension gets 121.
        const ContainerEntry* byExt = FindContainerByExtension(extension);
        if (byExt && byExt->code >= 120 && byExt->code <= 126)
            return byExt->code;
        return 121;
    }
    if (first == "matroska")
        return extension == "webm" ? 107 : 106;
    if (first == "avi") // AMV files are AVI files of their own kind
        return extension == "amv" ? 105 : 100;
    static const std::map<std::string, std::int32_t, std::less<>> kByDemuxer = {
        {"wav", 1},        {"mp3", 2},         {"aiff", 3},     {"ac3", 4},         {"eac3", 4},
        {"dts", 5},        {"dtshd", 5},       {"loas", 6},     {"amr", 7},         {"amrnb", 7},
        {"amrwb", 7},      {"aac", 8},         {"libcdio", 9},  {"voc", 10},        {"au", 11},
        {"flac", 12},      {"ogg", 101},       {"dv", 102},     {"rm", 103},        {"mtv", 104},
        {"mpeg", 110},     {"mpegvideo", 110}, {"mpegts", 113}, {"mpegtsraw", 113}, {"asf", 130},
        {"asf_o", 130},    {"swf", 140},       {"flv", 141},    {"live_flv", 141},  {"gif", 150},
        {"gif_pipe", 150}, {"image2", 151},    {"apng", 152},   {"mxf", 153},
    };
    // Asked before the suffix rule below, so "gif_pipe" gets 150 and does not count as an image
    // sequence.
    auto it = kByDemuxer.find(first);
    if (it != kByDemuxer.end())
        return it->second;
    // The length check asks for at least one character before the suffix: "png_pipe" passes, a
    // bare "_pipe" does not.
    if (first.size() > 5 && first.compare(first.size() - 5, 5, "_pipe") == 0)
        return kContainerImageSequence; // one still image read by its image pipe
    return 0;
}

} // namespace

std::int32_t ContainerCodeOfDemuxer(std::string_view names, std::string_view extension) {
    // The last answer of the thread, kept: a scene of thousands of clips of one file asks for the
    // same demuxer and extension at each open.
    thread_local std::string lastNames, lastExtension;
    // -1 means that nothing is kept yet; the answer 0 for an unknown demuxer is kept like the
    // others.
    thread_local std::int32_t lastCode = -1;
    if (lastCode >= 0 && names == lastNames && extension == lastExtension)
        return lastCode;
    const std::int32_t code = ContainerCodeOfDemuxerNow(names, extension);
    // Copies, since the views point into storage of the caller that may be gone by the next call.
    lastNames.assign(names);
    lastExtension.assign(extension);
    lastCode = code;
    return code;
}

namespace {

// Why FFmpeg could not open a file: damaged when its first bytes are those of a format FFmpeg
// reads (a score above what the extension alone gives), else in no format that can be read.
Result UnopenedFileResult(const std::string& path, int error) {
    if (error == AVERROR(EIO))
        return STG_E_READFAULT;
    // Plain system errors such as a missing file or lack of memory already say what happened. Only
    // the unclear ones go on to the look at the bytes.
    if (error != AVERROR_INVALIDDATA && error != AVERROR_EOF && FromAvError(error) != E_FAIL)
        return FromAvError(error);
    // Probing may read past the end of the data and requires zeroed padding there. At most 4096
    // bytes are read into the buffer, so the padding stays zero even when it is full.
    std::vector<unsigned char> head(4096 + AVPROBE_PADDING_SIZE, 0);
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return STG_E_READFAULT;
    const std::size_t got = std::fread(head.data(), 1, 4096, file);
    std::fclose(file);
    AVProbeData probe{};
    probe.filename = path.c_str();
    probe.buf = head.data();
    probe.buf_size = int(got);
    int score = 0;
    // An empty file is not probed and is answered as being in no readable format.
    const AVInputFormat* format = got ? av_probe_input_format3(&probe, 1, &score) : nullptr;
    return format && score > AVPROBE_SCORE_EXTENSION ? HRESULT_ERROR_FILE_CORRUPT
                                                     : HRESULT_ERROR_BAD_FORMAT;
}

} // namespace

// On success the caller owns the context and ends it with CloseInput; on failure *context stays
// null and nothing is left to close.
Result OpenInput(const std::string& path, AVFormatContext** context) {
    *context = nullptr;
    if (path.empty())
        return E_INVALIDARG;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR ? STG_E_FILENOTFOUND : E_ACCESSDENIED;
    // Directories, pipes and devices are turned away before FFmpeg sees them; opening a pipe
    // without a writer, for one, could block. stat follows links, so a link to a regular file
    // passes.
    if (!S_ISREG(st.st_mode))
        return E_INVALIDARG;

    // The first two options also bind the inputs a demuxer opens by itself: only local files, read
    // by demuxers on the whitelist.
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", "file", 0);
    av_dict_set(&options, "format_whitelist", DemuxerWhitelist().c_str(), 0);
    av_dict_set(&options, "export_xmp", "1", 0);
    // A still-image name is that one file, never a pattern standing for a numbered series.
    av_dict_set(&options, "pattern_type", "none", 0);
    AVFormatContext* ctx = avformat_alloc_context();
    if (!ctx) {
        av_dict_free(&options);
        return E_OUTOFMEMORY;
    }
    // The "file:" prefix keeps a name with a colon from being read as another protocol.
    std::string url = "file:" + path;
    // On failure avformat_open_input frees the context itself, which is why the error branch below
    // does not close it.
    int err = avformat_open_input(&ctx, url.c_str(), nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it has to be freed after
    // success and failure alike.
    av_dict_free(&options);
    if (err < 0)
        return UnopenedFileResult(path, err);
    // By now a demuxer has accepted the file, so a failure here is reported as a damaged file
    // rather than an unknown format, except for a read error. The context is open at this point
    // and must be closed.
    err = avformat_find_stream_info(ctx, nullptr);
    if (err < 0) {
        avformat_close_input(&ctx);
        return err == AVERROR(EIO) ? STG_E_READFAULT : HRESULT_ERROR_FILE_CORRUPT;
    }
    *context = ctx;
    return S_OK;
}

// avformat_close_input sets the pointer to null, so closing twice does nothing the second time.
void CloseInput(AVFormatContext** context) {
    if (*context)
        avformat_close_input(context);
}

namespace {

// One per file identity and path. It refers to the context weakly: the users of a probe keep the
// file open, and once the last one lets go the context is closed while the slot may remain.
struct ProbeSlot {
    std::mutex lock; // held while the file is probed, so a file is probed once at a time
    std::weak_ptr<AVFormatContext> probe;
};

struct ProbeTable {
    std::mutex lock;
    std::map<std::string, std::shared_ptr<ProbeSlot>> slots;
    // Number of slots at which expired ones are next cleared out. It is set again after each
    // sweep, so the cost of sweeping is spread over many new slots.
    std::size_t sweepAt = 64;
};

ProbeTable& Probes() {
    static ProbeTable table;
    return table;
}

} // namespace

// A file that is rewritten normally gets another size or change time, and so another identity. The
// nanoseconds are not padded, so 5 ns after second 100 reads "100.5": the text serves to compare,
// not to be read as a decimal fraction.
std::string FileIdentity(const struct stat& st) {
    // device:inode:size:seconds.nanoseconds of the last change, in decimal (written without the
    // printf family, which the process's registered print hooks make slow).
    char text[128];
    // Five numbers of at most 20 characters and four separators make 104 characters, so the buffer
    // cannot run out.
    char* at = text;
    char* const end = text + sizeof text;
    auto put = [&](auto v, char after) {
        at = std::to_chars(at, end, v).ptr;
        if (after && at < end)
            *at++ = after;
    };
    put(std::uintmax_t(st.st_dev), ':');
    put(std::uintmax_t(st.st_ino), ':');
    put(std::intmax_t(st.st_size), ':');
    put(std::intmax_t(st.st_mtim.tv_sec), '.');
    put(long(st.st_mtim.tv_nsec), 0);
    // The text has no terminating zero; its end is given by `at`.
    return std::string(text, at);
}

// Gives all who ask for the same unchanged file one context, shared between them. status and
// identity may be null. They are filled in before the file is opened, so they can be set even when
// the result is an error.
Result ProbeShared(const std::string& path, std::shared_ptr<AVFormatContext>* probe,
                   struct stat* status, std::string* identity) {
    probe->reset();
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        // OpenInput repeats the checks only to find the fitting error. Should the file have become
        // openable in between, the context is closed again and the answer is E_FAIL.
        AVFormatContext* ctx = nullptr;
        Result r = OpenInput(path, &ctx); // its own error for the name
        CloseInput(&ctx);
        return FAILED(r) ? r : E_FAIL;
    }
    std::string id = FileIdentity(st);
    std::string key = id + ':' + path;
    std::shared_ptr<ProbeSlot> slot;
    {
        ProbeTable& table = Probes();
        // Held only for the lookup, never while a file is opened, so a slow file does not delay
        // callers asking for others.
        std::lock_guard l(table.lock);
        if (table.slots.size() >= table.sweepAt) {
            std::erase_if(table.slots, [](const auto& s) { return s.second->probe.expired(); });
            // With 40 slots left the next sweep comes at 80; with 10 left it comes at 64, the
            // lower limit.
            table.sweepAt = std::max<std::size_t>(64, 2 * table.slots.size());
        }
        auto& entry = table.slots[key];
        if (!entry)
            entry = std::make_shared<ProbeSlot>();
        // The caller's own reference keeps the slot alive after the table lock is let go, even if
        // a sweep then removes the entry.
        slot = entry;
    }
    if (status)
        *status = st;
    if (identity)
        *identity = std::move(id);
    // A second caller with the same slot waits here while the first opens the file, and then finds
    // its context below.
    std::lock_guard l(slot->lock);
    if (auto held = slot->probe.lock()) {
        *probe = std::move(held);
        return S_OK;
    }
    AVFormatContext* ctx = nullptr;
    Result r = OpenInput(path, &ctx);
    // A failure is not remembered: the slot stays empty and the next caller tries the file again.
    if (FAILED(r))
        return r;
    // The deleter closes the file when the last holder lets go, so holders must not call
    // CloseInput on a shared probe themselves.
    std::shared_ptr<AVFormatContext> made(ctx, [](AVFormatContext* c) { CloseInput(&c); });
    slot->probe = made;
    *probe = std::move(made);
    return S_OK;
}

// Slots whose context is already closed can stay in the table until a sweep; they are not counted.
std::size_t HeldProbeCount() {
    ProbeTable& table = Probes();
    std::lock_guard l(table.lock);
    std::size_t n = 0;
    for (const auto& s : table.slots)
        n += s.second->probe.expired() ? 0 : 1;
    return n;
}

// llround has no defined result outside the range of 64 bits, so NaN and values too large either
// way are settled first. Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
std::int64_t RoundSaturating(double v) {
    if (std::isnan(v))
        return 0;
    // 2^63 is the first double past the range.
    if (v >= 9223372036854775808.0)
        return INT64_MAX;
    if (v <= -9223372036854775808.0)
        return INT64_MIN;
    return std::llround(v);
}

// num/den is the length of one tick in seconds: 500 ms in a time base of 1/90000 are 45000 ticks.
// A time base with a zero in it gives 0 instead of a division by zero.
std::int64_t FromMs(double ms, int num, int den) {
    if (num == 0 || den == 0)
        return 0;
    return RoundSaturating(ms / 1000.0 * double(den) / double(num));
}

std::int64_t LatestStampShownAt(double ms, int num, int den) {
    if (num == 0 || den == 0)
        return 0;
    // A millionth of a tick absorbs the rounding of a time computed from a frame number and a
    // rate (15 frames at 30000/1001 fps are 500.5 ms, whose frame Matroska stamps 501 ms).
    constexpr double kSlack = 1e-6;
    const double ticks = ms * double(den) / (1000.0 * double(num));
    // Adding a half and rounding down picks the nearest tick, with halves going up. In a time base
    // of 1/1000, 500.5 ms becomes 501.000001 and gives 501, while 500.4 ms gives 500.
    return RoundSaturating(std::floor(ticks + 0.5 + kSlack));
}

// The inverse of FromMs, left unrounded: 45000 ticks of 1/90000 are 500 ms.
double ToMs(std::int64_t ticks, int num, int den) {
    if (num == 0 || den == 0)
        return 0;
    return double(ticks) * double(num) / double(den) * 1000.0;
}

// The resize mode sits in the top four bits and counts from 1, with 0 for none chosen. 0x10000000
// gives code 1, the fast bilinear scaler; 0, and the codes 8 to 15 beyond the table, fall back to
// bicubic.
int ResizeModeFlags(std::uint32_t formatFlags) {
    static const int kByMode[] = {SWS_FAST_BILINEAR, SWS_BILINEAR, SWS_BICUBIC, SWS_LANCZOS,
                                  SWS_AREA,          SWS_POINT,    SWS_SPLINE};
    std::uint32_t code = formatFlags >> 28;
    if (code == 0 || code > std::size(kByMode))
        return SWS_BICUBIC;
    return kByMode[code - 1];
}

// Scales and converts between packed formats. The caller keeps `cache` between calls: the context
// is reused while sizes, formats and flags stay the same, and replaced when one of them changes.
// `out` stays empty on every error.
Result ScaleFrame(IVideoFrame* frame, std::int32_t width, std::int32_t height,
                  std::uint32_t pixelFormat, int swsFlags, SwsContext** cache,
                  Ref<IVideoFrame>& out) {
    out.Reset();
    if (!frame)
        return E_POINTER;
    // The bottom-up bit is no part of the format that FFmpeg knows by name, so it is taken off for
    // the lookup on both sides.
    const char* inName = PixelFormatName(frame->GetPixelFormat() & ~kPixelFormatBottomUp);
    const char* outName = PixelFormatName(pixelFormat & ~kPixelFormatBottomUp);
    AVPixelFormat srcFormat = inName ? av_get_pix_fmt(inName) : AV_PIX_FMT_NONE;
    AVPixelFormat dstFormat = outName ? av_get_pix_fmt(outName) : AV_PIX_FMT_NONE;
    // A format without a packed pixel size is refused because only plane 0 is handed to the scaler
    // below.
    if (srcFormat == AV_PIX_FMT_NONE || dstFormat == AV_PIX_FMT_NONE ||
        !PackedBytesPerPixel(frame->GetPixelFormat()) || !PackedBytesPerPixel(pixelFormat))
        return E_INVALIDARG;
    auto made = CreateVideoFrame();
    Result r = made->Allocate(width, height, pixelFormat);
    if (FAILED(r))
        return r;
    *cache = sws_getCachedContext(*cache, frame->GetWidth(), frame->GetHeight(), srcFormat, width,
                                  height, dstFormat, swsFlags ? swsFlags : SWS_BICUBIC, nullptr,
                                  nullptr, nullptr);
    // The old context is already freed when a new one cannot be made, so the null now in the cache
    // is the right state for the next call.
    if (!*cache)
        return E_FAIL;
    std::int32_t inPitch = 0, outPitch = 0;
    const std::uint8_t* in = frame->GetPlane(0, &inPitch);
    std::uint8_t* dst = made->GetPlane(0, &outPitch);
    const std::uint8_t* srcPlanes[4] = {in, nullptr, nullptr, nullptr};
    int srcPitches[4] = {inPitch, 0, 0, 0};
    std::uint8_t* dstPlanes[4] = {dst, nullptr, nullptr, nullptr};
    int dstPitches[4] = {outPitch, 0, 0, 0};
    // sws_scale answers the number of rows written, so zero counts as a failure too.
    if (sws_scale(*cache, srcPlanes, srcPitches, 0, frame->GetHeight(), dstPlanes, dstPitches) <= 0)
        return E_FAIL;
    made->SetFlags(frame->GetFlags());
    auto from = Query<IMediaSample>(frame);
    if (from)
        Query<IMediaSample>(made)->SetTimes(from->GetStart(), from->GetDuration());
    out = made;
    return S_OK;
}

namespace {

// Whether every pixel of a BGRA picture has alpha 255; true for other formats (they carry none).
bool AlphaIsOpaque(IVideoFrame& frame) {
    if ((frame.GetPixelFormat() & ~kPixelFormatBottomUp) != kPixelFormatBGRA)
        return true;
    std::int32_t pitch = 0;
    const std::uint8_t* row = frame.GetPlane(0, &pitch);
    if (!row)
        return true;
    const std::int32_t w = frame.GetWidth(), h = frame.GetHeight();
    // Moves on by the pitch, not by four times the width, so padding at the end of a row is not
    // taken for pixels. Alpha is the last of each four bytes: for x = 2 it is byte 11. The first
    // value other than 255 ends the search.
    for (std::int32_t y = 0; y < h; ++y, row += pitch)
        for (std::int32_t x = 0; x < w; ++x)
            if (row[std::size_t(x) * 4 + 3] != 255)
                return false;
    return true;
}

} // namespace

// Turns a decoded picture into a frame of the wanted size and format. Unlike ScaleFrame it takes
// planar sources and targets and applies the picture's own colour matrix and range.
Result ScalePicture(const AVFrame* picture, std::int32_t width, std::int32_t height,
                    std::uint32_t pixelFormat, SwsContext** cache, Ref<IVideoFrame>& out,
                    int swsFlags) {
    out.Reset();
    if (!picture || picture->width <= 0 || picture->height <= 0 ||
        picture->width > kMaxFrameDimension || picture->height > kMaxFrameDimension)
        return E_INVALIDARG;
    const char* name = PixelFormatName(pixelFormat & ~kPixelFormatBottomUp);
    AVPixelFormat dstFormat = name ? av_get_pix_fmt(name) : AV_PIX_FMT_NONE;
    if (dstFormat == AV_PIX_FMT_NONE)
        return E_INVALIDARG;
    // The scaler writes every pixel of every plane.
    auto frame = CreateVideoFrameForOverwrite();
    Result r = frame->Allocate(width, height, pixelFormat);
    if (FAILED(r))
        return r;

    auto srcFormat = static_cast<AVPixelFormat>(picture->format);
    *cache = sws_getCachedContext(*cache, picture->width, picture->height, srcFormat, width, height,
                                  dstFormat, swsFlags ? swsFlags : SWS_BICUBIC, nullptr, nullptr,
                                  nullptr);
    if (!*cache)
        return E_FAIL;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(srcFormat);
    // Only sources that are not RGB need a matrix to be converted.
    if (desc && !(desc->flags & AV_PIX_FMT_FLAG_RGB)) {
        // The picture's own matrix and range (BT.601 when it gives none).
        int space = picture->colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT
                                                                 : int(picture->colorspace);
        const int* coefs = sws_getCoefficients(space);
        // Full range is either stated by the picture or implied by the older YUVJ formats.
        int srcFull = picture->color_range == AVCOL_RANGE_JPEG ||
                      srcFormat == AV_PIX_FMT_YUVJ420P || srcFormat == AV_PIX_FMT_YUVJ422P ||
                      srcFormat == AV_PIX_FMT_YUVJ444P;
        // Set on every call, because the cached context is matched by size, format and flags only:
        // two pictures alike in these may differ in matrix or range. The target gets limited
        // range, no change of brightness, and contrast and saturation of 1 << 16, which is 1.0 in
        // 16.16 fixed point.
        sws_setColorspaceDetails(*cache, coefs, srcFull, sws_getCoefficients(SWS_CS_DEFAULT), 0, 0,
                                 1 << 16, 1 << 16);
    }
    // Every plane of the target (one for packed formats, three for planar YUV).
    std::uint8_t* dstPlanes[4] = {};
    int dstPitches[4] = {};
    // Planes that the target format does not have are passed as null with a pitch of 0.
    for (int p = 0; p < 4; ++p) {
        std::int32_t pitch = 0;
        dstPlanes[p] = frame->GetPlane(p, &pitch);
        dstPitches[p] = dstPlanes[p] ? pitch : 0;
    }
    int rows = sws_scale(*cache, picture->data, picture->linesize, 0, picture->height, dstPlanes,
                         dstPitches);
    if (rows <= 0)
        return E_FAIL;
    // A picture whose alpha is opaque everywhere is marked opaque though its format carries
    // alpha: it then composes to itself, byte for byte.
    if (desc && (desc->flags & AV_PIX_FMT_FLAG_ALPHA) && !AlphaIsOpaque(*frame))
        frame->SetFlags(kFrameHasAlpha);
    out = frame;
    return S_OK;
}

// Names the matrix to record with a picture that is copied without conversion. A null picture
// counts as one that gives no matrix and ends in the default branch, so the branch that reads
// picture->colorspace is reached only with a real one.
std::int32_t ScalerMatrix(const AVFrame* picture) {
    switch (picture ? picture->colorspace : AVCOL_SPC_UNSPECIFIED) {
    case AVCOL_SPC_BT709:
    case AVCOL_SPC_FCC:
    case AVCOL_SPC_SMPTE240M:
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL:
        return std::int32_t(picture->colorspace);
    case AVCOL_SPC_BT470BG:
        return AVCOL_SPC_BT470BG;
    default: // the scaler's default table
        return AVCOL_SPC_SMPTE170M;
    }
}

// Copies a picture that already has the wanted size and layout, without the scaler. S_FALSE means
// that it does not qualify and `out` is empty; as this is no failure code, a caller has to tell it
// from S_OK before using the frame.
Result CopyPlanarPicture(const AVFrame* picture, std::int32_t width, std::int32_t height,
                         Ref<IVideoFrame>& out) {
    out.Reset();
    if (!picture || picture->format != AV_PIX_FMT_YUV420P || picture->width != width ||
        picture->height != height || picture->color_range == AVCOL_RANGE_JPEG)
        return S_FALSE;
    auto frame = CreateVideoFrameForOverwrite();
    if (Result r = frame->Allocate(width, height, 0); FAILED(r))
        return r;
    for (int p = 0; p < 3; ++p) {
        std::int32_t pitch = 0;
        std::uint8_t* to = frame->GetPlane(p, &pitch);
        // The chroma planes have half the size, rounded up: a 5 by 3 picture has chroma planes of
        // 3 by 2.
        const int w = p ? (width + 1) / 2 : width, h = p ? (height + 1) / 2 : height;
        if (!to || !picture->data[p])
            return E_FAIL;
        // Row by row, because the pitch of the frame and that of the decoder's picture may differ.
        for (int y = 0; y < h; ++y)
            std::memcpy(to + std::ptrdiff_t(y) * pitch,
                        picture->data[p] + std::ptrdiff_t(y) * picture->linesize[p],
                        std::size_t(w));
    }
    // The samples are copied unconverted, so the matrix they were made with has to travel in the
    // flags for whoever converts them later.
    frame->SetFlags(WithFrameMatrix(0, ScalerMatrix(picture)));
    out = frame;
    return S_OK;
}

// The pointer is set to null, so the next scaling call builds a new context and a second
// FreeScaler does nothing.
void FreeScaler(SwsContext** cache) {
    if (*cache) {
        sws_freeContext(*cache);
        *cache = nullptr;
    }
}

// Replaces the caller's reference with a new, turned frame; on an error the old one stays. An
// angle of 0 succeeds without copying, and angles such as 45, 360 or -90 are refused.
Result RotateFrame(Ref<IVideoFrame>& frame, int clockwise) {
    if (clockwise != 90 && clockwise != 180 && clockwise != 270)
        return clockwise == 0 ? S_OK : E_INVALIDARG;
    std::size_t bpp = PackedBytesPerPixel(frame->GetPixelFormat());
    if (!bpp)
        return E_INVALIDARG;
    int w = frame->GetWidth(), h = frame->GetHeight();
    // Quarter turns swap width and height.
    bool quarter = clockwise != 180;
    auto out = CreateVideoFrame();
    Result r = out->Allocate(quarter ? h : w, quarter ? w : h, frame->GetPixelFormat());
    if (FAILED(r))
        return r;
    std::int32_t inPitch = 0, outPitch = 0;
    const std::uint8_t* in = frame->GetPlane(0, &inPitch);
    std::uint8_t* dst = out->GetPlane(0, &outPitch);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = in + std::ptrdiff_t(y) * inPitch;
        for (int x = 0; x < w; ++x) {
            // Target position of the pixel at (x, y). In a picture 4 wide and 2 high, the pixel at
            // (0, 0) goes to (1, 0) at 90 degrees, the top right corner of the 2 by 4 result; to
            // (3, 1) at 180; and to (0, 3) at 270, the bottom left corner.
            int ox = x, oy = y;
            if (clockwise == 90) {
                ox = h - 1 - y;
                oy = x;
            } else if (clockwise == 180) {
                ox = w - 1 - x;
                oy = h - 1 - y;
            } else {
                ox = y;
                oy = w - 1 - x;
            }
            std::memcpy(dst + std::ptrdiff_t(oy) * outPitch +
                            std::ptrdiff_t(ox) * std::ptrdiff_t(bpp),
                        row + std::ptrdiff_t(x) * std::ptrdiff_t(bpp), bpp);
        }
    }
    out->SetFlags(frame->GetFlags());
    frame = out;
    return S_OK;
}

} // namespace media::ff

namespace media::ff {

// The last argument 0 makes FFmpeg read the text as a date and time, not as a duration, so the
// result counts microseconds from the start of 1970. `microseconds` may be null to check the text
// only, and is left untouched on failure.
bool ParseTimeText(const std::string& text, std::int64_t* microseconds) {
    std::int64_t us = 0;
    if (text.empty() || av_parse_time(&us, text.c_str(), 0) < 0)
        return false;
    if (microseconds)
        *microseconds = us;
    return true;
}

} // namespace media::ff
