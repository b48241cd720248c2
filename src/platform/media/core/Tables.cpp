/*
 * Holds three fixed tables and finds rows in them by a plain scan from the top, by number or by
 * text. A scan stops at the first match, so where two rows share a name or an extension, their
 * order in the table decides the answer. The tables are compile-time constants, so threads may
 * read them without a lock, and the pointers and spans given out stay valid for the whole run. A
 * miss gives a null pointer or an empty optional, which the caller must test before use.
 */
#include "platform/media/core/Tables.h"

#include "platform/win/Text.h"

namespace media {

namespace {

constexpr auto V = MediaKind::Video;
constexpr auto A = MediaKind::Audio;

// Video ids 1-34 are the old enumeration (one more than FFmpeg 5.1 from 3 on, where a removed entry
// stood); the later video and the audio ids are the values the program stores.
constexpr CodecEntry kCodecs[] = {
    {1, "mpeg1video", V},
    {2, "mpeg2video", V},
    {4, "h261", V},
    {5, "h263", V},
    {6, "rv10", V},
    {7, "rv20", V},
    {8, "mjpeg", V},
    {9, "mjpegb", V},
    {10, "ljpeg", V},
    {11, "sp5x", V},
    {12, "jpegls", V},
    {13, "mpeg4", V},
    {14, "rawvideo", V},
    {15, "msmpeg4v1", V},
    {16, "msmpeg4v2", V},
    {17, "msmpeg4v3", V},
    {18, "wmv1", V},
    {19, "wmv2", V},
    {20, "h263p", V},
    {21, "h263i", V},
    {22, "flv1", V},
    {23, "svq1", V},
    {24, "svq3", V},
    {25, "dvvideo", V},
    {26, "huffyuv", V},
    {27, "cyuv", V},
    {28, "h264", V},
    {29, "indeo3", V},
    {30, "vp3", V},
    {31, "theora", V},
    {32, "asv1", V},
    {33, "asv2", V},
    {34, "ffv1", V},
    {63, "mpeg4", V}, // MPEG-4 written as XviD
    {64, "png", V},
    {100, "gif", V},
    {111, "amv", V},
    {103, "dnxhd", V},
    {145, "vp8", V},
    {153, "prores", V},
    {173, "vp9", V},
    {179, "hevc", V},
    {32782, "apng", V},
    {32784, "cfhd", V},
    {32797, "av1", V},
    // PCM, ADPCM and AMR keep FFmpeg's values.
    {0x10000, "pcm_s16le", A},
    {0x10001, "pcm_s16be", A},
    {0x10004, "pcm_s8", A},
    {0x10005, "pcm_u8", A},
    {0x10006, "pcm_mulaw", A},
    {0x10007, "pcm_alaw", A},
    {0x10008, "pcm_s32le", A},
    {0x1000C, "pcm_s24le", A},
    {0x1000D, "pcm_s24be", A},
    {0x10014, "pcm_f32be", A},
    {0x10015, "pcm_f32le", A},
    {0x11000, "adpcm_ima_qt", A},
    {0x11001, "adpcm_ima_wav", A},
    {0x11006, "adpcm_ms", A},
    {0x1100B, "adpcm_g726", A},
    {0x11013, "adpcm_ima_amv", A},
    {0x12000, "amr_nb", A},
    {0x12001, "amr_wb", A},
    {0x13000, "ra_144", A}, // RealAudio 1.0
    {0x15000, "mp2", A},
    {0x15001, "mp3", A},
    {0x15002, "aac", A},
    {0x15004, "ac3", A},
    {0x15005, "dts", A},
    {0x15006, "vorbis", A},
    {0x15008, "wmav1", A},
    {0x15009, "wmav2", A},
    {0x1500F, "flac", A},
    {0x15015, "gsm", A},
    {0x15021, "gsm_ms", A},
    {0x15040, "opus", A},
};

// Order matters for look-ups by extension: "mp4" has to reach 121 before 122 and 125, and "mpg"
// has to reach 110 before 111. A new row with an extension already listed belongs below the row
// that should win. Code 104 has an empty muxer name, so callers have to test for that before
// asking FFmpeg for a muxer.
constexpr ContainerEntry kContainers[] = {
    {1, "wav", "wav"},      {2, "mp3", "mp3"},     {3, "aiff", "aiff"}, {7, "amr", "amr"},
    {8, "adts", "aac"},     {11, "au", "au"},      {100, "avi", "avi"}, {101, "ogg", "ogg"},
    {103, "rm", "rm"},      {104, "", "mtv"},      {105, "amv", "amv"}, {106, "matroska", "mkv"},
    {107, "webm", "webm"},  {110, "vob", "mpg"},   {111, "vcd", "mpg"}, {112, "dvd", "vob"},
    {113, "mpegts", "ts"},  {120, "mov", "mov"},   {121, "mp4", "mp4"}, {122, "psp", "mp4"},
    {123, "3gp", "3gp"},    {124, "3g2", "3g2"},   {125, "mp4", "mp4"}, {126, "mp4", "m4v"},
    {130, "asf", "wmv"},    {140, "swf", "swf"},   {141, "flv", "flv"}, {150, "gif", "gif"},
    {151, "image2", "png"}, {152, "apng", "apng"}, {153, "mxf", "mxf"},
};

constexpr PixelFormatEntry kPixelFormats[] = {
    {0, "yuv420p"}, {2, "rgb24"}, {3, "bgr24"}, {8, "gray"},      {25, "argb"},
    {26, "rgba"},   {27, "abgr"}, {28, "bgra"}, {37, "rgb565le"},
};

} // namespace

std::span<const CodecEntry> CodecTable() {
    return kCodecs;
}
std::span<const ContainerEntry> ContainerTable() {
    return kContainers;
}
std::span<const PixelFormatEntry> PixelFormatTable() {
    return kPixelFormats;
}

// The rows are not sorted by id (111 stands before 103), so a binary search could miss entries. An
// id without a row, such as 3, gives nullptr.
const CodecEntry* FindCodecById(std::int32_t id) {
    for (const auto& e : kCodecs)
        if (e.id == id)
            return &e;
    return nullptr;
}

// The comparison is exact, so "H264" finds nothing while "h264" gives id 28.
const CodecEntry* FindCodecByName(std::string_view name) {
    for (const auto& e : kCodecs)
        if (name == e.ffmpegName)
            return &e;
    return nullptr;
}

const ContainerEntry* FindContainerByCode(std::int32_t code) {
    for (const auto& e : kContainers)
        if (e.code == code)
            return &e;
    return nullptr;
}

const ContainerEntry* FindContainerByExtension(std::string_view extension) {
    // One leading dot is dropped: ".MKV" becomes "MKV" and finds 106. The emptiness test has to
    // come first, since front() on an empty view is undefined.
    if (!extension.empty() && extension.front() == '.')
        extension.remove_prefix(1);
    for (const auto& e : kContainers)
        if (qc::text::EqualsNoCase(extension, e.extension))
            return &e;
    return nullptr;
}

// An optional is needed because 0 is a real value here (yuv420p) and could not also stand for a
// miss.
std::optional<std::uint32_t> FindPixelFormatByName(std::string_view name) {
    for (const auto& e : kPixelFormats)
        if (name == e.ffmpegName)
            return e.value;
    return std::nullopt;
}

const char* PixelFormatName(std::uint32_t value) {
    // Clearing bit 31 lets both row orders share one entry: 0x8000001C becomes 0x1C, which is 28,
    // or "bgra".
    value &= 0x7FFFFFFFu;
    for (const auto& e : kPixelFormats)
        if (e.value == value)
            return e.ffmpegName;
    return nullptr;
}

} // namespace media
