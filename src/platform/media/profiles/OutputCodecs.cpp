/*
 * Serves fixed tables of encoders, keyed by output format number, to the counting and
 * object-making functions below. A lookup turns the number into a span of codecs, which is empty
 * for a number without a table, and the public functions check their indexes against that span. A
 * valid index copies its table row into an info struct, from which a new format object is created.
 * Audio rows with a codec tag also get a wave format built from their figures. The tables are
 * constant, so calls share no changing state and need no order.
 */
#include "platform/media/profiles/OutputCodecs.h"

#include <span>
#include <string>

#include "platform/media/core/Formats.h"

namespace media {
namespace {

constexpr std::int32_t kOutputWindowsMedia = 130;
constexpr std::int32_t kOutputRealMedia = 103;

struct VideoCodec {
    std::int32_t codecId;
    const char* name;
    std::uint32_t fourCC;
};

constexpr VideoCodec kWindowsMediaVideo[] = {
    {18, "Windows Media Video 7", MakeFourCC("WMV1")},
    {19, "Windows Media Video 8", MakeFourCC("WMV2")},
};

struct AudioFormat {
    std::int32_t bitrate, sampleRate, channels;
};

struct AudioCodec {
    std::int32_t codecId;
    const char* name;
    std::uint32_t codecTag;   // 0: the container gives the codec no format tag
    std::uint16_t extraBytes; // of the wave format
    // Views one of the static arrays below, so codecs can share a list, as both Windows Media
    // Audio rows do.
    std::span<const AudioFormat> formats;
};

constexpr AudioFormat kWindowsMediaAudioFormats[] = {
    {32000, 22050, 1},  {48000, 32000, 2},  {64000, 44100, 2},  {96000, 44100, 2},
    {128000, 44100, 2}, {160000, 44100, 2}, {192000, 48000, 2},
};
constexpr AudioFormat kRealAudioFormats[] = {{8000, 8000, 1}};

constexpr AudioCodec kWindowsMediaAudio[] = {
    {0x15008, "Windows Media Audio 1", 0x160, 4, kWindowsMediaAudioFormats},
    {0x15009, "Windows Media Audio 2", 0x161, 10, kWindowsMediaAudioFormats},
};
constexpr AudioCodec kRealMediaAudio[] = {
    {0x13000, "RealAudio 1.0", 0, 0, kRealAudioFormats},
};

std::span<const VideoCodec> VideoCodecs(std::int32_t outputFormat) {
    if (outputFormat == kOutputWindowsMedia)
        return kWindowsMediaVideo;
    return {};
}

std::span<const AudioCodec> AudioCodecs(std::int32_t outputFormat) {
    if (outputFormat == kOutputWindowsMedia)
        return kWindowsMediaAudio;
    if (outputFormat == kOutputRealMedia)
        return kRealMediaAudio;
    return {};
}

// "128 kbps, 44100 Hz, Stereo"
std::string Description(const AudioFormat& f) {
    // Bit rates in the tables are whole thousands, so the division drops nothing, and channels are
    // 1 or 2.
    return std::to_string(f.bitrate / 1000) + " kbps, " + std::to_string(f.sampleRate) + " Hz, " +
           (f.channels == 1 ? "Mono" : "Stereo");
}

// Appends the low bytes of v, lowest first: 0x160 in 2 bytes becomes 60 01.
void PutLE(Bytes& out, std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// The WAVEFORMATEX a container stores for the format, with its codec's extra bytes (the samples
// per block first; the rest 0).
Bytes WaveFormat(const AudioCodec& codec, const AudioFormat& f) {
    constexpr std::uint32_t kSamplesPerBlock = 2048;
    const std::uint32_t bytesPerSecond = std::uint32_t(f.bitrate) / 8;
    // Bytes in one block of 2048 samples: 128000 bit/s is 16000 bytes/s, and 16000 * 2048 / 44100
    // gives 743. The product stays within 32 bits for the rates in the tables (24000 * 2048 at
    // most).
    std::uint32_t blockAlign = bytesPerSecond * kSamplesPerBlock / std::uint32_t(f.sampleRate);
    Bytes w;
    PutLE(w, codec.codecTag, 2);
    PutLE(w, std::uint32_t(f.channels), 2);
    PutLE(w, std::uint32_t(f.sampleRate), 4);
    PutLE(w, bytesPerSecond, 4);
    PutLE(w, blockAlign ? blockAlign : 1, 2);
    PutLE(w, 16, 2);
    PutLE(w, codec.extraBytes, 2);
    // The field is 4 bytes wide with 10 extra bytes and 2 bytes wide with 4, so it fits the size
    // just written.
    if (codec.extraBytes >= 4)
        PutLE(w, kSamplesPerBlock, codec.extraBytes >= 10 ? 4 : 2);
    // Zero-fills the remaining extra bytes, giving 22 bytes in all for 4 extra bytes and 28 for
    // 10.
    w.resize(18 + std::size_t(codec.extraBytes), 0);
    return w;
}

} // namespace

std::int32_t OutputVideoCodecCount(std::int32_t outputFormat) {
    return std::int32_t(VideoCodecs(outputFormat).size());
}

std::int32_t OutputAudioCodecCount(std::int32_t outputFormat) {
    return std::int32_t(AudioCodecs(outputFormat).size());
}

std::int32_t OutputAudioFormatCount(std::int32_t outputFormat, std::int32_t codec) {
    auto codecs = AudioCodecs(outputFormat);
    // The sign is tested first because a negative codec cast to size_t would become a huge index.
    if (codec < 0 || std::size_t(codec) >= codecs.size())
        return 0;
    return std::int32_t(codecs[std::size_t(codec)].formats.size());
}

Ref<Object> MakeOutputVideoCodec(std::int32_t outputFormat, std::int32_t codec) {
    auto codecs = VideoCodecs(outputFormat);
    if (codec < 0 || std::size_t(codec) >= codecs.size())
        return {};
    const VideoCodec& c = codecs[std::size_t(codec)];
    VideoFormatInfo info;
    info.codecId = c.codecId;
    info.codecName = c.name;
    info.fccHandler = c.fourCC;
    info.width = 352;
    info.height = 288;
    info.frameRate = 25;
    info.encoderMode = 1;
    return CreateVideoFormat(info);
}

Ref<Object> MakeOutputAudioFormat(std::int32_t outputFormat, std::int32_t codec,
                                  std::int32_t format) {
    // This one test covers both indexes: a codec outside the list has a count of 0, so no format
    // passes and the indexing below is never reached.
    if (format < 0 || format >= OutputAudioFormatCount(outputFormat, codec))
        return {};
    const AudioCodec& c = AudioCodecs(outputFormat)[std::size_t(codec)];
    const AudioFormat& f = c.formats[std::size_t(format)];
    AudioFormatInfo info;
    info.codecId = c.codecId;
    info.codecName = c.name;
    info.codecDescription = Description(f);
    info.bitrate = f.bitrate;
    info.sampleRate = f.sampleRate;
    info.channels = f.channels;
    info.channelMask = DefaultChannelMask(f.channels);
    info.codecTag = c.codecTag;
    // RealAudio 1.0 has tag 0 and so leaves waveFormat unset.
    if (c.codecTag)
        info.waveFormat = WaveFormat(c, f);
    return CreateAudioFormat(info);
}

} // namespace media
